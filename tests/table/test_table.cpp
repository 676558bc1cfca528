// Tables of text-line cells: cells and their checks, column widths, fitting chunks of rows
// over several boxes with header and footer rows, return strings, information, grid lines and
// deletion, read back by pdftotext, qpdf and both renderers.
#include <stdio.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../graphics/gfx_test_util.h"

namespace vtest
{
namespace
{

// The text of a page as pdftotext -layout lays it out.
std::string Layout(const std::string &pdf, int page = 1)
{
    // The page number goes in as both the first and the last page, so only that page is extracted,
    // and the closing dash sends the text to standard output. The command's result is not looked
    // at here: a run that printed nothing shows up as missing lines in the caller's checks.
    std::string out;
    RunCommand("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) +
                   " " + ShellQuote(pdf) + " -",
               &out);
    return out;
}

// The non-empty lines of a text with runs of spaces squeezed to one.
std::vector<std::string> Lines(const std::string &s)
{
    // A blank is not written when it is read but remembered in a flag and written before the next
    // visible character. Runs of blanks thus shrink to one, and blanks at the end of a line
    // vanish. A line "  Name    Quantity  " becomes "Name Quantity".
    std::vector<std::string> lines;
    std::string cur;
    bool space = false;
    // The added line break closes the last line of a text that does not end in one, so no flush is
    // needed after the loop.
    for (char ch : s + "\n")
    {
        // A form feed ends a line too, because pdftotext writes one after each page. Left in the
        // text it would stick to the first word that follows.
        if (ch == '\n' || ch == '\f')
        {
            if (!cur.empty())
                lines.push_back(cur);
            cur.clear();
            space = false;
            continue;
        }
        if (ch == ' ')
        {
            // Blanks before the first visible character of a line set no flag, which drops the
            // indentation that -layout uses to show columns.
            space = !cur.empty();
            continue;
        }
        if (space)
            cur += ' ';
        space = false;
        cur += ch;
    }
    return lines;
}

// A text without its spaces and line breaks: qpdf's JSON in one line to search.
std::string Squeezed(const std::string &s)
{
    // Blanks inside string values go as well, so a pattern searched in the result must itself be
    // written without blanks. Only blanks and line breaks are dropped; a backslash escape such as
    // the two characters \n in a JSON string stays.
    std::string out;
    for (char ch : s)
        if (ch != ' ' && ch != '\n')
            out += ch;
    return out;
}

// Fixture for tests that follow one course: begin a document, add cells, fit the table, query it,
// end the document and read the file back with other tools. Queries need the table handle and so
// come before its deletion, while reading back needs the finished file and so comes after End.
struct TableTest : DocTest
{
    // The document being written, which End checks and most tests read back. Begin sets it anew.
    // Tests that give up a document after an expected error clear it, as no finished file stands
    // behind it then.
    std::string path;
    std::vector<std::string> written; // every file begun, removed when the test passes

    // A document without a page yet.
    void BeginDocument(const std::string &suffix = "")
    {
        // The running test's name in the file name keeps the files of different tests apart. A
        // test that begins several documents must pass a different suffix for each, or a later one
        // overwrites the file of an earlier one.
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = Path("table_" + std::string(info->name()) + suffix + ".pdf");
        written.push_back(path);
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller's
        // following steps still run.
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    }
    void Begin(const std::string &suffix = "")
    {
        // The page is 595 by 842 units, A4 in points. The height matters to the checks further
        // down: page coordinates count up from the bottom and pdftotext's word boxes count down
        // from the top, so a height y on the page is compared as 842 - y.
        BeginDocument(suffix);
        PDF_begin_page_ext(p, 595, 842, "");
    }
    void NewPage()
    {
        // The old page must be ended before the next one begins. A test that calls this after its
        // last fit leaves an empty page at the end of the file, which is why such tests read back
        // only the pages they counted.
        PDF_end_page_ext(p, "");
        PDF_begin_page_ext(p, 595, 842, "");
    }
    void End()
    {
        // Needs an open page. The file is checked only after the document has ended, since until
        // then it may be incomplete. Tests that began with BeginDocument and ended their last page
        // themselves must end the document themselves too.
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(path);
    }
    void TearDown() override
    {
        // Files of a failed test stay on disk so that they can be looked at. This runs before the
        // base class's own clean-up.
        if (!HasFailure())
            for (const std::string &f : written)
                remove(f.c_str());
        DocTest::TearDown();
    }
    // Renders page 1 with both renderers and runs `check` on each image.
    template <typename F> void CheckRenderings(const std::string &stem, F &&check)
    {
        // Call this after the document has ended, because the renderers read the finished file.
        // The check runs once for each image, with the image's file name in the trace, so a
        // failure tells which renderer differs. An image that cannot be read ends the loop early
        // and stays on disk.
        std::vector<std::string> files;
        ASSERT_TRUE(RenderWithBoth(path, Path(stem), &files));
        for (const std::string &file : files)
        {
            SCOPED_TRACE(file);
            Image img;
            ASSERT_TRUE(ReadPpm(file, &img));
            check(img);
            remove(file.c_str());
        }
    }

    // Runs each case of a table of error rows in a document of its own (begun by `begin`):
    // the error number and, where given, the message.
    template <typename Fixture, typename Case, size_t N>
    static void ExpectErrors(Fixture *f, const Case (&cases)[N], void (*begin)(Fixture *))
    {
        // Each case gets a document of its own, as a raised error leaves the current one
        // unfinished. The calls under test run inside Errnum, which hands back the error number
        // and fills the message; the message is printed along with a wrong number, since it
        // usually tells which other check answered first.
        for (const Case &c : cases)
        {
            SCOPED_TRACE(c.name);
            begin(f);
            std::string msg;
            EXPECT_EQ(c.expected, f->Errnum([&] { c.run(f); }, &msg)) << msg;
            // A null message means that only the error number is checked for this case.
            if (c.message != nullptr)
            {
                EXPECT_EQ(c.message, msg);
            }
            f->path.clear();
        }
    }

    // A plain buffer: a raise unwinds this frame without running destructors.
    int Cell(int tbl, int col, int row, const char *text, const char *opts = "")
    {
        // The caller's options come after the font list, so a second fittextline among them
        // replaces the default one. The fixed part takes 62 characters, which leaves 449 for the
        // caller's options; snprintf cuts off anything longer, so long lists must be passed to
        // PDF_add_table_cell directly.
        char list[512];
        snprintf(list, sizeof list, "fittextline={fontname=Helvetica encoding=winansi fontsize=10} %s",
                 opts);
        // A table handle of -1 starts a new table, and the returned handle goes into the next
        // call. Tests chain the calls this way and check the handle once after the last cell. With
        // errorpolicy=return a refused cell gives -1, so that result must not be fed into the
        // chain.
        return PDF_add_table_cell(p, tbl, col, row, text, 0, list);
    }
    // Fits a table of `nrows` rows in column 1 whose cell at `row` spans `span` rows; column 2
    // fills the rows the span leaves.
    const char *FitSpanned(int nrows, int row, int span, const char *fitopts)
    {
        // The buffer holds the 8 characters of the option name and its equals sign, up to 11 for
        // an int and the closing zero byte.
        char opts[32];
        snprintf(opts, sizeof opts, "rowspan=%d", span);
        int t = -1;
        for (int r = 1; r <= nrows; ++r)
        {
            // Rows below the start of the span get no cell in column 1, because a cell there would
            // be refused as an overlap. With 5 rows, row 2 and a span of 2, column 1 has cells in
            // rows 1, 2, 4 and 5 and column 2 in rows 1 to 5.
            if (r <= row || r >= row + span)
                t = Cell(t, 1, r, "x", r == row ? opts : "");
            t = Cell(t, 2, r, "y");
        }
        return PDF_fit_table(p, t, 50, 50, 300, 800, fitopts);
    }
    // Queries `keyword` of a fitted table of three columns and two rows.
    void InfoOfThreeByTwo(const char *keyword)
    {
        int t = -1;
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 3; ++c)
                t = Cell(t, c, r, "x");
        PDF_fit_table(p, t, 0, 0, 500, 500, "");
        PDF_info_table(p, t, keyword);
    }
};

TEST_F(TableTest, ThreeColumnsReadBackInRowOrderWithFixedPercentAndAutoWidths)
{
    struct Case
    {
        const char *name;
        const char *w1, *w2; // colwidth options of columns 1 and 2; column 3 is automatic
        // A negative value stands for a column without a fixed width; the expected distance is
        // then measured from the text itself.
        double width1;       // expected x distance of column 2 from column 1
    };
    const Case cases[] = {
        {"fixed", "colwidth=150", "colwidth=120", 150},
        {"auto", "", "", -1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        Begin(c.name);
        int t = -1;
        const char *rows[3][3] = {
            {"Name", "Quantity", "Price"}, {"Apples", "12", "3.50"}, {"Pears", "7", "2.25"}};
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
            {
                // Only the cells of the first row carry a width. It holds for the whole column, so
                // the rows below need no colwidth of their own.
                std::string opts = "margin=4 ";
                if (r == 0 && col == 0)
                    opts += c.w1;
                if (r == 0 && col == 1)
                    opts += c.w2;
                t = Cell(t, col + 1, r + 1, rows[r][col], opts.c_str());
                ASSERT_GE(t, 0) << PDF_get_errmsg(p);
            }
        EXPECT_STREQ("_stop", PDF_fit_table(p, t, 50, 500, 545, 800, "showgrid"));
        EXPECT_EQ(3, PDF_info_table(p, t, "rowcount"));
        double x0 = PDF_info_table(p, t, "xvertline0"), x1 = PDF_info_table(p, t, "XVERTLINE1");
        EXPECT_DOUBLE_EQ(50, x0);
        if (c.width1 > 0)
        {
            EXPECT_DOUBLE_EQ(c.width1, x1 - x0);
            EXPECT_DOUBLE_EQ(50 + 150 + 120, PDF_info_table(p, t, "xvertline2"));
        }
        else
        {
            // automatic: the widest line plus both margins
            double w = PDF_info_textline(p, "Apples", 0, "width",
                                         "fontname=Helvetica encoding=winansi fontsize=10");
            // "Apples" is the widest of the three texts in column 1, and the margin of 4 on each
            // side adds 8. This comparison has a tolerance because the width is measured by a
            // separate call, while the fixed widths above must come out exactly.
            EXPECT_NEAR(w + 8, x1 - x0, 0.01);
        }
        // The box starts at x 50, so the x of the instance's right corner less 50 must equal the
        // sum of the column widths.
        EXPECT_DOUBLE_EQ(PDF_info_table(p, t, "x3") - 50, PDF_info_table(p, t, "tablewidth"));
        PDF_delete_table(p, t, "");
        End();
        std::vector<std::string> lines = Lines(Layout(path));
        ASSERT_EQ(3u, lines.size()) << Layout(path);
        EXPECT_EQ("Name Quantity Price", lines[0]);
        EXPECT_EQ("Apples 12 3.50", lines[1]);
        EXPECT_EQ("Pears 7 2.25", lines[2]);
    }
}

TEST_F(TableTest, PercentWidthsAndSpansShareTheBox)
{
    Begin();
    // The heading spans two columns, yet its 25% does not describe both together: column 1 alone
    // gets a quarter of the box. Column 2 has its own 25% from the cell "b" in the next row.
    int t = Cell(-1, 1, 1, "Wide heading", "colspan=2 colwidth=25%");
    t = Cell(t, 3, 1, "Right", "colwidth=50%");
    t = Cell(t, 1, 2, "a");
    t = Cell(t, 2, 2, "b", "colwidth=25%");
    t = Cell(t, 3, 2, "c");
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 100, 600, 500, 800, ""));
    // The box is 400 wide, from 100 to 500. Column 1 takes 25% and ends at 200, column 2 takes 25%
    // and ends at 300, and column 3 takes 50% and ends at the right side of the box. Percentages
    // are measured against the box and not against the width of the texts.
    EXPECT_DOUBLE_EQ(100, PDF_info_table(p, t, "xvertline0"));
    EXPECT_DOUBLE_EQ(200, PDF_info_table(p, t, "xvertline1"));
    EXPECT_DOUBLE_EQ(300, PDF_info_table(p, t, "xvertline2"));
    EXPECT_DOUBLE_EQ(500, PDF_info_table(p, t, "xvertline3"));
    End();
    std::vector<std::string> lines = Lines(Layout(path));
    ASSERT_EQ(2u, lines.size()) << Layout(path);
    EXPECT_EQ("Wide heading Right", lines[0]);
    EXPECT_EQ("a b c", lines[1]);
}

TEST_F(TableTest, SpanningCellsAndAlignmentPlaceTextInTheirBoxes)
{
    Begin();
    // 100 x 20 cells from (50, 800), margins 4
    int t = Cell(-1, 1, 1, "Top", "rowspan=2 colwidth=100 rowheight=20 margin=4");
    t = Cell(t, 2, 1, "R1", "colwidth=100 margin=4");
    t = Cell(t, 2, 2, "R2", "rowheight=20 margin=4");
    // an own fittextline list replaces the helper's font
    t = Cell(t, 1, 3, "Wide",
             "colspan=2 rowheight=20 margin=4 fittextline={fontname=Helvetica encoding=winansi "
             "fontsize=10 position={right bottom}}");
    t = Cell(t, 3, 3, "Left",
             "colwidth=100 margin=4 fittextline={fontname=Helvetica encoding=winansi "
             "fontsize=10 position={left center}}");
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 50, 500, 350, 800, "showgrid"));
    // Rows of 20 counted down from 800 put the horizontal lines at 780, 760 and 740. The expected
    // positions below all follow from these and from the vertical lines at 50, 150, 250 and 350.
    EXPECT_DOUBLE_EQ(780, PDF_info_table(p, t, "yhorline1"));
    End();
    // Words are stored under their text, so the five texts must differ from one another. Five
    // entries then show that each cell was drawn and that nothing else was.
    std::map<std::string, PdfWord> at;
    for (const PdfWord &w : PdfToTextWords(path))
        at[w.text] = w;
    ASSERT_EQ(5u, at.size());
    // the spanning cell's text is centred on the line between the rows it spans
    EXPECT_NEAR(842 - 780, (at["Top"].y0 + at["Top"].y1) / 2, 1.5);
    // Column 1 runs from 50 to 150 and column 2 from 150 to 250, so text centred in them has its
    // middle at 100 and 200.
    EXPECT_NEAR(100, (at["Top"].x0 + at["Top"].x1) / 2, 0.5);
    EXPECT_NEAR(200, (at["R1"].x0 + at["R1"].x1) / 2, 0.5);
    // right and bottom of the two columns it spans, inside the margins: the baseline on the
    // inner box, the descender below it
    EXPECT_NEAR(246, at["Wide"].x1, 0.5);
    // Row 3 ends at 740 and its margin puts the inner box's lower side at 744, which is 98 from
    // the top of the page. The word's box has to end between 97.5 and 100.6 there: at the baseline
    // or a little below it, as far as the descender reaches.
    EXPECT_GT(at["Wide"].y1, 842 - 744 - 0.5);
    EXPECT_LT(at["Wide"].y1, 842 - 744 + 2.6);
    EXPECT_NEAR(254, at["Left"].x0, 0.5);
    // "Top" is read between "R1" and "R2" because it stands at the height of the line between
    // those two rows.
    EXPECT_EQ((std::vector<std::string>{"R1", "Top", "R2", "Wide Left"}), Lines(Layout(path)));
}

