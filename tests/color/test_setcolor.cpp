// Colour calls in, content-stream bytes out; the errors of setcolor and makespotcolor with
// their exact messages.
#include <math.h>

#include "api/pdf_lib.h"
#include "color/pdf_color.h"
#include "color_test_util.h"

namespace
{
using vtest::ColorTest;

struct OperatorCase
{
    const char *what;
    std::function<void(PDF *)> calls;
    // The whole content of the page, byte for byte, so an operator too many fails the case just
    // like a missing one.
    const char *content;
};

TEST_F(ColorTest, ColourCallsWriteOperatorsOnlyWhenTheColourChanges)
{
    // Some values need a word. In #FF8000 the 0x80 has to give 0.5, where 128/255 would be about
    // 0.502. Gray with c1 -1 is a special value that selects an RGB colour; other negative grays
    // are errors, see the error table. The name C3 is the slot of the colour space: the first
    // space a page adds gets 3, and device colours used before it do not move that number.
    const OperatorCase cases[] = {
        {"a plain page writes no colour operator", [](PDF *) {}, ""},
        {"initial black again writes nothing",
         [](PDF *q) { PDF_setcolor(q, "fillstroke", "gray", 0, 0, 0, 0); }, ""},
        {"fill and stroke: stroke first, a repeat writes nothing",
         [](PDF *q)
         {
             PDF_setcolor(q, "fillstroke", "rgb", 1, 0, 0, 0);
             // The same colour a second time; both targets already hold it, so the expected
             // content has each operator once.
             PDF_setcolor(q, "fillstroke", "rgb", 1, 0, 0, 0);
         },
         "1 0 0 RG\n1 0 0 rg\n"},
        {"keywords ignore case; 'both' is fillstroke",
         [](PDF *q) { PDF_setcolor(q, "BOTH", "RGB", 0, 0, 1, 0); }, "0 0 1 RG\n0 0 1 rg\n"},
        {"#RRGGBB: 128 is exactly one half",
         [](PDF *q) { PDF_setcolor(q, "fill", "#FF8000", 0, 0, 0, 0); }, "1 0.5 0 rg\n"},
        {"colour names ignore case", [](PDF *q) { PDF_setcolor(q, "fill", "Red", 0, 0, 0, 0); },
         "1 0 0 rg\n"},
        {"an SVG name from the generated table",
         [](PDF *q) { PDF_setcolor(q, "stroke", "yellowgreen", 0, 0, 0, 0); },
         "0.6035 0.8027 0.1973 RG\n"},
        {"gray with c1 -1 is the colour name gray",
         [](PDF *q) { PDF_setcolor(q, "fill", "gray", -1, 0, 0, 0); }, "0.5 0.5 0.5 rg\n"},
        {"gray 1.00001 is accepted",
         [](PDF *q) { PDF_setcolor(q, "fill", "gray", 1.00001, 0, 0, 0); }, "1 g\n"},
        {"cmyk stroke", [](PDF *q) { PDF_setcolor(q, "stroke", "cmyk", 0, 1, 1, 0); },
         "0 1 1 0 K\n"},
        {"Lab goes through its colour space; only L* is checked",
         [](PDF *q) { PDF_setcolor(q, "fill", "lab", 50, 200, -200, 0); },
         "/C3 cs 50 200 -200 scn\n"},
        {"Lab for fill and stroke",
         [](PDF *q) { PDF_setcolor(q, "fillstroke", "lab", 50, 20, -30, 0); },
         "/C3 CS 50 20 -30 SCN\n/C3 cs 50 20 -30 scn\n"},
        {"spot colour tint",
         [](PDF *q)
         {
             // Becomes the alternate of the spot colour, so it has to be set before
             // PDF_makespotcolor. It also leaves its own "1 0 0 rg" in the content.
             PDF_setcolor(q, "fill", "rgb", 1, 0, 0, 0);
             int h = PDF_makespotcolor(q, "Deep Red", 0);
             PDF_setcolor(q, "fill", "spot", h, 0.3, 0, 0);
             // Reuses the slot the fill put in place: the same C3, now selected with CS for the
             // stroke, whose colour is tracked separately.
             PDF_setcolor(q, "stroke", "spot", h, 1, 0, 0);
         },
         "1 0 0 rg\n/C3 cs 0.3 scn\n/C3 CS 1 SCN\n"},
        {"the older setters",
         [](PDF *q)
         {
             PDF_setrgbcolor(q, 0.25, 0.5, 0.75);
             PDF_setgray_fill(q, 0.5);
             PDF_setgray_stroke(q, 0.5);
             PDF_setrgbcolor_fill(q, 0, 1, 0);
             PDF_setrgbcolor_stroke(q, 0, 1, 0);
             // Sets both targets, stroke first. Black was the starting colour, but both are green
             // by now, so both operators are written.
             PDF_setgray(q, 0);
         },
         "0.25 0.5 0.75 RG\n0.25 0.5 0.75 rg\n0.5 g\n0.5 G\n0 1 0 rg\n0 1 0 RG\n0 G\n0 g\n"},
        {"black in another space is another colour, and gray black after it too",
         [](PDF *q)
         {
             PDF_setcolor(q, "fill", "rgb", 0, 0, 0, 0);
             // The comparison includes the colour space: the components are still 0, yet
             // DeviceCMYK after DeviceRGB is a change and is written. The repeat after it is
             // dropped.
             PDF_setcolor(q, "fill", "cmyk", 0, 0, 0, 0);
             PDF_setcolor(q, "fill", "cmyk", 0, 0, 0, 0);
             // Gray 0 is what the page started with, but what counts is the colour in effect,
             // which is now CMYK, so "0 g" is written.
             PDF_setcolor(q, "fill", "gray", 0, 0, 0, 0);
         },
         "0 0 0 rg\n0 0 0 0 k\n0 g\n"},
        {"values that differ in the last component only",
         [](PDF *q)
         {
             PDF_setcolor(q, "fill", "cmyk", 0, 0, 0, 1);
             // Differs from the call before in c4 alone, as the second RGB call below does in c3.
             // A comparison that stopped one component short would drop these operators.
             PDF_setcolor(q, "fill", "cmyk", 0, 0, 0, 0.5);
             PDF_setcolor(q, "fill", "rgb", 0, 0, 0.5, 0);
             PDF_setcolor(q, "fill", "rgb", 0, 0, 0.25, 0);
         },
         "0 0 0 1 k\n0 0 0 0.5 k\n0 0 0.5 rg\n0 0 0.25 rg\n"},
        {"a fill colour is not the stroke colour",
         [](PDF *q)
         {
             PDF_setcolor(q, "fill", "rgb", 1, 0, 0, 0);
             // The stroke is still the initial black, so red is written for it although the fill
             // is red already; only the repeat is dropped.
             PDF_setcolor(q, "stroke", "rgb", 1, 0, 0, 0);
             PDF_setcolor(q, "stroke", "rgb", 1, 0, 0, 0);
         },
         "1 0 0 rg\n1 0 0 RG\n"},
        {"fillstroke writes the target that differs",
         [](PDF *q)
         {
             PDF_setcolor(q, "fill", "rgb", 1, 0, 0, 0);
             // The fill is red already, so only RG is written.
             PDF_setcolor(q, "fillstroke", "rgb", 1, 0, 0, 0);
             PDF_setcolor(q, "stroke", "gray", 0.5, 0, 0, 0);
             // The mirror case: the stroke is already gray 0.5 from the call before, the fill is
             // still red, so only g is written.
             PDF_setcolor(q, "fillstroke", "gray", 0.5, 0, 0, 0);
         },
         "1 0 0 rg\n1 0 0 RG\n0.5 G\n0.5 g\n"},
        {"a colour set inside a save level is gone after the restore",
         [](PDF *q)
         {
             PDF_setcolor(q, "fill", "rgb", 1, 0, 0, 0);
             PDF_save(q);
             // The save level starts with the colour in effect outside it, so red again writes
             // nothing after the q.
             PDF_setcolor(q, "fill", "rgb", 1, 0, 0, 0);
             PDF_setcolor(q, "fill", "rgb", 0, 0, 1, 0);
             PDF_restore(q);
             // The restore has brought red back, so this call writes nothing; the blue after it
             // must be written once more, because the first blue ended with the save level.
             PDF_setcolor(q, "fill", "rgb", 1, 0, 0, 0);
             PDF_setcolor(q, "fill", "rgb", 0, 0, 1, 0);
         },
         "1 0 0 rg\nq\n0 0 1 rg\nQ\n0 0 1 rg\n"},
    };
    for (const OperatorCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string path = DrawPage("operators", [&] { c.calls(p); });
        EXPECT_EQ(c.content, vtest::PageContent(path));
    }
}

TEST_F(ColorTest, ColourSetInDocumentScopeWritesNothingAndStaysThere)
{
    // DrawPage is not used here, because the colour has to be set between the start of the
    // document and the start of the page.
    std::string path = Path("docscope.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
    // a page has a colour state of its own, starting black
    PDF_begin_page_ext(p, 595, 842, "");
    // The same red as in document scope. It has to be written, because the page does not inherit
    // that colour; if it did, this call would count as a repeat and the page would stay without an
    // operator.
    PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    // Exactly one operator: the red from document scope leaves no trace of its own on the page.
    EXPECT_EQ("1 0 0 rg\n", vtest::PageContent(path));
}

// Like OperatorCase, but with the error expected instead of the content. Each row has a message,
// so unlike in PatternErrors the text is compared without a null check.
struct ErrorCase
{
    const char *what;
    std::function<void(PDF *)> calls;
    int errnum;
    const char *msg;
    // Handed to PageErrnum as its last argument; the rows below all leave it empty.
    const char *docopts;
};

TEST_F(ColorTest, BadColoursRaiseTheirNumberedErrors)
{
    // Comparisons with NaN are false, so it would slip through a plain range check and needs a
    // test of its own. The lambdas that use it capture by reference, which is fine as they run
    // before this function returns.
    const double nan = NAN;
    // The upper limit has a small tolerance, the lower one has none: gray 1.00001 is accepted in
    // the operator table, 1.0001 is above 1.000015 and refused, and -0.0001 is refused as well. A
    // spot handle arrives as a double, so NaN and 1e300 must be rejected before a conversion to
    // int, which would be undefined for them.
    const ErrorCase cases[] = {
        {"unknown selector", [](PDF *q) { PDF_setcolor(q, "fil", "rgb", 0, 0, 0, 0); }, 1110,
         "String parameter 'fstype' has bad value 'fil'", ""},
        {"empty selector", [](PDF *q) { PDF_setcolor(q, "", "rgb", 0, 0, 0, 0); }, 1100,
         "Parameter 'fstype' is empty", ""},
        {"empty colour space", [](PDF *q) { PDF_setcolor(q, "fill", nullptr, 0, 0, 0, 0); }, 1100,
         "Parameter 'colorspace' is empty", ""},
        {"unknown colour space", [](PDF *q) { PDF_setcolor(q, "fill", "foo", 0, 0, 0, 0); }, 1110,
         "String parameter 'colorspace' has bad value 'foo'", ""},
        {"bad hex digit", [](PDF *q) { PDF_setcolor(q, "fill", "#12345G", 0, 0, 0, 0); }, 1110,
         "String parameter 'colorspace' has bad value '#12345G'", ""},
        {"gray above 1.000015", [](PDF *q) { PDF_setcolor(q, "fill", "gray", 1.0001, 0, 0, 0); },
         1109, "Floating point parameter 'c1' has bad value 1.000100000000000 (maximum 1.000015)", ""},
        {"negative gray", [](PDF *q) { PDF_setcolor(q, "fill", "gray", -0.0001, 0, 0, 0); }, 1107,
         "Floating point parameter 'c1' has bad value -0.000100000000000 (minimum 0.000000)", ""},
        {"rgb blue not a number", [&](PDF *q) { PDF_setcolor(q, "fill", "rgb", 0, 0, nan, 0); },
         1111, "Floating point parameter 'c3' has bad value (not a number)", ""},
        {"cmyk black out of range", [](PDF *q) { PDF_setcolor(q, "fill", "cmyk", 0, 0, 0, 2); },
         1109, "Floating point parameter 'c4' has bad value 2.000000000000000 (maximum 1.000015)", ""},
        {"L* above 100", [](PDF *q) { PDF_setcolor(q, "fill", "lab", 101, 0, 0, 0); }, 1109,
         "Floating point parameter 'c1' has bad value 101.000000000000000 (maximum 100.000000)", ""},
        {"spotname at the setter", [](PDF *q) { PDF_setcolor(q, "fill", "spotname", 0, 0, 0, 0); },
         1438, "Option 'spotname' not supported in this configuration (this build or object takes no such option or value: leave it out)", ""},
        {"ICC-based gray without slot",
         [](PDF *q) { PDF_setcolor(q, "fill", "iccbasedgray", 0.5, 0, 0, 0); }, 2324,
         "No ICCBasedGray color space set", ""},
        {"ICC-based CMYK without slot",
         [](PDF *q) { PDF_setcolor(q, "stroke", "iccbasedcmyk", 0, 0, 0, 0); }, 2324,
         "No ICCBasedCMYK color space set", ""},
        {"spot handle of a device colour space",
         [](PDF *q) { PDF_setcolor(q, "fill", "spot", 0, 0.5, 0, 0); }, 1118,
         "Handle parameter or option of type 'color' has bad value 0", ""},
        {"spot handle of a Lab colour space",
         [](PDF *q)
         {
             // Puts the Lab space into slot 3, so the handle in the next call names a colour space
             // that exists but is not a spot colour.
             PDF_setcolor(q, "fill", "lab", 50, 0, 0, 0);
             PDF_setcolor(q, "fill", "spot", 3, 0.5, 0, 0);
         },
         1118, "Handle parameter or option of type 'color' has bad value 3", ""},
        {"spot handle not a number",
         [&](PDF *q) { PDF_setcolor(q, "fill", "spot", nan, 0.5, 0, 0); }, 1118,
         "Handle parameter or option of type 'color' has bad value nan", ""},
        {"spot handle beyond int range",
         [](PDF *q) { PDF_setcolor(q, "fill", "spot", 1e300, 0.5, 0, 0); }, 1118,
         "Handle parameter or option of type 'color' has bad value 1e+300", ""},
        {"spot tint out of range",
         [](PDF *q)
         {
             int h = PDF_makespotcolor(q, "Tint", 0);
             // The tint is c2, since c1 holds the handle; that is why the message names c2.
             PDF_setcolor(q, "fill", "spot", h, 1.5, 0, 0);
         },
         1109, "Floating point parameter 'c2' has bad value 1.500000000000000 (maximum 1.000015)", ""},
        {"no pattern exists", [](PDF *q) { PDF_setcolor(q, "fill", "pattern", 0, 0, 0, 0); },
         1118, "Handle parameter or option of type 'pattern' has bad value 0", ""},
        {"empty spot name", [](PDF *q) { PDF_makespotcolor(q, "", 0); }, 1100,
         "Parameter 'spotname' is empty", ""},
        {"blank spot name", [](PDF *q) { PDF_makespotcolor(q, " \t ", 0); }, 1100,
         "Parameter 'spotname' is empty", ""},
        {"spot colour over a spot colour",
         [](PDF *q)
         {
             PDF_setcolor(q, "fill", "rgb", 1, 0, 0, 0);
             int h = PDF_makespotcolor(q, "First", 0);
             // Makes the first spot colour the current fill. The second PDF_makespotcolor would
             // take that as its alternate, and a Separation cannot be based on another one.
             PDF_setcolor(q, "fill", "spot", h, 1, 0, 0);
             PDF_makespotcolor(q, "Second", 0);
         },
         2300, "Spot color can not be based on a Pattern, Indexed, or Separation color space", ""},
        // PDF/X documents cannot be begun yet: the level is set on the object directly
        {"PDF/X without output intent",
         [](PDF *q)
         {
             // With a PDF/X level set and no output intent loaded, even a CMYK value within its
             // range is refused, so 2716 does not depend on the components.
             q->pdfx = 3;
             PDF_setcolor(q, "fill", "cmyk", 0, 0, 0, 1);
         },
         2716, "No output intent specified for PDF/X (load one with PDF_load_iccprofile and usage=outputintent before the first page)", ""},
        {"PANTONE in PDF/X-1a",
         [](PDF *q)
         {
             q->pdfx = 1;
             // The error comes when the spot colour is made, before any call paints with it.
             PDF_makespotcolor(q, "PANTONE 185 C", 0);
         },
         2798, "PANTONE(R) spot colors not supported for PDF/X-1a", ""},
    };
    for (const ErrorCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string msg;
        // The calls get the fixture's p as their q. PageErrnum fills msg, which the next line
        // compares in full.
        EXPECT_EQ(c.errnum, PageErrnum([&] { c.calls(p); }, &msg, c.docopts));
        EXPECT_EQ(c.msg, msg);
    }
}

// A glyph description writes every colour it is given, even the one in effect.
TEST_F(ColorTest, ColorizedGlyphWritesEveryColour)
{
    std::string path = Path("glyphcolour.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    // The matrix scales 1000 glyph units to one unit of font size, so the glyph's width of 500
    // becomes 5 points at the size of 10 used below.
    PDF_begin_font(p, "Dot", 0, 0.001, 0, 0, 0.001, 0, 0, "colorized");
    PDF_begin_glyph_ext(p, 'x', "code=120 width=500");
    // Both calls set black, the colour a page would start with. On a page neither would write
    // anything; in the glyph each must leave its "0 g".
    PDF_setcolor(p, "fill", "gray", 0, 0, 0, 0);
    PDF_setcolor(p, "fill", "gray", 0, 0, 0, 0);
    PDF_rect(p, 0, 0, 500, 500);
    PDF_fill(p);
    PDF_end_glyph(p);
    PDF_end_font(p);
    PDF_begin_page_ext(p, 200, 100, "");
    // With the builtin encoding the text byte selects the glyph by its code: "x" is 120, the code
    // given when the glyph was begun.
    PDF_setfont(p, PDF_load_font(p, "Dot", 0, "builtin", ""), 10);
    PDF_show_xy(p, "x", 10, 10);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    // QdfText is searched for both "0 g" lines directly in front of the rectangle. The leading
    // newline allows for the operator before them, as a Type 3 glyph description has to open with
    // its width.
    EXPECT_NE(std::string::npos, vtest::QdfText(path).find("\n0 g\n0 g\n0 0 500 500 re\n"))
        << vtest::QdfText(path);
}

TEST_F(ColorTest, ColourOutsideAPageIsRefusedByScope)
{
    std::string msg;
    // No document has been begun yet, so the public call must stop at the scope check; the message
    // has to name the scope, 'object'.
    EXPECT_EQ(2100, Errnum([&] { PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0); }, &msg));
    EXPECT_NE(std::string::npos, msg.find("object")) << msg;
    // inside, before any document: no colour state to compare with, the values are checked
    auto gray2 = [&] { pdf_setcolor_internal(p, pdf_fill, color_gray, 2, 0, 0, 0, 0, nullptr); };
    // Calls the internal function directly and so goes past the scope check. The value 2 must
    // still be refused by the range check, with no page state to look at.
    EXPECT_EQ(1109, Errnum(gray2, &msg));
    EXPECT_EQ("Floating point parameter 'c1' has bad value 2.000000000000000 (maximum 1.000015)",
              msg);
}

} // namespace

namespace
{
using vtest::ColorTest;

// Without an output intent a PDF/A page starts in Lab black, written where the page's colour
// state (DeviceGray black) differs from it. PDF/A documents cannot be begun yet: the level is
// set on the object for the page start only.
TEST_F(ColorTest, PdfaPageStartsInLabBlack)
{
    std::string path = Path("pdfa.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    // Set after PDF_begin_document and taken back right after the page start, so the level is seen
    // by PDF_begin_page_ext alone and the remaining calls run as for a plain document.
    p->pdfa = 1;
    PDF_begin_page_ext(p, 595, 842, "");
    p->pdfa = 0;
    // already in effect: nothing more
    PDF_setcolor(p, "fill", "lab", 0, 0, 0, 0);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    // Both targets are written at the page start, stroke first, through the Lab space in slot 3.
    // The fill set on the page equals this black, so a second "/C3 cs" line would mean that the
    // page start had not updated the colour state.
    EXPECT_EQ("/C3 CS 0 0 0 SCN\n/C3 cs 0 0 0 scn\n", vtest::PageContent(path));
}
} // namespace
