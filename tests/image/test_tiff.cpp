// TIFF images: compressed strips passed through under their PDF filter, the decoding modes
// (RGBA reader, native scan lines, raw samples with extra channels, planes and tiles), JPEG
// data handed to the JPEG loader, pages, and the refusals. Poppler's rendering of every file
// is compared with ImageMagick's decoding of the TIFF; qpdf checks every file written.
#include "image_test_util.h"
#include "api/pdf_lib.h"
#include "support/warning_log.h"

#include <algorithm>

namespace vtest
{
namespace
{

// Fixtures made by tools/make_tiff_fixtures.py.
std::string Fixture(const std::string &name)
{
    return std::string(VELLOX_FIXTURES) + "/image/tiff/" + name;
}

struct TiffImage : ImageTest
{
    // A page of the image's size with the image drawn at one unit per pixel; the handle.
    int Page(const std::string &file, const std::string &opts, const std::string &docopts, int w,
             int h)
    {
        last_path = Path(file + opts + ".pdf");
        std::replace(last_path.begin() + static_cast<long>(last_path.rfind('/')), last_path.end(), ' ', '_');
        EXPECT_EQ(1, PDF_begin_document(p, last_path.c_str(), 0, docopts.c_str()));
        PDF_begin_page_ext(p, w, h, "");
        const char *o = Keep(opts);
        const std::string path = Fixture(file);
        int im = Load("tiff", path, o);
        EXPECT_GE(im, 0) << file << ": " << PDF_get_errmsg(p);
        if (im >= 0)
            PDF_fit_image(p, im, 0, 0,
                          Keep("boxsize={" + std::to_string(w) + " " + std::to_string(h) +
                               "} fitmethod=entire"));
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(last_path);
        return im;
    }

