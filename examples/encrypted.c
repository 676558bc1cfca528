/* An encrypted document: opening it needs the user password "reader"; the permissions
 * forbid printing and copying, and the master password "owner" lifts them. The page tells a
 * reader who typed the password that it worked and what the permissions forbid. Writes
 * encrypted.pdf into the current directory. */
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
        PDF_set_option(p, "textformat=utf8");
        PDF_begin_document(p, "encrypted.pdf", 0,
                           "userpassword=reader masterpassword=owner "
                           "permissions={noprint nocopy}");
        PDF_set_info(p, "Title", "An encrypted document");
        PDF_begin_page_ext(p, 0, 0, "width=a5.width height=a5.height");
        const double w = 420, top = 560, margin = 40;
        /* a padlock: the shackle as a thick arc, the body as a filled box */
        PDF_setcolor(p, "stroke", "rgb", 0.15, 0.45, 0.2, 0);
        PDF_setlinewidth(p, 8);
        PDF_arc(p, w / 2, top - 40, 22, 0, 180);
        PDF_stroke(p);
        PDF_setcolor(p, "fill", "rgb", 0.15, 0.45, 0.2, 0);
        PDF_rect(p, w / 2 - 36, top - 100, 72, 60);
        PDF_fill(p);
        PDF_fit_textline(p, "The password worked.", 0, w / 2, top - 140,
                         "fontname=Helvetica-Bold encoding=unicode fontsize=20 "
                         "position={center bottom}");
        int tf = PDF_create_textflow(
            p,
            "This file is encrypted with AES. A viewer opens it only with the user password "
            "\"reader\", so a reader of this page typed it.\n\n"
            "Its permissions forbid printing it and copying text out of it. The master "
            "password \"owner\" opens it with every permission.",
            0, "fontname=Helvetica encoding=unicode fontsize=12 leading=140%");
        PDF_fit_textflow(p, tf, margin, margin, w - margin, top - 160, "");
        PDF_delete_textflow(p, tf);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "encrypted: [%d] %s\n", PDF_get_errnum(p), PDF_get_errmsg(p));
        status = 1;
    }
    PDF_delete(p);
    if (status == 0)
        printf("encrypted: wrote encrypted.pdf (user password \"reader\")\n");
    return status;
}
