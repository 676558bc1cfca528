// Linearization: the objects of a written document are classified by the pages and document
// entries that use them, renumbered so that every section holds consecutive numbers, and
// written in the order first page, other pages, shared objects, rest, with a primary hint
// stream and the two cross-reference sections. The parts are collected in raw outputs (the
// bulk in a temporary file or in memory), the three fixed places near the start are filled in
// memory, and only the finished file reaches the destination.
#include "pdfimport/wex_linearize.h"

#include <string.h>

#include <algorithm>

#include "output/pdc_output.h"

namespace
{

// Users of an object, in the terms a checking reader uses for the hint tables.
enum
{
    k_page,
    k_opendoc,  // /ViewerPreferences, /PageMode, /Threads, /OpenAction, /AcroForm
    k_outlines, // /Outlines
    k_other,    // any other catalog or trailer entry
    k_thumb,
    k_names,     // /Dests and /Names, users like k_other
    k_labels,    // /PageLabels, users like k_other
    k_threadinfo // the /I of a thread: no user of its own, only marks the group
};

// Document-level groups with a generic hint table of their own.
enum
{
    g_threads = 1,
    g_names = 2,
    g_labels = 4
};

// Sections of the linearized file.
enum
{
    lc_none,
    lc_root,
    lc_outlines,
    lc_opendoc,
    lc_fp_private,
    lc_fp_shared,
    lc_op_private,
    lc_op_shared,
    lc_thumb,
    lc_other
};

struct lin_obj
{
    int nusers;
    int page0, otherpages, lastpage;
    int others, opendoc, outlines, thumbs;
    int lastwalk;
    int kids, nkids; // what a scan of it pushed, in the kid pool; kids -1 before its first scan
    int lastthumb;  // page of the last thumbnail walk that reached it
    int groups;     // g_ bits of the group walks that reached it
    int groupusers; // the walks among `others` that were group walks
    int cls;
    int newnum;
    int sharedid;
    int ispage;
    int64_t length;
};

struct lin_pg
{
    int objnum;
    wex_page *pg;
    int ustart, nuses; // the objects the page uses, in the use pool
    int ostart, nown;  // its own objects (other pages), in the own pool
    int64_t length;
};

// A growable list of ints on the core's heap.
struct int_list
{
    int *v;
    int n, cap;
};

// A thumbnail with an entry in the thumbnail hint table: its image and the objects only it
// uses, written one after the other.
struct lin_thumb
{
    int page; // 0-based
    int image;
    int start, count; // its objects in the thumbnail pool, image first
    int64_t length;
};

} // namespace

struct wex_lin
{
    pdc_core *pdc;
    wex_context *ctx;
    int compatibility;
    pdc_output *crypt;
    FILE *tempfp;
    int optimize;

    int size; // the source's object numbers: 0 .. size - 1
    // One record per object present, not per number: a small file can claim huge numbers.
    int nobjs;
    int *nums;     // the numbers present, ascending
    lin_obj *objs; // the record of nums[i]
    int *index;    // the record of each number below ndirect, -1 for none; above, a search
    int ndirect;
    int64_t *offsets; // per new number
    int noffsets;
    int lastnum;
    int walkid;
    int *stack;
    int nstack, capstack;

    int npages;
    lin_pg *pages;
    int_list uses;
    int_list own;
    int_list catlist, fplist, shared, rest;
    lin_thumb *thumbs;
    int nthumbs;
    int_list thumbpool;   // the objects of the thumbnails, one thumbnail after the other
    int_list thumbshared; // objects used by several thumbnails and nothing else
    int_list groupobjs[3]; // the generic groups written as one run each: threads, names, labels
    int_list scratch;
    // The objects each scanned object refers to, in the order its scan met them: a walk that
    // reaches it again pushes them without reading it once more (fonts and their widths are
    // reached from every page).
    int_list kidpool;
    int recording; // push_ref adds to the kid pool
    int useoutlines;
    int rootnum, outlinesnum, infonum;
    int L, encryptnum, hintlennum, hintnum;
    int newinfo; // an empty information dictionary for a source without one
    int64_t newinfolen;
    int64_t fp_end;

    pdc_output *A, *T, *H, *M;
};

