// SVG text tests: a layout hook that records the chunks each text element hands to the
// layout, and a fixture that places one graphic on a page with the hook installed.
#ifndef VELLOX_TESTS_VG_TEXTMODEL_SUPPORT_H
#define VELLOX_TESTS_VG_TEXTMODEL_SUPPORT_H

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/pdc_string.h"
#include "core/pdc_vector.h"
#include "graphics/pdf_path.h"
#include "vg_support.h"

namespace vtest
{

// What one chunk held when the layout was called.
struct ChunkDump
{
    std::string text; // UTF-8
    int font;
    double fontsize;
    int fillrgb;
    double textlength;
    int lengthadjust;
    int lengthgroup, outergroup; // -1 none
    int textpath;   // -1 none
    int pathpoints; // of the path object, 0 without one
    double startoffset;
    int startoffsetunit;
    pdc_matrix matrix;
    bool link; // carries the link of an enclosing a element
    std::vector<pdf_svg_glplace> places;
};

// One entry per layout call, in order: the chunks of one text element.
inline std::vector<std::vector<ChunkDump>> vg_texts;

inline std::string Utf8Of(const pdc_ustr *us)
{
    std::string out;
    if (us == nullptr)
        return out;
    const uint16_t *u = pdc_us_get_cptr(us);
    size_t n = pdc_us_length(us);
    for (size_t i = 0; i < n; ++i)
    {
        uint32_t c = u[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n)
            c = 0x10000 + ((c - 0xD800) << 10) + (u[++i] - 0xDC00);
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The layout hook of the tests: records the chunks, then drops them as the drawing of text
// would (paths included).
inline void RecordLayout(pdf_svg_context *ctx, node_pe *, int)
{
    // Library calls here may raise (the allocation sweeps): everything built lives in the
    // globals, so the error's jump over this frame leaves nothing behind.
    vg_texts.emplace_back();
    std::vector<ChunkDump> &text = vg_texts.back();
    static std::vector<int> paths;
    paths.clear();
    pdc_vtr *v = ctx->tx.textchunks;
    int n = v != nullptr ? pdc_vtr_size(v) : 0;
    for (int i = 0; i < n; ++i)
    {
        const pdf_svg_textchunk *c = pdc_vtr_at<pdf_svg_textchunk>(v, i);
        int pathpoints = c->textpath != -1
                             ? static_cast<int>(pdf__info_path(ctx->p, c->textpath, "numpoints", ""))
                             : 0;
        text.emplace_back();
        ChunkDump &d = text.back();
        d.text = Utf8Of(c->text);
        d.font = c->font;
        d.fontsize = c->fontsize;
        d.fillrgb = c->fillrgb;
        d.textlength = c->textlength;
        d.lengthadjust = c->lengthadjust;
        d.lengthgroup = c->lengthgroup;
        d.outergroup = c->outergroup;
        d.textpath = c->textpath;
        d.pathpoints = pathpoints;
        d.startoffset = c->startoffset;
        d.startoffsetunit = c->startoffsetunit;
        d.matrix = c->matrix;
        d.link = c->link != nullptr;
        int np = c->placements != nullptr ? pdc_vtr_size(c->placements) : 0;
        for (int k = 0; k < np; ++k)
            d.places.push_back(*pdc_vtr_at<pdf_svg_glplace>(c->placements, k));
        if (c->textpath != -1 && std::find(paths.begin(), paths.end(), c->textpath) == paths.end())
            paths.push_back(c->textpath);
    }
    for (int path : paths)
        pdf__delete_path(ctx->p, path);
    pdf_svg_delete_textchunks(ctx);
}

// A placement as "x,y,dx,dy,r" with "-" for an absent absolute position.
inline std::string PlaceText(const pdf_svg_glplace &g)
{
    auto num = [](double v)
    {
        if (v == PDF_SVG_UNSET)
            return std::string("-");
        char buf[32];
        snprintf(buf, sizeof buf, "%g", v);
        return std::string(buf);
    };
    return num(g.x) + "," + num(g.y) + "," + num(g.dx) + "," + num(g.dy) + "," + num(g.rotate);
}

// The placements of a chunk, separated by spaces.
inline std::string PlacesText(const ChunkDump &c)
{
    std::string s;
    for (const pdf_svg_glplace &g : c.places)
        s += (s.empty() ? "" : " ") + PlaceText(g);
    return s;
}

struct VgTextTest : VgTest
{
    int serial = 0;
    std::string fitopts;           // of Place
    std::function<void()> before;  // runs on Place's page before the graphic is loaded

    std::string TestName()
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string(info->test_suite_name()) + "." + info->name();
    }

    // The SVG document of `body` (200 x 200) written as a new file.
    std::string TextSvg(const std::string &body)
    {
        return SvgFile(TestName() + ".t" + std::to_string(++serial) + ".svg",
                       SvgDoc("width=\"200\" height=\"200\"", body));
    }

    // Loads the graphic with the recording hook and places it; `after` runs on the page
    // with the handle. The page passes qpdf. Returns the recorded text elements.
    std::vector<std::vector<ChunkDump>> Place(const std::string &body,
                                              const std::string &opts = "",
                                              const std::function<void(int)> &after = nullptr)
    {
        std::string svg = TextSvg(body);
        vg_texts.clear();
        DrawPage(TestName() + ".p" + std::to_string(serial),
                 [&]
                 {
                     if (before)
                         before();
                     int h = LoadSvg(svg, opts);
                     ASSERT_GE(h, 0) << PDF_get_errmsg(p);
                     Record(h)->context->tx.layout = RecordLayout;
                     PDF_fit_graphics(p, h, 0, 0, fitopts.c_str());
                     if (after)
                         after(h);
                     PDF_close_graphics(p, h);
                 });
        return vg_texts;
    }

    // The error that placing raises, with its message.
    int PlaceError(const std::string &body, const std::string &opts, std::string *msg)
    {
        std::string svg = TextSvg(body);
        vg_texts.clear();
        return PageErrnum(
            [&]
            {
                int h = LoadSvg(svg, opts);
                if (h < 0)
                    return;
                Record(h)->context->tx.layout = RecordLayout;
                PDF_fit_graphics(p, h, 0, 0, "");
                PDF_close_graphics(p, h);
            },
            msg);
    }

    // Starts a log of the warnings and of the renderer's lines at `level` into a file of the
    // test; Log() ends it and returns the text.
    std::string logpath;
    void StartLog(int level = 3)
    {
        logpath = TempPath(TestName() + ".log");
        remove(logpath.c_str());
        PDF_set_option(p, ("logging={filename={" + logpath + "} flush classes={warning=1 vecgra=" +
                           std::to_string(level) + "}}")
                              .c_str());
    }
    std::string Log()
    {
        PDF_set_option(p, "logging={disable}");
        return ReadFile(logpath);
    }
};

} // namespace vtest

#endif
