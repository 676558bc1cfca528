#include <gtest/gtest.h>

#include <math.h>

#include "core/pdc_core.h"
#include "geom_test_util.h"

using vtest::MatrixNear;
using vtest::PointNear;
using vtest::RectNear;

namespace
{

TEST(FitBoxTest, PlaceElementByMethod)
{
    struct Case
    {
        const char *what;
        int method;
        double minscale;
        pdc_rectangle fitbox;
        pdc_vector position, size;
        double ydir;
        pdc_rectangle want;
        pdc_vector scale;
    };
    const pdc_rectangle box = {0, 0, 100, 50};
    const pdc_vector mid = {0.5, 0.5}, wide = {200, 50};
    // clang-format off
    const Case cases[] = {
        {"meet", pdc_meet, 1, box, mid, wide, 1, {0, 12.5, 100, 37.5}, {0.5, 0.5}},
        {"slice", pdc_slice, 1, box, mid, wide, 1, {-50, 0, 150, 50}, {1, 1}},
        {"entire", pdc_entire, 1, box, mid, wide, 1, {0, 0, 100, 50}, {0.5, 1}},
        {"auto below minscale acts as meet", pdc_tauto, 0.75, box, mid, wide, 1, {0, 12.5, 100, 37.5}, {0.5, 0.5}},
        {"auto above minscale condenses", pdc_tauto, 0.4, box, mid, wide, 1, {0, 0, 100, 50}, {0.5, 1}},
        {"auto, tall element condenses vertically", pdc_tauto, 0.4, box, mid, {50, 100}, 1, {25, 0, 75, 50}, {1, 0.5}},
        {"auto, element fits", pdc_tauto, 1, box, mid, {50, 20}, 1, {25, 15, 75, 35}, {1, 1}},
        {"meet, tall element", pdc_meet, 1, box, mid, {10, 100}, 1, {47.5, 0, 52.5, 50}, {0.5, 0.5}},
        {"slice, tall element", pdc_slice, 1, box, mid, {10, 100}, 1, {0, -475, 100, 525}, {10, 10}},
        {"nofit at the lower left", pdc_nofit, 1, {10, 20, 110, 70}, {0, 0}, {30, 40}, 1, {10, 20, 40, 60}, {1, 1}},
        {"clip is nofit here", pdc_clip, 1, box, {1, 1}, {30, 40}, 1, {70, 10, 100, 50}, {1, 1}},
        {"top-down coordinates", pdc_nofit, 1, {0, 50, 100, 0}, {0, 0}, {10, 10}, -1, {0, 50, 10, 40}, {1, 1}},
        // A box or an element without extent is placed unscaled whatever the method.
        {"zero-width box: meet", pdc_meet, 1, {5, 0, 5, 50}, mid, wide, 1, {-95, 0, 105, 50}, {1, 1}},
        {"zero-width box: slice", pdc_slice, 1, {5, 0, 5, 50}, mid, wide, 1, {-95, 0, 105, 50}, {1, 1}},
        {"zero-width box: entire", pdc_entire, 1, {5, 0, 5, 50}, mid, wide, 1, {-95, 0, 105, 50}, {1, 1}},
        {"zero-width box: auto", pdc_tauto, 1, {5, 0, 5, 50}, mid, wide, 1, {-95, 0, 105, 50}, {1, 1}},
        {"zero-height element: meet", pdc_meet, 1, box, mid, {20, 0}, 1, {40, 25, 60, 25}, {1, 1}},
        {"zero-width element: entire", pdc_entire, 1, box, mid, {0, 20}, 1, {50, 15, 50, 35}, {1, 1}},
        {"NaN element: auto", pdc_tauto, 1, box, mid, {NAN, 20}, 1, {NAN, 15, NAN, 35}, {1, 1}},
    };
    // clang-format on
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        pdc_rectangle out;
        pdc_vector scale = {7, 7};
        pdc_place_element(c.method, c.minscale, &c.fitbox, &c.position, &c.size, &c.position,
                          c.ydir, &out, &scale);
        EXPECT_TRUE(PointNear(scale, c.scale));
        if (isnan(c.want.llx))
        {
            EXPECT_TRUE(vtest::Near("lly", out.lly, c.want.lly, vtest::kTol));
            EXPECT_TRUE(vtest::Near("ury", out.ury, c.want.ury, vtest::kTol));
        }
        else
        {
            EXPECT_TRUE(RectNear(out, c.want));
        }
    }
}

TEST(FitBoxTest, AnchorAndUnknownMethod)
{
    const pdc_rectangle box = {0, 0, 100, 50};
    const pdc_vector centre = {0.5, 0.5}, lower_left = {0, 0}, size = {20, 10};
    pdc_rectangle out;
    pdc_vector scale = {1, 1};

    // The element's lower left corner goes onto the centre of the box.
    pdc_place_element(pdc_nofit, 1, &box, &centre, &size, &lower_left, 1, &out, &scale);
    EXPECT_TRUE(RectNear(out, {50, 25, 70, 35}));

    // An unknown code keeps the caller's scale and covers the box.
    scale = {3, 4};
    pdc_place_element(7, 1, &box, &centre, &size, &centre, 1, &out, &scale);
    EXPECT_TRUE(PointNear(scale, {3, 4}));
    EXPECT_TRUE(RectNear(out, box));

    // entire copies the fit box as given, even when it is not normalised.
    const pdc_rectangle flipped = {100, 50, 0, 0};
    pdc_place_element(pdc_entire, 1, &flipped, &centre, &size, &centre, 1, &out, &scale);
    EXPECT_TRUE(RectNear(out, flipped));
    EXPECT_TRUE(PointNear(scale, {5, 5}));
}

