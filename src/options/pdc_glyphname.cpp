// Glyph names: lookups over the built-in glyph lists, the glyph-name to Unicode translation
// and the core's table of private glyph names.
#include "options/pdc_glyphname.h"

#include <limits.h>
#include <string.h>

#include <string_view>

#include "options/pdc_stores.h"

// ---- generic lookups ---------------------------------------------------------------------------

namespace
{
int find_name(const char *name, const pdc_glyph_tab *table, int rows)
{
    if (name == nullptr || rows < 1)
        return -1;
    return pdc_tab_search(table, rows,
                          [name](const pdc_glyph_tab &r) { return strcmp(name, r.name); });
}

int find_code(int code, const pdc_glyph_tab *table, int rows)
{
    return pdc_tab_search(table, rows,
                          [code](const pdc_glyph_tab &r) { return code - (int)r.code; });
}

bool same_name(const pdc_glyph_tab &a, const pdc_glyph_tab &b)
{
    return strcmp(a.name, b.name) == 0;
}
} // namespace

int pdc_name2code(const char *name, const pdc_glyph_tab *table, int rows)
{
    int i = find_name(name, table, rows);
    return i < 0 ? -1 : table[i].code;
}

// Copies at most PDC_GLYPH_SEQ_LIMIT values: no name in the built-in lists has more.
int pdc_name2codes(const char *name, const pdc_glyph_tab *table, int rows, pdc_ushort *codes)
{
    int i = find_name(name, table, rows);
    if (i < 0)
        return 0;
    i = pdc_tab_first(table, i, same_name);
    int n = 0;
    while (i + n < rows && n < PDC_GLYPH_SEQ_LIMIT && strcmp(table[i + n].name, name) == 0)
    {
        codes[n] = table[i + n].code;
        ++n;
    }
    return n;
}

const char *pdc_code2name(int code, const pdc_glyph_tab *table, int rows)
{
    int i = find_code(code, table, rows);
    return i < 0 ? nullptr : table[i].name;
}

const char *pdc_name2name(const char *name, const pdc_glyph_tab *table, int rows)
{
    int i = find_name(name, table, rows);
    return i < 0 ? nullptr : table[i].name;
}

int pdc_code2code(pdc_uint32 key, const pdc_code_pair32 *table, int rows)
{
    int i = pdc_tab_search(table, rows,
                           [key](const pdc_code_pair32 &r) {
                               return key < r.src ? -1 : key > r.src ? 1 : 0;
                           });
    return i < 0 ? -1 : (int)table[i].dst;
}

// ---- named lookups ---------------------------------------------------------------------------

static const char notdef_name[] = ".notdef";

int pdc_agl2uni(const char *name)
{
    return pdc_name2code(name, tab_agl2uni, tab_agl2uni_rows);
}

const char *pdc_unicode2agl(int uv)
{
    uv &= 0xFFFF;
    const char *name = pdc_code2name(uv, tab_uni2agl, tab_uni2agl_rows);
    if (name == nullptr && (uv < 0x20 || (uv >= 0x7F && uv <= 0x9F)))
        name = notdef_name;
    return name;
}

const char *pdc_get_notdef_glyphname(void)
{
    return notdef_name;
}

int pdc_zadb2uni(const char *name)
{
    return pdc_name2code(name, tab_zadb2uni, tab_zadb2uni_rows);
}

const char *pdc_uni2zadb(int uv)
{
    return pdc_code2name(uv & 0xFFFF, tab_uni2zadb, tab_uni2zadb_rows);
}

int pdc_diffagl2uni(const char *name, pdc_ushort *uvs)
{
    return pdc_name2codes(name, tab_diffagl2uni, tab_diffagl2uni_rows, uvs);
}

const char *pdc_uni2diffagl(int uv)
{
    return pdc_code2name(uv & 0xFFFF, tab_uni2diffagl, tab_uni2diffagl_rows);
}

const char *pdc_diffagl_name(const char *name)
{
    return pdc_name2name(name, tab_diffagl2uni, tab_diffagl2uni_rows);
}

int pdc_glyphname2unicodes_full(const char *name, pdc_ushort *uvs)
{
    return pdc_name2codes(name, tab_glyphname2unicode, tab_glyphname2unicode_rows, uvs);
}

int pdc_ctan_to_cmex(pdc_uint32 uv)
{
    return pdc_code2code(uv, tab_ctan_to_cmex, tab_ctan_to_cmex_rows);
}

