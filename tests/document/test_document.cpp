// Begin and end of a document on every destination, its errors and failure paths, the
// test-run mode, the environment overrides and the allocation-failure sweep.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <vector>

#include "api/pdf_api.h"
#include "doc_test_util.h"
#include "options/pdc_virtfile.h"

namespace
{
using vtest::DocTest;

// Any failure of stat counts as absent, so a path in a missing directory gives false as well.
bool Exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Sets a variable for the life of the object. The destructor removes the variable and does not put
// back an earlier value, so the name is kept as a string for that call.
struct ScopedEnv
{
    std::string name;
    ScopedEnv(const char *n, const char *value) : name(n) { setenv(n, value, 1); }
    ~ScopedEnv() { unsetenv(name.c_str()); }
};

// Global, because SinkProc is a plain function and gets no pointer to the test. It only grows, so
// a test that looks at its contents must clear it first.
std::string g_sink;
// Returning the full size reports that everything was taken. A smaller result, such as the 0 of
// FailingProc, is a short write and makes the document fail.
size_t SinkProc(PDF *, void *data, size_t size)
{
    g_sink.append(static_cast<const char *>(data), size);
    return size;
}
size_t FailingProc(PDF *, void *, size_t)
{
    return 0;
}

// Writes a one-page document into memory and returns all its bytes.
std::string OnePageInMemory(PDF *p, const char *optlist = "")
{
    // EXPECT and not ASSERT: the fatal form returns from the function without a value and does not
    // compile in one that returns a string.
    EXPECT_EQ(1, PDF_begin_document(p, "", 0, optlist));
    PDF_begin_page_ext(p, 595, 842, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    long size = 0;
    const char *data = PDF_get_buffer(p, &size);
    // The length is passed on explicitly because PDF data may contain zero bytes. Copying into a
    // string also frees the callers from caring how long p keeps its buffer.
    return std::string(data, (size_t) size);
}

TEST_F(DocTest, OnePageA4FilePassesQpdfAndPdfinfo)
{
    std::string path = Path("one-page.pdf");
    WritePages(path, 1);
    ASSERT_QPDF_OK(path);
    EXPECT_EQ("1", vtest::PdfInfoField(path, "Pages"));
    EXPECT_EQ("595 x 842 pts (A4)", vtest::PdfInfoField(path, "Page size"));
    EXPECT_EQ("1.7", vtest::PdfInfoField(path, "PDF version"));
}

// The outputs are compared by size, not byte by byte: two runs of the same document normally
// differ in content, as TestRunModeRepeatsUnencryptedFilesOnly shows.
TEST_F(DocTest, EveryDestinationGetsTheSameDocument)
{
    std::string file = Path("dest-file.pdf");
    WritePages(file, 2);
    std::string reference = vtest::ReadFile(file);
    ASSERT_QPDF_OK(file);

    // memory, read back in object scope
    std::string mem = OnePageInMemory(p);
    // This document has one page while the reference has two, so only its validity is checked and
    // not its size.
    ASSERT_TRUE(vtest::QpdfCheckBuffer(mem.data(), mem.size()));

    // the write procedure
    g_sink.clear();
    ASSERT_EQ(1, PDF_begin_document_callback(p, SinkProc, ""));
    for (int i = 0; i < 2; ++i)
    {
        PDF_begin_page_ext(p, 595, 842, "");
        PDF_end_page_ext(p, "");
    }
    PDF_end_document(p, "");
    ASSERT_TRUE(vtest::QpdfCheckBuffer(g_sink.data(), g_sink.size()));
    EXPECT_EQ(reference.size(), g_sink.size());

    // standard output, redirected to a file
    std::string out = Path("dest-stdout.pdf");
    // Text still waiting in the stdio buffer must go out before descriptor 1 is switched, or it
    // would end up in the PDF file.
    fflush(stdout);
    int saved = dup(1);
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // From here on descriptor 1 refers to the file, which is why fd itself can be closed. The copy
    // in saved keeps the real output reachable.
    dup2(fd, 1);
    close(fd);
    WritePages("-", 2);
    // The other half of the flushing: bytes of the document still buffered must reach the file
    // before descriptor 1 is switched back, or the size check would come out short.
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    EXPECT_QPDF_OK(out);
    EXPECT_EQ(reference.size(), vtest::ReadFile(out).size());
}

TEST_F(DocTest, BufferInDocumentScopeThenTheRest)
{
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, ""));
    long size = -1;
    // Fetching while the document is open hands out what has been written so far, which is at
    // least the header. The later fetch must deliver only what followed: a repeated or lost byte
    // at the seam would break the joined file.
    const char *head = PDF_get_buffer(p, &size);
    // Copied before any further call on p, because the pages that follow are written by the same
    // object and the pointer should not be relied on after that.
    std::string all(head, (size_t) size);
    EXPECT_EQ(0u, all.find("%PDF-1.7"));
    PDF_begin_page_ext(p, 300, 300, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    const char *rest = PDF_get_buffer(p, &size);
    all.append(rest, (size_t) size);
    EXPECT_TRUE(vtest::QpdfCheckBuffer(all.data(), all.size()));
}

TEST_F(DocTest, BufferOfAFileOrCallbackDocumentIsRefused)
{
    // Starts at a value the call must overwrite, so that the 0 checked below really comes from
    // PDF_get_buffer.
    long size = 5;
    std::string msg;
    // before any document there is nothing to fetch, and that is no error
    PDF_get_buffer(p, &size);
    EXPECT_EQ(0, size);
    EXPECT_EQ(0, PDF_get_errnum(p));
    WritePages(Path("buffer-file.pdf"), 1);
    // The file document is already finished here and the refusal still holds. The callback case
    // below asks while its document is open.
    EXPECT_EQ(1052, Errnum([&] { PDF_get_buffer(p, &size); }, &msg));
    EXPECT_EQ("Don't fetch buffer contents when writing to file", msg);
    EXPECT_EQ(1052, Errnum([&] {
                  PDF_begin_document_callback(p, SinkProc, "");
                  PDF_get_buffer(p, &size);
              }));
    // The size pointer is required; without it the call is an argument error, whatever the last
    // document was.
    EXPECT_EQ(1100, Errnum([&] { PDF_get_buffer(p, nullptr); }));
}

// createlorv: the document goes to memory and becomes a virtual file of its name at the end,
// and nothing reaches the disk; its memory cannot be fetched meanwhile.
TEST_F(DocTest, CreateLorvTurnsTheDocumentIntoAVirtualFile)
{
    std::string path = Path("lorv.pdf");
    // Removes a file left by an earlier run, which would otherwise make the later checks for its
    // absence fail.
    unlink(path.c_str());
    std::string msg;
    EXPECT_EQ(2177, Errnum(
                        [&] {
                            PDF_begin_document(p, path.c_str(), 0, "createlorv");
                            long size = 0;
                            PDF_get_buffer(p, &size);
                        },
                        &msg));
    EXPECT_EQ("Don't fetch buffer contents when creating LORV file", msg);

    // The failed document above used the same name, so this success also shows that an aborted
    // document leaves no virtual file behind to collide with.
    WritePages(path, 2, "createlorv");
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(1, PDF_info_lorv(p, path.c_str(), 0, "exists"));
    EXPECT_EQ(1, PDF_info_lorv(p, path.c_str(), 0, "iscopy"));
    // Reads the virtual file through the core object in p->pdc, since the public buffer call is
    // refused for such a document.
    size_t size = 0;
    const pdc_byte *data = pdc_get_lorv_data(p->pdc, path.c_str(), &size);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ((double) size, PDF_info_lorv(p, path.c_str(), 0, "size"));
    ASSERT_TRUE(vtest::QpdfCheckBuffer(data, size));
    // pdfinfo works on a file, so the bytes are copied to disk under another name; the original
    // path must stay unused for the checks below.
    std::string copy = vtest::WriteTemp("lorv-copy.pdf", (const char *) data, size);
    EXPECT_EQ("2", vtest::PdfInfoField(copy, "Pages"));
    // after the document the buffer call finds nothing, and is no error
    long buffered = 5;
    PDF_get_buffer(p, &buffered);
    EXPECT_EQ(0, PDF_get_errnum(p));

    // a second document of the same name fails at its end
    EXPECT_EQ(1060, Errnum(
                        [&] {
                            PDF_begin_document(p, path.c_str(), 0, "createlorv");
                            PDF_begin_page_ext(p, 595, 842, "");
                            PDF_end_page_ext(p, "");
                            PDF_end_document(p, "");
                        },
                        &msg));
    EXPECT_EQ("Couldn't create virtual file '" + path + "' (name already exists)", msg);
    EXPECT_FALSE(Exists(path));
    // After an error Errnum leaves a new object in p, and the virtual files of the old one are
    // gone with it. The checks below rely on starting from none, as the file count of 0 shows.
    EXPECT_EQ(0, PDF_info_lorv(p, path.c_str(), 0, "exists")) << "a renewed object";

    // without a file name the option has no effect: memory output as usual
    std::string mem = OnePageInMemory(p, "createlorv");
    EXPECT_TRUE(vtest::QpdfCheckBuffer(mem.data(), mem.size()));
    EXPECT_EQ(0, PDF_info_lorv(p, "", 0, "filecount"));
    // without output no virtual file is made either
    WritePages(path, 1, "createlorv createoutput=false");
    EXPECT_EQ(0, PDF_info_lorv(p, path.c_str(), 0, "exists"));
}

// One row of the table below. run is called in document scope, after the loop has begun the
// document, and must be a lambda without captures to convert to a plain function pointer.
struct ErrorCase
{
    const char *fault;
    int errnum;
    const char *msg;
    void (*run)(PDF *p);
};

const ErrorCase kErrors[] = {
    {"no pages", 2106, "Generated document doesn't contain any pages",
     [](PDF *p) { PDF_end_document(p, ""); }},
    {"a page left suspended", 2174, "Page 2 still suspended",
     [](PDF *p) {
         // One page is completed first, so that the suspended one is page 2 and the number in the
         // message is a real count.
         PDF_begin_page_ext(p, 100, 100, "");
         PDF_end_page_ext(p, "");
         PDF_begin_page_ext(p, 100, 100, "");
         PDF_suspend_page(p, "");
         PDF_end_document(p, "");
     }},
    {"a page without size", 2170, "No dimensions specified for this page",
     [](PDF *p) {
         // Zero sizes are let through at the begin, because the size can still come from options,
         // as late as the end of the page. The document is not ended here, so the error must come
         // from the page calls.
         PDF_begin_page_ext(p, 0, 0, "");
         PDF_end_page_ext(p, "");
     }},
    // refused by the page that gives them, not at the end of the document
    {"a media box with urx below llx", 2112,
     "Invalid MediaBox [200.000000 0.000000 100.000000 842.000000]",
     [](PDF *p) { PDF_begin_page_ext(p, 0, 0, "mediabox={200 0 100 842}"); }},
    {"a crop box of zero height", 2112,
     "Invalid CropBox [0.000000 10.000000 100.000000 10.000000]",
     [](PDF *p) { PDF_begin_page_ext(p, 100, 100, "cropbox={0 10 100 10}"); }},
    {"rotation not a multiple of 90", 2154, "Option 'rotate' has invalid value 45",
     [](PDF *p) { PDF_begin_page_ext(p, 100, 100, "rotate=45"); }},
    {"fade before PDF 1.5", 2152, "Page transition 'fade' requires PDF 1.5",
     [](PDF *p) {
         // The loop has already begun a page with the fade transition before it calls this, and
         // the error is due there. This call only fills the row.
         PDF_end_document(p, "");
     }},
    {"page number 0", 2130, "Invalid page number 0 (pages count from 1: give a number from 1 to the number of pages)",
     [](PDF *p) { PDF_begin_page_ext(p, 100, 100, "pagenumber=0"); }},
    {"insert past the last page", 2132, "Page number 5 does not exist (give at most the number of the last page)",
     [](PDF *p) { PDF_begin_page_ext(p, 100, 100, "pagenumber=5"); }},
    {"a group in a document without groups", 2140, "Unknown page group 'A'",
     [](PDF *p) { PDF_begin_page_ext(p, 100, 100, "group=A"); }},
    {"resume of a page not suspended", 2126, "Page number 0 has not been suspended",
     [](PDF *p) { PDF_resume_page(p, ""); }},
    {"top-down page without size", 2168, "Must specify page dimensions with option 'topdown'",
     [](PDF *p) { PDF_begin_page_ext(p, 0, 0, "topdown"); }},
    {"top-down page resized at its end", 2114,
     "Page size cannot be changed in top-down coordinate system",
     [](PDF *p) {
         // Top-down coordinates are measured from the upper edge and so depend on the page height.
         // The size therefore has to be known at the begin, as the row above shows, and may not
         // change afterwards.
         PDF_begin_page_ext(p, 100, 100, "topdown");
         PDF_end_page_ext(p, "width=200");
     }},
    {"an action handle that names no action", 1434, "Option 'open' has bad action handle 1",
     [](PDF *p) { PDF_begin_page_ext(p, 100, 100, "action={open=1}"); }},
    {"a page begun in page scope", 2100, "Function must not be called in 'page' scope (it belongs in 'document' scope: call PDF_end_page_ext first)",
     [](PDF *p) {
         PDF_begin_page_ext(p, 100, 100, "");
         PDF_begin_page_ext(p, 100, 100, "");
     }},
};

TEST_F(DocTest, DocumentAndPageErrorsCarryTheirTexts)
{
    for (const ErrorCase &c : kErrors)
    {
        std::string msg;
        std::string path = Path("error.pdf");
        // The fade row is recognized by its error number, so no other row may use 2152. It needs
        // compatibility=1.4 because the default version, 1.7, allows the transition.
        bool fade = c.errnum == 2152;
        int errnum = Errnum(
            [&] {
                PDF_begin_document(p, path.c_str(), 0, fade ? "compatibility=1.4" : "");
                if (fade)
                    PDF_begin_page_ext(p, 100, 100, "transition=fade");
                c.run(p);
            },
            &msg);
        EXPECT_EQ(c.errnum, errnum) << c.fault;
        EXPECT_EQ(c.msg, msg) << c.fault;
        // an object in the error state aborts its document: the file is not left behind
        // when the document failed at its end
        if (c.errnum == 2106)
        {
            EXPECT_FALSE(Exists(path)) << c.fault;
        }
        // For rows that may leave a file, so that each row starts without one.
        unlink(path.c_str());
    }
}

TEST_F(DocTest, FailedBeginStaysInObjectScope)
{
    // the file cannot be created: with errorpolicy=return the call returns -1
    std::string bad = Path("no-such-dir/x.pdf");
    // The directory does not exist, so opening the file fails whatever the rights of the user
    // running the test.
    EXPECT_EQ(-1, PDF_begin_document(p, bad.c_str(), 0, "errorpolicy=return"));
    // Accepts any number from 1010 to 1019, since the exact one depends on why the file could not
    // be opened. 1016 / 10 * 10 is 1010 and is turned into 1012, which passes; 1020 stays 1020 and
    // fails.
    EXPECT_EQ(1012, PDF_get_errnum(p) / 10 * 10 == 1010 ? 1012 : PDF_get_errnum(p))
        << PDF_get_errmsg(p);
    // a failure of the callback form: an unknown group in a label list
    EXPECT_EQ(-1, PDF_begin_document_callback(p, SinkProc,
                                              "errorpolicy=return labels={{group=G style=r}}"));
    // The label list names group G but no groups option defines it, so the lookup of the name
    // fails. With the return policy the number has to be read from the object.
    EXPECT_EQ(2140, PDF_get_errnum(p));
    // both left the object in object scope: a page call is refused, a new document works
    EXPECT_EQ(2100, Errnum([&] { PDF_begin_page_ext(p, 100, 100, ""); }));
    std::string mem = OnePageInMemory(p);
    EXPECT_TRUE(vtest::QpdfCheckBuffer(mem.data(), mem.size()));
    EXPECT_EQ(1100, Errnum([&] { PDF_begin_document_callback(p, nullptr, ""); }));
}

// Errors of the request itself are raised whatever the error policy, and every -1 result
// leaves its error readable.
TEST_F(DocTest, RequestErrorsOfBeginAreRaisedAtOnce)
{
    std::string msg;
    // The policy asks for a -1 result, yet the error must still be raised: a PDF/VT document
    // without a nodenamelist is a contradiction within the request.
    EXPECT_EQ(3614, Errnum([&] { PDF_begin_document(p, "", 0, "errorpolicy=return pdfvt=PDF/VT-1"); },
                           &msg));
    EXPECT_EQ("PDF/VT requires specification of the 'nodenamelist' option in PDF_begin_document()",
              msg);
}

// A document option the PDF version cannot express is an error of the request: it is
// raised whatever the error policy, and no file is left behind.
TEST_F(DocTest, VersionGatedDocumentOptionsAreRaisedAtOnce)
{
    struct Case
    {
        const char *optlist;
        const char *msg;
    };
    // Each row sets a version below the one its option needs, and the message must repeat that
    // version. For openmode and pagelayout it names the keyword too, since other keywords of these
    // options are allowed.
    const Case cases[] = {
        {"compatibility=1.5 openmode=attachments",
         "Option 'openmode=attachments' is not supported in PDF 1.5"},
        {"compatibility=1.4 openmode=layers", "Option 'openmode=layers' is not supported in PDF 1.4"},
        {"compatibility=1.4 pagelayout=TwoPageLeft",
         "Option 'pagelayout=TwoPageLeft' is not supported in PDF 1.4"},
        {"compatibility=1.4 pagelayout=TwoPageRight",
         "Option 'pagelayout=TwoPageRight' is not supported in PDF 1.4"},
        {"compatibility=1.3 autoxmp", "Option 'autoxmp' is not supported in PDF 1.3"},
    };
    std::string path = Path("gated.pdf");
    // Each row runs under four policies. The first string is empty and leaves the default in
    // force; the others begin with a blank because they are appended directly to the row's option
    // list.
    for (const Case &c : cases)
        for (const char *policy : {"", " errorpolicy=return", " errorpolicy=legacy", " errorpolicy=exception"})
        {
            std::string optlist = std::string(c.optlist) + policy;
            std::string msg;
            EXPECT_EQ(1432, Errnum([&] { PDF_begin_document(p, path.c_str(), 0, optlist.c_str()); }, &msg))
                << optlist;
            EXPECT_EQ(c.msg, msg) << optlist;
            // The check of the options must come before the output is opened, or an empty file
            // would be left here.
            EXPECT_FALSE(std::filesystem::exists(path)) << optlist;
        }
    // one version higher the same options are written
    WritePages(path, 1, "compatibility=1.6 openmode=attachments pagelayout=TwoPageRight");
    ASSERT_QPDF_OK(path);
    std::string qdf = vtest::QdfText(path);
    EXPECT_NE(std::string::npos, qdf.find("/PageMode /UseAttachments"));
    EXPECT_NE(std::string::npos, qdf.find("/PageLayout /TwoPageRight"));
}

// An empty file name is output to memory whatever negative length comes with it; a
// non-empty name with a negative length is refused.
TEST_F(DocTest, EmptyNameWithNegativeLengthWritesToMemory)
{
    // The length is ignored because the name is empty. The non-empty name at the end of the test
    // shows that -1 is not a general way of asking for the string's own length.
    ASSERT_EQ(1, PDF_begin_document(p, "", -1, "")) << PDF_get_errmsg(p);
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    long size = 0;
    const char *data = PDF_get_buffer(p, &size);
    ASSERT_GT(size, 0);
    EXPECT_TRUE(vtest::QpdfCheckBuffer(data, (size_t) size));
    std::string msg;
    EXPECT_EQ(1106, Errnum([&] { PDF_begin_document(p, "x.pdf", -1, ""); }, &msg));
    EXPECT_EQ("Integer parameter 'len' has bad value -1", msg);
}

// Without output no file is created, and an existing one keeps its bytes.
TEST_F(DocTest, NoOutputTouchesNoFile)
{
    std::string fresh = Path("never-created.pdf");
    // A file from an earlier run would look like one created by this test.
    unlink(fresh.c_str());
    WritePages(fresh, 1, "createoutput=false");
    EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    EXPECT_FALSE(Exists(fresh));
    std::string kept = Path("kept.pdf");
    WritePages(kept, 1, "");
    std::string before = vtest::ReadFile(kept);
    // Two pages against the one already in the file, so that any output that did reach the disk
    // would change the bytes compared below.
    WritePages(kept, 2, "createoutput=false");
    EXPECT_EQ(before, vtest::ReadFile(kept));
    EXPECT_QPDF_OK(kept);
}

TEST_F(DocTest, WriteProcedureShortWriteIsAnError)
{
    // The document is never ended, so the short write has to be noticed by the time the page is
    // finished. Which error it becomes is left open; the test only demands that there is one.
    int errnum = Errnum([&] {
        PDF_begin_document_callback(p, FailingProc, "");
        PDF_begin_page_ext(p, 100, 100, "");
        PDF_end_page_ext(p, "");
    });
    EXPECT_NE(0, errnum);
}

// Uses no fixture, because each object has to be created while the environment variable is set.
TEST(DocTestRun, TestRunModeRepeatsUnencryptedFilesOnly)
{
    std::string runs[2], secret[2], emptyvar[2];
    {
        ScopedEnv run("VAZADURODUDA", "1");
        for (int i = 0; i < 2; ++i)
        {
            // A new object for each round, so that equal output cannot come from state carried
            // over from the round before.
            PDF *p = PDF_new();
            runs[i] = OnePageInMemory(p);
            secret[i] = OnePageInMemory(p, "userpassword=abc masterpassword=def");
            PDF_delete(p);
        }
    }
    {
        // a variable that is set but empty leaves the mode off
        ScopedEnv run("VAZADURODUDA", "");
        for (int i = 0; i < 2; ++i)
        {
            PDF *p = PDF_new();
            emptyvar[i] = OnePageInMemory(p);
            PDF_delete(p);
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
    // the file key of an encrypted document depends on the ID: never fixed
    EXPECT_NE(secret[0], secret[1]);
    // The control for the first comparison: without the mode two runs of the same document differ,
    // so the equal bytes above are the work of the mode.
    EXPECT_NE(emptyvar[0], emptyvar[1]);
}

// Streams of pages with content are compressed: the level decides whether a filter shows.
TEST_F(DocTest, EnvironmentOverridesAreValidated)
{
    struct Case
    {
        const char *var, *value;
        // Whether the output is expected to use object streams. This is true by default, so a
        // rejected value such as "bogus" must leave it true, and only "none" turns it off.
        bool objstm;
    } cases[] = {
        {"VELLOXOBJECTSTREAMS", "none", false},
        {"VELLOXOBJECTSTREAMS", "bogus", true}, // ignored with a warning
        {"VELLOXOBJECTSTREAMS", "nopages nobookmarks", true},
        {"VELLOXCOMPRESS", "x9", true},   // ignored with a warning
        {"VELLOXCOMPRESS", "12", true},   // out of range: ignored
        {"VELLOXCOMPRESS", "0", true},
    };
    for (const Case &c : cases)
    {
        // The object p already exists when the variable is set, so this works only if the override
        // is read at the begin of the document or later.
        ScopedEnv env(c.var, c.value);
        std::string pdf = OnePageInMemory(p);
        EXPECT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size())) << c.var << "=" << c.value;
        // The dictionary of a stream is never compressed, so its /ObjStm type can be found in the
        // raw bytes even though the contents cannot be read there.
        EXPECT_EQ(c.objstm, pdf.find("/ObjStm") != std::string::npos) << c.var << "=" << c.value;
    }
}

// inmemory and tempdirname steer only the first pass of linearize and optimize: without
// either they are warned as having no effect, and the directory is not used.
TEST_F(DocTest, FirstPassOptionsWithoutASecondPassAreWarned)
{
    const std::string dir = Path("");
    // The directory is missing on purpose: any attempt to use it would fail, so a run without
    // error shows that it was left alone. The braces keep a path with blanks together as one
    // value.
    const std::string missing = "tempdirname={" + dir + "/no-such-dir}";
    struct Case
    {
        std::string optlist;
        // The options expected to be reported, one warning each. An empty list means that a second
        // pass takes place and the options have their effect.
        std::vector<std::string> warned;
    } cases[] = {
        {"inmemory=true", {"inmemory"}},
        {"inmemory=false", {"inmemory"}},
        {missing, {"tempdirname"}},
        {"inmemory=true " + missing, {"inmemory", "tempdirname"}},
        {"optimize=true inmemory=true", {}},
        {"linearize=true inmemory=true tempdirname={" + dir + "}", {}},
    };
    int n = 0;
    for (const Case &c : cases)
    {
        // A log of its own for every row, with any older file removed, so that the count below
        // covers this one document only.
        std::string log = Path("first-pass-" + std::to_string(n++) + ".log");
        remove(log.c_str());
        PDF_set_option(p, ("logging={filename={" + log + "} classes={warning=1}}").c_str());
        std::string pdf = OnePageInMemory(p, c.optlist.c_str());
        // Logging is turned off before the file is read, and so that the next row begins with a
        // log of its own.
        PDF_set_option(p, "logging={disable}");
        EXPECT_EQ(0, PDF_get_errnum(p)) << c.optlist << ": " << PDF_get_errmsg(p);
        EXPECT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size())) << c.optlist;
        std::string warnings = vtest::ReadFile(log);
        size_t count = 0;
        // Counts the warnings by their number, 1430. The row with both options expects 2 and the
        // rows with a second pass 0, so an additional warning fails the test just as a missing one
        // does.
        for (size_t at = 0; (at = warnings.find("1430", at)) != std::string::npos; ++at)
            ++count;
        EXPECT_EQ(c.warned.size(), count) << c.optlist << "\n" << warnings;
        for (const std::string &w : c.warned)
            EXPECT_NE(std::string::npos, warnings.find("Option '" + w + "' ignored"))
                << c.optlist << "\n" << warnings;
    }
}

