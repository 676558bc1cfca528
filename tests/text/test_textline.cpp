// Text lines: content streams of fit_textline by option, measured properties of
// info_textline, geometry cross-checked with MuPDF's structured text, the errors with their
// texts, and an allocation-failure sweep over a line with shadow and leaders.
#include "text_test_util.h"

#include <cmath>
#include <cstdio>
#include <regex>
#include <set>
#include <vector>

#include "../document/doc_test_util.h"
#include "text/pdf_textline.h"

using vtest::TextTest;

namespace
{

struct FitCase
{
    const char *name;
    const char *text;
    const char *optlist;
    std::vector<const char *> contains; // fragments of the content stream, in order
    bool first_at_start = false;        // the first fragment opens the stream
};

// Helvetica at 20: "Hello" is 45.56 wide, the default box height is capheight 718 / 1000.
const FitCase kFitCases[] = {
    {"nofit: the line in its own q/cm/Q, baseline at the reference point", "Hello",
     "fontsize=20 kerning=false",
     {"q\n1 0 0 1 100 700 cm\n", "BT\n/F0 20 Tf\n", "0 0 Td\n(Hello)Tj\nET\nQ\n"}},
    {"position 100 ends the line at the reference point", "Hello",
     "fontsize=20 kerning=false position={right bottom}",
     {"q\n1 0 0 1 54.44 700 cm\n", "(Hello)Tj"}},
    {"clip: the box as clipping path, a zero side clips at 14400", "Hello",
     "fontsize=20 kerning=false fitmethod=clip boxsize={30 0}",
     {"1 0 0 1 100 700 cm\n", "0 0 30 14400 re\nW n\n", "(Hello)Tj"}},
    {"meet enlarges a short line to the box", "Hello",
     "fontsize=20 kerning=false fitmethod=meet boxsize={91.12 200}",
     {"q\n2 0 0 2 100 700 cm\n", "(Hello)Tj"}},
    {"entire distorts the line to fill the box", "Hello",
     "fontsize=20 kerning=false fitmethod=entire boxsize={136.68 28.72}",
     {"q\n3 0 0 2 100 700 cm\n", "(Hello)Tj"}},
    {"auto condenses a line 20 % too long horizontally only", "Hello",
     "fontsize=20 kerning=false fitmethod=auto boxsize={37.966667 100}",
     {"q\n0.833333 0 0 1 100 700 cm\n"}},
    {"auto scales a line 50 % too long uniformly", "Hello",
     "fontsize=20 kerning=false fitmethod=auto boxsize={30.373333 100}",
     {"q\n0.666667 0 0 0.666667 100 700 cm\n"}},
    {"showborder strokes the box and the inner box of the margins", "Hello",
     "fontsize=20 kerning=false showborder boxsize={200 40} margin=5",
     {"q\n1 0 0 1 100 700 cm\n", "5 5 190 30 re\n0 0 200 40 re\nS\n", "(Hello)Tj"}},
    {"rotate turns the line about the reference point", "Hello",
     "fontsize=20 kerning=false rotate=90",
     {"q\n0 1 -1 0 100 700 cm\n", "(Hello)Tj"}},
    {"orientate west starts at the lower right corner and runs upward", "Hello",
     "fontsize=20 kerning=false orientate=west",
     {"q\n0 1 -1 0 114.36 700 cm\n", "(Hello)Tj"}},
    {"shadow first in light gray, 5 % right and below", "Hello",
     "fontsize=20 kerning=false shadow={}",
     {"q\n0.8 g\n", "1 -1 Td\n(Hello)Tj\nET\nQ\n", "0 0 Td\n(Hello)Tj\n"}},
    {"a clipping text mode keeps its clip: no q/Q, the matrix is undone by its inverse",
     "Hello", "fontsize=20 kerning=false textrendering=7",
     {"1 0 0 1 100 700 cm\nBT\n", "7 Tr\n", "(Hello)Tj\nET\n1 0 0 1 -100 -700 cm\n"},
     true},
    {"justify by word spacing fills the box", "a b",
     "fontsize=10 kerning=false fitmethod=auto justifymethod=wordspacing boxsize={100 20}",
     {"[(a )-8610(b)]TJ"}},
    {"justify by horizontal scaling stretches the line to the box: ten times", "abc",
     "fontsize=10 kerning=false fitmethod=auto justifymethod=horizscaling boxsize={161.2 20}",
     {"1000 Tz\n", "(abc)Tj"}},
    {"a leader in its own size writes that size before its dots", "Hello",
     "fontsize=10 kerning=false boxsize={200 20} leader={fontsize=15}",
     {"(Hello)Tj\n", "/F0 15 Tf\n", "(....."}},
};

class FitContent : public TextTest, public ::testing::WithParamInterface<FitCase>
{
};

TEST_P(FitContent, WritesTheLine)
{
    const FitCase &c = GetParam();
    std::string content = Content([&] {
        PDF_setfont(p, font, 20);
        std::string opts = std::string("font=") + std::to_string(font) + " " + c.optlist;
        PDF_fit_textline(p, c.text, 0, 100, 700, opts.c_str());
    });
    if (c.first_at_start)
    {
        EXPECT_EQ(0u, content.find(c.contains[0])) << content;
    }
    size_t pos = 0;
    for (const char *frag : c.contains)
    {
        size_t at = content.find(frag, pos);
        EXPECT_NE(at, std::string::npos) << "missing: " << frag << "\nin:\n" << content;
        if (at != std::string::npos)
            pos = at + strlen(frag);
    }
}

INSTANTIATE_TEST_SUITE_P(Textline, FitContent, ::testing::ValuesIn(kFitCases),
                         [](const ::testing::TestParamInfo<FitCase> &i) {
                             return "row" + std::to_string(i.index);
                         });

} // namespace

