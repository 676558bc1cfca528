// Opening and closing wex documents through the API: handles and their reuse, the error
// policy, passwords and info mode, in-memory copies, client procedures and the checks that
// refuse a source.
#include "wex_test_util.h"

#include <stdio.h>
#include <unistd.h>

namespace
{

using wtest::OpenWex;

// Written once, on first use, and then shared, so a test that wants to delete or change its file
// works on a copy. The 8 pages are what the /Root/Pages/Count checks expect and what lets a later
// test import pages 7 and 8.
const std::string &Source()
{
    static std::string path = wtest::WriteSource("wex-source.pdf", 8);
    return path;
}

// qpdf's encrypted copy of the source: user password "user", master password "owner".
const std::string &Encrypted()
{
    static std::string path;
    // The path is filled in before qpdf runs, so the command is issued on the first call only and
    // later calls return the same file.
    if (path.empty())
    {
        path = vtest::TempPath("wex-encrypted.pdf");
        wtest::Run("qpdf --encrypt user owner 256 -- " + vtest::ShellQuote(Source()) + " " +
                   vtest::ShellQuote(path));
    }
    return path;
}

// Gives each test a library object of its own. Tests may delete p and put a new object in its
// place, as the table-driven ones do, but must leave p pointing to a live object, because TearDown
// deletes whatever it holds last.
struct WexDocument : ::testing::Test
{
    PDF *p = nullptr;
    void SetUp() override
    {
        p = PDF_new();
        // A source that fails qpdf's check ends SetUp with a fatal failure, so the test body is
        // skipped instead of reporting misleading errors. TearDown still runs, which is why p is
        // created first.
        ASSERT_EQ(vtest::QpdfCheck(Source()), ::testing::AssertionSuccess());
    }
    void TearDown() override { PDF_delete(p); }
};

TEST_F(WexDocument, HandlesCountFromZeroGrowAndComeBack)
{
    std::vector<int> h;
    for (int i = 0; i < 17; ++i)
        h.push_back(OpenWex(p, Source(), ""));
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(h[(size_t)i], i) << PDF_get_errmsg(p);
    // Two slots are freed, each through a different closing function. The next three opens must
    // then take 0, then 5, then 17, since 0 to 16 are all in use again by the third.
    PDF_close_wex_document(p, 0);
    PDF_close_wex(p, 5);
    EXPECT_EQ(OpenWex(p, Source(), ""), 0) << "the first free slot is taken";
    EXPECT_EQ(OpenWex(p, Source(), ""), 5);
    EXPECT_EQ(OpenWex(p, Source(), ""), 17);
    // a closed handle is no handle
    PDF_close_wex_document(p, 3);
    // Nothing is opened after handle 3 is closed, so its slot is still free when it is closed
    // again. The call has to raise; the line after it is reached only if it returned.
    PDF_TRY(p)
    {
        PDF_close_wex_document(p, 3);
        ADD_FAILURE() << "a closed handle was accepted";
    }
    PDF_CATCH(p)
    {
        EXPECT_EQ(PDF_get_errnum(p), 1118);
        EXPECT_STREQ(PDF_get_errmsg(p),
                     "Handle parameter or option of type 'WEX document' has bad value 3");
    }
}

TEST_F(WexDocument, FailuresFollowTheErrorPolicy)
{
    std::string missing = vtest::TempPath("no-such-file.pdf");
    struct Case
    {
        const char *what;
        std::string path;
        std::string opts;
        // A returned -1 and a raised error are told apart here: a missing file gives -1 under
        // errorpolicy=return but -1016 under errorpolicy=exception, while the recorded number is
        // 1016 both times.
        int result; // handle, or minus the error raised
        int errnum; // error recorded
    };
    const Case cases[] = {
        {"missing file, legacy policy", missing, "", -1, 1016},
        {"missing file, legacy policy with wexwarning", missing, "wexwarning=true", -1016, 1016},
        {"missing file, policy return", missing, "errorpolicy=return wexwarning=true", -1, 1016},
        {"missing file, policy exception", missing, "errorpolicy=exception", -1016, 1016},
        {"no password", Encrypted(), "", -1, 3204},
        {"user password: enough to import", Encrypted(), "password=user", 0, 0},
        {"master password", Encrypted(), "password=owner", 0, 0},
        {"wrong password, minimum mode: info mode", Encrypted(), "password=x requiredmode=minimum",
         0, 0},
        {"wrong password, minimum mode, infomode false", Encrypted(),
         "password=x requiredmode=minimum infomode=false", -1, 3204},
        {"structure options outside tagged output", Source(),
         "checktags=strict processtags={removeOBJRparent=false}", 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh object: a raise leaves the old one in the error state,
        // successful opens are expected to give handle 0, and a success must find no error number
        // left by an earlier case.
        PDF_delete(p);
        p = PDF_new();
        int r = OpenWex(p, c.path, c.opts);
        EXPECT_EQ(r, c.result) << PDF_get_errmsg(p);
        EXPECT_EQ(PDF_get_errnum(p), c.errnum) << PDF_get_errmsg(p);
        // The same message is expected whether the password is missing or wrong, and it names the
        // master password although the user password alone is enough to open the file.
        if (c.errnum == 3204)
        {
            EXPECT_EQ(std::string(PDF_get_errmsg(p)),
                      "Wrong or missing master password for encrypted PDF document '" + c.path +
                          "'");
        }
        // a failed open that returned leaves no slot behind (after a raise the object is
        // in the error state)
        if (c.result == -1)
        {
            // If the failed open had kept its slot, this open would get handle 1.
            EXPECT_EQ(OpenWex(p, Source(), ""), 0);
        }
    }
}

TEST_F(WexDocument, InMemoryCopiesOutliveTheFile)
{
    // The test deletes this file while the document is open, so it takes a private copy and leaves
    // the shared source in place for the other tests.
    std::string path = vtest::TempPath("wex-inmemory.pdf");
    wtest::Run("cp " + vtest::ShellQuote(Source()) + " " + vtest::ShellQuote(path));
    int doc = OpenWex(p, path, "inmemory=true");
    ASSERT_EQ(doc, 0) << PDF_get_errmsg(p);
    unlink(path.c_str());
    EXPECT_EQ(PDF_get_wex_value(p, "/Root/Pages/Count", doc, -1, 0), 8);

    // an empty file fails as the policy says
    std::string empty = vtest::TempPath("wex-empty.pdf");
    FILE *f = fopen(empty.c_str(), "wb");
    fclose(f);
    // The returning policy is tried first because the raise in the last call puts p in the error
    // state, after which it could not be used for another open.
    EXPECT_EQ(OpenWex(p, empty, "inmemory=true errorpolicy=return"), -1);
    EXPECT_EQ(PDF_get_errnum(p), 4200);
    EXPECT_EQ(std::string(PDF_get_errmsg(p)), "PDF file '" + empty + "' is empty");
    EXPECT_EQ(OpenWex(p, empty, "inmemory=true errorpolicy=exception"), -4200);
}

// A source held in memory for the client procedures. Reading and seeking share pos, and a pointer
// to this object is what the library hands back as opaque.
struct Mem
{
    std::string data;
    size_t pos = 0;
};
size_t MemRead(void *opaque, void *buf, size_t n)
{
    Mem *m = static_cast<Mem *>(opaque);
    // Comparing before subtracting keeps the unsigned difference from wrapping. With 100 bytes of
    // data, pos 90 and a request for 64, k becomes 10 and pos 100; the next read delivers 0, which
    // marks the end.
    size_t k = m->pos < m->data.size() ? m->data.size() - m->pos : 0;
    k = k < n ? k : n;
    memcpy(buf, m->data.data() + m->pos, k);
    m->pos += k;
    return k;
}
int MemSeek(void *opaque, long off)
{
    Mem *m = static_cast<Mem *>(opaque);
    // An offset equal to the size is accepted, so the library may seek to the end and then read 0
    // bytes. A refused offset returns -1 and leaves pos as it was.
    if (off < 0 || (size_t)off > m->data.size())
        return -1;
    m->pos = (size_t)off;
    return 0;
}

TEST_F(WexDocument, ClientProceduresAndTheirName)
{
    Mem m;
    m.data = vtest::ReadFile(Source());
    int doc = PDF_open_wex_callback(p, &m, (long)m.data.size(), MemRead, MemSeek, "");
    ASSERT_EQ(doc, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ(PDF_get_wex_parameter(p, "filename", doc, -1, 0, nullptr), "-- callback --");
    // This has a PDF header but no objects or cross-reference data. The open must return -1, and
    // its message must use the fixed name that stands in for a file name.
    Mem bad;
    bad.data = "%PDF-1.4\nnothing else";
    EXPECT_EQ(PDF_open_wex_callback(p, &bad, (long)bad.data.size(), MemRead, MemSeek,
                                    "errorpolicy=return"),
              -1);
    EXPECT_NE(std::string(PDF_get_errmsg(p)).find("-- callback --"), std::string::npos)
        << PDF_get_errmsg(p);
}

// A read procedure that delivers the bytes asked for but reports more, once `honest` calls
// are done: the count is a client error, never a licence to read past the buffer.
struct Overreporting : Mem
{
    int honest = 0;
    int calls = 0;
    // Turns the number of bytes asked for into the number reported.
    size_t (*claim)(size_t n) = nullptr;
};
size_t OverreportingRead(void *opaque, void *buf, size_t n)
{
    Overreporting *m = static_cast<Overreporting *>(opaque);
    // MemRead still copies at most n bytes, so the buffer itself is never overrun here; only the
    // returned count is false. With honest at 2, calls 1 and 2 report the truth and call 3 onwards
    // reports the claim.
    size_t k = MemRead(m, buf, n);
    return ++m->calls <= m->honest ? k : (*m->claim)(n);
}

TEST_F(WexDocument, ReadProcedureReportingMoreThanAskedIsAnError)
{
    struct Case
    {
        const char *what;
        size_t (*claim)(size_t n);
    };
    // The claims run from the smallest excess, n + 1, to the largest value size_t can hold, so a
    // check that adds the count to a position before comparing would be caught by the last one.
    const Case cases[] = {
        {"twice the request and 100 more", [](size_t n) { return 2 * n + 100; }},
        {"one byte more", [](size_t n) { return n + 1; }},
        {"the largest count", [](size_t) { return (size_t)-1; }},
    };
    std::string data = vtest::ReadFile(Source());
    for (const Case &c : cases)
    {
        // lying from the first read on, then from each later one, until the open needs none
        for (int honest = 0;; ++honest)
        {
            SCOPED_TRACE(std::string(c.what) + ", honest reads " + std::to_string(honest));
            PDF_delete(p);
            p = PDF_new();
            Overreporting m;
            m.data = data;
            m.honest = honest;
            m.claim = c.claim;
            int doc = PDF_open_wex_callback(p, &m, (long)m.data.size(), OverreportingRead,
                                            MemSeek, "errorpolicy=return");
            // The open finished before any false count was given, so every read has had its turn
            // at being the first false one. If an open takes 12 reads, honest 0 to 11 each lie at
            // some point and honest 12 ends the loop. It cannot end at 0, as that would mean
            // nothing was read.
            if (m.calls <= honest)
            {
                EXPECT_EQ(doc, 0) << PDF_get_errmsg(p);
                EXPECT_GT(honest, 0);
                break;
            }
            // a part the open can do without only warns
            if (doc == 0)
                continue;
            ASSERT_EQ(doc, -1);
            EXPECT_EQ(PDF_get_errnum(p), 4302);
            std::string msg = PDF_get_errmsg(p);
            // found while the cross-reference data is read, it fails the repair too
            EXPECT_NE(msg.find("PDF format error in file '-- callback --' at offset 0x"),
                      std::string::npos)
                << msg;
            EXPECT_NE(msg.find("(pdp_token 4)"), std::string::npos) << msg;
            // With honest at 3, call 4 gives the first false count and call 5 may give one to the
            // repair; a sixth call would mean the library went on reading after the error.
            EXPECT_LE(m.calls, honest + 2) << "one false count ends the open, one the repair";
        }
    }
}

// Client procedures that call into the library while it reads through them: the library's
// calls are refused, so none can end the reading call's temporary memory or change the state
// it works on; the reading call then fails with the refusal.
struct Calling : Mem
{
    PDF *p = nullptr;
    int calls_from = 0; // the first procedure call (0-based) that calls the library
    // Counts calls of the procedure kind chosen by from_seek only, whether or not they call the
    // library.
    int procs = 0;
    bool from_seek = false;
    void (*call)(Calling *m) = nullptr;
    // Stays 0 in the rows whose call does not set it, which is why those rows expect 0.
    double answer = 0;
    int caught = 0;
    void At(bool seeking)
    {
        // The kind is tested first, so calls of the other kind are not counted. With calls_from at
        // 2, the first two matching calls only count, and the third and all later ones call the
        // library.
        if (seeking == from_seek && procs++ >= calls_from)
            (*call)(this);
    }
};
size_t CallingRead(void *opaque, void *buf, size_t n)
{
    Calling *m = static_cast<Calling *>(opaque);
    // The library is called before any data is delivered, and the read then goes on correctly. A
    // failure of the reading call therefore comes from the call made inside, not from bad data.
    m->At(false);
    return MemRead(m, buf, n);
}
int CallingSeek(void *opaque, long off)
{
    Calling *m = static_cast<Calling *>(opaque);
    m->At(true);
    return MemSeek(m, off);
}

TEST_F(WexDocument, CallsFromInsideTheClientProceduresAreRefused)
{
    const char *refused = "Function must not be called in 'callback' scope (the library waits for the client's procedure: call it after the procedure returns)";
    struct Case
    {
        const char *what;
        bool from_seek;
        int calls_from;
        void (*call)(Calling *m);
        int errnum; // of the reading call; 0: it succeeds
        const char *msg;
        double answer; // of the call from inside
    };
    const Case cases[] = {
        {"an option query from the read procedure", false, 0,
         [](Calling *m) { m->answer = PDF_get_option(m->p, "errorpolicy", ""); }, 2100, refused,
         -1},
        {"an option query from the seek procedure", true, 0,
         [](Calling *m) { m->answer = PDF_get_option(m->p, "errorpolicy", ""); }, 2100, refused,
         -1},
        {"a failing call inside a try level of its own", false, 0,
         [](Calling *m)
         {
             PDF_TRY(m->p)
             {
                 PDF_set_option(m->p, "nosuchoption=1");
             }
             PDF_CATCH(m->p)
             {
                 m->caught = PDF_get_errnum(m->p);
             }
         },
         2100, refused, 0},
        {"a raise caught at a try level of its own", false, 0,
         [](Calling *m)
         {
             PDF_TRY(m->p)
             {
                 // The client's own handler catches this error, yet the reading call must still
                 // fail with the same number, 2914.
                 pdf_throw(m->p, "client", "readproc", "gave up");
             }
             PDF_CATCH(m->p)
             {
                 m->caught = PDF_get_errnum(m->p);
             }
         },
         2914, nullptr, 0},
        {"the error queries answer", false, 0,
         [](Calling *m) { m->answer = PDF_get_errnum(m->p) + (PDF_get_errmsg(m->p) != nullptr); },
         0, nullptr, 1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        PDF_delete(p);
        p = PDF_new();
        Calling m;
        m.data = vtest::ReadFile(Source());
        // Must follow PDF_new, since the procedures call back into the very object that is reading
        // through them.
        m.p = p;
        m.from_seek = c.from_seek;
        m.calls_from = c.calls_from;
        m.call = c.call;
        int doc = PDF_open_wex_callback(p, &m, (long)m.data.size(), CallingRead, CallingSeek,
                                        "errorpolicy=return");
        EXPECT_EQ(m.answer, c.answer);
        if (c.errnum == 0)
        {
            EXPECT_EQ(doc, 0) << PDF_get_errmsg(p);
            EXPECT_EQ(PDF_get_wex_value(p, "/Root/Pages/Count", doc, -1, 0), 8);
            continue;
        }
        EXPECT_EQ(doc, -1);
        EXPECT_EQ(PDF_get_errnum(p), c.errnum) << PDF_get_errmsg(p);
        // found while the cross-reference data is read, it fails the repair too
        if (c.msg != nullptr)
        {
            EXPECT_NE(std::string(PDF_get_errmsg(p)).find(c.msg), std::string::npos)
                << PDF_get_errmsg(p);
        }
        // Only the error thrown by the client reaches its inner handler. The refused
        // PDF_set_option leaves caught at 0, so the refusal shows up in the outer call alone.
        EXPECT_EQ(m.caught, c.errnum == 2914 ? 2914 : 0);
        // the library object goes on working
        EXPECT_EQ(OpenWex(p, Source(), ""), 0) << PDF_get_errmsg(p);
    }
}

// A read procedure that starts calling the library after the open: the page import that
// reads through it fails with the refusal, under the error policy (the page is read
// before anything of it is written) or raised.
TEST_F(WexDocument, CallsFromInsideTheClientProceduresDuringALaterCall)
{
    Calling m;
    m.data = vtest::ReadFile(Source());
    m.p = p;
    // Far more calls than the open makes, so until this is lowered the procedures only count.
    m.calls_from = 1 << 30;
    m.call = [](Calling *c) { c->answer = PDF_get_option(c->p, "errorpolicy", ""); };
    ASSERT_EQ(PDF_begin_document(p, "", 0, ""), 1) << PDF_get_errmsg(p);
    int doc = PDF_open_wex_callback(p, &m, (long)m.data.size(), CallingRead, CallingSeek, "");
    ASSERT_EQ(doc, 0) << PDF_get_errmsg(p);
    PDF_begin_page_ext(p, 595, 842, "");
    // Makes the very next read the first to call the library. If the open took 12 reads, procs and
    // calls_from are both 12 and the next call meets the condition.
    m.calls_from = m.procs;
    EXPECT_EQ(PDF_open_wex_page(p, doc, 8, "errorpolicy=return"), -1);
    EXPECT_EQ(PDF_get_errnum(p), 2100) << PDF_get_errmsg(p);
    EXPECT_GT(m.procs, m.calls_from) << "the page was read through the procedures";
    EXPECT_EQ(m.answer, -1);
    // Volatile because PDF_TRY and PDF_CATCH work through setjmp and longjmp: a plain local
    // changed after the jump point may have lost its value in the handler.
    volatile int errnum = 0;
    PDF_TRY(p)
    {
        PDF_open_wex_page(p, doc, 7, "errorpolicy=exception");
    }
    PDF_CATCH(p)
    {
        errnum = PDF_get_errnum(p);
    }
    EXPECT_EQ(errnum, 2100) << PDF_get_errmsg(p);
}

TEST_F(WexDocument, LegacyKeysAndTheirErrors)
{
    struct Case
    {
        const char *what;
        const char *policy; // PDF_set_option before the query
        const char *key;
        double value;
        int errnum;
        const char *msg;
    };
    const Case cases[] = {
        {"page count", "", "/Root/Pages/Count", 8, 0, nullptr},
        {"not found under legacy", "", "/Info/Nothing", 0, 0, nullptr},
        {"a string is no number", "errorpolicy=exception", "/Info/Producer", 0, 2252, nullptr},
        {"a path outside the legal keys", "", "/Root/Pages", 0, 1202, "Unknown key '/Root/Pages'"},
        {"not found under exception", "errorpolicy=exception", "/Info/Nothing", 0, 2252,
         "Couldn't find WEX parameter '/Info/Nothing' in '"},
        {"unknown key", "", "foo", 0, 1202, "Unknown key 'foo'"},
        {"empty key", "", "", 0, 1100, "Parameter 'key' is empty"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Rows that raise leave their object in the error state, so each row uses its own and the
        // fixture's p is not touched.
        PDF *q = PDF_new();
        volatile double v = -1;
        volatile int errnum = 0;
        PDF_TRY(q)
        {
            int doc = PDF_open_wex_document(q, Source().c_str(), 0, "");
            // Set after the open, so the row's policy governs the query and not the opening of the
            // document. An empty string leaves the default in force.
            PDF_set_option(q, c.policy);
            v = PDF_get_wex_value(q, c.key, doc, -1, 0);
        }
        PDF_CATCH(q)
        {
            errnum = PDF_get_errnum(q);
        }
        EXPECT_EQ(errnum, c.errnum) << PDF_get_errmsg(q);
        if (errnum == 0)
        {
            EXPECT_EQ(v, c.value);
        }
        if (c.msg != nullptr)
        {
            // Compares only the beginning, because the message for a parameter that is not found
            // goes on with the path of the source.
            EXPECT_EQ(std::string(PDF_get_errmsg(q)).substr(0, strlen(c.msg)), c.msg);
        }
        PDF_delete(q);
    }
}

TEST_F(WexDocument, ProcessingActions)
{
    struct Case
    {
        const char *what;
        const char *opts;
        int result; // or minus the error raised
        bool in_page = false;
        // Compared only when the call returned -1; a raise already carries its number in result.
        int errnum = 0; // recorded for a result of -1
    };
    const Case cases[] = {
        {"output intent into plain output: nothing to copy, a warning", "action=copyoutputintent", 1},
        {"Blocks outside a page", "action=copyblock block={pagenumber=1 blockname=b} errorpolicy=exception",
         -2100},
        // a missing option is the call's own failure, which its policy decides
        {"no action", "", -1, false, 1428},
        {"no action, policy exception", "errorpolicy=exception", -1428},
        {"copyblock without its block", "action=copyblock errorpolicy=return", -1, true, 1428},
        {"copyblock without the block's name, policy exception",
         "action=copyblock block={pagenumber=1} errorpolicy=exception", -1428, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        PDF *q = PDF_new();
        volatile int r = 0;
        // The name comes from the expected result, so rows with equal results overwrite each
        // other's file. Only the first row expects 1, which makes process1.pdf, checked at the
        // end, its output.
        const std::string out = vtest::TempPath("process" + std::to_string(c.result) + ".pdf");
        PDF_TRY(q)
        {
            PDF_begin_document(q, out.c_str(), 0, "");
            int doc = PDF_open_wex_document(q, Source().c_str(), 0, "");
            // Rows that need page scope open the page before the call. The others open it
            // afterwards, so a document that survives the call still has a page when it is ended.
            if (c.in_page)
                PDF_begin_page_ext(q, 100, 100, "");
            r = PDF_process_wex(q, doc, -1, c.opts);
            if (r == -1)
            {
                EXPECT_EQ(c.errnum, PDF_get_errnum(q));
            }
            if (!c.in_page)
                PDF_begin_page_ext(q, 100, 100, "");
            PDF_end_page_ext(q, "");
            PDF_end_document(q, "");
        }
        PDF_CATCH(q)
        {
            r = -PDF_get_errnum(q);
        }
        EXPECT_EQ(r, c.result) << PDF_get_errmsg(q);
        PDF_delete(q);
    }
    EXPECT_QPDF_OK(vtest::TempPath("process1.pdf"));
}

TEST_F(WexDocument, DynamicXfaFormsAreRefused)
{
    // Objects are numbered by their place in the list, from 1, so the /XFA entry's 4 0 R is the
    // empty stream at the end. The /XFA entry together with /NeedsRendering true is what marks the
    // form as dynamic.
    std::string path = wtest::WriteObjects(
        "wex-xfa.pdf", "1.7",
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /XFA [(x) 4 0 R] >> "
         "/NeedsRendering true >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
         "<< /Length 0 >>\nstream\n\nendstream"},
        "/Root 1 0 R");
    // Shows that the file is well formed, so the error that follows is a refusal of the form and
    // not of damaged syntax.
    EXPECT_QPDF_OK(path);
    EXPECT_EQ(OpenWex(p, path, "errorpolicy=exception"), -4612);
    EXPECT_EQ(std::string(PDF_get_errmsg(p)),
              "Dynamic XFA form '" + path + "' cannot be processed as PDF document");
}

} // namespace
