// Text analysis of textflows as the written page shows it: inline delimiters in the text's own
// encoding, variables with options in added text, break opportunities between inline lists
// and from Unicode's line breaking, fallback fonts and automatic spaces of tagged lines.
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "../graphics/gfx_test_util.h"
#include "textflow/pdf_textflow.h"

namespace
{

const char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kGothic[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

bool Have(const char *path)
{
    return std::ifstream(path).good();
}

struct AnalysisTest : vtest::DocTest
{
    std::string path;
    int helv = -1;

    void SetUp() override
    {
        DocTest::SetUp();
        path = Path(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                    ".pdf");
        Open();
    }

    // A document with a page and Helvetica (again after Errnum renewed the object).
    void Open()
    {
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        PDF_begin_page_ext(p, 595, 842, "");
        helv = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        ASSERT_GE(helv, 0) << PDF_get_errmsg(p);
    }

    // Ends the page, the structure item `item` when given, and the document.
    void Close(int item = -1)
    {
        PDF_end_page_ext(p, "");
        if (item >= 0)
            PDF_end_item(p, item);
        PDF_end_document(p, "");
        ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        EXPECT_QPDF_OK(path);
    }

    // Ends the document and opens a tagged one with `autospace` (the global option list; ""
    // leaves the default), its page and Helvetica in `name`; returns the document item.
    int TaggedAutospace(const char *name, const char *autospace = "autospace=true")
    {
        Close();
        path = Path(name);
        EXPECT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "tagged=true lang=en"));
        PDF_set_option(p, autospace);
        int doc = PDF_begin_item(p, "Document", "");
        PDF_begin_page_ext(p, 595, 842, "");
        helv = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        return doc;
    }

    // Fits `text` in Helvetica as a paragraph of the tagged document `doc` into the box from
    // x 50 to `urx`, ends the document and returns its structure text as pdfinfo reads it.
    std::string FitParagraph(int doc, const char *text, double urx)
    {
        int tf = Flow(text, "");
        EXPECT_GE(tf, 0) << PDF_get_errmsg(p);
        EXPECT_STREQ("_stop", PDF_fit_textflow(p, tf, 50, 500, urx, 800, "tag={tagname=P}"));
        Close(doc);
        return vtest::ToolOutput("pdfinfo -struct-text", path);
    }

    std::string FontOpts(int font, double size = 12)
    {
        return "font=" + std::to_string(font) + " fontsize=" + std::to_string(size) + " ";
    }

    int Flow(const std::string &text, const std::string &opts, int font = -1)
    {
        std::string o = FontOpts(font >= 0 ? font : helv) + opts;
        return PDF_create_textflow(p, text.data(), (int)text.size(), o.c_str());
    }

    // Positions of the breakpoints that hold a break opportunity, as "p p p".
    std::string Opps(int tf)
    {
        int n = 0;
        const pdf_breakpoint *bp = pdf_get_textflow_breakpoints(p, tf, &n);
        std::string s;
        for (int i = 0; i < n; ++i)
            if (bp[i].reason & PDF_BP_BREAKOPP)
                s += (s.empty() ? "" : " ") + std::to_string(bp[i].position);
        return s;
    }

    // The text of the file, runs of white space as one blank.
    std::string Words()
    {
        std::string raw = vtest::PdfToText(path);
        std::string out;
        bool blank = false;
        for (char c : raw)
        {
            if (c == ' ' || c == '\n' || c == '\f' || c == '\r')
                blank = !out.empty();
            else
            {
                if (blank)
                    out += ' ';
                out += c;
                blank = false;
            }
        }
        return out;
    }
};

// ---- inline delimiters -------------------------------------------------------------------

