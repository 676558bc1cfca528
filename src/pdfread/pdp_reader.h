// The reader of existing PDF files: an import context over one source document, a pull
// tokenizer and a value cursor over its bytes, the cross-reference map, object streams,
// input streams with their decoding filters, the standards a source claims and the content
// parser of source pages.
// Nothing is materialised: callers move the cursor, read the current value and save or
// restore positions.
#ifndef VELLOX_PDP_READER_H
#define VELLOX_PDP_READER_H

#include <stdint.h>

#include "core/pdc_core.h"

struct pdc_file;
struct wex_source;
struct wex_xref;
struct wex_istr;
struct wex_tree;
struct pdc_output;

// Token types of the tokenizer.
enum
{
    wex_t_integer = 0,
    wex_t_real = 1,
    wex_t_stringv = 2,
    wex_t_name = 3,
    wex_t_arr_open = 4,
    wex_t_arr_close = 5,
    wex_t_dict_open = 6,
    wex_t_dict_close = 7,
    wex_t_endobj = 8,
    wex_t_endstream = 9,
    wex_t_false = 10,
    wex_t_null = 11,
    wex_t_obj = 12,
    wex_t_ref = 13,
    wex_t_startxref = 14,
    wex_t_stream = 15,
    wex_t_trailer = 16,
    wex_t_true = 17,
    wex_t_xref = 18,
    wex_t_f = 19,
    wex_t_n = 20,
    wex_t_eod = 21,
    wex_t_bad = 22,
    wex_t_keyword = 23
};

// Repair modes of an open.
enum
{
    wex_repair_force = 0,
    wex_repair_auto = 1,
    wex_repair_none = 2
};

// A saved reader position: kind in the low four bits (1 file, 2 object-stream entry), plus
// 16 at the first token of an indirect object's value.
struct fileloc
{
    int fl_type;
    int fl_id;
    uint64_t fl_offs;
};

// The file part of a source, handed to other code.
struct wex_srcfile
{
    int access;      // 0 encrypted, not opened; 1 user; 2 master; 3 attachments; 4 plain
    const char *filename;
    int64_t filesize;
    int size;        // number of object numbers
    int pagecount;
    int version;     // 100 * major + 10 * minor + extension level
    int64_t startxref;
    int linearized;  // object number of the linearization dictionary, 0 for none
    int metadata;
    int root;
    int info;
    int cryptcode;
    int foreign_handler;
    int keylen;
    int permissions;
    int stream_filter;
    int string_filter;
    int attachments_only;
    int empty_userpw;
    int empty_ownerpw;
    int plain_metadata;
    int xrefstream;  // object number of the cross-reference stream at startxref, -1 for none
    int repair;
};

// The type descriptor at the head of a record hung on a cross-reference entry (after its
// int type): type 1 page, 2 page-tree node, 3 object stream. `reset` runs when the output
// numbering is reset without release (it may free the record and clear *slot), `release`
// when the entry drops the record, `copy` writes the object in place of the generic copier.
struct wex_context;
struct wex_checked_stream;
struct wex_rtti
{
    int type;
    void (*reset)(wex_context *ctx, void **slot);
    void (*release)(wex_context *ctx, void *rec);
    void (*copy)(pdc_output *out, wex_context *ctx, void *rec, int mode);
};
// The head every record but an object stream begins with.
struct wex_rec_head
{
    int type;
    const wex_rtti *rtti;
};

// The standards a source claims (filled once on request).
struct wex_conformance
{
    int cached;
    int pdfa;
    int pdfx[3]; // part, variant, year
    int pdfvt;
    int pdfua;
    int pdfe;
};

// One import context per source document.
struct wex_context
{
    int strict;
    pdc_core *pdc;
    wex_source *src;
    wex_xref *xref;
    int pages_loaded;
    int textconv;
    int relen_active; // stream lengths were measured by a rebuild (wex_recomputed_length)
    void *pctx; // the content parser's context (pdp_pctx_new)

    // the copier's numbering mode 1
    long (*objnum_hook)(void *data, int objnum);
    void *hook_data;
    // measured data lengths of stream objects (optimizer, linearizer), -1 unknown
    int64_t *streamlen;
    int nstreamlen;
    wex_conformance conf;
    size_t scan_max;    // decoded bytes a content scan reads (wex_istr_contents flag 2)
    uint64_t scan_used; // decoded bytes the running content scan has read, nested streams too
    wex_tree *tree;     // the numbering of the pages, made on first use (wex_page_tree)
    wex_checked_stream *checked; // a stream opened by a check, kept for its copy (wex_copy.cpp)
};

