// Private-use glyphs in the ToUnicode CMap: the CFF and the TrueType flavour of one icon font
// give the same text to extraction, U+FFFD for each glyph, or its own value with preservepua.
#include "font_test_util.h"

using vtest::FontTest;

TEST_F(FontTest, PrivateUseGlyphsExtractAlikeFromCffAndTrueType)
{
    const char *const flavours[] = {"/usr/share/fonts/opentype/font-awesome/FontAwesome.otf",
                                    "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf"};
    for (const char *file : flavours)
        if (!vtest::FileExists(file))
            GTEST_SKIP() << file << " missing (Debian package fonts-font-awesome)";
    struct Case
    {
        const char *opts;
        const char *text; // what pdftotext gives, UTF-8
    };
    const Case cases[] = {
        {"", "\xef\xbf\xbd\xef\xbf\xbd"},                         // U+FFFD U+FFFD
        {"preservepua", "\xef\x80\x80\xef\x80\x81"},              // U+F000 U+F001
    };
    for (const char *file : flavours)
        for (const Case &c : cases)
        {
            SCOPED_TRACE(std::string(file) + " " + c.opts);
            std::string path = Path("tounicode-pua.pdf");
            ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
            PDF_set_option(p, (std::string("FontOutline={Icons {") + file + "}}").c_str());
            PDF_begin_page_ext(p, 595, 842, "");
            int f = PDF_load_font(p, "Icons", 0, "unicode", (std::string("embedding ") + c.opts).c_str());
            ASSERT_GE(f, 0) << PDF_get_errmsg(p);
            PDF_setfont(p, f, 24);
            PDF_set_text_option(p, "textformat=utf8");
            PDF_show_xy(p, "\xef\x80\x80\xef\x80\x81", 50, 700);
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
            ASSERT_QPDF_OK(path);
            EXPECT_EQ(std::string(c.text) + "\n\n\f", vtest::PdfToText(path));
            PDF_delete(p);
            p = env.New();
        }
}
