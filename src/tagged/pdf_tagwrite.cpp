// The structure tree in the file: structure elements written as soon as they are complete
// at every page end, the parent tree, the role map, the ID tree, the root and the catalog
// entries.
#include "tagged/pdf_tagged_priv.h"

#include <stdlib.h>
#include <string.h>

#include "api/pdf_hypertext.h"
#include "document/pdf_document.h"
#include "document/pdf_nametree.h"
#include "output/pdc_output.h"
#include "tagged/pdf_tagimport_priv.h"

// Writes the structure tree piece by piece while the document grows, so that finished elements can
// be released early. At each page end the parent-tree arrays are written first, while the items
// still hold their marked content, and then the elements whose pages are all done. At the end of
// the document, leftover deactivated items are ended, the last elements follow, and then the
// parent tree. The structure tree root and the catalog entries refer to these objects by number.
// The item array, the list of closed pages and the parent-tree array in the tagging state connect
// the steps.
#define PDF_PAIRS_INIT 256

namespace
{
// Searches from the newest entry backwards, since the page asked about is often one of the last to
// be closed.
bool page_closed(const pdf_tagged_state *t, int page)
{
    for (int i = t->closed_count - 1; i >= 0; --i)
        if (t->closed_pages[i] == page)
            return true;
    return false;
}

// Tells whether an item is to become a structure element now. Inline items and items inside an
// artifact never do, an open one has to wait, and the written flag prevents a second copy.
bool has_element(const pdf_struct_item *it)
{
    return it->tagname != nullptr && !it->inline_flag && !it->written && it->enclosing_artifact < 0 &&
           it->objid != -1 && it->objid > 0 && it->closed;
}

// One marked-content number and the element that owns it, collected so that the owners can be
// sorted by number.
struct mcid_pair
{
    int mcid;
    int objid;
};

int compare_pairs(const void *a, const void *b)
{
    int x = static_cast<const mcid_pair *>(a)->mcid, y = static_cast<const mcid_pair *>(b)->mcid;
    // Comparing instead of subtracting keeps the result right even where the difference would
    // overflow an int.
    return x < y ? -1 : x > y;
}
} // namespace

// Writes one structure element and then releases the item's data. The item must have passed
// has_element and have all its pages closed, because what is released can't serve a later
// parent-tree array.
static void write_item(PDF *p, int id)
{
    pdf_tagged_state *t = p->tagged_state;
    pdc_output *out = p->out;
    pdf_struct_item *it = &t->items[id];
    pdc_begin_obj(out, it->objid);
    pdc_puts(out, "<</Type/StructElem/S");
    pdf_put_pdfname(p, it->tagname);
    // Item 0 is the top of the tree, so its parent is the structure tree root and not another
    // element.
    if (it->parent >= 0)
        pdc_objref(out, "/P", id == 0 ? t->treeroot_objid : it->parent_objid);
    if (it->mc_count > 0)
        pdc_objref(out, "/Pg", it->page);
    // Counts what will really be printed: kids without an object number are left out. The total
    // decides whether /K appears at all and whether it needs array brackets.
    int n = it->mc_count;
    for (int i = 0; i < it->kid_count; ++i)
        if (it->kid_objids[i] > 0)
            ++n;
    // a /K without any kid would be no valid entry
    if (it->kind_count > 0 && n > 0)
    {
        pdc_puts(out, "/K");
        if (n > 1)
            pdc_puts(out, "[");
        // The kinds list holds the reading order, while marked content and kids lie in separate
        // arrays, each with its own cursor. The kinds content, element, content print mc[0], the
        // first kid and then mc[1].
        int ms = 0, ks = 0;
        for (int i = 0; i < it->kind_count; ++i)
        {
            int kind = it->kinds[i];
            if (ms < it->mc_count && kind == kid_mc)
            {
                const pdf_mc_sequence &s = it->mc[ms++];
                // A bare number refers to the page named in the element's /Pg. Content on another
                // page or inside a form stream needs a full MCR dictionary that names its place.
                if (s.stream == -1 && s.mcid >= 0 && s.page == it->page)
                    pdc_printf(out, " %d", s.mcid);
                else
                {
                    pdc_puts(out, "<</Type/MCR");
                    pdc_objref(out, "/Pg", s.page);
                    if (s.stream != -1)
                        pdc_objref(out, "/Stm", s.stream);
                    pdc_printf(out, "/MCID %d>>", s.mcid);
                }
            }
            else if (ks < it->kid_count && (kind == kid_elem || (kind & kid_objr)))
            {
                // The cursor moves on even when the kid is skipped below; otherwise the following
                // kinds would be paired with the wrong kids.
                int k = ks++;
                int obj = it->kid_objids[k];
                if (obj <= 0)
                    continue;
                if (kind == kid_elem)
                    pdc_printf(out, " %d 0 R", obj);
                else
                {
                    pdc_objref(out, "<</Obj", obj);
                    // the page the referenced object was placed on
                    pdc_objref(out, "/Pg", it->kid_pages[k] > 0 ? it->kid_pages[k] : it->page);
                    pdc_puts(out, "/Type/OBJR>>");
                }
            }
        }
        if (n > 1)
            pdc_puts(out, "]");
    }
    pdf_put_item_properties(p, &it->attrs, 0);
    pdf_put_item_attributes(p, id);
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
    t->items[id].written = 1;
    pdf_tagged_release_item(p, 1, id);
}

