// Lengths and angles into user units and degrees.
#include <gtest/gtest.h>

#include <math.h>

#include "vecgra/pdf_svg_props.h"

namespace
{

// Checks two calculations under the SVG renderer: a number with a unit code turned into user units
// or degrees, and the bounding box grown from points and curves. The first needs no PDF object, so
// its rows go straight into pdf_svg_length_value. The second works on ctx.bbox, which VgBoxes
// prepares for its test and which is reset before each new shape.
struct length_case
{
    const char *what;
    double number;
    int unit;
    double unitscale, ref, expected;
};

TEST(VgUnits, LengthsAndAnglesConvertByUnitCode)
{
    // Absolute units are worth their size in points times unitscale: 1 in is 72 × 4/3 = 96, and 9
    // pt is 9 × 4/3 = 12. Pixels, degrees, percentages and the unknown code 13 are given a scale
    // other than 1 to show that it leaves them alone.
    const length_case cases[] = {
        {"plain number", 7.5, SVG_U_NONE, 4.0 / 3, 0, 7.5},
        {"one pixel is one user unit", 3, SVG_U_PX, 4.0 / 3, 0, 3},
        {"one inch at scale 1", 1, SVG_U_IN, 1, 0, 72},
        {"one inch in a cm-sized root is 96", 1, SVG_U_IN, 4.0 / 3, 0, 96},
        {"2.54 cm is not exactly an inch", 2.54, SVG_U_CM, 1, 0, 72.00003888},
        {"10 mm", 10, SVG_U_MM, 1, 0, 28.346472},
        {"pt follows the unit scale", 9, SVG_U_PT, 4.0 / 3, 0, 12},
        {"one pica", 2, SVG_U_PC, 1, 0, 24},
        {"degrees unchanged", 30, SVG_U_DEG, 2, 0, 30},
        {"100 grad are 90 degrees", 100, SVG_U_GRAD, 1, 0, 90},
        {"pi rad are 180 degrees", 3.14159265358979, SVG_U_RAD, 1, 0, 180},
        {"half of 200", 50, SVG_U_PERCENT, 1, 200, 100},
        {"percent ignores the unit scale", 50, SVG_U_PERCENT, 4.0 / 3, 300, 150},
        {"unknown unit code passes", 5, 13, 3, 0, 5},
    };
    for (const length_case &c : cases)
    {
        double v = pdf_svg_length_value(c.number, c.unit, c.unitscale, 12, 6, c.ref);
        // The tolerance is tight enough to tell 72.00003888 from 72, so the centimetre factor has
        // to stay 28.346472.
        EXPECT_NEAR(v, c.expected, 1e-9) << c.what;
    }
    // The arguments 12 and 6 are the lengths of one em and one ex: 2 × 12 = 24 and 2 × 6 = 12.
    EXPECT_DOUBLE_EQ(pdf_svg_length_value(2, SVG_U_EM, 1, 12, 6, 0), 24) << "2em";
    EXPECT_DOUBLE_EQ(pdf_svg_length_value(2, SVG_U_EX, 1, 12, 6, 0), 12) << "2ex";
}

} // namespace

#include "vg_props_fixture.h"
#include "../support/warning_log.h"

namespace vtest
{
namespace
{

struct VgBoxes : vgprops::VgFixture
{
    void SetUp() override
    {
        VgFixture::SetUp();
        SetUpContext();
    }
};

TEST_F(VgBoxes, PointsAndCurvesExtendTheBoxInTheirSpace)
{
    WarningLogFile log;
    // Started before the check, because the reason for the refusal is found in the log alone.
    log.Start(p->pdc);
    EXPECT_FALSE(pdf_svg_check_bbox(p->pdc, &ctx.bbox)) << "never extended";
    EXPECT_NE(log.Text().find("Invalid bounding box (cannot be used)"), std::string::npos)
        << log.Text();
    pdf_svg_bbox_add_point(&ctx, 10, 20);
    pdf_svg_bbox_add_point(&ctx, -5, 4);
    EXPECT_TRUE(pdf_svg_check_bbox(p->pdc, &ctx.bbox));
    EXPECT_EQ(ctx.bbox.llx, -5);
    EXPECT_EQ(ctx.bbox.ury, 20);

    // a curve counts with its extremes, not its control points
    pdc_rect_init_minmax(&ctx.bbox);
    const pdc_vector p0 = {0, 0}, p1 = {0, 10}, p2 = {10, 10}, p3 = {10, 0};
    pdf_svg_bbox_add_curve(&ctx, &p0, &p1, &p2, &p3);
    // With these control points y(t) = 30t(1 - t), which peaks at t = 0.5 with 7.5, below the
    // control points at 10.
    EXPECT_NEAR(ctx.bbox.ury, 7.5, 1e-9);

    // in transformed space the element's own matrix applies first
    pdc_rect_init_minmax(&ctx.bbox);
    pdc_translation_matrix(100, 0, &ctx.pptrafo);
    // Without this flag the box stays in the element's own space. With it (1, 2) is first moved by
    // pptrafo to (101, 2).
    ctx.flags |= PDF_SVG_RF_TRANSFORMED_BOX;
    pdf_svg_bbox_add_point(&ctx, 1, 2);
    EXPECT_EQ(ctx.bbox.llx, 101);
    EXPECT_EQ(ctx.bbox.lly, 2);
}

} // namespace
} // namespace vtest
