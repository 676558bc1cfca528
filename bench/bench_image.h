// Image files loaded and placed on the pages of a document written nowhere, as a benchmark's
// loop body; the library's peak memory goes into the counter peak_kB.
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

// `pages` pages, each with `loads` loads of the file with `loadopts`, placed by `fitopts` and
// closed again.
inline void BenchImageLoads(benchmark::State &state, const char *type, const std::string &path,
                            int pages, int loads, const char *fitopts, const char *loadopts = "")
{
    long long peak = 0;
    for (auto _ : state)
    {
        Counter::live = Counter::peak = 0;
        PDF *p = PDF_new2(nullptr, Counter::Alloc, Counter::Realloc, Counter::Free, nullptr);
        PDF_begin_document_callback(p, BenchDropOutput, "");
        bool failed = false;
        for (int page = 0; page < pages && !failed; ++page)
        {
            PDF_begin_page_ext(p, 595, 842, "");
            for (int i = 0; i < loads && !failed; ++i)
            {
                int im = PDF_load_image(p, type, path.c_str(), 0, loadopts);
                if (im == -1)
                {
                    state.SkipWithError(PDF_get_errmsg(p));
                    failed = true;
                    break;
                }
                PDF_fit_image(p, im, 10, 10, fitopts);
                PDF_close_image(p, im);
            }
            if (!failed)
                PDF_end_page_ext(p, "");
        }
        if (!failed)
            PDF_end_document(p, "");
        PDF_delete(p);
        if (failed)
            break;
        peak = Counter::peak;
    }
    state.counters["peak_kB"] = static_cast<double>(peak) / 1024.0;
}

#endif
