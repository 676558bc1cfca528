// Viewports: fit method and relative position of preserveAspectRatio values.
#include <gtest/gtest.h>

#include "vecgra/pdf_svg_props.h"

namespace
{

TEST(VgViewport, FitMethodAndPositionOfPreserveAspectRatio)
{
    struct
    {
        const char *what;
        int align, meet, method;
        double x, y;
    } cases[] = {
        {"no value: meet centred", 0, 1, PDF_SVG_FIT_MEET, 0.5, 0.5},
        {"none stretches", SVG_KW_NONE, 1, PDF_SVG_FIT_ENTIRE, 0.5, 0.5},
        {"none with slice still stretches", SVG_KW_NONE, 0, PDF_SVG_FIT_ENTIRE, 0.5, 0.5},
        {"xMinYMax slice", SVG_KW_XMINYMAX, 0, PDF_SVG_FIT_SLICE, 0, 1},
        {"xMidYMid meet", SVG_KW_XMIDYMID, 1, PDF_SVG_FIT_MEET, 0.5, 0.5},
        {"xMaxYMin", SVG_KW_XMAXYMIN, 1, PDF_SVG_FIT_MEET, 1, 0},
        {"xMinYMid", SVG_KW_XMINYMID, 1, PDF_SVG_FIT_MEET, 0, 0.5},
        {"xMaxYMax", SVG_KW_XMAXYMAX, 1, PDF_SVG_FIT_MEET, 1, 1},
        {"xMidYMin slice", SVG_KW_XMIDYMIN, 0, PDF_SVG_FIT_SLICE, 0.5, 0},
        {"another keyword: origin", SVG_KW_AUTO, 1, PDF_SVG_FIT_MEET, 0, 0},
    };
    for (const auto &c : cases)
    {
        int method = -1;
        pdc_vector pos = {-1, -1};
        pdf_svg_get_fitmethod(c.align, c.meet, &method, &pos);
        EXPECT_EQ(method, c.method) << c.what;
        EXPECT_EQ(pos.x, c.x) << c.what;
        EXPECT_EQ(pos.y, c.y) << c.what;
    }
}

} // namespace