TEST_F(DocTest, ObjectStreamOptionsAndVersions)
{
    struct Case
    {
        const char *optlist;
        // What the file must show: object streams, and the /ProcSet names. The second depends on
        // the version alone: 1.4 and 1.6 write them, while the default version does not, with or
        // without object streams.
        bool objstm, procset;
    } cases[] = {
        {"", true, false},
        {"objectstreams={none}", false, false},
        {"compatibility=1.4", false, true},
        {"compatibility=1.6", true, true},
        {"objectstreams={nopages}", true, false},
    };
    for (const Case &c : cases)
    {
        std::string path = Path("objstm.pdf");
        WritePages(path, 1, c.optlist);
        ASSERT_QPDF_OK(path) << c.optlist;
        std::string pdf = vtest::ReadFile(path);
        EXPECT_EQ(c.objstm, pdf.find("/ObjStm") != std::string::npos) << c.optlist;
        // Objects in object streams can be located only by a cross-reference stream, which takes
        // the place of the classic trailer. So exactly one of the two marks must be present.
        EXPECT_EQ(!c.objstm, pdf.find("\ntrailer") != std::string::npos) << c.optlist;
        // Searched in the expanded text, because the page resources may sit in a compressed object
        // stream, where the raw bytes would not show them.
        EXPECT_EQ(c.procset, vtest::QdfText(path).find("/ImageB") != std::string::npos)
            << c.optlist;
    }
    std::string msg;
    EXPECT_EQ(1432, Errnum([&] { PDF_begin_document(p, "", 0, "compatibility=1.4 objectstreams={pages}"); }, &msg));
    EXPECT_EQ("Option 'objectstreams' is not supported in PDF 1.4", msg);
    EXPECT_EQ(1414, Errnum([&] { PDF_begin_document(p, "", 0, "objectstreams={pages bogus}"); }, &msg));
    EXPECT_EQ("Option 'objectstreams' has bad keyword 'bogus'", msg);
    // the version gate reads the version of the same list, not the previous document's
    WritePages(Path("v14.pdf"), 1, "compatibility=1.4");
    // The document before this one was version 1.4, where the option is refused with 1432. A
    // version check that still saw the old value would fail here.
    std::string pdf = OnePageInMemory(p, "compatibility=1.5 objectstreams={pages}");
    EXPECT_NE(std::string::npos, pdf.find("/ObjStm"));
}

