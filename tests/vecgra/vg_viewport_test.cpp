// Viewports: fit method and relative position of preserveAspectRatio values.
#include <gtest/gtest.h>

#include "vecgra/pdf_svg_props.h"

namespace
{

// Follows a viewBox and its preserveAspectRatio from keyword to fit method, then to the embedding
// matrix, then to the operators on the page. VgViewportCtx calls the processors directly and reads
// the state they leave in ctx, such as the viewport stack, while VgViewportContent compares the
// content they write. VgUseCtx covers links that a use cannot follow. Tests of nested svg, symbol
// and view elements run the outermost svg first, because the later elements take their size or
// coordinates from the viewport it opens.
TEST(VgViewport, FitMethodAndPositionOfPreserveAspectRatio)
{
    // A position of 0 is the left or top edge, 0.5 the middle and 1 the right or bottom edge, so
    // xMinYMax is (0, 1). A meet of 0 means slice, which the keyword none overrides.
    struct
    {
        const char *what;
        int align, meet, method;
        double x, y;
    } cases[] = {
        {"no value: meet centred", 0, 1, PDF_SVG_FIT_MEET, 0.5, 0.5},
        {"none stretches", SVG_KW_NONE, 1, PDF_SVG_FIT_ENTIRE, 0.5, 0.5},
        {"none with slice still stretches", SVG_KW_NONE, 0, PDF_SVG_FIT_ENTIRE, 0.5, 0.5},
        {"xMinYMax slice", SVG_KW_XMINYMAX, 0, PDF_SVG_FIT_SLICE, 0, 1},
        {"xMidYMid meet", SVG_KW_XMIDYMID, 1, PDF_SVG_FIT_MEET, 0.5, 0.5},
        {"xMaxYMin", SVG_KW_XMAXYMIN, 1, PDF_SVG_FIT_MEET, 1, 0},
        {"xMinYMid", SVG_KW_XMINYMID, 1, PDF_SVG_FIT_MEET, 0, 0.5},
        {"xMaxYMax", SVG_KW_XMAXYMAX, 1, PDF_SVG_FIT_MEET, 1, 1},
        {"xMidYMin slice", SVG_KW_XMIDYMIN, 0, PDF_SVG_FIT_SLICE, 0.5, 0},
        {"another keyword: origin", SVG_KW_AUTO, 1, PDF_SVG_FIT_MEET, 0, 0},
    };
    for (const auto &c : cases)
    {
        int method = -1;
        // Starts outside the range 0 to 1, so a result the function fails to write cannot pass for
        // a real one.
        pdc_vector pos = {-1, -1};
        pdf_svg_get_fitmethod(c.align, c.meet, &method, &pos);
        EXPECT_EQ(method, c.method) << c.what;
        EXPECT_EQ(pos.x, c.x) << c.what;
        EXPECT_EQ(pos.y, c.y) << c.what;
    }
}

} // namespace

#include "vg_props_fixture.h"
#include "../support/warning_log.h"

