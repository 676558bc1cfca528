// Reading SVG documents of paths and groups: time per input byte at three sizes (linear
// growth), peak memory against the file size, and xmllint --noout on the same 20 MB file;
// a document that is mostly one image in a data URL, and one styled by a large style sheet.
//
//     bench_svg_parse                   the benchmarks
//     bench_svg_parse --make FILE [MB] [paths|image|styled]
//                                       writes the document (20 MB of paths by default; the
//                                       image one holds one attribute of 3/4 of the size,
//                                       the styled one 9 000 rules over elements of MB)
//     bench_svg_parse --parse FILE      one parse of FILE, its peak memory against its size
//                                       (for callgrind beside xmllint, compare_svg.sh)
#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_alloc.h"
#include "core/pdc_core.h"
#include "options/pdc_file.h"
#include "svg/svg_parser.h"

namespace
{

void Handler(void *, int, const char *) {}

// Groups of styled paths, nested a few levels, until `bytes` are reached.
std::string Document(size_t bytes)
{
    std::string s = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/"
                    "xlink' width='800' height='600' viewBox='0 0 800 600'>\n";
    for (int i = 0; s.size() < bytes; ++i)
    {
        s += "<g id='g" + std::to_string(i) + "' transform='translate(" + std::to_string(i % 97) +
             " 3)' style='fill:#3465a4;stroke:#204a87;stroke-width:2'><g opacity='0.5'>\n";
        // coordinates as editors write them: a few decimals, relative commands
        for (int k = 0; k < 8; ++k)
            s += "<path d='m 10.5625," + std::to_string(k) +
                 ".1875 c 0.5,-1.25 2.03125,-3.5 4.40625,-3.5 2.375,0 3.90625,2.25 4.40625,3.5 "
                 "l 1.21875,2.96875 h -10.03125 z' fill-rule='evenodd'/>\n";
        s += "<use xlink:href='#g" + std::to_string(i / 2) + "'/><text x='1' y='2'>label " +
             std::to_string(i) + "</text></g></g>\n";
    }
    return s + "</svg>\n";
}

// One image whose PNG bytes (base64) make three quarters of `bytes`, among a few paths.
std::string ImageDocument(size_t bytes)
{
    std::string s = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/"
                    "xlink' width='800' height='600'>\n";
    const char b64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t payload = bytes / 4 * 3;
    s += "<image width='800' height='600' xlink:href='data:image/png;base64,";
    uint32_t x = 12345;
    for (size_t i = 0; i < payload; ++i)
    {
        x = x * 1103515245u + 12345u;
        s += b64[(x >> 16) & 63];
    }
    s += "'/>\n";
    while (s.size() < bytes)
        s += "<path d='m 10.5,3.25 c 0.5,-1.25 2,-3.5 4.4,-3.5 z' fill='#3465a4'/>\n";
    return s + "</svg>\n";
}

// 9 000 rules (ids, classes, element names, descendant selectors) over groups of elements
// that carry ids and classes, until `bytes` are reached.
std::string StyledDocument(size_t bytes)
{
    std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='800' height='600'><style>\n";
    for (int i = 0; i < 9000; ++i)
    {
        std::string n = std::to_string(i);
        switch (i % 4)
        {
        case 0: s += "#e" + n + "{fill:#204a87}\n"; break;
        case 1: s += ".c" + n + "{stroke:#3465a4;stroke-width:2}\n"; break;
        case 2: s += "g .c" + n + "{opacity:0.5}\n"; break;
        default: s += (i % 8 == 3 ? "rect.k" : "circle.k") + n + "{fill:red}\n"; break;
        }
    }
    s += "</style>\n";
    for (int i = 0; s.size() < bytes; ++i)
    {
        std::string n = std::to_string(i % 9000), m = std::to_string((i * 7) % 9000);
        s += "<g class='c" + m + "'><rect id='e" + std::to_string(i) + "' class='c" + n + " k" +
             m + "' width='4' height='4'/><circle class='c" + m + "' r='2'/></g>\n";
    }
    return s + "</svg>\n";
}

std::string MakeDocument(const char *kind, size_t bytes)
{
    if (strcmp(kind, "image") == 0)
        return ImageDocument(bytes);
    if (strcmp(kind, "styled") == 0)
        return StyledDocument(bytes);
    return Document(bytes);
}

// Reads the document from `doc`, or from the file of that name with `from_file`, as a
// graphic's file is read.
void Parse(const std::string &doc, bool from_file = false)
{
    pdc_core *pdc = pdc_new_core(Handler, Counter::Alloc<void>, Counter::Realloc<void>,
                                 Counter::Free<void>, nullptr, "Vellox", "9", "9.0.5");
    svg_parser *volatile sp = nullptr;
    pdc_file *volatile fp = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        sp = svg_parser_new(pdc, 0, "bench.svg", nullptr);
        fp = from_file ? pdc_fopen(pdc, doc.c_str(), nullptr, nullptr, 0, PDC_FILE_READ)
                       : pdc_fopen(pdc, "bench.svg", nullptr, (const pdc_byte *)doc.data(),
                                   doc.size(), PDC_FILE_READ);
        svg_parse(sp, fp, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    if (pdc_catch_intern(pdc))
        fprintf(stderr, "svg_parse: %s\n", pdc_get_errmsg(pdc));
    pdc_fclose(fp);
    svg_parser_delete(sp);
    pdc_tmlist_cleanup(pdc);
    pdc_delete_core(pdc);
}

void BM_SvgParse(benchmark::State &state)
{
    std::string doc = Document((size_t)state.range(0) << 20);
    Counter::peak = Counter::live = 0;
    for (auto _ : state)
        Parse(doc);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)doc.size());
    state.counters["peak_over_file"] = (double)Counter::peak / (double)doc.size();
}
BENCHMARK(BM_SvgParse)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// One long attribute: 6.7 MB holding 5 MB of base64, and twice that (linear growth).
void BM_SvgParseImage(benchmark::State &state)
{
    std::string doc = ImageDocument((size_t)state.range(0) * 6700 * 1024 / 10);
    for (auto _ : state)
        Parse(doc);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)doc.size());
}
BENCHMARK(BM_SvgParseImage)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// 9 000 rules over 1 and 2 MB of styled elements (about 20 000 and 40 000 elements).
void BM_SvgParseStyled(benchmark::State &state)
{
    std::string doc = StyledDocument((size_t)state.range(0) << 20);
    for (auto _ : state)
        Parse(doc);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)doc.size());
}
BENCHMARK(BM_SvgParseStyled)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 20 MB file through xmllint --noout, for the ratio to our parse time.
void BM_XmllintNoout(benchmark::State &state)
{
    std::string doc = Document((size_t)20 << 20);
    char path[] = "/tmp/vellox-bench-svg-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0 || write(fd, doc.data(), doc.size()) != (ssize_t)doc.size())
    {
        state.SkipWithError("cannot write the document");
        return;
    }
    close(fd);
    std::string cmd = std::string("xmllint --noout ") + path;
    for (auto _ : state)
        if (system(cmd.c_str()) != 0)
            state.SkipWithError("xmllint failed");
    unlink(path);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)doc.size());
}
BENCHMARK(BM_XmllintNoout)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && strcmp(argv[1], "--make") == 0)
    {
        double mb = argc >= 4 ? atof(argv[3]) : 20;
        std::ofstream(argv[2], std::ios::binary)
            << MakeDocument(argc >= 5 ? argv[4] : "paths", (size_t)(mb * 1048576));
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "--parse") == 0)
    {
        // the file read by the library, as xmllint reads it itself
        struct stat st;
        size_t size = stat(argv[2], &st) == 0 ? (size_t)st.st_size : 0;
        Counter::peak = Counter::live = 0;
        Parse(argv[2], true);
        printf("%zu bytes, peak %zu bytes (%.3f of the file)\n", size, (size_t)Counter::peak,
               (double)Counter::peak / (double)size);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
