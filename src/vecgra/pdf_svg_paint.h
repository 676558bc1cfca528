// Paint, opacity, stroke style and clipping of SVG elements, and the basic shapes with their
// paint decision: the property processors of fill, stroke and clipping and the element
// processors of rect, circle, ellipse, line, polyline, polygon and path.
#ifndef VELLOX_PDF_SVG_PAINT_H
#define VELLOX_PDF_SVG_PAINT_H

#include "vecgra/pdf_svg_ctx.h"

// ---- paint, opacity and stroke style -----------------------------------------------------------

// Whether the paint value describes the paint the record holds already (references never
// do: they are resolved wherever they stand). Does not raise.
bool pdf_svg_paint_unchanged(pdf_svg_context *ctx, node_pe *st, const pdf_svg_paint *rec,
                             const svg_an *v);
// Takes the paint value into the record and the element's resolved paint of `which` (1 fill,
// 2 stroke); with `draw` (the processing pass) the colour is also set in the content. A
// reference to something other than a plain colour is reported (10010, 10011) and its
// fallback colour used. Raises what pdf_svg_error and the colour setters raise.
void pdf_svg_set_paint(pdf_svg_context *ctx, node_pe *st, pdf_svg_paint *rec, int which,
                       int draw, const svg_an *v);
// Composes opacity with fill and stroke opacity into an extended graphics state (set in the
// content with `set`). Raises what pdf_set_opacity raises.
void pdf_svg_set_opacity(pdf_svg_context *ctx, node_pe *st, int set);
// The element's dash in user units: the number of entries of `*out` (core memory, the caller
// frees it; null when there are none), 0 when the dash is solid. Raises 1000.
int pdf_svg_get_dasharray(pdf_svg_context *ctx, node_pe *st, double **out);
// Write the element's dash (a solid one too, so that none under a dashed parent ends the
// dash), cap or join when content is written outside clip paths. Raise the output's errors.
void pdf_svg_set_dasharray(pdf_svg_context *ctx, node_pe *st);
void pdf_svg_set_linecap(pdf_svg_context *ctx, node_pe *st);
void pdf_svg_set_linejoin(pdf_svg_context *ctx, node_pe *st);
// 1 (even-odd) for the keyword evenodd, else 0. Does not raise.
int pdf_svg_get_fillrule(int keyword);

