// Type 3 fonts defined through the API: the written font and glyph procedures read back by
// qpdf, poppler, MuPDF and ghostscript, glyphs without a box, codes and the .notdef glyph,
// the two-pass definition, copies, ligatures, the errors of the definition, and an
// allocation-failure sweep.
#include "font_test_util.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "output/pdc_output.h"
#include "vecgra/pdf_svg_svgfont.h"

#include "../graphics/gfx_test_util.h"
#include "options/pdc_optlist.h"

using vtest::FontTest;

namespace
{

// The parent record of the Type 3 font `name`, null when there is none.
pdf_font *Parent(PDF *p, const char *name)
{
    for (int slot = 0; slot < p->fonts_number; ++slot)
    {
        pdf_font *f = pdf_get_font(p, slot);
        if ((f->usage & PDF_FONT_INUSE) && (f->owned & PDF_OWN_T3FONT) &&
            strcmp(f->apiname, name) == 0)
            return f;
    }
    return nullptr;
}

// The outlines of the glyphs A (tall) and B (low); `metrics` adds their codes and metrics.
void BoxGlyphs(PDF *p, bool metrics)
{
    PDF_begin_glyph_ext(p, 'A', metrics ? "code=65 width=600 boundingbox={50 0 500 700}" : "");
    PDF_rect(p, 50, 0, 450, 700);
    PDF_fill(p);
    PDF_end_glyph(p);
    PDF_begin_glyph_ext(p, 'B', metrics ? "code=66 width=600 boundingbox={100 0 400 300}" : "");
    PDF_rect(p, 100, 0, 300, 300);
    PDF_fill(p);
    PDF_end_glyph(p);
}

// Two filled boxes: A (code 65) tall, B (code 66) low, both 600 units wide.
void DefineBoxes(PDF *p, const char *name, const char *fontopts = "")
{
    PDF_begin_font(p, name, 0, 0.001, 0, 0, 0.001, 0, 0, fontopts);
    PDF_begin_glyph_ext(p, 0, "width=600");
    PDF_end_glyph(p);
    BoxGlyphs(p, true);
    PDF_end_font(p);
}

// Marks the font used on the current page and the glyphs of `codes` used in text.
void UseCodes(PDF *p, int handle, const std::string &codes)
{
    pdf_mark_font_used(p, handle);
    pdf_font *f = pdf_get_font(p, handle);
    for (unsigned char c : codes)
    {
        int gid = f->ft.code2gid[c];
        f->usedglyphs[gid / 8] |= static_cast<pdc_byte>(1 << (gid % 8));
    }
}

// Shows `codes` with the font at 100 units, from (10, 20).
void ShowCodes(PDF *p, int handle, const std::string &codes)
{
    UseCodes(p, handle, codes);
    pdc_printf(p->out, "BT\n/F%d 100 Tf\n10 20 Td\n(%s) Tj\nET\n", handle, codes.c_str());
}

// Text with every run of white space made one blank (QDF writes arrays one value a line).
std::string Flat(const std::string &text)
{
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

// Ends a document that got no page of its own.
void EndWithPage(PDF *p)
{
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
}

// The values of the first /Widths array of a file's bytes.
std::vector<std::string> Widths(const std::string &raw)
{
    size_t w = raw.find("/Widths[\n");
    if (w == std::string::npos)
        return {};
    std::istringstream widths(raw.substr(w + 9, raw.find(']', w) - w - 9));
    return {std::istream_iterator<std::string>(widths), {}};
}

// The names of `n` codes without a glyph, as the flattened /Differences lists them.
std::string Notdefs(int n)
{
    std::string names;
    for (int i = 0; i < n; ++i)
        names += " /.notdef";
    return names;
}

bool Dark(const vtest::Image &img, int x, int y)
{
    return vtest::Pixel(img, x, y) == "0 0 0";
}

bool White(const vtest::Image &img, int x, int y)
{
    return vtest::Pixel(img, x, y) == "255 255 255";
}

} // namespace

struct Type3Test : FontTest
{
    std::string path, qdf;

