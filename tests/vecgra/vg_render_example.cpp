// The graphics example run as a user runs it: a valid file with one template for all its
// placements, the logo at its own size as rsvg-convert draws the SVG the example wrote, in
// pdftoppm and in MuPDF.
#include "vg_shapes_pixels.h"

#include "../support/example_run.h"

#define main graphics_example_main
#include "../../examples/graphics.c"
#undef main

namespace vtest
{
namespace
{

// The pixels of a binary PPM read once, with its width.
struct Ppm
{
    std::string data;
    int w = 0, h = 0, at = 0;
    explicit Ppm(const std::string &path) : data(ReadFile(path))
    {
        int max = 0;
        if (sscanf(data.c_str(), "P6 %d %d %d%n", &w, &h, &max, &at) != 3)
            w = h = 0;
        ++at;
    }
    Rgb At(int x, int y) const
    {
        size_t i = static_cast<size_t>(at) + (static_cast<size_t>(y) * w + x) * 3;
        if (x >= w || y >= h || i + 3 > data.size())
            return {-1, -1, -1};
        const unsigned char *px = reinterpret_cast<const unsigned char *>(data.data()) + i;
        return {px[0], px[1], px[2]};
    }
};

TEST(GraphicsExample, OneTemplateDrawnAsRsvgDrawsTheLogo)
{
    std::string dir = RunExample("graphics-template", graphics_example_main);
    ASSERT_FALSE(dir.empty());
    std::string pdf = dir + "/graphics.pdf";
    ASSERT_QPDF_OK(pdf);
    // the logo's one template for six placements, and the group of the second page
    EXPECT_EQ(2, Count(QdfText(pdf), "/Subtype /Form"));
    std::string out;
    ASSERT_EQ(0, RunCommand("rsvg-convert -b white " + ShellQuote(dir + "/logo.svg") +
                                " -o " + ShellQuote(dir + "/logo.png") + " && pngtopnm " +
                                ShellQuote(dir + "/logo.png") + " > " +
                                ShellQuote(dir + "/logo.ppm"),
                            &out))
        << out;
    // the logo at its own size stands at (50, 720): rows 42 to 121 of the 72 dpi page
    struct Renderer
    {
        const char *name;
        std::string command;
    } renderers[] = {
        {"pdftoppm", "pdftoppm -r 72 -singlefile " + ShellQuote(pdf) + " " +
                         ShellQuote(dir + "/page-p")},
        {"mutool", "mutool draw -q -r 72 -o " + ShellQuote(dir + "/page-m.ppm") + " " +
                       ShellQuote(pdf) + " 1"},
    };
    for (const Renderer &r : renderers)
    {
        ASSERT_EQ(0, RunCommand(r.command, &out)) << r.name << ": " << out;
        Ppm page(dir + (r.name[0] == 'p' ? "/page-p.ppm" : "/page-m.ppm"));
        Ppm logo(dir + "/logo.ppm");
        ASSERT_EQ(120, logo.w);
        int off = 0, seen = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
            {
                Rgb a = page.At(50 + x, 42 + y), b = logo.At(x, y);
                off += !Near(a, b, 48);
                ++seen;
            }
        EXPECT_LT(off, seen / 25) << r.name << ": " << off << " of " << seen << " pixels differ";
    }
}

// The second page: the features graphic across the page as rsvg-convert draws it at that
// scale, in pdftoppm and in MuPDF, and its link a Link annotation over the button.
TEST(GraphicsExample, FeaturesPageDrawsAsRsvgAndLinksTheButton)
{
    std::string dir = RunExample("graphics-features", graphics_example_main);
    ASSERT_FALSE(dir.empty());
    std::string pdf = dir + "/graphics.pdf", out;
    ASSERT_QPDF_OK(pdf);
    std::string qdf = QdfText(pdf);
    EXPECT_NE(qdf.find("/URI (https://www.w3.org/Graphics/SVG/)"), std::string::npos);
    EXPECT_NE(qdf.find("/Contents (About SVG)"), std::string::npos);
    // the button (300..380 by 20..50 of 400 x 220) scaled by 495/400 below the top margin
    EXPECT_NE(qdf.find("/Rect [\n    421.25\n    730.125\n    520.25\n    767.25\n  ]"),
              std::string::npos)
        << qdf;
    // 400 x 220 at 1.2375 points per unit is 495 x 272.25 points from (50, 50): at 144 dpi
    // 990 x 545 pixels from (100, 100). Both renderers leave hairline seams between the
    // pattern's tiles; a lost group opacity or clip differs on a tenth of the picture.
    Image want = RsvgPixels(dir + "/features.svg", 990, 545, dir + "/features");
    ASSERT_EQ(990, want.width);
    const std::string renders[] = {
        "pdftoppm -r 144 -f 2 -l 2 -singlefile " + ShellQuote(pdf) + " " +
            ShellQuote(dir + "/page2"),
        "mutool draw -q -c rgb -r 144 -o " + ShellQuote(dir + "/page2.ppm") + " " +
            ShellQuote(pdf) + " 2"};
    for (const std::string &command : renders)
    {
        ASSERT_EQ(0, RunCommand(command, &out)) << command << ": " << out;
        Image page = LoadPpm(dir + "/page2.ppm");
        ASSERT_GT(page.width, 1100);
        Image cut;
        cut.width = 990;
        cut.height = 545;
        for (int y = 0; y < 545; ++y)
            cut.rgb += page.rgb.substr((static_cast<size_t>(y + 100) * page.width + 100) * 3,
                                       990 * 3);
        EXPECT_LT(DifferentShare(cut, want, 80), 0.05) << command;
    }
}

} // namespace
} // namespace vtest
