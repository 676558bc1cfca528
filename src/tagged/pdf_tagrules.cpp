// The nesting and content rules, activation of open items with the deactivation of the
// branch left, the active-item queries and the Headers references of table cells.
#include "tagged/pdf_tagged_priv.h"

#include <string.h>

#include <initializer_list>

#include "api/pdf_errtab.h"
#include "document/pdf_document.h"

// ---- rules -----------------------------------------------------------------------------------

namespace
{
bool in(int code, std::initializer_list<int> set)
{
    for (int c : set)
        if (c == code)
            return true;
    return false;
}
} // namespace

// Returns 1 when an item with code cc and category ccat may be a kid of one with code pc and
// category pcat, 0 when not. A pair has to pass twice: first the parent's list of accepted kids,
// then the child's list of accepted parents. A new type with a restriction may therefore need an
// entry in both switches.
int pdf_tagged_check_parent_child(PDF *, int mode, int force, int cc, int ccat, int import1, int pc,
                                  int pcat, int import2)
{
    // With mode 0 the rules are skipped unless force is set. Clip is accepted under every parent,
    // even when forced, so it has to be tested before the parents below that take no kids.
    if ((mode == 0 && force == 0) || cc == tc_Clip)
        return 1;
    if (pcat == tag_grouping && !in(cc, {tc_Figure, tc_Formula, tc_Form, tc_Annot, tc_Link}) &&
        in(ccat, {tag_external, tag_inline, tag_illustration, tag_japanese}))
        return 0;
    // TOC and TOCI are exempt here because their own lists below decide. An Lbl in a TOCI gets
    // past this line, is in the TOCI list and has TOCI in its own parent list, so the result is 1.
    if (pcat == tag_grouping && pc != tc_TOC && pc != tc_TOCI && in(cc, {tc_LI, tc_Lbl, tc_LBody, tc_TR}))
        return 0;
    // Once the checks run, these four take no kids other than the Clip accepted above.
    if (in(pc, {tc_Annot, tc_Link, tc_Figure, tc_Formula}))
        return 0;
    bool imported = import1 || import2;
    if (pc == tc_P && ccat == tag_grouping && ((imported && mode == 2) || (!imported && mode == 1)))
        return 0;
    switch (pc)
    {
    case tc_Table:
        if (!in(cc, {tc_TR, tc_THead, tc_TBody, tc_TFoot, tc_Caption}))
            return 0;
        break;
    case tc_TR:
        if (!in(cc, {tc_TH, tc_TD}))
            return 0;
        break;
    case tc_TH:
    case tc_TD:
        // A whole Table may be nested in a cell, but loose parts such as a TR or a THead may not.
        // Other kids are left to the second switch.
        if ((ccat == tag_table || ccat == tag_tablerows) && cc != tc_Table)
            return 0;
        break;
    case tc_THead:
    case tc_TBody:
    case tc_TFoot:
        if (cc != tc_TR)
            return 0;
        break;
    case tc_L:
        if (!in(cc, {tc_Caption, tc_LI}))
            return 0;
        break;
    case tc_LI:
        if (!in(cc, {tc_Lbl, tc_LBody}))
            return 0;
        break;
    case tc_TOC:
        if (!in(cc, {tc_Caption, tc_TOC, tc_TOCI}))
            return 0;
        break;
    case tc_TOCI:
        if (!in(cc, {tc_P, tc_NonStruct, tc_Lbl, tc_Reference, tc_TOC}))
            return 0;
        break;
    default:
        break;
    }
    // Reached when the parent had no objection. A TD in a P shows why this half is needed: P has
    // no list of kids above, so the first switch lets the pair through, and the TD case here
    // returns 0 because the parent is not a TR.
    switch (cc)
    {
    case tc_THead:
    case tc_TBody:
    case tc_TFoot:
        return pc == tc_Table;
    case tc_TR:
        return in(pc, {tc_Table, tc_THead, tc_TBody, tc_TFoot});
    case tc_TH:
    case tc_TD:
        return pc == tc_TR;
    case tc_LI:
        // Cells are listed beside L, so an LI can sit directly in a TH or TD. LBody has the same
        // exception.
        return in(pc, {tc_L, tc_TH, tc_TD});
    case tc_Lbl:
        return in(pc, {tc_LI, tc_TOCI, tc_Note, tc_BibEntry});
    case tc_LBody:
        return in(pc, {tc_LI, tc_TH, tc_TD});
    case tc_TOCI:
        return pc == tc_TOC;
    default:
        return 1;
    }
}

