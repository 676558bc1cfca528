// Loading ICC profiles through the C API: the built-in sRGB profile and its ICCBased stream,
// profile files by name, and the refusals of damaged, unsuitable and unsafe profiles.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "color_test_util.h"
#include "icc_test_util.h"

namespace
{

using namespace vtest::icc;

// Fixture for the loading tests. The base class supplies the PDF object p, the output paths and
// the page helpers; this one adds profile files on disk. A test either finishes a document and
// searches the written file for what the profile left there, or runs the calls inside an error
// catcher and compares the error number. Handles carry meaning throughout: 0 is the output intent,
// profiles for ICC-based colours start at 1, and -1 is a refusal under errorpolicy=return.
struct IccLoadTest : vtest::ColorTest
{
    // A gray display profile with a description, written to a temporary file.
    std::string WriteProfile(const std::string &name, const Bytes &b)
    {
        // The length goes along with the pointer because profile data is full of zero bytes, and a
        // C string would end at the first of them. The cast changes the pointer type alone.
        return vtest::WriteTemp(name, (const char *)b.data(), b.size());
    }
};

// The defaults give an acceptable one-channel display profile of version 2.1. The minor version
// sits in the high half of its byte, so 0x10 means .1, and major 4 with 0x20 gives 4.2. A caller
// changes one argument and leaves the rest, so a refusal can be put down to that argument. Class
// and colour space are header words alone: a 'Lab ' or 'HSV ' profile made here carries the same
// two tags.
Bytes GrayProfile(const char *cls = "mntr", const char *cs = "GRAY", unsigned char major = 2,
                  unsigned char minor = 0x10)
{
    // The count of 10 covers the nine characters of the text and its ending zero; the explicit
    // string length is what keeps that zero. Tests patch the directory by position, so the order
    // must stay: desc is entry 0 and wtpt entry 1.
    return Profile({{"desc", Desc(std::string("Test gray\0", 10), 10, EmptyTail())},
                    {"wtpt", Body("XYZ ", Bytes(12, 0))}},
                   cls, cs, major, minor);
}

TEST_F(IccLoadTest, BuiltInSrgbIsLoadedOnceAndWritten)
{
    // The two start values differ on purpose. If the loads never ran, the equality below would
    // fail instead of comparing two equal leftovers.
    int h1 = -2, h2 = -3;
    std::string path = DrawPage("icc-srgb",
                                [&]
                                {
                                    h1 = PDF_load_iccprofile(p, "sRGB", 0, "");
                                    // The same profile is asked for with its usage spelled out. It
                                    // must match the first request, which gave no usage, so both
                                    // count as a load for ICC-based colours.
                                    h2 = PDF_load_iccprofile(p, "sRGB", 0, "usage=iccbased");
                                });
    EXPECT_GE(h1, 0);
    EXPECT_EQ(h1, h2) << "a second request finds the first record";
    std::string raw = vtest::ToolOutput("cat", path);
    // An RGB profile has three components, each ranging from 0 to 1, and these keys stand in the
    // dictionary of the profile stream. Finding them gives the place from which the stream data is
    // looked for.
    size_t at = raw.find("/N 3/Range[0 1 0 1 0 1 ]");
    ASSERT_NE(at, std::string::npos) << raw.substr(0, 2000);
    // The word and its line feed take 7 characters, so the data begins at s + 7 and is e - s - 7
    // bytes long. s needs no test of its own: if it is npos, the next search starts past the end
    // of the text and gives npos too, which the assertion on e catches.
    size_t s = raw.find("stream\n", at);
    size_t e = raw.find("\nendstream", s);
    ASSERT_NE(e, std::string::npos);
    std::string data = raw.substr(s + 7, e - s - 7);
    // The size of the whole built-in profile. It can be compared directly because the stream holds
    // the profile bytes as they are; a filter on the stream would break this and the checks by
    // byte position that follow.
    EXPECT_EQ(data.size(), 3144u);
    // Fixed places in the ICC header: the file signature at byte 36, the major version at byte 8,
    // and minor and fix level in the two halves of byte 9. 0x02 and 0x10 are therefore version
    // 2.1.0.
    EXPECT_EQ(data.substr(36, 4), "acsp");
    EXPECT_EQ((unsigned char)data[8], 0x02);
    EXPECT_EQ((unsigned char)data[9], 0x10);
    EXPECT_NE(data.find("sRGB IEC61966-2.1"), std::string::npos);
}

TEST_F(IccLoadTest, ProfileFilesByName)
{
    std::string gray = WriteProfile("icc-gray.icc", GrayProfile());
    std::string icm = WriteProfile("icc-only-icm.icm", GrayProfile());
    // Cutting four characters drops ".icm", so the load is given a name that does not exist as it
    // stands. The file can be reached only by trying extensions. No file of that name with .icc is
    // written, which makes the loader go on to the last candidate.
    std::string base = icm.substr(0, icm.size() - 4);
    int h1 = -2, h2 = -2, h3 = -2;
    std::string path = DrawPage("icc-files",
                                [&]
                                {
                                    h1 = PDF_load_iccprofile(p, gray.c_str(), 0, "");
                                    h2 = PDF_load_iccprofile(p, base.c_str(), 0, "");
                                    // The first file again, after another profile has been loaded
                                    // in between. The search for an existing record must look
                                    // further back than the latest one.
                                    h3 = PDF_load_iccprofile(p, gray.c_str(), 0, "");
                                });
    // At least 1, not 0: a plain document has no output intent, yet the first slot is not given to
    // an ordinary profile.
    EXPECT_GE(h1, 1);
    EXPECT_GE(h2, 1) << "name.icm is tried after name and name.icc";
    // Both files hold the same bytes, so different handles show that records are not merged by
    // content.
    EXPECT_NE(h1, h2);
    EXPECT_EQ(h3, h1);
    std::string raw = vtest::ToolOutput("cat", path);
    EXPECT_NE(raw.find("/N 1/Range[0 1 ]"), std::string::npos);
}

// Each refusal under errorpolicy=return: -1, the error number and message recorded.
TEST_F(IccLoadTest, RefusalsUnderPolicyReturn)
{
    // 100 bytes are less than the 128-byte ICC header, so reading fails before the directory is
    // reached.
    Bytes truncated = GrayProfile();
    truncated.resize(100);
    Bytes baddesc = GrayProfile();
    // Byte 136 holds the offset of the first tag, since the directory starts at 132 with a 4-byte
    // signature. Inside the desc tag the ASCII count is at +8 and the text at +12. The count
    // becomes 5 and the five bytes from +12 to +16 become letters, which leaves no zero within the
    // counted part.
    Put32(baddesc, icm_read_UInt32(&baddesc[136]) + 8, 5); // ASCII count over "Test "
    std::fill(baddesc.begin() + icm_read_UInt32(&baddesc[136]) + 12,
              baddesc.begin() + icm_read_UInt32(&baddesc[136]) + 17, 'x');
    Bytes empty_wtpt = GrayProfile();
    // A directory entry is 12 bytes: signature, offset, size. 132 + 12 + 8 = 152 is the size field
    // of entry 1, the white point.
    Put32(empty_wtpt, 132 + 12 * 1 + 8, 0);
    Bytes header_size = GrayProfile();
    header_size.resize(3000, 0);
    // The header claims 130 bytes while the data has 3000. Padding alone would leave the header
    // size at its old value, so both are changed.
    Put32(header_size, 0, 130);
    struct Case
    {
        const char *fault;
        std::string name; // file written with `bytes` unless it starts with '/'
        Bytes bytes;
        const char *docopts;
        const char *optlist;
        int errnum;
        const char *msg; // a part of the message
    } cases[] = {
        {"missing name", "/nonexistent/profile", {}, "", "errorpolicy=return", 2314,
         "Couldn't find resource for embedding ICC profile '/nonexistent/profile'"},
        {"a device is no profile", "/dev/zero", {}, "", "errorpolicy=return", 2314,
         "Couldn't find resource"},
        {"above the size limit", "/huge", {}, "", "errorpolicy=return", 2314,
         "Couldn't find resource"},
        {"truncated header", "icc-truncated.icc", truncated, "", "errorpolicy=return", 2328,
         "('fseek() or fread() failed')"},
        {"tag of size 0", "icc-empty-wtpt.icc", empty_wtpt, "", "errorpolicy=return", 2328,
         "('icc_read: tag 'wtpt' has size 0')"},
        {"header size short of the data", "icc-header-size.icc", header_size, "",
         "errorpolicy=return", 2328, "profile size 130 does not match the data"},
        {"description not terminated", "icc-baddesc.icc", baddesc, "", "errorpolicy=return",
         2318, "icmTextDescription_read: ascii string is not terminated"},
        {"v4.2 in PDF 1.4", "icc-v42.icc", GrayProfile("mntr", "GRAY", 4, 0x20),
         "compatibility=1.4", "errorpolicy=return", 2330, "version 4.2 not supported in PDF 1.4"},
        {"device link", "icc-link.icc", GrayProfile("link"), "", "errorpolicy=return", 2320,
         "Device class 'link'"},
        {"unknown colour space", "icc-hsv.icc", GrayProfile("mntr", "HSV "), "",
         "errorpolicy=return", 2316, "color space ''HSV ''"},
        {"output intent in a plain document", "sRGB", {}, "", "errorpolicy=return usage=outputintent",
         3370, "only allowed for PDF/A and PDF/X"},
    };
    // a sparse file just above the size limit is refused before it is read
    std::string huge = vtest::TempPath("icc-huge.icc");
    {
        // The block closes the file before the loader opens it. Extending the file with ftruncate
        // gives it 64 MiB + 1 = 67,108,865 bytes without writing them, so the test needs neither
        // the memory nor the disk space.
        FILE *fp = fopen(huge.c_str(), "wb");
        ASSERT_NE(fp, nullptr);
        ASSERT_EQ(ftruncate(fileno(fp), 64L * 1024 * 1024 + 1), 0);
        fclose(fp);
    }
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        std::string name = c.name;
        // Three kinds of name: "/huge" is a mark replaced by the real temporary path, other
        // absolute names and sRGB go through unchanged, and what remains is a file name under
        // which the case's bytes are written first.
        if (name == "/huge")
            name = huge;
        else if (name[0] != '/' && name != "sRGB")
            name = WriteProfile(name, c.bytes);
        // Starts at 0, which no case expects, so the -1 must come from the load itself.
        int h = 0;
        std::string msg;
        int errnum = Errnum(
            [&]
            {
                PDF_begin_document(p, "", 0, c.docopts);
                h = PDF_load_iccprofile(p, name.c_str(), 0, c.optlist);
                EXPECT_EQ(h, -1);
                EXPECT_EQ(PDF_get_errnum(p), c.errnum);
                msg = PDF_get_errmsg(p);
                // The document is carried on to its end after the refusal. Together with the zero
                // from the error catcher this shows that a refused profile raises nothing and
                // leaves the document usable.
                PDF_begin_page_ext(p, 595, 842, "");
                PDF_end_page_ext(p, "");
                PDF_end_document(p, "");
            });
        EXPECT_EQ(errnum, 0);
        EXPECT_NE(msg.find(c.msg), std::string::npos) << msg;
    }
    // the policy "exception" raises the same error
    std::string msg;
    // The first case of the table again, now with the raising policy: the number 2314 arrives
    // through the catcher instead of through PDF_get_errnum.
    EXPECT_EQ(Errnum(
                  [&]
                  {
                      PDF_begin_document(p, "", 0, "");
                      PDF_load_iccprofile(p, "/nonexistent/profile", 0, "errorpolicy=exception");
                  },
                  &msg),
              2314)
        << msg;
}

} // namespace

