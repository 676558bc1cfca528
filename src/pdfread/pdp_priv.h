// Records shared by the reader's units.
#ifndef VELLOX_PDP_PRIV_H
#define VELLOX_PDP_PRIV_H

#include <stddef.h>
#include <zlib.h>

#include <type_traits>

#include "core/pdc_logg.h"
#include "output/pdc_encrypt.h"
#include "pdfread/pdp_reader.h"

// A growable byte text (always zero-terminated).
struct wex_text
{
    pdc_byte *p;
    size_t len, cap;
};
void wex_text_reserve(pdc_core *pdc, wex_text *t, size_t need);
inline void wex_text_putc(pdc_core *pdc, wex_text *t, int c)
{
    if (t->len + 2 > t->cap)
        wex_text_reserve(pdc, t, t->len + 2);
    t->p[t->len++] = (pdc_byte)c;
    t->p[t->len] = 0;
}
void wex_text_set(pdc_core *pdc, wex_text *t, const pdc_byte *b, size_t n);
void wex_text_free(pdc_core *pdc, wex_text *t);

#define WEX_BLOCK_DATA 4104

struct wex_srcblock
{
    pdc_byte data[WEX_BLOCK_DATA];
    int64_t start, end;
    wex_srcblock *prev, *next;
};

// A loaded object stream, hung on its cross-reference entry.
struct wex_cos
{
    int type; // 3
    int n;
    pdc_byte *data, *dend, *limit, *rp;
    int64_t *offsets;
    int *ids; // object numbers of the entries
    int loading;
};

struct wex_source
{
    int type; // the current token's type: first, so that wex_tok_type reads it inline
    wex_context *ctx;
    char *filename;
    wex_srcfile file;

    // byte access
    pdc_file *fp;
    void *copaque;
    wex_client_read cread;
    wex_client_seek cseek;
    wex_srcblock blocks[2];
    wex_srcblock *cur;
    int inuse;
    pdc_byte *bstart;
    int64_t boffset;
    int positioned;
    pdc_byte *rp, *dend;
    int fillsize;
    int mode; // 1 file, 2 object stream
    wex_cos *cos;
    wex_istr *loading;
    int cos_depth; // object streams being loaded inside each other's dictionaries

    // token state (and the type, first)
    uint64_t offset;
    int64_t ival;
    double rval;
    wex_text ring[2];
    int ringidx;
    int at_obj_start;
    int la_type;
    uint64_t la_offset;
    int64_t la_ival;
    double la_rval;
    wex_text la_text;
    wex_text gtext; // text a getter reached through a reference
    wex_text conv;  // the last text-string conversion
    int lenient;
    int skipping;
    int cur_objid;
    int decrypt_strings;
    pdc_byte *sval_buf;
    size_t sval_cap;

    // encryption
    pdc_cryptdata *cd;
    pdc_cryptctx *cctx;
    pdc_byte *id;
    int idlen;

    fileloc trailer;
    fileloc encrypt;
    int encrypt_objid; // its strings are never encrypted
    int pages;
    int64_t header;

    // object-number redirection of the optimizer
    int *redir;
    int redir_size;
    int redir_on;
    int repaired; // the positions were rebuilt after the open (or may be no more)

    // the one inflate state streams of this source borrow in turn
    z_stream zs;
    pdc_zlib_mem zmem;
    int zs_init;
    int zs_inuse;
};
static_assert(std::is_standard_layout_v<wex_source> && offsetof(wex_source, type) == 0,
              "wex_tok_type reads the type through a pointer to the record");

inline wex_text *wex_cur_text(wex_source *s)
{
    return &s->ring[s->ringidx];
}

// ---- byte access -------------------------------------------------------------------------------

int wex_src_fill(wex_source *s);
void wex_src_seek(wex_source *s, int64_t offset);
int64_t wex_src_tell(wex_source *s);
size_t wex_src_read(wex_source *s, pdc_byte *buf, size_t n);
void wex_src_reset_blocks(wex_source *s);

inline int wex_getc(wex_source *s)
{
    if (s->mode == 1)
    {
        if (s->rp < s->dend)
            return *s->rp++;
        return wex_src_fill(s);
    }
    wex_cos *c = s->cos;
    if (c->rp < c->limit)
        return *c->rp++;
    return -1;
}
inline void wex_ungetc(wex_source *s)
{
    if (s->mode == 1)
        --s->rp;
    else
        --s->cos->rp;
}
inline uint64_t wex_pos(wex_source *s)
{
    if (s->mode == 1)
        return (uint64_t)(s->boffset + (s->rp - s->bstart));
    return (uint64_t)(s->cos->rp - s->cos->data);
}

// ---- tokenizer -------------------------------------------------------------------------------

int wex_scan_token(wex_context *ctx);
int wex_skip_token(wex_context *ctx);
void wex_discard_lookahead(wex_source *s);
void wex_read_obj_header(wex_context *ctx);

// ---- cross-reference map -------------------------------------------------------------------------

struct wex_xref_entry
{
    int32_t type;
    int32_t gen; // type 0 and 1; the index in the object stream for type 2
    int64_t pos; // type 1 file position; type 0 next free; type 2 object stream number
    void *data;
    int32_t outid; // output object number once copied, 0 before
    int32_t qnext; // link of the copy stack
    int64_t length; // stream data length measured (rebuild, wrong /Length), -1 none, -2 not found
};

// Object numbers lo .. hi - 1 listed free.
struct wex_free_run
{
    int32_t lo, hi;
};

