// The render context of a graphic and the two passes over its parsed element tree: the
// pre-processing pass that collects boxes, and the processing pass that draws, both handing
// elements and attributes to the processors of the dispatch tables.
#include "vecgra/pdf_svg_ctx.h"
#include "vecgra/pdf_svg_link.h"
#include "vecgra/pdf_svg_markimg.h"
#include "vecgra/pdf_svg_paint.h"
#include "vecgra/pdf_svg_paintsrv.h"
#include "vecgra/pdf_svg_svgfont.h"
#include "vecgra/pdf_svg_textlayout.h"

#include <math.h>
#include <string.h>

#include <initializer_list>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "core/pdc_string.h"
#include "core/pdc_util.h"
#include "core/pdc_vector.h"
#include "document/pdf_document.h"
#include "options/pdc_optlist.h"

static_assert(SVG_ELEM_COUNT <= 64, "unsupported elements are reported through one word");

// The elements that draw through a processor of their own, and the attributes that have
// one: where the dispatch table has none, the element or attribute is reported.
static constexpr bool needs_eproc(int type)
{
    switch (type)
    {
    case SVG_T_DEFS:
    case SVG_T_DESC:
    case SVG_T_FONT_FACE_SRC:
    case SVG_T_METADATA:
    case SVG_T_TEXTPATH:
    case SVG_T_TITLE:
    case SVG_T_TREF:
    case SVG_T_TSPAN:
    case SVG_T_VKERN:
        return false;
    default:
        return true;
    }
}

// Elements whose content is still drawn when their own processor is missing: a link or
// group without its processor loses only what it adds to its children.
static constexpr bool draws_children_alone(int type)
{
    return type == SVG_T_A || type == SVG_T_G || !needs_eproc(type);
}

static constexpr bool needs_aproc(int attr)
{
    return attr < SVG_PROP_COUNT || attr == SVG_A_TRANSFORM || attr == SVG_A_XMLBASE || attr == SVG_A_XMLSPACE;
}

static constexpr pdf_svg_dispatch make_dispatch()
{
    pdf_svg_dispatch d = {};
    d.epproc[SVG_T_G] = pdf_svg_epp_g;
    d.eproc[SVG_T_G] = pdf_svg_epr_g;
    d.eproc[SVG_T_SVG] = pdf_svg_epr_svg;
    d.eproc[SVG_T_SWITCH] = pdf_svg_epr_switch;
    d.eproc[SVG_T_SYMBOL] = pdf_svg_epr_symbol;
    d.eproc[SVG_T_USE] = pdf_svg_epr_use;
    d.epproc[SVG_T_USE] = pdf_svg_epp_use;
    d.eproc[SVG_T_VIEW] = pdf_svg_epr_view;
    d.epproc[SVG_T_TEXT] = pdf_svg_epp_text;
    d.epp_end[SVG_T_TEXT] = pdf_svg_epp_end_text;
    d.epproc[SVG_T_TEXTPATH] = pdf_svg_epp_textpath;
    d.eproc[SVG_T_TEXTPATH] = pdf_svg_epr_textpath;
    d.epproc[SVG_T_TREF] = pdf_svg_epp_tref;
    d.eproc[SVG_T_TREF] = pdf_svg_epr_tref;
    d.epproc[SVG_T_TSPAN] = pdf_svg_epp_tspan;
    d.eproc[SVG_T_TSPAN] = pdf_svg_epr_tspan;
    for (const pdf_svg_prop_row &r : pdf_svg_prop_rows)
    {
        d.aproc[r.index] = r.apr;
        d.approc[r.index] = r.app;
    }
    pdf_svg_add_paint_processors(&d);
    pdf_svg_add_paintsrv_processors(&d);
    pdf_svg_add_svgfont_processors(&d);
    pdf_svg_add_structure_processors(&d);
    pdf_svg_add_markimg_processors(&d);
    pdf_svg_add_textout_processors(&d);
    return d;
}

// The processors of the renderer; a row stays null until its processor exists.
constexpr pdf_svg_dispatch pdf_svg_dispatch_table = make_dispatch();

// ---- context -------------------------------------------------------------------------------

static void saved_release(void *, void *)
{
}
static constexpr pdc_ced pdf_svg_saved_ced = {sizeof(pdf_svg_saved), nullptr, saved_release,
                                              nullptr};
static constexpr pdc_ced vp_state_ced = {sizeof(vp_state), nullptr, nullptr, nullptr};
static constexpr pdc_ced switch_state_ced = {sizeof(switch_state), nullptr, nullptr, nullptr};

