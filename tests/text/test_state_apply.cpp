// Text options applied by text calls: the text state and colour operators each call writes,
// with values given again, pending from an earlier option, undone by a restore, or in
// effect already.
#include "text_test_util.h"

#include <functional>
#include <string>

#include "../color/color_test_util.h"

using vtest::TextTest;

namespace
{

// The option list of a text line in Helvetica at size 10, with `rest` after it.
std::string Line(int font, const std::string &rest)
{
    // The rest comes last so that it can override the defaults: with "fontsize=12" in it the line
    // is written with 12 Tf, although fontsize=10 stands before it.
    return "font=" + std::to_string(font) + " fontsize=10 kerning=false " + rest;
}

// One row of the table. The calls take the object and font as arguments, so the lambdas need no
// captures; ops is the exact sequence that StateOps must leave of the page content, in which the
// expected strings have no positioning or show operators.
struct ApplyCase
{
    const char *what;
    std::function<void(PDF *, int)> calls;
    const char *ops;
};

TEST_F(TextTest, TextCallsWriteTheStateThatChanged)
{
    const ApplyCase cases[] = {
        {"a value given again writes nothing, another value does",
         [](PDF *q, int f)
         {
             PDF_setfont(q, f, 10);
             PDF_set_text_option(q, "charspacing=1");
             PDF_show_xy(q, "a", 50, 700);
             // The value 1 is already in the content, so "b" adds no operator and the next one is
             // 2 Tc for "c".
             PDF_set_text_option(q, "charspacing=1");
             PDF_show(q, "b");
             PDF_set_text_option(q, "charspacing=2");
             PDF_show(q, "c");
         },
         "BT\n/F0 10 Tf\n1 Tc\n10 TL\n2 Tc\nET\n"},
        {"the same font and size, then another size",
         [](PDF *q, int f)
         {
             PDF_setfont(q, f, 10);
             PDF_show_xy(q, "a", 50, 700);
             // Same font and size, so no Tf and no TL. The later size 12 writes both, because a
             // new size also sets the leading.
             PDF_setfont(q, f, 10);
             PDF_show(q, "b");
             PDF_setfont(q, f, 12);
             PDF_show(q, "c");
         },
         "BT\n/F0 10 Tf\n10 TL\n/F0 12 Tf\n12 TL\nET\n"},
        {"a leading given twice", [](PDF *q, int f)
         {
             PDF_setfont(q, f, 10);
             PDF_show_xy(q, "a", 50, 700);
             PDF_set_text_option(q, "leading=14");
             PDF_continue_text(q, "b");
             // The 10 TL came with the font size; 14 TL is written for "b" and is still in effect
             // for "c".
             PDF_set_text_option(q, "leading=14");
             PDF_continue_text(q, "c");
         },
         "BT\n/F0 10 Tf\n10 TL\n14 TL\nET\n"},
        {"a value pending before a save is written after the restore",
         [](PDF *q, int f)
         {
             PDF_setfont(q, f, 10);
             PDF_set_text_option(q, "charspacing=1");
             // At this point 1 is set but not yet written, and neither are font and leading.
             // Inside the level 2 Tc is written; Q takes it back, so "b" still needs Tf, 1 Tc and
             // 10 TL.
             PDF_save(q);
             PDF_set_text_option(q, "charspacing=2");
             PDF_show_xy(q, "a", 50, 700);
             PDF_restore(q);
             PDF_show_xy(q, "b", 50, 600);
             // The last Tc before Q was also 2, but the value in effect is now 1 again, so 2 Tc
             // has to be written.
             PDF_set_text_option(q, "charspacing=2");
             PDF_show(q, "c");
         },
         "q\nBT\n/F0 10 Tf\n2 Tc\n10 TL\nET\nQ\nBT\n/F0 10 Tf\n1 Tc\n10 TL\n2 Tc\nET\n"},
        {"a value undone by a restore is written again",
         [](PDF *q, int f)
         {
             PDF_setfont(q, f, 10);
             PDF_set_text_option(q, "charspacing=1");
             PDF_show_xy(q, "a", 50, 700);
             PDF_save(q);
             PDF_set_text_option(q, "charspacing=2");
             PDF_show_xy(q, "b", 50, 600);
             // Here 1 Tc was written before the save, so Q brings it back and font and leading
             // stay valid. Only the two changes after it, to 2 and back to 1, are written.
             PDF_restore(q);
             PDF_set_text_option(q, "charspacing=2");
             PDF_show(q, "c");
             PDF_set_text_option(q, "charspacing=1");
             PDF_show(q, "d");
         },
         "BT\n/F0 10 Tf\n1 Tc\n10 TL\nET\nq\nBT\n2 Tc\nET\nQ\nBT\n2 Tc\n1 Tc\nET\n"},
        {"text lines in their own save levels write their values each",
         [](PDF *q, int f)
         {
             // Each line is enclosed in q and Q, so nothing the first one wrote lasts until the
             // second, even with equal options.
             PDF_fit_textline(q, "a", 0, 50, 700, Line(f, "charspacing=1").c_str());
             PDF_fit_textline(q, "b", 0, 50, 600, Line(f, "charspacing=1").c_str());
         },
         "q\nBT\n/F0 10 Tf\n1 Tc\nET\nQ\nq\nBT\n/F0 10 Tf\n1 Tc\nET\nQ\n"},
        {"values pending from the text options, given again by a text line",
         [](PDF *q, int f)
         {
             PDF_setfont(q, f, 10);
             PDF_set_text_option(q, "charspacing=1 textrendering=1 horizscaling=150% textrise=2");
             // The line gives the same values that are still pending. Being equal to a pending
             // value is not being in effect, so all four are written inside the line, and once
             // more for "b" after Q. Only "b" gets a TL.
             PDF_fit_textline(
                 q, "a", 0, 50, 700,
                 Line(f, "charspacing=1 textrendering=1 horizscaling=150% textrise=2").c_str());
             PDF_show_xy(q, "b", 50, 600);
         },
         "q\n0.45 w\nBT\n/F0 10 Tf\n1 Tr\n1 Tc\n150 Tz\n2 Ts\n1 w\nET\nQ\n0.45 w\nBT\n"
         "/F0 10 Tf\n1 Tr\n1 Tc\n10 TL\n150 Tz\n2 Ts\n1 w\nET\n"},
        {"a text line's own value against a pending one",
         [](PDF *q, int f)
         {
             PDF_setfont(q, f, 10);
             PDF_set_text_option(q, "charspacing=1");
             // The line's own 0 must win over the pending 1, hence an explicit 0 Tc. After Q the
             // pending values return, and "b" is written with size 10 and 1 Tc.
             PDF_fit_textline(q, "a", 0, 50, 700, Line(f, "fontsize=12 charspacing=0").c_str());
             PDF_show_xy(q, "b", 50, 600);
         },
         "q\nBT\n/F0 12 Tf\n0 Tc\nET\nQ\nBT\n/F0 10 Tf\n1 Tc\n10 TL\nET\n"},
        {"shadow and text colours of two lines, black again after them",
         [](PDF *q, int f)
         {
             PDF_setfont(q, f, 10);
             PDF_show_xy(q, "a", 50, 700);
             // The shadow is drawn first, in blue and in a save level of its own inside the line's
             // level. Its Q removes the blue before 1 0 0 rg sets the text colour, and the line's
             // Q removes the red, so "d" needs no colour operator.
             std::string o = Line(f, "fillcolor=red shadow={fillcolor=blue}");
             PDF_fit_textline(q, "b", 0, 50, 600, o.c_str());
             PDF_fit_textline(q, "c", 0, 50, 500, o.c_str());
             PDF_show_xy(q, "d", 50, 400);
         },
         "BT\n/F0 10 Tf\n10 TL\nET\nq\nq\n0 0 1 rg\nBT\nET\nQ\n1 0 0 rg\nBT\nET\nQ\nq\nq\n"
         "0 0 1 rg\nBT\nET\nQ\n1 0 0 rg\nBT\nET\nQ\nBT\nET\n"},
        {"a text colour set again after the client's colour",
         [](PDF *q, int f)
         {
             PDF_setfont(q, f, 10);
             PDF_set_text_option(q, "fillcolor=red");
             PDF_show_xy(q, "a", 50, 700);
             // This changes the fill colour without going through the text options. Red was the
             // last text colour given, yet it is no longer in effect, so giving it again must
             // write 1 0 0 rg.
             PDF_setcolor(q, "fill", "rgb", 0, 0, 1, 0);
             PDF_show(q, "b");
             PDF_set_text_option(q, "fillcolor=red");
             PDF_show(q, "c");
         },
         "1 0 0 rg\nBT\n/F0 10 Tf\n10 TL\n0 0 1 rg\n1 0 0 rg\nET\n"},
        {"a graphics state in effect on the page is not set again inside a line",
         [](PDF *q, int f)
         {
             int g = PDF_create_gstate(q, "opacityfill=0.5");
             PDF_set_gstate(q, g);
             // The same state is already set outside q and is inherited by the line's level, so a
             // second gs would be redundant.
             PDF_fit_textline(q, "a", 0, 50, 700, Line(f, "gstate=" + std::to_string(g)).c_str());
         },
         "/GS0 gs\nq\nBT\n/F0 10 Tf\nET\nQ\n"},
    };
    for (const ApplyCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Compared as a whole, so a superfluous operator fails just like a missing one.
        EXPECT_EQ(c.ops, vtest::StateOps(Content([&] { c.calls(p, font); })));
    }
}

// The graphics state of a text line ends with the line's save level, so the next line with
// the same state sets it again (it was taken as in effect and dropped): both lines are
// drawn half transparent.
TEST_F(TextTest, EveryTextLineSetsItsGraphicsState)
{
    std::string content = Content(
        [&]
        {
            int g = PDF_create_gstate(p, "opacityfill=0.5");
            // The later fontsize=40 replaces the 10 from Line, giving stems wide enough to probe.
            std::string o = Line(font, "fontsize=40 gstate=" + std::to_string(g));
            PDF_fit_textline(p, "H", 0, 50, 700, o.c_str());
            PDF_fit_textline(p, "H", 0, 50, 600, o.c_str());
        });
    EXPECT_EQ("q\n/GS0 gs\nBT\n/F0 40 Tf\nET\nQ\nq\n/GS0 gs\nBT\n/F0 40 Tf\nET\nQ\n",
              vtest::StateOps(content));
    // the stems of both letters in half black, read by poppler and MuPDF
    for (const std::string &img : vtest::RenderBoth(path))
        for (int y : {842 - 700 - 14, 842 - 600 - 14})
        {
            vtest::Rgb px = vtest::PpmPixel(img, 50 + 5, y);
            // Black at opacity 0.5 over white gives about 128 per channel. A line without its
            // graphics state would be 0, far outside the tolerance of 16.
            EXPECT_TRUE(vtest::Near(px, {128, 128, 128}, 16))
                << img << " y " << y << ": " << px.r << " " << px.g << " " << px.b;
        }
}

} // namespace
