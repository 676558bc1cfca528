// The basic shapes of SVG (rect, circle, ellipse, line, polyline, polygon, path): their boxes
// in the pre-pass, their outlines and painting in the processing pass, and the paint decision
// that SVG glyphs share.
#include "vecgra/pdf_svg_paint.h"
#include "vecgra/pdf_svg_markimg.h"

#include <limits.h>
#include <math.h>

#include "core/pdc_logg.h"
#include "document/pdf_document.h"
#include "graphics/pdf_gstate.h"
#include "svg/svg_values.h"

namespace
{

// Processing modes of outlines.
constexpr int M_BBOX = 1, M_CLIP = 2, M_DRAW = 3, M_VERTICES = 5;

// A length attribute of the element in user units, 0 when absent.
double length_of(pdf_svg_context *ctx, node_pe *st, const char *name, int direction)
{
    return pdf_svg_value_length(ctx, st, pdf_svg_elem_attr(st, name), direction, 0.0);
}

// Four lengths, of the attributes named, alternately horizontal and vertical.
void hv_lengths(pdf_svg_context *ctx, node_pe *st, const char *const names[4], double *out[4])
{
    // Even entries are measured horizontally and odd ones vertically, so both arrays must keep
    // that order: in x, y, width, height the width at index 2 is horizontal and the height at
    // index 3 vertical.
    for (int i = 0; i < 4; ++i)
        *out[i] = length_of(ctx, st, names[i], i % 2 == 0 ? PDF_SVG_HORIZONTAL : PDF_SVG_VERTICAL);
}

bool visible(const node_pe *st)
{
    // Anything other than the keyword visible counts as not visible, so hidden and collapse are
    // treated alike.
    return st->pr.visibility == SVG_KW_VISIBLE;
}

// The log prefix of a shape's line: clip, notpaint, visible, unvisible.
const char *state_word(const pdf_svg_context *ctx, const node_pe *st)
{
    // The tests run from the strongest state to the weakest: a hidden shape inside a clip path is
    // logged as "clip ", not as "unvisible ".
    if (ctx->cliplevel > 0)
        return "clip ";
    if (ctx->clipmark)
        return "notpaint ";
    return visible(st) ? "" : "unvisible ";
}

pdc_vector point(double x, double y)
{
    pdc_vector v = {x, y};
    return v;
}

// Moves and lines of an outline, through the clip matrix in clip mode.
void move_to(node_pe *st, PDF *p, int mode, double x, double y)
{
    // Outside clip mode a null matrix goes in and the point keeps its user coordinates. line_to
    // must choose its matrix the same way, or one outline would mix two coordinate systems.
    pdc_vector v = pdc_transform_xy(mode == M_CLIP ? &st->pr.cliptrafo : nullptr, x, y);
    pdf__moveto(p, v.x, v.y);
}

void line_to(node_pe *st, PDF *p, int mode, double x, double y)
{
    pdc_vector v = pdc_transform_xy(mode == M_CLIP ? &st->pr.cliptrafo : nullptr, x, y);
    pdf__lineto(p, v.x, v.y);
}

// The outline of a visible shape in a clip path. A clip path that also holds text is drawn
// as a soft mask: there each outline is filled at once, with its own clip rule.
template <typename F>
void clip_outline(pdf_svg_context *ctx, node_pe *st, F &&outline)
{
    // A shape that is not visible adds nothing to the clip path.
    if (!visible(st))
        return;
    outline();
    // The fill needs an open path. An outline that constructed nothing, such as path data without
    // usable points, leaves the scope unchanged and is passed over here.
    if (ctx->clipfill && pdf_check_scope(ctx->p, pdf_state_path, pdc_false))
    {
        pdf_set_fillrule(ctx->p, nullptr, pdf_svg_get_fillrule(st->pr.cliprule));
        pdf__fill(ctx->p);
    }
}

// Applies the extended graphics state a paint carries.
void apply_gstate(pdf_svg_context *ctx, int handle)
{
    // A negative handle means that the paint has no extended graphics state.
    if (handle >= 0)
        pdf__set_gstate(ctx->p, handle);
}

// The painting protocol of the shapes: `outline` draws the shape's path (twice when fill and
// stroke are painted apart). The decision counts `n` vertices, the paint operation `paint_n`
// (a polygon on one straight line is only stroked).
template <typename F>
void paint_shape(pdf_svg_context *ctx, node_pe *st, int n, int paint_n, F &&outline)
{
    const pdf_svg_props *pr = &st->pr;
    // The mode is 0 for nothing to paint, 1 for a single paint operation and 2 for fill and stroke
    // apart. It is asked for once per shape because the call also writes the shape's log line.
    int mode = pdf_svg_get_paintmode(ctx, st, n);
    if (mode == 0)
        return;
    // When fill and stroke are painted together in this mode, neither carries a graphics state,
    // because pdf_svg_get_paintmode answers 2 as soon as one of them does.
    if (mode == 1)
    {
        // an extended graphics state set here ends with the element's own restore
        apply_gstate(ctx, pr->fillgstate >= 0 ? pr->fillgstate : pr->strokegstate);
        outline();
        pdf_svg_paint_path(ctx, st, 3, paint_n);
        return;
    }
    // fill, then stroke, each inside its own save level when it carries a graphics state
    for (int what = 1; what <= 2; ++what)
    {
        // The values 1 and 2 are also the bits pdf_svg_paint_path tests, so this loop asks for the
        // fill first and the stroke second, while the 3 used in mode 1 asks for both at once.
        int gstate = what == 1 ? pr->fillgstate : pr->strokegstate;
        // Without its own save level the fill's state would still be in force for the stroke. With
        // fillgstate 4 and strokegstate -1 the fill is saved, painted and restored, and the stroke
        // then runs with no save at all.
        if (gstate >= 0)
        {
            pdf_svg_save(ctx->vecgra);
            apply_gstate(ctx, gstate);
        }
        // Painting a path in PDF also uses it up, so the outline has to be constructed again for
        // the stroke. The callback must therefore give the same path on both calls.
        outline();
        pdf_svg_paint_path(ctx, st, what, paint_n);
        if (gstate >= 0)
            pdf_svg_restore(ctx->vecgra);
    }
}

// ---- rect ------------------------------------------------------------------------------------

struct rect_geom
{
    // After get_rect the radii are either both exactly 0 or both at least 1e-6, and no larger than
    // half the side they belong to. Width and height are not checked there, so the callers reject
    // sizes up to 1e-6 themselves.
    double x, y, w, h, rx, ry;
};

rect_geom get_rect(pdf_svg_context *ctx, node_pe *st, const char *prefix)
{
    static const char *const names[4] = {"x", "y", "width", "height"};
    rect_geom r;
    double *out[4] = {&r.x, &r.y, &r.w, &r.h};
    hv_lengths(ctx, st, names, out);
    const svg_an *rx = pdf_svg_elem_attr(st, "rx"), *ry = pdf_svg_elem_attr(st, "ry");
    // Whether a radius was given is passed apart from its value, since an absent attribute also
    // reads as 0.0. The two cases differ: rx="0" squares the corners, while a missing rx takes
    // over the value of ry.
    pdf_svg_settle_radii(r.w, r.h, rx != nullptr,
                         pdf_svg_value_length(ctx, st, rx, PDF_SVG_HORIZONTAL, 0.0),
                         ry != nullptr, pdf_svg_value_length(ctx, st, ry, PDF_SVG_VERTICAL, 0.0),
                         &r.rx, &r.ry);
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core,
                 "\t\t\t%srect: x=%g, y=%g, width=%g, height=%g, rx=%g, ry=%g, clip_level=%d\n",
                 prefix, r.x, r.y, r.w, r.h, r.rx, r.ry, ctx->cliplevel);
    return r;
}

