// Internals of the object query shared by its units.
#ifndef VELLOX_KORB_PRIV_H
#define VELLOX_KORB_PRIV_H

#include <type_traits>

#include "fontfile/fnt_pdfsource.h"
#include "korb/korb.h"

// Internal result types beside the korb types: page contents delivered as a stream, and a
// count whose text is already stored.
#define korb_t_contents 9
#define korb_t_counted 10

// Depth limit of the tree walks (page tree, labels, fields, outlines, name trees).
#define KORB_MAX_DEPTH 64
// Longest page label; longer ones (huge numbers in letters or numerals) are cut.
#define KORB_LABEL_MAX 256

struct korb_result
{
    wex_context *ctx;
    int prefix;       // 0 none, 1 length:, 2 objectid:, 3 korbid:, 4 type:
    const char *path; // after the prefix
    int rtype;        // korb type, -1 until classified
    int ttype;        // reader token type reached, wex_t_null for nothing
    double num;
    const char *str;
    int computed;
};

struct korb_page
{
    int objid;
    int has_crop, has_res;
    fileloc media, crop, res, rot, contents;
    int rotate; // degrees
    int damaged; // its /Rotate or shown box cannot be read: korb_check_page_shape raises
    int inherited; // bits: 1 CropBox, 2 MediaBox, 4 Resources, 8 Rotate
    int ninherited;
    double width, height;
};
static_assert(std::is_trivially_destructible_v<korb_page>);


struct korb_field
{
    int objid;
    int level;
    int parent;  // index, -1 for none
    int named;   // has its own /T
    int kids;
    int unnamed; // next number of an unnamed kid
    char *name;  // partial name, owned
    int ft;      // -1, 0 Btn, 1 Ch, 2 Sig, 3 Tx
    int ff, q, maxlen;
    fileloc v, dv, da, opt;
};

struct korb_bookmark
{
    int objid;
    int level;
};

struct korb_article
{
    int objid;
    int first; // index of its first bead in the bead array
    int nbeads;
};

struct korb_bead
{
    int objid;
    int page; // 1-based, -1 unknown
};

// A pair of a name tree or number tree; `start` is the key of a page-label entry.
struct korb_ntentry
{
    fileloc key;
    fileloc val;
    int start;
};

struct korb_ntree
{
    int state; // 0 not built, 1 built
    int count;
    korb_ntentry *e;
};

// List states: lists are built once; a build that failed leaves no list and is tried again.
enum
{
    korb_list_none = 0,
    korb_list_built = 1
};

struct korb_rctx;

// Where a walk over the elements or entries of object `obj` last stopped: at element or
// entry `idx` (for a dictionary at its key).
#define KORB_ELEM_CACHE 8
struct korb_elem_cache
{
    int obj; // -1 unused
    int dict;
    int idx;
    fileloc loc;
};

struct wex_korb
{
    pdc_core *pdc;
    wex_context *ctx;
    int owns_source;
    wex_srcfile *sf;
    int mode; // 0 minimum, 2 full
    pdc_bsrb *ring;
    pdc_bstr *data;
    pdc_bstr *label; // prefix of the label being built
    size_t data_max;

    int pages_state;
    int npages;
    korb_page *pages;
    int *pageof; // page number (from 1) by slot of the object (wex_xref_slot), 0 for none

    int labels_state;
    int nlabels;
    korb_ntentry *labels;

    int fields_state;
    int nfields;
    korb_field *fields;

    int bm_state;
    int nbm;
    korb_bookmark *bms;

    int art_state;
    int nart, nbeads;
    korb_article *arts;
    korb_bead *beads;

    korb_ntree nt[10];

    // identities of direct composite values
    int firstid;
    int nids, capids;
    fileloc *ids;

    // the array elements (objects[n][i]) and dictionary entries (objects[n]/[i]) last
    // reached, a few objects at once: walks of nested arrays in turn stay linear
    korb_elem_cache cache[KORB_ELEM_CACHE];
    int cache_next; // the entry taken next for an object not cached

    korb_rctx *rctx;
    fnt_pdfsource fontsrc;
    int trace_decrypted; // log paths and results of a decrypted document

};
static_assert(std::is_trivially_destructible_v<wex_korb>);

// 1 when the paths and results of requests may be logged: the document is not encrypted,
// or the logging was asked for.
int korb_trace_open(const wex_korb *k);

// ---- evaluator (korb_eval.cpp) -------------------------------------------------------------

void korb_veval(wex_korb *k, int kind, double *num, const char **str, int *len, int flags,
                const char *fmt, va_list ap);
