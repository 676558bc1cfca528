// Attached PDF documents are read: their /Info dates and the MIME type application/pdf go
// into the embedded file, the password option opens an encrypted one, and PDF/A-2 accepts
// exactly the PDF/A-1 and PDF/A-2 documents among its attachments.
#include "attach_test_util.h"
#include "../pdfread/reader_test_util.h"

#include <vector>

namespace
{
using vtest::AttachTest;
using vtest::MutoolShow;
using vtest::RunCommand;
using vtest::ShellQuote;

// Writes `bytes` as the file `name` of the fixture directory; the name.
std::string Fixture(const std::string &name, const std::string &bytes)
{
    FILE *f = fopen((vtest::FixtureDir() + "/" + name).c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return name;
}

// A one-page file `name` in the fixture directory whose /Info dictionary is `info`.
std::string PdfWithInfo(const std::string &name, const std::string &info)
{
    Fixture(name, rtest::Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>", info},
                                 "/Root 1 0 R /Info 4 0 R"));
    EXPECT_QPDF_OK(vtest::FixtureDir() + "/" + name);
    return name;
}

// A file that starts as a PDF document and breaks off in its first object.
const std::string kBroken = "%PDF-1.4\n1 0 obj << /Type /Catalog\n";

struct AttachPdf : AttachTest
{
    // Writes `name`, a one-page document with `opts`: the error raised, its message in *msg.
    int Write(const std::string &name, const std::string &opts, std::string *msg)
    {
        int errnum = Errnum([&] {
            Begin(name, opts);
            OnePage();
            PDF_end_document(p, "");
        }, msg);
        SearchPath();
        return errnum;
    }
};

// The embedded file stream's dictionary of the first attachment, as mutool shows it.
std::string EmbeddedFileDict(const std::string &path)
{
    std::string shown = MutoolShow(path, "trailer/Root/Names/EmbeddedFiles/Names/2/EF/F");
    return shown.substr(0, shown.find("\nstream\n"));
}

TEST_F(AttachPdf, AttachedPdfDocumentsGiveTheirDatesAndMimeType)
{
    const std::string both = PdfWithInfo(
        "both-dates.pdf", "<< /CreationDate (D:20200102030405Z) /ModDate (D:20210607080910Z) >>");
    const std::string creation = PdfWithInfo("creation-only.pdf", "<< /CreationDate (D:20190304050607Z) >>");
    const std::string nameddate = PdfWithInfo("name-date.pdf", "<< /CreationDate /D:2019 >>");
    const std::string dangling = PdfWithInfo("dangling-date.pdf", "<< /CreationDate 9 0 R >>");
    const std::string broken = Fixture("broken.pdf", kBroken);
    // qpdf's encrypted copy: its /Info strings are readable only with a password
    const std::string enc = "encrypted-dates.pdf";
    std::string out;
    ASSERT_EQ(0, RunCommand("qpdf --encrypt u m 256 -- " + ShellQuote(vtest::FixtureDir() + "/" + both) +
                                " " + ShellQuote(vtest::FixtureDir() + "/" + enc),
                            &out))
        << out;
    const std::string created = "/CreationDate \\(D:20200102030405Z\\)",
                      modified = "/ModDate \\(D:20210607080910Z\\)", pdfmime = "/Subtype /application#2Fpdf";
    struct Row
    {
        const char *what;
        std::string attachment;
        std::vector<std::string> expect, absent;
    } rows[] = {
        {"both dates and the MIME type", "filename={" + both + "}", {created, modified, pdfmime}, {}},
        {"the creation date serves as modification date", "filename={" + creation + "}",
         {"/CreationDate \\(D:20190304050607Z\\)", "/ModDate \\(D:20190304050607Z\\)"}, {}},
        {"a given MIME type stands", "filename={" + both + "} mimetype=application/x-test",
         {"/Subtype /application#2Fx-test"}, {pdfmime}},
        {"a date that is no string is not taken", "filename={" + nameddate + "}", {pdfmime}, {"/CreationDate"}},
        {"the password opens an encrypted document", "filename={" + enc + "} password=u",
         {created, modified}, {}},
        {"a date that refers to no object", "filename={" + dangling + "}", {pdfmime}, {"/CreationDate"}},
        {"a PDF document that cannot be read", "filename={" + broken + "}", {}, {"/CreationDate", pdfmime}},
        {"a text file is no PDF document", "filename={docs/report.txt}", {}, {"/CreationDate", pdfmime}},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        const std::string opts = "attachments={{" + r.attachment + "}}";
        std::string msg;
        int errnum = Write("attached-pdf.pdf", opts, &msg);
        ASSERT_EQ(errnum, 0) << msg;
        EXPECT_EQ(PDF_get_errnum(p), 0) << "a file that is no PDF leaves no error behind";
        EXPECT_QPDF_OK(path);
        std::string dict = EmbeddedFileDict(path);
        for (const std::string &e : r.expect)
            EXPECT_TRUE(vtest::Has(dict, e)) << e << " in\n" << dict;
        for (const std::string &a : r.absent)
            EXPECT_FALSE(vtest::Has(dict, a)) << a << " in\n" << dict;
        EXPECT_NE(DetachList().find("1 embedded files"), std::string::npos) << DetachList();
    }
}

// What the import raises while an attached document is read (here any failure, under the
// forced policy) is a warning: the attachment is embedded without the document's dates.
TEST_F(AttachPdf, ImportErrorsOfAnAttachedPdfAreWarnings)
{
    const std::string broken = Fixture("broken-forced.pdf", kBroken);
    const std::string log = Path("forced.log");
    PDF_set_option(p, ("logging={filename={" + log + "} classes={warning=1}}").c_str());
    PDF_set_option(p, "errorpolicy=exception_forced");
    const std::string opts = "attachments={{filename={" + broken + "}}}";
    std::string msg;
    int errnum = Write("forced.pdf", opts, &msg);
    ASSERT_EQ(errnum, 0) << msg;
    EXPECT_QPDF_OK(path);
    PDF_set_option(p, "logging={disable}");
    std::string text = vtest::ReadFile(log);
    EXPECT_NE(text.find("Unable to query document information entries from attachment '" + broken +
                        "' (WEX error: '"),
              std::string::npos)
        << text;
    EXPECT_FALSE(vtest::Has(EmbeddedFileDict(path), "application#2Fpdf"));
}

// A one-page document of this library at PDF/A `level`.
void WriteOwnPdfA(const std::string &file, const char *level)
{
    PDF *w = PDF_new();
    const std::string opts = std::string("pdfa=") + level;
    PDF_TRY(w)
    {
        PDF_begin_document(w, file.c_str(), 0, opts.c_str());
        PDF_begin_page_ext(w, 100, 100, "");
        PDF_end_page_ext(w, "");
        PDF_end_document(w, "");
    }
    PDF_CATCH(w)
    {
        ADD_FAILURE() << PDF_get_errmsg(w);
    }
    PDF_delete(w);
}

// PDF/A-2 takes an attached document that claims PDF/A-1 or PDF/A-2, such as one this
// library wrote, and refuses any other file.
TEST_F(AttachPdf, PdfA2AcceptsPdfAAttachmentsOnly)
{
    const std::string a1b = vtest::FixtureDir() + "/own-pdfa1b.pdf";
    const std::string a2b = vtest::FixtureDir() + "/own-pdfa2b.pdf";
    WriteOwnPdfA(a1b, "PDF/A-1b:2005");
    WriteOwnPdfA(a2b, "PDF/A-2b");
    std::string out;
    if (vtest::PreflightA1b(a1b, &out) >= 0)
    {
        EXPECT_EQ(vtest::PreflightA1b(a1b, &out), 1) << out;
    }
    const std::string plain = PdfWithInfo("plain-for-pdfa.pdf", "<< /Producer (x) >>");
    struct Row
    {
        const char *what;
        std::string attachment;
        int errnum;
    } rows[] = {
        {"a PDF/A-1b document", "filename={own-pdfa1b.pdf}", 0},
        {"a PDF/A-2b document", "filename={own-pdfa2b.pdf}", 0},
        {"a PDF document without claim", "filename={" + plain + "}", 3360},
        {"a text file", "filename={docs/report.txt}", 3360},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        const std::string opts = "errorpolicy=exception pdfa=PDF/A-2b attachments={{" + r.attachment + "}}";
        std::string msg;
        int errnum = Write("pdfa2-attached.pdf", opts, &msg);
        EXPECT_EQ(errnum, r.errnum) << msg;
        if (r.errnum == 0)
        {
            EXPECT_QPDF_OK(path);
            EXPECT_TRUE(vtest::Has(EmbeddedFileDict(path), "/Subtype /application#2Fpdf"));
        }
        else
        {
            EXPECT_EQ(msg.find("Attachment '"), 0u) << msg;
            EXPECT_NE(msg.find("' is not compatible with PDF/A-2"), std::string::npos) << msg;
        }
    }
}

} // namespace

