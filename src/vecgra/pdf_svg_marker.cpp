// Markers: each marker element becomes a template the first time a shape needs it, kept for
// the graphic's later shapes in the same document, and placed at the start, middle and end
// vertices of paths, lines, polylines and polygons, turned by a fixed angle or along the path.
#include "vecgra/pdf_svg_markimg.h"

#include <math.h>
#include <string.h>

#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "core/pdc_vector.h"
#include "document/pdf_document.h"
#include "graphics/pdf_gstate.h"
#include "image/pdf_image.h"
#include "image/pdf_template.h"
#include "vecgra/pdf_svg_paint.h"

namespace
{

// The markerUnits key under which sizes scale with the shape's stroke width. It also applies where
// the attribute is absent or its key is 0.
constexpr int U_STROKEWIDTH = 100;

// No callbacks are needed: records are trivially destructible, so the vector can be emptied
// without releasing anything.
constexpr pdc_ced pdf_marker_ced = {sizeof(pdf_marker), nullptr, nullptr, nullptr};

// The marker fields of the three positions.
const svg_e_node **field_of(pdf_svg_props *pr, int position)
{
    switch (position)
    {
    case SVG_A_MARKER_START:
        return &pr->markerstart;
    case SVG_A_MARKER_MID:
        return &pr->markermid;
    default:
        return &pr->markerend;
    }
}

const char *position_word(int position)
{
    return position == SVG_A_MARKER_START ? "start"
           : position == SVG_A_MARKER_MID ? "mid"
                                            : "end";
}

// One marker property: `position` 0 for the shorthand, which sets all three.
void marker_property(pdf_svg_context *ctx, node_pe *st, const svg_an *v, int position)
{
    static const int all[] = {SVG_A_MARKER_START, SVG_A_MARKER_MID, SVG_A_MARKER_END};
    pdf_svg_props *pr = &st->pr;
    // Stays null for a value without a link and for a refused reference, so both clear the fields
    // they address instead of leaving an earlier marker there.
    const svg_e_node *target = nullptr;
    if (v->link == SVG_LINK_LOCAL && v->target != nullptr && v->target->type == SVG_T_MARKER)
    {
        target = v->target;
        if (ctx->loglevel >= 3)
        {
            const char *name = svg_nid_to_name(ctx->parser, target);
            if (position == 0)
                pdc_logg(ctx->core, "\t\t\tjump to marker \"%s\"\n", name);
            else
                pdc_logg(ctx->core, "\t\t\tjump to marker-%s to \"%s\"\n",
                         position_word(position), name);
        }
    }
    else if (v->link != SVG_LINK_NONE)
    {
        // a reference that names no marker element would draw that element at every vertex
        pdf_svg_error(ctx->vecgra, SVG_E_INVALID_LINK, PDF_VG_ERR_INTERNAL, nullptr, nullptr);
    }
    for (int pos : all)
        if (position == 0 || position == pos)
            *field_of(pr, pos) = target;
    // The flag says whether at least one field is set. Clearing a single position has to look at
    // all three: with a start marker set, clearing the mid marker leaves the flag at 1.
    if (target != nullptr)
        pr->hasmarkers = 1;
    else if (position == 0)
        pr->hasmarkers = 0;
    else
        pr->hasmarkers = pr->markerstart != nullptr || pr->markermid != nullptr ||
                         pr->markerend != nullptr;
}

// The records of another document are gone with its templates.
void forget_stale(pdf_svg_context *ctx)
{
    // Looking at the first record is enough: pdf_svg_get_marker calls this before it searches or
    // has a record added, so the vector holds records of one document only.
    pdc_vtr *v = ctx->markers;
    if (v != nullptr && pdc_vtr_size(v) > 0 && pdc_vtr_at<pdf_marker>(v, 0)->doc != ctx->p->doc_count)
        pdc_vtr_resize(v, 0);
}

// The template's graphics state from the marker's own properties: a template starts from
// the defaults, not from the shape it is placed on.
void setup_template_state(pdf_svg_context *ctx, node_pe *st)
{
    PDF *p = ctx->p;
    const pdf_svg_props *pr = &st->pr;
    // Has to come first, since it resets what the calls below set.
    pdf__initgraphics(p, 1);
    // -1 stands for a paint that is not set and leaves the default. A pattern is set after the
    // plain color and so wins if both are present.
    if (pr->fillrgb != -1)
        pdf_set_rgb24_color(p, pdf_fill, ctx->colortype, pr->fillrgb, nullptr);
    if (pr->fillpattern != -1)
        pdf_set_pattern_color(p, pdf_fill, pr->fillpattern);
    if (pr->strokergb != -1)
        pdf_set_rgb24_color(p, pdf_stroke, ctx->colortype, pr->strokergb, nullptr);
    if (pr->strokepattern != -1)
        pdf_set_pattern_color(p, pdf_stroke, pr->strokepattern);
    pdf_svg_set_opacity(ctx, st, 1);
    if (pr->dashcount != 0)
        pdf_svg_set_dasharray(ctx, st);
    pdf_svg_set_linecap(ctx, st);
    pdf_svg_set_linejoin(ctx, st);
    pdf__setlinewidth(p, pr->strokewidth < 1.5e-05 ? 1.5e-05 : pr->strokewidth);
}

} // namespace

