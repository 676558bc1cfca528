// Built-in metrics of the standard and standard CJK fonts: the descriptor values, the
// lookups by name, and filling a font-file record from them. The glyph tables are generated
// (fnt_corefont_data.cpp).
#include "fontfile/fnt_corefont.h"

#include <stdlib.h>
#include <string.h>

#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "fontfile/fnt_cmap.h"

// Maps a font name to a small integer code and uses that code as an index into parallel tables, so
// name, short name, metric record and glyph table of one standard font share a position. The CJK
// fonts are found by a linear search on the name instead. Both paths meet in copy_metric, which
// fills the metric part of a font record; the fuller variants then attach glyph data. For CJK
// fonts the widths are unpacked from text, which needs the font name and the CID count to be set
// in the record first.
const pdc_keyword_entry fnt_base14_names[] = {
    {"Courier", 0},         {"Courier-Bold", 1},      {"Courier-Oblique", 2},       {"Courier-BoldOblique", 3},
    {"Helvetica", 4},       {"Helvetica-Bold", 5},    {"Helvetica-Oblique", 6},     {"Helvetica-BoldOblique", 7},
    {"Symbol", 8},          {"Times-Roman", 9},       {"Times-Bold", 10},           {"Times-Italic", 11},
    {"Times-BoldItalic", 12}, {"ZapfDingbats", 13},   {nullptr, 0},
};
// The codes must agree with fnt_base14_names, because a code found in one table is looked up in
// the other: "Helvetica-Bold" gives 5, and 5 gives "HeBo" here. The null row ends the table.
const pdc_keyword_entry fnt_abb_base14_names[] = {
    {"Cour", 0}, {"CoBo", 1}, {"CoOb", 2}, {"CoBO", 3}, {"Helv", 4}, {"HeBo", 5}, {"HeOb", 6}, {"HeBO", 7},
    {"Symb", 8}, {"TiRo", 9}, {"TiBo", 10}, {"TiIt", 11}, {"TiBI", 12}, {"ZaDb", 13}, {nullptr, 0},
};
// Alternative names carrying the code of the standard font that stands in for them, so
// "Arial,Bold" shares 5 with "Helvetica-Bold". The italic forms of Symbol and ZapfDingbats map to
// the plain fonts, as those have no slanted version in the standard table.
const pdc_keyword_entry fnt_alt_base14_names[] = {
    {"CourierNew", 0},           {"CourierNew,Bold", 1},         {"CourierNew,Italic", 2},
    {"CourierNew,BoldItalic", 3}, {"Arial", 4},                  {"Arial,Bold", 5},
    {"Arial,Italic", 6},         {"Arial,BoldItalic", 7},        {"Symbol,Italic", 8},
    {"TimesNewRoman", 9},        {"TimesNewRoman,Bold", 10},     {"TimesNewRoman,Italic", 11},
    {"TimesNewRoman,BoldItalic", 12}, {"ZapfDingbats,Italic", 13}, {nullptr, 0},
};

// {name, flags, type, collection, italic angle, fixed pitch, bbox, underline position and
// thickness, cap height, x height, ascender, descender, StdVW, StdHW, default width}
#define FNT_METRIC(n, fl, ty, cc, ia, fp, x0, y0, x1, y1, up, ut, ch, xh, as, de, vw, hw, dw)             \
    {(char *) n, fl, ty, cc, ia, fp, x0, y0, x1, y1, up, ut, ch, xh, as, de, vw, hw, dw}

