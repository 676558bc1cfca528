// Fill and stroke paint, opacity, stroke style and the clip properties of SVG elements. In the
// pre-pass they only settle the element's state; in the processing pass they also write their
// operators, but never inside a clip path, whose content is outline only.
#include "vecgra/pdf_svg_paint.h"

#include <limits.h>
#include <math.h>

#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "graphics/pdf_gstate.h"
#include "svg/svg_values.h"

namespace
{

// True only while content is being written and no clip path is open. The functions here store
// their state before asking this, so a false result suppresses operators but not state changes.
bool writes(const pdf_svg_context *ctx)
{
    return ctx->output && ctx->cliplevel == 0;
}

// A stroke-style length in user units: percentages of the viewport's normalised diagonal.
double stroke_length(pdf_svg_context *ctx, node_pe *st, double num, int unit)
{
    return pdf_svg_convert_length(ctx, st, num, unit, PDF_SVG_OTHER, nullptr);
}

// The resolved paint fields of one side.
struct side
{
    // These point into the element's own property record, so a write through them changes the
    // element's state directly.
    int *pattern;
    int *gstate;
    int32_t *rgb;
};

// Any value of `which` other than 1 selects the stroke fields.
side side_of(node_pe *st, int which)
{
    pdf_svg_props *pr = &st->pr;
    if (which == 1)
        return {&pr->fillpattern, &pr->fillgstate, &pr->fillrgb};
    return {&pr->strokepattern, &pr->strokegstate, &pr->strokergb};
}

// A reference of a paint: plain colours are all that is drawn so far, so every element it
// names is reported and the fallback colour takes over; a missing element needs no report.
void report_paint_reference(pdf_svg_context *ctx, const svg_an *v)
{
    // A link that is not local is reported by the name of its link type. Its target is not looked
    // at.
    if (v->link != SVG_LINK_LOCAL)
    {
        pdf_svg_error(ctx->vecgra, SVG_E_LINK, PDF_VG_ERR_INTERNAL,
                      pdf_svg_get_linktype(v->link), "");
        return;
    }
    if (v->target == nullptr)
        return;
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\tjump to color \"%s\"\n",
                 svg_nid_to_name(ctx->parser, v->target));
    pdf_svg_error(ctx->vecgra, SVG_E_ELEMENT, PDF_VG_ERR_INTERNAL,
                  pdc_errprintf(ctx->core, "%d", v->target->type), nullptr);
}

// fill, stroke: a paint the element's state already holds changes nothing, in the state or
// in the content.
void paint_property(pdf_svg_context *ctx, node_pe *st, int which, int draw, const svg_an *v)
{
    pdf_svg_paint *rec = which == 1 ? &st->pr.fill : &st->pr.stroke;
    // The test has to come first, because setting the paint overwrites the record it compares
    // with.
    if (!pdf_svg_paint_unchanged(ctx, st, rec, v))
        pdf_svg_set_paint(ctx, st, rec, which, draw, v);
}

// fill-opacity, stroke-opacity: `inherit` and an unchanged number do nothing.
void side_opacity(pdf_svg_context *ctx, node_pe *st, double *field, int set, const svg_an *v)
{
    // The number is compared exactly and as given, without clamping. On inherit the field keeps
    // the value it already holds.
    if (v->u.len.key == SVG_KW_INHERIT || v->u.len.num == *field)
        return;
    *field = v->u.len.num;
    pdf_svg_set_opacity(ctx, st, set);
}

// stroke-width: 1 when the width changed.
bool take_stroke_width(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    if (v->u.len.key == SVG_KW_INHERIT)
        return false;
    double w = stroke_length(ctx, st, v->u.len.num, v->unit);
    // The comparison is made after conversion to user units, so a width given in another unit but
    // of the same length counts as unchanged.
    if (w == st->pr.strokewidth)
        return false;
    st->pr.strokewidth = w;
    return true;
}

