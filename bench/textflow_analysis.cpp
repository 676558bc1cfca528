// Text analysis of a textflow: a long text with spaces, inline option lists, character
// mappings and the Unicode line-break pass must take time linear in its size (no per-glyph
// or per-breakpoint move of what is already stored). The layout of shaped text, done once
// when fitting begins, is linear too.
#include <benchmark/benchmark.h>

#include <string>

#include "vellox.h"

namespace
{

std::string Text(size_t n, bool lists)
{
    static const char *const words[] = {"Lorem ",         "ipsum-dolor ", "sit\tamet, ",
                                        "(consectetur) ", "adipiscing\n", "elit; ",
                                        "1,5 ",           "x\xA0y "};
    std::string s;
    for (size_t i = 0; s.size() < n; ++i)
    {
        s += words[i % 8];
        if (lists && i % 16 == 15)
            s += "<fontsize=11>";
    }
    return s;
}

// Creates the text again and again in a document of its own, in Helvetica or, `shaped`, in
// DejaVu Sans with shaping, then (shaped) fits a blind first line, which lays the text out.
void Run(benchmark::State &state, const std::string &text, const char *extra, bool shaped)
{
    PDF *p = PDF_new();
    PDF_begin_document(p, "", 0, "");
    PDF_begin_page_ext(p, 595, 842, "");
    int f;
    if (shaped)
    {
        PDF_set_option(p, "FontOutline={Sans {/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}}");
        f = PDF_load_font(p, "Sans", 0, "unicode", "");
    }
    else
        f = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    std::string opts = "fontsize=10 font=" + std::to_string(f) + " " + extra;
    for (auto _ : state)
    {
        int h = PDF_create_textflow(p, text.data(), (int)text.size(), opts.c_str());
        if (shaped)
            PDF_fit_textflow(p, h, 0, 0, 500, 12, "blind");
        PDF_delete_textflow(p, h);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    state.SetComplexityN(state.range(0));
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    PDF_delete(p);
}

void Analyse(benchmark::State &state, const char *extra, bool lists)
{
    Run(state, Text((size_t)state.range(0), lists), extra, false);
}

void BM_PlainText(benchmark::State &state)
{
    Analyse(state, "", false);
}
void BM_InlineLists(benchmark::State &state)
{
    Analyse(state, "", true);
}
void BM_CharmappingAndUnicodeBreaks(benchmark::State &state)
{
    Analyse(state, "charmapping={U+0009 {U+0020 4} - {- -1}} advancedlinebreak", false);
}

// Arabic and Hebrew words with Latin ones, shaped: the create call and the layout at the
// first fit.
void BM_ShapedLayout(benchmark::State &state)
{
    static const char *const words[] = {"\xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 ",
                                        "\xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85 ", "Vellox ",
                                        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ", "PDF\n"};
    std::string text;
    for (size_t i = 0; text.size() < (size_t)state.range(0); ++i)
        text += words[i % 5];
    Run(state, text, "textformat=utf8 shaping=true script=_auto", true);
}

} // namespace

BENCHMARK(BM_ShapedLayout)
    ->RangeMultiplier(4)
    ->Range(1 << 14, 1 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainText)
    ->RangeMultiplier(4)
    ->Range(1 << 14, 1 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InlineLists)
    ->RangeMultiplier(4)
    ->Range(1 << 14, 1 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CharmappingAndUnicodeBreaks)
    ->RangeMultiplier(4)
    ->Range(1 << 14, 1 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