namespace
{

// The password that opens an attached document reaches neither the trace nor the file.
TEST_F(AttachPdf, PasswordIsNeverTraced)
{
    const std::string both = PdfWithInfo("traced-dates.pdf", "<< /CreationDate (D:20200102030405Z) >>");
    std::string out;
    ASSERT_EQ(0, RunCommand("qpdf --encrypt Zq7datesPw m 256 -- " +
                                ShellQuote(vtest::FixtureDir() + "/" + both) + " " +
                                ShellQuote(vtest::FixtureDir() + "/traced-encrypted.pdf"),
                            &out))
        << out;
    const std::string log = Path("attach-pdf-pw.log");
    {
        vtest::LoggingEnv logging("filename={" + log + "} flush classes={api 3 optlist 5 document 3 wex 5 warning 1}");
        PDF_delete(p);
        p = env.New();
    }
    SearchPath();
    std::string msg;
    ASSERT_EQ(0, Write("attach-pdf-pw.pdf", "attachments={{filename={traced-encrypted.pdf} password={Zq7datesPw}}}", &msg))
        << msg;
    std::string trace = vtest::ReadFile(log);
    EXPECT_NE(std::string::npos, trace.find("Opened WEX document")) << trace.substr(0, 2000);
    EXPECT_EQ(std::string::npos, trace.find("Zq7datesPw")) << trace;
    EXPECT_EQ(std::string::npos, vtest::ReadFile(path).find("Zq7datesPw"));
    EXPECT_QPDF_OK(path);
    EXPECT_TRUE(vtest::Has(EmbeddedFileDict(path), "/CreationDate \\(D:20200102030405Z\\)"));
}

} // namespace
