// Fitting a textflow: pages of 10 pt justified text fitted box after box, against showing
// the same lines with PDF_show_xy, and one long word split line after line. Time and memory
// must grow linearly with the text.
//
//     bench_textflow_fit                         the Google Benchmark cases
//     bench_textflow_fit --fit PAGES OUT.pdf     one fit run, a plain client with default options
//                                                and alignment=justify
//     bench_textflow_fit --fit-left PAGES OUT.pdf
//                                                the same with every default (left aligned)
//     bench_textflow_fit --lines PAGES OUT.txt   the same fit, collecting every line's text
//                                                baseline and justifying word spacing into
//                                                OUT.txt (not measured)
//     bench_textflow_fit --show LINES OUT.pdf    the collected lines with PDF_show_xy
//     bench_textflow_fit --show-justified LINES OUT.pdf
//                                                the same with each line's word spacing
//
// compare_textflow.sh runs --fit, --fit-left and both shows under callgrind and prints the
// ratios of instructions; --lines only prepares the input of --show. Kerning stays on, the
// default, on both sides.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "vellox.h"

namespace
{

const double kLeft = 50, kBottom = 50, kRight = 545, kTop = 792, kLeading = 12;

std::string Text(int pages)
{
    static const char *const words[] = {"Lorem",   "ipsum",  "dolor",   "sit",    "amet,",
                                        "consectetur", "adipiscing", "elit,", "sed", "do",
                                        "eiusmod", "tempor", "incididunt", "ut",  "labore",
                                        "et",      "dolore", "magna",   "aliqua."};
    std::string s;
    // about 62 lines of 95 characters a page
    size_t want = (size_t)pages * 62 * 95;
    for (size_t i = 0; s.size() < want; ++i)
    {
        s += words[i % 19];
        s += i % 97 == 96 ? "\n" : " ";
    }
    return s;
}

// Fits the text into one box a page; returns the pages written. With `lines` the text of
// every line, its baseline and the word spacing that justifies it (0 for the last line of a
// paragraph) are collected. Without `justify` the lines keep the default alignment (left): the
// same lines, each with its natural word spacing.
int FitPages(PDF *p, int pages, std::vector<std::string> *lines, std::vector<double> *ys,
             std::vector<double> *spacings, bool justify = true)
{
    std::string text = Text(pages);
    int f = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    std::string opts = "font=" + std::to_string(f) + " fontsize=10 leading=12";
    if (justify)
        opts += " alignment=justify";
    int tf = PDF_create_textflow(p, text.data(), (int)text.size(), opts.c_str());
    int n = 0;
    size_t pos = 0; // where the next collected line starts in the text
    for (;;)
    {
        PDF_begin_page_ext(p, 595, 842, "");
        const char *r = PDF_fit_textflow(p, tf, kLeft, kBottom, kRight, kTop, "");
        ++n;
        if (lines != nullptr)
        {
            std::string all = PDF_get_string(p, (int)PDF_info_textflow(p, tf, "fittext"), "");
            size_t start = 0;
            double y = kTop - kLeading;
            while (start <= all.size())
            {
                size_t end = all.find('\n', start);
                if (end == std::string::npos)
                    end = all.size();
                std::string l = all.substr(start, end - start);
                // a line that ends where its paragraph ends keeps its natural spacing
                size_t at = text.find(l, pos);
                double ws = 0;
                if (at != std::string::npos)
                {
                    pos = at + l.size();
                    while (pos < text.size() && text[pos] == ' ')
                        ++pos;
                    size_t spaces = (size_t)std::count(l.begin(), l.end(), ' ');
                    bool last = pos >= text.size() || text[pos] == '\n';
                    if (!last && spaces > 0)
                        ws = (kRight - kLeft - PDF_stringwidth(p, l.c_str(), f, 10)) / (double)spaces;
                }
                lines->push_back(l);
                ys->push_back(y);
                spacings->push_back(ws);
                y -= kLeading;
                start = end + 1;
            }
            lines->push_back("\f");
            ys->push_back(0);
            spacings->push_back(0);
        }
        PDF_end_page_ext(p, "");
        if (strcmp(r, "_boxfull") != 0 || n > 100000)
            break;
    }
    PDF_delete_textflow(p, tf);
    return n;
}

// Shows the collected lines; with `justify` each line takes its collected word spacing, so
// the page content has the same form as the fitted text's (TJ arrays of justified lines).
void ShowLines(PDF *p, const std::vector<std::string> &lines, const std::vector<double> &ys,
               const std::vector<double> &spacings, bool justify)
{
    double ws = 0;
    int f = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    PDF_begin_page_ext(p, 595, 842, "");
    PDF_setfont(p, f, 10);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i] == "\f")
        {
            PDF_end_page_ext(p, "");
            if (i + 1 < lines.size())
            {
                // text state belongs to a page: each page sets it again, as the fit does
                PDF_begin_page_ext(p, 595, 842, "");
                PDF_setfont(p, f, 10);
                ws = 0;
            }
            continue;
        }
        if (justify && spacings[i] != ws)
        {
            ws = spacings[i];
            char opt[64];
            snprintf(opt, sizeof opt, "wordspacing=%.4f", ws);
            PDF_set_text_option(p, opt);
        }
        PDF_show_xy(p, lines[i].c_str(), kLeft, ys[i]);
    }
}

