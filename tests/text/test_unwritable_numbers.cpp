// Text values no PDF number holds: the setter that is given one refuses it, and a value that
// only its combination with the font size makes too large is written at the limit with a
// warning, so that a later call given nothing wrong never loses the document.
#include "text_test_util.h"

namespace vtest
{
namespace
{

using TextNumbers = RefusalTest;

// Each row makes one call with a value beyond ±2147483647 and names the error number and API
// function expected for it. Rows with a null message leave the wording unspecified.
TEST_F(TextNumbers, SettersRefuseValuesNoPdfNumberHolds)
{
    // The error number depends on the route and the direction: a direct argument gives 1109 when
    // too large and 1107 when too small, while an option gives 1418 and 1416.
    const RefusalCase cases[] = {
        {"text position",
         [](PDF *p)
         {
             PDF_set_text_pos(p, 3e9, 0);
             return 0;
         },
         true, 1109, "PDF_set_text_pos",
         "Floating point parameter 'x' has bad value 3000000000.000000000000000 (maximum "
         "2147483647.000000)"},
        {"position of show_xy",
         [](PDF *p)
         {
             // The bad value is y this time and negative, so the lower bound is exercised: 1107
             // instead of 1109.
             PDF_show_xy(p, "a", 0, -3e9);
             return 0;
         },
         true, 1107, "PDF_show_xy", nullptr},
        {"position of fit_textline",
         [](PDF *p)
         {
             // Font, encoding and size come with the option list, so no font has to be set
             // beforehand and the x position is the only bad value.
             PDF_fit_textline(p, "a", 0, 3e9, 0, "fontname=Helvetica encoding=winansi fontsize=12");
             return 0;
         },
         true, 1109, "PDF_fit_textline", nullptr},
        {"font size of setfont",
         [](PDF *p)
         {
             // The font is loaded with sound arguments, which leaves the size as the only reason
             // to refuse.
             PDF_setfont(p, PDF_load_font(p, "Helvetica", 0, "winansi", ""), 3e9);
             return 0;
         },
         true, 1109, "PDF_setfont", nullptr},
        {"font size as text option",
         [](PDF *p)
         {
             PDF_set_text_option(p, "fontsize=3e9");
             return 0;
         },
         true, 1418, "PDF_set_text_option",
         "Value 3e9 for option 'fontsize' is too large (maximum 2.14748e+09)"},
        {"word spacing as text option",
         [](PDF *p)
         {
             // The one option row below the lower limit, hence 1416 where the other option rows
             // expect 1418.
             PDF_set_text_option(p, "wordspacing=-3e9");
             return 0;
         },
         true, 1416, "PDF_set_text_option", nullptr},
        {"char spacing as text option",
         [](PDF *p)
         {
             PDF_set_text_option(p, "charspacing=3e9");
             return 0;
         },
         true, 1418, "PDF_set_text_option", nullptr},
        {"leading as text option",
         [](PDF *p)
         {
             PDF_set_text_option(p, "leading=3e9");
             return 0;
         },
         true, 1418, "PDF_set_text_option", nullptr},
        {"text rise as text option",
         [](PDF *p)
         {
             PDF_set_text_option(p, "textrise=3e9");
             return 0;
         },
         true, 1418, "PDF_set_text_option", nullptr},
        {"horizontal scaling as text option",
         [](PDF *p)
         {
             PDF_set_text_option(p, "horizscaling=3e9");
             return 0;
         },
         true, 1418, "PDF_set_text_option", nullptr},
        {"word spacing of a text line",
         [](PDF *p)
         {
             // The same option inside a text line's list is refused with the same number as in
             // PDF_set_text_option, but reported under PDF_fit_textline.
             PDF_fit_textline(p, "a b", 0, 10, 10,
                              "fontname=Helvetica encoding=winansi fontsize=12 wordspacing=3e9");
             return 0;
         },
         true, 1418, "PDF_fit_textline", nullptr},
        {"stroke width of a text line's shadow",
         [](PDF *p)
         {
             // The value sits in a nested list, so range checking has to reach suboptions as well.
             PDF_fit_textline(p, "a", 0, 10, 10,
                              "fontname=Helvetica encoding=winansi fontsize=12 "
                              "shadow={strokewidth=3e9}");
             return 0;
         },
         true, 1418, "PDF_fit_textline", nullptr},
        {"word spacing as value",
         [](PDF *p)
         {
             // The key passed to PDF_set_value appears as the parameter name in the message, and
             // the numbers are those of direct arguments, not those of options.
             PDF_set_value(p, "wordspacing", 3e9);
             return 0;
         },
         true, 1109, "PDF_set_value",
         "Floating point parameter 'wordspacing' has bad value 3000000000.000000000000000 "
         "(maximum 2147483647.000000)"},
        {"char spacing as value",
         [](PDF *p)
         {
             PDF_set_value(p, "charspacing", -3e9);
             return 0;
         },
         true, 1107, "PDF_set_value", nullptr},
        {"leading as value",
         [](PDF *p)
         {
             PDF_set_value(p, "leading", 3e9);
             return 0;
         },
         true, 1109, "PDF_set_value", nullptr},
        {"text rise as value",
         [](PDF *p)
         {
             PDF_set_value(p, "textrise", 3e9);
             return 0;
         },
         true, 1109, "PDF_set_value", nullptr},
        {"horizontal scaling as value, a percentage",
         [](PDF *p)
         {
             // As a factor, 3e9 percent would be 3e7 and within the limit, so the refusal depends
             // on checking the percentage as it was given.
             PDF_set_value(p, "horizscaling", 3e9);
             return 0;
         },
         true, 1109, "PDF_set_value", nullptr},
    };
    CheckRefusals(cases);
}

// Here no single value is out of range, so the setters must accept them and the limit applies only
// when the text is written. The three rows set the same spacing by different routes and must end
// in the same output.
TEST_F(TextNumbers, SpacingBeyondRangeAtTheFontScaleIsClampedWithAWarning)
{
    // 3e7 is a sound word spacing, but in thousandths of a 12-point font the TJ adjustment
    // would be 2.5e9: each way of setting it used to raise 1906 at the output.
    const ClampCase cases[] = {
        {"text option, then show",
         [](PDF *p)
         {
             // The size matters: 3e7 * 1000 / 12 is 2.5e9, above the limit, whereas at 14 points
             // it would be about 2.14e9 and still fit, leaving nothing to clamp.
             PDF_setfont(p, PDF_load_font(p, "Helvetica", 0, "winansi", ""), 12);
             PDF_set_text_option(p, "wordspacing=3e7");
             // The text needs its space, since word spacing has no effect on a string without one.
             PDF_show_xy(p, "a b", 10, 10);
         }},
        {"value, then show",
         [](PDF *p)
         {
             PDF_setfont(p, PDF_load_font(p, "Helvetica", 0, "winansi", ""), 12);
             // This route has its own range check, which 3e7 must pass just as it does as an
             // option.
             PDF_set_value(p, "wordspacing", 3e7);
             PDF_show_xy(p, "a b", 10, 10);
         }},
        {"text line option",
         [](PDF *p)
         {
             // Setting and output happen in one call here, so the spacing must pass the option
             // check and then be limited within that same call.
             PDF_fit_textline(p, "a b", 0, 10, 10,
                              "fontname=Helvetica encoding=winansi fontsize=12 wordspacing=3e7");
         }},
    };
    // The number is negative because TJ subtracts its adjustments, so widening a gap takes a
    // negative one. The page gets the limit, while the warning quotes the value before clamping,
    // -2500000000.
    CheckClamped(cases, "-2147483647",
                 "1906: \"Floating point number -2500000000.000000 too large for PDF");
}

} // namespace
} // namespace vtest