// Companion of the check above for the Japanese types, with the same 1 and 0 results. It reads
// checktags itself and has no opinion when both items are imported or when neither category is
// tag_japanese.
int pdf_tagged_check_ruby_warichu(PDF *p, int cc, int ccat, int cimp, int pc, int pcat, int pimp)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr || t->checktags == 0 || (cimp && pimp) ||
        (ccat != tag_japanese && pcat != tag_japanese))
        return 1;
    if (pc == tc_Ruby && !in(cc, {tc_RB, tc_RT, tc_RP}))
        return 0;
    if (pc == tc_Warichu && !in(cc, {tc_WT, tc_WP}))
        return 0;
    // The parts of Ruby and Warichu are leaves here: an RT passes under Ruby, but a Japanese item
    // placed under that RT is refused.
    if (in(pc, {tc_RB, tc_RT, tc_RP, tc_WT, tc_WP}))
        return 0;
    return 1;
}

// Tells whether content may be placed directly in an item of this category and code. On refusal it
// sets the error message and returns 0 without raising, so the caller has to act on the result.
int pdf_tagged_check_direct_content(PDF *p, int category, int code, const char *tagname)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    pdc_core *pdc = p->pdc;
    if (t == nullptr || t->checktags == 0)
        return 1;
    // Form is refused in both branches, which differ in the message alone: a grouping category
    // reports the tag name passed in, the other case reports Form itself.
    if (code == tc_Form)
    {
        if (category == tag_grouping)
            pdc_set_errmsg(pdc, PDF_E_TAG_ELEMENT_TYPE_CANNOT_CONTAIN, tagname, nullptr, nullptr, nullptr);
        else
            pdc_set_errmsg(pdc, PDF_E_TAG_ELEMENT_TYPE_CANNOT_DESCENDANTS, "Form", nullptr, nullptr,
                           nullptr);
        return 0;
    }
    // These types hold their content through kids, for example a Table through the cells of its
    // rows, so content placed directly in them is refused.
    if (category == tag_grouping ||
        in(code, {tc_L, tc_LI, tc_Table, tc_TR, tc_THead, tc_TBody, tc_TFoot, tc_Ruby, tc_Warichu}))
    {
        pdc_set_errmsg(pdc, PDF_E_TAG_ELEMENT_TYPE_CANNOT_CONTAIN, tagname, nullptr, nullptr, nullptr);
        return 0;
    }
    return 1;
}

// ---- activation -------------------------------------------------------------------------------

static int parent_of(PDF *p, int id)
{
    // The result -1 stands both for an id without a record and for an item without a parent.
    // Callers that climb treat the two alike.
    pdf_struct_item *it = pdf_item_at(p, id);
    return it != nullptr ? it->parent : -1;
}

// Counts the ancestors with an id of 1 or more; item 0 is not counted. For the chain 5, 3, 1, 0
// the depth of item 5 is 2 and that of item 1 is 0. A missing or closed item gives -1, but closed
// ancestors are not looked at.
static int item_depth(PDF *p, int x)
{
    pdf_struct_item *it = pdf_item_at(p, x);
    if (it == nullptr || it->closed)
        return -1;
    int d = 0;
    int y = it->parent;
    // bounded: a parent chain never holds more ids than the array
    for (int steps = 0; y >= 1 && steps <= p->tagged_state->item_count; ++steps)
    {
        ++d;
        y = parent_of(p, y);
    }
    return d;
}

// Tells how target lies to the active item. A positive result means target is above it and names
// the kid of target that leads down to the active item. A negative result means target is below it
// and names, negated, the kid of the active item that leads down to target. 0 means neither was
// found. With the chain 5, 3, 1, active 5 and target 1 give 3, while active 1 and target 5 give
// -3.
static int item_relation(PDF *p, int target)
{
    pdf_tagged_state *t = p->tagged_state;
    int a = t->active;
    int da = item_depth(p, a), dt = item_depth(p, target);
    // Limits the climb, so that a damaged parent chain with a loop in it cannot keep the loops
    // below running.
    int budget = t->item_count + 1;
    if (da > dt)
    {
        int x = a, y = parent_of(p, a);
        while (y != target && budget-- > 0)
        {
            --da;
            // At equal depth without having met target, the two lie on different branches.
            if (da == dt)
                return 0;
            x = y;
            y = parent_of(p, y);
        }
        return y == target ? x : 0;
    }
    if (da < dt)
    {
        int x = target, y = parent_of(p, target);
        while (da != dt && budget-- > 0)
        {
            if (y == a)
                return -x;
            --dt;
            x = y;
            y = parent_of(p, y);
        }
        return 0;
    }
    return 0;
}

