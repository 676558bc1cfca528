// The text state: values by code and parameter, what save and restore bring back, what a
// value change makes due in the content, the reset to the defaults and the text position.
#include "text_test_util.h"

#include "document/pdf_document.h"
#include "text/pdf_text.h"

using vtest::TextTest;

TEST_F(TextTest, SaveRestoreBringsBackTheLevelsValues)
{
    std::string content = Content(
        [&]
        {
            PDF_set_text_option(p, "kerning=false");
            PDF_setfont(p, font, 10);
            PDF_show_xy(p, "a", 50, 700);
            PDF_save(p);
            PDF_setfont(p, font, 20);
            PDF_set_value(p, "charspacing", 2);
            PDF_set_value(p, "leading", 30);
            // kept in the text options only: survives the restore
            PDF_set_parameter(p, "underline", "true");
            PDF_show_xy(p, "b", 50, 600);
            PDF_restore(p);
            EXPECT_EQ(10, PDF_get_value(p, "fontsize", 0));
            EXPECT_EQ(0, PDF_get_value(p, "charspacing", 0));
            EXPECT_EQ(10, PDF_get_value(p, "leading", 0));
            EXPECT_DOUBLE_EQ(55.56, PDF_get_value(p, "textx", 0)); // the end of "a"
            EXPECT_STREQ("true", PDF_get_parameter(p, "underline", 0));
            PDF_set_parameter(p, "underline", "false");
            PDF_show_xy(p, "c", 50, 500);
        });
    // Q brought the PDF text state back, so nothing is written again for "c"
    size_t q = content.rfind("Q\n");
    ASSERT_NE(std::string::npos, q) << content;
    EXPECT_EQ("BT\n50 500 Td\n(c)Tj\nET\n", content.substr(q + 2)) << content;
    EXPECT_NE(std::string::npos, content.find("/F0 20 Tf\n2 Tc\n30 TL\n")) << content;
}

TEST_F(TextTest, ValuesByParameter)
{
    Content(
        [&]
        {
            EXPECT_EQ(0, PDF_get_value(p, "fontsize", 0)); // none yet
            EXPECT_EQ(-1, PDF_get_value(p, "font", 0));
            PDF_setfont(p, font, 12);
            EXPECT_EQ(12, PDF_get_value(p, "leading", 0)); // the size brings its leading
            PDF_set_value(p, "horizscaling", 50);
            EXPECT_EQ(50, PDF_get_value(p, "horizscaling", 0));
            EXPECT_DOUBLE_EQ(0.5, pdf_get_tstate(p, to_horizscaling));
            PDF_set_value(p, "italicangle", 45);
            EXPECT_EQ(45, PDF_get_value(p, "italicangle", 0));
            PDF_set_value(p, "textrendering", 3.9); // truncated toward zero
            EXPECT_EQ(3, PDF_get_value(p, "textrendering", 0));
            PDF_set_value(p, "wordspacing", 1.5);
            PDF_set_value(p, "textrise", -2);
            PDF_set_value(p, "underlinewidth", 0.7);
            PDF_set_value(p, "underlineposition", -3);
            PDF_set_value(p, "strokewidth", 0.2);
            EXPECT_EQ(1.5, PDF_get_value(p, "wordspacing", 0));
            EXPECT_EQ(-2, PDF_get_value(p, "textrise", 0));
            EXPECT_EQ(0.7, PDF_get_value(p, "underlinewidth", 0));
            EXPECT_EQ(-3, PDF_get_value(p, "underlineposition", 0));
            EXPECT_EQ(0.2, PDF_get_value(p, "strokewidth", 0));
            for (const char *key : {"fakebold", "decorationabove", "overline", "strikeout"})
            {
                PDF_set_parameter(p, key, "true");
                EXPECT_STREQ("true", PDF_get_parameter(p, key, 0)) << key;
            }
            // global settings keep their global answer; the text state answers when asked
            PDF_set_parameter(p, "kerning", "false");
            PDF_set_parameter(p, "textformat", "utf8");
            EXPECT_EQ(5, pdf_get_tstate(p, to_textformat));
            EXPECT_EQ(0, PDF_get_option(p, "kerning", "textstate=true"));
            PDF_set_text_option(p, "kerning=true glyphcheck=error");
            EXPECT_EQ(1, PDF_get_option(p, "kerning", "textstate=true"));
            EXPECT_EQ(0, PDF_get_option(p, "kerning", ""));
            EXPECT_EQ(-1, pdf_get_tstate(p, to_glyphcheck));
            PDF_set_parameter(p, "textformat", "bytes");
            // codes without a value answer 0, codes beyond the range are ignored
            for (int code : {1, 32, 35, -1})
                EXPECT_EQ(0, pdf_get_tstate(p, code)) << code;
            pdf_set_tstate(p, 99, to_textx);
            EXPECT_EQ(0, PDF_get_value(p, "textx", 0));
        });
}

