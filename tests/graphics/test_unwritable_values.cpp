// Graphics states, patterns and shadings given sizes no PDF number holds: the call that is
// given one refuses it (-1 under errorpolicy=return), instead of a later call that was given
// nothing wrong losing the document; and a tiling cell given top-down is tiled as given.
#include "gfx_test_util.h"

namespace vtest
{
namespace
{

using GfxNumbers = RefusalTest;

TEST_F(GfxNumbers, GraphicsStateCallsRefuseWhatTheOthersRefuse)
{
    // The largest value accepted for most of these sizes is 2147483647, so 3e9 is just a little
    // too big; flatness (100) and smoothness have smaller limits of their own. A value in an
    // option list gives 1418, a plain argument 1109 and a path point 1107. The flag is false where
    // the refusal is answered with -1 and true where the call raises.
    const RefusalCase cases[] = {
        {"line width of a state, used or not",
         [](PDF *p) { return PDF_create_gstate(p, "linewidth=1e15"); }, false, 1418,
         "PDF_create_gstate",
         "Value 1e15 for option 'linewidth' is too large (maximum 2.14748e+09)"},
        {"miter limit of a state", [](PDF *p) { return PDF_create_gstate(p, "miterlimit=3e9"); },
         false, 1418, "PDF_create_gstate", nullptr},
        {"flatness of a state beyond what set_graphics_option takes",
         [](PDF *p) { return PDF_create_gstate(p, "flatness=101"); }, false, 1418,
         "PDF_create_gstate", "Value 101 for option 'flatness' is too large (maximum 100)"},
        {"any other refusal of a state answers -1 as well",
         [](PDF *p) { return PDF_create_gstate(p, "smoothness=2"); }, false, 1418,
         "PDF_create_gstate", nullptr},
        {"line width as graphics option",
         [](PDF *p)
         {
             // This call has no result to pass on, so the lambda returns a 0 of its own, as do the
             // others around such calls.
             PDF_set_graphics_option(p, "linewidth=1e15");
             return 0;
         },
         true, 1418, "PDF_set_graphics_option", nullptr},
        {"miter limit as graphics option",
         [](PDF *p)
         {
             PDF_set_graphics_option(p, "miterlimit=3e9");
             return 0;
         },
         true, 1418, "PDF_set_graphics_option", nullptr},
        {"dash array as graphics option",
         [](PDF *p)
         {
             // One bad member is enough: the 1 beside it is in range.
             PDF_set_graphics_option(p, "dasharray={3e9 1}");
             return 0;
         },
         true, 1418, "PDF_set_graphics_option", nullptr},
        {"dash pattern",
         [](PDF *p)
         {
             // The dash array is valid here, so the refusal must come from the phase.
             PDF_setdashpattern(p, "dasharray={1 2} dashphase=3e9");
             return 0;
         },
         true, 1418, "PDF_setdashpattern", nullptr},
        {"line width",
         [](PDF *p)
         {
             // The same quantity as the linewidth option above, but given as an argument, hence
             // 1109 and a message naming the parameter.
             PDF_setlinewidth(p, 3e9);
             return 0;
         },
         true, 1109, "PDF_setlinewidth",
         "Floating point parameter 'width' has bad value 3000000000.000000000000000 (maximum "
         "2147483647.000000)"},
        {"miter limit",
         [](PDF *p)
         {
             PDF_setmiterlimit(p, 3e9);
             return 0;
         },
         true, 1109, "PDF_setmiterlimit", nullptr},
        {"dash",
         [](PDF *p)
         {
             PDF_setdash(p, 3e9, 1);
             return 0;
         },
         true, 1109, "PDF_setdash", nullptr},
        {"poly dash",
         [](PDF *p)
         {
             // A float holds 3e9 exactly (11718750 times 256), so the value that reaches the call
             // is the one written here.
             float darray[] = {3e9f, 1};
             PDF_setpolydash(p, darray, 2);
             return 0;
         },
         true, 1109, "PDF_setpolydash", nullptr},
        {"point of a path object",
         [](PDF *p) { return PDF_add_path_point(p, -1, 0, -3e9, "move", ""); }, true, 1107,
         "PDF_add_path_point", nullptr},
        {"line width of a path object",
         [](PDF *p)
         {
             // The path is built from valid points first, so the refusal falls to PDF_draw_path
             // and its linewidth option, not to the calls that add points.
             int path = PDF_add_path_point(p, -1, 0, 0, "move", "");
             PDF_add_path_point(p, path, 10, 10, "line", "");
             PDF_draw_path(p, path, 0, 0, "stroke linewidth=3e9");
             return 0;
         },
         true, 1418, "PDF_draw_path", nullptr},
    };
    CheckRefusals(cases);
}

TEST_F(GfxNumbers, LegacyPolicyRaisesForTheRefusedState)
{
    std::string msg;
    // The same option list as the first row of the table above, but with no error policy asked
    // for: the refusal then raises 1418 instead of answering -1.
    EXPECT_EQ(1418, DrawError([&] { PDF_create_gstate(p, "linewidth=1e15"); }, &msg)) << msg;
}

TEST_F(GfxNumbers, PatternsAndShadingsRefuseUnwritableSizes)
{
    // Covers both ways a size can arrive: width and end point are arguments (1109), while step,
    // box, radius and exponent are options (1418). A transform has a number of its own, 1906. The
    // ystep row is no oversized value but a zero, refused with 1420. PDF_begin_pattern is flagged
    // true, unlike PDF_begin_pattern_ext, although it is given the same 3e9.
    const RefusalCase cases[] = {
        {"pattern width", [](PDF *p) { return PDF_begin_pattern_ext(p, 3e9, 10, ""); }, false, 1109,
         "PDF_begin_pattern_ext", nullptr},
        {"pattern step", [](PDF *p) { return PDF_begin_pattern_ext(p, 10, 10, "xstep=3e9"); },
         false, 1418, "PDF_begin_pattern_ext", nullptr},
        {"pattern box",
         [](PDF *p) { return PDF_begin_pattern_ext(p, 10, 10, "boundingbox={0 0 3e9 10}"); }, false,
         1418, "PDF_begin_pattern_ext", nullptr},
        {"pattern matrix",
         [](PDF *p) { return PDF_begin_pattern_ext(p, 10, 10, "transform={translate {3e9 0}}"); },
         false, 1906, "PDF_begin_pattern_ext", nullptr},
        {"a step of 0 answers -1 as well",
         [](PDF *p) { return PDF_begin_pattern_ext(p, 10, 10, "ystep=0"); }, false, 1420,
         "PDF_begin_pattern_ext", "Option 'ystep' has bad value 0"},
        {"older pattern call", [](PDF *p) { return PDF_begin_pattern(p, 10, 10, 3e9, 10, 1); },
         true, 1109, "PDF_begin_pattern", nullptr},
        {"shading end point",
         [](PDF *p) { return PDF_shading(p, "axial", 0, 0, 3e9, 0, 1, 0, 0, 0, ""); }, false, 1109,
         "PDF_shading",
         "Floating point parameter 'x1' has bad value 3000000000.000000000000000 (maximum "
         "2147483647.000000)"},
        {"shading radius",
         [](PDF *p) { return PDF_shading(p, "radial", 0, 0, 10, 0, 1, 0, 0, 0, "r0=0 r1=3e9"); },
         false, 1418, "PDF_shading", nullptr},
        {"shading exponent",
         [](PDF *p) { return PDF_shading(p, "axial", 0, 0, 10, 0, 1, 0, 0, 0, "N=3e9"); }, false,
         1418, "PDF_shading", nullptr},
        {"shading box",
         [](PDF *p)
         { return PDF_shading(p, "axial", 0, 0, 10, 0, 1, 0, 0, 0, "boundingbox={0 0 3e9 1}"); },
         false, 1418, "PDF_shading", nullptr},
    };
    CheckRefusals(cases);
}

TEST_F(GfxNumbers, TilingCellGivenTopDownIsOrderedOnBothSides)
{
    // "/YStep 0" tiles nowhere; the y side is ordered as the x side always was
    int n = 0;
    // The first box has both sides reversed, the second only the y side, the third only the x
    // side. All three describe the same cell and must be written as 0 0 10 10.
    for (const char *box : {"{10 10 0 0}", "{0 10 10 0}", "{10 0 0 10}"})
    {
        SCOPED_TRACE(box);
        Draw(
            [&]
            {
                int pattern =
                    PDF_begin_pattern_ext(p, 10, 10, (std::string("boundingbox=") + box).c_str());
                PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
                // Paints the lower left quarter of the 10 by 10 cell, which makes both the step
                // and the orientation of the tiles visible in the rendering.
                PDF_rect(p, 0, 0, 5, 5);
                PDF_fill(p);
                // The cell has to be closed before its handle can serve as a fill colour; what
                // follows is drawn with the pattern, not into it.
                PDF_end_pattern(p);
                PDF_setcolor(p, "fill", "pattern", pattern, 0, 0, 0);
                PDF_rect(p, 0, 0, 100, 100);
                PDF_fill(p);
            });
        std::string pattern = QdfObjectWith(qdf, "/PatternType 1");
        EXPECT_NE(std::string::npos, pattern.find("/BBox [\n    0\n    0\n    10\n    10\n  ]"))
            << pattern;
        // No ystep option is given, so the step has to come out as the height of the ordered box,
        // 10.
        EXPECT_NE(std::string::npos, pattern.find("/YStep 10")) << pattern;
        // a red corner every 10 units both ways, white between
        std::vector<std::string> files;
        // The counter gives every box its own output name: tiled-0, tiled-1, tiled-2.
        ASSERT_TRUE(RenderWithBoth(path, Path("tiled-" + std::to_string(n++)), &files));
        for (const std::string &file : files)
        {
            Image img;
            ASSERT_TRUE(ReadPpm(file, &img)) << file;
            EXPECT_EQ("255 0 0", Pixel(img, 2, 2)) << file;
            // One cell to the right and two up: 12,22 has the offset 2,2 within its cell, the same
            // as the point before, so it is red if both steps are 10.
            EXPECT_EQ("255 0 0", Pixel(img, 12, 22)) << file;
            EXPECT_EQ("255 255 255", Pixel(img, 7, 7)) << file;
            // The x offset 2 lies within the red square but the y offset 7 does not, so this point
            // would turn red if the squares ran together vertically.
            EXPECT_EQ("255 255 255", Pixel(img, 2, 17)) << file;
        }
    }
}

} // namespace
} // namespace vtest
