/* Prints what the object query finds in an existing PDF document: its page count, the size
 * and label of every page and the fonts its pages use. Reads the file named on the command
 * line; without one it first writes korb_source.pdf (three pages with labels and two fonts)
 * and reads that. */
#include <stdio.h>

#include "vellox.h"

/* Returns 0 on success and -1 on any failure. It creates and deletes a PDF object of its own, so
   the file is finished before main opens it with a second one. */
static int write_source(const char *name)
{
    PDF *p = PDF_new();
    if (p == NULL)
        return -1;
    int status = 0;
    PDF_TRY(p)
    {
        if (PDF_begin_document(p, name, 0, "") == -1)
        {
            fprintf(stderr, "korb_info: %s\n", PDF_get_errmsg(p));
            /* A return out of the PDF_TRY block needs PDF_EXIT_TRY first. The message is printed
               earlier still, because PDF_delete ends the object it is read from. */
            PDF_EXIT_TRY(p);
            PDF_delete(p);
            return -1;
        }
        for (int i = 0; i < 3; i++)
        {
            /* The pages differ on purpose, to give the query something to tell apart: i=0 and i=1
               set label options on A4 portrait, while i=2 sets none and swaps the letter sides to
               landscape. */
            PDF_begin_page_ext(p, 0, 0,
                               i == 0 ? "width=a4.width height=a4.height label={style=r}"
                               : i == 1 ? "width=a4.width height=a4.height label={style=D prefix={A-}}"
                                        : "width=letter.height height=letter.width");
            PDF_setfont(p, PDF_load_font(p, i == 2 ? "Times-Roman" : "Helvetica", 0, "winansi", ""), 18);
            PDF_show_xy(p, "A page for the object query", 50, 300);
            PDF_end_page_ext(p, "");
        }
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "korb_info: [%d] %s: %s\n", PDF_get_errnum(p), PDF_get_apiname(p),
                PDF_get_errmsg(p));
        status = -1;
    }
    PDF_delete(p);
    return status;
}

int main(int argc, char **argv)
{
    const char *file = argc > 1 ? argv[1] : "korb_source.pdf";
    /* With an argument the && stops early, so nothing is written and only the named file is read. */
    if (argc <= 1 && write_source(file) != 0)
        return 1;
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;
    int status = 0;
    PDF_TRY(p)
    {
        /* With errorpolicy=return a failed open comes back as -1 and is handled here; exceptions
           from the later queries go to PDF_CATCH. */
        int doc = PDF_open_wex_document(p, file, 0, "errorpolicy=return");
        if (doc == -1)
        {
            fprintf(stderr, "korb_info: %s\n", PDF_get_errmsg(p));
            PDF_EXIT_TRY(p);
            PDF_delete(p);
            return 1;
        }
        int pages = (int)PDF_korb_get_number(p, doc, "length:pages");
        printf("%s: PDF %s, %d pages\n", file, PDF_korb_get_string(p, doc, "pdfversionstring"), pages);
        /* Query indices start at 0 but printed numbers at 1: i=0 reads pages[0] and prints "page
           1". */
        for (int i = 0; i < pages; i++)
            printf("page %d: label \"%s\", %g x %g points\n", i + 1,
                   PDF_korb_get_string(p, doc, "pages[%d]/label", i),
                   PDF_korb_get_number(p, doc, "pages[%d]/width", i),
                   PDF_korb_get_number(p, doc, "pages[%d]/height", i));
        int fonts = (int)PDF_korb_get_number(p, doc, "length:fonts");
        /* The embedded entry is read as a number, and nonzero selects "embedded". */
        for (int i = 0; i < fonts; i++)
            printf("font %d: %s (%s, %s)\n", i + 1, PDF_korb_get_string(p, doc, "fonts[%d]/fullname", i),
                   PDF_korb_get_string(p, doc, "fonts[%d]/type", i),
                   PDF_korb_get_number(p, doc, "fonts[%d]/embedded", i) ? "embedded" : "not embedded");
        PDF_close_wex_document(p, doc);
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "korb_info: [%d] %s: %s\n", PDF_get_errnum(p), PDF_get_apiname(p),
                PDF_get_errmsg(p));
        status = 1;
    }
    /* Reached after success and after a caught exception alike. */
    PDF_delete(p);
    return status;
}
