/* Page import: opens images.pdf, which the images example wrote, and places its two pages
 * side by side on one landscape A4 page, each scaled to fit its half with a thin frame.
 * Writes import.pdf into the current directory. */
#include <stdio.h>

#include "vellox.h"

int main(void)
{
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;
    int status = 0;
    PDF_TRY(p)
    {
        if (PDF_begin_document(p, "import.pdf", 0, "") == -1)
        {
            fprintf(stderr, "import: %s\n", PDF_get_errmsg(p));
            PDF_EXIT_TRY(p);
            PDF_delete(p);
            return 1;
        }
        PDF_set_info(p, "Creator", "examples/import.c");
        int doc = PDF_open_wex_document(p, "images.pdf", 0, "errorpolicy=return");
        if (doc == -1)
        {
            fprintf(stderr, "import: %s (run the images example first)\n", PDF_get_errmsg(p));
            PDF_EXIT_TRY(p);
            PDF_delete(p);
            return 1;
        }
        double pages = PDF_get_wex_value(p, "/Root/Pages/Count", doc, -1, 0);
        PDF_begin_page_ext(p, 0, 0, "width=a4.height height=a4.width");
        for (int i = 0; i < 2 && i < (int)pages; i++)
        {
            int page = PDF_open_wex_page(p, doc, i + 1, "");
            /* each half of the page less a margin of 20 points */
            double x = 20 + i * 421, y = 20, w = 381, h = 555;
            char opts[128];
            snprintf(opts, sizeof opts, "boxsize={%g %g} position=center fitmethod=meet showborder",
                     w, h);
            PDF_fit_wex_page(p, page, x, y, opts);
            PDF_close_wex_page(p, page);
        }
        PDF_end_page_ext(p, "");
        PDF_close_wex_document(p, doc);
        PDF_end_document(p, "");
        printf("import: placed 2 of %g pages of images.pdf on one page of import.pdf\n", pages);
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "import: error %d in %s(): %s\n", PDF_get_errnum(p), PDF_get_apiname(p),
                PDF_get_errmsg(p));
        status = 1;
    }
    PDF_delete(p);
    return status;
}
