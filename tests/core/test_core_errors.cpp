/*
 * Pins down how the core formats, stores, throws and clears errors. Usually a raise runs inside a
 * try level: VTEST_ERRNUM supplies one and yields the caught number, while other tests call setjmp
 * on pdc_jbuf and close the level with pdc_catch_intern or pdc_catch_extern. The message then
 * stays readable through pdc_get_errmsg. Custom error tables must be registered before their
 * numbers are raised. The case without a level runs in a forked child, because the process exits
 * there.
 */
#include <gtest/gtest.h>

#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "core/pdc_core.h"
#include "core_test_util.h"

using vtest::CoreEnv;

namespace
{

using ErrorsTest = vtest::CoreTest;

TEST_F(ErrorsTest, ParametersNullAndCut)
{
    // Parameter 1 stands right before "file": null prints as ?, an empty string as nothing.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_error(pdc, 1010, nullptr, "x.pdf", nullptr, nullptr)), 1010);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Couldn't open ?file 'x.pdf' for reading");

    std::string longp(300, 'a');
    pdc_error_info *dummy = nullptr;
    (void) dummy;
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_error(pdc, 1010, "", longp.c_str(), nullptr, nullptr)), 1010);
    std::string expected = "Couldn't open file '" + std::string(256, 'a') + "' for reading";
    EXPECT_EQ(pdc_get_errmsg(pdc), expected);
}

TEST_F(ErrorsTest, ParameterCutKeepsUtf8CharactersWhole)
{
    // 255 ASCII bytes and then a two-byte character: the cut must not split it.
    std::string p(255, 'b');
    p += "\xC3\xA4tail";
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_error(pdc, 1010, "", p.c_str(), nullptr, nullptr)), 1010);
    // A cut at 256 bytes would keep \xC3 without \xA4, so the text ends at 255 and the whole
    // character goes.
    std::string expected = "Couldn't open file '" + std::string(255, 'b') + "' for reading";
    EXPECT_EQ(pdc_get_errmsg(pdc), expected);
}

TEST_F(ErrorsTest, UnicaplangKeepsOneUtf8MarkInFront)
{
    pdc->unicaplang = pdc_true;
    // Both parameters begin with the UTF-8 byte order mark; the message has just one, at its
    // front. The literal is split after \xBF because f is a hex digit and would be read as part of
    // the escape.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_error(pdc, 1010, "\xEF\xBB\xBF" "font ", "\xEF\xBB\xBF\xC3\xA4.ttf",
                                          nullptr, nullptr)),
              1010);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "\xEF\xBB\xBF"
                                      "Couldn't open font file '\xC3\xA4.ttf' for reading");
}

TEST_F(ErrorsTest, PrefixAndPushedMessages)
{
    pdc_set_errmsg_prefix(pdc, "PDF_load_font");
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_error(pdc, 1918, nullptr, nullptr, nullptr, nullptr)), 1918);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "PDF_load_font: Illegal call to free_tmp()");
    pdc_reset_errmsg_prefix(pdc);

    // Pushed text waits in front of the next message and is no error itself, hence number 0. No
    // separator is added, so both texts run together.
    pdc_push_errmsg(pdc, 1910, "inner", nullptr, nullptr, nullptr);
    EXPECT_EQ(pdc_get_errnum(pdc), 0);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_error(pdc, 1918, nullptr, nullptr, nullptr, nullptr)), 1918);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Tried to allocate 0 bytes in function innerIllegal call to free_tmp()");
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_error(pdc, 1918, nullptr, nullptr, nullptr, nullptr)), 1918);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Illegal call to free_tmp()") << "pushed text used once";

    pdc_set_errmsg(pdc, 1918, nullptr, nullptr, nullptr, nullptr);
    // push2 works the other way: it appends to the message already recorded and leaves its number,
    // 1918.
    pdc_push2_errmsg(pdc, 1910, "f", nullptr, nullptr, nullptr);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Illegal call to free_tmp()Tried to allocate 0 bytes in function f");
    EXPECT_EQ(pdc_get_errnum(pdc), 1918);

    // a pushed text and the text joined to a message take no prefix of their own: the
    // message has the call's prefix once
    pdc_set_errmsg_prefix(pdc, "load_font");
    pdc_push_errmsg(pdc, 1910, "inner", nullptr, nullptr, nullptr);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_error(pdc, 1918, nullptr, nullptr, nullptr, nullptr)), 1918);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "load_font: Tried to allocate 0 bytes in function innerIllegal call to free_tmp()");
    pdc_set_errmsg(pdc, 1918, nullptr, nullptr, nullptr, nullptr);
    pdc_push2_errmsg(pdc, 1910, "f", nullptr, nullptr, nullptr);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "load_font: Illegal call to free_tmp()Tried to allocate 0 bytes in function f");
    pdc_reset_errmsg_prefix(pdc);

    pdc_append_errmsg(pdc, 1916);
    EXPECT_EQ(pdc_get_errnum(pdc), 1916);
    EXPECT_NE(strstr(pdc_get_errmsg(pdc), "realloc_tmp() in function $1"), nullptr);

    pdc_reset_errnum(pdc);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "");
}

