// Colour tests: one-page documents drawn through the C API, their page content and objects
// read back from the file qpdf has checked.
#ifndef VELLOX_TESTS_COLOR_TEST_UTIL_H
#define VELLOX_TESTS_COLOR_TEST_UTIL_H

#include <stdio.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "../document/doc_test_util.h"

namespace vtest
{

// The content of page 1 as qpdf --qdf writes it (uncompressed), its sections joined.
inline std::string PageContent(const std::string &path)
{
    std::string qdf = QdfText(path);
    std::string content;
    size_t at = qdf.find("%% Contents for page 1");
    if (at == std::string::npos)
        return "<no content>";
    for (; at != std::string::npos; at = qdf.find("%% Contents for page 1", at + 1))
    {
        size_t s = qdf.find("stream\n", at);
        size_t e = qdf.find("endstream", s);
        if (s == std::string::npos || e == std::string::npos)
            return "<no stream>";
        std::string section = qdf.substr(s + 7, e - s - 7);
        // qpdf ends every stream in a newline, so an empty stream reads as one
        if (section != "\n")
            content += section;
    }
    return content;
}

// The text of object `n` of an uncompressed file without object streams.
inline std::string RawObject(const std::string &raw, int n)
{
    std::string head = "\n" + std::to_string(n) + " 0 obj\n";
    size_t s = raw.find(head);
    if (s == std::string::npos)
        return "";
    s += head.size();
    size_t e = raw.find("\nendobj", s);
    if (e > s && raw[e - 1] == '\n')
        --e;
    return raw.substr(s, e - s);
}

struct Rgb
{
    int r, g, b;
};

// Reads the pixel (x, y) of a binary PPM file; {-1, -1, -1} when it cannot.
inline Rgb PpmPixel(const std::string &path, int x, int y)
{
    std::string data = ReadFile(path);
    int w = 0, h = 0, max = 0, used = 0;
    if (sscanf(data.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255 || x >= w ||
        y >= h)
        return {-1, -1, -1};
    size_t at = (size_t) used + 1 + ((size_t) y * (size_t) w + (size_t) x) * 3;
    if (at + 3 > data.size())
        return {-1, -1, -1};
    const unsigned char *px = reinterpret_cast<const unsigned char *>(data.data()) + at;
    return {px[0], px[1], px[2]};
}

// Renders page 1 at 72 dpi with pdftoppm and with mutool draw; the two PPM paths.
inline std::vector<std::string> RenderBoth(const std::string &pdf)
{
    std::string out;
    std::string a = pdf + ".poppler", b = pdf + ".mupdf.ppm";
    EXPECT_EQ(0, RunCommand("pdftoppm -r 72 -singlefile -f 1 -l 1 " +
                                       ShellQuote(pdf) + " " + ShellQuote(a),
                                   &out))
        << out;
    EXPECT_EQ(0, RunCommand("mutool draw -q -r 72 -o " + ShellQuote(b) + " " +
                                       ShellQuote(pdf) + " 1",
                                   &out))
        << out;
    return {a + ".ppm", b};
}

inline bool Near(Rgb got, Rgb want, int tolerance)
{
    return abs(got.r - want.r) <= tolerance && abs(got.g - want.g) <= tolerance &&
           abs(got.b - want.b) <= tolerance;
}

struct ColorTest : DocTest
{
    // Streams are written uncompressed, so that objects can be read from the file itself.
    void SetUp() override
    {
        setenv("VELLOXCOMPRESS", "0", 1);
        DocTest::SetUp();
    }
    void TearDown() override
    {
        DocTest::TearDown();
        unsetenv("VELLOXCOMPRESS");
    }

    std::string last_path;

    // One A4 page drawn by `draw`; the file must pass qpdf --check. Returns its path.
    std::string DrawPage(const std::string &name, const std::function<void()> &draw,
                         const std::string &docopts = "", const std::string &pageopts = "")
    {
        last_path = Path(name + ".pdf");
        EXPECT_EQ(1, PDF_begin_document(p, last_path.c_str(), 0, docopts.c_str()));
        PDF_begin_page_ext(p, 595, 842, pageopts.c_str());
        draw();
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(last_path);
        return last_path;
    }

    // The error number and message of `draw` run on a page of a new document; the object is
    // renewed afterwards.
    int PageErrnum(const std::function<void()> &draw, std::string *msg,
                   const std::string &docopts = "")
    {
        return Errnum(
            [&]
            {
                PDF_begin_document(p, "", 0, docopts.c_str());
                PDF_begin_page_ext(p, 595, 842, "");
                draw();
                PDF_end_page_ext(p, "");
                PDF_end_document(p, "");
            },
            msg);
    }
};

} // namespace vtest

#endif