namespace
{

TEST_F(IccLoadTest, IccBasedColourOption)
{
    std::string path;
    std::string content;
    path = DrawPage("icc-coloropt",
                    [&]
                    {
                        PDF_set_graphics_option(p, "fillcolor={iccbased srgb 1 0 0}");
                        PDF_rect(p, 10, 10, 20, 20);
                        PDF_fill(p);
                    });
    // The colour must reach the page as a colour space selection followed by its three values,
    // with the operators for fill. The profile reference is looked for in the file text, because
    // it belongs to the colour space resource and not to the page content.
    content = vtest::PageContent(path);
    EXPECT_NE(content.find("/C3 cs 1 0 0 scn"), std::string::npos) << content;
    std::string raw = vtest::ToolOutput("cat", path);
    EXPECT_NE(raw.find("[/ICCBased "), std::string::npos);
    EXPECT_EQ(vtest::ToolOutput("pdftoppm -r 10 -f 1 -l 1 -png", path).empty(), false);

    // by handle: the component count follows the profile
    std::string gray = WriteProfile("icc-gray-opt.icc", GrayProfile());
    std::string msg;
    EXPECT_EQ(PageErrnum(
                  [&]
                  {
                      int h = PDF_load_iccprofile(p, gray.c_str(), 0, "");
                      // no std::string may live across the raise
                      char opt[64];
                      // The gray profile has one component but three values are given. The option
                      // list itself is well formed, so error 1404 comes from comparing the number
                      // of values with the profile behind the handle.
                      snprintf(opt, sizeof opt, "fillcolor={iccbased %d 0.5 0.5 0.5}", h);
                      PDF_set_graphics_option(p, opt);
                  },
                  &msg),
              1404)
        << msg;
    // No profile is loaded in this call, so 7 names nothing. It is refused with a number of its
    // own, although the single value would fit a gray profile.
    EXPECT_EQ(PageErrnum([&] { PDF_set_graphics_option(p, "fillcolor={iccbased 7 0.5}"); }, &msg),
              1118)
        << msg;
}

} // namespace