TEST_F(TableTest, OverlappingCellIsRefusedWithBothMessagesAndLeavesTableUnchanged)
{
    Begin();
    int t = Cell(-1, 1, 1, "one", "colspan=2");
    ASSERT_GE(t, 0);
    // With errorpolicy=return the refused cell gives -1 and the error number and message can be
    // asked for afterwards; without the option, as in the two later parts of this test, the same
    // conflict is raised. In the message a span is written with an underscore, so 2_3 means
    // columns 2 to 3.
    EXPECT_EQ(-1, Cell(t, 2, 1, "two", "colspan=2 errorpolicy=return"));
    EXPECT_EQ(3400, PDF_get_errnum(p));
    EXPECT_STREQ("Cell in column(s) 2_3 and row(s) 1: Overlaps cell in column(s) 1_2 and row(s) 1",
                 PDF_get_errmsg(p));
    // the table still has its one cell in two columns
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 50, 700, 300, 800, ""));
    EXPECT_EQ(1, PDF_info_table(p, t, "rowcount"));
    EXPECT_LT(PDF_info_table(p, t, "xvertline2"), 300.0 + 1e-9);
    End();
    EXPECT_EQ(std::vector<std::string>{"one"}, Lines(Layout(path)));

    // A second document for the raised form of the error. It is not ended, hence no path is kept
    // for reading it back.
    Begin("2");
    path.clear();
    std::string msg;
    int t2 = -1;
    EXPECT_EQ(3400, Errnum(
                        [&] {
                            t2 = Cell(-1, 1, 1, "x", "rowspan=3");
                            Cell(t2, 1, 3, "y");
                        },
                        &msg));
    EXPECT_EQ("Cell in column(s) 1 and row(s) 3: Overlaps cell in column(s) 1 and row(s) 1_3", msg);

    // the search must also reach cells added after a lower row, and name the first one added
    Begin("3");
    path.clear();
    int t3 = -1;
    EXPECT_EQ(3400, Errnum(
                        [&] {
                            t3 = Cell(-1, 2, 5, "late");
                            t3 = Cell(t3, 1, 2, "x", "rowspan=4");
                            t3 = Cell(t3, 2, 1, "y");
                            // The new cell covers rows 1 to 5 of both columns and so runs into all
                            // three cells already there. "y" in row 1 would be met first when
                            // going down the rows, but the message must name "late" in row 5,
                            // which was added before the others.
                            Cell(t3, 1, 1, "z", "colspan=2 rowspan=5");
                        },
                        &msg));
    EXPECT_EQ("Cell in column(s) 1_2 and row(s) 1_5: Overlaps cell in column(s) 2 and row(s) 5", msg);
}

TEST_F(TableTest, RowsSplitOverBoxesWithRepeatedHeaderAndFooter)
{
    Begin();
    // The table has 32 rows: the header, 30 body rows and the footer. With ten body rows to a box
    // it needs exactly three boxes, and the last one is full too, so the same checks hold for each
    // page.
    int t = Cell(-1, 1, 1, "Head", "rowheight=20");
    char buf[32];
    for (int r = 2; r <= 31; ++r)
    {
        snprintf(buf, sizeof buf, "row%02d", r - 1);
        t = Cell(t, 1, r, buf, "rowheight=20");
    }
    t = Cell(t, 1, 32, "Foot", "rowheight=20");
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    // twelve rows fit a box of 240: the header, ten body rows and the footer
    std::vector<std::string> results;
    // Five rounds are more than the table needs. The bound keeps a fit that reports "_boxfull" for
    // ever from hanging the test, and the comparison of the collected results after the loop then
    // fails.
    for (int i = 0; i < 5; ++i)
    {
        const char *r = PDF_fit_table(p, t, 50, 500, 300, 740, "header=1 footer=1");
        results.push_back(r);
        // The row count of an instance includes the repeated header and footer: 1 + 10 + 1. The
        // first body row is counted in the whole table, where row 1 is the header, which gives 2,
        // 12 and 22 for the three boxes.
        EXPECT_EQ(12, PDF_info_table(p, t, "rowcount"));
        EXPECT_EQ(2 + 10 * i, PDF_info_table(p, t, "firstbodyrow"));
        if (results.back() == "_stop")
            break;
        NewPage();
    }
    EXPECT_EQ((std::vector<std::string>{"_boxfull", "_boxfull", "_stop"}), results);
    // finished: one more call returns "_stop" and draws nothing
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 50, 500, 300, 740, "header=1 footer=1"));
    End();
    for (int page = 1; page <= 3; ++page)
    {
        SCOPED_TRACE(page);
        std::vector<std::string> lines = Lines(Layout(path, page));
        ASSERT_EQ(12u, lines.size()) << Layout(path, page);
        EXPECT_EQ("Head", lines.front());
        EXPECT_EQ("Foot", lines.back());
        // Body rows are numbered from 1 in their text, so page 2 has to show row11 straight after
        // the header and row20 straight before the footer.
        snprintf(buf, sizeof buf, "row%02d", 10 * (page - 1) + 1);
        EXPECT_EQ(buf, lines[1]);
        snprintf(buf, sizeof buf, "row%02d", 10 * page);
        EXPECT_EQ(buf, lines[10]);
    }
}

TEST_F(TableTest, RewindRepeatsTheLastChunkOrStartsAnew)
{
    // Rows of 20 in a box of 200 make chunks of ten, so the 25 rows split into 1 to 10, 11 to 20
    // and 21 to 25.
    Begin();
    char buf[32];
    int t = -1;
    for (int r = 1; r <= 25; ++r)
    {
        snprintf(buf, sizeof buf, "row%02d", r);
        t = Cell(t, 1, r, buf, "rowheight=20 colwidth=100 repeatcontent=false");
    }
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    // ten rows a box: a blind chunk, placed for real with rewind=-1; the next chunk goes on;
    // rewind=1 starts again with a new layout; after "_stop" rewind=-1 repeats the last chunk
    struct Step
    {
        const char *opts;
        const char *result;
        // The first body row that the instance must report; a repeated chunk reports the same row
        // again.
        int first;
        // Tells whether the step draws something and so gets a page of its own. It is false for
        // the blind fit and for the plain call after "_stop", which must leave the page empty for
        // the next step.
        bool page;
    } steps[] = {
        {"blind", "_boxfull", 1, false},   {"rewind=-1", "_boxfull", 1, true},
        {"", "_boxfull", 11, true},        {"rewind=1", "_boxfull", 1, true},
        {"", "_boxfull", 11, true},        {"", "_stop", 21, true},
        {"", "_stop", 21, false},          {"rewind=-1", "_stop", 21, true},
    };
    // First rows of the chunks in page order: the steps above give 1, 11, 1, 11, 21 and 21. The
    // text of page i + 1 is compared with entry i, so a step that drew without being expected to
    // would leave too many lines on a page.
    std::vector<int> pages;
    for (const Step &s : steps)
    {
        SCOPED_TRACE(s.opts);
        EXPECT_STREQ(s.result, PDF_fit_table(p, t, 50, 500, 300, 700, s.opts));
        EXPECT_EQ(s.first, PDF_info_table(p, t, "firstbodyrow"));
        if (s.page)
        {
            pages.push_back(s.first);
            NewPage();
        }
    }
    End();
    for (size_t i = 0; i < pages.size(); ++i)
    {
        SCOPED_TRACE(i);
        std::vector<std::string> lines = Lines(Layout(path, static_cast<int>(i) + 1));
        ASSERT_FALSE(lines.empty());
        snprintf(buf, sizeof buf, "row%02d", pages[i]);
        EXPECT_EQ(buf, lines.front()) << Layout(path, static_cast<int>(i) + 1);
        // The chunk that starts with row 21 holds the last 5 of the 25 rows; the others are full
        // with ten.
        EXPECT_EQ(pages[i] == 21 ? 5u : 10u, lines.size());
    }
}

TEST_F(TableTest, ReturnStringEndsTheChunkAndARowTooTallForAnyBoxStops)
{
    Begin();
    int t = -1;
    for (int r = 1; r <= 6; ++r)
        t = Cell(t, 1, r, "line", r == 2 ? "rowheight=20 return=section" : "rowheight=20");
    EXPECT_STREQ("section", PDF_fit_table(p, t, 50, 400, 300, 800, ""));
    EXPECT_EQ(2, PDF_info_table(p, t, "lastbodyrow"));
    // The information call can return only a number, so it gives the index of a string, which
    // PDF_get_string turns into the text.
    EXPECT_EQ("section", std::string(PDF_get_string(p, (int) PDF_info_table(p, t, "returnreason"), "")));
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 50, 400, 300, 800, ""));
    EXPECT_EQ(3, PDF_info_table(p, t, "firstbodyrow"));
    EXPECT_EQ(6, PDF_info_table(p, t, "lastbodyrow"));

    // a box lower than the row: "_error" under errorpolicy=return, the row stays next
    int u = Cell(-1, 1, 1, "tall", "rowheight=100");
    EXPECT_STREQ("_error", PDF_fit_table(p, u, 50, 100, 300, 150, "errorpolicy=return"));
    EXPECT_EQ(3425, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_table(p, u, 50, 100, 300, 300, ""));
    End();
}

TEST_F(TableTest, ErrorRows)
{
    // Each row of the list raises one error inside run; the lambdas capture nothing and get the
    // fixture as their argument. A case must fail with exactly the check it names, so its table is
    // valid in all other respects.
    struct Case
    {
        const char *name;
        int expected;
        const char *message; // null: not compared
        std::function<void(TableTest *)> run;
    };
    // Cases with FitSpanned depend on the row arithmetic. Of 3 rows, a header of 2 and a footer of
    // 2 overlap, while 1 and 2 meet and leave no body row. Of 5 rows, a cell in rows 2 and 3
    // leaves a header of 2 rows, and a cell in rows 3 and 4 enters a footer of 2 rows, which
    // begins at row 4.
    const Case cases[] = {
        {"info before the first fit", 3423,
         "Table info not available (a table instance was not created yet)",
         [](TableTest *T) { PDF_info_table(T->p, T->Cell(-1, 1, 1, "a"), "rowcount"); }},
        {"cell after fitting", 3418,
         "No more table cells can be added (table fitting has started)",
         [](TableTest *T) {
             // The fit fixes the layout of the table, so the cell in the new row 2 comes too late
             // even though its place is free.
             int t = T->Cell(-1, 1, 1, "a");
             PDF_fit_table(T->p, t, 0, 0, 500, 500, "");
             T->Cell(t, 1, 2, "b");
         }},
        {"header as many as the rows", 3410,
         "Number of header rows must be less than number of table rows (2)",
         [](TableTest *T) {
             // The message gives the number of rows, 2. A header must leave at least one row over.
             int t = T->Cell(-1, 1, 1, "a");
             t = T->Cell(t, 1, 2, "b");
             PDF_fit_table(T->p, t, 0, 0, 500, 500, "header=2");
         }},
        {"header and footer overlap", 3412, "Header overlaps footer",
         [](TableTest *T) { T->FitSpanned(3, 1, 1, "header=2 footer=2"); }},
        {"header and footer meet", 3416, "No free row between header and footer",
         [](TableTest *T) { T->FitSpanned(3, 1, 1, "header=1 footer=2"); }},
        {"header cell reaching into the body", 3413,
         "Header contains a cell starting in row 2 only partially",
         [](TableTest *T) { T->FitSpanned(5, 2, 2, "header=2"); }},
        {"header cell reaching into the footer", 3413,
         "Header contains a cell starting in row 1 only partially",
         [](TableTest *T) { T->FitSpanned(3, 1, 3, "header=1 footer=1"); }},
        {"body cell reaching into the footer", 3414,
         "Footer contains a cell starting in row 3 only partially",
         [](TableTest *T) { T->FitSpanned(5, 3, 2, "header=1 footer=2"); }},
        {"column beyond the grid", 1106, "Integer parameter 'column' has bad value 65536",
         [](TableTest *T) { T->Cell(-1, 65536, 1, "a"); }},
        {"span beyond the grid", 1106, "Integer parameter 'rowspan' has bad value 65535",
         [](TableTest *T) { T->Cell(-1, 1, 2, "a", "rowspan=65535"); }},
        {"row 0", 1106, "Integer parameter 'row' has bad value 0",
         [](TableTest *T) { T->Cell(-1, 1, 0, "a"); }},
        {"margins of 100%", 3405,
         "Cell in column(s) 1 and row(s) 1: Sum of left and right cell margin >= 100%",
         [](TableTest *T) { T->Cell(-1, 1, 1, "a", "margin=50%"); }},
        {"top and bottom margins", 3406,
         "Cell in column(s) 1 and row(s) 1: Sum of bottom and top cell margin >= 100%",
         [](TableTest *T) { T->Cell(-1, 1, 1, "a", "margintop=60% marginbottom=40%"); }},
        {"return with underscore", 3403,
         "Cell in column(s) 1 and row(s) 1: Return string '_x' must not start with an "
         "underscore character '_'",
         [](TableTest *T) { T->Cell(-1, 1, 1, "a", "return=_x"); }},
        {"length after percent", 3402,
         "Cell in column(s) 2 and row(s) 1: Column width must be defined as percentage of table "
         "width",
         [](TableTest *T) { T->Cell(T->Cell(-1, 1, 1, "a", "colwidth=30%"), 2, 1, "b", "colwidth=100"); }},
        {"percent after length", 3401,
         "Cell in column(s) 2 and row(s) 1: Column width must be defined in user units",
         [](TableTest *T) { T->Cell(T->Cell(-1, 1, 1, "a", "colwidth=100"), 2, 1, "b", "colwidth=30%"); }},
        {"table 2.5 times too wide", 3424,
         "Calculated table width 1250 too large (> 500, shrinking 40%)",
         [](TableTest *T) {
             // 500 / 1250 is 40%, below the limit of 50% that applies when no horshrinklimit is
             // given.
             PDF_fit_table(T->p, T->Cell(-1, 1, 1, "a", "colwidth=1250"), 0, 0, 500, 500, "");
         }},
        {"area beyond the columns", 3419, "Option 'area' has bad keyword 'col6' (column number > 5)",
         [](TableTest *T) {
             // A single cell in column 5 gives the table five columns; the four before it need no
             // cells. Column 6 is therefore the first that does not exist.
             int t = T->Cell(-1, 5, 1, "a");
             PDF_fit_table(T->p, t, 0, 0, 500, 500, "fill={{area=col6 fillcolor=red}}");
         }},
        {"line beyond the rows", 3420, "Option 'line' has bad keyword 'hor3' (row number > 2)",
         [](TableTest *T) {
             // The only cell sits in row 2, so the table has two rows and hor2 is its lowest line.
             int t = T->Cell(-1, 1, 2, "a");
             PDF_fit_table(T->p, t, 0, 0, 500, 500, "stroke={{line=hor3}}");
         }},
        {"numbered line without its number", 1414, "Option 'line' has bad keyword 'hor'",
         [](TableTest *T) {
             PDF_fit_table(T->p, T->Cell(-1, 1, 1, "a"), 0, 0, 500, 500, "stroke={{line=hor}}");
         }},
        {"plain area with a number", 1414, "Option 'area' has bad keyword 'table2'",
         [](TableTest *T) {
             PDF_fit_table(T->p, T->Cell(-1, 1, 1, "a"), 0, 0, 500, 500,
                           "fill={{area=table2 fillcolor=red}}");
         }},
        {"join group with a gap", 3415, "Joint group 'A' is not contiguous",
         [](TableTest *T) {
             // Rows 1, 2 and 4 name the group and row 3 does not, which leaves the gap.
             int t = -1;
             for (int r = 1; r <= 4; ++r)
                 t = T->Cell(t, 1, r, "x", r == 3 ? "" : "rowjoingroup=A");
             PDF_fit_table(T->p, t, 0, 0, 500, 500, "");
         }},
        {"two return strings in a join group", 3417,
         "Return string not allowed within a joint group",
         [](TableTest *T) {
             // Rows 2 and 3 of the group ask for a return. A chunk ending after row 2 would tear
             // apart rows that have to stay in one box.
             int t = -1;
             for (int r = 1; r <= 3; ++r)
                 t = T->Cell(t, 1, r, "x", r == 1 ? "rowjoingroup=A" : "rowjoingroup=A return=r");
             PDF_fit_table(T->p, t, 0, 0, 500, 500, "");
         }},
        {"inner cell too small", 3421,
         "Size of inner cell at column 1 and row 1 too small (0.000500 x 7.180000)",
         [](TableTest *T) {
             // The margins are zero, so the inner cell is as wide as its column, 0.0005. The
             // height was not given and comes from the text line: 7.18 is 718 thousandths of the
             // font size 10.
             PDF_fit_table(T->p, T->Cell(-1, 1, 1, "a", "colwidth=0.0005"), 0, 0, 500, 500, "");
         }},
        {"area without colour", 1428, "Required option 'fillcolor' is missing",
         [](TableTest *T) {
             PDF_fit_table(T->p, T->Cell(-1, 1, 1, "a"), 0, 0, 500, 500, "fill={{area=table}}");
         }},
        {"text line without font", 2238, nullptr,
         [](TableTest *T) { PDF_add_table_cell(T->p, -1, 1, 1, "a", 0, "fittextline={fontsize=10}"); }},
        {"no such textflow", 1434, "Option 'textflow' has bad Textflow handle 7",
         [](TableTest *T) { T->Cell(-1, 1, 1, "", "textflow=7"); }},
        {"no such graphic", 1434, "Option 'graphics' has bad graphics handle 0",
         [](TableTest *T) { T->Cell(-1, 1, 1, "a", "graphics=0"); }},
        {"caption without its box", 1428, "Table caption: Required option 'fitbox' is missing",
         [](TableTest *T) {
             PDF_fit_table(T->p, T->Cell(-1, 1, 1, "a"), 0, 0, 500, 500, "caption={text=x}");
         }},
        {"unknown info key", 1110, "String parameter 'keyword' has bad value 'nosuchkey'",
         [](TableTest *T) { T->InfoOfThreeByTwo("nosuchkey"); }},
        {"column line beyond the last column", 1110,
         "String parameter 'keyword' has bad value 'xvertline4'",
         [](TableTest *T) { T->InfoOfThreeByTwo("xvertline4"); }},
        {"column line without its number", 1110,
         "String parameter 'keyword' has bad value 'xvertline'",
         [](TableTest *T) { T->InfoOfThreeByTwo("xvertline"); }},
        {"row line beyond the last row", 1110,
         "String parameter 'keyword' has bad value 'yhorline3'",
         [](TableTest *T) { T->InfoOfThreeByTwo("yhorline3"); }},
        {"number on a key without one", 1110,
         "String parameter 'keyword' has bad value 'rowcount2'",
         [](TableTest *T) { T->InfoOfThreeByTwo("rowcount2"); }},
        {"empty info key", 1100, "Parameter 'keyword' is empty",
         [](TableTest *T) { T->InfoOfThreeByTwo(""); }},
        {"deleted table", 1118, nullptr,
         [](TableTest *T) {
             // The client still holds the number, but it no longer stands for a table.
             int t = T->Cell(-1, 1, 1, "a");
             PDF_delete_table(T->p, t, "");
             PDF_fit_table(T->p, t, 0, 0, 500, 500, "");
         }},
    };
    // The fixture type is spelled out because it cannot be deduced from a lambda. With the type
    // given, the lambda converts to the function pointer that the helper takes, which works only
    // as long as it captures nothing.
    ExpectErrors<TableTest>(this, cases, [](TableTest *f) { f->Begin(); });
}

