// Documents written through the C API with linearize or optimize, and the independent
// readers that judge them: qpdf's linearization check, pdfinfo and rendered pages.
#ifndef VELLOX_TESTS_LIN_TEST_UTIL_H
#define VELLOX_TESTS_LIN_TEST_UTIL_H

#include <string>

#include "../document/doc_test_util.h"

namespace ltest
{

struct DocOptions
{
    int pages = 3;
    bool bookmarks = true;
    bool image = true;
    bool gstates = false;  // two equal graphics states on every page
    bool twice = false;    // the image loaded a second time, placed on every page
};

// Writes a document of text and vector pages (fonts shared by all pages, one font used only
// by the later pages, an image, bookmarks) with the begin options `optlist`. Returns the
// begin result; the document is ended. Holds no object with a destructor: errors unwind
// through it in the allocation sweeps.
inline int WriteDoc(PDF *p, const std::string &path, const std::string &optlist,
                    const DocOptions &o = DocOptions())
{
    if (PDF_begin_document(p, path.c_str(), 0, optlist.c_str()) != 1)
        return -1;
    int helv = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    int times = -1;
    int image = -1;
    int copy = -1;
    if (o.image)
        image = PDF_load_image(p, "auto", VELLOX_FIXTURES "/image/rgb8.png", 0, "");
    if (o.twice)
        copy = PDF_load_image(p, "auto", VELLOX_FIXTURES "/image/rgb8.png", 0, "");
    for (int i = 0; i < o.pages; ++i)
    {
        PDF_begin_page_ext(p, 595, 842, "");
        PDF_setfont(p, helv, 24);
        // a plain buffer: an error unwinds through this frame
        char text[64];
        snprintf(text, sizeof text, "Page %d of the document", i + 1);
        PDF_show_xy(p, text, 72, 700);
        if (i > 0)
        {
            if (times == -1)
                times = PDF_load_font(p, "Times-Roman", 0, "winansi", "");
            PDF_setfont(p, times, 14);
            PDF_show_xy(p, "Set in Times from the second page on", 72, 650);
        }
        PDF_setcolor(p, "fill", "rgb", 0.2 * i, 0.5, 0.8, 0);
        PDF_rect(p, 72, 100 + 10 * i, 200, 100);
        PDF_fill(p);
        if (o.gstates)
        {
            int g1 = PDF_create_gstate(p, "opacityfill=0.5");
            int g2 = PDF_create_gstate(p, "opacityfill=0.5");
            PDF_set_gstate(p, g1);
            PDF_rect(p, 300, 100, 50, 50);
            PDF_fill(p);
            PDF_set_gstate(p, g2);
            PDF_rect(p, 400, 100, 50, 50);
            PDF_fill(p);
        }
        if (image != -1 && i != 1)
            PDF_fit_image(p, image, 300, 300, "scale=4");
        if (copy != -1)
            PDF_fit_image(p, copy, 300, 500, "scale=2");
        if (o.bookmarks)
            PDF_create_bookmark(p, text, 0, "");
        PDF_end_page_ext(p, "");
    }
    PDF_end_document(p, "");
    return 1;
}

// qpdf's verdict on the linearization: "" when it reports no errors and no warnings.
inline std::string LinearizationProblems(const std::string &path)
{
    std::string out;
    int rc = vtest::RunCommand("qpdf --check-linearization " + vtest::ShellQuote(path), &out);
    if (rc == 0 && out.find("no linearization errors") != std::string::npos &&
        out.find("WARNING") == std::string::npos && out.find("warning") == std::string::npos)
        return "";
    return out.empty() ? "qpdf failed" : out;
}

} // namespace ltest

#endif
