// The processing and pre-processing passes, driven by test-only processors that record what
// they are handed: switch cases and languages, display none, referenced-only elements and
// their saved properties, the guards against cycles, fan-out and deep references, the save
// stack, and the reports of elements and properties without a processor.
#include "vg_support.h"

#include "core/pdc_vector.h"

namespace vtest
{
namespace
{

static void record_node(pdf_svg_context *ctx, node_pe *st)
{
    const char *id = svg_nid_to_name(ctx->parser, st->node);
    vg_trace += std::string(svg_elem_table[st->node->type].name) + (*id ? "#" : "") + id + " ";
}

static void t_switch(pdf_svg_context *ctx, node_pe *st)
{
    record_node(ctx, st);
    pdf_svg_push_switch(ctx);
}

// use: processes its target in its own state, as the structural processor does
static void t_use(pdf_svg_context *ctx, node_pe *st)
{
    record_node(ctx, st);
    const svg_an *href = svg_node_value(st->node, SVG_A_HREF);
    if (href != nullptr && href->target != nullptr)
        pdf_svg_process_element(ctx, st, href->target);
}

static void t_display(pdf_svg_context *, node_pe *st, const svg_an *v)
{
    if (v->text != nullptr && strcmp(v->text, "none") == 0)
        st->pr.display = SVG_KW_NONE;
}

// g#jump processes the element "lg" through a reference, as a paint does
static void t_group(pdf_svg_context *ctx, node_pe *st)
{
    record_node(ctx, st);
    if (strcmp(svg_nid_to_name(ctx->parser, st->node), "jump") == 0)
    {
        ctx->flags |= PDF_SVG_RF_REFERENCED;
        pdf_svg_jump_to_element(ctx, st, svg_name_to_nid(ctx->parser, "lg"));
    }
}

static void t_gradient(pdf_svg_context *ctx, node_pe *st)
{
    record_node(ctx, st);
    vg_trace += "(overflow " + std::to_string(st->pr.overflow) + ") ";
}

static pdf_svg_dispatch TestTable()
{
    pdf_svg_dispatch d = RecordingTable();
    d.eproc[29] = t_switch;
    d.eproc[36] = t_use;
    d.eproc[11] = t_group;
    d.eproc[16] = t_gradient;
    d.aproc[7] = t_display;
    return d;
}

struct VgPasses : VgTest
{
    pdf_svg_dispatch table = TestTable();

    // The trace of one placement of `body` (in an svg element of 100 x 100) on a page, and
    // the page content in *content.
    std::string Render(const std::string &body, const std::string &opts = "",
                       std::string *content = nullptr, int placements = 1)
    {
        std::string file = SvgFile("doc.svg", SvgDoc("width=\"100\" height=\"100\"", body));
        vg_trace.clear();
        std::string pdf = DrawPage("passes", [&] {
            int h = LoadSvg(file, opts);
            ASSERT_GE(h, 0) << PDF_get_errmsg(p);
            Record(h)->context->dispatch = &table;
            for (int i = 0; i < placements; ++i)
                PDF_fit_graphics(p, h, 0, 0, "");
        });
        if (content != nullptr)
            *content = PageContent(pdf);
        return vg_trace;
    }

