// Markers: pictures compared with rsvg-convert's, where each template goes on a shape's
// vertices and which way it turns, the template cache by stroke width and units, marker
// references that are cleared or bad, and a marker whose content carries itself.
#include "vg_gradient_support.h"

#include <stdlib.h>

#include <algorithm>

namespace vtest
{
namespace
{

struct VgMarker : VgServerTest
{
    // The SVG of `body` under a defs block of `defs`, 200 x 100, placed: the page content,
    // or empty with the error in *errnum and *msg.
    std::string Draw(const std::string &defs, const std::string &body,
                     const std::string &loadopts = "", int *errnum = nullptr,
                     std::string *msg = nullptr)
    {
        std::string svg = SvgFile("m" + std::to_string(placed + 1) + ".svg",
                                  SvgDoc("width=\"200\" height=\"100\"",
                                         "<defs>" + defs + "</defs>" + body));
        std::string content, text;
        int e = Place(svg, 200, 100, loadopts, &content, &text);
        if (errnum != nullptr)
            *errnum = e;
        else
            EXPECT_EQ(0, e) << text;
        if (msg != nullptr)
            *msg = text;
        return content;
    }

    // The arrays of `key` (/Matrix, /BBox) of the form XObjects of the last document, as
    // "[ a b ... ]", direct or indirect.
    std::vector<std::string> FormArrays(const std::string &key)
    {
        std::string qdf = QdfText(pdf);
        std::vector<std::string> out;
        for (size_t at = qdf.find(key + " "); at != std::string::npos;
             at = qdf.find(key + " ", at + 1))
        {
            size_t start = at + key.size() + 1;
            std::string value;
            if (qdf[start] == '[')
                value = qdf.substr(start, qdf.find(']', start) - start + 1);
            else
            {
                std::string head = "\n" + std::to_string(atoi(qdf.c_str() + start)) + " 0 obj\n";
                size_t s = qdf.find(head);
                if (s == std::string::npos)
                    continue;
                s += head.size();
                value = qdf.substr(s, qdf.find(']', s) - s + 1);
            }
            out.push_back(Flat(value));
        }
        return out;
    }

