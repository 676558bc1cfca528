// Every allocation of collecting SVG text fails once (font requests and the cache, chunks,
// placements, the text conversion, tref and textPath references with their path objects):
// each run ends in success or in the out-of-memory error, with nothing leaked.
#include "../graphics/gfx_test_util.h"
#include "vg_textmodel_support.h"

namespace
{

// The sweep makes its own library objects: no fixture object beside them.
TEST(VgTextModelSweep, AllocationFailuresWhileCollectingText)
{
    std::string text = vtest::SvgDoc(
        "width=\"100\" height=\"100\"",
        "<defs><path id=\"p\" d=\"M0 0 L50 0 C60 10 70 10 80 0\"/><text id=\"t\">r</text></defs>"
        "<text font-family=\"sans-serif, serif\" x=\"1 2\" y=\"10\" rotate=\"5\"> a "
        "<tspan dx=\"1\" font-style=\"italic\">\xC3\xA9</tspan>"
        "<a xlink:href=\"http://example.com\"><tspan>l</tspan></a><tref xlink:href=\"#t\"/>"
        "<textPath xlink:href=\"#p\" startOffset=\"10%\" xml:space=\"preserve\">o\tn</textPath>"
        "</text>");
    std::string svg = vtest::WriteTemp("VgTextModelSweep.svg", text.data(), text.size());
    std::string path = vtest::TempPath("VgTextModelSweep.pdf");
    long runs = vtest::SweepAllocations(
        path,
        [&](PDF *q)
        {
            int g = PDF_load_graphics(q, "svg", svg.c_str(), 0, "");
            pdf_get_vecgra(q, g)->context->tx.layout = vtest::RecordLayout;
            PDF_fit_graphics(q, g, 0, 0, "");
        },
        40000);
    EXPECT_GT(runs, 100);
}

} // namespace
