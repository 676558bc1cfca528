/* A client of the installed library: writes a one-page PDF with a line of text to the file
 * named by its argument. Exits with 0 when the document is complete. */
#include <stdio.h>

#include "vellox.h"

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s OUTPUT.pdf\n", argv[0]);
        return 2;
    }
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;
    int status = 0;
    PDF_TRY(p)
    {
        if (PDF_begin_document(p, argv[1], 0, "") == -1)
        {
            fprintf(stderr, "client: %s\n", PDF_get_errmsg(p));
            status = 1;
        }
        else
        {
            PDF_begin_page_ext(p, 595, 842, "");
            PDF_fit_textline(p, "Written by an installed Vellox", 0, 50, 780,
                             "fontname=Helvetica encoding=unicode fontsize=18");
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        }
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "client: error %d in %s: %s\n", PDF_get_errnum(p), PDF_get_apiname(p),
                PDF_get_errmsg(p));
        status = 1;
    }
    PDF_delete(p);
    return status;
}
