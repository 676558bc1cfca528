// Variation sequences of a font: the glyph of a base character with a variation selector,
// and the selectors and base characters the font covers.
#include "font/pdf_font.h"

#include <stdio.h>

#include "fontfile/tt_truetype.h"
#include "options/pdc_unicode.h"

static const tt_cmap14 *find_selector(const pdf_font *font, int vs)
{
    int lo = 0, hi = font->nuvs - 1;
    while (lo <= hi)
    {
        int mid = lo + (hi - lo) / 2;
        pdc_uint32 sel = font->uvs[mid].varSelector;
        if (sel == static_cast<pdc_uint32>(vs))
            return &font->uvs[mid];
        if (sel < static_cast<pdc_uint32>(vs))
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

static bool in_default_table(const tt_cmap14 *rec, pdc_uint32 uv)
{
    if (rec->numUnicodeValueRanges == 0 || uv < rec->defmin || uv > rec->defmax)
        return false;
    long lo = 0, hi = static_cast<long>(rec->numUnicodeValueRanges) - 1;
    while (lo <= hi)
    {
        long mid = lo + (hi - lo) / 2;
        const tt_uvs_range *r = &rec->defaultUVS[mid];
        if (uv < r->startUnicodeValue)
            hi = mid - 1;
        else if (uv > r->startUnicodeValue + r->additionalCount)
            lo = mid + 1;
        else
            return true;
    }
    return false;
}

static int nondefault_glyph(const tt_cmap14 *rec, pdc_uint32 uv)
{
    if (rec->numUVSMappings == 0 || uv < rec->nondefmin || uv > rec->nondefmax)
        return -1;
    long lo = 0, hi = static_cast<long>(rec->numUVSMappings) - 1;
    while (lo <= hi)
    {
        long mid = lo + (hi - lo) / 2;
        const tt_uvs_mapping *m = &rec->nonDefaultUVS[mid];
        if (m->unicodeValue == uv)
            return m->glyphID;
        if (m->unicodeValue < uv)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

int pdf_get_ivs_glyph(PDF *p, pdf_font *font, int uv, int vs, int *uvout, int *kindout)
{
    int kind = -1, gid = 0, value = 0;
    const tt_cmap14 *rec = uv >= 0 ? find_selector(font, vs) : nullptr;
    if (rec != nullptr)
    {
        pdc_uint32 u = static_cast<pdc_uint32>(uv);
        if (in_default_table(rec, u))
        {
            kind = 0;
            value = uv;
            gid = pdf_unicode2gid(p, font, uv, PDF_U2G_NEEDCODE | PDF_U2G_SETERR);
        }
        int own = gid == 0 ? nondefault_glyph(rec, u) : -1;
        if (own >= 0)
        {
            kind = 1;
            gid = own;
            value = pdf_code2unicode(p, font, gid);
        }
    }
    if (kind == -1)
        pdc_logg_cond(p->pdc, 3, trc_text, "\t\tIVS: U+%04X,U+%04X (invalid)\n", uv, vs);
    else
        pdc_logg_cond(p->pdc, 3, trc_text, "\t\tIVS: U+%04X,U+%04X -> U+%04X (%s, GID %d)\n", uv,
                      vs, value, kind == 0 ? "default" : "non-default", gid);
    // a glyph standing for a private value gets the whole sequence as its text, so that
    // the ToUnicode mapping gives it back
    if (gid != 0 && fnt_is_pua(value))
    {
        pdc_utf16 units[4];
        int n = pdc_char32_to_char16(p->pdc, uv, units, pdc_false);
        n += pdc_char32_to_char16(p->pdc, vs, units + n, pdc_false);
        fnt_add_glyph_unicodes(&font->ft, static_cast<pdc_ushort>(gid), units, n);
    }
    if (uvout != nullptr)
        *uvout = value;
    if (kindout != nullptr)
        *kindout = kind;
    return gid;
}

// The caller sizes `text` for six characters a selector and its end.
int pdf_get_font_selectorlist(PDF *, pdf_font *font, char *text)
{
    return fnt_get_font_selectorlist(font->uvs, font->nuvs, text, (size_t)font->nuvs * 6 + 1);
}

void pdf_get_selector_range(PDF *, pdf_font *font, int vs, int *minout, int *maxout)
{
    fnt_get_selector_range(font->uvs, font->nuvs, vs, minout, maxout);
}
