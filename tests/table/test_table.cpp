// Tables of text-line cells: cells and their checks, column widths, fitting chunks of rows
// over several boxes with header and footer rows, return strings, information, grid lines and
// deletion, read back by pdftotext, qpdf and both renderers.
#include <stdio.h>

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
    std::string out;
    RunCommand("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) +
                   " " + ShellQuote(pdf) + " -",
               &out);
    return out;
}

// The non-empty lines of a text with runs of spaces squeezed to one.
std::vector<std::string> Lines(const std::string &s)
{
    std::vector<std::string> lines;
    std::string cur;
    bool space = false;
    for (char ch : s + "\n")
    {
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

struct TableTest : DocTest
{
    std::string path;
    std::vector<std::string> written; // every file begun, removed when the test passes

    void Begin(const std::string &suffix = "")
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = Path("table_" + std::string(info->name()) + suffix + ".pdf");
        written.push_back(path);
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        PDF_begin_page_ext(p, 595, 842, "");
    }
    void NewPage()
    {
        PDF_end_page_ext(p, "");
        PDF_begin_page_ext(p, 595, 842, "");
    }
    void End()
    {
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(path);
    }
    void TearDown() override
    {
        if (!HasFailure())
            for (const std::string &f : written)
                remove(f.c_str());
        DocTest::TearDown();
    }
    // A plain buffer: a raise unwinds this frame without running destructors.
    int Cell(int tbl, int col, int row, const char *text, const char *opts = "")
    {
        char list[512];
        snprintf(list, sizeof list, "fittextline={fontname=Helvetica encoding=winansi fontsize=10} %s",
                 opts);
        return PDF_add_table_cell(p, tbl, col, row, text, 0, list);
    }
};

TEST_F(TableTest, ThreeColumnsReadBackInRowOrderWithFixedPercentAndAutoWidths)
{
    struct Case
    {
        const char *name;
        const char *w1, *w2; // colwidth options of columns 1 and 2; column 3 is automatic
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
            EXPECT_NEAR(w + 8, x1 - x0, 0.01);
        }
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
    int t = Cell(-1, 1, 1, "Wide heading", "colspan=2 colwidth=25%");
    t = Cell(t, 3, 1, "Right", "colwidth=50%");
    t = Cell(t, 1, 2, "a");
    t = Cell(t, 2, 2, "b", "colwidth=25%");
    t = Cell(t, 3, 2, "c");
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 100, 600, 500, 800, ""));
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

TEST_F(TableTest, OverlappingCellIsRefusedWithBothMessagesAndLeavesTableUnchanged)
{
    Begin();
    int t = Cell(-1, 1, 1, "one", "colspan=2");
    ASSERT_GE(t, 0);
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
                            Cell(t3, 1, 1, "z", "colspan=2 rowspan=5");
                        },
                        &msg));
    EXPECT_EQ("Cell in column(s) 1_2 and row(s) 1_5: Overlaps cell in column(s) 2 and row(s) 5", msg);
}

TEST_F(TableTest, RowsSplitOverBoxesWithRepeatedHeaderAndFooter)
{
    Begin();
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
    for (int i = 0; i < 5; ++i)
    {
        const char *r = PDF_fit_table(p, t, 50, 500, 300, 740, "header=1 footer=1");
        results.push_back(r);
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
        snprintf(buf, sizeof buf, "row%02d", 10 * (page - 1) + 1);
        EXPECT_EQ(buf, lines[1]);
        snprintf(buf, sizeof buf, "row%02d", 10 * page);
        EXPECT_EQ(buf, lines[10]);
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
    struct Case
    {
        const char *name;
        int expected;
        const char *message; // null: not compared
        std::function<void(TableTest *)> run;
    };
    const Case cases[] = {
        {"info before the first fit", 3423,
         "Table info not available (a table instance was not created yet)",
         [](TableTest *T) { PDF_info_table(T->p, T->Cell(-1, 1, 1, "a"), "rowcount"); }},
        {"cell after fitting", 3418,
         "No more table cells can be added (table fitting has started)",
         [](TableTest *T) {
             int t = T->Cell(-1, 1, 1, "a");
             PDF_fit_table(T->p, t, 0, 0, 500, 500, "");
             T->Cell(t, 1, 2, "b");
         }},
        {"header as many as the rows", 3410,
         "Number of header rows must be less than number of table rows (2)",
         [](TableTest *T) {
             int t = T->Cell(-1, 1, 1, "a");
             t = T->Cell(t, 1, 2, "b");
             PDF_fit_table(T->p, t, 0, 0, 500, 500, "header=2");
         }},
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
             PDF_fit_table(T->p, T->Cell(-1, 1, 1, "a", "colwidth=1250"), 0, 0, 500, 500, "");
         }},
        {"text line without font", 2238, nullptr,
         [](TableTest *T) { PDF_add_table_cell(T->p, -1, 1, 1, "a", 0, "fittextline={fontsize=10}"); }},
        {"textflow cell not built", 1439, "Option 'textflow' not supported in this configuration",
         [](TableTest *T) { T->Cell(-1, 1, 1, "", "textflow=0"); }},
        {"fit option not built", 1439, "Option 'caption' not supported in this configuration",
         [](TableTest *T) { PDF_fit_table(T->p, T->Cell(-1, 1, 1, "a"), 0, 0, 500, 500, "caption={}"); }},
        {"unknown info key", 1414, nullptr,
         [](TableTest *T) {
             int t = T->Cell(-1, 1, 1, "a");
             PDF_fit_table(T->p, t, 0, 0, 500, 500, "");
             PDF_info_table(T->p, t, "nosuchkey");
         }},
        {"deleted table", 1118, nullptr,
         [](TableTest *T) {
             int t = T->Cell(-1, 1, 1, "a");
             PDF_delete_table(T->p, t, "");
             PDF_fit_table(T->p, t, 0, 0, 500, 500, "");
         }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        Begin();
        std::string msg;
        EXPECT_EQ(c.expected, Errnum([&] { c.run(this); }, &msg)) << msg;
        if (c.message != nullptr)
        {
            EXPECT_EQ(c.message, msg);
        }
        path.clear();
    }
}

