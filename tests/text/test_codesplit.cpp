// Text in fonts whose codes are handed out on demand (a name-keyed CFF font, or a standard
// font, with encoding unicode): the glyphs get their codes as text uses them, and a text with
// more than 255 distinct glyphs goes on in subsequent fonts. Independent readers must get the
// characters back, draw the intended glyph for every code and place it where our measuring
// says.

#include <math.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "text_test_util.h"

namespace
{

const char kNimbus[] = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

using vtest::HaveFile;
using vtest::Utf8;

// One glyph mutool drew: its character, the program's glyph name and its position.
struct TracedGlyph
{
    std::string unicode, glyph;
    double x, y;
};

std::string Unescape(std::string s)
{
    const std::pair<const char *, const char *> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto &e : entities)
        for (size_t pos; (pos = s.find(e.first)) != std::string::npos;)
            s.replace(pos, strlen(e.first), e.second);
    return s;
}

// The glyphs of a part of mutool's trace.
std::vector<TracedGlyph> ParseGlyphs(const std::string &out)
{
    std::vector<TracedGlyph> glyphs;
    std::regex g("<g unicode=\"([^\"]*)\" glyph=\"([^\"]*)\" x=\"([-0-9.e]+)\" y=\"([-0-9.e]+)\"");
    for (std::sregex_iterator it(out.begin(), out.end(), g), end; it != end; ++it)
        glyphs.push_back({Unescape((*it)[1]), (*it)[2], atof((*it)[3].str().c_str()),
                          atof((*it)[4].str().c_str())});
    return glyphs;
}

std::vector<TracedGlyph> Trace(const std::string &pdf)
{
    return ParseGlyphs(vtest::ToolOutput("mutool trace", pdf));
}

// The glyphs mutool draws on page `page`.
std::vector<TracedGlyph> TracePage(const std::string &pdf, int page)
{
    std::string out = vtest::ToolOutput("mutool trace", pdf);
    size_t start = out.find("<page number=\"" + std::to_string(page) + "\"");
    size_t end = out.find("</page>", start);
    if (start == std::string::npos || end == std::string::npos)
        return {};
    return ParseGlyphs(out.substr(start, end - start));
}

// Fonts listed by pdffonts: one line each after the two header lines.
std::vector<std::string> FontLines(const std::string &pdf)
{
    std::istringstream in(vtest::ToolOutput("pdffonts", pdf));
    std::vector<std::string> lines;
    std::string line;
    for (int n = 0; std::getline(in, line); ++n)
        if (n >= 2 && !line.empty())
            lines.push_back(line);
    return lines;
}

// Rows of a grey rendering that carry dark pixels, in PDF coordinates at 72 dpi.
int DarkPixelsBetween(const vtest::Image &img, int ylow, int yhigh)
{
    int n = 0;
    for (int y = ylow; y < yhigh; ++y)
        for (int x = 0; x < img.width; ++x)
            if ((unsigned char)img.rgb[((size_t)(img.height - 1 - y) * img.width + x) * 3] < 128)
                ++n;
    return n;
}

struct CodeSplitTest : vtest::TextTest
{
    // The characters of the font's glyphs among Latin, Greek and Cyrillic, without the
    // space, each with a glyph of its own.
    std::vector<int> Characters(int h, size_t limit)
    {
        pdf_font *f = Font(h);
        std::vector<int> chars;
        std::vector<bool> seen(f->ft.numglyphs);
        for (int u = 0x21; u < 0x500 && chars.size() < limit; ++u)
        {
            if (u >= 0x7F && u < 0xA1)
                continue;
            int gid = pdf_unicode2gid(p, f, u, 0);
            if (gid > 0 && !seen[gid])
            {
                seen[gid] = true;
                chars.push_back(u);
            }
        }
        return chars;
    }

    std::string GlyphName(int h, int u)
    {
        pdf_font *f = Font(h);
        const char *name = f->ft.glyphnames[pdf_unicode2gid(p, f, u, 0)];
        return name != nullptr ? name : "";
    }
};

struct FontCase
{
    const char *name;
    const char *file; // null: a standard font
    const char *options;
    const char *pdffonts; // what each font line shows
};

