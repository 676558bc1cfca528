// What a client can do wrong or unusually with the object itself: nest its try levels deep,
// delete the object in any state, call back into the library from its write procedure, hand
// over texts that only look like UTF-16, or pass infinities.
#include "api_test_util.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "../support/pdf_check.h"

namespace
{

using vtest::ApiTest;
using vtest::ClientEnv;

// ---- nested client try levels
// --------------------------------------------------------------------

typedef void (*client_body)(PDF *p, void *data);

// One Nesting serves one descent: every frame of the recursion shares it through the pointer, and
// levels has counted down to 0 when the body runs and is not restored.
struct Nesting
{
    int levels; // still to open
    client_body body;
    void *data;
};

// Opens `n->levels` nested client levels, runs the body in the innermost and returns the
// error number caught (0 for none).
int Nest(PDF *p, Nesting *n)
{
    if (n->levels == 0)
    {
        n->body(p, n->data);
        return 0;
    }
    --n->levels;
    int err = 0;
    PDF_TRY(p)
    {
        // An error in the body jumps past this assignment and the catch block sets err instead, so
        // no value given to a local after the try opened has to survive the jump.
        err = Nest(p, n);
    }
    PDF_CATCH(p)
    {
        // The level that catches does not throw again. It returns the number, and the frames
        // further out pass it up by their normal path, without their catch blocks running.
        err = PDF_get_errnum(p);
    }
    return err;
}

int Nested(PDF *p, int depth, client_body body, void *data)
{
    Nesting n = {depth, body, data};
    return Nest(p, &n);
}

void WriteDocument(PDF *p, void *data)
{
    const std::string *path = static_cast<const std::string *>(data);
    PDF_begin_document(p, path->c_str(), 0, "");
    PDF_begin_page_ext(p, 200, 200, "");
    int font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    PDF_setfont(p, font, 12);
    PDF_fit_textline(p, "deep", 0, 20, 20, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
}

TEST(ClientTryLevels, DocumentsAtEveryDepthUpToTheLimitLeakNothing)
{
    std::string path = vtest::TempPath("deep-try.pdf");
    for (int depth = 55; depth <= 64; ++depth)
    {
        ClientEnv env;
        // Counted before the object exists and compared after its deletion, so a file left open at
        // any point of its life shows up as a difference.
        int fds = vtest::OpenDescriptors();
        PDF *p = env.New();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Nested(p, depth, WriteDocument, &path), 0) << depth << ": " << PDF_get_errmsg(p);
        PDF_delete(p);
        EXPECT_EQ(env.live, 0) << "depth " << depth;
        EXPECT_EQ(vtest::OpenDescriptors(), fds) << "depth " << depth;
        EXPECT_QPDF_OK(path);
        EXPECT_NE(vtest::PdfToText(path).find("deep"), std::string::npos);
    }
}

void Nothing(PDF *, void *) {}

TEST(ClientTryLevels, OneLevelTooManyHasItsOwnError)
{
    ClientEnv env;
    PDF *p = env.New();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Nested(p, PDF_MAX_TRY_LEVELS, Nothing, nullptr), 0);
    // With 65 levels asked for, the last PDF_TRY raises while 64 are open. Level 64 catches 1903,
    // and the 63 frames outside it hand the number back.
    EXPECT_EQ(Nested(p, PDF_MAX_TRY_LEVELS + 1, Nothing, nullptr), 1903);
    EXPECT_STREQ(PDF_get_errmsg(p), "Too many nested try levels (> 64)");
    PDF_delete(p);
    EXPECT_EQ(env.live, 0);
}

// ---- deleting the object in any state
// ------------------------------------------------------------

struct Sink
{
    std::string bytes;
    // The limit holds for each call, not for the total: with 3, an offer of 100 bytes stores 3 and
    // returns 3.
    long take_at_most = -1; // -1: takes everything
    int reenter = 0;        // which call the procedure makes into the library (see Reenter)
    int reentry_errnum = -2;
    int reentry_calls = 0;
};
// The write procedure has no client argument in its parameter list, so it finds its Sink through
// this pointer. Each test aims it at a local Sink before the document begins and clears it after
// PDF_delete, because deletion can still call the procedure.
Sink *sink = nullptr;

