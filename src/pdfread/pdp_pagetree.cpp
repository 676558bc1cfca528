// The numbering of a source's pages: one walk of the page tree, made once per source, that
// the page import and the object query both address pages by.
#include "pdfread/pdp_priv.h"

#include <limits.h>
#include <string.h>

namespace
{

// The walk's state; the arrays it grows belong to the tree, hung on the context at once.
struct tree_build
{
    wex_tree *t;
    int cap_pages, cap_nodes, cap_entries;
    unsigned char *onpath; // by compact slot: the node is being walked (a cycle)
    uint64_t budget;       // /Kids entries the walk may still read
    unsigned warned;       // the checks already warned of: each is told once per source
};

// Warning 4302 of a check, once per walk.
void tree_warning(wex_context *ctx, tree_build *b, int check)
{
    if (b->warned & (1u << check))
        return;
    b->warned |= 1u << check;
    wex_warning(ctx, 4302, "wex_pagetree", pdc_errprintf(ctx->pdc, "%d", check));
}

// Levels of the tree the walk follows: each is an object of the file, so the file's size
// bounds them (a cycle is caught by the path marks before).
int depth_cap(wex_context *ctx)
{
    int64_t cap = wex_get_srcfile(ctx)->filesize / 16;
    return cap < WEX_MAX_TREE_DEPTH ? WEX_MAX_TREE_DEPTH : cap > INT_MAX / 2 ? INT_MAX / 2 : (int)cap;
}

int slot_of(wex_context *ctx, int objnum)
{
    return objnum > 0 && objnum < wex_xref_count(ctx) ? wex_xref_slot(ctx, objnum) : -1;
}

// Whether the dictionary at the reader, where it stays, may be a page or a node: its /Type,
// when it has one, is /Page or /Pages.
int page_or_node(wex_context *ctx)
{
    fileloc dict;
    wex_get_fileloc(ctx, &dict);
    int ok = 1;
    if (wex_dict_get(ctx, "Type"))
    {
        int len = 0;
        const pdc_byte *name = wex_tok_type(ctx) == wex_t_name ? wex_tok_bytes(ctx, &len) : NULL;
        ok = name != NULL && ((len == 4 && memcmp(name, "Page", 4) == 0) ||
                              (len == 5 && memcmp(name, "Pages", 5) == 0));
    }
    wex_set_fileloc(ctx, &dict);
    return ok;
}

// What the /Kids entry at `at` leads to: wex_kid_node (the reader then at the node's /Kids
// array), wex_kid_page, or wex_kid_bad for an entry that is no usable page or node. Only 1000
// raises: the lookup of a bad page raises its error again.
int classify(wex_context *ctx, const fileloc *at, int *objnum)
{
    pdc_core *pdc = ctx->pdc;
    volatile int kind = wex_kid_bad;
    *objnum = 0;
    wex_set_fileloc(ctx, at);
    if (wex_tok_type(ctx) != wex_t_ref)
        return wex_kid_bad;
    *objnum = (int)wex_tok_int64(ctx);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        wex_deref(ctx, NULL);
        if (wex_tok_type(ctx) == wex_t_dict_open && page_or_node(ctx))
        {
            fileloc dict;
            wex_get_fileloc(ctx, &dict);
            if (wex_dict_get(ctx, "Kids") && wex_tok_type(ctx) == wex_t_arr_open)
                kind = wex_kid_node;
            else
            {
                wex_set_fileloc(ctx, &dict);
                kind = wex_kid_page;
            }
        }
    }
    if (pdc_catch_intern(pdc))
    {
        wex_drop_damage(ctx);
        return wex_kid_bad;
    }
    return kind;
}

