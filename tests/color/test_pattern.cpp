// Tiling patterns: their stream dictionaries, their use as colour, the /Pattern resources,
// colour inside uncoloured patterns, and the errors of begin and end.
#include <regex>

#include "color_test_util.h"

namespace
{
using vtest::ColorTest;

// The stream dictionary of the first pattern of an uncompressed PDF 1.4 file.
std::string PatternDict(const std::string &raw)
{
    std::smatch m;
    // The character class stops at the first '>', so only a dictionary without nested << >>
    // matches, and group 1 leaves out the outer brackets. The /Length must be an indirect
    // reference. Without a match the caller gets an empty string.
    if (!std::regex_search(raw, m, std::regex("<<(/Length [0-9]+ 0 R/PatternType[^>]*)>>")))
        return "";
    return m[1];
}

// One row: the size and option list handed to PDF_begin_pattern_ext, and the entries expected in
// the file, in their exact order and spelling.
struct DictCase
{
    const char *what;
    double w, h;
    const char *optlist;
    const char *dict; // after "/Length n 0 R", with %R for the resource reference
};

TEST_F(ColorTest, PatternDictionariesFollowTheirOptions)
{
    // In these rows a step is the distance from the lower edge, or from 0 if that edge is
    // positive, to the upper edge: {-5 0 15 20} gives XStep 15 - (-5) = 20, while {10 10 50 50}
    // gives 50 and not 40. A given box replaces the 10 x 20 size. The rotation by 90 degrees must
    // print clean zeros, because the matrix is compared as text.
    const DictCase cases[] = {
        {"defaults", 10, 20, "", "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 20]/XStep 10/YStep 20%R"},
        {"box away from the origin", 10, 20, "boundingbox={-5 0 15 20}",
         "/PatternType 1/PaintType 1/TilingType 1/BBox[-5 0 15 20]/XStep 20/YStep 20%R"},
        {"box right of and above the origin", 10, 20, "boundingbox={10 10 50 50}",
         "/PatternType 1/PaintType 1/TilingType 1/BBox[10 10 50 50]/XStep 50/YStep 50%R"},
        {"box around the origin", 10, 20, "boundingbox={-10 -20 40 30}",
         "/PatternType 1/PaintType 1/TilingType 1/BBox[-10 -20 40 30]/XStep 50/YStep 50%R"},
        {"steps given", 10, 20, "xstep=7 ystep=-3 tilingtype=fastertiling painttype=uncolored",
         "/PatternType 1/PaintType 2/TilingType 3/BBox[0 0 10 20]/XStep 7/YStep -3%R"},
        {"an identity transform writes no matrix", 10, 20, "transform={rotate {0}}",
         "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 20]/XStep 10/YStep 20%R"},
        {"rotation", 10, 20, "transform={rotate {90}}",
         "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 20]/Matrix[0 1 -1 0 0 0]/XStep "
         "10/YStep 20%R"},
    };
    for (const DictCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string path = DrawPage("pattern-dict",
                                    [&]
                                    {
                                        // The cell stays empty and no colour refers to it; its
                                        // dictionary is expected in the file all the same, so the
                                        // handle is not kept.
                                        PDF_begin_pattern_ext(p, c.w, c.h, c.optlist);
                                        PDF_end_pattern(p);
                                    },
                                    "compatibility=1.4");
        std::string dict = PatternDict(vtest::ReadFile(path));
        std::string want = c.dict;
        // Each row needs its %R: without it find returns npos and replace throws. Only the key
        // goes in here, because the object number after it is matched separately below.
        want.replace(want.find("%R"), 2, "/Resources ");
        // An empty string means that PatternDict found nothing. The test has to stop here, since
        // find would then return npos and substr would throw.
        ASSERT_GT(dict.size(), 0u);
        // Skips "/Length n 0 R", whose object number is no part of the expectation.
        size_t at = dict.find("/PatternType");
        EXPECT_EQ(want, dict.substr(at, want.size())) << dict;
        // regex_match must cover the whole rest, so after /Resources there may be one reference
        // such as "7 0 R" and no further entry.
        EXPECT_TRUE(std::regex_match(dict.substr(at + want.size()), std::regex("[0-9]+ 0 R")))
            << dict;
    }
}

TEST_F(ColorTest, TopDownPatternFlipsItsCell)
{
    std::string path = DrawPage("pattern-topdown",
                                [&]
                                {
                                    int h = PDF_begin_pattern_ext(p, 10, 20, "topdown");
                                    PDF_rect(p, 0, 0, 5, 5);
                                    PDF_fill(p);
                                    PDF_end_pattern(p);
                                    PDF_setcolor(p, "fill", "pattern", h, 0, 0, 0);
                                },
                                "compatibility=1.4");
    std::string raw = vtest::ReadFile(path);
    // The matrix maps y to 20 - y, 20 being the cell height, so y 0 becomes the top edge. The
    // rectangle's height is written as -5 so that it still grows upwards: y 0 to -5 lands on 20 to
    // 25. Starting the search at "stream" makes sure that the flip is the first operator of the
    // cell, and it only works on an uncompressed stream.
    EXPECT_NE(std::string::npos, raw.find("stream\n1 0 0 -1 0 20 cm\n0 0 5 -5 re\nf\n"));
}

TEST_F(ColorTest, PatternsPaintAsColours)
{
    // The handles are set inside the lambda and checked after the page is done; -1 is no value the
    // checks accept, so a begin that was never reached shows up.
    int colored = -1, uncolored = -1;
    std::string path = DrawPage("pattern-use",
                                [&]
                                {
                                    colored = PDF_begin_pattern_ext(p, 10, 10, "");
                                    // This red belongs to the cell. The page content expected
                                    // below has no "1 0 0 rg", so a colour set in a pattern must
                                    // not leak into the page.
                                    PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
                                    PDF_rect(p, 0, 0, 5, 5);
                                    PDF_fill(p);
                                    PDF_end_pattern(p);
                                    // From here to the matching end the cell may only draw shapes;
                                    // its colour arrives later, from the page that uses it.
                                    uncolored = PDF_begin_pattern_ext(p, 10, 10, "painttype=uncolored");
                                    PDF_rect(p, 0, 0, 5, 5);
                                    PDF_fill(p);
                                    // no colour here, but resetting the state is fine
                                    PDF_initgraphics(p);
                                    PDF_end_pattern(p);
                                    PDF_setcolor(p, "fill", "pattern", colored, 0, 0, 0);
                                    PDF_rect(p, 0, 0, 100, 100);
                                    PDF_fill(p);
                                    // An uncoloured pattern is painted in the fill colour that was
                                    // in effect before it. This gray therefore comes back as the
                                    // 0.5 in front of /P1, and its space as the DeviceGray in the
                                    // array behind C4.
                                    PDF_setcolor(p, "fill", "gray", 0.5, 0, 0, 0);
                                    PDF_setcolor(p, "fill", "pattern", uncolored, 0, 0, 0);
                                    // Fill and stroke are tracked apart, so the stroke still has
                                    // to select the pattern space with its own CS, although the
                                    // fill went through it before.
                                    PDF_setcolor(p, "stroke", "pattern", colored, 0, 0, 0);
                                },
                                "compatibility=1.4");
    // Handles count from 0 in the order in which the patterns are begun, and the resource names P0
    // and P1 carry the same numbers.
    EXPECT_EQ(0, colored);
    EXPECT_EQ(1, uncolored);
    // slot 3 is the Pattern space of coloured patterns, which has no object
    EXPECT_EQ("/Pattern cs/P0 scn\n0 0 100 100 re\nf\n0.5 g\n/C4 cs 0.5/P1 scn\n/Pattern CS/P0 SCN\n",
              vtest::PageContent(path));
    std::string raw = vtest::ReadFile(path);
    std::smatch m;
    // Group 2 is the object number of the page's resources. The match points into raw, so raw must
    // stay unchanged while m is in use.
    ASSERT_TRUE(std::regex_search(raw, m, std::regex("/Contents ([0-9]+) 0 R/Resources ([0-9]+) 0 R")));
    std::string res = vtest::RawObject(raw, std::stoi(m[2]));
    std::smatch r;
    // The pattern ties the entries together without gaps: C4 has to be the only colour space
    // listed, which shows that slot 3 gets no resource entry. Groups 1 to 3 are the objects of C4,
    // P0 and P1.
    ASSERT_TRUE(std::regex_search(res, r, std::regex("/ColorSpace<</C4 ([0-9]+) 0 R>>/Pattern<</P0 ([0-9]+) 0 R/P1 ([0-9]+) 0 R>>")))
        << res;
    EXPECT_EQ("[/Pattern/DeviceGray]", vtest::RawObject(raw, std::stoi(r[1])));
    EXPECT_NE(std::string::npos, vtest::RawObject(raw, std::stoi(r[2])).find("/PaintType 1"));
    EXPECT_NE(std::string::npos, vtest::RawObject(raw, std::stoi(r[3])).find("/PaintType 2"));
}

TEST_F(ColorTest, NestedPatternsTakeTheNextHandle)
{
    std::string path = DrawPage("pattern-nested",
                                [&]
                                {
                                    // The handle is given out at begin, not at end: outer is 0 and
                                    // inner 1, although inner is finished first.
                                    int outer = PDF_begin_pattern_ext(p, 20, 20, "");
                                    int inner = PDF_begin_pattern_ext(p, 5, 5, "");
                                    PDF_rect(p, 0, 0, 2, 2);
                                    PDF_fill(p);
                                    // Closes the inner pattern only; the calls that follow draw
                                    // into the outer cell again.
                                    PDF_end_pattern(p);
                                    EXPECT_EQ(outer + 1, inner);
                                    // Allowed because inner is complete by now. A pattern that is
                                    // still open is refused as a colour, see the error case of a
                                    // pattern as its own colour.
                                    PDF_setcolor(p, "fill", "pattern", inner, 0, 0, 0);
                                    PDF_rect(p, 0, 0, 20, 20);
                                    PDF_fill(p);
                                    PDF_end_pattern(p);
                                    PDF_setcolor(p, "fill", "pattern", outer, 0, 0, 0);
                                    PDF_rect(p, 0, 0, 100, 100);
                                    PDF_fill(p);
                                });
    // The page shows just the use of P0; the fill with the inner pattern belongs to the outer
    // cell's stream.
    EXPECT_EQ("/Pattern cs/P0 scn\n0 0 100 100 re\nf\n", vtest::PageContent(path));
}

// A row whose msg is nullptr has its error number checked but not its text.
struct PatternError
{
    const char *what;
    std::function<void(PDF *)> calls;
    int errnum;
    const char *msg;
};

TEST_F(ColorTest, PatternErrors)
{
    const PatternError cases[] = {
        {"colour inside an uncoloured pattern",
         [](PDF *q)
         {
             PDF_begin_pattern_ext(q, 10, 10, "painttype=uncolored");
             PDF_setcolor(q, "fill", "rgb", 1, 0, 0, 0);
         },
         2352, "Setting the color not allowed while defining a pattern with painttype 2"},
        {"the black in effect inside an uncoloured pattern",
         [](PDF *q)
         {
             PDF_begin_pattern_ext(q, 10, 10, "painttype=uncolored");
             // Gray 0 is the colour a page starts with, and on a page this call would write
             // nothing. Here it still has to fail, so the ban must be tested before the shortcut
             // for an unchanged colour.
             PDF_setcolor(q, "fillstroke", "gray", 0, 0, 0, 0);
         },
         2352, "Setting the color not allowed while defining a pattern with painttype 2"},
        {"a pattern as its own colour",
         [](PDF *q)
         {
             int h = PDF_begin_pattern_ext(q, 10, 10, "");
             // The pattern h is still being defined at this point, which is what makes the
             // reference circular.
             PDF_setcolor(q, "fill", "pattern", h, 0, 0, 0);
         },
         2210, "Pattern must not reference itself"},
        {"uncoloured pattern over a pattern colour",
         [](PDF *q)
         {
             int c = PDF_begin_pattern_ext(q, 10, 10, "");
             PDF_end_pattern(q);
             int u = PDF_begin_pattern_ext(q, 10, 10, "painttype=uncolored");
             PDF_end_pattern(q);
             // Makes the coloured pattern the current fill. The next call would have to take the
             // colour for u from it, and a pattern cannot serve as that colour, hence 2350.
             PDF_setcolor(q, "fill", "pattern", c, 0, 0, 0);
             PDF_setcolor(q, "fill", "pattern", u, 0, 0, 0);
         },
         2350, "Pattern with painttype 2 can not be colorized with another pattern"},
        {"paint type 3", [](PDF *q) { PDF_begin_pattern(q, 10, 10, 10, 10, 3); }, 1106,
         "Integer parameter 'painttype' has bad value 3"},
        {"paint type keyword", [](PDF *q) { PDF_begin_pattern_ext(q, 10, 10, "painttype=dotted"); },
         1414, "Option 'painttype' has bad keyword 'dotted'"},
        {"step of zero", [](PDF *q) { PDF_begin_pattern(q, 10, 10, 0, 10, 1); }, 1101,
         "Floating point parameter 'xstep' has bad value 0.000000000000000 (too close to 0)"},
        {"width of zero", [](PDF *q) { PDF_begin_pattern_ext(q, 0, 10, ""); }, 1107,
         "Floating point parameter 'width' has bad value 0.000000000000000 (minimum 0.000001)"},
        {"end with an open save level",
         [](PDF *q)
         {
             PDF_begin_pattern_ext(q, 10, 10, "");
             // This save has no restore before the end, so the save level inside the cell is still
             // open.
             PDF_save(q);
             PDF_end_pattern(q);
         },
         2200, "Unmatched save level"},
        {"bounding box of three numbers",
         [](PDF *q) { PDF_begin_pattern_ext(q, 10, 10, "boundingbox={0 0 5}"); }, 1402,
         "Option 'boundingbox' has too few values (< 4)"},
        {"degenerate bounding box",
         [](PDF *q) { PDF_begin_pattern_ext(q, 10, 10, "boundingbox={0 0 0 5}"); }, 1453,
         "Option 'boundingbox' has bad box 'llx=0, lly=0, urx=0, ury=5' (degenerated)"},
        {"a rotation with two angles",
         [](PDF *q) { PDF_begin_pattern_ext(q, 10, 10, "transform={rotate {1 2}}"); }, 1493,
         nullptr},
        {"end outside a pattern", [](PDF *q) { PDF_end_pattern(q); }, 2100,
         "Function must not be called in 'page' scope (it belongs in 'pattern' scope: call PDF_begin_pattern_ext first)"},
        {"a pattern handle that does not exist",
         [](PDF *q)
         {
             PDF_begin_pattern_ext(q, 10, 10, "");
             PDF_end_pattern(q);
             // One pattern exists, with handle 0, so 1 is the first value past the end. This
             // relies on the numbering starting afresh for the case, since earlier rows create
             // patterns too.
             PDF_setcolor(q, "fill", "pattern", 1, 0, 0, 0);
         },
         1118, "Handle parameter or option of type 'pattern' has bad value 1"},
    };
    for (const PatternError &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string msg;
        // PageErrnum also fills msg, so the text can be compared only after this line.
        EXPECT_EQ(c.errnum, PageErrnum([&] { c.calls(p); }, &msg));
        // Comparing a std::string with a null pointer is undefined behaviour, so a row without a
        // message must skip the comparison.
        if (c.msg != nullptr)
        {
            EXPECT_EQ(c.msg, msg);
        }
    }
}

} // namespace