namespace
{

void list_add(pdc_core *pdc, int_list *l, int v)
{
    pdc_grow(pdc, &l->v, &l->cap, (size_t)l->n + 1, "wex_lin");
    l->v[l->n++] = v;
}

void list_free(pdc_core *pdc, int_list *l)
{
    pdc_free(pdc, l->v);
    memset(l, 0, sizeof *l);
}

void lin_error(wex_lin *lin, int check)
{
    wex_format_error(lin->ctx, "wex_linearize", check);
}

// The record of object n, -1 when the source has no such object.
int obj_index(const wex_lin *lin, int n)
{
    if (n < 0)
        return -1;
    if (n < lin->ndirect)
        return lin->index[n];
    const int *first = lin->nums, *end = lin->nums + lin->nobjs;
    const int *at = std::lower_bound(first, end, n);
    return at != end && *at == n ? (int)(at - first) : -1;
}

int valid_obj(const wex_lin *lin, int n)
{
    return obj_index(lin, n) >= 0;
}

// The record of object n, which the source has.
lin_obj *obj(const wex_lin *lin, int n)
{
    return &lin->objs[obj_index(lin, n)];
}

struct num_range
{
    const int *b, *e;
    const int *begin() const { return b; }
    const int *end() const { return e; }
};

// The numbers of the objects present, ascending.
num_range present(const wex_lin *lin)
{
    return {lin->nums, lin->nums + lin->nobjs};
}

void push(wex_lin *lin, int n)
{
    pdc_grow(lin->pdc, &lin->stack, &lin->capstack, (size_t)lin->nstack + 1, "wex_lin");
    lin->stack[lin->nstack++] = n;
}

int key_is(wex_context *ctx, const char *key)
{
    int len = 0;
    const pdc_byte *b = wex_tok_bytes(ctx, &len);
    return (size_t)len == strlen(key) && memcmp(b, key, (size_t)len) == 0;
}

// Pushes a referenced object onto the walk's stack. Integers in objects of their own are no
// objects of the linearized file (the copier writes the number), nor are other pages entered.
void push_ref(void *data, int n)
{
    wex_lin *lin = (wex_lin *)data;
    if (valid_obj(lin, n) && !obj(lin, n)->ispage)
    {
        push(lin, n);
        if (lin->recording)
            list_add(lin->pdc, &lin->kidpool, n);
    }
}

void scan_value(wex_lin *lin, int pagetop)
{
    wex_visit_refs(lin->ctx, push_ref, lin, 1, pagetop);
}

void note_user(wex_lin *lin, int n, int kind, int page)
{
    lin_obj *o = obj(lin, n);
    if (kind == k_threadinfo)
    {
        o->groups |= g_threads;
        return;
    }
    ++o->nusers;
    switch (kind)
    {
    case k_page:
        if (page == 0)
            o->page0 = 1;
        else
        {
            ++o->otherpages;
            o->lastpage = page;
        }
        list_add(lin->pdc, &lin->uses, n);
        ++lin->pages[page].nuses;
        break;
    case k_opendoc:
        o->opendoc = 1;
        break;
    case k_outlines:
        o->outlines = 1;
        break;
    case k_thumb:
        ++o->thumbs;
        o->lastthumb = page;
        break;
    case k_names:
    case k_labels:
        o->groups |= kind == k_names ? g_names : g_labels;
        ++o->groupusers;
        ++o->others;
        break;
    default:
        ++o->others;
        break;
    }
}

// One user's walk: every object reached from the start (an object number, or the value at
// `loc` when top is 0; `extra` a further value of the same user), each once, through an
// explicit stack.
void walk(wex_lin *lin, int kind, int page, int top, const fileloc *loc, const fileloc *extra)
{
    wex_context *ctx = lin->ctx;
    int wid = ++lin->walkid;
    lin->nstack = 0;
    if (top > 0)
        push(lin, top);
    else
    {
        wex_set_fileloc(ctx, loc);
        scan_value(lin, 0);
    }
    for (int round = 0; round < 2; ++round)
    {
        if (round == 1)
        {
            if (extra == NULL)
                break;
            wex_set_fileloc(ctx, extra);
            scan_value(lin, 0);
        }
        while (lin->nstack > 0)
        {
            int n = lin->stack[--lin->nstack];
            lin_obj *o = obj(lin, n);
            if (o->lastwalk == wid)
                continue;
            o->lastwalk = wid;
            note_user(lin, n, kind, page);
            // a page's own scan leaves out its parent and thumbnail: it is not kept
            int pagetop = n == top && kind == k_page;
            if (o->kids >= 0 && !pagetop)
            {
                for (int k = 0; k < o->nkids; ++k)
                    push(lin, lin->kidpool.v[o->kids + k]);
                continue;
            }
            int start = lin->kidpool.n;
            lin->recording = !pagetop;
            wex_goto_object(ctx, n);
            scan_value(lin, pagetop);
            lin->recording = 0;
            if (!pagetop)
            {
                o->kids = start;
                o->nkids = lin->kidpool.n - start;
            }
        }
    }
}

int name_value_is(wex_context *ctx, const char *path, const char *name)
{
    return wex_goto_path(ctx, path) && wex_tok_type(ctx) == wex_t_name &&
           strcmp(wex_tok_string(ctx), name) == 0;
}

// Marks what the information dictionaries of the threads reach: the objects of the
// thread-information group.
void mark_thread_info(wex_lin *lin)
{
    wex_context *ctx = lin->ctx;
    pdc_core *pdc = lin->pdc;
    if (!wex_goto_path(ctx, "/Root/Threads") || wex_tok_type(ctx) != wex_t_arr_open)
        return;
    // temporary memory: the reader can raise on a damaged thread
    int *threads = NULL;
    int nthreads = 0, cap = 0;
    wex_next_token(ctx);
    while (wex_tok_type(ctx) != wex_t_arr_close && wex_tok_type(ctx) != wex_t_eod)
    {
        if (wex_tok_type(ctx) == wex_t_ref && valid_obj(lin, (int)wex_tok_int64(ctx)))
        {
            pdc_grow(pdc, &threads, &cap, (size_t)nthreads + 1, "wex_lin", true);
            threads[nthreads++] = (int)wex_tok_int64(ctx);
        }
        wex_skip_object(ctx, NULL);
    }
    fileloc *infos = (fileloc *)pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t)(nthreads > 0 ? nthreads : 1), sizeof(fileloc), "wex_lin"), "wex_lin",
        NULL, NULL);
    int ninfos = 0;
    for (int i = 0; i < nthreads; ++i)
    {
        wex_goto_object(ctx, threads[i]);
        if (wex_tok_type(ctx) != wex_t_dict_open || !wex_dict_find_key(ctx, "I"))
            continue;
        wex_next_token(ctx);
        wex_get_fileloc(ctx, &infos[ninfos++]);
    }
    wex_free_tmp(pdc, threads);
    for (int i = 0; i < ninfos; ++i)
        walk(lin, k_threadinfo, 0, 0, &infos[i], NULL);
    wex_free_tmp(pdc, infos);
}

void classify(wex_lin *lin)
{
    wex_context *ctx = lin->ctx;
    pdc_core *pdc = lin->pdc;

    // pages first: a walk never enters another page
    lin->pages = (lin_pg *)pdc_calloc(
        pdc, pdc_mul_size(pdc, (size_t)(lin->npages > 0 ? lin->npages : 1), sizeof(lin_pg), "wex_lin"),
        "wex_lin");
    for (int i = 0; i < lin->npages; ++i)
    {
        wex_page *pg = wex_find_page(ctx, i + 1);
        if (pg == NULL)
            wex_bad_page_error(ctx, i + 1);
        if (!valid_obj(lin, pg->objnum) || obj(lin, pg->objnum)->ispage)
            lin_error(lin, 2);
        lin->pages[i].objnum = pg->objnum;
        lin->pages[i].pg = pg;
        obj(lin, pg->objnum)->ispage = 1;
    }
    for (int i = 0; i < lin->npages; ++i)
    {
        lin_pg *lp = &lin->pages[i];
        lp->ustart = lin->uses.n;
        // inherited resources are written into the page: they are the page's
        int inherits = wex_fileloc_valid(&lp->pg->resources_loc) &&
                       (lp->pg->inherited & WEX_PG_BIT(wex_pg_resources));
        walk(lin, k_page, i, lp->objnum, NULL, inherits ? &lp->pg->resources_loc : NULL);
    }
    for (int i = 0; i < lin->npages; ++i)
        if (lin->pages[i].pg->thumb_loc != NULL)
            walk(lin, k_thumb, i, 0, lin->pages[i].pg->thumb_loc, NULL);

    // the catalog and its entries
    wex_goto_trailer(ctx);
    if (!wex_dict_find_key(ctx, "Root"))
        lin_error(lin, 3);
    wex_next_token(ctx);
    if (wex_tok_type(ctx) != wex_t_ref)
        wex_token_error(ctx, wex_t_ref);
    lin->rootnum = (int)wex_tok_int64(ctx);
    if (!valid_obj(lin, lin->rootnum))
        lin_error(lin, 4);
    obj(lin, lin->rootnum)->lastwalk = ++lin->walkid;
    ++obj(lin, lin->rootnum)->nusers;
    lin->useoutlines = name_value_is(ctx, "/Root/PageMode", "UseOutlines");
    lin->outlinesnum = 0;

    static const char *const opendoc_keys[] = {"ViewerPreferences", "PageMode", "Threads",
                                               "OpenAction", "AcroForm"};
    wex_goto_object(ctx, lin->rootnum);
    wex_dict_enter(ctx);
    // entry positions first: the walks move the reader
    fileloc *vals = NULL;
    int *kinds = NULL;
    int nvals = 0, capvals = 0, capkinds = 0;
    while (wex_dict_more(ctx))
    {
        int kind = k_other;
        for (const char *k : opendoc_keys)
            if (key_is(ctx, k))
                kind = k_opendoc;
        if (key_is(ctx, "Outlines"))
            kind = k_outlines;
        if (key_is(ctx, "Dests") || key_is(ctx, "Names"))
            kind = k_names;
        if (key_is(ctx, "PageLabels"))
            kind = k_labels;
        wex_next_token(ctx);
        if (kind == k_outlines && wex_tok_type(ctx) == wex_t_ref && valid_obj(lin, (int)wex_tok_int64(ctx)))
            lin->outlinesnum = (int)wex_tok_int64(ctx);
        pdc_grow(pdc, &vals, &capvals, (size_t)nvals + 1, "wex_lin", true);
        pdc_grow(pdc, &kinds, &capkinds, (size_t)nvals + 1, "wex_lin", true);
        wex_get_fileloc(ctx, &vals[nvals]);
        kinds[nvals++] = kind;
        wex_skip_object(ctx, NULL);
    }
    for (int i = 0; i < nvals; ++i)
        walk(lin, kinds[i], 0, 0, &vals[i], NULL);
    wex_free_tmp(pdc, vals);
    wex_free_tmp(pdc, kinds);
    mark_thread_info(lin);

    // the document information
    lin->infonum = 0;
    wex_goto_trailer(ctx);
    if (wex_dict_find_key(ctx, "Info"))
    {
        wex_next_token(ctx);
        if (wex_tok_type(ctx) == wex_t_ref && valid_obj(lin, (int)wex_tok_int64(ctx)))
        {
            lin->infonum = (int)wex_tok_int64(ctx);
            walk(lin, k_other, 0, lin->infonum, NULL, NULL);
        }
    }

    // sections, with the same precedence a checking reader applies
    for (int n : present(lin))
    {
        lin_obj *o = obj(lin, n);
        if (n == lin->rootnum)
            o->cls = lc_root;
        else if (o->nusers == 0)
            o->cls = lc_none;
        else if (o->outlines)
            o->cls = lc_outlines;
        else if (o->opendoc)
            o->cls = lc_opendoc;
        else if (o->page0 && o->others == 0 && o->otherpages == 0 && o->thumbs == 0)
            o->cls = lc_fp_private;
        else if (o->page0)
            o->cls = lc_fp_shared;
        else if (o->otherpages == 1 && o->others == 0 && o->thumbs == 0)
            o->cls = lc_op_private;
        else if (o->otherpages > 1)
            o->cls = lc_op_shared;
        else if (o->thumbs > 0 && o->others == 0)
            o->cls = lc_thumb;
        else
            o->cls = lc_other;
    }
    if (lin->npages > 0 && obj(lin, lin->pages[0].objnum)->cls != lc_fp_private)
        lin_error(lin, 5);
}

