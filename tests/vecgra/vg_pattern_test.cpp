// Patterns as coloured tiling patterns read back through qpdf's QDF view: tile, steps and
// matrix in both units, viewBox, reference chains, empty tiles, and patterns that paint with
// themselves.
#include "vg_gradient_support.h"

namespace
{

// Every test drives the same path: a pattern definition goes in as SVG text, and the tests search
// the resulting PDF text for the objects and operators it must or must not contain.
struct VgPattern : vtest::VgServerTest
{
    // A 200 x 100 rectangle at (10, 20) of a 240 x 140 graphic filled with pattern "p".
    std::string Tiled(const std::string &defs)
    {
        // The page is 140 high and the y axis of PDF points up, so an SVG y turns into 140 - y in
        // a pattern matrix: the corner (10, 20) of the rectangle becomes (10, 120).
        return vtest::Flat(QdfOf("<defs>" + defs +
                                     "</defs><rect x=\"10\" y=\"20\" width=\"200\" height=\"100\" "
                                     "fill=\"url(#p)\"/>",
                                 240, 140));
    }
};

// Without patternContentUnits this is a 5 x 5 square in user units. Its red shows up in the output
// as "1 0 0 scn", which ReferenceChains uses to tell whose content was drawn.
const char *const cell = "<rect width=\"5\" height=\"5\" fill=\"red\"/>";

// The wanted numbers follow from the box and the page: 0.25 of 200 x 100 is a 50 x 25 tile, 10% of
// 240 x 140 is 24 x 14. A patternTransform goes into the matrix alone, so scale(2) leaves the 10 x
// 10 BBox as it is. Content units and a viewBox become a cm within the tile instead: 30 / 10 and
// 20 / 10 give the factors 3 and 2 of the last row.
TEST_F(VgPattern, TilesAsWritten)
{
    struct row
    {
        // The start tag only; the loop adds the cell and the end tag.
        const char *what, *open;
        std::vector<std::string> want;
    } rows[] = {
        {"box units: cells of a quarter box from the box's corner",
         "<pattern id=\"p\" width=\"0.25\" height=\"0.25\">",
         {"/PaintType 1", "/PatternType 1", "/TilingType 1", "/BBox [ 0 0 50 25 ]",
          "/Matrix [ 1 0 0 -1 10 120 ]", "/XStep 50 /YStep 25"}},
        {"user units: percentages of the viewport",
         "<pattern id=\"p\" patternUnits=\"userSpaceOnUse\" x=\"4\" y=\"6\" width=\"10%\" "
         "height=\"10%\">",
         {"/BBox [ 0 0 24 14 ]", "/Matrix [ 1 0 0 -1 4 134 ]"}},
        {"patternTransform",
         "<pattern id=\"p\" patternUnits=\"userSpaceOnUse\" width=\"10\" height=\"10\" "
         "patternTransform=\"scale(2)\">",
         {"/BBox [ 0 0 10 10 ]", "/Matrix [ 2 0 0 -2 0 140 ]"}},
        {"content in box units",
         "<pattern id=\"p\" width=\"0.5\" height=\"0.5\" "
         "patternContentUnits=\"objectBoundingBox\">",
         {"/BBox [ 0 0 100 50 ]", "200 0 0 100 0 0 cm"}},
        {"viewBox fitted into the tile",
         "<pattern id=\"p\" patternUnits=\"userSpaceOnUse\" width=\"30\" height=\"20\" "
         "viewBox=\"0 0 10 10\" preserveAspectRatio=\"none\">",
         {"/BBox [ 0 0 30 20 ]", "3 0 0 2 0 0 cm"}},
    };
    for (const row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string qdf = Tiled(std::string(r.open) + cell + "</pattern>");
        for (const std::string &w : r.want)
            EXPECT_NE(std::string::npos, qdf.find(w)) << w << "\n" << qdf;
        EXPECT_NE(std::string::npos, qdf.find("/Pattern")) << "no pattern colour space";
    }
}

// A width of 0, a height left out and a height of 1e300 are all expected to end the same way: no
// pattern object and no fill at all, rather than a fill in some default colour.
TEST_F(VgPattern, EmptyTileDrawsNothing)
{
    for (const char *open :
         {"<pattern id=\"p\" width=\"0\" height=\"0.5\">", "<pattern id=\"p\" width=\"0.5\">",
          "<pattern id=\"p\" width=\"0.5\" height=\"1e300\">"})
    {
        SCOPED_TRACE(open);
        std::string qdf = Tiled(std::string(open) + cell + "</pattern>");
        EXPECT_EQ(std::string::npos, qdf.find("/PatternType"));
        std::string content = vtest::PageContents(vtest::QdfText(pdf));
        EXPECT_EQ(0, vtest::OpCount(content, "f")) << content;
    }
    // the fallback colour of the paint stands in for a pattern never made
    QdfOf("<pattern id=\"p\" width=\"0\" height=\"1\"/><rect width=\"9\" height=\"9\" "
          "fill=\"url(#p) #00ff00\"/>");
    EXPECT_NE(std::string::npos, vtest::PageContents(vtest::QdfText(pdf)).find("0 1 0 scn"));
}

TEST_F(VgPattern, ReferenceChains)
{
    // With a width of its own and the height of "a", the tile of the first "p" is 0.25 * 200 by
    // 0.5 * 100, hence 50 x 50. Were the height not taken over, the tile would be empty, as in
    // EmptyTileDrawsNothing.
    std::string base = "<pattern id=\"a\" width=\"0.5\" height=\"0.5\" "
                       "patternContentUnits=\"userSpaceOnUse\">" +
                       std::string(cell) + "</pattern>";
    // attributes it lacks and the content come from the referenced pattern
    std::string qdf = Tiled(base + "<pattern id=\"p\" xlink:href=\"#a\" width=\"0.25\"/>");
    EXPECT_NE(std::string::npos, qdf.find("/BBox [ 0 0 50 50 ]"));
    EXPECT_NE(std::string::npos, qdf.find("1 0 0 scn"));
    // content of its own replaces the referenced content
    qdf = Tiled(base + "<pattern id=\"p\" xlink:href=\"#a\"><rect width=\"5\" height=\"5\" "
                       "fill=\"blue\"/></pattern>");
    EXPECT_NE(std::string::npos, qdf.find("0 0 1 scn"));
    EXPECT_EQ(std::string::npos, qdf.find("1 0 0 scn"));
}

// The two loops are expected to fail with no option given, while the rows with bad links ask for
// an error through errorconditions.
TEST_F(VgPattern, BadReferences)
{
    struct row
    {
        const char *what, *defs, *opts;
        int errnum;
        const char *msg;
    } rows[] = {
        {"a pattern painting with itself",
         "<pattern id=\"p\" width=\"0.5\" height=\"0.5\"><rect width=\"5\" height=\"5\" "
         "fill=\"url(#p)\"/></pattern>",
         "", 3803, "Infinite loop"},
        {"through a use",
         "<pattern id=\"p\" width=\"0.5\" height=\"0.5\"><use xlink:href=\"#r\"/></pattern>"
         "<rect id=\"r\" width=\"5\" height=\"5\" stroke=\"url(#p)\"/>",
         "", 3803, "Infinite loop"},
        {"a chain back to itself",
         "<pattern id=\"p\" xlink:href=\"#q\" width=\"1\" height=\"1\"/><pattern id=\"q\" "
         "xlink:href=\"#p\"/>",
         "errorconditions={references={internal}}", 10012, "Invalid link"},
        {"a gradient at the target",
         "<linearGradient id=\"l\"/><pattern id=\"p\" xlink:href=\"#l\"/>",
         "errorconditions={references={internal}}", 10012, "Invalid link"},
        {"a file link", "<pattern id=\"p\" xlink:href=\"other.svg#q\"/>",
         "errorconditions={references={external}}", 10010, "other.svg"},
    };
    for (const row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string msg;
        // This has to come before the search, because ErrorOf fills msg.
        EXPECT_EQ(r.errnum, ErrorOf(r.defs, "p", r.opts, &msg));
        EXPECT_NE(std::string::npos, msg.find(r.msg)) << msg;
    }
}

} // namespace