// Marks the current page as closed and writes each element that has become complete. Elements
// refer to each other by object numbers assigned earlier, so one can be written before its parent.
void pdf_tagged_write_structelems(PDF *p)
{
    int page = pdf_get_curpage_id(p);
    if (!pdf_tagged_items_enabled(p) || p->tagged_state->item_count == 0)
        return;
    pdf_tagged_state *t = p->tagged_state;
    pdc_output *out = p->out;
    // elements go into the collected object stream only when "tags" asks for it
    bool plain = !(p->objstm_flags & PDC_OBJSTM_TAGS);
    if (plain)
        pdc_channel_push_plain(out);
    pdf_tagged_grow_t(p, &t->closed_pages, &t->closed_capacity, t->closed_count, 64,
                      "pdf_tagged_write_structelems");
    // The page is recorded before the loop, so elements whose content ends on this very page count
    // as ready.
    t->closed_pages[t->closed_count++] = page;
    for (int id = t->item_count - 1; id >= 0; --id)
    {
        pdf_struct_item *it = &t->items[id];
        if (!has_element(it))
            continue;
        // the parent-tree arrays of its pages name the element: it stays until every page
        // holding its content is done, a suspended one included
        bool ready = true;
        // An element with content on two pages stays in memory at the end of the first and is
        // written once the second is closed as well.
        for (int k = 0; k < it->mc_count && ready; ++k)
            if (it->mc[k].mcid >= 0 && !page_closed(t, it->mc[k].page))
                ready = false;
        if (ready)
            write_item(p, id);
    }
    // Undoes the push above. The early return lies before that push, so the two stay paired.
    if (plain)
        pdc_channel_pop(out);
}

// Returns the parent-tree key the current page is going to get, or -1 if no element has marked
// content on it. The key is the present length of the array, so nothing may be appended before
// add_page_parenttree_entries stores the page's own array there.
static int get_page_structparents(PDF *p)
{
    if (!pdf_tagged_items_enabled(p))
        return -1;
    pdf_tagged_state *t = p->tagged_state;
    int page = pdf_get_curpage_id(p);
    for (int i = 0; i < t->item_count; ++i)
    {
        const pdf_struct_item *it = &t->items[i];
        if (it->tagname == nullptr || it->inline_flag)
            continue;
        for (int k = 0; k < it->mc_count; ++k)
            if (it->mc[k].mcid >= 0 && it->mc[k].page == page)
                return t->ptree_count;
    }
    return -1;
}

