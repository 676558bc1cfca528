// Standards levels: the version and levels resolved from the begin options and their
// conflicts with exact texts.
#include "doc_test_util.h"

#include "api/pdf_lib.h"

namespace
{
using vtest::DocTest;

// Each row begins a document and reads the resolved values straight from the fields of p, so what
// is checked is the stored outcome of the options, not the file that would be written.
TEST_F(DocTest, StandardsResolveIntoVersionAndLevels)
{
    struct Case
    {
        const char *optlist;
        // The version is a hundred times the PDF version, so 140 is PDF 1.4. A 0 in the other
        // columns means that standard is off. A standard overrides the compatibility option in
        // either direction: PDF/A-1b lowers 1.7 to 140, PDF/UA-1 raises 1.4 to 170, and adding
        // PDF/X-4 to PDF/UA-1 brings that down to 160. Passwords alone raise 1.3 to 140. PDF/VT-1
        // given without pdfx turns on PDF/X-4, hence the 4 in its row.
        int version, pdfa, pdfx, pdfua, pdfvt;
    } cases[] = {
        {"pdfa=PDF/A-1b:2005 compatibility=1.7", 140, 2, 0, 0, 0},
        {"pdfa=PDF/A-1b:2005 pdfx=PDF/X-3:2003", 140, 2, 3, 0, 0},
        {"pdfa=PDF/A-1b:2005 pdfx=PDF/X-4", 140, 2, 4, 0, 0},
        {"pdfa=PDF/A-2b pdfx=PDF/X-4", 160, 4, 4, 0, 0},
        {"pdfa=PDF/A-3u", 170, 8, 0, 0, 0},
        {"pdfvt=PDF/VT-1 nodenamelist={record}", 160, 0, 4, 0, 1},
        {"pdfvt=PDF/VT-2 pdfx=PDF/X-5pg nodenamelist={record}", 160, 0, 5, 0, 2},
        {"pdfua=PDF/UA-1 compatibility=1.4", 170, 0, 0, 1, 0},
        {"pdfua=PDF/UA-1 pdfx=PDF/X-4", 160, 0, 4, 1, 0},
        {"pdfx=PDF/X-1a:2001 compatibility=2.0", 130, 0, 1, 0, 0},
        {"pdfx=PDF/X-3:2002", 130, 0, 3, 0, 0},
        {"compatibility=1.3 userpassword=u masterpassword=m", 140, 0, 0, 0, 0},
    };
    for (const Case &c : cases)
    {
        // without output nothing needs what this build cannot write (tagged PDF)
        std::string optlist = std::string(c.optlist) + " createoutput=false";
        // A failed begin ends the whole test here, since the fields read below would mean nothing;
        // the library's own message is printed with the options.
        ASSERT_EQ(1, PDF_begin_document(p, "", 0, optlist.c_str())) << c.optlist << " "
                                                                     << PDF_get_errmsg(p);
        EXPECT_EQ(c.version, p->compatibility) << c.optlist;
        EXPECT_EQ(c.pdfa, p->pdfa) << c.optlist;
        EXPECT_EQ(c.pdfx, p->pdfx) << c.optlist;
        EXPECT_EQ(c.pdfua, p->pdfua) << c.optlist;
        EXPECT_EQ(c.pdfvt, p->pdfvt) << c.optlist;
        // an unfinished document is given up with its object
        PDF_delete(p);
        // The next row, or the fixture after the last one, needs a live object in p again.
        p = env.New();
    }
}

// Rows that break several rules at once also fix which check comes first: PDF/A-1b with
// PDF/X-1a:2001 gives 3308, but with passwords added it gives 3300, neither 3308 nor the 2744 of
// PDF/X.
TEST_F(DocTest, StandardsConflictsAndSecurity)
{
    struct Case
    {
        const char *optlist;
        int errnum;
        // Null where only the error number is checked.
        const char *msg;
    } cases[] = {
        {"pdfx=PDF/X-1a:2001 userpassword=u masterpassword=m", 2744,
         "Security settings not allowed in PDF/X"},
        {"pdfa=PDF/A-1b:2005 pdfx=PDF/X-1a:2001 userpassword=u masterpassword=m", 3300,
         "Security settings not allowed in PDF/A"},
        {"pdfa=PDF/A-2u permissions={noprint}", 3300, "Security settings not allowed in PDF/A"},
        {"pdfa=PDF/A-1b:2005 pdfx=PDF/X-1a:2001", 3308,
         "'PDF/X-1a:2001' is not compatible with 'PDF/A-1b:2005'"},
        {"pdfa=PDF/A-2a pdfx=PDF/X-5g", 3308, "'PDF/X-5g' is not compatible with 'PDF/A-2a'"},
        {"pdfvt=PDF/VT-1 pdfx=PDF/X-3:2003", 3600, "PDF/VT-1 can only be combined with PDF/X-4"},
        {"pdfvt=PDF/VT-2", 3602, "PDF/VT-2 can only be combined with PDF/X-4p/5g/5pg"},
        {"usestransparency=false", 3622,
         "Option 'usestransparency' only allowed in PDF/VT-1 and PDF/VT-2"},
        {"pdfua=PDF/UA-1 permissions={noaccessible}", 12024,
         "Keyword 'noaccessible' not allowed for 'permissions' in PDF/UA"},
        {"compatibility=1.4 permissions={plainmetadata}", 1304,
         "Permission setting 'plainmetadata' not supported in PDF 1.4"},
        {"pdfa=PDF/A-9", 1414, nullptr},
        {"update=true", 1439,
         "Option 'update' not supported in this configuration (this build or object takes no such "
         "option or value: leave it out)"},
    };
    for (const Case &c : cases)
    {
        // Declared inside the loop so that a text left by an earlier row cannot satisfy a later
        // one.
        std::string msg;
        EXPECT_EQ(c.errnum, Errnum([&] { PDF_begin_document(p, "", 0, c.optlist); }, &msg))
            << c.optlist;
        // Comparing a std::string with a null pointer is undefined, so such rows must skip the
        // text check.
        if (c.msg != nullptr)
        {
            EXPECT_EQ(c.msg, msg) << c.optlist;
        }
    }
}

TEST_F(DocTest, CompatibilityNextToAStandardIsDominated)
{
    std::string log = vtest::TempPath("dominant.log");
    // The fixture's object was created without the logging settings, so it is replaced by one
    // created while they are in force.
    PDF_delete(p);
    {
        vtest::LoggingEnv logging("filename={" + log + "} flush classes={warning 1}");
        p = env.New();
    }
    // The overridden option is no error: begin still returns 1, and the conflict shows only as a
    // warning in the log.
    ASSERT_EQ(1, PDF_begin_document(p, "", 0,
                                    "pdfa=PDF/A-1b:2005 compatibility=1.7 createoutput=false"));
    PDF_delete(p);
    // Leaves no pointer to the deleted object behind.
    p = nullptr;
    EXPECT_NE(std::string::npos,
              vtest::ReadFile(log).find("Option 'compatibility' will be ignored (specified option "
                                        "'pdfa' is dominant)"));
}

// PDF/UA needs a title; without output the check runs at the end, before anything would
// be written.
TEST_F(DocTest, UniversalAccessibilityNeedsATitle)
{
    std::string msg;
    // An error from any call in the sequence would be caught here, so the number and the text
    // together tie the failure to the missing title.
    EXPECT_EQ(12018, Errnum([&] {
                  PDF_begin_document(p, "", 0, "pdfua=PDF/UA-1 createoutput=false");
                  PDF_begin_item(p, "Document", "");
                  PDF_begin_page_ext(p, 100, 100, "");
                  PDF_end_page_ext(p, "");
                  PDF_end_item(p, 0);
                  PDF_end_document(p, "");
              }, &msg));
    EXPECT_EQ("XMP property 'dc:title' or 'Title' document info field required in PDF/UA", msg);
}

} // namespace
