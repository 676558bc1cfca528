// Shaped textflows: complex scripts laid out into glyphs once, lines broken at the
// opportunities of the text and put into visual order, read back by poppler, MuPDF and qpdf.
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../color/color_test_util.h"
#include "../document/doc_test_util.h"
#include "../text/shaping_test_util.h"
#include "textflow/pdf_textflow.h"

namespace
{

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kNotoDeva[] = "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";

bool Exists(const char *path)
{
    FILE *f = fopen(path, "rb");
    if (f != nullptr)
        fclose(f);
    return f != nullptr;
}

// The lines pdftotext gives for a page, without empty ones and trailing blanks.
std::vector<std::string> Lines(const std::string &pdf)
{
    std::string text = vtest::PdfToText(pdf);
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\f'))
            line.pop_back();
        size_t a = line.find_first_not_of(" \f");
        if (a != std::string::npos)
            lines.push_back(line.substr(a));
    }
    return lines;
}

// The words of a text; the embedding marks pdftotext puts around right-to-left runs
// (U+202A to U+202E) are dropped.
std::vector<std::string> SplitWords(std::string s)
{
    for (size_t k; (k = s.find("\xE2\x80")) != std::string::npos &&
                   (unsigned char)s[k + 2] >= 0xAA && (unsigned char)s[k + 2] <= 0xAE;)
        s.replace(k, 3, " ");
    std::vector<std::string> w;
    std::istringstream in(s);
    std::string x;
    while (in >> x)
        w.push_back(x);
    return w;
}

// The text operators of the page: from the first BT to the last ET.
std::string TextOps(const std::string &qdf)
{
    size_t a = qdf.find("\nBT\n"), b = qdf.rfind("\nET\n");
    return a != std::string::npos && b != std::string::npos && b > a ? qdf.substr(a, b - a) : "";
}

struct ShapeTest : vtest::DocTest
{
    std::string path;

    void Begin(const std::string &suffix = "")
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = Path("shape_" + std::string(info->name()) + suffix + ".pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        PDF_begin_page_ext(p, 595, 842, "");
    }

    void End()
    {
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        EXPECT_QPDF_OK(path);
    }

    int Load(const char *file, const char *name)
    {
        PDF_set_option(p, (std::string("FontOutline={") + name + " {" + file + "}}").c_str());
        return PDF_load_font(p, name, 0, "unicode", "embedding");
    }

    int Flow(int f, const std::string &text, const std::string &opts, double size = 16)
    {
        std::string o = "font=" + std::to_string(f) + " fontsize=" + std::to_string(size) +
                        " textformat=utf8 " + opts;
        int h = PDF_create_textflow(p, text.data(), (int)text.size(), o.c_str());
        EXPECT_GE(h, 0) << PDF_get_errmsg(p);
        return h;
    }

    std::string Fit(int tf, double llx, double lly, double urx, double ury,
                    const std::string &opts = "")
    {
        const char *r = PDF_fit_textflow(p, tf, llx, lly, urx, ury, opts.c_str());
        return r != nullptr ? r : "(null)";
    }
};

// ---- line breaking and reading order ------------------------------------------------------

struct BreakCase
{
    const char *what;
    const char *font;
    const char *text;
    const char *opts;
    double width;
};

