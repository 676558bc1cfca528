// Presentation properties: initial values, font keywords and transform matrices.
#include <gtest/gtest.h>

#include <math.h>

#include "vecgra/pdf_svg_props.h"

namespace
{

TEST(VgProps, InitialValuesAreTheDocumentDefaults)
{
    pdf_svg_props pr;
    // Filling with a pattern other than zero makes a field that the initialiser forgets show up;
    // over zeroed memory, the many expected zeros would pass by chance.
    memset(&pr, 0x5A, sizeof pr);
    pdf_svg_props_init(&pr);
    EXPECT_EQ(pr.fill.kind, SVG_PAINT_COLOR);
    EXPECT_EQ(pr.fill.color, 0);
    EXPECT_EQ(pr.stroke.kind, SVG_PAINT_NONE);
    EXPECT_EQ(pr.fillrgb, 0);
    // -1 stands for no colour, in keeping with the stroke paint of kind none, whereas 0 in fillrgb
    // is black.
    EXPECT_EQ(pr.strokergb, -1);
    EXPECT_EQ(pr.fillrule, SVG_KW_NONZERO);
    EXPECT_EQ(pr.linecap, SVG_KW_BUTT);
    EXPECT_EQ(pr.linejoin, SVG_KW_MITER);
    EXPECT_DOUBLE_EQ(pr.miterlimit, 4);
    EXPECT_DOUBLE_EQ(pr.strokewidth, 1);
    EXPECT_DOUBLE_EQ(pr.fontsize, 12);
    // Half of the font size of 12; the ex row of the font size test builds on it.
    EXPECT_DOUBLE_EQ(pr.xheight, 6);
    // Weights are kept in hundreds, so 4 is the normal weight 400 and 7 is bold.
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

// A step moves one place along the scale of widths and stays put at either end: condensed + 1 is
// semi-condensed, while ultra-condensed - 1 remains itself. Normal is part of the scale, one place
// above semi-condensed.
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
    // A relative keyword has no size of its own, so the table answers 0; the size then has to come
    // from the parent.
    EXPECT_DOUBLE_EQ(pdf_svg_font_size_keyword(SVG_KW_LARGER), 0);
    EXPECT_EQ(pdf_svg_font_weight_of_class(7), 700);
    // The normal weight is reported as 0, not as 400.
    EXPECT_EQ(pdf_svg_font_weight_of_class(4), 0);
}

// The renderer takes the reader's one conversion of transform kinds.
TEST(VgProps, TransformMatricesByKind)
{
    const double s30 = 0.5, t45 = 1.0;
    struct
    {
        const char *what;
        int kind;
        double nums[6];
        double expected[6];
    } cases[] = {
        {"matrix", SVG_TRAFO_MATRIX, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"rotate 30", SVG_TRAFO_ROTATE, {30}, {cos(M_PI / 6), s30, -s30, cos(M_PI / 6), 0, 0}},
        {"scale(s)", SVG_TRAFO_SCALE1, {2}, {2, 0, 0, 2, 0, 0}},
        {"scale(sx sy)", SVG_TRAFO_SCALE, {2, 3}, {2, 0, 0, 3, 0, 0}},
        {"skewX puts tan into c", SVG_TRAFO_SKEWX, {45}, {1, 0, t45, 1, 0, 0}},
        {"skewY puts tan into b", SVG_TRAFO_SKEWY, {45}, {1, t45, 0, 1, 0, 0}},
        {"translate(5) moves along x", SVG_TRAFO_TRANSLATE1, {5}, {1, 0, 0, 1, 5, 0}},
        {"translate(5 6)", SVG_TRAFO_TRANSLATE, {5, 6}, {1, 0, 0, 1, 5, 6}},
    };
    for (const auto &c : cases)
    {
        double m[6];
        // Stops at a refused kind, as the comparison below would otherwise read a matrix that says
        // nothing about the case.
        ASSERT_TRUE(svg_trafo_kind_matrix(c.kind, c.nums, m)) << c.what;
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(m[i], c.expected[i], 1e-12) << c.what << " [" << i << "]";
    }
    // right angles come out exact, so that rotated boxes stay boxes
    const double angles[][6] = {{90}, {180}, {-90}, {270}};
    const double exact[][4] = {{0, 1, -1, 0}, {-1, 0, 0, -1}, {0, -1, 1, 0}, {0, -1, 1, 0}};
    for (int k = 0; k < 4; ++k)
    {
        double m[6];
        ASSERT_TRUE(svg_trafo_kind_matrix(SVG_TRAFO_ROTATE, angles[k], m));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(m[i], exact[k][i]) << "rotate " << angles[k][0] << " [" << i << "]";
    }
    double m[6];
    const double one[6] = {1};
    EXPECT_FALSE(svg_trafo_kind_matrix(2, one, m)) << "no kind: rotation about a point is a matrix";
    EXPECT_FALSE(svg_trafo_kind_matrix(9, one, m)) << "unknown kind";
    // A refused kind still writes the matrix, so a caller that ignores the result has no
    // uninitialised numbers in it.
    EXPECT_EQ(m[0], 1.0) << "the identity for an unknown kind";
}

} // namespace

