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

struct ContentCase
{
    const char *name;
    std::function<void(PDF *, int)> body; // gets the Helvetica handle
    const char *content;                  // the whole content stream
    const char *pageopts;
};

// Every row starts with kerning off unless it asks for it, so that only the row's own option
// decides between Tj and TJ.
const ContentCase kContentCases[] = {
    {"first text: BT, Tf with its leading, Td, Tj",
     [](PDF *p, int f) {
         PDF_setfont(p, f, 12);
         PDF_show_xy(p, "Hello", 50, 700);
     },
     "BT\n/F0 12 Tf\n12 TL\n50 700 Td\n(Hello)Tj\nET\n", ""},
    {"a second show follows without Tf or Td",
     [](PDF *p, int f) {
         PDF_set_text_option(p, "kerning=false");
         PDF_setfont(p, f, 12);
         PDF_show_xy(p, "Hello", 50, 700);
         PDF_show(p, " World");
     },
     "BT\n/F0 12 Tf\n12 TL\n50 700 Td\n(Hello)Tj\n( World)Tj\nET\n", ""},
    {"set_text_pos moves relative to the line origin, not to the end of the text",
     [](PDF *p, int f) {
         PDF_set_text_option(p, "kerning=false");
         PDF_setfont(p, f, 10);
         PDF_show_xy(p, "abc", 50, 700);
         PDF_set_text_pos(p, 60, 680);
         PDF_show(p, "d");
     },
     "BT\n/F0 10 Tf\n10 TL\n50 700 Td\n(abc)Tj\n10 -20 Td\n(d)Tj\nET\n", ""},
    {"continue_text moves down one leading with the next-line operator",
     [](PDF *p, int f) {
         PDF_set_text_option(p, "kerning=false");
         PDF_setfont(p, f, 12);
         PDF_set_text_pos(p, 100, 700);
         PDF_show(p, "one");
         PDF_continue_text(p, "two");
         PDF_continue_text(p, "three");
     },
     "BT\n/F0 12 Tf\n12 TL\n100 700 Td\n(one)Tj\n(two)'\n(three)'\nET\n", ""},
    {"kerning writes the negated kerning value inside TJ",
     [](PDF *p, int f) {
         PDF_set_text_option(p, "kerning=true");
         PDF_setfont(p, f, 10);
         PDF_show_xy(p, "AV", 50, 700);
     },
     "BT\n/F0 10 Tf\n10 TL\n50 700 Td\n[(A)70(V)]TJ\nET\n", ""},
    {"word spacing is an adjustment after each space, never Tw",
     [](PDF *p, int f) {
         PDF_set_text_option(p, "kerning=false wordspacing=2");
         PDF_setfont(p, f, 10);
         PDF_show_xy(p, "a b c", 50, 700);
     },
     "BT\n/F0 10 Tf\n10 TL\n50 700 Td\n[(a )-200(b )-200(c)]TJ\nET\n", ""},
    {"charspacing, horizscaling and textrise as Tc, Tz and Ts",
     [](PDF *p, int f) {
         PDF_set_text_option(p, "kerning=false charspacing=1.5 horizscaling=80 textrise=3");
         PDF_setfont(p, f, 10);
         PDF_show_xy(p, "x", 50, 700);
     },
     "BT\n/F0 10 Tf\n1.5 Tc\n10 TL\n80 Tz\n3 Ts\n50 700 Td\n(x)Tj\nET\n", ""},
    {"outlined text gets the automatic stroke width, restored afterwards",
     [](PDF *p, int f) {
         PDF_set_text_option(p, "kerning=false");
         PDF_setfont(p, f, 20);
         PDF_set_value(p, "textrendering", 1);
         PDF_show_xy(p, "O", 50, 700);
     },
     "0.6 w\nBT\n/F0 20 Tf\n1 Tr\n20 TL\n50 700 Td\n(O)Tj\n1 w\nET\n", ""},
    {"fakebold strokes a smaller size with extra spacing",
     [](PDF *p, int f) {
         PDF_set_text_option(p, "kerning=false fakebold=true");
         PDF_setfont(p, f, 10);
         PDF_show_xy(p, "B", 50, 700);
     },
     "q\n0.4 w\nBT\n/F0 9.6 Tf\n2 Tr\n0.4 Tc\n10 TL\n50 700 Td\n(B)Tj\nET\nQ\n", ""},
    {"an italic angle slants every text with its own Tm",
     [](PDF *p, int f) {
         PDF_set_text_option(p, "kerning=false italicangle=-15");
         PDF_setfont(p, f, 10);
         PDF_show_xy(p, "i", 50, 700);
         PDF_show(p, "j");
     },
     "BT\n/F0 10 Tf\n10 TL\n1 0 0.2679 1 50 700 Tm\n(i)Tj\n1 0 0.2679 1 52.22 700 Tm\n(j)Tj\nET\n",
     ""},
    {"top-down coordinates write the size and the scaling negative",
     [](PDF *p, int f) {
         PDF_set_text_option(p, "kerning=false");
         PDF_setfont(p, f, 12);
         PDF_show_xy(p, "t", 50, 100);
     },
     "1 0 0 -1 0 842 cm\nBT\n/F0 -12 Tf\n-12 TL\n-100 Tz\n50 100 Td\n(t)Tj\nET\n", "topdown=true"},
};

} // namespace

TEST_F(TextTest, ContentStreams)
{
    for (const ContentCase &c : kContentCases)
    {
        SCOPED_TRACE(c.name);
        std::string content = Content([&] { c.body(p, font); }, "", c.pageopts);
        EXPECT_EQ(c.content, content);
        PDF_delete(p);
        p = env.New();
    }
}