// The tangent points of the rounded outline, from the top left going clockwise on the page.
void roundrect_points(const rect_geom &r, pdc_vector pt[8])
{
    // Straight edges run from points 0 to 1, 2 to 3, 4 to 5 and 6 to 7, with the corner arcs
    // between them. For x=0, y=0, w=100, h=50, rx=10, ry=5 the points are (10,0), (90,0), (100,5),
    // (100,45), (90,50), (10,50), (0,45) and (0,5).
    pt[0] = point(r.x + r.rx, r.y);
    pt[1] = point(r.x + r.w - r.rx, r.y);
    pt[2] = point(r.x + r.w, r.y + r.ry);
    pt[3] = point(r.x + r.w, r.y + r.h - r.ry);
    pt[4] = point(r.x + r.w - r.rx, r.y + r.h);
    pt[5] = point(r.x + r.rx, r.y + r.h);
    pt[6] = point(r.x, r.y + r.h - r.ry);
    pt[7] = point(r.x, r.y + r.ry);
}

void draw_rect(pdf_svg_context *ctx, node_pe *st, const rect_geom &r, int mode)
{
    PDF *p = ctx->p;
    // Comparing with exact zero is sound here because pdf_svg_settle_radii stores a literal 0.0 in
    // both radii for square corners.
    if (r.rx == 0 && r.ry == 0)
    {
        if (mode == M_DRAW)
        {
            // top-down content turns the height round once more
            pdf__rect(p, r.x, r.y, r.w, r.h * pdf_get_ydirection(p));
            return;
        }
        // In a clip path the corners go through the clip matrix one by one. The matrix may rotate
        // or skew the shape, and the PDF rectangle operator can only describe sides parallel to
        // the axes.
        move_to(st, p, mode, r.x, r.y);
        line_to(st, p, mode, r.x + r.w, r.y);
        line_to(st, p, mode, r.x + r.w, r.y + r.h);
        line_to(st, p, mode, r.x, r.y + r.h);
        pdf__closepath(p);
        return;
    }
    const pdc_matrix *M = mode == M_CLIP ? &st->pr.cliptrafo : nullptr;
    pdc_vector pt[8];
    roundrect_points(r, pt);
    move_to(st, p, mode, pt[0].x, pt[0].y);
    // Odd points end a straight edge and start an arc. The last round has i = 7, where (7 + 1) % 8
    // leads the arc back to point 0, so the outline meets its start before it is closed.
    for (int i = 1; i < 8; i += 2)
    {
        line_to(st, p, mode, pt[i].x, pt[i].y);
        pdf_draw_elliptical_arc(p, M, &pt[i], &pt[(i + 1) % 8], r.rx, r.ry, 0.0, 0, 1, 1);
    }
    pdf__closepath(p);
}

