#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "core/pdc_core.h"
#include "core_test_util.h"
#include "geom_test_util.h"

using vtest::MatrixNear;
using vtest::PointNear;

namespace
{

pdc_vector Map(const pdc_matrix &M, pdc_vector p)
{
    pdc_transform_vector(&M, &p, nullptr);
    return p;
}

TEST(MatrixTest, ConstructorsAndSnapping)
{
    struct Case
    {
        const char *what;
        void (*build)(pdc_matrix *);
        pdc_matrix want;
    };
    const Case cases[] = {
        {"identity", [](pdc_matrix *m) { pdc_identity_matrix(m); }, {1, 0, 0, 1, 0, 0}},
        {"translation",
         [](pdc_matrix *m) { pdc_translation_matrix(3, -4, m); },
         {1, 0, 0, 1, 3, -4}},
        {"scale", [](pdc_matrix *m) { pdc_scale_matrix(2, 5, m); }, {2, 0, 0, 5, 0, 0}},
        {"rotation 45 stays unsnapped",
         [](pdc_matrix *m) { pdc_rotation_matrix(45, m); },
         {M_SQRT1_2, M_SQRT1_2, -M_SQRT1_2, M_SQRT1_2, 0, 0}},
        {"rotation by radians",
         [](pdc_matrix *m) { pdc_rotation_matrix_rad(M_PI / 2, m); },
         {0, 1, -1, 0, 0, 0}},
        {"rotation towards (0, 5)",
         [](pdc_matrix *m) { pdc_rotation_matrix_vector(0, 5, m); },
         {0, 1, -1, 0, 0, 0}},
        {"rotation towards (3, 4)",
         [](pdc_matrix *m) { pdc_rotation_matrix_vector(3, 4, m); },
         {0.6, 0.8, -0.8, 0.6, 0, 0}},
        {"zero direction gives identity",
         [](pdc_matrix *m) { pdc_rotation_matrix_vector(0, 0, m); },
         {1, 0, 0, 1, 0, 0}},
        {"tiny direction gives identity",
         [](pdc_matrix *m) { pdc_rotation_matrix_vector(1e-7, 0, m); },
         {1, 0, 0, 1, 0, 0}},
        {"skew", [](pdc_matrix *m) { pdc_skew_matrix(45, 0, m); }, {1, 1, 0, 1, 0, 0}},
    };
    for (const Case &c : cases)
    {
        pdc_matrix m = {9, 9, 9, 9, 9, 9};
        c.build(&m);
        EXPECT_TRUE(MatrixNear(m, c.want)) << c.what;
    }

    // Right angles must come out exact, not merely close.
    pdc_matrix r;
    pdc_rotation_matrix(90, &r);
    EXPECT_EQ(r.a, 0.0);
    EXPECT_EQ(r.b, 1.0);
    EXPECT_EQ(r.c, -1.0);
    EXPECT_EQ(r.d, 0.0);
    pdc_rotation_matrix(180, &r);
    EXPECT_EQ(r.a, -1.0);
    EXPECT_EQ(r.b, 0.0);
    EXPECT_EQ(r.c, 0.0);
    EXPECT_EQ(r.d, -1.0);
}

TEST(MatrixTest, ProductsApplyTheFirstFactorFirst)
{
    pdc_matrix T, S;
    pdc_translation_matrix(10, 20, &T);
    pdc_scale_matrix(2, 2, &S);
    pdc_multiply_matrix(&T, &S);
    EXPECT_TRUE(MatrixNear(S, {2, 0, 0, 2, 20, 40}));

    // Squaring in place must read all members before writing any.
    pdc_matrix M = {1, 2, 3, 4, 5, 6};
    pdc_multiply_matrix(&M, &M);
    EXPECT_TRUE(MatrixNear(M, {7, 10, 15, 22, 28, 40}));

    // All three product forms agree with mapping by the factors in turn.
    const pdc_matrix A = {0.5, 1, -2, 3, 7, -1}, B = {2, -1, 0.25, 1, -3, 4};
    pdc_matrix R3, N = B, N6 = B;
    pdc_multiply_matrix3(&R3, &A, &B);
    pdc_multiply_matrix(&A, &N);
    pdc_multiply_6s_matrix(&N6, A.a, A.b, A.c, A.d, A.e, A.f);
    EXPECT_TRUE(MatrixNear(R3, N));
    EXPECT_TRUE(MatrixNear(N6, N));
    const pdc_vector p = {1.5, -2.5};
    EXPECT_TRUE(PointNear(Map(N, p), Map(B, Map(A, p))));
}

TEST(MatrixTest, InverseUndoesTheMatrix)
{
    vtest::CoreEnv env;
    pdc_core *pdc = env.NewCore();

    pdc_matrix N;
    const pdc_matrix M = {2, 0, 0, 4, 10, 20};
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_invert_matrix(pdc, &N, &M)), 0);
    EXPECT_TRUE(MatrixNear(N, {0.5, 0, 0, 0.25, -5, -5}));

    const pdc_matrix G = {0.5, 1, -2, 3, 7, -1};
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_invert_matrix(pdc, &N, &G)), 0);
    pdc_matrix P = G;
    pdc_multiply_matrix3(&P, &G, &N);
    EXPECT_TRUE(pdc_is_identity_matrix(&P));

    pdc_delete_core(pdc);
}

