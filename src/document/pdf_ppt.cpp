// The content-state stack: one drawing state per content stream being written, the
// resource-usage marks of each stream and the resource dictionary built from them.
#include "document/pdf_doc_priv.h"

#include <math.h>
#include <string.h>

#include <algorithm>

// Keeps the stack of content states and, in ppt_top, a direct pointer to the one in use, which the
// accessors, the ink functions and the resource marks work on. The push functions set that pointer
// and pdf_pop_ppt derives it again from the new top entry. While a stream is written, its state
// gathers the resources used and, between pdf_ink_begin and pdf_ink_end, a bounding box of what
// was painted. A fresh state starts with no marks and with ink collection off; its old pointers
// are overwritten, not released.
static void init_ppt(PDF *p, pdf_ppt *ppt, double ydir)
{
    ppt->textstate = nullptr;
    ppt->cstate = nullptr;
    ppt->mc_level = 0;
    memset(ppt->client_mc, 0, sizeof ppt->client_mc);
    memset(ppt->mc_at_save, 0, sizeof ppt->mc_at_save);
    for (int i = 0; i < pdf_res_count; ++i)
        ppt->used[i] = nullptr;
    ppt->xobjects = nullptr;
    ppt->nxobjects = ppt->capxobjects = ppt->xsorted = 0;
    ppt->in_text = 0;
    ppt->mboxes = nullptr;
    ppt->ydir = ydir;
    ppt->sl = 0;
    ppt->base_sl = 0;
    ppt->owner = -1;
    ppt->resource_id = -1;
    ppt->inktrack = 0;
    pdc_logg_cond(p->pdc, 3, trc_api, "[gstate level 0]\n");
    pdf_run_ppt_init(p, ppt);
}

// Sets inktrack to 1, meaning that ink is collected and the box is complete so far; 2 means that
// something of unknown extent was painted. Both rectangles start inverted, and llx > urx is the
// test for an empty box in the functions below.
void pdf_ink_begin(pdf_ppt *ppt)
{
    ppt->inktrack = 1;
    pdc_rect_init_minmax(&ppt->ink);
    pdc_rect_init_minmax(&ppt->pathink);
    ppt->pathpoints = 0;
}

// The content state whose ink is collected, else null.
static pdf_ppt *inking(PDF *p)
{
    pdf_ppt *ppt = p->ppt_top;
    // The state 2 passes as well: the box goes on growing after an unknown extent, and only the
    // result of pdf_ink_end tells that it is incomplete.
    return ppt != nullptr && ppt->inktrack ? ppt : nullptr;
}

// The point is transformed at once, since in PDF a later matrix change does not move path points
// already placed. It goes into the box of the open path and reaches the total only if
// pdf_ink_end_path finds the path painted.
void pdf_ink_add_point(PDF *p, double x, double y)
{
    pdf_ppt *ppt = inking(p);
    if (ppt == nullptr)
        return;
    pdc_vector v = pdc_transform_xy(&ppt->gstate[ppt->sl].ctm, x, y);
    pdc_rect_add_point(&ppt->pathink, &v);
    ++ppt->pathpoints;
}

// An inverted rectangle must be skipped, because its extreme corner values would blow the total up
// instead of leaving it unchanged. For others, two opposite corners are enough.
static void add_box(pdc_rectangle *to, const pdc_rectangle *r)
{
    if (r->llx > r->urx)
        return;
    pdc_rect_add_xy(to, r->llx, r->lly);
    pdc_rect_add_xy(to, r->urx, r->ury);
}

