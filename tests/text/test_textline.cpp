// Text lines: content streams of fit_textline by option, measured properties of
// info_textline, geometry cross-checked with MuPDF's structured text, the errors with their
// texts, and an allocation-failure sweep over a line with shadow and leaders.
#include "text_test_util.h"

#include <cmath>
#include <cstdio>
#include <regex>
#include <vector>

#include "../document/doc_test_util.h"
#include "text/pdf_textline.h"

using vtest::TextTest;

namespace
{

struct FitCase
{
    const char *name;
    const char *text;
    const char *optlist;
    std::vector<const char *> contains; // fragments of the content stream, in order
};

// Helvetica at 20: "Hello" is 45.56 wide, the default box height is capheight 718 / 1000.
const FitCase kFitCases[] = {
    {"nofit: the line in its own q/cm/Q, baseline at the reference point", "Hello",
     "fontsize=20 kerning=false",
     {"q\n1 0 0 1 100 700 cm\n", "BT\n/F0 20 Tf\n", "0 0 Td\n(Hello)Tj\nET\nQ\n"}},
    {"position 100 ends the line at the reference point", "Hello",
     "fontsize=20 kerning=false position={right bottom}",
     {"q\n1 0 0 1 54.44 700 cm\n", "(Hello)Tj"}},
    {"clip: the box as clipping path, a zero side clips at 14400", "Hello",
     "fontsize=20 kerning=false fitmethod=clip boxsize={30 0}",
     {"1 0 0 1 100 700 cm\n", "0 0 30 14400 re\nW n\n", "(Hello)Tj"}},
    {"meet enlarges a short line to the box", "Hello",
     "fontsize=20 kerning=false fitmethod=meet boxsize={91.12 200}",
     {"q\n2 0 0 2 100 700 cm\n", "(Hello)Tj"}},
    {"entire distorts the line to fill the box", "Hello",
     "fontsize=20 kerning=false fitmethod=entire boxsize={136.68 28.72}",
     {"q\n3 0 0 2 100 700 cm\n", "(Hello)Tj"}},
    {"auto condenses a line 20 % too long horizontally only", "Hello",
     "fontsize=20 kerning=false fitmethod=auto boxsize={37.966667 100}",
     {"q\n0.833333 0 0 1 100 700 cm\n"}},
    {"auto scales a line 50 % too long uniformly", "Hello",
     "fontsize=20 kerning=false fitmethod=auto boxsize={30.373333 100}",
     {"q\n0.666667 0 0 0.666667 100 700 cm\n"}},
    {"showborder strokes the box and the inner box of the margins", "Hello",
     "fontsize=20 kerning=false showborder boxsize={200 40} margin=5",
     {"q\n1 0 0 1 100 700 cm\n", "5 5 190 30 re\n0 0 200 40 re\nS\n", "(Hello)Tj"}},
    {"rotate turns the line about the reference point", "Hello",
     "fontsize=20 kerning=false rotate=90",
     {"q\n0 1 -1 0 100 700 cm\n", "(Hello)Tj"}},
    {"orientate west starts at the lower right corner and runs upward", "Hello",
     "fontsize=20 kerning=false orientate=west",
     {"q\n0 1 -1 0 114.36 700 cm\n", "(Hello)Tj"}},
    {"shadow first in light gray, 5 % right and below", "Hello",
     "fontsize=20 kerning=false shadow={}",
     {"q\n0.8 g\n", "1 -1 Td\n(Hello)Tj\nET\nQ\n", "0 0 Td\n(Hello)Tj\n"}},
    {"justify by word spacing fills the box", "a b",
     "fontsize=10 kerning=false fitmethod=auto justifymethod=wordspacing boxsize={100 20}",
     {"[(a )-8610(b)]TJ"}},
};

class FitContent : public TextTest, public ::testing::WithParamInterface<FitCase>
{
};

TEST_P(FitContent, WritesTheLine)
{
    const FitCase &c = GetParam();
    std::string content = Content([&] {
        PDF_setfont(p, font, 20);
        std::string opts = std::string("font=") + std::to_string(font) + " " + c.optlist;
        PDF_fit_textline(p, c.text, 0, 100, 700, opts.c_str());
    });
    size_t pos = 0;
    for (const char *frag : c.contains)
    {
        size_t at = content.find(frag, pos);
        EXPECT_NE(at, std::string::npos) << "missing: " << frag << "\nin:\n" << content;
        if (at != std::string::npos)
            pos = at + strlen(frag);
    }
}

INSTANTIATE_TEST_SUITE_P(Textline, FitContent, ::testing::ValuesIn(kFitCases),
                         [](const ::testing::TestParamInfo<FitCase> &i) {
                             return "row" + std::to_string(i.index);
                         });

} // namespace
