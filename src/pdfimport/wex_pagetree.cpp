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
    pdc_free(pdc, pg->b_loc);
    pdc_free(pdc, pg->thumb_loc);
    pdc_free(pdc, pg->artbox);
    pdc_free(pdc, pg->bleedbox);
    pdc_free(pdc, pg->trimbox);
    pdc_free(pdc, pg->cropbox);
    pdc_free(pdc, pg->cropbox_loc);
    pdc_free(pdc, pg->group_loc);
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
    wex_fileloc_init(&pg->rotate_loc);
    wex_fileloc_init(&pg->contents_loc);
}

void tree_error(wex_context *ctx, int check)
{
    wex_format_error(ctx, "wex_pagetree", check);
}

// Reads a box at the reader; the reader ends just after the value in every case. Errors but
// 1000 are swallowed (and 0 returned).
int read_box(wex_context *ctx, pdc_rectangle *r, fileloc *where)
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
        wex_drop_damage(ctx);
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

// A boxed or numeric attribute that cannot be read: the attribute's bit is set in
// pg->damaged and the reader stands after the value, so that only a page that uses it fails.
void read_rotation(wex_context *ctx, wex_page *pg)
{
    pdc_core *pdc = ctx->pdc;
    wex_get_fileloc(ctx, &pg->rotate_loc);
    volatile int bad = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pg->rotation = quarter_turns(wex_get_number(ctx));
    }
    if (pdc_catch_intern(pdc))
    {
        wex_drop_damage(ctx);
        bad = 1;
    }
    if (bad)
    {
        pg->damaged |= WEX_PG_BIT(wex_pg_rotate);
        pg->rotation = 0;
        wex_set_fileloc(ctx, &pg->rotate_loc);
        wex_skip_object(ctx, NULL);
    }
}

// Skips the /Kids value of a node. The walk that numbered the pages has read the array and
// warned of its damage, so a damaged one only ends the dictionary here: 0 then.
int skip_kids(wex_context *ctx)
{
    pdc_core *pdc = ctx->pdc;
    volatile int ok = 1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        fileloc after;
        wex_deref(ctx, &after);
        if (wex_tok_type(ctx) != wex_t_arr_open)
            wex_token_error(ctx, wex_t_arr_open);
        wex_skip_object(ctx, NULL);
        wex_set_fileloc(ctx, &after);
    }
    if (pdc_catch_intern(pdc))
    {
        wex_drop_damage(ctx);
        ok = 0;
    }
    return ok;
}

// Reads the dictionary of node objnum into pg.
void read_node(wex_context *ctx, wex_page *pg)
{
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
        pg->damaged &= ~WEX_PG_BIT(k);
        switch (k)
        {
        case wex_pg_artbox:
            read_box(ctx, own_rect(ctx, &pg->artbox), NULL);
            break;
        case wex_pg_bleedbox:
            read_box(ctx, own_rect(ctx, &pg->bleedbox), NULL);
            break;
        case wex_pg_trimbox:
            read_box(ctx, own_rect(ctx, &pg->trimbox), NULL);
            break;
        case wex_pg_cropbox:
        {
            // an inherited crop box is replaced; a damaged own one counts as absent
            pdc_rectangle r;
            fileloc where;
            if (read_box(ctx, &r, &where))
            {
                *own_rect(ctx, &pg->cropbox) = r;
                *own_loc(ctx, &pg->cropbox_loc) = where;
            }
            else if (pg->cropbox == NULL)
                pg->present &= ~WEX_PG_BIT(k);
            break;
        }
        case wex_pg_mediabox:
        {
            // the value's position stays for the page that fails on it
            fileloc here;
            wex_get_fileloc(ctx, &here);
            if (!read_box(ctx, &pg->mediabox, NULL))
            {
                pg->damaged |= WEX_PG_BIT(k);
                pg->mediabox = default_media_box;
            }
            pg->mediabox_loc = here;
            break;
        }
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
        case wex_pg_count:
            pg->leaf = 0;
            wex_skip_object(ctx, NULL);
            break;
        case wex_pg_kids:
            pg->leaf = 0;
            if (!skip_kids(ctx))
                return;
            break;
        case wex_pg_rotate:
            read_rotation(ctx, pg);
            break;
        case wex_pg_type:
        {
            int nlen = 0;
            const pdc_byte *name = wex_get_name(ctx, &nlen);
            if (nlen == 5 && memcmp(name, "Pages", 5) == 0)
                pg->leaf = 0;
            else if (nlen != 4 || memcmp(name, "Page", 4) != 0)
                tree_error(ctx, 1);
            break;
        }
        default:
            wex_skip_object(ctx, NULL);
            break;
        }
    }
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

