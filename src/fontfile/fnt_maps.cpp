// Glyph, code and Unicode maps of the font-file record: Unicode values per glyph, the
// direct and interval Unicode-to-glyph tables, glyph-name lookups, byte-code tables of
// an encoding and the Private Use Area allocator.
#include "fontfile/fnt_font.h"

#include <string.h>

#include "core/pdc_logg.h"
#include "core/pdc_sort.h"
#include "core/pdc_util.h"
#include "options/pdc_encoding.h"
#include "options/pdc_glyphname.h"
#include "options/pdc_unicode.h"

// Translates between Unicode values, glyph ids, glyph names and byte codes for one font record.
// Unicode ranges are first appended in the order they arrive; fnt_check_unicode_intervals then
// sorts them, resolves overlaps and sets numcheckedintervals, the part of the table that the
// binary search reads. That check therefore has to run between adding intervals and looking them
// up. fnt_create_encoding builds the byte-code tables on top of the Unicode and glyph-name
// lookups, and may add further intervals itself. In these tables glyph 0 and Unicode 0 mean "no
// mapping".
#define FNT_MAX_UNICODE 0x10FFFF

// True for U+E000 to U+F8FF and for everything from U+F0000 up. There is no upper limit, so
// callers must range-check the value themselves.
pdc_bool fnt_is_pua(int u)
{
    return u >= 0xE000 && (u <= 0xF8FF || u >= 0xF0000);
}

// Sets the Unicode value of one glyph. The counter grows only when an empty slot receives a value
// outside the Private Use Area, so storing the same value again does not count twice. The caller
// must have allocated gid2unicode and keep index within it.
void fnt_set_code_unicode(fnt_font *font, int index, int u)
{
    if (u != 0 && font->gid2unicode[index] == 0 && !fnt_is_pua(u))
        ++font->numnonpuaunis;
    font->gid2unicode[index] = u;
}

