// A client allocator for benchmarks that counts the bytes the library holds and their peak;
// its procedures take the library object or the core as their first argument.
#ifndef VELLOX_BENCH_ALLOC_H
#define VELLOX_BENCH_ALLOC_H

#include <stdlib.h>

#include "vellox.h"

namespace
{
struct Counter
{
    static inline long long live = 0, peak = 0;
    template <typename Ctx> static void *Alloc(Ctx *, size_t size, const char *)
    {
        size_t *m = static_cast<size_t *>(malloc(size + sizeof(size_t) * 2));
        if (m == nullptr)
            return nullptr;
        m[0] = size;
        live += (long long) size;
        if (live > peak)
            peak = live;
        return m + 2;
    }
    template <typename Ctx> static void *Realloc(Ctx *p, void *mem, size_t size, const char *c)
    {
        if (mem == nullptr)
            return Alloc(p, size, c);
        size_t *m = static_cast<size_t *>(mem) - 2;
        size_t old = m[0];
        m = static_cast<size_t *>(realloc(m, size + sizeof(size_t) * 2));
        if (m == nullptr)
            return nullptr;
        m[0] = size;
        live += (long long) size - (long long) old;
        if (live > peak)
            peak = live;
        return m + 2;
    }
    template <typename Ctx> static void Free(Ctx *, void *mem)
    {
        if (mem == nullptr)
            return;
        size_t *m = static_cast<size_t *>(mem) - 2;
        live -= (long long) m[0];
        free(m);
    }
};

} // namespace

#endif
