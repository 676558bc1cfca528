// Complex-script shaping: the glyphs, clusters and runs a shaped text gets, checked against
// HarfBuzz's own hb-shape tool on the same font, text and features.
#include <cstdio>
#include <functional>
#include <regex>
#include <vector>

#include "text/pdf_shaping.h"
#include "shaping_test_util.h"
#include "text_test_util.h"

namespace
{

using vtest::HbShape;
using vtest::ShownGlyphs;

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kNoScript[] = "Couldn't perform text shaping (script is not specified: give option "
                         "'script', e.g. script=_auto to find it from the text)";
const char kNotoDeva[] = "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";

// Texts whose shaping shows in the glyphs: the same rows serve the shaping and the lines.
struct ScriptCase
{
    const char *fault;
    const char *font;
    const char *text;
    int rtl;
};
const ScriptCase kScriptCases[] = {
    // beh initial, yeh medial, teh final; lam-alef is a required ligature, not 'liga'
    {"Arabic contextual forms and lam-alef", kDejaVu,
     "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xA8\xD9\x8A\xD8\xAA", 1},
    // the i-matra is written after ka and drawn before it
    {"Devanagari matra reordered", kNotoDeva,
     "\xE0\xA4\x95\xE0\xA4\xBF\xE0\xA4\xA4\xE0\xA4\xBE\xE0\xA4\xAC", 0},
};

using vtest::HaveFile;

std::vector<pdc_ushort> Utf16(const std::string &utf8)
{
    std::vector<pdc_ushort> out;
    for (size_t i = 0; i < utf8.size();)
    {
        unsigned char c = (unsigned char) utf8[i];
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        unsigned u = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < n; ++k)
            u = (u << 6) | ((unsigned char) utf8[i + k] & 0x3F);
        i += n;
        if (u >= 0x10000)
        {
            out.push_back((pdc_ushort) (0xD800 + ((u - 0x10000) >> 10)));
            out.push_back((pdc_ushort) (0xDC00 + ((u - 0x10000) & 0x3FF)));
        }
        else
        {
            out.push_back((pdc_ushort) u);
        }
    }
    return out;
}

struct Shaping : vtest::TextTest
{
    pdf_shape_result res{};

    int Begin()
    {
        int ok = PDF_begin_document(p, "", 0, "");
        PDF_begin_page_ext(p, 595, 842, "");
        return ok;
    }
    void End()
    {
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    }

    // Loads the font file as `name` for shaping.
    int Load(const char *file, const char *name, const char *opts = "")
    {
        PDF_set_option(p, (std::string("FontOutline={") + name + " {" + file + "}}").c_str());
        return PDF_load_font(p, name, 0, "unicode", opts);
    }

    std::vector<int> Shape(int h, const std::string &utf8, int script = -1)
    {
        std::vector<pdc_ushort> u = Utf16(utf8);
        EXPECT_EQ(1, pdf_shape_unicode(p, Font(h), u.data(), (int) u.size(), script, nullptr,
                                       1.0, &res))
            << PDF_get_errmsg(p);
        return std::vector<int>(res.glyphs, res.glyphs + res.nglyphs);
    }
};

TEST_F(Shaping, GlyphsInVisualOrderAsHarfBuzzShapesThem)
{
    for (const ScriptCase &c : kScriptCases)
    {
        if (!HaveFile(c.font))
            GTEST_SKIP() << c.font << " missing (fonts-dejavu-core, fonts-noto-core)";
        ASSERT_EQ(1, Begin()) << PDF_get_errmsg(p);
        int h = Load(c.font, "ShapingFont");
        ASSERT_GE(h, 0) << PDF_get_errmsg(p);
        std::vector<int> got = Shape(h, c.text);
        EXPECT_EQ(HbShape(c.font, c.text, c.rtl ? "rtl" : "ltr"), got) << c.fault;
        EXPECT_EQ(c.rtl, res.rtl) << c.fault;
        EXPECT_EQ(1, res.nruns) << c.fault;
        std::vector<pdc_ushort> u = Utf16(c.text);
        for (int k = 0; k < res.nglyphs; ++k)
        {
            ASSERT_LT(res.clusters[k], (int) u.size()) << c.fault << ": clusters are absolute";
            if (c.rtl && k > 0)
            {
                EXPECT_LE(res.clusters[k], res.clusters[k - 1]) << c.fault;
            }
            // no GPOS kerning among these glyphs: the advance is the glyph's width
            EXPECT_NEAR(0.0, res.xadjust[k], 1e-9) << c.fault << " glyph " << k;
        }
        End();
    }
}

