// Structure items: begin and end with their nesting rules, kid lists, release and reuse of
// slots, and the parent-tree array.
#include "tagged/pdf_tagged_priv.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "core/pdc_geom.h"
#include "document/pdf_bookmark.h"
#include "document/pdf_document.h"
#include "output/pdc_output.h"
#include "text/pdf_tstate.h"

#define PDF_ITEMS_INIT 256
#define PDF_KIDS_INIT 64

// A tagged document in which no item has been begun yet also gives 0, because the item array is
// first allocated by pdf_begin_parsed_item.
int pdf_tagged_items_enabled(PDF *p)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    return t != nullptr && t->tagged && t->enabled && t->items != nullptr;
}

// The pointer leads into t->items, which may move when pdf_begin_parsed_item grows it, so fetch it
// again after beginning an item. A released slot is still returned, with a null tagname; callers
// that need a live item must test that. With item_count 5, id 4 is the last one found and id 5
// gives null.
pdf_struct_item *pdf_item_at(PDF *p, int id)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr || t->items == nullptr || id < 0 || id >= t->item_count)
        return nullptr;
    return &t->items[id];
}

int pdf_tagged_item_is_open(PDF *p, int id)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr)
        return 0;
    // Before the first item exists, id 0 counts as open. checked_parent relies on this: it gives
    // the first item parent 0, which is the slot that item is about to take.
    if (t->item_count == 0)
        return id == 0;
    pdf_struct_item *it = pdf_item_at(p, id);
    return it != nullptr && it->tagname != nullptr && !it->closed;
}

const char *pdf_get_item_tagname(PDF *p, int id)
{
    pdf_struct_item *it = pdf_item_at(p, id);
    return it != nullptr ? it->tagname : nullptr;
}

static const char *id_text(PDF *p, int id)
{
    return pdc_errprintf(p->pdc, "%d", id);
}

// ---- kids --------------------------------------------------------------------------------------

void pdf_allocate_kids_array(PDF *p, int id)
{
    // There is no null test here, so id must name an existing slot.
    pdf_struct_item *it = pdf_item_at(p, id);
    if (it->kid_ids != nullptr && it->kid_count + 1 < it->kid_capacity)
        return;
    // The three arrays share one capacity. Each call gets its own copy of the old value, since the
    // first call would otherwise change what the next two see, and kid_capacity is raised only
    // when all three have grown.
    int cap = it->kid_capacity;
    int cap_objs = cap, cap_pages = cap;
    pdf_tagged_grow_t(p, &it->kid_ids, &cap, it->kid_count, PDF_KIDS_INIT, "pdf_allocate_kids_array");
    pdf_tagged_grow_t(p, &it->kid_objids, &cap_objs, it->kid_count, PDF_KIDS_INIT,
                      "pdf_allocate_kids_array");
    pdf_tagged_grow_t(p, &it->kid_pages, &cap_pages, it->kid_count, PDF_KIDS_INIT,
                      "pdf_allocate_kids_array");
    it->kid_capacity = cap;
}

// Kinds are appended in the order of the calls and are not parallel to kid_ids: a kid inserted in
// the middle has its kind at the end, and releasing a kid leaves its kind in place. Use them to
// ask whether something of a kind was ever added, as check_alt_content does.
void pdf_add_child_category(PDF *p, int id, int kind)
{
    pdf_struct_item *it = pdf_item_at(p, id);
    pdf_tagged_grow_t(p, &it->kinds, &it->kind_capacity, it->kind_count, PDF_KIDS_INIT,
                      "pdf_add_child_category");
    it->kinds[it->kind_count++] = kind;
}

// Puts child into the parent's three parallel kid arrays, at the end for index -1 or n, else
// before the entry at index. Released kids still count as positions. With n = 3 and index 1,
// entries 1 and 2 move to 2 and 3; index 4 is an error. The child must have its objid by now, as
// it is copied here.
void pdf_add_kid_item(PDF *p, int child, int parent, int index)
{
    pdf_struct_item *c = pdf_item_at(p, child);
    pdf_struct_item *par = pdf_item_at(p, parent);
    int n = par->kid_count;
    if (index > n)
    {
        pdc_error(p->pdc, PDF_E_TAG_ELEMENT_TYPE_CANNOT_ADDED, c->tagname, id_text(p, parent),
                  par->tagname, id_text(p, index));
        return;
    }
    pdf_allocate_kids_array(p, parent);
    pdf_add_child_category(p, parent, kid_elem);
    if (index == -1 || index == n)
        index = n;
    else
    {
        memmove(&par->kid_ids[index + 1], &par->kid_ids[index], sizeof(int) * (size_t)(n - index));
        memmove(&par->kid_objids[index + 1], &par->kid_objids[index], sizeof(int) * (size_t)(n - index));
        memmove(&par->kid_pages[index + 1], &par->kid_pages[index], sizeof(int) * (size_t)(n - index));
    }
    par->kid_ids[index] = child;
    par->kid_objids[index] = c->objid;
    par->kid_pages[index] = 0;
    par->kid_count++;
    // an open kid below an ended item (imported structure): its ancestors must be looked
    // into again when they end
    for (int a = parent, steps = 0; steps <= p->tagged_state->item_count; ++steps)
    {
        pdf_struct_item *anc = pdf_item_at(p, a);
        if (anc == nullptr || !anc->settled)
            break;
        anc->settled = 0;
        // The root is its own parent, so the climb ends there; the step count bounds it should the
        // parent links ever form a ring.
        if (anc->parent == a)
            break;
        a = anc->parent;
    }
}

