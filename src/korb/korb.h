// The object query of source documents: korb paths answered as numbers, texts or stream
// bytes, with computed pseudo objects (document properties, pages, labels, fields,
// bookmarks, articles, name trees, resource lists) and the transparency check of pages.
#ifndef VELLOX_KORB_H
#define VELLOX_KORB_H

#include <stdarg.h>
#include <stddef.h>

#include "pdfread/pdp_reader.h"

struct wex_korb;

// Korb type codes of the results.
enum
{
    korb_t_null = 0,
    korb_t_boolean = 1,
    korb_t_number = 2,
    korb_t_name = 3,
    korb_t_string = 4,
    korb_t_array = 5,
    korb_t_dict = 6,
    korb_t_stream = 7,
    korb_t_fstream = 8
};

// Stream request flags.
#define KORB_KEEPFILTER 2
#define KORB_CONVERT 4

// Longest formatted path plus one.
#define KORB_PATH_MAX 10000
// Default cap of the bytes one stream or page-contents request may deliver.
#define KORB_DATA_MAX_DEFAULT ((size_t) 256 * 1024 * 1024)

// A new context, or null for a null core. Registers the content-parser messages. Raises 1000.
wex_korb *wex_korb_new(pdc_core *pdc);
// Deletes the context and, when it owns one, its source; null does nothing. Does not raise.
void wex_korb_delete(wex_korb *k);
// Attaches an open import context (not owned) and sets the mode from its access level.
// Raises 1000.
void wex_korb_attach_source(wex_korb *k, wex_context *ctx);
// As wex_korb_attach_source; with required mode above 0 a document that was not decrypted
// raises 4536 (wrong password) or 4538 (no usable algorithm).
void wex_korb_set_source(wex_korb *k, wex_context *ctx, int required_mode);
// Takes ownership of the import context: it is deleted with the korb context.
void wex_korb_own_source(wex_korb *k);
// Opens a file as the owned source: 0, or -1 with the error left in the core.
int wex_korb_open_file(wex_korb *k, const char *filename, const char *password);
// The import context (borrowed).
wex_context *wex_korb_context(wex_korb *k);
// Paths and results of requests on an encrypted document appear in the log ("korb" class)
// only after this was set to 1; else they are written as "***". Does not raise.
void wex_korb_set_trace_decrypted(wex_korb *k, int on);
// Sets the cap of delivered stream bytes (0: the default). Does not raise.
void wex_korb_set_data_max(wex_korb *k, size_t max);

// Requests. The path is a format: "%s" inserts a text, "%d" an int, "%" before any other
// character that character. Library callers never pass document text as the format.
// Strings stay valid until ten further string results; streams until the next stream request.
double korb_getnum(wex_korb *k, const char *fmt, ...);
double korb_vgetnum(wex_korb *k, const char *fmt, va_list ap);
const char *korb_getstr(wex_korb *k, const char *fmt, ...);
const char *korb_vgetstr(wex_korb *k, const char *fmt, va_list ap);
const char *korb_getstr_fontmode(wex_korb *k, const char *fmt, ...);
// `optlist` may hold "keepfilter" and "convert" (none, unicode); null or empty for none.
const pdc_byte *korb_getstream(wex_korb *k, int *len, const char *optlist, const char *fmt, ...);
const pdc_byte *korb_vgetstream(wex_korb *k, int *len, const char *optlist, const char *fmt,
                                va_list ap);

// The code of a korb type name ("null" .. "fstream"), PDC_KEY_NOTFOUND for any other text.
// Does not raise.
int korb_get_typecode(const char *name);

// ---- resource lists: entries beyond what the scan finds ----------------------------------

struct fnt_font;

// Resource categories of the lists, in code order.
enum
{
    korb_cat_colorspace = 0,
    korb_cat_extgstate = 1,
    korb_cat_font = 2,
    korb_cat_image = 3,
    korb_cat_pattern = 4,
    korb_cat_property = 5,
    korb_cat_shading = 6,
    korb_cat_template = 7
};

// Image merge types: flags of an entry.
#define KORB_MERGE_MERGED 1 // an entry made of other images
#define KORB_MERGE_MEMBER 2 // an image that is part of a merged entry

// A merged image: its size, its member images (document indices, borrowed) and four merge
// parameters; korb_get_image_mergeinfo also fills the three merge values and the index.
struct korb_mergeinfo
{
    int height, width;
    int nmembers;
    const int *members;
    int values[3];
    int index;
    int params[4]; // -1: the entry's colour space (first, third) or bits per component
};

// Orders descriptions by height, width, then member lists: <0, 0, >0. Does not raise.
int korb_merge_cmp(const korb_mergeinfo *a, const korb_mergeinfo *b);

// The resource context's operations, through the query context (which must have a source).
// The document index of the entry of category `cat` at `loc`, -1 for none. Does not raise.
int wex_korb_res_find(wex_korb *k, const fileloc *loc, int cat);
// Appends the merged image of `desc` to the document's images, or finds the equal one
// already there; its index. Raises 1926 for a bad description and 1000.
int wex_korb_add_merged_image(wex_korb *k, const korb_mergeinfo *desc);
// Sets the merge type of image `image`. Raises 1926 for a bad index.
void wex_korb_set_image_mergetype(wex_korb *k, int image, int type);
// Copies the size, members, merge values and parameters of image `image`; the members stay
// valid as long as the context. Raises 1926 for a bad index.
void wex_korb_get_image_mergeinfo(wex_korb *k, int image, korb_mergeinfo *out);
// Replaces the metrics of font entry `font` by those of a font-file record. Raises 1926 for
// a bad index.
void wex_korb_set_font_metrics(wex_korb *k, int font, const fnt_font *metrics);

// The transparency check of page n (from 0): 0 when none was found, else the code of the
// first feature (1 soft mask, 2 ca, 3 CA, 4 blend mode, 5 SMaskInData). `annots` 1 also
// examines the annotations. Raises the query's errors.
int wex_page_uses_transparency(wex_korb *k, int n, int annots);

// ---- binding to an open import context ----------------------------------------------------
//
// The narrow interface the import reads a source through beyond its page tree.

// Required modes of a binding.
enum
{
    wex_korb_minimum = 0,
    wex_korb_full = 2
};

// Kinds of the value a path reaches.
enum
{
    wex_kind_notfound = 0,
    wex_kind_boolean = 1,
    wex_kind_number = 2,
    wex_kind_name = 3,
    wex_kind_string = 4,
    wex_kind_array = 5,
    wex_kind_dict = 6
};

// A new query context over the source of ctx (raises 1000, and 4536 or 4538 for a document
// that was not decrypted when reqmode asks for full access); the caller owns it.
wex_korb *wex_korb_new(pdc_core *pdc, wex_context *ctx, int reqmode);

// The kind of the value at `path` ("/Root/AcroForm/XFA": from the trailer; with pageobj > 0
// relative to that page object, without the leading "/"). Streams count as dictionaries.
// *num receives a number, a boolean as 0 or 1, and the length of names and strings; *text (when
// given) the text of names and strings, valid until the next reader call. Raises the reader's
// errors for a damaged source.
int wex_korb_path(wex_korb *korb, const char *path, int pageobj, double *num, const char **text);

// Whether page `index` (0-based) uses transparency in its content and resources: 0, or the
// code of the first feature found (wex_page_uses_transparency).
int wex_korb_page_uses_transparency(wex_korb *korb, int index);

#endif