TEST(FitBoxTest, PlacementMatrixKeepsTheFitBox)
{
    pdc_placement pl = {};
    pl.x = 10;
    pl.y = 20;
    pl.width = 100;
    pl.height = 50;
    pl.elembox = {0, 0, 200, 50};
    pl.position = {0.5, 0.5};
    pl.method = pdc_meet;
    pl.scale = {1, 1};
    pdc_place_element_matrix(&pl);

    EXPECT_TRUE(MatrixNear(pl.matrix, {0.5, 0, 0, 0.5, 10, 32.5}));
    EXPECT_TRUE(RectNear(pl.resultbox, {0, 12.5, 100, 37.5}));
    EXPECT_EQ(pl.x, 10) << "the caller's fit box must not change";
    EXPECT_EQ(pl.y, 20);
    EXPECT_EQ(pl.width, 100);
    EXPECT_EQ(pl.height, 50);

    // Running it again on the same record gives the same placement.
    pdc_place_element_matrix(&pl);
    EXPECT_TRUE(MatrixNear(pl.matrix, {0.5, 0, 0, 0.5, 10, 32.5}));

    // An element box off the origin: its corners land on the result box in page terms.
    pdc_placement q = pl;
    q.elembox = {-30, 40, 70, 90};
    q.method = pdc_slice;
    q.scale = {1, 1};
    pdc_place_element_matrix(&q);
    pdc_vector ll = {-30, 40}, ur = {70, 90};
    pdc_transform_vector(&q.matrix, &ll, nullptr);
    pdc_transform_vector(&q.matrix, &ur, nullptr);
    EXPECT_TRUE(PointNear(ll, {q.x + q.resultbox.llx, q.y + q.resultbox.lly}));
    EXPECT_TRUE(PointNear(ur, {q.x + q.resultbox.urx, q.y + q.resultbox.ury}));
    EXPECT_TRUE(RectNear(q.resultbox, {0, 0, 100, 50}));
}

TEST(FitBoxTest, CheckFitbox)
{
    struct Case
    {
        pdc_rectangle in;
        double ydir;
        bool usable;
        pdc_rectangle out;
    };
    const Case cases[] = {
        {{10, 0, 0, 5}, 1, true, {0, 0, 10, 5}},
        {{0, 5, 10, 0}, 1, true, {0, 0, 10, 5}},
        {{0, 0, 10, 5}, -1, true, {0, 5, 10, 0}}, // top-down: lly holds the larger value
        {{0, 5, 10, 0}, 0, true, {0, 5, 10, 0}},  // ydir 0 leaves the y order
        {{0, 0, 0.0005, 5}, 1, false, {0, 0, 0.0005, 5}},
        {{0, 0, 5, 0.001}, 1, false, {0, 0, 5, 0.001}},
    };
    for (const Case &c : cases)
    {
        pdc_rectangle r = c.in;
        EXPECT_EQ(pdc_check_fitbox(&r, c.ydir), c.usable) << c.in.llx << " " << c.ydir;
        EXPECT_TRUE(RectNear(r, c.out)) << c.in.llx << " " << c.ydir;
    }
}

TEST(FitBoxTest, DiagonalStamp)
{
    double w, h, p, q;
    pdc_fit_textflow_geometry(100, 100, 4, &w, &h, &p, &q);
    EXPECT_NEAR(p, 20, 1e-12);
    EXPECT_NEAR(q, 20, 1e-12);
    EXPECT_NEAR(h, sqrt(800), 1e-12);
    EXPECT_NEAR(w, 4 * sqrt(800), 1e-9);

    // Not wider than the box in proportion: the box itself.
    pdc_fit_textflow_geometry(200, 50, 3, &w, &h, &p, &q);
    EXPECT_TRUE(PointNear({w, h}, {200, 50}));
    EXPECT_TRUE(PointNear({p, q}, {0, 50}));

    // A tall box holds it turned by a right angle.
    pdc_fit_textflow_geometry(50, 200, 3, &w, &h, &p, &q);
    EXPECT_TRUE(PointNear({w, h}, {200, 50}));
    EXPECT_TRUE(PointNear({p, q}, {50, 0}));

    // A general diagonal: aspect ratio kept, the corners on the box's sides, right angles.
    const double a = 300, b = 200, k = 5;
    pdc_fit_textflow_geometry(a, b, k, &w, &h, &p, &q);
    EXPECT_NEAR(w, k * h, 1e-9);
    EXPECT_GT(p, 0);
    EXPECT_LT(p, a);
    EXPECT_GT(q, 0);
    EXPECT_LT(q, b);
    const double along_x = a - p, along_y = b - q; // long side from (p, 0) to (a, b - q)
    EXPECT_NEAR(along_x * -p + along_y * q, 0, 1e-9) << "long and short sides are perpendicular";
}

} // namespace