TEST(MatrixTest, SingularMatrixRaisesAndLeavesResultAlone)
{
    vtest::CoreEnv env;
    pdc_core *pdc = env.NewCore();

    const pdc_matrix singular[] = {
        {1, 2, 2, 4, 0, 0}, {0, 0, 0, 0, 3, 4}, {1e-7, 0, 0, 1e-7, 0, 0}};
    for (const pdc_matrix &M : singular)
    {
        pdc_matrix N = {9, 9, 9, 9, 9, 9};
        EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_invert_matrix(pdc, &N, &M)), 1914);
        EXPECT_TRUE(MatrixNear(N, {9, 9, 9, 9, 9, 9})) << "N must stay unwritten";
    }
    pdc_matrix N;
    const pdc_matrix M = {1, 2, 2, 4, 0, 0};
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_invert_matrix(pdc, &N, &M)), 1914);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Matrix [1.000000 2.000000 2.000000 4.000000 0.000000 0.000000] not invertible");

    pdc_delete_core(pdc);
}

TEST(MatrixTest, Predicates)
{
    struct Case
    {
        pdc_matrix m;
        bool identity, degenerate;
    };
    const Case cases[] = {
        {{1, 0, 0, 1, 0, 0}, true, false},     {{1 + 5e-7, 5e-7, -5e-7, 1, 5e-7, 0}, true, false},
        {{1, 0, 0, 1, 2e-6, 0}, false, false}, {{0, 1, 0, 0, 0, 0}, false, true},
        {{1, 1, 1, 1, 0, 0}, false, false}, // singular, but not by this test
        {{0, 1, -1, 0, 0, 0}, false, false},   {{0, 0, 0, 0, 0, 0}, false, true},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(pdc_is_identity_matrix(&c.m), c.identity) << c.m.a << " " << c.m.e;
        EXPECT_EQ(pdc_is_degenerate_matrix(&c.m), c.degenerate) << c.m.a << " " << c.m.b;
    }

    const pdc_matrix A = {1, 2, 3, 4, 5, 6};
    pdc_matrix B = A;
    B.f += 5e-7;
    EXPECT_TRUE(pdc_is_equal_matrix(&A, &B));
    B.c += 2e-6;
    EXPECT_FALSE(pdc_is_equal_matrix(&A, &B));
}