// The thumbnails with an entry in the thumbnail hint table: those whose image no page, no
// other thumbnail and no document entry uses. Each one's image, then the objects only it
// uses, go into the thumbnail pool; objects of the others stay in the rest.
void order_thumbnails(wex_lin *lin)
{
    pdc_core *pdc = lin->pdc;
    wex_context *ctx = lin->ctx;
    int *entry = (int *)pdc_malloc_tmp(pdc, pdc_mul_size(pdc, (size_t)lin->npages, sizeof(int), "wex_lin"),
                                       "wex_lin", NULL, NULL);
    lin->thumbs = (lin_thumb *)pdc_calloc(
        pdc, pdc_mul_size(pdc, (size_t)lin->npages, sizeof(lin_thumb), "wex_lin"), "wex_lin");
    lin->nthumbs = 0;
    for (int i = 0; i < lin->npages; ++i)
    {
        entry[i] = -1;
        const fileloc *loc = lin->pages[i].pg->thumb_loc;
        if (loc == NULL)
            continue;
        wex_set_fileloc(ctx, loc);
        if (wex_tok_type(ctx) != wex_t_ref || !valid_obj(lin, (int)wex_tok_int64(ctx)))
            continue;
        int n = (int)wex_tok_int64(ctx);
        const lin_obj *o = obj(lin, n);
        if (o->cls != lc_thumb || o->thumbs != 1 || o->lastthumb != i || o->ispage)
            continue;
        entry[i] = lin->nthumbs;
        lin_thumb *t = &lin->thumbs[lin->nthumbs++];
        t->page = i;
        t->image = n;
        t->count = 1;
    }
    for (int n : present(lin))
    {
        const lin_obj *o = obj(lin, n);
        if (o->cls != lc_thumb || o->thumbs != 1 || o->ispage)
            continue;
        int e = entry[o->lastthumb];
        if (e < 0)
            list_add(pdc, &lin->rest, n);
        else if (lin->thumbs[e].image != n)
            ++lin->thumbs[e].count;
    }
    int start = 0;
    for (int e = 0; e < lin->nthumbs; ++e)
    {
        lin->thumbs[e].start = start;
        start += lin->thumbs[e].count;
        lin->thumbs[e].count = 1;
    }
    lin->thumbpool.v = (int *)pdc_malloc(
        pdc, pdc_mul_size(pdc, (size_t)(start > 0 ? start : 1), sizeof(int), "wex_lin"), "wex_lin");
    lin->thumbpool.n = lin->thumbpool.cap = start;
    for (int e = 0; e < lin->nthumbs; ++e)
        lin->thumbpool.v[lin->thumbs[e].start] = lin->thumbs[e].image;
    for (int n : present(lin))
    {
        const lin_obj *o = obj(lin, n);
        if (o->cls != lc_thumb || o->thumbs != 1 || o->ispage || entry[o->lastthumb] < 0)
            continue;
        lin_thumb *t = &lin->thumbs[entry[o->lastthumb]];
        if (t->image != n)
            lin->thumbpool.v[t->start + t->count++] = n;
    }
    wex_free_tmp(pdc, entry);
}

int next_num(wex_lin *lin)
{
    if (++lin->lastnum >= lin->noffsets)
        lin_error(lin, 6);
    return lin->lastnum;
}

void number(wex_lin *lin, int n)
{
    if (obj(lin, n)->newnum <= 0)
        obj(lin, n)->newnum = next_num(lin);
}

