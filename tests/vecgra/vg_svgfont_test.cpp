// SVG fonts loaded through PDF_load_font: the Type 3 font they become (its matrix, widths and
// kerning as qpdf, pdffonts and pdftotext read them), the fonts an SVG font may not touch,
// and the limits on what one font may ask for.
#include <stdlib.h>

#include <algorithm>

#include "vg_support.h"

namespace
{

// Glyph outlines of a 2048-unit font: A and V triangles, B a box, and a missing-glyph.
const char *const kGlyphs =
    "<missing-glyph horiz-adv-x=\"1024\" d=\"M0 0L1024 0L1024 1024Z\"/>"
    "<glyph unicode=\"A\" glyph-name=\"A\" horiz-adv-x=\"1400\" d=\"M0 0L1400 0L700 1500Z\"/>"
    "<glyph unicode=\"V\" glyph-name=\"V\" horiz-adv-x=\"1400\" d=\"M0 1500L1400 1500L700 0Z\"/>"
    "<glyph unicode=\"B\" horiz-adv-x=\"1200\" d=\"M0 0H1200V1500H0Z\"/>";

std::string FontSvg(const std::string &fontattrs, const std::string &face,
                    const std::string &content)
{
    return vtest::SvgDoc("width=\"10\" height=\"10\"",
                         "<defs><font id=\"f\" " + fontattrs + ">" + face + content +
                             "</font></defs>");
}

const std::string kFace =
    "<font-face font-family=\"Boxy\" units-per-em=\"2048\" ascent=\"1600\" descent=\"-448\"/>";

struct VgSvgFont : vtest::VgTest
{
    void SetUp() override
    {
        VgTest::SetUp();
        std::string dir = vtest::TempDir();
        PDF_set_option(p, ("searchpath={{" + dir + "}}").c_str());
    }

