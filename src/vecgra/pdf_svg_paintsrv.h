// Paint servers of the SVG renderer: linearGradient and radialGradient become shading
// patterns, pattern becomes a coloured tiling pattern. A url() paint is kept in the state and
// resolved at each painted element with that element's own bounding box, so children of a
// group that names a gradient each get the gradient across their own box.
#ifndef VELLOX_PDF_SVG_PAINTSRV_H
#define VELLOX_PDF_SVG_PAINTSRV_H

#include <stdint.h>

#include "vecgra/pdf_svg_paint.h"

// Longest chain of xlink:href references between paint servers that is followed.
#define PDF_SVG_MAX_SERVER_CHAIN 32

// Bits of the `given` sets: which attributes a chain of servers has settled already.
#define PDF_SVG_G_UNITS 0x0001
#define PDF_SVG_G_SPREAD 0x0002
#define PDF_SVG_G_TRANSFORM 0x0004
#define PDF_SVG_G_X1 0x0008
#define PDF_SVG_G_Y1 0x0010
#define PDF_SVG_G_X2 0x0020
#define PDF_SVG_G_Y2 0x0040
#define PDF_SVG_G_CX 0x0080
#define PDF_SVG_G_CY 0x0100
#define PDF_SVG_G_R 0x0200
#define PDF_SVG_G_FX 0x0400
#define PDF_SVG_G_FY 0x0800

// The attributes of a gradient, collected along its reference chain.
struct pdf_svg_gradient
{
    int given;
    int units;          // SVG_KW_OBJECTBOUNDINGBOX or SVG_KW_USERSPACEONUSE
    int spread;         // SVG_KW_PAD, SVG_KW_REFLECT or SVG_KW_REPEAT
    pdc_rectangle bbox; // of the painted element
    pdc_matrix ctm;     // in effect for the painted element
    pdc_matrix gtrans;  // gradientTransform
    double x1, y1, x2, y2;
    double cx, cy, r, fx, fy;
};

// One gradient stop.
struct pdf_stopcol
{
    uint32_t rgb; // 0xRRGGBB
    double offset;
    double opacity;
};

// The paint a server resolved to: a pattern (with an extended graphics state, -1 none), or
// a plain colour (rgb -1: nothing is painted) with its opacity.
struct pdf_svg_served
{
    int pattern;
    int gstate;
    int32_t rgb;
    double opacity;
};

// ---- shared by the servers ---------------------------------------------------------------

// The node's own value of the attribute named `name`, or null. Does not raise.
const svg_an *pdf_svg_node_value(const svg_e_node *node, const char *name);
// The server that `node`'s xlink:href names, or null after reporting: data and file links
// (10010), a missing target, one of another family (gradients name gradients, patterns
// patterns) or one already in the chain `chain` of `n` nodes (10012). Null without a
// report when the node has no xlink:href. Raises what pdf_svg_error raises.
const svg_e_node *pdf_svg_next_server(pdf_svg_context *ctx, const svg_e_node *node,
                                      const svg_e_node *const *chain, int n);
// Whether `node` is a gradient or a pattern element. Does not raise.
bool pdf_svg_is_paint_server(const svg_e_node *node);

// ---- gradients -----------------------------------------------------------------------------

// Collects the attributes of the gradient `node` and those of its reference chain that it
// lacks into `g`; returns the nearest gradient of the chain that has stops (null for none).
// Raises what pdf_svg_error raises.
const svg_e_node *pdf_svg_collect_gradient(pdf_svg_context *ctx, node_pe *st,
                                           const svg_e_node *node, pdf_svg_gradient *g);
// The stops of the gradient `node` (temporary memory, the caller frees it; null for none) and
// their count: offsets clamped to 0..1, opacities too. Raises 1000.
int pdf_svg_collect_stops(pdf_svg_context *ctx, node_pe *st, const svg_e_node *node,
                          pdf_stopcol **out);