void order_and_number(wex_lin *lin)
{
    pdc_core *pdc = lin->pdc;
    // own objects of the other pages, grouped by page
    for (int n : present(lin))
        if (obj(lin, n)->cls == lc_op_private && !obj(lin, n)->ispage)
            ++lin->pages[obj(lin, n)->lastpage].nown;
    int start = 0;
    for (int i = 0; i < lin->npages; ++i)
    {
        lin->pages[i].ostart = start;
        start += lin->pages[i].nown;
        lin->pages[i].nown = 0;
    }
    lin->own.v = (int *)pdc_malloc(pdc, pdc_mul_size(pdc, (size_t)(start > 0 ? start : 1), sizeof(int), "wex_lin"),
                                   "wex_lin");
    lin->own.cap = lin->own.n = start;
    for (int n : present(lin))
    {
        const lin_obj *o = obj(lin, n);
        if (o->ispage)
            continue;
        switch (o->cls)
        {
        case lc_op_private:
        {
            lin_pg *lp = &lin->pages[o->lastpage];
            lin->own.v[lp->ostart + lp->nown++] = n;
            break;
        }
        case lc_fp_private:
            list_add(pdc, &lin->fplist, n);
            break;
        case lc_op_shared:
            list_add(pdc, &lin->shared, n);
            break;
        case lc_opendoc:
            list_add(pdc, (o->groups & g_threads) ? &lin->groupobjs[0] : &lin->catlist, n);
            break;
        case lc_thumb:
            // the objects of one thumbnail are placed below
            if (o->thumbs > 1)
                list_add(pdc, &lin->thumbshared, n);
            break;
        case lc_other:
        {
            // a group's own objects: reached by its walks and by nothing else
            int own = o->others == o->groupusers && o->otherpages == 0 && o->thumbs == 0;
            if (own && o->groups == g_names)
                list_add(pdc, &lin->groupobjs[1], n);
            else if (own && o->groups == g_labels)
                list_add(pdc, &lin->groupobjs[2], n);
            else
                list_add(pdc, &lin->rest, n);
            break;
        }
        default:
            break;
        }
    }
    // the thread information after the other objects of the open-document section
    for (int i = 0; i < lin->groupobjs[0].n; ++i)
        list_add(pdc, &lin->catlist, lin->groupobjs[0].v[i]);
    order_thumbnails(lin);
    // the objects of no run, held by the state: a raise below leaves nothing to leak
    lin->scratch = lin->rest;
    memset(&lin->rest, 0, sizeof lin->rest);
    // shared objects of the first page after its own ones; then the outlines, dictionary first
    for (int n : present(lin))
        if (obj(lin, n)->cls == lc_fp_shared && !obj(lin, n)->ispage)
            list_add(pdc, &lin->fplist, n);
    int_list *outl = lin->useoutlines ? &lin->fplist : &lin->rest;
    if (lin->outlinesnum > 0 && obj(lin, lin->outlinesnum)->cls == lc_outlines)
        list_add(pdc, outl, lin->outlinesnum);
    for (int n : present(lin))
        if (obj(lin, n)->cls == lc_outlines && n != lin->outlinesnum)
            list_add(pdc, outl, n);
    // then the thumbnails, their shared objects, the named destinations and the page labels,
    // each in one run, and everything else
    const int_list *runs[] = {&lin->thumbpool, &lin->thumbshared, &lin->groupobjs[1], &lin->groupobjs[2],
                              &lin->scratch};
    for (const int_list *r : runs)
        for (int i = 0; i < r->n; ++i)
            list_add(pdc, &lin->rest, r->v[i]);
    list_free(pdc, &lin->scratch);

    for (int i = 1; i < lin->npages; ++i)
    {
        lin_pg *lp = &lin->pages[i];
        number(lin, lp->objnum);
        for (int k = 0; k < lp->nown; ++k)
            number(lin, lin->own.v[lp->ostart + k]);
    }
    for (int i = 0; i < lin->shared.n; ++i)
        number(lin, lin->shared.v[i]);
    for (int i = 0; i < lin->rest.n; ++i)
        number(lin, lin->rest.v[i]);
    lin->newinfo = lin->infonum == 0 ? next_num(lin) : 0;
    lin->L = next_num(lin);
    lin->encryptnum = lin->crypt != NULL && pdc_output_crypt_active(lin->crypt) ? next_num(lin) : 0;
    number(lin, lin->rootnum);
    for (int i = 0; i < lin->catlist.n; ++i)
        number(lin, lin->catlist.v[i]);
    if (lin->npages > 0)
        number(lin, lin->pages[0].objnum);
    for (int i = 0; i < lin->fplist.n; ++i)
        number(lin, lin->fplist.v[i]);
    lin->hintlennum = next_num(lin);
    lin->hintnum = next_num(lin);

    int id = 0;
    if (lin->npages > 0)
        obj(lin, lin->pages[0].objnum)->sharedid = id++;
    for (int i = 0; i < lin->fplist.n; ++i)
        obj(lin, lin->fplist.v[i])->sharedid = id++;
    for (int i = 0; i < lin->shared.n; ++i)
        obj(lin, lin->shared.v[i])->sharedid = id++;
}

// ---- writing ------------------------------------------------------------------------------------

void start_obj(wex_lin *lin, pdc_output *out, int64_t base, int newnum)
{
    lin->offsets[newnum] = base + pdc_tell_out(out);
    pdc_begin_obj(out, newnum);
}

int64_t obj_length(wex_lin *lin, pdc_output *out, int64_t base, int newnum)
{
    return base + pdc_tell_out(out) - lin->offsets[newnum];
}

void write_catalog(wex_lin *lin, pdc_output *out)
{
    wex_context *ctx = lin->ctx;
    wex_goto_object(ctx, lin->rootnum);
    wex_dict_enter(ctx);
    pdc_puts(out, "<<");
    while (wex_dict_more(ctx))
    {
        int len = 0;
        const pdc_byte *key = wex_tok_bytes(ctx, &len);
        pdc_put_pdfname(out, (const char *)key, (size_t)len);
        wex_next_token(ctx);
        wex_copy_value(out, ctx, wex_num_hook, wex_cf_space);
    }
    pdc_puts(out, ">>");
    pdc_end_obj(out);
}

void write_object(wex_lin *lin, pdc_output *out, int64_t base, int n)
{
    lin_obj *o = obj(lin, n);
    start_obj(lin, out, base, o->newnum);
    if (n == lin->rootnum)
        write_catalog(lin, out);
    else
        wex_copy_object(out, lin->ctx, n, wex_num_hook);
    o->length = obj_length(lin, out, base, o->newnum);
}

void put_box(pdc_output *out, const char *key, const pdc_rectangle *r)
{
    double v[4] = {r->llx, r->lly, r->urx, r->ury};
    pdc_puts(out, key);
    pdc_putc(out, '[');
    for (int i = 0; i < 4; ++i)
        pdc_printf(out, i > 0 ? " %f" : "%f", v[i]);
    pdc_puts(out, "]\n");
}

// A page with its inherited attributes written into it.
void write_page(wex_lin *lin, pdc_output *out, int64_t base, int i)
{
    wex_context *ctx = lin->ctx;
    lin_pg *lp = &lin->pages[i];
    const wex_page *pg = lp->pg;
    lin_obj *o = obj(lin, lp->objnum);
    start_obj(lin, out, base, o->newnum);
    pdc_puts(out, "<<\n/Type/Page\n/Resources ");
    if (wex_fileloc_valid(&pg->resources_loc))
    {
        wex_set_fileloc(ctx, &pg->resources_loc);
        wex_copy_value(out, ctx, wex_num_hook, 0);
        pdc_putc(out, '\n');
    }
    else
        pdc_puts(out, "<< >>\n");
    if (pg->cropbox != NULL)
        put_box(out, "/CropBox", pg->cropbox);
    put_box(out, "/MediaBox", &pg->mediabox);
    if (pg->rotation != 0)
        pdc_printf(out, "/Rotate %d\n", wex_pg_rotation(pg));
    static const char *const written[] = {"CropBox", "MediaBox", "Resources", "Rotate", "Type"};
    wex_goto_object(ctx, lp->objnum);
    wex_dict_enter(ctx);
    while (wex_dict_more(ctx))
    {
        int skip = 0;
        for (const char *k : written)
            if (key_is(ctx, k))
                skip = 1;
        if (skip)
        {
            wex_next_token(ctx);
            wex_skip_object(ctx, NULL);
            continue;
        }
        int len = 0;
        const pdc_byte *key = wex_tok_bytes(ctx, &len);
        pdc_put_pdfname(out, (const char *)key, (size_t)len);
        pdc_putc(out, ' ');
        wex_next_token(ctx);
        wex_copy_value(out, ctx, wex_num_hook, 0);
        pdc_putc(out, '\n');
    }
    pdc_puts(out, ">>");
    pdc_end_obj(out);
    o->length = obj_length(lin, out, base, o->newnum);
}

void write_list(wex_lin *lin, pdc_output *out, int64_t base, const int_list *l)
{
    for (int i = 0; i < l->n; ++i)
        write_object(lin, out, base, l->v[i]);
}

// Appends everything the raw output holds to the destination.
void append_memory(pdc_output *dest, pdc_output *part)
{
    pdc_off_t size = 0;
    const char *data = pdc_get_buffer(part, &size);
    if (size > 0)
        pdc_write(dest, data, (size_t)size);
}

// ---- hint tables ---------------------------------------------------------------------------------

struct bitstream
{
    pdc_output *out;
    int byte;
    int free;
};