// Fills a fresh context of `vg`.
static void init_context(pdf_svg_context *ctx, pdf_vecgra *vg)
{
    PDF *p = vg->p;
    memset(ctx, 0, sizeof *ctx);
    ctx->p = p;
    ctx->core = p->pdc;
    ctx->vecgra = vg;
    ctx->isclone = vg->isclone;
    ctx->loglevel = pdc_logg_get_level(p->pdc, trc_vecgra);
    ctx->dispatch = &pdf_svg_dispatch_table;
    ctx->attrtable = svg_attr_table;
    ctx->elemtable = svg_elem_table;
    pdc_rect_init_minmax(&ctx->rootbox);
    pdc_rect_init_minmax(&ctx->bbox);
    ctx->output = vg->nooutput ? 0 : 1;
    ctx->colortype = vg->devicergb ? color_rgb : color_iccbasedrgb;
    pdc_identity_matrix(&ctx->ctm);
    pdc_identity_matrix(&ctx->pptrafo);
    ctx->clipunits = SVG_KW_USERSPACEONUSE;
    ctx->cliprule = SVG_KW_NONZERO;
    pdf_svg_text_init(ctx);
    ctx->tx.layout = pdf_svg_layout_text;
    ctx->masktemplate = -1;
}

pdf_svg_context *pdf_init_SVG(pdf_vecgra *vg)
{
    pdc_core *pdc = vg->p->pdc;
    pdf_svg_context *ctx =
        static_cast<pdf_svg_context *>(pdc_malloc(pdc, sizeof *ctx, "pdf_init_SVG"));
    init_context(ctx, vg);
    vg->context = ctx;
    ctx->scratch = pdc_bs_new(pdc);
    return ctx;
}

pdf_svg_context *pdf_svg_parse_file(PDF *p, int handle)
{
    pdc_core *pdc = p->pdc;
    pdf_vecgra *vg = pdf_get_vecgra(p, handle);
    pdf_svg_context *ctx = pdf_init_SVG(vg);
    ctx->parser = svg_parser_new(pdc, p->vecgra->count, vg->filename, nullptr);
    // the record keeps the names as long as the parser lives
    svg_parser_set_errorconditions(ctx->parser, vg->errelements, vg->numerrelements,
                                   vg->errattributes, vg->numerrattributes);
    // LANG writes de_DE where a language tag writes de-DE
    char *lang = pdc_strdup_tmp(pdc, vg->lang != nullptr ? vg->lang : "");
    for (char *c = lang; *c != 0; ++c)
        if (*c == '_')
            *c = '-';
    svg_set_language(ctx->parser, *lang != 0 ? lang : nullptr);
    pdc_free_tmp(pdc, lang);
    pdc_logg_cond(pdc, 1, trc_vecgra, "\tParsing SVG file \"%s\" ...\n", vg->filename);
    double vpw = 0, vph = 0, vbw = 0, vbh = 0;
    ctx->root = svg_parse(ctx->parser, vg->fp, &vg->gzfile, &vpw, &vph, &vbw, &vbh);
    ctx->elemtypes = svg_elem_types_used(ctx->parser);
    if (pdc_logg_is_enabled(pdc, 2, trc_vecgra))
    {
        if (svg_title(ctx->parser) != nullptr)
            pdc_logg(pdc, "\tTitle: \"%s\"\n", svg_title(ctx->parser));
        if (svg_desc(ctx->parser) != nullptr)
            pdc_logg(pdc, "\tDescription: \"%s\"\n", svg_desc(ctx->parser));
    }
    vg->graphicswidth = vpw;
    vg->graphicsheight = vph;
    if (vg->width == 0)
        vg->width = vpw;
    if (vg->height == 0)
        vg->height = vph;
    if (vg->fallbackwidth == 0)
        vg->fallbackwidth = vbw;
    if (vg->fallbackheight == 0)
        vg->fallbackheight = vbh;
    pdf_svg_check_nesting(ctx);
    pdf_svg_cut_long_texts(ctx);
    return ctx;
}

void pdf_svg_clone_context(pdf_vecgra *newvg, pdf_vecgra *oldvg)
{
    pdf_svg_context *old = oldvg->context;
    pdf_svg_context *ctx = pdf_init_SVG(newvg);
    ctx->isclone = 1;
    ctx->parser = old->parser;
    ctx->root = old->root;
    ctx->elemtypes = old->elemtypes;
    ctx->attrtable = old->attrtable;
    ctx->elemtable = old->elemtable;
    ctx->dispatch = old->dispatch;
}

