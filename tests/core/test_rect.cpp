/*
 * Checks the geometry helpers on literal coordinates: rectangle intersection, normalising, growing
 * and transforming, then polylines that are appended to, measured and cut by a line. Rectangles
 * are four numbers, lower-left corner first, and a flipped one counts as the same area. Many
 * checks prefill the output with a value that cannot be right, so that a result left unwritten
 * shows up. The tests that allocate run on PolylineTest, whose env can make a chosen allocation
 * fail. Point and mark arrays handed back by the library belong to the test, which frees them.
 */
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "core/pdc_core.h"
#include "core_test_util.h"
#include "geom_test_util.h"

using vtest::PointNear;
using vtest::RectNear;

namespace
{

TEST(RectTest, IntersectAndOverlap)
{
    struct Case
    {
        const char *what;
        pdc_rectangle r1, r2;
        bool hit;
        pdc_rectangle want;
    };
    // A hit needs an area larger than zero. For the shared edge the common x range runs from
    // max(0, 10) = 10 to min(10, 20) = 10, so its width is 0 and the result is a miss. Flipped
    // inputs are put in order first: {10, 10, 0, 0} counts as {0, 0, 10, 10}.
    const Case cases[] = {
        {"shared edge only", {0, 0, 10, 10}, {10, 0, 20, 10}, false, {0, 0, 0, 0}},
        {"shared corner only", {0, 0, 10, 10}, {10, 10, 20, 20}, false, {0, 0, 0, 0}},
        {"first not normalised", {10, 10, 0, 0}, {5, 5, 15, 15}, true, {5, 5, 10, 10}},
        {"both not normalised", {10, 0, 0, 10}, {15, 15, 5, 5}, true, {5, 5, 10, 10}},
        {"inside", {0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},
        {"apart", {0, 0, 1, 1}, {2, 2, 3, 3}, false, {0, 0, 0, 0}},
    };
    for (const Case &c : cases)
    {
        const pdc_rectangle r1 = c.r1, r2 = c.r2;
        // With 7 in all members beforehand, a miss passes only if the call itself writes the zero
        // rectangle.
        pdc_rectangle out = {7, 7, 7, 7};
        EXPECT_EQ(pdc_rect_intersect(&out, &r1, &r2), c.hit) << c.what;
        EXPECT_TRUE(RectNear(out, c.want)) << c.what;
        EXPECT_TRUE(RectNear(r1, c.r1)) << c.what << ": inputs stay unchanged";
        // A null output is allowed and asks just for the yes or no answer.
        EXPECT_EQ(pdc_rect_intersect(nullptr, &r1, &r2), c.hit) << c.what;

        // The result may overwrite an input.
        pdc_rectangle a = c.r1;
        pdc_rect_intersect(&a, &a, &r2);
        EXPECT_TRUE(RectNear(a, c.want)) << c.what;
    }
}

TEST(RectTest, ContainsIsNullNormalize)
{
    const pdc_rectangle a = {0, 0, 10, 10}, b = {5, 5, 15, 15}, inner = {0, 2, 10, 3};
    EXPECT_TRUE(pdc_rect_contains(&a, &a));
    EXPECT_TRUE(pdc_rect_contains(&a, &inner)) << "the border counts";
    EXPECT_FALSE(pdc_rect_contains(&a, &b));
    EXPECT_TRUE(pdc_rect_contains_w(&a, &inner));

    // The null test compares exactly, without a tolerance: a height of 1e-300 is already not null.
    // A missing rectangle counts as null.
    const pdc_rectangle zero = {0, 0, 0, 0}, almost = {0, 0, 0, 1e-300};
    EXPECT_TRUE(pdc_rect_isnull(nullptr));
    EXPECT_TRUE(pdc_rect_isnull(&zero));
    EXPECT_FALSE(pdc_rect_isnull(&almost));

    const pdc_rectangle flipped = {10, 20, 0, 5};
    pdc_rectangle n;
    // The _into form leaves its source as it was, while the plain form further down works in
    // place. Both order each axis by itself: x 10..0 becomes 0..10 and y 20..5 becomes 5..20.
    pdc_rect_normalize_into(&n, &flipped);
    EXPECT_TRUE(RectNear(n, {0, 5, 10, 20}));
    EXPECT_TRUE(RectNear(flipped, {10, 20, 0, 5}));
    pdc_rectangle m = flipped;
    pdc_rect_normalize(&m);
    EXPECT_TRUE(RectNear(m, {0, 5, 10, 20}));
}

TEST(RectTest, GrowingFromEmptyExtremes)
{
    pdc_rectangle r;
    // No points leave the inverted extremes, lower corner at 1e18 and upper at -1e18. Any ordinary
    // point is below the first and above the second, so it replaces both.
    pdc_polyline2rect(nullptr, 0, &r);
    EXPECT_TRUE(RectNear(r, {1e18, 1e18, -1e18, -1e18}));

    // The first point sets all four members.
    pdc_rect_init_minmax(&r);
    pdc_rect_add_xy(&r, 3, -2);
    EXPECT_TRUE(RectNear(r, {3, -2, 3, -2}));

    const pdc_vector pts[] = {{1, 5}, {-4, 2}, {7, -1}};
    // The box still holds {3, -2, 3, -2} here. The expected lower y is -1, not -2, which proves
    // that the call starts again from the extremes and does not add to the old box.
    pdc_polyline2rect(pts, 3, &r);
    EXPECT_TRUE(RectNear(r, {-4, -1, 7, 5}));
}

TEST(RectTest, TransformGivesNormalisedBoundingBox)
{
    pdc_matrix rot;
    // A turn by 90 degrees maps (x, y) to (-y, x), so the corner (10, 20) lands on (-20, 10) and
    // the box becomes {-20, 0, 0, 10}.
    pdc_rotation_matrix(90, &rot);
    const pdc_rectangle r = {0, 0, 10, 20};

    pdc_rectangle out, in_place = r, into;
    pdc_rect_transform(&rot, &in_place, &out);
    EXPECT_TRUE(RectNear(out, {-20, 0, 0, 10}));
    // A null output writes the result back into the input. This also shows that the call before
    // left in_place alone, since a second turn would give {-10, -20, 0, 0}.
    pdc_rect_transform(&rot, &in_place, nullptr);
    EXPECT_TRUE(RectNear(in_place, {-20, 0, 0, 10}));
    pdc_rect_transform_into(&rot, &r, &into);
    EXPECT_TRUE(RectNear(into, {-20, 0, 0, 10}));
    into = r;
    // Source and destination are the same object, so the corners must be read before the first
    // member is written.
    pdc_rect_transform_into(&rot, &into, &into);
    EXPECT_TRUE(RectNear(into, {-20, 0, 0, 10}));

    // A flipped input and a mirroring matrix still give a normalised box.
    const pdc_matrix mirror = {-1, 0, 0, 1, 0, 0};
    pdc_rectangle flipped = {10, 0, 0, 5};
    pdc_rect_transform(&mirror, &flipped, &out);
    EXPECT_TRUE(RectNear(out, {-10, 0, 0, 5}));
}

TEST(RectTest, OutlineAndSides)
{
    const pdc_rectangle r = {1, 2, 3, 4};
    pdc_vector pts[5];
    // A null matrix means no transformation. The outline takes five points, because the first
    // corner is repeated to close it.
    pdc_rect2polyline(nullptr, &r, pts);
    const pdc_vector want[5] = {{1, 2}, {3, 2}, {3, 4}, {1, 4}, {1, 2}};
    for (int i = 0; i < 5; i++)
        EXPECT_TRUE(PointNear(pts[i], want[i])) << i;

    pdc_matrix T;
    pdc_translation_matrix(10, 0, &T);
    pdc_rect2polyline_ext(&T, &r, pts);
    EXPECT_TRUE(PointNear(pts[2], {13, 4}));
    EXPECT_TRUE(PointNear(pts[4], {11, 2})) << "closing point is the transformed first corner";

    struct Case
    {
        int mask, count, start;
    };
    // Bits 0 to 3 select bottom, right, top and left; side i starts at corner i. The count is the
    // number of selected sides, and start is where drawing begins. 0xB has bits 0, 1 and 3, so the
    // run is left, bottom, right and starts at 3. Mask 5 selects two sides that do not touch and
    // starts at 2.
    const Case cases[] = {
        {15, 4, 0},   {0, 0, 0}, {6, 2, 1},   {0x16, 2, 1}, // bits above the fourth ignored
        {9, 2, 3},    {5, 2, 2}, {8, 1, 3},   {0xB, 3, 3},  // runs wrapping from left to bottom
        {0x10, 0, 0}, {7, 3, 0}, {0xE, 3, 1},
    };
    for (const Case &c : cases)
    {
        pdc_vector corners[4];
        // No side has index -1, so even mask 0 must store a start, namely 0.
        int start = -1;
        EXPECT_EQ(pdc_rect_sides(&r, c.mask, corners, &start), c.count) << "mask " << c.mask;
        EXPECT_EQ(start, c.start) << "mask " << c.mask;
        EXPECT_TRUE(PointNear(corners[1], {3, 2}));
    }
}

struct PolylineTest : vtest::CoreTest
{
};

TEST_F(PolylineTest, ModifyAppendsAndFreesCleanly)
{
    pdc_polyline pl;
    pdc_init_polyline(&pl);
    const pdc_vector first[] = {{0, 0}, {1, 1}};
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_modify_polyline(pdc, first, 2, &pl)), 0);
    // Null points reserve room for three more positions without giving them values; the caller
    // fills them in the loop below. The count goes from 2 to 5 at once.
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_modify_polyline(pdc, nullptr, 3, &pl)), 0);
    ASSERT_EQ(pl.np, 5);
    EXPECT_TRUE(PointNear(pl.p[1], {1, 1})) << "old points survive the grow";
    for (int i = 2; i < 5; i++)
        pl.p[i] = {double(i), 0};
    const pdc_vector more[] = {{9, 9}};
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_modify_polyline(pdc, more, 1, &pl)), 0);
    ASSERT_EQ(pl.np, 6);
    EXPECT_TRUE(PointNear(pl.p[4], {4, 0})) << "caller-filled positions are kept";
    EXPECT_TRUE(PointNear(pl.p[5], {9, 9})) << "appended after them";

    pdc_polyline *arr = (pdc_polyline *)pdc_malloc(pdc, 2 * sizeof(pdc_polyline), "test");
    // The struct copy shares the point array, so from here on it is released through arr and must
    // not be freed through pl as well.
    arr[0] = pl;
    pdc_init_polyline(&arr[1]);
    EXPECT_EQ(pdc_delete_polylines(pdc, arr, 2), 0);
    EXPECT_EQ(pdc_delete_polylines(pdc, nullptr, 3), 0);
}

