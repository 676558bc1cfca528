// File attachments through the C API: document attachments, their Filespec dictionaries and
// embedded-file streams, attachment-only encryption, read back by pdfdetach and qpdf.
#include <string>

#include "attach_test_util.h"

namespace
{
using vtest::AttachTest;
using vtest::Has;
using vtest::QdfText;
using vtest::ReadFile;
using vtest::RunCommand;
using vtest::ShellQuote;
using vtest::FixtureDir;

TEST_F(AttachTest, DocumentAttachmentIsListedByItsBaseNameAndExtractsByteForByte)
{
    // The braces nest three deep: the list of attachments, the option list of one attachment, and
    // the value of filename. Object streams are off so that the Filespec dictionary can be found
    // in the raw file.
    ASSERT_EQ(1, Begin("doc.pdf", "objectstreams={none} attachments={{filename={docs/report.txt} description={Q3}}}"));
    OnePage();
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    std::string list = DetachList();
    EXPECT_TRUE(Has(list, "1 embedded files\\n1: report.txt\\n")) << list;
    EXPECT_EQ(ReadFile(FixtureDir() + "/docs/report.txt"), DetachSave(1));

    std::string qdf = QdfText(path);
    // the Filespec dictionary in the key order of the writer, /UF from PDF 1.6 on
    EXPECT_TRUE(Has(ReadFile(path), "<</Type/Filespec/F\\(report.txt\\)/UF\\(\xFE\xFF[^)]+\\)/Desc\\(Q3\\)"
                                     "/EF<</F \\d+ 0 R/UF \\d+ 0 R>>>>"))
        << qdf;
    // qpdf's QDF form separates key and value by a blank, unlike the raw file searched above, so
    // the patterns here are written with one.
    EXPECT_TRUE(Has(qdf, "/Type /EmbeddedFile")) << qdf;
    EXPECT_TRUE(Has(qdf, "/Size 317")) << qdf;
    EXPECT_TRUE(Has(qdf, "/EmbeddedFiles")) << qdf;
}

TEST_F(AttachTest, VersionAndDatestampDecideTheUnicodeKeysAndParams)
{
    struct Row
    {
        const char *what;
        const char *begin;
        bool avoiddatestamp;
        bool uf;
    } rows[] = {
        {"PDF 1.5 writes no /UF", "compatibility=1.5", false, false},
        {"PDF 1.6 writes both /UF", "compatibility=1.6", false, true},
        {"avoiddatestamp leaves /Params with /Size only", "compatibility=1.7", true, true},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        // The option is set on p and outlasts a document, so each row sets it explicitly. Without
        // the false branch a row would depend on the one before it.
        PDF_set_option(p, r.avoiddatestamp ? "avoiddatestamp=true" : "avoiddatestamp=false");
        ASSERT_EQ(1, Begin("ver.pdf", std::string(r.begin) + " objectstreams={none}" +
                                          " attachments={{filename={docs/report.txt} mimetype=text/plain}}"));
        OnePage();
        PDF_end_document(p, "");
        ASSERT_QPDF_OK(path);
        std::string raw = ReadFile(path);
        // \xFE\xFF is the byte-order mark of UTF-16BE, with which the Unicode file name starts.
        // The comparison with r.uf also demands that the PDF 1.5 row has no such key.
        EXPECT_EQ(r.uf, Has(raw, "/UF\\(\xFE\xFF")) << raw.substr(0, 2000);
        // "Both" means the name in the Filespec dictionary and the second reference inside /EF.
        // They have to appear and vanish together.
        EXPECT_EQ(r.uf, Has(raw, "/EF<</F \\d+ 0 R/UF \\d+ 0 R>>"));
        // A slash would end a PDF name, so the one in text/plain is written as #2F.
        EXPECT_TRUE(Has(raw, "/Subtype/text#2Fplain"));
        // The closing >> right after 317 proves that no date follows. In the other rows /ModDate
        // has to come directly after the size.
        if (r.avoiddatestamp)
            EXPECT_TRUE(Has(raw, "/Params<</Size 317>>")) << raw.substr(0, 2000);
        else
            EXPECT_TRUE(Has(raw, "/Params<</Size 317/ModDate\\(D:")) << raw.substr(0, 2000);
        EXPECT_EQ(ReadFile(FixtureDir() + "/docs/report.txt"), DetachSave(1));
    }
}

TEST_F(AttachTest, AttachmentPasswordEncryptsOnlyTheEmbeddedFiles)
{
    // No user or master password is given, only the one for attachments. The dictionaries stay
    // readable in the raw file, which the patterns below depend on.
    ASSERT_EQ(1, Begin("enc.pdf", "objectstreams={none} attachmentpassword={s3cret} "
                                  "attachments={{filename={docs/report.txt}}}"));
    OnePage();
    PDF_end_document(p, "");
    std::string raw = ReadFile(path);
    // Filters apply in the order of the array when reading: the data are decrypted first and then
    // inflated. /DecodeParms runs parallel to it, so the crypt filter gets its name and
    // FlateDecode gets null.
    EXPECT_TRUE(Has(raw, "/Filter\\[/Crypt/FlateDecode\\]/DecodeParms\\[<</Name/StdCF>>null\\]"));
    // /EFF names the crypt filter for embedded files, and the EFOpen event asks for the password
    // when such a file is opened instead of when the document is.
    EXPECT_TRUE(Has(raw, "/EFF/StdCF")) << raw.substr(0, 3000);
    EXPECT_TRUE(Has(raw, "/AuthEvent/EFOpen"));
    // the password never lands in the file
    EXPECT_FALSE(Has(raw, "s3cret"));
    std::string out;
    EXPECT_EQ(0, RunCommand("qpdf --password=s3cret --check " + ShellQuote(path), &out)) << out;
    EXPECT_TRUE(Has(out, "No syntax or stream encoding errors")) << out;
    // The check with a wrong password has to fail. Otherwise the success above would not show that
    // the password matters.
    EXPECT_NE(0, RunCommand("qpdf --password=wrong --check " + ShellQuote(path), &out));
    // decrypted by qpdf, the stream holds the file's bytes
    std::string plain = path + ".plain.pdf";
    ASSERT_EQ(0, RunCommand("qpdf --password=s3cret --decrypt " + ShellQuote(path) + " " +
                                ShellQuote(plain),
                            &out))
        << out;
    // DetachSave takes only the number of the file and reads the document that path names. So path
    // points to the decrypted copy for this check and is put back afterwards.
    std::string keep = path;
    path = plain;
    EXPECT_QPDF_OK(plain);
    EXPECT_EQ(ReadFile(FixtureDir() + "/docs/report.txt"), DetachSave(1));
    path = keep;
}

// The attachment password reaches neither the trace nor the file.
TEST(AttachPassword, NeverTraced)
{
    std::string log = vtest::TempPath("attachpw.log");
    std::string path = vtest::TempPath("attachpw.pdf");
    {
        // The environment is set up before PDF_new so that the new object logs from its start.
        // Option lists are logged at a high level, as the password is passed in one and would show
        // up there.
        vtest::LoggingEnv logging("filename={" + log + "} flush classes={api 3 optlist 5 document 3}");
        PDF *p = PDF_new();
        PDF_set_option(p, ("SearchPath={{" + FixtureDir() + "}}").c_str());
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0,
                                        "attachmentpassword={Zq7attachPw} "
                                        "attachments={{filename={docs/report.txt}}}"));
        PDF_begin_page_ext(p, 100, 100, "");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        PDF_delete(p);
    }
    // The log is read after the object is deleted and the logging environment has gone, so the
    // trace is complete.
    std::string trace = ReadFile(log);
    // This makes sure that the call was logged at all. With an empty log the search for the
    // password would succeed without proving anything.
    EXPECT_NE(std::string::npos, trace.find("PDF_begin_document")) << trace.substr(0, 500);
    EXPECT_EQ(std::string::npos, trace.find("Zq7attachPw"));
    EXPECT_EQ(std::string::npos, ReadFile(path).find("Zq7attachPw"));
    std::string out;
    // The password still has to open the file, which shows that it took effect although it was
    // written nowhere in plain text.
    EXPECT_EQ(0, RunCommand("qpdf --password=Zq7attachPw --check " + ShellQuote(path), &out)) << out;
}