TEST_F(TableTest, ShrinkingWithinTheLimitAndLengthLimit)
{
    Begin();
    // 1.5 times too wide: shrunk to the box (factor 66.7%, above the 50% limit)
    int t = Cell(-1, 1, 1, "shrunk", "colwidth=300");
    t = Cell(t, 2, 1, "cells", "colwidth=450");
    EXPECT_STREQ("_stop", PDF_fit_table(p, t, 50, 700, 550, 800, ""));
    EXPECT_NEAR(66.667, PDF_info_table(p, t, "horshrinking"), 0.01);
    EXPECT_DOUBLE_EQ(500, PDF_info_table(p, t, "tablewidth"));
    EXPECT_DOUBLE_EQ(250, PDF_info_table(p, t, "xvertline1"));
    // horshrinklimit as a length: the table may be at most 40 units wider than the box
    int u = Cell(-1, 1, 1, "x", "colwidth=530");
    EXPECT_STREQ("_stop", PDF_fit_table(p, u, 50, 500, 550, 600, "horshrinklimit=40"));
    int v = Cell(-1, 1, 1, "y", "colwidth=545");
    EXPECT_STREQ("_error", PDF_fit_table(p, v, 50, 300, 550, 400, "horshrinklimit=40 errorpolicy=return"));
    EXPECT_EQ(3424, PDF_get_errnum(p));
    End();
    EXPECT_EQ((std::vector<std::string>{"shrunk cells", "x"}), Lines(Layout(path)));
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
    std::vector<std::string> files;
    ASSERT_TRUE(RenderWithBoth(path, Path("grid"), &files));
    for (const std::string &file : files)
    {
        SCOPED_TRACE(file);
        Image img;
        ASSERT_TRUE(ReadPpm(file, &img));
        // Pixel counts y from the bottom, like the page; columns at x 100, 200, 300
        EXPECT_EQ("0 0 0", Pixel(img, 150, 742)) << "top edge";
        EXPECT_EQ("0 0 0", Pixel(img, 150, 692)) << "line between rows";
        EXPECT_EQ("0 0 0", Pixel(img, 150, 642)) << "bottom edge";
        EXPECT_EQ("0 0 0", Pixel(img, 200, 717)) << "line between columns";
        EXPECT_EQ("0 0 0", Pixel(img, 300, 667)) << "right edge";
        EXPECT_EQ("255 255 255", Pixel(img, 150, 717)) << "inside a cell";
        EXPECT_EQ("255 255 255", Pixel(img, 350, 717)) << "right of the table";
        EXPECT_EQ("255 255 255", Pixel(img, 150, 612)) << "below the table";
        remove(file.c_str());
    }
}

TEST_F(TableTest, DeletedHandleIsReusedAndTablesEndWithTheDocument)
{
    Begin();
    int t = Cell(-1, 1, 1, "a");
    PDF_delete_table(p, t, "keephandles");
    int u = Cell(-1, 1, 1, "b");
    EXPECT_EQ(t, u);
    // a table left alive is freed with the document; a blind fit draws nothing
    EXPECT_STREQ("_stop", PDF_fit_table(p, u, 50, 700, 300, 800, "blind"));
    End();
    EXPECT_TRUE(Lines(Layout(path)).empty());
}

// A plain test: the sweep makes client objects of its own.
TEST(TableSweep, AllocationSweepOverAMultiInstanceTable)
{
    std::string file = TempPath("table_sweep.pdf");
    long runs = AllocationSweep(file, 20000, [&](PDF *q) {
        return VTEST_PDF_ERRNUM(q, [&] {
            if (PDF_begin_document(q, file.c_str(), 0, "removefragments") != 1)
                return;
            int t = -1;
            for (int r = 1; r <= 6; ++r)
                t = PDF_add_table_cell(q, t, 1 + (r % 2), r, "cell", 0,
                                       "fittextline={fontname=Helvetica encoding=winansi "
                                       "fontsize=10} rowheight=30 margin=2");
            const char *res = "_boxfull";
            while (std::string(res) == "_boxfull")
            {
                PDF_begin_page_ext(q, 300, 300, "");
                res = PDF_fit_table(q, t, 10, 10, 290, 100, "header=1 showgrid");
                PDF_end_page_ext(q, "");
            }
            PDF_delete_table(q, t, "");
            PDF_end_document(q, "");
        }());
    });
    EXPECT_GT(runs, 10);
}

} // namespace
} // namespace vtest