    void Begin(const std::string &opts = "")
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = Path(std::string("type3.") + info->name() + ".pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ("objectstreams={none} " + opts).c_str()));
    }
    void End()
    {
        PDF_end_document(p, "");
        ASSERT_QPDF_OK(path);
        qdf = Flat(vtest::QdfText(path));
    }
    // The error of `body` run inside a document; the object is renewed after a raise.
    int Err(const std::function<void(PDF *)> &body, std::string *msg, const char *docopts = "")
    {
        return Errnum(
            [&] {
                PDF_begin_document(p, "", 0, docopts);
                body(p);
            },
            msg);
    }
};

TEST_F(Type3Test, WrittenFontRendersItsGlyphs)
{
    Begin();
    DefineBoxes(p, "Boxes");
    PDF_begin_page_ext(p, 200, 100, "");
    int h = PDF_load_font(p, "Boxes", 0, "builtin", "");
    ASSERT_GE(h, 0);
    EXPECT_EQ(h, PDF_load_font(p, "Boxes", 0, "builtin", ""));
    ShowCodes(p, h, "AB");
    PDF_end_page_ext(p, "");
    End();

    std::string fonts = vtest::ToolOutput("pdffonts", path);
    // a Type 3 font has no /BaseFont, so pdffonts shows no name
    EXPECT_TRUE(std::regex_search(fonts, std::regex("\n\\[none\\] +Type 3 +Custom +yes +no +yes ")))
        << fonts;
    size_t at = qdf.find("/Subtype /Type3");
    ASSERT_NE(std::string::npos, at) << qdf;
    size_t start = qdf.rfind(" obj ", at);
    std::string dict = qdf.substr(start, qdf.find("endobj", at) - start);
    for (const char *key : {"/CharProcs ", "/Resources ", "/Encoding ", "/ToUnicode ", "/Name /Boxes",
                            "/FontMatrix [ 0.001 0 0 0.001 0 0 ]", "/FontBBox [ 0 0 500 700 ]",
                            "/FirstChar 0", "/LastChar 255"})
        EXPECT_NE(std::string::npos, dict.find(key)) << key << dict;

    // our own bytes: the glyph procedures begin with their metrics
    std::string raw = vtest::ReadFile(path);
    EXPECT_NE(std::string::npos, raw.find("/.notdef ")) << "CharProcs";
    EXPECT_NE(std::string::npos, qdf.find("stream 600 0 50 0 500 700 d1 50 0 450 700 re f endstream"));
    EXPECT_NE(std::string::npos, qdf.find("stream 600 0 100 0 400 300 d1 "));
    // glyphs given by Unicode value alone are named after their glyph id
    EXPECT_NE(std::string::npos, qdf.find("/Differences [ 0" + Notdefs(65) + " /G1 /G2 ]")) << qdf;
    EXPECT_EQ("AB", vtest::PdfToText(path).substr(0, 2));

    std::vector<std::string> files;
    ASSERT_TRUE(vtest::RenderWithBoth(path, vtest::TempPath("type3-boxes"), &files));
    for (const std::string &file : files)
    {
        vtest::Image img;
        ASSERT_TRUE(vtest::ReadPpm(file, &img)) << file;
        EXPECT_TRUE(Dark(img, 35, 50)) << file; // inside A
        EXPECT_TRUE(Dark(img, 95, 35)) << file; // inside B
        EXPECT_TRUE(White(img, 95, 70)) << file; // above B
        EXPECT_TRUE(White(img, 150, 50)) << file;
        EXPECT_TRUE(White(img, 12, 50)) << file; // A's side bearing
    }
}

// Text shown through the text calls in a Type 3 font, builtin and with a copy for winansi:
// widths from the glyphs' advances, text read back and drawn.
TEST_F(Type3Test, ShownByTheTextCalls)
{
    Begin();
    DefineBoxes(p, "Boxes");
    PDF_begin_page_ext(p, 200, 100, "");
    for (const char *enc : {"builtin", "winansi"})
    {
        SCOPED_TRACE(enc);
        int h = PDF_load_font(p, "Boxes", 0, enc, "");
        ASSERT_GE(h, 0) << PDF_get_errmsg(p);
        EXPECT_DOUBLE_EQ(120.0, PDF_stringwidth(p, "AB", h, 100)); // two glyphs 600 wide
        PDF_setfont(p, h, 100);
        PDF_show_xy(p, "AB", 10, 20);
        EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    }
    PDF_end_page_ext(p, "");
    End();
    EXPECT_EQ(0u, vtest::PdfToText(path).find("AB")) << vtest::PdfToText(path);
    std::vector<std::string> files;
    ASSERT_TRUE(vtest::RenderWithBoth(path, vtest::TempPath("type3-shown"), &files));
    for (const std::string &file : files)
    {
        vtest::Image img;
        ASSERT_TRUE(vtest::ReadPpm(file, &img)) << file;
        EXPECT_TRUE(Dark(img, 35, 50)) << file;  // inside A
        EXPECT_TRUE(Dark(img, 95, 35)) << file;  // inside B
        EXPECT_TRUE(White(img, 150, 50)) << file; // past the text
    }
}

// Many definitions are each found by their name (the index of names grows several times),
// and a name is refused a second definition.
TEST_F(Type3Test, ManyFontsAreFoundByName)
{
    Begin();
    const int n = 300;
    for (int i = 0; i < n; ++i)
        DefineBoxes(p, ("Boxes" + std::to_string(i)).c_str());
    std::vector<int> handles;
    for (int i = 0; i < n; ++i)
    {
        int h = PDF_load_font(p, ("Boxes" + std::to_string(i)).c_str(), 0, "builtin", "");
        ASSERT_GE(h, 0) << i << PDF_get_errmsg(p);
        EXPECT_EQ(("Boxes" + std::to_string(i)), pdf_get_font(p, h)->apiname);
        handles.push_back(h);
    }
    EXPECT_EQ(handles[7], PDF_load_font(p, "Boxes7", 0, "builtin", ""));
    std::string msg;
    EXPECT_EQ(2544, Errnum([&] { DefineBoxes(p, "Boxes150"); }, &msg)) << msg;

    Begin();
    for (int i = 0; i < n; ++i)
        DefineBoxes(p, ("Boxes" + std::to_string(i)).c_str());
    PDF_begin_page_ext(p, 200, 100, "");
    int h = PDF_load_font(p, "Boxes299", 0, "builtin", "");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    PDF_setfont(p, h, 100);
    PDF_show_xy(p, "AB", 10, 20);
    PDF_end_page_ext(p, "");
    End();
    EXPECT_EQ(0u, vtest::PdfToText(path).find("AB")) << vtest::PdfToText(path);
}

// A font of automatic codes loaded with an 8-bit encoding takes that encoding's codes: A and
// B are written as codes 65 and 66 and the Differences name their glyphs there.
TEST_F(Type3Test, CopyForAnEncodingTakesItsCodes)
{
    Begin();
    PDF_begin_font(p, "Auto", 0, 0.001, 0, 0, 0.001, 0, 0, "");
    PDF_begin_glyph_ext(p, 0, "width=600");
    PDF_end_glyph(p);
    for (int uv : {'A', 'B'})
    {
        PDF_begin_glyph_ext(p, uv, "width=600 boundingbox={50 0 500 700}");
        PDF_rect(p, 50, 0, 450, uv == 'A' ? 700 : 300);
        PDF_fill(p);
        PDF_end_glyph(p);
    }
    PDF_end_font(p);
    PDF_begin_page_ext(p, 200, 100, "");
    int h = PDF_load_font(p, "Auto", 0, "winansi", "");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    PDF_setfont(p, h, 100);
    PDF_show_xy(p, "AB", 10, 20);
    PDF_end_page_ext(p, "");
    End();
    EXPECT_NE(std::string::npos, qdf.find("(AB)Tj")) << qdf;
    EXPECT_TRUE(std::regex_search(
        qdf, std::regex("/Differences \\[ 0" + Notdefs(65) + " /(?!\\.notdef)\\S+ /(?!\\.notdef)\\S+ \\]")))
        << qdf;
    EXPECT_EQ(0u, vtest::PdfToText(path).find("AB")) << vtest::PdfToText(path);
}

TEST_F(Type3Test, ColorizedGlyphsAndFontMatrixScale)
{
    Begin();
    // glyph space of 500 units per text unit: widths stay in glyph space
    PDF_begin_font(p, "Red", 0, 0.002, 0, 0, 0.002, 0, 0, "colorized");
    PDF_begin_glyph_ext(p, 'X', "code=88 width=250");
    PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
    PDF_rect(p, 0, 0, 250, 250);
    PDF_fill(p);
    PDF_end_glyph(p);
    PDF_end_font(p);
    pdf_font *parent = Parent(p, "Red");
    ASSERT_NE(nullptr, parent);
    EXPECT_EQ(500, parent->ft.gid2width[parent->ft.code2gid[88]]);
    PDF_begin_page_ext(p, 200, 100, "");
    int h = PDF_load_font(p, "Red", 0, "builtin", "");
    ShowCodes(p, h, "X");
    PDF_end_page_ext(p, "");
    End();
    EXPECT_NE(std::string::npos, qdf.find("stream 250 0 d0 ")) << qdf;
    // the box of a colorized glyph is not known, so the font's box is not widened
    EXPECT_NE(std::string::npos, qdf.find("/FontBBox [ 0 0 0 0 ]"));
    EXPECT_NE(std::string::npos, qdf.find("/FontMatrix [ 0.002 0 0 0.002 0 0 ]"));
    std::vector<std::string> values = Widths(vtest::ReadFile(path));
    ASSERT_EQ(256u, values.size());
    EXPECT_EQ("250", values[88]);

    std::vector<std::string> files;
    ASSERT_TRUE(vtest::RenderWithBoth(path, vtest::TempPath("type3-red"), &files));
    for (const std::string &file : files)
    {
        vtest::Image img;
        ASSERT_TRUE(vtest::ReadPpm(file, &img)) << file;
        EXPECT_EQ("255 0 0", vtest::Pixel(img, 30, 40)) << file;
        EXPECT_TRUE(White(img, 80, 40)) << file;
    }
}

// A page `w` units wide and 120 high showing `text` in the font `name` (builtin encoding)
// at 100 units from (10, 10); the font's handle, -1 when it does not load.
int ShowOnPage(PDF *p, const char *name, const char *text, double w)
{
    PDF_begin_page_ext(p, w, 120, "");
    int h = PDF_load_font(p, name, 0, "builtin", "");
    if (h >= 0)
    {
        PDF_setfont(p, h, 100);
        PDF_show_xy(p, text, 10, 10);
    }
    PDF_end_page_ext(p, "");
    return h;
}

// The font "Boxless": an empty .notdef and five glyphs A to E, 1000 units wide and without a
// box, each reaching past its path's points only through a stroke's width, a curve or a
// turned matrix, or drawn by the stencil image `mask`.
void DefineBoxless(PDF *p, const char *fontopts, int mask)
{
    PDF_begin_font(p, "Boxless", 0, 0.001, 0, 0, 0.001, 0, 0, fontopts);
    PDF_begin_glyph_ext(p, 0, "width=1000");
    PDF_end_glyph(p);
    PDF_begin_glyph_ext(p, 'A', "code=65 width=1000");
    PDF_rect(p, 200, 200, 600, 600);
    PDF_fill(p);
    PDF_end_glyph(p);
    PDF_begin_glyph_ext(p, 'B', "code=66 width=1000");
    PDF_setlinewidth(p, 300);
    PDF_moveto(p, 500, 200);
    PDF_lineto(p, 500, 800);
    PDF_stroke(p);
    PDF_end_glyph(p);
    PDF_begin_glyph_ext(p, 'C', "code=67 width=1000");
    PDF_circle(p, 500, 500, 300);
    PDF_fill(p);
    PDF_end_glyph(p);
    PDF_begin_glyph_ext(p, 'D', "code=68 width=1000");
    PDF_translate(p, 500, 500);
    PDF_rotate(p, 45);
    PDF_rect(p, -250, -250, 500, 500);
    PDF_fill(p);
    PDF_end_glyph(p);
    PDF_begin_glyph_ext(p, 'E', "code=69 width=1000");
    PDF_fit_image(p, mask, 300, 300, "boxsize={400 400} fitmethod=entire");
    PDF_end_glyph(p);
    PDF_end_font(p);
}

// Codes without a glyph of their own show .notdef: the encoding names every code up to the
// highest and the widths give such codes the width of .notdef.
// Glyphs defined without a box get the box of their drawing in d1 and in the font's box: a
// renderer takes an empty d1 box for an empty glyph (ghostscript drew nothing of such glyphs,
// poppler a sliver). Poppler, MuPDF and ghostscript draw all of each glyph alike, in one pass
// and in two, plain and encrypted; a glyph that draws nothing keeps its empty box.
TEST_F(Type3Test, BoxlessGlyphsGetTheBoxOfTheirDrawing)
{
    struct Case
    {
        const char *docopts;
        bool twopass;
    } cases[] = {{"objectstreams={none}", false},
                 {"objectstreams={none}", true},
                 {"masterpassword=m permissions={noprint}", false}};
    // glyph space points that only the whole drawing covers: the stroke's side, the top of
    // the circle, the upper corner of the turned square
    struct Probe
    {
        int glyph;
        double x, y;
        bool dark;
    } probes[] = {{0, 500, 500, true},  {0, 100, 500, false}, {1, 380, 500, true},
                  {1, 200, 500, false}, {2, 500, 770, true},  {2, 250, 250, false},
                  {3, 500, 800, true},  {3, 200, 200, false}, {4, 500, 500, true},
                  {4, 250, 500, false}};
    std::string raw = Path("boxless-mask.raw");
    {
        std::ofstream(raw, std::ios::binary) << std::string(8, '\0');
    }
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.docopts) + (c.twopass ? " two passes" : " one pass"));
        path = Path("type3-boxless-" + std::to_string(&c - cases) + ".pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, c.docopts)) << PDF_get_errmsg(p);
        int mask =
            PDF_load_image(p, "raw", raw.c_str(), 0, "width=8 height=8 bpc=1 components=1 mask");
        ASSERT_GE(mask, 0) << PDF_get_errmsg(p);
        DefineBoxless(p, c.twopass ? "widthsonly" : "", mask);
        ASSERT_GE(ShowOnPage(p, "Boxless", "ABCDE", 520), 0) << PDF_get_errmsg(p);
        if (c.twopass)
            DefineBoxless(p, "", mask); // the outlines
        End();
        EXPECT_NE(std::string::npos, qdf.find("stream 1000 0 200 200 800 800 d1 ")) << qdf;
        EXPECT_NE(std::string::npos, qdf.find("stream 1000 0 350 50 650 950 d1 ")) << qdf;
        EXPECT_NE(std::string::npos, qdf.find("stream 1000 0 0 0 0 0 d1 endstream")) << qdf;
        EXPECT_NE(std::string::npos, qdf.find("stream 1000 0 300 300 700 700 d1 ")) << qdf;
        // the font's box starts from the origin and holds every glyph's
        EXPECT_NE(std::string::npos, qdf.find("/FontBBox [ 0 0 853.553 950 ]")) << qdf;

        vtest::GrayImage im[3];
        for (vtest::Renderer r : vtest::kRenderers)
        {
            SCOPED_TRACE(vtest::RendererName(r));
            vtest::GrayImage &g = im[static_cast<int>(r)];
            g = vtest::RenderGray(path, 1, 72, r);
            ASSERT_EQ(520, g.width);
            for (const Probe &pr : probes)
            {
                int x = 10 + pr.glyph * 100 + static_cast<int>(pr.x / 10);
                int y = 120 - 10 - static_cast<int>(pr.y / 10);
                double mean = g.Mean(x - 1, y - 1, x + 2, y + 2);
                if (pr.dark)
                    EXPECT_LT(mean, 60) << "glyph " << pr.glyph << " at " << pr.x << " " << pr.y;
                else
                    EXPECT_GT(mean, 200) << "glyph " << pr.glyph << " at " << pr.x << " " << pr.y;
            }
        }
        // alike: the three pictures differ only along edges
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b)
            {
                ASSERT_EQ(im[a].px.size(), im[b].px.size());
                size_t differ = 0;
                for (size_t i = 0; i < im[a].px.size(); ++i)
                    differ += abs(im[a].px[i] - im[b].px[i]) > 128;
                EXPECT_LT(differ, im[a].px.size() / 100) << a << " vs " << b;
                EXPECT_NEAR(im[a].Ink(), im[b].Ink(), 0.01) << a << " vs " << b;
            }
    }
}

