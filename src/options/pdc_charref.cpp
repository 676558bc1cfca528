// Unicode values named by texts, character references (&amp;, &#8364;, &#x20AC;, &.glyphname;,
// &.#code;) and the classifier of text-control characters.
#include <string.h>

#include "options/pdc_convert.h"
#include "options/pdc_glyphname.h"

namespace
{

// Turns character references and short texts into Unicode values. pdc_resolve_charref copies the
// reference into a byte buffer, lets resolve_name pick the numeric, font-specific or HTML form,
// and turns a failure into a replacement, a stored message or an error according to the glyph
// check mode of the convert record. pdc_string2unicode tries its readings of a text in a fixed
// order and uses the resolver last. Both share the error count and callbacks of the record.
pdc_utf16 unit_at(const void *text, int k, int unitsize)
{
    const pdc_byte *p = static_cast<const pdc_byte *>(text);
    if (unitsize == 2)
    {
        // Copied bytewise because the text may start at an odd address, where a direct 16-bit read
        // is not allowed.
        pdc_utf16 u;
        memcpy(&u, p + 2 * k, 2);
        return u;
    }
    return p[k];
}

// Counts units, not bytes, and needs a terminating zero unit of the full unit size.
int text_length(const void *text, int unitsize)
{
    int n = 0;
    while (unit_at(text, n, unitsize) != 0)
        ++n;
    return n;
}

bool is_surrogate(pdc_uint32 uv)
{
    return uv >= 0xD800 && uv <= 0xDFFF;
}

// A value as UTF-16 units; values that are no character make the reference fail.
int value_units(pdc_uint32 uv, pdc_utf16 *res)
{
    // Zero is refused as well, because a returned count of 0 units means failure.
    if (uv == 0 || uv > PDC_UNICODE_MAX || is_surrogate(uv))
        return 0;
    if (uv < 0x10000)
    {
        res[0] = (pdc_utf16)uv;
        return 1;
    }
    // For U+1F600 the rest is F600: the upper ten bits 3D give D83D, the lower ten bits 200 give
    // DE00.
    uv -= 0x10000;
    res[0] = (pdc_utf16)((uv >> 10) + 0xD800);
    res[1] = (pdc_utf16)((uv & 0x3FF) + 0xDC00);
    return 2;
}

// No unpaired surrogate among the units (a name like "uniD800" would give one).
bool well_formed(const pdc_ushort *units, int n)
{
    for (int k = 0; k < n; ++k)
    {
        // The low half is looked for only inside the n units. A proper pair is stepped over as a
        // whole; any surrogate met on its own then makes the name fail, and so does an empty
        // sequence.
        if (pdc_is_high_surrogate(units[k]) && k + 1 < n && pdc_is_low_surrogate(units[k + 1]))
            ++k;
        else if (is_surrogate(units[k]))
            return false;
    }
    return n > 0;
}

int html_charname(const char *name)
{
    // The comparison respects case, as the names need it: "Auml" and "auml" are different
    // characters.
    int k = pdc_tab_search(pdc_html_charnames, pdc_html_charnames_rows,
                           [name](const pdc_glyph_tab &row) { return strcmp(name, row.name); });
    return k < 0 ? -1 : pdc_html_charnames[k].code;
}

struct charref_result
{
    int errnum;       // 0: resolved (nunits > 0), or failed without a number
    const char *parm; // parameter of the message other than the reference, or null
    int nunits;
};

// Resolves the bare reference `name` into res (PDC_CHARREF_MAXUNITS units).
charref_result resolve_name(pdc_core *pdc, const char *name, pdc_convert_record *conv,
                            pdc_utf16 *res, pdc_bool single)
{
    charref_result cr = {0, nullptr, 0};
    const bool logg = pdc_logg_is_enabled(pdc, 5, trc_convert) != 0;

    if (name[0] == '#')
    {
        pdc_uint32 uv;
        // Unreadable numbers, zero and surrogates share one message; for example "#55296" is D800
        // and fails here. Values above the Unicode range get a message with the value itself.
        if (!pdc_str2integer(name + 1, PDC_INT_UNSIGNED, &uv) || is_surrogate(uv) || uv == 0)
        {
            cr.errnum = 1521;
        }
        else if (uv > PDC_UNICODE_MAX)
        {
            cr.errnum = 1505;
            cr.parm = pdc_errprintf(pdc, "%05X", uv);
        }
        else
        {
            cr.nunits = value_units(uv, res);
        }
        return cr;
    }

    if (name[0] == '.')
    {
        if (logg)
            pdc_logg(pdc, "\t\t\tfont-specific charref: \"%s\"\n", name);
        if (name[1] == '#')
        {
            pdc_byte code;
            // -1 stays if the code cannot be read or the record has no callback, and is reported
            // like a callback that returns -1. A value of 0 leaves errnum at 0: a failure without
            // a number, which the caller settles by mode.
            int uv = -1;
            if (pdc_str2integer(name + 2,
                                PDC_INT_UNSIGNED | PDC_INT_CHAR | PDC_INT_HEXADEC | PDC_INT_DEC,
                                &code) &&
                conv != nullptr && conv->code2unicode != nullptr)
                uv = conv->code2unicode(conv->context, code);
            if (uv > 0)
            {
                cr.nunits = value_units((pdc_uint32)uv, res);
                if (cr.nunits == 0)
                    cr.errnum = 1526;
                else if (logg)
                    pdc_logg(pdc, "\t\t\tU+%04X\n", uv);
            }
            else if (uv == -1)
            {
                cr.errnum = 1526;
            }
            return cr;
        }

        const char *glyphname = name + 1;
        // The font's own meaning of a glyph name comes before the general one. If the font gives
        // nothing usable, the search goes on below.
        if (conv != nullptr && conv->glyphname2unicode != nullptr)
        {
            int uv = conv->glyphname2unicode(conv->context, glyphname);
            if (uv > 0 && (cr.nunits = value_units((pdc_uint32)uv, res)) > 0)
            {
                if (logg)
                    pdc_logg(pdc, "\t\t\tU+%04X (font-specific)\n", uv);
                return cr;
            }
        }
        pdc_ushort uvs[PDC_GLYPH_SEQ_LIMIT] = {0};
        int n = pdc_glyphname2utf16(pdc, glyphname, uvs);
        // A count above the size of uvs is passed on as 0, which well_formed refuses, so the array
        // is not read beyond its end.
        if (n <= 0 || uvs[0] == 0 || !well_formed(uvs, n > PDC_GLYPH_SEQ_LIMIT ? 0 : n))
        {
            cr.errnum = 1524;
        }
        else if (n > 1 && single)
        {
            // The caller needs exactly one character, but the glyph name stands for a sequence.
            cr.errnum = 1525;
        }
        else
        {
            if (n > PDC_CHARREF_MAXUNITS)
                n = PDC_CHARREF_MAXUNITS;
            for (int k = 0; k < n; ++k)
                res[k] = uvs[k];
            cr.nunits = n;
            if (logg)
                pdc_logg(pdc, "\t\t\tU+%04X (general)\n", res[0]);
        }
        return cr;
    }

    int uv = html_charname(name);
    if (uv < 0)
    {
        cr.errnum = 1522;
        return cr;
    }
    res[0] = (pdc_utf16)uv;
    cr.nunits = 1;
    return cr;
}

} // namespace

