// SVG a elements as Link annotations, read back through qpdf: URI actions with the title as
// contents, rectangles on the linked shape in page space (placed, transformed, tagged),
// GoTo actions to a view's rectangle, the schemes a link may use, and the option lists that
// document text cannot extend.
#include <stdio.h>

#include "vg_gradient_support.h"
#include "vecgra/pdf_svg_link.h"

namespace
{

struct VgLink : vtest::VgServerTest
{
    // The QDF text of a page of pw x ph holding the graphic of `body` (200 x 100) placed at
    // (x, y) with `fitopts`, in a document begun with `docopts`; empty on an error, whose
    // number goes to *errnum.
    std::string Placed(const std::string &body, const std::string &fitopts = "", double x = 0,
                       double y = 0, double pw = 200, double ph = 100,
                       const std::string &docopts = "", const std::string &loadopts = "",
                       int *errnum = nullptr, std::string *msg = nullptr)
    {
        std::string svg = SvgFile("l" + std::to_string(placed + 1) + ".svg",
                                  vtest::SvgDoc("width=\"200\" height=\"100\"", body));
        bool tagged = docopts.find("tagged") != std::string::npos;
        pdf = vtest::TempPath(TestName() + ".l" + std::to_string(++placed) + ".pdf");
        int e = VTEST_PDF_ERRNUM(p, {
            PDF_begin_document(p, pdf.c_str(), 0, docopts.c_str());
            int doc = tagged ? PDF_begin_item(p, "Document", "") : -1;
            PDF_begin_page_ext(p, pw, ph, "");
            int g = PDF_load_graphics(p, "svg", svg.c_str(), 0, loadopts.c_str());
            PDF_fit_graphics(p, g, x, y, fitopts.c_str());
            PDF_end_page_ext(p, "");
            if (doc != -1)
                PDF_end_item(p, doc);
            PDF_end_document(p, "");
        });
        if (msg != nullptr)
            *msg = PDF_get_errmsg(p);
        if (errnum != nullptr)
            *errnum = e;
        if (e != 0)
        {
            PDF_delete(p);
            p = env.New();
            return "";
        }
        EXPECT_QPDF_OK(pdf);
        return vtest::QdfText(pdf);
    }

