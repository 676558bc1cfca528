// Unicode character tables: look-alikes, decomposition, vertical forms and break classes.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "options_test_util.h"
#include "options/pdc_unicode.h"

namespace
{

using Unitab = vtest::CoreTest;

// Checks the Unicode tables twice: first through the lookup functions with chosen values, then by
// walking the raw arrays to prove their order. The helper here turns the count and output array of
// pdc_get_approx_unicodes into a vector, so a value without an approximation compares equal to an
// empty vector. The fixture gives the lookup tests a core in pdc, while the last test reads only
// global tables and needs none.
std::vector<int> Approx(pdc_core *pdc, int uv)
{
    pdc_ushort out[8];
    int n = pdc_get_approx_unicodes(pdc, uv, out);
    return std::vector<int>(out, out + n);
}

TEST_F(Unitab, ApproximationsInTableOrder)
{
    EXPECT_EQ(Approx(pdc, 0xFF21), std::vector<int>({0x41}));
    EXPECT_EQ(Approx(pdc, 0xFF00), std::vector<int>({0x20}));
    EXPECT_EQ(Approx(pdc, 0x2002), std::vector<int>({0x20}));
    // One source can yield several values: the ligature U+FB01 gives f (0x66) and then i (0x69).
    EXPECT_EQ(Approx(pdc, 0xFB01), std::vector<int>({0x66, 0x69}));
    EXPECT_EQ(Approx(pdc, 0xFFE6), std::vector<int>({0x20A9}));
    EXPECT_EQ(Approx(pdc, 0xFE33), std::vector<int>({0x5F}));
    EXPECT_EQ(Approx(pdc, 0xF761), std::vector<int>({0x41}));
    EXPECT_EQ(Approx(pdc, 0x0041), std::vector<int>());
    EXPECT_EQ(Approx(pdc, 0x1F600), std::vector<int>());
}

TEST_F(Unitab, CharClasses)
{
    struct Case
    {
        int uv;
        int cls;
    } cases[] = {{0x27EC, 0}, {0x27EB, 1},  {0x000A, -1}, {0xFFFE, -1}, {0xFFFF, -2},
                 {0x0000, 0}, {0x0020, 11}, {0x4E00, 10}, {0x10041, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(pdc_get_charclass(c.uv), c.cls) << std::hex << c.uv;

    pdc_charclass_tab exact[] = {{0x10, 3}, {0x20, 4}, {0x30, 5}};
    EXPECT_EQ(pdc_lookup_charclass(0x20, pdc_true, exact, 3), 4);
    EXPECT_EQ(pdc_lookup_charclass(0x21, pdc_true, exact, 3), -2);
    // Without exact matching a row covers the values up to the next row's start, so 0x21 falls
    // into the range begun by 0x20 and gets class 4.
    EXPECT_EQ(pdc_lookup_charclass(0x21, pdc_false, exact, 3), 4);
    // The last row only closes the range before it. Its own start 0x30 therefore gives -2, and a
    // table of one row matches nothing.
    EXPECT_EQ(pdc_lookup_charclass(0x30, pdc_false, exact, 3), -2);
    EXPECT_EQ(pdc_lookup_charclass(0x10, pdc_false, exact, 1), -2);
}

TEST_F(Unitab, VerticalForms)
{
    EXPECT_EQ(pdc_get_vertical_form(pdc, 0x5F), 0xFE33);
    // A value without a vertical form comes back unchanged, so there is no separate result for
    // "not found".
    EXPECT_EQ(pdc_get_vertical_form(pdc, 0x3001 + 0), 0x3001);
    EXPECT_EQ(pdc_get_vertical_form(pdc, 0x3014), 0xFE39);
    EXPECT_EQ(pdc_get_vertical_form(pdc, 0x41), 0x41);
}

TEST_F(Unitab, Decompose)
{
    pdc_ushort out[8];
    int marks[8] = {0};
    EXPECT_EQ(pdc_decompose_unicode(pdc, 0xFB03, PDC_DECOMP_LIGATURES, out, marks), 3);
    EXPECT_EQ(std::vector<int>(out, out + 3), std::vector<int>({0x66, 0x66, 0x69}));
    // One mark is set for each value written. The fourth entry stays 0, which shows that nothing
    // is marked beyond the returned count of 3.
    EXPECT_EQ(std::vector<int>(marks, marks + 4), std::vector<int>({0x200, 0x200, 0x200, 0}));

    int m1[1] = {0};
    EXPECT_EQ(pdc_decompose_unicode(pdc, 0xF761, PDC_DECOMP_ADOBE_CUS, out, m1), 1);
    EXPECT_EQ(out[0], 0x41);
    EXPECT_EQ(m1[0], 0x100);

    // without the flag the value stays, but the range mark is still given
    m1[0] = 0;
    EXPECT_EQ(pdc_decompose_unicode(pdc, 0xFB03, 0, out, m1), 1);
    EXPECT_EQ(out[0], 0xFB03);
    EXPECT_EQ(m1[0], 0x200);

    m1[0] = 0;
    EXPECT_EQ(pdc_decompose_unicode(pdc, 0x41, 24, out, m1), 1);
    EXPECT_EQ(out[0], 0x41);
    EXPECT_EQ(m1[0], 0);

    // The marks array is optional and may be null. U+F6C1 splits in two, the second part being the
    // combining cedilla U+0327.
    EXPECT_EQ(pdc_decompose_unicode(pdc, 0xF6C1, PDC_DECOMP_ADOBE_CUS, out, nullptr), 2);
    EXPECT_EQ(out[1], 0x0327);
}

TEST_F(Unitab, MappingLookupLimit)
{
    pdc_ushort out[8];
    // With a positive limit, a mapping that needs more places than the limit raises an error
    // instead of being cut.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_unicode_mapping_lookup(pdc, 0xF8FF, tab_ligatures_etc,
                                                           tab_ligatures_etc_rows, out, 3)),
              1510);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Buffer overflow while converting code to destination "
                                      "code list in file 'pc_chartabs' (line '1')");
    // A negative limit means its absolute value and cuts quietly: -3 keeps the first three values
    // of the same mapping that raised above.
    EXPECT_EQ(
        pdc_unicode_mapping_lookup(pdc, 0xF8FF, tab_ligatures_etc, tab_ligatures_etc_rows, out, -3),
        3);
    EXPECT_EQ(std::vector<int>(out, out + 3), std::vector<int>({0x61, 0x70, 0x70}));
    EXPECT_EQ(
        pdc_unicode_mapping_lookup(pdc, 0x203C, tab_ligatures_etc, tab_ligatures_etc_rows, out, 8),
        2);
}

