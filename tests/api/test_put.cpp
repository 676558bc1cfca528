// The writers of texts, names and file names: their bytes in a small document written through
// the library object's output, which independent readers then check.
#include "api_test_util.h"

#include <string.h>

#include <string>

#include "api/pdf_api.h"
#include "api/pdf_hypertext.h"
#include "options/pdc_virtfile.h"
#include "output/pdc_output.h"
#include "support/pdf_check.h"

namespace
{

// Checks the writers in two settings that share the single output object p->out. Bytes gives one
// writer a raw output of its own and returns exactly what it wrote; Open starts a structured file
// whose objects the test writes itself, and Finish adds the catalog, the page tree and the
// trailer. Each setting begins with pdc_init_output and ends with pdc_close_output, and the buffer
// is copied into a std::string, so results do not depend on the output's later life.
struct PutTest : vtest::ApiTest
{
    void Open()
    {
        pdc_outctl oc;
        pdc_outctl_init(&oc);
        // The digest is begun, fed and finished before the output starts. Its input is the
        // constant text "put", so nothing from the clock or the file name enters it.
        pdc_init_digest(p->out);
        pdc_update_digest(p->out, "put", 3);
        pdc_finish_digest(p->out, 1);
        pdc_init_output(p, p->out, 170, &oc, nullptr);
    }

    // The bytes one writer produces, in a raw output without file structure.
    std::string Bytes(void (*put)(PDF *, const char *), const char *text)
    {
        pdc_outctl oc;
        pdc_outctl_init(&oc);
        // The rows compare the whole buffer, so a file header or any other structure around the
        // text would break them.
        oc.raw = 1;
        oc.flush = 0;
        pdc_init_output(p, p->out, 170, &oc, nullptr);
        put(p, text);
        pdc_off_t size = 0;
        const char *data = pdc_get_buffer(p->out, &size);
        // Copied by length and not as a C string, because UTF-16 results hold zero bytes: "abc" as
        // field text is 10 bytes, three of them zero.
        std::string bytes(data, (size_t) size);
        pdc_close_output(p->out, 0);
        return bytes;
    }

    // Catalog, a page tree with one empty page, then the end of the file with the
    // information dictionary `info`; returns the document.
    std::string Finish(int info)
    {
        int catalog = pdc_begin_obj(p->out, 0);
        // Both ids are reserved before any body is written, because the catalog names the page
        // tree, and the tree names its page, ahead of those objects. Each is later begun under its
        // reserved id, while the catalog passes 0 and takes the id that is returned.
        int pages = pdc_alloc_id(p->out);
        int page = pdc_alloc_id(p->out);
        pdc_printf(p->out, "<</Type/Catalog/Pages %d 0 R>>", pages);
        pdc_end_obj(p->out);
        pdc_begin_obj(p->out, pages);
        pdc_printf(p->out, "<</Type/Pages/Kids[%d 0 R]/Count 1>>", page);
        pdc_end_obj(p->out);
        pdc_begin_obj(p->out, page);
        pdc_printf(p->out, "<</Type/Page/Parent %d 0 R/MediaBox[0 0 200 200]>>", pages);
        pdc_end_obj(p->out);
        // The cross-reference table records where objects start, so each object, including the
        // caller's `info`, must be ended before this call.
        pdc_write_xref_trailer(p->out, info, catalog);
        pdc_close_output(p->out, 0);
        pdc_off_t size = 0;
        const char *data = pdc_get_buffer(p->out, &size);
        return std::string(data, (size_t) size);
    }
};

#define OMEGA "\xCE\xA9"       // U+03A9, not in PDFDocEncoding or WinAnsiEncoding
#define ADIAERESIS "\xC3\xA4"  // U+00E4, in both

TEST_F(PutTest, WriterBytes)
{
    const struct
    {
        void (*put)(PDF *, const char *);
        const char *text;
        // A std::string with an explicit length where the expected bytes contain zeros; a plain
        // literal would be cut at the first one.
        std::string bytes;
    } rows[] = {
        {pdf_put_hypertext, "abc", "(abc)"},
        {pdf_put_hypertext, "a" ADIAERESIS, "(a\xE4)"},
        {pdf_put_hypertext, "a" OMEGA, std::string("(\xFE\xFF\0a\x03\xA9)", 8)},
        {pdf_put_fieldtext, "abc", std::string("(\xFE\xFF\0a\0b\0c)", 10)},
        {pdf_put_pdffilename, "a.pdf", "(a.pdf)"},
        {pdf_put_pdfunifilename, "ab", std::string("(\xFE\xFF\0a\0b)", 8)},
        {pdf_put_native_filename, "x" OMEGA "y" ADIAERESIS, "(x.y\xE4)"},
        {pdf_put_pdfname, "A B#", "/A#20B#23"},
    };
    // Hypertext stays at one byte per character while the text fits PDFDocEncoding, and otherwise
    // turns wholly into big-endian UTF-16 after the mark FE FF: U+03A9 becomes 03 A9 and the "a"
    // beside it 00 61. Field text takes that form even for "abc". The native file name replaces
    // the omega by a dot, and the name writer escapes blank and # as #20 and #23.
    for (const auto &r : rows)
        EXPECT_EQ(Bytes(r.put, r.text), r.bytes) << r.text;
    EXPECT_EQ(pdf_text_needs_unicode(p, "abc"), 0);
    EXPECT_EQ(pdf_text_needs_unicode(p, "a" OMEGA), 1);
    // Replacing the omega in the native file name must not record an error either.
    EXPECT_EQ(PDF_get_errnum(p), 0);
}

TEST_F(PutTest, TextsInADocument)
{
    Open();
    int info = pdc_begin_obj(p->out, 0);
    pdc_puts(p->out, "<</Title");
    pdf_put_hypertext(p, "abc");
    pdc_puts(p->out, "/Subject");
    pdf_put_hypertext(p, "Gr" ADIAERESIS "n " OMEGA);
    pdc_puts(p->out, "/Keywords");
    pdf_put_fieldtext(p, "field");
    pdc_puts(p->out, "/F");
    pdf_put_pdffilename(p, "dir/a.pdf");
    pdc_puts(p->out, "/UF");
    pdf_put_pdfunifilename(p, "dir/a.pdf");
    pdc_puts(p->out, "/N");
    pdf_put_pdfname(p, "Name With Space");
    pdc_puts(p->out, "\n");
    char date[PDC_TIMESTR_SIZE] = "";
    pdf_write_moddates(p, date, 3);
    pdc_puts(p->out, ">>");
    pdc_end_obj(p->out);
    std::string pdf = Finish(info);

    // The /F, /UF and /N entries have no line of their own in the checks below, so their syntax is
    // judged here.
    EXPECT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size()));
    std::string path = vtest::TempPath("put-texts.pdf");
    FILE *fp = fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    fwrite(pdf.data(), 1, pdf.size(), fp);
    fclose(fp);
    std::string out;
    // UTF-8 output lets the umlaut and the omega be compared with the same macros that went in.
    // The searched lines include pdfinfo's column padding.
    ASSERT_EQ(vtest::RunCommand("pdfinfo -enc UTF-8 " + vtest::ShellQuote(path), &out), 0) << out;
    EXPECT_NE(out.find("Title:           abc\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Subject:         Gr" ADIAERESIS "n " OMEGA "\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Keywords:        field\n"), std::string::npos) << out;
    EXPECT_NE(out.find("CreationDate:"), std::string::npos) << out;
    EXPECT_EQ(strncmp(date, "D:", 2), 0) << "the caller's buffer gets the date";
}

