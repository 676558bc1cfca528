// PDF version codes (100 x major + 10 x minor + extension level), the file header and the
// developer-extension entry of the catalog.
#include "output/pdc_output_priv.h"

#include <stdio.h>

namespace
{
struct version_keyword
{
    const char *word;
    int code;
};

constexpr version_keyword pdc_compatibility_keylist[] = {
    {"1.0", 100},     {"1.1", 110},     {"1.2", 120},     {"1.3", 130},     {"1.4", 140},
    {"1.5", 150},     {"1.6", 160},     {"1.7", 170},     {"1.7ext1", 171}, {"1.7ext2", 172},
    {"1.7ext3", 173}, {"1.7ext4", 174}, {"1.7ext5", 175}, {"1.7ext6", 176}, {"1.7ext7", 177},
    {"1.7ext8", 178}, {"1.7ext9", 179}, {"2.0", 200},
};

constexpr bool keylist_ascending()
{
    for (size_t i = 1; i < sizeof pdc_compatibility_keylist / sizeof pdc_compatibility_keylist[0];
         i++)
        if (pdc_compatibility_keylist[i - 1].code >= pdc_compatibility_keylist[i].code)
            return false;
    return true;
}
static_assert(keylist_ascending(), "version codes ascend and are unique");
} // namespace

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

const char *pdc_get_pdfversion(int code)
{
    for (const version_keyword &k : pdc_compatibility_keylist)
        if (k.code == code)
            return k.word;
    return "Unknown PDF version";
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
