// Groups with an opacity as transparency groups, clip paths, masks as luminosity soft masks,
// and colour profiles of SVG graphics; with the clip-path and mask properties that refer to
// clipPath and mask elements.
#include "vecgra/pdf_svg_link.h"
#include "vecgra/pdf_svg_paint.h"
#include "vecgra/pdf_svg_paintsrv.h"
#include "vecgra/pdf_svg_props.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "api/pdf_api.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "core/pdc_vector.h"
#include "document/pdf_document.h"
#include "graphics/pdf_gstate.h"
#include "image/pdf_image.h"
#include "image/pdf_template.h"
#include "core/pdc_keyword.h"
#include "options/pdc_optlist.h"
#include "options/pdc_resource.h"

// The mask template handle of a mask that hides its element altogether.
#define PDF_SVG_MASK_HIDES -2

namespace
{

// An open transparency group: the g element, its opacity and its template (-1 none yet);
// where its form is drawn: the matrix current when the form began, the content state it is
// drawn into and its own, and whether it is drawn on a page.
struct tgroup
{
    const svg_e_node *node;
    double opacity;
    int template_;
    pdc_matrix ctm;
    const pdf_ppt *into, *form;
    int onpage;
};
static_assert(std::is_trivially_destructible_v<tgroup>);
constexpr pdc_ced tgroup_ced = {sizeof(tgroup), nullptr, nullptr, nullptr};

// The option list of the templates of groups and masks.
const char *group_optlist(pdf_svg_context *ctx)
{
    return ctx->vecgra->devicergb ? "notopdown transparencygroup={colorspace=rgb}"
                                  : "notopdown transparencygroup={colorspace=srgb}";
}

// Ends the open template `t` with its box and matrix.
void end_template(pdf_svg_context *ctx, int t, const pdc_rectangle *box, const pdc_matrix *m)
{
    if (!ctx->vecgra->nooutput && t != -1)
        pdf_set_template_geometry(ctx->p, t, box, m);
    pdf_svg_end_template(ctx->vecgra);
}

// Ends the open template `t` that takes whatever its content draws.
void end_unbounded_template(pdf_svg_context *ctx, int t)
{
    pdc_rectangle box = {-32767, -32767, 32767, 32767};
    pdc_matrix m;
    pdc_identity_matrix(&m);
    end_template(ctx, t, &box, &m);
}

// Applies the ended template `t` as a luminosity soft mask.
void apply_softmask(pdf_svg_context *ctx, int t)
{
    char optlist[64];
    snprintf(optlist, sizeof optlist, "softmask={template=%d type=luminosity}",
             pdc_get_client_handle(ctx->core, t));
    pdf_svg_create_gstate(ctx->vecgra, optlist);
}

// Maps the unit square onto `box`.
pdc_matrix unit_to_box(const pdc_rectangle &box)
{
    pdc_matrix M, S;
    pdc_scale_matrix(box.urx - box.llx, box.ury - box.lly, &S);
    pdc_translation_matrix(box.llx, box.lly, &M);
    pdc_multiply_matrix(&S, &M);
    return M;
}

int units_of(const node_pe *st, const char *name, int absent)
{
    const svg_an *v = pdf_svg_elem_attr(st, name);
    return v != nullptr && (v->u.key == SVG_KW_OBJECTBOUNDINGBOX ||
                            v->u.key == SVG_KW_USERSPACEONUSE)
               ? v->u.key
               : absent;
}

// A length of the mask region: with box units a percentage is a fraction of the box.
double region_length(pdf_svg_context *ctx, const node_pe *st, const char *name, int direction,
                     bool boxunits, double percent)
{
    const svg_an *v = pdf_svg_elem_attr(st, name);
    const double one = 1.0;
    if (v == nullptr || v->u.len.key != 0)
        return pdf_svg_convert_length(ctx, st, percent, SVG_U_PERCENT, direction,
                                      boxunits ? &one : nullptr);
    return pdf_svg_convert_length(ctx, st, v->u.len.num, v->unit, direction,
                                  boxunits ? &one : nullptr);
}

// The mask fields of the context, kept around a mask that a mask's content uses.
struct mask_fields
{
    int units, contentunits, template_;
    pdc_rectangle box;
    pdc_matrix matrix;
};

mask_fields save_mask(const pdf_svg_context *ctx)
{
    return {ctx->maskunits, ctx->maskcontentunits, ctx->masktemplate, ctx->maskbox,
            ctx->maskmatrix};
}

void restore_mask(pdf_svg_context *ctx, const mask_fields &m)
{
    ctx->maskunits = m.units;
    ctx->maskcontentunits = m.contentunits;
    ctx->masktemplate = m.template_;
    ctx->maskbox = m.box;
    ctx->maskmatrix = m.matrix;
}

// Whether the clip-path or mask value `v` names an element of `type` to apply. None and
// inherit (no link for clip-path, a file link without a name for mask) name nothing; any
// other link that is not to such an element is reported.
bool names_element(pdf_svg_context *ctx, const svg_an *v, int type)
{
    if (v->link == SVG_LINK_NONE || (v->link == SVG_LINK_FILE && svg_link_file(v) == nullptr))
        return false;
    if (v->link != SVG_LINK_LOCAL || v->target == nullptr || v->target->type != type)
    {
        pdf_svg_error(ctx->vecgra, SVG_E_INVALID_LINK, PDF_VG_ERR_INTERNAL, nullptr, nullptr);
        return false;
    }
    return true;
}

const char *target_name(pdf_svg_context *ctx, const svg_an *v)
{
    return svg_nid_to_name(ctx->parser, v->target);
}

// The transformation of the element of `st` that the content does not have yet: its
// transform value when that follows `v` among the element's values (attributes are processed
// in their order, and a clip or mask belongs to the element's own user space).
bool pending_transform(pdf_svg_context *ctx, const node_pe *st, const svg_an *v, pdc_matrix *T)
{
    const svg_e_node *n = st->node;
    if (n == nullptr || v < n->values || v >= n->values + n->nvalues)
        return false;
    for (const svg_an *w = v + 1; w < n->values + n->nvalues; ++w)
        if (w->index == SVG_A_TRANSFORM)
        {
            pdc_identity_matrix(T);
            return pdf_svg_get_transform(ctx, T, w);
        }
    return false;
}

int node_kinds(const svg_e_node *c, int depth, int *budget);

// What the content under `node` adds to a clip path: bit 1 a shape, bit 2 a text. Follows
// uses and groups within a budget of visited nodes, since uses may fan out.
int clip_content_kinds(const svg_e_node *node, int depth, int *budget)
{
    int kinds = 0;
    for (const svg_e_node *c = node->first_child; c != nullptr && kinds != 3; c = c->next)
        kinds |= node_kinds(c, depth, budget);
    return kinds;
}

int node_kinds(const svg_e_node *c, int depth, int *budget)
{
    if (--*budget < 0 || c->type < 0 || c->type >= SVG_ELEM_COUNT)
        return 0;
    const svg_an *d = svg_node_value(c, SVG_A_DISPLAY);
    if (d != nullptr && d->u.key == SVG_KW_NONE)
        return 0;
    // text counts among the shapes of the element table
    if (c->type == SVG_T_TEXT)
        return 2;
    if (svg_elem_table[c->type].classbits & PDF_SVG_EF_SHAPE)
        return 1;
    if (depth >= PDF_SVG_MAX_REFDEPTH)
        return 0;
    if (c->type == SVG_T_USE)
    {
        const svg_an *href = svg_node_value(c, SVG_A_HREF);
        return href != nullptr && href->link == SVG_LINK_LOCAL && href->target != nullptr
                   ? node_kinds(href->target, depth + 1, budget)
                   : 0;
    }
    if (c->type == SVG_T_G || c->type == SVG_T_A || c->type == SVG_T_SWITCH)
        return clip_content_kinds(c, depth + 1, budget);
    return 0;
}

// A clip path whose content holds shapes and text: PDF cannot clip to the union of a path and
// a text, so its outlines are filled into a soft mask instead.
bool clip_mixes_text(const svg_e_node *clippath)
{
    int budget = 4096;
    return clip_content_kinds(clippath, 0, &budget) == 3;
}

} // namespace

