// Handle vectors: records addressed by small integer ids that are released in any order
// and reused, most recently released first.
#include "core/pdc_vector.h"

#include <limits.h>

#include "core/pdc_core.h"

namespace
{

// Written into the first bytes of a free record.
struct hvtr_node
{
    int id;
    hvtr_node *prev;
    hvtr_node *next;
};

struct hvtr_entry
{
    char *chunk;    // null until the entry's chunk is made
    int next_spare; // next entry without a chunk, -1 ends the list
};

} // namespace

struct pdc_hvtr
{
    pdc_core *pdc;
    pdc_ced ced;   // size raised to hold a free-list node
    size_t stride; // bytes from record to record: the size aligned for the node
    void *context;
    hvtr_entry *ctab;
    int ctab_size;
    int ctab_incr;
    int chunk_size;
    int highest;        // highest id in use, -1 when none
    int capacity;       // ids covered by the chunk table
    hvtr_node free;     // head of the circular list of free records
    int spare_first;    // first entry without a chunk, -1 when none
    pdc_bvtr *free_ids; // a set bit marks a free id
};

static_assert(std::is_trivially_destructible_v<pdc_hvtr>);

static inline char *hvtr_addr(const pdc_hvtr *v, int id)
{
    return v->ctab[id / v->chunk_size].chunk + (size_t)(id % v->chunk_size) * v->stride;
}

pdc_hvtr *pdc_hvtr_new(pdc_core *pdc, const pdc_ced *ced, void *context,
                       const pdc_hvtr_parms *parms)
{
    if (parms == nullptr)
        parms = &hvtr_dflt_parms;
    bool sane = ced->size > 0 && parms->chunk_size > 0 && parms->ctab_incr > 0;
    PDC_ASSERT(pdc, sane);
    if (!sane)
        return nullptr;

    pdc_try_room(pdc);
    pdc_hvtr *v = static_cast<pdc_hvtr *>(pdc_malloc(pdc, sizeof(pdc_hvtr), "pdc_hvtr_new"));
    v->pdc = pdc;
    v->ced = *ced;
    // Free records hold the list node, so every record must be able to hold one at an
    // address fit for it.
    if ((size_t)ced->size < sizeof(hvtr_node))
        v->ced.size = (int)sizeof(hvtr_node);
    v->stride =
        ((size_t)v->ced.size + alignof(hvtr_node) - 1) / alignof(hvtr_node) * alignof(hvtr_node);
    v->context = context != nullptr ? context : pdc;
    v->ctab = nullptr;
    v->ctab_size = 0;
    v->ctab_incr = parms->ctab_incr;
    v->chunk_size = parms->chunk_size;
    v->highest = -1;
    v->capacity = 0;
    v->free.id = -1;
    v->free.prev = v->free.next = &v->free;
    v->spare_first = -1;
    v->free_ids = nullptr;

    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdc_bvtr_parms bp = bvtr_dflt_parms;
        bp.init_value = 1;
        v->free_ids = pdc_bvtr_new(pdc, &bp);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_hvtr_delete(v);
        pdc_rethrow(pdc);
        return nullptr;
    }
    return v;
}

void pdc_hvtr_delete(pdc_hvtr *v)
{
    if (v == nullptr)
        return;
    pdc_core *pdc = v->pdc;

    if (v->ced.release != nullptr)
    {
        for (int id = 0; id < v->capacity; ++id)
        {
            if (pdc_hvtr_check_item(v, id))
                v->ced.release(v->context, hvtr_addr(v, id));
        }
    }
    for (int e = 0; e < v->ctab_size; ++e)
        pdc_free(pdc, v->ctab[e].chunk);
    pdc_free(pdc, v->ctab);
    pdc_bvtr_delete(v->free_ids);
    pdc_free(pdc, v);
}

static void hvtr_link_back(pdc_hvtr *v, hvtr_node *n)
{
    n->prev = v->free.prev;
    n->next = &v->free;
    v->free.prev->next = n;
    v->free.prev = n;
}

