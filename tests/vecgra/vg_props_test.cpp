// Presentation properties: initial values, font keywords and transform matrices.
#include <gtest/gtest.h>

#include <math.h>

#include "vecgra/pdf_svg_props.h"

namespace
{

TEST(VgProps, InitialValuesAreTheDocumentDefaults)
{
    pdf_svg_props pr;
    memset(&pr, 0x5A, sizeof pr);
    pdf_svg_props_init(&pr);
    EXPECT_EQ(pr.fill.kind, PDF_SVG_PAINT_COLOR);
    EXPECT_EQ(pr.fill.color, 0);
    EXPECT_EQ(pr.stroke.kind, PDF_SVG_PAINT_NONE);
    EXPECT_EQ(pr.fillrgb, 0);
    EXPECT_EQ(pr.strokergb, -1);
    EXPECT_EQ(pr.fillrule, SVG_KW_NONZERO);
    EXPECT_EQ(pr.linecap, SVG_KW_BUTT);
    EXPECT_EQ(pr.linejoin, SVG_KW_MITER);
    EXPECT_DOUBLE_EQ(pr.miterlimit, 4);
    EXPECT_DOUBLE_EQ(pr.strokewidth, 1);
    EXPECT_DOUBLE_EQ(pr.fontsize, 12);
    EXPECT_DOUBLE_EQ(pr.xheight, 6);
    EXPECT_EQ(pr.fontweight, 4);
    EXPECT_EQ(pr.kerning, PDF_SVG_UNSET);
    EXPECT_EQ(pr.overflow, SVG_KW_VISIBLE);
    EXPECT_EQ(pr.display, SVG_KW_INLINE);
    EXPECT_EQ(pr.writingmode, SVG_KW_LR_TB);
    EXPECT_EQ(pr.textdeco[0], nullptr);
    EXPECT_EQ(pr.dashcount, 0);
    EXPECT_EQ(pr.clipleft, PDF_SVG_UNSET);
    EXPECT_TRUE(pdc_is_identity_matrix(&pr.cliptrafo));
}

TEST(VgProps, FontKeywordTables)
{
    struct
    {
        int keyword, dir, expected;
    } stretch[] = {
        {SVG_KW_CONDENSED, +1, SVG_KW_SEMI_CONDENSED},
        {SVG_KW_ULTRA_CONDENSED, -1, SVG_KW_ULTRA_CONDENSED},
        {SVG_KW_ULTRA_EXPANDED, +1, SVG_KW_ULTRA_EXPANDED},
        {SVG_KW_NORMAL, -1, SVG_KW_SEMI_CONDENSED},
        {SVG_KW_INHERIT, +1, SVG_KW_INHERIT}, // not a stretch: taken over
    };
    for (const auto &c : stretch)
        EXPECT_EQ(pdf_svg_step_fontstretch(c.keyword, c.dir), c.expected) << c.keyword;
    EXPECT_DOUBLE_EQ(pdf_svg_font_size_keyword(SVG_KW_MEDIUM), 14);
    EXPECT_DOUBLE_EQ(pdf_svg_font_size_keyword(SVG_KW_XX_SMALL), 2);
    EXPECT_DOUBLE_EQ(pdf_svg_font_size_keyword(SVG_KW_XX_LARGE), 26);
    EXPECT_DOUBLE_EQ(pdf_svg_font_size_keyword(SVG_KW_LARGER), 0);
    EXPECT_EQ(pdf_svg_font_weight_of_class(7), 700);
    EXPECT_EQ(pdf_svg_font_weight_of_class(4), 0);
}

TEST(VgProps, TransformMatricesByType)
{
    const double s30 = 0.5, t45 = 1.0;
    struct
    {
        const char *what;
        int type;
        double nums[6];
        int count;
        pdc_matrix expected;
    } cases[] = {
        {"matrix", 0, {1, 2, 3, 4, 5, 6}, 6, {1, 2, 3, 4, 5, 6}},
        {"rotate 30", 1, {30}, 1, {cos(M_PI / 6), s30, -s30, cos(M_PI / 6), 0, 0}},
        {"scale(s)", 3, {2}, 1, {2, 0, 0, 2, 0, 0}},
        {"scale(sx sy)", 4, {2, 3}, 2, {2, 0, 0, 3, 0, 0}},
        {"skewX puts tan into c", 5, {45}, 1, {1, 0, t45, 1, 0, 0}},
        {"skewY puts tan into b", 6, {45}, 1, {1, t45, 0, 1, 0, 0}},
        {"translate(5) moves along x", 7, {5}, 1, {1, 0, 0, 1, 5, 0}},
        {"translate(5 6)", 8, {5, 6}, 2, {1, 0, 0, 1, 5, 6}},
    };
    for (const auto &c : cases)
    {
        pdc_matrix M;
        ASSERT_TRUE(pdf_svg_transform_matrix(c.type, c.nums, c.count, &M)) << c.what;
        const double got[6] = {M.a, M.b, M.c, M.d, M.e, M.f};
        const double want[6] = {c.expected.a, c.expected.b, c.expected.c,
                                c.expected.d, c.expected.e, c.expected.f};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-12) << c.what << " [" << i << "]";
    }
    pdc_matrix M;
    const double one = 1;
    EXPECT_FALSE(pdf_svg_transform_matrix(2, &one, 1, &M)) << "rotation about a point";
    EXPECT_FALSE(pdf_svg_transform_matrix(4, &one, 1, &M)) << "too few numbers";
    EXPECT_FALSE(pdf_svg_transform_matrix(9, &one, 1, &M)) << "unknown type";
}

} // namespace
