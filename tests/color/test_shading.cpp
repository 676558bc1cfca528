// Shadings: dictionaries and function objects as written, shading fills and patterns,
// their resources, errors, and a blend as the renderers paint it.
#include <stdio.h>

#include <regex>

#include "api/pdf_lib.h"
#include "color/pdf_color.h"
#include "color_test_util.h"
#include "core/pdc_geom.h"

namespace
{
using vtest::ColorTest;

// The shading dictionary of an uncompressed PDF 1.4 file, with its /Function object.
struct Shading
{
    // Both stay empty when no shading is found, and function alone is empty when the dictionary
    // names no function object, so a failed lookup shows up as a mismatch in the caller's
    // comparison.
    std::string dict, function;
};

// Searches the raw bytes for the first object, in file order, whose dictionary opens with
// /ShadingType, then follows its /Function reference by object number. The results are copies, so
// callers may pass a temporary string.
Shading FirstShading(const std::string &raw)
{
    std::smatch m;
    if (!std::regex_search(raw, m, std::regex("\n([0-9]+) 0 obj\n<</ShadingType")))
        return {};
    std::string dict = vtest::RawObject(raw, std::stoi(m[1]));
    std::smatch f;
    if (!std::regex_search(dict, f, std::regex("/Function ([0-9]+) 0 R")))
        return {dict, ""};
    // The match f holds iterators into dict, so dict is copied here and not moved: a move would
    // come before f[1] is read and leave the match dangling.
    return {dict, vtest::RawObject(raw, std::stoi(f[1]))};
}

// The dictionary with its function reference replaced by "F".
std::string WithoutIds(const std::string &dict)
{
    // Object numbers depend on what else was written before, so only they are neutralised; key
    // order and spacing still have to match exactly.
    return std::regex_replace(dict, std::regex("/Function [0-9]+ 0 R"), "/Function F");
}

// One call of PDF_shading between the points 0 0 and 100 0, with the text it must produce.
struct ShadingCase
{
    const char *what;
    const char *type;
    // End colour components, passed as c1 to c4. The start colour's space decides how many count:
    // with a gray start, {1, 7, 7, 7} uses just the 1, and a 7 in the output would reveal a
    // component read by mistake.
    double c[4];
    const char *optlist;
    // Null here or in function skips that comparison, for rows that would only repeat what another
    // row pins.
    const char *dict;
    const char *function;
};

// Compares the written text exactly, so a default value that is written out fails just like a
// missing entry. In the radial row the coordinates read x0 y0 r0 x1 y1 r1, giving 0 0 5 100 0 50.
// The gray row has no C0 and C1 because 0 and 1 are the PDF defaults of a type 2 function.
TEST_F(ColorTest, ShadingDictionariesAndTheirFunctions)
{
    const ShadingCase cases[] = {
        {"axial with defaults: no BBox, Domain, AntiAlias or Extend", "axial", {0, 0, 1, 0}, "",
         "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]/Function F>>",
         "<</FunctionType 2/Domain[0 1]/N 1/Range[0 1 0 1 0 1]/C0[1 0 0]/C1[0 0 1]>>"},
        {"extend1 alone", "axial", {0, 0, 1, 0}, "extend1 N=2",
         "<</ShadingType 2/ColorSpace/DeviceRGB/Extend[false true]/Coords[0 0 100 0]/Function F>>",
         "<</FunctionType 2/Domain[0 1]/N 2/Range[0 1 0 1 0 1]/C0[1 0 0]/C1[0 0 1]>>"},
        {"domain 0 1 is the default", "axial", {0, 0, 1, 0}, "domain={0 1} antialias",
         "<</ShadingType 2/ColorSpace/DeviceRGB/AntiAlias true/Coords[0 0 100 0]/Function F>>",
         nullptr},
        {"other domain and a box", "axial", {0, 0, 1, 0}, "domain={0.2 0.8} boundingbox={0 0 50 60}",
         "<</ShadingType 2/ColorSpace/DeviceRGB/BBox[0 0 50 60]/Domain[0.2 0.8]/Coords[0 0 100 0]/Function F>>",
         nullptr},
        {"radial", "Radial", {0, 0, 1, 0}, "r0=5 r1=50",
         "<</ShadingType 3/ColorSpace/DeviceRGB/Coords[0 0 5 100 0 50]/Function F>>", nullptr},
        {"gray 0 to 1 needs neither C0 nor C1", "axial", {1, 7, 7, 7}, "startcolor={gray 0}",
         "<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 100 0]/Function F>>",
         "<</FunctionType 2/Domain[0 1]/N 1/Range[0 1]>>"},
        {"spot start colour: end tint from c2", "axial", {0, 0.25, 0, 0},
         "startcolor={spotname {Deep Red} 0.75}", nullptr,
         "<</FunctionType 2/Domain[0 1]/N 1/Range[0 1]/C0[0.75]/C1[0.25]>>"},
    };
    for (const ShadingCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string path = DrawPage("shading",
                                    [&]
                                    {
                                        // Rows without a startcolor option start from the current
                                        // fill colour, which is why they expect C0[1 0 0].
                                        PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
                                        int sh = PDF_shading(p, c.type, 0, 0, 100, 0, c.c[0],
                                                             c.c[1], c.c[2], c.c[3], c.optlist);
                                        PDF_shfill(p, sh);
                                    },
                                    "compatibility=1.4");
        Shading s = FirstShading(vtest::ReadFile(path));
        if (c.dict != nullptr)
        {
            EXPECT_EQ(c.dict, WithoutIds(s.dict));
        }
        if (c.function != nullptr)
        {
            EXPECT_EQ(c.function, s.function);
        }
    }
}

// Checks that page content, resource dictionary and objects agree: the names used by the operators
// must lead to the same object numbers as the pattern's own reference to its shading.
TEST_F(ColorTest, ShadingFillsAndPatternsAreResources)
{
    std::string path = DrawPage("shfill",
                                [&]
                                {
                                    int sh = PDF_shading(p, "axial", 0, 0, 595, 0, 0, 0, 1, 0, "startcolor=red");
                                    PDF_shfill(p, sh);
                                    // The pattern is built on the handle already used by
                                    // PDF_shfill, so it must refer to that shading object and not
                                    // to a second copy.
                                    int pat = PDF_shading_pattern(p, sh, "");
                                    PDF_setcolor(p, "fill", "pattern", pat, 0, 0, 0);
                                    PDF_rect(p, 0, 0, 10, 10);
                                    PDF_fill(p);
                                },
                                "compatibility=1.4");
    // The whole content stream is compared, which also shows that creating the shading and the
    // pattern adds no operators of its own.
    EXPECT_EQ("/Sh0 sh\n/Pattern cs/P0 scn\n0 0 10 10 re\nf\n", vtest::PageContent(path));
    std::string raw = vtest::ReadFile(path);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(raw, m, std::regex("\n([0-9]+) 0 obj\n<</ShadingType")));
    // Copied out before the next search overwrites m.
    std::string shid = m[1];
    // Group 1 is the pattern's object number and group 2 the shading it points to.
    ASSERT_TRUE(std::regex_search(raw, m, std::regex("\n([0-9]+) 0 obj\n<</PatternType 2/Shading ([0-9]+) 0 R>>")));
    EXPECT_EQ(shid, std::string(m[2]));
    std::string patid = m[1];
    EXPECT_NE(std::string::npos,
              raw.find("/Pattern<</P0 " + patid + " 0 R>>/Shading<</Sh0 " + shid + " 0 R>>"));
}