void pdf_svg_free_vertices(pdf_svg_context *ctx)
{
    for (pdf_svg_vertices *v : {&ctx->vertices, &ctx->markvertices})
    {
        pdc_free(ctx->core, v->points);
        pdc_free(ctx->core, v->types);
        *v = {nullptr, nullptr, 0, 0};
    }
}

void pdf_cleanup_SVG(pdf_vecgra *vg)
{
    pdf_svg_context *ctx = vg->context;
    if (ctx == nullptr)
        return;
    pdc_core *pdc = ctx->core;
    pdf_svg_free_vertices(ctx);
    pdf_svg_text_cleanup(ctx);
    pdf_svg_delete_textelems(ctx);
    pdf_svg_free_fontdescr(ctx);
    pdf_svg_reset_structures(ctx);
    pdf_svg_cleanup_markimg(ctx);
    pdc_vtr_delete(ctx->savedprops);
    pdc_free(pdc, ctx->savedindex);
    pdc_vtr_delete(ctx->vpstack);
    pdc_vtr_delete(ctx->switchstack);
    pdc_bs_delete(ctx->scratch);
    if (!ctx->isclone)
        svg_parser_delete(ctx->parser);
    pdc_free(pdc, ctx);
    vg->context = nullptr;
}

const char *pdf_svg_get_title(pdf_vecgra *vg)
{
    return vg->context != nullptr ? svg_title(vg->context->parser) : nullptr;
}

const char *pdf_svg_get_description(pdf_vecgra *vg)
{
    return vg->context != nullptr ? svg_desc(vg->context->parser) : nullptr;
}

const char *pdf_svg_get_metadata(pdf_vecgra *vg)
{
    return vg->context != nullptr ? svg_metadata(vg->context->parser) : nullptr;
}

// ---- states --------------------------------------------------------------------------------

void pdf_svg_init_state(pdf_svg_context *ctx, node_pe *st)
{
    memset(st, 0, sizeof *st);
    st->owner = ctx;
    st->slots = ctx->slotbuf;
    pdf_svg_props_init(&st->pr);
    pdf_svg_textstate_init(&st->tx);
}

static size_t node_hash(const svg_e_node *node, int cap)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(node);
    v ^= v >> 17;
    v *= 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(v >> 20) & static_cast<size_t>(cap - 1);
}

// The index slot of `node`: its entry or the empty slot where it goes.
static int *index_slot(pdf_svg_context *ctx, const svg_e_node *node)
{
    for (size_t i = node_hash(node, ctx->savedcap);; i = (i + 1) & (ctx->savedcap - 1))
    {
        int *e = &ctx->savedindex[i];
        if (*e == -1 || pdc_vtr_at<pdf_svg_saved>(ctx->savedprops, *e)->node == node)
            return e;
    }
}

static void grow_index(pdf_svg_context *ctx)
{
    pdc_core *pdc = ctx->core;
    int cap = ctx->savedcap == 0 ? 64 : 2 * ctx->savedcap;
    int *index = static_cast<int *>(
        pdc_malloc(pdc, pdc_mul_size(pdc, static_cast<size_t>(cap), sizeof(int), "savedprops"),
                   "savedprops"));
    for (int i = 0; i < cap; ++i)
        index[i] = -1;
    pdc_free(pdc, ctx->savedindex);
    ctx->savedindex = index;
    ctx->savedcap = cap;
    int n = pdc_vtr_size(ctx->savedprops);
    for (int k = 0; k < n; ++k)
        *index_slot(ctx, pdc_vtr_at<pdf_svg_saved>(ctx->savedprops, k)->node) = k;
}

void pdf_svg_save_props(pdf_svg_context *ctx, const svg_e_node *node, const node_pe *st)
{
    if (pdf_svg_find_props(ctx, node) != nullptr)
        return; // the first saved entry is the one found: every rendering saves the same
    if (ctx->savedprops == nullptr)
        ctx->savedprops = pdc_vtr_new(ctx->core, &pdf_svg_saved_ced, ctx, nullptr);
    int n = pdc_vtr_size(ctx->savedprops);
    if (2 * (n + 1) > ctx->savedcap)
        grow_index(ctx);
    pdf_svg_saved *e = pdc_vtr_push<pdf_svg_saved>(ctx->savedprops);
    e->node = node;
    e->state = *st;
    *index_slot(ctx, node) = n;
}