// A stream whose /Length was found to end at "endstream", noted so that the copy's later
// looks at the same dictionary take it without following the /Length and reading the file
// end of the data again.
struct wex_extent
{
    int32_t n;     // object number, -1 for an empty slot
    int32_t tight; // the check that may rebuild the positions passed too
    int64_t dict;  // offset of the dictionary
    int64_t start; // where the data begin
    int64_t length;
};

// Only entries a file lists as in use take space: numbers below capdense live densely (the
// dense part grows only while the entries present fill it), the others in a hash table, and
// free entries as runs of numbers.
struct wex_xref
{
    int count;              // object numbers 0 .. count - 1
    wex_xref_entry *dense;  // first ndense numbers; ndense .. capdense - 1 are unset
    int ndense, capdense;
    int created;            // entries made, dense and sparse
    int nslotdense;         // slots once the data is read: the dense numbers below this,
    int32_t *slotkeys;      // then the sparse numbers of that time, sorted
    int nslotkeys;
    int32_t *skeys;         // sparse table of numbers >= capdense: open addressing, key -1 empty
    wex_xref_entry *svals;
    int scap, sused;
    wex_free_run *runs;     // sorted levels of runs, then the runs of the section being read
    int nruns, capruns, nsettled;
    int levels[40];         // start of each sorted level; each at most half the one below
    int nlevels;
    int *xs_ids;
    int nxs, capxs;
    int queue; // bottom of the copy stack, -1 when empty
    // extents noted once the map is complete; open addressing by number, dropped whenever
    // positions change (a merge of rebuilt ones, a new reading)
    wex_extent *ext;
    int extcap, extused;
    int complete;
};

wex_xref *wex_xref_new(wex_context *ctx);
void wex_xref_delete(wex_context *ctx);
// The entry of n for writing, created unset; 1922 outside the map.
wex_xref_entry *wex_xref_entry_w(wex_context *ctx, int n);
// The entry of n or null when unset.
const wex_xref_entry *wex_xref_entry_r(wex_context *ctx, int n);
void wex_xref_set_count(wex_context *ctx, int count);
// Fixes the slots of the entries present once the cross-reference data is read.
void wex_xref_freeze(wex_context *ctx);
// Marks n free unless an entry of a newer section holds it (reading newest first).
void wex_xref_add_free(wex_context *ctx, int n);
// Sorts the free runs of the section just read in with the others.
void wex_xref_settle_free(wex_context *ctx);

// A set of 64-bit keys (trailer positions of the /Prev chain).
struct wex_keyset
{
    int64_t *keys;
    int cap, used;
};
// 1 when the key was new.
int wex_keyset_add(pdc_core *pdc, wex_keyset *ks, int64_t key);
void wex_keyset_free(pdc_core *pdc, wex_keyset *ks);

// Frees a map that is not the context's. Does not raise.
void wex_xref_free(wex_context *ctx, wex_xref *x);
// Takes the positions, generations and measured lengths of the objects found at file offsets,
// and the object-stream entries of numbers without one, from `from` into the context's map.
void wex_xref_merge(wex_context *ctx, const wex_xref *from);

// Under repair=auto, the first proof of damage after the open (an offset that does not hold
// its object, a /Length that does not end at "endstream") rebuilds the positions once. 1 when
// it did; 0 when it may not or failed (out of memory is raised).
int wex_repair_once(wex_context *ctx);
// The data length of the stream of objid whose data begin at start: the stated one, or under
// repair=auto the measured one when the stated one does not end at "endstream".
// *tight is set to 1 when the stated length was found to end at "endstream" here.
// 1 when "endstream" follows the file position pos after at most 64 white-space bytes. Reads
// a few bytes, never a token: the bytes after a wrong length may be anything.
int wex_endstream_at(wex_source *s, int64_t pos);
int64_t wex_checked_length(wex_context *ctx, int objid, int64_t start, int64_t length, int *tight);

// The extent noted for the stream whose dictionary is at dict (a file position), or null.
const wex_extent *wex_known_extent(wex_context *ctx, const fileloc *dict);
// Notes the extent of a stream whose dictionary is at dict (a file position) and whose stated
// length was found to end at "endstream"; nothing while the map is read or after a rebuild.
// Raises 1000.
void wex_note_extent(wex_context *ctx, const fileloc *dict, int64_t start, int64_t length,
                     int tight);

void wex_search_trailer(wex_context *ctx, int64_t header);
void wex_read_xref(wex_context *ctx, int64_t header);
void wex_rebuild_xref(wex_context *ctx, int64_t header);

// ---- object streams ----------------------------------------------------------------------------

void cos_load(wex_context *ctx, int cosid, int objid);
void cos_goto_entry(wex_context *ctx, int index);
void cos_seek(wex_context *ctx, int objid, uint64_t offset);
void cos_release(wex_context *ctx, wex_cos *c);

// ---- streams -----------------------------------------------------------------------------------

// Decoded data of the stream at the current value in one block of at most `cap` bytes
// (4302 beyond); null when it cannot be decoded. The caller frees the block.
pdc_byte *wex_read_stream_all(wex_context *ctx, size_t cap, size_t *len);
void wex_inflate_init(wex_context *ctx, z_stream *zs, pdc_zlib_mem *zmem);
void wex_encrypt_init(wex_context *ctx, const char *password);

// Largest decoded object or cross-reference stream held in memory.
#define WEX_MAX_MATERIALIZED ((size_t)256 << 20)

#endif
