// Paths in the open content stream: segments, rectangles, painting and clipping, arcs,
// circles and ellipses as Bezier curves, and rectangle outlines for other subsystems.
#include "graphics/pdf_gstate.h"

#include <math.h>
#include <string.h>

#include "document/pdf_document.h"
#include "options/pdc_optlist.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_text.h"

// ---- the path scope -----------------------------------------------------------------------------

void pdf_begin_path(PDF *p)
{
    // A path that is already open simply continues: a second moveto or rect adds a subpath, and
    // the steps below run once per path.
    if (pdf_get_state(p) == pdf_state_path)
        return;
    // The text object is closed before the path scope opens, because PDF allows no path operators
    // between BT and ET.
    pdf_tagged_check_content(p, pdf_content_path, "pdf_begin_path");
    pdf_end_text(p);
    pdf_tagged_begin_path(p);
    pdf_push_state(p, pdf_state_path);
}

// Leaves the path scope and puts the current point back to the origin, since PDF keeps no current
// point once a path is painted. The start point stays as it was; the next move_to or pdf__rect
// overwrites it.
void pdf_end_path(PDF *p)
{
    pdf_pop_state(p);
    pdf_gstate *gs = pdf_current_gstate(p);
    gs->x = 0;
    gs->y = 0;
}

// ---- segments -----------------------------------------------------------------------------------

static void check_xy(pdc_core *pdc, const char *xname, double x, const char *yname, double y)
{
    pdc_check_pdf_number(pdc, xname, x);
    pdc_check_pdf_number(pdc, yname, y);
}

// A point of the path for the element box of tagged content and the ink of the stream.
static void add_point(PDF *p, double x, double y)
{
    pdf_tagged_add_path_point(p, x, y);
    pdf_ink_add_point(p, x, y);
}

// Writes the move without the number tests.
static void move_to(PDF *p, double x, double y)
{
    pdf_gstate *gs = pdf_current_gstate(p);
    pdf_begin_path(p);
    // The start of the subpath is kept beside the current point because pdf__closepath has to
    // return to it.
    gs->x = gs->startx = x;
    gs->y = gs->starty = y;
    const double v[] = {x, y};
    pdc_put_operands(p->out, v, 2, "m");
    add_point(p, x, y);
}

// Relies on its callers for the number tests and for an open path; it neither checks the scope nor
// opens one.
static void line_to(PDF *p, double x, double y)
{
    pdf_gstate *gs = pdf_current_gstate(p);
    const double v[] = {x, y};
    pdc_put_operands(p->out, v, 2, "l");
    add_point(p, x, y);
    gs->x = x;
    gs->y = y;
}

// The tolerance holds for each axis on its own, so two points match when they lie in a tiny square
// around each other.
static bool same_point(double x1, double y1, double x2, double y2)
{
    return fabs(x1 - x2) < 1e-6 && fabs(y1 - y2) < 1e-6;
}

// Picks the shortest Bezier operator. From (0,0) with controls (0,0) and (5,10) and end (10,10),
// the first control equals the current point, so "v" is written with 5 10 10 10. If the second
// control equals the end, "y" drops it instead; when both match, "v" wins.
static void curve_to(PDF *p, double x1, double y1, double x2, double y2, double x3, double y3)
{
    pdf_gstate *gs = pdf_current_gstate(p);
    if (same_point(x1, y1, gs->x, gs->y))
    {
        const double v[] = {x2, y2, x3, y3};
        pdc_put_operands(p->out, v, 4, "v");
    }
    else if (same_point(x2, y2, x3, y3))
    {
        const double v[] = {x1, y1, x3, y3};
        pdc_put_operands(p->out, v, 4, "y");
    }
    else
    {
        const double v[] = {x1, y1, x2, y2, x3, y3};
        pdc_put_operands(p->out, v, 6, "c");
    }
    // the control points bound the curve
    add_point(p, x1, y1);
    add_point(p, x2, y2);
    add_point(p, x3, y3);
    // The current point moves only now, because the choice of operator above compares against the
    // old one.
    gs->x = x3;
    gs->y = y3;
}

