// Variation sequences: crafted format 14 records over a fixture font, and the real records
// of IPAmj Mincho.
#include "fontfile/gsub_test_util.h"

namespace
{

const vtest::SystemFont kIpamj = {"/usr/share/fonts/truetype/ipamj/ipamjm.ttf",
                                  "fonts-ipamj-mincho"};

// Glyph ids of the fixture font, used both in the crafted records and as expected results.
enum
{
    a = 1, c = 3, f_f_i = 17, a_alt1 = 13, a_alt2 = 14
};

struct VselectTest : vtest::TTTest
{
    // The second number counts the characters after the first, so 'a' with 4 covers five
    // characters, up to and including 'e'.
    tt_uvs_range def_fe00[1] = {{'a', 4}}; // a..e; the font has no glyph for e
    tt_uvs_mapping nondef_fe00[3] = {{'a', a_alt2}, {'e', a_alt1}, {'x', a_alt2}};
    tt_uvs_mapping nondef_e0100[1] = {{'y', f_f_i}};
    // Each record holds a selector, then the default list and the non-default list, each with its
    // count, lowest and highest character. The lists are arrays of this fixture, so these records
    // must not go to fnt_free_vselectors.
    tt_cmap14 records[2] = {
        {0xFE00, def_fe00, 1, 'a', 'e', nondef_fe00, 3, 'a', 'x'},
        {0xE0100, nullptr, 0, 0, 0, nondef_e0100, 1, 'y', 'y'},
    };
};

TEST_F(VselectTest, SequencesResolveToGlyphs)
{
    // f_f_i has the Private Use value U+E000 in this font
    ASSERT_EQ(Load(vtest::GsubFixture("gsub-ligature-in-pua.ttf")), 1) << ErrMsg();
    int e_gid = fnt_unicode2gid(&font, 'e');
    // The second row below relies on this: 'e' is in the default range but has no glyph, which
    // forces the step to the non-default list.
    ASSERT_EQ(e_gid, 0);
    struct
    {
        // Kind is 0 for a default match, 1 for a non-default one and -1 for none. The value in
        // uvout is the base character for kind 0, the glyph's own Unicode value for kind 1, and 0
        // if nothing matched.
        int uv, vs, gid, uvout, kind;
        const char *why;
    } cases[] = {
        {'a', 0xFE00, a, 'a', 0, "default table: the ordinary glyph wins over the non-default one"},
        {'e', 0xFE00, a_alt1, (int)font.gid2unicode[a_alt1], 1,
         "default table without a glyph: the non-default one"},
        {'x', 0xFE00, a_alt2, (int)font.gid2unicode[a_alt2], 1, "non-default table only"},
        {'c', 0xFE00, c, 'c', 0, "default table only"},
        {'z', 0xFE00, 0, 0, -1, "the selector does not cover z"},
        {'a', 0xFE0F, 0, 0, -1, "the font lacks the selector"},
        {'y', 0xE0100, f_f_i, 0xE000, 1, "a glyph in the Private Use Area"},
    };
    for (auto &cs : cases)
    {
        // No row expects -9, so an output that the call leaves unset shows up as a failure.
        int uvout = -9, kind = -9, gid = -9;
        ASSERT_EQ(VTEST_ERRNUM(pdc, gid = fnt_get_ivs_glyph(&font, records, 2, cs.uv, cs.vs, &uvout,
                                                             &kind)),
                  0);
        EXPECT_EQ(gid, cs.gid) << cs.why;
        EXPECT_EQ(uvout, cs.uvout) << cs.why;
        EXPECT_EQ(kind, cs.kind) << cs.why;
    }
    // the glyph in the Private Use Area maps back to the whole sequence
    pdc_ushort text[8];
    // The crafted records are not attached to the font, so this answer depends on the 'y' lookup
    // in the loop above having run. The text has three UTF-16 units: 'y' and a surrogate pair for
    // U+E0100.
    int n = fnt_get_glyph_unicodes(&font, f_f_i, text);
    EXPECT_EQ(std::u16string((const char16_t *)text, (size_t)n), u"y\U000E0100");
    EXPECT_EQ(fnt_get_ivs_glyph(&font, nullptr, 0, 'a', 0xFE00, nullptr, nullptr), 0)
        << "a font without records";
}

TEST_F(VselectTest, SelectorListAndRanges)
{
    char text[32];
    EXPECT_EQ(fnt_get_font_selectorlist(records, 2, text, sizeof text), 2);
    EXPECT_STREQ(text, "0FE00 E0100 ");
    // An entry is five hex digits and a space. One entry with its terminator needs 7 bytes and
    // fits into 8; two would need 13. The result counts the entries written.
    EXPECT_EQ(fnt_get_font_selectorlist(records, 2, text, 8), 1) << "cut after a whole entry";
    EXPECT_STREQ(text, "0FE00 ");
    EXPECT_EQ(fnt_get_font_selectorlist(nullptr, 0, text, sizeof text), 0);
    EXPECT_STREQ(text, "");

    struct
    {
        const tt_cmap14 *recs;
        int n, vs, min, max;
        const char *why;
    } ranges[] = {
        {records, 2, -1, 'a', 'y', "all selectors"},
        {records, 2, 0xFE00, 'a', 'x', "one selector"},
        {records, 2, 0xE0101, -1, -1, "a selector the font lacks"},
        {records + 1, 1, 0xE0101, -1, -1, "the same with one record"},
        {nullptr, 0, -1, -1, -1, "no records"},
    };
    for (auto &r : ranges)
    {
        int lo = 0, hi = 0;
        fnt_get_selector_range(r.recs, r.n, r.vs, &lo, &hi);
        EXPECT_EQ(lo, r.min) << r.why;
        EXPECT_EQ(hi, r.max) << r.why;
    }
    for (int vs : {0xFE00, 0xFE0F, 0xE0100, 0xE01EF})
        EXPECT_TRUE(fnt_is_variation_selector(vs)) << vs;
    // These are the direct neighbours of the two blocks FE00 to FE0F and E0100 to E01EF, whose
    // ends are tested above.
    for (int vs : {0xFDFF, 0xFE10, 0xE00FF, 0xE01F0})
        EXPECT_FALSE(fnt_is_variation_selector(vs)) << vs;

    // the records of a font are freed with their lists
    tt_cmap14 *owned = (tt_cmap14 *)pdc_calloc(pdc, 2 * sizeof(tt_cmap14), "test");
    owned[0].defaultUVS = (tt_uvs_range *)pdc_malloc(pdc, sizeof(tt_uvs_range), "test");
    owned[1].nonDefaultUVS = (tt_uvs_mapping *)pdc_malloc(pdc, sizeof(tt_uvs_mapping), "test");
    fnt_free_vselectors(pdc, owned, 2);
    // A null pointer must be accepted even with a count of 3.
    fnt_free_vselectors(pdc, nullptr, 3);
}

// IPAmj Mincho: U+3404 with U+E0100 shows a glyph of its own; the selector list begins
// with the two standardized selectors.
TEST_F(VselectTest, IpamjMincho)
{
    VTEST_REQUIRE_FONT(kIpamj);
    ASSERT_EQ(Load(kIpamj.path), 1) << ErrMsg();
    // At least three selectors are needed for the comparison of the first 18 characters below, at
    // six characters per entry.
    ASSERT_GT(ttf->n_uvs, 2);
    std::string list(ttf->n_uvs * 6 + 1, '\0');
    EXPECT_EQ(fnt_get_font_selectorlist(ttf->uvs, ttf->n_uvs, &list[0], list.size()), ttf->n_uvs);
    EXPECT_EQ(list.substr(0, 18), "0FE00 0FE01 E0100 ");
    int plain = fnt_unicode2gid(&font, 0x3404);
    int kind = -9, uvout = -9;
    int variant = fnt_get_ivs_glyph(&font, ttf->uvs, ttf->n_uvs, 0x3404, 0xE0100, &uvout, &kind);
    EXPECT_NE(plain, 0);
    EXPECT_NE(variant, 0);
    EXPECT_NE(variant, plain);
    EXPECT_EQ(kind, 1);
    int lo = 0, hi = 0;
    // Only containment is checked, since the selector covers many more characters of this font
    // than U+3404.
    fnt_get_selector_range(ttf->uvs, ttf->n_uvs, 0xE0100, &lo, &hi);
    EXPECT_LE(lo, 0x3404);
    EXPECT_GE(hi, 0x3404);
}

} // namespace