node_pe *pdf_svg_find_props(pdf_svg_context *ctx, const svg_e_node *node)
{
    if (ctx->savedcap == 0)
        return nullptr;
    int k = *index_slot(ctx, node);
    return k == -1 ? nullptr : &pdc_vtr_at<pdf_svg_saved>(ctx->savedprops, k)->state;
}

// ---- references and limits -------------------------------------------------------------------

// The load refused what these limits guard against as far as it can see; what it could not
// see (references that nest and fan out through paints that descendants inherit) stops
// drawing with one warning per rendering: the rest of the graphic is left out.
static bool stop_drawing(pdf_svg_context *ctx)
{
    if (!ctx->stopped)
    {
        ctx->stopped = 1;
        pdc_warning(ctx->core, PDF_E_SVG_INFINITE_LOOP_THREATENS,
                    "drawing stopped where inherited paints nest or fan out beyond one rendering",
                    nullptr, nullptr, nullptr);
    }
    return false;
}

bool pdf_svg_enter_reference(pdf_svg_context *ctx, const svg_e_node *node)
{
    for (int i = 0; i < ctx->refdepth; ++i)
        if (ctx->refstack[i] == node)
        {
            pdc_logg_cond(ctx->core, 3, trc_vecgra,
                          "\t\t\treference cycle through element \"%s\"\n",
                          svg_nid_to_name(ctx->parser, node));
            return stop_drawing(ctx);
        }
    if (ctx->refdepth >= PDF_SVG_MAX_REFDEPTH)
        return stop_drawing(ctx);
    ctx->refstack[ctx->refdepth++] = node;
    return true;
}

void pdf_svg_leave_reference(pdf_svg_context *ctx)
{
    if (ctx->refdepth > 0)
        --ctx->refdepth;
}

void pdf_svg_jump_to_element(pdf_svg_context *ctx, node_pe *st, const svg_e_node *node)
{
    if (node == nullptr)
        return;
    const svg_an *slots[PDF_SVG_MAX_SLOTS] = {};
    const svg_an **saved = st->slots;
    st->slots = slots;
    pdf_svg_process_element(ctx, st, node);
    st->slots = saved;
}

// Counts one element visit of a pass: false past the cap, which grows with the document
// so that every element of a large drawing is reached a few times over, and past the
// nesting of both passes.
static bool count_visit(pdf_svg_context *ctx)
{
    long cap = PDF_SVG_MAX_VISITS + 8 * svg_elements_read(ctx->parser);
    if (ctx->stopped || ++ctx->visits > cap || ctx->level + ctx->ppdepth >= PDF_SVG_MAX_NESTING)
        return stop_drawing(ctx);
    return true;
}

// Whether a pass reaches `node` through a reference rather than as a child of its caller's
// element (or as the element whose pre-pass the processing pass runs); such a node is guarded
// against cycles while it is processed.
static bool reached_by_reference(const node_pe *parent, const svg_e_node *node)
{
    return parent->node != nullptr && parent->node != node && node->parent != parent->node;
}

void pdf_svg_push_switch(pdf_svg_context *ctx)
{
    if (ctx->switchstack == nullptr)
        ctx->switchstack = pdc_vtr_new(ctx->core, &switch_state_ced, ctx, nullptr);
    *pdc_vtr_push<switch_state>(ctx->switchstack) = {ctx->level, -1, 0};
}

vp_state *pdf_svg_push_viewport(pdf_svg_context *ctx)
{
    if (ctx->vpstack == nullptr)
        ctx->vpstack = pdc_vtr_new(ctx->core, &vp_state_ced, ctx, nullptr);
    vp_state *vp = pdc_vtr_push<vp_state>(ctx->vpstack);
    memset(vp, 0, sizeof *vp);
    vp->level = ctx->level;
    vp->unitscale = 1;
    pdc_identity_matrix(&vp->ctm);
    pdc_rect_init_minmax(&vp->box);
    ctx->vp = vp;
    return vp;
}

// ---- slots and dispatch ------------------------------------------------------------------------

int pdf_svg_slot_of(int type, int attr)
{
    if (type < 0 || type >= SVG_ELEM_COUNT || !(svg_attr_table[attr].flags & SVG_AF_A))
        return -1;
    const svg_elem_row &row = svg_elem_table[type];
    int slot = 0;
    for (int i = 0; i < row.nattrs; ++i)
    {
        int a = row.attrs[i].index;
        if (a == attr)
            return slot < row.slots ? slot : -1;
        if (svg_attr_table[a].flags & SVG_AF_A)
            ++slot;
    }
    return -1;
}