    // The /Rect arrays of the page's Link annotations, flattened, in file order.
    static std::vector<std::string> LinkRects(const std::string &qdf)
    {
        std::vector<std::string> rects;
        std::string flat = vtest::Flat(qdf);
        for (size_t at = flat.find("/Subtype /Link"); at != std::string::npos;
             at = flat.find("/Subtype /Link", at + 1))
        {
            size_t start = flat.rfind("<<", at), r = flat.find("/Rect [", start);
            if (r == std::string::npos)
                continue;
            rects.push_back(flat.substr(r + 8, flat.find("]", r) - r - 9));
        }
        return rects;
    }
};

const char *const kLinkedRect =
    "<a xlink:href=\"http://example.com/a?b=1\" xlink:title=\"Example\">"
    "<rect x=\"20\" y=\"10\" width=\"50\" height=\"30\"/></a>";

// Content reached through use: a link around it takes the used shape's box, a use of a
// clip path or mask draws nothing and raises nothing, and a use inside what it uses still
// ends as a loop.
TEST_F(VgLink, UsedContentIsLinkedOnceAndCyclesStillEnd)
{
    const std::string defs = "<defs><rect id=\"r\" x=\"20\" y=\"10\" width=\"50\" height=\"30\"/>"
                             "<clipPath id=\"c\"><rect width=\"5\" height=\"5\"/></clipPath>"
                             "<mask id=\"m\"><rect width=\"5\" height=\"5\" fill=\"white\"/>"
                             "</mask></defs>";
    std::string qdf =
        Placed(defs + "<a xlink:href=\"https://example.com/\"><use xlink:href=\"#r\"/>"
                      "</a><use xlink:href=\"#c\"/><use xlink:href=\"#m\"/>");
    EXPECT_EQ(LinkRects(qdf), std::vector<std::string>{"20 60 70 90"}) << qdf;
    int errnum = 0;
    std::string msg;
    Placed("<a xlink:href=\"https://example.com/\"><g id=\"g\"><use xlink:href=\"#g\"/></g></a>",
           "", 0, 0, 200, 100, "", "", &errnum, &msg);
    EXPECT_EQ(errnum, 3803) << msg;
}

// An http link: a Link annotation with a URI action, the title as contents, the rectangle on
// the shape in page space; without a title the URL is the contents.
TEST_F(VgLink, WebLinkBecomesAUriAnnotationOnTheShape)
{
    std::string qdf = Placed(kLinkedRect);
    std::string flat = vtest::Flat(qdf);
    EXPECT_NE(flat.find("/S /URI"), std::string::npos) << qdf;
    EXPECT_NE(flat.find("/URI (http://example.com/a?b=1)"), std::string::npos) << qdf;
    EXPECT_NE(flat.find("/Contents (Example)"), std::string::npos) << qdf;
    EXPECT_EQ(LinkRects(qdf), std::vector<std::string>{"20 60 70 90"}) << qdf;
    std::string untitled = vtest::Flat(Placed(
        "<a xlink:href=\"  mailto:someone@example.com \"><circle cx=\"50\" cy=\"50\" r=\"10\"/>"
        "</a>"));
    EXPECT_NE(untitled.find("/URI (mailto:someone@example.com)"), std::string::npos) << untitled;
    EXPECT_NE(untitled.find("/Contents (mailto:someone@example.com)"), std::string::npos);
    // a title beyond ASCII arrives as text (PDFDocEncoding: u-umlaut, sharp s, euro sign)
    std::string text =
        vtest::Flat(Placed("<a xlink:href=\"https://example.com/\" xlink:title=\"Gr\xC3\xBC\xC3\x9F"
                           "e \xE2\x82\xAC\"><rect width=\"10\" height=\"10\"/></a>"));
    EXPECT_NE(text.find("/Contents <4772fcdf6520a0>"), std::string::npos) << text;
}

// The rectangle is the shape's box in page space once, whatever transformations lie between:
// the a element's own, those of the shape and its group, and the placement's, in untagged and
// in tagged output.
TEST_F(VgLink, RectanglesAreInPageSpace)
{
    const std::string body =
        "<a transform=\"translate(10 0)\" xlink:href=\"https://example.com/\">"
        "<g transform=\"scale(2 1)\"><rect x=\"10\" y=\"10\" width=\"25\" height=\"30\" "
        "transform=\"translate(0 5)\"/></g></a>";
    // graphic x 30..80, y 15..45 from the top of 100; placed at (100, 50) scaled by 2
    const std::string want = "160 160 260 220";
    EXPECT_EQ(LinkRects(Placed(body, "scale=2", 100, 50, 500, 300)),
              std::vector<std::string>{want});
    int errnum = 0;
    std::string msg;
    std::string tagged = Placed(body, "scale=2 tag={tagname=P}", 100, 50, 500, 300,
                                "tagged=true lang=en", "", &errnum, &msg);
    EXPECT_EQ(0, errnum) << msg;
    EXPECT_EQ(LinkRects(tagged), std::vector<std::string>{want}) << tagged;
}

// A link drawn under an opacity, its own or a group's, keeps both: the content composites
// once under the opacity, and the annotation covers the content where it lands on the page.
TEST_F(VgLink, LinksUnderAnOpacityKeepTheirRectangles)
{
    const std::string shape = "<g transform=\"scale(2 1)\"><rect x=\"10\" y=\"10\" "
                              "width=\"25\" height=\"30\" transform=\"translate(0 5)\"/></g>";
    struct Row
    {
        const char *what;
        std::string body;
    } rows[] = {
        {"the link's own opacity", "<a transform=\"translate(10 0)\" opacity=\"0.5\" "
                                   "xlink:href=\"https://example.com/\">" + shape + "</a>"},
        {"a group's opacity", "<g opacity=\"0.5\" transform=\"translate(10 0)\"><a "
                              "xlink:href=\"https://example.com/\">" + shape + "</a></g>"},
        {"both, nested", "<g opacity=\"0.5\" transform=\"translate(4 0)\"><a "
                         "transform=\"translate(6 0)\" opacity=\"0.5\" "
                         "xlink:href=\"https://example.com/\">" + shape + "</a></g>"},
    };
    // graphic x 30..80, y 15..45 from the top of 100; placed at (100, 50) scaled by 2
    const std::string want = "160 160 260 220";
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string qdf = Placed(r.body, "scale=2", 100, 50, 500, 300);
        EXPECT_EQ(LinkRects(qdf), std::vector<std::string>{want}) << qdf;
        EXPECT_NE(std::string::npos, vtest::Flat(qdf).find("/ca 0.5")) << qdf;
        int errnum = 0;
        std::string msg;
        std::string tagged = Placed(r.body, "scale=2 tag={tagname=P}", 100, 50, 500, 300,
                                    "tagged=true lang=en", "", &errnum, &msg);
        EXPECT_EQ(0, errnum) << msg;
        EXPECT_EQ(LinkRects(tagged), std::vector<std::string>{want}) << tagged;
    }
    // a pattern's content inside a group's form is no page either: its link is dropped
    std::string qdf = Placed("<defs><pattern id=\"p\" width=\"20\" height=\"20\" "
                             "patternUnits=\"userSpaceOnUse\"><a xlink:href=\"https://"
                             "example.com/\"><rect width=\"10\" height=\"10\"/></a></pattern>"
                             "</defs><g opacity=\"0.5\"><rect width=\"100\" height=\"50\" "
                             "fill=\"url(#p)\"/></g>");
    EXPECT_FALSE(qdf.empty());
    EXPECT_TRUE(LinkRects(qdf).empty()) << qdf;
}

