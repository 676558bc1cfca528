// The reader of Adobe Font Metrics files: names, descriptor values, character metrics and
// kerning pairs of a Type 1 font into a font-file record.
#include "fontfile/fnt_font.h"

#include <math.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "options/pdc_glyphname.h"

#define AFM_LINE_MAX 4096
// Words of one line that are looked at; more only follow ligature data.
#define AFM_MAX_WORDS 256
// GIDs are 16 bits.
#define AFM_MAX_GLYPHS 65536
// Glyph slots to begin with; the table grows as character lines arrive.
#define AFM_FIRST_SLOTS 256

enum afm_key
{
    afm_ignored = 0,
    afm_Ascender, afm_C, afm_CH, afm_CapHeight, afm_CharWidth, afm_Descender,
    afm_EncodingScheme, afm_EndDirection, afm_EndFontMetrics, afm_FamilyName, afm_FontBBox,
    afm_FontName, afm_IsCIDFont, afm_IsFixedPitch, afm_ItalicAngle, afm_KP,
    afm_StartCharMetrics, afm_StartCompFontMetrics, afm_StartDirection, afm_StartKernPairs,
    afm_StartMasterFontMetrics, afm_StdHW, afm_StdVW, afm_UnderlinePosition,
    afm_UnderlineThickness, afm_Weight, afm_XHeight
};

struct afm_keyword
{
    const char *name;
    afm_key key;
};

// Sorted by byte value for the binary search.
static constexpr afm_keyword afm_keywords[] = {
    {"Ascender", afm_Ascender}, {"B", afm_ignored}, {"C", afm_C}, {"CC", afm_ignored},
    {"CH", afm_CH}, {"CapHeight", afm_CapHeight}, {"CharWidth", afm_CharWidth},
    {"CharacterSet", afm_ignored}, {"Characters", afm_ignored}, {"Comment", afm_ignored},
    {"Descender", afm_Descender}, {"EncodingScheme", afm_EncodingScheme},
    {"EndCharMetrics", afm_ignored}, {"EndComposites", afm_ignored},
    {"EndDirection", afm_EndDirection}, {"EndFontMetrics", afm_EndFontMetrics},
    {"EndKernData", afm_ignored}, {"EndKernPairs", afm_ignored}, {"EndKernPairs0", afm_ignored},
    {"EndKernPairs1", afm_ignored}, {"EndMasterFontMetrics", afm_ignored},
    {"EndTrackKern", afm_ignored}, {"EscChar", afm_ignored}, {"FamilyName", afm_FamilyName},
    {"FontBBox", afm_FontBBox}, {"FontName", afm_FontName}, {"FullName", afm_ignored},
    {"IsBaseFont", afm_ignored}, {"IsCIDFont", afm_IsCIDFont},
    {"IsFixedPitch", afm_IsFixedPitch}, {"IsFixedV", afm_ignored},
    {"ItalicAngle", afm_ItalicAngle}, {"KP", afm_KP}, {"KPH", afm_KP}, {"KPX", afm_KP},
    {"KPY", afm_ignored}, {"L", afm_ignored}, {"MappingScheme", afm_ignored},
    {"MetricsSets", afm_ignored}, {"N", afm_ignored}, {"Notice", afm_ignored},
    {"PCC", afm_ignored}, {"StartCharMetrics", afm_StartCharMetrics},
    {"StartCompFontMetrics", afm_StartCompFontMetrics}, {"StartComposites", afm_ignored},
    {"StartDirection", afm_StartDirection}, {"StartFontMetrics", afm_ignored},
    {"StartKernData", afm_ignored}, {"StartKernPairs", afm_StartKernPairs},
    {"StartKernPairs0", afm_StartKernPairs}, {"StartKernPairs1", afm_ignored},
    {"StartMasterFontMetrics", afm_StartMasterFontMetrics}, {"StartTrackKern", afm_ignored},
    {"StdHW", afm_StdHW}, {"StdVW", afm_StdVW}, {"TrackKern", afm_ignored},
    {"UnderlinePosition", afm_UnderlinePosition},
    {"UnderlineThickness", afm_UnderlineThickness}, {"VVector", afm_ignored},
    {"Version", afm_ignored}, {"W", afm_ignored}, {"W0", afm_ignored}, {"W0X", afm_ignored},
    {"W0Y", afm_ignored}, {"W1", afm_ignored}, {"W1X", afm_ignored}, {"W1Y", afm_ignored},
    {"WX", afm_ignored}, {"WY", afm_ignored}, {"Weight", afm_Weight}, {"XHeight", afm_XHeight},
};
static constexpr int afm_nkeywords = static_cast<int>(sizeof afm_keywords / sizeof afm_keywords[0]);

