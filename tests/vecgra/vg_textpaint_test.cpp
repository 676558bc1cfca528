// SVG text painted with gradients and patterns, and text drawn inside a pattern, compared as
// pixels with rsvg-convert's pictures in poppler's and MuPDF's rendering.
#include <string>

#include "vg_shapes_pixels.h"

namespace
{

const char *const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct VgTextPaint : vtest::VgPlaceTest
{
    void SetUp() override
    {
        vtest::VgPlaceTest::SetUp();
        PDF_set_option(p, (std::string("FontOutline={{DejaVu Sans} {") + kSans + "}}").c_str());
    }

    // `body` in a 300 x 100 graphic of DejaVu Sans placed and drawn at 144 dpi: the share
    // of pixels that differ from rsvg-convert's picture is below `limit`. `poppler` false:
    // MuPDF alone (poppler strokes text with a pattern in black).
    void ExpectLikeRsvg(const std::string &name, const std::string &body, double limit,
                        bool poppler = true)
    {
        SCOPED_TRACE(name);
        std::string svg = SvgFile(
            name + ".svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"100\" "
                           "font-family=\"DejaVu Sans\">" +
                               body + "</svg>");
        std::string msg;
        ASSERT_EQ(0, Place(svg, 300, 100, "", nullptr, &msg)) << msg;
        vtest::Image want = vtest::RsvgPixels(svg, 600, 200, pdf);
        ASSERT_EQ(want.width, 600);
        EXPECT_GT(vtest::InkShare(want), 0.03);
        for (bool mutool : {false, true})
        {
            if (mutool || poppler)
            {
                EXPECT_LT(vtest::DifferentShare(vtest::PdfPixels(pdf, 144, mutool), want, 60),
                          limit)
                    << (mutool ? "mutool draw" : "pdftoppm") << " of " << pdf;
            }
        }
    }
};

// A gradient in the units of the text's box spans the glyphs, not the page (one glyph in the
// middle: across the page it would be nearly one colour); a tspan takes its own server; a
// stroke is painted by one too; a pattern fills the glyphs.
TEST_F(VgTextPaint, ServersPaintTheGlyphs)
{
    const char *const defs =
        "<defs><linearGradient id=\"lg\"><stop offset=\"0\" stop-color=\"red\"/>"
        "<stop offset=\"1\" stop-color=\"blue\"/></linearGradient>"
        "<linearGradient id=\"vg\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"lime\"/>"
        "<stop offset=\"1\" stop-color=\"black\"/></linearGradient>"
        "<pattern id=\"pt\" width=\"10\" height=\"10\" patternUnits=\"userSpaceOnUse\">"
        "<rect width=\"5\" height=\"10\" fill=\"green\"/></pattern></defs>";
    const struct
    {
        const char *name;
        const char *body;
        bool poppler;
    } cases[] = {
        {"gradient-box",
         "<text x=\"150\" y=\"85\" text-anchor=\"middle\" font-size=\"90\" "
         "fill=\"url(#lg)\">H</text>",
         true},
        {"gradient-tspan",
         "<text x=\"10\" y=\"85\" font-size=\"90\">H<tspan fill=\"url(#vg)\">HH</tspan></text>",
         true},
        {"gradient-stroke",
         "<text x=\"10\" y=\"85\" font-size=\"90\" fill=\"none\" stroke=\"url(#lg)\" "
         "stroke-width=\"6\">HHH</text>",
         false},
        {"pattern-fill", "<text x=\"10\" y=\"85\" font-size=\"90\" fill=\"url(#pt)\">HHH</text>",
         true},
        {"inherited",
         "<g fill=\"url(#lg)\"><text x=\"10\" y=\"85\" font-size=\"90\">HHH</text></g>", true},
    };
    for (const auto &c : cases)
        ExpectLikeRsvg(c.name, std::string(defs) + c.body, 0.02, c.poppler);
}

// Text in a pattern's content stands upright: glyphs that are not symmetric show a mirror.
TEST_F(VgTextPaint, TextInsideAPatternIsUpright)
{
    ExpectLikeRsvg("pattern-text",
                   "<defs><pattern id=\"t\" width=\"100\" height=\"100\" "
                   "patternUnits=\"userSpaceOnUse\"><text x=\"5\" y=\"80\" font-size=\"80\">FL"
                   "</text></pattern></defs><rect width=\"300\" height=\"100\" fill=\"url(#t)\"/>",
                   0.08); // the edges of the tiles differ; mirrored glyphs differ by 0.19
}

} // namespace

// The checkerboard of a missing image, drawn in the same top-down pattern content: half of
// the image's box is covered by its cells.
TEST_F(VgTextPaint, CheckerboardCellsLieInTheirTile)
{
    std::string svg =
        SvgFile("checker.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                               "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" "
                               "height=\"40\"><image width=\"40\" height=\"40\" "
                               "xlink:href=\"gone.png\"/></svg>");
    std::string msg;
    ASSERT_EQ(0, Place(svg, 40, 40, "fallbackimage={fillcolor=blue gridsize=10 opacity=1}", nullptr,
                       &msg))
        << msg;
    for (bool mutool : {false, true})
    {
        vtest::Image got = vtest::PdfPixels(pdf, 72, mutool);
        ASSERT_EQ(40, got.width);
        // half the box and the outline round it; an empty tile leaves the outline alone
        EXPECT_GT(vtest::InkShare(got), 0.45) << (mutool ? "mutool draw" : "pdftoppm");
        EXPECT_LT(vtest::InkShare(got), 0.75) << (mutool ? "mutool draw" : "pdftoppm");
        // the cells alternate: the first two along the top row differ
        EXPECT_NE(vtest::Px(got, 5, 5, 0) < 128, vtest::Px(got, 15, 5, 0) < 128);
    }
}