// Only http, https and mailto, in any letter case and after trimming, make annotations.
TEST_F(VgLink, OnlyWebAndMailSchemes)
{
    struct scheme_case
    {
        const char *href;
        bool linked;
    };
    const scheme_case cases[] = {
        {"HTTP://EXAMPLE.COM/", true},   {"\thttps://example.com/ ", true},
        {"MailTo:a@example.com", true},  {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},  {" javascript:alert(1)", false},
        {"vbscript:msgbox", false},      {"data:text/html,hi", false},
        {"file:///etc/passwd", false},   {"relative/page.html", false},
        {"httpx://example.com/", false},
    };
    for (const scheme_case &c : cases)
    {
        SCOPED_TRACE(c.href);
        EXPECT_EQ(c.linked, pdf_svg_link_scheme_allowed(c.href));
        std::string body =
            std::string("<a xlink:href=\"") + c.href + "\"><rect width=\"10\" height=\"10\"/></a>";
        std::string qdf = Placed(body);
        EXPECT_EQ(LinkRects(qdf).size(), c.linked ? 1u : 0u) << qdf;
    }
}

// Links refused: the error and its text under the condition of the link's class, nothing
// raised under the other classes (a warning, and no annotation).
TEST_F(VgLink, RefusedLinksRaiseUnderTheirCondition)
{
    struct error_case
    {
        const char *what;
        const char *body;
        const char *cls;
        int errnum;
        const char *msg;
    };
    const error_case cases[] = {
        {"a script URL", "<a xlink:href=\"JavaScript:alert(1)\">", "external", 10012,
         "Invalid link"},
        {"a file URL", "<a xlink:href=\"file:///etc/passwd\">", "external", 10012, "Invalid link"},
        {"a data URL", "<a xlink:href=\"data:text/html,hi\">", "internal", 10010,
         "Unsupported data link "},
        {"a link to a rect", "<rect id=\"r\" width=\"5\" height=\"5\"/><a xlink:href=\"#r\">",
         "internal", 10012, "Invalid link"},
        {"a link to nothing", "<a xlink:href=\"#nowhere\">", "internal", 10012, "Invalid link"},
    };
    for (const error_case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string body = std::string(c.body) + "<rect width=\"10\" height=\"10\"/></a>";
        int errnum = 0;
        std::string msg;
        Placed(body, "", 0, 0, 200, 100, "",
               std::string("errorconditions={references={") + c.cls + "}}", &errnum, &msg);
        EXPECT_EQ(c.errnum, errnum);
        EXPECT_EQ(c.msg, msg);
        const char *other = strcmp(c.cls, "external") == 0 ? "internal" : "external";
        std::string qdf =
            Placed(body, "", 0, 0, 200, 100, "",
                   std::string("errorconditions={references={") + other + "}}", &errnum, &msg);
        EXPECT_EQ(0, errnum) << msg;
        EXPECT_TRUE(LinkRects(qdf).empty());
    }
}

// A "}" in URL or title ends no option value: the texts arrive whole, and nothing they hold
// becomes an option of the action or the annotation.
TEST_F(VgLink, BracesInTextsAddNoOptions)
{
    std::string qdf =
        Placed("<a xlink:href=\"http://example.com/} linewidth=5 usercoordinates\" "
               "xlink:title=\"t} zoom=false contents={evil\"><rect x=\"20\" y=\"10\" width=\"50\" "
               "height=\"30\"/></a>");
    std::string flat = vtest::Flat(qdf);
    EXPECT_NE(flat.find("/URI (http://example.com/} linewidth=5 usercoordinates)"),
              std::string::npos)
        << qdf;
    EXPECT_NE(flat.find("/Contents (t} zoom=false contents={evil)"), std::string::npos) << qdf;
    EXPECT_EQ(LinkRects(qdf), std::vector<std::string>{"20 60 70 90"}) << qdf;
    EXPECT_EQ(flat.find("/W 5"), std::string::npos) << qdf;
}

