// Images as other readers see them: colour model of JPEG strips, premultiplied alpha, alpha
// composed over white, the shape of a pixel, clipping paths and OPI dictionaries of images in
// strips, and in-memory images written at the end of the document. Pages are rendered by
// poppler and MuPDF and compared with ImageMagick's decoding of the source.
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

// The pixel at the centre of unit (x, y) from the top left of a page rendered at 288 dpi.
Rgb UnitPixel(const std::string &ppm, int x, int y)
{
    return PpmPixel(ppm, 4 * x + 2, 4 * y + 2);
}

struct Fidelity : ImageTest
{
    // Page 1 rendered at 288 dpi by poppler and by MuPDF: four pixels a unit, so that each
    // unit is read at its centre, away from the smoothing of its edges.
    std::vector<std::string> Render288(const std::string &pdf)
    {
        std::string out;
        EXPECT_EQ(0, RunCommand("pdftoppm -r 288 -singlefile " + ShellQuote(pdf) + " " +
                                    ShellQuote(pdf + ".p288"),
                                &out))
            << out;
        EXPECT_EQ(0, RunCommand("mutool draw -q -r 288 -o " + ShellQuote(pdf + ".m288.ppm") +
                                    " " + ShellQuote(pdf) + " 1",
                                &out))
            << out;
        return {pdf + ".p288.ppm", pdf + ".m288.ppm"};
    }

    // A page of w x h units with the fixture drawn at one unit per pixel, rendered.
    std::vector<std::string> Rendered(const std::string &file, const std::string &opts, int w,
                                      int h)
    {
        last_path = Path(file + opts + ".pdf");
        FitPage(last_path, "auto", Fixture(file), opts, "", w, h);
        return Render288(last_path);
    }

    // Largest difference between MuPDF's rendering (4 pixels a unit, read at each pixel's
    // centre) and ImageMagick's decoding of the source over white; -1 when a tool failed.
    int WorstMutoolDifference(const std::string &pdf, const std::string &source, int w, int h)
    {
        std::string out;
        std::string png = Render288(pdf)[1];
        if (RunCommand("/usr/bin/convert " + ShellQuote(source) +
                           " -background white -alpha remove -alpha off -colorspace sRGB "
                           "-depth 8 " +
                           ShellQuote("rgb:" + pdf + ".im"),
                       &out) != 0)
            return -1;
        std::string m = ReadFile(pdf + ".im");
        if (m.size() != static_cast<size_t>(w * h * 3))
            return -1;
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                Rgb got = UnitPixel(png, x, y);
                if (got.r < 0)
                    return -1;
                const unsigned char *want =
                    reinterpret_cast<const unsigned char *>(m.data()) + (y * w + x) * 3;
                worst = std::max({worst, abs(got.r - want[0]), abs(got.g - want[1]),
                                  abs(got.b - want[2])});
            }
        return worst;
    }
};

// JPEG strips of an RGB TIFF hold RGB samples: readers must not take them for YCbCr, which
// shows the yellow half cyan-ish. Ghostscript goes by the data's own Adobe marker only, so
// the stream carries one; transcoded or passed through, the three renderers agree.
TEST_F(Fidelity, JpegStripOfRgbTiffIsNotYcbcr)
{
    for (const char *opts : {"", "passthrough"})
    {
        SCOPED_TRACE(*opts ? opts : "transcoded");
        std::vector<std::string> ppm = Rendered("rgb8-jpeg-photometric-rgb.tif", opts, 32, 16);
        std::vector<std::string> dicts = ImageDicts(last_path);
        ASSERT_EQ(dicts.size(), 1u);
        EXPECT_NE(dicts[0].find("/Filter/DCTDecode"), std::string::npos) << dicts[0];
        EXPECT_NE(dicts[0].find("/DecodeParms<</ColorTransform 0>>"), std::string::npos) << dicts[0];
        std::string out;
        EXPECT_EQ(0, RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r288 -sOutputFile=" +
                                    ShellQuote(last_path + ".g288.png") + " " + ShellQuote(last_path) +
                                    " && /usr/bin/convert " + ShellQuote(last_path + ".g288.png") + " " +
                                    ShellQuote(last_path + ".g288.ppm"),
                                &out))
            << out;
        ppm.push_back(last_path + ".g288.ppm");
        for (const std::string &r : ppm)
        {
            EXPECT_TRUE(Near(UnitPixel(r, 16, 3), {255, 255, 0}, 12)) << r;
            EXPECT_TRUE(Near(UnitPixel(r, 16, 12), {0, 0, 255}, 12)) << r;
        }
        const std::string src = Fixture("rgb8-jpeg-photometric-rgb.tif");
        EXPECT_LE(WorstRgbDifference(last_path, src, 32, 16), 8);
        EXPECT_LE(WorstMutoolDifference(last_path, src, 32, 16), 8);
    }
}