void bs_write(bitstream *bs, int n, int64_t value)
{
    for (int i = n - 1; i >= 0; --i)
    {
        bs->byte = (bs->byte << 1) | (int)((value >> i) & 1);
        if (--bs->free == 0)
        {
            pdc_putc(bs->out, (char)bs->byte);
            bs->byte = 0;
            bs->free = 8;
        }
    }
}

void bs_flush(bitstream *bs)
{
    if (bs->free < 8)
    {
        bs->byte <<= bs->free;
        pdc_putc(bs->out, (char)bs->byte);
        bs->byte = 0;
        bs->free = 8;
    }
}

int nbits(int64_t v)
{
    uint32_t x = (uint32_t)v;
    int n = 0;
    while (x != 0)
    {
        ++n;
        x >>= 1;
    }
    return n;
}

int64_t nbytes(int64_t bits)
{
    return (bits + 7) / 8;
}

// The shared objects page i refers to: its objects that have further users and an entry in
// the shared object table. The first page lists none.
int page_shared(wex_lin *lin, int i, int *out)
{
    if (i == 0)
        return 0;
    const lin_pg *lp = &lin->pages[i];
    int n = 0;
    for (int k = 0; k < lp->nuses; ++k)
    {
        const lin_obj *o = obj(lin, lin->uses.v[lp->ustart + k]);
        if (o->nusers > 1 && o->sharedid >= 0 && !o->ispage)
        {
            if (out != NULL)
                out[n] = o->sharedid;
            ++n;
        }
    }
    return n;
}

// A group of consecutive objects in a generic hint table.
struct generic_group
{
    const char *key;
    int first; // new number of its first object
    int count;
    int64_t length;
};

// The bytes from the start of the first object to the end of the last, both written.
int64_t span(const wex_lin *lin, int firstsrc, int lastsrc)
{
    const lin_obj *a = obj(lin, firstsrc), *b = obj(lin, lastsrc);
    return lin->offsets[b->newnum] + b->length - lin->offsets[a->newnum];
}

generic_group run_group(const wex_lin *lin, const char *key, const int_list *l)
{
    return {key, obj(lin, l->v[0])->newnum, l->n, span(lin, l->v[0], l->v[l->n - 1])};
}