// Fits a word of n characters (with an inline option list after every `runs` of them when
// runs > 0) into a box a page until all of it is placed; returns the boxes. Each line must
// measure only what it can take.
int FitWord(PDF *p, int n, const char *opts, int runs)
{
    std::string word;
    word.reserve((size_t)n + 64);
    for (int i = 0; i < n; ++i)
    {
        if (runs > 0 && i > 0 && i % runs == 0)
            word += i % (2 * runs) == 0 ? "<fillcolor=red>" : "<fillcolor=black>";
        word += (char)('a' + i % 26);
    }
    int f = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    std::string o = "font=" + std::to_string(f) + " fontsize=10 " + opts;
    int tf = PDF_create_textflow(p, word.data(), (int)word.size(), o.c_str());
    int boxes = 0;
    for (;;)
    {
        PDF_begin_page_ext(p, 595, 842, "");
        const char *r = PDF_fit_textflow(p, tf, kLeft, kBottom, kRight, kTop, "");
        PDF_end_page_ext(p, "");
        ++boxes;
        if (strcmp(r, "_boxfull") != 0)
            break;
    }
    PDF_delete_textflow(p, tf);
    return boxes;
}

// Runs `fit` on a new document with the benchmark's argument.
template <typename F> void Run(benchmark::State &state, F &&fit)
{
    int n = (int)state.range(0);
    for (auto _ : state)
    {
        PDF *p = PDF_new();
        PDF_begin_document(p, "", 0, "");
        benchmark::DoNotOptimize(fit(p, n));
        PDF_end_document(p, "");
        PDF_delete(p);
    }
    state.SetComplexityN(n);
}

void BM_FitPages(benchmark::State &state)
{
    Run(state, [](PDF *p, int n) { return FitPages(p, n, nullptr, nullptr, nullptr); });
}
BENCHMARK(BM_FitPages)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Complexity();

// One long word: in one font (plain sums), kerned (the general measuring), in runs.
void BM_LongWord(benchmark::State &state)
{
    Run(state, [](PDF *p, int n) { return FitWord(p, n, "kerning=false", 0); });
}
void BM_LongWordKerned(benchmark::State &state)
{
    Run(state, [](PDF *p, int n) { return FitWord(p, n, "kerning=true", 0); });
}
void BM_LongWordInRuns(benchmark::State &state)
{
    Run(state, [](PDF *p, int n) { return FitWord(p, n, "kerning=false", 1000); });
}
BENCHMARK(BM_LongWord)->Arg(20000)->Arg(160000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_LongWordKerned)->Arg(20000)->Arg(160000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_LongWordInRuns)->Arg(20000)->Arg(160000)->Arg(640000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    bool left = argc == 4 && strcmp(argv[1], "--fit-left") == 0;
    if (argc == 4 && (strcmp(argv[1], "--fit") == 0 || left))
    {
        PDF *p = PDF_new();
        PDF_begin_document(p, argv[3], 0, "");
        FitPages(p, atoi(argv[2]), nullptr, nullptr, nullptr, !left);
        PDF_end_document(p, "");
        PDF_delete(p);
        return 0;
    }
    if (argc == 4 && strcmp(argv[1], "--lines") == 0)
    {
        PDF *p = PDF_new();
        PDF_begin_document(p, "", 0, "");
        std::vector<std::string> lines;
        std::vector<double> ys, spacings;
        FitPages(p, atoi(argv[2]), &lines, &ys, &spacings);
        PDF_end_document(p, "");
        PDF_delete(p);
        std::ofstream out(argv[3]);
        for (size_t i = 0; i < lines.size(); ++i)
            out << ys[i] << '\t' << spacings[i] << '\t' << lines[i] << '\n';
        return 0;
    }
    bool justified = argc == 4 && strcmp(argv[1], "--show-justified") == 0;
    if (argc == 4 && (strcmp(argv[1], "--show") == 0 || justified))
    {
        std::vector<std::string> lines;
        std::vector<double> ys, spacings;
        std::ifstream in(argv[2]);
        std::string line;
        while (std::getline(in, line))
        {
            size_t tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
            ys.push_back(atof(line.substr(0, tab).c_str()));
            spacings.push_back(atof(line.substr(tab + 1, tab2 - tab - 1).c_str()));
            lines.push_back(line.substr(tab2 + 1));
        }
        PDF *p = PDF_new();
        PDF_begin_document(p, argv[3], 0, "");
        ShowLines(p, lines, ys, spacings, justified);
        PDF_end_document(p, "");
        PDF_delete(p);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
