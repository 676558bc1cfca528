// The API entries of tables.
#include "table/pdf_table.h"

#include "api/pdf_api.h"
#include "api/pdf_lib.h"

// Wraps the internal table functions as C entry points. Each enters the API with its arguments,
// gives up at once if entry is refused, passes the table handle through pdf_handle_arg, and leaves
// through the exit call for its return type.
extern "C" int PDF_add_table_cell(PDF *p, int table, int column, int row, const char *text,
                                  int len, const char *optlist)
{
    // %T takes two arguments, a string and its length, so len is passed twice: for text and for
    // the %d.
    if (!pdf_enter_api(p, pdf_fn_PDF_add_table_cell,
                       "(p_%p, %d, %d, %d, \"%T\", /*c*/%d, \"%T\")\n", static_cast<void *>(p),
                       table, column, row, text, len, len, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_add_table_cell);
    // -1 must arrive unchanged, because pdf__add_table_cell creates a new table for exactly that
    // value.
    int h = table == -1 ? -1 : pdf_handle_arg(p, table);
    int handle = pdf__add_table_cell(p, h, column, row, text, len, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_add_table_cell, handle);
}

extern "C" const char *PDF_fit_table(PDF *p, int table, double llx, double lly, double urx,
                                     double ury, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_fit_table, "(p_%p, %d, %f, %f, %f, %f, \"%T\")\n",
                       static_cast<void *>(p), table, llx, lly, urx, ury, optlist, 0))
        return "";
    const char *r = pdf__fit_table(p, pdf_handle_arg(p, table), llx, lly, urx, ury, optlist);
    return pdf_exit_string_api(p, pdf_fn_PDF_fit_table, r);
}

extern "C" double PDF_info_table(PDF *p, int table, const char *keyword)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_info_table, "(p_%p, %d, \"%s\")\n", static_cast<void *>(p),
                       table, keyword))
        return pdf_refused_double(pdf_fn_PDF_info_table);
    double v = pdf__info_table(p, pdf_handle_arg(p, table), keyword);
    return pdf_exit_double_api(p, pdf_fn_PDF_info_table, v);
}

extern "C" void PDF_delete_table(PDF *p, int table, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_delete_table, "(p_%p, %d, \"%T\")\n", static_cast<void *>(p),
                       table, optlist, 0))
        return;
    // Unless keephandles is set, this also closes the images, pages and graphics still held by the
    // cells.
    pdf__delete_table(p, pdf_handle_arg(p, table), optlist);
    pdf_exit_api(p, pdf_fn_PDF_delete_table);
}