const BreakCase kBreakCases[] = {
    {"Hebrew words between Latin ones, left-to-right paragraph", kDejaVu,
     "Shalom \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D world and "
     "\xD7\x91\xD7\x95\xD7\xA7\xD7\xA8 \xD7\x98\xD7\x95\xD7\x91 good morning "
     "\xD7\xAA\xD7\x95\xD7\x93\xD7\x94 thanks",
     "", 150},
    {"Hebrew paragraph with Latin words, right aligned", kDejaVu,
     "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D Vellox PDF "
     "\xD7\x91\xD7\x95\xD7\xA7\xD7\xA8 \xD7\x98\xD7\x95\xD7\x91 "
     "\xD7\x9C\xD7\x9B\xD7\x95\xD7\x9C\xD7\x9D "
     "\xD7\xAA\xD7\x95\xD7\x93\xD7\x94 \xD7\xA8\xD7\x91\xD7\x94",
     "alignment=right", 120},
    {"Arabic words in runs of their own colour inside Latin text", kDejaVu,
     "Hello <fillcolor=red>\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 <fillcolor=black>world and "
     "<fillcolor=blue>\xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85<fillcolor=black> all of "
     "you here",
     "", 90},
    {"joined Arabic words", kDejaVu,
     "\xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85 "
     "\xD9\x88\xD8\xB1\xD8\xAD\xD9\x85\xD8\xA9 \xD8\xA7\xD9\x84\xD9\x84\xD9\x87 "
     "\xD9\x88\xD8\xA8\xD8\xB1\xD9\x83\xD8\xA7\xD8\xAA\xD9\x87 "
     "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",
     "alignment=right", 110},
    {"Devanagari with reordered matras and conjuncts", kNotoDeva,
     "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 "
     "\xE0\xA4\xA6\xE0\xA5\x81\xE0\xA4\xA8\xE0\xA4\xBF\xE0\xA4\xAF\xE0\xA4\xBE "
     "\xE0\xA4\x95\xE0\xA4\xBF\xE0\xA4\xA4\xE0\xA4\xBE\xE0\xA4\xAC "
     "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\x82\xE0\xA4\xA6\xE0\xA5\x80 "
     "\xE0\xA4\xAD\xE0\xA4\xBE\xE0\xA4\xB7\xE0\xA4\xBE",
     "", 75},
};

// Every line holds whole words of the text in their logical order, and together the lines
// give the whole text back: breaks fall only between words, and the reader's logical order of
// each line's right-to-left runs is the client's.
TEST_F(ShapeTest, LinesBreakBetweenWordsAndReadInLogicalOrder)
{
    for (const BreakCase &c : kBreakCases)
    {
        SCOPED_TRACE(c.what);
        if (!Exists(c.font))
            GTEST_SKIP() << c.font << " missing (fonts-dejavu-core, fonts-noto-core)";
        Begin(std::to_string(&c - kBreakCases));
        int f = Load(c.font, "Shaped");
        ASSERT_GE(f, 0) << PDF_get_errmsg(p);
        int tf = Flow(f, c.text, std::string("shaping=true script=_auto ") + c.opts);
        EXPECT_EQ("_stop", Fit(tf, 50, 400, 50 + c.width, 800));
        int lines = (int)PDF_info_textflow(p, tf, "boxlinecount");
        End();
        std::vector<std::string> got = Lines(path);
        EXPECT_GE(lines, 3);
        EXPECT_EQ(lines, (int)got.size());
        // the words without the inline option lists
        std::vector<std::string> all,
            want = SplitWords(std::regex_replace(c.text, std::regex("<[^>]*>"), ""));
        for (const std::string &l : got)
        {
            std::vector<std::string> w = SplitWords(l);
            all.insert(all.end(), w.begin(), w.end());
        }
        EXPECT_EQ(want, all);
    }
}

// Right-to-left words are placed in visual order: a paragraph that begins with Hebrew puts
// its first word at the right and the Latin word that ends it at the left.
TEST_F(ShapeTest, RightToLeftWordsStandRightToLeft)
{
    if (!Exists(kDejaVu))
        GTEST_SKIP() << "needs fonts-dejavu-core";
    Begin();
    int f = Load(kDejaVu, "Shaped");
    ASSERT_GE(f, 0) << PDF_get_errmsg(p);
    // shalom olam: two Hebrew words on one line
    const std::string first = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";  // shalom
    const std::string second = "\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D"; // olam
    int tf = Flow(f, first + " " + second + " Latin", "shaping=true script=_auto");
    EXPECT_EQ("_stop", Fit(tf, 50, 700, 400, 800));
    End();
    // pdftotext's words left to right, right-to-left ones with their letters as shown
    std::string out;
    vtest::RunCommand("pdftotext -bbox " + vtest::ShellQuote(path) + " -", &out);
    std::vector<std::string> words;
    for (size_t k = 0; (k = out.find("<word ", k)) != std::string::npos; ++k)
    {
        size_t a = out.find('>', k) + 1;
        words.push_back(out.substr(a, out.find('<', a) - a));
    }
    // the paragraph begins right to left: its first word stands at the right, Latin left
    const std::vector<std::string> want = {"Latin", "\xD7\x9D\xD7\x9C\xD7\x95\xD7\xA2",
                                           "\xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9"};
    EXPECT_EQ(want, words) << out;
}