// ---- circle, ellipse, line ------------------------------------------------------------------

struct ellipse_geom
{
    double cx, cy, rx, ry;
};

ellipse_geom get_ellipse(pdf_svg_context *ctx, node_pe *st, int type, const char *prefix)
{
    ellipse_geom e;
    e.cx = length_of(ctx, st, "cx", PDF_SVG_HORIZONTAL);
    e.cy = length_of(ctx, st, "cy", PDF_SVG_VERTICAL);
    if (type == SVG_T_CIRCLE)
    {
        // A circle is kept as an ellipse with equal radii, so the box, clip and size checks need
        // no separate case for it.
        e.rx = e.ry = length_of(ctx, st, "r", PDF_SVG_OTHER);
        if (ctx->loglevel >= 3)
            pdc_logg(ctx->core, "\t\t\t%scircle: cx=%g, cy=%g, r=%g\n", prefix, e.cx, e.cy,
                     e.rx);
    }
    else
    {
        e.rx = length_of(ctx, st, "rx", PDF_SVG_OTHER);
        e.ry = length_of(ctx, st, "ry", PDF_SVG_OTHER);
        if (ctx->loglevel >= 3)
            pdc_logg(ctx->core, "\t\t\t%sellipse: cx=%g, cy=%g, rx=%g, ry=%g\n", prefix, e.cx,
                     e.cy, e.rx, e.ry);
    }
    return e;
}

void epp_ellipse(pdf_svg_context *ctx, node_pe *st, int type)
{
    ellipse_geom e = get_ellipse(ctx, st, type, "pre ");
    // Zero and negative radii give no box. epr_ellipse uses the same limit, so an ellipse that is
    // not drawn does not enlarge the graphic either.
    if (e.rx <= 1e-6 || e.ry <= 1e-6)
        return;
    // The curves begin at the rightmost point, and a Bézier set has to be paired with the point it
    // starts from. For cx=50, cy=40, rx=20 that is (70,40).
    pdc_vector start = point(e.cx + e.rx, e.cy);
    pdc_bezier_set set;
    pdc_ellipse_to_bezier(&set, nullptr, e.cx, e.cy, e.rx, e.ry);
    pdf_svg_bbox_add_point(ctx, start.x, start.y);
    pdf_svg_bbox_add_curves(ctx, &start, &set);
}

void epr_ellipse(pdf_svg_context *ctx, node_pe *st, int type)
{
    ellipse_geom e = get_ellipse(ctx, st, type, "");
    // The geometry is read before this test, so its log line appears even when output is off.
    if (!ctx->output || e.rx <= 1e-6 || e.ry <= 1e-6)
        return;
    if (ctx->cliplevel > 0)
    {
        clip_outline(ctx, st,
                     [&] { pdf_draw_ellipse(ctx->p, &st->pr.cliptrafo, e.cx, e.cy, e.rx, e.ry); });
        return;
    }
    // An ellipse has no vertices to count. The 3 stands in for them because it is the smallest
    // number that the paint decision and pdf_svg_paint_path accept for a fill.
    paint_shape(ctx, st, 3, 3, [&] {
        if (type == SVG_T_CIRCLE)
            pdf__circle(ctx->p, e.cx, e.cy, e.rx);
        else
            pdf__ellipse(ctx->p, e.cx, e.cy, e.rx, e.ry);
    });
}

struct line_geom
{
    double x1, y1, x2, y2;
};

line_geom get_line(pdf_svg_context *ctx, node_pe *st, const char *prefix)
{
    static const char *const names[4] = {"x1", "y1", "x2", "y2"};
    line_geom l;
    double *out[4] = {&l.x1, &l.y1, &l.x2, &l.y2};
    hv_lengths(ctx, st, names, out);
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\t%sline: x1=%g, y1=%g, x2=%g, y2=%g\n", prefix, l.x1, l.y1,
                 l.x2, l.y2);
    return l;
}

