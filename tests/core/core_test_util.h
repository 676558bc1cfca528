// A core context with a capturing error handler and a counting, fault-injecting allocator.
#ifndef VELLOX_TESTS_CORE_TEST_UTIL_H
#define VELLOX_TESTS_CORE_TEST_UTIL_H

#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>

#include "core/pdc_core.h"

namespace vtest
{

struct CoreEnv
{
    std::string last_handler_msg;
    int handler_calls = 0;
    long calls = 0;    // allocate and reallocate calls
    long live = 0;     // blocks handed out and not yet freed
    long fail_at = -1; // fail the call with this index (0-based), -1 = never

    static void *Alloc(void *opaque, size_t size, const char *)
    {
        CoreEnv *env = static_cast<CoreEnv *>(opaque);
        if (env->calls++ == env->fail_at)
            return nullptr;
        ++env->live;
        return malloc(size);
    }
    static void *Realloc(void *opaque, void *mem, size_t size, const char *caller)
    {
        CoreEnv *env = static_cast<CoreEnv *>(opaque);
        if (mem == nullptr)
            return Alloc(opaque, size, caller);
        if (env->calls++ == env->fail_at)
            return nullptr;
        return realloc(mem, size);
    }
    static void Free(void *opaque, void *mem)
    {
        if (mem != nullptr)
            --static_cast<CoreEnv *>(opaque)->live;
        free(mem);
    }
    static void Handler(void *opaque, int, const char *msg)
    {
        CoreEnv *env = static_cast<CoreEnv *>(opaque);
        env->last_handler_msg = msg;
        ++env->handler_calls;
    }

    pdc_core *NewCore()
    {
        return pdc_new_core(Handler, Alloc, Realloc, Free, this, "Vellox", "9", "9.0.5");
    }
};

// A fresh core per test; temporary memory is released and every block must be freed when
// the test ends.
struct CoreTest : ::testing::Test
{
    CoreEnv env;
    pdc_core *pdc = nullptr;
    void SetUp() override { pdc = env.NewCore(); }
    void TearDown() override
    {
        pdc_tmlist_cleanup(pdc);
        pdc_delete_core(pdc);
        EXPECT_EQ(env.live, 0) << "every block is released";
    }
};

} // namespace vtest

// Runs `stmt` inside a try level; evaluates to the error number raised (0 for none).
#define VTEST_ERRNUM(pdc, stmt)                                                                    \
    (                                                                                              \
        [&]() -> int                                                                               \
        {                                                                                          \
            if (setjmp(pdc_jbuf((pdc), 0)) == 0)                                                   \
            {                                                                                      \
                stmt;                                                                              \
                pdc_exit_try(pdc);                                                                 \
                return 0;                                                                          \
            }                                                                                      \
            pdc_catch_intern(pdc);                                                                 \
            return pdc_get_errnum(pdc);                                                            \
        }())

#endif
