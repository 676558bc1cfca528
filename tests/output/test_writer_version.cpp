// Version codes, the file header for every version and the /Extensions entry.
#include "writer_test_util.h"

namespace
{

using vtest::WriterEnv;

TEST(WriterVersion, CodesKeywordsAndArithmetic)
{
    struct Case
    {
        int code;
        const char *keyword;
        int base, ext;
        const char *num;
    };
    // A code is ten times the base version plus the extension level: 173 splits into 17 and 3, and
    // the keyword becomes 1.7ext3. The code 180 has no keyword, yet the arithmetic still gives 18,
    // 0 and 1.8.
    const Case cases[] = {
        {130, "1.3", 13, 0, "1.3"},     {170, "1.7", 17, 0, "1.7"},
        {173, "1.7ext3", 17, 3, "1.7"}, {175, "1.7ext5", 17, 5, "1.7"},
        {200, "2.0", 20, 0, "2.0"},     {180, "Unknown PDF version", 18, 0, "1.8"},
    };
    for (const Case &c : cases)
    {
        char buf[8];
        EXPECT_STREQ(c.keyword, pdc_get_pdfversion(c.code)) << c.code;
        EXPECT_EQ(c.base, pdc_pdfversion_base(c.code)) << c.code;
        EXPECT_EQ(c.ext, pdc_pdfversion_extlevel(c.code)) << c.code;
        EXPECT_STREQ(c.num, pdc_pdfversion_numstring(buf, c.code)) << c.code;
    }
    EXPECT_EQ(140, pdc_parse_pdfversion("1.4", 0));
    // The second argument is the extension level: 170 + 8.
    EXPECT_EQ(178, pdc_parse_pdfversion("1.7", 8));
}

TEST(WriterVersion, HeaderAndExtensionsForEveryVersion)
{
    struct Case
    {
        int code;
        const char *header;
        const char *extensions;
    };
    const Case cases[] = {
        {130, "%PDF-1.3\n", ""},
        {140, "%PDF-1.4\n", ""},
        {150, "%PDF-1.5\n", ""},
        {160, "%PDF-1.6\n", ""},
        {170, "%PDF-1.7\n", ""},
        {173, "%PDF-1.7\n", "/Extensions<</ADBE<</BaseVersion/1.7/ExtensionLevel 3>>>>"},
        {178, "%PDF-1.7\n", "/Extensions<</ADBE<</BaseVersion/1.7/ExtensionLevel 8>>>>"},
        {200, "%PDF-2.0\n", ""},
    };
    for (const Case &c : cases)
    {
        WriterEnv w;
        w.pdc->compatibility = c.code;
        vtest::OpenDoc(w, c.code);
        // Takes the header out of the buffer; it is put back in front below, because the offsets
        // in the cross-reference table count from the start of the file.
        std::string head = w.Fetch();
        // The second line is a comment of bytes above 127, which marks the file as binary.
        EXPECT_EQ(std::string(c.header) + "%\xE4\xE3\xCF\xD2\n", head) << c.code;
        WriterEnv frag;
        // A second writer receives the entry alone, so its text can be compared exactly and then
        // passed to the catalog of the first.
        frag.OpenRaw(c.code);
        pdc_write_extensions(frag.out, c.code);
        std::string ext = frag.Fetch();
        EXPECT_EQ(c.extensions, ext) << c.code;
        std::string pdf = head + vtest::FinishDoc(w, ext);
        EXPECT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size())) << c.code;
        std::string path = vtest::WriteTemp("version.pdf", pdf);
        std::string shown = vtest::Qpdf("--show-object=trailer", path);
        EXPECT_NE(std::string::npos, shown.find("/ID [ <")) << shown;
    }
}

} // namespace