// The path box and point count are reset before the test for painting, so a path that ends
// unpainted adds nothing and leaves nothing behind for the next one.
void pdf_ink_end_path(PDF *p, int painted, int stroked)
{
    pdf_ppt *ppt = inking(p);
    if (ppt == nullptr)
        return;
    pdc_rectangle r = ppt->pathink;
    // Has to be read before the count is reset. A path of one or two points has no corner between
    // segments, so no miter can stick out of it.
    bool joins = ppt->pathpoints > 2;
    pdc_rect_init_minmax(&ppt->pathink);
    ppt->pathpoints = 0;
    if (!painted || r.llx > r.urx)
        return;
    if (stroked)
    {
        // a miter reaches out to the miter limit, a projecting cap to the corner of its square
        const pdf_gstate *gs = &ppt->gstate[ppt->sl];
        // The reach is counted in half line widths. With a width of 2, miter joins, a limit of 10
        // and an unscaled matrix, d becomes 1 * 10 * 1 = 10 on each side; without joins and with
        // butt caps it is 1.
        double reach = gs->ljoin == 0 && joins ? fmax(gs->miter, 1.0) : 1.0;
        if (gs->lcap == 2)
            reach = fmax(reach, M_SQRT2);
        // the longest a unit of user space becomes: the matrix's larger singular value
        const pdc_matrix *m = &gs->ctm;
        double sq = m->a * m->a + m->b * m->b + m->c * m->c + m->d * m->d;
        double det = m->a * m->d - m->b * m->c;
        // For a scaling by 3 and 2, sq is 13 and det 6, so the inner root is 5 and the result
        // sqrt(9) = 3. When both directions scale alike the inner difference is 0, and rounding
        // could make it negative; fmax keeps the root from giving NaN.
        double stretch = sqrt((sq + sqrt(fmax(sq * sq - 4 * det * det, 0))) / 2);
        double d = gs->lwidth / 2 * reach * stretch;
        r.llx -= d;
        r.lly -= d;
        r.urx += d;
        r.ury += d;
    }
    add_box(&ppt->ink, &r);
}

// For content that fills the unit square of user space, as PDF images do. It goes straight into
// the total and leaves an open path's box alone.
void pdf_ink_add_unit_square(PDF *p)
{
    pdf_ppt *ppt = inking(p);
    if (ppt == nullptr)
        return;
    pdc_rectangle unit = {0, 0, 1, 1}, r;
    pdc_rect_transform_into(&ppt->gstate[ppt->sl].ctm, &unit, &r);
    add_box(&ppt->ink, &r);
}

// There is no way back from 2 within one collection; only pdf_ink_end or a new pdf_ink_begin
// changes it.
void pdf_ink_unknown(PDF *p)
{
    pdf_ppt *ppt = inking(p);
    if (ppt != nullptr)
        ppt->inktrack = 2;
}

// Returns 1 only if the box covers all that was reported; 0 means that an unknown extent was met
// or that no collection was running. The box is filled in either case, with four zeros if nothing
// was painted, so the result must be checked before the box is relied on.
int pdf_ink_end(pdf_ppt *ppt, pdc_rectangle *box)
{
    int known = ppt->inktrack == 1;
    ppt->inktrack = 0;
    if (ppt->ink.llx > ppt->ink.urx)
        pdc_rect_init(box, 0, 0, 0, 0);
    else
        *box = ppt->ink;
    return known;
}

// Releases what the state holds but not the state itself. Pointers and counts are cleared along
// with it, so a second cleanup finds nothing to release again.
void pdf_cleanup_ppt_contents(PDF *p, pdf_ppt *ppt)
{
    if (ppt == nullptr)
        return;
    for (int i = 0; i < pdf_res_count; ++i)
    {
        pdc_bvtr_delete(ppt->used[i]);
        ppt->used[i] = nullptr;
    }
    pdc_free(p->pdc, ppt->xobjects);
    ppt->xobjects = nullptr;
    ppt->nxobjects = ppt->capxobjects = ppt->xsorted = 0;
    pdf_run_ppt_cleanup(p, ppt);
    pdc_vtr_delete(ppt->mboxes);
    ppt->mboxes = nullptr;
}

// The stack element releases the content states it owns through this.
void pdf_cleanup_ppt(PDF *p, pdf_ppt *ppt)
{
    if (ppt == nullptr)
        return;
    pdf_cleanup_ppt_contents(p, ppt);
    pdc_free(p->pdc, ppt);
}

// Called after the push, so the stack size read here is already the new depth. The page number
// appears only when it is above 0.
static void trace_push(PDF *p, int level, const char *fn, int kind, int pageno)
{
    if (level < 3)
        return;
    int depth = pdc_vtr_size(p->pdf_state_info_stack);
    const char *name = pdf_get_scope_name(p, kind);
    if (pageno > 0)
        pdc_logg(p->pdc, "\t%s(): page no. %d pushed state '%s' new depth %d\n", fn, pageno, name,
                 depth);
    else
        pdc_logg(p->pdc, "\t%s(): pushed state '%s' new depth %d\n", fn, name, depth);
}

