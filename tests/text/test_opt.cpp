// Text options: PDF_set_text_option on the current text state, values relative to the font
// size, option errors, and the application of a record that changes nothing.
#include "text_test_util.h"

#include "document/pdf_document.h"
#include "text/pdf_text.h"

using vtest::TextTest;

TEST_F(TextTest, OptionsBeforeTheFontWait)
{
    std::string content = Content(
        [&]
        {
            PDF_set_text_option(p, "fontsize=12 kerning=false");
            // The size is accepted while the record still has no font, which the handle -1 stands
            // for.
            EXPECT_EQ(-1, pdf_current_text_options(p)->font);
            PDF_set_text_option(p, ("font=" + std::to_string(font)).c_str());
            PDF_show_xy(p, "x", 10, 10);
        });
    // Font and size come from two calls but end in one Tf. The leading was never set and follows
    // the size, giving 12 TL.
    EXPECT_EQ("BT\n/F0 12 Tf\n12 TL\n10 10 Td\n(x)Tj\nET\n", content);
}

TEST_F(TextTest, RelativeValues)
{
    Content(
        [&]
        {
            // Points at the live record, so every check reads what the option call just before it
            // left there.
            pdf_text_options *to = pdf_current_text_options(p);
            PDF_set_text_option(p, ("font=" + std::to_string(font) + " fontsize=20").c_str());
            // A percentage of the size refers to the current size: 50% of 20 gives 10, the base
            // for the values that follow.
            PDF_set_text_option(p, "fontsize=50%");
            EXPECT_DOUBLE_EQ(10, to->fontsize);
            // With the size at 10, 10% gives 1, 20% gives 2, -5% gives -0.5 and 150% gives 15.
            PDF_set_text_option(p, "charspacing=10% wordspacing=20% textrise=-5% leading=150%");
            EXPECT_DOUBLE_EQ(1, to->charspacing);
            EXPECT_DOUBLE_EQ(2, to->wordspacing);
            EXPECT_DOUBLE_EQ(-0.5, to->textrise);
            EXPECT_DOUBLE_EQ(15, to->leading);
            // the cap height of Helvetica measures the size
            double cap = pdf_get_font(p, font)->ft.m.capHeight;
            PDF_set_text_option(p, "fontsize={capheight 10}");
            // The cap height is in thousandths of the font size, so a cap height of 718 would need
            // a size of about 13.93 to make capitals 10 high.
            EXPECT_NEAR(10 * 1000 / cap, to->fontsize, 1e-9);
            PDF_set_text_option(p, "horizscaling=80");
            EXPECT_DOUBLE_EQ(0.8, to->horizscaling);
            // A bare 80 and 80% mean the same. The percentage is not taken of the current scaling,
            // or 0.8 would become 0.64 here.
            PDF_set_text_option(p, "horizscaling=80%");
            EXPECT_DOUBLE_EQ(0.8, to->horizscaling);
            // A single number serves as both the dash and the gap.
            PDF_set_text_option(p, "dasharray=3");
            EXPECT_EQ(3, to->dasharray[0]);
            EXPECT_EQ(3, to->dasharray[1]);
            // the reset comes first, then the options of the same list
            PDF_set_text_option(p, "inittextstate=true charspacing=4");
            EXPECT_EQ(4, to->charspacing);
            // The scaling was 0.8 before the call, so 1 proves that the reset took place, while
            // the 4 above proves that it did not run last.
            EXPECT_EQ(1.0, to->horizscaling);
            // the widths and positions of decorations stay fractions for the placement
            PDF_set_text_option(p, "underlinewidth=10% underlineposition=-20%");
            EXPECT_DOUBLE_EQ(0.1, to->underlinewidth);
            // The bit tells a fraction from an absolute width: without it 0.1 could be read as a
            // tenth of a unit.
            EXPECT_NE(0u, to->pcmask & PDF_TO_BIT(to_underlinewidth));
        });
}

TEST_F(TextTest, ApplyingEqualValuesWritesNothing)
{
    std::string content = Content(
        [&]
        {
            PDF_set_text_option(
                p, ("kerning=false font=" + std::to_string(font) + " fontsize=10 charspacing=1")
                       .c_str());
            PDF_show_xy(p, "a", 10, 10);
            PDF_set_text_option(
                p, ("font=" + std::to_string(font) + " fontsize=10 charspacing=1").c_str());
            // only the size's companion bit, which no operator reads, stays
            EXPECT_EQ(0u, pdf_current_text_options(p)->mask & ~PDF_TO_BIT(to_fontsize_st));
            PDF_show(p, "b");
        });
    // The second option call leaves no trace between the two Tj operators, and the b follows the a
    // without a new Td.
    EXPECT_EQ("BT\n/F0 10 Tf\n1 Tc\n10 TL\n10 10 Td\n(a)Tj\n(b)Tj\nET\n", content);
}

TEST_F(TextTest, OptionErrors)
{
    // Three kinds of refusal: a number above its maximum, a font handle that does not exist and an
    // unknown keyword. The angle stops short of 90 degrees, where the tangent that a slant needs
    // has no finite value.
    struct
    {
        const char *opts;
        int errnum;
        const char *msg;
    } rows[] = {
        {"textrendering=8", 1418, "Value 8 for option 'textrendering' is too large (maximum 7)"},
        {"italicangle=90", 1418, "Value 90 for option 'italicangle' is too large (maximum 89.99)"},
        {"font=99", 1434, "Option 'font' has bad font handle 99"},
        {"normalize=nfx", 1414, "Option 'normalize' has bad keyword 'nfx'"},
        {"glyphcheck=maybe", 1414, "Option 'glyphcheck' has bad keyword 'maybe'"},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.opts);
        std::string msg;
        int errnum = PageErr([&] { PDF_set_text_option(p, r.opts); }, &msg);
        EXPECT_EQ(r.errnum, errnum);
        EXPECT_EQ(r.msg, msg);
        // Each row gets a new context, so none starts from the state a failed call left behind.
        PDF_delete(p);
        p = env.New();
    }
}
