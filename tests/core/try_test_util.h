// Running code with several try levels open, as it runs inside the library.
#ifndef VELLOX_TESTS_TRY_TEST_UTIL_H
#define VELLOX_TESTS_TRY_TEST_UTIL_H

#include "core_test_util.h"

namespace vtest
{

// Opens `levels` nested levels, each in a frame of its own as library code does, runs
// `inner` in the innermost and passes an error on outwards.
template <typename F> void Nest(pdc_core *pdc, int levels, F &inner)
{
    if (levels == 0)
    {
        inner();
        return;
    }
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        Nest(pdc, levels - 1, inner);
        pdc_exit_try(pdc);
        return;
    }
    pdc_catch_intern(pdc);
    pdc_rethrow(pdc);
}

// Runs `inner` with `depth` levels open; the error number caught (0 for none).
template <typename F> int AtDepth(pdc_core *pdc, int depth, F inner)
{
    return VTEST_ERRNUM(pdc, Nest(pdc, depth - 1, inner));
}

} // namespace vtest

#endif
