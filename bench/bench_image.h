// One image file loaded and placed on one page of a document written nowhere, as a
// benchmark's loop body; the library's peak memory goes into the counter peak_kB.
#ifndef VELLOX_BENCH_IMAGE_H
#define VELLOX_BENCH_IMAGE_H

#include <benchmark/benchmark.h>

#include <string>

#include "bench_alloc.h"
#include "vellox.h"

inline size_t BenchDropOutput(PDF *, void *, size_t size)
{
    return size;
}

inline void BenchOneImagePage(benchmark::State &state, const char *type, const std::string &path)
{
    long long peak = 0;
    for (auto _ : state)
    {
        Counter::live = Counter::peak = 0;
        PDF *p = PDF_new2(nullptr, Counter::Alloc, Counter::Realloc, Counter::Free, nullptr);
        PDF_begin_document_callback(p, BenchDropOutput, "");
        PDF_begin_page_ext(p, 595, 842, "");
        int im = PDF_load_image(p, type, path.c_str(), 0, "");
        if (im == -1)
        {
            state.SkipWithError(PDF_get_errmsg(p));
            PDF_delete(p);
            break;
        }
        PDF_fit_image(p, im, 0, 0, "boxsize={595 842} fitmethod=meet");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        PDF_delete(p);
        peak = Counter::peak;
    }
    state.counters["peak_kB"] = static_cast<double>(peak) / 1024.0;
}

#endif
