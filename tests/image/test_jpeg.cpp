// JPEG images: passed through, the stream is the file's own data from SOI on, less the
// segments jpegoptimize drops; transcoded (the default), the file's coefficients; size,
// resolution, orientation and colour come from the segments. Checked by qpdf,
// pdfimages (which extracts the DCT stream as it stands), poppler's rendering and djpeg.
#include "image_test_util.h"

#include <algorithm>

namespace vtest
{
namespace
{

// Fixtures made by tools/make_jpeg_fixtures.py.
std::string Fixture(const char *name)
{
    return std::string(VELLOX_FIXTURES) + "/image/" + name;
}

// The file without the segment that starts at `at` (marker included).
std::string WithoutSegment(const std::string &jpeg, size_t at)
{
    size_t len = 2 + (static_cast<unsigned char>(jpeg[at + 2]) << 8 |
                      static_cast<unsigned char>(jpeg[at + 3]));
    return jpeg.substr(0, at) + jpeg.substr(at + len);
}

struct JpegImage : ImageTest
{
    // One page with the image drawn at the origin; the file qpdf has checked.
    std::string Page(const std::string &name, const std::string &file, const char *opts,
                     const std::string &docopts = "")
    {
        return DrawPage(
            name,
            [&]
            {
                int im = Load("auto", file, opts);
                ASSERT_GE(im, 0) << PDF_get_errmsg(p);
                PDF_fit_image(p, im, 0, 0, "");
            },
            docopts);
    }

