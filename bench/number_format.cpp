// PDF numbers and the formatted-output engine against the C library's snprintf.
#include <benchmark/benchmark.h>

#include <stdarg.h>
#include <stdio.h>

#include "core/pdc_core.h"

namespace
{

// Values like those of page content: coordinates, colours, widths and small fractions.
const double values[] = {0.0,      1.0,      -2.25,    0.5,        612.0,    792.0,
                         72.12345, 0.333333, 1e-7,     123.456789, -0.00004, 99.5,
                         2048.75,  0.99999,  123456.7, -1.0 / 3.0, 35.5,     0.0125};
// There are 18 values; the loops below use this count to wrap their index.
constexpr size_t nvalues = sizeof values / sizeof values[0];

// The caller owns the core and releases it with pdc_delete_core; the benchmarks do both outside
// the timed loop.
pdc_core *NewCore()
{
    return pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr, "Vellox", "9", "9.0.5");
}

void BM_ftoa_pdf(benchmark::State &state)
{
    pdc_core *pdc = NewCore();
    char buf[PDC_FTOA_PDF_MAXLEN];
    size_t i = 0;
    for (auto _ : state)
    {
        char *end = pdc_ftoa_pdf(pdc, -1, buf, values[i]);
        benchmark::DoNotOptimize(end);
        // Wrapping by comparison keeps a division out of the measured time. The baseline steps in
        // the same way, so the loop overhead is alike.
        if (++i == nvalues)
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    pdc_delete_core(pdc);
}
BENCHMARK(BM_ftoa_pdf);

// Baseline: the C library writing the same values with four decimals.
void BM_libc_ftoa(benchmark::State &state)
{
    char buf[64];
    size_t i = 0;
    for (auto _ : state)
    {
        // Small values lose their digits here: 1e-7 is written as 0.0000 and 0.333333 as 0.3333.
        int n = snprintf(buf, sizeof buf, "%.4f", values[i]);
        benchmark::DoNotOptimize(n);
        if (++i == nvalues)
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_libc_ftoa);

// Turns a variable argument list into the va_list that pdc_vsnprintf takes. The arguments must
// match the conversions in type, as nothing converts them on the way.
int Vsn(pdc_core *pdc, char *buf, size_t size, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = pdc_vsnprintf(pdc, buf, size, fmt, ap);
    va_end(ap);
    return n;
}

// A mix of conversions as in log lines and object headers.
void BM_vsnprintf_mix(benchmark::State &state)
{
    pdc_core *pdc = NewCore();
    char buf[256];
    long long off = 1234567890123LL;
    int i = 0;
    for (auto _ : state)
    {
        // The casts and the long long offset give %zu and %lld arguments of the right width. For i
        // = 0 the number 1234567890123 already exceeds the ten-digit minimum, so no zeros are
        // added, and "ab" is padded with four spaces.
        int n = Vsn(pdc, buf, sizeof buf, "%d 0 obj <</Length %zu /Name (%s)> %010lld %X %-6s|%.2f",
                    i, (size_t)4096 + i, "Helvetica", off + i, i, "ab", values[i % nvalues]);
        benchmark::DoNotOptimize(n);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    pdc_delete_core(pdc);
}
BENCHMARK(BM_vsnprintf_mix);

void BM_libc_vsnprintf_mix(benchmark::State &state)
{
    char buf[256];
    long long off = 1234567890123LL;
    int i = 0;
    for (auto _ : state)
    {
        // Format and arguments must stay identical to those of BM_vsnprintf_mix, or the two times
        // no longer compare.
        int n = snprintf(buf, sizeof buf, "%d 0 obj <</Length %zu /Name (%s)> %010lld %X %-6s|%.2f",
                         i, (size_t)4096 + i, "Helvetica", off + i, i, "ab", values[i % nvalues]);
        benchmark::DoNotOptimize(n);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_libc_vsnprintf_mix);

// Content-stream operators: every real through the PDF-number flag.
void BM_sprintf_pdf_operators(benchmark::State &state)
{
    pdc_core *pdc = NewCore();
    char buf[256];
    size_t i = 0;
    for (auto _ : state)
    {
        // Six neighbouring values are read from the start chosen here, so the start stays below 18
        // - 5 = 13: start 12 reads values 12 to 17, the last one, and the next iteration wraps to
        // 0.
        const double *v = &values[i % (nvalues - 5)];
        int n = pdc_sprintf(pdc, PDC_FMT_PDFNUM, buf, sizeof buf, "%f %f %f %f %f %f cm\n", v[0],
                            v[1], v[2], v[3], v[4], v[5]);
        benchmark::DoNotOptimize(n);
        ++i;
    }
    // Six numbers are written per iteration, so the reported rate is per number, as in
    // BM_ftoa_pdf.
    state.SetItemsProcessed(state.iterations() * 6);
    pdc_delete_core(pdc);
}
BENCHMARK(BM_sprintf_pdf_operators);

} // namespace