TEST_F(TableTest, CellsSpanningWithinHeaderOrFooterAreAccepted)
{
    Begin();
    // Six rows with two header and two footer rows leave rows 3 and 4 as the body. The three spans
    // cover rows 1 and 2, 5 and 6, and 3 and 4, so each lies wholly within one part; they are the
    // accepted counterparts of the cases refused with 3413 and 3414.
    EXPECT_STREQ("_stop", FitSpanned(6, 1, 2, "header=2 footer=2")) << PDF_get_errmsg(p);
    NewPage();
    EXPECT_STREQ("_stop", FitSpanned(6, 5, 2, "header=2 footer=2")) << PDF_get_errmsg(p);
    NewPage();
    EXPECT_STREQ("_stop", FitSpanned(6, 3, 2, "header=2 footer=2")) << PDF_get_errmsg(p);
    End();
    for (int page = 1; page <= 3; ++page)
    {
        std::string text = Layout(path, page);
        // Column 2 has a cell in each of the six rows, and column 1 lacks the one row that its
        // span covers. The letters can be counted in the raw text because the cells contain
        // nothing else.
        EXPECT_EQ(6, std::count(text.begin(), text.end(), 'y')) << text;
        EXPECT_EQ(5, std::count(text.begin(), text.end(), 'x')) << text;
    }
}

TEST_F(TableTest, ShrinkingWithinTheLimitAndLengthLimit)
{
    Begin();
    // 1.5 times too wide: shrunk to the box (factor 66.7%, above the 50% limit)
    int t = Cell(-1, 1, 1, "shrunk", "colwidth=300");
    t = Cell(t, 2, 1, "cells", "colwidth=450");
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 50, 700, 550, 800, ""));
    // The columns add up to 750 and the box is 500 wide: 500 / 750 = 66.667%. Column 1 shrinks
    // from 300 to 200 by the same factor, which puts its right line at 50 + 200 = 250.
    EXPECT_NEAR(66.667, PDF_info_table(p, t, "horshrinking"), 0.01);
    // the calculated width, not the shrunk one the box holds
    EXPECT_DOUBLE_EQ(750, PDF_info_table(p, t, "tablewidth"));
    EXPECT_DOUBLE_EQ(500, PDF_info_table(p, t, "objectwidth"));
    EXPECT_DOUBLE_EQ(250, PDF_info_table(p, t, "xvertline1"));
    // horshrinklimit as a length: the table may be at most 40 units wider than the box
    int u = Cell(-1, 1, 1, "x", "colwidth=530");
    EXPECT_STREQ("_stop", PDF_fit_table(p, u, 50, 500, 550, 600, "horshrinklimit=40"));
    int v = Cell(-1, 1, 1, "y", "colwidth=545");
    EXPECT_STREQ("_error", PDF_fit_table(p, v, 50, 300, 550, 400, "horshrinklimit=40 errorpolicy=return"));
    EXPECT_EQ(3424, PDF_get_errnum(p));
    // debugshow logs the error and shrinks beyond the limit
    int w = Cell(-1, 1, 1, "z", "colwidth=1250");
    EXPECT_STREQ("_stop", PDF_fit_table(p, w, 50, 100, 550, 200, "debugshow"));
    EXPECT_NEAR(40, PDF_info_table(p, w, "horshrinking"), 1e-9);
    End();
    // The text "y" is missing because the fit that returned "_error" must draw nothing.
    EXPECT_EQ((std::vector<std::string>{"shrunk cells", "x", "z"}), Lines(Layout(path)));
}

TEST_F(TableTest, GridLinesInBothRenderers)
{
    Begin();
    int t = Cell(-1, 1, 1, "", "colwidth=100 rowheight=50");
    t = Cell(t, 2, 1, "", "colwidth=100");
    t = Cell(t, 1, 2, "", "rowheight=50");
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    // empty cells (no text) still take their grid positions
    PDF_setlinewidth(p, 4);
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 100, 600, 400, 742, "showgrid"));
    End();
    CheckRenderings("grid", [&](const Image &img) {
        // Pixel counts y from the bottom, like the page; columns at x 100, 200, 300
        EXPECT_EQ("0 0 0", Pixel(img, 150, 742)) << "top edge";
        EXPECT_EQ("0 0 0", Pixel(img, 150, 692)) << "line between rows";
        EXPECT_EQ("0 0 0", Pixel(img, 150, 642)) << "bottom edge";
        EXPECT_EQ("0 0 0", Pixel(img, 200, 717)) << "line between columns";
        // This probe lies in row 2, where column 2 was given no cell: the grid is drawn around the
        // empty place as well.
        EXPECT_EQ("0 0 0", Pixel(img, 300, 667)) << "right edge";
        EXPECT_EQ("255 255 255", Pixel(img, 150, 717)) << "inside a cell";
        EXPECT_EQ("255 255 255", Pixel(img, 350, 717)) << "right of the table";
        EXPECT_EQ("255 255 255", Pixel(img, 150, 612)) << "below the table";
    });
}

TEST_F(TableTest, ShowCellsOutlinesInnerBoxesAndNotesEachCell)
{
    Begin();
    // The columns are 100, 100 and 200 wide in the box of 400. The spanning cell thus runs from
    // 200 to 500, and its inner box, less the margin of 10, from 210 to 490.
    int t = Cell(-1, 1, 1, "", "colwidth=100 rowheight=50 margin=10");
    // column 3 takes the rest of the box: 200
    t = Cell(t, 2, 1, "x", "colwidth=100 margin=10 colspan=2");
    t = Cell(t, 1, 2, "y", "rowheight=50 margin=10");
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    PDF_setlinewidth(p, 4);
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 100, 600, 500, 742, "showcells"));
    End();
    CheckRenderings("cells", [&](const Image &img) {
        // the inner box of cell 1 runs from (110, 702) to (190, 732), even though it is empty
        EXPECT_EQ("0 0 0", Pixel(img, 150, 732)) << "top of an inner box";
        EXPECT_EQ("0 0 0", Pixel(img, 110, 717)) << "left of an inner box";
        EXPECT_EQ("0 0 0", Pixel(img, 490, 717)) << "right of a spanning cell's inner box";
        EXPECT_EQ("255 255 255", Pixel(img, 150, 742)) << "cell edge outside the inner box";
        EXPECT_EQ("255 255 255", Pixel(img, 200, 717)) << "no grid line between cells";
    });
    // The patterns contain no blanks because the JSON has been squeezed before the search. The
    // note of cell 1 has a rectangle without area at the middle of its inner box: (110 + 190) / 2
    // = 150 and (702 + 732) / 2 = 717. In the contents a line break appears as the JSON escape,
    // which squeezing leaves alone.
    std::string json = ToolOutput("qpdf --json=1 --json-key=objects", path), js = Squeezed(json);
    // a note at the centre of each inner box, the empty cell's without contents
    for (const char *want :
         {"\"/T\":\"cell1\"", "\"/Contents\":\"col1,row1\"",
          "\"/Contents\":\"col2_3,colspan2,row1\\ntextline\"",
          "\"/Contents\":\"col1,row2\\ntextline\"", "\"/Rect\":[150,717,150,717]",
          "\"/Subtype\":\"/Square\""})
        EXPECT_NE(std::string::npos, js.find(want)) << want << "\n" << json;
}

TEST_F(TableTest, CellAndCaptionMatchboxesAreFilledFramedAndFound)
{
    Begin();
    // cell 1 outer box (100, 692)-(200, 742), cell 2 inner box (210, 702)-(290, 732)
    int t = Cell(-1, 1, 1, "", "colwidth=100 rowheight=50 matchbox={name=cell fillcolor=red}");
    t = Cell(t, 2, 1, "", "colwidth=100 margin=10 matchbox={name=cell innerbox fillcolor=blue "
                          "strokecolor={rgb 0 1 0} borderwidth=4}");
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 100, 500, 300, 742,
                                        "caption={fitbox={0r 100% 0r 20r} matchbox={name=cap "
                                        "fillcolor=yellow}}"));
    EXPECT_EQ(2, PDF_info_matchbox(p, "cell", 0, 0, "count"));
    EXPECT_DOUBLE_EQ(100, PDF_info_matchbox(p, "cell", 0, 1, "x1"));
    EXPECT_DOUBLE_EQ(100, PDF_info_matchbox(p, "cell", 0, 1, "width"));
    EXPECT_DOUBLE_EQ(210, PDF_info_matchbox(p, "cell", 0, 2, "x1"));
    EXPECT_DOUBLE_EQ(30, PDF_info_matchbox(p, "cell", 0, 2, "height"));
    // The caption box begins at the table's upper side, 100% of its height, and its upper edge
    // lies 20 units above that: 742 + 20 = 762.
    EXPECT_DOUBLE_EQ(762, PDF_info_matchbox(p, "cap", 0, 1, "y3"));
    End();
    CheckRenderings("mbox", [&](const Image &img) {
        EXPECT_EQ("255 0 0", Pixel(img, 150, 717)) << "outer box of cell 1";
        EXPECT_EQ("0 0 255", Pixel(img, 250, 717)) << "inner box of cell 2";
        // The border is centred on the upper side of the inner box at 732 and is 4 wide, so it
        // runs from 730 to 734 and covers the blue fill there.
        EXPECT_EQ("0 255 0", Pixel(img, 250, 732)) << "border of cell 2";
        EXPECT_EQ("255 255 255", Pixel(img, 205, 717)) << "margin of cell 2";
        EXPECT_EQ("255 255 0", Pixel(img, 150, 752)) << "caption box";
    });
}

TEST_F(TableTest, JoinGroupMovesWholeToTheNextBox)
{
    Begin();
    // rows of 20 in a box of 100: rows 1-3 fit, the group of rows 4-6 would not
    int t = -1;
    // The box of 100 has room for five rows, but rows 1 to 3 with the group need 60 + 60 = 120.
    // The break moves up to before row 4, which leaves 40 units empty. The second box takes the
    // group and row 7, 80 units in total.
    for (int r = 1; r <= 7; ++r)
        t = Cell(t, 1, r, "row", r >= 4 && r <= 6 ? "colwidth=50 rowheight=20 rowjoingroup=G"
                                                  : "colwidth=50 rowheight=20");
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("_boxfull", PDF_fit_table(p, t, 50, 600, 300, 700, ""));
    EXPECT_EQ(3, PDF_info_table(p, t, "lastbodyrow"));
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 50, 400, 300, 500, ""));
    EXPECT_EQ(4, PDF_info_table(p, t, "firstbodyrow"));
    EXPECT_EQ(7, PDF_info_table(p, t, "lastbodyrow"));
    End();
}

