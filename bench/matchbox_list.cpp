// Listing the matchboxes of a page by distinct name ("*"): n named boxes, then every name
// asked for once. The listing should grow with n log n, not with a power of n.
#include <benchmark/benchmark.h>

#include <string>

#include "vellox.h"

namespace
{
size_t Drop(PDF *, void *, size_t size)
{
    return size;
}

void ListDistinctNames(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    PDF *p = PDF_new();
    PDF_begin_document_callback(p, Drop, "");
    PDF_begin_page_ext(p, 595, 842, "");
    int font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    for (int i = 0; i < n; ++i)
    {
        // two boxes per name: the listing must skip the second of each
        std::string opts = "font=" + std::to_string(font) + " fontsize=4 matchbox={name=m" +
                           std::to_string(i / 2) + "}";
        PDF_fit_textline(p, "x", 0, 10, 10, opts.c_str());
    }
    for (auto _ : state)
    {
        int names = static_cast<int>(PDF_info_matchbox(p, "*", 0, 0, "count"));
        double sum = 0;
        for (int k = 1; k <= names; ++k)
            sum += PDF_info_matchbox(p, "*", 0, k, "width");
        benchmark::DoNotOptimize(sum);
    }
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    PDF_delete(p);
    state.counters["boxes"] = n;
}
BENCHMARK(ListDistinctNames)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
} // namespace
