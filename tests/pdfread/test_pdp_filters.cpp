// The image filters of the reader: CCITT fax data made by Ghostscript's fax devices and
// JPEG data made by cjpeg decode to the pixels the encoders started from; poppler renders
// the same streams to the same pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../pdfread/reader_test_util.h"
#include "pdfread/pdp_filters.h"
#include "support/pdf_check.h"

namespace
{

using rtest::ReaderTest;

// A 1-bit image of runs of many lengths (the long ones need make-up and extended make-up
// codes), as hex rows for PostScript: bit 1 is white there.
std::vector<std::string> RunRows(int w, int h, unsigned seed)
{
    // The generator is a linear congruential one on an unsigned value, whose wrap-around is well
    // defined, so a given seed makes the same rows on each run.
    std::vector<std::string> rows;
    // Widths up to 2000 draw from the first 11 lengths, 130 at most; wider images use the whole
    // list. A run of 2600 takes the largest make-up code, 2560, plus a terminating code for 40.
    static const int lens[] = {1, 2, 3, 5, 8, 13, 30, 63, 64, 70, 130, 700, 1800, 2600};
    for (int y = 0; y < h; ++y)
    {
        std::vector<int> bits;
        // Runs are added until the row is covered, so `bits` may end up longer than w; the surplus
        // is not read. Neighbouring runs can get the same colour and merge into a longer one.
        while ((int)bits.size() < w)
        {
            // The step comes before the test for a repeated row, so such a row advances the
            // generator once too. Moving it would change the image that a seed stands for.
            seed = seed * 1103515245u + 12345u;
            int n = lens[(seed >> 16) % (w > 2000 ? 14 : 11)];
            int c = (seed >> 8) & 1;
            // every few rows repeat the one above: vertical codes
            if (y > 0 && (y % 3) == 1)
                break;
            bits.insert(bits.end(), (size_t)n, c);
        }
        std::string hex;
        // Rows 1, 4, 7 and so on copy the row above. The loop left `bits` empty for them, so they
        // must not reach the packing below.
        if (y > 0 && (y % 3) == 1)
        {
            rows.push_back(rows.back());
            continue;
        }
        for (int i = 0; i < (w + 7) / 8; ++i)
        {
            int v = 0;
            // The leftmost pixel goes into the high bit. Past the width the bits are 1, white:
            // with w = 61 the eighth byte holds pixels 56 to 60 and then three 1 bits.
            for (int k = 0; k < 8; ++k)
                v = (v << 1) | (i * 8 + k < w ? bits[(size_t)(i * 8 + k)] : 1);
            char b[3];
            snprintf(b, sizeof b, "%02x", v);
            hex += b;
        }
        rows.push_back(hex);
    }
    return rows;
}

// Both members come from the same PostScript page, which makes the raster the reference for the
// decoded fax data.
struct GsImage
{
    std::string fax;    // the encoded data
    std::string pbm;    // Ghostscript's own raster of the page, 1 is black
};

std::string PbmData(const std::string &pbm)
{
    // "P4\n# comment\nW H\n" then the rows
    size_t pos = 0;
    // Counts the magic, the width and the height; a PBM header has no maximum value.
    int fields = 0;
    while (fields < 3 && pos < pbm.size())
    {
        if (pbm[pos] == '#')
        {
            pos = pbm.find('\n', pos) + 1;
            continue;
        }
        while (pos < pbm.size() && isspace((unsigned char)pbm[pos]))
            ++pos;
        // A comment met after white space goes back to the top of the loop, so that its words are
        // not counted as a field.
        if (pbm[pos] == '#')
            continue;
        while (pos < pbm.size() && !isspace((unsigned char)pbm[pos]))
            ++pos;
        ++fields;
    }
    // `pos` stands on the white-space byte that ends the height. Just that one byte is skipped,
    // because the first raster byte may itself have the value of a space or a line end.
    return pbm.substr(pos + 1);
}

// Builds one PostScript page and runs Ghostscript on it twice, for the fax device and for pbmraw,
// so that both outputs show the same pixels.
GsImage Encode(const std::string &device, int w, int h, unsigned seed)
{
    // The unit square is scaled to the page, and the matrix [w 0 0 -h 0 h] puts the first data row
    // at the top. A call of the image procedure reads one row, 25 bytes for w = 200; readhexstring
    // skips the line ends between the rows.
    std::string ps = "%!PS\n<< /PageSize [" + std::to_string(w) + " " + std::to_string(h) +
                     "] >> setpagedevice\n" + std::to_string(w) + " " + std::to_string(h) +
                     " scale\n" + std::to_string(w) + " " + std::to_string(h) + " 1 [" +
                     std::to_string(w) + " 0 0 -" + std::to_string(h) + " 0 " +
                     std::to_string(h) + "]\n{ currentfile " + std::to_string((w + 7) / 8) +
                     " string readhexstring pop } image\n";
    for (const std::string &r : RunRows(w, h, seed))
        ps += r + "\n";
    ps += "showpage\n";
    // Device, width and seed form the name, so cases that differ in one of them keep separate
    // files. The command reads base + ".ps", so WriteTemp has to write where TempPath points.
    std::string base = vtest::TempPath("gs-" + device + "-" + std::to_string(w) + "-" +
                                       std::to_string(seed));
    rtest::WriteTemp("gs-" + device + "-" + std::to_string(w) + "-" + std::to_string(seed) + ".ps",
                     ps);
    GsImage out;
    for (const std::string &dev : {device, std::string("pbmraw")})
    {
        std::string o;
        // At 72 dpi a point is a pixel, which gives w by h pixels on both devices. AdjustWidth=0
        // keeps the fax device from changing the page width to a standard fax width.
        int rc = vtest::RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -r72 -dAdjustWidth=0 -sDEVICE=" +
                                       dev + " -sOutputFile=" + vtest::ShellQuote(base + "." + dev) +
                                       " " + vtest::ShellQuote(base + ".ps"),
                                   &o);
        // EXPECT and not ASSERT, since ASSERT needs a function that returns void.
        EXPECT_EQ(rc, 0) << o;
        std::string data = vtest::ReadFile(base + "." + dev);
        if (dev == "pbmraw")
            out.pbm = PbmData(data);
        else
            out.fax = data;
    }
    return out;
}

