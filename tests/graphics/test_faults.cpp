// Allocation failures anywhere in a page that uses every graphics feature: each run ends in
// success or the out-of-memory error, with nothing left allocated and no descriptor open.
#include "gfx_test_util.h"

namespace vtest
{
namespace
{

TEST(GfxFaults, AllocationFailureSweepOverAGraphicsPage)
{
    int swept = SweepAllocations(
        TempPath("gfx-sweep.pdf"),
        [](PDF *p)
        {
            int g = PDF_create_gstate(p, "opacityfill=0.5 blendmode={Multiply Screen}");
            PDF_save(p);
            PDF_set_gstate(p, g);
            PDF_set_graphics_option(p, "linewidth=2 dasharray={3 1} fillrule=evenodd "
                                       "fillcolor={rgb 1 0 0}");
            PDF_rotate(p, 30);
            PDF_arc(p, 100, 100, 50, 0, 270);
            PDF_elliptical_arc(p, 10, 10, 200, 100, "largearc");
            PDF_fill_stroke(p);
            PDF_restore(p);
            PDF_setmatrix(p, 1, 0, 0, 1, 0, 0);
            PDF_ellipse(p, 300, 300, 40, 20);
            PDF_clip(p);
        });
    EXPECT_GT(swept, 100) << "the sweep reached the drawing";
}

} // namespace
} // namespace vtest
