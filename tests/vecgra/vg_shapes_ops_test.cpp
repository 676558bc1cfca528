// The operators every shape writes, read back through qpdf's QDF view: outlines, the paint
// decision, fill rules and the degenerate shapes that draw nothing.
#include "vg_shapes_pixels.h"

namespace
{

struct ops_case
{
    const char *what;
    const char *body;
    // Only the operators listed are checked, so a row names with count 0 those that must be
    // absent.
    std::vector<std::pair<const char *, int>> counts; // operator, how often
};

// Adds nothing to its base, but its name goes through TestName() into the names of the files the
// tests write.
struct VgShapesOps : vtest::VgPlaceTest
{
};

// Each row is placed on a page of its own and its operators are counted. Counts are exact, so a
// shape painted twice fails as well as one not painted.
TEST_F(VgShapesOps, ShapesWriteTheirOutlineAndPaint)
{
    // Without paint attributes a shape is filled black and not stroked, so rows about strokes set
    // one. Five numbers in a points list make two points, as the 90 has no partner: one m and one
    // l. The rect of 100 x 50 with rx 80 ends at radii 50 and 25, which leaves its horizontal
    // sides no length, yet four l are still expected. Shapes that draw nothing must not leave an
    // outline behind either, hence the zero counts for m, re or n.
    const ops_case cases[] = {
        {"a plain rect is one re, filled black",
         R"~(<rect x="10" y="10" width="50" height="20"/>)~",
         {{"re", 1}, {"c", 0}, {"f", 1}}},
        {"explicit rx 0 with ry 5 draws square corners",
         R"~(<rect x="10" y="10" width="100" height="50" rx="0" ry="5"/>)~",
         {{"re", 1}, {"c", 0}}},
        {"rx alone rounds all four corners",
         R"~(<rect x="0" y="0" width="100" height="50" rx="80"/>)~",
         {{"re", 0}, {"m", 1}, {"l", 4}, {"c", 4}, {"h", 1}, {"f", 1}}},
        {"a rect without width draws nothing",
         R"~(<rect x="10" y="10" width="0" height="20"/>)~",
         {{"re", 0}, {"f", 0}, {"n", 0}}},
        {"a circle is four curves, closed",
         R"~(<circle cx="50" cy="50" r="20"/>)~",
         {{"m", 1}, {"c", 4}, {"h", 1}, {"f", 1}}},
        {"a circle of radius 0 draws nothing",
         R"~(<circle cx="50" cy="50" r="0" stroke="black"/>)~",
         {{"m", 0}, {"c", 0}, {"S", 0}}},
        {"an ellipse stroked only",
         R"~(<ellipse cx="50" cy="50" rx="40" ry="10" fill="none" stroke="black"/>)~",
         {{"c", 4}, {"S", 1}, {"f", 0}, {"B", 0}}},
        {"a line is stroked, never filled",
         R"~(<line x1="0" y1="0" x2="100" y2="50" fill="red" stroke="black"/>)~",
         {{"m", 1}, {"l", 1}, {"S", 1}, {"f", 0}, {"B", 0}}},
        {"a line without stroke is not painted",
         R"~(<line x1="0" y1="0" x2="100" y2="50"/>)~",
         {{"m", 0}, {"S", 0}}},
        {"a line whose ends coincide draws nothing",
         R"~(<line x1="5" y1="5" x2="5" y2="5" stroke="black"/>)~",
         {{"m", 0}, {"S", 0}}},
        {"a polyline of five numbers has two points",
         R"~(<polyline points="10,10 50,50 90" fill="none" stroke="black"/>)~",
         {{"m", 1}, {"l", 1}, {"S", 1}}},
        {"a polygon of two points is only stroked",
         R"~(<polygon points="10,10 50,50" fill="red" stroke="black"/>)~",
         {{"h", 1}, {"S", 1}, {"B", 0}, {"f", 0}}},
        {"a polygon on one straight line is only stroked",
         R"~(<polygon points="10,10 50,10 90,10" fill="red" stroke="black"/>)~",
         {{"l", 2}, {"S", 1}, {"B", 0}, {"f", 0}}},
        {"a triangle is filled and stroked at once",
         R"~(<polygon points="10,10 50,10 30,40" fill="red" stroke="black"/>)~",
         {{"l", 2}, {"h", 1}, {"B", 1}}},
        {"a polygon of one point draws nothing",
         R"~(<polygon points="10,10" stroke="black"/>)~",
         {{"m", 0}, {"S", 0}}},
        {"path data: lines, a curve and a close",
         R"~(<path d="M0 0 L10 0 Q20 20 30 0 Z"/>)~",
         {{"m", 1}, {"l", 1}, {"c", 1}, {"h", 1}, {"f", 1}}},
        {"an arc reaches the content as curves",
         R"~(<path d="M10 50 A30 20 0 0 1 70 50" fill="none" stroke="black"/>)~",
         {{"m", 1}, {"S", 1}, {"A", 0}}},
        {"evenodd fills with f*",
         R"~(<path d="M0 0 h50 v50 h-50 z M10 10 h30 v30 h-30 z" fill-rule="evenodd"/>)~",
         {{"f*", 1}, {"f", 0}}},
        {"evenodd with a stroke fills and strokes with B*",
         R"~(<path d="M0 0 h50 v50 z" fill-rule="evenodd" stroke="red"/>)~",
         {{"B*", 1}}},
        {"the fill rule is inherited",
         R"~(<g fill-rule="evenodd"><path d="M0 0 h50 v50 z"/></g>)~",
         {{"f*", 1}}},
        {"neither fill nor stroke: nothing painted",
         R"~(<path d="M0 0 h50 v50 z" fill="none"/>)~",
         {{"m", 0}, {"f", 0}, {"n", 0}}},
        {"a path of one vertex draws nothing",
         R"~(<path d="M10 10" stroke="black"/>)~",
         {{"m", 0}, {"S", 0}}},
        {"hidden shapes are not painted",
         R"~(<g visibility="hidden"><rect width="10" height="10"/><circle r="5"/></g>)~",
         {{"re", 0}, {"c", 0}, {"f", 0}}},
        {"stroke width 0 is not stroked",
         R"~(<rect width="10" height="10" fill="none" stroke="black" stroke-width="0"/>)~",
         {{"re", 0}, {"S", 0}, {"w", 0}}},
    };
    for (const ops_case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Content() drops everything up to and including the first "W n" line. That clip belongs
        // to the outermost viewport, and its n would otherwise spoil the rows that expect none.
        std::string content = Content(c.body);
        // An operator is the whole last word of a line, so f does not count f* and c does not
        // count cm. The even-odd rows rely on this when they ask for one f* and no f.
        for (const auto &op : c.counts)
            EXPECT_EQ(vtest::OpCount(content, op.first), op.second)
                << op.first << " in\n"
                << content;
    }
}

// Top-down content turns the height of re round: the rectangle covers y 10 to 30 of the
// graphic, so poppler paints the pixels there and none above or below.
TEST_F(VgShapesOps, PlainRectCoversItsOwnArea)
{
    // Page and graphic have the same size, so at 72 dpi one unit of the graphic is one pixel and
    // the coordinates below can be read straight from the rect.
    std::string svg = SvgFile(
        "rect.svg", R"~(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="60">)~"
                    R"~(<rect x="10" y="10" width="50" height="20" fill="#000"/></svg>)~");
    ASSERT_EQ(0, Place(svg, 100, 60, ""));
    vtest::RgbImage im = vtest::PdfPixels(pdf, 72, false);
    // The size is asserted first, so the test ends before it reads samples from a picture that was
    // not rendered.
    ASSERT_EQ(im.w, 100);
    ASSERT_EQ(im.h, 60);
    // The rect spans x 10 to 60 and y 10 to 30 from the top, which is y 30 to 50 from the bottom
    // of the 60 point page. With the height pointing the wrong way it would cover -10 to 10 and
    // darken the sample at y 5; with no flip at all it would cover 30 to 50 and darken the one at
    // y 40.
    EXPECT_LT(im.At(30, 20, 0), 60) << "inside";
    EXPECT_GT(im.At(30, 5, 0), 200) << "above";
    EXPECT_GT(im.At(30, 40, 0), 200) << "below";
    // The right edge is at 10 + 50 = 60, so x 80 lies clear of it.
    EXPECT_GT(im.At(80, 20, 0), 200) << "right of it";
}

} // namespace