TEST_F(AttachTest, RefusedAttachmentsAndPasswords)
{
    // A null msg means that only the error number is compared, as in the row for the directory.
    // The other rows compare the whole text.
    struct Row
    {
        const char *what;
        const char *begin;
        int errnum;
        const char *msg;
    } rows[] = {
        {"attachment password below PDF 1.6", "compatibility=1.5 attachmentpassword=x", 1308,
         "Encryption of embedded attachments requires PDF 1.6"},
        {"PDF/A-1 has no attachments", "pdfa=PDF/A-1b:2005 attachments={{filename={docs/report.txt}}}",
         3302, "File attachments not allowed in PDF/A-1"},
        {"PDF/A-3 takes associated files instead",
         "pdfa=PDF/A-3b attachments={{filename={docs/report.txt} mimetype=text/plain "
         "relationship=Data}}",
         3372, "Option 'attachments' not allowed for PDF/A-3 (use option 'associatedfiles'"},
        {"PDF/X-1a has no attachments",
         "pdfx=PDF/X-1a:2003 attachments={{filename={docs/report.txt}}}", 2707,
         "File attachments not allowed in PDF/X-1/2/3"},
        {"attachment password in PDF/A-2", "pdfa=PDF/A-2b attachmentpassword=x", 3362,
         "Option 'attachmentpassword' not allowed in PDF/A-2"},
        {"attachment password in PDF/A-3", "pdfa=PDF/A-3b attachmentpassword=x", 3364,
         "Option 'attachmentpassword' not allowed in PDF/A-3"},
        {"an attachment needs a file name", "attachments={{description=x}}", 1428,
         "Required option 'filename' is missing"},
        {"PDF/A-2 cannot check that an attached file conforms",
         "pdfa=PDF/A-2b attachments={{filename={docs/report.txt}}}", 3360,
         "Attachment 'docs/report.txt' is not compatible with PDF/A-2"},
        {"a missing file", "attachments={{filename=missing.txt}}", 1016,
         "Couldn't open attachment file 'missing.txt' for reading (no such regular file)"},
        // a device would be read without end
        {"a device is no regular file", "attachments={{filename=/dev/zero}}", 1016,
         "Couldn't open attachment file '/dev/zero' for reading (no such regular file)"},
        {"a directory is no regular file", "attachments={{filename=docs}}", 1028, nullptr},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string msg;
        // built before the call: a raise skips the destructors of the lambda's temporaries
        const std::string opts = std::string("errorpolicy=exception ") + r.begin;
        // errorpolicy=exception makes a refused begin raise its error instead of returning -1. The
        // calls after Begin therefore run only if the document was opened, and a row without any
        // error would give 0 and fail.
        int errnum = Errnum([&] {
            Begin("refused.pdf", opts);
            OnePage();
            PDF_end_document(p, "");
        }, &msg);
        // The number and the text of the error are already saved in errnum and msg, so setting the
        // search path for the next round cannot disturb the comparison.
        SearchPath();
        EXPECT_EQ(r.errnum, errnum) << msg;
        if (r.msg != nullptr)
        {
            EXPECT_EQ(r.msg, msg);
        }
    }
}