static void report_element(pdf_svg_context *ctx, int type)
{
    uint64_t bit = uint64_t(1) << type;
    if (ctx->unsupported_elems & bit)
        return;
    ctx->unsupported_elems |= bit;
    pdf_svg_error(ctx->vecgra, SVG_E_ELEMENT, PDF_VG_ERR_INTERNAL, svg_elem_table[type].name,
                  nullptr);
}

static void report_attribute(pdf_svg_context *ctx, int attr)
{
    uint64_t bit = uint64_t(1) << (attr % 64);
    if (ctx->unsupported_attrs[attr / 64] & bit)
        return;
    ctx->unsupported_attrs[attr / 64] |= bit;
    pdf_svg_error(ctx->vecgra, SVG_E_UNSUPPORTED_PROP, PDF_VG_ERR_INTERNAL, ctx->vecgra->filename,
                  svg_attr_table[attr].name);
}

// The attributes of `node` into the slots and through their processors. `pre`: the
// pre-pass, whose processors run only for attributes sharing a mode with `modes`.
static void run_attributes(pdf_svg_context *ctx, node_pe *st, const svg_e_node *node,
                           bool has_proc, bool pre, int modes)
{
    const pdf_svg_dispatch *d = ctx->dispatch;
    int type = node->type;
    if (has_proc)
        memset(st->slots, 0, sizeof *st->slots * static_cast<size_t>(svg_elem_table[type].slots));
    for (int i = 0; i < node->nvalues; ++i)
    {
        const svg_an *v = &node->values[i];
        int a = v->index;
        const svg_attr_row &row = svg_attr_table[a];
        if (ctx->loglevel >= 5)
            pdc_logg(ctx->core, "\t\t\tattr %s\n", row.name);
        if (has_proc && (row.flags & SVG_AF_A))
        {
            int slot = pdf_svg_slot_of(type, a);
            if (slot >= 0)
                st->slots[slot] = v;
        }
        pdf_svg_aproc proc = pre ? d->approc[a] : d->aproc[a];
        if (pre && !(row.group & modes))
            continue;
        if (proc == nullptr)
        {
            if (!pre && needs_aproc(a))
                report_attribute(ctx, a);
            continue;
        }
        if (ctx->loglevel >= 5)
            pdc_logg(ctx->core, pre ? "\t\t\tapproc function %d\n" : "\t\t\taproc function %d\n",
                     a);
        proc(ctx, st, v);
    }
}

// ---- the pre-processing pass -------------------------------------------------------------------

