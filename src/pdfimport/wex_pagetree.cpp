// The page tree of a source document: page n found by walking /Kids lazily, the four
// inheritable attributes resolved, boxes normalised and clipped, page numbers of page
// objects, the display matrix of a page, and intermediate nodes written when they are copied.
#include "pdfimport/wex_import.h"

#include <limits.h>
#include <math.h>
#include <string.h>

#include "output/pdc_output.h"

namespace
{

constexpr const char *pg_names[] = {"ArtBox",  "B",       "BleedBox",  "Contents", "Count",
                                    "CropBox", "Group",   "Kids",      "MediaBox", "Parent",
                                    "PieceInfo", "Resources", "Rotate", "Thumb",  "TrimBox",
                                    "Type"};
constexpr int pg_count = (int)(sizeof pg_names / sizeof pg_names[0]);

constexpr bool names_sorted()
{
    for (int i = 1; i < pg_count; ++i)
    {
        const char *a = pg_names[i - 1], *b = pg_names[i];
        while (*a != 0 && *a == *b)
            ++a, ++b;
        if ((unsigned char)*a >= (unsigned char)*b)
            return false;
    }
    return true;
}
static_assert(names_sorted(), "the keys are found by binary search");
static_assert(pg_count == wex_pg_type + 1);

constexpr pdc_rectangle default_media_box = {0, 0, 612, 792};

constexpr pdc_matrix invrot[4] = {
    {1, 0, 0, 1, 0, 0}, {0, -1, 1, 0, 0, 0}, {-1, 0, 0, -1, 0, 0}, {0, 1, -1, 0, 0, 0}};

int pg_lookup(const pdc_byte *key, int len)
{
    int lo = 0, hi = pg_count - 1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        const char *n = pg_names[mid];
        int nlen = (int)strlen(n);
        int c = memcmp(key, n, (size_t)(len < nlen ? len : nlen));
        if (c == 0)
            c = len - nlen;
        if (c == 0)
            return mid;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

void free_page_parts(wex_context *ctx, wex_page *pg)
{
    pdc_core *pdc = ctx->pdc;
    pdc_free(pdc, pg->kids);
    pdc_free(pdc, pg->b_loc);
    pdc_free(pdc, pg->thumb_loc);
    pdc_free(pdc, pg->artbox);
    pdc_free(pdc, pg->bleedbox);
    pdc_free(pdc, pg->trimbox);
    pdc_free(pdc, pg->cropbox);
    pdc_free(pdc, pg->cropbox_loc);
    pdc_free(pdc, pg->group_loc);
    pg->kids = NULL;
    pg->b_loc = pg->thumb_loc = pg->cropbox_loc = pg->group_loc = NULL;
    pg->artbox = pg->bleedbox = pg->trimbox = pg->cropbox = NULL;
}

void release_page(wex_context *ctx, void *rec)
{
    wex_page *pg = (wex_page *)rec;
    free_page_parts(ctx, pg);
    pdc_free(ctx->pdc, pg);
}

// A page record holds numbers of one output document: a reset of the numbering drops it.
void reset_page(wex_context *ctx, void **slot)
{
    release_page(ctx, *slot);
    *slot = NULL;
}

void copy_pages(pdc_output *out, wex_context *ctx, void *rec, int mode);

const wex_rtti page_rtti = {1, reset_page, release_page, NULL};
const wex_rtti pages_rtti = {2, NULL, release_page, copy_pages};

void init_page(wex_page *pg, int objnum)
{
    memset(pg, 0, sizeof *pg);
    pg->type = 1;
    pg->rtti = &page_rtti;
    pg->objnum = objnum;
    pg->parent = -1;
    pg->leaf = 1;
    pg->xobject = -1;
    pg->structparents = -1;
    wex_fileloc_init(&pg->mediabox_loc);
    wex_fileloc_init(&pg->resources_loc);
    wex_fileloc_init(&pg->kids_cursor);
    wex_fileloc_init(&pg->contents_loc);
}

void tree_error(wex_context *ctx, int check)
{
    wex_format_error(ctx, "wex_pagetree", check);
}

// Reads a box at the reader; the reader ends just after the value in every case. Errors are
// swallowed (and 0 returned) unless `raise` is set.
int read_box(wex_context *ctx, pdc_rectangle *r, fileloc *where, int raise)
{
    pdc_core *pdc = ctx->pdc;
    fileloc after;
    {
        // the position after the value, also for a reference
        fileloc here;
        wex_get_fileloc(ctx, &here);
        if (wex_tok_type(ctx) == wex_t_dict_open || wex_tok_type(ctx) == wex_t_arr_open)
            wex_skip_object(ctx, NULL);
        else
            wex_next_token(ctx);
        wex_get_fileloc(ctx, &after);
        wex_set_fileloc(ctx, &here);
    }
    volatile int ok = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        wex_deref(ctx, NULL);
        if (where != NULL)
            wex_get_fileloc(ctx, where);
        wex_get_rect(ctx, r);
        ok = 1;
    }
    if (pdc_catch_intern(pdc))
    {
        if (raise || pdc_get_errnum(pdc) == 1000)
            pdc_rethrow(pdc);
        pdc_reset_errnum(pdc);
        ok = 0;
    }
    wex_set_fileloc(ctx, &after);
    return ok;
}

void clip_box(pdc_rectangle *box, const pdc_rectangle *media)
{
    pdc_rectangle r;
    r.llx = box->llx > media->llx ? box->llx : media->llx;
    r.lly = box->lly > media->lly ? box->lly : media->lly;
    r.urx = box->urx < media->urx ? box->urx : media->urx;
    r.ury = box->ury < media->ury ? box->ury : media->ury;
    if (r.urx - r.llx < 3 || r.ury - r.lly < 3)
    {
        r.llx = media->llx;
        r.lly = media->lly;
        r.urx = media->llx + 3;
        r.ury = media->lly + 3;
    }
    *box = r;
}

pdc_rectangle *own_rect(wex_context *ctx, pdc_rectangle **slot)
{
    if (*slot == NULL)
        *slot = (pdc_rectangle *)pdc_calloc(ctx->pdc, sizeof **slot, "wex_page");
    return *slot;
}

fileloc *own_loc(wex_context *ctx, fileloc **slot)
{
    if (*slot == NULL)
        *slot = (fileloc *)pdc_calloc(ctx->pdc, sizeof **slot, "wex_page");
    return *slot;
}

// The position of the value at the reader, which is then skipped.
void remember_value(wex_context *ctx, fileloc *loc)
{
    wex_get_fileloc(ctx, loc);
    wex_skip_object(ctx, NULL);
}

int quarter_turns(double rot)
{
    double r = fmod(rot, 360.0);
    if (r < 0)
        r += 360.0;
    int deg = (int)r;
    switch (deg)
    {
    case 90: return 1;
    case 180: return 2;
    case 270: return 3;
    default: return 0;
    }
}

// Reads the dictionary of node objnum into pg. Returns 0 when it is a page other than the
// wanted one (n != 1), which the caller discards; 1 otherwise.
int read_node(wex_context *ctx, wex_page *pg, int n)
{
    pdc_core *pdc = ctx->pdc;
    wex_goto_object(ctx, pg->objnum);
    wex_dict_enter(ctx);
    pg->leaf = 1;
    while (wex_dict_more(ctx))
    {
        int len = 0;
        const pdc_byte *key = wex_tok_bytes(ctx, &len);
        int k = pg_lookup(key, len);
        wex_next_token(ctx);
        if (k < 0 || wex_tok_type(ctx) == wex_t_null)
        {
            wex_skip_object(ctx, NULL);
            continue;
        }
        pg->present |= WEX_PG_BIT(k);
        pg->inherited &= ~WEX_PG_BIT(k);
        switch (k)
        {
        case wex_pg_artbox:
            read_box(ctx, own_rect(ctx, &pg->artbox), NULL, 0);
            break;
        case wex_pg_bleedbox:
            read_box(ctx, own_rect(ctx, &pg->bleedbox), NULL, 0);
            break;
        case wex_pg_trimbox:
            read_box(ctx, own_rect(ctx, &pg->trimbox), NULL, 0);
            break;
        case wex_pg_cropbox:
        {
            // an inherited crop box is replaced; a damaged own one counts as absent
            pdc_rectangle r;
            fileloc where;
            if (read_box(ctx, &r, &where, 0))
            {
                *own_rect(ctx, &pg->cropbox) = r;
                *own_loc(ctx, &pg->cropbox_loc) = where;
            }
            else if (pg->cropbox == NULL)
                pg->present &= ~WEX_PG_BIT(k);
            break;
        }
        case wex_pg_mediabox:
            read_box(ctx, &pg->mediabox, &pg->mediabox_loc, 1);
            break;
        case wex_pg_b:
            remember_value(ctx, own_loc(ctx, &pg->b_loc));
            break;
        case wex_pg_thumb:
            remember_value(ctx, own_loc(ctx, &pg->thumb_loc));
            break;
        case wex_pg_contents:
            remember_value(ctx, &pg->contents_loc);
            break;
        case wex_pg_group:
            remember_value(ctx, own_loc(ctx, &pg->group_loc));
            break;
        case wex_pg_resources:
            remember_value(ctx, &pg->resources_loc);
            break;
        case wex_pg_parent:
            wex_skip_object(ctx, NULL);
            break;
        case wex_pg_count:
        {
            // a count that is no number is checked like a wrong one (-1 cannot be right)
            int type = wex_tok_type(ctx), target = 0;
            if (type == wex_t_ref)
                type = wex_peek_ref(ctx, &target, NULL);
            if (type == wex_t_integer || type == wex_t_real)
                pg->count = wex_get_int(ctx);
            else
            {
                pg->count = -1;
                wex_skip_object(ctx, NULL);
            }
            pg->leaf = 0;
            break;
        }
        case wex_pg_kids:
        {
            fileloc after;
            wex_deref(ctx, &after);
            if (wex_tok_type(ctx) != wex_t_arr_open)
                wex_token_error(ctx, wex_t_arr_open);
            wex_next_token(ctx);
            wex_get_fileloc(ctx, &pg->kids_cursor);
            // an entry that is no reference is a page that fails when it is looked up
            int count = 0;
            while (!wex_at_array_end(ctx))
            {
                ++count;
                wex_skip_object(ctx, NULL);
            }
            pdc_free(pdc, pg->kids);
            pg->kids = NULL;
            pg->nkids = count;
            pg->kids_visited = 0;
            if (count > 0)
                pg->kids = (wex_kid *)pdc_calloc(
                    pdc, pdc_mul_size(pdc, (size_t)count, sizeof(wex_kid), "wex_page"), "wex_page");
            pg->leaf = 0;
            wex_set_fileloc(ctx, &after);
            break;
        }
        case wex_pg_rotate:
            pg->rotation = quarter_turns(wex_get_number(ctx));
            break;
        case wex_pg_type:
        {
            int nlen = 0;
            const pdc_byte *name = wex_get_name(ctx, &nlen);
            if (nlen == 4 && memcmp(name, "Page", 4) == 0)
            {
                if (n != 1)
                    return 0;
            }
            else if (nlen == 5 && memcmp(name, "Pages", 5) == 0)
                pg->leaf = 0;
            else
                tree_error(ctx, 1);
            break;
        }
        default:
            wex_skip_object(ctx, NULL);
            break;
        }
    }
    return 1;
}

void set_page_size(wex_context *ctx, wex_page *pg)
{
    pdc_rectangle vis;
    wex_pg_box(ctx, &vis, pg, wex_box_crop);
    double w = vis.urx - vis.llx, h = vis.ury - vis.lly;
    if (pg->rotation == 1 || pg->rotation == 3)
    {
        double t = w;
        w = h;
        h = t;
    }
    pg->width = w;
    pg->height = h;
}

// Drops the record of a node read for nothing: a new one goes, the stub of page numbering
// (page number stubnum) stays, unread. Does not raise.
void drop_node(wex_context *ctx, wex_page *pg, int stubnum)
{
    int objnum = pg->objnum;
    if (stubnum == 0)
    {
        wex_xref_set_data(ctx, objnum, NULL);
        release_page(ctx, pg);
        return;
    }
    free_page_parts(ctx, pg);
    init_page(pg, objnum);
    pg->stub = 1;
    pg->pagenum = stubnum;
}

// The node record of objnum, read when it is new or a stub. Null (with *count 1) for a page
// that is not the one wanted.
wex_page *load_node(wex_context *ctx, wex_page *parent, int n, int *count, int objnum)
{
    pdc_core *pdc = ctx->pdc;
    wex_page *pg = (wex_page *)wex_xref_get_data(ctx, objnum);
    if (pg != NULL && pg->type != 1 && pg->type != 2)
        tree_error(ctx, 2); // an object stream reached as a page-tree node
    if (pg != NULL && !pg->stub)
        return pg;
    int stubnum = pg != NULL ? pg->pagenum : 0;
    if (pg == NULL)
    {
        // hung at once, so that an error while reading leaves nothing unowned
        pg = (wex_page *)pdc_malloc(pdc, sizeof *pg, "wex_page");
        init_page(pg, objnum);
        pg->stub = 1;
        wex_xref_set_data(ctx, objnum, pg);
    }
    else
    {
        free_page_parts(ctx, pg);
        init_page(pg, objnum);
        pg->stub = 1;
    }
    pg->pagenum = stubnum;
    if (parent != NULL)
    {
        pg->parent = parent->objnum;
        pg->rotation = parent->rotation;
        pg->mediabox = parent->mediabox;
        pg->mediabox_loc = parent->mediabox_loc;
        if (parent->cropbox != NULL)
        {
            pg->cropbox = wex_dup_rectangle(ctx, parent->cropbox);
            pg->cropbox_loc = wex_dup_fileloc(ctx, parent->cropbox_loc);
        }
        pg->resources_loc = parent->resources_loc;
        pg->present = pg->inherited = parent->present & WEX_PG_MASK_INHERIT;
    }
    volatile int wanted = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        wanted = read_node(ctx, pg, n);
    }
    if (pdc_catch_intern(pdc))
    {
        // an object that is no node leaves no record behind; a numbering stub stays unread
        drop_node(ctx, pg, stubnum);
        pdc_rethrow(pdc);
        return NULL;
    }
    if (!wanted || (pg->leaf && n != 1))
    {
        *count = 1;
        drop_node(ctx, pg, stubnum);
        return NULL;
    }
    if (!pg->leaf)
    {
        pg->type = 2;
        pg->rtti = &pages_rtti;
    }
    else
    {
        pg->ninherited = __builtin_popcount(pg->inherited);
        if (!(pg->present & WEX_PG_BIT(wex_pg_mediabox)))
        {
            pg->mediabox = default_media_box;
            pg->present |= WEX_PG_BIT(wex_pg_mediabox);
        }
        if (pg->artbox != NULL)
            clip_box(pg->artbox, &pg->mediabox);
        if (pg->cropbox != NULL)
            clip_box(pg->cropbox, &pg->mediabox);
        if (pg->bleedbox != NULL)
            clip_box(pg->bleedbox, &pg->mediabox);
        if (pg->trimbox != NULL)
            clip_box(pg->trimbox, &pg->mediabox);
        set_page_size(ctx, pg);
    }
    pg->stub = 0;
    return pg;
}