// ---- groups --------------------------------------------------------------------------------------

// Pushes an open group record of `node`, its form not begun yet. Raises 1000.
static void push_tgroup(pdf_svg_context *ctx, const svg_e_node *node, double opacity)
{
    if (ctx->tgroups == nullptr)
        ctx->tgroups = pdc_vtr_new(ctx->core, &tgroup_ced, ctx, nullptr);
    tgroup *g = pdc_vtr_push<tgroup>(ctx->tgroups);
    memset(g, 0, sizeof *g);
    g->node = node;
    g->opacity = opacity;
    g->template_ = -1;
}

// Begins the form of the group record on top, noting where the form is drawn.
static int begin_group_form(pdf_svg_context *ctx)
{
    PDF *p = ctx->p;
    pdc_matrix ctm = *pdf_current_ctm(p);
    const pdf_ppt *into = pdf_current_ppt(p);
    int onpage = pdf_get_state(p) == pdf_state_page;
    int t = pdf_svg_begin_inline_form(ctx->vecgra, group_optlist(ctx));
    tgroup *g = pdc_vtr_top<tgroup>(ctx->tgroups);
    g->template_ = t;
    g->ctm = ctm;
    g->into = into;
    g->form = pdf_current_ppt(p);
    g->onpage = onpage;
    return t;
}

