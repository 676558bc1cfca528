// Drawing tests: a one-page document written through the C API, checked by qpdf, and the
// page's content stream read back uncompressed from qpdf's QDF form.
#ifndef VELLOX_TESTS_GFX_TEST_UTIL_H
#define VELLOX_TESTS_GFX_TEST_UTIL_H

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>

#include <functional>
#include <vector>
#include <string>

#include "../document/doc_test_util.h"
#include "graphics/pdf_gstate.h"

namespace vtest
{

// The content stream of page `page` in a QDF text, "" when there is none.
inline std::string PageContent(const std::string &qdf, int page = 1)
{
    size_t pos = qdf.find("%% Contents for page " + std::to_string(page) + "\n");
    if (pos == std::string::npos)
        return "";
    pos = qdf.find("stream\n", pos);
    size_t end = qdf.find("endstream", pos);
    if (pos == std::string::npos || end == std::string::npos)
        return "";
    pos += 7;
    std::string content = qdf.substr(pos, end - pos);
    return content == "\n" ? "" : content; // qpdf writes an empty stream as one newline
}

// The body of object `id` in a QDF text (between "obj\n" and "endobj").
inline std::string QdfObject(const std::string &qdf, int id)
{
    size_t pos = qdf.find("\n" + std::to_string(id) + " 0 obj\n");
    if (pos == std::string::npos)
        return "";
    pos = qdf.find('\n', pos + 1) + 1;
    size_t end = qdf.find("endobj", pos);
    return qdf.substr(pos, end - pos);
}

// One row of an operator table: calls on a fresh page (with page options), the exact
// content they write.
struct OpCase
{
    const char *name;
    const char *page_opts;
    std::function<void(PDF *)> calls;
    const char *content; // null: only that the page is written
};

// One row of an error table: calls on a fresh page of a document with `doc_opts`, the error
// number (0: none) and the exact message (null: not compared).
struct ErrCase
{
    const char *name;
    const char *doc_opts;
    std::function<void(PDF *)> calls;
    int errnum;
    const char *msg;
};

struct GfxTest : DocTest
{
    std::string path;
    std::string qdf;

    // Writes one 595 x 842 page with `page_opts`, drawn by `draw`, and returns its content
    // stream (everything after `prefix` when the page begins with it). `setup` runs in
    // document scope before the page.
    std::string Draw(const std::function<void()> &draw, const std::string &page_opts = "",
                     const std::string &doc_opts = "",
                     const std::function<void()> &setup = nullptr)
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = Path(std::string(info->test_suite_name()) + "." + info->name() + ".pdf");
        int errnum = VTEST_PDF_ERRNUM(p, {
            PDF_begin_document(p, path.c_str(), 0, doc_opts.c_str());
            // the pages of a tagged document belong to a root item
            bool tagged = doc_opts.find("tagged=true") != std::string::npos;
            if (tagged)
                PDF_begin_item(p, "Document", "");
            if (setup)
                setup();
            PDF_begin_page_ext(p, 595, 842, page_opts.c_str());
            draw();
            PDF_end_page_ext(p, "");
            if (tagged)
                PDF_end_item(p, 0);
            PDF_end_document(p, "");
        });
        EXPECT_EQ(0, errnum) << PDF_get_errmsg(p);
        if (errnum != 0)
            return "<error>";
        EXPECT_QPDF_OK(path);
        qdf = QdfText(path);
        return PageContent(qdf);
    }

    template <size_t N> void CheckOps(const OpCase (&cases)[N])
    {
        for (const OpCase &c : cases)
        {
            SCOPED_TRACE(c.name);
            std::string content = Draw([&] { c.calls(p); }, c.page_opts);
            if (c.content != nullptr)
            {
                EXPECT_EQ(c.content, content);
            }
        }
    }

    template <size_t N> void CheckErrors(const ErrCase (&cases)[N])
    {
        for (const ErrCase &c : cases)
        {
            SCOPED_TRACE(c.name);
            std::string msg;
            EXPECT_EQ(c.errnum, DrawError([&] { c.calls(p); }, &msg, "", c.doc_opts)) << msg;
            if (c.msg != nullptr)
            {
                EXPECT_EQ(c.msg, msg);
            }
        }
    }

    // The error raised by `draw` on a fresh page, its message into *msg; the object is
    // renewed afterwards.
    int DrawError(const std::function<void()> &draw, std::string *msg = nullptr,
                  const std::string &page_opts = "", const std::string &doc_opts = "")
    {
        return Errnum(
            [&] {
                PDF_begin_document(p, "", 0, doc_opts.c_str());
                PDF_begin_page_ext(p, 595, 842, page_opts.c_str());
                draw();
                PDF_end_page_ext(p, "");
                PDF_end_document(p, "");
            },
            msg);
    }
};

// One row of a refusal table: `calls` on a fresh page under errorpolicy=return, where the
// call named `api` refuses its own value with `errnum` and `msg`. A call that answers -1
// (`raises` false) costs only itself: the page and the document end and pass qpdf.
struct RefusalCase
{
    const char *name;
    std::function<int(PDF *)> calls; // the result of the refusing call (void ones: 0)
    bool raises;
    int errnum;
    const char *api;
    const char *msg; // null: not compared
};

// One row of a clamp table: `draw` on a fresh page hands the writer a value that only a
// combination of sound values (a spacing over a font scale) takes beyond what PDF holds.
struct ClampCase
{
    const char *name;
    std::function<void(PDF *)> draw;
};

