// Hostile source documents (tools/make_hostile_pdfs.py writes them): each opened and queried
// at two sizes ten times apart. The time per item must stay about the same.
#include <benchmark/benchmark.h>

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "core/pdc_core.h"
#include "korb/korb.h"
#include "options/pdc_file.h"
#include "pdfread/pdp_reader.h"

namespace
{

// The files of the script at `scale`, in a directory of their own.
std::string Files(int scale)
{
    static std::string dirs[11];
    std::string &dir = dirs[scale];
    if (!dir.empty())
        return dir;
    char templ[] = "/tmp/vellox-bench-hostile-XXXXXX";
    dir = mkdtemp(templ);
    // a relative source name is relative to the build directory the program lies in
    std::string src = __FILE__;
    if (src[0] != '/')
    {
        char exe[4096];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        exe[n > 0 ? n : 0] = 0;
        std::string e = exe;
        src = e.substr(0, e.rfind('/') + 1) + src;
    }
    std::string script = src.substr(0, src.rfind('/')) + "/../tools/make_hostile_pdfs.py";
    std::string cmd = "python3 '" + script + "' '" + dir + "' " + std::to_string(scale);
    if (system(cmd.c_str()) != 0)
        fprintf(stderr, "%s failed\n", cmd.c_str());
    return dir;
}

// Opens the file, asks `query` of it (when given) and closes it again.
void OpenAndQuery(const std::string &path, int repair, const char *query)
{
    pdc_core *pdc = pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr, "Vellox", "9", "9.0.5");
    wex_context *volatile ctx = nullptr;
    wex_korb *volatile k = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        ctx = wex_new(pdc);
        wex_open_source(ctx, pdc_fopen(pdc, path.c_str(), nullptr, nullptr, 0, PDC_FILE_BINARY),
                        nullptr, repair);
        if (query != nullptr)
        {
            k = wex_korb_new(pdc);
            wex_korb_attach_source(k, ctx);
            benchmark::DoNotOptimize(korb_getnum(k, "%s", query));
        }
    }
    if (pdc_catch_intern(pdc))
        fprintf(stderr, "%s: error %d: %s\n", path.c_str(), pdc_get_errnum(pdc), pdc_get_errmsg(pdc));
    wex_korb_delete(k);
    wex_delete(ctx);
    pdc_delete_core(pdc);
}

struct Case
{
    const char *file;
    int repair;
    const char *query;
    int items; // at scale 1
};
const Case kCases[] = {
    {"free-entries.pdf", wex_repair_none, "length:pages", 1000000},
    {"high-number.pdf", wex_repair_auto, "length:pages", 600000},
    {"huge-size.pdf", wex_repair_none, "length:pages", 1},
    {"trailer-chain.pdf", wex_repair_auto, nullptr, 16000},
    {"many-extgstates.pdf", wex_repair_none, "pages[0]/usespagetransparency", 800},
    {"many-fonts.pdf", wex_repair_none, "length:pages[0]/fonts", 2000},
    {"many-fonts.pdf", wex_repair_none, "pages[0]/usespagetransparency", 2000},
    // beyond the size limit the time stays that of the limit
    {"content-bomb.pdf", wex_repair_none, "length:pages[0]/fonts", 64},
    {"form-bomb.pdf", wex_repair_none, "length:pages[0]/fonts", 64},
};

void BM_Hostile(benchmark::State &state)
{
    const Case &c = kCases[state.range(0)];
    int scale = (int)state.range(1);
    std::string path = Files(scale) + "/" + c.file;
    state.SetLabel(c.file);
    for (auto _ : state)
        OpenAndQuery(path, c.repair, c.query);
    state.SetItemsProcessed(state.iterations() * (int64_t)c.items * scale);
}
BENCHMARK(BM_Hostile)
    ->ArgsProduct({benchmark::CreateDenseRange(0, (int)(sizeof kCases / sizeof kCases[0]) - 1, 1), {1, 10}})
    ->Unit(benchmark::kMillisecond);

} // namespace