// A one-page PDF that shows one image XObject at one point per pixel.
std::string ImagePdf(const std::string &imgdict, const std::string &data, int w, int h)
{
    // The matrix stretches the unit square of the image over the page. The image has to stay
    // object 5, the number that FilterTest::Decode goes to.
    std::string content =
        "q " + std::to_string(w) + " 0 0 " + std::to_string(h) + " 0 0 cm /Im1 Do Q";
    return rtest::Classic(
        {"<< /Type /Catalog /Pages 2 0 R >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(w) + " " +
             std::to_string(h) + "] /Resources << /XObject << /Im1 5 0 R >> >> /Contents 4 0 R >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
             "\nendstream",
         "<< /Type /XObject /Subtype /Image " + imgdict + " /Length " +
             std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream"},
        "/Root 1 0 R");
}

// The page rendered by pdftoppm (at 720 dpi, one sample at the centre of each image pixel:
// poppler smooths images drawn at their own size) or by mutool (at 72 dpi), as PBM rows.
std::string RenderedBits(const std::string &pdf, int w, int h, bool mupdf)
{
    int scale = mupdf ? 1 : 10;
    // mutool takes the full output name, while pdftoppm takes a stem and adds ".pgm" itself; for
    // it the suffix is appended after the command has been built.
    std::string o, pgm = pdf + (mupdf ? "-mu.pgm" : "-pop");
    std::string cmd = mupdf ? "mutool draw -q -r 72 -c gray -o " + vtest::ShellQuote(pgm) + " "
                            : "pdftoppm -gray -r 720 -singlefile ";
    cmd += vtest::ShellQuote(pdf);
    if (!mupdf)
    {
        cmd += " " + vtest::ShellQuote(pgm);
        pgm += ".pgm";
    }
    EXPECT_EQ(vtest::RunCommand(cmd, &o), 0) << o;
    std::string d = vtest::ReadFile(pgm);
    remove(pgm.c_str());
    size_t W = (size_t)w * scale, H = (size_t)h * scale;
    // A short or absent file gives "", which cannot equal the raster of a real page, so the
    // caller's comparison fails.
    if (d.size() < W * H)
        return "";
    // The samples are the last W * H bytes, one byte each, so the PGM header need not be parsed.
    const char *body = d.data() + d.size() - W * H;
    std::string out((size_t)((w + 7) / 8 * h), '\0');
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // At scale 10, pixel x = 3, y = 2 is sampled in column 35 of row 25, the middle of its
            // block. At scale 1 the offset scale / 2 is 0 and the sample is the pixel itself.
            size_t at = ((size_t)y * scale + scale / 2) * W + (size_t)x * scale + scale / 2;
            // A dark sample sets a 1 bit, high bit first: x = 10 sets 0x20 in the second byte of
            // the row. Fill bits stay 0, as in the raster this is compared with.
            if ((unsigned char)body[at] < 128)
                out[(size_t)(y * ((w + 7) / 8) + x / 8)] |= (char)(0x80 >> (x & 7));
        }
    return out;
}

