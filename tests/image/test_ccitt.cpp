// CCITT fax data: passed through under their own filter, with their decode parameters,
// reversed bits, inverted samples and as external references.
#include "image_test_util.h"

namespace vtest
{
namespace
{

// The fixtures: a 64 x 32 checkerboard of 8 x 8 squares, black where x/8 + y/8 is even,
// made by tools/make-ccitt-fixtures.
const std::string kG4 = std::string(VELLOX_FIXTURES) + "/image/checker-64x32.g4";
const std::string kG3 = std::string(VELLOX_FIXTURES) + "/image/checker-64x32.g3";

bool BoardIsBlack(int x, int y)
{
    return (x / 8 + y / 8) % 2 == 0;
}

struct CcittImage : ImageTest
{
    // Draws the image at 1 unit per pixel on a page of its size; the gray pixels at 288 dpi,
    // so that each image pixel is read at its centre.
    std::vector<unsigned char> Render(const std::string &name, const std::string &file,
                                      const std::string &opts)
    {
        std::string path = Path(name + ".pdf");
        EXPECT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        PDF_begin_page_ext(p, 64, 32, "");
        const char *o = Keep("width=64 height=32 " + opts);
        int im = Load("ccitt", file, o);
        EXPECT_GE(im, 0) << PDF_get_errmsg(p);
        // an inline image is drawn by the load, at the origin with one unit per pixel
        if (im >= 0 && opts.find("inline") == std::string::npos)
            PDF_fit_image(p, im, 0, 0, "");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(path);
        last_path = path;
        int w = 0, h = 0;
        std::vector<unsigned char> px = GrayPixels(path, 288, &w, &h);
        EXPECT_EQ(w, 256);
        EXPECT_EQ(h, 128);
        return px;
    }

