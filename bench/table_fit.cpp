// Fitting a table of text-line cells page after page: time must grow linearly with the rows
// (compare the per-row time of the sizes). The layout of a table whose sideways textflow fits
// no row height: its row may grow by a hundred times the table's height, so the search over
// that room must take probes logarithmic in it, not one per step.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string>

#include "vellox.h"

namespace
{

void FitTable(benchmark::State &state)
{
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        PDF *p = PDF_new();
        PDF_begin_document(p, "", 0, "");
        int t = -1;
        char buf[32];
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= 3; ++c)
            {
                snprintf(buf, sizeof buf, "r%dc%d", r, c);
                t = PDF_add_table_cell(p, t, c, r, buf, 0,
                                       "fittextline={fontname=Helvetica encoding=winansi "
                                       "fontsize=10} margin=2");
            }
        std::string res = "_boxfull";
        int pages = 0;
        while (res == "_boxfull")
        {
            PDF_begin_page_ext(p, 595, 842, "");
            res = PDF_fit_table(p, t, 50, 50, 545, 792, "header=1 showgrid");
            PDF_end_page_ext(p, "");
            ++pages;
        }
        PDF_delete_table(p, t, "");
        PDF_end_document(p, "");
        PDF_delete(p);
        benchmark::DoNotOptimize(pages);
    }
    state.SetComplexityN(rows);
}

void SidewaysSearch(benchmark::State &state)
{
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        PDF *p = PDF_new();
        PDF_begin_document(p, "", 0, "");
        PDF_begin_page_ext(p, 595, 842, "");
        int tf = PDF_create_textflow(p, "words that never fit a column five units wide", 0,
                                     "fontname=Helvetica encoding=winansi fontsize=10");
        char buf[64];
        snprintf(buf, sizeof buf, "textflow=%d colwidth=5 fittextflow={orientate=west}", tf);
        int t = PDF_add_table_cell(p, -1, 1, 1, "", 0, buf);
        for (int r = 1; r <= rows; ++r)
        {
            snprintf(buf, sizeof buf, "r%d", r);
            t = PDF_add_table_cell(p, t, 2, r, buf, 0,
                                   "fittextline={fontname=Helvetica encoding=winansi "
                                   "fontsize=10} colwidth=490 rowheight=20");
        }
        // the row outgrows every box: the layout is what is measured
        std::string res = PDF_fit_table(p, t, 50, 50, 545, 792, "errorpolicy=return");
        PDF_delete_table(p, t, "");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        PDF_delete(p);
        benchmark::DoNotOptimize(res);
    }
    state.SetComplexityN(rows);
}

} // namespace

BENCHMARK(SidewaysSearch)->Arg(250)->Arg(1000)->Arg(4000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(FitTable)->Arg(250)->Arg(1000)->Arg(4000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