// Decode works on the document that a successful Open left behind, so Open has to come first;
// DecodeImage does both.
struct FilterTest : ReaderTest
{
    // Decodes the stream of object 5; the error number, 0 for none.
    int Decode(std::string *out, size_t stop_after = SIZE_MAX)
    {
        out->clear();
        // Volatile, so that the pointer set inside the block still has its value after an error
        // has left the block early.
        wex_istr *volatile st = nullptr;
        int rc = VTEST_ERRNUM(pdc, {
            wex_goto_object(ctx, 5);
            st = wex_istr_open(ctx, 0);
            if (st != nullptr)
            {
                // 777 is not a multiple of the row sizes used here, such as 25 or 338 bytes, so
                // requests end in the middle of rows and the filter has to resume there.
                pdc_byte buf[777];
                int n;
                // The limit is tested before a read, not within it: with stop_after = 10 the first
                // read may still bring up to 777 bytes.
                while (out->size() < stop_after && (n = wex_istr_read(st, buf, sizeof buf)) > 0)
                    out->append((const char *)buf, (size_t)n);
            }
            wex_istr_delete(st);
            st = nullptr;
        });
        // After an error this releases the stream that the block could not; after a normal end
        // `st` is already null.
        wex_istr_delete(st);
        return rc;
    }
    int DecodeImage(const std::string &imgdict, const std::string &data, std::string *out,
                    size_t stop_after = SIZE_MAX)
    {
        // The 8 by 8 page size does not have to match the image, whose own /Width and /Height
        // stand in `imgdict`. An error of Open is returned in the same way as one of the decoding.
        int rc = Open(ImagePdf(imgdict, data, 8, 8));
        if (rc != 0)
            return rc;
        return Decode(out, stop_after);
    }
};

// Turns the PBM sense, 1 for black, into the default sense of the fax filter, 0 for black. The 0
// fill bits become 1 at the same time.
std::string Inverted(const std::string &s)
{
    std::string r = s;
    for (char &c : r)
        c = (char)~c;
    return r;
}

struct GsCase
{
    const char *device;
    // The /K entry that fits the device: 0 for one-dimensional Group 3, above 0 for mixed Group 3,
    // below 0 for Group 4.
    int k;
    int w, h;
    unsigned seed;
};

// Width 200 fills its 25 row bytes exactly, 2700 brings in the long runs, and 61 leaves three fill
// bits in the last byte of a row.
TEST_F(FilterTest, FaxDataOfGhostscriptDecodesToItsRaster)
{
    static const GsCase cases[] = {
        {"faxg3", 0, 200, 40, 5},  {"faxg32d", 4, 200, 40, 6}, {"faxg4", -1, 200, 40, 7},
        {"faxg3", 0, 2700, 12, 8}, {"faxg32d", 4, 2700, 12, 9}, {"faxg4", -1, 2700, 12, 10},
        {"faxg4", -1, 61, 9, 11},
    };
    for (const GsCase &c : cases)
    {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.w));
        GsImage gi = Encode(c.device, c.w, c.h, c.seed);
        ASSERT_FALSE(gi.fax.empty());
        ASSERT_EQ(gi.pbm.size(), (size_t)((c.w + 7) / 8 * c.h));
        // /Rows is left out, so the number of rows has to come from /Height.
        std::string dict = "/Width " + std::to_string(c.w) + " /Height " + std::to_string(c.h) +
                           " /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /CCITTFaxDecode"
                           " /DecodeParms << /K " + std::to_string(c.k) + " /Columns " +
                           std::to_string(c.w) + " >>";
        std::string pdf = ImagePdf(dict, gi.fax, c.w, c.h);
        std::string path = rtest::WriteTemp(std::string("fax-") + c.device + "-" +
                                                std::to_string(c.w) + ".pdf", pdf);
        EXPECT_QPDF_OK(path);
        ASSERT_EQ(Open(pdf), 0) << Msg();
        std::string rows;
        ASSERT_EQ(Decode(&rows), 0) << Msg();
        // we deliver 0 for black, with white fill bits after the last pixel
        EXPECT_TRUE(rows == Inverted(gi.pbm)) << "decoded rows differ from Ghostscript's raster";
        // poppler and MuPDF read the same stream to the same raster
        EXPECT_TRUE(RenderedBits(path, c.w, c.h, false) == gi.pbm) << "poppler's raster differs";
        EXPECT_TRUE(RenderedBits(path, c.w, c.h, true) == gi.pbm) << "MuPDF's raster differs";
    }
}

