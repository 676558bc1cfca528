// Pixel comparisons of placed SVG graphics: the page rendered by poppler (pdftoppm) and by
// MuPDF (mutool draw) against rsvg-convert's picture of the same SVG file, and the content
// stream of the page read back through qpdf's QDF view.
#ifndef VELLOX_TESTS_VG_SHAPES_PIXELS_H
#define VELLOX_TESTS_VG_SHAPES_PIXELS_H

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../graphics/gfx_test_util.h"
#include "vg_support.h"
#include "vecgra/pdf_svg_ctx.h"

namespace vtest
{

// Channel c of pixel (x, y) of a picture.
inline int Px(const Image &im, int x, int y, int c)
{
    return static_cast<unsigned char>(im.rgb[(static_cast<size_t>(y) * im.width + x) * 3 + c]);
}

// A picture read from a PPM file; empty (width 0) when it cannot be read.
inline Image LoadPpm(const std::string &file)
{
    Image im;
    if (!ReadPpm(file, &im))
        return Image();
    return im;
}

// Page 1 of `pdf` at `dpi`, by poppler (mutool false) or by MuPDF (mutool true).
inline Image PdfPixels(const std::string &pdf, int dpi, bool mutool)
{
    std::string out, ppm = pdf + (mutool ? ".m.ppm" : ".p.ppm");
    std::string cmd =
        mutool ? "mutool draw -q -c rgb -r " + std::to_string(dpi) + " -o " + ShellQuote(ppm) +
                     " " + ShellQuote(pdf) + " 1"
               : "pdftoppm -r " + std::to_string(dpi) + " -singlefile " + ShellQuote(pdf) + " " +
                     ShellQuote(pdf + ".p");
    if (RunCommand(cmd, &out) != 0)
        return Image();
    return LoadPpm(ppm);
}

// rsvg-convert's picture of `svg` at w x h pixels over white (0 x 0: at the size it gives
// the file); its files go to `stem` and the PNG and PPM suffixes (in the test's directory).
inline Image RsvgPixels(const std::string &svg, int w, int h, const std::string &stem)
{
    std::string out, png = stem + ".rsvg.png", ppm = stem + ".rsvg.ppm";
    std::string size =
        w > 0 ? " -w " + std::to_string(w) + " -h " + std::to_string(h) : std::string();
    if (RunCommand("rsvg-convert -b white" + size + " -o " + ShellQuote(png) + " " +
                       ShellQuote(svg),
                   &out) != 0 ||
        RunCommand("/usr/bin/convert " + ShellQuote(png) +
                       " -background white -alpha remove -alpha off -depth 8 " + ShellQuote(ppm),
                   &out) != 0)
        return Image();
    return LoadPpm(ppm);
}

// Share of the pixels (0 to 1) whose largest channel difference exceeds `tolerance`, 1 when
// the sizes differ. Edges drawn with other anti-aliasing differ by less than about half the
// colour step, so the tolerance keeps them out while a wrong shape or colour counts.
inline double DifferentShare(const Image &a, const Image &b, int tolerance = 80)
{
    if (a.width == 0 || a.width != b.width || a.height != b.height)
        return 1.0;
    long bad = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
        {
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d = std::max(d, std::abs(Px(a, x, y, c) - Px(b, x, y, c)));
            bad += d > tolerance;
        }
    return static_cast<double>(bad) / (static_cast<double>(a.width) * a.height);
}

// All content streams of page 1 in a QDF text, joined: a placement may open a stream of its
// own.
inline std::string PageContents(const std::string &qdf)
{
    std::string all;
    const std::string mark = "%% Contents for page 1\n";
    for (size_t pos = qdf.find(mark); pos != std::string::npos; pos = qdf.find(mark, pos + 1))
    {
        size_t start = qdf.find("stream\n", pos);
        size_t end = qdf.find("endstream", start);
        if (start == std::string::npos || end == std::string::npos)
            break;
        all += qdf.substr(start + 7, end - start - 7);
    }
    return all;
}

// Share of the pixels (0 to 1) that are not white: a comparison of two empty pictures
// proves nothing.
inline double InkShare(const Image &a)
{
    long ink = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            ink += Px(a, x, y, 0) < 200 || Px(a, x, y, 1) < 200 || Px(a, x, y, 2) < 200;
    return a.width == 0 ? 0 : static_cast<double>(ink) / (static_cast<double>(a.width) * a.height);
}

// Places SVG files on pages of their own size and reads back what the page holds.
struct VgPlaceTest : DocTest
{
    std::string pdf; // the last document written

