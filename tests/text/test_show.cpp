// The show family: exact content streams of show, show_xy, continue_text, xshow with the text
// options that change them, the errors with their texts, stringwidth, and text read back by
// poppler.
#include "text_test_util.h"

#include <cmath>
#include <vector>

#include "text/pdf_text.h"

using vtest::TextTest;

namespace
{

// One page of calls and what they must write. The comparison is byte for byte, so operator order,
// number formatting and every line break in `content` count.
struct ContentCase
{
    // Given to SCOPED_TRACE, so a mismatch says which row failed.
    const char *name;
    std::function<void(PDF *, int)> body; // gets the Helvetica handle
    const char *content;                  // the whole content stream
    // Handed to Content as page options; empty leaves the page's y axis running up.
    const char *pageopts;
};

// Every row starts with kerning off unless it asks for it, so that only the row's own option
// decides between Tj and TJ.
const ContentCase kContentCases[] = {
    {"first text: BT, Tf with its leading, Td, Tj",
     [](PDF *p, int f)
     {
         // setfont alone also sets the leading to the font size, which is why 12 TL follows the Tf
         // of size 12.
         PDF_setfont(p, f, 12);
         PDF_show_xy(p, "Hello", 50, 700);
     },
     "BT\n/F0 12 Tf\n12 TL\n50 700 Td\n(Hello)Tj\nET\n", ""},
    {"a second show follows without Tf or Td",
     [](PDF *p, int f)
     {
         PDF_set_text_option(p, "kerning=false");
         PDF_setfont(p, f, 12);
         PDF_show_xy(p, "Hello", 50, 700);
         // No Td is expected: showing "Hello" already left the viewer's text position at its end,
         // where " World" has to start.
         PDF_show(p, " World");
     },
     "BT\n/F0 12 Tf\n12 TL\n50 700 Td\n(Hello)Tj\n( World)Tj\nET\n", ""},
    {"set_text_pos moves relative to the line origin, not to the end of the text",
     [](PDF *p, int f)
     {
         PDF_set_text_option(p, "kerning=false");
         PDF_setfont(p, f, 10);
         PDF_show_xy(p, "abc", 50, 700);
         // The string "abc" ends at 50 + 5.56 + 5.56 + 5 = 66.12, but Td counts from the start of
         // the line, so the move is 60 - 50 = 10 and 680 - 700 = -20.
         PDF_set_text_pos(p, 60, 680);
         PDF_show(p, "d");
     },
     "BT\n/F0 10 Tf\n10 TL\n50 700 Td\n(abc)Tj\n10 -20 Td\n(d)Tj\nET\n", ""},
    {"continue_text moves down one leading with the next-line operator",
     [](PDF *p, int f)
     {
         PDF_set_text_option(p, "kerning=false");
         PDF_setfont(p, f, 12);
         PDF_set_text_pos(p, 100, 700);
         PDF_show(p, "one");
         // The ' operator moves down by TL and shows its string in one step, so the lines stand at
         // 700, 688 and 676 with no further Td.
         PDF_continue_text(p, "two");
         PDF_continue_text(p, "three");
     },
     "BT\n/F0 12 Tf\n12 TL\n100 700 Td\n(one)Tj\n(two)'\n(three)'\nET\n", ""},
    {"kerning writes the negated kerning value inside TJ",
     [](PDF *p, int f)
     {
         // TJ subtracts its numbers in thousandths of the font size: 70 at size 10 draws the V 0.7
         // units closer to the A.
         PDF_set_text_option(p, "kerning=true");
         PDF_setfont(p, f, 10);
         PDF_show_xy(p, "AV", 50, 700);
     },
     "BT\n/F0 10 Tf\n10 TL\n50 700 Td\n[(A)70(V)]TJ\nET\n", ""},
    {"word spacing is an adjustment after each space, never Tw",
     [](PDF *p, int f)
     {
         // 2 units at size 10 are 200 thousandths. The sign is negative because TJ subtracts, and
         // a negative number widens the gap.
         PDF_set_text_option(p, "kerning=false wordspacing=2");
         PDF_setfont(p, f, 10);
         PDF_show_xy(p, "a b c", 50, 700);
     },
     "BT\n/F0 10 Tf\n10 TL\n50 700 Td\n[(a )-200(b )-200(c)]TJ\nET\n", ""},
    {"a trailing space carries its word spacing, so a following string starts where measured",
     [](PDF *p, int f)
     {
         PDF_set_text_option(p, "kerning=false wordspacing=2");
         PDF_setfont(p, f, 10);
         // The -200 has to be written although no glyph follows it in this string: the next show
         // gets no Td and relies on the viewer's position already including the 2 units.
         PDF_show_xy(p, "a ", 50, 700);
         PDF_show(p, "b");
     },
     "BT\n/F0 10 Tf\n10 TL\n50 700 Td\n[(a )-200]TJ\n(b)Tj\nET\n", ""},
    {"charspacing, horizscaling and textrise as Tc, Tz and Ts",
     [](PDF *p, int f)
     {
         PDF_set_text_option(p, "kerning=false charspacing=1.5 horizscaling=80 textrise=3");
         PDF_setfont(p, f, 10);
         PDF_show_xy(p, "x", 50, 700);
     },
     "BT\n/F0 10 Tf\n1.5 Tc\n10 TL\n80 Tz\n3 Ts\n50 700 Td\n(x)Tj\nET\n", ""},
    {"outlined text gets the automatic stroke width, restored afterwards",
     [](PDF *p, int f)
     {
         PDF_set_text_option(p, "kerning=false");
         PDF_setfont(p, f, 20);
         // Mode 1 strokes the outlines. The width 0.6 is 3 percent of the size 20; it is set
         // before BT, and 1 w puts the old width back before ET.
         PDF_set_value(p, "textrendering", 1);
         PDF_show_xy(p, "O", 50, 700);
     },
     "0.6 w\nBT\n/F0 20 Tf\n1 Tr\n20 TL\n50 700 Td\n(O)Tj\n1 w\nET\n", ""},
    {"fakebold strokes a smaller size with extra spacing",
     [](PDF *p, int f)
     {
         // Half the stroke falls outside the outline, so the glyph is set smaller: 9.6 plus the
         // 0.4 stroke gives 10 again, and 0.4 Tc makes up for the narrower advance. TL stays at
         // the nominal 10, and q/Q keeps the line width from leaking out.
         PDF_set_text_option(p, "kerning=false fakebold=true");
         PDF_setfont(p, f, 10);
         PDF_show_xy(p, "B", 50, 700);
     },
     "q\n0.4 w\nBT\n/F0 9.6 Tf\n2 Tr\n0.4 Tc\n10 TL\n50 700 Td\n(B)Tj\nET\nQ\n", ""},
    {"after stroke-style bold the next line starts one leading lower",
     [](PDF *p, int f)
     {
         PDF_set_text_option(p, "kerning=false fakebold=true");
         PDF_setfont(p, f, 10);
         PDF_show_xy(p, "B", 50, 700);
         PDF_set_text_option(p, "fakebold=false");
         // The bold text closed its text object, and a new BT starts from the origin again. The
         // next-line operator would have no line to count from, so the position is written in
         // full: 700 - 10 = 690.
         PDF_continue_text(p, "n");
     },
     "q\n0.4 w\nBT\n/F0 9.6 Tf\n2 Tr\n0.4 Tc\n10 TL\n50 700 Td\n(B)Tj\nET\nQ\n"
     "BT\n/F0 10 Tf\n0 Tr\n0 Tc\n10 TL\n50 690 Td\n(n)Tj\nET\n",
     ""},
    {"the fill colour of the text options comes before the text",
     [](PDF *p, int f)
     {
         PDF_set_text_option(p, "kerning=false fillcolor={rgb 1 0 0}");
         PDF_setfont(p, f, 10);
         PDF_show_xy(p, "r", 50, 700);
     },
     "1 0 0 rg\nBT\n/F0 10 Tf\n10 TL\n50 700 Td\n(r)Tj\nET\n", ""},
    {"simulated bold strokes with the fill colour",
     [](PDF *p, int f)
     {
         // Mode 2 fills and strokes, so the stroke colour must equal the fill colour or the letter
         // would get a rim. RG stands inside q/Q and so ends with the bold text, while rg stays in
         // force.
         PDF_set_text_option(p, "kerning=false fakebold=true fillcolor={rgb 1 0 0}");
         PDF_setfont(p, f, 10);
         PDF_show_xy(p, "R", 50, 700);
     },
     "1 0 0 rg\nq\n1 0 0 RG\n0.4 w\nBT\n/F0 9.6 Tf\n2 Tr\n0.4 Tc\n10 TL\n50 700 Td\n(R)Tj\nET\nQ\n",
     ""},
    {"a graphics state of the text options is applied at once",
     [](PDF *p, int f)
     {
         int gs = PDF_create_gstate(p, "opacityfill=0.5");
         char opts[64];
         snprintf(opts, sizeof opts, "kerning=false gstate=%d", gs);
         PDF_setfont(p, f, 10);
         // setfont was called earlier, yet gs comes first in the stream: the font is written only
         // when text is shown, the graphics state as soon as the option is set.
         PDF_set_text_option(p, opts);
         PDF_show_xy(p, "g", 50, 700);
     },
     "/GS0 gs\nBT\n/F0 10 Tf\n10 TL\n50 700 Td\n(g)Tj\nET\n", ""},
    {"an italic angle slants every text with its own Tm",
     [](PDF *p, int f)
     {
         // The third Tm number is tan(15°) = 0.2679. Tm sets an absolute matrix, so the second
         // string needs its own start: 50 plus the 2.22 the "i" advances.
         PDF_set_text_option(p, "kerning=false italicangle=-15");
         PDF_setfont(p, f, 10);
         PDF_show_xy(p, "i", 50, 700);
         PDF_show(p, "j");
     },
     "BT\n/F0 10 Tf\n10 TL\n1 0 0.2679 1 50 700 Tm\n(i)Tj\n1 0 0.2679 1 52.22 700 Tm\n(j)Tj\nET\n",
     ""},
    {"top-down coordinates write the size and the scaling negative",
     [](PDF *p, int f)
     {
         // The cm matrix flips the page, which would turn glyphs upside down. The negative size
         // turns them upright but also mirrors them sideways, and -100 Tz undoes that. With a
         // negative TL the next line still lies further down the page.
         PDF_set_text_option(p, "kerning=false");
         PDF_setfont(p, f, 12);
         PDF_show_xy(p, "t", 50, 100);
     },
     "1 0 0 -1 0 842 cm\nBT\n/F0 -12 Tf\n-12 TL\n-100 Tz\n50 100 Td\n(t)Tj\nET\n", "topdown=true"},
};

} // namespace