void write_hints(wex_lin *lin, pdc_output *out)
{
    pdc_core *pdc = lin->pdc;
    int N = lin->npages;
    // pages
    int minobj = 0, maxobj = 0, maxshr = 0, nrefs = 0;
    int64_t minlen = 0, maxlen = 0;
    for (int i = 0; i < N; ++i)
    {
        int nobj = i == 0 ? lin->fplist.n + 1 : lin->pages[i].nown + 1;
        int64_t len = lin->pages[i].length;
        int nshr = page_shared(lin, i, NULL);
        if (i == 0 || nobj < minobj)
            minobj = nobj;
        if (i == 0 || nobj > maxobj)
            maxobj = nobj;
        if (i == 0 || len < minlen)
            minlen = len;
        if (i == 0 || len > maxlen)
            maxlen = len;
        if (nshr > maxshr)
            maxshr = nshr;
        nrefs += nshr;
    }
    // shared objects: the first page's section, then the shared list
    int nfirst = N > 0 ? lin->fplist.n + 1 : 0;
    int nshared = nfirst + lin->shared.n;
    int64_t minslen = 0, maxslen = 0;
    for (int k = 0; k < nshared; ++k)
    {
        int src = k == 0 ? lin->pages[0].objnum
                  : k < nfirst ? lin->fplist.v[k - 1]
                               : lin->shared.v[k - nfirst];
        int64_t len = obj(lin, src)->length;
        if (k == 0 || len < minslen)
            minslen = len;
        if (k == 0 || len > maxslen)
            maxslen = len;
    }
    int b_nobj = nbits(maxobj - minobj), b_plen = nbits(maxlen - minlen), b_nshr = nbits(maxshr);
    int b_sid = nbits(nshared - 1), b_slen = nbits(maxslen - minslen);
    int64_t P = 36 + nbytes((int64_t)N * b_nobj) + nbytes((int64_t)N * b_plen) +
                nbytes((int64_t)N * b_nshr) + nbytes((int64_t)nrefs * b_sid) +
                nbytes((int64_t)nrefs * 4) + nbytes((int64_t)N * b_plen);
    int64_t S = 24 + nbytes((int64_t)nshared * b_slen) + nbytes(nshared);

    // thumbnails: how many pages without an entry precede each one
    int64_t mintlen = 0, maxtlen = 0;
    int mintobj = 0, maxtobj = 0, maxskip = 0;
    for (int e = 0; e < lin->nthumbs; ++e)
    {
        lin_thumb *t = &lin->thumbs[e];
        t->length = span(lin, t->image, lin->thumbpool.v[t->start + t->count - 1]);
        int skip = t->page - (e > 0 ? lin->thumbs[e - 1].page + 1 : 0);
        if (e == 0 || t->length < mintlen)
            mintlen = t->length;
        if (e == 0 || t->length > maxtlen)
            maxtlen = t->length;
        if (e == 0 || t->count < mintobj)
            mintobj = t->count;
        if (e == 0 || t->count > maxtobj)
            maxtobj = t->count;
        if (skip > maxskip)
            maxskip = skip;
    }
    int nthumbs = lin->nthumbs;
    int thumbtable = nthumbs > 0 || lin->thumbshared.n > 0;
    int b_skip = nbits(maxskip), b_tlen = nbits(maxtlen - mintlen), b_tnobj = nbits(maxtobj - mintobj);
    int64_t T = thumbtable ? 42 + nbytes((int64_t)nthumbs * b_skip) + nbytes((int64_t)nthumbs * b_tnobj) +
                                 nbytes((int64_t)nthumbs * b_tlen)
                           : 0;

    // generic tables of the outlines, threads, named destinations, document information and
    // page labels, in this order
    generic_group groups[5];
    int ngroups = 0;
    if (lin->outlinesnum > 0 && obj(lin, lin->outlinesnum)->cls == lc_outlines)
    {
        const int_list *l = lin->useoutlines ? &lin->fplist : &lin->rest;
        int first = -1, last = -1, count = 0;
        for (int k = 0; k < l->n; ++k)
            if (obj(lin, l->v[k])->cls == lc_outlines)
            {
                if (first < 0)
                    first = l->v[k];
                last = l->v[k];
                ++count;
            }
        int fnum = obj(lin, first)->newnum, lnum = obj(lin, last)->newnum;
        groups[ngroups++] = {"/O", fnum, count,
                             lin->offsets[lnum] + obj(lin, last)->length - lin->offsets[fnum]};
    }
    if (lin->groupobjs[0].n > 0)
        groups[ngroups++] = run_group(lin, "/A", &lin->groupobjs[0]);
    if (lin->groupobjs[1].n > 0)
        groups[ngroups++] = run_group(lin, "/E", &lin->groupobjs[1]);
    if (lin->infonum > 0)
        groups[ngroups++] = {"/I", obj(lin, lin->infonum)->newnum, 1, obj(lin, lin->infonum)->length};
    else if (lin->newinfo > 0)
        groups[ngroups++] = {"/I", lin->newinfo, 1, lin->newinfolen};
    if (lin->groupobjs[2].n > 0)
        groups[ngroups++] = run_group(lin, "/L", &lin->groupobjs[2]);

    start_obj(lin, out, 0, lin->hintnum);
    pdc_printf(out, "<</S %lld", (long long)P);
    if (thumbtable)
        pdc_printf(out, "/T %lld", (long long)(P + S));
    int64_t running = P + S + T;
    for (int g = 0; g < ngroups; ++g)
    {
        pdc_printf(out, "%s %lld", groups[g].key, (long long)running);
        running += 16;
    }
    pdc_printf(out, "/Filter/FlateDecode/Length %d 0 R>>", lin->hintlennum);
    int level = pdc_get_compresslevel(out);
    pdc_set_compresslevel(out, 6);
    pdc_begin_pdfstream(out);
    bitstream bs = {out, 0, 8};

    // page offset hint table
    int64_t firstoff = N > 0 ? lin->offsets[obj(lin, lin->pages[0].objnum)->newnum] : 0;
    bs_write(&bs, 32, minobj);
    bs_write(&bs, 32, firstoff);
    bs_write(&bs, 16, b_nobj);
    bs_write(&bs, 32, minlen);
    bs_write(&bs, 16, b_plen);
    bs_write(&bs, 32, 0);
    bs_write(&bs, 16, 0);
    bs_write(&bs, 32, 0);
    bs_write(&bs, 16, b_plen);
    bs_write(&bs, 16, b_nshr);
    bs_write(&bs, 16, b_sid);
    bs_write(&bs, 16, 4);
    bs_write(&bs, 16, 8);
    for (int i = 0; i < N; ++i)
        bs_write(&bs, b_nobj, (i == 0 ? lin->fplist.n + 1 : lin->pages[i].nown + 1) - minobj);
    bs_flush(&bs);
    for (int i = 0; i < N; ++i)
        bs_write(&bs, b_plen, lin->pages[i].length - minlen);
    bs_flush(&bs);
    for (int i = 0; i < N; ++i)
        bs_write(&bs, b_nshr, page_shared(lin, i, NULL));
    bs_flush(&bs);
    int *ids = (int *)pdc_malloc_tmp(pdc, pdc_mul_size(pdc, (size_t)(nshared > 0 ? nshared : 1), sizeof(int), "wex_lin"),
                                     "wex_lin", NULL, NULL);
    for (int i = 0; i < N; ++i)
    {
        // a page uses each object once: its list is never longer than the table
        int n = page_shared(lin, i, NULL);
        if (n > nshared)
            lin_error(lin, 7);
        page_shared(lin, i, ids);
        for (int k = 0; k < n; ++k)
            bs_write(&bs, b_sid, ids[k]);
    }
    bs_flush(&bs);
    for (int r = 0; r < nrefs; ++r)
        bs_write(&bs, 4, 0);
    bs_flush(&bs);
    for (int i = 0; i < N; ++i)
        bs_write(&bs, b_plen, lin->pages[i].length - minlen);
    bs_flush(&bs);
    wex_free_tmp(pdc, ids);

    // shared object hint table
    int firstshared = lin->shared.n > 0 ? obj(lin, lin->shared.v[0])->newnum : 0;
    bs_write(&bs, 32, firstshared);
    bs_write(&bs, 32, firstshared > 0 ? lin->offsets[firstshared] : 0);
    bs_write(&bs, 32, nfirst);
    bs_write(&bs, 32, nshared);
    bs_write(&bs, 16, 0);
    bs_write(&bs, 32, minslen);
    bs_write(&bs, 16, b_slen);
    for (int k = 0; k < nshared; ++k)
    {
        int src = k == 0 ? lin->pages[0].objnum
                  : k < nfirst ? lin->fplist.v[k - 1]
                               : lin->shared.v[k - nfirst];
        bs_write(&bs, b_slen, obj(lin, src)->length - minslen);
    }
    bs_flush(&bs);
    for (int k = 0; k < nshared; ++k)
        bs_write(&bs, 1, 0);
    bs_flush(&bs);

    if (thumbtable)
    {
        const int_list *ts = &lin->thumbshared;
        int firstimage = nthumbs > 0 ? obj(lin, lin->thumbs[0].image)->newnum
                                     : obj(lin, ts->v[0])->newnum;
        int firsttshared = ts->n > 0 ? obj(lin, ts->v[0])->newnum : 0;
        bs_write(&bs, 32, firstimage);
        bs_write(&bs, 32, lin->offsets[firstimage]);
        bs_write(&bs, 32, nthumbs);
        bs_write(&bs, 16, b_skip);
        bs_write(&bs, 32, mintlen);
        bs_write(&bs, 16, b_tlen);
        bs_write(&bs, 32, mintobj);
        bs_write(&bs, 16, b_tnobj);
        bs_write(&bs, 32, firsttshared);
        bs_write(&bs, 32, firsttshared > 0 ? lin->offsets[firsttshared] : 0);
        bs_write(&bs, 32, ts->n);
        bs_write(&bs, 32, ts->n > 0 ? span(lin, ts->v[0], ts->v[ts->n - 1]) : 0);
        for (int e = 0; b_skip > 0 && e < nthumbs; ++e)
            bs_write(&bs, b_skip, lin->thumbs[e].page - (e > 0 ? lin->thumbs[e - 1].page + 1 : 0));
        bs_flush(&bs);
        for (int e = 0; e < nthumbs; ++e)
            bs_write(&bs, b_tnobj, lin->thumbs[e].count - mintobj);
        bs_flush(&bs);
        for (int e = 0; e < nthumbs; ++e)
            bs_write(&bs, b_tlen, lin->thumbs[e].length - mintlen);
        bs_flush(&bs);
    }

    for (int g = 0; g < ngroups; ++g)
    {
        const generic_group *gr = &groups[g];
        bs_write(&bs, 32, gr->first);
        bs_write(&bs, 32, lin->offsets[gr->first]);
        bs_write(&bs, 32, gr->count);
        bs_write(&bs, 32, gr->length);
    }
    bs_flush(&bs);
    pdc_off_t length = 0;
    pdc_end_pdfstream(out, &length);
    pdc_set_compresslevel(out, level);
    pdc_end_obj(out);
    lin->offsets[lin->hintlennum] = pdc_tell_out(out);
    pdc_begin_obj(out, lin->hintlennum);
    pdc_printf(out, "%lld", (long long)length);
    pdc_end_obj(out);
}

// A raw output sharing the linearized file's encryption, in memory or on the temporary file.
pdc_output *new_part(wex_lin *lin, FILE *fp)
{
    pdc_core *pdc = lin->pdc;
    pdc_output *out = pdc_boot_output(pdc);
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    oc.raw = 1;
    oc.flush = 0;
    oc.filename = fp != NULL ? NULL : "";
    oc.fp = fp;
    oc.fp_owned = 0;
    if (lin->crypt != NULL)
    {
        oc.id0 = pdc_get_docid(lin->crypt, 0);
        oc.id1 = pdc_get_docid(lin->crypt, 1);
    }
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdc_init_output(NULL, out, lin->compatibility, &oc, lin->crypt);
        pdc_set_compresslevel(out, 0);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_cleanup_output(out);
        pdc_free(pdc, out);
        pdc_rethrow(pdc);
    }
    return out;
}

void delete_part(wex_lin *lin, pdc_output **out)
{
    if (*out == NULL)
        return;
    pdc_abort_output(*out);
    pdc_cleanup_output(*out);
    pdc_free(lin->pdc, *out);
    *out = NULL;
}

// Formatted text into a fixed place of the first part, which must hold it.
void patch(wex_lin *lin, pdc_byte *base, size_t size, int64_t at, size_t room, const char *fmt, ...)
    __attribute__((format(printf, 6, 7)));