void pdf_svg_apr_marker(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    marker_property(ctx, st, v, 0);
}

void pdf_svg_apr_marker_start(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    marker_property(ctx, st, v, SVG_A_MARKER_START);
}

void pdf_svg_apr_marker_mid(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    marker_property(ctx, st, v, SVG_A_MARKER_MID);
}

void pdf_svg_apr_marker_end(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    marker_property(ctx, st, v, SVG_A_MARKER_END);
}

// Begins the template and leaves it open: the children are drawn into it after this returns, and
// pdf_svg_get_marker then sets its geometry and ends it. Each early return leaves
// PDF_SVG_RF_NO_CHILDREN set and adds no record, which pdf_svg_get_marker reports as null.
void pdf_svg_epr_marker(pdf_svg_context *ctx, node_pe *st)
{
    pdc_core *pdc = ctx->core;
    // the content goes into the template or nowhere; a marker reached otherwise than for a
    // shape (through use) draws nothing
    ctx->flags |= PDF_SVG_RF_NO_CHILDREN;
    if (ctx->markerwanted != st->node)
        return;
    // The request is used up before the content is drawn, so a use inside the content that leads
    // back to this element fails the test above and draws nothing.
    ctx->markerwanted = nullptr;
    // the marker is drawn even where it stands under display none; its content is not
    ctx->flags &= ~PDF_SVG_RF_IN_MARKER;
    double w = pdf_svg_elem_number(st, "markerWidth", 3);
    double h = pdf_svg_elem_number(st, "markerHeight", 3);
    if (ctx->loglevel >= 3)
        pdc_logg(pdc, "\t\t\twidth=%g, height=%g\n", w, h);
    // Written as a negated test so that NaN ends here too, along with zero and negative sizes.
    if (!(w > 1e-6 && h > 1e-6))
        return;
    const svg_an *ov = pdf_svg_elem_attr(st, "orient");
    double orient = 0;
    if (ov != nullptr && ov->u.len.key == SVG_KW_AUTO)
        orient = PDF_SVG_ORIENT_AUTO;
    else if (ov != nullptr)
        orient = pdf_svg_convert_length(ctx, st, ov->u.len.num, ov->unit, PDF_SVG_OTHER, nullptr);
    // A stroke width near 0 would make the scale degenerate, so the marker is then sized as for
    // width 1. The record below still keeps the width as given, because later lookups compare with
    // that.
    double sw = ctx->markerstrokewidth < 1e-6 ? 1.0 : ctx->markerstrokewidth;
    const svg_an *uv = pdf_svg_elem_attr(st, "markerUnits");
    int units = uv != nullptr && uv->u.key != 0 ? uv->u.key : U_STROKEWIDTH;
    double refx = pdf_svg_elem_number(st, "refX", 0), refy = pdf_svg_elem_number(st, "refY", 0);
    if (ctx->loglevel >= 3)
        pdc_logg(pdc, "\t\t\torient=%g, strokewidth=%g, munits=%d, refpnt=%g,%g\n", orient, sw,
                 units, refx, refy);

    const svg_an *viewbox = pdf_svg_elem_attr(st, "viewBox");
    pdc_matrix M;
    // Without a viewBox the clip box stays in unscaled content units and the matrix does the
    // scaling: width 3 at stroke width 2 keeps a box of 0 to 3 but draws 6 wide.
    pdc_rectangle box = {0, 0, w, h};
    if (viewbox == nullptr)
    {
        if (units == U_STROKEWIDTH)
            pdc_scale_matrix(sw, sw, &M);
        else
            pdc_identity_matrix(&M);
    }
    else
    {
        if (units == U_STROKEWIDTH)
        {
            // With a viewBox the viewport itself grows, and the fit to it supplies the scale.
            // Width and height 3 at stroke width 2 give a 6 by 6 viewport; a viewBox of 0 0 10 10
            // is then scaled by 0.6, and mapping back gives a box of 0 to 10.
            w *= sw;
            h *= sw;
        }
        pdc_placement pl;
        pdf_svg_calc_viewport(ctx, pdf_svg_elem_attr(st, "preserveAspectRatio"), viewbox, 0, 0,
                              w, h, 1.0, &pl);
        M = pl.matrix;
        // the viewport clips: in the content's coordinates it is the viewport mapped back
        pdc_matrix inv;
        // Such a matrix has no inverse to map the viewport back with, so no template is made.
        if (pdc_is_degenerate_matrix(&M))
            return;
        pdc_invert_matrix(pdc, &inv, &M);
        pdc_rectangle vp = {0, 0, w, h};
        pdc_rect_transform(&inv, &vp, &box);
    }
    if (ctx->loglevel >= 3)
        pdc_logg(pdc, "\t\t\tmarker boundingbox: %g,%g  %g,%g\n", box.llx, box.lly, box.urx,
                 box.ury);
    // refX and refY are in content coordinates and must pass through the same matrix as the
    // content. With scale 0.6 and refX 5 the reference lies at 3, and moving by -3 brings it to
    // the origin, the point pdf_svg_draw_marker turns about and places on the vertex.
    pdc_vector ref = pdc_transform_xy(&M, refx, refy);
    pdc_matrix embed = M;
    pdc_matrix T;
    pdc_translation_matrix(-ref.x, -ref.y, &T);
    // The product is left in the second argument: first the content matrix, then the shift.
    pdc_multiply_matrix(&embed, &T);
    embed = T;
    pdf_svg_log_matrix(ctx, "\t\t\tembedtrafo=%g,%g,%g,%g,%g,%g\n", &embed);
    if (ctx->loglevel >= 3)
        pdc_logg(pdc, "\t\t\tcreate marker template ...\n");

    // Opened without a size; the box and matrix are handed over by pdf_svg_get_marker once the
    // content is drawn.
    int t = pdf_svg_begin_template(ctx->vecgra, 0, 0, "");
    if (t == -1)
        return;
    if (ctx->markers == nullptr)
        ctx->markers = pdc_vtr_new(pdc, &pdf_marker_ced, ctx, nullptr);
    pdf_marker *r = pdc_vtr_push<pdf_marker>(ctx->markers);
    r->xobject = pdf_get_image(ctx->p, t)->no;
    r->handle = t;
    r->doc = ctx->p->doc_count;
    r->node = st->node;
    r->strokewidth = ctx->markerstrokewidth;
    r->units = units;
    r->orient = orient;
    r->box = box;
    r->embed = embed;
    // Set before any child is processed, so that a shape in the content asking for this marker
    // finds the open record and stops.
    r->inprogress = 1;
    // Children are let through only now, with a template open to receive them.
    ctx->flags &= ~PDF_SVG_RF_NO_CHILDREN;
    if (ctx->output)
        setup_template_state(ctx, st);
}