TEST_F(DocTest, CatalogEntriesOfTheDocumentOptions)
{
    std::string path = Path("catalog.pdf");
    WritePages(path, 1, "openmode=fullscreen pagelayout=TwoColumnLeft lang=de uri={http://x.org/}");
    ASSERT_QPDF_OK(path);
    std::string qdf = vtest::QdfText(path);
    EXPECT_NE(std::string::npos, qdf.find("/PageMode /FullScreen"));
    EXPECT_NE(std::string::npos, qdf.find("/PageLayout /TwoColumnLeft"));
    EXPECT_NE(std::string::npos, qdf.find("/Lang (de)"));
    EXPECT_NE(std::string::npos, qdf.find("/Base (http://x.org/)"));
    std::string msg;
    // openmode=none and pagelayout=Default write nothing
    WritePages(path, 1, "openmode=none pagelayout=Default lang={}");
    qdf = vtest::QdfText(path);
    EXPECT_EQ(std::string::npos, qdf.find("/PageMode"));
    EXPECT_EQ(std::string::npos, qdf.find("/PageLayout"));
    // An empty lang is a value of its own and is written as an empty string, unlike the two
    // keywords, which leave their entries out.
    EXPECT_NE(std::string::npos, qdf.find("/Lang ()"));
}

// An allocator that checks every freed block for a secret.
struct SecretEnv
{
    // The live blocks and their sizes. The free callback receives only a pointer, so the number of
    // bytes to search has to be remembered here. Static, because the callbacks are plain
    // functions.
    static inline std::map<void *, size_t> sizes;
    // Set once and never reset, so a single bad block among many is still seen at the end of the
    // test.
    static inline bool leaked = false;
    static inline bool watch = false; // check blocks as they are freed
    static bool AnyLiveBlockHolds(const char *secret)
    {
        // Searches with explicit lengths, because the blocks hold any kind of data and need not
        // end in a zero byte.
        for (auto &b : sizes)
            if (memmem(b.first, b.second, secret, strlen(secret)) != nullptr)
                return true;
        return false;
    }
    // Records each block even while watch is off, since a block made before watching starts can be
    // released during it and must then be checked.
    static void *Alloc(PDF *, size_t size, const char *)
    {
        void *m = malloc(size);
        sizes[m] = size;
        return m;
    }
    static void *Realloc(PDF *p, void *mem, size_t size, const char *c)
    {
        if (mem == nullptr)
            return Alloc(p, size, c);
        // The check comes before the realloc, which may move the data and release the old block
        // with its bytes still in it. A secret in a block that is resized therefore counts as a
        // leak, even if the block happens to stay in place.
        Check(mem);
        // The old entry goes first, because the new address may be the same one and is then
        // entered again with its new size.
        sizes.erase(mem);
        void *m = realloc(mem, size);
        sizes[m] = size;
        return m;
    }
    static void Check(void *mem)
    {
        auto it = sizes.find(mem);
        // 11 is the length of the text searched for. It is the user password and also the
        // beginning of the master password, so one search covers both. A pointer without an entry
        // in sizes is skipped, since its length is unknown.
        if (watch && it != sizes.end() && memmem(mem, it->second, "Zq7secretPw", 11) != nullptr)
            leaked = true;
    }
    static void Free(PDF *, void *mem)
    {
        if (mem == nullptr)
            return;
        // The order is fixed: the check needs the size from the map and the bytes of the block, so
        // it has to run before the entry is erased and before the memory is freed.
        Check(mem);
        sizes.erase(mem);
        free(mem);
    }
};