// Text in a glyph without a box reaches where no path goes: its d1 box spans an em on every
// side of the em square, and every renderer draws the text. A stencil image written inline
// where it is loaded gives its own box.
TEST_F(Type3Test, TextOrInlineImageInABoxlessGlyph)
{
    Begin();
    std::string raw = Path("inline-mask.raw");
    {
        std::ofstream(raw, std::ios::binary) << std::string(8, '\0');
    }
    int helv = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    ASSERT_GE(helv, 0) << PDF_get_errmsg(p);
    PDF_begin_font(p, "Lettered", 0, 0.001, 0, 0, 0.001, 0, 0, "");
    PDF_begin_glyph_ext(p, 0, "width=1000");
    PDF_end_glyph(p);
    PDF_begin_glyph_ext(p, 'A', "code=65 width=1000");
    PDF_setfont(p, helv, 1000);
    PDF_show_xy(p, "H", 100, 100);
    PDF_end_glyph(p);
    PDF_begin_glyph_ext(p, 'B', "code=66 width=1000");
    PDF_translate(p, 300, 300);
    PDF_scale(p, 50, 50);
    PDF_load_image(p, "raw", raw.c_str(), 0, "width=8 height=8 bpc=1 components=1 mask inline");
    EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    PDF_end_glyph(p);
    PDF_end_font(p);
    ASSERT_GE(ShowOnPage(p, "Lettered", "AB", 220), 0) << PDF_get_errmsg(p);
    End();
    EXPECT_NE(std::string::npos, qdf.find("stream 1000 0 -1000 -1000 2000 2000 d1 ")) << qdf;
    EXPECT_NE(std::string::npos, qdf.find("stream 1000 0 300 300 700 700 d1 ")) << qdf;
    for (vtest::Renderer r : vtest::kRenderers)
    {
        vtest::GrayImage g = vtest::RenderGray(path, 1, 72, r);
        ASSERT_EQ(220, g.width) << vtest::RendererName(r);
        // the H's left stem, from the cap height down to the baseline
        EXPECT_LT(g.Mean(30, 40, 35, 95), 60) << vtest::RendererName(r);
        // the stencil fills 300 to 700 of the second glyph
        EXPECT_LT(g.Mean(145, 45, 155, 75), 60) << vtest::RendererName(r);
        EXPECT_GT(g.Mean(125, 45, 135, 75), 200) << vtest::RendererName(r);
    }
}

