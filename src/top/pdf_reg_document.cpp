// The document part's hooks: the parameters of documents, pages and viewer settings, the
// release of content states, its handle kinds without handles, its writers of
// document-level objects and the document left open when the library object is deleted;
// its throw-away document, driven through the entries a client calls; and whether the
// document has parts, which the metadata option asks.
#include "top/pdf_modules.h"

#include "document/pdf_bookmark.h"
#include "document/pdf_dest.h"
#include "document/pdf_docinfo.h"
#include "document/pdf_docparts.h"
#include "document/pdf_docrows.h"
#include "document/pdf_docxmp.h"
#include "document/pdf_legacy.h"
#include "document/pdf_linearize.h"
#include "document/pdf_nametree.h"
#include "document/pdf_viewerprefs.h"
#include "metadata/pdf_metadata.h"
#include "output/pdc_output.h"

// ---- parameters
// ----------------------------------------------------------------------------------

static int document_set_value(PDF *p, const char *key, int row, double value)
{
    return pdf_set_document_value(p, key, row, value);
}

static int document_get_value(PDF *p, const char *, int row, double, double *value)
{
    return pdf_get_document_value(p, row, value);
}

static const pdf_param_ops document_ops = {
    pdf_set_document_parameter, document_set_value,        pdf_param_pass_get_parameter,
    document_get_value,         pdf_param_pass_get_option, pdf_param_pass_option_handle};

// The rows the document part acts on; each operation takes only its own.
static constexpr int document_rows[] = {
    // the document and its viewer settings
    PDF_PARM_FLUSH, PDF_PARM_COMPATIBILITY, PDF_PARM_PDFX, PDF_PARM_MASTERPASSWORD,
    PDF_PARM_USERPASSWORD, PDF_PARM_PERMISSIONS, PDF_PARM_HIDETOOLBAR, PDF_PARM_HIDEMENUBAR,
    PDF_PARM_HIDEWINDOWUI, PDF_PARM_FITWINDOW, PDF_PARM_CENTERWINDOW, PDF_PARM_DISPLAYDOCTITLE,
    PDF_PARM_NONFULLSCREENPAGEMODE, PDF_PARM_DIRECTION, PDF_PARM_VIEWAREA, PDF_PARM_VIEWCLIP,
    PDF_PARM_PRINTAREA, PDF_PARM_PRINTCLIP, PDF_PARM_OPENACTION, PDF_PARM_OPENMODE, PDF_PARM_BASE,
    PDF_PARM_BOOKMARKDEST, PDF_PARM_TRANSITION, PDF_PARM_COMPRESS,
    // pages
    PDF_PARM_PAGEWIDTH, PDF_PARM_PAGEHEIGHT, PDF_PARM_DURATION, PDF_PARM_CROPBOX_LLX,
    PDF_PARM_CROPBOX_LLY, PDF_PARM_CROPBOX_URX, PDF_PARM_CROPBOX_URY, PDF_PARM_BLEEDBOX_LLX,
    PDF_PARM_BLEEDBOX_LLY, PDF_PARM_BLEEDBOX_URX, PDF_PARM_BLEEDBOX_URY, PDF_PARM_TRIMBOX_LLX,
    PDF_PARM_TRIMBOX_LLY, PDF_PARM_TRIMBOX_URX, PDF_PARM_TRIMBOX_URY, PDF_PARM_ARTBOX_LLX,
    PDF_PARM_ARTBOX_LLY, PDF_PARM_ARTBOX_URX, PDF_PARM_ARTBOX_URY};

// ---- writers of document-level objects
// -------------------------------------------------------------

static const pdf_doc_module info_row = {"info",       nullptr, pdf_phase_info,  pdf_write_info,
                                        pdf_cat_none, nullptr, pdf_cleanup_info};
static const pdf_doc_module dparts_row = {
    "dparts",          nullptr,        pdf_phase_dpartroot, pdf_dp_write_root,
    pdf_cat_dpartroot, pdf_dp_catalog, pdf_dp_cleanup_tree};
static const pdf_doc_module names_row = {"names",
                                         nullptr,
                                         pdf_phase_nametrees,
                                         pdf_nametrees_write,
                                         pdf_cat_names,
                                         pdf_nametrees_catalog,
                                         pdf_cleanup_nametrees};