// More than 510 distinct glyphs fill the font and two subsequent fonts; every line is one
// show, several of them split between fonts.
TEST_F(CodeSplitTest, ManyGlyphsReadBackDrawnAndPlaced)
{
    const FontCase cases[] = {
        {"NimbusSans", kNimbus, "embedding", "Type 1C +Custom +yes +yes +yes"},
        // the built-in metrics of Helvetica have 315 glyphs
        {"Helvetica", nullptr, "", "Type 1 +Custom +no +no +yes"},
    };
    for (const FontCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.file != nullptr && !HaveFile(c.file))
        {
            std::cout << "skipped " << c.name << ": " << c.file
                      << " missing (Debian package fonts-urw-base35)\n";
            continue;
        }
        path = Path(std::string("codesplit-") + c.name + ".pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        if (c.file != nullptr)
            PDF_set_option(p, (std::string("FontOutline={") + c.name + " {" + c.file + "}}").c_str());
        PDF_set_option(p, "textformat=utf8");
        PDF_begin_page_ext(p, 595, 842, "");
        int h = PDF_load_font(p, c.name, 0, "unicode", c.options);
        ASSERT_GE(h, 0) << PDF_get_errmsg(p);
        ASSERT_EQ(0, Font(h)->nextcode) << "codes are handed out on demand";
        if (c.file != nullptr)
        {
            ASSERT_EQ(fnt_Type1C, Font(h)->ft.m.type) << "a name-keyed CFF font";
        }

        std::vector<int> chars = Characters(h, 600);
        ASSERT_GT(chars.size(), 255u);
        const size_t perline = 24;
        const double size = 14, x0 = 30, y0 = 800, lead = 20;
        std::vector<std::string> lines;
        std::vector<std::vector<double>> xs; // expected x of each glyph of each line
        std::vector<std::vector<std::string>> names;
        PDF_setfont(p, h, size);
        for (size_t i = 0; i < chars.size(); i += perline)
        {
            std::string line;
            std::vector<double> x;
            std::vector<std::string> n;
            for (size_t k = i; k < std::min(chars.size(), i + perline); ++k)
            {
                // a glyph is placed at the width of the text before it plus the kerning
                // into it
                std::string next = Utf8(chars[k]);
                x.push_back(x0 + PDF_stringwidth(p, (line + next).c_str(), h, size) -
                            PDF_stringwidth(p, next.c_str(), h, size));
                n.push_back(GlyphName(h, chars[k]));
                line += next;
            }
            PDF_show_xy(p, line.c_str(), x0, y0 - lead * lines.size());
            lines.push_back(line);
            xs.push_back(x);
            names.push_back(n);
            EXPECT_EQ(h, (int)PDF_get_value(p, "font", 0)) << "the client's font stays current";
        }
        int subsequent = Font(h)->nextsubfont;
        ASSERT_GE(subsequent, 0);
        if (chars.size() > 510)
        {
            ASSERT_GE(Font(subsequent)->nextsubfont, 0) << "a third font for more than 510 glyphs";
        }
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        ASSERT_QPDF_OK(path);

        std::vector<std::string> fonts = FontLines(path);
        size_t expected = (chars.size() + 254) / 255;
        EXPECT_EQ(expected, fonts.size()) << vtest::ToolOutput("pdffonts", path);
        for (const std::string &f : fonts)
            EXPECT_TRUE(std::regex_search(f, std::regex(c.pdffonts))) << f;

        std::string text = vtest::PdfToText(path);
        for (const std::string &line : lines)
            EXPECT_NE(std::string::npos, text.find(line + "\n")) << line << "\n" << text;

        // mutool draws each code with the glyph of the font program that it names
        std::vector<TracedGlyph> traced = Trace(path);
        ASSERT_EQ(chars.size(), traced.size());
        for (size_t i = 0; i < chars.size(); ++i)
        {
            size_t line = i / perline, k = i % perline;
            SCOPED_TRACE("glyph " + std::to_string(i) + " U+" + std::to_string(chars[i]));
            EXPECT_EQ(Utf8(chars[i]), traced[i].unicode);
            // a font that is not embedded is drawn by a program of the reader's own
            if (c.file != nullptr)
            {
                EXPECT_EQ(names[line][k], traced[i].glyph);
            }
            EXPECT_NEAR(xs[line][k], traced[i].x, 0.01);
            EXPECT_NEAR(y0 - lead * line, traced[i].y, 0.01);
        }

        // poppler and mupdf draw every line, those of the subsequent fonts too
        std::vector<std::string> files;
        ASSERT_TRUE(vtest::RenderWithBoth(path, Path(std::string("codesplit-") + c.name), &files));
        for (const std::string &file : files)
        {
            vtest::Image img;
            ASSERT_TRUE(vtest::ReadPpm(file, &img)) << file;
            for (size_t line = 0; line < lines.size(); ++line)
            {
                int y = (int)(y0 - lead * line);
                EXPECT_GT(DarkPixelsBetween(img, y - 3, y + 10), 3 * (int)xs[line].size())
                    << file << " line " << line;
            }
        }
    }
}

