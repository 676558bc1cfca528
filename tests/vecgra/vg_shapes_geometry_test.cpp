// Geometry the shapes settle before they draw: corner radii, dash entries, straight polygons,
// and the vertex buffer of a path.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "../api/api_test_util.h"
#include "vecgra/pdf_svg_paint.h"

namespace
{

// The two given flags keep an attribute that is absent apart from one written as 0: without rx, ry
// 7 serves both axes, while an explicit rx 0 with ry 5 makes both radii 0.
struct radii_case
{
    const char *what;
    double width, height;
    bool rxgiven;
    double rx;
    bool rygiven;
    double ry;
    double rx_out, ry_out;
};

TEST(VgShapesGeometry, CornerRadiiSettleAsSvgDoes)
{
    const radii_case cases[] = {
        {"none given: square", 100, 50, false, 0, false, 0, 0, 0},
        {"rx alone serves both", 100, 50, true, 10, false, 0, 10, 10},
        {"ry alone serves both", 100, 50, false, 0, true, 7, 7, 7},
        {"both given", 100, 50, true, 10, true, 4, 10, 4},
        {"explicit rx 0 with ry 5 stays square", 100, 50, true, 0, true, 5, 0, 0},
        {"explicit ry 0 with rx 5 stays square", 100, 50, true, 5, true, 0, 0, 0},
        {"rx 80 alone ends at half of each side", 100, 50, true, 80, false, 0, 50, 25},
        {"a negative rx counts as not given", 100, 50, true, -3, true, 6, 6, 6},
        {"both negative: square", 100, 50, true, -3, true, -4, 0, 0},
        {"a tiny radius squares", 100, 50, true, 1e-9, false, 0, 0, 0},
    };
    for (const radii_case &c : cases)
    {
        // No row expects -1, so an output the call leaves unset fails the comparison.
        double rx = -1, ry = -1;
        pdf_svg_settle_radii(c.width, c.height, c.rxgiven, c.rx, c.rygiven, c.ry, &rx, &ry);
        EXPECT_DOUBLE_EQ(rx, c.rx_out) << c.what;
        EXPECT_DOUBLE_EQ(ry, c.ry_out) << c.what;
    }
}

TEST(VgShapesGeometry, OddDashListsAreWrittenTwice)
{
    // Each pair is the number of values read and the number of entries to expect: 3 values give 6,
    // 4 stay 4, and a count of -1 gives 0 like an empty list.
    const int cases[][2] = {{0, 0}, {-1, 0}, {1, 2}, {2, 2}, {3, 6}, {4, 4}, {5, 10}};
    for (const auto &c : cases)
        EXPECT_EQ(pdf_svg_dash_entries(c[0]), c[1]) << c[0] << " values";
}

TEST(VgShapesGeometry, StraightPointListsAreFound)
{
    const struct
    {
        const char *what;
        // Coordinates as x, y pairs with room for four points; n counts points, not numbers.
        // Shorter rows are filled up with zeros, so in the horizontal row (y 5 throughout) a read
        // past n would meet 0, 0 and find a bend.
        double xy[8];
        int n;
        bool straight;
    } cases[] = {
        {"two points", {0, 0, 10, 20}, 2, true},
        {"horizontal", {0, 5, 10, 5, 30, 5}, 3, true},
        {"vertical", {4, 0, 4, 10, 4, -7}, 3, true},
        {"diagonal back and forth", {0, 0, 10, 10, 3, 3, 20, 20}, 4, true},
        {"a triangle", {0, 0, 10, 0, 5, 8}, 3, false},
        {"bends at the last point", {0, 0, 10, 10, 20, 20, 20, 21}, 4, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pdf_svg_points_collinear(c.xy, c.n), c.straight) << c.what;
}

// The vertex buffer takes more vertices than it was made for: the capacity a path announces
// is the parser's count, and a walk that stores more must not write past it.
TEST(VgShapesGeometry, VertexBufferGrowsPastItsCapacity)
{
    vtest::ClientEnv env;
    PDF *p = env.New();
    ASSERT_NE(p, nullptr);
    pdf_svg_context ctx;
    memset(&ctx, 0, sizeof ctx);
    ctx.p = p;
    ctx.core = p->pdc;
    // One element in each array, matching the capacity of 1 set below: the first vertex fits and
    // the second already needs more room. The arrays come from the allocator of p, the same one
    // the context carries in core.
    ctx.vertices.points = static_cast<pdc_vector *>(pdc_malloc(p->pdc, sizeof(pdc_vector), "t"));
    ctx.vertices.types = static_cast<int *>(pdc_malloc(p->pdc, sizeof(int), "t"));
    ctx.vertices.cap = 1;
    for (int i = 0; i < 1000; ++i)
        pdf_svg_add_vertex(&ctx, i, -i, i % 4);
    ASSERT_EQ(ctx.vertices.count, 1000);
    EXPECT_GE(ctx.vertices.cap, 1000);
    // Steps of 111 reach 0, 111 and so on up to 999, so the first and the last vertex are both
    // checked. Position and type all derive from i, which shows up entries lost or shifted when
    // the arrays move.
    for (int i = 0; i < 1000; i += 111)
    {
        EXPECT_EQ(ctx.vertices.points[i].x, i);
        EXPECT_EQ(ctx.vertices.points[i].y, -i);
        EXPECT_EQ(ctx.vertices.types[i], i % 4);
    }
    // The arrays belong to the allocator of p, so they go back before PDF_delete; the live count
    // is read after both.
    pdf_svg_free_vertices(&ctx);
    EXPECT_EQ(ctx.vertices.points, nullptr);
    PDF_delete(p);
    EXPECT_EQ(env.live, 0);
}

} // namespace