bool pdf_svg_group_outer_matrix(pdf_svg_context *ctx, pdc_matrix *outer)
{
    int n = ctx->tgroups != nullptr ? pdc_vtr_size(ctx->tgroups) : 0;
    pdc_matrix M;
    pdc_identity_matrix(&M);
    bool open = false, onpage = false;
    // from the innermost form out: each is drawn at the matrix its group began with, into
    // the form of the next one; other content between them (a pattern) breaks the chain
    const pdf_ppt *inside = pdf_current_ppt(ctx->p);
    for (int i = n - 1; i >= 0; --i)
    {
        const tgroup *g = pdc_vtr_at<tgroup>(ctx->tgroups, i);
        if (g->template_ == -1)
            continue;
        if (g->form != inside)
            return false;
        pdc_matrix G = g->ctm;
        pdc_multiply_matrix(&M, &G);
        M = G;
        inside = g->into;
        open = true;
        onpage = g->onpage != 0;
    }
    *outer = M;
    return open && onpage;
}

// The open group record of the element of `st`, or null.
static tgroup *pdf_svg_get_tgroup(pdf_svg_context *ctx, node_pe *st)
{
    if (ctx->tgroups == nullptr || pdc_vtr_size(ctx->tgroups) == 0)
        return nullptr;
    tgroup *g = pdc_vtr_top<tgroup>(ctx->tgroups);
    return g->node == st->node ? g : nullptr;
}

void pdf_svg_epp_g(pdf_svg_context *ctx, node_pe *st, int modes)
{
    if (modes & PDF_SVG_PP_NESTED)
        return;
    if (fabs(st->pr.opacity - 1) >= 1e-6)
    {
        if (ctx->loglevel >= 3)
            pdc_logg(ctx->core, "\t\t\tgroup opacity: %g \n", st->pr.opacity);
        push_tgroup(ctx, st->node, st->pr.opacity);
    }
    else if (modes == PDF_SVG_PP_GROUP)
        ctx->flags |= PDF_SVG_RF_NO_CHILD_PREPASS;
}

void pdf_svg_epr_g(pdf_svg_context *ctx, node_pe *st)
{
    ctx->flags &= ~PDF_SVG_RF_NO_CHILD_PREPASS;
    tgroup *g = pdf_svg_get_tgroup(ctx, st);
    // outlines of a clip path have no opacity
    if (g == nullptr || ctx->cliplevel > 0)
        return;
    int t = begin_group_form(ctx);
    // inside the group's form the content is opaque; without a form it keeps the opacity.
    // The form does not inherit the fill and stroke opacities the content inherits.
    if (t == -1)
        return;
    st->pr.opacity = 1.0;
    if (fabs(st->pr.fillopacity - 1) >= 1e-6 || fabs(st->pr.strokeopacity - 1) >= 1e-6)
        pdf_svg_set_opacity(ctx, st, 1);
}