TEST_F(FilterTest, FaxRowCountsAndPadding)
{
    // The dictionaries set /Columns and /Rows apart from /Width and /Height to show which of them
    // the decoder goes by.
    struct Case
    {
        const char *what;
        std::string dict;
        std::string data;
        std::string expect; // empty: only the size is checked
        // Rows times whole bytes per row: two rows of the default 1728 columns are 2 * 216 = 432
        // bytes, three rows of 10 columns are 3 * 2 = 6.
        size_t size;
    };
    // Group 4 of an all-white 10-pixel row is one V0 code per row: "1" bits.
    const Case cases[] = {
        {"empty K 0 data give white rows of the default width",
         "/Width 1728 /Height 2 /BitsPerComponent 1 /Filter /CCITTFaxDecode", "",
         std::string(432, '\xff'), 432},
        {"columns 10 give 2-byte rows, rows from /Height", "/Width 10 /Height 3 /BitsPerComponent 1 "
         "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 10 /Rows 0 >>", "\xe0",
         std::string("\xff\xff\xff\xff\xff\xff", 6), 6},
        {"BlackIs1 keeps the fill bits 0", "/Width 10 /Height 1 /BitsPerComponent 1 "
         "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 10 /BlackIs1 true >>", "\x80",
         std::string("\x00\x00", 2), 2},
        {"/Rows wins over /Height; data ending early repeat the last row",
         "/Width 1 /Height 1 /BitsPerComponent 1 "
         "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 16 /Rows 5 >>", "\x80",
         std::string(10, '\xff'), 10},
    };
    // The byte e0 starts with three 1 bits, one V0 code for each of three rows. Expected values
    // with zero bytes need the string constructor with a length, as a plain literal would end at
    // the first zero.
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out;
        ASSERT_EQ(DecodeImage(c.dict, c.data, &out), 0) << Msg();
        EXPECT_EQ(out.size(), c.size);
        if (!c.expect.empty())
        {
            EXPECT_TRUE(out == c.expect);
        }
    }
}

TEST_F(FilterTest, FaxStreamsThatCannotBeSizedFail)
{
    struct Case
    {
        const char *what;
        const char *dict;
        int err;
    };
    // 1048577 is 2^20 + 1. With 2^20 columns a row has 131072 bytes, and 100000 such rows come to
    // about 13 GB.
    const Case cases[] = {
        {"no /Height and no /Rows", "/Width 8 /BitsPerComponent 1 /Filter /CCITTFaxDecode", 4386},
        {"columns 0", "/Width 8 /Height 1 /Filter /CCITTFaxDecode /DecodeParms << /Columns 0 >>",
         4302},
        {"columns beyond the run lists",
         "/Width 8 /Height 1 /Filter /CCITTFaxDecode /DecodeParms << /Columns 1048577 >>", 4302},
        {"rows times row bytes beyond the memory limit",
         "/Width 8 /Height 1 /Filter /CCITTFaxDecode /DecodeParms << /Columns 1048576 /Rows 100000 >>",
         4302},
        {"negative rows", "/Width 8 /Height 1 /Filter /CCITTFaxDecode /DecodeParms << /Rows -3 >>",
         4302},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out;
        // The two data bytes do not matter for the expected error, which follows from the
        // dictionary.
        EXPECT_EQ(DecodeImage(c.dict, "\x01\x02", &out), c.err) << Msg();
    }
}

// Damaged fax data never fail: every row request is answered.
TEST_F(FilterTest, DamagedFaxDataStillDeliverEveryRow)
{
    GsImage gi = Encode("faxg4", 200, 40, 21);
    // The cast gives both list elements the same type, without which the list would not compile.
    for (size_t cut : {gi.fax.size() / 2, (size_t)3})
    {
        std::string data = gi.fax.substr(0, cut);
        // Flips bits in bytes 0, 7, 14 and so on; of the 3-byte cut just the first byte changes.
        for (size_t i = 0; i < data.size(); i += 7)
            data[i] = (char)(data[i] ^ 0x5a);
        // The data are Group 4, so 0 and 4 also make the decoder read them under the wrong scheme.
        for (int k : {-1, 0, 4})
        {
            std::string out;
            std::string dict = "/Width 200 /Height 40 /BitsPerComponent 1 /Filter /CCITTFaxDecode "
                               "/DecodeParms << /K " + std::to_string(k) + " /Columns 200 >>";
            ASSERT_EQ(DecodeImage(dict, data, &out), 0) << Msg();
            // 40 rows of 25 bytes. The pixels are left unchecked, since damaged data have no right
            // answer.
            EXPECT_EQ(out.size(), (size_t)25 * 40);
        }
    }
}

