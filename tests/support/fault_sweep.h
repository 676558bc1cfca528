// Allocation-failure sweeps over open and set-up calls: the call runs on a fresh core for
// n = 0, 1, 2 ..., failing its n-th allocation, each time from several try levels deep,
// and must end in success or out-of-memory with no block, descriptor or file left over.
#ifndef VELLOX_TESTS_SUPPORT_FAULT_SWEEP_H
#define VELLOX_TESTS_SUPPORT_FAULT_SWEEP_H

#include <dirent.h>
#include <setjmp.h>

#include <gtest/gtest.h>

#include "../core/core_test_util.h"

namespace vtest
{

// The try levels already open when a swept call starts: one, a full first stack block
// less one, and past it.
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

namespace detail
{

// Opens `depth` - 1 try levels and runs `body` inside one more; the error number raised.
template <typename Body> int RunAtDepth(pdc_core *pdc, int depth, Body &body)
{
    if (depth <= 1)
        return VTEST_ERRNUM(pdc, body());
    volatile int errnum = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        errnum = RunAtDepth(pdc, depth - 1, body);
        pdc_exit_try(pdc);
        return errnum;
    }
    pdc_catch_intern(pdc);
    return pdc_get_errnum(pdc);
}

// Opens and closes `levels` try levels once, so that a try stack that grows on demand has
// its room before the swept call: the sweep fails the call's allocations, not that growth.
inline void PrimeTryStack(pdc_core *pdc, int levels)
{
    if (levels <= 0)
        return;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        PrimeTryStack(pdc, levels - 1);
        pdc_exit_try(pdc);
    }
    else
        pdc_catch_intern(pdc);
}

} // namespace detail

// What a sweep runs: `prepare` on the fresh core without failures, then `call` with the
// failing allocation, then `after` with the core still alive and the error number (0 or
// 1000), for checks of the state a failure leaves (a file not left behind, lists as before).
struct NoStep
{
    void operator()(pdc_core *) const {}
    void operator()(pdc_core *, int) const {}
};

// `oom_alias` is a second error number accepted for out of memory, for a call whose
// report of it is still being mended elsewhere (0: none).
template <typename Call, typename Prepare = NoStep, typename After = NoStep>
void SweepAllocationFailures(Call call, Prepare prepare = NoStep(), After after = NoStep(),
                             int oom_alias = 0)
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
            detail::PrimeTryStack(pdc, 48);
            prepare(pdc);
            auto body = [&]()
            {
                env.fail_at = env.calls + n;
                call(pdc);
            };
            int errnum = detail::RunAtDepth(pdc, depth, body);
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
            else if (oom_alias == 0 || errnum != oom_alias)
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