TEST(DocPasswords, WipedAtTheEndAndNeverTraced)
{
    std::string log = vtest::TempPath("passwords.log");
    // Detailed classes are chosen so that the calls and their option lists are traced, which is
    // where a password would appear. The setting is made before the object is created.
    vtest::LoggingEnv logging("filename={" + log + "} flush classes={api 3 optlist 5 document 3 warning 1}");
    PDF *p = PDF_new2(nullptr, SecretEnv::Alloc, SecretEnv::Realloc, SecretEnv::Free, nullptr);
    ASSERT_NE(nullptr, p);
    // the parsed option list and the document's own copies are overwritten before they are
    // released, and none outlives the begin: the file key is made there
    SecretEnv::watch = true;
    ASSERT_EQ(1, PDF_begin_document(p, "", 0,
                                    "userpassword=Zq7secretPw masterpassword={Zq7secretPw2} "
                                    "permissions={noprint}"));
    EXPECT_FALSE(SecretEnv::leaked);
    // Complements the flag: leaked covers blocks already released, this scan the ones still in
    // use. Together they show that no copy is left once the begin returns.
    EXPECT_FALSE(SecretEnv::AnyLiveBlockHolds("Zq7secretPw"));
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    SecretEnv::watch = false;
    EXPECT_FALSE(SecretEnv::leaked);
    EXPECT_FALSE(SecretEnv::AnyLiveBlockHolds("Zq7secretPw"));
    long size = 0;
    const char *data = PDF_get_buffer(p, &size);
    std::string pdf(data, (size_t) size);
    EXPECT_EQ(std::string::npos, pdf.find("Zq7secretPw"));
    PDF_delete(p);
    std::string text = vtest::ReadFile(log);
    // Shows that the call was traced at all. Without it an empty log would satisfy the next check
    // too.
    EXPECT_NE(std::string::npos, text.find("PDF_begin_document"));
    EXPECT_EQ(std::string::npos, text.find("Zq7secretPw")) << text;
    // The masked form must be present, which shows that the option was logged with its value
    // replaced and not simply dropped.
    EXPECT_NE(std::string::npos, text.find("***"));
}