void pdf_svg_preprocess_element(pdf_svg_context *ctx, node_pe *parent, const svg_e_node *node,
                                int modes)
{
    if (node == nullptr || node->type < 0 || node->type >= SVG_ELEM_COUNT)
        return;
    // an element's own box: it is the element the processing pass holds, whose reference
    // that pass has entered already
    bool own = (ctx->flags & PDF_SVG_RF_OWN_BOX) != 0;
    ctx->flags &= ~PDF_SVG_RF_OWN_BOX;
    if (!count_visit(ctx))
        return;
    bool jumped = !own && reached_by_reference(parent, node);
    if (jumped && !pdf_svg_enter_reference(ctx, node))
        return;
    // a text inside a box that an enclosing element collects makes its chunks for that box
    // alone: its layout adds their boxes (here, while its own transformation holds) and
    // leaves nothing; its own pass makes them again to draw them
    bool boxtext = node->type == SVG_T_TEXT && (modes & PDF_SVG_PP_BBOX) && (modes & PDF_SVG_PP_NESTED);
    if (boxtext)
        modes |= PDF_SVG_PP_TEXT;
    ++ctx->ppdepth;
    const pdf_svg_dispatch *d = ctx->dispatch;
    const svg_elem_row &row = svg_elem_table[node->type];
    node_pe st = *parent;
    st.parent = parent;
    st.node = node;
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t%s preprocess (pp=%d)\n", row.name, modes);
    // A box wanted in transformed space is in the user space of the element that began the
    // pre-pass, whose own transformation the content has already: a descendant's points go
    // through its own and its ancestors' transformations below that element.
    pdc_matrix outer = ctx->pptrafo;
    bool top = !(modes & PDF_SVG_PP_NESTED);
    if (top && (modes & (PDF_SVG_PP_BBOX | PDF_SVG_PP_TEXT | PDF_SVG_PP_GROUP)))
        pdc_identity_matrix(&ctx->pptrafo);
    pdf_svg_epproc pre = d->epproc[node->type];
    run_attributes(ctx, &st, node, pre != nullptr, true, modes);
    if (top)
        pdc_identity_matrix(&ctx->pptrafo);
    if (pre != nullptr && (row.group & modes))
        pre(ctx, &st, modes);
    if (!(ctx->flags & PDF_SVG_RF_NO_CHILD_PREPASS))
    {
        ctx->flags |= PDF_SVG_RF_CHILD_PREPASS;
        for (const svg_e_node *c = node->first_child; c != nullptr; c = c->next)
        {
            if (ctx->loglevel >= 5)
                pdc_logg(ctx->core, "\t\t\telement function %d\n", c->type);
            // only text content elements hold text: a desc, title or metadata inside a text
            // describes it, and any other element there is not drawn
            bool textual = (row.group & SVG_GROUP_TEXT) != 0;
            if (c->type == SVG_T_CHARDATA)
            {
                if ((modes & PDF_SVG_PP_TEXT) && textual)
                    pdf_svg_add_text_node(ctx, &st, c);
                continue;
            }
            if (c->type == SVG_T_DEFS)
                continue; // defs
            if ((modes & PDF_SVG_PP_TEXT) && textual && c->type < SVG_ELEM_COUNT &&
                !(svg_elem_table[c->type].group & SVG_GROUP_TEXT))
                continue;
            pdf_svg_preprocess_element(ctx, &st, c, modes | PDF_SVG_PP_NESTED);
            if (c->type < SVG_ELEM_COUNT && d->epp_end[c->type] != nullptr)
                d->epp_end[c->type](ctx, &st, modes | PDF_SVG_PP_NESTED);
        }
        ctx->flags &= ~PDF_SVG_RF_CHILD_PREPASS;
    }
    if (boxtext && d->epp_end[node->type] != nullptr)
        d->epp_end[node->type](ctx, &st, modes);
    if (ctx->loglevel >= 3 && (modes & PDF_SVG_PP_BBOX))
        pdc_logg(ctx->core, "\t\t\tboundingbox: %g,%g  %g,%g\n", ctx->bbox.llx, ctx->bbox.lly,
                 ctx->bbox.urx, ctx->bbox.ury);
    ctx->pptrafo = outer;
    --ctx->ppdepth;
    if (jumped)
        pdf_svg_leave_reference(ctx);
}

// ---- the processing pass ---------------------------------------------------------------------

static bool may_save(pdf_svg_context *ctx, const svg_elem_row &row)
{
    return ctx->output == 1 && ctx->cliplevel == 0 && !(row.classbits & PDF_SVG_EF_NOSAVE) &&
           pdf_check_scope(ctx->p, 156, pdc_false);
}

// Steps 1-5 of an element: the switch and language tests and the referenced-only rule.
// Returns false when the element is skipped; fills the state otherwise.
static bool enter_element(pdf_svg_context *ctx, node_pe *parent, node_pe *st,
                          const svg_e_node *node, const svg_elem_row &row)
{
    switch_state *sw = ctx->switchstack != nullptr && pdc_vtr_size(ctx->switchstack) > 0
                           ? pdc_vtr_top<switch_state>(ctx->switchstack)
                           : nullptr;
    const char *lang = ctx->vecgra->lang != nullptr ? ctx->vecgra->lang : "";
    if (sw != nullptr && sw->found && ctx->level > sw->level && ctx->level <= sw->foundlevel)
    {
        if (ctx->loglevel >= 3)
            pdc_logg(ctx->core,
                     "\t\t\tskipped, switch case with system language \"%s\" already found\n",
                     lang);
        return false;
    }
    if (node->flags & SVG_NF_SYSLANG)
    {
        if (!svg_check_system_language(ctx->parser, node))
        {
            if (ctx->loglevel >= 3)
                pdc_logg(ctx->core, "\t\t\tskipped, system language \"%s\" mismatched\n", lang);
            return false;
        }
    }
    // a switch draws its first direct child whose tests pass, with or without a language
    if (sw != nullptr && !sw->found && ctx->level == sw->level + 1)
    {
        sw->found = 1;
        sw->foundlevel = ctx->level;
    }
    if (row.classbits & PDF_SVG_EF_REFONLY)
    {
        if (!(ctx->flags & PDF_SVG_RF_REFERENCED))
        {
            pdf_svg_save_props(ctx, node, st);
            if (ctx->loglevel >= 3)
                pdc_logg(ctx->core, "\t\t\tskipped, only ancestor properties saved\n");
            return false;
        }
        const svg_an **slots = st->slots;
        node_pe *saved = pdf_svg_find_props(ctx, node);
        if (saved == nullptr)
        {
            if (ctx->loglevel >= 3)
                pdc_logg(ctx->core, "\t\t\tproperties initialized\n");
            pdf_svg_init_state(ctx, st);
            st->parent = st;
            st->pr.overflow = SVG_KW_HIDDEN;
        }
        else
        {
            *st = *saved;
            st->parent = saved;
            st->pr.stopcolor = 0;
            st->pr.stopopacity = 1.0;
        }
        st->slots = slots;
        st->node = node;
        ctx->flags &= ~PDF_SVG_RF_REFERENCED;
        return true;
    }
    st->parent = parent;
    st->node = node;
    return true;
}