// Pushes an entry that owns a fresh content state. The entry is on the stack before the
// state is filled, so a failure while filling it is released with the stack.
static pdf_ppt *push_owned(PDF *p, int kind, double ydir, const char *fn, int tracekind)
{
    int level = pdc_logg_get_level(p->pdc, trc_document);
    pdf_state_info *si = pdc_vtr_push<pdf_state_info>(p->pdf_state_info_stack);
    si->scope = kind;
    // Both pointers stay null until the allocation has succeeded. If it fails, the entry on the
    // stack holds no stale pointer, and ppt_top no longer shows the state below as the one for
    // this entry.
    si->ppt = nullptr;
    p->ppt_top = nullptr;
    pdf_ppt *ppt = static_cast<pdf_ppt *>(pdc_calloc(p->pdc, sizeof(pdf_ppt), fn));
    si->ppt = ppt;
    p->ppt_top = ppt;
    init_ppt(p, ppt, ydir);
    trace_push(p, level, fn, tracekind, 0);
    return ppt;
}

pdf_ppt *pdf_push_document_ppt(PDF *p)
{
    return push_owned(p, pdf_state_document, p->ydirection, "pdf_push_document_ppt",
                      pdf_state_document);
}

pdf_ppt *pdf_push_pattern_ppt(PDF *p, double ydir)
{
    return push_owned(p, pdf_state_pattern, ydir, "pdf_push_pattern_ppt", pdf_state_pattern);
}

pdf_ppt *pdf_push_template_ppt(PDF *p, double ydir)
{
    return push_owned(p, pdf_state_template, ydir, "pdf_push_template_ppt", pdf_state_template);
}

// The stack entry gets the font scope, although the trace names the glyph scope. The owner is set
// after the push because init_ppt resets it to -1; pdf_mark_transparency later uses it to find the
// font.
pdf_ppt *pdf_push_font_ppt(PDF *p, int font)
{
    pdf_ppt *ppt =
        push_owned(p, pdf_state_font, p->ydirection, "pdf_push_font_ppt", pdf_state_glyph);
    ppt->owner = font;
    return ppt;
}

// Works on a state supplied by the caller instead of allocating one. Its lists must have been
// released before the call, since init_ppt sets their pointers to null and would lose them.
pdf_ppt *pdf_push_new_page_ppt(PDF *p, pdf_ppt *ppt, int pageno, double ydir)
{
    int level = pdc_logg_get_level(p->pdc, trc_document);
    pdf_state_info *si = pdc_vtr_push<pdf_state_info>(p->pdf_state_info_stack);
    si->scope = pdf_state_page;
    si->ppt = ppt;
    p->ppt_top = ppt;
    init_ppt(p, ppt, ydir);
    ppt->page_number = pageno;
    trace_push(p, level, "pdf_push_new_page_ppt", pdf_state_page, pageno);
    return ppt;
}

// Leaves out init_ppt on purpose: the page goes on with the graphics state, resource marks and y
// direction it had when it was left. Only the page number is set anew.
pdf_ppt *pdf_push_resumption_page_ppt(PDF *p, pdf_ppt *ppt, int pageno)
{
    int level = pdc_logg_get_level(p->pdc, trc_document);
    pdf_state_info *si = pdc_vtr_push<pdf_state_info>(p->pdf_state_info_stack);
    si->scope = pdf_state_page;
    si->ppt = ppt;
    p->ppt_top = ppt;
    ppt->page_number = pageno;
    trace_push(p, level, "pdf_push_resumption_page_ppt", pdf_state_page, pageno);
    return ppt;
}

// Gives a printable text for an empty stack or an unlisted scope too, so the result can go
// straight into a %s.
static const char *top_kind_name(PDF *p)
{
    const pdf_state_info *si = pdc_vtr_top<pdf_state_info>(p->pdf_state_info_stack);
    if (si == nullptr)
        return "<none>";
    const char *name = pdc_get_keyword(si->scope, pdf_scope_keylist);
    return name != nullptr ? name : "<none>";
}

// The old name is read first, as the entry is gone after the pop. ppt_top must be refreshed right
// after it, or it would still point to the state of the removed entry. An empty stack is left as
// it is.
void pdf_pop_ppt(PDF *p)
{
    if (pdc_vtr_size(p->pdf_state_info_stack) == 0)
        return;
    int level = pdc_logg_get_level(p->pdc, trc_document);
    const char *old = top_kind_name(p);
    pdc_vtr_pop(p->pdf_state_info_stack);
    pdf_refresh_ppt_top(p);
    if (level >= 3)
        pdc_logg(p->pdc, "\tpdf_pop_ppt(): old state '%s' new state '%s' new depth %d\n", old,
                 top_kind_name(p), pdc_vtr_size(p->pdf_state_info_stack));
}

