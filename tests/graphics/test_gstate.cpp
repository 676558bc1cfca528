// Save levels, transformations, the values of the current level, fill and clip rule, and
// the return to defaults, seen in the content stream of a page.
#include "gfx_test_util.h"

#include <math.h>

namespace vtest
{
namespace
{

using GfxState = GfxTest;

// The six numbers a b c d e f of a cm operator map x to a*x + c*y + e and y to b*x + d*y + f.
// Rotating by 90 degrees therefore gives 0 1 -1 0 0 0, and skew 45 puts tan 45 = 1 into b. On a
// top-down page the flip 1 0 0 -1 0 842 is written before the first transformation, and the
// rotation's signs change so that it suits the downward y axis.
TEST_F(GfxState, OperatorsOfSaveLevelsAndTransformations)
{
    // The align row points the x axis along (3, 4): that vector has length 5, so the cosine is 0.6
    // and the sine 0.8. The angle 360 * 1e12 + 90 still fits a double exactly, so reducing it must
    // give the same clean numbers as 90. Setting the identity on a top-down page writes the flip a
    // second time, because the flip is its own inverse.
    const OpCase cases[] = {
        {"save and restore", "", [](PDF *p) { PDF_save(p); PDF_restore(p); }, "q\nQ\n"},
        {"neutral calls write nothing", "",
         [](PDF *p) {
             PDF_translate(p, 0, 0);
             PDF_scale(p, 1, 1);
             PDF_rotate(p, 0);
             PDF_skew(p, 0, 0);
             PDF_align(p, 0, 0);
             PDF_concat(p, 1, 0, 0, 1, 0, 0);
             // This matrix is 1e-7 away from the identity and still writes nothing, so the test
             // for a neutral matrix works with a tolerance and not with exact equality.
             PDF_concat(p, 1.0000001, 0, 0, 1, 0, 0);
         },
         ""},
        {"translate", "", [](PDF *p) { PDF_translate(p, 10, -20.5); }, "1 0 0 1 10 -20.5 cm\n"},
        {"scale", "", [](PDF *p) { PDF_scale(p, 2, 0.5); }, "2 0 0 0.5 0 0 cm\n"},
        {"rotate 90 exact", "", [](PDF *p) { PDF_rotate(p, 90); }, "0 1 -1 0 0 0 cm\n"},
        {"rotate 90 top-down", "topdown", [](PDF *p) { PDF_rotate(p, 90); },
         "1 0 0 -1 0 842 cm\n0 -1 1 0 0 0 cm\n"},
        {"rotate of a huge angle is reduced once", "", [](PDF *p) { PDF_rotate(p, 360.0 * 1e12 + 90); },
         "0 1 -1 0 0 0 cm\n"},
        {"skew 45 gives b = 1", "", [](PDF *p) { PDF_skew(p, 45, 0); }, "1 1 0 1 0 0 cm\n"},
        {"align", "", [](PDF *p) { PDF_align(p, 3, 4); }, "0.6 0.8 -0.8 0.6 0 0 cm\n"},
        {"concat prints small components with two more digits", "",
         [](PDF *p) { PDF_concat(p, 0.00001, 0, 0, 0.00001, 0, 0); }, "0.00001 0 0 0.00001 0 0 cm\n"},
        {"setmatrix identity on a top-down page undoes the flip", "topdown",
         [](PDF *p) { PDF_setmatrix(p, 1, 0, 0, 1, 0, 0); },
         "1 0 0 -1 0 842 cm\n1 0 0 -1 0 842 cm\n"},
        {"setmatrix relative to the current matrix", "",
         [](PDF *p) {
             PDF_translate(p, 100, 0);
             // A content stream can only multiply matrices, so an absolute matrix is written as
             // the wanted one times the inverse of the current one. With a shift of 100 in force,
             // 2 0 0 2 -100 0 maps x to 2x - 100, and the shift then brings it to 2x.
             PDF_setmatrix(p, 2, 0, 0, 2, 0, 0);
         },
         "1 0 0 1 100 0 cm\n2 0 0 2 -100 0 cm\n"},
        {"initgraphics returns to the default coordinates", "",
         [](PDF *p) {
             PDF_translate(p, 5, 5);
             PDF_setlinewidth(p, 3);
             // The reset writes just what differs from the defaults: the line width returns to 1,
             // then the inverse shift undoes the translation. No flatness operator appears, since
             // flatness was never set here; the next row sets it and gets 1 i.
             PDF_initgraphics(p);
         },
         "1 0 0 1 5 5 cm\n3 w\n1 w\n1 0 0 1 -5 -5 cm\n"},
        {"initgraphics after setflat resets the flatness", "",
         [](PDF *p) {
             PDF_setflat(p, 5);
             PDF_initgraphics(p);
         },
         "5 i\n1 i\n"},
    };
    CheckOps(cases);
}

// The limit of 40 counts the page's own level, which leaves 39 for saves. Error 2204 alone would
// not show which save failed, so the second half draws with exactly 39 saves and checks that they
// all arrive.
TEST_F(GfxState, ThirtyNineSavesAndNoMore)
{
    std::string msg;
    EXPECT_EQ(2204, DrawError(
                        [&] {
                            for (int i = 0; i < 39; ++i)
                                PDF_save(p);
                            EXPECT_EQ(0, VTEST_PDF_ERRNUM(p, (void) 0));
                            PDF_save(p);
                        },
                        &msg));
    EXPECT_EQ("Too many save levels (max. 40)", msg);

    // the 39 levels close again and the page ends cleanly
    std::string content = Draw([&] {
        for (int i = 0; i < 39; ++i)
            PDF_save(p);
        for (int i = 0; i < 39; ++i)
            PDF_restore(p);
    });
    // A pair of q and Q takes four bytes with its line ends, so 39 pairs make 156 bytes. The
    // length is compared, not the text.
    EXPECT_EQ(std::string(39, 'q').size() * 4, content.size());
}

TEST_F(GfxState, Errors)
{
    // The degenerate matrix has a*d - b*c = 1e-9 - 1e-9 = 0, and the six decimals of the message
    // show its small components as zero. Skew fails at 90 degrees because the tangent has no
    // finite value there.
    const ErrCase cases[] = {
        {"restore at page start", "", [](PDF *p) { PDF_restore(p); }, 2202,
         "Invalid restore (no matching save level)"},
        {"scale too close to 0", "", [](PDF *p) { PDF_scale(p, 1e-7, 1); }, 1101,
         "Floating point parameter 'sx' has bad value 0.000000100000000 (too close to 0)"},
        {"skew 90", "", [](PDF *p) { PDF_skew(p, 90, 0); }, 1108,
         "Floating-point parameter 'alpha' has bad value 90.000000"},
        {"skew beyond 360", "", [](PDF *p) { PDF_skew(p, 0, -361); }, 1108,
         "Floating-point parameter 'beta' has bad value -361.000000"},
        {"translate by NaN", "", [](PDF *p) { PDF_translate(p, 0, NAN); }, 1111,
         "Floating point parameter 'ty' has bad value (not a number)"},
        {"rotate by more than 1e18", "", [](PDF *p) { PDF_rotate(p, 1e19); }, 1113, nullptr},
        {"degenerate matrix", "", [](PDF *p) { PDF_concat(p, 1e-9, 1e-9, 1, 1, 0, 0); }, 1114,
         "Transformation matrix [0.000000 0.000000 1.000000 1.000000 0.000000 0.000000] cannot "
         "be applied (components too small)"},
        {"transformation inside a path", "", [](PDF *p) { PDF_moveto(p, 0, 0); PDF_translate(p, 1, 1); },
         2100, "Function must not be called in 'path' scope (it belongs in 'page', 'pattern', 'template' or 'glyph' scope: call PDF_fill, PDF_stroke or PDF_endpath first)"},
        {"save at document scope", "", [](PDF *p) { PDF_end_page_ext(p, ""); PDF_save(p); }, 2100,
         "Function must not be called in 'document' scope (it belongs in 'page', 'pattern', 'template' or 'glyph' scope: call PDF_begin_page_ext first)"},
        {"end of page above level 0", "", [](PDF *p) { PDF_save(p); PDF_end_page_ext(p, ""); }, 2200,
         "Unmatched save level"},
    };
    CheckErrors(cases);
}

TEST_F(GfxState, ValuesOfTheCurrentLevel)
{
    Draw(
        [&] {
            // The top-down flip is already part of the current matrix before any drawing call: f
            // holds the page height and d is -1.
            EXPECT_EQ(842, GstateValue(p, "ctm_f"));
            EXPECT_EQ(-1, GstateValue(p, "ctm_d"));
            // Flatness reads -1 until it is set, which is what lets a first PDF_setflat(p, 0)
            // count as a change.
            EXPECT_EQ(-1, GstateValue(p, "flatness"));
            // The reset goes to the unflipped coordinates, so from here on this page counts y
            // upward although it was begun as top-down.
            PDF_initgraphics(p);
            EXPECT_EQ(0, GstateValue(p, "ctm_f"));
            EXPECT_EQ(1, GstateValue(p, "ctm_d"));

            PDF_set_graphics_option(p, "fillrule=evenodd");
            PDF_save(p);
            PDF_setlinewidth(p, 4);
            PDF_setlinecap(p, 1);
            EXPECT_EQ(4, GstateValue(p, "linewidth"));
            EXPECT_EQ(1, GstateValue(p, "linecap"));
            // Changed inside the save level on purpose: the line width and cap set next to it fall
            // back at the restore, while both rules keep these values.
            PDF_set_graphics_option(p, "fillrule=winding cliprule=evenodd");
            PDF_restore(p);
            EXPECT_EQ(1, GstateValue(p, "linewidth"));
            EXPECT_EQ(0, GstateValue(p, "linecap"));
            EXPECT_EQ(10, GstateValue(p, "miterlimit"));
            // the rules belong to the content, not to a level
            EXPECT_STREQ("winding", pdf_get_fillrule(p));
            EXPECT_STREQ("evenodd", pdf_get_cliprule(p));

            PDF_moveto(p, 3, 4);
            EXPECT_EQ(3, GstateValue(p, "currentx"));
            EXPECT_EQ(4, GstateValue(p, "currenty"));
            PDF_stroke(p);
            // Painting ends the path, and the current point goes back to 0 with it.
            EXPECT_EQ(0, GstateValue(p, "currentx"));
            // The key lookup takes no PDF object and answers -1 for this name instead of raising
            // an error.
            EXPECT_EQ(-1, pdf_get_gstate_key("extgstate"));
        },
        "topdown");
}

TEST_F(GfxState, FillRuleKeywords)
{
    Draw([&] {
        // Keywords are matched without regard to case and read back in lower case.
        pdf_set_fillrule(p, "EvenOdd", 0);
        EXPECT_STREQ("evenodd", pdf_get_fillrule(p));
        pdf_set_fillrule(p, nullptr, -1);
        EXPECT_STREQ("default", pdf_get_fillrule(p));
    });
    std::string msg;
    EXPECT_EQ(1206, DrawError([&] { pdf_set_fillrule(p, "odd", 0); }, &msg));
    EXPECT_EQ("Bad parameter 'odd' for key 'fillrule'", msg);
}

} // namespace
} // namespace vtest

