// Variation sequences: a character followed by a variation selector resolved to a glyph
// through the format 14 'cmap' records of a font, and the questions about its selectors.
#include "fontfile/tt_truetype.h"

#include <stdio.h>
#include <string.h>

#include "core/pdc_logg.h"
#include "fontfile/fnt_font.h"
#include "options/pdc_unicode.h"

// Resolves a character and a variation selector to a glyph by finding the selector's record, then
// trying its default ranges, where the font's ordinary mapping supplies the glyph, and after that
// its explicit glyph mappings. The functions keep no state between calls and work on the record
// array and count they are given. Records, ranges and mappings must each be in ascending order,
// because all three are searched by bisection. Listing the selectors and finding their character
// range are plain walks over the same records.
extern const pdc_keyword_entry pdc_selector_keylist[] = {
    {"invalid", -1}, {"default", 0}, {"non-default", 1}, {nullptr, 0}};

// Covers VS1 to VS16 and the supplementary VS17 to VS256. The Mongolian selectors from U+180B on
// are not accepted.
pdc_bool fnt_is_variation_selector(int vs)
{
    return (vs >= 0xFE00 && vs <= 0xFE0F) || (vs >= 0xE0100 && vs <= 0xE01EF);
}

void fnt_free_vselectors(pdc_core *pdc, tt_cmap14 *records, int n)
{
    if (records == NULL)
        return;
    for (int i = 0; i < n; ++i)
    {
        // Each record owns its two lists, so they go before the array that holds their pointers.
        // The caller's own pointer is stale afterwards.
        pdc_free(pdc, records[i].defaultUVS);
        pdc_free(pdc, records[i].nonDefaultUVS);
    }
    pdc_free(pdc, records);
}

