// Widths and heights of converted text: spacing, kerning, simulated bold, monospace, client
// advances, vertical fonts, cjkcode bytes and runs of fallback fonts.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include "../graphics/gfx_test_util.h"
#include "conv_test_util.h"
#include "fontfile/fnt_cmap.h"

#include <string>

// The load option that gives a font the fallback font `handle`.
static std::string FallbackOption(int handle, const char *more)
{
    return "fallbackfonts={{font=" + std::to_string(handle) + " " + more + "}}";
}

namespace
{

using vtest::ConvTest;

struct WidthTest : ConvTest
{
    int helv = -1;
    void SetUp() override
    {
        ConvTest::SetUp();
        helv = Load("Helvetica", "winansi");
        to.font = helv;
    }
    std::vector<pdc_ushort> Glyphs(const char *text) { return Convert(text).glyphs; }
    // A font that keeps the client's CMap codes (cjkcode), as the record of the text.
    pdf_font *CjkcodeFont()
    {
        int h = Load("STSong-Light", "UniGB-UCS2-H");
        pdf_font *f = Font(h);
        f->ft.outenc = pdc_cjkcode;
        f->codesize = 0;
        to.font = h;
        return f;
    }
};

TEST_F(WidthTest, SpacingScalingAndSimulatedBold)
{
    // Helvetica: H 722, e 556, l 222, o 556, space 278 (the font's metrics)
    struct Case
    {
        const char *text;
        double charspacing, wordspacing, horizscaling;
        int fakebold;
        double want;
    } cases[] = {
        {"Hello", 0, 0, 1, 0, 22.78},
        {"H", 1, 0, 1, 0, 7.22 + 1},
        {"H e", 0, 2, 1, 0, 7.22 + 2.78 + 5.56 + 2},
        {"H e", 1, 2, 0.8, 0, (7.22 + 2.78 + 5.56 + 3 + 2) * 0.8},
        {"H", 0, 0, 1, 1, 722 * 0.0096 + 0.4},
        {"", 3, 3, 1, 0, 0},
    };
    for (const Case &c : cases)
    {
        to.charspacing = c.charspacing;
        to.wordspacing = c.wordspacing;
        to.horizscaling = c.horizscaling;
        to.fakebold = c.fakebold;
        EXPECT_NEAR(c.want, Width(Glyphs(c.text)), 1e-9) << c.text;
    }
    to.charspacing = 1;
    to.fakebold = 0;
    to.horizscaling = 1;
    double w = Width(Glyphs("H"));
    EXPECT_NEAR(7.22, pdf_remove_last_charspacing(w, &to), 1e-9);
    EXPECT_EQ(5e-7, pdf_remove_last_charspacing(5e-7, &to));
    EXPECT_NEAR(8.22, pdf_get_char_width(p, Glyphs("H")[0], &to), 1e-9);
    // a marker without its character at the end of a range is skipped, never read past
    EXPECT_EQ(0, pdf_get_char_width(p, static_cast<pdc_ushort>(Font(helv)->ft.numglyphs), &to));
}

TEST_F(WidthTest, NoBreakSpaceGetsCharacterSpacingButNoWordSpacing)
{
    to.textformat = pdc_tf_utf8;
    to.charspacing = 1;
    to.wordspacing = 5;
    std::vector<pdc_ushort> marker = Glyphs("H\xC2\xA0H");
    ASSERT_EQ(4u, marker.size());
    // the space glyph of Helvetica serves U+00A0 too: 278
    EXPECT_NEAR(7.22 * 2 + 2.78 + 3, Width(marker), 1e-9);
    EXPECT_NEAR(7.22 * 2 + 2.78 + 3 + 5, Width(Glyphs("H H")), 1e-9);
}

TEST_F(WidthTest, KerningNeverBeforeTheFirstGlyphOfTheRange)
{
    std::vector<pdc_ushort> av = Glyphs("AV");
    to.kerning = 1;
    // Helvetica: A 667, V 667, KPX A V -70
    EXPECT_NEAR((667 + 667 - 70) / 100.0, Width(av), 1e-9);
    EXPECT_NEAR(6.67, pdf_calculate_textwidth(p, av.data(), 1, 1, 0, &to, nullptr), 1e-9);
    to.kerning = 0;
    EXPECT_NEAR(13.34, Width(av), 1e-9);
    to.horizscaling = 0.5;
    to.fakebold = 1; // the kerning width uses the full size
    EXPECT_NEAR(-70 * 0.5 * 10 / 1000.0, pdf_get_kerning_width(p, av[0], av[1], &to), 1e-9);
}

TEST_F(WidthTest, MonospaceReplacesEveryWidth)
{
    Font(helv)->opt.monospace = 500;
    EXPECT_NEAR(25.0, Width(Glyphs("Hello")), 1e-9);
    Font(helv)->opt.monospace = 0;
}

TEST_F(WidthTest, ClientAdvancesBelongToGlyphsNotToPositions)
{
    to.textformat = pdc_tf_utf8;
    // H, no-break space (a marker pair), H: three glyphs in four values
    std::vector<pdc_ushort> text = Glyphs("H\xC2\xA0H");
    ASSERT_EQ(4u, text.size());
    double adv[3] = {10, 20, 30};
    to.xadvancelist = adv;
    to.nxadvancelist = 3;
    to.horizscaling = 0.5;
    EXPECT_NEAR(60 * 0.5, Width(text, PDF_TF_XADVANCE), 1e-9);
    // the list now holds adjustments per glyph: measuring again gives the same width
    EXPECT_NEAR(10 / 0.01 - 722, adv[0], 1e-9);
    EXPECT_NEAR(20 / 0.01 - 278, adv[1], 1e-9);
    EXPECT_NEAR(30 / 0.01 - 722, adv[2], 1e-9);
    EXPECT_NEAR(60 * 0.5, Width(text), 1e-9);
    // a list shorter than the text covers its first glyphs only
    to.nxadvancelist = 1;
    EXPECT_NEAR((10 / 0.01 + 278 + 722) * 0.01 * 0.5, Width(text), 1e-9);
    EXPECT_EQ(0, pdf_count_text_glyphs(Font(helv), text.data(), 1) - 1);
    EXPECT_EQ(3, pdf_count_text_glyphs(Font(helv), text.data(), 4));
}

TEST_F(WidthTest, VerticalFontsMeasureHeightAndTheWidestGlyph)
{
    VTEST_REQUIRE_POPPLER_CMAPS();
    int h = Load("STSong-Light", "UniGB-UCS2-V");
    to.font = h;
    to.textformat = pdc_tf_utf8;
    std::vector<pdc_ushort> text = Glyphs("\xE4\xB8\xAD"
                                          "a\xE6\x96\x87");
    ASSERT_EQ(3u, text.size());
    double height = -1;
    double w = Width(text, 0, &height);
    EXPECT_NEAR(3 * 1000 * 0.01, height, 1e-9);
    EXPECT_NEAR(1000 * 0.01, w, 1e-9);
    // horizontal text asked to run vertically
    to.font = helv;
    to.charspacing = 1;
    double hh = -1;
    EXPECT_NEAR(7.22, Width(Glyphs("He"), PDF_TF_VERTICAL, &hh), 1e-9);
    EXPECT_NEAR(2 * 10 + 2, hh, 1e-9);
}

TEST_F(WidthTest, CjkcodeTextKeepsAGenuineLastZeroByte)
{
    VTEST_REQUIRE_POPPLER_CMAPS();
    // the UCS-2 code of U+4E00 ends with 0x00
    CjkcodeFont();
    // measured where the conversion left it, as show and stringwidth do
    auto measure = [&](const std::string &bytes, int *count)
    {
        pdc_ushort *g = nullptr;
        double w = -1;
        EXPECT_EQ(0, VTEST_PDF_ERRNUM(p, {
                      pdf_convert_textstring(p, reinterpret_cast<const pdc_byte *>(bytes.data()),
                                             (int)bytes.size(), 0, &to, nullptr, &g, count, 1);
                      w = pdf_calculate_textwidth(p, g, 0, *count - 1, 0, &to, nullptr);
                  }));
        return w;
    };
    int n = 0;
    EXPECT_NEAR(10.0, measure(std::string("\x4E\x00", 2), &n), 1e-9); // a full-width ideograph
    EXPECT_EQ(1, n);
    EXPECT_NEAR(20.0, measure(std::string("\x4E\x00\x4E\x00", 4), &n), 1e-9);
    EXPECT_EQ(2, n);
    // the range may end before the last value
    pdc_ushort *g = nullptr;
    pdf_convert_textstring(p, reinterpret_cast<const pdc_byte *>("\x4E\x00\x4E\x00"), 4, 0, &to,
                           nullptr, &g, &n, 1);
    EXPECT_NEAR(10.0, pdf_calculate_textwidth(p, g, 0, 0, 0, &to, nullptr), 1e-9);
}

TEST_F(WidthTest, CidsOutsideTheFontHaveNoWidth)
{
    VTEST_REQUIRE_POPPLER_CMAPS();
    pdf_font *f = CjkcodeFont();
    std::vector<pdc_ushort> text = Convert(std::string("\x4E\x2D\x00\x41", 4)).glyphs;
    ASSERT_EQ(2u, text.size());
    double full = Width(text);
    // the font now claims fewer glyphs than the CID of U+4E2D: that glyph has no width
    int saved = f->ft.numglyphs;
    f->ft.numglyphs = 100;
    double clipped = Width(text);
    f->ft.numglyphs = saved;
    EXPECT_GT(full, clipped);
    EXPECT_GT(clipped, 0.0);
}

TEST_F(WidthTest, FallbackRunsAreMeasuredInTheirOwnSizes)
{
    int sym = Load("Symbol", "builtin");
    helv = Load("Helvetica", "winansi", FallbackOption(sym, "fontsize=120% textrise=50%").c_str());
    to.font = helv;
    to.textformat = pdc_tf_utf8;
    to.glyphcheck = PDF_GLYPHCHECK_REPLACE;
    pdf_fitres st{};
    pdf_init_fitres(nullptr, &st);
    vtest::Converted c = Convert("H\xCE\xB1H", 0, &st);
    ASSERT_EQ(0, c.errnum) << c.msg;
    pdc_ushort alpha = Glyph(sym, 0x3B1);
    ASSERT_NE(0, alpha);
    EXPECT_EQ((std::vector<pdc_ushort>{Glyph(helv, 'H'), 65535, alpha, Glyph(helv, 'H')}),
              c.glyphs);
    EXPECT_EQ(PDF_TF_FALLBACK, c.flags & PDF_TF_FALLBACK);
    EXPECT_EQ(1, st.replacedchars);

    // Symbol alpha 631 at 120 % of 10
    double width = Width(c.glyphs, PDF_TF_FALLBACK);
    EXPECT_NEAR(7.22 + 631 * 0.012 + 7.22, width, 1e-9);
    // the record is the text's own again
    EXPECT_EQ(helv, to.font);
    EXPECT_EQ(10, to.fontsize);
    EXPECT_EQ(0, to.textrise);

    // advances follow the glyphs across the runs
    double adv[3] = {1, 2, 3};
    to.xadvancelist = adv;
    to.nxadvancelist = 3;
    EXPECT_NEAR(6, Width(c.glyphs, PDF_TF_FALLBACK | PDF_TF_XADVANCE), 1e-9);
    EXPECT_EQ(adv, to.xadvancelist);
}

TEST(FallbackRuns, ShownTextSwitchesFontsRunByRun)
{
    vtest::ClientEnv env;
    PDF *p = env.New();
    std::string path = vtest::TempPath("fallback-runs.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 595, 842, "");
    int errnum = VTEST_PDF_ERRNUM(p, {
        int sym = PDF_load_font(p, "Symbol", 0, "builtin", "errorpolicy=exception");
        char fallback[80];
        snprintf(fallback, sizeof fallback,
                 "fallbackfonts={{font=%d fontsize=120%% errorpolicy=exception}}", sym);
        int helv = PDF_load_font(p, "Helvetica", 0, "winansi", fallback);
        PDF_setfont(p, helv, 10);
        PDF_set_text_option(p, "textformat=utf8 glyphcheck=replace");
        PDF_show_xy(p, "H\xCE\xB1H", 50, 700);
        // the text's own font and size afterwards
        EXPECT_EQ(helv, (int)PDF_get_value(p, "font", 0));
        EXPECT_EQ(10, PDF_get_value(p, "fontsize", 0));
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    });
    EXPECT_EQ(0, errnum) << PDF_get_errmsg(p);
    PDF_delete(p);
    EXPECT_QPDF_OK(path);
    std::string content = vtest::PageContent(vtest::QdfText(path));
    EXPECT_NE(std::string::npos, content.find("/F0 12 Tf")) << content;
    size_t second = content.find("/F1 10 Tf", content.find("/F0 12 Tf"));
    EXPECT_NE(std::string::npos, second) << content;
    std::string text = vtest::PdfToText(path);
    EXPECT_EQ(0u, text.find("H\xCE\xB1H")) << text;
}

// A page whose texts go through conversion, fallback fonts, normalisation and measuring.
void ConvertPage(PDF *p)
{
    PDF_begin_page_ext(p, 595, 842, "");
    int sym = PDF_load_font(p, "Symbol", 0, "builtin", "errorpolicy=exception");
    // no std::string here: a raise jumps over its destructor
    char fallback[80];
    snprintf(fallback, sizeof fallback, "fallbackfonts={{font=%d errorpolicy=exception}}", sym);
    int helv = PDF_load_font(p, "Helvetica", 0, "winansi", fallback);
    pdf_text_options to;
    pdf_init_text_options(p, &to);
    to.font = helv;
    to.fontsize = 10;
    to.textformat = pdc_tf_utf8;
    to.glyphcheck = PDF_GLYPHCHECK_REPLACE;
    to.normalize = 3;
    to.actualtext = 1;
    pdf_fitres st;
    pdf_init_fitres(&to, &st);
    const char *texts[] = {"Hello \xCE\xB1\xCE\xB2 \xEF\xAC\x81 \xEF\xB7\xBA", "a\xC2\xA0"
                                                                               "b\xC2\xAD"};
    for (const char *t : texts)
    {
        pdc_ushort *g = nullptr;
        int n = 0;
        int flags = pdf_convert_textstring(p, reinterpret_cast<const pdc_byte *>(t), (int)strlen(t),
                                           0, &to, &st, &g, &n, 1);
        pdf_calculate_textwidth(p, g, 0, n - 1, flags, &to, nullptr);
        int m = n;
        pdf_get_text_unicodes(p, pdf_get_font(p, helv), g, &m);
    }
    pdf_get_scriptlist(p, st.scriptcounts);
    PDF_end_page_ext(p, "");
}

TEST(TextConversionFaults, AllocationFailureSweepOverConvertingAndMeasuring)
{
    std::string path = vtest::TempPath("convsweep.pdf");
    long swept = vtest::AllocationSweep(
        path, 20000,
        [&](PDF *p)
        {
            return VTEST_PDF_ERRNUM(p, {
                if (PDF_begin_document(p, path.c_str(), 0, "removefragments") == -1)
                {
                    int recorded = PDF_get_errnum(p);
                    pdf_exit_try(p);
                    return recorded;
                }
                ConvertPage(p);
                PDF_end_document(p, "");
            });
        });
    EXPECT_GT(swept, 50) << "the sweep reached the conversion";
}

} // namespace
