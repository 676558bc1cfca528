// The PDF import's hooks: the handles of imported documents and pages, the copies of
// imported objects in a document, and the imported documents, which outlive the documents
// written.
#include "top/pdf_modules.h"

#include "document/pdf_document.h"
#include "pdfimport/pdf_wex.h"

static const pdf_doc_module wex_row = {"wex",        nullptr, pdf_phase_none,      nullptr,
                                       pdf_cat_none, nullptr, pdf_wex_reset_copies};

void pdf_wex_register(PDF *p)
{
    pdf_register_handle(p, pdc_documenthandle, {pdf_validate_wexdoc});
    pdf_register_handle(p, pdc_pagehandle, {pdf_validate_wexpage});
    pdf_doc_register_module(p, pdf_mod_wex, &wex_row);
    pdf_register_cleanup(p, pdf_cleanup_wex, pdf_cleanup_first);
    // the record at the last stage: first-stage cleanups of later rows may still look up
    // imported documents
    pdf_register_cleanup(p, pdf_delete_wex_state, pdf_cleanup_last);
    pdf_create_wex_state(p);
}