// The array of the page (key -1) or of a placed imported page with its parent-tree key.
static int write_page_node_structparent(PDF *p, int key)
{
    pdf_tagged_state *t = p->tagged_state;
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    int page = pdf_get_curpage_id(p);
    // Volatile because the pointer is assigned after setjmp and is needed in the error branch to
    // free the memory.
    mcid_pair *volatile pairs = nullptr;
    int count = 0, cap = 0;
    int id = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        for (int i = 0; i < t->item_count; ++i)
        {
            const pdf_struct_item *it = &t->items[i];
            if (it->tagname == nullptr || it->inline_flag)
                continue;
            for (int k = 0; k < it->mc_count; ++k)
            {
                const pdf_mc_sequence &s = it->mc[k];
                if (s.mcid < 0 || s.page != page)
                    continue;
                // the marked content of a form copied from a source has the form's own entry
                int owner = s.stream != -1 ? pdf_tagged_import_stream_key(p, s.stream) : -1;
                // Content in an imported form goes by the key of its stream, other content by the
                // key of its item. Each call thus picks up the content of one key only, and the
                // page array leaves out what belongs to a form.
                if ((owner >= 0 ? owner : it->ptree_key) != key)
                    continue;
                // Growing needs the address of a plain pointer, so a copy is passed and stored
                // back at once.
                mcid_pair *v = pairs;
                pdf_tagged_grow_t(p, &v, &cap, count, PDF_PAIRS_INIT,
                                  "pdf_tagged_write_page_node_structparent");
                pairs = v;
                pairs[count].mcid = it->mc[k].mcid;
                pairs[count].objid = it->objid;
                ++count;
            }
        }
        // Items come in creation order, but the array has to follow the MCIDs. With no pairs the
        // pointer is still null and must not reach qsort.
        if (count > 1)
            qsort(pairs, (size_t) count, sizeof(mcid_pair), compare_pairs);
        id = pdc_begin_obj(out, 0);
        pdc_puts(out, "[");
        // entry i belongs to MCID i: an MCID without element keeps its place as null
        int next = 0;
        for (int i = 0; i < count; ++i)
        {
            // For MCIDs 0, 1 and 3 the array holds two references, a null for 2 and the third
            // reference. Without the null, viewers would take the owner of MCID 3 for that of MCID
            // 2.
            for (; next < pairs[i].mcid; ++next)
                pdc_puts(out, " null");
            pdc_printf(out, " %d 0 R", pairs[i].objid);
            next = pairs[i].mcid + 1;
        }
        pdc_puts(out, "]\n");
        pdc_end_obj(out);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, pairs);
        pdc_rethrow(pdc);
        return -1;
    }
    pdc_free(pdc, pairs);
    return id;
}

// Fills the keys reserved for imported pages first and then appends the page's own array. Filling
// reserved slots leaves the count unchanged, so the page's array lands at the key that
// get_page_structparents announced.
static void add_page_parenttree_entries(PDF *p)
{
    pdf_tagged_state *t = p->tagged_state;
    // pending keys of imported pages placed on this page
    for (int i = 0; i < t->placed_count; ++i)
    {
        int key = t->placed_keys[i];
        // Only a key still at -1 is filled, so a form placed again on a later page keeps its first
        // array.
        if (key >= 0 && key < t->ptree_count && t->ptree[key] == -1)
            t->ptree[key] = write_page_node_structparent(p, key);
    }
    t->placed_count = 0;
    int id = write_page_node_structparent(p, -1);
    pdf_allocate_parenttree_array(p);
    t->ptree[t->ptree_count++] = id;
}