// The entry is blanked rather than closed up, so kid_count and the positions of the later kids
// stay as they were. Readers of kid_ids must therefore expect -1. An unknown parent, such as the
// -1 of a pseudo item, is ignored.
void pdf_remove_kid_item(PDF *p, int child, int parent)
{
    pdf_struct_item *par = pdf_item_at(p, parent);
    if (par == nullptr)
        return;
    // an id stands at most once among the live kids (a released kid's entry is -1), and
    // the kid released is mostly one of the latest: search from the end
    for (int i = par->kid_count - 1; i >= 0; --i)
        if (par->kid_ids[i] == child)
        {
            // the element number stays: a written kid is still referred to by its parent
            par->kid_ids[i] = -1;
            return;
        }
}

void pdf_allocate_parenttree_array(PDF *p)
{
    pdf_tagged_state *t = p->tagged_state;
    // The parent tree gets its object number once, at the first request; later calls find the
    // array or the number set and only make room for another entry.
    if (t->ptree == nullptr && t->ptree_objid == -1)
        t->ptree_objid = pdc_alloc_id(p->out);
    pdf_tagged_grow_t(p, &t->ptree, &t->ptree_capacity, t->ptree_count, PDF_KIDS_INIT,
                      "pdf_allocate_parenttree_array");
}

// An inline item gives its parent; a pseudo item has parent -1 and gives default_parent, which was
// set to the block around it when it began. Any other id, an unknown one included, comes back
// unchanged.
int pdf_tagged_get_block_item(PDF *p, int id)
{
    pdf_struct_item *it = pdf_item_at(p, id);
    if (it == nullptr || !it->inline_flag)
        return id;
    return it->parent >= 0 ? it->parent : p->tagged_state->default_parent;
}

// ---- release -----------------------------------------------------------------------------------

static int has_attr(const pdf_struct_item *it, const char *name)
{
    for (int i = 0; i < it->attrs.count; ++i)
        if (pdc_strcmp(it->attrs.entries[i].name, name) == 0)
            return 1;
    return 0;
}

// Gives a slot back for reuse. An open item is refused except while cleaning, so callers set
// closed first. With keep_if_ids, an item with ID or Headers stays, since other elements may be
// tied to it through these attributes.
void pdf_tagged_release_item(PDF *p, int keep_if_ids, int id)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr || !t->enabled || t->items == nullptr)
        return;
    pdf_struct_item *it = pdf_item_at(p, id);
    if (it == nullptr || it->tagname == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    if (!it->closed && !t->cleaning)
    {
        pdc_error(pdc, PDF_E_TAG_ELEMENT_TYPE_ID, id_text(p, id), it->tagname, nullptr, nullptr);
        return;
    }
    if (keep_if_ids && (has_attr(it, "ID") || has_attr(it, "Headers")))
        return;
    // This must come before parent is reset below, or the parent would keep an id that may soon
    // belong to another item. The root is its own parent but stands in no kid list.
    if (it->parent != id)
        pdf_remove_kid_item(p, id, it->parent);
    pdc_free(pdc, it->tagname);
    // A null tagname together with closed = 1 is what marks a slot as free for find_free_item.
    it->tagname = nullptr;
    it->parent = -1;
    it->objid = -2;
    it->parent_objid = -1;
    it->page = -1;
    it->mc_level = -1;
    it->closed = 1;
    it->inline_flag = 0;
    it->deactivated = 0;
    pdc_free(pdc, it->kid_ids);
    pdc_free(pdc, it->kid_objids);
    pdc_free(pdc, it->kid_pages);
    it->kid_ids = it->kid_objids = it->kid_pages = nullptr;
    it->kid_count = it->kid_capacity = 0;
    pdf_free_item_properties(pdc, &it->attrs);
    pdf_tagged_free_array(pdc, it->mc, it->mc_count, it->mc_capacity);
    pdf_tagged_free_array(pdc, it->kinds, it->kind_count, it->kind_capacity);
    // The hint may only move down here: no free slot may lie below it, or it would not be found
    // again.
    if (id < t->free_hint)
        t->free_hint = id;
}

// The first released slot, or -1. The search starts where no earlier slot can be free, so
// items begun one after the other cost no scan of the whole array.
static int find_free_item(pdf_tagged_state *t)
{
    // With ten items and slot 3 released, the hint is 3 and slot 3 is found at once. After its
    // reuse the hint is 4, the next search runs through slots 4 to 9, finds nothing and leaves the
    // hint at 10, so the following searches end immediately.
    for (int i = t->free_hint; i < t->item_count; ++i)
        if (t->items[i].tagname == nullptr && t->items[i].closed)
        {
            t->free_hint = i;
            return i;
        }
    t->free_hint = t->item_count;
    return -1;
}

// ---- creation --------------------------------------------------------------------------------

static void raise_3008(PDF *p, const char *tag, int parent)
{
    const char *ptag = pdf_get_item_tagname(p, parent);
    pdc_error(p->pdc, PDF_E_TAG_ITEM_REFERENCES_INVALID, tag, ptag != nullptr ? ptag : "",
              id_text(p, parent), nullptr);
}