// Levels of the page tree a walk follows: each is an object of the file, so the file's size
// bounds them (a cycle is caught by the busy marks before).
int tree_depth_cap(wex_context *ctx)
{
    int64_t cap = wex_get_srcfile(ctx)->filesize / 16;
    return cap < WEX_MAX_TREE_DEPTH ? WEX_MAX_TREE_DEPTH : cap > INT_MAX / 2 ? INT_MAX / 2 : (int)cap;
}

// The nodes a walk marked busy, on the temporary list, so that a raise can clear them.
struct tree_path
{
    wex_page **nodes;
    int n, cap;
};

void path_push(wex_context *ctx, tree_path *path, wex_page *pg)
{
    if (path->n == path->cap)
    {
        int ncap = path->cap == 0 ? 64 : path->cap * 2;
        wex_page **nodes = (wex_page **)pdc_malloc_tmp(
            ctx->pdc, pdc_mul_size(ctx->pdc, (size_t)ncap, sizeof *nodes, "wex_page_tree"),
            "wex_page_tree", NULL, NULL);
        if (path->n > 0)
        {
            memcpy(nodes, path->nodes, (size_t)path->n * sizeof *nodes);
            pdc_free_tmp(ctx->pdc, path->nodes);
        }
        path->nodes = nodes;
        path->cap = ncap;
    }
    path->nodes[path->n++] = pg;
}

