// Decoration records of SVG text: the decorations drawn above the text become rectangles
// painted with each record's own fill, stroke and opacity; those below stay lines. Placed
// through the internal placement call (SVG text is its only client), read back through qpdf
// and drawn by both renderers.
#include "text_test_util.h"

#include <math.h>

#include <regex>

#include "conv_test_util.h"
#include "text/pdf_textconv.h"

namespace
{

// Runs the internal calls in the order they depend on each other: conversion yields glyphs and
// flags, measuring needs both, and placing needs the measured width and height as well. Options
// and font must be set before Place, which reads the current ones.
struct DecorRecords : vtest::TextTest
{
    // Places `text` at (50, 700) through the placement call with the records; the current
    // text options apply.
    void Place(const char *text, const pdf_decoration *const *decor)
    {
        pdf_text_options *to = pdf_current_text_options(p);
        pdc_ushort *gtext = nullptr;
        int n = 0;
        int flags = pdf_convert_textstring(p, reinterpret_cast<const pdc_byte *>(text),
                                           (int)strlen(text), 0, to, nullptr, &gtext, &n, 1);
        double h = 0;
        // The range is given by its first and last index, so the last one is n - 1.
        double w = pdf_calculate_textwidth(p, gtext, 0, n - 1, flags, to, &h);
        PDF_set_text_pos(p, 50, 700);
        pdf_place_text(p, gtext, 0, n - 1, flags | PDF_TF_LASTRUN, to, decor, w, h);
    }
};

// Takes one number out of a pixel given as three decimals, with i from 0 to 2. Numbers that cannot
// be read stay 0.
int Channel(const std::string &pixel, int i)
{
    int c[3] = {0, 0, 0};
    sscanf(pixel.c_str(), "%d %d %d", &c[0], &c[1], &c[2]);
    return c[i];
}

// The rectangles are as high as the automatic line width and lie where the lines would: the
// underline's upper edge on the underline position.
TEST_F(DecorRecords, RectanglesAboveTheText)
{
    const double dash[2] = {4, 2};
    // The fields are filled by position, so their order matters. A colour of -1 means no paint:
    // the underline has just a fill and ends in f, the strikeout has fill and stroke and ends in
    // B, the overline has just a stroke and ends in S.
    pdf_decoration under = {to_underline, color_rgb, -1, 0xFF0000, 0.5, -1, -1, 1, 0,
                            nullptr,      0,         0};
    pdf_decoration strike = {to_strikeout, color_rgb, -1, 0x0000FF, 1, -1, 0x00FF00, 1, 1,
                             dash,         2,         1};
    pdf_decoration over = {to_overline, color_rgb, -1, -1, 1, -1, 0x00FF00, 1, 2, nullptr, 0, 0};
    // Indexed by the kind of decoration: underline, strikeout, overline.
    const pdf_decoration *records[PDF_DECORATION_KINDS] = {&under, &strike, &over};
    double lw = 0, P = 0, T = 0, A = 0, W = 0;
    std::string content = Content([&] {
        PDF_setfont(p, font, 100);
        // Only the underline is switched on as an option; the other two rectangles appear because
        // their records are there.
        PDF_set_text_option(p, "decorationabove=true underline=true kerning=false");
        // An unusual width set beforehand. The records use widths of 1 and 2, so reading 3 after
        // the text shows that they did not leak out.
        PDF_setlinewidth(p, 3);
        Place("AB", records);
        lw = vtest::GstateValue(p, "linewidth");
        const fnt_font_metric &m = Font(font)->ft.m;
        // At size 100 a thousandth of the size is 0.1, hence the division by 10.
        P = m.underlinePosition / 10.0;
        T = m.underlineThickness / 10.0;
        A = m.ascender / 10.0;
        W = PDF_stringwidth(p, "AB", font, 100);
    });
    char want[3][200];
    // Writes a number the way the content does, with up to four decimals and no trailing zeros:
    // 7.1800 becomes 7.18 and 50.0000 becomes 50.
    auto num = [](double v) {
        char b[32];
        snprintf(b, sizeof b, "%.4f", v);
        std::string s = b;
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.')
            s.pop_back();
        return s;
    };
    // Width and height are the same for all three rectangles; only the lower edge differs.
    std::string box = num(W) + " " + num(T) + " re\n";
    // A rectangle is given by its lower edge, so T is taken off to bring the upper edge to P: with
    // P = -10 and T = 5 it would span 685 to 690. The half-opaque fill needs a graphics state of
    // its own, GS0, while the two opaque records share GS1.
    snprintf(want[0], sizeof want[0], "q\n1 0 0 rg\n/GS0 gs\n50 %s %s" "f\nQ\n",
             num(700 + P - T).c_str(), box.c_str());
    snprintf(want[1], sizeof want[1],
             "q\n0 0 1 rg\n0 1 0 RG\n2 J\n1 w\n[4 2 ]1 d\n/GS1 gs\n50 %s %s" "B\nQ\n",
             num(700 + A / 2 + P).c_str(), box.c_str());
    snprintf(want[2], sizeof want[2], "q\n0 1 0 RG\n2 J\n2 w\n/GS1 gs\n50 %s %s" "S\nQ\n",
             num(700 + A - P).c_str(), box.c_str());
    // The search begins after the text object and moves forward with each hit, so the three
    // rectangles must also come in this order.
    size_t at = content.find("ET\n");
    ASSERT_NE(std::string::npos, at) << "the rectangles follow the text";
    for (const char *w : want)
    {
        size_t next = content.find(w, at);
        EXPECT_NE(std::string::npos, next) << w << "\n" << content;
        at = next == std::string::npos ? at : next;
    }
    EXPECT_EQ(std::string::npos, content.find(" l\nS\n")) << "no decoration line";
    EXPECT_DOUBLE_EQ(3.0, lw) << "each rectangle keeps its settings to itself";

    std::vector<std::string> files;
    ASSERT_TRUE(vtest::RenderWithBoth(path, Path("decor-records"), &files));
    for (const std::string &file : files)
    {
        SCOPED_TRACE(file);
        vtest::Image img;
        ASSERT_TRUE(vtest::ReadPpm(file, &img));
        // Heights to sample: the middle of the underline and of the strikeout, then for the
        // overline its middle and its upper edge, where the stroke of width 2 runs.
        int yu = (int)(700 + P - T / 2), yk = (int)(700 + A / 2 + P + T / 2);
        int yo = (int)(700 + A - P + T / 2), yt = (int)(700 + A - P + T);
        std::string u = vtest::Pixel(img, 120, yu); // half-transparent red over white
        // At opacity 0.5 red over white keeps 255 in the first channel and gives half of 255,
        // about 128, in the others. The tolerance covers rounding in the two renderers.
        EXPECT_NEAR(255, Channel(u, 0), 3) << u;
        EXPECT_NEAR(128, Channel(u, 1), 3) << u;
        EXPECT_NEAR(128, Channel(u, 2), 3) << u;
        EXPECT_EQ("0 0 255", vtest::Pixel(img, 120, yk)) << "the strikeout covers the glyphs";
        EXPECT_EQ("255 255 255", vtest::Pixel(img, 120, yo)) << "an overline without fill";
        EXPECT_EQ("0 255 0", vtest::Pixel(img, 120, yt)) << "but with its stroke";
    }
}

// Records are used for decorations above only; null entries draw nothing, and a vertical
// font gets no rectangles.
TEST_F(DecorRecords, WhereRecordsApply)
{
    pdf_decoration strike = {to_strikeout, color_rgb, -1, 0x0000FF, 1, -1, -1, 1, 0,
                             nullptr,      0,         0};
    // The underline entry is null although the first row switches that option on; it must yield
    // neither a rectangle nor a line.
    const pdf_decoration *records[PDF_DECORATION_KINDS] = {nullptr, &strike, nullptr};
    struct Row
    {
        const char *what;
        const char *opts;
        int rects, lines;
    } rows[] = {
        {"one record, one rectangle", "decorationabove=true strikeout=true underline=true", 1, 0},
        {"below the text the lines are drawn", "decorationabove=false strikeout=true", 0, 1},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.what);
        std::string content = Content([&] {
            PDF_setfont(p, font, 20);
            PDF_set_text_option(p, row.opts);
            Place("Text", records);
        });
        // The record has a fill and no stroke, so its rectangle is followed by f; lines are
        // recognised by the stroke after their end point.
        std::regex re(" re\nf\n"), line(" l\nS\n");
        auto count = [&](const std::regex &r) {
            return (int)std::distance(std::sregex_iterator(content.begin(), content.end(), r),
                                      std::sregex_iterator());
        };
        EXPECT_EQ(row.rects, count(re)) << content;
        EXPECT_EQ(row.lines, count(line)) << content;
        Delete();
        p = env.New();
    }