static void process_element(pdf_svg_context *ctx, node_pe *parent, const svg_e_node *node)
{
    pdc_core *pdc = ctx->core;
    const pdf_svg_dispatch *d = ctx->dispatch;
    int type = node->type;
    const svg_elem_row &row = svg_elem_table[type];
    node_pe st = *parent;
    ++ctx->level;
    pdf_svg_eproc proc = d->eproc[type];
    if (ctx->loglevel >= 3)
        pdc_logg(pdc, "\t\t%s process (level=%d)\n", row.name, ctx->level);
    if (ctx->loglevel >= 5)
    {
        const char *id = svg_nid_to_name(ctx->parser, node);
        if (*id != 0)
            pdc_logg(pdc, "\t\t\tid=\"%s\"\n", id);
    }
    if (!enter_element(ctx, parent, &st, node, row))
    {
        --ctx->level;
        return;
    }
    if (type == SVG_T_TEXT && ctx->textlevel == 0)
        ctx->textlevel = ctx->level;

    int marks = node->flags & (PDF_SVG_PP_BBOX | PDF_SVG_PP_TEXT | PDF_SVG_PP_GROUP);
    if (marks != 0)
    {
        pdc_rect_init_minmax(&ctx->bbox);
        if (ctx->p->ppt_top != nullptr)
            ctx->ctm = *pdf_current_ctm(ctx->p);
        // every box is taken in the element's own user space, through the transformations
        // of the descendants it covers (a group's mask, clip path or link covers them)
        ctx->flags |= PDF_SVG_RF_TRANSFORMED_BOX;
        pdf_svg_preprocess_element(ctx, &st, node, marks);
        ctx->flags &= ~PDF_SVG_RF_TRANSFORMED_BOX;
        pdf_svg_epproc end = d->epp_end[type];
        if (end != nullptr)
        {
            if (type == SVG_T_TEXT && ctx->level != ctx->textlevel)
            {
                --ctx->level;
                return;
            }
            end(ctx, &st, marks);
        }
        if (ctx->loglevel >= 3)
            pdc_logg(pdc, "\t\tcontinue %s process\n", row.name);
    }

    // an element that composites once under its opacity writes its own state into its group
    bool grouped = pdf_svg_begin_opacity_group(ctx, &st);
    bool saved = may_save(ctx, row);
    if (saved)
        pdf_svg_save(ctx->vecgra);
    run_attributes(ctx, &st, node, proc != nullptr, false, 0);
    if (grouped)
        pdf_svg_opaque_in_group(ctx, &st);

    bool skip = (ctx->flags & PDF_SVG_RF_INVALID_TRANSFORM) ||
                (st.pr.display == SVG_KW_NONE && !(ctx->flags & PDF_SVG_RF_IN_MARKER));
    if (!skip)
    {
        if (proc != nullptr)
            proc(ctx, &st);
        else if (needs_eproc(type))
            report_element(ctx, type);
        if ((row.classbits & PDF_SVG_EF_OWNKIDS) || (ctx->flags & PDF_SVG_RF_NO_CHILDREN) ||
            (proc == nullptr && !draws_children_alone(type)))
        {
            if (ctx->loglevel >= 5)
                pdc_logg(pdc, "\t\t\telement children will not be processed\n");
        }
        else
        {
            for (const svg_e_node *c = node->first_child; c != nullptr; c = c->next)
                if (c->type != SVG_T_CHARDATA && c->type < SVG_ELEM_COUNT &&
                    !(svg_elem_table[c->type].classbits & PDF_SVG_EF_NOCHILD))
                    pdf_svg_process_element(ctx, &st, c);
        }
    }

    // also for an element that was not drawn: a group pushed by its pre-pass is closed
    pdf_svg_end_structure(ctx, &st);
    ctx->clipmark = 0;
    ctx->flags &= ~(PDF_SVG_RF_NO_CHILD_PREPASS | PDF_SVG_RF_INVALID_TRANSFORM);
    if (ctx->level <= ctx->textlevel)
        ctx->textlevel = 0;
    if (saved && !(ctx->flags & PDF_SVG_RF_NO_CHILDREN))
        pdf_svg_restore(ctx->vecgra);
    if (grouped)
        pdf_svg_end_tgroup(ctx, &st);

    if (ctx->vp != nullptr && ctx->vp->level == ctx->level)
    {
        pdc_vtr_pop(ctx->vpstack);
        ctx->vp = pdc_vtr_size(ctx->vpstack) > 0 ? pdc_vtr_top<vp_state>(ctx->vpstack) : nullptr;
    }
    if (ctx->switchstack != nullptr && pdc_vtr_size(ctx->switchstack) > 0 &&
        pdc_vtr_top<switch_state>(ctx->switchstack)->level == ctx->level)
    {
        pdc_vtr_pop(ctx->switchstack);
        if (pdc_vtr_size(ctx->switchstack) == 0)
        {
            pdc_vtr_delete(ctx->switchstack);
            ctx->switchstack = nullptr;
        }
    }
    --ctx->level;
}

