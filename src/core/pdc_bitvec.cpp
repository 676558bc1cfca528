// Bit vectors: growable arrays of bits in chunks of 32-bit words.
#include "core/pdc_vector.h"

#include <string.h>

#include "core/pdc_core.h"

struct pdc_bvtr
{
    pdc_core *pdc;
    uint32_t **ctab; // chunk pointers; the first chunk_count are allocated
    int ctab_slots;  // allocated slots, kept when the vector shrinks
    int chunk_count; // allocated chunks
    int chunk_words; // 32-bit words per chunk
    size_t capacity; // allocated words: chunk_count * chunk_words
    int size;        // size in bits
    uint32_t fill;   // value of every word of a new chunk
};

static_assert(std::is_trivially_destructible_v<pdc_bvtr>);

void pdc_bvtr_dflt_parms(pdc_bvtr_parms *vp)
{
    *vp = bvtr_dflt_parms;
}

pdc_bvtr *pdc_bvtr_new(pdc_core *pdc, const pdc_bvtr_parms *parms)
{
    if (parms == nullptr)
        parms = &bvtr_dflt_parms;
    bool sane = parms->chunk_size > 0 && parms->init_n_bits >= 0;
    PDC_ASSERT(pdc, sane);
    if (!sane)
        return nullptr;

    // only an initial size opens a level below
    if (parms->init_n_bits != 0)
        pdc_try_room(pdc);
    pdc_bvtr *v = static_cast<pdc_bvtr *>(pdc_malloc(pdc, sizeof(pdc_bvtr), "pdc_bvtr_new"));
    v->pdc = pdc;
    v->ctab = nullptr;
    v->ctab_slots = 0;
    v->chunk_count = 0;
    v->chunk_words = (int)(((long long)parms->chunk_size + 31) / 32);
    v->capacity = 0;
    v->size = 0;
    v->fill = parms->init_value != 0 ? 0xFFFFFFFFu : 0;

    if (parms->init_n_bits != 0)
    {
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        {
            pdc_bvtr_resize(v, parms->init_n_bits);
        }
        if (pdc_catch_intern(pdc))
        {
            pdc_bvtr_delete(v);
            pdc_rethrow(pdc);
            return nullptr;
        }
    }
    return v;
}

void pdc_bvtr_delete(pdc_bvtr *v)
{
    if (v == nullptr)
        return;
    for (int k = 0; k < v->chunk_count; ++k)
        pdc_free(v->pdc, v->ctab[k]);
    pdc_free(v->pdc, v->ctab);
    pdc_free(v->pdc, v);
}

static inline uint32_t *bvtr_word(const pdc_bvtr *v, size_t w)
{
    size_t cw = (size_t)v->chunk_words;
    return &v->ctab[w / cw][w % cw];
}

// Gives bits `from` .. the end of the allocated words the fill value.
static void bvtr_refill(pdc_bvtr *v, size_t from)
{
    size_t w = from / 32;
    if (w >= v->capacity)
        return;
    uint32_t keep = (1u << (from % 32)) - 1; // bits below `from` in its word
    uint32_t *p = bvtr_word(v, w);
    *p = (*p & keep) | (v->fill & ~keep);
    for (++w; w < v->capacity; ++w)
        *bvtr_word(v, w) = v->fill;
}

void pdc_bvtr_resize(pdc_bvtr *v, int nbits)
{
    static const char fn[] = "pdc_bvtr_resize";
    pdc_core *pdc = v->pdc;

    PDC_ASSERT(pdc, nbits >= 0);
    if (nbits < 0)
        return;

    size_t words = ((size_t)nbits + 31) / 32;
    size_t cw = (size_t)v->chunk_words;
    int nchunks = (int)((words + cw - 1) / cw);

    if (words < v->capacity)
    {
        for (int k = nchunks; k < v->chunk_count; ++k)
        {
            pdc_free(pdc, v->ctab[k]);
            v->ctab[k] = nullptr;
        }
        v->chunk_count = nchunks;
        v->capacity = (size_t)nchunks * cw;
    }
    else if (words > v->capacity)
    {
        if (nchunks > v->ctab_slots)
        {
            size_t bytes = pdc_mul_size(pdc, (size_t)nchunks, sizeof(uint32_t *), fn);
            v->ctab = static_cast<uint32_t **>(pdc_realloc(pdc, v->ctab, bytes, fn));
            v->ctab_slots = nchunks;
        }
        size_t chunk_bytes = pdc_mul_size(pdc, cw, sizeof(uint32_t), fn);
        // Counted chunk by chunk, so that a failing allocation leaves a deletable vector.
        while (v->chunk_count < nchunks)
        {
            uint32_t *chunk = static_cast<uint32_t *>(pdc_malloc(pdc, chunk_bytes, fn));
            for (size_t i = 0; i < cw; ++i)
                chunk[i] = v->fill;
            v->ctab[v->chunk_count++] = chunk;
            v->capacity += cw;
        }
    }

    // Bits cut off by a shrink must not come back when the vector grows again inside a
    // kept chunk: what comes back into the vector holds the initial value.
    if (nbits < v->size)
        bvtr_refill(v, (size_t)nbits);
    v->size = nbits;
}

int pdc_bvtr_size(const pdc_bvtr *v)
{
    return v->size;
}

// The word holding bit n, or null after raising 1922 for an index outside the words.
static uint32_t *bvtr_locate(const pdc_bvtr *v, int n, const char *caller)
{
    size_t w = (unsigned)n / 32;
    if (w >= v->capacity)
    {
        pdc_error(v->pdc, 1922, pdc_errprintf(v->pdc, "%d", n), caller, nullptr, nullptr);
        return nullptr;
    }
    return bvtr_word(v, w);
}

int pdc_bvtr_getbit(const pdc_bvtr *v, int n)
{
    const uint32_t *p = bvtr_locate(v, n, "pdc_bvtr_getbit");
    if (p == nullptr)
        return 0;
    return (*p >> ((unsigned)n % 32)) & 1;
}

void pdc_bvtr_setbit(pdc_bvtr *v, int n)
{
    uint32_t *p = bvtr_locate(v, n, "pdc_bvtr_setbit");
    if (p != nullptr)
        *p |= 1u << ((unsigned)n % 32);
}

void pdc_bvtr_clrbit(pdc_bvtr *v, int n)
{
    uint32_t *p = bvtr_locate(v, n, "pdc_bvtr_clrbit");
    if (p != nullptr)
        *p &= ~(1u << ((unsigned)n % 32));
}

void pdc_bvtr_foreach_setbit(const pdc_bvtr *v, pdc_bvtr_visit_fp visit, void *context)
{
    if (v->ctab == nullptr || v->size <= 0)
        return;
    size_t words = ((size_t)v->size + 31) / 32;
    size_t cw = (size_t)v->chunk_words;
    size_t w = 0;
    for (int k = 0; w < words; ++k)
    {
        const uint32_t *chunk = v->ctab[k];
        size_t end = words - w < cw ? words : w + cw;
        for (; w < end; ++w)
        {
            uint32_t bits = *chunk++;
            while (bits != 0)
            {
                size_t idx = w * 32 + (size_t)__builtin_ctz(bits);
                if (idx >= (size_t)v->size)
                    break;
                visit(context, (int)idx);
                bits &= bits - 1;
            }
        }
    }
}