    // An SVG file of the test's own holding `text`.
    std::string SvgFile(const std::string &name, const std::string &text)
    {
        return WriteTemp(TestName() + "." + name, text.data(), text.size());
    }

    std::string TestName()
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string(info->test_suite_name()) + "." + info->name();
    }

    // Writes a document of one w x h page with the graphic of `svg` (loaded with
    // `loadopts`) placed at (0, 0): the error number (0 on success, the document then passed
    // qpdf --check) and its message; `content` receives the page's content stream.
    int Place(const std::string &svg, double w, double h, const std::string &loadopts,
              std::string *content = nullptr, std::string *msg = nullptr,
              const std::string &fitopts = "")
    {
        pdf = TempPath(TestName() + "." + std::to_string(++placed) + ".pdf");
        std::string opts = loadopts, fit = fitopts;
        int errnum = VTEST_PDF_ERRNUM(p, {
            PDF_begin_document(p, pdf.c_str(), 0, "");
            PDF_begin_page_ext(p, w, h, "");
            int g = PDF_load_graphics(p, "auto", svg.c_str(), 0, opts.c_str());
            if (g >= 0)
                PDF_fit_graphics(p, g, 0, 0, fit.c_str());
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
        if (msg != nullptr)
            *msg = PDF_get_errmsg(p);
        if (errnum != 0)
        {
            PDF_delete(p);
            p = env.New();
            return errnum;
        }
        EXPECT_QPDF_OK(pdf);
        if (content != nullptr)
            *content = PageContents(QdfText(pdf));
        return 0;
    }

    // An icon fitted into a page of 96 x 96.
    int PlaceFitted(const std::string &svg, std::string *msg)
    {
        return Place(svg, 96, 96, "", nullptr, msg, "boxsize={96 96} fitmethod=meet");
    }

    // What the shapes of one placed SVG text write (an outer svg element of w x h is wrapped
    // round `body`): the page's content after the clip of the outermost viewport.
    std::string Content(const std::string &body, double w = 200, double h = 100,
                        const std::string &loadopts = "")
    {
        std::string svg = SvgFile(std::to_string(placed + 1) + ".svg",
                                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                                      Num(w) + "\" height=\"" + Num(h) + "\">" + body +
                                      "</svg>");
        std::string content, msg;
        EXPECT_EQ(0, Place(svg, w, h, loadopts, &content, &msg)) << msg;
        return AfterViewportClip(content);
    }

    static std::string AfterViewportClip(const std::string &content)
    {
        size_t clip = content.find("W n\n");
        return clip == std::string::npos ? content : content.substr(clip + 4);
    }

    static std::string Num(double v)
    {
        char buf[32];
        snprintf(buf, sizeof buf, "%g", v);
        return buf;
    }

    int placed = 0;
};

// The operators of a content stream in order (the last word of each line).
inline std::vector<std::string> Operators(const std::string &content)
{
    std::vector<std::string> ops;
    for (const std::string &line : Lines(content))
        if (!line.empty())
            ops.push_back(line.substr(line.find_last_of(' ') + 1));
    return ops;
}

// How many times operator `op` occurs in a content stream.
inline int OpCount(const std::string &content, const std::string &op)
{
    std::vector<std::string> ops = Operators(content);
    return static_cast<int>(std::count(ops.begin(), ops.end(), op));
}

} // namespace vtest

#endif