// A delimiter is looked for as the byte the text's encoding gives it; UTF-8 text is scanned
// byte by byte, so its delimiters must be ASCII; substitution needs a text format that says
// which characters the text holds.
TEST_F(AnalysisTest, DelimitersAreCharactersOfTheTextsEncoding)
{
    int zapf = PDF_load_font(p, "ZapfDingbats", 0, "builtin", "");
    ASSERT_GE(zapf, 0) << PDF_get_errmsg(p);
    struct Row
    {
        const char *fault;
        std::string text;
        std::string opts;
        int font;
        int errnum;
        const char *msg;
    } rows[] = {
        {"UTF-8 begin character beyond ASCII", "a\xC2\xAB" "fontsize=9>b",
         "textformat=utf8 begoptlistchar=U+00AB", -1, 2241,
         "Begin character U+00AB for UTF-8 inline option list must be 7-bit ASCII"},
        {"UTF-8 end character beyond ASCII", "a<fontsize=9\xC2\xBB" "b",
         "textformat=utf8 endoptlistchar=U+00BB", -1, 2242,
         "End character U+00BB for UTF-8 inline option list must be 7-bit ASCII"},
        {"begin character without a code of the font", "abc", "begoptlistchar=U+4E00", zapf,
         2249, "Begin character U+4E00 for inline option list not found in font encoding"},
        {"substitution in 8-bit text", "a $(x) b", "substitute", -1, 2287,
         "Bad fixed textformat 'auto' (variables are found only in UTF-8 or UTF-16 text: give textformat=utf8 or utf16)"},
        {"substitution in text of 8-bit codes", "a $(x) b", "substitute textformat=bytes", -1,
         2287, "Bad fixed textformat 'bytes' (variables are found only in UTF-8 or UTF-16 text: give textformat=utf8 or utf16)"},
    };
    for (const Row &r : rows)
    {
        EXPECT_EQ(-1, Flow(r.text, "errorpolicy=return " + r.opts, r.font)) << r.fault;
        EXPECT_EQ(r.errnum, PDF_get_errnum(p)) << r.fault << ": " << PDF_get_errmsg(p);
        EXPECT_STREQ(r.msg, PDF_get_errmsg(p)) << r.fault;
    }
    // in winansi text U+2039 and U+203A are the bytes 0x8B and 0x9B
    int tf = Flow("one \x8b" "fillcolor=red\x9btwo", "begoptlistchar=U+2039 endoptlistchar=U+203A");
    ASSERT_GE(tf, 0) << PDF_get_errmsg(p);
    int n = 0;
    const pdf_breakpoint *bp = pdf_get_textflow_breakpoints(p, tf, &n);
    ASSERT_GE(n, 3);
    EXPECT_EQ(3, bp[1].position);
    EXPECT_NE(0, bp[1].reason & PDF_BP_NEWATTRS);
    EXPECT_STREQ("_stop", PDF_fit_textflow(p, tf, 50, 700, 500, 800, ""));
    // a character of a builtin font's own codes
    int z = Flow("\x21\x21", "begoptlistchar=U+2702", zapf);
    EXPECT_GE(z, 0) << PDF_get_errmsg(p);
    Close();
    EXPECT_EQ("one two", Words());
    EXPECT_NE(std::string::npos, vtest::QdfText(path).find("1 0 0 rg")) << "the list applied";
    // the exception policy raises them (each renews the object)
    path = Path("delimiters-raise.pdf");
    Open();
    std::string o = FontOpts(helv) + "textformat=utf8 begoptlistchar=U+00AB";
    std::string msg;
    EXPECT_EQ(2241, Errnum([&] { PDF_create_textflow(p, "a", 0, o.c_str()); }, &msg));
    EXPECT_EQ(rows[0].msg, msg);
    Open();
    o = FontOpts(helv) + "substitute";
    EXPECT_EQ(2287, Errnum([&] { PDF_create_textflow(p, "a", 0, o.c_str()); }, &msg));
    EXPECT_EQ(rows[3].msg, msg);
}

