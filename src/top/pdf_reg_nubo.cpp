// The object creation hooks: container handles, the end of a document, which forgets the
// object numbers, and the containers at deletion.
#include "top/pdf_modules.h"

#include "document/pdf_docrows.h"
#include "nubo/pdf_nubo.h"

static const pdf_doc_module nubo_row = {"nubo",       nullptr, pdf_phase_none,       nullptr,
                                        pdf_cat_none, nullptr, pdf_nubo_end_document};

// the option "dpm" of a document part: a dictionary container for that use
static void check_dpm(PDF *p, int handle)
{
    pdf_nubo_check_option_cntnr(p, handle, pdf_nubo_dict, pdf_nubo_usage_dpm, "dpm");
}

static const pdf_doc_containers document_containers = {check_dpm, pdf_nubo_write_cntnr};

void pdf_nubo_register(PDF *p)
{
    pdf_register_handle(p, pdc_containerhandle, {pdf_valid_if<pdf_nubo_cntnr_exists>});
    pdf_doc_register_module(p, pdf_mod_nubo, &nubo_row);
    pdf_register_cleanup(p, pdf_nubo_cleanup, pdf_cleanup_first);
    pdf_doc_register_service(p, &document_containers);
}