// Finds the highest item of the active branch that is not also above target, which is the one to
// deactivate when moving sideways. a and b climb from the two parents, and x trails one step
// behind a. With the active chain 5, 3, 1 and target 4 under 1, one step of a reaches 1, where b
// already is, and x is 3.
static int branch_below_common(PDF *p, int target)
{
    pdf_tagged_state *t = p->tagged_state;
    int x = t->active;
    int a = parent_of(p, t->active), b = parent_of(p, target);
    if (a < 0)
        a = t->default_parent;
    if (b < 0)
        b = t->default_parent;
    int da = item_depth(p, t->active), dt = item_depth(p, target);
    int budget = 2 * t->item_count + 2;
    // The deeper side climbs first until both are level, since only then can a and b meet by
    // climbing in step. x moves with a alone: when target is the deeper one, x stays at the active
    // item.
    while (da != dt && budget-- > 0)
    {
        if (da > dt)
        {
            x = a;
            a = parent_of(p, a);
            --da;
        }
        else
        {
            b = parent_of(p, b);
            --dt;
        }
    }
    if (a == b)
        return x;
    while (a != b && budget-- > 0)
    {
        x = a;
        a = parent_of(p, a);
        b = parent_of(p, b);
    }
    return x;
}

// Marks one open item deactivated; false for an item that is closed or gone. Raises 3046
// for an inline item.
static bool deactivate_one(PDF *p, int id)
{
    pdf_struct_item *it = pdf_item_at(p, id);
    if (it == nullptr || it->closed || it->tagname == nullptr)
        return false;
    // An inline item cannot be suspended and resumed later, so this is an error and not a skip.
    if (it->inline_flag)
    {
        pdc_error(p->pdc, PDF_E_TAG_CANNOT_DEACTIVATE_INLINE, pdc_errprintf(p->pdc, "%d", id),
                  it->tagname, nullptr, nullptr);
        return false;
    }
    // The open marked-content sequence is ended before the flag is set. The record is then looked
    // up again by id, so that the pointer from before the call is not relied on.
    pdf_tagged_item_end_mc(p);
    pdf_item_at(p, id)->deactivated = 1;
    return true;
}

// Suspends id and its open descendants, and leaves the parent of id active. Each frame popped
// makes its item's parent active, and id is popped last: for item 3 under 1 with an open kid 5,
// active becomes 3 and then 1. If id itself cannot be deactivated, nothing changes.
void pdf_tagged_deactivate_item(PDF *p, int id)
{
    // the open part of the subtree, parents before kids, without recursion
    pdf_walk_frame local[32];
    pdf_walk_frame *stack = local;
    int cap = 32, depth = 0;
    const int limit = p->tagged_state->item_count;
    if (!deactivate_one(p, id))
        return;
    stack[depth++] = {id, 0};
    while (depth > 0)
    {
        // f refers into the stack, which may move when it grows, so it is taken anew in each round
        // and must not be used after the growth below.
        pdf_walk_frame &f = stack[depth - 1];
        const pdf_struct_item *it = pdf_item_at(p, f.item);
        if (f.next < it->kid_count)
        {
            int k = it->kid_ids[f.next++];
            // Entries of 0 or less are no item to visit; object references are stored as -1, for
            // example. deactivate_one has to stay last in this condition because it changes the
            // item. When it returns false for a closed kid, that kid's subtree is not entered.
            if (k <= 0 || k == f.item || depth > limit || !deactivate_one(p, k))
                continue;
            if (depth == cap)
                stack = pdf_tagged_grow_walk(p, stack, &cap);
            stack[depth++] = {k, 0};
            continue;
        }
        --depth;
        p->tagged_state->active = it->parent >= 0 ? it->parent : p->tagged_state->default_parent;
    }
}

// Resumes a suspended item together with the unbroken run of deactivated ancestors above it. The
// climb stops at the first ancestor that is not deactivated. An item that is not deactivated is
// left alone, and active does not move.
static void reactivate_item(PDF *p, int id)
{
    pdf_tagged_state *t = p->tagged_state;
    pdf_struct_item *it = pdf_item_at(p, id);
    if (!it->deactivated)
        return;
    int y = it->parent;
    for (int steps = 0; y >= 0 && steps <= t->item_count; ++steps)
    {
        pdf_struct_item *a = pdf_item_at(p, y);
        if (a == nullptr || !a->deactivated)
            break;
        a->deactivated = 0;
        y = a->parent;
    }
    t->active = id;
    t->default_parent = it->parent;
    it->deactivated = 0;
    // Content resumes at the current nesting of marked content, which may differ from the level at
    // which the item was begun.
    it->mc_level = pdf_get_mc_level(p);
}

