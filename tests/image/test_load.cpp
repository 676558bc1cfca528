// The load driver: image types, detection by content, the error policy, handles and what a
// failed load leaves behind.
#include "image_test_util.h"

namespace vtest
{
namespace
{

struct LoadImage : ImageTest
{
    std::string png = DataFile("really-a-png.jpg", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    std::string jpeg = DataFile("photo.jpg", std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11));
    std::string jpx = DataFile("pic.jp2", std::string("\0\0\0\x0CjP  \r\n\x87\n", 12));
    std::string junk = DataFile("junk.bin", "just some text, no image");
    std::string raw = DataFile("gray.raw", std::string(6, '\x7f'));
    std::string control = DataFile("line\nbreak.bin", "no image");
};

TEST_F(LoadImage, ErrorsOfTheDriver)
{
    struct Row
    {
        const char *why;
        const char *type;
        std::string file;
        const char *docopts;
        int errnum;
        std::string msg;
    } rows[] = {
        {"empty type", "", raw, "", 1100, "Parameter 'imagetype' is empty"},
        {"unknown type", "foo", raw, "", 1110, "String parameter 'imagetype' has bad value 'foo'"},
        {"no image at all", "auto", junk, "", 2434, "Unknown image type in file '" + junk + "'"},
        // names reach messages and the log with control bytes escaped
        {"control byte in the name", "auto", control, "", 2434,
         "Unknown image type in file '" + Path("line\\x0Abreak.bin") + "'"},
        // detection reads the bytes: the .jpg name does not matter
        {"PNG named .jpg, cut after its header", "auto", png, "", 2400,
         "Corrupt PNG image file '" + png + "'"},
        {"JPEG cut short in its first segment", "auto", jpeg, "", 2400,
         "Corrupt JPEG image file '" + jpeg + "'"},
        {"explicit type not built", "tiff", junk, "", 1439,
         "Option 'imagetype=tiff' not supported in this configuration"},
        {"JPEG 2000 below PDF 1.5", "auto", jpx, "compatibility=1.4", 2442,
         "Image type 'JPEG2000' not supported in PDF 1.4"},
        {"missing file", "raw", Path("nowhere.raw"), "", 1016, ""},
    };
    for (const Row &r : rows)
    {
        std::string msg;
        int errnum = PageErrnum(
            [&] { Load(r.type, r.file, "width=3 height=2 bpc=8 components=1 errorpolicy=exception"); },
            &msg, r.docopts);
        EXPECT_EQ(errnum, r.errnum) << r.why << ": " << msg;
        if (!r.msg.empty())
        {
            EXPECT_EQ(msg, r.msg) << r.why;
        }
    }
}

// With the policy return a failed load gives -1 and its message, and leaves no handle, no
// open file and no object behind: the next load gets the same handle, the file is clean.
TEST_F(LoadImage, FailedLoadLeavesNothing)
{
    std::string path = DrawPage("failed-load", [&] {
        int fds = OpenDescriptors();
        EXPECT_EQ(-1, Load("auto", junk, "errorpolicy=return"));
        EXPECT_EQ(std::string(PDF_get_errmsg(p)), "Unknown image type in file '" + junk + "'");
        EXPECT_EQ(2434, PDF_get_errnum(p));
        EXPECT_EQ(-1, Load("raw", raw, "width=4 height=2 bpc=8 components=1"));
        EXPECT_EQ(2440, PDF_get_errnum(p));
        EXPECT_EQ(OpenDescriptors(), fds);
        int im = Load("raw", raw, "width=3 height=2 bpc=8 components=1");
        EXPECT_EQ(im, 0);
        PDF_fit_image(p, im, 10, 10, "");
    });
    EXPECT_EQ(ImageDicts(path).size(), 1u);
    EXPECT_EQ(PdfInfoField(path, "Pages"), "1");
}

TEST_F(LoadImage, HandlesAreReusedAndChecked)
{
    std::string msg;
    DrawPage("handles", [&] {
        int a = Load("raw", raw, "width=3 height=2 bpc=8 components=1");
        int b = Load("raw", raw, "width=3 height=2 bpc=8 components=1");
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 1);
        PDF_fit_image(p, a, 0, 0, "");
        PDF_close_image(p, a);
        // the handle is free again and the next load takes it; the XObject stays in use
        EXPECT_EQ(Load("raw", raw, "width=3 height=2 bpc=8 components=1"), 0);
        PDF_fit_image(p, 0, 20, 0, "");
        PDF_fit_image(p, b, 40, 0, "");
    });
    EXPECT_EQ(ImageDicts(last_path).size(), 3u);
    std::string content = PageContent(last_path);
    EXPECT_NE(content.find("/I0 Do"), std::string::npos);
    EXPECT_NE(content.find("/I2 Do"), std::string::npos);
    EXPECT_NE(content.find("/I1 Do"), std::string::npos);

