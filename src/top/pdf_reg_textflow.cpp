// The Textflow part's hooks: Textflow handles, the Textflows of a document, and the
// Textflow variables, which outlive documents.
#include "top/pdf_modules.h"

#include "document/pdf_docrows.h"
#include "textflow/pdf_textflow.h"

static const pdf_doc_module textflows_row = {"textflows",  nullptr, pdf_phase_none,       nullptr,
                                             pdf_cat_none, nullptr, pdf_cleanup_textflows};

static void page_closed(PDF *p)
{
    pdf_cleanup_textflow_variables(p, 0);
}

static const pdf_page_row closed_textflow_row = {"closed_textflow", page_closed};

void pdf_textflows_register(PDF *p)
{
    pdf_register_handle(p, pdc_textflowhandle, {pdf_valid_if<pdf_is_valid_textflow_handle>});
    pdf_doc_register_module(p, pdf_mod_textflows, &textflows_row);
    pdf_doc_register_row(p, pdf_page_row_closed_textflow, &closed_textflow_row);
    pdf_register_cleanup(p, pdf_cleanup_varmaps, pdf_cleanup_first);
    // the record at the last stage, after every first-stage cleanup
    pdf_register_cleanup(p, pdf_delete_textflow_state, pdf_cleanup_last);
    pdf_create_textflow_state(p);
}