// A link to a view element jumps to the view's rectangle on the page (GoTo /FitR), with the
// view's id as contents.
TEST_F(VgLink, LocalLinksGoToAView)
{
    const std::string view = "<view id=\"v\" viewBox=\"50 0 100 50\"/>";
    std::string qdf =
        Placed(view + "<a xlink:href=\"#v\"><rect x=\"20\" y=\"10\" width=\"50\" height=\"30\"/>"
                      "</a>");
    std::string flat = vtest::Flat(qdf);
    EXPECT_NE(flat.find("/S /GoTo"), std::string::npos) << qdf;
    EXPECT_NE(flat.find("/FitR 50 50 150 100"), std::string::npos) << qdf;
    EXPECT_NE(flat.find("/Contents (v)"), std::string::npos) << qdf;
}

// Outside a page (a template made at load or at the document end, the client's template or
// pattern) a link, web or local, is dropped with the scope warning and the document is
// written; a local link used to make its GoTo action to the current page first and lose the
// document with 1118. Under the condition internal the scope error is raised.
TEST_F(VgLink, LinksOutsideAPageAreDropped)
{
    const std::string body = "<view id=\"v\" viewBox=\"50 0 100 50\"/><a xlink:href=\"#v\">"
                             "<rect width=\"50\" height=\"30\"/></a>" +
                             std::string(kLinkedRect);
    std::string svg = SvgFile("outside.svg", vtest::SvgDoc("width=\"200\" height=\"100\"", body));
    struct row
    {
        const char *what, *loadopts;
        int scope; // 0 the page, 1 a template, 2 a pattern of the client
    } rows[] = {
        {"template made at load", "templateoptions={boundingbox={0 0 200 100}}", 0},
        {"template made at the end", "templateoptions={}", 0},
        {"the client's template", "", 1},
        {"the client's pattern", "", 2},
    };
    for (const row &r : rows)
    {
        SCOPED_TRACE(r.what);
        for (const char *cond : {"", "errorconditions={references={internal}}"})
        {
            pdf = vtest::TempPath(TestName() + ".o" + std::to_string(++placed) + ".pdf");
            std::string loadopts = std::string(r.loadopts) + " " + cond;
            int e = VTEST_PDF_ERRNUM(p, {
                PDF_begin_document(p, pdf.c_str(), 0, "");
                int g = -1;
                if (r.scope == 0)
                    g = PDF_load_graphics(p, "svg", svg.c_str(), 0, loadopts.c_str());
                int t = r.scope == 1   ? PDF_begin_template_ext(p, 200, 100, "")
                        : r.scope == 2 ? PDF_begin_pattern_ext(p, 200, 100, "")
                                       : -1;
                if (r.scope != 0)
                {
                    g = PDF_load_graphics(p, "svg", svg.c_str(), 0, loadopts.c_str());
                    PDF_fit_graphics(p, g, 0, 0, "");
                    if (r.scope == 1)
                        PDF_end_template_ext(p, 0, 0);
                    else
                        PDF_end_pattern(p);
                }
                PDF_begin_page_ext(p, 200, 100, "");
                if (r.scope == 1)
                    PDF_fit_image(p, t, 0, 0, "");
                else if (r.scope == 2)
                {
                    PDF_setcolor(p, "fill", "pattern", t, 0, 0, 0);
                    PDF_rect(p, 0, 0, 200, 100);
                    PDF_fill(p);
                }
                else
                    PDF_fit_graphics(p, g, 0, 0, "");
                PDF_end_page_ext(p, "");
                PDF_end_document(p, "");
            });
            std::string msg = PDF_get_errmsg(p);
            if (*cond != 0)
            {
                EXPECT_EQ(2100, e) << msg;
                EXPECT_NE(msg.find("create_annotation"), std::string::npos) << msg;
                PDF_delete(p);
                p = env.New();
                continue;
            }
            ASSERT_EQ(0, e) << msg;
            ASSERT_QPDF_OK(pdf);
            std::string qdf = vtest::QdfText(pdf);
            EXPECT_TRUE(LinkRects(qdf).empty()) << qdf;
            EXPECT_EQ(qdf.find("/GoTo"), std::string::npos) << qdf;
            EXPECT_EQ(qdf.find("/URI"), std::string::npos) << qdf;
        }
    }
}