    int errnum = PageErrnum([&] {
        int a = Load("raw", raw, "width=3 height=2 bpc=8 components=1");
        PDF_close_image(p, a);
        PDF_close_image(p, a);
    }, &msg);
    EXPECT_EQ(errnum, 1118);
    EXPECT_EQ(msg, "Handle parameter or option of type 'image' has bad value 0");
}

// Options of other image types warn and change nothing; a type-specific page fails.
TEST_F(LoadImage, OptionsForTheType)
{
    std::string msg;
    EXPECT_EQ(2402, PageErrnum([&] {
                  Load("raw", raw, "width=3 height=2 bpc=8 components=1 page=2 errorpolicy=exception");
              }, &msg));
    EXPECT_EQ(msg, "Requested page 2 in RAW image '" + raw + "' not found");
    // options of subsystems this build does not have are refused, not ignored
    for (const char *opt : {"pdfvt={}"})
    {
        const char *o = Keep(std::string("width=3 height=2 bpc=8 components=1 ") + opt);
        EXPECT_EQ(1439, PageErrnum([&] { Load("raw", raw, o); }, &msg))
            << opt;
    }
    // georeferences need PDF 1.7 extension level 3
    const char *geo = Keep("width=3 height=2 bpc=8 components=1 georeference={}");
    EXPECT_EQ(1432, PageErrnum([&] { Load("raw", raw, geo); }, &msg));
    EXPECT_EQ("Option 'georeference' is not supported in PDF 1.7", msg);
    // K and cascadedflate on raw data have no effect and are reset
    DrawPage("type-options", [&] {
        int im = Load("raw", raw, "width=3 height=2 bpc=8 components=1 K=-1 cascadedflate "
                                  "ignoremask bitreverse");
        ASSERT_GE(im, 0);
        PDF_fit_image(p, im, 0, 0, "");
    });
    std::vector<std::string> d = ImageDicts(last_path);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].find("/K"), std::string::npos) << d[0];
    EXPECT_EQ(d[0].find("/Filter"), std::string::npos) << d[0];
}

// An info-mode image answers queries and cannot be placed; with xobjid=create it is
// written at the end under the number reserved at load time.
TEST_F(LoadImage, InfoModeAndReservedXObject)
{
    std::string msg;
    EXPECT_EQ(2405, PageErrnum([&] {
                  int im = Load("raw", raw, "width=3 height=2 bpc=8 components=1 infomode");
                  EXPECT_EQ(2, PDF_info_image(p, im, "imageheight", ""));
                  PDF_fit_image(p, im, 0, 0, "");
              }, &msg));
    EXPECT_EQ(msg, "Image '0' cannot be placed because it was loaded in info mode");

    DrawPage("xobjid-create", [&] {
        int im = Load("raw", raw, "width=3 height=2 bpc=8 components=1 xobjid=create");
        ASSERT_GE(im, 0);
        EXPECT_EQ(1, PDF_info_image(p, im, "infomode", ""));
        PDF_fit_image(p, im, 0, 0, "boxsize={30 20} fitmethod=entire");
    });
    EXPECT_EQ(ImageDicts(last_path).size(), 1u);
    EXPECT_NE(PageContent(last_path).find("/I0 Do"), std::string::npos);
    // the full check: pixels of the reserved object come from the reload
    EXPECT_NE(ToolOutput("pdfimages -list", last_path).find("gray"), std::string::npos);

    // a number the document did not reserve would make a second object of that number
    EXPECT_EQ(1412, PageErrnum([&] {
                  Load("raw", raw, "width=3 height=2 bpc=8 components=1 xobjid=3 errorpolicy=exception");
              }, &msg));
}

// Type auto looks for the name with the alternative extensions, lower case first.
TEST_F(LoadImage, AlternativeExtensions)
{
    std::string base = Path("noext");
    DataFile("noext.RAW", std::string(6, '\x10'));
    std::string msg;
    // raw data take no part in detection: found by the name, then refused as unknown
    EXPECT_EQ(2434, PageErrnum([&] { Load("auto", base, "errorpolicy=exception"); }, &msg));
    EXPECT_EQ(msg, "Unknown image type in file '" + base + ".RAW'");
    EXPECT_EQ(1016, PageErrnum([&] { Load("raw", base, "errorpolicy=exception"); }, &msg));
}

} // namespace
} // namespace vtest
