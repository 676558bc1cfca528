// A textflow carried on from cell to cell (continuetextflow) whose cells have fixed heights:
// when the chain cannot hold the text, the first cell's rows grow by what is missing, so no
// text is lost and the table does not report "_stop" with text left over. Read back by
// pdftotext.
#include <map>
#include <string>

#include "../document/doc_test_util.h"

namespace
{

std::string Words(int n)
{
    std::string s;
    for (int i = 1; i <= n; ++i)
        s += (i > 1 ? " w" : "w") + std::to_string(i);
    return s;
}

struct ChainTest : vtest::DocTest
{
};

TEST_F(ChainTest, AChainWithFixedHeightsLosesNoText)
{
    struct Cell
    {
        int col, row;
        const char *opts;
    };
    struct Case
    {
        const char *name;
        int words;
        std::vector<Cell> cells; // the first holds the textflow, the others continue it
        double boxheight;
        int owner_row;      // the row of the first cell
        double owner_height; // its height after the layout, 0: grown beyond the given one
    } const cases[] = {
        {"three rows of 40", 200, {{1, 1, "rowheight=40"}, {1, 2, "rowheight=40"}, {1, 3, "rowheight=40"}}, 700, 1,
         0},
        {"side by side in one row", 150, {{1, 1, "rowheight=60"}, {2, 1, ""}}, 700, 1, 0},
        // the grown row is cut where it meets the end of a box
        {"three rows over several boxes", 200,
         {{1, 1, "rowheight=40 minrowheight=10"}, {1, 2, "rowheight=40"}, {1, 3, "rowheight=40"}}, 120, 1, 0},
        {"a chain that holds the text keeps its heights", 40,
         {{1, 1, "rowheight=40"}, {1, 2, "rowheight=40"}, {1, 3, "rowheight=40"}}, 700, 1, 40},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = Path("chain.pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        PDF_begin_page_ext(p, 595, 842, "");
        int tf = PDF_create_textflow(p, Words(c.words).c_str(), 0, "fontname=Helvetica encoding=winansi fontsize=10");
        int t = -1;
        for (size_t i = 0; i < c.cells.size(); ++i)
        {
            std::string opts = "textflow=" + std::to_string(tf) + " colwidth=200 margin=2 " + c.cells[i].opts +
                               (i > 0 ? " continuetextflow" : "");
            t = PDF_add_table_cell(p, t, c.cells[i].col, c.cells[i].row, "", 0, opts.c_str());
        }
        ASSERT_GE(t, 0) << PDF_get_errmsg(p);
        std::string r = "_boxfull";
        int pages = 0;
        double height = -1;
        while (r == "_boxfull" && pages < 10)
        {
            if (pages > 0)
            {
                PDF_end_page_ext(p, "");
                PDF_begin_page_ext(p, 595, 842, "");
            }
            r = PDF_fit_table(p, t, 50, 792 - c.boxheight, 450, 792, "");
            if (pages == 0)
                height = PDF_info_table(p, t, ("yhorline" + std::to_string(c.owner_row - 1)).c_str()) -
                         PDF_info_table(p, t, ("yhorline" + std::to_string(c.owner_row)).c_str());
            ++pages;
        }
        EXPECT_EQ("_stop", r);
        EXPECT_EQ(0, PDF_info_textflow(p, tf, "remainchars"));
        PDF_delete_table(p, t, "");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        ASSERT_QPDF_OK(path);
        if (c.owner_height > 0)
        {
            EXPECT_NEAR(c.owner_height, height, 0.01);
        }
        else
        {
            EXPECT_GT(height, 60.01);
        }
        std::map<std::string, int> seen;
        for (int pg = 1; pg <= pages; ++pg)
            for (const vtest::PdfWord &w : vtest::PdfToTextWords(path, pg))
                ++seen[w.text];
        for (int i = 1; i <= c.words; ++i)
            EXPECT_EQ(1, seen["w" + std::to_string(i)]) << "w" << i;
    }
}

} // namespace