void pdf__moveto(PDF *p, double x, double y)
{
    check_xy(p->pdc, "x", x, "y", y);
    move_to(p, x, y);
}

// The offsets are tested first, and the sum again in pdf__moveto, since two numbers in range can
// add up to one outside it. At (100,50), offsets 10 and -20 move to (110,30).
void pdf__rmoveto(PDF *p, double dx, double dy)
{
    check_xy(p->pdc, "x", dx, "y", dy);
    const pdf_gstate *gs = pdf_current_gstate(p);
    pdf__moveto(p, gs->x + dx, gs->y + dy);
}

void pdf__lineto(PDF *p, double x, double y)
{
    check_xy(p->pdc, "x", x, "y", y);
    line_to(p, x, y);
}

// Works like pdf__rmoveto: the line ends at the current point plus the offsets, and pdf__lineto
// tests the sum.
void pdf__rlineto(PDF *p, double dx, double dy)
{
    check_xy(p->pdc, "x", dx, "y", dy);
    const pdf_gstate *gs = pdf_current_gstate(p);
    pdf__lineto(p, gs->x + dx, gs->y + dy);
}

static void check_curve(pdc_core *pdc, double x1, double y1, double x2, double y2, double x3,
                        double y3)
{
    check_xy(pdc, "x1", x1, "y1", y1);
    check_xy(pdc, "x2", x2, "y2", y2);
    check_xy(pdc, "x3", x3, "y3", y3);
}

void pdf__curveto(PDF *p, double x1, double y1, double x2, double y2, double x3, double y3)
{
    check_curve(p->pdc, x1, y1, x2, y2, x3, y3);
    curve_to(p, x1, y1, x2, y2, x3, y3);
}

// All three offsets count from the current point before the curve, not from one another. At
// (10,10), the offsets (0,5), (5,5), (10,0) give the points (10,15), (15,15), (20,10).
void pdf__rcurveto(PDF *p, double x1, double y1, double x2, double y2, double x3, double y3)
{
    check_curve(p->pdc, x1, y1, x2, y2, x3, y3);
    const pdf_gstate *gs = pdf_current_gstate(p);
    double cx = gs->x, cy = gs->y;
    pdf__curveto(p, cx + x1, cy + y1, cx + x2, cy + y2, cx + x3, cy + y3);
}

void pdf__rect(PDF *p, double x, double y, double width, double height)
{
    pdc_core *pdc = p->pdc;
    check_xy(pdc, "x", x, "y", y);
    check_xy(pdc, "width", width, "height", height);
    pdf_gstate *gs = pdf_current_gstate(p);
    // In PDF the "re" operator leaves the current point at the corner it was given, so both the
    // current point and the subpath start are set to it.
    gs->x = gs->startx = x;
    gs->y = gs->starty = y;
    pdf_begin_path(p);
    // The height follows the page's y direction. With a direction of -1, y 100 and height 50, the
    // file gets -50 and the opposite edge lies at 50. v[3] keeps this signed height for the
    // corners below.
    const double v[] = {x, y, width, pdf_get_ydirection(p) * height};
    pdc_put_operands(p->out, v, 4, "re");
    pdf_tagged_add_path_point(p, x, y);
    pdf_tagged_add_path_point(p, x + width, y + v[3]);
    // all four corners: the matrix may turn the rectangle
    pdf_ink_add_point(p, x, y);
    pdf_ink_add_point(p, x + width, y);
    pdf_ink_add_point(p, x, y + v[3]);
    pdf_ink_add_point(p, x + width, y + v[3]);
}

