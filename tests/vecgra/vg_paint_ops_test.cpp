// Paint, opacity and stroke style as operators of the content (through qpdf's QDF view), and
// the errors of paint, clip-path and mask references.
#include "vg_shapes_pixels.h"

namespace
{

struct text_case
{
    const char *what;
    const char *body;
    std::vector<const char *> present;
    std::vector<const char *> absent;
};

struct VgPaintOps : vtest::VgPlaceTest
{
    void Check(const text_case &c)
    {
        SCOPED_TRACE(c.what);
        std::string content = Content(c.body);
        for (const char *s : c.present)
            EXPECT_NE(content.find(s), std::string::npos) << s << " in\n" << content;
        for (const char *s : c.absent)
            EXPECT_EQ(content.find(s), std::string::npos) << s << " in\n" << content;
    }
};

TEST_F(VgPaintOps, StrokeStyleOperators)
{
    const text_case cases[] = {
        {"a dash of three values is written with six entries",
         R"~(<line x1="0" y1="10" x2="100" y2="10" stroke="black" stroke-dasharray="20 10 5"/>)~",
         {"[20 10 5 20 10 5 ]0 d"},
         {}},
        {"the dash offset goes with the dash",
         R"~(<line x1="0" y1="10" x2="100" y2="10" stroke="black" stroke-dasharray="4 2")~"
         R"~( stroke-dashoffset="3"/>)~",
         {"[4 2 ]3 d"},
         {}},
        {"dasharray none under a dashed parent writes a solid dash",
         R"~(<g stroke-dasharray="5 5"><line x1="0" y1="10" x2="100" y2="10" stroke="black")~"
         R"~( stroke-dasharray="none"/></g>)~",
         {"[5 5 ]0 d", "[] 0 d"},
         {}},
        {"dasharray none in a style attribute does the same",
         R"~(<g style="stroke-dasharray:5 5"><line x1="0" y1="10" x2="100" y2="10")~"
         R"~( style="stroke:black;stroke-dasharray:none"/></g>)~",
         {"[] 0 d"},
         {}},
        {"an all-zero dash under a solid parent writes no dash",
         R"~(<line x1="0" y1="10" x2="100" y2="10" stroke="black" stroke-dasharray="0 0"/>)~",
         {},
         {" d\n"}},
        {"a miter limit below 1 becomes 1",
         R"~(<polyline points="0,0 50,50 100,0" fill="none" stroke="black")~"
         R"~( stroke-miterlimit="0.5"/>)~",
         {"\n1 M\n"},
         {"0.5 M"}},
        {"the default miter limit of 4 is written for a mitered stroke",
         R"~(<polyline points="0,0 50,50 100,0" fill="none" stroke="black"/>)~",
         {"\n4 M\n"},
         {}},
        {"round caps and joins", R"~(<polyline points="0,0 50,50 100,0" fill="none" stroke="black")~"
                                 R"~( stroke-linecap="round" stroke-linejoin="round"/>)~",
         {"1 J\n", "1 j\n"},
         {" M\n"}},
        {"square caps and bevel joins",
         R"~(<polyline points="0,0 50,50 100,0" fill="none" stroke="black")~"
         R"~( stroke-linecap="square" stroke-linejoin="bevel"/>)~",
         {"2 J\n", "2 j\n"},
         {}},
        {"a stroke width is written", R"~(<line x1="0" y1="10" x2="100" y2="10" stroke="black")~"
                                      R"~( stroke-width="7"/>)~",
         {"\n7 w\n"},
         {}},
    };
    for (const text_case &c : cases)
        Check(c);
}

TEST_F(VgPaintOps, TinyStrokeWidthIsRaised)
{
    std::string content = Content(
        R"~(<line x1="0" y1="10" x2="100" y2="10" stroke="black" stroke-width="1e-7"/>)~");
    size_t pos = content.find(" w\n");
    ASSERT_NE(pos, std::string::npos) << content;
    size_t start = content.rfind('\n', pos);
    double w = atof(content.substr(start == std::string::npos ? 0 : start + 1).c_str());
    // as small as the number format writes it, but never 0
    EXPECT_GT(w, 0) << content;
    EXPECT_LE(w, 1e-4) << content;
}

// Fill and stroke opacities compose with opacity into an extended graphics state: the last
// one set holds the composed values. (A shape both filled and stroked composites once, in a
// group of its own: vg_group_pixels_test.cpp.)
TEST_F(VgPaintOps, OpacityComposesWithFillAndStrokeOpacity)
{
    std::string content =
        Content(R"~(<rect width="50" height="50" opacity="0.5" fill-opacity="0.5"/>)~");
    size_t gs = content.rfind(" gs\n");
    ASSERT_NE(gs, std::string::npos) << content;
    size_t name = content.rfind('/', gs);
    std::string qdf = vtest::QdfText(pdf);
    // the resource name leads to the object through the page's ExtGState dictionary
    std::string res = content.substr(name, gs - name);
    size_t entry = qdf.find(res + " ");
    ASSERT_NE(entry, std::string::npos) << qdf;
    int id = atoi(qdf.c_str() + entry + res.size() + 1);
    std::string obj = vtest::QdfObject(qdf, id);
    EXPECT_NE(obj.find("/ca 0.25"), std::string::npos) << obj;
    EXPECT_NE(obj.find("/CA 0.5"), std::string::npos) << obj;
}

TEST_F(VgPaintOps, PlainColours)
{
    const text_case cases[] = {
        {"a missing paint server takes its fallback colour",
         R"~(<rect width="50" height="50" fill="url(#nothing) #ff0000"/>)~",
         {"re\n", "f\n"},
         {}},
        {"a missing paint server without fallback leaves the shape unfilled",
         R"~(<rect width="50" height="50" fill="url(#nothing)"/>)~",
         {},
         {"re\n", "f\n"}},
        {"fill none, stroke currentColor",
         R"~(<g color="#00ff00"><rect width="50" height="50" fill="none" stroke="currentColor"/></g>)~",
         {"re\n", "S\n"},
         {"f\n"}},
        {"inherit takes the parent's paint",
         R"~(<g fill="none"><rect width="50" height="50" fill="inherit"/></g>)~",
         {},
         {"re\n"}},
    };
    for (const text_case &c : cases)
        Check(c);
}

// The clip property: rect(top, right, bottom, left) goes into the four fields by name (the
// log at level 3 shows them), and a nested viewport with hidden overflow is clipped to its
// box less those insets; auto leaves the whole box.
TEST_F(VgPaintOps, ClipRectanglesShrinkTheViewportClip)
{
    std::string log = vtest::TempPath(TestName() + ".log");
    PDF_set_option(p, ("logging={filename={" + log + "} flush classes={vecgra=3}}").c_str());
    std::string content = Content(
        R"~(<svg x="10" y="10" width="80" height="80" overflow="hidden" clip="rect(1, 2, 3, 4)">)~"
        R"~(<rect width="80" height="80"/></svg>)~"
        R"~(<svg x="110" y="10" width="80" height="80" overflow="hidden" clip="auto">)~"
        R"~(<rect width="80" height="80"/></svg>)~");
    PDF_set_option(p, "logging={disable}");
    std::string text = vtest::ReadFile(log);
    EXPECT_NE(text.find("clip_shape: left=4, bottom=3, right=2, top=1"), std::string::npos)
        << text;
    EXPECT_NE(text.find("clip_shape: left=-1e+18, bottom=-1e+18, right=-1e+18, top=-1e+18"),
              std::string::npos)
        << text;
    EXPECT_NE(content.find("14 13 74 "), std::string::npos) << content;
    EXPECT_NE(content.find("110 10 80 "), std::string::npos) << content;
}

struct error_case
{
    const char *what;
    const char *body;
    int errnum;
    const char *msg;
};

// References the renderer cannot follow are reported: raised under errorconditions that name
// internal references, warned otherwise, and never silently dropped.
TEST_F(VgPaintOps, UnsupportedReferencesAreReported)
{
    const char *defs = R"~(<defs><rect id="r" width="5" height="5"/><mask id="m"/>)~"
                       R"~(<clipPath id="c"><rect width="5" height="5"/></clipPath></defs>)~";
    const error_case cases[] = {
        {"a fill naming a rect", R"~(<rect width="50" height="50" fill="url(#r) red"/>)~", 10011,
         "Unsupported element 26"},
        {"a mask naming a rect", R"~(<rect width="50" height="50" mask="url(#r)"/>)~", 10012,
         "Invalid link"},
        {"a clip path naming a rect", R"~(<rect width="50" height="50" clip-path="url(#r)"/>)~",
         10012, "Invalid link"},
        {"a clip path naming nothing", R"~(<rect width="50" height="50" clip-path="url(#x)"/>)~",
         10012, "Invalid link"},
    };
    for (const error_case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string svg = SvgFile(std::to_string(placed + 1) + ".svg",
                                  std::string(R"~(<svg xmlns="http://www.w3.org/2000/svg")~"
                                              R"~( width="100" height="100">)~") +
                                      defs + c.body + "</svg>");
        std::string msg;
        EXPECT_EQ(c.errnum,
                  Place(svg, 100, 100, "errorconditions={references={internal}}", nullptr, &msg));
        EXPECT_NE(msg.find(c.msg), std::string::npos) << msg;
        // without the condition the problem is a warning and the rect is drawn
        std::string content;
        EXPECT_EQ(0, Place(svg, 100, 100, "", &content, &msg)) << msg;
        EXPECT_EQ(vtest::OpCount(AfterViewportClip(content), "re"), 1) << content;
    }
}

} // namespace
