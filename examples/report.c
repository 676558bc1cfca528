/* A multi-page report: pages of several sizes, one inserted before the others, a landscape
 * page, and page labels (roman numbers for the front matter, decimal numbers with a prefix
 * for the appendix); bookmarks in page order with a closed chapter, named destinations,
 * the document information and viewer preferences. Writes report.pdf into the current
 * directory. */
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
        PDF_set_info(p, "Title", "\xEF\xBB\xBFQuarterly report \xE2\x80\x93 \xC3\x9C" "bersicht");
        PDF_set_info(p, "Author", "Vellox examples");
        PDF_set_info(p, "Subject", "Pages, labels and navigation");
        PDF_set_info(p, "Keywords", "report bookmarks destinations");
        PDF_set_info(p, "Creator", "examples/report.c");
        /* the body: A4 pages, one of them landscape, each a chapter with a bookmark and a
         * named destination */
        for (int i = 0; i < 4; i++)
        {
            char text[32];
            PDF_begin_page_ext(p, 0, 0, i == 2 ? "width=a4.height height=a4.width"
                                               : "width=a4.width height=a4.height");
            snprintf(text, sizeof text, "Chapter %d", i + 1);
            int chapter = PDF_create_bookmark(p, text, 0, i == 0 ? "fontstyle=bold" : "");
            snprintf(text, sizeof text, "chapter-%d", i + 1);
            PDF_add_nameddest(p, text, 0, i == 2 ? "type=fitwidth top=595" : "type=fitwindow");
            if (i == 1)
            {
                /* a closed chapter with two sections */
                char parent[32];
                snprintf(parent, sizeof parent, "parent=%d", chapter);
                PDF_create_bookmark(p, "Section 2.1", 0, parent);
                PDF_create_bookmark(p, "Section 2.2", 0, parent);
            }
            PDF_end_page_ext(p, "");
        }
        /* title and contents pages, inserted in front once the body is known: their
         * bookmarks go before the chapters by page order */
        PDF_begin_page_ext(p, 595, 842, "pagenumber=1 label={style=r}");
        PDF_create_bookmark(p, "Title page", 0, "");
        PDF_end_page_ext(p, "");
        PDF_begin_page_ext(p, 595, 842, "pagenumber=2");
        PDF_create_bookmark(p, "Contents", 0, "fontstyle=italic");
        PDF_end_page_ext(p, "");
        /* an appendix in letter size with a crop box */
        PDF_begin_page_ext(p, 0, 0, "width=letter.width height=letter.height "
                                    "cropbox={36 36 576 756}");
        PDF_create_bookmark(p, "Appendix", 0, "fontstyle=bolditalic");
        PDF_add_nameddest(p, "appendix", 0, "");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "labels={{pagenumber=3 style=D} {pagenumber=7 style=D prefix={A-}}} "
                            "destname=chapter-1 viewerpreferences={displaydoctitle fitwindow}");
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "report: [%d] %s: %s\n", PDF_get_errnum(p), PDF_get_apiname(p),
                PDF_get_errmsg(p));
        status = 1;
    }
    PDF_delete(p);
    if (status == 0)
        printf("report: wrote report.pdf (7 pages, labels i ii 1-4 A-1, 9 bookmarks, "
               "5 named destinations)\n");
    return status;
}
