// Every allocation of loading an SVG font, showing text with it and asking a trial placement
// fails once: each run ends in success or in the out-of-memory error, with nothing leaked and
// no file open.
#include "vg_support.h"

namespace vtest
{
namespace
{

TEST(VgSvgFontSweep, AllocationFailuresWhileLoadingFontsAndTrying)
{
    std::string font =
        SvgDoc("width=\"10\" height=\"10\"",
               "<defs><font id=\"f\" horiz-adv-x=\"500\"><font-face font-family=\"Sweep\" "
               "units-per-em=\"1000\"/><missing-glyph d=\"M0 0H500V500Z\"/>"
               "<glyph unicode=\"A\" glyph-name=\"A\" fill=\"red\" d=\"M0 0L500 0L250 700Z\"/>"
               "<glyph unicode=\"V\" d=\"M0 700L500 700L250 0Z\"/>"
               "<hkern u1=\"U+0041-0056\" g2=\"A\" u2=\"V\" k=\"50\"/></font></defs>");
    WriteTemp("sweepfont.svg", font.data(), font.size());
    std::string graphic = SvgDoc("width=\"20\" height=\"20\"",
                                 "<rect width=\"20\" height=\"20\" fill-opacity=\".5\"/>");
    std::string svg = WriteTemp("sweepgraphic.svg", graphic.data(), graphic.size());
    std::string path = TempPath("sweepfont.pdf");
    std::string searchpath = "searchpath={{" + TempDir() + "}}";
    long runs = AllocationSweep(path, 40000, [&](PDF *q) {
        return VTEST_PDF_ERRNUM(q, {
            PDF_set_option(q, searchpath.c_str());
            if (PDF_begin_document(q, path.c_str(), 0, "removefragments") == -1)
            {
                int recorded = PDF_get_errnum(q);
                pdf_exit_try(q);
                return recorded;
            }
            PDF_begin_page_ext(q, 200, 200, "");
            int f = PDF_load_font(q, "sweepfont", 0, "unicode", "");
            PDF_fit_textline(q, "AVA", 0, 10, 100,
                             ("font=" + std::to_string(f) + " fontsize=20").c_str());
            int g = PDF_load_graphics(q, "svg", svg.c_str(), 0, "");
            PDF_info_graphics(q, g, "fittingpossible", "scale=2");
            PDF_end_page_ext(q, "");
            PDF_end_document(q, "");
        });
    });
    EXPECT_GT(runs, 100);
}

} // namespace
} // namespace vtest