namespace vtest
{
namespace
{
using namespace vgprops;

struct VgViewportCtx : VgFixture
{
    void SetUp() override
    {
        VgFixture::SetUp();
        SetUpContext();
    }
};

// Compares the elements in the order a to f with a small tolerance. The index in the message tells
// a wrong scale or rotation (0 to 3) from a wrong shift (4 and 5).
void ExpectMatrix(const pdc_matrix &M, const pdc_matrix &want, const char *what)
{
    const double got[6] = {M.a, M.b, M.c, M.d, M.e, M.f};
    const double exp[6] = {want.a, want.b, want.c, want.d, want.e, want.f};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(got[i], exp[i], 1e-9) << what << " [" << i << "]";
}

TEST_F(VgViewportCtx, ViewBoxIntoViewportGivesTheEmbeddingMatrix)
{
    const int T = SVG_T_SVG;
    // x, y, w and h are the viewport, s is the unit scale, and vb holds the origin and size of the
    // viewBox. In the default row min(200 / 100, 200 / 50) = 2 leaves the content 100 high in a
    // viewport of 200, so centring shifts it by 50.
    struct
    {
        const char *what;
        bool aspect;
        int align, meet;
        double vb[4];
        double x, y, w, h, s;
        // Slice takes the larger scale: max(200 / 50, 200 / 100) = 4 makes the content 400 high,
        // and aligning its bottom gives 200 - 400 = -200. With origins on both sides the shift is
        // viewport minus scaled viewBox: 5 - 10 = -5 and 6 - 20 = -14. Where no viewBox is usable,
        // s scales the content but not the shift, which stays 10, 20.
        pdc_matrix expected;
    } cases[] = {
        {"none stretches each direction", true, SVG_KW_NONE, 1, {0, 0, 100, 50}, 0, 0, 200, 200,
         1, {2, 0, 0, 4, 0, 0}},
        {"default: uniform, centred", false, 0, 1, {0, 0, 100, 50}, 0, 0, 200, 200, 1,
         {2, 0, 0, 2, 0, 50}},
        {"xMinYMax slice: larger scale, bottom aligned", true, SVG_KW_XMINYMAX, 0,
         {0, 0, 50, 100}, 0, 0, 200, 200, 1, {4, 0, 0, 4, 0, -200}},
        {"xMaxYMid meet: right aligned", true, SVG_KW_XMAXYMID, 1, {0, 0, 100, 100}, 0, 0, 300,
         100, 1, {1, 0, 0, 1, 200, 0}},
        {"viewBox origin and viewport origin", false, 0, 1, {10, 20, 100, 100}, 5, 6, 100, 100, 1,
         {1, 0, 0, 1, -5, -14}},
        {"zero-width viewBox is absent: translation", false, 0, 1, {0, 0, 0, 50}, 10, 20, 200,
         200, 1, {1, 0, 0, 1, 10, 20}},
        {"no usable viewBox: unit scale before translation", false, 0, 1, {0, 0, 0, 0}, 10, 20,
         200, 200, 0.75, {0.75, 0, 0, 0.75, 10, 20}},
        {"degenerate viewport: identity", false, 0, 1, {0, 0, 100, 100}, 0, 0, 0, 100, 1,
         {1, 0, 0, 1, 0, 0}},
    };
    for (const auto &c : cases)
    {
        svg_an aspect = Aspect(T, c.align, c.meet);
        svg_an vb = ViewBox(T, c.vb[0], c.vb[1], c.vb[2], c.vb[3]);
        pdc_placement pl;
        // A null aspect stands for an absent attribute. The viewBox is passed in each row, so the
        // function itself has to recognise one of zero width as unusable.
        pdf_svg_calc_viewport(&ctx, c.aspect ? &aspect : nullptr, &vb, c.x, c.y, c.w, c.h, c.s,
                              &pl);
        ExpectMatrix(pl.matrix, c.expected, c.what);
    }
}

TEST_F(VgViewportCtx, MappingIsLoggedAtLevelThree)
{
    WarningLogFile log;
    log.Start(p->pdc, "vecgra 3");
    // The context holds a level of its own beside the one given to the log, and the test sets both
    // to 3.
    ctx.loglevel = 3;
    svg_an vb = ViewBox(SVG_T_SVG, 0, 0, 100, 50);
    pdc_placement pl;
    pdf_svg_calc_viewport(&ctx, nullptr, &vb, 0, 0, 200, 200, 1, &pl);
    EXPECT_NE(log.Text().find("\t\t\tviewport=0,0 200,200\n\t\t\tfitmethod=meet\n"
                              "\t\t\trelpos=0.5,0.5\n\t\t\twindow=0,0 100,50\n"
                              "\t\t\tfitscale=2,2\n\t\t\tembedtrafo=2,0,0,2,0,50\n"),
              std::string::npos)
        << log.Text();
}

// The outermost svg: its unit scale, and the viewport percentages and absolute units refer to.
TEST_F(VgViewportCtx, OutermostSvgSetsTheUnitScaleOfAbsoluteUnits)
{
    const int T = SVG_T_SVG;
    struct
    {
        // Absolute units on both sides give a scale of 4/3, and one inch is then 72 × 4/3 = 96
        // user units. With a px side or no units the scale is 1 and the inch 72.
        const char *what;
        int wunit, hunit;
        bool vb;
        double unitscale, inch;
    } cases[] = {
        {"10cm x 5cm: drawn at 0.75, 1in is 96", SVG_U_CM, SVG_U_CM, false, 4.0 / 3, 96},
        {"unitless: 1in is 72", SVG_U_NONE, SVG_U_NONE, false, 1, 72},
        {"px on one side: scale 1", SVG_U_CM, SVG_U_PX, false, 1, 72},
        {"a viewBox does not change the unit scale", SVG_U_IN, SVG_U_MM, true, 4.0 / 3, 96},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Drops the viewport of the previous row, as the stack must hold exactly one entry at the
        // end of each row.
        TearDownContext();
        // The viewport's size is taken from here, in points, and not from the attributes: the last
        // row says 10in by 5mm and still expects 283.46 by 141.73.
        vg.width = 283.46;
        vg.height = 141.73;
        std::vector<svg_an> vals = {Len(AttrIndex(T, "width"), 10, c.wunit),
                                    Len(AttrIndex(T, "height"), 5, c.hunit)};
        if (c.vb)
            vals.push_back(ViewBox(T, 0, 0, 283.46, 141.73));
        ctx.root = Node(T, vals);
        // Node() also sets st.node, so the copy is made after it. The processor writes into the
        // record it is given, here overflow, and the copy keeps that out of st for the next row.
        node_pe s = st;
        pdf_svg_epr_svg(&ctx, &s);
        ASSERT_NE(ctx.vp, nullptr);
        EXPECT_NEAR(ctx.vp->unitscale, c.unitscale, 1e-12);
        EXPECT_NEAR(pdf_svg_convert_length(&ctx, &s, 1, SVG_U_IN, PDF_SVG_OTHER, nullptr),
                    c.inch, 1e-9);
        EXPECT_NEAR(ctx.vp->width, 283.46, 1e-9);
        EXPECT_NEAR(ctx.vp->height, 141.73, 1e-9);
        EXPECT_EQ(s.pr.overflow, SVG_KW_HIDDEN) << "descendants inherit hidden";
        EXPECT_EQ(pdc_vtr_size(ctx.vpstack), 1);
    }
}

TEST_F(VgViewportCtx, PercentagesReferToTheViewportInUserUnits)
{
    const int T = SVG_T_SVG;
    vg.width = 300;
    vg.height = 400;
    ctx.root = Node(T, {ViewBox(T, 0, 0, 150, 200)}); // fit scale 2: 150 x 200 user units
    pdf_svg_epr_svg(&ctx, &st);
    ASSERT_NE(ctx.vp, nullptr);
    EXPECT_DOUBLE_EQ(
        pdf_svg_convert_length(&ctx, &st, 50, SVG_U_PERCENT, PDF_SVG_HORIZONTAL, nullptr), 75);
    EXPECT_DOUBLE_EQ(
        pdf_svg_convert_length(&ctx, &st, 50, SVG_U_PERCENT, PDF_SVG_VERTICAL, nullptr), 100);
    // neither direction: the normalised diagonal sqrt((150² + 200²) / 2)
    EXPECT_NEAR(pdf_svg_convert_length(&ctx, &st, 50, SVG_U_PERCENT, PDF_SVG_OTHER, nullptr),
                0.5 * sqrt((150.0 * 150 + 200.0 * 200) / 2), 1e-9);
    // A reference passed by the caller takes the place of the viewport: 50% of 30 is 15, not the
    // 100 found above.
    const double ref = 30;
    EXPECT_DOUBLE_EQ(
        pdf_svg_convert_length(&ctx, &st, 50, SVG_U_PERCENT, PDF_SVG_VERTICAL, &ref), 15);
}

TEST_F(VgViewportCtx, NestedSvgSymbolAndUseSizes)
{
    const int T = SVG_T_SVG;
    ctx.root = Node(T, {});
    pdf_svg_epr_svg(&ctx, &st); // 400 x 300
    // The processors are called without the walk through the tree, so the test raises the level
    // itself. The next viewport must record it, as the check for level 1 shows.
    ++ctx.level;

    // nested svg without a size: the whole enclosing viewport
    node_pe n1 = st;
    Node(T, {Len(AttrIndex(T, "x"), 10), Len(AttrIndex(T, "y"), 20)});
    n1.node = st.node;
    pdf_svg_epr_svg(&ctx, &n1);
    EXPECT_DOUBLE_EQ(ctx.vp->width, 400);
    EXPECT_DOUBLE_EQ(ctx.vp->height, 300);
    EXPECT_EQ(ctx.vp->level, 1);
    ++ctx.level;

    // reached through a use with a size: the use's size wins
    node_pe n2 = st;
    n2.node = Node(T, {Len(AttrIndex(T, "width"), 50, SVG_U_PERCENT)});
    // The element's own width of 50% would give 200 of the enclosing 400, but the use's 80
    // replaces it. A use size of 0 counts as not given, so the height falls back to the enclosing
    // 300.
    ctx.usewidth = 80;
    ctx.useheight = 0;
    pdf_svg_epr_svg(&ctx, &n2);
    EXPECT_DOUBLE_EQ(ctx.vp->width, 80);
    EXPECT_DOUBLE_EQ(ctx.vp->height, 300) << "height of the enclosing viewport";
    EXPECT_EQ(pdc_vtr_size(ctx.vpstack), 3);
    // Cleared by hand, because the size of a use would otherwise apply to the symbol processed
    // next.
    ctx.usewidth = 0;

    // a symbol opens no viewport
    node_pe n3 = st;
    n3.node = Node(svg_elem_lookup("symbol"), {});
    // The stack still holds three entries afterwards: the outermost svg and the two nested ones.
    pdf_svg_epr_symbol(&ctx, &n3);
    EXPECT_EQ(pdc_vtr_size(ctx.vpstack), 3);
}

TEST_F(VgViewportCtx, SwitchOpensItsRecord)
{
    ctx.level = 3;
    pdf_svg_epr_switch(&ctx, &st);
    ASSERT_NE(ctx.switchstack, nullptr);
    switch_state *sw = pdc_vtr_top<switch_state>(ctx.switchstack);
    // The record keeps the level at which the switch was met. No case is chosen yet, which is why
    // foundlevel is -1: levels count from 0, so a 0 there could be taken for a real one.
    EXPECT_EQ(sw->level, 3);
    EXPECT_EQ(sw->foundlevel, -1);
    EXPECT_EQ(sw->found, 0);
}

} // namespace
} // namespace vtest

