// Every allocation of placing one graphic that uses every kind of paint server, a mask, a
// clip path of a shape and a text, a marker, an image and text fails once: each run ends in success or in the out-of-memory
// error, with nothing leaked and no file open.
#include "vg_gradient_support.h"

namespace
{

// The sweep makes its own library objects: no fixture object beside them.
TEST(VgWholeSweep, AllocationFailuresWhilePlacingEveryFeature)
{
    std::string png = vtest::PngBytes(4, 4);
    vtest::WriteTemp("VgWholeSweep.png", png.data(), png.size());
    std::string text = vtest::SvgDoc(
        "width=\"120\" height=\"100\"",
        "<defs><linearGradient id=\"l\"><stop stop-color=\"red\"/>"
        "<stop offset=\"1\" stop-color=\"blue\" stop-opacity=\"0.5\"/></linearGradient>"
        "<radialGradient id=\"r\" xlink:href=\"#l\" fx=\"0.3\"/>"
        "<pattern id=\"p\" width=\"10\" height=\"10\" patternUnits=\"userSpaceOnUse\">"
        "<circle cx=\"5\" cy=\"5\" r=\"3\" fill=\"url(#r)\"/></pattern>"
        "<mask id=\"m\"><rect width=\"60\" height=\"40\" fill=\"white\"/></mask>"
        "<marker id=\"a\" markerWidth=\"4\" markerHeight=\"4\" orient=\"auto\">"
        "<path d=\"M0 0L4 2L0 4Z\"/></marker>"
        "<clipPath id=\"c\"><rect width=\"40\" height=\"100\"/><text x=\"40\" y=\"70\" "
        "font-family=\"sans-serif\" font-size=\"30\">W</text></clipPath></defs>"
        "<rect width=\"60\" height=\"40\" fill=\"url(#l)\" stroke=\"url(#r)\" mask=\"url(#m)\"/>"
        "<rect x=\"60\" width=\"60\" height=\"40\" fill=\"url(#p)\"/>"
        "<polyline points=\"10 50 40 60 70 50\" fill=\"none\" stroke=\"black\" "
        "marker-mid=\"url(#a)\" marker-end=\"url(#a)\" clip-path=\"url(#c)\"/>"
        "<image x=\"80\" y=\"45\" width=\"20\" height=\"20\" xlink:href=\"VgWholeSweep.png\"/>"
        "<text x=\"10\" y=\"90\" font-family=\"sans-serif\" font-size=\"12\">Sweep "
        "<tspan font-weight=\"bold\" dy=\"-2\">me</tspan></text>");
    std::string svg = vtest::WriteTemp("VgWholeSweep.svg", text.data(), text.size());
    std::string path = vtest::TempPath("VgWholeSweep.pdf");
    long runs = vtest::SweepAllocations(
        path,
        [&](PDF *q)
        {
            int g = PDF_load_graphics(q, "svg", svg.c_str(), 0, "");
            PDF_fit_graphics(q, g, 0, 0, "");
        },
        40000);
    EXPECT_GT(runs, 100);
}

} // namespace
