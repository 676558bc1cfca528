// Client programs that repeat one thing many times: SVG path data of many closed subpaths,
// many Type 3 fonts, many loads of fonts with a fallback font, many TrueType fonts of names of
// their own. Each runs at two sizes a factor
// of four apart; the time per item must stay about the same.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <string>

#include "vellox.h"

namespace
{

PDF *NewDocument()
{
    PDF *p = PDF_new();
    PDF_set_option(p, "errorpolicy=exception");
    PDF_begin_document(p, "/dev/null", 0, "");
    PDF_begin_page_ext(p, 595, 842, "");
    return p;
}

void EndDocument(PDF *p)
{
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    PDF_delete(p);
}

// One path of SVG path data with `n` closed triangles, drawn once.
void BM_SvgClosedSubpaths(benchmark::State &state)
{
    const int n = (int)state.range(0);
    std::string data = "svgpath={";
    for (int i = 0; i < n; ++i)
    {
        char sub[64];
        snprintf(sub, sizeof sub, "M%d 0 l1 0 l0 1 Z ", i % 500);
        data += sub;
    }
    data += "}";
    for (auto _ : state)
    {
        PDF *p = NewDocument();
        int path = PDF_add_path_point(p, -1, 0, 0, "addpath", data.c_str());
        PDF_draw_path(p, path, 10, 10, "fill");
        PDF_delete_path(p, path);
        EndDocument(p);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SvgClosedSubpaths)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

// `n` Type 3 fonts of one glyph each, each loaded once.
void BM_Type3Fonts(benchmark::State &state)
{
    const int n = (int)state.range(0);
    for (auto _ : state)
    {
        PDF *p = NewDocument();
        PDF_suspend_page(p, "");
        for (int i = 0; i < n; ++i)
        {
            char name[32];
            snprintf(name, sizeof name, "T3F%d", i);
            PDF_begin_font(p, name, 0, 0.001, 0, 0, 0.001, 0, 0, "");
            PDF_begin_glyph_ext(p, 'A', "width=600 boundingbox={0 0 600 700}");
            PDF_rect(p, 0, 0, 600, 700);
            PDF_fill(p);
            PDF_end_glyph(p);
            PDF_end_font(p);
            benchmark::DoNotOptimize(PDF_load_font(p, name, 0, "winansi", ""));
        }
        PDF_resume_page(p, "");
        EndDocument(p);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Type3Fonts)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);

// `n` loads of standard fonts with a fallback font, each a new font of its own.
void BM_FallbackFontLoads(benchmark::State &state)
{
    const int n = (int)state.range(0);
    for (auto _ : state)
    {
        PDF *p = NewDocument();
        for (int i = 0; i < n; ++i)
        {
            char opts[128];
            snprintf(opts, sizeof opts,
                     "fallbackfonts={{fontname=Courier encoding=winansi fontsize=%d}}", 100 + i);
            benchmark::DoNotOptimize(PDF_load_font(p, "Helvetica", 0, "winansi", opts));
        }
        EndDocument(p);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FallbackFontLoads)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);

// `n` TrueType fonts, one file under `n` names, each loaded once: every load searches the
// cache among all fonts loaded before.
void BM_DistinctTrueTypeLoads(benchmark::State &state)
{
    const int n = (int)state.range(0);
    const char *file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    FILE *fp = fopen(file, "rb");
    if (fp == nullptr)
    {
        state.SkipWithError("DejaVuSans.ttf missing (Debian package fonts-dejavu-core)");
        return;
    }
    fclose(fp);
    for (auto _ : state)
    {
        PDF *p = NewDocument();
        for (int i = 0; i < n; ++i)
        {
            char name[32], res[256];
            snprintf(name, sizeof name, "TT%d", i);
            snprintf(res, sizeof res, "FontOutline={%s {%s}}", name, file);
            PDF_set_option(p, res);
            benchmark::DoNotOptimize(PDF_load_font(p, name, 0, "winansi", "embedding=false"));
        }
        EndDocument(p);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DistinctTrueTypeLoads)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
