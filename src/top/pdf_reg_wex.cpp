// The PDF import's hooks: the handles of imported documents and pages, the copies of
// imported objects in a document, the imported documents, which outlive the documents
// written, and the rewriters of a linearized or optimized document's second pass.
#include "top/pdf_modules.h"

#include "document/pdf_docrows.h"
#include "document/pdf_linearize.h"
#include "pdfimport/pdf_wex.h"
#include "pdfimport/wex_linearize.h"

static const pdf_doc_module wex_row = {"wex",        nullptr, pdf_phase_none,      nullptr,
                                       pdf_cat_none, nullptr, pdf_wex_reset_copies};

static int copy_output(pdc_output *out, wex_context *ctx, int n)
{
    return wex_copy_object(out, ctx, n, wex_num_output);
}

static constexpr pdf_second_pass second_pass = {
    wex_lin_new, wex_lin_init, wex_linearize, wex_lin_delete, wex_optimize, copy_output,
    wex_copy_pending};

void pdf_wex_register(PDF *p)
{
    pdf_register_handle(p, pdc_documenthandle, {pdf_validate_wexdoc});
    pdf_register_handle(p, pdc_pagehandle, {pdf_validate_wexpage});
    pdf_doc_register_module(p, pdf_mod_wex, &wex_row);
    pdf_register_cleanup(p, pdf_cleanup_wex, pdf_cleanup_first);
    pdf_doc_register_service(p, &second_pass);
    // the record at the last stage: first-stage cleanups of later rows may still look up
    // imported documents
    pdf_register_cleanup(p, pdf_delete_wex_state, pdf_cleanup_last);
    pdf_create_wex_state(p);
}