TEST_F(TableTest, FitMethodAndPositionPlaceTheInstanceInTheBox)
{
    struct Case
    {
        const char *opts;
        double x1, y1, scale; // placed lower left corner and scale in the box (100,400)-(500,800)
    };
    // The table measures 200 x 100 and the box 400 x 400. At the top left its lower edge is at 800
    // - 100 = 700. Centred it starts at 100 + (400 - 200) / 2 = 200 and 400 + (400 - 100) / 2 =
    // 550. With meet the smaller of 400 / 200 and 400 / 100 is the scale, 2, so it is 400 x 200
    // and its centred lower edge is at 500.
    const Case cases[] = {
        {"", 100, 700, 1},                                 // top left, as laid out
        {"position=center", 200, 550, 1},                   // moved only
        {"fitmethod=meet position=center", 100, 500, 2},   // scaled to the box width
        {"fitmethod=meet position={right bottom}", 100, 400, 2},
    };
    Begin();
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.opts);
        // 200 x 100: two columns of 100, two rows of 50
        int t = Cell(-1, 1, 1, "a", "colwidth=100 rowheight=50");
        t = Cell(t, 2, 1, "b", "colwidth=100");
        t = Cell(t, 1, 2, "c", "rowheight=50");
        ASSERT_GE(t, 0) << PDF_get_errmsg(p);
        // The cases are fitted blind because they share one page and would draw over each other.
        // The information is filled in by a blind fit just the same.
        EXPECT_STREQ("_stop", PDF_fit_table(p, t, 100, 400, 500, 800, (std::string("blind ") + c.opts).c_str()));
        EXPECT_NEAR(c.x1, PDF_info_table(p, t, "x1"), 1e-9);
        EXPECT_NEAR(c.y1, PDF_info_table(p, t, "y1"), 1e-9);
        EXPECT_NEAR(c.scale, PDF_info_table(p, t, "fitscalex"), 1e-9);
        EXPECT_NEAR(200 * c.scale, PDF_info_table(p, t, "width"), 1e-9);
        // The object width is the size of the table before placement, so it stays 200 while the
        // placed width is multiplied by the scale.
        EXPECT_DOUBLE_EQ(200, PDF_info_table(p, t, "objectwidth"));
        // the placed box as a path: its corners
        int box = (int) PDF_info_table(p, t, "boundingbox");
        EXPECT_NEAR(c.x1, PDF_info_path(p, box, "x1", ""), 1e-9);
        EXPECT_NEAR(c.y1 + 100 * c.scale, PDF_info_path(p, box, "y3", ""), 1e-9);
        PDF_delete_path(p, box);
        PDF_delete_table(p, t, "");
    }
    // drawn: the grid of the scaled instance lies where the placement put it
    int t = Cell(-1, 1, 1, "", "colwidth=100 rowheight=50");
    t = Cell(t, 2, 1, "", "colwidth=100");
    PDF_setlinewidth(p, 2);
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 100, 400, 500, 800, "fitmethod=meet position=center showgrid"));
    // nofit puts every row into one instance, however tall
    int u = -1;
    for (int r = 1; r <= 30; ++r)
        u = Cell(u, 1, r, "row", "colwidth=50 rowheight=20");
    // The rows need 30 x 20 = 600 units in a box of 100. A normal fit would stop after a chunk;
    // here the last body row has to be 30.
    EXPECT_STREQ("_stop", PDF_fit_table(p, u, 50, 300, 100, 400, "fitmethod=nofit blind"));
    EXPECT_EQ(30, PDF_info_table(p, u, "lastbodyrow"));
    End();
    CheckRenderings("placed", [&](const Image &img) {
        // scaled by 2 to 400 x 100, centred: from (100, 550) to (500, 650), middle line at 300
        EXPECT_EQ("0 0 0", Pixel(img, 300, 600)) << "column line";
        EXPECT_EQ("0 0 0", Pixel(img, 200, 650)) << "top edge";
        EXPECT_EQ("0 0 0", Pixel(img, 200, 550)) << "bottom edge";
        EXPECT_EQ("255 255 255", Pixel(img, 200, 600)) << "inside";
        EXPECT_EQ("255 255 255", Pixel(img, 200, 700)) << "above the placed table";
    });
}

TEST_F(TableTest, DefaultWidthsAndHeightsOfOpenColumnsAndRows)
{
    struct Case
    {
        const char *opts;
        double col2, col3; // widths of the two columns without colwidth, -1: the text's
        double row1;       // height of the row without rowheight
    };
    // column 1 is 100 wide in a box of 400; the text lines are far narrower than 150
    const Case cases[] = {
        {"", -1, -1, -1},
        {"colwidthdefault=distribute", 150, 150, -1},
        {"colwidthdefault=80 rowheightdefault=30", 80, 80, 30},
        {"colwidthdefault=minimum rowheightdefault=distribute", 1, 1, 600},
    };
    Begin();
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.opts);
        int t = Cell(-1, 1, 1, "a", "colwidth=100");
        t = Cell(t, 2, 1, "b");
        t = Cell(t, 3, 1, "c");
        t = Cell(t, 1, 2, "d", "rowheight=200");
        ASSERT_GE(t, 0) << PDF_get_errmsg(p);
        ASSERT_STREQ("_stop", PDF_fit_table(p, t, 0, 0, 400, 800, (std::string("blind ") + c.opts).c_str()));
        // No option reports the size of one column, so it is taken as the distance between
        // neighbouring lines. Horizontal lines are numbered from the top, so the height is the
        // upper line less the lower one.
        double w2 = PDF_info_table(p, t, "xvertline2") - PDF_info_table(p, t, "xvertline1");
        double w3 = PDF_info_table(p, t, "xvertline3") - PDF_info_table(p, t, "xvertline2");
        double h1 = PDF_info_table(p, t, "yhorline0") - PDF_info_table(p, t, "yhorline1");
        // Without defaults the sizes follow from the text. The test asks only that they are small,
        // below 20, as the exact widths depend on the font.
        if (c.col2 < 0)
        {
            EXPECT_LT(w2, 20);
            EXPECT_LT(w3, 20);
            EXPECT_LT(h1, 20);
        }
        else
        {
            EXPECT_NEAR(c.col2, w2, 1e-9);
            EXPECT_NEAR(c.col3, w3, 1e-9);
        }
        if (c.row1 > 0)
        {
            EXPECT_NEAR(c.row1, h1, 1e-9);
        }
        PDF_delete_table(p, t, "");
    }
    End();
}

TEST_F(TableTest, MarginsWiderThanTheCellWidenItsColumnOnce)
{
    Begin();
    // margins of 60 + 60 in a column of 100: the column grows to 1.1 times the margins
    int t = Cell(-1, 1, 1, "x", "colwidth=100 rowheight=20 marginleft=60 marginright=60");
    t = Cell(t, 2, 1, "y", "colwidth=50");
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 50, 600, 550, 800, ""));
    EXPECT_NEAR(50 + 132, PDF_info_table(p, t, "xvertline1"), 1e-9);
    End();
    EXPECT_EQ((std::vector<std::string>{"x y"}), Lines(Layout(path)));
}

TEST_F(TableTest, ScaleGroupsGrowTheirMembersAlike)
{
    // margins of 60 + 60 widen column 1 (or row 1) from 100 to 132: the other member of its
    // group follows, a column or row outside the group keeps its size
    struct Case
    {
        const char *name;
        const char *group1, *group3;
        double size3;
    } cases[] = {
        {"same group", "g", "g", 132},
        {"other group", "g", "h", 100},
        {"no group", "", "", 100},
    };
    Begin();
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // An empty name means that the option is left out, which is not the same as naming a
        // group.
        std::string g1 = *c.group1 ? std::string(" colscalegroup=") + c.group1 : "";
        std::string g3 = *c.group3 ? std::string(" colscalegroup=") + c.group3 : "";
        int t = Cell(-1, 1, 1, "a", ("colwidth=100 rowheight=20 marginleft=60 marginright=60" + g1).c_str());
        t = Cell(t, 2, 1, "b", "colwidth=50");
        t = Cell(t, 3, 1, "c", ("colwidth=100" + g3).c_str());
        ASSERT_GE(t, 0) << PDF_get_errmsg(p);
        EXPECT_STREQ("_stop", PDF_fit_table(p, t, 50, 700, 550, 800, ""));
        EXPECT_NEAR(182, PDF_info_table(p, t, "xvertline1"), 1e-9);
        EXPECT_NEAR(232, PDF_info_table(p, t, "xvertline2"), 1e-9);
        EXPECT_NEAR(232 + c.size3, PDF_info_table(p, t, "xvertline3"), 1e-9);
        PDF_delete_table(p, t, "");

        std::string r1 = *c.group1 ? std::string(" rowscalegroup=") + c.group1 : "";
        std::string r3 = *c.group3 ? std::string(" rowscalegroup=") + c.group3 : "";
        t = Cell(-1, 1, 1, "d", ("colwidth=100 rowheight=100 marginbottom=60 margintop=60" + r1).c_str());
        t = Cell(t, 1, 2, "e", "rowheight=50");
        t = Cell(t, 1, 3, "f", ("rowheight=100" + r3).c_str());
        ASSERT_GE(t, 0) << PDF_get_errmsg(p);
        EXPECT_STREQ("_stop", PDF_fit_table(p, t, 50, 100, 550, 650, ""));
        // The same numbers as for the columns, counted down from the top of the box at 650: the
        // first two rows take 132 + 50 = 182.
        EXPECT_NEAR(650 - 182, PDF_info_table(p, t, "yhorline2"), 1e-9);
        EXPECT_NEAR(182 + c.size3, PDF_info_table(p, t, "tableheight"), 1e-9);
        PDF_delete_table(p, t, "");
        NewPage();
    }
    End();
    EXPECT_EQ((std::vector<std::string>{"a b c", "d", "e", "f"}), Lines(Layout(path, 1)));
}

TEST_F(TableTest, RowHeightPercentagesArePartsOfTheBoxHeight)
{
    Begin();
    int t = Cell(-1, 1, 1, "quarter", "colwidth=100 rowheight=25%");
    t = Cell(t, 1, 2, "rest", "rowheight=75%");
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 100, 500, 300, 700, "showgrid"));
    // The box is 200 high: 25% is 50, so the first line lies at 700 - 50 = 650, and with the 150
    // of the second row the table fills the box exactly.
    EXPECT_DOUBLE_EQ(650, PDF_info_table(p, t, "yhorline1"));
    EXPECT_DOUBLE_EQ(200, PDF_info_table(p, t, "tableheight"));
    End();
    EXPECT_EQ((std::vector<std::string>{"quarter", "rest"}), Lines(Layout(path)));
}

TEST_F(TableTest, LineStylesAreasAndShadingsInBothRenderers)
{
    Begin();
    // 3 x 3 cells of 100 x 50 from (100, 742); the cell in row 2 spans columns 1 and 2
    int t = -1;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
        {
            // Column 2 of row 2 is covered by the cell that starts in column 1. Adding a cell
            // there would be refused as an overlap.
            if (r == 2 && c == 2)
                continue;
            std::string o = "colwidth=100 rowheight=50";
            if (r == 2 && c == 1)
                o += " colspan=2";
            // The cells have no text and therefore need no font, so they are added directly and
            // not through the helper, which puts a fittextline list into each cell.
            t = PDF_add_table_cell(p, t, c, r, "", 0, o.c_str());
        }
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    // "other" applies first whatever the order of the lists: the left edge keeps its style
    EXPECT_STREQ("_stop",
                 PDF_fit_table(p, t, 100, 400, 500, 742,
                               "stroke={{line=vert0 linewidth=6 strokecolor=red} "
                               "{line=other linewidth=2} {line=hor1 linewidth=4 strokecolor=blue}} "
                               "fill={{area=row3 fillcolor=#ff00ff} {area=coleven fillcolor=#00ff00} "
                               "{area=collast fillcolor=white shading={endcolor=black}}}"));
    // a frame alone: no inner lines
    int u = PDF_add_table_cell(p, -1, 1, 1, "", 0, "colwidth=100 rowheight=50");
    u = PDF_add_table_cell(p, u, 2, 1, "", 0, "colwidth=100");
    EXPECT_STREQ("_stop", PDF_fit_table(p, u, 100, 100, 500, 300, "stroke={{line=frame linewidth=3}}"));
    End();
    CheckRenderings("lines", [&](const Image &img) {
        // The line is centred on x 100 and runs from 97 to 103, so a probe at 99 would miss
        // nothing narrower than 2. In the same way the blue line of 4 around y 692 is hit at 691.
        EXPECT_EQ("255 0 0", Pixel(img, 99, 717)) << "left edge, 6 wide";
        EXPECT_EQ("0 0 0", Pixel(img, 200, 717)) << "vertical line in row 1";
        // The line between columns 1 and 2 stops at the spanning cell, and the green fill of
        // column 2 shows in its place.
        EXPECT_EQ("0 255 0", Pixel(img, 200, 667)) << "opened by the spanning cell";
        EXPECT_EQ("0 0 0", Pixel(img, 300, 667)) << "vertical line right of the span";
        EXPECT_EQ("0 0 255", Pixel(img, 150, 691)) << "line below row 1";
        EXPECT_EQ("0 0 0", Pixel(img, 150, 642)) << "line below row 2";
        EXPECT_EQ("255 255 255", Pixel(img, 150, 717)) << "column 1 is not filled";
        EXPECT_EQ("0 255 0", Pixel(img, 250, 717)) << "even column";
        EXPECT_EQ("255 0 255", Pixel(img, 250, 617)) << "row over column";
        // the shading darkens from the lower left to the upper right of the last column
        const Image *im = &img;
        // A pixel is a text of three numbers. atoi reads up to the first blank and so gives the
        // red part, which is the brightness as long as the colour is grey.
        auto gray = [im](int x, int y) { return atoi(Pixel(*im, x, y).c_str()); };
        EXPECT_GT(gray(305, 650), gray(395, 735) + 60);
        // the frame: a 3-wide rectangle around (100, 250)-(300, 300), nothing between
        EXPECT_EQ("0 0 0", Pixel(img, 150, 300));
        EXPECT_EQ("0 0 0", Pixel(img, 300, 275));
        EXPECT_EQ("255 255 255", Pixel(img, 200, 275)) << "no inner line with a frame";
    });
}

TEST_F(TableTest, DeletedHandleIsReusedAndTablesEndWithTheDocument)
{
    Begin();
    int t = Cell(-1, 1, 1, "a");
    // The table has not been fitted at this point, so the deletion also covers a table that exists
    // only as a list of cells. Its number is free at once, and the next new table takes it.
    PDF_delete_table(p, t, "keephandles");
    int u = Cell(-1, 1, 1, "b");
    EXPECT_EQ(t, u);
    // a table left alive is freed with the document; a blind fit draws nothing
    EXPECT_STREQ("_stop", PDF_fit_table(p, u, 50, 700, 300, 800, "blind"));
    End();
    EXPECT_TRUE(Lines(Layout(path)).empty());
}

// ---- textflow cells ----------------------------------------------------------------------

constexpr const char *kFlowOpts = "fontname=Helvetica encoding=winansi fontsize=10";

// Adds textflows to the fixture. Flow creates one, FlowCell puts it into a cell, and FitOnPages
// with WordCounts tells whether a text that was cut over several boxes came out complete. A
// textflow handle may stand in one cell only, unless later cells carry continuetextflow.
struct TextflowTableTest : TableTest
{
    int Flow(const std::string &text)
    {
        // Font and size are fixed with the text when the textflow is created, so a cell that shows
        // it needs no font option. The same option list is used to measure words, which makes
        // those widths comparable with the lines in the cell.
        int tf = PDF_create_textflow(p, text.c_str(), 0, kFlowOpts);
        EXPECT_GE(tf, 0) << PDF_get_errmsg(p);
        return tf;
    }
    int FlowCell(int tbl, int col, int row, int tf, const std::string &opts = "")
    {
        // The option list is a string on this frame. Cases in which PDF_add_table_cell itself
        // raises must not come through here; they build the list in a plain buffer and call the
        // function directly.
        std::string list = "textflow=" + std::to_string(tf) + " " + opts;
        return PDF_add_table_cell(p, tbl, col, row, "", 0, list.c_str());
    }
    // Fits the table page after page into one box until it is done (ten pages at most), ends
    // the document and returns the pages; the last result must be "_stop".
    int FitOnPages(int tbl, double llx, double lly, double urx, double ury)
    {
        // Starting with "_boxfull" makes the loop run at least once. A new page is begun before
        // each further fit and not after it, so no empty page follows the last chunk. The limit of
        // ten pages ends a table that never finishes, and the check after the loop then reports
        // it.
        std::string r = "_boxfull";
        int pages = 0;
        while (r == "_boxfull" && pages < 10)
        {
            if (pages > 0)
                NewPage();
            r = PDF_fit_table(p, tbl, llx, lly, urx, ury, "");
            ++pages;
        }
        EXPECT_EQ("_stop", r);
        End();
        return pages;
    }
    // How often each word shows on the pages, by pdftotext -bbox.
    std::map<std::string, int> WordCounts(int pages)
    {
        // The counts are summed over the pages, so a word repeated on a later page counts as 2. A
        // word that was not found has no entry, and reading it with [] gives 0, so lost words fail
        // a comparison with 1 as well.
        std::map<std::string, int> seen;
        for (int pg = 1; pg <= pages; ++pg)
            for (const PdfWord &w : PdfToTextWords(path, pg))
                ++seen[w.text];
        return seen;
    }
};

// "w1 w2 ... wn": words that read back one by one.
std::string Words(int from, int n)
{
    std::string s;
    for (int i = from; i < from + n; ++i)
        s += (s.empty() ? "" : " ") + ("w" + std::to_string(i));
    return s;
}