size_t TakeSome(PDF *, void *data, size_t size)
{
    size_t n = size;
    if (sink->take_at_most >= 0 && (long)n > sink->take_at_most)
        n = (size_t)sink->take_at_most;
    sink->bytes.append(static_cast<const char *>(data), n);
    return n;
}

TEST(DeleteInAnyState, AnUnfinishedDocumentWhoseOutputFailsIsDiscarded)
{
    ClientEnv env;
    PDF *p = env.New();
    ASSERT_NE(p, nullptr);
    Sink s;
    sink = &s;
    s.take_at_most = 3;
    // Both calls must report 0 although the sink takes only 3 bytes at a time, so any output
    // failure has yet to surface when PDF_delete runs.
    ASSERT_EQ(VTEST_PDF_ERRNUM(p, PDF_begin_document_callback(p, TakeSome, "")), 0);
    ASSERT_EQ(VTEST_PDF_ERRNUM(p, PDF_begin_page_ext(p, 100, 100, "")), 0);
    PDF_delete(p); // before the fix the default handler ended the process here
    EXPECT_EQ(env.live, 0);
    // No try level is open during PDF_delete, so an error raised there would go to the error
    // handler; the count of 0 shows that none did.
    EXPECT_EQ(env.handler_calls, 0) << env.last_handler_msg;
    sink = nullptr;
}

TEST(DeleteInAnyState, AbandonedDocumentsInEveryScope)
{
    std::string path = vtest::TempPath("abandoned.pdf");
    struct
    {
        const char *what;
        const char *docopts;
        int open_page;
        bool file_stays;
    } cases[] = {
        {"document scope", "", 0, true},
        {"page scope", "", 1, true},
        {"page scope, fragments removed", "removefragments", 1, false},
    };
    for (const auto &c : cases)
    {
        // A file left by the first row would otherwise satisfy the access check of the second,
        // even if the library wrote none for it.
        remove(path.c_str());
        ClientEnv env;
        PDF *p = env.New();
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(VTEST_PDF_ERRNUM(p, PDF_begin_document(p, path.c_str(), 0, c.docopts)), 0);
        if (c.open_page)
        {
            ASSERT_EQ(VTEST_PDF_ERRNUM(p, PDF_begin_page_ext(p, 100, 100, "")), 0);
        }
        PDF_delete(p);
        EXPECT_EQ(env.live, 0) << c.what;
        EXPECT_EQ(env.handler_calls, 0) << c.what << ": " << env.last_handler_msg;
        EXPECT_EQ(access(path.c_str(), F_OK) == 0, c.file_stays) << c.what;
    }
}

// ---- calls from inside the write procedure
// --------------------------------------------------------

// The calls a write procedure might make; every one must be refused.
size_t Reenter(PDF *p, void *data, size_t size)
{
    sink->bytes.append(static_cast<const char *>(data), size);
    // While reenter is 0 the second operand is not evaluated, so output during
    // PDF_begin_document_callback is not counted. Once armed, only the first call goes on: it
    // finds 0 and leaves 1, and the next finds 1 and returns.
    if (sink->reenter == 0 || sink->reentry_calls++ > 0)
        return size;
    switch (sink->reenter)
    {
    case 1:
        PDF_end_document(p, "");
        break;
    case 2:
        PDF_begin_page_ext(p, 100, 100, "");
        break;
    case 3:
        // p is used again after this, here and by the outer calls, so the refusal must leave the
        // object whole.
        PDF_delete(p);
        break;
    case 4:
        PDF_set_info(p, "Title", "late");
        break;
    }
    // This records 2100 only if the refused call returns to the procedure instead of jumping out
    // of it.
    sink->reentry_errnum = PDF_get_errnum(p);
    // The full size is returned, so the error the outer call raises cannot be put down to a short
    // write.
    return size;
}

