// Text shown in a TrueType font loaded from its file: client text in every Unicode format
// becomes glyph ids of an embedded Identity-H subset, and independent readers get the
// characters back and draw them.
#include <sys/stat.h>

#include <regex>

#include "text_test_util.h"

namespace
{

using vtest::kDejaVuDir;

// Greek, Cyrillic, Latin with an accent and the euro sign.
const char kUtf8[] = "\xCE\xB1\xCE\xB2\xCE\xB3 \xD0\x96\xD0\xB8\xD0\xB2 Caf\xC3\xA9 \xE2\x82\xAC";

struct TrueTypeText : vtest::DejaVuTextTest
{

    // One page with `text` (of `len` bytes) shown in DejaVu Sans with `encoding`, under
    // `textformat`; returns pdftotext's reading of it.
    std::string Show(const std::string &text, const char *encoding, const char *textformat)
    {
        path = TestPath();
        EXPECT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "")) << PDF_get_errmsg(p);
        PDF_set_option(p, (std::string("textformat=") + textformat).c_str());
        PDF_begin_page_ext(p, 595, 842, "");
        font = PDF_load_font(p, "DejaVuSans", 0, encoding, "");
        EXPECT_GE(font, 0) << PDF_get_errmsg(p);
        PDF_setfont(p, font, 24);
        PDF_show_xy2(p, text.data(), (int)text.size(), 50, 700);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        EXPECT_QPDF_OK(path);
        return vtest::PdfToText(path);
    }
};

std::string Utf16BE(const std::string &utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();)
    {
        unsigned char c = (unsigned char)utf8[i];
        unsigned u;
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
        u = n == 1 ? c : n == 2 ? (c & 0x1F) : (c & 0x0F);
        for (int k = 1; k < n; ++k)
            u = (u << 6) | ((unsigned char)utf8[i + k] & 0x3F);
        i += n;
        out += (char)(u >> 8);
        out += (char)(u & 0xFF);
    }
    return out;
}

// Each Unicode form of the same text reads back the same characters, from an embedded
// CID TrueType subset.
TEST_F(TrueTypeText, EveryUnicodeFormatReadsBack)
{
    std::string be = Utf16BE(kUtf8);
    std::string le = be;
    for (size_t i = 0; i + 1 < le.size(); i += 2)
        std::swap(le[i], le[i + 1]);
    struct Case
    {
        const char *what;
        std::string text;
        const char *format;
    } cases[] = {
        {"UTF-8", kUtf8, "utf8"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + std::string(kUtf8), "utf8"},
        {"UTF-16BE with its mark", "\xFE\xFF" + be, "utf16"},
        {"UTF-16LE with its mark", "\xFF\xFE" + le, "utf16"},
        {"character references", "&#x3B1;&#x3B2;&#x3B3; &#x416;&#x438;&#x432; Caf&eacute; &euro;",
         "utf8"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "character references")
            PDF_set_option(p, "charref=true");
        std::string got = Show(c.text, "unicode", c.format);
        EXPECT_NE(std::string::npos, got.find(kUtf8)) << got;
        std::string fonts = vtest::ToolOutput("pdffonts", path);
        EXPECT_TRUE(std::regex_search(
            fonts, std::regex("[A-Z]{6}\\+DejaVuSans +CID TrueType +Identity-H +yes +yes +yes")))
            << fonts;
    }
}

// A WinAnsi request of a TrueType font still writes glyph ids; both renderers draw the page
// and MuPDF finds the text in the embedded font.
TEST_F(TrueTypeText, WinAnsiTextIsDrawnByBothRenderers)
{
    std::string got = Show("Caf\xE9 AV", "winansi", "bytes");
    EXPECT_NE(std::string::npos, got.find("Caf\xC3\xA9 AV")) << got;
    std::string png = Path("tt-winansi.png");
    ASSERT_TRUE(vtest::RenderPage(path, 1, png));
    std::string out;
    std::string pam = Path("tt-winansi-mu.pam");
    EXPECT_EQ(0, vtest::RunCommand("mutool draw -q -r 72 -o " + vtest::ShellQuote(pam) + " " +
                                       vtest::ShellQuote(path) + " 1",
                                   &out))
        << out;
    std::string text = vtest::ToolOutput("mutool draw -q -F stext -o -", path);
    EXPECT_NE(std::string::npos, text.find("DejaVuSans")) << text;
}

} // namespace
