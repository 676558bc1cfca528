// Shaped text with positioned marks: the vertical offsets HarfBuzz gives marks over and under
// their base glyphs reach the page, read back by MuPDF and checked against hb-shape.
#include <sstream>
#include <string>
#include <vector>

#include "../document/doc_test_util.h"
#include "text_test_util.h"

namespace
{

const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One glyph as hb-shape places it at 1000 units per em: pen position plus offsets.
struct HbGlyph
{
    double x, y;
};

double JsonNumber(const std::string &obj, const char *key)
{
    size_t pos = obj.find(std::string("\"") + key + "\":");
    return pos == std::string::npos ? 0 : atof(obj.c_str() + pos + strlen(key) + 3);
}

// hb-shape's positions for `text` with kerning and ligatures off, as the library shapes;
// the last entry is the pen's end.
std::vector<HbGlyph> HbPositions(const std::string &text, const char *script)
{
    std::string out;
    vtest::RunCommand(std::string("hb-shape --features=-kern,-liga,-clig --font-size=1000 "
                                  "--output-format=json --script=") +
                          script + " " + vtest::ShellQuote(kDejaVuSans) + " " +
                          vtest::ShellQuote(text),
                      &out);
    std::vector<HbGlyph> glyphs;
    double pen = 0;
    size_t pos = 0;
    while ((pos = out.find('{', pos)) != std::string::npos)
    {
        size_t end = out.find('}', pos);
        std::string obj = out.substr(pos, end - pos);
        glyphs.push_back({pen + JsonNumber(obj, "dx"), JsonNumber(obj, "dy")});
        pen += JsonNumber(obj, "ax");
        pos = end;
    }
    glyphs.push_back({pen, 0});
    return glyphs;
}

// Glyph origins in MuPDF's structured text (top-down device space), in content order.
struct StextChar
{
    double x, y;
    int c;
};

std::vector<StextChar> StextChars(const std::string &pdf)
{
    std::string out = vtest::ToolOutput("mutool draw -q -F stext -o -", pdf);
    std::vector<StextChar> chars;
    size_t pos = 0;
    while ((pos = out.find("<char ", pos)) != std::string::npos)
    {
        size_t close = out.find("/>", pos);
        std::string tag = out.substr(pos, close - pos);
        StextChar ch{0, 0, 0};
        size_t xa = tag.find(" x=\""), ya = tag.find(" y=\""), ca = tag.find(" c=\"");
        if (xa != std::string::npos && ya != std::string::npos)
        {
            ch.x = atof(tag.c_str() + xa + 4);
            ch.y = atof(tag.c_str() + ya + 4);
        }
        if (ca != std::string::npos)
        {
            std::string c = tag.substr(ca + 4, tag.find('"', ca + 4) - ca - 4);
            ch.c = c.size() == 1 ? c[0] : -1; // only the Latin probe is compared by value
        }
        chars.push_back(ch);
        pos = close;
    }
    return chars;
}

struct ShapedMarks : vtest::DejaVuTextTest
{
};

// beh fatha, yeh sukun, teh dammatan: every mark has its own offset below the mark's design
// height; q with a dot below is a left-to-right line that ends in a mark.
struct MarkCase
{
    const char *fault;
    const char *text;
    const char *script; // hb-shape's and the text line's
    const char *pageopts;
    bool onpath; // set glyph by glyph along a straight path
};
const MarkCase kMarkCases[] = {
    {"Arabic harakat on a bottom-up page",
     "\xD8\xA8\xD9\x8E\xD9\x8A\xD9\x92\xD8\xAA\xD9\x8C", "arab", "", false},
    {"Arabic harakat on a top-down page",
     "\xD8\xA8\xD9\x8E\xD9\x8A\xD9\x92\xD8\xAA\xD9\x8C", "arab", "topdown", false},
    {"a Latin line ending in a dot below", "q\xCC\xA3", "latn", "", false},
    {"a Latin line ending in a dot below, top-down", "q\xCC\xA3", "latn", "topdown", false},
    {"Arabic harakat along a path", "\xD8\xA8\xD9\x8E\xD9\x8A\xD9\x92\xD8\xAA\xD9\x8C", "arab",
     "", true},
};

TEST_F(ShapedMarks, MarksStandWhereHarfBuzzPutsThemAndTheLineEndsOnTheBaseline)
{
    for (const MarkCase &c : kMarkCases)
    {
        SCOPED_TRACE(c.fault);
        std::vector<HbGlyph> hb = HbPositions(c.text, c.script);
        ASSERT_GT(hb.size(), 1u);
        const double penend = hb.back().x;
        hb.pop_back();
        const double size = 100, y = 400;
        const double basey = c.pageopts[0] != 0 ? y : 842 - y; // device y of the baseline
        std::string content = Content(
            [&] {
                PDF_set_option(p, "textformat=utf8");
                std::string opts = std::string("fontname=DejaVuSans encoding=unicode embedding "
                                               "fontsize=100 shaping=true script=") +
                                   c.script;
                if (c.onpath)
                {
                    int line = PDF_add_path_point(p, -1, 0, 0, "move", "");
                    line = PDF_add_path_point(p, line, 400, 0, "line", "");
                    opts += " textpath={path=" + std::to_string(line) + "} position={left bottom}";
                }
                PDF_fit_textline(p, c.text, 0, 100, y, opts.c_str());
                // the next text continues on the line's baseline, not at the last mark's height
                PDF_setfont(p, font, 100);
                PDF_show(p, "x");
            },
            "", c.pageopts);
        EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        std::vector<StextChar> got = StextChars(path);
        ASSERT_EQ(hb.size() + 1, got.size()) << content;
        // the line ends where the next text begins: every glyph stands its distance before it,
        // a mark standing first in visual order too
        for (size_t i = 0; i < hb.size(); ++i)
        {
            EXPECT_NEAR((penend - hb[i].x) * size / 1000, got.back().x - got[i].x, 0.05) << i;
            // HarfBuzz's y runs up, the device's down
            EXPECT_NEAR(basey - hb[i].y * size / 1000, got[i].y, 0.05) << i << "\n" << content;
        }
        EXPECT_EQ('x', got.back().c);
        EXPECT_NEAR(basey, got.back().y, 0.05) << content;
    }
}

} // namespace