static const pdf_doc_module viewerprefs_row = {
    "viewerprefs",           nullptr, pdf_phase_none, nullptr, pdf_cat_viewerprefs,
    pdf_viewerprefs_catalog, nullptr};
static const pdf_doc_module outlines_row = {"outlines",          nullptr,
                                            pdf_phase_outlines,  pdf_write_outlines,
                                            pdf_cat_outlines,    pdf_outlines_catalog,
                                            pdf_cleanup_outlines};
static const pdf_doc_module opendest_row = {
    "opendest",          nullptr, pdf_phase_none, nullptr, pdf_cat_openaction, pdf_opendest_catalog,
    pdf_cleanup_opendest};
static const pdf_doc_module search_row = {"search",          nullptr,        pdf_phase_none,
                                          nullptr,           pdf_cat_search, pdf_search_catalog,
                                          pdf_cleanup_search};
static const pdf_doc_module metadata_row = {"metadata",
                                            nullptr,
                                            pdf_phase_metadata,
                                            pdf_write_doc_metadata,
                                            pdf_cat_metadata,
                                            pdf_doc_metadata_catalog,
                                            pdf_cleanup_doc_metadata};

// whether the metadata options of a document are compared by their digests
static constexpr pdf_metadata_document metadata_document = {pdf_dp_has_tree};

// ---- deletion
// ------------------------------------------------------------------------------------

// The output of a document still open is closed (and its fragments removed when asked).
// Deletion has no caller to report to: an output that fails now is dropped.
static void close_document_output(PDF *p)
{
    if (p->out == nullptr || p->document == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    int remove = pdf_get_removefragments(p);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdc_close_output(p->out, remove);
    }
    pdc_catch_intern(pdc);
}

static void cleanup_linearization(PDF *p)
{
    pdf_cleanup_linearization(p, 1);
}

// ---- the throw-away document
// ---------------------------------------------------------------------

static PDF *throwaway_create(PDF *p)
{
    return PDF_new2(nullptr, p->allocproc, p->reallocproc, p->freeproc, nullptr);
}

static void throwaway_take_error(PDF *p, PDF *q)
{
    pdc_set_errstate(p->pdc, PDF_get_apiname(q), PDF_get_errnum(q), PDF_get_errmsg(q));
}

static constexpr pdf_throwaway_document throwaway_document = {
    throwaway_create,   PDF_delete,       pdf_jbuf,         pdf_catch,
    PDF_set_option,     PDF_set_info,     PDF_begin_document, PDF_end_document,
    PDF_begin_dpart,    PDF_end_dpart,    PDF_begin_page_ext, PDF_end_page_ext,
    PDF_begin_item,     PDF_end_item,     PDF_fit_graphics,   throwaway_take_error};

void pdf_document_register(PDF *p)
{
    pdf_register_rows(p, document_rows, &document_ops);
    pdf_register_handle(p, pdc_bookmarkhandle, {pdf_handle_never_valid});
    p->hooks.release_ppt = pdf_cleanup_ppt;

    pdf_doc_init_modules(p);
    pdf_doc_register_module(p, pdf_mod_info, &info_row);
    pdf_doc_register_module(p, pdf_mod_dparts, &dparts_row);
    pdf_doc_register_module(p, pdf_mod_names, &names_row);
    pdf_doc_register_module(p, pdf_mod_viewerprefs, &viewerprefs_row);
    pdf_doc_register_module(p, pdf_mod_outlines, &outlines_row);
    pdf_doc_register_module(p, pdf_mod_opendest, &opendest_row);
    pdf_doc_register_module(p, pdf_mod_search, &search_row);
    pdf_doc_register_module(p, pdf_mod_metadata, &metadata_row);

    pdf_register_cleanup(p, close_document_output, pdf_cleanup_first);
    pdf_register_cleanup(p, pdf_cleanup_document, pdf_cleanup_first);
    pdf_register_cleanup(p, cleanup_linearization, pdf_cleanup_first);
    pdf_register_cleanup(p, pdf_delete_doc_state, pdf_cleanup_last);
    pdf_create_doc_state(p);
    pdf_doc_register_service(p, &throwaway_document);
    p->metadata_document = &metadata_document;
}