// Several stops and repetitions, through the writer the gradient code uses.
TEST_F(ColorTest, StitchedAndRepeatedBlends)
{
    std::string path = DrawPage("stitch",
                                [&]
                                {
                                    pdf_color c[3];
                                    for (int i = 0; i < 3; ++i)
                                    {
                                        // The stops get the values 0, 0.5 and 1. The second
                                        // shading below uses only the first two of them.
                                        c[i].cs = 0;
                                        c[i].v.val[0] = i * 0.5;
                                    }
                                    // Three stops make two segments, so one inner bound is enough:
                                    // the first runs from 0 to 0.3, the second from 0.3 to 1.
                                    const double bounds[] = {0.3};
                                    const double domain[] = {0, 1};
                                    pdc_rectangle box{0, 0, 0, 0};
                                    int a = pdf_write_shading(p, 2, 1, 1, c, 3, bounds, &box, 0,
                                                              1, 0, 0, 1, 0, 0, 0, domain, 0, 0, 0);
                                    // Two stops repeated over three cycles. The 0.3 in bounds does
                                    // not reach the output here; the joins come from dividing the
                                    // domain by the cycle count.
                                    int b = pdf_write_shading(p, 2, 3, 3, c, 2, bounds, &box, 0,
                                                              1, 0, 0, 1, 0, 0, 0, domain, 0, 0, 0);
                                    PDF_shfill(p, a);
                                    PDF_shfill(p, b);
                                },
                                "compatibility=1.4");
    std::string raw = vtest::ReadFile(path);
    // One cycle of three stops: two different functions joined at 0.3, each run forwards by its
    // Encode pair 0 1.
    EXPECT_TRUE(std::regex_search(
        raw, std::regex("<</FunctionType 3/Domain\\[0 1\\]/Encode\\[0 1 0 1 \\]/Bounds\\[0.3 "
                        "\\]/Functions\\[ [0-9]+ 0 R [0-9]+ 0 R\\]>>")));
    // Three cycles meet at 1/3 and 2/3, written with four decimals. The middle Encode pair 1 0
    // runs the blend backwards, so the values go 0 to 0.5, 0.5 to 0, 0 to 0.5 without a jump. The
    // back-reference \1 requires all three parts to share one function object.
    EXPECT_TRUE(std::regex_search(
        raw, std::regex("<</FunctionType 3/Domain\\[0 1\\]/Encode\\[0 1 1 0 0 1 \\]/Bounds\\[0.3333 "
                        "0.6667 \\]/Functions\\[ ([0-9]+) 0 R \\1 0 R \\1 0 R\\]>>")));
    // two segments of the first shading and the one blend the second repeats
    std::regex type2("<</FunctionType 2");
    // The regex has to be a named object that outlives the loop, because sregex_iterator keeps a
    // pointer to it. A default-constructed iterator marks the end.
    EXPECT_EQ(3, std::distance(std::sregex_iterator(raw.begin(), raw.end(), type2),
                               std::sregex_iterator()));
}