// Closing moves the current point back to the subpath start. After a move to (10,10), a line to
// (50,10) and a close, a relative line of (0,5) therefore ends at (10,15).
void pdf__closepath(PDF *p)
{
    pdf_gstate *gs = pdf_current_gstate(p);
    pdc_puts(p->out, "h\n");
    gs->x = gs->startx;
    gs->y = gs->starty;
}

// ---- painting and clipping -----------------------------------------------------------------------

static void paint(PDF *p, const char *op)
{
    // The operator string must end in a newline with at least one character before it, because the
    // test below reads that character: "f*\n" yields '*' and counts as painted, "W* n\n" yields
    // 'n' and does not.
    pdc_puts(p->out, op);
    // what only clips or ends the path shows nothing of the element
    bool painted = op[strlen(op) - 2] != 'n';
    pdf_tagged_end_path(p, painted);
    // The first letter tells whether the path is stroked: S, s, B and b stroke, while f, W and n
    // do not.
    pdf_ink_end_path(p, painted, strchr("SsBb", op[0]) != nullptr);
    // The scope ends last, so the tagging and ink calls above still run with the path open and its
    // current point in place.
    pdf_end_path(p);
}

// The fill rule as painting uses it: "default" is the PDF default, nonzero winding.
static bool evenodd(int rule)
{
    // Every value other than 1, including -1, selects nonzero winding.
    return rule == 1;
}

void pdf__endpath(PDF *p)
{
    paint(p, "n\n");
}

void pdf__stroke(PDF *p)
{
    paint(p, "S\n");
}

// The "s" operator closes the subpath by itself, so no separate "h" is written.
void pdf__closepath_stroke(PDF *p)
{
    paint(p, "s\n");
}

void pdf__fill(PDF *p)
{
    paint(p, evenodd(pdf_current_ppt(p)->fillrule) ? "f*\n" : "f\n");
}

void pdf__fill_stroke(PDF *p)
{
    paint(p, evenodd(pdf_current_ppt(p)->fillrule) ? "B*\n" : "B\n");
}

void pdf__closepath_fill_stroke(PDF *p)
{
    paint(p, evenodd(pdf_current_ppt(p)->fillrule) ? "b*\n" : "b\n");
}

// "W" only marks the path as a clip; PDF applies it when the following operator ends the path,
// which is why "n" comes along. The rule is a parameter, so a caller can clip by one other than
// the current settings.
void pdf_write_clip_operator(PDF *p, int rule)
{
    paint(p, evenodd(rule) ? "W* n\n" : "W n\n");
}

void pdf__clip(PDF *p)
{
    const pdf_ppt *ppt = pdf_current_ppt(p);
    // A clip rule of -1 means that none is set on its own and the fill rule decides: with cliprule
    // -1 and fillrule 1 the result is "W* n".
    pdf_write_clip_operator(p, ppt->cliprule == -1 ? ppt->fillrule : ppt->cliprule);
}

// ---- arcs ---------------------------------------------------------------------------------------

static void draw_arc_segment(PDF *p, double x, double y, double r, double a1, double a2)
{
    // The curve is computed around the origin and then shifted to the centre. It yields two
    // control points and the end but no start, so the current point must already lie at angle a1.
    pdc_vector pts[3];
    pdc_arc_to_bezier(pts, r, r, 0.0, a1 * PDC_DEG2RAD, a2 * PDC_DEG2RAD);
    curve_to(p, x + pts[0].x, y + pts[0].y, x + pts[1].x, y + pts[1].y, x + pts[2].x,
             y + pts[2].y);
}

// The sweep of an arc in degrees, 0 up to one full turn: a negative difference is taken
// modulo 360 in one step (adding 360 until it turns positive would loop for as long as
// the angles are apart), and more than one turn draws the circle once.
static double arc_sweep(double d)
{
    // A difference of -90 becomes 270, and so does -450. A difference of -720 leaves 0, for which
    // pdf_draw_arc adds no curve, whereas 450 is cut to 360.
    if (d < 0)
    {
        d = fmod(d, 360.0);
        if (d < 0)
            d += 360.0;
    }
    return d > 360.0 ? 360.0 : d;
}

