// Services of the placing calls: tag option checks, Layout artifacts for decoration,
// ActualText spans, bounding boxes, object references of annotations and fields, parent-
// tree slots of imported pages, table-cell options and the copy of a tagged hierarchy.
#include "tagged/pdf_tagged_priv.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "core/pdc_geom.h"
#include "document/pdf_document.h"
#include "output/pdc_output.h"

// Returns 2 when the option list names a tag that resolves to Table, and 0 for another tag or
// none. The list is parsed before the scope is tested, so an error in the list is met first.
int pdf_check_tag_optlist(PDF *p, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, pdf_item_property_options, pdc_true);
    if (!pdf_check_scope(p, pdf_state_page | pdf_state_document, pdc_false))
    {
        pdc_error(pdc, 2103, "tag", pdf_current_scope_name(p), nullptr, nullptr);
        return 0;
    }
    int result = 0;
    char **name = nullptr;
    if (pdc_get_optvalues("tagname", r, nullptr, &name))
    {
        int code = 0;
        // name points into the parse result, so the category has to be worked out before the
        // cleanup below.
        pdf_tagged_get_tag_category(p, name[0], &code);
        result = code == tc_Table ? 2 : 0;
    }
    pdc_cleanup_optionlist(pdc, r);
    return result;
}

// Whether an item of this standard type carries the box of its content.
static bool takes_content_box(PDF *p, const pdf_struct_item *it, bool active)
{
    if (it->tagname == nullptr || it->closed)
        return false;
    int code = 0;
    pdf_tagged_item_category(p, it->tagname, &code);
    // An Artifact collects a box only when it is the active item itself, not when it is met as an
    // ancestor.
    return code == tc_Table || code == tc_Figure || code == tc_Form || (active && code == tc_Artifact);
}

static void add_to_content_box(pdf_struct_item *it, const pdc_rectangle *box)
{
    // The first box is copied and not merged: merging with the zeroed fields would stretch the
    // result to the origin. Later boxes widen it, so 10 10 20 20 followed by 5 15 30 18 gives 5 10
    // 30 20.
    if (!it->has_content_box)
    {
        it->content_box[0] = box->llx;
        it->content_box[1] = box->lly;
        it->content_box[2] = box->urx;
        it->content_box[3] = box->ury;
        it->has_content_box = 1;
        return;
    }
    it->content_box[0] = box->llx < it->content_box[0] ? box->llx : it->content_box[0];
    it->content_box[1] = box->lly < it->content_box[1] ? box->lly : it->content_box[1];
    it->content_box[2] = box->urx > it->content_box[2] ? box->urx : it->content_box[2];
    it->content_box[3] = box->ury > it->content_box[3] ? box->ury : it->content_box[3];
}

// Adds a placed rectangle to the active item and to the Table, Figure and Form items above it. The
// rectangle is given before transformation; m, or the current matrix when m is null, converts it
// first. A deactivated active item receives nothing.
void pdf_tagged_update_item_bbox(PDF *p, const pdc_rectangle *r, const pdc_matrix *m)
{
    if (!pdf_tagged_is_active(p) || r == nullptr)
        return;
    pdf_tagged_state *t = p->tagged_state;
    pdf_struct_item *it = pdf_item_at(p, t->active);
    if (it == nullptr || it->tagname == nullptr || it->deactivated)
        return;
    if (m == nullptr)
        m = pdf_current_ctm(p);
    pdc_rectangle in = *r;
    pdc_rectangle box = *r;
    if (m != nullptr)
        pdc_rect_transform(m, &in, &box);
    if (takes_content_box(p, it, true))
        add_to_content_box(it, &box);
    // decoration in an artifact is no part of the elements around it
    int code = 0;
    pdf_tagged_item_category(p, it->tagname, &code);
    if (code == tc_Artifact)
        return;
    // A closed ancestor, or one of another type, takes no box, but the climb goes on past it. The
    // depth limit ends the loop should the parent chain contain a cycle.
    for (int id = it->parent, depth = 0; id >= 0 && depth <= t->item_count; ++depth)
    {
        pdf_struct_item *up = pdf_item_at(p, id);
        if (up == nullptr)
            break;
        if (takes_content_box(p, up, false))
            add_to_content_box(up, &box);
        id = up->parent;
    }
}

void pdf_tagged_begin_path(PDF *p)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr)
        return;
    // Drops a box left over from an earlier path, so that the new one starts with its own first
    // point.
    t->has_pathbox = 0;
    // tagging cannot be switched while a path is built: its points are tracked or not
    t->path_on_page = t->tagged && t->enabled && pdf_get_state(p) == pdf_state_page;
}