TEST_F(PolylineTest, ModifyFailuresLeaveThePolylineIntact)
{
    pdc_polyline pl;
    pdc_init_polyline(&pl);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_modify_polyline(pdc, nullptr, 0, &pl)), 1910);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Tried to allocate 0 bytes in function pdc_modify_polyline");
    EXPECT_EQ(pl.np, 0);

    const pdc_vector pts[] = {{1, 2}, {3, 4}};
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_modify_polyline(pdc, pts, 2, &pl)), 0);
    // Makes the very next allocation fail, which is the one that would enlarge the array.
    env.fail_at = env.calls;
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_modify_polyline(pdc, pts, 2, &pl)), 1000);
    EXPECT_EQ(pl.np, 2) << "the count must not run ahead of the array";
    EXPECT_TRUE(PointNear(pl.p[1], {3, 4}));

    // The copy borrows the array of pl. One more point would overflow the int count, so the call
    // must refuse before it moves or frees the array, which is still needed for the pdc_free at
    // the end.
    pdc_polyline huge = pl;
    huge.np = 0x7FFFFFFF;
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_modify_polyline(pdc, nullptr, 1, &huge)), 1000);
    EXPECT_EQ(huge.np, 0x7FFFFFFF);
    pdc_free(pdc, pl.p);
}