// Returns the page's parent-tree key, or -1 if the page needs none. The parent-tree arrays have to
// come before the elements, because writing an element releases the item data from which the
// arrays are built.
int pdf_tagged_write_page_structure(PDF *p)
{
    if (!pdf_tagged_items_enabled(p))
        return -1;
    int sp = get_page_structparents(p);
    if (sp != -1)
        add_page_parenttree_entries(p);
    else
        p->tagged_state->placed_count = 0;
    pdf_tagged_write_structelems(p);
    return sp;
}

// ---- end of the document ------------------------------------------------------------------------

// Ends a deactivated item after its deactivated descendants, innermost first. Iterative,
// with a stack in temporary memory beyond 32 levels. Raises the errors of ending an item.
static void end_deactivated_item(PDF *p, int id)
{
    pdf_walk_frame local[32];
    pdf_walk_frame *stack = local;
    int cap = 32, depth = 0;
    const int limit = p->tagged_state->item_count;
    // Tells whether an item is deactivated and not yet ended; only such items are pushed and
    // ended.
    auto pending = [p](int k) {
        const pdf_struct_item *it = pdf_item_at(p, k);
        return it != nullptr && !it->closed && it->deactivated;
    };
    if (!pending(id))
        return;
    stack[depth++] = {id, 0};
    while (depth > 0)
    {
        pdf_walk_frame &f = stack[depth - 1];
        const pdf_struct_item *it = pdf_item_at(p, f.item);
        if (it != nullptr && f.next < it->kid_count)
        {
            int k = it->kid_ids[f.next++];
            // The frame's cursor has already moved on, so a skipped kid isn't looked at again. The
            // depth limit stops the walk from descending forever if the kid lists should form a
            // loop.
            if (k <= 0 || k == f.item || !pending(k) || depth > limit)
                continue;
            // Growing may move the stack, which makes the reference f invalid; it is not used
            // again in this pass.
            if (depth == cap)
                stack = pdf_tagged_grow_walk(p, stack, &cap);
            stack[depth++] = {k, 0};
            continue;
        }
        int done = f.item;
        --depth;
        // Asked again so that an item closed since it was pushed isn't ended twice.
        if (pending(done))
            pdf__end_item(p, done);
    }
}

void pdf_tagged_end_deactivated_items(PDF *p)
{
    if (!pdf_tagged_items_enabled(p))
        return;
    for (int i = 0; i < p->tagged_state->item_count; ++i)
    {
        pdf_struct_item *it = &p->tagged_state->items[i];
        if (it->tagname != nullptr && it->objid != -1 && !it->closed && it->deactivated)
            end_deactivated_item(p, i);
    }
}

// Writes the number tree that leads from a key to its array. The key is the index in ptree, so the
// keys come out in ascending order, as a number tree requires. With 40, -1 and 42 in ptree and 57
// as the empty array, the pairs are 0 40, 1 57 and 2 42.
static void write_parenttree(PDF *p)
{
    pdf_tagged_state *t = p->tagged_state;
    if (t->ptree_count == 0 || t->ptree_objid == -1)
        return;
    pdc_output *out = p->out;
    // a form copied with its structure and never placed on a page has a key all the same:
    // its entry names no element, as no page shows its marked content
    int none = -1;
    for (int k = 0; k < t->ptree_count; ++k)
        if (t->ptree[k] == -1)
        {
            // One empty array is enough for all open keys. It is finished before the tree object
            // begins, since objects can't be nested.
            if (none == -1)
            {
                none = pdc_begin_obj(out, 0);
                pdc_puts(out, "[]\n");
                pdc_end_obj(out);
            }
            t->ptree[k] = none;
        }
    pdc_begin_obj(out, t->ptree_objid);
    pdc_puts(out, "<</Nums[");
    for (int k = 0; k < t->ptree_count; ++k)
        pdc_printf(out, " %d %d 0 R", k, t->ptree[k]);
    pdc_puts(out, "]>>\n");
    pdc_end_obj(out);
}