// Widens the box of the current path by one point. The points are kept untransformed; the current
// matrix is applied once, when pdf_tagged_end_path hands the box on. Nothing is tracked if the
// path was begun off a page or with tagging switched off.
void pdf_tagged_add_path_point(PDF *p, double x, double y)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr || !t->path_on_page)
        return;
    double *b = t->pathbox;
    if (!t->has_pathbox)
    {
        // The first point sets both corners, which gives a box of zero size, so later points can
        // be compared with real coordinates.
        b[0] = b[2] = x;
        b[1] = b[3] = y;
        t->has_pathbox = 1;
        return;
    }
    b[0] = x < b[0] ? x : b[0];
    b[1] = y < b[1] ? y : b[1];
    b[2] = x > b[2] ? x : b[2];
    b[3] = y > b[3] ? y : b[3];
}

// Ends the tracking begun by pdf_tagged_begin_path. The box is dropped in any case but counted
// only for a painted path, so a path used for something else leaves no trace. It covers the points
// alone; the line width is not added.
void pdf_tagged_end_path(PDF *p, int painted)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr || !t->has_pathbox)
        return;
    t->has_pathbox = 0;
    const double *b = t->pathbox;
    pdc_rectangle r = {b[0], b[1], b[2], b[3]};
    if (painted)
        pdf_tagged_update_item_bbox(p, &r, nullptr);
}

// Opens a Layout artifact around decoration and returns its id, or -1 when the decoration has to
// stay in the surrounding content. The caller ends the item only when it got an id.
int pdf_tagged_begin_layout_artifact(PDF *p, const pdc_rectangle *r)
{
    if (!pdf_tagged_is_active(p) || p->tagged_state->item_count == 0 || p->tagged_state->active < 0)
        return -1;
    pdf_struct_item *it = pdf_item_at(p, p->tagged_state->active);
    int code = 0;
    int cat = pdf_tagged_item_category(p, it->tagname, &code);
    // Decoration inside an artifact is already marked as such, so no second one is nested in it.
    if (code == tc_Artifact)
        return -1;
    // an inline item without an element of its own (a placement tagged as Span) takes no
    // artifact inside: the decoration stays inside its content
    if (cat == tag_pseudo || (cat == tag_inline && it->objid < 0))
        return -1;
    // the item's sequence began below the current save level: ending it here for the
    // artifact would put its EMC inside a q it does not enclose, so the decoration stays
    // inside the item's content
    if (pdf_tagged_sequence_open_below(p))
        return -1;
    int id = pdf__begin_item(p, "Artifact", "artifacttype=Layout");
    // Comes after the begin, so that the rectangle is credited to the new artifact and not to the
    // Table or Figure around it.
    pdf_tagged_update_item_bbox(p, r, nullptr);
    return id;
}

// Opens a Span that carries text as its ActualText and returns its id, or -1 when no Span is
// opened. The caller then goes on without one, so -1 is not an error.
int pdf_tagged_begin_actualtext_item(PDF *p, const char *text, int flags)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (!pdf_tagged_is_active(p) || t->item_count == 0 || t->active < 0 || text == nullptr)
        return -1;
    // With tag checks on, a replacement text that is already present rules out a second one.
    if (t->checktags != 0 && pdf_tagged_has_alt_or_actualtext(p) != nullptr)
        return -1;
    pdf_struct_item *it = pdf_item_at(p, t->active);
    int code = 0;
    int cat = pdf_tagged_item_category(p, it->tagname, &code);
    if (cat == tag_pseudo ||
        !pdf_tagged_check_parent_child(p, t->checktags, 0, tc_Span, tag_paragraph, 0, code, cat, 0))
        return -1;
    pdc_core *pdc = p->pdc;
    // The two text settings are replaced for this one call by bits of flags, and the old values
    // are kept for restoring.
    int charref = pdc->charref, escape = pdc->escapesequence;
    pdc->charref = (flags & 64) != 0;
    pdc->escapesequence = (flags & 1024) != 0;
    size_t len = strlen(text);
    // This first call, without a buffer, yields the length n. The list then needs one leading
    // byte, n bytes, 13 for the inline option and one for the terminator, which is n + 15 and fits
    // into the n + 16 requested.
    size_t n = pdc_optlist_counted(nullptr, "ActualText", strlen("ActualText"), nullptr, text, len);
    char *list = static_cast<char *>(
        pdc_malloc_tmp(pdc, pdc_add_size(pdc, n, 16, "pdf_tagged_begin_actualtext_item"),
                       "pdf_tagged_begin_actualtext_item", nullptr, nullptr));
    list[0] = '\x01';
    pdc_optlist_counted(list + 1, "ActualText", strlen("ActualText"), nullptr, text, len);
    strcpy(list + 1 + n, " inline=false");
    t->in_text = 1;
    int id = -1;
    // An error while the item begins is caught here, so that charref and escapesequence are
    // restored on both ways out. It is raised again afterwards.
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        id = pdf__begin_item(p, "Span", list);
    }
    pdc->charref = charref;
    pdc->escapesequence = escape;
    if (pdc_catch_intern(pdc))
    {
        pdc_rethrow(pdc);
        return -1;
    }
    return id;
}