const char *pdc_get_std_glyphname(const char *name, pdc_bool full)
{
    const char *std = pdc_name2name(name, tab_agl2uni, tab_agl2uni_rows);
    if (std == nullptr)
        std = pdc_name2name(name, tab_zadb2uni, tab_zadb2uni_rows);
    if (std == nullptr)
        std = pdc_diffagl_name(name);
    if (std == nullptr && full)
        std = pdc_name2name(name, tab_glyphname2unicode, tab_glyphname2unicode_rows);
    return std;
}

const char *pdc_get_courier_glyphname(int index)
{
    return pdc_Courier_glyphnames[index];
}

int pdc_get_double_mapping(const char *name)
{
    return pdc_name2code(name, tab_double_mappping, tab_double_mappping_rows);
}

pdc_bool pdc_is_std_latin_glyphname(const char *name)
{
    if (name == nullptr)
        return pdc_false;
    int i = pdc_tab_search(pc_standard_latin_charset, pc_standard_latin_charset_rows,
                           [name](const char *r) { return strcmp(name, r); });
    return i >= 0;
}

int pdc_cff_stdglyphname2sid(const char *name)
{
    return pdc_name2code(name, pc_standard_glyph_table, pc_standard_glyph_table_rows);
}

const char *pdc_get_cff_stdglyphname(int sid)
{
    if (sid < 0 || sid >= pc_standard_glyph_names_rows)
        return nullptr;
    return pc_standard_glyph_names[sid];
}

int pdc_get_alter_unicode(pdc_core *pdc, int uv, const char *glyphname)
{
    pdc_ushort alt[PDC_GLYPH_SEQ_LIMIT];
    if (uv >= 0 && uv <= 0xFFFF &&
        pdc_unicode_mapping_lookup(pdc, (pdc_ushort)uv, tab_alternative_cus,
                                   tab_alternative_cus_rows, alt, PDC_GLYPH_SEQ_LIMIT) == 1)
        return alt[0];
    int marks[PDC_GLYPH_SEQ_LIMIT];
    if (pdc_glyphname2unicode_seq(pdc, glyphname,
                                  PDC_GN_DROPSUFFIX | PDC_GN_LIGATURES | PDC_GN_PATTERNS |
                                      PDC_GN_ADOBECUS,
                                  alt, marks) == 1)
        return alt[0];
    return uv;
}

// ---- name patterns ------------------------------------------------------------------------------

namespace
{
struct name_pattern
{
    const char *pattern; // the character after the prefix: 'x' hexadecimal, 'd' decimal
    int prefixlen;
    int ndigits;
};

constexpr name_pattern nslist[] = {
    {"unixxxx", 3, 4},   {"uxxxxx", 1, 5},   {"UNICxxxx", 4, 4},
    {"Uxxxxxxxx", 1, 8}, {"CHUddddd", 3, 5}, {nullptr, 0, 0},
};

struct glyph_suffix
{
    const char *suffix;
    size_t len;
};

constexpr glyph_suffix pdc_glyph_name_suffixes[] = {
    {"alt", 3},      {"fitted", 6}, {"inferior", 8}, {"oldstyle", 8}, {"small", 5},
    {"superior", 8}, {"swash", 5},  {"text", 4},     {nullptr, 0},
};

bool is_digit_of(char c, int base)
{
    return base == 16 ? pdc_isxdigit(c) : pdc_isdigit(c);
}

// The value of `n` digits in `base`; -1 above U+10FFFF, which no glyph can carry. A group
// stands inside a longer name, so the whole-text parsers do not apply.
long group_value(const char *digits, int n, int base)
{
    long v = 0;
    for (int i = 0; i < n; ++i)
    {
        v = v * base + pdc_hex2byte(digits + i, -1);
        if (v > PDC_UNICODE_MAX)
            return -1;
    }
    return v;
}
} // namespace

int pdc_match_glyphname_pattern(const char *name, int len, int *base)
{
    for (int i = 0; nslist[i].pattern != nullptr; ++i)
    {
        const name_pattern &p = nslist[i];
        if (len < p.prefixlen + p.ndigits || (len - p.prefixlen) % p.ndigits != 0 ||
            strncmp(name, p.pattern, (size_t)p.prefixlen) != 0)
            continue;
        int b = p.pattern[p.prefixlen] == 'x' ? 16 : 10;
        int k = p.prefixlen;
        while (k < len && is_digit_of(name[k], b))
            ++k;
        if (k == len)
        {
            *base = b;
            return i;
        }
    }
    return -1;
}

