// The text output of fitted lines: plain glyphs of simple fonts go out the lean way (one
// string or TJ array a run, the word spacing of a justified line formatted once and written
// after every space glyph), everything else the general way. Text tracing forces the
// general way without changing the output, so every row is written twice and both files
// must hold the same bytes, give poppler the same word boxes and leave the same fitted text
// (the fits' texts one after the other, each ending in a line feed).
// Long texts keep the plain width sums of their words and the fitted text of their fonts'
// glyphs across fits; rows with them fit again from the start, shrink in several passes,
// change fonts inline and add text.
#include <stdio.h>
#include <stdlib.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../graphics/gfx_test_util.h"

namespace
{

struct OutputCase
{
    const char *what;
    const char *font;     // font name and encoding, "name/encoding"
    const char *text;
    const char *createopts;
    double width;         // of the box, 120 high, filled box after box
    const char *fitopts = "";       // of every fit
    const char *prefit = nullptr;   // a fit into the first box before the others, which
                                    // start again
    const char *added = nullptr;    // text added to the textflow, with the options of
    const char *addopts = nullptr;  // `addopts`
    const char *reload = nullptr;   // after the first fit the font is closed and this one
                                    // takes its handle
};

#define WORDS                                                                              \
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "      \
    "incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud " \
    "exercitation ullamco laboris nisi ut aliquip ex ea commodo consequat."
#define WORDS4 WORDS " " WORDS " " WORDS " " WORDS " "
const char kWords[] = WORDS;
// long enough for the kept sums: several times the glyphs of a standard font
const char kLong[] = WORDS4 WORDS4;
#define FONTWORDS                                                                          \
    "Duis aute <fontname=Times-Bold encoding=winansi fontsize=12>irure dolor in "          \
    "reprehenderit<fontname=Helvetica encoding=winansi fontsize=10> in voluptate velit "   \
    "esse <fontname=Courier encoding=winansi>cillum dolore<fontname=Helvetica "            \
    "encoding=winansi> eu fugiat nulla pariatur. "
#define FONTWORDS4 FONTWORDS FONTWORDS FONTWORDS FONTWORDS
const char kFonts[] = FONTWORDS4 FONTWORDS4 FONTWORDS4 FONTWORDS4 FONTWORDS4 FONTWORDS4;
#define SPLITWORDS                                                                         \
    "extra\xADordinary well-known co\xADoperation supercalifragilisticexpialidociousness " \
    "and\xADmore words that wrap anti-clockwise internationalization\xADwise "
#define SPLITWORDS4 SPLITWORDS SPLITWORDS SPLITWORDS SPLITWORDS
const char kSplit[] = SPLITWORDS4 SPLITWORDS4 SPLITWORDS4 SPLITWORDS4;
#define TABWORDS "one\ttwo three\tfour five six\tseven eight nine ten eleven twelve\n"
#define TABWORDS4 TABWORDS TABWORDS TABWORDS TABWORDS
#define DECWORDS "Item one\tprice\tabout 12.50 each\nItem two\tprice\tnear 1234.5 each\n"
#define DECWORDS4 DECWORDS DECWORDS DECWORDS DECWORDS
const char kDecimal[] = DECWORDS4 DECWORDS4 DECWORDS4 DECWORDS4 DECWORDS4 DECWORDS4 DECWORDS4;
const char kTabs[] =
    TABWORDS4 TABWORDS4 TABWORDS4 TABWORDS4 TABWORDS4 TABWORDS4 TABWORDS4 TABWORDS4;
// one font kerned and not in turns: each way keeps sums of its own
#define KERNWORDS "AVATAR To Wave, Yes. " WORDS " <kerning=false>LT Wa Te " WORDS " <kerning=true>"
#define KERNWORDS4 KERNWORDS KERNWORDS KERNWORDS KERNWORDS
const char kKernTurns[] = KERNWORDS4 KERNWORDS4;

const OutputCase kCases[] = {
    {"justified lines of a standard font", "Helvetica/winansi", kWords,
     "alignment=justify kerning=false", 200},
    {"bytes the literal escapes, first and last in words", "Helvetica/winansi",
     "(a) b\\c d) (e f( g\\ \\h i) j (k) l\\m (n) o) p( q\\r s (t) u) v w\\x (y) z", 
     "alignment=justify kerning=false", 90},
    {"an encoding the font writes through its own code map", "Courier/iso8859-2",
     "\xB1\xE6\xEA \xB3\xF1\xF3 \xB6\xBC\xBF z\xB1 \xE6\xEA\xB3 \xF1\xF3\xB6 \xBC\xBF z "
     "\xB1\xE6 \xEA\xB3\xF1 \xF3\xB6\xBC \xBF",
     "alignment=justify kerning=false", 100},
    {"no-break spaces inside the words of a line", "Helvetica/winansi",
     "one\xA0two three four\xA0" "five six seven\xA0" "eight nine ten eleven\xA0twelve",
     "alignment=justify kerning=false", 110},
    {"left-aligned lines without word spacing", "Helvetica/winansi", kWords,
     "alignment=left kerning=false", 200},
    {"centred and right-aligned lines keep their trailing spaces", "Helvetica/winansi",
     "right   \nside  \nof the   \nbox", "alignment=right wordspacing=2 kerning=false", 150},
    {"word spacing of the text options with justify", "Times-Roman/winansi", kWords,
     "alignment=justify wordspacing=1.5 kerning=false", 180},
    {"character spacing and horizontal scaling", "Helvetica/winansi", kWords,
     "alignment=justify charspacing=0.4 horizscaling=90 kerning=false", 200},
    {"kerned lines", "Helvetica/winansi", "AVATAR To Wave, Yes. LT " "AVATAR To Wave, Yes. LT",
     "alignment=justify kerning=true", 150},
    {"simulated bold", "Helvetica/winansi", kWords, "alignment=justify fakebold=true kerning=false",
     200},
    {"underlined text", "Helvetica/winansi", kWords,
     "alignment=justify underline=true kerning=false", 200},
    {"runs of several fonts and sizes in a line", "Helvetica/winansi",
     "Lorem ipsum <fontname=Times-Bold encoding=winansi fontsize=14>dolor sit<fontname=Courier "
     "encoding=winansi fontsize=9> amet, consectetur adipiscing elit, sed do eiusmod tempor "
     "incididunt ut labore",
     "alignment=justify kerning=false", 180},
    {"soft hyphens, hyphens and words too long for the line", "Helvetica/winansi",
     "extra\xADordinary well-known co\xADoperation supercalifragilisticexpialidociousness "
     "and\xADmore words that wrap anti-clockwise in a narrow box\xADor two",
     "alignment=justify adjustmethod=split kerning=false", 70},
    {"tab stops between plain words and paragraphs", "Helvetica/winansi",
     "one\ttwo three\tfour five six\tseven eight nine ten eleven twelve\n"
     "thirteen fourteen\tfifteen\nsixteen seventeen eighteen nineteen twenty",
     "alignment=justify hortabmethod=relative hortabsize=40 kerning=false", 150},
    {"lines beyond the lean length", "Helvetica/winansi",
     "i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i "
     "i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i "
     "i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i "
     "i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i "
     "i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i "
     "i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i "
     "i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i "
     "i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i i",
     "alignment=justify kerning=false fontsize=2", 520},
    {"a long text: sums kept for the lines measured again in the next box", "Helvetica/winansi",
     kLong, "alignment=justify kerning=false", 200},
    {"a long text in a font with its own code map", "Courier/iso8859-2", kLong,
     "alignment=justify kerning=false", 230},
    {"a long text shrunk in several passes", "Helvetica/winansi", kLong,
     "alignment=justify kerning=false", 300, "fitmethod=auto"},
    {"a long text fitted blind, then from its start again", "Helvetica/winansi", kLong,
     "alignment=justify kerning=false", 200, "", "blind"},
    {"a long text fitted, then from its start again in a wider box", "Times-Roman/winansi",
     kLong, "alignment=justify kerning=false", 260, "", "rewind=1"},
    {"fonts and sizes that change between the segments of a long text", "Helvetica/winansi",
     kFonts, "alignment=justify kerning=false", 200},
    {"long split words: lines that begin inside a segment", "Helvetica/winansi", kSplit,
     "alignment=justify adjustmethod=split kerning=false", 70},
    {"long split words in right-aligned lines, which place them by their widths",
     "Helvetica/winansi", kSplit, "alignment=right adjustmethod=split kerning=false", 70},
    {"tab stops in a long text", "Helvetica/winansi", kTabs,
     "alignment=justify hortabmethod=relative hortabsize=40 kerning=false", 180},
    {"decimal tab stops in a long text: the words after the stop are searched",
     "Helvetica/winansi", kDecimal,
     "hortabmethod=ruler ruler={60 160} tabalignment={left decimal} kerning=false", 200},
    {"a short text continued by an added long text in another font", "Helvetica/winansi",
     "Short start of the text, then ", "alignment=justify kerning=false", 200, "", nullptr,
     kLong, "fontname=Times-Roman encoding=winansi fontsize=9"},
    // kerned long texts: the kept sums of words take the kerning within them, the lines
    // the pairs that join words, spaces and the glyphs before them
    {"a kerned long text, justified", "Helvetica/winansi", kLong, "alignment=justify", 200},
    {"a kerned long text in right-aligned lines, placed by their widths", "Times-Roman/winansi",
     kLong, "alignment=right", 190},
    {"kerned and unkerned words of one font in turns, centred", "Helvetica/winansi", kKernTurns,
     "alignment=center", 210},
    {"kerned fonts and sizes that change between the segments", "Helvetica/winansi", kFonts,
     "alignment=right", 200},
    {"kerned long split words in right-aligned lines", "Helvetica/winansi", kSplit,
     "alignment=right adjustmethod=split", 70},
    {"kerned tab stops in a long text", "Helvetica/winansi", kTabs,
     "alignment=right hortabmethod=relative hortabsize=40", 180},
    {"a font closed after a blind fit, its handle taken by another font", "Helvetica/winansi",
     kLong, "alignment=justify kerning=false", 200, "", "blind", nullptr, nullptr,
     "Times-Bold/winansi"},
};

using vtest::StableQdf;

struct FitOutput : vtest::DocTest
{
    // Fits the row's text into boxes of its width, two on a page, until it ends; with
    // `general` the text trace is on, which keeps the lean way shut. `fitted` gets the fitted
    // text of every fit.
    std::string Write(const OutputCase &c, bool general, const std::string &name,
                      std::string *fitted = nullptr)
    {
        auto load = [&](const std::string &font)
        {
            size_t slash = font.find('/');
            return PDF_load_font(p, font.substr(0, slash).c_str(), 0,
                                 font.substr(slash + 1).c_str(), "");
        };
        std::string path = Path(name);
        EXPECT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        if (general)
            PDF_set_option(
                p, ("logging={filename={" + Path(name + ".log") + "} classes={text=1}}").c_str());
        int f = load(c.font);
        EXPECT_GE(f, 0) << PDF_get_errmsg(p);
        std::string opts = "font=" + std::to_string(f) + " fontsize=10 " + c.createopts;
        int tf = PDF_create_textflow(p, c.text, 0, opts.c_str());
        EXPECT_GE(tf, 0) << PDF_get_errmsg(p);
        if (c.added != nullptr)
        {
            EXPECT_EQ(tf, PDF_add_textflow(p, tf, c.added, 0, c.addopts)) << PDF_get_errmsg(p);
        }
        std::string fitopts = c.fitopts;
        std::string r = "_boxfull";
        for (int page = 0; page < 20 && tf >= 0 && r == "_boxfull"; ++page)
        {
            PDF_begin_page_ext(p, 595, 842, "");
            if (page == 0 && c.prefit != nullptr)
                PDF_fit_textflow(p, tf, 30, 700, 30 + c.width * 0.8, 820, c.prefit);
            if (page == 0 && c.reload != nullptr)
            {
                PDF_close_font(p, f);
                EXPECT_EQ(f, load(c.reload)) << PDF_get_errmsg(p);
            }
            for (int box = 0; box < 2 && r == "_boxfull"; ++box)
            {
                std::string o = fitopts;
                if (page == 0 && box == 0 && c.prefit != nullptr)
                    o += " rewind=1";
                r = PDF_fit_textflow(p, tf, 30, 700 - box * 300, 30 + c.width, 820 - box * 300,
                                     o.c_str());
                if (fitted != nullptr)
                    *fitted += PDF_get_string(p, (int)PDF_info_textflow(p, tf, "fittext"), "") +
                               std::string("\n");
            }
            PDF_end_page_ext(p, "");
        }
        EXPECT_EQ("_stop", r);
        if (general)
            PDF_set_option(p, "logging={disable}");
        PDF_end_document(p, "");
        EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        EXPECT_QPDF_OK(path);
        return path;
    }
};

TEST_F(FitOutput, LeanAndGeneralWaysWriteTheSame)
{
    int row = 0;
    for (const OutputCase &c : kCases)
    {
        ++row;
        SCOPED_TRACE(c.what);
        std::string leantext, generaltext;
        std::string lean =
            Write(c, false, "fitoutput-" + std::to_string(row) + "-lean.pdf", &leantext);
        std::string general =
            Write(c, true, "fitoutput-" + std::to_string(row) + "-general.pdf", &generaltext);
        EXPECT_FALSE(leantext.empty());
        EXPECT_EQ(generaltext, leantext);
        std::string a = StableQdf(lean), b = StableQdf(general);
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << "lean:\n" << a.substr(0, 3000) << "\ngeneral:\n" << b.substr(0, 3000);
        std::vector<vtest::PdfWord> wa = vtest::PdfToTextWords(lean, 0),
                                wb = vtest::PdfToTextWords(general, 0);
        ASSERT_FALSE(wa.empty());
        ASSERT_EQ(wa.size(), wb.size());
        for (size_t i = 0; i < wa.size(); ++i)
        {
            EXPECT_EQ(wb[i].text, wa[i].text);
            EXPECT_DOUBLE_EQ(wb[i].x0, wa[i].x0) << wa[i].text;
            EXPECT_DOUBLE_EQ(wb[i].x1, wa[i].x1) << wa[i].text;
            EXPECT_DOUBLE_EQ(wb[i].y0, wa[i].y0) << wa[i].text;
        }
    }
}

TEST_F(FitOutput, JustifiedLineIsOneArrayWithOneNumberAfterEachSpace)
{
    OutputCase c = kCases[1];
    c.width = 60;
    std::string qdf = StableQdf(Write(c, false, "fitoutput-exact.pdf"));
    // a justified line: the escaped words, the same adjustment after each space glyph
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        qdf, m,
        std::regex(R"(\[\(\\\(a\\\) \)(-?[0-9.]+)\(b\\\\c \)(-?[0-9.]+)\(d\\\) \))")))
        << qdf;
    EXPECT_EQ(m[1].str(), m[2].str());
    EXPECT_NE(0, atof(m[1].str().c_str()));
    // the last line keeps its natural spaces: one string
    EXPECT_NE(std::string::npos, qdf.find("(\\(y\\) z)Tj")) << qdf;
}