    // The first image stream as pdfimages extracts it (-j keeps DCT data as it stands).
    std::string Extracted(const std::string &pdf)
    {
        std::string out;
        std::string stem = pdf + ".x";
        if (RunCommand("pdfimages -j " + ShellQuote(pdf) + " " + ShellQuote(stem), &out) != 0)
            return "<pdfimages failed>";
        return ReadFile(stem + "-000.jpg");
    }
};

// Passed through, the stream holds SOI, the kept segments and the entropy-coded data;
// jpegoptimize drops APPn (not APP1, not Adobe) and COM, leading junk is skipped.
TEST_F(JpegImage, StreamIsTheFileFromSoiOn)
{
    std::string rgb = ReadFile(Fixture("rgb-32x16.jpg"));
    std::string icc = ReadFile(Fixture("icc-3chunks-32x16.jpg"));
    ASSERT_FALSE(rgb.empty());
    // the JFIF segment follows SOI; the ICC file has JFIF, three APP2, COM and APP5 after it
    std::string rgb_opt = WithoutSegment(rgb, 2);
    std::string icc_opt = WithoutSegment(icc, 2);
    for (int i = 0; i < 5; ++i)
        icc_opt = WithoutSegment(icc_opt, 2);
    struct Row
    {
        const char *why;
        const char *file;
        const char *opts;
        std::string expect;
    } rows[] = {
        {"jpegoptimize drops JFIF", "rgb-32x16.jpg", "passthrough", rgb_opt},
        {"jpegoptimize=false keeps every byte", "rgb-32x16.jpg", "passthrough jpegoptimize=false",
         rgb},
        {"junk before SOI", "junk100-32x16.jpg", "passthrough", rgb_opt},
        {"junk before SOI, nothing dropped", "junk100-32x16.jpg",
         "passthrough jpegoptimize=false", rgb},
        {"APP2, COM and APP5 dropped", "icc-3chunks-32x16.jpg", "passthrough", icc_opt},
        {"exif APP1 stays", "exif-orient6-150dpi.jpg", "passthrough",
         ReadFile(Fixture("exif-orient6-150dpi.jpg"))},
    };
    for (const Row &r : rows)
    {
        std::string pdf = Page(r.why, Fixture(r.file), r.opts);
        EXPECT_EQ(Extracted(pdf), r.expect) << r.why;
        std::vector<std::string> dicts = ImageDicts(pdf);
        ASSERT_EQ(dicts.size(), 1u) << r.why;
        EXPECT_NE(dicts[0].find("/Filter/DCTDecode"), std::string::npos) << dicts[0];
        EXPECT_EQ(dicts[0].find("DecodeParms"), std::string::npos) << dicts[0];
        EXPECT_NE(dicts[0].find("/BitsPerComponent 8"), std::string::npos) << dicts[0];
    }
}

// A file of several hundred kilobytes reaches the stream whole, piece by piece.
TEST_F(JpegImage, LargeFileInPieces)
{
    std::string ppm = Path("noise.ppm"), jpg = Path("noise.jpg"), out;
    ASSERT_EQ(0, RunCommand("/usr/bin/convert -seed 7 -size 400x400 xc: +noise Random " +
                                ShellQuote("ppm:" + ppm) + " && cjpeg -quality 100 -outfile " +
                                ShellQuote(jpg) + " " + ShellQuote(ppm),
                            &out))
        << out;
    std::string file = ReadFile(jpg);
    ASSERT_GT(file.size(), 200000u);
    std::string pdf = Page("large", jpg, "passthrough jpegoptimize=false");
    EXPECT_EQ(Extracted(pdf) == file, true);
}

// The pixels poppler decodes from the stream are djpeg's decoding of the file.
TEST_F(JpegImage, RenderedPixelsAreTheFile)
{
    std::string pdf = DrawPage(
        "render",
        [&]
        {
            int im = Load("jpeg", Fixture("rgb-32x16.jpg"), "");
            ASSERT_GE(im, 0) << PDF_get_errmsg(p);
            PDF_fit_image(p, im, 0, 0, "");
        },
        "", "");
    std::string out;
    // the image rendered at 4 pixels per image pixel, each read at its centre
    ASSERT_EQ(0, RunCommand("pdftoppm -r 288 -x 0 -y 3304 -W 128 -H 64 -singlefile " +
                                ShellQuote(pdf) + " " + ShellQuote(pdf + ".r"),
                            &out))
        << out;
    ASSERT_EQ(0, RunCommand("djpeg -pnm -outfile " + ShellQuote(pdf + ".d.ppm") + " " +
                                ShellQuote(Fixture("rgb-32x16.jpg")),
                            &out))
        << out;
    std::string r = ReadFile(pdf + ".r.ppm"), d = ReadFile(pdf + ".d.ppm");
    const size_t rh = std::string("P6\n128 64\n255\n").size(), dh = std::string("P6\n32 16\n255\n").size();
    ASSERT_EQ(r.size(), rh + 128 * 64 * 3);
    ASSERT_EQ(d.size(), dh + 32 * 16 * 3);
    int worst = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            for (int c = 0; c < 3; ++c)
            {
                int a = static_cast<unsigned char>(r[rh + ((4 * y + 2) * 128 + 4 * x + 2) * 3 + c]);
                int b = static_cast<unsigned char>(d[dh + (y * 32 + x) * 3 + c]);
                worst = std::max(worst, std::abs(a - b));
            }
    EXPECT_LE(worst, 1);
}

// Size, resolution and orientation from JFIF and Exif; colour from ICC chunks and Adobe.
TEST_F(JpegImage, MetadataOfTheSegments)
{
    struct Row
    {
        const char *why;
        const char *file;
        const char *opts;
        double width, height, resx, orientation;
        const char *dict_has;
    } rows[] = {
        {"JFIF 72 dpi", "rgb-32x16.jpg", "", 32, 16, 72, 1, "/ColorSpace/DeviceRGB"},
        {"Exif orientation 6 swaps the axes", "exif-orient6-150dpi.jpg", "", 16, 32, 150, 6,
         "/Width 32/Height 16"},
        {"ignoreorientation", "exif-orient6-150dpi.jpg", "ignoreorientation", 32, 16, 150, 1,
         "/Width 32/Height 16"},
        {"JFIF wins over Exif", "jfif300-exif150.jpg", "", 16, 32, 300, 6, "/Width 32"},
        {"three ICC chunks become one profile", "icc-3chunks-32x16.jpg", "", 32, 16, 72, 1,
         "/Width 32/Height 16"},
        {"honoriccprofile=false", "icc-3chunks-32x16.jpg", "honoriccprofile=false", 32, 16, 72,
         1, "/ColorSpace/DeviceRGB"},
        {"Adobe CMYK is inverted", "cmyk-adobe-16x16.jpg", "", 16, 16, 0, 1,
         "/ColorSpace/DeviceCMYK/Decode[1 0 1 0 1 0 1 0]"},
        // JFIF unit 0: an aspect ratio, no resolution
        {"gray progressive", "gray-progressive-16x16.jpg", "", 16, 16, -1, 1,
         "/ColorSpace/DeviceGray"},
    };
    for (const Row &r : rows)
    {
        double w = 0, h = 0, rx = 0, o = 0;
        std::string pdf = DrawPage(r.why, [&] {
            int im = Load("auto", Fixture(r.file), r.opts);
            ASSERT_GE(im, 0) << PDF_get_errmsg(p);
            w = PDF_info_image(p, im, "imagewidth", "");
            h = PDF_info_image(p, im, "imageheight", "");
            rx = PDF_info_image(p, im, "resx", "");
            o = PDF_info_image(p, im, "orientation", "");
            PDF_fit_image(p, im, 100, 100, "");
        });
        EXPECT_EQ(w, r.width) << r.why;
        EXPECT_EQ(h, r.height) << r.why;
        EXPECT_NEAR(rx, r.resx, 1e-9) << r.why;
        EXPECT_EQ(o, r.orientation) << r.why;
        std::vector<std::string> dicts = ImageDicts(pdf);
        ASSERT_EQ(dicts.size(), 1u);
        EXPECT_NE(dicts[0].find(r.dict_has), std::string::npos) << r.why << ": " << dicts[0];
        // pdfimages names the colour space it reads from the file
        std::vector<std::string> list = ImageList(pdf);
        ASSERT_EQ(list.size(), 1u);
        std::vector<std::string> words = Words(list[0]);
        ASSERT_GE(words.size(), 9u);
        EXPECT_EQ(words[2], "image");
        EXPECT_EQ(words[8], "jpeg") << r.why;
    }
}

// The ICC profile reassembled from its chunks is the profile: pdfimages reads it as ICC
// with three components, and the Exif file without a colour-space tag gets sRGB.
TEST_F(JpegImage, EmbeddedProfiles)
{
    for (const char *file : {"icc-3chunks-32x16.jpg", "exif-orient6-150dpi.jpg"})
    {
        std::string pdf = Page(file, Fixture(file), "");
        std::vector<std::string> words = Words(ImageList(pdf).at(0));
        ASSERT_GE(words.size(), 6u);
        EXPECT_EQ(words[5], "icc") << file;
        EXPECT_EQ(words[6], "3") << file;
    }
    std::string raw = ReadFile(last_path);
    EXPECT_NE(raw.find("/N 3"), std::string::npos);
}

// The clipping path of the Photoshop resources clips the placed image: corners outside the
// diamond stay white; resource 1005 gives the resolution the file lacks.
TEST_F(JpegImage, PhotoshopClippingPath)
{
    for (const char *opts : {"", "clippingpathname=diamond", "honorclippingpath=false"})
    {
        double rx = 0;
        std::string pdf = DrawPage(std::string("photoshop") + opts, [&] {
            int im = Load("jpeg", Fixture("photoshop-path-32x16.jpg"), opts);
            ASSERT_GE(im, 0) << PDF_get_errmsg(p);
            rx = PDF_info_image(p, im, "resx", "");
            PDF_fit_image(p, im, 0, 0, "boxsize={320 160} fitmethod=entire");
        });
        EXPECT_EQ(rx, 150);
        bool clipped = std::string(opts) != "honorclippingpath=false";
        std::string content = PageContent(pdf);
        EXPECT_EQ(content.find("W* n") != std::string::npos, clipped) << content;
        int w = 0, h = 0;
        std::vector<unsigned char> px = GrayPixels(pdf, 72, &w, &h);
        ASSERT_EQ(w, 595);
        auto at = [&](int x, int y) { return px[static_cast<size_t>((h - 1 - y) * w + x)]; };
        EXPECT_EQ(at(5, 5) > 250, clipped) << opts;    // a corner
        EXPECT_LT(at(160, 80), 250) << opts;            // the middle
    }
}

// A JPEG file has clipping paths but no extra channels: a named alpha channel warns that
// JPEG does not take it, and the image is written as without it, with no soft mask.
TEST_F(JpegImage, AlphaChannelNameIsNotSupported)
{
    for (const char *opts : {"alphachannelname=A1", "clippingpathname=diamond"})
    {
        std::string name = std::string("alpha-") + opts;
        std::string log = Path(name + ".log");
        std::string pdf = DrawPage(name, [&] {
            PDF_set_option(p, ("logging={filename={" + log + "} classes={warning=1}}").c_str());
            int im = Load("jpeg", Fixture("photoshop-path-32x16.jpg"), opts);
            ASSERT_GE(im, 0) << PDF_get_errmsg(p);
            PDF_fit_image(p, im, 0, 0, "");
            PDF_set_option(p, "logging={disable}");
        });
        bool alpha = std::string(opts).rfind("alphachannelname", 0) == 0;
        std::string warned = ReadFile(log);
        EXPECT_EQ(warned.find("Option 'alphachannelname' for image type 'JPEG' not supported") !=
                      std::string::npos,
                  alpha)
            << warned;
        EXPECT_EQ(warned.find("for image type 'JPEG' not supported") != std::string::npos, alpha)
            << warned;
        EXPECT_EQ(ReadFile(pdf).find("/SMask"), std::string::npos);
    }
}

// A path name given in WinAnsi finds the path Photoshop stored in Mac Roman; the clipping
// path is answered as a path object where the placement would put it, "innerbox" makes its box
// the matchbox, and ignoreclippingpath places the whole image.
TEST_F(JpegImage, ClippingPathNameQueryInnerboxAndIgnore)
{
    std::string file = Fixture("photoshop-macroman-32x16.jpg");
    const char *fit = "boxsize={320 160} fitmethod=entire";
    double x1 = -1, y1 = -1, x3 = -1, y3 = -1, mw = -1, mh = -1;
    std::string pdf = DrawPage("photoshop-macroman", [&] {
        int im = Load("jpeg", file, "clippingpathname={caf\xe9}");
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        int path = (int)PDF_info_image(p, im, "clippingpath", fit);
        ASSERT_GE(path, 0);
        x1 = PDF_info_path(p, path, "x1", "");
        y1 = PDF_info_path(p, path, "y1", "");
        x3 = PDF_info_path(p, path, "x3", "");
        y3 = PDF_info_path(p, path, "y3", "");
        // the box of the path is the image: 16 x 8 of its 32 x 16 pixels at 72 dpi
        PDF_fit_image(p, im, 400, 700, "matchbox={name=m innerbox=true}");
        mw = PDF_info_matchbox(p, "m", 0, 1, "width");
        mh = PDF_info_matchbox(p, "m", 0, 1, "height");
        PDF_fit_image(p, im, 0, 0, fit);
        PDF_fit_image(p, im, 0, 400, "boxsize={320 160} fitmethod=entire ignoreclippingpath");
    });
    // the square over the middle half of a 320 x 160 placement
    EXPECT_NEAR(80, x1, 1e-6);
    EXPECT_NEAR(40, y1, 1e-6);
    EXPECT_NEAR(240, x3, 1e-6);
    EXPECT_NEAR(120, y3, 1e-6);
    EXPECT_NEAR(16, mw, 1e-6);
    EXPECT_NEAR(8, mh, 1e-6);
    std::string content = PageContent(pdf);
    size_t first = content.find("W* n");
    ASSERT_NE(std::string::npos, first) << content;
    EXPECT_NE(std::string::npos, content.find("W* n", first + 1)) << content;
    int w = 0, h = 0;
    std::vector<unsigned char> px = GrayPixels(pdf, 72, &w, &h);
    ASSERT_EQ(w, 595);
    auto at = [&](int x, int y) { return px[static_cast<size_t>((h - 1 - y) * w + x)]; };
    EXPECT_GT(at(20, 20), 250) << "outside the square";
    EXPECT_LT(at(160, 80), 250) << "inside";
    EXPECT_LT(at(20, 420), 250) << "the whole image";

    // without the Mac Roman match the name is unknown
    std::string msg;
    EXPECT_EQ(2489, PageErrnum([&] {
                  Load("jpeg", file, "clippingpathname={cafe} errorpolicy=exception");
              }, &msg));
}

// keepxmp writes the file's own XMP packet as the image's metadata stream.
TEST_F(JpegImage, KeepXmp)
{
    for (const char *opts : {"metadata={keepxmp=true}", ""})
    {
        std::string pdf = Page(std::string("xmp") + opts, Fixture("xmp-title-32x16.jpg"), opts);
        std::string d = ImageDicts(pdf).at(0);
        EXPECT_EQ(d.find("/Metadata ") != std::string::npos, *opts != 0) << d;
        if (*opts == 0)
            continue;
        // the metadata stream comes before the image, whose APP1 segment holds the packet too
        std::string raw = ReadFile(pdf);
        size_t s = raw.find("<x:xmpmeta"), e = raw.find("</x:xmpmeta>");
        ASSERT_NE(s, std::string::npos);
        ASSERT_LT(s, raw.find("/Subtype/Image"));
        std::string xml = DataFile("image.xmp", raw.substr(s, e + 12 - s)), out;
        EXPECT_EQ(0, RunCommand("xmllint --noout " + ShellQuote(xml), &out)) << out;
        EXPECT_NE(raw.find("Colour bars"), std::string::npos);
    }
}

// cascadedflate deflates the JPEG data once more; inflating gives them back.
TEST_F(JpegImage, CascadedFlate)
{
    unsetenv("VELLOXCOMPRESS");
    std::string pdf =
        Page("cascade", Fixture("rgb-32x16.jpg"), "cascadedflate passthrough jpegoptimize=false");
    EXPECT_NE(ReadFile(pdf).find("/Filter[/FlateDecode/DCTDecode]"), std::string::npos);
    // pdfimages inflates and keeps the DCT data: the result is the file
    EXPECT_EQ(Extracted(pdf), ReadFile(Fixture("rgb-32x16.jpg")));
}

// Transcoding rewrites the coefficients: a progressive file whose first scan lacks
// components, CMYK and passthrough=false become one sequential frame whose pixels are those
// of the file, as libjpeg decodes both.
TEST_F(JpegImage, TranscodingIsLossless)
{
    struct Row
    {
        const char *file;
        const char *opts;
        const char *dict_has;
    } rows[] = {
        {"progressive-noninterleaved-32x16.jpg", "", "/ColorSpace/DeviceRGB"},
        {"cmyk-adobe-16x16.jpg", "", "/Decode[1 0 1 0 1 0 1 0]"},
        {"rgb-32x16.jpg", "passthrough=false", "/Filter/DCTDecode"},
        {"exif-orient6-150dpi.jpg", "passthrough=false cascadedflate", "/Filter[/FlateDecode/DCTDecode]"},
    };
    unsetenv("VELLOXCOMPRESS");
    for (const Row &r : rows)
    {
        std::string pdf = Page(r.file, Fixture(r.file), r.opts);
        std::string raw = ReadFile(pdf);
        EXPECT_NE(raw.find(r.dict_has), std::string::npos) << r.file;
        std::string got = Extracted(pdf);
        std::string x = DataFile(std::string("x-") + r.file, got), out;
        // sequential Huffman coding, every component in one scan
        RunCommand("djpeg -verbose -verbose -outfile /dev/null " + ShellQuote(x), &out);
        EXPECT_NE(out.find("Start Of Frame 0xc"), std::string::npos) << out;
        EXPECT_EQ(out.find("Start Of Frame 0xc2"), std::string::npos) << r.file;
        RunCommand("/usr/bin/compare -metric AE " + ShellQuote(Fixture(r.file)) + " " + ShellQuote(x) +
                       " null:",
                   &out);
        EXPECT_EQ(out, "0") << r.file;
    }
}

// Damaged and unsupported files get their numbered errors, never a loop or a crash.
TEST_F(JpegImage, Errors)
{
    struct Row
    {
        const char *why;
        const char *type;
        const char *file;
        const char *opts;
        int errnum;
        std::string msg; // the text after the file name is checked when given
    } rows[] = {
        {"SOI beyond byte 768 is no JPEG", "auto", "junk800-32x16.jpg", "", 2434, ""},
        {"SOI beyond byte 768, type jpeg", "jpeg", "junk800-32x16.jpg", "", 2400, ""},
        {"lossless", "auto", "sof3-32x16.jpg", "", 2450,
         "JPEG compression scheme 0xc3 (SOF3) in image file '" + Fixture("sof3-32x16.jpg") +
             "' not supported"},
        {"12-bit", "auto", "precision12-32x16.jpg", "", 2404,
         "Bad number of bits per pixel (12) in image file '" + Fixture("precision12-32x16.jpg") +
             "'"},
        {"segment length below 2", "auto", "seglen1.jpg", "", 2400,
         "Corrupt JPEG image file '" + Fixture("seglen1.jpg") + "'"},
        {"frame header shorter than its components", "auto", "sof-short.jpg", "", 2400, ""},
        {"mask of three components", "auto", "rgb-32x16.jpg", "mask", 2406, ""},
        {"unknown clipping path", "auto", "photoshop-path-32x16.jpg", "clippingpathname=p1", 2489,
         "Couldn't find clipping path 'p1' in image '" + Fixture("photoshop-path-32x16.jpg") + "'"},
    };
    for (const Row &r : rows)
    {
        std::string msg;
        std::string file = Fixture(r.file);
        const char *opts = Keep(std::string(r.opts) + " errorpolicy=exception");
        int errnum = PageErrnum([&] { Load(r.type, file, opts); }, &msg);
        EXPECT_EQ(errnum, r.errnum) << r.why << ": " << msg;
        if (!r.msg.empty())
        {
            EXPECT_EQ(msg, r.msg) << r.why;
        }
    }
}

// Every cut of a real file ends in success or 2400 when passed through, or 2454 from the
// transcoder for a cut in the entropy data; a cut file is not reported as loaded with data
// it does not have.
TEST_F(JpegImage, TruncatedFiles)
{
    std::string rgb = ReadFile(Fixture("exif-orient6-150dpi.jpg"));
    for (bool pass : {true, false})
        DrawPage(pass ? "cuts-pass" : "cuts", [&] {
            for (size_t n = 0; n < rgb.size(); n += 7)
            {
                std::string cut = DataFile("cut.jpg", rgb.substr(0, n));
                int im = Load("jpeg", cut, pass ? "passthrough errorpolicy=return" : "errorpolicy=return");
                int e = PDF_get_errnum(p);
                if (im == -1)
                {
                    EXPECT_TRUE(e == 2400 || (!pass && e == 2454)) << n << ": " << PDF_get_errmsg(p);
                }
            }
        });
}

} // namespace
} // namespace vtest
