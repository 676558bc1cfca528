// Gradients as shading patterns, and the resolution of paint servers at the painted elements.
#include "vecgra/pdf_svg_paintsrv.h"

#include <math.h>
#include <string.h>

#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "document/pdf_document.h"
#include "graphics/pdf_gstate.h"
#include "svg/svg_values.h"

namespace
{

bool is_gradient(const svg_e_node *node)
{
    return node->type == SVG_T_LINEARGRADIENT || node->type == SVG_T_RADIALGRADIENT;
}

// Takes a keyword attribute not settled yet.
void take_key(const svg_e_node *node, const char *name, int bit, int *given, int *field)
{
    // An attribute is settled by the first gradient of the chain that gives it, so the bit in
    // given has to be tested before the field is written. A key of 0 counts as not given and
    // leaves the attribute open for the next gradient.
    const svg_an *v = pdf_svg_node_value(node, name);
    if ((*given & bit) || v == nullptr || v->u.key == 0)
        return;
    *given |= bit;
    *field = v->u.key;
}

// Takes a length attribute not settled yet; box units read percentages as fractions.
void take_length(pdf_svg_context *ctx, node_pe *st, const svg_e_node *node, const char *name,
                 int bit, int dir, int units, int *given, double *field)
{
    // A value that holds a keyword instead of a number is passed over without setting the bit, so
    // a gradient further along the chain can still supply the length.
    const svg_an *v = pdf_svg_node_value(node, name);
    if ((*given & bit) || v == nullptr || v->u.len.key != 0)
        return;
    *given |= bit;
    // In box units the reference length is 1, so 25% becomes 0.25. Otherwise a null reference is
    // passed, and the conversion works from the context and the direction.
    static const double one = 1.0;
    *field = pdf_svg_convert_length(ctx, st, v->u.len.num, v->unit, dir,
                                    units == SVG_KW_OBJECTBOUNDINGBOX ? &one : nullptr);
}

double clamp01(double v)
{
    return v <= 0 ? 0 : v >= 1 ? 1 : v;
}

// Only direct children count. One stop is enough to make this node the source of the whole stop
// list, since stops of different gradients are not merged.
bool has_stops(const svg_e_node *node)
{
    for (const svg_e_node *c = node->first_child; c != nullptr; c = c->next)
        if (c->type == SVG_T_STOP)
            return true;
    return false;
}

// The state a referenced-only element's content inherits: what its ancestors gave it.
void server_state(pdf_svg_context *ctx, const svg_e_node *node, node_pe *out)
{
    const node_pe *saved = pdf_svg_find_props(ctx, node);
    if (saved != nullptr)
        *out = *saved;
    else
        pdf_svg_init_state(ctx, out);
    // The state is its own parent, as no painted element stands above it. The pointer refers to
    // this very object, so a copy of the state must be given a parent of its own, as the stop loop
    // does.
    out->parent = out;
    out->node = node;
}

// The properties a stop takes from its own attributes.
void stop_properties(pdf_svg_context *ctx, node_pe *st, const svg_e_node *node)
{
    // Two passes, because stop-color may refer to the current colour. The stop's own color has to
    // be in the state first, whatever order the attributes were written in.
    for (int i = 0; i < node->nvalues; ++i)
    {
        const svg_an *v = &node->values[i];
        if (v->index == PDF_SVG_A_COLOR)
            pdf_svg_apr_color(ctx, st, v);
    }
    for (int i = 0; i < node->nvalues; ++i)
    {
        const svg_an *v = &node->values[i];
        const char *name = svg_attr_table[v->index].name;
        if (strcmp(name, "stop-color") == 0)
            pdf_svg_apr_stop_color(ctx, st, v);
        else if (strcmp(name, "stop-opacity") == 0)
            pdf_svg_apr_stop_opacity(ctx, st, v);
    }
}

// Linear: the axis parameter of a point (0 at start, 1 at end).
double axis_param(const pdc_vector *P, const pdc_vector *start, const pdc_vector *d, double dd)
{
    // dd must be the squared length of d and not zero; the caller checks that. With start (0,0), d
    // (10,0) and dd 100, the point (25,7) gives 2.5, two and a half axis lengths from the start.
    return ((P->x - start->x) * d->x + (P->y - start->y) * d->y) / dd;
}

// The box corners in the gradient's own space (box units: the unit square).
int gradient_corners(pdc_core *pdc, const pdf_svg_gradient *g, bool boxunits, pdc_vector c[4])
{
    // The corners are compared with gradient coordinates, which are given before gradientTransform
    // applies. So they are taken back through the inverse of that matrix instead of moving the
    // gradient.
    pdc_rectangle b = boxunits ? pdc_rectangle{0, 0, 1, 1} : g->bbox;
    c[0] = {b.llx, b.lly};
    c[1] = {b.urx, b.lly};
    c[2] = {b.urx, b.ury};
    c[3] = {b.llx, b.ury};
    const pdc_matrix &G = g->gtrans;
    // A matrix with a determinant this close to zero has no usable inverse, so the corners stay
    // untransformed.
    if (fabs(G.a * G.d - G.b * G.c) < 1e-12)
        return 4;
    pdc_matrix inv;
    pdc_invert_matrix(pdc, &inv, &G);
    for (int k = 0; k < 4; ++k)
        pdc_transform_vector(&inv, &c[k], nullptr);
    return 4;
}

// The colour of the last stop as the plain paint.
int plain_last(const pdf_stopcol *stops, int n, pdf_svg_served *out)
{
    // The result -1 is the "no pattern" number, so a caller can return this call directly. Without
    // any stop the colour is -1 too, and the side then paints nothing.
    out->rgb = n > 0 ? static_cast<int32_t>(stops[n - 1].rgb) : -1;
    out->opacity = n > 0 ? stops[n - 1].opacity : 1.0;
    return -1;
}

bool names_server(const pdf_svg_paint *paint)
{
    return paint->kind == SVG_PAINT_URL && paint->target != nullptr &&
           pdf_svg_is_paint_server(paint->target);
}

// A fill or stroke value naming a paint server: kept for the painted elements.
bool keep_server_paint(node_pe *st, int which, const svg_an *v)
{
    // Only a local link to a gradient or pattern is kept. In the other cases the state is left
    // untouched and false sends the value to the plain paint function.
    if (v->sub != SVG_PAINT_URL || v->link != SVG_LINK_LOCAL || v->target == nullptr ||
        !pdf_svg_is_paint_server(v->target))
        return false;
    pdf_svg_props *pr = &st->pr;
    pdf_svg_paint *rec = which == 1 ? &pr->fill : &pr->stroke;
    rec->kind = SVG_PAINT_URL;
    rec->target = v->target;
    // currentColor is turned into a colour here, while the state is that of the element naming the
    // server. An element that inherits the paint then gets this colour, not one from its own
    // color.
    rec->fallback = v->u.ref.fallback == SVG_FALLBACK_CURRENTCOLOR ? pdf_svg_current_color(st)
                                                                   : v->u.ref.fallback;
    if (which == 1)
    {
        // Results of an earlier resolution are cleared, since the copied state may still carry the
        // pattern, graphics state and colour made for another element.
        pr->fillpattern = pr->fillgstate = -1;
        pr->fillrgb = -1;
    }
    else
    {
        pr->strokepattern = pr->strokegstate = -1;
        pr->strokergb = -1;
    }
    return true;
}

// fill and stroke: a paint server is kept, anything else goes to the plain paint.
void server_or_plain(pdf_svg_context *ctx, node_pe *st, int which, const svg_an *v,
                     pdf_svg_aproc plain)
{
    // With inherit, the record already in the state is the inherited one. It is kept as it is if
    // it names a server; an inherited plain paint goes on to the plain function.
    const pdf_svg_paint *rec = which == 1 ? &st->pr.fill : &st->pr.stroke;
    if (v->sub == SVG_PAINT_INHERIT && names_server(rec))
        return; // the inherited server, resolved where this element is painted
    if (!keep_server_paint(st, which, v))
        plain(ctx, st, v);
}

// The gradient's paint for the element.
int serve_gradient(pdf_svg_context *ctx, node_pe *st, const svg_e_node *node, pdf_svg_served *out)
{
    pdf_svg_gradient g;
    // The node returned is the one that owns the stops, which may be another gradient of the
    // chain. It is null when none has any, and then n stays 0 and no pattern is made.
    const svg_e_node *stopnode = pdf_svg_collect_gradient(ctx, st, node, &g);
    pdf_stopcol *stops = nullptr;
    int n = stopnode != nullptr ? pdf_svg_collect_stops(ctx, st, stopnode, &stops) : 0;
    // The element named by the paint decides between linear (2) and radial (3). A linear gradient
    // may link to a radial one for its stops and still be drawn as linear.
    int kind = node->type == SVG_T_LINEARGRADIENT ? 2 : 3;
    int pattern =
        pdf_svg_create_shading_pattern(ctx->vecgra, kind, &g, stops, n, ctx->colortype, out);
    if (stops != nullptr)
        pdc_free_tmp(ctx->core, stops);
    return pattern;
}

// Resolves one side; false when that side paints nothing.
bool serve_side(pdf_svg_context *ctx, node_pe *st, int which)
{
    pdf_svg_props *pr = &st->pr;
    pdf_svg_paint *rec = which == 1 ? &pr->fill : &pr->stroke;
    const svg_e_node *node = rec->target;
    // The value -1 stands for no pattern, no graphics state and no colour, so every later test is
    // for a negative number.
    pdf_svg_served out = {-1, -1, -1, 1.0};
    bool pattern = node->type == SVG_T_PATTERN;
    // a pattern's content is guarded where it is drawn
    if (!pattern && !pdf_svg_enter_reference(ctx, node))
        return false;
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\tjump to %s \"%s\"\n", pattern ? "pattern" : "gradient",
                 svg_nid_to_name(ctx->parser, node));
    if (pattern)
        out.pattern = pdf_svg_make_pattern(ctx, st, node);
    else
    {
        out.pattern = serve_gradient(ctx, st, node, &out);
        pdf_svg_leave_reference(ctx);
    }
    if (out.pattern < 0 && out.rgb < 0 && pattern)
        out.rgb = rec->fallback; // a pattern never made falls back; a gradient does not
    // A gradient reduced to one colour still has to carry that stop's opacity. With element
    // opacity 0.5, fill-opacity 0.8 and stop opacity 0.5, the fill gets 0.2.
    if (out.pattern < 0 && out.rgb >= 0 && out.opacity < 1.0)
    {
        double side = which == 1 ? pr->fillopacity : pr->strokeopacity;
        double o = pr->opacity * side * out.opacity;
        // The call takes the opacities of both sides, so the other side is passed with its own
        // product and is not changed by this one.
        out.gstate = which == 1 ? pdf_set_opacity(ctx->p, pr->opacity * pr->strokeopacity, o, 0)
                                : pdf_set_opacity(ctx->p, o, pr->opacity * pr->fillopacity, 0);
    }
    if (which == 1)
    {
        pr->fillpattern = out.pattern;
        pr->fillgstate = out.gstate;
        pr->fillrgb = out.rgb;
    }
    else
    {
        pr->strokepattern = out.pattern;
        pr->strokegstate = out.gstate;
        pr->strokergb = out.rgb;
    }
    // A pattern takes precedence over a plain colour. With neither, the record becomes "none", so
    // names_server no longer reports a server for this side.
    if (out.pattern >= 0)
        pdf_set_pattern_color(ctx->p, which, out.pattern);
    else if (out.rgb >= 0)
        pdf_set_rgb24_color(ctx->p, which, ctx->colortype, out.rgb, nullptr);
    else
        rec->kind = SVG_PAINT_NONE;
    return rec->kind != SVG_PAINT_NONE;
}

} // namespace