// Clears the busy marks of the nodes on the path and frees it. Does not raise.
void path_clear(wex_context *ctx, tree_path *path)
{
    for (int i = 0; i < path->n; ++i)
        path->nodes[i]->busy = 0;
    if (path->nodes != NULL)
        pdc_free_tmp(ctx->pdc, path->nodes);
    path->nodes = NULL;
    path->n = path->cap = 0;
}

// Whether the value at the reader is a dictionary with a /Kids array, at whose first entry
// the reader then stands.
int has_kids(wex_context *ctx)
{
    if (wex_tok_type(ctx) != wex_t_dict_open || !wex_dict_get(ctx, "Kids") ||
        wex_tok_type(ctx) != wex_t_arr_open)
        return 0;
    wex_next_token(ctx);
    return 1;
}

// Whether the /Kids entry at the reader leads to a node (the reader then at its first kid);
// the position after the entry in *after. An object that cannot be read is no node but a
// page that fails; only a damaged /Kids array itself (and 1000) raises.
int entry_is_node(wex_context *ctx, fileloc *after)
{
    pdc_core *pdc = ctx->pdc;
    if (wex_tok_type(ctx) != wex_t_ref)
    {
        wex_skip_object(ctx, NULL);
        wex_get_fileloc(ctx, after);
        return 0;
    }
    fileloc at;
    wex_get_fileloc(ctx, &at);
    wex_next_token(ctx);
    wex_get_fileloc(ctx, after);
    wex_set_fileloc(ctx, &at);
    volatile int kids = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        wex_deref(ctx, NULL);
        kids = has_kids(ctx);
    }
    if (pdc_catch_intern(pdc))
    {
        if (pdc_get_errnum(pdc) == 1000)
            pdc_rethrow(pdc);
        pdc_reset_errnum(pdc);
        return 0;
    }
    return kids;
}

