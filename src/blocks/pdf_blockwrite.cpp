// The Block definitions of generated pages: the client's Blocks dictionary, written as an
// object when the page ends and referred to from the page's piece-info dictionary.
#include "blocks/pdf_blocks_priv.h"

#include "api/pdf_errtab.h"
#include "core/pdc_util.h"
#include "document/pdf_docinfo.h"
#include "document/pdf_document.h"
#include "document/pdf_navtext.h"
#include "nubo/pdf_nubo.h"
#include "output/pdc_output.h"

void pdf_check_page_blocks(PDF *p, int handle)
{
    pdf_nubo_check_option_cntnr(p, handle, pdf_nubo_dict, pdf_nubo_usage_blocks, "blocks");
    pdf_nubo_check_blocks_dict(p, handle);
}

// The Blocks to write: the client's, the imported ones, or both merged (3217 for a name in
// both).
static int merge_page_blocks(PDF *p, const pdf_page_blocks *pg)
{
    if (pg->imported_blocks == -1)
        return pg->blocks;
    if (pg->blocks == -1)
        return pg->imported_blocks;
    int merged = -1;
    const char *dup =
        pdf_nubo_merge_dicts(p, pdf_nubo_usage_blocks, pg->imported_blocks, pg->blocks, &merged);
    pdf_nubo_dump(p, "pdf_merge_page_blocks");
    if (dup != nullptr)
        pdc_error(p->pdc, PDF_E_PDI_DUPLICATE_BLOCK_NAME, pdc_errprintf(p->pdc, "%.256s", dup),
                  nullptr, nullptr, nullptr);
    return merged;
}

void pdf_write_page_blocks_object(PDF *p, pdf_page_blocks *pg)
{
    // the client may have changed or deleted the dictionary since the option named it
    if (pg->blocks != -1)
        pdf_check_page_blocks(p, pg->blocks);
    // the copies' container is ours, but its handle is one a client can guess and delete
    if (pg->imported_blocks != -1 && !pdf_nubo_cntnr_exists(p, pg->imported_blocks))
        pg->imported_blocks = -1;
    int blocks = merge_page_blocks(p, pg);
    if (blocks == -1)
        return;
    pg->blocks_id = (int)pdf_nubo_write_cntnr(p, blocks);
    pdc_get_timestr_stamp(p->pdc, pg->blocks_date);
    if (pg->imported_blocks != -1)
    {
        int imported = pg->imported_blocks;
        pg->ignore_ids = 1;
        pg->imported_blocks = -1;
        if (blocks != imported)
            pdf_nubo_delete_cntnr_at(p, pdf_nubo_find_cntnr(p, blocks));
        pdf_nubo_do_recursive_delete(p, imported);
    }
    pdf_nubo_dump(p, "pdf_write_page_blocks");
}

void pdf_write_page_blocks(PDF *p, const pdf_page_blocks *pg)
{
    pdc_output *out = p->out;
    pdc_puts(out, "/LastModified ");
    pdf_nav_put_text(p, pg->blocks_date);
    pdc_puts(out, "/PieceInfo<</Vellox<</LastModified ");
    pdf_nav_put_text(p, pg->blocks_date);
    pdc_puts(out, "/Private<<");
    if (pg->ignore_ids)
        pdc_puts(out, "/IgnoreID true");
    pdc_objref(out, "/Blocks", pg->blocks_id);
    pdc_printf(out, "/Version %d.0/BlockProducer ", PDF_BLOCK_VERSION);
    pdf_nav_put_text(p, PDF_PRODUCER);
    pdc_puts(out, ">>>>>>");
}