    bool HasForm(const std::string &key, const std::string &array)
    {
        std::vector<std::string> all = FormArrays(key);
        return std::find(all.begin(), all.end(), array) != all.end();
    }
};

// An arrow 6 x 6 with its point at the vertex, turned along the path.
const char *const kArrow =
    "<marker id=\"m\" markerWidth=\"6\" markerHeight=\"6\" refX=\"6\" refY=\"3\" "
    "orient=\"auto\" markerUnits=\"userSpaceOnUse\"><path d=\"M0,0 L6,3 L0,6 z\"/></marker>";

TEST_F(VgMarker, PicturesMatchRsvgConvert)
{
    std::string svg = std::string(VELLOX_FIXTURES) + "/svg/markers/polyline-oriented.svg", msg;
    ASSERT_EQ(0, Place(svg, 240, 160, "", nullptr, &msg)) << msg;
    Image want = RsvgPixels(svg, 480, 320, pdf);
    ASSERT_EQ(want.width, 480);
    EXPECT_GT(InkShare(want), 0.03);
    for (bool mutool : {false, true})
        EXPECT_LT(DifferentShare(PdfPixels(pdf, 144, mutool), want, 60), 0.01)
            << (mutool ? "mutool draw" : "pdftoppm") << " of " << pdf;
    // drawn once into the graphic's own template, the marker templates nest in it
    ASSERT_EQ(0, Place(svg, 240, 160, "templateoptions={}", nullptr, &msg)) << msg;
    for (bool mutool : {false, true})
        EXPECT_LT(DifferentShare(PdfPixels(pdf, 144, mutool), want, 60), 0.01)
            << (mutool ? "mutool draw" : "pdftoppm") << " of " << pdf;
}

// Where each template is drawn and which way its x axis points, in SVG coordinates (the
// page of height 100 turns y round).
TEST_F(VgMarker, VerticesAndDirections)
{
    const double r = sqrt(0.5);
    struct Spot
    {
        double x, y, dx, dy;
    };
    struct Row
    {
        const char *why;
        std::string body;
        std::vector<Spot> spots;
    } rows[] = {
        {"a polyline of four points: start, two mids, end",
         "<polyline points=\"10,10 50,10 50,50 90,50\" fill=\"none\" stroke=\"black\" "
         "marker=\"url(#m)\"/>",
         {{10, 10, 1, 0}, {50, 10, r, r}, {50, 50, r, r}, {90, 50, 1, 0}}},
        {"a polygon of three points ends where it starts, turned by the bisector",
         "<polygon points=\"10,10 50,10 10,50\" fill=\"none\" stroke=\"black\" "
         "marker=\"url(#m)\"/>",
         {{10, 10, r, -r}, {50, 10, 1 - r, r}, {10, 50, -r, r - 1}, {10, 10, r, -r}}},
        {"a line drawn along +y turns by 90 degrees",
         "<line x1=\"10\" y1=\"10\" x2=\"10\" y2=\"60\" stroke=\"black\" "
         "marker-end=\"url(#m)\"/>",
         {{10, 60, 0, 1}}},
        {"a curve ends along its last control point",
         "<path d=\"M0,0 C10,0 20,10 20,20\" fill=\"none\" stroke=\"black\" "
         "marker-end=\"url(#m)\"/>",
         {{20, 20, 0, 1}}},
        {"a closed path: mids at its corners, the end turned between last and first side",
         "<path d=\"M10,10 L50,10 L50,50 Z\" fill=\"none\" stroke=\"black\" "
         "marker-mid=\"url(#m)\" marker-end=\"url(#m)\"/>",
         {{50, 10, r, r}, {50, 50, -r, 1 - r}, {10, 10, 1 - r, -r}}},
        {"two subpaths: the second starts without a previous point",
         "<path d=\"M10,10 L50,10 M10,50 L50,50 L50,90\" fill=\"none\" stroke=\"black\" "
         "marker-mid=\"url(#m)\"/>",
         {{50, 10, 1, 0}, {10, 50, 1, 0}, {50, 50, r, r}}},
        {"marker-start none under the shorthand drops the start only",
         "<g marker=\"url(#m)\"><polyline points=\"10,10 50,10 90,10\" fill=\"none\" "
         "stroke=\"black\" marker-start=\"none\"/></g>",
         {{50, 10, 1, 0}, {90, 10, 1, 0}}},
        {"the shorthand none drops all three",
         "<g marker=\"url(#m)\"><polyline points=\"10,10 50,10 90,10\" fill=\"none\" "
         "stroke=\"black\" marker=\"none\"/></g>",
         {}},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.why);
        std::vector<pdc_matrix> at = XObjectMatrices(Draw(kArrow, row.body));
        ASSERT_EQ(at.size(), row.spots.size());
        for (size_t i = 0; i < at.size(); ++i)
        {
            const Spot &s = row.spots[i];
            EXPECT_NEAR(at[i].e, s.x, 1e-3) << i;
            EXPECT_NEAR(at[i].f, 100 - s.y, 1e-3) << i;
            double len = sqrt(s.dx * s.dx + s.dy * s.dy);
            EXPECT_NEAR(at[i].a, s.dx / len, 1e-3) << i;
            EXPECT_NEAR(at[i].b, -s.dy / len, 1e-3) << i;
        }
    }
}

TEST_F(VgMarker, FixedAngleAndReferencePoint)
{
    std::string defs = "<marker id=\"m\" markerWidth=\"10\" markerHeight=\"4\" refX=\"2\" "
                       "refY=\"1\" orient=\"45\"><rect width=\"10\" height=\"4\"/></marker>";
    std::vector<pdc_matrix> at = XObjectMatrices(Draw(
        defs, "<line x1=\"20\" y1=\"20\" x2=\"80\" y2=\"20\" stroke=\"black\" "
              "stroke-width=\"2\" marker-start=\"url(#m)\"/>"));
    ASSERT_EQ(at.size(), 1u);
    EXPECT_NEAR(at[0].a, sqrt(0.5), 1e-6);
    EXPECT_NEAR(at[0].b, -sqrt(0.5), 1e-6);
    // the form's matrix scales by the stroke width and moves the reference point to the
    // vertex
    EXPECT_TRUE(HasForm("/Matrix", "[ 2 0 0 2 -4 -2 ]"));
}

// strokeWidth units make one template per stroke width; userSpaceOnUse one for all.
TEST_F(VgMarker, TemplatesPerStrokeWidth)
{
    std::string two = "<polyline points=\"10,10 50,10\" stroke=\"black\" stroke-width=\"1\" "
                      "marker-end=\"url(#m)\"/><polyline points=\"10,30 50,30\" "
                      "stroke=\"black\" stroke-width=\"2\" marker-end=\"url(#m)\"/>"
                      "<polyline points=\"10,50 50,50\" stroke=\"black\" stroke-width=\"2\" "
                      "marker-end=\"url(#m)\"/>";
    struct Row
    {
        const char *units;
        int forms;
    } rows[] = {{"strokeWidth", 2}, {"userSpaceOnUse", 1}};
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.units);
        std::string defs = std::string("<marker id=\"m\" markerWidth=\"3\" markerHeight=\"3\" "
                                       "markerUnits=\"") +
                           row.units + "\"><rect width=\"3\" height=\"3\"/></marker>";
        std::string content = Draw(defs, two);
        EXPECT_EQ(XObjectMatrices(content).size(), 3u);
        std::string qdf = Flat(QdfText(pdf));
        EXPECT_EQ(Occurrences(qdf, "/Subtype /Form"), row.forms);
        if (row.forms == 2)
        {
            // twice as wide a stroke, twice as large a marker
            EXPECT_TRUE(HasForm("/Matrix", "[ 1 0 0 1 0 0 ]"));
            EXPECT_TRUE(HasForm("/Matrix", "[ 2 0 0 2 0 0 ]"));
        }
    }
}