    // The data of the image XObjects in file order (masks before their images), decoded
    // by qpdf; with `raw` as stored.
    std::vector<std::string> ImageStreams(const std::string &pdf, bool raw = false)
    {
        std::string file = ReadFile(pdf);
        std::vector<std::string> streams;
        for (size_t at = file.find(" 0 obj\n<<"); at != std::string::npos;
             at = file.find(" 0 obj\n<<", at + 1))
        {
            size_t e = file.find("stream", at), end = file.find("endobj", at);
            if (e == std::string::npos || e > end ||
                file.substr(at, e - at).find("/Subtype/Image") == std::string::npos)
                continue;
            size_t num = file.rfind('\n', at) + 1;
            std::string data;
            RunCommand("qpdf --show-object=" + file.substr(num, at - num) +
                           (raw ? " --raw-stream-data " : " --filtered-stream-data ") + ShellQuote(pdf),
                       &data);
            streams.push_back(data);
        }
        return streams;
    }
};

// Compressions PDF filters read pass through with the parameters that describe the file's
// coding; the pictures render as ImageMagick decodes the TIFF.
TEST_F(TiffImage, PassThrough)
{
    struct Row
    {
        const char *file;
        int w, h;
        const char *dict_has;
        int tolerance;
    } rows[] = {
        {"gray1-g4.tif", 64, 32, "/Filter/CCITTFaxDecode/DecodeParms<</K -1/EndOfBlock false/BlackIs1 true/Columns 64/Rows 32>>", 0},
        {"gray1-g4-miniswhite.tif", 64, 32, "/DecodeParms<</K -1/EndOfBlock false/Columns 64/Rows 32>>", 0},
        {"gray1-g4-fillorder2.tif", 64, 32, "/DecodeParms<</K -1/EndOfBlock false/BlackIs1 true/", 0},
        {"gray1-g3.tif", 64, 32, "/DecodeParms<</EndOfBlock false/BlackIs1 true/Columns 64/Rows 32>>", 0},
        {"gray1-g3-fillbits.tif", 64, 32, "/DecodeParms<</EndOfBlock false/BlackIs1 true/Columns 64", 0},
        {"gray1-g3-2d.tif", 64, 32, "/DecodeParms<</EndOfBlock false/K 1/BlackIs1 true/Columns 64", 0},
        {"gray1-modified-huffman.tif", 64, 32, "/DecodeParms<</EndOfBlock false/EncodedByteAlign true/Columns 64/Rows 32>>", 0},
        {"rgb8-lzw-predictor2.tif", 16, 8, "/Filter/LZWDecode/DecodeParms<</Predictor 2/Columns 16/Colors 3>>", 0},
        {"rgb8-deflate-predictor2.tif", 16, 8, "/Filter/FlateDecode/DecodeParms<</Predictor 2/Columns 16/Colors 3>>", 0},
        {"rgb8-lzw.tif", 16, 8, "/Filter/LZWDecode", 0},
        {"rgb8-packbits.tif", 16, 8, "/Filter/RunLengthDecode", 0},
        {"rgb8.tif", 16, 8, "/BitsPerComponent 8/ColorSpace/DeviceRGB", 0},
        {"rgb16-le.tif", 16, 8, "/BitsPerComponent 16/ColorSpace/DeviceRGB", 1},
        {"rgb16-be.tif", 16, 8, "/BitsPerComponent 16/ColorSpace/DeviceRGB", 1},
        {"gray4.tif", 16, 8, "/BitsPerComponent 4/ColorSpace/DeviceGray", 0},
        {"gray8-miniswhite.tif", 16, 8, "/ColorSpace/DeviceGray/Decode[1 0]", 0},
        {"palette2.tif", 16, 8, "/BitsPerComponent 2/ColorSpace ", 1},
        {"palette8.tif", 16, 8, "/BitsPerComponent 8/ColorSpace ", 1},
        {"cmyk8.tif", 16, 8, "/ColorSpace/DeviceCMYK", -1},
        {"lab8.tif", 16, 8, "/ColorSpace ", 8},
    };
    for (const Row &r : rows)
    {
        Page(r.file, "", "", r.w, r.h);
        std::vector<std::string> dicts = ImageDicts(last_path);
        ASSERT_EQ(dicts.size(), 1u) << r.file;
        EXPECT_NE(dicts[0].find(r.dict_has), std::string::npos) << r.file << ": " << dicts[0];
        int diff = WorstRgbDifference(last_path, Fixture(r.file), r.w, r.h);
        if (r.tolerance >= 0)
        {
            EXPECT_TRUE(diff >= 0 && diff <= r.tolerance) << r.file << ": " << diff;
        }
        if (std::string(r.file).rfind("gray1", 0) == 0)
        {
            // MuPDF reads the fax data as poppler does: the pixels' centres agree (poppler
            // smooths the edges)
            int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
            std::vector<unsigned char> a = GrayPixels(last_path, 288, &w1, &h1);
            std::vector<unsigned char> b = GrayPixelsMutool(last_path, 288, &w2, &h2);
            ASSERT_EQ(w1, 4 * r.w) << r.file;
            ASSERT_EQ(a.size(), b.size()) << r.file;
            size_t differ = 0;
            for (int y = 0; y < r.h; ++y)
                for (int x = 0; x < r.w; ++x)
                {
                    size_t at = static_cast<size_t>((4 * y + 2) * w1 + 4 * x + 2);
                    differ += (a[at] < 128) != (b[at] < 128);
                }
            EXPECT_EQ(differ, 0u) << r.file;
        }
        std::string color = Words(ImageList(last_path).at(0))[5];
        EXPECT_EQ(color, std::string(r.file).rfind("palette", 0) == 0 ? "index"
                         : std::string(r.file).rfind("lab", 0) == 0   ? "lab"
                                                                      : color)
            << r.file;
    }
}

// Four-colour samples are compared as samples: renderers convert CMYK in ways of their own.
TEST_F(TiffImage, CmykSamples)
{
    for (const char *file : {"cmyk8.tif", "cmyk8-lzw-30strips.tif"})
    {
        Page(file, "", "", 16, 30);
        std::string im;
        ASSERT_EQ(RunCommand("/usr/bin/convert " + ShellQuote(Fixture(file)) + " -depth 8 cmyk:-", &im), 0);
        std::vector<std::string> streams = ImageStreams(last_path);
        ASSERT_EQ(streams.size(), 1u) << file;
        EXPECT_EQ(streams[0] == im, true) << file;
        EXPECT_EQ(Words(ImageList(last_path).at(0))[5], "cmyk") << file;
    }
}

// What a PDF filter would read otherwise, what no PDF filter reads and what pass-through
// cannot carry is decoded; the samples are those ImageMagick decodes.
TEST_F(TiffImage, Decoded)
{
    struct Row
    {
        const char *file;
        const char *opts;
        int w, h;
        const char *dict_has;
        size_t images; // image XObjects written, masks included
        int tolerance;
    } rows[] = {
        {"rgb8-lzw-30strips.tif", "", 16, 30, "/BitsPerComponent 8/ColorSpace/DeviceRGB", 1, 0},
        {"gray1-g4-30strips.tif", "", 64, 32, "/BitsPerComponent 1/ColorSpace/DeviceGray", 1, 0},
        {"palette8.tif", "passthrough=false", 16, 8, "/ColorSpace/DeviceRGB", 1, 1},
        {"palette2.tif", "passthrough=false", 16, 8, "/BitsPerComponent 8/ColorSpace/DeviceRGB", 1, 1},
        {"lab8-lzw.tif", "", 16, 8, "/ColorSpace ", 1, 8},
        {"rgb8-tiled.tif", "", 40, 24, "/ColorSpace/DeviceRGB", 1, 0},
        {"palette2-tiled.tif", "", 16, 8, "/BitsPerComponent 8/ColorSpace/DeviceRGB", 1, 1},
        {"rgb8-separate.tif", "", 16, 8, "/ColorSpace/DeviceRGB", 1, 0},
        {"rgb16-le-lzw.tif", "", 16, 8, "/BitsPerComponent 16/ColorSpace/DeviceRGB", 1, 1},
        {"gray16-le-lzw.tif", "", 16, 8, "/BitsPerComponent 16/ColorSpace/DeviceGray", 1, 1},
        {"gray16-miniswhite-lzw.tif", "", 16, 8, "/BitsPerComponent 16/ColorSpace/DeviceGray/Decode[1 0]", 1, 1},
        {"gray8-old-style-lzw.tif", "", 16, 8, "/ColorSpace/DeviceGray", 1, 0},
        {"gray8-packbits-noop.tif", "", 16, 8, "/ColorSpace/DeviceGray", 1, 0},
        {"rgb8-lzw.tif", "passthrough=false", 16, 8, "/ColorSpace/DeviceRGB", 1, 0},
        {"rgba8.tif", "", 16, 8, "/SMask ", 2, 1},
        {"rgba8-separate.tif", "", 16, 8, "/SMask ", 2, 1},
        {"rgba8-tiled.tif", "", 16, 8, "/SMask ", 2, 1},
        {"graya16.tif", "", 16, 8, "/SMask ", 2, 1},
        {"rgb8-jpeg-2strips.tif", "", 16, 32, "/ColorSpace/DeviceRGB", 1, 3},
    };
    for (const Row &r : rows)
    {
        Page(r.file, r.opts, "", r.w, r.h);
        std::vector<std::string> dicts = ImageDicts(last_path);
        ASSERT_EQ(dicts.size(), r.images) << r.file;
        EXPECT_NE(dicts.back().find(r.dict_has), std::string::npos) << r.file << ": " << dicts.back();
        EXPECT_EQ(dicts.back().find("/DecodeParms"), std::string::npos) << r.file << ": " << dicts.back();
        for (const char *filter : {"/LZWDecode", "/RunLengthDecode", "/CCITTFaxDecode"})
        {
            EXPECT_EQ(dicts.back().find(filter), std::string::npos) << r.file << ": " << dicts.back();
        }
        int diff = WorstRgbDifference(last_path, Fixture(r.file), r.w, r.h);
        EXPECT_TRUE(diff >= 0 && diff <= r.tolerance) << r.file << ": " << diff;
        if (r.images == 2)
        {
            std::vector<std::string> list = ImageList(last_path);
            ASSERT_EQ(list.size(), 2u) << r.file;
            EXPECT_EQ(Words(list[1])[2], "smask") << r.file;
        }
    }
}

// Up to 25 strips pass through as one XObject each, drawn one above the other; more are
// decoded into one.
TEST_F(TiffImage, StripsAsXObjects)
{
    Page("rgb8-lzw-10strips.tif", "", "", 16, 30);
    std::vector<std::string> dicts = ImageDicts(last_path);
    ASSERT_EQ(dicts.size(), 10u);
    for (const std::string &d : dicts)
    {
        EXPECT_NE(d.find("/Width 16/Height 3"), std::string::npos) << d;
        EXPECT_NE(d.find("/Filter/LZWDecode"), std::string::npos) << d;
    }
    EXPECT_EQ(ImageList(last_path).size(), 10u);
    int diff = WorstRgbDifference(last_path, Fixture("rgb8-lzw-10strips.tif"), 16, 30);
    EXPECT_TRUE(diff >= 0 && diff <= 0) << diff;
    // the image's handle names all of them: info reports the strips
    int im = -1;
    DrawPage("strips-info", [&] {
        const std::string f = Fixture("rgb8-lzw-10strips.tif");
        im = Load("tiff", f, "");
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        EXPECT_EQ(PDF_info_image(p, im, "strips", ""), 10);
        PDF_fit_image(p, im, 0, 0, "");
    });
    EXPECT_EQ(ImageList(last_path).size(), 10u);
}

// Strips stay in their bands when the placement turns the image.
TEST_F(TiffImage, StripsTurned)
{
    last_path = Path("strips-west.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, last_path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 30, 16, "");
    const std::string f = Fixture("rgb8-lzw-10strips.tif");
    int im = Load("tiff", f, "");
    ASSERT_GE(im, 0) << PDF_get_errmsg(p);
    PDF_fit_image(p, im, 0, 0, "orientate=west boxsize={30 16} fitmethod=entire");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(last_path);
    int diff = WorstRgbDifference(last_path, f, 30, 16, "-rotate -90");
    EXPECT_TRUE(diff >= 0 && diff <= 0) << diff;
}

// A template made of a multi-strip image holds every strip in its band of rows.
TEST_F(TiffImage, StripsInATemplate)
{
    Page("rgb8-lzw-10strips.tif", "createtemplate", "", 16, 30);
    EXPECT_EQ(ImageDicts(last_path).size(), 10u);
    int diff = WorstRgbDifference(last_path, Fixture("rgb8-lzw-10strips.tif"), 16, 30);
    EXPECT_TRUE(diff >= 0 && diff <= 0) << diff;
}

// An image loaded for a reserved XObject is written at the end of the document; two strips
// then decode into that one object.
TEST_F(TiffImage, ReservedXObjectOfTwoStrips)
{
    DrawPage("reserved", [&] {
        const std::string f = Fixture("rgb8-lzw-2strips.tif");
        int im = Load("tiff", f, "xobjid=create");
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        PDF_fit_image(p, im, 0, 0, "");
    });
    std::vector<std::string> dicts = ImageDicts(last_path);
    ASSERT_EQ(dicts.size(), 1u);
    EXPECT_NE(dicts[0].find("/Width 16/Height 30"), std::string::npos) << dicts[0];
}

// One-strip JPEG data become DCTDecode data: the tables without their end marker, then the
// strip without its start marker. pdfimages sees a JPEG; the picture is that of the TIFF.
TEST_F(TiffImage, JpegStripHandedToTheJpegLoader)
{
    Page("rgb8-jpeg.tif", "", "", 16, 32);
    std::vector<std::string> dicts = ImageDicts(last_path);
    ASSERT_EQ(dicts.size(), 1u);
    EXPECT_NE(dicts[0].find("/Filter/DCTDecode"), std::string::npos) << dicts[0];
    EXPECT_EQ(Words(ImageList(last_path).at(0))[8], "jpeg");
    int diff = WorstRgbDifference(last_path, Fixture("rgb8-jpeg.tif"), 16, 32);
    EXPECT_TRUE(diff >= 0 && diff <= 3) << diff;
    // the stream's length: tables - 2 + strip - 2
    std::vector<std::string> streams = ImageStreams(last_path, true);
    ASSERT_EQ(streams.size(), 1u);
    std::string tags;
    RunCommand("tiffdump " + ShellQuote(Fixture("rgb8-jpeg.tif")), &tags);
    size_t t = tags.find("JPEGTables (347) UNDEFINED (7) ");
    size_t s = tags.find("StripByteCounts (279) LONG (4) 1<");
    ASSERT_NE(t, std::string::npos) << tags;
    ASSERT_NE(s, std::string::npos) << tags;
    long tables = atol(tags.c_str() + t + 31), strip = atol(tags.c_str() + s + 33);
    EXPECT_EQ(static_cast<long>(streams[0].size()), tables - 2 + strip - 2)
        << " tables " << tables << " strip " << strip;
    EXPECT_EQ(streams[0].compare(0, 2, "\xFF\xD8"), 0);
}

// Four-colour JPEG data are transcoded by the JPEG loader; poppler renders them as it
// renders the same picture's uncompressed samples, but for JPEG's loss.
TEST_F(TiffImage, CmykJpegTranscoded)
{
    Page("cmyk8.tif", "", "", 16, 8);
    int w = 0, h = 0, w2 = 0, h2 = 0;
    std::vector<unsigned char> plain = GrayPixels(last_path, 72, &w, &h);
    Page("cmyk8-jpeg.tif", "", "", 16, 8);
    std::vector<std::string> list = ImageList(last_path);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(Words(list[0])[5], "cmyk");
    EXPECT_EQ(Words(list[0])[8], "jpeg");
    std::vector<unsigned char> jpeg = GrayPixels(last_path, 72, &w2, &h2);
    ASSERT_EQ(plain.size(), jpeg.size());
    ASSERT_FALSE(plain.empty());
    int worst = 0;
    for (size_t i = 0; i < plain.size(); ++i)
        worst = std::max(worst, std::abs(plain[i] - jpeg[i]));
    EXPECT_LE(worst, 24);
}

// Old-style JPEG whose strip is a whole JPEG file: that file, as long as its tag says, is
// handed to the JPEG loader, which transcodes it. The picture is the JPEG file's (libtiff's
// own old-style decoder, which ImageMagick uses, shifts its colours).
TEST_F(TiffImage, OldStyleJpeg)
{
    Page("rgb8-old-style-jpeg.tif", "", "", 32, 16);
    std::vector<std::string> list = ImageList(last_path);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(Words(list[0])[8], "jpeg");
    int diff = WorstRgbDifference(last_path, std::string(VELLOX_FIXTURES) + "/image/rgb-32x16.jpg", 32, 16);
    EXPECT_TRUE(diff >= 0 && diff <= 8) << diff;
}

// JPEG data in several strips are decoded, with the warning that says so.
TEST_F(TiffImage, JpegStripsWarn)
{
    WarningLogFile log;
    const std::string f = Fixture("rgb8-jpeg-2strips.tif");
    DrawPage("jpeg-warn", [&] {
        log.Start(p->pdc);
        int im = Load("tiff", f, "");
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        PDF_fit_image(p, im, 0, 0, "");
    });
    EXPECT_NE(log.Text().find("No passthrough mode for TIFF image '" + f +
                              "' (multi-strip with JPEG compression)"),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(ImageDicts(last_path).at(0).find("/DCTDecode"), std::string::npos);
}

// Directories other than the first are pages.
TEST_F(TiffImage, Pages)
{
    DrawPage("pages", [&] {
        const std::string f = Fixture("two-pages.tif");
        int a = Load("tiff", f, "page=1");
        int b = Load("tiff", f, "page=2");
        ASSERT_GE(a, 0) << PDF_get_errmsg(p);
        ASSERT_GE(b, 0) << PDF_get_errmsg(p);
        PDF_fit_image(p, a, 0, 0, "");
        PDF_fit_image(p, b, 100, 0, "");
    });
    std::vector<std::string> dicts = ImageDicts(last_path);
    ASSERT_EQ(dicts.size(), 2u);
    EXPECT_NE(dicts[0].find("/ColorSpace/DeviceRGB"), std::string::npos) << dicts[0];
    EXPECT_NE(dicts[1].find("/ColorSpace/DeviceGray"), std::string::npos) << dicts[1];
}

// Extra samples: the colour samples stay, the chosen channel becomes an 8- or 16-bit soft
// mask named after the file.
TEST_F(TiffImage, ExtraChannels)
{
    struct Row
    {
        const char *file;
        const char *opts;
        std::string color;
        std::string mask; // empty: no mask
    } rows[] = {
        {"rgba8-2x1.tif", "", std::string("\x0a\x14\x1e\x28\x32\x3c", 6), std::string("\xff\x00", 2)},
        {"rgba8-2x1.tif", "ignoremask", std::string("\x0a\x14\x1e\x28\x32\x3c", 6), ""},
        {"rgb8-three-channels.tif", "", std::string("\x0a\x14\x1e\x28\x32\x3c", 6), std::string("\xff\x00", 2)},
        {"rgb8-three-channels.tif", "alphachannelname=A3", std::string("\x0a\x14\x1e\x28\x32\x3c", 6), std::string("\x09\x0b", 2)},
        {"rgb8-three-channels.tif", "alphachannelname=A9", std::string("\x0a\x14\x1e\x28\x32\x3c", 6), std::string("\xff\x00", 2)},
        // A2 is a spot colour channel
        {"rgb8-three-channels.tif", "alphachannelname=A2", std::string("\x0a\x14\x1e\x28\x32\x3c", 6), ""},
    };
    for (const Row &r : rows)
    {
        Page(r.file, r.opts, "", 2, 1);
        std::vector<std::string> streams = ImageStreams(last_path);
        ASSERT_EQ(streams.size(), r.mask.empty() ? 1u : 2u) << r.file << " " << r.opts;
        EXPECT_EQ(streams.back(), r.color) << r.file << " " << r.opts;
        if (!r.mask.empty())
        {
            EXPECT_EQ(streams[0], r.mask) << r.file << " " << r.opts;
        }
    }
    // a 16-bit mask, or its high bytes with downsamplemask
    for (const char *opts : {"", "downsamplemask"})
    {
        Page("graya16.tif", opts, "", 16, 8);
        std::vector<std::string> dicts = ImageDicts(last_path);
        ASSERT_EQ(dicts.size(), 2u);
        EXPECT_NE(dicts[0].find(*opts ? "/BitsPerComponent 8" : "/BitsPerComponent 16"), std::string::npos)
            << dicts[0];
        EXPECT_NE(dicts[1].find("/BitsPerComponent 16/ColorSpace/DeviceGray"), std::string::npos) << dicts[1];
    }
}

// The orientation tag turns the picture at placement, whichever way its samples were read
// (passed through, by the RGBA reader, as raw samples); ignoreorientation shows them as
// stored in every mode.
TEST_F(TiffImage, Orientation)
{
    for (const char *file : {"rgb8-orientation3.tif", "rgb16-be-orientation3.tif"})
        for (const char *opts : {"", "passthrough=false"})
            for (const char *ignore : {"", " ignoreorientation"})
            {
                const std::string o = std::string(opts) + ignore;
                Page(file, o, "", 16, 8);
                int diff = WorstRgbDifference(last_path, Fixture(file), 16, 8, *ignore ? "" : "-auto-orient");
                EXPECT_TRUE(diff >= 0 && diff <= 1) << file << " " << o << ": " << diff;
            }
}

// CIELab samples: a* and b* are signed in TIFF, unsigned in a PDF Lab space.
TEST_F(TiffImage, LabSamples)
{
    Page("lab8-1x1.tif", "", "", 1, 1);
    std::vector<std::string> streams = ImageStreams(last_path);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0], std::string("\x32\x7F\x81", 3));
    EXPECT_EQ(Words(ImageList(last_path).at(0))[5], "lab");
}

// Tags the picture carries besides its samples: an ICC profile, the resolution and its
// unit, XMP metadata, a Photoshop clipping path.
TEST_F(TiffImage, Tags)
{
    Page("rgb8-icc.tif", "", "", 16, 8);
    EXPECT_EQ(Words(ImageList(last_path).at(0))[5], "icc");
    Page("rgb8-icc.tif", "honoriccprofile=false", "", 16, 8);
    EXPECT_EQ(Words(ImageList(last_path).at(0))[5], "rgb");
    // Exif's ColorSpace 1 embeds sRGB for three components only
    Page("rgb8-exif-srgb.tif", "", "", 16, 8);
    EXPECT_EQ(Words(ImageList(last_path).at(0))[5], "icc");
    Page("gray8-exif-srgb.tif", "", "", 16, 8);
    EXPECT_EQ(Words(ImageList(last_path).at(0))[5], "gray");

    struct Res
    {
        const char *file;
        double resx, resy;
    } res[] = {{"rgb8-100dpcm.tif", 254, 254}, {"rgb8-ratio-only.tif", -100, -100},
               {"gray8-photoshop-path.tif", 150, 150}};
    for (const Res &r : res)
    {
        DrawPage("res", [&] {
            const std::string f = Fixture(r.file);
            int im = Load("tiff", f, "");
            ASSERT_GE(im, 0) << PDF_get_errmsg(p);
            EXPECT_NEAR(PDF_info_image(p, im, "resx", ""), r.resx, 1e-3) << r.file;
            EXPECT_NEAR(PDF_info_image(p, im, "resy", ""), r.resy, 1e-3) << r.file;
            PDF_fit_image(p, im, 0, 0, "boxsize={160 80} fitmethod=entire");
        });
    }
    // the diamond path clips the placed image
    std::string raw = ReadFile(last_path);
    EXPECT_NE(raw.find("W* n"), std::string::npos);
    int w = 0, h = 0;
    std::vector<unsigned char> px = GrayPixels(last_path, 72, &w, &h);
    ASSERT_EQ(w, 595);
    auto at = [&](int x, int y) { return px[static_cast<size_t>((h - 1 - y) * w + x)]; };
    EXPECT_GT(at(3, 3), 250);  // a corner: clipped away, white
    EXPECT_LT(at(80, 40), 250); // the middle: the ramp

    Page("gray8-xmp.tif", "", "", 16, 8);
    std::string file = ReadFile(last_path);
    EXPECT_NE(ImageDicts(last_path).at(0).find("/Metadata "), std::string::npos);
    EXPECT_NE(file.find("<rdf:li xml:lang=\"x-default\">Strips</rdf:li>"), std::string::npos);
}

// libtiff's complaints go to the library object's log, never to libtiff's global handlers
// (which print to stderr).
TEST_F(TiffImage, LibtiffMessagesInTheLog)
{
    WarningLogFile log;
    const std::string f = Fixture("gray8-rowsperstrip0.tif");
    std::string msg;
    testing::internal::CaptureStderr();
    int errnum = PageErrnum([&] {
        log.Start(p->pdc, "image 5");
        Load("tiff", f, "errorpolicy=exception");
    }, &msg);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errnum, 2400) << msg;
    EXPECT_EQ(err, "");
    EXPECT_NE(log.Text().find("\tlibtiff(_TIFFVSetField): " + f + ": Bad value 0 for \"RowsPerStrip\" tag\n"),
              std::string::npos)
        << log.Text();
}

// Refusals: each with its number and text.
TEST_F(TiffImage, Errors)
{
    struct Row
    {
        const char *why;
        const char *file;
        const char *opts;
        const char *docopts;
        int errnum;
        std::string msg;
    } rows[] = {
        {"JPEG 2000 compression", "rgb8-compression-jpeg2000.tif", "", "", 2493,
         "Compression scheme 34712 in TIFF image '" + Fixture("rgb8-compression-jpeg2000.tif") + "' not supported"},
        {"LogL photometric", "rgb8-photometric-logl.tif", "", "", 2483,
         "Color space (photometric) 32844 in TIFF image '" + Fixture("rgb8-photometric-logl.tif") + "' not supported"},
        {"three bits", "gray8-bits3.tif", "", "", 2499,
         "TIFF image '" + Fixture("gray8-bits3.tif") + "' with '3' bits per component not supported (PDF)"},
        {"16 bits in PDF 1.4", "rgb16-be.tif", "", "compatibility=1.4", 2443,
         "16-bit image '" + Fixture("rgb16-be.tif") + "' requires PDF 1.5"},
        {"ink set not CMYK", "cmyk8-inkset2.tif", "", "", 2486,
         "Couldn't open TIFF image '" + Fixture("cmyk8-inkset2.tif") + "' (unsupported inkset tag 2)"},
        {"JPEG in separate planes", "rgb8-jpeg-separate.tif", "", "", 2484,
         "Couldn't open TIFF image '" + Fixture("rgb8-jpeg-separate.tif") + "' (separate image planes not supported)"},
        {"tiles of separate planes", "rgba8-tiled-separate.tif", "", "", 2485,
         "Couldn't open TIFF image '" + Fixture("rgba8-tiled-separate.tif") +
             "' (separate image planes with tiles not supported)"},
        {"4 GiB of 16-bit samples from a tiny file", "gray16-70000x70000.tif", "", "", 2401,
         "TIFF image '" + Fixture("gray16-70000x70000.tif") +
             "' (70000 x 70000) cannot be processed on this platform (too large)"},
        {"too many strips to decode, too large to decode", "gray1-g4-20000x20200-2strips.tif",
         "xobjid=create", "", 2403,
         "Image '" + Fixture("gray1-g4-20000x20200-2strips.tif") + "' cannot be written deferred"},
        {"page beyond the last", "two-pages.tif", "page=3", "", 2402,
         "Requested page 3 in TIFF image '" + Fixture("two-pages.tif") + "' not found"},
        {"page 2 of one", "rgb8.tif", "page=2", "", 2402,
         "Requested page 2 in TIFF image '" + Fixture("rgb8.tif") + "' not found"},
        {"JPEG tables without their start marker", "rgb8-jpeg-tables-without-soi.tif", "", "", 2400,
         "Corrupt TIFF image file '" + Fixture("rgb8-jpeg-tables-without-soi.tif") + "'"},
        {"Lab in 2-bit samples", "lab2.tif", "", "", 2499,
         "TIFF image '" + Fixture("lab2.tif") + "' with '2' bits per component not supported (PDF)"},
        {"clipping path the resources lack", "gray8-photoshop-path.tif", "clippingpathname=p1", "", 2489,
         "Couldn't find clipping path 'p1' in image '" + Fixture("gray8-photoshop-path.tif") + "'"},
        {"clipping path without resources", "gray8.tif", "clippingpathname=diamond", "", 2489,
         "Couldn't find clipping path 'diamond' in image '" + Fixture("gray8.tif") + "'"},
        {"RowsPerStrip 0", "gray8-rowsperstrip0.tif", "", "", 2400, ""},
        {"strip beyond the file's end", "gray8-stripbytecount-past-end.tif", "", "", 2400,
         "Corrupt TIFF image file '" + Fixture("gray8-stripbytecount-past-end.tif") + "'"},
        {"soft mask in PDF/A-1b", "graya8.tif", "", "pdfa=PDF/A-1b:2005", 3312,
         "Soft mask for image '" + Fixture("graya8.tif") + "' not allowed in PDF/A-1"},
        {"soft mask in PDF 1.3", "graya8.tif", "", "compatibility=1.3", 2408, ""},
        {"mask of three components", "rgb8.tif", "mask", "", 2406, ""},
    };
    for (const Row &r : rows)
    {
        std::string msg;
        const std::string file = Fixture(r.file);
        const char *opts = Keep(std::string(r.opts) + " errorpolicy=exception");
        int errnum = PageErrnum([&] { Load("tiff", file, opts); }, &msg, r.docopts);
        EXPECT_EQ(errnum, r.errnum) << r.why << ": " << msg;
        if (!r.msg.empty())
        {
            EXPECT_EQ(msg, r.msg) << r.why;
        }
    }
}

// What PDF/X forbids: Lab samples in PDF/X-1a, choosing an alpha channel in PDF/X-1a to X-3.
TEST_F(TiffImage, PdfxRefusals)
{
    struct Row
    {
        const char *level, *file, *opts;
        int errnum;
        std::string msg;
    } rows[] = {
        {"pdfx=PDF/X-1a:2003", "lab8.tif", "", 2748,
         "TIFF image '" + Fixture("lab8.tif") + "' with Lab color space not allowed in PDF/X-1"},
        {"pdfx=PDF/X-3:2003", "rgb8-three-channels.tif", "alphachannelname=A1", 2760,
         "Option 'alphachannelname' not allowed in PDF/X-1/2/3"},
    };
    for (const Row &r : rows)
    {
        std::string msg;
        const std::string f = Fixture(r.file);
        const char *opts = Keep(std::string(r.opts) + " errorpolicy=exception");
        EXPECT_EQ(r.errnum, Errnum([&] {
                      PDF_begin_document(p, "", 0, r.level);
                      PDF_load_iccprofile(p, "FOGRA39", 0, "usage=outputintent");
                      PDF_begin_page_ext(p, 100, 100, "");
                      Load("tiff", f, opts);
                  }, &msg)) << r.file;
        EXPECT_EQ(msg, r.msg);
    }
}

// A mask given with the option masked wins over the file's extra sample.
TEST_F(TiffImage, MaskedOptionOverExtraSample)
{
    DrawPage("masked", [&] {
        const std::string mask = Fixture("gray1-g4.tif"), f = Fixture("rgba8.tif");
        int m = Load("tiff", mask, "mask");
        ASSERT_GE(m, 0) << PDF_get_errmsg(p);
        const char *opts = Keep("masked=" + std::to_string(m));
        int im = Load("tiff", f, opts);
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        PDF_fit_image(p, im, 0, 0, "");
    });
    std::vector<std::string> dicts = ImageDicts(last_path);
    ASSERT_EQ(dicts.size(), 2u);
    EXPECT_NE(dicts[0].find("/ImageMask true"), std::string::npos) << dicts[0];
    EXPECT_NE(dicts[1].find("/Mask "), std::string::npos) << dicts[1];
    EXPECT_EQ(dicts[1].find("/SMask"), std::string::npos) << dicts[1];
}

// A multi-strip image cannot be masked by another image.
TEST_F(TiffImage, MaskedMultiStrip)
{
    std::string msg;
    const std::string mask = Fixture("gray1-g4.tif"), f = Fixture("rgb8-lzw-10strips.tif");
    int errnum = PageErrnum(
        [&] {
            int m = Load("tiff", mask, "mask");
            const char *opts = Keep("errorpolicy=exception masked=" + std::to_string(m));
            Load("tiff", f, opts);
        },
        &msg);
    EXPECT_EQ(errnum, 2488) << msg;
    EXPECT_EQ(msg, "Can't mask multi-strip TIFF image '" + f + "'");
}

} // namespace
} // namespace vtest
