// Matchboxes: the corners PDF_info_matchbox reports for fitted text lines against the line's
// own geometry, the fill and border written into the content stream and rendered, several
// matchboxes of one name, the query errors with their texts, and an allocation sweep.
#include "../text/text_test_util.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "doc_test_util.h"

using vtest::TextTest;

namespace
{

// Kerning is off, so the width is the plain sum of the glyph widths and the expected numbers can
// be worked out by hand: 722 + 556 + 222 + 222 + 556 = 2278 thousandths, times 20 gives 45.56 for
// "Hello".
std::string Opts(int font, const char *rest)
{
    return "font=" + std::to_string(font) + " fontsize=20 kerning=false " + rest;
}

// The same in a plain buffer, for calls that raise: a longjmp skips a std::string's
// destructor.
const char *RaisingOpts(int font, const char *rest, int path = -1)
{
    // One static buffer serves all calls, so the returned pointer is good until the next call,
    // which overwrites the text. Options longer than 511 characters would be cut off by snprintf.
    static char buf[512];
    if (path == -1)
        snprintf(buf, sizeof buf, "font=%d fontsize=20 kerning=false %s", font, rest);
    else
        snprintf(buf, sizeof buf, "font=%d fontsize=20 kerning=false %s textpath={path=%d}",
                 font, rest, path);
    return buf;
}

// Helvetica at 20: "Hello" is 45.56 wide; the default box height is the cap height 14.36.
struct MatchboxInfo : TextTest
{
    // The 0 after the name is its length argument, given for a null-terminated string. Instances
    // in num count from 1; the tests pass 0 together with "count".
    double Info(const char *name, int num, const char *keyword)
    {
        return PDF_info_matchbox(p, name, 0, num, keyword);
    }
};

// One fitted line and two measuring calls share the name, which gives three records in call order:
// 1 is the placed line at 100, 700, while 2 and 3 come from the width and height queries and lie
// at 0, 0.
TEST_F(MatchboxInfo, CornersOfAFittedLineAgreeWithTheLineGeometry)
{
    Content([&] {
        std::string o = Opts(font, "matchbox={name=greeting}");
        PDF_fit_textline(p, "Hello", 0, 100, 700, o.c_str());
        double width = PDF_info_textline(p, "Hello", 0, "width", o.c_str());
        double height = PDF_info_textline(p, "Hello", 0, "height", o.c_str());
        // measuring records the line's matchbox too, at the origin it is measured at
        EXPECT_EQ(3, Info("greeting", 0, "count"));
        EXPECT_NEAR(0, Info("greeting", 2, "x1"), 1e-6);
        EXPECT_NEAR(45.56, Info("greeting", 3, "x2"), 1e-6);
        EXPECT_EQ(1, Info("greeting", 1, "exists"));
        EXPECT_NEAR(width, Info("greeting", 1, "width"), 1e-6);
        EXPECT_NEAR(height, Info("greeting", 1, "height"), 1e-6);
        EXPECT_NEAR(45.56, Info("greeting", 1, "width"), 1e-6);
        EXPECT_NEAR(14.36, Info("greeting", 1, "height"), 1e-6);
        // Corners run from the lower left to the lower right, upper right and upper left. With the
        // reference point at 100, 700 this gives 100 + 45.56 = 145.56 and 700 + 14.36 = 714.36.
        const double want[8] = {100, 700, 145.56, 700, 145.56, 714.36, 100, 714.36};
        const char *keys[8] = {"x1", "y1", "x2", "y2", "x3", "y3", "x4", "y4"};
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(want[i], Info("greeting", 1, keys[i]), 1e-6) << keys[i];
        // asked under another transformation, the box is reported where it lies now
        PDF_save(p);
        // Moving the origin to the reference point turns the recorded corner 100, 700 into 0, 0.
        // The surrounding save and restore keep the shift from reaching whatever is drawn
        // afterwards.
        PDF_translate(p, 100, 700);
        EXPECT_NEAR(0, Info("greeting", 1, "x1"), 1e-6);
        EXPECT_NEAR(14.36, Info("greeting", 1, "y4"), 1e-6);
        PDF_restore(p);
    });
}

// One row of the geometry table: the line "Hello" is fitted at 100, 700 with these options and the
// reported box is compared with the numbers.
struct GeometryCase
{
    const char *name;
    const char *options; // fitting options besides the matchbox
    const char *matchbox;
    double corners[8]; // x1 y1 ... x4 y4
    // Measured along the box's own sides, not along the page axes: the line rotated by 90 degrees
    // is still 45.56 wide, although it covers just 14.36 horizontally.
    double width, height;
};

// How the numbers arise: margin=2 moves each side in by 2, but the left one takes its 5 instead,
// so the width is 45.56 - 5 - 2 = 38.56. The offset of -50% is half of 45.56, hence 100 + 22.78 =
// 122.78. The boxheight percentages add up to 20 + 5 = 25, and the lower edge stays at the
// reference point's y of 700. With meet, 91.12 / 45.56 doubles both dimensions, because 200 leaves
// ample height.
const GeometryCase kGeometry[] = {
    {"rotated line: corners turn with it", "rotate=90", "name=m",
     {100, 700, 100, 745.56, 85.64, 745.56, 85.64, 700}, 45.56, 14.36},
    {"margin shrinks all sides, offsetleft replaces the left one", "",
     "name=m margin=2 offsetleft=5",
     {105, 702, 143.56, 702, 143.56, 712.36, 105, 712.36}, 38.56, 10.36},
    {"percent offsets count from the box sides", "", "name=m offsetright=-50%",
     {100, 700, 122.78, 700, 122.78, 714.36, 100, 714.36}, 22.78, 14.36},
    {"boxheight by keywords: ascender above, descender below the baseline", "",
     "name=m boxheight={ascender descender}",
     {100, 700, 145.56, 700, 145.56, 718.5, 100, 718.5}, 45.56, 18.5},
    {"boxheight in percent of the font size", "", "name=m boxheight={100% 25%}",
     {100, 700, 145.56, 700, 145.56, 725, 100, 725}, 45.56, 25},
    {"a fitted box: the matchbox is the scaled line", "boxsize={91.12 200} fitmethod=meet",
     "name=m", {100, 700, 191.12, 700, 191.12, 728.72, 100, 728.72}, 91.12, 28.72},
    {"clip: the matchbox is cut to the box", "boxsize={30 100} fitmethod=clip", "name=m",
     {100, 700, 130, 700, 130, 714.36, 100, 714.36}, 30, 14.36},
    {"clip with a zero height clips nothing vertically", "boxsize={30 0} fitmethod=clip",
     "name=m", {100, 700, 130, 700, 130, 714.36, 100, 714.36}, 30, 14.36},
};

// Inherits from MatchboxInfo rather than from TextTest directly, so the parameterized test can use
// Info as well.
class MatchboxGeometry : public MatchboxInfo, public ::testing::WithParamInterface<GeometryCase>
{
};

TEST_P(MatchboxGeometry, ReportsTheCorners)
{
    const GeometryCase &c = GetParam();
    Content([&] {
        // The matchbox list is appended to the row's fitting options, so a row must not bring a
        // matchbox option of its own in the options field.
        std::string o = Opts(font, c.options) + " matchbox={" + c.matchbox + "}";
        PDF_fit_textline(p, "Hello", 0, 100, 700, o.c_str());
        const char *keys[8] = {"x1", "y1", "x2", "y2", "x3", "y3", "x4", "y4"};
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(c.corners[i], Info("m", 1, keys[i]), 1e-4) << keys[i];
        EXPECT_NEAR(c.width, Info("m", 1, "width"), 1e-4);
        EXPECT_NEAR(c.height, Info("m", 1, "height"), 1e-4);
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, MatchboxGeometry, ::testing::ValuesIn(kGeometry),
                         [](const ::testing::TestParamInfo<GeometryCase> &i) {
                             // Test names may hold only letters, digits and underscores, so the
                             // index is used; the descriptive name of a row contains spaces and
                             // colons. The index follows the table order, so a row inserted in the
                             // middle renames those after it.
                             return "case" + std::to_string(i.index);
                         });

// With y growing downwards, the upper edge has the smaller value: 100 - 14.36 = 85.64. The height
// is still reported as a positive number.
TEST_F(MatchboxInfo, TopDownPageReportsTheBoxBelowTheReferencePoint)
{
    Content(
        [&] {
            // The string returned by Opts is a temporary that lives until the end of the full
            // expression, so its c_str() stays valid for the whole call. Storing that pointer for
            // a later statement would leave it dangling.
            PDF_fit_textline(p, "Hello", 0, 100, 100,
                             Opts(font, "matchbox={name=m}").c_str());
            EXPECT_NEAR(100, Info("m", 1, "y1"), 1e-6);
            EXPECT_NEAR(85.64, Info("m", 1, "y4"), 1e-6);
            EXPECT_NEAR(14.36, Info("m", 1, "height"), 1e-6);
        },
        "", "topdown=true");
}

// The rectangle is already in top-down coordinates: rounded borders must not flip it.
TEST_F(MatchboxInfo, TopDownRoundedBorderStaysOnTheLine)
{
    std::string content = Content(
        [&] {
            PDF_fit_textline(p, "Hello", 0, 100, 100,
                             Opts(font, "matchbox={borderwidth=1 round=5}").c_str());
        },
        "", "topdown=true");
    // Upwards is negative here, so the rounded lower left corner starts at y -5. The control
    // points lie 5 * (1 - 0.5523) = 2.2386 from the corner, the usual Bezier approximation of a
    // quarter circle.
    EXPECT_NE(std::string::npos, content.find("0 -5 m\n0 -2.2386 2.2386 0 5 0 c\n")) << content;
    // A start at +5 would put the corner on the other side of the baseline, below the line.
    EXPECT_EQ(std::string::npos, content.find("0 5 m\n")) << content;
}

// Three ways to address the list: a name counts the boxes of that name, "*" counts distinct names
// in the order of their first appearance, and an empty or null name counts all recorded boxes.
TEST_F(MatchboxInfo, SeveralMatchboxesCountedByNameAndIndex)
{
    Content([&] {
        PDF_fit_textline(p, "A", 0, 10, 700, Opts(font, "matchbox={name=a}").c_str());
        PDF_fit_textline(p, "B", 0, 10, 600, Opts(font, "matchbox={name=b}").c_str());
        PDF_fit_textline(p, "A", 0, 10, 500, Opts(font, "matchbox={name=a}").c_str());
        // unnamed matchboxes are drawn but not recorded
        PDF_fit_textline(p, "C", 0, 10, 400, Opts(font, "matchbox={borderwidth=1}").c_str());
        PDF_fit_textline(p, "C", 0, 10, 300, Opts(font, "matchbox={name={}}").c_str());
        // Recorded so far are a, b, a. That makes two boxes named a, two distinct names and three
        // boxes in all.
        EXPECT_EQ(2, Info("a", 0, "count"));
        EXPECT_EQ(2, Info("*", 0, "count"));
        EXPECT_EQ(3, Info("", 0, "count"));
        EXPECT_EQ(3, PDF_info_matchbox(p, nullptr, 0, 0, "count"));
        EXPECT_EQ(0, Info("c", 0, "count"));
        // Instances follow the order of drawing, not the position on the page: the second a is the
        // one placed at y 500.
        EXPECT_NEAR(500, Info("a", 2, "y1"), 1e-6);
        EXPECT_NEAR(700, Info("a", 1, "y1"), 1e-6);
        // the second distinct name is the first b
        EXPECT_NEAR(600, Info("*", 2, "y1"), 1e-6);
        // The keyword "name" returns a string index as a double, which PDF_get_string turns into
        // the text.
        EXPECT_STREQ("b", PDF_get_string(p, (int) Info("*", 2, "name"), ""));
        // Among all boxes the third is the second a, whereas "*" has no third entry at this point.
        EXPECT_STREQ("a", PDF_get_string(p, (int) Info("", 3, "name"), ""));
        EXPECT_EQ(0, Info("*", 3, "exists"));
        // a box recorded after a listing is listed by the next one
        PDF_fit_textline(p, "D", 0, 10, 200, Opts(font, "matchbox={name=d}").c_str());
        // A second b adds nothing to the distinct names, so d alone raises the count from 2 to 3.
        // The entry for b still refers to its first box, at y 600.
        PDF_fit_textline(p, "B", 0, 10, 100, Opts(font, "matchbox={name=b}").c_str());
        EXPECT_EQ(3, Info("*", 0, "count"));
        EXPECT_NEAR(200, Info("*", 3, "y1"), 1e-6);
        EXPECT_NEAR(600, Info("*", 2, "y1"), 1e-6);
        // names compare case-sensitively
        EXPECT_EQ(0, Info("A", 1, "exists"));
        // an instance past the last one
        EXPECT_EQ(0, Info("a", 3, "exists"));
        // A missing instance raises no error. Measurements yield 0, but string indexes and path
        // handles yield -1, since 0 could be a valid one; callers have to test for the right
        // value.
        EXPECT_EQ(0, Info("a", 3, "width"));
        EXPECT_EQ(-1, Info("a", 3, "name"));
        EXPECT_EQ(-1, Info("a", 3, "rectangle"));
        EXPECT_EQ(-1, Info("a", 3, "boundingbox"));
    });
}

// Both keywords build path objects: the rectangle follows the rotated box, while the bounding box
// is the upright rectangle around it.
TEST_F(MatchboxInfo, RectangleAndBoundingBoxArePathHandles)
{
    Content([&] {
        PDF_fit_textline(p, "Hello", 0, 100, 700,
                         Opts(font, "rotate=30 matchbox={name=m}").c_str());
        int rect = (int) Info("m", 1, "rectangle");
        int bbox = (int) Info("m", 1, "boundingbox");
        // A negative handle must not reach the path calls below. The ASSERT leaves just the
        // enclosing lambda, so the rest of the page is still finished by Content.
        ASSERT_GE(rect, 0);
        ASSERT_GE(bbox, 0);
        EXPECT_NE(rect, bbox);
        EXPECT_EQ(4, PDF_info_path(p, rect, "numpoints", ""));
        double c = cos(M_PI / 6), s = sin(M_PI / 6);
        // The upright box around a w by h rectangle turned by 30 degrees is w cos + h sin wide and
        // w sin + h cos high: 39.46 + 7.18 = 46.64 and 22.78 + 12.44 = 35.22.
        EXPECT_NEAR(45.56 * c + 14.36 * s, PDF_info_path(p, bbox, "width", ""), 1e-4);
        EXPECT_NEAR(45.56 * s + 14.36 * c, PDF_info_path(p, bbox, "height", ""), 1e-4);
        // The handles belong to the caller, and each query made a separate path, so both are
        // deleted.
        PDF_delete_path(p, rect);
        PDF_delete_path(p, bbox);
    });
}

// The document is driven by hand here because the queries also have to run between pages and
// inside a pattern. The order of the calls is the point of the test: each scope change is followed
// by a count.
TEST_F(MatchboxInfo, MatchboxesLiveAsLongAsTheirPage)
{
    // These are the fixture's own members, not locals: Opts takes the font from here and the final
    // file check uses the path.
    path = TestPath();
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 595, 842, "");
    font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    PDF_fit_textline(p, "Hello", 0, 100, 700, Opts(font, "matchbox={name=m}").c_str());
    EXPECT_EQ(1, Info("m", 0, "count"));
    PDF_end_page_ext(p, "");
    // document scope: no page, no matchboxes
    EXPECT_EQ(0, Info("m", 0, "count"));
    PDF_begin_page_ext(p, 595, 842, "");
    // The new page starts with an empty list even though the previous page used the same name.
    EXPECT_EQ(0, Info("m", 1, "exists"));
    // a pattern has a list of its own
    PDF_fit_textline(p, "Hello", 0, 100, 700, Opts(font, "matchbox={name=m}").c_str());
    // The pattern is opened while the page is still open and already holds an m. A count of 0
    // inside shows that the page's list is not visible there.
    PDF_begin_pattern_ext(p, 100, 100, "");
    EXPECT_EQ(0, Info("m", 0, "count"));
    PDF_fit_textline(p, "Hi", 0, 0, 0, Opts(font, "matchbox={name=m}").c_str());
    EXPECT_EQ(1, Info("m", 0, "count"));
    PDF_end_pattern(p);
    // Still 1 and not 2: the pattern's own m went away with the pattern, and the page's list is
    // back in use.
    EXPECT_EQ(1, Info("m", 0, "count"));
    // a suspended page keeps its list
    PDF_suspend_page(p, "");
    PDF_resume_page(p, "");
    EXPECT_EQ(1, Info("m", 0, "count"));
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(path);
}

// One row of the drawing table: matchbox options, and the pieces of the content stream they must
// and must not produce.
struct DrawCase
{
    const char *name;
    const char *matchbox;
    std::vector<const char *> contains; // in order, after the line's matrix
    // Searched in the whole content stream, not just after the line's matrix, so a fragment here
    // must not occur in anything else the page draws.
    std::vector<const char *> absent;
};

// Coordinates are relative to the line's matrix, so the box runs from 0, 0 to 45.56, 14.36. The
// operator tells how the outline ends: s closes it and strokes, S strokes it open, f fills. An
// open outline starts after the gap, so that the drawn sides form as few runs as possible. A
// double line at offset 3 spans -3 to 48.56 and -3 to 17.36; without the left side, x stays at 0
// there while the other three sides move out.
const DrawCase kDraw[] = {
    {"borderwidth alone strokes a closed black border", "borderwidth=1",
     {"1 0 0 1 100 700 cm\n", "q\n", "0 0 m\n45.56 0 l\n45.56 14.36 l\n0 14.36 l\ns\nQ\n", "BT\n"},
     {" rg\n", "\nf\n"}},
    {"fillcolor alone fills without a border", "fillcolor=red",
     {"q\n1 0 0 rg\n0 0 m\n45.56 0 l\n45.56 14.36 l\n0 14.36 l\n0 0 l\nf\nQ\n", "BT\n"},
     {"S\n"}},
    {"strokecolor without a border width draws nothing", "strokecolor=blue",
     {"1 0 0 1 100 700 cm\nBT\n"},
     {"RG\n", "S\n"}},
    {"fill first, then the border with its line style", 
     "fillcolor={rgb 0 1 0} strokecolor={rgb 0 0 1} borderwidth=2 dasharray={3 1} "
     "linecap=round linejoin=bevel",
     {"0 1 0 rg\n", "f\n", "0 0 1 RG\n", "2 w\n", "[3 1 ]0 d\n", "1 J\n", "2 j\n", "s\nQ\n"},
     {}},
    {"an open top: one run from the upper left corner", "borderwidth=1 drawtop=false",
     {"0 14.36 m\n0 0 l\n45.56 0 l\n45.56 14.36 l\nS\n"},
     {"h\n"}},
    {"left and right only: two runs", "borderwidth=1 drawtop=false drawbottom=false",
     {"45.56 0 m\n45.56 14.36 l\n0 14.36 m\n0 0 l\nS\n"},
     {}},
    {"round corners: one closed curved path", "borderwidth=1 round=5",
     {"0 5 m\n0 2.2386 2.2386 0 5 0 c\n40.56 0 l\n", "0 5 l\ns\n"},
     {}},
    {"a second border line outside the first", "borderwidth=1 doubleoffset=3",
     {"0 0 m\n45.56 0 l\n45.56 14.36 l\n0 14.36 l\ns\n",
      "-3 -3 m\n48.56 -3 l\n48.56 17.36 l\n-3 17.36 l\ns\n"},
     {}},
    {"doubleadapt moves only the drawn sides", "borderwidth=1 doubleoffset=3 drawleft=false",
     {"0 -3 m\n48.56 -3 l\n48.56 17.36 l\n0 17.36 l\nS\n"},
     {}},
};

class MatchboxDraw : public TextTest, public ::testing::WithParamInterface<DrawCase>
{
};

TEST_P(MatchboxDraw, WritesFillAndBorder)
{
    const DrawCase &c = GetParam();
    std::string content = Content([&] {
        std::string o = Opts(font, "") + " matchbox={" + c.matchbox + "}";
        PDF_fit_textline(p, "Hello", 0, 100, 700, o.c_str());
    });
    // The search begins at the matrix and is not moved past it, because some rows name the matrix
    // itself as their first fragment.
    size_t pos = content.find("1 0 0 1 100 700 cm\n");
    ASSERT_NE(pos, std::string::npos) << content;
    for (const char *frag : c.contains)
    {
        // Each search starts behind the previous hit, which checks the order as well as the
        // presence. After a miss the position stays where it was, so the remaining fragments are
        // still tested and reported.
        size_t at = content.find(frag, pos);
        EXPECT_NE(at, std::string::npos) << frag << "\nin:\n" << content;
        if (at != std::string::npos)
            pos = at + strlen(frag);
    }
    for (const char *frag : c.absent)
        EXPECT_EQ(content.find(frag), std::string::npos) << frag << "\nin:\n" << content;
}

INSTANTIATE_TEST_SUITE_P(Cases, MatchboxDraw, ::testing::ValuesIn(kDraw),
                         [](const ::testing::TestParamInfo<DrawCase> &i) {
                             return "case" + std::to_string(i.index);
                         });

// Looks at pixels rather than operators, and on a scaled line: the factor is the smaller of 200 /
// 45.56 = 4.39 and 100 / 14.36 = 6.96, so the height becomes 14.36 * 4.39 = 63.
TEST_F(MatchboxInfo, FillAndBorderAreRendered)
{
    Content([&] {
        PDF_fit_textline(p, "Hello", 0, 100, 700,
                         Opts(font, "fitmethod=meet boxsize={200 100} position={left bottom} "
                                    "matchbox={fillcolor=yellow strokecolor=blue "
                                    "borderwidth=4}")
                             .c_str());
    });
    std::vector<std::string> files;
    ASSERT_TRUE(vtest::RenderWithBoth(path, vtest::TempPath("mbox-render"), &files));
    // meet scales the line to 200 wide: the box spans x 100..300, y 700..763
    for (const std::string &f : files)
    {
        vtest::Image img;
        ASSERT_TRUE(vtest::ReadPpm(f, &img)) << f;
        EXPECT_EQ("0 0 255", vtest::Pixel(img, 100, 730)) << f << " left border";
        EXPECT_EQ("0 0 255", vtest::Pixel(img, 200, 700)) << f << " bottom border";
        // The border is centred on the box's edge and reaches 2 units inwards, to 102, 702. Yellow
        // at 104, 704 thus also shows that the width of 4 was not scaled with the text; at 4.39
        // times the width the border would cover this point.
        EXPECT_EQ("255 255 0", vtest::Pixel(img, 104, 704)) << f << " fill";
        EXPECT_EQ("255 255 255", vtest::Pixel(img, 310, 730)) << f << " outside";
    }
}

// One row of the error table: a call that has to raise, with the exact number and text it must
// raise.
struct ErrorCase
{
    const char *name;
    int errnum;
    const char *message;
    // Receives the document object and the handle of the loaded font; rows that fail before any
    // font is needed ignore the second argument.
    std::function<void(PDF *, int)> call;
};

// An empty and a null keyword give the same error. Instance 0 is refused for "width", though
// "count" accepts it. A color given as rgb needs the keyword and three numbers, hence the limit of
// 4 in the message for {rgb 1}. Rows that fit text build their options with RaisingOpts, as the
// call does not return normally.
const ErrorCase kErrors[] = {
    {"empty keyword", 1100, "Parameter 'keyword' is empty",
     [](PDF *p, int) { PDF_info_matchbox(p, "m", 0, 1, ""); }},
    {"no keyword", 1100, "Parameter 'keyword' is empty",
     [](PDF *p, int) { PDF_info_matchbox(p, "m", 0, 1, nullptr); }},
    {"unknown keyword", 1110, "String parameter 'keyword' has bad value 'area'",
     [](PDF *p, int) { PDF_info_matchbox(p, "m", 0, 1, "area"); }},
    {"instance 0 outside count", 1106, "Integer parameter 'num' has bad value 0",
     [](PDF *p, int) { PDF_info_matchbox(p, "m", 0, 0, "width"); }},
    {"unknown matchbox option", 1400, "Unknown option 'colour'",
     [](PDF *p, int f) {
         PDF_fit_textline(p, "x", 0, 0, 0, RaisingOpts(f, "matchbox={colour=red}"));
     }},
    {"line cap out of range", 1418, "Value 7 for option 'linecap' is too large (maximum 2)",
     [](PDF *p, int f) {
         PDF_fit_textline(p, "x", 0, 0, 0, RaisingOpts(f, "matchbox={linecap=7}"));
     }},
    {"a matchbox shading is checked when the matchbox is parsed", 1428,
     "Required option 'endcolor' is missing",
     [](PDF *p, int f) {
         PDF_fit_textline(p, "x", 0, 0, 0, RaisingOpts(f, "matchbox={fillcolor=red shading={}}"));
     }},
    {"a bad end colour of a matchbox shading", 1402,
     "Option 'endcolor' has too few values (< 4)",
     [](PDF *p, int f) {
         PDF_fit_textline(p, "x", 0, 0, 0,
                          RaisingOpts(f, "matchbox={fillcolor=red shading={endcolor={rgb 1}}}"));
     }},
    {"a matchbox tag is checked as an item option list", 1400, "Unknown option 'colour'",
     [](PDF *p, int f) {
         PDF_fit_textline(p, "x", 0, 0, 0, RaisingOpts(f, "matchbox={tag={colour=red}}"));
     }},
};

class MatchboxErrors : public TextTest, public ::testing::WithParamInterface<ErrorCase>
{
};

TEST_P(MatchboxErrors, RaisesWithItsText)
{
    const ErrorCase &c = GetParam();
    // Declared outside the raising call, so its destructor is not skipped when the call is left by
    // a jump.
    std::string msg;
    EXPECT_EQ(c.errnum, PageErr([&] { c.call(p, font); }, &msg)) << msg;
    EXPECT_EQ(c.message, msg);
}

INSTANTIATE_TEST_SUITE_P(Cases, MatchboxErrors, ::testing::ValuesIn(kErrors),
                         [](const ::testing::TestParamInfo<ErrorCase> &i) {
                             return "case" + std::to_string(i.index);
                         });

// The fill of a matchbox with a shading blends from the fill colour at the left edge to the
// end colour at the right; the plain fill is not written as well.
TEST_F(MatchboxInfo, ShadingFillIsRenderedAsABlend)
{
    // Text rendering mode 3 draws no glyphs, so the samples along the middle of the box see
    // nothing but the blend.
    std::string content = Content([&] {
        PDF_fit_textline(p, "Hello", 0, 100, 700,
                         Opts(font, "fitmethod=meet boxsize={200 100} position={left bottom} "
                                    "textrendering=3 matchbox={name=s fillcolor={rgb 1 0 0} "
                                    "shading={endcolor={rgb 0 0 1}}}")
                             .c_str());
        EXPECT_EQ(1, PDF_info_matchbox(p, "s", 0, 1, "exists"));
    });
    std::string qdf = vtest::QdfText(path);
    EXPECT_NE(qdf.find("/Sh0 sh\n"), std::string::npos) << qdf;
    // A plain fill would end in the f operator; the shading is painted with sh instead, so no f
    // may appear.
    EXPECT_EQ(content.find("f\n"), std::string::npos) << content;
    // Type 2 is an axial shading, which blends along a straight line.
    EXPECT_NE(qdf.find("/ShadingType 2"), std::string::npos);
    std::vector<std::string> files;
    ASSERT_TRUE(vtest::RenderWithBoth(path, vtest::TempPath("mbox-shading"), &files));
    // the box spans x 100..300, y 700..763; the text itself is invisible
    for (const std::string &f : files)
    {
        vtest::Image img;
        ASSERT_TRUE(vtest::ReadPpm(f, &img)) << f;
        int l[3], m[3], r[3];
        // The ASSERT guards the arrays: they are uninitialised, and a pixel text that does not
        // hold three numbers must stop the test before they are compared.
        ASSERT_EQ(3, sscanf(vtest::Pixel(img, 102, 730).c_str(), "%d %d %d", &l[0], &l[1], &l[2]));
        ASSERT_EQ(3, sscanf(vtest::Pixel(img, 200, 730).c_str(), "%d %d %d", &m[0], &m[1], &m[2]));
        ASSERT_EQ(3, sscanf(vtest::Pixel(img, 298, 730).c_str(), "%d %d %d", &r[0], &r[1], &r[2]));
        // The samples lie 2 units inside a box 200 wide, so 1 percent into the blend: red is about
        // 252 and blue about 3. The middle should be near 128 in both, and the wide limits leave
        // room for differences between renderers.
        EXPECT_TRUE(l[0] > 240 && l[2] < 15) << f << " left";
        EXPECT_TRUE(m[0] > 100 && m[0] < 160 && m[2] > 100 && m[2] < 160) << f << " middle";
        EXPECT_TRUE(r[0] < 15 && r[2] > 240) << f << " right";
        EXPECT_EQ("255 255 255", vtest::Pixel(img, 310, 730)) << f << " outside";
    }
}

// Sweeps allocation failures over one page of a document with `docopts`, drawn by `draw`
// with Helvetica loaded.
template <typename F> long SweepPage(const char *name, const char *docopts, F &&draw)
{
    std::string spath = vtest::TempPath(name);
    // The callback runs a complete document on the object it is given and returns the resulting
    // error number, with 0 for a run without error.
    return vtest::AllocationSweep(spath, 40000, [&](PDF *q) {
        // Tells two kinds of failure apart: PDF_begin_document can report one by returning -1
        // without raising, and then the number has to be fetched from the object afterwards.
        int begun = 1;
        auto page = [&] {
            if (PDF_begin_document(q, spath.c_str(), 0, docopts) == -1)
            {
                begun = 0;
                return;
            }
            // The literal text tagged=true in the options decides this, so another spelling of the
            // option would leave the page without its enclosing Document item. That item is opened
            // before the page and closed after it.
            bool tagged = strstr(docopts, "tagged=true") != nullptr;
            if (tagged)
                PDF_begin_item(q, "Document", "");
            PDF_begin_page_ext(q, 595, 842, "");
            // With errorpolicy=exception a failed load raises. Otherwise it would return -1, and
            // draw would go on with an invalid font handle.
            int f = PDF_load_font(q, "Helvetica", 0, "winansi", "errorpolicy=exception");
            draw(q, f);
            PDF_end_page_ext(q, "");
            if (tagged)
                PDF_end_item(q, 0);
            PDF_end_document(q, "");
        };
        // Any call in page can be left by a jump, so page and the draw callbacks keep their data
        // in plain variables and buffers instead of objects with destructors.
        int errnum = VTEST_PDF_ERRNUM(q, page());
        return begun ? errnum : PDF_get_errnum(q);
    });
}

// Covers recording, drawing with fill and two rounded border lines, and the two queries that
// create something of their own: a path for the bounding box and a string for the name.
TEST(MatchboxFaults, SweepOverRecordedAndQueriedMatchboxes)
{
    long swept = SweepPage("matchbox-sweep.pdf", "removefragments", [](PDF *q, int f) {
        for (int i = 0; i < 12; ++i)
            PDF_fit_textline(q, "Box", 0, 50, 700 - 20 * i,
                             RaisingOpts(f, "matchbox={name=m fillcolor=red borderwidth=1 "
                                            "round=2 doubleoffset=1}"));
        // Twelve boxes share the name, so instance 12 is the last one drawn, at y 700 - 20 * 11 =
        // 480.
        PDF_info_matchbox(q, "m", 0, 12, "boundingbox");
        PDF_info_matchbox(q, "m", 0, 3, "name");
    });
    EXPECT_GT(swept, 100) << "the sweep reached the matchboxes";
}

// Tagged matchboxes with a tag of their own, recorded per glyph of a line on a path: every
// copy of the tag in the page's list is made before its element, so a failure leaks nothing.
TEST(MatchboxFaults, SweepOverTaggedMatchboxesOnAPath)
{
    long swept = SweepPage("matchbox-tag-sweep.pdf", "removefragments tagged=true",
                           [](PDF *q, int f) {
        // The handle -1 asks for a new path; the call returns its handle, which goes into the text
        // options and is deleted at the end.
        int path = PDF_add_path_point(q, -1, 0, 0, "circle", "radius=80");
        static char opts[256];
        snprintf(opts, sizeof opts,
                 "font=%d fontsize=20 tag={tagname=P} textpath={path=%d} "
                 "matchbox={name=g fillcolor=red tag={tagname=Figure Alt={box}}}",
                 f, path);
        PDF_fit_textline(q, "Tags", 0, 300, 400, opts);
        // On a path each glyph gets its own box, so the four letters of "Tags" make instance 4 the
        // last one.
        PDF_info_matchbox(q, "g", 0, 4, "width");
        PDF_delete_path(q, path);
    });
    EXPECT_GT(swept, 100) << "the sweep reached the matchboxes";
}

} // namespace

namespace
{

// In tagged output the decoration is a Layout artifact outside the line's structure item.
TEST_F(TextTest, TaggedMatchboxDecorationIsALayoutArtifact)
{
    std::string content = Content(
        [&] {
            std::string o = Opts(font, "tag={tagname=P} matchbox={name=m fillcolor=red}");
            PDF_fit_textline(p, "Tagged", 0, 50, 700, o.c_str());
            EXPECT_EQ(1, PDF_info_matchbox(p, "m", 0, 1, "exists"));
        },
        "tagged=true");
    // The expected order is artifact, fill, end of the marked content, then text. If the fill were
    // missing, find would return npos, the largest size_t: the first comparison would pass, but
    // the next one would fail.
    size_t art = content.find("/Artifact");
    size_t fill = content.find("\nf\n");
    size_t text = content.find("(Tagged)Tj");
    ASSERT_NE(std::string::npos, art) << content;
    EXPECT_LT(art, fill) << content;
    EXPECT_LT(fill, content.find("EMC", art)) << content;
    EXPECT_LT(content.find("EMC", art), text) << content;
    std::string out;
    vtest::RunCommand("pdfinfo -struct-text '" + path + "' 2>&1", &out);
    // P has to follow Document directly in the printed tree, so an item for the decoration between
    // them would break the match.
    EXPECT_NE(std::string::npos, out.find("Document\n  P (block)\n")) << out;
    EXPECT_NE(std::string::npos, out.find("    \"Tagged\"\n")) << out;
}

// With a tag of its own the decoration is the structure item the tag names, not a Layout
// artifact, and the item gets the rectangle as its bounding box.
TEST_F(TextTest, TaggedMatchboxWithATagIsItsOwnItem)
{
    // The line is a P and its matchbox a Figure with an alternative text, so two structure items
    // come from a single fitting call.
    std::string content = Content(
        [&] {
            std::string o = Opts(font, "tag={tagname=P} matchbox={fillcolor=red tag={tagname=Figure "
                                       "Alt={a red box}}}");
            PDF_fit_textline(p, "Boxed", 0, 50, 700, o.c_str());
        },
        "tagged=true");
    EXPECT_EQ(std::string::npos, content.find("/Artifact")) << content;
    size_t fig = content.find("/Figure");
    ASSERT_NE(std::string::npos, fig) << content;
    // Figure must open before the fill and end before the text; otherwise the glyphs would become
    // part of the figure.
    EXPECT_LT(fig, content.find("\nf\n")) << content;
    size_t text = content.find("(Boxed)Tj");
    EXPECT_LT(content.find("EMC", fig), text) << content;
    // the text is the line's own item's first sequence, after the decoration's
    EXPECT_LT(content.find("/P<</MCID 1>>BDC", fig), text) << content;
    std::string out;
    vtest::RunCommand("pdfinfo -struct-text '" + path + "' 2>&1", &out);
    EXPECT_NE(std::string::npos, out.find("  P (block)\n")) << out;
    // The indentation shows the nesting: two spaces for P below Document and four for Figure below
    // P. The text is expected at four spaces as well, after a line break, so it belongs to P and
    // not to the Figure.
    EXPECT_NE(std::string::npos, out.find("    Figure:\n")) << out;
    EXPECT_NE(std::string::npos, out.find("\n    \"Boxed\"\n")) << out;
    // the item's box is the line's box where it was placed
    EXPECT_NE(std::string::npos, qdf.find("/BBox [\n      50\n      700\n")) << qdf;
}

} // namespace

#include "graphics/pdf_matchbox.h"

namespace
{

// The services the textflow, table and image placements call: clipping areas, drawn sides
// and name lists.
TEST_F(TextTest, ClippingAreasAndNameLists)
{
    Content([&] {
        PDF_fit_textline(p, "A", 0, 10, 700, Opts(font, "matchbox={name=a}").c_str());
        PDF_fit_textline(p, "A", 0, 10, 600, Opts(font, "matchbox={name=a}").c_str());
        PDF_fit_textline(p, "B", 0, 10, 500, Opts(font, "matchbox={name=b}").c_str());

        pdc_rectangle r;
        // The return value tells whether clipping is needed. Without a matchbox, or with one that
        // sets no clipping, it is 0; for the default matchbox the rectangle is still filled with
        // the whole area, hence the 200.
        EXPECT_EQ(0, pdf_fit_mbox_clipping(p, nullptr, 200, 100, &r));
        pdf_mbox *dflt = pdf_parse_mbox_optlist(p, "");
        EXPECT_EQ(0, pdf_fit_mbox_clipping(p, dflt, 200, 100, &r));
        EXPECT_EQ(200, r.urx);
        pdf_mbox *half = pdf_parse_mbox_optlist(p, "clipping={0 0 50% 100%}");
        // Percentages refer to the size passed in: 50% of 200 gives 100 and 100% of 80 gives 80.
        EXPECT_EQ(1, pdf_fit_mbox_clipping(p, half, 200, 80, &r));
        EXPECT_EQ(100, r.urx);
        EXPECT_EQ(80, r.ury);
        // a side is drawn with a border width, a stroke colour and its own flag
        pdf_mbox *open = pdf_parse_mbox_optlist(p, "borderwidth=1 drawtop=false");
        // Sides are passed as single bits, 8 being the top that the options switch off. The value
        // 3 combines two bits, names no single side and yields 0.
        EXPECT_EQ(1, pdf_mbox_draw_side(p, open, 1));
        EXPECT_EQ(0, pdf_mbox_draw_side(p, open, 8));
        EXPECT_EQ(0, pdf_mbox_draw_side(p, open, 3));
        EXPECT_EQ(0, pdf_mbox_draw_side(p, dflt, 1));
        pdf_mbox *nocolor = pdf_parse_mbox_optlist(p, "borderwidth=1 strokecolor=none");
        EXPECT_EQ(0, pdf_mbox_draw_side(p, nocolor, 2));
        // A matchbox parsed directly belongs to the caller, so each one is deleted here.
        pdf_delete_mbox(p, dflt);
        pdf_delete_mbox(p, half);
        pdf_delete_mbox(p, open);
        pdf_delete_mbox(p, nocolor);

        // A name list yields a name and a range of instances, and first greater than last means an
        // empty range. With two boxes named a, "a" gives 1 to 2, "a 2" gives 2 to 2, and "a 3"
        // gives 3 to 2, which a loop from first to last skips. The word all is accepted in any
        // case, further words are ignored, and an unknown name is still returned, with the range 1
        // to 0.
        struct NameCase
        {
            const char *text;
            const char *name;
            int first, last;
        } cases[] = {
            {"", nullptr, 1, 0},    {"*", nullptr, 1, 0}, {"a", "a", 1, 2},
            {"a 2", "a", 2, 2},     {"a 3", "a", 3, 2},   {"a ALL", "a", 1, 2},
            {"b all extra", "b", 1, 1}, {"c", "c", 1, 0},
        };
        for (const NameCase &c : cases)
        {
            // No row expects -5, so an output that the call leaves unwritten shows up as a
            // mismatch.
            int first = -5, last = -5;
            char *name = pdf_parse_mbox_names(p, "matchbox", c.text, &first, &last);
            if (c.name == nullptr)
                EXPECT_EQ(nullptr, name) << c.text;
            else
                EXPECT_STREQ(c.name, name) << c.text;
            EXPECT_EQ(c.first, first) << c.text;
            EXPECT_EQ(c.last, last) << c.text;
        }
    });
}

// What the textflow, table and image placements read of a parsed matchbox.
TEST_F(TextTest, ValuesAndFlagsOfAMatchbox)
{
    Content([&] {
        // An option given without a value, such as innerbox and createwrapbox here, counts as
        // true.
        pdf_mbox *m = pdf_parse_mbox_optlist(
            p, "boxwidth=30% exceedlimit=12 end=true innerbox openrect=false createwrapbox");
        pdf_mbox *dflt = pdf_parse_mbox_optlist(p, "");
        double v = -1;
        // The result tells whether the value is a percentage: 30% returns 1 and stores 0.3, while
        // the plain exceedlimit=12 returns 0 and stores 12.
        EXPECT_EQ(1, pdf_get_mbox_value(p, m, &v));
        EXPECT_DOUBLE_EQ(0.3, v);
        EXPECT_EQ(0, pdf_get_mbox_exceedlimit(p, m, &v));
        EXPECT_EQ(12, v);
        // The variable still holds 12 from the call before, so the 0 checked next shows that the
        // default is really written.
        EXPECT_EQ(0, pdf_get_mbox_value(p, dflt, &v));
        EXPECT_EQ(0, v);
        // Expected flags for the parsed matchbox and for the default one. Keys compare
        // case-sensitively, and a key that is no flag, such as boxwidth, or a null key gives 0
        // instead of an error.
        struct
        {
            const char *key;
            double set, unset;
        } flags[] = {{"end", 1, 0},      {"createwrapbox", 1, 0}, {"innerbox", 1, 0},
                     {"openrect", 0, 0}, {"boxwidth", 0, 0},      {"END", 0, 0},
                     {nullptr, 0, 0}};
        for (const auto &f : flags)
        {
            // The null key needs a substitute text here, because streaming a null char pointer
            // into the message is not allowed.
            EXPECT_EQ(f.set, pdf_get_mbox_flag(p, m, f.key)) << (f.key ? f.key : "null");
            EXPECT_EQ(f.unset, pdf_get_mbox_flag(p, dflt, f.key)) << (f.key ? f.key : "null");
        }
        pdf_delete_mbox(p, m);
        pdf_delete_mbox(p, dflt);
    });
}

// Nothing named a is drawn in these calls, so the number and the keyword after a name are checked
// whether or not such a matchbox exists.
TEST_F(TextTest, ClippingAndNameListErrors)
{
    struct Case
    {
        int errnum;
        const char *message;
        std::function<void()> call;
    } cases[] = {
        {1453, "Option 'clipping' has bad box 'llx=10, lly=10, urx=10, ury=50' (degenerated)",
         [&] {
             // A box from 10 to 10 has no width and is refused as degenerated. The parsing accepts
             // these values; the error comes when the clipping area is computed.
             pdc_rectangle r;
             pdf_fit_mbox_clipping(p, pdf_parse_mbox_optlist(p, "clipping={10 10 10 50}"), 100,
                                   100, &r);
         }},
        {1410, "Option 'matchbox' has bad integer value '0'",
         [&] {
             // Instances count from 1, so 0 is rejected as a bad value rather than treated as an
             // empty range like a number that is too high.
             int f, l;
             pdf_parse_mbox_names(p, "matchbox", "a 0", &f, &l);
         }},
        {1414, "Option 'matchbox' has bad keyword 'some'",
         [&] {
             int f, l;
             pdf_parse_mbox_names(p, "matchbox", "a some", &f, &l);
         }},
    };
    for (const Case &c : cases)
    {
        std::string msg;
        EXPECT_EQ(c.errnum, PageErr(c.call, &msg)) << msg;
        EXPECT_EQ(c.message, msg);
    }
}

} // namespace
