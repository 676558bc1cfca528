// Wex documents and pages: existing PDF documents opened through the API, and their pages
// placed in generated documents as form XObjects. What the rest of the generator calls.
#ifndef VELLOX_PDF_WEX_H
#define VELLOX_PDF_WEX_H

#include "api/pdf_lib.h"
#include "output/pdc_digest.h"
#include "pdfread/pdp_reader.h"

struct wex_korb;
struct pdf_block_index;

// One open page of a wex document: an image handle whose form XObject shows the page.
struct pdf_wexpage
{
    int handle;   // image handle, -1 for a free entry
    int srcpage;  // object number of the page in the source
    int pagenum;  // its page number
    int boxcode;  // box in use (wex box codes)
    int clone;    // opened with cloneboxes
    int rotation; // the source page's rotation in degrees
    double width, height;
    int placed;   // fitted at least once (its Blocks can be filled)
    int pieceinfo; // the source page has a /PieceInfo of its own, where Blocks are kept
    pdc_matrix blockmatrix; // the last placement: XObject coordinates to the page's
    pdf_block_index *blocks; // its Blocks as far as fills have looked them up, owned; or null
    int owndoc; // a document opened for this page alone (a Block's default), closed with it; -1
};
static_assert(std::is_trivially_destructible_v<pdf_wexpage>);

// The client's procedures of a callback source, with the library object that runs them.
struct pdf_wexclient
{
    PDF *p;
    void *opaque;
    size_t (*read)(void *opaque, void *buffer, size_t size);
    int (*seek)(void *opaque, long offset);
};

// One open wex document; the "WEX document" handle is its slot. A slot is free while its
// context is null.
struct pdf_wex
{
    int infomode;
    wex_context *ctx;
    pdc_byte *filecopy; // "inmemory": the bytes the source reads
    wex_korb *korb;
    int profile_state; // output-intent profile check: 0 to do, 1 nothing, 2 consistent, 3 not
    int profile_n;
    int profile_components;
    char *filename;    // the name opened, owned; null for callback sources
    int locked;        // the virtual file of that name is locked
    pdf_wexpage *pages; // owned
    int npages, pagecap;
    pdf_wexclient client; // callback sources: what the source's procedures call
};
static_assert(std::is_trivially_destructible_v<pdf_wex>);

// 0 for a valid document handle, else 1118. Does not raise.
int pdf_validate_wexdoc(PDF *p, int doc);
// The record of a document handle (1118 for a bad one).
pdf_wex *pdf_wexdoc_of(PDF *p, int doc);
// The query context and the source of a document; the handle is not checked.
wex_korb *pdf_get_wex_korb(PDF *p, int doc);
wex_context *pdf_get_wex_context(PDF *p, int doc);

int pdf__open_wex_document(PDF *p, const char *filename, const char *optlist);
// Opens a file in info mode under errorpolicy=return with the password (null for none),
// which it wipes: the handle or -1 with the error recorded.
int pdf_open_wex_info(PDF *p, const char *filename, const char *password);
int pdf__open_wex_callback(PDF *p, void *opaque, long filesize,
                           size_t (*readproc)(void *opaque, void *buffer, size_t size),
                           int (*seekproc)(void *opaque, long offset), const char *optlist);
void pdf__close_wex_document(PDF *p, int doc);
int pdf__process_wex(PDF *p, int doc, int page, const char *optlist);

int pdf__open_wex_page(PDF *p, int doc, int pagenumber, const char *optlist);
void pdf__fit_wex_page(PDF *p, int page, double x, double y, const char *optlist);
void pdf__close_wex_page(PDF *p, int page);

// Closes every page of a document that is still open. Does not raise.
void pdf_wex_close_pages(PDF *p, int doc);
// 0 for a valid page handle, else 1118. Does not raise.
int pdf_validate_wexpage(PDF *p, int page);
// The record of a page handle and its document (1118 for a bad one).
pdf_wexpage *pdf_wexpage_of(PDF *p, int page, int *doc);

// ---- Blocks of imported pages ---------------------------------------------------------------

// What the import tells a Block fill about the imported page of a page handle (the fills
// know only this of the import's pages).
struct pdf_block_page
{
    pdf_block_index *index; // the page's Blocks so far (the page record's)
    int handle;       // the page handle, 0-based
    wex_context *ctx; // the page's source document
    int pageobj;      // object number of the source page
    int pagenum;      // its page number
    int placed;       // placed on a page: the matrices hold
    pdc_matrix M;     // the placed page's coordinates to the page's default coordinates
    pdc_matrix P;     // the source page's own coordinates to the placed page's
};
static_assert(std::is_trivially_destructible_v<pdf_block_page>);

// What a Block fill needs of imported page `page`: its source, page object and number, and
// the matrices of its last placement (the page XObject's coordinates to the page's default
// coordinates, the source page's own to the XObject's). Raises 1118 for a bad handle and
// 1439 without Blocks.
void pdf_wex_block_page(PDF *p, int page, pdf_block_page *out);