static constexpr int afm_strcmp(const char *a, const char *b)
{
    while (*a != 0 && *a == *b)
    {
        ++a;
        ++b;
    }
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

static constexpr bool afm_keywords_sorted()
{
    for (int i = 1; i < afm_nkeywords; ++i)
        if (afm_strcmp(afm_keywords[i - 1].name, afm_keywords[i].name) >= 0)
            return false;
    return true;
}
static_assert(afm_nkeywords == 71, "every AFM keyword has a row");
static_assert(afm_keywords_sorted(), "AFM keywords ascend by byte value");

// -1 for a word that is no keyword.
static int afm_lookup(const char *word)
{
    int lo = 0, hi = afm_nkeywords;
    while (lo < hi)
    {
        int mid = lo + (hi - lo) / 2;
        int c = strcmp(word, afm_keywords[mid].name);
        if (c == 0)
            return afm_keywords[mid].key;
        if (c > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

// A number truncated toward zero and kept inside int; 0 when the word is no number.
static pdc_bool afm_number(const char *word, double *value)
{
    return word != nullptr && pdc_str2double(word, value) && isfinite(*value);
}

static int afm_trunc(double v)
{
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

static pdc_bool afm_int(const char *word, int *value)
{
    double d;
    if (!afm_number(word, &d))
        return pdc_false;
    *value = afm_trunc(d);
    return pdc_true;
}

// A hexadecimal code, with or without angle brackets.
static pdc_bool afm_hex(const char *word, int *value)
{
    const char *s = word;
    if (*s == '<')
        ++s;
    int v = 0, digits = 0;
    for (; *s != 0 && *s != '>'; ++s, ++digits)
    {
        int d = *s >= '0' && *s <= '9'   ? *s - '0'
                : *s >= 'a' && *s <= 'f' ? *s - 'a' + 10
                : *s >= 'A' && *s <= 'F' ? *s - 'A' + 10
                                         : -1;
        if (d < 0 || digits >= 6)
            return pdc_false;
        v = v * 16 + d;
    }
    if (digits == 0)
        return pdc_false;
    *value = v;
    return pdc_true;
}

static const char afm_separators[] = "\f\n\r\t\v ,:;";

// Splits `line` in place; returns the number of words.
static int afm_split(char *line, char **words)
{
    int n = 0;
    char *s = line;
    while (*s != 0 && n < AFM_MAX_WORDS)
    {
        while (*s != 0 && strchr(afm_separators, *s) != nullptr)
            ++s;
        if (*s == 0)
            break;
        words[n++] = s;
        while (*s != 0 && strchr(afm_separators, *s) == nullptr)
            ++s;
        if (*s != 0)
            *s++ = 0;
    }
    return n;
}

struct afm_state
{
    fnt_font *font;
    int slots;    // glyphs the announced count allows
    int capacity; // glyphs the per-glyph tables hold
    int nextgid;  // 0 until the character metrics begin
    pdc_bool charmetrics;
    pdc_bool kerning;
    pdc_bool encoded;
};

// Grows the per-glyph tables to hold one more glyph. Raises 1000.
static void afm_grow(afm_state *st)
{
    static const char fn[] = "fnt_parse_afm";
    fnt_font *font = st->font;
    pdc_core *pdc = font->pdc;
    int cap = st->capacity * 2 < st->slots ? st->capacity * 2 : st->slots;
    size_t old = (size_t) st->capacity, n = (size_t) cap;
    // each table is stored in the record at once, so cleanup frees it after a failure
    font->gid2width = (pdc_ushort *) pdc_realloc(pdc, font->gid2width, pdc_mul_size(pdc, n, sizeof(pdc_ushort), fn), fn);
    memset(font->gid2width + old, 0, (n - old) * sizeof(pdc_ushort));
    font->gid2unicode = (int *) pdc_realloc(pdc, font->gid2unicode, pdc_mul_size(pdc, n, sizeof(int), fn), fn);
    memset(font->gid2unicode + old, 0, (n - old) * sizeof(int));
    font->glyphnames = (char **) pdc_realloc(pdc, font->glyphnames, pdc_mul_size(pdc, n, sizeof(char *), fn), fn);
    memset(font->glyphnames + old, 0, (n - old) * sizeof(char *));
    font->gid2code = (pdc_byte *) pdc_realloc(pdc, font->gid2code, n, fn);
    memset(font->gid2code + old, 0, n - old);
    st->capacity = cap;
}

// A character metrics line; 0 for a syntax error.
static int afm_charmetrics(afm_state *st, char **words, int nwords, pdc_bool hex)
{
    fnt_font *font = st->font;
    pdc_core *pdc = font->pdc;
    if (!st->charmetrics || st->nextgid >= st->slots)
        return 0;
    int code;
    if (!(hex ? afm_hex(words[1], &code) : afm_int(words[1], &code)) || code > 255)
        return 0;
    if (st->nextgid >= st->capacity)
        afm_grow(st);
    int gid = st->nextgid;
    // the record counts the glyphs stored so far: cleanup and lookups stay inside them
    font->numglyphs = gid + 1;
    if (font->glyphname_index != nullptr)
    {
        // built for kerning pairs read before this line
        pdc_free(pdc, font->glyphname_index);
        font->glyphname_index = nullptr;
        font->flags &= ~FNT_GLYPHNAME_INDEX;
    }
    if (code > 0)
    {
        font->code2gid[code] = (pdc_ushort) gid;
        font->gid2code[gid] = (pdc_byte) code;
        st->encoded = pdc_true;
    }
    font->gid2width[gid] = (pdc_ushort) font->m.defWidth;
    int u = 0;
    for (int i = 2; i < nwords; ++i)
    {
        const char *w = words[i];
        if (strcmp(w, "WX") == 0 || strcmp(w, "W0X") == 0 || strcmp(w, "W") == 0)
        {
            int width;
            if (i + 1 >= nwords || !afm_int(words[i + 1], &width))
                return 0;
            font->gid2width[gid] = (pdc_ushort) width;
            ++i;
        }
        else if (strcmp(w, "N") == 0)
        {
            if (i + 1 >= nwords)
                return 0;
            const char *name = words[++i];
            char *copy = fnt_strdup_name(pdc, name);
            pdc_free(pdc, font->glyphnames[gid]);
            font->glyphnames[gid] = copy;
            u = fnt_add_glyph_unicode(font, gid, pdc_glyphname2utf32(pdc, name));
        }
    }
    pdc_logg_cond(pdc, 3, trc_font, "\t\t\tGID%4d: code%4d  U+%04X  width%4d  \"%s\"\n", gid, code,
                  u, font->gid2width[gid], font->glyphnames[gid] != nullptr ? font->glyphnames[gid] : "");
    ++st->nextgid;
    return 1;
}

static int afm_startcharmetrics(afm_state *st, const char *word)
{
    fnt_font *font = st->font;
    int count;
    // a second section would replace the tables of the first
    if (st->charmetrics || !afm_int(word, &count) || count < 1)
        return 0;
    pdc_logg_cond(font->pdc, 3, trc_font, "\t\tNumber of GIDs: %3d\n", count);
    long long slots = (long long) count + 5;
    st->slots = slots > AFM_MAX_GLYPHS ? AFM_MAX_GLYPHS : (int) slots;
    st->capacity = st->slots < AFM_FIRST_SLOTS ? st->slots : AFM_FIRST_SLOTS;
    font->numglyphs = st->capacity;
    fnt_alloc_arrays(font, FNT_GID2WIDTH | FNT_GID2UNICODE | FNT_UNICODE2GID | FNT_INTERVALS |
                               FNT_GLYPHNAMES | FNT_GID2CODE | FNT_CODE2GID);
    font->flags |= FNT_GLYPHNAMES_OWNED;
    font->numglyphs = 1;
    fnt_set__notdef(font);
    font->gid2width[0] = (pdc_ushort) font->m.defWidth;
    st->nextgid = 1;
    st->charmetrics = pdc_true;
    return 1;
}

static int afm_startkernpairs(afm_state *st, const char *word, size_t remaining)
{
    fnt_font *font = st->font;
    int count;
    if (!afm_int(word, &count))
        return 0;
    if (count <= 0)
        return 1;
    if (st->nextgid > 0)
        font->numglyphs = st->nextgid;
    if (font->kernpairs == nullptr)
    {
        // the announced count only sizes the first block: a pair line takes at least 8 bytes
        size_t bound = remaining / 8 + 1;
        font->capkernpairs = (size_t) count < bound ? count : (int) bound;
        font->numkernpairs = 0;
        fnt_alloc_arrays(font, FNT_KERNPAIRS);
    }
    st->kerning = pdc_true;
    return 1;
}

static int afm_kernpair(afm_state *st, char **words, int nwords)
{
    fnt_font *font = st->font;
    if (!st->kerning || nwords < 4)
        return 0;
    double value;
    if (!afm_number(words[3], &value))
        return 0;
    int left = fnt_glyphname2gid(font, words[1]);
    int right = fnt_glyphname2gid(font, words[2]);
    if (left <= 0 || right <= 0)
        return 1;
    int v = afm_trunc(value);
    v = v < -32768 ? -32768 : v > 32767 ? 32767 : v;
    fnt_add_kernpair(font, (pdc_ushort) left, (pdc_ushort) right, v, 0);
    return 1;
}

// One line; 1 go on, 0 syntax error, 2 end of the metrics, -1 an unsupported file kind
// (*kind names it).
static int afm_line(afm_state *st, char **words, int nwords, pdc_bool *skipping,
                    const char **kind, const char *filename, pdc_bool readkerning, size_t remaining)
{
    fnt_font *font = st->font;
    pdc_core *pdc = font->pdc;
    int key = afm_lookup(words[0]);
    if (key < 0)
    {
        pdc_warning(pdc, PDF_E_FONT_UNKNOWN_KEY_AFM, words[0], filename, nullptr, nullptr);
        return 1;
    }
    if (*skipping)
    {
        if (key == afm_EndDirection)
            *skipping = pdc_false;
        return 1;
    }
    switch (key)
    {
    case afm_EndFontMetrics: return 2;
    case afm_StartCompFontMetrics: *kind = "ACFM"; return -1;
    case afm_StartMasterFontMetrics: *kind = "AMFM"; return -1;
    default: break;
    }
    if (nwords < 2 || key == afm_ignored)
        return 1;
    const char *v = words[1];
    int iv = 0;
    double dv = 0;
    switch (key)
    {
    case afm_Ascender: return afm_int(v, &font->m.ascender);
    case afm_CapHeight: return afm_int(v, &font->m.capHeight);
    case afm_Descender: return afm_int(v, &font->m.descender);
    case afm_XHeight: return afm_int(v, &font->m.xHeight);
    case afm_StdHW: return afm_int(v, &font->m.StdHW);
    case afm_StdVW: return afm_int(v, &font->m.StdVW);
    case afm_UnderlinePosition: return afm_int(v, &font->m.underlinePosition);
    case afm_UnderlineThickness: return afm_int(v, &font->m.underlineThickness);
    case afm_CharWidth:
        if (!afm_int(v, &font->m.defWidth))
            return 0;
        font->m.isFixedPitch = 1;
        return 1;
    case afm_ItalicAngle:
        if (!afm_number(v, &dv))
            return 0;
        font->m.italicAngle = dv;
        return 1;
    case afm_EncodingScheme:
        if (pdc_stricmp(v, "StandardEncoding") == 0 || pdc_stricmp(v, "AdobeStandardEncoding") == 0)
            font->issymbfont = pdc_false;
        return 1;
    case afm_FamilyName:
    {
        size_t len = 1;
        for (int i = 1; i < nwords; ++i)
            len += strlen(words[i]) + 1;
        // zero-filled beyond the text, like every name copy (fnt_strdup_name)
        char *name = (char *) pdc_calloc(pdc, len + 2, "fnt_parse_afm");
        for (int i = 1; i < nwords; ++i)
        {
            if (i > 1)
                strcat(name, " ");
            strcat(name, words[i]);
        }
        pdc_free(pdc, font->familyname);
        font->familyname = name;
        font->m.type = strcmp(words[nwords - 1], "MM") == 0 ? fnt_MMType1 : fnt_Type1;
        pdc_logg_cond(pdc, 1, trc_font, "\tFont family name: \"%s\"\n", name);
        return 1;
    }
    case afm_FontBBox:
    {
        double b[4];
        if (nwords != 5)
            return 0;
        for (int i = 0; i < 4; ++i)
            if (!afm_number(words[i + 1], &b[i]))
                return 0;
        font->m.llx = b[0];
        font->m.lly = b[1];
        font->m.urx = b[2];
        font->m.ury = b[3];
        return 1;
    }
    case afm_FontName:
    {
        char *name = fnt_strdup_name(pdc, v);
        pdc_free(pdc, font->name);
        font->name = name;
        name = fnt_strdup_name(pdc, v);
        pdc_free(pdc, font->m.name);
        font->m.name = name;
        pdc_logg_cond(pdc, 1, trc_font, "\tPostScript font name: \"%s\"\n", v);
        return 1;
    }
    case afm_IsCIDFont:
        if (strcmp(v, "true") == 0)
        {
            *kind = "CID font";
            return -1;
        }
        return 1;
    case afm_IsFixedPitch: font->m.isFixedPitch = pdc_stricmp(v, "false") != 0; return 1;
    case afm_StartDirection:
        if (!afm_int(v, &iv))
            return 0;
        if (iv > 0)
            *skipping = pdc_true;
        return 1;
    case afm_Weight: font->weight = fnt_check_weight(fnt_weightname2weight(v)); return 1;
    case afm_StartCharMetrics: return afm_startcharmetrics(st, v);
    case afm_C: return afm_charmetrics(st, words, nwords, pdc_false);
    case afm_CH: return afm_charmetrics(st, words, nwords, pdc_true);
    case afm_StartKernPairs: return readkerning ? afm_startkernpairs(st, v, remaining) : 1;
    case afm_KP: return readkerning ? afm_kernpair(st, words, nwords) : 1;
    default: return 1;
    }
}

int fnt_parse_afm(fnt_font *font, pdc_file *fp, const char *filename, pdc_bool readkerning)
{
    pdc_core *pdc = font->pdc;
    pdc_file *volatile vfp = fp;
    volatile int result = 0;
    volatile int lineno = 0;
    const char *volatile kind = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        font->issymbfont = pdc_true;
        font->m.defWidth = 250;
        size_t len = 0;
        const pdc_byte *data = pdc_file_size(fp) > 0 ? pdc_freadall(fp, &len) : nullptr;
        afm_state st;
        memset(&st, 0, sizeof st);
        st.font = font;
        pdc_bool skipping = pdc_false;
        const char *kindname = nullptr;
        int rc = data == nullptr ? 0 : 1;
        size_t pos = 0;
        char *line = (char *) pdc_malloc_tmp(pdc, AFM_LINE_MAX + 1, "fnt_parse_afm", nullptr, nullptr);
        char **words = (char **) pdc_malloc_tmp(pdc, AFM_MAX_WORDS * sizeof(char *), "fnt_parse_afm",
                                                nullptr, nullptr);
        while (rc == 1 && pos < len)
        {
            size_t start = pos;
            while (pos < len && data[pos] != '\n' && data[pos] != '\r')
                ++pos;
            size_t n = pos - start;
            if (pos < len && data[pos] == '\r' && pos + 1 < len && data[pos + 1] == '\n')
                ++pos;
            if (pos < len)
                ++pos;
            ++lineno;
            if (n > AFM_LINE_MAX)
            {
                rc = 0;
                break;
            }
            memcpy(line, data + start, n);
            line[n] = 0;
            if (memchr(line, 0, n) != nullptr)
            {
                // a zero byte inside a line is no text
                rc = 0;
                break;
            }
            int nwords = afm_split(line, words);
            if (nwords == 0)
                continue;
            rc = afm_line(&st, words, nwords, &skipping, &kindname, filename, readkerning, len - pos);
        }
        pdc_free_tmp(pdc, words);
        pdc_free_tmp(pdc, line);
        kind = kindname;
        if (rc == 2)
            rc = 1;
        if (rc == 1 && font->name == nullptr)
            rc = 0;
        if (rc == 1)
        {
            font->numglyphs = st.nextgid;
            if (!st.encoded)
                font->issymbfont = pdc_false;
            result = 1;
        }
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_fclose(vfp);
        pdc_rethrow(pdc);
        return 0;
    }
    pdc_fclose(vfp);
    if (!result)
    {
        if (kind != nullptr)
            pdc_set_errmsg(pdc, PDF_E_FONT_METRICS_FILE_TYPE, kind, nullptr, nullptr, nullptr);
        else
            pdc_set_errmsg(pdc, 1058, "AFM ", filename, pdc_errprintf(pdc, "%d", lineno), nullptr);
    }
    return result;
}
