// Structure import: opening a tagged source reads its whole tree once, and placing its page
// makes the items; both stay linear in the number of elements and references, for wide
// kid arrays (direct arrays included) as for many elements.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "vellox.h"

namespace
{

// A one-page tagged source of n P elements, each with one MCID, under one Sect whose /K is
// a direct array (wide = the elements' MCIDs all in one P's direct /K array instead).
std::string Source(int n, bool wide)
{
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R /MarkInfo << /Marked true >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R >>", "",
        "<< /Type /StructTreeRoot /K 6 0 R >>"};
    std::string content, kids;
    for (int i = 0; i < n; ++i)
    {
        content += "/P <</MCID " + std::to_string(i) + ">> BDC EMC\n";
        kids += wide ? std::to_string(i) + " " : std::to_string(7 + i) + " 0 R ";
    }
    objs[3] =
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream";
    objs.push_back(wide ? "<< /S /P /Pg 3 0 R /K [" + kids + "] >>"
                        : "<< /S /Sect /K [" + kids + "] >>");
    for (int i = 0; !wide && i < n; ++i)
        objs.push_back("<< /S /P /Pg 3 0 R /K " + std::to_string(i) + " >>");
    std::string out = "%PDF-1.7\n";
    std::vector<size_t> offs;
    for (size_t i = 0; i < objs.size(); ++i)
    {
        offs.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
    char line[32];
    for (size_t o : offs)
    {
        snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

void Import(benchmark::State &state, bool wide)
{
    const int n = (int)state.range(0);
    std::string src = Source(n, wide);
    for (auto _ : state)
    {
        PDF *p = PDF_new();
        PDF_TRY(p)
        {
            PDF_begin_document(p, "", 0, "tagged=true");
            PDF_create_lorv(p, "source.pdf", 0, src.data(), src.size(), "");
            int top = PDF_begin_item(p, "Document", "");
            int doc = PDF_open_wex_document(p, "source.pdf", 0, "");
            int pg = PDF_open_wex_page(p, doc, 1, "");
            PDF_begin_page_ext(p, 300, 300, "");
            PDF_fit_wex_page(p, pg, 0, 0, "");
            PDF_end_page_ext(p, "");
            PDF_close_wex_document(p, doc);
            PDF_end_item(p, top);
            PDF_end_document(p, "");
        }
        PDF_CATCH(p)
        {
            state.SkipWithError(PDF_get_errmsg(p));
        }
        PDF_delete(p);
    }
    state.SetComplexityN(n);
}

void BM_ImportManyElements(benchmark::State &state)
{
    Import(state, false);
}
void BM_ImportWideKidArray(benchmark::State &state)
{
    Import(state, true);
}
BENCHMARK(BM_ImportManyElements)->RangeMultiplier(4)->Range(256, 16384)->Complexity(benchmark::oN);
BENCHMARK(BM_ImportWideKidArray)->RangeMultiplier(4)->Range(256, 16384)->Complexity(benchmark::oN);

} // namespace
