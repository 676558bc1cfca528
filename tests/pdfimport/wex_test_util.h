// Source documents for the wex calls: written by our own writer, rewritten by qpdf and
// mutool, and the calls' results or error numbers seen from a client.
#ifndef VELLOX_TESTS_WEX_TEST_UTIL_H
#define VELLOX_TESTS_WEX_TEST_UTIL_H

#include <gtest/gtest.h>

#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

#include "../pdfread/reader_test_util.h"
#include "support/pdf_check.h"
#include "vellox.h"

namespace wtest
{

// A document of `pages` pages of text and vector art; `pageopts` for PDF_begin_page_ext
// (default A4; `firstpageopts` for the first page when given), `docopts` for
// PDF_begin_document.
inline std::string WriteSource(const std::string &name, int pages, const char *docopts = "",
                               const char *pageopts = "width=a4.width height=a4.height",
                               const char *firstpageopts = nullptr)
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
            PDF_begin_page_ext(p, 0, 0,
                               page == 0 && firstpageopts != nullptr ? firstpageopts : pageopts);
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

// Writes `bytes` to the test file `name`; its path.
inline std::string WriteBytes(const std::string &name, const std::string &bytes)
{
    std::string path = vtest::TempPath(name);
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
}

// A hand-made file of the object bodies `objs` (numbered from 1) with a cross-reference
// table; `trailer` goes into the trailer dictionary besides /Size.
inline std::string WriteObjects(const std::string &name, const std::string &version,
                                const std::vector<std::string> &objs, const std::string &trailer)
{
    return WriteBytes(name, rtest::Classic(objs, trailer, "", version));
}

// A metadata stream object whose description holds `props` of namespace `ns` (prefix `pre`).
inline std::string Metadata(const std::string &pre, const std::string &ns, const std::string &props)
{
    const std::string xmp =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:" + pre + "=\"" + ns + "\">" + props +
        "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
    return "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xmp.size()) +
           " >>\nstream\n" + xmp + "\nendstream";
}

// Places page 1 of `src` at the origin of a page of `w` x `h` in a new document at `out`,
// opened with `pageopts` (and what `prepare` returns) and placed with `fitopts`; "" when
// it worked, else "errnum message". The source is opened with `openopts`.
inline std::string PlaceOne(const std::string &src, const std::string &out,
                            const std::string &docopts, const std::string &pageopts,
                            const std::string &fitopts, double w = 300, double h = 200,
                            const std::function<std::string(PDF *)> &prepare = nullptr,
                            const std::string &openopts = "")
{
    PDF *p = PDF_new();
    std::string err;
    // strings live outside the try block: a raise skips destructors inside it
    std::string opts = "errorpolicy=exception " + pageopts;
    PDF_TRY(p)
    {
        PDF_begin_document(p, out.c_str(), 0, docopts.c_str());
        PDF_set_option(p, "compress=0");
        if (prepare)
            opts += " " + prepare(p);
        int doc = PDF_open_wex_document(p, src.c_str(), 0, openopts.c_str());
        PDF_begin_page_ext(p, w, h, "");
        int pg = PDF_open_wex_page(p, doc, 1, opts.c_str());
        PDF_fit_wex_page(p, pg, 50, 50, fitopts.c_str());
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        err = std::to_string(PDF_get_errnum(p)) + " " + PDF_get_errmsg(p);
    }
    PDF_delete(p);
    return err;
}

// A hand-made file with the binary comment line after the header, as the body text.
inline std::string HandPdf(const std::string &version, const std::vector<std::string> &objects,
                           const std::string &trailer)
{
    return rtest::Classic(objects, trailer, "", version + "\n%\xE2\xE3\xCF\xD3");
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
