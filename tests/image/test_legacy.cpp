// The older image calls and the image keys of PDF_get_value.
#include "image_test_util.h"

namespace vtest
{
namespace
{

const std::string kG4 = std::string(VELLOX_FIXTURES) + "/image/checker-64x32.g4";

struct LegacyImage : ImageTest
{
};

TEST_F(LegacyImage, OpenCallsAndPlaceImage)
{
    const char samples[4] = {'\x01', '\x03', '\x0f', '\x80'};
    DrawPage("legacy", [&] {
        int fax = PDF_open_CCITT(p, kG4.c_str(), 64, 32, 0, -1, 1);
        ASSERT_GE(fax, 0) << PDF_get_errmsg(p);
        // memory data with a negative length: bits reversed; no file and no virtual file
        int mem = PDF_open_image(p, "raw", "memory", samples, -4, 32, 1, 1, 1, "invert");
        ASSERT_GE(mem, 0) << PDF_get_errmsg(p);
        int file = PDF_open_image_file(p, "ccitt", kG4.c_str(), "invert", 0);
        EXPECT_EQ(-1, file); // the legacy call cannot give the size CCITT data need
        PDF_place_image(p, fax, 10, 20, 2);
        PDF_place_image(p, mem, 0, 0, 1);
        EXPECT_EQ(64, PDF_get_value(p, "imagewidth", fax));
        EXPECT_EQ(32, PDF_get_value(p, "imageheight", fax));
        EXPECT_EQ(0, PDF_get_value(p, "resx", fax));
        EXPECT_EQ(0, PDF_get_value(p, "resy", fax));
        EXPECT_EQ(1, PDF_get_value(p, "orientation", fax));
        EXPECT_EQ(-1, PDF_get_value(p, "image:iccprofile", fax));
    });
    std::string content = PageContent(last_path);
    EXPECT_NE(content.find("q\n128 0 0 64 10 20 cm\n/I0 Do\nQ\n"), std::string::npos) << content;
    std::vector<std::string> d = ImageDicts(last_path);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_NE(d[0].find("/Decode[1 0]"), std::string::npos) << d[0];
    EXPECT_NE(d[0].find("/DecodeParms<</K -1/Columns 64/Rows 32>>"), std::string::npos) << d[0];
    EXPECT_NE(d[1].find("/Width 32/Height 1/BitsPerComponent 1/ColorSpace/DeviceGray/Decode[1 0]"),
              std::string::npos)
        << d[1];
    // raw data take no bit reversal: the samples stand unchanged
    EXPECT_NE(ReadFile(last_path).find("stream\n" + std::string(samples, 4) + "\nendstream"),
              std::string::npos);
    std::string msg;
    EXPECT_EQ(1118, PageErrnum([&] { PDF_get_value(p, "imagewidth", 7); }, &msg));
    EXPECT_EQ(1100, PageErrnum([&] { PDF_open_image(p, "raw", "memory", nullptr, 4, 1, 1, 1, 8, ""); }, &msg));
    EXPECT_EQ(msg, "Parameter 'data' is empty");
}

} // namespace
} // namespace vtest