// Records the entries of the /Kids array at the reader (at its "[") for node `node`. An
// array that is damaged (it never closes, a token that is no value) keeps the entries read
// before the damage, with a warning; so does one beyond the walk's budget (0 returned then).
int read_entries(wex_context *ctx, tree_build *b, int node)
{
    pdc_core *pdc = ctx->pdc;
    wex_tree *t = b->t;
    t->nodes[node].first = t->nentries;
    volatile int ok = 1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        wex_next_token(ctx);
        while (!wex_at_array_end(ctx))
        {
            if (b->budget == 0)
            {
                tree_warning(ctx, b, 16);
                ok = 0;
                break;
            }
            --b->budget;
            pdc_grow(pdc, &t->entries, &b->cap_entries, (size_t)t->nentries + 1, "wex_page_tree");
            wex_tree_kid *e = &t->entries[t->nentries];
            memset(e, 0, sizeof *e); // wex_kid_bad until the walk reaches it
            wex_get_fileloc(ctx, &e->at);
            ++t->nentries;
            ++t->nodes[node].nentries;
            // the end of the data is a damaged array, never a value that is skipped
            wex_skip_object(ctx, NULL);
        }
    }
    if (pdc_catch_intern(pdc))
    {
        wex_drop_damage(ctx);
        tree_warning(ctx, b, 17);
    }
    return ok;
}

int add_node(wex_context *ctx, tree_build *b, int objnum, int parent)
{
    wex_tree *t = b->t;
    pdc_grow(ctx->pdc, &t->nodes, &b->cap_nodes, (size_t)t->nnodes + 1, "wex_page_tree");
    wex_tree_node *nd = &t->nodes[t->nnodes];
    memset(nd, 0, sizeof *nd);
    nd->objnum = objnum;
    nd->parent = parent;
    nd->first_page = t->npages + 1;
    int slot = slot_of(ctx, objnum);
    if (slot >= 0)
    {
        b->onpath[slot] = 1;
        if (t->nodeof[slot] == 0)
            t->nodeof[slot] = t->nnodes + 1;
    }
    return t->nnodes++;
}

void add_page(wex_context *ctx, tree_build *b, int entry, int node, int objnum)
{
    wex_tree *t = b->t;
    pdc_grow(ctx->pdc, &t->pages, &b->cap_pages, (size_t)t->npages + 1, "wex_page_tree");
    t->pages[t->npages].entry = entry;
    t->pages[t->npages].node = node;
    t->pages[t->npages].objnum = objnum;
    ++t->npages;
    int slot = slot_of(ctx, objnum);
    if (slot >= 0 && t->pageof[slot] == 0)
        t->pageof[slot] = t->npages;
}

// Walks the tree below the root node, depth first, numbering its pages in order.
void walk(wex_context *ctx, tree_build *b, const fileloc *root)
{
    pdc_core *pdc = ctx->pdc;
    wex_tree *t = b->t;
    int cap = depth_cap(ctx);
    int objnum = 0;
    // the root entry: the catalog's /Pages value
    pdc_grow(pdc, &t->entries, &b->cap_entries, 1, "wex_page_tree");
    memset(&t->entries[0], 0, sizeof t->entries[0]);
    t->entries[0].at = *root;
    t->nentries = 1;
    int kind = classify(ctx, root, &objnum);
    t->entries[0].kind = kind;
    if (kind != wex_kid_node)
    {
        // a root that is no node is the one page, which may fail
        t->entries[0].page = 1;
        add_page(ctx, b, 0, -1, objnum);
        return;
    }
    // per level: the node and its next entry
    int *stack = NULL, *next = NULL;
    int scap = 0, ncap = 0, depth = 0;
    int node = add_node(ctx, b, objnum, -1);
    t->entries[0].node = node;
    int more = read_entries(ctx, b, node);
    pdc_grow(pdc, &stack, &scap, 1, "wex_page_tree", true);
    pdc_grow(pdc, &next, &ncap, 1, "wex_page_tree", true);
    stack[0] = node;
    next[0] = 0;
    depth = 1;
    while (depth > 0)
    {
        wex_tree_node *nd = &t->nodes[stack[depth - 1]];
        if (!more || next[depth - 1] >= nd->nentries)
        {
            nd->npages = t->npages + 1 - nd->first_page;
            int slot = slot_of(ctx, nd->objnum);
            if (slot >= 0)
                b->onpath[slot] = 0;
            --depth;
            continue;
        }
        int ei = nd->first + next[depth - 1]++;
        int parent = stack[depth - 1];
        fileloc at = t->entries[ei].at;
        kind = classify(ctx, &at, &objnum);
        t->entries[ei].kind = kind;
        if (kind == wex_kid_node)
        {
            int slot = slot_of(ctx, objnum);
            if ((slot >= 0 && b->onpath[slot]) || depth >= cap)
            {
                // a node inside itself, or deeper than the file can hold: the entry is left
                // out, so that the pages after it keep their numbers
                wex_set_fileloc(ctx, &at);
                tree_warning(ctx, b, depth >= cap ? 10 : 8);
                t->entries[ei].kind = wex_kid_skipped;
                continue;
            }
            int child = add_node(ctx, b, objnum, parent);
            t->entries[ei].node = child;
            more = read_entries(ctx, b, child);
            pdc_grow(pdc, &stack, &scap, (size_t)depth + 1, "wex_page_tree", true);
            pdc_grow(pdc, &next, &ncap, (size_t)depth + 1, "wex_page_tree", true);
            stack[depth] = child;
            next[depth] = 0;
            ++depth;
            continue;
        }
        add_page(ctx, b, ei, parent, kind == wex_kid_page ? objnum : 0);
        t->entries[ei].page = t->npages;
    }
    pdc_free_tmp(pdc, stack);
    pdc_free_tmp(pdc, next);
}

} // namespace