// The pages below node objnum, counted kid by kid: a kid with /Kids is a node whose pages
// count, any other entry one page (a page, or one that fails when it is looked up). The
// entries read for counts of one source are bounded by a multiple of its objects, so that
// nested or cyclic nodes whose counts cannot be right cost linear time (4302 beyond).
int count_pages(wex_context *ctx, int objnum)
{
    pdc_core *pdc = ctx->pdc;
    int cap = tree_depth_cap(ctx);
    uint64_t budget = 4 * (uint64_t)wex_xref_count(ctx) + 1024;
    fileloc *stack = NULL; // per level, the next entry of its /Kids
    int depth = 0, size = 0;
    int64_t pages = 0;
    wex_goto_object(ctx, objnum);
    int kids = has_kids(ctx);
    while (kids || depth > 0)
    {
        if (kids)
        {
            if (depth >= cap)
                tree_error(ctx, 15);
            if (depth == size)
            {
                int nsize = size == 0 ? 64 : size * 2;
                fileloc *grown = (fileloc *)pdc_malloc_tmp(
                    pdc, pdc_mul_size(pdc, (size_t)nsize, sizeof *grown, "wex_count_pages"),
                    "wex_count_pages", NULL, NULL);
                if (depth > 0)
                {
                    memcpy(grown, stack, (size_t)depth * sizeof *grown);
                    pdc_free_tmp(pdc, stack);
                }
                stack = grown;
                size = nsize;
            }
            wex_get_fileloc(ctx, &stack[depth++]);
            kids = 0;
        }
        wex_set_fileloc(ctx, &stack[depth - 1]);
        if (wex_at_array_end(ctx))
        {
            --depth;
            continue;
        }
        if (++ctx->tree_counted > budget)
            tree_error(ctx, 16);
        kids = entry_is_node(ctx, &stack[depth - 1]);
        if (!kids)
            ++pages;
    }
    if (stack != NULL)
        pdc_free_tmp(pdc, stack);
    return pages > INT_MAX ? INT_MAX : (int)pages;
}

