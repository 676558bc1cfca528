// Viewports of the SVG renderer: preserveAspectRatio and viewBox mapping, and the structural
// elements svg, symbol, view, switch and use.
#include "vecgra/pdf_svg_props.h"

#include <math.h>
#include <string.h>

#include "core/pdc_logg.h"
#include "core/pdc_vector.h"
#include "document/pdf_document.h"
#include "graphics/pdf_gstate.h"
#include "svg/svg_parser.h"
#include "text/pdf_text.h"
#include "vecgra/pdf_svg_ctx.h"

// Sets up the coordinate systems in which SVG content is drawn. For an svg, symbol or view
// element, pdf_svg_calc_viewport turns viewBox and preserveAspectRatio into a placement; svg and
// symbol then clip and write its matrix, and svg also pushes a viewport against which later
// percentages are resolved. A use element hands its size to the element it reaches through
// ctx->usewidth and ctx->useheight, where zero means not given. Sizes are computed in every pass,
// but clips and matrices are written only while ctx->output is 1.
const char *pdf_svg_fitmethod_word(int method)
{
    switch (method)
    {
    case PDF_SVG_FIT_SLICE:
        return "slice";
    case PDF_SVG_FIT_ENTIRE:
        return "entire";
    default:
        return "meet";
    }
}

// Turns the parsed alignment and the meet flag into a fit method and a relative position, where 0
// is the low end of the free space and 1 the high end.
void pdf_svg_get_fitmethod(int align, int meet, int *method, pdc_vector *relpos)
{
    *method = PDF_SVG_FIT_MEET;
    relpos->x = relpos->y = 0.5;
    // No alignment given: the content is centred and fits entirely inside, whatever meet says.
    if (align == 0)
        return;
    // Both axes are scaled independently here, so meet has no influence.
    if (align == SVG_KW_NONE)
    {
        *method = PDF_SVG_FIT_ENTIRE;
        return;
    }
    if (!meet)
        *method = PDF_SVG_FIT_SLICE;
    // This check also keeps the table index below in range; a code outside the nine alignments
    // gets position 0,0 but keeps the method chosen above.
    if (align < SVG_KW_XMAXYMAX || align > SVG_KW_XMINYMIN)
    {
        relpos->x = relpos->y = 0.0;
        return;
    }
    // The nine alignments are numbered xMax…, xMid…, xMin… with Max, Mid, Min inside each.
    static const double frac[3] = {1.0, 0.5, 0.0};
    // An offset of 5 is xMidYMin: 5 / 3 = 1 gives x 0.5, and 5 % 3 = 2 gives y 0.
    int i = align - SVG_KW_XMAXYMAX;
    relpos->x = frac[i / 3];
    relpos->y = frac[i % 3];
}

namespace
{

bool tiny(double v)
{
    return fabs(v) < PDC_GEOM_EPSILON;
}

// The content's y direction: -1 while the graphic draws top-down.
double ydir(pdf_svg_context *ctx)
{
    return pdf_get_ydirection(ctx->p);
}

// Writes the embedding matrix of a viewport unless it is the identity.
void concat_embedding(pdf_svg_context *ctx, const pdc_matrix *M)
{
    if (!pdc_is_identity_matrix(M))
        pdf_concat_raw(ctx->p, M);
}

void push_viewport(pdf_svg_context *ctx, const pdc_placement *pl, double width, double height,
                   double s)
{
    vp_state *vp = pdf_svg_push_viewport(ctx);
    // The size is kept in the units of the content: a viewport 400 wide at a fit scale of 2 is 200
    // wide inside, so 50% there means 100.
    vp->width = width / pl->scale.x;
    vp->height = height / pl->scale.y;
    // The reference for percentages that belong to neither axis: 300 by 400 gives 500 / 1.414,
    // about 354.
    vp->diagonal = sqrt(vp->width * vp->width + vp->height * vp->height) / sqrt(2.0);
    vp->unitscale = 1.0 / s;
    // The embedding matrix must be written before the push, so that this copy includes it;
    // pdf_svg_epr_view maps its window with it.
    if (ctx->output == 1)
        vp->ctm = pdf_current_gstate(ctx->p)->ctm;
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\twidth=%g, height=%g, size=%g\n", vp->width, vp->height,
                 vp->diagonal);
}

// The size that a use reaching this element gives, else `own`.
double use_size(double use, double own)
{
    return tiny(use) ? own : use;
}

} // namespace

