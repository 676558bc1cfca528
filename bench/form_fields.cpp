// Creating the fields of one large group: each name is looked up among its siblings, so the
// time per field must stay flat as the group grows (compare the per-field time of the sizes).
#include <benchmark/benchmark.h>

#include <stdio.h>

#include "vellox.h"

namespace
{

void FieldsOfOneGroup(benchmark::State &state)
{
    const int fields = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        PDF *p = PDF_new();
        PDF_begin_document(p, "", 0, "");
        int font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        char opts[32], name[32];
        snprintf(opts, sizeof opts, "font=%d", font);
        PDF_begin_page_ext(p, 595, 842, "");
        PDF_create_fieldgroup(p, "g", 0, "");
        for (int i = 0; i < fields; ++i)
        {
            snprintf(name, sizeof name, "g.f%d", i);
            PDF_create_field(p, 10, 10, 100, 30, name, 0, "textfield", opts);
        }
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        PDF_delete(p);
    }
    state.SetComplexityN(fields);
}

} // namespace

BENCHMARK(FieldsOfOneGroup)->Arg(1250)->Arg(5000)->Arg(20000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
