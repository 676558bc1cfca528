// JPEG loads with the default (lossless transcoding through libjpeg) against passthrough=true:
// many small files, where libjpeg's set-up of every image counts, the shared workload's
// photo, and CMYK pages of A4 at 300 dpi (transcoded) and at 600 dpi (whose coefficients do
// not fit the transcoder's memory: passed through). Run one case alone under /usr/bin/time
// for the memory libjpeg takes (it allocates outside the library's allocator).
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/image/cmyk_jpeg.h"
#include "bench_alloc.h"
#include "bench_image.h"
#include "vellox.h"

namespace
{

std::string Here()
{
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/'));
}

// The JPEG that VELLOX_BENCH_JPEG names (bench/workloads/image.jpg, say), else a test fixture.
std::string PhotoPath()
{
    const char *env = getenv("VELLOX_BENCH_JPEG");
    return env != nullptr ? env : Here() + "/../tests/fixtures/image/exif-orient6-150dpi.jpg";
}

// A CMYK JPEG of w x h pixels, a gradient in two inks.
std::string MakeCmyk(int w, int h)
{
    std::string path = "/tmp/vellox-bench-cmyk-" + std::to_string(w) + "x" + std::to_string(h) + ".jpg";
    WriteCmykJpeg(path, w, h, 85, [&](int y, JSAMPLE *row) {
        for (int x = 0; x < w; ++x)
        {
            row[4 * x] = static_cast<JSAMPLE>(x * 255 / w);
            row[4 * x + 1] = static_cast<JSAMPLE>(y * 255 / h);
            row[4 * x + 2] = static_cast<JSAMPLE>((x ^ y) & 255);
            row[4 * x + 3] = 255;
        }
    });
    return path;
}

// `loads` loads of the file, ten to a page, each placed and closed; range(1) 1 passes through.
void Loads(benchmark::State &state, const std::string &path, int loads)
{
    BenchImageLoads(state, "jpeg", path, (loads + 9) / 10, loads < 10 ? loads : 10,
                    "boxsize={40 40} fitmethod=meet", state.range(1) ? "passthrough=true" : "");
}

// 1000 loads of a 32 x 16 RGB file of 803 bytes.
void SmallJpegs(benchmark::State &state)
{
    Loads(state, Here() + "/../tests/fixtures/image/rgb-32x16.jpg", static_cast<int>(state.range(0)));
}
BENCHMARK(SmallJpegs)->ArgNames({"loads", "pass"})->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);

void Photo(benchmark::State &state)
{
    Loads(state, PhotoPath(), static_cast<int>(state.range(0)));
}
BENCHMARK(Photo)->ArgNames({"loads", "pass"})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

void Cmyk(benchmark::State &state)
{
    static const std::string a4_300 = MakeCmyk(2480, 3508);
    static const std::string a4_600 = MakeCmyk(4961, 7016);
    Loads(state, state.range(0) == 300 ? a4_300 : a4_600, 1);
}
BENCHMARK(Cmyk)->ArgNames({"dpi", "pass"})->Args({300, 0})->Args({300, 1})->Args({600, 0})->Unit(
    benchmark::kMillisecond);

} // namespace