// ---- polyline and polygon --------------------------------------------------------------------

// The points of a poly element in user units (temporary memory, x and y pairs).
double *get_polypoints(pdf_svg_context *ctx, node_pe *st, const svg_an *v, int npoints)
{
    static const char fn[] = "get_polypoints";
    const svg_numlist &l = v->u.list;
    // The multiplication is checked for overflow. The two extra doubles keep the request above
    // zero bytes for an empty list: 0 points ask for 2 doubles, 3 points for 8.
    size_t n = pdc_mul_size(ctx->core, 2 * static_cast<size_t>(npoints) + 2, sizeof(double), fn);
    double *xy = static_cast<double *>(pdc_malloc_tmp(ctx->core, n, fn, nullptr, nullptr));
    for (int i = 0; i < npoints; ++i)
    {
        // Units belong to single numbers, not to the list, so each coordinate is converted with
        // the unit stored at its own index.
        xy[2 * i] = pdf_svg_convert_length(ctx, st, l.nums[2 * i], l.units[2 * i],
                                           PDF_SVG_HORIZONTAL, nullptr);
        xy[2 * i + 1] = pdf_svg_convert_length(ctx, st, l.nums[2 * i + 1], l.units[2 * i + 1],
                                               PDF_SVG_VERTICAL, nullptr);
    }
    // The caller owns this memory and has to release it with pdc_free_tmp, as get_polyelem does at
    // its end for all of its branches.
    return xy;
}

// Draws the points (a polygon closed), logging them five to a line.
void draw_polypoints(pdf_svg_context *ctx, node_pe *st, const double *xy, int npoints,
                     int mode, bool closed)
{
    for (int i = 0; i < npoints; ++i)
    {
        if (ctx->loglevel >= 3)
            pdc_logg(ctx->core, "%s%g,%g  ", i % 5 == 0 ? "\n\t\t\t" : "", xy[2 * i],
                     xy[2 * i + 1]);
        if (i == 0)
            move_to(st, ctx->p, mode, xy[0], xy[1]);
        else
            line_to(st, ctx->p, mode, xy[2 * i], xy[2 * i + 1]);
    }
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\n");
    if (closed)
        pdf__closepath(ctx->p);
}

void get_polyelem(pdf_svg_context *ctx, node_pe *st, int type, bool prepass)
{
    const svg_an *v = pdf_svg_elem_attr(st, "points");
    // A negative count is treated like a missing attribute, before it can reach the size
    // calculation.
    if (v == nullptr || v->u.list.count < 0)
        return;
    const char *name = type == SVG_T_POLYGON ? "polygon" : "polyline";
    int npoints = v->u.list.count / 2; // an odd last number is left out
    bool closed = type == SVG_T_POLYGON;
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\t%s%s[%d]: ", prepass ? "pre " : "", name, npoints);
    double *xy = get_polypoints(ctx, st, v, npoints);
    if (prepass)
    {
        for (int i = 0; i < npoints; ++i)
            pdf_svg_bbox_add_point(ctx, xy[2 * i], xy[2 * i + 1]);
        if (ctx->loglevel >= 3)
            pdc_logg(ctx->core, "\n");
    }
    else if (!ctx->output)
    {
        // With output off the call is made for its log line alone; the mode it returns is 0 and
        // goes unused.
        pdf_svg_get_paintmode(ctx, st, npoints);
    }
    else if (ctx->cliplevel > 0)
    {
        // The paint decision keeps polygons with fewer than 2 points out of draw_polypoints in the
        // painting branch. Clipping does not ask for that decision, so it needs this test of its
        // own.
        if (npoints >= 2)
            clip_outline(ctx, st, [&] { draw_polypoints(ctx, st, xy, npoints, M_CLIP, closed); });
    }
    else
    {
        // Points on one line enclose no area. For 0,0 10,10 20,20 the decision still counts 3
        // vertices, but the paint operation gets 2, too few for a fill, so just the stroke
        // remains.
        int count = pdf_svg_points_collinear(xy, npoints) ? 2 : npoints;
        paint_shape(ctx, st, npoints, count,
                    [&] { draw_polypoints(ctx, st, xy, npoints, M_DRAW, closed); });
        // Markers come after the shape so that they lie on top of it. The length handed over
        // counts numbers, not points, hence 2 * npoints.
        if (st->pr.hasmarkers)
            pdf_svg_draw_markers(ctx, xy, 2 * npoints, closed, st);
    }
    pdc_free_tmp(ctx->core, xy);
}

// ---- path ----------------------------------------------------------------------------------

const char *const pada_words[] = {"", "moveto", "lineto", "curveto", "close"};