struct BboxWord
{
    double x0, x1;
    std::string text;
};

// The words of pdftotext -bbox, left to right.
std::vector<BboxWord> WordsLeftToRight(const std::string &pdf)
{
    std::string out;
    vtest::RunCommand("pdftotext -bbox " + vtest::ShellQuote(pdf) + " -", &out);
    std::vector<BboxWord> words;
    std::regex re("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" "
                  "yMax=\"[0-9.]+\">([^<]*)</word>");
    for (std::sregex_iterator it(out.begin(), out.end(), re), end; it != end; ++it)
        words.push_back(
            {atof((*it)[1].str().c_str()), atof((*it)[2].str().c_str()), (*it)[3].str()});
    std::sort(words.begin(), words.end(),
              [](const BboxWord &a, const BboxWord &b) { return a.x0 < b.x0; });
    return words;
}

// The horizontal extent of the pixels of one colour in a PPM file; x0 > x1 when none.
struct Extent
{
    int x0, x1;
};

Extent ColourExtent(const std::string &ppm, vtest::Rgb want)
{
    Extent e = {1 << 20, -1};
    std::string data = vtest::ReadFile(ppm);
    int w = 0, h = 0, max = 0, used = 0;
    if (sscanf(data.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255)
        return e;
    const unsigned char *px = reinterpret_cast<const unsigned char *>(data.data()) + used + 1;
    if (data.size() < (size_t)used + 1 + (size_t)w * (size_t)h * 3)
        return e;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const unsigned char *q = px + ((size_t)y * (size_t)w + (size_t)x) * 3;
            if (vtest::Near({q[0], q[1], q[2]}, want, 40))
            {
                e.x0 = std::min(e.x0, x);
                e.x1 = std::max(e.x1, x);
            }
        }
    return e;
}