// Adds ctab_incr spare entries to the chunk table.
static void hvtr_grow_ctab(pdc_hvtr *v)
{
    static const char fn[] = "pdc_hvtr_reclaim_item";
    pdc_core *pdc = v->pdc;

    long long entries = (long long)v->ctab_size + v->ctab_incr;
    long long capacity = entries * v->chunk_size;
    if (capacity > INT_MAX)
    {
        // Ids are ints: no more of them can be handed out.
        pdc_error(pdc, 1000, fn, pdc_errprintf(pdc, "%zu", v->stride), nullptr, nullptr);
        return;
    }
    // The bits come first: should the table fail to grow, more free bits do no harm.
    pdc_bvtr_resize(v->free_ids, (int)capacity);
    size_t bytes = pdc_mul_size(pdc, (size_t)entries, sizeof(hvtr_entry), fn);
    v->ctab = static_cast<hvtr_entry *>(pdc_realloc(pdc, v->ctab, bytes, fn));

    for (int e = v->ctab_size; e < (int)entries; ++e)
    {
        v->ctab[e].chunk = nullptr;
        v->ctab[e].next_spare = e + 1 < (int)entries ? e + 1 : -1;
    }
    v->spare_first = v->ctab_size;
    v->ctab_size = (int)entries;
    v->capacity = (int)capacity;
}

int pdc_hvtr_reclaim_item(pdc_hvtr *v)
{
    static const char fn[] = "pdc_hvtr_reclaim_item";
    pdc_core *pdc = v->pdc;
    int id;
    char *item;

    if (v->free.next != &v->free)
    {
        hvtr_node *n = v->free.next;
        n->prev->next = n->next;
        n->next->prev = n->prev;
        id = n->id;
        item = reinterpret_cast<char *>(n);
    }
    else
    {
        if (v->spare_first < 0)
        {
            hvtr_grow_ctab(v);
            if (v->spare_first < 0)
                return -1;
        }
        hvtr_entry *entry = &v->ctab[v->spare_first];
        size_t rs = v->stride;
        entry->chunk = static_cast<char *>(
            pdc_malloc(pdc, pdc_mul_size(pdc, (size_t)v->chunk_size, rs, fn), fn));
        int base = v->spare_first * v->chunk_size;
        v->spare_first = entry->next_spare;

        for (int i = 1; i < v->chunk_size; ++i)
        {
            hvtr_node *n = reinterpret_cast<hvtr_node *>(entry->chunk + (size_t)i * rs);
            n->id = base + i;
            hvtr_link_back(v, n);
        }
        id = base;
        item = entry->chunk;
    }

    pdc_bvtr_clrbit(v->free_ids, id);
    if (v->ced.init != nullptr)
        v->ced.init(item);
    if (id > v->highest)
        v->highest = id;
    return id;
}

void pdc_hvtr_release_item(pdc_hvtr *v, int id)
{
    if (!pdc_hvtr_check_item(v, id))
    {
        pdc_error(v->pdc, 1922, pdc_errprintf(v->pdc, "%d", id), "pdc_hvtr_release_item", nullptr,
                  nullptr);
        return;
    }
    char *item = hvtr_addr(v, id);
    if (v->ced.release != nullptr)
        v->ced.release(v->context, item);
    pdc_bvtr_setbit(v->free_ids, id);

    hvtr_node *n = reinterpret_cast<hvtr_node *>(item);
    n->id = id;
    n->prev = &v->free;
    n->next = v->free.next;
    v->free.next->prev = n;
    v->free.next = n;

    if (id == v->highest)
    {
        int h = id - 1;
        while (h >= 0 && pdc_bvtr_getbit(v->free_ids, h))
            --h;
        v->highest = h;
    }
}

int pdc_hvtr_check_item(const pdc_hvtr *v, int id)
{
    if (id < 0 || id >= v->capacity)
        return 0;
    return !pdc_bvtr_getbit(v->free_ids, id);
}

void *pdc__hvtr_at(const pdc_hvtr *v, int id)
{
    if (!pdc_hvtr_check_item(v, id))
    {
        pdc_error(v->pdc, 1922, pdc_errprintf(v->pdc, "%d", id), "pdc__hvtr_at", nullptr, nullptr);
        return nullptr;
    }
    return hvtr_addr(v, id);
}

int pdc_hvtr_end(const pdc_hvtr *v)
{
    return v->highest + 1;
}
