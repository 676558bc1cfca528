// The table part's hooks: table handles and the tables of a document.
#include "top/pdf_modules.h"

#include "document/pdf_docrows.h"
#include "table/pdf_table.h"

static const pdf_doc_module tables_row = {"tables",     nullptr, pdf_phase_none,    nullptr,
                                          pdf_cat_none, nullptr, pdf_cleanup_tables};

void pdf_tables_register(PDF *p)
{
    pdf_register_handle(p, pdc_tablehandle, {pdf_valid_if<pdf_is_valid_table_handle>});
    pdf_doc_register_module(p, pdf_mod_tables, &tables_row);
}
