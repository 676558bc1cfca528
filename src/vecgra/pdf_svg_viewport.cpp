// Viewports of the SVG renderer: preserveAspectRatio and viewBox mapping.
#include "vecgra/pdf_svg_props.h"

const char *pdf_svg_fitmethod_word(int method)
{
    switch (method)
    {
    case PDF_SVG_FIT_SLICE:
        return "slice";
    case PDF_SVG_FIT_ENTIRE:
        return "entire";
    default:
        return "meet";
    }
}

void pdf_svg_get_fitmethod(int align, int meet, int *method, pdc_vector *relpos)
{
    *method = PDF_SVG_FIT_MEET;
    relpos->x = relpos->y = 0.5;
    if (align == 0)
        return;
    if (align == SVG_KW_NONE)
    {
        *method = PDF_SVG_FIT_ENTIRE;
        return;
    }
    if (!meet)
        *method = PDF_SVG_FIT_SLICE;
    if (align < SVG_KW_XMAXYMAX || align > SVG_KW_XMINYMIN)
    {
        relpos->x = relpos->y = 0.0;
        return;
    }
    // The nine alignments are numbered xMax…, xMid…, xMin… with Max, Mid, Min inside each.
    static const double frac[3] = {1.0, 0.5, 0.0};
    int i = align - SVG_KW_XMAXYMAX;
    relpos->x = frac[i / 3];
    relpos->y = frac[i % 3];
}
