// PDF dates to XMP dates and the check of custom document-information keys.
#include "xmp/pdc_xmp_priv.h"

#include <stdio.h>
#include <string.h>

// Holds two independent helpers. pdc_xmp_check_infokey walks a key byte by byte and raises error
// 1750 for the first character that does not fit; a digit may follow a letter but not lead, and an
// empty key passes. pdc_xmp_convert_date returns a new copy, or null for null or empty input. It
// leaves a text unchanged that lacks the PDF form, and otherwise assembles the result in a fixed
// buffer, field by field and then the zone.
void pdc_xmp_check_infokey(pdc_core *pdc, const char *key, size_t len)
{
    // the key becomes an element name of the packet: an XML name without namespace colon,
    // in ASCII
    for (size_t i = 0; i < len; ++i)
    {
        int c = (unsigned char)key[i];
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        bool later = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (letter || (i > 0 && later))
            continue;
        const char *shown =
            c >= 32 && c < 127 ? pdc_errprintf(pdc, "%c", c) : pdc_errprintf(pdc, "\\x%02X", c);
        pdc_error(pdc, 1750, shown, pdc_errprintf(pdc, "%.*s", (int)len, key), nullptr, nullptr);
        return;
    }
}

static int two_digits(const char *p)
{
    return (p[0] - '0') * 10 + (p[1] - '0');
}

// Reads the second byte only when the first is a digit, so a text that ends here is not overrun.
static bool is_digit_pair(const char *p)
{
    return pdc_isdigit((unsigned char)p[0]) && pdc_isdigit((unsigned char)p[1]);
}

// A PDF date D:YYYYMMDDHHmmSSOHH'mm' becomes YYYY-MM-DDTHH:MM:SS+HH:MM; missing fields take
// their defaults. Every field is read only where the text has it.
char *pdc_xmp_convert_date(pdc_core *pdc, const char *text)
{
    if (text == nullptr || *text == 0)
        return nullptr;
    size_t len = strlen(text);
    if (len < 4 || strpbrk(text, "T\t ,.") != nullptr)
        return xmp_strdup(pdc, text, "pdc_xmp_convert_date");
    size_t s = strncmp(text, "D:", 2) == 0 ? 2 : 0;
    const char *sign = strpbrk(text, "+-");
    // A sign before the end of the 14 digits means dashes already separate the fields, as in
    // 2024-05-06. In D:20240506070809-05'00' the sign stands at 16, not below 2 + 14, and
    // conversion goes on.
    if (strchr(text, '-') != nullptr && sign != nullptr && (size_t)(sign - text) < s + 14)
        return xmp_strdup(pdc, text, "pdc_xmp_convert_date");
    size_t n = strcspn(text + s, "+-Zz");
    const char *f = text + s;
    const char *zone = f + n;
    if (n < 4)
        return xmp_strdup(pdc, text, "pdc_xmp_convert_date");
    pdc_logg_cond(pdc, 3, trc_xmp, "\n\tconversion of date \"%s\" required\n", text);

    // Longest result: a five-digit repaired year, 20 bytes of fields, a 6-byte zone.
    char out[48];
    size_t o = 0;
    const char *p;
    // One character more than the usual 14: 19104 gives 1900 + 100 + 4 = 2004, and the month then
    // starts at the sixth character.
    if (n == 15 && f[0] == '1' && f[1] == '9' && pdc_isdigit((unsigned char)f[2]) &&
        pdc_isdigit((unsigned char)f[3]) && pdc_isdigit((unsigned char)f[4]))
    {
        // Some writers made years after 1999 as "19" followed by a three-digit count.
        int year = 100 * two_digits(f) + (f[2] - '0') * 100 + two_digits(f + 3);
        o = (size_t)snprintf(out, sizeof out, "%4d", year);
        p = f + 5;
    }
    else
    {
        memcpy(out, f, 4);
        o = 4;
        p = f + 4;
    }
    static const char seps[] = {'-', '-', 'T', ':', ':'};
    static const char *const rest[] = {"-01-01T00:00:00+00:00", "-01T00:00:00+00:00",
                                       "T00:00:00+00:00", ":00:00+00:00", ":00+00:00"};
    for (int i = 0; i < 5; ++i)
    {
        const char *field = p + 2 * i;
        // The first incomplete field ends the loop with defaults from there on: D:202405 has
        // reached 2024-05, and rest[1] makes it 2024-05-01T00:00:00+00:00.
        if (field + 2 > zone)
        {
            size_t r = strlen(rest[i]);
            memcpy(out + o, rest[i], r + 1);
            pdc_logg_cond(pdc, 3, trc_xmp, "\tUT date completed: %s\n", out);
            return xmp_strdup(pdc, out, "pdc_xmp_convert_date");
        }
        out[o++] = seps[i];
        out[o++] = field[0];
        out[o++] = field[1];
    }
    const char *q = zone;
    if (*q == 0 || *q == 'Z' || *q == 'z' || !is_digit_pair(q + 1))
    {
        memcpy(out + o, "+00:00", 7);
    }
    else
    {
        int h = two_digits(q + 1);
        int sh = *q == '-' ? -h : h;
        // Offsets beyond 14 hours are turned by a full day: +18 becomes -06 and -20 becomes +04.
        if (h > 14)
        {
            sh = sh > 0 ? sh - 24 : sh + 24;
            o += (size_t)snprintf(out + o, sizeof out - o, "%c%02d", sh < 0 ? '-' : '+',
                                  sh < 0 ? -sh : sh);
        }
        else
        {
            memcpy(out + o, q, 3);
            o += 3;
        }
        const char *m = q + 3;
        // The apostrophe is optional, so +05'30' and +0530 both give +05:30.
        if (*m == '\'')
            ++m;
        // XML Schema ends offsets at 14:00, so at 14 hours any minutes are dropped; absent ones
        // become 00. The four bytes include the closing zero.
        if ((sh < 0 ? -sh : sh) == 14 || !is_digit_pair(m))
            memcpy(out + o, ":00", 4);
        else
        {
            out[o++] = ':';
            out[o++] = m[0];
            out[o++] = m[1];
            out[o] = 0;
        }
    }
    pdc_logg_cond(pdc, 3, trc_xmp, "\tconverted date: %s\n", out);
    return xmp_strdup(pdc, out, "pdc_xmp_convert_date");
}