TEST_F(Shaping, HebrewInsideLatinGivesThreeRunsInVisualOrder)
{
    if (!HaveFile(kDejaVu))
        GTEST_SKIP() << "DejaVuSans.ttf missing (fonts-dejavu-core)";
    ASSERT_EQ(1, Begin());
    int h = Load(kDejaVu, "ShapingFont");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    const char hebrew[] = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
    std::vector<int> got = Shape(h, std::string("abc ") + hebrew + " def");
    std::vector<int> want = HbShape(kDejaVu, "abc ", "ltr");
    for (const char *part : {hebrew, " def"})
    {
        std::vector<int> run = HbShape(kDejaVu, part, part == hebrew ? "rtl" : "ltr");
        want.insert(want.end(), run.begin(), run.end());
    }
    EXPECT_EQ(want, got);
    EXPECT_EQ(3, res.nruns);
    EXPECT_EQ(2, res.direction) << "mixed";
    EXPECT_EQ(0, res.rtl);
    // the Hebrew word's last letter comes first
    EXPECT_EQ(7, res.clusters[4]);
    End();
}

TEST_F(Shaping, ControlCharactersGiveNoGlyphButNoBreakSpaceDoes)
{
    if (!HaveFile(kDejaVu))
        GTEST_SKIP() << "DejaVuSans.ttf missing (fonts-dejavu-core)";
    ASSERT_EQ(1, Begin());
    int h = Load(kDejaVu, "ShapingFont");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    // LF, zero-width joiner and zero-width space dropped; U+00A0 kept
    std::vector<int> got = Shape(h, "a\n\xE2\x80\x8D\xE2\x80\x8B\xC2\xA0" "b");
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ(std::vector<int>({0, 4, 5}),
              std::vector<int>(res.clusters, res.clusters + res.nglyphs));
    End();
}

TEST_F(Shaping, FontsThatCannotShape)
{
    if (!HaveFile(kDejaVu))
        GTEST_SKIP() << "DejaVuSans.ttf missing (fonts-dejavu-core)";
    std::string msg;
    // made outside the try level: a raise skips destructors
    std::vector<pdc_ushort> u = Utf16("abc");
    // without layout tables the layout refuses the font by name
    int errnum = Errnum(
        [&] {
            PDF_begin_document(p, "", 0, "");
            int h = Load(kDejaVu, "NoShaping", "readshaping=false");
            pdf_shape_unicode(p, Font(h), u.data(), 3, -1, nullptr, 1.0, &res);
        },
        &msg);
    EXPECT_EQ(2581, errnum);
    EXPECT_EQ("Couldn't perform text shaping (font 'NoShaping' doesn't meet requirements for "
              "shaping)",
              msg);
    // an explicit request that the font cannot meet is an error of the load
    errnum = Errnum(
        [&] {
            PDF_begin_document(p, "", 0, "");
            Load(kDejaVu, "Mono", "readshaping monospace=600 errorpolicy=exception");
        },
        &msg);
    EXPECT_EQ(2577, errnum);
    EXPECT_NE(std::string::npos, msg.find("Font doesn't meet requirements for shaping")) << msg;
    // without the explicit request a font that cannot shape loads without layout tables
    ASSERT_EQ(1, Begin());
    PDF_set_option(p, (std::string("FontOutline={Ansi {") + kDejaVu + "}}").c_str());
    int h = PDF_load_font(p, "Ansi", 0, "winansi", "");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    EXPECT_EQ(nullptr, Font(h)->icufont);
    EXPECT_EQ(0, PDF_info_font(p, h, "shapingsupport", ""));
    int shaping = Load(kDejaVu, "WithShaping");
    EXPECT_EQ(1, PDF_info_font(p, shaping, "shapingsupport", ""));
    End();
}

} // namespace

