// Allocation failures anywhere in a page that uses every graphics feature: each run ends in
// success or the out-of-memory error, with nothing left allocated and no descriptor open.
#include "gfx_test_util.h"

namespace vtest
{
namespace
{

TEST(GfxFaults, AllocationFailureSweepOverAGraphicsPage)
{
    std::string path = TempPath("gfx-sweep.pdf");
    int fds = OpenDescriptors();
    bool done = false;
    int swept = 0;
    for (long fail = 0; !done && fail < 5000; ++fail)
    {
        ClientEnv env;
        env.fail_at = fail;
        PDF *p = env.New();
        if (p == nullptr)
            continue;
        int errnum = VTEST_PDF_ERRNUM(p, {
            if (PDF_begin_document(p, path.c_str(), 0, "") == -1)
            {
                int recorded = PDF_get_errnum(p);
                pdf_exit_try(p);
                return recorded;
            }
            int g = PDF_create_gstate(p, "opacityfill=0.5 blendmode={Multiply Screen}");
            PDF_begin_page_ext(p, 595, 842, "topdown");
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
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
        EXPECT_TRUE(errnum == 0 || errnum == 1000 || errnum == 1050)
            << "allocation " << fail << ": " << errnum << " " << PDF_get_errmsg(p);
        done = errnum == 0 && fail >= env.calls;
        ++swept;
        PDF_delete(p);
        EXPECT_EQ(0, env.live) << "allocation " << fail;
        EXPECT_EQ(fds, OpenDescriptors()) << "allocation " << fail;
        if (done)
        {
            EXPECT_QPDF_OK(path);
        }
    }
    EXPECT_TRUE(done);
    EXPECT_GT(swept, 100) << "the sweep reached the drawing";
}

} // namespace
} // namespace vtest
