// Painted pages rendered by two independent readers (poppler's pdftoppm and MuPDF's mutool):
// the colours land where the paths, clips and extended graphics states put them.
#include "gfx_test_util.h"

namespace vtest
{
namespace
{

using GfxRender = GfxTest;

// The 200-unit page becomes an image 200 pixels wide, so one unit is one pixel. Probes are given
// in page coordinates, with y growing upwards.
TEST_F(GfxRender, PathsClipsAndOpacityInTwoRenderers)
{
    ASSERT_EQ(1, PDF_begin_document(p, Path("render.pdf").c_str(), 0, ""));
    PDF_begin_page_ext(p, 200, 200, "");
    PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
    PDF_rect(p, 10, 10, 80, 80);
    PDF_fill(p);

    PDF_setcolor(p, "stroke", "rgb", 0, 0, 1, 0);
    // The width is centred on the line at y 20, so the stroke covers y 10 to 30: the probe at 25
    // hits it and the one at 35 misses.
    PDF_setlinewidth(p, 20);
    PDF_moveto(p, 110, 20);
    PDF_lineto(p, 190, 20);
    PDF_stroke(p);

    // Without the save and restore the clip would cut off everything painted later.
    PDF_save(p);
    PDF_circle(p, 150, 150, 30);
    PDF_clip(p);
    PDF_setcolor(p, "fill", "rgb", 0, 1, 0, 0);
    PDF_rect(p, 100, 100, 100, 100);
    PDF_fill(p);
    PDF_restore(p);

    // an even-odd ring: the hole stays white
    PDF_set_graphics_option(p, "fillrule=evenodd");
    PDF_setcolor(p, "fill", "rgb", 0, 0, 1, 0);
    // Both circles must be in one path for the rule to apply: (150, 90) is 15 from the centre and
    // inside one circle, the centre is inside two and stays white.
    PDF_circle(p, 150, 75, 20);
    PDF_circle(p, 150, 75, 10);
    PDF_fill(p);

    // The bar crosses this square, so the opacity must be undone first for its probe to read pure
    // magenta.
    PDF_save(p);
    PDF_set_gstate(p, PDF_create_gstate(p, "opacityfill=0.5"));
    PDF_setcolor(p, "fill", "gray", 0, 0, 0, 0);
    PDF_rect(p, 10, 110, 80, 80);
    PDF_fill(p);
    PDF_restore(p);

    // Translating first makes (50, 100) the pivot of the rotation. Nothing restores this, so
    // shapes added below would be moved too.
    PDF_translate(p, 50, 100);
    PDF_rotate(p, 45);
    PDF_setcolor(p, "fill", "rgb", 1, 0, 1, 0);
    PDF_rect(p, 0, -2, 40, 4);
    PDF_fill(p);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    std::string pdf = Path("render.pdf");
    ASSERT_QPDF_OK(pdf);

    std::vector<std::string> files;
    ASSERT_TRUE(RenderWithBoth(pdf, Path("render"), &files));
    for (const std::string &file : files)
    {
        SCOPED_TRACE(file);
        Image img;
        ASSERT_TRUE(ReadPpm(file, &img));
        ASSERT_EQ(200, img.width);
        EXPECT_EQ("255 0 0", Pixel(img, 50, 50)) << "filled rectangle";
        EXPECT_EQ("0 0 255", Pixel(img, 150, 25)) << "inside the 20-unit stroke";
        EXPECT_EQ("255 255 255", Pixel(img, 150, 35)) << "beyond the stroke";
        EXPECT_EQ("0 255 0", Pixel(img, 150, 150)) << "inside the clipping circle";
        EXPECT_EQ("255 255 255", Pixel(img, 105, 195)) << "outside the clipping circle";
        EXPECT_EQ("0 0 255", Pixel(img, 150, 90)) << "the ring";
        EXPECT_EQ("255 255 255", Pixel(img, 150, 75)) << "the even-odd hole";
        // atoi stops at the first space and so reads the red value; half of 255 is 127.5, hence
        // the tolerance.
        int gray = atoi(Pixel(img, 50, 150).c_str());
        EXPECT_NEAR(128, gray, 3) << "half-transparent black over white";
        EXPECT_EQ("255 0 255", Pixel(img, 64, 114)) << "on the rotated bar";
        EXPECT_EQ("255 255 255", Pixel(img, 80, 102)) << "off the rotated bar";
    }
}

} // namespace
} // namespace vtest
