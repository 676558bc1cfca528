// Raw images written as image XObjects: time per megabyte of samples and the peak of the
// memory the library holds, which must not grow with the image (the samples are streamed
// from the file and the PDF goes to a write procedure that drops it).
#include <stdio.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_alloc.h"
#include "vellox.h"

namespace
{
size_t Drop(PDF *, void *, size_t size)
{
    return size;
}

// A file of `side` x `side` RGB samples in /tmp, removed by the caller.
std::string SampleFile(int side)
{
    char path[] = "/tmp/vellox-bench-image-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return "";
    std::vector<unsigned char> row(static_cast<size_t>(side) * 3);
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<unsigned char>(i * 7);
    for (int y = 0; y < side; ++y)
        if (write(fd, row.data(), row.size()) != static_cast<ssize_t>(row.size()))
            break;
    close(fd);
    return path;
}

void RawImage(benchmark::State &state)
{
    const int side = static_cast<int>(state.range(0));
    const bool deflate = state.range(1) != 0;
    std::string file = SampleFile(side);
    char opts[128];
    snprintf(opts, sizeof opts, "width=%d height=%d bpc=8 components=3", side, side);
    long long peak = 0;
    for (auto _ : state)
    {
        Counter::live = Counter::peak = 0;
        PDF *p = PDF_new2(nullptr, Counter::Alloc, Counter::Realloc, Counter::Free, nullptr);
        PDF_begin_document_callback(p, Drop, "");
        PDF_set_option(p, deflate ? "compress=6" : "compress=0");
        PDF_begin_page_ext(p, 595, 842, "");
        int im = PDF_load_image(p, "raw", file.c_str(), 0, opts);
        PDF_fit_image(p, im, 0, 0, "boxsize={595 842} fitmethod=meet");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        PDF_delete(p);
        peak = Counter::peak;
    }
    unlink(file.c_str());
    double mb = 3.0 * side * side / (1024.0 * 1024.0);
    state.counters["MB/s"] = benchmark::Counter(mb, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_kB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(RawImage)
    ->Args({512, 0})
    ->Args({2048, 0})
    ->Args({512, 1})
    ->Args({2048, 1})
    ->Unit(benchmark::kMillisecond);
} // namespace
