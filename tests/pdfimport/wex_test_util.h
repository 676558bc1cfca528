// Source documents for the wex calls: written by our own writer, rewritten by qpdf and
// mutool, and the calls' results or error numbers seen from a client.
#ifndef VELLOX_TESTS_WEX_TEST_UTIL_H
#define VELLOX_TESTS_WEX_TEST_UTIL_H

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "support/pdf_check.h"
#include "vellox.h"

namespace wtest
{

// A document of `pages` pages of text and vector art; `pageopts` for PDF_begin_page_ext
// (default A4), `docopts` for PDF_begin_document.
inline std::string WriteSource(const std::string &name, int pages, const char *docopts = "",
                               const char *pageopts = "width=a4.width height=a4.height")
{
    std::string path = vtest::TempPath(name);
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        PDF_set_option(p, "textformat=utf8");
        PDF_set_option(p, "FontOutline={DejaVuSans /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}");
        EXPECT_EQ(PDF_begin_document(p, path.c_str(), 0, docopts), 1) << PDF_get_errmsg(p);
        for (int page = 0; page < pages; ++page)
        {
            PDF_begin_page_ext(p, 0, 0, pageopts);
            int font = PDF_load_font(p, "DejaVuSans", 0, "unicode", "embedding");
            PDF_setfont(p, font, 14);
            PDF_setcolor(p, "fill", "rgb", 0.8, 0.1, 0.1, 0);
            PDF_rect(p, 40, 40, 120, 60 + 10 * page);
            PDF_fill(p);
            PDF_setcolor(p, "fill", "gray", 0, 0, 0, 0);
            std::string text = "Page " + std::to_string(page + 1) + " of the import source";
            PDF_show_xy(p, text.c_str(), 50, 300);
            PDF_setlinewidth(p, 3);
            PDF_moveto(p, 30, 30);
            PDF_lineto(p, 250, 400);
            PDF_stroke(p);
            PDF_end_page_ext(p, "");
        }
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        ADD_FAILURE() << PDF_get_errmsg(p);
    }
    PDF_delete(p);
    return path;
}

// A hand-made file: the header line, objects numbered from 1 and a classic cross-reference
// table; `trailer` holds the trailer entries besides /Size.
inline std::string HandPdf(const std::string &version, const std::vector<std::string> &objects,
                           const std::string &trailer)
{
    std::string body = "%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offs;
    for (const std::string &o : objects)
    {
        offs.push_back(body.size());
        body += std::to_string(offs.size()) + " 0 obj\n" + o + "\nendobj\n";
    }
    size_t xref = body.size();
    body += "xref\n0 " + std::to_string(offs.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offs)
    {
        char line[32];
        snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        body += line;
    }
    return body + "trailer\n<< /Size " + std::to_string(offs.size() + 1) + " " + trailer +
           " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

// Runs a shell command; fails the test when it fails.
inline void Run(const std::string &cmd)
{
    std::string out;
    EXPECT_EQ(vtest::RunCommand(cmd, &out), 0) << cmd << "\n" << out;
}

// The handle PDF_open_wex_document returns, or minus the error number it raised.
inline int OpenWex(PDF *p, const std::string &path, const std::string &opts)
{
    volatile int h = -1;
    PDF_TRY(p)
    {
        h = PDF_open_wex_document(p, path.c_str(), 0, opts.c_str());
    }
    PDF_CATCH(p)
    {
        return -PDF_get_errnum(p);
    }
    return h;
}

} // namespace wtest

#endif