// Property processors of the pre-pass (app) and of the processing pass (apr).
void pdf_svg_app_fill(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_fill(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_app_stroke(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_stroke(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_app_fill_opacity(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_fill_opacity(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_app_stroke_opacity(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_stroke_opacity(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_app_opacity(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_opacity(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_app_stroke_width(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_stroke_width(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_stroke_dasharray(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_stroke_dashoffset(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_stroke_linecap(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_stroke_linejoin(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_stroke_miterlimit(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_clip(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_clip_rule(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
// clip-path and mask (pdf_svg_group.cpp): the clipPath or mask element referred to is
// processed and its clip or soft mask applied; none and inherit do nothing, any reference but
// one to an element of that kind is 10012.
void pdf_svg_apr_clip_path(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_mask(pdf_svg_context *ctx, node_pe *st, const svg_an *v);

// ---- shapes ------------------------------------------------------------------------------------

// The paint decision of a shape with `n` vertices (negative: decided as |n|, left out of the
// log line): 0 not painted, 1 filled and/or stroked in one operation, 2 filled and stroked
// apart (a paint carries an extended graphics state). Does not raise.
int pdf_svg_get_paintmode(pdf_svg_context *ctx, node_pe *st, int n);
// Sets the fill rule and paints the current path: `what` 1 fill, 2 stroke, 3 both, as far
// as the paints and the vertex count allow; ends an unpainted path. Raises the output's
// errors.
void pdf_svg_paint_path(pdf_svg_context *ctx, node_pe *st, int what, int n);
// Walks path data: mode 1 bounding box, 2 clip outline, 3 draw, 4 path object, 5 vertex
// buffer. Raises the path errors and 1000.
void pdf_svg_process_pathdata(pdf_svg_context *ctx, node_pe *st, int mode,
                              const svg_path *path);
// Appends a vertex to the context's vertex buffer, which grows when it is full. Raises 1000.
void pdf_svg_add_vertex(pdf_svg_context *ctx, double x, double y, int type);

void pdf_svg_epp_rect(pdf_svg_context *ctx, node_pe *st, int modes);
void pdf_svg_epr_rect(pdf_svg_context *ctx, node_pe *st);
void pdf_svg_epp_circle(pdf_svg_context *ctx, node_pe *st, int modes);
void pdf_svg_epr_circle(pdf_svg_context *ctx, node_pe *st);
void pdf_svg_epp_ellipse(pdf_svg_context *ctx, node_pe *st, int modes);
void pdf_svg_epr_ellipse(pdf_svg_context *ctx, node_pe *st);
void pdf_svg_epp_line(pdf_svg_context *ctx, node_pe *st, int modes);
void pdf_svg_epr_line(pdf_svg_context *ctx, node_pe *st);
void pdf_svg_epp_polyline(pdf_svg_context *ctx, node_pe *st, int modes);
void pdf_svg_epr_polyline(pdf_svg_context *ctx, node_pe *st);
void pdf_svg_epp_polygon(pdf_svg_context *ctx, node_pe *st, int modes);
void pdf_svg_epr_polygon(pdf_svg_context *ctx, node_pe *st);
void pdf_svg_epp_path(pdf_svg_context *ctx, node_pe *st, int modes);
void pdf_svg_epr_path(pdf_svg_context *ctx, node_pe *st);

// ---- pure helpers ------------------------------------------------------------------------------

// The corner radii of a rectangle: a radius not given (or negative) takes the other one,
// each ends at half its side, and a zero radius on either axis squares the corners.
// Does not raise.
void pdf_svg_settle_radii(double width, double height, bool rx_given, double rx, bool ry_given,
                          double ry, double *rx_out, double *ry_out);
// The dash entries written for `n` values: an odd list is written twice. Does not raise.
int pdf_svg_dash_entries(int n);
// Whether the points (x, y pairs) lie on one straight line: such a polygon is stroked and
// never filled. Does not raise.
bool pdf_svg_points_collinear(const double *xy, int npoints);

// ---- dispatch ----------------------------------------------------------------------------------

// Fills the rows of the dispatch tables that these processors serve: the seven shapes and the
// paint, opacity, stroke-style and clip properties (usable in a constant expression).
constexpr void pdf_svg_add_paint_processors(pdf_svg_dispatch *d)
{
    d->epproc[SVG_T_CIRCLE] = pdf_svg_epp_circle;
    d->eproc[SVG_T_CIRCLE] = pdf_svg_epr_circle;
    d->epproc[SVG_T_ELLIPSE] = pdf_svg_epp_ellipse;
    d->eproc[SVG_T_ELLIPSE] = pdf_svg_epr_ellipse;
    d->epproc[SVG_T_LINE] = pdf_svg_epp_line;
    d->eproc[SVG_T_LINE] = pdf_svg_epr_line;
    d->epproc[SVG_T_PATH] = pdf_svg_epp_path;
    d->eproc[SVG_T_PATH] = pdf_svg_epr_path;
    d->epproc[SVG_T_POLYGON] = pdf_svg_epp_polygon;
    d->eproc[SVG_T_POLYGON] = pdf_svg_epr_polygon;
    d->epproc[SVG_T_POLYLINE] = pdf_svg_epp_polyline;
    d->eproc[SVG_T_POLYLINE] = pdf_svg_epr_polyline;
    d->epproc[SVG_T_RECT] = pdf_svg_epp_rect;
    d->eproc[SVG_T_RECT] = pdf_svg_epr_rect;
    d->aproc[1] = pdf_svg_apr_clip;
    d->aproc[2] = pdf_svg_apr_clip_path;
    d->aproc[3] = pdf_svg_apr_clip_rule;
    d->approc[8] = pdf_svg_app_fill;
    d->aproc[8] = pdf_svg_apr_fill;
    d->approc[9] = pdf_svg_app_fill_opacity;
    d->aproc[9] = pdf_svg_apr_fill_opacity;
    d->aproc[24] = pdf_svg_apr_mask;
    d->approc[25] = pdf_svg_app_opacity;
    d->aproc[25] = pdf_svg_apr_opacity;
    d->approc[29] = pdf_svg_app_stroke;
    d->aproc[29] = pdf_svg_apr_stroke;
    d->aproc[30] = pdf_svg_apr_stroke_dasharray;
    d->aproc[31] = pdf_svg_apr_stroke_dashoffset;
    d->aproc[32] = pdf_svg_apr_stroke_linecap;
    d->aproc[33] = pdf_svg_apr_stroke_linejoin;
    d->aproc[34] = pdf_svg_apr_stroke_miterlimit;
    d->approc[35] = pdf_svg_app_stroke_opacity;
    d->aproc[35] = pdf_svg_apr_stroke_opacity;
    d->approc[36] = pdf_svg_app_stroke_width;
    d->aproc[36] = pdf_svg_apr_stroke_width;
}

#endif