// The identity matrix of a shading pattern is left out from PDF 1.7 on, written below.
TEST_F(ColorTest, IdentityPatternMatrixOnlyBelowPdf17)
{
    for (const char *version : {"1.4", "1.7"})
    {
        SCOPED_TRACE(version);
        std::string path = DrawPage("identity",
                                    [&]
                                    {
                                        int sh = PDF_shading(p, "axial", 0, 0, 1, 0, 1, 0, 0, 0, "");
                                        pdc_matrix m;
                                        pdc_identity_matrix(&m);
                                        // The identity matrix is passed explicitly, so its absence
                                        // from the output is the writer's decision and not the
                                        // result of a missing argument.
                                        int pat = pdf_write_shading_pattern(p, sh, &m, -1);
                                        PDF_setcolor(p, "fill", "pattern", pat, 0, 0, 0);
                                    },
                                    std::string("compatibility=") + version);
        std::string raw = vtest::ReadFile(path);
        // Both sides are booleans: the matrix must be found for 1.4 and must not be found for 1.7.
        EXPECT_EQ(std::string(version) == "1.4", raw.find("/Matrix[1 0 0 1 0 0]") != std::string::npos);
        // Without this check the 1.7 round would also pass if no pattern had been written at all.
        EXPECT_NE(std::string::npos, raw.find("<</PatternType 2/Shading "));
    }
}

