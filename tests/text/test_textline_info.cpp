// Measured text lines: info_textline values by option, the line's geometry against what MuPDF
// reports for the placed glyphs, the text position after a line, the errors and warnings with
// their texts.
#include "text_test_util.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "../document/doc_test_util.h"

using vtest::TextTest;

namespace
{

// One row is one PDF_info_textline call: the text measured with the font at size 20 plus optlist,
// asked for one keyword. The expected values follow from 45.56 by 14.36 for "Hello". Centring
// gives -45.56 / 2 = -22.78, and meet in a 91.12 by 200 box takes the smaller of 91.12 / 45.56 = 2
// and 200 / 14.36 = 13.9.
struct InfoCase
{
    const char *name;
    const char *text;
    const char *optlist; // the font and the size are prepended
    const char *keyword;
    // Compared within 1e-3, so rounded entries such as 0.833333 for 37.966667 / 45.56 are precise
    // enough.
    double value;
};

// Helvetica 20: "Hello" 45.56 wide, capheight 14.36, descender -4.14, ascender 14.36.
const InfoCase kInfoCases[] = {
    {"width of a plain line", "Hello", "", "width", 45.56},
    {"height is the capheight box by default", "Hello", "", "height", 14.36},
    {"start at the reference point (the origin)", "Hello", "", "startx", 0},
    {"end after the line", "Hello", "", "endx", 45.56},
    {"centred on the reference point", "Hello", "position=center", "startx", -22.78},
    {"position {right top} equals {top right}", "Hello", "position={top right}", "endx", 0},
    {"position {right top} puts the top at the reference point", "Hello",
     "position={right top}", "starty", -14.36},
    {"a single value serves both axes", "Hello", "position=100", "starty", -14.36},
    {"rotate 90: the line runs upward", "Hello", "rotate=90", "angle", 90},
    {"rotate -90 is stored as 270: the line runs downward", "Hello", "rotate=-90", "endy",
     -45.56},
    {"orientate west: written upward from the lower right corner", "Hello", "orientate=west",
     "startx", 14.36},
    {"orientate west keeps the width of the rotated line", "Hello", "orientate=west", "width",
     45.56},
    {"meet scales by the tighter side", "Hello", "fitmethod=meet boxsize={91.12 200}",
     "fitscalex", 2},
    {"meet reports the scaled width", "Hello", "fitmethod=meet boxsize={91.12 200}", "width",
     91.12},
    {"entire scales each side by itself", "Hello", "fitmethod=entire boxsize={91.12 43.08}",
     "fitscaley", 3},
    {"auto condenses a line 20 % too long horizontally", "Hello",
     "fitmethod=auto boxsize={37.966667 100}", "fitscalex", 0.833333},
    {"... and keeps the height", "Hello", "fitmethod=auto boxsize={37.966667 100}",
     "fitscaley", 1},
    {"auto scales a line 50 % too long uniformly", "Hello",
     "fitmethod=auto boxsize={30.373333 100}", "fitscaley", 0.666667},
    {"slice fills the box by the larger factor", "Hello", "fitmethod=slice boxsize={91.12 10}",
     "fitscalex", 2},
    {"without a box every method acts as nofit", "Hello", "fitmethod=meet boxsize={0 50}",
     "fitscalex", 1},
    {"textwidth is the unscaled width", "Hello", "fitmethod=meet boxsize={91.12 200}",
     "textwidth", 45.56},
    {"objectwidth is the element size", "Hello", "orientate=west", "objectwidth", 14.36},
    {"margin with a box moves the line inside", "Hello", "boxsize={200 40} margin=10",
     "startx", 10},
    {"margin without a box pushes the line away from the point", "Hello",
     "position=100 margin=10", "endx", -10},
    {"stamp ll2ur runs at 45 degrees in a square box", "Hello",
     "stamp=ll2ur boxsize={200 200}", "angle", 45},
    {"alignchar: the end of the first dot lies on the box centre", "12.50",
     "alignchar=. position=50 boxsize={200 20}", "startx", 72.2},
    {"alignchar missing in the text: placed as without", "1250",
     "alignchar=. position=50 boxsize={200 20}", "startx", 77.76},
    {"justify by wordspacing fills the box", "a b",
     "fitmethod=auto justifymethod=wordspacing boxsize={100 30}", "width", 100},
    {"justify falls back to charspacing without spaces", "ab",
     "fitmethod=auto justifymethod={wordspacing charspacing} boxsize={100 30}", "width", 100},
    {"ascender in user units", "Hello", "", "ascender", 14.36},
    {"descender in user units", "Hello", "", "descender", -4.14},
    {"a scaled line has scaled metrics", "Hello", "fitmethod=meet boxsize={91.12 200}",
     "capheight", 28.72},
    {"wellformed in any case", "Hello", "", "WELLFORMED", 1},
    {"no unmapped characters in Latin text", "Hello", "", "unmappedchars", 0},
    {"left to right", "Hello", "", "righttoleft", 0},
    {"writing direction of an upright line", "Hello", "", "writingdirx", 1},
    {"perpendicular direction points up", "Hello", "", "perpendiculardiry", 1},
    {"an empty text measures 0", "", "", "width", 0},
    {"an empty text has no script list", "", "", "scriptlist", -1},
};

// Adds nothing to TextTest but gives these tests their own suite name; the page, font handle and
// output path they use are inherited.
class TextlineInfo : public TextTest
{
};

// For the alignchar rows, "12." is 11.12 + 11.12 + 5.56 = 27.8 wide, so its end reaches the centre
// 100 of a 200 wide box when startx is 72.2. Without the dot, "1250" is 44.48 wide and simply
// centred: (200 - 44.48) / 2 = 77.76.
TEST_F(TextlineInfo, ValuesByOption)
{
    Content([&] {
        for (const InfoCase &c : kInfoCases)
        {
            // The row's options come last, after the font and size, so an empty optlist leaves
            // just a trailing space.
            std::string opts = "font=" + std::to_string(font) + " fontsize=20 " + c.optlist;
            // Length 0 makes the call take the text up to its null byte: "Hello" measures 45.56
            // with it and the empty string 0.
            double v = PDF_info_textline(p, c.text, 0, c.keyword, opts.c_str());
            // EXPECT rather than ASSERT lets the remaining rows run after a mismatch; the message
            // carries the row name and the full option list, as all rows share this line.
            EXPECT_NEAR(c.value, v, 1e-3) << c.name << ": " << c.keyword << " with " << opts;
        }
    });
}

TEST_F(TextlineInfo, ScriptListOfLatinTextIsOneSpace)
{
    Content([&] {
        std::string opts = "font=" + std::to_string(font) + " fontsize=20";
        // For scriptlist the returned double is a string index, to be cast and passed to
        // PDF_get_string. An empty text gives -1 instead, as the last table row shows.
        int idx = (int) PDF_info_textline(p, "Hello", 0, "scriptlist", opts.c_str());
        EXPECT_STREQ(" ", PDF_get_string(p, idx, nullptr));
    });
}

// Asking for the bounding box creates a path object, and the width is queried before and after it
// to show that this leaves later measurements unchanged.
TEST_F(TextlineInfo, BoundingBoxPathAndRepeatedQueries)
{
    Content([&] {
        std::string opts = "font=" + std::to_string(font) + " fontsize=20 rotate=30";
        double w1 = PDF_info_textline(p, "Hello", 0, "width", opts.c_str());
        int path = (int) PDF_info_textline(p, "Hello", 0, "boundingbox", opts.c_str());
        // ASSERT leaves just the lambda, which is enough to keep a negative handle away from the
        // draw and delete calls below.
        ASSERT_GE(path, 0);
        double w2 = PDF_info_textline(p, "Hello", 0, "width", opts.c_str());
        EXPECT_NEAR(w1, w2, 1e-9);
        PDF_draw_path(p, path, 0, 0, "stroke");
        // The path handle belongs to the caller, so it is deleted here, after its last use.
        PDF_delete_path(p, path);
    });
}

TEST_F(TextlineInfo, MeasuresInTheCurrentCoordinates)
{
    Content([&] {
        // Measured in page units the line would start at 50 and end at 50 + 2 * 45.56 = 141.12.
        // The expected 0 and 45.56 therefore show that neither the shift nor the scale leaks into
        // the results.
        PDF_translate(p, 50, 50);
        PDF_scale(p, 2, 2);
        std::string opts = "font=" + std::to_string(font) + " fontsize=20";
        // the line at the origin of the scaled coordinates, lengths in them
        EXPECT_NEAR(0, PDF_info_textline(p, "Hello", 0, "startx", opts.c_str()), 1e-6);
        EXPECT_NEAR(45.56, PDF_info_textline(p, "Hello", 0, "endx", opts.c_str()), 1e-6);
        EXPECT_NEAR(45.56, PDF_info_textline(p, "Hello", 0, "width", opts.c_str()), 1e-6);
        EXPECT_NEAR(14.36, PDF_info_textline(p, "Hello", 0, "capheight", opts.c_str()), 1e-6);
    });
}

// The text position lies at the end of the line in the caller's coordinates, also for a
// rotated line; the next show continues there.
TEST_F(TextlineInfo, TextPositionAtTheEndOfTheLine)
{
    Content([&] {
        std::string opts = "font=" + std::to_string(font) + " fontsize=20 rotate=90";
        // Rotated by 90 degrees the line advances in y alone: 500 + 45.56 = 545.56, while x stays
        // at 100.
        PDF_fit_textline(p, "Hello", 0, 100, 500, opts.c_str());
        EXPECT_NEAR(100, PDF_get_value(p, "textx", 0), 1e-6);
        EXPECT_NEAR(545.56, PDF_get_value(p, "texty", 0), 1e-6);
        // The box doubles the line, so the text position must move by the fitted width, 100 +
        // 91.12 = 191.12, not by the unscaled 45.56. The temporary option string lives until the
        // call has returned.
        PDF_fit_textline(p, "Hello", 0, 100, 300, ("font=" + std::to_string(font) +
                                                    " fontsize=20 fitmethod=meet "
                                                    "boxsize={91.12 100}")
                                                       .c_str());
        EXPECT_NEAR(191.12, PDF_get_value(p, "textx", 0), 1e-6);
    });
}

// MuPDF's structured text gives every glyph's quad: the first glyph starts where startx says,
// the last one ends at endx, and a rotated line's glyphs follow the reported angle.
struct GeomCase
{
    const char *name;
    // Appended to the font and size, and used unchanged for both measuring and placing, so the two
    // can differ by the reference point alone.
    const char *optlist;
};

// "HHH" at size 20 is 3 * 14.44 = 43.32 wide, so each box here really changes the line. Meet
// enlarges it by 120 / 43.32 = 2.77, and auto condenses it to the 40 wide box, by 0.923.
const GeomCase kGeomCases[] = {
    {"plain", ""},
    {"centred and scaled by meet", "position=center fitmethod=meet boxsize={120 60}"},
    {"rotated", "rotate=30"},
    {"condensed by auto", "fitmethod=auto boxsize={40 100}"},
    {"stamped", "stamp=ll2ur boxsize={150 150}"},
};

// Runs mutool and scans its XML output by plain string search. The result has ten numbers for each
// glyph in output order: four corners as x y pairs at 0 to 7, the origin at 8 and 9. If mutool
// fails or finds no text the result is empty, so callers must check the size before indexing.
std::vector<std::vector<double>> StextQuads(const std::string &pdf)
{
    std::string out;
    vtest::RunCommand("mutool draw -q -F stext -o - '" + pdf + "' 2>/dev/null", &out);
    std::vector<std::vector<double>> quads;
    size_t pos = 0;
    while ((pos = out.find("<char quad=\"", pos)) != std::string::npos)
    {
        // 12 is the length of the search string, so pos now stands on the first number, and the
        // next search cannot find the same glyph again.
        pos += 12;
        size_t close = out.find('"', pos);
        std::istringstream in(out.substr(pos, close - pos));
        std::vector<double> q(10);
        for (int k = 0; k < 8; ++k)
            in >> q[k];
        // the glyph origin follows as x="..." y="..."
        size_t xa = out.find("x=\"", close), ya = out.find("y=\"", close);
        // The 3 skips the attribute's name, equals sign and opening quote; atof then stops at the
        // closing quote by itself.
        q[8] = atof(out.c_str() + xa + 3);
        q[9] = atof(out.c_str() + ya + 3);
        quads.push_back(q);
    }
    return quads;
}

// Measures a line at the origin, places the same line at (200, 400) and compares the reported
// start, end and angle with the glyph positions MuPDF finds in the finished file.
TEST_F(TextlineInfo, GeometryAgreesWithMupdf)
{
    for (const GeomCase &c : kGeomCases)
    {
        SCOPED_TRACE(c.name);
        // Declared outside the lambda because the comparison comes after Content has returned,
        // when the file can be read.
        double sx = 0, sy = 0, ex = 0, ey = 0, angle = 0;
        Content([&] {
            std::string opts = "font=" + std::to_string(font) + " fontsize=20 " + c.optlist;
            sx = PDF_info_textline(p, "HHH", 0, "startx", opts.c_str());
            sy = PDF_info_textline(p, "HHH", 0, "starty", opts.c_str());
            ex = PDF_info_textline(p, "HHH", 0, "endx", opts.c_str());
            ey = PDF_info_textline(p, "HHH", 0, "endy", opts.c_str());
            angle = PDF_info_textline(p, "HHH", 0, "angle", opts.c_str());
            PDF_fit_textline(p, "HHH", 0, 200, 400, opts.c_str());
        });
        // stext is top-down on a 842 high page; its quads are ul ur ll lr, then the origin;
        // the line ends one advance (the quad's top edge) after the last origin
        std::vector<std::vector<double>> q = StextQuads(path);
        // Must be an ASSERT: the lines below index the first and third glyph.
        ASSERT_EQ(3u, q.size());
        double llx = q[0][8], lly = 842 - q[0][9];
        // For the plain case the third H has its origin at x 228.88 and a top edge 14.44 long, so
        // the line ends at 243.32 = 200 + 43.32. Using the edge as a vector, in x and y, makes the
        // same formula hold for rotated and condensed lines.
        double lrx = q[2][8] + q[2][2] - q[2][0], lry = 842 - (q[2][9] + q[2][3] - q[2][1]);
        // info measured at the origin; the line was placed at (200, 400)
        EXPECT_NEAR(sx + 200, llx, 0.05);
        EXPECT_NEAR(sy + 400, lly, 0.05);
        EXPECT_NEAR(ex + 200, lrx, 0.05);
        EXPECT_NEAR(ey + 400, lry, 0.05);
        // Both ends were already flipped to y upward, so counterclockwise angles are positive as
        // in info_textline. atan2 yields -180 to 180, which suits the 0, 30 and 45 degrees used
        // here; an angle reported as 270 would have to be normalised first.
        EXPECT_NEAR(angle, atan2(lry - lly, lrx - llx) * 180 / M_PI, 0.05);
    }
}

// An empty shadow list and a leader with alignment none on one side must not keep the text itself
// from being extracted.
TEST_F(TextlineInfo, PlacedTextReadsBack)
{
    Content([&] {
        std::string opts = "font=" + std::to_string(font) +
                           " fontsize=14 shadow={} leader={alignment={none grid}} "
                           "boxsize={300 20}";
        PDF_fit_textline(p, "Chapter", 0, 50, 700, opts.c_str());
    });
    std::string text = vtest::PdfToText(path);
    EXPECT_NE(std::string::npos, text.find("Chapter")) << text;
}

// Option texts for calls that raise: a longjmp must not skip a string's destructor, so they
// are formatted into a static buffer.
const char *FontOpts(int font, const char *rest)
{
    // Each call overwrites the previous result, so use it before calling again and never twice in
    // one call. snprintf cuts anything past 255 characters.
    static char buf[256];
    snprintf(buf, sizeof buf, "font=%d %s", font, rest);
    return buf;
}

// One character more than the 32763 that placing accepts. At namespace scope the string outlives
// the raising call, so a longjmp skips no destructor of it.
const std::string kTooLong(32764, 'a');
const std::string kPastTheCap(16 * 1024 * 1024 + 1, 'a');

struct ErrCase
{
    const char *name;
    // Takes the document and the font handle as arguments because the table is built before any
    // fixture exists; the lambdas in it capture nothing.
    std::function<void(PDF *, int)> call;
    int errnum;
    // The exact message, or nullptr when the test should just look for the note naming the option
    // alignchar.
    const char *msg;
};

const ErrCase kErrCases[] = {
    {"no font size and no stamp",
     [](PDF *p, int f) {
         // Stamp has to be absent as well as fontsize, since a stamped line is accepted without a
         // size.
         PDF_fit_textline(p, "x", 0, 0, 0, FontOpts(f, ""));
     },
     2237, "Font size not specified for text (give option 'fontsize')"},
    {"no font at all", [](PDF *p, int) { PDF_fit_textline(p, "x", 0, 0, 0, "fontsize=10"); },
     2238, "No font set for text (give option 'font', or 'fontname' with 'encoding')"},
    {"fontname without encoding",
     [](PDF *p, int) { PDF_fit_textline(p, "x", 0, 0, 0, "fontname=Helvetica fontsize=10"); },
     1428, "Required option 'encoding' is missing"},
    {"encoding without fontname",
     [](PDF *p, int) { PDF_fit_textline(p, "x", 0, 0, 0, "encoding=winansi fontsize=10"); },
     1428, "Required option 'fontname' is missing"},
    {"a text past the placing limit",
     [](PDF *p, int f) {
         // The length is passed explicitly, so the range check sees 32764, one above the maximum.
         PDF_fit_textline(p, kTooLong.c_str(), (int) kTooLong.size(), 0, 0,
                          FontOpts(f, "fontsize=10"));
     },
     1117, "String length has bad value 32764 (minimum 0, maximum 32763)"},
    {"a negative length",
     [](PDF *p, int f) {
         PDF_fit_textline(p, "x", -1, 0, 0, FontOpts(f, "fontsize=10"));
     },
     1117, "String length has bad value -1 (minimum 0, maximum 32763)"},
    {"info without keyword",
     [](PDF *p, int f) {
         PDF_info_textline(p, "x", 0, "", FontOpts(f, "fontsize=10"));
     },
     1100, "Parameter 'keyword' is empty"},
    {"info with an unknown keyword",
     [](PDF *p, int f) {
         PDF_info_textline(p, "x", 0, "widht",
                           FontOpts(f, "fontsize=10"));
     },
     1110, "String parameter 'keyword' has bad value 'widht'"},
    {"alignment character missing from the font, glyphcheck error",
     [](PDF *p, int f) {
         // The text "x" is in the font; the Cyrillic U+0416 given as alignchar is not, so the
         // error comes from the option's character and not from the text.
         PDF_fit_textline(p, "x", 0, 0, 0,
                          FontOpts(f, "fontsize=10 glyphcheck=error alignchar=U+0416"));
     },
     2222, nullptr},
    {"a standard font has no layout tables to shape with",
     [](PDF *p, int f) {
         PDF_fit_textline(p, "x", 0, 0, 0,
                          FontOpts(f, "fontsize=10 shaping script=_auto"));
     },
     2581, "Couldn't perform text shaping (font 'Helvetica' doesn't meet requirements for shaping)"},
};

TEST_F(TextlineInfo, ErrorsWithTheirTexts)
{
    for (const ErrCase &c : kErrCases)
    {
        SCOPED_TRACE(c.name);
        std::string msg;
        // PageErr returns the error number and fills msg. The message is streamed after the
        // comparison, so a failure shows the text that was actually raised.
        EXPECT_EQ(c.errnum, PageErr([&] { c.call(p, font); }, &msg)) << msg;
        if (c.msg != nullptr)
            EXPECT_EQ(c.msg, msg);
        else
            EXPECT_NE(std::string::npos, msg.find(" (specified by option 'alignchar')")) << msg;
    }
}

TEST_F(TextlineInfo, StampWithoutSizeAndLongMeasuredText)
{
    Content([&] {
        // There is no fontsize here, unlike in the first error case: stamp makes it unnecessary.
        // The diagonal of a square box gives the 45 degrees.
        std::string opts = "font=" + std::to_string(font) + " stamp=ll2ur boxsize={100 100}";
        EXPECT_NEAR(45, PDF_info_textline(p, "Hello", 0, "angle", opts.c_str()), 1e-6);
        PDF_fit_textline(p, "Hello", 0, 100, 100, opts.c_str());
        // measuring takes texts beyond the placing limit
        std::string big(32764, 'a');
        std::string o2 = "font=" + std::to_string(font) + " fontsize=1";
        // At size 1 each "a" is 0.556 wide, so the sum is 18216.784. The length is the one that
        // placing rejects with error 1117.
        EXPECT_NEAR(32764 * 0.556, PDF_info_textline(p, big.c_str(), (int) big.size(), "width",
                                                    o2.c_str()),
                    1e-6);
    });
}

// Measuring has its own limit of 16 * 1024 * 1024 = 16777216, and the text is one byte longer. The
// options come from FontOpts and the text from namespace scope because this call raises.
TEST_F(TextlineInfo, MeasuredLengthIsCapped)
{
    std::string msg;
    int err = PageErr(
        [&] {
            PDF_info_textline(p, kPastTheCap.c_str(), (int) kPastTheCap.size(), "width",
                              FontOpts(font, "fontsize=1"));
        },
        &msg);
    EXPECT_EQ(1117, err);
    EXPECT_EQ("String length has bad value 16777217 (minimum 0, maximum 16777216)", msg);
}

TEST_F(TextlineInfo, ErrorPolicyReturnGivesTheDefault)
{
    Content([&] {
        std::string opts = "font=" + std::to_string(font) +
                           " fontsize=10 glyphcheck=error errorpolicy=return";
        // The two bytes are U+0416 in UTF-8, which Helvetica lacks, so glyphcheck=error makes the
        // call fail. With errorpolicy=return it hands back a default instead of raising: 0 for a
        // measurement, -1 for a string index.
        EXPECT_EQ(0, PDF_info_textline(p, "\xD0\x96", 0, "width",
                                       (opts + " textformat=utf8").c_str()));
        EXPECT_EQ(-1, PDF_info_textline(p, "\xD0\x96", 0, "scriptlist",
                                        (opts + " textformat=utf8").c_str()));
    });
}

TEST_F(TextlineInfo, WarningsForDominantAndIneffectiveOptions)
{
    std::string logname = Path("textline-warnings.log");
    // Removes a log left by an earlier run, which could satisfy the search below; a missing file
    // does no harm.
    remove(logname.c_str());
    Content([&] {
        PDF_set_option(p, ("logging={filename={" + logname + "} classes={warning=1}}").c_str());
        // Giving both a font handle and a font name is the conflict that triggers the warning.
        std::string opts = "font=" + std::to_string(font) + " fontname=Courier fontsize=10";
        PDF_fit_textline(p, "x", 0, 50, 50, opts.c_str());
        // Switched off inside the page content, so the log covers just the calls above.
        PDF_set_option(p, "logging={disable}");
    });
    std::string log = vtest::ReadFile(logname);
    EXPECT_NE(std::string::npos,
              log.find("Option 'fontname' will be ignored (specified option 'font' is dominant)"))
        << log;
    // the handle won: only Helvetica is in the file
    EXPECT_EQ(std::string::npos, qdf.find("/Courier")) << qdf;
}

// At level 1 of the text class info_textline traces all 24 geometry values in their order,
// the requested one in the caller's coordinates, the others as measured in the page's; a
// logical keyword traces the logical block instead.
TEST_F(TextlineInfo, TraceOfTheMeasuredValues)
{
    std::string logname = Path("textline-info-trace.log");
    remove(logname.c_str());
    Content([&] {
        // These two calls set the traced numbers: endx is 100 + 2 * 45.56 = 191.12 and capheight 2
        // * 14.36 = 28.72. Width, the requested value, is still traced as 45.56.
        PDF_translate(p, 100, 50);
        PDF_scale(p, 2, 2);
        PDF_set_option(p, ("logging={filename={" + logname + "} classes={text=1}}").c_str());
        std::string opts = "font=" + std::to_string(font) + " fontsize=20";
        EXPECT_NEAR(45.56, PDF_info_textline(p, "Hello", 0, "width", opts.c_str()), 1e-9);
        // The second query uses a logical keyword, which is what writes the logical block checked
        // at the end.
        EXPECT_EQ(0, PDF_info_textline(p, "Hello", 0, "unknownchars", opts.c_str()));
        PDF_set_option(p, "logging={disable}");
    });
    std::string log = vtest::ReadFile(logname);
    // Searched as one string, so a changed order, tab or number of decimals fails the test just as
    // a wrong value does.
    const char *geometry = "\tInfo textline, geometry results:\n"
                           "\tangle = 0.000000\n\tpathlength = 0.000000\n"
                           "\ttextwidth = 45.560000\n\ttextheight = 14.360000\n"
                           "\tobjectwidth = 45.560000\n\tobjectheight = 14.360000\n"
                           "\tfitscalex = 1.000000\n\tfitscaley = 1.000000\n"
                           "\tstartx = 100.000000\n\tstarty = 50.000000\n"
                           "\tendx = 191.120000\n\tendy = 50.000000\n"
                           "\twritingdirx = 1.000000\n\twritingdiry = 0.000000\n"
                           "\tperpendiculardirx = 0.000000\n\tperpendiculardiry = 1.000000\n"
                           "\tscalex = 2.000000\n\tscaley = 2.000000\n"
                           "\twidth = 45.560000\n\theight = 28.720000\n"
                           "\tascender = 28.720000\n\tcapheight = 28.720000\n"
                           "\txheight = 20.920000\n\tdescender = -8.280000\n";
    EXPECT_NE(std::string::npos, log.find(geometry)) << log;
    const char *logical = "\tInfo textline, logical results:\n\tunmappedchars = 0\n"
                          "\treplacedchars = 0\n\tunknownchars = 0\n\twellformed = 1\n"
                          "\trighttoleft = 0\n";
    EXPECT_NE(std::string::npos, log.find(logical)) << log;
}

// At level 5 the fitting core traces its input: a set of justify methods by their names.
TEST_F(TextlineInfo, FittingTraceNamesTheJustifyMethods)
{
    std::string logname = Path("textline-fit-trace.log");
    remove(logname.c_str());
    Content([&] {
        PDF_set_option(p, ("logging={filename={" + logname + "} classes={text=5}}").c_str());
        std::string opts = "font=" + std::to_string(font) +
                           " fontsize=20 fitmethod=auto boxsize={100 30} "
                           "justifymethod={wordspacing charspacing}";
        // "a b" is 27.8 wide in a box of 100, so there is room left to justify.
        PDF_fit_textline(p, "a b", 0, 50, 700, opts.c_str());
        PDF_set_option(p, "logging={disable}");
    });
    std::string log = vtest::ReadFile(logname);
    // The two lines are matched together and must be adjacent, with both method names on one line
    // in the order given.
    EXPECT_NE(std::string::npos, log.find("\t\t\tfitmethod = auto\n"
                                          "\t\t\tjustifymethod = wordspacing charspacing\n"))
        << log;
}

TEST_F(TextlineInfo, FontByNameAndEncoding)
{
    Content([&] { PDF_fit_textline(p, "x", 0, 50, 50, "fontname=Courier encoding=winansi fontsize=10"); });
    EXPECT_NE(std::string::npos, qdf.find("/BaseFont /Courier")) << qdf;
}

// A line that loads its font takes every load_font option: the fstype keyword of
// skipembedding and fallback fonts, whose glyphs then show in the line.
TEST_F(TextlineInfo, FontByNameTakesTheLoadFontOptions)
{
    Content([&] {
        // Loaded first because its handle becomes part of the option list. The double braces are
        // needed as fallbackfonts is a list of option lists.
        int sym = PDF_load_font(p, "Symbol", 0, "builtin", "");
        std::string opts = "fontname=Courier encoding=winansi fontsize=10 textformat=utf8 "
                           "skipembedding=fstype glyphcheck=replace fallbackfonts={{font=" +
                           std::to_string(sym) + "}}";
        // The bytes CE B1 are a Greek alpha in UTF-8, which is to come from Symbol between two H
        // from Courier. The hex escape ends at the H; a digit or a letter from A to F there would
        // be read as part of it.
        PDF_fit_textline(p, "H\xCE\xB1H", 0, 50, 700, opts.c_str());
    });
    EXPECT_NE(std::string::npos, qdf.find("/BaseFont /Courier")) << qdf;
    EXPECT_NE(std::string::npos, qdf.find("/BaseFont /Symbol")) << qdf;
    std::string text = vtest::PdfToText(path);
    // Comparing with 0 requires the extracted text to begin with the three characters, in order
    // and with nothing between them.
    EXPECT_EQ(0u, text.find("H\xCE\xB1H")) << text;
}

TEST_F(TextlineInfo, EmptyTextWritesNothing)
{
    // Content returns the page's content stream, so the comparison also rules out an empty text
    // object or a lone save and restore pair.
    std::string content = Content([&] {
        PDF_fit_textline(p, "", 0, 50, 50, ("font=" + std::to_string(font) + " fontsize=10").c_str());
    });
    EXPECT_EQ("", content);
}

} // namespace

