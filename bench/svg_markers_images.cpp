// SVG markers and images: a path of many vertices with a marker on each (one template, one
// placement per vertex: the cost per vertex stays flat), and many image elements of one
// embedded PNG (loaded once, each element digests its data: the cost per element stays flat).
#include <string>

#include <benchmark/benchmark.h>

#include "vellox.h"

namespace
{

std::string Markers(int vertices)
{
    std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='1000' height='1000'>"
                    "<marker id='m' markerWidth='4' markerHeight='4' refX='2' refY='2' "
                    "orient='auto'><path d='M0,0 L4,2 L0,4 z'/></marker><path d='M0,0";
    for (int i = 1; i < vertices; ++i)
        s += " L" + std::to_string(i % 1000) + "," + std::to_string((i * 7) % 1000);
    return s + "' fill='none' stroke='black' marker='url(#m)'/></svg>";
}

// A 2 x 2 RGB PNG as base64.
const char kPng[] = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP8z8DAwMDAxMDAwMDA"
                    "AAANHQEDasKb6QAAAABJRU5ErkJggg==";

std::string Images(int count)
{
    std::string s = "<svg xmlns='http://www.w3.org/2000/svg' "
                    "xmlns:xlink='http://www.w3.org/1999/xlink' width='1000' height='1000'>";
    for (int i = 0; i < count; ++i)
        s += "<image x='" + std::to_string(i % 100 * 10) + "' y='" + std::to_string(i / 100 * 10) +
             "' width='8' height='8' xlink:href='data:image/png;base64," + kPng + "'/>";
    return s + "</svg>";
}

void Place(benchmark::State &state, const std::string &svg)
{
    for (auto _ : state)
    {
        PDF *p = PDF_new();
        PDF_create_lorv(p, "/bench.svg", 0, svg.data(), svg.size(), "");
        PDF_begin_document(p, "", 0, "");
        PDF_begin_page_ext(p, 1000, 1000, "");
        int g = PDF_load_graphics(p, "svg", "/bench.svg", 0, "");
        PDF_fit_graphics(p, g, 0, 0, "");
        PDF_close_graphics(p, g);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        long n = 0;
        benchmark::DoNotOptimize(PDF_get_buffer(p, &n));
        PDF_delete_lorv(p, "/bench.svg", 0);
        PDF_delete(p);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MarkersPerVertex(benchmark::State &state)
{
    Place(state, Markers(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_MarkersPerVertex)->Arg(1000)->Arg(10000);

void BM_ImagesPerElement(benchmark::State &state)
{
    Place(state, Images(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ImagesPerElement)->Arg(100)->Arg(1000);

} // namespace