// Attaches an annotation or field object to the active structure and returns its parent-tree key,
// or -1 when it was not attached. The object becomes a kid of the block item found for the active
// one, and the parent tree records that item's element under the key.
int pdf_tagged_add_object_ref(PDF *p, int kind, int objid, const char *name, const char *tagopts)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr || !t->tagged)
        return -1;
    if (pdf_tagged_is_pdfua(p) && kind == 6 && pdf_get_state(p) == pdf_state_page)
    {
        pdf_struct_item *it = pdf_item_at(p, t->active);
        int code = 0;
        if (it != nullptr && it->tagname != nullptr)
            pdf_tagged_item_category(p, it->tagname, &code);
        if (code != tc_Form)
        {
            pdc_error(p->pdc, PDF_E_PDFUA_FORM_FIELD_REQUIRES, name, nullptr, nullptr, nullptr);
            return -1;
        }
    }
    // An object that brings its own tag options is not attached to the active item here.
    if (tagopts != nullptr && tagopts[0] != 0)
        return -1;
    if (t->active < 0 || t->items == nullptr)
        return -1;
    int container = pdf_tagged_get_block_item(p, t->active);
    pdf_struct_item *c = pdf_item_at(p, container);
    if (c == nullptr || c->tagname == nullptr)
        return -1;
    pdf_allocate_kids_array(p, container);
    pdf_add_child_category(p, container, kid_objr | (kind == 6 ? kid_field : kind == 7 ? kid_annot : kid_link));
    // Fetched again after the two calls that prepare the kid arrays.
    c = pdf_item_at(p, container);
    // The id -1 marks an entry that is an object and not an item. kid_ids, kid_objids and
    // kid_pages run in parallel, so all three are filled before the count goes up.
    c->kid_ids[c->kid_count] = -1;
    c->kid_objids[c->kid_count] = objid;
    // the page the object sits on, not the page the item was begun on
    c->kid_pages[c->kid_count] = pdf_get_curpage_id(p);
    c->kid_count++;
    pdf_allocate_parenttree_array(p);
    // The key is the index of the slot about to be filled: with ptree_count at 4, the element
    // number goes to slot 4, the count becomes 5 and 4 is returned.
    int key = t->ptree_count;
    t->ptree[t->ptree_count++] = c->objid;
    return key;
}

// Reserves a parent-tree slot without an owner. The -1 stored in it is what
// pdf_tagged_place_parenttree_slot later looks for.
int pdf_tagged_add_parenttree_slot(PDF *p)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr || !t->tagged)
        return -1;
    pdf_allocate_parenttree_array(p);
    int key = t->ptree_count;
    t->ptree[t->ptree_count++] = -1;
    return key;
}

// Records that a reserved slot was used. A key out of range, a slot that already has an owner and
// a key recorded before are ignored, so repeated calls for one key add a single entry.
void pdf_tagged_place_parenttree_slot(PDF *p, int key)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr || key < 0 || key >= t->ptree_count || t->ptree[key] != -1)
        return;
    for (int i = 0; i < t->placed_count; ++i)
        if (t->placed_keys[i] == key)
            return;
    pdf_tagged_grow_t(p, &t->placed_keys, &t->placed_capacity, t->placed_count, 16,
                      "pdf_tagged_place_parenttree_slot");
    t->placed_keys[t->placed_count++] = key;
}

// ---- table cells --------------------------------------------------------------------------------

