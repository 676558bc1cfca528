// Placing an SVG logo of 200 elements on many pages: through its template against a PNG
// template of the same size (the goal: at most 1.2 times its cost), and rendered at every
// placement at three page counts (the cost per placement stays flat); and a large drawing
// without references placed once at three sizes (the cost per element stays flat).
#include <stdint.h>
#include <string.h>

#include <string>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "vellox.h"

namespace
{

// A logo of 200 shapes: rectangles, circles and paths in groups.
std::string Logo()
{
    std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='80' "
                    "viewBox='0 0 120 80'>\n";
    for (int i = 0; i < 50; ++i)
    {
        std::string x = std::to_string(i % 10 * 12), y = std::to_string(i / 10 * 16);
        s += "<g transform='translate(" + x + " " + y + ")'>";
        s += "<rect width='10' height='6' rx='2' fill='#3465a4'/>";
        s += "<circle cx='5' cy='10' r='3' fill='#ffc000' stroke='#e08000'/>";
        s += "<path d='M0 14 Q5 10 10 14 Z' fill='#3c9a3c'/></g>\n";
    }
    return s + "</svg>\n";
}

void Put32(std::string &s, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        s += static_cast<char>((v >> (8 * i)) & 0xff);
}

void Chunk(std::string &png, const char *type, const std::string &data)
{
    Put32(png, static_cast<uint32_t>(data.size()));
    std::string td = std::string(type, 4) + data;
    png += td;
    Put32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(td.data()),
                                           static_cast<uInt>(td.size()))));
}

// A 120 x 80 RGB PNG.
std::string Png()
{
    std::string png = "\x89PNG\r\n\x1a\n", ihdr, raw;
    Put32(ihdr, 120);
    Put32(ihdr, 80);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    Chunk(png, "IHDR", ihdr);
    for (int y = 0; y < 80; ++y)
    {
        raw += '\0';
        for (int x = 0; x < 120; ++x)
            raw += std::string{static_cast<char>(x * 2), static_cast<char>(y * 3), '\x40'};
    }
    uLongf len = compressBound(static_cast<uLong>(raw.size()));
    std::string z(len, '\0');
    compress(reinterpret_cast<Bytef *>(&z[0]), &len, reinterpret_cast<const Bytef *>(raw.data()),
             static_cast<uLong>(raw.size()));
    z.resize(len);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", "");
    return png;
}

// One document in memory with `pages` pages, each placing the object `load` returns.
template <typename Load> void Pages(int pages, const std::string &file, Load &&load)
{
    PDF *p = PDF_new();
    PDF_create_lorv(p, "/bench.in", 0, file.data(), file.size(), "");
    PDF_begin_document(p, "", 0, "");
    int h = -1;
    for (int i = 0; i < pages; ++i)
    {
        PDF_begin_page_ext(p, 300, 300, "");
        if (i == 0)
            h = load(p);
        if (h >= 0)
            load.place(p, h);
        PDF_end_page_ext(p, "");
    }
    PDF_end_document(p, "");
    long n = 0;
    PDF_get_buffer(p, &n);
    benchmark::DoNotOptimize(n);
    PDF_delete(p);
}

struct Graphic
{
    const char *opts;
    int operator()(PDF *p) const { return PDF_load_graphics(p, "svg", "/bench.in", 0, opts); }
    void place(PDF *p, int h) const { PDF_fit_graphics(p, h, 50, 50, "scale=2"); }
};

struct Image
{
    int operator()(PDF *p) const { return PDF_load_image(p, "png", "/bench.in", 0, "template"); }
    void place(PDF *p, int h) const { PDF_fit_image(p, h, 50, 50, "scale=2"); }
};

void BM_LogoTemplate(benchmark::State &state)
{
    std::string logo = Logo();
    for (auto _ : state)
        Pages(static_cast<int>(state.range(0)), logo, Graphic{"templateoptions={}"});
}
BENCHMARK(BM_LogoTemplate)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PngTemplate(benchmark::State &state)
{
    std::string png = Png();
    for (auto _ : state)
        Pages(static_cast<int>(state.range(0)), png, Image{});
}
BENCHMARK(BM_PngTemplate)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Rendered at every placement: time per page at three page counts.
void BM_LogoEveryPlacement(benchmark::State &state)
{
    std::string logo = Logo();
    for (auto _ : state)
        Pages(static_cast<int>(state.range(0)), logo, Graphic{""});
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LogoEveryPlacement)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A large drawing without references (ordinary shapes in groups, as an exported map or
// diagram is): loading and placing it once costs the same per element at every size.
std::string Drawing(int elements)
{
    std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='1000' height='1000'>\n";
    for (int i = 0; i < elements / 5; ++i)
    {
        std::string x = std::to_string(i % 100 * 10), y = std::to_string(i / 100 % 100 * 10);
        s += "<g transform='translate(" + x + " " + y + ")'>";
        s += "<rect width='8' height='8' fill='#3465a4'/><circle cx='4' cy='4' r='3'/>";
        s += "<line x2='8' y2='8' stroke='red'/><path d='M0 0h8v8z' fill='none'/></g>\n";
    }
    return s + "</svg>\n";
}

void BM_LargeDrawingOnce(benchmark::State &state)
{
    std::string drawing = Drawing(static_cast<int>(state.range(0)));
    for (auto _ : state)
        Pages(1, drawing, Graphic{""});
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LargeDrawingOnce)->Arg(100000)->Arg(200000)->Arg(400000)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