// clang-format off
static const fnt_font_metric core_metrics[FNT_NUM_CORE_FONTS] = {
    FNT_METRIC("Courier", 35, 1, 0, 0, 1, -56, -250, 678, 857, -198, 52, 573, 435, 627, -373, 109, 0, 600),
    FNT_METRIC("Courier-Bold", 262179, 1, 0, 0, 1, -88, -250, 697, 854, -198, 52, 573, 435, 627, -373, 166, 0, 600),
    FNT_METRIC("Courier-Oblique", 99, 1, 0, -11, 1, -48, -250, 748, 857, -198, 52, 573, 435, 627, -373, 109, 0, 600),
    FNT_METRIC("Courier-BoldOblique", 262243, 1, 0, -11, 1, -48, -250, 757, 854, -198, 52, 573, 435, 627, -373, 166, 0, 600),
    FNT_METRIC("Helvetica", 32, 1, 0, 0, 0, -665, -325, 2028, 1037, -106, 73, 718, 523, 718, -207, 88, 0, 250),
    FNT_METRIC("Helvetica-Bold", 262176, 1, 0, 0, 0, -628, -376, 2000, 1010, -106, 105, 718, 532, 718, -207, 166, 0, 250),
    FNT_METRIC("Helvetica-Oblique", 96, 1, 0, -12, 0, -517, -325, 1082, 998, -106, 73, 718, 523, 718, -207, 88, 0, 250),
    FNT_METRIC("Helvetica-BoldOblique", 262240, 1, 0, -12, 0, -560, -376, 1157, 1000, -106, 105, 718, 532, 718, -207, 166, 0, 250),
    FNT_METRIC("Symbol", 4, 1, 0, 0, 0, -180, -293, 1090, 1010, -100, 50, 700, 0, 800, -200, 85, 0, 250),
    FNT_METRIC("Times-Roman", 32, 1, 0, 0, 0, -568, -307, 2000, 1007, -109, 49, 662, 450, 683, -217, 88, 0, 250),
    FNT_METRIC("Times-Bold", 262176, 1, 0, 0, 0, -558, -307, 2000, 1026, -109, 95, 676, 461, 683, -217, 166, 0, 250),
    FNT_METRIC("Times-Italic", 96, 1, 0, -16.333, 0, -498, -307, 1120, 1023, -109, 49, 653, 441, 683, -217, 88, 0, 250),
    FNT_METRIC("Times-BoldItalic", 262240, 1, 0, -16.333, 0, -547, -307, 1206, 1032, -109, 95, 669, 462, 683, -217, 166, 0, 250),
    FNT_METRIC("ZapfDingbats", 4, 1, 0, 0, 0, -1, -143, 981, 820, -100, 50, 700, 0, 800, -200, 90, 0, 250),
};

// Indexed directly by the codes of fnt_base14_names, as is fnt_corefont_glyphtab. Reordering rows
// in one table without the others would pair a name with another font's metrics.
const fnt_font_metric *const fnt_corefont_metrics[FNT_NUM_CORE_FONTS] = {
    &core_metrics[0], &core_metrics[1], &core_metrics[2],  &core_metrics[3],  &core_metrics[4],
    &core_metrics[5], &core_metrics[6], &core_metrics[7],  &core_metrics[8],  &core_metrics[9],
    &core_metrics[10], &core_metrics[11], &core_metrics[12], &core_metrics[13],
};

