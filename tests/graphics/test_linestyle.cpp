// Line style setters and graphics options: operators written only on change, validation
// with the core's number texts, and the fixed order of the graphics options.
#include "gfx_test_util.h"

namespace vtest
{
namespace
{

using GfxLineStyle = GfxTest;

// A setter compares the new value with the one in force and stays silent when they agree within a
// small tolerance, so 2.0000001 after 2 writes nothing.
TEST_F(GfxLineStyle, OperatorsOnlyWhenTheValueChanges)
{
    const OpCase cases[] = {
        {"width 1 on a fresh page", "", [](PDF *p) { PDF_setlinewidth(p, 1); }, ""},
        {"width 2 twice", "", [](PDF *p) { PDF_setlinewidth(p, 2); PDF_setlinewidth(p, 2.0000001); },
         "2 w\n"},
        {"cap, join, miter, flatness", "", [](PDF *p) {
             // Cap 0 and miter limit 10 are the defaults and leave no operator. Flatness 0 is
             // written once, because an unset flatness differs from 0, and the second call finds
             // it unchanged.
             PDF_setlinecap(p, 0);
             PDF_setlinecap(p, 2);
             PDF_setlinejoin(p, 1);
             PDF_setmiterlimit(p, 10);
             PDF_setmiterlimit(p, 4.5);
             PDF_setflat(p, 0);
             PDF_setflat(p, 0);
         },
         "2 J\n1 j\n4.5 M\n0 i\n"},
        {"solid line stays unwritten", "", [](PDF *p) { PDF_setdash(p, 0, 0); }, ""},
        {"dash and back to solid", "", [](PDF *p) { PDF_setdash(p, 3, 2); PDF_setdash(p, 0, 0); },
         "[3 2 ]0 d\n[] 0 d\n"},
        {"a zero dash is a pattern", "", [](PDF *p) { PDF_setdash(p, 0, 5); }, "[0 5 ]0 d\n"},
        {"dash patterns are written every time", "",
         [](PDF *p) {
             // Unlike the other values, a dash pattern is not compared with the one before, so the
             // same list is written twice.
             PDF_setdashpattern(p, "dasharray={1 2 3} dashphase=1.5");
             PDF_setdashpattern(p, "dasharray={1 2 3} dashphase=1.5");
         },
         "[1 2 3 ]1.5 d\n[1 2 3 ]1.5 d\n"},
        {"none, a single value and no dasharray give the solid line", "",
         [](PDF *p) {
             // The dashed line is set again before each variant, because the solid line is written
             // only when a pattern is in force; without it the second and third variant would
             // leave nothing to see.
             PDF_setdash(p, 1, 1);
             PDF_setdashpattern(p, "dasharray=none");
             PDF_setdash(p, 1, 1);
             PDF_setdashpattern(p, "dasharray={4}");
             PDF_setdash(p, 1, 1);
             PDF_setdashpattern(p, "");
         },
         "[1 1 ]0 d\n[] 0 d\n[1 1 ]0 d\n[] 0 d\n[1 1 ]0 d\n[] 0 d\n"},
        {"polydash", "", [](PDF *p) { float d[] = {2.5f, 1}; PDF_setpolydash(p, d, 2); },
         "[2.5 1 ]0 d\n"},
        {"polydash with length 0 is the solid line", "",
         [](PDF *p) { float d[] = {2}; PDF_setdash(p, 1, 1); PDF_setpolydash(p, d, 0); },
         "[1 1 ]0 d\n[] 0 d\n"},
        {"a level keeps its own style across save and restore", "",
         [](PDF *p) {
             PDF_save(p);
             PDF_setlinewidth(p, 2);
             PDF_restore(p);
             // The restore brought the width back to 1, so 2 is a change again. If the setter
             // remembered the last written value instead of the level's own, this operator would
             // be missing and the line would be drawn at width 1.
             PDF_setlinewidth(p, 2);
         },
         "q\n2 w\nQ\n2 w\n"},
        {"graphics options in their fixed order", "",
         [](PDF *p) {
             // The options come in nearly the reverse of the order in which they are applied:
             // dash, flatness, width, cap, join, miter limit. The fill rule writes no operator.
             PDF_set_graphics_option(
                 p, "miterlimit=3 linejoin=bevel linecap=round linewidth=0.5 flatness=2 "
                    "dasharray={5 1} dashphase=2 fillrule=evenodd");
         },
         "[5 1 ]2 d\n2 i\n0.5 w\n1 J\n2 j\n3 M\n"},
        {"initgraphicsstate resets first", "",
         [](PDF *p) {
             PDF_setlinewidth(p, 7);
             // The reset stands last in the list but runs first; otherwise it would wipe out the
             // new width. The stream shows 7, the default 1, then 3.
             PDF_set_graphics_option(p, "linewidth=3 initgraphicsstate=true");
         },
         "7 w\n1 w\n3 w\n"},
        {"colours after the rules, before the dash", "",
         [](PDF *p) {
             // Fill colour comes before stroke colour and both before the dash, whatever the order
             // in the list.
             PDF_set_graphics_option(p, "dasharray={2 2} strokecolor={rgb 1 0 0} "
                                        "fillcolor={gray 0.5}");
         },
         "0.5 g\n1 0 0 RG\n[2 2 ]0 d\n"},
        {"dashphase alone has no effect", "",
         [](PDF *p) { PDF_set_graphics_option(p, "dashphase=3"); }, ""},
        {"an empty dasharray option is the solid line", "",
         [](PDF *p) { PDF_setdash(p, 1, 2); PDF_set_graphics_option(p, "dasharray={}"); },
         "[1 2 ]0 d\n[] 0 d\n"},
    };
    CheckOps(cases);
}

TEST_F(GfxLineStyle, FillRuleFromGraphicsOptionsPaints)
{
    // The first clip writes W* although no clip rule was set, because it takes over the even-odd
    // fill rule. Once cliprule=winding is given, the clip rule stands on its own and the last clip
    // writes W.
    EXPECT_EQ("0 0 m\n1 1 l\nf*\n0 0 m\nW* n\n0 0 m\nW n\n", Draw([&] {
                  PDF_set_graphics_option(p, "fillrule=evenodd");
                  PDF_moveto(p, 0, 0);
                  PDF_lineto(p, 1, 1);
                  PDF_fill(p);
                  PDF_moveto(p, 0, 0);
                  PDF_clip(p); // default clip rule follows the fill rule
                  PDF_set_graphics_option(p, "cliprule=winding");
                  PDF_moveto(p, 0, 0);
                  PDF_clip(p);
              }));
}

TEST_F(GfxLineStyle, Errors)
{
    // The rows sit at or just past the limits: caps end at 2, the miter limit starts at 1,
    // flatness ends at 100 and a dash has at most 12 values. Too many values give 1404 from the
    // option list but 1124 from PDF_setpolydash, which counts them itself. A width of 0 gives 1107
    // by either route, since the graphics option ends in the same setter.
    const ErrCase cases[] = {
        {"cap 3", "", [](PDF *p) { PDF_setlinecap(p, 3); }, 1106,
         "Integer parameter 'cap' has bad value 3"},
        {"cap -1", "", [](PDF *p) { PDF_setlinecap(p, -1); }, 1106,
         "Integer parameter 'cap' has bad value -1"},
        {"join 7", "", [](PDF *p) { PDF_setlinejoin(p, 7); }, 1106,
         "Integer parameter 'join' has bad value 7"},
        {"miter 0.5", "", [](PDF *p) { PDF_setmiterlimit(p, 0.5); }, 1107,
         "Floating point parameter 'miter' has bad value 0.500000000000000 (minimum 1.000000)"},
        {"flatness 101", "", [](PDF *p) { PDF_setflat(p, 101); }, 1109,
         "Floating point parameter 'flat' has bad value 101.000000000000000 (maximum "
         "100.000000)"},
        {"width 0", "", [](PDF *p) { PDF_setlinewidth(p, 0); }, 1107, nullptr},
        {"negative dash", "", [](PDF *p) { PDF_setdash(p, -1, 2); }, 1107, nullptr},
        {"13 dash values", "", [](PDF *p) { PDF_setdashpattern(p, "dasharray={1 1 1 1 1 1 1 1 1 1 1 1 1}"); },
         1404, nullptr},
        {"13 polydash values", "",
         [](PDF *p) { float d[13] = {1}; PDF_setpolydash(p, d, 13); }, 1124,
         "Too many 'darray' parameters (maximum 12)"},
        {"negative polydash value", "",
         [](PDF *p) { float d[2] = {1, -1}; PDF_setpolydash(p, d, 2); }, 1107, nullptr},
        {"polydash without array", "", [](PDF *p) { PDF_setpolydash(p, nullptr, 2); }, 1100,
         "Parameter 'darray' is empty"},
        {"graphics option linewidth 0 reaches the setter", "",
         [](PDF *p) { PDF_set_graphics_option(p, "linewidth=0"); }, 1107, nullptr},
        {"unknown graphics option", "", [](PDF *p) { PDF_set_graphics_option(p, "linewdth=2"); },
         1400, "Unknown option 'linewdth'"},
        {"line style inside a path", "", [](PDF *p) { PDF_moveto(p, 0, 0); PDF_setlinewidth(p, 2); },
         2100, "Function must not be called in 'path' scope (it belongs in 'page', 'pattern', 'template' or 'glyph' scope: call PDF_fill, PDF_stroke or PDF_endpath first)"},
    };
    CheckErrors(cases);
}

} // namespace
} // namespace vtest