// Every word of a text in order, from the lines of pages.
std::vector<std::string> WordsOf(const std::vector<std::string> &lines)
{
    std::vector<std::string> words;
    for (const std::string &l : lines)
    {
        // The words are split at single blanks, so the lines must have gone through Lines first;
        // two blanks in a row would yield an empty word. For "w1 w2" the parts run from 0 to 2 and
        // from 3 to 5, and the next start at 6 ends the loop.
        size_t a = 0;
        while (a < l.size())
        {
            size_t b = l.find(' ', a);
            if (b == std::string::npos)
                b = l.size();
            words.push_back(l.substr(a, b - a));
            a = b + 1;
        }
    }
    return words;
}

TEST_F(TextflowTableTest, TextflowCellGrowsItsRowAndReadsBackInRowOrder)
{
    Begin();
    // column 2 holds a textflow of six lines at 60 units: its row grows to hold them all
    int tf = Flow("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu");
    int t = Cell(-1, 1, 1, "Name", "colwidth=100 margin=2");
    // The margins of 5 on both sides leave 60 of the 70 units for the text. No height is given for
    // the row, so it has to follow from the number of lines.
    t = FlowCell(t, 2, 1, tf, "colwidth=70 margin=5");
    t = Cell(t, 3, 1, "Price", "colwidth=100 margin=2");
    t = Cell(t, 1, 2, "after", "margin=2");
    t = Cell(t, 3, 2, "end", "margin=2");
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 50, 400, 550, 800, "showgrid"));
    double h1 = PDF_info_table(p, t, "yhorline0") - PDF_info_table(p, t, "yhorline1");
    EXPECT_GT(h1, 50) << "the first row holds several textflow lines";
    EXPECT_EQ(0, PDF_info_table(p, t, "rowsplit"));
    End();
    std::vector<std::string> lines = Lines(Layout(path));
    ASSERT_GE(lines.size(), 3u);
    std::string all;
    for (const std::string &l : lines)
        all += l + "\n";
    // the text-line cells of row 1 sit beside the textflow, row 2 below all of it
    EXPECT_NE(std::string::npos, all.find("Name")) << all;
    EXPECT_LT(all.find("Name"), all.find("after")) << all;
    // Positions in the joined text stand for the reading order. A text that is missing altogether
    // would give the largest position and pass as the right side of the comparison, which the
    // check of the last line guards against for "after".
    EXPECT_LT(all.find("mu"), all.find("after")) << all;
    EXPECT_EQ("after end", lines.back()) << all;
    for (const char *w : {"alpha", "epsilon", "iota", "lambda", "mu"})
        EXPECT_NE(std::string::npos, all.find(w)) << w;
}

TEST_F(TextflowTableTest, RowSplitInsideATextflowGoesOnInTheNextInstance)
{
    Begin();
    // 80 words in a 100-unit column need far more than one box of 120 units
    int tf = Flow(Words(1, 80));
    int t = Cell(-1, 1, 1, "Head", "colwidth=100 margin=2");
    t = Cell(t, 2, 1, "Side", "colwidth=100 margin=2");
    t = FlowCell(t, 1, 2, tf, "margin=2 minrowheight=10");
    t = Cell(t, 2, 2, "row2", "margin=2 repeatcontent=false");
    t = Cell(t, 1, 3, "last", "margin=2");
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    std::vector<std::string> results;
    std::vector<double> splits;
    int pages = 0;
    // The loop ends at the first result other than "_boxfull", and the page count stops a table
    // that would be cut for ever. rowsplit describes the latest instance and so must be asked
    // after each fit, before the next one replaces it.
    for (;;)
    {
        const char *r = PDF_fit_table(p, t, 50, 600, 250, 720, "header=1");
        results.push_back(r);
        splits.push_back(PDF_info_table(p, t, "rowsplit"));
        ++pages;
        if (std::string(r) != "_boxfull" || pages > 20)
            break;
        NewPage();
    }
    End();
    ASSERT_GE(pages, 3);
    EXPECT_EQ("_stop", results.back());
    // The first box has to end inside the textflow's row. If it ended between two rows, the test
    // would pass without trying what it is about.
    EXPECT_EQ(1, splits[0]);
    std::vector<std::string> body;
    for (int pg = 1; pg <= pages; ++pg)
    {
        std::vector<std::string> lines = Lines(Layout(path, pg));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ("Head Side", lines[0]) << "header repeated on page " << pg;
        for (size_t i = 1; i < lines.size(); ++i)
            body.push_back(lines[i]);
    }
    // all words once and in order: the textflow goes on where the last box cut it
    std::vector<std::string> words = WordsOf(body);
    std::vector<std::string> flow;
    // Keeps words made of w and a digit and so drops the texts of the other cells, such as "Side",
    // "row2" and "last". The cast is needed because isdigit is undefined for negative char values.
    for (const std::string &w : words)
        if (w.size() > 1 && w[0] == 'w' && isdigit(static_cast<unsigned char>(w[1])))
            flow.push_back(w);
    ASSERT_EQ(80u, flow.size());
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ("w" + std::to_string(i + 1), flow[static_cast<size_t>(i)]);
    EXPECT_EQ("last", body.back());
    // the text line beside the cut textflow does not come back with its row
    size_t shown = 0;
    for (const std::string &w : words)
        shown += w == "row2";
    EXPECT_EQ(1u, shown);
}

TEST_F(TextflowTableTest, RewindTakesTheTextflowBackWithTheRows)
{
    Begin();
    int tf = Flow(Words(1, 80));
    int t = FlowCell(-1, 1, 1, tf, "colwidth=100 margin=2 minrowheight=10");
    t = Cell(t, 1, 2, "last", "margin=2");
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    // page 1 a chunk; page 2 the same chunk again; page 3 the rest; page 4 from the start
    const char *opts[][2] = {
        {"", "_boxfull"}, {"rewind=-1", "_boxfull"}, {"", "_stop"}, {"rewind=1", "_boxfull"}};
    for (const auto &o : opts)
    {
        SCOPED_TRACE(o[0]);
        EXPECT_STREQ(o[1], PDF_fit_table(p, t, 50, 600, 250, 720, o[0]));
        // A new page follows each step, also the last, so the file ends with an empty fifth page
        // that the loop below does not read.
        NewPage();
    }
    End();
    std::vector<std::vector<std::string>> words;
    for (int pg = 1; pg <= 4; ++pg)
    {
        words.push_back(WordsOf(Lines(Layout(path, pg))));
        ASSERT_FALSE(words.back().empty()) << pg;
    }
    EXPECT_EQ("w1", words[0].front());
    EXPECT_EQ(words[0], words[1]);
    // The first chunk shows nothing but words of the textflow, numbered from 1, so its word count
    // is also the number of its last word. The third page must start with the next one: the
    // rewound copy on page 2 must not move the text on twice.
    EXPECT_EQ("w" + std::to_string(words[0].size() + 1), words[2].front());
    EXPECT_EQ("last", words[2].back());
    EXPECT_EQ(words[0], words[3]);
}

TEST_F(TextflowTableTest, ColumnGrowsSoThatNoWordIsSplit)
{
    struct Case
    {
        // The options are added to a column of 40, which is narrower than the long word. The
        // column grows unless word splitting is allowed or the text is shrunk to fit; the last two
        // cases write the fit method plainly and in braces, and both must be recognised.
        const char *name, *opts;
        bool grows;
    } cases[] = {
        {"by default", "", true},
        {"avoidwordsplitting", "avoidwordsplitting=true", true},
        {"switched off", "avoidwordsplitting=false", false},
        {"older name", "checkwordsplitting=false", false},
        {"newer name wins", "avoidwordsplitting=true checkwordsplitting=false", true},
        {"text shrunk instead", "fittextflow={fitmethod=auto}", false},
        {"text shrunk, the value braced", "fittextflow={minfontsize=2 fitmethod={auto}}", false},
    };
    BeginDocument();
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        PDF_begin_page_ext(p, 595, 842, "");
        int tf = Flow("a Incomprehensibilities b");
        int t = FlowCell(-1, 1, 1, tf, std::string("colwidth=40 rowheight=100 ") + c.opts);
        t = Cell(t, 2, 1, "end", "colwidth=60");
        ASSERT_GE(t, 0) << PDF_get_errmsg(p);
        EXPECT_STREQ("_stop", PDF_fit_table(p, t, 50, 600, 550, 800, ""));
        double w1 = PDF_info_table(p, t, "xvertline1") - 50;
        if (c.grows)
        {
            // as wide as the word, which a line may squeeze to 85%, within a tenth of the
            // first width
            double word = PDF_info_textline(p, "Incomprehensibilities", 0, "width", kFlowOpts);
            EXPECT_GE(w1, word * 0.85);
            // The 4 units above the word are the tenth of the first width of 40.
            EXPECT_LE(w1, word + 4);
        }
        else
        {
            EXPECT_DOUBLE_EQ(40, w1);
        }
        PDF_delete_table(p, t, "");
        PDF_end_page_ext(p, "");
    }
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(path);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    {
        SCOPED_TRACE(cases[i].name);
        std::string text = Layout(path, static_cast<int>(i) + 1);
        bool whole = text.find("Incomprehensibilities") != std::string::npos;
        // The cases stand in page order. The word is expected in one piece exactly where the
        // column grew; in the other cases, including those with shrunk text, it reads back in
        // parts.
        EXPECT_EQ(cases[i].grows, whole) << text;
    }
}

TEST_F(TableTest, OpenColumnsAndRowsAreWarnedAboutInTheLog)
{
    std::string logname = Path("table-warnings.log");
    // The log file goes into the list of written files, so it is removed with the documents when
    // the test passes.
    written.push_back(logname);
    PDF_set_option(p, ("logging={filename={" + logname + "} classes={warning=1}}").c_str());
    Begin();
    // Column 2 and row 1 of this table have no size, while column 1 and row 2 have one. The second
    // table has no sizes at all but gets defaults at the fit, so it must add no warning; a message
    // about its column 1 would be found by the search further down.
    int t = Cell(-1, 1, 1, "a", "colwidth=50");
    t = Cell(t, 2, 1, "b");
    t = Cell(t, 1, 2, "c", "rowheight=20");
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 50, 600, 550, 800, ""));
    int u = Cell(-1, 1, 1, "d");
    EXPECT_STREQ("_stop", PDF_fit_table(p, u, 50, 300, 550, 500,
                                        "colwidthdefault=30 rowheightdefault=20"));
    End();
    // Logging is switched off before the file is read, so nothing written after this point can
    // change what is checked.
    PDF_set_option(p, "logging={disable}");
    std::string log = ReadFile(logname);
    EXPECT_NE(std::string::npos, log.find("\"Width of column 2 not specified\"")) << log;
    EXPECT_NE(std::string::npos, log.find("\"Height of row 1 not specified\"")) << log;
    EXPECT_EQ(std::string::npos, log.find("column 1 not")) << log;
    EXPECT_EQ(std::string::npos, log.find("row 2 not")) << log;
}

TEST_F(TextflowTableTest, TextflowThatPlacesNothingIsNotCutForEver)
{
    Begin();
    // a column narrower than any glyph: cutting the row would place nothing in every box
    int tf = Flow(Words(1, 50));
    int t = FlowCell(-1, 1, 1, tf, "colwidth=2 minrowheight=5");
    t = Cell(t, 2, 1, "side", "colwidth=100");
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    // Both checks after the loop are needed: the result must be "_stop", and it must come within
    // four calls, since the fifth is the point where the loop gives up.
    int calls = 0;
    std::string r = "_boxfull";
    while (r == "_boxfull" && calls < 5)
    {
        r = PDF_fit_table(p, t, 50, 700, 300, 800, "");
        ++calls;
        if (r == "_boxfull")
            NewPage();
    }
    EXPECT_EQ("_stop", r);
    EXPECT_LT(calls, 5);
    End();
}

TEST_F(TextflowTableTest, ContinuedTextflowFillsTheNextCell)
{
    Begin();
    // newspaper columns: the flow fills column 1 of a fixed row, then goes on in column 2
    int tf = Flow(Words(1, 45));
    int t = FlowCell(-1, 1, 1, tf, "colwidth=120 rowheight=60 margin=2");
    t = FlowCell(t, 2, 1, tf, "colwidth=120 margin=2 continuetextflow");
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 50, 500, 350, 800, ""));
    End();
    std::vector<std::string> lines = Lines(Layout(path));
    ASSERT_FALSE(lines.empty());
    // some text lines show words of the left column, then words of the right one, and the
    // textflow reads back whole
    bool sidebyside = false;
    for (const std::string &l : lines)
    {
        std::vector<std::string> w = WordsOf({l});
        // Words are numbered in text order, so neighbours within one cell's line differ by little.
        // A line whose last word is more than 20 ahead of its first therefore shows both columns
        // side by side.
        sidebyside |= w.size() > 1 && std::stoi(w.back().substr(1)) - std::stoi(w[0].substr(1)) > 20;
    }
    EXPECT_TRUE(sidebyside) << Layout(path);
    EXPECT_EQ(45u, WordsOf(lines).size()) << Layout(path);
}

TEST_F(TextflowTableTest, RewindPlacesAContinuedTextflowsChunkAgain)
{
    // one textflow through the first column of six fixed rows, two rows a box: each chunk
    // starts in a continuation cell but the first
    struct Case
    {
        const char *name;
        bool blindfirst; // every chunk measured blind, then placed with rewind=-1
    } cases[] = {{"placed, then placed again", false}, {"measured blind, then placed", true}};
    // The box is 90 high and takes two rows of 40, so the six rows make three chunks. The second
    // starts with row 3 and the third with row 5, both continuation cells. Rewinding has to
    // restore the place where the previous chunk left the textflow, because such a cell does not
    // start at the beginning of the text.
    for (const Case &cs : cases)
    {
        SCOPED_TRACE(cs.name);
        Begin(cs.blindfirst ? "blind" : "");
        int tf = Flow(Words(1, 75));
        int t = -1;
        for (int r = 1; r <= 6; ++r)
        {
            t = FlowCell(t, 1, r, tf,
                         std::string("colwidth=120 rowheight=40 margin=2") +
                             (r > 1 ? " continuetextflow" : ""));
            t = Cell(t, 2, r, ("row" + std::to_string(r)).c_str(), "colwidth=40");
        }
        ASSERT_GE(t, 0) << PDF_get_errmsg(p);
        std::vector<std::string> results;
        int pages = 0;
        for (int chunk = 0; chunk < 3; ++chunk)
        {
            // A chunk is fitted twice in either case. Without blind both fits draw and need a page
            // each, six in total with the first placements on odd pages; with blind only the
            // second draws, which makes three pages.
            const char *first = cs.blindfirst ? "blind" : "";
            PDF_fit_table(p, t, 50, 600, 250, 690, first);
            if (!cs.blindfirst)
            {
                ++pages;
                NewPage();
            }
            results.push_back(PDF_fit_table(p, t, 50, 600, 250, 690, "rewind=-1"));
            ++pages;
            if (chunk < 2)
                NewPage();
        }
        End();
        EXPECT_EQ((std::vector<std::string>{"_boxfull", "_boxfull", "_stop"}), results);
        std::vector<std::string> all, before;
        for (int pg = 1; pg <= pages; ++pg)
        {
            std::vector<std::string> words;
            // The labels in column 2 are "row1" to "row6", so taking words that begin with w
            // leaves only the textflow.
            for (const std::string &w : WordsOf(Lines(Layout(path, pg))))
                if (w.size() > 1 && w[0] == 'w')
                    words.push_back(w);
            ASSERT_FALSE(words.empty()) << pg;
            // a chunk placed twice shows the same words both times
            if (!cs.blindfirst && pg % 2 == 0)
            {
                EXPECT_EQ(before, words) << "page " << pg;
            }
            // Collects only the final placement of each chunk. The first placements on the odd
            // pages would otherwise put the words in twice.
            if (cs.blindfirst || pg % 2 == 0)
                all.insert(all.end(), words.begin(), words.end());
            before = words;
        }
        // the chunks placed last read the whole textflow once and in order
        ASSERT_EQ(75u, all.size());
        for (int i = 0; i < 75; ++i)
            EXPECT_EQ("w" + std::to_string(i + 1), all[static_cast<size_t>(i)]);
    }
}

