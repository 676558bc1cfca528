// String lists and utility strings of the library object.
#if __has_include("api/pdf_lib.h")
#include "api/pdf_strlist.h"

void pdf_init_stringlists(PDF *p)
{
    (void) p;
}

void pdf_cleanup_stringlists(PDF *p)
{
    (void) p;
}
#endif
