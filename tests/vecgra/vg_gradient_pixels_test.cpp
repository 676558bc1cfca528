// Gradients and patterns compared as pixels with rsvg-convert's pictures, in poppler's and
// MuPDF's rendering.
#include "vg_gradient_support.h"

namespace
{

struct VgGradientPixels : vtest::VgServerTest
{
};

TEST_F(VgGradientPixels, MatchRsvgConvert)
{
    // smooth blends differ by a few steps between renderers; a wrong axis, spread or stop
    // differs by far more than the tolerance
    ExpectLikeRsvg("linear-spreads.svg", 240, 160, 0.01, 40);
    ExpectLikeRsvg("radial.svg", 240, 160, 0.01, 40);
    ExpectLikeRsvg("stops-inherited.svg", 240, 160, 0.01, 40);
    ExpectLikeRsvg("group-boxes.svg", 240, 100, 0.01, 40);
    ExpectLikeRsvg("transformed.svg", 240, 120, 0.01, 40);
    // poppler leaves hairline seams between rotated tiles
    ExpectLikeRsvg("patterns.svg", 240, 160, 0.03, 80);
}

} // namespace
