// TIFF loads through the C API: a G4 fax page placed on 100 pages (its strips pass through,
// so the cost should stay near that of copying the file's bytes, which the baseline
// measures), and a 3000 x 3000 LZW RGB picture in 47 strips, which is decoded by libtiff and
// compressed again.
#include <benchmark/benchmark.h>

#include <tiffio.h>

#include <string.h>

#include <string>
#include <vector>

#include "bench_alloc.h"
#include "bench_image.h"
#include "vellox.h"

namespace
{
// A TIFF written by libtiff: a pattern of bars and gradients, in strips of `rps` rows.
std::string MakeTiff(const char *path, uint32_t w, uint32_t h, uint16_t spp, uint16_t bps,
                     uint16_t compression, uint32_t rps)
{
    TIFF *t = TIFFOpen(path, "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, spp == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rps);
    std::vector<unsigned char> row((static_cast<size_t>(w) * spp * bps + 7) / 8);
    for (uint32_t y = 0; y < h; ++y)
    {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = bps == 1 ? ((y / 40 + i / 3) % 5 == 0 ? 0xFF : (y % 97 < 2 ? 0x3C : 0))
                              : static_cast<unsigned char>((i / 3 + y / 4 + i % 3 * 40) & 0xFF);
        TIFFWriteScanline(t, row.data(), y, 0);
    }
    TIFFClose(t);
    return path;
}

// Arg 1: the page with the image; arg 0: the same pages empty, the document's own cost.
void G4Pages(benchmark::State &state)
{
    static const std::string path =
        MakeTiff("/tmp/vellox-bench-g4.tif", 1728, 2292, 1, 1, COMPRESSION_CCITTFAX4, 2292);
    BenchImageLoads(state, "tiff", path, 100, static_cast<int>(state.range(0)),
                    "boxsize={575 822} fitmethod=meet");
}
BENCHMARK(G4Pages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The floor of G4Pages: the file read from disk 100 times into a buffer.
void G4FileCopies(benchmark::State &state)
{
    static const std::string path =
        MakeTiff("/tmp/vellox-bench-g4.tif", 1728, 2292, 1, 1, COMPRESSION_CCITTFAX4, 2292);
    std::vector<char> buf(1 << 20);
    for (auto _ : state)
    {
        size_t total = 0;
        for (int i = 0; i < 100; ++i)
        {
            FILE *fp = fopen(path.c_str(), "rb");
            size_t n;
            while ((n = fread(buf.data(), 1, buf.size(), fp)) > 0)
                total += n;
            fclose(fp);
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(G4FileCopies)->Unit(benchmark::kMillisecond);

void LzwRgbDecoded(benchmark::State &state)
{
    static const std::string path =
        MakeTiff("/tmp/vellox-bench-lzw-rgb.tif", 3000, 3000, 3, 8, COMPRESSION_LZW, 64);
    BenchImageLoads(state, "tiff", path, 1, 1, "boxsize={575 822} fitmethod=meet");
}
BENCHMARK(LzwRgbDecoded)->Unit(benchmark::kMillisecond);
} // namespace
