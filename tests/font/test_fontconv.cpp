// Conversion of a font's codes into Unicode: PDF_convert_to_unicode with the "font" option
// reads bytes through that font's encoding, glyph names and glyph ids.
#include "font_test_util.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace
{
using vtest::FontTest;

std::string Units(std::initializer_list<pdc_ushort> units)
{
    std::vector<pdc_ushort> v(units);
    return std::string(reinterpret_cast<const char *>(v.data()), 2 * v.size());
}

TEST_F(FontTest, ConvertToUnicodeReadsTheFontsCodes)
{
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, "createoutput=false")) << PDF_get_errmsg(p);
    // a custom encoding: code 0x41 carries the Euro sign
    PDF_encoding_set_char(p, "myencoding", 0x41, "Euro", 0);
    int custom = PDF_load_font(p, "Helvetica", 0, "myencoding", "");
    int symbol = PDF_load_font(p, "Symbol", 0, "builtin", "");
    int dingbats = PDF_load_font(p, "ZapfDingbats", 0, "builtin", "");
    ASSERT_GE(custom, 0) << PDF_get_errmsg(p);
    ASSERT_GE(symbol, 0) << PDF_get_errmsg(p);
    ASSERT_GE(dingbats, 0) << PDF_get_errmsg(p);
    struct Case
    {
        const char *what;
        int font;
        const char *inputformat;
        std::string input;
        const char *options;
        std::string expected;
    } cases[] = {
        {"the custom encoding's code", custom, "builtin", "A", "", Units({0x20AC})},
        {"Symbol's alpha", symbol, "builtin", "ab", "", Units({0x03B1, 0x03B2})},
        {"a dingbat", dingbats, "builtin", "4", "", Units({0x2714})},
        // an encoding named by the input format reads the bytes; references still name the
        // font's codes and glyphs
        {"an input encoding", symbol, "winansi", "a", "", Units({'a'})},
        {"a code reference", dingbats, "winansi", "a&.#34;", "charref=true", Units({'a', 0x2714})},
        {"a glyph-name reference", dingbats, "winansi", "&.a1;", "charref=true", Units({0x2701})},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string options = std::string(c.options) + " font=" + std::to_string(c.font);
        int outlen = -1;
        const char *r = PDF_convert_to_unicode(p, c.inputformat, c.input.data(),
                                               (int) c.input.size(), &outlen, options.c_str());
        ASSERT_NE(nullptr, r) << PDF_get_errmsg(p);
        EXPECT_EQ(c.expected, std::string(r, (size_t) outlen));
    }
    PDF_begin_page_ext(p, 595, 842, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
}

// Glyph ids of a TrueType font come back as the characters of their glyphs; without a font
// the input formats builtin and glyphid mean nothing, and the font must be one.
TEST_F(FontTest, ConvertToUnicodeReadsGlyphIds)
{
    const char *dir = "/usr/share/fonts/truetype/dejavu";
    if (access((std::string(dir) + "/DejaVuSans.ttf").c_str(), R_OK) != 0)
        GTEST_SKIP() << "needs the Debian package fonts-dejavu-core";
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, "createoutput=false")) << PDF_get_errmsg(p);
    PDF_set_option(p, (std::string("searchpath={") + dir + "}").c_str());
    int font = PDF_load_font(p, "DejaVuSans", 0, "unicode", "");
    ASSERT_GE(font, 0) << PDF_get_errmsg(p);
    pdf_font *f = Font(font);
    pdc_ushort gids[2] = {fnt_unicode2gid(&f->ft, 'A'), fnt_unicode2gid(&f->ft, 0x03A9)};
    ASSERT_NE(0, gids[0]);
    ASSERT_NE(0, gids[1]);
    int outlen = -1;
    const char *r = PDF_convert_to_unicode(p, "glyphid", reinterpret_cast<const char *>(gids), 4,
                                           &outlen, ("font=" + std::to_string(font)).c_str());
    ASSERT_NE(nullptr, r) << PDF_get_errmsg(p);
    EXPECT_EQ(Units({'A', 0x03A9}), std::string(r, (size_t) outlen));
    PDF_begin_page_ext(p, 595, 842, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");

    struct Case
    {
        const char *format;
        const char *options;
        int errnum;
    } cases[] = {
        {"builtin", "", 1110},
        {"glyphid", "", 1110},
        {"builtin", "font=99", 1434},
    };
    for (const Case &c : cases)
    {
        std::string msg;
        int errnum = Errnum(
            [&] {
                int n = 0;
                PDF_convert_to_unicode(p, c.format, "a", 1, &n, c.options);
            },
            &msg);
        EXPECT_EQ(c.errnum, errnum) << c.format << " " << c.options << ": " << msg;
    }
}

} // namespace
