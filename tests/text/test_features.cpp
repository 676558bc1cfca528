// OpenType features in text output: the feature, script and language options of text lines,
// substitution of glyphs through the font's 'GSUB' table with the text kept for extraction,
// fonts that cannot substitute, and characters forced to come from a fallback font.
#include <stdio.h>

#include <regex>

#include "../document/doc_test_util.h"
#include "fontfile/tt_truetype.h"
#include "conv_test_util.h"
#include "text_test_util.h"

namespace
{

using vtest::kDejaVuDir;

// The number of glyphs in the hex strings shown with Tj, two bytes each.
int HexGlyphs(const std::string &content)
{
    static const std::regex hex("<([0-9a-fA-F]*)>\\s*Tj");
    int n = 0;
    for (std::sregex_iterator it(content.begin(), content.end(), hex), end; it != end; ++it)
        n += (int)(*it)[1].length() / 4;
    return n;
}

// Characters of mutool's structured text whose quad has no width: the components that follow
// a ligature glyph carrying their text.
int ZeroWidthChars(const std::string &stext)
{
    static const std::regex quad("<char quad=\"([-0-9.]+) [-0-9.]+ ([-0-9.]+) ");
    int n = 0;
    for (std::sregex_iterator it(stext.begin(), stext.end(), quad), end; it != end; ++it)
        if (std::stod((*it)[1]) == std::stod((*it)[2]))
            ++n;
    return n;
}

struct FeatureText : vtest::DejaVuTextTest
{

    // "office" as a text line in DejaVu Sans with `opts`; returns the page content.
    std::string Office(const std::string &opts)
    {
        return Content(
            [&]
            {
                int f = PDF_load_font(p, "DejaVuSans", 0, "unicode", "");
                ASSERT_GE(f, 0) << PDF_get_errmsg(p);
                std::string o = "font=" + std::to_string(f) + " fontsize=24 textformat=utf8 " + opts;
                PDF_fit_textline(p, "office", 0, 50, 700, o.c_str());
                EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
            });
    }

    // The warnings of `body`, as the log writes them.
    template <typename F> std::string Warnings(F &&body)
    {
        std::string logname = Path("features-warnings.log");
        remove(logname.c_str());
        PDF_set_option(p, ("logging={filename={" + logname + "} classes={warning=1}}").c_str());
        body();
        PDF_set_option(p, "logging={disable}");
        return vtest::ReadFile(logname);
    }
};

// liga joins f, f and i into one glyph; switching it off again, or clearing the set with
// _none, gives the plain glyphs. The text reads back the same every time.
TEST_F(FeatureText, LigaturesJoinGlyphsAndKeepTheText)
{
    struct Case
    {
        const char *opts;
        int glyphs;
        int zerowidth;
    } cases[] = {
        {"", 6, 0},
        {"features={liga}", 4, 2},
        {"features={liga} script=latn language=_none", 4, 2},
        {"features={liga noliga}", 6, 0},
        {"features={liga _none}", 6, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.opts);
        std::string content = Office(c.opts);
        EXPECT_EQ(c.glyphs, HexGlyphs(content)) << content;
        EXPECT_EQ("office", vtest::PdfToText(path).substr(0, 6));
        std::string stext = vtest::ToolOutput("mutool draw -F stext -o -", path);
        EXPECT_NE(std::string::npos, stext.find("c=\"i\"")) << stext;
        EXPECT_EQ(c.zerowidth, ZeroWidthChars(stext)) << stext;
    }
}

// The ligature is measured as one glyph: the line is narrower than the separate glyphs.
TEST_F(FeatureText, TextLineMeasuresTheSubstitutedGlyphs)
{
    path = TestPath();
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 595, 842, "");
    int f = PDF_load_font(p, "DejaVuSans", 0, "unicode", "");
    std::string base = "font=" + std::to_string(f) + " fontsize=24 textformat=utf8 ";
    double plain = PDF_info_textline(p, "office", 0, "width", base.c_str());
    double liga = PDF_info_textline(p, "office", 0, "width", (base + "features={liga}").c_str());
    EXPECT_GT(plain, 0);
    EXPECT_LT(liga, plain);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(path);
}

