// Presentation properties of the SVG renderer: initial values, font keywords and transforms.
#include "vecgra/pdf_svg_props.h"

#include <math.h>
#include <string.h>

namespace
{

struct kw_pair
{
    int keyword;
    int value;
};

// Font-size keywords with their sizes in tenths of a user unit.
constexpr kw_pair pdf_svg_font_size[] = {
    {SVG_KW_XX_SMALL, 20}, {SVG_KW_X_SMALL, 60},  {SVG_KW_SMALL, 100},    {SVG_KW_MEDIUM, 140},
    {SVG_KW_LARGE, 180},   {SVG_KW_X_LARGE, 220}, {SVG_KW_XX_LARGE, 260},
};

// Stretch keywords in order of width.
constexpr kw_pair pdf_svg_font_stretch[] = {
    {SVG_KW_ULTRA_CONDENSED, 1}, {SVG_KW_EXTRA_CONDENSED, 2}, {SVG_KW_CONDENSED, 3},
    {SVG_KW_SEMI_CONDENSED, 4},  {SVG_KW_NORMAL, 5},          {SVG_KW_SEMI_EXPANDED, 6},
    {SVG_KW_EXPANDED, 7},        {SVG_KW_EXTRA_EXPANDED, 8},  {SVG_KW_ULTRA_EXPANDED, 9},
};

// Weight classes with their weights; class 4 has none (the font selection takes 400).
constexpr kw_pair pdf_svg_font_weight[] = {
    {1, 100}, {2, 200}, {3, 300}, {5, 500}, {6, 600}, {7, 700}, {8, 800}, {9, 900},
};

constexpr bool stretch_in_order()
{
    for (size_t i = 0; i < sizeof pdf_svg_font_stretch / sizeof pdf_svg_font_stretch[0]; ++i)
        if (pdf_svg_font_stretch[i].value != (int) i + 1)
            return false;
    return true;
}
static_assert(stretch_in_order(), "stretch levels follow the table order");

} // namespace

void pdf_svg_props_init(pdf_svg_props *pr)
{
    memset(pr, 0, sizeof *pr);
    pr->cliprule = SVG_KW_NONZERO;
    pr->color = 0;
    pr->fill.kind = PDF_SVG_PAINT_COLOR;
    pr->fill.color = 0;
    pr->fill.fallback = -1;
    pr->fillopacity = 1.0;
    pr->fillpattern = -1;
    pr->fillgstate = -1;
    pr->fillrgb = 0;
    pr->fillrule = SVG_KW_NONZERO;
    pr->opacitygstate = -1;
    pr->opacity = 1.0;
    pr->stopcolor = 0;
    pr->stopopacity = 1.0;
    pr->stroke.kind = PDF_SVG_PAINT_NONE;
    pr->stroke.fallback = -1;
    pr->linecap = SVG_KW_BUTT;
    pr->linejoin = SVG_KW_MITER;
    pr->miterlimit = 4.0;
    pr->strokeopacity = 1.0;
    pr->strokepattern = -1;
    pr->strokegstate = -1;
    pr->strokergb = -1;
    pr->strokewidth = 1.0;
    pr->iccprofile = -1;
    pr->fontstretch = SVG_KW_NORMAL;
    pr->fontstyle = SVG_KW_NORMAL;
    pr->fontweight = 4;
    pr->font = -1;
    pr->fontsize = 12.0;
    pr->xheight = 6.0;
    pr->fontvariant = SVG_KW_NORMAL;
    pr->direction = SVG_KW_LTR;
    pr->kerning = PDF_SVG_UNSET;
    pr->textanchor = SVG_KW_START;
    pr->unicodebidi = SVG_KW_NORMAL;
    pr->writingmode = SVG_KW_LR_TB;
    pr->display = SVG_KW_INLINE;
    pr->overflow = SVG_KW_VISIBLE;
    pr->visibility = SVG_KW_VISIBLE;
    pr->clipleft = pr->clipbottom = pr->clipright = pr->cliptop = PDF_SVG_UNSET;
    pdc_identity_matrix(&pr->cliptrafo);
}

int pdf_svg_step_fontstretch(int keyword, int direction)
{
    const int n = (int) (sizeof pdf_svg_font_stretch / sizeof pdf_svg_font_stretch[0]);
    for (int i = 0; i < n; ++i)
        if (pdf_svg_font_stretch[i].keyword == keyword)
        {
            int j = i + (direction < 0 ? -1 : 1);
            if (j < 0 || j >= n)
                j = i;
            return pdf_svg_font_stretch[j].keyword;
        }
    return keyword;
}

double pdf_svg_font_size_keyword(int keyword)
{
    for (const kw_pair &k : pdf_svg_font_size)
        if (k.keyword == keyword)
            return k.value / 10.0;
    return 0.0;
}

int pdf_svg_font_weight_of_class(int cls)
{
    for (const kw_pair &k : pdf_svg_font_weight)
        if (k.keyword == cls)
            return k.value;
    return 0;
}

bool pdf_svg_transform_matrix(int type, const double *nums, int count, pdc_matrix *M)
{
    static const int needed[] = {6, 1, -1, 1, 2, 1, 1, 1, 2};
    if (type < 0 || type > 8 || needed[type] < 0 || count < needed[type])
        return false;
    switch (type)
    {
    case 0:
        *M = {nums[0], nums[1], nums[2], nums[3], nums[4], nums[5]};
        break;
    case 1:
        pdc_rotation_matrix(nums[0], M);
        break;
    case 3:
        pdc_scale_matrix(nums[0], nums[0], M);
        break;
    case 4:
        pdc_scale_matrix(nums[0], nums[1], M);
        break;
    case 5: // skewX: c = tan(angle)
        pdc_skew_matrix(0.0, nums[0], M);
        break;
    case 6: // skewY: b = tan(angle)
        pdc_skew_matrix(nums[0], 0.0, M);
        break;
    case 7:
        pdc_translation_matrix(nums[0], 0.0, M);
        break;
    default:
        pdc_translation_matrix(nums[0], nums[1], M);
        break;
    }
    return true;
}