void pdf_free_tbcell_item_options(PDF *p, pdf_tbcell_item_options *o)
{
    if (o == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    pdc_free(pdc, o->tagname);
    pdc_free(pdc, o->id);
    // n_headers counts the strings already copied, so a record abandoned halfway through parsing
    // can be freed here too.
    for (int i = 0; i < o->n_headers; ++i)
        pdc_free(pdc, o->headers[i]);
    pdc_free(pdc, o->headers);
    pdc_free(pdc, o->tagopts);
    pdc_free(pdc, o);
}

// Turns the option list of a table cell into a record of its own copies, which the caller releases
// with pdf_free_tbcell_item_options. On an error the partly filled record is freed and the error
// is raised again.
pdf_tbcell_item_options *pdf_parse_tbcell_item_optlist(PDF *p, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdc_try_room(pdc);
    // The pointer is volatile because it is read after a jump back to setjmp. The record starts
    // zeroed, so fields not reached yet are null when it is freed.
    pdf_tbcell_item_options *volatile o = static_cast<pdf_tbcell_item_options *>(
        pdc_calloc(pdc, sizeof(pdf_tbcell_item_options), "pdf_parse_tbcell_item_optlist"));
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, pdf_item_property_options, pdc_true);
        int codepage = 0;
        int enc = pdf_get_hypertextencoding_opt(p, r, &codepage, pdc_true);
        char **v = nullptr;
        if (pdc_get_optvalues("tagname", r, nullptr, &v))
        {
            if (strcmp(v[0], "TH") != 0 && strcmp(v[0], "TD") != 0)
                pdc_error(pdc, PDF_E_TAG_INVALID_TAG_NAME, v[0], nullptr, nullptr, nullptr);
            o->tagname = pdc_strdup(pdc, v[0]);
        }
        char *text = nullptr;
        if (pdf_get_opt_textlist(p, "id", r, enc, codepage, &text, nullptr, 0))
            o->id = pdc_strdup(pdc, text != nullptr ? text : "");
        char **list = nullptr;
        int n = pdf_get_opt_textlist(p, "Headers", r, enc, codepage, nullptr, &list, 0);
        if (n > 0)
        {
            o->headers = static_cast<char **>(pdc_calloc(
                pdc, pdc_mul_size(pdc, (size_t) n, sizeof(char *), "pdf_parse_tbcell_item_optlist"),
                "pdf_parse_tbcell_item_optlist"));
            for (int i = 0; i < n; ++i)
            {
                o->headers[i] = pdc_strdup(pdc, list[i] != nullptr ? list[i] : "");
                // Raised after each copy, so that a failure in the next one leaves a count that
                // matches the strings present.
                o->n_headers = i + 1;
            }
        }
        pdc_get_optvalues("Scope", r, &o->scope, nullptr);
        // A Scope makes the cell a TH, even if the list named TD.
        if (o->scope != 0)
        {
            pdc_free(pdc, o->tagname);
            // Cleared before the new copy is made: if that fails, the error path frees the record
            // and would otherwise free the old name a second time.
            o->tagname = nullptr;
            o->tagname = pdc_strdup(pdc, "TH");
        }
        if (pdc_get_optvalues("tag", r, nullptr, &v))
            o->tagopts = pdc_strdup(pdc, v[0]);
        pdc_cleanup_optionlist(pdc, r);
    }
    if (pdc_catch_intern(pdc))
    {
        pdf_free_tbcell_item_options(p, o);
        pdc_rethrow(pdc);
        return nullptr;
    }
    return o;
}

// ---- copy of the active chain into a second library object ---------------------------------------