std::string MakeJpeg(const std::string &name, int w, int h, const char *opts)
{
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Red rises from left to right and green from top to bottom, while blue alternates
            // between 40 and 200 like a chessboard. The divisor falls back to 1 for a single
            // column or row, which would otherwise divide by zero.
            ppm += (char)(x * 255 / (w > 1 ? w - 1 : 1));
            ppm += (char)(y * 255 / (h > 1 ? h - 1 : 1));
            ppm += (char)((x ^ y) & 1 ? 200 : 40);
        }
    std::string in = rtest::WriteTemp(name + ".ppm", ppm);
    std::string out;
    EXPECT_EQ(vtest::RunCommand(std::string("cjpeg ") + opts + " -outfile " +
                                    vtest::ShellQuote(in + ".jpg") + " " + vtest::ShellQuote(in),
                                &out),
              0)
        << out;
    return in + ".jpg";
}

TEST_F(FilterTest, JpegDecodesToWhatDjpegDecodes)
{
    struct Case
    {
        const char *what;
        int w, h;
        const char *opts;
        const char *cs;
    };
    const Case cases[] = {
        {"2 x 2 colour: two rows of 6 bytes", 2, 2, "-quality 90", "/DeviceRGB"},
        {"progressive", 37, 21, "-progressive", "/DeviceRGB"},
        {"grayscale with restarts", 40, 33, "-grayscale -restart 1", "/DeviceGray"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string jpg = MakeJpeg(std::string("dct-") + std::to_string(c.w), c.w, c.h, c.opts);
        std::string data = vtest::ReadFile(jpg);
        std::string o;
        ASSERT_EQ(vtest::RunCommand("djpeg -pnm -outfile " + vtest::ShellQuote(jpg + ".pnm") + " " +
                                        vtest::ShellQuote(jpg),
                                    &o),
                  0);
        std::string pnm = vtest::ReadFile(jpg + ".pnm");
        size_t comps = std::string(c.cs) == "/DeviceRGB" ? 3 : 1;
        // The pixels are taken from the end of the file, which skips the PNM header: 2 * 2 * 3 =
        // 12 bytes for the first case, 40 * 33 = 1320 for the gray one.
        std::string expect = pnm.substr(pnm.size() - (size_t)(c.w * c.h) * comps);
        std::string dict = "/Width " + std::to_string(c.w) + " /Height " + std::to_string(c.h) +
                           " /BitsPerComponent 8 /ColorSpace " + c.cs + " /Filter /DCTDecode";
        std::string pdf = ImagePdf(dict, data, c.w, c.h);
        EXPECT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size()));
        std::string out;
        ASSERT_EQ(DecodeImage(dict, data, &out), 0) << Msg();
        EXPECT_EQ(out.size(), expect.size());
        // The comparison has no tolerance, so a different inverse DCT or chroma upsampling on
        // either side can make it fail.
        EXPECT_TRUE(out == expect);
    }
}

TEST_F(FilterTest, BrokenJpegRaises4392AndEarlyReleaseDoesNot)
{
    std::string jpg = vtest::ReadFile(MakeJpeg("dct-broken", 64, 64, "-quality 95"));
    const char *dict = "/Width 64 /Height 64 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
                       "/Filter /DCTDecode";
    // Decode empties this string at its start, so the calls below can share it.
    std::string out;
    // The headers survive the cut and the data end in the middle of the scan, so decoding begins
    // and fails later on.
    EXPECT_EQ(DecodeImage(dict, jpg.substr(0, jpg.size() * 2 / 3), &out), 4392);
    EXPECT_NE(Msg().find("Corrupt JPEG stream: 'Premature end of JPEG file'"), std::string::npos)
        << Msg();
    EXPECT_EQ(DecodeImage(dict, "not a JPEG file at all", &out), 4392);
    EXPECT_NE(Msg().find("Not a JPEG file"), std::string::npos) << Msg();
    // an error of the stage below reaches the caller as itself, out of libjpeg's frames
    EXPECT_EQ(DecodeImage("/Width 64 /Height 64 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
                          "/Filter [/FlateDecode /DCTDecode]",
                          "x\x9c garbage that does not inflate", &out),
              4204)
        << Msg();
    // a stage released after a few bytes ends quietly
    EXPECT_EQ(DecodeImage(dict, jpg, &out, 10), 0) << Msg();
    // The whole image would be 64 * 64 * 3 = 12288 bytes and one read brings at most 777, so the
    // stream is released with most rows unread.
    EXPECT_GE(out.size(), 10u);
}

} // namespace