// The checks of a parent candidate; raises 3008.
static void check_parent(PDF *p, const char *tag, int code, int cat, int imported, int parent)
{
    pdf_tagged_state *t = p->tagged_state;
    // the range first: an explicit parent comes from the client
    pdf_struct_item *par = pdf_item_at(p, parent);
    if (par == nullptr || par->tagname == nullptr)
    {
        raise_3008(p, tag, parent);
        return;
    }
    // The category comes from the parent's tag name, not from its record. Pseudo items can hold no
    // structure, and an inline parent is refused while it has no element object of its own, that
    // is, while its objid is negative.
    int pcode = 0;
    int pcat = pdf_tagged_item_category(p, par->tagname, &pcode);
    bool ok = pcat != tag_pseudo &&
              pdf_tagged_check_ruby_warichu(p, code, cat, imported, pcode, pcat, par->imported) &&
              !(pcat == tag_inline && par->objid < 0);
    (void) t;
    if (!ok)
        raise_3008(p, tag, parent);
}

static int nearest_block(PDF *p, int id)
{
    return pdf_tagged_get_block_item(p, id);
}

// The parent of a new item that is no pseudo item, after the checks of parent and nesting:
// the explicit parent of props, else the block-level item around the active one. Raises
// 3008 and the nesting errors.
static int checked_parent(PDF *p, const char *tagname, const pdf_item_props *props, int code, int c,
                          int m)
{
    pdc_core *pdc = p->pdc;
    pdf_tagged_state *t = p->tagged_state;
    int parent = -1;
    if (props->parent != -1)
    {
        parent = props->parent;
        check_parent(p, tagname, code, c, m, parent);
    }
    else if (t->item_count == 0)
        parent = 0;
    else if (t->active < 0)
    {
        raise_3008(p, tagname, -1);
        return -1;
    }
    else
    {
        // The check is made on the active item itself, but the parent taken is the block around
        // it, so an inline item never becomes a parent by default.
        check_parent(p, tagname, code, c, m, t->active);
        parent = nearest_block(p, t->active);
    }
    // Imported items may be put below an element that has already ended; all others need an open
    // parent.
    if (!m && !pdf_tagged_item_is_open(p, parent))
    {
        raise_3008(p, tagname, parent);
        return -1;
    }
    // 6. nesting
    pdf_struct_item *par = pdf_item_at(p, parent);
    // The nesting rules need a known category on both sides, so unmapped custom tags and imported
    // parents are left out. For the first item par is null and nothing is compared.
    if (par != nullptr && t->checktags != 0 && !par->imported && c != tag_unknown)
    {
        int pcode = 0;
        int pcat = pdf_tagged_item_category(p, par->tagname, &pcode);
        if (pcode == tc_Form)
        {
            pdc_error(pdc, PDF_E_TAG_ELEMENT_TYPE_CANNOT_DESCENDANTS, "Form", nullptr, nullptr,
                      nullptr);
            return -1;
        }
        if (pdf_tagged_is_pdfua(p) && pcode > tc_H0 && pcode <= tc_H0 + 6)
        {
            pdc_error(pdc, PDF_E_PDFUA_ELEMENT_TYPE_CANNOT, par->tagname, nullptr, nullptr,
                      nullptr);
            return -1;
        }
        if (t->active >= 0 &&
            !pdf_tagged_check_parent_child(p, t->checktags, 0, code, c, m, pcode, pcat, 0))
        {
            pdc_error(pdc, PDF_E_TAG_ELEMENT_TYPE_NOT, par->tagname, "item", tagname, nullptr);
            return -1;
        }
    }
    return parent;
}

