// Decoration lines of placed text: where underline, strikeout and overline lie and how wide
// they are, with scaling, relative widths and positions, simulated bold and a font without
// an underline thickness; the content read back through qpdf.
#include "text_test_util.h"

#include <regex>
#include <vector>

using vtest::TextTest;

namespace
{

// One stroked line: its start and end point in page coordinates, and the line width it is drawn
// with.
struct Stroke
{
    double width, x0, y0, x1, y1;
};

// The stroked lines ("m", "l", "S") of a content stream in order, each with the line width
// in force ("w" is written only when it changes).
std::vector<Stroke> Strokes(const std::string &content)
{
    // Relies on one operator per line. The first group is optional and matches a w only if it
    // stands directly before the m; the other four are the coordinates.
    static const std::regex re(
        "(?:([-0-9.]+) w\n)?([-0-9.]+) ([-0-9.]+) m\n([-0-9.]+) ([-0-9.]+) l\nS\n");
    std::vector<Stroke> out;
    // Carried from match to match, so a line without a w of its own takes the last width found. A
    // result of -1 means that no width had been set by then.
    double width = -1;
    for (auto it = std::sregex_iterator(content.begin(), content.end(), re);
         it != std::sregex_iterator(); ++it)
    {
        if ((*it)[1].matched)
            width = std::stod((*it)[1]);
        out.push_back({width, std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]),
                       std::stod((*it)[5])});
    }
    return out;
}

} // namespace

// Each row sets options and computes the expected lines from the font's own metrics, so the table
// holds the placement rules and not numbers tied to one font.
TEST_F(TextTest, DecorationGeometry)
{
    struct Row
    {
        const char *name;
        const char *opts;
        double size;
        // expected from the font's underline position P, thickness T and ascender A (all in
        // thousandths) and the text width W
        std::function<std::vector<Stroke>(double P, double T, double A, double W)> want;
    };
    const double x = 50, y = 700;
    const Row rows[] = {
        {"underline follows the font's position and thickness", "underline=true", 10,
         [&](double P, double T, double, double W) {
             return std::vector<Stroke>{{T / 100, x, y + P / 100, x + W, y + P / 100}};
         }},
        {"horizontal scaling scales offset and thickness", "underline=true horizscaling=200%", 10,
         [&](double P, double T, double, double W) {
             // The factor 2 applies to the vertical offset and the thickness as well. W needs no
             // factor, as it is measured with the scaling in force.
             return std::vector<Stroke>{{2 * T / 100, x, y + 2 * P / 100, x + W, y + 2 * P / 100}};
         }},
        {"a relative underline width is a fraction of the size",
         "underline=true underlinewidth=10%", 20,
         [&](double P, double, double, double W) {
             // 10% of size 20 is 2, so the font's thickness plays no part; the position is still
             // the font's, P * 20 / 1000 = P / 50.
             return std::vector<Stroke>{{2, x, y + P / 50, x + W, y + P / 50}};
         }},
        {"a relative underline position too", "underline=true underlineposition=-20%", 10,
         [&](double, double T, double, double W) {
             // -20% of size 10 is 2 below the baseline and replaces P, while the thickness stays
             // the font's.
             return std::vector<Stroke>{{T / 100, x, y - 2, x + W, y - 2}};
         }},
        {"strikeout and overline keep the automatic width", "strikeout=true overline=true", 10,
         [&](double P, double T, double A, double W)
         {
             // Strikeout lies at half the ascender plus P, overline at the ascender minus P. With
             // A = 718 and P = -100 that would be 3.59 - 1 = 2.59 and 7.18 + 1 = 8.18 above the
             // baseline.
             double k = A / 200 + P / 100, o = A / 100 - P / 100;
             return std::vector<Stroke>{{T / 100, x, y + k, x + W, y + k},
                                        {T / 100, x, y + o, x + W, y + o}};
         }},
        {"simulated bold widens every line by its stroke", "underline=true fakebold=true", 10,
         [&](double P, double T, double, double W) {
             // The bold stroke adds 0.4 to the thickness at size 10, while the position is left
             // unchanged.
             return std::vector<Stroke>{{T / 100 + 0.4, x, y + P / 100, x + W, y + P / 100}};
         }},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.name);
        double P = 0, T = 0, A = 0, W = 0;
        std::string content = Content(
            [&]
            {
                PDF_set_text_option(p, (std::string("kerning=false ") + r.opts).c_str());
                PDF_setfont(p, font, r.size);
                const fnt_font_metric &m = Font(font)->ft.m;
                P = m.underlinePosition;
                T = m.underlineThickness;
                A = m.ascender;
                PDF_show_xy(p, "Hello", x, y);
                // The distance the text position has moved is the width of the text, scaling
                // included; the expected lines must end there.
                W = PDF_get_value(p, "textx", 0) - x;
            });
        // The expected widths are computed from T, and a thickness of 0 would be replaced by a
        // default while the text is drawn.
        ASSERT_NE(0, T);
        std::vector<Stroke> got = Strokes(content), want = r.want(P, T, A, W);
        // The loop below indexes both vectors, so a differing count has to stop the test.
        ASSERT_EQ(want.size(), got.size()) << content;
        for (size_t i = 0; i < want.size(); ++i)
        {
            // The tolerance leaves room for the rounding of numbers when they are written to the
            // content.
            EXPECT_NEAR(want[i].width, got[i].width, 1e-4) << content;
            EXPECT_NEAR(want[i].x0, got[i].x0, 1e-4);
            EXPECT_NEAR(want[i].y0, got[i].y0, 1e-4) << content;
            EXPECT_NEAR(want[i].x1, got[i].x1, 1e-4);
            EXPECT_NEAR(want[i].y1, got[i].y1, 1e-4);
        }
        // the lines are stroked inside their own saved state, before the text
        EXPECT_LT(content.find("q\n"), content.find("BT\n")) << content;
        // Every row gets a new object, so options such as fakebold do not carry over into the next
        // one.
        PDF_delete(p);
        p = env.New();
    }
}

