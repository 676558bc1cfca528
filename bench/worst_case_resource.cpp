// Worst case of the resource file: one category of many distinct entries, every tenth one
// defined again later (the last definition wins). Time per entry stays flat as the file
// grows to 100 000 lines.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "core/pdc_core.h"
#include "options/pdc_resource.h"

namespace
{

// A resource file of `lines` entry lines in a private directory.
std::string MakeResourceFile(int lines)
{
    static std::string dir;
    if (dir.empty())
    {
        char templ[] = "/tmp/vellox-bench-XXXXXX";
        dir = mkdtemp(templ);
    }
    std::string text = ".\nFontOutline\n";
    int distinct = lines - lines / 10;
    for (int i = 0; i < distinct; ++i)
        text += "Font" + std::to_string(i) + "=font" + std::to_string(i) + ".ttf\n";
    for (int i = 0; i < lines / 10; ++i)
        text += "Font" + std::to_string(i * 9) + "=again" + std::to_string(i) + ".ttf\n";
    std::string path = dir + "/worst" + std::to_string(lines) + ".upr";
    FILE *fp = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), fp);
    fclose(fp);
    return path;
}

void BM_ResourceFileManyEntries(benchmark::State &state)
{
    int lines = (int)state.range(0);
    std::string path = MakeResourceFile(lines);
    unsetenv("VELLOXRESOURCEFILE");
    unsetenv("HOME");
    for (auto _ : state)
    {
        pdc_core *pdc =
            pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr, "Vellox", "9", "9.0.5");
        pdc_set_resourcefile(pdc, path.c_str());
        benchmark::DoNotOptimize(pdc_find_resource(pdc, pdc_FontOutline, "Font9"));
        pdc_delete_core(pdc);
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.SetComplexityN(lines);
}
BENCHMARK(BM_ResourceFileManyEntries)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