int pdc_glyphname_pattern_value(const char *name)
{
    if (name == nullptr)
        return -1;
    int len = (int)strlen(name);
    int base;
    int i = pdc_match_glyphname_pattern(name, len, &base);
    if (i < 0 || len != nslist[i].prefixlen + nslist[i].ndigits)
        return -1;
    return (int)group_value(name + nslist[i].prefixlen, nslist[i].ndigits, base);
}

// ---- glyph name to Unicode sequence
// ----------------------------------------------------------------

namespace
{
const int greek_doubles[] = {0x0394, 0x03A9, 0x03BC};

// The output of one translation: every unit is checked against the room before it is written.
struct unit_seq
{
    pdc_core *pdc;
    pdc_ushort *uvs;
    int *marks;
    int count;

    // false (after raising 1510) when all 8 units are taken
    bool room(int check)
    {
        if (count < PDC_GLYPH_SEQ_LIMIT)
            return true;
        pdc_error(pdc, 1510, PDC_CHARTABS_MODULE, pdc_errprintf(pdc, "%d", check), nullptr,
                  nullptr);
        return false;
    }
    void put(pdc_ushort uv, int mark, int check)
    {
        if (!room(check))
            return;
        uvs[count] = uv;
        marks[count] |= mark;
        ++count;
    }
    // uv through the decomposition of the call's flags; mark on every unit
    void put_decomposed(int uv, int flags, int mark, int check)
    {
        pdc_ushort parts[PDC_GLYPH_SEQ_LIMIT];
        int pmarks[PDC_GLYPH_SEQ_LIMIT] = {0};
        int n = pdc_decompose_unicode(pdc, uv, flags, parts, pmarks);
        for (int k = 0; k < n; ++k)
            put(parts[k], mark | pmarks[k], check);
    }
};

// Resolves one text (a component, or its part before the first period). True when found.
bool resolve_text(unit_seq &seq, std::string_view text, int flags)
{
    char buf[256];
    if (text.size() >= sizeof buf)
        return false; // longer than any name the lists hold
    memcpy(buf, text.data(), text.size());
    buf[text.size()] = 0;
    int len = (int)text.size();

    int base;
    int pat = len >= 6 ? pdc_match_glyphname_pattern(buf, len, &base) : -1;
    if (pat >= 0)
    {
        if (!(flags & PDC_GN_PATTERNS))
        {
            seq.put(0, PDC_GM_NOTFOUND | PDC_GM_PATTERN, 2);
            return true;
        }
        const name_pattern &p = nslist[pat];
        for (int k = p.prefixlen; k < len; k += p.ndigits)
        {
            if (!seq.room(3))
                return true;
            seq.marks[seq.count] |= PDC_GM_PATTERN;
            long v = group_value(buf + k, p.ndigits, base);
            if (v < 0)
            {
                seq.put(0, PDC_GM_NOTFOUND, 4);
                break;
            }
            if (v < 0x10000)
            {
                seq.put_decomposed((int)v, flags, 0, 5);
            }
            else
            {
                pdc_utf16 pair[2];
                pdc_char32_to_char16(seq.pdc, (int)v, pair, pdc_false);
                seq.put(pair[0], PDC_GM_SURROGATE, 6);
                seq.put(pair[1], PDC_GM_SURROGATE, 6);
            }
        }
        return true;
    }

    int uv = pdc_agl2uni(buf);
    if (uv >= 0)
    {
        int mark = PDC_GM_AGL;
        int second = pdc_get_double_mapping(buf);
        if (second >= 0)
        {
            mark |= PDC_GM_DOUBLE;
            if (flags & PDC_GN_DOUBLE_ALWAYS)
                uv = second;
            else if (flags & PDC_GN_DOUBLE_GREEK)
            {
                for (int g : greek_doubles)
                {
                    if (second == g)
                        uv = second;
                }
            }
        }
        seq.put_decomposed(uv, flags, mark, 7);
        return true;
    }

    pdc_ushort uvs[PDC_GLYPH_SEQ_LIMIT];
    int n = pdc_diffagl2uni(buf, uvs);
    if (n > 0)
    {
        for (int k = 0; k < n; ++k)
            seq.put_decomposed(uvs[k], flags, PDC_GM_DIFFAGL, 8);
        return true;
    }

    if (!(flags & PDC_GN_NOZADB) && (uv = pdc_zadb2uni(buf)) >= 0)
    {
        seq.put((pdc_ushort)uv, PDC_GM_ZADB, 9);
        return true;
    }

    n = pdc_glyphname2unicodes_full(buf, uvs);
    if (n > 0)
    {
        if ((flags & PDC_GN_CMEX) && n == 2 && pdc_is_high_surrogate(uvs[0]) &&
            pdc_is_low_surrogate(uvs[1]))
        {
            int idx = 0;
            int u = pdc_char16_to_char32(seq.pdc, uvs, &idx, 2, pdc_false);
            int std = u >= 0xF0000 ? pdc_ctan_to_cmex((pdc_uint32)u) : -1;
            if (std >= 0)
            {
                uvs[0] = (pdc_ushort)std;
                n = 1;
            }
        }
        for (int k = 0; k < n; ++k)
            seq.put_decomposed(uvs[k], flags, PDC_GM_FULL, 10);
        return true;
    }
    return false;
}

// The next run between separators, or an empty view at the end.
std::string_view next_part(std::string_view s, size_t *pos, char sep)
{
    while (*pos < s.size() && s[*pos] == sep)
        ++*pos;
    size_t start = *pos;
    while (*pos < s.size() && s[*pos] != sep)
        ++*pos;
    return s.substr(start, *pos - start);
}

void resolve_component(unit_seq &seq, std::string_view comp, int flags, bool single)
{
    for (;;)
    {
        size_t pos = 0;
        std::string_view first = next_part(comp, &pos, '.');
        if (first.empty())
            return;
        if (!next_part(comp, &pos, '.').empty() && seq.room(13))
            seq.marks[seq.count] |= PDC_GM_SUFFIX;
        std::string_view text = (flags & PDC_GN_DROPSUFFIX) ? first : comp;
        if (resolve_text(seq, text, flags))
            return;
        if (!single)
            return;
        const glyph_suffix *sf = pdc_glyph_name_suffixes;
        while (sf->suffix != nullptr &&
               !(text.size() > sf->len && text.substr(text.size() - sf->len) == sf->suffix))
            ++sf;
        if (sf->suffix == nullptr)
        {
            seq.put(0, PDC_GM_NOTFOUND, 11);
            return;
        }
        comp = text.substr(0, text.size() - sf->len);
    }
}
} // namespace