namespace
{

TEST_F(IccLoadTest, PdfaOutputIntentFromSrgb)
{
    std::string path = Path("icc-pdfa-oi.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "pdfa=PDF/A-1b:2005")) << PDF_get_errmsg(p);
    // The result 0 is the slot of the output intent and means success here; failure is -1.
    EXPECT_EQ(PDF_load_iccprofile(p, "sRGB", 0, "usage=outputintent"), 0);
    std::string msg;
    int again = VTEST_PDF_ERRNUM(
        p, PDF_load_iccprofile(p, "sRGB", 0, "usage=outputintent errorpolicy=return"));
    EXPECT_EQ(again, 3320) << "a second output intent raises whatever the policy";
    // After a raised error the PDF object can only be deleted, so the document is begun anew on a
    // fresh object under the same path. If the second load did not raise, the first document is
    // still open and is used as it is.
    if (again != 0)
    {
        PDF_delete(p);
        p = env.New();
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "pdfa=PDF/A-1b:2005"));
        ASSERT_EQ(PDF_load_iccprofile(p, "sRGB", 0, "usage=outputintent"), 0);
    }
    PDF_begin_page_ext(p, 595, 842, "");
    // Device RGB on the page is what gives the output intent its purpose: PDF/A allows it because
    // the intent is an RGB profile.
    PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
    PDF_rect(p, 10, 10, 20, 20);
    PDF_fill(p);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(path);
    std::string qdf = vtest::QdfText(path);
    EXPECT_NE(qdf.find("/OutputIntents"), std::string::npos);
    std::string raw = vtest::ReadFile(path);
    // The array layout is checked in the file as written, since qpdf lays objects out anew. The
    // other keys are looked for in the qpdf form, where spacing is uniform.
    EXPECT_TRUE(std::regex_search(raw, std::regex("/OutputIntents\\[ [0-9]+ 0 R\\]"))) << raw;
    EXPECT_NE(qdf.find("/S /GTS_PDFA1"), std::string::npos) << qdf.substr(0, 3000);
    EXPECT_NE(qdf.find("/OutputCondition (sRGB IEC61966-2.1)"), std::string::npos);
    EXPECT_NE(qdf.find("/OutputConditionIdentifier (sRGB IEC61966-2.1)"), std::string::npos);
    EXPECT_NE(qdf.find("/DestOutputProfile"), std::string::npos);

