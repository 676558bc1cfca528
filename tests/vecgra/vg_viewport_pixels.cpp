// Viewports, structural elements and transforms placed on a page of the graphic's size,
// compared as pixels with rsvg-convert's picture of the same file in poppler and MuPDF.
#include <stdlib.h>

#include "vg_shapes_pixels.h"

namespace vtest
{
namespace
{

std::string ViewportFixture(const std::string &name)
{
    return std::string(VELLOX_FIXTURES) + "/svg/viewport/" + name;
}

struct VgViewportPixels : VgPlaceTest
{
    // Places `file` on a page of w x h points and compares both renderings at `dpi` with
    // rsvg-convert's picture of px x py pixels (which runs in this process's environment).
    void Compare(const std::string &file, double w, double h, int dpi, int px, int py)
    {
        SCOPED_TRACE(file);
        std::string msg;
        ASSERT_EQ(0, Place(ViewportFixture(file), w, h, "", nullptr, &msg)) << msg;
        std::string stem = TempPath(TestName() + "." + file);
        Image ref = RsvgPixels(ViewportFixture(file), px, py, stem);
        ASSERT_GT(ref.width, 0);
        EXPECT_GT(InkShare(ref), 0.05) << "the reference draws something";
        for (bool mutool : {false, true})
        {
            Image got = PdfPixels(pdf, dpi, mutool);
            EXPECT_LT(DifferentShare(got, ref), 0.01) << (mutool ? "mutool" : "pdftoppm");
        }
    }
};

TEST_F(VgViewportPixels, ViewBoxesNestedViewportsUsesAndTransforms)
{
    struct
    {
        const char *file;
        double w, h;
    } cases[] = {
        {"viewbox-none-stretches.svg", 200, 100}, {"viewbox-meet-centred.svg", 200, 100},
        {"viewbox-slice-xminymax.svg", 200, 100}, {"nested-svg-clipped.svg", 200, 150},
        {"use-symbol-defs.svg", 200, 150},        {"transforms.svg", 200, 200},
    };
    for (const auto &c : cases)
        Compare(c.file, c.w, c.h, 72, (int)c.w, (int)c.h);
}

// 10cm x 5cm is 283.46 x 141.73 points; its user units are pixels of 96 per inch.
TEST_F(VgViewportPixels, CentimetreSizeIsPlacedAtItsSizeInPoints)
{
    Compare("size-in-centimetres.svg", 283.46, 141.73, 96, 378, 189);
}

// One side given: the other follows from the viewBox's aspect ratio, as rsvg-convert sizes
// the picture; its own size is the viewBox's only when neither side is given. The graphic's
// size is its page's, and the page drawn is rsvg-convert's picture at its own size.
// The first three were sized with the viewBox's number beside the given side.
TEST_F(VgViewportPixels, OneGivenSideTakesTheViewBoxRatio)
{
    struct
    {
        const char *attrs;
        double w, h; // points
        int dpi;     // at which the page has rsvg-convert's pixels (its user unit is a pixel)
    } cases[] = {
        {"height=\"72pt\" viewBox=\"0 0 400 300\"", 96, 72, 96},
        {"width=\"3in\" viewBox=\"0 0 600 200\"", 216, 72, 96},
        {"width=\"100%\" height=\"1in\" viewBox=\"0 0 300 100\"", 216, 72, 96},
        {"viewBox=\"0 0 120 80\"", 120, 80, 72},
    };
    const std::string body =
        "<rect width=\"100%\" height=\"100%\" fill=\"#00c\"/><circle cx=\"50%\" cy=\"50%\" "
        "r=\"40%\" fill=\"#fc0\"/><rect width=\"25%\" height=\"25%\" fill=\"#c00\"/>";
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.attrs);
        std::string svg = SvgFile(std::to_string(placed + 1) + ".svg", SvgDoc(c.attrs, body));
        int g = PDF_load_graphics(p, "svg", svg.c_str(), 0, "");
        ASSERT_GE(g, 0) << PDF_get_errmsg(p);
        double w = PDF_info_graphics(p, g, "width", ""), h = PDF_info_graphics(p, g, "height", "");
        EXPECT_NEAR(c.w, w, 0.01);
        EXPECT_NEAR(c.h, h, 0.01);
        PDF_close_graphics(p, g);
        std::string msg;
        ASSERT_EQ(0, Place(svg, w, h, "", nullptr, &msg)) << msg;
        Image got = PdfPixels(pdf, c.dpi, false);
        Image want = RsvgPixels(svg, 0, 0, pdf);
        EXPECT_EQ(want.width, got.width);
        EXPECT_EQ(want.height, got.height);
        EXPECT_LT(DifferentShare(got, want), 0.02);
    }
}

TEST_F(VgViewportPixels, SwitchTakesTheCaseOfTheLanguage)
{
    ScopedLang lang("de_DE.UTF-8");
    Compare("switch-system-language.svg", 100, 100, 72, 100, 100);
}

} // namespace
} // namespace vtest
