// The Block definitions of generated pages: the client's Blocks dictionary, written as an
// object when the page ends and referred to from the page's piece-info dictionary.
#include "document/pdf_doc_priv.h"

#include "api/pdf_errtab.h"
#include "document/pdf_docinfo.h"
#include "document/pdf_navtext.h"
#include "nubo/pdf_nubo.h"
#include "output/pdc_output.h"

// The Block format version that the Block readers accept up to.
#define PDF_BLOCK_VERSION 10

void pdf_check_page_blocks(PDF *p, int handle)
{
    pdc_core *pdc = p->pdc;
    if (!pdf_nubo_cntnr_exists(p, handle))
    {
        pdc_error(pdc, PDF_E_CONT_INVALID_HANDLE,
                  pdc_errprintf(pdc, "%d", pdc_get_client_handle(pdc, handle)), nullptr, nullptr,
                  nullptr);
        return;
    }
    if (pdf_nubo_get_cntnr_type(p, handle) != pdf_nubo_dict)
    {
        pdc_error(pdc, PDF_E_CONT_DICTIONARY_HANDLES_MAY, "blocks", nullptr, nullptr, nullptr);
        return;
    }
    if (!pdf_nubo_has_usage(p, handle, pdf_nubo_usage_blocks))
    {
        pdc_error(pdc, PDF_E_CONT_DICTIONARY_PROVIDED_VIA, "blocks", "blocks", nullptr, nullptr);
        return;
    }
    pdf_nubo_check_blocks_dict(p, handle);
}

void pdf_write_page_blocks_object(PDF *p, pdf_page *pg)
{
    // the client may have changed or deleted the dictionary since the option named it
    pdf_check_page_blocks(p, pg->blocks);
    pg->blocks_id = (int)pdf_nubo_write_cntnr(p, pg->blocks);
    pdc_get_timestr_now(pg->blocks_date);
    pdf_nubo_dump(p, "pdf_write_page_blocks");
}

void pdf_write_page_blocks(PDF *p, const pdf_page *pg)
{
    pdc_output *out = p->out;
    pdc_puts(out, "/LastModified ");
    pdf_nav_put_text(p, pg->blocks_date);
    pdc_puts(out, "/PieceInfo<</Vellox<</LastModified ");
    pdf_nav_put_text(p, pg->blocks_date);
    pdc_puts(out, "/Private<<");
    pdc_objref(out, "/Blocks", pg->blocks_id);
    pdc_printf(out, "/Version %d.0/BlockProducer ", PDF_BLOCK_VERSION);
    pdf_nav_put_text(p, PDF_PRODUCER);
    pdc_puts(out, ">>>>>>");
}