namespace
{

// The tag option wraps the line in its own structure item; an empty text still gets one.
TEST_F(TextlineInfo, TagOptionMakesAStructureItem)
{
    std::string content = Content(
        [&] {
            std::string opts = "font=" + std::to_string(font) + " fontsize=12 tag={tagname=P}";
            PDF_fit_textline(p, "Tagged line", 0, 50, 700, opts.c_str());
            PDF_fit_textline(p, "", 0, 50, 680,
                             ("font=" + std::to_string(font) + " fontsize=12 tag={tagname=H1}")
                                 .c_str());
        },
        "tagged=true");
    std::string out;
    // Error output is merged into the result so that a failing pdfinfo shows up in the test
    // message.
    vtest::RunCommand("pdfinfo -struct-text '" + path + "' 2>&1", &out);
    // H1 must directly follow the paragraph's text, which shows that the empty line got an item
    // too.
    EXPECT_NE(std::string::npos,
              out.find("Document\n  P (block)\n    \"Tagged line\"\n  H1 (block)\n"))
        << out;
    // The marked content opens after the coordinate change and before BT, so it encloses the whole
    // text object; MCID 0 is the first marked content on the page.
    EXPECT_NE(std::string::npos, content.find("q\n1 0 0 1 50 700 cm\n/P<</MCID 0>>BDC\nBT\n"))
        << content;
}

} // namespace