// Begins an item whose options are already parsed: c becomes its category, f its inline_flag and m
// its imported flag. The tag, save level and parent are checked before a slot is taken, so a
// refused item leaves no record. The new item becomes the active one and its id is returned.
// Beginning it may move the item array.
int pdf_begin_parsed_item(PDF *p, const char *tagname, const pdf_item_props *props, int c, int f,
                          int m)
{
    pdc_core *pdc = p->pdc;
    pdf_tagged_state *t = p->tagged_state;
    int code = tc_unknown;
    int enclosing = -1, interrupted = -1, interrupted_mc = 0;

    // 1. code and PDF/UA heading rules
    if (c != tag_unknown)
    {
        pdf_tagged_item_category(p, tagname, &code);
        if (pdf_tagged_is_pdfua(p) && !m)
        {
            if (code == tc_H && !pdf_tagged_check_ua_h(p))
            {
                pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
                return -1;
            }
            if (code > tc_H0 && code <= tc_H0 + 6 && !pdf_tagged_check_ua_heading(p, tagname, code))
            {
                pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
                return -1;
            }
        }
    }
    else if (!m && (t->checktags != 0 || pdf_tagged_is_pdfua(p)))
    {
        // Without a role mapping the tag has no standard meaning, which tag checking and PDF/UA
        // both demand. Imported items are let through.
        pdc_error(pdc, PDF_E_TAG_CUSTOM_ELEMENT_TYPE_REQUIRES, tagname, nullptr, nullptr, nullptr);
        return -1;
    }

    // an item that holds only an object reference (an annotation's own Link) has no content
    // to separate: the container's sequence goes on around it where it cannot end here
    bool keep_sequence = t->reference_item && !f && !pdf_tagged_sequence_ends_here(p);
    // The flag holds for one item only; left set, it would make the next item begun keep the
    // container's sequence open too.
    t->reference_item = 0;

    // a block-level item or an artifact ends the active item's open sequence: where that began
    // below the current save level, its EMC would stand inside a q it does not enclose
    if ((!f || code == tc_Artifact) && !keep_sequence && t->active > 0 &&
        pdf_tagged_sequence_open_below(p))
    {
        pdf_struct_item *act = pdf_item_at(p, t->active);
        int acode = 0;
        pdf_tagged_item_category(p, act->tagname, &acode);
        if (acode != tc_Artifact)
        {
            pdc_error(pdc, PDF_E_TAG_BEGIN_ELEMENT_SAVE_LEVEL, tagname, act->tagname,
                      id_text(p, t->active), nullptr);
            return -1;
        }
    }

    // 2. an artifact stands outside the structure of what it interrupts
    if (c != tag_unknown && code == tc_Artifact && t->active >= 0)
    {
        // There are three cases. Inside another artifact the new one only notes that as enclosing.
        // Inside a pseudo item, or an inline item without an object, it is refused. Otherwise,
        // while the root is open, the active item is remembered as interrupted and the root
        // becomes active; pdf__end_item later goes back to the remembered item.
        pdf_struct_item *act = pdf_item_at(p, t->active);
        int acode = 0;
        int acat = pdf_tagged_item_category(p, act->tagname, &acode);
        if (acode == tc_Artifact)
            enclosing = t->active;
        else if (acat == tag_pseudo || (acat == tag_inline && act->objid < 0))
        {
            pdc_error(pdc, PDF_E_TAG_CANNOT_CREATE_ARTIFACT, act->tagname, id_text(p, t->active),
                      nullptr, nullptr);
            return -1;
        }
        else if (pdf_tagged_item_is_open(p, 0))
        {
            interrupted = t->active;
            // This is read before the root is activated, because it tells whether the interrupted
            // item had a sequence open that must be begun again afterwards.
            interrupted_mc = act->mc_count > 0 && !act->mc[act->mc_count - 1].closed;
            pdf__activate_item(p, 0);
        }
    }

    // 3. marked content of the container
    if (t->active >= 0)
    {
        // A block-level item ends the container's sequence, except that of the root. An inline
        // item needs a sequence around it, so one is begun if none is open; among pseudo items
        // this is done only for ASpan, and only in a container that is no grouping element and has
        // had no sequence yet.
        if (!f)
        {
            if (t->active > 0 && !keep_sequence)
                pdf_tagged_item_end_mc(p);
        }
        else if (enclosing == -1 && !pdf_tagged_is_mc_open(p))
        {
            pdf_struct_item *act = pdf_item_at(p, t->active);
            int acat = pdf_tagged_item_category(p, act->tagname, nullptr);
            if (c != tag_pseudo)
                pdf_tagged_item_begin_mc(p);
            else if (code == tc_ASpan && act->mc_count == 0 && acat != tag_grouping)
                pdf_tagged_item_begin_mc(p);
        }
    }

    // 4., 5. parent
    int parent = -1;
    if (c == tag_pseudo)
    {
        // A pseudo item is no part of the tree: its parent stays -1 and it enters no kid list, so
        // a given parent or index could have no effect.
        if (props->parent != -1 || props->index != -1)
        {
            pdc_error(pdc, PDF_E_TAG_INVALID_PARENT_ID, id_text(p, props->parent),
                      id_text(p, props->index), nullptr, nullptr);
            return -1;
        }
        if (enclosing == -1 && t->active >= 0 &&
            pdf_tagged_item_category(p, pdf_get_item_tagname(p, t->active), nullptr) == tag_pseudo)
        {
            pdc_error(pdc, PDF_E_TAG_ELEMENT_TYPE_NOT, pdf_get_item_tagname(p, t->active), "item",
                      tagname, nullptr);
            return -1;
        }
        // pdf_tagged_get_block_item falls back on this value while the pseudo item is active, as
        // the item has no parent to give.
        if (t->active >= 0)
            t->default_parent = nearest_block(p, t->active);
    }
    else
    {
        parent = checked_parent(p, tagname, props, code, c, m);
        if (parent < 0)
            return -1;
    }

    // 7. a slot: a released one, else the next
    int id = find_free_item(t);
    bool fresh = id == -1;
    if (fresh)
    {
        // The structure tree root gets its object number together with the very first item.
        if (t->items == nullptr)
            t->treeroot_objid = pdc_alloc_id(p->out);
        // The array is grown through a local capacity, so that the old value still tells where the
        // new part begins. That part must be zeroed, as growing does not promise cleared memory.
        int cap = t->item_capacity;
        pdf_tagged_grow_t(p, &t->items, &cap, t->item_count, PDF_ITEMS_INIT, "pdf_begin_item");
        if (cap != t->item_capacity)
        {
            memset(&t->items[t->item_capacity], 0,
                   sizeof(pdf_struct_item) * (size_t)(cap - t->item_capacity));
            t->item_capacity = cap;
        }
        id = t->item_count;
    }
    // Taken only now, because growing may have moved the array; item pointers fetched further up
    // must not be used from here on.
    pdf_struct_item *it = &t->items[id];
    memset(it, 0, sizeof *it);
    it->code = code;
    it->category = c;
    it->parent = parent;
    it->closed = 1; // until the record is complete the slot stays free
    it->objid = -2;
    // Slots are reused, so an id can stand for several items in turn; the serial number counts
    // every record begun and tells them apart.
    it->serial = t->begun++;
    pdf_tstate *ts = pdf_current_tstate(p);
    double x = ts != nullptr ? ts->textx : 0, y = ts != nullptr ? ts->texty : 0;
    const pdc_matrix *ctm = pdf_current_ctm(p);
    if (ctm != nullptr)
        pdc_transform_point(ctm, x, y, &x, &y);
    // Both corners start at the current text position, transformed by the current matrix if there
    // is one; without a text state the position is 0, 0 before the transformation.
    it->begin_pos[0] = it->begin_pos[2] = x;
    it->begin_pos[1] = it->begin_pos[3] = y;
    pdf_struct_item *par = pdf_item_at(p, parent);
    // The root and items without a parent get -1 here.
    it->parent_objid = parent >= 0 && parent != id && par != nullptr ? par->objid : -1;
    it->page = pdf_get_curpage_id(p);
    it->ptree_key = -1;
    it->inline_flag = f;
    it->imported = m;
    it->enclosing_artifact = enclosing;
    it->interrupted_item = interrupted;
    it->interrupted_mc = interrupted_mc;
    it->auto_child = -1;
    it->pseudo_predecessor = c == tag_pseudo ? t->active : -1;
    // Inline and pseudo items get no object of their own, marked by -1; -2 is the value of a slot
    // that holds no item.
    it->objid = f ? -1 : pdc_alloc_id(p->out);
    // counted before the name is copied: a failed copy leaves a free slot
    if (fresh)
        t->item_count++;
    it->tagname = pdc_strdup(pdc, tagname);
    it->closed = 0;
    // The hint is raised last. Until the name is in place it still points at this slot, so a slot
    // left by a failed copy is found again.
    t->free_hint = id + 1;
    if (id == 0)
        t->root_objid = it->objid;

    // 9., 10. marked-content level and the pending attributes
    it->mc_level = pdf_get_mc_level(p);
    // The attribute entries pass to the item by a plain copy of the structure. Setting taken in
    // pending records that they now have an owner, so that the next pdf__begin_item does not free
    // them a second time.
    it->attrs = t->pending;
    it->attrs.taken = 0;
    t->pending.taken = 1;

    // 11., 12.
    if (parent != -1)
    {
        t->default_parent = parent;
        // The root must not become its own kid, or walks down the tree would run in a circle.
        if (parent != id)
            pdf_add_kid_item(p, id, parent, props->index);
    }
    t->active = id;
    if (code > t->deepest_heading)
        t->deepest_heading = code;

    // 13.
    if (f && enclosing == -1)
        pdf_tagged_item_begin_mc(p);
    return id;
}

