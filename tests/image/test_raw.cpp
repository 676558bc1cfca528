// Raw sample images: the image dictionary, the data the stream carries, the size checks and
// the pixels a renderer draws from them.
#include "image_test_util.h"

namespace vtest
{
namespace
{

// Adds nothing to the base; its name gives these tests a suite of their own.
struct RawImage : ImageTest
{
};

TEST_F(RawImage, RgbDictionaryWithAndWithoutCompression)
{
    // A red, a green and a blue pixel, 3 x 1 x 3 = 9 bytes. The length is passed because the zero
    // bytes would end the literal early.
    std::string data = DataFile("rgb3x1.raw", std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff", 9));
    // compressed streams
    unsetenv("VELLOXCOMPRESS");
    std::string deflated = DrawPage("raw-rgb-flate", [&] {
        int im = Load("raw", data, "width=3 height=1 bpc=8 components=3");
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        PDF_fit_image(p, im, 0, 0, "");
    });
    std::vector<std::string> d = ImageDicts(deflated);
    ASSERT_EQ(d.size(), 1u);
    // One unbroken piece of text, so the order of the keys is checked along with their values.
    EXPECT_NE(d[0].find("/Subtype/Image/Width 3/Height 1/BitsPerComponent 8/ColorSpace/DeviceRGB"),
              std::string::npos)
        << d[0];
    EXPECT_NE(d[0].find("/Filter/FlateDecode"), std::string::npos) << d[0];
    // /Type is optional for an image and is left out. The search does not trip over /Subtype,
    // which has no slash before its lower-case "type".
    EXPECT_EQ(d[0].find("/Type"), std::string::npos) << d[0];

    // The variable changes between two documents, so it has to take effect for the second one. The
    // last argument, 1, replaces a value already set, and the setting stays in the process after
    // this block.
    setenv("VELLOXCOMPRESS", "0", 1);
    std::string plain = DrawPage("raw-rgb-plain", [&] {
        int im = Load("raw", data, "width=3 height=1 bpc=8 components=3");
        PDF_fit_image(p, im, 0, 0, "");
    });
    d = ImageDicts(plain);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].find("/Filter"), std::string::npos) << d[0];
    // the samples stand in the stream unchanged
    EXPECT_NE(ReadFile(plain).find("stream\n" + std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff", 9)),
              std::string::npos);

    // pdfimages: image 3 x 1, rgb, 3 components, 8 bits; flate or no filter ("image")
    for (const auto &[path, enc] : {std::pair{deflated, "image"}, std::pair{plain, "image"}})
    {
        std::vector<std::string> l = ImageList(path);
        ASSERT_GE(l.size(), 1u);
        std::vector<std::string> w = Words(l[0]);
        // Guards the indices up to 8 used below.
        ASSERT_GE(w.size(), 9u);
        EXPECT_EQ(w[3], "3");
        EXPECT_EQ(w[4], "1");
        EXPECT_EQ(w[5], "rgb");
        EXPECT_EQ(w[6], "3");
        EXPECT_EQ(w[7], "8");
        EXPECT_EQ(w[8], enc);
    }
}

// The rendered page shows the samples: a 4 x 2 gray ramp, each pixel 10 units wide, read at
// the pixel centres.
TEST_F(RawImage, RenderedPixelsMatchTheSamples)
{
    // Two rows of four, the second being the first reversed, so an image drawn upside down or
    // mirrored gives different values at the points read.
    const unsigned char samples[8] = {0, 80, 160, 255, 255, 160, 80, 0};
    std::string data = DataFile("ramp.raw", std::string(reinterpret_cast<const char *>(samples), 8));
    std::string path = Path("raw-ramp.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 40, 20, "");
    int im = Load("raw", data, "width=4 height=2 bpc=8 components=1");
    ASSERT_GE(im, 0) << PDF_get_errmsg(p);
    // An image without a resolution is drawn at one unit per pixel; scaled by 10, its 4 x 2 pixels
    // fill the 40 x 20 page exactly.
    PDF_fit_image(p, im, 0, 0, "scale=10");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    int w = 0, h = 0;
    // At 72 dpi one rendered pixel is one unit of the page, so the result has to be 40 x 20.
    std::vector<unsigned char> px = GrayPixels(path, 72, &w, &h);
    // The index below has the row length 40 built in, so the size must be certain first. Sample 5
    // is in row 1, column 1: (5 + 10) * 40 + 5 + 10 = 615; the last one reads 635 of 800.
    ASSERT_EQ(w, 40);
    ASSERT_EQ(h, 20);
    // the first row of samples is the top row of the image
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(px[(5 + 10 * (i / 4)) * 40 + 5 + 10 * (i % 4)], samples[i], 2) << "pixel " << i;
    // The same points from a second, independent renderer, with the same tolerance of 2 gray
    // levels.
    px = GrayPixelsMutool(path, 72, &w, &h);
    ASSERT_EQ(w, 40);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(px[(5 + 10 * (i / 4)) * 40 + 5 + 10 * (i % 4)], samples[i], 2) << "mutool " << i;
}

// Sizes are rows of whole bytes: 10 x 2 at 1 bit needs 4 bytes, 3 x 1 RGB at 16 bits 18.
TEST_F(RawImage, SizeMustMatchTheOptions)
{
    struct Row
    {
        const char *why;
        // Size of the file that is written; its content plays no part in the check.
        size_t bytes;
        const char *opts;
        const char *docopts;
        // 0 means the load has to succeed. The huge sizes would need (2^31 - 1)^2 x 8 bytes, about
        // 3.7e19, twice what 64 bits hold.
        int errnum;
    } rows[] = {
        {"1-bit rows padded to bytes", 4, "width=10 height=2 bpc=1 components=1", "", 0},
        {"one byte short", 3, "width=10 height=2 bpc=1 components=1", "", 2440},
        {"one byte over", 5, "width=10 height=2 bpc=1 components=1", "", 2440},
        {"16-bit RGB", 18, "width=3 height=1 bpc=16 components=3", "compatibility=1.5", 0},
        {"16 bits below PDF 1.5", 18, "width=3 height=1 bpc=16 components=3", "compatibility=1.4",
         1432},
        // the product of the sizes does not fit 64 bits: a mismatch, not a wrapped size
        {"huge sizes", 4, "width=2147483647 height=2147483647 bpc=16 components=4", "", 2440},
    };
    for (const Row &r : rows)
    {
        std::string file = DataFile("size.raw", std::string(r.bytes, '\x55'));
        std::string msg;
        int im = -2;
        const char *o = Keep(std::string(r.opts) + " errorpolicy=exception");
        int errnum = PageErrnum([&] { im = Load("raw", file, o); }, &msg, r.docopts);
        EXPECT_EQ(errnum, r.errnum) << r.why << ": " << msg;
        // The message names the actual size of the file, not the size that the options ask for.
        if (r.errnum == 2440)
            EXPECT_EQ(msg, "Size (" + std::to_string(r.bytes) + " bytes) of raw image file '" +
                               file + "' doesn't match specified options")
                << r.why;
        // The 18 bytes are right for the options, as the row before it shows, so only the PDF
        // version can be the reason.
        if (r.errnum == 1432)
            EXPECT_EQ(msg, "Option 'bpc=16' is not supported in PDF 1.4") << r.why;
    }
}

// The options are checked in the order bpc, components, height, width, and the first one missing
// is reported: "height=1" lacks three of them, but the message names bpc.
TEST_F(RawImage, RequiredOptionsInOrder)
{
    // Three bytes are one 8-bit RGB pixel, which fits the 1 x 1 image of the later rows, so the
    // size of the file gives no reason for an error.
    std::string file = DataFile("req.raw", std::string(3, 'x'));
    struct Row
    {
        const char *opts;
        const char *missing;
    } rows[] = {
        {"", "bpc"},
        {"height=1", "bpc"},
        {"bpc=8 height=1 width=1", "components"},
        {"bpc=8 components=3 width=1", "height"},
        {"bpc=8 components=3 height=1", "width"},
    };
    for (const Row &r : rows)
    {
        std::string msg;
        const char *o = Keep(std::string(r.opts) + " errorpolicy=exception");
        int errnum = PageErrnum([&] { Load("raw", file, o); }, &msg);
        EXPECT_EQ(errnum, 1428) << r.opts;
        EXPECT_EQ(msg, std::string("Required option '") + r.missing + "' is missing") << r.opts;
    }
}

} // namespace
} // namespace vtest

namespace vtest
{
namespace
{

// Colour options of the load: an ICC profile, a spot colour (whose samples count the other
// way, so that invert flips), rendering intent and interpolation in the dictionary.
TEST_F(RawImage, ColourOptionsInTheDictionary)
{
    // One byte per pixel for the gray 2 x 2 image; the RGB one below needs 2 x 2 x 3 = 12.
    std::string g = DataFile("g2x2.raw", std::string("\x00\x40\x80\xff", 4));
    std::string rgb = DataFile("rgb2x2.raw", std::string(12, '\x20'));
    struct Row
    {
        const char *why;
        // Points to one of the two paths above, which therefore have to outlive the table.
        const std::string *file;
        const char *opts;
        // "/ColorSpace " with its blank, together with " 0 R", shows a reference to an object
        // where a device space would be a name. For the spot colour, 0 means no ink while gray 0
        // is black, so /Decode[1 0] turns sample 00 into full ink; with `invert` the two reversals
        // cancel out and no /Decode is left.
        std::vector<std::string> present, absent;
    } rows[] = {
        {"ICC profile", &rgb, "components=3 iccprofile=srgb", {"/ColorSpace ", " 0 R"}, {"/DeviceRGB"}},
        {"spot colour inverts its samples", &g,
         "components=1 colorize={spotname {PANTONE 123 C} 1 {cmyk 0 0.2 0.8 0}}",
         {"/ColorSpace ", "/Decode[1 0]"}, {"/DeviceGray"}},
        {"spot colour with invert", &g,
         "components=1 invert colorize={spotname {PANTONE 123 C} 1 {cmyk 0 0.2 0.8 0}}",
         {"/ColorSpace "}, {"/Decode"}},
        {"intent and interpolation", &g, "components=1 renderingintent=Perceptual interpolate",
         {"/Intent/Perceptual", "/Interpolate true"}, {}},
        {"colorize none does nothing", &g, "components=1 colorize=none", {"/DeviceGray"}, {"/Decode"}},
    };
    for (const Row &r : rows)
    {
        int im = -2;
        DrawPage("colour-options", [&] {
            im = Load("raw", *r.file, Keep(std::string("width=2 height=2 bpc=8 ") + r.opts));
            ASSERT_GE(im, 0) << r.why << ": " << PDF_get_errmsg(p);
            PDF_fit_image(p, im, 0, 0, "scale=10");
            // Only the row that loads a profile can answer with a valid handle.
            if (std::string(r.opts).find("iccprofile") != std::string::npos)
                EXPECT_GE(PDF_info_image(p, im, "iccprofile", ""), 0) << r.why;
        });
        // DrawPage() leaves the path of its PDF in last_path.
        std::vector<std::string> d = ImageDicts(last_path);
        ASSERT_EQ(d.size(), 1u) << r.why;
        for (const std::string &s : r.present)
            EXPECT_NE(d[0].find(s), std::string::npos) << r.why << ": " << s << " in " << d[0];
        for (const std::string &s : r.absent)
            EXPECT_EQ(d[0].find(s), std::string::npos) << r.why << ": " << s << " in " << d[0];
        // The dictionary may read well and still be unusable, so the page has to render too.
        EXPECT_TRUE(RenderPage(last_path, 1, Path("colour-options.png"))) << r.why;
    }

    // Combinations that must be refused: a three-component profile or a one-component spot colour
    // over the wrong number of channels, a colour that is no spot, and a profile on an inline
    // image.
    struct Err
    {
        const char *why;
        const std::string *file;
        const char *opts;
        int errnum;
    } errs[] = {
        {"profile of other components", &g, "components=1 iccprofile=srgb", 2418},
        {"spot colour over RGB", &rgb, "components=3 colorize={spotname Gold 1 {cmyk 0 0.2 0.8 0}}",
         2414},
        {"colorize with a colour that is no spot", &g, "components=1 colorize={rgb 1 0 0}", 2301},
        {"inline with a profile", &rgb, "components=3 iccprofile=srgb inline", 1450},
    };
    for (const Err &e : errs)
    {
        std::string msg;
        // The data match width, height and bpc in every row, which leaves the colour option as the
        // cause of the error.
        const char *o = Keep(std::string("width=2 height=2 bpc=8 errorpolicy=exception ") + e.opts);
        EXPECT_EQ(e.errnum, PageErrnum([&] { Load("raw", *e.file, o); }, &msg)) << e.why << ": " << msg;
    }
}

} // namespace
} // namespace vtest