#include "vg_props_fixture.h"

namespace vtest
{
namespace
{
using namespace vgprops;

struct VgPropsCtx : VgFixture
{
    void SetUp() override
    {
        // The base goes first because SetUpContext takes its document and core from `p`.
        VgFixture::SetUp();
        SetUpContext();
    }

    // Runs the processing-pass handler of the value's attribute on a fresh child state.
    node_pe Apply(const svg_an &v, const pdf_svg_props *parent_props = nullptr)
    {
        if (parent_props)
            parent.pr = *parent_props;
        node_pe s = parent;
        s.parent = &parent;
        for (const pdf_svg_prop_row &r : pdf_svg_prop_rows)
            if (r.index == v.index)
            {
                r.apr(&ctx, &s, &v);
                return s;
            }
        ADD_FAILURE() << "no processor for attribute " << v.index;
        return s;
    }
};

// Each row sets a single property of the parent and applies one value to a fresh child, so the
// expected number depends on these two alone. The percentage and em rows scale the parent's size:
// 12 * 1.5 = 18 and 12 * 2 = 24.
TEST_F(VgPropsCtx, FontSizeWeightAndStretchFollowTheParent)
{
    const int fs = PropIndex("font-size"), fw = PropIndex("font-weight"),
              fst = PropIndex("font-stretch");
    struct
    {
        const char *what;
        svg_an v;
        double parentsize;
        double expected;
    } sizes[] = {
        {"150% of 12", Len(fs, 150, SVG_U_PERCENT), 12, 18},
        {"2em of 12", Len(fs, 2, SVG_U_EM), 12, 24},
        {"2ex of the parent's x-height 6", Len(fs, 2, SVG_U_EX), 12, 12},
        {"medium", KeyNum(fs, SVG_KW_MEDIUM), 20, 14},
        {"smaller under 12", KeyNum(fs, SVG_KW_SMALLER), 12, 10},
        {"smaller under 3 stops at 2", KeyNum(fs, SVG_KW_SMALLER), 3, 2},
        {"larger", KeyNum(fs, SVG_KW_LARGER), 12, 14},
        {"inherit", KeyNum(fs, SVG_KW_INHERIT), 17, 17},
        {"10pt at unit scale 1", Len(fs, 10, SVG_U_PT), 12, 10},
    };
    for (const auto &c : sizes)
    {
        pdf_svg_props pp = parent.pr;
        pp.fontsize = c.parentsize;
        EXPECT_DOUBLE_EQ(Apply(c.v, &pp).pr.fontsize, c.expected) << c.what;
    }
    struct
    {
        const char *what;
        svg_an v;
        int parentvalue, expected;
    } keys[] = {
        {"bolder under bold", Key(fw, SVG_KW_BOLDER), 7, 9},
        {"bolder stops at 9", Key(fw, SVG_KW_BOLDER), 8, 9},
        {"lighter under 200", Key(fw, SVG_KW_LIGHTER), 2, 1},
        {"normal", Key(fw, SVG_KW_NORMAL), 7, 4},
        {"bold", Key(fw, SVG_KW_BOLD), 4, 7},
        {"300", Key(fw, 3), 4, 3},
        {"regular is normal", Key(fw, SVG_KW_REGULAR), 7, 4},
        {"inherit", Key(fw, SVG_KW_INHERIT), 6, 6},
    };
    for (const auto &c : keys)
    {
        pdf_svg_props pp = parent.pr;
        pp.fontweight = c.parentvalue;
        EXPECT_EQ(Apply(c.v, &pp).pr.fontweight, c.expected) << c.what;
    }
    struct
    {
        const char *what;
        int key, parentvalue, expected;
    } stretches[] = {
        {"wider under condensed", SVG_KW_WIDER, SVG_KW_CONDENSED, SVG_KW_SEMI_CONDENSED},
        {"narrower at the end stays", SVG_KW_NARROWER, SVG_KW_ULTRA_CONDENSED,
         SVG_KW_ULTRA_CONDENSED},
        {"a word is stored", SVG_KW_EXPANDED, SVG_KW_NORMAL, SVG_KW_EXPANDED},
        {"inherit", SVG_KW_INHERIT, SVG_KW_CONDENSED, SVG_KW_CONDENSED},
    };
    for (const auto &c : stretches)
    {
        pdf_svg_props pp = parent.pr;
        pp.fontstretch = c.parentvalue;
        EXPECT_EQ(Apply(Key(fst, c.key), &pp).pr.fontstretch, c.expected) << c.what;
    }
}

// No parent properties are passed, so every row starts from the initial values; "visibility
// inherit" therefore yields visible. All fields are read as double, which lets keywords and
// numbers share one table.
TEST_F(VgPropsCtx, KeywordAndNumberProperties)
{
    struct
    {
        const char *what;
        svg_an v;
        // Picks the field to check, so that a row needs no code of its own in the loop.
        std::function<double(const pdf_svg_props &)> field;
        double expected;
    } cases[] = {
        {"overflow scroll is hidden", Key(PropIndex("overflow"), SVG_KW_SCROLL),
         [](const pdf_svg_props &r) { return r.overflow; }, SVG_KW_HIDDEN},
        {"overflow auto is visible", Key(PropIndex("overflow"), SVG_KW_AUTO),
         [](const pdf_svg_props &r) { return r.overflow; }, SVG_KW_VISIBLE},
        {"kerning 2px: the unit is not applied", Len(PropIndex("kerning"), 2, SVG_U_IN),
         [](const pdf_svg_props &r) { return r.kerning; }, 2},
        {"kerning auto", KeyNum(PropIndex("kerning"), SVG_KW_AUTO),
         [](const pdf_svg_props &r) { return r.kerning; }, PDF_SVG_UNSET},
        {"letter-spacing 10% is 0", Len(PropIndex("letter-spacing"), 10, SVG_U_PERCENT),
         [](const pdf_svg_props &r) { return r.letterspacing; }, 0},
        {"letter-spacing 1in", Len(PropIndex("letter-spacing"), 1, SVG_U_IN),
         [](const pdf_svg_props &r) { return r.letterspacing; }, 72},
        {"word-spacing normal", KeyNum(PropIndex("word-spacing"), SVG_KW_NORMAL),
         [](const pdf_svg_props &r) { return r.wordspacing; }, 0},
        {"baseline-shift sub", KeyNum(PropIndex("baseline-shift"), SVG_KW_SUB),
         [](const pdf_svg_props &r) { return r.baselineshift; }, PDF_SVG_UNSET},
        {"baseline-shift super", KeyNum(PropIndex("baseline-shift"), SVG_KW_SUPER),
         [](const pdf_svg_props &r) { return r.baselineshift; }, -PDF_SVG_UNSET},
        {"baseline-shift 50% of the font size", Len(PropIndex("baseline-shift"), 50, SVG_U_PERCENT),
         [](const pdf_svg_props &r) { return r.baselineshift; }, 6},
        {"font-size-adjust none", KeyNum(PropIndex("font-size-adjust"), SVG_KW_NONE),
         [](const pdf_svg_props &r) { return r.fontsizeadjust; }, 0},
        {"font-size-adjust 0.5", Len(PropIndex("font-size-adjust"), 0.5),
         [](const pdf_svg_props &r) { return r.fontsizeadjust; }, 0.5},
        {"xml:space preserve", Key(PropIndex("xml:space"), SVG_KW_PRESERVE),
         [](const pdf_svg_props &r) { return r.xmlspace; }, 1},
        {"display none", Key(PropIndex("display"), SVG_KW_NONE),
         [](const pdf_svg_props &r) { return r.display; }, SVG_KW_NONE},
        {"visibility inherit", Key(PropIndex("visibility"), SVG_KW_INHERIT),
         [](const pdf_svg_props &r) { return r.visibility; }, SVG_KW_VISIBLE},
        {"fill-rule evenodd", Key(PropIndex("fill-rule"), SVG_KW_EVENODD),
         [](const pdf_svg_props &r) { return r.fillrule; }, SVG_KW_EVENODD},
        {"stop-opacity", Len(PropIndex("stop-opacity"), 0.25),
         [](const pdf_svg_props &r) { return r.stopopacity; }, 0.25},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(c.field(Apply(c.v).pr), c.expected) << c.what;
}

// Fill, color and stop-color get three different values, so the result shows which one was read:
// 0xFF0000 would mean the fill, 0x123456 the inherited stop colour and 0x00FF00 the color
// property.
TEST_F(VgPropsCtx, StopColorCurrentColorTakesTheColorNotTheFill)
{
    const int sc = PropIndex("stop-color");
    svg_an color = Len(PropIndex("color"), 0);
    color.u.color = 0x00FF00;
    pdf_svg_props pp = parent.pr;
    pp.fill.color = 0xFF0000;
    pp.stopcolor = 0x123456;
    node_pe s = Apply(color, &pp);
    // Apply starts from the parent, so storing the result there makes the next call see the color
    // as already set.
    parent.pr = s.pr; // the element's own color, set before its stop-color
    svg_an cur = Len(sc, 0);
    cur.sub = SVG_PAINT_CURRENTCOLOR;
    EXPECT_EQ(Apply(cur).pr.stopcolor, 0x00FF00);
    svg_an inh = Len(sc, 0);
    inh.sub = SVG_PAINT_INHERIT;
    EXPECT_EQ(Apply(inh).pr.stopcolor, 0x123456);
    svg_an col = Len(sc, 0);
    col.sub = SVG_PAINT_COLOR;
    col.u.ref.color = 0x0000FF;
    EXPECT_EQ(Apply(col).pr.stopcolor, 0x0000FF);
}

TEST_F(VgPropsCtx, DegenerateTransformMarksTheElementInvalid)
{
    node_pe s = Apply(Trafo(SVG_TRAFO_SCALE1, {0}));
    EXPECT_TRUE(ctx.flags & PDF_SVG_RF_INVALID_TRANSFORM) << "scale(0)";
    // The flag is cleared by hand so that the next check depends on the valid translation alone.
    ctx.flags = 0;
    Apply(Trafo(SVG_TRAFO_TRANSLATE1, {5}));
    EXPECT_FALSE(ctx.flags & PDF_SVG_RF_INVALID_TRANSFORM);
    (void)s;

    // the pre-pass: into the element's own matrix, and into ctm unless children are visited
    svg_an v = Trafo(SVG_TRAFO_TRANSLATE, {5, 6});
    pdf_svg_app_transform(&ctx, &st, &v);
    EXPECT_EQ(ctx.pptrafo.e, 5);
    EXPECT_EQ(ctx.ctm.f, 6);
    ctx.flags |= PDF_SVG_RF_CHILD_PREPASS;
    pdf_svg_app_transform(&ctx, &st, &v);
    // The second translation adds to the first, 5 + 5 = 10, while ctm keeps the 5 of the first
    // call. That 5 also shows that translate(5), run through Apply above, left ctm untouched.
    EXPECT_EQ(ctx.pptrafo.e, 10);
    EXPECT_EQ(ctx.ctm.e, 5) << "children change only the element's own matrix";

    // inside a clip path the matrix is gathered into the state
    ctx.flags = 0;
    // A cliplevel above 0 sends the matrix to cliptrafo. This starts as the identity, so scale(2
    // 3) leaves 3 in d.
    ctx.cliplevel = 1;
    EXPECT_EQ(Apply(Trafo(SVG_TRAFO_SCALE, {2, 3})).pr.cliptrafo.d, 3);
}

// Has no SetUp of its own, unlike the other fixtures: the context is made with output on, inside
// the Draw callback of each case.
struct VgPropsContent : VgFixture
{
};

// Checks the operators themselves and not the state. A matrix that changes nothing is left out,
// and a degenerate one must not reach the page either, since it cannot be inverted.
TEST_F(VgPropsContent, TransformsAreWrittenAsCm)
{
    struct
    {
        const char *what;
        int kind;
        std::initializer_list<double> nums;
        const char *content;
    } cases[] = {
        {"translate(5) moves along x", SVG_TRAFO_TRANSLATE1, {5}, "1 0 0 1 5 0 cm\n"},
        {"rotate(90)", SVG_TRAFO_ROTATE, {90}, "0 1 -1 0 0 0 cm\n"},
        {"skewX(45)", SVG_TRAFO_SKEWX, {45}, "1 0 1 1 0 0 cm\n"},
        {"identity matrix writes nothing", SVG_TRAFO_MATRIX, {1, 0, 0, 1, 0, 0}, ""},
        {"scale(0) writes nothing", SVG_TRAFO_SCALE1, {0}, ""},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string content = Draw(
            [&]
            {
                // A new context for each case resets the matrices and flags, so neither an earlier
                // transform nor the invalid mark of scale(0) carries over.
                SetUpContext(1);
                svg_an v = Trafo(c.kind, c.nums);
                pdf_svg_apr_transform(&ctx, &st, &v);
            });
        EXPECT_EQ(content, c.content);
    }
}

} // namespace
} // namespace vtest

namespace vtest
{
namespace
{

// The context has to exist before Parse, which stores the parser in it; StateOf then hands that
// context to the handlers.
struct VgPropsParsed : VgFixture
{
    void SetUp() override
    {
        VgFixture::SetUp();
        SetUpContext();
    }
};

// Values as the reader types them, inherited down the tree by copying states.
TEST_F(VgPropsParsed, ParsedValuesReachTheStateAndAreInherited)
{
    ASSERT_NE(Parse(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
  <g font-size="150%" font-weight="bold" font-stretch="condensed" overflow="scroll"
     style="letter-spacing: 10%; word-spacing: 2px; kerning: 3in; fill-rule: evenodd">
    <g id="a" font-size="2em" font-weight="bolder" font-stretch="wider" display="none"
       xml:space="preserve" font-family="serif, 'My Font'" baseline-shift="super">
      <rect id="b" width="1" height="1" font-size="smaller" font-weight="inherit"
            font-stretch="narrower" overflow="auto" visibility="hidden" stop-color="currentColor"
            color="#00ff00" text-anchor="middle" writing-mode="tb"/>
    </g>
  </g>
</svg>)"),
              nullptr);
    node_pe a = StateOf("a");
    EXPECT_DOUBLE_EQ(a.pr.fontsize, 36) << "2em of 18 (150% of 12)";
    EXPECT_EQ(a.pr.fontweight, 9);
    EXPECT_EQ(a.pr.fontstretch, SVG_KW_SEMI_CONDENSED);
    // Set by the outer group, where scroll is stored as hidden; "a" has no overflow of its own.
    EXPECT_EQ(a.pr.overflow, SVG_KW_HIDDEN);
    EXPECT_EQ(a.pr.display, SVG_KW_NONE);
    EXPECT_EQ(a.pr.xmlspace, 1);
    EXPECT_DOUBLE_EQ(a.pr.letterspacing, 0);
    EXPECT_DOUBLE_EQ(a.pr.wordspacing, 2);
    // 3in again without its unit, this time from a style declaration, so the reader does not
    // convert it either.
    EXPECT_DOUBLE_EQ(a.pr.kerning, 3);
    EXPECT_EQ(a.pr.fillrule, SVG_KW_EVENODD);
    EXPECT_EQ(a.pr.baselineshift, -PDF_SVG_UNSET);
    ASSERT_EQ(a.pr.fontfamilycount, 2);
    EXPECT_EQ(a.pr.fontfamilycodes[0], 89); // serif
    EXPECT_STREQ(a.pr.fontfamilynames[1], "My Font");
    // This rebuilds the states, so from here on `a` is good only for its own properties. "b"
    // writes stop-color ahead of color, which works only if the value of color is processed first.
    node_pe b = StateOf("b");
    EXPECT_DOUBLE_EQ(b.pr.fontsize, 34);
    EXPECT_EQ(b.pr.fontweight, 9);
    EXPECT_EQ(b.pr.fontstretch, SVG_KW_CONDENSED);
    EXPECT_EQ(b.pr.overflow, SVG_KW_VISIBLE);
    EXPECT_EQ(b.pr.visibility, SVG_KW_HIDDEN);
    EXPECT_EQ(b.pr.display, SVG_KW_NONE) << "inherited from a";
    EXPECT_EQ(b.pr.textanchor, 60);
    EXPECT_EQ(b.pr.writingmode, 112);
    EXPECT_EQ(b.pr.color, 0x00FF00);
    EXPECT_EQ(b.pr.stopcolor, 0x00FF00) << "currentColor is the element's color, given after it";
}

} // namespace
} // namespace vtest

namespace vtest
{
namespace
{

// Calls the handler directly rather than through StateOf, because the paint to be captured is put
// into the parent by hand and StateOf would start from the initial state.
TEST_F(VgPropsParsed, TextDecorationsCaptureThePaintOfTheirElement)
{
    ASSERT_NE(Parse(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
  <g id="four" text-decoration="underline overline line-through blink">
    <g id="none" text-decoration="none"/>
    <g id="blink" text-decoration="blink underline"/>
  </g>
</svg>)"),
              nullptr);
    // the paint in effect where the decoration is given goes into its record
    parent.pr.fillrgb = 0x112233;
    parent.pr.strokewidth = 2.5;
    // The properties hold only pointers to these arrays, which therefore have to outlive every
    // state copied from the parent; being static, they do.
    static const double dashes[] = {1, 0.5};
    static const uint8_t units[] = {SVG_U_IN, SVG_U_NONE};
    parent.pr.dashvalues = dashes;
    parent.pr.dashunits = units;
    parent.pr.dashcount = 2;
    node_pe four = parent;
    four.node = svg_name_to_nid(parser, "four");
    pdf_svg_apr_text_decoration(&ctx, &four, svg_node_value(four.node, 38));
    const int kinds[3] = {PDF_SVG_DECO_UNDERLINE, PDF_SVG_DECO_OVERLINE, PDF_SVG_DECO_LINETHROUGH};
    for (int i = 0; i < 3; ++i)
    {
        // The records fill the slots in the order in which the attribute lists the decorations.
        ASSERT_NE(four.pr.textdeco[i], nullptr) << i;
        EXPECT_EQ(four.pr.textdeco[i]->kind, kinds[i]);
        EXPECT_EQ(four.pr.textdeco[i]->fillcolor, 0x112233);
        EXPECT_EQ(four.pr.textdeco[i]->strokewidth, 2.5);
        ASSERT_EQ(four.pr.textdeco[i]->dashcount, 2);
        // 1 inch is 72 units. The record has an array of its own with converted lengths, while the
        // properties keep the number and its unit apart.
        EXPECT_EQ(four.pr.textdeco[i]->dasharray[0], 72) << "dashes in user units";
    }
    EXPECT_NE(four.pr.textdeco[0], four.pr.textdeco[1]) << "a record per decoration";

    // Copied from "four" and not from the parent, so all three slots are taken before the handler
    // runs, and finding them empty proves that it cleared them.
    node_pe none = four;
    none.node = svg_name_to_nid(parser, "none");
    pdf_svg_apr_text_decoration(&ctx, &none, svg_node_value(none.node, 38));
    for (text_deco *td : none.pr.textdeco)
        EXPECT_EQ(td, nullptr) << "none empties the inherited decorations";

    node_pe blink = four;
    blink.node = svg_name_to_nid(parser, "blink");
    pdf_svg_apr_text_decoration(&ctx, &blink, svg_node_value(blink.node, 38));
    // Slots go by position in the list and not by kind: for "blink underline" the underline lands
    // in slot 1, though it was in slot 0 of "four".
    EXPECT_EQ(blink.pr.textdeco[0], nullptr) << "blink keeps its slot empty";
    ASSERT_NE(blink.pr.textdeco[1], nullptr);
    EXPECT_EQ(blink.pr.textdeco[1]->kind, PDF_SVG_DECO_UNDERLINE);
    // The line-through inherited from "four" is gone: a new list replaces the old one as a whole
    // and is not merged with it.
    EXPECT_EQ(blink.pr.textdeco[2], nullptr);
}

} // namespace
} // namespace vtest
