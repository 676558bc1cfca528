// Tagged documents of many pages through the C API: a chapter that spans every page, and
// on each page a heading and paragraphs with content. Structure elements are written at
// each page end and their items released, so the peak of the memory the library holds
// grows only by the tree records (parent tree and closed pages, a few bytes per page).
#include <benchmark/benchmark.h>

#include "bench_alloc.h"
#include "vellox.h"

namespace
{
size_t Drop(PDF *, void *, size_t size)
{
    return size;
}

void TaggedPages(benchmark::State &state)
{
    const int pages = static_cast<int>(state.range(0));
    long long peak = 0;
    for (auto _ : state)
    {
        Counter::live = Counter::peak = 0;
        PDF *p = PDF_new2(nullptr, Counter::Alloc, Counter::Realloc, Counter::Free, nullptr);
        PDF_begin_document_callback(p, Drop, "tagged tag={tagname=Document}");
        PDF_begin_page_ext(p, 595, 842, "");
        int chapter = PDF_begin_item(p, "Sect", "");
        for (int i = 0; i < pages; ++i)
        {
            if (i > 0)
                PDF_begin_page_ext(p, 595, 842, "");
            for (int k = 0; k < 6; ++k)
            {
                int id = PDF_begin_item(p, k == 0 ? "H1" : "P", "");
                PDF_begin_mc(p, "Span", "");
                PDF_end_mc(p);
                PDF_end_item(p, id);
            }
            PDF_end_page_ext(p, "");
        }
        PDF_end_item(p, chapter);
        PDF_end_document(p, "");
        PDF_delete(p);
        peak = Counter::peak;
    }
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_kB"] = static_cast<double>(peak) / 1024.0;
    state.counters["peak_B_per_page"] = static_cast<double>(peak) / pages;
}
BENCHMARK(TaggedPages)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Structure depth: n items nested in each other on one page, each with a little content,
// ended from the innermost; then n items side by side, each begun and ended in turn (their
// slots are reused). Both should grow linearly with n.
void NestedItems(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        PDF *p = PDF_new();
        PDF_begin_document_callback(p, Drop, "tagged checktags=none");
        PDF_begin_item(p, "Document", "");
        PDF_begin_page_ext(p, 595, 842, "");
        for (int i = 0; i < n; ++i)
        {
            PDF_begin_item(p, "Div", "");
            PDF_begin_mc(p, "Span", "");
            PDF_end_mc(p);
        }
        for (int i = n; i >= 1; --i)
            PDF_end_item(p, i);
        for (int i = 0; i < n; ++i)
            PDF_end_item(p, PDF_begin_item(p, "Span", ""));
        PDF_end_page_ext(p, "");
        PDF_end_item(p, 0);
        PDF_end_document(p, "");
        PDF_delete(p);
    }
    state.counters["items/s"] = benchmark::Counter(static_cast<double>(2 * n),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(NestedItems)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
} // namespace
