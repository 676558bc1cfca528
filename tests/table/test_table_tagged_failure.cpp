// A tagged table whose fit fails under errorpolicy=return: the fit ends the items, marked
// content and save levels it began, so the next tagged call of the page is sound and the
// document ends with a structure every MCID of the pages reaches.
#include "../tagged/tag_test_util.h"

#include <functional>
#include <string>

namespace
{
using vtest::TagTest;

const char *const kFont = "fontname=DejaVuSans encoding=unicode embedding fontsize=10";
const std::string kLine = std::string("fittextline={") + kFont + "}";

// Passing -1 as tbl starts a new table, and the returned handle goes into the next call. The
// shared text line options come first and opts is appended after a space, so an empty opts adds
// nothing.
int Cell(PDF *p, int tbl, int col, int row, const char *text, const std::string &opts)
{
    return PDF_add_table_cell(p, tbl, col, row, text, 0, (kLine + " " + opts).c_str());
}

// Each row builds a table whose cells are accepted but whose fit must fail with a known error
// number. The same page then takes a tagged paragraph, and the finished file is checked for
// structure left over from the table.
TEST_F(TagTest, FailedTableFitEndsWhatItBegan)
{
    std::string png = std::string(VELLOX_FIXTURES) + "/image/gray8.png";
    struct Row
    {
        const char *what;
        const char *docopts;
        int errnum; // of the fit
        // Called once the Sect is open, so items it begins land in the Sect; returns the table
        // handle.
        std::function<int(PDF *)> table;
        const char *fitopts;
    } rows[] = {
        {"a header cell without Scope", "pdfua=PDF/UA-1", 12000,
         [](PDF *q)
         {
             int t = Cell(q, -1, 1, 1, "h", "colwidth=100 tag={tagname=TH}");
             return Cell(q, t, 1, 2, "d", "");
         },
         "header=1 tag={tagname=Table}"},
        {"Headers naming no header id", "pdfua=PDF/UA-1", 12204,
         [](PDF *q)
         {
             int t = Cell(q, -1, 1, 1, "h", "colwidth=100 tag={tagname=TH Scope=Column id=h1}");
             return Cell(q, t, 1, 2, "d", "tag={tagname=TD Headers={nosuch}}");
         },
         "header=1 tag={tagname=Table}"},
        {"Headers naming a paragraph", "", 12200,
         [](PDF *q)
         {
             // The paragraph is ended before the table is built, so the id exists but belongs to a
             // P instead of a header cell.
             int para = PDF_begin_item(q, "P", "id=para");
             PDF_end_item(q, para);
             int t = Cell(q, -1, 1, 1, "h", "colwidth=100");
             return Cell(q, t, 1, 2, "d", "tag={Headers={para}}");
         },
         "tag={tagname=Table}"},
        {"a cell image closed before the fit, in the second row", "", 1118,
         [png](PDF *q)
         {
             int img = PDF_load_image(q, "auto", png.c_str(), 0, "");
             int t = Cell(q, -1, 1, 1, "a", "colwidth=100 rowheight=30");
             t = PDF_add_table_cell(q, t, 1, 2, "", 0,
                                    ("colwidth=100 image=" + std::to_string(img)).c_str());
             // The cell holds the image only by its number in the option string, so closing the
             // image here leaves the cells valid to add and makes the fit fail.
             PDF_close_image(q, img);
             return t;
         },
         "tag={tagname=Table}"},
        {"a caption field without a name", "", 1428,
         [](PDF *q)
         {
             int t = Cell(q, -1, 1, 1, "a", "colwidth=100");
             // Both cells are plain; the error comes from the caption in the fit options.
             return Cell(q, t, 1, 2, "b", "");
         },
         "tag={tagname=Table} caption={fitbox={0 -20 100 0} fieldtype=textfield}"},
        {"a table tagged as a Div, its image closed", "", 1118,
         [png](PDF *q)
         {
             int img = PDF_load_image(q, "auto", png.c_str(), 0, "");
             int t = PDF_add_table_cell(q, -1, 1, 1, "", 0,
                                        ("colwidth=100 image=" + std::to_string(img)).c_str());
             PDF_close_image(q, img);
             return t;
         },
         "tag={tagname=Div}"},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string path = Path("failed-table.pdf");
        Begin(path, std::string("objectstreams=none lang=en ") + r.docopts);
        // With this policy the failing fit returns "_error" instead of throwing, so the test can
        // go on with the same page.
        PDF_set_option(p, "errorpolicy=return textformat=utf8");
        PDF_set_info(p, "Title", "table");
        PDF_set_option(
            p, "FontOutline={DejaVuSans {/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}}");
        int doc = PDF_begin_item(p, "Document", "");
        Page();
        int sect = PDF_begin_item(p, "Sect", "");
        int t = r.table(p);
        ASSERT_GE(t, 0) << PDF_get_errmsg(p);
        std::string result = PDF_fit_table(p, t, 50, 300, 400, 800, r.fitopts);
        EXPECT_EQ("_error", result);
        // Read before any further call on p can replace the error.
        EXPECT_EQ(r.errnum, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        // the next tagged calls find the Sect active, with nothing of the table open
        int errnum = 0;
        std::string msg;
        // An exception here is recorded as this row's failure, and the remaining rows still run.
        PDF_TRY(p)
        {
            int para = PDF_begin_item(p, "P", "");
            PDF_fit_textline(p, "after the table", 0, 50, 200, kFont);
            PDF_end_item(p, para);
            // Items end innermost first: the paragraph, the Sect, then the Document after the
            // page.
            PDF_end_item(p, sect);
            EndPage();
            PDF_end_item(p, doc);
            End();
        }
        PDF_CATCH(p)
        {
            errnum = PDF_get_errnum(p);
            msg = PDF_get_errmsg(p);
        }
        EXPECT_EQ(0, errnum) << msg;
        // After an exception the document was not ended, so there is no complete file to check.
        if (errnum == 0)
        {
            EXPECT_QPDF_OK(path);
            EXPECT_EQ("ok", ContentCheck(path).substr(0, 2)) << ContentCheck(path);
            EXPECT_EQ("ok", ParentTreeCheck(path).substr(0, 2)) << ParentTreeCheck(path);
            std::string tree = StructText(path);
            EXPECT_NE(std::string::npos, tree.find("  Sect\n")) << tree;
            // Indentation shows the nesting: Sect at two spaces, P at four, its text at six. A P
            // left under an unfinished table element would have its text indented further and not
            // match.
            EXPECT_NE(std::string::npos, tree.find("    P (block)\n      \"after the table\""))
                << tree;
        }
        Renew();
    }
}

} // namespace