TEST_F(Type3Test, CodesWithoutAGlyphShowNotdef)
{
    Begin();
    PDF_begin_font(p, "Gaps", 0, 0.001, 0, 0, 0.001, 0, 0, "");
    PDF_begin_glyph_ext(p, 0, "width=250");
    PDF_end_glyph(p);
    const struct
    {
        int uv;
        const char *opts;
    } glyphs[] = {{'A', "code=65 glyphname=A width=600"}, {'C', "code=67 glyphname=C width=700"}};
    for (const auto &g : glyphs)
    {
        PDF_begin_glyph_ext(p, g.uv, g.opts);
        PDF_rect(p, 50, 0, 400, 700);
        PDF_fill(p);
        PDF_end_glyph(p);
    }
    PDF_end_font(p);
    PDF_begin_page_ext(p, 200, 100, "");
    int h = PDF_load_font(p, "Gaps", 0, "builtin", "");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    ShowCodes(p, h, "AC");
    PDF_end_page_ext(p, "");
    End();

    EXPECT_NE(std::string::npos, qdf.find("/Differences [ 0" + Notdefs(65) + " /A /.notdef /C ]")) << qdf;
    std::vector<std::string> values = Widths(vtest::ReadFile(path));
    ASSERT_EQ(256u, values.size());
    const struct
    {
        int code;
        const char *width;
    } rows[] = {{0, "250"}, {1, "250"}, {65, "600"}, {66, "250"}, {67, "700"}, {255, "250"}};
    for (const auto &row : rows)
        EXPECT_EQ(row.width, values[row.code]) << row.code;
    EXPECT_EQ(0u, vtest::PdfToText(path).find("AC")) << vtest::PdfToText(path);
}

TEST_F(Type3Test, DefinedInsideAPageOfATaggedDocument)
{
    Begin("tagged");
    PDF_begin_item(p, "Document", "");
    PDF_begin_page_ext(p, 200, 100, "");
    PDF_begin_item(p, "Figure", "Alt={boxes}");
    PDF_rect(p, 150, 10, 20, 20);
    PDF_fill(p);
    // the page's content is closed for the glyph procedures and opened again after them
    DefineBoxes(p, "Inside", "familyname={Box Family} weight=bold stretch=Condensed");
    int h = PDF_load_font(p, "Inside", 0, "builtin", "");
    ShowCodes(p, h, "A");
    // and inside a pattern, whose stream is open meanwhile
    int pat = PDF_begin_pattern_ext(p, 10, 10, "");
    DefineBoxes(p, "InPattern");
    PDF_rect(p, 0, 0, 5, 5);
    PDF_fill(p);
    PDF_end_pattern(p);
    EXPECT_GE(pat, 0);
    PDF_end_item(p, 1);
    PDF_end_page_ext(p, "");
    PDF_end_item(p, 0);
    End();
    // only the page holds marked content: glyph procedures and patterns have none
    size_t bdc = qdf.find("BDC");
    EXPECT_NE(std::string::npos, bdc) << qdf;
    EXPECT_EQ(std::string::npos, qdf.find("BDC", bdc + 1)) << qdf;
    EXPECT_NE(std::string::npos, qdf.find("/FontFamily (Box Family) /FontName /Inside /FontStretch "
                                          "/Condensed /FontWeight 700"))
        << qdf;
    EXPECT_EQ(std::string::npos, qdf.find("/FontBBox [ -")) << "descriptor without box";
    std::vector<std::string> files;
    ASSERT_TRUE(vtest::RenderWithBoth(path, vtest::TempPath("type3-inside"), &files));
    for (const std::string &file : files)
    {
        vtest::Image img;
        ASSERT_TRUE(vtest::ReadPpm(file, &img)) << file;
        EXPECT_TRUE(Dark(img, 160, 20)) << file; // the box drawn before the font
        EXPECT_TRUE(Dark(img, 35, 50)) << file;  // the glyph shown after it
    }
}

