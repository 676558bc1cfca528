// Private records of the PDF writer: the output record, memory buffers, channels,
// object-stream buffers and cross-reference entries.
#ifndef VELLOX_PDC_OUTPUT_PRIV_H
#define VELLOX_PDC_OUTPUT_PRIV_H

#include "output/pdc_output.h"

#include <zlib.h>

#include "output/pdc_outcrypt.h"

#define PDC_MEMBUF_INIT 65536
// Input of a compressed stream is gathered to this size before deflate sees it: a call of
// deflate per operator costs more than the compression itself.
#define PDC_DEFLATE_STAGE 16384
// A stream is gathered whole up to this size and compressed in one call at its end; a larger
// one, and any stream of a document that passes its output on early, goes through zlib's
// streaming deflate from the stage.
#define PDC_DEFLATE_WHOLE 1048576
#define PDC_MEMBUF_MAXINCR 1048576
#define PDC_CRYPTBUF_INIT 1024
#define PDC_PRINTF_MAX 4096

struct pdc_channel;
struct libdeflate_compressor;

struct pdc_membuf
{
    pdc_byte *base;
    pdc_byte *cur;
    pdc_byte *end;
    size_t incr;
    int compressing;
    int level;
    int level_in_effect;
    int level_changed;
    z_stream z;
    pdc_zlib_mem zmem; // zlib's opaque pointer: the streams must not move
    int deflate_ready;
    int z_level; // the level the deflate state was initialised with
    // the compressor of streams gathered whole, made on first use
    struct libdeflate_compressor *whole;
    int whole_level;
    z_stream *zact; // the zlib state of a streaming stream, null while it is gathered whole
    pdc_byte *zin;  // gathered input of the compressed stream
    size_t zin_len;
    size_t zin_cap; // PDC_DEFLATE_STAGE, more while a whole stream grows
    pdc_cryptctx *cryptctx;
    size_t cryptbuf_size;
    pdc_byte *cryptbuf;
    int encrypting;
    int encrypt_streams;
    int objnum;
    int gen;
};

struct pdc_stream_info
{
    int compress;
    int encrypt;
    int attachment;
    int savedlevel;
    int lengthid;
    pdc_off_t length;
    pdc_off_t start;
};

enum
{
    pdc_chan_cos = 0,
    pdc_chan_plain = 1,
    pdc_chan_memstream = 2
};

struct pdc_channel_rtti
{
    int kind;
    void (*write)(pdc_output *out, pdc_channel *ch, const void *data, size_t len);
    void (*mark)(pdc_output *out, pdc_channel *ch);
    void (*length)(pdc_output *out, pdc_channel *ch);
    void (*cleanup)(pdc_output *out, pdc_channel *ch);
    pdc_stream_info *(*info)(pdc_output *out, pdc_channel *ch);
    pdc_membuf *(*membuf)(pdc_output *out, pdc_channel *ch);
};

// Every channel kind starts with its class table.
struct pdc_channel
{
    const pdc_channel_rtti *rtti;
};

struct pdc_plain_channel
{
    pdc_channel ch;
    pdc_stream_info info;
};

struct pdc_memstream_channel
{
    pdc_channel ch;
    pdc_stream_info info;
    int objnum;
    pdc_membuf buf;
    pdc_output *out;
};

struct pdc_cos_channel
{
    pdc_channel ch;
    pdc_cosbuf *cos;
};

struct cos_entry
{
    int objnum;
    int offset;
};

struct pdc_cosbuf
{
    int objnum;
    pdc_byte *base;
    int size;
    pdc_byte *cur;
    pdc_byte *end;
    pdc_vtr *entries; // of cos_entry, in stream order
    pdc_cosbuf *next;
    int sepneeded;
};

enum
{
    xr_free = 0,
    xr_inuse = 1,
    xr_objstm = 2
};

// type 1: offset (-1 until written); type 2: offset holds the object stream, index the
// position in it; type 0: free.
struct xr_entry
{
    int type;
    int index;
    pdc_off_t offset;
};

#define PDC_OUT_OPEN 0x01
#define PDC_OUT_NOOUTPUT 0x02
#define PDC_OUT_LIMITCHECK 0x04
#define PDC_OUT_WARNED_2GB 0x08
#define PDC_OUT_WARNED_10G 0x10

struct pdc_output
{
    pdc_core *core;
    int flags;
    pdc_membuf buffer;
    pdc_off_t flushed;
    int flush;
    pdc_vtr *channels; // of pdc_channel pointers; the last one is the top
    pdc_channel *top;
    pdc_memstream_channel memstream;
    int memstream_state;
    int compresslevel;
    int objstm_max;
    pdc_cosbuf *cos_list;
    int in_objstm;
    int objstm_kinds;
    pdc_vtr *xref; // of xr_entry, one per object number; null in raw mode
    FILE *fp;
    int fp_owned; // opened by the output: closed and, on abort, removed by it
    char *filename;
    pdc_writeproc_t writeproc;
    pdc_MD5_CTX md5;
    pdc_bstr id0;
    pdc_bstr id1;
    void *opaque;
    pdc_cryptdata *crypt;
    int attachmentsonly;
    int encrypt_id;
    int raw;
    int pdfa;
    int pdfx[3];
    int outdigest_on;
    pdc_MD5_CTX outdigest;
};