// ---- shared by the servers ---------------------------------------------------------------

const svg_an *pdf_svg_node_value(const svg_e_node *node, const char *name)
{
    // The first match wins and null means the attribute is absent. The pointer goes into the
    // node's own value array, so the caller does not free it.
    for (int i = 0; i < node->nvalues; ++i)
        if (strcmp(svg_attr_table[node->values[i].index].name, name) == 0)
            return &node->values[i];
    return nullptr;
}

bool pdf_svg_is_paint_server(const svg_e_node *node)
{
    return is_gradient(node) || node->type == SVG_T_PATTERN;
}

// Follows xlink:href one step, where chain holds the n nodes already visited, including node
// itself. A null result ends the walk: silently when there is no link, with a reported error when
// the link cannot be used.
const svg_e_node *pdf_svg_next_server(pdf_svg_context *ctx, const svg_e_node *node,
                                      const svg_e_node *const *chain, int n)
{
    const svg_an *v = pdf_svg_node_value(node, "xlink:href");
    if (v == nullptr || (v->link == SVG_LINK_FILE && svg_link_file(v) == nullptr))
        return nullptr;
    if (v->link == SVG_LINK_DATA)
    {
        pdf_svg_error(ctx->vecgra, SVG_E_LINK, PDF_VG_ERR_INTERNAL, "data", "");
        return nullptr;
    }
    if (v->link == SVG_LINK_FILE)
    {
        pdf_svg_error(ctx->vecgra, SVG_E_LINK, PDF_VG_ERR_EXTERNAL, "file", svg_link_file(v));
        return nullptr;
    }
    const svg_e_node *t = v->target;
    // The length test also protects the caller's array, since the node returned is stored at
    // chain[n]. Gradients may link to either gradient type, but a pattern only to another pattern.
    bool ok = t != nullptr && n < PDF_SVG_MAX_SERVER_CHAIN &&
              (is_gradient(node) ? is_gradient(t) : t->type == node->type);
    // A target already in the chain would make the walk run in a circle, so it is refused as an
    // invalid link.
    for (int k = 0; ok && k < n; ++k)
        ok = chain[k] != t;
    if (!ok)
    {
        pdf_svg_error(ctx->vecgra, SVG_E_INVALID_LINK, PDF_VG_ERR_INTERNAL, nullptr, nullptr);
        return nullptr;
    }
    return t;
}