// The element's own opacity when it is below 1 and the element composites once under it
// beyond what g does through its pre-pass, else 1: use, svg and a, whose content may carry
// opacities of its own (the link of an a is made on the page the group's form is drawn
// on), text, whose fill, stroke and decorations overlap, and a shape that is filled and
// stroked, whose fill and stroke would otherwise each get the opacity and darken where they
// overlap. Read before the element's properties run,
// from its own values over the inherited state.
static double group_opacity(const node_pe *st)
{
    const svg_e_node *node = st->node;
    const svg_an *op = pdf_svg_node_value(node, "opacity");
    if (op == nullptr || op->u.len.key == SVG_KW_INHERIT || !(op->u.len.num < 1 - 1e-6))
        return 1.0;
    bool once = false;
    switch (node->type)
    {
    case SVG_T_USE:
    case SVG_T_SVG:
    case SVG_T_A:
    case SVG_T_TEXT:
        once = true;
        break;
    case SVG_T_RECT:
    case SVG_T_CIRCLE:
    case SVG_T_ELLIPSE:
    case SVG_T_LINE:
    case SVG_T_POLYLINE:
    case SVG_T_POLYGON:
    case SVG_T_PATH:
    {
        const svg_an *f = pdf_svg_node_value(node, "fill");
        const svg_an *s = pdf_svg_node_value(node, "stroke");
        const svg_an *w = pdf_svg_node_value(node, "stroke-width");
        bool filled = (f != nullptr ? f->sub : st->pr.fill.kind) != SVG_PAINT_NONE;
        bool stroked = (s != nullptr ? s->sub : st->pr.stroke.kind) != SVG_PAINT_NONE &&
                       (w != nullptr && w->u.len.key != SVG_KW_INHERIT ? w->u.len.num > 0
                                                                       : st->pr.strokewidth > 0);
        once = filled && stroked;
        break;
    }
    default:
        break;
    }
    return once ? (op->u.len.num > 0 ? op->u.len.num : 0.0) : 1.0;
}

bool pdf_svg_begin_opacity_group(pdf_svg_context *ctx, node_pe *st)
{
    if (st->node->type == SVG_T_G || ctx->cliplevel > 0 || !ctx->output)
        return false;
    double opacity = group_opacity(st);
    if (opacity >= 1.0)
        return false;
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\tgroup opacity: %g \n", opacity);
    push_tgroup(ctx, st->node, opacity);
    begin_group_form(ctx);
    return true;
}

double pdf_svg_own_group_opacity(pdf_svg_context *ctx, node_pe *st)
{
    const tgroup *g = pdf_svg_get_tgroup(ctx, st);
    return g != nullptr && g->template_ != -1 ? g->opacity : 1.0;
}

void pdf_svg_opaque_in_group(pdf_svg_context *ctx, node_pe *st)
{
    tgroup *g = pdf_svg_get_tgroup(ctx, st);
    if (g == nullptr || g->template_ == -1)
        return;
    // the group's form carries the opacity: the element draws opaque inside it, with its
    // fill and stroke opacities
    st->pr.opacity = 1.0;
    pdf_svg_set_opacity(ctx, st, 1);
}

void pdf_svg_end_tgroup(pdf_svg_context *ctx, node_pe *st)
{
    ctx->flags &= ~PDF_SVG_RF_NO_CHILD_PREPASS;
    tgroup *g = pdf_svg_get_tgroup(ctx, st);
    if (g == nullptr)
        return;
    tgroup done = *g;
    pdc_vtr_pop(ctx->tgroups);
    if (done.template_ == -1)
        return;
    end_unbounded_template(ctx, done.template_);
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\ttransparency group will be placed with opacity=%g\n",
                 done.opacity);
    // a g draws its group inside its own save level; another element's group is drawn
    // after its restore, so the group's state must not reach the elements after it
    bool own_level = st->node->type != SVG_T_G;
    if (own_level)
        pdf_svg_save(ctx->vecgra);
    char optlist[64];
    snprintf(optlist, sizeof optlist, "opacityfill=%g", done.opacity);
    pdf_svg_create_gstate(ctx->vecgra, optlist);
    pdf_draw_xobject(ctx->p, pdf_get_image(ctx->p, done.template_)->no);
    if (own_level)
        pdf_svg_restore(ctx->vecgra);
}

// ---- clip paths ----------------------------------------------------------------------------------

void pdf_svg_end_structure(pdf_svg_context *ctx, node_pe *st)
{
    switch (st->node->type)
    {
    case SVG_T_CLIPPATH:
    case SVG_T_MASK:
        // the content they kept from the page ends with them
        ctx->flags &= ~PDF_SVG_RF_NO_CHILDREN;
        break;
    case SVG_T_G:
        pdf_svg_end_tgroup(ctx, st);
        break;
    default:
        break;
    }
}