// Angles are in degrees, and a positive direction draws with increasing angle. From 0 to 90 with
// direction 1 the sweep is 90; with direction -1 the difference is -90 and the arc takes the other
// way round, 270 degrees.
void pdf_draw_arc(PDF *p, double x, double y, double r, double alpha, double beta,
                  double direction)
{
    // The sweep is taken before alpha is normalised, because changing alpha alone would change the
    // difference to beta.
    double sweep = arc_sweep(direction > 0 ? beta - alpha : alpha - beta);
    // ordinary angles stay as given, so that their curves print exactly as before
    if (alpha < -360.0 || alpha > 360.0)
        alpha = pdc_normalize_degrees(alpha);
    double sx = x + r * cos(alpha * PDC_DEG2RAD);
    double sy = y + r * sin(alpha * PDC_DEG2RAD);
    if (pdf_get_state(p) == pdf_state_path)
    {
        // In an open path the arc is joined by a straight line, left out when the current point
        // already lies at the arc's start. Otherwise a move opens the path.
        const pdf_gstate *gs = pdf_current_gstate(p);
        if (!same_point(gs->x, gs->y, sx, sy))
            line_to(p, sx, sy);
    }
    else
    {
        move_to(p, sx, sy);
    }
    if (sweep < 1e-6)
        return;
    double step = direction > 0 ? 90.0 : -90.0;
    // Each curve covers at most a quarter turn. A sweep of 200 gives two quarters and a rest of
    // 20; a sweep of 360 gives three here, and the last 90 is drawn after the loop.
    while (sweep > 90)
    {
        draw_arc_segment(p, x, y, r, alpha, alpha + step);
        alpha += step;
        sweep -= 90;
    }
    if (sweep >= 1e-6)
        draw_arc_segment(p, x, y, r, alpha, direction > 0 ? alpha + sweep : alpha - sweep);
}

static void check_arc(pdc_core *pdc, double x, double y, double r, double alpha, double beta)
{
    check_xy(pdc, "x", x, "y", y);
    // A zero or negative radius is refused, while the angles have no range limit here;
    // pdf_draw_arc reduces large ones.
    pdc_check_number_limits(pdc, "r", r, 1e-6, pdc_writable_max(pdc));
    pdc_check_number(pdc, "alpha", alpha);
    pdc_check_number(pdc, "beta", beta);
}

void pdf__arc(PDF *p, double x, double y, double r, double alpha, double beta)
{
    check_arc(p->pdc, x, y, r, alpha, beta);
    // On a page with y direction -1 both the angles and the turning direction are mirrored. An arc
    // from 0 to 90 becomes 0 to -90 with direction -1, so its sweep is still 90.
    double ydir = pdf_get_ydirection(p);
    pdf_draw_arc(p, x, y, r, ydir * alpha, ydir * beta, ydir);
}

void pdf__arcn(PDF *p, double x, double y, double r, double alpha, double beta)
{
    check_arc(p->pdc, x, y, r, alpha, beta);
    double ydir = pdf_get_ydirection(p);
    // Same angles as in pdf__arc with the direction reversed: from 0 to 90 this covers the
    // remaining 270 degrees.
    pdf_draw_arc(p, x, y, r, ydir * alpha, ydir * beta, -ydir);
}

