// Reading TrueType fonts into the font-file record: a large CJK collection member (tens of
// thousands of glyphs) against a Latin font. Time and the peak of memory held are reported
// per glyph and per byte of font data, which stay flat when reading is linear in the tables.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "core/pdc_core.h"
#include "fontfile/fnt_font.h"
#include "fontfile/tt_truetype.h"

namespace
{

struct Peak
{
    size_t live = 0, peak = 0;
};

// The allocator records each block's size in front of it to track the bytes held.
void *Alloc(void *opaque, size_t size, const char *)
{
    Peak *pk = (Peak *)opaque;
    size_t *p = (size_t *)malloc(size + sizeof(size_t));
    if (p == nullptr)
        return nullptr;
    *p = size;
    pk->live += size;
    if (pk->live > pk->peak)
        pk->peak = pk->live;
    return p + 1;
}
void Free(void *opaque, void *mem)
{
    if (mem == nullptr)
        return;
    size_t *p = (size_t *)mem - 1;
    ((Peak *)opaque)->live -= *p;
    free(p);
}
void *Realloc(void *opaque, void *mem, size_t size, const char *caller)
{
    void *n = Alloc(opaque, size, caller);
    if (n != nullptr && mem != nullptr)
    {
        size_t old = ((size_t *)mem)[-1];
        memcpy(n, mem, old < size ? old : size);
        Free(opaque, mem);
    }
    return n;
}

void ReadFont(benchmark::State &state, const char *path, const char *fontname)
{
    if (access(path, R_OK) != 0)
    {
        state.SkipWithError("font not installed (fonts-wqy-zenhei, fonts-dejavu-core)");
        return;
    }
    Peak pk;
    pdc_core *pdc = pdc_new_core(nullptr, Alloc, Realloc, Free, &pk, "Vellox", "9", "9.0.5");
    fnt_register_errtab(pdc);
    int glyphs = 0, imagelen = 0;
    size_t base = pk.live;
    pk.peak = base;
    for (auto _ : state)
    {
        fnt_font font;
        fnt_init_font(pdc, &font);
        if (fnt_read_tt_fontfile(pdc, path, fontname, &font, pdc_false) != 1)
        {
            state.SkipWithError(pdc_get_errmsg(pdc));
            break;
        }
        tt_file *ttf = fnt_new_tt(pdc, &font);
        if (fnt_read_tt_tables(ttf) != 1)
        {
            state.SkipWithError(pdc_get_errmsg(pdc));
            break;
        }
        glyphs = font.numglyphs;
        imagelen = font.filelen;
        fnt_delete_tt(ttf);
        fnt_cleanup_font(&font);
        pdc_tmlist_cleanup(pdc);
    }
    double held = (double)(pk.peak - base);
    state.counters["glyphs"] = glyphs;
    state.counters["peak_bytes"] = held;
    state.counters["peak_per_glyph"] = glyphs > 0 ? held / glyphs : 0;
    state.counters["peak_per_image_byte"] = imagelen > 0 ? held / imagelen : 0;
    state.counters["glyphs_per_s"] =
        benchmark::Counter((double)glyphs, benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(state.iterations() * (int64_t)imagelen);
    pdc_delete_core(pdc);
}

void BM_ReadCJKCollectionMember(benchmark::State &state)
{
    ReadFont(state, "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", ":0");
}
BENCHMARK(BM_ReadCJKCollectionMember)->Unit(benchmark::kMillisecond);

void BM_ReadLatinFont(benchmark::State &state)
{
    ReadFont(state, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "font");
}
BENCHMARK(BM_ReadLatinFont)->Unit(benchmark::kMillisecond);

} // namespace