void pdf_svg_epr_clippath(pdf_svg_context *ctx, node_pe *st)
{
    ctx->clipempty = 0;
    // reached other than through the clip-path property (a use): never drawn
    if (ctx->cliplevel == 0)
    {
        ctx->flags |= PDF_SVG_RF_NO_CHILDREN;
        return;
    }
    ctx->cliprule = st->pr.cliprule;
    ctx->clipunits = units_of(st, "clipPathUnits", SVG_KW_USERSPACEONUSE);
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\tunits=%d, clip_rule=%d\n", ctx->clipunits, ctx->cliprule);
    // the clip-path property has raised the level before the jump, so that the clip path's
    // own transformation goes into its outlines rather than into the content
    if (ctx->clipunits == SVG_KW_OBJECTBOUNDINGBOX)
    {
        if (!pdf_svg_check_bbox(ctx->core, &ctx->bbox))
        {
            // no box to clip to: the element is clipped to nothing
            ctx->clipempty = 1;
            ctx->flags |= PDF_SVG_RF_NO_CHILDREN;
            return;
        }
        // the clip path's own transformation applies inside the box's coordinates: its
        // outlines go through it first, then onto the box, then through the element's
        pdc_matrix M = unit_to_box(ctx->bbox);
        const svg_an *own = pdf_svg_node_value(st->node, "transform");
        pdc_matrix T, inv;
        pdc_identity_matrix(&T);
        if (own != nullptr && pdf_svg_get_transform(ctx, &T, own) && !pdc_is_identity_matrix(&T))
        {
            // the outlines' matrix holds T followed by the element's: T, the box, the element's
            pdc_invert_matrix(ctx->core, &inv, &T);
            pdc_multiply_matrix(&inv, &st->pr.cliptrafo);
            pdc_multiply_matrix(&M, &st->pr.cliptrafo);
            pdc_multiply_matrix(&T, &st->pr.cliptrafo);
        }
        else
            pdc_multiply_matrix(&M, &st->pr.cliptrafo);
        const pdc_matrix &c = st->pr.cliptrafo;
        if (ctx->loglevel >= 5)
            pdc_logg(ctx->core, "\t\t\tclip matrix=[%g %g %g %g %g %g]\n", c.a, c.b, c.c, c.d,
                     c.e, c.f);
    }
    // the soft mask's template opens once the clip path has a box to be drawn in
    if (ctx->clipfill == 1)
    {
        ctx->clipfill = 2;
        ctx->cliptemplate = pdf_svg_begin_template(ctx->vecgra, 0, 0, group_optlist(ctx));
        // white at full opacity: a viewer may start the mask's content with the opacity of
        // the page where the mask is set
        if (ctx->cliptemplate != -1)
        {
            pdf__setcolor(ctx->p, "fill", "gray", 1, 0, 0, 0);
            pdf_set_opacity(ctx->p, 1, 1, 1);
        }
    }
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\tclip_level=%d\n", ctx->cliplevel);
}

// The content of a mask, or of a clip path's soft mask. Used by a text (or its tspan), it is
// drawn before that text, whose laid-out lists wait meanwhile, so that a text in the mask is
// drawn too. (Other clip paths' content goes into the text's own text object.)
static void jump_to_content(pdf_svg_context *ctx, node_pe *st, const svg_e_node *target)
{
    bool intext = ctx->textlevel != 0;
    if (intext)
        pdf_svg_park_text(ctx, 0);
    pdf_svg_jump_to_element(ctx, st, target);
    if (intext)
        pdf_svg_unpark_text(ctx);
}

// Ends the soft mask of a clip path of shapes and text and applies it: white outlines on
// the black backdrop leave the union of the outlines visible.
static void apply_clip_mask(pdf_svg_context *ctx, bool nobox)
{
    int t = ctx->cliptemplate;
    ctx->clipfill = 0;
    ctx->cliptemplate = -1;
    if (t != -1)
    {
        end_unbounded_template(ctx, t);
        if (ctx->loglevel >= 3)
            pdc_logg(ctx->core, "\t\t\tclipping with a soft mask of shapes and text\n");
        apply_softmask(ctx, t);
    }
    // no box to clip to: the element is clipped to nothing
    if (nobox)
        ctx->clipmark = 1;
}