void wex_tree_delete(wex_context *ctx)
{
    wex_tree *t = ctx->tree;
    if (t == NULL)
        return;
    pdc_core *pdc = ctx->pdc;
    pdc_free(pdc, t->pages);
    pdc_free(pdc, t->nodes);
    pdc_free(pdc, t->entries);
    pdc_free(pdc, t->pageof);
    pdc_free(pdc, t->nodeof);
    pdc_free(pdc, t);
    ctx->tree = NULL;
}

const wex_tree *wex_page_tree(wex_context *ctx)
{
    if (ctx->tree != NULL)
        return ctx->tree;
    pdc_core *pdc = ctx->pdc;
    wex_tree *t = (wex_tree *)pdc_calloc(pdc, sizeof *t, "wex_page_tree");
    ctx->tree = t;
    size_t nslots = wex_xref_slots(ctx) > 0 ? (size_t)wex_xref_slots(ctx) : 1;
    t->pageof = (int *)pdc_calloc(pdc, pdc_mul_size(pdc, nslots, sizeof(int), "wex_page_tree"),
                                  "wex_page_tree");
    t->nodeof = (int *)pdc_calloc(pdc, pdc_mul_size(pdc, nslots, sizeof(int), "wex_page_tree"),
                                  "wex_page_tree");
    // the walk's own state is on the temporary list: a raise frees it and drops the tree
    tree_build *b = (tree_build *)pdc_calloc_tmp(pdc, sizeof *b, "wex_page_tree", NULL, NULL);
    b->t = t;
    b->onpath = (unsigned char *)pdc_calloc_tmp(pdc, nslots, "wex_page_tree", NULL, NULL);
    b->budget = 4 * (uint64_t)wex_xref_count(ctx) + 1024;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        wex_goto_root(ctx);
        if (wex_tok_type(ctx) == wex_t_dict_open && wex_dict_find_key(ctx, "Pages"))
        {
            wex_next_token(ctx);
            fileloc root;
            wex_get_fileloc(ctx, &root);
            walk(ctx, b, &root);
        }
    }
    if (pdc_catch_intern(pdc))
    {
        wex_tree_delete(ctx);
        pdc_rethrow(pdc);
        return NULL;
    }
    pdc_free_tmp(pdc, b->onpath);
    pdc_free_tmp(pdc, b);
    wex_get_srcfile(ctx)->pagecount = t->npages;
    return t;
}