// Cell (2, 1) of a 3-column table holds a textflow of 30 short words and a long one, with
// the lines running up (west) or down (east) its height: its column grows to hold all lines
// and its row until no word splits.
TEST_F(TextflowTableTest, SidewaysTextflowSizesItsColumnAndRowToItsLines)
{
    const std::string text = Words(1, 30) + " Incomprehensibilities end";
    struct Case
    {
        const char *name, *opts;
        // What the case expects of the cell: a wider column, a higher row, and the long word in
        // one piece. The column starts at 30 and the row at 60, so a case that does not grow must
        // keep exactly these sizes.
        bool widens, heightens, whole; // whole: the long word reads back in one piece
    } cases[] = {
        {"west", "fittextflow={orientate=west}", true, true, true},
        {"east", "fittextflow={orientate=east}", true, true, true},
        {"split words allowed", "fittextflow={orientate=west} avoidwordsplitting=false", true,
         false, false},
        {"text shrunk instead", "fittextflow={orientate=west fitmethod=auto}", false, false,
         true},
        {"carried on elsewhere", "fittextflow={orientate=west} continuetextflow", false, false,
         false},
    };
    BeginDocument();
    struct Box
    {
        double x0, x1, top, bottom; // the cell in pdftotext's coordinates
    };
    std::vector<Box> boxes;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        PDF_begin_page_ext(p, 595, 842, "");
        int tf = Flow(text);
        int t = Cell(-1, 1, 1, "Label", "colwidth=60 rowheight=60");
        t = FlowCell(t, 2, 1, tf, std::string("colwidth=30 margin=2 ") + c.opts);
        t = Cell(t, 3, 1, "Right", "colwidth=60");
        t = Cell(t, 1, 2, "below", "rowheight=20");
        ASSERT_GE(t, 0) << PDF_get_errmsg(p);
        EXPECT_STREQ("_stop", PDF_fit_table(p, t, 50, 300, 550, 800, "showgrid"));
        double x1 = PDF_info_table(p, t, "xvertline1"), x2 = PDF_info_table(p, t, "xvertline2");
        double y0 = PDF_info_table(p, t, "yhorline0"), y1 = PDF_info_table(p, t, "yhorline1");
        if (c.widens)
        {
            // all lines across a width of their own: more than one line, well within the box
            EXPECT_GT(x2 - x1, 60);
            EXPECT_LT(x2 - x1, 300);
        }
        else
        {
            EXPECT_DOUBLE_EQ(30, x2 - x1);
        }
        if (c.heightens)
        {
            // as long as the long word, which a line may squeeze to 85%, within a tenth
            double word = PDF_info_textline(p, "Incomprehensibilities", 0, "width", kFlowOpts);
            // The 4 units taken off are the margins of 2 above and below. The lines run along the
            // height of the cell, so it is the row and not the column that must be as long as the
            // longest word.
            EXPECT_GE(y0 - y1 - 4, word * 0.85);
            EXPECT_LE(y0 - y1 - 4, word * 1.1 + 6);
        }
        else
        {
            EXPECT_DOUBLE_EQ(60, y0 - y1);
        }
        // the text-line cells keep their place beside and below it
        EXPECT_NEAR(y1 - 20, PDF_info_table(p, t, "yhorline2"), 1e-6);
        // The cell is remembered in coordinates counted from the top of the page, because the
        // words are read only after the document has ended and the table with its line positions
        // is gone.
        boxes.push_back({x1, x2, 842 - y0, 842 - y1});
        PDF_delete_table(p, t, "");
        PDF_end_page_ext(p, "");
    }
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(path);
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        std::vector<std::string> flow;
        bool inside = true;
        for (const PdfWord &w : PdfToTextWords(path, static_cast<int>(i) + 1))
        {
            // The other three cells hold one word each; whatever else is on the page belongs to
            // the sideways textflow.
            if (w.text == "Label" || w.text == "Right" || w.text == "below")
                continue;
            flow.push_back(w.text);
            const Box &b = boxes[i];
            inside &= w.x0 >= b.x0 - 0.5 && w.x1 <= b.x1 + 0.5 && w.y0 >= b.top - 0.5 &&
                      w.y1 <= b.bottom + 0.5;
        }
        bool whole = std::find(flow.begin(), flow.end(), "Incomprehensibilities") != flow.end();
        EXPECT_EQ(c.whole, whole);
        // Order and position are checked where the text is expected whole and at its normal size.
        // Where splitting is allowed, the pieces of the long word would not match the list, so
        // that case checks only that the word is not found in one piece.
        if (c.widens && c.whole)
        {
            // every word once, in order, inside the cell
            std::vector<std::string> expected = WordsOf({text});
            EXPECT_EQ(expected, flow);
            EXPECT_TRUE(inside);
        }
        if (!c.widens && !c.whole)
        {
            // a cell carried on elsewhere keeps its size and shows what fits
            EXPECT_FALSE(flow.empty());
            // The full text has 30 short words and two more, 32 in total, so fewer show that the
            // rest was kept back for another cell.
            EXPECT_LT(flow.size(), 32u);
        }
    }
}

TEST_F(TextflowTableTest, SidewaysTextflowInAColumnWithoutRoomGetsLongerLines)
{
    // the three columns fill the box: the sideways lines become longer instead, until the
    // text is complete across the 30 units of its column
    Begin();
    int tf = Flow(Words(1, 40));
    // 100 + 30 + 70 = 200 is the whole width of the box, from 50 to 250, so the middle column
    // cannot widen without shrinking the table.
    int t = Cell(-1, 1, 1, "Label", "colwidth=100");
    t = FlowCell(t, 2, 1, tf, "colwidth=30 rowheight=50 margin=2 fittextflow={orientate=east}");
    t = Cell(t, 3, 1, "Right", "colwidth=70");
    t = Cell(t, 1, 2, "below", "rowheight=20");
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 50, 100, 250, 800, ""));
    double y0 = PDF_info_table(p, t, "yhorline0"), y1 = PDF_info_table(p, t, "yhorline1");
    EXPECT_DOUBLE_EQ(30, PDF_info_table(p, t, "xvertline2") - PDF_info_table(p, t, "xvertline1"));
    // two lines of 10 points across 26 units: each line holds half the text
    double all = PDF_info_textline(p, Words(1, 40).c_str(), 0, "width", kFlowOpts);
    // Half the length of the text is the least that two lines can do with. The upper bound rules
    // out a row that grew to hold the text in a single line.
    EXPECT_GT(y0 - y1, all / 2);
    EXPECT_LT(y0 - y1, all);
    End();
    std::vector<std::string> flow;
    for (const PdfWord &w : PdfToTextWords(path))
        if (w.text[0] == 'w')
        {
            flow.push_back(w.text);
            // Heights are turned into pdftotext's direction, where the larger value is lower on
            // the page: the word must end above the row's lower line and start below its upper
            // one.
            EXPECT_LE(w.y1, 842 - y1 + 0.5) << w.text;
            EXPECT_GE(w.y0, 842 - y0 - 0.5) << w.text;
        }
    EXPECT_EQ(WordsOf({Words(1, 40)}), flow);
}

TEST_F(TextflowTableTest, CutRowWithAContinuationCellGoesOnWithEveryWordOnce)
{
    // row 2 carries on the textflow of row 1 beside a long textflow of its own, which cuts the
    // row over several boxes: the continuation goes on where the last box left it
    Begin();
    // The second text uses x1 to x80, so the words of the two textflows can be counted apart
    // although they stand in the same row.
    std::string other;
    for (int i = 1; i <= 80; ++i)
        other += (i > 1 ? " x" : "x") + std::to_string(i);
    int tf = Flow(Words(1, 60));
    int tf2 = Flow(other);
    int t = FlowCell(-1, 1, 1, tf, "colwidth=100 rowheight=30 margin=2");
    t = Cell(t, 2, 1, "top", "colwidth=100");
    t = FlowCell(t, 1, 2, tf, "margin=2 rowheight=100 continuetextflow");
    t = FlowCell(t, 2, 2, tf2, "margin=2 minrowheight=10");
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    // Row 1 takes 30 of the 100 units in the box, so row 2 with its 100 is cut in the first box
    // already. Both of its cells then go on in the next one.
    int pages = FitOnPages(t, 50, 660, 250, 760);
    std::map<std::string, int> seen = WordCounts(pages);
    for (int i = 1; i <= 60; ++i)
        EXPECT_EQ(1, seen["w" + std::to_string(i)]) << "w" << i;
    for (int i = 1; i <= 80; ++i)
        EXPECT_EQ(1, seen["x" + std::to_string(i)]) << "x" << i;
}

TEST_F(TextflowTableTest, SidewaysRowCutOverBoxesShowsEveryWordOnce)
{
    // a sideways row three times the box's height, cut: each box shows shorter lines of the
    // text and the next goes on after them
    Begin();
    int tf = Flow(Words(1, 60));
    int t = FlowCell(-1, 1, 1, tf,
                     "colwidth=30 rowheight=300 margin=2 minrowheight=10 "
                     "fittextflow={orientate=west}");
    t = Cell(t, 2, 1, "top", "colwidth=100");
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    int pages = FitOnPages(t, 50, 660, 450, 760);
    // The row of 300 fills three boxes of 100. A fourth page would mean that the cut pieces lost
    // height or text on the way.
    EXPECT_EQ(3, pages);
    std::map<std::string, int> seen = WordCounts(pages);
    for (int i = 1; i <= 60; ++i)
        EXPECT_EQ(1, seen["w" + std::to_string(i)]) << "w" << i;
}

TEST_F(TextflowTableTest, InstanceShrinksWithinTheVerticalLimit)
{
    Begin();
    // a row 5% taller than the box: the instance shrinks to it and the text is squeezed in
    int tf = Flow(Words(1, 30));
    int t = FlowCell(-1, 1, 1, tf, "colwidth=100 margin=2");
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    // A blind fit into a tall box measures the natural height of the row. The boxes of the next
    // two fits are derived from it, so the test does not depend on the exact line height.
    ASSERT_STREQ("_stop", PDF_fit_table(p, t, 50, 500, 150, 800, "blind"));
    double h = PDF_info_table(p, t, "tableheight");
    PDF_delete_table(p, t, "keephandles");
    int tf2 = Flow(Words(1, 30));
    int u = FlowCell(-1, 1, 1, tf2, "colwidth=100 margin=2");
    EXPECT_STREQ("_stop", PDF_fit_table(p, u, 50, 700 - h * 0.95, 150, 700, ""));
    // The box is 0.95 of the measured height, within the limit. The third fit has 1 / 1.2, about
    // 83%, and so falls below 90%.
    EXPECT_NEAR(95, PDF_info_table(p, u, "vertshrinking"), 0.5);
    // 20% too tall exceeds the default limit of 90%
    int tf3 = Flow(Words(1, 30));
    int v = FlowCell(-1, 1, 1, tf3, "colwidth=100 margin=2");
    EXPECT_STREQ("_error", PDF_fit_table(p, v, 300, 600 - h / 1.2, 400, 600, "errorpolicy=return"));
    EXPECT_EQ(3425, PDF_get_errnum(p));
    End();
    std::vector<std::string> words = WordsOf(Lines(Layout(path)));
    // The text exists three times, but the blind fit and the failed one draw nothing, so only the
    // 30 words of the shrunk table may be on the page.
    EXPECT_EQ(30u, words.size());
}

TEST_F(TextflowTableTest, TextflowErrors)
{
    struct Case
    {
        const char *name;
        int expected;
        const char *message;
        void (*run)(TextflowTableTest *);
    };
    const Case cases[] = {
        {"one textflow in two cells", 3422, "Textflow 0 is used more than once",
         [](TextflowTableTest *T) {
             // Both cells name the textflow and neither has continuetextflow. The conflict is
             // found at the fit and not when the second cell is added.
             int tf = T->Flow("text");
             int t = T->FlowCell(-1, 1, 1, tf);
             t = T->FlowCell(t, 2, 1, tf);
             PDF_fit_table(T->p, t, 0, 0, 500, 500, "");
         }},
        {"table textflow fitted elsewhere", 2289, "This Textflow has already been used in a table",
         [](TextflowTableTest *T) {
             int tf = T->Flow("text");
             int t = T->FlowCell(-1, 1, 1, tf, "colwidth=100");
             PDF_fit_table(T->p, t, 0, 0, 500, 500, "");
             PDF_fit_textflow(T->p, tf, 0, 0, 100, 100, "");
         }},
        {"textflow deleted before the fit", 1118,
         "Handle parameter or option of type 'Textflow' has bad value 0",
         [](TextflowTableTest *T) {
             // The cell keeps only the number of the textflow, so the deletion is noticed when the
             // fit looks it up.
             int tf = T->Flow("text");
             int t = T->FlowCell(-1, 1, 1, tf, "colwidth=100");
             PDF_delete_textflow(T->p, tf);
             PDF_fit_table(T->p, t, 0, 0, 500, 500, "");
         }},
        {"bad fittextflow list", 1400, nullptr,
         [](TextflowTableTest *T) {
             int tf = T->Flow("text");
             // the list is checked when the cell is added: no string may live across the raise
             char list[96];
             snprintf(list, sizeof list, "textflow=%d colwidth=100 fittextflow={nosuchoption}", tf);
             PDF_add_table_cell(T->p, -1, 1, 1, "", 0, list);
         }},
        // a column narrower than a line, with no room to widen: no row height completes the
        // text, so the row grows to its bound, a hundred times the table's height more
        {"text that fits no row", 3425,
         "Calculated table height 4040 too large (> 500, shrinking 12.3762%)",
         [](TextflowTableTest *T) {
             int tf = T->Flow(Words(1, 20));
             // The row starts at 40 and may grow by 100 x 40 more, which gives the 4040 of the
             // message. 500 / 4040 is the 12.3762% reported there. The columns of 5 and 95 fill
             // the box of 100, which closes the other way out, a wider column.
             int t = T->FlowCell(-1, 1, 1, tf,
                                 "colwidth=5 rowheight=40 fittextflow={orientate=west}");
             t = T->Cell(t, 2, 1, "x", "colwidth=95");
             PDF_fit_table(T->p, t, 0, 0, 100, 500, "");
         }},
        {"bad orientate", 1414,
         "Cell in column(s) 1 and row(s) 1: Option 'orientate' has bad keyword 'up'",
         [](TextflowTableTest *T) {
             int tf = T->Flow("text");
             char list[96];
             snprintf(list, sizeof list, "textflow=%d fittextflow={orientate=up}", tf);
             PDF_add_table_cell(T->p, -1, 1, 1, "", 0, list);
         }},
    };
    ExpectErrors<TextflowTableTest>(this, cases, [](TextflowTableTest *f) { f->Begin(); });
}

