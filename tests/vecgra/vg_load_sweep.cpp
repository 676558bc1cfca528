// Every allocation of loading, placing, querying and closing graphics fails once: each run
// ends in success or in the out-of-memory error, with nothing leaked and no file open.
#include "vg_support.h"

namespace vtest
{
namespace
{

// One run of a sweep: a document `path` of one 200 x 200 page on which `page` draws (false:
// the run is wrong, -1); the error number.
template <typename F> int OnePage(PDF *q, const std::string &path, F &&page)
{
    return VTEST_PDF_ERRNUM(q, {
        if (PDF_begin_document(q, path.c_str(), 0, "removefragments") == -1)
        {
            int recorded = PDF_get_errnum(q);
            pdf_exit_try(q);
            return recorded;
        }
        PDF_begin_page_ext(q, 200, 200, "");
        if (!page())
        {
            pdf_exit_try(q);
            return -1;
        }
        PDF_end_page_ext(q, "");
        PDF_end_document(q, "");
    });
}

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
        return OnePage(q, path, [&] {
            int g = PDF_load_graphics(q, "svg", svg.c_str(), 0, "");
            PDF_fit_graphics(q, g, 10, 10, "boxsize={100 100} fitmethod=meet matchbox={name=m}");
            PDF_info_graphics(q, g, "x3", "rotate=30");
            PDF_info_graphics(q, g, "title", "");
            int t = PDF_load_graphics(q, "svg", svg.c_str(), 0, "templateoptions={}");
            PDF_fit_graphics(q, t, 0, 0, "");
            PDF_fit_graphics(q, t, 50, 50, "scale=0.5");
            PDF_close_graphics(q, g);
            return true;
        });
    });
    EXPECT_GT(runs, 100);
}

// A template made at load whose rendering fails inside a group and an SVG font's glyph is
// abandoned under errorpolicy=return: with every allocation failing once, each run ends in
// success (the page goes on) or in the out-of-memory error.
TEST(VgSweep, AllocationFailuresWhileAbandoningATemplate)
{
    const std::string bad = "<a xlink:href=\"#none\"><rect width=\"5\" height=\"5\"/></a>";
    std::string text = SvgDoc("width=\"40\" height=\"20\"",
                              "<g opacity=\"0.5\">" + bad + "</g><font id=\"f\"><font-face "
                              "font-family=\"F\"/><glyph unicode=\"A\" horiz-adv-x=\"1000\">" +
                                  bad + "</glyph></font>");
    std::string svg = WriteTemp("abandon.svg", text.data(), text.size());
    std::string path = TempPath("abandon.pdf");
    long runs = AllocationSweep(path, 20000, [&](PDF *q) {
        return OnePage(q, path, [&] {
            // the rendering fails: the load returns -1 and the page goes on
            int g = PDF_load_graphics(q, "svg", svg.c_str(), 0,
                                      "templateoptions={boundingbox={0 0 40 20}} errorpolicy=return "
                                      "errorconditions={references={internal}}");
            PDF_rect(q, 0, 0, 10, 10);
            PDF_fill(q);
            return g == -1;
        });
    });
    EXPECT_GT(runs, 10);
}

} // namespace
} // namespace vtest