// Tests where a chosen place of a text falls on the boundary between the font and its first
// subsequent font: `Fill` uses up the codes of the font with glyphs the text does not use.
struct BoundaryTest : CodeSplitTest
{
    int h = -1;
    std::vector<int> spare; // characters with a glyph of their own, not yet shown

    void SetUp() override
    {
        CodeSplitTest::SetUp();
        if (!HaveFile(kNimbus))
            GTEST_SKIP() << kNimbus << " missing (Debian package fonts-urw-base35)";
    }

    // Opens a document and a page with NimbusSans (codes on demand) set at size 14; the
    // characters of `keep` stay out of the spare ones.
    bool tagged = false;
    void Open(const std::string &keep, const std::string &docopts = "")
    {
        path = TestPath();
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, docopts.c_str()));
        PDF_set_option(p, (std::string("FontOutline={NimbusSans {") + kNimbus + "}}").c_str());
        PDF_set_option(p, "textformat=utf8");
        // the pages of a tagged document belong to a root item
        tagged = docopts.find("tagged=true") != std::string::npos;
        if (tagged)
            PDF_begin_item(p, "Document", "");
        PDF_begin_page_ext(p, 595, 842, "");
        h = PDF_load_font(p, "NimbusSans", 0, "unicode", "embedding");
        ASSERT_GE(h, 0) << PDF_get_errmsg(p);
        PDF_setfont(p, h, 14);
        for (int u : Characters(h, 2000))
            if (u > 0x7F || keep.find((char)u) == std::string::npos)
                spare.push_back(u);
    }

    // Shows `n` spare characters far below the text, so that the font's next code is n + 1.
    void Fill(int n)
    {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += Utf8(spare[i]);
        spare.erase(spare.begin(), spare.begin() + n);
        PDF_show_xy(p, text.c_str(), 10, 20);
    }

    void Close()
    {
        PDF_end_page_ext(p, "");
        if (tagged)
            PDF_end_item(p, 0);
        PDF_end_document(p, "");
        ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        ASSERT_QPDF_OK(path);
    }

    // The traced glyphs drawn at y.
    std::vector<TracedGlyph> TraceAt(double y)
    {
        std::vector<TracedGlyph> out;
        for (const TracedGlyph &g : Trace(path))
            if (fabs(g.y - y) < 0.01)
                out.push_back(g);
        return out;
    }
};

// A glyph in the subsequent font stands where the kerning, word spacing or client advances
// after the last glyph of the font put it, and the next text in the font is drawn in it again.
TEST_F(BoundaryTest, TextAcrossTheBoundaryIsPlacedAsMeasured)
{
    struct Row
    {
        const char *what;
        const char *textopts;
        const char *text; // its second-last glyph takes code 255
        bool xshow;       // shown with an advance of 30 a glyph
    } rows[] = {
        {"kerning into the next font", "kerning=true", "To", false},
        {"word spacing after a space at the end of the font", "kerning=false wordspacing=10", "X Y",
         false},
        {"client advances", "kerning=false", "AB", true},
        {"slanted text", "kerning=true italicangle=-15", "To", false},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.what);
        if (p == nullptr)
            p = env.New();
        spare.clear();
        Open(std::string(row.text) + "Hk");
        PDF_set_text_option(p, row.textopts);
        std::string text = row.text;
        Fill(254 - ((int)text.size() - 2));
        const double y = 700;
        PDF_set_text_pos(p, 50, y);
        const double adv[3] = {30, 30, 30};
        if (row.xshow)
            PDF_xshow(p, text.c_str(), (int)text.size(), adv);
        else
            PDF_show(p, text.c_str());
        int next = Font(h)->nextsubfont;
        ASSERT_GE(next, 0);
        EXPECT_EQ(next, pdf_get_code_for_gid(p, h, pdf_unicode2gid(p, Font(h), text.back(), 0)));
        // the font is current again: H is its glyph
        PDF_show(p, "H");
        std::vector<double> xs;
        for (size_t k = 0; k <= text.size(); ++k)
        {
            std::string before = (text + "H").substr(0, k + 1), g = before.substr(k);
            xs.push_back(row.xshow ? 50 + 30 * k
                                   : 50 + PDF_stringwidth(p, before.c_str(), h, 14) -
                                         PDF_stringwidth(p, g.c_str(), h, 14));
        }
        Close();

        std::vector<TracedGlyph> traced = TraceAt(y);
        ASSERT_EQ(text.size() + 1, traced.size()) << vtest::ToolOutput("mutool trace", path);
        for (size_t k = 0; k <= text.size(); ++k)
        {
            std::string g = (text + "H").substr(k, 1);
            EXPECT_EQ(g, traced[k].unicode);
            EXPECT_EQ(g == " " ? "space" : g, traced[k].glyph);
            // (the advance of the last glyph of an xshow text does not move the next text)
            if (!row.xshow || k < text.size())
            {
                EXPECT_NEAR(xs[k], traced[k].x, 0.01) << g;
            }
        }
        std::string content = vtest::PageContent(vtest::QdfText(path));
        EXPECT_NE(std::string::npos, content.find("/F" + std::to_string(next) + " 14 Tf"))
            << content;
        PDF_delete(p);
        p = nullptr;
    }
}

