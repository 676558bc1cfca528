// Presentation properties of the SVG renderer: the property part of an element's render state,
// text decorations, the keyword numbers the renderer tests, unit conversion and transforms.
#ifndef VELLOX_PDF_SVG_PROPS_H
#define VELLOX_PDF_SVG_PROPS_H

#include <stdint.h>

#include <type_traits>

#include "core/pdc_geom.h"
#include "svg/svg_tables.h"
#include "svg/svg_values.h"

struct svg_e_node;
struct pdf_svg_context;
struct node_pe;
struct pdc_core;

// Directions of a length: the reference of a percentage without an explicit one.
#define PDF_SVG_HORIZONTAL 0
#define PDF_SVG_VERTICAL 1
#define PDF_SVG_OTHER 2

// "Not given" for kerning (auto), baseline-shift sub and super, and the clip rectangle (auto).
#define PDF_SVG_UNSET (-1e18)

// Fill or stroke as specified (kind SVG_PAINT_*): the reference target is the element a url() names
// (null when it names none), the fallback colour -1 when there is none.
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

// One text decoration captured from an element with the paint in effect there. The records
// and their dash arrays are temporary memory of the call that renders; render states only
// point to them.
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
    double *dasharray; // temporary memory; null for none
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

// ---- units (no render context needed) --------------------------------------------------------

// What a length or angle converts to: the number in user units (lengths) or degrees (angles).
// `unitscale` is the current viewport's factor for absolute units, `fontsize` and `xheight`
// the element's, `ref` the percentage reference the caller chose. Unknown unit codes give the
// number unchanged. Does not raise.
double pdf_svg_length_value(double number, int unit, double unitscale, double fontsize,
                            double xheight, double ref);

// ---- preserveAspectRatio and viewBox ---------------------------------------------------------

// Fit methods of a viewport mapping (pdc_fitmethod codes).
#define PDF_SVG_FIT_SLICE 2
#define PDF_SVG_FIT_MEET 3
#define PDF_SVG_FIT_ENTIRE 4

// The fit method word for log lines: "slice", "meet" or "entire".
const char *pdf_svg_fitmethod_word(int method);

// The fit method and relative position of a preserveAspectRatio value given as its align
// keyword and meet flag (0 for slice); `align` 0 means no value. Does not raise.
void pdf_svg_get_fitmethod(int align, int meet, int *method, pdc_vector *relpos);

// ---- font keyword tables ---------------------------------------------------------------------

// The neighbouring stretch keyword (direction -1 narrower, +1 wider); the ends stay, a
// keyword outside the nine stretches is returned unchanged. Does not raise.
int pdf_svg_step_fontstretch(int keyword, int direction);
// The size in user units of an absolute font-size keyword, 0 for any other. Does not raise.
double pdf_svg_font_size_keyword(int keyword);
// The weight (100..900) of a weight class, 0 for a class without one (4). Does not raise.
int pdf_svg_font_weight_of_class(int cls);

// ---- processors and helpers on a render context ----------------------------------------------

// A length or angle of the element in user units or degrees: the unit table with the current
// viewport's unit scale; a percentage refers to `ref` when given, else to the viewport's
// width (direction PDF_SVG_HORIZONTAL), height (PDF_SVG_VERTICAL) or normalised diagonal.
// Does not raise.
double pdf_svg_convert_length(pdf_svg_context *ctx, const node_pe *st, double number, int unit,
                              int direction, const double *ref);
// The same for a typed length value; `absent` for a missing value or a keyword. Does not raise.
double pdf_svg_value_length(pdf_svg_context *ctx, const node_pe *st, const svg_an *v, int direction,
                            double absent);
// "data", "element" or "file" for a link kind (message parameter). Does not raise.
const char *pdf_svg_get_linktype(int kind);
// True for a usable box; else warning 10013 and false.
bool pdf_svg_check_bbox(pdc_core *pdc, const pdc_rectangle *box);
// Extend the pre-pass bounding box by a point, a Bezier curve, or the segments of a Bezier
// set starting at `start` (through the element's own transformation when the box is wanted
// in transformed space). Do not raise.
void pdf_svg_bbox_add_point(pdf_svg_context *ctx, double x, double y);
void pdf_svg_bbox_add_curve(pdf_svg_context *ctx, const pdc_vector *p0, const pdc_vector *p1,
                            const pdc_vector *p2, const pdc_vector *p3);
void pdf_svg_bbox_add_curves(pdf_svg_context *ctx, const pdc_vector *start,
                             const pdc_bezier_set *set);

// The element's own value of the attribute `name` (one its element lists), or null. Does not
// raise.
const svg_an *pdf_svg_elem_attr(const node_pe *st, const char *name);
// The element's own plain number (one without a keyword) of the attribute `name`, else
// `absent`. Does not raise.
double pdf_svg_elem_number(const node_pe *st, const char *name, double absent);
// Logs the six numbers of M through `fmt` at trace level 3 of the graphic. Does not raise.
void pdf_svg_log_matrix(pdf_svg_context *ctx, const char *fmt, const pdc_matrix *M);
// The embedding matrix of the viewport (x, y, width, height) for a preserveAspectRatio and a
// viewBox value (either null) and unit scale s, into `pl` (fit scale, window, matrix). Writes
// nothing. Does not raise.
void pdf_svg_calc_viewport(pdf_svg_context *ctx, const svg_an *aspect, const svg_an *viewbox,
                           double x, double y, double width, double height, double s,
                           pdc_placement *pl);
// Clips to the viewport when the state's overflow is hidden (shrunk by its clip rectangle).
// Callers call it only while content is written. Raises the path errors.
void pdf_svg_clip_viewport(pdf_svg_context *ctx, const node_pe *st, double x, double y,
                           double width, double height);