struct RefusalTest : GfxTest
{
    template <size_t N> void CheckRefusals(const RefusalCase (&cases)[N])
    {
        int n = 0;
        for (const RefusalCase &c : cases)
        {
            SCOPED_TRACE(c.name);
            path =
                Path(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                     "-" + std::to_string(n++) + ".pdf");
            int result = 0, errnum = 0;
            std::string api, msg;
            int raised = VTEST_PDF_ERRNUM(p, {
                PDF_set_option(p, "errorpolicy=return");
                PDF_begin_document(p, path.c_str(), 0, "");
                PDF_begin_page_ext(p, 595, 842, "");
                result = c.calls(p);
                errnum = PDF_get_errnum(p);
                api = PDF_get_apiname(p);
                msg = PDF_get_errmsg(p);
                PDF_end_page_ext(p, "");
                PDF_end_document(p, "");
            });
            EXPECT_EQ(c.raises, raised != 0) << PDF_get_errmsg(p);
            if (raised != 0)
            {
                errnum = raised;
                api = PDF_get_apiname(p);
                msg = PDF_get_errmsg(p);
                PDF_delete(p);
                p = env.New();
            }
            else
            {
                EXPECT_EQ(-1, result);
                EXPECT_QPDF_OK(path);
            }
            EXPECT_EQ(c.errnum, errnum) << msg;
            EXPECT_EQ(c.api, api);
            if (c.msg != nullptr)
            {
                EXPECT_EQ(c.msg, msg);
            }
        }
    }

    // Each row's drawing is written, the value its combination took out of range as the
    // limit `written` (one page, checked by qpdf), and the log holds `warning`.
    template <size_t N> void CheckClamped(const ClampCase (&cases)[N], const char *written,
                                          const char *warning)
    {
        for (const ClampCase &c : cases)
        {
            SCOPED_TRACE(c.name);
            std::string content;
            std::string warnings = Warnings([&] { content = Draw([&] { c.draw(p); }); });
            EXPECT_NE(std::string::npos, content.find(written)) << content;
            EXPECT_NE(std::string::npos, warnings.find(warning)) << warnings;
            // the text before the clamped move is on the page
            EXPECT_EQ(0u, PdfToText(path).find('a')) << PdfToText(path);
        }
    }

    int logs = 0;

    // What the library object logs as warnings while `body` runs.
    std::string Warnings(const std::function<void()> &body)
    {
        // one file per call: the rows of a table keep theirs apart
        std::string log =
            Path(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "-warnings-" + std::to_string(logs++) + ".log");
        remove(log.c_str());
        PDF_set_option(p, ("logging={filename={" + log + "} classes={warning=1}}").c_str());
        body();
        PDF_set_option(p, "logging={disable}");
        return ReadFile(log);
    }
};

// Runs `draw` on one top-down page of a document written to `path` under the document
// allocation sweep (see AllocationSweep). Returns the number of runs.
inline long SweepAllocations(const std::string &path, const std::function<void(PDF *)> &draw,
                             long limit = 8000)
{
    return AllocationSweep(path, limit, [&](PDF *p) {
        return VTEST_PDF_ERRNUM(p, {
            if (PDF_begin_document(p, path.c_str(), 0, "removefragments") == -1)
            {
                int recorded = PDF_get_errnum(p);
                pdf_exit_try(p);
                return recorded;
            }
            PDF_begin_page_ext(p, 595, 842, "topdown");
            draw(p);
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
    });
}

struct Image
{
    int width = 0, height = 0;
    std::string rgb; // width * height * 3 bytes, rows from the top
};

// Reads a binary PPM (P6, maxval 255).
inline bool ReadPpm(const std::string &path, Image *img)
{
    std::string data = ReadFile(path);
    size_t pos = 0;
    auto token = [&]() {
        while (pos < data.size() && (isspace((unsigned char) data[pos]) || data[pos] == '#'))
        {
            if (data[pos] == '#')
                pos = data.find('\n', pos);
            else
                ++pos;
        }
        size_t start = pos;
        while (pos < data.size() && !isspace((unsigned char) data[pos]))
            ++pos;
        return data.substr(start, pos - start);
    };
    if (token() != "P6")
        return false;
    img->width = atoi(token().c_str());
    img->height = atoi(token().c_str());
    if (token() != "255")
        return false;
    ++pos;
    img->rgb = data.substr(pos);
    return img->rgb.size() == (size_t) img->width * img->height * 3;
}

// The colour at (x, y) in PDF coordinates of a 72 dpi rendering.
inline std::string Pixel(const Image &img, int x, int y)
{
    int row = img.height - 1 - y;
    size_t i = ((size_t) row * img.width + x) * 3;
    char buf[16];
    snprintf(buf, sizeof buf, "%d %d %d", (unsigned char) img.rgb[i], (unsigned char) img.rgb[i + 1],
             (unsigned char) img.rgb[i + 2]);
    return buf;
}

// Renders page 1 of `pdf` at 72 dpi with pdftoppm and with mutool into files starting with
// `stem`; their names go to *files. False (with a test failure) when a renderer fails.
inline bool RenderWithBoth(const std::string &pdf, const std::string &stem,
                           std::vector<std::string> *files)
{
    std::string out;
    std::string poppler = stem + "-poppler", mupdf = stem + "-mupdf.ppm";
    if (RunCommand("pdftoppm -r 72 -singlefile " + ShellQuote(pdf) + " " + ShellQuote(poppler),
                   &out) != 0)
    {
        ADD_FAILURE() << out;
        return false;
    }
    if (RunCommand("mutool draw -q -r 72 -o " + ShellQuote(mupdf) + " " + ShellQuote(pdf) + " 1",
                   &out) != 0)
    {
        ADD_FAILURE() << out;
        return false;
    }
    *files = {poppler + ".ppm", mupdf};
    return true;
}

// A value of the current graphics state by its get_value key.
inline double GstateValue(PDF *p, const char *key)
{
    return pdf_get_gstate_value(p, pdf_get_gstate_key(key));
}

} // namespace vtest

#endif
