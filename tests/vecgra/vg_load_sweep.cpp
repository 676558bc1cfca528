// Every allocation of loading, placing, querying and closing graphics fails once: each run
// ends in success or in the out-of-memory error, with nothing leaked and no file open.
#include "vg_support.h"

namespace vtest
{
namespace
{

// The sweep makes its own library objects: no fixture object beside them.
TEST(VgSweep, AllocationFailuresWhileLoadingPlacingAndClosing)
{
    std::string text =
        SvgDoc("width=\"60\" height=\"40\" viewBox=\"0 0 30 20\"",
               "<title>sweep</title><defs><symbol id=\"s\" viewBox=\"0 0 10 10\"><g/></symbol>"
               "</defs><switch><g systemLanguage=\"de\"/><g/></switch>"
               "<linearGradient id=\"lg\"/><use xlink:href=\"#s\" width=\"5\" height=\"5\"/>"
               "<g transform=\"rotate(10)\" display=\"inline\"><g/></g>");
    std::string svg = WriteTemp("sweep.svg", text.data(), text.size());
    std::string path = TempPath("sweep.pdf");
    long runs = AllocationSweep(path, 20000, [&](PDF *q) {
        return VTEST_PDF_ERRNUM(q, {
            if (PDF_begin_document(q, path.c_str(), 0, "removefragments") == -1)
            {
                int recorded = PDF_get_errnum(q);
                pdf_exit_try(q);
                return recorded;
            }
            PDF_begin_page_ext(q, 200, 200, "");
            int g = PDF_load_graphics(q, "svg", svg.c_str(), 0, "");
            PDF_fit_graphics(q, g, 10, 10, "boxsize={100 100} fitmethod=meet matchbox={name=m}");
            PDF_info_graphics(q, g, "x3", "rotate=30");
            PDF_info_graphics(q, g, "title", "");
            int t = PDF_load_graphics(q, "svg", svg.c_str(), 0, "templateoptions={}");
            PDF_fit_graphics(q, t, 0, 0, "");
            PDF_fit_graphics(q, t, 50, 50, "scale=0.5");
            PDF_close_graphics(q, g);
            PDF_end_page_ext(q, "");
            PDF_end_document(q, "");
        });
    });
    EXPECT_GT(runs, 100);
}

} // namespace
} // namespace vtest