// Runs each row on a page of its own and compares the whole stream.
TEST_F(TextTest, ContentStreams)
{
    for (const ContentCase &c : kContentCases)
    {
        SCOPED_TRACE(c.name);
        // The lambda reads the members p and font when Content runs it, so each row works on the
        // object made at the end of the previous round.
        std::string content = Content([&] { c.body(p, font); }, "", c.pageopts);
        EXPECT_EQ(c.content, content);
        // A new object per row keeps options such as fakebold from reaching the next one, and lets
        // each row expect its font under the name /F0.
        PDF_delete(p);
        p = env.New();
    }
}

namespace
{

// Calls that must raise, with the error number and the complete message, including the way the
// offending value is printed.
struct ErrorCase
{
    const char *name;
    std::function<void(PDF *, int)> body;
    int errnum;
    const char *msg;
};

// One byte over the limit of 32763. It lives at namespace scope so that the row's body holds no
// string object when the error is raised.
const std::string kLongText(32764, 'x');

// 20000 bytes pass the length check on the input, but at two bytes per glyph they become a code
// string of 40000, so the second limit is the one that raises.
const std::string kWideText(20000, 'a');

// The row for a bad font handle passes f + 7 and expects 7 in the message, so it relies on the
// fixture's font having handle 0.
const ErrorCase kErrorCases[] = {
    {"a code string of two bytes per glyph over the limit",
     [](PDF *p, int)
     {
         // The encoding loaded next is a predefined CMap, which is looked up in this directory.
         PDF_set_option(p, "SearchPath={/usr/share/poppler/cMap}");
         int song = PDF_load_font(p, "STSong-Light", 0, "UniGB-UCS2-H", "");
         PDF_setfont(p, song, 10);
         PDF_set_text_option(p, "textformat=utf8");
         PDF_show(p, kWideText.c_str());
     },
     2234, "Text with 40000 bytes too long (max. 32763)"},
    {"show without a font", [](PDF *p, int) { PDF_show(p, "a"); }, 2238,
     "No font set for text (give option 'font', or 'fontname' with 'encoding')"},
    {"continue_text without a font", [](PDF *p, int) { PDF_continue_text(p, ""); }, 2238,
     "No font set for text (give option 'font', or 'fontname' with 'encoding')"},
    {"xshow without a font",
     [](PDF *p, int)
     {
         const double adv[1] = {5};
         PDF_xshow(p, "a", 1, adv);
     },
     2238, "No font set for text (give option 'font', or 'fontname' with 'encoding')"},
    {"a font from the text options without a size",
     [](PDF *p, int f)
     {
         char opts[32];
         snprintf(opts, sizeof opts, "font=%d", f);
         PDF_set_text_option(p, opts);
         PDF_show(p, "a");
     },
     2237, "Font size not specified for text (give option 'fontsize')"},
    {"a character the font lacks under glyphcheck=error",
     [](PDF *p, int f)
     {
         PDF_setfont(p, f, 10);
         PDF_set_text_option(p, "textformat=utf8 glyphcheck=error");
         // The three bytes after the "a" are U+4E2D in UTF-8; Helvetica has the "a", so the
         // message names the second character.
         PDF_show(p, "a\xe4\xb8\xad");
     },
     2590, "Glyph for Unicode value U+4E2D not found in font 'Helvetica'"},
    {"text one byte over the limit",
     [](PDF *p, int f)
     {
         PDF_setfont(p, f, 10);
         PDF_show(p, kLongText.c_str());
     },
     1117, "String length has bad value 32764 (minimum 0, maximum 32763)"},
    {"negative length",
     [](PDF *p, int f)
     {
         PDF_setfont(p, f, 10);
         PDF_show2(p, "abc", -1);
     },
     1117, "String length has bad value -1 (minimum 0, maximum 32763)"},
    {"rendering mode 8", [](PDF *p, int) { PDF_set_value(p, "textrendering", 8); }, 1106,
     "Integer parameter 'textrendering' has bad value 8"},
    {"rendering mode -1", [](PDF *p, int) { PDF_set_value(p, "textrendering", -1); }, 1106,
     "Integer parameter 'textrendering' has bad value -1"},
    {"italic angle 90", [](PDF *p, int) { PDF_set_value(p, "italicangle", 90); }, 1109,
     "Floating point parameter 'italicangle' has bad value 90.000000000000000 (maximum 89.999999)"},
    {"italic angle -90", [](PDF *p, int) { PDF_set_value(p, "italicangle", -90); }, 1107,
     "Floating point parameter 'italicangle' has bad value -90.000000000000000 (minimum "
     "-89.999999)"},
    {"font size 0", [](PDF *p, int f) { PDF_setfont(p, f, 0); }, 1101,
     "Floating point parameter 'fontsize' has bad value 0.000000000000000 (too close to 0)"},
    {"font size below what the writer gives (0.0001 would be written)",
     [](PDF *p, int f) { PDF_setfont(p, f, 1e-5); }, 1101,
     "Floating point parameter 'fontsize' has bad value 0.000010000000000 (too close to 0)"},
    {"text option font size that would be written as 0",
     [](PDF *p, int f)
     {
         // 1e-300 is not zero, but the message prints 15 decimals and therefore shows it as 0.
         char opts[64];
         snprintf(opts, sizeof opts, "font=%d fontsize=1e-300", f);
         PDF_set_text_option(p, opts);
     },
     1101, "Floating point parameter 'fontsize' has bad value 0.000000000000000 (too close to 0)"},
    {"text line font size that would be written as 0",
     [](PDF *p, int f)
     {
         // The same size given in the text line's own options must meet the same check.
         char opts[64];
         snprintf(opts, sizeof opts, "font=%d fontsize=1e-300", f);
         PDF_fit_textline(p, "a", 0, 10, 10, opts);
     },
     1101, "Floating point parameter 'fontsize' has bad value 0.000000000000000 (too close to 0)"},
    {"stringwidth with a size below what the writer gives",
     [](PDF *p, int f) { PDF_stringwidth(p, "a", f, -5e-5); }, 1101,
     "Floating point parameter 'fontsize' has bad value -0.000050000000000 (too close to 0)"},
    {"horizontal scaling 0", [](PDF *p, int) { PDF_set_value(p, "horizscaling", 0); }, 1101,
     "Floating point parameter 'horizscaling' has bad value 0.000000000000000 (too close to 0)"},
    {"bad font handle", [](PDF *p, int f) { PDF_setfont(p, f + 7, 10); }, 1118,
     "Handle parameter or option of type 'font' has bad value 7"},
    {"stringwidth with font size 0", [](PDF *p, int f) { PDF_stringwidth(p, "a", f, 0); }, 1101,
     "Floating point parameter 'fontsize' has bad value 0.000000000000000 (too close to 0)"},
    {"text position not a number", [](PDF *p, int) { PDF_set_text_pos(p, NAN, 0); }, 1111,
     "Floating point parameter 'x' has bad value (not a number)"},
    {"text position out of range", [](PDF *p, int) { PDF_set_text_pos(p, 0, 2e18); }, 1113,
     "Number parameter 'y' has bad value '2000000000000000000.000000000000000' (maybe not "
     "initialized)"},
    {"font size keyword for a metric the font lacks",
     [](PDF *p, int)
     {
         int z = PDF_load_font(p, "ZapfDingbats", 0, "builtin", "");
         // no string object may live across the raise
         char opts[64];
         // The keyword asks for a size at which the x-height is 10, which has to be worked out
         // from the font's x-height; this symbol font gives 0 for it.
         snprintf(opts, sizeof opts, "font=%d fontsize={xheight 10}", z);
         PDF_set_text_option(p, opts);
     },
     1107, "Floating point parameter 'xheight' has bad value 0 (minimum 1)"},
};

} // namespace