// ---- gradients -----------------------------------------------------------------------------

const svg_e_node *pdf_svg_collect_gradient(pdf_svg_context *ctx, node_pe *st,
                                           const svg_e_node *node, pdf_svg_gradient *g)
{
    // Zeroing also provides the defaults of x1, y1 and y2, which are 0 in either unit system and
    // are not set again below.
    memset(g, 0, sizeof *g);
    g->units = SVG_KW_OBJECTBOUNDINGBOX;
    g->spread = SVG_KW_PAD;
    // The box and the matrix are read from the current state, so the caller must have stored the
    // painted element's box in ctx->bbox and have its matrix in force.
    g->bbox = ctx->bbox;
    g->ctm = *pdf_current_ctm(ctx->p);
    pdc_identity_matrix(&g->gtrans);
    const svg_e_node *chain[PDF_SVG_MAX_SERVER_CHAIN];
    const svg_e_node *stops = nullptr;
    int n = 0;
    bool radial = node->type == SVG_T_RADIALGRADIENT;
    // The walk goes from the named gradient outwards along its links, and what is found first is
    // kept. Nearer gradients therefore override those they refer to.
    for (const svg_e_node *e = node; e != nullptr; e = pdf_svg_next_server(ctx, e, chain, n))
    {
        chain[n++] = e;
        if (stops == nullptr && has_stops(e))
            stops = e;
        take_key(e, "gradientUnits", PDF_SVG_G_UNITS, &g->given, &g->units);
        take_key(e, "spreadMethod", PDF_SVG_G_SPREAD, &g->given, &g->spread);
        const svg_an *t = pdf_svg_node_value(e, "gradientTransform");
        if (!(g->given & PDF_SVG_G_TRANSFORM) && t != nullptr)
        {
            g->given |= PDF_SVG_G_TRANSFORM;
            pdf_svg_get_transform(ctx, &g->gtrans, t);
        }
        // The units are read only after this gradient's own gradientUnits was taken, because they
        // decide how its percentages are converted.
        int u = g->units;
        if (!radial)
        {
            take_length(ctx, st, e, "x1", PDF_SVG_G_X1, PDF_SVG_HORIZONTAL, u, &g->given, &g->x1);
            take_length(ctx, st, e, "y1", PDF_SVG_G_Y1, PDF_SVG_VERTICAL, u, &g->given, &g->y1);
            take_length(ctx, st, e, "x2", PDF_SVG_G_X2, PDF_SVG_HORIZONTAL, u, &g->given, &g->x2);
            take_length(ctx, st, e, "y2", PDF_SVG_G_Y2, PDF_SVG_VERTICAL, u, &g->given, &g->y2);
        }
        else
        {
            take_length(ctx, st, e, "cx", PDF_SVG_G_CX, PDF_SVG_HORIZONTAL, u, &g->given, &g->cx);
            take_length(ctx, st, e, "cy", PDF_SVG_G_CY, PDF_SVG_VERTICAL, u, &g->given, &g->cy);
            take_length(ctx, st, e, "r", PDF_SVG_G_R, PDF_SVG_OTHER, u, &g->given, &g->r);
            take_length(ctx, st, e, "fx", PDF_SVG_G_FX, PDF_SVG_HORIZONTAL, u, &g->given, &g->fx);
            take_length(ctx, st, e, "fy", PDF_SVG_G_FY, PDF_SVG_VERTICAL, u, &g->given, &g->fy);
        }
    }
    // defaults of what no gradient of the chain gave, in the units settled
    static const double one = 1.0;
    const double *ref = g->units == SVG_KW_OBJECTBOUNDINGBOX ? &one : nullptr;
    // In box units 100 gives 1 and 50 gives 0.5.
    auto pct = [&](double v, int dir)
    { return pdf_svg_convert_length(ctx, st, v, SVG_U_PERCENT, dir, ref); };
    if (!radial)
    {
        if (!(g->given & PDF_SVG_G_X2))
            g->x2 = pct(100, PDF_SVG_HORIZONTAL);
    }
    else
    {
        if (!(g->given & PDF_SVG_G_CX))
            g->cx = pct(50, PDF_SVG_HORIZONTAL);
        if (!(g->given & PDF_SVG_G_CY))
            g->cy = pct(50, PDF_SVG_VERTICAL);
        if (!(g->given & PDF_SVG_G_R))
            g->r = pct(50, PDF_SVG_OTHER);
        // The focus defaults to the centre, so this must come after cx and cy have got their own
        // values or defaults.
        if (!(g->given & PDF_SVG_G_FX))
            g->fx = g->cx;
        if (!(g->given & PDF_SVG_G_FY))
            g->fy = g->cy;
    }
    if (ctx->loglevel >= 3)
    {
        if (!radial)
            pdc_logg(ctx->core,
                     "\t\t\tlinearGradient: units=%d, method=%d, x1=%g, y1=%g, x2=%g, y2=%g\n",
                     g->units, g->spread, g->x1, g->y1, g->x2, g->y2);
        else
            pdc_logg(ctx->core,
                     "\t\t\tradialGradient: units=%d, method=%d, cx=%g, cy=%g, r=%g, fx=%g, "
                     "fy=%g\n",
                     g->units, g->spread, g->cx, g->cy, g->r, g->fx, g->fy);
    }
    return stops;
}

