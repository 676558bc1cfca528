// Documents of many empty pages through the C API: time per document and the peak of the
// memory the library holds, which apart from the page records must not grow with the page
// count (the bytes go to a write procedure that drops them).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include "vellox.h"

namespace
{
struct Counter
{
    static inline long long live = 0, peak = 0;
    static void *Alloc(PDF *, size_t size, const char *)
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
    static void *Realloc(PDF *p, void *mem, size_t size, const char *c)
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
    static void Free(PDF *, void *mem)
    {
        if (mem == nullptr)
            return;
        size_t *m = static_cast<size_t *>(mem) - 2;
        live -= (long long) m[0];
        free(m);
    }
};

size_t Drop(PDF *, void *, size_t size)
{
    return size;
}

void EmptyPages(benchmark::State &state)
{
    const int pages = static_cast<int>(state.range(0));
    long long peak = 0;
    for (auto _ : state)
    {
        Counter::live = Counter::peak = 0;
        PDF *p = PDF_new2(nullptr, Counter::Alloc, Counter::Realloc, Counter::Free, nullptr);
        PDF_begin_document_callback(p, Drop, "");
        for (int i = 0; i < pages; ++i)
        {
            PDF_begin_page_ext(p, 595, 842, "");
            PDF_end_page_ext(p, "");
        }
        PDF_end_document(p, "");
        PDF_delete(p);
        peak = Counter::peak;
    }
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_kB"] = static_cast<double>(peak) / 1024.0;
    state.counters["peak_B_per_page"] = static_cast<double>(peak) / pages;
}
BENCHMARK(EmptyPages)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace
