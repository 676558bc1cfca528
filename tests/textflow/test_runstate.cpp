// The colours and text state that the runs of fitted textflows set: the operators a page
// gets when runs change their options inline, when matchboxes, shadows, leaders, exchanged
// colours or the client's own calls come between them, and when nothing changes at all.
#include <functional>
#include <string>

#include "../text/text_test_util.h"

namespace
{

// One row of the table below. A row without calls in between must place its whole text in the
// large box of FitOps, and a row with them must have text enough to overflow the small one first,
// since FitOps expects those results.
struct RunCase
{
    const char *what;
    const char *text;
    // Appended after the font and the size of 10, so a row gives just what it adds to them.
    const char *createopts;
    // Passed unchanged to both fits when a row has two.
    const char *fitopts;
    // the client's calls after the first fit, before the second (none: a single fit)
    std::function<void(PDF *)> between;
    // The expected operators, one per line with a newline after the last. They are compared as one
    // string, so their order, repeats and number format all count.
    const char *ops;
};

struct RunStateTest : vtest::DocTest
{
    // The state operators of a page with the textflow fitted once, or twice with the
    // calls between the fits.
    std::string FitOps(const RunCase &c, int row)
    {
        // The row number keeps the PDF of each case apart from the others.
        std::string path = Path("runstate" + std::to_string(row) + ".pdf");
        EXPECT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        PDF_begin_page_ext(p, 595, 842, "");
        int helv = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        // The font handle is known only after loading, so the option list is put together here.
        // The size of 10 is what appears as "/F0 10 Tf" in the expected operators.
        std::string opts =
            "font=" + std::to_string(helv) + " fontsize=10 " + std::string(c.createopts);
        // A length of 0 means that the text ends at its null byte.
        int tf = PDF_create_textflow(p, c.text, 0, opts.c_str());
        EXPECT_GE(tf, 0) << PDF_get_errmsg(p);
        // An empty std::function, which is what nullptr in the table gives, tests as false.
        if (c.between)
        {
            // This box is only 20 units high, so the long text has to stop with a remainder for
            // the second fit.
            EXPECT_STREQ("_boxfull", PDF_fit_textflow(p, tf, 50, 780, 300, 800, c.fitopts));
            // These calls run at page level, outside the q and Q of either fit, so a colour they
            // set stays in effect when the next fit starts.
            c.between(p);
        }
        // The same handle goes on where an earlier fit stopped; without one, this fit starts at
        // the beginning. "_stop" confirms that no text is left over.
        EXPECT_STREQ("_stop", PDF_fit_textflow(p, tf, 50, 500, 300, 760, c.fitopts));
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        EXPECT_QPDF_OK(path);
        // The content can be read only now that the document is ended and its file complete.
        return vtest::StateOps(vtest::PageContent(vtest::QdfText(path)));
    }
};

TEST_F(RunStateTest, RunsSetTheirColoursAndTextState)
{
    // In the second row the runs are red, blue, red, red: "1 0 0 rg", "0 0 1 rg" and "1 0 0 rg"
    // are expected, and the last run adds nothing because red is already in effect.
    const RunCase cases[] = {
        {"the default black is in effect: no colour at all", "a b c", "", "", nullptr,
         "q\nBT\n/F0 10 Tf\nET\nQ\n"},
        {"inline colour changes: a run repeating the colour before it writes none",
         "<fillcolor=red>a a <fillcolor=blue>b <fillcolor=red>c <fillcolor=red>d", "", "",
         nullptr, "q\n1 0 0 rg\nBT\n/F0 10 Tf\n0 0 1 rg\n1 0 0 rg\nET\nQ\n"},
        {"black in another colour space is another colour",
         "<fillcolor={gray 0}>a <fillcolor={rgb 0 0 0}>b <fillcolor={cmyk 0 0 0 0}>c "
         "<fillcolor={gray 0}>d",
         "", "", nullptr, "q\nBT\n/F0 10 Tf\n0 0 0 rg\n0 0 0 0 k\n0 g\nET\nQ\n"},
        {"fill and stroke colours apart, with the outline width of each run",
         "<textrendering=2 fillcolor=red strokecolor=red>a <strokecolor=blue>b "
         "<fillcolor=blue>c <textrendering=0>d",
         "", "", nullptr,
         "q\n1 0 0 rg\n1 0 0 RG\n0.3 w\nBT\n/F0 10 Tf\n2 Tr\n1 w\n0 0 1 RG\n0.3 w\n1 w\n"
         "0 0 1 rg\n0.3 w\n1 w\n0 Tr\nET\nQ\n"},
        {"a matchbox filled in green before the line leaves the runs' red to set",
         "<fillcolor=red>a <matchbox={fillcolor=green boxheight={ascender descender}}>b"
         "<matchbox=end> c",
         "", "", nullptr, "q\nq\n0 0.5 0 rg\nQ\n1 0 0 rg\nBT\n/F0 10 Tf\nET\nQ\n"},
        {"a blue shadow under its own save level: the red after it is in effect again",
         "<fillcolor=red>a <shadow={fillcolor=blue offset={1 -1}}>b<shadow={disable}> c", "",
         "", nullptr,
         "q\n1 0 0 rg\nBT\n/F0 10 Tf\nET\nq\n0 0 1 rg\nBT\nET\nQ\nBT\nET\nQ\n"},
        {"a shadow's text rendering and colour end with its save level",
         "<charspacing=1>a <shadow={textrendering=1 offset={1 -1}}>b<shadow={disable}> c "
         "<charspacing=1>d",
         "", "", nullptr,
         "q\nBT\n/F0 10 Tf\n1 Tc\nET\nq\n0.8 g\n0.3 w\nBT\n1 Tr\n1 w\nET\nQ\nBT\nET\nQ\n"},
        {"exchanged colours: red runs in green, blue ones as they are",
         "<fillcolor=red>a <fillcolor=blue>b <fillcolor=red>c", "",
         "exchangefillcolors={red green}", nullptr,
         "q\n0 0.5 0 rg\nBT\n/F0 10 Tf\n0 0 1 rg\n0 0.5 0 rg\nET\nQ\n"},
        {"an underline in the run's colour", "<fillcolor=red underline=true>a <underline=false>b",
         "", "", nullptr, "q\n1 0 0 rg\nq\n0.73 w\nQ\nBT\n/F0 10 Tf\nET\nQ\n"},
        {"simulated bold strokes in the fill colour under a save level of its own",
         "<fillcolor=red>a <fakebold=true>b <fakebold=false>c", "", "", nullptr,
         "q\n1 0 0 rg\nBT\n/F0 10 Tf\nET\nq\n1 0 0 RG\n0.4 w\nBT\n/F0 9.6 Tf\n2 Tr\n"
         "0.4 Tc\nET\nQ\nBT\n/F0 10 Tf\n0 Tr\n0 Tc\nET\nQ\n"},
        {"text state changes and their way back; word spacing goes into the strings",
         "<charspacing=1>a <charspacing=0>b <horizscaling=150%>c <horizscaling=100%>d "
         "<textrise=2>e <textrise=0>f <wordspacing=3>g h",
         "", "", nullptr,
         "q\nBT\n/F0 10 Tf\n1 Tc\n0 Tc\n150 Tz\n100 Tz\n2 Ts\n0 Ts\nET\nQ\n"},
        {"leaders in their own colours between the runs' blue",
         "<fillcolor=blue>Intro<leader={text=. fillcolor=red}>\t7"
         "<leader={text=. fillcolor=blue}>\t8",
         "ruler={100 200} tabalignment={left left} hortabmethod=ruler", "", nullptr,
         "q\n0 0 1 rg\nBT\n/F0 10 Tf\n1 0 0 rg\n0 0 1 rg\nET\nQ\n"},
        {"the client's blue between two fits: the next fit sets its red again",
         "<fillcolor=red>a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j "
         "k l m n o p q r s t u v w x y z a b c d e f g h i j k l m n o p q r s t u v w x y z",
         "", "",
         [](PDF *q)
         {
             PDF_setcolor(q, "fill", "rgb", 0, 0, 1, 0);
             // The rectangle and its fill do not show in the expected string, which holds only the
             // "0 0 1 rg" of the colour call between the two fits.
             PDF_rect(q, 400, 400, 10, 10);
             PDF_fill(q);
         },
         "q\n1 0 0 rg\nBT\n/F0 10 Tf\nET\nQ\n0 0 1 rg\nq\n1 0 0 rg\nBT\n/F0 10 Tf\nET\nQ\n"},
    };
    int row = 0;
    for (const RunCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Failed expectations do not end the loop, so one run reports every differing row.
        std::string got = FitOps(c, row++);
        EXPECT_EQ(c.ops, got);
    }
}

} // namespace
