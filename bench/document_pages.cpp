// Documents of many empty pages through the C API: time per document and the peak of the
// memory the library holds, which apart from the page records must not grow with the page
// count (the bytes go to a write procedure that drops them).
#include <benchmark/benchmark.h>

#include "bench_alloc.h"
#include "vellox.h"

namespace
{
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