// Runs the checks for a new item below the active one without creating anything. Parent and index
// are -1, so nothing is explicit, and the outcome shows only in the errors raised.
void pdf_tagged_check_item_parent(PDF *p, const char *tagname, int code, int c, int m)
{
    pdf_item_props props = {-1, -1};
    checked_parent(p, tagname, &props, code, c, m);
}

// Resolves the tag name and its category, checks the scope, parses the options into the pending
// attributes, has pdf_begin_parsed_item create the item, and then ties bookmark, ID, Headers and
// automatic child to the new id. An explicit customtag option decides over the special tag name,
// and the tagname option replaces the argument.
int pdf__begin_item(PDF *p, const char *tagname, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    pdc_logg_cond(pdc, 3, trc_tagging, "\tBegin item [%s]: optlist={%s}\n",
                  tagname != nullptr ? tagname : "", optlist != nullptr ? optlist : "");
    if (t == nullptr || !t->tagged)
    {
        pdc_error(pdc, PDF_E_TAG_STRUCTURE_OPERATIONS_REQUIRE, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    if (!pdf_check_scope(p, pdf_state_page | pdf_state_document, pdc_false))
        return -1;
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, pdf_item_property_options, pdc_true);
    pdc_bool flag = 0;
    bool custom;
    if (pdc_get_optvalues("customtag", r, &flag, nullptr))
        custom = flag;
    else
        custom = tagname != nullptr && strcmp(tagname, "Vlox_custom_tag") == 0;

    const char *name = tagname;
    char **tn = nullptr;
    if (pdc_get_optvalues("tagname", r, nullptr, &tn))
    {
        int codepage = 0;
        int enc = pdf_get_hypertextencoding_opt(p, r, &codepage, pdc_true);
        char *conv = nullptr;
        pdf_get_opt_textlist(p, "tagname", r, enc, codepage, &conv, nullptr, 0);
        name = conv;
    }
    if (name == nullptr || name[0] == 0)
    {
        pdc_error(pdc, PDF_E_TAG_REQUIRED_TAG_NAME, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    name = pdc_strdup_tmp(pdc, name);
    int code = tc_unknown;
    int cat = tag_unknown;
    if (!custom)
        cat = pdf_tagged_get_tag_category(p, name, &code);
    if (custom || code == tc_Vlox_custom_tag)
    {
        // A custom tag takes its category from its role mapping. An unmapped one is an error under
        // tag checking, else it goes on as tag_unknown, which the test below allows only within a
        // page.
        pdf_role_entry *e = pdf_tagged_find_role_map(p, name);
        if (e != nullptr)
            cat = e->category;
        else if (t->checktags != 0)
        {
            pdc_error(pdc, PDF_E_TAG_CUSTOM_ELEMENT_TYPE_REQUIRES, name, nullptr, nullptr, nullptr);
            return -1;
        }
        else
            cat = tag_unknown;
    }

    // 6. scope
    bool inline_opt = pdc_get_optvalues("inline", r, &flag, nullptr) && flag;
    if (inline_opt || cat == tag_inline || cat == tag_pseudo)
        pdf_check_scope(p, pdf_state_page, pdc_true);
    // Only grouping elements may begin outside a page, since the other categories are meant to
    // hold page content.
    if (cat != tag_grouping && pdf_get_state(p) != pdf_state_page)
    {
        pdc_error(pdc, PDF_E_TAG_STRUCTURE_ELEMENT_TYPE_NOT, name, pdf_current_scope_name(p),
                  "page", nullptr);
        return -1;
    }

    // 7. the pending attributes
    if (!t->pending.taken)
        pdf_free_item_properties(pdc, &t->pending);
    // Entries already taken belong to an item, so here only the pointers are dropped; entries
    // nobody took have been freed just before.
    t->pending.entries = nullptr;
    t->pending.count = t->pending.capacity = 0;
    t->pending.taken = 0;
    pdf_item_props props;
    int inlinevalue = 0;
    // The parser gets cat by address and may change it, so the inline flag and the checks below
    // must be worked out after this call.
    pdf_parse_item_property_options(p, name, r, &cat, &props, &t->pending, &inlinevalue);

    // 8.
    int f = cat == tag_inline || cat == tag_pseudo;
    if (cat == tag_tablerows && p->compatibility < 150)
    {
        pdc_error(pdc, PDF_E_TAG_ELEMENT_PDF15, name, nullptr, nullptr, nullptr);
        return -1;
    }
    int id = pdf_begin_parsed_item(p, name, &props, cat, f, 0);

    // 10. bookmark
    int bm = 0;
    if (pdc_get_optvalues("bookmark", r, &bm, nullptr))
    {
        // A bookmark is tied to the item's object number, and inline and pseudo items have none.
        if (f)
        {
            pdc_error(pdc, PDF_E_TAG_OPTION_NOT_ALLOWED, "bookmark", name, nullptr, nullptr);
            return -1;
        }
        pdf_set_bookmark_item(p, bm, t->items[id].objid);
    }
    // 11. identifiers and Headers references
    pdf_struct_item *it = &t->items[id];
    if (!f)
    {
        const char *ident = pdf_get_item_attribute_value(p, id, "ID");
        if (ident != nullptr)
        {
            // Room is made first and the count raised last, so a failed copy of the name leaves no
            // half-filled entry in the list.
            pdf_tagged_grow_t(p, &t->ids, &t->id_capacity, t->id_count, 16, "pdf_begin_item");
            pdf_tag_ident *e = &t->ids[t->id_count];
            e->ident = pdc_strdup(pdc, ident);
            e->item = id;
            e->objid = it->objid;
            t->id_count++;
        }
        // Header references recorded without an item carry a negative item number; now that the id
        // and object number are known, they are filled in.
        if (has_attr(it, "Headers"))
            for (int i = t->hdr_count - 1; i >= 0; --i)
                if (t->headers[i].item < 0)
                {
                    t->headers[i].item = id;
                    t->headers[i].objid = it->objid;
                }
    }
    pdc_logg_cond(pdc, 3, trc_tagging, "\tNew item %d [%s]\n", id, name);

    // 13. the automatic child
    char **child = nullptr;
    if (pdc_get_optvalues("tag", r, nullptr, &child))
    {
        // The child is begun with an empty tag name, so its own option list must hold tagname, or
        // the call fails for want of a name. That list may hold a tag option again, which nests
        // further. The id returned at the end is the outer item's, although the innermost child is
        // then active.
        char *opts = pdc_strdup_tmp(pdc, child[0]);
        int kid = pdf__begin_item(p, "", opts);
        t->items[id].auto_child = kid;
    }
    return id;
}

int pdf_tagged_begin_reference_item(PDF *p, const char *tagname)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t != nullptr)
        t->reference_item = 1;
    int id = pdf__begin_item(p, tagname, "");
    // The flag is cleared again because the call may return before pdf_begin_parsed_item has used
    // it up.
    if (t != nullptr)
        t->reference_item = 0;
    return id;
}

// ---- end ------------------------------------------------------------------------------------

// The first open, not deactivated descendant in kid order (also below deactivated or
// closed kids); -1 when none. *open_below tells whether any descendant is open. Settled
// subtrees are not entered, so ending nested items one after the other costs no walk
// over what already ended. Iterative, with a stack in temporary memory beyond 32 levels.
// Raises 1000.
pdf_walk_frame *pdf_tagged_grow_walk(PDF *p, pdf_walk_frame *stack, int *cap)
{
    // Doubles the stack, for example from 32 to 64 frames, and copies the old frames. The old
    // block is not freed here: the first is the caller's local array and later ones are temporary
    // memory.
    pdc_core *pdc = p->pdc;
    size_t n = pdc_mul_size(pdc, (size_t) *cap, 2, "pdf_tagged_grow_walk");
    pdf_walk_frame *grown = static_cast<pdf_walk_frame *>(pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, n, sizeof(pdf_walk_frame), "pdf_tagged_grow_walk"),
        "pdf_tagged_grow_walk", nullptr, nullptr));
    memcpy(grown, stack, sizeof(pdf_walk_frame) * (size_t) *cap);
    *cap = (int) n;
    return grown;
}