TEST(MatrixTest, Transformations)
{
    const pdc_matrix M = {2, 1, -1, 3, 10, 20};
    double tx, ty;
    pdc_transform_point(&M, 1, 2, &tx, &ty);
    EXPECT_DOUBLE_EQ(tx, 2 - 2 + 10);
    EXPECT_DOUBLE_EQ(ty, 1 + 6 + 20);

    // In place: both coordinates are computed from the old values.
    pdc_vector v = {1, 2};
    pdc_transform_vector(&M, &v, nullptr);
    EXPECT_TRUE(PointNear(v, {10, 27}));

    pdc_vector in = {1, 2}, out = {0, 0};
    pdc_transform_rvector(&M, &in, &out);
    EXPECT_TRUE(PointNear(out, {0, 7})) << "relative vectors ignore the translation";
    EXPECT_TRUE(PointNear(in, {1, 2}));
    pdc_transform_rvector(&M, &in, nullptr);
    EXPECT_TRUE(PointNear(in, {0, 7}));

    EXPECT_TRUE(PointNear(pdc_transform_xy(&M, 1, 2), {10, 27}));
    EXPECT_TRUE(PointNear(pdc_transform_xy(nullptr, 1, 2), {1, 2}));

    const pdc_matrix S = {2, 0, 0, -8, 5, 5};
    EXPECT_DOUBLE_EQ(pdc_transform_scalar(&S, 3), 12);
}

TEST(PointTest, DistancesAndUnitVectors)
{
    const pdc_vector P = {1, 1}, Q = {4, 5};
    EXPECT_DOUBLE_EQ(pdc_get_distance(&P, &Q), 5);

    double ux = 9, uy = 9;
    EXPECT_DOUBLE_EQ(pdc_get_unit_vector(&P, &Q, &ux, &uy), 5);
    EXPECT_TRUE(PointNear({ux, uy}, {0.6, 0.8}));
    EXPECT_DOUBLE_EQ(pdc_get_unit_vector(nullptr, &Q, &ux, &uy), sqrt(41.0)) << "Q as vector";

    ux = uy = 9;
    EXPECT_EQ(pdc_get_unit_vector(&P, &P, &ux, &uy), 0);
    EXPECT_EQ(ux, 0);
    EXPECT_EQ(uy, 0);

    const pdc_vector P2 = {1 + 5e-7, 1 - 5e-7}, P3 = {1 + 2e-6, 1};
    EXPECT_TRUE(pdc_equal_points(&P, &P2));
    EXPECT_FALSE(pdc_equal_points(&P, &P3));
}