// A page fails on a damaged attribute it uses, its own or inherited: the value is read again
// where it stands, which raises its error there.
void check_damage(wex_context *ctx, const wex_page *pg)
{
    if (pg->damaged & WEX_PG_BIT(wex_pg_mediabox))
    {
        pdc_rectangle r;
        wex_set_fileloc(ctx, &pg->mediabox_loc);
        wex_deref(ctx, NULL);
        wex_get_rect(ctx, &r);
    }
    if (pg->damaged & WEX_PG_BIT(wex_pg_rotate))
    {
        wex_set_fileloc(ctx, &pg->rotate_loc);
        wex_get_number(ctx);
    }
    // a value that reads well the second time is damage all the same
    if (pg->damaged != 0)
        tree_error(ctx, 18);
}

// The record of node or page objnum below parent (null for the root), read when it is new.
wex_page *load_node(wex_context *ctx, wex_page *parent, int objnum)
{
    pdc_core *pdc = ctx->pdc;
    if (objnum < 1 || objnum >= wex_xref_count(ctx))
        tree_error(ctx, 6);
    wex_page *pg = (wex_page *)wex_xref_get_data(ctx, objnum);
    if (pg != NULL && pg->type != 1 && pg->type != 2)
        tree_error(ctx, 2); // an object stream reached as a page-tree node
    if (pg != NULL)
        return pg;
    // hung at once, so that an error while reading leaves nothing unowned
    pg = (wex_page *)pdc_malloc(pdc, sizeof *pg, "wex_page");
    init_page(pg, objnum);
    wex_xref_set_data(ctx, objnum, pg);
    if (parent != NULL)
    {
        pg->parent = parent->objnum;
        pg->rotation = parent->rotation;
        pg->rotate_loc = parent->rotate_loc;
        pg->mediabox = parent->mediabox;
        pg->mediabox_loc = parent->mediabox_loc;
        if (parent->cropbox != NULL)
        {
            pg->cropbox = wex_dup_rectangle(ctx, parent->cropbox);
            pg->cropbox_loc = wex_dup_fileloc(ctx, parent->cropbox_loc);
        }
        pg->resources_loc = parent->resources_loc;
        pg->present = pg->inherited = parent->present & WEX_PG_MASK_INHERIT;
        pg->damaged = parent->damaged & WEX_PG_MASK_INHERIT;
    }
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        read_node(ctx, pg);
        if (pg->leaf)
            check_damage(ctx, pg);
    }
    if (pdc_catch_intern(pdc))
    {
        // an object that is no node, or a page that fails, leaves no record behind
        wex_xref_set_data(ctx, objnum, NULL);
        release_page(ctx, pg);
        pdc_rethrow(pdc);
        return NULL;
    }
    if (!pg->leaf)
    {
        pg->type = 2;
        pg->rtti = &pages_rtti;
        return pg;
    }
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
    return pg;
}