// Row order carries no code here, since the rows are searched by name. The collection column is
// negative in the first two rows; fnt_get_cid_metrics hands that sign on, while the functions
// filling a font record remove it. A collection of 0 must not be used, because 0 is the answer for
// an unknown name.
const fnt_font_metric fnt_cid_metrics[FNT_NUM_CID_FONTS] = {
    FNT_METRIC("HeiseiKakuGo-W5", 4, 6, -1, 0, 1, -92, -250, 1010, 922, -100, 50, 737, 553, 752, -221, 114, 0, 1000),
    FNT_METRIC("HeiseiMin-W3", 6, 6, -1, 0, 1, -123, -257, 1001, 910, -100, 50, 709, 450, 723, -241, 69, 0, 1000),
    FNT_METRIC("HYGoThic-Medium", 6, 6, 4, 0, 1, -6, -145, 1003, 880, -100, 50, 737, 553, 752, -271, 58, 0, 1000),
    FNT_METRIC("HYSMyeongJo-Medium", 6, 6, 4, 0, 1, 0, -148, 1001, 880, -100, 50, 737, 553, 752, -271, 58, 0, 1000),
    FNT_METRIC("MHei-Medium", 6, 6, 3, 0, 1, -45, -250, 1015, 887, -100, 50, 737, 553, 752, -271, 58, 0, 1000),
    FNT_METRIC("MSung-Light", 6, 6, 3, 0, 1, -160, -259, 1015, 888, -100, 50, 737, 553, 752, -271, 58, 0, 1000),
    FNT_METRIC("STSong-Light", 4, 6, 2, 0, 1, -250, -143, 600, 857, -100, 50, 857, 599, 857, -143, 91, 91, 1000),
    FNT_METRIC("HYSMyeongJoStd-Medium-Acro", 6, 6, 4, 0, 1, -28, -148, 1001, 880, -100, 50, 737, 553, 752, -271, 58, 0, 1000),
    FNT_METRIC("KozMinPro-Regular-Acro", 6, 6, 1, 0, 1, -195, -272, 1110, 1075, -100, 50, 737, 553, 752, -271, 58, 0, 1000),
    FNT_METRIC("MSungStd-Light-Acro", 6, 6, 3, 0, 1, -160, -249, 1015, 1071, -100, 50, 737, 553, 752, -271, 58, 0, 1000),
    FNT_METRIC("STSongStd-Light-Acro", 6, 6, 2, 0, 1, -134, -254, 1001, 905, -100, 50, 737, 535, 752, -271, 58, 0, 1000),
    FNT_METRIC("AdobeMingStd-Light-Acro", 6, 6, 3, 0, 1, -38, -121, 1002, 1002, -75, 50, 731, 466, 880, -120, 71, 0, 1000),
    FNT_METRIC("AdobeMyungjoStd-Medium-Acro", 6, 6, 4, 0, 1, -28, -148, 1001, 1001, -75, 50, 719, 478, 880, -120, 109, 0, 1000),
    FNT_METRIC("AdobeSongStd-Light-Acro", 6, 6, 2, 0, 1, -134, -254, 1001, 1001, -75, 50, 626, 416, 880, -120, 71, 0, 1000),
    FNT_METRIC("KozGoPro-Medium-Acro", 6, 6, 1, 0, 1, -149, -374, 1254, 1008, -75, 50, 763, 549, 880, -120, 109, 0, 1000),
    FNT_METRIC("KozGoPro-Medium", 6, 6, 1, 0, 1, -149, -374, 1254, 1008, -75, 50, 763, 549, 880, -120, 109, 0, 1000),
    FNT_METRIC("KozMinProVI-Regular", 6, 6, 1, 0, 1, -437, -340, 1144, 1317, -75, 50, 742, 503, 880, -120, 87, 0, 1000),
    FNT_METRIC("AdobeMyungjoStd-Medium", 6, 6, 4, 0, 1, -28, -148, 1001, 880, -100, 50, 719, 478, 880, -120, 109, 0, 1000),
    FNT_METRIC("AdobeSongStd-Light", 6, 6, 2, 0, 1, -134, -254, 1001, 905, -100, 50, 626, 416, 880, -120, 71, 0, 1000),
    FNT_METRIC("AdobeMingStd-Light", 6, 6, 3, 0, 1, -38, -121, 1002, 918, -75, 50, 731, 466, 880, -120, 71, 0, 1000),
};
// clang-format on
#undef FNT_METRIC

// ---- names -----------------------------------------------------------------------------------

int fnt_is_base14_fontname(const char *name)
{
    // Code 0 is a valid result (Courier), so the test has to be against PDC_KEY_NOTFOUND and not
    // against zero.
    return name != nullptr && pdc_get_keycode(name, fnt_base14_names) != PDC_KEY_NOTFOUND;
}