TEST_F(ErrorsTest, ExternalCatchKeepsErrorStateInternalClearsIt)
{
    ASSERT_TRUE(pdc_enter_api(pdc, "PDF_test"));
    // setjmp has to be called in this frame, not in a helper, because the later jump needs a frame
    // that has not returned.
    if (setjmp(pdc_jbuf(pdc, 1)) == 0)
    {
        pdc_error(pdc, 1918, nullptr, nullptr, nullptr, nullptr);
    }
    // An external catch ends the level but leaves the core in error: the next API entry is
    // refused, PDF_test stays the current name and 1918 is not replaced.
    EXPECT_TRUE(pdc_catch_extern(pdc));
    EXPECT_TRUE(pdc_in_error(pdc));
    EXPECT_FALSE(pdc_enter_api(pdc, "PDF_other"));
    EXPECT_STREQ(pdc_get_apiname(pdc), "PDF_test");
    // Raises are ignored in the error state and return to the caller.
    pdc_error(pdc, 1910, "x", nullptr, nullptr, nullptr);
    EXPECT_EQ(pdc_get_errnum(pdc), 1918);
}

TEST_F(ErrorsTest, InternalCatchAllowsFurtherRaises)
{
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_error(pdc, 1918, nullptr, nullptr, nullptr, nullptr)), 1918);
    // After an internal catch the core is usable again, so a second raise jumps and records its
    // own number.
    EXPECT_FALSE(pdc_in_error(pdc));
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_error(pdc, 1910, "g", nullptr, nullptr, nullptr)), 1910);
}

TEST_F(ErrorsTest, NestedLevelsRethrow)
{
    volatile int depth_reached = 0;
    // Fifteen nested internal levels.
    std::function<void(int)> nest;
    int caught = 0;
    // Each pdc_jbuf call opens a level that one catch must close; the fifteen catches below return
    // false as nothing was raised.
    for (int i = 0; i < 15; ++i)
        ASSERT_NE(pdc_jbuf(pdc, 0), nullptr);
    depth_reached = 15;
    for (int i = 0; i < 15; ++i)
        EXPECT_FALSE(pdc_catch_intern(pdc));
    EXPECT_EQ(depth_reached, 15);

    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        {
            pdc_error(pdc, 1918, nullptr, nullptr, nullptr, nullptr);
        }
        if (pdc_catch_intern(pdc))
        {
            ++caught;
            pdc_rethrow(pdc);
        }
    }
    if (pdc_catch_intern(pdc))
        ++caught;
    EXPECT_EQ(caught, 2);
    EXPECT_EQ(pdc_get_errnum(pdc), 1918);
}

TEST_F(ErrorsTest, UnderflowReportsToHandler)
{
    // No level is open, so this catch has nothing to close: the handler is told and false comes
    // back.
    EXPECT_FALSE(pdc_catch_intern(pdc));
    EXPECT_EQ(env.handler_calls, 1);
    EXPECT_EQ(env.last_handler_msg, "exception stack underflow");
    EXPECT_EQ(pdc_get_errnum(pdc), 1902);
}

TEST_F(ErrorsTest, ErrprintfRotatesFourBuffers)
{
    const char *p[5];
    for (int i = 0; i < 5; ++i)
        p[i] = pdc_errprintf(pdc, "v%d", i);
    // Four buffers serve in turn: the fifth call overwrites the first, so a result lasts through
    // three further calls.
    EXPECT_EQ(p[0], p[4]);
    EXPECT_STREQ(p[0], "v4");
    EXPECT_STREQ(p[1], "v1");
    EXPECT_STREQ(p[3], "v3");
}

TEST_F(ErrorsTest, WarningsNeverTouchTheErrorState)
{
    pdc_set_errmsg(pdc, 1918, nullptr, nullptr, nullptr, nullptr);
    pdc_warning(pdc, 1910, "w", nullptr, nullptr, nullptr);
    EXPECT_EQ(pdc_get_errnum(pdc), 1918);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Illegal call to free_tmp()");
    EXPECT_FALSE(pdc_in_error(pdc));
}