// Null covers two cases, a missing d attribute and one without a parsed path; pdf_svg_epr_path
// tells them apart for its log.
const svg_path *path_of(const node_pe *st)
{
    const svg_an *v = pdf_svg_elem_attr(st, "d");
    return v == nullptr ? nullptr : v->path;
}

} // namespace

// ---- the paint decision and operation --------------------------------------------------------

int pdf_svg_get_paintmode(pdf_svg_context *ctx, node_pe *st, int n)
{
    const pdf_svg_props *pr = &st->pr;
    // A negative n carries the same vertex count but keeps it out of the log line: -5 is judged as
    // 5 vertices and logged without "with 5 vertices".
    int an = n < 0 ? -n : n;
    // A fill needs 3 vertices and a stroke 2 plus a positive width, so a two-point polyline with
    // both paints is only stroked.
    bool filled = pr->fill.kind != SVG_PAINT_NONE && an >= 3;
    bool stroked = pr->stroke.kind != SVG_PAINT_NONE && an >= 2 && pr->strokewidth > 0;
    bool painted =
        ctx->cliplevel == 0 && !ctx->clipmark && visible(st) && (filled || stroked);
    int mode = 0;
    // Without output the mode stays 0 although the log below still tells how the element would be
    // painted. Fill and stroke are separated when both are painted and at least one has a graphics
    // state; otherwise one operation does for both.
    if (painted && ctx->output)
        mode = filled && stroked && (pr->fillgstate >= 0 || pr->strokegstate >= 0) ? 2 : 1;
    if (ctx->loglevel >= 3)
    {
        pdc_logg(ctx->core, "\t\t\t%selement", state_word(ctx, st));
        if (n >= 0)
            pdc_logg(ctx->core, " with %d vertices", n);
        if (painted)
            pdc_logg(ctx->core, " is %s%s%s%s\n", filled ? "filled" : "",
                     filled && stroked ? " and " : "", stroked ? "stroked" : "",
                     mode == 2 ? " (separated)" : "");
        else
            pdc_logg(ctx->core, " is not painted\n");
    }
    return mode;
}

void pdf_svg_paint_path(pdf_svg_context *ctx, node_pe *st, int what, int n)
{
    PDF *p = ctx->p;
    const pdf_svg_props *pr = &st->pr;
    pdf_set_fillrule(p, nullptr, pdf_svg_get_fillrule(pr->fillrule));
    // Bit 1 of what asks for the fill and bit 2 for the stroke. The limits on n repeat those of
    // the paint decision because the caller may pass a smaller count here, as for points on one
    // line.
    bool canfill = (what & 1) && pr->fill.kind != SVG_PAINT_NONE && n > 2;
    bool canstroke =
        (what & 2) && pr->stroke.kind != SVG_PAINT_NONE && n >= 2 && pr->strokewidth > 0;
    // the content starts with a miter limit of 10 where SVG has 4
    if (canstroke && pr->linejoin != SVG_KW_ROUND && pr->linejoin != SVG_KW_BEVEL)
        pdf__setmiterlimit(p, pr->miterlimit);
    // A constructed path has to be finished by some operator before other content follows. When
    // neither paint applies it is ended unpainted, and n = 0 says that there is no path to end.
    if (canfill && canstroke)
        pdf__fill_stroke(p);
    else if (canfill)
        pdf__fill(p);
    else if (canstroke)
        pdf__stroke(p);
    else if (n != 0)
        pdf__endpath(p);
}

// ---- path data and the vertex buffer ------------------------------------------------------------

void pdf_svg_add_vertex(pdf_svg_context *ctx, double x, double y, int type)
{
    static const char fn[] = "pdf_svg_add_vertex";
    pdf_svg_vertices *vb = &ctx->vertices;
    if (vb->count >= vb->cap || vb->points == nullptr || vb->types == nullptr)
    {
        // the capacity comes from the parser's vertex count, which a walk need not match
        if (vb->cap > INT_MAX / 2)
            pdc_error(ctx->core, 1000, fn, "2147483647", nullptr, nullptr);
        // Small or empty buffers start at 16 entries and larger ones double, so 0 becomes 16 and
        // 16 becomes 32. The test above keeps the doubling within the range of int.
        int cap = vb->cap < 8 ? 16 : 2 * vb->cap;
        size_t n = static_cast<size_t>(cap);
        vb->points = static_cast<pdc_vector *>(pdc_realloc(
            ctx->core, vb->points, pdc_mul_size(ctx->core, n, sizeof(pdc_vector), fn), fn));
        vb->types = static_cast<int *>(pdc_realloc(
            ctx->core, vb->types, pdc_mul_size(ctx->core, n, sizeof(int), fn), fn));
        // The capacity is raised last: if the second reallocation raises an error, the old value
        // is still true for both arrays.
        vb->cap = cap;
    }
    vb->points[vb->count] = point(x, y);
    // The types pdf_svg_process_pathdata stores are 1 for the start of a subpath, 0 for the end of
    // a line or curve, 2 for a curve's control point and 3 for a close.
    vb->types[vb->count] = type;
    ++vb->count;
}