int fnt_is_alt_base14_fontname(const char *name)
{
    return name != nullptr && pdc_get_keycode(name, fnt_alt_base14_names) != PDC_KEY_NOTFOUND;
}

// Turns a standard or alternative name into the spelling used in fnt_base14_names, or returns null
// if neither table knows it. "Arial,Bold" is missing from the first table, has code 5 in the
// second, and so yields "Helvetica-Bold".
const char *fnt_get_base14_stdname(const char *name)
{
    if (name == nullptr)
        return nullptr;
    const char *std = pdc_find_keyword_ci(name, fnt_base14_names);
    if (std != nullptr)
        return std;
    int code = pdc_get_keycode(name, fnt_alt_base14_names);
    return code == PDC_KEY_NOTFOUND ? nullptr : pdc_get_keyword(code, fnt_base14_names);
}

// Accepts names of the standard table alone: "Times-Bold" has code 10 and gives "TiBo", but
// "TimesNewRoman,Bold" gives null. An alternative name has to go through fnt_get_base14_stdname
// first.
const char *fnt_get_base14_fontname(const char *name)
{
    int code = name ? pdc_get_keycode(name, fnt_base14_names) : PDC_KEY_NOTFOUND;
    return code == PDC_KEY_NOTFOUND ? nullptr : pdc_get_keyword(code, fnt_abb_base14_names);
}

// ---- filling records ----------------------------------------------------------------------

// Replaces an owned text by a copy of `text`; the old one stays when the copy fails.
static void replace_text(pdc_core *pdc, char **slot, const char *text)
{
    // The copy is made before the old text is freed, which also keeps the call valid when `text`
    // is the very string held in the slot.
    char *copy = pdc_strdup(pdc, text);
    if (*slot != nullptr)
        pdc_free(pdc, *slot);
    *slot = copy;
}

// Copies a built-in metric record with an owned copy of its name; with `names` also the
// font name and the family name (the name up to its first '-'). The static name never
// reaches the record, so that a failed copy leaves nothing its cleanup cannot free.
static void copy_metric(fnt_font *font, const fnt_font_metric *m, bool names)
{
    pdc_core *pdc = font->pdc;
    // Duplicated before the old metrics are cleaned up, so a failure here leaves the record as it
    // was.
    char *name = pdc_strdup(pdc, m->name);
    fnt_cleanup_font_metric(pdc, &font->m);
    // The structure copy brings in the pointer to the static name for a moment; the next statement
    // replaces it with the owned copy before anything else can run.
    font->m = *m;
    font->m.name = name;
    if (!names)
        return;
    replace_text(pdc, &font->name, name);
    replace_text(pdc, &font->familyname, name);
    // Cutting in place is possible because familyname is a separate copy from name. "Times-Roman"
    // becomes "Times", while "Courier" has no dash and stays whole.
    char *dash = strchr(font->familyname, '-');
    if (dash != nullptr)
        *dash = 0;
}