TEST_F(TextTest, Errors)
{
    for (const ErrorCase &c : kErrorCases)
    {
        SCOPED_TRACE(c.name);
        std::string msg;
        EXPECT_EQ(c.errnum, PageErr([&] { c.body(p, font); }, &msg));
        EXPECT_EQ(c.msg, msg);
        // After an exception the object can't go on being used for output, so it is deleted and
        // the next row gets a new one.
        PDF_delete(p);
        p = env.New();
    }
}

TEST_F(TextTest, EmptyTexts)
{
    // an empty show needs no font and moves nothing; an empty continue_text moves one line
    std::string content = Content(
        [&]
        {
            // With no font set, a non-empty string here would raise error 2238.
            PDF_show(p, "");
            PDF_show_xy(p, "", 10, 20);
            PDF_set_text_option(p, "kerning=false");
            PDF_setfont(p, font, 10);
            PDF_set_text_pos(p, 100, 700);
            PDF_show(p, "");
            // Still 700: the empty show after set_text_pos changed neither coordinate.
            EXPECT_EQ(700, PDF_get_value(p, "texty", 0));
            PDF_continue_text(p, "");
            EXPECT_EQ(100, PDF_get_value(p, "textx", 0));
            EXPECT_EQ(690, PDF_get_value(p, "texty", 0));
            PDF_continue_text(p, "z");
            EXPECT_EQ(680, PDF_get_value(p, "texty", 0));
        });
    // Nothing is written for the position 700, since no text was shown there. The empty
    // continue_text moves to 690 and leaves ()Tj, so the first Td already says 690, and "z"
    // follows one leading lower at 680.
    EXPECT_EQ("BT\n/F0 10 Tf\n10 TL\n100 690 Td\n()Tj\n(z)'\nET\n", content);
}