// Finds an attribute by name in the row of the element's own type. The result is null when the
// node is missing, its type lies outside the table, the type does not know the name, or no value
// is stored, so callers must test it.
const svg_an *pdf_svg_elem_attr(const node_pe *st, const char *name)
{
    const svg_e_node *node = st->node;
    if (!node || node->type < 0 || node->type >= SVG_ELEM_COUNT)
        return nullptr;
    const svg_elem_row &row = svg_elem_table[node->type];
    int pos = svg_esa_lookup(name, row.attrs, row.nattrs, false);
    // The position in the sorted row is not the slot of the value; the row entry holds that index.
    return pos < 0 ? nullptr : svg_node_value(node, row.attrs[pos].index);
}

void pdf_svg_log_matrix(pdf_svg_context *ctx, const char *fmt, const pdc_matrix *M)
{
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, fmt, M->a, M->b, M->c, M->d, M->e, M->f);
}

// Returns the bare number and ignores its unit; pdf_svg_value_length is the one that converts.
double pdf_svg_elem_number(const node_pe *st, const char *name, double absent)
{
    const svg_an *v = pdf_svg_elem_attr(st, name);
    return v != nullptr && v->u.len.key == 0 ? v->u.len.num : absent;
}

// Fills pl for a viewport at x, y. With a usable viewBox the fit decides scale and position;
// otherwise the matrix only scales by s and moves. Nothing is drawn here, so passes without output
// can call it too.
void pdf_svg_calc_viewport(pdf_svg_context *ctx, const svg_an *aspect, const svg_an *viewbox,
                           double x, double y, double width, double height, double s,
                           pdc_placement *pl)
{
    int method;
    // The element box must start out as zeros: pdf_svg_epr_view recognizes by it that no viewBox
    // was applied.
    memset(pl, 0, sizeof *pl);
    if (aspect)
        pdf_svg_get_fitmethod(aspect->u.aspect.align, aspect->u.aspect.meet, &method,
                              &pl->position);
    else
        pdf_svg_get_fitmethod(0, 1, &method, &pl->position);
    pl->method = method;
    // A scale of 1 stands when no box is fitted, and push_viewport divides by it.
    pl->scale = {1, 1};
    pdc_identity_matrix(&pl->matrix);
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\tviewport=%g,%g %g,%g\n\t\t\tfitmethod=%s\n\t\t\trelpos=%g,%g\n",
                 x, y, width, height, pdf_svg_fitmethod_word(method), pl->position.x,
                 pl->position.y);

    const double *vb = viewbox ? viewbox->u.box : nullptr;
    // A viewBox or viewport with a side near zero cannot give a scale, so the viewBox is then
    // ignored.
    if (vb && !tiny(vb[2]) && !tiny(vb[3]) && !tiny(width) && !tiny(height))
    {
        pl->x = x;
        pl->y = y;
        pl->width = width;
        pl->height = height;
        // The viewBox holds a corner and a size, the rectangle two corners: 10 20 100 50 becomes
        // 10,20 to 110,70.
        pdc_rect_init(&pl->elembox, vb[0], vb[1], vb[0] + vb[2], vb[1] + vb[3]);
        // Works from the fields set above, so method, position, target rectangle and element box
        // must all be in place first.
        pdc_place_element_matrix(pl);
        if (ctx->loglevel >= 3)
            pdc_logg(ctx->core, "\t\t\twindow=%g,%g %g,%g\n\t\t\tfitscale=%g,%g\n", pl->elembox.llx,
                     pl->elembox.lly, pl->elembox.urx, pl->elembox.ury, pl->scale.x, pl->scale.y);
    }
    else
    {
        if (!tiny(x) || !tiny(y))
            pdc_translation_matrix(x, y, &pl->matrix);
        if (s != 1.0)
        {
            // content scaled by s first, then moved
            pdc_matrix S;
            pdc_scale_matrix(s, s, &S);
            pdc_multiply_matrix(&S, &pl->matrix);
        }
    }
    pdf_svg_log_matrix(ctx, "\t\t\tembedtrafo=%g,%g,%g,%g,%g,%g\n", &pl->matrix);
}

// Clips to the viewport rectangle, given in the coordinates outside the embedding. It must
// therefore run before concat_embedding, or the content's scale would apply to the rectangle as
// well.
void pdf_svg_clip_viewport(pdf_svg_context *ctx, const node_pe *st, double x, double y,
                           double width, double height)
{
    if (st->pr.overflow != SVG_KW_HIDDEN)
        return;
    const pdf_svg_props &pr = st->pr;
    // The clip offsets count only when all four are set. They move the sides inwards: a width of
    // 200 with 10 on the left and 20 on the right leaves 170, starting at 10.
    if (pr.clipleft != PDF_SVG_UNSET && pr.clipbottom != PDF_SVG_UNSET &&
        pr.clipright != PDF_SVG_UNSET && pr.cliptop != PDF_SVG_UNSET)
    {
        x += pr.clipleft;
        y += pr.clipbottom;
        width -= pr.clipleft + pr.clipright;
        height -= pr.clipbottom + pr.cliptop;
    }
    // The height carries the sign of the y direction: 50 is passed as -50 while drawing top-down.
    pdf_clip_rect(ctx->p, x, y, width, height * ydir(ctx));
}

