// Chunked vectors: fixed-size records in equal chunks reached through a chunk table.
#include "core/pdc_vector.h"

#include <limits.h>
#include <string.h>

#include "core/pdc_core.h"

// Stores fixed-size records in equal chunks and finds them by splitting an index into a chunk
// number and a position within that chunk. Growth goes through the chunk table: pushing and
// resizing first enlarge the table, then allocate missing chunks, then run init on the new
// records. Existing chunks stay where they are, and they are kept when the vector shrinks, so only
// deletion gives them back. Chunks are allocated without gaps from slot 0, which both deletion and
// address calculation rely on. Sorting and searching work on indices and call a comparison
// function on record addresses.
struct pdc_vtr
{
    pdc_core *pdc;
    pdc_ced ced;
    void *context;
    char **ctab;    // chunk pointers; null slots follow the last allocated chunk
    int ctab_size;  // slots in ctab
    int ctab_incr;  // slots added when a push needs one
    int chunk_size; // records per chunk
    int size;       // records in the vector
    int shift;      // log2 of chunk_size when that is a power of two, else -1
    void *scratch;  // one record, for exchanges while sorting
};

// The vector itself is filled in as raw memory and given back with pdc_free, so no destructor
// would run for its fields.
static_assert(std::is_trivially_destructible_v<pdc_vtr>);

void pdc_vtr_dflt_parms(pdc_vtr_parms *vp)
{
    *vp = vtr_dflt_parms;
}

static inline char *vtr_addr(const pdc_vtr *v, int idx)
{
    size_t rs = (size_t)v->ced.size;
    if (v->shift >= 0)
    {
        // With 64 records per chunk, shift is 6: index 130 gives chunk 130 >> 6 = 2 and position
        // 130 & 63 = 2. With 100 per chunk, the division below takes index 250 to chunk 2,
        // position 50. There is no range check here; callers must pass an index whose chunk
        // exists.
        unsigned u = (unsigned)idx;
        return v->ctab[u >> v->shift] + (u & ((1u << v->shift) - 1)) * rs;
    }
    return v->ctab[idx / v->chunk_size] + (size_t)(idx % v->chunk_size) * rs;
}

static size_t vtr_chunk_bytes(const pdc_vtr *v, const char *caller)
{
    return pdc_mul_size(v->pdc, (size_t)v->chunk_size, (size_t)v->ced.size, caller);
}

// Makes sure chunk `k` exists; the table must have a slot for it.
static void vtr_alloc_chunk(pdc_vtr *v, int k, const char *caller)
{
    if (v->ctab[k] == nullptr)
        v->ctab[k] = static_cast<char *>(pdc_malloc(v->pdc, vtr_chunk_bytes(v, caller), caller));
}

pdc_vtr *pdc_vtr_new(pdc_core *pdc, const pdc_ced *ced, void *context, const pdc_vtr_parms *parms)
{
    static const char fn[] = "pdc_vtr_new";

    if (parms == nullptr)
        parms = &vtr_dflt_parms;
    bool sane =
        ced->size > 0 && parms->chunk_size > 0 && parms->ctab_incr > 0 && parms->init_size >= 0;
    PDC_ASSERT(pdc, sane);
    if (!sane)
        return nullptr;

    // The level opens before the record exists: a level that cannot be opened leaves
    // nothing behind.
    pdc_vtr *volatile vv = nullptr;
    pdc_vtr *v = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        v = static_cast<pdc_vtr *>(pdc_malloc(pdc, sizeof(pdc_vtr), fn));
        v->pdc = pdc;
        v->ced = *ced;
        v->context = context != nullptr ? context : pdc;
        v->ctab = nullptr;
        v->ctab_size = 0;
        v->ctab_incr = parms->ctab_incr;
        v->chunk_size = parms->chunk_size;
        v->size = 0;
        v->shift = -1;
        // A power of two has a single bit set, so 64 & 63 is 0, while 100 & 99 is 96 and leaves
        // shift at -1. The earlier check has already ruled out zero and negative sizes.
        if ((parms->chunk_size & (parms->chunk_size - 1)) == 0)
            v->shift = __builtin_ctz((unsigned)parms->chunk_size);
        // Must be set before the resize below, which can raise: deletion of the half-built vector
        // reads this pointer.
        v->scratch = nullptr;
        // A plain local changed after setjmp has no dependable value after a longjmp, so the
        // cleanup reads this volatile copy. It is still null if the first allocation raised, and
        // deletion then does nothing.
        vv = v;
        if (parms->init_size != 0)
            pdc_vtr_resize(v, parms->init_size);
        v->scratch = pdc_malloc(pdc, (size_t)ced->size, fn);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_vtr_delete(vv);
        pdc_rethrow(pdc);
        return nullptr;
    }
    return v;
}

