// Standard CJK fonts with the encoding "unicode": the collection's Unicode CMap for the
// writing direction and the PDF version, found when the font is loaded; what pdffonts and
// pdftotext read from the file.
#include "font_test_util.h"

#include <regex>

using vtest::FontTest;

namespace
{

const char *const kCMapDir = "/usr/share/poppler/cMap";

bool HaveCMaps()
{
    return vtest::FileExists("/usr/share/poppler/cMap/Adobe-GB1/UniGB-UTF16-H");
}

struct CjkUnicodeTest : FontTest
{
    void UseCMaps() { PDF_set_option(p, (std::string("SearchPath={") + kCMapDir + "}").c_str()); }
};

} // namespace

TEST_F(CjkUnicodeTest, EveryCollectionTakesItsUnicodeCMapByDirectionAndVersion)
{
    if (!HaveCMaps())
        GTEST_SKIP() << "needs the Debian package poppler-data";
    struct Case
    {
        const char *font;
        bool vertical;
        const char *compatibility;
        const char *cmap;
        const char *text; // UTF-8, shown and extracted
    };
    const Case cases[] = {
        {"STSong-Light", false, "1.4", "UniGB-UCS2-H", "中文"},
        {"STSong-Light", true, "1.7", "UniGB-UTF16-V", "中"},
        {"HeiseiMin-W3", false, "1.7", "UniJIS-UTF16-H", "日本語"},
        {"HeiseiKakuGo-W5", true, "1.4", "UniJIS-UCS2-V", "日"},
        {"MSung-Light", false, "1.5", "UniCNS-UTF16-H", "中文"},
        {"MHei-Medium", true, "1.4", "UniCNS-UCS2-V", "中"},
        {"HYSMyeongJo-Medium", false, "1.4", "UniKS-UCS2-H", "한국"},
        {"HYGoThic-Medium", true, "1.6", "UniKS-UTF16-V", "한"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.font) + " " + c.compatibility + (c.vertical ? " V" : " H"));
        std::string path = Path(std::string("cjkunicode-") + c.cmap + ".pdf");
        std::string docopts = std::string("compatibility=") + c.compatibility;
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, docopts.c_str()));
        UseCMaps();
        PDF_begin_page_ext(p, 595, 842, "");
        int f = PDF_load_font(p, c.font, 0, "unicode", c.vertical ? "vertical=true" : "");
        ASSERT_GE(f, 0) << PDF_get_errmsg(p);
        // the file searches on the way are not the load's error
        EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        EXPECT_EQ(0, Font(f)->opt.embedding);
        EXPECT_STREQ(c.cmap, Font(f)->ft.cmapname);
        PDF_setfont(p, f, 24);
        PDF_set_text_option(p, "textformat=utf8");
        PDF_show_xy(p, c.text, 50, 700);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        ASSERT_QPDF_OK(path);
        std::string fonts = vtest::ToolOutput("pdffonts", path);
        EXPECT_TRUE(std::regex_search(
            fonts, std::regex(std::string("\n") + c.font + "-" + c.cmap + " +CID Type 0 +" + c.cmap +
                              " +no +no +no ")))
            << fonts;
        EXPECT_NE(std::string::npos, vtest::PdfToText(path).find(c.text)) << vtest::PdfToText(path);
        PDF_delete(p);
        p = env.New();
    }
}

TEST_F(CjkUnicodeTest, EmbeddingAsksForAFontFileUnlessStandardCjkIsSkipped)
{
    if (!HaveCMaps())
        GTEST_SKIP() << "needs the Debian package poppler-data";
    UseCMaps();
    // the embedded font must come from a font file, which there is none of
    EXPECT_EQ(-1, PDF_load_font(p, "STSong-Light", 0, "unicode", "embedding errorpolicy=return"));
    EXPECT_EQ(2516, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    int f = PDF_load_font(p, "STSong-Light", 0, "unicode",
                          "embedding skipembedding={standardcjk} errorpolicy=return");
    ASSERT_GE(f, 0) << PDF_get_errmsg(p);
    EXPECT_EQ(0, PDF_get_errnum(p));
    EXPECT_EQ(0, Font(f)->opt.embedding);
    // the writing direction of the "@" prefix; the default PDF version takes UTF-16
    int v = PDF_load_font(p, "@MSung-Light", 0, "unicode", "");
    ASSERT_GE(v, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("UniCNS-UTF16-V", Font(v)->ft.cmapname);
    EXPECT_EQ(1, Font(v)->ft.vertical);
    // a font that is not a standard CJK font stays an ordinary Unicode request
    EXPECT_EQ(-1, PDF_load_font(p, "NoSuchCjkFont", 0, "unicode", "errorpolicy=return"));
    EXPECT_EQ(2516, PDF_get_errnum(p));
}

// A CMap that cannot be found fails the load under its error policy; the text calls after
// it are not the ones that fail.
TEST_F(CjkUnicodeTest, AMissingCMapFailsTheLoadNotTheText)
{
    struct Case
    {
        const char *font, *encoding;
    };
    const Case cases[] = {
        {"STSong-Light", "UniGB-UCS2-H"},
        {"STSong-Light", "unicode"},
        {"HeiseiMin-W3", "90ms-RKSJ-H"},
        {"HYSMyeongJo-Medium", "UniKS-UCS2-V"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.font) + " " + c.encoding);
        std::string path = Path("cjk-nocmap.pdf");
        // a search path without CMaps
        PDF_set_option(p, ("SearchPath={" + vtest::TempDir() + "}").c_str());
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        PDF_begin_page_ext(p, 595, 842, "");
        EXPECT_EQ(-1, PDF_load_font(p, c.font, 0, c.encoding, "errorpolicy=return"));
        EXPECT_EQ(1016, PDF_get_errnum(p));
        EXPECT_NE(std::string::npos, std::string(PDF_get_errmsg(p)).find("CMap file")) << PDF_get_errmsg(p);
        std::string msg;
        EXPECT_EQ(0, Errnum(
                         [&]
                         {
                             int h = PDF_load_font(p, "Helvetica", 0, "winansi", "");
                             PDF_setfont(p, h, 12);
                             PDF_show_xy(p, "goes on", 50, 700);
                             PDF_end_page_ext(p, "");
                             PDF_end_document(p, "");
                         },
                         &msg))
            << msg;
        ASSERT_QPDF_OK(path);
        PDF_delete(p);
        p = env.New();
    }
}
