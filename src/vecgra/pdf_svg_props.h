// Presentation properties of the SVG renderer: the property part of an element's render state,
// text decorations, the keyword numbers the renderer tests, unit conversion and transforms.
#ifndef VELLOX_PDF_SVG_PROPS_H
#define VELLOX_PDF_SVG_PROPS_H

#include <stdint.h>

#include <type_traits>

#include "core/pdc_geom.h"

struct svg_e_node;

// Keyword numbers of the SVG reader (the word at svg_keywords[n - 1]) that the renderer stores
// and tests. Weights "100" to "900" are 1 to 9.
enum pdf_svg_kw
{
    SVG_KW_AUTO = 15,
    SVG_KW_BASELINE = 16,
    SVG_KW_BEVEL = 17,
    SVG_KW_BLINK = 19,
    SVG_KW_BOLD = 21,
    SVG_KW_BOLDER = 22,
    SVG_KW_BUTT = 23,
    SVG_KW_CONDENSED = 26,
    SVG_KW_CURRENTCOLOR = 27,
    SVG_KW_EVENODD = 34,
    SVG_KW_EXPANDED = 35,
    SVG_KW_EXTRA_CONDENSED = 36,
    SVG_KW_EXTRA_EXPANDED = 37,
    SVG_KW_HIDDEN = 41,
    SVG_KW_INHERIT = 43,
    SVG_KW_INLINE = 44,
    SVG_KW_LARGE = 47,
    SVG_KW_LARGER = 48,
    SVG_KW_LIGHTER = 49,
    SVG_KW_LINE_THROUGH = 50,
    SVG_KW_LR_TB = 54,
    SVG_KW_LTR = 55,
    SVG_KW_MEDIUM = 58,
    SVG_KW_MITER = 61,
    SVG_KW_NARROWER = 63,
    SVG_KW_NONE = 64,
    SVG_KW_NONZERO = 65,
    SVG_KW_NORMAL = 66,
    SVG_KW_OBJECTBOUNDINGBOX = 67,
    SVG_KW_OVERLINE = 69,
    SVG_KW_PRESERVE = 71,
    SVG_KW_REGULAR = 74,
    SVG_KW_ROUND = 80,
    SVG_KW_SCROLL = 86,
    SVG_KW_SEMI_CONDENSED = 87,
    SVG_KW_SEMI_EXPANDED = 88,
    SVG_KW_SMALL = 93,
    SVG_KW_SMALLER = 95,
    SVG_KW_SQUARE = 98,
    SVG_KW_START = 99,
    SVG_KW_SUB = 101,
    SVG_KW_SUPER = 102,
    SVG_KW_ULTRA_CONDENSED = 115,
    SVG_KW_ULTRA_EXPANDED = 116,
    SVG_KW_UNDERLINE = 117,
    SVG_KW_USERSPACEONUSE = 119,
    SVG_KW_VISIBLE = 120,
    SVG_KW_WIDER = 121,
    SVG_KW_X_LARGE = 122,
    SVG_KW_X_SMALL = 123,
    SVG_KW_XMAXYMAX = 124,
    SVG_KW_XMAXYMID = 125,
    SVG_KW_XMAXYMIN = 126,
    SVG_KW_XMIDYMAX = 127,
    SVG_KW_XMIDYMID = 128,
    SVG_KW_XMIDYMIN = 129,
    SVG_KW_XMINYMAX = 130,
    SVG_KW_XMINYMID = 131,
    SVG_KW_XMINYMIN = 132,
    SVG_KW_XX_LARGE = 133,
    SVG_KW_XX_SMALL = 134,
};

// Unit codes of lengths and angles.
enum pdf_svg_unit
{
    SVG_UNIT_NONE = 0,
    SVG_UNIT_DEG = 1,
    SVG_UNIT_GRAD = 2,
    SVG_UNIT_RAD = 3,
    SVG_UNIT_EM = 4,
    SVG_UNIT_EX = 5,
    SVG_UNIT_PX = 6,
    SVG_UNIT_IN = 7,
    SVG_UNIT_CM = 8,
    SVG_UNIT_MM = 9,
    SVG_UNIT_PT = 10,
    SVG_UNIT_PC = 11,
    SVG_UNIT_PERCENT = 12,
};

// Directions of a length: the reference of a percentage without an explicit one.
#define PDF_SVG_HORIZONTAL 0
#define PDF_SVG_VERTICAL 1
#define PDF_SVG_OTHER 2

// "Not given" for kerning (auto), baseline-shift sub and super, and the clip rectangle (auto).
#define PDF_SVG_UNSET (-1e18)

// Paint kinds of fill and stroke.
#define PDF_SVG_PAINT_NONE 0
#define PDF_SVG_PAINT_INHERIT 1
#define PDF_SVG_PAINT_CURRENTCOLOR 2
#define PDF_SVG_PAINT_COLOR 3
#define PDF_SVG_PAINT_REF 4

