// The cross-reference map and the reading of cross-reference sections: classic tables with
// their /Prev chains, cross-reference streams and hybrid files.
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "pdfread/pdp_priv.h"

// The state of a slot that no section has filled. Type -1 means unset, and wex_xref_get_type then
// asks the free runs, because free objects are kept there and not as entries.
static const wex_xref_entry unset_entry = {-1, 0, 0, NULL, 0, 0, -1};

// ---- the map -------------------------------------------------------------------------------------

wex_xref *wex_xref_new(wex_context *ctx)
{
    wex_xref *x = (wex_xref *)pdc_calloc(ctx->pdc, sizeof *x, "wex_xref_new");
    // -1 marks an empty copy stack; the zeroed memory would name object 0.
    x->queue = -1;
    return x;
}

// Frees what is attached to an entry. The first int of the data is its kind: 3 is an object stream
// and goes to cos_release, other records bring their own release function in their rtti, if they
// have one.
static void release_data(wex_context *ctx, wex_xref_entry *e)
{
    if (e->data != NULL)
    {
        int type = *(int *)e->data;
        wex_source *s = ctx->src;
        if (s != NULL && s->cos == e->data)
        {
            // the reader stood in it: its next repositioning loads it again
            s->cos = NULL;
            s->mode = 1;
        }
        // The entry is emptied before the release runs, so a release function that looks into the
        // map does not meet a record that is being freed.
        void *rec = e->data;
        e->data = NULL;
        if (type == 3)
            cos_release(ctx, (wex_cos *)rec);
        else
        {
            const wex_rtti *rt = ((wex_rec_head *)rec)->rtti;
            if (rt != NULL && rt->release != NULL)
                rt->release(ctx, rec);
        }
    }
}

// Forgets all noted stream extents. With a capacity of 0, extent_find reports that there is no
// table, so lookups simply fail until new extents are noted.
static void drop_extents(wex_context *ctx, wex_xref *x)
{
    pdc_free(ctx->pdc, x->ext);
    x->ext = NULL;
    x->extcap = x->extused = 0;
}

// Empties the map but keeps the structure itself, so that xref_read can fill it again. The
// attached data must go first, since it can be reached only through the entries. svals has no
// pdc_free of its own because it lies in the same block as skeys.
static void xref_clear(wex_context *ctx, wex_xref *x)
{
    for (int i = 0; i < x->ndense; ++i)
        release_data(ctx, &x->dense[i]);
    for (int i = 0; i < x->scap; ++i)
        if (x->skeys[i] >= 0)
            release_data(ctx, &x->svals[i]);
    pdc_free(ctx->pdc, x->dense);
    pdc_free(ctx->pdc, x->skeys);
    pdc_free(ctx->pdc, x->xs_ids);
    pdc_free(ctx->pdc, x->runs);
    x->dense = NULL;
    x->skeys = NULL;
    x->svals = NULL;
    x->xs_ids = NULL;
    x->runs = NULL;
    x->ndense = x->capdense = x->scap = x->sused = x->nxs = x->capxs = 0;
    pdc_free(ctx->pdc, x->slotkeys);
    x->slotkeys = NULL;
    x->nslotdense = x->nslotkeys = 0;
    drop_extents(ctx, x);
    x->complete = 0;
    x->created = x->nruns = x->capruns = x->nsettled = x->nlevels = 0;
    x->count = 0;
}

// Frees a map that need not be the context's own, such as one that was merged into it; null is
// accepted. wex_xref_delete is the one that also clears ctx->xref.
void wex_xref_free(wex_context *ctx, wex_xref *x)
{
    if (x == NULL)
        return;
    xref_clear(ctx, x);
    pdc_free(ctx->pdc, x);
}

// Takes over one located object. An object in the file (type 1) replaces what the map has, while
// one in an object stream (type 2) only fills a gap. Attached data and the output number of an
// existing entry stay as they are.
static void merge_entry(wex_context *ctx, int n, const wex_xref_entry *from)
{
    if (from->type != 1 && from->type != 2)
        return;
    // wex_xref_entry_w refuses numbers at or above the count, so the count has to grow first.
    if (n >= ctx->xref->count)
        wex_xref_set_count(ctx, n + 1);
    const wex_xref_entry *e = wex_xref_entry_r(ctx, n);
    if (from->type == 2 && e != NULL && (e->type == 1 || e->type == 2))
        return; // an object stream's entry does not replace an object the map locates
    // This call may move the tables, so e must not be used after it.
    wex_xref_entry *w = wex_xref_entry_w(ctx, n);
    w->type = from->type;
    w->pos = from->pos;
    w->gen = from->gen;
    w->length = from->length;
}

void wex_xref_merge(wex_context *ctx, const wex_xref *from)
{
    // positions and lengths change: what was found at the old ones no longer holds
    drop_extents(ctx, ctx->xref);
    for (int i = 0; i < from->ndense; ++i)
        merge_entry(ctx, i, &from->dense[i]);
    for (int i = 0; i < from->scap; ++i)
        if (from->skeys[i] >= 0)
            merge_entry(ctx, from->skeys[i], &from->svals[i]);
}

void wex_xref_delete(wex_context *ctx)
{
    wex_xref *x = ctx->xref;
    if (x == NULL)
        return;
    xref_clear(ctx, x);
    pdc_free(ctx->pdc, x);
    ctx->xref = NULL;
}

// Sets the limit for object numbers and allocates nothing, so a very large /Size costs no memory
// by itself. wex_xref_entry_r and wex_xref_entry_w both refuse numbers from count upward.
void wex_xref_set_count(wex_context *ctx, int count)
{
    if (count < 0)
        wex_format_error(ctx, "pdp_xref", 1);
    ctx->xref->count = count;
}

int wex_xref_count(wex_context *ctx)
{
    return ctx->xref != NULL ? ctx->xref->count : 0;
}

static int cmp_int32(const void *a, const void *b)
{
    int32_t x = *(const int32_t *)a, y = *(const int32_t *)b;
    return x < y ? -1 : x > y;
}

// Ends the filling of the map: marks it complete, which lets wex_note_extent start recording, and
// fixes the slot numbering. Slots are dense indexes for arrays kept beside the map: first the
// dense numbers, then the sparse ones in ascending order. Entries added later get no slot until
// the next freeze.
void wex_xref_freeze(wex_context *ctx)
{
    wex_xref *x = ctx->xref;
    drop_extents(ctx, x);
    x->complete = 1;
    pdc_free(ctx->pdc, x->slotkeys);
    x->slotkeys = NULL;
    x->nslotkeys = 0;
    x->nslotdense = x->ndense;
    if (x->sused == 0)
        return;
    x->slotkeys = (int32_t *)pdc_malloc(
        ctx->pdc, pdc_mul_size(ctx->pdc, (size_t)x->sused, sizeof(int32_t), "wex_xref"), "wex_xref");
    for (int i = 0; i < x->scap; ++i)
        if (x->skeys[i] >= 0)
            x->slotkeys[x->nslotkeys++] = x->skeys[i];
    qsort(x->slotkeys, (size_t)x->nslotkeys, sizeof(int32_t), cmp_int32);
}

// The number of slots as of the last freeze, which is the size an array indexed by wex_xref_slot
// needs.
int wex_xref_slots(wex_context *ctx)
{
    const wex_xref *x = ctx->xref;
    return x != NULL ? x->nslotdense + x->nslotkeys : 0;
}

