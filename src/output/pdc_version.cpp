// PDF version codes (100 x major + 10 x minor + extension level), the file header and the
// developer-extension entry of the catalog.
#include "output/pdc_output_priv.h"

#include <stdio.h>

#include "options/pdc_optlist.h"


int pdc_pdfversion_base(int code)
{
    return code / 10;
}

int pdc_pdfversion_extlevel(int code)
{
    return code - 10 * pdc_pdfversion_base(code);
}

char *pdc_pdfversion_numstring(char *buf, int code)
{
    int base = pdc_pdfversion_base(code);
    snprintf(buf, 8, "%d.%d", (base / 10) % 100, base % 10);
    return buf;
}

int pdc_parse_pdfversion(const char *text, int extlevel)
{
    return (text[0] - '0') * 100 + (text[2] - '0') * 10 + extlevel;
}

void pdc_write_pdfheader(pdc_output *out, int code)
{
    char num[8];
    pdc_printf(out, "%%PDF-%s\n", pdc_pdfversion_numstring(num, code));
}

void pdc_write_extension_entry(pdc_output *out, const char *prefix, int code)
{
    char num[8];
    pdc_printf(out, "/%s", prefix);
    pdc_puts(out, "<<");
    pdc_printf(out, "/BaseVersion/%s", pdc_pdfversion_numstring(num, code));
    pdc_printf(out, "/ExtensionLevel %d", pdc_pdfversion_extlevel(code));
    pdc_puts(out, ">>");
}

void pdc_write_extensions(pdc_output *out, int code)
{
    if (pdc_pdfversion_extlevel(code) == 0)
        return;
    pdc_puts(out, "/Extensions");
    pdc_puts(out, "<<");
    pdc_write_extension_entry(out, "ADBE", code);
    pdc_puts(out, ">>");
}