// Returns the number of stops and hands over a temporary array that the caller frees with
// pdc_free_tmp. Without stops it returns 0 and *out is null, so there is nothing to free. The
// painted element's state is not used: stops inherit from the gradient's ancestors.
int pdf_svg_collect_stops(pdf_svg_context *ctx, node_pe *, const svg_e_node *node,
                          pdf_stopcol **out)
{
    int n = 0;
    for (const svg_e_node *c = node->first_child; c != nullptr; c = c->next)
        n += c->type == SVG_T_STOP;
    *out = nullptr;
    if (n == 0)
        return 0;
    pdf_stopcol *stops = static_cast<pdf_stopcol *>(pdc_malloc_tmp(
        ctx->core, pdc_mul_size(ctx->core, static_cast<size_t>(n), sizeof *stops, "stops"),
        "pdf_svg_collect_stops", nullptr, nullptr));
    node_pe base;
    server_state(ctx, node, &base);
    // The gradient's own color attribute is applied to the base state, so that a stop without one
    // can inherit it.
    for (int i = 0; i < node->nvalues; ++i)
        if (node->values[i].index == PDF_SVG_A_COLOR)
            pdf_svg_apr_color(ctx, &base, &node->values[i]);
    int k = 0;
    for (const svg_e_node *c = node->first_child; c != nullptr; c = c->next)
    {
        if (c->type != SVG_T_STOP)
            continue;
        node_pe s = base;
        s.parent = &base;
        s.node = c;
        // Stop colour and opacity are not inherited, so each stop starts again from opaque black
        // instead of the values in the copied base.
        s.pr.stopcolor = 0;
        s.pr.stopopacity = 1.0;
        stop_properties(ctx, &s, c);
        static const double one = 1.0;
        const svg_an *off = pdf_svg_node_value(c, "offset");
        double o = off == nullptr ? 0.0
                                  : pdf_svg_convert_length(ctx, &s, off->u.len.num, off->unit,
                                                           PDF_SVG_OTHER, &one);
        // Offsets and opacities end up within 0 to 1, which the shading code relies on when it
        // adds end entries. An offset of 120% becomes 1.
        stops[k] = {static_cast<uint32_t>(s.pr.stopcolor) & 0xFFFFFFu, clamp01(o),
                    clamp01(s.pr.stopopacity)};
        if (ctx->loglevel >= 3)
            pdc_logg(ctx->core, "\t\t\tstop: color=#%06X, offset=%g, opacity=%g\n", stops[k].rgb,
                     stops[k].offset, stops[k].opacity);
        ++k;
    }
    *out = stops;
    return n;
}

