// Hostile inputs for the readers of outside text: each must take time linear in its size.
// Every benchmark runs at two sizes a factor of four apart; the time per byte (or line) must
// stay about the same.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <string>

#include "options/pdc_convert.h"
#include "options/pdc_encoding.h"
#include "options/pdc_optlist.h"
#include "options/pdc_virtfile.h"

namespace
{

pdc_core *NewCore()
{
    return pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr, "Vellox", "9", "9.0.5");
}

// A text of nothing but "&": every "&" starts a reference that never ends.
void BM_AmpersandsThroughConverter(benchmark::State &state)
{
    pdc_core *pdc = NewCore();
    const std::string text((size_t)state.range(0), '&');
    for (auto _ : state)
    {
        int fmt = pdc_tf_utf16;
        pdc_byte *out = nullptr;
        int outlen = 0;
        pdc_convert_string(pdc, pdc_tf_utf8, 0, nullptr, nullptr,
                           reinterpret_cast<const pdc_byte *>(text.data()), (int)text.size(), &fmt,
                           nullptr, &out, &outlen, PDC_CONV_CHARREF, pdc_true);
        benchmark::DoNotOptimize(out);
        pdc_free(pdc, out);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
    pdc_delete_core(pdc);
}
BENCHMARK(BM_AmpersandsThroughConverter)->Arg(1 << 18)->Arg(1 << 20);

// An encoding file of glyph-name lines whose names no list knows, in descending order, each
// naming one of the 256 codes again.
void BM_EncodingFileLines(benchmark::State &state)
{
    const int lines = (int)state.range(0);
    std::string file;
    for (int i = lines; i > 0; --i)
    {
        char line[48];
        snprintf(line, sizeof line, "g%07d %d\n", i, i % 256);
        file += line;
    }
    for (auto _ : state)
    {
        // the private glyph names live as long as their core
        pdc_core *pdc = NewCore();
        pdc__create_lorv(pdc, "worst.enc", file.data(), file.size(), "");
        pdc_encoding_vector *ev = pdc_read_encoding_file(pdc, "worst", "worst.enc");
        benchmark::DoNotOptimize(ev);
        pdc_delete_encoding(pdc, ev);
        pdc_delete_core(pdc);
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_EncodingFileLines)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

constexpr pdc_option_def kText[] = {
    {"text", pdc_stringlist, 0, 1, 1, 0.0, 1e9, nullptr, 0},
    {"userpassword", pdc_stringlist, 0, 1, 1, 0.0, 1e9, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(kText));

// Options whose values nest braces as deep as the parser takes them, one after another.
std::string NestedList(size_t size)
{
    const std::string value =
        std::string(PDC_OPT_MAXDEPTH, '{') + "userpassword x" + std::string(PDC_OPT_MAXDEPTH, '}');
    std::string list;
    while (list.size() < size)
        list += "text " + value + " ";
    return list;
}

void BM_NestedBracesParsed(benchmark::State &state)
{
    pdc_core *pdc = NewCore();
    const std::string list = NestedList((size_t)state.range(0));
    for (auto _ : state)
    {
        pdc_option_result *r = pdc_parse_optionlist(pdc, list.c_str(), kText, pdc_true);
        benchmark::DoNotOptimize(r);
        pdc_cleanup_optionlist(pdc, r);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)list.size());
    pdc_delete_core(pdc);
}
BENCHMARK(BM_NestedBracesParsed)->Arg(1 << 18)->Arg(1 << 20);

// The same list in the log: the masker reads every nested group as a list of its own.
void BM_NestedBracesMasked(benchmark::State &state)
{
    pdc_core *pdc = NewCore();
    std::string path = std::string(P_tmpdir) + "/vellox-bench-worst-case.log";
    remove(path.c_str());
    std::string opts = "header=false stringlimit=16 filename={" + path + "}";
    pdc_set_logg_options(pdc, opts.c_str());
    const std::string list = NestedList((size_t)state.range(0));
    for (auto _ : state)
    {
        pdc_logg(pdc, "%T\n", list.c_str(), 0);
        pdc_tmlist_cleanup(pdc);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)list.size());
    pdc_delete_core(pdc);
    remove(path.c_str());
}
BENCHMARK(BM_NestedBracesMasked)->Arg(1 << 18)->Arg(1 << 20);

} // namespace
