// Where a fit puts its text and what it draws around it: boxes too narrow for a glyph, the
// vertical alignment of the text (not of the box and its shapes), the wrap list's own
// shapes, the border in tagged documents and words split across inline option lists. Read
// back by qpdf and poppler.
#include <math.h>
#include <string.h>

#include <regex>
#include <string>
#include <vector>

#include "../document/doc_test_util.h"

namespace
{

using Word = vtest::PdfWord;

// A document of one A4 page with Helvetica loaded, written to a file of the test's name.
struct PlaceTest : vtest::DocTest
{
    std::string path;
    int helv = -1;
    int doc = -1; // the Document item of a tagged document

    // Opens the document (with a suffix to the name) and its page.
    void Begin(const std::string &suffix = "", const char *docopts = "")
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = Path("place_" + std::string(info->name()) + suffix + ".pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, docopts));
        // a structure item the page's content belongs to, in a tagged document
        doc = strstr(docopts, "tagged=true") != nullptr ? PDF_begin_item(p, "Document", "") : -1;
        PDF_begin_page_ext(p, 595, 842, "");
        helv = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        ASSERT_GE(helv, 0);
    }

    // Ends page and document (and the item of Begin); the file must pass qpdf.
    void End()
    {
        PDF_end_page_ext(p, "");
        if (doc >= 0)
            PDF_end_item(p, doc);
        PDF_end_document(p, "");
        ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        EXPECT_QPDF_OK(path);
    }

    int Flow(const std::string &text, const std::string &opts = "", double size = 12)
    {
        char font[64];
        snprintf(font, sizeof font, "font=%d fontsize=%g ", helv, size);
        int tf = PDF_create_textflow(p, text.data(), (int)text.size(), (font + opts).c_str());
        EXPECT_GE(tf, 0) << PDF_get_errmsg(p);
        return tf;
    }

    // The result of a fit into the box, "" after an error.
    std::string Fit(int tf, const double box[4], const std::string &opts = "")
    {
        return PDF_fit_textflow(p, tf, box[0], box[1], box[2], box[3], opts.c_str());
    }
};

// The words poppler finds on the first page, in reading order, separated by single spaces.
std::string Text(const std::string &pdf)
{
    std::string s;
    for (const Word &w : vtest::PdfToTextWords(pdf, 1))
        s += (s.empty() ? "" : " ") + w.text;
    return s;
}

// ---- vertical alignment -------------------------------------------------------------------

TEST_F(PlaceTest, JustifiedLinesBeyondTheSpreadLimitStayAtTheTop)
{
    Begin();
    struct Row
    {
        const char *what;
        double lly, ury; // of the box
        const char *text, *opts;
        double lastbaseline;
    } rows[] = {
        // two lines 12 apart in a box 200 high would need a factor above 15
        {"beyond the default limit", 600, 800, "a\nb", "", 800 - 24},
        {"beyond a given limit", 700, 800, "a\nb\nc", "linespreadlimit=3", 800 - 36},
        {"a single line", 600, 800, "a", "", 800 - 12},
        // three lines in 50: the span of 24 grows by 14, a factor of 1.58
        {"within the limit", 450, 500, "a\nb\nc", "", 450},
    };
    double x = 50;
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        int tf = Flow(r.text);
        double box[4] = {x, r.lly, x + 100, r.ury};
        EXPECT_EQ("_stop", Fit(tf, box, std::string("verticalalign=justify ") + r.opts));
        EXPECT_NEAR(r.lastbaseline, PDF_info_textflow(p, tf, "textendy"), 0.01);
        x += 120;
    }
    End();
    EXPECT_EQ("a b a b c a a b c", Text(path));
}

// The rectangles of the page's content as "x y w h", in their order.
std::vector<std::string> Rects(const std::string &qdf)
{
    std::vector<std::string> out;
    for (size_t end = qdf.find(" re\n"); end != std::string::npos; end = qdf.find(" re\n", end + 1))
    {
        size_t start = qdf.rfind('\n', end) + 1;
        out.push_back(qdf.substr(start, end - start));
    }
    return out;
}