    // The horizontal rows have run by this point, so a missing CMap package costs just the
    // vertical case.
    if (!vtest::HavePopplerCMaps())
        GTEST_SKIP() << "the vertical case needs the Debian package poppler-data";
    std::string content = Content([&] {
        PDF_set_option(p, (std::string("SearchPath={") + vtest::kPopplerCMaps + "}").c_str());
        int song = PDF_load_font(p, "STSong-Light", 0, "UniGB-UCS2-V", "");
        // A failed ASSERT leaves the lambda and not the test, so the check after Content still
        // runs.
        ASSERT_GE(song, 0) << PDF_get_errmsg(p);
        PDF_setfont(p, song, 20);
        PDF_set_text_option(p, "decorationabove=true strikeout=true textformat=utf16be");
        pdf_text_options *to = pdf_current_text_options(p);
        pdc_ushort *gtext = nullptr;
        int n = 0;
        // The text is U+4E2D U+6587 in big-endian order, with its length given as 4 bytes; Place
        // would measure it with strlen and set its own position.
        int flags = pdf_convert_textstring(p, reinterpret_cast<const pdc_byte *>("\x4e\x2d\x65\x87"),
                                           4, 0, to, nullptr, &gtext, &n, 1);
        double h = 0;
        double w = pdf_calculate_textwidth(p, gtext, 0, n - 1, flags, to, &h);
        PDF_set_text_pos(p, 300, 700);
        pdf_place_text(p, gtext, 0, n - 1, flags | PDF_TF_LASTRUN, to, records, w, h);
    });
    EXPECT_EQ(std::string::npos, content.find(" re\n")) << content;
}

