// PNG images: every colour type and depth decoded by libpng, transparency as colour key or
// soft mask, resolution, profiles and the limits that keep a small file from taking huge
// memory. Pixels poppler renders are compared with ImageMagick's decoding of the file.
#include "image_test_util.h"

#include <algorithm>

namespace vtest
{
namespace
{

// Fixtures made by tools/make_png_fixtures.py.
std::string Fixture(const std::string &name)
{
    return std::string(VELLOX_FIXTURES) + "/image/" + name;
}

struct PngImage : ImageTest
{
    // A page of the image's size with the image drawn at one unit per pixel.
    std::string Page(const std::string &file, const std::string &opts, const std::string &docopts,
                     int w, int h)
    {
        last_path = Path(file + ".pdf");
        FitPage(last_path, "png", Fixture(file), opts, docopts, w, h);
        return last_path;
    }
};

// Each colour type and depth renders as ImageMagick decodes it: exactly for 8-bit data,
// within one step where 16-bit samples or alpha are rounded differently.
TEST_F(PngImage, PixelsOfEveryKind)
{
    struct Row
    {
        const char *file;
        const char *docopts;
        int tolerance;
        const char *dict_has;
    } rows[] = {
        {"gray1.png", "", 0, "/BitsPerComponent 1/ColorSpace/DeviceGray"},
        {"gray2.png", "", 0, "/BitsPerComponent 2"},
        {"gray4.png", "", 0, "/BitsPerComponent 4"},
        {"gray8.png", "", 0, "/BitsPerComponent 8/ColorSpace/DeviceGray"},
        {"gray16.png", "", 1, "/BitsPerComponent 16"},
        {"gray16.png", "compatibility=1.4", 1, "/BitsPerComponent 8"},
        {"rgb8.png", "", 0, "/ColorSpace/DeviceRGB"},
        {"rgb16.png", "", 1, "/BitsPerComponent 16/ColorSpace/DeviceRGB"},
        {"palette1.png", "", 0, "/BitsPerComponent 1/ColorSpace "},
        {"palette2.png", "", 0, "/BitsPerComponent 2/ColorSpace "},
        {"palette4.png", "", 0, "/BitsPerComponent 4/ColorSpace "},
        {"palette8.png", "", 0, "/BitsPerComponent 8/ColorSpace "},
        {"gray8-trns0.png", "", 0, "/Mask[0 0]"},
        {"rgb8-trns.png", "", 0, "/Mask[0 0 0 0 0 0]"},
        {"palette2-trns1.png", "", 0, "/Mask[1 1]"},
        {"palette2-trns3.png", "", 1, "/SMask "},
        {"graya8.png", "", 1, "/SMask "},
        {"rgba8.png", "", 1, "/SMask "},
        {"rgba16.png", "", 1, "/SMask "},
        {"graya16.png", "compatibility=1.4", 1, "/SMask "},
        {"rgba8-interlaced.png", "", 1, "/SMask "},
        // sBIT would darken the samples: it is ignored
        {"gray8-sbit4.png", "", 0, "/ColorSpace/DeviceGray"},
    };
    for (const Row &r : rows)
    {
        std::string pdf = Page(r.file, "", r.docopts, 8, 4);
        EXPECT_EQ(WorstRgbDifference(pdf, Fixture(r.file), 8, 4) <= r.tolerance, true)
            << r.file << " " << r.docopts << ": " << WorstRgbDifference(pdf, Fixture(r.file), 8, 4);
        std::vector<std::string> dicts = ImageDicts(pdf);
        ASSERT_FALSE(dicts.empty()) << r.file;
        EXPECT_NE(dicts.back().find(r.dict_has), std::string::npos) << r.file << ": " << dicts.back();
        if (std::string(r.file).rfind("palette", 0) == 0)
        {
            // pdfimages reads the Indexed space and its table
            EXPECT_EQ(Words(ImageList(pdf).at(0))[5], "index") << r.file;
        }
        // a soft mask is a DeviceGray image written before the image
        if (std::string(r.dict_has) == "/SMask ")
        {
            ASSERT_EQ(dicts.size(), 2u) << r.file;
            EXPECT_NE(dicts[0].find("/ColorSpace/DeviceGray"), std::string::npos) << dicts[0];
            std::vector<std::string> list = ImageList(pdf);
            ASSERT_EQ(list.size(), 2u);
            EXPECT_EQ(Words(list[1])[2], "smask") << list[1];
        }
    }
}

// The colour key of 16-bit samples reduced to 8 bits is reduced as well.
TEST_F(PngImage, ColorKeyOfReducedSamples)
{
    for (const char *docopts : {"", "compatibility=1.4"})
    {
        std::string pdf = Page("rgb16-trns.png", "", docopts, 8, 4);
        std::string d = ImageDicts(pdf).at(0);
        EXPECT_NE(d.find(*docopts ? "/Mask[18 18 86 86 154 154]" : "/Mask[4660 4660 22136 22136 39612 39612]"),
                  std::string::npos)
            << d;
    }
}

// A colour key counts as transparency where the version and the standard allow it: the query
// agrees with the /Mask array written.
TEST_F(PngImage, ColourKeyIsTransparency)
{
    struct Row
    {
        const char *file;
        const char *docopts;
        int transparent;
        const char *dict_has;
    } rows[] = {
        {"gray8-trns0.png", "", 1, "/Mask[0 0]"},
        {"rgb8-trns.png", "", 1, "/Mask[0 0 0 0 0 0]"},
        {"palette2-trns1.png", "", 1, "/Mask[1 1]"},
        {"gif8-transparent5.gif", "", 1, "/Mask[5 5]"},
        {"gray8-trns0.png", "compatibility=1.3", 0, "/Mask[0 0]"},
        {"gif8-transparent5.gif", "compatibility=1.3", 0, "/Mask[5 5]"},
        {"gray8.png", "", 0, "/ColorSpace/DeviceGray"},
    };
    for (const Row &r : rows)
    {
        int transparent = -1;
        std::string pdf = DrawPage(std::string(r.file) + r.docopts, [&] {
            const std::string path = Fixture(r.file);
            int im = Load("auto", path, "");
            ASSERT_GE(im, 0) << PDF_get_errmsg(p);
            transparent = (int)PDF_info_image(p, im, "transparent", "");
            PDF_fit_image(p, im, 10, 10, "");
        }, r.docopts);
        EXPECT_EQ(r.transparent, transparent) << r.file << " " << r.docopts;
        std::string d = ImageDicts(pdf).at(0);
        EXPECT_NE(d.find(r.dict_has), std::string::npos) << r.file << ": " << d;
    }
}

// downsamplemask keeps the high bytes of 16-bit alpha: an 8-bit soft mask under 16-bit
// colour; without it the mask keeps 16 bits. pdfimages reads the depth, poppler the pixels.
TEST_F(PngImage, DownsampledAlpha)
{
    struct Row
    {
        const char *file;
        const char *opts;
        const char *docopts;
        const char *maskbits; // pdfimages' bpc column of the smask
    } rows[] = {
        {"rgba16.png", "", "", "16"},
        {"rgba16.png", "downsamplemask", "", "8"},
        {"graya16.png", "downsamplemask", "", "8"},
        {"graya16.png", "downsamplemask", "compatibility=1.4", "8"},
    };
    for (const Row &r : rows)
    {
        last_path = Path(std::string(r.file) + r.opts + r.docopts + ".pdf");
        FitPage(last_path, "png", Fixture(r.file), r.opts, r.docopts, 8, 4);
        EXPECT_LE(WorstRgbDifference(last_path, Fixture(r.file), 8, 4), 1) << r.file << " " << r.opts;
        std::vector<std::string> list = ImageList(last_path);
        ASSERT_EQ(list.size(), 2u) << r.file;
        EXPECT_EQ(Words(list[1])[2], "smask") << list[1];
        EXPECT_EQ(Words(list[1])[7], r.maskbits) << r.file << " " << r.opts << " " << r.docopts;
    }
}

// Resolution from pHYs, profiles from iCCP and the sRGB chunk.
TEST_F(PngImage, ResolutionAndProfiles)
{
    struct Row
    {
        const char *file;
        double resx, resy;
        const char *dict_has;
        const char *colorspace; // pdfimages' column
    } rows[] = {
        {"rgb8-phys2835.png", 72.009, 72.009, "/ColorSpace/DeviceRGB", "rgb"},
        {"gray8-ratio1x2.png", -1, -2, "/ColorSpace/DeviceGray", "gray"},
        {"rgb8.png", 0, 0, "/ColorSpace/DeviceRGB", "rgb"},
        {"rgb8-srgb.png", 0, 0, "/Intent/Perceptual", "icc"},
        {"gray8-iccp.png", 0, 0, "/Width 8", "icc"},
    };
    for (const Row &r : rows)
    {
        double rx = 0, ry = 0;
        std::string pdf = DrawPage(r.file, [&] {
            const std::string path = Fixture(r.file);
            int im = Load("auto", path, "");
            ASSERT_GE(im, 0) << PDF_get_errmsg(p);
            rx = PDF_info_image(p, im, "resx", "");
            ry = PDF_info_image(p, im, "resy", "");
            PDF_fit_image(p, im, 10, 10, "");
        });
        EXPECT_NEAR(rx, r.resx, 1e-3) << r.file;
        EXPECT_NEAR(ry, r.resy, 1e-3) << r.file;
        std::string d = ImageDicts(pdf).at(0);
        EXPECT_NE(d.find(r.dict_has), std::string::npos) << r.file << ": " << d;
        EXPECT_EQ(Words(ImageList(pdf).at(0))[5], r.colorspace) << r.file;
    }
}

// Refusals: each with its number, none leaving a broken file behind.
TEST_F(PngImage, Errors)
{
    struct Row
    {
        const char *why;
        const char *type;
        const char *file;
        const char *opts;
        const char *docopts;
        int errnum;
        std::string msg;
    } rows[] = {
        {"no signature", "png", "rgb-32x16.jpg", "", "", 1054,
         "'" + Fixture("rgb-32x16.jpg") + "' does not appear to be a PNG file"},
        {"cut short", "auto", "rgb8-truncated.png", "", "", 2400,
         "Corrupt PNG image file '" + Fixture("rgb8-truncated.png") + "'"},
        {"4 GiB raster from a tiny file", "auto", "bomb-100000x100000.png", "", "", 2401,
         "PNG image '" + Fixture("bomb-100000x100000.png") +
             "' (100000 x 100000) cannot be processed on this platform (too large)"},
        {"palette mask larger than the raster", "auto", "palette1-trns-40000x40000.png", "", "",
         2401, ""},
        {"the same in info mode", "auto", "bomb-100000x100000.png", "infomode", "", 2401, ""},
        {"soft mask in PDF/A-1b", "auto", "rgba8.png", "", "pdfa=PDF/A-1b:2005", 3312, ""},
        {"palette soft mask in PDF/A-1b", "auto", "palette2-trns3.png", "", "pdfa=PDF/A-1b:2005",
         3312, ""},
        {"soft mask in PDF 1.3", "auto", "rgba8.png", "", "compatibility=1.3", 2408,
         "Image '" + Fixture("rgba8.png") + "' with more than 1 bit not supported as mask in PDF 1.3"},
        {"mask of three components", "auto", "rgb8.png", "mask", "", 2406, ""},
    };
    for (const Row &r : rows)
    {
        std::string msg;
        const std::string file = Fixture(r.file);
        const char *opts = Keep(std::string(r.opts) + " errorpolicy=exception");
        int errnum = PageErrnum([&] { Load(r.type, file, opts); }, &msg, r.docopts);
        EXPECT_EQ(errnum, r.errnum) << r.why << ": " << msg;
        if (!r.msg.empty())
        {
            EXPECT_EQ(msg, r.msg) << r.why;
        }
    }
}

// With passthrough the file's data stand in the PDF where it takes them (rows and their
// filters as a Flate stream with a PNG predictor); an alpha channel is split from the
// filtered rows into a soft mask of its own; what needs the pixels is decoded. Each renders as
// ImageMagick decodes the file, and as the decoded image does in poppler and MuPDF alike.
TEST_F(PngImage, PassthroughKeepsTheFilteredRows)
{
    enum Way
    {
        pass,
        split,
        decode
    };
    struct Row
    {
        const char *file;
        const char *docopts;
        int h;
        Way way;
        int tolerance;
    } rows[] = {
        {"rgb8-filters.png", "", 5, pass, 0},
        {"gray4-filters.png", "", 5, pass, 0},
        {"gray1.png", "", 4, pass, 0},
        {"gray16.png", "", 4, pass, 1},
        {"rgb16.png", "", 4, pass, 1},
        {"palette2.png", "", 4, pass, 0},
        {"palette8.png", "", 4, pass, 0},
        {"gray8-trns0.png", "", 4, pass, 0},
        {"rgb8-trns.png", "", 4, pass, 0},
        {"rgb8-srgb.png", "", 4, pass, 0},
        {"rgba8-filters.png", "", 5, split, 1},
        {"graya8-filters.png", "", 5, split, 1},
        {"rgba16-filters.png", "", 5, split, 1},
        {"rgba8.png", "masterpassword=m", 4, split, 1},
        {"rgba8-interlaced.png", "", 4, decode, 1},
        {"palette2-trns3.png", "", 4, decode, 1},
        {"gray16.png", "compatibility=1.4", 4, decode, 1},
        // the document asks for no compression: the split rows would need it
        {"rgba8-filters.png", "compress0", 5, decode, 1},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(std::string(r.file) + " " + r.docopts);
        bool uncompressed = std::string(r.docopts) == "compress0";
        const char *docopts = uncompressed ? "" : r.docopts;
        // the split rows are compressed at the document's level
        setenv("VELLOXCOMPRESS", uncompressed ? "0" : "6", 1);
        std::string decoded = Path(std::string(r.file) + r.docopts + ".decoded.pdf");
        FitPage(decoded, "png", Fixture(r.file), "", docopts, 8, r.h);
        std::string pdf = Path(std::string(r.file) + r.docopts + ".passed.pdf");
        FitPage(pdf, "png", Fixture(r.file), "passthrough=true", docopts, 8, r.h);
        setenv("VELLOXCOMPRESS", "0", 1);
        EXPECT_LE(WorstRgbDifference(pdf, Fixture(r.file), 8, r.h), r.tolerance);
        std::vector<std::string> dicts = ImageDicts(pdf);
        ASSERT_EQ(dicts.size(), ImageDicts(decoded).size());
        if (r.way == split)
        {
            ASSERT_EQ(dicts.size(), 2u);
            EXPECT_NE(dicts[1].find("/SMask "), std::string::npos) << dicts[1];
        }
        for (const std::string &d : dicts)
        {
            bool filtered = d.find("/Filter/FlateDecode/DecodeParms<</Predictor 15/Columns 8") !=
                            std::string::npos;
            EXPECT_EQ(filtered, r.way != decode) << d;
        }
        int w0, h0, w1, h1;
        EXPECT_EQ(GrayPixels(pdf, 72, &w0, &h0), GrayPixels(decoded, 72, &w1, &h1));
        EXPECT_EQ(GrayPixelsMutool(pdf, 72, &w0, &h0), GrayPixelsMutool(decoded, 72, &w1, &h1));
        EXPECT_EQ(ImageList(pdf).size(), dicts.size());
    }
}

// Damaged data fail with passthrough as they do when decoded: the checks before the data
// pass find what libpng would, and libpng reports it.
TEST_F(PngImage, PassthroughOfDamagedData)
{
    for (const char *file : {"rgb8-badcrc.png", "rgb8-short.png", "rgb8-badfilter.png",
                             "rgba8-notdeflate.png", "rgb8-truncated.png"})
    {
        int errnum[2];
        for (int pass = 0; pass < 2; ++pass)
        {
            std::string msg;
            const std::string path = Fixture(file);
            const char *opts = pass ? "passthrough=true errorpolicy=exception" : "errorpolicy=exception";
            errnum[pass] = PageErrnum([&] { Load("png", path, opts); }, &msg, "");
        }
        EXPECT_EQ(errnum[0], 2400) << file;
        EXPECT_EQ(errnum[1], errnum[0]) << file;
    }
}

// Info mode decodes nothing yet answers the queries; the mask handle exists.
TEST_F(PngImage, InfoMode)
{
    DrawPage("info", [&] {
        const std::string path = Fixture("rgba8.png");
        int im = Load("png", path, "infomode");
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        EXPECT_EQ(PDF_info_image(p, im, "width", ""), 8);
        EXPECT_EQ(PDF_info_image(p, im, "imageheight", ""), 4);
    });
    EXPECT_TRUE(ImageDicts(last_path).empty());
}

} // namespace
} // namespace vtest
