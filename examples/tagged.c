/* A tagged document: a document element with a role-mapped chapter, headings and
 * paragraphs, a list with labels, a table whose data cells name their header cells, a
 * figure with alternate text, and page artifacts (a running footer) that stand outside the
 * structure. The content of each element is client marked content, since drawing comes
 * with later calls. Writes tagged.pdf into the current directory; `pdfinfo -struct-text
 * tagged.pdf` prints its tree. */
#include <stdio.h>

#include "vellox.h"

/* Content of the active element: a span of marked content. */
static void content(PDF *p)
{
    PDF_begin_mc(p, "Span", "");
    PDF_end_mc(p);
}

/* An element with content of its own, ended again. */
static void leaf(PDF *p, const char *tag, const char *optlist)
{
    int id = PDF_begin_item(p, tag, optlist);
    content(p);
    PDF_end_item(p, id);
}

static void footer(PDF *p)
{
    int art = PDF_begin_item(p, "Artifact", "artifacttype=Pagination artifactsubtype=Footer");
    PDF_end_item(p, art);
}

int main(void)
{
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;
    int status = 0;
    PDF_TRY(p)
    {
        if (PDF_begin_document(p, "tagged.pdf", 0,
                               "tagged lang=en rolemap={{Chapter Sect}} "
                               "tag={tagname=Document Title={A tagged document}}") == -1)
        {
            fprintf(stderr, "tagged: %s\n", PDF_get_errmsg(p));
            PDF_EXIT_TRY(p);
            PDF_delete(p);
            return 1;
        }
        PDF_set_info(p, "Title", "A tagged document");

        PDF_begin_page_ext(p, 0, 0, "width=a4.width height=a4.height");
        int chapter = PDF_begin_item(p, "Chapter", "");
        leaf(p, "H1", "");
        leaf(p, "P", "");
        leaf(p, "H2", "");
        leaf(p, "P", "Lang=de");

        int list = PDF_begin_item(p, "L", "ListNumbering=Decimal");
        for (int i = 0; i < 3; i++)
        {
            int li = PDF_begin_item(p, "LI", "");
            leaf(p, "Lbl", "");
            leaf(p, "LBody", "");
            PDF_end_item(p, li);
        }
        PDF_end_item(p, list);
        footer(p);
        PDF_end_page_ext(p, "");

        PDF_begin_page_ext(p, 0, 0, "width=a4.width height=a4.height");
        leaf(p, "H2", "");
        int table = PDF_begin_item(p, "Table", "Summary={Prices by year}");
        int row = PDF_begin_item(p, "TR", "");
        leaf(p, "TH", "id=year Scope=Column");
        leaf(p, "TH", "id=price Scope=Column");
        PDF_end_item(p, row);
        row = PDF_begin_item(p, "TR", "");
        leaf(p, "TD", "Headers={year}");
        leaf(p, "TD", "Headers={price}");
        PDF_end_item(p, row);
        PDF_end_item(p, table);
        leaf(p, "Figure", "Alt={A bar chart of the prices} BBox={72 400 523 700}");
        footer(p);
        PDF_end_page_ext(p, "");
        PDF_end_item(p, chapter);
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "tagged: [%d] %s: %s\n", PDF_get_errnum(p), PDF_get_apiname(p),
                PDF_get_errmsg(p));
        status = 1;
    }
    PDF_delete(p);
    if (status == 0)
        printf("tagged: wrote tagged.pdf (2 pages, a chapter with headings, a list, a table "
               "and a figure)\n");
    return status;
}