int pdc_glyphname2unicode_seq(pdc_core *pdc, const char *glyphname, int flags, pdc_ushort *uvs,
                              int *marks)
{
    if (glyphname == nullptr)
        glyphname = notdef_name;
    if (glyphname[0] == '.' || strcmp(glyphname, "_") == 0)
    {
        uvs[0] = 0;
        marks[0] = strcmp(glyphname, ".null") == 0 ? PDC_GM_FULL : PDC_GM_AGL;
        return 1;
    }

    std::string_view name(glyphname);
    size_t pos = 0;
    int ncomp = 0;
    if (flags & PDC_GN_LIGATURES)
    {
        while (ncomp < 2 && !next_part(name, &pos, '_').empty())
            ++ncomp;
    }
    for (int k = 0; k < PDC_GLYPH_SEQ_LIMIT; ++k)
        marks[k] = ncomp >= 2 ? PDC_GM_LIGATURE : 0;

    unit_seq seq = {pdc, uvs, marks, 0};
    if (flags & PDC_GN_LIGATURES)
    {
        pos = 0;
        for (std::string_view comp = next_part(name, &pos, '_'); !comp.empty();
             comp = next_part(name, &pos, '_'))
        {
            if (!seq.room(1))
                break;
            resolve_component(seq, comp, flags, ncomp < 2);
        }
    }
    else
    {
        resolve_component(seq, name, flags, true);
    }
    if (seq.count == 0)
        seq.put(0, PDC_GM_NOTFOUND, 12);
    return seq.count;
}

// ---- private glyph names ------------------------------------------------------------------------

struct pdc_priv_glyphtab
{
    pdc_glyph_tab *unicode2name; // by value
    pdc_glyph_tab *name2unicode; // the same rows by name
    int capacity;
    int count;
    int nextcode; // value of the next automatic registration
};
static_assert(std::is_trivially_destructible_v<pdc_priv_glyphtab>);

#define PDC_PGLYPH_CHUNK 256

// Above the Adobe corporate-use values there is no Private Use value left to give.
#define PDC_PUA_END 0xF8FF