// Encryption through the begin options: every revision the security handler writes.
TEST_F(DocTest, EncryptedDocumentsOpenWithTheirPasswords)
{
    struct Case
    {
        const char *optlist;
        // The version in the file header, which can differ from the requested one: encryption
        // lifts 1.3 to 1.4, and 1.7ext3 is written with the base version 1.7.
        const char *header;
        // The revision as printed by qpdf --show-encryption. It follows the version, except in the
        // last row, where plainmetadata comes with the default version and still gives R = 4.
        const char *revision;
    } cases[] = {
        {"compatibility=1.3 userpassword=u1 masterpassword=m1", "%PDF-1.4", "R = 3"},
        {"compatibility=1.4 userpassword=u1 masterpassword=m1 permissions={noprint nocopy}",
         "%PDF-1.4", "R = 3"},
        {"compatibility=1.5 userpassword=u1 masterpassword=m1", "%PDF-1.5", "R = 4"},
        {"compatibility=1.6 userpassword=u1 masterpassword=m1 permissions={nomodify}", "%PDF-1.6",
         "R = 4"},
        {"compatibility=1.7ext3 userpassword=u1 masterpassword=m1", "%PDF-1.7", "R = 4"},
        {"compatibility=2.0 userpassword=u1 masterpassword=m1 permissions={noprint}", "%PDF-2.0",
         "R = 6"},
        {"masterpassword=m1 permissions={noprint plainmetadata}", "%PDF-1.7", "R = 4"},
    };
    for (const Case &c : cases)
    {
        std::string path = Path("secret.pdf");
        WritePages(path, 2, c.optlist);
        std::string pdf = vtest::ReadFile(path);
        EXPECT_EQ(0u, pdf.find(c.header)) << c.optlist;
        bool user = strstr(c.optlist, "userpassword") != nullptr;
        // Without a user password the document opens with the empty one, so qpdf is given an empty
        // value in that row.
        std::string pw = user ? "u1" : "";
        std::string out;
        EXPECT_EQ(0, vtest::RunCommand("qpdf --check --password=" + vtest::ShellQuote(pw) + " " + vtest::ShellQuote(path), &out))
            << c.optlist << out;
        // qpdf can print warnings about a file it is still able to read, so the text is searched
        // in addition to the exit status.
        EXPECT_EQ(std::string::npos, out.find("WARNING")) << c.optlist << out;
        EXPECT_EQ(0, vtest::RunCommand("qpdf --show-encryption --password=m1 " + vtest::ShellQuote(path), &out));
        EXPECT_NE(std::string::npos, out.find(c.revision)) << c.optlist << out;
        if (strstr(c.optlist, "noprint"))
        {
            EXPECT_NE(std::string::npos, out.find("print low resolution: not allowed")) << out;
        }
        if (user)
        {
            // A failure is wanted here: without a password the file must not open. The next line
            // shows that the user password alone is enough.
            EXPECT_NE(0, vtest::RunCommand("pdfinfo " + vtest::ShellQuote(path), &out)) << c.optlist;
            EXPECT_EQ("2", vtest::PdfInfoField(path, "Pages", "-upw u1")) << c.optlist;
        }
        // pdfinfo prints the permissions after the word "yes", and they vary from row to row, so
        // only the first three characters are compared.
        EXPECT_EQ("yes", vtest::PdfInfoField(path, "Encrypted", "-opw m1").substr(0, 3))
            << c.optlist;
    }
}