// Makes an open item the active one. The checks come first, so a refused item leaves the active
// branch as it was. After that the old branch is left in one of three ways, depending on
// item_relation, before id is resumed or simply made active.
void pdf__activate_item(PDF *p, int id)
{
    pdc_core *pdc = p->pdc;
    pdf_tagged_state *t = pdf_tagged_check_open_item(p, id, 0);
    if (t == nullptr)
        return;
    pdf_struct_item *it = &t->items[id];
    int cat = pdf_tagged_item_category(p, it->tagname, nullptr);
    // The inline type alone does not bar activation: an item of such a type whose inline_flag is
    // not set gets through.
    if (cat == tag_inline && it->inline_flag)
    {
        pdc_error(pdc, PDF_E_TAG_INLINE_LEVEL_ELEMENT, pdc_errprintf(pdc, "%d", id), it->tagname,
                  nullptr, nullptr);
        return;
    }
    if (cat == tag_pseudo)
    {
        pdc_error(pdc, PDF_E_TAG_PSEUDO_ELEMENT_TYPE, pdc_errprintf(pdc, "%d", id), it->tagname,
                  nullptr, nullptr);
        return;
    }
    if (id == t->active)
        return;
    if (t->active >= 0)
    {
        int r = item_relation(p, id);
        // Moving up: the branch below id that holds the active item is suspended, while id itself
        // stays open.
        if (r > 0)
            pdf_tagged_deactivate_item(p, r);
        else if (r < 0)
        {
            // Moving down: the active item stays open as an ancestor of id, so only its
            // marked-content sequence is ended. The sequence is kept when the next item on the way
            // down is inline.
            pdf_struct_item *x = pdf_item_at(p, -r);
            if (x != nullptr && !x->closed && !x->inline_flag)
                pdf_tagged_item_end_mc(p);
        }
        else
            pdf_tagged_deactivate_item(p, branch_below_common(p, id));
    }
    // Looked up again, since the calls above work on the item array.
    it = &t->items[id];
    if (it->deactivated)
        reactivate_item(p, id);
    else
    {
        t->active = id;
        // An item without a parent leaves the earlier default parent in place.
        if (it->parent >= 0)
            t->default_parent = it->parent;
    }
}

// ---- queries ------------------------------------------------------------------------------------

int pdf_get_activeitemid(PDF *p)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    return t != nullptr ? t->active : -1;
}

// Zero-based position of the active item in its parent's kid list. Object references occupy
// entries of that list too, so they count towards the index.
int pdf_get_activeitemindex(PDF *p)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr || t->active < 0)
        return -1;
    pdf_struct_item *it = pdf_item_at(p, t->active);
    pdf_struct_item *par = it != nullptr ? pdf_item_at(p, it->parent) : nullptr;
    if (par == nullptr || par->kid_count == 0)
        return -1;
    for (int i = 0; i < par->kid_count; ++i)
        if (par->kid_ids[i] == t->active)
            return i;
    return -1;
}

int pdf_get_activeitemkidcount(PDF *p)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    pdf_struct_item *it = t != nullptr ? pdf_item_at(p, t->active) : nullptr;
    return it != nullptr ? it->kid_count : -1;
}

static int active_category(PDF *p)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    pdf_struct_item *it = t != nullptr ? pdf_item_at(p, t->active) : nullptr;
    if (it == nullptr || it->tagname == nullptr)
        return -1;
    return pdf_tagged_item_category(p, it->tagname, nullptr);
}

int pdf_get_activeitemisinline(PDF *p)
{
    return active_category(p) == tag_inline;
}

int pdf_tagged_active_is_pseudo(PDF *p)
{
    return active_category(p) == tag_pseudo;
}

// Falls back to default_parent when no item is active or the active one has no parent, so a result
// of 0 or more need not mean that an item is active.
int pdf_get_active_parent_item(PDF *p)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr)
        return -1;
    pdf_struct_item *it = pdf_item_at(p, t->active);
    if (it != nullptr && it->parent >= 0)
        return it->parent;
    return t->default_parent;
}

int pdf_get_item_objid(PDF *p, int id)
{
    if (!pdf_tagged_items_enabled(p))
        return -1;
    // An id of -1 stands for the active item.
    if (id == -1)
        id = p->tagged_state->active;
    pdf_struct_item *it = pdf_item_at(p, id);
    if (it == nullptr || it->closed || it->tagname == nullptr)
        return -1;
    return it->objid;
}

