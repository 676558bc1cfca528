// Opacity groups, clip paths in both units and masks compared as pixels with rsvg-convert's
// pictures in poppler's and MuPDF's rendering, and the PDF objects they become.
#include "vg_gradient_support.h"

namespace
{

struct VgGroupPixels : vtest::VgServerTest
{
};

TEST_F(VgGroupPixels, MatchRsvgConvert)
{
    // an opaque overlap inside a half-transparent group differs from rsvg by far more than
    // the tolerance; a clip or mask in the wrong units covers another region
    // (the fixtures of these elements stand beside those of the paint servers)
    ExpectLikeRsvg("../structure/group-opacity.svg", 240, 120, 0.01, 40);
    ExpectLikeRsvg("../structure/clip-units.svg", 240, 120, 0.01, 40);
    ExpectLikeRsvg("../structure/mask.svg", 240, 120, 0.01, 40);
    ExpectLikeRsvg("../structure/clip-mask-transformed.svg", 240, 120, 0.01, 40);
    ExpectLikeRsvg("../structure/mask-nested.svg", 240, 120, 0.01, 40);
}

// g opacity=.5: the content goes into a transparency-group form drawn under /ca 0.5, and
// the content itself is drawn opaque.
TEST_F(VgGroupPixels, GroupOpacityBecomesATransparencyGroup)
{
    std::string qdf = QdfOf("<g opacity=\"0.5\"><rect width=\"50\" height=\"50\" fill=\"red\"/>"
                            "<rect x=\"25\" width=\"50\" height=\"50\" fill=\"blue\"/></g>");
    std::string flat = vtest::Flat(qdf);
    EXPECT_NE(flat.find("/Group << /CS"), std::string::npos) << qdf;
    EXPECT_NE(flat.find("/S /Transparency"), std::string::npos) << qdf;
    EXPECT_NE(flat.find("/ca 0.5"), std::string::npos) << qdf;
    std::string page = vtest::PageContents(qdf);
    EXPECT_EQ(vtest::OpCount(page, "Do"), 1) << page;
    // the rectangles are in the form, not on the page
    EXPECT_EQ(vtest::OpCount(page, "re"), 1) << page; // the viewport clip
    // opacity 1 and no opacity: no form at all
    for (const char *g : {"<g opacity=\"1\">", "<g>"})
    {
        std::string plain = QdfOf(std::string(g) + "<rect width=\"50\" height=\"50\"/></g>");
        EXPECT_EQ(vtest::Occurrences(plain, "/Subtype /Form"), 0) << g;
    }
}

// Every element's opacity composites the element once, as rsvg-convert draws it: a use, an
// a (with or without its link) and a nested svg whose content has an opacity of its own
// (they used to pass their opacity down, so that the content's own replaced it: 0.5 where
// 0.25 is right; an a with a link dropped it), a g whose fill-opacity its content inherits,
// and a shape or a text that is both filled and stroked (its fill and stroke each got the
// opacity, darker where they overlap).
TEST_F(VgGroupPixels, OpacityCompositesEachElementOnce)
{
    PDF_set_option(p, "FontOutline={DejaVuSans-Bold "
                      "{/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf}}");
    const std::string rect = "<rect id=\"r\" x=\"10\" y=\"10\" width=\"80\" height=\"80\" "
                             "fill=\"red\" opacity=\"0.5\"/>";
    struct row
    {
        const char *what;
        std::string body;
    } rows[] = {
        {"use", "<defs>" + rect + "</defs><use xlink:href=\"#r\" opacity=\"0.5\"/>"},
        {"a", "<a opacity=\"0.5\">" + rect + "</a>"},
        {"a that makes a link",
         "<a opacity=\"0.5\" xlink:href=\"https://example.com/\">" + rect + "</a>"},
        {"nested svg", "<svg width=\"100\" height=\"100\" opacity=\"0.5\">" + rect + "</svg>"},
        {"g with fill-opacity", "<g opacity=\"0.5\" fill-opacity=\"0.5\"><rect x=\"10\" "
                                "y=\"10\" width=\"80\" height=\"80\" fill=\"red\"/></g>"},
        {"filled and stroked", "<rect x=\"20\" y=\"20\" width=\"60\" height=\"60\" "
                               "fill=\"red\" stroke=\"blue\" stroke-width=\"16\" "
                               "opacity=\"0.5\"/>"},
        {"text filled and stroked",
         "<text x=\"8\" y=\"75\" font-family=\"DejaVu Sans\" font-size=\"70\" "
         "font-weight=\"bold\" fill=\"red\" stroke=\"blue\" stroke-width=\"6\" "
         "opacity=\"0.5\">H</text>"},
        {"text with a tspan of its own opacity",
         "<text x=\"8\" y=\"75\" font-family=\"DejaVu Sans\" font-size=\"70\" "
         "font-weight=\"bold\" fill=\"red\" stroke=\"blue\" stroke-width=\"6\" "
         "opacity=\"0.5\">H<tspan fill-opacity=\"0.5\">I</tspan></text>"},
    };
    for (const row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string svg = SvgFile("once" + std::to_string(placed + 1) + ".svg",
                                  vtest::SvgDoc("width=\"100\" height=\"100\"", r.body));
        std::string msg;
        ASSERT_EQ(0, PlaceServed(svg, 100, 100, "", &msg)) << msg;
        vtest::Image want = vtest::RsvgPixels(svg, 200, 200, pdf);
        ASSERT_EQ(want.width, 200);
        for (bool mutool : {false, true})
            EXPECT_LT(vtest::DifferentShare(vtest::PdfPixels(pdf, 144, mutool), want, 24), 0.01)
                << (mutool ? "mutool draw" : "pdftoppm") << " of " << pdf;
    }
}

// Group templates nest like the elements; a group that is not drawn (display none) leaves no
// record open for the groups after it.
TEST_F(VgGroupPixels, NestedAndUndrawnGroupsKeepTheirOwnTemplates)
{
    std::string qdf = QdfOf("<g opacity=\"0.5\"><g opacity=\"0.5\"><rect width=\"10\" "
                            "height=\"10\"/></g></g><g opacity=\"0.3\" display=\"none\"><rect "
                            "width=\"10\" height=\"10\"/></g><g opacity=\"0.7\"><rect y=\"20\" "
                            "width=\"10\" height=\"10\"/></g>");
    EXPECT_EQ(vtest::Occurrences(qdf, "/S /Transparency"), 3) << qdf;
    // the outer group and the one after the undrawn group are drawn on the page
    EXPECT_EQ(vtest::OpCount(vtest::PageContents(qdf), "Do"), 2) << qdf;
    EXPECT_NE(vtest::Flat(qdf).find("/ca 0.7"), std::string::npos);
}

// clipPathUnits=objectBoundingBox on a box 0..100 by 0..50: the outlines are scaled by 100
// and 50 and moved to the box's corner; userSpaceOnUse keeps them; the clip path's own
// transformation goes into its outlines, never into the page.
TEST_F(VgGroupPixels, ClipOutlinesInBothUnits)
{
    std::string box = vtest::PageContents(QdfOf(
        "<clipPath id=\"c\" clipPathUnits=\"objectBoundingBox\"><rect x=\"0.5\" width=\"0.5\" "
        "height=\"1\"/></clipPath><rect x=\"0\" y=\"0\" width=\"100\" height=\"50\" "
        "clip-path=\"url(#c)\"/>"));
    std::string after = AfterViewportClip(box);
    EXPECT_NE(after.find("50 0 m\n100 0 l\n100 50 l\n50 50 l\nh\nW n"), std::string::npos)
        << after;
    std::string user = AfterViewportClip(vtest::PageContents(QdfOf(
        "<clipPath id=\"c\" transform=\"translate(5 0)\"><rect x=\"10\" width=\"20\" "
        "height=\"30\"/></clipPath><rect width=\"100\" height=\"50\" clip-path=\"url(#c)\"/>")));
    EXPECT_NE(user.find("15 0 m\n35 0 l\n35 30 l\n15 30 l\nh\nW n"), std::string::npos) << user;
    EXPECT_EQ(user.find(" cm\n"), std::string::npos) << user;
}

// A clip path that yields no outline clips its element away (nothing painted) with a
// warning; a mask of width 0 makes no soft mask.
// A clip path's own transformation with clipPathUnits=objectBoundingBox applies inside the
// box's coordinates, as rsvg-convert draws it: translate(0.25 0) moves the clip by a quarter
// of the box (it used to move it by 0.25 units), scale and rotate turn about the box's corner.
TEST_F(VgGroupPixels, BoxUnitClipTransformsAreInBoxCoordinates)
{
    for (const char *t : {"translate(0.25 0)", "scale(0.5 1)", "rotate(10) translate(0.1 0.1)"})
    {
        SCOPED_TRACE(t);
        std::string svg = SvgFile(
            "cliptrafo" + std::to_string(placed + 1) + ".svg",
            vtest::SvgDoc("width=\"200\" height=\"100\"",
                          std::string("<clipPath id=\"c\" clipPathUnits=\"objectBoundingBox\" "
                                      "transform=\"") +
                              t + "\"><rect width=\"0.5\" height=\"0.8\"/></clipPath>"
                                  "<rect x=\"20\" y=\"10\" width=\"160\" height=\"80\" "
                                  "fill=\"blue\" clip-path=\"url(#c)\"/>"));
        std::string msg;
        ASSERT_EQ(0, PlaceServed(svg, 200, 100, "", &msg)) << msg;
        vtest::Image want = vtest::RsvgPixels(svg, 400, 200, pdf);
        ASSERT_EQ(want.width, 400);
        EXPECT_GT(vtest::InkShare(want), 0.1);
        for (bool mutool : {false, true})
            EXPECT_LT(vtest::DifferentShare(vtest::PdfPixels(pdf, 144, mutool), want, 40), 0.01)
                << (mutool ? "mutool draw" : "pdftoppm") << " of " << pdf;
    }
}

TEST_F(VgGroupPixels, EmptyClipAndMaskRegions)
{
    std::string clip = AfterViewportClip(vtest::PageContents(
        QdfOf("<clipPath id=\"c\"/><rect width=\"100\" height=\"50\" clip-path=\"url(#c)\"/>")));
    EXPECT_EQ(vtest::OpCount(clip, "f"), 0) << clip;
    // a mask region of width or height 0 shows nothing of the element, as rsvg-convert draws
    // it (the element used to be drawn whole)
    for (const char *mask : {"<mask id=\"m\" width=\"0\">", "<mask id=\"m\" height=\"0\">",
                             "<mask id=\"m\" maskUnits=\"userSpaceOnUse\" width=\"0\">"})
    {
        SCOPED_TRACE(mask);
        std::string svg = SvgFile("empty" + std::to_string(placed + 1) + ".svg",
                                  vtest::SvgDoc("width=\"100\" height=\"50\"",
                                                std::string(mask) +
                                                    "<rect width=\"100\" height=\"50\" "
                                                    "fill=\"white\"/></mask><rect width=\"100\" "
                                                    "height=\"50\" fill=\"red\" mask=\"url(#m)\"/>"));
        std::string msg;
        ASSERT_EQ(0, PlaceServed(svg, 100, 50, "", &msg)) << msg;
        std::string qdf = vtest::QdfText(pdf);
        EXPECT_EQ(vtest::Occurrences(qdf, "/SMask"), 0) << qdf;
        EXPECT_EQ(vtest::OpCount(AfterViewportClip(vtest::PageContents(qdf)), "f"), 0) << qdf;
        vtest::Image want = vtest::RsvgPixels(svg, 200, 100, pdf);
        EXPECT_LT(vtest::InkShare(want), 0.001);
        for (bool mutool : {false, true})
            EXPECT_LT(vtest::InkShare(vtest::PdfPixels(pdf, 144, mutool)), 0.001);
    }
}

// A mask becomes a luminosity soft mask whose group form covers the mask region.
TEST_F(VgGroupPixels, MaskIsALuminositySoftMask)
{
    std::string qdf = QdfOf("<mask id=\"m\" maskUnits=\"userSpaceOnUse\" x=\"10\" y=\"5\" "
                            "width=\"50\" height=\"40\"><rect width=\"200\" height=\"100\" "
                            "fill=\"white\"/></mask><rect width=\"100\" height=\"50\" "
                            "mask=\"url(#m)\"/>");
    std::string flat = vtest::Flat(qdf);
    EXPECT_NE(flat.find("/S /Luminosity"), std::string::npos) << qdf;
    EXPECT_NE(flat.find("[ 10 5 60 45 ]"), std::string::npos) << qdf;
}

} // namespace