namespace vtest
{
namespace
{

// What the viewport processors write, read back through qpdf.
struct VgViewportContent : VgFixture
{
    // The content written by `draw` on a page whose graphic draws top-down.
    std::string Content(const std::function<void()> &draw)
    {
        // The context lives and ends inside the page, and the direction is set back to 1 before
        // Draw goes on, so that nothing after the graphic is treated as top-down.
        return Draw([&] {
            SetUpContext(1);
            pdf_set_ydirection(p, -1);
            draw();
            TearDownContext();
            pdf_set_ydirection(p, 1);
        });
    }
};

TEST_F(VgViewportContent, OutermostAndNestedSvgFlipClipAndEmbed)
{
    const int T = SVG_T_SVG;
    struct
    {
        const char *what;
        double w, h;
        // A function and not a finished list, so that the attributes are built through the fixture
        // inside the drawing callback, when its context has been set up.
        std::function<std::vector<svg_an>(VgFixture &)> vals;
        const char *content;
    } cases[] = {
        {"unitless, no viewBox: flip and clip", 400, 300,
         [](VgFixture &) { return std::vector<svg_an>{}; },
         "1 0 0 -1 0 300 cm\n0 0 400 300 re\nW n\n"},
        {"10cm x 5cm: content at 0.75", 283.46, 141.73,
         [T](VgFixture &) {
             return std::vector<svg_an>{Len(AttrIndex(T, "width"), 10, SVG_U_CM),
                                        Len(AttrIndex(T, "height"), 5, SVG_U_CM)};
         },
         "1 0 0 -1 0 141.73 cm\n0 0 283.46 141.73 re\nW n\n0.75 0 0 0.75 0 0 cm\n"},
        {"percent size: not clipped", 400, 300,
         [T](VgFixture &) {
             return std::vector<svg_an>{Len(AttrIndex(T, "width"), 100, SVG_U_PERCENT)};
         },
         "1 0 0 -1 0 300 cm\n"},
        {"viewBox stretched by none", 400, 300,
         [T](VgFixture &f) {
             return std::vector<svg_an>{f.ViewBox(T, 0, 0, 200, 100),
                                        f.Aspect(T, SVG_KW_NONE, 1)};
         },
         "1 0 0 -1 0 300 cm\n0 0 400 300 re\nW n\n2 0 0 3 0 0 cm\n"},
    };
    // The flip maps y to h - y, which puts the graphic's top edge at the page height h. In the
    // last row none scales each direction by itself: 400 / 200 = 2 and 300 / 100 = 3.
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string content = Content([&] {
            vg.width = c.w;
            vg.height = c.h;
            ctx.root = Node(T, c.vals(*this));
            pdf_svg_epr_svg(&ctx, &st);
            // Holds for the percentage row as well, although no clip is written there: the value
            // is what descendants inherit.
            EXPECT_EQ(st.pr.overflow, SVG_KW_HIDDEN);
        });
        EXPECT_EQ(content, c.content);
    }
}

TEST_F(VgViewportContent, NestedSvgIsTranslatedAndClippedToItsViewport)
{
    const int T = SVG_T_SVG;
    std::string content = Content([&] {
        ctx.root = Node(T, {});
        pdf_svg_epr_svg(&ctx, &st);
        // Taken after the outermost svg was processed, because that call is what sets overflow to
        // hidden in st. A copy made earlier would not carry it.
        node_pe n = st; // inherits overflow hidden
        n.node = Node(T, {Len(AttrIndex(T, "x"), 10), Len(AttrIndex(T, "y"), 20),
                          Len(AttrIndex(T, "width"), 100), Len(AttrIndex(T, "height"), 50)});
        pdf_svg_epr_svg(&ctx, &n);
        node_pe v = st; // an overflow attribute made it visible: no clip
        v.pr.overflow = SVG_KW_VISIBLE;
        // The missing y counts as 0, so the shift is 5 0. The string below is one sequence, as the
        // direct calls put no save or restore between the two siblings.
        v.node = Node(T, {Len(AttrIndex(T, "x"), 5)});
        pdf_svg_epr_svg(&ctx, &v);
    });
    EXPECT_EQ(content, "1 0 0 -1 0 300 cm\n0 0 400 300 re\nW n\n"
                       "10 20 100 50 re\nW n\n1 0 0 1 10 20 cm\n"
                       "1 0 0 1 5 0 cm\n");
}

// A view inside a link gives the link's destination: its viewBox (else the whole viewport)
// in the coordinates of the content the graphic is placed in.
TEST_F(VgViewportContent, ViewGivesTheDestinationBoxOnlyInsideALink)
{
    const int V = svg_elem_lookup("view");
    pdc_rectangle outside, withbox, whole;
    Content([&] {
        ctx.root = Node(SVG_T_SVG, {});
        pdf_svg_epr_svg(&ctx, &st); // 400 x 300, flipped
        node_pe v = st;
        v.node = Node(V, {ViewBox(V, 10, 20, 100, 50)});
        pdf_svg_epr_view(&ctx, &v);
        // The boxes are copied out, since the context is torn down before Content returns and the
        // checks come after that.
        outside = ctx.vp->box;
        // Stays set for the rest of the callback, so the view without a viewBox is also treated as
        // lying inside the link.
        ctx.flags |= PDF_SVG_RF_IN_LINK;
        pdf_svg_epr_view(&ctx, &v);
        withbox = ctx.vp->box;
        v.node = Node(V, {});
        pdf_svg_epr_view(&ctx, &v);
        whole = ctx.vp->box;
    });
    // An untouched box still has the start values of an empty rectangle, whose llx is huge, so
    // this tells "not computed" from a real box.
    EXPECT_GE(outside.llx, PDC_RECT_EMPTY_MIN) << "outside a link nothing is computed";
    EXPECT_EQ(withbox.llx, 10);
    // The page counts y upwards: the viewBox spans 20 to 70 from the top of a graphic 300 high,
    // which is 300 - 70 = 230 to 300 - 20 = 280.
    EXPECT_EQ(withbox.lly, 230);
    EXPECT_EQ(withbox.urx, 110);
    EXPECT_EQ(withbox.ury, 280);
    EXPECT_EQ(whole.llx, 0);
    EXPECT_EQ(whole.lly, 0);
    EXPECT_EQ(whole.urx, 400);
    EXPECT_EQ(whole.ury, 300);
}

TEST_F(VgViewportContent, SymbolFitsItsViewBoxIntoTheUseSize)
{
    const int T = svg_elem_lookup("symbol");
    std::string content = Content([&] {
        ctx.root = Node(SVG_T_SVG, {});
        pdf_svg_epr_svg(&ctx, &st);
        node_pe s = st;
        s.node = Node(T, {ViewBox(T, 0, 0, 10, 10)});
        ctx.usewidth = 50;
        ctx.useheight = 20;
        pdf_svg_epr_symbol(&ctx, &s); // meet, centred: 2 × 2 moved 15 to the right
        // With both sizes at 0 the symbol takes the viewport of the outermost svg: min(400 / 10,
        // 300 / 10) = 30, and (400 - 300) / 2 = 50 centres it. In the first call min(50 / 10, 20 /
        // 10) = 2 leaves 30, half of which is the 15.
        ctx.usewidth = ctx.useheight = 0;
        pdf_svg_epr_symbol(&ctx, &s); // into the current viewport 400 x 300: 30, centred
    });
    EXPECT_EQ(content, "1 0 0 -1 0 300 cm\n0 0 400 300 re\nW n\n"
                       "0 0 50 20 re\nW n\n2 0 0 2 15 0 cm\n"
                       "0 0 400 300 re\nW n\n30 0 0 30 50 0 cm\n");
}

} // namespace
} // namespace vtest