int pdc_resolve_charref(pdc_core *pdc, const void *text, int len, int unitsize,
                        pdc_convert_record *conv, pdc_utf16 *out, pdc_bool single, pdc_bool verbose)
{
    // With a length the text includes its '&' and ';'; without one it is the bare name up to the
    // zero unit.
    const int count = len > 0 ? len : text_length(text, unitsize);

    // the reference as given, for messages
    char given[PDC_CHARREF_MAXLEN];
    // Cut to fit the buffer, as even an overlong reference has to appear in the message.
    const int ngiven = count < PDC_CHARREF_MAXLEN - 1 ? count : PDC_CHARREF_MAXLEN - 1;
    for (int k = 0; k < ngiven; ++k)
        given[k] = (char)(unit_at(text, k, unitsize) & 0xFF);
    given[ngiven] = 0;

    // The preset number stays if the reference is too long to be resolved at all.
    charref_result cr = {1520, nullptr, 0};
    pdc_utf16 res[PDC_CHARREF_MAXUNITS];
    if (count < PDC_CHARREF_MAXLEN)
    {
        char name[PDC_CHARREF_MAXLEN];
        // "&amp;" with len 5 copies positions 1 to 3, which gives "amp".
        const int first = len > 0 ? 1 : 0;
        const int last = len > 0 ? count - 1 : count;
        int n = 0;
        for (int k = first; k < last; ++k)
            name[n++] = given[k];
        name[n] = 0;
        cr = resolve_name(pdc, name, conv, res, single);
    }
    if (cr.errnum == 0 && cr.nunits > 0)
    {
        for (int k = 0; k < cr.nunits && k < PDC_CHARREF_MAXUNITS; ++k)
            out[k] = res[k];
        return cr.nunits;
    }

    const int mode = conv != nullptr ? conv->glyphcheck : PDC_GLYPHCHECK_NONE;
    // This mode can only come from a record, so conv is not null here. The replacement counts as
    // one unit and as one error.
    if (mode == PDC_GLYPHCHECK_REPLACE)
    {
        conv->errcount++;
        out[0] = (pdc_utf16)conv->replacechar;
        return 1;
    }
    // a failure without its own number still tells the caller why under mode -1
    if (cr.errnum == 0 && mode == PDC_GLYPHCHECK_ERROR)
        cr.errnum = 1526;
    // The message is only stored here. It is raised below in error mode if verbose is set;
    // otherwise the caller can fetch it.
    if (cr.errnum != 0)
        pdc_set_errmsg(pdc, cr.errnum, cr.parm != nullptr ? cr.parm : given, nullptr, nullptr,
                       nullptr);
    out[0] = 0;
    if (mode == PDC_GLYPHCHECK_ERROR)
    {
        if (verbose)
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    if (conv != nullptr)
        conv->errcount++;
    return mode;
}

// The terminating ';' is not included, nor is any unit beyond ASCII.
pdc_bool pdc_is_charref_char(int unit)
{
    return (unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z') ||
           (unit >= '0' && unit <= '9') || unit == '_' || unit == '.' || unit == '&' || unit == '#';
}

void pdc_clear_convert_record(pdc_convert_record *conv)
{
    memset(conv, 0, sizeof *conv);
}

// Line breaks, tabs and similar characters give the caller's own value, the invisible and no-break
// ones give 1. A caller that passes something other than 1 can tell the groups apart.
int pdc_is_textcontrol_char(int uv, int result)
{
    if ((uv >= 0x0009 && uv <= 0x000D) || uv == 0x0085 || uv == 0x00AD || uv == 0x2028 ||
        uv == 0x2029)
        return result;
    if (uv == 0x00A0 || (uv >= 0x200C && uv <= 0x200F) || (uv >= 0x202A && uv <= 0x202F))
        return 1;
    return 0;
}

// The order decides the meaning: single byte, keyword, number, single UTF-8 character, character
// reference. So "5" is the digit character 0x35, not the value 5. Failures return -1.
int pdc_string2unicode(pdc_core *pdc, const char *text, int flags, pdc_convert_record *conv,
                       const pdc_keyword_entry *keyconn)
{
    const size_t n = strlen(text);
    if (n == 1)
    {
        pdc_byte b = (pdc_byte)text[0];
        // In UTF-8 mode a lone byte from 0x80 up is an incomplete sequence and has no value.
        if (pdc->utf8 && b >= 0x80)
        {
            pdc_set_errmsg(pdc, 1507, pdc_errprintf(pdc, "\\x%02X", b), "0", nullptr, nullptr);
            return -1;
        }
        return b;
    }

    if (keyconn != nullptr)
    {
        int code = (flags & PDC_UNICHAR_CASESENS) ? pdc_get_keycode(text, keyconn)
                                                  : pdc_get_keycode_ci(text, keyconn);
        if (code != PDC_KEY_NOTFOUND)
            return code;
    }

    pdc_uint32 uv = 0;
    bool number = false;
    if ((text[0] == 'U' || text[0] == 'u') && text[1] == '+')
    {
        if (!pdc_str2integer(text + 2, PDC_INT_UNSIGNED | PDC_INT_HEXADEC, &uv))
        {
            pdc_set_errmsg(pdc, 1512, text, nullptr, nullptr, nullptr);
            return -1;
        }
        number = true;
    }
    else
    {
        number = pdc_str2integer(text, PDC_INT_UNSIGNED, &uv) != 0;
    }
    if (number)
    {
        if (uv > PDC_UNICODE_MAX || is_surrogate(uv))
        {
            pdc_set_errmsg(pdc, 1512, pdc_errprintf(pdc, "%04X", uv), nullptr, nullptr, nullptr);
            return -1;
        }
        return (int)uv;
    }

    int fmt = pdc_tf_utf32;
    pdc_byte *out = nullptr;
    int outlen = 0;
    // One character in UTF-32 takes 4 bytes, so outlen tells whether the text is a single
    // character: E2 82 AC gives 4 bytes with the value 20AC.
    if (pdc_convert_string(pdc, pdc_tf_utf8, 0, nullptr, nullptr, (const pdc_byte *)text, (int)n,
                           &fmt, nullptr, &out, &outlen, 0, pdc_false) != 0)
        return -1;
    pdc_utf32 single = 0;
    if (outlen == 4)
        memcpy(&single, out, 4);
    pdc_free(pdc, out);
    if (outlen == 4)
        return (int)single;

    // Error mode makes a failed reference return a negative value with its message stored, without
    // raising it.
    pdc_convert_record err;
    if (conv == nullptr)
    {
        pdc_clear_convert_record(&err);
        err.glyphcheck = PDC_GLYPHCHECK_ERROR;
        conv = &err;
    }
    pdc_utf16 units[PDC_CHARREF_MAXUNITS];
    // Length 0 marks the text as a bare name without '&' and ';'. Sequences are refused, since the
    // result must be one value.
    int nunits = pdc_resolve_charref(pdc, text, 0, 1, conv, units, pdc_true, pdc_false);
    if (nunits <= 0)
        return -1;
    int index = 0;
    // Two units can only be a surrogate pair here and are joined into one value.
    return pdc_char16_to_char32(pdc, units, &index, nunits, pdc_false);
}
