// The painted colours as two independent renderers see them, and the colour state across
// save and restore.
#include <ctype.h>
#include <stdio.h>

#include <string.h>

#include "color_test_util.h"
#include "icc_test_util.h"

namespace
{
using vtest::ColorTest;

using vtest::Near;
using vtest::PpmPixel;
using vtest::RenderBoth;
using vtest::Rgb;

TEST_F(ColorTest, RenderersShowThePaintedColours)
{
    std::string path = DrawPage("render",
                                [&]
                                {
                                    PDF_setcolor(p, "fill", "#FF0000", 0, 0, 0, 0);
                                    PDF_rect(p, 0, 0, 100, 100);
                                    PDF_fill(p);
                                    // Sets the colour the spot colour is built on:
                                    // PDF_makespotcolor takes the fill colour in effect as the
                                    // alternate, so this call has to come before it.
                                    PDF_setcolor(p, "fill", "rgb", 0, 0, 1, 0);
                                    int h = PDF_makespotcolor(p, "Blue Ink", 0);
                                    // The handle travels in c1 and the tint in c2. A tint of 0.5
                                    // lies halfway between white and blue, so red and green come
                                    // out near 255 * 0.5 = 127.5 and blue stays 255, which is the
                                    // sample {128, 128, 255}.
                                    PDF_setcolor(p, "fill", "spot", h, 0.5, 0, 0);
                                    PDF_rect(p, 100, 0, 100, 100);
                                    PDF_fill(p);
                                    PDF_setcolor(p, "fill", "gray", 0.5, 0, 0, 0);
                                    PDF_rect(p, 200, 0, 100, 100);
                                    PDF_fill(p);
                                    // L* 100 with a* and b* at 0 is white. On white paper this
                                    // sample would also pass if nothing were painted; what it does
                                    // catch is a Lab colour rendered dark or tinted.
                                    PDF_setcolor(p, "fill", "lab", 100, 0, 0, 0);
                                    PDF_rect(p, 300, 0, 100, 100);
                                    PDF_fill(p);
                                });
    // page coordinates are bottom-up; the samples lie 50 points above the bottom edge
    const struct
    {
        const char *what;
        // The squares are 100 points wide and stand side by side, so 50, 150, 250 and 350 are
        // their centres, far from any smoothed edge.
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
            // Image rows count from the top, so 50 points above the bottom edge of a page 842 high
            // is row 792. This holds only while the image has one pixel per point.
            Rgb got = PpmPixel(ppm, s.x, 842 - 50);
            // The margin of 8 absorbs differences in rounding and colour conversion between
            // renderers; a half tint may come out as 127 or 128.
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
                                    // Green was the last colour written, but inside the save
                                    // level. It must be written again here; a state that ignored
                                    // the restore would drop this call and leave the page red.
                                    PDF_setcolor(p, "fill", "rgb", 0, 1, 0, 0);
                                });
    EXPECT_EQ("1 0 0 rg\nq\n0 1 0 rg\nQ\n0 1 0 rg\n", vtest::PageContent(path));
}