// Fill or stroke as specified: the reference target is the element a url() names (null when
// it names none), the fallback colour -1 when there is none.
struct pdf_svg_paint
{
    int kind;
    int32_t color; // 0xRRGGBB
    const svg_e_node *target;
    int32_t fallback;
};

// Decoration kinds of text_deco.
#define PDF_SVG_DECO_UNDERLINE 24
#define PDF_SVG_DECO_OVERLINE 14
#define PDF_SVG_DECO_LINETHROUGH 15

// One text decoration captured from an element with the paint in effect there. The records of
// a graphic live in one vector of the render context; render states only point to them.
struct text_deco
{
    int kind;
    int colortype;
    int fillpattern;
    int32_t fillcolor;
    double fillopacity;
    int strokepattern;
    int32_t strokecolor;
    double strokeopacity;
    double strokewidth;
    double *dasharray; // owned, core memory; null for none
    int dashcount;
    double dashoffset;
};

// The property part of an element's render state. A child's state starts as a copy of its
// parent's, which is the whole inheritance; pdf_svg_props_init gives the initial values.
// Pointers borrow from the parsed document or the render context.
struct pdf_svg_props
{
    int cliprule;
    int32_t color;
    pdf_svg_paint fill;
    double fillopacity;
    int fillpattern;
    int fillgstate;
    int32_t fillrgb; // -1: no colour
    int fillrule;
    int opacitygstate;
    double opacity;
    int32_t stopcolor;
    double stopopacity;
    pdf_svg_paint stroke;
    int linecap;
    int linejoin;
    double miterlimit;
    double strokeopacity;
    int strokepattern;
    int strokegstate;
    int32_t strokergb;
    double strokewidth;
    const double *dashvalues;
    const uint8_t *dashunits;
    int dashcount;
    double dashoffset;
    int hasmarkers;
    const svg_e_node *markerend;
    const svg_e_node *markermid;
    const svg_e_node *markerstart;
    int iccprofile;
    int fontstretch;
    int fontstyle;
    int fontweight; // class 1 to 9
    const char *const *fontfamilynames;
    const int *fontfamilycodes;
    int fontfamilycount;
    int font;
    double fontsizeadjust;
    double fontsize;
    double xheight;
    int fontvariant;
    double baselineshift;
    int direction;
    double kerning;
    double letterspacing;
    int textanchor;
    text_deco *textdeco[3];
    int unicodebidi;
    double wordspacing;
    int writingmode;
    int xmlspace;
    const char *xmlbase;
    int display;
    int overflow;
    int visibility;
    double clipleft, clipbottom, clipright, cliptop;
    pdc_matrix cliptrafo;
};

static_assert(std::is_trivially_destructible_v<pdf_svg_paint>);
static_assert(std::is_trivially_destructible_v<text_deco>);
static_assert(std::is_trivially_copyable_v<pdf_svg_props>);

// Fills `pr` with the initial values of an outermost element. Does not raise.
void pdf_svg_props_init(pdf_svg_props *pr);

// ---- units (no render context needed) ------------------------------------------------------

// What a length or angle converts to: the number in user units (lengths) or degrees (angles).
// `unitscale` is the current viewport's factor for absolute units, `fontsize` and `xheight`
// the element's, `ref` the percentage reference the caller chose. Unknown unit codes give the
// number unchanged. Does not raise.
double pdf_svg_length_value(double number, int unit, double unitscale, double fontsize,
                            double xheight, double ref);

// ---- preserveAspectRatio and viewBox -----------------------------------------------------------

// Fit methods of a viewport mapping (pdc_fitmethod codes).
#define PDF_SVG_FIT_SLICE 2
#define PDF_SVG_FIT_MEET 3
#define PDF_SVG_FIT_ENTIRE 4

// The fit method word for log lines: "slice", "meet" or "entire".
const char *pdf_svg_fitmethod_word(int method);

// The fit method and relative position of a preserveAspectRatio value given as its align
// keyword and meet flag (0 for slice); `align` 0 means no value. Does not raise.
void pdf_svg_get_fitmethod(int align, int meet, int *method, pdc_vector *relpos);

// ---- font keyword tables ---------------------------------------------------------------------------

// The neighbouring stretch keyword (direction -1 narrower, +1 wider); the ends stay, a
// keyword outside the nine stretches is returned unchanged. Does not raise.
int pdf_svg_step_fontstretch(int keyword, int direction);
// The size in user units of an absolute font-size keyword, 0 for any other. Does not raise.
double pdf_svg_font_size_keyword(int keyword);
// The weight (100..900) of a weight class, 0 for a class without one (4). Does not raise.
int pdf_svg_font_weight_of_class(int cls);

// The matrix of one transform value of `type` with its numbers (the reader's transform codes:
// 0 matrix, 1 rotate, 3 scale with one number, 4 scale, 5 skewX, 6 skewY, 7 translate with
// one number, 8 translate) into `M`. Returns false for an unknown type or too few numbers.
// Does not raise.
bool pdf_svg_transform_matrix(int type, const double *nums, int count, pdc_matrix *M);

#endif
