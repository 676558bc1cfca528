// Every allocation of placing a graphic that paints with each kind of paint server fails
// once (stops, soft masks of stop opacity, periods, tiling patterns and their content): each
// run ends in success or in the out-of-memory error, with nothing leaked and no file open.
#include "vg_gradient_support.h"

namespace
{

// The sweep makes its own library objects: no fixture object beside them.
TEST(VgGradientSweep, AllocationFailuresWhilePaintingWithServers)
{
    std::string text = vtest::SvgDoc(
        "width=\"100\" height=\"100\"",
        "<linearGradient id=\"l\" spreadMethod=\"reflect\" x1=\"0.2\" x2=\"0.4\">"
        "<stop stop-color=\"red\"/><stop offset=\"0.5\" stop-color=\"lime\"/>"
        "<stop offset=\"1\" stop-color=\"blue\" stop-opacity=\"0.5\"/></linearGradient>"
        "<radialGradient id=\"r\" xlink:href=\"#l\" fx=\"0.3\" spreadMethod=\"repeat\"/>"
        "<pattern id=\"p\" width=\"0.25\" height=\"0.25\"><circle cx=\"3\" cy=\"3\" r=\"3\" "
        "fill=\"url(#r)\"/></pattern>"
        "<g fill=\"url(#l)\"><rect width=\"40\" height=\"40\" stroke=\"url(#r)\"/>"
        "<circle cx=\"70\" cy=\"20\" r=\"20\"/></g>"
        "<rect y=\"50\" width=\"100\" height=\"50\" fill=\"url(#p)\"/>");
    std::string svg = vtest::WriteTemp("VgGradientSweep.svg", text.data(), text.size());
    std::string path = vtest::TempPath("VgGradientSweep.pdf");
    long runs = vtest::SweepAllocations(
        path,
        [&](PDF *q)
        {
            int g = PDF_load_graphics(q, "svg", svg.c_str(), 0, "");
            pdf_get_vecgra(q, g)->context->dispatch = vtest::ServerDispatch();
            PDF_fit_graphics(q, g, 0, 0, "");
        },
        20000);
    EXPECT_GT(runs, 100);
}

} // namespace