TEST_F(PlaceTest, VerticalAlignmentMovesTheTextNotTheBox)
{
    struct Row
    {
        const char *what, *opts;
        double lastbaseline;
        std::vector<std::string> rects; // border and shapes, where the fit's options put them
    } rows[] = {
        {"bottom", "verticalalign=bottom", 100, {"100 100 200 300"}},
        // three lines of 12 leave 264 free in the box 300 high
        {"center", "verticalalign=center", 100 + 132, {"100 100 200 300"}},
        {"top", "verticalalign=top", 400 - 36, {"100 100 200 300"}},
        // a shape below the text's place at the top is drawn where it is given
        {"bottom with a shape at the top", "verticalalign=bottom wrap={boxes={{100 350 300 400}}}",
         100, {"100 100 200 300", "100 350 200 50"}},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        Begin(std::to_string(&r - rows));
        const double box[4] = {100, 100, 300, 400};
        int tf = Flow("one\ntwo\nthree");
        EXPECT_EQ("_stop", Fit(tf, box, std::string("showborder ") + r.opts));
        EXPECT_NEAR(r.lastbaseline, PDF_info_textflow(p, tf, "textendy"), 0.01);
        // the box of the placed text
        EXPECT_NEAR(r.lastbaseline + 36, PDF_info_textflow(p, tf, "y4"), 0.01);
        End();
        EXPECT_EQ(r.rects, Rects(vtest::QdfText(path)));
        EXPECT_EQ("one two three", Text(path));
    }
}

TEST_F(PlaceTest, VerticalAlignmentBesideShapesKeepsTheText)
{
    // moving the text down by the room a pass at the top leaves would put lines into the
    // shapes: the text goes as far as it can while all of it still fits beside them
    struct Row
    {
        const char *what, *opts;
        double shapelo, shapehi; // y extent of the shape across the box
        double lo, hi;           // where the last baseline may lie
    } rows[] = {
        // the lowest baseline whose descender (2.484) stays above the shape
        {"bottom above a shape at the bottom", "verticalalign=bottom", 100, 200, 202.48, 202.6},
        // one line above the shape, two below it: gaps of 96 above and below the text
        {"center beside a shape in the middle", "verticalalign=center", 220, 280, 195.99, 196.01},
        {"bottom beside a shape in the middle", "verticalalign=bottom", 220, 280, 100, 100.01},
        // spread until the second line's descender touches the shape: baselines 388, 282.48
        // and 176.97
        {"justify beside a shape in the middle", "verticalalign=justify linespreadlimit=2000%",
         220, 280, 176.9, 177.1},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        Begin(std::to_string(&r - rows));
        char wrap[96];
        snprintf(wrap, sizeof wrap, " wrap={boxes={{100 %g 300 %g}}}", r.shapelo, r.shapehi);
        const double box[4] = {100, 100, 300, 400};
        int tf = Flow("one\ntwo\nthree");
        EXPECT_EQ("_stop", Fit(tf, box, std::string("showborder ") + r.opts + wrap));
        double last = PDF_info_textflow(p, tf, "textendy");
        EXPECT_GE(last, r.lo);
        EXPECT_LE(last, r.hi);
        End();
        char rect[64];
        snprintf(rect, sizeof rect, "100 %g 200 %g", r.shapelo, r.shapehi - r.shapelo);
        EXPECT_EQ((std::vector<std::string>{"100 100 200 300", rect}), Rects(vtest::QdfText(path)));
        EXPECT_EQ("one two three", Text(path));
        for (const Word &w : vtest::PdfToTextWords(path, 1))
        {
            double top = 842 - w.y0, bottom = 842 - w.y1;
            EXPECT_TRUE(bottom >= r.shapehi - 0.01 || top <= r.shapelo + 0.01)
                << w.text << " " << bottom << ".." << top;
            EXPECT_GE(bottom, 100 - 3);
            EXPECT_LE(top, 400);
        }
    }
}