// Text lines, text on a path, offset-style bold and the measuring calls work with a text
// whose glyphs lie in two output fonts: each placement draws the glyphs it names.
TEST_F(BoundaryTest, EveryPlacementWritesTheGlyphsOfBothFonts)
{
    Open("ABCDH");
    Fill(253); // A and B take the last codes, C and D go to the subsequent font
    std::string opts = "font=" + std::to_string(h) + " fontsize=14";
    double sw = PDF_stringwidth(p, "ABCD", h, 14);
    PDF_fit_textline(p, "ABCD", 0, 50, 700, opts.c_str());
    ASSERT_GE(Font(h)->nextsubfont, 0);
    EXPECT_NEAR(sw, PDF_info_textline(p, "ABCD", 0, "width", opts.c_str()), 1e-9);
    EXPECT_NEAR(sw, PDF_stringwidth(p, "ABCD", h, 14), 1e-9) << "measuring assigns nothing";
    // the line is placed in a coordinate system of its own: its glyphs start at 0
    double xb = PDF_stringwidth(p, "AB", h, 14) - PDF_stringwidth(p, "B", h, 14);
    double xc = PDF_stringwidth(p, "ABC", h, 14) - PDF_stringwidth(p, "C", h, 14);
    PDF_end_page_ext(p, "");

    PDF_begin_page_ext(p, 595, 842, "");
    int line = PDF_add_path_point(p, -1, 100, 400, "move", "");
    PDF_add_path_point(p, line, 400, 500, "line", "");
    PDF_fit_textline(p, "ABCD", 0, 0, 0,
                     (opts + " textpath={path=" + std::to_string(line) + "}").c_str());
    PDF_delete_path(p, line);
    PDF_end_page_ext(p, "");

    PDF_begin_page_ext(p, 595, 842, "");
    PDF_setfont(p, h, 14);
    PDF_set_text_option(p, "fakebold=true textrendering=1");
    PDF_show_xy(p, "ABCD", 50, 700);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);

    struct Page
    {
        const char *what;
        int page;
        size_t copies;
    } pages[] = {{"text line", 1, 1}, {"text on a path", 2, 1}, {"offset-style bold", 3, 4}};
    for (const Page &pg : pages)
    {
        SCOPED_TRACE(pg.what);
        std::vector<TracedGlyph> traced = TracePage(path, pg.page);
        if (pg.page == 1)
        {
            // the glyphs of the filling text come first
            ASSERT_GE(traced.size(), 4u);
            traced.erase(traced.begin(), traced.end() - 4);
            EXPECT_NEAR(xb, traced[1].x, 0.01);
            EXPECT_NEAR(xc, traced[2].x, 0.01);
        }
        ASSERT_EQ(4 * pg.copies, traced.size());
        for (size_t i = 0; i < traced.size(); ++i)
            EXPECT_EQ(std::string(1, "ABCD"[i % 4]), traced[i].glyph) << i;
    }
    std::string text = vtest::PdfToText(path);
    EXPECT_NE(std::string::npos, text.find("ABCD")) << text;
}