void patch(wex_lin *lin, pdc_byte *base, size_t size, int64_t at, size_t room, const char *fmt, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    // a file of 10^10 bytes or more does not fit the fixed fields
    if (n < 0 || (size_t)n > room || at < 0 || (size_t)at + room > size)
        lin_error(lin, 8);
    memcpy(base + at, text, (size_t)n);
}

} // namespace

wex_lin *wex_lin_new(pdc_core *pdc)
{
    wex_lin *lin = (wex_lin *)pdc_calloc(pdc, sizeof *lin, "wex_lin_new");
    lin->pdc = pdc;
    return lin;
}

void wex_lin_init(wex_lin *lin, wex_context *ctx, int compatibility, pdc_output *crypt,
                  FILE *tempfp, int optimize)
{
    lin->ctx = ctx;
    lin->compatibility = compatibility;
    lin->crypt = crypt;
    lin->tempfp = tempfp;
    lin->optimize = optimize;
    wex_set_objnum_hook(ctx, lin, wex_lin_map_objnum);
    if (optimize != 0)
        wex_optimize(ctx, optimize, 0);
}

long wex_lin_map_objnum(void *data, int srcnum)
{
    wex_lin *lin = (wex_lin *)data;
    int i = obj_index(lin, srcnum);
    if (i < 0 || lin->objs[i].newnum <= 0)
        lin_error(lin, 9);
    return i < 0 ? 0 : lin->objs[i].newnum;
}

namespace
{

// The places of the file that are known only once what lies behind them is written.
struct lin_places
{
    int64_t lindict;   // the linearization dictionary, in the first part
    int64_t fpxref;    // the first-page cross-reference section
    int64_t fpentries; // its entries, filled in at the end
    int64_t prevpos;   // the /Prev value of the first-page trailer
    int64_t hintoff;   // the hint stream, right after the first part
    int64_t hintlen;
    int64_t tlen; // the second part
    int64_t mainxref, mainentries, filelen;
};

// The object and offset tables, sized for the source; false after a raise. Raises 4100 for a
// source without pages and 1000.
bool size_tables(wex_lin *lin)
{
    pdc_core *pdc = lin->pdc;
    wex_context *ctx = lin->ctx;
    lin->size = wex_xref_count(ctx);
    lin->nobjs = wex_xref_used_numbers(ctx, &lin->nums);
    size_t nobjs = (size_t)lin->nobjs;
    lin->objs = (lin_obj *)pdc_calloc(
        pdc, pdc_mul_size(pdc, nobjs > 0 ? nobjs : 1, sizeof(lin_obj), "wex_lin"), "wex_lin");
    for (size_t i = 0; i < nobjs; ++i)
    {
        lin->objs[i].sharedid = -1;
        lin->objs[i].length = -1;
        lin->objs[i].kids = -1;
    }
    // numbers up to about twice the objects present are looked up directly
    int top = lin->nobjs > 0 ? lin->nums[lin->nobjs - 1] : 0;
    lin->ndirect = (size_t)top < 2 * nobjs + 1024 ? top + 1 : (int)(2 * nobjs + 1024);
    lin->index = (int *)pdc_malloc(
        pdc, pdc_mul_size(pdc, (size_t)lin->ndirect, sizeof(int), "wex_lin"), "wex_lin");
    for (int n = 0; n < lin->ndirect; ++n)
        lin->index[n] = -1;
    for (int i = 0; i < lin->nobjs && lin->nums[i] < lin->ndirect; ++i)
        lin->index[lin->nums[i]] = i;
    // every object of the source at most once, and the linearization, information,
    // encryption and hint objects on top (new numbers start at 1)
    lin->noffsets = lin->nobjs + 6;
    lin->offsets = (int64_t *)pdc_calloc(
        pdc, pdc_mul_size(pdc, (size_t)lin->noffsets, sizeof(int64_t), "wex_lin"), "wex_lin");
    // every page is an object of its own: a claimed count above the objects cannot hold, and
    // the walk refuses the tree at the first page missing; the lookup of the first page
    // replaces a count that cannot be right by the pages counted
    wex_find_page(ctx, 1);
    lin->npages = wex_get_srcfile(ctx)->pagecount;
    if (lin->npages > lin->nobjs)
        lin->npages = lin->nobjs;
    if (lin->npages < 1)
    {
        wex_bad_page_error(ctx, 1);
        return false;
    }
    return true;
}

// First part: header, room for the linearization dictionary, the first-page
// cross-reference section and trailer, the catalog objects.
void write_first_part(wex_lin *lin, lin_places *pl)
{
    lin->A = new_part(lin, NULL);
    pdc_output *A = lin->A;
    static const pdc_byte binary_line[6] = {0x25, 0xE4, 0xE3, 0xCF, 0xD2, 0x0A};
    pdc_write_pdfheader(A, lin->compatibility);
    pdc_write(A, binary_line, sizeof binary_line);
    pl->lindict = pdc_tell_out(A);
    for (int i = 0; i < 145; ++i)
        pdc_putc(A, ' ');
    pl->fpxref = pdc_tell_out(A);
    pdc_printf(A, "xref\n%d %d\n", lin->L, lin->hintnum - lin->L + 1);
    pl->fpentries = pdc_tell_out(A);
    for (int n = lin->L; n <= lin->hintnum; ++n)
        pdc_puts(A, "0000000000 00000 n \n");
    pdc_printf(A, "trailer\n<</Size %d/Root %d 0 R", lin->hintnum + 1, obj(lin, lin->rootnum)->newnum);
    if (lin->encryptnum > 0)
        pdc_printf(A, "/Encrypt %d 0 R", lin->encryptnum);
    if (lin->infonum > 0 || lin->newinfo > 0)
        pdc_printf(A, "/Info %d 0 R", lin->infonum > 0 ? obj(lin, lin->infonum)->newnum : lin->newinfo);
    pdc_put_docid(A);
    pdc_puts(A, "/Prev ");
    pl->prevpos = pdc_tell_out(A);
    pdc_puts(A, "          >>\nstartxref\n0\n%%EOF\n");
    if (lin->encryptnum > 0)
    {
        lin->offsets[lin->encryptnum] = pdc_tell_out(A);
        pdc_output_write_encrypt(A, lin->encryptnum);
    }
    write_object(lin, A, 0, lin->rootnum);
    write_list(lin, A, 0, &lin->catlist);
    pl->hintoff = pdc_tell_out(A);
}

// Second part: first page, other pages, shared objects, the rest; closed, so that all of it
// is on the temporary file (or kept in memory) before it is read back.
void write_second_part(wex_lin *lin, lin_places *pl)
{
    lin->T = new_part(lin, lin->tempfp);
    pdc_output *T = lin->T;
    int64_t base = pl->hintoff;
    if (lin->npages > 0)
    {
        lin_pg *lp = &lin->pages[0];
        write_page(lin, T, base, 0);
        int64_t start = lin->offsets[obj(lin, lp->objnum)->newnum];
        write_list(lin, T, base, &lin->fplist);
        lp->length = base + pdc_tell_out(T) - start;
        lin->fp_end = base + pdc_tell_out(T);
    }
    for (int i = 1; i < lin->npages; ++i)
    {
        lin_pg *lp = &lin->pages[i];
        write_page(lin, T, base, i);
        int64_t start = lin->offsets[obj(lin, lp->objnum)->newnum];
        for (int k = 0; k < lp->nown; ++k)
            write_object(lin, T, base, lin->own.v[lp->ostart + k]);
        lp->length = base + pdc_tell_out(T) - start;
    }
    write_list(lin, T, base, &lin->shared);
    write_list(lin, T, base, &lin->rest);
    if (lin->newinfo > 0)
    {
        start_obj(lin, T, base, lin->newinfo);
        pdc_puts(T, "<<>>");
        pdc_end_obj(T);
        lin->newinfolen = obj_length(lin, T, base, lin->newinfo);
    }
    pl->tlen = pdc_tell_out(T);
    pdc_close_output(T, 0);
}

// The hint stream, with the offsets as if it were absent; then everything behind it moves.
void write_hint_part(wex_lin *lin, lin_places *pl)
{
    lin->H = new_part(lin, NULL);
    write_hints(lin, lin->H);
    int64_t hintoff = pl->hintoff;
    int64_t hintlen = pdc_tell_out(lin->H);
    lin->offsets[lin->hintnum] = hintoff;
    lin->offsets[lin->hintlennum] += hintoff;
    for (int n = 1; n < lin->hintlennum; ++n)
        if (lin->offsets[n] >= hintoff)
            lin->offsets[n] += hintlen;
    lin->fp_end += hintlen;
    pl->hintlen = hintlen;
}

// The main cross-reference section, last in the file.
void write_main_xref(wex_lin *lin, lin_places *pl)
{
    pl->mainxref = pl->hintoff + pl->hintlen + pl->tlen;
    lin->M = new_part(lin, NULL);
    pdc_output *M = lin->M;
    pdc_printf(M, "xref\n0 %d\n", lin->L);
    pl->mainentries = pl->mainxref + pdc_tell_out(M);
    pdc_puts(M, "0000000000 65535 f \n");
    for (int n = 1; n < lin->L; ++n)
        pdc_printf(M, "%010lld 00000 n \n", (long long)lin->offsets[n]);
    pdc_printf(M, "trailer\n<<\n/Size %d\n", lin->L);
    pdc_put_docid(M);
    pdc_printf(M, ">>\nstartxref\n%lld\n%%%%EOF\n", (long long)pl->fpxref);
    pl->filelen = pl->mainxref + pdc_tell_out(M);
}

// A copy of the first part with its fixed places filled in (temporary memory).
pdc_byte *finished_first_part(wex_lin *lin, const lin_places *pl, pdc_off_t *asizep)
{
    pdc_off_t asize = 0;
    const char *adata = pdc_get_buffer(lin->A, &asize);
    pdc_byte *first =
        (pdc_byte *)pdc_malloc_tmp(lin->pdc, (size_t)asize, "wex_linearize", NULL, NULL);
    memcpy(first, adata, (size_t)asize);
    patch(
        lin, first, (size_t)asize, pl->lindict, 145,
        "%d 0 obj\n<<\n/Linearized 1.0/O %d/H [ %lld %lld ]/L %lld/E %lld/N %d/T %lld>>\nendobj\n",
        lin->L, obj(lin, lin->pages[0].objnum)->newnum, (long long)pl->hintoff,
        (long long)pl->hintlen, (long long)pl->filelen, (long long)lin->fp_end, lin->npages,
        (long long)(pl->mainentries - 1));
    for (int n = lin->L; n <= lin->hintnum; ++n)
    {
        // the linearization dictionary sits in the first part: its entry is known
        int64_t off = n == lin->L ? pl->lindict : lin->offsets[n];
        patch(lin, first, (size_t)asize, pl->fpentries + 20 * (int64_t)(n - lin->L), 20,
              "%010lld 00000 n \n", (long long)off);
    }
    patch(lin, first, (size_t)asize, pl->prevpos, 10, "%lld", (long long)pl->mainxref);
    *asizep = asize;
    return first;
}

// The second part into `dest`, from memory or read back from the temporary file. Raises
// 1056 when the file does not give back what was written.
void append_second_part(wex_lin *lin, pdc_output *dest, int64_t tlen)
{
    if (lin->tempfp == NULL)
    {
        append_memory(dest, lin->T);
        return;
    }
    FILE *fp = lin->tempfp;
    if (fflush(fp) != 0 || fseeko(fp, 0, SEEK_SET) != 0)
    {
        pdc_error(lin->pdc, 1056, "temporary file", NULL, NULL, NULL);
        return;
    }
    pdc_byte buf[32768];
    int64_t left = tlen;
    while (left > 0)
    {
        size_t want = left < (int64_t)sizeof buf ? (size_t)left : sizeof buf;
        size_t got = fread(buf, 1, want, fp);
        if (got != want)
        {
            pdc_error(lin->pdc, 1056, "temporary file", NULL, NULL, NULL);
            return;
        }
        pdc_write(dest, buf, got);
        left -= (int64_t)got;
    }
}

} // namespace

