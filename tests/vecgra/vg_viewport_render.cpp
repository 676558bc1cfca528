// Viewports and structural elements placed through PDF_load_graphics and PDF_fit_graphics:
// the renderer's passes with these processors (shapes only record that they were reached),
// read back as the page content through qpdf.
#include "vg_support.h"

#include <stdlib.h>

namespace vtest
{
namespace
{

// Places whole documents with the real processors for svg, symbol, view, switch and use, while
// other elements just append their name and id to vg_trace, as in "rect#box ". StructuralTable()
// builds that dispatch table, and the fixture puts it into the loaded graphic's context between
// PDF_load_graphics and PDF_fit_graphics. The trace then tells which elements were reached and in
// what order, and the page content tells which matrices and clips were written. The trace is
// shared by the tests, so Render() clears it before each placement.
void record_shape(pdf_svg_context *ctx, node_pe *st)
{
    const char *id = svg_nid_to_name(ctx->parser, st->node);
    vg_trace += std::string(svg_elem_table[st->node->type].name) + (*id ? "#" : "") + id + " ";
}

// The structural and property processors, shapes recorded.
pdf_svg_dispatch StructuralTable()
{
    // Zeroed first, so a slot that gets no processor below stays null.
    pdf_svg_dispatch d = {};
    // Has to come before the assignments that follow: they overwrite the recorder for the five
    // structural elements.
    for (int t = 0; t < SVG_ELEM_COUNT; ++t)
        d.eproc[t] = record_shape;
    d.eproc[svg_elem_lookup("svg")] = pdf_svg_epr_svg;
    d.eproc[svg_elem_lookup("symbol")] = pdf_svg_epr_symbol;
    d.eproc[svg_elem_lookup("view")] = pdf_svg_epr_view;
    d.eproc[svg_elem_lookup("switch")] = pdf_svg_epr_switch;
    d.eproc[svg_elem_lookup("use")] = pdf_svg_epr_use;
    d.epproc[svg_elem_lookup("use")] = pdf_svg_epp_use;
    // Each row is stored under its own index, so the order of pdf_svg_prop_rows does not matter.
    for (const pdf_svg_prop_row &r : pdf_svg_prop_rows)
    {
        d.aproc[r.index] = r.apr;
        d.approc[r.index] = r.app;
    }
    return d;
}

struct VgViewportRender : VgTest
{
    // The context keeps a pointer to this table, so it is a member and outlives the placement that
    // runs through it.
    pdf_svg_dispatch table = StructuralTable();