// ---- context and errors ------------------------------------------------------------------

// A new context (raises 1000); registers the import error table.
wex_context *wex_new(pdc_core *pdc);
// Deletes the source (if any) and the context; null does nothing. Does not raise.
void wex_delete(wex_context *ctx);

// Raise or record an import error with the file name and the current offset as $1 and $2.
void wex_error(wex_context *ctx, int errnum, const char *p3, const char *p4);
void wex_warning(wex_context *ctx, int errnum, const char *p3, const char *p4);
void wex_set_errmsg(wex_context *ctx, int errnum, const char *p3, const char *p4);
// In the handler of a try level around a read that damage may fail: raises an out-of-memory
// error (1000) again, else forgets the error, so that the caller goes on without the value.
inline void wex_drop_damage(wex_context *ctx)
{
    if (pdc_get_errnum(ctx->pdc) == 1000)
        pdc_rethrow(ctx->pdc);
    else
        pdc_reset_errnum(ctx->pdc);
}
// Raises 4100 for page `n` (from 1), saying how many pages the document has.
void wex_bad_page_error(wex_context *ctx, int n);
// The error for a token other than the expected type (4304 for a bad token).
void wex_token_error(wex_context *ctx, int expected);
// 4362 at the end of data, else 4364 with the token text.
void wex_unexpected_token(wex_context *ctx);
// The format error 4302 naming the module and the check.
void wex_format_error(wex_context *ctx, const char *module, int check);

// The content parser's context of a source (its resource name lists), made by every open
// and deleted with the source. pdp_pctx_new raises 1000.
void *pdp_pctx_new(wex_context *ctx);
void pdp_pctx_delete(wex_context *ctx, void *pctx);

// ---- opening -----------------------------------------------------------------------------

// Opens a source from a file the source then owns (also on failure). Raises 4200, 1054, the
// cross-reference, trailer and catalog errors; 4388 is recorded, not raised.
void wex_open_source(wex_context *ctx, pdc_file *file, const char *password, int repair);
typedef size_t (*wex_client_read)(void *opaque, void *buf, size_t size);
typedef int (*wex_client_seek)(void *opaque, int64_t offset);
// The same over client procedures; the source is named "-- callback --".
void wex_open_source_callback(wex_context *ctx, void *opaque, int64_t filesize,
                              wex_client_read readproc, wex_client_seek seekproc,
                              const char *password, int repair);
// Ends the source and everything hung on it; does not raise.
void wex_delete_source(wex_context *ctx);

// ---- accessors and cursor ------------------------------------------------------------------

// The file part of the open source (borrowed), null when none is open. Does not raise.
wex_srcfile *wex_get_srcfile(wex_context *ctx);
// 1 when strings and streams of the source are decrypted as they are read. Does not raise.
int wex_src_decrypts(wex_context *ctx);
const char *wex_get_filename(wex_context *ctx);
int wex_next_token(wex_context *ctx);
// The current token's type (wex_t_*). Inline: the walks of every copied object ask it at each
// token. The source record holds it as its first member. Does not raise.
inline int wex_tok_type(wex_context *ctx)
{
    return *reinterpret_cast<const int *>(ctx->src);
}
const char *wex_tok_string(wex_context *ctx);
int wex_tok_length(wex_context *ctx);
const pdc_byte *wex_tok_bytes(wex_context *ctx, int *len);
int wex_tok_namecode(wex_context *ctx);
int64_t wex_tok_int64(wex_context *ctx);
int wex_tok_int(wex_context *ctx);
int wex_tok_refgen(wex_context *ctx);
double wex_tok_real(wex_context *ctx);
uint64_t wex_tok_offset(wex_context *ctx);
int wex_cur_objid(wex_context *ctx);
int wex_cur_objid_if_object(wex_context *ctx);
int wex_name_lookup(const char *name);
// The current string or name token as UTF-8 (valid until the next conversion).
const char *wex_tok_textstring(wex_context *ctx, int *len);