struct ShadingError
{
    const char *what;
    // Receives the document as an argument, so the table's lambdas need no captures.
    std::function<void(PDF *)> calls;
    int errnum;
    // Null leaves the text unchecked and compares the error number alone.
    const char *msg;
    const char *docopts;
};

TEST_F(ColorTest, ShadingErrorsComeBeforeAnyOutput)
{
    const ShadingError cases[] = {
        {"PDF 1.3", [](PDF *q) { PDF_shading(q, "axial", 0, 0, 1, 1, 0, 0, 0, 0, ""); }, 2212,
         "Smooth shadings are not supported in PDF 1.3", "compatibility=1.3"},
        {"bad type", [](PDF *q) { PDF_shading(q, "conic", 0, 0, 1, 1, 0, 0, 0, 0, ""); }, 1110,
         "String parameter 'type' has bad value 'conic'", ""},
        {"radial without r1", [](PDF *q) { PDF_shading(q, "radial", 0, 0, 1, 1, 0, 0, 0, 0, "r0=1"); },
         1428, "Required option 'r1' is missing", ""},
        // end components are checked like colours, not only against 1e18
        {"rgb end colour above 1",
         [](PDF *q)
         {
             // An RGB start makes the end components RGB too, so 3e9 in c2 is held against the
             // colour limit of 1.000015.
             PDF_setcolor(q, "fill", "rgb", 1, 0, 0, 0);
             PDF_shading(q, "axial", 0, 0, 1, 1, 0, 3e9, 0, 0, "");
         },
         1109, "Floating point parameter 'c2' has bad value 3000000000.000000000000000 (maximum 1.000015)", ""},
        {"Lab end a* the output cannot write",
         [](PDF *q)
         {
             // In Lab, c2 is a*, which is not bound to the range 0 to 1. The limit expected is
             // 2147483647, the largest signed 32-bit integer.
             PDF_setcolor(q, "fill", "lab", 50, 0, 0, 0);
             PDF_shading(q, "axial", 0, 0, 1, 1, 50, 3e9, 0, 0, "");
         },
         1109, "Floating point parameter 'c2' has bad value 3000000000.000000000000000 (maximum 2147483647.000000)", ""},
        {"coordinate beyond 1e18",
         [](PDF *q) { PDF_shading(q, "axial", 0, 0, 2e18, 1, 0, 0, 0, 0, ""); }, 1113,
         nullptr, ""},
        {"pattern start colour",
         [](PDF *q)
         {
             // The pattern must be finished before it can be set as fill colour; the shading then
             // finds a pattern where it needs a start colour with components.
             int pat = PDF_begin_pattern_ext(q, 1, 1, "");
             PDF_end_pattern(q);
             PDF_setcolor(q, "fill", "pattern", pat, 0, 0, 0);
             PDF_shading(q, "axial", 0, 0, 1, 1, 0, 0, 0, 0, "");
         },
         2904, "Unknown color space (function pdf_set_color2, index 3, type 8)", ""},
        {"shfill of no shading", [](PDF *q) { PDF_shfill(q, 0); }, 1118,
         "Handle parameter or option of type 'shading' has bad value 0", ""},
        {"shading pattern of no shading", [](PDF *q) { PDF_shading_pattern(q, 2, ""); }, 1118,
         "Handle parameter or option of type 'shading' has bad value 2", ""},
        {"shfill inside an uncoloured pattern",
         [](PDF *q)
         {
             // Created while still on the page, so PDF_shfill gets a valid handle and the open
             // pattern scope is what it refuses.
             int sh = PDF_shading(q, "axial", 0, 0, 1, 1, 1, 0, 0, 0, "");
             PDF_begin_pattern_ext(q, 1, 1, "painttype=uncolored");
             PDF_shfill(q, sh);
         },
         2100, "Function must not be called in 'pattern' scope (it belongs in 'page', 'template' or 'glyph' scope: call PDF_end_pattern first)", ""},
        {"too many cycles",
         [](PDF *q)
         {
             // Both stops copy the current colour state, leaving the cycle count as the value
             // under test. It is one above the limit, and the 1001 in the message pins that limit
             // at 1000.
             pdf_color c[2] = {*pdf_get_cstate(q, 1), *pdf_get_cstate(q, 1)};
             const double domain[] = {0, 1};
             pdc_rectangle box{0, 0, 0, 0};
             pdf_write_shading(q, 2, 2, PDF_MAX_SHADING_CYCLES + 1, c, 2, nullptr, &box, 0, 1, 0,
                               0, 1, 0, 0, 0, domain, 0, 0, 0);
         },
         1106, "Integer parameter 'cycles' has bad value 1001", ""},
    };
    for (const ShadingError &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string msg;
        EXPECT_EQ(c.errnum, PageErrnum([&] { c.calls(p); }, &msg, c.docopts));
        if (c.msg != nullptr)
        {
            EXPECT_EQ(c.msg, msg);
        }
    }
}

