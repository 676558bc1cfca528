// Decoration lines of placed text (underline, strikeout, overline) and the offsets of the
// copies that simulate bold.
#include "text/pdf_text.h"

#include <math.h>

#include "document/pdf_document.h"
#include "font/pdf_font.h"
#include "graphics/pdf_gstate.h"

double pdf_get_underline_thickness(pdf_font *font, const pdf_text_options *to)
{
    // a font without a thickness gets the usual one, and keeps it
    if (font->ft.m.underlineThickness == 0)
        font->ft.m.underlineThickness = 50;
    return fabs(to->horizscaling * to->fontsize / 1000 * font->ft.m.underlineThickness);
}

static void draw_line(PDF *p, double width, double x0, double y0, double x1, double y1)
{
    pdf__setlinewidth(p, width);
    pdf__moveto(p, x0, y0);
    pdf__lineto(p, x1, y1);
    pdf__stroke(p);
}

void pdf_draw_text_decorations(PDF *p, pdf_font *font, const pdf_text_options *to,
                               const pdf_decoration *const *decor, double x, double y, double width,
                               double height)
{
    // painted decoration rectangles belong to SVG text, which passes its own records
    if (decor != nullptr)
        return;
    double d = pdf_get_ydirection(p);
    double s = to->fontsize / 1000;
    double h = fabs(to->horizscaling);
    double r = to->textrise;
    double P = font->ft.m.underlinePosition;
    double A = font->ft.m.ascender;
    double t = pdf_get_underline_thickness(font, to);
    double wd = t + to->fakeboldwidth;
    double u0 = h * d * (s * P + r);
    double k = d * s * A / 2 + u0;
    double o = d * s * A - h * d * (s * P - r);

    double wu = wd;
    if (to->pcmask & PDF_TO_BIT(to_underlinewidth))
        wu = to->underlinewidth * fabs(to->fontsize);
    else if (to->underlinewidth != 0)
        wu = to->underlinewidth;
    double u = u0;
    if (to->underlineposition != PDF_UNDERLINEPOS_AUTO)
    {
        u = d * to->underlineposition;
        if (to->pcmask & PDF_TO_BIT(to_underlineposition))
            u *= to->fontsize;
    }

    pdf__save(p);
    pdf__setlinecap(p, 0);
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

void pdf_get_bold_delta(PDF *p, double dist, double *dx, double *dy, int i)
{
    static const double fx[3] = {0, 0.70711, 1};
    static const double fy[3] = {1, 0.70711, 0};
    *dx = fx[i] * dist;
    *dy = pdf_get_ydirection(p) * fy[i] * dist;
}