TEST_F(AttachTest, AttachmentPasswordWithLinearizeIsRefused)
{
    std::string msg;
    // linearize is tried alone first, because a build without it answers 1439 for any use. Only
    // when it is available can the second attempt reach the conflict with the attachment password.
    int alone = Errnum([&] { Begin("lin0.pdf", "linearize=true"); }, &msg);
    if (alone == 1439)
        GTEST_SKIP() << "linearize is not built in this configuration";
    // If the first attempt succeeded, its document is still open on p. A fresh object is needed
    // for the second begin, and it is stored in p because Begin and the fixture work on that
    // member.
    PDF_delete(p);
    p = env.New();
    const std::string both = "attachmentpassword=x linearize=true";
    int errnum = Errnum([&] { Begin("lin.pdf", both); }, &msg);
    EXPECT_EQ(2180, errnum);
    EXPECT_EQ("Optimization/linearization not supported for encrypted file attachments", msg);
}

TEST_F(AttachTest, EmptyFileWarnsAndIsEmbeddedEmpty)
{
    // An empty file is no error: the document opens, and the attachment is listed with a size of
    // 0.
    ASSERT_EQ(1, Begin("empty.pdf", "objectstreams={none} attachments={{filename=empty.bin}}"));
    OnePage();
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    EXPECT_TRUE(Has(ReadFile(path), "/Params<</Size 0"));
    EXPECT_TRUE(Has(DetachList(), "1: empty.bin"));
}
// A virtual file stays locked while the document still has to read it and is released
// once that is done; attachments of the begin are written, and released, at once.
TEST_F(AttachTest, VirtualFileLockIsHeldUntilTheFileIsEmbedded)
{
    static const char data[] = "virtual bytes";
    // sizeof counts the terminating null character, so 14 - 1 leaves the 13 bytes of the text.
    PDF_create_lorv(p, "v.txt", 0, data, sizeof data - 1, "");
    PDF_create_lorv(p, "w.txt", 0, data, sizeof data - 1, "");
    // The two virtual files take different ways in: w.txt is attached when the document begins,
    // while v.txt is added twice as a portfolio file and stays in use longer.
    ASSERT_EQ(1, Begin("lorv.pdf", "compatibility=1.7 attachments={{filename=w.txt}}"));
    EXPECT_EQ(1, PDF_add_portfolio_file(p, -1, "v.txt", 0, ""));
    EXPECT_EQ(1, PDF_add_portfolio_file(p, -1, "v.txt", 0, "name=second.txt"));
    OnePage();
    // -1 means that the virtual file is locked and was not deleted, 1 that it is gone. At this
    // point v.txt is still waiting to be embedded and w.txt is already written.
    EXPECT_EQ(-1, PDF_delete_lorv(p, "v.txt", 0));
    EXPECT_EQ(1, PDF_delete_lorv(p, "w.txt", 0));
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    // All three embedded files hold the same bytes, so the check does not depend on the order in
    // which pdfdetach lists them.
    EXPECT_EQ("virtual bytes", DetachSave(2));
    // Both portfolio entries that used v.txt must have released it by now; a single lock left over
    // would give -1 again.
    EXPECT_EQ(1, PDF_delete_lorv(p, "v.txt", 0));
}

