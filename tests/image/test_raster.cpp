// GIF and BMP images, decoded by our own readers: pixels poppler renders are compared with
// ImageMagick's decoding of the same file; colour spaces, masks and the refusals of damaged
// and hostile files.
#include "image_test_util.h"

#include "../color/icc_test_util.h"

#include <chrono>

namespace vtest
{
namespace
{

// Fixtures made by tools/make_raster_fixtures.py.
std::string Fixture(const std::string &name)
{
    // The name is joined on as it stands, with no check that the file exists, so a reference can
    // carry ImageMagick's frame suffix, as "gif8-two-images.gif[1]" does.
    return std::string(VELLOX_FIXTURES) + "/image/" + name;
}

// Two ways to load an image: Page() for files that must be accepted, giving back a PDF whose
// dictionaries and pixels the tests examine, and LoadErrnum() for files that must be refused,
// giving back the error number.
struct RasterImage : ImageTest
{
    // A page of w x h units with the image drawn at one unit per pixel; "" when the load
    // failed.
    std::string Page(const std::string &file, const std::string &opts, int w, int h,
                     const std::string &docopts = "")
    {
        // The options are part of the file name, so one fixture loaded with different options gets
        // a PDF for each. Document options are not part of it: two calls that differ only in
        // `docopts` write the same path. Braces and equals signs from the options end up in the
        // name, which is why the shell command below quotes it.
        last_path = Path(file + opts + ".pdf");
        // The handle is looked at only in the return statement, so mutool also runs after a failed
        // load.
        int im = FitPage(last_path, "auto", Fixture(file), opts, docopts, w, h);
        // MuPDF draws the page without a complaint
        std::string out;
        // EXPECT and not ASSERT: GoogleTest's fatal assertions return without a value and do not
        // compile in a function that returns a string. A failure here marks the test as failed,
        // but the caller still gets its path.
        EXPECT_EQ(RunCommand("mutool draw -q -o " + ShellQuote(last_path + ".png") + " " +
                                 ShellQuote(last_path),
                             &out),
                  0);
        // The exit status alone does not settle it; the captured output must not contain the word
        // "error" either.
        EXPECT_EQ(out.find("error"), std::string::npos) << file << ": " << out;
        // Callers have to test for the empty string before they pass the path on to other tools.
        return im >= 0 ? last_path : "";
    }

