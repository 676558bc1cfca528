// The object creation hooks: container handles, the end of a document, which forgets the
// object numbers, and the containers at deletion.
#include "top/pdf_modules.h"

#include "document/pdf_document.h"
#include "nubo/pdf_nubo.h"

static const pdf_doc_module nubo_row = {"nubo",       nullptr, pdf_phase_none,       nullptr,
                                        pdf_cat_none, nullptr, pdf_nubo_end_document};

void pdf_nubo_register(PDF *p)
{
    pdf_register_handle(p, pdc_containerhandle, {pdf_valid_if<pdf_nubo_cntnr_exists>});
    pdf_doc_register_module(p, pdf_mod_nubo, &nubo_row);
    pdf_register_cleanup(p, pdf_nubo_cleanup, pdf_cleanup_first);
}
