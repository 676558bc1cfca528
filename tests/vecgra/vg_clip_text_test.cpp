// Clip paths whose content holds shapes and text: the union of their outlines, compared as
// pixels with rsvg-convert's pictures in poppler's and MuPDF's rendering, and content that
// keeps path construction and text objects apart.
#include <algorithm>
#include <string>
#include <vector>

#include "vg_shapes_pixels.h"

namespace
{

const char *const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The content streams of a QDF text: the pages' and the form XObjects'.
std::vector<std::string> ContentStreams(const std::string &qdf)
{
    std::vector<std::string> all = {vtest::PageContents(qdf)};
    for (size_t at = qdf.find("/Subtype /Form"); at != std::string::npos;
         at = qdf.find("/Subtype /Form", at + 1))
    {
        size_t start = qdf.find("stream\n", at);
        size_t end = qdf.find("endstream", start);
        if (start == std::string::npos || end == std::string::npos)
            break;
        all.push_back(qdf.substr(start + 7, end - start - 7));
    }
    return all;
}

// The first fault of a content stream's operators, empty when there is none: a text object
// begun while a path is under construction, a clip operator inside a text object, or text
// objects that do not pair.
std::string ContentFault(const std::string &content)
{
    static const std::vector<std::string> construct = {"m", "l", "c", "v", "y", "h", "re"};
    static const std::vector<std::string> paint = {"S", "s", "f", "F", "f*", "B",
                                                   "B*", "b", "b*", "n"};
    auto in = [](const std::vector<std::string> &set, const std::string &op) {
        return std::find(set.begin(), set.end(), op) != set.end();
    };
    bool path = false, text = false;
    for (const std::string &op : vtest::Operators(content))
    {
        if (in(construct, op))
            path = true;
        else if (in(paint, op))
            path = false;
        else if (op == "BT")
        {
            if (path)
                return "BT while a path is open";
            if (text)
                return "BT inside a text object";
            text = true;
        }
        else if (op == "ET")
        {
            if (!text)
                return "ET without BT";
            text = false;
        }
        else if ((op == "W" || op == "W*") && text)
            return op + " inside a text object";
    }
    return text ? "BT without ET" : "";
}

struct VgClipText : vtest::VgPlaceTest
{
    void SetUp() override
    {
        vtest::VgPlaceTest::SetUp();
        PDF_set_option(p, (std::string("FontOutline={{DejaVu Sans} {") + kSans + "}}").c_str());
    }