// Substitution changes the text's length, so a length given with it is dropped with a
// warning and the whole text flows, whatever the length said.
TEST_F(AnalysisTest, TextlenIsDroppedWithSubstitution)
{
    ASSERT_EQ(1, PDF_set_textflow_variable(p, "x", 0, "EX", 0, ""));
    std::string log = Path("textlen-warnings.log");
    remove(log.c_str());
    PDF_set_option(p, ("logging={filename={" + log + "} classes={warning=1}}").c_str());
    const char *lens[] = {"textlen=0", "textlen=3", "textlen=1000"};
    double y = 800;
    for (const char *len : lens)
    {
        int tf = Flow("a $(x) b", std::string("textformat=utf8 substitute ") + len);
        ASSERT_GE(tf, 0) << len << ": " << PDF_get_errnum(p) << " " << PDF_get_errmsg(p);
        EXPECT_STREQ("_stop", PDF_fit_textflow(p, tf, 50, y - 40, 500, y, "")) << len;
        y -= 50;
    }
    // an added text drops it the same way
    int tf = Flow("c", "textformat=utf8");
    ASSERT_EQ(tf, PDF_add_textflow(p, tf, " $(x) d", 0, "substitute textlen=2"))
        << PDF_get_errnum(p) << " " << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_textflow(p, tf, 50, y - 40, 500, y, ""));
    PDF_set_option(p, "logging={disable}");
    Close();
    std::string warnings = vtest::ReadFile(log);
    size_t n = 0;
    for (size_t at = 0; (at = warnings.find("Option 'textlen' ignored", at)) != std::string::npos;
         ++at)
        ++n;
    EXPECT_EQ(4u, n) << warnings;
    EXPECT_EQ("a EX b a EX b a EX b c EX d", Words());
}

// ---- variables in added text ---------------------------------------------------------------

// Added text of two-byte units (host order) takes variables as UTF-16 text does: codes up to
// 0xFF through the font's encoding, larger ones as Unicode; the text after them flows in the
// added format again, and a later add without substitution reads its own bytes2 text.
TEST_F(AnalysisTest, AddedTwoByteTextTakesVariables)
{
    ASSERT_EQ(1, PDF_set_textflow_variable(p, "who", 0, "World", 0, ""));
    ASSERT_EQ(1, PDF_set_textflow_variable(p, "big", 0, "LOUD", 0, "textflow={fontsize=20}"));
    struct Row
    {
        const char *what;
        std::u16string text;
        const char *words;
    } rows[] = {
        {"codes of the encoding", u"Hi $(who), caf\u00E9", "Hi World, caf\u00E9"},
        {"a variable with options", u"say $(big) now", "say LOUD now"},
        {"Unicode beyond 0xFF", u"\u20AC $(who) \u20AC", "\u20AC World \u20AC"},
    };
    std::string expected;
    double y = 800;
    for (const Row &r : rows)
    {
        int tf = Flow("", "");
        ASSERT_GE(tf, 0) << PDF_get_errmsg(p);
        std::string bytes(r.text.size() * 2, '\0');
        memcpy(&bytes[0], r.text.data(), bytes.size());
        EXPECT_EQ(tf, PDF_add_textflow(p, tf, bytes.data(), (int)bytes.size(),
                                       "textformat=bytes2 substitute"))
            << r.what << ": " << PDF_get_errnum(p) << " " << PDF_get_errmsg(p);
        const char16_t tail[] = u" end";
        EXPECT_EQ(tf, PDF_add_textflow(p, tf, reinterpret_cast<const char *>(tail), 8, "nosubstitute"))
            << r.what << ": " << PDF_get_errmsg(p);
        EXPECT_STREQ("_stop", PDF_fit_textflow(p, tf, 50, y - 40, 550, y, "")) << r.what;
        y -= 60;
        expected += std::string(expected.empty() ? "" : " ") + r.words + " end";
    }
    Close();
    EXPECT_EQ(expected, Words());
    EXPECT_NE(std::string::npos, vtest::QdfText(path).find(" 20 Tf")) << "the variable's options";
}