static int find_open_kid(PDF *p, int id, bool *open_below)
{
    pdf_walk_frame local[32];
    pdf_walk_frame *stack = local;
    int cap = 32, depth = 0;
    const int limit = p->tagged_state->item_count;
    *open_below = false;
    stack[depth++] = {id, 0};
    while (depth > 0)
    {
        // The frame's next is advanced before the stack can grow, so the copy carries the right
        // position; after growing, this reference points into the old stack and must not be used.
        pdf_walk_frame &f = stack[depth - 1];
        const pdf_struct_item *it = pdf_item_at(p, f.item);
        if (it == nullptr || f.next >= it->kid_count)
        {
            --depth;
            continue;
        }
        int k = it->kid_ids[f.next++];
        const pdf_struct_item *kid = pdf_item_at(p, k);
        // This skips released kids (-1), the root, an item listed as its own kid and slots that
        // hold no item.
        if (k <= 0 || k == f.item || kid == nullptr || kid->tagname == nullptr)
            continue;
        if (!kid->closed)
        {
            *open_below = true;
            if (!kid->deactivated)
                return k;
        }
        // A closed kid that is not settled is still entered, as an imported item may have received
        // an open kid after it ended. The depth limit stops the walk if kid lists form a ring.
        if (kid->settled || depth > limit)
            continue;
        if (depth == cap)
            stack = pdf_tagged_grow_walk(p, stack, &cap);
        stack[depth++] = {k, 0};
    }
    return -1;
}

