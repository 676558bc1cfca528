// Text whose characters the font lacks in PDF/A documents: glyph 0 is error 3345 in every
// level, as validators reject it; the characters the font has pass PDFBox's preflight.
#include "text_test_util.h"

#include <string.h>

using vtest::TextTest;

namespace
{

const char kNimbusOtf[] = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

// The rows own nothing: each pointer has to outlive the table, and the font file of a TrueType row
// points into a string local to the test.
struct Case
{
    const char *what;
    const char *pdfa;
    const char *fontfile;
    const char *text; // UTF-8
    int errnum;       // of the text call, 0 when the document is written
};

} // namespace

// The text of a refused row is an A, which the fonts have, followed by one three-byte UTF-8
// character they lack. The rows with "AB" are the control: same fonts, same level, no error.
TEST_F(TextTest, MissingCharactersInPdfAAreRefusedInEveryLevel)
{
    if (!vtest::HaveFile(kNimbusOtf) || !vtest::HaveDejaVu())
        GTEST_SKIP() << "needs fonts-urw-base35 and fonts-dejavu-core";
    // Declared before the table because the rows keep its c_str().
    const std::string dejavu = std::string(vtest::kDejaVuDir) + "/DejaVuSans.ttf";
    const Case cases[] = {
        {"CFF in PDF/A-1b", "PDF/A-1b:2005", kNimbusOtf, "A\xe4\xb8\xad", 3345},
        {"CFF in PDF/A-1a", "PDF/A-1a:2005", kNimbusOtf, "A\xe4\xb8\xad", 3345},
        {"CFF in PDF/A-2b", "PDF/A-2b", kNimbusOtf, "A\xe4\xb8\xad", 3345},
        {"TrueType in PDF/A-1b", "PDF/A-1b:2005", dejavu.c_str(), "A\xe4\xb8\xad", 3345},
        {"CFF in PDF/A-1b, characters it has", "PDF/A-1b:2005", kNimbusOtf, "AB", 0},
        {"TrueType in PDF/A-1b, characters it has", "PDF/A-1b:2005", dejavu.c_str(), "AB", 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        path = Path("notdef-standards.pdf");
        // the "a" level asks for tagged content
        std::string docopts = std::string("pdfa=") + c.pdfa;
        // Of the levels in the table only PDF/A-1a matches, so a single row runs with the
        // structure items below.
        if (strstr(c.pdfa, "-1a") != nullptr)
            docopts += " tagged=true";
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, docopts.c_str())) << PDF_get_errmsg(p);
        ASSERT_EQ(0, PDF_load_iccprofile(p, "sRGB", 0, "usage=outputintent"));
        // Binds the name TestFace to the row's file, so that the same load call below serves both
        // font formats.
        PDF_set_option(p, (std::string("FontOutline={TestFace {") + c.fontfile + "}}").c_str());
        bool tagged = docopts.find("tagged=true") != std::string::npos;
        if (tagged)
            PDF_begin_item(p, "Document", "");
        PDF_begin_page_ext(p, 595, 842, "");
        int f = PDF_load_font(p, "TestFace", 0, "unicode", "embedding");
        ASSERT_GE(f, 0) << PDF_get_errmsg(p);
        std::string msg;
        // The closure runs on to the end of the document, so an expected 0 also covers closing the
        // page and the file. An error raised by the text skips the calls after it.
        int errnum = Errnum(
            [&]
            {
                PDF_setfont(p, f, 24);
                // no replacement character: glyph 0 where the font has no glyph
                PDF_set_text_option(p, "textformat=utf8 glyphcheck=none");
                // The -1 is a placeholder: the item is ended only under the same condition.
                int item = tagged ? PDF_begin_item(p, "P", "") : -1;
                PDF_show_xy(p, c.text, 50, 700);
                if (tagged)
                    PDF_end_item(p, item);
                PDF_end_page_ext(p, "");
                // The Document item was begun before the page, so it is ended after it.
                if (tagged)
                    PDF_end_item(p, 0);
                PDF_end_document(p, "");
            },
            &msg);
        EXPECT_EQ(c.errnum, errnum) << msg;
        // A refused row has no finished document to examine, hence only its message is checked.
        if (c.errnum != 0)
        {
            EXPECT_NE(std::string::npos, msg.find("Glyph id 0 (notdef character) not allowed")) << msg;
            continue;
        }
        ASSERT_QPDF_OK(path);
        EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("A")) << vtest::PdfToText(path);
        if (vtest::PreflightAvailable() && std::string(c.pdfa) == "PDF/A-1b:2005")
        {
            std::string out;
            EXPECT_EQ(1, vtest::PreflightA1b(path, &out)) << out;
        }
        // A fresh context for the next row, so the font name bound here does not carry over.
        PDF_delete(p);
        p = env.New();
    }
}
