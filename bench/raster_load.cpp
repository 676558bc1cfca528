// The readers we wrote ourselves on large inputs: a 2000 x 2000 GIF through our LZW decoder,
// a 2000 x 2000 RLE8 BMP, and a JBIG2 file of 20000 segments (parser and the segment copy
// into the page stream). Each should stay linear in its input, with memory near the size of
// the decoded raster (GIF, BMP) or flat (JBIG2, whose data are copied in pieces).
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "bench_alloc.h"
#include "vellox.h"

namespace
{
// Generates three image files under /tmp and measures loading each into a one-page document. The
// builders assemble the bytes in a vector and hand it to Save; LoadOne then takes the path through
// a full document cycle. Output goes to a callback that discards it and reports every block as
// taken in full. The library allocates through Counter, whose static totals give the peak, so the
// builders' own vectors are not counted.
size_t Drop(PDF *, void *, size_t size)
{
    return size;
}

const int kSide = 2000;

// Appends the low `bytes` bytes of x in the chosen order: 2000 (0x07D0) in two bytes becomes 07 D0
// when big, else D0 07. GIF and BMP need the little order, JBIG2 the big one.
void Put(std::vector<unsigned char> &v, unsigned x, int bytes, bool big)
{
    for (int i = 0; i < bytes; ++i)
        v.push_back(static_cast<unsigned char>(x >> (8 * (big ? bytes - 1 - i : i))));
}

std::string Save(const char *name, const std::vector<unsigned char> &data)
{
    std::string path = std::string("/tmp/vellox-bench-") + name;
    FILE *fp = fopen(path.c_str(), "wb");
    fwrite(data.data(), 1, data.size(), fp);
    fclose(fp);
    return path;
}

// 256 grays; the pixels as 9-bit literal codes with a clear code before the table would
// grow to 10 bits, in sub-blocks of 255 bytes: every code goes through the decoder.
std::string MakeGif()
{
    std::vector<unsigned char> g = {'G', 'I', 'F', '8', '9', 'a'};
    Put(g, kSide, 2, false);
    Put(g, kSide, 2, false);
    // 0xF7 announces a global colour table of 256 entries, which the loop below must supply in
    // full.
    g.insert(g.end(), {0xF7, 0, 0});
    for (int i = 0; i < 256; ++i)
        g.insert(g.end(), {static_cast<unsigned char>(i), static_cast<unsigned char>(i),
                           static_cast<unsigned char>(i)});
    g.push_back(0x2C);
    Put(g, 0, 4, false);
    Put(g, kSide, 2, false);
    Put(g, kSide, 2, false);
    g.push_back(0);
    // A minimum code size of 8 makes 256 the clear code and 257 the end code, and starts codes at
    // 9 bits, the width emit uses.
    g.push_back(8);
    std::vector<unsigned char> codes;
    unsigned long bits = 0;
    int nbits = 0;
    auto emit = [&](unsigned code)
    {
        // Packs from the low bit up. At most 7 bits remain from the previous call, so the
        // accumulator never holds more than 16.
        bits |= static_cast<unsigned long>(code) << nbits;
        nbits += 9;
        while (nbits >= 8)
        {
            codes.push_back(static_cast<unsigned char>(bits));
            bits >>= 8;
            nbits -= 8;
        }
    };
    long n = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            // After a clear, the first literal adds no table entry and each later one adds one.
            // 250 literals thus fill entries 258 to 506, below the 512 at which codes would widen.
            // The count runs on across rows.
            if (n++ % 250 == 0)
                emit(256);
            emit(static_cast<unsigned>((x + y) & 0xFF));
        }
    emit(257);
    // The last code rarely ends on a byte boundary; the remaining bits go out with zeros above
    // them.
    if (nbits > 0)
        codes.push_back(static_cast<unsigned char>(bits));
    for (size_t at = 0; at < codes.size(); at += 255)
    {
        size_t len = codes.size() - at < 255 ? codes.size() - at : 255;
        g.push_back(static_cast<unsigned char>(len));
        g.insert(g.end(), codes.begin() + static_cast<long>(at),
                 codes.begin() + static_cast<long>(at + len));
    }
    // A sub-block of length zero ends the image data; the semicolon ends the file.
    g.push_back(0);
    g.push_back(';');
    return Save("2000.gif", g);
}

