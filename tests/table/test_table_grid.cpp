// Grid lines drawn with `stroke` leave out the edges inside spanning cells: a line stops at a
// spanning cell, rendered by poppler. The tables example is run as a user runs it and its
// pages are checked the same way.
#include <stdio.h>

#include <string>
#include <vector>

#include "../graphics/gfx_test_util.h"

#include "../support/example_run.h"

// the example program, its main renamed
#define main tables_example_main
#include "../../examples/tables.c"
#undef main

namespace
{
using vtest::Image;

// The gray value (255 white) at (x, y) in PDF coordinates of a 72 dpi rendering.
int Gray(const Image &img, int x, int y)
{
    int row = img.height - 1 - y;
    if (x < 0 || row < 0 || x >= img.width || row >= img.height)
        return -1;
    return (unsigned char) img.rgb[((size_t) row * img.width + x) * 3];
}

// Page `page` of `pdf` rendered at 72 dpi by pdftoppm.
bool Render(const std::string &pdf, int page, Image *img)
{
    std::string out, stem = pdf + "-" + std::to_string(page);
    if (vtest::RunCommand("pdftoppm -r 72 -singlefile -f " + std::to_string(page) + " -l " +
                              std::to_string(page) + " " + vtest::ShellQuote(pdf) + " " +
                              vtest::ShellQuote(stem),
                          &out) != 0)
    {
        ADD_FAILURE() << out;
        return false;
    }
    return vtest::ReadPpm(stem + ".ppm", img);
}

// Whether a line crosses the pixels beside (x, y): the darkest of the three is below 128.
bool DarkNearVertical(const Image &img, double x, double y)
{
    int best = 255;
    for (int dx = -1; dx <= 1; ++dx)
        best = std::min(best, Gray(img, (int) (x + 0.5) + dx, (int) (y + 0.5)));
    return best < 128;
}
bool DarkNearHorizontal(const Image &img, double x, double y)
{
    int best = 255;
    for (int dy = -1; dy <= 1; ++dy)
        best = std::min(best, Gray(img, (int) (x + 0.5), (int) (y + 0.5) + dy));
    return best < 128;
}

struct GridTest : vtest::DocTest
{
};

// A title over all three columns, a side cell over three rows, a footer over two columns.
TEST_F(GridTest, StrokedLinesStopAtTheEdgesOfSpanningCells)
{
    std::string path = Path("grid.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 400, 400, "");
    const char *text = "fittextline={fontname=Helvetica encoding=winansi fontsize=10 position={left center}} "
                       "margin=4 colwidth=100 rowheight=30";
    int t = PDF_add_table_cell(p, -1, 1, 1, "Title", 0, (std::string(text) + " colspan=3").c_str());
    t = PDF_add_table_cell(p, t, 1, 2, "Side", 0, (std::string(text) + " rowspan=3").c_str());
    for (int r = 2; r <= 4; ++r)
        for (int c = 2; c <= 3; ++c)
            t = PDF_add_table_cell(p, t, c, r, "x", 0, text);
    t = PDF_add_table_cell(p, t, 1, 5, "Foot", 0, (std::string(text) + " colspan=2").c_str());
    t = PDF_add_table_cell(p, t, 3, 5, "3", 0, text);
    ASSERT_STREQ("_stop", PDF_fit_table(p, t, 50, 50, 350, 350, "stroke={{line=other linewidth=1}}"));
    double x[4], y[6];
    for (int i = 0; i < 4; ++i)
        x[i] = PDF_info_table(p, t, ("xvertline" + std::to_string(i)).c_str());
    for (int i = 0; i < 6; ++i)
        y[i] = PDF_info_table(p, t, ("yhorline" + std::to_string(i)).c_str());
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    Image img;
    ASSERT_TRUE(Render(path, 1, &img));
    auto vmid = [&](int row) { return (y[row - 1] + y[row]) / 2; };
    auto hmid = [&](int col) { return (x[col - 1] + x[col]) / 2; };
    struct Segment
    {
        const char *name;
        bool vertical;
        int line, beside; // the line's number, the row (vertical) or column it passes
        bool drawn;
    } const segments[] = {
        {"column edge 1 in the title", true, 1, 1, false},
        {"column edge 2 in the title", true, 2, 1, false},
        {"outer edges beside the title", true, 0, 1, true},
        {"right edge beside the title", true, 3, 1, true},
        {"side cell's right edge", true, 1, 3, true},
        {"between the body columns", true, 2, 3, true},
        {"column edge 1 in the footer", true, 1, 5, false},
        {"column edge 2 beside the footer", true, 2, 5, true},
        {"row edge 2 inside the side cell", false, 2, 1, false},
        {"row edge 3 inside the side cell", false, 3, 1, false},
        {"row edge 2 beside the side cell", false, 2, 2, true},
        {"below the title", false, 1, 1, true},
        {"above the footer", false, 4, 1, true},
    };
    for (const Segment &s : segments)
    {
        bool dark = s.vertical ? DarkNearVertical(img, x[s.line], vmid(s.beside))
                               : DarkNearHorizontal(img, hmid(s.beside), y[s.line]);
        EXPECT_EQ(s.drawn, dark) << s.name;
    }
}

// The example draws its grid with lines that leave the title, the note and the footer whole.
TEST_F(GridTest, TheTablesExampleKeepsItsSpanningCellsFreeOfLines)
{
    std::string dir = vtest::RunExample("tables-example", tables_example_main);
    ASSERT_NE("", dir);
    std::string pdf = dir + "/tables.pdf";
    ASSERT_QPDF_OK(pdf);
    int pages = atoi(vtest::PdfInfoField(pdf, "Pages").c_str());
    ASSERT_GE(pages, 2);
    for (int page : {1, pages})
    {
        SCOPED_TRACE(page);
        Image img;
        ASSERT_TRUE(Render(pdf, page, &img));
        // the horizontal lines: dark pixels just inside the table's left edge, in its margins
        std::vector<int> hor;
        for (int yy = 0; yy < img.height; ++yy)
            if (Gray(img, 52, yy) < 128 && (hor.empty() || yy > hor.back() + 1))
                hor.push_back(yy);
        ASSERT_GE(hor.size(), 6u);
        // the vertical lines: dark pixels just below the top of the fifth row from the top
        int below = hor[hor.size() - 5] - 2;
        std::vector<int> vert;
        for (int xx = 40; xx < 560; ++xx)
            if (Gray(img, xx, below) < 128 && (vert.empty() || xx > vert.back() + 1))
                vert.push_back(xx);
        ASSERT_EQ(4u, vert.size()) << "vertical lines at y " << below;
        // rows from the top: the title over two columns, the column titles, then on the first
        // page the note over all three; the footer over all three at the bottom
        int top = (int) hor.size() - 1;
        auto inside = [&](int row_from_top) { return hor[top - row_from_top] - 2; };
        auto inside_last = [&]() { return hor[0] + 2; };
        if (page == 1)
        {
            EXPECT_FALSE(DarkNearVertical(img, vert[1], inside(0))) << "title, edge 1";
            EXPECT_TRUE(DarkNearVertical(img, vert[2], inside(0))) << "title, edge 2";
            EXPECT_FALSE(DarkNearVertical(img, vert[1], inside(2))) << "note, edge 1";
            EXPECT_FALSE(DarkNearVertical(img, vert[2], inside(2))) << "note, edge 2";
        }
        EXPECT_TRUE(DarkNearVertical(img, vert[1], inside(1))) << "column titles";
        EXPECT_FALSE(DarkNearVertical(img, vert[1], inside_last())) << "footer, edge 1";
        EXPECT_FALSE(DarkNearVertical(img, vert[2], inside_last())) << "footer, edge 2";
        EXPECT_TRUE(DarkNearVertical(img, vert[0], inside_last())) << "footer, left edge";
    }
}

} // namespace