// Opens the viewport of an svg element. A nested one is placed inside the enclosing viewport by
// its own attributes or the size from a use; the root takes the size settled for the graphic and
// sets up the top-down system for everything below it.
void pdf_svg_epr_svg(pdf_svg_context *ctx, node_pe *st)
{
    const svg_an *aspect = pdf_svg_elem_attr(st, "preserveAspectRatio");
    const svg_an *viewbox = pdf_svg_elem_attr(st, "viewBox");
    const svg_an *wv = pdf_svg_elem_attr(st, "width");
    const svg_an *hv = pdf_svg_elem_attr(st, "height");
    pdc_placement pl;
    double x = 0, y = 0, width, height, s = 1.0;

    if (st->node != ctx->root)
    {
        // A missing size is the whole enclosing viewport.
        const double full = 100.0;
        x = pdf_svg_value_length(ctx, st, pdf_svg_elem_attr(st, "x"), PDF_SVG_HORIZONTAL, 0);
        y = pdf_svg_value_length(ctx, st, pdf_svg_elem_attr(st, "y"), PDF_SVG_VERTICAL, 0);
        // A size from a use wins over the element's own width, and a missing width becomes 100% of
        // the enclosing viewport.
        width =
            use_size(ctx->usewidth, wv ? pdf_svg_value_length(ctx, st, wv, PDF_SVG_HORIZONTAL, 0)
                                       : pdf_svg_convert_length(ctx, st, full, SVG_U_PERCENT,
                                                                PDF_SVG_HORIZONTAL, nullptr));
        height =
            use_size(ctx->useheight, hv ? pdf_svg_value_length(ctx, st, hv, PDF_SVG_VERTICAL, 0)
                                        : pdf_svg_convert_length(ctx, st, full, SVG_U_PERCENT,
                                                                 PDF_SVG_VERTICAL, nullptr));
        pdf_svg_calc_viewport(ctx, aspect, viewbox, x, y, width, height, 1.0, &pl);
        if (ctx->output == 1)
        {
            pdf_svg_clip_viewport(ctx, st, x, y, width, height);
            concat_embedding(ctx, &pl.matrix);
        }
    }
    else
    {
        // every rendering starts here: a use that an error ended leaves no size behind
        ctx->usewidth = ctx->useheight = 0;
        width = ctx->vecgra->width;
        height = ctx->vecgra->height;
        bool percent = (wv && wv->unit == SVG_U_PERCENT) || (hv && hv->unit == SVG_U_PERCENT);
        auto css_unit = [](const svg_an *v)
        { return v->unit == SVG_U_NONE || v->unit == SVG_U_PX || v->unit == SVG_U_PERCENT; };
        // Absolute units on both sides: the document was drawn at 96 pixels per inch.
        if (wv && hv && !css_unit(wv) && !css_unit(hv))
            s = 0.75;
        pdf_svg_calc_viewport(ctx, aspect, viewbox, 0, 0, width, height, s, &pl);
        if (ctx->output == 1)
        {
            // The top-down matrix comes first, because the root box and the clip below are both
            // expressed in it.
            pdf_set_topdown_matrix(ctx->p, height);
            pdf_set_tstate_topdown(ctx->p, pdf_current_ppt(ctx->p));
            pdc_rect_init(&ctx->rootbox, 0, 0, width, height);
            pdc_rect_transform(&pdf_current_gstate(ctx->p)->ctm, &ctx->rootbox, nullptr);
            // A root sized in percent is clipped by its own overflow value, any other root
            // unconditionally.
            if (!percent)
                st->pr.overflow = SVG_KW_HIDDEN;
            pdf_svg_clip_viewport(ctx, st, 0, 0, width, height);
            concat_embedding(ctx, &pl.matrix);
        }
        // Set after the clip, so it does not affect a percentage root above; the node ends up
        // hidden in every pass.
        st->pr.overflow = SVG_KW_HIDDEN;
    }
    // Comes last, since the enclosing viewport had to stay current while the lengths above were
    // resolved.
    push_viewport(ctx, &pl, width, height, s);
}

