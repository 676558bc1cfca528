// Kerning pairs, font names, font types and weights, estimates of missing descriptor values
// and the trace dumps of a font-file record.
#include "fontfile/fnt_font.h"

#include <math.h>
#include <string.h>

#include "core/pdc_logg.h"
#include "core/pdc_sort.h"
#include "core/pdc_util.h"
#include "options/pdc_glyphname.h"
#include "options/pdc_resource.h"

// Supplies kerning amounts, font names, type and weight conversions, and default metrics for a
// font record, and writes the record to the trace log. Kerning pairs are collected with
// fnt_add_kernpair, then fnt_sort_kernpairs orders them, removes duplicates and builds the lookup
// index. Adding a pair drops that index, so sorting has to follow the last addition before
// fnt_get_kernvalue can find pairs reliably. The lookup uses the hash table while it still belongs
// to the current pair array, and otherwise searches the sorted pairs. The names and metrics
// functions change the record directly, while the dump functions only read it.
const pdc_keyword_entry fnt_fonttype_pdfkeylist[] = {
    {"Type0", 0},          {"Type1", 1},         {"MMType1", 2},         {"TrueType", 3},
    {"CIDFontType2", 4},   {"Type1C", 5},        {"CIDFontType0", 6},    {"CIDFontType0C", 7},
    {"OpenType", 8},       {"OpenType", 9},      {"Type3", 10},          {"(unknown)", 11},
    {"*", 12},             {nullptr, 0},
};

// Readable names for the same codes as in the list above; both lists must stay in step.
const pdc_keyword_entry fnt_fonttype_descrkeylist[] = {
    {"Composite", 0},       {"Type 1", 1},       {"Multiple Master", 2}, {"TrueType", 3},
    {"TrueType (CID)", 4},  {"Type 1 CFF", 5},   {"Type 1 (CID)", 6},    {"Type 1 CFF (CID)", 7},
    {"OpenType", 8},        {"OpenType", 9},     {"Type 3", 10},         {"(unknown)", 11},
    {nullptr, 0},
};

// Several names share one weight, such as "Normal", "Regular" and the empty text for 400. The
// hundreds are also accepted as digits.
const pdc_keyword_entry fnt_fontweight_keylist[] = {
    {"None", 0},       {"Thin", 100},     {"Extralight", 200}, {"Ultralight", 200}, {"Light", 300},
    {"Normal", 400},   {"Regular", 400},  {"", 400},           {"Medium", 500},     {"Semibold", 600},
    {"Semi", 600},     {"Demibold", 600}, {"Demi ", 600},      {"Bold", 700},       {"Extrabold", 800},
    {"Extra", 800},    {"Ultrabold", 800}, {"Heavy", 900},     {"Black", 900},      {"0", 0},
    {"100", 100},      {"200", 200},      {"300", 300},        {"400", 400},        {"500", 500},
    {"600", 600},      {"700", 700},      {"800", 800},        {"900", 900},        {nullptr, 0},
};

// Replaces the built-in name in the metric by a copy and derives name and familyname from it. The
// family is the part before the first hyphen, so "Helvetica-BoldOblique" gives "Helvetica"; a name
// without a hyphen is its own family. The previous m.name is not freed, so it must not be an
// allocated text.
void fnt_set_fontnames(pdc_core *pdc, fnt_font *font)
{
    static const char fn[] = "fnt_set_fontnames";
    const char *src = font->m.name;
    if (src == nullptr)
        return;
    // The name is static built-in text: it must not stay in the record when the copy fails.
    font->m.name = nullptr;
    char *metricname = pdc_strdup_ext(pdc, src, 0, fn);
    font->m.name = metricname;
    char *name = pdc_strdup_ext(pdc, metricname, 0, fn);
    if (font->name != nullptr)
        pdc_free(pdc, font->name);
    font->name = name;
    char *family = pdc_strdup_ext(pdc, metricname, 0, fn);
    char *dash = strchr(family, '-');
    if (dash != nullptr)
        *dash = 0;
    if (font->familyname != nullptr)
        pdc_free(pdc, font->familyname);
    font->familyname = family;
}