TEST_F(PutTest, AvoidDatestampFillsOnlyTheBuffer)
{
    PDF_set_option(p, "avoiddatestamp=true");
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    oc.raw = 1;
    oc.flush = 0;
    pdc_init_output(p, p->out, 170, &oc, nullptr);
    char date[PDC_TIMESTR_SIZE] = "";
    pdf_write_moddates(p, date, 3);
    pdf_write_moddates(p, nullptr, 0);
    pdc_off_t size = 0;
    // The raw output starts empty, so size 0 proves that neither call wrote anything, with a
    // buffer or with a null one.
    pdc_get_buffer(p->out, &size);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(strncmp(date, "D:", 2), 0);
    pdc_close_output(p->out, 0);
}

TEST(Put, AttachmentFiles)
{
    std::string logname = vtest::TestTmpDir() + "/attachment.log";
    // A log left by an earlier run could otherwise satisfy the search at the end.
    remove(logname.c_str());
    vtest::LoggingEnv logging("filename={" + logname + "} classes={warning=1}");
    vtest::ClientEnv env;
    PDF *p = env.New();
    pdc_off_t size = -1;

    // a virtual file: its own name, kept alive while the document refers to it
    PDF_create_lorv(p, "att.txt", 0, "abc", 3, "");
    // The call takes a lock on the virtual file, which makes PDF_delete_lorv return -1, and hands
    // back a string that the caller must free.
    char *name = pdf_get_attachment_filesize(p, "att.txt", &size);
    EXPECT_STREQ(name, "att.txt");
    EXPECT_EQ(size, 3);
    EXPECT_EQ(PDF_info_lorv(p, "att.txt", 0, "lockcount"), 1);
    EXPECT_EQ(PDF_delete_lorv(p, "att.txt", 0), -1) << "in use";
    pdc_unlock_lorv(p->pdc, "att.txt");
    pdc_free(p->pdc, name);

    // an empty disk file warns and still gives its name
    std::string path = vtest::TempPath("empty-attachment.txt");
    FILE *fp = fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    fclose(fp);
    name = pdf_get_attachment_filesize(p, path.c_str(), &size);
    EXPECT_STREQ(name, path.c_str());
    EXPECT_EQ(size, 0);
    pdc_free(p->pdc, name);

    // A missing file raises instead of returning, so there is no name to free.
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, pdf_get_attachment_filesize(p, "/no/such/file", &size)), 1016);
    PDF_delete(p);
    EXPECT_EQ(env.live, 0);
    // The logging options hold no "flush", so the log is read only after the object is deleted.
    std::string log = vtest::ReadFile(logname);
    EXPECT_NE(log.find("[Warning message 1062: \"attachment file '" + path + "' is empty\"]"),
              std::string::npos)
        << log;
}

} // namespace