    // Writes `svg` as `name`.svg and places "text" with the font loaded by `name` on a page;
    // returns the PDF's path (qpdf has checked it).
    std::string ShowText(const std::string &name, const std::string &svg, const std::string &text,
                         const std::string &fitopts = "")
    {
        SvgFile(name + ".svg", svg);
        return DrawPage(name, [&] {
            int font = PDF_load_font(p, name.c_str(), 0, "unicode", "");
            ASSERT_GE(font, 0) << PDF_get_errmsg(p);
            PDF_fit_textline(p, text.c_str(), 0, 50, 700,
                             ("font=" + std::to_string(font) + " fontsize=40 " + fitopts).c_str());
        });
    }
};

// The numbers of the first array after `key` in a QDF text.
std::vector<double> ArrayAfter(const std::string &qdf, const std::string &key)
{
    std::vector<double> out;
    size_t at = qdf.find(key);
    if (at == std::string::npos)
        return out;
    size_t open = qdf.find('[', at), close = qdf.find(']', at);
    std::string body = qdf.substr(open + 1, close - open - 1);
    char *s = &body[0];
    for (;;)
    {
        char *end = nullptr;
        double v = strtod(s, &end);
        if (end == s)
            break;
        out.push_back(v);
        s = end;
    }
    return out;
}

TEST_F(VgSvgFont, BecomesType3FontInFontUnits)
{
    std::string pdf = ShowText("boxy", FontSvg("horiz-adv-x=\"1000\"", kFace, kGlyphs), "AVB");
    std::string qdf = vtest::QdfText(pdf);
    std::vector<double> m = ArrayAfter(qdf, "/FontMatrix");
    ASSERT_EQ(6u, m.size()) << qdf;
    EXPECT_NEAR(1.0 / 2048, m[0], 1e-9);
    EXPECT_NEAR(1.0 / 2048, m[3], 1e-9);
    EXPECT_EQ(0, m[1]);
    EXPECT_EQ(0, m[2]);
    // the widths are the advances in glyph space
    std::vector<double> w = ArrayAfter(qdf, "/Widths");
    for (double a : {1400.0, 1200.0})
        EXPECT_NE(w.end(), std::find(w.begin(), w.end(), a)) << a << "\n" << qdf;
    std::string fonts = vtest::ToolOutput("pdffonts", pdf);
    EXPECT_NE(std::string::npos, fonts.find("Type 3")) << fonts;
    EXPECT_NE(std::string::npos, vtest::PdfToText(pdf).find("AVB")) << vtest::PdfToText(pdf);
}


// The width pdftotext gives the single word of page 1.
double WordWidth(const std::string &pdf)
{
    std::vector<vtest::PdfWord> words = vtest::PdfToTextWords(pdf);
    EXPECT_EQ(1u, words.size());
    return words.empty() ? 0 : words[0].x1 - words[0].x0;
}

TEST_F(VgSvgFont, KerningPairsNarrowTheText)
{
    // k is taken off the advance: 400 of 2048 units at 40 points
    const double advance = 1400 * 40 / 2048.0, kern = 400 * 40 / 2048.0;
    struct row
    {
        const char *what, *hkern;
        double av, ab;
    } rows[] = {
        {"by Unicode", "<hkern u1=\"A\" u2=\"V\" k=\"400\"/>", 2 * advance - kern,
         advance + 1200 * 40 / 2048.0},
        {"by glyph name", "<hkern g1=\"A\" g2=\"V\" k=\"400\"/>", 2 * advance - kern,
         advance + 1200 * 40 / 2048.0},
        {"by a range that holds A and B", "<hkern u1=\"U+0041-0042\" u2=\"V,B\" k=\"400\"/>",
         2 * advance - kern, advance + (1200 - 400) * 40 / 2048.0},
    };
    int n = 0;
    for (const row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string svg = FontSvg("", kFace, std::string(kGlyphs) + r.hkern);
        std::string name = "kern" + std::to_string(n++);
        EXPECT_NEAR(r.av, WordWidth(ShowText(name, svg, "AV", "kerning")), 0.3);
        EXPECT_NEAR(r.ab, WordWidth(ShowText(name + "b", svg, "AB", "kerning")), 0.3);
        // kerning switched off, the advances stand
        EXPECT_NEAR(2 * advance, WordWidth(ShowText(name + "n", svg, "AV", "kerning=false")),
                    0.3);
    }
}

TEST_F(VgSvgFont, HkernOverEveryCodePointIsBounded)
{
    // every pair of U+0-10FFFF would be 10^12; only the code points with glyphs count
    std::string svg = FontSvg(
        "", kFace,
        std::string(kGlyphs) + "<hkern u1=\"U+0-10FFFF\" u2=\"U+0-10FFFF\" k=\"100\"/>");
    std::string pdf = ShowText("bomb", svg, "AV", "kerning");
    EXPECT_NEAR((2 * 1400 - 100) * 40 / 2048.0, WordWidth(pdf), 0.3);
    SvgFile("bomb2.svg", svg);
    DrawPage("bomb2", [&] {
        int font = PDF_load_font(p, "bomb2", 0, "unicode", "");
        EXPECT_EQ(9, PDF_info_font(p, font, "kerningpairs", ""));
    });

    // a font of many glyphs keeps no more pairs than its cap, with a warning
    std::string many = "<missing-glyph horiz-adv-x=\"2048\"/>";
    for (int c = 0x4E00; c < 0x4E00 + 400; ++c)
        many += "<glyph unicode=\"&#" + std::to_string(c) +
                ";\" horiz-adv-x=\"2048\" d=\"M0 0H10V10Z\"/>";
    SvgFile("many.svg", FontSvg("", kFace,
                                many + "<hkern u1=\"U+4E00-9FFF\" u2=\"U+4E00-9FFF\" k=\"1\"/>"));
    DrawPage("many", [&] {
        int font = PDF_load_font(p, "many", 0, "unicode", "");
        ASSERT_GE(font, 0) << PDF_get_errmsg(p);
        EXPECT_EQ(100000, PDF_info_font(p, font, "kerningpairs", ""));
        PDF_fit_textline(p, "\xE4\xB8\x80", 0, 50, 700,
                         ("font=" + std::to_string(font) + " fontsize=40").c_str());
    });
}

TEST_F(VgSvgFont, GlyphOriginAndMissingSpace)
{
    // horiz-origin-x moves every outline; a font without a space gets one of the
    // missing-glyph's advance
    std::string pdf = ShowText("origin",
                               FontSvg("horiz-origin-x=\"100\" horiz-origin-y=\"50\"", kFace,
                                       kGlyphs),
                               "A B");
    std::string qdf = vtest::QdfText(pdf);
    EXPECT_NE(std::string::npos, qdf.find("1 0 0 1 -100 -50 cm")) << qdf;
    EXPECT_NE(std::string::npos, qdf.find("/space")) << qdf;
    std::vector<vtest::PdfWord> words = vtest::PdfToTextWords(pdf);
    ASSERT_EQ(2u, words.size());
    EXPECT_NEAR((1400 + 1024) * 40 / 2048.0, words[1].x0 - words[0].x0, 0.3);

    // a glyph for the space of its own suppresses the added one
    pdf = ShowText("ownspace",
                   FontSvg("", kFace,
                           std::string(kGlyphs) +
                               "<glyph unicode=\" \" glyph-name=\"blank\" horiz-adv-x=\"300\"/>"),
                   "A B");
    words = vtest::PdfToTextWords(pdf);
    ASSERT_EQ(2u, words.size());
    EXPECT_NEAR((1400 + 300) * 40 / 2048.0, words[1].x0 - words[0].x0, 0.3);
    EXPECT_EQ(std::string::npos, vtest::QdfText(pdf).find("/space"));
}

TEST_F(VgSvgFont, GlyphsKeepTheirOwnPaint)
{
    std::string pdf = ShowText(
        "paint",
        FontSvg("", kFace,
                "<glyph unicode=\"A\" horiz-adv-x=\"1400\" fill=\"#ff0000\" "
                "d=\"M0 0H1400V1400H0Z\"/><glyph unicode=\"B\" horiz-adv-x=\"1400\" "
                "d=\"M0 0H1400V1400H0Z\"/>"),
        "AB", "fillcolor=blue");
    std::vector<std::string> ppm = vtest::RenderBoth(pdf);
    // 40 points of font size: the boxes span 27 points from the baseline at 700
    for (const std::string &img : ppm)
    {
        SCOPED_TRACE(img);
        EXPECT_TRUE(vtest::Near({255, 0, 0}, vtest::PpmPixel(img, 63, 842 - 710), 40));
        EXPECT_TRUE(vtest::Near({0, 0, 255}, vtest::PpmPixel(img, 90, 842 - 710), 40));
    }
}

} // namespace