void pdf_svg_apr_clip_path(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    if (!names_element(ctx, v, SVG_T_CLIPPATH))
        return;
    // the outlines of a clip path are not clipped again
    if (ctx->cliplevel > 0)
        return;
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\tjump to clipPath \"%s\"\n", target_name(ctx, v));
    bool mixed = ctx->output && clip_mixes_text(v->target);
    ++ctx->cliplevel;
    ctx->clipexcuse = 0;
    pdc_matrix outlines = st->pr.cliptrafo;
    pending_transform(ctx, st, v, &st->pr.cliptrafo);
    if (mixed)
    {
        ctx->clipfill = 1;
        ctx->cliptemplate = -1;
        jump_to_content(ctx, st, v->target);
    }
    else
        pdf_svg_jump_to_element(ctx, st, v->target);
    st->pr.cliptrafo = outlines;
    bool nobox = ctx->clipempty != 0;
    ctx->clipempty = 0;
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\treturn\n\t\t\tclip_level=%d\n", ctx->cliplevel);
    if (mixed)
        apply_clip_mask(ctx, nobox);
    else if (ctx->output)
    {
        if (!nobox && pdf_check_scope(ctx->p, pdf_state_path, pdc_false))
        {
            int rule = pdf_svg_get_fillrule(ctx->cliprule);
            if (ctx->loglevel >= 3)
                pdc_logg(ctx->core, "\t\t\tclipping with rule=%s\n",
                         pdc_get_keyword(rule, pdf_fillrule_keylist));
            pdf_write_clip_operator(ctx->p, rule);
        }
        else if (ctx->clipexcuse && !nobox)
            ctx->clipexcuse = 0;
        else
        {
            if (!nobox)
                pdf_svg_error(ctx->vecgra, -1, 0, nullptr, nullptr);
            ctx->clipmark = 1;
        }
    }
    --ctx->cliplevel;
}

// ---- masks ---------------------------------------------------------------------------------------

void pdf_svg_epr_mask(pdf_svg_context *ctx, node_pe *st)
{
    pdc_core *pdc = ctx->core;
    ctx->masktemplate = -1;
    // reached other than through the mask property: never drawn
    if (!(ctx->flags & PDF_SVG_RF_IN_MASK))
    {
        ctx->flags |= PDF_SVG_RF_NO_CHILDREN;
        return;
    }
    ctx->maskunits = units_of(st, "maskUnits", SVG_KW_OBJECTBOUNDINGBOX);
    ctx->maskcontentunits = units_of(st, "maskContentUnits", SVG_KW_USERSPACEONUSE);
    bool boxunits = ctx->maskunits == SVG_KW_OBJECTBOUNDINGBOX;
    double x = region_length(ctx, st, "x", PDF_SVG_HORIZONTAL, boxunits, -10);
    double y = region_length(ctx, st, "y", PDF_SVG_VERTICAL, boxunits, -10);
    double width = region_length(ctx, st, "width", PDF_SVG_HORIZONTAL, boxunits, 120);
    double height = region_length(ctx, st, "height", PDF_SVG_VERTICAL, boxunits, 120);
    if (ctx->loglevel >= 3)
        pdc_logg(pdc, "\t\t\tx=%g, y=%g, width=%g, height=%g\n", x, y, width, height);
    if (!(width > 1e-6) || !(height > 1e-6))
    {
        if (ctx->loglevel >= 3)
            pdc_logg(pdc, "\t\t\tmask is empty, cannot be created.\n");
        // an empty mask region shows nothing of the element
        ctx->flags |= PDF_SVG_RF_NO_CHILDREN;
        ctx->masktemplate = PDF_SVG_MASK_HIDES;
        return;
    }
    if (ctx->loglevel >= 3)
        pdc_logg(pdc, "\t\t\tmask: units=%d, cunits=%d\n", ctx->maskunits, ctx->maskcontentunits);
    pdc_rect_init(&ctx->maskbox, x, y, x + width, y + height);
    pdc_identity_matrix(&ctx->maskmatrix);
    bool contentbox = ctx->maskcontentunits == SVG_KW_OBJECTBOUNDINGBOX;
    if (boxunits || contentbox)
    {
        if (!pdf_svg_check_bbox(pdc, &ctx->bbox))
        {
            // a box-relative mask of an element without a box leaves nothing visible
            ctx->flags |= PDF_SVG_RF_NO_CHILDREN;
            ctx->masktemplate = PDF_SVG_MASK_HIDES;
            return;
        }
        pdc_matrix M = unit_to_box(ctx->bbox);
        width = ctx->bbox.urx - ctx->bbox.llx;
        height = ctx->bbox.ury - ctx->bbox.lly;
        if (contentbox)
        {
            ctx->maskmatrix = M;
            if (!boxunits)
            {
                // a region in user units, content in box units: the region seen from the box
                pdc_matrix inv;
                if (fabs(width) > 1e-12 && fabs(height) > 1e-12)
                {
                    pdc_invert_matrix(pdc, &inv, &M);
                    pdc_rectangle r = ctx->maskbox;
                    pdc_rect_transform(&inv, &r, &ctx->maskbox);
                }
            }
        }
        else
        {
            pdc_rectangle r = ctx->maskbox;
            pdc_rect_transform(&M, &r, &ctx->maskbox);
        }
    }
    const pdc_rectangle &b = ctx->maskbox;
    const pdc_matrix &m = ctx->maskmatrix;
    if (ctx->loglevel >= 3)
        pdc_logg(pdc, "\t\t\ttemplate boundingbox: %g,%g  %g,%g\n\t\t\tmatrix=[%g,%g,%g,%g,%g,%g]\n",
                 b.llx, b.lly, b.urx, b.ury, m.a, m.b, m.c, m.d, m.e, m.f);
    ctx->masktemplate = pdf_svg_begin_template(ctx->vecgra, width, height, group_optlist(ctx));
}