namespace vtest
{
namespace
{

// Calls the processor of use directly on hand-made link attributes, so a kind of link can be
// tested without a file that contains it.
struct VgUseCtx : VgFixture
{
    void SetUp() override
    {
        VgFixture::SetUp();
        SetUpContext();
    }

    // Len() makes the attribute for the right index, and the link kind and target are then filled
    // in. A null target stands for a reference that leads to no element.
    svg_an Href(int link, svg_e_node *target)
    {
        svg_an v = Len(AttrIndex(svg_elem_lookup("use"), "xlink:href"), 0);
        v.link = (int16_t) link;
        v.target = target;
        return v;
    }
};

// Links a use cannot follow: raised under the error condition of their class, else warnings
// after which the use draws nothing and leaves no size behind.
TEST_F(VgUseCtx, UnfollowableLinksAreReportedByTheirClass)
{
    const int U = svg_elem_lookup("use");
    struct
    {
        const char *what;
        int link;
        int cls;
        int errnum;
        const char *msg;
    } cases[] = {
        {"data URL", SVG_LINK_DATA, PDF_VG_ERR_INTERNAL, 10010, "Unsupported data link "},
        {"missing target", SVG_LINK_LOCAL, PDF_VG_ERR_INTERNAL, 10012, "Invalid link"},
        {"another file", SVG_LINK_FILE, PDF_VG_ERR_EXTERNAL, 10010, "Unsupported file link "},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int raise : {0, 1})
        {
            SetUpContext();
            // In the warning round the other class of reference errors is switched on, not none at
            // all. A missing target must therefore stay a warning under external conditions, which
            // shows that the classes are kept apart.
            vg.errreferences = raise ? c.cls : (PDF_VG_ERR_INTERNAL | PDF_VG_ERR_EXTERNAL) & ~c.cls;
            Node(U, {Href(c.link, nullptr), Len(AttrIndex(U, "width"), 40)});
            std::string msg;
            int errnum = Errnum([&] { pdf_svg_epr_use(&ctx, &st); }, &msg);
            EXPECT_EQ(errnum, raise ? c.errnum : 0);
            if (raise)
            {
                EXPECT_EQ(msg, c.msg);
                SetUpContext(); // the object was renewed
            }
            // The use was given a width of 40, so a value left here would show that a rejected
            // link still passes its size on to the next svg or symbol.
            EXPECT_EQ(ctx.usewidth, 0);
        }
    }
}

} // namespace
} // namespace vtest
