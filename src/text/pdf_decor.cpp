// Decoration lines of placed text (underline, strikeout, overline) and the offsets of the
// copies that simulate bold.
#include "text/pdf_text.h"

#include <math.h>

#include "color/pdf_color.h"
#include "document/pdf_document.h"
#include "font/pdf_font.h"
#include "graphics/pdf_gstate.h"

// Computes where the decoration lines of a text run lie and paints them, either as plain stroked
// lines or, for SVG text, as rectangles with their own paint. Positions come from the font metrics
// scaled by the font size, and the direction of the y axis decides their sign. Colour and opacity
// are set only for the rectangles; the plain lines use the current stroke colour. A separate
// helper gives the shifts for simulated bold.
double pdf_get_underline_thickness(pdf_font *font, const pdf_text_options *to)
{
    // a font without a thickness gets the usual one, and keeps it
    if (font->ft.m.underlineThickness == 0)
        font->ft.m.underlineThickness = 50;
    // Metrics are in thousandths of the font size: at size 12, scaling 1 and thickness 50 the line
    // is 0.6 wide.
    return fabs(to->horizscaling * to->fontsize / 1000 * font->ft.m.underlineThickness);
}

// Changes the current line width without restoring it, so the caller has to enclose it in a save
// and restore.
static void draw_line(PDF *p, double width, double x0, double y0, double x1, double y1)
{
    pdf__setlinewidth(p, width);
    pdf__moveto(p, x0, y0);
    pdf__lineto(p, x1, y1);
    pdf__stroke(p);
}

// Sets the pattern and then the colour of a record's fill or stroke, where given; false when
// neither is.
static bool set_paint(PDF *p, int fstype, int pattern, long rgb, int colorflag)
{
    // -1 marks a pattern or colour that is not given.
    if (pattern != -1)
        pdf_set_pattern_color(p, fstype, pattern);
    if (rgb != -1)
        pdf_set_rgb24_color(p, fstype, colorflag, rgb, nullptr);
    return pattern != -1 || rgb != -1;
}

// One decoration rectangle of SVG text, painted with the record's own fill, stroke and
// opacity; its settings end with the rectangle.
static void draw_decoration_rect(PDF *p, const pdf_decoration *dec, double x, double y,
                                 double width, double height)
{
    pdf__save(p);
    bool fill = set_paint(p, pdf_fill, dec->fillpattern, dec->fillcolor, dec->colorflag);
    bool strokepaint =
        set_paint(p, pdf_stroke, dec->strokepattern, dec->strokecolor, dec->colorflag);
    // A stroke needs both a paint and a positive width.
    bool stroke = strokepaint && dec->strokewidth > 0;
    if (stroke)
    {
        pdf__setlinecap(p, 2);
        pdf__setlinewidth(p, dec->strokewidth);
        if (dec->ndash != 0)
            pdf_set_dasharray(p, dec->dasharray, dec->ndash, dec->dashphase);
    }
    pdf_set_opacity(p, dec->strokeopacity, dec->fillopacity, 1);
    pdf__rect(p, x, y, width, height);
    if (fill && stroke)
        pdf__fill_stroke(p);
    else if (fill)
        pdf__fill(p);
    else if (stroke)
        pdf__stroke(p);
    else
        pdf__endpath(p);
    pdf__restore(p);
}

void pdf_draw_text_decorations(PDF *p, pdf_font *font, const pdf_text_options *to,
                               const pdf_decoration *const *decor, double x, double y, double width,
                               double height)
{
    // the rectangles of SVG text run along a horizontal baseline only
    if (decor != nullptr && font->ft.vertical)
        return;
    double d = pdf_get_ydirection(p);
    double s = to->fontsize / 1000;
    double h = fabs(to->horizscaling);
    double r = to->textrise;
    double P = font->ft.m.underlinePosition;
    double A = font->ft.m.ascender;
    double t = pdf_get_underline_thickness(font, to);
    double wd = t + to->fakeboldwidth;
    // Offsets of the three lines from the baseline. At size 12 with scaling 1, no rise, y pointing
    // up, underline position -100 and ascender 720, the underline lies at -1.2, the strikeout at
    // 4.32 - 1.2 = 3.12 and the overline at 8.64 + 1.2 = 9.84.
    double u0 = h * d * (s * P + r);
    double k = d * s * A / 2 + u0;
    double o = d * s * A - h * d * (s * P - r);

    if (decor != nullptr)
    {
        for (int i = 0; i < PDF_DECORATION_KINDS; ++i)
        {
            const pdf_decoration *dec = decor[i];
            if (dec == nullptr)
                continue;
            // The underline rectangle is moved by its own thickness so that it hangs from the
            // underline position; the other two grow away from their offset.
            double low = dec->kind == to_underline   ? y + u0 - d * wd
                         : dec->kind == to_strikeout ? y + k
                                                     : y + o;
            draw_decoration_rect(p, dec, x, low, width, wd);
        }
        return;
    }

    double wu = wd;
    // With the pcmask bit the width is a fraction of the font size, so 0.05 at size 12 gives 0.6.
    // Otherwise a nonzero value is used as it is, and 0 keeps the automatic width.
    if (to->pcmask & PDF_TO_BIT(to_underlinewidth))
        wu = to->underlinewidth * fabs(to->fontsize);
    else if (to->underlinewidth != 0)
        wu = to->underlinewidth;
    double u = u0;
    if (to->underlineposition != PDF_UNDERLINEPOS_AUTO)
    {
        // An explicit position replaces the automatic one entirely, text rise included.
        u = d * to->underlineposition;
        if (to->pcmask & PDF_TO_BIT(to_underlineposition))
            u *= to->fontsize;
    }

    pdf__save(p);
    pdf__setlinecap(p, 0);
    // A dash pattern left over in the graphics state would break up the lines, so it is reset
    // unless the text options set one.
    if (!(to->mask & PDF_TO_BIT(to_dasharray)))
        pdf_set_dasharray(p, nullptr, 0, 0);
    if (!font->ft.vertical)
    {
        if (to->underline)
            draw_line(p, wu, x, y + u, x + width, y + u);
        if (to->strikeout)
            draw_line(p, wd, x, y + k, x + width, y + k);
        if (to->overline)
            draw_line(p, wd, x, y + o, x + width, y + o);
    }
    else
    {
        // In vertical text x is the middle of the column and the lines run along it. The underline
        // goes by the left edge, the strikeout through the middle and the overline beyond the
        // right edge.
        double x0 = x - width / 2, y1 = y - d * height;
        if (to->underline)
            draw_line(p, wu, x0 + d * u, y, x0 + d * u, y1);
        if (to->strikeout)
            draw_line(p, wd, x, y, x, y1);
        if (to->overline)
            draw_line(p, wd, x0 + width + fabs(u0), y, x0 + width + fabs(u0), y1);
    }
    pdf__restore(p);
}

// The index i must be 0, 1 or 2. The shifts lie on a quarter circle of radius dist: straight along
// y, diagonal, and straight along x. For dist 0.5, index 0 gives a shift of 0 in x and 0.5 in y,
// with the sign of the y direction.
void pdf_get_bold_delta(PDF *p, double dist, double *dx, double *dy, int i)
{
    static const double fx[3] = {0, 0.70711, 1};
    static const double fy[3] = {1, 0.70711, 0};
    *dx = fx[i] * dist;
    *dy = pdf_get_ydirection(p) * fy[i] * dist;
}