// Element processors of svg, symbol, view, switch and use. They raise 1000, the content
// errors, and through pdf_svg_error 10010 and 10012 where the error conditions ask; use
// raises 3803 for a reference cycle.
void pdf_svg_epr_svg(pdf_svg_context *ctx, node_pe *st);
void pdf_svg_epr_symbol(pdf_svg_context *ctx, node_pe *st);
void pdf_svg_epr_view(pdf_svg_context *ctx, node_pe *st);
void pdf_svg_epr_switch(pdf_svg_context *ctx, node_pe *st);
void pdf_svg_epp_use(pdf_svg_context *ctx, node_pe *st, int modes);
void pdf_svg_epr_use(pdf_svg_context *ctx, node_pe *st);

// Attribute processors of the presentation properties above, transform, xml:base and
// xml:space (processing pass, apr; pre-pass, app). Where the pre-pass does the same work the
// processing pass does, both slots take the apr function. They raise 1000 and, where they
// write content, the content errors; color-profile raises what the profile element raises.
typedef void (*pdf_svg_prop_fn)(pdf_svg_context *ctx, node_pe *st, const svg_an *value);
void pdf_svg_apr_baseline_shift(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_color(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_color_profile(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_direction(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_display(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_fill_rule(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_font_family(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_font_size(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_font_size_adjust(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_font_stretch(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_font_style(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_font_variant(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_font_weight(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_kerning(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_letter_spacing(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_overflow(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_stop_color(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_stop_opacity(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_text_anchor(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_text_decoration(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_unicode_bidi(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_visibility(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_word_spacing(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_writing_mode(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_transform(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_xml_base(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_xml_space(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_app_transform(pdf_svg_context *ctx, node_pe *st, const svg_an *v);

// The attribute index of the color property.
#define PDF_SVG_A_COLOR SVG_A_COLOR
// The colour currentColor stands for in the element: its own color value, wherever it stands
// among the element's attributes, else the inherited one. Does not raise.
int32_t pdf_svg_current_color(const node_pe *st);

// The rows these processors fill in the attribute dispatch tables, by attribute index.
struct pdf_svg_prop_row
{
    int index;
    pdf_svg_prop_fn apr; // processing pass
    pdf_svg_prop_fn app; // pre-pass, null for none
};
inline constexpr pdf_svg_prop_row pdf_svg_prop_rows[] = {
    {SVG_A_BASELINE_SHIFT, pdf_svg_apr_baseline_shift, pdf_svg_apr_baseline_shift},
    {SVG_A_COLOR, pdf_svg_apr_color, pdf_svg_apr_color},
    {SVG_A_COLOR_PROFILE, pdf_svg_apr_color_profile, nullptr},
    {SVG_A_DIRECTION, pdf_svg_apr_direction, pdf_svg_apr_direction},
    {SVG_A_DISPLAY, pdf_svg_apr_display, nullptr},
    {SVG_A_FILL_RULE, pdf_svg_apr_fill_rule, nullptr},
    {SVG_A_FONT_FAMILY, pdf_svg_apr_font_family, pdf_svg_apr_font_family},
    {SVG_A_FONT_SIZE, pdf_svg_apr_font_size, pdf_svg_apr_font_size},
    {SVG_A_FONT_SIZE_ADJUST, pdf_svg_apr_font_size_adjust, pdf_svg_apr_font_size_adjust},
    {SVG_A_FONT_STRETCH, pdf_svg_apr_font_stretch, pdf_svg_apr_font_stretch},
    {SVG_A_FONT_STYLE, pdf_svg_apr_font_style, pdf_svg_apr_font_style},
    {SVG_A_FONT_VARIANT, pdf_svg_apr_font_variant, pdf_svg_apr_font_variant},
    {SVG_A_FONT_WEIGHT, pdf_svg_apr_font_weight, pdf_svg_apr_font_weight},
    {SVG_A_KERNING, pdf_svg_apr_kerning, pdf_svg_apr_kerning},
    {SVG_A_LETTER_SPACING, pdf_svg_apr_letter_spacing, pdf_svg_apr_letter_spacing},
    {SVG_A_OVERFLOW, pdf_svg_apr_overflow, nullptr},
    {SVG_A_STOP_COLOR, pdf_svg_apr_stop_color, nullptr},
    {SVG_A_STOP_OPACITY, pdf_svg_apr_stop_opacity, nullptr},
    {SVG_A_TEXT_ANCHOR, pdf_svg_apr_text_anchor, pdf_svg_apr_text_anchor},
    {SVG_A_TEXT_DECORATION, pdf_svg_apr_text_decoration, pdf_svg_apr_text_decoration},
    {SVG_A_UNICODE_BIDI, pdf_svg_apr_unicode_bidi, pdf_svg_apr_unicode_bidi},
    {SVG_A_VISIBILITY, pdf_svg_apr_visibility, pdf_svg_apr_visibility},
    {SVG_A_WORD_SPACING, pdf_svg_apr_word_spacing, pdf_svg_apr_word_spacing},
    {SVG_A_WRITING_MODE, pdf_svg_apr_writing_mode, pdf_svg_apr_writing_mode},
    {SVG_A_TRANSFORM, pdf_svg_apr_transform, pdf_svg_app_transform},
    {SVG_A_XMLBASE, pdf_svg_apr_xml_base, nullptr},
    {SVG_A_XMLSPACE, pdf_svg_apr_xml_space, pdf_svg_apr_xml_space},
};

// Multiplies the matrix of a transform value into M (M becomes T × M); false, M unchanged,
// when the value's matrix is degenerate. Does not raise.
bool pdf_svg_get_transform(pdf_svg_context *ctx, pdc_matrix *M, const svg_an *v);

#endif