// In tagged documents with autospace every text ends with the space glyph; when the font of
// the last glyph has no code left for it, the space is written in the font that has one.
TEST_F(BoundaryTest, AutomaticSpaceInAFullFont)
{
    Open("Y", "tagged=true");
    PDF_set_option(p, "autospace=true");
    PDF_set_text_option(p, "kerning=false");
    int item = PDF_begin_item(p, "P", "");
    Fill(254); // the codes of the font: 254 glyphs and the space
    std::string full = "Y";
    for (int i = 0; i < 254; ++i)
        full += Utf8(spare[i]);
    PDF_show_xy(p, full.c_str(), 10, 60); // fills the subsequent font, space not in it
    PDF_show_xy(p, "Y", 50, 700);
    PDF_end_item(p, item);
    int first = Font(h)->nextsubfont;
    ASSERT_GE(first, 0);
    int second = Font(first)->nextsubfont;
    ASSERT_GE(second, 0) << "the space took a code in a third font";
    Close();

    std::vector<TracedGlyph> traced = TraceAt(700);
    ASSERT_EQ(2u, traced.size());
    EXPECT_EQ("Y", traced[0].glyph);
    EXPECT_EQ("space", traced[1].glyph) << "not code 0 of a font without the space";
    EXPECT_EQ(" ", traced[1].unicode);
    traced = TraceAt(60);
    ASSERT_EQ(256u, traced.size());
    EXPECT_EQ("space", traced.back().glyph);
    std::string content = vtest::PageContent(vtest::QdfText(path));
    EXPECT_NE(std::string::npos, content.find("/F" + std::to_string(second) + " 14 Tf\n<01>Tj\nET"))
        << content;
}

// Allocation failures while a text makes its subsequent font: every run ends in success or
// in the out-of-memory error, with nothing leaked and no file left behind.
TEST_F(CodeSplitTest, AllocationFailureSweepOverASplitText)
{
    int helv = PDF_load_font(p, "Helvetica", 0, "unicode", "");
    std::string text;
    for (int u : Characters(helv, 300))
        text += Utf8(u);
    Delete(); // the sweep's clients count their own blocks
    std::string file = Path("codesplit-sweep.pdf");
    long swept = vtest::AllocationSweep(file, 40000, [&](PDF *q) {
        int begun = 1;
        auto page = [&] {
            if (PDF_begin_document(q, file.c_str(), 0, "removefragments") == -1)
            {
                begun = 0;
                return;
            }
            PDF_set_option(q, "textformat=utf8");
            PDF_begin_page_ext(q, 595, 842, "");
            int f = PDF_load_font(q, "Helvetica", 0, "unicode", "errorpolicy=exception");
            PDF_setfont(q, f, 2);
            PDF_set_text_option(q, "kerning=true");
            PDF_show_xy(q, text.c_str(), 10, 700);
            PDF_end_page_ext(q, "");
            PDF_end_document(q, "");
        };
        int errnum = VTEST_PDF_ERRNUM(q, page());
        return begun ? errnum : PDF_get_errnum(q);
    });
    EXPECT_GT(swept, 50) << "the sweep reached the text";
}

// Every output font of a split text is embedded and described as PDF/A-1b asks: a Type 1
// subset names the glyphs it keeps in /CharSet.
TEST_F(CodeSplitTest, SubsequentFontsInPdfA1b)
{
    if (!HaveFile(kNimbus))
        GTEST_SKIP() << kNimbus << " missing (Debian package fonts-urw-base35)";
    if (!vtest::PreflightAvailable())
        GTEST_SKIP() << "PDFBox preflight or a JRE is not installed";
    path = Path("codesplit-pdfa1b.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "pdfa=PDF/A-1b:2005"));
    ASSERT_EQ(0, PDF_load_iccprofile(p, "sRGB", 0, "usage=outputintent"));
    PDF_set_option(p, (std::string("FontOutline={NimbusSans {") + kNimbus + "}}").c_str());
    PDF_set_option(p, "textformat=utf8");
    PDF_begin_page_ext(p, 595, 842, "");
    int h = PDF_load_font(p, "NimbusSans", 0, "unicode", "embedding");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    PDF_setfont(p, h, 8);
    std::vector<int> chars = Characters(h, 300);
    for (size_t i = 0; i < chars.size(); i += 60)
    {
        std::string line;
        for (size_t k = i; k < std::min(chars.size(), i + 60); ++k)
            line += Utf8(chars[k]);
        PDF_show_xy(p, line.c_str(), 20, 800 - 12 * (double)(i / 60));
    }
    ASSERT_GE(Font(h)->nextsubfont, 0);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    qdf = vtest::QdfText(path);
    size_t n = 0;
    for (size_t at = 0; (at = qdf.find("/CharSet (/", at)) != std::string::npos; ++at)
        ++n;
    EXPECT_EQ(FontLines(path).size(), n);
    std::string out;
    EXPECT_EQ(1, vtest::PreflightA1b(path, &out)) << out;
}

} // namespace