// Fits a symbol into the size its use gave, or into the enclosing viewport for each side not
// given. It pushes no viewport of its own.
void pdf_svg_epr_symbol(pdf_svg_context *ctx, node_pe *st)
{
    double w = use_size(ctx->usewidth, ctx->vp ? ctx->vp->width : 0);
    double h = use_size(ctx->useheight, ctx->vp ? ctx->vp->height : 0);
    pdc_placement pl;
    pdf_svg_calc_viewport(ctx, pdf_svg_elem_attr(st, "preserveAspectRatio"),
                          pdf_svg_elem_attr(st, "viewBox"), 0, 0, w, h, 1.0, &pl);
    if (ctx->output == 1)
    {
        pdf_svg_clip_viewport(ctx, st, 0, 0, w, h);
        concat_embedding(ctx, &pl.matrix);
    }
}

// Draws nothing: when reached through a link, it records in the current viewport the box that the
// view shows.
void pdf_svg_epr_view(pdf_svg_context *ctx, node_pe *st)
{
    if (!(ctx->flags & PDF_SVG_RF_IN_LINK) || !ctx->vp)
        return;
    vp_state *vp = ctx->vp;
    pdc_placement pl;
    pdf_svg_calc_viewport(ctx, pdf_svg_elem_attr(st, "preserveAspectRatio"),
                          pdf_svg_elem_attr(st, "viewBox"), 0, 0, vp->width, vp->height, 1.0, &pl);
    pdc_rectangle window;
    // An element box without extent means that no viewBox was applied; the view is then the whole
    // viewport.
    if (pl.elembox.urx > pl.elembox.llx || pl.elembox.ury > pl.elembox.lly)
        window = pl.elembox;
    else
        pdc_rect_init(&window, 0, 0, vp->width, vp->height);
    if (ctx->output == 1)
    {
        pdc_rect_transform(&vp->ctm, &window, &vp->box);
        if (ctx->loglevel >= 3)
            pdc_logg(ctx->core, "\t\t\tviewbox: %g,%g  %g,%g\n", vp->box.llx, vp->box.lly,
                     vp->box.urx, vp->box.ury);
    }
}

void pdf_svg_epr_switch(pdf_svg_context *ctx, node_pe *)
{
    pdf_svg_push_switch(ctx);
}

// Follows the reference of a use element. With modes 0 the target is drawn; any other value runs
// the pre-pass on it with those modes. Only local targets are followed, while data and file
// references are reported as errors.
void pdf_svg_epp_use(pdf_svg_context *ctx, node_pe *st, int modes)
{
    const svg_an *href = pdf_svg_elem_attr(st, "xlink:href");
    if (!href)
        return;
    switch (href->link)
    {
    case SVG_LINK_DATA:
        pdf_svg_error(ctx->vecgra, SVG_E_LINK, PDF_VG_ERR_INTERNAL,
                      pdf_svg_get_linktype(SVG_LINK_DATA), "");
        break;
    case SVG_LINK_FILE:
        pdf_svg_error(
            ctx->vecgra, SVG_E_LINK, PDF_VG_ERR_EXTERNAL, pdf_svg_get_linktype(SVG_LINK_FILE),
            pdc_errprintf(ctx->core, "%s", svg_link_file(href) ? svg_link_file(href) : ""));
        break;
    case SVG_LINK_LOCAL:
        // A local reference whose target was not resolved.
        if (!href->target)
        {
            pdf_svg_error(ctx->vecgra, SVG_E_INVALID_LINK, PDF_VG_ERR_INTERNAL, nullptr, nullptr);
            break;
        }
        // Must be set before the jump, because the svg or symbol reached reads them. A missing
        // width gives 0, which use_size takes as not given.
        ctx->usewidth =
            pdf_svg_value_length(ctx, st, pdf_svg_elem_attr(st, "width"), PDF_SVG_HORIZONTAL, 0);
        ctx->useheight =
            pdf_svg_value_length(ctx, st, pdf_svg_elem_attr(st, "height"), PDF_SVG_VERTICAL, 0);
        if (ctx->loglevel >= 3)
            pdc_logg(ctx->core, "\t\t\tjump to element \"%s\"\n",
                     svg_nid_to_name(ctx->parser, href->target));
        // a pre-pass never draws, whatever modes it collects; both passes guard the target
        // against cycles themselves, since it is reached by reference
        if (modes != 0)
            pdf_svg_preprocess_element(ctx, st, href->target, modes | PDF_SVG_PP_NESTED);
        else
            pdf_svg_jump_to_element(ctx, st, href->target);
        if (ctx->loglevel >= 3)
            pdc_logg(ctx->core, "\t\t\treturn\n");
        break;
    default:
        break;
    }
    // Cleared after the target is done, so that a later svg or symbol not reached by this use does
    // not pick up its size.
    ctx->usewidth = ctx->useheight = 0;
}

void pdf_svg_epr_use(pdf_svg_context *ctx, node_pe *st)
{
    pdf_svg_epp_use(ctx, st, 0);
}