static void copy_item(PDF *src, int s, PDF *dst, int k, int parent, int kid)
{
    // Builds slot k of dst from item s of src. kid is the slot copied just before, which becomes
    // the single kid of this one, or -1 for the lowest item of the chain.
    pdc_core *pdc = dst->pdc;
    pdf_tagged_state *dt = dst->tagged_state;
    const pdf_struct_item *si = &src->tagged_state->items[s];
    pdf_struct_item *di = &dt->items[k];
    memset(di, 0, sizeof *di);
    di->code = si->code;
    di->category = si->category;
    // page and marked-content level of the destination: the copy's content lies there
    di->page = pdf_get_curpage_id(dst);
    di->mc_level = pdf_get_mc_level(dst);
    di->ptree_key = si->ptree_key;
    memcpy(di->begin_pos, si->begin_pos, sizeof di->begin_pos);
    di->inline_flag = si->inline_flag;
    di->deactivated = si->deactivated;
    di->closed = 1; // a free slot until the record is complete
    di->written = si->written;
    di->imported = si->imported;
    di->enclosing_artifact = -1;
    di->interrupted_item = -1;
    di->auto_child = -1;
    di->pseudo_predecessor = -1;
    di->parent = parent;
    di->copied = 1;
    // numbers of the destination's own output: the source's numbers mean nothing there
    di->objid = si->inline_flag || si->objid < 0 ? -1 : pdc_alloc_id(dst->out);
    di->parent_objid = -1;
    const char *name = si->tagname;
    // A custom name is resolved through the role map of the source and the copy gets the standard
    // name, so the destination needs no such mapping. A name without a mapping is kept.
    if (pdf_get_standard_tag_category(name, nullptr) == tag_unknown)
    {
        pdf_role_entry *e = pdf_tagged_find_role_map(src, name);
        if (e != nullptr)
            name = e->mapped;
    }
    di->tagname = pdc_strdup(pdc, name);
    di->closed = 0;
    if (kid >= 0)
    {
        di->kid_ids = static_cast<int *>(pdc_malloc(pdc, sizeof(int) * 2, "pdf_clone_tagged_hierarchy"));
        di->kid_capacity = 2;
        di->kid_objids = static_cast<int *>(pdc_malloc(pdc, sizeof(int) * 2, "pdf_clone_tagged_hierarchy"));
        di->kid_pages = static_cast<int *>(pdc_calloc(pdc, sizeof(int) * 2, "pdf_clone_tagged_hierarchy"));
        di->kid_ids[0] = kid;
        di->kid_objids[0] = dt->items[kid].objid;
        di->kid_count = 1;
        // The kid was copied before its parent had an object number, so its link upwards is filled
        // in now.
        dt->items[kid].parent_objid = di->objid;
        di->kinds = static_cast<int *>(pdc_malloc(pdc, sizeof(int) * 2, "pdf_clone_tagged_hierarchy"));
        di->kind_capacity = 2;
        di->kinds[0] = kid_elem;
        di->kind_count = 1;
    }
    // the source's sequences name pages of the main document, which the destination does
    // not have: the copy starts without any
    for (int i = 0; i < si->attrs.count; ++i)
    {
        const pdf_item_attribute &a = si->attrs.entries[i];
        char *v = a.value != nullptr ? pdc_strdup(pdc, a.value) : nullptr;
        pdf_add_attribute(dst, &di->attrs, a.name != nullptr ? a.name : "", v, a.type, a.owner);
    }
}

// Copies the active item and its ancestors, without item 0, to the end of dst's items. The order
// is from the bottom up, so here parents have higher ids than their kids. For the chain 5, 3, 1
// and a dst with one item, n is 3 and start is 1: item 5 goes to slot 1, 3 to slot 2 and 1 to slot
// 3, whose parent is the existing slot 0.
void pdf_clone_tagged_hierarchy(PDF *src, PDF *dst)
{
    pdf_tagged_state *st = pdf_tagged_state_of(src);
    pdf_tagged_state *dt = pdf_tagged_state_of(dst);
    if (st == nullptr || dt == nullptr || st->active < 1)
        return;
    int n = 0;
    for (int s = st->active; s >= 1 && n <= st->item_count; s = st->items[s].parent)
        ++n;
    int start = dt->item_count;
    // the array grows before the count covers the copies
    if (dt->items == nullptr)
        dt->treeroot_objid = pdc_alloc_id(dst->out);
    int cap = dt->item_capacity;
    pdf_tagged_grow_t(dst, &dt->items, &cap, start + n, 256, "pdf_clone_tagged_hierarchy");
    // item_capacity still holds the old size at this point, which tells where the new part of the
    // array begins. That part is zeroed before the new size is stored.
    if (cap != dt->item_capacity)
    {
        memset(&dt->items[dt->item_capacity], 0, sizeof(pdf_struct_item) * (size_t)(cap - dt->item_capacity));
        dt->item_capacity = cap;
    }
    int s = st->active;
    int kid = -1;
    for (int i = 0; i < n; ++i)
    {
        int k = start + i;
        // The parent of a copy is the slot filled next. The topmost copy hangs below the last item
        // dst had before, or gets -1 when dst was empty.
        int parent = i + 1 < n ? k + 1 : start - 1;
        // counted one by one, so that a failed copy leaves only complete records
        dt->item_count = k + 1;
        copy_item(src, s, dst, k, parent, kid);
        kid = k;
        s = st->items[s].parent;
    }
    // copy_item sets the link of a kid when its parent is copied, so the topmost copy is still
    // without one and gets it here.
    if (n > 0 && start > 0)
        dt->items[start + n - 1].parent_objid = dt->items[start - 1].objid;
    // The first slot holds the copy of the source's active item.
    dt->active = start;
}

// Ends the copies that are still open in ascending order. Because pdf_clone_tagged_hierarchy
// stores a kid before its parent, the innermost item is ended first.
void pdf_tagged_end_cloned_items(PDF *p)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr || t->items == nullptr)
        return;
    for (int i = 0; i < t->item_count; ++i)
        if (t->items[i].copied && pdf_tagged_item_is_open(p, i))
            pdf__end_item(p, i);
}