// The record keeps one bit per feature: _none leaves only vert, "no" with a name clears it.
TEST_F(FeatureText, FeatureNamesSetAndClearBits)
{
    auto bit = [](const pdf_text_options &to, int code)
    { return (to.featureset.w[code / 32] >> (code % 32)) & 1u; };
    int liga = fnt_get_feature_code("liga");
    int smcp = fnt_get_feature_code("smcp");
    ASSERT_GT(liga, 0);
    ASSERT_GT(smcp, 0);
    struct Case
    {
        std::vector<const char *> names;
        unsigned liga, smcp, vert;
    } cases[] = {
        {{"liga"}, 1, 0, 1},
        {{"LIGA", "smcp"}, 1, 1, 1},
        {{"liga", "noliga"}, 0, 0, 1},
        {{"liga", "smcp", "_none"}, 0, 0, 1},
        {{"_none", "smcp"}, 0, 1, 1},
    };
    for (const Case &c : cases)
    {
        pdf_text_options to;
        pdf_init_text_options(p, &to);
        to.featureset.w[0] &= ~1u;
        std::vector<char *> names;
        for (const char *n : c.names)
            names.push_back(const_cast<char *>(n));
        pdf_parse_features_option(p, &to, names.data(), (int)names.size());
        SCOPED_TRACE(c.names[0]);
        EXPECT_EQ(c.liga, bit(to, liga));
        EXPECT_EQ(c.smcp, bit(to, smcp));
        EXPECT_EQ(c.vert, bit(to, PDF_FEATURE_VERT));
        EXPECT_EQ(1u, bit(to, 0)) << "the request is marked changed";
    }
}

TEST_F(FeatureText, BadNamesRaiseTheKeywordError)
{
    struct Case
    {
        const char *opts;
        const char *msg;
    } cases[] = {
        {"features={nox}", "Option 'features' has bad keyword 'nox'"},
        {"features={liga nofoo}", "Option 'features' has bad keyword 'nofoo'"},
        {"script=qqqq", "Option 'script' has bad keyword 'qqqq'"},
        {"language=QQQ", "Option 'language' has bad keyword 'QQQ'"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.opts);
        std::string msg;
        // built outside the raising call: a raise skips the destructors of its frame
        std::string o = std::string("fontname=Helvetica encoding=winansi fontsize=12 ") + c.opts;
        int err = PageErr([&] { PDF_fit_textline(p, "office", 0, 50, 700, o.c_str()); }, &msg);
        EXPECT_EQ(1414, err);
        EXPECT_EQ(c.msg, msg);
    }
}

// A font without a 'GSUB' table warns and shows its plain glyphs.
TEST_F(FeatureText, FontWithoutSubstitutionsWarns)
{
    std::string log = Warnings(
        [&]
        {
            std::string content = Content(
                [&]
                {
                    std::string o = "font=" + std::to_string(font) + " fontsize=12 features={liga}";
                    PDF_fit_textline(p, "office", 0, 50, 700, o.c_str());
                    EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
                });
            EXPECT_NE(std::string::npos, content.find("(office)Tj")) << content;
        });
    EXPECT_NE(std::string::npos,
              log.find("Font 'Helvetica' with encoding 'winansi' doesn't support OpenType features"))
        << log;
}

