// The text-line cells of a table are laid out from option lists read once per list: each
// cell's own text, font size, margins and effects still size its column and row, read back
// through PDF_info_table against PDF_info_textline, and a table whose cells share one list
// writes the same document as one whose cells spell it each their own way. The cell array
// keeps its cells as it grows past its doubling, by more than a cell at a time.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../document/doc_test_util.h"
#include "api/pdf_lib.h"
#include "table/pdf_table_priv.h"

namespace vtest
{
namespace
{

const char *const kFont = "fontname=Helvetica encoding=winansi";

struct TableListsTest : DocTest
{
    std::string path;

    void Begin(const std::string &name)
    {
        path = Path(name + ".pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    }

    double Width(const std::string &text, const std::string &list)
    {
        return PDF_info_textline(p, text.c_str(), 0, "width",
                                 ("fitmethod=nofit position=center " + list).c_str());
    }
    double Height(const std::string &text, const std::string &list)
    {
        return PDF_info_textline(p, text.c_str(), 0, "height",
                                 ("fitmethod=nofit position=center " + list).c_str());
    }
};

struct CellCase
{
    const char *fault;  // what a list read once for several cells would get wrong
    const char *text;
    const char *extra;  // of the fittextline list after the font
    double margin;
};

// Each case is one column of three rows: its first two cells share the list of the case, the
// third has a text of its own twice as long, so the column must come from the longest text.
// More distinct lists than the layout keeps prepared records for, records that cannot be
// reused (a shadow), and a spanning cell go the other ways.
TEST_F(TableListsTest, CellOptionsSizeColumnsAndRows)
{
    const CellCase cases[] = {
        {"the first text's width kept for the others", "ab", "fontsize=10", 2},
        {"the shared size kept for a cell of its own size", "abc", "fontsize=14", 1},
        {"a fifth list's records", "abcd", "fontsize=9", 3},
        {"a sixth list, past the kept records", "wxyz", "fontsize=11", 0},
        {"a shadow's records reused", "qq", "fontsize=12 shadow={offset={2 -2}}", 2},
        {"a seventh list", "mm", "fontsize=8 charspacing=1", 4},
    };
    const int ncols = sizeof cases / sizeof cases[0];
    Begin("options");
    PDF_begin_page_ext(p, 842, 595, "");
    int t = -1;
    std::vector<double> colw(ncols, 0);
    std::vector<double> rowh(4, 0);
    for (int c = 0; c < ncols; ++c)
    {
        std::string list = std::string(kFont) + " " + cases[c].extra;
        char margin[32];
        snprintf(margin, sizeof margin, " margin=%g", cases[c].margin);
        std::string texts[3] = {cases[c].text, std::string(cases[c].text) + "!",
                                std::string(cases[c].text) + cases[c].text};
        for (int r = 0; r < 3; ++r)
        {
            // the third cell spells its list its own way, so it gets records of its own
            std::string own = r == 2 ? list + " " : list;
            std::string opts = "fittextline={" + own + "}" + margin;
            t = PDF_add_table_cell(p, t, c + 1, r + 1, texts[r].c_str(), 0, opts.c_str());
            ASSERT_GT(t, -1) << cases[c].fault << ": " << PDF_get_errmsg(p);
            double w = Width(texts[r], list) + 2 * cases[c].margin;
            double h = Height(texts[r], list) + 2 * cases[c].margin;
            colw[c] = std::max(colw[c], w);
            rowh[r] = std::max(rowh[r], h);
        }
    }
    // a last row spanning all columns, its text wider than their sum
    std::string wide(60, 'W');
    std::string spanlist = std::string(kFont) + " fontsize=10";
    t = PDF_add_table_cell(p, t, 1, 4, wide.c_str(), 0,
                           ("fittextline={" + spanlist + "} colspan=" +
                            std::to_string(ncols) + " margin=1")
                               .c_str());
    ASSERT_GT(t, -1) << PDF_get_errmsg(p);
    rowh[3] = Height(wide, spanlist) + 2;
    double spanw = Width(wide, spanlist) + 2, sum = 0;
    for (double w : colw)
        sum += w;
    ASSERT_GT(spanw, sum) << "the spanning text must widen the columns";
    for (double &w : colw)
        w += (spanw - sum) / ncols;

    ASSERT_STREQ("_stop", PDF_fit_table(p, t, 10, 10, 832, 585, "showgrid"));
    double x = PDF_info_table(p, t, "xvertline0");
    for (int c = 0; c < ncols; ++c)
    {
        double next = PDF_info_table(p, t, ("xvertline" + std::to_string(c + 1)).c_str());
        EXPECT_NEAR(colw[c], next - x, 1e-6) << cases[c].fault;
        x = next;
    }
    double y = PDF_info_table(p, t, "yhorline0");
    for (int r = 0; r < 4; ++r)
    {
        double next = PDF_info_table(p, t, ("yhorline" + std::to_string(r + 1)).c_str());
        EXPECT_NEAR(rowh[r], y - next, 1e-6) << "row " << r + 1;
        y = next;
    }
    PDF_delete_table(p, t, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    std::string out;
    EXPECT_EQ(0, RunCommand("qpdf --check " + ShellQuote(path), &out)) << out;
    // charspacing spreads a text's letters apart, even over lines: search without them
    std::string text;
    for (char ch : PdfToText(path))
        if (ch != ' ' && ch != '\n')
            text += ch;
    for (const CellCase &k : cases)
        EXPECT_NE(std::string::npos, text.find(std::string(k.text) + k.text)) << k.fault;
    EXPECT_NE(std::string::npos, text.find(wide));
}

// Cells sharing one list, against cells that each spell the same list another way (more
// lists than the layout keeps records for): the documents are the same.
TEST_F(TableListsTest, SharedListWritesTheSameDocument)
{
    std::string qdf[2];
    for (int way = 0; way < 2; ++way)
    {
        Begin(way == 0 ? "shared" : "spelled");
        int t = -1;
        for (int r = 1; r <= 40; ++r)
            for (int c = 1; c <= 3; ++c)
            {
                std::string text = "row " + std::to_string(r) + std::string(r % 7, 'x');
                std::string list = std::string(kFont) + " fontsize=10";
                if (way == 1)
                    list += std::string(static_cast<size_t>((r * 3 + c) % 9), ' ');
                std::string opts = "fittextline={" + list + "} margin=2";
                t = PDF_add_table_cell(p, t, c, r, text.c_str(), 0, opts.c_str());
                ASSERT_GT(t, -1) << PDF_get_errmsg(p);
            }
        const char *res = "_boxfull";
        int pages = 0;
        while (std::string(res) == "_boxfull" && pages < 10)
        {
            PDF_begin_page_ext(p, 595, 842, "");
            res = PDF_fit_table(p, t, 50, 50, 545, 400, "header=1 showgrid");
            PDF_end_page_ext(p, "");
            ++pages;
        }
        EXPECT_STREQ("_stop", res);
        EXPECT_EQ(2, pages);
        PDF_delete_table(p, t, "");
        PDF_end_document(p, "");
        std::string out;
        EXPECT_EQ(0, RunCommand("qpdf --check " + ShellQuote(path), &out)) << out;
        qdf[way] = StableQdf(path);
    }
    ASSERT_FALSE(qdf[0].empty());
    EXPECT_EQ(qdf[0], qdf[1]);
}

// Past the doubling the array grew by one cell per cell added, copying all cells each time.
TEST_F(TableListsTest, CellArrayGrowsAheadPastItsDoubling)
{
    pdc_core *pdc = p->pdc;
    pdf_table t;
    memset(&t, 0, sizeof t);
    const int total = static_cast<int>(TB_CELLS_DOUBLING) + 40000;
    int lastcap = 0;
    for (int i = 0; i < total; ++i)
    {
        pdf_tb_reserve_cell(pdc, &t);
        ASSERT_GT(t.capcells, t.ncells);
        if (t.capcells != lastcap)
        {
            // a new part of the array comes zeroed
            for (int k = t.ncells; k < t.capcells; ++k)
            {
                ASSERT_EQ(0, t.cells[k].col) << k;
            }
            if (lastcap >= static_cast<int>(TB_CELLS_DOUBLING))
            {
                EXPECT_GE(t.capcells - lastcap, lastcap / 8) << "at " << i << " cells";
            }
            lastcap = t.capcells;
        }
        t.cells[i].col = i + 1;
        t.cells[i].row = total - i;
        t.ncells = i + 1;
    }
    EXPECT_GE(t.capcells, total);
    bool kept = true;
    for (int i = 0; i < total && kept; ++i)
        kept = t.cells[i].col == i + 1 && t.cells[i].row == total - i;
    EXPECT_TRUE(kept) << "cells lost while the array grew";
    pdc_free(pdc, t.cells);
}

// Cells of one list are checked and drawn with the records prepared once for the list, but
// only under the text state they were made under: a text option the client sets between two
// fit calls reaches the cells of the next one.
TEST_F(TableListsTest, PreparedListsFollowTheTextStateAndTheFonts)
{
    Begin("prepared");
    const std::string list = "fittextline={" + std::string(kFont) + " fontsize=10}";
    int t = -1;
    for (int r = 1; r <= 6; ++r)
        t = PDF_add_table_cell(p, t, 1, r, "abc", 0, list.c_str());
    ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    // the table's box holds two rows a page
    const char *results[3];
    for (int pg = 0; pg < 3; ++pg)
    {
        PDF_begin_page_ext(p, 595, 842, "");
        if (pg == 1)
            PDF_set_text_option(p, "charspacing=5");
        if (pg == 2)
            PDF_set_text_option(p, "charspacing=0");
        results[pg] = PDF_fit_table(p, t, 50, 780, 300, 800, "");
        PDF_end_page_ext(p, "");
    }
    PDF_end_document(p, "");
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    EXPECT_STREQ("_boxfull", results[0]);
    EXPECT_QPDF_OK(path);
    double width[3] = {0, 0, 0};
    for (int pg = 0; pg < 3; ++pg)
    {
        // the first line's extent (spaced letters read as words of their own)
        std::vector<PdfWord> words = PdfToTextWords(path, pg + 1);
        ASSERT_FALSE(words.empty()) << "page " << pg + 1;
        double x0 = words[0].x0, x1 = words[0].x1;
        std::string line;
        for (const PdfWord &w : words)
            if (fabs(w.y0 - words[0].y0) < 0.5)
            {
                x0 = std::min(x0, w.x0);
                x1 = std::max(x1, w.x1);
                line += w.text;
            }
        EXPECT_EQ("abc", line) << "page " << pg + 1;
        width[pg] = x1 - x0;
    }
    // "abc" at 10 points is about 16 wide; the spacing after each character adds 5
    EXPECT_NEAR(15.56, width[0], 1);
    EXPECT_NEAR(width[0] + 10, width[1], 5.5) << "the charspacing of the second page";
    EXPECT_NEAR(width[0], width[2], 0.01) << "no charspacing on the third page";
}

// The layout takes the extent a cell's text line was measured with when the cell was added
// only while the text state is the same: a charspacing set between adding and fitting (or
// cleared) sizes the column as the text is drawn.
TEST_F(TableListsTest, LayoutMeasuresAgainUnderAnotherTextState)
{
    struct Case
    {
        const char *fault;
        const char *atadd, *atfit; // text options set before adding the cells, before fitting
    };
    const Case cases[] = {
        {"the extent measured without spacing kept", "charspacing=0", "charspacing=4"},
        {"the extent measured with spacing kept", "charspacing=4", "charspacing=0"},
        {"the same state measured again", "charspacing=2", "charspacing=2"},
    };
    Begin("state");
    const std::string own = std::string(kFont) + " fontsize=10";
    const std::string list = "fittextline={" + own + "} margin=1";
    for (const Case &k : cases)
    {
        PDF_begin_page_ext(p, 595, 842, "");
        PDF_set_text_option(p, k.atadd);
        int t = -1;
        for (int r = 1; r <= 3; ++r)
            t = PDF_add_table_cell(p, t, 1, r, r == 2 ? "abcdef" : "abc", 0, list.c_str());
        ASSERT_GE(t, 0) << k.fault << ": " << PDF_get_errmsg(p);
        PDF_set_text_option(p, k.atfit);
        double want = Width("abcdef", own) + 2;
        ASSERT_STREQ("_stop", PDF_fit_table(p, t, 50, 50, 545, 792, "showgrid")) << k.fault;
        EXPECT_NEAR(want, PDF_info_table(p, t, "width"), 1e-9) << k.fault;
        PDF_delete_table(p, t, "");
        PDF_end_page_ext(p, "");
    }
    PDF_end_document(p, "");
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    EXPECT_QPDF_OK(path);
}

// More distinct lists than any fixed number of prepared records: every cell is drawn with
// its own list's size, read back from the words' heights.
TEST_F(TableListsTest, EveryDistinctListDrawsItsOwnCells)
{
    Begin("distinct");
    PDF_begin_page_ext(p, 595, 842, "");
    const int n = 24;
    int t = -1;
    for (int r = 1; r <= n; ++r)
        for (int c = 1; c <= 2; ++c)
        {
            // two cells a list, the second row of a list far from the first
            int size = 6 + (r - 1) % (n / 2);
            std::string list = "fittextline={" + std::string(kFont) +
                               " fontsize=" + std::to_string(size) + "} margin=1";
            std::string text = "r" + std::to_string(r) + "c" + std::to_string(c);
            t = PDF_add_table_cell(p, t, c, r, text.c_str(), 0, list.c_str());
            ASSERT_GE(t, 0) << PDF_get_errmsg(p);
        }
    ASSERT_STREQ("_stop", PDF_fit_table(p, t, 50, 50, 545, 792, ""));
    PDF_delete_table(p, t, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    EXPECT_QPDF_OK(path);
    std::vector<PdfWord> words = PdfToTextWords(path, 1);
    ASSERT_EQ(static_cast<size_t>(2 * n), words.size());
    double per = 0; // word height per point of font size
    for (const PdfWord &w : words)
    {
        int r = 0, c = 0;
        ASSERT_EQ(2, sscanf(w.text.c_str(), "r%dc%d", &r, &c)) << w.text;
        int size = 6 + (r - 1) % (n / 2);
        if (per == 0)
            per = (w.y1 - w.y0) / size;
        EXPECT_NEAR(per * size, w.y1 - w.y0, 0.02 * size) << w.text;
    }
}

} // namespace
} // namespace vtest