namespace
{

std::string Opts(int font, const std::string &rest)
{
    return "font=" + std::to_string(font) + " kerning=false " + rest;
}

// For calls that may raise: a longjmp must not skip a string's destructor.
const char *RaisingOpts(int font, const char *rest)
{
    static char buf[256];
    snprintf(buf, sizeof buf, "font=%d kerning=false %s", font, rest);
    return buf;
}

// Position values: keyword codes map to their side whichever place they stand in, numbers
// stay as they are; one beyond what a PDF number holds (and int, which the keyword test
// used to truncate to) is refused before anything is written.
TEST_F(TextTest, PositionValuesAndTheirKeywords)
{
    struct Row
    {
        const char *what;
        const char *position;
        std::vector<const char *> cm; // the line's matrix, or the error number and message
    } rows[] = {
        {"one keyword: both sides", "left", {"1 0 0 1 100 700 cm"}},
        {"right top", "{right top}", {"1 0 0 1 88.33 692.82 cm"}},
        {"top right: each to its own side", "{top right}", {"1 0 0 1 88.33 692.82 cm"}},
        {"one number: both sides", "50", {"1 0 0 1 94.165 696.41 cm"}},
        {"far beyond int", "{1e18}",
         {"1418", "Value 1e+18 for option 'position' is too large (maximum 2.14748e+09)"}},
        {"far below int", "{0 -1e18}",
         {"1416", "Value -1e+18 for option 'position' is too small (minimum -2.14748e+09)"}},
    };
    for (const Row &r : rows)
    {
        std::string opts = std::string("fontsize=10 position=") + r.position;
        if (r.cm.size() == 1)
        {
            std::string content = Content([&] {
                PDF_fit_textline(p, "far", 0, 100, 700, Opts(font, opts).c_str());
            });
            EXPECT_NE(std::string::npos, content.find(r.cm[0])) << r.what << "\n" << content;
            continue;
        }
        std::string msg;
        EXPECT_EQ(atoi(r.cm[0]), PageErr([&] {
                      PDF_fit_textline(p, "far", 0, 100, 700, RaisingOpts(font, opts.c_str()));
                  }, &msg))
            << r.what;
        EXPECT_EQ(r.cm[1], msg) << r.what;
    }
}

// What is wrong with the nesting of a content stream: "cross" where a Q ends inside a
// marked-content sequence begun after its q (or an EMC inside a q begun after its BDC),
// "empty" for a sequence that paints nothing; "" when it is sound.
std::string NestingFault(const std::string &content)
{
    static const std::set<std::string> paint = {"Tj", "TJ", "'", "\"", "S", "s", "f", "F",
                                                "f*", "B", "B*", "b", "b*", "sh", "Do", "EI"};
    std::vector<std::pair<char, bool>> open; // 'q' or 'm', and whether it painted
    std::string fault;
    size_t i = 0;
    while (i < content.size())
    {
        char c = content[i];
        if (c == '(')
        {
            // a string: skip it with its escapes and nested parentheses
            int depth = 0;
            for (; i < content.size(); ++i)
            {
                if (content[i] == '\\')
                    ++i;
                else if (content[i] == '(')
                    ++depth;
                else if (content[i] == ')' && --depth == 0)
                    break;
            }
            ++i;
            continue;
        }
        if (isspace((unsigned char) c) || strchr("[]<>/", c) != nullptr)
        {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < content.size() && !isspace((unsigned char) content[j]) &&
               strchr("[]<>/()", content[j]) == nullptr)
            ++j;
        std::string tok = content.substr(i, j - i);
        // a name's characters are no operator
        bool name = i > 0 && content[i - 1] == '/';
        i = j;
        if (name)
            continue;
        if (tok == "q" || tok == "BDC" || tok == "BMC")
            open.push_back({tok == "q" ? 'q' : 'm', false});
        else if (tok == "Q" || tok == "EMC")
        {
            char want = tok == "Q" ? 'q' : 'm';
            if (open.empty() || open.back().first != want)
                return "cross";
            bool painted = open.back().second;
            open.pop_back();
            if (want == 'm' && !painted)
                return "empty";
            if (painted)
                for (auto &o : open)
                    o.second = true;
        }
        else if (paint.count(tok))
            for (auto &o : open)
                o.second = true;
    }
    return open.empty() ? "" : "unbalanced";
}

// A tagged line nests its save level and its marked content, the artifacts drawn with it
// (border, matchbox, shadow, leaders) included, and writes no empty sequence.
TEST_F(TextTest, TaggedLineNestsStateAndMarkedContent)
{
    EXPECT_EQ("cross", NestingFault("q /P BDC Q EMC"));
    EXPECT_EQ("empty", NestingFault("/P BDC 1 0 0 1 0 0 cm EMC"));
    EXPECT_EQ("", NestingFault("q /P BDC (a\\) Q EMC) Tj EMC Q"));
    const char *rows[] = {
        "",
        "shadow={}",
        "boxsize={100 20} showborder",
        "boxsize={100 20} matchbox={fillcolor=red}",
        "boxsize={100 20} matchbox={fillcolor=red borderwidth=1} showborder shadow={}",
        "boxsize={200 20} leader={}",
        "boxsize={200 20} leader={} shadow={} showborder",
        "boxsize={20 20} fitmethod=clip underline",
        "boxsize={100 20} matchbox={fillcolor=red tag={tagname=Span}}",
        "textrendering=7",
    };
    for (const char *r : rows)
    {
        std::string content = Content(
            [&] {
                std::string o = Opts(font, std::string("fontsize=12 tag={tagname=P} ") + r);
                PDF_fit_textline(p, "Hello", 0, 100, 700, o.c_str());
            },
            "tagged=true");
        EXPECT_EQ("", NestingFault(content)) << r << "\n" << content;
        std::string out;
        vtest::RunCommand("pdfinfo -struct-text '" + path + "' 2>&1", &out);
        EXPECT_NE(std::string::npos, out.find("  P (block)\n")) << r << "\n" << out;
        // (poppler reads no text after an untagged inline sequence inside the item)
        if (strstr(r, "tagname=Span") == nullptr)
            EXPECT_NE(std::string::npos, out.find("\"Hello\"")) << r << "\n" << out;
    }
}

// Dots after the text on a grid of half the dot width (5.56 at size 20): "Hello" ends at 45.56,
// the next grid point is 47.26; 27 dots fill the rest of the 200 wide box.
TEST_F(TextTest, LeaderDotsAfterTheTextOnTheGrid)
{
    std::string content = Content([&] {
        PDF_fit_textline(p, "Hello", 0, 0, 0,
                         Opts(font, "fontsize=20 boxsize={200 30} leader={}").c_str());
    });
    std::string dots(27, '.');
    EXPECT_NE(std::string::npos, content.find("47.26 0 Td\n(" + dots + ")Tj")) << content;
}

// A gap of a billion units gets no more leader glyphs than a placed line may hold.
TEST_F(TextTest, LeaderRepetitionsAreCapped)
{
    std::string content = Content([&] {
        PDF_fit_textline(p, "x", 0, 0, 0,
                         Opts(font, "fontsize=1 boxsize={1e9 2} leader={text=ab}").c_str());
    });
    size_t open = content.find("(ab"), close = content.find(")Tj", open);
    ASSERT_NE(std::string::npos, open) << content.substr(0, 200);
    EXPECT_EQ(32762u, close - open - 1) << "16381 repetitions of two glyphs";
}

TEST_F(TextTest, LeaderAlignments)
{
    struct Case
    {
        const char *leader;
        const char *fragment;
    };
    // box 100 wide, "ab" 22.24 wide at 20 centred: in the line's coordinates the gaps are
    // -38.88..0 (6 dots of 5.56, 5.52 left over) and 22.24..61.12
    const Case cases[] = {
        {"alignment={left none}", "-38.88 0 Td\n(......)Tj"},
        {"alignment={right none}", "-33.36 0 Td\n(......)Tj"},
        {"alignment={center none}", "-36.12 0 Td\n(......)Tj"},
        {"alignment={none right} text={-}", "27.82 0 Td\n(-----)Tj"},
        {"alignment={none justify} text={ab}", "16.64 Tc\n22.24 0 Td\n(ab)Tj"},
        {"alignment={none grid} text={abcdefghij}", ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.leader);
        std::string content = Content([&] {
            PDF_fit_textline(p, "ab", 0, 0, 0,
                             Opts(font, std::string("fontsize=20 position=50 boxsize={100 30} "
                                                    "leader={") +
                                            c.leader + "}")
                                 .c_str());
        });
        if (*c.fragment)
            EXPECT_NE(std::string::npos, content.find(c.fragment)) << content;
        else // a gap narrower than one leader text stays empty
            EXPECT_EQ(1u, std::count(content.begin(), content.end(), '(')) << content;
    }
}

TEST_F(TextTest, ShadowOptions)
{
    struct Case
    {
        const char *shadow;
        std::vector<const char *> fragments;
    };
    const Case cases[] = {
        {"offset={2 3}", {"q\n0.8 g\n", "2 3 Td\n(x)Tj\nET\nQ\n", "0 0 Td\n(x)Tj"}},
        {"offset={10% -10%} fillcolor=red", {"1 0 0 rg\n", "2 -2 Td\n(x)Tj"}},
        {"textrendering=1", {"1 Tr\n", "(x)Tj\nET\nQ\n"}},
        {"disable offset={2 3}", {"BT\n/F0 20 Tf\n0 0 Td\n(x)Tj\nET\nQ\n"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.shadow);
        std::string content = Content([&] {
            PDF_fit_textline(p, "x", 0, 0, 0,
                             Opts(font, std::string("fontsize=20 shadow={") + c.shadow + "}")
                                 .c_str());
        });
        size_t pos = 0;
        for (const char *frag : c.fragments)
        {
            size_t at = content.find(frag, pos);
            EXPECT_NE(at, std::string::npos) << frag << "\nin:\n" << content;
            if (at != std::string::npos)
                pos = at + strlen(frag);
        }
    }
}

TEST(TextlineFaults, SweepOverLinesWithShadowAndLeaders)
{
    std::string spath = vtest::TempPath("textline-sweep.pdf");
    long swept = vtest::AllocationSweep(spath, 40000, [&](PDF *q) {
        int begun = 1;
        auto page = [&] {
            if (PDF_begin_document(q, spath.c_str(), 0, "removefragments") == -1)
            {
                begun = 0;
                return;
            }
            PDF_begin_page_ext(q, 595, 842, "");
            int f = PDF_load_font(q, "Helvetica", 0, "winansi", "errorpolicy=exception");
            PDF_fit_textline(q, "Chapter 1", 0, 50, 700,
                             RaisingOpts(f, "fontsize=14 boxsize={300 20} showborder "
                                            "shadow={offset={1 -1}} "
                                            "leader={alignment={grid grid}} "
                                            "fitmethod=auto position={right center}"));
            PDF_fit_textline(q, "Stamp", 0, 50, 400,
                             RaisingOpts(f, "stamp=ll2ur boxsize={200 200} fitmethod=clip"));
            PDF_fit_textline(q, "Courier", 0, 50, 300,
                             "fontname=Courier encoding=winansi fontsize=12 "
                             "leader={fontname=Times-Roman encoding=winansi text=-}");
            PDF_info_textline(q, "Chapter", 0, "boundingbox", RaisingOpts(f, "fontsize=10"));
            PDF_end_page_ext(q, "");
            PDF_end_document(q, "");
        };
        int errnum = VTEST_PDF_ERRNUM(q, page());
        return begun ? errnum : PDF_get_errnum(q);
    });
    EXPECT_GT(swept, 100) << "the sweep reached the text lines";
}

// A client placing line after line with one list has the list parsed once; whatever a call
// between changes (text options, the font, save levels, fonts loaded) must reach the next
// line as it does when every call brings a list of its own.
TEST_F(TextTest, ALineListGivenCallAfterCallDrawsAsListsOfTheirOwn)
{
    auto lines = [&](bool same) {
        std::string opts = "font=" + std::to_string(font) + " fontsize=10";
        int n = 0;
        // trailing spaces make each list new without changing what it says
        auto fit = [&](const char *text, double y, const std::string &list) {
            std::string l = same ? list : list + std::string((size_t)++n, ' ');
            PDF_fit_textline(p, text, 0, 50, y, l.c_str());
        };
        fit("one", 800, opts);
        fit("two", 780, opts);
        PDF_set_text_option(p, "charspacing=1 fillcolor=red");
        fit("three", 760, opts);
        fit("four", 740, opts + " fontsize=120% kerning=true");
        PDF_setfont(p, font, 20);
        fit("five", 720, "fontsize=50%");
        fit("six", 700, "fontsize=50%");
        PDF_save(p);
        PDF_translate(p, 10, 0);
        fit("seven", 680, opts);
        PDF_restore(p);
        fit("eight", 660, opts);
        int times = PDF_load_font(p, "Times-Roman", 0, "winansi", "");
        std::string topts = "font=" + std::to_string(times) + " fontsize=12";
        fit("nine", 640, topts);
        fit("ten", 620, topts);
        PDF_set_text_option(p, "textrendering=1 strokewidth=0.1");
        fit("eleven", 600, topts);
    };
    std::string memo = Content([&] { lines(true); });
    std::string fresh = Content([&] { lines(false); });
    EXPECT_NE(memo.find("1 Tr\n"), std::string::npos) << memo;
    EXPECT_EQ(memo, fresh);
    std::string text = vtest::PdfToText(path);
    for (const char *w : {"one", "three", "five", "seven", "ten", "eleven"})
        EXPECT_NE(text.find(w), std::string::npos) << w << " in " << text;
}

} // namespace

// Values one call accepted and a later fit combines: a word spacing that makes the line far
// wider than its box is fitted at the smallest scale a matrix holds (with a warning in the
// log), where the fit raised 1114 and the document was lost; a horizontal scaling no matrix
// holds is refused by the call given it, as the text state refuses it.
TEST_F(TextTest, FitsOfValuesAnEarlierCallAccepted)
{
    PDF_set_option(p, "errorpolicy=return");
    std::string content = Content(
        [&]
        {
            PDF_set_text_option(p, "wordspacing=2.6e8");
            std::string o = Opts(font, "fontsize=12 boxsize={200 30} fitmethod=auto");
            PDF_fit_textline(p, "a b c d e f g h i j", 0, 20, 20, o.c_str());
        });
    EXPECT_NE(std::string::npos, content.find("0.0001 0 0 0.0001 20 20 cm")) << content;
    EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("a")) << vtest::PdfToText(path);