    std::string out;
    int valid = vtest::PreflightA1b(path, &out);
    // Skipping comes last, so the checks on the file's text have already counted on machines
    // without the validator.
    if (valid < 0)
        GTEST_SKIP() << "PDFBox preflight or a JRE is not installed";
    EXPECT_EQ(valid, 1) << out;
}

// Profiles a PDF/A output intent must not use, under errorpolicy=return.
TEST_F(IccLoadTest, PdfaOutputIntentRefusals)
{
    // Each profile could be read as such; what is refused is its use. A wrong colour space gives
    // 2316 and a wrong device class 2320, the same numbers as for ordinary loads of unsuitable
    // profiles.
    struct Case
    {
        const char *fault;
        Bytes bytes;
        int errnum;
    } cases[] = {
        {"Lab profile", GrayProfile("mntr", "Lab "), 2316},
        {"input device profile", GrayProfile("scnr"), 2320},
        {"colour space profile", GrayProfile("spac"), 2320},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        std::string name = WriteProfile("icc-oi-refused.icc", c.bytes);
        int errnum = Errnum(
            [&]
            {
                PDF_begin_document(p, "", 0, "pdfa=PDF/A-1b:2005");
                EXPECT_EQ(PDF_load_iccprofile(p, name.c_str(), 0,
                                              "usage=outputintent errorpolicy=return"),
                          -1);
                EXPECT_EQ(PDF_get_errnum(p), c.errnum) << PDF_get_errmsg(p);
                // The slot test runs in the same document, right after the refusal. If the refused
                // profile had kept slot 0, this load would count as a second output intent and
                // raise 3320.
                EXPECT_EQ(PDF_load_iccprofile(p, "sRGB", 0, "usage=outputintent"), 0)
                    << "a refused profile leaves the slot free";
                PDF_begin_page_ext(p, 595, 842, "");
                PDF_end_page_ext(p, "");
                PDF_end_document(p, "");
            });
        EXPECT_EQ(errnum, 0);
    }
    // a Lab profile stays fine for ICC-based colours
    std::string lab = WriteProfile("icc-lab.icc", GrayProfile("mntr", "Lab "));
    int h = -2;
    DrawPage("icc-lab", [&] { h = PDF_load_iccprofile(p, lab.c_str(), 0, ""); });
    EXPECT_GE(h, 1);
}

} // namespace