// Follows font name aliases to the last name in the chain. On a cycle the original name comes back
// and *cyclic is set; cyclic may be null if the caller does not care.
const char *fnt_resolve_font_alias(pdc_core *pdc, const char *name, pdc_bool *cyclic)
{
    if (cyclic != nullptr)
        *cyclic = pdc_false;
    if (name == nullptr)
        return nullptr;
    // A chain longer than the number of entries must come back to a name it passed.
    int count = pdc_get_resource_count(pdc, pdc_FontnameAlias);
    const char *cur = name;
    // With two aliases A to B and B to C, the third lookup finds nothing for C and C is returned.
    // Had it found something, the chain would have more links than there are entries.
    for (int step = 0; step <= count; ++step)
    {
        const char *next = pdc_find_resource(pdc, pdc_FontnameAlias, cur);
        if (next == nullptr || *next == 0)
            return cur;
        cur = next;
    }
    if (cyclic != nullptr)
        *cyclic = pdc_true;
    return name;
}

// Appends a pair without looking for duplicates or keeping order; fnt_sort_kernpairs does both
// later. Pairs with glyph 0 on either side are ignored.
void fnt_add_kernpair(fnt_font *font, pdc_ushort left, pdc_ushort right, int value, int priority)
{
    if (left == 0 || right == 0)
        return;
    // The index holds the address and count of the pair array, and both may change below.
    fnt_drop_kernindex(font);
    // Shared built-in pairs are never grown in place.
    fnt_make_arrays_owned(font, FNT_KERNPAIRS);
    if (font->kernpairs == nullptr || font->numkernpairs >= font->capkernpairs)
    {
        // The first allocation has room for 10000 pairs and later ones double it. A capacity set
        // beforehand is used as it is when there is no array yet.
        if (font->capkernpairs == 0)
            font->capkernpairs = 10000;
        else if (font->kernpairs != nullptr)
            font->capkernpairs = 2 * font->capkernpairs;
        fnt_realloc_arrays(font, FNT_KERNPAIRS);
    }
    fnt_kernpair *kp = &font->kernpairs[font->numkernpairs];
    kp->left = left;
    kp->right = right;
    kp->value = (pdc_short) value;
    kp->priority = (pdc_short) priority;
    pdc_logg_cond(font->pdc, 6, trc_font, "\t\t\t[%d]: left%4d  right%4d  kernval%4d\n", font->numkernpairs,
                  left, right, kp->value);
    ++font->numkernpairs;
}

// Puts the left glyph in the upper 16 bits, so pairs sort by left and then by right glyph: 3 and 5
// give 0x00030005. fnt_get_kernvalue builds the same key by hand, and the two must agree.
static pdc_uint32 kern_key(const fnt_kernpair *kp)
{
    return ((pdc_uint32) kp->left << 16) | kp->right;
}