void pdf__circular_arc(PDF *p, double x1, double y1, double x2, double y2)
{
    pdc_core *pdc = p->pdc;
    check_xy(pdc, "x1", x1, "y1", y1);
    check_xy(pdc, "x2", x2, "y2", y2);
    // With no path open there is no current point to start from, so the start coincides with the
    // end point.
    pdc_vector start = {x2, y2};
    if (pdf_get_state(p) == pdf_state_path)
    {
        const pdf_gstate *gs = pdf_current_gstate(p);
        start.x = gs->x;
        start.y = gs->y;
    }
    const pdc_vector end = {x2, y2};
    const pdc_vector mid = {x1, y1};
    pdc_circle_arc arc;
    // If no arc can be built from the three points, nothing is written and the path stays as it
    // was.
    if (!pdc_circular_arc_points(&start, &end, &mid, &arc))
        return;
    // Equal angles stand for a full circle here. pdf_draw_arc would see a sweep of zero and add no
    // curve, so the circle is drawn as a subpath of its own.
    if (fabs(arc.end_angle - arc.start_angle) < 1e-6)
    {
        pdf__circle(p, arc.centre.x, arc.centre.y, arc.radius);
        return;
    }
    // Mirroring the angles for a top-down page and mirroring them back in the arc call
    // cancel out: the points are given in the content's own coordinates.
    pdf_draw_arc(p, arc.centre.x, arc.centre.y, arc.radius, arc.start_angle * PDC_RAD2DEG,
                 arc.end_angle * PDC_RAD2DEG, arc.sweep > 0 ? 1.0 : -1.0);
}

// ---- ellipses and elliptical arcs ----------------------------------------------------------------

void pdf_draw_ellipse(PDF *p, const pdc_matrix *M, double x, double y, double rx, double ry)
{
    // The move goes to the transformed rightmost point of the ellipse, and the curves follow on
    // from there. The path is left open for the caller to paint.
    pdc_vector s = pdc_transform_xy(M, x + rx, y);
    move_to(p, s.x, s.y);
    pdc_bezier_set set;
    pdc_ellipse_to_bezier(&set, M, x, y, rx, ry);
    for (int i = 0; i < set.n; ++i)
        curve_to(p, set.seg[i][0].x, set.seg[i][0].y, set.seg[i][1].x, set.seg[i][1].y,
                 set.seg[i][2].x, set.seg[i][2].y);
    pdf__closepath(p);
}

void pdf__circle(PDF *p, double x, double y, double r)
{
    check_xy(p->pdc, "x", x, "y", y);
    pdc_check_number_limits(p->pdc, "r", r, 1e-6, pdc_writable_max(p->pdc));
    pdf_draw_ellipse(p, nullptr, x, y, r, r);
}

void pdf__ellipse(PDF *p, double x, double y, double rx, double ry)
{
    check_xy(p->pdc, "x", x, "y", y);
    pdc_check_number_limits(p->pdc, "rx", rx, 1e-6, pdc_writable_max(p->pdc));
    pdc_check_number_limits(p->pdc, "ry", ry, 1e-6, pdc_writable_max(p->pdc));
    pdf_draw_ellipse(p, nullptr, x, y, rx, ry);
}