TEST_F(Type3Test, ErrorsOfTheDefinition)
{
    auto glyph = [](PDF *p, int uv, const char *opts) {
        PDF_begin_glyph_ext(p, uv, opts);
        PDF_end_glyph(p);
    };
    auto font = [](PDF *p, const char *name) {
        PDF_begin_font(p, name, 0, 0.001, 0, 0, 0.001, 0, 0, "");
    };
    struct Case
    {
        const char *fault;
        std::function<void(PDF *)> body;
        int errnum;
        const char *msg;
    } cases[] = {
        {"name of a finished font", [&](PDF *p) { DefineBoxes(p, "X"); font(p, "X"); }, 2544,
         "Type3 font 'X': Already exists"},
        {"empty name", [&](PDF *p) { font(p, ""); }, 1100, "Parameter 'fontname' is empty"},
        {"inside a path",
         [&](PDF *p) {
             PDF_begin_page_ext(p, 100, 100, "");
             PDF_moveto(p, 0, 0);
             font(p, "X");
         },
         2100, "Function must not be called in 'path' scope (it belongs in 'document', 'page', 'pattern', 'template', 'font' or 'glyph' scope: call PDF_fill, PDF_stroke or PDF_endpath first)"},
        {"singular matrix", [](PDF *p) { PDF_begin_font(p, "X", 0, 1, 2, 2, 4, 0, 0, ""); }, 1114,
         "Type3 font 'X': Transformation matrix [1.000000 2.000000 2.000000 4.000000 0.000000 "
         "0.000000] cannot be applied (components too small)"},
        {"zero matrix", [](PDF *p) { PDF_begin_font(p, "X", 0, 0, 0, 0, 0, 0, 0, ""); }, 1114,
         "Type3 font 'X': Transformation matrix [0.000000 0.000000 0.000000 0.000000 0.000000 "
         "0.000000] cannot be applied (components too small)"},
        {"widths need matrix element a",
         [](PDF *p) { PDF_begin_font(p, "X", 0, 0, 1, -1, 0, 0, 0, ""); }, 1101, nullptr},
        {"same code twice",
         [&](PDF *p) { font(p, "X"); glyph(p, 'A', "code=65 width=1"); glyph(p, 'B', "code=65 width=1"); },
         2587, "Type3 font 'X': Code '65' already defined for glyph 0"},
        {"same name twice",
         [&](PDF *p) {
             font(p, "X");
             glyph(p, -1, "glyphname=a width=1");
             glyph(p, -1, "glyphname=a width=1");
         },
         2542, "Type3 font 'X': Glyph name 'a' already defined for glyph 0"},
        {"same Unicode twice",
         [&](PDF *p) { font(p, "X"); glyph(p, 'A', "width=1"); glyph(p, 'A', "width=1 glyphname=b"); },
         2593, "Type3 font 'X': Unicode 'A' already defined for glyph 0"},
        {"same Unicode and name twice",
         [&](PDF *p) {
             font(p, "X");
             glyph(p, 'A', "width=1 glyphname=A");
             glyph(p, 'A', "width=1 glyphname=A");
         },
         2594, "Type3 font 'X': Unicode 'A' and Glyph name 'A' already defined for glyph 0"},
        {"no width", [&](PDF *p) { font(p, "X"); glyph(p, 'A', ""); }, 1428,
         "Type3 font 'X': Required option 'width' is missing"},
        {"neither name nor Unicode", [&](PDF *p) { font(p, "X"); glyph(p, -1, "width=1"); }, 1100,
         "Parameter 'glyphname' is empty"},
        {"uv beyond Unicode", [&](PDF *p) { font(p, "X"); glyph(p, 0x110000, "width=1"); }, 1106,
         "Integer parameter 'uv' has bad value 1114112"},
        {"box in a colorized font",
         [&](PDF *p) {
             PDF_begin_font(p, "X", 0, 0.001, 0, 0, 0.001, 0, 0, "colorized");
             glyph(p, 'A', "width=1 boundingbox={0 0 0 1}");
         },
         2540, "Type3 font 'X': Bounding box values must be 0 for colorized font"},
        {"colour in a shape glyph",
         [&](PDF *p) {
             font(p, "X");
             PDF_begin_glyph_ext(p, 'A', "width=1");
             PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
         },
         2100, nullptr},
        {"unmatched save",
         [&](PDF *p) {
             font(p, "X");
             PDF_begin_glyph_ext(p, 'A', "width=1");
             PDF_save(p);
             PDF_end_glyph(p);
         },
         2200, "Unmatched save level"},
        {"font without outlines",
         [&](PDF *p) {
             DefineBoxes(p, "X", "widthsonly");
             PDF_begin_page_ext(p, 100, 100, "");
             UseCodes(p, PDF_load_font(p, "X", 0, "builtin", ""), "A");
             PDF_end_page_ext(p, "");
             PDF_end_document(p, "");
         },
         2547, "Font 'X' with encoding 'builtin': Outlines of Type3 font 'X' missing"},
        {"glyph used after the outline pass",
         [&](PDF *p) {
             DefineBoxes(p, "X", "widthsonly");
             PDF_begin_page_ext(p, 100, 100, "");
             int h = PDF_load_font(p, "X", 0, "builtin", "");
             UseCodes(p, h, "A");
             PDF_end_page_ext(p, "");
             PDF_begin_font(p, "X", 0, 0.001, 0, 0, 0.001, 0, 0, "");
             BoxGlyphs(p, false);
             PDF_end_font(p);
             PDF_begin_page_ext(p, 100, 100, "");
             UseCodes(p, h, "B");
             PDF_end_page_ext(p, "");
             PDF_end_document(p, "");
         },
         2546, "Font 'X' with encoding 'builtin': Outlines of glyph 'G2' not defined"},
        {"keepfont",
         [&](PDF *p) { DefineBoxes(p, "X"); PDF_load_font(p, "X", 0, "builtin", "keepfont errorpolicy=exception"); }, 2571,
         "Font 'X' with encoding 'builtin': Option 'keepfont' not allowed for Type 3 fonts"},
        {"load inside the definition",
         [&](PDF *p) { font(p, "X"); PDF_load_font(p, "X", 0, "builtin", "errorpolicy=exception"); },
         2547, "Font 'X' with encoding 'builtin': Outlines of Type3 font 'X' missing"},
    };
    for (const Case &c : cases)
    {
        std::string msg;
        EXPECT_EQ(c.errnum, Err(c.body, &msg)) << c.fault << ": " << msg;
        if (c.msg != nullptr)
        {
            EXPECT_EQ(c.msg, msg) << c.fault;
        }
    }
    std::string msg;
    EXPECT_EQ(1432, Err([](PDF *p) { PDF_begin_font(p, "X", 0, 0.001, 0, 0, 0.001, 0, 0, "familyname=Boxes"); },
                        &msg, "compatibility=1.4"))
        << msg;
}

TEST_F(Type3Test, AutomaticCodes)
{
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, ""));
    PDF_begin_font(p, "Codes", 0, 0.001, 0, 0, 0.001, 0, 0, "widthsonly");
    std::vector<std::pair<int, const char *>> glyphs = {
        {0, "width=1"},      {'a', "width=1"}, {'b', "width=1"}, {'c', "code=200 width=1"},
        {'d', "width=1"},    {'e', "code=255 width=1"},
        {'f', "width=1"}, // nothing after 255
        {'g', "width=1"}, // still nothing: no restart at 0
    };
    for (const auto &g : glyphs)
    {
        PDF_begin_glyph_ext(p, g.first, g.second);
        PDF_end_glyph(p);
    }
    pdf_font *f = Parent(p, "Codes");
    ASSERT_NE(nullptr, f);
    const pdf_t3font *t3 = f->t3font;
    std::vector<int> codes;
    for (int i = 0; i < t3->numglyphs; ++i)
        codes.push_back(t3->glyphs[i].code);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 200, 201, 255, -1, -1}), codes);
    PDF_end_font(p);
    // glyphs without code do not take code 255 from its glyph
    EXPECT_EQ(5, f->ft.code2gid[255]);
    EXPECT_EQ(4, f->ft.code2gid[201]);
    // but they have Unicode values
    EXPECT_EQ(7, pdf_unicode2gid(p, f, 'g'));

    // an automatic code that a glyph has already
    PDF_begin_font(p, "Clash", 0, 0.001, 0, 0, 0.001, 0, 0, "");
    PDF_begin_glyph_ext(p, 'a', "width=1 code=1");
    PDF_end_glyph(p);
    PDF_begin_glyph_ext(p, 'b', "width=1 code=0");
    PDF_end_glyph(p);
    std::string msg;
    EXPECT_EQ(2587, Errnum([&] { PDF_begin_glyph_ext(p, 'c', "width=1"); }, &msg));
    EXPECT_EQ("Type3 font 'Clash': Code '1' already defined for glyph 0", msg);
}

