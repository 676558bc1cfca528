// Tolerant comparisons of geometry records.
#ifndef VELLOX_TESTS_CORE_GEOM_TEST_UTIL_H
#define VELLOX_TESTS_CORE_GEOM_TEST_UTIL_H

#include <gtest/gtest.h>

#include <math.h>

#include "core/pdc_core.h"

namespace vtest
{

// An absolute tolerance, not scaled to the size of the values; tests with large coordinates can
// pass their own.
constexpr double kTol = 1e-9;

// A difference of exactly tol still passes. NaN on either side fails, since the comparison is then
// false, and so do two equal infinities, whose difference is NaN.
inline ::testing::AssertionResult Near(const char *what, double got, double want, double tol)
{
    if (fabs(got - want) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " is " << got << ", expected " << want;
}

// Stops at the first element out of tolerance, so the message names that one even if later ones
// differ too.
inline ::testing::AssertionResult MatrixNear(const pdc_matrix &m, const pdc_matrix &want,
                                             double tol = kTol)
{
    const double got[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
    const double exp[6] = {want.a, want.b, want.c, want.d, want.e, want.f};
    static const char *names[6] = {"a", "b", "c", "d", "e", "f"};
    for (int i = 0; i < 6; i++)
    {
        auto r = Near(names[i], got[i], exp[i], tol);
        if (!r)
            return r;
    }
    return ::testing::AssertionSuccess();
}

// Each step runs only while res is a success, so the first failing edge keeps its message.
inline ::testing::AssertionResult RectNear(const pdc_rectangle &r, const pdc_rectangle &want,
                                           double tol = kTol)
{
    auto res = Near("llx", r.llx, want.llx, tol);
    if (res)
        res = Near("lly", r.lly, want.lly, tol);
    if (res)
        res = Near("urx", r.urx, want.urx, tol);
    if (res)
        res = Near("ury", r.ury, want.ury, tol);
    return res;
}

// Chained like RectNear: y is compared only once x has passed.
inline ::testing::AssertionResult PointNear(const pdc_vector &p, const pdc_vector &want,
                                            double tol = kTol)
{
    auto res = Near("x", p.x, want.x, tol);
    if (res)
        res = Near("y", p.y, want.y, tol);
    return res;
}

} // namespace vtest

#endif