// The Blocks of source pages, a service the import uses and the top floor hands to the
// import's record: the index that a page record owns, whether a placed page has Blocks,
// and the copies of a page's Blocks with the page. The operations raise as the Blocks
// functions they stand for (blocks/pdf_blocks.h).
struct pdf_source_blocks_ops
{
    pdf_block_index *(*index_new)(PDF *p);
    void (*index_free)(PDF *p, pdf_block_index *ix); // null does nothing
    int (*page_has_blocks)(PDF *p, wex_context *ctx, int pageobj);
    int (*check_version)(PDF *p, wex_context *ctx, int pageobj, int pagenum);
    int (*copy_all)(PDF *p, wex_context *ctx, int pageobj, int pagenum);
    int (*copy_one)(PDF *p, wex_context *ctx, int pageobj, int pagenum, const char *name,
                    const char *outname);
};
// Sets the service, after the import's row has made its record (else 1926).
void pdf_set_source_blocks(PDF *p, const pdf_source_blocks_ops *blocks);
// The registered service. Raises 1439 while there is none.
const pdf_source_blocks_ops *pdf_source_blocks(PDF *p);

// ---- placements with cloneboxes ------------------------------------------------------------
// Whether the imported page `handle` was opened with cloneboxes. Does not raise.
int pdf_wex_page_cloneboxes(PDF *p, int handle);
// Box `index` (0 art, 1 bleed, 2 crop, 3 media, 4 trim) of the source page into *r: 1 when the
// page (or the tree above it) defines it, else 0. 1926 for another index or handle.
int pdf_wex_page_property(PDF *p, int handle, int index, pdc_rectangle *r);
// After a placement with cloneboxes: the current output page takes the source page's media
// box, its art, bleed, crop and trim boxes (removed where the source has none) and its
// rotation. Raises 1000 and the reader's errors.
void pdf_wex_clone_pageboxes(PDF *p, int handle);

const char *pdf__get_wex_parameter(PDF *p, const char *key, int doc, int page, int *len);
double pdf__get_wex_value(PDF *p, const char *key, int doc, int page);
double pdf__info_wex_page(PDF *p, int page, const char *keyword, const char *optlist);
// The version text of a version code: "1.7", "1.7ext3", "2.0", else "Unknown PDF version".
const char *pdf_wex_version_text(int code);

// ---- reference XObjects ---------------------------------------------------------------------
// A placed page or template that refers to a page of an external document (/Ref).
struct pdf_refxobj;

// 1 when the document's standards allow references, else 0 with 3511 recorded. Does not raise.
int pdf_refxobj_allowed(PDF *p);
// A new record (pdf_delete_refxobj) from the option list of "reference": the target is opened
// with repair none (or the client's wex document "target" is used), its output intent checked
// against the document's, its page measured and its identifiers copied. In PDF/X-5 output the
// target's rendition identity goes into the XMP of *xmp (a new packet of kind `xmpkind` when
// it is null). Null with 3500 to 3510, 3512, 3513, the output-intent errors of imported pages
// or the open's error recorded; raises the option errors, 1118 and 1000.
pdf_refxobj *pdf_parse_refxobj(PDF *p, struct pdc_xmp **xmp, int xmpkind, const char *optlist);
// Feeds what the reference names (file names, page, identifiers) into the digest of a PDF/VT
// XObject; a null record feeds nothing. Does not raise.
void pdf_refxobj_feed_digest(PDF *p, const pdf_refxobj *r, pdc_MD5_CTX *md5);
// Writes the reference dictionary as a new object: its number, -1 for null.
int pdf_write_refxobj(PDF *p, const pdf_refxobj *r);
// The target page's box and matrix, fit method and position (percentages); the last two may
// be null. 1926 for a null record.
void pdf_get_refxobj_data(PDF *p, const pdf_refxobj *r, pdc_rectangle *box, pdc_matrix *m,
                          int *fitmethod, double *position);
// Null does nothing. Does not raise.
void pdf_delete_refxobj(PDF *p, pdf_refxobj *r);
// The image keys 39 to 46 ("targetx1" ... "targety4": corners of the target box) and 47
// ("targetbox": a new path handle); 0 (-1 for "targetbox") without record. Raises 1000.
double pdf_info_refxobj(PDF *p, int code, const pdf_refxobj *r);

// At the end of every output document: objects are copied anew into the next. Does not raise.
void pdf_wex_reset_copies(PDF *p);
// At library deletion: closes every document. Does not raise.
void pdf_cleanup_wex(PDF *p);

// The import's record in the library object, made when the object is created (nothing when
// it exists). Raises 1000.
void pdf_create_wex_state(PDF *p);
// Frees that record, at the last stage of the deletion: the documents are closed by then.
// Null does nothing. Does not raise.
void pdf_delete_wex_state(PDF *p);

#endif