static void check_list_labels(PDF *p, int id)
{
    pdf_struct_item *it = pdf_item_at(p, id);
    if (it->code != tc_L)
        return;
    // One Lbl in one LI is enough for the whole list. Without any, ListNumbering must be missing
    // or None, as a numbering needs labels that show it.
    for (int i = 0; i < it->kid_count; ++i)
    {
        pdf_struct_item *li = pdf_item_at(p, it->kid_ids[i]);
        if (li == nullptr || li->tagname == nullptr || li->code != tc_LI)
            continue;
        for (int k = 0; k < li->kid_count; ++k)
        {
            pdf_struct_item *lbl = pdf_item_at(p, li->kid_ids[k]);
            if (lbl != nullptr && lbl->tagname != nullptr && lbl->code == tc_Lbl)
                return;
        }
    }
    const char *v = pdf_get_item_attribute_value(p, id, "ListNumbering");
    if (v != nullptr && strcmp(v, "None") != 0)
        pdc_error(p->pdc, PDF_E_PDFUA_OPTION_LISTATTRIBUTE_ELEMENT, nullptr, nullptr, nullptr, nullptr);
}

// Items with Alt or ActualText need content of their own or a Link.
static void check_alt_content(PDF *p, int id)
{
    pdf_struct_item *it = pdf_item_at(p, id);
    if (it->mc_count > 0)
        return;
    bool link = it->code == tc_Link;
    // A Link is satisfied by a link annotation noted among its kinds; any other element needs a
    // direct kid that is a Link element, deeper ones not being looked at.
    if (link)
    {
        for (int i = 0; i < it->kind_count; ++i)
            if (it->kinds[i] & kid_link)
                return;
    }
    else
    {
        for (int i = 0; i < it->kid_count; ++i)
        {
            pdf_struct_item *kid = pdf_item_at(p, it->kid_ids[i]);
            if (kid != nullptr && kid->tagname != nullptr && kid->code == tc_Link)
                return;
        }
    }
    static const char *const names[] = {"Alt", "ActualText"};
    for (const char *name : names)
        if (pdf_get_item_attribute_value(p, id, name) != nullptr)
        {
            pdc_error(p->pdc, PDF_E_TAG_STRUCTURE_ELEMENT_TYPE_ID, it->tagname, id_text(p, id), name,
                      link ? "link annotations" : "'Link' structure elements");
            return;
        }
}

pdf_tagged_state *pdf_tagged_check_open_item(PDF *p, int id, int endcall)
{
    pdc_core *pdc = p->pdc;
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr || !t->tagged)
    {
        pdc_error(pdc, PDF_E_TAG_STRUCTURE_OPERATIONS_REQUIRE, nullptr, nullptr, nullptr, nullptr);
        return nullptr;
    }
    if (t->items == nullptr)
    {
        pdc_error(pdc, PDF_E_TAG_NO_STRUCTURE_ELEMENTS, nullptr, nullptr, nullptr, nullptr);
        return nullptr;
    }
    // This happens before the id is checked, so an end call resets the text state even when its id
    // is refused.
    if (endcall)
        t->in_text = 0;
    if (!pdf_tagged_item_is_open(p, id))
    {
        pdc_error(pdc, PDF_E_TAG_INVALID_STRUCTURE_ELEMENT, id_text(p, id), nullptr, nullptr, nullptr);
        return nullptr;
    }
    return t;
}