TEST_F(TextTest, MarksOnlyRealChanges)
{
    std::string content = Content(
        [&]
        {
            PDF_set_text_option(p, "kerning=false");
            PDF_setfont(p, font, 12);
            PDF_show_xy(p, "a", 50, 700);
            pdf_text_options *to = pdf_current_text_options(p);
            PDF_setfont(p, font, 12);              // same font and size: no Tf, no TL
            PDF_set_value(p, "charspacing", 1e-7); // below the tolerance
            EXPECT_EQ(0u, to->mask);
            PDF_set_value(p, "charspacing", 0.5);
            EXPECT_EQ(PDF_TO_BIT(to_charspacing), to->mask);
            PDF_show(p, "b");
            // the setter ends the text object for a new slant
            PDF_set_value(p, "italicangle", 10);
            PDF_show(p, "c");
        });
    EXPECT_EQ("BT\n/F0 12 Tf\n12 TL\n50 700 Td\n(a)Tj\n0.5 Tc\n(b)Tj\nET\nBT\n"
              "1 0 -0.1763 1 63.844 700 Tm\n(c)Tj\nET\n",
              content);
}

TEST_F(TextTest, SimulatedBoldMarksTheBoldValues)
{
    Content(
        [&]
        {
            // a font whose style is simulated
            int bold = PDF_load_font(p, "Courier", 0, "winansi", "");
            Font(bold)->propflags |= 0x200;
            pdf_text_options *to = pdf_current_text_options(p);
            const pdc_uint32 boldbits =
                PDF_TO_BIT(to_textrendering) | PDF_TO_BIT(to_charspacing) | PDF_TO_BIT(to_fontsize);
            PDF_setfont(p, font, 10);
            to->mask = 0;
            pdf_set_tstate(p, bold, to_font);
            EXPECT_EQ(boldbits, to->mask & boldbits) << std::hex << to->mask;
            // with simulated bold a size change alone makes the same values due
            PDF_setfont(p, font, 10);
            PDF_set_parameter(p, "fakebold", "true");
            to->mask = 0;
            pdf_set_tstate(p, 11, to_fontsize);
            EXPECT_EQ(boldbits, to->mask & boldbits) << std::hex << to->mask;
        });
}

TEST_F(TextTest, ReinitWritesTheResetWhenDue)
{
    // bottom-up with nothing changed: nothing; top-down: a text object with the due values
    std::string content = Content([&] { pdf_reinit_tstate(p); });
    EXPECT_EQ("", content);
    std::string topdown = Content(
        [&]
        {
            PDF_setfont(p, font, 10);
            pdf_reinit_tstate(p);
            std::string msg;
            EXPECT_EQ(-1, pdf_current_text_options(p)->font);
        },
        "", "topdown=true");
    EXPECT_NE(std::string::npos, topdown.find("BT\n0 TL\n100 Tz\nET\n")) << topdown;
}

TEST_F(TextTest, ShowAfterReinitNeedsAFont)
{
    std::string msg;
    EXPECT_EQ(2238, PageErr(
                        [&]
                        {
                            PDF_setfont(p, font, 10);
                            PDF_set_value(p, "charspacing", 3);
                            pdf_reinit_tstate(p);
                            PDF_show(p, "x");
                        },
                        &msg));
    EXPECT_EQ("No font set for text (give option 'font', or 'fontname' with 'encoding')", msg);
}

TEST_F(TextTest, TextPositionKeepsTheLineOrigin)
{
    Content(
        [&]
        {
            PDF_setfont(p, font, 10);
            PDF_show_xy(p, "a", 50, 700);
            pdf_tstate *ts = pdf_current_tstate(p);
            PDF_set_text_pos(p, 60, 690);
            PDF_set_text_pos(p, 70, 680);
            EXPECT_EQ(50, ts->refx);
            EXPECT_EQ(700, ts->refy);
            EXPECT_EQ(70, ts->linestartx);
            EXPECT_EQ(1, ts->posmoved);
        });
}