int wex_get_int(wex_context *ctx);
int wex_try_get_int(wex_context *ctx, int *out);
int64_t wex_get_int64(wex_context *ctx);
int wex_get_bool(wex_context *ctx);
int wex_get_namecode(wex_context *ctx);
const pdc_byte *wex_get_name(wex_context *ctx, int *len);
const pdc_byte *wex_get_string(wex_context *ctx, int *len);
const char *wex_get_textstring(wex_context *ctx, int *len);
const char *wex_get_name_text(wex_context *ctx, int *len);
double wex_get_number(wex_context *ctx);
// An array of four numbers, normalised; of six numbers (4350, 4339, 4352).
void wex_get_rect(wex_context *ctx, pdc_rectangle *r);
void wex_get_matrix(wex_context *ctx, pdc_matrix *m);

int wex_goto_object(wex_context *ctx, int n);
// Objects holding nothing but a reference that a reference is followed through.
#define WEX_MAX_CHAIN 32
void wex_goto_trailer(wex_context *ctx);
int wex_goto_root(wex_context *ctx);
int wex_goto_encrypt(wex_context *ctx);
int wex_goto_info(wex_context *ctx);

void wex_fileloc_init(fileloc *loc);
// The object number of a position of kind 1 or 2 (1926 for any other).
int wex_fileloc_id(wex_context *ctx, const fileloc *loc);
int wex_fileloc_valid(const fileloc *loc);
void wex_get_fileloc(wex_context *ctx, fileloc *loc);
void wex_set_fileloc(wex_context *ctx, const fileloc *loc);
// Writes a saved position to the log while logging is on, between prefix and suffix (either may
// be NULL). Does not raise.
void wex_fileloc_trace(wex_context *ctx, const fileloc *loc, const char *prefix, const char *suffix);
int wex_fileloc_compare(const fileloc *a, const fileloc *b);
// At a reference: goes to the value it names, following objects that hold nothing but a
// reference up to WEX_MAX_CHAIN of them (a longer chain or a loop reads as null). With
// `after`, the position after the reference is stored there first.
void wex_deref(wex_context *ctx, fileloc *after);
// At a reference: the token type of the value at the end of its chain, the object holding
// that value in *target (0 when the chain ends in null) and, for an integer, the integer in
// *ival (may be null). The reader does not move.
int wex_peek_ref(wex_context *ctx, int *target, int *ival);

int wex_at_array_end(wex_context *ctx);
void wex_skip_object(wex_context *ctx, fileloc *where);
void wex_skip_value(wex_context *ctx);
void wex_skip_array_rest(wex_context *ctx);
void wex_skip_dict_rest(wex_context *ctx);
// Skips stream data up to "endstream" and returns the data length (4362 without one).
int64_t wex_skip_stream_data(wex_context *ctx, int objid);
// The same, -1 in place of 4362 when the data end before "endstream".
int64_t wex_measure_stream_data(wex_context *ctx, int objid);

int wex_goto_array_elem(wex_context *ctx, int n);
int wex_goto_dict_entry(wex_context *ctx, int n);
int wex_dict_find(wex_context *ctx, const char *key);
int wex_dict_find_key(wex_context *ctx, const char *key);
int wex_dict_get(wex_context *ctx, const char *key);
int wex_goto_path(wex_context *ctx, const char *path);

// ---- page numbering ----------------------------------------------------------------------------
//
// One walk of the page tree gives every page its number, for the import and the query alike:
// depth first, each /Kids entry in order; a /Count is not trusted. An entry that is no usable
// page or node keeps its number as a page that fails when it is looked up; an entry that leads
// back into a node being walked (a cycle), or deeper than the file can hold, is left out with
// warning 4302, and so is the rest of a /Kids array that is damaged or beyond a budget linear
// in the objects of the file. A node reached twice is walked twice: its pages get two numbers.

// Levels of the page tree the walk follows at least; a larger file may hold more, one object
// each.
#define WEX_MAX_TREE_DEPTH 256

// What a /Kids entry leads to.
enum
{
    wex_kid_bad = 0,     // numbered, fails when looked up
    wex_kid_page = 1,
    wex_kid_node = 2,
    wex_kid_skipped = 3  // a cycle or too deep: no number
};

// One /Kids entry the walk read (entry 0 is the catalog's /Pages value).
struct wex_tree_kid
{
    fileloc at;
    int kind;
    int node; // the node it opened (wex_kid_node), an index into `nodes`
    int page; // its page number (wex_kid_page, wex_kid_bad), 0 for none
};

// One visit of a node: its entries are entries[first .. first + nentries - 1].
struct wex_tree_node
{
    int objnum;
    int parent; // index of the node it was reached from, -1 for the root
    int first, nentries;
    int first_page, npages; // the page numbers below it
};