void pdf_svg_process_pathdata(pdf_svg_context *ctx, node_pe *st, int mode, const svg_path *path)
{
    PDF *p = ctx->p;
    pdc_vector start = {0.0, 0.0};
    // One walk serves the four modes, so the box, clip path, painted outline and marker vertices
    // come from the same reading of the data. Points are taken as absolute coordinates.
    for (int i = 0; i < path->ncmds; ++i)
    {
        const svg_pada &c = path->cmds[i];
        const double *pt = c.points;
        if (ctx->loglevel >= 5)
        {
            // Command values outside 1 to 4 fall back to the empty word at index 0 and so stay
            // inside the table.
            pdc_logg(ctx->core, "\t\t\t\t%s[%d] procmode=%d:\n",
                     pada_words[c.cmd >= 1 && c.cmd <= 4 ? c.cmd : 0], c.npoints, mode);
            for (int k = 0; k < c.npoints; ++k)
                pdc_logg(ctx->core, "\t\t\t\t%g, %g\n", pt[2 * k], pt[2 * k + 1]);
        }
        switch (c.cmd)
        {
        case SVG_PADA_MOVETO:
            if (c.npoints < 1)
                break;
            // The subpath's start is kept in every mode, since a later close command carries no
            // point of its own that this code reads.
            start = point(pt[0], pt[1]);
            if (mode == M_BBOX)
            {
                // In box mode the state has to track the current point, because a curve command
                // holds its control and end points but not where it starts.
                st->curx = pt[0];
                st->cury = pt[1];
                pdf_svg_bbox_add_point(ctx, pt[0], pt[1]);
            }
            else if (mode == M_CLIP || mode == M_DRAW)
                move_to(st, p, mode, pt[0], pt[1]);
            else if (mode == M_VERTICES)
                pdf_svg_add_vertex(ctx, pt[0], pt[1], 1);
            break;
        case SVG_PADA_LINETO:
            for (int k = 0; k < c.npoints; ++k)
            {
                double x = pt[2 * k], y = pt[2 * k + 1];
                if (mode == M_BBOX)
                {
                    st->curx = x;
                    st->cury = y;
                    pdf_svg_bbox_add_point(ctx, x, y);
                }
                else if (mode == M_CLIP || mode == M_DRAW)
                    line_to(st, p, mode, x, y);
                else if (mode == M_VERTICES)
                    pdf_svg_add_vertex(ctx, x, y, 0);
            }
            break;
        case SVG_PADA_CURVETO:
            // A curve takes three points, two controls and the end, and an incomplete group is
            // left out: 7 points give curves at k = 0 and k = 3, and the seventh is ignored.
            for (int k = 0; k + 2 < c.npoints; k += 3)
            {
                pdc_vector c1 = point(pt[2 * k], pt[2 * k + 1]);
                pdc_vector c2 = point(pt[2 * k + 2], pt[2 * k + 3]);
                pdc_vector e = point(pt[2 * k + 4], pt[2 * k + 5]);
                if (mode == M_BBOX)
                {
                    // The curve starts where the previous command ended, so curx and cury may be
                    // moved to its end only after it has been added to the box.
                    pdc_vector cur = point(st->curx, st->cury);
                    pdf_svg_bbox_add_curve(ctx, &cur, &c1, &c2, &e);
                    st->curx = e.x;
                    st->cury = e.y;
                }
                else if (mode == M_CLIP || mode == M_DRAW)
                {
                    // Control points take the same matrix as the end point. An affine map of a
                    // Bézier curve is the curve of its mapped points, so the clipped shape keeps
                    // its form.
                    const pdc_matrix *M = mode == M_CLIP ? &st->pr.cliptrafo : nullptr;
                    c1 = pdc_transform_xy(M, c1.x, c1.y);
                    c2 = pdc_transform_xy(M, c2.x, c2.y);
                    e = pdc_transform_xy(M, e.x, e.y);
                    pdf__curveto(p, c1.x, c1.y, c2.x, c2.y, e.x, e.y);
                }
                else if (mode == M_VERTICES)
                {
                    pdf_svg_add_vertex(ctx, c1.x, c1.y, 2);
                    pdf_svg_add_vertex(ctx, c2.x, c2.y, 2);
                    pdf_svg_add_vertex(ctx, e.x, e.y, 0);
                }
            }
            break;
        case SVG_PADA_CLOSE:
            // Closing returns to the subpath's start. The box needs no new point for that, but the
            // current point must go back there in case a curve follows without a moveto.
            if (mode == M_CLIP || mode == M_DRAW)
                pdf__closepath(p);
            else if (mode == M_VERTICES)
                pdf_svg_add_vertex(ctx, start.x, start.y, 3);
            else if (mode == M_BBOX)
            {
                st->curx = start.x;
                st->cury = start.y;
            }
            break;
        default:
            break;
        }
    }
}