    // The error of rendering `body`.
    int RenderError(const std::string &body, const std::string &opts, std::string *msg)
    {
        std::string file = SvgFile("doc.svg", SvgDoc("width=\"100\" height=\"100\"", body));
        return PageErrnum(
            [&] {
                int h = LoadSvg(file, opts);
                Record(h)->context->dispatch = &table;
                PDF_fit_graphics(p, h, 0, 0, "");
            },
            msg);
    }
};

TEST_F(VgPasses, SwitchCasesAndSystemLanguage)
{
    struct Row
    {
        const char *why;
        const char *lang;
        const char *body;
        const char *trace;
    } rows[] = {
        {"the first matching case is chosen, later ones skipped", "de_DE",
         "<switch id=\"s\"><g id=\"fr\" systemLanguage=\"fr\"/>"
         "<g id=\"de\" systemLanguage=\"de\"><g id=\"inner\"/></g>"
         "<g id=\"en\" systemLanguage=\"en\"/><g id=\"late\"/></switch>",
         "svg switch#s g#de g#inner "},
        {"a child without a test passes: drawn alone, as SVG and rsvg-convert do", "de_DE",
         "<switch id=\"s\"><g id=\"fr\" systemLanguage=\"fr\"/><g id=\"plain\"/>"
         "<g id=\"de\" systemLanguage=\"de\"><g id=\"inner\"/></g></switch>",
         "svg switch#s g#plain "},
        {"outside a switch every element is tested on its own; a tag of the same primary "
         "language matches",
         "de_DE",
         "<g id=\"at\" systemLanguage=\"de-AT\"/><g id=\"list\" systemLanguage=\"en, de\"/>"
         "<g id=\"full\" systemLanguage=\"de-DE\"/><g id=\"en\" systemLanguage=\"en\"/>",
         "svg g#at g#list g#full "},
        {"a mismatch skips the whole subtree", "en",
         "<g id=\"de\" systemLanguage=\"de\"><g id=\"child\"/></g><g id=\"next\"/>",
         "svg g#next "},
        {"two switches nest", "en",
         "<switch id=\"a\"><switch id=\"b\" systemLanguage=\"en\"><g id=\"x\" "
         "systemLanguage=\"fr\"/><g id=\"y\" systemLanguage=\"en\"/><g id=\"z\"/></switch>"
         "<g id=\"later\"/></switch><g id=\"after\"/>",
         "svg switch#a switch#b g#y g#after "},
    };
    for (const Row &r : rows)
        EXPECT_EQ(r.trace, Render(r.body, std::string("lang=") + r.lang)) << r.why;
    // the language of the environment: LANG=de_DE.UTF-8 picks "de"
    ScopedLang lang("de_DE.UTF-8");
    EXPECT_EQ("svg switch g#de ", Render("<switch><g id=\"de\" systemLanguage=\"de\"/>"
                                         "<g id=\"en\" systemLanguage=\"en\"/></switch>"));
}

TEST_F(VgPasses, DisplayNoneAndBalancedStates)
{
    std::string content;
    EXPECT_EQ("svg g#c ", Render("<g id=\"a\" display=\"none\"><g id=\"b\"/></g><g id=\"c\"/>",
                                 "", &content));
    int q, Q;
    SaveRestoreCount(content, &q, &Q);
    EXPECT_EQ(q, Q) << "the state saved before the attributes is restored: " << content;
    // defs, title, desc and metadata are not drawn where they stand
    EXPECT_EQ("svg g#shown ",
              Render("<defs><g id=\"d\"/></defs><title>t</title><desc>d</desc>"
                     "<metadata>m</metadata><symbol id=\"sym\"><g id=\"in\"/></symbol>"
                     "<g id=\"shown\"/>"));
}

TEST_F(VgPasses, ReferencedOnlyElementsKeepTheirAncestorsOnce)
{
    // a gradient standing in the tree is not drawn; reached through a reference it takes the
    // properties saved where it stands
    std::string body = "<g id=\"outer\"><linearGradient id=\"lg\"/></g><g id=\"jump\"/>";
    EXPECT_EQ("svg g#outer g#jump linearGradient#lg (overflow 120) ", Render(body));
    // without a saved entry: the initial properties with overflow hidden
    EXPECT_EQ("svg g#jump linearGradient#lg (overflow 41) ",
              Render("<g id=\"jump\"/><defs><linearGradient id=\"lg\"/></defs>"));
    // rendering a logo many times saves its entry once
    std::string file = SvgFile("many.svg", SvgDoc("width=\"10\" height=\"10\"", body));
    DrawPage("many", [&] {
        int h = LoadSvg(file);
        Record(h)->context->dispatch = &table;
        for (int i = 0; i < 50; ++i)
            PDF_fit_graphics(p, h, 0, 0, "");
        EXPECT_EQ(1, pdc_vtr_size(Record(h)->context->savedprops));
        EXPECT_EQ(0, Record(h)->context->level);
    });
}

TEST_F(VgPasses, CyclesFanOutAndDeepReferencesEnd)
{
    std::string fan = "<g id=\"l0\"/>";
    for (int i = 1; i <= 40; ++i)
        fan += "<g id=\"l" + std::to_string(i) + "\"><use xlink:href=\"#l" +
               std::to_string(i - 1) + "\"/><use xlink:href=\"#l" + std::to_string(i - 1) +
               "\"/></g>";
    std::string chain = "<use xlink:href=\"#c1\"/><defs>";
    for (int i = 1; i <= 80; ++i)
        chain += "<g id=\"c" + std::to_string(i) + "\"><use xlink:href=\"#c" +
                 std::to_string(i + 1) + "\"/></g>";
    chain += "</defs>";
    struct Row
    {
        const char *why;
        std::string body;
    } rows[] = {
        {"a use of its own ancestor", "<g id=\"a\"><g><use xlink:href=\"#a\"/></g></g>"},
        {"two uses of each other", "<defs><g id=\"x\"><use xlink:href=\"#y\"/></g>"
                                   "<g id=\"y\"><use xlink:href=\"#x\"/></g></defs>"
                                   "<use xlink:href=\"#x\"/>"},
        {"uses that double at every step", fan},
        {"a chain of references deeper than the limit", chain},
    };
    // refused by the load, which sees what drawing could not finish: the placement never
    // raises for them
    for (const Row &r : rows)
    {
        std::string msg;
        EXPECT_EQ(3803, RenderError(r.body, "", &msg)) << r.why;
        EXPECT_EQ(0u, msg.find("Infinite loop threatens (")) << r.why << ": " << msg;
        std::string file = SvgFile("doc.svg", SvgDoc("width=\"100\" height=\"100\"", r.body));
        EXPECT_EQ(0, PageErrnum([&] { EXPECT_EQ(-1, LoadSvg(file, "errorpolicy=return")); },
                                &msg))
            << r.why << ": " << msg;
    }
    // a chain within the limit is drawn
    std::string ok = "<use xlink:href=\"#c1\"/><defs>";
    for (int i = 1; i <= 20; ++i)
        ok += "<g id=\"c" + std::to_string(i) + "\"><use xlink:href=\"#c" +
              std::to_string(i + 1) + "\"/></g>";
    ok += "</defs>";
    EXPECT_EQ(42, Count(Render(ok), " ")) << "svg, the use and twenty levels of g and use";
}

// Deeper than the save levels of one content stream, the content goes on in a form with
// levels of its own: every save is made and restored (they used to be skipped, leaving the
// state of the inner levels to the elements after them), and none is an error.
TEST_F(VgPasses, DeepNestingGoesOnInFormsAndStaysBalanced)
{
    std::string body;
    for (int i = 0; i < 80; ++i)
        body += "<g>";
    for (int i = 0; i < 80; ++i)
        body += "</g>";
    std::string content;
    Render(body, "", &content);
    int q, Q;
    SaveRestoreCount(content, &q, &Q);
    EXPECT_EQ(q, Q);
    EXPECT_LT(q, 40) << "the page holds the outer levels";
    EXPECT_EQ(1, Count(content, " Do\n")) << content;
    std::string msg;
    EXPECT_EQ(0, RenderError(body, "errorconditions={references={internal}}", &msg)) << msg;
}

TEST_F(VgPasses, ElementsAndPropertiesWithoutAProcessor)
{
    table.eproc[1] = nullptr; // circle
    struct Row
    {
        const char *why;
        const char *body;
        int errnum;
        std::string msg;
        const char *drawn;
    } rows[] = {
        {"an element", "<circle r=\"5\"/>", 10011, "Unsupported element circle",
         "svg g#after "},
        {"a property", "<g fill=\"red\"/>", 10021,
         "File '" + TempDir() + "/doc.svg' contains unsupported property 'fill'",
         "svg g g#after "},
    };
    for (const Row &r : rows)
    {
        std::string msg;
        EXPECT_EQ(r.errnum, RenderError(r.body, "errorconditions={references={internal}}", &msg))
            << r.why;
        EXPECT_EQ(r.msg, msg) << r.why;
        // a warning only by default: the rest is drawn
        EXPECT_EQ(r.drawn, Render(std::string(r.body) + "<g id=\"after\"/>")) << r.why;
    }
}

} // namespace
} // namespace vtest
