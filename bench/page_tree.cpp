// Finding the pages of a source: every page of a file looked up in order, as an import of all
// pages does, in a tree of one node (as several writers make it) and in a balanced tree of
// the same pages (nodes of 32 kids), at 4 000 and 40 000 pages. The lookup of a page is the
// same index for both shapes, so each should cost the same per page at either size.
//
//     bench_page_tree
#include <benchmark/benchmark.h>

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/pdc_core.h"
#include "options/pdc_file.h"
#include "pdfimport/wex_import.h"
#include "../fuzz/korb_fuzzdoc.h"

namespace
{

std::string Dir()
{
    static std::string dir;
    if (dir.empty())
    {
        char templ[] = "/tmp/vellox-bench-tree-XXXXXX";
        dir = mkdtemp(templ);
    }
    return dir;
}

// A file of `pages` empty pages: below one node (fanout 0) or a balanced tree.
std::string TreeFile(int pages, int fanout)
{
    std::string path = Dir() + "/tree-" + std::to_string(pages) + "-" + std::to_string(fanout) + ".pdf";
    if (access(path.c_str(), R_OK) == 0)
        return path;
    // objects: 1 catalog, 2 the root, the pages, then the inner nodes
    std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::vector<int> level;
    for (int i = 0; i < pages; ++i)
    {
        objs.push_back("<< /Type /Page /MediaBox [0 0 200 300] >>");
        level.push_back((int)objs.size());
    }
    auto node = [&](const std::vector<int> &kids, size_t from, size_t to, int count)
    {
        std::string s = "<< /Type /Pages /Count " + std::to_string(count) + " /Kids [";
        for (size_t k = from; k < to; ++k)
            s += std::to_string(kids[k]) + " 0 R ";
        return s + "] >>";
    };
    std::vector<int> counts(level.size(), 1);
    while (fanout > 0 && (int)level.size() > fanout)
    {
        std::vector<int> up, upcounts;
        for (size_t i = 0; i < level.size(); i += (size_t)fanout)
        {
            size_t to = i + (size_t)fanout < level.size() ? i + (size_t)fanout : level.size();
            int count = 0;
            for (size_t k = i; k < to; ++k)
                count += counts[k];
            objs.push_back(node(level, i, to, count));
            up.push_back((int)objs.size());
            upcounts.push_back(count);
        }
        level.swap(up);
        counts.swap(upcounts);
    }
    objs[1] = node(level, 0, level.size(), pages);
    std::string file = vfuzz::ClassicPdf(objs, "/Root 1 0 R");
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(file.data(), 1, file.size(), f);
    fclose(f);
    return path;
}

// Opens the file and looks up every page in order; the pages found.
long LookUpAll(const std::string &path)
{
    pdc_core *pdc = pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr, "Vellox", "9", "9.0.5");
    wex_context *volatile ctx = nullptr;
    volatile long found = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        ctx = wex_new(pdc);
        pdc_file *f = pdc_fopen(pdc, path.c_str(), nullptr, nullptr, 0, PDC_FILE_BINARY);
        if (f == nullptr)
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        wex_open_source(ctx, f, nullptr, wex_repair_none);
        for (int n = 1; wex_find_page(ctx, n) != nullptr; ++n)
            ++found;
    }
    if (pdc_catch_intern(pdc))
    {
        fprintf(stderr, "%s: error %d: %s\n", path.c_str(), pdc_get_errnum(pdc), pdc_get_errmsg(pdc));
        found = -1;
    }
    wex_delete(ctx);
    pdc_delete_core(pdc);
    return found;
}

void BM_PageTree(benchmark::State &state)
{
    int pages = (int)state.range(0), fanout = (int)state.range(1);
    std::string path = TreeFile(pages, fanout);
    for (auto _ : state)
    {
        long found = LookUpAll(path);
        if (found != pages)
            state.SkipWithError("pages missing");
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * pages);
    state.SetLabel(fanout == 0 ? "flat" : "balanced");
}

} // namespace

BENCHMARK(BM_PageTree)
    ->Args({4000, 0})
    ->Args({4000, 32})
    ->Args({40000, 0})
    ->Args({40000, 32})
    ->Unit(benchmark::kMillisecond);
