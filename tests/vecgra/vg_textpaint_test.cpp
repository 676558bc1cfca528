// SVG text painted with gradients and patterns, and text drawn inside a pattern, compared as
// pixels with rsvg-convert's pictures in poppler's and MuPDF's rendering.
#include <string>
#include <vector>

#include "graphics/pdf_path.h"
#include "vg_shapes_pixels.h"

namespace
{

const char *const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct VgTextPaint : vtest::VgPlaceTest
{
    void SetUp() override
    {
        vtest::VgPlaceTest::SetUp();
        PDF_set_option(p, (std::string("FontOutline={{DejaVu Sans} {") + kSans + "}}").c_str());
    }

    // `body` in a 300 x 100 graphic of DejaVu Sans placed and drawn at 144 dpi: the share
    // of pixels that differ from rsvg-convert's picture is below `limit`. `poppler` false:
    // MuPDF alone (poppler strokes text with a pattern in black).
    void ExpectLikeRsvg(const std::string &name, const std::string &body, double limit,
                        bool poppler = true)
    {
        SCOPED_TRACE(name);
        std::string svg = SvgFile(
            name + ".svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"100\" "
                           "font-family=\"DejaVu Sans\">" +
                               body + "</svg>");
        std::string msg;
        ASSERT_EQ(0, Place(svg, 300, 100, "", nullptr, &msg)) << msg;
        vtest::Image want = vtest::RsvgPixels(svg, 600, 200, pdf);
        ASSERT_EQ(want.width, 600);
        EXPECT_GT(vtest::InkShare(want), 0.03);
        for (bool mutool : {false, true})
        {
            if (mutool || poppler)
            {
                EXPECT_LT(vtest::DifferentShare(vtest::PdfPixels(pdf, 144, mutool), want, 60),
                          limit)
                    << (mutool ? "mutool draw" : "pdftoppm") << " of " << pdf;
            }
        }
    }

    // A table of cases: each `body` after the common `defs`, within 2%.
    struct PaintCase
    {
        const char *name;
        const char *body;
        bool poppler;
    };
    template <size_t N> void ExpectCasesLikeRsvg(const char *defs, const PaintCase (&cases)[N])
    {
        for (const PaintCase &c : cases)
            ExpectLikeRsvg(c.name, std::string(defs) + c.body, 0.02, c.poppler);
    }
};

// A gradient in the units of the text's box spans the glyphs, not the page (one glyph in the
// middle: across the page it would be nearly one colour); a tspan takes its own server; a
// stroke is painted by one too; a pattern fills the glyphs.
TEST_F(VgTextPaint, ServersPaintTheGlyphs)
{
    const char *const defs =
        "<defs><linearGradient id=\"lg\"><stop offset=\"0\" stop-color=\"red\"/>"
        "<stop offset=\"1\" stop-color=\"blue\"/></linearGradient>"
        "<linearGradient id=\"vg\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"lime\"/>"
        "<stop offset=\"1\" stop-color=\"black\"/></linearGradient>"
        "<pattern id=\"pt\" width=\"10\" height=\"10\" patternUnits=\"userSpaceOnUse\">"
        "<rect width=\"5\" height=\"10\" fill=\"green\"/></pattern></defs>";
    const PaintCase cases[] = {
        {"gradient-box",
         "<text x=\"150\" y=\"85\" text-anchor=\"middle\" font-size=\"90\" "
         "fill=\"url(#lg)\">H</text>",
         true},
        {"gradient-tspan",
         "<text x=\"10\" y=\"85\" font-size=\"90\">H<tspan fill=\"url(#vg)\">HH</tspan></text>",
         true},
        {"gradient-stroke",
         "<text x=\"10\" y=\"85\" font-size=\"90\" fill=\"none\" stroke=\"url(#lg)\" "
         "stroke-width=\"6\">HHH</text>",
         false},
        {"pattern-fill", "<text x=\"10\" y=\"85\" font-size=\"90\" fill=\"url(#pt)\">HHH</text>",
         true},
        {"inherited",
         "<g fill=\"url(#lg)\"><text x=\"10\" y=\"85\" font-size=\"90\">HHH</text></g>", true},
        {"pattern-of-text",
         "<defs><pattern id=\"tp\" width=\"20\" height=\"20\" patternUnits=\"userSpaceOnUse\">"
         "<text x=\"2\" y=\"16\" font-size=\"16\" fill=\"red\">x</text></pattern></defs>"
         "<text x=\"10\" y=\"85\" font-size=\"90\" fill=\"blue\">HH<tspan "
         "fill=\"url(#tp)\">H</tspan></text>",
         true},
    };
    ExpectCasesLikeRsvg(defs, cases);
}

// Stops that are partly transparent show through the glyphs as they do through shapes, on
// either side; the mask spans the text's box, so one glyph in the middle shows the whole ramp.
TEST_F(VgTextPaint, StopOpacityShowsThroughTheGlyphs)
{
    const char *const defs =
        "<defs><linearGradient id=\"og\"><stop offset=\"0\" stop-color=\"red\" "
        "stop-opacity=\"0.15\"/><stop offset=\"1\" stop-color=\"blue\"/></linearGradient>"
        "</defs>";
    const PaintCase cases[] = {
        {"fill", "<text x=\"10\" y=\"85\" font-size=\"90\" fill=\"url(#og)\">HHH</text>", true},
        {"fill-one-glyph",
         "<text x=\"150\" y=\"85\" text-anchor=\"middle\" font-size=\"90\" "
         "fill=\"url(#og)\">H</text>",
         true},
        {"stroke",
         "<text x=\"10\" y=\"85\" font-size=\"90\" fill=\"none\" stroke=\"url(#og)\" "
         "stroke-width=\"8\">HHH</text>",
         false},
        {"fill-and-stroke",
         "<text x=\"10\" y=\"85\" font-size=\"90\" fill=\"url(#og)\" stroke=\"green\" "
         "stroke-width=\"3\">HHH</text>",
         true},
        // a stroke of no width leaves its mask out of the fill
        {"stroke-of-no-width",
         "<text x=\"10\" y=\"85\" font-size=\"90\" fill=\"blue\" stroke=\"url(#og)\" "
         "stroke-width=\"0\">HHH</text>",
         true},
    };
    ExpectCasesLikeRsvg(defs, cases);
}

// The opacities of a tspan, and of the text against its parent, take effect with plain
// colours and with served paints alike.
TEST_F(VgTextPaint, SideOpacitiesOfTheirOwnElement)
{
    const char *const defs =
        "<defs><linearGradient id=\"lg\"><stop offset=\"0\" stop-color=\"red\"/>"
        "<stop offset=\"1\" stop-color=\"blue\"/></linearGradient></defs>";
    const PaintCase cases[] = {
        {"tspan-fill",
         "<text x=\"10\" y=\"85\" font-size=\"90\" fill=\"blue\">H<tspan "
         "fill-opacity=\"0.4\">HH</tspan></text>",
         true},
        {"tspan-stroke",
         "<text x=\"10\" y=\"85\" font-size=\"90\" fill=\"none\" stroke=\"blue\" "
         "stroke-width=\"8\">H<tspan stroke-opacity=\"0.4\">HH</tspan></text>",
         true},
        {"tspan-back-to-opaque",
         "<g fill-opacity=\"0.4\"><text x=\"10\" y=\"85\" font-size=\"90\" "
         "fill=\"blue\">H<tspan fill-opacity=\"1\">HH</tspan></text></g>",
         true},
        {"text-against-parent",
         "<g fill-opacity=\"0.4\"><text x=\"10\" y=\"85\" font-size=\"90\" "
         "fill=\"url(#lg)\" fill-opacity=\"1\">HHH</text></g>",
         true},
        {"served-parent",
         "<g fill-opacity=\"0.4\"><text x=\"10\" y=\"85\" font-size=\"90\" "
         "fill=\"url(#lg)\">HHH</text></g>",
         true},
        {"served-tspan",
         "<text x=\"10\" y=\"85\" font-size=\"90\" fill=\"url(#lg)\">H<tspan "
         "fill-opacity=\"0.4\">HH</tspan></text>",
         true},
        {"served-tspan-stroke",
         "<text x=\"10\" y=\"85\" font-size=\"90\" fill=\"none\" stroke=\"url(#lg)\" "
         "stroke-width=\"8\">H<tspan stroke-opacity=\"0.4\">HH</tspan></text>",
         false},
    };
    ExpectCasesLikeRsvg(defs, cases);
}

// A gradient without stops paints nothing: that side of the glyphs stays unpainted, the
// other side is drawn as usual.
TEST_F(VgTextPaint, ServerThatMakesNothingLeavesItsSideUnpainted)
{
    const char *const defs = "<defs><linearGradient id=\"nostops\"/></defs>";
    const PaintCase cases[] = {
        {"fill",
         "<text x=\"10\" y=\"85\" font-size=\"90\" fill=\"url(#nostops)\" "
         "stroke=\"blue\" stroke-width=\"4\">HHH</text>",
         true},
        {"stroke",
         "<text x=\"10\" y=\"85\" font-size=\"90\" fill=\"blue\" "
         "stroke=\"url(#nostops)\" stroke-width=\"8\">HHH</text>",
         true},
        {"tspan",
         "<text x=\"10\" y=\"85\" font-size=\"90\" fill=\"blue\">H<tspan "
         "fill=\"url(#nostops)\" stroke=\"red\" stroke-width=\"4\">HH</tspan></text>",
         true},
    };
    ExpectCasesLikeRsvg(defs, cases);
}

// Chunks that name one server with the same opacities share its pattern, made once for the
// text's box; a chunk with its own opacity keeps its own paint.
TEST_F(VgTextPaint, ChunksNamingOneServerShareItsPattern)
{
    const char *const defs =
        "<defs><linearGradient id=\"lg\"><stop offset=\"0\" stop-color=\"red\"/>"
        "<stop offset=\"1\" stop-color=\"blue\"/></linearGradient>"
        "<linearGradient id=\"one\"><stop stop-color=\"green\" stop-opacity=\"0.5\"/>"
        "</linearGradient></defs>";
    const struct
    {
        const char *name;
        const char *body;
        int patterns;
        bool poppler;
    } cases[] = {
        {"shared",
         "<text x=\"10\" y=\"85\" font-size=\"90\" fill=\"url(#lg)\">H<tspan "
         "dy=\"-5\">H</tspan>H</text>",
         1, true},
        {"fill-and-stroke",
         "<text x=\"10\" y=\"85\" font-size=\"90\" fill=\"url(#lg)\" stroke=\"url(#lg)\" "
         "stroke-width=\"3\">H<tspan dy=\"-5\">H</tspan>H</text>",
         2, false},
        {"own-opacity",
         "<text x=\"10\" y=\"85\" font-size=\"90\" fill=\"url(#one)\">H<tspan "
         "fill-opacity=\"0.5\">H</tspan>H</text>",
         0, true},
    };
    for (const auto &c : cases)
    {
        ExpectLikeRsvg(c.name, std::string(defs) + c.body, 0.02, c.poppler);
        EXPECT_EQ(c.patterns, vtest::Count(vtest::QdfText(pdf), "/PatternType 2")) << c.name;
    }
}

// A text in the mask or clip path of a text leaves that text's glyphs as they were laid out:
// the masked text keeps its own characters and is drawn once.
TEST_F(VgTextPaint, TextInAMaskOfATextLeavesItsGlyphs)
{
    // the text of a mask, and of a clip path beside a shape, shapes the glyphs as in
    // rsvg-convert
    const struct
    {
        const char *name;
        const char *body;
        bool pixels;
    } cases[] = {
        {"mask",
         "<mask id=\"m\"><rect width=\"300\" height=\"100\" fill=\"white\"/>"
         "<text x=\"10\" y=\"85\" font-size=\"90\">If</text></mask>"
         "<text x=\"10\" y=\"85\" font-size=\"90\" fill=\"blue\" mask=\"url(#m)\">HHH</text>",
         true},
        {"clip",
         "<clipPath id=\"c\"><rect width=\"300\" height=\"100\"/><text x=\"10\" "
         "y=\"85\" font-size=\"90\">If</text></clipPath><text x=\"10\" y=\"85\" "
         "font-size=\"90\" fill=\"blue\" clip-path=\"url(#c)\">HHH</text>",
         true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string svg = SvgFile(std::string(c.name) + ".nested.svg",
                                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" "
                                  "height=\"100\" font-family=\"DejaVu Sans\">" +
                                      std::string(c.body) + "</svg>");
        std::string msg;
        ASSERT_EQ(0, Place(svg, 300, 100, "", nullptr, &msg)) << msg;
        std::vector<std::string> lines = vtest::Lines(vtest::PdfToText(pdf));
        ASSERT_FALSE(lines.empty()) << pdf;
        EXPECT_EQ("HHH", lines[0]) << pdf;
        if (c.pixels)
            ExpectLikeRsvg(std::string(c.name) + ".pixels", c.body, 0.02);
    }
}

// Path objects in use by the library object.
int LivePaths(PDF *q)
{
    int n = 0;
    for (int h = 0; q->paths != nullptr && h < pdc_hvtr_end(q->paths); ++h)
        n += pdf_path_exists(q, h);
    return n;
}

// The paths textPath makes go once the text is drawn, also when a box pre-pass of an
// enclosing element (a link, a mask) laid the text out before, when a textPath places
// nothing and when the same graphic is placed again and again.
TEST_F(VgTextPaint, TextPathObjectsGoWithTheirText)
{
    const char *const defs = "<defs><path id=\"p\" d=\"M10 80 Q150 0 290 80\"/>"
                             "<mask id=\"m\"><rect width=\"300\" height=\"100\" "
                             "fill=\"white\"/></mask></defs>";
    const struct
    {
        const char *name;
        const char *body;
    } cases[] = {
        {"plain", "<text font-size=\"20\"><textPath xlink:href=\"#p\">on the path</textPath>"
                  "</text>"},
        {"link", "<a xlink:href=\"https://example.com/\"><text font-size=\"20\"><textPath "
                 "xlink:href=\"#p\">linked</textPath></text></a>"},
        {"masked", "<g mask=\"url(#m)\"><text font-size=\"20\"><textPath xlink:href=\"#p\">"
                   "masked</textPath> after</text></g>"},
        {"empty", "<text font-size=\"20\">a<textPath xlink:href=\"#p\"> </textPath></text>"},
        {"twice", "<text font-size=\"20\"><textPath xlink:href=\"#p\">one</textPath><textPath "
                  "xlink:href=\"#p\" startOffset=\"50%\">two</textPath></text>"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string svg = SvgFile(std::string(c.name) + ".paths.svg",
                                  "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                  "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"300\" "
                                  "height=\"100\" font-family=\"DejaVu Sans\">" +
                                      std::string(defs) + c.body + "</svg>");
        pdf = vtest::TempPath(TestName() + "." + c.name + ".pdf");
        std::vector<int> live;
        int errnum = VTEST_PDF_ERRNUM(p, {
            PDF_begin_document(p, pdf.c_str(), 0, "");
            PDF_begin_page_ext(p, 300, 100, "");
            live.push_back(LivePaths(p));
            int g = PDF_load_graphics(p, "svg", svg.c_str(), 0, "");
            for (int i = 0; i < 4; ++i)
            {
                PDF_fit_graphics(p, g, 0, 0, "");
                live.push_back(LivePaths(p));
            }
            PDF_close_graphics(p, g);
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
        ASSERT_EQ(0, errnum) << PDF_get_errmsg(p);
        EXPECT_QPDF_OK(pdf);
        EXPECT_EQ(std::vector<int>(live.size(), live[0]), live);
    }
}

// A text that fails after its textPath made a path leaves no path behind its graphic.
TEST_F(VgTextPaint, TextPathObjectGoesWhenTheTextFails)
{
    std::string svg =
        SvgFile("fails.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                             "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"300\" "
                             "height=\"100\"><defs><path id=\"p\" d=\"M10 80 L290 80\"/></defs>"
                             "<text font-size=\"20\"><textPath xlink:href=\"#p\">on it</textPath>"
                             "<tspan font-family=\"cursive\">x</tspan></text></svg>");
    pdf = vtest::TempPath(TestName() + ".pdf");
    int before = -1, g = -1;
    int errnum = VTEST_PDF_ERRNUM(p, {
        PDF_begin_document(p, pdf.c_str(), 0, "");
        PDF_begin_page_ext(p, 300, 100, "");
        before = LivePaths(p);
        g = PDF_load_graphics(p, "svg", svg.c_str(), 0,
                              "errorconditions={references={fontfamily}}");
        PDF_fit_graphics(p, g, 0, 0, "");
    });
    EXPECT_EQ(3801, errnum) << PDF_get_errmsg(p);
    // after the raise only the deletion of the library object is left, and it releases the
    // graphic before it frees what paths remain: the graphic's release must free the text's
    pdf_cleanup_SVG(pdf_get_vecgra(p, g));
    EXPECT_EQ(before, LivePaths(p));
}

// Text in a pattern's content stands upright: glyphs that are not symmetric show a mirror.
TEST_F(VgTextPaint, TextInsideAPatternIsUpright)
{
    ExpectLikeRsvg("pattern-text",
                   "<defs><pattern id=\"t\" width=\"100\" height=\"100\" "
                   "patternUnits=\"userSpaceOnUse\"><text x=\"5\" y=\"80\" font-size=\"80\">FL"
                   "</text></pattern></defs><rect width=\"300\" height=\"100\" fill=\"url(#t)\"/>",
                   0.08); // the edges of the tiles differ; mirrored glyphs differ by 0.19
}

} // namespace

// The checkerboard of a missing image, drawn in the same top-down pattern content: half of
// the image's box is covered by its cells.
TEST_F(VgTextPaint, CheckerboardCellsLieInTheirTile)
{
    std::string svg =
        SvgFile("checker.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                               "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" "
                               "height=\"40\"><image width=\"40\" height=\"40\" "
                               "xlink:href=\"gone.png\"/></svg>");
    std::string msg;
    ASSERT_EQ(0, Place(svg, 40, 40, "fallbackimage={fillcolor=blue gridsize=10 opacity=1}", nullptr,
                       &msg))
        << msg;
    for (bool mutool : {false, true})
    {
        vtest::Image got = vtest::PdfPixels(pdf, 72, mutool);
        ASSERT_EQ(40, got.width);
        // half the box and the outline round it; an empty tile leaves the outline alone
        EXPECT_GT(vtest::InkShare(got), 0.45) << (mutool ? "mutool draw" : "pdftoppm");
        EXPECT_LT(vtest::InkShare(got), 0.75) << (mutool ? "mutool draw" : "pdftoppm");
        // the cells alternate: the first two along the top row differ
        EXPECT_NE(vtest::Px(got, 5, 5, 0) < 128, vtest::Px(got, 15, 5, 0) < 128);
    }
}
