// Path objects through the C API: points in, exact content bytes out; queries, errors with
// their messages, references between paths and the life of a path across documents.
#include "gfx_test_util.h"

#include "graphics/pdf_path.h"

#include <cmath>

namespace vtest
{
namespace
{

// Paths belong to the PDF object and not to a page or document, so these helpers can build and
// inspect them before any document is begun.
struct PathTest : GfxTest
{
    // A path from (type, x, y, options) rows.
    struct Pt
    {
        const char *type;
        double x, y;
        const char *opts;
    };

    // Handle -1 makes the first point create a new path, and the handle that comes back is passed
    // on to the next point. Giving an existing handle appends to that path instead.
    template <size_t N> int Make(const Pt (&pts)[N], int path = -1)
    {
        for (const Pt &pt : pts)
            path = PDF_add_path_point(p, path, pt.x, pt.y, pt.type, pt.opts);
        return path;
    }

    // The vertex list of a path as "type x y" lines (coordinates rounded to 1e-3).
    std::string Vertices(int handle)
    {
        // The type numbers in the expected texts are 2 for a move, 3 for a line, 4 for a control
        // point, 5 for the end of a curve and 6 for the end of a circular arc.
        pdf_path *path = pdf_get_path(p, handle);
        std::string out;
        char buf[96];
        for (int i = 0; i < path->nvertices; ++i)
        {
            pdf_vertex *v = pdf_get_vertex(path, i);
            // Adding 0.0 turns a negative zero into a plain one. A coordinate such as -4e-16
            // rounds to -0, which %g would print as "-0" and so break the comparison.
            double x = std::round(v->x * 1000) / 1000 + 0.0,
                   y = std::round(v->y * 1000) / 1000 + 0.0;
            // The name and the space before it appear only for a named vertex, so unnamed ones
            // leave no trailing blank.
            snprintf(buf, sizeof buf, "%d %g %g%s%s\n", v->type, x, y, v->name ? " " : "",
                     v->name ? v->name : "");
            out += buf;
        }
        return out;
    }
};

// ---- drawing ------------------------------------------------------------------------------------

struct DrawCase
{
    const char *name;
    std::vector<std::tuple<const char *, double, double, const char *>> points;
    // The reference point: the place on the page where the path's origin, or its attachment point,
    // comes to lie.
    double x, y;
    const char *drawopts;
    const char *content;
};

// A draw that paints is wrapped in one q and Q, and a subpath with options of its own gets a
// second pair inside it. A clip gets none, because the restore would undo it at once. Closing adds
// a line back to the start before the closing operator: with fill and stroke the triangle ends in
// 0 0 l and b. The subpaths list counts from 1, and in {2 5} the 5 is passed over because the path
// has just three.
TEST_F(PathTest, DrawWritesExactOperators)
{
    // For round=6 on a side of 10, the corner at 0, 0 runs from 0, 6 to 6, 0, with control points
    // at 6 * (1 - 0.5523) = 2.6863. Each side then has 4 left, too little for another 6, so the
    // corners at 10, 0 and 0, 10 stay sharp. For boxsize={100 100} a path of 10 by 5 is scaled by
    // the smaller of 10 and 20, giving 100 by 50; centred, it moves up by (100 - 50) / 2 = 25.
    const DrawCase cases[] = {
        {"stroke at a point",
         {{"move", 0, 0, ""}, {"line", 10, 0, ""}, {"line", 10, 10, ""}},
         100,
         100,
         "stroke",
         "q\n100 100 m\n110 100 l\n110 110 l\nS\nQ\n"},
        {"two subpaths without own states share one operator",
         {{"move", 0, 0, ""}, {"line", 10, 0, ""}, {"move", 0, 5, ""}, {"line", 10, 5, ""}},
         0,
         0,
         "fill",
         "q\n0 0 m\n10 0 l\n0 5 m\n10 5 l\nf\nQ\n"},
        {"a subpath with its own line width gets its own save level",
         {{"move", 0, 0, ""},
          {"line", 10, 0, ""},
          {"move", 0, 5, "linewidth=3"},
          {"line", 10, 5, ""}},
         0,
         0,
         "stroke",
         "q\n0 0 m\n10 0 l\nS\nq\n3 w\n0 5 m\n10 5 l\nS\nQ\nQ\n"},
        {"clip writes W n without save and restore",
         {{"move", 0, 0, ""}, {"line", 10, 0, ""}, {"line", 10, 10, ""}},
         0,
         0,
         "clip",
         "0 0 m\n10 0 l\n10 10 l\nW n\n"},
        {"clip together with fill fills and does not clip",
         {{"move", 0, 0, ""}, {"line", 10, 0, ""}, {"line", 10, 10, ""}},
         0,
         0,
         "clip fill",
         "q\n0 0 m\n10 0 l\n10 10 l\nf\nQ\n"},
        {"nothing to paint writes nothing",
         {{"move", 0, 0, ""}, {"line", 10, 0, ""}},
         0,
         0,
         "",
         ""},
        {"a line to the point just written is omitted",
         {{"move", 0, 0, ""}, {"line", 10, 0, ""}, {"line", 10, 0, ""}, {"line", 10, 10, ""}},
         0,
         0,
         "stroke",
         "q\n0 0 m\n10 0 l\n10 10 l\nS\nQ\n"},
        {"fill and stroke with close",
         {{"move", 0, 0, ""}, {"line", 10, 0, ""}, {"line", 10, 10, ""}},
         0,
         0,
         "fill stroke close",
         "q\n0 0 m\n10 0 l\n10 10 l\n0 0 l\nb\nQ\n"},
        {"a subpath cannot switch fill on",
         {{"move", 0, 0, "fill"}, {"line", 10, 0, ""}, {"line", 10, 10, ""}},
         0,
         0,
         "stroke",
         "q\nq\n0 0 m\n10 0 l\n10 10 l\nS\nQ\nQ\n"},
        {"a subpath switching both off writes only its move",
         {{"move", 0, 0, ""},
          {"line", 10, 0, ""},
          {"move", 0, 5, "stroke=false"},
          {"line", 10, 5, ""}},
         0,
         0,
         "stroke",
         "q\n0 0 m\n10 0 l\nS\nq\n0 5 m\nn\nQ\nQ\n"},
        {"the subpaths option selects the second of three",
         {{"move", 0, 0, ""},
          {"line", 1, 0, ""},
          {"move", 0, 2, ""},
          {"line", 2, 2, ""},
          {"move", 0, 3, ""},
          {"line", 3, 3, ""}},
         0,
         0,
         "stroke subpaths={2 5}",
         "q\n0 2 m\n2 2 l\nS\nQ\n"},
        {"subpaths all draws every subpath",
         {{"move", 0, 0, ""}, {"line", 1, 0, ""}, {"move", 0, 2, ""}, {"line", 2, 2, ""}},
         0,
         0,
         "stroke subpaths={1 all}",
         "q\n0 0 m\n1 0 l\n0 2 m\n2 2 l\nS\nQ\n"},
        {"scale 2 doubles line widths and dashes, not flatness",
         {{"move", 0, 0, ""}, {"line", 10, 0, ""}},
         0,
         0,
         "stroke scale=2 linewidth=1.5 dasharray={1 2} flatness=3",
         "q\n3 w\n[2 4 ]0 d\n3 i\n0 0 m\n20 0 l\nS\nQ\n"},
        {"orientate west turns the path",
         {{"move", 0, 0, ""}, {"line", 10, 0, ""}},
         5,
         5,
         "stroke orientate=west",
         "q\n5 5 m\n5 15 l\nS\nQ\n"},
        {"attachment point by number lands on the reference point",
         {{"move", 0, 0, ""}, {"line", 10, 0, ""}, {"line", 10, 10, ""}},
         50,
         50,
         "stroke attachmentpoint=#3",
         "q\n40 40 m\n50 40 l\n50 50 l\nS\nQ\n"},
        {"attachment point by name",
         {{"move", 0, 0, ""}, {"line", 10, 0, "name=3"}, {"line", 10, 10, ""}},
         50,
         50,
         "stroke attachmentpoint=3",
         "q\n40 50 m\n50 50 l\n50 60 l\nS\nQ\n"},
        {"a circular vertex whose points admit no arc draws a straight piece",
         {{"move", 0, 0, ""}, {"control", 5, 0, ""}, {"circular", 10, 0, ""}},
         0,
         0,
         "stroke",
         "q\n0 0 m\n10 0 l\nS\nQ\n"},
        {"a rect point is closed and carries its own state",
         {{"rect", 50, 50, "width=20 height=10"}},
         0,
         0,
         "stroke",
         "q\nq\n40 45 m\n60 45 l\n60 55 l\n40 55 l\n40 45 l\nS\nQ\nQ\n"},
        {"boxsize fits with meet at the lower left and the path keeps its aspect",
         {{"move", 0, 0, ""}, {"line", 10, 0, ""}, {"line", 10, 5, ""}},
         0,
         0,
         "stroke boxsize={100 100}",
         "q\n0 0 m\n100 0 l\n100 50 l\nS\nQ\n"},
        {"boxsize with position center",
         {{"move", 0, 0, ""}, {"line", 10, 0, ""}, {"line", 10, 5, ""}},
         0,
         0,
         "stroke boxsize={100 100} position=center",
         "q\n0 25 m\n100 25 l\n100 75 l\nS\nQ\n"},
        {"position center without a box centres the path on the point",
         {{"move", 0, 0, ""}, {"line", 10, 0, ""}, {"line", 10, 4, ""}},
         50,
         50,
         "stroke position=center",
         "q\n45 48 m\n55 48 l\n55 52 l\nS\nQ\n"},
        {"a rounded square of side 10 closed with round 6",
         {{"move", 0, 0, ""}, {"line", 10, 0, ""}, {"line", 10, 10, ""}, {"line", 0, 10, ""}},
         0,
         0,
         "stroke close round=6",
         "q\n0 6 m\n0 2.6863 2.6863 0 6 0 c\n10 0 l\n10 4 l\n10 7.3137 7.3137 10 4 10 c\n"
         "0 10 l\n0 6 l\ns\nQ\n"},
        {"transform matrix applies after the reference point",
         {{"move", 0, 0, ""}, {"line", 10, 0, ""}},
         1,
         2,
         "stroke transform={1 0 0 1 100 0}",
         "q\n101 2 m\n111 2 l\nS\nQ\n"},
    };
    // Attachment #3 means the third point, 10, 10, which lands on 50, 50 and shifts the path by
    // 40, 40. Without the # the 3 is a name: it belongs to the point 10, 0, and the shift becomes
    // 40, 50. Centring without a box takes the middle of the 10 by 4 path, 5, 2, to 50, 50, so
    // drawing starts at 45, 48.
    for (const DrawCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string content = Draw(
            [&]
            {
                // Starting from -1 in each row gives a new path, so no points carry over from the
                // row before.
                int path = -1;
                for (auto &[type, x, y, opts] : c.points)
                    path = PDF_add_path_point(p, path, x, y, type, opts);
                PDF_draw_path(p, path, c.x, c.y, c.drawopts);
                // The operators are already in the content stream, so the path can go before the
                // page ends.
                PDF_delete_path(p, path);
            });
        // A row with a null content would check only that the drawing raises no error.
        if (c.content != nullptr)
        {
            EXPECT_EQ(c.content, content);
        }
    }
}

TEST_F(PathTest, FillRuleStaysForLaterFills)
{
    std::string content = Draw(
        [&]
        {
            // A rect point gives the centre: 10, 10 with width and height 10 has corners from 5 to
            // 15.
            int path = Make({{"rect", 10, 10, "width=10 height=10"}});
            // The rule set through the draw options outlives the closing Q, because it is kept
            // outside the save levels. The plain PDF_fill below therefore writes f*, and a caller
            // who wants winding again has to set it.
            PDF_draw_path(p, path, 0, 0, "fill fillrule=evenodd");
            PDF_rect(p, 0, 0, 5, 5);
            PDF_fill(p);
            PDF_delete_path(p, path);
        });
    EXPECT_EQ("q\nq\n5 5 m\n15 5 l\n15 15 l\n5 15 l\n5 5 l\nf*\nQ\nQ\n0 0 5 5 re\nf*\n", content);
}

TEST_F(PathTest, SamePathTwiceDiffersOnlyInCoordinates)
{
    std::string content = Draw(
        [&]
        {
            // Placing works on the path without changing it, so the second draw starts from the
            // same points and not from shifted ones. The line width is written again because the
            // first Q dropped it.
            int path = Make({{"move", 0, 0, ""}, {"line", 10, 0, ""}});
            PDF_draw_path(p, path, 0, 0, "stroke linewidth=2");
            PDF_draw_path(p, path, 5, 5, "stroke linewidth=2");
            PDF_delete_path(p, path);
        });
    EXPECT_EQ("q\n2 w\n0 0 m\n10 0 l\nS\nQ\nq\n2 w\n5 5 m\n15 5 l\nS\nQ\n", content);
}

// ---- points and shapes
// ---------------------------------------------------------------------------

TEST_F(PathTest, PointsBecomeVertices)
{
    struct Case
    {
        const char *name;
        std::vector<std::tuple<const char *, double, double, const char *>> points;
        const char *vertices; // "type x y [name]" per vertex
    };
    // A shape ends in a move to its centre, which becomes the last point and carries the shape's
    // name. So rect 50, 50 with 20 by 10 has corners at 40 to 60 and 45 to 55, then 2 50 50.
    // Circles start at their leftmost point. A circular arc stores a point on the arc as its
    // control: a chord from 0 to 10 with radius 5 passes through 5, -5. Radius 4 cannot span that
    // chord and leaves a straight line.
    const Case cases[] = {
        {"a first line point starts at the origin", {{"line", 5, 5, ""}}, "2 0 0\n3 5 5\n"},
        {"origin and relative origins",
         {{"origin", 10, 20, ""},
          {"line", 5, 5, ""},
          {"origin", 1, 1, "relative"},
          {"line", 0, 0, ""}},
         "2 10 20\n3 15 25\n3 11 21\n"},
        {"a control point does not move the last point",
         {{"move", 0, 0, ""}, {"control", 10, 10, ""}, {"line", 5, 0, "relative"}},
         "2 0 0\n4 10 10\n3 5 0\n"},
        {"polar degrees", {{"move", 0, 0, ""}, {"line", 10, 90, "polar"}}, "2 0 0\n3 0 10\n"},
        {"rect counterclockwise",
         {{"rect", 50, 50, "width=20 height=10"}},
         "2 40 45\n3 60 45\n3 60 55\n3 40 55\n2 50 50\n"},
        {"rect clockwise",
         {{"rect", 50, 50, "width=20 height=10 clockwise"}},
         "2 40 45\n3 40 55\n3 60 55\n3 60 45\n2 50 50\n"},
        {"circle counterclockwise",
         {{"circle", 0, 0, "radius=5"}},
         "2 -5 0\n4 5 0\n6 -5 0\n2 0 0\n"},
        {"circle clockwise",
         {{"circle", 0, 0, "radius=5 clockwise"}},
         "2 -5 0\n4 0 5\n6 5 0\n4 0 -5\n6 -5 0\n2 0 0\n"},
        {"an ellipse with one radius is a circle",
         {{"ellipse", 0, 0, "radius=10"}},
         "2 -10 0\n4 10 0\n6 -10 0\n2 0 0\n"},
        {"elliptical with equal radii is a circular arc below the chord",
         {{"move", 0, 0, ""}, {"elliptical", 10, 0, "radius=5 name=end"}},
         "2 0 0\n4 5 -5\n6 10 0 end\n"},
        {"elliptical clockwise above the chord",
         {{"move", 0, 0, ""}, {"elliptical", 10, 0, "radius=5 clockwise"}},
         "2 0 0\n4 5 5\n6 10 0\n"},
        {"elliptical with a radius too short is a line",
         {{"move", 0, 0, ""}, {"elliptical", 10, 0, "radius=4"}},
         "2 0 0\n3 10 0\n"},
        {"a shape's name names its centre",
         {{"rect", 5, 5, "width=2 height=2 name=c"}},
         "2 4 4\n3 6 4\n3 6 6\n3 4 6\n2 5 5 c\n"},
        {"a name on an origin point is dropped",
         {{"origin", 1, 1, "name=o"}, {"line", 1, 0, ""}},
         "2 1 1\n3 2 1\n"},
        {"pathref without path is a move", {{"pathref", 3, 4, ""}}, "2 3 4\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        int path = -1;
        // Relative points count from the last point, which a control point does not move: a line
        // of 5, 0 relative after a control at 10, 10 still ends at 5, 0.
        for (auto &[type, x, y, opts] : c.points)
            path = PDF_add_path_point(p, path, x, y, type, opts);
        EXPECT_EQ(c.vertices, Vertices(path));
        PDF_delete_path(p, path);
    }
}

TEST_F(PathTest, LargeArcAndFullEllipse)
{
    // The centre of a circle of radius 10 lies sqrt(100 - 25) = sqrt(75) from a chord of length
    // 10. The large arc passes on the far side of it, so its middle is 10 + sqrt(75), about 18.66,
    // below the chord.
    int path = Make({{"move", 0, 0, ""}, {"elliptical", 10, 0, "radius=10 largearc"}});
    pdf_vertex *c = pdf_get_vertex(pdf_get_path(p, path), 1);
    EXPECT_NEAR(5, c->x, 1e-9);
    EXPECT_NEAR(-(10 + std::sqrt(75.0)), c->y, 1e-9);
    PDF_delete_path(p, path);

    // With equal start and end points there is no chord, and a full ellipse is drawn instead. It
    // starts at its leftmost point, so with a horizontal radius of 3 the centre is at 3, 0.
    path = Make({{"move", 0, 0, ""}, {"elliptical", 0, 0, "radius={3 6}"}});
    EXPECT_EQ(3, pdf_get_path_subpath_count(p, path)); // the move, the ellipse, its centre
    // Cuts out the last line: the search for a line end starts before the final one, so it finds
    // the end of the line above.
    EXPECT_EQ("2 3 0\n",
              Vertices(path).substr(Vertices(path).rfind('\n', Vertices(path).size() - 2) + 1));
    PDF_delete_path(p, path);
}

TEST_F(PathTest, MoveAfterMoveIsMarkedAndCounted)
{
    int path = Make({{"move", 0, 0, ""}, {"move", 1, 1, ""}, {"line", 2, 2, ""}});
    pdf_path *rec = pdf_get_path(p, path);
    // Both moves count as subpaths, so subpath numbers include the empty one even though drawing
    // leaves it out.
    EXPECT_EQ(2, rec->nsubpaths);
    EXPECT_NE(0u, pdf_get_vertex(rec, 0)->flags & PDF_VERTEX_EMPTYMOVE);
    std::string content = Draw([&] { PDF_draw_path(p, path, 0, 0, "stroke"); });
    EXPECT_EQ("q\n1 1 m\n2 2 l\nS\nQ\n", content);
}

// ---- SVG path data ------------------------------------------------------------------------------

TEST_F(PathTest, SvgPathDataBecomesVertices)
{
    struct Case
    {
        const char *name;
        double x, y;
        const char *opts;
        const char *vertices;
    };
    // Numbers need no separator where the text is unambiguous: .5-.5l1e1.5 reads as .5, -.5 and
    // then 10, .5, ending at 10.5, 0. The smooth S mirrors the last control point 2, 1 at 3, 0 and
    // gets 4, -1. A quadratic control point Q becomes two cubic ones, two thirds of the way from
    // either end: 3, 3 between 0, 0 and 6, 0 gives 2, 2 and 4, 2. In 0110 the flags are single
    // digits, 0 and 1, and 10 is the x that follows.
    const Case cases[] = {
        {"move, lines and close", 0, 0, "svgpath={M0,0 L10,0 10,10 Z}", "2 0 0\n3 10 0\n3 10 10\n"},
        {"relative commands, implicit lines after a move, H and V", 5, 5,
         "svgpath={m1 1 2 0 v3 h-2z}", "2 6 6\n3 8 6\n3 8 9\n3 6 9\n"},
        {"a line after a close starts a new subpath at the closed one's start", 0, 0,
         "svgpath={M1 1 L5 1 Z L3 3}", "2 1 1\n3 5 1\n2 1 1\n3 3 3\n"},
        {"compact numbers", 0, 0, "svgpath={M.5-.5l1e1.5}", "2 0.5 -0.5\n3 10.5 0\n"},
        {"a point with no digits after it", 0, 0, "svgpath={M20. 1L20.e1-2.}",
         "2 20 1\n3 200 -2\n"},
        {"cubic and smooth cubic", 0, 0, "svgpath={M0 0C1 1 2 1 3 0S5 -1 6 0}",
         "2 0 0\n4 1 1\n4 2 1\n5 3 0\n4 4 -1\n4 5 -1\n5 6 0\n"},
        {"quadratic as cubic", 0, 0, "svgpath={M0 0Q3 3 6 0}", "2 0 0\n4 2 2\n4 4 2\n5 6 0\n"},
        {"an arc with compact flags", 0, 0, "svgpath={M0 0A5 5 0 0110 0}", nullptr},
        {"the name goes to the first vertex", 0, 0, "svgpath={M0 0L1 0} name=n",
         "2 0 0 n\n3 1 0\n"},
        {"empty data adds nothing", 0, 0, "svgpath={}", ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // The point's own x and y shift relative data: m1 1 placed at 5, 5 starts at 6, 6.
        int path = PDF_add_path_point(p, -1, c.x, c.y, "addpath", c.opts);
        // The arc row has no vertex text, since the positions of its inner control points are not
        // fixed here; only its form and its end point are checked.
        if (c.vertices != nullptr)
        {
            EXPECT_EQ(c.vertices, Vertices(path));
        }
        else
        {
            // an arc arrives as Bezier segments ending at its end point
            pdf_path *rec = pdf_get_path(p, path);
            // A move and one Bezier segment of three vertices are the least an arc can give. The
            // assertion stops the test before the last vertex is read from too short a list.
            ASSERT_GE(rec->nvertices, 4);
            pdf_vertex *last = pdf_get_vertex(rec, rec->nvertices - 1);
            EXPECT_EQ(pdf_vt_curve, last->type);
            EXPECT_NEAR(10, last->x, 1e-9);
            EXPECT_NEAR(0, last->y, 1e-9);
        }
        PDF_delete_path(p, path);
    }
}

TEST_F(PathTest, SvgCloseIsAddedWhenPlaced)
{
    std::string content = Draw(
        [&]
        {
            int path = PDF_add_path_point(p, -1, 0, 0, "addpath",
                                          "svgpath={M0,0 L10,0 10,10 Z} linewidth=2");
            PDF_draw_path(p, path, 0, 0, "stroke");
            PDF_delete_path(p, path);
        });
    EXPECT_EQ("q\nq\n2 w\n0 0 m\n10 0 l\n10 10 l\n0 0 l\nS\nQ\nQ\n", content);
}

// ---- queries
// -------------------------------------------------------------------------------------

TEST_F(PathTest, InfoPathOfARect)
{
    int path = Make({{"rect", 50, 50, "width=20 height=10"}});
    EXPECT_EQ(20, PDF_info_path(p, path, "width", ""));
    EXPECT_EQ(10, PDF_info_path(p, path, "height", ""));
    // Four corners and the move to the centre.
    EXPECT_EQ(5, PDF_info_path(p, path, "numpoints", ""));
    EXPECT_EQ(40, PDF_info_path(p, path, "x1", ""));
    EXPECT_EQ(45, PDF_info_path(p, path, "y1", ""));
    // Point numbers count from 1, and the keyword ignores case: X3 is the third corner, 60, 55.
    EXPECT_EQ(60, PDF_info_path(p, path, "X3", ""));
    EXPECT_EQ(55, PDF_info_path(p, path, "y3", ""));
    EXPECT_EQ(70, PDF_info_path(p, path, "x1", "refpoint={30 0}"));
    EXPECT_EQ(40, PDF_info_path(p, path, "width", "scale=2"));
    // Without a boxsize there is no fitted box, and the answer is 0, not an error.
    EXPECT_EQ(0, PDF_info_path(p, path, "bboxwidth", ""));
    // This is the width before fitting. The fit factor is reported apart from it: 100 / 20 = 5
    // across, and the smaller of 5 and 10 is used.
    EXPECT_EQ(20, PDF_info_path(p, path, "bboxwidth", "boxsize={100 100}"));
    EXPECT_EQ(5, PDF_info_path(p, path, "fitscalex", "boxsize={100 100}"));

    int named = Make({{"move", 0, 0, ""}, {"line", 10, 5, "name=tip"}});
    // Named points are reported after the options are applied, so 10, 5 at scale 2 reads as 20,
    // 10.
    EXPECT_EQ(20, PDF_info_path(p, named, "px", "name=tip scale=2"));
    EXPECT_EQ(10, PDF_info_path(p, named, "py", "name=tip scale=2"));

    // An origin point creates the path and returns a valid handle but adds no vertex, so the
    // queries have to cope with an empty list.
    int empty = PDF_add_path_point(p, -1, 5, 5, "origin", "");
    EXPECT_EQ(0, PDF_info_path(p, empty, "width", ""));
    EXPECT_EQ(0, PDF_info_path(p, empty, "numpoints", ""));
    PDF_delete_path(p, empty);

    // This keyword returns the handle of a newly made path as a number. The caller owns that path
    // and has to delete it, as happens below. It holds the four corners without the centre.
    int box = static_cast<int>(PDF_info_path(p, path, "boundingbox", ""));
    EXPECT_NE(box, path);
    EXPECT_EQ("2 40 45\n3 60 45\n3 60 55\n3 40 55\n", Vertices(box));
    PDF_delete_path(p, box);
    PDF_delete_path(p, named);
    PDF_delete_path(p, path);
}

// ---- errors
// --------------------------------------------------------------------------------------

TEST_F(PathTest, ErrorsWithTheirMessages)
{
    struct Case
    {
        const char *name;
        std::function<void(PDF *)> calls;
        int errnum;
        const char *msg;
    };
    // Handle numbers begin at 0 again for each row; otherwise the deleted handle could not be
    // reported as 0 after earlier rows have left their paths undeleted. Unequal radii that cannot
    // reach the end point raise 1917, whereas a single radius that is too short quietly becomes a
    // line.
    const Case cases[] = {
        {"unknown type", [](PDF *p) { PDF_add_path_point(p, -1, 0, 0, "lines", ""); }, 1110,
         "String parameter 'type' has bad value 'lines'"},
        {"empty type", [](PDF *p) { PDF_add_path_point(p, -1, 0, 0, "", ""); }, 1100,
         "Parameter 'type' is empty"},
        {"curve right after a move",
         [](PDF *p)
         {
             int h = PDF_add_path_point(p, -1, 0, 0, "move", "");
             // A curve end takes its shape from the control points before it, and here a move
             // comes directly before it.
             PDF_add_path_point(p, h, 5, 5, "curve", "");
         },
         2206, "Previous control point for curve missing"},
        {"rect without width", [](PDF *p) { PDF_add_path_point(p, -1, 0, 0, "rect", ""); }, 1428,
         "Required option 'width' is missing"},
        {"rect without height", [](PDF *p) { PDF_add_path_point(p, -1, 0, 0, "rect", "width=3"); },
         1428, "Required option 'height' is missing"},
        {"circle without radius", [](PDF *p) { PDF_add_path_point(p, -1, 0, 0, "circle", ""); },
         1428, "Required option 'radius' is missing"},
        {"fill on a line point", [](PDF *p) { PDF_add_path_point(p, -1, 0, 0, "line", "fill"); },
         1400, "Unknown option 'fill'"},
        {"bad handle", [](PDF *p) { PDF_add_path_point(p, 7, 0, 0, "line", ""); }, 1118,
         "Handle parameter or option of type 'path' has bad value 7"},
        {"unknown attachment point",
         [](PDF *p)
         {
             // A first line point also creates the move at the origin, so these rows have a path
             // with two vertices and fail only for the reason they name.
             int h = PDF_add_path_point(p, -1, 10, 0, "line", "");
             PDF_info_path(p, h, "width", "attachmentpoint=nowhere");
         },
         2208, "Path point 'nowhere' not found"},
        {"px without name",
         [](PDF *p)
         {
             int h = PDF_add_path_point(p, -1, 10, 0, "line", "");
             PDF_info_path(p, h, "px", "");
         },
         1428, "Required option 'name' is missing"},
        {"unknown info keyword",
         [](PDF *p)
         {
             int h = PDF_add_path_point(p, -1, 10, 0, "line", "");
             PDF_info_path(p, h, "area", "");
         },
         1110, "String parameter 'keyword' has bad value 'area'"},
        {"deleted handle",
         [](PDF *p)
         {
             int h = PDF_add_path_point(p, -1, 10, 0, "line", "");
             PDF_delete_path(p, h);
             PDF_info_path(p, h, "width", "");
         },
         1118, "Handle parameter or option of type 'path' has bad value 0"},
        {"svg path data without a move",
         [](PDF *p) { PDF_add_path_point(p, -1, 0, 0, "addpath", "svgpath={L 1 1}"); }, 10100,
         "SVG path must start with 'm' or 'M' command"},
        {"svg path data with an unknown command",
         [](PDF *p) { PDF_add_path_point(p, -1, 0, 0, "addpath", "svgpath={M 0 0 X 1 1}"); }, 10102,
         "Unknown command in SVG path"},
        {"svg path data with a bad number",
         [](PDF *p) { PDF_add_path_point(p, -1, 0, 0, "addpath", "svgpath={M 0 0 L 1 x}"); }, 10104,
         "Missing or illegal numeric parameter 'x' in SVG path"},
        {"svg path data with a missing number",
         [](PDF *p) { PDF_add_path_point(p, -1, 0, 0, "addpath", "svgpath={M 0 0 L 1}"); }, 10104,
         "Missing or illegal numeric parameter '' in SVG path"},
        {"elliptical radii too small",
         [](PDF *p)
         {
             int h = PDF_add_path_point(p, -1, 0, 0, "move", "");
             PDF_add_path_point(p, h, 100, 0, "elliptical", "radius={1 2}");
         },
         1917, "Elliptical arc cannot be constructed (radii too small)"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string msg;
        // This has to run first, because it fills the message compared below; the message is also
        // printed when the number is wrong.
        EXPECT_EQ(c.errnum, Errnum([&] { c.calls(p); }, &msg)) << msg;
        EXPECT_EQ(c.msg, msg);
    }
}

TEST_F(PathTest, DrawOutsideAPageIsAScopeError)
{
    // Building a path works without a page. Drawing it does not, because there is no content
    // stream to write to.
    int h = Make({{"line", 1, 1, ""}});
    EXPECT_EQ(2100, Errnum([&] { PDF_draw_path(p, h, 0, 0, "stroke"); }));
}

// ---- references
// ----------------------------------------------------------------------------------

TEST_F(PathTest, ReferencesAreExpandedAndGuarded)
{
    int leaf = Make({{"move", 0, 0, ""}, {"line", 1, 0, ""}});
    // The temporary strings live until the end of the whole statement, so the c_str pointers stay
    // valid while Make reads its rows. Storing the rows in a variable first would leave them
    // dangling.
    int outer = Make({{"pathref", 10, 10, ("path=" + std::to_string(leaf)).c_str()},
                      {"pathref", 20, 20, ("path=" + std::to_string(leaf)).c_str()}});
    // Expanded, the outer path has two points for each of its two references.
    EXPECT_EQ(4, PDF_info_path(p, outer, "numpoints", ""));
    std::string content = Draw([&] { PDF_draw_path(p, outer, 0, 0, "stroke"); });
    EXPECT_EQ("q\n10 10 m\n11 10 l\n20 20 m\n21 20 l\nS\nQ\n", content);

    std::string msg;
    // a path the other one refers to cannot be deleted
    EXPECT_EQ(1118, Errnum([&] { PDF_delete_path(p, leaf); }, &msg)) << msg;

    // Both paths are made anew, because the handles from before the failed call no longer count.
    leaf = Make({{"move", 0, 0, ""}, {"line", 1, 0, ""}});
    outer = Make({{"pathref", 0, 0, ("path=" + std::to_string(leaf)).c_str()}});
    // a reference back to the outer path would close a cycle
    EXPECT_EQ(1434, Errnum(
                        [&] {
                            PDF_add_path_point(p, leaf, 0, 0, "pathref",
                                               ("path=" + std::to_string(outer)).c_str());
                        },
                        &msg));
    EXPECT_EQ("Option 'path' has bad path handle " + std::to_string(outer), msg);

    // The shortest possible cycle, a path that refers to itself, is refused in the same way.
    int self = Make({{"line", 1, 1, ""}});
    EXPECT_EQ(1434, Errnum(
                        [&] {
                            PDF_add_path_point(p, self, 0, 0, "pathref",
                                               ("path=" + std::to_string(self)).c_str());
                        }));

    // a chain of paths each referring twice to the one before: depth is capped
    int prev = Make({{"move", 0, 0, ""}, {"line", 1, 0, ""}});
    int err = 0;
    // Stops at the first refusal, so the error that is compared comes from the level that went too
    // deep. The cap must lie below 40 for the check to hold.
    for (int level = 0; level < 40 && err == 0; ++level)
    {
        std::string opt = "path=" + std::to_string(prev);
        err = Errnum(
            [&]
            {
                int h = PDF_add_path_point(p, -1, 0, 0, "pathref", opt.c_str());
                PDF_add_path_point(p, h, 1, 1, "pathref", opt.c_str());
                // Reached only when both references were accepted, so prev stays on the last
                // complete level.
                prev = h;
            });
    }
    EXPECT_EQ(1434, err);

    // below the depth cap, doubling references still cannot expand without bound
    prev = Make({{"move", 0, 0, ""}, {"line", 1, 0, ""}});
    // Each level doubles the points: two in the leaf become 2 * 2^24 = 33,554,432 after 24 levels.
    // Adding the references is accepted, since nothing is expanded yet; the query has to expand
    // them and is refused there.
    for (int level = 0; level < 24; ++level)
    {
        std::string opt = "path=" + std::to_string(prev);
        int h = PDF_add_path_point(p, -1, 0, 0, "pathref", opt.c_str());
        prev = PDF_add_path_point(p, h, 1, 1, "pathref", opt.c_str());
    }
    EXPECT_EQ(1434, Errnum([&] { PDF_info_path(p, prev, "numpoints", ""); }, &msg));
    // Compares just the start of the message and leaves the handle number open.
    EXPECT_EQ(0u, msg.find("Option 'path' has bad path handle ")) << msg;
}

// ---- life across documents ----------------------------------------------------------------------

TEST_F(PathTest, PathSurvivesEndOfDocument)
{
    // Made before any document exists and drawn in two of them: each Draw begins and ends its own
    // document, while the path stays with the PDF object.
    int path = Make({{"move", 0, 0, ""}, {"line", 10, 0, ""}});
    std::string first = Draw([&] { PDF_draw_path(p, path, 0, 0, "stroke"); });
    std::string second = Draw([&] { PDF_draw_path(p, path, 1, 1, "stroke"); });
    EXPECT_EQ("q\n0 0 m\n10 0 l\nS\nQ\n", first);
    EXPECT_EQ("q\n1 1 m\n11 1 l\nS\nQ\n", second);
    // Deleting frees the number for reuse, so a handle kept beyond this point could come to mean
    // another path.
    PDF_delete_path(p, path);
    // the released number comes back for the next path
    EXPECT_EQ(path, Make({{"line", 1, 1, ""}}));
}

// ---- top-down pages and matchbox borders --------------------------------------------------------

TEST_F(PathTest, TopDownPageKeepsPathsUpright)
{
    // the page flips y; the path's own y axis is flipped back, so shapes keep their look
    std::string content = Draw(
        [&]
        {
            int path = Make({{"move", 0, 0, ""}, {"line", 10, 10, ""}});
            // The line rises by 10 in the path's own coordinates, which on a page counting y
            // downward is 100 - 10 = 90.
            PDF_draw_path(p, path, 100, 100, "stroke");
            PDF_delete_path(p, path);
        },
        "topdown");
    // Searches instead of comparing the whole stream, because the page's flip is written ahead of
    // the path.
    EXPECT_NE(std::string::npos, content.find("q\n100 100 m\n110 90 l\nS\nQ\n")) << content;
}

TEST_F(PathTest, MatchboxBorderSides)
{
    // The sides are bits: 1 bottom, 2 right, 4 top, 8 left. 0x9 joins left and bottom, which meet
    // in a corner and so form one run; 0x5 is bottom and top, which do not touch and need two
    // moves.
    const struct
    {
        const char *name;
        int sides;
        const char *opts;
        const char *content;
    } cases[] = {
        {"left and bottom are one run from the upper left", 0x9, "stroke",
         "q\n10 30 m\n10 20 l\n50 20 l\nS\nQ\n"},
        {"all four sides: three lines and the close", 0xF, "stroke close",
         "q\n10 20 m\n50 20 l\n50 30 l\n10 30 l\n10 20 l\ns\nQ\n"},
        {"bottom and top are two runs, walked from the last run's start", 0x5, "stroke",
         "q\n50 30 m\n10 30 l\n10 20 m\n50 20 l\nS\nQ\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string content = Draw(
            [&]
            {
                // The corners in order: lower left 10, 20 and upper right 50, 30.
                pdc_rectangle r = {10, 20, 50, 30};
                pdf_draw_mbox_path(p, &r, c.sides, 0, c.opts);
            });
        EXPECT_EQ(c.content, content);
    }
}

// ---- flattening ---------------------------------------------------------------------------------

TEST_F(PathTest, FlatteningCountsPoints)
{
    // Three subpaths for three kinds of piece: straight lines, a Bezier curve, and a circular arc
    // whose three points lie on one line.
    int path = Make({{"move", 0, 0, ""},
                     {"line", 10, 0, ""},
                     {"line", 10, 10, ""},
                     {"move", 0, 0, ""},
                     {"control", 3, 5, ""},
                     {"control", 7, 5, ""},
                     {"curve", 10, 0, ""},
                     {"move", 0, 0, ""},
                     {"control", 5, 0, ""},
                     {"circular", 10, 0, ""}});
    PDF_begin_document(p, "", 0, "");
    PDF_begin_page_ext(p, 100, 100, "");
    pdf_path_options opts;
    // The volatile applies to the pointer and not to the path, as the last parameter of
    // pdf_fit_path requires.
    pdf_path *volatile placed = nullptr;
    pdf_path *rec = pdf_fit_path(p, path, 0, 0, nullptr, &opts, 0, &placed);
    pdc_polyline *list = nullptr;
    int n = pdf_path2polylines(rec, &list, nullptr, 1.0);
    // An assertion, because the entries below exist only if all three subpaths were flattened.
    ASSERT_EQ(3, n);
    EXPECT_EQ(3, list[0].np);
    EXPECT_EQ(1 + 20, list[1].np); // the move, then 20 samples repeating it
    EXPECT_EQ(2, list[2].np);      // no arc through collinear points: a straight piece
    pdf_cleanup_path_drawing(rec);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
}

} // namespace
} // namespace vtest

namespace vtest
{
namespace
{

TEST(PathLogging, DumpsVerticesStatesAndTheDrawAtLevelThree)
{
    std::string log = TempPath("path.log");
    // The logging settings are in place before the PDF object is created, so that it picks them up
    // from the start.
    LoggingEnv logging("filename={" + log + "} flush classes={graphics 3}");
    ClientEnv env;
    PDF *p = env.New();
    ASSERT_NE(nullptr, p);
    PDF_begin_document(p, "", 0, "");
    PDF_begin_page_ext(p, 100, 100, "");
    int leaf = PDF_add_path_point(p, -1, 1, 2, "line", "name=tip");
    std::string ref = "path=" + std::to_string(leaf);
    // The dump shows a reference on a line of its own, followed by the vertices of the path it
    // refers to, and their numbering starts again at 0.
    int outer = PDF_add_path_point(p, -1, 0, 0, "pathref", ref.c_str());
    PDF_draw_path(p, outer, 0, 0, "stroke linewidth=2");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    // The object is gone before the log is read, so everything it had to write is in the file.
    PDF_delete(p);
    std::string text = ReadFile(log);
    // The line is number 1, because as a first point it put a move at the origin in front of
    // itself.
    EXPECT_NE(std::string::npos, text.find("\t\t[1] line: x=1, y=2, name=\"tip\"\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\t\t[0] addpath 0: x=0, y=0\n\t\t[0] move: x=0, y=0\n"))
        << text;
    EXPECT_NE(std::string::npos, text.find("\t\t\tstroke = true\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\t\t\tlinewidth = 2\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\n\t\tDraw path:\n\t\tsave\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\t\tstroke \n\t\trestore\n")) << text;
}

} // namespace
} // namespace vtest

namespace vtest
{
namespace
{

// Drawn path objects as two independent renderers see them.
TEST_F(PathTest, RenderedByTwoReaders)
{
    std::string pdf = Path("path-render.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, pdf.c_str(), 0, ""));
    PDF_begin_page_ext(p, 200, 200, "");
    // Centred on 50, 50 with side 80, the square reaches from 10 to 90. Rounding by 30 puts the
    // arc centre of the lower left corner at 40, 40; the pixel at 12, 12 is about 39.6 away from
    // it and so stays white.
    int square = PDF_add_path_point(p, -1, 50, 50, "rect", "width=80 height=80");
    PDF_draw_path(p, square, 0, 0, "fill fillcolor=red round=30");
    int ring = PDF_add_path_point(p, -1, 150, 150, "circle", "radius=30");
    PDF_add_path_point(p, ring, 150, 150, "circle", "radius=15");
    // Both circles are filled in a single operator, and the even-odd rule leaves the inner one
    // open. The pixel at 150, 172 is 22 from the centre, between the radii 15 and 30.
    PDF_draw_path(p, ring, 0, 0, "fill fillcolor=blue fillrule=evenodd");
    int bar = PDF_add_path_point(p, -1, 0, 0, "move", "");
    PDF_add_path_point(p, bar, 40, 0, "line", "");
    // Scale 2 makes the bar 80 long and 10 wide: it starts at x 150, runs off the page and covers
    // y 45 to 55. The pixel at 195, 53 is hit only if both were doubled, since the unscaled bar
    // would end at 190 and reach just 52.5.
    PDF_draw_path(p, bar, 150, 50, "stroke strokecolor=lime linewidth=5 scale=2");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(pdf);
    std::vector<std::string> files;
    // Asserted, because the loop below would check nothing if no image had been made.
    ASSERT_TRUE(RenderWithBoth(pdf, Path("path-render"), &files));
    for (const std::string &file : files)
    {
        SCOPED_TRACE(file);
        Image img;
        ASSERT_TRUE(ReadPpm(file, &img));
        EXPECT_EQ("255 0 0", Pixel(img, 50, 50)) << "inside the rounded square";
        EXPECT_EQ("255 0 0", Pixel(img, 50, 12)) << "the middle of its lower side";
        EXPECT_EQ("255 255 255", Pixel(img, 12, 12)) << "its rounded-off corner";
        EXPECT_EQ("0 0 255", Pixel(img, 150, 172)) << "the ring";
        EXPECT_EQ("255 255 255", Pixel(img, 150, 150)) << "the even-odd hole";
        EXPECT_EQ("0 255 0", Pixel(img, 195, 53)) << "on the bar, twice as long and as wide";
        EXPECT_EQ("255 255 255", Pixel(img, 180, 60)) << "beyond the doubled line width";
    }
}

} // namespace
} // namespace vtest