// Sets up a complete standard font: metrics, names, glyph arrays and, if `kerning` is nonzero, the
// kerning pairs. Returns 1 on success; a null or unknown name returns 0 with the record untouched.
int fnt_get_core_metrics(fnt_font *font, const char *name, int kerning)
{
    int code = name ? pdc_get_keycode(name, fnt_base14_names) : PDC_KEY_NOTFOUND;
    if (code == PDC_KEY_NOTFOUND)
        return 0;
    copy_metric(font, fnt_corefont_metrics[code], true);
    const fnt_corefont_glyphs *g = &fnt_corefont_glyphtab[code];
    // These bits mark arrays the record owns; fnt_init_cid_font, for one, frees gid2width only
    // while its bit is set. The pointers assigned below lead into the shared glyph table, so the
    // bits must be off or cleanup would free static data.
    font->flags &= ~(FNT_GID2WIDTH | FNT_GID2UNICODE | FNT_GID2CODE | FNT_KERNPAIRS);
    font->numglyphs = g->numglyphs;
    // The casts merely fit the field types. The arrays are shared by every font record using this
    // standard font and must not be written through these pointers.
    font->gid2width = const_cast<pdc_ushort *>(g->widths);
    font->gid2unicode = const_cast<int *>(g->unicodes);
    if (g->codes != nullptr)
        font->gid2code = const_cast<pdc_byte *>(g->codes);
    if (kerning && g->kernpairs != nullptr)
    {
        font->kernpairs = const_cast<fnt_kernpair *>(g->kernpairs);
        font->numkernpairs = g->numkernpairs;
        // Capacity equals the count, so the borrowed array shows no spare room for further pairs.
        font->capkernpairs = g->numkernpairs;
        fnt_index_kernpairs(font);
    }
    font->weight = fnt_stemv2weight(font->m.StdVW);
    font->isstdfont = 1;
    font->issymbfont = (font->m.flags & FNT_SYMBOL) ? 1 : 0;
    return 1;
}

// Replaces the metric part alone: the font's name, family name, glyph arrays and weight keep their
// values, unlike in fnt_get_core_metrics.
int fnt_get_core_metric_values(fnt_font *font, const char *name)
{
    int code = name ? pdc_get_keycode(name, fnt_base14_names) : PDC_KEY_NOTFOUND;
    if (code == PDC_KEY_NOTFOUND)
        return 0;
    copy_metric(font, fnt_corefont_metrics[code], false);
    return 1;
}

// Exact, case-sensitive search; a null name ends the loop at once and gives null. `index` is
// optional and is written only on a match.
static const fnt_font_metric *find_cid_metric(const char *name, int *index)
{
    for (int i = 0; name != nullptr && i < FNT_NUM_CID_FONTS; ++i)
        if (strcmp(fnt_cid_metrics[i].name, name) == 0)
        {
            if (index)
                *index = i;
            return &fnt_cid_metrics[i];
        }
    return nullptr;
}

// Returns the collection with its sign as stored, so "HeiseiMin-W3" gives -1, and 0 for a name not
// in the table.
int fnt_get_cid_metrics(const char *name)
{
    const fnt_font_metric *m = find_cid_metric(name, nullptr);
    return m ? m->charcoll : 0;
}

int fnt_get_cid_metric_values(fnt_font *font, const char *name)
{
    const fnt_font_metric *m = find_cid_metric(name, nullptr);
    if (m == nullptr)
        return 0;
    copy_metric(font, m, false);
    // The record holds the plain collection number, so -1 from the table becomes 1.
    font->m.charcoll = abs(font->m.charcoll);
    return 1;
}

// Sets up a complete CJK font with an owned width array. The steps depend on each other: the name
// selects the width text, the collection gives the CID count, and the count bounds the writes into
// the array. Returns 0 without changes for an unknown name.
int fnt_init_cid_font(fnt_font *font, const char *name)
{
    const fnt_font_metric *m = find_cid_metric(name, nullptr);
    if (m == nullptr)
        return 0;
    copy_metric(font, m, true);
    font->m.charcoll = abs(font->m.charcoll);
    font->weight = fnt_stemv2weight(font->m.StdVW);
    font->isstdfont = 1;
    // CIDs start at 0, so the highest one plus one is the number of entries needed.
    int n = fnt_get_maxcid(font->m.charcoll, -1) + 1;
    // An array without the ownership bit may be a shared one left by fnt_get_core_metrics, so it
    // is dropped without being freed.
    if (font->gid2width != nullptr && (font->flags & FNT_GID2WIDTH))
        pdc_free(font->pdc, font->gid2width);
    font->gid2width = nullptr;
    font->numglyphs = n;
    font->numcids = n;
    fnt_alloc_arrays(font, FNT_GID2WIDTH);
    fnt_parse_cid_widths(font);
    return 1;
}

