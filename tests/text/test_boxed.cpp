// show_boxed: single lines at a point aligned by hmode, the blind feature, and the errors with
// their texts (the box mode is tested with the textflows that set it).
#include "text_test_util.h"

using vtest::TextTest;

namespace
{

// Width and height are both 0, which makes (100, 500) a reference point instead of the corner of a
// box. The expected x values follow from the text width: "right" gives 100 - 45.56 = 54.44 and
// "CENTER" gives 100 - 45.56 / 2 = 77.22. The two justify modes have no box to fill, so they place
// the line like "left".
TEST_F(TextTest, ShowBoxedPlacesOneLineByHmode)
{
    struct Case
    {
        const char *hmode;
        const char *cm; // Helvetica 20, "Hello" 45.56 wide, at (100, 500)
    };
    const Case cases[] = {
        {"left", "1 0 0 1 100 500 cm\n"},
        {"justify", "1 0 0 1 100 500 cm\n"},
        {"fulljustify", "1 0 0 1 100 500 cm\n"},
        {"right", "1 0 0 1 54.44 500 cm\n"},
        {"CENTER", "1 0 0 1 77.22 500 cm\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.hmode);
        int r = 0;
        std::string content = Content([&] {
            // The expected offsets rest on the plain sum of the glyph widths, which kerning could
            // change.
            PDF_set_text_option(p, "kerning=false");
            PDF_setfont(p, font, 20);
            r = PDF_show_boxed(p, "Hello", 100, 500, 0, 0, c.hmode, "");
        });
        EXPECT_EQ(-1, r);
        // The translation must directly follow the q, and the Q after the text undoes it, so the
        // shift does not reach later page content.
        EXPECT_NE(std::string::npos, content.find(std::string("q\n") + c.cm)) << content;
        EXPECT_NE(std::string::npos, content.find("(Hello)Tj\nET\nQ\n")) << content;
    }
}

TEST_F(TextTest, ShowBoxedBlindWritesNothing)
{
    int r = 0, r2 = 0;
    std::string content = Content([&] {
        PDF_setfont(p, font, 20);
        // A blind call still returns -1, the same result as a line that is drawn.
        r = PDF_show_boxed2(p, "Hello", 5, 100, 500, 0, 0, "left", "blind");
        r2 = PDF_show_boxed(p, "", 100, 500, 0, 0, "bogus", "bogus");
    });
    EXPECT_EQ(-1, r);
    EXPECT_EQ(0, r2) << "an empty text returns before any check";
    EXPECT_EQ(std::string::npos, content.find("Hello")) << content;
}

// Exactly one zero dimension raises 1108 naming that dimension; two zeros are valid and select
// placement at a point.
TEST_F(TextTest, ShowBoxedErrors)
{
    struct Case
    {
        const char *name;
        std::function<void(PDF *)> call;
        int errnum;
        const char *msg;
    };
    const Case cases[] = {
        {"width 0 with a height",
         [](PDF *p) { PDF_show_boxed(p, "x", 10, 10, 0, 20, "left", ""); }, 1108,
         "Floating-point parameter 'width' has bad value 0.000000"},
        {"height 0 with a width",
         [](PDF *p) { PDF_show_boxed(p, "x", 10, 10, 20, 0, "left", ""); }, 1108,
         "Floating-point parameter 'height' has bad value 0.000000"},
        {"no hmode", [](PDF *p) { PDF_show_boxed(p, "x", 10, 10, 0, 0, "", ""); }, 1100,
         "Parameter 'hmode' is empty"},
        {"unknown hmode", [](PDF *p) { PDF_show_boxed(p, "x", 10, 10, 0, 0, "middle", ""); },
         1110, "String parameter 'hmode' has bad value 'middle'"},
        {"unknown feature", [](PDF *p) { PDF_show_boxed(p, "x", 10, 10, 0, 0, "left", "bold"); },
         1110, "String parameter 'feature' has bad value 'bold'"},
        {"vertical writing",
         [](PDF *p) {
             PDF_set_option(p, "SearchPath={/usr/share/poppler/cMap}");
             // The V CMap brings vertical writing, and this font replaces the one the loop has set
             // before the call.
             int f = PDF_load_font(p, "STSong-Light", 0, "UniGB-UCS2-V", "");
             PDF_setfont(p, f, 10);
             PDF_show_boxed(p, "x", 10, 10, 0, 0, "left", "");
         },
         2102, "Function not supported for 'vertical writing mode'"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string msg;
        EXPECT_EQ(c.errnum, PageErr(
                                [&] {
                                    // With a font set, each row fails on its own argument and not
                                    // with 2238.
                                    PDF_setfont(p, font, 10);
                                    c.call(p);
                                },
                                &msg))
            << msg;
        EXPECT_EQ(c.msg, msg);
    }
    std::string msg;
    // These arguments are valid, so only the absent font can raise.
    EXPECT_EQ(2238, PageErr([&] { PDF_show_boxed(p, "x", 10, 10, 0, 0, "left", ""); }, &msg));
    EXPECT_EQ("No font set for text (give option 'font', or 'fontname' with 'encoding')", msg);
}

} // namespace