// A viewBox fits the marker's content into its box, which clips it.
TEST_F(VgMarker, ViewBoxFitsAndClips)
{
    std::string defs = "<marker id=\"m\" viewBox=\"0 0 20 10\" markerWidth=\"4\" "
                       "markerHeight=\"4\" refX=\"10\" refY=\"5\" markerUnits=\"userSpaceOnUse\">"
                       "<rect width=\"20\" height=\"10\"/></marker>";
    Draw(defs, "<line x1=\"20\" y1=\"20\" x2=\"80\" y2=\"20\" stroke=\"black\" "
               "marker-end=\"url(#m)\"/>");
    // meet: scale 0.2, centred vertically in the 4 x 4 box; the box is the viewport mapped
    // back into the content
    EXPECT_TRUE(HasForm("/Matrix", "[ 0.2 0 0 0.2 -2 -1 ]"));
    EXPECT_TRUE(HasForm("/BBox", "[ 0 -5 20 15 ]"));
}

TEST_F(VgMarker, NothingDrawnForEmptyOrBadMarkers)
{
    struct Row
    {
        const char *why;
        std::string defs, body, loadopts;
        int errnum;
        const char *msg;
    } rows[] = {
        {"a marker of width 0", "<marker id=\"m\" markerWidth=\"0\"><rect width=\"3\" "
                                "height=\"3\"/></marker>",
         "<line x1=\"0\" y1=\"0\" x2=\"50\" y2=\"0\" stroke=\"black\" marker-end=\"url(#m)\"/>", "",
         0, ""},
        {"a marker naming a rectangle would draw it at every vertex",
         "<rect id=\"r\" width=\"3\" height=\"3\"/>",
         "<line x1=\"0\" y1=\"0\" x2=\"50\" y2=\"0\" stroke=\"black\" marker-end=\"url(#r)\"/>",
         "errorconditions={references={internal}}", 10012, "Invalid link"},
        {"a marker naming no element", "",
         "<line x1=\"0\" y1=\"0\" x2=\"50\" y2=\"0\" stroke=\"black\" "
         "marker-end=\"url(#gone)\"/>",
         "errorconditions={references={internal}}", 10012, "Invalid link"},
        {"a marker reached through use draws nothing of its own", kArrow,
         "<use xlink:href=\"#m\"/>", "", 0, ""},
        {"a bad marker is a warning by default", "",
         "<line x1=\"0\" y1=\"0\" x2=\"50\" y2=\"0\" stroke=\"black\" "
         "marker-end=\"url(#gone)\"/>",
         "", 0, ""},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.why);
        int errnum = -1;
        std::string msg;
        std::string content = Draw(row.defs, row.body, row.loadopts, &errnum, &msg);
        EXPECT_EQ(errnum, row.errnum) << msg;
        if (row.errnum != 0)
        {
            EXPECT_EQ(msg, row.msg);
            continue;
        }
        EXPECT_TRUE(XObjectMatrices(content).empty());
        EXPECT_EQ(Occurrences(QdfText(pdf), "/Subtype /Form"), 0);
    }
}