// The dash entries into `a` (room for pdf_svg_dash_entries of the count): their number, 0
// for a solid line (all entries about 0, or a negative one, which SVG counts as an error).
int fill_dash(pdf_svg_context *ctx, node_pe *st, double *a)
{
    const pdf_svg_props *pr = &st->pr;
    // `m` is the count after an odd list has been doubled, and `a` must have room for that many
    // entries, not just `n`.
    int n = pr->dashcount, m = pdf_svg_dash_entries(n);
    bool any = false, negative = false;
    for (int i = 0; i < n; ++i)
    {
        a[i] = stroke_length(ctx, st, pr->dashvalues[i], pr->dashunits[i]);
        // One entry of at least 1e-6 in size is enough to make the line dashed; zeros beside it
        // are kept, so 0 4 is still a dash.
        any = any || fabs(a[i]) >= 1e-6;
        negative = negative || a[i] < 0;
    }
    // Repeats the list for an odd count: 5 3 2 has n = 3 and m = 6 and becomes 5 3 2 5 3 2. With
    // an even count m equals n and nothing is copied.
    for (int i = n; i < m; ++i)
        a[i] = a[i - n];
    if (ctx->loglevel >= 3)
    {
        pdc_logg(ctx->core, "\t\t\tdashoffset=%g\n\t\t\tdasharray=", pr->dashoffset);
        for (int i = 0; i < m; ++i)
            pdc_logg(ctx->core, "%s%g", i == 0 ? "" : " ", a[i]);
        pdc_logg(ctx->core, "\n");
    }
    // A result of 0 does not mean that `a` is untouched: 4 -1 fills both entries and still returns
    // 0.
    return any && !negative ? m : 0;
}

// The line cap and join operands of the stored keywords.
int cap_code(int keyword)
{
    // Any other keyword, butt included, gives 0, the butt cap of PDF.
    return keyword == SVG_KW_ROUND ? 1 : keyword == SVG_KW_SQUARE ? 2 : 0;
}

int join_code(int keyword)
{
    // Any other keyword, miter included, gives 0, the miter join of PDF.
    return keyword == SVG_KW_ROUND ? 1 : keyword == SVG_KW_BEVEL ? 2 : 0;
}

} // namespace

// ---- paint -----------------------------------------------------------------------------------

int pdf_svg_get_fillrule(int keyword)
{
    return keyword == SVG_KW_EVENODD ? 1 : 0;
}

bool pdf_svg_paint_unchanged(pdf_svg_context *, node_pe *st, const pdf_svg_paint *rec,
                             const svg_an *v)
{
    // The kinds must agree before any colour is compared, so a plain colour never matches a stored
    // none, even if nothing visible would differ.
    if (rec->kind != v->sub)
        return false;
    switch (v->sub)
    {
    case SVG_PAINT_NONE:
    case SVG_PAINT_INHERIT:
        return true;
    case SVG_PAINT_CURRENTCOLOR:
        return rec->color == pdf_svg_current_color(st);
    case SVG_PAINT_COLOR:
        return rec->color == v->u.ref.color;
    default:
        return false;
    }
}