// Page n is pages[n - 1].
struct wex_tree_page
{
    int objnum; // 0 for an entry that is no usable page
    int node;   // index of the node that lists it, -1 for a root that is a page
    int entry;  // index into `entries`
};

struct wex_tree
{
    int npages, nnodes, nentries;
    wex_tree_page *pages;
    wex_tree_node *nodes; // parents before their kids
    wex_tree_kid *entries;
    int *pageof; // by compact slot (wex_xref_slot): the first page number of a page object, 0
    int *nodeof; // by compact slot: 1 + the index of the node's first visit, 0 for none
};

// The numbering of the open source's pages, made once and then borrowed from the context.
// Raises 1000 and the errors of reaching the catalog.
const wex_tree *wex_page_tree(wex_context *ctx);
// Drops the numbering (with the source); does not raise.
void wex_tree_delete(wex_context *ctx);

// ---- cross-reference map --------------------------------------------------------------------

int wex_xref_count(wex_context *ctx);
// Compact numbers 0 .. wex_xref_slots - 1 of the entries present once the source is open,
// for tables by object: their size follows the entries, not the numbers or the count a file
// declares. -1 for a number without one (no object lies there). Do not raise.
int wex_xref_slots(wex_context *ctx);
int wex_xref_slot(wex_context *ctx, int n);
// -1 unset, 0 free, 1 at a file offset, 2 in an object stream; gen -1 skips the generation
// rule (a type-1 entry of another generation reads as 0).
int wex_xref_get_type(wex_context *ctx, int n, int gen);
// The numbers whose entry is at a file offset or in an object stream, ascending, in a new
// array the caller frees (`*nums`, null for none); returns how many. Raises 1000.
int wex_xref_used_numbers(wex_context *ctx, int **nums);
int wex_xref_get_gen(wex_context *ctx, int n);
int64_t wex_xref_get_pos(wex_context *ctx, int n);
int wex_xref_get_cosid(wex_context *ctx, int n);
int wex_xref_get_cosidx(wex_context *ctx, int n);
int wex_xref_is_xrefstream(wex_context *ctx, int n);
// The data length of stream object n measured by a rebuild, -1 when none was measured.
int64_t wex_recomputed_length(wex_context *ctx, int n);
// At the top of an object that is a stream: under repair=auto a /Length that does not end at
// "endstream" rebuilds the positions once (wex_recomputed_length then holds the length), so
// that a copier decides the length before it reads the data. Keeps the position.
void wex_check_stream_length(wex_context *ctx);
// Records hung on entries (a loaded object stream is one).
void *wex_xref_get_data(wex_context *ctx, int n);
void wex_xref_set_data(wex_context *ctx, int n, void *data);

// Import bookkeeping: the output number of a copied object and the stack of objects still
// to copy (last in, first out; -1 when empty). Numbers outside the map raise 1922.
void wex_xref_set_outid(wex_context *ctx, int n, int id);
int wex_xref_get_outid(wex_context *ctx, int n);
void wex_xref_enqueue(wex_context *ctx, int n);
int wex_xref_dequeue(wex_context *ctx);
// Clears the output numbers and the stack; release_all also drops the records hung on the
// entries (loaded object streams stay otherwise).
void wex_xref_reset_outids(wex_context *ctx, int release_all);

// Redirection of object numbers for the optimizer: object n reads as target once enabled.
// 1926 for an n outside 1 .. /Size - 1.
void wex_src_redir(wex_context *ctx, int n, int target);
void wex_src_redir_enable(wex_context *ctx);

// ---- input streams ---------------------------------------------------------------------------

