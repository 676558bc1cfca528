// Parsing a typical ten-option list of a text-output call and querying its values.
#include <benchmark/benchmark.h>

#include "options/pdc_optlist.h"

namespace
{

// Each iteration parses kList against kFitText, reads one value back by name and releases the
// result. The keyword tables end with a null name and are reached through the rows for encoding
// and alignment. One core serves the whole run, so creating it is not timed, while a result lives
// for a single iteration.
constexpr pdc_keyword_entry kAlign[] = {
    {"left", 0}, {"center", 1}, {"right", 2}, {"justify", 3}, {nullptr, 0}};
constexpr pdc_keyword_entry kEncoding[] = {
    {"auto", 0}, {"unicode", 1}, {"winansi", 2}, {nullptr, 0}};

constexpr pdc_option_def kFitText[] = {
    {"fontname", pdc_stringlist, PDC_OPTF_NOSPACE, 1, 1, 1.0, 127.0, nullptr, 0},
    {"encoding", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, kEncoding, 0},
    {"fontsize", pdc_scalarlist, PDC_OPTF_NONZERO, 1, 2, -1e6, 1e6, nullptr, 0},
    {"position", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 2, -1e6, 1e6, nullptr, 0},
    {"boxsize", pdc_scalarlist, 0, 2, 2, 0.0, 1e6, nullptr, 0},
    {"fillcolor", pdc_stringlist, 0, 1, 5, 0.0, 64.0, nullptr, 0},
    {"kerning", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"alignment", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, kAlign, 0},
    {"charspacing", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1, -1e6, 1e6, nullptr, 0},
    {"matchbox", pdc_stringlist, 0, 1, 1, 0.0, 1024.0, nullptr, 0},
    {"underline", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"wordspacing", pdc_scalarlist, 0, 1, 1, -1e6, 1e6, nullptr, 0},
    PDC_OPT_TERMINATE,
};
// Runs while compiling, so a table that the check rejects stops the build.
static_assert(pdc_check_option_table(kFitText));

// Sets ten of the twelve options of kFitText; underline and wordspacing stay unset. kerning stands
// without a value, and the outer braces make the nested matchbox list one value.
const char *const kList = "fontname=Helvetica encoding=unicode fontsize=12 position={50% 0} "
                          "boxsize={200 40} fillcolor={rgb 1 0 0} kerning alignment=center "
                          "charspacing=5% matchbox={name=m1 boxheight={ascender descender}}";

void BM_ParseTenOptions(benchmark::State &state)
{
    pdc_core *pdc =
        pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr, "Vellox", "9", "9.0.5");
    for (auto _ : state)
    {
        pdc_option_result *r = pdc_parse_optionlist(pdc, kList, kFitText, pdc_true);
        double fontsize = 0;
        benchmark::DoNotOptimize(pdc_get_optvalues("fontsize", r, &fontsize, nullptr));
        benchmark::DoNotOptimize(fontsize);
        pdc_cleanup_optionlist(pdc, r);
    }
    // Ten is the number of options in kList, so the rate is per option; change both together.
    state.SetItemsProcessed(state.iterations() * 10);
    pdc_delete_core(pdc);
}
BENCHMARK(BM_ParseTenOptions);

} // namespace
