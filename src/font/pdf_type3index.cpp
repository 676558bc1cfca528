// The glyph index of a Type 3 definition: every glyph begin compares the new glyph with the
// glyphs that share its code, name or Unicode text, so that a font of n glyphs is defined in
// time linear in n rather than comparing each glyph with all before it.
#include "font/pdf_font.h"

#include <algorithm>

#include "core/pdc_hash.h"
#include "core/pdc_sort.h"

struct pdf_t3index
{
    int valid;    // the chains describe glyphs 0 .. count - 1
    int count;
    int nbuckets; // power of two, at least twice the glyphs indexed
    int *namehead;
    int *unihead;
    int cap; // entries of the next arrays
    int *namenext;
    int *uninext;
    int code2gid[256];
};
static_assert(std::is_trivially_destructible_v<pdf_t3index>);

static int *resize_ints(PDF *p, int *mem, int n)
{
    return static_cast<int *>(pdc_realloc(
        p->pdc, mem, pdc_mul_size(p->pdc, static_cast<size_t>(n), sizeof(int), "pdf_t3font_index"),
        "pdf_t3font_index"));
}

static void link_glyph(pdf_t3index *ix, const pdf_t3glyph *g, int gid)
{
    unsigned mask = static_cast<unsigned>(ix->nbuckets - 1);
    ix->namenext[gid] = -1;
    ix->uninext[gid] = -1;
    if (*g->name)
    {
        int &head = ix->namehead[pdc_hash_text(g->name) & mask];
        ix->namenext[gid] = head;
        head = gid;
    }
    if (*g->unicode)
    {
        int &head = ix->unihead[pdc_hash_text(g->unicode) & mask];
        ix->uninext[gid] = head;
        head = gid;
    }
    if (g->code >= 0 && g->code <= 255)
        ix->code2gid[g->code] = gid;
}

// Makes the index describe every glyph: room for the definition's capacity, buckets for
// twice its glyphs.
static pdf_t3index *ensure_index(PDF *p, pdf_t3font *t3)
{
    pdf_t3index *ix = t3->index;
    if (ix == nullptr)
    {
        ix = static_cast<pdf_t3index *>(pdc_calloc(p->pdc, sizeof *ix, "pdf_t3font_index"));
        t3->index = ix;
    }
    if (ix->cap < t3->capacity)
    {
        ix->namenext = resize_ints(p, ix->namenext, t3->capacity);
        ix->uninext = resize_ints(p, ix->uninext, t3->capacity);
        ix->cap = t3->capacity;
    }
    if (ix->valid && ix->count == t3->numglyphs && 2 * ix->count <= ix->nbuckets)
        return ix;
    ix->valid = 0;
    int nb = 64;
    while (nb < 2 * t3->numglyphs + 2)
        nb *= 2;
    if (nb != ix->nbuckets)
    {
        ix->namehead = resize_ints(p, ix->namehead, nb);
        ix->unihead = resize_ints(p, ix->unihead, nb);
        ix->nbuckets = nb;
    }
    std::fill(ix->namehead, ix->namehead + nb, -1);
    std::fill(ix->unihead, ix->unihead + nb, -1);
    std::fill(ix->code2gid, ix->code2gid + 256, -1);
    for (int gid = 0; gid < t3->numglyphs; ++gid)
        link_glyph(ix, &t3->glyphs[gid], gid);
    ix->count = t3->numglyphs;
    ix->valid = 1;
    return ix;
}

static int compare_ints(const void *a, const void *b)
{
    int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
    return x < y ? -1 : x > y;
}

int pdf_t3font_candidates(PDF *p, pdf_t3font *t3, int code, const char *name,
                          const char *unicode, int *out, int room)
{
    pdf_t3index *ix = ensure_index(p, t3);
    unsigned mask = static_cast<unsigned>(ix->nbuckets - 1);
    int n = 0;
    auto put = [&](int gid) {
        if (n < room)
            out[n] = gid;
        ++n;
    };
    if (code >= 0 && code <= 255 && ix->code2gid[code] >= 0)
        put(ix->code2gid[code]);
    if (name != nullptr && *name)
        for (int gid = ix->namehead[pdc_hash_text(name) & mask]; gid != -1; gid = ix->namenext[gid])
            if (strcmp(t3->glyphs[gid].name, name) == 0)
                put(gid);
    if (unicode != nullptr && *unicode)
        for (int gid = ix->unihead[pdc_hash_text(unicode) & mask]; gid != -1;
             gid = ix->uninext[gid])
            if (strcmp(t3->glyphs[gid].unicode, unicode) == 0)
                put(gid);
    if (n > room)
        return n;
    pdc_qsort(out, static_cast<size_t>(n), sizeof(int), compare_ints);
    int unique = 0;
    for (int i = 0; i < n; ++i)
        if (unique == 0 || out[unique - 1] != out[i])
            out[unique++] = out[i];
    return unique;
}

void pdf_t3font_index_add(PDF *p, pdf_t3font *t3, int gid)
{
    pdf_t3index *ix = t3->index;
    if (ix == nullptr || !ix->valid || ix->count != gid || ix->cap <= gid ||
        2 * (gid + 1) > ix->nbuckets)
    {
        if (ix != nullptr)
            ix->valid = 0;
        ensure_index(p, t3);
        return;
    }
    link_glyph(ix, &t3->glyphs[gid], gid);
    ix->count = gid + 1;
}

void pdf_t3font_index_named(PDF *p, pdf_t3font *t3, int gid)
{
    pdf_t3index *ix = ensure_index(p, t3);
    const pdf_t3glyph *g = &t3->glyphs[gid];
    unsigned mask = static_cast<unsigned>(ix->nbuckets - 1);
    int &head = ix->namehead[pdc_hash_text(g->name) & mask];
    ix->namenext[gid] = head;
    head = gid;
}

void pdf_t3font_index_stale(pdf_t3font *t3)
{
    if (t3->index != nullptr)
        t3->index->valid = 0;
}

void pdf_delete_t3font_index(PDF *p, pdf_t3font *t3)
{
    pdf_t3index *ix = t3->index;
    if (ix == nullptr)
        return;
    pdc_free(p->pdc, ix->namehead);
    pdc_free(p->pdc, ix->unihead);
    pdc_free(p->pdc, ix->namenext);
    pdc_free(p->pdc, ix->uninext);
    pdc_free(p->pdc, ix);
    t3->index = nullptr;
}

int pdf_t3font_candidates_tmp(PDF *p, pdf_t3font *t3, int code, const char *name,
                              const char *unicode, int *buf, int **ids)
{
    *ids = buf;
    int n = pdf_t3font_candidates(p, t3, code, name, unicode, buf, 16);
    if (n <= 16)
        return n;
    *ids = static_cast<int *>(pdc_malloc_tmp(
        p->pdc, pdc_mul_size(p->pdc, static_cast<size_t>(n), sizeof(int), "pdf_t3font_candidates"),
        "pdf_t3font_candidates", nullptr, nullptr));
    return pdf_t3font_candidates(p, t3, code, name, unicode, *ids, n);
}