namespace
{


TEST_F(IccLoadTest, PdfxOutputIntentFromProfile)
{
    std::string press = WriteProfile("icc-press.icc", PressProfile());
    std::string path = Path("icc-pdfx3.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "pdfx=PDF/X-3:2002"))
        << PDF_get_errmsg(p);
    // PDF/X asks for a title, a creator and a trim box; without them the document could not be
    // finished, whatever the output intent.
    PDF_set_info(p, "Title", "press");
    PDF_set_info(p, "Creator", "icc test");
    ASSERT_EQ(PDF_load_iccprofile(p, press.c_str(), 0, "usage=outputintent"), 0)
        << PDF_get_errmsg(p);
    PDF_begin_page_ext(p, 595, 842, "trimbox={0 0 595 842}");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(path);
    std::string content = vtest::PageContent(path);
    // rfind with start 0 can match at the very beginning alone, so this is a test for a prefix.
    // The page draws nothing, hence the two black settings, stroke then fill, come from beginning
    // the page.
    EXPECT_EQ(content.rfind("0 0 0 1 K\n0 0 0 1 k\n", 0), 0u) << content;
    std::string qdf = vtest::QdfText(path);
    EXPECT_NE(qdf.find("/S /GTS_PDFX"), std::string::npos);
    EXPECT_NE(qdf.find("/OutputConditionIdentifier (Test press)"), std::string::npos);
    EXPECT_NE(qdf.find("/DestOutputProfile"), std::string::npos);
}

// The black a conforming page starts with is one its output intent can print.
TEST_F(IccLoadTest, DefaultColourFollowsTheOutputIntent)
{
    // The table below keeps pointers into these two strings, so they must outlive it and stay
    // unchanged.
    std::string gray = WriteProfile("icc-default-gray.icc", PressProfile("GRAY"));
    std::string cmyk = WriteProfile("icc-default-cmyk.icc", PressProfile());
    struct Case
    {
        const char *what;
        const char *docopts;
        const char *intent; // profile file or name
        const char *start;  // what the page content begins with; null: no colour at all
    } cases[] = {
        {"PDF/A with an RGB intent: Lab", "pdfa=PDF/A-1b:2005", "sRGB",
         "/C3 CS 0 0 0 SCN\n/C3 cs 0 0 0 scn\n"},
        {"PDF/A with a CMYK intent: CMYK", "pdfa=PDF/A-1b:2005", cmyk.c_str(),
         "0 0 0 1 K\n0 0 0 1 k\n"},
        {"PDF/X with a gray intent: the initial gray", "pdfx=PDF/X-3:2002", gray.c_str(), nullptr},
        {"PDF/X with a CMYK intent: CMYK", "pdfx=PDF/X-3:2002", cmyk.c_str(),
         "0 0 0 1 K\n0 0 0 1 k\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string path = Path("icc-default-colour.pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, c.docopts)) << PDF_get_errmsg(p);
        PDF_set_info(p, "Title", "default colour");
        PDF_set_info(p, "Creator", "icc test");
        ASSERT_EQ(PDF_load_iccprofile(p, c.intent, 0, "usage=outputintent"), 0)
            << PDF_get_errmsg(p);
        PDF_begin_page_ext(p, 595, 842, "trimbox={0 0 595 842}");
        PDF_rect(p, 10, 10, 20, 20);
        PDF_fill(p);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(path);
        std::string content = vtest::PageContent(path);
        if (c.start != nullptr)
        {
            EXPECT_EQ(content.rfind(c.start, 0), 0u) << content;
        }
        else
        {
            // A null start means the page relies on the gray black that PDF sets initially. The
            // fill operators k, sc and g are looked for with a blank before and a line feed after,
            // so the letters inside longer operators do not match.
            EXPECT_EQ(content.find(" k\n"), std::string::npos) << content;
            EXPECT_EQ(content.find(" sc\n"), std::string::npos) << content;
            EXPECT_EQ(content.find(" g\n"), std::string::npos) << content;
        }
        EXPECT_FALSE(vtest::ToolOutput("pdftoppm -r 10", path).empty()) << "the page renders";
        if (std::string(c.docopts).find("pdfa") != std::string::npos)
        {
            std::string out;
            int valid = vtest::PreflightA1b(path, &out);
            // A missing validator is passed over here instead of skipping the test, because a skip
            // would leave the loop and drop the remaining cases.
            if (valid >= 0)
            {
                EXPECT_EQ(valid, 1) << out;
            }
        }
    }
}

TEST_F(IccLoadTest, PdfxOutputIntentRefusals)
{
    // A CMYK printer profile with nothing but a description. Class and colour space suit PDF/X, so
    // the missing A2B1 table is what is left to refuse.
    Bytes noa2b1 = Profile({{"desc", Desc(std::string("x\0", 2), 2, EmptyTail())}}, "prtr", "CMYK");
    struct Case
    {
        const char *fault;
        const char *level;
        Bytes bytes;
        const char *policy;
        int errnum;
    } cases[] = {
        {"display profile in PDF/X", "PDF/X-3:2002", PressProfile("CMYK", "mntr"),
         "errorpolicy=return", 2734},
        {"no A2B1 in PDF/X-1a:2001", "PDF/X-1a:2001", noa2b1, "errorpolicy=return", 2318},
        {"RGB in PDF/X-1a raises under return", "PDF/X-1a:2003", PressProfile("RGB "),
         "errorpolicy=return", 2718},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        std::string name = WriteProfile("icc-pdfx-refused.icc", c.bytes);
        // Set only when the load returns. If the load raises, the rest of the block is left out,
        // got stays 0 and the number is in raised.
        int got = 0;
        // no string may be made inside: the load may raise
        const std::string docopts = std::string("pdfx=") + c.level;
        const std::string optlist = std::string("usage=outputintent ") + c.policy;
        int raised = Errnum(
            [&]
            {
                PDF_begin_document(p, "", 0, docopts.c_str());
                int h = PDF_load_iccprofile(p, name.c_str(), 0, optlist.c_str());
                EXPECT_EQ(h, -1);
                got = PDF_get_errnum(p);
            });
        // Both ways of reporting are brought together: the raised number if there is one,
        // otherwise the recorded one. The next line then checks that the right way was taken.
        EXPECT_EQ(raised != 0 ? raised : got, c.errnum) << PDF_get_errmsg(p);
        EXPECT_EQ(raised != 0, c.errnum == 2718) << "only 2718 ignores the policy";
        // the document without output intent cannot end: start afresh
        PDF_delete(p);
        p = env.New();
    }
}

} // namespace