void pdf_svg_process_element(pdf_svg_context *ctx, node_pe *parent, const svg_e_node *node)
{
    if (node == nullptr || node->type < 0 || node->type >= SVG_ELEM_COUNT)
        return;
    if (!count_visit(ctx))
        return;
    bool jumped = reached_by_reference(parent, node);
    if (jumped && !pdf_svg_enter_reference(ctx, node))
        return;
    process_element(ctx, parent, node);
    if (jumped)
        pdf_svg_leave_reference(ctx);
}

// ---- colour --------------------------------------------------------------------------------------

void pdf_svg_write_srgb_profile(pdf_vecgra *vg)
{
    if (vg->devicergb)
        return;
    PDF *p = vg->p;
    pdc_logg_cond(p->pdc, 1, trc_vecgra, "\tsRGB profile will be written...\n");
    int icc = pdf_get_srgb_iccprofile(p);
    if (!vg->rgbspacesaved)
    {
        vg->savedrgbspace = pdf_get_iccbased_slot(p, 1);
        vg->rgbspacesaved = 1;
    }
    pdf_set_iccbased_slot(p, 1, icc);
}

void pdf_svg_restore_rgb_space(pdf_vecgra *vg)
{
    if (!vg->rgbspacesaved)
        return;
    PDF *p = vg->p;
    pdf_restore_iccbased_slot(p, 1, vg->savedrgbspace);
    vg->savedrgbspace = -1;
    vg->rgbspacesaved = 0;
}

// ---- rendering a graphic ---------------------------------------------------------------------

void pdf_svg_render_template(pdf_vecgra *vg)
{
    PDF *p = vg->p;
    pdf_svg_context *ctx = vg->context;
    // sums and products of the graphic's numbers may leave PDF's range, far off the page:
    // they are written as its limit (the callers' handlers restore the count)
    ++p->pdc->clampreals;
    double ydir = pdf_get_ydirection(p);
    pdf_set_ydirection(p, -1);
    vg->skippedsaves = 0;
    vg->ndepthforms = 0;
    ctx->output = vg->nooutput ? 0 : 1;
    ctx->visits = 0;
    ctx->stopped = 0;
    ctx->refdepth = 0;
    ctx->ppdepth = 0;
    ctx->level = 0;
    pdf_svg_reset_structures(ctx);
    // a font definition an error broke off in an earlier placement is over
    pdf_svg_free_fontdescr(ctx);
    ctx->fontjump = nullptr;
    ctx->fontactive = 0;
    node_pe st;
    pdf_svg_init_state(ctx, &st);
    if (ctx->output)
        pdf_set_rgb24_color(p, pdf_fill, ctx->colortype, 0, nullptr);
    pdf_svg_process_element(ctx, &st, ctx->root);
    pdf_set_ydirection(p, ydir);
    --p->pdc->clampreals;
}
