// Graphics in table cells and captions: placed like an image of the same size in the same
// cell, and owned by the table unless it keeps its handles.
#include "vg_support.h"

#include <algorithm>

namespace vtest
{
namespace
{

struct VgCells : VgTest
{
    // a template, so that both placements end in an XObject
    std::string svg = SvgFile("cell.svg", SvgDoc("width=\"100\" height=\"50\"", ""));
    std::string png = [] {
        std::string b = PngBytes(100, 50);
        return WriteTemp("cell.png", b.data(), b.size());
    }();

    // The matrices of the XObjects of a page holding a table whose cell and caption show
    // `what` (graphics or image) of the handle `load` makes on the page; the table deleted
    // with `delopts`; the handle into *handle.
    template <typename L>
    std::vector<std::string> TablePage(const std::string &what, L &&load, double w, double h,
                                       int *handle, const char *delopts = "")
    {
        std::string pdf = DrawPage(what, [&] {
            *handle = load();
            std::string hs = std::to_string(*handle);
            int t = PDF_add_table_cell(p, -1, 1, 1, "", 0,
                                       (what + "=" + hs + " fit" + what +
                                        "={fitmethod=meet position=center} colwidth=200 "
                                        "rowheight=80")
                                           .c_str());
            ASSERT_GE(t, 0) << PDF_get_errmsg(p);
            t = PDF_add_table_cell(p, t, 2, 1, "", 0, "colwidth=100 rowheight=80");
            EXPECT_EQ(std::string("_stop"),
                      PDF_fit_table(p, t, 50, 50, 550, 550,
                                    ("caption={fitbox={0 0 50 25} " + what + "=" + hs + "}").c_str()))
                << PDF_get_errmsg(p);
            PDF_delete_table(p, t, delopts);
        });
        std::vector<std::string> out;
        for (pdc_matrix m : XObjectMatrices(PageContent(pdf)))
        {
            char buf[128];
            snprintf(buf, sizeof buf, "%.3f %.3f %.3f %.3f %.3f %.3f", m.a * w, m.b * w, m.c * h,
                     m.d * h, m.e, m.f);
            out.push_back(buf);
        }
        return out;
    }
};

TEST_F(VgCells, PlacedLikeAnImageOfEqualSize)
{
    int g = -1, i = -1;
    auto graphic = [&] { return LoadSvg(svg, "templateoptions={}"); };
    std::vector<std::string> graphics = TablePage("graphics", graphic, 100, 50, &g);
    EXPECT_FALSE(pdf_vecgra_is_valid(p, g)) << "the table owns the graphic of its cell";
    std::vector<std::string> image = TablePage(
        "image", [&] { return PDF_load_image(p, "png", png.c_str(), 0, ""); }, 1, 1, &i);
    ASSERT_EQ(2u, image.size()) << "the cell and the caption";
    EXPECT_EQ(image, graphics);
    // with keephandles the graphic stays the client's
    TablePage("graphics", graphic, 100, 50, &g, "keephandles");
    EXPECT_TRUE(pdf_vecgra_is_valid(p, g));
}

} // namespace
} // namespace vtest