TEST_F(TextTest, Stringwidth)
{
    Content(
        [&]
        {
            // The current font and size differ from the measured ones on purpose: Courier at 30
            // would give 90 for "Hello", so a width taken from the text state would show up.
            int courier = PDF_load_font(p, "Courier", 0, "winansi", "");
            PDF_setfont(p, courier, 30);
            EXPECT_NEAR(22.78, PDF_stringwidth(p, "Hello", font, 10), 1e-9);
            // Only the first 5 bytes count, so the exclamation marks add nothing.
            EXPECT_NEAR(22.78, PDF_stringwidth2(p, "Hello!!", 5, font, 10), 1e-9);
            // an empty text is 0 before the font is looked at
            EXPECT_EQ(0, PDF_stringwidth(p, "", 1234, 10));
            // the current spacing and scaling apply
            PDF_set_text_option(p, "charspacing=1 horizscaling=50");
            // Each of the 5 glyphs gets 1 unit before the scaling is applied: 27.78 * 0.5 = 13.89.
            EXPECT_NEAR((22.78 + 5) * 0.5, PDF_stringwidth(p, "Hello", font, 10), 1e-9);
            // and the current text state is untouched
            EXPECT_EQ(30, PDF_get_value(p, "fontsize", 0));
            EXPECT_EQ(courier, (int)PDF_get_value(p, "font", 0));
        });
}

