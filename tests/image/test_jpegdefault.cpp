// The JPEG default: without passthrough=true the coefficients are rewritten by libjpeg, which
// keeps the pixels and drops what the file carries besides them; passthrough=true copies the
// file's own data. An image whose coefficients would not fit the transcoder's memory passes
// through. Checked by qpdf, pdfimages, djpeg and poppler's rendering.
#include "cmyk_jpeg.h"
#include "image_test_util.h"

namespace vtest
{
namespace
{

std::string Fixture(const char *name)
{
    return std::string(VELLOX_FIXTURES) + "/image/" + name;
}

struct JpegDefault : ImageTest
{
    // One page with the image fitted into a box; the file qpdf has checked.
    std::string Page(const std::string &name, const std::string &file, const char *opts)
    {
        return DrawPage(name, [&] {
            int im = Load("jpeg", file, opts);
            ASSERT_GE(im, 0) << PDF_get_errmsg(p);
            PDF_fit_image(p, im, 50, 300, "boxsize={400 400} fitmethod=meet");
        });
    }

    // The image stream as it stands (pdfimages -j keeps DCT data).
    std::string Extracted(const std::string &pdf)
    {
        std::string out, stem = pdf + ".x";
        if (RunCommand("pdfimages -j " + ShellQuote(pdf) + " " + ShellQuote(stem), &out) != 0)
            return "<pdfimages failed>";
        return ReadFile(stem + "-000.jpg");
    }

    // What djpeg reports of the markers of a JPEG stream.
    std::string Markers(const std::string &name, const std::string &jpeg)
    {
        std::string out;
        RunCommand("djpeg -verbose -verbose -outfile /dev/null " + ShellQuote(DataFile(name, jpeg)),
                   &out);
        return out;
    }