TEST(PolylineGeometryTest, LengthAndPointAlong)
{
    pdc_vector pts[] = {{0, 0}, {10, 0}, {10, 10}};
    const pdc_polyline pl = {3, pts};
    EXPECT_DOUBLE_EQ(pdc_get_polyline_length(&pl), 20);
    const pdc_polyline one = {1, pts};
    EXPECT_EQ(pdc_get_polyline_length(&one), 0);

    struct Case
    {
        double s;
        int index;
        pdc_vector P;
    };
    // The index names the segment that holds the point. Distance 15 uses up 10 on the first
    // segment and goes 5 into the second, giving (10, 5) and index 1. Distance 10 falls on the
    // vertex and counts for the later segment. The full length 20 is already past the end.
    const Case cases[] = {
        {15, 1, {10, 5}}, {0, 0, {0, 0}}, {10, 1, {10, 0}}, {-5, 0, {-5, 0}}, // backward extension
        {20, -1, {}},     {25, -1, {}},
    };
    for (const Case &c : cases)
    {
        pdc_vector P = {99, 99};
        EXPECT_EQ(pdc_get_polyline_point(c.s, &pl, &P), c.index) << "s " << c.s;
        const pdc_vector want = c.index >= 0 ? c.P : pdc_vector{99, 99};
        EXPECT_TRUE(PointNear(P, want)) << "s " << c.s << " (P unwritten for -1)";
    }
    pdc_vector P = {99, 99};
    // A single point has no segment, so not even distance 0 has a position.
    EXPECT_EQ(pdc_get_polyline_point(0, &one, &P), -1);

    // A negative distance on a first segment of length zero must not give NaN.
    pdc_vector dup[] = {{1, 1}, {1, 1}, {5, 1}};
    const pdc_polyline d = {3, dup};
    EXPECT_EQ(pdc_get_polyline_point(-1, &d, &P), 0);
    EXPECT_TRUE(PointNear(P, {1, 1}));
}