TEST_F(TextTest, DecorationAboveComesAfterTheText)
{
    std::string content = Content(
        [&]
        {
            PDF_set_text_option(p, "kerning=false underline=true decorationabove=true");
            PDF_setfont(p, font, 10);
            PDF_show_xy(p, "u", 50, 700);
        });
    // The reverse of the usual order, in which the lines come before the text object.
    EXPECT_LT(content.find("(u)Tj"), content.find(" m\n")) << content;
}

TEST_F(TextTest, MissingUnderlineThicknessBecomesFifty)
{
    Content(
        [&]
        {
            // The loaded font's metric is changed directly. Asking for the thickness then stores
            // 50 in the font as well as using it: 50 * 10 / 1000 = 0.5.
            Font(font)->ft.m.underlineThickness = 0;
            // A copy, so that setting the size leaves the current options as they are.
            pdf_text_options to = *pdf_current_text_options(p);
            to.fontsize = 10;
            EXPECT_DOUBLE_EQ(0.5, pdf_get_underline_thickness(Font(font), &to));
            EXPECT_EQ(50, Font(font)->ft.m.underlineThickness);
        });
}

TEST_F(TextTest, EmptyTextHasNoDecoration)
{
    std::string content = Content(
        [&]
        {
            PDF_set_text_option(p, "underline=true");
            PDF_setfont(p, font, 10);
            PDF_continue_text(p, "");
        });
    // Without a width there is nothing to draw a line along, so no path may be started.
    EXPECT_EQ(std::string::npos, content.find(" m\n")) << content;
}

TEST_F(TextTest, BoldOffsets)
{
    Content(
        [&]
        {
            double dx, dy;
            // The last argument selects the direction: 0 is straight up, 1 diagonal, 2 to the
            // right. The diagonal is scaled by 0.70711 per axis, about 0.212 for 0.3, so the
            // offset keeps its length in each direction.
            pdf_get_bold_delta(p, 0.3, &dx, &dy, 0);
            EXPECT_DOUBLE_EQ(0, dx);
            EXPECT_DOUBLE_EQ(0.3, dy);
            pdf_get_bold_delta(p, 0.3, &dx, &dy, 1);
            EXPECT_DOUBLE_EQ(0.70711 * 0.3, dx);
            EXPECT_DOUBLE_EQ(0.70711 * 0.3, dy);
            pdf_get_bold_delta(p, 0.3, &dx, &dy, 2);
            EXPECT_DOUBLE_EQ(0.3, dx);
            EXPECT_DOUBLE_EQ(0, dy);
        });
}

TEST_F(TextTest, OffsetBoldWritesFourCopies)
{
    // a rendering mode other than fill makes simulated bold use copies at offsets
    std::string content = Content(
        [&]
        {
            // The underline is on so that the lines can be counted along with the copies. The
            // position checked after the text works out as 50 + 5.3376 + 0.4 = 55.7376: the
            // shifted copies do not add up in the advance.
            PDF_set_text_option(p, "kerning=false fakebold=true textrendering=1 underline=true");
            PDF_setfont(p, font, 10);
            PDF_show_xy(p, "o", 50, 700);
            // the glyph at the reduced size plus the bold spacing
            EXPECT_NEAR(50 + 9.6 * 0.556 + 0.4, PDF_get_value(p, "textx", 0), 1e-9);
        });
    size_t copies = 0;
    for (size_t pos = content.find("(o)Tj"); pos != std::string::npos;
         pos = content.find("(o)Tj", pos + 1))
        ++copies;
    EXPECT_EQ(4u, copies) << content;
    // The decoration is drawn again with each copy, so there are as many lines as copies.
    EXPECT_EQ(4u, Strokes(content).size()) << content;
    // One copy starts 0.3 to the right of the text position, at an unchanged height.
    EXPECT_NE(std::string::npos, content.find("50.3 700 Td")) << content;
}