TEST_F(TextflowTableTest, DeleteClosesOnlyTheTextflowsTheTableStillOwns)
{
    Begin();
    // Fits a table with the given textflow as its only cell and returns the table handle. After
    // that the textflow belongs to the table, and the ways to delete the table are compared by
    // what is left of the textflow.
    auto fitted = [&](int tf) {
        int t = FlowCell(-1, 1, 1, tf, "colwidth=100");
        EXPECT_STREQ("_stop", PDF_fit_table(p, t, 50, 600, 300, 800, ""));
        return t;
    };
    // keephandles unlocks it: it can be fitted on its own again
    int b = Flow("kept");
    PDF_delete_table(p, fitted(b), "keephandles");
    // The textflow has been shown to its end in the table, so rewind=1 is needed to place it again
    // from the start.
    EXPECT_STREQ("_stop", PDF_fit_textflow(p, b, 50, 400, 300, 500, "rewind=1"));
    // a textflow the client deleted whose handle a new textflow took is not the table's
    int c = Flow("first");
    int t = fitted(c);
    PDF_delete_textflow(p, c);
    int d = Flow("second owner");
    // The case depends on the new textflow getting the number of the deleted one, so this is
    // asserted first. The table still remembers that number, but deleting it must leave the new
    // textflow alone, which the following fit proves by placing its text.
    ASSERT_EQ(c, d);
    PDF_delete_table(p, t, "");
    EXPECT_STREQ("_stop", PDF_fit_textflow(p, d, 50, 300, 300, 400, ""));
    End();
    std::vector<std::string> lines = Lines(Layout(path));
    EXPECT_EQ((std::vector<std::string>{"kept", "first", "kept", "second owner"}), lines);

    // without keephandles the textflow goes with the table
    Begin("owned");
    int a = Flow("owned");
    PDF_delete_table(p, fitted(a), "");
    // The table closed the textflow on its deletion, so the client's own attempt to delete it
    // finds a handle that is no longer valid.
    EXPECT_EQ(1118, Errnum([&] { PDF_delete_textflow(p, a); }));
    path.clear();
}

// ---- image, template, path, annotation and field cells ----------------------------------

TEST_F(TextflowTableTest, ImageTemplateAndPathCellsFillTheirInnerBoxes)
{
    BeginDocument();
    // The template is made before the first page begins. It is a blue square of 10 x 10, and its
    // handle goes into a cell through the image option just like that of a loaded image.
    int tpl = PDF_begin_template_ext(p, 10, 10, "");
    PDF_setcolor(p, "fill", "rgb", 0, 0, 1, 0);
    PDF_rect(p, 0, 0, 10, 10);
    PDF_fill(p);
    PDF_end_template_ext(p, 0, 0);
    PDF_begin_page_ext(p, 595, 842, "");
    int img = PDF_load_image(p, "auto", (std::string(VELLOX_FIXTURES) + "/image/gray8.png").c_str(),
                             0, "");
    ASSERT_GE(img, 0) << PDF_get_errmsg(p);
    int square = -1;
    // The first point starts a new path, because the handle is still -1, and the following ones
    // draw lines from it. The last side is left out here and closed by the option close in the
    // cell.
    for (auto pt : {std::make_pair(0, 0), {10, 0}, {10, 10}, {0, 10}})
        square = PDF_add_path_point(p, square, pt.first, pt.second, square < 0 ? "move" : "line", "");
    int tf = Flow("flowing words");
    // columns 100 wide from x 100, rows 60 high from y 800, margins 5
    std::string o = "colwidth=100 rowheight=60 margin=5 ";
    int t = Cell(-1, 1, 1, "image", (o + "").c_str());
    t = PDF_add_table_cell(p, t, 2, 1, "", 0,
                           ("image=" + std::to_string(img) + " fitimage={fitmethod=entire} " + o).c_str());
    t = FlowCell(t, 3, 1, tf, o);
    t = PDF_add_table_cell(p, t, 1, 2, "", 0, ("image=" + std::to_string(tpl) + " " + o).c_str());
    t = PDF_add_table_cell(p, t, 2, 2, "", 0,
                           ("path=" + std::to_string(square) +
                            " fitpath={fill fillcolor=red stroke=false close} " + o).c_str());
    t = Cell(t, 3, 2, "end", o.c_str());
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 100, 400, 400, 800, ""));
    End();

    EXPECT_EQ((std::vector<std::string>{"image flowing words", "end"}), Lines(Layout(path)));
    std::string list;
    RunCommand("pdfimages -list " + ShellQuote(path), &list);
    EXPECT_NE(std::string::npos, list.find("image       8     4  gray")) << list;
    CheckRenderings("objects", [&](const Image &im) {
        // row 2 inner boxes: 90 x 50 from (105, 685) and (205, 685); meet gives 50 x 50 squares
        EXPECT_EQ("0 0 255", Pixel(im, 150, 710)) << "template in the middle of its cell";
        EXPECT_EQ("0 0 255", Pixel(im, 127, 687));
        EXPECT_EQ("255 255 255", Pixel(im, 110, 710)) << "left of the square";
        EXPECT_EQ("255 0 0", Pixel(im, 250, 710)) << "path in the middle of its cell";
        EXPECT_EQ("255 255 255", Pixel(im, 290, 710)) << "right of the path";
        // the image is stretched over its whole inner box
        EXPECT_NE("255 255 255", Pixel(im, 207, 793));
        EXPECT_NE("255 255 255", Pixel(im, 293, 747));
        EXPECT_EQ("255 255 255", Pixel(im, 202, 770)) << "margin left of the image";
    });
}

TEST_F(TextflowTableTest, ImportedPageCellAndImagesTheTableOwns)
{
    // a source page of our own to import
    std::string src = Path("table_source.pdf");
    // The source file is listed for removal, but path is left alone: it is meant for the document
    // under test, which Begin starts after the source has been finished.
    written.push_back(src);
    ASSERT_EQ(1, PDF_begin_document(p, src.c_str(), 0, ""));
    PDF_begin_page_ext(p, 200, 100, "");
    PDF_fit_textline(p, "imported", 0, 20, 40, "fontname=Helvetica encoding=winansi fontsize=30");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");

    Begin();
    int doc = PDF_open_wex_document(p, src.c_str(), 0, "");
    ASSERT_GE(doc, 0) << PDF_get_errmsg(p);
    int page = PDF_open_wex_page(p, doc, 1, "");
    ASSERT_GE(page, 0) << PDF_get_errmsg(p);
    std::string fixture = std::string(VELLOX_FIXTURES) + "/image/gray8.png";
    int owned = PDF_load_image(p, "auto", fixture.c_str(), 0, "");
    int t = Cell(-1, 1, 1, "page:", "colwidth=60 rowheight=60");
    t = PDF_add_table_cell(p, t, 2, 1, "", 0,
                           ("colwidth=200 wexpage=" + std::to_string(page)).c_str());
    t = PDF_add_table_cell(p, t, 3, 1, "", 0, ("colwidth=50 image=" + std::to_string(owned)).c_str());
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 50, 600, 450, 800, ""));
    // a second table whose image the client closed and whose handle a new image took
    int gone = PDF_load_image(p, "auto", fixture.c_str(), 0, "");
    int u = PDF_add_table_cell(p, -1, 1, 1, "", 0,
                               ("colwidth=50 rowheight=50 image=" + std::to_string(gone)).c_str());
    PDF_close_image(p, gone);
    int fresh = PDF_load_image(p, "auto", fixture.c_str(), 0, "");
    ASSERT_EQ(gone, fresh);
    PDF_delete_table(p, u, "");
    PDF_delete_table(p, t, "");
    // the new image is still the client's; the table's own image and page are closed
    PDF_fit_image(p, fresh, 50, 400, "scale=5");
    // Getting the old number back shows that the slot was free again, that is, that deleting the
    // first table closed its image. The imported page is tested in the same way.
    EXPECT_EQ(owned, PDF_load_image(p, "auto", fixture.c_str(), 0, "")) << "slot freed";
    EXPECT_EQ(page, PDF_open_wex_page(p, doc, 1, "")) << "slot freed";
    End();
    EXPECT_EQ((std::vector<std::string>{"page: imported"}), Lines(Layout(path)));
    std::string list;
    RunCommand("pdfimages -list " + ShellQuote(path), &list);
    // Two images are in use: the one in the first table's cell and the new one placed directly.
    // The others were loaded but not placed and must not be in the list.
    EXPECT_EQ(4u, Lines(list).size()) << "header, rule and two images\n" << list;
}

TEST_F(TextflowTableTest, AnnotationAndFieldCellsTakeTheInnerBox)
{
    Begin();
    int font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    std::string o = "colwidth=100 rowheight=40 margin=5 ";
    int t = PDF_add_table_cell(p, -1, 1, 1, "", 0,
                               (o + "annotationtype=Square fitannotation={usercoordinates=false "
                                    "contents={in a cell}}").c_str());
    t = PDF_add_table_cell(p, t, 2, 1, "", 0,
                           (o + "fieldtype=textfield fieldname=name fitfield={font=" +
                            std::to_string(font) + "}").c_str());
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 100, 600, 400, 800, ""));
    End();
    std::string json = ToolOutput("qpdf --json=1 --json-key=objects", path);
    std::string js = Squeezed(json);
    // the cell's usercoordinates=false is overridden: the rectangle is the inner box
    EXPECT_NE(std::string::npos, js.find("\"/Rect\":[105,765,195,795]")) << json;
    EXPECT_NE(std::string::npos, js.find("\"/Rect\":[205,765,295,795]")) << json;
    EXPECT_NE(std::string::npos, js.find("\"/T\":\"name\"")) << json;
    EXPECT_NE(std::string::npos, js.find("\"/Subtype\":\"/Square\"")) << json;
}

TEST_F(TextflowTableTest, ObjectCellErrors)
{
    struct Case
    {
        const char *name;
        int expected;
        const char *message;
        void (*run)(TextflowTableTest *);
    };
    const Case cases[] = {
        {"bad fitimage list", 1400, "Cell in column(s) 1 and row(s) 1: Unknown option 'bogus'",
         [](TextflowTableTest *T) {
             // plain buffers: the raise unwinds this frame
             int img = PDF_load_image(T->p, "auto", VELLOX_FIXTURES "/image/gray8.png", 0, "");
             char list[64];
             snprintf(list, sizeof list, "image=%d fitimage={bogus}", img);
             PDF_add_table_cell(T->p, -1, 1, 1, "", 0, list);
         }},
        {"image closed before the fit", 1118,
         "Handle parameter or option of type 'image' has bad value 0",
         [](TextflowTableTest *T) {
             // Strings are harmless here because adding the cell succeeds: the temporaries are
             // gone at the end of their statements, before PDF_fit_table raises the error.
             int img = PDF_load_image(T->p, "auto",
                                      (std::string(VELLOX_FIXTURES) + "/image/gray8.png").c_str(), 0, "");
             int t = PDF_add_table_cell(T->p, -1, 1, 1, "", 0,
                                        ("colwidth=50 rowheight=50 image=" + std::to_string(img)).c_str());
             PDF_close_image(T->p, img);
             PDF_fit_table(T->p, t, 0, 0, 500, 500, "");
         }},
        {"field name without type", 1100, nullptr,
         [](TextflowTableTest *T) { PDF_add_table_cell(T->p, -1, 1, 1, "", 0, "fieldname=x"); }},
        {"a graphics handle that is not live", 1434, nullptr,
         [](TextflowTableTest *T) { PDF_add_table_cell(T->p, -1, 1, 1, "", 0, "graphics=0"); }},
    };
    ExpectErrors<TextflowTableTest>(this, cases, [](TextflowTableTest *f) { f->Begin(); });
}

// ---- tagging ------------------------------------------------------------------------------

// The structure tree as pdfinfo -struct-text prints it: indented lines, trimmed of text.
std::vector<std::string> StructLines(const std::string &pdf)
{
    // The indentation is kept, since it alone shows which element is inside which. Lines starting
    // with a slash are attributes and are dropped. A line with only quoted text is cut at the
    // quote, leaves just blanks and is dropped too. "    TH (block)" becomes "    TH", while an id
    // such as "<pear>" stays.
    std::string out;
    RunCommand("pdfinfo -struct-text " + ShellQuote(pdf), &out);
    std::vector<std::string> lines;
    size_t a = 0;
    while (a < out.size())
    {
        size_t b = out.find('\n', a);
        if (b == std::string::npos)
            b = out.size();
        std::string l = out.substr(a, b - a);
        a = b + 1;
        size_t q = l.find(" \"");
        if (q != std::string::npos)
            l = l.substr(0, q);
        size_t paren = l.find(" (");
        if (paren != std::string::npos)
            l = l.substr(0, paren);
        size_t first = l.find_first_not_of(' ');
        if (first != std::string::npos && l[first] != '/')
            lines.push_back(l);
    }
    return lines;
}

TEST_F(TableTest, TaggedTableHasHeadBodyFootRowsAndCells)
{
    for (int pdf14 = 0; pdf14 <= 1; ++pdf14)
    {
        SCOPED_TRACE(pdf14 ? "PDF 1.4" : "PDF 1.7");
        path = Path(std::string("table_tagged") + (pdf14 ? "14" : "17") + ".pdf");
        written.push_back(path);
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0,
                                        pdf14 ? "tagged=true compatibility=1.4" : "tagged=true"));
        // Tagged content needs a parent element, so the item is opened before the page's content.
        // It stays open until the page has ended, because the table becomes its child.
        int doc = PDF_begin_item(p, "Document", "Lang=en");
        PDF_begin_page_ext(p, 595, 842, "");
        int t = -1;
        const char *cells[3][2] = {{"Fruit", "Price"}, {"Apples", "3.50"}, {"Total", "3.50"}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c)
                t = Cell(t, c + 1, r + 1, cells[r][c], "colwidth=100 margin=2");
        ASSERT_GE(t, 0) << PDF_get_errmsg(p);
        // the caption sits in a box 20 high above the table
        EXPECT_STREQ("_stop", PDF_fit_table(p, t, 50, 600, 400, 800,
                                            "header=1 footer=1 tag={tagname=Table} "
                                            "stroke={{line=other}} showgrid "
                                            "caption={fitbox={0r 100% 0r 20r} text={Fruit prices} "
                                            "fittextline={fontname=Helvetica encoding=winansi "
                                            "fontsize=12}}"));
        PDF_end_page_ext(p, "");
        PDF_end_item(p, doc);
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(path);
        std::vector<std::string> expected;
        // The grouping elements THead, TBody and TFoot came with PDF 1.5. For a 1.4 document the
        // rows must hang directly under the table, and the scope of header cells is left out as
        // well. Lines and grid do not appear in either list, as they are not part of the
        // structure.
        if (pdf14)
            expected = {"Document", "  Table", "    Caption", "      P", "    TR", "      TH", "      TH", "    TR",
                        "      TD", "      TD", "    TR", "      TD", "      TD"};
        else
            expected = {"Document", "  Table", "    Caption", "      P", "    THead", "      TR", "        TH",
                        "        TH", "    TBody", "      TR",  "        TD", "        TD",
                        "    TFoot", "      TR",  "        TD", "        TD"};
        EXPECT_EQ(expected, StructLines(path));
        // header cells are column headers from PDF 1.5 on
        std::string tree;
        RunCommand("pdfinfo -struct-text " + ShellQuote(path), &tree);
        // Counts the places where the attribute is printed. The header has two cells, so two are
        // expected, and none in the 1.4 document.
        size_t scopes = 0;
        for (size_t at = tree.find("/Scope /Column"); at != std::string::npos;
             at = tree.find("/Scope /Column", at + 1))
            ++scopes;
        EXPECT_EQ(pdf14 ? 0u : 2u, scopes) << tree;
        EXPECT_NE(std::string::npos, tree.find("Apples")) << tree;
        std::vector<std::string> text = Lines(Layout(path));
        ASSERT_FALSE(text.empty());
        EXPECT_EQ("Fruit prices", text[0]) << "caption above the table";
    }
}

