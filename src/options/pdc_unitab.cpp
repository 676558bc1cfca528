// Lookups over the constant Unicode character tables.
#include "options/pdc_unicode.h"

// Finds the run of rows whose source is code, counts it and copies its targets in table order. The
// table must be sorted by source, and out needs room for the absolute value of limit. Returns the
// number copied, 0 when there is no row.
int pdc_unicode_mapping_lookup(pdc_core *pdc, pdc_ushort code, const pdc_code_map *table, int rows,
                               pdc_ushort *out, int limit)
{
    int i =
        pdc_tab_search(table, rows, [code](const pdc_code_map &r) { return (int)code - r.src; });
    if (i < 0)
        return 0;
    // The binary search may land anywhere in a run: with sources 5, 7, 7, 7, 9 it can hit the
    // middle 7, and stepping back gives the first target.
    i = pdc_tab_first(table, i,
                      [](const pdc_code_map &a, const pdc_code_map &b) { return a.src == b.src; });
    int n = 0;
    while (i + n < rows && table[i + n].src == code)
        ++n;
    // A positive limit never shortens the list: nothing is copied when the run is too long.
    if (limit > 0 && n > limit)
    {
        pdc_error(pdc, 1510, PDC_CHARTABS_MODULE, pdc_errprintf(pdc, "%d", 1), nullptr, nullptr);
        return 0;
    }
    // A limit of -8 cuts a longer run to its first 8 targets; 0 copies nothing.
    if (limit <= 0 && n > -limit)
        n = -limit;
    for (int k = 0; k < n; ++k)
        out[k] = table[i + k].dst;
    return n;
}

int pdc_lookup_charclass(pdc_ushort code, pdc_bool exact, const pdc_charclass_tab *table, int rows)
{
    // Range mode needs one row for a range and one to close it, so a shorter table has no class to
    // give, in exact mode too.
    if (rows < 2)
        return -2;
    int i;
    if (exact)
    {
        i = pdc_tab_search(table, rows,
                           [code](const pdc_charclass_tab &r) { return (int)code - r.first; });
    }
    else
    {
        // row i covers first(i) <= code < first(i + 1); the last row only closes the table
        i = pdc_tab_search(table, rows - 1,
                           [code](const pdc_charclass_tab &r)
                           {
                               // Searching only rows - 1 rows keeps the look at the following row
                               // inside the table. With first values 0, 0x20, 0x30, code 0x25
                               // finds row 1, while 0x30 finds nothing.
                               if (code < r.first)
                                   return -1;
                               return code < (&r)[1].first ? 0 : 1;
                           });
    }
    return i < 0 ? -2 : table[i].cls;
}

int pdc_get_charclass(int code)
{
    return pdc_lookup_charclass((pdc_ushort)(code & 0xFFFF), pdc_false, pdc_cctable,
                                pdc_cctable_rows);
}

// Asks the sources in a fixed order and returns the first hit, so results are not merged and an
// earlier table hides a later one.
int pdc_get_approx_unicodes(pdc_core *pdc, int code, pdc_ushort *out)
{
    if (code < 0 || code > 0xFFFF)
        return 0;
    pdc_ushort uv = (pdc_ushort)code;
    const struct
    {
        const pdc_code_map *table;
        const int *rows;
    } before_fullwidth[] = {
        {pdc_approximate_unicodes, &pdc_approximate_unicodes_rows},
        {tab_adobe_cus, &tab_adobe_cus_rows},
        {tab_ligatures_etc, &tab_ligatures_etc_rows},
    };
    for (const auto &t : before_fullwidth)
    {
        int n = pdc_unicode_mapping_lookup(pdc, uv, t.table, *t.rows, out, PDC_GLYPH_SEQ_LIMIT);
        if (n > 0)
            return n;
    }
    // the full-width ASCII forms; U+FF00 gives the space
    if (uv >= 0xFF00 && uv <= 0xFF5E)
    {
        // U+FF21 less 0xFEE0 is U+0041.
        out[0] = (pdc_ushort)(uv - 0xFEE0);
        return 1;
    }
    int n = pdc_unicode_mapping_lookup(pdc, uv, pdc_cjk_unicodes_fullwidth,
                                       pdc_cjk_unicodes_fullwidth_rows, out, PDC_GLYPH_SEQ_LIMIT);
    if (n > 0)
        return n;
    return pdc_unicode_mapping_lookup(pdc, uv, pdc_cjk_unicode_forms, pdc_cjk_unicode_forms_rows,
                                      out, PDC_GLYPH_SEQ_LIMIT);
}

int pdc_get_vertical_form(pdc_core *pdc, int code)
{
    if (code < 0 || code > 0xFFFF)
        return code;
    pdc_ushort forms[PDC_GLYPH_SEQ_LIMIT];
    int n = pdc_unicode_mapping_lookup(pdc, (pdc_ushort)code, pdc_cjk_vertical_forms,
                                       pdc_cjk_vertical_forms_rows, forms, PDC_GLYPH_SEQ_LIMIT);
    // Only the first target counts, even if the table lists several.
    return n > 0 ? forms[0] : code;
}

int pdc_decompose_unicode(pdc_core *pdc, int code, int flags, pdc_ushort *out, int *marks)
{
    int range = 0;
    // The mark depends on the value alone: a code in one of these ranges gets it even when its
    // flag is off or no table row exists.
    if (code >= 0xF600 && code <= 0xF8FF)
        range = PDC_MARK_ADOBE_CUS;
    else if ((code >= 0x203C && code <= 0x2049) || (code >= 0xFB00 && code <= 0xFB17))
        range = PDC_MARK_LIGATURE;

    int n = 0;
    if (code >= 0 && code <= 0xFFFF)
    {
        if (flags & PDC_DECOMP_ADOBE_CUS)
            n = pdc_unicode_mapping_lookup(pdc, (pdc_ushort)code, tab_adobe_cus, tab_adobe_cus_rows,
                                           out, PDC_GLYPH_SEQ_LIMIT);
        // Reached only when the first table was not asked or had no row, so out is never filled
        // twice.
        if (n == 0 && (flags & PDC_DECOMP_LIGATURES))
            n = pdc_unicode_mapping_lookup(pdc, (pdc_ushort)code, tab_ligatures_etc,
                                           tab_ligatures_etc_rows, out, PDC_GLYPH_SEQ_LIMIT);
    }
    if (n == 0)
    {
        out[0] = (pdc_ushort)code;
        n = 1;
    }
    if (marks != nullptr)
    {
        // The mark is OR-ed in, so bits already set stay and the caller must have initialised at
        // least n entries.
        for (int k = 0; k < n; ++k)
            marks[k] |= range;
    }
    return n;
}
