// The object query on generated source documents: the resource scan of many pages that share
// many fonts and images (one document-wide entry per object, found by location), the
// elements of a long array read in order, and every entry of a large name tree.
#include <benchmark/benchmark.h>

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/pdc_core.h"
#include "korb/korb.h"
#include "pdfread/pdp_reader.h"
#include "../fuzz/korb_fuzzdoc.h"

namespace
{

// Pages drawing `fonts` shared fonts and images each; an array of `elems` numbers; a name
// tree of `names` entries in leaves of 64.
std::string Source(int pages, int fonts, int elems, int names)
{
    // Object n is stored at o[n - 1], so right after a push o.size() is the number of the object
    // just added. Slots 0 and 1 are held for the catalog and the page tree root, whose text needs
    // numbers known only at the end; that is why first is 3.
    std::vector<std::string> o = {"", ""};
    std::string res = "<< /Font <<";
    int first = 3;
    for (int i = 0; i < fonts; ++i)
    {
        o.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /F" + std::to_string(i) + " >>");
        res += " /F" + std::to_string(i) + " " + std::to_string(first + i) + " 0 R";
    }
    res += " >> /XObject <<";
    for (int i = 0; i < fonts; ++i)
    {
        o.push_back("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8"
                    " /ColorSpace /DeviceGray /Length 1 >>\nstream\nx\nendstream");
        // Images follow the fonts directly in the numbering. With fonts = 50 the fonts are objects
        // 3 to 52 and the images 53 to 102, so the pushes must stay in this order.
        res += " /I" + std::to_string(i) + " " + std::to_string(first + fonts + i) + " 0 R";
    }
    res += " >> >>";
    o.push_back(res);
    int resnum = (int)o.size();
    std::string content;
    for (int i = 0; i < fonts; ++i)
        content += "BT /F" + std::to_string(i) + " 9 Tf (x) Tj ET /I" + std::to_string(i) + " Do\n";
    o.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    int contents = (int)o.size();
    std::string kids;
    for (int p = 0; p < pages; ++p)
    {
        // Each page refers to the same resource dictionary and the same content stream, so the
        // file grows with pages plus fonts, while the page-to-font pairs grow with their product.
        o.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources " + std::to_string(resnum) +
                    " 0 R /Contents " + std::to_string(contents) + " 0 R >>");
        kids += std::to_string(o.size()) + " 0 R ";
    }
    std::string arr = "[";
    for (int i = 0; i < elems; ++i)
        arr += std::to_string(i) + " ";
    o.push_back(arr + "]");
    int arrnum = (int)o.size();
    std::string leaves;
    // The last leaf takes the remainder: 1000 names make 15 leaves of 64 and one of 40.
    for (int i = 0; i < names; i += 64)
    {
        std::string leaf = "<< /Names [";
        for (int j = i; j < i + 64 && j < names; ++j)
        {
            char key[16];
            snprintf(key, sizeof key, "(k%08d) %d ", j, j);
            leaf += key;
        }
        o.push_back(leaf + "] >>");
        leaves += std::to_string(o.size()) + " 0 R ";
    }
    o.push_back("<< /Kids [" + leaves + "] >>");
    // The node with the leaves was pushed last, so o.size() is still its number here; a push in
    // between would send /Dests to the wrong object.
    o[0] = "<< /Type /Catalog /Pages 2 0 R /A " + std::to_string(arrnum) + " 0 R /Names << /Dests " +
           std::to_string(o.size()) + " 0 R >> >>";
    o[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return vfuzz::ClassicPdf(o, "/Root 1 0 R");
}

// Opens the bytes and runs `ask` on a fresh context; false after an error.
template <typename Ask> bool Query(const std::string &bytes, Ask ask)
{
    pdc_core *pdc = pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr, "Vellox", "9", "9.0.5");
    vfuzz::MemFile mem{&bytes, 0};
    // Both pointers and ok change after setjmp and are read after a possible longjmp; without
    // volatile their values would then be indeterminate.
    wex_context *volatile ctx = nullptr;
    wex_korb *volatile k = nullptr;
    volatile bool ok = true;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        ctx = wex_new(pdc);
        wex_open_source_callback(ctx, &mem, (int64_t)bytes.size(), vfuzz::MemFileRead, vfuzz::MemFileSeek,
                                 nullptr, wex_repair_none);
        k = wex_korb_new(pdc);
        wex_korb_attach_source(k, ctx);
        // An error inside ask leaves by longjmp, which runs no destructors, so the callbacks
        // passed in keep only plain numbers on their stack.
        ask(k);
    }
    if (pdc_catch_intern(pdc))
    {
        fprintf(stderr, "error %d: %s\n", pdc_get_errnum(pdc), pdc_get_errmsg(pdc));
        ok = false;
    }
    // Reached on success and on error alike. The query object goes before the context attached to
    // it, and the core goes last because both were created on it. After an early error either
    // pointer can still be null.
    wex_korb_delete(k);
    wex_delete(ctx);
    pdc_tmlist_cleanup(pdc);
    pdc_delete_core(pdc);
    return ok;
}

void BM_ResourceScan(benchmark::State &state)
{
    // Built once outside the timed loop. Each iteration still opens the document, queries it and
    // tears it down, so nothing found in one pass is reused by the next.
    std::string bytes = Source(200, (int)state.range(0), 10, 10);
    for (auto _ : state)
        Query(bytes, [](wex_korb *k) { benchmark::DoNotOptimize(korb_getnum(k, "length:fonts")); });
    state.SetLabel(std::to_string(state.range(0)) + " fonts and images on each of 200 pages");
}
BENCHMARK(BM_ResourceScan)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_ArrayInOrder(benchmark::State &state)
{
    int n = (int)state.range(0);
    std::string bytes = Source(1, 1, n, 10);
    for (auto _ : state)
        Query(bytes, [n](wex_korb *k) {
            // The array's number is looked up once, so the loop addresses it directly and does not
            // resolve /Root/A per element. With one page, font and image it is object 8.
            int a = (int)korb_getnum(k, "objectid:/Root/A");
            double sum = 0;
            // Were each lookup to walk from the first element, ten times the elements would cost
            // about a hundred times as much; the two sizes registered below would show it.
            for (int i = 0; i < n; ++i)
                sum += korb_getnum(k, "objects[%d][%d]", a, i);
            benchmark::DoNotOptimize(sum);
        });
}
BENCHMARK(BM_ArrayInOrder)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_NameTree(benchmark::State &state)
{
    int n = (int)state.range(0);
    std::string bytes = Source(1, 1, 10, n);
    for (auto _ : state)
        Query(bytes, [n](wex_korb *k) {
            double sum = 0;
            // Entries are asked for by position across the leaves: index 100 is entry 36 of the
            // second leaf, since the first holds 64.
            for (int i = 0; i < n; ++i)
                sum += korb_getnum(k, "names/Dests[%d]", i);
            benchmark::DoNotOptimize(sum);
        });
}
BENCHMARK(BM_NameTree)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