void pdc_vtr_delete(pdc_vtr *v)
{
    if (v == nullptr)
        return;
    pdc_core *pdc = v->pdc;

    if (v->size > 0 && v->ced.release != nullptr)
    {
        for (int i = 0; i < v->size; ++i)
            v->ced.release(v->context, vtr_addr(v, i));
    }
    // Stopping at the first null slot is enough because no allocated chunk follows one.
    for (int k = 0; k < v->ctab_size && v->ctab[k] != nullptr; ++k)
        pdc_free(pdc, v->ctab[k]);
    pdc_free(pdc, v->ctab);
    pdc_free(pdc, v->scratch);
    pdc_free(pdc, v);
}

int pdc_vtr_size(const pdc_vtr *v)
{
    return v->size;
}

void pdc_vtr_grow_ctab(pdc_vtr *v, int n)
{
    static const char fn[] = "pdc_vtr_grow_ctab";

    if (n <= v->ctab_size)
        return;
    size_t bytes = pdc_mul_size(v->pdc, (size_t)n, sizeof(char *), fn);
    v->ctab = static_cast<char **>(pdc_realloc(v->pdc, v->ctab, bytes, fn));
    // Reallocation leaves the added slots undefined. They must be null, since vtr_alloc_chunk and
    // pdc_vtr_delete take any other value for an allocated chunk.
    for (int k = v->ctab_size; k < n; ++k)
        v->ctab[k] = nullptr;
    v->ctab_size = n;
}

void pdc_vtr_resize(pdc_vtr *v, int newsize)
{
    static const char fn[] = "pdc_vtr_resize";
    pdc_core *pdc = v->pdc;

    PDC_ASSERT(pdc, newsize >= 0);
    if (newsize < 0)
        return;

    if (newsize > v->size)
    {
        // 64-bit: the rounding up cannot overflow for any int size.
        long long nchunks = ((long long)newsize + v->chunk_size - 1) / v->chunk_size;
        PDC_ASSERT(pdc, nchunks > 0 && nchunks <= INT_MAX);
        if (nchunks <= 0 || nchunks > INT_MAX)
            return;

        if (v->ctab_size < nchunks)
            pdc_vtr_grow_ctab(v, (int)nchunks);
        // Starts at the chunk that the first new record falls in, which may already exist. Growing
        // from 250 to 450 records of 100 per chunk needs 5 chunks: k runs from 2 to 4, and slot 2
        // is left as it is.
        for (int k = v->size / v->chunk_size; k < nchunks; ++k)
            vtr_alloc_chunk(v, k, fn);

        if (v->ced.init != nullptr)
        {
            for (int i = v->size; i < newsize; ++i)
                v->ced.init(vtr_addr(v, i));
        }
        v->size = newsize;
    }
    else if (newsize < v->size)
    {
        if (v->ced.release == nullptr)
        {
            // The chunks stay allocated, so growing again reuses their memory and runs init over
            // the old bytes.
            v->size = newsize;
            return;
        }
        // The record being released is already outside the vector.
        while (v->size > newsize)
        {
            --v->size;
            v->ced.release(v->context, vtr_addr(v, v->size));
        }
    }
}