// Premultiplied (associated) alpha: colour 200 at alpha 64 is stored as 50 and must show as
// 241 over white, not 50 weighed by the mask once more (203).
TEST_F(Fidelity, AssociatedAlphaIsNotAppliedTwice)
{
    for (const char *file : {"rgba8-associated-alpha.tif", "rgba16-associated-alpha.tif"})
    {
        std::vector<std::string> ppm = Rendered(file, "", 8, 4);
        EXPECT_NE(ImageDicts(last_path).back().find("/SMask "), std::string::npos) << file;
        for (const std::string &r : ppm)
        {
            EXPECT_TRUE(Near(UnitPixel(r, 1, 1), {241, 241, 241}, 2)) << file << " " << r;
            EXPECT_TRUE(Near(UnitPixel(r, 5, 1), {255, 0, 0}, 1)) << file << " " << r;
            EXPECT_TRUE(Near(UnitPixel(r, 7, 1), {255, 255, 255}, 1)) << file << " " << r;
        }
        EXPECT_LE(WorstRgbDifference(last_path, Fixture(file), 8, 4), 2) << file;
        EXPECT_LE(WorstMutoolDifference(last_path, Fixture(file), 8, 4), 2) << file;
    }
}

// ignoremask without a background chunk composes over white in 8 and 16 bits alike: gray
// 200 at alpha 64 is 241, opaque black stays 0, a transparent pixel is white.
TEST_F(Fidelity, IgnoremaskComposesOverWhite)
{
    for (const char *file : {"graya8-200-alpha64.png", "graya16-200-alpha64.png"})
    {
        std::vector<std::string> ppm = Rendered(file, "ignoremask", 8, 4);
        std::vector<std::string> dicts = ImageDicts(last_path);
        ASSERT_EQ(dicts.size(), 1u) << file;
        EXPECT_EQ(dicts[0].find("/SMask"), std::string::npos) << dicts[0];
        for (const std::string &r : ppm)
        {
            EXPECT_TRUE(Near(UnitPixel(r, 1, 1), {241, 241, 241}, 1)) << file << " " << r;
            EXPECT_TRUE(Near(UnitPixel(r, 4, 1), {0, 0, 0}, 1)) << file << " " << r;
            EXPECT_TRUE(Near(UnitPixel(r, 7, 1), {255, 255, 255}, 1)) << file << " " << r;
        }
        EXPECT_LE(WorstRgbDifference(last_path, Fixture(file), 8, 4), 1) << file;
    }
}