// Node objnum read and checked as the holder of page n (1-based) below parent: the page, a
// node whose kids hold page n, or null when it holds fewer pages; *count its page count.
wex_page *tree_step(wex_context *ctx, wex_page *parent, int n, int *count, int objnum)
{
    PDC_ASSERT(ctx->pdc, n >= 1);
    if (objnum < 1 || objnum >= wex_xref_count(ctx))
        tree_error(ctx, 6);
    wex_page *pg = load_node(ctx, parent, n, count, objnum);
    if (pg == NULL)
        return NULL;
    if (pg->leaf)
    {
        // a page reached at two places of the tree
        if (n != 1)
            tree_error(ctx, 7);
        *count = 1;
        return pg;
    }
    if (pg->busy)
        tree_error(ctx, 8); // the node contains itself
    if (!(pg->present & WEX_PG_BIT(wex_pg_kids)))
        tree_error(ctx, 9);
    if (!pg->count_checked)
    {
        // a count below the number of kids (each holds a page, as a rule), beyond the
        // objects of the file (each page is one), or missing, is replaced by the pages the
        // kids hold
        if (!(pg->present & WEX_PG_BIT(wex_pg_count)) || pg->count < pg->nkids ||
            pg->count >= wex_xref_count(ctx) || (pg->nkids == 0 && pg->count != 0))
        {
            pg->count = count_pages(ctx, pg->objnum);
            if (parent == NULL)
                wex_get_srcfile(ctx)->pagecount = pg->count;
        }
        pg->count_checked = 1;
    }
    *count = pg->count;
    if (pg->count < n)
        return NULL;
    return pg;
}

// The /Kids entry at the reader read as the holder of page n below parent, as tree_step
// reads a node. An entry that is no usable page or node gives null and *failed 1 with its
// error pending (not reset; raised again for 1000), and counts as one page.
wex_page *entry_step(wex_context *ctx, wex_page *parent, int n, int *count, int *failed)
{
    pdc_core *pdc = ctx->pdc;
    wex_page *volatile pg = NULL;
    *failed = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        if (wex_tok_type(ctx) != wex_t_ref)
            wex_token_error(ctx, wex_t_ref);
        pg = tree_step(ctx, parent, n, count, (int)wex_tok_int64(ctx));
    }
    if (pdc_catch_intern(pdc))
    {
        if (pdc_get_errnum(pdc) == 1000)
        {
            pdc_rethrow(pdc);
            return NULL;
        }
        *failed = 1;
        *count = 1;
        return NULL;
    }
    return pg;
}

