// The OpenType layout names and the common table readers: tag codes and names, coverage
// tables in both formats (clipped to the font), the glyph search, the table header.
#include "fontfile/gsub_test_util.h"

namespace
{

TEST(OtlNames, CodesAndNames)
{
    struct
    {
        int (*lookup)(const char *);
        const char *name;
        int code;
    } codes[] = {
        {fnt_get_script_code, "LATN", 25},       {fnt_get_script_code, "latn", 25},
        {fnt_get_script_code, "", 0},            {fnt_get_script_code, nullptr, 0},
        {fnt_get_script_code, "_auto", -1},      {fnt_get_script_code, "zyyy", 0},
        {fnt_get_script_code, "zsym", 129},      {fnt_get_script_code, "DFLT", PDC_KEY_NOTFOUND},
        {fnt_get_language_code, "TRK", 70},      {fnt_get_language_code, "deu", 38},
        {fnt_get_language_code, "WEL", 71},      {fnt_get_language_code, "TUR", PDC_KEY_NOTFOUND},
        {fnt_get_feature_code, "liga", 29},      {fnt_get_feature_code, "vert", FNT_FEATURE_VERT},
        {fnt_get_feature_code, "zero", FNT_MAX_FEATURE},
        {fnt_get_feature_code, "kern", PDC_KEY_NOTFOUND},
    };
    for (auto &c : codes)
        EXPECT_EQ(c.lookup(c.name), c.code) << (c.name ? c.name : "(null)");

    struct
    {
        const char *(*lookup)(int);
        int code;
        const char *name;
    } names[] = {
        {fnt_get_script_name, 0, "_none"},  {fnt_get_script_name, -1, "_auto"},
        {fnt_get_script_name, 25, "latn"},  {fnt_get_script_name, 130, nullptr},
        {fnt_get_language_name, 70, "TRK"}, {fnt_get_language_name, 72, nullptr},
        {fnt_get_feature_name, 29, "liga"}, {fnt_get_feature_name, 83, nullptr},
    };
    for (auto &n : names)
    {
        const char *got = n.lookup(n.code);
        if (n.name == nullptr)
            EXPECT_EQ(got, nullptr) << n.code;
        else
            EXPECT_STREQ(got, n.name) << n.code;
    }
    EXPECT_STREQ(pdc_get_keyword(70, fnt_misnamed_language_keylist), "TUR");
}

// Coverage tables and the glyph search, over a crafted table in a reader of its own.
struct CoverageTest : vtest::TTTest
{
    std::vector<unsigned char> bytes;

    // Reads a coverage at offset 0 of `bytes` with the glyph count given.
    std::vector<int> Read(int numglyphs, int *count = nullptr)
    {
        fnt_delete_tt(ttf);
        ttf = fnt_new_tt_image(pdc, bytes.data(), bytes.size(), "cov");
        ttf->numGlyphs = numglyphs;
        pdc_ushort *glyphs = nullptr;
        int n = -1;
        EXPECT_EQ(VTEST_ERRNUM(pdc, n = tt_get_coverage(ttf, 0, 0, &glyphs, TT_TMPMEM)), 0)
            << ErrMsg();
        if (count != nullptr)
            *count = n;
        std::vector<int> out(glyphs, glyphs + (n > 0 ? n : 0));
        return out;
    }
    void Words(std::initializer_list<unsigned> words)
    {
        bytes.clear();
        for (unsigned w : words)
        {
            bytes.push_back((unsigned char)(w >> 8));
            bytes.push_back((unsigned char)w);
        }
    }
};

TEST_F(CoverageTest, FormatsAndClipping)
{
    Words({2, 2, 10, 12, 0, 20, 20, 3});
    std::vector<int> g = Read(100);
    EXPECT_EQ(g, (std::vector<int>{10, 11, 12, 20}));
    std::vector<pdc_ushort> u(g.begin(), g.end());
    EXPECT_EQ(fnt_bsearch_ushort(u.data(), 4, 20), 3);
    EXPECT_EQ(fnt_bsearch_ushort(u.data(), 4, 13), -1);
    EXPECT_EQ(fnt_bsearch_ushort(u.data(), 0, 10), -1);

    Words({2, 2, 12, 10, 0, 20, 20, 3});
    EXPECT_EQ(Read(100), (std::vector<int>{20})) << "a range with start past its end adds nothing";

    // one range over every glyph id: clipped to the font's glyphs
    Words({2, 1, 0, 0xFFFF, 0});
    int n = 0;
    EXPECT_EQ(Read(30, &n).size(), 30u);
    EXPECT_EQ(n, 30);
    // ranges that overlap again and again stop at the glyph count
    Words({2, 4, 0, 29, 0, 0, 29, 0, 0, 29, 0, 0, 29, 0});
    EXPECT_EQ(Read(30).size(), 30u);

    Words({1, 3, 4, 8, 9});
    EXPECT_EQ(Read(100), (std::vector<int>{4, 8, 9}));
    Words({1, 0});
    EXPECT_EQ(Read(100), (std::vector<int>{}));
}

TEST_F(CoverageTest, BadFormatWarnsAndReadsEmpty)
{
    vtest::WarningLogFile log;
    log.Start(pdc);
    Words({3, 1, 5});
    EXPECT_EQ(Read(100), (std::vector<int>{}));
    EXPECT_NE(log.Text().find("Member CoverageFormat has invalid value 3"), std::string::npos)
        << log.Text();
    // a count past the data is corrupt
    Words({1, 500, 4});
    fnt_delete_tt(ttf);
    ttf = fnt_new_tt_image(pdc, bytes.data(), bytes.size(), "cov");
    pdc_ushort *glyphs = nullptr;
    EXPECT_EQ(VTEST_ERRNUM(pdc, tt_get_coverage(ttf, 0, 0, &glyphs, 0)), 7073);
}

// The header of 'GSUB' and the feature records of a fixture; a font without the table.
TEST_F(CoverageTest, TypoHeader)
{
    ASSERT_EQ(Load(vtest::GsubFixture("gsub-scripts.ttf")), 1) << ErrMsg();
    tt_typo_header *h = nullptr;
    ASSERT_EQ(VTEST_ERRNUM(pdc, h = tt_get_tab_typo_header(ttf, "GSUB")), 0) << ErrMsg();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->version, 0x00010000u);
    ASSERT_EQ(h->n_features, 5);
    EXPECT_STREQ(h->features[0].tag, "liga");
    EXPECT_STREQ(h->features[3].tag, "salt");
    pdc_ushort *offsets = nullptr;
    EXPECT_EQ(tt_get_feature_lookup_offsets(ttf, h, "smcp", &offsets), 1);
    ASSERT_NE(offsets, nullptr);
    EXPECT_NE(offsets[0], 0) << "the first smcp record names lookup 1";
    EXPECT_EQ(tt_get_feature_lookup_offsets(ttf, h, "ss01", &offsets), 0);
    EXPECT_EQ(offsets, nullptr);
    tt_free_typo_header(pdc, h);
    EXPECT_EQ(tt_get_tab_typo_header(ttf, "GPOS"), nullptr);
}

} // namespace