TEST(UnitabData, TablesAreSortedBySource)
{
    struct T
    {
        const char *name;
        const pdc_code_map *rows;
        int n;
    } tables[] = {
        {"approx", pdc_approximate_unicodes, pdc_approximate_unicodes_rows},
        {"adobe_cus", tab_adobe_cus, tab_adobe_cus_rows},
        {"ligatures", tab_ligatures_etc, tab_ligatures_etc_rows},
        {"alternative", tab_alternative_cus, tab_alternative_cus_rows},
        {"fullwidth", pdc_cjk_unicodes_fullwidth, pdc_cjk_unicodes_fullwidth_rows},
        {"forms", pdc_cjk_unicode_forms, pdc_cjk_unicode_forms_rows},
        {"vertical", pdc_cjk_vertical_forms, pdc_cjk_vertical_forms_rows},
    };
    for (const T &t : tables)
    {
        // Neighbouring rows may share a source, so equality passes here. The class and name tables
        // below must rise strictly, which also rules out duplicates.
        for (int i = 1; i < t.n; ++i)
            EXPECT_LE(t.rows[i - 1].src, t.rows[i].src) << t.name << " row " << i;
    }
    for (int i = 1; i < pdc_cctable_rows; ++i)
        EXPECT_LT(pdc_cctable[i - 1].first, pdc_cctable[i].first);
    EXPECT_EQ(pdc_cctable[pdc_cctable_rows - 1].first, 0xFFFF);
    // The order is that of strcmp, so uppercase ASCII names come before lowercase ones, and a new
    // name must be inserted accordingly.
    for (int i = 1; i < pdc_html_charnames_rows; ++i)
        EXPECT_LT(strcmp(pdc_html_charnames[i - 1].name, pdc_html_charnames[i].name), 0);
}

} // namespace