// Counts the whole periods needed before the start and after the end to reach every corner. For an
// axis from 40 to 60 and corners at 0 and 100, the parameters run from -2 to 3, giving 2 back and
// 2 forward. Each count is limited to cap.
void pdf_svg_count_gradient_periods(const pdc_vector *corners, int n, const pdc_vector *start,
                                    const pdc_vector *end, int cap, int *back, int *fwd)
{
    pdc_vector d = {end->x - start->x, end->y - start->y};
    double dd = d.x * d.x + d.y * d.y;
    // The range begins as the axis itself, so corners inside it add no periods, and an axis of
    // zero length gives 0 for both counts.
    double lo = 0, hi = 1;
    for (int k = 0; k < n && dd > 0; ++k)
    {
        double t = axis_param(&corners[k], start, &d, dd);
        lo = t < lo ? t : lo;
        hi = t > hi ? t : hi;
    }
    // in doubles first: a tiny axis gives counts far beyond int
    double b = ceil(-lo - 1e-9), f = ceil(hi - 1 - 1e-9);
    *back = b <= 0 ? 0 : b >= cap ? cap : static_cast<int>(b);
    *fwd = f <= 0 ? 0 : f >= cap ? cap : static_cast<int>(f);
}

// Returns the pattern number, or -1 when no pattern is made. In that case out->rgb holds a plain
// colour to use instead, or -1 when nothing is to be painted. Offsets in stops may be raised in
// place.
int pdf_svg_create_shading_pattern(pdf_vecgra *vg, int kind, pdf_svg_gradient *g,
                                   pdf_stopcol *stops, int n, int colortype, pdf_svg_served *out)
{
    PDF *p = vg->p;
    pdc_core *pdc = p->pdc;
    pdf_svg_context *ctx = vg->context;
    bool log = ctx != nullptr && ctx->loglevel >= 3;
    out->pattern = out->gstate = -1;
    out->rgb = -1;
    out->opacity = 1.0;
    if (log)
        pdc_logg(pdc, "\t\t\t%s gradient with %d colors:\n", kind == 2 ? "linear" : "radial", n);
    if (n < 2)
        return plain_last(stops, n, out);
    bool boxunits = g->units == SVG_KW_OBJECTBOUNDINGBOX;
    const pdc_rectangle &b = g->bbox;
    if (log)
        pdc_logg(pdc, "\t\t\tboundingbox: %g,%g  %g,%g\n", b.llx, b.lly, b.urx, b.ury);
    // Box units scale the gradient to the box, which is impossible without width or height. A
    // horizontal line, whose box has no height, therefore gets neither pattern nor colour.
    if (boxunits && (!pdf_svg_check_bbox(pdc, &b) || b.urx - b.llx < 1e-6 || b.ury - b.lly < 1e-6))
        return -1;

    pdc_vector start, end;
    double r1 = 0;
    int extend = 1, cycles = 1;
    if (kind == 2)
    {
        start = {g->x1, g->y1};
        end = {g->x2, g->y2};
        if (fabs(end.x - start.x) < 1e-9 && fabs(end.y - start.y) < 1e-9)
            return plain_last(stops, n, out); // an axis of no length: the last stop
    }
    else
    {
        // a circle of no radius would make the periods count without bound
        if (g->r <= 1e-6)
            return plain_last(stops, n, out);
        if (log)
            pdc_logg(pdc, "\t\t\tcircle=%g,%g, focus=%g,%g, radius=%g\n", g->cx, g->cy, g->fx,
                     g->fy, g->r);
        start = {g->fx, g->fy};
        end = {g->cx, g->cy};
        double dx = g->fx - g->cx, dy = g->fy - g->cy, dist = sqrt(dx * dx + dy * dy);
        // A focus outside the circle is moved onto its edge, along the line to the centre. With cx
        // 50, r 10 and fx 80 on one level, it lands at 60. The division is sound because dist
        // exceeds a positive radius.
        if (dist > g->r)
            start = {g->cx + g->r * dx / dist, g->cy + g->r * dy / dist};
        r1 = g->r;
    }
    if (g->spread == SVG_KW_REPEAT || g->spread == SVG_KW_REFLECT)
    {
        // The extend value is 1 for padding, 2 for repeating and 3 for reflecting. The axis or
        // circle is then lengthened over whole periods, and cycles tells how many it holds.
        extend = g->spread == SVG_KW_REPEAT ? 2 : 3;
        pdc_vector c[4];
        int nc = gradient_corners(pdc, g, boxunits, c);
        if (kind == 2)
        {
            int back = 0, fwd = 0;
            // Half of the remaining limit goes to each side, so back + 1 + fwd cannot exceed
            // PDF_MAX_SHADING_CYCLES.
            int cap = (PDF_MAX_SHADING_CYCLES - 1) / 2;
            pdf_svg_count_gradient_periods(c, nc, &start, &end, cap, &back, &fwd);
            pdc_vector d = {end.x - start.x, end.y - start.y};
            start = {start.x - back * d.x, start.y - back * d.y};
            end = {end.x + fwd * d.x, end.y + fwd * d.y};
            // Reflected periods alternate in direction, and the gradient's own period must run
            // forwards. After an odd number of periods in front of it the sequence has to begin
            // reversed, which mode 4 selects.
            if (extend == 3 && back % 2 == 1)
                extend = 4;
            cycles = back + 1 + fwd;
        }
        else
        {
            // periods until the farthest corner; the outer circle's centre moves on with
            // them, so a focus off the centre keeps its cones
            double far = 0, ox = end.x - start.x, oy = end.y - start.y;
            for (int k = 0; k < nc; ++k)
            {
                double dx = c[k].x - start.x, dy = c[k].y - start.y;
                double dist = sqrt(dx * dx + dy * dy);
                far = dist > far ? dist : far;
            }
            // the outer circle of n periods covers a point at distance n * (r - |offset|)
            double reach = r1 - sqrt(ox * ox + oy * oy);
            // With r 10, centre offset 5 and a corner 35 away, each period gains 5, so 7 are
            // needed. A focus on the edge gains nothing on that side, so the limit is used instead
            // of a division by almost zero.
            double count = reach <= r1 * 1e-6 ? PDF_MAX_SHADING_CYCLES : ceil(far / reach - 1e-9);
            cycles = count < 1                        ? 1
                     : count > PDF_MAX_SHADING_CYCLES ? PDF_MAX_SHADING_CYCLES
                                                      : static_cast<int>(count);
            // Centre offset and radius grow by the same factor, so the proportions of the cone
            // stay the same.
            end = {start.x + cycles * (end.x - start.x), start.y + cycles * (end.y - start.y)};
            r1 *= cycles;
        }
    }
    if (log)
        pdc_logg(pdc, "\t\t\tnumber=%d, gradient=%g,%g %g,%g\n", cycles, start.x, start.y, end.x,
                 end.y);

    // entries: a copy of the first stop at 0 and of the last at 1 where they are missing;
    // offsets never decrease
    size_t cap = static_cast<size_t>(n) + 2;
    int *colors = static_cast<int *>(pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, cap, sizeof(int), "colors"), "shading_pattern", nullptr, nullptr));
    double *opac = static_cast<double *>(
        pdc_malloc_tmp(pdc, pdc_mul_size(pdc, cap, sizeof(double), "opacities"), "shading_pattern",
                       nullptr, nullptr));
    double *offs =
        static_cast<double *>(pdc_malloc_tmp(pdc, pdc_mul_size(pdc, cap, sizeof(double), "offsets"),
                                             "shading_pattern", nullptr, nullptr));
    int m = 0;
    // Writes one entry to all three arrays at index m, which must stay below n + 2: one for each
    // stop and at most one extra at either end.
    auto add = [&](const pdf_stopcol &s, double offset)
    {
        colors[m] = static_cast<int>(s.rgb);
        opac[m] = s.opacity;
        offs[m] = offset;
        if (log)
            pdc_logg(pdc, "\t\t\t[%d] color=#%06X, opacity=%g, offset=%g\n", m, s.rgb, s.opacity,
                     offset);
        ++m;
    };
    if (stops[0].offset > 0)
        add(stops[0], 0);
    double lastoffset = stops[n - 1].offset;
    for (int k = 0; k < n; ++k)
    {
        // A stop placed before its predecessor is moved up to it. Offsets 0.5, 0.3, 0.8 become the
        // entries 0, 0.5, 0.5, 0.8, 1, which fills the n + 2 places exactly.
        if (m > 0 && stops[k].offset < offs[m - 1])
            stops[k].offset = offs[m - 1];
        add(stops[k], stops[k].offset);
    }
    if (lastoffset < 1)
        add(stops[n - 1], 1);

    double box[4] = {b.llx, b.lly, b.urx, b.ury};
    double s2[2] = {start.x, start.y}, e2[2] = {end.x, end.y};
    pdc_set_errmsg_prefix(pdc, "shading_pattern");
    int gstate = -1;
    int pattern =
        pdf_shading_pattern_internal(p, kind, extend, cycles, &g->ctm, &g->gtrans, box, boxunits,
                                     colortype, colors, m, opac, offs, s2, e2, 0, r1, &gstate);
    pdc_reset_errmsg_prefix(pdc);
    pdc_free_tmp(pdc, offs);
    pdc_free_tmp(pdc, opac);
    pdc_free_tmp(pdc, colors);
    out->pattern = pattern;
    out->gstate = gstate;
    return pattern;
}

