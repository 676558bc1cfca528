// The painted colours as two independent renderers see them, and the colour state across
// save and restore.
#include <stdio.h>

#include "color_test_util.h"

namespace
{
using vtest::ColorTest;

struct Rgb
{
    int r, g, b;
};

// Reads the pixel (x, y) of a binary PPM file; {-1, -1, -1} when it cannot.
Rgb PpmPixel(const std::string &path, int x, int y)
{
    std::string data = vtest::ReadFile(path);
    int w = 0, h = 0, max = 0, used = 0;
    if (sscanf(data.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255 || x >= w ||
        y >= h)
        return {-1, -1, -1};
    size_t at = (size_t) used + 1 + ((size_t) y * (size_t) w + (size_t) x) * 3;
    if (at + 3 > data.size())
        return {-1, -1, -1};
    const unsigned char *px = reinterpret_cast<const unsigned char *>(data.data()) + at;
    return {px[0], px[1], px[2]};
}

// Renders page 1 at 72 dpi with pdftoppm and with mutool draw; the two PPM paths.
std::vector<std::string> RenderBoth(const std::string &pdf)
{
    std::string out;
    std::string a = pdf + ".poppler", b = pdf + ".mupdf.ppm";
    EXPECT_EQ(0, vtest::RunCommand("pdftoppm -r 72 -singlefile -f 1 -l 1 " +
                                       vtest::ShellQuote(pdf) + " " + vtest::ShellQuote(a),
                                   &out))
        << out;
    EXPECT_EQ(0, vtest::RunCommand("mutool draw -q -r 72 -o " + vtest::ShellQuote(b) + " " +
                                       vtest::ShellQuote(pdf) + " 1",
                                   &out))
        << out;
    return {a + ".ppm", b};
}

bool Near(Rgb got, Rgb want, int tolerance)
{
    return abs(got.r - want.r) <= tolerance && abs(got.g - want.g) <= tolerance &&
           abs(got.b - want.b) <= tolerance;
}

TEST_F(ColorTest, RenderersShowThePaintedColours)
{
    std::string path = DrawPage("render",
                                [&]
                                {
                                    PDF_setcolor(p, "fill", "#FF0000", 0, 0, 0, 0);
                                    PDF_rect(p, 0, 0, 100, 100);
                                    PDF_fill(p);
                                    PDF_setcolor(p, "fill", "rgb", 0, 0, 1, 0);
                                    int h = PDF_makespotcolor(p, "Blue Ink", 0);
                                    PDF_setcolor(p, "fill", "spot", h, 0.5, 0, 0);
                                    PDF_rect(p, 100, 0, 100, 100);
                                    PDF_fill(p);
                                    PDF_setcolor(p, "fill", "gray", 0.5, 0, 0, 0);
                                    PDF_rect(p, 200, 0, 100, 100);
                                    PDF_fill(p);
                                    PDF_setcolor(p, "fill", "lab", 100, 0, 0, 0);
                                    PDF_rect(p, 300, 0, 100, 100);
                                    PDF_fill(p);
                                });
    // page coordinates are bottom-up; the samples lie 50 points above the bottom edge
    const struct
    {
        const char *what;
        int x;
        Rgb want;
    } samples[] = {
        {"rgb red", 50, {255, 0, 0}},
        {"half tint of a blue spot colour", 150, {128, 128, 255}},
        {"gray one half", 250, {128, 128, 128}},
        {"Lab white", 350, {255, 255, 255}},
    };
    for (const std::string &ppm : RenderBoth(path))
    {
        for (const auto &s : samples)
        {
            Rgb got = PpmPixel(ppm, s.x, 842 - 50);
            EXPECT_TRUE(Near(got, s.want, 8)) << ppm << ": " << s.what << " is " << got.r << " "
                                              << got.g << " " << got.b;
        }
    }
}

TEST_F(ColorTest, RestoreBringsBackTheColourBeforeTheSave)
{
    std::string path = DrawPage("save",
                                [&]
                                {
                                    PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
                                    PDF_save(p);
                                    PDF_setcolor(p, "fill", "rgb", 0, 1, 0, 0);
                                    PDF_restore(p);
                                    // red is in effect again: nothing to write
                                    PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
                                    PDF_setcolor(p, "fill", "rgb", 0, 1, 0, 0);
                                });
    EXPECT_EQ("1 0 0 rg\nq\n0 1 0 rg\nQ\n0 1 0 rg\n", vtest::PageContent(path));
}

} // namespace
