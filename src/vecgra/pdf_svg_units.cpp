// Lengths, angles and units of the SVG renderer.
#include "vecgra/pdf_svg_props.h"

#include "vecgra/pdf_svg_ctx.h"

// Turns SVG lengths and angles into the plain numbers the renderer computes with, and grows the
// graphic's bounding box from points and curves. An attribute passes through pdf_svg_value_length
// to pdf_svg_convert_length, which gathers the font sizes, the unit scale and the percentage
// reference from the node and the current viewport; the arithmetic itself is done here, without
// any context. Points for the box go through box_point, so that straight and curved parts end up
// in the same coordinate system.
double pdf_svg_length_value(double number, int unit, double unitscale, double fontsize,
                            double xheight, double ref)
{
    switch (unit)
    {
    // Angles come out in degrees: 100 grad give 90.
    case SVG_U_GRAD:
        return number * 0.9;
    case SVG_U_RAD:
        return number * PDC_RAD2DEG;
    case SVG_U_EM:
        return number * fontsize;
    case SVG_U_EX:
        return number * xheight;
    case SVG_U_IN:
    case SVG_U_CM:
    case SVG_U_MM:
    case SVG_U_PT:
    case SVG_U_PC:
        // unitscale is the inverse of the scale the root viewport chose: at a scale of 0.75, 72
        // points become 96 user units.
        return svg_length_to_points(number, unit) * unitscale;
    case SVG_U_PERCENT:
        return number / 100.0 * ref;
    default: // plain numbers, degrees, pixels and unknown codes
        return number;
    }
}

double pdf_svg_convert_length(pdf_svg_context *ctx, const node_pe *st, double number, int unit,
                              int direction, const double *ref)
{
    const vp_state *vp = ctx->vp;
    // Without a viewport, absolute units stay in points and a percentage without ref gives 0.
    double k = vp ? vp->unitscale : 1.0;
    double r = 0.0;
    if (unit == SVG_U_PERCENT)
    {
        // A reference from the caller wins over the viewport; a direction that is neither
        // horizontal nor vertical measures against the diagonal.
        if (ref)
            r = *ref;
        else if (vp)
            r = direction == PDF_SVG_HORIZONTAL ? vp->width
                : direction == PDF_SVG_VERTICAL ? vp->height
                                                : vp->diagonal;
    }
    return pdf_svg_length_value(number, unit, k, st->pr.fontsize, st->pr.xheight, r);
}

double pdf_svg_value_length(pdf_svg_context *ctx, const node_pe *st, const svg_an *v, int direction,
                            double absent)
{
    // A nonzero key means the value holds no number, so it counts as absent.
    if (!v || v->u.len.key != 0)
        return absent;
    return pdf_svg_convert_length(ctx, st, v->u.len.num, v->unit, direction, nullptr);
}

const char *pdf_svg_get_linktype(int kind)
{
    switch (kind)
    {
    case SVG_LINK_DATA:
        return "data";
    case SVG_LINK_LOCAL:
        return "element";
    case SVG_LINK_FILE:
        return "file";
    default:
        return "?";
    }
}

bool pdf_svg_check_bbox(pdc_core *pdc, const pdc_rectangle *box)
{
    // One side still at its empty mark is enough to reject the box.
    if (box->llx >= PDC_RECT_EMPTY_MIN || box->lly >= PDC_RECT_EMPTY_MIN ||
        box->urx <= PDC_RECT_EMPTY_MAX || box->ury <= PDC_RECT_EMPTY_MAX)
    {
        pdc_warning(pdc, SVG_E_BBOX, nullptr, nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

namespace
{

pdc_vector box_point(const pdf_svg_context *ctx, const pdc_vector &P)
{
    if (ctx->flags & PDF_SVG_RF_TRANSFORMED_BOX)
        return pdc_transform_xy(&ctx->pptrafo, P.x, P.y);
    return P;
}

} // namespace

void pdf_svg_bbox_add_point(pdf_svg_context *ctx, double x, double y)
{
    pdc_vector P = box_point(ctx, {x, y});
    pdc_rect_add_point(&ctx->bbox, &P);
}

void pdf_svg_bbox_add_curve(pdf_svg_context *ctx, const pdc_vector *p0, const pdc_vector *p1,
                            const pdc_vector *p2, const pdc_vector *p3)
{
    // The control points are mapped before the curve is bounded, since the box of a transformed
    // curve is not the transformed box of the curve.
    pdc_vector q0 = box_point(ctx, *p0), q1 = box_point(ctx, *p1), q2 = box_point(ctx, *p2),
               q3 = box_point(ctx, *p3);
    pdc_rect_add_bezier(&ctx->bbox, &q0, &q1, &q2, &q3);
}

void pdf_svg_bbox_add_curves(pdf_svg_context *ctx, const pdc_vector *start,
                             const pdc_bezier_set *set)
{
    pdc_vector cur = *start;
    // Reads at most four segments; each starts where the one before it ended.
    for (int i = 0; i < set->n && i < 4; ++i)
    {
        pdf_svg_bbox_add_curve(ctx, &cur, &set->seg[i][0], &set->seg[i][1], &set->seg[i][2]);
        cur = set->seg[i][2];
    }
}
