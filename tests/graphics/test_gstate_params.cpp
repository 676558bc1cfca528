// The graphics state through the parameter calls: get_value keys of the current level and
// the fill and clip rules, with their scopes.
#include "gfx_test_util.h"

namespace
{

using GfxParams = vtest::GfxTest;

// The current point is read in user coordinates: after a shift by 10 and 20, a move to 5, 6 reads
// back as 5 and 6, while the shift itself shows in ctm_e and ctm_f.
TEST_F(GfxParams, ValuesOfTheCurrentLevel)
{
    std::string content = Draw(
        [&] {
            PDF_translate(p, 10, 20);
            PDF_setlinewidth(p, 2.5);
            PDF_setlinecap(p, 1);
            PDF_moveto(p, 5, 6);
            EXPECT_EQ(PDF_get_value(p, "currentx", 0), 5);
            EXPECT_EQ(PDF_get_value(p, "CurrentY", 0), 6) << "keys ignore case";
            PDF_lineto(p, 50, 6);
            PDF_stroke(p);
            EXPECT_EQ(PDF_get_value(p, "ctm_e", 0), 10);
            EXPECT_EQ(PDF_get_value(p, "ctm_f", 0), 20);
            EXPECT_EQ(PDF_get_value(p, "linewidth", 0), 2.5);
            EXPECT_EQ(PDF_get_value(p, "linecap", 0), 1);
            EXPECT_EQ(PDF_get_option(p, "ctm_a", ""), 1);
            // Run inside the callback, since these values can be read while a page is open.
            PDF_initgraphics(p);
            EXPECT_EQ(PDF_get_value(p, "ctm_e", 0), 0);
        });
    EXPECT_NE(content.find("2.5 w"), std::string::npos) << content;
}

// The rule changes no bytes when it is set; it picks the operator later, f* instead of f and W*
// instead of W. The n ends the clip path without painting it.
TEST_F(GfxParams, FillAndClipRules)
{
    std::string content = Draw(
        [&] {
            EXPECT_STREQ(PDF_get_parameter(p, "fillrule", 0), "winding");
            PDF_set_parameter(p, "fillrule", "evenodd");
            EXPECT_STREQ(PDF_get_parameter(p, "fillrule", 0), "evenodd");
            PDF_rect(p, 0, 0, 10, 10);
            PDF_fill(p);
            PDF_set_parameter(p, "cliprule", "evenodd");
            PDF_rect(p, 0, 0, 10, 10);
            PDF_clip(p);
        });
    EXPECT_EQ(content, "0 0 10 10 re\nf*\n0 0 10 10 re\nW* n\n");

    const vtest::ErrCase errors[] = {
        {"unknown rule", "", [](PDF *p) { PDF_set_parameter(p, "fillrule", "sometimes"); }, 1206,
         nullptr},
    };
    CheckErrors(errors);
}

TEST_F(GfxParams, OnlyInContent)
{
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, PDF_get_value(p, "linewidth", 0)), 2122);
    EXPECT_STREQ(PDF_get_errmsg(p), "Can't get option 'linewidth' in 'object' scope");
    // The object has raised an error, so a fresh one takes its place and the second scope check
    // starts from a clean state.
    PDF_delete(p);
    p = env.New();
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, PDF_set_parameter(p, "fillrule", "evenodd")), 2124);
}

} // namespace
