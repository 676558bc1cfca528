// Allocation-failure sweeps over open and set-up calls: the call runs on a fresh core for
// n = 0, 1, 2 ..., failing its n-th allocation, each time from several try levels deep,
// and must end in success or out-of-memory with no block, descriptor or file left over.
#ifndef VELLOX_TESTS_SUPPORT_FAULT_SWEEP_H
#define VELLOX_TESTS_SUPPORT_FAULT_SWEEP_H

#include <dirent.h>
#include <setjmp.h>

#include <gtest/gtest.h>

#include "../core/core_test_util.h"
#include "../core/try_test_util.h"

namespace vtest
{

// The try levels already open when a swept call starts: one, a few, and many.
inline constexpr int kSweepDepths[] = {1, 9, 19};

// Open descriptors of the process (the one that reads the list does not count).
inline int OpenDescriptorCount()
{
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    int n = 0;
    while (struct dirent *de = readdir(dir))
        if (de->d_name[0] != '.')
            ++n;
    closedir(dir);
    return n - 1;
}


// What a sweep runs: `prepare` on the fresh core without failures, then `call` with the
// failing allocation, then `after` with the core still alive and the error number (0 or
// 1000), for checks of the state a failure leaves (a file not left behind, lists as before).
struct NoStep
{
    void operator()(pdc_core *) const {}
    void operator()(pdc_core *, int) const {}
};

template <typename Call, typename Prepare = NoStep, typename After = NoStep>
void SweepAllocationFailures(Call call, Prepare prepare = NoStep(), After after = NoStep())
{
    for (int depth : kSweepDepths)
    {
        bool finished = false;
        for (long n = 0; n < 100000 && !finished; ++n)
        {
            int fds = OpenDescriptorCount();
            CoreEnv env;
            pdc_core *pdc = env.NewCore();
            ASSERT_NE(pdc, nullptr);
            prepare(pdc);
            auto body = [&]()
            {
                env.fail_at = env.calls + n;
                call(pdc);
            };
            int errnum = AtDepth(pdc, depth, body);
            bool failed = env.fail_at >= 0 && env.calls > env.fail_at;
            env.fail_at = -1;
            after(pdc, errnum);
            pdc_tmlist_cleanup(pdc);
            pdc_delete_core(pdc);
            EXPECT_EQ(env.live, 0) << "depth " << depth << ", allocation " << n;
            EXPECT_EQ(OpenDescriptorCount(), fds) << "depth " << depth << ", allocation " << n;
            if (!failed)
            {
                EXPECT_EQ(errnum, 0) << "depth " << depth;
                finished = true;
            }
            else
            {
                EXPECT_EQ(errnum, 1000) << "depth " << depth << ", allocation " << n;
            }
            if (::testing::Test::HasFailure())
                return;
        }
        EXPECT_TRUE(finished) << "no run without a failing allocation at depth " << depth;
    }
}

} // namespace vtest

#endif
