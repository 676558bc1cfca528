// Image tests: documents with raw and CCITT images drawn through the C API, their image
// dictionaries read from the file and their pages read back by independent tools.
#ifndef VELLOX_TESTS_IMAGE_TEST_UTIL_H
#define VELLOX_TESTS_IMAGE_TEST_UTIL_H

#include <stdlib.h>

#include <algorithm>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "../color/color_test_util.h"

namespace vtest
{

// The dictionaries of the image XObjects of a file without object streams, in file order,
// as they stand in the file.
inline std::vector<std::string> ImageDicts(const std::string &path)
{
    std::string raw = ReadFile(path);
    std::vector<std::string> dicts;
    for (size_t at = raw.find(" 0 obj\n<<"); at != std::string::npos;
         at = raw.find(" 0 obj\n<<", at + 1))
    {
        size_t s = at + 7;
        size_t e = raw.find("\nendobj", s);
        size_t st = raw.find("stream", s);
        if (st != std::string::npos && st < e)
            e = st;
        std::string d = raw.substr(s, e - s);
        if (d.find("/Subtype/Image") != std::string::npos)
            dicts.push_back(d);
    }
    return dicts;
}

// Lines of `pdfimages -list` after its two header lines.
inline std::vector<std::string> ImageList(const std::string &path)
{
    std::string out = ToolOutput("pdfimages -list", path);
    std::vector<std::string> lines;
    size_t pos = 0;
    for (int n = 0; pos < out.size(); ++n)
    {
        size_t e = out.find('\n', pos);
        if (e == std::string::npos)
            e = out.size();
        if (n >= 2)
            lines.push_back(out.substr(pos, e - pos));
        pos = e + 1;
    }
    return lines;
}

// The words of one line.
inline std::vector<std::string> Words(const std::string &line)
{
    std::vector<std::string> w;
    size_t pos = 0;
    while ((pos = line.find_first_not_of(' ', pos)) != std::string::npos)
    {
        size_t e = line.find(' ', pos);
        w.push_back(line.substr(pos, e - pos));
        pos = e;
    }
    return w;
}

// A file of the given bytes in the test directory.
inline std::string DataFile(const std::string &name, const std::string &bytes)
{
    return WriteTemp(name, bytes.data(), bytes.size());
}

// The pixels of a binary PGM file, row by row, with its size; empty when it is none.
inline std::vector<unsigned char> ReadPgm(const std::string &file, int *w, int *h)
{
    std::string pgm = ReadFile(file);
    int maxval = 0, consumed = 0;
    if (sscanf(pgm.c_str(), "P5 %d %d %d%n", w, h, &maxval, &consumed) != 3)
        return {};
    size_t start = static_cast<size_t>(consumed) + 1;
    if (pgm.size() < start + static_cast<size_t>(*w) * static_cast<size_t>(*h))
        return {};
    return std::vector<unsigned char>(pgm.begin() + static_cast<long>(start), pgm.end());
}

// Gray pixels of page 1 rendered at `dpi` by poppler (pdftoppm) and by MuPDF (mutool draw).
inline std::vector<unsigned char> GrayPixels(const std::string &pdf, int dpi, int *w, int *h)
{
    std::string out;
    if (RunCommand("pdftoppm -gray -r " + std::to_string(dpi) + " -singlefile " + ShellQuote(pdf) +
                       " " + ShellQuote(pdf + ".r"),
                   &out) != 0)
        return {};
    return ReadPgm(pdf + ".r.pgm", w, h);
}

inline std::vector<unsigned char> GrayPixelsMutool(const std::string &pdf, int dpi, int *w, int *h)
{
    std::string out;
    if (RunCommand("mutool draw -q -c gray -r " + std::to_string(dpi) + " -o " +
                       ShellQuote(pdf + ".m.pgm") + " " + ShellQuote(pdf) + " 1",
                   &out) != 0)
        return {};
    return ReadPgm(pdf + ".m.pgm", w, h);
}

// Largest difference between poppler's rendering of page 1 at 288 dpi (read at each
// pixel's centre) and ImageMagick's decoding of `source` (after `imopts`) over white, for a
// page of w x h units with the image drawn at one unit a pixel; -1 when a tool failed.
inline int WorstRgbDifference(const std::string &pdf, const std::string &source, int w, int h,
                              const std::string &imopts = "")
{
    std::string out;
    if (RunCommand("pdftoppm -r 288 -singlefile " + ShellQuote(pdf) + " " + ShellQuote(pdf + ".r"),
                   &out) != 0)
        return -1;
    if (RunCommand("/usr/bin/convert " + ShellQuote(source) + " " + imopts +
                       " -background white -alpha remove -alpha off -colorspace sRGB -depth 8 " +
                       ShellQuote("rgb:" + pdf + ".im"),
                   &out) != 0)
        return -1;
    std::string r = ReadFile(pdf + ".r.ppm"), m = ReadFile(pdf + ".im");
    std::string head = "P6\n" + std::to_string(4 * w) + " " + std::to_string(4 * h) + "\n255\n";
    if (r.compare(0, head.size(), head) != 0 || m.size() != static_cast<size_t>(w * h * 3))
        return -1;
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
            {
                int a = static_cast<unsigned char>(
                    r[head.size() + ((4 * y + 2) * 4 * w + 4 * x + 2) * 3 + c]);
                int b = static_cast<unsigned char>(m[(y * w + x) * 3 + c]);
                worst = std::max(worst, std::abs(a - b));
            }
    return worst;
}

struct ImageTest : ColorTest
{
    // An image loaded by the test; -1 on failure. A load may raise: no argument is a
    // temporary std::string, whose destructor the error would skip (file is a named one).
    int Load(const char *type, const std::string &file, const char *opts)
    {
        return PDF_load_image(p, type, file.c_str(), 0, opts);
    }

    // Writes `pdf`: a page of w x h units with the image of `path` (loaded as `type` with
    // `opts`) drawn at one unit per pixel, in a document of `docopts`; the file must pass
    // qpdf --check. The load's handle, -1 when it failed (the page is written all the same).
    int FitPage(const std::string &pdf, const char *type, const std::string &path,
                const std::string &opts, const std::string &docopts, int w, int h)
    {
        EXPECT_EQ(1, PDF_begin_document(p, pdf.c_str(), 0, docopts.c_str()));
        PDF_begin_page_ext(p, w, h, "");
        const char *o = Keep(opts);
        int im = Load(type, path, o);
        EXPECT_GE(im, 0) << path << ": " << PDF_get_errmsg(p);
        if (im >= 0)
            PDF_fit_image(p, im, 0, 0,
                          Keep("boxsize={" + std::to_string(w) + " " + std::to_string(h) +
                               "} fitmethod=entire"));
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(pdf);
        return im;
    }

    // A text kept by the fixture until the test ends; build it in a statement of its own
    // before a call that may raise.
    const char *Keep(std::string s)
    {
        kept.push_back(std::move(s));
        return kept.back().c_str();
    }
    std::deque<std::string> kept;
};

} // namespace vtest

#endif