// A record's pattern paints its rectangle; the pattern is a resource of the page.
TEST_F(DecorRecords, PatternPaint)
{
    // Not const, because the pattern handle can be created only once the document is open. The
    // table holds a pointer to the record, so it sees the handle filled in later.
    pdf_decoration strike = {to_strikeout, color_rgb, -1, -1, 1, -1, -1, 1, 0, nullptr, 0, 0};
    const pdf_decoration *records[PDF_DECORATION_KINDS] = {nullptr, &strike, nullptr};
    Content(
        [&] {
            // The gradient runs from x 50 to 150, beginning where the text is placed.
            int sh = PDF_shading(p, "axial", 50, 0, 150, 0, 0, 0, 1, 0, "startcolor=red");
            strike.fillpattern = PDF_shading_pattern(p, sh, "");
            PDF_setfont(p, font, 50);
            PDF_set_text_option(p, "decorationabove=true strikeout=true");
            Place("Text", records);
        },
        "compatibility=1.4");
    EXPECT_TRUE(std::regex_search(
        qdf, std::regex("ET\nq\n/Pattern cs/P0 scn\n/GS0 gs\n50 [-0-9. ]+ re\nf\nQ\n")))
        << qdf;
    // The whole file is searched here, since the resource dictionary is not part of the page's
    // content stream.
    EXPECT_NE(std::string::npos, qdf.find("/P0 ")) << "listed in the resources";
}

} // namespace