TEST_F(Type3Test, NotdefIsGlyphZero)
{
    std::string log = vtest::TempPath("type3-notdef.log");
    unlink(log.c_str());
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, ""));
    ASSERT_EQ(0, VTEST_PDF_ERRNUM(p, pdc_set_logg_options(p->pdc, ("header=false filename={" + log + "}").c_str())));
    auto define = [&](const char *name, const std::vector<std::pair<int, const char *>> &glyphs) {
        PDF_begin_font(p, name, 0, 0.001, 0, 0, 0.001, 0, 0, "");
        for (const auto &g : glyphs)
        {
            PDF_begin_glyph_ext(p, g.first, g.second);
            PDF_end_glyph(p);
        }
        PDF_end_font(p);
        return Parent(p, name)->t3font;
    };
    auto names = [](const pdf_t3font *t3) {
        std::string s;
        for (int i = 0; i < t3->numglyphs; ++i)
            s += std::string(t3->glyphs[i].name) + "/" + t3->glyphs[i].unicode + ":" +
                 std::to_string(t3->glyphs[i].code) + " ";
        return s;
    };
    // every glyph has a Unicode value: an empty .notdef is made with glyph 0's metrics
    const pdf_t3font *t3 = define("AllUnicode", {{'A', "width=700 boundingbox={0 0 10 20}"},
                                                 {'B', "width=600"}});
    // A leaves position 0 and takes the code of the position it gets
    EXPECT_EQ(".notdef/:0 G1/B:1 G2/A:2 ", names(t3));
    EXPECT_EQ(700, t3->glyphs[0].width);
    EXPECT_EQ(20, t3->glyphs[0].ury);
    // the first glyph without Unicode value becomes glyph 0
    t3 = define("Candidate", {{'A', "width=1"}, {-1, "glyphname=box width=1"}, {'C', "width=1"}});
    EXPECT_EQ("box/:0 G1/A:1 G2/C:2 ", names(t3));
    // a glyph named .notdef moves to the front; no warning
    t3 = define("Named", {{'A', "width=1"}, {-1, "glyphname=.notdef width=1"}});
    EXPECT_EQ(".notdef/:0 G1/A:1 ", names(t3));
    // a single glyph always gets a .notdef
    t3 = define("Single", {{-1, "glyphname=box width=1"}});
    EXPECT_EQ(".notdef/:0 box/:1 ", names(t3));
    // a code the client gave glyph 0 stays with its glyph
    t3 = define("Explicit", {{'A', "code=65 width=1"}, {'B', "code=66 width=1"}});
    EXPECT_EQ(".notdef/:67 G1/B:66 G2/A:65 ", names(t3));
    // the older call, with the box corners swapped: stored normalised
    PDF_begin_font(p, "Legacy", 0, 0.001, 0, 0, 0.001, 0, 0, "");
    PDF_begin_glyph(p, "box", 300, 500, 700, 0, 0);
    PDF_end_glyph(p);
    PDF_end_font(p);
    t3 = Parent(p, "Legacy")->t3font;
    EXPECT_EQ(".notdef/:0 box/:1 ", names(t3));
    EXPECT_EQ((std::vector<double>{0, 0, 500, 700}),
              (std::vector<double>{t3->glyphs[1].llx, t3->glyphs[1].lly, t3->glyphs[1].urx,
                                   t3->glyphs[1].ury}));
    // generated names do not take a name the client gave
    t3 = define("Clash", {{-1, "glyphname=box width=1"}, {'A', "width=1"}, {-1, "glyphname=G1 width=1"}});
    EXPECT_EQ("box/:0 G1.1/A:1 G1/:2 ", names(t3));
    // no glyph at all
    t3 = define("Empty", {});
    EXPECT_EQ(".notdef/:0 ", names(t3));
    EndWithPage(p);
    std::string text = vtest::ReadFile(log);
    size_t n = 0;
    for (size_t pos = 0; (pos = text.find("[Warning message 2549: \"Type3 font '", pos)) != std::string::npos; ++pos)
        ++n;
    EXPECT_EQ(7u, n) << text;
    unlink(log.c_str());
}

TEST_F(Type3Test, MetricsPassThenOutlinesOfUsedGlyphs)
{
    Begin();
    DefineBoxes(p, "Two", "widthsonly");
    PDF_begin_page_ext(p, 200, 100, "");
    int h = PDF_load_font(p, "Two", 0, "builtin", "");
    ASSERT_GE(h, 0);
    ShowCodes(p, h, "A");
    PDF_end_page_ext(p, "");
    // the metrics pass wrote no procedure
    EXPECT_EQ(-1, Parent(p, "Two")->t3font->charprocs_id);
    // the outline pass: B is not used and gets no procedure; the matrix is not looked at
    PDF_begin_font(p, "Two", 0, 1, 0, 0, 1, 0, 0, "");
    BoxGlyphs(p, false);
    PDF_end_font(p);
    // no copies once outlines exist
    EXPECT_EQ(-1, PDF_load_font(p, "Two", 0, "winansi", "errorpolicy=return"));
    EXPECT_EQ(2545, PDF_get_errnum(p));
    End();
    size_t at = qdf.find("/Subtype /Type3");
    ASSERT_NE(std::string::npos, at);
    std::string charprocs = qdf.substr(qdf.find("<< /.notdef"), 200);
    charprocs = charprocs.substr(0, charprocs.find(">>"));
    EXPECT_NE(std::string::npos, charprocs.find("/G1 ")) << charprocs;
    EXPECT_EQ(std::string::npos, charprocs.find("/G2 ")) << charprocs;
    EXPECT_NE(std::string::npos, qdf.find("/FontMatrix [ 0.001 0 0 0.001 0 0 ]"));
    std::vector<std::string> files;
    ASSERT_TRUE(vtest::RenderWithBoth(path, vtest::TempPath("type3-two"), &files));
    for (const std::string &file : files)
    {
        vtest::Image img;
        ASSERT_TRUE(vtest::ReadPpm(file, &img)) << file;
        EXPECT_TRUE(Dark(img, 35, 50)) << file;
    }
}