// Parses "[n]" at `text`; returns the text after "]". Raises 4504, 4508, 4532.
const char *korb_parse_index(pdc_core *pdc, const char *text, int *index, const char *path);
// An array- or dictionary-like pseudo object without index, by prefix (raises 4508, 4526).
void korb_set_pseudo_result(wex_korb *k, korb_result *r, int type, int count);
void korb_set_int_string(wex_korb *k, korb_result *r, int value);
// A computed result of the type with a number, or a text copied into the result ring.
void korb_set_number(korb_result *r, int type, double value);
void korb_set_text(wex_korb *k, korb_result *r, int type, const char *text, size_t len);
// Follows an object path (empty, "/..." or "[...") from the current value; 1 and the token
// type in the result on success.
int korb_goto_objpath(korb_result *r, const char *rest);
// As korb_goto_objpath, except that "/" and a lower-case letter is returned (after the slash)
// for a pseudo attribute; null otherwise.
const char *korb_goto_rest(korb_result *r, const char *rest);
// The end of the path segment at `text` (up to "/", "[" or the end).
const char *korb_segment_end(const char *text);
int korb_segment_is(const char *seg, const char *end, const char *word);
// At "[n]" on a dictionary: the key (".key") or the value; 4514 for another suffix.
int korb_step_keyval(korb_result *r, const char *text, const char **rest);
// The text after an optional ".val" suffix; null after raising 4514 for another suffix.
const char *korb_skip_val(pdc_core *pdc, korb_result *r, const char *text);
// With the reader at a dictionary key: copies a key shorter than size - 1 into key ("" for a
// longer one) and steps to the value. The token error when the reader is not at a name.
void korb_read_key(wex_context *ctx, char *key, int size);
// The korbid of the current value.
int wex_korb_getid(wex_korb *k);
// Loads the stream at the reader into the data buffer; its length.
int korb_load_stream(wex_korb *k, int flags);
// Reads an input stream into the data buffer (deletes it); the length. Raises 4204 at the cap.
int korb_load_istr(wex_korb *k, wex_istr *is, int convert);
// Visited sets by object: one byte per cross-reference entry present (wex_xref_slot).
unsigned char *korb_visited_new(wex_korb *k);
// 1 when object n was marked, or cannot be an object.
int korb_seen(wex_korb *k, const unsigned char *set, int n);
// 1 when n was already marked (or lies outside the table), else marks it.
int korb_visit(wex_korb *k, unsigned char *set, int n);

// ---- document pseudo objects (korb_doc.cpp) -------------------------------------------------

int korb_doc_pseudo(wex_korb *k, korb_result *r, const char *body);

// ---- pages (korb_pages.cpp) -----------------------------------------------------------------

void korb_build_pages(wex_korb *k);
korb_page *korb_find_page(wex_korb *k, int n);
// The 1-based number of the page whose dictionary is object objid, -1 for none.
int korb_page_of_object(wex_korb *k, int objid);
void korb_pages_path(wex_korb *k, korb_result *r, const char *body);
// Appends the label of page n to the string; 0 when the labels do not define it.
int korb_compute_label(wex_korb *k, int n, pdc_bstr *out);
// The destination page of the dictionary at the reader (annotation or outline item), -1.
int korb_dest_page(wex_korb *k);
// The page of an explicit destination at the reader (an array beginning with a page
// reference, or a dictionary with /D), -1.
int korb_explicit_dest_page(wex_korb *k);
// The page of a destination value at the reader (array, name or string), -1.
int korb_named_dest_page(wex_korb *k);
void korb_free_pages(wex_korb *k);

// ---- fields, bookmarks, articles, name trees (korb_lists.cpp) ------------------------------

void korb_fields_path(wex_korb *k, korb_result *r, const char *rest);
void korb_bookmarks_path(wex_korb *k, korb_result *r, const char *rest);
void korb_articles_path(wex_korb *k, korb_result *r, const char *rest);
int korb_nt_pso_index(const char *body, const char **rest);
void korb_nametree_path(wex_korb *k, korb_result *r, int row, const char *rest);
// Positions at the value of a key of the name tree at row; 0 when absent.
int korb_nt_find(wex_korb *k, int row, const char *key);
void korb_free_lists(wex_korb *k);
// Walks the tree of the dictionary at the reader (its /Kids, with a visited set and a depth
// limit) and appends the key and value positions of every pair of its `leafkey` arrays
// ("Names", "Nums") to *out, which the caller owns also after a raise.
void korb_collect_pairs(wex_korb *k, const char *leafkey, korb_ntentry **out, int *count);

// Frees a built list and empties its record. Does not raise.
template <typename T> void korb_list_drop(pdc_core *pdc, T **list, int *n)
{
    pdc_free(pdc, *list);
    *list = NULL;
    *n = 0;
}

// Reverses a[first] .. a[n - 1]: kids pushed in order come off a stack in order.
template <typename T> void korb_reverse(T *a, int first, int n)
{
    for (int i = first, j = n - 1; i < j; ++i, --j)
    {
        T t = a[i];
        a[i] = a[j];
        a[j] = t;
    }
}

// ---- resource lists (korb_res.cpp) ---------------------------------------------------------

korb_rctx *korb_rctx_new(wex_korb *k);
void korb_rctx_delete(korb_rctx *rc);
int korb_res_lookup(const char *body);
void korb_res_doc_lookup(wex_korb *k, korb_result *r, const char *rest, int cat);
void korb_res_page_lookup(wex_korb *k, korb_result *r, const char *rest, int cat, int n);
// The operations the query context forwards (korb.h).
int korb_res_find(korb_rctx *rc, const fileloc *loc, int cat);
int korb_add_merged_image(korb_rctx *rc, const korb_mergeinfo *desc);
void korb_set_image_mergetype(korb_rctx *rc, int image, int type);
void korb_get_image_mergeinfo(korb_rctx *rc, int image, korb_mergeinfo *out);
void korb_set_font_metrics(korb_rctx *rc, int font, const fnt_font *metrics);

#endif