namespace
{

struct ShapedLine : Shaping
{
};

TEST_F(ShapedLine, WrittenGlyphsMatchHarfBuzzAndShowContextualForms)
{
    // inittextstate resets the record before the list's other options apply, shaping too
    for (const char *shaping : {"shaping=true script=_auto", "inittextstate shaping script=_auto",
                                "shaping script=_auto inittextstate"})
    for (const ScriptCase &c : kScriptCases)
    {
        SCOPED_TRACE(shaping);
        if (!HaveFile(c.font))
            GTEST_SKIP() << c.font << " missing (fonts-dejavu-core, fonts-noto-core)";
        double rtl = -1;
        std::string content = Content([&] {
            PDF_set_option(p, (std::string("FontOutline={Shaped {") + c.font + "}}").c_str());
            PDF_set_option(p, "textformat=utf8");
            std::string opts = std::string("fontname=Shaped encoding=unicode embedding "
                                           "fontsize=24 ") + shaping;
            PDF_fit_textline(p, c.text, 0, 50, 700, opts.c_str());
            rtl = PDF_info_textline(p, c.text, 0, "righttoleft", opts.c_str());
        });
        EXPECT_EQ(0, PDF_get_errnum(p)) << c.fault << ": " << PDF_get_errmsg(p);
        EXPECT_EQ(c.rtl, (int) rtl) << c.fault;
        EXPECT_EQ(HbShape(c.font, c.text, c.rtl ? "rtl" : "ltr"), ShownGlyphs(content))
            << c.fault << "\n" << content;
        // the contextual forms and the lam-alef read back as the letters they were made
        // from: no presentation form (U+FE70 and up) reaches the reader
        if (c.rtl)
        {
            std::string text = vtest::PdfToText(path);
            EXPECT_NE(std::string::npos, text.find(c.text)) << text;
            for (const char *form : {"\xEF\xB9", "\xEF\xBA", "\xEF\xBB"})
                EXPECT_EQ(std::string::npos, text.find(form)) << text;
        }
        else
        {
            // reordered left-to-right glyphs carry their logical text as ActualText, so the
            // reader gets the matra after ka again
            EXPECT_NE(std::string::npos, content.find("/Span<</ActualText<feff")) << content;
            std::string text = vtest::PdfToText(path);
            EXPECT_NE(std::string::npos, text.find(c.text)) << text;
        }
    }
}

} // namespace

namespace
{

// Right-to-left text without shaping is placed in the order given (a client may give it in
// visual order already), and the log says so, naming the option that reorders it; shaped
// text and text without right-to-left letters get no such warning.
TEST_F(ShapedLine, UnshapedRightToLeftTextIsWarnedAbout)
{
    if (!HaveFile(kDejaVu))
        GTEST_SKIP() << "DejaVuSans.ttf missing (fonts-dejavu-core)";
    const std::string heb = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
    const std::string arabic = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";
    const struct
    {
        const char *what;
        bool flow;
        std::string text;
        const char *encoding, *opts;
        bool warned;
    } rows[] = {
        {"Hebrew text line", false, heb, "unicode", "", true},
        {"Arabic after Latin in a text line", false, "Salam " + arabic, "unicode", "", true},
        {"Hebrew in a textflow", true, "Shalom " + heb + " and more", "unicode", "", true},
        // plain bytes of an 8-bit encoding reach their glyphs the short way
        {"Hebrew bytes in a textflow", true, "Shalom \xF9\xEC\xE5\xED", "iso8859-8",
         "textformat=bytes", true},
        {"Hebrew bytes in a text line", false, "Shalom \xF9\xEC\xE5\xED", "iso8859-8",
         "textformat=bytes", true},
        {"shaped Hebrew text line", false, heb, "unicode", "shaping script=_auto", false},
        {"shaped Hebrew textflow", true, heb, "unicode", "shaping script=_auto", false},
        {"Latin text line", false, "Gr\xC3\xBC\xC3\x9F" "e", "unicode", "", false},
        {"Latin textflow", true, "Gr\xC3\xBC\xC3\x9F" "e", "unicode", "", false},
        {"Latin bytes in a textflow", true, "Gr\xFC\xDF" "e", "winansi", "textformat=bytes",
         false},
    };
    const std::string outline = std::string("FontOutline={Shaped {") + kDejaVu + "}}";
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.what);
        const std::string log = Path(std::string("rtl-warning-") + r.what + ".log");
        const std::string logging = "logging={filename={" + log + "} classes={warning=1}}";
        const std::string opts = std::string("fontname=Shaped embedding fontsize=20 encoding=") +
                                 r.encoding + " " + r.opts;
        Content([&] {
            PDF_set_option(p, logging.c_str());
            PDF_set_option(p, outline.c_str());
            PDF_set_option(p, "textformat=utf8");
            if (r.flow)
            {
                int tf = PDF_create_textflow(p, r.text.data(), (int) r.text.size(), opts.c_str());
                PDF_fit_textflow(p, tf, 50, 50, 500, 800, "");
            }
            else
            {
                PDF_fit_textline(p, r.text.data(), (int) r.text.size(), 50, 700, opts.c_str());
            }
            PDF_set_option(p, "logging={disable}");
        });
        EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        const std::string text = vtest::ReadFile(log);
        const std::string warning =
            "Text with right-to-left characters is placed in the order given (give option "
            "'shaping' with 'script=_auto' to reorder and join it, or pass it in visual order)";
        EXPECT_EQ(r.warned, text.find(warning) != std::string::npos) << text;
        EXPECT_EQ(r.warned, text.find("2230") != std::string::npos) << text;
    }
}