// Index of the first gunis entry of gid, or -1.
static int find_gunis(const fnt_font *font, pdc_ushort gid)
{
    // Lower-bound search: hi moves down even on an equal gid, so the result is the first entry of
    // a glyph that has several values in a row.
    int lo = 0, hi = font->numgunis;
    while (lo < hi)
    {
        int mid = lo + (hi - lo) / 2;
        if (font->gunis[mid].gid < gid)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < font->numgunis && font->gunis[lo].gid == gid ? lo : -1;
}

// Adds all values of one glyph in a single step and keeps gunis sorted by gid, which find_gunis
// depends on. A glyph that already has entries is left alone, so the first call for a gid decides
// and its values cannot be extended by a second call.
void fnt_add_glyph_unicodes(fnt_font *font, pdc_ushort gid, const pdc_ushort *values, int n)
{
    if (n <= 0)
        return;
    if (font->gunis != nullptr && find_gunis(font, gid) >= 0)
        return;
    if (font->gunis == nullptr || font->numgunis + n > font->capgunis)
    {
        // Capacity grows by 50, or to the exact need when that is larger: with 50 of 50 used and n
        // = 60, 100 would be too small and 110 is taken.
        font->capgunis += 50;
        if (font->numgunis + n > font->capgunis)
            font->capgunis = font->numgunis + n;
        fnt_realloc_arrays(font, FNT_GUNIS);
    }
    // Glyphs arriving in ascending order are appended at the end without moving anything.
    int pos = font->numgunis;
    if (font->numgunis > 0 && font->gunis[font->numgunis - 1].gid > gid)
    {
        pos = 0;
        // The loop needs no bound because the last entry is known to have a larger gid.
        while (font->gunis[pos].gid <= gid)
            ++pos;
        // The tail moves up by n entries. Source and target can overlap, so memcpy would not do
        // here.
        memmove(&font->gunis[pos + n], &font->gunis[pos],
                (size_t)(font->numgunis - pos) * sizeof(fnt_gunimap));
    }
    for (int k = 0; k < n; ++k)
    {
        font->gunis[pos + k].gid = gid;
        font->gunis[pos + k].uv = values[k];
    }
    font->numgunis += n;

    pdc_core *pdc = font->pdc;
    if (pdc_logg_is_enabled(pdc, 3, trc_text))
    {
        pdc_logg(pdc, "\t\tGID%4d -> U+", gid);
        for (int k = 0; k < n; ++k)
            pdc_logg(pdc, "%04X ", values[k]);
        pdc_logg(pdc, "\n");
    }
}

// Writes the Unicode values of gid to buf and returns the result of the lookup, or 0 when the font
// has no such table. The limit passed on is 8, so buf needs room for eight values.
int fnt_get_glyph_unicodes(fnt_font *font, pdc_ushort gid, pdc_ushort *buf)
{
    if (font->gunis == nullptr || font->numgunis == 0)
        return 0;
    // The cast relies on fnt_gunimap and pdc_code_map having the same layout; change one only
    // together with the other.
    return pdc_unicode_mapping_lookup(font->pdc, gid, (const pdc_code_map *) font->gunis,
                                      font->numgunis, buf, 8);
}

// Cuts the array down to the entries in use, or frees it when there are none. Adding values
// afterwards still works, since fnt_add_glyph_unicodes grows the array again.
void fnt_trim_glyph_unicodes(fnt_font *font)
{
    if (!(font->flags & FNT_GUNIS) || font->numgunis >= font->capgunis)
        return;
    if (font->numgunis == 0)
    {
        pdc_free(font->pdc, font->gunis);
        font->gunis = nullptr;
        font->capgunis = 0;
        return;
    }
    font->capgunis = font->numgunis;
    fnt_realloc_arrays(font, FNT_GUNIS);
}

// Appends or extends an interval of `len` values from u on; the caller has clipped it.
static void append_interval(fnt_font *font, int u, int end, pdc_ushort gid, pdc_bool merge)
{
    fnt_interval *last = font->numintervals > 0 ? &font->intervals[font->numintervals - 1] : nullptr;
    // An interval is extended only if both the value and the glyph continue it. If the last one
    // maps U+0041-U+0043 to 10-12, then U+0044 with glyph 13 extends it, while U+0044 with glyph
    // 20 starts a new one. Extending the last entry does not disturb a sorted table, so the
    // unsorted mark stays untouched.
    if (merge && last != nullptr && u == last->endunicode + 1 &&
        gid == (pdc_ushort)(u + last->startgid - last->startunicode))
    {
        last->endunicode = end;
        return;
    }
    if (font->numintervals >= font->capintervals)
    {
        font->capintervals += 100;
        fnt_realloc_arrays(font, FNT_INTERVALS);
    }
    fnt_interval *iv = &font->intervals[font->numintervals];
    iv->startunicode = u;
    iv->endunicode = end;
    iv->startgid = gid;
    // This makes the next fnt_check_unicode_intervals sort again. Until then the new entry lies
    // beyond numcheckedintervals and find_interval does not see it.
    font->intervals_unsorted = 1;
    pdc_logg_cond(font->pdc, 6, trc_font, "\t\t\t[%d]: U+%04X-U+%04X: %d-%d\n\n", font->numintervals, u,
                  end, gid, gid + (end - u));
    ++font->numintervals;
}

void fnt_add_unicode_interval(fnt_font *font, int u, pdc_ushort gid, pdc_bool merge)
{
    // A glyph the font does not have, or a value beyond Unicode, would index past the
    // per-glyph tables later.
    if (u < 0 || u > FNT_MAX_UNICODE || gid >= font->numglyphs)
        return;
    if (font->unicode2gid != nullptr && u < FNT_NUM_DIRECT_UNICODES)
    {
        // The first glyph given for a value in the direct table stays; later ones are ignored.
        if (font->unicode2gid[u] == 0)
            font->unicode2gid[u] = gid;
    }
    else if (font->intervals != nullptr)
    {
        append_interval(font, u, u, gid, merge);
    }
    // Raised for each accepted value, even when its direct slot was already taken.
    if (u > font->maxunicode)
        font->maxunicode = u;
}

// Maps start..end to consecutive glyphs from startgid on. Only a reversed range returns 0; a group
// that lies wholly outside Unicode or the font is skipped and still returns 1.
int fnt_add_unicode_group(fnt_font *font, pdc_uint32 start, pdc_uint32 end, pdc_uint32 startgid)
{
    if (end < start)
        return 0;
    if (start > FNT_MAX_UNICODE || font->numglyphs <= 0 || startgid >= (pdc_uint32) font->numglyphs)
        return 1;
    if (end > FNT_MAX_UNICODE)
        end = FNT_MAX_UNICODE;
    // Number of glyphs after startgid. With 100 glyphs and startgid 95, room is 4, so
    // U+0041-U+005A is cut to U+0041-U+0045 and ends at glyph 99.
    pdc_uint32 room = (pdc_uint32) font->numglyphs - 1 - startgid;
    if (end - start > room)
        end = start + room;

    // The direct table takes single values; the rest becomes one interval.
    pdc_uint32 u = start;
    if (font->unicode2gid != nullptr)
    {
        for (; u <= end && u < FNT_NUM_DIRECT_UNICODES; ++u)
            fnt_add_unicode_interval(font, (int) u, (pdc_ushort)(startgid + (u - start)), pdc_true);
    }
    // u now stands at the first value the direct table did not take, and the glyph is shifted by
    // the same distance. Without a direct table u is still start and the whole group becomes an
    // interval.
    if (u <= end && font->intervals != nullptr)
    {
        append_interval(font, (int) u, (int) end, (pdc_ushort)(startgid + (u - start)), pdc_true);
        if ((int) end > font->maxunicode)
            font->maxunicode = (int) end;
    }
    return 1;
}

// Orders by start value only. Intervals with equal starts may come out in either order, and
// fnt_check_unicode_intervals settles those by length and glyph id instead.
static int cmp_interval(const void *a, const void *b)
{
    const fnt_interval *x = (const fnt_interval *) a, *y = (const fnt_interval *) b;
    return x->startunicode < y->startunicode ? -1 : x->startunicode > y->startunicode ? 1 : 0;
}

static void logg_interval(pdc_core *pdc, const char *what, int i, const fnt_interval *iv)
{
    pdc_logg(pdc, "\t\t\t\t%s [%3d]: U+%04X-U+%04X: GID%5d", what, i, iv->startunicode, iv->endunicode,
             iv->startgid);
    if (iv->startunicode != iv->endunicode)
        pdc_logg(pdc, "...%d\n", iv->startgid + (iv->endunicode - iv->startunicode));
    else
        pdc_logg(pdc, "\n");
}

// Turns the collected intervals into an ascending table without overlaps, as find_interval
// requires. The work is done in place: kept never exceeds i, so writing does not overtake reading.
void fnt_check_unicode_intervals(fnt_font *font)
{
    pdc_core *pdc = font->pdc;
    if (!(font->flags & FNT_INTERVALS))
        return;
    if (font->numintervals == 0)
    {
        if (font->intervals != nullptr)
        {
            pdc_free(pdc, font->intervals);
            font->intervals = nullptr;
        }
        font->capintervals = 0;
        font->numcheckedintervals = 0;
        font->intervals_unsorted = 0;
        return;
    }
    // Nothing was appended since the last check, so the table is still in order and only the
    // searchable count needs setting.
    if (!font->intervals_unsorted)
    {
        font->numcheckedintervals = font->numintervals;
        return;
    }
    bool trace = pdc_logg_is_enabled(pdc, 5, trc_font);
    fnt_interval *iv = font->intervals;
    pdc_qsort(iv, (size_t) font->numintervals, sizeof *iv, cmp_interval);
    int kept = 0; // iv[kept - 1] is p
    for (int i = 0; i < font->numintervals; ++i)
    {
        fnt_interval c = iv[i];
        if (kept == 0)
        {
            iv[kept++] = c;
            continue;
        }
        fnt_interval *p = &iv[kept - 1];
        int cs = c.startunicode, ce = c.endunicode, ps = p->startunicode, pe = p->endunicode;
        // A gap lies between the two, so c is simply kept.
        if (cs < ps || pe + 1 < cs)
        {
            iv[kept++] = c;
            continue;
        }
        // Both intervals give the same glyph for the same value, so they become one. U+0041-U+0045
        // from glyph 10 and U+0043-U+0048 from glyph 12 fit, since 2 + 10 = 12, and yield
        // U+0041-U+0048.
        if (c.startgid == (pdc_ushort)((cs - ps) + p->startgid))
        {
            if (ce > pe)
                p->endunicode = ce;
            continue;
        }
        // The ranges touch without overlapping but the glyphs do not continue, so both stay.
        if (cs == pe + 1)
        {
            iv[kept++] = c;
            continue;
        }
        // From here on the ranges overlap and disagree about the glyphs. Each outcome below leaves
        // at most one interval for any value.
        if (trace)
        {
            pdc_logg(pdc, "\t\t\trange conflict:\n");
            logg_interval(pdc, "prev", kept - 1, p);
            logg_interval(pdc, "curr", i, &c);
        }
        if (cs == ps)
        {
            // With equal starts the longer interval wins, and with equal ranges the one with the
            // lower glyph id.
            if ((ce == pe && c.startgid < p->startgid) || ce > pe)
            {
                if (trace)
                    pdc_logg(pdc, "\t\t\t\texchange [%d] with [%d]\n", kept - 1, i);
                *p = c;
            }
            else if (trace)
                pdc_logg(pdc, "\t\t\t\tdiscard [%d]\n", i);
        }
        else if (ce == pe)
        {
            if (trace)
                pdc_logg(pdc, "\t\t\t\trange [%d] shortened\n", kept - 1);
            // The later start wins the shared tail: U+0041-U+005A followed by U+0050-U+005A is cut
            // to U+0041-U+004F. It cannot become empty, because cs is greater than ps here.
            p->endunicode = cs - 1;
            iv[kept++] = c;
        }
        else if (trace)
            pdc_logg(pdc, "\t\t\t\tdiscard [%d]\n", i);
    }
    font->numintervals = kept;
    if (kept < font->capintervals)
    {
        font->capintervals = kept;
        fnt_realloc_arrays(font, FNT_INTERVALS);
    }
    font->intervals_unsorted = 0;
    font->numcheckedintervals = kept;
}

// Index of the checked interval that holds u, or -1.
static int find_interval(const fnt_font *font, int u)
{
    if (font->intervals == nullptr)
        return -1;
    // Only checked entries are searched, since the halving needs ascending intervals without
    // overlaps.
    int lo = 0, hi = font->numcheckedintervals;
    while (lo < hi)
    {
        int mid = lo + (hi - lo) / 2;
        const fnt_interval *iv = &font->intervals[mid];
        if (u < iv->startunicode)
            hi = mid;
        else
        {
            lo = mid + 1;
            if (u <= iv->endunicode)
                return mid;
        }
    }
    return -1;
}

// Returns the glyph of u, or 0 if there is none. The direct table is asked first, and an empty
// slot there falls through to the intervals.
pdc_ushort fnt_unicode2gid(fnt_font *font, int u)
{
    pdc_ushort gid = 0;
    if (font->unicode2gid != nullptr && u >= 0 && u < FNT_NUM_DIRECT_UNICODES &&
        font->unicode2gid[u] != 0)
        gid = font->unicode2gid[u];
    else
    {
        int i = find_interval(font, u);
        if (i >= 0)
        {
            const fnt_interval *iv = &font->intervals[i];
            // The distance from the start of the interval is added to its first glyph: with U+0391
            // at glyph 200, U+0395 gives 204.
            gid = (pdc_ushort)(u - iv->startunicode + iv->startgid);
        }
    }
    // Tables filled elsewhere may still name glyphs the font does not have.
    return gid < font->numglyphs ? gid : 0;
}

// Sort record that keeps the glyph id next to its name while fnt_glyphname2gid builds the index.
struct fnt_namedglyph
{
    pdc_ushort gid;
    const char *name;
};

// Null names sort before all others, so glyphs without a name can stay in the index without
// breaking the search.
static int cmp_glyphnames(const char *a, const char *b)
{
    if (a == nullptr)
        return b == nullptr ? 0 : -1;
    if (b == nullptr)
        return 1;
    return strcmp(a, b); // strcmp compares unsigned bytes
}

static int cmp_namedglyph(const void *a, const void *b)
{
    return cmp_glyphnames(((const fnt_namedglyph *) a)->name, ((const fnt_namedglyph *) b)->name);
}

// Returns the glyph with this name, or -1. Glyph 0 is a valid result, so callers must not treat it
// as a failure. If several glyphs share the name, the one the search meets first is returned.
int fnt_glyphname2gid(fnt_font *font, const char *name)
{
    static const char fn[] = "fnt_glyphname2gid";
    pdc_core *pdc = font->pdc;
    if (font->glyphnames == nullptr)
        return -1;
    // The name-ordered index is built on the first call and then reused. It reflects the order of
    // the names at that moment, so names should be in place before the first lookup.
    if (font->glyphname_index == nullptr && font->numglyphs > 0)
    {
        size_t n = (size_t) font->numglyphs;
        fnt_namedglyph *list = (fnt_namedglyph *) pdc_malloc_tmp(
            pdc, pdc_mul_size(pdc, n, sizeof *list, fn), fn, nullptr, nullptr);
        for (size_t i = 0; i < n; ++i)
        {
            list[i].gid = (pdc_ushort) i;
            list[i].name = font->glyphnames[i];
        }
        pdc_qsort(list, n, sizeof *list, cmp_namedglyph);
        fnt_alloc_arrays(font, FNT_GLYPHNAME_INDEX);
        for (size_t i = 0; i < n; ++i)
            font->glyphname_index[i] = list[i].gid;
        pdc_free_tmp(pdc, list);
    }
    if (name == nullptr || font->numglyphs < 1)
        return -1;
    int lo = 0, hi = font->numglyphs;
    while (lo < hi)
    {
        int mid = lo + (hi - lo) / 2;
        pdc_ushort gid = font->glyphname_index[mid];
        int c = cmp_glyphnames(name, font->glyphnames[gid]);
        if (c == 0)
            return gid;
        if (c > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

// Returns -1 for an unknown name, but 0 for a known glyph that has no Unicode value.
int fnt_glyphname2unicode(fnt_font *font, const char *name)
{
    int gid = fnt_glyphname2gid(font, name);
    if (gid < 0 || font->gid2unicode == nullptr)
        return -1;
    return font->gid2unicode[gid];
}

// Stores a glyph name of a code: an owned copy when the record owns those texts.
static void set_code_glyphname(fnt_font *font, int code, const char *name)
{
    if (font->flags & FNT_CODE2GLYPHNAME_OWNED)
    {
        // The copy is made before the old text is freed, because name may point to that very text.
        char *copy = name ? fnt_strdup_name(font->pdc, name) : nullptr;
        if (font->code2glyphname[code] != nullptr)
            pdc_free(font->pdc, font->code2glyphname[code]);
        font->code2glyphname[code] = copy;
    }
    else
        font->code2glyphname[code] = const_cast<char *>(name);
}

// Fills the byte-code tables from the font's encoding vector. With code2unicode present, values
// and names are just copied and the result counts codes; otherwise each code is resolved to a
// glyph and the result counts distinct glyphs. Code 0 is left out, and 0 is also returned when
// there is no encoding.
int fnt_create_encoding(fnt_font *font)
{
    pdc_core *pdc = font->pdc;
    pdc_encoding_vector *ev = pdc_get_encoding_vector(pdc, font->enc);
    if (ev == nullptr)
        return 0;
    pdc_set_encoding_glyphnames(pdc, font->enc);
    pdc_logg_cond(pdc, 3, trc_font, "\n\t\t%s: Create font encoding \"%s\":\n", font->name ? font->name : "",
                  ev->apiname ? ev->apiname : "");
    bool clientenc = (ev->flags & PDC_ENC_USER) != 0;
    int count = 0;
    for (int c = 1; c < 256; ++c)
    {
        int u = ev->codes[c];
        const char *g = ev->chars[c];
        if (u == 0)
            continue;
        if (font->code2unicode != nullptr)
        {
            font->code2unicode[c] = u;
            if (font->code2glyphname != nullptr)
                set_code_glyphname(font, c, g);
            ++count;
            continue;
        }
        int gid = 0;
        bool update = false;
        // C0 controls, DEL and C1 controls get no glyph, unless the encoding has the PDC_ENC_USER
        // flag or the font is Type 3.
        bool control = u < 0x20 || (u >= 0x7F && u <= 0x9F);
        if (!control || clientenc || font->m.type == fnt_Type3)
        {
            // The order of attempts matters: Unicode value, glyph name, approximate Unicode, and
            // last the Private Use value. Such a value has no fixed meaning, so the glyph name is
            // given priority over it.
            bool pua = fnt_is_pua(u);
            if (!pua)
                gid = fnt_unicode2gid(font, u);
            if (gid == 0 && g != nullptr && *g != 0 && strcmp(g, ".notdef") != 0)
            {
                int named = fnt_glyphname2gid(font, g);
                // Leaves out both -1 for "not found" and glyph 0.
                if (named >= 1)
                {
                    gid = named;
                    int old = font->gid2unicode ? font->gid2unicode[gid] : 0;
                    // The glyph was found by name and has no value outside the Private Use Area so
                    // far, so u is recorded for it below.
                    if (!pua && (old == 0 || fnt_is_pua(old)))
                    {
                        update = true;
                        if (font->flags & FNT_GUNIS)
                        {
                            pdc_ushort uv = (pdc_ushort) u;
                            fnt_add_glyph_unicodes(font, (pdc_ushort) gid, &uv, 1);
                        }
                    }
                }
            }
            if (gid == 0)
            {
                pdc_ushort approx[8];
                // A replacement is used only when it is a single value; a sequence cannot be shown
                // by one glyph.
                if (pdc_get_approx_unicodes(pdc, u, approx) == 1)
                    gid = fnt_unicode2gid(font, approx[0]);
            }
            if (gid == 0 && pua)
                gid = fnt_unicode2gid(font, u);
        }
        if (gid == 0 || gid >= font->numglyphs)
        {
            if (pdc_logg_is_enabled(pdc, 5, trc_font))
            {
                pdc_logg(pdc, "\t\tcode%4d: GID not found for U+%04X", c, u);
                if (g != nullptr)
                    pdc_logg(pdc, " \"%s\"", g);
                pdc_logg(pdc, "\n");
            }
            continue;
        }
        font->code2gid[c] = (pdc_ushort) gid;
        // The first code of a glyph is kept. If codes 32 and 160 both reach glyph 3, gid2code[3]
        // is 32 and the glyph counts once, while code2gid is set for both. Zero can mean "empty"
        // because code 0 is not processed.
        if (font->gid2code[gid] == 0)
        {
            font->gid2code[gid] = (pdc_byte) c;
            ++count;
        }
        // Lets later Unicode lookups find the glyph that only its name revealed. A value that goes
        // to the intervals is found only after the next fnt_check_unicode_intervals.
        if (update && (font->flags & FNT_UNICODE2GID) && (font->flags & FNT_INTERVALS))
            fnt_add_unicode_interval(font, u, (pdc_ushort) gid, pdc_false);
        if (pdc_logg_is_enabled(pdc, 3, trc_font))
        {
            int gu = font->gid2unicode ? font->gid2unicode[gid] : 0;
            pdc_logg(pdc, "\t\tcode%4d: GID%5d -> U+%04X", c, gid, gu);
            if (gu != u)
                pdc_logg(pdc, " (U+%04X)", u);
            if (g != nullptr)
                pdc_logg(pdc, " \"%s\"", g);
            pdc_logg(pdc, "\n");
        }
    }
    return count;
}

// Names glyph 0 ".notdef". An owned name table gets its own copy, which can be freed later; a
// borrowed one gets the shared constant text, which must not be freed.
void fnt_set__notdef(fnt_font *font)
{
    if (font->glyphnames == nullptr || font->numglyphs < 1)
        return;
    if (font->flags & FNT_GLYPHNAMES_OWNED)
    {
        char *copy = pdc_strdup(font->pdc, ".notdef");
        if (font->glyphnames[0] != nullptr)
            pdc_free(font->pdc, font->glyphnames[0]);
        font->glyphnames[0] = copy;
    }
    else
        font->glyphnames[0] = const_cast<char *>(pdc_get_notdef_glyphname());
}

// Marks a value as taken in a bitmap with one bit per value: FNT_PUA_START + 10 is bit 2 of byte
// 1. Values outside the block are ignored.
void fnt_set_pua_used(fnt_font *font, int u)
{
    if (u >= FNT_PUA_START && u < 0xF900)
    {
        int bit = u - FNT_PUA_START;
        font->puaused[bit / 8] |= (pdc_byte)(1u << (bit % 8));
    }
}

// Hands out an unused Private Use value, or -1 when all are gone. The search resumes at nextpua,
// which must not start below FNT_PUA_START, as it is used to index the bitmap. Values from U+F600
// to U+F8FF are not handed out.
int fnt_get_next_pua(fnt_font *font)
{
    int u = font->nextpua;
    if (u <= 0xF8FF)
    {
        for (; u < 0xF600; ++u)
        {
            int bit = u - FNT_PUA_START;
            if (!(font->puaused[bit / 8] & (1u << (bit % 8))))
            {
                fnt_set_pua_used(font, u);
                font->nextpua = u + 1;
                return u;
            }
        }
        // The lower block is used up; go on with plane 15, where the intervals instead of the
        // bitmap tell what is taken.
        u = 0xF0000;
    }
    else if (u < 0xF0000)
        u = 0xF0000;

    // Planes 15 and 16: values the font maps already are skipped, the two noncharacters
    // at the end of each plane are never handed out.
    for (;;)
    {
        // U+FFFFE, for example, becomes U+100000.
        if ((u & 0xFFFF) >= 0xFFFE)
            u = (u | 0xFFFF) + 1;
        if (u > 0x10FFFD)
        {
            // This value leads straight back to the -1 on each later call.
            font->nextpua = 0x10FFFE;
            return -1;
        }
        int i = find_interval(font, u);
        if (i < 0)
            break;
        // Skips the whole interval at once. The loop then repeats the tests, as the new value may
        // be a noncharacter or start another interval.
        u = font->intervals[i].endunicode + 1;
    }
    font->nextpua = u + 1;
    return u;
}
