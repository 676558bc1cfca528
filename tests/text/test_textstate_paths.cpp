// The page's text state set through each of its paths (parameters, text options, text lines)
// and read back through the parameter queries and the content stream: a value set one way
// survives every other way, and a text line leaves the state as it found it.
#include "text_test_util.h"

#include <string.h>

namespace
{

using vtest::TextTest;

struct TextStatePaths : TextTest
{
};

// A text, then a clipping text line (without q/Q) in a box with options `more`; the text
// shown first leaves no value pending that the line would put back anyway.
void ClippingLineAfterText(PDF *p, const char *text, const char *more)
{
    PDF_show_xy(p, "x", 50, 350);
    char opts[128];
    snprintf(opts, sizeof opts, "textrendering=7 boxsize={300 20} %s", more);
    PDF_fit_textline(p, text, 0, 50, 300, opts);
}

// Every value with a percentage form, set absolutely or as a percentage of the size 10, and
// then a call that must leave it alone.
TEST_F(TextStatePaths, EveryValueSurvivesEveryOtherPath)
{
    static const char *const names[] = {"leading", "charspacing", "wordspacing", "textrise"};
    struct Setter
    {
        const char *how;
        const char *form; // text option, %s the name; null: none
        int set_value;    // then PDF_set_value with 3
        double expected;  // at font size 10
    } setters[] = {
        {"set_value", nullptr, 1, 3},
        {"text option", "%s=3", 0, 3},
        {"text option percentage", "%s=30%%", 0, 3},
        {"set_value after a percentage", "%s=50%%", 1, 3},
    };
    // (a font size brings its leading along, so PDF_setfont is no such call)
    struct Then
    {
        const char *what;
        void (*call)(PDF *p, int font);
    } thens[] = {
        {"an unrelated text option", [](PDF *p, int) { PDF_set_text_option(p, "kerning=false"); }},
        {"a text line with its own values",
         [](PDF *p, int)
         {
             PDF_fit_textline(p, "line", 0, 50, 600,
                              "fontsize=40 charspacing=5 wordspacing=6 textrise=7");
         }},
        {"a clipping text line with its own values",
         [](PDF *p, int)
         {
             PDF_fit_textline(p, "clip", 0, 50, 500,
                              "fontsize=40 textrendering=7 charspacing=5 wordspacing=6 "
                              "textrise=7");
         }},
        {"a save level with its own size and values",
         [](PDF *p, int font)
         {
             PDF_save(p);
             PDF_setfont(p, font, 20);
             PDF_set_text_option(p, "charspacing=5 wordspacing=6 textrise=7 leading=40%");
             PDF_set_value(p, "textrendering", 1);
             PDF_show_xy(p, "x", 50, 400);
             PDF_restore(p);
         }},
        {"a text, then a clipping text line justified by its word spacing",
         [](PDF *p, int)
         { ClippingLineAfterText(p, "a b c", "fitmethod=auto justifymethod=wordspacing"); }},
        {"a text, then a clipping text line justified by its character spacing",
         [](PDF *p, int)
         { ClippingLineAfterText(p, "abc", "fitmethod=auto justifymethod=charspacing"); }},
        {"a text, then a clipping text line with justified leaders in their own size",
         [](PDF *p, int)
         { ClippingLineAfterText(p, "abc", "leader={fontsize=20 alignment=justify}"); }},
    };
    for (const char *name : names)
        for (const Setter &s : setters)
            for (const Then &t : thens)
            {
                SCOPED_TRACE(std::string(name) + " by " + s.how + ", then " + t.what);
                double after = -1, size = -1;
                int rendering = -1;
                Content(
                    [&]
                    {
                        PDF_setfont(p, font, 10);
                        if (s.form != nullptr)
                        {
                            char opts[64];
                            snprintf(opts, sizeof opts, s.form, name);
                            PDF_set_text_option(p, opts);
                        }
                        if (s.set_value)
                            PDF_set_value(p, name, 3);
                        t.call(p, font);
                        after = PDF_get_value(p, name, 0);
                        size = PDF_get_value(p, "fontsize", 0);
                        rendering = (int)PDF_get_value(p, "textrendering", 0);
                    });
                EXPECT_DOUBLE_EQ(after, s.expected);
                EXPECT_DOUBLE_EQ(size, 10);
                EXPECT_EQ(rendering, 0);
                PDF_delete(p);
                p = env.New();
            }
}

// A value given as a percentage follows a new font size, set by either path, and keeps
// following it after an unrelated text option.
TEST_F(TextStatePaths, PercentagesFollowTheSize)
{
    static const char *const names[] = {"leading", "charspacing", "wordspacing", "textrise"};
    for (const char *name : names)
        for (int by_option = 0; by_option <= 1; ++by_option)
        {
            SCOPED_TRACE(std::string(name) + (by_option ? " (size by text option)" : " (by setfont)"));
            double at20 = -1, later = -1;
            Content(
                [&]
                {
                    PDF_setfont(p, font, 10);
                    char opts[64];
                    snprintf(opts, sizeof opts, "%s=30%%", name);
                    PDF_set_text_option(p, opts);
                    if (by_option)
                        PDF_set_text_option(p, "fontsize=20");
                    else
                        PDF_setfont(p, font, 20);
                    at20 = PDF_get_value(p, name, 0);
                    PDF_set_text_option(p, "kerning=false");
                    later = PDF_get_value(p, name, 0);
                    PDF_show_xy(p, "x", 50, 50);
                });
            EXPECT_DOUBLE_EQ(at20, 6);
            EXPECT_DOUBLE_EQ(later, 6);
            PDF_delete(p);
            p = env.New();
        }
}

// A text line placed before any font (clipping, so without q/Q) leaves no font, size,
// rendering mode or spacing behind: the next line is wrapped in q/Q again and the page's
// own values are the defaults.
TEST_F(TextStatePaths, ClippingLineBeforeAnyFontLeavesNothingBehind)
{
    double size = -1, spacing = -1;
    int rendering = -1;
    std::string content = Content(
        [&]
        {
            char opts[96];
            snprintf(opts, sizeof opts, "font=%d fontsize=40 textrendering=5 charspacing=5", font);
            PDF_fit_textline(p, "First", 0, 50, 700, opts);
            rendering = (int)PDF_get_value(p, "textrendering", 0);
            spacing = PDF_get_value(p, "charspacing", 0);
            size = PDF_get_value(p, "fontsize", 0);
            PDF_setfont(p, font, 10);
            PDF_fit_textline(p, "Second", 0, 50, 600, "");
            PDF_show_xy(p, "Third", 50, 500);
        });
    EXPECT_EQ(rendering, 0);
    EXPECT_EQ(spacing, 0);
    EXPECT_NE(size, 40);
    size_t second = content.find("(Second)");
    ASSERT_NE(second, std::string::npos) << content;
    size_t q = content.rfind("q\n", second);
    size_t first = content.find("(First)");
    ASSERT_NE(first, std::string::npos);
    EXPECT_TRUE(q != std::string::npos && q > first) << "the second line is wrapped in q/Q\n"
                                                     << content;
    // the clip of the first line stays; the third text is filled, at size 10, unspaced
    size_t third = content.find("(Third)");
    ASSERT_NE(third, std::string::npos);
    std::string before_third = content.substr(0, third);
    size_t tr = before_third.rfind(" Tr\n"), tf = before_third.rfind(" Tf\n");
    ASSERT_NE(tr, std::string::npos) << content;
    size_t line = before_third.rfind('\n', tr) + 1;
    EXPECT_EQ(before_third.substr(line, tr - line), "0") << content;
    ASSERT_NE(tf, std::string::npos);
    line = before_third.rfind('\n', tf) + 1;
    EXPECT_NE(before_third.substr(line, tf - line).find(" 10"), std::string::npos) << content;
    std::string text = vtest::PdfToText(path);
    EXPECT_NE(text.find("Third"), std::string::npos) << text;
}

} // namespace