// Opens the stream object at the current value with its filters (flags: 2 accept partly
// decoded data, 4 keep the last compression filter). Null when it cannot be decoded.
wex_istr *wex_istr_open(wex_context *ctx, int flags);
// The raw (decrypted) data of the stream object at the current value.
wex_istr *wex_istr_native(wex_context *ctx);
// 1 when the data of the stream whose dictionary is current are decrypted with the document
// key (not a cross-reference stream, no Identity crypt filter, no clear-text metadata). The
// reader stays at the dictionary. Raises 4354 and the like for a malformed /Filter.
int wex_stream_decrypts(wex_context *ctx);
// The number of raw data bytes wex_istr_native delivers for the stream whose dictionary is
// current: /Length when it ends at "endstream", else the measured length (warning 4324). The
// reader stays at the dictionary. Raises what wex_istr_native raises for the length, and 4360
// for a stream without /Length outside a rebuilt table (a copy needs one to write).
int64_t wex_stream_data_length(wex_context *ctx);
// Up to n bytes; 0 at the end.
int wex_istr_read(wex_istr *s, pdc_byte *buf, int n);
void wex_istr_delete(wex_istr *s);
int wex_istr_objid(wex_istr *s);
// Pushes n bytes back (1926 beyond 500 pending bytes).
void wex_istr_unget(wex_istr *s, const pdc_byte *bytes, int n);
// Reads and discards up to position pos (1926 when the stream is already beyond).
void wex_istr_skip_to(wex_istr *s, uint64_t pos);
// Estimated decoded size: the raw length times each stage's typical ratio, clamped.
uint32_t wex_istr_estimate_size(wex_istr *s);
// The content streams of a page as one stream: the position of its /Contents value; one
// newline between streams; flag 1 marks each boundary with a read result of -1; flag 2 starts
// a scan, whose reads raise 4204 beyond ctx->scan_max decoded bytes (a bomb); flag 2 | 8 is a
// stream the running scan enters (a form, a pattern), whose reads count toward the same
// limit. `loc` may also be a single stream. Null for empty contents, or when a stream cannot
// be decoded (*undecodable 1).
wex_istr *wex_istr_contents(wex_context *ctx, const fileloc *loc, int *undecodable, int flags);
// Whether the contents at `loc` hold only white space and comments, read as a scan (4204
// beyond ctx->scan_max): 1 blank (or no contents), 0 something else, -1 undecodable. Raises
// the reader's errors.
int wex_contents_blank(wex_context *ctx, const fileloc *loc);
// The same behind the caller's prefix bytes, which must outlive the stream.
wex_istr *wex_istr_splice_contents(wex_context *ctx, const pdc_byte *prefix, int nprefix,
                                   const fileloc *loc, int *undecodable, int flags);
// The sum of the /Length values of the content streams.
uint64_t wex_contents_length(wex_context *ctx, const fileloc *loc);
// The filter chain of the stream dictionary at the current value: the index of its last
// compression filter or of the first one that cannot be decoded (-1 for none), and 1 in *ok
// when all can be decoded.
void wex_stream_filter_info(wex_context *ctx, int *last, int *ok);
// 1 when every filter of the stream at the current value can be decoded.
int wex_stream_filters_supported(wex_context *ctx);

// ---- conformance claims ----------------------------------------------------------------------

// PDF/A codes: 0 none, 1 1a, 2 1b, 3 2a, 4 2b, 5 2u, 6 3a, 7 3b, 8 3u. PDF/X: {part,
// variant, year}, {0, 0, 2001} for none. PDF/VT 0..2, PDF/UA 0..1, PDF/E 0..2.
// The first call reads the catalog's metadata and /Info once and moves the reader; a damaged
// metadata stream is a warning. Raise what following /Info raises.
void wex_get_conformances(wex_context *ctx);
void wex_get_pdfa_conformance(wex_context *ctx, int *out);
void wex_get_pdfx_conformance(wex_context *ctx, int *out);
void wex_get_pdfvt_conformance(wex_context *ctx, int *out);
void wex_get_pdfua_conformance(wex_context *ctx, int *out);
void wex_get_pdfe_conformance(wex_context *ctx, int *out);
// The parsed metadata of the catalog (the caller deletes it with pdc_xmp_delete), or null
// when there is none or it cannot be read (then a warning was issued).
struct pdc_xmp *wex_get_document_xmp_packet(wex_context *ctx);
// The matching entry of the accepted PDF/X identifier lists, or null.
const char *wex_check_pdfx45_id(const char *s);
const char *wex_check_pdfxconformance_id(const char *s);
const char *wex_check_pdfxversion_id(const char *s);

// ---- content parser ------------------------------------------------------------------------
//
// A scanner of content-stream tokens, an interpreter that hands out one operator at a time
// with its operands, and the page parser that runs it over a page and the Form XObjects and
// tiling patterns the page draws.

// Error table of the content parser (table 4 holds the font query's messages).
#define PDC_ERRTAB_PAGEPARSER 3

// Token codes: 0 to 73 the keywords in byte order, then these.
enum
{
    pdp_illegal = 74,
    pdp_integer = 75,
    pdp_real = 76,
    pdp_string = 77,
    pdp_name = 78,
    pdp_arr_open = 79,
    pdp_arr_close = 80,
    pdp_dict_open = 81,
    pdp_dict_close = 82,
    pdp_end_nested = 83,
    pdp_eod = 84
};