void pdf_svg_set_paint(pdf_svg_context *ctx, node_pe *st, pdf_svg_paint *rec, int which,
                       int draw, const svg_an *v)
{
    // The pointers reach the paint held on entry, which inherit reads below. The new values are
    // stored through them only at the end.
    side s = side_of(st, which);
    // -1 stands for none in all three. A case that sets nothing therefore ends as no paint.
    int pattern = -1, gstate = -1;
    int32_t color = -1;
    rec->kind = v->sub;
    rec->target = nullptr;
    rec->fallback = -1;
    switch (v->sub)
    {
    // Copies the pattern and colour that the state already holds, so the paint resolved for the
    // parent is carried on as it is.
    case SVG_PAINT_INHERIT:
        pattern = *s.pattern;
        color = *s.rgb;
        break;
    case SVG_PAINT_CURRENTCOLOR:
        rec->kind = SVG_PAINT_COLOR; // so a later currentColor is resolved again
        rec->color = color = pdf_svg_current_color(st);
        break;
    case SVG_PAINT_COLOR:
        rec->color = color = v->u.ref.color;
        break;
    case SVG_PAINT_URL:
        rec->target = v->target;
        rec->fallback = v->u.ref.fallback;
        report_paint_reference(ctx, v);
        // A fallback of 0 is black and counts as given, hence the test for >= 0. Without a usable
        // fallback `color` stays -1 and the side is left unpainted.
        if (v->u.ref.fallback >= 0 || v->u.ref.fallback == SVG_FALLBACK_CURRENTCOLOR)
        {
            color = v->u.ref.fallback >= 0 ? v->u.ref.fallback : pdf_svg_current_color(st);
            if (ctx->loglevel >= 5)
                pdc_logg(ctx->core, "\t\t\tset fallback color=#%06X\n", color);
        }
        break;
    default:
        break;
    }
    // A pattern takes precedence over a colour. If there is neither, no operator is written, and
    // the -1 values stored below are what mark the side as unpainted.
    if (draw && writes(ctx))
    {
        if (pattern >= 0)
            pdf_set_pattern_color(ctx->p, which, pattern);
        else if (color >= 0)
            pdf_set_rgb24_color(ctx->p, which, ctx->colortype, color, nullptr);
    }
    // Covers inherit from an unpainted side and a reference without fallback as well as none
    // itself. A later none then compares as unchanged and is skipped.
    if (pattern < 0 && color < 0)
        rec->kind = SVG_PAINT_NONE;
    *s.pattern = pattern;
    *s.gstate = gstate;
    *s.rgb = color;
    if (ctx->loglevel >= 5)
    {
        pdc_logg(ctx->core, "\t\t\t%s color: rgb=", which == 1 ? "fill" : "stroke");
        if (color >= 0)
            pdc_logg(ctx->core, "#%06X", color);
        else
            pdc_logg(ctx->core, "-1");
        pdc_logg(ctx->core, ", pattern=%d, gstate=%d\n", pattern, gstate);
    }
}

void pdf_svg_app_fill(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    // With draw 0 the state is settled but no colour operator is written, whatever the context's
    // output setting.
    paint_property(ctx, st, 1, 0, v);
}

void pdf_svg_apr_fill(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    paint_property(ctx, st, 1, 1, v);
}

void pdf_svg_app_stroke(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    paint_property(ctx, st, 2, 0, v);
}

void pdf_svg_apr_stroke(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    paint_property(ctx, st, 2, 1, v);
}

// ---- opacity -------------------------------------------------------------------------------------

void pdf_svg_set_opacity(pdf_svg_context *ctx, node_pe *st, int set)
{
    pdf_svg_props *pr = &st->pr;
    // The products are computed afresh from the separate factors, which stay unmultiplied in the
    // state; a later change of one factor then cannot compound. Opacity 0.5 with fill-opacity 0.4
    // gives a fill value of 0.2.
    double fill = pr->opacity * pr->fillopacity, stroke = pr->opacity * pr->strokeopacity;
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\topacity=%g, fill-opacity=%g/%g, stroke-opacity=%g/%g\n",
                 pr->opacity, pr->fillopacity, fill, pr->strokeopacity, stroke);
    // The stroke value goes before the fill value here. When nothing may be written, the previous
    // `opacitygstate` is kept.
    if (writes(ctx))
        pr->opacitygstate = pdf_set_opacity(ctx->p, stroke, fill, set);
}

void pdf_svg_app_fill_opacity(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    side_opacity(ctx, st, &st->pr.fillopacity, 0, v);
}

void pdf_svg_apr_fill_opacity(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    side_opacity(ctx, st, &st->pr.fillopacity, 1, v);
}

void pdf_svg_app_stroke_opacity(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    side_opacity(ctx, st, &st->pr.strokeopacity, 0, v);
}

void pdf_svg_apr_stroke_opacity(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    side_opacity(ctx, st, &st->pr.strokeopacity, 1, v);
}

// An opacity outside 0..1 is clamped: a group takes it as the opacity of its form.
static double clamped_opacity(const svg_an *v)
{
    double o = v->u.len.num;
    // Written as !(o > 0) so that a NaN also becomes 0; o < 0 would let it through.
    return !(o > 0) ? 0.0 : o > 1 ? 1.0 : o;
}