pdc_priv_glyphtab *pdc_new_pglyphtab(pdc_core *pdc)
{
    pdc_priv_glyphtab *gt =
        (pdc_priv_glyphtab *)pdc_calloc(pdc, sizeof(pdc_priv_glyphtab), "pdc_new_pglyphtab");
    gt->nextcode = PDC_PUA_FIRST;
    pdc->pglyphtab = gt;
    pdc_set_cleanup(pdc, pdc_store_glyphnames, pdc_delete_pglyphtab);
    return gt;
}

pdc_priv_glyphtab *pdc_get_pglyphtab(pdc_core *pdc)
{
    return pdc->pglyphtab != nullptr ? pdc->pglyphtab : pdc_new_pglyphtab(pdc);
}

void pdc_delete_pglyphtab(pdc_core *pdc)
{
    pdc_priv_glyphtab *gt = pdc->pglyphtab;
    if (gt == nullptr)
        return;
    // both arrays point to the one copy of each name
    for (int i = 0; i < gt->count; ++i)
        pdc_free(pdc, (char *)gt->name2unicode[i].name);
    pdc_free(pdc, gt->unicode2name);
    pdc_free(pdc, gt->name2unicode);
    pdc_free(pdc, gt);
    pdc->pglyphtab = nullptr;
}

namespace
{
// Inserts row before the first row that sorts after it (after rows of an equal key); the
// place is found by halving, and a key not smaller than the last one is appended at once.
template <typename Less>
void insert_row(pdc_glyph_tab *rows, int count, const pdc_glyph_tab &row, Less less)
{
    int i = count;
    if (count > 0 && less(row, rows[count - 1]))
    {
        int lo = 0;
        int hi = count - 1; // rows[hi] sorts after row
        while (lo < hi)
        {
            int mid = lo + (hi - lo) / 2;
            if (less(row, rows[mid]))
                hi = mid;
            else
                lo = mid + 1;
        }
        i = lo;
        memmove(rows + i + 1, rows + i, (size_t)(count - i) * sizeof *rows);
    }
    rows[i] = row;
}

int next_private_value(pdc_priv_glyphtab *gt)
{
    if (gt->nextcode > PDC_PUA_END)
        return PDC_UNICODE_REPLCHAR;
    return gt->nextcode++;
}
} // namespace

pdc_ushort pdc_register_glyphname(pdc_core *pdc, const char *glyphname, int uv, pdc_bool forcepua)
{
    pdc_priv_glyphtab *gt = pdc_get_pglyphtab(pdc);
    if (gt->count == gt->capacity)
    {
        // doubling keeps the copies of a growing table linear in its size
        size_t cap = gt->capacity == 0 ? PDC_PGLYPH_CHUNK : 2 * (size_t)gt->capacity;
        if (cap > INT_MAX)
        {
            pdc_error(pdc, 1000, "pdc_register_glyphname", pdc_errprintf(pdc, "%zu", cap), nullptr,
                      nullptr);
            return 0;
        }
        size_t size = pdc_mul_size(pdc, cap, sizeof(pdc_glyph_tab), "pdc_register_glyphname");
        gt->unicode2name =
            (pdc_glyph_tab *)pdc_realloc(pdc, gt->unicode2name, size, "pdc_register_glyphname");
        gt->name2unicode =
            (pdc_glyph_tab *)pdc_realloc(pdc, gt->name2unicode, size, "pdc_register_glyphname");
        gt->capacity = (int)cap;
    }

    uv &= 0xFFFF;
    char uniname[16];
    if (glyphname == nullptr)
    {
        if (uv == 0)
            uv = next_private_value(gt);
        snprintf(uniname, sizeof uniname, "uni%04X", (unsigned)uv);
        glyphname = uniname;
    }
    else if (uv == 0)
    {
        int v = forcepua ? -1 : pdc_glyphname_pattern_value(glyphname);
        uv = (v >= 1 && v <= 0xFFFF) ? v : next_private_value(gt);
    }

    if (gt->nextcode > PDC_PUA_LAST)
        pdc_warning(pdc, 1558, pdc_errprintf(pdc, "%04X", PDC_PUA_FIRST),
                    pdc_errprintf(pdc, "%04X", PDC_PUA_LAST), nullptr, nullptr);

    char *copy = pdc_strdup_ext(pdc, glyphname, 0, "pdc_register_glyphname");
    pdc_glyph_tab row = {(pdc_ushort)uv, copy};
    insert_row(gt->unicode2name, gt->count, row,
               [](const pdc_glyph_tab &a, const pdc_glyph_tab &b) { return a.code < b.code; });
    insert_row(gt->name2unicode, gt->count, row,
               [](const pdc_glyph_tab &a, const pdc_glyph_tab &b)
               { return strcmp(a.name, b.name) < 0; });
    gt->count++;
    return (pdc_ushort)uv;
}