// Ends an item. The automatic child goes first, then come the checks of descendants, save level
// and marked-content level, and only then is the item closed and the active item set back. An item
// that fails one of these checks stays open.
void pdf__end_item(PDF *p, int id)
{
    pdc_core *pdc = p->pdc;
    pdf_tagged_state *t = pdf_tagged_check_open_item(p, id, 1);
    if (t == nullptr)
        return;
    pdf_struct_item *it = &t->items[id];
    // The child ends before its container, and if it has an automatic child of its own, that one
    // ends before it. If the client already ended the child, only the reference is cleared.
    if (it->auto_child >= 0)
    {
        int kid = it->auto_child;
        if (pdf_tagged_item_is_open(p, kid))
            pdf__end_item(p, kid);
        it = &t->items[id];
        it->auto_child = -1;
    }
    pdc_logg_cond(pdc, 3, trc_tagging, "\tEnd item %d [%s]\n", id, it->tagname);
    if (pdf_tagged_is_pdfua(p))
        check_list_labels(p, id);
    if (it->inline_flag)
        pdf_check_scope(p, pdf_state_page, pdc_true);
    if (t->checktags != 0)
        check_alt_content(p, id);
    bool open_below = false;
    int kid = find_open_kid(p, id, &open_below);
    if (kid >= 0)
    {
        // Deactivated descendants do not stop the item from ending, though they keep it from being
        // settled below.
        pdc_error(pdc, PDF_E_TAG_CANNOT_CLOSE_ELEMENT_CHILD, id_text(p, id), it->tagname,
                  id_text(p, kid), t->items[kid].tagname);
        return;
    }
    if (it->code == tc_Table)
        pdf_tagged_check_table_headers(p, id);
    it->deactivated = 0;

    if (it->enclosing_artifact >= 0)
    {
        // A nested artifact began no sequence of its own, so the marked content is left to the
        // enclosing one. It must be closed before the release, which refuses open items.
        t->active = it->enclosing_artifact;
        it->closed = 1;
        pdf_tagged_release_item(p, 0, id);
        return;
    }
    // its sequence began below the current save level: its EMC would stand inside a q it
    // does not enclose
    if (t->active == id && pdf_tagged_sequence_open_below(p))
    {
        pdc_error(pdc, PDF_E_TAG_CLOSE_ELEMENT_SAVE_LEVEL, id_text(p, id), it->tagname, nullptr,
                  nullptr);
        return;
    }
    pdf_tagged_item_end_mc(p);
    // The nesting level must be back to what it was when the item began. If it began at level 0
    // and a sequence opened inside it is still open, the level is 1 and the item cannot end.
    if (pdf_get_mc_level(p) != it->mc_level)
    {
        pdc_error(pdc, PDF_E_TAG_CANNOT_CLOSE_ELEMENT_DUE, id_text(p, id), it->tagname, nullptr,
                  nullptr);
        return;
    }
    it->closed = 1;
    // Settled lets later walks skip this subtree. With a deactivated descendant still open it
    // stays 0, so that an ancestor's end still finds that descendant.
    it->settled = !open_below;

    if (it->code == tc_Artifact && it->interrupted_item >= 0)
    {
        // Both values are read before the release, which gives the slot up for reuse.
        int back = it->interrupted_item;
        int reopen = it->interrupted_mc;
        pdf_struct_item *act = pdf_item_at(p, t->active);
        if (act != nullptr && act->auto_child == id)
            act->auto_child = -1;
        pdf_tagged_release_item(p, 0, id);
        // The interrupted item may have ended in the meantime; then nothing is activated here.
        if (pdf_tagged_item_is_open(p, back))
        {
            pdf__activate_item(p, back);
            if (reopen)
                pdf_tagged_item_begin_mc(p);
        }
        return;
    }
    // A pseudo item has no parent and goes back to the item that was active when it began. For the
    // root, next is the root itself: it stays active though closed, so a later item without an
    // explicit parent is refused because that parent is not open.
    int next = it->parent >= 0 ? it->parent : it->pseudo_predecessor;
    // an inline root is released below: its slot can be active no longer
    if (next == id && it->inline_flag)
        next = -1;
    t->active = next;
    pdf_struct_item *na = pdf_item_at(p, next);
    if (na != nullptr && na->auto_child == id)
        na->auto_child = -1;
    // An inline item has no element object to be written later, so its slot is freed at once. Its
    // id may be given to the next item begun and must not be kept.
    if (it->inline_flag)
        pdf_tagged_release_item(p, 0, id);
}

// ---- document hooks ------------------------------------------------------------------------------

void pdf_tagged_end_document_item(PDF *p, int id)
{
    // Unlike pdf__end_item, this quietly does nothing for a negative id, an item already ended or
    // a document without items.
    if (id >= 0 && pdf_tagged_items_enabled(p) && pdf_tagged_item_is_open(p, id))
        pdf__end_item(p, id);
}
