// The boxes the shapes add in the pre-pass: each top-level shape of a loaded graphic is
// pre-processed alone into an empty box.
#include "vg_shapes_pixels.h"

namespace
{

struct box_case
{
    const char *what;
    double llx, lly, urx, ury; // urx below llx: the box stays empty
};

struct VgShapesBbox : vtest::VgPlaceTest
{
};

TEST_F(VgShapesBbox, ShapesAddTheirBoxes)
{
    // Shapes and rows of cases pair by position, so a shape added or moved here needs its row at
    // the same index.
    const char *body =
        R"~(<rect x="10" y="20" width="30" height="40"/>)~"
        R"~(<rect x="10" y="20" width="30" height="40" rx="5"/>)~"
        R"~(<rect x="10" y="20" width="0" height="40"/>)~"
        R"~(<circle cx="50" cy="50" r="10"/>)~"
        R"~(<circle cx="50" cy="50" r="0"/>)~"
        R"~(<ellipse cx="50" cy="50" rx="20" ry="5"/>)~"
        R"~(<line x1="15" y1="5" x2="5" y2="25"/>)~"
        R"~(<polyline points="1,2 9,-3 4,7"/>)~"
        R"~(<path d="M0 0 C0 10 10 10 10 0 Z"/>)~"
        R"~(<path d="M5 5 l10 0 v-20"/>)~";
    // With its control points at y = 10, the curve's y is 30t(1 - t), which peaks at 7.5 for t =
    // 0.5. The relative path runs from (5, 5) to (15, 5) to (15, -15), hence lly = -15.
    const box_case cases[] = {
        {"plain rect", 10, 20, 40, 60},
        {"rounded rect keeps the box", 10, 20, 40, 60},
        {"a rect without width adds nothing", 1, 0, 0, 0},
        {"circle", 40, 40, 60, 60},
        {"a circle of radius 0 adds nothing", 1, 0, 0, 0},
        {"ellipse", 30, 45, 70, 55},
        {"line", 5, 5, 15, 25},
        {"polyline", 1, -3, 9, 7},
        {"a curve adds its extremes, not its control points", 0, 0, 10, 7.5},
        {"relative path data", 5, -15, 15, 5},
    };
    std::string svg = SvgFile("shapes.svg", R"~(<svg xmlns="http://www.w3.org/2000/svg")~"
                                            R"~( width="100" height="100">)~" +
                                                std::string(body) + "</svg>");
    int g = -1;
    ASSERT_EQ(0, VTEST_PDF_ERRNUM(p, g = PDF_load_graphics(p, "auto", svg.c_str(), 0, "")))
        << PDF_get_errmsg(p);
    pdf_svg_context *ctx = pdf_get_vecgra(p, g)->context;
    size_t i = 0;
    for (const svg_e_node *n = ctx->root->first_child; n != nullptr; n = n->next)
    {
        // Character data among the root's children has no row, so it must not advance i.
        if (n->type == SVG_T_CHARDATA)
            continue;
        // Ends the test before cases is read past its end if the graphic has more shapes than
        // rows.
        ASSERT_LT(i, sizeof cases / sizeof cases[0]);
        const box_case &c = cases[i++];
        SCOPED_TRACE(c.what);
        node_pe st;
        pdf_svg_init_state(ctx, &st);
        // The inverted limits are set again for each shape, so that its own extremes replace them
        // and nothing of the previous shape's box remains.
        ctx->bbox = {1e18, 1e18, -1e18, -1e18};
        ASSERT_EQ(0, VTEST_PDF_ERRNUM(p, pdf_svg_preprocess_element(ctx, &st, n, 1)))
            << PDF_get_errmsg(p);
        // Rows of shapes that add nothing hold 1, 0, 0, 0: urx 0 is below llx 1, and llx must
        // still stand at its start value of 1e18.
        if (c.urx < c.llx)
        {
            EXPECT_GE(ctx->bbox.llx, 1e18);
            continue;
        }
        EXPECT_NEAR(ctx->bbox.llx, c.llx, 1e-9);
        EXPECT_NEAR(ctx->bbox.lly, c.lly, 1e-9);
        EXPECT_NEAR(ctx->bbox.urx, c.urx, 1e-9);
        EXPECT_NEAR(ctx->bbox.ury, c.ury, 1e-9);
    }
    // Fewer shapes than rows would end the loop without a failure, so the count is compared here.
    EXPECT_EQ(i, sizeof cases / sizeof cases[0]);
    PDF_close_graphics(p, g);
}

} // namespace
