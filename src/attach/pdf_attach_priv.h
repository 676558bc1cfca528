// What the attachment, asset and portfolio files share among themselves.
#ifndef VELLOX_PDF_ATTACH_PRIV_H
#define VELLOX_PDF_ATTACH_PRIV_H

#include "attach/pdf_attach.h"
#include "options/pdc_optlist.h"

struct pdf_package;

// The attachments' state in the library object; what it holds belongs to the document being
// written and goes with it (pdf_cleanup_attachments). The attachment list is in the
// document's own module state.
struct pdf_attach_state
{
    pdf_package *package; // pdf_portfolio.cpp: the portfolio, null without one
    pdc_vtr *assets;      // pdf_asset.cpp: the loaded assets by handle, null before the first
};
static_assert(std::is_trivially_destructible_v<pdf_attach_state>);

// ---- collection items ----------------------------------------------------------------------------

// Parses `n` item option lists (UTF-8) into *items (created on first use), sorted by key.
// Raises 1412, 2182 and the option errors.
void pdf_parse_itemlist(PDF *p, pdc_vtr **items, int n, char **optlists, int enc, int codepage);
// A CollectionItem object from the items; returns its number. Raises the output's errors.
int pdf_write_collitem(PDF *p, pdc_vtr *items);
// Number of items and one of them. Do not raise (the index is checked by the vector).
int pdf_collitem_count(const pdc_vtr *items);
const pdf_collitem *pdf_collitem_at(const pdc_vtr *items, int i);

// ---- document attachments ------------------------------------------------------------------------

// The document attachment list, null before the first push. Does not raise.
pdc_vtr *pdf_get_doc_attachments(PDF *p);
// The document's own associated files (the catalog's /AF), allocated on first use.
pdf_assocfiles **pdf_get_doc_assocfiles(PDF *p);
// Adds an asset to an owner's list, counting the reference. Raises 2196, 1000.
void pdf_add_assocfile(PDF *p, pdf_assocfiles **af, int asset);

// The rows every attachment option table has; pdf_errpol_keylist must be in scope.
#define PDF_ATTACHMENT_OPTIONS                                                                     \
    {"filename", pdc_stringlist, 0, 1, 1, 1.0, 1024, nullptr, 0},                                  \
        {"description", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},                          \
        {"name", pdc_stringlist, 0, 1, 1, 0.0, 127, nullptr, 0},                                   \
        {"mimetype", pdc_stringlist, 0, 1, 1, 0.0, 127, nullptr, 0},                               \
        {"thumbnail", pdc_imagehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},                             \
        {"hypertextencoding", pdc_stringlist, PDC_OPTF_NOSPACE, 1, 1, 0.0, 127, nullptr, 0},       \
        {"password", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},                             \
        {"relationship", pdc_stringlist, 0, 1, 1, 0.0, 127, nullptr, 0},                           \
        {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist, 0}

// The attachment option tables of the document option and of portfolio files.
extern const pdc_option_def pdf_attachment_options[];
extern const pdc_option_def pdf_portfolio_file_options[];

// The embedded-file stream under `objid` from a data source. Raises the output's errors
// and the source's.
struct pdf_data_source;
void pdf_write_embeddedfile(PDF *p, long objid, pdf_data_source *src, const char *mimetype,
                            pdc_off_t size, const char *credate, const char *moddate);

// ---- assets --------------------------------------------------------------------------------------

// Loads an Attachment asset from parsed options (`filename` the call's, may be null);
// returns the handle or -1. Raises as pdf__load_asset.
int pdf_load_attachment_asset(PDF *p, const char *filename, pdc_option_result *r);
// The references of associated files: one per attachment asset with a relationship.
// Raise 2196 (a second reference) and 2179 (at the end, none).
void pdf_count_asset_reference(PDF *p, int asset);
void pdf_check_asset_references(PDF *p);
// Frees the asset vector; null-safe.
void pdf_cleanup_assets(PDF *p);

// ---- portfolios ----------------------------------------------------------------------------------

// Whether the document is a portfolio, and whether it has folders. Do not raise.
pdc_bool pdf_has_package(PDF *p);
pdc_bool pdf_package_has_folders(PDF *p);
// The key of a portfolio file: "<folder + 1>" and the name, as UTF-8 owned by the caller;
// null when the keys carry no folder prefix. Raises 1000.
char *pdf_get_full_filename(PDF *p, int folder, const char *name);
// The document option "portfolio" (UTF-8). Raises 2182, 2184, 2186 (warning), 2187, 2188,
// 2192, 2198, 2805, 2806, 1428, 1430, 1432 and the option errors.
void pdf_parse_package_optlist(PDF *p, const char *optlist, int enc, int codepage);
// The /Collection object, -1 without a portfolio. Raises the output's errors.
int pdf_write_collection(PDF *p);
// Frees the portfolio state; null-safe. Does not raise.
void pdf_cleanup_package(PDF *p);

#endif
