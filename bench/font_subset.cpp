// Subsetting a large CJK TrueType font (IPA Gothic, Debian's fonts-ipafont-gothic) to a
// growing number of used glyphs. Time and the peak of memory the subset takes are reported
// per used glyph: the work is one pass over the glyph data plus copies of the kept glyphs, so
// both grow with the glyphs used and the font size, never with their product.
#include <benchmark/benchmark.h>

#include <string.h>
#include <unistd.h>

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "bench_alloc.h"
#include "font/pdf_subset.h"

namespace
{

const char kIpaGothic[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// Loads the font into a record with `used` glyphs spread over the font marked used.
bool LoadRecord(pdc_core *pdc, pdf_font *font, int used)
{
    memset(font, 0, sizeof *font);
    fnt_init_font(pdc, &font->ft);
    if (fnt_read_tt_fontfile(pdc, kIpaGothic, "font", &font->ft, pdc_false) != 1)
        return false;
    tt_file *ttf = fnt_new_tt(pdc, &font->ft);
    int rc = fnt_read_tt_tables(ttf);
    if (rc == 1)
        fnt_set_tt_fontnames(ttf);
    fnt_delete_tt(ttf);
    if (rc != 1)
        return false;
    int n = font->ft.numglyphs;
    font->ft.m.type = fnt_CIDFontType2;
    font->cidfont = 1;
    font->opt.embedding = 1;
    font->opt.subsetting = 1;
    font->opt.mask = PDF_FO_SUBSETTING;
    font->usedglyphs = (pdc_byte *)pdc_calloc(pdc, ((size_t)n + 7) / 8, "bench");
    font->usedglyphs[0] = 1;
    font->numusedglyphs = 1;
    for (int i = 1; i < used && i < n; ++i)
    {
        int g = (int)((long long)i * (n - 1) / used) + 1;
        if (!(font->usedglyphs[g / 8] & (1 << (g % 8))))
        {
            font->usedglyphs[g / 8] |= (pdc_byte)(1 << (g % 8));
            ++font->numusedglyphs;
        }
    }
    return true;
}

void BM_SubsetCJKTrueType(benchmark::State &state)
{
    if (access(kIpaGothic, R_OK) != 0)
    {
        state.SkipWithError("font not installed (fonts-ipafont-gothic)");
        return;
    }
    PDF *p = PDF_new2(nullptr, Counter::Alloc, Counter::Realloc, Counter::Free, nullptr);
    pdc_core *pdc = p->pdc;
    int used = (int)state.range(0);
    long long peak = 0;
    int glyphs = 0, outlen = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        pdf_font font;
        if (!LoadRecord(pdc, &font, used))
        {
            state.SkipWithError("font not readable");
            break;
        }
        glyphs = font.ft.numglyphs;
        Counter::peak = Counter::live;
        long long base = Counter::live;
        state.ResumeTiming();
        pdf_subset_font(pdc, &font, 0);
        state.PauseTiming();
        peak = Counter::peak - base;
        outlen = font.ft.filelen;
        pdc_free(pdc, font.usedglyphs);
        fnt_cleanup_font(&font.ft);
        pdc_tmlist_cleanup(pdc);
        state.ResumeTiming();
    }
    state.counters["font_glyphs"] = glyphs;
    state.counters["used_glyphs"] = used;
    state.counters["peak_bytes"] = (double)peak;
    state.counters["subset_bytes"] = outlen;
    state.counters["us_per_used_glyph"] = benchmark::Counter(
        (double)used, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
    PDF_delete(p);
}
BENCHMARK(BM_SubsetCJKTrueType)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
