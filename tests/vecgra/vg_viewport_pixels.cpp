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
    // rsvg-convert's picture of px x py pixels; `env` goes before rsvg-convert's command.
    void Compare(const std::string &file, double w, double h, int dpi, int px, int py,
                 const std::string &env = "")
    {
        SCOPED_TRACE(file);
        std::string msg;
        ASSERT_EQ(0, Place(ViewportFixture(file), w, h, "", nullptr, &msg)) << msg;
        std::string stem = TempPath(TestName() + "." + file);
        RgbImage ref = RsvgPixels(ViewportFixture(file), px, py, stem, env);
        ASSERT_GT(ref.w, 0);
        EXPECT_GT(InkShare(ref), 0.05) << "the reference draws something";
        for (bool mutool : {false, true})
        {
            RgbImage got = PdfPixels(pdf, dpi, mutool);
            EXPECT_LT(DifferentShare(got, ref), 0.01) << (mutool ? "mutool" : "pdftoppm");
        }
    }

    static RgbImage RsvgPixels(const std::string &svg, int w, int h, const std::string &stem,
                               const std::string &env)
    {
        if (env.empty())
            return vtest::RsvgPixels(svg, w, h, stem);
        std::string out, png = stem + ".rsvg.png", ppm = stem + ".rsvg.ppm";
        if (RunCommand(env + " rsvg-convert -b white -w " + std::to_string(w) + " -h " +
                           std::to_string(h) + " -o " + ShellQuote(png) + " " + ShellQuote(svg),
                       &out) != 0 ||
            RunCommand("/usr/bin/convert " + ShellQuote(png) +
                           " -background white -alpha remove -alpha off -depth 8 " +
                           ShellQuote(ppm),
                       &out) != 0)
            return RgbImage();
        return ReadPpm(ppm);
    }
};

TEST_F(VgViewportPixels, ViewBoxesNestedViewportsUsesAndTransforms)
{
    struct
    {
        const char *file;
        double w, h;
    } cases[] = {
        {"viewbox-none-stretches.svg", 200, 100},
        {"viewbox-meet-centred.svg", 200, 100},
        {"viewbox-slice-xminymax.svg", 200, 100},
        {"nested-svg-clipped.svg", 200, 150},
        {"use-symbol-defs.svg", 200, 150},
        {"transforms.svg", 200, 200},
    };
    for (const auto &c : cases)
        Compare(c.file, c.w, c.h, 72, (int) c.w, (int) c.h);
}

// 10cm x 5cm is 283.46 x 141.73 points; its user units are pixels of 96 per inch.
TEST_F(VgViewportPixels, CentimetreSizeIsPlacedAtItsSizeInPoints)
{
    Compare("size-in-centimetres.svg", 283.46, 141.73, 96, 378, 189);
}

TEST_F(VgViewportPixels, SwitchTakesTheCaseOfTheLanguage)
{
    const char *old = getenv("LANG");
    std::string saved = old ? old : "";
    setenv("LANG", "de_DE.UTF-8", 1);
    Compare("switch-system-language.svg", 100, 100, 72, 100, 100, "LANG=de_DE.UTF-8");
    if (old)
        setenv("LANG", saved.c_str(), 1);
    else
        unsetenv("LANG");
}

} // namespace
} // namespace vtest