// Spot colours of a PDF/X-4 document on an ICC output intent: the reserved names take an
// alternate the output condition allows (RGB black on an RGB intent, gray otherwise), a
// custom colour keeps its own; each page renders its tint 1 as the alternate.
TEST_F(ColorTest, SpotColoursOnAnIccOutputIntent)
{
    // Empty strings switch steps off: an empty fill leaves the page's starting colour in place, an
    // empty pixel skips the rendering. The NONE row expects black because PDF names are
    // case-sensitive: only /None paints nothing, while /NONE is painted through its alternate.
    struct Case
    {
        const char *what;
        // An ICC colour space signature has four characters, so "RGB " needs its trailing blank.
        const char *intent; // colour space of the output profile
        const char *spot;
        const char *alternate; // the Separation's alternate space in the file
        const char *fill;      // the fill colour in effect at makespotcolor
        const char *pixel;     // tint 1 rendered
    } cases[] = {
        {"All on an RGB intent", "RGB ", "All", "/DeviceRGB", "", "0 0 0"},
        {"None keeps its spelling", "RGB ", "NONE", "/DeviceRGB", "", "0 0 0"},
        {"All on a CMYK intent", "CMYK", "All", "/DeviceGray", "", "0 0 0"},
        {"a custom colour on an RGB intent", "RGB ", "BrandRed", "/DeviceRGB", "rgb", "255 0 0"},
        {"a custom colour on a CMYK intent", "CMYK", "BrandCyan", "/DeviceCMYK", "cmyk", ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Cases with the same kind of intent share their file names, so each case has to finish
        // its checks before the next one writes the profile and the PDF again.
        std::string name = std::string("spot-") + (c.intent[0] == 'R' ? "rgb" : "cmyk");
        vtest::icc::Bytes b = vtest::icc::PressProfile(c.intent);
        std::string icc = vtest::WriteTemp(name + ".icc", (const char *)b.data(), b.size());
        std::string path = Path(name + ".pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "pdfx=PDF/X-4"));
        PDF_set_info(p, "Title", "spot");
        PDF_set_info(p, "Creator", "icc test");
        // The output intent has to be loaded before the first page begins. It is the first profile
        // of the document and is expected to get handle 0.
        ASSERT_EQ(0, PDF_load_iccprofile(p, icc.c_str(), 0, "usage=outputintent"))
            << PDF_get_errmsg(p);
        // PDF/X wants a trim box or an art box on the page; here the trim box covers the full
        // page.
        PDF_begin_page_ext(p, 595, 842, "trimbox={0 0 595 842}");
        // The fill has to be set before PDF_makespotcolor, which takes a custom colour's alternate
        // from it: BrandRed gets DeviceRGB, BrandCyan DeviceCMYK.
        if (strcmp(c.fill, "rgb") == 0)
            PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
        else if (strcmp(c.fill, "cmyk") == 0)
            PDF_setcolor(p, "fill", "cmyk", 1, 0, 0, 0);
        int spot = PDF_makespotcolor(p, c.spot, 0);
        ASSERT_GE(spot, 1) << PDF_get_errmsg(p);
        PDF_setcolor(p, "fill", "spot", spot, 1, 0, 0);
        PDF_rect(p, 100, 100, 200, 200);
        PDF_fill(p);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        EXPECT_QPDF_OK(path);
        std::string json;
        // Dropping all white space makes the search independent of how qpdf lays out its JSON. It
        // also removes blanks inside names, so a spot name with a blank would not be found. The
        // cast is needed because isspace is undefined for negative char values.
        for (char ch : vtest::ToolOutput("qpdf --json=1 --json-key=objects", path))
            if (!isspace((unsigned char) ch))
                json += ch;
        // For the first case this is ["/Separation","/All","/DeviceRGB with the tint transform
        // left out. The search is case-sensitive, which is how the NONE case proves that the
        // spelling is kept.
        std::string sep = "[\"/Separation\",\"/" + std::string(c.spot) + "\",\"" +
                          std::string(c.alternate);
        EXPECT_NE(std::string::npos, json.find(sep)) << sep << "\n" << json.substr(0, 4000);
        // Ends the case after the structure check. How a CMYK cyan looks in RGB depends on the
        // renderer's conversion, so BrandCyan names no pixel.
        if (*c.pixel == 0)
            continue;
        int want[3];
        // All three numbers must be read, as want is uninitialised before.
        ASSERT_EQ(3, sscanf(c.pixel, "%d %d %d", &want[0], &want[1], &want[2]));
        for (const std::string &ppm : RenderBoth(path))
        {
            // The square runs from 100 to 300 in both directions, so its centre is (200, 200),
            // which is image row 842 - 200 = 642.
            Rgb got = PpmPixel(ppm, 200, 842 - 200);
            EXPECT_TRUE(Near(got, {want[0], want[1], want[2]}, 8))
                << ppm << ": " << got.r << " " << got.g << " " << got.b;
        }
    }
}


} // namespace