// The search uses font->name, not the name in the metrics, so the font must have been named
// before. Returns null if there is no match.
const char *const *fnt_get_cid_widths(const fnt_font *font)
{
    for (int i = 0; font->name != nullptr && i < FNT_NUM_CID_FONTS; ++i)
        if (strcmp(fnt_cid_width_arrays[i].name, font->name) == 0)
            return fnt_cid_width_arrays[i].pieces;
    return nullptr;
}

// Sets the widths of CIDs first..last (clipped to the table) and returns last + 1.
static long set_widths(fnt_font *font, long first, long last, int width)
{
    // Clipping covers both ends, and an empty range such as 5..4 writes nothing. The return value
    // ignores the clipping, so the caller's position still follows the text.
    for (long c = first < 0 ? 0 : first; c <= last && c < font->numcids; ++c)
        font->gid2width[c] = (pdc_ushort) width;
    return last + 1;
}

// Expands the width text into gid2width. It has two forms: a first CID with a bracketed list, and
// first, last, width for a range; CIDs not mentioned get 1000. With 20 CIDs, "1[278 300]10 12 500"
// sets CID 0 to 1000, 1 to 278, 2 to 300, 3..9 to 1000, 10..12 to 500 and 13..19 to 1000. Entries
// must ascend, since a later gap fill would overwrite widths set ahead of it.
void fnt_parse_cid_widths(fnt_font *font)
{
    const char *const *pieces = fnt_get_cid_widths(font);
    if (pieces == nullptr || font->gid2width == nullptr)
        return;
    // Next CID without a width. It lives outside the loop over the pieces, as do the list state
    // and the pending numbers, so a list or range may continue in the next piece; a single number
    // may not, because strtol stops at the end of the string.
    long cid = 0;
    bool inlist = false;
    long pending[2];
    int npending = 0; // numbers of a range read so far
    for (int p = 0; p < 4; ++p)
    {
        for (const char *s = pieces[p]; *s;)
        {
            while (*s == ' ' || *s == '\n')
                ++s;
            if (*s == 0)
                break;
            char *end;
            if (inlist)
            {
                long w = strtol(s, &end, 10);
                // strtol leaves `end` at the start when it finds no digits; stepping over one
                // character keeps the loop from standing still.
                if (end == s)
                {
                    ++s; // not a number: skipped
                    continue;
                }
                cid = set_widths(font, cid, cid, (int) w);
                s = end;
                // The bracket is recognised only directly after a width, with no space between
                // them.
                if (*s == ']')
                {
                    inlist = false;
                    ++s;
                }
                continue;
            }
            long v = strtol(s, &end, 10);
            if (end == s)
            {
                ++s;
                continue;
            }
            s = end;
            // Tells the two forms apart: a number touching '[' is the first CID of a list, any
            // other belongs to a range.
            if (*s == '[')
            {
                // Fills the gap before the list and returns v, the CID of its first width. If v
                // equals cid there is no gap and nothing is written.
                cid = set_widths(font, cid, v - 1, 1000);
                inlist = true;
                ++s;
                continue;
            }
            if (npending < 2)
            {
                pending[npending++] = v;
                continue;
            }
            // Reached with the third number, the width, while the two pending ones are the first
            // and last CID. The result is ignored because the next call sets the position.
            set_widths(font, cid, pending[0] - 1, 1000);
            cid = set_widths(font, pending[0], pending[1], (int) v);
            npending = 0;
        }
    }
    // CIDs after the last entry get the default too, so the whole array is defined.
    set_widths(font, cid, font->numcids - 1, 1000);
    // Asked once up front, so the loop over all CIDs is skipped unless this trace level is on.
    if (pdc_logg_is_enabled(font->pdc, 5, trc_font))
        for (int c = 0; c < font->numcids; ++c)
            pdc_logg(font->pdc, "\t\t\tCID width[%d]: %d\n", c, font->gid2width[c]);
}