int pdc_privglyphname2unicode(pdc_core *pdc, const char *glyphname)
{
    pdc_priv_glyphtab *gt = pdc->pglyphtab;
    if (gt == nullptr)
        return -1;
    return pdc_name2code(glyphname, gt->name2unicode, gt->count);
}

const char *pdc_get_priv_glyphname(pdc_core *pdc, const char *glyphname)
{
    pdc_priv_glyphtab *gt = pdc->pglyphtab;
    if (gt == nullptr)
        return nullptr;
    return pdc_name2name(glyphname, gt->name2unicode, gt->count);
}

const char *pdc_unicode2glyphname(pdc_core *pdc, int uv)
{
    uv &= 0xFFFF;
    pdc_priv_glyphtab *gt = pdc->pglyphtab;
    const char *name = gt != nullptr ? pdc_code2name(uv, gt->unicode2name, gt->count) : nullptr;
    if (name == nullptr)
        name = pdc_unicode2agl(uv);
    if (name == nullptr)
        name = pdc_uni2diffagl(uv);
    if (name == nullptr)
        name = pdc_uni2zadb(uv);
    return name;
}

int pdc_glyphname2unicodes(pdc_core *pdc, const char *glyphname, pdc_ushort *uvs)
{
    int uv = pdc_privglyphname2unicode(pdc, glyphname);
    if (uv >= 0)
    {
        uvs[0] = (pdc_ushort)uv;
        return 1;
    }
    if (glyphname == nullptr || strcmp(glyphname, notdef_name) == 0)
    {
        uvs[0] = 0;
        return 1;
    }
    if ((uv = pdc_agl2uni(glyphname)) >= 0)
    {
        uvs[0] = (pdc_ushort)uv;
        return 1;
    }
    int n = pdc_diffagl2uni(glyphname, uvs);
    if (n > 0)
        return n;
    if ((uv = pdc_zadb2uni(glyphname)) >= 0)
    {
        uvs[0] = (pdc_ushort)uv;
        return 1;
    }
    n = pdc_glyphname2unicodes_full(glyphname, uvs);
    if (n > 0)
        return n;
    uv = pdc_glyphname_pattern_value(glyphname);
    if (uv >= 1)
        return pdc_char32_to_char16(pdc, uv, uvs, pdc_false);
    return 0;
}

int pdc_glyphname2unicode(pdc_core *pdc, const char *glyphname)
{
    pdc_ushort uvs[PDC_GLYPH_SEQ_LIMIT];
    int n = pdc_glyphname2unicodes(pdc, glyphname, uvs);
    if (n == 0)
        return -1;
    return n > 1 ? 0 : uvs[0];
}

int pdc_glyphname2utf16(pdc_core *pdc, const char *glyphname, pdc_ushort *uvs)
{
    int n = pdc_glyphname2unicodes(pdc, glyphname, uvs);
    if (n == 0)
        uvs[0] = 0;
    return n;
}

int pdc_glyphname2utf32(pdc_core *pdc, const char *glyphname)
{
    pdc_ushort uvs[PDC_GLYPH_SEQ_LIMIT];
    int n = pdc_glyphname2unicodes(pdc, glyphname, uvs);
    if (n == 1)
        return uvs[0];
    if (n == 2 && pdc_is_high_surrogate(uvs[0]) && pdc_is_low_surrogate(uvs[1]))
    {
        int idx = 0;
        return pdc_char16_to_char32(pdc, uvs, &idx, 2, pdc_false);
    }
    if (n == 0)
        return pdc_glyphname_pattern_value(glyphname);
    return -1;
}

int pdc_insert_glyphname(pdc_core *pdc, const char *glyphname)
{
    int uv = pdc_glyphname2unicode(pdc, glyphname);
    if (uv == -1)
        uv = pdc_register_glyphname(pdc, glyphname, 0, pdc_false);
    return uv;
}

const char *pdc_insert_unicode(pdc_core *pdc, int uv)
{
    const char *name = pdc_unicode2glyphname(pdc, uv);
    if (name == nullptr)
    {
        pdc_register_glyphname(pdc, nullptr, uv, pdc_false);
        name = pdc_unicode2glyphname(pdc, uv);
    }
    return name;
}