// Makes the shading pattern of a gradient (`kind` 2 linear, 3 radial) from its stops: the
// pattern handle with `out->gstate`, or -1 with the plain colour in `out` (a single stop, a
// radial gradient of no radius: the last stop; no stop or an unusable box: no colour).
// Raises what the shading writers raise.
int pdf_svg_create_shading_pattern(pdf_vecgra *vg, int kind, pdf_svg_gradient *g,
                                   pdf_stopcol *stops, int nstops, int colortype,
                                   pdf_svg_served *out);
// Periods a linear gradient needs to cover the polygon `corners` (n points): how many the
// axis start-end is extended backwards (*back) and forwards (*fwd), each at most `cap`.
// Does not raise.
void pdf_svg_count_gradient_periods(const pdc_vector *corners, int n, const pdc_vector *start,
                                    const pdc_vector *end, int cap, int *back, int *fwd);

// ---- patterns --------------------------------------------------------------------------------

// The tiling pattern of `node` for the painted element: begun, filled with the content of the
// nearest pattern of its chain that has any, ended. Returns the handle, -1 when none was made
// (an empty tile, trial rendering). Raises 3803 when a pattern's content paints with the
// pattern itself, and what the content raises.
int pdf_svg_make_pattern(pdf_svg_context *ctx, node_pe *st, const svg_e_node *node);
// Element processor of pattern: its content is drawn by the child processing into the
// pattern that pdf_svg_make_pattern has begun.
void pdf_svg_epr_pattern(pdf_svg_context *ctx, node_pe *st);

// ---- resolution at the painted elements --------------------------------------------------------

// Resolves fill and stroke of a painted element that name paint servers, with the element's
// bounding box, and sets the resulting colours in the content. Raises what the servers raise.
void pdf_svg_serve_paints(pdf_svg_context *ctx, node_pe *st);
// The same with the box given: for text, whose box its layout has collected.
void pdf_svg_serve_paints_in_box(pdf_svg_context *ctx, node_pe *st, const pdc_rectangle *box);
// fill and stroke in both passes: a url() naming a paint server is kept for the painted
// elements; any other paint goes to the plain paint processors.
void pdf_svg_app_fill_server(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_fill_server(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_app_stroke_server(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_stroke_server(pdf_svg_context *ctx, node_pe *st, const svg_an *v);

// A shape's element processor with its paint servers resolved first.
template <pdf_svg_eproc Shape> void pdf_svg_epr_served(pdf_svg_context *ctx, node_pe *st)
{
    pdf_svg_serve_paints(ctx, st);
    Shape(ctx, st);
}

// Puts the paint servers into dispatch tables that hold the paint processors already
// (pdf_svg_add_paint_processors): fill and stroke, the shapes wrapped, pattern.
constexpr void pdf_svg_add_paintsrv_processors(pdf_svg_dispatch *d)
{
    d->approc[8] = pdf_svg_app_fill_server;
    d->aproc[8] = pdf_svg_apr_fill_server;
    d->approc[29] = pdf_svg_app_stroke_server;
    d->aproc[29] = pdf_svg_apr_stroke_server;
    d->eproc[SVG_T_CIRCLE] = pdf_svg_epr_served<pdf_svg_epr_circle>;
    d->eproc[SVG_T_ELLIPSE] = pdf_svg_epr_served<pdf_svg_epr_ellipse>;
    d->eproc[SVG_T_LINE] = pdf_svg_epr_served<pdf_svg_epr_line>;
    d->eproc[SVG_T_PATH] = pdf_svg_epr_served<pdf_svg_epr_path>;
    d->eproc[SVG_T_POLYGON] = pdf_svg_epr_served<pdf_svg_epr_polygon>;
    d->eproc[SVG_T_POLYLINE] = pdf_svg_epr_served<pdf_svg_epr_polyline>;
    d->eproc[SVG_T_RECT] = pdf_svg_epr_served<pdf_svg_epr_rect>;
    d->eproc[SVG_T_PATTERN] = pdf_svg_epr_pattern;
}

#endif