// An added text takes variables with options as a created one does: the variable's text in its
// own options, a reserved box for a text line, the added text's options around them again.
TEST_F(AnalysisTest, AddedTextTakesVariablesWithOptions)
{
    ASSERT_EQ(1, PDF_set_textflow_variable(p, "big", 0, "LOUD", 0,
                                           "textflow={fontsize=20 fillcolor=red}"));
    std::string line = "fittextline={font=" + std::to_string(helv) + " fontsize=8}";
    ASSERT_EQ(1, PDF_set_textflow_variable(p, "line", 0, "BOXED", 0, line.c_str()));
    ASSERT_EQ(1, PDF_set_textflow_variable(p, "u8", 0, "\xC3\xBC" "ber", 0, "textformat=utf8"));
    int tf = Flow("Hello ", "");
    ASSERT_GE(tf, 0) << PDF_get_errmsg(p);
    // 8-bit text: é is the byte E9, the variables' texts are UTF-8
    ASSERT_EQ(tf, PDF_add_textflow(p, tf, "caf\xE9 $(big) and $(line) $(u8) end", 0,
                                   "substitute"))
        << PDF_get_errmsg(p);
    // the next add is the client's text as it stands
    ASSERT_EQ(tf, PDF_add_textflow(p, tf, " $(big)\xE9", 0, "nosubstitute"))
        << PDF_get_errmsg(p);
    int n = 0;
    const pdf_breakpoint *bp = pdf_get_textflow_breakpoints(p, tf, &n);
    int lists = 0;
    for (int i = 0; i < n; ++i)
        lists += bp[i].attrs != nullptr;
    EXPECT_LE(5, lists) << "each list on a breakpoint of its own";
    EXPECT_STREQ("_stop", PDF_fit_textflow(p, tf, 50, 600, 550, 800, ""));
    // UTF-16 with a byte-order mark: each piece is read in the order the mark gives
    const char be[] = "\xFE\xFF\0 \0$\0(\0b\0i\0g\0)\0 \0a\0n\0d\0 \0$\0(\0b\0i\0g\0)\0!";
    PDF_end_page_ext(p, "");
    PDF_begin_page_ext(p, 595, 842, "");
    int u16 = Flow("Wide", "");
    ASSERT_EQ(u16, PDF_add_textflow(p, u16, be, (int)sizeof be - 1, "textformat=utf16 substitute"))
        << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_textflow(p, u16, 50, 400, 550, 580, ""));
    Close();
    EXPECT_EQ("Hello caf\xC3\xA9 LOUD and BOXED \xC3\xBC" "ber end $(big)\xC3\xA9 Wide LOUD and LOUD!",
              Words());
    std::string qdf = vtest::QdfText(path);
    size_t big = qdf.find(" 20 Tf");
    ASSERT_NE(std::string::npos, big) << qdf;
    EXPECT_NE(std::string::npos, qdf.find(" 12 Tf", big)) << "restored after the variable";
    EXPECT_NE(std::string::npos, qdf.find("1 0 0 rg")) << qdf;
}

// ---- break opportunities -----------------------------------------------------------------

