// Inline images, masks and page thumbnails.
#include "image_test_util.h"

namespace vtest
{
namespace
{

// Bare Group 4 fax data has no header to read a size from, so loads of it state width=64,
// height=32 and K=-1 themselves.
const std::string kG4 = std::string(VELLOX_FIXTURES) + "/image/checker-64x32.g4";

// The sample files are written by the member initialisers before a test body runs. Raw data has no
// header, so the options of a load must multiply out to the byte count given here.
struct InlineImage : ImageTest
{
    // Two RGB pixels of 8 bits: 2 x 1 x 3 = 6 bytes.
    std::string rgb = DataFile("rgb2x1.raw", std::string("\x10\x20\x30\x40\x50\x60", 6));
    // The length 4 must be given: the second byte is zero, and a string built from the literal
    // alone would end after \xff. At 1 bit a pixel a row of 16 takes 2 bytes, so two rows take 4.
    std::string bits = DataFile("bits16x2.raw", std::string("\xff\x00\x0f\xf0", 4));
    // 16 x 2 pixels of one byte each, 32 bytes of mid gray.
    std::string gray = DataFile("gray16x2.raw", std::string(32, '\x80'));
};

TEST_F(InlineImage, ContentOfInlineImages)
{
    struct Row
    {
        const char *why;
        const char *type;
        std::string file;
        const char *opts;
        // The whole content of the page, compared byte for byte. The cm matrix places the image at
        // the origin with one unit a pixel, and the samples stand between ID and EI as they are in
        // the file: invert only adds /D[1 0] and leaves the bytes alone.
        std::string content;
    } rows[] = {
        {"raw RGB samples unchanged", "raw", rgb, "width=2 height=1 bpc=8 components=3",
         "q\n2 0 0 1 0 0 cm\nBI/W 2/H 1/BPC 8/CS/RGB ID\n" + std::string("\x10\x20\x30\x40\x50\x60", 6) +
             "\nEI\nQ\n"},
        {"stencil mask", "raw", bits, "width=16 height=2 bpc=1 components=1 mask",
         "q\n16 0 0 2 0 0 cm\nBI/W 16/H 2/BPC 1/IM true ID\n" + std::string("\xff\x00\x0f\xf0", 4) +
             "\nEI\nQ\n"},
        {"inverted gray", "raw", bits, "width=16 height=2 bpc=1 components=1 invert",
         "q\n16 0 0 2 0 0 cm\nBI/W 16/H 2/BPC 1/CS/G/D[1 0] ID\n" + std::string("\xff\x00\x0f\xf0", 4) +
             "\nEI\nQ\n"},
        {"CCITT with short filter and parameters", "ccitt", kG4, "width=64 height=32 K=-1",
         "q\n64 0 0 32 0 0 cm\nBI/W 64/H 32/BPC 1/CS/G/F/CCF/DP<</K -1/Columns 64/Rows 32>> ID\n" +
             ReadFile(kG4) + "\nEI\nQ\n"},
    };
    for (const Row &r : rows)
    {
        // A failed ASSERT_GE leaves only the lambda, not the test. next then keeps -2 and differs
        // from the handle in h, so the comparison below reports the row too.
        int h = -2, next = -2;
        DrawPage("inline", [&] {
            h = Load(r.type, r.file, Keep(std::string(r.opts) + " inline"));
            ASSERT_GE(h, 0) << r.why << ": " << PDF_get_errmsg(p);
            // the handle is free again at once
            next = Load("raw", rgb, "width=2 height=1 bpc=8 components=3");
        });
        EXPECT_EQ(next, h) << r.why;
        // The second image is loaded but not placed, so the inline image alone accounts for the
        // content. It is drawn by the load itself, with no call of PDF_fit_image.
        EXPECT_EQ(PageContent(last_path), r.content) << r.why;
        // only the image loaded after it is an XObject
        EXPECT_EQ(ImageDicts(last_path).size(), 1u) << r.why;
    }
}

TEST_F(InlineImage, InlineErrors)
{
    std::string msg;
    // This load names no errorpolicy, yet the clash of options is expected to raise an error.
    EXPECT_EQ(1450, PageErrnum([&] {
                  PDF_load_image(p, "raw", gray.c_str(), 0,
                                 "width=16 height=2 bpc=8 components=1 inline colorize={spotname Gold 1 "
                                 "{cmyk 0 0.2 0.8 0}}");
              }, &msg));
    EXPECT_EQ(msg, "Option 'inline' must not be combined with option 'colorize'");
    // outside content an inline image has nowhere to go
    EXPECT_EQ(2100, Errnum([&] {
                  // The document is begun here by hand and no page follows, which leaves the load
                  // in document scope.
                  PDF_begin_document(p, "", 0, "");
                  Load("raw", gray, "width=16 height=2 bpc=8 components=1 inline errorpolicy=exception");
              }, &msg));
}

// A 1-bit mask gives the image /Mask to a stencil without colour space; an 8-bit one /SMask.
TEST_F(InlineImage, MasksOfImages)
{
    DrawPage("masks", [&] {
        // The order of the four loads matters: the checks below take the dictionaries by index as
        // stencil, soft mask, a, b.
        int stencil = Load("raw", bits, "width=16 height=2 bpc=1 components=1 mask");
        int soft = Load("raw", gray, "width=16 height=2 bpc=8 components=1");
        ASSERT_GE(stencil, 0);
        ASSERT_GE(soft, 0);
        int a = Load("raw", gray, Keep("width=16 height=2 bpc=8 components=1 masked=" + std::to_string(stencil)));
        int b = Load("raw", gray, Keep("width=16 height=2 bpc=8 components=1 masked=" + std::to_string(soft)));
        ASSERT_GE(a, 0) << PDF_get_errmsg(p);
        ASSERT_GE(b, 0) << PDF_get_errmsg(p);
        EXPECT_EQ(1, PDF_info_image(p, b, "transparent", ""));
        // The option imagemask reports the handle of the mask, not just that there is one.
        EXPECT_EQ(stencil, PDF_info_image(p, a, "imagemask", ""));
        PDF_fit_image(p, a, 0, 0, "");
        PDF_fit_image(p, b, 0, 10, "");
    });
    std::vector<std::string> d = ImageDicts(last_path);
    // The masks count as images of their own although only a and b are placed. It is an ASSERT
    // because d[3] is read below.
    ASSERT_EQ(d.size(), 4u);
    EXPECT_NE(d[0].find("/BitsPerComponent 1/ImageMask true"), std::string::npos) << d[0];
    EXPECT_EQ(d[0].find("/ColorSpace"), std::string::npos) << d[0];
    // The slash keeps this search from matching /SMask or /ImageMask.
    EXPECT_NE(d[2].find("/Mask "), std::string::npos) << d[2];
    EXPECT_NE(d[3].find("/SMask "), std::string::npos) << d[3];
    std::string list = ToolOutput("pdfimages -list", last_path);
    // The leading space tells the type mask from smask, which the next check looks for.
    EXPECT_NE(list.find(" mask "), std::string::npos) << list;
    EXPECT_NE(list.find("smask"), std::string::npos) << list;
}

// A PDF/A-1b page with an RGB image masked by a CCITT stencil, and an inline image, passes
// PDFBox's preflight.
TEST_F(InlineImage, PdfA1bWithImagesPassesPreflight)
{
    std::string path = Path("pdfa-images.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "pdfa=PDF/A-1b:2005"));
    // PDF/A allows device colour such as the RGB samples below only with a matching output intent,
    // so the profile is loaded before the first page.
    ASSERT_EQ(PDF_load_iccprofile(p, "sRGB", 0, "usage=outputintent"), 0);
    PDF_begin_page_ext(p, 595, 842, "");
    // The mask has to be a stencil: a soft mask is refused in PDF/A-1b with 3312, as
    // UnsuitableMasks shows.
    int m = Load("ccitt", kG4, "width=64 height=32 K=-1 mask");
    ASSERT_GE(m, 0) << PDF_get_errmsg(p);
    std::string rgbfile = DataFile("rgb64x32.raw", std::string(64 * 32 * 3, '\x60'));
    int im = Load("raw", rgbfile, Keep("width=64 height=32 bpc=8 components=3 masked=" + std::to_string(m)));
    ASSERT_GE(im, 0) << PDF_get_errmsg(p);
    PDF_fit_image(p, im, 100, 100, "scale=2");
    Load("raw", rgb, "width=2 height=1 bpc=8 components=3 inline");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    std::string out;
    int valid = PreflightA1b(path, &out);
    // A negative result means the checker could not run. The skip comes after the qpdf check, so
    // the structure of the file is tested even without PDFBox.
    if (valid < 0)
        GTEST_SKIP() << "PDFBox preflight or a JRE is not installed";
    EXPECT_EQ(valid, 1) << out;
}

// Each row loads a mask, which must succeed, and then a gray image that names it. The number
// expected is that of the second load, 0 where the mask is allowed.
TEST_F(InlineImage, UnsuitableMasks)
{
    std::string msg;
    struct Row
    {
        const char *why;
        // nullptr stands for the mask that is itself masked, which needs two loads and is built in
        // the loop.
        const char *maskopts;
        const char *docopts;
        int errnum;
    } rows[] = {
        {"info-mode mask", "width=16 height=2 bpc=8 components=1 infomode", "", 2432},
        {"mask with a mask of its own", nullptr, "", 2432},
        {"soft mask in PDF/A-1b", "width=16 height=2 bpc=8 components=1", "pdfa=PDF/A-1b:2005", 3312},
        {"soft mask below PDF 1.4", "width=16 height=2 bpc=8 components=1", "compatibility=1.3", 2432},
        {"stencil in PDF/A-1b", "width=16 height=2 bpc=1 components=1 mask", "pdfa=PDF/A-1b:2005", 0},
        {"RGB as mask", "width=16 height=1 bpc=8 components=3", "", 2406},
    };
    std::string rgb16 = DataFile("rgb16x1.raw", std::string(48, 'x'));
    char opts[128];
    for (const Row &r : rows)
    {
        // A std::string must not be built from a null pointer, so the nullptr row becomes an empty
        // string.
        std::string maskopts = r.maskopts != nullptr ? r.maskopts : "";
        // The file follows from the options so that its size fits them: 48 bytes for 16 x 1 RGB, 4
        // bytes for 16 x 2 at 1 bit, otherwise 32 bytes of gray.
        const std::string &maskfile = maskopts.find("components=3") != std::string::npos ? rgb16
                                      : maskopts.find("bpc=1") != std::string::npos     ? bits
                                                                                        : gray;
        int errnum = PageErrnum([&] {
            int m;
            if (r.maskopts == nullptr)
            {
                // The stencil masks m, and m is then offered as a mask below, a chain of two.
                int inner = Load("raw", bits, "width=16 height=2 bpc=1 components=1 mask");
                snprintf(opts, sizeof opts, "width=16 height=2 bpc=8 components=1 masked=%d", inner);
                m = Load("raw", gray, opts);
            }
            else
            {
                m = Load("raw", maskfile, r.maskopts);
            }
            ASSERT_GE(m, 0) << PDF_get_errmsg(p);
            snprintf(opts, sizeof opts,
                     "width=16 height=2 bpc=8 components=1 errorpolicy=exception masked=%d", m);
            // errorpolicy=exception in opts turns a refusal into an error that PageErrnum can
            // return.
            Load("raw", gray, opts);
        }, &msg, r.docopts);
        EXPECT_EQ(errnum, r.errnum) << r.why << ": " << msg;
    }
}

TEST_F(InlineImage, Thumbnails)
{
    // 106 pixels is the longest side accepted, so this image sits on the limit and the next one,
    // 107 x 1, is one pixel over it.
    std::string small = DataFile("thumb.raw", std::string(106 * 106, '\x20'));
    std::string wide = DataFile("wide.raw", std::string(107, '\x20'));
    std::string cmyk = DataFile("cmyk.raw", std::string(16, '\x20'));
    std::string path = Path("thumbs.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 200, 200, "");
    // The image is loaded once on the first page, and its handle is used again on the second.
    int t = Load("raw", small, "width=106 height=106 bpc=8 components=1");
    ASSERT_GE(t, 0);
    PDF_add_thumbnail(p, t);
    PDF_end_page_ext(p, "");
    PDF_begin_page_ext(p, 200, 200, "");
    PDF_add_thumbnail(p, t); // a new page takes one again
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    std::string qdf = QdfText(path);
    size_t first = qdf.find("/Thumb");
    ASSERT_NE(first, std::string::npos);
    // The search resumes one past the first match, so only a second /Thumb entry satisfies it.
    EXPECT_NE(qdf.find("/Thumb", first + 1), std::string::npos);

    struct Row
    {
        const char *why;
        std::string file;
        const char *opts;
        int errnum;
        // The messages name handle 0 because the image is the first one loaded in the row's
        // document.
        const char *msg;
    } rows[] = {
        {"too wide", wide, "width=107 height=1 bpc=8 components=1", 2426,
         "Thumbnail image 0 larger than 106 pixels"},
        {"CMYK", cmyk, "width=2 height=2 bpc=8 components=4", 2424,
         "Unsupported color space in thumbnail image handle 0"},
        {"info mode", small, "width=106 height=106 bpc=8 components=1 infomode", 2409,
         "Image '0' loaded in info mode cannot be used as thumbnail"},
    };
    std::string msg;
    for (const Row &r : rows)
    {
        EXPECT_EQ(r.errnum, PageErrnum([&] { PDF_add_thumbnail(p, Load("raw", r.file, r.opts)); }, &msg))
            << r.why;
        EXPECT_EQ(msg, r.msg) << r.why;
    }
    // The first call is accepted; the second on the same page raises the error, even with the same
    // image.
    EXPECT_EQ(2420, PageErrnum([&] {
                  int im = Load("raw", small, "width=106 height=106 bpc=8 components=1");
                  PDF_add_thumbnail(p, im);
                  PDF_add_thumbnail(p, im);
              }, &msg));
    EXPECT_EQ(msg, "More than one thumbnail for this page");
}

} // namespace
} // namespace vtest
