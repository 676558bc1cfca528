// Lengths, angles and units of the SVG renderer.
#include "vecgra/pdf_svg_props.h"

double pdf_svg_length_value(double number, int unit, double unitscale, double fontsize,
                            double xheight, double ref)
{
    switch (unit)
    {
    case SVG_UNIT_GRAD:
        return number * 0.9;
    case SVG_UNIT_RAD:
        return number * PDC_RAD2DEG;
    case SVG_UNIT_EM:
        return number * fontsize;
    case SVG_UNIT_EX:
        return number * xheight;
    case SVG_UNIT_IN:
        return number * 72.0 * unitscale;
    // The factors of the renderer's unit table, not 72/2.54: drawings measured in centimetres
    // have always come out at this size.
    case SVG_UNIT_CM:
        return number * 28.346472 * unitscale;
    case SVG_UNIT_MM:
        return number * 2.8346472 * unitscale;
    case SVG_UNIT_PT:
        return number * unitscale;
    case SVG_UNIT_PC:
        return number * 12.0 * unitscale;
    case SVG_UNIT_PERCENT:
        return number / 100.0 * ref;
    default: // plain numbers, degrees, pixels and unknown codes
        return number;
    }
}