void *pdc__vtr_at(const pdc_vtr *v, int idx)
{
    if (idx < 0 || idx >= v->size)
    {
        pdc_error(v->pdc, 1922, pdc_errprintf(v->pdc, "%d", idx), "pdc__vtr_at", nullptr, nullptr);
        return nullptr;
    }
    return vtr_addr(v, idx);
}

void *pdc__vtr_top(const pdc_vtr *v)
{
    if (v->size == 0)
        return nullptr;
    return vtr_addr(v, v->size - 1);
}

void *pdc__vtr_push(pdc_vtr *v)
{
    static const char fn[] = "pdc__vtr_push";
    pdc_core *pdc = v->pdc;

    if (v->size == INT_MAX)
    {
        // The record count is an int: one more cannot be addressed.
        pdc_error(pdc, 1000, fn, pdc_errprintf(pdc, "%zu", (size_t)v->ced.size), nullptr, nullptr);
        return nullptr;
    }
    int k = v->size / v->chunk_size;
    // One increment always suffices: k is at most ctab_size, and ctab_incr is at least 1.
    if (k >= v->ctab_size)
    {
        long long n = (long long)v->ctab_size + v->ctab_incr;
        pdc_vtr_grow_ctab(v, n > INT_MAX ? INT_MAX : (int)n);
    }
    vtr_alloc_chunk(v, k, fn);

    // Counted only after the table and chunk are in place, so a failed allocation leaves the size
    // unchanged.
    ++v->size;
    void *item = vtr_addr(v, v->size - 1);
    if (v->ced.init != nullptr)
        v->ced.init(item);
    return item;
}

void pdc_vtr_pop(pdc_vtr *v)
{
    if (v->size == 0)
    {
        pdc_error(v->pdc, 1928, "pdc_vtr_pop", nullptr, nullptr, nullptr);
        return;
    }
    // The record leaves the vector before release sees it; its address stays usable because the
    // chunk is kept.
    --v->size;
    if (v->ced.release != nullptr)
        v->ced.release(v->context, vtr_addr(v, v->size));
}

void pdc_vtr_remove(pdc_vtr *v, int idx, int count)
{
    pdc_core *pdc = v->pdc;

    if (idx < 0 || idx >= v->size)
    {
        pdc_error(pdc, 1922, pdc_errprintf(pdc, "%d", idx), "pdc_vtr_remove", nullptr, nullptr);
        return;
    }
    // A negative count would copy records upwards past the end.
    PDC_ASSERT(pdc, count >= 0);
    if (count <= 0)
        return;

    // Comparing with size - idx avoids overflow in idx + count for a huge count. Nothing follows
    // the removed range here, so cutting the size is enough.
    if (count >= v->size - idx)
    {
        v->size = idx;
        return;
    }
    size_t rs = (size_t)v->ced.size;
    // Ascending order reads each record before it is overwritten. With size 10, idx 2 and count 3,
    // records 5 to 9 move to 2 to 6 and the size becomes 7.
    for (int i = idx + count; i < v->size; ++i)
        memcpy(vtr_addr(v, i - count), vtr_addr(v, i), rs);
    v->size -= count;
}

void *pdc__vtr_to_array(const pdc_vtr *v)
{
    static const char fn[] = "pdc__vtr_to_array";
    pdc_core *pdc = v->pdc;

    size_t rs = (size_t)v->ced.size;
    char *result =
        static_cast<char *>(pdc_malloc(pdc, pdc_mul_size(pdc, (size_t)v->size, rs, fn), fn));
    size_t chunk_bytes = (size_t)v->chunk_size * rs;
    int full = v->size / v->chunk_size;
    char *dst = result;
    for (int k = 0; k < full; ++k, dst += chunk_bytes)
        memcpy(dst, v->ctab[k], chunk_bytes);
    // When the size is an exact multiple of chunk_size, slot `full` may be null or past the table,
    // so it is read only if records remain.
    int rest = v->size % v->chunk_size;
    if (rest > 0)
        memcpy(dst, v->ctab[full], (size_t)rest * rs);
    return result;
}