    // The page as poppler renders it in colour.
    std::string Rendered(const std::string &pdf)
    {
        std::string out;
        if (RunCommand("pdftoppm -r 100 -singlefile " + ShellQuote(pdf) + " " + ShellQuote(pdf + ".r"),
                       &out) != 0)
            return "<pdftoppm failed: " + out + ">";
        return ReadFile(pdf + ".r.ppm");
    }
};

// The default rewrites the stream where passthrough=true copies it: the Exif segment and
// the progressive scans are gone, the pixels stay. A first scan without every component and
// CMYK data are rewritten either way.
TEST_F(JpegDefault, DefaultTranscodesWherePassthroughCopies)
{
    struct Row
    {
        const char *file;
        bool differs;     // the two streams differ
        bool progressive; // the file has progressive scans
    } rows[] = {
        {"exif-orient6-150dpi.jpg", true, false},
        {"gray-progressive-16x16.jpg", true, true},
        {"cmyk-adobe-16x16.jpg", false, false},
        {"progressive-noninterleaved-32x16.jpg", false, true},
    };
    for (const Row &r : rows)
    {
        std::string file = Fixture(r.file);
        std::string dflt = Page(std::string("default-") + r.file, file, "");
        std::string pass = Page(std::string("pass-") + r.file, file, "passthrough=true");
        std::string a = Extracted(dflt), b = Extracted(pass);
        EXPECT_EQ(a != b, r.differs) << r.file;
        std::string ma = Markers("a.jpg", a), mb = Markers("b.jpg", b);
        // the default stream is one sequential frame, without the file's Exif segment
        EXPECT_NE(ma.find("Start Of Frame 0xc"), std::string::npos) << ma;
        EXPECT_EQ(ma.find("Start Of Frame 0xc2"), std::string::npos) << r.file << ": " << ma;
        EXPECT_EQ(ma.find("Exif"), std::string::npos) << r.file;
        if (r.differs)
        {
            // pass-through keeps the file's coding and its segments (jpegoptimize drops
            // only APPn other than APP1 and Adobe, and COM)
            EXPECT_EQ(mb.find("Start Of Frame 0xc2") != std::string::npos, r.progressive)
                << r.file << ": " << mb;
            std::string orig = ReadFile(file);
            EXPECT_EQ(b == orig, orig.find("Exif") != std::string::npos) << r.file;
        }
        std::string ra = Rendered(dflt), rb = Rendered(pass);
        ASSERT_GT(ra.size(), 1000u) << ra;
        EXPECT_TRUE(ra == rb) << r.file << ": pdftoppm renders the two differently";
        EXPECT_NE(ImageDicts(dflt).at(0).find("/Filter/DCTDecode"), std::string::npos);
    }
    // the same holds for the load driver's own default as for passthrough=false
    std::string f = Fixture("exif-orient6-150dpi.jpg");
    EXPECT_EQ(Extracted(Page("false", f, "passthrough=false")), Extracted(Page("dflt", f, "")));
}

// Junk before the start marker does not stop the default: the transcoder reads from the
// marker on, as pass-through copies from it, and the stream is the clean file's.
TEST_F(JpegDefault, JunkBeforeStartMarkerIsSkipped)
{
    std::string junk = Page("junk", Fixture("junk100-32x16.jpg"), "");
    std::string clean = Page("clean", Fixture("rgb-32x16.jpg"), "");
    std::string a = Extracted(junk);
    EXPECT_EQ(0, a.compare(0, 2, "\xFF\xD8"));
    EXPECT_TRUE(a == Extracted(clean));
    EXPECT_TRUE(Rendered(junk) == Rendered(clean));
}

// A CMYK page of A4 at 600 dpi has more coefficients than the transcoder holds: it passes
// through as it stands, with the Decode array of Adobe CMYK, and renders cyan where the
// file is; a smaller one of the same kind is transcoded.
TEST_F(JpegDefault, LargeCmykPassesThrough)
{
    struct Row
    {
        int w, h;
        bool copied; // the stream is the file from SOI on
    } rows[] = {
        {4961, 7016, true},
        {1240, 1754, false},
    };
    for (const Row &r : rows)
    {
        std::string name = std::to_string(r.w) + "x" + std::to_string(r.h);
        std::string jpg = Path("cmyk-" + name + ".jpg");
        // stored inverted as Photoshop does: the left half full cyan, the right half no ink
        ASSERT_TRUE(WriteCmykJpeg(jpg, r.w, r.h, 20, [&](int, unsigned char *row) {
            for (int x = 0; x < r.w; ++x)
            {
                row[4 * x] = x < r.w / 2 ? 0 : 255;
                row[4 * x + 1] = row[4 * x + 2] = row[4 * x + 3] = 255;
            }
        }));
        std::string pdf = Page("cmyk-" + name, jpg, "");
        std::string d = ImageDicts(pdf).at(0);
        EXPECT_NE(d.find("/Width " + std::to_string(r.w) + "/Height " + std::to_string(r.h)),
                  std::string::npos)
            << d;
        EXPECT_NE(d.find("/ColorSpace/DeviceCMYK/Decode[1 0 1 0 1 0 1 0]"), std::string::npos) << d;
        std::string file = ReadFile(jpg), got = Extracted(pdf);
        EXPECT_EQ(got == file, r.copied) << name;
        // transcoding drops the APP1 segment, pass-through keeps it
        EXPECT_EQ(got.find("vellox test segment") != std::string::npos, r.copied) << name;
        std::string m = Markers("m.jpg", got);
        EXPECT_NE(m.find("Adobe APP14 marker"), std::string::npos) << m;
        // the image fills 283 x 400 points at (50, 300): left cyan, right white
        int w = 0, h = 0;
        std::vector<unsigned char> px = GrayPixels(pdf, 20, &w, &h);
        ASSERT_EQ(w, 166) << name;
        auto at = [&](double x, double y) {
            return px[static_cast<size_t>((h - 1 - static_cast<int>(y * 20 / 72)) * w +
                                          static_cast<int>(x * 20 / 72))];
        };
        EXPECT_LT(at(100, 500), 220) << name << ": cyan";
        EXPECT_GT(at(300, 500), 240) << name << ": no ink";
    }
}

// A file that claims far more blocks than its data can hold (a 32 x 16 picture whose frame
// header says 2000 x 2000, 24 MB of coefficients from 803 bytes) passes through instead of
// making libjpeg take memory out of proportion to the file.
TEST_F(JpegDefault, SparseFilePassesThrough)
{
    std::string d = ReadFile(Fixture("rgb-32x16.jpg"));
    ASSERT_EQ(d.substr(158, 2), "\xff\xc0");
    d[163] = d[165] = 0x07;
    d[164] = d[166] = static_cast<char>(0xD0);
    std::string f = DataFile("claims-2000x2000.jpg", d);
    std::string dflt = Page("sparse", f, ""), pass = Page("sparse-pass", f, "passthrough=true");
    EXPECT_EQ(Extracted(dflt), Extracted(pass));
    EXPECT_NE(ImageDicts(dflt).at(0).find("/Width 2000/Height 2000"), std::string::npos);
}

} // namespace
} // namespace vtest
