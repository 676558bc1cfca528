/*
 * Checks the geometry of circular arcs, flattened curves, bounding boxes and elliptical arcs
 * against values that can be worked out by hand. Circular tests chain two steps:
 * pdc_radius_arc_points or pdc_round_corner_points gives start, end and a through point, and
 * pdc_circular_arc_points turns such a triple into centre, radius and signed sweep. Elliptical
 * tests compare Bezier segments with the centre form computed from the same input. Some outputs
 * are preset to marker values that a refused call must leave alone. Angles are in radians, and a
 * positive sweep runs counterclockwise.
 */
#include <gtest/gtest.h>

#include <math.h>

#include "core/pdc_core.h"
#include "geom_test_util.h"

using vtest::PointNear;
using vtest::RectNear;

namespace
{

TEST(CircleArcTest, ThreePoints)
{
    const pdc_vector P0 = {-1, 0}, P1 = {1, 0}, P2 = {0, -1};
    pdc_circle_arc arc;
    // Arguments are start, end and a point between them. From angle π through (0,-1) at 3π/2 to
    // (1,0) is a counterclockwise half turn, so the sweep is +π. The chord is end minus start,
    // (2,0), and the height is the distance of 1 from the chord to the far point of the arc.
    ASSERT_TRUE(pdc_circular_arc_points(&P0, &P1, &P2, &arc));
    EXPECT_TRUE(PointNear(arc.centre, {0, 0}));
    EXPECT_NEAR(arc.radius, 1, 1e-12);
    EXPECT_NEAR(arc.height, 1, 1e-12);
    EXPECT_NEAR(arc.start_angle, M_PI, 1e-12);
    EXPECT_NEAR(arc.end_angle, 0, 1e-12);
    EXPECT_NEAR(arc.sweep, M_PI, 1e-12);
    EXPECT_TRUE(PointNear(arc.chord, {2, 0}));
    EXPECT_TRUE(PointNear(arc.through, P2));

    // Through point on the left: the clockwise half.
    const pdc_vector up = {0, 1};
    ASSERT_TRUE(pdc_circular_arc_points(&P0, &P1, &up, &arc));
    EXPECT_NEAR(arc.sweep, -M_PI, 1e-12);

    // An off-origin circle: the centre is equidistant from all three points.
    const pdc_vector Q0 = {105, 200}, Q1 = {100, 205},
                     Q2 = {100 + 5 * M_SQRT1_2, 200 + 5 * M_SQRT1_2};
    ASSERT_TRUE(pdc_circular_arc_points(&Q0, &Q1, &Q2, &arc));
    EXPECT_TRUE(PointNear(arc.centre, {100, 200}, 1e-9));
    EXPECT_NEAR(arc.radius, 5, 1e-9);
    EXPECT_NEAR(arc.sweep, M_PI / 2, 1e-9);

    const pdc_vector S = {0, 0}, T = {2, 0};
    // Equal ends mean a full circle with the third point opposite, so the diameter runs from (0,0)
    // to (2,0): centre (1,0), radius 1 and height 2, the whole diameter. The start angle is 0 by
    // convention, although S lies at π as seen from the centre.
    ASSERT_TRUE(pdc_circular_arc_points(&S, &S, &T, &arc));
    EXPECT_TRUE(PointNear(arc.centre, {1, 0}));
    EXPECT_NEAR(arc.radius, 1, 1e-12);
    EXPECT_NEAR(arc.height, 2, 1e-12);
    EXPECT_EQ(arc.sweep, PDC_M_2PI);
    EXPECT_EQ(arc.start_angle, 0);
}

TEST(CircleArcTest, ImpossibleArcsLeaveTheRecord)
{
    const pdc_vector a = {0, 0}, b = {1, 1}, c = {2, 2}, nan = {NAN, 0};
    struct Case
    {
        const char *what;
        const pdc_vector *P0, *P1, *P2;
    };
    const Case cases[] = {
        {"collinear", &a, &c, &b},
        {"all equal", &a, &a, &a},
        {"NaN", &a, &c, &nan},
    };
    for (const Case &k : cases)
    {
        pdc_circle_arc arc;
        arc.radius = 42;
        EXPECT_FALSE(pdc_circular_arc_points(k.P0, k.P1, k.P2, &arc)) << k.what;
        EXPECT_EQ(arc.radius, 42) << k.what;
    }
}

TEST(CircleArcTest, RadiusAndFlags)
{
    const pdc_vector P0 = {-1, 0}, P1 = {1, 0};
    pdc_circle_arc arc;
    ASSERT_TRUE(pdc_radius_arc_points(&P0, &P1, 1, 0, 1, &arc));
    EXPECT_TRUE(PointNear(arc.through, {0, -1}));
    // Half the chord is 1, so no circle of radius 0.5 reaches both points.
    EXPECT_FALSE(pdc_radius_arc_points(&P0, &P1, 0.5, 0, 1, &arc));
    EXPECT_FALSE(pdc_radius_arc_points(&P0, &P1, NAN, 0, 1, &arc));
    EXPECT_FALSE(pdc_radius_arc_points(&P0, &P0, 1, 0, 1, &arc));

    // sweep picks the direction, large the longer way round; the three points must then
    // describe exactly that arc.
    for (int large = 0; large <= 1; large++)
    {
        for (int sweep = 0; sweep <= 1; sweep++)
        {
            // Chord 2 at radius 2 spans 2 * asin(1/2) = π/3, so the four flag pairs give sweeps of
            // ±π/3 and ±5π/3. The through point alone has to carry both flags into the second
            // call.
            pdc_circle_arc three, full;
            ASSERT_TRUE(pdc_radius_arc_points(&P0, &P1, 2, large, sweep, &three));
            ASSERT_TRUE(pdc_circular_arc_points(&three.start, &three.end, &three.through, &full));
            EXPECT_NEAR(full.radius, 2, 1e-12) << large << sweep;
            EXPECT_EQ(full.sweep > 0, sweep == 1) << large << sweep;
            EXPECT_EQ(fabs(full.sweep) > M_PI, large == 1) << large << sweep;
        }
    }
}

TEST(CircleArcTest, RoundCorner)
{
    const pdc_vector A = {0, 0}, B = {10, 10}, C = {10, 0};
    pdc_circle_arc arc;
    // The path runs A to C to B and C is the corner. Radius 2 moves the ends to (8,0) and (10,2),
    // where a circle about (8,2) touches both legs; its point nearest the corner is 2/√2 = √2 away
    // from the centre on both axes.
    ASSERT_TRUE(pdc_round_corner_points(&A, &B, &C, 2, 0, &arc));
    EXPECT_TRUE(PointNear(arc.start, {8, 0}));
    EXPECT_TRUE(PointNear(arc.end, {10, 2}));
    EXPECT_TRUE(PointNear(arc.through, {8 + M_SQRT2, 2 - M_SQRT2}));
    pdc_circle_arc full;
    ASSERT_TRUE(pdc_circular_arc_points(&arc.start, &arc.end, &arc.through, &full));
    EXPECT_TRUE(PointNear(full.centre, {8, 2}, 1e-9));

    // Flag 1 bends the arc inward: its centre is the corner itself, and (10-√2, √2) lies 2 from
    // (10,0).
    ASSERT_TRUE(pdc_round_corner_points(&A, &B, &C, 2, 1, &arc));
    EXPECT_TRUE(PointNear(arc.through, {10 - M_SQRT2, M_SQRT2}));

    // Turning the other way round mirrors the rounding.
    ASSERT_TRUE(pdc_round_corner_points(&B, &A, &C, 2, 0, &arc));
    EXPECT_TRUE(PointNear(arc.start, {10, 2}));
    EXPECT_TRUE(PointNear(arc.through, {8 + M_SQRT2, 2 - M_SQRT2}));

    const pdc_vector on_line = {20, 0};
    struct Case
    {
        const char *what;
        const pdc_vector *A, *B;
        double r;
    };
    const Case cases[] = {
        {"zero radius", &A, &B, 0},   {"negative radius", &A, &B, -2},
        {"NaN radius", &A, &B, NAN},  {"tiny radius", &A, &B, 1e-8},
        {"in line", &A, &on_line, 2}, {"empty incoming segment", &C, &B, 2},
    };
    for (const Case &k : cases)
    {
        // A refused corner collapses to C in all three points, so a caller still gets a defined
        // position.
        ASSERT_FALSE(pdc_round_corner_points(k.A, k.B, &C, k.r, 0, &arc)) << k.what;
        EXPECT_TRUE(PointNear(arc.start, C)) << k.what;
        EXPECT_TRUE(PointNear(arc.end, C)) << k.what;
        EXPECT_TRUE(PointNear(arc.through, C)) << k.what;
    }
}

TEST(CircleArcTest, ArcBoundingBox)
{
    struct Case
    {
        pdc_vector P0, P1, P2;
        pdc_rectangle want;
    };
    // Quarter points inside the sweep widen the box beyond the ends: the lower half circle has
    // both ends at y = 0 but reaches -1. The last quarter has none between its ends, which already
    // span 0 to 1.
    const Case cases[] = {
        {{-1, 0}, {1, 0}, {0, -1}, {-1, -1, 1, 0}},
        {{-1, 0}, {1, 0}, {0, 1}, {-1, 0, 1, 1}},
        {{0, 0}, {0, 0}, {2, 0}, {0, -1, 2, 1}}, // full circle
        {{1, 0}, {0, 1}, {M_SQRT1_2, M_SQRT1_2}, {0, 0, 1, 1}},
    };
    for (const Case &c : cases)
    {
        pdc_circle_arc arc;
        ASSERT_TRUE(pdc_circular_arc_points(&c.P0, &c.P1, &c.P2, &arc));
        pdc_rectangle r;
        pdc_rect_init_minmax(&r);
        pdc_rect_add_arc(&r, &arc);
        EXPECT_TRUE(RectNear(r, c.want, 1e-9)) << c.P2.x << "," << c.P2.y;
    }
}

TEST(FlatteningTest, StepCountsAreBounded)
{
    pdc_circle_arc half;
    const pdc_vector P0 = {-10, 0}, P1 = {10, 0}, P2 = {0, -10};
    ASSERT_TRUE(pdc_circular_arc_points(&P0, &P1, &P2, &half));

    const pdc_vector a = {0, 0}, b = {1.4, 0}, c = {10, 0}, huge = {1e300, 0};
    struct Case
    {
        const char *what;
        int got, want;
    };
    // Arc steps follow length over flatness: 10π / 1 = 31.4 gives 31. Curve steps follow twice the
    // distance over flatness: 20 / 0.3 = 66.7 gives 66. Results below 3 are raised to 3, as 2.8
    // for the 1.4 curve, and large ones stop at PDC_MAX_CURVE_STEPS. The empty curve with flatness
    // 0, a 0 / 0, also ends at 3.
    const Case cases[] = {
        {"arc, flatness 1", pdc_get_arc_steps(&half, 1), 31},
        {"arc, flatness 100", pdc_get_arc_steps(&half, 100), 3},
        {"arc, flatness 0", pdc_get_arc_steps(&half, 0), PDC_MAX_CURVE_STEPS},
        {"arc, tiny flatness", pdc_get_arc_steps(&half, 1e-300), PDC_MAX_CURVE_STEPS},
        {"arc, negative flatness", pdc_get_arc_steps(&half, -1), 3},
        {"arc, NaN flatness", pdc_get_arc_steps(&half, NAN), 3},
        {"curve 1.4 apart", pdc_get_curve_steps(&a, &b, 1), 3},
        {"curve 10 apart", pdc_get_curve_steps(&a, &c, 1), 20},
        {"curve 10 apart, flatness 0.3 truncates", pdc_get_curve_steps(&a, &c, 0.3), 66},
        {"curve, flatness 0", pdc_get_curve_steps(&a, &c, 0), PDC_MAX_CURVE_STEPS},
        {"curve of no length, flatness 0", pdc_get_curve_steps(&a, &a, 0), 3},
        {"huge curve", pdc_get_curve_steps(&a, &huge, 1), PDC_MAX_CURVE_STEPS},
    };
    for (const Case &k : cases)
        EXPECT_EQ(k.got, k.want) << k.what;
}

TEST(FlatteningTest, ArcToPolyline)
{
    const pdc_vector P0 = {-1, 0}, P1 = {1, 0}, P2 = {0, -1};
    pdc_circle_arc arc;
    ASSERT_TRUE(pdc_circular_arc_points(&P0, &P1, &P2, &arc));

    pdc_vector pts[31];
    // 31 points bound 30 equal steps, so index 15 is the middle of the half circle and index 30
    // the end.
    pdc_arc_to_polyline(&arc, 31, pts, 1);
    EXPECT_TRUE(PointNear(pts[0], P0));
    EXPECT_TRUE(PointNear(pts[15], {0, -1}, 1e-9)) << "half way is the bottom";
    for (const pdc_vector &p : pts)
    {
        EXPECT_NEAR(hypot(p.x, p.y), 1, 1e-9);
        EXPECT_LE(p.y, 1e-12);
    }
    // Exact equality here, unlike above: an end computed from cos and sin could miss P1 by a
    // rounding error and leave a gap.
    EXPECT_EQ(pts[30].x, P1.x) << "ends exactly on the end point";
    EXPECT_EQ(pts[30].y, P1.y);

    pdc_vector two[2], one[1] = {{9, 9}};
    pdc_arc_to_polyline(&arc, 2, two, 1);
    EXPECT_TRUE(PointNear(two[0], P0));
    EXPECT_TRUE(PointNear(two[1], P1));
    pdc_arc_to_polyline(&arc, 1, one, 1);
    EXPECT_TRUE(PointNear(one[0], P1));
    pdc_arc_to_polyline(&arc, 0, one, 1);
    EXPECT_TRUE(PointNear(one[0], P1)) << "nothing written";
}

TEST(FlatteningTest, BezierToPolyline)
{
    const pdc_vector P0 = {0, 0}, P1 = {0, 10}, P2 = {10, 10}, P3 = {10, 0};
    pdc_vector pts[5] = {};
    EXPECT_EQ(pdc_bezier_to_polyline(&P0, &P1, &P2, &P3, 2, pts), 1);
    EXPECT_TRUE(PointNear(pts[0], P0));
    EXPECT_TRUE(PointNear(pts[1], P3));

    // The result is the index of the last point, 5 - 1 = 4. At t = 1/2 the weights 1, 3, 3, 1 over
    // 8 give (40/8, 60/8) = (5, 7.5); at t = 1/4 they are 27, 27, 9, 1 over 64, so y is 10 * 36/64
    // = 5.625.
    EXPECT_EQ(pdc_bezier_to_polyline(&P0, &P1, &P2, &P3, 5, pts), 4);
    EXPECT_TRUE(PointNear(pts[2], {5, 7.5}));
    EXPECT_TRUE(PointNear(pts[1], {0.15625 + 1.40625, 5.625}));
    EXPECT_TRUE(PointNear(pts[4], P3));

    pts[0] = {9, 9};
    EXPECT_EQ(pdc_bezier_to_polyline(&P0, &P1, &P2, &P3, 1, pts), 0);
    EXPECT_TRUE(PointNear(pts[0], P3));
    EXPECT_EQ(pdc_bezier_to_polyline(&P0, &P1, &P2, &P3, 0, pts), 0);
}

TEST(BoundingBoxTest, BezierBoxMatchesDenseSampling)
{
    struct Case
    {
        pdc_vector P[4];
        pdc_rectangle exact; // all zero: compare with sampling only
    };
    const Case cases[] = {
        {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {0, 0, 10, 7.5}},
        {{{0, 0}, {10, 10}, {-10, 10}, {0, 0}}, {}},    // loop: both roots inside
        {{{0, 0}, {30, -20}, {-20, 40}, {10, 10}}, {}}, // S curve
        {{{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {0, 0, 3, 3}},
        {{{5, 5}, {5, 5}, {5, 5}, {5, 5}}, {5, 5, 5, 5}},
    };
    for (const Case &c : cases)
    {
        pdc_rectangle box;
        pdc_rect_init_minmax(&box);
        // The box must fit the curve, not its control points: in the first case these reach y =
        // 10, while the curve peaks at 7.5.
        pdc_rect_add_bezier(&box, &c.P[0], &c.P[1], &c.P[2], &c.P[3]);

        pdc_rectangle sampled;
        pdc_rect_init_minmax(&sampled);
        static pdc_vector pts[20001];
        pdc_bezier_to_polyline(&c.P[0], &c.P[1], &c.P[2], &c.P[3], 20001, pts);
        pdc_polyline2rect(pts, 20001, &sampled);
        // Samples lie on the curve but can miss its peak by a little; with 20000 steps that stays
        // below 1e-6.
        EXPECT_TRUE(RectNear(box, sampled, 1e-6)) << c.P[1].x << "," << c.P[1].y;
        if (!pdc_rect_isnull(&c.exact))
        {
            EXPECT_TRUE(RectNear(box, c.exact, 1e-12));
        }
    }
}

TEST(EllipseTest, FullEllipse)
{
    pdc_bezier_set set;
    pdc_ellipse_to_bezier(&set, nullptr, 0, 0, 2, 1);
    // Four quarter arcs, counterclockwise from (rx, 0). A segment stores two control points and
    // its end; its start is the end before it. The first control point stands above (2,0) by
    // 0.552284749 * ry, the usual handle length for a quarter circle.
    ASSERT_EQ(set.n, 4);
    EXPECT_TRUE(PointNear(set.seg[0][2], {0, 1}));
    EXPECT_TRUE(PointNear(set.seg[1][2], {-2, 0}));
    EXPECT_TRUE(PointNear(set.seg[3][2], {2, 0}));
    EXPECT_TRUE(PointNear(set.seg[0][0], {2, 0.552284749}));

    const pdc_matrix M = {1, 0, 0, 1, 10, 20};
    pdc_ellipse_to_bezier(&set, &M, 0, 0, 2, 1);
    EXPECT_TRUE(PointNear(set.seg[3][2], {12, 20}));
    EXPECT_TRUE(PointNear(set.seg[2][1], {-0.552284749 * 2 + 10, 19}));
}

TEST(EllipseTest, VectorAngle)
{
    const double cases[][5] = {
        {1, 0, 0, 1, M_PI / 2},  {1, 0, 0, -1, -M_PI / 2}, {1, 0, -1, 0, M_PI},
        {1, 0, 3, 0, 0},         {0, 0, 1, 0, M_PI}, // zero vector: cosine NaN
        {1, 1, -1, 1, M_PI / 2},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(pdc_get_vector_angle(c[0], c[1], c[2], c[3]), c[4], 1e-12)
            << c[0] << c[1] << c[2] << c[3];
}

// Every point of the set is finite, the set ends on the end point, and every segment end lies
// on the ellipse of the centre form.
void ExpectArcOnEllipse(const pdc_bezier_set &set, const pdc_vector &P1, const pdc_vector &P2,
                        double rx, double ry, double phi, int large, int sweep)
{
    ASSERT_GE(set.n, 1);
    ASSERT_LE(set.n, 4);
    for (int i = 0; i < set.n; i++)
    {
        for (const pdc_vector &p : set.seg[i])
            ASSERT_TRUE(isfinite(p.x) && isfinite(p.y));
    }
    EXPECT_TRUE(PointNear(set.seg[set.n - 1][2], P2, 1e-9));

    double cx, cy, erx, ery, t1, dt;
    // The last argument, tolerant, lets radii that are too small be enlarged; the check must then
    // use erx and ery, not the requested rx and ry.
    ASSERT_EQ(pdc_elliptical_arc_params(&cx, &cy, &erx, &ery, &t1, &dt, P1.x, P1.y, P2.x, P2.y, rx,
                                        ry, phi, large, sweep, 1),
              0);
    for (int i = 0; i < set.n; i++)
    {
        double dx = set.seg[i][2].x - cx, dy = set.seg[i][2].y - cy;
        // Shifting to the centre and turning by -phi puts the point into the ellipse's own axes,
        // where u²/erx² + v²/ery² must be 1.
        double u = cos(phi) * dx + sin(phi) * dy, v = -sin(phi) * dx + cos(phi) * dy;
        EXPECT_NEAR(u * u / (erx * erx) + v * v / (ery * ery), 1, 1e-9) << "segment " << i;
    }
}

TEST(EllipticalArcTest, CentreForm)
{
    double cx, cy, rx, ry, t1, dt;
    ASSERT_EQ(
        pdc_elliptical_arc_params(&cx, &cy, &rx, &ry, &t1, &dt, -1, 0, 1, 0, 1, 1, 0, 0, 1, 0), 0);
    EXPECT_NEAR(cx, 0, 1e-12);
    EXPECT_NEAR(cy, 0, 1e-12);
    EXPECT_NEAR(t1, M_PI, 1e-12);
    EXPECT_NEAR(dt, M_PI, 1e-12);

    // Too small by more than 0.1 %: refused unless tolerant, which enlarges both radii.
    EXPECT_EQ(
        pdc_elliptical_arc_params(&cx, &cy, &rx, &ry, &t1, &dt, -1, 0, 1, 0, 0.5, 0.25, 0, 0, 1, 0),
        1917);
    // Half the chord is 1 and rx 0.5, so both radii grow by the factor 2 to 1 and 0.5, which keeps
    // their ratio.
    ASSERT_EQ(
        pdc_elliptical_arc_params(&cx, &cy, &rx, &ry, &t1, &dt, -1, 0, 1, 0, 0.5, 0.25, 0, 0, 1, 1),
        0);
    EXPECT_NEAR(rx, 1, 1e-12);
    EXPECT_NEAR(ry, 0.5, 1e-12);
    // The limit fits the squared ratio: 1 / 0.9996² = 1.0008 is within 0.1 %, while 1 / 0.9995² =
    // 1.00100075, tried next, is just beyond.
    ASSERT_EQ(pdc_elliptical_arc_params(&cx, &cy, &rx, &ry, &t1, &dt, -1, 0, 1, 0, 0.9996, 0.9996,
                                        0, 0, 1, 0),
              0);
    EXPECT_NEAR(rx, 1, 1e-12) << "within 0.1 % the radii are enlarged anyway";
    EXPECT_EQ(pdc_elliptical_arc_params(&cx, &cy, &rx, &ry, &t1, &dt, -1, 0, 1, 0, 0.9995, 0.9995,
                                        0, 0, 1, 0),
              1917);

    struct Case
    {
        const char *what;
        double x1, y1, x2, y2, rx, ry, phi;
        int want;
    };
    const Case cases[] = {
        {"end point on the start point", 3, 4, 3 + 1e-7, 4, 1, 1, 0, 1919},
        {"zero radius has no centre", -1, 0, 1, 0, 0, 1, 0, 1917},
        {"NaN radius", -1, 0, 1, 0, NAN, 1, 0, 1917},
        {"NaN end point", -1, 0, NAN, 0, 1, 1, 0, 1917},
        {"infinite rotation", -1, 0, 1, 0, 1, 1, INFINITY, 1917},
    };
    for (const Case &c : cases)
    {
        cx = 77;
        EXPECT_EQ(pdc_elliptical_arc_params(&cx, &cy, &rx, &ry, &t1, &dt, c.x1, c.y1, c.x2, c.y2,
                                            c.rx, c.ry, c.phi, 0, 1, 1),
                  c.want)
            << c.what;
        EXPECT_EQ(cx, 77) << c.what << ": outputs untouched";
    }
}

TEST(EllipticalArcTest, SegmentsFollowTheSweep)
{
    struct Case
    {
        const char *what;
        pdc_vector P1, P2;
        double rx, ry, phi;
        int large, sweep, n;
    };
    // The nearly full arcs stop 0.01 rad short of the start, on the side that makes the long way
    // round agree with the sweep flag. Segments cover at most a quarter turn, so a quarter takes
    // 1, a half 2 and 2π - 0.01 takes 4.
    const double e = 0.01;
    const Case cases[] = {
        {"half circle", {-1, 0}, {1, 0}, 1, 1, 0, 0, 1, 2},
        {"half circle the other way", {-1, 0}, {1, 0}, 1, 1, 0, 0, 0, 2},
        {"quarter", {1, 0}, {0, 1}, 1, 1, 0, 0, 1, 1},
        {"nearly full", {1, 0}, {cos(e), sin(e)}, 1, 1, 0, 1, 0, 4},
        {"nearly full, positive", {1, 0}, {cos(-e), sin(-e)}, 1, 1, 0, 1, 1, 4},
        {"rotated ellipse", {0, -2}, {0, 2}, 2, 1, M_PI / 2, 0, 1, 2},
        {"tilted ellipse, large", {0, 0}, {3, 1}, 4, 2, 0.3, 1, 0, 4},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        pdc_bezier_set set;
        ASSERT_EQ(pdc_elliptical_arc_to_bezier(&set, nullptr, &c.P1, &c.P2, c.rx, c.ry, c.phi,
                                               c.large, c.sweep, 0),
                  0);
        EXPECT_EQ(set.n, c.n);
        ExpectArcOnEllipse(set, c.P1, c.P2, c.rx, c.ry, c.phi, c.large, c.sweep);
    }

    // The first half circle bulges below the chord, the other one above.
    pdc_bezier_set set;
    const pdc_vector P1 = {-1, 0}, P2 = {1, 0};
    ASSERT_EQ(pdc_elliptical_arc_to_bezier(&set, nullptr, &P1, &P2, 1, 1, 0, 0, 1, 0), 0);
    EXPECT_TRUE(PointNear(set.seg[0][2], {0, -1}, 1e-12));
    ASSERT_EQ(pdc_elliptical_arc_to_bezier(&set, nullptr, &P1, &P2, 1, 1, 0, 0, 0, 0), 0);
    EXPECT_TRUE(PointNear(set.seg[0][2], {0, 1}, 1e-12));
}

TEST(EllipticalArcTest, MatrixMapsTheWholeArc)
{
    const pdc_vector P1 = {-1, 0}, P2 = {1, 2};
    const pdc_matrix M = {2, 0.5, -1, 3, 5, 7};
    pdc_bezier_set plain, mapped;
    ASSERT_EQ(pdc_elliptical_arc_to_bezier(&plain, nullptr, &P1, &P2, 2, 3, 0.4, 0, 1, 0), 0);
    ASSERT_EQ(pdc_elliptical_arc_to_bezier(&mapped, &M, &P1, &P2, 2, 3, 0.4, 0, 1, 0), 0);
    ASSERT_EQ(mapped.n, plain.n);
    for (int i = 0; i < plain.n; i++)
    {
        for (int j = 0; j < 3; j++)
        {
            pdc_vector want = plain.seg[i][j];
            // A null last argument transforms want in place. Mapping the control points maps the
            // whole curve, since Bezier curves are invariant under affine maps; radii and phi thus
            // refer to the space before M.
            pdc_transform_vector(&M, &want, nullptr);
            EXPECT_TRUE(PointNear(mapped.seg[i][j], want, 1e-9)) << i << "," << j;
        }
    }
    pdc_vector end = P2;
    pdc_transform_vector(&M, &end, nullptr);
    EXPECT_TRUE(PointNear(mapped.seg[mapped.n - 1][2], end, 1e-9))
        << "the arc joins the path the caller maps with the same matrix";
}

TEST(EllipticalArcTest, DegenerateInputGivesALineOrAnErrorNeverNaN)
{
    struct Case
    {
        const char *what;
        pdc_vector P1, P2;
        double rx, ry;
        int tolerant, want; // want 0: a straight segment
    };
    // Radii that are zero, not finite or far too large fall back to a line, as does the flat arc,
    // which rises just chord² / (8r) = 4e-10 / 800 = 5e-13 above its chord.
    const Case cases[] = {
        {"zero radius draws a line", {-1, 0}, {2, 3}, 0, 1, 0, 0},
        {"both radii zero", {-1, 0}, {2, 3}, 0, 0, 1, 0},
        {"tiny radius", {-1, 0}, {2, 3}, 1e-300, 1e-300, 1, 0},
        {"NaN radius", {-1, 0}, {2, 3}, NAN, 1, 1, 0},
        {"infinite radius", {-1, 0}, {2, 3}, INFINITY, INFINITY, 0, 0},
        {"radius far beyond the chord", {-1, 0}, {2, 3}, 1e200, 1e200, 0, 0},
        {"arc too flat for a segment", {0, 0}, {2e-5, 0}, 100, 100, 0, 0},
        {"coincident end points", {1, 1}, {1, 1}, 1, 1, 1, 1919},
        {"radii too small", {-1, 0}, {1, 0}, 0.5, 0.5, 0, 1917},
        {"NaN end point", {-1, 0}, {NAN, 0}, 1, 1, 1, 1917},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        pdc_bezier_set set;
        set.n = 99;
        ASSERT_EQ(pdc_elliptical_arc_to_bezier(&set, nullptr, &c.P1, &c.P2, c.rx, c.ry, 0, 0, 1,
                                               c.tolerant),
                  c.want);
        if (c.want != 0)
        {
            EXPECT_EQ(set.n, 99) << "set untouched";
            continue;
        }
        ASSERT_EQ(set.n, 1);
        // A straight segment as a Bezier has its control points at the thirds: from (-1,0) to
        // (2,3), d is (1,1), giving (0,1), (1,2) and the exact end (2,3).
        const pdc_vector d = {(c.P2.x - c.P1.x) / 3, (c.P2.y - c.P1.y) / 3};
        EXPECT_TRUE(PointNear(set.seg[0][0], {c.P1.x + d.x, c.P1.y + d.y}, 1e-12));
        EXPECT_TRUE(PointNear(set.seg[0][1], {c.P2.x - d.x, c.P2.y - d.y}, 1e-12));
        EXPECT_TRUE(PointNear(set.seg[0][2], c.P2, 0));
    }

    // A straight segment follows the caller's matrix too.
    const pdc_matrix M = {2, 0, 0, 2, 1, 1};
    const pdc_vector P1 = {0, 0}, P2 = {3, 0};
    pdc_bezier_set set;
    ASSERT_EQ(pdc_elliptical_arc_to_bezier(&set, &M, &P1, &P2, 0, 0, 0, 0, 1, 0), 0);
    EXPECT_TRUE(PointNear(set.seg[0][2], {7, 1}));

    // An empty single segment is its start point, not 0/0.
    pdc_vector pts[3];
    // Start and end angle are both 0.5, so a handle length divided by that span would be 0/0; all
    // three points must equal the ellipse point at 0.5.
    pdc_arc_to_bezier(pts, 2, 1, 0, 0.5, 0.5);
    for (const pdc_vector &p : pts)
        EXPECT_TRUE(PointNear(p, {2 * cos(0.5), sin(0.5)}));
}

} // namespace