namespace
{

// Records of a vector seen by the shared quicksort; exchanges go through the scratch record.
struct vtr_seq
{
    static constexpr bool stable = false;

    const pdc_vtr *v;
    pdc_ced_compare_fp compare;

    char *at(ptrdiff_t i) const { return vtr_addr(v, (int)i); }
    int cmp(ptrdiff_t i, ptrdiff_t j) { return compare(at(i), at(j)); }

    // The vector has a single scratch record, so compare must not start another sort of the same
    // vector.
    void swap(ptrdiff_t i, ptrdiff_t j)
    {
        char *p[] = {at(i), at(j)};
        pdc_sort_impl::cycle(p, 2, (size_t)v->ced.size, v->scratch, (size_t)v->ced.size);
    }
    void rotate(ptrdiff_t x, ptrdiff_t y, ptrdiff_t z)
    {
        char *p[] = {at(x), at(y), at(z)};
        pdc_sort_impl::cycle(p, 3, (size_t)v->ced.size, v->scratch, (size_t)v->ced.size);
    }
};

} // namespace

void pdc_vtr_sort(pdc_vtr *v, pdc_ced_compare_fp compare)
{
    if (v->size < 2)
        return;
    vtr_seq s = {v, compare};
    // Both bounds are inclusive.
    pdc_sort_impl::quicksort(s, 0, v->size - 1);
}

void pdc_vtr_sort_dflt(pdc_vtr *v)
{
    if (v->ced.compare != nullptr)
        pdc_vtr_sort(v, v->ced.compare);
}

int pdc_vtr_bsearch(const pdc_vtr *v, const void *key, pdc_ced_compare_fp compare)
{
    return (int)pdc_sort_impl::bsearch(v->size, [&](ptrdiff_t i)
                                       { return compare(key, vtr_addr(v, (int)i)); });
}

int pdc_vtr_bsearch_dflt(const pdc_vtr *v, const void *key)
{
    // A missing compare gives the same -1 as a key that is not found.
    if (v->ced.compare == nullptr)
        return -1;
    return pdc_vtr_bsearch(v, key, v->ced.compare);
}

int pdc_vtr_find(const pdc_vtr *v, const void *key, pdc_ced_compare_fp compare)
{
    if (v->ctab == nullptr || v->size < 1)
        return -1;
    size_t rs = (size_t)v->ced.size;
    int idx = 0;
    for (int k = 0; idx < v->size; ++k)
    {
        const char *p = v->ctab[k];
        // Walks one chunk at a time, as chunks are not adjacent in memory: 250 records of 100 per
        // chunk end at 100, 200 and 250. Testing the remainder first keeps idx + chunk_size from
        // exceeding the size or overflowing.
        int end = v->size - idx < v->chunk_size ? v->size : idx + v->chunk_size;
        for (; idx < end; ++idx, p += rs)
        {
            if (compare(key, p) == 0)
                return idx;
        }
    }
    return -1;
}

int pdc_vtr_find_dflt(const pdc_vtr *v, const void *key)
{
    if (v->ced.compare == nullptr)
        return -1;
    return pdc_vtr_find(v, key, v->ced.compare);
}

int pdc_vtr_rfind(const pdc_vtr *v, const void *key, pdc_ced_compare_fp compare)
{
    if (v->ctab == nullptr || v->size < 1)
        return -1;
    // Going down from the last record makes the first match the highest index.
    for (int idx = v->size - 1; idx >= 0; --idx)
    {
        if (compare(key, vtr_addr(v, idx)) == 0)
            return idx;
    }
    return -1;
}
