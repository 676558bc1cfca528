// Paths, painting and clipping, arcs, circles and ellipses: calls in, content bytes out.
#include "gfx_test_util.h"

#include <math.h>

namespace vtest
{
namespace
{

using GfxDraw = GfxTest;

// CheckOps draws each row on a fresh page, has qpdf check the file and compares the whole content
// stream. An extra operator, a changed order or a different number format therefore fails the row,
// not just a missing call.
TEST_F(GfxDraw, PathsAndPainting)
{
    // Columns are the row name, the page options, the calls and the expected stream. A top-down
    // row must also list the leading cm operator that flips the page.
    const OpCase cases[] = {
        {"fill_stroke", "", [](PDF *p) { PDF_moveto(p, 10, 20); PDF_lineto(p, 100, 20); PDF_fill_stroke(p); },
         "10 20 m\n100 20 l\nB\n"},
        {"painting under evenodd", "",
         [](PDF *p) {
             // The option is set once and holds for the four painting calls below. Each of those
             // ends its path, so a new moveto has to come before the next one.
             PDF_set_graphics_option(p, "fillrule=evenodd");
             PDF_moveto(p, 0, 0);
             PDF_fill_stroke(p);
             PDF_moveto(p, 0, 0);
             PDF_fill(p);
             PDF_moveto(p, 0, 0);
             PDF_closepath_fill_stroke(p);
             PDF_moveto(p, 0, 0);
             // Clipping alone does not end a path in PDF, so the expected W* is followed by n,
             // which paints nothing.
             PDF_clip(p);
         },
         "0 0 m\nB*\n0 0 m\nf*\n0 0 m\nb*\n0 0 m\nW* n\n"},
        {"rule-free painting", "",
         [](PDF *p) {
             // Stroking and ending a path have a single operator each, s being the closing form of
             // S. The fill and clip calls further down show the unstarred b and W that apply when
             // no fillrule is set.
             PDF_moveto(p, 0, 0);
             PDF_stroke(p);
             PDF_moveto(p, 0, 0);
             PDF_closepath_stroke(p);
             PDF_moveto(p, 0, 0);
             PDF_endpath(p);
             PDF_moveto(p, 0, 0);
             PDF_closepath_fill_stroke(p);
             PDF_rect(p, 0, 0, 1, 1);
             PDF_clip(p);
         },
         "0 0 m\nS\n0 0 m\ns\n0 0 m\nn\n0 0 m\nb\n0 0 1 1 re\nW n\n"},
        {"default fill rule paints nonzero", "",
         [](PDF *p) {
             PDF_set_graphics_option(p, "fillrule=default");
             PDF_rect(p, 0, 0, 1, 1);
             PDF_fill(p);
             PDF_rect(p, 0, 0, 1, 1);
             PDF_clip(p);
         },
         "0 0 1 1 re\nf\n0 0 1 1 re\nW n\n"},
        {"rect on a top-down page", "topdown", [](PDF *p) { PDF_rect(p, 0, 0, 100, 50); PDF_fill(p); },
         "1 0 0 -1 0 842 cm\n0 0 100 -50 re\nf\n"},
        {"curveto forms: v, then y, then c", "",
         [](PDF *p) {
             PDF_moveto(p, 0, 0);
             // The first control point is 0.0000001 away from the current point (0, 0) and still
             // counts as equal to it. The v operator leaves that point out, so four numbers
             // remain.
             PDF_curveto(p, 0.0000001, 0, 5, 5, 10, 0);
             // Here the second control point equals the end point (20, 0), so y drops it and keeps
             // 12 3 20 0.
             PDF_curveto(p, 12, 3, 20, 0, 20, 0);
             PDF_curveto(p, 20, 0, 30, 0, 30, 0); // both hold: v wins
             PDF_curveto(p, 31, 1, 32, 2, 33, 3);
             PDF_stroke(p);
         },
         "0 0 m\n5 5 10 0 v\n12 3 20 0 y\n30 0 30 0 v\n31 1 32 2 33 3 c\nS\n"},
        {"relative segments from the subpath start", "",
         [](PDF *p) {
             PDF_moveto(p, 10, 10);
             PDF_rlineto(p, 5, 0);
             // Closing moves the current point back to the subpath start (10, 10). The next
             // rlineto by 5 therefore ends at 15 10 again, not at 20 10.
             PDF_closepath(p);
             PDF_rlineto(p, 5, 0);
             PDF_rmoveto(p, 0, 2);
             // All three pairs are offsets from the same point (15, 12), not from one another: 1 1
             // gives 16 13, 2 2 gives 17 14 and 3 0 gives 18 12.
             PDF_rcurveto(p, 1, 1, 2, 2, 3, 0);
             PDF_stroke(p);
         },
         "10 10 m\n15 10 l\nh\n15 10 l\n15 12 m\n16 13 17 14 18 12 c\nS\n"},
        {"a second moveto stays in the path", "",
         [](PDF *p) { PDF_moveto(p, 1, 2); PDF_moveto(p, 3, 4); PDF_lineto(p, 5, 6); PDF_stroke(p); },
         "1 2 m\n3 4 m\n5 6 l\nS\n"},
    };
    CheckOps(cases);
}

// An arc begins with a moveto outside a path, with a lineto inside one, and with neither when the
// current point is already its start. Full circles and ellipses end with h, while a 360 degree arc
// stays open.
TEST_F(GfxDraw, ArcsCirclesAndEllipses)
{
    // Arcs are cut into Bézier segments of at most 90 degrees. A quarter of radius 10 puts its
    // control points 5.5228 along the tangents. The arcn row runs 340 degrees down from 350, with
    // segments ending at 260, 170, 80 and 10, so the last one spans just 70.
    const OpCase cases[] = {
        {"quarter arc", "", [](PDF *p) { PDF_arc(p, 0, 0, 10, 0, 90); PDF_stroke(p); },
         "10 0 m\n10 5.5228 5.5228 10 0 10 c\nS\n"},
        {"full arc is four segments", "", [](PDF *p) { PDF_arc(p, 0, 0, 10, 0, 360); PDF_stroke(p); },
         "10 0 m\n10 5.5228 5.5228 10 0 10 c\n-5.5228 10 -10 5.5228 -10 0 c\n"
         "-10 -5.5228 -5.5228 -10 0 -10 c\n5.5228 -10 10 -5.5228 10 0 c\nS\n"},
        {"equal angles only move", "", [](PDF *p) { PDF_arc(p, 0, 0, 10, 45, 45); PDF_stroke(p); },
         "7.0711 7.0711 m\nS\n"},
        {"arc through 0 degrees", "", [](PDF *p) { PDF_arc(p, 0, 0, 10, 350, 10); PDF_stroke(p); },
         "9.8481 -1.7365 m\n10.0506 -0.5877 10.0506 0.5877 9.8481 1.7365 c\nS\n"},
        {"arcn the long way round", "", [](PDF *p) { PDF_arcn(p, 0, 0, 10, 350, 10); PDF_stroke(p); },
         "9.8481 -1.7365 m\n8.889 -7.1754 3.7025 -10.8071 -1.7365 -9.8481 c\n"
         "-7.1754 -8.889 -10.8071 -3.7025 -9.8481 1.7365 c\n"
         "-8.889 7.1754 -3.7025 10.8071 1.7365 9.8481 c\n"
         "5.8766 9.1181 9.1181 5.8766 9.8481 1.7365 c\nS\n"},
        {"no lineto when the path is at the start point", "",
         [](PDF *p) { PDF_moveto(p, 10, 0); PDF_arc(p, 0, 0, 10, 0, 90); PDF_stroke(p); },
         "10 0 m\n10 5.5228 5.5228 10 0 10 c\nS\n"},
        {"a lineto otherwise", "",
         [](PDF *p) { PDF_moveto(p, 0, 0); PDF_arc(p, 0, 0, 10, 0, 90); PDF_stroke(p); },
         "0 0 m\n10 0 l\n10 5.5228 5.5228 10 0 10 c\nS\n"},
        {"arc on a top-down page mirrors the angles", "topdown",
         [](PDF *p) { PDF_arc(p, 0, 0, 10, 0, 90); PDF_stroke(p); },
         "1 0 0 -1 0 842 cm\n10 0 m\n10 -5.5228 5.5228 -10 0 -10 c\nS\n"},
        {"ellipse", "", [](PDF *p) { PDF_ellipse(p, 0, 0, 20, 10); PDF_fill(p); },
         "20 0 m\n20 5.5228 11.0457 10 0 10 c\n-11.0457 10 -20 5.5228 -20 0 c\n"
         "-20 -5.5228 -11.0457 -10 0 -10 c\n11.0457 -10 20 -5.5228 20 0 c\nh\nf\n"},
        {"circle", "", [](PDF *p) { PDF_circle(p, 5, 5, 1); PDF_stroke(p); },
         "6 5 m\n6 5.5523 5.5523 6 5 6 c\n4.4477 6 4 5.5523 4 5 c\n4 4.4477 4.4477 4 5 4 c\n"
         "5.5523 4 6 4.4477 6 5 c\nh\nS\n"},
        {"circular arc through collinear points draws nothing", "",
         [](PDF *p) { PDF_moveto(p, 0, 0); PDF_circular_arc(p, 1, 1, 2, 2); PDF_stroke(p); },
         "0 0 m\nS\n"},
        {"circular arc outside a path is the full circle on the diameter", "",
         [](PDF *p) { PDF_circular_arc(p, 0, 0, 20, 0); PDF_stroke(p); },
         "20 0 m\n20 5.5228 15.5228 10 10 10 c\n4.4772 10 0 5.5228 0 0 c\n"
         "0 -5.5228 4.4772 -10 10 -10 c\n15.5228 -10 20 -5.5228 20 0 c\nh\nS\n"},
        {"circular arc from the current point", "",
         [](PDF *p) { PDF_moveto(p, 10, 0); PDF_circular_arc(p, 7.0710678, 7.0710678, 0, 10); PDF_stroke(p); },
         "10 0 m\n10 5.5228 5.5228 10 0 10 c\nS\n"},
        {"elliptical arc to the current point draws nothing", "",
         [](PDF *p) { PDF_moveto(p, 5, 5); PDF_elliptical_arc(p, 5, 5, 3, 3, ""); PDF_stroke(p); },
         "5 5 m\nS\n"},
        {"elliptical arc counter-clockwise", "",
         [](PDF *p) { PDF_moveto(p, 10, 0); PDF_elliptical_arc(p, 0, 10, 10, 10, ""); PDF_stroke(p); },
         "10 0 m\n10 5.5228 5.5228 10 0 10 c\nS\n"},
        {"elliptical arc clockwise takes the other side", "",
         [](PDF *p) {
             PDF_moveto(p, 10, 0);
             // Two circles of radius 10 pass through (10, 0) and (0, 10), centred on (0, 0) and
             // (10, 10). The default direction follows the first, clockwise the second, hence
             // control points at 10 - 5.5228 = 4.4772.
             PDF_elliptical_arc(p, 0, 10, 10, 10, "clockwise");
             PDF_stroke(p);
         },
         "10 0 m\n4.4772 0 0 4.4772 0 10 c\nS\n"},
    };
    CheckOps(cases);
}

// Reducing by repeated turns would take about 10^12 steps here.
TEST_F(GfxDraw, HugeArcAnglesAreReducedInOneStep)
{
    std::string content = Draw([&] {
        // 1e15 is below 2^53, so a double holds it exactly and the reduction has a definite
        // answer: 1e15 modulo 360 is 280.
        PDF_arc(p, 0, 0, 10, 1e15, 0);
        PDF_arcn(p, 0, 0, 10, -1e15, 1e15);
        PDF_arc(p, 0, 0, 10, 0, 1e15);
        PDF_endpath(p);
    });
    size_t curves = 0;
    // Stepping pos by one after a hit keeps find from returning the same operator again.
    for (size_t pos = 0; (pos = content.find(" c\n", pos)) != std::string::npos; ++pos)
        ++curves;
    // Three arcs of at most four segments each give 12. This is an upper bound only; a drawing
    // that raises an error is reported by Draw itself.
    EXPECT_LE(curves, 12u) << content;
    // more than one turn draws the circle once
    EXPECT_EQ(Draw([&] { PDF_arc(p, 0, 0, 10, 0, 360); PDF_stroke(p); }),
              Draw([&] { PDF_arc(p, 0, 0, 10, 0, 1080); PDF_stroke(p); }));
}

// DrawError runs each row in a new document without a file name and renews the library object
// afterwards, so an error in one row cannot affect the next.
TEST_F(GfxDraw, Errors)
{
    // The second column holds document options here, not page options as in OpCase. A null message
    // compares the number alone. In the radii row the end points lie 100 apart, while an ellipse
    // with radii of 1 spans no more than 2.
    const ErrCase cases[] = {
        {"lineto after stroke", "", [](PDF *p) { PDF_moveto(p, 0, 0); PDF_stroke(p); PDF_lineto(p, 1, 1); },
         2100, "Function must not be called in 'page' scope (it belongs in 'path' scope: call PDF_moveto first)"},
        {"fill without path", "", [](PDF *p) { PDF_fill(p); }, 2100,
         "Function must not be called in 'page' scope (it belongs in 'path' scope: call PDF_moveto first)"},
        {"moveto NaN", "", [](PDF *p) { PDF_moveto(p, NAN, 0); }, 1111,
         "Floating point parameter 'x' has bad value (not a number)"},
        {"rect height above 1e18", "", [](PDF *p) { PDF_rect(p, 0, 0, 1, 2e18); }, 1113, nullptr},
        {"curveto y3", "", [](PDF *p) { PDF_moveto(p, 0, 0); PDF_curveto(p, 1, 1, 2, 2, 3, INFINITY); },
         1108, "Floating-point parameter 'y3' has bad value inf"},
        {"circle radius 0", "", [](PDF *p) { PDF_circle(p, 0, 0, 0); }, 1107,
         "Floating point parameter 'r' has bad value 0.000000000000000 (minimum 0.000001)"},
        {"ellipse ry 0", "", [](PDF *p) { PDF_ellipse(p, 0, 0, 5, 0); }, 1107,
         "Floating point parameter 'ry' has bad value 0.000000000000000 (minimum 0.000001)"},
        {"arc alpha NaN", "", [](PDF *p) { PDF_arc(p, 0, 0, 1, NAN, 0); }, 1111,
         "Floating point parameter 'alpha' has bad value (not a number)"},
        {"elliptical arc radii too small", "",
         [](PDF *p) { PDF_moveto(p, 0, 0); PDF_elliptical_arc(p, 100, 0, 1, 1, ""); }, 1917,
         "Elliptical arc cannot be constructed (radii too small)"},
        {"elliptical arc outside a path", "", [](PDF *p) { PDF_elliptical_arc(p, 1, 1, 1, 1, ""); },
         2100, "Function must not be called in 'page' scope (it belongs in 'path' scope: call PDF_moveto first)"},
        {"elliptical arc bad option", "", [](PDF *p) { PDF_moveto(p, 0, 0); PDF_elliptical_arc(p, 1, 1, 1, 1, "xrotate=a"); },
         1412, "Option 'xrotate' has bad number value 'a'"},
    };
    CheckErrors(cases);
}

TEST_F(GfxDraw, RectifiedEllipticalArcReachesTheEndPoint)
{
    std::string content = Draw([&] {
        PDF_moveto(p, 0, 0);
        // Radii of 1 cannot bridge a distance of 100, and without rectify this raises error 1917.
        // With it the arc must still end exactly on the requested point.
        PDF_elliptical_arc(p, 100, 0, 1, 1, "rectify largearc");
        PDF_stroke(p);
    });
    // Draw returns "<error>", 7 characters, when a call raises an error, so this stops the test
    // there and on an empty page.
    ASSERT_GE(content.size(), 8u);
    EXPECT_NE(std::string::npos, content.find("100 0 c\nS\n")) << content;
}

TEST_F(GfxDraw, RectangleSides)
{
    const pdc_rectangle r = {0, 0, 10, 20};
    const struct
    {
        // Bits as the expected paths show them: 1 bottom, 2 right, 4 top, 8 left. For example, 5
        // is top plus bottom, two sides that do not touch and so need a moveto each.
        int mask;
        const char *content;
    } cases[] = {
        {15, "0 0 m\n10 0 l\n10 20 l\n0 20 l\n0 0 l\nS\n"},
        {9, "0 20 m\n0 0 l\n10 0 l\nS\n"}, // left and bottom: one run from the left side
        {5, "10 20 m\n0 20 l\n0 0 m\n10 0 l\nS\n"}, // the last run before the count is full
        {0, ""},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.mask);
        // Mask 0 must write nothing at all, not even a stroke operator. PageContent turns the
        // single newline qpdf writes for an empty stream into "", which makes this comparison
        // work.
        EXPECT_EQ(c.content, Draw([&] { pdf_draw_rect_sides(p, &r, c.mask); }));
    }
    // Both helpers leave no path open: the border is stroked, and the clip ends its path with n
    // under the nonzero rule.
    EXPECT_EQ("1 2 3 4 re\nS\n1 2 3 4 re\nW n\n", Draw([&] {
                  pdf_draw_border_rect(p, 1, 2, 3, 4);
                  pdf_clip_rect(p, 1, 2, 3, 4);
              }));
}

} // namespace
} // namespace vtest