// A graphic holding a link, placed as a Figure, an Artifact or a P in tagged output: the link
// goes into the graphic's element when it takes annotations (P), else beside it, and where
// that parent takes none either (Document) it is dropped with the warning. A Figure or an
// Artifact used to lose the document with 3096.
TEST_F(VgLink, TaggedPlacementsKeepTheTaggingRules)
{
    std::string svg = SvgFile("tagged.svg", vtest::SvgDoc("width=\"200\" height=\"100\"",
                                                          kLinkedRect));
    struct row
    {
        const char *what, *fitopts;
        bool in_p; // the client places the graphic inside a P of its own
        int links;
    } rows[] = {
        {"a Figure in a Document", "tag={tagname=Figure Alt={Logo}}", false, 0},
        {"a Figure in a P", "tag={tagname=Figure Alt={Logo}}", true, 1},
        {"an Artifact in a Document", "tag={tagname=Artifact}", false, 0},
        {"an Artifact in a P", "tag={tagname=Artifact}", true, 1},
        {"a P", "tag={tagname=P}", false, 1},
    };
    for (const row &r : rows)
    {
        SCOPED_TRACE(r.what);
        pdf = vtest::TempPath(TestName() + ".t" + std::to_string(++placed) + ".pdf");
        std::string log = vtest::TempPath(TestName() + ".log");
        remove(log.c_str());
        int e = VTEST_PDF_ERRNUM(p, {
            PDF_set_option(p, ("logging={filename={" + log + "} flush classes={warning=1}}").c_str());
            PDF_begin_document(p, pdf.c_str(), 0, "tagged=true lang=en");
            int doc = PDF_begin_item(p, "Document", "");
            PDF_begin_page_ext(p, 200, 100, "");
            int para = r.in_p ? PDF_begin_item(p, "P", "") : -1;
            int g = PDF_load_graphics(p, "svg", svg.c_str(), 0, "");
            PDF_fit_graphics(p, g, 0, 0, r.fitopts);
            if (para != -1)
                PDF_end_item(p, para);
            PDF_end_page_ext(p, "");
            PDF_end_item(p, doc);
            PDF_end_document(p, "");
            PDF_set_option(p, "logging={disable}");
        });
        ASSERT_EQ(0, e) << PDF_get_errmsg(p);
        ASSERT_QPDF_OK(pdf);
        std::string qdf = vtest::QdfText(pdf);
        EXPECT_EQ(static_cast<size_t>(r.links), LinkRects(qdf).size()) << qdf;
        std::string tree = vtest::ToolOutput("pdfinfo -struct", pdf);
        EXPECT_EQ(r.links, vtest::Count(tree, "Link")) << tree;
        std::string warnings = vtest::ReadFile(log);
        EXPECT_EQ(r.links == 0,
                  warnings.find("not allowed as parent for annotation 'Link'") != std::string::npos)
            << warnings;
    }
}

// convertlinks=false makes no annotations and reports nothing, not even a refused scheme; nor
// do links inside clip paths and masks, which are never seen.
TEST_F(VgLink, ConvertLinksOffMakesNone)
{
    std::string hidden = Placed(
        "<clipPath id=\"c\"><a xlink:href=\"http://example.com/c\"><rect width=\"50\" "
        "height=\"50\"/></a></clipPath><mask id=\"m\"><a xlink:href=\"http://example.com/m\">"
        "<rect width=\"50\" height=\"50\" fill=\"white\"/></a></mask>"
        "<rect width=\"50\" height=\"50\" clip-path=\"url(#c)\" mask=\"url(#m)\"/>");
    EXPECT_TRUE(LinkRects(hidden).empty()) << hidden;
    int errnum = 0;
    std::string qdf = Placed("<a xlink:href=\"javascript:x\"><rect width=\"10\" height=\"10\"/>"
                             "</a>" +
                                 std::string(kLinkedRect),
                             "convertlinks=false", 0, 0, 200, 100, "",
                             "errorconditions={references={external}}", &errnum);
    EXPECT_EQ(0, errnum);
    EXPECT_TRUE(LinkRects(qdf).empty()) << qdf;
}

} // namespace