struct BoxCase
{
    const char *what;
    const char *optlist;
    const char *dict;
    const char *function;
};

// The box 10 20 110 70 is 100 wide and 50 high. Percentages are taken of those sizes from the
// lower left corner, so 50% 50% is 60 45. An r suffix adds to that corner, 5r 5r giving 15 25,
// while plain numbers stay as they are. The radial row's outer radius is the distance from start
// to end, 110 - 60 = 50.
TEST_F(ColorTest, BoxShadingsArePlacedOnTheirBox)
{
    const BoxCase cases[] = {
        {"defaults span the box", "endcolor={rgb 0 0 1}",
         "<</ShadingType 2/ColorSpace/DeviceRGB/BBox[10 20 110 70]/Extend[true true]/Coords[10 20 "
         "110 70]/Function F>>",
         "<</FunctionType 2/Domain[0 1]/N 1/Range[0 1 0 1 0 1]/C0[1 0 0]/C1[0 0 1]>>"},
        {"radial around the middle", "type=radial start={50% 50%} end={100% 50%} endcolor=blue",
         "<</ShadingType 3/ColorSpace/DeviceRGB/BBox[10 20 110 70]/Extend[true true]/Coords[60 45 "
         "0 60 45 50]/Function F>>",
         nullptr},
        {"relative and plain points", "start={5r 5r} end={5 5} endcolor=blue",
         "<</ShadingType 2/ColorSpace/DeviceRGB/BBox[10 20 110 70]/Extend[true true]/Coords[15 25 "
         "5 5]/Function F>>",
         nullptr},
    };
    for (const BoxCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string path = DrawPage("box",
                                    [&]
                                    {
                                        PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
                                        pdc_rectangle box{10, 20, 110, 70};
                                        // Without a box the call returns 0 and raises no error,
                                        // for the same option list that yields a usable shading
                                        // below.
                                        EXPECT_EQ(0, pdf_create_box_shading(p, nullptr, nullptr, c.optlist));
                                        PDF_shfill(p, pdf_create_box_shading(p, nullptr, &box, c.optlist));
                                    },
                                    "compatibility=1.4");
        Shading s = FirstShading(vtest::ReadFile(path));
        EXPECT_EQ(c.dict, WithoutIds(s.dict));
        if (c.function != nullptr)
        {
            EXPECT_EQ(c.function, s.function);
        }
    }
}