// Writes curves but no move, so the start passed in has to be the current point of an open path.
void pdf_draw_elliptical_arc(PDF *p, const pdc_matrix *M, const pdc_vector *start,
                             const pdc_vector *end, double rx, double ry, double xrotate,
                             int largearc, int clockwise, int rectify)
{
    pdc_bezier_set set;
    int code = pdc_elliptical_arc_to_bezier(&set, M, start, end, rx, ry, xrotate, largearc,
                                            clockwise, rectify);
    // This code only warns and leaves the path unchanged; any other nonzero code is raised as an
    // error.
    if (code == 1919)
    {
        pdc_warning(p->pdc, 1919, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    if (code != 0)
    {
        pdc_error(p->pdc, code, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    for (int i = 0; i < set.n; ++i)
        curve_to(p, set.seg[i][0].x, set.seg[i][0].y, set.seg[i][1].x, set.seg[i][1].y,
                 set.seg[i][2].x, set.seg[i][2].y);
}

static constexpr pdc_option_def elliarc_options[] = {
    {"xrotate", pdc_scalarlist, 0, 1, 1, -1e18, 1e18, nullptr, 0},
    {"largearc", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"clockwise", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"rectify", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(elliarc_options));

void pdf__elliptical_arc(PDF *p, double x, double y, double rx, double ry, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    check_xy(pdc, "x", x, "y", y);
    pdc_check_number_limits(pdc, "rx", rx, 1e-6, pdc_writable_max(pdc));
    // Unlike rx, ry may be exactly zero.
    pdc_check_number_limits(pdc, "ry", ry, 0.0, pdc_writable_max(pdc));
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, elliarc_options, pdc_true);
    double xrotate = 0;
    pdc_bool largearc = pdc_false, clockwise = pdc_false, rectify = pdc_false;
    pdc_get_optvalues("xrotate", r, &xrotate, nullptr);
    pdc_get_optvalues("largearc", r, &largearc, nullptr);
    pdc_get_optvalues("clockwise", r, &clockwise, nullptr);
    pdc_get_optvalues("rectify", r, &rectify, nullptr);
    double ydir = pdf_get_ydirection(p);
    xrotate = ydir * pdc_normalize_degrees(xrotate) * PDC_DEG2RAD;
    // the construction counts the turning direction with y pointing down
    if (ydir > 0)
        clockwise = !clockwise;
    const pdf_gstate *gs = pdf_current_gstate(p);
    const pdc_vector start = {gs->x, gs->y};
    const pdc_vector end = {x, y};
    pdf_draw_elliptical_arc(p, nullptr, &start, &end, rx, ry, xrotate, largearc, clockwise,
                            rectify);
}

// ---- rectangle outlines --------------------------------------------------------------------------

void pdf_draw_rect_sides(PDF *p, const pdc_rectangle *rect, int mask)
{
    // Side i runs from pts[i] to the next corner and is chosen by bit i of the mask. Neighbouring
    // sides share one subpath, so their corner gets a line join instead of two caps.
    pdc_vector pts[4];
    int start = 0;
    int n = pdc_rect_sides(rect, mask, pts, &start);
    // Without a side no path was opened, so there is nothing that a stroke could end.
    if (n == 0)
        return;
    // The order runs past side 3 so that a walk can cross the first corner: with mask 9 and a
    // start of 3 it visits 3, then 0, and needs a single move.
    static const int order[6] = {0, 1, 2, 3, 0, 1};
    int drawn = 0;
    bool previous = false;
    for (int k = start; k < 6 && drawn < n; ++k)
    {
        int side = order[k];
        if (!(mask & (1 << side)))
        {
            previous = false;
            continue;
        }
        if (!previous)
            move_to(p, pts[side].x, pts[side].y);
        const pdc_vector &to = pts[(side + 1) % 4];
        line_to(p, to.x, to.y);
        previous = true;
        ++drawn;
    }
    pdf__stroke(p);
}

// Borders and clips are decoration: in tagged documents a Layout artifact holds them, so
// they never count as content of the active item.
static void layout_rect(PDF *p, double x, double y, double width, double height, bool clip)
{
    // the artifact's box goes into its property list, written when it begins
    pdc_rectangle r;
    // The height gets the same sign as in pdf__rect, so that the artifact's box matches the
    // rectangle drawn.
    pdc_rect_init(&r, x, y, x + width, y + pdf_get_ydirection(p) * height);
    int art = pdf_tagged_begin_layout_artifact(p, &r);
    pdf__rect(p, x, y, width, height);
    if (clip)
        pdf__clip(p);
    else
        pdf__stroke(p);
    // A negative value means that no artifact was begun, and so there is none to end.
    if (art >= 0)
        pdf__end_item(p, art);
}

void pdf_draw_border_rect(PDF *p, double x, double y, double width, double height)
{
    layout_rect(p, x, y, width, height, false);
}

// The clip becomes part of the graphics state and can only shrink, so a caller who needs the old
// area back must put a save and restore around it.
void pdf_clip_rect(PDF *p, double x, double y, double width, double height)
{
    layout_rect(p, x, y, width, height, true);
}
