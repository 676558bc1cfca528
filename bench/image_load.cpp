// Image loads through the C API: the same JPEG loaded 200 times into one document (a
// pass-through copies bytes, so the memory the library holds stays flat in the count), once
// on each of up to 1000 pages (as many XObjects), and a 2000 x 2000 RGBA PNG, whose cost
// should stay close to zlib's inflate and deflate.
#include <benchmark/benchmark.h>

#include <png.h>

#include <string>
#include <vector>

#include "bench_alloc.h"
#include "bench_image.h"
#include "vellox.h"

namespace
{

// The JPEG that VELLOX_BENCH_JPEG names (bench/workloads/image.jpg, say), else the test fixture.
std::string JpegPath()
{
    std::string here = __FILE__;
    here = here.substr(0, here.rfind('/'));
    const char *env = getenv("VELLOX_BENCH_JPEG");
    return env != nullptr ? env : here + "/../tests/fixtures/image/rgb-32x16.jpg";
}

void JpegLoads(benchmark::State &state)
{
    BenchImageLoads(state, "jpeg", JpegPath(), 1, static_cast<int>(state.range(0)), "scale=0.1");
}
BENCHMARK(JpegLoads)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

// One JPEG loaded and placed on each of n pages: n image XObjects, each page using one; the
// time per page stays the same from 250 to 1000 pages. Transcoded by default, which costs
// most of the run; passed through, the run is the pages and their XObjects.
void JpegPages(benchmark::State &state)
{
    BenchImageLoads(state, "jpeg", JpegPath(), static_cast<int>(state.range(0)), 1, "scale=0.1",
                    state.range(1) != 0 ? "passthrough=true" : "");
}
BENCHMARK(JpegPages)
    ->ArgNames({"pages", "pass"})
    ->Args({250, 0})
    ->Args({1000, 0})
    ->Args({250, 1})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

// A 2000 x 2000 RGBA picture with smooth gradients, written by libpng into a file.
std::string MakePng()
{
    std::string path = "/tmp/vellox-bench-rgba-2000.png";
    FILE *fp = fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, fp);
    png_set_IHDR(png, info, 2000, 2000, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(2000 * 4);
    for (int y = 0; y < 2000; ++y)
    {
        for (int x = 0; x < 2000; ++x)
        {
            row[4 * x] = static_cast<png_byte>(x / 8);
            row[4 * x + 1] = static_cast<png_byte>(y / 8);
            row[4 * x + 2] = static_cast<png_byte>((x + y) / 16);
            row[4 * x + 3] = static_cast<png_byte>(255 - x / 8);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    fclose(fp);
    return path;
}

void PngRgba2000(benchmark::State &state)
{
    static const std::string path = MakePng();
    BenchImageLoads(state, "png", path, 1, 1, "boxsize={575 822} fitmethod=meet");
}
BENCHMARK(PngRgba2000)->Unit(benchmark::kMillisecond);
} // namespace