// A space between two inline lists, or between two added texts, separates words like any
// other: the break opportunity is at the breakpoint that holds it.
TEST_F(AnalysisTest, SpaceBetweenInlineListsIsABreakOpportunity)
{
    struct Row
    {
        const char *what;
        const char *text;
        const char *opps;
    } rows[] = {
        {"space between two lists", "one<fillcolor=black> <fillcolor=black>two", "3"},
        {"spaces on both sides of a list", "one <fillcolor=black> two", "3"},
        {"space before two lists", "one <fillcolor=black><fillcolor=black>two", "3"},
        {"space after two lists", "one<fillcolor=black><fillcolor=black> two", "3"},
        {"one matchbox per word",
         "<matchbox={boxheight={ascender descender}}>one<matchbox=end> "
         "<matchbox={boxheight={ascender descender}}>two<matchbox=end>",
         "3"},
        {"no space, no break", "one<fillcolor=black><fillcolor=black>two", ""},
        {"a no-break space keeps the words together", "one<fillcolor=black>\xA0<fillcolor=black>two",
         ""},
    };
    for (const Row &r : rows)
    {
        int tf = Flow(r.text, "");
        ASSERT_GE(tf, 0) << r.what << ": " << PDF_get_errmsg(p);
        EXPECT_EQ(r.opps, Opps(tf)) << r.what;
    }
    int add = Flow("one", "");
    PDF_add_textflow(p, add, " ", 0, "fillcolor=black");
    PDF_add_textflow(p, add, "two", 0, "fillcolor=black");
    EXPECT_EQ("3", Opps(add)) << "added texts";

    // coloured words in a narrow box: whole words on each line, no hyphen
    std::string text;
    const char *colours[] = {"red", "blue"};
    for (int i = 0; i < 12; ++i)
        text += std::string(i ? "<fillcolor=black> " : "") + "<fillcolor=" + colours[i % 2] +
                ">word" + std::to_string(i);
    int tf = Flow(text, "");
    ASSERT_GE(tf, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_textflow(p, tf, 50, 300, 130, 800, ""));
    // a word in two colours wider than the line splits, at the colour change too
    int run = Flow("<fillcolor=red>aaaaaaaaaa<fillcolor=blue>bbbbbbbbbbbb", "");
    EXPECT_STREQ("_stop", PDF_fit_textflow(p, run, 200, 500, 240, 800, ""));
    Close();
    std::string words = Words();
    EXPECT_NE(std::string::npos, words.find("aaaaaaaaaabbbbbbbbbbbb")) << words;
    EXPECT_EQ(std::string::npos, words.find('-')) << words;
    for (int i = 0; i < 12; ++i)
        EXPECT_NE(std::string::npos, words.find("word" + std::to_string(i))) << words;
}

// Unicode's line breaking takes away what the class table allowed and it forbids, as well as
// adding what it allows; a soft hyphen stays a break.
TEST_F(AnalysisTest, AdvancedLineBreakRemovesForbiddenBreaks)
{
    struct Row
    {
        const char *text;
        const char *plain; // opportunities of the class table
        const char *advanced;
    } rows[] = {
        {"f(x)yyyyyyyyyy", "1 4", ""},
        {"f(x) yy", "1 4", "4"},
        {"con\xADtent", "3", "3"},
        {"one two", "3", "3"},
    };
    for (const Row &r : rows)
    {
        EXPECT_EQ(r.plain, Opps(Flow(r.text, ""))) << r.text;
        EXPECT_EQ(r.advanced, Opps(Flow(r.text, "advancedlinebreak"))) << r.text;
    }
    // under avoidbreak the Unicode rules add nothing either
    EXPECT_EQ("", Opps(Flow("one-two", "advancedlinebreak avoidbreak")));

    int tf = Flow("f(x)yyyyyyyyyy", "advancedlinebreak");
    EXPECT_STREQ("_stop", PDF_fit_textflow(p, tf, 50, 500, 90, 800, ""));
    Close();
    std::string text = vtest::PdfToText(path);
    EXPECT_NE(0u, text.rfind("f(x)\n", 0)) << "no break after the parenthesis:\n" << text;
}

// ---- fallback fonts ------------------------------------------------------------------------

