// Filling Blocks against placing the same texts directly: a page with 20 text Blocks (made
// through object-creation containers) is placed and its Blocks filled, against the same page
// placed and the same 20 texts fitted with PDF_fit_textline into the same boxes. Time per
// page, and over 1000 and 10 000 filled pages the peak of the memory the library holds,
// which must stay flat in the page count (the bytes go to a write procedure that drops them).
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include "bench_alloc.h"
#include "vellox.h"

namespace
{
constexpr int kBlocks = 20;
constexpr const char *kSource = "blocks-bench-source.pdf";

// BLOCK_FILL_OUTPUT=file keeps the last run's document there (to compare outputs).
FILE *keep = nullptr;

size_t Drop(PDF *, void *data, size_t size)
{
    return keep != nullptr ? fwrite(data, 1, size, keep) : size;
}

// Block i's box: two columns of ten lines on an A4 page.
void Box(int i, double *x, double *y, double *w, double *h)
{
    *x = 60 + (i / 10) * 250;
    *y = 700 - (i % 10) * 60;
    *w = 220;
    *h = 18;
}

const char *Text(int i)
{
    static char buf[kBlocks][64];
    snprintf(buf[i], sizeof buf[i], "Customer %d, 12 Orchard Lane", i + 1);
    return buf[i];
}

// The page with the Blocks, written to a virtual file of `p` (kept until the object goes).
void MakeSource(PDF *p)
{
    PDF_begin_document(p, "", 0, "");
    int dict = PDF_nubo_new(p, "containertype=dict usage=blocks");
    char opts[160];
    for (int i = 0; i < kBlocks; ++i)
    {
        double x, y, w, h;
        Box(i, &x, &y, &w, &h);
        int b = PDF_nubo_new(p, "containertype=dict usage=blocks");
        snprintf(opts, sizeof opts, "type=name key=Name value=b%d", i);
        PDF_nubo_insert(p, b, opts);
        PDF_nubo_insert(p, b, "type=name key=Subtype value=Text");
        PDF_nubo_insert(p, b, "type=string key=fontname value=Helvetica");
        PDF_nubo_insert(p, b, "type=float key=fontsize value=12");
        snprintf(opts, sizeof opts, "containertype=array usage=blocks type=float values={%g %g %g %g}",
                 x, y, x + w, y + h);
        int r = PDF_nubo_new(p, opts);
        snprintf(opts, sizeof opts, "type=array key=Rect value=%d", r);
        PDF_nubo_insert(p, b, opts);
        snprintf(opts, sizeof opts, "type=dict key=b%d value=%d", i, b);
        PDF_nubo_insert(p, dict, opts);
    }
    snprintf(opts, sizeof opts, "blocks=%d", dict);
    PDF_begin_page_ext(p, 595, 842, opts);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    long size = 0;
    const char *data = PDF_get_buffer(p, &size);
    PDF_create_lorv(p, kSource, 0, data, (size_t)size, "copy");
}

// One page of the output: the source page placed, then its texts either by filling the
// Blocks or fitted directly with the options a Block fill hands the text line.
void OnePage(PDF *p, int page, int font, bool blocks)
{
    PDF_begin_page_ext(p, 595, 842, "");
    PDF_fit_wex_page(p, page, 0, 0, "");
    char name[16], opts[128];
    for (int i = 0; i < kBlocks; ++i)
    {
        if (blocks)
        {
            snprintf(name, sizeof name, "b%d", i);
            PDF_fill_textblock(p, page, name, Text(i), 0, "");
            continue;
        }
        double x, y, w, h;
        Box(i, &x, &y, &w, &h);
        snprintf(opts, sizeof opts,
                 "font=%d fontsize=12 fitmethod=auto boxsize={%g %g} textformat=utf8", font, w, h);
        PDF_fit_textline(p, Text(i), 0, x, y, opts);
    }
    PDF_end_page_ext(p, "");
}

void Pages(benchmark::State &state, bool blocks)
{
    const int pages = static_cast<int>(state.range(0));
    long long peak = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Counter::live = Counter::peak = 0;
        PDF *p = PDF_new2(nullptr, Counter::Alloc, Counter::Realloc, Counter::Free, nullptr);
        MakeSource(p);
        const char *out = getenv("BLOCK_FILL_OUTPUT");
        keep = out != nullptr ? fopen(out, "wb") : nullptr;
        state.ResumeTiming();
        PDF_begin_document_callback(p, Drop, "");
        int doc = PDF_open_wex_document(p, kSource, 0, "");
        int page = PDF_open_wex_page(p, doc, 1, "");
        int font = PDF_load_font(p, "Helvetica", 0, "unicode", "");
        for (int i = 0; i < pages; ++i)
            OnePage(p, page, font, blocks);
        PDF_close_wex_page(p, page);
        PDF_close_wex_document(p, doc);
        PDF_end_document(p, "");
        peak = Counter::peak;
        PDF_delete(p);
        if (keep != nullptr)
            fclose(keep);
        keep = nullptr;
    }
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_kB"] = static_cast<double>(peak) / 1024.0;
}

void FillTextBlocks(benchmark::State &state)
{
    Pages(state, true);
}
void FitTextlines(benchmark::State &state)
{
    Pages(state, false);
}
BENCHMARK(FillTextBlocks)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(FitTextlines)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace
