// Reading source documents: open a file and read every object and decode every stream.
//
//     bench_pdf_read                    Google benchmarks over two generated files
//     bench_pdf_read --read FILE        one pass over FILE (for callgrind, see
//                                       compare_reader.sh beside this file)
//
// The generated files: a 1000-page text document of our writer (the shape of the shared
// text workload: 60 lines of Helvetica per page) and a file of 1 000 000 small objects in a
// classic table.
#include <benchmark/benchmark.h>

#include <limits.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "core/pdc_core.h"
#include "options/pdc_file.h"
#include "pdfread/pdp_reader.h"
#include "../tests/pdfread/reader_walk.h"
#include "vellox.h"

namespace
{

// Opens the file, reads every object's value and every stream's decoded data; returns the
// number of decoded bytes, or -1 with the message on stderr.
long ReadAll(const char *path)
{
    pdc_core *pdc = pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr, "Vellox", "9", "9.0.5");
    wex_context *volatile ctx = nullptr;
    volatile long bytes = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        ctx = wex_new(pdc);
        pdc_file *f = pdc_fopen(pdc, path, nullptr, nullptr, 0, PDC_FILE_BINARY);
        if (f == nullptr)
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        wex_open_source(ctx, f, nullptr, wex_repair_none);
        int count = wex_xref_count(ctx);
        for (int n = 1; n < count; ++n)
            bytes += rwalk::ReadObject(ctx, n, LONG_MAX);
    }
    if (pdc_catch_intern(pdc))
    {
        fprintf(stderr, "%s: error %d: %s\n", path, pdc_get_errnum(pdc), pdc_get_errmsg(pdc));
        bytes = -1;
    }
    wex_delete(ctx);
    pdc_delete_core(pdc);
    return bytes;
}

std::string Dir()
{
    static std::string dir;
    if (dir.empty())
    {
        char templ[] = "/tmp/vellox-bench-read-XXXXXX";
        dir = mkdtemp(templ);
    }
    return dir;
}

// n divided by VELLOX_BENCH_SCALE when it is set (a quick run that only shows the command
// works), else n.
int Scaled(int n)
{
    const char *scale = getenv("VELLOX_BENCH_SCALE");
    int d = scale != nullptr ? atoi(scale) : 1;
    return d > 1 ? (n / d > 0 ? n / d : 1) : n;
}

std::string TextWorkload()
{
    static std::string path;
    if (!path.empty())
        return path;
    path = Dir() + "/text.pdf";
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        PDF_set_option(p, "kerning=false");
        PDF_begin_document(p, path.c_str(), 0, "");
        int font = -1;
        char line[96];
        for (int page = 0, pages = Scaled(1000); page < pages; ++page)
        {
            PDF_begin_page_ext(p, 595.2756, 841.8898, "");
            if (font == -1)
                font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
            PDF_setfont(p, font, 10);
            for (int i = 0; i < 60; ++i)
            {
                snprintf(line, sizeof line, "Page %d line %d: the quick brown fox jumps over the lazy dog %d",
                         page, i, (page * 61 + i * 17) % 997);
                PDF_show_xy(p, line, 40, 800 - i * 12.5);
            }
            PDF_end_page_ext(p, "");
        }
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "text workload: %s\n", PDF_get_errmsg(p));
    }
    PDF_delete(p);
    return path;
}

// 1 000 000 objects of a few bytes each in a classic table.
std::string MillionObjects()
{
    static std::string path;
    if (!path.empty())
        return path;
    path = Dir() + "/million.pdf";
    FILE *f = fopen(path.c_str(), "wb");
    const int n = Scaled(1000000);
    long *off = (long *)malloc(sizeof(long) * (n + 1));
    long pos = fprintf(f, "%%PDF-1.4\n");
    for (int i = 1; i <= n; ++i)
    {
        off[i] = pos;
        if (i == 1)
            pos += fprintf(f, "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
        else if (i == 2)
            pos += fprintf(f, "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n");
        else
            pos += fprintf(f, "%d 0 obj\n[%d (s) /N %d 0 R]\nendobj\n", i, i, i - 1);
    }
    long xref = pos;
    fprintf(f, "xref\n0 %d\n0000000000 65535 f\r\n", n + 1);
    for (int i = 1; i <= n; ++i)
        fprintf(f, "%010ld 00000 n\r\n", off[i]);
    fprintf(f, "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%ld\n%%%%EOF\n", n + 1, xref);
    fclose(f);
    free(off);
    return path;
}

void BM_ReadTextWorkload(benchmark::State &state)
{
    std::string path = TextWorkload();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadAll(path.c_str()));
}
BENCHMARK(BM_ReadTextWorkload)->Unit(benchmark::kMillisecond);

void BM_ReadMillionObjects(benchmark::State &state)
{
    std::string path = MillionObjects();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadAll(path.c_str()));
}
BENCHMARK(BM_ReadMillionObjects)->Unit(benchmark::kMillisecond);

// Opening alone reads only the cross-reference data.
void BM_OpenMillionObjects(benchmark::State &state)
{
    std::string path = MillionObjects();
    for (auto _ : state)
    {
        pdc_core *pdc =
            pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr, "Vellox", "9", "9.0.5");
        wex_context *ctx = wex_new(pdc);
        wex_open_source(ctx, pdc_fopen(pdc, path.c_str(), nullptr, nullptr, 0, PDC_FILE_BINARY),
                        nullptr, wex_repair_none);
        wex_delete(ctx);
        pdc_delete_core(pdc);
    }
}
BENCHMARK(BM_OpenMillionObjects)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && strcmp(argv[1], "--read") == 0)
    {
        for (int i = 2; i < argc; ++i)
            if (ReadAll(argv[i]) < 0)
                return 1;
        return 0;
    }
    if (argc >= 2 && strcmp(argv[1], "--make") == 0 && argc == 3)
    {
        // writes the two files into the directory given and prints their paths
        std::string t = TextWorkload(), m = MillionObjects();
        std::string dst = argv[2];
        if (rename(t.c_str(), (dst + "/text.pdf").c_str()) != 0 ||
            rename(m.c_str(), (dst + "/million.pdf").c_str()) != 0)
        {
            std::string cmd = "cp " + t + " " + m + " " + dst;
            if (system(cmd.c_str()) != 0)
                return 1;
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
