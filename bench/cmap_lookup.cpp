// Code-to-CID look-ups: one million codes through a large system CMap (UniJIS-UTF32-H, about
// 15,000 lines) and through a text of 20,000 nested overlapping ranges. Both stay at a few
// tens of nanoseconds a code when the look-up is a binary search.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "core/pdc_core.h"
#include "fontfile/fnt_cmap.h"
#include "fontfile/fnt_errtab.h"
#include "fontfile/fnt_font.h"
#include "options/pdc_resource.h"

namespace
{

// Look-ups per iteration; SetItemsProcessed multiplies by it, so the reported rate is per code.
const int kLookups = 1000000;

// Codes are len bytes long and lie in 0 to span - 1. len may be at most 4, the size of b, and span
// must not be 0, since it is the divisor.
void Lookups(benchmark::State &state, pdc_core *pdc, fnt_cmapstack *stack, const fnt_cmap *cmap, int len,
             uint32_t span)
{
    long found = 0;
    for (auto _ : state)
    {
        // Restarting from the same seed gives every iteration the same codes.
        uint32_t x = 12345;
        for (int i = 0; i < kLookups; ++i)
        {
            // A fixed pseudo-random walk over the code space of the CMap.
            x = x * 1103515245u + 12345u;
            // The low bits of such a generator repeat after short periods, so they are shifted
            // out; the 24 bits left still exceed the larger span, 0x30000.
            uint32_t code = (x >> 8) % span;
            pdc_byte b[4];
            // The high byte comes first: with len 2, code 0x1234 becomes 12 34.
            for (int k = 0; k < len; ++k)
                b[k] = (pdc_byte) (code >> (8 * (len - 1 - k)));
            int pos = 0;
            found += fnt_cmap_code2cid(stack, cmap, b, &pos, len) >= 0;
        }
    }
    benchmark::DoNotOptimize(found);
    (void) pdc;
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void BM_SystemCMap(benchmark::State &state)
{
    const char *dir = "/usr/share/poppler/cMap/Adobe-Japan1";
    if (access((std::string(dir) + "/UniJIS-UTF32-H").c_str(), R_OK) != 0)
    {
        state.SkipWithError("needs the Debian package poppler-data");
        return;
    }
    pdc_core *pdc = pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr, "Vellox", "9", "9.0.5");
    fnt_register_errtab(pdc);
    pdc_add_resource(pdc, pdc_SearchPath, dir, nullptr);
    fnt_cmapstack *stack = fnt_new_cmapstack(pdc);
    int slot = fnt_load_cmap(stack, "UniJIS-UTF32-H", fnt_code2cid);
    if (slot < 0)
        state.SkipWithError(pdc_get_errmsg(pdc));
    else
        Lookups(state, pdc, stack, fnt_get_cmap(stack, slot), 4, 0x30000);
    // Reached after a failed load too, so both paths release the stack before its core.
    fnt_delete_cmapstack(stack);
    pdc_delete_core(pdc);
}
BENCHMARK(BM_SystemCMap)->Unit(benchmark::kMillisecond);

void BM_OverlappingRanges(benchmark::State &state)
{
    const int n = 20000;
    std::string text = std::to_string(n) + " begincidrange\n";
    char line[64];
    for (int i = 0; i < n; ++i)
    {
        // Line i runs from n-1-i to n+i, so each range encloses all earlier ones: the first is
        // <4e1f> <4e20>, the last <0000> <9c3f>. Codes above 0x9c3f, about 39 percent of the span
        // used below, lie in no range.
        snprintf(line, sizeof line, "<%04x> <%04x> %d\n", n - 1 - i, n + i, i);
        text += line;
    }
    text += "endcidrange\nendcmap\n";
    pdc_core *pdc = pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr, "Vellox", "9", "9.0.5");
    fnt_register_errtab(pdc);
    fnt_cmapstack *stack = fnt_new_cmapstack(pdc);
    fnt_cmap cmap;
    fnt_init_cmap(&cmap);
    cmap.name = pdc_strdup(pdc, "Nested");
    if (fnt_parse_cmap(pdc, stack, text.data(), text.size(), fnt_code2cid, &cmap) != 1)
        state.SkipWithError(pdc_get_errmsg(pdc));
    else
        Lookups(state, pdc, stack, &cmap, 2, 0x10000);
    // This map was filled outside the stack, so it is cleaned up on its own while the core still
    // exists.
    fnt_cleanup_cmap(pdc, &cmap);
    fnt_delete_cmapstack(stack);
    pdc_delete_core(pdc);
}
BENCHMARK(BM_OverlappingRanges)->Unit(benchmark::kMillisecond);

} // namespace