// Page n below node objnum, walked level by level: at each node the kid that holds page n is
// found (reading the counts of the kids before it once) and the walk goes down into it. A
// bad entry keeps its place as a page that fails each time it is looked up, so the pages
// after it keep their numbers.
wex_page *get_page(wex_context *ctx, int n, int objnum, tree_path *path)
{
    pdc_core *pdc = ctx->pdc;
    int count = 0, cap = tree_depth_cap(ctx);
    wex_page *pg = tree_step(ctx, NULL, n, &count, objnum);
    for (int depth = 0; pg != NULL && !pg->leaf; ++depth)
    {
        if (depth >= cap)
            tree_error(ctx, 5);
        pg->busy = 1;
        path_push(ctx, path, pg);
        wex_page *next = NULL;
        int i = 0, failed = 0;
        for (; i < pg->kids_visited; ++i)
        {
            wex_kid *kid = &pg->kids[i];
            if (kid->pagecount >= n)
            {
                int c = 0;
                wex_set_fileloc(ctx, &kid->at);
                next = entry_step(ctx, pg, n, &c, &failed);
                if (failed)
                {
                    pdc_rethrow(pdc);
                    return NULL;
                }
                if (next == NULL)
                    tree_error(ctx, 3);
                break;
            }
            n -= kid->pagecount;
        }
        while (next == NULL && pg->kids_visited < pg->nkids)
        {
            wex_set_fileloc(ctx, &pg->kids_cursor);
            if (wex_at_array_end(ctx))
                tree_error(ctx, 17); // fewer entries than when the node was read
            wex_kid *kid = &pg->kids[pg->kids_visited];
            wex_get_fileloc(ctx, &kid->at);
            kid->objnum = wex_tok_type(ctx) == wex_t_ref ? (int)wex_tok_int64(ctx) : 0;
            wex_skip_object(ctx, NULL);
            wex_get_fileloc(ctx, &pg->kids_cursor);
            wex_set_fileloc(ctx, &kid->at);
            int c = 0;
            next = entry_step(ctx, pg, n, &c, &failed);
            kid->pagecount = c;
            kid->bad = failed;
            ++pg->kids_visited;
            if (failed)
            {
                if (n == 1)
                {
                    pdc_rethrow(pdc);
                    return NULL;
                }
                pdc_reset_errnum(pdc);
            }
            if (next == NULL)
                n -= c;
        }
        if (next == NULL)
            tree_error(ctx, 4);
        pg = next;
    }
    return pg;
}

int root_pages(wex_context *ctx)
{
    wex_goto_root(ctx);
    if (wex_tok_type(ctx) != wex_t_dict_open || !wex_dict_find_key(ctx, "Pages"))
        return -1;
    wex_next_token(ctx);
    if (wex_tok_type(ctx) != wex_t_ref)
        wex_token_error(ctx, wex_t_ref);
    return (int)wex_tok_int64(ctx);
}

// A node of the numbering walk: where its next kid is and its busy mark, a temporary stub
// when the node had no record.
struct num_frame
{
    fileloc next;
    wex_page *mark;
    int temp;
};

struct num_stack
{
    num_frame *f;
    int n, cap;
};

// Ends the node on top: its mark cleared, a temporary stub dropped. Does not raise.
void num_pop(wex_context *ctx, num_stack *st)
{
    num_frame *f = &st->f[--st->n];
    f->mark->busy = 0;
    if (f->temp)
    {
        wex_xref_set_data(ctx, f->mark->objnum, NULL);
        release_page(ctx, f->mark);
    }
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
        const pdc_byte *name =
            wex_tok_type(ctx) == wex_t_name ? wex_tok_bytes(ctx, &len) : NULL;
        ok = name != NULL && ((len == 4 && memcmp(name, "Page", 4) == 0) ||
                              (len == 5 && memcmp(name, "Pages", 5) == 0));
    }
    wex_set_fileloc(ctx, &dict);
    return ok;
}

// The node or page at the reader: a node goes on the stack, a page gets number n. The next
// number.
int number_node(wex_context *ctx, int n, num_stack *st, int cap)
{
    pdc_core *pdc = ctx->pdc;
    wex_deref(ctx, NULL);
    int objnum = wex_cur_objid(ctx);
    if (wex_tok_type(ctx) != wex_t_dict_open || !page_or_node(ctx))
        return n + 1; // no page or node: a page that fails when it is looked up
    if (wex_dict_find_key(ctx, "Kids"))
    {
        if (st->n >= cap)
            tree_error(ctx, 10);
        wex_page *rec = (wex_page *)wex_xref_get_data(ctx, objnum);
        if (rec != NULL && rec->type == 2 && rec->busy)
            return n + 1; // a node inside itself: a page that fails, as its lookup does
        if (rec != NULL && rec->type == 1)
            tree_error(ctx, 12);
        if (st->n == st->cap)
        {
            int ncap = st->cap == 0 ? 64 : st->cap * 2;
            num_frame *f = (num_frame *)pdc_malloc_tmp(
                pdc, pdc_mul_size(pdc, (size_t)ncap, sizeof *f, "wex_pg_loadnums"), "wex_pg_loadnums",
                NULL, NULL);
            if (st->n > 0)
            {
                memcpy(f, st->f, (size_t)st->n * sizeof *f);
                pdc_free_tmp(pdc, st->f);
            }
            st->f = f;
            st->cap = ncap;
        }
        num_frame *f = &st->f[st->n];
        f->mark = rec;
        f->temp = rec == NULL;
        // a node without a record is marked through a temporary stub
        if (f->temp)
        {
            wex_page *mark = (wex_page *)pdc_malloc(pdc, sizeof *mark, "wex_page");
            init_page(mark, objnum);
            mark->type = 2;
            mark->rtti = &pages_rtti;
            mark->stub = 1;
            wex_xref_set_data(ctx, objnum, mark);
            f->mark = mark;
        }
        f->mark->busy = 1;
        ++st->n;
        wex_next_token(ctx);
        wex_deref(ctx, NULL);
        if (wex_tok_type(ctx) != wex_t_arr_open)
            wex_token_error(ctx, wex_t_arr_open);
        wex_next_token(ctx);
        wex_get_fileloc(ctx, &f->next);
        return n;
    }
    wex_page *pg = (wex_page *)wex_xref_get_data(ctx, objnum);
    if (pg == NULL)
    {
        pg = (wex_page *)pdc_malloc(pdc, sizeof *pg, "wex_page");
        init_page(pg, objnum);
        pg->stub = 1;
        pg->pagenum = n;
        wex_xref_set_data(ctx, objnum, pg);
    }
    else if (pg->type != 1 || (pg->pagenum != 0 && pg->pagenum != n))
        tree_error(ctx, 13); // a page reached twice
    else
        pg->pagenum = n;
    return n + 1;
}

