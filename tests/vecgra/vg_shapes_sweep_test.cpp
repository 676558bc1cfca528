// Every allocation of placing shapes fails once (dashes, the points of polylines and
// polygons, rounded corners, path data): each run ends in success or in the out-of-memory
// error, with nothing leaked and no file open.
#include "vg_shapes_pixels.h"

namespace
{

// The sweep makes its own library objects: no fixture object beside them.
TEST(VgShapesSweep, AllocationFailuresWhilePlacingShapes)
{
    std::string text = vtest::SvgDoc(
        "width=\"100\" height=\"100\"",
        "<g stroke=\"black\" stroke-dasharray=\"3 1 2\" fill-opacity=\"0.5\">"
        "<rect width=\"10\" height=\"10\" rx=\"2\"/><circle cx=\"50\" cy=\"50\" r=\"5\"/>"
        "<ellipse cx=\"50\" cy=\"50\" rx=\"5\" ry=\"2\"/><line x2=\"10\" y2=\"10\"/>"
        "<polyline points=\"0,0 10,10 20,0\" stroke-dasharray=\"none\"/>"
        "<polygon points=\"0,0 10,10 20,0\"/>"
        "<path d=\"M0 0 C10 10 20 10 30 0 A5 5 0 0 1 40 0 Z\" fill-rule=\"evenodd\"/></g>");
    std::string svg = vtest::WriteTemp("VgShapesSweep.svg", text.data(), text.size());
    std::string path = vtest::TempPath("VgShapesSweep.pdf");
    long runs = vtest::SweepAllocations(
        path,
        [&](PDF *q) {
            int g = PDF_load_graphics(q, "svg", svg.c_str(), 0, "");
            PDF_fit_graphics(q, g, 0, 0, "");
        },
        20000);
    EXPECT_GT(runs, 100);
}

} // namespace