// The GIF aspect byte a gives width over height of a pixel as (a + 15) / 64: a 64 x 48
// image of pixels twice as wide as high is placed 24 units high.
TEST_F(Fidelity, GifPixelAspect)
{
    struct Row
    {
        int aspect;
        double height;
    } rows[] = {
        {113, 24},    // (113 + 15) / 64 = 2: wide pixels
        {49, 48},     // square
        {0, 48},      // none given
        {15, 102.4},  // 30 / 64: tall pixels
    };
    std::string gif = ReadFile(Fixture("gif-ratio113-64x48.gif"));
    for (const Row &r : rows)
    {
        gif[12] = static_cast<char>(r.aspect);
        const std::string file = DataFile("aspect" + std::to_string(r.aspect) + ".gif", gif);
        double w = 0, h = 0;
        std::string pdf = DrawPage("aspect" + std::to_string(r.aspect), [&] {
            int im = Load("gif", file, "");
            ASSERT_GE(im, 0) << PDF_get_errmsg(p);
            w = PDF_info_image(p, im, "width", "");
            h = PDF_info_image(p, im, "height", "");
            PDF_fit_image(p, im, 0, 0, "");
        });
        EXPECT_NEAR(w, 64, 1e-9) << r.aspect;
        EXPECT_NEAR(h, r.height, 1e-9) << r.aspect;
        // the black rows from the bottom of the A4 page (842 rows at 72 dpi)
        for (const std::string &ppm : RenderBoth(pdf))
        {
            int rows_black = 0;
            for (int y = 841; y >= 0 && PpmPixel(ppm, 32, y).r == 0; --y)
                ++rows_black;
            EXPECT_NEAR(rows_black, r.height, 1) << r.aspect << " " << ppm;
        }
    }
}

// A clipping path of an image passed through in strips clips the whole picture: the diamond
// through the middles of the edges covers the centre and leaves the corners white.
TEST_F(Fidelity, ClippingPathOfStripsCoversTheImage)
{
    struct Row
    {
        const char *file;
        int h;
    } rows[] = {{"gray8-clippath-4strips.tif", 32}, {"gray8-clippath-4strips-last6.tif", 30}};
    for (const Row &r : rows)
    {
        std::vector<std::string> ppm = Rendered(r.file, "", 64, r.h);
        EXPECT_EQ(ImageDicts(last_path).size(), 4u) << r.file;
        // the path the query answers has the placed image's box too
        double bw = 0, bh = 0;
        DrawPage(std::string(r.file) + "-query", [&] {
            int im = Load("tiff", Fixture(r.file), "");
            ASSERT_GE(im, 0) << PDF_get_errmsg(p);
            const char *fit = Keep("boxsize={64 " + std::to_string(r.h) + "} fitmethod=entire");
            int path = static_cast<int>(PDF_info_image(p, im, "clippingpath", fit));
            ASSERT_GE(path, 0);
            // the corners of its bounding box
            bw = PDF_info_path(p, path, "x3", "") - PDF_info_path(p, path, "x1", "");
            bh = PDF_info_path(p, path, "y3", "") - PDF_info_path(p, path, "y1", "");
        });
        EXPECT_NEAR(bw, 64, 1e-6) << r.file;
        EXPECT_NEAR(bh, r.h, 1e-6) << r.file;
        for (const std::string &f : ppm)
        {
            struct Probe
            {
                int x, y, gray;
            } probes[] = {{32, r.h / 2, 0},     {32, 2, 0},         {32, r.h - 3, 0},
                          {3, r.h / 2, 0},      {60, r.h / 2, 0},   {2, 2, 255},
                          {61, 2, 255},         {2, r.h - 3, 255},  {61, r.h - 3, 255}};
            for (const Probe &pr : probes)
                EXPECT_EQ(UnitPixel(f, pr.x, pr.y).r, pr.gray)
                    << r.file << " " << f << " at " << pr.x << "," << pr.y;
        }
    }
}

// The strips of a multi-strip TIFF meet exactly: a short last strip (125 of 352 rows) of
// noise is the picture ImageMagick decodes, row for row. Its factors rounded to six decimals
// made it 125.000128 rows high, and MuPDF drawing it one pixel a row resampled the strips
// (1 770 pixels off by up to 195 levels); poppler, which smooths images drawn that small,
// is read at four pixels a row.
TEST_F(Fidelity, ShortLastStripMeetsTheOthers)
{
    const std::string src =
        std::string(VELLOX_FIXTURES) + "/image/tiff/gray8-lzw-477rows-2strips.tif";
    const int w = 16, h = 477;
    last_path = Path("short-last-strip.pdf");
    FitPage(last_path, "tiff", src, "", "", w, h);
    EXPECT_EQ(ImageDicts(last_path).size(), 2u);
    EXPECT_EQ(WorstRgbDifference(last_path, src, w, h), 0);
    std::string out, pgm = last_path + ".m72.pgm";
    ASSERT_EQ(0, RunCommand("/usr/bin/convert " + ShellQuote(src) + " -depth 8 " +
                                ShellQuote("gray:" + last_path + ".im") + " && mutool draw -q "
                                "-r 72 -c gray -o " + ShellQuote(pgm) + " " +
                                ShellQuote(last_path) + " 1",
                            &out))
        << out;
    std::string want = ReadFile(last_path + ".im"), got = ReadFile(pgm);
    const std::string head = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    ASSERT_EQ(want.size(), static_cast<size_t>(w * h));
    ASSERT_EQ(got.compare(0, head.size(), head), 0) << got.substr(0, 20);
    ASSERT_EQ(got.size(), head.size() + w * h);
    int off = 0;
    for (int i = 0; i < w * h; ++i)
        off += got[head.size() + i] != want[i];
    EXPECT_EQ(off, 0) << "pixels of MuPDF's picture";
}

