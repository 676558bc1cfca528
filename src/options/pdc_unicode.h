// UTF conversions, text formats and the constant Unicode character tables.
#ifndef VELLOX_PDC_UNICODE_H
#define VELLOX_PDC_UNICODE_H

#include "core/pdc_core.h"
#include "core/pdc_keyword.h"

// ---- table rows shared by the character and glyph-name tables --------------------------------

// {16-bit value, name}; name-sorted tables in byte order of the names, value-sorted tables
// in ascending value. A name with several values takes consecutive rows.
struct pdc_glyph_tab
{
    pdc_ushort code;
    const char *name;
};

// {source, target}, sorted by source; a source with several targets takes consecutive rows.
struct pdc_code_map
{
    pdc_ushort src;
    pdc_ushort dst;
};

// {first value of a range, class}, sorted by first value.
struct pdc_charclass_tab
{
    pdc_ushort first;
    int cls;
};

// Binary search over a sorted table: the index of a row for which cmp(row) is 0, or -1;
// cmp(row) < 0 means the key sorts before the row.
template <typename Row, typename Cmp> inline int pdc_tab_search(const Row *table, int rows, Cmp cmp)
{
    int lo = 0;
    int hi = rows;
    while (lo < hi)
    {
        int mid = (lo + hi) / 2;
        int c = cmp(table[mid]);
        if (c == 0)
            return mid;
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return -1;
}

// The first of the consecutive rows around `found` whose key equals that row's key.
template <typename Row, typename Same>
inline int pdc_tab_first(const Row *table, int found, Same same)
{
    while (found > 0 && same(table[found - 1], table[found]))
        --found;
    return found;
}

// Module name of the guards against overflowing a code list.
#define PDC_CHARTABS_MODULE "pc_chartabs"

// ---- the conversion record ------------------------------------------------------------------
// Filled by the callers of the text converter; every font record carries one.

typedef int (*pdc_glyphname2unicode_fp)(void *context, const char *glyphname);
typedef int (*pdc_code2unicode_fp)(void *context, pdc_ushort code);
typedef int (*pdc_glyphid2unicode_fp)(void *context, pdc_ushort glyphid);
struct pdc_convert_record;
typedef pdc_convert_record *(*pdc_get_fontconv_fp)(void *context, int font);

// Glyph-check modes.
#define PDC_GLYPHCHECK_NONE 0
#define PDC_GLYPHCHECK_ERROR (-1)
#define PDC_GLYPHCHECK_REPLACE (-2)
#define PDC_GLYPHCHECK_DROP (-3)

struct pdc_convert_record
{
    void *context;   // first argument of the callbacks
    int glyphcheck;  // PDC_GLYPHCHECK_...
    int replacechar; // low 16 bits used
    pdc_glyphname2unicode_fp glyphname2unicode;
    pdc_code2unicode_fp code2unicode;
    pdc_glyphid2unicode_fp glyphid2unicode;
    pdc_get_fontconv_fp get_fontconv;
    int errcount; // characters replaced or reported
    int isbytes8; // 8-bit text without an encoding vector
};
static_assert(std::is_trivially_destructible_v<pdc_convert_record>);

// ---- text formats ---------------------------------------------------------------------------

enum pdc_text_format
{
    pdc_tf_undefined = 0,
    pdc_tf_auto = 1,
    pdc_tf_auto2 = 2,
    pdc_tf_bytes = 3,
    pdc_tf_bytes2 = 4,
    pdc_tf_utf8 = 5,
    pdc_tf_utf16 = 7, // host byte order
    pdc_tf_utf16be = 8,
    pdc_tf_utf16le = 9,
    pdc_tf_utf32 = 10 // host byte order
};

// The text-format keywords ("" stands for utf16) and the unit widths of the Unicode forms.
extern const pdc_keyword_entry pdc_textformat_keylist[];
extern const pdc_keyword_entry pdc_utfformat_keylist[];

// The keyword of a text-format code, or null for a code that has none. Does not raise.
const char *pdc_get_textformat(int textformat);
// The code of a text-format keyword, ignoring ASCII case ("" is utf16), or -1 for an
// unknown word. Does not raise.
int pdc_get_textformat_code(const char *keyword);
// The unit width of a Unicode form as text ("8", "16", "32"), or null.
const char *pdc_get_utfformat(int textformat);

// ---- element converters -----------------------------------------------------------------------
// Each converts from *srcpos up to srcend into *tgtpos up to tgtend and leaves both
// positions where it stopped. Only well-formed Unicode is read or written.

enum pdc_convers_result
{
    pdc_conversionOK = 0,    // the whole source was converted
    pdc_sourceExhausted = 1, // the last sequence is cut off by the end of the source
    pdc_targetExhausted = 2, // no room for the next character
    pdc_sourceIllegal = 3    // a sequence or value that the target form cannot carry
};

pdc_convers_result pdc_cvt_utf8_to_utf16(const pdc_utf8 **srcpos, const pdc_utf8 *srcend,
                                         pdc_utf16 **tgtpos, pdc_utf16 *tgtend);
pdc_convers_result pdc_cvt_utf8_to_utf32(const pdc_utf8 **srcpos, const pdc_utf8 *srcend,
                                         pdc_utf32 **tgtpos, pdc_utf32 *tgtend);
pdc_convers_result pdc_cvt_utf16_to_utf8(const pdc_utf16 **srcpos, const pdc_utf16 *srcend,
                                         pdc_utf8 **tgtpos, pdc_utf8 *tgtend);
pdc_convers_result pdc_cvt_utf16_to_utf32(const pdc_utf16 **srcpos, const pdc_utf16 *srcend,
                                          pdc_utf32 **tgtpos, pdc_utf32 *tgtend);
pdc_convers_result pdc_cvt_utf32_to_utf8(const pdc_utf32 **srcpos, const pdc_utf32 *srcend,
                                         pdc_utf8 **tgtpos, pdc_utf8 *tgtend);
pdc_convers_result pdc_cvt_utf32_to_utf16(const pdc_utf32 **srcpos, const pdc_utf32 *srcend,
                                          pdc_utf16 **tgtpos, pdc_utf16 *tgtend);

// 1 when the `length` bytes (1..4) are one well-formed UTF-8 sequence, else 0.
pdc_bool pdc_is_legal_utf8(const pdc_utf8 *source, int length);

// ---- whole texts and characters --------------------------------------------------------------

#define PDC_UNICODE_MAX 0x10FFFF
#define PDC_UNICODE_HIGHSUR_FIRST 0xD800
#define PDC_UNICODE_LOWSUR_FIRST 0xDC00
#define PDC_UNICODE_LOWSUR_LAST 0xDFFF
#define PDC_UNICODE_REPLCHAR 0xFFFD

inline bool pdc_is_high_surrogate(pdc_utf32 u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool pdc_is_low_surrogate(pdc_utf32 u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// 1 when the text is well-formed UTF-8; else 0 after warning 1507. Length 0: string length.
// *multibyte (when given) becomes 1 if a sequence of two or more bytes occurs. Does not raise.
pdc_bool pdc_check_utf8(pdc_core *pdc, const char *text, size_t length, pdc_bool *multibyte);

// Records (does not raise) 1507 for the sequence at `bad` of the text [start, end).
void pdc_set_utf8_errmsg(pdc_core *pdc, const char *start, const char *bad, const char *end);

// The character at units[*index]; a surrogate pair moves *index to its low surrogate.
// A broken pair records 1501 (raised with `verbose`) and gives -1.
int pdc_char16_to_char32(pdc_core *pdc, const pdc_utf16 *units, int *index, int nunits,
                         pdc_bool verbose);

// Writes `value` as one unit (below U+10000) or a surrogate pair and returns their number; a
// value above U+10FFFF records 1505 (raised with `verbose`), sets out[0] = 0 and gives 0.
int pdc_char32_to_char16(pdc_core *pdc, int value, pdc_utf16 *out, pdc_bool verbose);

// The text (`length` bytes of 16-bit units for unitsize 2, else 32-bit) as single bytes in
// the core's string ring (valid for ten further ring results), or null with the first
// value above 255 in *offending. Does not raise beyond out-of-memory.
const char *pdc_deflate_unicode(pdc_core *pdc, const void *text, size_t length, int unitsize,
                                pdc_uint32 *offending);

// The number of bytes the first `nchars` characters of a UTF-8 text take, counted in UTF-16
// units (format 7) or UTF-32 values (format 10); -1 for ill-formed text, 0 for another format.
int pdc_calculate_utf8_length(pdc_core *pdc, const char *text, size_t length, size_t nchars,
                              int textformat);

// ---- character tables ------------------------------------------------------------------------

// Targets of `code` in a source-sorted mapping table, copied into out. A positive limit
// raises 1510 when the source has more targets; a limit <= 0 copies at most -limit.
int pdc_unicode_mapping_lookup(pdc_core *pdc, pdc_ushort code, const pdc_code_map *table, int rows,
                               pdc_ushort *out, int limit);
// Class of `code` in a class table (range mode, or exact with `exact`), or -2.
int pdc_lookup_charclass(pdc_ushort code, pdc_bool exact, const pdc_charclass_tab *table, int rows);
// Break class of the low 16 bits of `code`, or -2.
int pdc_get_charclass(int code);
// Similar-looking replacements for `code` (out holds 8), 0 when none.
int pdc_get_approx_unicodes(pdc_core *pdc, int code, pdc_ushort *out);
// The vertical presentation form of `code`, or `code` itself.
int pdc_get_vertical_form(pdc_core *pdc, int code);

// Room of every code list these lookups fill.
#define PDC_GLYPH_SEQ_LIMIT 8

#define PDC_DECOMP_ADOBE_CUS 8
#define PDC_DECOMP_LIGATURES 16
#define PDC_MARK_ADOBE_CUS 0x100
#define PDC_MARK_LIGATURE 0x200

// Components of `code` under flags 8 (corporate use) and 16 (ligatures), at most 8, else the
// value itself; marks (when given) receive the range mark. Returns the number written.
int pdc_decompose_unicode(pdc_core *pdc, int code, int flags, pdc_ushort *out, int *marks);

extern const pdc_code_map pdc_approximate_unicodes[];
extern const int pdc_approximate_unicodes_rows;
extern const pdc_code_map tab_adobe_cus[];
extern const int tab_adobe_cus_rows;
extern const pdc_code_map tab_ligatures_etc[];
extern const int tab_ligatures_etc_rows;
extern const pdc_code_map tab_alternative_cus[];
extern const int tab_alternative_cus_rows;
extern const pdc_code_map pdc_cjk_unicodes_fullwidth[];
extern const int pdc_cjk_unicodes_fullwidth_rows;
extern const pdc_code_map pdc_cjk_unicode_forms[];
extern const int pdc_cjk_unicode_forms_rows;
extern const pdc_code_map pdc_cjk_vertical_forms[];
extern const int pdc_cjk_vertical_forms_rows;
extern const pdc_charclass_tab pdc_cctable[];
extern const int pdc_cctable_rows;
// Character-entity names with their values, by name (case-sensitive).
extern const pdc_glyph_tab pdc_html_charnames[];
extern const int pdc_html_charnames_rows;

// Writes a Unicode text to the log: `len` UTF-16 units in host order, or a UTF-8 text when
// len is 0. Raises what writing raises.
void pdc_logg_unitext(pdc_core *pdc, const unsigned short *ustext, int len, int flags, int newline);

#endif