// ---- element processors ---------------------------------------------------------------------------

void pdf_svg_epp_rect(pdf_svg_context *ctx, node_pe *st, int)
{
    rect_geom r = get_rect(ctx, st, "pre ");
    // A rectangle without area gives no box, which matches the test in pdf_svg_epr_rect.
    if (r.w <= 1e-6 || r.h <= 1e-6)
        return;
    if (r.rx == 0 && r.ry == 0)
    {
        pdf_svg_bbox_add_point(ctx, r.x, r.y);
        pdf_svg_bbox_add_point(ctx, r.x + r.w, r.y);
        pdf_svg_bbox_add_point(ctx, r.x, r.y + r.h);
        pdf_svg_bbox_add_point(ctx, r.x + r.w, r.y + r.h);
        return;
    }
    pdc_vector pt[8];
    roundrect_points(r, pt);
    // The square corners are not added, since a rounded outline does not reach them; the tangent
    // points and the arcs between them describe what is really drawn.
    for (const pdc_vector &v : pt)
        pdf_svg_bbox_add_point(ctx, v.x, v.y);
    for (int i = 1; i < 8; i += 2)
    {
        pdc_bezier_set set;
        // A result other than 0 leaves the set unused. The box then still holds both ends of that
        // arc from the loop above. The arc arguments must match those in draw_rect, or the box and
        // the outline would differ.
        if (pdc_elliptical_arc_to_bezier(&set, nullptr, &pt[i], &pt[(i + 1) % 8], r.rx, r.ry,
                                         0.0, 0, 1, 1) == 0)
            pdf_svg_bbox_add_curves(ctx, &pt[i], &set);
    }
}

void pdf_svg_epr_rect(pdf_svg_context *ctx, node_pe *st)
{
    rect_geom r = get_rect(ctx, st, "");
    if (!ctx->output || r.w <= 1e-6 || r.h <= 1e-6)
        return;
    if (ctx->cliplevel > 0)
    {
        clip_outline(ctx, st, [&] { draw_rect(ctx, st, r, M_CLIP); });
        return;
    }
    paint_shape(ctx, st, 4, 4, [&] { draw_rect(ctx, st, r, M_DRAW); });
}

void pdf_svg_epp_circle(pdf_svg_context *ctx, node_pe *st, int)
{
    epp_ellipse(ctx, st, SVG_T_CIRCLE);
}

void pdf_svg_epr_circle(pdf_svg_context *ctx, node_pe *st)
{
    epr_ellipse(ctx, st, SVG_T_CIRCLE);
}

void pdf_svg_epp_ellipse(pdf_svg_context *ctx, node_pe *st, int)
{
    epp_ellipse(ctx, st, SVG_T_ELLIPSE);
}

void pdf_svg_epr_ellipse(pdf_svg_context *ctx, node_pe *st)
{
    epr_ellipse(ctx, st, SVG_T_ELLIPSE);
}

void pdf_svg_epp_line(pdf_svg_context *ctx, node_pe *st, int)
{
    line_geom l = get_line(ctx, st, "pre ");
    pdf_svg_bbox_add_point(ctx, l.x1, l.y1);
    pdf_svg_bbox_add_point(ctx, l.x2, l.y2);
}

void pdf_svg_epr_line(pdf_svg_context *ctx, node_pe *st)
{
    line_geom l = get_line(ctx, st, "");
    if (!ctx->output)
        return;
    pdc_vector a = point(l.x1, l.y1), b = point(l.x2, l.y2);
    if (pdc_get_distance(&a, &b) < 1e-6)
        return;
    if (ctx->cliplevel > 0)
    {
        clip_outline(ctx, st, [&] {
            move_to(st, ctx->p, M_CLIP, l.x1, l.y1);
            line_to(st, ctx->p, M_CLIP, l.x2, l.y2);
        });
        return;
    }
    // Two vertices are too few for a fill, so the mode can be just 0 or 1 and the stroke's
    // graphics state is the one that matters.
    if (pdf_svg_get_paintmode(ctx, st, 2) != 0)
    {
        apply_gstate(ctx, st->pr.strokegstate);
        pdf__moveto(ctx->p, l.x1, l.y1);
        pdf__lineto(ctx->p, l.x2, l.y2);
        pdf_svg_paint_path(ctx, st, 2, 2);
    }
    // Markers do not depend on the stroke: a line with stroke none still reaches this point.
    if (st->pr.hasmarkers)
    {
        const double ends[4] = {l.x1, l.y1, l.x2, l.y2};
        pdf_svg_draw_markers(ctx, ends, 4, 0, st);
    }
}