    struct Row
    {
        const char *what;
        std::function<int(PDF *)> call; // its answer: 1 for a void call that returned
    } rows[] = {
        {"a text line",
         [](PDF *q)
         {
             PDF_fit_textline(q, "Hello", 0, 20, 20,
                              "fontname=Helvetica encoding=winansi fontsize=12 horizscaling=1e-9");
             return 1;
         }},
        {"a textflow",
         [](PDF *q)
         {
             return PDF_create_textflow(
                 q, "Hello", 0, "fontname=Helvetica encoding=winansi fontsize=12 horizscaling=1e-9");
         }},
        {"a table cell",
         [](PDF *q)
         {
             return PDF_add_table_cell(q, -1, 1, 1, "Hello", 0,
                                       "fittextline={fontname=Helvetica encoding=winansi "
                                       "fontsize=12 horizscaling=1e-9}");
         }},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string msg;
        int answer = 0, answered = 0;
        PDF_set_option(p, "errorpolicy=return");
        int errnum = PageErr(
            [&]
            {
                answer = r.call(p);
                answered = PDF_get_errnum(p);
            },
            &msg);
        if (errnum == 0)
        {
            // a call that answers does so with -1 and the error
            EXPECT_EQ(-1, answer);
            EXPECT_EQ(1101, answered);
        }
        else
            EXPECT_EQ(1101, errnum) << msg;
    }
}