TEST(WriteProcedure, CallsFromInsideAreRefused)
{
    for (int which = 1; which <= 4; ++which)
    {
        ClientEnv env;
        PDF *p = env.New();
        ASSERT_NE(p, nullptr);
        Sink s;
        sink = &s;
        ASSERT_EQ(VTEST_PDF_ERRNUM(p, PDF_begin_document_callback(p, Reenter, "flush=page")), 0);
        s.reenter = which;
        s.reentry_calls = 0;
        int err = VTEST_PDF_ERRNUM(p, {
            PDF_begin_page_ext(p, 100, 100, "");
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
        EXPECT_EQ(s.reentry_calls > 0, true) << which;
        EXPECT_EQ(s.reentry_errnum, 2100) << which;
        EXPECT_EQ(err, 2100) << which << ": the refusal comes back from the outer call";
        EXPECT_STREQ(PDF_get_errmsg(p),
                     "Function must not be called in 'callback' scope (the library waits for the client's procedure: call it after the procedure returns)");
        PDF_delete(p);
        EXPECT_EQ(env.live, 0) << which;
        sink = nullptr;
    }
}

TEST(WriteProcedure, QueriesInsideStillWork)
{
    ClientEnv env;
    int mine = 0;
    PDF *p = env.New(&mine);
    ASSERT_NE(p, nullptr);
    Sink s;
    sink = &s;
    // A lambda converts to a plain function pointer only if it captures nothing, so the address is
    // passed out through a static. It is cleared again below because its initialiser runs once,
    // and a repeated run of the test would start with the old address.
    static void *seen = nullptr;
    seen = nullptr;
    auto proc = [](PDF *q, void *data, size_t size) -> size_t
    {
        seen = PDF_get_opaque(q);
        sink->bytes.append(static_cast<const char *>(data), size);
        return PDF_get_errnum(q) == 0 ? size : 0;
    };
    ASSERT_EQ(VTEST_PDF_ERRNUM(p, {
                  PDF_begin_document_callback(p, proc, "");
                  PDF_begin_page_ext(p, 100, 100, "");
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    EXPECT_EQ(seen, &mine);
    EXPECT_TRUE(vtest::QpdfCheckBuffer(s.bytes.data(), s.bytes.size()));
    PDF_delete(p);
    sink = nullptr;
}

// ---- measured texts
// ------------------------------------------------------------------------------

// A C text placed just before an inaccessible page: reading past its end faults.
struct GuardedText
{
    char *page = nullptr;
    long pagesize = sysconf(_SC_PAGESIZE);
    // Takes one text per object, since a second call would overwrite the only pointer to the first
    // mapping. The text with its null must fit in one page.
    const char *Place(const char *text, size_t size_with_null)
    {
        page = static_cast<char *>(mmap(nullptr, 2 * pagesize, PROT_READ | PROT_WRITE,
                                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(page + pagesize, pagesize, PROT_NONE);
        // With a page of 4096 bytes and a text of 8, the copy fills bytes 4088 to 4095, and a read
        // of byte 4096 faults.
        char *at = page + pagesize - size_with_null;
        memcpy(at, text, size_with_null);
        return at;
    }
    ~GuardedText()
    {
        if (page != nullptr)
            munmap(page, 2 * pagesize);
    }
};

// A text with a UTF-16 mark runs to its 16-bit zero, any other to its null byte, and not
// a byte further.
TEST(MeasuredTexts, EndAtTheirNullWhateverTheirMark)
{
    struct
    {
        const char *what;
        const char *text;
        // Includes the null byte that ends every string literal. The big-endian row spells out 7
        // bytes, the mark, two characters and one zero byte, and the literal's own null completes
        // the 16-bit zero, which makes 8.
        size_t size; // with the terminating zero
        int errnum;
    } cases[] = {
        {"big-endian mark", "\xFE\xFF\0a\0b\0", 8, 0},
        {"little-endian mark", "\xFF\xFE" "a\0b\0\0", 8, 0},
        {"no mark", "ab", 3, 0},
        {"the mark alone is an empty text", "\xFE\xFF\0", 4, 1100},
    };
    std::string path = vtest::TempPath("measured-texts.pdf");
    for (const auto &c : cases)
    {
        ClientEnv env;
        PDF *p = env.New();
        ASSERT_NE(p, nullptr);
        GuardedText g;
        const char *text = g.Place(c.text, c.size);
        int err = VTEST_PDF_ERRNUM(p, {
            PDF_begin_document(p, path.c_str(), 0, "");
            PDF_set_info(p, "Subject", text);
            PDF_add_bookmark(p, text, 0, 0);
            PDF_create_bookmark(p, text, 0, "");
            PDF_begin_page_ext(p, 100, 100, "");
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
        EXPECT_EQ(err, c.errnum) << c.what << ": " << PDF_get_errmsg(p);
        if (err == 0)
        {
            EXPECT_QPDF_OK(path);
        }
        PDF_delete(p);
        EXPECT_EQ(env.live, 0);
    }
}

TEST_F(ApiTest, Utf16TextsWithTheirLengthStayUtf16)
{
    std::string path = vtest::TempPath("utf16-info.pdf");
    // sizeof be is 11: the mark, four characters of two bytes each and one closing null byte. Less
    // 1, that gives the 10 bytes of text. No 16-bit zero follows them, so the call has to go by
    // the length it is given.
    static const char be[] = "\xFE\xFF\x00W\x00i\x00k\x00i";
    ASSERT_EQ(VTEST_PDF_ERRNUM(p, {
                  PDF_begin_document(p, path.c_str(), 0, "");
                  PDF_set_info2(p, "Title", be, (int)sizeof be - 1);
                  PDF_begin_page_ext(p, 100, 100, "");
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }),
              0)
        << PDF_get_errmsg(p);
    EXPECT_QPDF_OK(path);
    std::string out;
    ASSERT_EQ(vtest::RunCommand("pdfinfo " + vtest::ShellQuote(path), &out), 0);
    EXPECT_NE(out.find("Title:           Wiki"), std::string::npos) << out;
}

// ---- infinities
// ----------------------------------------------------------------------------------

TEST(Infinities, AreNamedInTheirErrors)
{
    struct
    {
        double value;
        int errnum;
        const char *message;
        const char *handle_shown; // the value as a pattern handle
    } cases[] = {
        {INFINITY, 1108, "Floating-point parameter 'width' has bad value inf", "inf"},
        {-INFINITY, 1108, "Floating-point parameter 'width' has bad value -inf", "-inf"},
        {NAN, 1111, "Floating point parameter 'width' has bad value (not a number)", "nan"},
    };
    for (const auto &c : cases)
    {
        // Each value is tried as a line width and as a pattern handle, both times with a new
        // object, because an object that has raised an error refuses further drawing calls.
        for (int handle = 0; handle <= 1; ++handle)
        {
            ClientEnv env;
            PDF *p = env.New();
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(VTEST_PDF_ERRNUM(p, {
                          PDF_begin_document(p, "", 0, "");
                          PDF_begin_page_ext(p, 100, 100, "");
                      }),
                      0);
            if (handle)
            {
                EXPECT_EQ(VTEST_PDF_ERRNUM(p, PDF_setcolor(p, "fill", "pattern", c.value, 0, 0, 0)),
                          1118);
                EXPECT_EQ(std::string(PDF_get_errmsg(p)),
                          std::string("Handle parameter or option of type 'pattern' has bad value ") +
                              c.handle_shown);
            }
            else
            {
                EXPECT_EQ(VTEST_PDF_ERRNUM(p, PDF_setlinewidth(p, c.value)), c.errnum);
                EXPECT_STREQ(PDF_get_errmsg(p), c.message);
            }
            PDF_delete(p);
            EXPECT_EQ(env.live, 0);
        }
    }
}

} // namespace
