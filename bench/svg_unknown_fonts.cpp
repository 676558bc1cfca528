// SVG text naming font families no font resource or file has: 18 texts (nine weights, two
// styles) over the same list of unknown families, at three lengths of the list. Each
// unknown family costs a search of the font files; the cost should follow the number of
// distinct families, not the weights and styles that ask for them again.
#include <string>

#include <benchmark/benchmark.h>

#include "vellox.h"

namespace
{

// 18 texts, each with `families` unknown names before serif.
std::string Document(int families)
{
    std::string list;
    for (int i = 0; i < families; ++i)
        list += "Unknown" + std::to_string(i) + ", ";
    list += "serif";
    std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='300' height='400'>\n";
    int y = 0;
    for (int w = 100; w <= 900; w += 100)
        for (const char *style : {"normal", "italic"})
            s += "<text x='5' y='" + std::to_string(y += 20) + "' font-weight='" +
                 std::to_string(w) + "' font-style='" + style + "' font-family='" + list +
                 "'>Text</text>\n";
    return s + "</svg>\n";
}

void BM_UnknownFamilies(benchmark::State &state)
{
    std::string svg = Document(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        PDF *p = PDF_new();
        PDF_set_option(p, "errorpolicy=exception");
        PDF_create_lorv(p, "/unknown.svg", 0, svg.data(), static_cast<long>(svg.size()), "");
        PDF_begin_document(p, "", 0, "");
        PDF_begin_page_ext(p, 300, 400, "");
        int g = PDF_load_graphics(p, "svg", "/unknown.svg", 0, "");
        PDF_fit_graphics(p, g, 0, 0, "");
        PDF_close_graphics(p, g);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        PDF_delete_lorv(p, "/unknown.svg", 0);
        PDF_delete(p);
    }
    state.counters["bytes"] = static_cast<double>(svg.size());
}
BENCHMARK(BM_UnknownFamilies)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