void pdf_svg_app_opacity(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    if (v->u.len.key == SVG_KW_INHERIT)
        return;
    // Only the factor is stored here. Composing it with the fill and stroke opacities is left to
    // the processing pass.
    st->pr.opacity = clamped_opacity(v);
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\topacity=%g\n", st->pr.opacity);
}

void pdf_svg_apr_opacity(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    if (v->u.len.key == SVG_KW_INHERIT)
        return;
    // There is no test for an unchanged value, so an opacity equal to the stored one still
    // composes the state again.
    st->pr.opacity = clamped_opacity(v);
    pdf_svg_set_opacity(ctx, st, 1);
}

// ---- stroke style --------------------------------------------------------------------------------

void pdf_svg_app_stroke_width(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    take_stroke_width(ctx, st, v);
}

void pdf_svg_apr_stroke_width(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    // The width must be taken first, since that call stores it even when nothing may be written. A
    // width of zero or less stays in the state without an operator.
    if (!take_stroke_width(ctx, st, v) || !writes(ctx) || st->pr.strokewidth <= 0)
        return;
    double w = st->pr.strokewidth;
    // The limits apply to the operator alone; the state keeps the exact width. A width of 0.00001
    // is written as 0.000015.
    pdf__setlinewidth(ctx->p, w < 1.5e-05 ? 1.5e-05 : w > 1e18 ? 1e18 : w);
}

int pdf_svg_dash_entries(int n)
{
    if (n <= 0)
        return 0;
    // 3 values give 6 entries, 1 gives 2 and 4 stays 4. An odd count above INT_MAX / 2 is returned
    // undoubled, because doubling it would overflow int.
    return n % 2 == 1 && n <= INT_MAX / 2 ? 2 * n : n;
}

int pdf_svg_get_dasharray(pdf_svg_context *ctx, node_pe *st, double **out)
{
    static const char fn[] = "pdf_svg_get_dasharray";
    *out = nullptr;
    int m = pdf_svg_dash_entries(st->pr.dashcount);
    if (m == 0)
        return 0;
    double *a = static_cast<double *>(
        pdc_malloc(ctx->core, pdc_mul_size(ctx->core, static_cast<size_t>(m), sizeof(double), fn),
                   fn));
    *out = a;
    // A solid dash such as 0 0 returns 0 although `*out` already holds the array. The caller must
    // decide on freeing by the pointer, not by the count.
    return fill_dash(ctx, st, a);
}

void pdf_svg_set_dasharray(pdf_svg_context *ctx, node_pe *st)
{
    static const char fn[] = "pdf_svg_set_dasharray";
    // Returning here also spares the allocation and the length conversion when nothing can be
    // written.
    if (!writes(ctx))
        return;
    int m = pdf_svg_dash_entries(st->pr.dashcount);
    double *a = nullptr;
    if (m > 0)
    {
        // temporary memory: writing the operator may raise
        a = static_cast<double *>(pdc_malloc_tmp(
            ctx->core, pdc_mul_size(ctx->core, static_cast<size_t>(m), sizeof(double), fn), fn,
            nullptr, nullptr));
        // `m` may fall to 0 here while `a` stays allocated, which is why the release below tests
        // the pointer and not the count.
        m = fill_dash(ctx, st, a);
    }
    // fewer than two entries write a solid dash, and only where the content is dashed
    pdf_set_dasharray(ctx->p, a, m, m > 0 ? st->pr.dashoffset : 0.0);
    if (a != nullptr)
        pdc_free_tmp(ctx->core, a);
}

void pdf_svg_apr_stroke_dasharray(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    pdf_svg_props *pr = &st->pr;
    // All three branches go on to write the dash, so even inherit writes the operator again from
    // the stored values.
    if (v->u.list.key == SVG_KW_INHERIT)
    {
        // the inherited dash stays
    }
    else if (v->u.list.key == SVG_KW_NONE || v->u.list.count == 0)
    {
        pr->dashvalues = nullptr;
        pr->dashunits = nullptr;
        pr->dashcount = 0;
    }
    else
    {
        // The arrays are borrowed from the parsed value, not copied, so that value must outlive
        // each state that points to them. The numbers keep their units and are converted each time
        // the dash is built, against the element then at hand.
        pr->dashvalues = v->u.list.nums;
        pr->dashunits = v->u.list.units;
        pr->dashcount = v->u.list.count;
    }
    pdf_svg_set_dasharray(ctx, st);
}

