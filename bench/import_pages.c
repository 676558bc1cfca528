/* import_pages IN OUT - imports every page of IN into a new document OUT, each page at its
 * own size: the work of `qpdf --empty --pages IN -- OUT`, measured by compare_import.sh. */
#include <stdio.h>
#include <string.h>

#include "vellox.h"

int main(int argc, char **argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: import_pages IN OUT\n");
        return 2;
    }
    PDF *p = PDF_new();
    int status = 0;
    PDF_TRY(p)
    {
        PDF_begin_document(p, argv[2], 0, "");
        int doc = PDF_open_wex_document(p, argv[1], 0, "");
        int pages = (int)PDF_get_wex_value(p, "/Root/Pages/Count", doc, -1, 0);
        for (int i = 1; i <= pages; i++)
        {
            int page = PDF_open_wex_page(p, doc, i, "");
            double w = PDF_info_wex_page(p, page, "pagewidth", "");
            double h = PDF_info_wex_page(p, page, "pageheight", "");
            PDF_begin_page_ext(p, w, h, "");
            PDF_fit_wex_page(p, page, 0, 0, "");
            PDF_close_wex_page(p, page);
            PDF_end_page_ext(p, "");
        }
        PDF_close_wex_document(p, doc);
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "import_pages: %s\n", PDF_get_errmsg(p));
        status = 1;
    }
    PDF_delete(p);
    return status;
}