// The strips of a multi-strip TIFF refer to one OPI dictionary, written once.
TEST_F(Fidelity, OpiOfStripsIsWrittenOnce)
{
    const std::string file =
        std::string(VELLOX_FIXTURES) + "/image/tiff/rgb8-lzw-10strips.tif";
    std::string pdf = DrawPage("opi-strips", [&] {
        const char *o = Keep("OPI-1.3={ALDImageFilename=hires.tif ALDImageDimensions={16 32} "
                             "ALDImageCropRect={0 0 16 32} "
                             "ALDImagePosition={0 0 16 0 16 32 0 32}}");
        int im = Load("tiff", file, o);
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        PDF_fit_image(p, im, 0, 0, "");
    });
    std::vector<std::string> dicts = ImageDicts(pdf);
    ASSERT_EQ(dicts.size(), 10u);
    size_t at = dicts[0].find("/OPI<</1.3 ");
    ASSERT_NE(at, std::string::npos) << dicts[0];
    int opi = atoi(dicts[0].c_str() + at + 11);
    for (const std::string &d : dicts)
        EXPECT_NE(d.find("/OPI<</1.3 " + std::to_string(opi) + " 0 R>>"), std::string::npos) << d;
    // object streams hold the dictionary: count its texts, and ask qpdf for the object
    std::string raw = ReadFile(pdf);
    int defs = 0;
    for (size_t pos = raw.find("/Type/OPI"); pos != std::string::npos;
         pos = raw.find("/Type/OPI", pos + 1))
        ++defs;
    EXPECT_EQ(defs, 1);
    std::string out;
    EXPECT_EQ(0, RunCommand("qpdf --show-object=" + std::to_string(opi) + " " + ShellQuote(pdf),
                            &out));
    EXPECT_NE(out.find("/Type /OPI"), std::string::npos) << out;
}

// An in-memory image with a reserved XObject is written at the end from a copy of its data:
// the caller's buffer is gone by then.
TEST_F(Fidelity, MemoryImageWithReservedXObject)
{
    std::string pdf = DrawPage("memory-xobjid", [&] {
        char *samples = static_cast<char *>(malloc(6));
        memcpy(samples, "\x00\x40\x80\xc0\xff\x20", 6);
        int im = PDF_open_image(p, "raw", "memory", samples, 6, 3, 2, 1, 8, "xobjid create");
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        memset(samples, 0x77, 6);
        free(samples);
        EXPECT_EQ(1, PDF_info_image(p, im, "infomode", ""));
        PDF_fit_image(p, im, 0, 0, "boxsize={300 200} fitmethod=entire");
    });
    ASSERT_EQ(ImageDicts(pdf).size(), 1u);
    for (const std::string &ppm : RenderBoth(pdf))
    {
        EXPECT_EQ(PpmPixel(ppm, 50, 842 - 150).r, 0) << ppm;
        EXPECT_EQ(PpmPixel(ppm, 250, 842 - 150).r, 0x80) << ppm;
        EXPECT_EQ(PpmPixel(ppm, 150, 842 - 50).r, 0xff) << ppm;
    }
}

} // namespace
} // namespace vtest