// Characters the font lacks come from its fallback font: the flow switches to that font for
// them and back, so the page shows and extracts them, in the fallback's size, whatever the base.
TEST_F(AnalysisTest, FallbackFontsGiveTheCharactersTheFontLacks)
{
    if (!Have(kSans) || !Have(kGothic))
        GTEST_SKIP() << "needs fonts-dejavu-core and fonts-ipafont-gothic";
    PDF_set_option(p, (std::string("FontOutline={Sans {") + kSans + "} Gothic {" + kGothic + "}}")
                          .c_str());
    int gothic = PDF_load_font(p, "Gothic", 0, "unicode", "embedding");
    ASSERT_GE(gothic, 0) << PDF_get_errmsg(p);
    std::string fallback =
        "fallbackfonts={{font=" + std::to_string(gothic) + " fontsize=150% textrise=10%}}";
    int sans = PDF_load_font(p, "Sans", 0, "unicode", ("embedding " + fallback).c_str());
    ASSERT_GE(sans, 0) << PDF_get_errmsg(p);
    int helvfb = PDF_load_font(p, "Helvetica", 0, "winansi", fallback.c_str());
    ASSERT_GE(helvfb, 0) << PDF_get_errmsg(p);
    const std::string text = "A \xE6\x97\xA5\xE6\x9C\xAC B<fillcolor=red>\xE6\x97\xA5" "C";
    double y = 800;
    for (int font : {sans, helvfb})
    {
        int tf = Flow(text, "textformat=utf8", font);
        ASSERT_GE(tf, 0) << PDF_get_errmsg(p);
        // breaks at the spaces and around the ideographs as without a fallback
        EXPECT_EQ("1 2 3 4 5", Opps(tf));
        EXPECT_STREQ("_stop", PDF_fit_textflow(p, tf, 50, y - 40, 500, y, ""));
        y -= 50;
    }
    // a size given inline is the base for the fallback's relative size
    int big = Flow("x<fontsize=20>\xE6\x97\xA5", "textformat=utf8", sans);
    EXPECT_STREQ("_stop", PDF_fit_textflow(p, big, 50, 500, 500, 700, ""));
    // a line break inside the fallback run keeps its font
    PDF_end_page_ext(p, "");
    PDF_begin_page_ext(p, 595, 842, "");
    int lines = Flow("\xE6\x97\xA5\n\xE6\x9C\xAC\tZ", "textformat=utf8", sans);
    EXPECT_STREQ("_stop", PDF_fit_textflow(p, lines, 50, 500, 500, 700, ""));
    Close();
    EXPECT_NE(std::string::npos,
              vtest::PdfToText(path).find("\xE6\x97\xA5\n\xE6\x9C\xAC"))
        << vtest::PdfToText(path);
    std::string words = Words();
    const std::string line = "A \xE6\x97\xA5\xE6\x9C\xAC B\xE6\x97\xA5" "C";
    size_t first = words.find(line);
    ASSERT_NE(std::string::npos, first) << words;
    EXPECT_NE(std::string::npos, words.find(line, first + line.size())) << "Helvetica too";
    std::string qdf = vtest::QdfText(path);
    // 150 % of 12 and 20 with a rise of 10 % of that size
    EXPECT_NE(std::string::npos, qdf.find(" 18 Tf")) << qdf;
    EXPECT_NE(std::string::npos, qdf.find("1.8 Ts")) << qdf;
    EXPECT_NE(std::string::npos, qdf.find(" 30 Tf")) << qdf;
    EXPECT_TRUE(vtest::RenderPage(path, 1, Path("fallback.png")));
}

// ---- automatic spaces ----------------------------------------------------------------------

// The structure text of pdfinfo -struct-text with its line breaks taken out: the texts of a
// paragraph's lines run on as a reader gets them.
std::string OneLine(const std::string &tree)
{
    std::string words;
    for (char ch : tree)
        if (ch != '\n' && ch != '\r')
            words += ch;
    return words;
}

// In tagged output with autospace a line that ends at white space ends with a space glyph, so
// the structure text keeps the words of consecutive lines apart; a word split over two lines
// gets none.
TEST_F(AnalysisTest, AutospaceSeparatesTheWordsOfConsecutiveLines)
{
    int doc = TaggedAutospace("autospace.pdf");
    std::string tree =
        FitParagraph(doc, "alpha beta gamma\ndelta epsilon zeta\teta Donaudampfschifffahrt", 150);
    std::string words = OneLine(tree);
    for (const char *w : {"alpha beta gamma delta", "epsilon zeta eta"})
        EXPECT_NE(std::string::npos, words.find(w)) << w << "\n" << tree;
    // the split word gets no space: its hyphen is a Span of its own (tagged as a soft
    // hyphen, which readers drop), and the word goes on after it
    std::smatch m;
    std::regex split("Donaudampf(\\w*)\"\n +Span \\(inline\\)\n +\"-\"\n +\"(\\w+)");
    ASSERT_TRUE(std::regex_search(tree, m, split)) << tree;
    EXPECT_EQ("schifffahrt", m[1].str() + m[2].str()) << tree;
}