void wex_linearize(wex_lin *lin, pdc_output *dest)
{
    pdc_core *pdc = lin->pdc;
    if (!size_tables(lin))
        return;
    pdc_logg_cond(pdc, 1, trc_wex, "\tLinearization: classifying %d objects\n", lin->size);
    classify(lin);
    order_and_number(lin);

    lin_places pl;
    write_first_part(lin, &pl);
    write_second_part(lin, &pl);
    write_hint_part(lin, &pl);
    write_main_xref(lin, &pl);

    // the finished file
    pdc_off_t asize = 0;
    pdc_byte *first = finished_first_part(lin, &pl, &asize);
    pdc_write(dest, first, (size_t)asize);
    wex_free_tmp(pdc, first);
    append_memory(dest, lin->H);
    append_second_part(lin, dest, pl.tlen);
    append_memory(dest, lin->M);
    pdc_logg_cond(pdc, 1, trc_wex, "\tLinearization: %lld bytes, %d objects\n",
                  (long long)pl.filelen, lin->hintnum);
}

void wex_lin_delete(wex_lin *lin)
{
    if (lin == NULL)
        return;
    pdc_core *pdc = lin->pdc;
    delete_part(lin, &lin->A);
    delete_part(lin, &lin->T);
    delete_part(lin, &lin->H);
    delete_part(lin, &lin->M);
    if (lin->ctx != NULL && lin->ctx->objnum_hook == wex_lin_map_objnum)
        wex_set_objnum_hook(lin->ctx, NULL, NULL);
    pdc_free(pdc, lin->objs);
    pdc_free(pdc, lin->nums);
    pdc_free(pdc, lin->index);
    pdc_free(pdc, lin->offsets);
    pdc_free(pdc, lin->pages);
    pdc_free(pdc, lin->stack);
    list_free(pdc, &lin->uses);
    list_free(pdc, &lin->own);
    list_free(pdc, &lin->catlist);
    list_free(pdc, &lin->fplist);
    list_free(pdc, &lin->shared);
    list_free(pdc, &lin->rest);
    list_free(pdc, &lin->thumbpool);
    list_free(pdc, &lin->thumbshared);
    list_free(pdc, &lin->scratch);
    list_free(pdc, &lin->kidpool);
    lin->recording = 0;
    for (int_list &l : lin->groupobjs)
        list_free(pdc, &l);
    pdc_free(pdc, lin->thumbs);
    lin->thumbs = NULL;
    lin->objs = NULL;
    lin->nums = NULL;
    lin->index = NULL;
    lin->nobjs = lin->ndirect = 0;
    lin->offsets = NULL;
    lin->pages = NULL;
    lin->stack = NULL;
    lin->nstack = lin->capstack = 0;
}
