// Document information: entries as readers show them, their order, the library's own keys,
// and the checks of Trapped, PDF/X and PDF/UA.
#include "nav_test_util.h"
#include "../color/icc_test_util.h"

#include "api/pdf_lib.h"

namespace
{
using vtest::NavTest;

// Sets entries before and inside one document, then reads them back through pdfinfo, so the checks
// see the values a reader shows rather than the bytes in the file. The reads come after Write,
// which has ended the document by then.
TEST_F(NavTest, InfoEntriesAreShownByPdfinfo)
{
    std::string path = Path("info.pdf");
    // set before the document begins, kept for it
    PDF_set_info(p, "Author", "A. Writer");
    Write(
        path, "", [&] {
            // The leading EF BB BF is the UTF-8 byte-order mark: it marks the encoding and is
            // missing from the title expected below. The literal is split before "bersicht"
            // because a hex escape takes every hex digit that follows, and 'b' and 'e' are hex
            // digits.
            PDF_set_info(p, "Title", "\xEF\xBB\xBF\xE5\xA0\xB1\xE5\x91\x8A \xC3\x9C" "bersicht");
            // An empty value still makes an entry: the custom listing below expects a Subject line
            // with nothing after the padding.
            PDF_set_info(p, "Subject", "");
            // The length cuts the text: 7 bytes of "one two three" leave "one two".
            PDF_set_info2(p, "Keywords", "one two three", 7);
            PDF_set_info(p, "Creator", "nav test");
            PDF_set_info(p, "Department", "Sales");
            PDF_set_info(p, "department", "lower case is another key");
            Page();
        },
        "moddate=true");
    EXPECT_EQ("\xE5\xA0\xB1\xE5\x91\x8A \xC3\x9C" "bersicht", vtest::PdfInfoField(path, "Title"));
    EXPECT_EQ("A. Writer", vtest::PdfInfoField(path, "Author"));
    EXPECT_EQ("one two", vtest::PdfInfoField(path, "Keywords"));
    EXPECT_EQ("nav test", vtest::PdfInfoField(path, "Creator"));
    EXPECT_EQ("Vellox 9.0.5", vtest::PdfInfoField(path, "Producer"));
    // Dates change from run to run, so only their presence is checked. ModDate is there because
    // the end options ask for it with moddate=true.
    EXPECT_NE("", vtest::PdfInfoField(path, "CreationDate"));
    EXPECT_NE("", vtest::PdfInfoField(path, "ModDate"));
    std::string custom = vtest::ToolOutput("pdfinfo -custom", path);
    // The newline closing each needle pins the whole value, so trailing text would fail the match.
    EXPECT_NE(std::string::npos, custom.find("Department:      Sales\n")) << custom;
    EXPECT_NE(std::string::npos, custom.find("department:      lower case is another key\n")) << custom;
    EXPECT_NE(std::string::npos, custom.find("Subject:         \n")) << custom;
}

// The dictionary is plain text in the file: its order shows in the bytes.
TEST_F(NavTest, InfoEntriesNewestKeyFirstAndDatesOnRequest)
{
    std::string path = Path("info-order.pdf");
    Write(path, "", [&] {
        PDF_set_info(p, "Title", "first");
        PDF_set_info(p, "Author", "second");
        // Setting a key again replaces its value but keeps its place: Title stays behind Author,
        // which was set after it, in the order expected below.
        PDF_set_info(p, "Title", "changed");
        // Trapped is written as a name, /True, where the other values are strings in parentheses.
        PDF_set_info(p, "Trapped", "True");
        Page();
    });
    std::string bytes = vtest::ReadFile(path);
    // One search across all four entries proves that they are adjacent as well as ordered. It
    // stops after "(D:" because the time that follows varies.
    EXPECT_NE(std::string::npos,
              bytes.find("<</Trapped /True\n/Author (second)\n/Title (changed)\n/CreationDate (D:"))
        << bytes;
    // The closing ">>" in the needle shows that Producer is the last entry.
    EXPECT_NE(std::string::npos, bytes.find("/Producer (Vellox 9.0.5)\n>>"));
    EXPECT_EQ(std::string::npos, bytes.find("/ModDate"));
    EXPECT_EQ("", vtest::PdfInfoField(path, "ModDate"));
}

// ExpectError does not fit here, as it begins the document with empty options and opens a page,
// while these cases need their own document options and set the key in document scope.
TEST_F(NavTest, InfoKeyAndValueErrors)
{
    struct Case
    {
        const char *begin; // document options
        const char *key;
        const char *value;
        int errnum;
        // With nullptr only the error number is compared.
        const char *message;
    } cases[] = {
        {"", "Producer", "x", 1110, "String parameter 'key' has bad value 'Producer'"},
        {"", "CreationDate", "x", 1110, "String parameter 'key' has bad value 'CreationDate'"},
        {"", "ModDate", "x", 1110, "String parameter 'key' has bad value 'ModDate'"},
        {"", "GTS_PDFXVersion", "x", 1110, nullptr},
        {"", "GTS_PDFXConformance", "x", 1110, nullptr},
        {"", "ISO_PDFEVersion", "x", 1110, nullptr},
        {"", "", "x", 1100, "Parameter 'key' is empty"},
        {"", "Trapped", "Maybe", 1206, "Bad parameter 'Maybe' for key 'Trapped'"},
        // the standards are checked without output: their metadata is not written yet
        {"pdfx=PDF/X-4 createoutput=false", "Title", "", 2726,
         "'Title' document info field required in PDF/X (set it with PDF_set_info(p, \"Title\", ...))"},
        {"pdfx=PDF/X-4 createoutput=false", "Creator", "", 2726, nullptr},
        {"pdfx=PDF/X-4 createoutput=false", "Trapped", "Unknown", 2724,
         "Trapped info field value 'Unknown' not allowed in PDF/X"},
        {"pdfua=PDF/UA-1 createoutput=false", "Title", "", 12018,
         "XMP property 'dc:title' or 'Title' document info field required in PDF/UA"},
    };
    for (const Case &c : cases)
    {
        std::string msg;
        int errnum = Errnum(
            [&] {
                PDF_begin_document(p, "", 0, c.begin);
                PDF_set_info(p, c.key, c.value);
            },
            &msg);
        EXPECT_EQ(c.errnum, errnum) << c.key << ": " << msg;
        if (c.message != nullptr)
        {
            EXPECT_EQ(c.message, msg);
        }
    }
    // a PDF/X document names its creator and title
    const std::string oi_path = vtest::TempPath("oi-cmyk.icc");
    std::string msg;
    // Title is set and Creator is not, so the message has to name Creator. The number alone would
    // not tell them apart, since a missing Title gives 2726 as well.
    int errnum = Errnum(
        [&] {
            PDF_begin_document(p, "", 0, "pdfx=PDF/X-4 createoutput=false");
            vtest::icc::LoadCmykOutputIntent(p, oi_path);
            PDF_set_info(p, "Title", "t");
            PDF_begin_page_ext(p, 595, 842, "");
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        },
        &msg);
    EXPECT_EQ(2726, errnum);
    EXPECT_EQ("'Creator' document info field required in PDF/X (set it with PDF_set_info(p, \"Creator\", ...))", msg);
}

} // namespace