// Numbers the pages below the node at the reader from n on, kid after kid; the next number.
// An unvisited stub of a page-tree node is read as a node again later.
int loadnums(wex_context *ctx, int n, num_stack *st)
{
    int cap = tree_depth_cap(ctx);
    n = number_node(ctx, n, st, cap);
    while (st->n > 0)
    {
        num_frame *f = &st->f[st->n - 1];
        wex_set_fileloc(ctx, &f->next);
        if (wex_tok_type(ctx) == wex_t_arr_close)
        {
            num_pop(ctx, st);
            continue;
        }
        if (wex_tok_type(ctx) != wex_t_ref)
        {
            // a page that fails when it is looked up keeps its number
            wex_skip_object(ctx, NULL);
            wex_get_fileloc(ctx, &f->next);
            ++n;
            continue;
        }
        wex_deref(ctx, &f->next);
        n = number_node(ctx, n, st, cap);
    }
    return n;
}

} // namespace

wex_page *wex_find_page(wex_context *ctx, int n)
{
    pdc_core *pdc = ctx->pdc;
    int pages = root_pages(ctx);
    if (pages < 0)
        return NULL;
    wex_page *volatile found = NULL;
    // on the temporary list, so that the handler sees what the walk marked
    tree_path *path = (tree_path *)pdc_calloc_tmp(pdc, sizeof *path, "wex_find_page", NULL, NULL);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        found = get_page(ctx, n, pages, path);
    }
    if (pdc_catch_intern(pdc))
    {
        path_clear(ctx, path);
        pdc_free_tmp(pdc, path);
        pdc_rethrow(pdc);
    }
    path_clear(ctx, path);
    pdc_free_tmp(pdc, path);
    if (found != NULL)
        found->pagenum = n;
    return found;
}

int wex_pg_loadnums(wex_context *ctx, int n)
{
    pdc_core *pdc = ctx->pdc;
    volatile int next = n;
    num_stack *st = (num_stack *)pdc_calloc_tmp(pdc, sizeof *st, "wex_pg_loadnums", NULL, NULL);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        next = loadnums(ctx, n, st);
    }
    if (pdc_catch_intern(pdc))
    {
        // the marks are cleared; temporary stubs stay hung on their entries
        for (int i = 0; i < st->n; ++i)
            st->f[i].mark->busy = 0;
        if (st->f != NULL)
            pdc_free_tmp(pdc, st->f);
        pdc_free_tmp(pdc, st);
        pdc_rethrow(pdc);
    }
    if (st->f != NULL)
        pdc_free_tmp(pdc, st->f);
    pdc_free_tmp(pdc, st);
    return next;
}

int wex_pg_number(wex_context *ctx, int objnum)
{
    if (!ctx->pages_numbered)
    {
        int pages = root_pages(ctx);
        if (pages > 0)
        {
            wex_goto_object(ctx, pages);
            wex_pg_loadnums(ctx, 1);
        }
        ctx->pages_numbered = 1;
    }
    if (objnum < 1 || objnum >= wex_xref_count(ctx))
        return -1;
    const wex_page *pg = (const wex_page *)wex_xref_get_data(ctx, objnum);
    if (pg == NULL || pg->type != 1 || pg->pagenum == 0)
        return -1;
    return pg->pagenum;
}

