// Library objects in parallel threads: each thread writes documents of its own with text
// lines, a textflow, a table, an SVG graphic, an imported page and fills of its Blocks, all
// at the same time, so that state one object shares with another shows up as a race (the
// ThreadSanitizer build runs this test) or as a broken file.
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "support/pdf_check.h"
#include "vellox.h"

// glibc's time zone set-up runs under a lock of its own, which ThreadSanitizer does not
// see: its first run in two threads is no race.
extern "C" const char *__tsan_default_suppressions()
{
    return "race:tzset_internal\n";
}

namespace
{

const char *const kSvg = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
                         "<rect width='40' height='20' fill='#3060c0'/>"
                         "<circle cx='10' cy='10' r='6' fill='#f0c020'/></svg>";

// One document on object `p`; the error message of a failure, empty when it was written.
std::string WriteDocument(PDF *p, const std::string &path, int n)
{
    const std::string blocks = std::string(VELLOX_FIXTURES) + "/blocks/valid-text-block.pdf";
    std::string error;
    PDF_TRY(p)
    {
        if (PDF_begin_document(p, path.c_str(), 0, "") == -1)
        {
            PDF_EXIT_TRY(p);
            return PDF_get_errmsg(p);
        }
        PDF_create_lorv(p, "art.svg", 0, kSvg, strlen(kSvg), "");
        PDF_begin_page_ext(p, 300, 300, "");
        int font = PDF_load_font(p, "Helvetica", 0, "unicode", "");
        std::string line = "fontsize=10 font=" + std::to_string(font);
        PDF_fit_textline(p, ("Document " + std::to_string(n)).c_str(), 0, 20, 280, line.c_str());

        // the imported page and its Block, as a text line and as a textflow
        int doc = PDF_open_wex_document(p, blocks.c_str(), 0, "");
        int page = PDF_open_wex_page(p, doc, 1, "");
        PDF_fit_wex_page(p, page, 0, 0, "scale=0.5");
        if (PDF_fill_textblock(p, page, "b1", "Dear reader", 0, "errorpolicy=exception") != 1 ||
            PDF_fill_textblock(p, page, "b1", "", 0, "textflow=true fontsize=8") != 1)
            error = std::string("fill: ") + PDF_get_errmsg(p);
        PDF_close_wex_page(p, page);
        PDF_close_wex_document(p, doc);

        int tf = PDF_create_textflow(p,
                                     "A textflow that wraps over several lines in its box, "
                                     "with words long enough to break.",
                                     0, "fontname=Helvetica encoding=unicode fontsize=9");
        PDF_fit_textflow(p, tf, 160, 160, 290, 270, "");
        PDF_delete_textflow(p, tf);

        int table = -1;
        for (int row = 1; row <= 3; ++row)
            for (int col = 1; col <= 2; ++col)
                table = PDF_add_table_cell(
                    p, table, col, row, ("cell " + std::to_string(row * 10 + col)).c_str(), 0,
                    ("fittextline={" + line + "} margin=2").c_str());
        PDF_fit_table(p, table, 20, 20, 150, 120, "stroke={{line=other}}");
        PDF_delete_table(p, table, "");

        int g = PDF_load_graphics(p, "auto", "art.svg", 0, "");
        PDF_fit_graphics(p, g, 180, 40, "boxsize={80 40} fitmethod=meet");
        PDF_close_graphics(p, g);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        PDF_delete_lorv(p, "art.svg", 0);
    }
    PDF_CATCH(p)
    {
        error = std::to_string(PDF_get_errnum(p)) + " in " + PDF_get_apiname(p) + ": " +
                PDF_get_errmsg(p);
    }
    return error;
}

TEST(Threads, ObjectsInParallelWriteSoundDocuments)
{
    constexpr int kThreads = 4, kDocuments = 2;
    std::vector<std::string> errors(kThreads * kDocuments), paths;
    // the test's directory is made once, before the threads
    for (int n = 0; n < kThreads * kDocuments; ++n)
        paths.push_back(vtest::TempPath("doc" + std::to_string(n) + ".pdf"));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &errors, &paths] {
            // each object makes its first fills, loads and imports together with the others
            PDF *p = PDF_new();
            if (p != nullptr)
                PDF_set_option(p, "textformat=utf8");
            for (int d = 0; d < kDocuments; ++d)
            {
                int n = t * kDocuments + d;
                errors[n] = p != nullptr ? WriteDocument(p, paths[n], n) : "no object";
            }
            PDF_delete(p);
        });
    for (std::thread &t : threads)
        t.join();
    for (int n = 0; n < kThreads * kDocuments; ++n)
    {
        SCOPED_TRACE(n);
        EXPECT_EQ("", errors[n]);
        EXPECT_QPDF_OK(paths[n]);
        std::string text = vtest::PdfToText(paths[n]);
        EXPECT_NE(std::string::npos, text.find("Document " + std::to_string(n))) << text;
        EXPECT_NE(std::string::npos, text.find("Dear reader")) << text;
        EXPECT_NE(std::string::npos, text.find("cell 32")) << text;
    }
}

} // namespace
