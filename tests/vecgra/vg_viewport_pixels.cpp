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

TEST_F(VgViewportPixels, SwitchTakesTheCaseOfTheLanguage)
{
    ScopedLang lang("de_DE.UTF-8");
    Compare("switch-system-language.svg", 100, 100, 72, 100, 100);
}

} // namespace
} // namespace vtest
