// SVG fonts loaded through PDF_load_font: the Type 3 font they become (its matrix, widths and
// kerning as qpdf, pdffonts and pdftotext read them), the fonts an SVG font may not touch,
// and the limits on what one font may ask for.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "options/pdc_resource.h"
#include "vecgra/pdf_svg_svgfont.h"
#include "vg_support.h"
#include "../font/font_test_util.h"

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

TEST_F(VgSvgFont, FontOutlineResourceNamesAnSvgFile)
{
    SvgFile("outline.svg", FontSvg("", kFace, kGlyphs));
    DrawPage("outline", [&] {
        PDF_set_option(p, "FontOutline={Named {outline.svg}}");
        PDF_set_option(p, "FontOutline={Gone {missing.svg}}");
        int font = PDF_load_font(p, "Named", 0, "unicode", "");
        ASSERT_GE(font, 0) << PDF_get_errmsg(p);
        PDF_fit_textline(p, "AB", 0, 50, 700,
                         ("font=" + std::to_string(font) + " fontsize=20").c_str());
        // the resource names the file: one that is not there fails the load
        EXPECT_EQ(-1, PDF_load_font(p, "Gone", 0, "unicode", "errorpolicy=return"));
        EXPECT_NE(std::string::npos, std::string(PDF_get_errmsg(p)).find("missing.svg"))
            << PDF_get_errmsg(p);
    });
    EXPECT_NE(std::string::npos, vtest::ToolOutput("pdffonts", last_path).find("Type 3"));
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

// A glyph whose unicode has several characters is their ligature; a character without a glyph
// is drawn with the missing-glyph, not with the space added for the font.
TEST_F(VgSvgFont, LigaturesAndTheMissingGlyph)
{
    const std::string glyphs =
        std::string(kGlyphs) +
        "<glyph unicode=\"f\" glyph-name=\"f\" horiz-adv-x=\"600\" d=\"M0 0H600V1500H0Z\"/>"
        "<glyph unicode=\"i\" glyph-name=\"i\" horiz-adv-x=\"400\" d=\"M0 0H400V1000H0Z\"/>"
        "<glyph unicode=\"fi\" glyph-name=\"f_i\" horiz-adv-x=\"1500\" d=\"M0 0H1500V900H0Z\"/>";
    std::string pdf = ShowText("ligature", FontSvg("", kFace, glyphs), "AfiZ");
    std::string qdf = vtest::QdfText(pdf);
    std::vector<vtest::PdfWord> words = vtest::PdfToTextWords(pdf);
    ASSERT_EQ(1u, words.size()) << qdf;
    // A, the ligature and the missing-glyph; f and i apart would give 1400 + 1000 + 1024
    EXPECT_NEAR((1400 + 1500 + 1024) * 40 / 2048.0, words[0].x1 - words[0].x0, 0.3);
    // the glyphs shown, by the names the font's encoding gives their codes
    std::map<int, std::string> names;
    size_t at = qdf.find("/Differences [");
    ASSERT_NE(std::string::npos, at) << qdf;
    std::istringstream diffs(qdf.substr(at + 14, qdf.find(']', at) - at - 14));
    int code = 0;
    for (std::string w; diffs >> w;)
        if (w[0] == '/')
            names[code++] = w.substr(1);
        else
            code = std::stoi(w);
    size_t tj = qdf.find(">Tj");
    ASSERT_NE(std::string::npos, tj) << qdf;
    std::string hex = qdf.substr(qdf.rfind('<', tj) + 1, tj - qdf.rfind('<', tj) - 1);
    std::vector<std::string> shown;
    for (size_t i = 0; i + 2 <= hex.size(); i += 2)
        shown.push_back(names[std::stoi(hex.substr(i, 2), nullptr, 16)]);
    EXPECT_EQ((std::vector<std::string>{"A", "f_i", ".notdef"}), shown) << qdf;
    // the ligature reads back as its letters
    EXPECT_NE(std::string::npos, vtest::PdfToText(pdf).find("Afi")) << vtest::PdfToText(pdf);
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


// What SVG text asks for: the name the graphic's SVG font `index` is loaded by, or "" for none.
// Runs on an open page, as text rendering does.
std::string TextFontName(PDF *p, int graphics, int index)
{
    pdf_vecgra *vg = pdf_get_vecgra(p, graphics);
    pdf_svg_context *ctx = vg->context;
    node_pe st;
    pdf_svg_init_state(ctx, &st);
    std::string name;
    int errnum = VTEST_PDF_ERRNUM(p, {
        const char *n =
            pdf_svg_find_type3_font(ctx, &st, svg_font_get(ctx->parser, index, nullptr));
        name = n != nullptr ? n : "";
    });
    EXPECT_EQ(0, errnum) << PDF_get_errmsg(p);
    return name;
}

TEST_F(VgSvgFont, TextFontsStayPrivateToTheirGraphic)
{
    // a font file named by font-face-uri, and a font of glyphs, both under the family name of
    // a standard font
    std::string ttf = vtest::ReadFile(vtest::kDejaVuSans);
    ASSERT_FALSE(ttf.empty()) << vtest::kDejaVuSans;
    vtest::WriteTemp("dejavu.ttf", ttf.data(), ttf.size());
    std::string svg = vtest::SvgDoc(
        "width=\"10\" height=\"10\"",
        "<defs><font-face font-family=\"Helvetica\"><font-face-src><font-face-uri "
        "xlink:href=\"dejavu.ttf\"/></font-face-src></font-face>"
        "<font id=\"g\"><font-face font-family=\"Courier\" units-per-em=\"2048\"/>" +
            std::string(kGlyphs) + "</font></defs>");
    std::string path = SvgFile("private.svg", svg);
    DrawPage("private", [&] {
        int g = LoadSvg(path);
        ASSERT_GE(g, 0) << PDF_get_errmsg(p);
        std::string file = TextFontName(p, g, 0);
        std::string type3 = TextFontName(p, g, 1);
        ASSERT_FALSE(file.empty());
        ASSERT_FALSE(type3.empty());
        EXPECT_EQ(std::string::npos, file.find("Helvetica")) << file;
        // a second request finds the Type 3 font made by the first
        EXPECT_EQ(type3, TextFontName(p, g, 1));
        int t3 = PDF_load_font(p, type3.c_str(), 0, "unicode", "");
        int ttf = PDF_load_font(p, file.c_str(), 0, "unicode", "");
        ASSERT_GE(t3, 0) << PDF_get_errmsg(p);
        ASSERT_GE(ttf, 0) << PDF_get_errmsg(p);
        // the client's own fonts of those names are the standard ones
        int helv = PDF_load_font(p, "Helvetica", 0, "unicode", "");
        int cour = PDF_load_font(p, "Courier", 0, "unicode", "");
        for (int f : {t3, ttf, helv, cour})
            PDF_fit_textline(p, "AB", 0, 50, 100 + 50 * f,
                             ("font=" + std::to_string(f) + " fontsize=20").c_str());
        EXPECT_EQ(nullptr, pdc_find_resource(p->pdc, pdc_FontOutline, "Helvetica"));
        PDF_close_graphics(p, g);
    });
    std::string fonts = vtest::ToolOutput("pdffonts", last_path);
    EXPECT_NE(std::string::npos, fonts.find("Type 3")) << fonts;
    EXPECT_NE(std::string::npos, fonts.find("DejaVuSans")) << fonts;
    EXPECT_NE(std::string::npos, fonts.find("Helvetica ")) << fonts;
    EXPECT_NE(std::string::npos, fonts.find("Courier ")) << fonts;
}

// A font file of font-face-uri is found under an absolute name, beside the graphic, and by
// its name alone on the search path when the graphic lies elsewhere. An absolute name used to
// be put below the graphic's directory, and a name not beside the graphic was not searched.
TEST_F(VgSvgFont, FontFilesAreFoundAsImagesAre)
{
    std::string ttf = vtest::ReadFile(vtest::kDejaVuSans);
    ASSERT_FALSE(ttf.empty()) << vtest::kDejaVuSans;
    vtest::WriteTemp("searched.ttf", ttf.data(), ttf.size());
    // the directory of this test alone: an example run of the same process makes "graphics"
    std::string sub = vtest::TempPath("VgSvgFont.FontFilesAreFoundAsImagesAre.graphics");
    ASSERT_EQ(0, mkdir(sub.c_str(), 0700));
    std::string beside = sub + "/beside.ttf";
    FILE *f = fopen(beside.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite(ttf.data(), 1, ttf.size(), f);
    fclose(f);
    // an absolute name reaches a virtual file only (outside the directories it is refused)
    struct row
    {
        const char *what;
        std::string href;
    } rows[] = {{"an absolute name of a virtual file", "/fonts/virtual.ttf"},
                {"a name beside the graphic", "beside.ttf"},
                {"a name on the search path", "searched.ttf"}};
    int k = 0;
    for (const row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string path = sub + "/uri" + std::to_string(k) + ".svg";
        std::string svg = vtest::SvgDoc("width=\"10\" height=\"10\"",
                                        "<font-face font-family=\"Uri\"><font-face-src>"
                                        "<font-face-uri xlink:href=\"" +
                                            r.href + "\"/></font-face-src></font-face>");
        f = fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        fwrite(svg.data(), 1, svg.size(), f);
        fclose(f);
        DrawPage("uri" + std::to_string(k++), [&] {
            if (PDF_info_lorv(p, "/fonts/virtual.ttf", 0, "exists") == 0)
                PDF_create_lorv(p, "/fonts/virtual.ttf", 0, ttf.data(), ttf.size(), "");
            int g = LoadSvg(path, "errorconditions={references={font}}");
            ASSERT_GE(g, 0) << PDF_get_errmsg(p);
            int font = PDF_load_font(p, TextFontName(p, g, 0).c_str(), 0, "unicode", "");
            ASSERT_GE(font, 0) << PDF_get_errmsg(p);
            std::string fit = "font=" + std::to_string(font) + " fontsize=20";
            PDF_fit_textline(p, "AB", 0, 50, 100, fit.c_str());
            PDF_close_graphics(p, g);
        });
        std::string fonts = vtest::ToolOutput("pdffonts", last_path);
        EXPECT_NE(std::string::npos, fonts.find("DejaVuSans")) << fonts;
    }
}

TEST_F(VgSvgFont, FontFileTheClientNamedKeepsItsName)
{
    // a font file the client has registered already is used under the client's name
    std::string ttf = vtest::ReadFile(vtest::kDejaVuSans);
    ASSERT_FALSE(ttf.empty()) << vtest::kDejaVuSans;
    std::string file = vtest::WriteTemp("known.ttf", ttf.data(), ttf.size());
    std::string path = SvgFile(
        "known.svg", vtest::SvgDoc("width=\"10\" height=\"10\"",
                                   "<font-face font-family=\"Known\"><font-face-src>"
                                   "<font-face-uri xlink:href=\"known.ttf\"/></font-face-src>"
                                   "</font-face>"));
    DrawPage("known", [&] {
        PDF_set_option(p, ("FontOutline={MySans {" + file + "}}").c_str());
        int g = LoadSvg(path);
        ASSERT_GE(g, 0) << PDF_get_errmsg(p);
        EXPECT_EQ("MySans", TextFontName(p, g, 0));
        EXPECT_EQ(1, pdc_get_resource_count(p->pdc, pdc_FontOutline));
    });
}

TEST_F(VgSvgFont, ClientGlyphDefinitionIsLeftAlone)
{
    SvgFile("boxy.svg", FontSvg("", kFace, kGlyphs));
    DrawPage("glyphscope", [&] {
        PDF_begin_font(p, "Mine", 0, 0.001, 0, 0, 0.001, 0, 0, "");
        PDF_begin_glyph_ext(p, 0x41, "width=600");
        // an SVG font would be a definition inside the client's glyph
        EXPECT_EQ(-1, PDF_load_font(p, "boxy", 0, "unicode", "errorpolicy=return"));
        EXPECT_EQ(2100, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        EXPECT_NE(std::string::npos, std::string(PDF_get_errmsg(p)).find("glyph"))
            << PDF_get_errmsg(p);
        PDF_rect(p, 0, 0, 600, 700);
        PDF_fill(p);
        PDF_end_glyph(p);
        PDF_end_font(p);
        int mine = PDF_load_font(p, "Mine", 0, "unicode", "");
        ASSERT_GE(mine, 0) << PDF_get_errmsg(p);
        PDF_fit_textline(p, "A", 0, 50, 700, ("font=" + std::to_string(mine) + " fontsize=40").c_str());
        // outside the client's definition the SVG font loads
        EXPECT_GE(PDF_load_font(p, "boxy", 0, "unicode", ""), 0) << PDF_get_errmsg(p);
    });
    EXPECT_NE(std::string::npos, vtest::PdfToText(last_path).find("A"));
}

TEST_F(VgSvgFont, FilesThatGiveNoFont)
{
    struct row
    {
        const char *what, *svg;
        int errnum;
        const char *message;
    } rows[] = {
        {"no SVG font: the search goes on and finds nothing",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"><rect "
         "width=\"9\" height=\"9\"/></svg>",
         2516,
         "Font file (AFM, PFM, TTF, OTF etc.) or host font not found (name its file with option "
         "'FontOutline', 'FontAFM' or 'FontPFM', or add its folder to 'SearchPath')"},
        {"a font without glyphs defines nothing",
         "<svg xmlns=\"http://www.w3.org/2000/svg\"><font id=\"f\"><font-face "
         "font-family=\"X\"/></font></svg>",
         2597, "SVG font not found"},
        {"a file that is no SVG", "<html/>", 10009, "SVG"},
    };
    int n = 0;
    for (const row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string name = "none" + std::to_string(n++);
        SvgFile(name + ".svg", r.svg);
        DrawPage(name, [&] {
            int g = LoadSvg(SvgFile("other.svg", FontSvg("", kFace, kGlyphs)));
            EXPECT_EQ(-1, PDF_load_font(p, name.c_str(), 0, "unicode", "errorpolicy=return"));
            EXPECT_EQ(r.errnum, PDF_get_errnum(p));
            EXPECT_NE(std::string::npos, std::string(PDF_get_errmsg(p)).find(r.message))
                << PDF_get_errmsg(p);
            // the graphic the loader opened is gone, the client's is not
            EXPECT_EQ(1, PDF_info_graphics(p, g, "width", "") > 0);
            PDF_close_graphics(p, g);
        });
    }
}

} // namespace

namespace
{

// A glyph that shows text in an SVG font: its own font or another one of the graphic. Each used
// to crash, placed as a graphic and loaded as a font: the inner request took over (and
// released) the descriptor of the font being made.
TEST_F(VgSvgFont, TextInAGlyphMayNotUseAnSvgFont)
{
    const std::string inner = "<font id=\"g\"><font-face font-family=\"G\"/>"
                              "<glyph unicode=\"B\" horiz-adv-x=\"1000\" d=\"M0 0H900V900Z\"/></font>";
    struct row
    {
        const char *what;
        std::string fonts;
    } rows[] = {
        {"another font of the graphic", inner},
        {"its own font", ""},
    };
    int n = 0;
    for (const row &r : rows)
    {
        SCOPED_TRACE(r.what);
        const char *family = r.fonts.empty() ? "F" : "G";
        std::string name = "nested" + std::to_string(n++);
        std::string path = SvgFile(
            name + ".svg",
            vtest::SvgDoc("width=\"100\" height=\"100\"",
                          r.fonts + "<font id=\"f\"><font-face font-family=\"F\"/>"
                                    "<glyph unicode=\"A\" horiz-adv-x=\"1000\" "
                                    "d=\"M0 0H900V900H0Z\"><text font-family=\"" +
                              family + "\" y=\"500\">B</text></glyph></font>"
                                       "<text font-family=\"F\" y=\"50\" font-size=\"40\">A</text>"));
        // the nesting is refused as a font problem: a warning by default, the graphic drawn
        // (the error check below renews the object: the search path again)
        PDF_set_option(p, ("searchpath={{" + vtest::TempDir() + "}}").c_str());
        DrawPage(name, [&] {
            int g = LoadSvg(path);
            ASSERT_GE(g, 0) << PDF_get_errmsg(p);
            PDF_fit_graphics(p, g, 0, 842, "");
            int font = PDF_load_font(p, name.c_str(), 0, "unicode", "");
            ASSERT_GE(font, 0) << PDF_get_errmsg(p);
            PDF_fit_textline(p, "A", 0, 50, 700,
                             ("font=" + std::to_string(font) + " fontsize=40").c_str());
        });
        std::string fonts = vtest::ToolOutput("pdffonts", last_path);
        EXPECT_NE(std::string::npos, fonts.find("Type 3")) << fonts;
        // and the numbered error where the graphic's conditions ask for font errors
        std::string msg;
        EXPECT_EQ(2100, PageErrnum(
                            [&] {
                                int g = LoadSvg(path, "errorconditions={references={font}}");
                                ASSERT_GE(g, 0) << PDF_get_errmsg(p);
                                PDF_fit_graphics(p, g, 0, 0, "");
                            },
                            &msg));
        EXPECT_EQ("Function must not be called in 'glyph' scope (a glyph of an SVG font may not use an SVG font)",
                  msg);
    }
}

} // namespace