    // Pixels that differ from the board (inverted when `invert`).
    int Mismatches(const std::vector<unsigned char> &px, bool invert)
    {
        if (px.size() < 256 * 128)
            return -1;
        int bad = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
            {
                bool black = px[(4 * y + 2) * 256 + 4 * x + 2] < 128;
                if (black != (BoardIsBlack(x, y) != invert))
                    ++bad;
            }
        return bad;
    }
};

TEST_F(CcittImage, DecodeParmsByOption)
{
    struct Row
    {
        const char *why;
        const char *opts;
        const char *parms;
    } rows[] = {
        {"group 4", "width=2480 height=3508 K=-1", "/DecodeParms<</K -1/Columns 2480/Rows 3508>>"},
        {"K omitted gives no /K", "width=2480 height=3508", "/DecodeParms<</Columns 2480/Rows 3508>>"},
        {"fax width gives no /Columns", "width=1728 height=10 K=1", "/DecodeParms<</K 1/Rows 10>>"},
    };
    for (const Row &r : rows)
    {
        DrawPage("ccitt-parms", [&] {
            int im = Load("ccitt", kG4, r.opts);
            ASSERT_GE(im, 0) << PDF_get_errmsg(p);
            PDF_fit_image(p, im, 0, 0, "boxsize={100 100} fitmethod=meet");
        });
        std::vector<std::string> d = ImageDicts(last_path);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_NE(d[0].find("/BitsPerComponent 1/ColorSpace/DeviceGray"), std::string::npos) << d[0];
        EXPECT_NE(d[0].find("/Filter/CCITTFaxDecode" + std::string(r.parms)), std::string::npos)
            << r.why << ": " << d[0];
    }
    std::vector<std::string> l = ImageList(last_path);
    ASSERT_EQ(l.size(), 1u);
    std::vector<std::string> w = Words(l[0]);
    ASSERT_GE(w.size(), 9u);
    EXPECT_EQ(w[5], "gray");
    EXPECT_EQ(w[7], "1");
    EXPECT_EQ(w[8], "ccitt");
}

// The data pass through byte for byte and render as the board they encode; reversed
// bits and inverted samples come back right.
TEST_F(CcittImage, RenderedBoard)
{
    EXPECT_EQ(0, Mismatches(Render("ccitt-g4", kG4, "K=-1"), false));
    std::string g4 = ReadFile(kG4);
    EXPECT_NE(ReadFile(last_path).find(g4), std::string::npos);
    EXPECT_EQ(0, Mismatches(Render("ccitt-g3", kG3, "K=0"), false));
    EXPECT_EQ(0, Mismatches(Render("ccitt-inline", kG4, "K=-1 inline"), false));
    // MuPDF draws the same board
    int w = 0, h = 0;
    EXPECT_EQ(0, Mismatches(GrayPixelsMutool(last_path, 288, &w, &h), false));
    EXPECT_EQ(w, 256);
    EXPECT_EQ(0, Mismatches(Render("ccitt-invert", kG4, "K=-1 invert"), true));
    EXPECT_NE(ImageDicts(last_path)[0].find("/Decode[1 0]"), std::string::npos);

    // the same data with the bits of every byte reversed, as fax files filled least
    // significant bit first hold them
    std::string rev = g4;
    for (char &c : rev)
    {
        unsigned char b = static_cast<unsigned char>(c), r = 0;
        for (int i = 0; i < 8; ++i)
            if (b & (1 << i))
                r |= static_cast<unsigned char>(0x80 >> i);
        c = static_cast<char>(r);
    }
    std::string revfile = DataFile("checker-lsb.g4", rev);
    EXPECT_EQ(0, Mismatches(Render("ccitt-bitreverse", revfile, "K=-1 bitreverse"), false));
    EXPECT_NE(ReadFile(last_path).find(g4), std::string::npos);
}

TEST_F(CcittImage, ExternalReferences)
{
    setenv("VELLOXCOMPRESS", "0", 1);
    DrawPage("ccitt-url", [&] {
        int im = Load("ccitt", "http://example.com/fax.g4", "width=100 height=20 K=-1 reftype=url");
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        PDF_fit_image(p, im, 0, 0, "");
    });
    std::vector<std::string> d = ImageDicts(last_path);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NE(d[0].find("/FFilter[/CCITTFaxDecode]/FDecodeParms[<</Columns 100/Rows 20/K -1>>]"
                        "/F<</FS/URL/F(http://example.com/fax.g4)>>/Length 0>>"),
              std::string::npos)
        << d[0];
    std::string msg;
    EXPECT_EQ(3304, PageErrnum([&] {
                  Load("ccitt", kG4, "width=64 height=32 reftype=fileref errorpolicy=exception");
              }, &msg, "pdfa=PDF/A-1b:2005"));
    EXPECT_EQ(msg, "Option 'reftype' not allowed in PDF/A");
}

// A file that holds fewer bytes than its size says (a sysfs file reports 4096) is a corrupt
// image: a short read never passes as the end of the data.
TEST_F(CcittImage, ShortReadIsCorrupt)
{
    const std::string sysfile = "/sys/devices/system/cpu/online";
    if (ReadFile(sysfile).empty())
        GTEST_SKIP() << sysfile << " is not readable here";
    std::string msg;
    EXPECT_EQ(2400, PageErrnum([&] {
                  Load("ccitt", sysfile, "width=8 height=8 errorpolicy=exception");
              }, &msg));
    EXPECT_EQ(msg, "Corrupt CCITT image file '" + sysfile + "'");
    DrawPage("short-read", [&] {
        EXPECT_EQ(-1, Load("ccitt", sysfile, "width=8 height=8"));
        EXPECT_EQ(2400, PDF_get_errnum(p));
    });
}

TEST_F(CcittImage, RequiredOptionsAndEmptyData)
{
    std::string msg;
    EXPECT_EQ(1428, PageErrnum([&] { Load("ccitt", kG4, "width=64 errorpolicy=exception"); }, &msg));
    EXPECT_EQ(msg, "Required option 'height' is missing");
    // damaged fax data reach the file unchanged; an empty file gives an empty stream
    DrawPage("ccitt-empty", [&] {
        int im = Load("ccitt", DataFile("empty.g4", ""), "width=8 height=8");
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
    });
    EXPECT_NE(ReadFile(last_path).find("stream\n\nendstream"), std::string::npos);
}

} // namespace
} // namespace vtest
