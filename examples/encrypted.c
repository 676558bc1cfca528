/* An encrypted document: opening it needs the user password "reader"; the permissions
 * forbid printing and copying, and the master password "owner" lifts them. Writes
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
        PDF_begin_document(p, "encrypted.pdf", 0,
                           "userpassword=reader masterpassword=owner "
                           "permissions={noprint nocopy}");
        PDF_begin_page_ext(p, 0, 0, "width=a5.width height=a5.height");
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
