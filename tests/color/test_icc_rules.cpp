// The colour spaces PDF/A and PDF/X documents may use, by level, output intent and page
// default colour spaces.
#include <gtest/gtest.h>

#include <string>

#include "color_test_util.h"
#include "icc_test_util.h"

namespace
{

using namespace vtest::icc;

// Runs a table of documents, each with a conformance level, an output intent, a page and then one
// fill colour, and compares the resulting error number and text. The second test stops earlier, at
// the profile load, and reads the error from a returned failure. After each round the document
// object is deleted and replaced through env, so a refusal cannot affect the next round.
struct IccRulesTest : vtest::ColorTest
{
};

TEST_F(IccRulesTest, AdmissionByLevelAndIntent)
{
    const std::string cmyk = vtest::TempPath("rules-cmyk.icc");
    ASSERT_TRUE(WriteCmykProfile(cmyk));
    struct Case
    {
        const char *name;
        const char *docopts;
        bool cmyk_intent; // else sRGB
        // Only tested for being non-empty: the text "dcmyk" never reaches the library, and the
        // real option string is built from the profile handle below.
        const char *pageopts;
        const char *space;
        // 0 means that the whole sequence, from opening the document to setting the colour, raises
        // nothing.
        int errnum;
        const char *msg;
    } cases[] = {
        {"PDF/A, sRGB intent: RGB", "pdfa=PDF/A-1b:2005", false, "", "rgb", 0, nullptr},
        {"PDF/A, sRGB intent: gray", "pdfa=PDF/A-1b:2005", false, "", "gray", 0, nullptr},
        {"PDF/A, sRGB intent: CMYK", "pdfa=PDF/A-1b:2005", false, "", "cmyk", 3324,
         "CMYK color space requires suitable output intent in PDF/A (load a CMYK ICC profile with "
         "usage=outputintent before using the colour)"},
        {"PDF/A, sRGB intent: CMYK with a page default", "pdfa=PDF/A-1b:2005", false, "dcmyk",
         "cmyk", 0, nullptr},
        {"PDF/A, CMYK intent: RGB", "pdfa=PDF/A-1b:2005", true, "", "rgb", 3324,
         "RGB color space requires suitable output intent in PDF/A (load a RGB ICC profile with "
         "usage=outputintent before using the colour)"},
        {"PDF/A, sRGB intent: Lab", "pdfa=PDF/A-1b:2005", false, "", "lab", 0, nullptr},
        {"PDF/X-1a: RGB", "pdfx=PDF/X-1a:2003", true, "", "rgb", 2710,
         "'RGB' color not allowed in PDF/X-1"},
        {"PDF/X-1a: Lab", "pdfx=PDF/X-1a:2003", true, "", "lab", 2710,
         "'Lab' color not allowed in PDF/X-1"},
        {"PDF/X-3, CMYK intent: RGB", "pdfx=PDF/X-3:2002", true, "", "rgb", 2728,
         "RGB color space requires suitable output intent in PDF/X-3/4/5 (load a RGB ICC profile "
         "with usage=outputintent before using the colour)"},
        {"PDF/X-3, CMYK intent: gray", "pdfx=PDF/X-3:2002", true, "", "gray", 0, nullptr},
        {"PDF/X-4, embedded intent: Lab", "pdfx=PDF/X-4", true, "", "lab", 0, nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string msg;
        const std::string docopts = std::string(c.docopts) + " createoutput=false";
        // Setup calls run inside the same guard as PDF_setcolor, so an error in an earlier step
        // also lands in errnum; the message printed on a mismatch tells them apart.
        int errnum = Errnum(
            [&]
            {
                PDF_begin_document(p, "", 0, docopts.c_str());
                if (c.cmyk_intent)
                    LoadCmykOutputIntent(p, cmyk);
                else
                    PDF_load_iccprofile(p, "sRGB", 0, "usage=outputintent");
                if (c.pageopts[0] != 0)
                {
                    // a CMYK profile for the page's DefaultCMYK
                    int h = PDF_load_iccprofile(p, cmyk.c_str(), 0, "");
                    // Large enough for any int: 12 characters of key and equals sign, at most 11
                    // for the number and the terminator make 24.
                    char opt[64];
                    snprintf(opt, sizeof opt, "defaultcmyk=%d", h);
                    PDF_begin_page_ext(p, 595, 842, opt);
                }
                else
                    PDF_begin_page_ext(p, 595, 842, "");
                // One set of components serves every row, as 0.5 is in range for gray, RGB and
                // CMYK and is also a legal Lab value.
                PDF_setcolor(p, "fill", c.space, 0.5, 0.5, 0.5, 0.5);
            },
            &msg);
        EXPECT_EQ(errnum, c.errnum) << msg;
        if (c.msg != nullptr)
        {
            EXPECT_EQ(msg, c.msg);
        }
        PDF_delete(p);
        p = env.New();
    }
}

// PDF/X-4: a CMYK colour profile identical to the CMYK output intent's is refused, also
// when only its rendering intent differs (the profile ID leaves that field out).
TEST_F(IccRulesTest, PdfX4CmykProfileDiffersFromIntent)
{
    const std::string cmyk = vtest::TempPath("rules-x4-cmyk.icc");
    const std::string intent2 = vtest::TempPath("rules-x4-intent2.icc");
    ASSERT_TRUE(WriteCmykProfile(cmyk));
    // The explicit length 11 keeps the trailing zero byte in the string: "Test press" is 10
    // characters, and a plain literal would stop before the zero.
    Bytes b = Profile({{"desc", Desc(std::string("Test press\0", 11), 11, EmptyTail())},
                       {"A2B1", Body("mft2", Bytes(40, 0))},
                       {"wtpt", Body("XYZ ", Bytes(12, 0))}},
                      "prtr", "CMYK");
    // Bytes 64 to 67 of an ICC header hold the rendering intent. The patch must come before the
    // file is written.
    Put32(b, 64, 1);
    {
        // Binary mode keeps newline-valued bytes in the profile from being expanded on Windows.
        FILE *fp = fopen(intent2.c_str(), "wb");
        ASSERT_NE(fp, nullptr);
        fwrite(b.data(), 1, b.size(), fp);
        fclose(fp);
    }
    for (const std::string *name : {&cmyk, &intent2})
    {
        // h starts at 0 so that the check for -1 fails if the lambda returns early at its ASSERT,
        // which leaves only the lambda and not the test.
        int h = 0, errnum = 0;
        std::string msg;
        Errnum(
            [&]
            {
                PDF_begin_document(p, "", 0, "pdfx=PDF/X-4 createoutput=false");
                ASSERT_EQ(LoadCmykOutputIntent(p, cmyk), 0);
                // With errorpolicy=return the refusal comes back as -1 instead of being raised, so
                // the number is fetched from PDF_get_errnum and the result of Errnum is not used.
                h = PDF_load_iccprofile(p, name->c_str(), 0, "errorpolicy=return");
                errnum = PDF_get_errnum(p);
            });
        EXPECT_EQ(h, -1);
        EXPECT_EQ(errnum, 2790);
        PDF_delete(p);
        p = env.New();
    }
}

} // namespace
