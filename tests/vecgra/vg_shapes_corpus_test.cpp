// The shape corpus (every shape and path command, fill rules, strokes, opacity, colours)
// placed at its own size and compared as pixels with rsvg-convert's picture, in poppler's
// and in MuPDF's rendering.
#include "vg_shapes_pixels.h"

namespace
{

struct corpus_case
{
    const char *file;
    int w, h;
};

struct VgShapesCorpus : vtest::VgPlaceTest
{
};

TEST_F(VgShapesCorpus, MatchesRsvgConvert)
{
    const corpus_case cases[] = {
        {"rect-corners.svg", 240, 160}, {"circle-ellipse.svg", 240, 120},
        {"lines-polys.svg", 240, 160},  {"path-commands.svg", 300, 200},
        {"fill-rules.svg", 240, 120},   {"strokes.svg", 300, 220},
        {"miterlimit.svg", 200, 120},   {"opacity.svg", 240, 120},
        {"colors.svg", 200, 100},
    };
    for (const corpus_case &c : cases)
    {
        SCOPED_TRACE(c.file);
        std::string svg = std::string(VELLOX_FIXTURES) + "/svg/shapes/" + c.file;
        std::string msg;
        ASSERT_EQ(0, Place(svg, c.w, c.h, "", nullptr, &msg)) << msg;
        // twice the size: one unit of the graphic is one point, two pixels at 144 dpi
        vtest::RgbImage want = vtest::RsvgPixels(svg, 2 * c.w, 2 * c.h, pdf);
        ASSERT_EQ(want.w, 2 * c.w);
        EXPECT_GT(vtest::InkShare(want), 0.02);
        for (bool mutool : {false, true})
        {
            vtest::RgbImage got = vtest::PdfPixels(pdf, 144, mutool);
            EXPECT_LT(vtest::DifferentShare(got, want), 0.005)
                << (mutool ? "mutool draw" : "pdftoppm") << " of " << pdf;
        }
    }
}

} // namespace