// What a call that succeeded leaves readable: no error recorded on the way (a failed search,
// an internal raise that was caught), but the recorded error it issued as a warning last,
// also when later steps recorded other errors.
TEST_F(ErrorsTest, SuccessDropsPassedErrorsAndKeepsIssuedWarnings)
{
    struct Case
    {
        const char *what;
        // Steps run between pdc_enter_api and pdc_clear_passed_error, the frame of one successful
        // call; left is the number that must remain, with 0 for none.
        std::function<void()> steps;
        int left;
    };
    const Case cases[] = {
        {"a recorded error", [&] { pdc_set_errmsg(pdc, 1016, "", "x", nullptr, nullptr); }, 0},
        {"a caught raise",
         [&]
         {
             if (setjmp(pdc_jbuf(pdc, 0)) == 0)
                 pdc_error(pdc, 1010, "", "x.pdf", nullptr, nullptr);
             pdc_catch_intern(pdc);
         },
         0},
        {"an error issued as a warning",
         [&]
         {
             pdc_set_errmsg(pdc, 1918, nullptr, nullptr, nullptr, nullptr);
             // Number -1 issues the recorded error as a warning, which makes it survive the
             // clearing.
             pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
         },
         1918},
        {"errors recorded after warnings",
         [&]
         {
             pdc_set_errmsg(pdc, 1917, nullptr, nullptr, nullptr, nullptr);
             pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
             pdc_set_errmsg(pdc, 1918, nullptr, nullptr, nullptr, nullptr);
             pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
             // Recorded after the last warning and never issued, so it goes, and 1918 comes back
             // as the error issued last; 1917 was issued earlier.
             pdc_set_errmsg(pdc, 1016, "", "x", nullptr, nullptr);
         },
         1918},
        {"a numbered warning is the log's only", [&] { pdc_warning(pdc, 1910, "w", nullptr, nullptr, nullptr); },
         0},
    };
    for (const Case &c : cases)
    {
        ASSERT_TRUE(pdc_enter_api(pdc, "test_call")) << c.what;
        c.steps();
        pdc_clear_passed_error(pdc);
        EXPECT_EQ(c.left, pdc_get_errnum(pdc)) << c.what;
        if (c.left != 0)
        {
            EXPECT_STREQ("Illegal call to free_tmp()", pdc_get_errmsg(pdc)) << c.what;
        }
    }
}

// 7002 follows 7003, so the ascending order breaks.
const pdc_error_info bad_order[] = {
    {0, 7001, "first", nullptr},
    {0, 7003, "third", nullptr},
    {0, 7002, "misplaced", nullptr},
};

// The first field is the number of parameters: $2 exceeds the 1 in the first entry, and $x is no
// placeholder at all. The third entry is valid, with $$ standing for one dollar sign.
const pdc_error_info bad_placeholders[] = {
    {1, 8001, "uses $2 with one parameter", nullptr},
    {0, 8002, "lone $x dollar", nullptr},
    {2, 9005, "two $1 $2 and $$", nullptr},
};

TEST_F(ErrorsTest, TableRegistrationChecks)
{
    pdc_register_errtab(pdc, 5, bad_order, 3);
    // A bad entry is reported, yet registration goes on: 7003 can be raised afterwards.
    EXPECT_EQ(env.last_handler_msg, "duplicate or misplaced error number 7002");
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_error(pdc, 7003, nullptr, nullptr, nullptr, nullptr)), 7003);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "third");

    env.handler_calls = 0;
    pdc_register_errtab(pdc, 8, bad_placeholders, 3);
    EXPECT_EQ(env.handler_calls, 2);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_error(pdc, 9005, "a", "b", nullptr, nullptr)), 9005);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "two a b and $");
}

// Without a try level the handler receives "[n] api: message" and the process exits 99.
TEST(ErrorsNoTry, HandlerGetsNumberedTextAndProcessExits)
{
    struct Case
    {
        const char *api;
        const char *expected;
    } cases[] = {
        {"PDF_fit_image", "[1918] PDF_fit_image: Illegal call to free_tmp()\n"},
        {nullptr, "Illegal call to free_tmp()\n"},
    };
    for (const Case &c : cases)
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // The core ends its process with 99, which must not be the test runner, so the raise
        // happens in a child that reports through the pipe.
        pid_t pid = fork();
        if (pid == 0)
        {
            close(fds[0]);
            struct Ctx
            {
                static void Handler(void *opaque, int, const char *msg)
                {
                    int fd = (int) (intptr_t) opaque;
                    (void) !write(fd, msg, strlen(msg));
                    (void) !write(fd, "\n", 1);
                }
            };
            pdc_core *pdc = pdc_new_core(Ctx::Handler, nullptr, nullptr, nullptr,
                                         (void *) (intptr_t) fds[1], "Vellox", "9", "9.0.5");
            if (c.api)
                pdc_enter_api(pdc, c.api);
            pdc_error(pdc, 1918, nullptr, nullptr, nullptr, nullptr);
            _exit(0); // not reached: the core exits with 99 when the handler returns
        }
        // The parent must drop its write end as well, or read would wait forever for the end of
        // file after the child has gone.
        close(fds[1]);
        char buf[512] = {0};
        ssize_t n = 0, r;
        // The last byte of buf is never filled, so the text stays terminated. Reading to the end
        // before waitpid keeps the child from blocking on a full pipe.
        while ((r = read(fds[0], buf + n, sizeof buf - 1 - n)) > 0)
            n += r;
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_GT(n, 0);
        EXPECT_STREQ(buf, c.expected);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 99);
    }
}

} // namespace
