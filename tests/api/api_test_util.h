// Library objects seen from a client: a counting, fault-injecting client allocator, a
// capturing error handler, try levels from C, and the API trace read back from its log file.
#ifndef VELLOX_TESTS_API_TEST_UTIL_H
#define VELLOX_TESTS_API_TEST_UTIL_H

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pdf_check.h"
#include "vellox.h"

namespace vtest
{

// Client procedures. The library passes the library object (null for the very first
// allocation) instead of an opaque pointer, so the procedures reach their record through
// `current`, set while a ClientEnv is alive.
struct ClientEnv
{
    static inline ClientEnv *current = nullptr;

    long calls = 0;    // allocate and reallocate calls
    long live = 0;     // blocks handed out and not yet freed
    long fail_at = -1; // fail the call with this index (0-based), -1 = never
    long fail_from = -1; // fail every call from this index on: memory that stays out
    std::vector<const void *> first_args; // library-object argument of each allocation
    std::string last_handler_msg;
    int handler_calls = 0;

    ClientEnv() { current = this; }
    ~ClientEnv() { current = nullptr; }
    ClientEnv(const ClientEnv &) = delete;
    ClientEnv &operator=(const ClientEnv &) = delete;

    bool Fails()
    {
        long n = calls++;
        return n == fail_at || (fail_from >= 0 && n >= fail_from);
    }
    static void *Alloc(PDF *p, size_t size, const char *)
    {
        ClientEnv *env = current;
        if (env->first_args.size() < 8)
            env->first_args.push_back(p);
        if (env->Fails())
            return nullptr;
        ++env->live;
        return malloc(size);
    }
    static void *Realloc(PDF *p, void *mem, size_t size, const char *caller)
    {
        ClientEnv *env = current;
        if (mem == nullptr)
            return Alloc(p, size, caller);
        if (env->Fails())
            return nullptr;
        return realloc(mem, size);
    }
    static void Free(PDF *, void *mem)
    {
        if (mem != nullptr)
            --current->live;
        free(mem);
    }
    // Records and shows the message; the library then exits with status 99.
    static void Handler(PDF *, int, const char *msg)
    {
        fprintf(stderr, "error handler: %s\n", msg);
        current->last_handler_msg = msg;
        ++current->handler_calls;
    }

    PDF *New(void *opaque = nullptr) { return PDF_new2(Handler, Alloc, Realloc, Free, opaque); }
};

// Number of open file descriptors of the process.
inline int OpenDescriptors()
{
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    if (d == nullptr)
        return -1;
    while (readdir(d) != nullptr)
        ++n;
    closedir(d);
    return n;
}

// A scratch directory of the test's own for the files it writes.
inline std::string TestTmpDir()
{
    return TempDir();
}

inline std::string ReadFile(const std::string &path)
{
    std::string text;
    FILE *fp = fopen(path.c_str(), "rb");
    if (fp == nullptr)
        return text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0)
        text.append(buf, n);
    fclose(fp);
    return text;
}

// Sets VELLOXLOGGING for the objects created while it is alive.
struct LoggingEnv
{
    explicit LoggingEnv(const std::string &optlist) { setenv("VELLOXLOGGING", optlist.c_str(), 1); }
    ~LoggingEnv() { unsetenv("VELLOXLOGGING"); }
};

// A library object with the client procedures; every block must be freed when it is
// deleted at the end of the test (unless the test deleted it already).
struct ApiTest : ::testing::Test
{
    ClientEnv env;
    PDF *p = nullptr;
    void SetUp() override
    {
        p = env.New();
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override
    {
        if (p != nullptr)
            PDF_delete(p);
        EXPECT_EQ(env.live, 0) << "every block is released";
    }
    // Deletes the object early (for example to read its log completely).
    void Delete()
    {
        PDF_delete(p);
        p = nullptr;
    }
};

// A library object whose API trace goes to a log file of its own, read with Log().
struct TracedApiTest : ApiTest
{
    std::string logname;
    void SetUp() override
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        logname = TestTmpDir() + "/" + info->test_suite_name() + "." + info->name() + ".log";
        remove(logname.c_str());
        LoggingEnv logging("filename={" + logname + "} flush");
        ApiTest::SetUp();
    }
    std::string Log() const { return ReadFile(logname); }
};

} // namespace vtest

// Runs `stmt` inside a client try level of `p`; evaluates to the error number raised (0 for
// none). The object is in the error state afterwards when an error was raised.
#define VTEST_PDF_ERRNUM(p, stmt)                                                                  \
    (                                                                                              \
        [&]() -> int                                                                               \
        {                                                                                          \
            int vtest_errnum_ = 0;                                                                 \
            if (setjmp(pdf_jbuf(p)->jbuf) == 0)                                                    \
            {                                                                                      \
                stmt;                                                                              \
            }                                                                                      \
            if (pdf_catch(p))                                                                      \
                vtest_errnum_ = PDF_get_errnum(p);                                                 \
            return vtest_errnum_;                                                                  \
        }())

#endif
