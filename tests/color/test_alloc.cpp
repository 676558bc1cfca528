// Allocation failures anywhere in a page that uses every colour resource kind end in the
// out-of-memory error with every block released.
#include "color_test_util.h"

namespace
{

TEST(ColorAlloc, EveryFailingAllocationIsReleased)
{
    std::string path = vtest::TempPath("alloc-colors.pdf");
    vtest::AllocationSweep(path, 20000, [&](PDF *p) {
        return VTEST_PDF_ERRNUM(p, {
            if (PDF_begin_document(p, path.c_str(), 0, "removefragments") == -1)
            {
                int recorded = PDF_get_errnum(p);
                pdf_exit_try(p);
                return recorded;
            }
            int pat = PDF_begin_pattern_ext(p, 10, 10, "painttype=uncolored");
            PDF_rect(p, 0, 0, 5, 5);
            PDF_fill(p);
            PDF_end_pattern(p);
            PDF_begin_page_ext(p, 595, 842, "");
            PDF_setcolor(p, "fill", "lab", 50, 20, -30, 0);
            int spot = PDF_makespotcolor(p, "Deep Red", 0);
            PDF_setcolor(p, "stroke", "spot", spot, 0.5, 0, 0);
            PDF_setcolor(p, "fill", "pattern", pat, 0, 0, 0);
            PDF_rect(p, 0, 0, 100, 100);
            PDF_fill_stroke(p);
            int sh = PDF_shading(p, "axial", 0, 0, 100, 0, 1, 0, 0, 0,
                                 "startcolor={spotname {Blue} 1 {rgb 0 0 1}}");
            PDF_shfill(p, sh);
            int shp = PDF_shading_pattern(p, sh, "");
            PDF_setcolor(p, "fill", "pattern", shp, 0, 0, 0);
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
    });
}

} // namespace