// Looks for a finished template first, else has the marker element processed and closes the
// template it began. The content may hold shapes with markers of their own, so this function can
// be entered again while a template is open.
pdf_marker *pdf_svg_get_marker(pdf_svg_context *ctx, node_pe *st, int position)
{
    pdc_core *pdc = ctx->core;
    const svg_e_node *node = *field_of(&st->pr, position);
    const char *word = position_word(position);
    double sw = st->pr.strokewidth;
    forget_stale(ctx);
    int n = ctx->markers != nullptr ? pdc_vtr_size(ctx->markers) : 0;
    for (int i = 0; i < n; ++i)
    {
        pdf_marker *r = pdc_vtr_at<pdf_marker>(ctx->markers, i);
        if (r->node != node || node == nullptr)
            continue;
        // Tested before the stroke width: content with another width would otherwise not match the
        // open record and would start one more template of the same marker.
        if (r->inprogress)
        {
            // a marker whose content carries it again would draw itself without end
            if (ctx->loglevel >= 3)
                pdc_logg(pdc, "\t\t\t%s marker is being made, not drawn inside itself\n", word);
            return nullptr;
        }
        // In strokeWidth units the size is built into the template, so one made for width 1 does
        // not serve width 2. In the other units one template serves every width.
        if (r->units != U_STROKEWIDTH || fabs(r->strokewidth - sw) < 1e-6)
        {
            if (ctx->loglevel >= 3)
                pdc_logg(pdc, "\t\t\t%s marker found\n", word);
            return r;
        }
    }
    if (ctx->loglevel >= 3)
        pdc_logg(pdc, "\t\t\tprocess %s marker...\n", word);
    if (node == nullptr)
        return nullptr;
    // Kept on the stack, together with the stroke width, because nested calls for markers inside
    // the content change the same context fields.
    int saved = ctx->flags & (PDF_SVG_RF_IN_MARKER | PDF_SVG_RF_NO_CHILDREN);
    double savedsw = ctx->markerstrokewidth;
    ctx->markerstrokewidth = sw;
    // pdf_svg_epr_marker begins a template only for the element named here, which tells this call
    // from other ways of reaching the marker.
    ctx->markerwanted = node;
    ctx->flags |= PDF_SVG_RF_IN_MARKER | PDF_SVG_RF_REFERENCED;
    pdf_svg_process_element(ctx, st, node);
    ctx->flags = (ctx->flags & ~(PDF_SVG_RF_IN_MARKER | PDF_SVG_RF_NO_CHILDREN |
                                 PDF_SVG_RF_REFERENCED)) |
                 saved;
    ctx->markerstrokewidth = savedsw;
    // Cancels the request in case the element was never handed to pdf_svg_epr_marker.
    ctx->markerwanted = nullptr;
    if (ctx->loglevel >= 3)
        pdc_logg(pdc, "\t\t\treturn\n");
    // the record this marker element began, the one in progress
    n = ctx->markers != nullptr ? pdc_vtr_size(ctx->markers) : 0;
    // The record need not be the last one: markers used by the content may have added theirs
    // behind it.
    for (int i = n - 1; i >= 0; --i)
    {
        pdf_marker *r = pdc_vtr_at<pdf_marker>(ctx->markers, i);
        if (r->node == node && r->inprogress)
        {
            pdf_set_template_geometry(ctx->p, r->handle, &r->box, &r->embed);
            pdf_svg_end_template(ctx->vecgra);
            r->inprogress = 0;
            return r;
        }
    }
    return nullptr;
}