// ---- resolution at the painted elements --------------------------------------------------------

void pdf_svg_serve_paints(pdf_svg_context *ctx, node_pe *st)
{
    pdf_svg_props *pr = &st->pr;
    bool fill = names_server(&pr->fill), stroke = names_server(&pr->stroke);
    if (!fill && !stroke)
        return;
    // Nothing is resolved when no output is made or while a clip path is being built; the records
    // then still name their servers.
    if (!ctx->output || ctx->cliplevel > 0 || ctx->vecgra->nooutput)
        return;
    // the element's own box: an inherited url() was named where the element's box was never
    // collected
    pdc_rect_init_minmax(&ctx->bbox);
    ctx->ctm = *pdf_current_ctm(ctx->p);
    ctx->flags |= PDF_SVG_RF_OWN_BOX;
    pdf_svg_preprocess_element(ctx, st->parent, st->node, PDF_SVG_PP_BBOX);
    // A local copy is passed because the callee writes to ctx->bbox, and the box must survive
    // until the stroke is served.
    pdc_rectangle box = ctx->bbox;
    pdf_svg_serve_paints_in_box(ctx, st, &box);
}

void pdf_svg_serve_paints_in_box(pdf_svg_context *ctx, node_pe *st, const pdc_rectangle *box)
{
    bool fill = names_server(&st->pr.fill), stroke = names_server(&st->pr.stroke);
    // The box is stored again before each side, as serving the fill may run a pattern's content,
    // which uses the same context.
    ctx->bbox = *box;
    if (fill)
        serve_side(ctx, st, 1);
    ctx->bbox = *box;
    if (stroke)
        serve_side(ctx, st, 2);
}

// The four functions below differ only in the side and in the plain function that gets a value not
// kept as a server. Keeping a server only records it; the pattern is made later, when the element
// is painted and its box is known.
void pdf_svg_app_fill_server(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    server_or_plain(ctx, st, 1, v, pdf_svg_app_fill);
}

void pdf_svg_apr_fill_server(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    server_or_plain(ctx, st, 1, v, pdf_svg_apr_fill);
}

// Side 2 is the stroke and has its own record, so fill and stroke of one element can name
// different servers.
void pdf_svg_app_stroke_server(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    server_or_plain(ctx, st, 2, v, pdf_svg_app_stroke);
}

void pdf_svg_apr_stroke_server(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    server_or_plain(ctx, st, 2, v, pdf_svg_apr_stroke);
}