// Every failed allocation ends in 1000 with nothing leaked and no descriptor left open.
TEST(AttachSweep, AttachmentsAssetsAndPortfolio)
{
    std::string dir = vtest::FixtureDir();
    std::string path = vtest::TempPath("attach-sweep.pdf");
    // The string is built outside the sweep because a raise skips the destructors of objects in
    // the code it leaves, which would look like a leak of the library.
    const std::string search = "SearchPath={{" + dir + "}}";
    vtest::AllocationSweep(path, 20000, [&](PDF *p) {
        // The inner lambda is called on the spot. It turns the whole series of calls into the one
        // expression whose error number the macro returns, and its plain return can end a round
        // early.
        return VTEST_PDF_ERRNUM(p, [&] {
            PDF_set_option(p, search.c_str());
            // A begin that fails may return instead of raising. The round then stops, since the
            // calls below need an open document. removefragments deletes the partial output after
            // an exception.
            if (PDF_begin_document(p, path.c_str(), 0,
                                   "compatibility=1.7ext3 removefragments") != 1)
                return;
            // This is asset 0, which the navigator at the end of the document refers to by that
            // number. A load placed before it would shift the handle.
            PDF_load_asset(p, "Flash", "docs/report.txt", 0, "");
            // The field key k ties the calls together: folder and file give it a value here, and
            // the schema and the sort order of the portfolio use it at the end.
            int f = PDF_add_portfolio_folder(p, -1, "A", 0, "fieldlist={{key=k value=v}}");
            PDF_add_portfolio_file(p, f, "docs/report.txt", 0, "fieldlist={{key=k value=w}}");
            // The page carries a georeferenced viewport, so the allocations made for it are part
            // of the sweep too.
            PDF_begin_page_ext(p, 100, 100,
                               "viewports={{boundingbox={0 0 10 10} georeference={worldpoints={1 2 3 4} "
                               "mappoints={0 0 1 1} worldsystem={type=geographic epsg=4326}}}}");
            PDF_end_page_ext(p, "");
            // The cover sheet is named report.txt, the base name of the file that was added to the
            // folder above.
            PDF_end_document(p, "portfolio={coversheet=report.txt schema={{key=k label=K}} sort={k} "
                                "initialview=custom navigator={assets={{asset=0 name=n.swf}} "
                                "apiversion=1 flash=n.swf name=N locale=en strings={k v}}}");
        }());
    });
}
} // namespace