    // The trace of placing `svg` (a document text) with `fitopts`; the page content into
    // *content.
    std::string Render(const std::string &svg, std::string *content,
                       const std::string &loadopts = "", const std::string &fitopts = "")
    {
        std::string file = SvgFile("doc.svg", svg);
        vg_trace.clear();
        std::string pdf = DrawPage("viewport",
                                   [&]
                                   {
                                       int h = LoadSvg(file, loadopts);
                                       // A failed assertion leaves just this lambda. DrawPage
                                       // still returns, and the caller gets an empty trace.
                                       ASSERT_GE(h, 0) << PDF_get_errmsg(p);
                                       // Must stand between loading and fitting: the context
                                       // exists once the graphic is loaded, and the placement
                                       // looks its processors up here.
                                       Record(h)->context->dispatch = &table;
                                       PDF_fit_graphics(p, h, 0, 0, fitopts.c_str());
                                   });
        if (content != nullptr)
            *content = PageContent(pdf);
        return vg_trace;
    }
};

TEST_F(VgViewportRender, CentimetreSizedGraphicIsPlacedAtItsSizeInPoints)
{
    // 10 cm are 10 / 2.54 × 72 = 283.465 points. A size in absolute units makes one user unit 1/96
    // inch, and 72 / 96 gives the 0.75.
    std::string content;
    Render(SvgDoc("width=\"10cm\" height=\"5cm\"", "<rect width=\"1in\" height=\"1in\"/>"),
           &content);
    // the flip for the height in points, the clip to the viewport, then the unit scale
    EXPECT_NE(content.find("1 0 0 -1 0 141.732 cm\n0 0 283.465 141.732 re\nW n\n"
                           "0.75 0 0 0.75 0 0 cm\n"),
              std::string::npos)
        << content;
}

TEST_F(VgViewportRender, SwitchDrawsTheCaseOfTheDocumentLanguage)
{
    // The first switch has a case for both languages tested. The second has none for either, so
    // the child without systemLanguage is taken both times.
    const char *body = "<switch><rect id=\"de\" systemLanguage=\"de\"/>"
                       "<rect id=\"en\" systemLanguage=\"en\"/></switch>"
                       "<switch><rect id=\"fr\" systemLanguage=\"fr\"/><rect id=\"other\"/>"
                       "</switch>";
    ScopedLang lang("de_DE.UTF-8");
    std::string de = Render(SvgDoc("width=\"100\" height=\"100\"", body), nullptr);
    // Changed between two placements in one process, so the language must be looked up anew and
    // not kept from the first.
    ScopedLang::Set("en_GB.UTF-8");
    std::string en = Render(SvgDoc("width=\"100\" height=\"100\"", body), nullptr);
    EXPECT_EQ(de, "rect#de rect#other ");
    EXPECT_EQ(en, "rect#en rect#other ");
}

TEST_F(VgViewportRender, UseDrawsDefsAndSymbolsInItsOwnSize)
{
    std::string content;
    std::string trace =
        Render(SvgDoc("width=\"200\" height=\"100\"",
                      "<defs><rect id=\"box\" width=\"3\" height=\"2\"/></defs>"
                      "<symbol id=\"sym\" viewBox=\"0 0 10 10\"><rect id=\"in\"/></symbol>"
                      "<use xlink:href=\"#box\" transform=\"translate(10 10)\"/>"
                      "<use xlink:href=\"#sym\" width=\"40\" height=\"20\"/>"
                      "<use xlink:href=\"#sym\"/>"),
               &content);
    // Three uses give three entries. The rectangles inside defs and symbol add none at the place
    // where they are defined.
    EXPECT_EQ(trace, "rect#box rect#in rect#in ");
    // a symbol fits into the use's size (2 × 2, centred), else into the viewport (10 × 10)
    EXPECT_NE(content.find("1 0 0 1 10 10 cm\n"), std::string::npos) << content;
    // min(40 / 10, 20 / 10) = 2 makes the symbol 20 wide, and half of the 20 left over is the
    // shift of 10. Without a size it is min(200 / 10, 100 / 10) = 10 and a shift of (200 - 100) /
    // 2 = 50.
    EXPECT_NE(content.find("0 0 40 20 re\nW n\n2 0 0 2 10 0 cm\n"), std::string::npos) << content;
    EXPECT_NE(content.find("0 0 200 100 re\nW n\n10 0 0 10 50 0 cm\n"), std::string::npos)
        << content;
    // Each graphics state saved for an element has to be restored, also for content reached
    // through a use.
    int q = 0, Q = 0;
    SaveRestoreCount(content, &q, &Q);
    EXPECT_EQ(q, Q);
}

TEST_F(VgViewportRender, NestedSvgAndInvalidTransforms)
{
    std::string content;
    std::string trace =
        Render(SvgDoc("width=\"200\" height=\"100\"",
                      "<svg x=\"10\" y=\"20\" width=\"50\" height=\"40\" viewBox=\"0 0 5 4\">"
                      "<rect id=\"a\"/></svg>"
                      "<g transform=\"scale(0)\"><rect id=\"gone\"/></g>"
                      "<rect id=\"b\" transform=\"translate(5) rotate(90)\"/>"),
               &content);
    // "gone" is missing because scale(0) cannot be inverted, which drops the group together with
    // its children. The element after the group is still drawn.
    EXPECT_EQ(trace, "rect#a rect#b ");
    EXPECT_NE(content.find("10 20 50 40 re\nW n\n10 0 0 10 10 20 cm\n"), std::string::npos)
        << content;
    // translate(5) rotate(90) as one matrix: the rotation gives 0 1 -1 0, and the shift stays 5 0
    // because it is applied outside the rotation.
    EXPECT_NE(content.find("0 1 -1 0 5 0 cm\n"), std::string::npos) << content;
}

TEST_F(VgViewportRender, UseCyclesAndBadLinksAreErrors)
{
    // An errnum of 0 stands for a placement that raises nothing. The first case would recurse
    // without end if the use did not notice that it lies inside its own target.
    struct
    {
        const char *what;
        const char *body;
        const char *opts;
        int errnum;
    } cases[] = {
        {"a use inside what it uses", "<g id=\"g\"><use xlink:href=\"#g\"/></g>", "", 3803},
        {"a missing target under internal conditions", "<use xlink:href=\"#nothere\"/>",
         "errorconditions={references={internal}}", 10012},
        {"another file under external conditions", "<use xlink:href=\"other.svg#a\"/>",
         "errorconditions={references={external}}", 10010},
        {"a missing target otherwise is a warning", "<use xlink:href=\"#nothere\"/>", "", 0},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string file = SvgFile("doc.svg", SvgDoc("width=\"100\" height=\"100\"", c.body));
        std::string msg;
        int errnum = PageErrnum(
            [&]
            {
                int h = LoadSvg(file, c.opts);
                // Loading has to succeed in each case: the bad links are reported when the
                // placement follows them.
                ASSERT_GE(h, 0) << PDF_get_errmsg(p);
                Record(h)->context->dispatch = &table;
                PDF_fit_graphics(p, h, 0, 0, "");
            },
            &msg);
        EXPECT_EQ(errnum, c.errnum) << msg;
    }
}

} // namespace
} // namespace vtest