static const tt_cmap14 *fnt_find_selector(const tt_cmap14 *records, int n, pdc_uint32 vs)
{
    // The bounds are signed because hi becomes -1 for an empty array or a selector below the first
    // record, which ends the loop.
    int lo = 0, hi = n - 1;
    while (lo <= hi)
    {
        int mid = lo + (hi - lo) / 2;
        if (records[mid].varSelector == vs)
            return &records[mid];
        if (records[mid].varSelector < vs)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return NULL;
}

// additionalCount excludes the first character: start 0x4E00 with count 2 covers 0x4E00 to 0x4E02.
// defmin and defmax must enclose all ranges, or the early test would reject valid characters.
static pdc_bool fnt_in_default(const tt_cmap14 *r, pdc_uint32 uv)
{
    if (r->numUnicodeValueRanges == 0 || uv < r->defmin || uv > r->defmax)
        return pdc_false;
    pdc_uint32 lo = 0, hi = r->numUnicodeValueRanges;
    while (lo < hi)
    {
        pdc_uint32 mid = lo + (hi - lo) / 2;
        const tt_uvs_range *x = &r->defaultUVS[mid];
        if (uv < x->startUnicodeValue)
            hi = mid;
        else if (uv > x->startUnicodeValue + x->additionalCount)
            lo = mid + 1;
        else
            return pdc_true;
    }
    return pdc_false;
}

// Gives -1 for no mapping, which keeps it apart from a mapping to glyph 0.
static int fnt_nondefault_glyph(const tt_cmap14 *r, pdc_uint32 uv)
{
    if (r->numUVSMappings == 0 || uv < r->nondefmin || uv > r->nondefmax)
        return -1;
    pdc_uint32 lo = 0, hi = r->numUVSMappings;
    while (lo < hi)
    {
        pdc_uint32 mid = lo + (hi - lo) / 2;
        const tt_uvs_mapping *x = &r->nonDefaultUVS[mid];
        if (x->unicodeValue == uv)
            return x->glyphID;
        if (x->unicodeValue < uv)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

int fnt_get_ivs_glyph(fnt_font *font, const tt_cmap14 *records, int n, int uv, int vs,
                      int *uvout, int *kindout)
{
    pdc_core *pdc = font->pdc;
    pdc_logg_cond(pdc, 3, trc_text, "\t\tIVS: U+%04X,U+%04X", uv, vs);
    // kind is -1 for no match, 0 for a default and 1 for a non-default sequence, the numbers used
    // in pdc_selector_keylist.
    int kind = -1, gid = 0, value = 0;
    // Negative input is refused before the casts, which would turn it into large unsigned values.
    const tt_cmap14 *r = records != NULL && uv >= 0 && vs >= 0
                             ? fnt_find_selector(records, n, (pdc_uint32)vs)
                             : NULL;
    if (r != NULL)
    {
        if (fnt_in_default(r, (pdc_uint32)uv))
        {
            kind = 0;
            value = uv;
            gid = fnt_unicode2gid(font, uv);
        }
        // Also reached when the sequence is a default one but the font has no glyph for the
        // character. If the mappings do not help either, kind stays 0 with glyph 0, so callers
        // must test the returned glyph, not the kind.
        if (gid == 0)
        {
            int g = fnt_nondefault_glyph(r, (pdc_uint32)uv);
            // a glyph outside the font is no answer
            if (g > 0 && g < font->numglyphs)
            {
                kind = 1;
                gid = g;
                value = font->gid2unicode != NULL ? font->gid2unicode[g] : 0;
            }
        }
        if (kind == -1)
            pdc_logg_cond(pdc, 3, trc_text, " (%s)\n", pdc_get_keyword(kind, pdc_selector_keylist));
        else
            pdc_logg_cond(pdc, 3, trc_text, " -> U+%04X (%s, GID %d)\n", value,
                          pdc_get_keyword(kind, pdc_selector_keylist), gid);
    }
    else
        pdc_logg_cond(pdc, 3, trc_text, " (%s)\n", pdc_get_keyword(kind, pdc_selector_keylist));

    if (gid != 0 && fnt_is_pua(value))
    {
        // the ToUnicode mapping of the glyph gives back the whole sequence
        pdc_ushort units[4];
        // Each character needs at most two UTF-16 units, hence four in all. U+845B with U+E0100
        // gives 845B DB40 DD00, so k is 3.
        int k = pdc_char32_to_char16(pdc, uv, units, pdc_false);
        k += pdc_char32_to_char16(pdc, vs, units + k, pdc_false);
        if (k > 0)
            fnt_add_glyph_unicodes(font, (pdc_ushort)gid, units, k);
    }
    if (uvout != NULL)
        *uvout = value;
    if (kindout != NULL)
        *kindout = kind;
    return gid;
}

// Returns the number of entries written, which is below n when the buffer fills up. Each entry
// takes six characters, as in "0FE00 ", so a size of 13 holds two and the terminator.
int fnt_get_font_selectorlist(const tt_cmap14 *records, int n, char *text, size_t size)
{
    if (size > 0)
        *text = 0;
    int written = 0;
    size_t used = 0;
    for (int i = 0; i < n && records != NULL; ++i)
    {
        char entry[16];
        int l = snprintf(entry, sizeof entry, "%05X ", records[i].varSelector);
        if (used + (size_t)l + 1 > size)
            break;
        // Copying the terminator too keeps the text complete after every entry; the next entry
        // overwrites it.
        memcpy(text + used, entry, (size_t)l + 1);
        used += (size_t)l;
        ++written;
    }
    return written;
}

// A vs of -1 takes in all records, any other value only the matching one. Both results are -1 when
// nothing was found.
void fnt_get_selector_range(const tt_cmap14 *records, int n, int vs, int *minout, int *maxout)
{
    long lo = 2147483647L, hi = -2147483647L;
    for (int i = 0; i < n && records != NULL; ++i)
    {
        const tt_cmap14 *r = &records[i];
        if (vs != -1 && r->varSelector != (pdc_uint32)vs)
            continue;
        pdc_uint32 mins[2] = {r->defmin, r->nondefmin};
        pdc_uint32 maxs[2] = {r->defmax, r->nondefmax};
        for (int k = 0; k < 2; ++k)
        {
            // A bound of 0 counts as unset, so a record with only non-default mappings does not
            // pull the minimum down to 0.
            if (mins[k] != 0 && (long)mins[k] < lo)
                lo = (long)mins[k];
            if (maxs[k] != 0 && (long)maxs[k] > hi)
                hi = (long)maxs[k];
        }
        if (vs != -1)
            break;
    }
    *minout = lo == 2147483647L ? -1 : (int)lo;
    *maxout = hi == -2147483647L ? -1 : (int)hi;
}