// Despite the general name, only inline items count: the result is 0 as soon as one of them is
// still open, and 1 otherwise, also without tagging. Records without a tag name are passed over.
int pdf_tagged_check_open_items(PDF *p)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (t == nullptr || !t->tagged)
        return 1;
    for (int i = 0; i < t->item_count; ++i)
        if (t->items[i].tagname != nullptr && t->items[i].inline_flag && !t->items[i].closed)
            return 0;
    return 1;
}

const char *pdf_get_activeitemname(PDF *p)
{
    if (!pdf_tagged_items_enabled(p))
        return nullptr;
    return pdf_get_item_tagname(p, p->tagged_state->active);
}

// A name that is already standard is returned as it is. Another name is looked up in the role map,
// and without an entry there the result is null.
const char *pdf_get_activeitemstandardname(PDF *p)
{
    const char *name = pdf_get_activeitemname(p);
    if (name == nullptr)
        return nullptr;
    if (pdf_get_standard_tag_category(name, nullptr) != tag_unknown)
        return name;
    pdf_role_entry *e = pdf_tagged_find_role_map(p, name);
    return e != nullptr ? e->mapped : nullptr;
}

// The first entry with this identifier wins, so a later duplicate is not found. The result is -1
// when there is no match.
int pdf_tagged_find_id_item(PDF *p, const char *ident)
{
    pdf_tagged_state *t = pdf_tagged_state_of(p);
    if (!pdf_tagged_items_enabled(p) || t->ids == nullptr || ident == nullptr)
        return -1;
    for (int i = 0; i < t->id_count; ++i)
        if (strcmp(t->ids[i].ident, ident) == 0)
            return t->ids[i].item;
    return -1;
}

// Returns the nearest Table at or above item. A Table yields itself, and a cell of a nested table
// yields the inner table: a TD in a TR in table 9 gives 9, even if 9 lies inside table 4. The
// header check below relies on this.
int pdf_tagged_find_table_ancestor(PDF *p, int item)
{
    if (!pdf_tagged_items_enabled(p))
        return -1;
    for (int steps = 0; steps <= p->tagged_state->item_count; ++steps)
    {
        pdf_struct_item *it = pdf_item_at(p, item);
        if (it == nullptr)
            return -1;
        if (it->code == tc_Table)
            return item;
        if (it->parent < 0 || it->parent == item)
            return -1;
        item = it->parent;
    }
    return -1;
}

// Checks the Headers references of the cells whose nearest table is this one. The identifier has
// to be defined, belong to a TH, and that TH has to lie in the same table. The three tests run in
// this order, and the first failure ends the check.
void pdf_tagged_check_table_headers(PDF *p, int table)
{
    pdf_tagged_state *t = p->tagged_state;
    pdc_core *pdc = p->pdc;
    if (t->checktags == 0 || t->headers == nullptr)
        return;
    for (int i = 0; i < t->hdr_count; ++i)
    {
        const pdf_tag_ident &h = t->headers[i];
        if (h.ident == nullptr)
            continue;
        // only the cells of this table are checked when it ends
        if (pdf_tagged_find_table_ancestor(p, h.item) != table)
            continue;
        const char *cell = pdf_get_item_tagname(p, h.item);
        const char *cellid = pdc_errprintf(pdc, "%d", h.item);
        int ref = -1;
        for (int k = 0; k < t->id_count; ++k)
            if (strcmp(t->ids[k].ident, h.ident) == 0)
            {
                ref = t->ids[k].item;
                break;
            }
        if (ref == -1)
        {
            pdc_error(pdc, PDF_E_TAG_ID_HEADERS_OPTION_UNDEFINED, h.ident, cell, cellid, nullptr);
            return;
        }
        pdf_struct_item *r = pdf_item_at(p, ref);
        if (r == nullptr || r->code != tc_TH)
        {
            pdc_error(pdc, PDF_E_TAG_ID_HEADERS_OPTION_REFERS, h.ident, cell, cellid,
                      r != nullptr && r->tagname != nullptr ? r->tagname : "");
            return;
        }
        // A TH of a table nested in this one, or of one around it, has another nearest table and
        // is refused here.
        if (pdf_tagged_find_table_ancestor(p, ref) != table)
        {
            pdc_error(pdc, PDF_E_TAG_ID_HEADERS_OPTION_SAME, h.ident, cell, cellid, nullptr);
            return;
        }
    }
}