// Compares instead of subtracting, as the difference of two unsigned 32-bit keys may not fit an
// int. The unnamed third parameter is there for the signature pdc_qsort_sc takes.
static int cmp_kernpair(const void *a, const void *b, void *)
{
    pdc_uint32 x = kern_key((const fnt_kernpair *) a), y = kern_key((const fnt_kernpair *) b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// Sorts the pairs, leaves one per key, trims the array and builds the index. An array without the
// FNT_KERNPAIRS flag is not touched.
void fnt_sort_kernpairs(fnt_font *font)
{
    if (!(font->flags & FNT_KERNPAIRS))
        return;
    if (font->numkernpairs == 0)
    {
        if (font->kernpairs != nullptr)
        {
            pdc_free(font->pdc, font->kernpairs);
            font->kernpairs = nullptr;
        }
        font->capkernpairs = 0;
        return;
    }
    fnt_kernpair *kp = font->kernpairs;
    // Stable, so that among equal keys the later pair is seen later.
    pdc_qsort_sc(font->pdc, kp, (size_t) font->numkernpairs, sizeof *kp, cmp_kernpair, nullptr);
    int kept = 1;
    for (int i = 1; i < font->numkernpairs; ++i)
    {
        if (kern_key(&kp[i]) == kern_key(&kp[kept - 1]))
        {
            // A later duplicate replaces the kept pair only if it has a priority. For values -20
            // and then -35 of the same pair, -35 survives with priority 1, but -20 with priority
            // 0.
            if (kp[i].priority != 0)
                kp[kept - 1] = kp[i];
        }
        else
            kp[kept++] = kp[i];
    }
    font->numkernpairs = kept;
    if (kept < font->capkernpairs)
    {
        font->capkernpairs = kept;
        fnt_realloc_arrays(font, FNT_KERNPAIRS);
    }
    // The index comes last because trimming the array may move it, and the index remembers its
    // address.
    fnt_index_kernpairs(font);
}

// Forgets the lookup index, and frees it only if this record owns it. The rows and amounts lie in
// the same block as the hash table, so they need no release of their own.
void fnt_drop_kernindex(fnt_font *font)
{
    // a copy of a font borrows its master's index
    if ((font->flags & FNT_KERNHASH) && font->kernhash != nullptr)
        pdc_free(font->pdc, font->kernhash);
    font->flags &= ~FNT_KERNHASH;
    font->kernhash = nullptr;
    font->kernhashbits = 0;
    font->kernindexed = nullptr;
    font->kernindexcount = 0;
    font->kernrows = nullptr;
    font->kernamounts = nullptr;
    font->kerncols = 0;
}

// Rows of amounts up to this size beside the hash table: a lookup of two loads.
#define KERNROWS_MAXBYTES (256 * 1024)

// Among equal keys the later pair wins, as the search of the sorted pairs finds it.
template <typename T>
static void fill_kernhash(T *tab, int bits, const fnt_kernpair *kp, int n)
{
    // A slot holds the pair number plus one, so 0 can mark an empty slot. On a collision the next
    // slot is tried, wrapping around at the end. The search ends because the caller makes the
    // table at least twice as large as the number of pairs.
    pdc_uint32 mask = (1u << bits) - 1;
    for (int i = 0; i < n; ++i)
    {
        pdc_uint32 key = kern_key(&kp[i]);
        pdc_uint32 h = fnt_kern_slot(key, bits);
        while (tab[h] != 0 && kern_key(&kp[tab[h] - 1]) != key)
            h = (h + 1) & mask;
        tab[h] = static_cast<T>(i + 1);
    }
}

// Builds the hash table and, if small enough, a direct table of amounts, both in a single block.
// The pairs must already be sorted. Without pairs the record is left with no index.
void fnt_index_kernpairs(fnt_font *font)
{
    fnt_drop_kernindex(font);
    const fnt_kernpair *kp = font->kernpairs;
    int n = font->numkernpairs;
    if (kp == nullptr || n <= 0)
        return;
    // Finds the smallest power of two, at least 16, that is not below twice the pair count: 100
    // pairs need 200 slots and get 256, so bits is 8.
    int bits = 4;
    while (bits < 30 && (1L << bits) < 2L * n)
        ++bits;
    // Pair numbers plus one fit 16 bits only below this limit. fnt_get_kernvalue uses the same
    // test to choose the slot type, so both must change together.
    bool narrow = n < 0xFFFF;
    size_t bytes = ((size_t) 1 << bits) * (narrow ? sizeof(pdc_ushort) : sizeof(pdc_uint32));
    // the rows: the glyphs below cols that begin a pair, in the order of the sorted pairs
    size_t cols = font->numglyphs > 0 && font->numglyphs <= 0xFFFF ? (size_t) font->numglyphs : 0;
    size_t rows = 0;
    // Counts a row wherever the left glyph changes, which works because sorting puts equal left
    // glyphs side by side.
    for (int i = 0; cols > 0 && i < n; ++i)
        if (kp[i].left < cols && (i == 0 || kp[i - 1].left != kp[i].left))
            ++rows;
    // One row number per glyph, then one amount per row and glyph. With 500 glyphs, 100 of them
    // starting a pair, this is 1000 + 100000 bytes and stays below the limit.
    size_t rowbytes = cols * sizeof(pdc_ushort) + rows * cols * sizeof(pdc_short);
    // The hash part is rounded up to 8 bytes so that the tables placed after it are aligned.
    if (narrow && cols > 0 && rowbytes <= KERNROWS_MAXBYTES)
        bytes = (bytes + 7) / 8 * 8;
    else
        rowbytes = 0;
    // The zero fill is needed: zero means an empty slot, a glyph without a row and a pair without
    // kerning.
    char *tab = static_cast<char *>(pdc_calloc(font->pdc, bytes + rowbytes, "fnt_index_kernpairs"));
    if (narrow)
        fill_kernhash(reinterpret_cast<pdc_ushort *>(tab), bits, kp, n);
    else
        fill_kernhash(reinterpret_cast<pdc_uint32 *>(tab), bits, kp, n);
    if (rowbytes > 0)
    {
        pdc_ushort *rowof = reinterpret_cast<pdc_ushort *>(tab + bytes);
        pdc_short *amounts = reinterpret_cast<pdc_short *>(rowof + cols);
        size_t row = 0;
        // among equal keys the later pair wins, as in the hash table
        for (int i = 0; i < n; ++i)
        {
            if (kp[i].left >= cols)
                continue;
            // Row numbers start at 1, since 0 says that the glyph begins no pair.
            if (rowof[kp[i].left] == 0)
                rowof[kp[i].left] = static_cast<pdc_ushort>(++row);
            // Rows lie one after another, cols amounts each: with 500 columns, row 2 and right
            // glyph 7 use entry 507. A right glyph beyond the columns is left to the hash table.
            if (kp[i].right < cols)
                amounts[(rowof[kp[i].left] - 1) * cols + kp[i].right] = kp[i].value;
        }
        font->kernrows = rowof;
        font->kernamounts = amounts;
        font->kerncols = static_cast<int>(cols);
    }
    font->kernhash = tab;
    font->flags |= FNT_KERNHASH;
    font->kernhashbits = bits;
    // Address and count of the indexed pairs let fnt_get_kernvalue notice that the index no longer
    // fits.
    font->kernindexed = kp;
    font->kernindexcount = n;
}

// Returns the kerning amount of a pair, or 0 if there is none. Without a fitting index the pairs
// must be sorted for the search to work.
double fnt_get_kernvalue(fnt_font *font, pdc_ushort left, pdc_ushort right)
{
    const fnt_kernpair *kp = font->kernpairs;
    if (kp == nullptr)
        return 0.0;
    int n = font->numkernpairs;
    pdc_uint32 key = ((pdc_uint32) left << 16) | right;
    if (font->kernhashbits > 0 && font->kernindexed == kp && font->kernindexcount == n)
        return n < 0xFFFF ? fnt_find_kernpair(static_cast<const pdc_ushort *>(font->kernhash),
                                          font->kernhashbits, kp, key)
                          : fnt_find_kernpair(static_cast<const pdc_uint32 *>(font->kernhash),
                                          font->kernhashbits, kp, key);
    // lower bound without a branch on the data
    const fnt_kernpair *base = kp;
    // Each step keeps the upper part if its first key is not above the wanted one, so base ends at
    // the last pair with a key not above it. Five pairs shrink to 3, 2 and 1.
    while (n > 1)
    {
        int half = n / 2;
        base = kern_key(&base[half]) <= key ? base + half : base;
        n -= half;
    }
    // The test of n comes first so that base is not read when there are no pairs.
    return n == 1 && kern_key(base) == key ? base->value : 0.0;
}

// Maps a PDF font type name to its code, and unknown names to fnt_unknownType. "OpenType" stands
// for both 8 and 9, so a code turned into a name and back need not be the same.
int fnt_get_fonttype_code(const char *name)
{
    int code = pdc_get_keycode(name, fnt_fonttype_pdfkeylist);
    return code == PDC_KEY_NOTFOUND ? fnt_unknownType : code;
}

// Returns an empty text instead of null for a code not in the list, so the result can be printed
// directly.
const char *fnt_get_pdf_fonttype(int code)
{
    const char *name = pdc_get_keyword(code, fnt_fonttype_pdfkeylist);
    return name ? name : "";
}

const char *fnt_get_fonttype_descr(int code)
{
    const char *name = pdc_get_keyword(code, fnt_fonttype_descrkeylist);
    return name ? name : "";
}

// Brings a weight to a multiple of 100. Values below 11 are read as hundreds, so 7 gives 700; 650
// is cut to 600 and 1200 limited to 1000. A failed name lookup gives 400, and is tested first so
// that the marker is not taken for a number.
int fnt_check_weight(int weight)
{
    if (weight == PDC_KEY_NOTFOUND)
        return 400;
    if (weight > 1000)
        return 1000;
    if (weight < 11)
        return weight * 100;
    return weight / 100 * 100;
}

int fnt_weightname2weight(const char *name)
{
    return pdc_get_keycode_ci(name, fnt_fontweight_keylist);
}

// The result may be null, as only weights in the list have a name; 650, for instance, has none.
const char *fnt_weight2weightname(int weight)
{
    return pdc_get_keyword(weight, fnt_fontweight_keylist);
}

// Bit 0 of the TrueType macStyle field means bold.
int fnt_macstyle2weight(int macstyle)
{
    return (macstyle & 1) ? 700 : 400;
}

// Estimates the stem width from the weight as (weight / 65) squared plus 50, rounded: 400 gives 88
// and 700 gives 166.
int fnt_weight2stemv(int weight)
{
    double w = weight / 65.0;
    return (int) (w * w + 50 + 0.5);
}

// Reverses fnt_weight2stemv. The added 50 turns the cut to hundreds into rounding: 88 gives 401 +
// 50 = 451 and so 400. Stems of 50 or less give 0, which also avoids the root of a negative
// number, and 900 is the upper limit.
int fnt_stemv2weight(int stemv)
{
    int w = 50;
    if (stemv - 50 > 0)
        w = (int) (sqrt((double) (stemv - 50)) * 65 + 0.5) + 50;
    w = w / 100 * 100;
    return w > 900 ? 900 : w;
}

// Rounds halves away from zero: -180.5 becomes -181, where a plain cast would give -180.
static int near_int(double x)
{
    return (int) (x < 0 ? x - 0.5 : x + 0.5);
}

// Fills in missing metric values. A bit already set in *estimated keeps its value from being
// estimated; bits set on return also show what was: 1 ascender, 2 descender, 4 capHeight, 8
// xHeight, 16 linegap. The weight, italic angle and box are filled without a bit.
void fnt_fill_font_metric(fnt_font *font, int *estimated)
{
    fnt_font_metric *m = &font->m;
    if (!(*estimated & 1) && m->ascender <= 0)
    {
        *estimated |= 1;
        m->ascender = 720;
    }
    // The ascender has to be settled first, as the other heights are fractions of it. With 720
    // they become -180, 670, 475 and a line gap of 166.
    double a = m->ascender;
    // Compared with the marker and not with zero, because a descender is normally negative.
    if (!(*estimated & 2) && m->descender == FNT_MISSING_WIDTH)
    {
        *estimated |= 2;
        m->descender = near_int(-0.25 * a);
    }
    if (!(*estimated & 4) && m->capHeight < 1)
    {
        *estimated |= 4;
        m->capHeight = near_int(0.93 * a);
    }
    if (!(*estimated & 8) && m->xHeight < 1)
    {
        *estimated |= 8;
        m->xHeight = near_int(0.66 * a);
    }
    if (!(*estimated & 16) && font->linegap == FNT_MISSING_WIDTH)
    {
        *estimated |= 16;
        font->linegap = near_int(0.23 * a);
    }
    if (font->weight == 0)
        font->weight = fnt_stemv2weight(m->StdVW);
    // An italic font without an angle gets -12 degrees; a given angle is kept.
    if (m->italicAngle == 0.0 && (m->flags & FNT_ITALIC))
        m->italicAngle = -12.0;
    const double missing = (double) FNT_MISSING_WIDTH;
    if (m->llx == missing)
        m->llx = -50.0;
    // The box edges take over the descender and ascender, so this must come after their estimates.
    if (m->lly == missing)
        m->lly = m->descender;
    if (m->urx == missing)
        m->urx = 1000.0;
    if (m->ury == missing)
        m->ury = m->ascender;
}

// Logs one value and returns 1 if it is in the Private Use Area, which lets the callers add a
// remark at the end of the line. A negative value logs nothing.
int fnt_dump_unicode(fnt_font *font, int u)
{
    if (u < 0)
        return 0;
    pdc_logg(font->pdc, "U+%04X  ", u);
    return fnt_is_pua(u) ? 1 : 0;
}

// Logs the Unicode tables at level 5 and the code or glyph list from level 2 on.
void fnt_dump_font_mappings(fnt_font *font)
{
    pdc_core *pdc = font->pdc;
    if (!pdc_logg_is_enabled(pdc, 2, trc_font))
        return;
    const char *name = font->name ? font->name : "";
    if (pdc_logg_is_enabled(pdc, 5, trc_font))
    {
        if (font->unicode2gid != nullptr)
        {
            pdc_logg(pdc, "\n\t\t%s: Direct Unicode mapping:\n", name);
            for (int u = 0; u < FNT_NUM_DIRECT_UNICODES; ++u)
                if (font->unicode2gid[u] != 0)
                    pdc_logg(pdc, "\t\tU+%04X -> GID%5d\n", u, font->unicode2gid[u]);
        }
        if (font->intervals != nullptr && font->numintervals > 0)
        {
            pdc_logg(pdc, "\n\t\t%s: Unicode interval mapping:\n", name);
            for (int i = 0; i < font->numintervals; ++i)
            {
                const fnt_interval *iv = &font->intervals[i];
                pdc_logg(pdc, "\t\t[%2d]: U+%04X-U+%04X: GID%5d", i, iv->startunicode, iv->endunicode,
                         iv->startgid);
                if (iv->startunicode != iv->endunicode)
                    pdc_logg(pdc, "...%d\n", iv->startgid + (iv->endunicode - iv->startunicode));
                else
                    pdc_logg(pdc, "\n");
            }
        }
    }
    // A font with its own code table is listed by byte code, and the glyph list below is then left
    // out.
    if (font->code2unicode != nullptr)
    {
        pdc_logg(pdc, "\n\t\t%s: Custom code mapping:\n", name);
        for (int c = 0; c < 256; ++c)
        {
            int u = font->code2unicode[c];
            if (u == 0)
                continue;
            pdc_logg(pdc, "\t\tcode%4d: ", c);
            int pua = fnt_dump_unicode(font, u);
            if (font->code2glyphname != nullptr)
            {
                const char *g = font->code2glyphname[c];
                // Without a stored name, the one belonging to the Unicode value is shown.
                if (g == nullptr)
                    g = pdc_unicode2glyphname(pdc, u);
                if (g != nullptr)
                    pdc_logg(pdc, "\"%s\"", g);
                if (pua)
                    pdc_logg(pdc, " (unknown)");
            }
            pdc_logg(pdc, "\n");
        }
        return;
    }
    if (font->gid2unicode == nullptr)
        return;
    pdc_logg(pdc, "\n\t\t%s: Glyph mapping for %d glyphs:\n", name, font->numglyphs);
    for (int g = 0; g < font->numglyphs; ++g)
    {
        pdc_logg(pdc, "\t\tGID%5d: ", g);
        // Each glyph table is optional, so its column appears only if the table exists.
        if (font->gid2cid != nullptr)
            pdc_logg(pdc, "CID=%5d  ", font->gid2cid[g]);
        int pua = fnt_dump_unicode(font, font->gid2unicode[g]);
        if (font->gid2code != nullptr)
            pdc_logg(pdc, "code=%4d  ", font->gid2code[g]);
        if (font->gid2width != nullptr)
            pdc_logg(pdc, "width=%4d  ", font->gid2width[g]);
        if (font->gid2vmetric != nullptr)
            pdc_logg(pdc, "height=%4d  yadvance=%4d ", font->gid2vmetric[g].height,
                     font->gid2vmetric[g].advance);
        if (font->glyphnames != nullptr && font->glyphnames[g] != nullptr)
            pdc_logg(pdc, "\"%s\"", font->glyphnames[g]);
        if (pua)
            pdc_logg(pdc, " (PUA Unicode)");
        pdc_logg(pdc, "\n");
    }
}

// Logs the main metric values of a font; a null font is accepted and ignored.
void fnt_dump_font(fnt_font *font)
{
    if (font == nullptr || !pdc_logg_is_enabled(font->pdc, 2, trc_font))
        return;
    const fnt_font_metric *m = &font->m;
    const char *wname = fnt_weight2weightname(font->weight);
    // The weight name is added in brackets only if the weight has a name that is not empty.
    const char *wtext = (wname != nullptr && *wname != 0)
                            ? pdc_errprintf(font->pdc, " (%s)", wname)
                            : "";
    // The arguments are matched to the format by position and type, so a new field must be added
    // at the same place in both.
    pdc_logg(font->pdc,
             "\n\t\tFont name: %s\n\t\tFont type: %s\n\t\tSymbol: %d\n\t\tFlags: %d\n"
             "\t\tFontBBox: %g,%g  %g,%g\n\t\titalicAngle: %g\n\t\tisFixedPitch: %d\n"
             "\t\tunderlinePosition: %d\n\t\tunderlineThickness: %d\n\t\tcapHeight: %d\n"
             "\t\txHeight: %d\n\t\tascender: %d\n\t\tdescender: %d\n\t\tlinegap: %d\n"
             "\t\tweight: %d%s\n\t\tStdVW: %d\n\t\tStdHW: %d\n\t\tdefWidth: %d\n"
             "\t\tkerning pairs: %d\n",
             font->name ? font->name : "", fnt_get_pdf_fonttype(m->type), font->issymbfont, m->flags,
             m->llx, m->lly, m->urx, m->ury, m->italicAngle, m->isFixedPitch, m->underlinePosition,
             m->underlineThickness, m->capHeight, m->xHeight, m->ascender, m->descender, font->linegap,
             font->weight, wtext, m->StdVW, m->StdHW, m->defWidth, font->numkernpairs);
}