// Rebuilds the pointer from the stack alone, so it is also right after changes made other than
// through pdf_pop_ppt. With no stack or no entry it becomes null. A new scope that is pushed with
// a state needs its own case here, or the assertion fails.
void pdf_refresh_ppt_top(PDF *p)
{
    p->ppt_top = nullptr;
    if (p->pdf_state_info_stack == nullptr)
        return;
    pdf_state_info *si = pdc_vtr_top<pdf_state_info>(p->pdf_state_info_stack);
    if (si == nullptr)
        return;
    switch (si->scope)
    {
    case pdf_state_document:
    case pdf_state_page:
    case pdf_state_pattern:
    case pdf_state_template:
    case pdf_state_font:
        p->ppt_top = si->ppt;
        break;
    default:
        PDC_ASSERT(p->pdc, 0);
        break;
    }
}

pdf_ppt *pdf_current_ppt(PDF *p)
{
    return p->ppt_top;
}

// Needs a state on the stack; there is no null test here, nor in the text state, matrix and y
// direction accessors. Only the mc_level functions accept an empty stack.
pdf_gstate *pdf_current_gstate(PDF *p)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    return &ppt->gstate[ppt->sl];
}

pdf_tstate *pdf_current_tstate(PDF *p)
{
    return pdf_current_ppt(p)->textstate;
}

pdc_matrix *pdf_current_ctm(PDF *p)
{
    return &pdf_current_gstate(p)->ctm;
}

double pdf_get_ydirection(PDF *p)
{
    return pdf_current_ppt(p)->ydir;
}

void pdf_set_ydirection(PDF *p, double ydir)
{
    pdf_current_ppt(p)->ydir = ydir;
}

int pdf_get_mc_level(PDF *p)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    return ppt != nullptr ? ppt->mc_level : 0;
}

void pdf_inc_mc_level(PDF *p)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    if (ppt != nullptr)
        ppt->mc_level++;
}

// Does not stop at 0, so each call has to match an earlier pdf_inc_mc_level on the same content
// state.
void pdf_dec_mc_level(PDF *p)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    if (ppt != nullptr)
        ppt->mc_level--;
}

// Sorts the drawn XObject slots and drops repeated ones.
static void compact_xobjects(pdf_ppt *ppt)
{
    // xsorted is the length of the leading part known to be ascending and without repeats. If it
    // covers the whole list there is nothing to do, which makes repeated calls cheap.
    if (ppt->xsorted == ppt->nxobjects)
        return;
    std::sort(ppt->xobjects, ppt->xobjects + ppt->nxobjects);
    ppt->nxobjects = static_cast<int>(std::unique(ppt->xobjects, ppt->xobjects + ppt->nxobjects) -
                                      ppt->xobjects);
    ppt->xsorted = ppt->nxobjects;
}

// A list instead of a bit vector: the slots of a document grow with it (every imported page
// is one), so a vector per stream and a scan over all of them at its end would make a
// document quadratic in its XObjects.
static void mark_xobject(PDF *p, pdf_ppt *ppt, int n)
{
    // Catches the common case of one XObject drawn several times in a row without touching the
    // list.
    if (ppt->nxobjects > 0 && ppt->xobjects[ppt->nxobjects - 1] == n)
        return;
    if (ppt->nxobjects == ppt->capxobjects)
    {
        // repeated slots go before the list grows: it stays within twice the slots drawn
        compact_xobjects(ppt);
        // Grows only if removing repeats left the list at least half full. With a capacity of 8, a
        // list that shrinks to 3 has room enough, while one left with 5 grows, so the next sort is
        // not due after just a few more marks. An empty list with capacity 0 also passes and gets
        // its first memory.
        if (ppt->nxobjects >= ppt->capxobjects / 2)
            pdc_grow(p->pdc, &ppt->xobjects, &ppt->capxobjects,
                     static_cast<size_t>(ppt->nxobjects) + 1, "pdf_set_resource_used");
    }
    // Must come before the append, as it compares n with the last slot so far. After 3 and 7
    // xsorted is 2; adding 5 leaves it at 2 with three slots, and that difference makes the next
    // compact_xobjects sort.
    if (ppt->xsorted == ppt->nxobjects && (ppt->nxobjects == 0 || ppt->xobjects[ppt->nxobjects - 1] < n))
        ++ppt->xsorted;
    ppt->xobjects[ppt->nxobjects++] = n;
}

// Returns the number of distinct slots and points to them in ascending order. The list still
// belongs to the content state and may be moved or reordered by the next mark, so it should be
// read before more is drawn.
int pdf_used_xobjects(PDF *p, const int **slots)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    *slots = nullptr;
    if (ppt == nullptr || ppt->nxobjects == 0)
        return 0;
    compact_xobjects(ppt);
    *slots = ppt->xobjects;
    return ppt->nxobjects;
}