// A vertical font asks for its vertical forms by itself: without substitutions of its own
// that is no reason for a warning.
TEST_F(FeatureText, VerticalFontWithoutSubstitutionsDoesNotWarn)
{
    if (!vtest::HavePopplerCMaps())
        GTEST_SKIP() << "needs the Debian package poppler-data";
    PDF_set_option(p, (std::string("SearchPath={") + vtest::kPopplerCMaps + "}").c_str());
    std::string log = Warnings(
        [&]
        {
            Content(
                [&]
                {
                    int f = PDF_load_font(p, "STSong-Light", 0, "UniGB-UCS2-V", "");
                    ASSERT_GE(f, 0) << PDF_get_errmsg(p);
                    PDF_setfont(p, f, 20);
                    PDF_set_text_option(p, "textformat=utf8");
                    PDF_show_xy(p, "\xE4\xB8\xAD\xE6\x96\x87", 100, 700);
                    EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
                });
        });
    EXPECT_EQ(std::string::npos, log.find("OpenType")) << log;
}

// A forced character comes from its fallback font even where the font has a glyph of its
// own, for shown text and for text lines alike.
TEST_F(FeatureText, ForcedCharactersTakeTheFallbackGlyph)
{
    const char *callers[] = {"show", "fit_textline"};
    for (const char *caller : callers)
    {
        SCOPED_TRACE(caller);
        std::string content = Content(
            [&]
            {
                int h = PDF_load_font(p, "Helvetica", 0, "winansi",
                                      "fallbackfonts={{fontname=DejaVuSans encoding=unicode "
                                      "forcechars={U+0066}}}");
                ASSERT_GE(h, 0) << PDF_get_errmsg(p);
                if (std::string(caller) == "show")
                {
                    PDF_setfont(p, h, 24);
                    PDF_show_xy(p, "office", 50, 700);
                }
                else
                {
                    std::string o = "font=" + std::to_string(h) + " fontsize=24";
                    PDF_fit_textline(p, "office", 0, 50, 700, o.c_str());
                }
                EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
            });
        EXPECT_TRUE(std::regex_search(content, std::regex("\\(o\\)\\s*Tj[\\s\\S]*<00490049>\\s*Tj"
                                                          "[\\s\\S]*\\(ice\\)\\s*Tj")))
            << content;
        EXPECT_EQ("office", vtest::PdfToText(path).substr(0, 6));
        EXPECT_NE(std::string::npos, vtest::ToolOutput("pdffonts", path).find("DejaVuSans"));
    }
}

TEST(FeatureFaults, SweepOverLinesWithFeaturesAndForcedCharacters)
{
    if (!vtest::HaveDejaVu())
        GTEST_SKIP() << "DejaVuSans.ttf missing (Debian package fonts-dejavu-core)";
    std::string spath = vtest::TempPath("features-sweep.pdf");
    std::string searchpath = "searchpath={" + std::string(kDejaVuDir) + "}";
    long swept = vtest::AllocationSweep(
        spath, 60000,
        [&](PDF *q)
        {
            int begun = 1;
            auto page = [&]
            {
                PDF_set_option(q, searchpath.c_str());
                if (PDF_begin_document(q, spath.c_str(), 0, "removefragments") == -1)
                {
                    begun = 0;
                    return;
                }
                PDF_begin_page_ext(q, 595, 842, "");
                char opts[200];
                int f = PDF_load_font(q, "DejaVuSans", 0, "unicode", "errorpolicy=exception");
                snprintf(opts, sizeof opts, "font=%d fontsize=20 textformat=utf8 features={liga}",
                         f);
                PDF_fit_textline(q, "office affine", 0, 50, 700, opts);
                int h = PDF_load_font(q, "Helvetica", 0, "winansi",
                                      "errorpolicy=exception fallbackfonts={{fontname=DejaVuSans "
                                      "encoding=unicode forcechars={U+0066}}}");
                PDF_setfont(q, h, 20);
                PDF_show_xy(q, "office", 50, 600);
                PDF_end_page_ext(q, "");
                PDF_end_document(q, "");
            };
            int errnum = VTEST_PDF_ERRNUM(q, page());
            return begun ? errnum : PDF_get_errnum(q);
        });
    EXPECT_GT(swept, 100) << "the sweep reached the text";
}

} // namespace