// The end colour's numbers are taken as components of the start colour's space: rgb 1 0 0 after a
// CMYK start is written as C1[1 0 0 0].
TEST_F(ColorTest, BoxShadingTakesTheStartColoursSpace)
{
    std::string path = DrawPage("box-cmyk",
                                [&]
                                {
                                    pdc_rectangle box{0, 0, 10, 10};
                                    // drawn in a pattern: the pattern's own fill colour
                                    PDF_begin_pattern_ext(p, 10, 10, "");
                                    PDF_setcolor(p, "fill", "cmyk", 0, 0, 0, 1);
                                    PDF_shfill(p, pdf_create_box_shading(p, nullptr, &box, "endcolor={rgb 1 0 0}"));
                                    PDF_end_pattern(p);
                                },
                                "compatibility=1.4");
    EXPECT_EQ("<</FunctionType 2/Domain[0 1]/N 1/Range[0 1 0 1 0 1 0 1]/C0[0 0 0 1]/C1[1 0 0 0]>>",
              FirstShading(vtest::ReadFile(path)).function);
    std::string msg;
    // Options are checked even when there is no box, so a bad list is reported although no shading
    // would be made.
    EXPECT_EQ(1428, PageErrnum([&] { pdf_create_box_shading(p, nullptr, nullptr, "start={0 0}"); }, &msg));
    EXPECT_EQ("Required option 'endcolor' is missing", msg);
    EXPECT_EQ(1417, PageErrnum([&] { pdf_create_box_shading(p, nullptr, nullptr, "endcolor=red start={-5% 0}"); }, &msg));
}

// Renders one red to blue page with two independent programs and samples three pixels of each
// image, so the blend is judged by its look and not by its dictionary.
TEST_F(ColorTest, RenderersShowTheBlend)
{
    std::string path = DrawPage("blend",
                                [&]
                                {
                                    PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
                                    // At 72 dpi one point is one pixel, so the axis from 0 to 400
                                    // covers pixel columns 0 to 400.
                                    int sh = PDF_shading(p, "axial", 0, 0, 400, 0, 0, 0, 1, 0, "");
                                    PDF_shfill(p, sh);
                                });
    std::string out;
    // pdftoppm adds .ppm to the name it is given, while mutool takes the full file name; the loop
    // below allows for this.
    std::string a = path + ".poppler", b = path + ".mupdf.ppm";
    ASSERT_EQ(0, vtest::RunCommand("pdftoppm -r 72 -singlefile " + vtest::ShellQuote(path) + " " +
                                       vtest::ShellQuote(a),
                                   &out));
    ASSERT_EQ(0, vtest::RunCommand("mutool draw -q -r 72 -o " + vtest::ShellQuote(b) + " " +
                                       vtest::ShellQuote(path) + " 1",
                                   &out));
    for (const std::string &ppm : {a + ".ppm", b})
    {
        std::string data = vtest::ReadFile(ppm);
        int w = 0, h = 0, max = 0, used = 0;
        // The %n stores how many characters the header took and does not count as a conversion,
        // hence 3 and not 4.
        ASSERT_EQ(3, sscanf(data.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used)) << ppm;
        auto px = [&](int x, int y)
        {
            // The extra 1 skips the single whitespace byte between header and samples; each pixel
            // takes three bytes. With w = 600, pixel (5, 400) starts 720015 bytes into the
            // samples.
            size_t at = (size_t) used + 1 + ((size_t) y * (size_t) w + (size_t) x) * 3;
            // Plain char may be signed, in which case a full 255 would read as -1 without the
            // cast.
            return std::vector<int>{(unsigned char) data[at], (unsigned char) data[at + 1],
                                    (unsigned char) data[at + 2]};
        };
        // The axis is horizontal, so the row does not matter. At x = 5 the blend is about 1%
        // along, leaving red near 252 and blue near 3; x = 395 mirrors this.
        std::vector<int> left = px(5, 400), mid = px(200, 400), right = px(395, 400);
        EXPECT_GT(left[0], 230) << ppm;
        EXPECT_LT(left[2], 25) << ppm;
        EXPECT_GT(right[2], 230) << ppm;
        EXPECT_LT(right[0], 25) << ppm;
        // Halfway, red and blue are both about 127.5; the margin of 12 leaves room for differences
        // in how the renderers sample and round.
        EXPECT_NEAR(128, mid[0], 12) << ppm;
        EXPECT_NEAR(128, mid[2], 12) << ppm;
    }
}

} // namespace