TEST_F(Type3Test, OutlinePassErrors)
{
    struct Case
    {
        const char *fault;
        std::function<void(PDF *)> outline;
        int errnum;
        const char *msg;
    } cases[] = {
        {"used glyph left out",
         [](PDF *p) {
             PDF_begin_glyph_ext(p, 'B', "");
             PDF_end_glyph(p);
         },
         2546, "Type3 font 'Two': Outlines of glyph 'G1' not defined"},
        {"glyph the metrics pass did not define",
         [](PDF *p) { PDF_begin_glyph_ext(p, 'Z', ""); }, 2548, "Type3 font 'Two': Glyph 'Z' unknown"},
        {"glyph defined twice in one pass",
         [](PDF *p) {
             PDF_begin_glyph_ext(p, 'A', "");
             PDF_end_glyph(p);
             PDF_begin_glyph_ext(p, 'A', "");
         },
         2593, "Type3 font 'Two': Unicode 'A' already defined for glyph 1"},
    };
    for (const Case &c : cases)
    {
        std::string msg;
        int errnum = Err(
            [&](PDF *p) {
                DefineBoxes(p, "Two", "widthsonly");
                PDF_begin_page_ext(p, 100, 100, "");
                UseCodes(p, PDF_load_font(p, "Two", 0, "builtin", ""), "A");
                PDF_end_page_ext(p, "");
                PDF_begin_font(p, "Two", 0, 0.001, 0, 0, 0.001, 0, 0, "");
                c.outline(p);
                PDF_end_font(p);
            },
            &msg);
        EXPECT_EQ(c.errnum, errnum) << c.fault << ": " << msg;
        if (c.msg != nullptr)
        {
            EXPECT_EQ(c.msg, msg) << c.fault;
        }
    }
}

TEST_F(Type3Test, CopiesForOtherEncodings)
{
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, ""));
    DefineBoxes(p, "Copied", "widthsonly");
    int a = PDF_load_font(p, "Copied", 0, "builtin", "");
    int b = PDF_load_font(p, "Copied", 0, "winansi", "");
    EXPECT_NE(a, b);
    EXPECT_EQ(b, PDF_load_font(p, "Copied", 0, "winansi", ""));
    pdf_font *parent = Parent(p, "Copied");
    EXPECT_EQ(2, parent->t3font->numcopies);
    // the parent is no font handle of its own
    int slot = static_cast<int>(parent - pdf_get_font(p, 0));
    EXPECT_FALSE(pdf_font_is_valid(p, slot));
    EXPECT_EQ(parent->t3font, Font(b)->t3font);
    EXPECT_EQ(3, PDF_info_font(p, b, "numglyphs", ""));
    EXPECT_EQ(1, PDF_info_font(p, b, "willembed", ""));
    // both copies' used glyphs count for the outline pass
    UseCodes(p, a, "A");
    UseCodes(p, b, "B");
    parent->t3font->numcopies = PDF_T3_MAXCOPIES;
    EXPECT_EQ(-1, PDF_load_font(p, "Copied", 0, "macroman", "errorpolicy=return"));
    EXPECT_EQ(2543, PDF_get_errnum(p));
    EXPECT_STREQ("Font 'Copied' with encoding 'macroman': Too many copies of Type3 parent font (> 32)",
                 PDF_get_errmsg(p));
    parent->t3font->numcopies = 2;
    PDF_begin_font(p, "Copied", 0, 0.001, 0, 0, 0.001, 0, 0, "");
    EXPECT_EQ(7, parent->usedglyphs[0]); // .notdef, A and B
    BoxGlyphs(p, false);
    PDF_end_font(p);
    EndWithPage(p);
}

TEST_F(Type3Test, LargestFont)
{
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, ""));
    // each glyph is compared with the glyphs sharing its code, name or text, not with all
    auto define = [&](const char *font, int n) {
        PDF_begin_font(p, font, 0, 0.001, 0, 0, 0.001, 0, 0, "widthsonly");
        for (int i = 0; i < n; ++i)
        {
            std::string name = "g" + std::to_string(i);
            ASSERT_EQ(1, pdf_begin_glyph_internal(p, name.c_str(), nullptr, -1, 1, 0, 0, 0, 0, pdc_true));
            pdf__end_glyph(p);
        }
    };
    // more glyphs than Private Use Area values: the last ones are reached by code or name only
    define("Full", 65534);
    PDF_end_font(p);
    pdf_font *f = Parent(p, "Full");
    ASSERT_EQ(65534, f->ft.numglyphs);
    EXPECT_STREQ("g0", f->ft.glyphnames[0]); // the first glyph without Unicode value
    EXPECT_EQ(65533, fnt_glyphname2gid(&f->ft, "g65533"));
    EXPECT_EQ(255, f->ft.code2gid[255]);
    define("Large", 65535);
    std::string msg;
    EXPECT_EQ(1124, Errnum([&] { pdf_begin_glyph_internal(p, "one more", nullptr, -1, 1, 0, 0, 0, 0, pdc_true); },
                           &msg));
    EXPECT_EQ("Type3 font 'Large': Too many 'glyphs' parameters (maximum 65535)", msg);
}

TEST_F(Type3Test, LigatureGlyphs)
{
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, ""));
    PDF_begin_font(p, "Lig", 0, 0.001, 0, 0, 0.001, 0, 0, "");
    const char *glyphs[][2] = {{"f", "glyphname=f width=1"}, {"fi", "glyphname=f_i width=1"},
                               {"ffi", "glyphname=f_f_i width=1"}, {"i", "glyphname=i width=1"}};
    PDF_begin_glyph_ext(p, 0, "width=1");
    PDF_end_glyph(p);
    for (const auto &g : glyphs)
    {
        ASSERT_EQ(1, pdf_begin_glyph_internal(p, nullptr, g[0], -1, 1, 0, 0, 0, 0, pdc_true)) << g[0];
        pdf__end_glyph(p);
    }
    PDF_end_font(p);
    pdf_font *f = Parent(p, "Lig");
    // ligatures get Private Use Area values
    EXPECT_TRUE(fnt_is_pua(f->ft.gid2unicode[2]));
    EXPECT_TRUE(fnt_is_pua(f->ft.gid2unicode[3]));
    EXPECT_EQ('f', f->ft.gid2unicode[1]);
    struct
    {
        const char *text;
        int gid, len;
    } cases[] = {{"ffi", 3, 6}, {"fix", 2, 4}, {"fx", 0, 0}, {"ix", 0, 0}, {"f", 0, 0}};
    for (const auto &c : cases)
    {
        std::string be;
        for (const char *s = c.text; *s; ++s)
            be += std::string(1, '\0') + *s;
        int len = -1;
        int gid = pdf_add_t3font_ligature(p, f, reinterpret_cast<const pdc_byte *>(be.data()),
                                          static_cast<int>(be.size()), &len);
        EXPECT_EQ(c.gid, gid) << c.text;
        EXPECT_EQ(c.len, len) << c.text;
    }
    EndWithPage(p);
}