void pdf_svg_apr_mask(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    if (!names_element(ctx, v, SVG_T_MASK))
        return;
    // masks only shape what is painted: clip outlines take none
    if (ctx->cliplevel > 0)
        return;
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\tjump to mask \"%s\"\n", target_name(ctx, v));
    // a mask used inside another mask's content leaves the outer mask's fields alone
    mask_fields outer = save_mask(ctx);
    int inmask = ctx->flags & PDF_SVG_RF_IN_MASK;
    ctx->masktemplate = -1;
    ctx->flags |= PDF_SVG_RF_IN_MASK | PDF_SVG_RF_REFERENCED;
    jump_to_content(ctx, st, v->target);
    ctx->flags = (ctx->flags & ~PDF_SVG_RF_IN_MASK) | inmask;
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\treturn\n");
    // an empty mask region left no template
    if (ctx->masktemplate == PDF_SVG_MASK_HIDES)
        ctx->clipmark = 1;
    else if (ctx->masktemplate != -1)
    {
        int t = ctx->masktemplate;
        pdc_matrix T;
        if (pending_transform(ctx, st, v, &T))
        {
            pdc_matrix R;
            pdc_multiply_matrix3(&R, &ctx->maskmatrix, &T);
            ctx->maskmatrix = R;
        }
        end_template(ctx, t, &ctx->maskbox, &ctx->maskmatrix);
        apply_softmask(ctx, t);
    }
    restore_mask(ctx, outer);
}

// ---- colour profiles -------------------------------------------------------------------------------

void pdf_svg_epr_color_profile(pdf_svg_context *ctx, node_pe *st)
{
    const svg_an *href = pdf_svg_elem_attr(st, "xlink:href");
    if (href == nullptr)
        return;
    if (href->link != SVG_LINK_FILE)
    {
        pdf_svg_error(ctx->vecgra, SVG_E_LINK, PDF_VG_ERR_INTERNAL,
                      pdf_svg_get_linktype(href->link), "");
        return;
    }
    const char *file = svg_link_file(href);
    if (file == nullptr)
        return;
    // the profile loader opens the file again by the name it was found under
    char found[PDC_FILENAMELEN];
    pdc_file *fp = pdc_open_document_file(ctx->core, ctx->vecgra->dirname, st->pr.xmlbase, file,
                                          "ICC profile ", PDF_VG_MAX_FILE_SIZE, found, nullptr);
    int icc = -1;
    if (fp != nullptr)
    {
        pdc_fclose(fp);
        icc = pdf_svg_load_iccprofile(ctx->vecgra, found, "");
    }
    else
        pdf_svg_error(ctx->vecgra, -1, PDF_VG_ERR_INTERNAL, nullptr, nullptr);
    if (st->parent != nullptr)
        st->parent->pr.iccprofile = icc;
}