namespace vtest
{
namespace
{

// The stream of the first object whose dictionary holds `key`, from a QDF text.
std::string StreamWith(const std::string &qdf, const std::string &key)
{
    // The key must stand in the dictionary, ahead of its stream, for the first stream keyword
    // after it to be the right one. The result is the raw bytes, so the text must be uncompressed.
    // A key that is not found gives an empty string.
    size_t pos = qdf.find(key);
    if (pos == std::string::npos)
        return "";
    pos = qdf.find("stream\n", pos);
    size_t end = qdf.find("endstream", pos);
    // 7 is the length of the stream keyword with its line end. The line end before endstream stays
    // in the result.
    return qdf.substr(pos + 7, end - pos - 7);
}

// An uncoloured pattern takes its colour where it is used: a reset there must not write a
// colour, and a coloured pattern gets its default colour back.
TEST_F(GfxState, InitgraphicsInPatternsResetsColourOnlyWhereColourIsAllowed)
{
    // unused patterns are left out of qpdf's rewrite: read them as written, uncompressed
    setenv("VELLOXCOMPRESS", "0", 1);
    Draw(
        [&] {
        // Patterns begin at document scope, so the page that Draw opened has to end first; a new
        // one is begun after the patterns for Draw to close.
        PDF_end_page_ext(p, "");
        PDF_begin_pattern_ext(p, 10, 10, "painttype=uncolored");
        PDF_setlinewidth(p, 3);
        PDF_initgraphics(p);
        PDF_end_pattern(p);
        PDF_begin_pattern_ext(p, 10, 10, "painttype=colored");
        PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
        PDF_initgraphics(p);
        PDF_end_pattern(p);
        PDF_begin_page_ext(p, 595, 842, "");
        },
        "", "objectstreams=none");
    // The environment belongs to the whole process, so the variable is removed before later tests
    // write their files.
    unsetenv("VELLOXCOMPRESS");
    std::string raw = ReadFile(path);
    std::string uncoloured = StreamWith(raw, "/PaintType 2");
    EXPECT_EQ("3 w\n1 w\n\n", uncoloured) << "no colour operator; the writer's line end follows";
    std::string coloured = StreamWith(raw, "/PaintType 1");
    EXPECT_NE(std::string::npos, coloured.find("1 0 0 rg\n0 g\n")) << coloured;
}

} // namespace
} // namespace vtest