// The log at level 3: the first shape makes the template, the second finds it; each
// placement names its position.
TEST_F(VgMarker, LogShowsCacheAndPlacements)
{
    std::string log = TempPath(TestName() + ".log");
    PDF_set_option(p, ("logging={filename={" + log + "} flush classes={vecgra=3}}").c_str());
    Draw(kArrow, "<line x1=\"10\" y1=\"10\" x2=\"50\" y2=\"10\" stroke=\"black\" "
                 "marker-end=\"url(#m)\"/><line x1=\"10\" y1=\"30\" x2=\"50\" y2=\"30\" "
                 "stroke=\"black\" marker-end=\"url(#m)\"/>");
    PDF_set_option(p, "logging={disable}");
    std::string text = ReadFile(log);
    EXPECT_EQ(Occurrences(text, "process end marker..."), 1) << text;
    EXPECT_EQ(Occurrences(text, "end marker found"), 1) << text;
    EXPECT_EQ(Occurrences(text, "create marker template ..."), 1) << text;
    EXPECT_NE(text.find("orient=-1e+18, strokewidth=1, munits=119, refpnt=6,3"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("marker at 50,30"), std::string::npos) << text;
}

// A marker under display none is drawn; what its own content hides stays hidden.
TEST_F(VgMarker, DisplayNone)
{
    std::string defs = "<g display=\"none\"><marker id=\"m\" markerWidth=\"8\" "
                       "markerHeight=\"8\" markerUnits=\"userSpaceOnUse\">"
                       "<rect width=\"8\" height=\"8\" fill=\"red\"/>"
                       "<rect width=\"4\" height=\"4\" display=\"none\"/></marker></g>";
    std::string content = Draw(defs, "<line x1=\"10\" y1=\"10\" x2=\"50\" y2=\"10\" "
                                     "stroke=\"black\" marker-end=\"url(#m)\"/>");
    EXPECT_EQ(XObjectMatrices(content).size(), 1u);
    std::string qdf = QdfText(pdf);
    EXPECT_NE(qdf.find("0 0 8 8 re\n"), std::string::npos);
    EXPECT_EQ(qdf.find("0 0 4 4 re\n"), std::string::npos);
}

// A marker whose content carries the marker itself, or two that carry each other: each
// template is made once and never drawn inside itself.
TEST_F(VgMarker, MarkerInsideItselfEnds)
{
    std::string defs =
        "<marker id=\"a\" markerWidth=\"8\" markerHeight=\"8\" markerUnits=\"userSpaceOnUse\">"
        "<path d=\"M0,0 L8,8\" stroke=\"black\" marker-end=\"url(#a)\" "
        "marker-start=\"url(#b)\"/></marker>"
        "<marker id=\"b\" markerWidth=\"8\" markerHeight=\"8\" markerUnits=\"userSpaceOnUse\">"
        "<path d=\"M0,8 L8,0\" stroke=\"black\" marker-end=\"url(#a)\"/></marker>";
    std::string content =
        Draw(defs, "<polyline points=\"10,10 50,10 90,10\" stroke=\"black\" fill=\"none\" "
                   "marker=\"url(#a)\"/>");
    EXPECT_EQ(XObjectMatrices(content).size(), 3u);
    std::string qdf = QdfText(pdf);
    EXPECT_EQ(Occurrences(qdf, "/Subtype /Form"), 2);
    // b's template draws nothing of a, which was still being made; a's draws b once
    EXPECT_EQ(Occurrences(PageContents(qdf), " Do"), 3);
}

} // namespace
} // namespace vtest