// ---- the wrap list's own shapes -----------------------------------------------------------------

TEST_F(PlaceTest, WrapAddsTheFitboxAsAShape)
{
    Begin();
    // the fitbox as a shape covers every line; inverted under the even-odd rule it leaves
    // the box less the other shapes, as without the inversion
    const double top[4] = {300, 700, 500, 800}, low[4] = {50, 500, 250, 600};
    EXPECT_EQ("_boxempty", Fit(Flow("covered"), top, "wrap={addfitbox}"));
    EXPECT_EQ("_stop", Fit(Flow("flows beside the box on the left", "", 10), top,
                           "wrap={addfitbox inversefill boxes={{300 700 400 800}}}"));
    EXPECT_EQ("_stop", Fit(Flow("inside", "", 10), low,
                           "wrap={inversefill boxes={{50 500 150 600}}}"));
    End();
    for (const Word &w : vtest::PdfToTextWords(path, 1))
    {
        if (842 - w.y0 > 650)
        {
            EXPECT_GE(w.x0, 400 - 0.01) << w.text;
        }
        else
        {
            EXPECT_LE(w.x1, 150 + 0.01) << w.text;
        }
    }
    EXPECT_EQ("flows beside the box on the left inside", Text(path));
}

TEST_F(PlaceTest, WrapMatchboxThatDoesNotExist)
{
    const double box[4] = {50, 500, 250, 800};
    int tf = -1;
    auto start = [&](const std::string &suffix) {
        Begin(suffix);
        std::string o = "font=" + std::to_string(helv) + " fontsize=12 matchbox={name=known}";
        PDF_fit_textline(p, "x", 1, 100, 100, o.c_str());
        tf = Flow("text");
    };
    start("");
    const char *lists[] = {"usematchboxes={{unknown}}", "usematchboxes={{known} {unknown 1}}"};
    for (const char *l : lists)
    {
        // no string of the test may live in the frame the error leaves
        std::string msg, opts = std::string("wrap={") + l + "}";
        EXPECT_EQ(2190, Errnum([&] { PDF_fit_textflow(p, tf, 50, 500, 250, 800, opts.c_str()); },
                               &msg))
            << l;
        EXPECT_EQ("Matchbox 'unknown' not found", msg) << l;
        start(std::to_string(&l - lists));
    }
    // an instance beyond the last one selects nothing
    EXPECT_EQ("_stop", Fit(tf, box, "wrap={usematchboxes={{known 2}}}"));
    End();
}

// ---- the border in tagged documents -----------------------------------------------------------

// The tag of the marked-content sequence the first stroked rectangle of the content lies in,
// "" outside any.
std::string BorderTag(const std::string &qdf)
{
    size_t re = qdf.find(" re\n");
    if (re == std::string::npos)
        return "(no border)";
    size_t bdc = qdf.rfind("BDC\n", re), emc = qdf.rfind("EMC\n", re);
    if (bdc == std::string::npos || (emc != std::string::npos && emc > bdc))
        return "";
    size_t line = qdf.rfind('\n', bdc) + 1;
    return qdf.substr(line, qdf.find_first_of(" <", line) - line);
}

