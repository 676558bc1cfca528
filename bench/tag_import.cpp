// Structure import: opening a tagged source reads its whole tree once, and placing its page
// makes the items; both stay linear in the number of elements and references, for wide
// kid arrays (direct arrays included) as for many elements.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "vellox.h"

namespace
{

// The file of numbered objects (1 0 obj ...) with its cross-reference table.
std::string Pdf(const std::vector<std::string> &objs)
{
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
    return Pdf(objs);
}

// Each iteration: a tagged document into which pages 1 to `pages` of `src` are opened and
// placed with their structure, each on a page of its own.
void ImportPages(benchmark::State &state, const std::string &src, int pages)
{
    for (auto _ : state)
    {
        PDF *p = PDF_new();
        PDF_TRY(p)
        {
            PDF_begin_document(p, "", 0, "tagged=true");
            PDF_create_lorv(p, "source.pdf", 0, src.data(), src.size(), "");
            int top = PDF_begin_item(p, "Document", "");
            int doc = PDF_open_wex_document(p, "source.pdf", 0, "");
            for (int i = 1; i <= pages; ++i)
            {
                int pg = PDF_open_wex_page(p, doc, i, "");
                PDF_begin_page_ext(p, 300, 300, "");
                PDF_fit_wex_page(p, pg, 0, 0, "");
                PDF_end_page_ext(p, "");
                PDF_close_wex_page(p, pg);
            }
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
}

void Import(benchmark::State &state, bool wide)
{
    const int n = (int)state.range(0);
    ImportPages(state, Source(n, wide), 1);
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

// A source shaped as LibreOffice writes it: a catalog /Lang, one `holder` element (Document
// or Sect) whose direct /K array holds every paragraph of every page, three paragraphs a
// page, each of a custom type the role map sends to P.
std::string OfficeSource(int pages, const std::string &holder = "Document")
{
    const int per = 3;
    const int first = 6 + 2 * pages; // the Document element, then the paragraphs
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R /Lang (en-GB) /StructTreeRoot 3 0 R "
        "/MarkInfo << /Marked true >> >>",
        "",
        "<< /Type /StructTreeRoot /K [" + std::to_string(first) + " 0 R] /RoleMap << "
        "/Standard /P /Heading /H /Text_20_body /P >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Font << /F1 4 0 R >> >>"};
    std::string kids, paras;
    for (int pg = 0; pg < pages; ++pg)
    {
        std::string content;
        for (int i = 0; i < per; ++i)
            content += "/P <</MCID " + std::to_string(i) + ">> BDC BT /F1 10 Tf 20 " +
                       std::to_string(200 - 20 * i) + " Td (Paragraph) Tj ET EMC\n";
        objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources 5 0 R "
                       "/Contents " +
                       std::to_string(7 + 2 * pg) + " 0 R /StructParents " + std::to_string(pg) +
                       " >>");
        objs.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                       content + "endstream");
    }
    std::string pagekids;
    for (int pg = 0; pg < pages; ++pg)
        pagekids += std::to_string(6 + 2 * pg) + " 0 R ";
    objs[1] = "<< /Type /Pages /Kids [" + pagekids + "] /Count " + std::to_string(pages) + " >>";
    for (int pg = 0; pg < pages; ++pg)
        for (int i = 0; i < per; ++i)
            kids += std::to_string(first + 1 + pg * per + i) + " 0 R ";
    objs.push_back("<< /Type /StructElem /S /" + holder + " /P 3 0 R /K [" + kids + "] >>");
    for (int pg = 0; pg < pages; ++pg)
        for (int i = 0; i < per; ++i)
            objs.push_back("<< /Type /StructElem /S /" +
                           std::string(i == 0 ? "Heading" : "Text_20_body") + " /P " +
                           std::to_string(first) + " 0 R /Pg " + std::to_string(6 + 2 * pg) +
                           " 0 R /K [" + std::to_string(i) + "] >>");
    return Pdf(objs);
}

// Every page of an office-shaped source opened and placed with its structure; the time of
// a page should not grow with the source (items per second stay flat).
void BM_ImportOfficePages(benchmark::State &state)
{
    const int pages = (int)state.range(0);
    ImportPages(state, OfficeSource(pages), pages);
    state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_ImportOfficePages)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Opening a tagged source whose role map has n entries (n/2 of them chains of two steps)
// and placing its one page.
void BM_ImportRoleMap(benchmark::State &state)
{
    const int n = (int)state.range(0);
    std::string map;
    for (int i = 0; i < n; ++i)
        map += "/Role" + std::to_string(i) + (i % 2 == 0 ? " /Role" + std::to_string(i + 1) : " /P") +
               " ";
    std::string content = "/P <</MCID 0>> BDC EMC\n";
    std::string src = Pdf({"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                               content + "endstream",
                           "<< /Type /StructTreeRoot /K 6 0 R /RoleMap << " + map + ">> >>",
                           "<< /S /Role0 /Pg 3 0 R /K 0 >>"});
    ImportPages(state, src, 1);
    state.SetComplexityN(n);
}
BENCHMARK(BM_ImportRoleMap)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// One P holding MCID 0 whose /A array holds n attribute dictionaries (a direct array of
// indirect dictionaries, as table writers give a cell its owners): opening and placing
// the page should cost in proportion to n.
void BM_ImportAttributeArray(benchmark::State &state)
{
    const int n = (int)state.range(0);
    std::string content = "/P <</MCID 0>> BDC EMC\n";
    std::string arr;
    for (int i = 0; i < n; ++i)
        arr += std::to_string(7 + i) + " 0 R ";
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /StructTreeRoot /K 6 0 R >>",
        "<< /S /P /Pg 3 0 R /A [" + arr + "] /K 0 >>"};
    for (int i = 0; i < n; ++i)
        objs.push_back("<< /O /Layout /SpaceBefore " + std::to_string(i) + " >>");
    ImportPages(state, Pdf(objs), 1);
    state.SetComplexityN(n);
}
BENCHMARK(BM_ImportAttributeArray)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The same with one Sect element around the whole document, as LibreOffice writes a
// section: the Sect lies on every page, so each page's walk must see only its own kids.
void BM_ImportSectionPages(benchmark::State &state)
{
    const int pages = (int)state.range(0);
    ImportPages(state, OfficeSource(pages, "Sect"), pages);
    state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_ImportSectionPages)->Arg(30)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