TEST_F(ShapedLine, RefusalsAndRightAlignment)
{
    if (!HaveFile(kDejaVu))
        GTEST_SKIP() << "DejaVuSans.ttf missing (fonts-dejavu-core)";
    const std::string arabic = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";
    struct Case
    {
        const char *fault;
        const char *opts;
        int errnum;
        const char *msg;
    } cases[] = {
        {"no script given", "readshaping shaping=true", 2586, kNoScript},
        {"script _none", "readshaping shaping=true script=_none", 2586, kNoScript},
        {"font loaded without layout tables", "readshaping=false shaping=true script=_auto", 2581,
         "Couldn't perform text shaping (font 'Shaped' doesn't meet requirements for shaping)"},
        {"unknown script", "readshaping shaping=true script=xyzw", 1414,
         "Option 'script' has bad keyword 'xyzw'"},
    };
    // strings made outside the try level: a raise skips destructors
    const std::string outline = std::string("FontOutline={Shaped {") + kDejaVu + "}}";
    for (const Case &c : cases)
    {
        std::string msg;
        const std::string opts = std::string("fontname=Shaped encoding=unicode fontsize=20 ") + c.opts;
        int errnum = PageErr(
            [&] {
                PDF_set_option(p, outline.c_str());
                PDF_set_option(p, "textformat=utf8");
                PDF_fit_textline(p, arabic.c_str(), 0, 50, 700, opts.c_str());
            },
            &msg);
        EXPECT_EQ(c.errnum, errnum) << c.fault;
        EXPECT_EQ(c.msg, msg) << c.fault;
    }
    // position=auto puts right-to-left text at the right end of its box, Latin at the left
    struct Align
    {
        const char *text;
        double startx, endx; // relative to the box; the end lies one text width further
        bool rtl;
    } aligns[] = {{arabic.c_str(), 300, 300, true}, {"abc", 0, 0, false}};
    for (const Align &a : aligns)
    {
        double startx = 0, endx = 0, w = 0;
        Content([&] {
            PDF_set_option(p, (std::string("FontOutline={Shaped {") + kDejaVu + "}}").c_str());
            PDF_set_option(p, "textformat=utf8");
            const char *opts = "fontname=Shaped encoding=unicode fontsize=20 shaping=true "
                               "script=_auto boxsize={300 30} fitmethod=nofit position=auto";
            PDF_fit_textline(p, a.text, 0, 50, 700, opts);
            w = PDF_info_textline(p, a.text, 0, "width", opts);
            startx = PDF_info_textline(p, a.text, 0, "startx", opts);
            endx = PDF_info_textline(p, a.text, 0, "endx", opts);
        });
        EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        ASSERT_GT(w, 1.0) << a.text;
        EXPECT_NEAR(a.startx, startx, 1e-6) << a.text;
        EXPECT_NEAR(a.rtl ? a.endx - w : a.endx + w, endx, 1e-6) << a.text;
    }
}