void pdf_svg_draw_markers(pdf_svg_context *ctx, const double *points, int ndoubles, int closed,
                          node_pe *st)
{
    static const char fn[] = "pdf_svg_draw_markers";
    pdc_core *pdc = ctx->core;
    // Only the flag is cleared; the marker fields stay, and pdf_svg_get_marker reads them below.
    st->pr.hasmarkers = 0;
    int n = 0;
    pdc_vector *pts = nullptr;
    int *kinds = nullptr;
    // the points are copied out of the context's buffer, which paths inside the markers use
    if (points != nullptr)
    {
        // An odd last number is dropped: 7 numbers make 3 points.
        n = ndoubles / 2;
        if (n < 1)
            return;
        pts = static_cast<pdc_vector *>(pdc_malloc_tmp(
            pdc, pdc_mul_size(pdc, static_cast<size_t>(n), sizeof *pts, fn), fn, nullptr, nullptr));
        for (int i = 0; i < n; ++i)
            pts[i] = {points[2 * i], points[2 * i + 1]};
    }
    else
    {
        pdf_svg_vertices *vb = &ctx->vertices;
        n = vb->count;
        if (n < 1 || vb->points == nullptr)
            return;
        size_t un = static_cast<size_t>(n);
        pts = static_cast<pdc_vector *>(
            pdc_malloc_tmp(pdc, pdc_mul_size(pdc, un, sizeof *pts, fn), fn, nullptr, nullptr));
        kinds = static_cast<int *>(
            pdc_malloc_tmp(pdc, pdc_mul_size(pdc, un, sizeof *kinds, fn), fn, nullptr, nullptr));
        memcpy(pts, vb->points, un * sizeof *pts);
        memcpy(kinds, vb->types, un * sizeof *kinds);
        // Released before the marker content is drawn, since shapes in it fill the same buffer.
        pdf_svg_free_vertices(ctx);
        // Vertices from the buffer carry closing in their kinds, so the argument is not used for
        // them.
        closed = 0;
    }
    pdf_svg_markslot slots[3];
    static const int positions[3] = {SVG_A_MARKER_START, SVG_A_MARKER_MID,
                                     SVG_A_MARKER_END};
    // The templates are all made before the first is placed, and also when output is off. In a
    // slot left at -1 the other fields are unset and must not be read.
    for (int k = 0; k < 3; ++k)
    {
        slots[k].xobject = -1;
        pdf_marker *r = pdf_svg_get_marker(ctx, st, positions[k]);
        if (r != nullptr)
        {
            // Values are copied instead of keeping the pointer, as the next call may add records
            // to the vector.
            slots[k].xobject = r->xobject;
            slots[k].orient = r->orient;
            slots[k].embed = r->embed;
        }
    }
    if (ctx->output)
        pdf_svg_draw_vertex_markers(ctx->vecgra, pts, kinds, n, closed, slots);
    if (kinds != nullptr)
        pdc_free_tmp(pdc, kinds);
    pdc_free_tmp(pdc, pts);
}

