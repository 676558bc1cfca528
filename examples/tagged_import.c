/* Structure import: the pages of tagged.pdf, which the tagged example wrote, placed each on
 * a page of a new tagged document below a Document element of its own. In tagged output a
 * source opened for import brings its structure tree along and its pages keep their tags
 * (usetags is the default there): the headings, paragraphs, list, table and figures come out
 * with the same texts in the same order, and `pdfinfo -struct-text tagged_import.pdf` prints
 * the tree. Writes tagged_import.pdf into the current directory. */
#include <stdio.h>

#include "vellox.h"

/* Places every page of the open source `doc` with its structure; answers the page count. */
static int place_pages(PDF *p, int doc)
{
    int count = (int)PDF_get_wex_value(p, "/Root/Pages/Count", doc, -1, 0);
    for (int n = 1; n <= count; n++)
    {
        int page = PDF_open_wex_page(p, doc, n, "");
        /* what the page holds at its top level: the items it adds to the active one */
        int kids = (int)PDF_info_wex_page(p, page, "topleveltagcount", "");
        PDF_begin_page_ext(p, 0, 0, "width=a4.width height=a4.height");
        PDF_fit_wex_page(p, page, 0, 0, "");
        PDF_end_page_ext(p, "");
        PDF_close_wex_page(p, page);
        printf("tagged_import: page %d brings %d top-level element(s)\n", n, kids);
    }
    return count;
}

int main(void)
{
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;
    int failed = 0;
    PDF_TRY(p)
    {
        PDF_begin_document(p, "tagged_import.pdf", 0, "tagged=true lang=en errorpolicy=exception");
        PDF_set_info(p, "Creator", "examples/tagged_import.c");
        int top = PDF_begin_item(p, "Document", "Title={Imported with its structure}");
        int doc = PDF_open_wex_document(p, "tagged.pdf", 0, "");
        int count = place_pages(p, doc);
        PDF_close_wex_document(p, doc);
        PDF_end_item(p, top);
        PDF_end_document(p, "");
        printf("tagged_import: wrote tagged_import.pdf (%d pages of tagged.pdf)\n", count);
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "tagged_import: error %d in %s(): %s (run the tagged example first)\n",
                PDF_get_errnum(p), PDF_get_apiname(p), PDF_get_errmsg(p));
        failed = 1;
    }
    PDF_delete(p);
    return failed;
}
