// Predefined CMaps as hypertext encodings: legacy CJK bytes of bookmarks and document
// information become Unicode text strings, read back by poppler and qpdf.
#include "nav_test_util.h"

#include <unistd.h>

#include <string>

#include "api/pdf_lib.h"
#include "options/pdc_resource.h"

namespace
{
using vtest::NavTest;

const char *const kCMapDir = "/usr/share/poppler/cMap";
// "Nihongo" in Shift-JIS and in UTF-8.
const char *const kSjis = "\x93\xFA\x96\x7B\x8C\xEA";
const char *const kUtf8 = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";

struct HypertextCMapTest : NavTest
{
    void SetUp() override
    {
        NavTest::SetUp();
        if (access((std::string(kCMapDir) + "/Adobe-Japan1/90ms-RKSJ-H").c_str(), R_OK) != 0)
            GTEST_SKIP() << "needs the Debian package poppler-data";
    }
    void SearchCMaps() { PDF_set_option(p, (std::string("searchpath={") + kCMapDir + "}").c_str()); }
};

TEST_F(HypertextCMapTest, ShiftJisTitlesBecomeUnicode)
{
    std::string path = Path("cmap-titles.pdf");
    SearchCMaps();
    Write(path, "", [&] {
        // the global setting serves the document information ...
        PDF_set_option(p, "hypertextencoding=90ms-RKSJ-H");
        PDF_set_info(p, "Title", kSjis);
        // names take it too when asked to
        PDF_set_option(p, "usehypertextencoding=true");
        PDF_set_info(p, kSjis, "value");
        PDF_set_option(p, "usehypertextencoding=false");
        // ... and a bookmark's own option its title
        PDF_set_option(p, "hypertextencoding=winansi");
        Page([&] {
            PDF_create_bookmark(p, kSjis, 0, "hypertextencoding=90ms-RKSJ-H");
            PDF_create_bookmark(p, "A\x80", 0, "");
        });
    });
    EXPECT_EQ(kUtf8, vtest::PdfInfoField(path, "Title"));
    EXPECT_EQ("value", vtest::PdfInfoField(path, kUtf8, "-custom"));
    std::string json = vtest::ToolOutput("qpdf --json --json-key=outlines", path);
    EXPECT_NE(std::string::npos, json.find(std::string("\"title\": \"") + kUtf8 + "\"")) << json;
    EXPECT_NE(std::string::npos, json.find("\"title\": \"A\xE2\x82\xAC\"")) << json;
}

// The name reads back as the CMap's, and resource names take it when asked to; a Unicode
// CMap stands for Unicode itself.
TEST_F(HypertextCMapTest, SettingNamesTheCMap)
{
    SearchCMaps();
    PDF_set_option(p, "hypertextencoding=90ms-RKSJ-H");
    EXPECT_STREQ("90ms-RKSJ-H", PDF_get_parameter(p, "hypertextencoding", 0));
    PDF_set_option(p, "usehypertextencoding=true");
    PDF_set_parameter(p, "SearchPath", kSjis);
    int count = pdc_get_resource_count(p->pdc, pdc_SearchPath);
    int slot = (int) PDF_get_option(p, "SearchPath", ("resourcenumber=" + std::to_string(count)).c_str());
    ASSERT_GE(slot, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ(kUtf8, PDF_get_string(p, slot, ""));
    PDF_set_option(p, "usehypertextencoding=false");
    PDF_set_option(p, "hypertextencoding=UniJIS-UCS2-H");
    EXPECT_STREQ("unicode", PDF_get_parameter(p, "hypertextencoding", 0));
}

TEST_F(HypertextCMapTest, Refusals)
{
    struct Case
    {
        const char *what;
        bool search;
        const char *encoding;
        const char *title;
        int errnum;
        const char *msg;
    } cases[] = {
        {"an Identity CMap carries no characters", true, "Identity-H", "a", 1552,
         "Couldn't find encoding 'Identity-H'"},
        {"neither a CMap nor an encoding", true, "NoSuch-RKSJ-H", "a", 1552,
         "Couldn't find encoding 'NoSuch-RKSJ-H'"},
        {"the CMap file is not on the search path", false, "90ms-RKSJ-H", "a", 1016,
         "Couldn't open CMap file '90ms-RKSJ-H' for reading (no such regular file)"},
        {"bytes outside the CMap's code space", true, "90ms-RKSJ-H", "\x93", 7105,
         "Illegal code sequence '\\x93' at text position 0 for CMap '90ms-RKSJ-H'"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        char opt[64];
        snprintf(opt, sizeof opt, "hypertextencoding=%s", c.encoding);
        if (c.search)
            SearchCMaps();
        std::string msg;
        int errnum = Errnum(
            [&] {
                PDF_begin_document(p, "", 0, "createoutput=false");
                PDF_begin_page_ext(p, 595, 842, "");
                PDF_create_bookmark(p, c.title, 0, opt);
            },
            &msg);
        EXPECT_EQ(c.errnum, errnum) << msg;
        EXPECT_EQ(c.msg, msg);
        // each case on a fresh object
        PDF_delete(p);
        p = env.New();
    }
}

} // namespace

namespace
{
// Every allocation of a document whose titles go through a CMap fails once: each run ends in
// success or the out-of-memory error, with nothing leaked.
TEST(HypertextCMapFaults, AllocationFailureSweep)
{
    if (access((std::string(kCMapDir) + "/Adobe-Japan1/90ms-RKSJ-H").c_str(), R_OK) != 0)
        GTEST_SKIP() << "needs the Debian package poppler-data";
    std::string path = vtest::TempPath("cmap-sweep.pdf");
    std::string searchpath = std::string("searchpath={") + kCMapDir + "}";
    long swept = vtest::AllocationSweep(path, 200000, [&](PDF *p) {
        return VTEST_PDF_ERRNUM(p, {
            PDF_set_option(p, searchpath.c_str());
            if (PDF_begin_document(p, path.c_str(), 0, "removefragments") == -1)
            {
                int recorded = PDF_get_errnum(p);
                pdf_exit_try(p);
                return recorded;
            }
            PDF_set_option(p, "hypertextencoding=90ms-RKSJ-H");
            PDF_set_info(p, "Title", kSjis);
            PDF_begin_page_ext(p, 595, 842, "");
            PDF_create_bookmark(p, kSjis, 0, "");
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
    });
    // the same document with an 8-bit hypertext encoding takes about 280 runs
    EXPECT_GT(swept, 380) << "the sweep reached the CMap";
}
} // namespace