TEST_F(PlaceTest, TaggedBorderIsALayoutArtifact)
{
    struct Row
    {
        const char *what;
        const char *item; // the client's item around the fit
        const char *opts;
        const char *tree; // the structure item holding the text
    } rows[] = {
        {"the fit's own item", nullptr, "showborder tag={tagname=P}", "P"},
        {"inside the client's paragraph", "P", "showborder", "P"},
        {"inside the client's heading, rotated", "H1", "showborder rotate=10", "H1"},
        {"along the diagonal", nullptr, "showborder stamp=ll2ur tag={tagname=P}", "P"},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        Begin(std::to_string(&r - rows), "tagged=true lang=en");
        int it = r.item != nullptr ? PDF_begin_item(p, r.item, "") : -1;
        const double box[4] = {100, 600, 300, 700};
        EXPECT_EQ("_stop", Fit(Flow("boxed words"), box, r.opts)) << PDF_get_errmsg(p);
        if (it >= 0)
            PDF_end_item(p, it);
        End();
        EXPECT_EQ("/Artifact", BorderTag(vtest::QdfText(path)));
        std::string tree = vtest::ToolOutput("pdfinfo -struct-text", path);
        EXPECT_NE(std::string::npos, tree.find(std::string(r.tree) + " (block)\n")) << tree;
        EXPECT_NE(std::string::npos, tree.find("\"boxed words\"")) << tree;
    }
}

// Leaders are layout artifacts after their line's text: the text's sequence ends before them,
// and none opens after the last one with nothing in it.
TEST_F(PlaceTest, TaggedLeadersLeaveNoEmptySequence)
{
    struct Row
    {
        const char *what;
        const char *text;
        std::vector<const char *> texts; // the element's sequences, in order (a tagged line
                                         // that ends before more text ends with a space)
    } rows[] = {
        {"the last line ends in a leader", "Intro<leader={text=.}>\t7\nEnd<leader={text=*}>",
         {"Intro7 ", "End"}},
        {"a leader on a middle line", "One<leader={text=.}>\t2\nThree", {"One2 ", "Three"}},
        {"a single line that ends in a leader", "Alone<leader={text=-}>", {"Alone"}},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        Begin(std::to_string(&r - rows), "tagged=true lang=en");
        const double box[4] = {100, 500, 300, 700};
        EXPECT_EQ("_stop", Fit(Flow(r.text), box, "tag={tagname=P}")) << PDF_get_errmsg(p);
        End();
        std::string qdf = vtest::QdfText(path);
        size_t at = qdf.find("%% Contents for page 1");
        ASSERT_NE(std::string::npos, at);
        std::string page = qdf.substr(at, qdf.find("endstream", at) - at);
        EXPECT_FALSE(std::regex_search(page, std::regex(R"(BDC\s+EMC)"))) << page;
        EXPECT_NE(std::string::npos, page.find("/Artifact")) << page;
        std::string want = "P (block)\n";
        for (const char *t : r.texts)
            want += std::string("    \"") + t + "\"\n";
        EXPECT_NE(std::string::npos, vtest::ToolOutput("pdfinfo -struct-text", path).find(want))
            << vtest::ToolOutput("pdfinfo -struct-text", path);
    }
}

// ---- words split across inline option lists -------------------------------------------------

// The text of the page's lines joined, the hyphens at the line ends taken out.
std::string Unsplit(const std::string &pdf)
{
    std::string s;
    for (const Word &w : vtest::PdfToTextWords(pdf, 1))
        s += !w.text.empty() && w.text.back() == '-' ? w.text.substr(0, w.text.size() - 1)
                                                     : w.text;
    return s;
}

TEST_F(PlaceTest, WordSplitInAnEarlierRunOfTheWord)
{
    // "a" and "b" are 6.672 wide at 12 points, the hyphen 3.996: the line of 28 holds
    // "aaaa" but not one more glyph with the hyphen after it
    const struct
    {
        const char *what, *text;
        int lines;
    } rows[] = {
        // aaa- abb- bbb- bbb
        {"the run before fills the line", "aaaa<fillcolor=red>bbbbbbbb", 4},
        {"two runs before fill it", "aa<fillcolor=red>aa<fillcolor=blue>bbbbbbbb", 4},
        // the split falls after the run of one glyph that does not fit with the hyphen
        {"a run of one glyph before", "aaa<fillcolor=red>a<fillcolor=blue>bbbb", 3},
        {"a matchbox around the first run", "<matchbox={name=m}>aaaa<matchbox=end>bbbb", 3},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.what);
        Begin(std::to_string(&r - rows));
        const double box[4] = {100, 500, 128, 800};
        int tf = Flow(r.text);
        EXPECT_EQ("_stop", Fit(tf, box));
        EXPECT_EQ(r.lines, PDF_info_textflow(p, tf, "boxlinecount"));
        End();
        std::string plain;
        for (const char *t = r.text; *t != 0; ++t)
            if (*t == '<')
                t = strchr(t, '>');
            else
                plain += *t;
        EXPECT_EQ(plain, Unsplit(path));
        for (const Word &w : vtest::PdfToTextWords(path, 1))
            EXPECT_LE(w.x1, 128 + 0.01) << w.text;
    }
}

