// The Blocks part's services: the Blocks of generated pages for the page code, those of
// source pages for the import, and those named like textflow variables.
#include "top/pdf_modules.h"

#include "blocks/pdf_blocks.h"
#include "document/pdf_docrows.h"
#include "pdfimport/pdf_wex.h"
#include "textflow/pdf_textflow.h"

static constexpr pdf_page_blocks_ops page_blocks = {
    pdf_check_page_blocks, pdf_write_page_blocks_object, pdf_write_page_blocks};

static constexpr pdf_source_blocks_ops source_blocks = {
    pdf_block_index_new,     pdf_block_index_free,   pdf_page_has_blocks,
    pdf_check_block_version, pdf_import_page_blocks, pdf_import_page_block};

static constexpr pdf_variable_blocks_ops variable_blocks = {
    pdf_get_block_type, pdf_take_variable_textblock, pdf_take_variable_xobjblock};

void pdf_blocks_register(PDF *p)
{
    pdf_doc_register_service(p, &page_blocks);
    pdf_set_source_blocks(p, &source_blocks);
    pdf_set_variable_blocks(p, &variable_blocks);
}
