/* Tables: a price list of text-line cells fitted with PDF_fit_table over as many pages as it
 * needs. The heading row spans all columns, the column titles are a header row repeated on
 * every page, a total line is the footer row, the first column takes the width of its
 * widest line and the others take fixed widths; a grid is drawn between the cells. Writes
 * tables.pdf into the current directory. */
#include <stdio.h>
#include <string.h>

#include "vellox.h"

int main(void)
{
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;
    int status = 0;
    PDF_TRY(p)
    {
        if (PDF_begin_document(p, "tables.pdf", 0, "") == -1)
        {
            fprintf(stderr, "tables: %s\n", PDF_get_errmsg(p));
            PDF_EXIT_TRY(p);
            PDF_delete(p);
            return 1;
        }
        const char *font = "fittextline={fontname=Helvetica encoding=winansi fontsize=10 "
                           "position={left center}} margin=4";
        const char *bold = "fittextline={fontname=Helvetica-Bold encoding=winansi fontsize=12} "
                           "margin=4";
        int t = PDF_add_table_cell(p, -1, 1, 1, "Fruit price list", 0,
                                   "fittextline={fontname=Helvetica-Bold encoding=winansi "
                                   "fontsize=16} margin=6 colspan=3");
        t = PDF_add_table_cell(p, t, 1, 2, "Fruit", 0, bold);
        char opts[256];
        snprintf(opts, sizeof opts, "%s colwidth=90", bold);
        t = PDF_add_table_cell(p, t, 2, 2, "Crates", 0, opts);
        t = PDF_add_table_cell(p, t, 3, 2, "Price", 0, opts);
        static const char *fruit[] = {"Apples", "Pears", "Plums", "Cherries", "Apricots",
                                      "Quinces", "Medlars", "Gooseberries"};
        int row = 3;
        for (int i = 0; i < 120; ++i, ++row)
        {
            char crates[16], price[16];
            snprintf(crates, sizeof crates, "%d", 3 + (i * 7) % 40);
            snprintf(price, sizeof price, "%d.%02d", 2 + i % 9, (i * 13) % 100);
            t = PDF_add_table_cell(p, t, 1, row, fruit[i % 8], 0, font);
            t = PDF_add_table_cell(p, t, 2, row, crates, 0, font);
            t = PDF_add_table_cell(p, t, 3, row, price, 0, font);
        }
        t = PDF_add_table_cell(p, t, 1, row, "Prices per crate, without delivery", 0,
                               "fittextline={fontname=Helvetica-Oblique encoding=winansi "
                               "fontsize=9} margin=4 colspan=3");
        const char *result = "_boxfull";
        int page = 0;
        while (strcmp(result, "_boxfull") == 0 && page < 50)
        {
            PDF_begin_page_ext(p, 595, 842, "");
            /* the spanning title and the column titles repeat as two header rows */
            result = PDF_fit_table(p, t, 50, 50, 545, 792, "header=2 footer=1 showgrid");
            ++page;
            PDF_end_page_ext(p, "");
        }
        PDF_delete_table(p, t, "");
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "tables: error %d in %s: %s\n", PDF_get_errnum(p), PDF_get_apiname(p),
                PDF_get_errmsg(p));
        status = 1;
    }
    PDF_delete(p);
    return status;
}
