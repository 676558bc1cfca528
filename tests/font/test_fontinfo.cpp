// PDF_info_font: numbers and texts about standard fonts and encodings.
#include "font_test_util.h"

using vtest::FontTest;

// One numeric query and its answer.
struct InfoNum
{
    int font;
    const char *kw, *opts;
    double expect;
};

TEST_F(FontTest, InfoFontKeywords)
{
    int h = PDF_load_font(p, "Helvetica,Bold", 0, "iso8859-2", "");
    int times = PDF_load_font(p, "Times-Italic", 0, "winansi", "");
    int sym = PDF_load_font(p, "Symbol", 0, "builtin", "");
    InfoNum nums[] = {
        {h, "numglyphs", "", static_cast<double>(Font(h)->ft.numglyphs)},
        {h, "code", "unicode=U+0104", 0xA1},
        {h, "code", "unicode=U+20AC", -1}, // no code in iso8859-2
        {h, "unicode", "code=161", 0x104},
        {h, "unicode", "unicode=65", 65},
        {h, "glyphid", "unicode=A", static_cast<double>(fnt_unicode2gid(&Font(h)->ft, 'A'))},
        {h, "code", "glyphname=Lslash", 0xA3},
        {h, "ascender", "", 718},
        {h, "ascender", "fontsize=10", 7.18},
        {h, "ascender", "faked", 0},
        {h, "standardfont", "", 1},
        {h, "symbolfont", "", 0},
        {sym, "symbolfont", "", 1},
        {h, "maxcode", "", 255},
        {times, "italicangle", "", -16.333},
        {h, "unicodefont", "", 1},
        {h, "vertical", "", 0},
        {h, "willembed", "", 0},
        {h, "cidfont", "", 0},
        {h, "replacementchar", "", 0xA0},
        {h, "fallbackfont", "unicode=A", static_cast<double>(h)},
        {h, "fallbackfont", "unicode=U+4E00", -1},
        {h, "codepagelist", "", -1},
        {h, "metricsfile", "", -1},
        {-1, "code", "encoding=winansi unicode=U+20AC", 128},
        {-1, "unicode", "encoding=winansi code=128", 0x20AC},
        {-1, "unicode", "glyphname=Euro", 0x20AC},
    };
    for (const InfoNum &n : nums)
        EXPECT_NEAR(n.expect, PDF_info_font(p, n.font, n.kw, n.opts), 1e-9) << n.kw << " " << n.opts;

    struct Text
    {
        int font;
        const char *kw, *opts, *expect;
    } texts[] = {
        {h, "fontname", "", "Helvetica-Bold"},
        {h, "fontname", "api", "Helvetica-Bold"},
        {h, "encoding", "", "iso8859-2"},
        {h, "encoding", "api", "iso8859-2"},
        {h, "fontstyle", "", "Normal"},
        {h, "glyphname", "code=161", "Aogonek"},
        {h, "fonttype", "", "Type 1"},
        {-1, "glyphname", "encoding=winansi code=128", "Euro"},
    };
    for (const Text &t : texts)
    {
        double slot = PDF_info_font(p, t.font, t.kw, t.opts);
        ASSERT_GE(slot, 0) << t.kw << " " << t.opts;
        EXPECT_STREQ(t.expect, PDF_get_string(p, static_cast<int>(slot), "")) << t.kw << " " << t.opts;
    }

    std::string msg;
    EXPECT_EQ(1110, Errnum([&] { PDF_info_font(p, 0, "nosuchkey", ""); }, &msg));
    EXPECT_EQ("String parameter 'keyword' has bad value 'nosuchkey'", msg);
    EXPECT_EQ(1118, Errnum([&] { PDF_info_font(p, 9, "numglyphs", ""); }));
    EXPECT_EQ(1118, Errnum([&] { PDF_info_font(p, -1, "numglyphs", ""); }));
}

// Variation selectors and OpenType features of fonts without format 14 data or 'GSUB': a
// selector outside the two selector blocks is refused, sequences resolve to no glyph, the
// lists are empty, Type 1 fonts answer -1 for features.
TEST_F(FontTest, InfoFontSelectorsAndFeatures)
{
    int h = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    int cjk = PDF_load_font(p, "HeiseiMin-W3", 0, "UniJIS-UCS2-H", "");
    InfoNum nums[] = {
        {h, "glyphid", "unicode=A selector=U+FE00", -1},
        {h, "unicode", "unicode=A selector=U+E0100", -1},
        {h, "fallbackfont", "unicode=A selector=U+FE00", static_cast<double>(h)},
        {h, "selector", "index=0", -1},
        {h, "minuvsunicode", "", -1},
        {h, "maxuvsunicode", "selector=U+FE00", -1},
        {h, "featurelist", "", -1},
        {h, "feature", "name=liga", -1},
        {cjk, "feature", "name=liga", -1},
        {cjk, "feature", "name=kern", 0},
        {cjk, "feature", "name=_none", 0},
    };
    for (const InfoNum &n : nums)
        EXPECT_EQ(n.expect, PDF_info_font(p, n.font, n.kw, n.opts)) << n.kw << " " << n.opts;
    for (const char *kw : {"selectorlist", "featurelist"})
    {
        double s = PDF_info_font(p, cjk, kw, "");
        ASSERT_GE(s, 0) << kw;
        EXPECT_STREQ("", PDF_get_string(p, static_cast<int>(s), "")) << kw;
    }
    // an error ends the library object's use: one raise per object
    std::string msg;
    EXPECT_EQ(1428, Errnum([&] { PDF_info_font(p, cjk, "feature", ""); }, &msg));
    EXPECT_EQ("Required option 'name' is missing", msg);
}

TEST_F(FontTest, InfoFontBadSelector)
{
    int h = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    std::string msg;
    EXPECT_EQ(2595, Errnum([&] { PDF_info_font(p, h, "glyphid", "unicode=A selector=U+FE10"); }, &msg));
    EXPECT_EQ("Invalid variation selector U+FE10", msg);
}