// The record of node `node` of the numbering, with the records of its ancestors: those not
// read yet are read from the top down, so that each inherits from its parent.
wex_page *load_ancestors(wex_context *ctx, const wex_tree *t, int node)
{
    pdc_core *pdc = ctx->pdc;
    int n = 0;
    for (int i = node; i >= 0; i = t->nodes[i].parent, ++n)
    {
        const wex_page *rec = (const wex_page *)wex_xref_get_data(ctx, t->nodes[i].objnum);
        if (rec != NULL && rec->type == 2)
            break;
    }
    // the chain below the first node that has its record, bottom first
    int *chain = NULL;
    if (n > 0)
        chain = (int *)pdc_malloc_tmp(pdc, pdc_mul_size(pdc, (size_t)n, sizeof(int), "wex_find_page"),
                                      "wex_find_page", NULL, NULL);
    int i = node;
    for (int j = 0; j < n; ++j, i = t->nodes[i].parent)
        chain[j] = i;
    wex_page *rec = i >= 0 ? (wex_page *)wex_xref_get_data(ctx, t->nodes[i].objnum) : NULL;
    for (int j = n - 1; j >= 0; --j)
    {
        rec = load_node(ctx, rec, t->nodes[chain[j]].objnum);
        if (rec->leaf)
            tree_error(ctx, 12); // a page the walk took for a node
    }
    wex_free_tmp(pdc, chain);
    return rec;
}

} // namespace

wex_page *wex_find_page(wex_context *ctx, int n)
{
    const wex_tree *t = wex_page_tree(ctx);
    if (n < 1 || n > t->npages)
        return NULL;
    const wex_tree_page *tp = &t->pages[n - 1];
    wex_page *parent = tp->node >= 0 ? load_ancestors(ctx, t, tp->node) : NULL;
    // an entry that is no usable page fails here, each time it is looked up
    wex_set_fileloc(ctx, &t->entries[tp->entry].at);
    if (wex_tok_type(ctx) != wex_t_ref)
        wex_token_error(ctx, wex_t_ref);
    wex_page *pg = load_node(ctx, parent, (int)wex_tok_int64(ctx));
    if (!pg->leaf)
        tree_error(ctx, 9); // a node without kids
    pg->pagenum = n;
    return pg;
}

int wex_pg_number(wex_context *ctx, int objnum)
{
    const wex_tree *t = wex_page_tree(ctx);
    int slot = objnum > 0 && objnum < wex_xref_count(ctx) ? wex_xref_slot(ctx, objnum) : -1;
    if (slot < 0 || t->pageof[slot] == 0)
        return -1;
    return t->pageof[slot];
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

int wex_pg_resources_dict(wex_context *ctx, const wex_page *pg, int warn)
{
    if (!wex_fileloc_valid(&pg->resources_loc))
        return 0;
    wex_set_fileloc(ctx, &pg->resources_loc);
    wex_deref(ctx, NULL);
    if (wex_tok_type(ctx) != wex_t_dict_open)
    {
        if (warn)
            wex_warning(ctx, 4354, NULL, NULL);
        return 0;
    }
    if (warn && wex_dict_get(ctx, "Font") && wex_tok_type(ctx) != wex_t_dict_open)
        wex_warning(ctx, 4354, NULL, NULL);
    return 1;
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

// Writes an intermediate node in place of the generic copier: the pages and nodes of the
// node's first visit in the numbering, without the entries that are none or lead back.
void copy_pages(pdc_output *out, wex_context *ctx, void *rec, int mode)
{
    wex_page *pg = (wex_page *)rec;
    PDC_ASSERT(ctx->pdc, mode == wex_num_hook || mode == wex_num_output);
    const wex_tree *t = wex_page_tree(ctx);
    int slot = wex_xref_slot(ctx, pg->objnum);
    const wex_tree_node *nd = slot >= 0 && t->nodeof[slot] > 0 ? &t->nodes[t->nodeof[slot] - 1] : NULL;
    pdc_printf(out, "<</Type/Pages/Count %d", nd != NULL ? nd->npages : 0);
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
    pdc_puts(out, "/Kids[");
    for (int i = 0; nd != NULL && i < nd->nentries; ++i)
    {
        const wex_tree_kid *e = &t->entries[nd->first + i];
        int objnum = e->kind == wex_kid_page   ? t->pages[e->page - 1].objnum
                     : e->kind == wex_kid_node ? t->nodes[e->node].objnum
                                               : 0;
        if (objnum > 0)
        {
            pdc_putc(out, '\n');
            wex_copy_reference(out, ctx, objnum, 0, mode);
        }
    }
    pdc_puts(out, "]>>");
}

} // namespace