TEST(PointTest, NormalizeDegrees)
{
    const double cases[][2] = {{-90, 270}, {720, 0}, {370, 10}, {0, 0}, {359.5, 359.5}, {-720, 0}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(pdc_normalize_degrees(c[0]), c[1]) << c[0];
}

TEST(PointTest, LineDistanceAndShift)
{
    struct Case
    {
        pdc_vector P, A, B;
        double want;
    };
    const Case cases[] = {
        {{0, -1}, {0, 0}, {1, 0}, 1},     // right of the direction: positive
        {{0, 2}, {0, 0}, {1, 0}, -2},     // left: negative
        {{5, 0}, {0, 0}, {1, 0}, 0},      // on the line, beyond B
        {{3, 4}, {0, 0}, {0.0005, 0}, 0}, // A and B closer than 0.001
        {{1, 0}, {0, 0}, {1, 1}, M_SQRT1_2},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(pdc_get_line_distance(&c.P, &c.A, &c.B), c.want, 1e-12)
            << c.P.x << "," << c.P.y;

    pdc_vector A = {0, 0}, B = {10, 0};
    pdc_shift_line(2, &A, &B);
    EXPECT_TRUE(PointNear(A, {0, -2})) << "positive d moves to the right";
    EXPECT_TRUE(PointNear(B, {10, -2}));

    pdc_vector C = {3, 3}, D = {3, 3};
    pdc_shift_line(2, &C, &D);
    EXPECT_TRUE(PointNear(C, {3, 3})) << "a zero segment stays";
}

TEST(PointTest, SegmentIntersection)
{
    struct Case
    {
        const char *what;
        pdc_vector A, B, C, D;
        bool hit;
        pdc_vector X;
        int side;
    };
    const Case cases[] = {
        {"cross", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true, {5, 5}, -1},
        {"cross the other way", {0, 10}, {10, 0}, {0, 0}, {10, 10}, true, {5, 5}, 1},
        {"touch at an end point", {0, 0}, {5, 5}, {5, 5}, {10, 0}, true, {5, 5}, -1},
        {"touch at the start", {0, 0}, {0, 10}, {-5, 0}, {5, 0}, true, {0, 0}, 1},
        {"collinear overlap", {0, 0}, {10, 0}, {5, 0}, {15, 0}, false, {}, 0},
        {"parallel", {0, 0}, {10, 0}, {0, 1}, {10, 1}, false, {}, 0},
        {"lines cross beyond the segments", {0, 0}, {1, 1}, {0, 10}, {10, 0}, false, {}, 0},
        {"degenerate segment", {0, 0}, {0, 0}, {-1, 0}, {1, 0}, false, {}, 0},
        {"NaN", {NAN, 0}, {1, 1}, {0, 1}, {1, 0}, false, {}, 0},
    };
    for (const Case &c : cases)
    {
        pdc_vector X = {99, 99};
        int side = 0;
        EXPECT_EQ(pdc_intersect_segments(&c.A, &c.B, &c.C, &c.D, &X, &side), c.hit) << c.what;
        if (c.hit)
        {
            EXPECT_TRUE(PointNear(X, c.X)) << c.what;
            EXPECT_EQ(side, c.side) << c.what;
            pdc_vector Y;
            EXPECT_TRUE(pdc_intersect_segments(&c.A, &c.B, &c.C, &c.D, &Y, nullptr)) << c.what;
        }
    }
}

TEST(PointTest, CircleAndSegment)
{
    struct Case
    {
        const char *what;
        pdc_vector C;
        double r;
        pdc_vector A, B;
        int n;
        pdc_vector X0, X1;
    };
    const Case cases[] = {
        {"horizontal through", {0, 0}, 1, {-2, 0}, {2, 0}, 2, {1, 0}, {-1, 0}},
        {"vertical through", {0, 0}, 1, {0, -2}, {0, 2}, 2, {0, 1}, {0, -1}},
        {"diagonal through", {1, 1}, M_SQRT2, {-1, -1}, {3, 3}, 2, {2, 2}, {0, 0}},
        {"half inside: second root only", {0, 0}, 1, {0, 0}, {-2, 0}, 1, {-1, 0}, {}},
        {"tangent on the segment", {0, 0}, 1, {-2, 1}, {2, 1}, 1, {0, 1}, {}},
        {"tangent beyond the segment", {0, 0}, 1, {1, 1}, {3, 1}, 0, {}, {}},
        {"wholly inside", {0, 0}, 5, {-1, 0}, {1, 0}, 0, {}, {}},
        {"missing", {0, 0}, 1, {-2, 3}, {2, 3}, 0, {}, {}},
        {"zero-length segment", {0, 0}, 1, {1, 0}, {1, 0}, 0, {}, {}},
    };
    for (const Case &c : cases)
    {
        pdc_vector X[2] = {{99, 99}, {99, 99}};
        ASSERT_EQ(pdc_intersect_circle_segment(&c.C, c.r, &c.A, &c.B, X), c.n) << c.what;
        if (c.n >= 1)
        {
            EXPECT_TRUE(PointNear(X[0], c.X0, 1e-7)) << c.what;
        }
        if (c.n == 2)
        {
            EXPECT_TRUE(PointNear(X[1], c.X1, 1e-7)) << c.what;
        }
    }

    double la, lb, lc, cd, ce, cf;
    const pdc_vector A = {1, 2}, B = {4, 6}, C = {2, -3};
    pdc_line_coefficients(&A, &B, &la, &lb, &lc);
    EXPECT_DOUBLE_EQ(la * A.x + lb * A.y + lc, 0);
    EXPECT_DOUBLE_EQ(la * B.x + lb * B.y + lc, 0);
    pdc_circle_coefficients(&C, 5, &cd, &ce, &cf);
    const double px = C.x + 3, py = C.y + 4; // on the circle
    EXPECT_DOUBLE_EQ(px * px + py * py + cd * px + ce * py + cf, 0);
}

} // namespace