void pdf_svg_apr_stroke_dashoffset(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    if (v->u.len.key == SVG_KW_INHERIT)
        return;
    // A keyword other than inherit resets the offset to 0. Unlike the dash values, the offset is
    // stored already converted to user units.
    st->pr.dashoffset = v->u.len.key != 0 ? 0.0 : stroke_length(ctx, st, v->u.len.num, v->unit);
    // Without a dash the offset is only stored; a dash array taken later is written with it.
    if (st->pr.dashcount != 0)
        pdf_svg_set_dasharray(ctx, st);
}

void pdf_svg_set_linecap(pdf_svg_context *ctx, node_pe *st)
{
    // The state holds the SVG keyword, which is turned into the PDF operand only at this point.
    if (writes(ctx))
        pdf__setlinecap(ctx->p, cap_code(st->pr.linecap));
}

void pdf_svg_set_linejoin(pdf_svg_context *ctx, node_pe *st)
{
    if (writes(ctx))
        pdf__setlinejoin(ctx->p, join_code(st->pr.linejoin));
}

void pdf_svg_apr_stroke_linecap(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    // An unchanged keyword writes nothing, so the cap in the content must already agree with the
    // state when this runs.
    if (v->u.key == SVG_KW_INHERIT || v->u.key == st->pr.linecap)
        return;
    st->pr.linecap = v->u.key;
    pdf_svg_set_linecap(ctx, st);
}

void pdf_svg_apr_stroke_linejoin(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    if (v->u.key == SVG_KW_INHERIT || v->u.key == st->pr.linejoin)
        return;
    st->pr.linejoin = v->u.key;
    pdf_svg_set_linejoin(ctx, st);
}

void pdf_svg_apr_stroke_miterlimit(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    if (v->u.len.key == SVG_KW_INHERIT)
        return;
    // The limited value is what gets compared and stored: 0.5 becomes 1, and if the state already
    // holds 1 nothing is written.
    double m = v->u.len.num < 1.0 ? 1.0 : v->u.len.num > 1e18 ? 1e18 : v->u.len.num;
    if (m == st->pr.miterlimit)
        return;
    st->pr.miterlimit = m;
    if (writes(ctx))
        pdf__setmiterlimit(ctx->p, m);
}

// ---- clipping --------------------------------------------------------------------------------------

void pdf_svg_apr_clip(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    pdf_svg_props *pr = &st->pr;
    const svg_clip *clip = v->u.clip;
    // A missing clip value is treated like inherit: the four edges keep what they hold.
    if (clip == nullptr || clip->key == SVG_KW_INHERIT)
        return;
    // The rectangle lists its edges as top, right, bottom, left, the order of the SVG rect()
    // notation. Any other keyword unsets all four edges. No clip operator is written here; the
    // edges are only stored.
    if (clip->key == SVG_KW_RECT)
    {
        pr->cliptop = clip->rect[0];
        pr->clipright = clip->rect[1];
        pr->clipbottom = clip->rect[2];
        pr->clipleft = clip->rect[3];
    }
    else
        pr->clipleft = pr->clipbottom = pr->clipright = pr->cliptop = PDF_SVG_UNSET;
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\tclip_shape: left=%g, bottom=%g, right=%g, top=%g\n",
                 pr->clipleft, pr->clipbottom, pr->clipright, pr->cliptop);
}

void pdf_svg_apr_clip_rule(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    if (v->u.key != SVG_KW_INHERIT)
        st->pr.cliprule = v->u.key;
    // Done for inherit too, so that the context takes over this element's rule and does not keep
    // the one set by an element processed before.
    ctx->cliprule = st->pr.cliprule;
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\tclip_rule=%d\n", st->pr.cliprule);
}