void pdf_svg_epp_polyline(pdf_svg_context *ctx, node_pe *st, int)
{
    get_polyelem(ctx, st, SVG_T_POLYLINE, true);
}

void pdf_svg_epr_polyline(pdf_svg_context *ctx, node_pe *st)
{
    get_polyelem(ctx, st, SVG_T_POLYLINE, false);
}

void pdf_svg_epp_polygon(pdf_svg_context *ctx, node_pe *st, int)
{
    get_polyelem(ctx, st, SVG_T_POLYGON, true);
}

void pdf_svg_epr_polygon(pdf_svg_context *ctx, node_pe *st)
{
    get_polyelem(ctx, st, SVG_T_POLYGON, false);
}

void pdf_svg_epp_path(pdf_svg_context *ctx, node_pe *st, int)
{
    const svg_path *path = path_of(st);
    if (path != nullptr)
        pdf_svg_process_pathdata(ctx, st, M_BBOX, path);
}

void pdf_svg_epr_path(pdf_svg_context *ctx, node_pe *st)
{
    if (pdf_svg_elem_attr(st, "d") == nullptr)
        return;
    const svg_path *path = path_of(st);
    if (ctx->loglevel >= 3)
    {
        if (path == nullptr)
            pdc_logg(ctx->core, "\t\t\tno path data\n");
        else
            pdc_logg(ctx->core, "\t\t\tpath data stack with %d entries and %d vertices\n",
                     path->ncmds, path->nvertices);
    }
    // A single vertex makes no segment, so a path holding just a moveto draws nothing.
    if (path == nullptr || !ctx->output || path->nvertices < 2)
        return;
    if (ctx->cliplevel > 0)
    {
        clip_outline(ctx, st, [&] { pdf_svg_process_pathdata(ctx, st, M_CLIP, path); });
        return;
    }
    int n = path->nvertices;
    // The decision gets -n because the log line above has already given the vertex count; the
    // paint operation needs the plain number.
    paint_shape(ctx, st, -n, n, [&] { pdf_svg_process_pathdata(ctx, st, M_DRAW, path); });
    if (st->pr.hasmarkers)
    {
        // the vertices markers go on
        pdf_svg_vertices *vb = &ctx->vertices;
        // The buffer belongs to the context and is shared, so it is emptied first; otherwise
        // vertices left from earlier would be taken for part of this path.
        vb->count = 0;
        pdf_svg_process_pathdata(ctx, st, M_VERTICES, path);
        // No coordinate list is passed, as the vertices were collected in the context just before.
        // They must therefore stay there until this call returns and can be freed only afterwards.
        pdf_svg_draw_markers(ctx, nullptr, 0, 0, st);
        pdf_svg_free_vertices(ctx);
    }
}

// ---- pure helpers ------------------------------------------------------------------------------

void pdf_svg_settle_radii(double width, double height, bool rx_given, double rx, bool ry_given,
                          double ry, double *rx_out, double *ry_out)
{
    // a negative radius is an error in SVG and counts as not given
    rx_given = rx_given && rx >= 0;
    ry_given = ry_given && ry >= 0;
    // A missing radius borrows the other one, so rx = -5 with ry = 8 gives 8 for both, and with
    // neither given both become 0.
    if (!rx_given)
        rx = ry_given ? ry : 0.0;
    if (!ry_given)
        ry = rx_given ? rx : 0.0;
    // Clamping follows the borrowing so that a borrowed value is limited by its own axis. With
    // only rx = 10 given on a 100 by 12 rectangle, ry first becomes 10 and is then cut to 6, while
    // rx stays 10.
    if (rx > width / 2)
        rx = width / 2;
    if (ry > height / 2)
        ry = height / 2;
    // a zero radius on either axis squares the corners, whatever the other one says
    if (rx < 1e-6 || ry < 1e-6)
        rx = ry = 0.0;
    *rx_out = rx;
    *ry_out = ry;
}

bool pdf_svg_points_collinear(const double *xy, int npoints)
{
    double prev = 0.0;
    for (int i = 1; i < npoints; ++i)
    {
        double dx = xy[2 * i] - xy[2 * i - 2], dy = xy[2 * i + 1] - xy[2 * i - 1];
        // The slope is dx over dy, so vertical segments give 0 and horizontal ones a fixed 1e18,
        // which avoids a division by nearly zero and lets two horizontal segments compare equal.
        double slope = fabs(dx) < 1e-6 ? 0.0 : fabs(dy) < 1e-6 ? 1e18 : dx / dy;
        // The first segment only supplies the slope to compare with, so fewer than three points
        // count as collinear. For (0,0), (10,5), (20,10) both slopes are 2 and the result is true;
        // a last point of (20,0) gives -2 and false.
        if (i >= 2 && fabs(slope - prev) >= 1e-6)
            return false;
        prev = slope;
    }
    return true;
}
