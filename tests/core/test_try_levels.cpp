// Opening a try level never allocates and never raises: callers take a resource first and
// then open the level that protects it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "core/pdc_core.h"
#include "core/pdc_avl.h"
#include "core/pdc_util.h"
#include "core/pdc_vector.h"
#include "options/pdc_codepage.h"
#include "options/pdc_encoding.h"
#include "options/pdc_optlist.h"
#include "core_test_util.h"
#include "try_test_util.h"
#include "support/pdf_check.h"

namespace
{

using TryLevels = vtest::CoreTest;
using vtest::AtDepth;

TEST_F(TryLevels, AllLevelsOpenWithoutAllocating)
{
    long before = env.calls;
    env.fail_at = env.calls; // any allocation now fails
    int depth_seen = 0;
    auto inner = [&]()
    {
        depth_seen = PDC_TRY_LEVELS;
        EXPECT_EQ(env.calls, before) << "a try level allocated";
    };
    EXPECT_EQ(AtDepth(pdc, PDC_TRY_LEVELS, inner), 0) << pdc_get_errmsg(pdc);
    EXPECT_EQ(depth_seen, PDC_TRY_LEVELS);
    EXPECT_EQ(env.calls, before);
}

TEST_F(TryLevels, PastTheLastLevelIsAnInternalError)
{
    long before = env.calls;
    auto inner = [&]()
    {
        (void)pdc_jbuf(pdc, 0);
        ADD_FAILURE() << "a level past the end was opened";
        pdc_exit_try(pdc);
    };
    EXPECT_EQ(AtDepth(pdc, PDC_TRY_LEVELS, inner), 1926);
    EXPECT_EQ(std::string(pdc_get_errmsg(pdc))
                  .rfind("Internal error: assertion failed in file 'pc_core', line ", 0),
              0u)
        << pdc_get_errmsg(pdc);
    EXPECT_EQ(env.calls, before) << "nothing grows";

    // The stack is whole again: all levels open once more, and errors are caught as before.
    auto raise = [&]() { pdc_error(pdc, 1918, nullptr, nullptr, nullptr, nullptr); };
    EXPECT_EQ(AtDepth(pdc, PDC_TRY_LEVELS, raise), 1918);
    EXPECT_FALSE(pdc_in_error(pdc));
}

// Records built at the last open level: the level they need cannot be opened, and what they
// had allocated goes again.
TEST_F(TryLevels, RecordsBuiltAtTheLastLevelLeaveNothingBehind)
{
    static const pdc_ced ced = {sizeof(double), nullptr, nullptr, nullptr};
    static const pdc_vtr_parms parms = {4, 4, 4};
    struct
    {
        const char *what;
        void (*build)(pdc_core *pdc);
    } cases[] = {
        {"a vector", [](pdc_core *pdc) { pdc_vtr_delete(pdc_vtr_new(pdc, &ced, nullptr, &parms)); }},
        {"the encoding stack", [](pdc_core *pdc) { (void)pdc_get_encodingstack(pdc); }},
        {"a set", [](pdc_core *pdc) { pdc_uset_delete(pdc_uset_new(pdc, nullptr, nullptr)); }},
        {"a bit vector",
         [](pdc_core *pdc)
         {
             static const pdc_bvtr_parms bits = {100, 0, 64, 10};
             pdc_bvtr_delete(pdc_bvtr_new(pdc, &bits));
         }},
        {"a handle vector",
         [](pdc_core *pdc) { pdc_hvtr_delete(pdc_hvtr_new(pdc, &ced, nullptr, &hvtr_dflt_parms)); }},
        {"a scanner", [](pdc_core *pdc) { pdc_scn_delete(pdc_scn_new(pdc, "a b", 3, nullptr, 0)); }},
        {"an encoding",
         [](pdc_core *pdc) { pdc_delete_encoding(pdc, pdc_new_encoding(pdc, "mine")); }},
        {"a multi-byte encoding",
         [](pdc_core *pdc) { pdc_delete_mb_encoding(pdc, pdc_new_mb_encoding(pdc, "cp1252", 1252)); }},
    };
    for (const auto &c : cases)
    {
        long live = env.live;
        EXPECT_EQ(AtDepth(pdc, PDC_TRY_LEVELS, [&] { c.build(pdc); }), 1926) << c.what;
        EXPECT_EQ(env.live, live) << c.what;
    }
}

// The trace of an opening goes to a log that can no longer be opened: the level opens all
// the same and logging goes off.
TEST_F(TryLevels, TraceThatCannotBeWrittenDoesNotRaise)
{
    std::string path = vtest::TempPath("try-trace.log");
    unlink(path.c_str());
    rmdir(path.c_str());
    std::string list = "header=false flush classes={api 3} filename={" + path + "}";
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, list.c_str())), 0)
        << pdc_get_errmsg(pdc);
    pdc_tmlist_cleanup(pdc);
    // Every entry reopens the log in flush mode; a directory in its place cannot be opened.
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);

    bool opened = false;
    int errnum = VTEST_ERRNUM(pdc, {
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        {
            opened = true;
            pdc_exit_try(pdc);
        }
        else
            pdc_catch_intern(pdc);
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(errnum, 0) << pdc_get_errmsg(pdc);
    EXPECT_FALSE(pdc_logg_is_enabled(pdc, 3, trc_api));
    rmdir(path.c_str());
}

} // namespace
