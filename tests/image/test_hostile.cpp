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

// Client procedures that record the largest block asked for.
struct LargestBlock
{
    static inline size_t largest = 0;
    static void *Alloc(PDF *, size_t size, const char *)
    {
        largest = std::max(largest, size);
        return malloc(size);
    }
    static void *Realloc(PDF *, void *mem, size_t size, const char *)
    {
        largest = std::max(largest, size);
        return realloc(mem, size);
    }
    static void Free(PDF *, void *mem) { free(mem); }
};

struct HostileImage : ImageTest
{
    // The largest block a load of `file` on a page asks for, on an object of its own.
    static size_t LargestBlockOfLoad(const std::string &file)
    {
        LargestBlock::largest = 0;
        PDF *q = PDF_new2(nullptr, LargestBlock::Alloc, LargestBlock::Realloc, LargestBlock::Free,
                          nullptr);
        if (q == nullptr)
            return 0;
        VTEST_PDF_ERRNUM(q, {
            PDF_begin_document(q, "", 0, "");
            PDF_begin_page_ext(q, 595, 842, "");
            PDF_load_image(q, "auto", file.c_str(), 0, "errorpolicy=exception");
        });
        PDF_delete(q);
        return LargestBlock::largest;
    }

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
    for (const char *file : {"png-phys-ratio-1x2147483647.png", "tiff-resunit1-1x4294967295.tif"})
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

// Decode bombs: the buffers of a decode are counted together against the 1 GiB limit, and a
// declared size the compressed data cannot give is refused before its memory is taken.
TEST_F(HostileImage, DecodeBombsAreRefusedBeforeTheirMemory)
{
    struct Row
    {
        const char *why;
        const char *file;
        int errnum;
        const char *msg; // after the file name
    } rows[] = {
        // 768 MiB of samples, 256 MiB of mask and a strip: each below the limit, all above
        {"RGBA whose buffers sum past the limit", "tiff-rgba-deflate-16384x16384-shared-strips.tif",
         2401, "' (16384 x 16384) cannot be processed on this platform (too large)"},
        {"486 MB of 16-bit samples from 20 bytes of Deflate",
         "tiff-rgb16-deflate-9000x9000-20-bytes.tif", 2400, "'"},
        {"484 MB of RGBA from an uncompressed strip of 8 bytes",
         "tiff-rgba8-11000x11000-8-bytes.tif", 2400, "'"},
        {"576 MB of libtiff's RGBA raster from 16 bytes", "tiff-ycbcr-12000x12000-16-bytes.tif",
         2400, "'"},
        {"PNG raster of 1 GiB with a mask of 256 MiB", "png-rgba8-16384x16384-raster-and-mask.png",
         2401, "' (16384 x 16384) cannot be processed on this platform (too large)"},
        {"400 MB of PNG rows from 11 bytes of IDAT data", "png-gray8-20000x20000-tiny-idat.png",
         2400, "'"},
        // a one-byte change made it 16777280 pixels wide: 805 MB from 6 KB of runs
        {"RLE8 rows wider than the runs can fill", "bmp-rle8-width-plus-2p24.bmp", 2400, "'"},
    };
    for (const Row &r : rows)
    {
        std::string msg;
        EXPECT_EQ(LoadErrnum(Fixture(r.file), "", &msg), r.errnum) << r.why << ": " << msg;
        std::string type = std::string(r.file).substr(0, 4) == "tiff" ? "TIFF"
                           : std::string(r.file).substr(0, 3) == "png" ? "PNG"
                                                                         : "BMP";
        const std::string head = r.errnum == 2401 ? type + " image '"
                                                  : "Corrupt " + type + " image file '";
        EXPECT_EQ(msg, head + Fixture(r.file) + r.msg) << r.why;
        // refused from the header and the strip sizes, before a block of the claimed size
        EXPECT_LT(LargestBlockOfLoad(Fixture(r.file)), 16u << 20) << r.why;
    }
    // the original of the BMP, and RLE8 with delta escapes, still load and render
    std::string bmp = ReadFile(Fixture("bmp-rle8-width-plus-2p24.bmp"));
    bmp[21] = 0;
    const std::string fixed = DataFile("rle8-64x48.bmp", bmp);
    std::string pdf = Path("rle8-64x48.pdf");
    FitPage(pdf, "bmp", fixed, "", "", 64, 48);
    EXPECT_LE(WorstRgbDifference(pdf, fixed, 64, 48), 1);
    const std::string delta = std::string(VELLOX_FIXTURES) + "/image/bmp8-rle-delta-10x5.bmp";
    pdf = Path("rle8-delta.pdf");
    FitPage(pdf, "bmp", delta, "", "", 10, 5);
}

} // namespace
} // namespace vtest