// Runs of 40 pixels, 50 a row, under a 256-entry table.
std::string MakeBmp()
{
    // The pixel data is built first because the header has to state its size.
    std::vector<unsigned char> data;
    for (int y = 0; y < kSide; ++y)
    {
        // Each pair is a run length and a palette index. The runs fill a row exactly only while
        // kSide is a multiple of 40. The pair 0, 0 ends a row and 0, 1 the bitmap.
        for (int r = 0; r < kSide / 40; ++r)
            data.insert(data.end(), {40, static_cast<unsigned char>((r + y) & 0xFF)});
        data.insert(data.end(), {0, 0});
    }
    data.insert(data.end(), {0, 1});
    std::vector<unsigned char> b = {'B', 'M'};
    // File header, info header and palette: 14 + 40 + 1024 = 1078 bytes before the pixels.
    unsigned offset = 14 + 40 + 256 * 4;
    Put(b, offset + static_cast<unsigned>(data.size()), 4, false);
    Put(b, 0, 4, false);
    Put(b, offset, 4, false);
    Put(b, 40, 4, false);
    Put(b, kSide, 4, false);
    Put(b, kSide, 4, false);
    Put(b, 1, 2, false);
    Put(b, 8, 2, false);
    // Compression 1 is RLE8, which requires the 8 bits per pixel written just before.
    Put(b, 1, 4, false);
    Put(b, static_cast<unsigned>(data.size()), 4, false);
    Put(b, 2835, 4, false);
    Put(b, 2835, 4, false);
    Put(b, 256, 4, false);
    Put(b, 0, 4, false);
    for (int i = 0; i < 256; ++i)
        b.insert(b.end(), {static_cast<unsigned char>(i), static_cast<unsigned char>(255 - i),
                           static_cast<unsigned char>(i / 2), 0});
    b.insert(b.end(), data.begin(), data.end());
    return Save("2000-rle8.bmp", b);
}

// Page information, then 20000 small segments of page 1 with dummy data, sequential.
std::string MakeJbig2()
{
    std::vector<unsigned char> j = {0x97, 'J', 'B', '2', '\r', '\n', 0x1A, '\n', 1};
    Put(j, 1, 4, true);
    // Writes an 11-byte header and the data: number, type, no referred-to segments, page 1,
    // length. The one-byte page field fits only while the type byte leaves bit 6 clear.
    auto segment = [&](unsigned number, int type, const std::vector<unsigned char> &data)
    {
        Put(j, number, 4, true);
        j.push_back(static_cast<unsigned char>(type));
        j.push_back(0);
        j.push_back(1);
        Put(j, static_cast<unsigned>(data.size()), 4, true);
        j.insert(j.end(), data.begin(), data.end());
    };
    std::vector<unsigned char> info;
    Put(info, kSide, 4, true);
    Put(info, kSide, 4, true);
    // Width and height take 8 of the 19 bytes of page information; the rest stays zero.
    info.resize(19, 0);
    segment(1, 48, info);
    // Numbers run from 2 to 20001, so the end-of-page segment below takes 20002 and the order
    // stays ascending.
    for (unsigned i = 0; i < 20000; ++i)
        segment(2 + i, 62, std::vector<unsigned char>(40, 0x55));
    segment(20002, 49, {});
    return Save("20000-segments.jb2", j);
}

void LoadOne(benchmark::State &state, const std::string &path, const char *type)
{
    long long peak = 0;
    for (auto _ : state)
    {
        // Reset before the library object exists, so that the peak covers one document and not
        // earlier iterations.
        Counter::live = Counter::peak = 0;
        PDF *p = PDF_new2(nullptr, Counter::Alloc, Counter::Realloc, Counter::Free, nullptr);
        PDF_begin_document_callback(p, Drop, "");
        PDF_begin_page_ext(p, 595, 842, "");
        int im = PDF_load_image(p, type, path.c_str(), 0, "");
        if (im == -1)
        {
            // The message is fetched before PDF_delete, since it comes from p. Leaving the loop is
            // needed after SkipWithError, which does not end it by itself.
            state.SkipWithError(PDF_get_errmsg(p));
            PDF_delete(p);
            break;
        }
        PDF_fit_image(p, im, 0, 0, "boxsize={595 842} fitmethod=meet");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        PDF_delete(p);
        // Overwritten on each pass, so the counter reports the last completed document.
        peak = Counter::peak;
    }
    state.counters["peak_kB"] = static_cast<double>(peak) / 1024.0;
}

void Gif2000(benchmark::State &state)
{
    // The static builds the file on the first call only, though the benchmark library may call
    // this function repeatedly while it settles the iteration count. It also runs before the timed
    // loop.
    static const std::string path = MakeGif();
    LoadOne(state, path, "gif");
}
BENCHMARK(Gif2000)->Unit(benchmark::kMillisecond);

void BmpRle2000(benchmark::State &state)
{
    static const std::string path = MakeBmp();
    LoadOne(state, path, "bmp");
}
BENCHMARK(BmpRle2000)->Unit(benchmark::kMillisecond);

void Jbig2Segments20000(benchmark::State &state)
{
    static const std::string path = MakeJbig2();
    LoadOne(state, path, "jbig2");
}
BENCHMARK(Jbig2Segments20000)->Unit(benchmark::kMillisecond);
} // namespace