    // The error number and message of loading `bytes` (written to a file) or a fixture.
    int LoadErrnum(const std::string &file, const std::string &opts, std::string *msg,
                   const std::string &docopts = "")
    {
        // errorpolicy=exception turns a failed load into an exception that carries number and
        // message; otherwise the load would just return -1.
        const char *o = Keep(opts + " errorpolicy=exception");
        // PDF/X needs an output intent before the first page; PDF/A gets an RGB one
        bool pdfx = docopts.find("pdfx") != std::string::npos;
        // Both searches look for the lower-case option name, which a value such as PDF/A-2b does
        // not contain. Should a caller name both standards, the PDF/X branch below wins because it
        // is tested first.
        bool pdfa = docopts.find("pdfa") != std::string::npos;
        const std::string intent = TempPath("raster-cmyk.icc");
        return Errnum(
            [&]
            {
                PDF_begin_document(p, "", 0, docopts.c_str());
                if (pdfx)
                    icc::LoadCmykOutputIntent(p, intent);
                else if (pdfa)
                    PDF_load_iccprofile(p, "sRGB", 0, "usage=outputintent");
                PDF_begin_page_ext(p, 595, 842, "");
                // With type "auto" the library picks the reader from the file, so an expected
                // error number also depends on the format being recognised: the damaged "GIF88a"
                // signature must still end in the GIF reader's own message.
                Load("auto", file, o);
                PDF_end_page_ext(p, "");
                PDF_end_document(p, "");
            },
            msg);
    }
};

// Every depth and compression renders as ImageMagick decodes the file: indices under an
// Indexed space of the file's table, deeper pixels as 8-bit RGB, bottom-up and top-down rows
// the right way up.
TEST_F(RasterImage, PixelsOfEveryKind)
{
    // Each row is checked three ways: the rendered pixels against ImageMagick, a piece of the
    // image dictionary, and the colour name that pdfimages reports.
    struct Row
    {
        const char *file;
        const char *reference; // the file ImageMagick reads, when not the fixture itself
        // Largest value WorstRgbDifference() may return; 0 asks for identical pixels.
        int tolerance;
        // Text that must occur in the dictionary. Where it runs on into the next key, as in
        // "/BitsPerComponent 1/ColorSpace", it pins the whole number, so a depth of 16 would not
        // pass for 1.
        const char *dict_has;
        const char *pdfimages_color; // column "color" of pdfimages -list
    } rows[] = {
        {"gif4-10x5.gif", "", 0, "/BitsPerComponent 8/ColorSpace", "index"},
        {"gif8-interlaced.gif", "", 0, "/BitsPerComponent 8", "index"},
        {"gif8-transparent5.gif", "", 0, "/Mask[5 5]", "index"},
        {"gif256-plasma-120x90.gif", "", 0, "/BitsPerComponent 8", "index"},
        {"bmp1-10x5.bmp", "", 0, "/BitsPerComponent 1/ColorSpace", "index"},
        {"bmp2-10x5.bmp", "bmp2-10x5.ppm", 0, "/BitsPerComponent 2/ColorSpace", "index"},
        {"bmp4-10x5.bmp", "", 0, "/BitsPerComponent 4/ColorSpace", "index"},
        {"bmp8-10x5.bmp", "", 0, "/BitsPerComponent 8/ColorSpace", "index"},
        {"bmp8-os2-10x5.bmp", "", 0, "/BitsPerComponent 8/ColorSpace", "index"},
        {"bmp8-rle-delta-10x5.bmp", "", 0, "/BitsPerComponent 8/ColorSpace", "index"},
        {"bmp4-rle-10x5.bmp", "", 0, "/BitsPerComponent 4/ColorSpace", "index"},
        {"im-rle8-10x5.bmp", "", 0, "/BitsPerComponent 8/ColorSpace", "index"},
        {"bmp24-10x5.bmp", "", 0, "/BitsPerComponent 8/ColorSpace/DeviceRGB", "rgb"},
        {"bmp24-topdown-10x5.bmp", "", 0, "/ColorSpace/DeviceRGB", "rgb"},
        {"im-bmp2-10x5.bmp", "", 0, "/ColorSpace/DeviceRGB", "rgb"},
        {"im-bmp3-10x5.bmp", "", 0, "/ColorSpace/DeviceRGB", "rgb"},
        {"bmp32-10x5.bmp", "", 0, "/ColorSpace/DeviceRGB", "rgb"},
        {"bmp32-fields-10x5.bmp", "", 0, "/ColorSpace/DeviceRGB", "rgb"},
        // 5 and 6 bits scaled to 8 round differently
        {"bmp16-555-10x5.bmp", "", 8, "/ColorSpace/DeviceRGB", "rgb"},
        {"bmp16-565-10x5.bmp", "", 8, "/ColorSpace/DeviceRGB", "rgb"},
    };
    for (const Row &r : rows)
    {
        // The size is taken from the file name: the plasma fixture is 120 x 90, the other rows are
        // 10 x 5. A new fixture of another size needs a case here, since Page() and the comparison
        // both rely on w and h.
        bool big = std::string(r.file).find("120x90") != std::string::npos;
        int w = big ? 120 : 10, h = big ? 90 : 5;
        std::string pdf = Page(r.file, "", w, h);
        ASSERT_FALSE(pdf.empty()) << r.file;
        std::string ref = Fixture(*r.reference ? r.reference : r.file);
        int worst = WorstRgbDifference(pdf, ref, w, h);
        // A negative result has to fail as well; tested against the tolerance alone it would pass
        // as a very small difference.
        EXPECT_TRUE(worst >= 0 && worst <= r.tolerance) << r.file << ": " << worst;
        std::vector<std::string> dicts = ImageDicts(pdf);
        // Exactly one image: transparency of a GIF has to be expressed by the /Mask key of the
        // image itself, not by a second mask image.
        ASSERT_EQ(dicts.size(), 1u) << r.file;
        EXPECT_NE(dicts[0].find(r.dict_has), std::string::npos) << r.file << ": " << dicts[0];
        std::vector<std::string> list = ImageList(pdf);
        ASSERT_EQ(list.size(), 1u) << r.file;
        // pdfimages -list prints page, num, type, width, height and color first, so index 5 is the
        // colour column.
        EXPECT_EQ(Words(list[0])[5], r.pdfimages_color) << r.file;
    }
}

// The colour table becomes an Indexed space of its own size (hival 3 for four colours),
// whatever the bit depth of the samples.
TEST_F(RasterImage, IndexedSpaceOfTheTable)
{
    // The number in the array is the highest index, one less than the number of entries. The GIF's
    // samples are written with 8 bits, yet its four colours must give 3 and not 255; the two
    // colours of the 1-bit BMP give 1. The blank after the number keeps 3 from matching 31.
    std::string pdf = Page("gif4-10x5.gif", "", 10, 5);
    std::string raw = ReadFile(pdf);
    EXPECT_NE(raw.find("[/Indexed/DeviceRGB 3 "), std::string::npos);
    pdf = Page("bmp1-10x5.bmp", "", 10, 5);
    raw = ReadFile(pdf);
    EXPECT_NE(raw.find("[/Indexed/DeviceRGB 1 "), std::string::npos);
}

// The graphic control extension that masks a colour applies to the image after it only;
// ignoremask drops it; page selects the image.
TEST_F(RasterImage, GifPagesAndColorKey)
{
    // The `page` option counts images from 1, ImageMagick's frame suffix from 0: page=2 is
    // compared with frame [1].
    struct Row
    {
        const char *why;
        const char *file;
        const char *opts;
        // When empty, the pixel comparison is skipped and only the dictionary is checked.
        const char *reference;
        bool masked;
    } rows[] = {
        {"key of image 1", "gif8-two-images.gif", "", "gif8-two-images.gif[0]", true},
        {"image 2 has no extension", "gif8-two-images.gif", "page=2", "gif8-two-images.gif[1]",
         false},
        {"ignoremask", "gif8-transparent5.gif", "ignoremask", "", false},
    };
    for (const Row &r : rows)
    {
        std::string pdf = Page(r.file, r.opts, 10, 5);
        ASSERT_FALSE(pdf.empty()) << r.why;
        std::vector<std::string> dicts = ImageDicts(pdf);
        ASSERT_EQ(dicts.size(), 1u) << r.why;
        // Tested in both directions: the key has to be there when `masked` is true and missing
        // when it is false, so a colour key leaking from image 1 into image 2 shows up.
        EXPECT_EQ(dicts[0].find("/Mask[5 5]") != std::string::npos, r.masked) << r.why << dicts[0];
        if (*r.reference)
        {
            EXPECT_EQ(WorstRgbDifference(pdf, Fixture(r.reference), 10, 5), 0) << r.why;
        }
    }
}

// A pixel aspect byte gives only the ratio of a pixel's sides; 49 is square.
TEST_F(RasterImage, GifAspectRatio)
{
    DrawPage("pixel-ratio", [&] {
        // GIF defines the ratio as (byte + 15) / 64, so 49 gives 64 / 64 = 1.
        const std::string path = Fixture("gif4-pixelratio49.gif");
        int im = Load("gif", path, "");
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        // Negative values stand for a ratio without an absolute resolution: -1 and -1 mean square
        // pixels of unknown size.
        EXPECT_EQ(PDF_info_image(p, im, "resx", ""), -1);
        EXPECT_EQ(PDF_info_image(p, im, "resy", ""), -1);
        const std::string bmp = Fixture("bmp24-10x5.bmp");
        im = Load("bmp", bmp, "");
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        // The BMP header, in contrast, holds pixels per metre, which gives a real resolution: 2835
        // x 0.0254 = 72.009 dpi.
        EXPECT_NEAR(PDF_info_image(p, im, "resx", ""), 72.009, 1e-3);
    });
}

// Options that change the colour space: colorize keeps the indices as tints, iccprofile
// must match the components, mask refuses colour pixels.
TEST_F(RasterImage, ColorOptions)
{
    // An ASSERT inside the lambda leaves only the lambda. The test function itself goes on after
    // DrawPage(), so the number of dictionaries is asserted again below.
    std::string pdf = DrawPage("colorize", [&] {
        int spot = PDF_makespotcolor(p, "Raster Spot", 0);
        ASSERT_GE(spot, 0) << PDF_get_errmsg(p);
        const std::string path = Fixture("bmp8-10x5.bmp");
        // The spot colour handle goes into the option list as decimal text.
        const char *o = Keep("colorize=" + std::to_string(spot));
        int im = Load("bmp", path, o);
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        PDF_fit_image(p, im, 0, 0, "");
    });
    std::vector<std::string> dicts = ImageDicts(pdf);
    ASSERT_EQ(dicts.size(), 1u);
    // The table's RGB colours must be gone: the 8-bit indices are now amounts of the spot colour,
    // and pdfimages reports such a Separation space as "sep".
    EXPECT_EQ(dicts[0].find("/Indexed"), std::string::npos) << dicts[0];
    EXPECT_NE(ToolOutput("pdfimages -list", pdf).find("sep"), std::string::npos);
}

// Most damaged files are made here by changing a few bytes of a good fixture, so that one field at
// a time is wrong. Each load must give the expected number, the exact message where one is listed,
// and do so quickly.
TEST_F(RasterImage, Errors)
{
    std::string gif88 = ReadFile(Fixture("gif4-10x5.gif"));
    // Index 4 is the second digit of the version in the signature, which then reads "GIF88a".
    gif88[4] = '8';
    // 13 bytes are the signature and the logical screen descriptor, 12 more the four colours of
    // three bytes each. The semicolon is GIF's trailer byte, so the file ends properly but holds
    // no image.
    std::string noimage = ReadFile(Fixture("gif4-10x5.gif")).substr(0, 13 + 12) + ";";
    // 16 bytes leave 3 after the 13 of the header: one colour of the four that the table
    // announces.
    std::string gifshortmap = ReadFile(Fixture("gif4-10x5.gif")).substr(0, 16);
    std::string bmp24 = ReadFile(Fixture("bmp24-10x5.bmp"));
    std::string rle24 = bmp24;
    // The info header starts at byte 14 and its compression field 16 bytes later, at 30. The value
    // 1 is RLE8, which is defined for 8-bit pixels only.
    rle24[30] = 1;
    // A row of ten 24-bit pixels is 30 bytes, padded to 32, so 40 missing bytes take away one
    // whole row and part of another.
    std::string cut = bmp24.substr(0, bmp24.size() - 40);
    std::string bpp3 = bmp24;
    // Byte 28 is the low byte of the bits per pixel, 14 bytes into the info header.
    bpp3[28] = 3;
    std::string rle = ReadFile(Fixture("bmp8-rle-delta-10x5.bmp"));
    // an absolute run of 200 pixels in the last bytes
    std::string rlelong = rle.substr(0, rle.size() - 4) + std::string("\0\xC8\1\2", 4);
    struct Row
    {
        const char *why;
        // A full path, since some rows name a fixture and others a file that DataFile() has just
        // written.
        std::string file;
        const char *opts;
        int errnum;
        // Empty when only the error number is checked.
        std::string msg;
    } rows[] = {
        {"GIF88a", DataFile("gif88a.gif", gif88), "", 1054,
         "'" + Path("gif88a.gif") + "' does not appear to be a GIF file"},
        {"page 2 of one image", Fixture("gif4-10x5.gif"), "page=2", 2402,
         "Requested page 2 in GIF image '" + Fixture("gif4-10x5.gif") + "' not found"},
        {"no image at all", DataFile("noimage.gif", noimage), "", 2400,
         "Corrupt GIF image file '" + Path("noimage.gif") + "'"},
        {"4.29e9 pixels", Fixture("bomb-gif-65535x65535.gif"), "", 2401, ""},
        {"1.07e9 pixels from 29 bytes", Fixture("bomb-gif-32767x32767.gif"), "", 2400, ""},
        {"first code after a clear code no literal", Fixture("gif-lzw-first-code-7.gif"), "", 2400, ""},
        {"colour map cut short", DataFile("gifmap.gif", gifshortmap), "", 2410,
         "Couldn't read colormap in image '" + Path("gifmap.gif") + "'"},
        {"BMP version 5 header", Fixture("im-bmp5-10x5.bmp"), "", 2444,
         "Version of BMP image file '" + Fixture("im-bmp5-10x5.bmp") + "' not supported"},
        {"RLE8 with 24 bits", DataFile("rle24.bmp", rle24), "", 2446,
         "Compression in BMP image file '" + Path("rle24.bmp") + "' not supported"},
        {"rows past the end", DataFile("cut.bmp", cut), "", 2400,
         "Corrupt BMP image file '" + Path("cut.bmp") + "'"},
        {"100000 rows in 60 bytes", Fixture("bomb-bmp-100000-rows.bmp"), "", 2400, ""},
        {"a 4 GiB row", Fixture("bomb-bmp-row-4gib.bmp"), "", 2401, ""},
        {"900 MB of RLE8 pixels from 40 bytes", Fixture("bomb-bmp-rle-30000x30000.bmp"), "", 2400,
         ""},
        {"3 bits per pixel", DataFile("bpp3.bmp", bpp3), "", 2400, ""},
        {"absolute run past the data", DataFile("rlelong.bmp", rlelong), "", 2400, ""},
        {"mask of RGB pixels", Fixture("bmp24-10x5.bmp"), "mask", 2406, ""},
    };
    for (const Row &r : rows)
    {
        std::string msg;
        // The steady clock cannot jump when the system time is changed, so the limit below
        // measures only the load.
        auto start = std::chrono::steady_clock::now();
        int errnum = LoadErrnum(r.file, r.opts, &msg);
        EXPECT_EQ(errnum, r.errnum) << r.why << ": " << msg;
        if (!r.msg.empty())
        {
            EXPECT_EQ(msg, r.msg) << r.why;
        }
        // the bombs are refused before anything the size of their claims is touched
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << r.why;
    }
}

// A Windows BMP of one row (bottom-up) with a table of `colors` gray entries.
std::string OneRowBmp(int width, int bpp, int compression, const std::string &pixels, int colors,
                      const std::string &masks = "")
{
    // Writes the low `n` bytes of `v`, lowest first, as BMP stores its numbers: le(54, 4) gives 36
    // 00 00 00 in hexadecimal. `n` must not exceed 4, or the shift would reach the width of the
    // type.
    auto le = [](unsigned v, int n)
    {
        std::string b;
        for (int i = 0; i < n; ++i)
            b += static_cast<char>((v >> (8 * i)) & 0xFF);
        return b;
    };
    // An entry is blue, green, red and a zero byte. Entry 5 is 05 05 05 00, a gray equal to its
    // index.
    std::string table;
    for (int i = 0; i < colors; ++i)
        table += std::string(3, static_cast<char>(i)) + '\0';
    // 14 bytes of file header and 40 of info header make 54. Masks and table stand between the
    // headers and the pixels: eight colours give 54 + 32 = 86, three channel masks without a table
    // 54 + 12 = 66.
    unsigned offset = static_cast<unsigned>(54 + masks.size() + table.size());
    // The fields follow in file order, and the positive height of 1 marks rows stored bottom-up.
    // The pixels are appended as given: uncompressed rows have to arrive already padded to a
    // multiple of four bytes, as the 16- and 32-bit rows below do with exactly four.
    return "BM" + le(offset + static_cast<unsigned>(pixels.size()), 4) + le(0, 4) + le(offset, 4) +
           le(40, 4) + le(static_cast<unsigned>(width), 4) + le(1, 4) + le(1, 2) +
           le(static_cast<unsigned>(bpp), 2) + le(static_cast<unsigned>(compression), 4) +
           le(static_cast<unsigned>(pixels.size()), 4) + le(0, 4) + le(0, 4) +
           le(static_cast<unsigned>(colors), 4) + le(0, 4) + masks + table + pixels;
}

// The decoded samples byte for byte: channel scaling of 16- and 32-bit pixels, RLE runs of
// both depths, escapes and deltas.
TEST_F(RasterImage, BmpSamplesExact)
{
    // The RLE rows in numbers: 03 12 writes three pixels 1, 2, 1, which pack into 12 10 with the
    // unset fourth pixel as 0. In the last row 00 03 copies 1, 2, 3 and skips a padding byte, the
    // delta 00 02 02 00 moves two pixels right to column 5, and 02 07 writes two sevens there,
    // leaving columns 3, 4 and 7 at 0.
    struct Row
    {
        const char *why;
        // Every literal with zero bytes in it is given an explicit length; otherwise it would be
        // cut at the first of them.
        std::string bmp;
        // The bytes expected at the start of the image stream. For the masked 32-bit pixel, 30 20
        // 10 00 reads as 0x00102030, from which the masks take red 10, green 20 and blue 30.
        std::string samples;
    } rows[] = {
        {"16 bits, 5 bits a channel: 31 is 255, 1 is 8",
         OneRowBmp(2, 16, 0, std::string("\xFF\x7F\x21\x04", 4), 0),
         std::string("\xFF\xFF\xFF\x08\x08\x08", 6)},
        {"32 bits with masks of the default layout",
         OneRowBmp(1, 32, 3, std::string("\x30\x20\x10\x00", 4), 0,
                   std::string("\0\0\xFF\0\0\xFF\0\0\xFF\0\0\0", 12)),
         std::string("\x10\x20\x30", 3)},
        {"32 bits, a full-width mask does not overflow",
         OneRowBmp(1, 32, 3, std::string("\xFF\xFF\xFF\xFF", 4), 0,
                   std::string("\xFF\xFF\xFF\xFF\0\0\0\0\0\0\0\0", 12)),
         std::string("\xFF\0\0", 3)},
        {"RLE8 run and end of line", OneRowBmp(4, 8, 1, std::string("\x03\x05\x00\x00", 4), 8),
         std::string("\x05\x05\x05\x00", 4)},
        {"RLE4 run alternates the halves", OneRowBmp(4, 4, 2, std::string("\x03\x12\x00\x01", 4), 8),
         std::string("\x12\x10", 2)},
        {"RLE8 absolute run with padding, then a delta in the row",
         OneRowBmp(8, 8, 1, std::string("\x00\x03\x01\x02\x03\x00\x00\x02\x02\x00\x02\x07\x00\x01", 14), 8),
         std::string("\x01\x02\x03\x00\x00\x07\x07\x00", 8)},
    };
    for (const Row &r : rows)
    {
        // The rows reuse one BMP and one PDF name, so each result has to be read before the next
        // row overwrites it.
        const std::string file = DataFile("exact.bmp", r.bmp);
        std::string pdf = DrawPage("exact", [&] {
            int im = Load("bmp", file, "");
            ASSERT_GE(im, 0) << r.why << ": " << PDF_get_errmsg(p);
            PDF_fit_image(p, im, 0, 0, "");
        });
        std::string raw = ReadFile(pdf);
        // The first "stream" after the image's own dictionary is the one wanted; a search from the
        // start of the file could hit the page content instead.
        size_t d = raw.find("/Subtype/Image");
        ASSERT_NE(d, std::string::npos) << r.why;
        size_t st = raw.find("stream\n", d);
        ASSERT_NE(st, std::string::npos) << r.why;
        // 7 is the length of "stream" and its line feed. The comparison depends on the stream
        // being written without a filter, and it covers only as many bytes as are expected.
        EXPECT_EQ(raw.substr(st + 7, r.samples.size()), r.samples) << r.why;
    }
}

// Masks: an indexed BMP of one bit is a stencil mask, deeper indices a soft mask (from PDF 1.4),
// in PDF 1.3 refused.
TEST_F(RasterImage, MaskOption)
{
    std::string pdf = Page("bmp1-10x5.bmp", "mask", 10, 5);
    std::vector<std::string> dicts = ImageDicts(pdf);
    ASSERT_EQ(dicts.size(), 1u);
    EXPECT_NE(dicts[0].find("/ImageMask true"), std::string::npos) << dicts[0];
    std::string msg;
    const std::string gif = Fixture("gif4-10x5.gif");
    // The same GIF is refused for PDF 1.3 and accepted just below without that limit, so the PDF
    // version alone makes the difference.
    EXPECT_EQ(LoadErrnum(gif, "mask", &msg, "compatibility=1.3"), 2408) << msg;
    pdf = Page("gif4-10x5.gif", "mask", 10, 5);
    dicts = ImageDicts(pdf);
    ASSERT_EQ(dicts.size(), 1u);
    // Used as a soft mask, the indices lose their colour table and are read as gray values. Four
    // colours do not make the GIF a stencil, because its samples are written with 8 bits.
    EXPECT_NE(dicts[0].find("/ColorSpace/DeviceGray"), std::string::npos) << dicts[0];
}

} // namespace
} // namespace vtest