// Glyphs without a character add nothing to the fitted text, also where every other glyph of
// a long text's words comes from the font's table of fitted text.
TEST_F(FitOutput, GlyphsWithoutCharacterLeaveNoUnitInTheFittedText)
{
    std::istringstream in(kLong);
    std::vector<std::string> words;
    std::string text, w;
    for (int i = 0; in >> w; ++i)
    {
        words.push_back(w);
        // U+4E00, no glyph of the font: its placeholder has no character
        text += i % 3 == 0 ? w.substr(0, 1) + "\xE4\xB8\x80" + w.substr(1) : w;
        text += ' ';
    }
    OutputCase c = {"glyphs without a character", "Helvetica/winansi", text.c_str(),
                    "alignment=justify kerning=false glyphcheck=none textformat=utf8", 200};
    std::string fitted;
    Write(c, false, "fitoutput-nochar.pdf", &fitted);
    std::istringstream out(fitted);
    std::vector<std::string> got;
    while (out >> w)
        got.push_back(w);
    EXPECT_EQ(words, got) << fitted.substr(0, 400);
}

// The kept sums and glyph tables of a long text are made while fitting: a failing
// allocation anywhere ends in the out-of-memory error with nothing left over.
TEST(FitOutputSweep, KeptSumsOfALongText)
{
    vtest::SweepAllocations(
        vtest::TempPath("fitoutput-sweep.pdf"),
        [](PDF *p)
        {
            int f = PDF_load_font(p, "Helvetica", 0, "winansi", "");
            char o[96];
            snprintf(o, sizeof o, "font=%d fontsize=10 alignment=justify kerning=false", f);
            int tf = PDF_create_textflow(p, kFonts, 0, o);
            PDF_fit_textflow(p, tf, 30, 20, 230, 240, "blind");
            PDF_fit_textflow(p, tf, 30, 20, 230, 240, "rewind=1");
            PDF_get_string(p, (int)PDF_info_textflow(p, tf, "fittext"), "");
            PDF_fit_textflow(p, tf, 30, 300, 230, 520, "");
        },
        20000);
}

} // namespace