static_assert(std::is_trivially_destructible_v<pdc_output>);
static_assert(std::is_trivially_destructible_v<pdc_cosbuf>);

// ---- buffer operations (pdc_channel.cpp) ----------------------------------------------------

void pdc_membuf_boot(pdc_membuf *buf);
void pdc_membuf_init(pdc_output *out, pdc_membuf *buf);
void pdc_membuf_reinit(pdc_output *out, pdc_membuf *buf);
void pdc_membuf_cleanup(pdc_core *pdc, pdc_membuf *buf, int keepbase);
void pdc_membuf_set_compresslevel(pdc_membuf *buf, int level);
void pdc_membuf_write(pdc_output *out, pdc_membuf *buf, const void *data, size_t len);
void pdc_membuf_ensure(pdc_output *out, pdc_membuf *buf, size_t n);
void pdc_membuf_grow(pdc_core *pdc, pdc_membuf *buf, size_t n);
void pdc_begin_compress(pdc_core *pdc, pdc_membuf *buf);
void pdc_end_compress(pdc_output *out, pdc_membuf *buf);
void pdc_membuf_begin_crypt(pdc_output *out, pdc_membuf *buf);
void pdc_membuf_put_encrypted(pdc_membuf *buf, const void *data, size_t n);
void pdc_membuf_end_crypt(pdc_membuf *buf);
void pdc_check_crypt_buf(pdc_core *pdc, pdc_membuf *buf, size_t n);

inline size_t pdc_membuf_len(const pdc_membuf *buf)
{
    return (size_t)(buf->cur - buf->base);
}
inline size_t pdc_membuf_avail(const pdc_membuf *buf)
{
    return (size_t)(buf->end - buf->cur);
}
inline void pdc_membuf_rewind(pdc_membuf *buf)
{
    buf->cur = buf->base;
}
inline pdc_byte *pdc_membuf_base(pdc_membuf *buf)
{
    return buf->base;
}
inline bool pdc_membuf_has_room(const pdc_membuf *buf, size_t n)
{
    return n <= pdc_membuf_avail(buf);
}
void pdc_membuf_put(pdc_membuf *buf, const void *data, size_t n);
void pdc_membuf_patch(pdc_membuf *buf, size_t offset, const void *data, size_t n);

// ---- channels (pdc_channel.cpp) -------------------------------------------------------------

// Puts a channel on the stack and makes it the top; a channel that cannot be pushed is
// released. Raises 1000.
void pdc_channel_push(pdc_output *out, pdc_channel *ch);
void pdc_channel_push_plain_internal(pdc_output *out, int lengthid, int flags);
void pdc_channel_push_memstream_internal(pdc_output *out, int lengthid, int flags);
// The channel stack of the output record: created empty with the record, deleted with it.
void pdc_channel_stack_new(pdc_output *out);
void pdc_channel_stack_delete(pdc_output *out);
// Releases every channel; the stack is left empty.
void pdc_channel_stack_reset(pdc_output *out);
void pdc_channel_release(pdc_output *out, pdc_channel *ch);
void pdc_stream_info_init(pdc_output *out, pdc_stream_info *info, int lengthid, int flags);
pdc_stream_info *pdc_channel_info(pdc_output *out, pdc_channel *ch);
pdc_membuf *pdc_channel_membuf(pdc_output *out, pdc_channel *ch);
pdc_channel *pdc_channel_below_top(pdc_output *out);

inline int pdc_channel_kind(const pdc_channel *ch)
{
    return ch->rtti->kind;
}

extern const pdc_channel_rtti pdc_cos_rtti;

// ---- cross-reference entries (pdc_objects.cpp) -------------------------------------------------

// Number of entries: the object numbers handed out (0 before the first document and in raw
// mode). Does not raise.
inline int pdc_xref_count(const pdc_output *out)
{
    return out->xref != nullptr ? pdc_vtr_size(out->xref) : 0;
}
// The entry of object number n. Raises 1922 for a number not handed out.
inline xr_entry *pdc_xref_at(const pdc_output *out, int n)
{
    return pdc_vtr_at<xr_entry>(out->xref, n);
}
void pdc_xref_new(pdc_output *out);
void pdc_xref_delete(pdc_output *out);

// ---- object streams (pdc_objstream.cpp) ------------------------------------------------------

void pdc_cos_place_obj(pdc_output *out, int n);
void pdc_cos_end_obj(pdc_output *out);
void pdc_cos_end_overflow(pdc_output *out);
void pdc_cos_write(pdc_output *out, pdc_channel *ch, const void *data, size_t len);

// ---- shared helpers ---------------------------------------------------------------------------

// PDF white space (NUL, TAB, LF, FF, CR, space) or a delimiter ( ) < > [ ] { } / %.
inline bool pdc_is_ws_or_delim(pdc_byte c)
{
    switch (c)
    {
    case 0:
    case '\t':
    case '\n':
    case '\f':
    case '\r':
    case ' ':
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '%':
        return true;
    default:
        return false;
    }
}

// Raises 1926 with this file's base name and the line.
void pdc_out_assert_fail(pdc_core *pdc, const char *file, int line);
#define PDC_OUT_ASSERT(pdc, expr)                                                                  \
    do                                                                                             \
    {                                                                                              \
        if (!(expr))                                                                               \
            pdc_out_assert_fail((pdc), __FILE__, __LINE__);                                        \
    } while (0)

#endif
