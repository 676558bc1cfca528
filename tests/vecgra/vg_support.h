// Vector-graphics tests: SVG files written into the test's directory, loaded and placed
// through the C API; the pages read back by qpdf, poppler and MuPDF; test-only processor
// tables that record what the passes hand them.
#ifndef VELLOX_TESTS_VG_SUPPORT_H
#define VELLOX_TESTS_VG_SUPPORT_H

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "../color/color_test_util.h"
#include "api/pdf_lib.h"
#include "color/pdf_color.h"
#include "vecgra/pdf_svg_ctx.h"

namespace vtest
{

// An SVG document of `body` in an svg element with `attrs`.
inline std::string SvgDoc(const std::string &attrs, const std::string &body)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" " +
           attrs + ">" + body + "</svg>\n";
}

// The bytes in gzip form.
std::string GzipBytes(const std::string &data);

// A PNG of w x h gray pixels (no resolution chunk: one unit per pixel).
std::string PngBytes(int w, int h);

// The transformation in effect at every XObject drawn by a content stream ("Do"), following
// q, Q and cm.
std::vector<pdc_matrix> XObjectMatrices(const std::string &content);

// LANG set to `lang` (unset for null) while it lives; the value before comes back after, so
// the tests run next in the same process (and the tools they start) see the same locale.
struct ScopedLang
{
    explicit ScopedLang(const char *lang)
    {
        const char *old = getenv("LANG");
        had = old != nullptr;
        if (had)
            saved = old;
        Set(lang);
    }
    ~ScopedLang() { Set(had ? saved.c_str() : nullptr); }
    static void Set(const char *lang)
    {
        if (lang != nullptr)
            setenv("LANG", lang, 1);
        else
            unsetenv("LANG");
    }
    bool had;
    std::string saved;
};

// The number of occurrences of `what` in `text`.
inline int Count(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The /BBox arrays of the form XObjects of a QDF text, as "w h" of boxes from 0 0, in file
// order.
std::vector<std::string> FormSizes(const std::string &qdf);

// The lines of a text.
std::vector<std::string> Lines(const std::string &text);

// For balance checks: the number of "q" and "Q" lines of a content stream.
inline void SaveRestoreCount(const std::string &content, int *q, int *Q)
{
    *q = *Q = 0;
    for (const std::string &line : Lines(content))
    {
        *q += line == "q";
        *Q += line == "Q";
    }
}

struct VgTest : ColorTest
{
    // Writes `text` as the file `name` of the test's directory; returns its path.
    std::string SvgFile(const std::string &name, const std::string &text)
    {
        return WriteTemp(name, text.data(), text.size());
    }
    int LoadSvg(const std::string &path, const std::string &opts = "")
    {
        return PDF_load_graphics(p, "svg", path.c_str(), 0, opts.c_str());
    }
    // The record and render context of a loaded graphic.
    pdf_vecgra *Record(int h) { return pdf_get_vecgra(p, h); }
};

// ---- a recording processor table -----------------------------------------------------------

// What the recording processors saw, in order: element names, "attr:name=text" and marks.
extern std::string vg_trace;

// A dispatch table whose element processors record the element (and its id) into
// vg_trace; svg, g and the other elements named in `with` get one.
pdf_svg_dispatch RecordingTable();

} // namespace vtest

#endif