// Right-to-left text whose words carry options of their own is reordered across the runs of
// its line: pdftotext reads the words in the client's order, their boxes and both renderers'
// pixels of each word's colour stand in visual order, left to right.
TEST_F(ShapeTest, RightToLeftRunsInOtherColoursStandInVisualOrder)
{
    if (!Exists(kDejaVu))
        GTEST_SKIP() << "needs fonts-dejavu-core";
    const std::string shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
                      olam = "\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D", tov = "\xD7\x98\xD7\x95\xD7\x91";
    const std::string salam = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85",
                      alaykum = "\xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85";
    const std::string red = "<fillcolor={rgb 1 0 0}>", blue = "<fillcolor={rgb 0 0 1}>",
                      green = "<fillcolor={rgb 0 0.6 0}>";
    const vtest::Rgb kBlack = {0, 0, 0}, kRed = {255, 0, 0}, kBlue = {0, 0, 255},
                     kGreen = {0, 153, 0};
    struct Case
    {
        const char *what;
        std::string text;
        std::vector<vtest::Rgb> colours; // one word each, left to right on the page
        std::vector<std::string> words;  // pdftotext -bbox's, left to right; empty: not compared
    } cases[] = {
        {"adjacent Hebrew words in three colours",
         shalom + " " + red + olam + " " + blue + tov,
         {kBlue, kRed, kBlack},
         {vtest::ReversedUtf8(tov), vtest::ReversedUtf8(olam), vtest::ReversedUtf8(shalom)}},
        {"Latin word in its own colour inside a Hebrew paragraph",
         shalom + " " + red + "Vellox " + blue + olam,
         {kBlue, kRed, kBlack},
         {vtest::ReversedUtf8(olam), "Vellox", vtest::ReversedUtf8(shalom)}},
        {"colour change inside an Arabic paragraph",
         salam + " " + red + alaykum,
         {kRed, kBlack},
         {}},
        {"Hebrew words in two colours inside a Latin paragraph",
         "Hello " + red + shalom + " " + blue + olam + " " + green + "world",
         {kBlack, kBlue, kRed, kGreen},
         {"Hello", vtest::ReversedUtf8(olam), vtest::ReversedUtf8(shalom), "world"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Begin(std::to_string(&c - cases));
        int f = Load(kDejaVu, "Shaped");
        ASSERT_GE(f, 0) << PDF_get_errmsg(p);
        int tf = Flow(f, c.text, "shaping=true script=_auto", 24);
        EXPECT_EQ("_stop", Fit(tf, 50, 700, 545, 800));
        EXPECT_EQ(1, (int)PDF_info_textflow(p, tf, "boxlinecount"));
        End();
        // logical order
        std::vector<std::string> want =
            SplitWords(std::regex_replace(c.text, std::regex("<[^>]*>"), ""));
        std::vector<std::string> got;
        for (const std::string &l : Lines(path))
            for (const std::string &w : SplitWords(l))
                got.push_back(w);
        EXPECT_EQ(want, got);
        // visual order: each word's box holds the pixels of its colour, in both renderers
        std::vector<BboxWord> boxes = WordsLeftToRight(path);
        ASSERT_EQ(c.colours.size(), boxes.size());
        if (!c.words.empty())
        {
            for (size_t i = 0; i < boxes.size(); ++i)
                EXPECT_EQ(c.words[i], boxes[i].text) << i;
        }
        std::vector<std::string> files = vtest::RenderBoth(path);
        for (int r = 0; r < 2; ++r)
        {
            SCOPED_TRACE(r == 0 ? "pdftoppm" : "mutool");
            int prev = -1;
            for (size_t i = 0; i < c.colours.size(); ++i)
            {
                Extent e = ColourExtent(files[r], c.colours[i]);
                ASSERT_LE(e.x0, e.x1) << "word " << i << " has no pixels of its colour";
                EXPECT_GT(e.x0, prev) << "word " << i << " overlaps the word left of it";
                EXPECT_GE(e.x0, boxes[i].x0 - 2) << i;
                EXPECT_LE(e.x1, boxes[i].x1 + 2) << i;
                prev = e.x1;
            }
        }
    }
}

// ---- glyphs -------------------------------------------------------------------------------

// The shaped flow writes HarfBuzz's joining forms: the glyphs differ from the unshaped flow's,
// both renderers show different pixels, and the text reads back as the client's letters.
// Numbers beside right-to-left text follow the bidi algorithm's rules for them (a European
// number after Hebrew or Arabic stands with that text, a currency sign apart from it), and
// a textflow line puts its words where a text line of the same text puts them: poppler's
// words left to right are the same for both.
TEST_F(ShapeTest, NumbersBesideRightToLeftTextStandAsInATextLine)
{
    if (!Exists(kDejaVu))
        GTEST_SKIP() << "needs fonts-dejavu-core";
    const std::string mechir = "\xD7\x9E\xD7\x97\xD7\x99\xD7\xA8";         // price
    const std::string shana = "\xD7\xA9\xD7\xA0\xD7\x94";                    // year
    const std::string majmu = "\xD8\xA7\xD9\x84\xD9\x85\xD8\xAC\xD9\x85\xD9\x88\xD8\xB9"; // total
    const std::string shekel = "\xE2\x82\xAA";
    struct Case
    {
        const char *what;
        std::string text;
        std::vector<std::string> words; // left to right; empty: only compared with the line
    } cases[] = {
        {"a number and a currency sign after Hebrew in a Latin paragraph",
         "Price: " + mechir + " 12 " + shekel + " and more",
         {"Price:", "12", vtest::ReversedUtf8(mechir), shekel, "and", "more"}},
        {"a number after Arabic in a Latin paragraph", "Total: " + majmu + " 250 now", {}},
        {"a Hebrew paragraph with a year range and Latin", shana + " 1990-2000 end", {}},
        {"a decimal number between Hebrew words", mechir + " 3.50 " + shana, {}},
        {"Latin and a number inside an Arabic paragraph", majmu + " USD 12 " + majmu, {}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::string> placed[2];
        for (int flow = 0; flow < 2; ++flow)
        {
            Begin(std::to_string(&c - cases) + (flow ? "flow" : "line"));
            int f = Load(kDejaVu, "Shaped");
            ASSERT_GE(f, 0) << PDF_get_errmsg(p);
            if (flow)
            {
                int tf = Flow(f, c.text, "shaping=true script=_auto", 20);
                EXPECT_EQ("_stop", Fit(tf, 50, 700, 545, 800));
            }
            else
            {
                std::string o = "font=" + std::to_string(f) +
                                " fontsize=20 textformat=utf8 shaping=true script=_auto";
                PDF_fit_textline(p, c.text.data(), (int)c.text.size(), 50, 780, o.c_str());
            }
            End();
            for (const BboxWord &w : WordsLeftToRight(path))
                placed[flow].push_back(w.text);
        }
        EXPECT_EQ(placed[0], placed[1]);
        if (!c.words.empty())
            EXPECT_EQ(c.words, placed[1]);
    }
}

TEST_F(ShapeTest, ArabicJoiningFormsReachThePage)
{
    if (!Exists(kDejaVu))
        GTEST_SKIP() << "needs fonts-dejavu-core";
    const std::string word = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"; // salam, lam-alef inside
    std::string img[2][2]; // pdftoppm's and MuPDF's pixels of each file
    std::string content[2];
    for (int shaped = 0; shaped < 2; ++shaped)
    {
        Begin(shaped ? "-shaped" : "-plain");
        int f = Load(kDejaVu, "Shaped");
        ASSERT_GE(f, 0) << PDF_get_errmsg(p);
        int tf = Flow(f, word, shaped ? "shaping=true script=_auto" : "", 40);
        EXPECT_EQ("_stop", Fit(tf, 50, 700, 300, 800));
        End();
        content[shaped] = TextOps(vtest::QdfText(path));
        std::vector<std::string> files = vtest::RenderBoth(path);
        for (int r = 0; r < 2; ++r)
            img[shaped][r] = vtest::ReadFile(files[r]);
        if (shaped)
        {
            EXPECT_EQ(vtest::HbShape(kDejaVu, word, "rtl"), vtest::ShownGlyphs(content[1]))
                << content[1];
            std::string text = vtest::PdfToText(path);
            EXPECT_NE(std::string::npos, text.find(word)) << text;
            for (const char *form : {"\xEF\xB9", "\xEF\xBA", "\xEF\xBB"})
                EXPECT_EQ(std::string::npos, text.find(form)) << text;
        }
    }
    EXPECT_NE(vtest::ShownGlyphs(content[0]), vtest::ShownGlyphs(content[1]));
    for (int r = 0; r < 2; ++r)
    {
        ASSERT_FALSE(img[0][r].empty());
        ASSERT_EQ(img[0][r].size(), img[1][r].size());
        size_t differ = 0;
        for (size_t i = 0; i < img[0][r].size(); ++i)
            differ += img[0][r][i] != img[1][r][i];
        EXPECT_GT(differ, 100u) << (r == 0 ? "pdftoppm" : "mutool");
    }
}

// The layout replaces characters by glyphs in the text and moves the breakpoints: the
// lam-alef ligature takes one unit for two characters, so everything after it moves left by
// one; a chunk whose glyphs match its characters keeps its positions.
TEST_F(ShapeTest, LayoutMovesBreakpointsToTheGlyphs)
{
    if (!Exists(kDejaVu))
        GTEST_SKIP() << "needs fonts-dejavu-core";
    Begin();
    int f = Load(kDejaVu, "Shaped");
    ASSERT_GE(f, 0) << PDF_get_errmsg(p);
    struct Case
    {
        const char *what;
        std::string text;
        std::vector<int> positions; // of the breakpoints after the layout, end marker last
        int units;
    } cases[] = {
        {"one unit per character",
         "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95",
         {0, 4, 6, 6},
         6},
        {"lam-alef ligature",
         "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB3\xD9\x84\xD8\xA7",
         {0, 3, 5, 5},
         5},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        int tf = Flow(f, c.text, "shaping=true script=_auto");
        pdf_set_textflow_endmarker(p, tf, 0);
        int n = 0, len = 0;
        const pdf_breakpoint *bp = pdf_get_textflow_breakpoints(p, tf, &n);
        pdf_get_textflow_text(p, tf, &len);
        std::vector<int> pos;
        for (int i = 0; i < n; ++i)
            pos.push_back(bp[i].position);
        EXPECT_EQ(c.positions, pos);
        EXPECT_EQ(c.units, len);
        EXPECT_EQ(1, bp[1].numspaces);
        PDF_delete_textflow(p, tf);
    }
    End();
}

// UTF-8 of UTF-16 units.
std::string Utf8(const pdc_ushort *u, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
    {
        unsigned c = u[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n)
            c = 0x10000 + ((c - 0xD800) << 10) + (u[++i] - 0xDC00);
        if (c < 0x80)
            s += (char)c;
        else if (c < 0x800)
            s += {(char)(0xC0 | c >> 6), (char)(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            s +=
                {(char)(0xE0 | c >> 12), (char)(0x80 | (c >> 6 & 0x3F)), (char)(0x80 | (c & 0x3F))};
        else
            s += {(char)(0xF0 | c >> 18), (char)(0x80 | (c >> 12 & 0x3F)),
                  (char)(0x80 | (c >> 6 & 0x3F)), (char)(0x80 | (c & 0x3F))};
    }
    return s;
}

// The fitted text and the rich-text export of a shaped flow give the client's characters in
// their logical order, not the Unicode values of the glyphs: ligatures, joining forms,
// reordered vowel signs and right-to-left runs in other colours read as they were written.
TEST_F(ShapeTest, FittedAndRichTextGiveTheClientsCharacters)
{
    if (!Exists(kDejaVu) || !Exists(kNotoDeva))
        GTEST_SKIP() << "needs fonts-dejavu-core and fonts-noto-core";
    struct Case
    {
        const char *what;
        const char *font;
        std::string text;
    } cases[] = {
        {"lam-alef ligature and joining forms", kDejaVu,
         "\xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 "
         "\xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85"},
        {"reordered vowel sign and a conjunct", kNotoDeva,
         "\xE0\xA4\x95\xE0\xA4\xBF\xE0\xA4\xA4\xE0\xA4\xBE\xE0\xA4\xAC "
         "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87"},
        {"Hebrew and Latin words in other colours", kDejaVu,
         "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D <fillcolor=red>Vellox "
         "<fillcolor=blue>\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Begin(std::to_string(&c - cases));
        int f = Load(c.font, "Shaped");
        ASSERT_GE(f, 0) << PDF_get_errmsg(p);
        int tf = Flow(f, c.text, "shaping=true script=_auto", 20);
        const std::string want = std::regex_replace(c.text, std::regex("<[^>]*>"), "");
        // the export takes what is not yet placed: before the fit, the whole text
        int n = 0;
        pdf_tf_richchunk *rc = pdf_textflow_richtext(p, tf, 0, 0, &n);
        std::string rich;
        for (int i = 0; i < n; ++i)
            rich += Utf8(rc[i].text, rc[i].textlen / 2);
        pdf_free_textflow_richtext(p, rc, n);
        EXPECT_EQ(want, rich);
        EXPECT_EQ("_stop", Fit(tf, 50, 700, 545, 800));
        EXPECT_EQ(want, PDF_get_string(p, (int)PDF_info_textflow(p, tf, "fittext"), ""));
        End();
        // the page reads back as the same words
        std::vector<std::string> got;
        for (const std::string &l : Lines(path))
            for (const std::string &w : SplitWords(l))
                got.push_back(w);
        EXPECT_EQ(SplitWords(want), got);
    }
}

// ---- errors -------------------------------------------------------------------------------

TEST_F(ShapeTest, Refusals)
{
    if (!Exists(kDejaVu))
        GTEST_SKIP() << "needs fonts-dejavu-core";
    const std::string heb = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
    struct Case
    {
        const char *fault;
        std::string text;
        const char *opts;
        int errnum;
        const char *msg;
    } cases[] = {
        {"no script", heb, "shaping=true", 2586,
         "Couldn't perform text shaping (script is not specified: give option 'script', e.g. "
         "script=_auto to find it from the text)"},
    };
    const std::string outline = std::string("FontOutline={Shaped {") + kDejaVu + "}}";
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        std::string msg;
        const std::string opts = std::string("textformat=utf8 fontsize=12 ") + c.opts;
        int errnum = Errnum(
            [&]
            {
                PDF_begin_document(p, "", 0, "");
                PDF_begin_page_ext(p, 595, 842, "");
                PDF_set_option(p, outline.c_str());
                int f = PDF_load_font(p, "Shaped", 0, "unicode", "");
                // no string with a destructor in a frame the raise unwinds
                char o[256];
                snprintf(o, sizeof o, "font=%d %s", f, opts.c_str());
                int tf = PDF_create_textflow(p, c.text.data(), (int)c.text.size(), o);
                PDF_fit_textflow(p, tf, 50, 50, 500, 800, "");
            },
            &msg);
        EXPECT_EQ(c.errnum, errnum);
        EXPECT_EQ(c.msg, msg);
    }
}

// A right-to-left paragraph split by a tab stop: each tab region reads in its own order, and
// the fit ends as any other, where it used to fail half-way through its output.
TEST_F(ShapeTest, TabRegionsOfRightToLeftTextReadInTheirOwnOrder)
{
    if (!Exists(kDejaVu))
        GTEST_SKIP() << "needs fonts-dejavu-core";
    const std::string heb = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
    Begin();
    int f = Load(kDejaVu, "Shaped");
    double top = 800;
    for (const char *split : {"\t<fillcolor=red>", "\t"})
    {
        int tf = Flow(f, heb + split + heb, "shaping=true script=_auto ruler={100} tabalignment={left}");
        EXPECT_EQ("_stop", Fit(tf, 50, top - 200, 545, top)) << PDF_get_errmsg(p);
        top -= 300;
        PDF_delete_textflow(p, tf);
    }
    End();
    std::string text = vtest::PdfToText(path);
    size_t n = 0;
    for (size_t at = 0; (at = text.find(heb, at)) != std::string::npos; at += heb.size())
        ++n;
    EXPECT_EQ(4u, n) << text;
}

// Allocation failures anywhere in laying out and fitting a shaped flow of Arabic, Hebrew and
// Latin end in 1000 with nothing leaked. The document and font set-up before the flow has
// sweeps of its own: the failures start at the creation of the flow.
TEST(ShapeSweep, FitMixedScripts)
{
    if (!Exists(kDejaVu))
        GTEST_SKIP() << "needs fonts-dejavu-core";
    std::string path = vtest::TempPath("shape-sweep.pdf");
    const std::string outline = std::string("FontOutline={Sans {") + kDejaVu + "}}";
    const std::string t =
        "Hello \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83"
        "\xD9\x85 world <fillcolor=blue>\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D again "
        "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87";
    long mark = -1;
    auto body = [&](PDF *p)
    {
        return VTEST_PDF_ERRNUM(
            p,
            [&]
            {
                if (PDF_begin_document(p, path.c_str(), 0, "removefragments") != 1)
                    return;
                PDF_begin_page_ext(p, 595, 842, "");
                PDF_set_option(p, outline.c_str());
                int f = PDF_load_font(p, "Sans", 0, "unicode", "");
                char o[128];
                snprintf(o, sizeof o,
                         "font=%d fontsize=12 textformat=utf8 shaping=true script=_auto", f);
                if (mark < 0)
                    mark = vtest::ClientEnv::current->calls;
                int h = PDF_create_textflow(p, t.data(), (int)t.size(), o);
                PDF_fit_textflow(p, h, 50, 50, 120, 800, "");
                PDF_end_page_ext(p, "");
                PDF_end_document(p, "");
            }());
    };
    {
        vtest::ClientEnv env;
        PDF *p = env.New();
        ASSERT_EQ(0, body(p)) << PDF_get_errmsg(p);
        PDF_delete(p);
        remove(path.c_str());
    }
    ASSERT_GT(mark, 0);
    vtest::AllocationSweep(path, mark + 20000, body, mark);
}

} // namespace
