// The tagging part's hooks: the "tagged" parameter, the active structure item of
// PDF_get_option, the writers of the tagging entries and the structure tree, and the
// tagging state.
#include "top/pdf_modules.h"

#include "api/pdf_errtab.h"
#include "api/pdf_strlist.h"
#include "document/pdf_docrows.h"
#include "tagged/pdf_tagged.h"

// Answers with string literals, so the text needs no release.
static const char *tagged_get_parameter(PDF *p, const char *, int, int)
{
    return pdf_tagged_is_active(p) ? "true" : "false";
}

// A text answer of PDF_get_option: its utility slot, or -1 for a missing or empty text.
static double text_result(PDF *p, const char *text)
{
    // An empty text counts as missing, so the caller sees -1 in both cases and no utility slot is
    // used up.
    if (text == nullptr || *text == 0)
        return -1;
    return pdf_insert_utilstring(p, text, pdc_true);
}

// Only PDF_get_option reads the active item, and only in a tagged document.
static int activeitem_get_option(PDF *p, const char *key, int row, double *value)
{
    // The document must be tagged before any getter below is asked. Otherwise the error names the
    // key and the value is -1.
    if (!pdf_tagged_is_active(p))
    {
        pdc_error(p->pdc, PDF_E_TAG_KEYWORD_RETRIEVED_TAGGED, key, nullptr, nullptr, nullptr);
        *value = -1;
        // Still 1: the key belongs to this handler even when it has no value to give.
        return 1;
    }
    // The first four cases hand over numbers as they are, the two names go through text_result and
    // arrive as a slot number.
    switch (row)
    {
    case PDF_PARM_ACTIVEITEMID:
        *value = pdf_get_activeitemid(p);
        break;
    case PDF_PARM_ACTIVEITEMINDEX:
        *value = pdf_get_activeitemindex(p);
        break;
    case PDF_PARM_ACTIVEITEMKIDCOUNT:
        *value = pdf_get_activeitemkidcount(p);
        break;
    case PDF_PARM_ACTIVEITEMISINLINE:
        *value = pdf_get_activeitemisinline(p);
        break;
    case PDF_PARM_ACTIVEITEMNAME:
        *value = text_result(p, pdf_get_activeitemname(p));
        break;
    // Stands for PDF_PARM_ACTIVEITEMSTANDARDNAME. A row added to activeitem_rows without a case of
    // its own would land here and answer with the standard name.
    default:
        *value = text_result(p, pdf_get_activeitemstandardname(p));
        break;
    }
    return 1;
}

// Keep this list in step with the switch in activeitem_get_option, which gets no other rows.
static constexpr int activeitem_rows[] = {
    PDF_PARM_ACTIVEITEMID,           PDF_PARM_ACTIVEITEMINDEX,    PDF_PARM_ACTIVEITEMNAME,
    PDF_PARM_ACTIVEITEMSTANDARDNAME, PDF_PARM_ACTIVEITEMISINLINE, PDF_PARM_ACTIVEITEMKIDCOUNT};

static const pdf_doc_module tagged_row = {"tagged",          nullptr,
                                          pdf_phase_tagging, pdf_tagged_write_document,
                                          pdf_cat_tagging,   pdf_tagged_write_catalog_entries,
                                          pdf_cleanup_tagged};
// A row of its own because a module row has one phase and one writer: the structure tree root is
// written in a different phase from the tagging entries. The cleanup of both hangs on tagged_row.
static const pdf_doc_module structtree_row = {
    "structtree", nullptr, pdf_phase_structtree, pdf_tagged_write_structtreeroot, pdf_cat_none,
    nullptr,      nullptr};

static const pdf_page_row begin_tagged_row = {"begin_tagged", pdf_tagged_check_begin_page};

// Ends the page's own marked content first, then whatever is still open, with "page" as the scope
// given to that call.
static void close_page(PDF *p)
{
    pdf_tagged_end_page_mc(p);
    pdf_tagged_close_open_mc(p, "page");
}

static const pdf_page_row close_tagged_row = {"close_tagged", close_page};
// Suspending a page ends its marked content but, unlike close_page, leaves out
// pdf_tagged_close_open_mc.
static const pdf_page_row suspend_tagged_row = {"suspend_tagged", pdf_tagged_end_page_mc};

static const pdf_doc_tagging document_tagging = {
    pdf_tagged_begin_document, pdf_tagged_set_rolemap, pdf__begin_item,
    pdf_tagged_end_document_item, pdf_get_item_objid, pdf_tagged_is_active,
    pdf_tagged_write_page_structure};

void pdf_tagged_register(PDF *p)
{
    pdf_register_param(p, PDF_PARM_TAGGED, &pdf_get_parameter_ops<tagged_get_parameter>);
    pdf_register_rows(p, activeitem_rows, &pdf_get_option_ops<activeitem_get_option>);
    pdf_doc_register_module(p, pdf_mod_tagged, &tagged_row);
    pdf_doc_register_module(p, pdf_mod_structtree, &structtree_row);
    pdf_doc_register_row(p, pdf_page_row_begin_tagged, &begin_tagged_row);
    pdf_doc_register_row(p, pdf_page_row_close_tagged, &close_tagged_row);
    pdf_doc_register_row(p, pdf_page_row_suspend_tagged, &suspend_tagged_row);
    pdf_register_cleanup(p, pdf_delete_tagged, pdf_cleanup_first);
    pdf_doc_register_service(p, &document_tagging);
}