void pdf_svg_draw_vertex_markers(pdf_vecgra *vg, const pdc_vector *p, const int *kinds, int n,
                                 int closed, const pdf_svg_markslot slots[3])
{
    pdc_core *pdc = vg->p->pdc;
    bool traced = pdc_logg_is_enabled(pdc, 3, trc_vecgra);
    // Closing by flag exists only without kinds. With kinds, 1 begins a subpath, 3 closes it, and
    // 2 takes no mid marker but still serves its neighbours as a direction.
    bool polygon = kinds == nullptr && closed;
    if (n < 1)
        return;
    const pdc_vector *second = n > 1 ? &p[1] : nullptr;
    if (slots[0].xobject != -1)
    {
        if (traced)
            pdc_logg(pdc, "\t\t\tdraw start marker (xobjno=%d)\n", slots[0].xobject);
        // A polygon's first vertex also has an incoming side, from the last point, so an auto
        // marker is turned between the two.
        pdf_svg_draw_marker(vg, slots[0].xobject, polygon && n > 1 ? &p[n - 1] : nullptr, &p[0],
                            second, slots[0].orient);
    }
    if (slots[1].xobject != -1)
    {
        if (traced)
            pdc_logg(pdc, "\t\t\tdraw mid marker (xobjno=%d)\n", slots[1].xobject);
        // A polygon's end marker sits on its first point again, so its last point counts as a
        // middle one: 4 points give mid markers at 1 to 3, an open line at 1 and 2.
        int last = polygon ? n - 1 : n - 2;
        const pdc_vector *first = &p[0];
        for (int i = 1; i <= last; ++i)
        {
            const pdc_vector *next = i + 1 < n ? &p[i + 1] : polygon ? &p[0] : nullptr;
            if (kinds == nullptr)
            {
                pdf_svg_draw_marker(vg, slots[1].xobject, &p[i - 1], &p[i], next, slots[1].orient);
                continue;
            }
            if (kinds[i] == 2)
                continue;
            if (kinds[i] == 1)
            {
                // Remembers where the current subpath starts and its second point, for the vertex
                // that closes it.
                first = &p[i];
                second = next;
            }
            // The start of another subpath is no neighbour: no line leads there, so it must not
            // affect the angle.
            if (next != nullptr && kinds[i + 1] == 1)
                next = nullptr;
            const pdc_vector *prev = kinds[i] == 1 ? nullptr : &p[i - 1];
            // The closing vertex is drawn at the subpath's first point, turned between the side
            // arriving there and the subpath's first side.
            if (kinds[i] == 3)
                pdf_svg_draw_marker(vg, slots[1].xobject, prev, first, second, slots[1].orient);
            else
                pdf_svg_draw_marker(vg, slots[1].xobject, prev, &p[i], next, slots[1].orient);
        }
    }
    if (slots[2].xobject != -1)
    {
        if (traced)
            pdc_logg(pdc, "\t\t\tdraw end marker (xobjno=%d)\n", slots[2].xobject);
        const pdc_vector *prev = n > 1 ? &p[n - 2] : nullptr;
        if (kinds != nullptr && n > 1 && kinds[n - 1] == 3)
        {
            // a closed subpath ends where it began: turned between its last and first side
            const pdc_vector *next = nullptr;
            // Searches back for the start of the last subpath; the point after it gives the first
            // side.
            for (int i = n - 2; i >= 0 && next == nullptr; --i)
                if (kinds[i] == 1)
                    next = i + 1 < n ? &p[i + 1] : nullptr;
            // Reached when no vertex before the last has kind 1; second is then still the point
            // after the first.
            if (next == nullptr)
                next = second;
            pdf_svg_draw_marker(vg, slots[2].xobject, prev, &p[n - 1], next, slots[2].orient);
        }
        else if (polygon && n > 1)
            pdf_svg_draw_marker(vg, slots[2].xobject, &p[n - 1], &p[0], &p[1], slots[2].orient);
        else
            pdf_svg_draw_marker(vg, slots[2].xobject, prev, &p[n - 1], nullptr, slots[2].orient);
    }
}