TEST_F(Type3Test, GlyphsFromSvgFonts)
{
    std::string log = vtest::TempPath("type3-svg.log");
    unlink(log.c_str());
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, ""));
    std::string logopts = "header=false filename={" + log + "} classes={font 6 api 1 warning 1}";
    ASSERT_EQ(0, VTEST_PDF_ERRNUM(p, pdc_set_logg_options(p->pdc, logopts.c_str())));
    PDF_begin_font(p, "Svg", 0, 0.001, 0, 0, 0.001, 0, 0, "colorized");
    auto glyph = [&](const char *name, const char *uni) {
        int r = pdf_begin_glyph_internal(p, name, uni, -1, 500, 0, 0, 0, 0, pdc_false);
        pdf__end_glyph(p);
        return r;
    };
    EXPECT_EQ(1, glyph("missing", nullptr));
    EXPECT_EQ(1, glyph("A", "A"));
    // duplicates are renamed or skipped, with a warning
    EXPECT_EQ(1, glyph("B", "A"));      // Unicode of an earlier glyph: the name's value
    EXPECT_EQ(1, glyph("A", "AB"));     // name of an earlier glyph: a name from the Unicode
    EXPECT_EQ(0, glyph("zzz", "A"));    // a name without value: skipped
    EXPECT_EQ(0, glyph(nullptr, nullptr));
    pdf_font *f = Parent(p, "Svg");
    const pdf_t3font *t3 = f->t3font;
    ASSERT_EQ(4, t3->numglyphs);
    EXPECT_STREQ("B", t3->glyphs[2].unicode);
    EXPECT_STREQ("uni00410042", t3->glyphs[3].name);
    EXPECT_EQ(-1, t3->curglyph);

    pdf_add_svgfont_kernpair(p, "A", nullptr, "B", nullptr, -120.4);
    pdf_add_svgfont_kernpair(p, nullptr, "A", nullptr, "B", 1e9);  // clamped to 16 bits
    pdf_add_svgfont_kernpair(p, "missing", nullptr, "A", nullptr, 10); // glyph 0 never pairs
    pdf_add_svgfont_kernpair(p, "nope", "Z", "A", nullptr, 10);       // the name is reported
    pdf_add_svgfont_kernpair(p, "A", nullptr, nullptr, "Z", 10);
    ASSERT_EQ(2, f->ft.numkernpairs);
    EXPECT_EQ(-120, f->ft.kernpairs[0].value);
    EXPECT_EQ(32767, f->ft.kernpairs[1].value);

    f->ft.m.underlineThickness = 70;
    pdf_set_svgfont_metrics(p, "Family", -12.5, -100, 50, 800.4, -32767, 450, -200.5);
    EXPECT_STREQ("Family", f->ft.familyname);
    EXPECT_EQ(-12.5, f->ft.m.italicAngle);
    EXPECT_EQ(70, f->ft.m.underlineThickness); // 50 says "not given"
    EXPECT_EQ(800, f->ft.m.ascender);
    EXPECT_EQ(-201, f->ft.m.descender);
    EXPECT_EQ(450, f->ft.m.xHeight);

    pdf_set_t3font_svgsource(p, 3, 1);
    PDF_end_font(p);
    pdf_set_t3font_svgsource(p, 4, 1); // outside a definition: nothing
    int slot = static_cast<int>(f - pdf_get_font(p, 0));
    EXPECT_EQ(slot, pdf_find_svgfont_slot(p, 3, 1));
    // a handle used again for another SVG font is another source
    EXPECT_EQ(-1, pdf_find_svgfont_slot(p, 3, 2));
    EXPECT_EQ(-1, pdf_find_svgfont_slot(p, 4, 1));
    EndWithPage(p);

    std::string text = vtest::ReadFile(log);
    for (const char *w :
         {"[Warning message 2593: \"Type3 font 'Svg': Unicode 'A' already defined for glyph 1\"]",
          "[Warning message 2542: \"Type3 font 'Svg': Glyph name 'A' already defined for glyph 1\"]",
          "[Warning message 1100: \"Parameter 'glyphname' is empty\"]",
          "[Warning message 2584: \"Glyph not found for glyph name 'missing' in Type 3 font\"]",
          "[Warning message 2584: \"Glyph not found for glyph name 'nope' in Type 3 font\"]",
          "[Warning message 2585: \"Glyph not found for Unicode 'Z' in Type 3 font\"]",
          // the trace of the definition
          "\t\t\tUnicode replaced by \"B\"\n", "\t\t\tglyphname replaced by \"uni00410042\"",
          "\t\tglyph will be skipped\n", "\tBegin of Type3 glyph [3] \"A\" in pass 0\n",
          "\t\tGID   3: U+E000: U+0041 U+0042 \"uni00410042\"\n", "[End font 0]\n"})
        EXPECT_NE(std::string::npos, text.find(w)) << w << "\n" << text;
    unlink(log.c_str());
}

TEST(Type3Metric, ScaleRoundsHalfAwayAndClamps)
{
    pdf_font f;
    memset(&f, 0, sizeof f);
    f.ft.matrix[0] = 0.001;
    EXPECT_EQ(800, pdf_scale_t3font_metric(&f, 800.4));
    EXPECT_EQ(-201, pdf_scale_t3font_metric(&f, -200.5));
    EXPECT_EQ(1, pdf_scale_t3font_metric(&f, 0.5));
    EXPECT_EQ(2147483647, pdf_scale_t3font_metric(&f, 1e300));
    EXPECT_EQ(-2147483647, pdf_scale_t3font_metric(&f, -1e300));
}

TEST(Type3Sweep, DefineLoadAndWrite)
{
    std::string path = vtest::TempPath("type3-sweep.pdf");
    long swept = vtest::AllocationSweep(path, 20000, [&](PDF *p) {
        return VTEST_PDF_ERRNUM(p, {
            if (PDF_begin_document(p, path.c_str(), 0, "removefragments") == -1)
            {
                int recorded = PDF_get_errnum(p);
                pdf_exit_try(p);
                return recorded;
            }
            DefineBoxes(p, "Sweep", "widthsonly");
            PDF_begin_page_ext(p, 200, 100, "");
            ShowCodes(p, PDF_load_font(p, "Sweep", 0, "builtin", "errorpolicy=exception"), "AB");
            PDF_end_page_ext(p, "");
            PDF_begin_font(p, "Sweep", 0, 0.001, 0, 0, 0.001, 0, 0, "");
            BoxGlyphs(p, false);
            PDF_end_font(p);
            PDF_begin_font(p, "Lig", 0, 0.001, 0, 0, 0.001, 0, 0, "");
            pdf_begin_glyph_internal(p, nullptr, "fi", -1, 1, 0, 0, 0, 0, pdc_true);
            pdf__end_glyph(p);
            // a drawn glyph without a box is collected until it ends
            pdf_begin_glyph_internal(p, nullptr, "ff", -1, 1, 0, 0, 0, 0, pdc_true);
            PDF_rect(p, 0, 0, 1, 1);
            PDF_fill(p);
            pdf__end_glyph(p);
            PDF_end_font(p);
            PDF_end_document(p, "");
        });
    });
    EXPECT_GT(swept, 300) << "the sweep reached the end of the document";
}