struct Marked
{
    double x, y;
    int mark;
};

// A failed ASSERT leaves just this helper, not the calling test. The size check comes first
// because the loop indexes want by r.np.
void ExpectMarked(const pdc_marked_polyline &r, const std::vector<Marked> &want, const char *what)
{
    ASSERT_EQ(r.np, (int)want.size()) << what;
    for (int i = 0; i < r.np; i++)
    {
        EXPECT_TRUE(PointNear(r.p[i], {want[i].x, want[i].y})) << what << " point " << i;
        EXPECT_EQ(r.mark[i], want[i].mark) << what << " point " << i;
    }
}

TEST_F(PolylineTest, IntersectInsertsCrossingsOnce)
{
    pdc_vector l1[] = {{0, 0}, {10, 0}, {10, 10}};
    pdc_vector l2[] = {{0, 0}, {10, 0}, {20, 10}};
    const pdc_polyline pl1 = {3, l1}, pl2 = {3, l2};
    const pdc_vector A1 = {5, -5}, B1 = {5, 5}, A2 = {10, -5}, B2 = {10, 5};

    pdc_marked_polyline r1, r2;
    // Original points get mark 0 and crossings a sign for the direction. Seen along A to B, the
    // polyline passes from left to right here, which gives -1; the cut along y = 5 further down is
    // passed from right to left and gives 1.
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_intersect_polyline(pdc, &A1, &B1, &pl1, nullptr, &r1)), 0);
    ExpectMarked(r1, {{0, 0, 0}, {5, 0, -1}, {10, 0, 0}, {10, 10, 0}}, "simple crossing");
    // The vertex (10, 0) lies on both segments, yet it is one crossing, inserted before the vertex
    // that keeps its mark 0.
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_intersect_polyline(pdc, &A2, &B2, &pl2, nullptr, &r2)), 0);
    ExpectMarked(r2, {{0, 0, 0}, {10, 0, -1}, {10, 0, 0}, {20, 10, 0}}, "crossing at a vertex");

    // A marked input keeps its marks; a second cut adds its own crossings.
    const pdc_vector A3 = {0, 5}, B3 = {20, 5};
    pdc_marked_polyline r3;
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_intersect_polyline(pdc, &A3, &B3, nullptr, &r1, &r3)), 0);
    ExpectMarked(r3, {{0, 0, 0}, {5, 0, -1}, {10, 0, 0}, {10, 5, 1}, {10, 10, 0}}, "marked input");

    const pdc_polyline empty = {0, nullptr};
    // The old contents are a stack array, so the call must overwrite the result without freeing
    // what it held.
    pdc_marked_polyline r4 = {5, l1, nullptr};
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_intersect_polyline(pdc, &A1, &B1, &empty, nullptr, &r4)), 0);
    EXPECT_EQ(r4.np, 0);
    EXPECT_EQ(r4.p, nullptr);

    for (pdc_marked_polyline *r : {&r1, &r2, &r3})
    {
        pdc_free(pdc, r->p);
        pdc_free(pdc, r->mark);
    }
}

TEST_F(PolylineTest, IntersectOutOfMemoryLeaksNothing)
{
    pdc_vector l1[] = {{0, 0}, {10, 0}, {10, 10}};
    const pdc_polyline pl = {3, l1};
    const pdc_vector A = {5, -5}, B = {5, 5};
    // Each round lets one more allocation succeed before the failure, until the call gets through.
    // This reaches each allocation inside the function without knowing how many there are.
    for (long fail = 0;; fail++)
    {
        env.fail_at = env.calls + fail;
        pdc_marked_polyline r = {0, nullptr, nullptr};
        int err = VTEST_ERRNUM(pdc, pdc_intersect_polyline(pdc, &A, &B, &pl, nullptr, &r));
        if (err == 0)
        {
            EXPECT_EQ(r.np, 4);
            pdc_free(pdc, r.p);
            pdc_free(pdc, r.mark);
            break;
        }
        EXPECT_EQ(err, 1000);
        EXPECT_EQ(r.p, nullptr) << "result untouched after a failure";
        ASSERT_LT(fail, 10);
    }
    // The failure point of the last round was not reached and would otherwise strike a later
    // allocation.
    env.fail_at = -1;
}

} // namespace