// The order matters: ending the deactivated items closes them, which lets the next step write
// them. An item still open after that raises an error before the parent tree is written.
void pdf_tagged_write_document(PDF *p)
{
    if (!pdf_tagged_items_enabled(p))
        return;
    pdf_tagged_end_deactivated_items(p);
    pdf_tagged_write_structelems(p);
    pdf_tagged_check_items_closed(p);
    pdc_channel_push_plain(p->out);
    write_parenttree(p);
    pdc_channel_pop(p->out);
}

// Writes the ID tree under an object number reserved by the caller. The name tree held in memory
// is deleted on the normal path and on the error path.
static void write_idtree(PDF *p, int id)
{
    pdf_tagged_state *t = p->tagged_state;
    pdc_core *pdc = p->pdc;
    pdf_nametree *volatile tree = pdf_new_nametree(p);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        for (int i = 0; i < t->id_count; ++i)
            pdf_nametree_insert(p, tree, t->ids[i].ident, strlen(t->ids[i].ident), t->ids[i].objid);
        pdf_write_nametree(p, tree, id);
    }
    if (pdc_catch_intern(pdc))
    {
        pdf_delete_nametree(p, tree);
        pdc_rethrow(pdc);
        return;
    }
    pdf_delete_nametree(p, tree);
}

void pdf_tagged_write_structtreeroot(PDF *p)
{
    if (!pdf_tagged_items_enabled(p))
        return;
    pdf_tagged_state *t = p->tagged_state;
    pdc_output *out = p->out;
    int rolemap = -1;
    if (t->role_count > 0)
    {
        // The role map is an object of its own and has to be complete before the root object
        // begins.
        rolemap = pdc_begin_obj(out, 0);
        pdc_puts(out, "<<");
        for (int i = 0; i < t->role_count; ++i)
        {
            pdf_put_pdfname(p, t->rolemap[i].name);
            pdf_put_pdfname(p, t->rolemap[i].mapped);
        }
        pdc_puts(out, ">>\n");
        pdc_end_obj(out);
    }
    // Only the number is reserved here, so that the root can refer to the ID tree; the tree itself
    // follows once the root object is closed.
    int idtree = t->id_count > 0 ? pdc_alloc_id(out) : -1;
    pdc_begin_obj(out, t->treeroot_objid);
    pdc_puts(out, "<</Type/StructTreeRoot");
    // The same two conditions under which write_parenttree writes the object, so the root never
    // points to a parent tree that was left out.
    if (t->ptree_objid != -1 && t->ptree_count > 0)
    {
        pdc_objref(out, "/ParentTree", t->ptree_objid);
        // Keys run from 0 to ptree_count - 1, which makes the count the next free key.
        pdc_printf(out, "/ParentTreeNextKey %d", t->ptree_count);
    }
    if (t->root_objid > 0)
        pdc_objref(out, "/K", t->root_objid);
    if (rolemap != -1)
        pdc_objref(out, "/RoleMap", rolemap);
    if (idtree != -1)
        pdc_objref(out, "/IDTree", idtree);
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
    if (idtree != -1)
        write_idtree(p, idtree);
}

// Adds keys to a catalog dictionary the caller has open, so it starts and ends no object itself.
void pdf_tagged_write_catalog_entries(PDF *p)
{
    if (!pdf_tagged_items_enabled(p))
        return;
    pdf_tagged_state *t = p->tagged_state;
    pdc_output *out = p->out;
    pdc_objref(out, "/StructTreeRoot", t->treeroot_objid);
    pdc_puts(out, "/MarkInfo<</Marked true");
    // Under PDF/UA the entry is always written as false, whatever the suspects flag says;
    // otherwise it appears only when the flag is set.
    if (pdf_tagged_is_pdfua(p))
        pdc_puts(out, "/Suspects false");
    else if (t->suspects)
        pdc_puts(out, "/Suspects true");
    pdc_puts(out, ">>");
}
