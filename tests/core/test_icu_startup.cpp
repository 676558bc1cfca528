// The once-only start-up of the Unicode library: a failed start-up leaves nothing behind, and
// no failure leaves the process-wide lock held.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/pdc_core.h"
#include "core_test_util.h"
#include "try_test_util.h"

using vtest::CoreEnv;

namespace
{

TEST(IcuStartUp, FailureChangesNothingAndCanBeRetried)
{
    unsigned int before = pdc_mt_refcount(PDC_MT_ICU);
    CoreEnv e1, e2, e3;

    // A core whose start-up failed and that is deleted at once.
    pdc_core *a = e1.NewCore();
    pdc_mt_fail_next_startup(PDC_MT_ICU, 7);
    EXPECT_EQ(VTEST_ERRNUM(a, pdc_init_icu(a)), 1968);
    EXPECT_STREQ(pdc_get_errmsg(a), "Initialization of shaping engine failed (status: 7)");
    EXPECT_EQ(pdc_mt_refcount(PDC_MT_ICU), before);
    pdc_delete_core(a);
    EXPECT_EQ(pdc_mt_refcount(PDC_MT_ICU), before) << "no reference given back that was not taken";

    // A core that fails, then tries again.
    pdc_core *b = e2.NewCore();
    pdc_mt_fail_next_startup(PDC_MT_ICU, 7);
    EXPECT_EQ(VTEST_ERRNUM(b, pdc_init_icu(b)), 1968);
    EXPECT_EQ(VTEST_ERRNUM(b, pdc_init_icu(b)), 0);
    EXPECT_EQ(pdc_mt_refcount(PDC_MT_ICU), before + 1);

    // And another core starts as if nothing had happened.
    pdc_core *c = e3.NewCore();
    EXPECT_EQ(VTEST_ERRNUM(c, pdc_init_icu(c)), 0);
    EXPECT_EQ(pdc_mt_refcount(PDC_MT_ICU), before + 2);
    pdc_delete_core(b);
    pdc_delete_core(c);
    EXPECT_EQ(pdc_mt_refcount(PDC_MT_ICU), before);
}

// A start-up that fails at any depth, on any allocation, must leave the lock free: another
// core starts afterwards. Runs in a child, so that a lock left held shows as a timeout.
TEST(IcuStartUp, NoFailureLeavesTheLockHeld)
{
    for (int depth : {1, 9, 10, 19})
    {
        for (bool failing_start : {false, true})
        {
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0)
            {
                alarm(10);
                CoreEnv e1, e2;
                pdc_core *a = e1.NewCore();
                if (failing_start)
                    pdc_mt_fail_next_startup(PDC_MT_ICU, 3);
                e1.fail_at = e1.calls; // the next allocation fails
                int errnum = vtest::AtDepth(a, depth, [&]() { pdc_init_icu(a); });
                e1.fail_at = -1;
                pdc_core *b = e2.NewCore();
                int later = VTEST_ERRNUM(b, pdc_init_icu(b));
                pdc_delete_core(b);
                pdc_delete_core(a);
                int expected = failing_start ? 1968 : 0;
                _exit(errnum == expected && later == 0 ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "depth " << depth << (failing_start ? ", failing start-up" : "")
                << (WIFSIGNALED(status) ? ": lock left held" : ": wrong result");
        }
    }
}

} // namespace