namespace vtest
{
namespace
{

// JPEG 2000: the whole file is the stream; what a JP2 file says of itself is not repeated.
TEST_F(RasterImage, JpxPassesThroughWhole)
{
    // One text must be in the dictionary and one must not. The raw code stream (.j2k) has no boxes
    // to describe its colours, so it is the row for which /ColorSpace has to be written.
    struct Row
    {
        const char *file;
        const char *opts;
        const char *dict_has;
        const char *dict_lacks;
    } rows[] = {
        {"jpx-rgb-10x5.jp2", "", "/Filter/JPXDecode", "/ColorSpace"},
        {"jpx-brand-jpx.jp2", "", "/Filter/JPXDecode", "/BitsPerComponent"},
        {"jpx-rgba-cdef-10x5.jp2", "", "/SMaskInData 1", "/ColorSpace"},
        {"jpx-rgba-cdef-10x5.jp2", "ignoremask", "/Filter/JPXDecode", "/SMaskInData"},
        {"jpx-rgb-10x5.j2k", "", "/ColorSpace/DeviceRGB", "/BitsPerComponent"},
        {"jpx-enumcs12.jp2", "", "/Filter/JPXDecode", "/ColorSpace"},
        // the data carry their own colour model: no stencil mask, no DeviceGray
        {"jpx-rgb-10x5.jp2", "mask", "/Filter/JPXDecode", "/ImageMask"},
        {"jpx-rgb-10x5.jp2", "mask", "/Filter/JPXDecode", "/ColorSpace"},
    };
    for (const Row &r : rows)
    {
        std::string pdf = Page(r.file, r.opts, 10, 5);
        ASSERT_FALSE(pdf.empty()) << r.file;
        std::vector<std::string> dicts = ImageDicts(pdf);
        ASSERT_EQ(dicts.size(), 1u) << r.file;
        EXPECT_NE(dicts[0].find(r.dict_has), std::string::npos) << r.file << ": " << dicts[0];
        EXPECT_EQ(dicts[0].find(r.dict_lacks), std::string::npos) << r.file << ": " << dicts[0];
        // pdfimages writes the stream as it stands: the file itself
        std::string out;
        // With -jp2 pdfimages saves JPX streams undecoded, numbered from 000. The extension is
        // .jp2 even when the fixture was a .j2k.
        ASSERT_EQ(RunCommand("pdfimages -jp2 " + ShellQuote(pdf) + " " + ShellQuote(pdf + ".x"), &out), 0);
        EXPECT_EQ(ReadFile(pdf + ".x-000.jp2"), ReadFile(Fixture(r.file))) << r.file;
    }
    // poppler decodes what OpenJPEG decodes
    std::string pdf = Page("jpx-rgb-10x5.jp2", "", 10, 5);
    // The reference is a PPM already decoded, and the pixels must match it exactly.
    EXPECT_EQ(WorstRgbDifference(pdf, Fixture("jpx-rgb-10x5.ppm"), 10, 5), 0);
}

// With keepxmp the XMP packet of a uuid box becomes the image's metadata; without, it is
// not read.
TEST_F(RasterImage, JpxMetadata)
{
    std::string pdf = Page("jpx-xmp-10x5.jp2", "metadata={keepxmp=true}", 10, 5);
    ASSERT_FALSE(pdf.empty());
    std::vector<std::string> dicts = ImageDicts(pdf);
    ASSERT_EQ(dicts.size(), 1u);
    // The image's own dictionary is searched and not the whole file, so metadata belonging to the
    // document cannot satisfy the check.
    EXPECT_NE(dicts[0].find("/Metadata "), std::string::npos) << dicts[0];
    std::string raw = ReadFile(pdf);
    // If the start is not found, the search for the end begins at npos and fails as well; the two
    // asserts then stop the test before substr() uses either position.
    size_t a = raw.find("<?xpacket begin"), b = raw.find("<?xpacket end", a);
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    // The packet runs up to and including the "?>" that closes its end marker, hence the 2 added
    // to that position.
    std::string packet = raw.substr(a, raw.find("?>", b) + 2 - a);
    EXPECT_NE(packet.find("Raster XMP title"), std::string::npos);
    std::string out;
    // xmllint fails on anything that is not well-formed, which would expose a packet cut short or
    // with foreign bytes in it.
    EXPECT_EQ(RunCommand("xmllint --noout " + ShellQuote(DataFile("jpx.xmp", packet)), &out), 0) << out;

    pdf = Page("jpx-xmp-10x5.jp2", "", 10, 5);
    ASSERT_FALSE(pdf.empty());
    // No size is asserted here; at() throws on an empty list where [0] would be undefined.
    EXPECT_EQ(ImageDicts(pdf).at(0).find("/Metadata"), std::string::npos);
}

// CMYK data name no colour space, so each placement repeats the check of DeviceCMYK: admitted
// on a page with a default CMYK space, refused on one without.
TEST_F(RasterImage, JpxCmykPlacement)
{
    const std::string cmyk = TempPath("jpx-default-cmyk.icc");
    ASSERT_TRUE(icc::WriteCmykProfile(cmyk));
    const std::string path = Fixture("jpx-enumcs12.jp2");
    std::string msg;
    int errnum = Errnum(
        [&]
        {
            // Under PDF/A-2b with an RGB output intent, CMYK data are allowed only where a default
            // CMYK space covers them.
            PDF_begin_document(p, "", 0, "pdfa=PDF/A-2b");
            PDF_load_iccprofile(p, "sRGB", 0, "usage=outputintent");
            int h = PDF_load_iccprofile(p, cmyk.c_str(), 0, "");
            char opt[64];
            snprintf(opt, sizeof opt, "defaultcmyk=%d", h);
            // The default space belongs to this page alone. The load has to come after it: the
            // check also runs at load time, and JpxErrors shows this fixture refused with the same
            // 3324 when the page has no default.
            PDF_begin_page_ext(p, 100, 100, opt);
            int im = Load("jpeg2000", path, "errorpolicy=exception");
            PDF_fit_image(p, im, 0, 0, "");
            PDF_end_page_ext(p, "");
            // The second page uses the same image handle but names no default space, so the
            // placement has to be refused although the load and the first placement were admitted.
            PDF_begin_page_ext(p, 100, 100, "");
            PDF_fit_image(p, im, 0, 0, "");
        },
        &msg);
    EXPECT_EQ(errnum, 3324) << msg;
}

// Capture resolution in pixels per metre with a signed decimal exponent, divided as a
// fraction; a zero denominator gives none.
TEST_F(RasterImage, JpxResolution)
{
    struct Row
    {
        const char *file;
        // Pixels per metre times 0.0254. 28346 with exponent -1 is 2834.6 and gives 71.99884; 7 /
        // 2 with exponent 4 is 35000 and gives 889. The raw code stream, without a resolution box,
        // reports -1.
        double dpi;
    } rows[] = {
        {"jpx-resc-2835.jp2", 72.009},
        {"jpx-resc-28346-e-1.jp2", 71.99884},
        {"jpx-resc-7-2-e4.jp2", 889.0},
        {"jpx-resc-denominator-0.jp2", 0},
        {"jpx-rgb-10x5.j2k", -1},
    };
    for (const Row &r : rows)
        DrawPage("res", [&] {
            const std::string path = Fixture(r.file);
            // infomode is enough, because the image is only queried and not placed on the page.
            int im = Load("jpeg2000", path, "infomode");
            ASSERT_GE(im, 0) << PDF_get_errmsg(p);
            // The margin is narrow on purpose of the fraction: rounding 2834.6 to 2835 would give
            // 72.009, about 0.01 off, and fail.
            EXPECT_NEAR(PDF_info_image(p, im, "resx", ""), r.dpi, 1e-4) << r.file;
            EXPECT_NEAR(PDF_info_image(p, im, "resy", ""), r.dpi, 1e-4) << r.file;
        });
}

// Three groups of refusals: file structure, the stricter rules of PDF/A and PDF/X, and options or
// PDF versions that do not suit the data.
TEST_F(RasterImage, JpxErrors)
{
    struct Row
    {
        const char *why;
        const char *file;
        const char *opts;
        // Some fixtures are refused only because of these: jpx-enumcs12.jp2 and jpx-rgb-10x5.j2k
        // load without them in JpxPassesThroughWhole. The standard also decides the number:
        // jpx-two-colr.jp2 gives 3352 under PDF/A-2b and 2786 under PDF/X-4.
        const char *docopts;
        int errnum;
        std::string msg;
    } rows[] = {
        {"compound image", "jpx-brand-jpm.jp2", "", "", 2498,
         "Compound JPEG2000 (JPM) image file '" + Fixture("jpx-brand-jpm.jp2") + "' not supported"},
        {"other brand", "jpx-brand-mjp2.jp2", "", "", 2494,
         "JPEG2000 flavor in image file '" + Fixture("jpx-brand-mjp2.jp2") + "' not supported"},
        {"box above 4 GiB", "jpx-xlbox-5gib.jp2", "", "", 2494, ""},
        {"compression type 6", "jpx-c6.jp2", "", "", 2494, ""},
        {"EnumCS 19", "jpx-enumcs19.jp2", "", "", 2494, ""},
        {"no colr box", "jpx-no-colr.jp2", "", "", 2400,
         "Corrupt JPEG2000 image file '" + Fixture("jpx-no-colr.jp2") + "'"},
        {"METH 5", "jpx-meth5.jp2", "", "", 2456,
         "METH entry in the JPX color specification box must be 1, 2 or 3"},
        {"palette of 0", "jpx-pclr-ne0.jp2", "", "", 2411,
         "JPEG 2000 palette of image '" + Fixture("jpx-pclr-ne0.jp2") +
             "' has illegal number of entries (0)"},
        {"palette of 1025", "jpx-pclr-ne1025.jp2", "", "", 2411, ""},
        {"LBox 2", "bomb-jpx-lbox2.jp2", "", "", 2400, ""},
        {"XLBox 8", "bomb-jpx-xlbox8.jp2", "", "", 2400, ""},
        {"uuid box past the end", "bomb-jpx-uuid-long.jp2", "metadata={keepxmp=true}", "", 2400, ""},
        {"two components in a code stream", "jpx-csiz2.j2k", "", "", 2400, ""},
        {"code stream in PDF/A-2b", "jpx-rgb-10x5.j2k", "", "pdfa=PDF/A-2b", 3350,
         "JPEG 2000 raw code streams are not allowed for PDF/A-2/3 and PDF/X-4/5"},
        {"depths differ in PDF/A-2b", "jpx-bpc255.jp2", "", "pdfa=PDF/A-2b", 3356,
         "All color channels in the JPEG2000 file must have the same bit depth for PDF/A-2/3 and "
         "PDF/X-4/5"},
        {"two colr boxes, none approximate, in PDF/A-2b", "jpx-two-colr.jp2", "",
         "pdfa=PDF/A-2b", 3352,
         "There are multiple color specification boxes in the JPEG2000 file, and exactly one box "
         "must have the value APPROX=1 for PDF/A-2/3"},
        {"two channels in PDF/A-2b", "jpx-nc2.jp2", "", "pdfa=PDF/A-2b", 3358,
         "Number of color channels in a JPEG 2000 image must be 1, 3 or 4 in PDF/A-2/3 and "
         "PDF/X-4/5"},
        {"two colr boxes in PDF/X-4", "jpx-two-colr.jp2", "", "pdfx=PDF/X-4 createoutput=false", 2786,
         "PDF/X-4/5 require exactly one color space in JPEG2000 image"},
        {"4 bits in PDF/X-4", "jpx-depth4.jp2", "", "pdfx=PDF/X-4 createoutput=false", 2788,
         "PDF/X-4/5 require a bit-depth of 1, 8 or 16 for a JPEG2000 image"},
        {"PDF 1.4", "jpx-rgb-10x5.jp2", "", "compatibility=1.4", 2442, ""},
        {"CMYK data under an RGB intent in PDF/A-2b", "jpx-enumcs12.jp2", "", "pdfa=PDF/A-2b",
         3324, "CMYK color space requires suitable output intent in PDF/A (load a CMYK ICC profile with usage=outputintent before using the colour)"},
        {"colorize three components", "jpx-rgb-10x5.jp2", "colorize={spotname {PANTONE 123 C} 1 {cmyk 0 0.2 0.8 0}}", "",
         2414, ""},
    };
    for (const Row &r : rows)
    {
        std::string msg;
        auto start = std::chrono::steady_clock::now();
        int errnum = LoadErrnum(Fixture(r.file), r.opts, &msg, r.docopts);
        EXPECT_EQ(errnum, r.errnum) << r.why << ": " << msg;
        if (!r.msg.empty())
        {
            EXPECT_EQ(msg, r.msg) << r.why;
        }
        // The same limit as for GIF and BMP: box lengths and sizes that a file merely claims must
        // not cost time.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << r.why;
    }
}

} // namespace
} // namespace vtest