// Operator codes the resource scan uses.
enum
{
    pdp_op_quot2 = 0,
    pdp_op_BDC = 4,
    pdp_op_BI = 5,
    pdp_op_BX = 8,
    pdp_op_CS = 9,
    pdp_op_DP = 10,
    pdp_op_Do = 11,
    pdp_op_EX = 15,
    pdp_op_G = 17,
    pdp_op_ID = 18,
    pdp_op_K = 20,
    pdp_op_RG = 24,
    pdp_op_SCN = 27,
    pdp_op_Tf = 34,
    pdp_op_cs = 47,
    pdp_op_g = 52,
    pdp_op_gs = 53,
    pdp_op_k = 57,
    pdp_op_rg = 64,
    pdp_op_scn = 68,
    pdp_op_sh = 69
};

// Longest operand or token text; longer ones end the stream with a format error.
#define PDP_MAX_TEXT ((size_t) 16 * 1024 * 1024)
#define PDP_MAX_ARGS 20
#define PDP_MAX_LEVELS 40

struct pdp_scn;
struct pdp_prs;
struct pdp_page;

void pdp_register_errtab(pdc_core *pdc);

// ---- scanner ----------------------------------------------------------------------------

// Over a decoded stream the scanner then owns, or over bytes the caller keeps unchanged.
pdp_scn *pdp_scn_new(wex_context *ctx, wex_istr *in);
pdp_scn *pdp_scn_new_buf(wex_context *ctx, const pdc_byte *bytes, size_t len);
void pdp_scn_delete(pdp_scn *s);
int pdp_scn_next(pdp_scn *s);
int pdp_scn_token(pdp_scn *s);
int64_t pdp_scn_int(pdp_scn *s);
double pdp_scn_real(pdp_scn *s);
pdc_bstr *pdp_scn_text(pdp_scn *s);
int pdp_scn_objid(pdp_scn *s);
uint64_t pdp_scn_offset(pdp_scn *s);

// ---- interpreter --------------------------------------------------------------------------

pdp_prs *pdp_prs_new(wex_context *ctx, pdp_scn *scn, int color_set);
void pdp_prs_delete(pdp_prs *p);
// The next operator (0 to 73) or pdp_eod. Raises 6400, 6402, 6404, 6420, 6500, 6502, 4302.
int pdp_prs_next_op(pdp_prs *p);
int pdp_prs_nargs(pdp_prs *p);
int pdp_prs_arg_type(pdp_prs *p, int i);
int64_t pdp_prs_arg_int(pdp_prs *p, int i);
double pdp_prs_arg_real(pdp_prs *p, int i);
const char *pdp_prs_arg_text(pdp_prs *p, int i);
int pdp_prs_state(pdp_prs *p);
int pdp_prs_implicit_color(pdp_prs *p);
int pdp_prs_color_set(pdp_prs *p);
// After "BI": the colour space name the inline image gives (for an indexed space given as
// an array, its base), "" for none.
const char *pdp_prs_inline_colorspace(pdp_prs *p);
// The trace name of an operator code.
const char *pdp_op_name(int code);

// ---- page parser ----------------------------------------------------------------------------

// A parser over the contents at `contents` with the resources at `res` (invalid: none);
// null when there are no contents. Raises 6300 for a filter the reader cannot decode.
pdp_page *pdp_page_new(wex_context *ctx, const fileloc *contents, const fileloc *res);
void pdp_page_delete(pdp_page *pp);
// The next operator, pdp_end_nested at the end of an entered form or pattern, pdp_eod at the
// end of the page. Content errors become warnings and end their stream.
int pdp_page_next_op(pdp_page *pp);
// After "Do": 0 image, 2 another subtype, -1 not entered, 1 a level for the form was opened.
int pdp_page_enter_xobject(pdp_page *pp);
// After "scn"/"SCN" naming a tiling pattern: 1 when a level for it was opened.
int pdp_page_enter_pattern(pdp_page *pp);
// Positions the reader at the named resource of the category of the current level: 1, or
// 0 after warning 6350 (6350 is raised under "wexstrict").
int pdp_page_find_resource(pdp_page *pp, int cat, const char *name);
int pdp_page_nargs(pdp_page *pp);
int pdp_page_arg_type(pdp_page *pp, int i);
const char *pdp_page_arg_text(pdp_page *pp, int i);
int pdp_page_implicit_color(pdp_page *pp);
const char *pdp_page_inline_colorspace(pdp_page *pp);
int pdp_page_level(pdp_page *pp);

#endif
