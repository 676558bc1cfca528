// Fault injection over a whole sequence of calls on a fresh core.
#ifndef VELLOX_TESTS_FAULT_TEST_UTIL_H
#define VELLOX_TESTS_FAULT_TEST_UTIL_H

#include "core_test_util.h"

namespace vtest
{

// Runs `body(pdc)` inside a try level on a fresh core for n = 0, 1, 2 ..., failing the
// n-th allocation of the run, until a run needs fewer allocations: every run must end in
// success or in the out-of-memory error, with nothing left once the core is deleted.
template <typename Body> void ExpectOnlyOutOfMemory(Body body)
{
    for (long n = 0; n < 100000; ++n)
    {
        CoreEnv env;
        pdc_core *pdc = env.NewCore();
        ASSERT_NE(pdc, nullptr);
        env.fail_at = env.calls + n;
        int errnum = VTEST_ERRNUM(pdc, body(pdc));
        bool failed = env.calls > env.fail_at;
        env.fail_at = -1;
        pdc_tmlist_cleanup(pdc);
        pdc_delete_core(pdc);
        EXPECT_EQ(env.live, 0) << "allocation " << n;
        if (!failed)
        {
            EXPECT_EQ(errnum, 0);
            return;
        }
        EXPECT_EQ(errnum, 1000) << "allocation " << n;
    }
    ADD_FAILURE() << "no run without a failing allocation";
}

} // namespace vtest

#endif
