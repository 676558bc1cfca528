// Placing SVG graphics with the paint servers in the renderer's tables, and comparing their
// pictures with rsvg-convert's.
#ifndef VELLOX_TESTS_VG_GRADIENT_SUPPORT_H
#define VELLOX_TESTS_VG_GRADIENT_SUPPORT_H

#include <string>

#include "vg_shapes_pixels.h"
#include "vecgra/pdf_svg_paintsrv.h"

namespace vtest
{

// The renderer's tables with the paint servers added.
inline const pdf_svg_dispatch *ServerDispatch()
{
    static pdf_svg_dispatch d = []
    {
        pdf_svg_dispatch t = pdf_svg_dispatch_table;
        pdf_svg_add_paintsrv_processors(&t);
        return t;
    }();
    return &d;
}

struct VgServerTest : VgPlaceTest
{
    // One w x h page with the graphic of `svg` at (0, 0): the error number (0: the document
    // passed qpdf --check) and its message in `msg`.
    int PlaceServed(const std::string &svg, double w, double h, const std::string &loadopts,
                    std::string *msg = nullptr)
    {
        pdf = TempPath(TestName() + ".s" + std::to_string(++placed) + ".pdf");
        int errnum = VTEST_PDF_ERRNUM(p, {
            PDF_begin_document(p, pdf.c_str(), 0, "");
            PDF_begin_page_ext(p, w, h, "");
            int g = PDF_load_graphics(p, "auto", svg.c_str(), 0, loadopts.c_str());
            if (g >= 0)
            {
                pdf_get_vecgra(p, g)->context->dispatch = ServerDispatch();
                PDF_fit_graphics(p, g, 0, 0, "");
            }
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
        if (msg != nullptr)
            *msg = PDF_get_errmsg(p);
        if (errnum == 0)
            EXPECT_QPDF_OK(pdf);
        else
        {
            PDF_delete(p);
            p = env.New();
        }
        return errnum;
    }

    // An SVG of w x h around `body`, placed: the QDF text of the document (empty on error).
    std::string QdfOf(const std::string &body, double w = 200, double h = 100,
                      const std::string &loadopts = "")
    {
        std::string svg = SvgFile("b" + std::to_string(placed + 1) + ".svg",
                                  "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                  "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" +
                                      Num(w) + "\" height=\"" + Num(h) + "\">" + body + "</svg>");
        std::string msg;
        int errnum = PlaceServed(svg, w, h, loadopts, &msg);
        EXPECT_EQ(0, errnum) << msg;
        return errnum == 0 ? QdfText(pdf) : std::string();
    }

    // The error number of placing a 200 x 100 graphic of `defs` and a rectangle over it
    // filled with url(#`id`), with `msg` its message.
    int ErrorOf(const std::string &defs, const char *id, const char *loadopts, std::string *msg)
    {
        std::string svg = SvgFile("bad" + std::to_string(placed + 1) + ".svg",
                                  "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                  "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"200\" "
                                  "height=\"100\"><defs>" +
                                      defs +
                                      "</defs><rect width=\"200\" height=\"100\" "
                                      "fill=\"url(#" +
                                      id + ")\"/></svg>");
        return PlaceServed(svg, 200, 100, loadopts, msg);
    }

    // The fixture placed at its size and drawn by poppler and MuPDF at 144 dpi: the share of
    // pixels either differs from rsvg-convert's picture is below `limit`.
    void ExpectLikeRsvg(const std::string &file, int w, int h, double limit, int tolerance)
    {
        SCOPED_TRACE(file);
        std::string svg = std::string(VELLOX_FIXTURES) + "/svg/paint/" + file, msg;
        ASSERT_EQ(0, PlaceServed(svg, w, h, "", &msg)) << msg;
        Image want = RsvgPixels(svg, 2 * w, 2 * h, pdf);
        ASSERT_EQ(want.width, 2 * w);
        EXPECT_GT(InkShare(want), 0.1);
        for (bool mutool : {false, true})
            EXPECT_LT(DifferentShare(PdfPixels(pdf, 144, mutool), want, tolerance), limit)
                << (mutool ? "mutool draw" : "pdftoppm") << " of " << pdf;
    }
};

// The QDF text with every run of white space one blank: arrays compare on one line.
inline std::string Flat(const std::string &qdf)
{
    std::string out;
    for (char c : qdf)
    {
        bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (!space)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    return out;
}

// How often `word` occurs in `text`.
inline int Occurrences(const std::string &text, const std::string &word)
{
    int n = 0;
    for (size_t pos = text.find(word); pos != std::string::npos; pos = text.find(word, pos + 1))
        ++n;
    return n;
}

} // namespace vtest

#endif
