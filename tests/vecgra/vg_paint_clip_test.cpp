// Inside a clip path the paint and stroke-style processors only settle the element's state:
// the content of a clip path is outline only, so no colour, width, dash, cap, join, miter or
// opacity operator may reach it. The processors run here on a render context of their own.
#include "vg_shapes_pixels.h"

#include <string.h>

#include "svg/svg_values.h"
#include "vecgra/pdf_svg_paint.h"

namespace
{


svg_an Number(double num)
{
    svg_an v;
    memset(&v, 0, sizeof v);
    v.u.len.num = num;
    return v;
}

svg_an Keyword(int key)
{
    svg_an v;
    memset(&v, 0, sizeof v);
    v.u.key = key;
    return v;
}

// Runs the stroke-style and paint processors on a page, at clip level `cliplevel`.
struct VgPaintClip : vtest::VgPlaceTest
{
    void Run(int cliplevel)
    {
        PDF_begin_document(p, pdf.c_str(), 0, "");
        PDF_begin_page_ext(p, 100, 100, "");
        pdf_svg_context ctx;
        memset(&ctx, 0, sizeof ctx);
        ctx.p = p;
        ctx.core = p->pdc;
        ctx.output = 1;
        ctx.cliplevel = cliplevel;
        ctx.colortype = 2;
        node_pe st;
        pdf_svg_init_state(&ctx, &st);
        svg_an red;
        memset(&red, 0, sizeof red);
        red.sub = SVG_PAINT_COLOR;
        red.u.ref.color = 0xff0000;
        svg_an width = Number(3), miter = Number(9), half = Number(0.5);
        svg_an round = Keyword(SVG_KW_ROUND), bevel = Keyword(SVG_KW_BEVEL);
        svg_an dash;
        memset(&dash, 0, sizeof dash);
        double nums[2] = {4, 2};
        uint8_t units[2] = {0, 0};
        dash.u.list.count = 2;
        dash.u.list.nums = nums;
        dash.u.list.units = units;
        pdf_svg_apr_fill(&ctx, &st, &red);
        pdf_svg_apr_stroke(&ctx, &st, &red);
        pdf_svg_apr_stroke_width(&ctx, &st, &width);
        pdf_svg_apr_stroke_miterlimit(&ctx, &st, &miter);
        pdf_svg_apr_stroke_linecap(&ctx, &st, &round);
        pdf_svg_apr_stroke_linejoin(&ctx, &st, &bevel);
        pdf_svg_apr_stroke_dasharray(&ctx, &st, &dash);
        pdf_svg_apr_opacity(&ctx, &st, &half);
        // the state takes every value either way
        EXPECT_EQ(st.pr.fillrgb, 0xff0000);
        EXPECT_EQ(st.pr.strokewidth, 3);
        EXPECT_EQ(st.pr.miterlimit, 9);
        EXPECT_EQ(st.pr.linecap, SVG_KW_ROUND);
        EXPECT_EQ(st.pr.linejoin, SVG_KW_BEVEL);
        EXPECT_EQ(st.pr.dashcount, 2);
        EXPECT_EQ(st.pr.opacity, 0.5);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
};

TEST_F(VgPaintClip, NothingIsWrittenInsideAClipPath)
{
    for (int cliplevel : {0, 1})
    {
        SCOPED_TRACE(cliplevel);
        std::string content;
        pdf = vtest::TempPath(TestName() + "." + std::to_string(cliplevel) + ".pdf");
        int errnum = VTEST_PDF_ERRNUM(p, Run(cliplevel));
        ASSERT_EQ(errnum, 0) << PDF_get_errmsg(p);
        ASSERT_QPDF_OK(pdf);
        content = vtest::PageContents(vtest::QdfText(pdf));
        for (const char *op : {"rg", "RG", "w", "M", "J", "j", "d", "gs"})
            EXPECT_EQ(vtest::OpCount(content, op), cliplevel == 0 ? 1 : 0) << op << " in\n"
                                                                          << content;
    }
}

} // namespace
