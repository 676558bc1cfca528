/* The library object from C: create it, set global options and a parameter, convert text,
 * and catch an error to print it. */
#include <stdio.h>

#include "vellox.h"

static void print_hex(const char *label, const char *bytes, int len)
{
    int i;
    printf("%s:", label);
    for (i = 0; i < len; ++i)
        printf(" %02X", (unsigned char) bytes[i]);
    printf("\n");
}

int main(void)
{
    PDF *p = PDF_new();
    int len = 0;
    const char *text;

    if (p == NULL)
    {
        fprintf(stderr, "could not create the library object\n");
        return 2;
    }
    printf("Vellox %d.%d (%s)\n", PDF_get_majorversion(), PDF_get_minorversion(),
           PDF_get_parameter(p, "version", 0));

    PDF_TRY(p)
    {
        /* character references like &#x20AC; are resolved in converted text */
        PDF_set_option(p, "charref=true floatdigits=3");
        PDF_set_parameter(p, "textformat", "utf8");
        printf("floatdigits = %g\n", PDF_get_option(p, "floatdigits", ""));

        text = PDF_convert_to_unicode(p, "winansi", "caf\xE9 \x80", 6, &len, "outputformat=utf8");
        printf("winansi to UTF-8: %.*s\n", len, text);

        text = PDF_utf8_to_utf16(p, "&#x20AC;10", "utf16be", &len);
        print_hex("UTF-16BE", text, len);

        /* a value out of range: the library raises an error, caught below */
        PDF_set_option(p, "floatdigits=99");
        printf("not reached\n");
    }
    PDF_CATCH(p)
    {
        printf("error %d in %s(): %s\n", PDF_get_errnum(p), PDF_get_apiname(p),
               PDF_get_errmsg(p));
    }

    PDF_delete(p);
    return 0;
}
