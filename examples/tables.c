/* Tables: a price list fitted with PDF_fit_table over as many pages as it needs. The heading
 * row holds the title spanning two columns and a small image (a grey ramp the program writes
 * as raw samples), the column titles are a header row repeated on every page, the first body
 * row is a textflow cell spanning all columns, a total line is the footer row, the first
 * column takes the width of its widest line and the others take fixed widths; grid lines
 * are drawn between the cells, not through those that span columns. Writes tables.pdf and its input ramp.raw into the current
 * directory. */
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
        /* a 16 x 16 grey ramp as raw samples */
        unsigned char ramp[256];
        for (int i = 0; i < 256; ++i)
            ramp[i] = (unsigned char) (i % 16 * 16);
        FILE *f = fopen("ramp.raw", "wb");
        if (f == NULL || fwrite(ramp, 1, sizeof ramp, f) != sizeof ramp)
        {
            fprintf(stderr, "tables: cannot write ramp.raw\n");
            if (f != NULL)
                fclose(f);
            PDF_EXIT_TRY(p);
            PDF_delete(p);
            return 1;
        }
        fclose(f);
        int image = PDF_load_image(p, "raw", "ramp.raw", 0, "width=16 height=16 bpc=8 components=1");
        int note = PDF_create_textflow(
            p,
            "All prices are per crate of about ten kilograms, picked the day before delivery. "
            "Orders placed before noon leave the same day; crates are returned with the next "
            "delivery and are not charged.",
            0, "fontname=Helvetica-Oblique encoding=winansi fontsize=10 leading=120%");
        const char *font = "fittextline={fontname=Helvetica encoding=winansi fontsize=10 "
                           "position={left center}} margin=4";
        const char *bold = "fittextline={fontname=Helvetica-Bold encoding=winansi fontsize=12} "
                           "margin=4";
        int t = PDF_add_table_cell(p, -1, 1, 1, "Fruit price list", 0,
                                   "fittextline={fontname=Helvetica-Bold encoding=winansi "
                                   "fontsize=16} margin=6 colspan=2");
        char opts[256];
        snprintf(opts, sizeof opts, "image=%d fitimage={fitmethod=meet} margin=4", image);
        t = PDF_add_table_cell(p, t, 3, 1, "", 0, opts);
        t = PDF_add_table_cell(p, t, 1, 2, "Fruit", 0, bold);
        snprintf(opts, sizeof opts, "%s colwidth=90", bold);
        t = PDF_add_table_cell(p, t, 2, 2, "Crates", 0, opts);
        t = PDF_add_table_cell(p, t, 3, 2, "Price", 0, opts);
        snprintf(opts, sizeof opts, "textflow=%d colspan=3 margin=6", note);
        t = PDF_add_table_cell(p, t, 1, 3, "", 0, opts);
        static const char *fruit[] = {"Apples", "Pears", "Plums", "Cherries", "Apricots",
                                      "Quinces", "Medlars", "Gooseberries"};
        int row = 4;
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
            /* the spanning title and the column titles repeat as two header rows; the grid
             * lines leave out the edges inside the cells that span columns */
            result = PDF_fit_table(p, t, 50, 50, 545, 792,
                                   "header=2 footer=1 stroke={{line=other linewidth=0.8}}");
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