TEST_F(TextTest, XshowPlacesEachGlyphAtItsAdvance)
{
    std::string content = Content(
        [&]
        {
            PDF_set_text_option(p, "kerning=false");
            PDF_setfont(p, font, 10);
            const double adv[3] = {20, 30, 40};
            PDF_set_text_pos(p, 50, 700);
            PDF_xshow(p, "abc", 3, adv);
            // The given advances replace the glyph widths: 50 + 20 + 30 + 40 = 140. The adjustment
            // after the last glyph is part of this, so following text starts at 140 too.
            EXPECT_NEAR(140, PDF_get_value(p, "textx", 0), 1e-9);
        });
    // a advances 5.56, so 20 needs -1444 thousandths more; b 5.56 -> 30; c 5 -> 40
    EXPECT_EQ("BT\n/F0 10 Tf\n10 TL\n50 700 Td\n[(a)-1444(b)-2444(c)-3500]TJ\nET\n", content);
}

TEST_F(TextTest, XshowReadsOneValuePerByteAtMost)
{
    // two glyphs from four bytes of UTF-16: the length and the glyph count differ, and the
    // list is read for the glyphs only
    std::vector<std::string> warnings;
    std::string content = Content(
        [&]
        {
            PDF_set_text_option(p, "kerning=false textformat=utf16be");
            PDF_setfont(p, font, 10);
            // Exactly two values, one per glyph; reading four, one per byte, would run past the
            // end of the vector.
            std::vector<double> adv = {10, 10};
            PDF_set_text_pos(p, 50, 700);
            // The string contains zero bytes, so its length of 4 bytes must be passed explicitly.
            PDF_xshow(p, "\0a\0b", 4, adv.data());
            EXPECT_NEAR(70, PDF_get_value(p, "textx", 0), 1e-9);
        });
    // Each glyph advances 5.56 by itself; reaching 10 takes 4.44 more, which is -444 thousandths
    // at size 10.
    EXPECT_NE(std::string::npos, content.find("(a)-444(b)-444]TJ")) << content;
}

// Measuring needs an open document but no page: it is tried before the first page and again
// between the last page and the end of the document.
TEST_F(TextTest, StringwidthOutsidePages)
{
    std::string path = TestPath();
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    int helv = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    EXPECT_NEAR(22.78, PDF_stringwidth(p, "Hello", helv, 10), 1e-9);
    PDF_begin_page_ext(p, 595, 842, "");
    PDF_end_page_ext(p, "");
    // Half the size used before the page gives half the width.
    EXPECT_NEAR(11.39, PDF_stringwidth(p, "Hello", helv, 5), 1e-9);
    PDF_end_document(p, "");
    // Measuring outside a page must not disturb the output, so the finished file also has to pass
    // qpdf's check.
    EXPECT_QPDF_OK(path);
}