TEST(DocFaults, AllocationFailureSweepLeavesNothingBehind)
{
    std::string path = vtest::TempPath("sweep.pdf");
    // The callback is a complete run on the object it is given and returns the number of the error
    // that ended it, so that the sweep can tell failed runs from complete ones.
    long swept = vtest::AllocationSweep(path, 5000, [&](PDF *p) {
        // One page gets its size from the arguments and the other from options, with a label
        // added, so that the sweep also reaches the allocations of option parsing and page labels.
        return VTEST_PDF_ERRNUM(p, {
            // a failure while the output is set up returns -1 under the legacy policy
            if (PDF_begin_document(p, path.c_str(), 0, "removefragments") == -1)
            {
                // Nothing is raised in this case, so the number has to be fetched from the object
                // by hand.
                int recorded = PDF_get_errnum(p);
                // Needed before a return out of the try block: leaving it directly would keep its
                // jump target registered although the stack frame is gone, and a later error would
                // jump there.
                pdf_exit_try(p);
                return recorded;
            }
            PDF_begin_page_ext(p, 595, 842, "");
            PDF_end_page_ext(p, "");
            PDF_begin_page_ext(p, 0, 0, "width=a4.width height=a4.height");
            PDF_end_page_ext(p, "label={style=r}");
            PDF_end_document(p, "");
        });
    });
    EXPECT_GT(swept, 100) << "the sweep reached the document";
}

} // namespace