    // `body` in a 300 x 100 graphic of DejaVu Sans, placed: every content stream is sound
    // and, drawn at 144 dpi by poppler and MuPDF, differs from rsvg-convert's picture in
    // less than 2% of the pixels (`mupdf` false: poppler alone). Returns the QDF text.
    std::string ExpectLikeRsvg(const std::string &name, const std::string &body,
                               bool mupdf = true)
    {
        SCOPED_TRACE(name);
        std::string svg =
            SvgFile(name + ".svg", vtest::SvgDoc("width=\"300\" height=\"100\" "
                                                 "font-family=\"DejaVu Sans\"",
                                                 body));
        std::string msg;
        EXPECT_EQ(0, Place(svg, 300, 100, "", nullptr, &msg)) << msg;
        std::string qdf = vtest::QdfText(pdf);
        for (const std::string &content : ContentStreams(qdf))
            EXPECT_EQ("", ContentFault(content)) << content;
        vtest::Image want = vtest::RsvgPixels(svg, 600, 200, pdf);
        EXPECT_EQ(want.width, 600);
        EXPECT_GT(vtest::InkShare(want), 0.03);
        for (bool mutool : {false, true})
        {
            if (!mutool || mupdf)
            {
                EXPECT_LT(vtest::DifferentShare(vtest::PdfPixels(pdf, 144, mutool), want, 60),
                          0.02)
                    << (mutool ? "mutool draw" : "pdftoppm") << " of " << pdf;
            }
        }
        return qdf;
    }
};

// The union of a clip path's shapes and texts shows the element wherever either outline
// covers it: with user-space and box units, through a use, with each shape's own clip rule,
// on a group and on a text, and beside outlines that are hidden or not displayed.
TEST_F(VgClipText, ShapesAndTextClipToTheirUnion)
{
    const struct
    {
        const char *name;
        const char *body;
        bool mupdf = true;
    } cases[] = {
        {"rect-text",
         "<clipPath id=\"c\"><rect width=\"100\" height=\"100\"/><text x=\"110\" y=\"85\" "
         "font-size=\"90\">WW</text></clipPath>"
         "<rect width=\"300\" height=\"100\" fill=\"blue\" clip-path=\"url(#c)\"/>"},
        // box units map the outlines onto the clipped element's box, text included
        {"text-circle-box",
         "<clipPath id=\"c\" clipPathUnits=\"objectBoundingBox\"><text x=\"0.05\" y=\"0.8\" "
         "font-size=\"0.3\" transform=\"scale(1 3)\">WW</text>"
         "<circle cx=\"0.8\" cy=\"0.5\" r=\"0.15\"/></clipPath>"
         "<rect x=\"20\" y=\"10\" width=\"260\" height=\"80\" fill=\"green\" "
         "clip-path=\"url(#c)\"/>"},
        {"group",
         "<clipPath id=\"c\"><text x=\"10\" y=\"85\" font-size=\"90\">WW</text>"
         "<circle cx=\"250\" cy=\"50\" r=\"40\"/></clipPath>"
         "<g clip-path=\"url(#c)\"><rect width=\"150\" height=\"100\" fill=\"red\"/>"
         "<rect x=\"150\" width=\"150\" height=\"100\" fill=\"blue\"/></g>"},
        // MuPDF applies the opacity of a group form drawn under a soft mask twice, as it
        // does under a mask
        {"group-with-opacity",
         "<clipPath id=\"c\"><text x=\"10\" y=\"85\" font-size=\"90\">WW</text>"
         "<circle cx=\"250\" cy=\"50\" r=\"40\"/></clipPath>"
         "<g clip-path=\"url(#c)\" opacity=\"0.6\"><rect width=\"300\" height=\"100\" "
         "fill=\"blue\"/></g>",
         false},
        {"use",
         "<defs><text id=\"t\" x=\"110\" y=\"85\" font-size=\"90\">WW</text>"
         "<rect id=\"r\" width=\"100\" height=\"100\"/></defs>"
         "<clipPath id=\"c\"><use xlink:href=\"#r\"/><use xlink:href=\"#t\"/></clipPath>"
         "<rect width=\"300\" height=\"100\" fill=\"blue\" clip-path=\"url(#c)\"/>"},
        {"transformed",
         "<clipPath id=\"c\" transform=\"translate(10 0)\"><rect width=\"90\" height=\"100\"/>"
         "<text x=\"100\" y=\"85\" font-size=\"90\">WW</text></clipPath>"
         "<rect width=\"300\" height=\"100\" fill=\"blue\" clip-path=\"url(#c)\" "
         "transform=\"translate(0 5)\"/>"},
        {"hidden-outlines",
         "<clipPath id=\"c\"><rect width=\"100\" height=\"100\"/>"
         "<rect x=\"200\" width=\"100\" height=\"100\" visibility=\"hidden\"/>"
         "<circle cx=\"250\" cy=\"50\" r=\"40\" display=\"none\"/>"
         "<text x=\"110\" y=\"85\" font-size=\"90\">W</text></clipPath>"
         "<rect width=\"300\" height=\"100\" fill=\"blue\" clip-path=\"url(#c)\"/>"},
        // the clip path's text never paints, whatever its own paint says
        {"painted-outlines",
         "<clipPath id=\"c\"><rect width=\"100\" height=\"100\" fill=\"red\" "
         "stroke=\"red\" stroke-width=\"20\" opacity=\"0.2\"/><text x=\"110\" y=\"85\" "
         "font-size=\"90\" fill=\"red\" fill-opacity=\"0.3\" stroke=\"black\" "
         "stroke-width=\"9\">WW</text></clipPath>"
         "<rect width=\"300\" height=\"100\" fill=\"blue\" clip-path=\"url(#c)\"/>"},
        {"on-a-text",
         "<clipPath id=\"c\"><rect width=\"150\" height=\"100\"/><text x=\"150\" y=\"85\" "
         "font-size=\"90\">l</text></clipPath>"
         "<text x=\"10\" y=\"85\" font-size=\"90\" fill=\"blue\" "
         "clip-path=\"url(#c)\">HHHHH</text>"},
        // the mixed clip path drawn twice: the second use is not clipped by the first
        {"used-twice",
         "<clipPath id=\"c\"><rect width=\"40\" height=\"100\"/><text x=\"45\" y=\"85\" "
         "font-size=\"90\">W</text></clipPath>"
         "<rect width=\"300\" height=\"100\" fill=\"blue\" clip-path=\"url(#c)\"/>"
         "<g transform=\"translate(150 0)\"><rect width=\"150\" height=\"100\" fill=\"red\" "
         "clip-path=\"url(#c)\"/></g>"},
    };
    for (const auto &c : cases)
        ExpectLikeRsvg(c.name, c.body, c.mupdf);
}

// Each use of a mixed clip path builds one soft mask, none in a pre-pass: the file holds a
// mask template per clipped element.
TEST_F(VgClipText, OneSoftMaskPerUse)
{
    const struct
    {
        const char *name;
        const char *body;
        int masks;
    } cases[] = {
        {"once",
         "<clipPath id=\"c\"><rect width=\"100\" height=\"100\"/><text x=\"110\" y=\"85\" "
         "font-size=\"90\">WW</text></clipPath>"
         "<rect width=\"300\" height=\"100\" fill=\"blue\" clip-path=\"url(#c)\"/>",
         1},
        // a box-units clip path is laid out for each box in the pre-pass of a link
        {"twice-in-a-link",
         "<clipPath id=\"c\" clipPathUnits=\"objectBoundingBox\"><rect width=\"0.3\" "
         "height=\"1\"/><text x=\"0.35\" y=\"0.85\" font-size=\"0.3\" "
         "transform=\"scale(1 3)\">W</text></clipPath>"
         "<a xlink:href=\"https://example.com/\"><rect width=\"150\" height=\"100\" "
         "fill=\"blue\" clip-path=\"url(#c)\"/><rect x=\"150\" width=\"150\" height=\"100\" "
         "fill=\"red\" clip-path=\"url(#c)\"/></a>",
         2},
    };
    for (const auto &c : cases)
    {
        std::string qdf = ExpectLikeRsvg(c.name, c.body);
        EXPECT_EQ(c.masks, vtest::Count(qdf, "/SMask <<")) << c.name;
    }
}

// A box-units clip path of an element without a box clips it to nothing, as one of shapes
// alone does: no soft mask is begun for it.
TEST_F(VgClipText, NoBoxClipsToNothing)
{
    std::string svg = SvgFile(
        "nobox.svg",
        vtest::SvgDoc("width=\"300\" height=\"100\" font-family=\"DejaVu Sans\"",
                      "<clipPath id=\"c\" clipPathUnits=\"objectBoundingBox\"><rect "
                      "width=\"1\" height=\"1\"/><text y=\"1\" font-size=\"1\">W</text>"
                      "</clipPath><rect width=\"300\" height=\"100\" fill=\"green\"/>"
                      "<g clip-path=\"url(#c)\"/>"));
    std::string msg;
    ASSERT_EQ(0, Place(svg, 300, 100, "", nullptr, &msg)) << msg;
    std::string qdf = vtest::QdfText(pdf);
    EXPECT_EQ(0, vtest::Count(qdf, "/SMask <<"));
    EXPECT_EQ(0, vtest::Count(qdf, "/Group <<")) << "a soft mask's template was begun";
}

// Which form a clip path takes: shapes alone clip with their path, text alone with its
// rendering mode, both together through a soft mask whose outlines are filled each with its
// own clip rule and drawn without stroke.
TEST_F(VgClipText, FormOfTheClip)
{
    const struct
    {
        const char *name;
        const char *clip;
        int masks;
        std::vector<const char *> page, mask; // texts the page's and the mask's content hold
    } cases[] = {
        {"shapes", "<rect width=\"100\" height=\"100\"/><circle cx=\"250\" cy=\"50\" r=\"40\"/>",
         0, {"h\nW n\n"}, {}},
        {"text", "<text x=\"10\" y=\"85\" font-size=\"90\">WW</text>", 0, {"7 Tr\n"}, {}},
        {"rules",
         "<path clip-rule=\"evenodd\" d=\"M50 5 L79 95 L2 40 L98 40 L21 95 Z\"/>"
         "<path d=\"M150 5 L179 95 L102 40 L198 40 L121 95 Z\"/>"
         "<text x=\"205\" y=\"85\" font-size=\"90\" stroke=\"red\">W</text>",
         1, {}, {"h\nf*\n", "h\nf\n", "1 1 1 rg\n"}},
        {"rule-of-the-clip-path",
         "<g clip-rule=\"evenodd\"><path d=\"M50 5 L79 95 L2 40 L98 40 L21 95 Z\"/></g>"
         "<text x=\"205\" y=\"85\" font-size=\"90\">W</text>",
         1, {}, {"h\nf*\n"}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string svg = SvgFile(
            std::string(c.name) + ".form.svg",
            vtest::SvgDoc("width=\"300\" height=\"100\" font-family=\"DejaVu Sans\"",
                          std::string("<clipPath id=\"c\">") + c.clip +
                              "</clipPath><rect width=\"300\" height=\"100\" "
                              "fill=\"blue\" clip-path=\"url(#c)\"/>"));
        std::string msg;
        ASSERT_EQ(0, Place(svg, 300, 100, "", nullptr, &msg)) << msg;
        std::string qdf = vtest::QdfText(pdf);
        std::vector<std::string> streams = ContentStreams(qdf);
        for (const std::string &content : streams)
            EXPECT_EQ("", ContentFault(content)) << content;
        EXPECT_EQ(c.masks, vtest::Count(qdf, "/SMask <<"));
        for (const char *want : c.page)
            EXPECT_NE(std::string::npos, streams[0].find(want)) << want << " in\n" << streams[0];
        std::string forms;
        for (size_t i = 1; i < streams.size(); ++i)
            forms += streams[i];
        for (const char *want : c.mask)
            EXPECT_NE(std::string::npos, forms.find(want)) << want << " in\n" << forms;
        // the mask's outlines are never stroked
        if (c.masks != 0)
        {
            EXPECT_EQ(0, vtest::OpCount(forms, "S") + vtest::OpCount(forms, "B")) << forms;
        }
    }
}

} // namespace