// Areas that cover nothing of the table (a header or footer area of a table without such rows)
// paint nothing, so they open no artifact; areas that paint open one around all of them.
TEST_F(TableTest, TaggedAreasThatCoverNothingLeaveNoEmptySequence)
{
    struct Row
    {
        const char *what;
        const char *fill;
        bool artifact;
    } rows[] = {
        {"a header area without header rows", "fill={{area=header fillcolor=red}}", false},
        {"header and footer areas without such rows",
         "fill={{area=header fillcolor=red} {area=footer fillcolor=blue}}", false},
        {"a footer area beside a row area that paints",
         "fill={{area=footer fillcolor=blue} {area=rowodd fillcolor={gray 0.8}}}", true},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        // The index is the distance of the element from the start of the array. This works because
        // the loop variable is a reference; a copy would have an address of its own.
        path = Path("table_tagged_areas" + std::to_string(&r - rows) + ".pdf");
        written.push_back(path);
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "tagged=true"));
        int doc = PDF_begin_item(p, "Document", "Lang=en");
        PDF_begin_page_ext(p, 595, 842, "");
        int t = Cell(-1, 1, 1, "Apples", "colwidth=100 margin=2");
        t = Cell(t, 1, 2, "Pears", "colwidth=100 margin=2");
        ASSERT_GE(t, 0) << PDF_get_errmsg(p);
        EXPECT_STREQ("_stop", PDF_fit_table(p, t, 50, 600, 400, 800,
                                            (std::string("tag={tagname=Table} ") + r.fill).c_str()))
            << PDF_get_errmsg(p);
        PDF_end_page_ext(p, "");
        PDF_end_item(p, doc);
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(path);
        std::string qdf = vtest::QdfText(path);
        // In the QDF form each page's content is preceded by a comment line with the page number.
        // The part up to endstream is cut out, so that marked content of other streams cannot
        // influence the checks.
        size_t at = qdf.find("%% Contents for page 1");
        ASSERT_NE(std::string::npos, at);
        std::string page = qdf.substr(at, qdf.find("endstream", at) - at);
        // An opening BDC with only white space before its EMC is a sequence that marks nothing,
        // which is what an area that covers no row would leave behind.
        EXPECT_FALSE(std::regex_search(page, std::regex(R"(BDC\s+EMC)"))) << page;
        EXPECT_EQ(r.artifact, page.find("/Artifact") != std::string::npos) << page;
        std::string tree;
        RunCommand("pdfinfo -struct-text " + ShellQuote(path), &tree);
        EXPECT_NE(std::string::npos, tree.find("Pears")) << tree;
    }
}

// A fit that fails inside a cell's content (a text line under an item that takes no content)
// returns "_error" and leaves no save level of the cell open, so the page still ends.
TEST_F(TableTest, AFitThatFailsInsideACellLeavesNoSaveLevelOpen)
{
    path = Path("table_failed_in_cell.pdf");
    written.push_back(path);
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "tagged=true"));
    int doc = PDF_begin_item(p, "Document", "Lang=en");
    PDF_begin_page_ext(p, 595, 842, "");
    // No tag option is given at the fit, so the text line would become content of the Document
    // item itself. The error therefore arises when the cell's text is placed and not while the
    // layout is calculated.
    int t = Cell(-1, 1, 1, "Apples", "margin=2");
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("_error", PDF_fit_table(p, t, 50, 600, 400, 800, "errorpolicy=return"));
    EXPECT_EQ(12208, PDF_get_errnum(p));
    PDF_end_page_ext(p, "");
    PDF_end_item(p, doc);
    PDF_end_document(p, "");
    // The number 12208 has been replaced by 0, which shows that ending the page, the item and the
    // document succeeded after the failed fit.
    EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    EXPECT_QPDF_OK(path);
}

TEST_F(TableTest, TaggedTableFillsHolesAndMakesReferencedCellsHeaders)
{
    path = Path("table_tagged_holes.pdf");
    written.push_back(path);
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "tagged=true"));
    int doc = PDF_begin_item(p, "Document", "Lang=en");
    PDF_begin_page_ext(p, 595, 842, "");
    // holes: column 2 of rows 1 and 2, column 3 of row 3; "Pear" is named as a header by "4"
    int t = Cell(-1, 1, 1, "Name", "colwidth=100 rowheight=20");
    t = Cell(t, 3, 1, "Qty", "colwidth=100");
    // This cell refers to an id that is given only by the next cell added, so references must be
    // resolved at the fit and not when the cell is added.
    t = Cell(t, 3, 2, "4", "tag={Headers={pear}}");
    t = Cell(t, 1, 2, "Pear", "rowheight=20 tag={id=pear}");
    t = Cell(t, 1, 3, "Sum", "rowheight=20 colspan=2");
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    // a layout that fails after the fillers were added leaves the holes free for the client
    EXPECT_STREQ("_error", PDF_fit_table(p, t, 50, 600, 150, 800,
                                         "tag={tagname=Table} header=1 errorpolicy=return"));
    EXPECT_EQ(3424, PDF_get_errnum(p));
    // Adding a cell to a table after a completed fit is refused. Here the fit failed, so the table
    // must still take the cell, and its place must not be held by a filler.
    ASSERT_EQ(t, Cell(t, 2, 1, "Kind")) << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 50, 600, 400, 800, "tag={tagname=Table} header=1"));
    EXPECT_EQ(3, PDF_info_table(p, t, "rowcount"));
    PDF_end_page_ext(p, "");
    PDF_end_item(p, doc);
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(path);
    // With "Kind" added, two holes are left, and each shows as an extra TD: column 2 of row 2 and
    // column 3 of row 3. "Pear" is a TH although it stands in the body, because the cell "4" names
    // it as its header. "Sum" is a single TD over two columns.
    std::vector<std::string> instance = {
        "  Table", "    THead",      "      TR",     "        TH", "        TH",
        "        TH", "    TBody",   "      TR",     "        TH <pear>", "        TD",
        "        TD", "      TR",    "        TD",   "        TD"};
    std::vector<std::string> expected = {"Document"};
    expected.insert(expected.end(), instance.begin(), instance.end());
    EXPECT_EQ(expected, StructLines(path));
    std::string tree;
    RunCommand("pdfinfo -struct-text " + ShellQuote(path), &tree);
    EXPECT_NE(std::string::npos, tree.find("/ColSpan 2")) << tree;
    EXPECT_EQ((std::vector<std::string>{"Name Kind Qty", "Pear 4", "Sum"}),
              Lines(Layout(path)));
}

TEST_F(TableTest, TaggedTableErrors)
{
    struct Case
    {
        const char *name;
        int expected;
        const char *message;
        void (*run)(TableTest *);
    };
    const Case cases[] = {
        {"headers naming no header cell", 12204, nullptr,
         [](TableTest *T) {
             // The table does have a header cell, h1, so the failure comes from the unknown id and
             // not from the lack of headers.
             int t = T->Cell(-1, 1, 1, "h", "colwidth=100 tag={tagname=TH id=h1}");
             t = T->Cell(t, 1, 2, "d", "tag={tagname=TD headers={nosuch}}");
             PDF_fit_table(T->p, t, 50, 600, 400, 800, "tag={tagname=Table}");
         }},
        {"cell error names the cell", 1118,
         "Tagging of table cell 2 in row 1: Handle parameter or option of type 'image' has bad "
         "value 0",
         [](TableTest *T) {
             int img = PDF_load_image(T->p, "auto",
                                      (std::string(VELLOX_FIXTURES) + "/image/gray8.png").c_str(), 0, "");
             int t = T->Cell(-1, 1, 1, "a", "colwidth=100 rowheight=30");
             t = PDF_add_table_cell(T->p, t, 2, 1, "", 0,
                                    ("colwidth=100 image=" + std::to_string(img)).c_str());
             PDF_close_image(T->p, img);
             PDF_fit_table(T->p, t, 50, 600, 400, 800, "tag={tagname=Table}");
         }},
        {"headers naming a paragraph", 12200,
         "Id 'para' in 'Headers' option of 'TD' element (handle '6') refers to a 'P' element, "
         "but must refer to a 'TH' element",
         [](TableTest *T) {
             // The item is ended before the table starts, yet its id can still be found. The
             // reference is refused only because it leads to a paragraph.
             int para = PDF_begin_item(T->p, "P", "id=para");
             PDF_end_item(T->p, para);
             int t = T->Cell(-1, 1, 1, "h", "colwidth=100");
             t = T->Cell(t, 1, 2, "d", "tag={Headers={para}}");
             PDF_fit_table(T->p, t, 50, 600, 400, 800, "tag={tagname=Table}");
         }},
        {"headers naming a header of another table", 12202,
         "Id 'other' in 'Headers' option of 'TD' element (handle '8') must refer to a 'TH' "
         "element in the same table",
         [](TableTest *T) {
             // The header with the id is in a first table that has been fitted completely. The
             // second table refers to it across the table's border, which the message tells apart
             // from a wrong element type.
             int first = T->Cell(-1, 1, 1, "h", "colwidth=100 tag={tagname=TH id=other}");
             PDF_fit_table(T->p, first, 50, 700, 400, 800, "tag={tagname=Table}");
             int t = T->Cell(-1, 1, 1, "h", "colwidth=100");
             t = T->Cell(t, 1, 2, "d", "tag={Headers={other}}");
             PDF_fit_table(T->p, t, 50, 500, 400, 600, "tag={tagname=Table}");
         }},
        {"instances tagged differently", 3099,
         "Automatic table tagging already specified differently in the first instance",
         [](TableTest *T) {
             // The four rows need 120 units and each box is 60 high, so the first fit leaves two
             // rows over and the second call makes another instance. Only the added title differs
             // between the two tag lists.
             int t = -1;
             for (int r = 1; r <= 4; ++r)
                 t = T->Cell(t, 1, r, "row", "colwidth=100 rowheight=30");
             PDF_fit_table(T->p, t, 50, 700, 400, 760, "tag={tagname=Table}");
             PDF_fit_table(T->p, t, 50, 600, 400, 660, "tag={tagname=Table title=other}");
         }},
    };
    ExpectErrors<TableTest>(this, cases, [](TableTest *f) {
        // These cases need a tagged document with an open item, so they bring their own start
        // instead of using Begin. The file name is the same for each case, as one case is finished
        // with it before the next begins.
        f->path = f->Path("table_tagerror.pdf");
        ASSERT_EQ(1, PDF_begin_document(f->p, f->path.c_str(), 0, "tagged=true"));
        PDF_begin_item(f->p, "Document", "");
        PDF_begin_page_ext(f->p, 595, 842, "");
    });
}

// A plain test: the sweep makes client objects of its own.
TEST(TableSweep, AllocationSweepOverAMultiInstanceTable)
{
    std::string file = TempPath("table_sweep.pdf");
    long runs = AllocationSweep(file, 20000, [&](PDF *q) {
        // The body is a lambda that is called on the spot. A return inside it leaves only the
        // drawing, and the error number of the run still goes back to the sweep.
        return VTEST_PDF_ERRNUM(q, [&] {
            if (PDF_begin_document(q, file.c_str(), 0, "removefragments") != 1)
                return;
            int t = -1;
            // Odd rows get their cell in column 2 and even rows in column 1. That leaves column 2
            // of row 4 free for the long textflow and column 1 of row 3 for the sideways one, both
            // added below.
            for (int r = 1; r <= 6; ++r)
                t = PDF_add_table_cell(q, t, 1 + (r % 2), r, "cell", 0,
                                       "fittextline={fontname=Helvetica encoding=winansi "
                                       "fontsize=10} rowheight=30 margin=2");
            // a textflow taller than a box, cut and continued in the next one
            int tf = PDF_create_textflow(q, "one two three four five six seven eight nine ten "
                                            "eleven twelve thirteen fourteen fifteen", 0,
                                         "fontname=Helvetica encoding=winansi fontsize=10");
            char list[64];
            snprintf(list, sizeof list, "textflow=%d minrowheight=10 margin=2", tf);
            t = PDF_add_table_cell(q, t, 2, 4, "", 0, list);
            // a sideways one, whose column and row grow to its lines
            int side = PDF_create_textflow(q, "up the sideways side", 0,
                                           "fontname=Helvetica encoding=winansi fontsize=10");
            snprintf(list, sizeof list, "textflow=%d colwidth=12 fittextflow={orientate=west}",
                     side);
            t = PDF_add_table_cell(q, t, 1, 3, "", 0, list);
            const char *res = "_boxfull";
            // every chunk is measured blind first and placed with rewind
            while (std::string(res) == "_boxfull")
            {
                // Each chunk has a page of its own. The blind fit moves the table on, and
                // rewind=-1 takes the same chunk back and draws it, so the table advances by one
                // chunk a round. An "_error" from either fit ends the loop, the first by the
                // return.
                PDF_begin_page_ext(q, 300, 300, "");
                if (std::string(PDF_fit_table(q, t, 10, 10, 290, 100, "header=1 blind")) == "_error")
                    return;
                res = PDF_fit_table(q, t, 10, 10, 290, 100,
                                    "header=1 showgrid stroke={{line=other} {line=frame}} "
                                    "fill={{area=rowodd fillcolor=#eeeeee}} rewind=-1");
                PDF_end_page_ext(q, "");
            }
            PDF_delete_table(q, t, "");
            PDF_end_document(q, "");
        }());
    });
    // Guards against a sweep that stops after a few runs and would pass without having reached the
    // code behind the table calls.
    EXPECT_GT(runs, 10);
}

// Every new cell kind in a tagged table with lines and areas, under failing allocations.
TEST(TableSweep, AllocationSweepOverCellKindsInATaggedTable)
{
    std::string file = TempPath("table_sweep_kinds.pdf");
    std::string image = std::string(VELLOX_FIXTURES) + "/image/gray8.png";
    long runs = AllocationSweep(file, 40000, [&](PDF *q) {
        return VTEST_PDF_ERRNUM(q, [&] {
            if (PDF_begin_document(q, file.c_str(), 0, "removefragments tagged=true") != 1)
                return;
            int doc = PDF_begin_item(q, "Document", "");
            PDF_begin_page_ext(q, 300, 300, "");
            int img = PDF_load_image(q, "auto", image.c_str(), 0, "");
            int path = PDF_add_path_point(q, -1, 0, 0, "move", "");
            path = PDF_add_path_point(q, path, 10, 10, "line", "");
            int tf = PDF_create_textflow(q, "one two Incomprehensibilities three four", 0,
                                         "fontname=Helvetica encoding=winansi fontsize=10");
            char list[160];
            // The six cells are a text line, a textflow, an image and a path in the first two
            // rows, an annotation over both columns in row 3, and a text line with a matchbox in
            // row 4. That last cell names the annotation's cell as its header, and rows 3 and 4
            // form a scale group.
            int t = PDF_add_table_cell(q, -1, 1, 1, "Head", 0,
                                       "fittextline={fontname=Helvetica encoding=winansi "
                                       "fontsize=10} colwidth=60 rowheight=20");
            snprintf(list, sizeof list, "textflow=%d colwidth=60", tf);
            t = PDF_add_table_cell(q, t, 2, 1, "", 0, list);
            snprintf(list, sizeof list, "image=%d rowheight=30", img);
            t = PDF_add_table_cell(q, t, 1, 2, "", 0, list);
            snprintf(list, sizeof list, "path=%d fitpath={stroke}", path);
            t = PDF_add_table_cell(q, t, 2, 2, "", 0, list);
            t = PDF_add_table_cell(q, t, 1, 3, "", 0,
                                   "annotationtype=Square colspan=2 rowheight=20 "
                                   "fitannotation={contents=note} rowscalegroup=g tag={id=h}");
            // a hole in column 2 of row 4 gets a filler
            t = PDF_add_table_cell(q, t, 1, 4, "x", 0,
                                   "fittextline={fontname=Helvetica encoding=winansi "
                                   "fontsize=10} rowheight=10 rowscalegroup=g "
                                   "matchbox={name=m fillcolor=red} tag={Headers={h}}");
            // One fit covers the whole table, since the box of 280 has room for its few rows. Its
            // result is not looked at: under a failing allocation any outcome may come back, and
            // only the error number of the run is handed on.
            PDF_fit_table(q, t, 10, 10, 290, 290,
                          "header=1 tag={tagname=Table} stroke={{line=other}} showcells "
                          "fill={{area=header fillcolor=#dddddd}} "
                          "caption={fitbox={0 0 100 10} matchbox={name=c}}");
            PDF_delete_table(q, t, "");
            PDF_end_page_ext(q, "");
            PDF_end_item(q, doc);
            PDF_end_document(q, "");
        }());
    });
    EXPECT_GT(runs, 10);
}

} // namespace
} // namespace vtest