void pdf_svg_draw_marker(pdf_vecgra *vg, int xobject, const pdc_vector *prev,
                         const pdc_vector *point, const pdc_vector *next, double orient)
{
    PDF *p = vg->p;
    pdc_core *pdc = p->pdc;
    pdc_logg_cond(pdc, 3, trc_vecgra, "\t\t\tmarker at %g,%g\n", point->x, point->y);
    pdc_matrix R;
    pdc_identity_matrix(&R);
    if (orient != PDF_SVG_ORIENT_AUTO)
        pdc_rotation_matrix(orient, &R);
    else
    {
        double dx = 0, dy = 0;
        if (prev == nullptr && next != nullptr)
        {
            dx = next->x - point->x;
            dy = next->y - point->y;
        }
        else if (prev != nullptr && next != nullptr)
        {
            // Unit vectors give both sides equal weight whatever their length. Sides (10,0) and
            // (0,1) add up to (1,1), a turn of 45 degrees; the raw sides would give (10,1), about
            // 6 degrees.
            double ux1, uy1, ux2, uy2;
            pdc_get_unit_vector(prev, point, &ux1, &uy1);
            pdc_get_unit_vector(point, next, &ux2, &uy2);
            dx = ux1 + ux2;
            dy = uy1 + uy2;
        }
        else if (prev != nullptr)
        {
            dx = point->x - prev->x;
            dy = point->y - prev->y;
        }
        // Coinciding points, or a path that doubles straight back, as (1,0) and (-1,0), leave no
        // direction; the marker then stays unturned.
        if (sqrt(dx * dx + dy * dy) >= 1e-6)
            pdc_rotation_matrix_vector(dx, dy, &R);
    }
    pdc_matrix T;
    pdc_translation_matrix(point->x, point->y, &T);
    // Turn first, then move: in the other order the marker would swing around the origin, away
    // from its vertex.
    pdc_multiply_matrix(&R, &T);
    if (vg->nooutput)
        return;
    // Save and restore keep this placement's matrix from adding to that of the next marker.
    pdf_svg_save(vg);
    pdf_concat_raw(p, &T);
    pdf_draw_xobject(p, xobject);
    pdf_svg_restore(vg);
}

void pdf_svg_cleanup_markimg(pdf_svg_context *ctx)
{
    // Drops the records only. With the pointer null, pdf_svg_epr_marker creates a new vector when
    // it next needs one.
    pdc_vtr_delete(ctx->markers);
    ctx->markers = nullptr;
}