namespace
{

TEST_F(IccLoadTest, PageDefaultColourSpaces)
{
    std::string path = Path("icc-defaults.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 595, 842, "defaultrgb=srgb");
    PDF_setcolor(p, "fill", "rgb", 0, 0, 1, 0);
    PDF_rect(p, 10, 10, 20, 20);
    PDF_fill(p);
    PDF_end_page_ext(p, "");
    // A second page with the same option, drawn empty. It shows that the default colour space is
    // set for a page whether or not the page uses it.
    PDF_begin_page_ext(p, 595, 842, "defaultrgb=srgb");
    PDF_end_page_ext(p, "");
    int srgb = PDF_load_iccprofile(p, "sRGB", 0, "");
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(path);
    std::string raw = vtest::ToolOutput("cat", path);
    size_t first = raw.find("/DefaultRGB[/ICCBased ");
    ASSERT_NE(first, std::string::npos);
    size_t second = raw.find("/DefaultRGB[/ICCBased ", first + 1);
    ASSERT_NE(second, std::string::npos);
    // The search text has 22 characters, so 30 take in the next 8, where the number of the profile
    // object stands. Equal text means both pages refer to one stream.
    EXPECT_EQ(raw.substr(first, 30), raw.substr(second, 30)) << "both pages share the profile";
    EXPECT_GE(srgb, 1);

    std::string msg;
    EXPECT_EQ(Errnum(
                  [&]
                  {
                      PDF_begin_document(p, "", 0, "");
                      // The built-in profile has three components, so it cannot stand for gray.
                      // The profile itself loads; the refusal comes from its component count.
                      PDF_begin_page_ext(p, 595, 842, "defaultgray=srgb");
                  },
                  &msg),
              2312);
    EXPECT_EQ(msg, "Setting DefaultGray requires a 1-component ICC profile");
    EXPECT_EQ(Errnum(
                  [&]
                  {
                      PDF_begin_document(p, "", 0, "");
                      PDF_begin_page_ext(p, 595, 842, "defaultcmyk=5");
                  },
                  &msg),
              1434)
        << "the option list refuses a handle that names no profile: " << msg;
}

} // namespace
