// Textflow values no PDF number holds: the option that gives one refuses it where it is
// given, and a spacing that only the font scale makes too large is written at the limit with
// a warning, so that fitting a flow that was accepted never loses the document.
#include "../graphics/gfx_test_util.h"

namespace vtest
{
namespace
{

using TextflowNumbers = RefusalTest;

constexpr const char *kFont = "fontname=Helvetica encoding=winansi fontsize=12 ";

TEST_F(TextflowNumbers, OptionsRefuseValuesNoPdfNumberHolds)
{
    const RefusalCase cases[] = {
        {"word spacing",
         [](PDF *p) {
             return PDF_create_textflow(p, "a b", 0,
                                        (std::string(kFont) + "wordspacing=3e9").c_str());
         },
         false, 1418, "PDF_create_textflow",
         "Value 3e9 for option 'wordspacing' is too large (maximum 2.14748e+09)"},
        {"inline word spacing",
         [](PDF *p) { return PDF_create_textflow(p, "a <wordspacing=3e9>b", 0, kFont); }, false,
         1418, "PDF_create_textflow", nullptr},
        {"char spacing",
         [](PDF *p) {
             return PDF_create_textflow(p, "a b", 0,
                                        (std::string(kFont) + "charspacing=-3e9").c_str());
         },
         false, 1416, "PDF_create_textflow", nullptr},
        {"leading",
         [](PDF *p)
         { return PDF_create_textflow(p, "a b", 0, (std::string(kFont) + "leading=3e9").c_str()); },
         false, 1418, "PDF_create_textflow", nullptr},
        {"indent",
         [](PDF *p) {
             return PDF_create_textflow(p, "a b", 0,
                                        (std::string(kFont) + "leftindent=3e9").c_str());
         },
         false, 1418, "PDF_create_textflow", nullptr},
        {"added text",
         [](PDF *p)
         {
             int tf = PDF_create_textflow(p, "a", 0, kFont);
             return PDF_add_textflow(p, tf, "b c", 0, "textrise=3e9");
         },
         false, 1418, "PDF_add_textflow", nullptr},
    };
    CheckRefusals(cases);
}

TEST_F(TextflowNumbers, SpacingBeyondRangeAtTheFontScaleIsClampedWithAWarning)
{
    // 3e7 at 12 points is a TJ adjustment of 2.5e9 thousandths, in a box wide enough to keep
    // the words on one line: it used to raise 1906 at PDF_fit_textflow, and _error from
    // PDF_fit_table for a flow in a cell
    const ClampCase cases[] = {
        {"flow option",
         [](PDF *p)
         {
             int tf =
                 PDF_create_textflow(p, "a b", 0, (std::string(kFont) + "wordspacing=3e7").c_str());
             EXPECT_STREQ("_stop", PDF_fit_textflow(p, tf, 0, 0, 1e9, 800, ""));
         }},
        {"inline option",
         [](PDF *p)
         {
             int tf = PDF_create_textflow(p, "<wordspacing=3e7>a b", 0, kFont);
             EXPECT_STREQ("_stop", PDF_fit_textflow(p, tf, 0, 0, 1e9, 800, ""));
         }},
        {"added text",
         [](PDF *p)
         {
             int tf = PDF_create_textflow(p, "a", 0, kFont);
             tf = PDF_add_textflow(p, tf, " b", 0, "wordspacing=3e7");
             EXPECT_STREQ("_stop", PDF_fit_textflow(p, tf, 0, 0, 1e9, 800, ""));
         }},
        {"flow in a table cell",
         [](PDF *p)
         {
             int tf =
                 PDF_create_textflow(p, "a b", 0, (std::string(kFont) + "wordspacing=3e7").c_str());
             int tbl = PDF_add_table_cell(p, -1, 1, 1, "", 0,
                                          ("colwidth=5e8 textflow=" + std::to_string(tf)).c_str());
             EXPECT_STREQ("_stop", PDF_fit_table(p, tbl, 0, 0, 1e9, 800, ""));
         }},
    };
    CheckClamped(cases, "-2147483647",
                 "1906: \"Floating point number -2500000000.000000 too large for PDF");
}

} // namespace
} // namespace vtest