TEST_F(ShapedLine, HebrewInsideLatinReadsBackInLogicalOrder)
{
    if (!HaveFile(kDejaVu))
        GTEST_SKIP() << "DejaVuSans.ttf missing (fonts-dejavu-core)";
    const char text[] = "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D def";
    double rtl = -1;
    std::string content = Content([&] {
        PDF_set_option(p, (std::string("FontOutline={Shaped {") + kDejaVu + "}}").c_str());
        PDF_set_option(p, "textformat=utf8");
        const char *opts = "fontname=Shaped encoding=unicode embedding fontsize=24 shaping=true "
                           "script=_auto";
        PDF_fit_textline(p, text, 0, 50, 700, opts);
        rtl = PDF_info_textline(p, text, 0, "righttoleft", opts);
    });
    EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    EXPECT_EQ(0, (int) rtl);
    // the Hebrew glyphs are written last letter first; a reader puts them back
    std::vector<int> shown = ShownGlyphs(content);
    std::vector<int> hebrew = HbShape(kDejaVu, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "rtl");
    ASSERT_EQ(12u, shown.size());
    EXPECT_EQ(hebrew, std::vector<int>(shown.begin() + 4, shown.begin() + 8));
    // the reader marks the embedded run with its own bidi controls: compare the words
    std::string read = vtest::PdfToText(path);
    size_t a = read.find("abc"), h = read.find("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"),
           d = read.find("def");
    EXPECT_TRUE(a != std::string::npos && h != std::string::npos && d != std::string::npos &&
                a < h && h < d)
        << read;
}

// One page written with every allocation failing once in turn: each run ends in success or
// the out-of-memory error with nothing leaked. `lines` fills the page with the fonts loaded.
void SweepShapedPage(const char *name, const std::function<void(PDF *)> &lines)
{
    std::string spath = vtest::TempPath(name);
    const std::string outline = std::string("FontOutline={Shaped {") + kDejaVu + "}}";
    const std::string serif =
        std::string("FontOutline={Serif {") + vtest::kDejaVuDir + "/DejaVuSerif.ttf}}";
    long swept = vtest::AllocationSweep(spath, 80000, [&](PDF *q) {
        int begun = 1;
        auto page = [&] {
            if (PDF_begin_document(q, spath.c_str(), 0, "removefragments") == -1)
            {
                begun = 0;
                return;
            }
            PDF_set_option(q, outline.c_str());
            PDF_set_option(q, serif.c_str());
            PDF_set_option(q, "textformat=utf8");
            PDF_begin_page_ext(q, 595, 842, "");
            lines(q);
            PDF_end_page_ext(q, "");
            PDF_end_document(q, "");
        };
        int errnum = VTEST_PDF_ERRNUM(q, page());
        return begun ? errnum : PDF_get_errnum(q);
    });
    EXPECT_GT(swept, 10);
}

// The lines shape Arabic, move harakat to their offsets, give glyphs their clusters' letters
// (Hebrew inside Latin as well), and send a glyph needing a second text through ActualText.
TEST(ShapingFaults, SweepOverShapedArabicLine)
{
    if (!HaveFile(kDejaVu))
        GTEST_SKIP() << "DejaVuSans.ttf missing (fonts-dejavu-core)";
    SweepShapedPage("shaping-sweep.pdf", [](PDF *q) {
        const char *const lines[] = {
            "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xA8\xD9\x8A\xD8\xAA",
            "\xD8\xA8\xD9\x8E\xD9\x8A\xD9\x92\xD8\xAA\xD9\x8C",
            "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D def",
            "\xEF\xBB\xBC",
        };
        double y = 700;
        for (const char *line : lines)
        {
            PDF_fit_textline(q, line, 0, 50, y,
                             "fontname=Shaped encoding=unicode embedding fontsize=20 "
                             "shaping=true script=_auto errorpolicy=exception");
            y -= 40;
        }
    });
}

// Arabic inside Latin, shaped in the fallback font of a font without Arabic.
TEST(ShapingFaults, SweepOverShapedLineWithFallbackFont)
{
    if (!HaveFile(kDejaVu))
        GTEST_SKIP() << "DejaVuSans.ttf missing (fonts-dejavu-core)";
    SweepShapedPage("shaping-fallback-sweep.pdf", [](PDF *q) {
        int f = PDF_load_font(q, "Serif", 0, "unicode",
                              "errorpolicy=exception fallbackfonts={{fontname=Shaped "
                              "encoding=unicode}}");
        char opts[120];
        snprintf(opts, sizeof opts, "font=%d fontsize=20 shaping=true script=_auto", f);
        PDF_fit_textline(q, "abc \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85\xD9\x8E def", 0, 50, 700,
                         opts);
    });
}

} // namespace