// Tagged output keeps the words of consecutive lines apart by default, as a screen reader
// needs them; a client that sets autospace=false glues them as the page shows them.
TEST_F(AnalysisTest, TaggedLinesKeepTheirWordsApartUnlessAutospaceIsOff)
{
    const struct
    {
        const char *what, *global, *words;
    } rows[] = {
        {"default", "", "our property Complaints about"},
        {"autospace=true", "autospace=true", "our property Complaints about"},
        {"autospace=false", "autospace=false", "ourproperty Complaintsabout"},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.what);
        int doc = TaggedAutospace((std::string("autospace-") + r.what + ".pdf").c_str(), r.global);
        std::string tree = FitParagraph(doc, "our\nproperty Complaints\nabout", 300);
        EXPECT_NE(std::string::npos, OneLine(tree).find(r.words)) << tree;
        Open();
    }
    Close();
}

// With autospace a tab inside a line is a space to readers, and the hyphen a line adds at a
// soft hyphen is tagged as that soft hyphen (ActualText U+00AD, which readers drop), so both
// words read whole.
TEST_F(AnalysisTest, AutospaceTabsAndSoftHyphensReadAsWords)
{
    int doc = TaggedAutospace("autospace-tab-shy.pdf");
    int tab = Flow("alpha\tbeta gamma", "");
    ASSERT_GE(tab, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_textflow(p, tab, 50, 700, 450, 800, "tag={tagname=P}"));
    int shy = Flow("a few extra\xAD" "ordinarily long words", "");
    ASSERT_GE(shy, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_textflow(p, shy, 50, 500, 130, 700, "tag={tagname=P}"));
    Close(doc);
    std::string tree = vtest::ToolOutput("pdfinfo -struct-text", path);
    EXPECT_NE(std::string::npos, tree.find("\"alpha beta gamma")) << tree;
    // the hyphen is the one glyph of a Span whose ActualText is the soft hyphen
    std::string qdf = vtest::QdfText(path);
    std::regex span("/Span<</MCID (\\d+)>>BDC\n(\\[<ad>\\]TJ|\\(\\\\255\\)Tj|<ad>Tj)\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(qdf, m, span)) << qdf;
    std::regex elem("/ActualText <feff00ad>\n  /K " + m[1].str() + "\n");
    EXPECT_TRUE(std::regex_search(qdf, elem)) << qdf;
    EXPECT_NE(std::string::npos, tree.find("\"a few extra\"\n    Span (inline)\n")) << tree;
}

// Allocation failures while a fallback run switches fonts and while an added text takes a
// variable with options end in 1000 with nothing leaked.
TEST(AnalysisSweep, FallbackRunsAndAddedVariables)
{
    if (!Have(kSans))
        GTEST_SKIP() << "needs fonts-dejavu-core";
    std::string path = vtest::TempPath("analysis-sweep.pdf");
    const std::string outline = std::string("FontOutline={Sans {") + kSans + "}}";
    // Greek is beyond winansi: Helvetica takes it from the fallback font
    const std::string text = "A \xCE\xB1\xCE\xB2 B";
    vtest::SweepAllocations(
        path,
        [&](PDF *p)
        {
            PDF_set_option(p, outline.c_str());
            int g = PDF_load_font(p, "Sans", 0, "unicode", "");
            char o[160];
            snprintf(o, sizeof o, "fallbackfonts={{font=%d fontsize=120%%}}", g);
            int f = PDF_load_font(p, "Helvetica", 0, "winansi", o);
            PDF_set_textflow_variable(p, "v", 0, "LOUD", 0, "textflow={fontsize=20}");
            snprintf(o, sizeof o, "font=%d fontsize=12 textformat=utf8", f);
            int h = PDF_create_textflow(p, text.data(), (int)text.size(), o);
            PDF_add_textflow(p, h, " say $(v) now", 0, "substitute");
            PDF_fit_textflow(p, h, 50, 500, 300, 800, "");
        },
        40000);
}

} // namespace
