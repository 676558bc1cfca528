// The library object under failing allocations and a bad logging environment, its creation
// trace, and the virtual-file and encoding entries.
#include "api_test_util.h"

#include <string.h>

#include "api/pdf_api.h"

namespace
{

using vtest::ApiTest;
using vtest::ClientEnv;
using vtest::TracedApiTest;

// A few calls of a client between creation and deletion.
void SomeCalls(PDF *p)
{
    int size;
    // The last call deletes this file again, but a run cut short in between leaves it behind, and
    // then PDF_delete has to release it.
    PDF_create_lorv(p, "vf", 0, "abc", 3, "copy");
    PDF_utf8_to_utf16(p, "A\xC3\xA9", "utf16be", &size);
    PDF_convert_to_unicode(p, "winansi", "\x80", 1, &size, "outputformat=utf8");
    PDF_encoding_set_char(p, "myenc", 65, "A", 0x41);
    PDF_set_option(p, "errorpolicy=return");
    PDF_delete_lorv(p, "vf", 0);
}

// Fails the n-th allocation for n = 0, 1, ... until a run needs none to fail: creation
// returns null or the calls raise 1000, and every block and descriptor is released.
void Sweep(const std::string &logging)
{
    // The bound keeps the sweep from looping for good if no run ever gets through without a
    // failure; reaching it is reported below.
    for (long n = 0; n < 100000; ++n)
    {
        // Counted before the creation, which may open a log file, so that an unclosed one shows as
        // a difference.
        int fds = vtest::OpenDescriptors();
        ClientEnv env;
        env.fail_at = n;
        testing::internal::CaptureStderr();
        PDF *p;
        {
            vtest::LoggingEnv log(logging);
            if (logging.empty())
                unsetenv("VELLOXLOGGING");
            p = env.New();
        }
        std::string err = testing::internal::GetCapturedStderr();
        // There is nothing to delete here: the failed creation has to have released its own blocks
        // and descriptors.
        if (p == nullptr)
        {
            EXPECT_EQ(env.live, 0) << "allocation " << n;
            EXPECT_EQ(vtest::OpenDescriptors(), fds) << "allocation " << n;
            continue;
        }
        int errnum = VTEST_PDF_ERRNUM(p, SomeCalls(p));
        // Read before PDF_delete, so calls made by the deletion cannot count. Allocations are
        // numbered from 0: with fail_at 5 the sixth one fails, and calls must have reached 6.
        bool failed = env.calls > env.fail_at;
        PDF_delete(p);
        EXPECT_EQ(env.live, 0) << "allocation " << n;
        EXPECT_EQ(vtest::OpenDescriptors(), fds) << "allocation " << n;
        // The first run that meets no failure comes after each earlier allocation has failed once,
        // so the sweep is complete.
        if (!failed)
        {
            EXPECT_EQ(errnum, 0);
            return;
        }
        // An object exists although an allocation failed, so the failure must have come out of
        // SomeCalls as 1000. A creation that swallowed it would show up as 0 here.
        EXPECT_EQ(errnum, 1000) << "allocation " << n;
    }
    ADD_FAILURE() << "no run without a failing allocation";
}

TEST(LibraryObjectSweep, FailingAllocationsFromCreationToDeletion)
{
    Sweep("");
}

TEST(LibraryObjectSweep, FailingAllocationsWithLogging)
{
    // With a log file the sweep also covers the allocations of the trace, and the descriptor
    // comparison has a file to watch. The braces keep the path one value even if it contains a
    // space.
    Sweep("filename={" + vtest::TestTmpDir() + "/sweep.log} remove");
}

// Memory that runs out during creation and stays out, from the n-th allocation on for
// n = 0, 1, ...: creation returns null with nothing left over, or an object that works;
// it never ends the process.
TEST(LibraryObjectSweep, CreationWhileMemoryStaysOut)
{
    for (long n = 0; n < 100000; ++n)
    {
        int fds = vtest::OpenDescriptors();
        ClientEnv env;
        env.fail_from = n;
        testing::internal::CaptureStderr();
        PDF *p = env.New();
        testing::internal::GetCapturedStderr();
        // The client's error handler must stay silent during creation: the null result alone
        // reports the lack of memory.
        EXPECT_EQ(env.handler_calls, 0) << "allocation " << n << ": " << env.last_handler_msg;
        // Taken before SomeCalls, whose own allocations would otherwise count as failures of the
        // creation.
        bool failed = env.calls > n;
        // Memory is back from here on, so an object that came through creation must work in full.
        env.fail_from = -1;
        if (p != nullptr)
        {
            EXPECT_EQ(VTEST_PDF_ERRNUM(p, SomeCalls(p)), 0) << "allocation " << n;
            PDF_delete(p);
        }
        EXPECT_EQ(env.live, 0) << "allocation " << n;
        EXPECT_EQ(vtest::OpenDescriptors(), fds) << "allocation " << n;
        if (!failed)
        {
            EXPECT_NE(p, nullptr);
            return;
        }
        if (testing::Test::HasFailure())
            return;
    }
    ADD_FAILURE() << "no creation without a failing allocation";
}

TEST(LibraryObject, BadLoggingEnvironmentFailsCreation)
{
    ClientEnv env;
    int fds = vtest::OpenDescriptors();
    testing::internal::CaptureStderr();
    PDF *p;
    {
        vtest::LoggingEnv logging("classes={bogus 1}");
        p = env.New();
    }
    EXPECT_EQ(p, nullptr);
    // Without an object to ask for the message, the text has to be read from standard error.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Option 'classes' has bad keyword 'bogus'\n");
    EXPECT_EQ(env.live, 0);
    EXPECT_EQ(vtest::OpenDescriptors(), fds);
}

TEST_F(TracedApiTest, LogOpensWithTheCreationLine)
{
    PDF_create_lorv(p, "vf", 0, "abc", 3, "");
    PDF_info_lorv(p, "vf", 0, "size");
    PDF_delete_lorv(p, "vf", 0);
    char self[64];
    // The trace names the object p_ followed by its address, so the same text is built here while
    // p is still valid.
    snprintf(self, sizeof self, "%p", static_cast<void *>(p));
    // Deleting first puts the PDF_delete line into the log that is read next.
    Delete();
    std::string log = Log();
    std::string creation = std::string("\nPDF *p_") + self +
                           " = PDF_new(); /*c*/\n\n[Don't remove the parameters  unicaplang, "
                           "textformat, hypertextformat, hypertextencoding!]\n[Insert  "
                           "PDF_set_parameter(p_" +
                           self + ", \"errorpolicy\", \"exception_forced\");  if necessary!]\n\n";
    size_t at = log.find(creation);
    ASSERT_NE(at, std::string::npos) << log;
    // The creation line begins with "PDF *p_", a blank after PDF, so the first "PDF_" in the log
    // has to be that of PDF_new.
    EXPECT_EQ(log.find("PDF_", 0), log.find("PDF_new")) << "no call is traced before creation";
    EXPECT_NE(log.find(std::string("PDF_create_lorv(p_") + self + ", \"vf\", /*c*/0, data_"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(std::string("PDF_info_lorv(p_") + self +
                       ", \"vf\", /*c*/0, \"size\")\n[3.000000]\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(std::string("PDF_delete_lorv(p_") + self + ", \"vf\", /*c*/0)\n[1]\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(std::string("PDF_delete(p_") + self + ")\n"), std::string::npos) << log;
}

TEST_F(TracedApiTest, PasswordsNeverReachTheTrace)
{
    int outlen;
    EXPECT_NE(VTEST_PDF_ERRNUM(p, PDF_create_lorv(p, "vf", 0, "abc", 3,
                                                  "masterpassword=s3cr3t copy")),
              0);
    std::string log = Log();
    // The call is expected to raise, so the masking must hold for a failing call too.
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos) << log;
    EXPECT_NE(log.find("masterpassword=***"), std::string::npos) << log;
    (void)outlen;
}

TEST_F(ApiTest, VirtualFiles)
{
    PDF_create_lorv(p, "vf", 0, "abc", 3, "");
    EXPECT_EQ(PDF_info_lorv(p, "vf", 0, "exists"), 1);
    // The four bytes 76 00 66 00 are "vf" in little-endian UTF-16. Size 3 shows that this form
    // finds the file created under the 8-bit name.
    EXPECT_EQ(PDF_info_lorv(p, "v\0f\0", 4, "size"), 3) << "a name with length is UTF-16";
    EXPECT_EQ(PDF_info_lorv(p, "nofile", 0, "size"), -1);
    EXPECT_EQ(PDF_delete_lorv(p, "vf", 0), 1);
    EXPECT_EQ(PDF_delete_lorv(p, "vf", 0), 1) << "absent counts as deleted";
    EXPECT_EQ(PDF_info_lorv(p, "", 0, "filecount"), 0);
}

TEST(LibraryCalls, VirtualFileAndEncodingErrors)
{
    struct
    {
        std::function<void(PDF *)> call;
        int errnum;
        const char *msg;
    } rows[] = {
        {[](PDF *p) {
             // This first creation must succeed; the second one with the same name is what raises.
             PDF_create_lorv(p, "vf", 0, "abc", 3, "");
             PDF_create_lorv(p, "vf", 0, "abc", 3, "");
         },
         1060, "Couldn't create virtual file 'vf' (name already exists)"},
        {[](PDF *p) { PDF_create_lorv(p, "vf", -1, "abc", 3, ""); }, 1117,
         "String length has bad value -1 (minimum 0, maximum 32767)"},
        {[](PDF *p) { PDF_info_lorv(p, "vf", 0, "colour"); }, 1110, nullptr},
        {[](PDF *p) { PDF_encoding_set_char(p, "myenc", 65, nullptr, 0); }, 2616,
         "Glyph name or Unicode value required"},
        {[](PDF *p) { PDF_encoding_set_char(p, "winansi", 65, "A", 0x41); }, 2608,
         "Can't change encoding 'winansi'"},
        {[](PDF *p) { PDF_encoding_set_char(p, "myenc", 256, "A", 0x41); }, 1106,
         "Integer parameter 'slot' has bad value 256"},
    };
    for (const auto &r : rows)
    {
        ClientEnv env;
        PDF *p = env.New();
        EXPECT_EQ(VTEST_PDF_ERRNUM(p, r.call(p)), r.errnum) << r.msg;
        if (r.msg != nullptr)
        {
            EXPECT_STREQ(PDF_get_errmsg(p), r.msg);
        }
        PDF_delete(p);
        EXPECT_EQ(env.live, 0);
    }
}

TEST_F(TracedApiTest, EncodingSlotsAreTracedWithTheirValueInHex)
{
    // 0x391 is 3*256 + 9*16 + 1 = 913. The trace shows the decimal value and then the hexadecimal
    // one, padded to four digits.
    PDF_encoding_set_char(p, "myenc", 65, "Alpha", 0x391);
    char self[64];
    snprintf(self, sizeof self, "%p", static_cast<void *>(p));
    EXPECT_NE(Log().find(std::string("PDF_encoding_set_char(p_") + self +
                         ", \"myenc\", 65, \"Alpha\", 913/*0x0391*/)\n"),
              std::string::npos)
        << Log();
}

} // namespace
