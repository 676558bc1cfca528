/* A multi-page report: pages of several sizes, one inserted before the others, a landscape
 * page, and page labels (roman numbers for the front matter, decimal numbers with a prefix
 * for the appendix). Writes report.pdf into the current directory. */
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
        if (PDF_begin_document(p, "report.pdf", 0,
                               "pagelayout=OneColumn openmode=none lang=en") == -1)
        {
            fprintf(stderr, "report: %s\n", PDF_get_errmsg(p));
            PDF_EXIT_TRY(p);
            PDF_delete(p);
            return 1;
        }
        /* the body: A4 pages, one of them landscape */
        for (int i = 0; i < 4; i++)
        {
            PDF_begin_page_ext(p, 0, 0, i == 2 ? "width=a4.height height=a4.width"
                                               : "width=a4.width height=a4.height");
            PDF_end_page_ext(p, "");
        }
        /* title and contents pages, inserted in front once the body is known */
        PDF_begin_page_ext(p, 595, 842, "pagenumber=1 label={style=r}");
        PDF_end_page_ext(p, "");
        PDF_begin_page_ext(p, 595, 842, "pagenumber=2");
        PDF_end_page_ext(p, "");
        /* an appendix in letter size with a crop box */
        PDF_begin_page_ext(p, 0, 0, "width=letter.width height=letter.height "
                                    "cropbox={36 36 576 756}");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "labels={{pagenumber=3 style=D} {pagenumber=7 style=D prefix={A-}}}");
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "report: [%d] %s: %s\n", PDF_get_errnum(p), PDF_get_apiname(p),
                PDF_get_errmsg(p));
        status = 1;
    }
    PDF_delete(p);
    if (status == 0)
        printf("report: wrote report.pdf (7 pages, labels i ii 1-4 A-1)\n");
    return status;
}
