// Hostile and damaged image files: sizes no PDF integer holds, resolutions no placement can
// use, data cut short, and declared sizes the compressed data cannot fill. Each is refused
// at load with its numbered error, or loaded without the garbage, before memory is taken.
#include "image_test_util.h"

namespace vtest
{
namespace
{

// Fixtures made by tools/make_hostile_images.py.
std::string Fixture(const std::string &name)
{
    return std::string(VELLOX_FIXTURES) + "/image/hostile/" + name;
}

struct HostileImage : ImageTest
{
    // The error number and message of loading `file` under the policy exception.
    int LoadErrnum(const std::string &file, const std::string &opts, std::string *msg)
    {
        const char *o = Keep(opts + " errorpolicy=exception");
        return PageErrnum([&] { Load("auto", file, o); }, msg);
    }
};

// A page 2^31 pixels wide is no PDF integer: refused at load, in info mode too, before it
// could be written as /Width -2147483648.
TEST_F(HostileImage, SidesBeyondPdfIntegers)
{
    struct Row
    {
        const char *file;
        const char *opts;
        const char *type;
        const char *size;
    } rows[] = {
        {"jbig2-width-2p31.jb2", "", "JBIG2", "2147483648 x 32"},
        {"jbig2-width-2p31.jb2", "infomode", "JBIG2", "2147483648 x 32"},
        {"jpx-width-2p31.j2k", "", "JPEG2000", "2147483648 x 5"},
        {"jpx-width-2p31.j2k", "infomode", "JPEG2000", "2147483648 x 5"},
    };
    for (const Row &r : rows)
    {
        std::string msg;
        EXPECT_EQ(LoadErrnum(Fixture(r.file), r.opts, &msg), 2401) << r.file << ": " << msg;
        EXPECT_EQ(msg, std::string(r.type) + " image '" + Fixture(r.file) + "' (" + r.size +
                           ") cannot be processed on this platform (too large)");
    }
    // the policy return gives -1 and no image
    std::string pdf = DrawPage("too-wide", [&] {
        EXPECT_EQ(-1, Load("auto", Fixture("jbig2-width-2p31.jb2"), "errorpolicy=return"));
        EXPECT_EQ(2401, PDF_get_errnum(p));
    });
    EXPECT_TRUE(ImageDicts(pdf).empty());
}

// An aspect ratio of 1 : 2^31 - 1 (PNG pHYs without unit) or 1 : 2^32 - 1 (TIFF resolution
// unit none) is garbage like an implausible resolution: the image loads without it and is
// placed at one unit a pixel, with nothing raised under the policy return.
TEST_F(HostileImage, AbsurdAspectRatiosAreDropped)
{
    for (const char *file : {"png-phys-aspect-1x2147483647.png", "tiff-resunit1-1x4294967295.tif"})
    {
        double rx = -5, ry = -5, w = 0, h = 0;
        std::string pdf = DrawPage(file, [&] {
            int im = Load("auto", Fixture(file), "errorpolicy=return");
            ASSERT_GE(im, 0) << PDF_get_errmsg(p);
            rx = PDF_info_image(p, im, "resx", "");
            ry = PDF_info_image(p, im, "resy", "");
            w = PDF_info_image(p, im, "width", "");
            h = PDF_info_image(p, im, "height", "");
            PDF_fit_image(p, im, 10, 10, "");
            EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        }, "errorpolicy=return");
        EXPECT_EQ(rx, 0) << file;
        EXPECT_EQ(ry, 0) << file;
        EXPECT_EQ(w, 8) << file;
        EXPECT_EQ(h, 4) << file;
        EXPECT_NE(PageContent(pdf).find("8 0 0 4 10 10 cm"), std::string::npos)
            << file << ": " << PageContent(pdf);
    }
    // a plausible aspect ratio stays: 1 : 2 gives pixels twice as high as wide
    DrawPage("ratio-kept", [&] {
        const std::string f =
            std::string(VELLOX_FIXTURES) + "/image/gray8-ratio1x2.png";
        int im = Load("png", f, "");
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        EXPECT_LT(PDF_info_image(p, im, "resy", ""), 0);
    });
}

// A JPEG cut inside its entropy-coded data and transcoded (passthrough=false) fails with
// 2454 and libjpeg's message instead of loading with the rest of the picture made up.
TEST_F(HostileImage, TruncatedJpegIsRefusedWhenTranscoded)
{
    const std::string file = Fixture("rgb-32x16-cut.jpg");
    std::string msg;
    EXPECT_EQ(LoadErrnum(file, "passthrough=false", &msg), 2454) << msg;
    EXPECT_EQ(msg, "Problems during JPEG transcoding in file '" + file +
                       "' (Premature end of JPEG file)");
    // djpeg, the independent decoder, says the same of the file
    std::string out;
    RunCommand("djpeg -outfile /dev/null " + ShellQuote(file), &out);
    EXPECT_NE(out.find("Premature end of JPEG file"), std::string::npos) << out;
    // the complete file still transcodes
    const std::string whole = std::string(VELLOX_FIXTURES) + "/image/rgb-32x16.jpg";
    std::string pdf = DrawPage("whole-jpeg", [&] {
        int im = Load("jpeg", whole, "passthrough=false");
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        PDF_fit_image(p, im, 0, 0, "");
    });
    EXPECT_EQ(ImageDicts(pdf).size(), 1u);
}

} // namespace
} // namespace vtest