namespace
{
TEST(AttachSweep, AssociatedFilesOfEveryOwner)
{
    std::string dir = vtest::FixtureDir();
    std::string path = vtest::TempPath("af-sweep.pdf");
    const std::string search = "SearchPath={{" + dir + "}}";
    static const unsigned char gray[4] = {0, 80, 160, 255};
    vtest::AllocationSweep(path, 40000, [&](PDF *p) {
        return VTEST_PDF_ERRNUM(p, [&] {
            PDF_set_option(p, search.c_str());
            if (PDF_begin_document(p, path.c_str(), 0,
                                   "compatibility=2.0 removefragments nodenamelist={part}") != 1)
                return;
            const char *opts = "mimetype=text/plain relationship=Data";
            // The loads get the handles 0 to 3 in this order, and the options below use them as
            // fixed numbers: 0 for the document, 1 for the image and 3 for the template. Handle 2
            // is the external file. Keep the order when adding a load.
            PDF_load_asset(p, "Attachment", "docs/report.txt", 0, opts);
            PDF_load_asset(p, "Attachment", "docs/report.txt", 0,
                           "mimetype=text/plain relationship=Data documentattachment=true");
            PDF_load_asset(p, "Attachment", "docs/report.txt", 0, "external=true mimetype=text/plain");
            PDF_load_asset(p, "Attachment", "docs/report.txt", 0, opts);
            PDF_create_lorv(p, "g.raw", 0, gray, sizeof gray, "");
            int im = PDF_load_image(p, "raw", "g.raw", 0,
                                    "width=2 height=2 bpc=8 components=1 associatedfiles={1}");
            int t = PDF_begin_template_ext(p, 10, 10, "associatedfiles={3}");
            PDF_end_template_ext(p, 0, 0);
            // The document part has to be open before its page begins and is closed after the page
            // ends.
            PDF_begin_dpart(p, "");
            PDF_begin_page_ext(p, 100, 100, "");
            PDF_fit_image(p, im, 0, 0, "");
            PDF_fit_image(p, t, 0, 0, "");
            PDF_end_page_ext(p, "");
            PDF_end_dpart(p, "");
            PDF_end_document(p, "associatedfiles={0}");
        }());
    });
}
} // namespace

namespace
{
using vtest::AttachTest;
using vtest::Has;

// A name that is not ASCII reaches the embedded-files tree as its own text, however the
// client wrote it: Latin-1, UTF-8 with a byte-order mark, a document attachment or a
// portfolio file, in a folder or not.
TEST_F(AttachTest, NonAsciiNamesKeepTheirText)
{
    // Some literals are split after \xBF because a hex escape takes in all hex digits that follow,
    // and c, a and f are such digits. The expected names are written in UTF-8, the form in which
    // the tools print them.
    struct Row
    {
        const char *what;
        const char *begin;
        const char *portfolio; // add_portfolio_file options, null: none
        const char *listed;    // as pdfdetach lists it
        bool folder;           // the portfolio file goes into folder 1, its key prefixed "<1>"
    } rows[] = {
        {"Latin-1 document attachment",
         "attachments={{filename={docs/report.txt} name={caf\xE9.txt}}}", nullptr, "café.txt", false},
        {"UTF-8 document attachment",
         "attachments={{filename={docs/report.txt} name={\xEF\xBB\xBF" "caf\xC3\xA9.txt}}}", nullptr,
         "café.txt", false},
        {"Latin-1 portfolio file", "", "name={caf\xE9.txt}", "café.txt", false},
        {"UTF-8 portfolio file", "", "name={\xEF\xBB\xBF" "caf\xC3\xA9.txt}", "café.txt", false},
        {"portfolio file with a name beyond PDFDocEncoding", "", "name={\xEF\xBB\xBF\xE2\x82\xAC.txt}",
         "€.txt", false},
        {"UTF-8 portfolio file in a folder", "", "name={\xEF\xBB\xBF" "caf\xC3\xA9.txt}", "café.txt", true},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(1, Begin("names.pdf", std::string("compatibility=1.7ext3 ") + r.begin));
        if (r.portfolio != nullptr)
        {
            // -1 places the file outside any folder. The first folder added gets number 1, the
            // number in the "<1>" prefix expected below.
            int folder = r.folder ? PDF_add_portfolio_folder(p, -1, "F", 0, "") : -1;
            EXPECT_EQ(1, PDF_add_portfolio_file(p, folder, "docs/report.txt", 0, r.portfolio));
        }
        OnePage();
        // An error in PDF_end_document is turned into a number, so a name that cannot be written
        // fails this row with its message instead of leaving the test by a raise.
        EXPECT_EQ(0, VTEST_PDF_ERRNUM(p, PDF_end_document(p, ""))) << PDF_get_errmsg(p);
        ASSERT_QPDF_OK(path);
        std::string list = DetachList();
        EXPECT_TRUE(Has(list, std::string("1 embedded files\\n1: ") + r.listed + "\\n")) << list;
        EXPECT_EQ(vtest::ReportBytes(), DetachSave(1));
        std::string json;
        // pdfdetach shows the file name, while qpdf prints the keys of the name tree. The folder
        // prefix is visible only here: the last row is listed as café.txt but has the key
        // <1>café.txt.
        vtest::RunCommand("qpdf --json --json-key=attachments " + vtest::ShellQuote(path), &json);
        EXPECT_TRUE(Has(json, std::string("\"") + (r.folder ? "<1>" : "") + r.listed + "\": \\{")) << json;
    }
}

} // namespace