int wex_pg_box(wex_context *ctx, pdc_rectangle *r, const wex_page *pg, int code)
{
    switch (code)
    {
    case wex_box_art:
    case wex_box_bleed:
    case wex_box_trim:
    {
        const pdc_rectangle *b = code == wex_box_art     ? pg->artbox
                                 : code == wex_box_bleed ? pg->bleedbox
                                                         : pg->trimbox;
        if (b != NULL)
        {
            *r = *b;
            return 1;
        }
        *r = pg->cropbox != NULL ? *pg->cropbox : pg->mediabox;
        return 0;
    }
    case wex_box_crop:
        if (pg->cropbox != NULL)
        {
            *r = *pg->cropbox;
            return 1;
        }
        *r = pg->mediabox;
        return 0;
    case wex_box_media:
        *r = pg->mediabox;
        return 1;
    case wex_box_visible:
        *r = pg->cropbox != NULL ? *pg->cropbox : pg->mediabox;
        return 0;
    default:
        PDC_ASSERT(ctx->pdc, 0);
        return 0;
    }
}

void wex_pg_matrix(wex_context *ctx, pdc_matrix *m, const wex_page *pg, int code,
                   pdc_rectangle *box, int extra)
{
    long r = 90L * pg->rotation + extra;
    if (r < 0)
        r += 360L * ((-r + 359) / 360);
    r %= 360;
    pdc_rectangle b;
    if (box == NULL)
        wex_pg_box(ctx, &b, pg, code);
    else
    {
        if (r == 90 || r == 270)
        {
            double t = box->llx;
            box->llx = box->lly;
            box->lly = t;
            t = box->urx;
            box->urx = box->ury;
            box->ury = t;
        }
        b = *box;
    }
    pdc_translation_matrix(-b.llx, -b.lly, m);
    if (r == 0)
        return;
    double w = b.urx - b.llx, h = b.ury - b.lly;
    long q = r / 90;
    if (q > 3)
        tree_error(ctx, 14);
    pdc_matrix t = *m;
    pdc_multiply_matrix3(m, &t, &invrot[q]);
    if (r == 90)
        m->f += w;
    else if (r == 180)
    {
        m->e += w;
        m->f += h;
    }
    else if (r == 270)
        m->e += h;
}

int wex_pg_rotation(const wex_page *pg)
{
    return 90 * pg->rotation;
}

pdc_rectangle *wex_dup_rectangle(wex_context *ctx, const pdc_rectangle *r)
{
    if (r == NULL)
        return NULL;
    pdc_rectangle *c = (pdc_rectangle *)pdc_malloc(ctx->pdc, sizeof *c, "wex_dup_rectangle");
    *c = *r;
    return c;
}

fileloc *wex_dup_fileloc(wex_context *ctx, const fileloc *loc)
{
    if (loc == NULL)
        return NULL;
    fileloc *c = (fileloc *)pdc_malloc(ctx->pdc, sizeof *c, "wex_dup_fileloc");
    *c = *loc;
    return c;
}

namespace
{

// Writes an intermediate node in place of the generic copier.
void copy_pages(pdc_output *out, wex_context *ctx, void *rec, int mode)
{
    wex_page *pg = (wex_page *)rec;
    PDC_ASSERT(ctx->pdc, mode == wex_num_hook || mode == wex_num_output);
    pdc_printf(out, "<</Type/Pages/Count %d", pg->count);
    if (mode == wex_num_output && (pg->present & WEX_PG_MASK_INHERIT & ~pg->inherited))
    {
        wex_goto_object(ctx, pg->objnum);
        wex_dict_enter(ctx);
        while (wex_dict_more(ctx))
        {
            int len = 0;
            const pdc_byte *key = wex_tok_bytes(ctx, &len);
            int k = pg_lookup(key, len);
            wex_next_token(ctx);
            if (wex_tok_type(ctx) != wex_t_null && k >= 0 && (WEX_PG_BIT(k) & WEX_PG_MASK_INHERIT))
            {
                pdc_putc(out, '/');
                pdc_puts(out, pg_names[k]);
                wex_copy_value(out, ctx, mode, wex_cf_space);
            }
            else
                wex_skip_object(ctx, NULL);
        }
    }
    if (pg->parent > 0)
    {
        pdc_puts(out, "/Parent ");
        wex_copy_reference(out, ctx, pg->parent, 0, mode);
    }
    // entries that are no page or node stay behind
    pdc_puts(out, "/Kids[");
    for (int i = 0; i < pg->kids_visited; ++i)
        if (!pg->kids[i].bad)
        {
            pdc_putc(out, '\n');
            wex_copy_reference(out, ctx, pg->kids[i].objnum, 0, mode);
        }
    if (pg->kids_visited < pg->nkids)
    {
        wex_set_fileloc(ctx, &pg->kids_cursor);
        while (!wex_at_array_end(ctx))
        {
            if (wex_tok_type(ctx) != wex_t_ref)
            {
                wex_skip_object(ctx, NULL);
                continue;
            }
            pdc_putc(out, '\n');
            wex_copy_reference(out, ctx, (int)wex_tok_int64(ctx), 0, mode);
            wex_next_token(ctx);
        }
    }
    pdc_puts(out, "]>>");
}

} // namespace