// With 100 dense slots and the sparse numbers 5000 and 9000, object 9000 has slot 101. Numbers
// without a slot give -1. A slot says nothing about whether the object is in use.
int wex_xref_slot(wex_context *ctx, int n)
{
    const wex_xref *x = ctx->xref;
    if (x == NULL || n < 0)
        return -1;
    if (n < x->nslotdense)
        return n;
    int lo = 0, hi = x->nslotkeys - 1;
    while (lo <= hi)
    {
        int mid = lo + (hi - lo) / 2;
        if (x->slotkeys[mid] == n)
            return x->nslotdense + mid;
        if (x->slotkeys[mid] < n)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// The table index comes from the low bits. The shift mixes higher bits of the product into them.
static inline uint32_t hash_id(int32_t n)
{
    uint32_t h = (uint32_t)n * 2654435761u;
    return h ^ (h >> 15);
}

// Linear probing: the search ends at the number or at the first empty slot. That is sufficient
// because single keys are not removed, and it ends because sparse_insert keeps at least half of
// the slots empty. The capacity must be a power of two for the mask.
static int sparse_find(const wex_xref *x, int n)
{
    if (x->scap == 0)
        return -1;
    uint32_t mask = (uint32_t)x->scap - 1;
    for (uint32_t i = hash_id(n) & mask;; i = (i + 1) & mask)
    {
        if (x->skeys[i] == n)
            return (int)i;
        if (x->skeys[i] < 0)
            return -1;
    }
}

// Rehashes the sparse table into ncap slots, leaving out numbers below capdense.
static void sparse_rehash(wex_context *ctx, wex_xref *x, int ncap)
{
    // keys and entries in one block (ncap is a power of two, so the entries align)
    size_t bytes = pdc_mul_size(ctx->pdc, (size_t)ncap, sizeof(int32_t) + sizeof(wex_xref_entry),
                                "wex_xref");
    int32_t *keys = (int32_t *)pdc_malloc(ctx->pdc, bytes, "wex_xref");
    wex_xref_entry *vals = (wex_xref_entry *)(keys + ncap);
    // Only the keys are initialised, so an entry in svals may be read only where its key is not
    // negative.
    for (int i = 0; i < ncap; ++i)
        keys[i] = -1;
    uint32_t mask = (uint32_t)ncap - 1;
    int used = 0;
    // One comparison leaves out both the empty slots (-1) and the numbers that dense_grow has just
    // moved into the dense part.
    for (int i = 0; i < x->scap; ++i)
        if (x->skeys[i] >= x->capdense)
        {
            uint32_t j = hash_id(x->skeys[i]) & mask;
            while (keys[j] >= 0)
                j = (j + 1) & mask;
            keys[j] = x->skeys[i];
            vals[j] = x->svals[i];
            ++used;
        }
    pdc_free(ctx->pdc, x->skeys);
    x->skeys = keys;
    x->svals = vals;
    x->scap = ncap;
    x->sused = used;
}

// Returns the entry of n and creates an unset one if there is none. The pointer holds until a
// later insertion moves the table.
static wex_xref_entry *sparse_insert(wex_context *ctx, wex_xref *x, int n)
{
    int at = sparse_find(x, n);
    if (at >= 0)
        return &x->svals[at];
    // Keeps the table at most half full: in 64 slots the 33rd number doubles it to 128. The
    // probing below must come after this, since a rehash changes the positions.
    if ((x->sused + 1) * 2 > x->scap)
        sparse_rehash(ctx, x, x->scap == 0 ? 64 : x->scap * 2);
    uint32_t mask = (uint32_t)x->scap - 1;
    uint32_t i = hash_id(n) & mask;
    while (x->skeys[i] >= 0)
        i = (i + 1) & mask;
    x->skeys[i] = n;
    x->svals[i] = unset_entry;
    ++x->sused;
    ++x->created;
    return &x->svals[i];
}

// Looks an entry up without creating it. NULL means out of range or not present, so callers must
// test for it; a free object usually has no entry either. The pointer may become invalid with the
// next call of wex_xref_entry_w.
const wex_xref_entry *wex_xref_entry_r(wex_context *ctx, int n)
{
    const wex_xref *x = ctx->xref;
    if (x == NULL || n < 0 || n >= x->count)
        return NULL;
    if (n < x->ndense)
        return &x->dense[n];
    // Numbers below the dense capacity are not kept in the sparse table, so a number between
    // ndense and capdense is known to be absent without a search.
    if (n < x->capdense)
        return NULL;
    int at = sparse_find(x, n);
    return at < 0 ? NULL : &x->svals[at];
}

// Widens the dense part to take n, when the entries present would fill a good part of it;
// entries of the sparse table below the new capacity move over. 0 when n stays sparse.
static int dense_grow(wex_context *ctx, wex_xref *x, int n)
{
    // Computed in 64 bits because the doubling can pass the int range before it is limited.
    int64_t ncap = x->capdense < 1024 ? 1024 : (int64_t)x->capdense * 2;
    while (ncap <= n)
        ncap *= 2;
    // Ties the memory to the number of entries and not to the highest number. In a new map object
    // 3000 leads to a capacity of 4096, which is allowed; object 5000 would need 8192 and goes to
    // the sparse table. A single huge object number therefore costs one sparse entry.
    if (ncap > (int64_t)x->created * 4 + 4096)
        return 0;
    if (ncap > INT_MAX)
        ncap = INT_MAX;
    x->dense = (wex_xref_entry *)pdc_realloc(
        ctx->pdc, x->dense, pdc_mul_size(ctx->pdc, (size_t)ncap, sizeof *x->dense, "wex_xref"),
        "wex_xref");
    int old = x->capdense;
    // The new capacity must be in place before sparse_rehash runs, as that uses it to decide which
    // numbers to leave out.
    x->capdense = (int)ncap;
    if (x->sused > 0)
    {
        // The dense part is first extended with unset entries up to the highest number that moves,
        // so the slots between moved numbers are initialised. Then the entries are copied, and
        // only after that does the rehash drop them from the sparse table.
        int top = x->ndense;
        for (int i = 0; i < x->scap; ++i)
            if (x->skeys[i] >= old && x->skeys[i] < x->capdense && x->skeys[i] + 1 > top)
                top = x->skeys[i] + 1;
        while (x->ndense < top)
            x->dense[x->ndense++] = unset_entry;
        for (int i = 0; i < x->scap; ++i)
            if (x->skeys[i] >= old && x->skeys[i] < x->capdense)
                x->dense[x->skeys[i]] = x->svals[i];
        sparse_rehash(ctx, x, x->scap);
    }
    return 1;
}

// Gives the entry of n for writing and creates it where needed, choosing between the dense and the
// sparse part. It may reallocate either one, so entry pointers obtained earlier must be fetched
// again. A number outside the count is an error.
wex_xref_entry *wex_xref_entry_w(wex_context *ctx, int n)
{
    wex_xref *x = ctx->xref;
    if (n < 0 || n >= x->count)
    {
        pdc_error(ctx->pdc, 1922, pdc_errprintf(ctx->pdc, "%d", n), "wex_xref", NULL, NULL);
        return NULL;
    }
    if (n < x->ndense)
    {
        // An entry that so far only filled a gap counts as created when it is handed out for the
        // first use. The number of created entries controls how far dense_grow may widen.
        if (x->dense[n].type == -1 && x->dense[n].data == NULL && x->dense[n].outid == 0)
            ++x->created;
        return &x->dense[n];
    }
    if (n >= x->capdense && !dense_grow(ctx, x, n))
        return sparse_insert(ctx, x, n);
    // All entries below ndense must be initialised, so the gap up to n is filled with unset ones.
    while (x->ndense <= n)
        x->dense[x->ndense++] = unset_entry;
    ++x->created;
    return &x->dense[n];
}

// ---- free entries ------------------------------------------------------------------------------

// 1 when a run holds n: the sorted levels by binary search, the open section by its last run.
static int is_free(const wex_xref *x, int n)
{
    // Runs are half open: lo is free, hi is not. Only the last run of the open section is tested,
    // so a number freed earlier in the same section is found only after wex_xref_settle_free has
    // sorted it in.
    if (x->nruns > x->nsettled && n >= x->runs[x->nruns - 1].lo && n < x->runs[x->nruns - 1].hi)
        return 1;
    for (int l = 0; l < x->nlevels; ++l)
    {
        int lo = x->levels[l];
        // A level reaches up to the start of the next one, the last up to nsettled. Within a level
        // the runs are sorted and do not touch, which the binary search needs.
        int hi = (l + 1 < x->nlevels ? x->levels[l + 1] : x->nsettled) - 1;
        while (lo <= hi)
        {
            int mid = lo + (hi - lo) / 2;
            if (x->runs[mid].hi <= n)
                lo = mid + 1;
            else if (x->runs[mid].lo > n)
                hi = mid - 1;
            else
                return 1;
        }
    }
    return 0;
}

// Records n as free unless the map already knows it. Sections are read from the newest to the
// oldest, so what is already there is more recent and wins.
void wex_xref_add_free(wex_context *ctx, int n)
{
    wex_xref *x = ctx->xref;
    const wex_xref_entry *e = wex_xref_entry_r(ctx, n);
    if ((e != NULL && e->type != -1) || is_free(x, n))
        return;
    // Consecutive free numbers share a run: 5, 6 and 7 become one run with lo 5 and hi 8. Settled
    // runs are not extended, since that could make them touch their neighbour.
    if (x->nruns > x->nsettled && x->runs[x->nruns - 1].hi == n)
    {
        ++x->runs[x->nruns - 1].hi;
        return;
    }
    pdc_grow(ctx->pdc, &x->runs, &x->capruns, (size_t)x->nruns + 1, "wex_xref");
    x->runs[x->nruns].lo = n;
    x->runs[x->nruns].hi = n + 1;
    ++x->nruns;
}

static int cmp_run(const void *a, const void *b)
{
    int32_t x = ((const wex_free_run *)a)->lo, y = ((const wex_free_run *)b)->lo;
    return x < y ? -1 : x > y;
}

// Joins overlapping or touching runs of the sorted runs from..end-1; the new end.
static int join_runs(wex_free_run *r, int from, int end)
{
    // The runs 3-6, 6-9 and 8-10 become 3-10. k is the place after the last run kept and does not
    // pass i, so joining in place loses nothing.
    int k = from;
    for (int i = from; i < end; ++i)
    {
        if (k > from && r[i].lo <= r[k - 1].hi)
        {
            if (r[i].hi > r[k - 1].hi)
                r[k - 1].hi = r[i].hi;
        }
        else
            r[k++] = r[i];
    }
    return k;
}

void wex_xref_settle_free(wex_context *ctx)
{
    wex_xref *x = ctx->xref;
    if (x == NULL || x->nruns == x->nsettled)
        return;
    // Called at the end of a section: the runs added since the last call are sorted, joined and
    // become a level of their own. Without new runs nothing is done, so no empty level arises.
    int from = x->nsettled;
    qsort(x->runs + from, (size_t)(x->nruns - from), sizeof *x->runs, cmp_run);
    x->nruns = x->nsettled = join_runs(x->runs, from, x->nruns);
    x->levels[x->nlevels++] = from;
    // merging a level into the one below once it is as large keeps the levels logarithmic
    while (x->nlevels >= 2 && x->nruns - x->levels[x->nlevels - 1] >=
                                  x->levels[x->nlevels - 1] - x->levels[x->nlevels - 2])
    {
        // With levels of 8 and 3 runs, a new one of 3 is merged with the second into 6, and
        // merging stops because 6 is less than 8. The two sorted ranges are merged in a temporary
        // array, since they lie next to each other in runs.
        int a = x->levels[x->nlevels - 2], b = x->levels[x->nlevels - 1], e = x->nruns;
        wex_free_run *tmp = (wex_free_run *)pdc_malloc_tmp(
            ctx->pdc, pdc_mul_size(ctx->pdc, (size_t)(e - a), sizeof *tmp, "wex_xref"), "wex_xref",
            NULL, NULL);
        int i = a, j = b, k = 0;
        while (i < b || j < e)
            tmp[k++] = (j >= e || (i < b && x->runs[i].lo <= x->runs[j].lo)) ? x->runs[i++] : x->runs[j++];
        memcpy(x->runs + a, tmp, (size_t)k * sizeof *tmp);
        pdc_free_tmp(ctx->pdc, tmp);
        // Runs from different levels may overlap or touch, so they are joined once more after
        // merging. That can shorten the array.
        x->nruns = x->nsettled = join_runs(x->runs, a, e);
        --x->nlevels;
    }
}

// Gives -1 for unknown, 0 for free, 1 for an object in the file and 2 for one in an object stream.
// A gen other than -1 is compared for type 1 only, and a mismatch reads as free, because that
// generation of the object no longer exists.
int wex_xref_get_type(wex_context *ctx, int n, int gen)
{
    const wex_xref_entry *e = wex_xref_entry_r(ctx, n);
    if (e == NULL || e->type == -1)
        return ctx->xref != NULL && n >= 0 && n < ctx->xref->count && is_free(ctx->xref, n) ? 0 : -1;
    if (gen != -1 && e->type == 1 && e->gen != gen)
        return 0;
    return e->type;
}

// Object 0 does not count as an object, and entries at or above the count are ignored even if they
// are present.
static int entry_in_use(const wex_xref *x, int n, const wex_xref_entry *e)
{
    return n > 0 && n < x->count && (e->type == 1 || e->type == 2);
}

static int compare_ints(const void *a, const void *b)
{
    int x = *(const int *)a, y = *(const int *)b;
    return (x > y) - (x < y);
}

// Gives the numbers of all located objects in ascending order and their count. The array is
// allocated here and passes to the caller; with no such object it is NULL and the result 0.
int wex_xref_used_numbers(wex_context *ctx, int **nums)
{
    *nums = NULL;
    const wex_xref *x = ctx->xref;
    if (x == NULL)
        return 0;
    // Counting first gives the exact size, and the second pass must apply the same test so that it
    // fills the array exactly.
    size_t n = 0;
    for (int i = 0; i < x->ndense; ++i)
        n += (size_t)entry_in_use(x, i, &x->dense[i]);
    for (int i = 0; i < x->scap; ++i)
        n += (size_t)(x->skeys[i] >= 0 && entry_in_use(x, x->skeys[i], &x->svals[i]));
    if (n == 0)
        return 0;
    int *v = (int *)pdc_malloc(ctx->pdc, pdc_mul_size(ctx->pdc, n, sizeof(int), "wex_xref"), "wex_xref");
    size_t k = 0;
    for (int i = 0; i < x->ndense; ++i)
        if (entry_in_use(x, i, &x->dense[i]))
            v[k++] = i;
    // the sparse numbers all lie above the dense ones
    size_t dense = k;
    for (int i = 0; i < x->scap; ++i)
        if (x->skeys[i] >= 0 && entry_in_use(x, x->skeys[i], &x->svals[i]))
            v[k++] = x->skeys[i];
    // Only the sparse part needs sorting, as the dense numbers were collected in order.
    qsort(v + dense, k - dense, sizeof(int), compare_ints);
    *nums = v;
    return (int)n;
}

int wex_xref_get_gen(wex_context *ctx, int n)
{
    const wex_xref_entry *e = wex_xref_entry_r(ctx, n);
    if (e != NULL && (e->type == 0 || e->type == 1))
        return e->gen;
    // For an object in an object stream the gen field holds its index there, so it must not be
    // returned as a generation. Such objects have generation 0.
    if (e != NULL && e->type == 2)
        return 0;
    PDC_ASSERT(ctx->pdc, wex_xref_get_type(ctx, n, -1) == 0);
    return 0;
}

// The position of an object that lies in the file. For type 2 the pos field holds the number of
// the containing stream, so callers must use wex_xref_get_cosid for those; here they run into the
// assertion.
int64_t wex_xref_get_pos(wex_context *ctx, int n)
{
    const wex_xref_entry *e = wex_xref_entry_r(ctx, n);
    if (e != NULL && e->type == 1)
        return e->pos;
    if (e != NULL && e->type == 0)
        return (int32_t)e->pos;
    PDC_ASSERT(ctx->pdc, wex_xref_get_type(ctx, n, -1) == 0);
    return 0;
}

// The number of the object stream that holds n. That stream has to lie directly in the file, which
// rules out object streams nested in one another. An object that is not in a stream gives -1 here
// and ends in the same error.
int wex_xref_get_cosid(wex_context *ctx, int n)
{
    const wex_xref_entry *e = wex_xref_entry_r(ctx, n);
    int cosid = (e != NULL && e->type == 2) ? (int)e->pos : -1;
    if (wex_xref_get_type(ctx, cosid, -1) != 1)
        pdc_error(ctx->pdc, 4214, wex_get_filename(ctx), pdc_errprintf(ctx->pdc, "%d", cosid),
                  pdc_errprintf(ctx->pdc, "%d", n), NULL);
    return cosid;
}

// The index within the object stream, which shares the gen field with the generation of ordinary
// objects; -1 for objects that are not in one.
int wex_xref_get_cosidx(wex_context *ctx, int n)
{
    const wex_xref_entry *e = wex_xref_entry_r(ctx, n);
    return e != NULL && e->type == 2 ? e->gen : -1;
}

void *wex_xref_get_data(wex_context *ctx, int n)
{
    const wex_xref_entry *e = wex_xref_entry_r(ctx, n);
    return e != NULL ? e->data : NULL;
}

// The map takes over the record and frees it in release_data, so the record must begin with its
// kind as an int. An earlier record is not released here, and n must be a valid number, since the
// entry is used without a test.
void wex_xref_set_data(wex_context *ctx, int n, void *data)
{
    wex_xref_entry_w(ctx, n)->data = data;
}

// The binary search needs xs_ids in ascending order, which read_stream_chain establishes at its
// end. decrypt_sval asks this because cross-reference streams are not encrypted.
int wex_xref_is_xrefstream(wex_context *ctx, int n)
{
    const wex_xref *x = ctx->xref;
    if (x == NULL || x->xs_ids == NULL)
        return 0;
    int lo = 0, hi = x->nxs - 1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        if (x->xs_ids[mid] == n)
            return 1;
        if (x->xs_ids[mid] < n)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return 0;
}

static void add_xs_id(wex_context *ctx, int n)
{
    wex_xref *x = ctx->xref;
    pdc_grow(ctx->pdc, &x->xs_ids, &x->capxs, (size_t)x->nxs + 1, "wex_xref");
    x->xs_ids[x->nxs++] = n;
}

static int cmp_int(const void *a, const void *b)
{
    int x = *(const int *)a, y = *(const int *)b;
    return x < y ? -1 : x > y;
}

int64_t wex_recomputed_length(wex_context *ctx, int n)
{
    const wex_xref_entry *e = wex_xref_entry_r(ctx, n);
    return e != NULL ? e->length : -1;
}

// Returns the slot that holds n or the empty slot where n would go, so the caller has to look at
// the slot's n to tell them apart. -1 means that there is no table yet. The table is kept at most
// half full, which lets the loop end.
static int extent_find(const wex_xref *x, int n)
{
    if (x->extcap == 0)
        return -1;
    uint32_t mask = (uint32_t)x->extcap - 1;
    uint32_t i = hash_id(n) & mask;
    while (x->ext[i].n >= 0 && x->ext[i].n != n)
        i = (i + 1) & mask;
    return (int)i;
}

// Gives the noted extent of the stream with this dictionary, or NULL. The offset is compared along
// with the number, so an extent noted for another place of the same object is not used. The
// pointer holds until the table grows or is dropped.
const wex_extent *wex_known_extent(wex_context *ctx, const fileloc *dict)
{
    const wex_xref *x = ctx->xref;
    if (x == NULL || ctx->relen_active || dict->fl_type % 16 != 1)
        return NULL;
    int at = extent_find(x, dict->fl_id);
    if (at < 0 || x->ext[at].n < 0 || x->ext[at].dict != (int64_t)dict->fl_offs)
        return NULL;
    return &x->ext[at];
}

void wex_note_extent(wex_context *ctx, const fileloc *dict, int64_t start, int64_t length,
                     int tight)
{
    wex_xref *x = ctx->xref;
    int n = dict->fl_id;
    // Before the freeze the positions may still change, so nothing is recorded until the map is
    // complete. The number must be usable as a key, since negative keys mark empty slots.
    if (x == NULL || !x->complete || ctx->relen_active || dict->fl_type % 16 != 1 || n <= 0 ||
        n >= x->count)
        return;
    int at = extent_find(x, n);
    if (at < 0 || x->ext[at].n < 0)
    {
        // A number already present is overwritten without growing the table. For a new one the
        // table grows as soon as it would be more than half full.
        if ((x->extused + 1) * 2 > x->extcap)
        {
            if (x->extcap >= (1 << 29))
                return; // taken the long way
            // rehash into twice the room; the numbers are distinct and below the count
            int ncap = x->extcap == 0 ? 64 : x->extcap * 2;
            wex_extent *v = (wex_extent *)pdc_malloc(
                ctx->pdc, pdc_mul_size(ctx->pdc, (size_t)ncap, sizeof(wex_extent), "wex_xref"),
                "wex_xref");
            for (int i = 0; i < ncap; ++i)
                v[i].n = -1;
            uint32_t mask = (uint32_t)ncap - 1;
            for (int i = 0; i < x->extcap; ++i)
                if (x->ext[i].n >= 0)
                {
                    uint32_t j = hash_id(x->ext[i].n) & mask;
                    while (v[j].n >= 0)
                        j = (j + 1) & mask;
                    v[j] = x->ext[i];
                }
            pdc_free(ctx->pdc, x->ext);
            x->ext = v;
            x->extcap = ncap;
        }
        // The slot found before belongs to the old table, so the search is repeated after a
        // possible rehash.
        at = extent_find(x, n);
        ++x->extused;
    }
    wex_extent *e = &x->ext[at];
    e->n = n;
    e->tight = tight;
    e->dict = (int64_t)dict->fl_offs;
    e->start = start;
    e->length = length;
}

// ---- import bookkeeping --------------------------------------------------------------------------

void wex_xref_set_outid(wex_context *ctx, int n, int id)
{
    wex_xref_entry_w(ctx, n)->outid = id;
}

// 0 means that no output number was assigned, which is also the answer for a number without an
// entry.
int wex_xref_get_outid(wex_context *ctx, int n)
{
    if (n < 0 || n >= wex_xref_count(ctx))
        pdc_error(ctx->pdc, 1922, pdc_errprintf(ctx->pdc, "%d", n), "wex_xref_get_outid", NULL, NULL);
    const wex_xref_entry *e = wex_xref_entry_r(ctx, n);
    return e != NULL ? e->outid : 0;
}

// The copy stack is a ring through qnext anchored at its bottom; pops give the most recent.
void wex_xref_enqueue(wex_context *ctx, int n)
{
    // After pushing 5, 7 and 9 the anchor is 5 and the ring runs 5, 9, 7, 5. Pops take the
    // anchor's successor and give 9, 7 and at last 5 itself. A number must not be pushed again
    // while it is on the stack, because its single qnext would be overwritten.
    wex_xref *x = ctx->xref;
    wex_xref_entry *e = wex_xref_entry_w(ctx, n);
    if (x->queue == -1)
    {
        x->queue = n;
        e->qnext = n;
        return;
    }
    wex_xref_entry *b = wex_xref_entry_w(ctx, x->queue);
    e->qnext = b->qnext;
    b->qnext = n;
}

// Takes the most recently pushed number, or gives -1 for an empty stack.
int wex_xref_dequeue(wex_context *ctx)
{
    wex_xref *x = ctx->xref;
    if (x == NULL || x->queue == -1)
        return -1;
    wex_xref_entry *b = wex_xref_entry_w(ctx, x->queue);
    int t = b->qnext;
    if (t != x->queue)
    {
        b->qnext = wex_xref_entry_w(ctx, t)->qnext;
        return t;
    }
    // The anchor follows itself, so it was the last number and the stack is empty now.
    x->queue = -1;
    return t;
}

// Prepares an entry for another import. With release_all its data is freed; otherwise records
// other than object streams get their own reset, which receives the address of the pointer and can
// therefore also clear or replace it.
static void reset_entry(wex_context *ctx, wex_xref_entry *e, int release_all)
{
    e->outid = 0;
    if (e->data != NULL && release_all)
        release_data(ctx, e);
    else if (e->data != NULL && *(int *)e->data != 3)
    {
        const wex_rtti *rt = ((wex_rec_head *)e->data)->rtti;
        if (rt != NULL && rt->reset != NULL)
            rt->reset(ctx, &e->data);
    }
    // without release the loaded object streams stay: a second import reuses them
}

void wex_xref_reset_outids(wex_context *ctx, int release_all)
{
    wex_xref *x = ctx->xref;
    if (x == NULL)
        return;
    for (int i = 0; i < x->ndense; ++i)
        reset_entry(ctx, &x->dense[i], release_all);
    for (int i = 0; i < x->scap; ++i)
        if (x->skeys[i] >= 0)
            reset_entry(ctx, &x->svals[i], release_all);
    // Also discards numbers that an import broken off halfway left on the stack.
    x->queue = -1;
}

// ---- key sets -----------------------------------------------------------------------------------

int wex_keyset_add(pdc_core *pdc, wex_keyset *ks, int64_t key)
{
    // Returns 1 when the key is new and 0 when it was already there. INT64_MIN marks an empty slot
    // and so cannot be a key. The table starts with 16 slots and doubles when it would be more
    // than half full, at the 9th key for the first time.
    if ((ks->used + 1) * 2 > ks->cap)
    {
        int ncap = ks->cap == 0 ? 16 : ks->cap * 2;
        int64_t *keys = (int64_t *)pdc_malloc(
            pdc, pdc_mul_size(pdc, (size_t)ncap, sizeof *keys, "wex_keyset"), "wex_keyset");
        for (int i = 0; i < ncap; ++i)
            keys[i] = INT64_MIN;
        for (int i = 0; i < ks->cap; ++i)
            if (ks->keys[i] != INT64_MIN)
            {
                uint32_t j = (uint32_t)(((uint64_t)ks->keys[i] * 0x9E3779B97F4A7C15ull) >> 40) &
                             (uint32_t)(ncap - 1);
                while (keys[j] != INT64_MIN)
                    j = (j + 1) & (uint32_t)(ncap - 1);
                keys[j] = ks->keys[i];
            }
        pdc_free(pdc, ks->keys);
        ks->keys = keys;
        ks->cap = ncap;
    }
    uint32_t mask = (uint32_t)ks->cap - 1;
    uint32_t j = (uint32_t)(((uint64_t)key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
    while (ks->keys[j] != INT64_MIN)
    {
        if (ks->keys[j] == key)
            return 0;
        j = (j + 1) & mask;
    }
    ks->keys[j] = key;
    ++ks->used;
    return 1;
}

// Leaves an empty set that can be filled again.
void wex_keyset_free(pdc_core *pdc, wex_keyset *ks)
{
    pdc_free(pdc, ks->keys);
    ks->keys = NULL;
    ks->cap = ks->used = 0;
}

// The trailer keys of the /Prev chain live on the temporary list so that an error while
// reading leaks nothing.
static void add_trailer_key(wex_context *ctx, wex_keyset *ks, int64_t key)
{
    // A key that comes up twice means that the /Prev chain leads back to a section already read.
    // Without this check such a chain would be followed forever.
    if (!wex_keyset_add(ctx->pdc, ks, key))
        wex_error(ctx, 4218, NULL, NULL);
}

// ---- cross-reference streams ----------------------------------------------------------------------

struct wex_xs_reader
{
    wex_istr *stream;
    // Holds one entry. Each of the three widths is at most 5, so an entry has 15 bytes at most.
    pdc_byte buffer[16];
    int widths[3];
    // The sum of the widths, at least 1, as xref_read_stream rejects a sum of 0.
    int entrylen;
    // Added to the offsets of objects in the file, for files whose offsets count from a header
    // that is not at byte 0.
    int64_t base;
};

// The sum of two numbers a file gives (an offset and the file's base, a first object and a
// count), held at the ends of the int64 range: a position that far beyond any file is as
// unusable as one just past its end, and the sum cannot overflow.
static int64_t file_sum(int64_t a, int64_t b)
{
    int64_t r;
    // Only two numbers of the same sign can overflow, so the sign of a tells which end was passed.
    if (__builtin_add_overflow(a, b, &r))
        return a > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

// Reads the next entry of the stream and stores it as object n, unless the map already knows n.
// With widths 1, 2, 1 the bytes 01 02 10 00 (hex) mean type 1, offset 528, generation 0.
static void get_xs_entry(wex_context *ctx, wex_xs_reader *xs, int64_t n)
{
    static const int64_t defaults[3] = {1, 0, 0};
    int got = 0;
    // A read may deliver fewer bytes than asked for, so it is repeated until the entry is
    // complete.
    while (got < xs->entrylen)
    {
        int r = wex_istr_read(xs->stream, xs->buffer + got, xs->entrylen - got);
        if (r <= 0)
            break;
        got += r;
    }
    if (got < xs->entrylen)
        wex_format_error(ctx, "pdp_xref", 2);
    int64_t f[3];
    const pdc_byte *b = xs->buffer;
    for (int k = 0; k < 3; ++k)
    {
        // A field of width 0 takes up no bytes and has its default: a missing type means 1, an
        // object in the file.
        if (xs->widths[k] == 0)
        {
            f[k] = defaults[k];
            continue;
        }
        int64_t v = 0;
        // The fields are stored with the high byte first. Five bytes make 40 bits, so the value
        // cannot overflow or become negative.
        for (int i = 0; i < xs->widths[k]; ++i)
            v = (v << 8) | *b++;
        f[k] = v;
    }
    if (n < 0 || n >= ctx->xref->count)
    {
        pdc_error(ctx->pdc, 1922, pdc_errprintf(ctx->pdc, "%lld", (long long)n), "get_xs_entry",
                  NULL, NULL);
        return;
    }
    if (f[0] > 2)
        wex_format_error(ctx, "pdp_xref", 3);
    if (f[0] == 0)
    {
        wex_xref_add_free(ctx, (int)n);
        return;
    }
    const wex_xref_entry *e = wex_xref_entry_r(ctx, (int)n);
    // An entry from a more recent section stays, and that includes a number marked free there. The
    // bytes of this entry were consumed before the test, so the next call still starts at the
    // right place.
    if ((e != NULL && e->type != -1) || is_free(ctx->xref, (int)n))
        return;
    wex_xref_entry *w = wex_xref_entry_w(ctx, (int)n);
    w->type = (int32_t)f[0];
    if (f[0] == 1)
    {
        w->pos = file_sum(f[1], xs->base);
        w->gen = (int32_t)f[2];
    }
    else
    {
        // For type 2 the two fields are the number of the object stream and the index in it.
        // Values beyond the int range become -1 instead of being truncated, and wex_xref_get_cosid
        // then reports the stream number as unusable.
        w->pos = f[1] > INT_MAX ? -1 : f[1];
        w->gen = f[2] > INT_MAX ? -1 : (int32_t)f[2];
    }
}

// Reads one cross-reference stream whose dictionary the reader has just entered, and returns the
// absolute position of the previous section or -1. Looking up a key moves the reader, so the saved
// location is restored before the next key is searched.
static int64_t xref_read_stream(wex_context *ctx, int64_t base)
{
    wex_source *s = ctx->src;
    fileloc dict;
    wex_get_fileloc(ctx, &dict);
    pdc_logg_cond(ctx->pdc, 1, trc_wex, "\treading xref stream at offset 0x%08llX\n",
                  (unsigned long long)dict.fl_offs);
    if (!wex_dict_get(ctx, "Size"))
        wex_error(ctx, 4366, "Size", "/XRef stream");
    if (s->type != wex_t_integer)
        wex_token_error(ctx, wex_t_integer);
    int64_t size = s->ival;
    wex_set_fileloc(ctx, &dict);

    wex_xs_reader xs;
    memset(&xs, 0, sizeof xs);
    xs.base = base;
    if (!wex_dict_get(ctx, "W"))
        wex_error(ctx, 4366, "W", "/XRef stream");
    if (s->type != wex_t_arr_open)
        wex_token_error(ctx, wex_t_arr_open);
    int64_t sum = 0;
    for (int k = 0; k < 3; ++k)
    {
        if (wex_next_token(ctx) != wex_t_integer)
            wex_token_error(ctx, wex_t_integer);
        int64_t w = s->ival;
        // a negative width would make the entry length and the reads negative
        if (w > 5 || w < 0)
            wex_error(ctx, 4316, pdc_errprintf(ctx->pdc, "%lld", (long long)w), NULL);
        xs.widths[k] = (int)w;
        sum += w;
    }
    // With all widths 0 the entries would take up no bytes and consist of defaults alone, so /Size
    // could demand any number of them from an empty stream.
    if (sum == 0)
        wex_error(ctx, 4316, "0", NULL);
    xs.entrylen = (int)sum;
    if (wex_next_token(ctx) != wex_t_arr_close)
        wex_token_error(ctx, wex_t_arr_close);
    wex_set_fileloc(ctx, &dict);

    int64_t prev = -1;
    if (wex_dict_get(ctx, "Prev"))
    {
        if (s->type != wex_t_integer)
            wex_token_error(ctx, wex_t_integer);
        prev = file_sum(s->ival, base);
    }
    wex_set_fileloc(ctx, &dict);

    // the stream lives on the temporary list while the entries are read
    xs.stream = wex_istr_open(ctx, 0);
    if (xs.stream == NULL)
        wex_error(ctx, 4390, NULL, NULL);
    // Volatile, because it is read after a longjmp back to the setjmp, where an ordinary local may
    // have lost its value.
    wex_istr *volatile stream = xs.stream;
    // An error while the entries are read lands here, so that the stream is closed before the
    // error is passed on.
    if (setjmp(pdc_jbuf(ctx->pdc, 0)) == 0)
    {
        wex_set_fileloc(ctx, &dict);
        if (wex_dict_get(ctx, "Index"))
        {
            if (s->type != wex_t_arr_open)
                wex_token_error(ctx, wex_t_arr_open);
            wex_next_token(ctx);
            while (s->type != wex_t_arr_close)
            {
                if (s->type != wex_t_integer)
                    wex_token_error(ctx, wex_t_integer);
                int64_t first = s->ival;
                if (wex_next_token(ctx) != wex_t_integer)
                    wex_token_error(ctx, wex_t_integer);
                int64_t end = file_sum(first, s->ival);
                // Reading entries moves the source away from the /Index array, so the place after
                // each pair is saved and restored before the next token is read. "[0 3 10 2]"
                // reads objects 0 to 2 and then 10 and 11.
                fileloc at;
                wex_get_fileloc(ctx, &at);
                for (int64_t n = first; n < end; ++n)
                    get_xs_entry(ctx, &xs, n);
                wex_set_fileloc(ctx, &at);
                wex_next_token(ctx);
            }
        }
        else
        {
            // Without /Index the stream covers all numbers from 0 up to its own /Size.
            for (int64_t n = 0; n < size; ++n)
                get_xs_entry(ctx, &xs, n);
        }
    }
    if (pdc_catch_intern(ctx->pdc))
    {
        wex_istr_delete(stream);
        pdc_rethrow(ctx->pdc);
    }
    wex_istr_delete(stream);
    // Closes this section's free runs, so that the older sections find them in full.
    wex_xref_settle_free(ctx);
    return prev;
}

// ---- classic tables ----------------------------------------------------------------------------

static void read_classic_chain(wex_context *ctx, int64_t base, int64_t startxref,
                               wex_keyset *keys)
{
    // Reads the table at startxref and then the older ones that the trailers' /Prev entries lead
    // to. An object keeps the first entry found for it, so the order from new to old decides which
    // version of an object counts.
    wex_source *s = ctx->src;
    wex_xref *x = ctx->xref;
    int64_t pos = file_sum(startxref, base);
    int64_t seen = -1;
    unsigned section = 0;
    for (;;)
    {
        pdc_logg_cond(ctx->pdc, 1, trc_wex, "\tseeking to xref subsection #%u at offset 0x%08llX\n",
                      section, (unsigned long long)pos);
        wex_src_seek(s, pos);
        s->mode = 1;
        if (wex_next_token(ctx) != wex_t_xref)
            wex_error(ctx, 4202, NULL, NULL);
        // The position behind the keyword serves as the key, so two offsets that reach the same
        // table through different leading blanks are recognised as one.
        add_trailer_key(ctx, keys, wex_src_tell(s));
        wex_next_token(ctx);
        // A section without entries is allowed: the trailer may follow "xref" directly.
        if (s->type != wex_t_trailer)
        {
            if (s->type != wex_t_integer)
                wex_token_error(ctx, wex_t_integer);
            for (;;)
            {
                // The first number of a subsection is already the current token, either from
                // before the loop or from its end.
                int64_t first = s->ival;
                if (wex_next_token(ctx) != wex_t_integer)
                    wex_token_error(ctx, wex_t_integer);
                int64_t end = file_sum(first, s->ival);
                int64_t S = x->count;
                pdc_logg_cond(ctx->pdc, 1, trc_wex,
                              "\tchecking xref subsection #%u boundaries: idx1 %lld idx2 %lld "
                              "n_objects %lld\n",
                              section, (long long)first, (long long)end, (long long)S);
                // Corrects two counting errors. With a /Size of 10, a subsection "1 10" was
                // numbered from 1 instead of 0 and is read as 0 to 9; "0 11" shows that /Size is
                // one too small, and the count becomes 11. Anything further beyond the count is an
                // error.
                if (first == 1 && end == S + 1)
                {
                    first = 0;
                    end = S;
                }
                else if (end == S + 1 && S < INT_MAX)
                    wex_xref_set_count(ctx, (int)(S + 1));
                pdc_logg_cond(ctx->pdc, 1, trc_wex,
                              "\tadjusted xref subsection #%u boundaries: idx1 %lld idx2 %lld "
                              "n_objects %d\n",
                              section, (long long)first, (long long)end, x->count);
                if (end > seen)
                    seen = end;
                if (first < 0 || end > x->count)
                    wex_format_error(ctx, "pdp_xref", 4);
                for (int64_t i = first; i < end; ++i)
                {
                    // Entries are read as tokens, so deviations from the fixed 20-byte layout do
                    // no harm here.
                    if (wex_next_token(ctx) != wex_t_integer)
                        wex_token_error(ctx, wex_t_integer);
                    int64_t off = s->ival;
                    if (wex_next_token(ctx) != wex_t_integer)
                        wex_token_error(ctx, wex_t_integer);
                    int64_t gen = s->ival;
                    int kw = wex_next_token(ctx);
                    if (kw != wex_t_f && kw != wex_t_n)
                        wex_format_error(ctx, "pdp_xref", 5);
                    const wex_xref_entry *e = wex_xref_entry_r(ctx, (int)i);
                    // The test follows after all three tokens are read; skipping earlier would
                    // leave the reader in the middle of the entry.
                    if ((e != NULL && e->type != -1) || is_free(x, (int)i))
                        continue;
                    if (kw == wex_t_f)
                        wex_xref_add_free(ctx, (int)i);
                    else if (off > 0 && gen >= 0 && gen <= 65535)
                    {
                        wex_xref_entry *w = wex_xref_entry_w(ctx, (int)i);
                        w->type = 1;
                        w->pos = file_sum(off, base);
                        w->gen = (int32_t)gen;
                    }
                }
                // Either the trailer follows or the first number of another subsection.
                int t = wex_next_token(ctx);
                if (t == wex_t_trailer)
                    break;
                if (t != wex_t_integer)
                    wex_format_error(ctx, "pdp_xref", 6);
            }
        }
        // The free numbers of this table must be sorted in before the next section is read, since
        // is_free sees only the last run of an open one.
        wex_xref_settle_free(ctx);
        if (wex_next_token(ctx) != wex_t_dict_open)
            wex_token_error(ctx, wex_t_dict_open);
        fileloc dict;
        // Both lookups below start from here, and reading the stream in between takes the reader
        // elsewhere.
        wex_get_fileloc(ctx, &dict);
        if (wex_dict_find(ctx, "XRefStm"))
        {
            if (s->type != wex_t_integer)
                wex_token_error(ctx, wex_t_integer);
            // In a hybrid file the trailer names an additional cross-reference stream. Its own
            // /Prev is ignored, because the chain continues through the classic trailer.
            wex_src_seek(s, file_sum(s->ival, base));
            wex_next_token(ctx);
            wex_read_obj_header(ctx);
            if (wex_next_token(ctx) != wex_t_dict_open)
                wex_token_error(ctx, wex_t_dict_open);
            (void)xref_read_stream(ctx, base);
        }
        wex_set_fileloc(ctx, &dict);
        if (!wex_dict_find(ctx, "Prev"))
            break;
        if (s->type != wex_t_integer)
            wex_token_error(ctx, wex_t_integer);
        pos = file_sum(s->ival, base);
        ++section;
    }
    pdc_logg_cond(ctx->pdc, 1, trc_wex,
                  "\tafter reading %u xref subsections: count of seen xref entries %lld, "
                  "expected %d\n",
                  section + 1, (long long)seen, x->count);
}

static void read_stream_chain(wex_context *ctx, int64_t base, int xsid, wex_keyset *keys)
{
    wex_source *s = ctx->src;
    // The number of the first stream comes from the caller: wex_goto_trailer leads straight into
    // its dictionary, past the object header. For the older streams the header is read here and
    // supplies the number.
    add_xs_id(ctx, xsid);
    wex_goto_trailer(ctx);
    add_trailer_key(ctx, keys, wex_src_tell(s));
    int64_t prev = xref_read_stream(ctx, base);
    while (prev != -1)
    {
        // prev is checked before it is used, so a chain that returns to an earlier offset ends in
        // an error.
        add_trailer_key(ctx, keys, prev);
        s->mode = 1;
        wex_src_seek(s, prev);
        wex_next_token(ctx);
        wex_read_obj_header(ctx);
        add_xs_id(ctx, s->cur_objid);
        if (wex_next_token(ctx) != wex_t_dict_open)
            wex_token_error(ctx, wex_t_dict_open);
        prev = xref_read_stream(ctx, base);
    }
    // Collected in file order; wex_xref_is_xrefstream needs them sorted.
    qsort(ctx->xref->xs_ids, (size_t)ctx->xref->nxs, sizeof(int), cmp_int);
}

static void xref_dump(wex_context *ctx)
{
    pdc_core *pdc = ctx->pdc;
    pdc_logg(pdc, "\txref dump:\n");
    for (int n = 0; n < ctx->xref->count; ++n)
    {
        const wex_xref_entry *e = wex_xref_entry_r(ctx, n);
        // The type is asked for separately because a free object may have no entry. e is used for
        // types 1 and 2 only, and those exist only as entries.
        int type = wex_xref_get_type(ctx, n, -1);
        if (type == 0)
            pdc_logg(pdc, "\t%d loc_type=type0\n", n); // free entries keep no next or generation
        else if (type == 1)
            pdc_logg(pdc, "\t%d loc_type=type1 pos=0x%08llX gen=%d\n", n,
                     (unsigned long long)e->pos, e->gen);
        else if (type == 2)
            pdc_logg(pdc, "\t%d loc_type=type2 cosid=%d idx =%d\n", n, (int)e->pos, e->gen);
        else
            pdc_logg(pdc, "\t%d loc_type=noinit\n", n);
    }
}

// Fills the map from the sections startxref leads to; returns the number of entries.
static int xref_read(wex_context *ctx, int64_t base, int64_t startxref, int size, int xsid)
{
    // An existing map is emptied and reused, so pointers to the structure stay valid while those
    // to its entries do not.
    if (ctx->xref == NULL)
        ctx->xref = wex_xref_new(ctx);
    else
        xref_clear(ctx, ctx->xref);
    wex_xref_set_count(ctx, size);
    wex_keyset *keys =
        (wex_keyset *)pdc_calloc_tmp(ctx->pdc, sizeof *keys, "wex_xref_read", ctx->pdc,
                                     [](void *opaque, void *mem)
                                     { wex_keyset_free((pdc_core *)opaque, (wex_keyset *)mem); });
    // -1 means that startxref leads to a classic table; otherwise xsid is the object number of the
    // cross-reference stream.
    if (xsid != -1)
        read_stream_chain(ctx, base, xsid, keys);
    else
        read_classic_chain(ctx, base, startxref, keys);
    pdc_free_tmp(ctx->pdc, keys);
    // Sorting the slots has to wait until all sections are in.
    wex_xref_freeze(ctx);
    if (pdc_logg_is_enabled(ctx->pdc, 5, trc_wex))
        xref_dump(ctx);
    // May be one more than /Size when a table showed that /Size was too small.
    return ctx->xref->count;
}

// ---- locating the cross-reference data --------------------------------------------------------

static int is_pdf_space(int c)
{
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

// Finds the last startxref in the file's tail and from it the trailer dictionary, whose location
// goes to s->trailer. It also sets startxref and xrefstream, which wex_read_xref needs. header is
// the offset that the file's positions count from.
void wex_search_trailer(wex_context *ctx, int64_t header)
{
    wex_source *s = ctx->src;
    pdc_core *pdc = ctx->pdc;
    int64_t tail = s->file.filesize < 32768 ? s->file.filesize : 32768;
    s->mode = 1;
    wex_src_seek(s, s->file.filesize - tail);
    pdc_byte *buf = (pdc_byte *)pdc_malloc_tmp(pdc, (size_t)tail + 1, "search_trailer", NULL, NULL);
    size_t got = wex_src_read(s, buf, (size_t)tail);
    int64_t i = (int64_t)got - 1;
    int64_t at = i;
    // Searches backwards for the last end marker, so bytes appended after it do no harm. Without a
    // marker the search for startxref begins at the last byte.
    for (int64_t k = (int64_t)got - 4; k >= 0; --k)
        if (memcmp(buf + k, "%EOF", 4) == 0)
        {
            at = k;
            break;
        }
    // Between "startxref" and the end marker there are normally just digits and blanks, so the
    // nearest "s" before the marker is the first letter of the keyword. The comparison below
    // confirms it.
    while (at >= 0 && buf[at] != 's')
        --at;
    if (at < 0)
        at = 0;
    if (at + 9 > (int64_t)got || memcmp(buf + at, "startxref", 9) != 0)
    {
        pdc_free_tmp(pdc, buf);
        pdc_error(pdc, 4206, s->filename, NULL, NULL, NULL);
        return;
    }
    int64_t p = at + 9;
    while (p < (int64_t)got && is_pdf_space(buf[p]))
        ++p;
    if (p >= (int64_t)got || buf[p] < '0' || buf[p] > '9')
    {
        pdc_free_tmp(pdc, buf);
        wex_format_error(ctx, "pdp_xref", 7);
        return;
    }
    int64_t sx = 0;
    while (p < (int64_t)got && buf[p] >= '0' && buf[p] <= '9')
    {
        // A run of digits that is too long is held at half the int64 range instead of overflowing
        // in the multiplication.
        if (sx > (INT64_MAX - 9) / 10)
            sx = INT64_MAX / 2;
        else
            sx = sx * 10 + (buf[p] - '0');
        ++p;
    }
    pdc_free_tmp(pdc, buf);
    s->file.startxref = sx;
    // Assumes a classic table until the token at the position shows an object header.
    s->file.xrefstream = -1;
    wex_src_seek(s, header + sx);
    // With no current object, strings met from here on are not decrypted.
    s->cur_objid = 0;
    int t = wex_next_token(ctx);
    if (t == wex_t_xref)
    {
        // fast search: jump over the entries of each subsection
        int ok = 1;
        unsigned subsection = 0;
        for (;;)
        {
            t = wex_next_token(ctx);
            if (t == wex_t_integer)
            {
                int64_t start = s->ival;
                if (start < 0 || wex_next_token(ctx) != wex_t_integer)
                {
                    ok = 0;
                    break;
                }
                int64_t count = s->ival;
                // An entry takes about 20 bytes, so a count beyond this bound cannot fit into the
                // file. The bound also keeps the multiplication below from overflowing.
                if (count <= 0 || count > s->file.filesize / 18 + 1 ||
                    wex_next_token(ctx) != wex_t_integer)
                {
                    ok = 0;
                    break;
                }
                // s->offset is the start of the first entry, whose first number has just been
                // read. With entries at 1000 and a count of 3 the jump goes to 1058, the two
                // end-of-line bytes of the last entry, so the next token belongs to whatever
                // follows the table.
                int64_t skip = 20 * count - 2;
                pdc_logg_cond(pdc, 5, trc_wex,
                              "\tsearch_trailer: fast trailer search Skipping subsection %u, %llu "
                              "bytes from offset 0x%08llX\n",
                              ++subsection, (unsigned long long)skip,
                              (unsigned long long)s->offset);
                wex_src_seek(s, (int64_t)s->offset + skip);
                continue;
            }
            if (t == wex_t_trailer || t == wex_t_eod)
                break;
        }
        if (ok && t == wex_t_trailer)
            pdc_logg_cond(pdc, 5, trc_wex, "\tsearch_trailer: fast trailer search successful\n");
        else
        {
            pdc_logg_cond(pdc, 5, trc_wex,
                          "\tsearch_trailer: fast trailer search failed, starting over\n");
            wex_src_seek(s, header + sx);
            for (;;)
            {
                if (s->type == wex_t_eod)
                    wex_error(ctx, 4362, NULL, NULL);
                if (s->type == wex_t_bad)
                    wex_error(ctx, 4304, wex_tok_string(ctx), NULL);
                if (wex_next_token(ctx) == wex_t_trailer)
                    break;
            }
        }
        s->cur_objid = 0;
        if (wex_next_token(ctx) != wex_t_dict_open)
            wex_token_error(ctx, wex_t_dict_open);
        // The location right behind "<<", where wex_goto_trailer and the key lookups begin.
        wex_get_fileloc(ctx, &s->trailer);
        return;
    }
    if (t != wex_t_integer)
        wex_error(ctx, 4202, NULL, NULL);
    // Saved now, as the next tokens overwrite ival.
    int64_t num = s->ival;
    if (wex_next_token(ctx) != wex_t_integer || wex_next_token(ctx) != wex_t_obj ||
        wex_next_token(ctx) != wex_t_dict_open || num < 1 || num > INT_MAX)
        wex_error(ctx, 4202, NULL, NULL);
    // A cross-reference stream has no separate trailer; its dictionary serves as one.
    wex_get_fileloc(ctx, &s->trailer);
    if (!wex_dict_get(ctx, "Type") || s->type != wex_t_name || strcmp(wex_tok_string(ctx), "XRef"))
        wex_error(ctx, 4202, NULL, NULL);
    s->file.xrefstream = (int)num;
    // Looking up /Type moved the reader, so it goes back to the beginning of the dictionary.
    wex_set_fileloc(ctx, &s->trailer);
}

// Fills the map. wex_search_trailer must have run before, as the trailer location, startxref and
// xrefstream come from it.
void wex_read_xref(wex_context *ctx, int64_t header)
{
    wex_source *s = ctx->src;
    wex_goto_trailer(ctx);
    if (!wex_dict_get(ctx, "Size"))
        wex_error(ctx, 4366, "Size", "trailer");
    if (s->type != wex_t_integer)
        wex_token_error(ctx, wex_t_integer);
    int size = wex_tok_int(ctx);
    pdc_logg_cond(ctx->pdc, 1, trc_wex, "\tSize entry in trailer: %d\n", size);
    // Tables are read straight through, so larger reads pay off here. Afterwards the small size
    // returns, which suits jumps to single objects.
    s->fillsize = 4096;
    // The size kept for the file is the number of entries in the map, which can differ from /Size.
    s->file.size = xref_read(ctx, header, s->file.startxref, size, s->file.xrefstream);
    s->fillsize = 512;
    pdc_logg_cond(ctx->pdc, 1, trc_wex, "\txref table read successfully, adjusted Size is %d\n",
                  s->file.size);
}