TEST_F(PlaceTest, WordSplitAcrossRunsInATableCell)
{
    Begin();
    int tf = Flow("aaaa<fillcolor=red>bbbbbbbb");
    int tbl = PDF_add_table_cell(p, -1, 1, 1, "", 0,
                                 ("textflow=" + std::to_string(tf) + " colwidth=28").c_str());
    ASSERT_GE(tbl, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_table(p, tbl, 100, 500, 128, 800, ""));
    PDF_delete_table(p, tbl, "");
    End();
    EXPECT_EQ("aaaabbbbbbbb", Unsplit(path));
}

// ---- long words ---------------------------------------------------------------------------------

TEST_F(PlaceTest, LongWordsMeasuredAsFarAsTheLineReaches)
{
    // words of more than a thousand glyphs: lines measure them only as far as a line can
    // reach, and in full where the options keep the whole width
    const std::string a3000(3000, 'a'), a1100(1100, 'a');
    const struct
    {
        const char *what;
        std::string text;
        const char *opts;
        double size, width;
        int lines, split;
        double right; // where the line of an unsplit word ends
    } rows[] = {
        // at 4 points "a" is 2.224 wide and the hyphen 1.332: 44 glyphs a line of 100, the
        // last 52 shrunk into one line (86.5%)
        {"split line after line", a3000, "", 4, 100, 68, 1, 0},
        {"kerned", a3000, "kerning=true", 4, 100, 68, 1, 0},
        {"justified after a word", "ab " + a3000, "alignment=justify", 4, 100, 69, 1, 0},
        // 1100 glyphs of 0.556 (611.6) shrink to 540 within the limit of 85%
        {"shrunk slightly wider than the line", a1100, "", 1, 540, 1, 0, 590},
        // at half a point the word is 305.8 wide
        {"no adjust method: one line", a1100, "adjustmethod=nofit", 0.5, 100, 1, 0, 355.8},
        // the options where the word ends decide: the line keeps its whole width
        {"the word ends in options without split", a1100 + "<adjustmethod=nofit>b", "", 0.5,
         100, 1, 0, 356.08},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.what);
        Begin(std::to_string(&r - rows));
        const double box[4] = {50, 400, 50 + r.width, 800};
        int tf = Flow(r.text, r.opts, r.size);
        EXPECT_EQ("_stop", Fit(tf, box, "fitmethod=nofit"));
        EXPECT_EQ(r.lines, PDF_info_textflow(p, tf, "boxlinecount"));
        EXPECT_EQ(r.split, PDF_info_textflow(p, tf, "split"));
        End();
        std::string plain;
        for (char ch : r.text)
            if (ch != ' ')
                plain += ch;
        size_t lt = plain.find('<');
        if (lt != std::string::npos)
            plain.erase(lt, plain.find('>') - lt + 1);
        EXPECT_EQ(plain, Unsplit(path));
        for (const Word &w : vtest::PdfToTextWords(path, 1))
        {
            if (r.split)
            {
                EXPECT_LE(w.x1, 50 + r.width + 0.01) << w.text;
            }
            else
            {
                EXPECT_NEAR(r.right, w.x1, 0.05);
            }
        }
    }
}

} // namespace
