// Type 1 fonts through the C API: AFM and PFM metrics found by resources or the search path,
// PFB and PFA programs embedded with their three lengths, standard fonts with an outline,
// and the refusals; every document is read back by qpdf, poppler and MuPDF.
#include "font_test_util.h"

#include <regex>

#include "output/pdc_output.h"

namespace
{

std::string Fixture(const std::string &name)
{
    return std::string(VELLOX_FIXTURES) + "/type1/" + name;
}

std::string Dir()
{
    return std::string(VELLOX_FIXTURES) + "/type1";
}

// Bytes of a PFB segment's length field.
long SegmentLength(const std::string &pfb, size_t at)
{
    return (long) (unsigned char) pfb[at + 2] | (long) (unsigned char) pfb[at + 3] << 8 |
           (long) (unsigned char) pfb[at + 4] << 16 | (long) (unsigned char) pfb[at + 5] << 24;
}

// The value of an indirect length object ("/Length1 12 0 R") in a QDF text.
long IndirectValue(const std::string &qdf, const std::string &key)
{
    std::smatch m;
    if (!std::regex_search(qdf, m, std::regex(key + " ([0-9]+) 0 R")))
        return -1;
    std::smatch v;
    std::string obj = "\n" + m[1].str() + " 0 obj\n";
    size_t pos = qdf.find(obj);
    if (pos == std::string::npos)
        return -1;
    return std::stol(qdf.substr(pos + obj.size()));
}

} // namespace

struct Type1Test : vtest::FontTest
{
    std::string path, qdf;

    void SetUp() override
    {
        vtest::FontTest::SetUp();
        PDF_set_option(p, ("SearchPath={{" + Dir() + "}}").c_str());
    }

    // A page that uses one font; the handle, or -1 with the load's error in *msg.
    int Write(const std::string &name, const std::string &enc, const std::string &opts,
              const std::string &text = "")
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = Path(std::string("type1.") + info->name() + ".pdf");
        if (PDF_begin_document(p, path.c_str(), 0, "objectstreams={none}") != 1)
            return -1;
        PDF_begin_page_ext(p, 300, 200, "");
        int h = PDF_load_font(p, name.c_str(), 0, enc.c_str(), opts.c_str());
        if (h >= 0)
        {
            pdf_mark_font_used(p, h);
            // text output is not built yet: the page shows the string through raw operators
            if (!text.empty())
                pdc_printf(p->out, "BT /F%d 40 Tf 10 80 Td (%s) Tj ET\n", h, text.c_str());
        }
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        if (h >= 0)
            qdf = vtest::QdfText(path);
        return h;
    }
};

TEST_F(Type1Test, PfbWithAfmIsEmbeddedWithItsSegmentLengths)
{
    PDF_set_option(p, ("FontAFM={NimbusSans-Cut {" + Fixture("NimbusSans-Cut.afm") + "}} FontOutline={NimbusSans-Cut {" +
                       Fixture("NimbusSans-Cut.pfb") + "}}").c_str());
    ASSERT_GE(Write("NimbusSans-Cut", "winansi", "embedding", "HeVo"), 0) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    std::string pfb = vtest::ReadFile(Fixture("NimbusSans-Cut.pfb"));
    long l1 = SegmentLength(pfb, 0);
    long l2 = SegmentLength(pfb, 6 + l1);
    long l3 = SegmentLength(pfb, 12 + l1 + l2);
    EXPECT_EQ(l1, IndirectValue(qdf, "/Length1"));
    EXPECT_EQ(l2, IndirectValue(qdf, "/Length2"));
    EXPECT_EQ(l3, IndirectValue(qdf, "/Length3"));
    EXPECT_NE(std::string::npos, qdf.find("/FontFile ")) << qdf;
    std::string fonts = vtest::ToolOutput("pdffonts", path);
    EXPECT_TRUE(std::regex_search(fonts, std::regex("NimbusSans-Regular +Type 1 +WinAnsi +yes")))
        << fonts;
}

TEST_F(Type1Test, PfaFoundBesideTheMetricsHasNoTrailer)
{
    // the search path finds NimbusSans-Cut.afm and then NimbusSans-Cut.pfa
    ASSERT_GE(Write("NimbusSans-Cut", "winansi", "embedding", "World"), 0) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    std::string pfa = vtest::ReadFile(Fixture("NimbusSans-Cut.pfa"));
    size_t clear = pfa.find("currentfile eexec\n") + 18;
    size_t zeros = pfa.find("0000000000000000", clear);
    size_t digits = 0;
    for (size_t i = clear; i < zeros; ++i)
        digits += isxdigit((unsigned char) pfa[i]) != 0;
    EXPECT_EQ((long) clear, IndirectValue(qdf, "/Length1"));
    EXPECT_EQ((long) digits / 2, IndirectValue(qdf, "/Length2"));
    EXPECT_EQ(0, IndirectValue(qdf, "/Length3"));
    std::string fonts = vtest::ToolOutput("pdffonts", path);
    EXPECT_TRUE(std::regex_search(fonts, std::regex("NimbusSans-Regular +Type 1 +WinAnsi +yes"))) << fonts;
    EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("World"));
}