void pdf_set_resource_used(PDF *p, pdf_restype type, int n)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    // The upper limit keeps n + 1, used as the size of the bit vector, within int.
    PDC_ASSERT(p->pdc, ppt != nullptr && n >= 0 && n < 2147483647);
    // text and shadings reach where the content state does not follow
    if (type == pdf_res_font || type == pdf_res_shading)
        pdf_ink_unknown(p);
    if (type == pdf_res_xobject)
    {
        mark_xobject(p, ppt, n);
        return;
    }
    // A reference to the slot in the state, so a vector created here is stored there directly.
    // Vectors are made on the first mark of a type, which leaves null for types the stream does
    // not use.
    pdc_bvtr *&v = ppt->used[type];
    if (v == nullptr)
    {
        const pdc_bvtr_parms parms = {n + 1, 0, 32, 4};
        v = pdc_bvtr_new(p->pdc, &parms);
    }
    else if (pdc_bvtr_size(v) <= n)
    {
        pdc_bvtr_resize(v, n + 1);
    }
    pdc_bvtr_setbit(v, n);
}

// XObject slots are searched one by one because the state is const here and the list may not be in
// order. For the other types, a missing vector or an n beyond its size simply means not marked.
int pdf_is_resource_used(const pdf_ppt *ppt, pdf_restype type, int n)
{
    if (type == pdf_res_xobject)
        return std::find(ppt->xobjects, ppt->xobjects + ppt->nxobjects, n) != ppt->xobjects + ppt->nxobjects;
    const pdc_bvtr *v = ppt->used[type];
    if (v == nullptr || n < 0 || n >= pdc_bvtr_size(v))
        return 0;
    return pdc_bvtr_getbit(v, n);
}

// Writes the dictionary even if the stream marked nothing, so the number returned can be referred
// to in any case.
int pdf_write_resource_dict(PDF *p, int objid, const int *defaultcs)
{
    pdc_output *out = p->out;
    pdf_document *doc = pdf_get_document(p);
    int n = pdc_begin_obj(out, objid);
    pdc_puts(out, "<<");
    // The fonts, colour spaces, patterns, shadings, XObjects, graphics states and layer
    // properties a stream used are listed by their owners' rows, in that order; until they
    // exist no stream can mark one. The procedure set stands in the dictionary below PDF 1.7.
    if (doc != nullptr && doc->procset_id != -1)
        pdc_objref(out, "/ProcSet", doc->procset_id);
    pdf_run_resource_rows(p, defaultcs);
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
    return n;
}

void pdf_mark_transparency(PDF *p)
{
    pdc_core *pdc = p->pdc;
    int scope = pdf_get_state(p);
    switch (scope)
    {
    case pdf_state_page:
        pdc_logg_cond(pdc, 3, trc_document, "\tMarking current page as containing transparency\n");
        pdf_set_page_transparency(p);
        break;
    case pdf_state_pattern:
        pdc_logg_cond(pdc, 3, trc_document, "\tMarking pattern %d as containing transparency\n",
                      pdf_current_ppt(p)->owner);
        // the contents that paint with the pattern are marked in turn
        pdf_mark_owner_transparent(p, pdf_state_pattern, pdf_current_ppt(p)->owner);
        break;
    case pdf_state_template:
        pdc_logg_cond(pdc, 3, trc_document, "\tMarking template %d as containing transparency\n",
                      pdf_current_ppt(p)->owner);
        break;
    case pdf_state_glyph:
    {
        // While a glyph is being drawn the stack entry has the font scope, as pdf_push_font_ppt
        // stored it, so the assertion tests for that and not for the glyph scope. The owner is the
        // font number set by that push.
        const pdf_state_info *si = pdc_vtr_top<pdf_state_info>(p->pdf_state_info_stack);
        PDC_ASSERT(pdc, si != nullptr && si->scope == pdf_state_font);
        pdc_logg_cond(pdc, 3, trc_document, "\tMarking font %d as containing transparency\n",
                      si->ppt->owner);
        pdf_mark_owner_transparent(p, pdf_state_font, si->ppt->owner);
        break;
    }
    case pdf_state_document:
        pdc_logg_cond(pdc, 3, trc_document, "\tTransparency above page level is ignored\n");
        break;
    default:
        PDC_ASSERT(pdc, 0);
        break;
    }
}
