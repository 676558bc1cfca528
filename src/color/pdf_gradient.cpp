// Gradient shading patterns: stops with colours, offsets and opacities become a shading
// pattern and, for opacities below 1, the extended graphics state painted with it.
#include "color/pdf_color_priv.h"

#include <string.h>

#include "core/pdc_print.h"
#include "graphics/pdf_gstate.h"
#include "image/pdf_template.h"

// Half the side of the box that stands for "everywhere" when a gradient has no box.
#define PDF_GRADIENT_FAR 32767.0

// The opacities as a gray shading in a luminosity soft mask over the box (the unit square
// mapped onto it with box units); the state that holds the mask.
static int opacity_mask(PDF *p, int type, int spread, int cycles, const pdc_matrix *G,
                        const double *bbox, int bboxunits, pdf_color *grays, int n,
                        const double *opacities, const double *offsets, const double *start,
                        const double *end, double r0, double r1)
{
    pdc_core *pdc = p->pdc;
    const double domain[2] = {0, 1};
    // The caller's colour array serves as scratch space here, so the real stop colours have to be
    // set after this call.
    for (int k = 0; k < n; ++k)
        pdf_set_gray_color(p, pdf_fill, opacities[k], &grays[k]);
    int sh = pdf_write_shading(p, type, spread, cycles, grays, n, offsets + 1, nullptr, 0, 1.0,
                               start[0], start[1], end[0], end[1], r0, r1, domain, 1, 1, 0);
    int pattern = pdf_write_shading_pattern(p, sh, G, -1);
    // The shading and its pattern are written before the template begins, but the pattern colour
    // is set inside it, so that the fill below uses it. In the gray group an opacity of 0.25 is
    // painted as gray 0.25, which the luminosity mask turns back into 0.25.
    int t =
        pdf__begin_template_ext(p, 0, 0, "notopdown transparencygroup={colorspace=DeviceGray}", -1);
    pdf_set_pattern_color(p, pdf_fill, pattern);
    pdc_rectangle r;
    pdc_matrix m;
    if (bboxunits)
    {
        pdc_rect_init(&r, 0, 0, 1, 1);
        // scaled first, then moved onto the box
        pdc_matrix S;
        // For a box from (100, 200) to (300, 250) the scale is 200 by 50, so the point (0.5, 0.5)
        // becomes (100, 25) and then (200, 225), the middle of the box.
        pdc_translation_matrix(bbox[0], bbox[1], &m);
        pdc_scale_matrix(bbox[2] - bbox[0], bbox[3] - bbox[1], &S);
        pdc_multiply_matrix(&S, &m);
    }
    else
    {
        pdc_rect_init(&r, bbox[0], bbox[1], bbox[2], bbox[3]);
        pdc_identity_matrix(&m);
    }
    pdf__moveto(p, r.llx, r.lly);
    pdf__lineto(p, r.urx, r.lly);
    pdf__lineto(p, r.urx, r.ury);
    pdf__lineto(p, r.llx, r.ury);
    pdf__fill(p);
    pdf_set_template_geometry(p, t, &r, &m);
    pdf__end_template_ext(p, 0, 0);
    char optlist[64];
    // The option list takes the client handle, not the internal number t.
    pdc_sprintf(pdc, 0, optlist, sizeof optlist, "softmask={template=%d type=luminosity}",
                pdc_get_client_handle(pdc, t));
    return pdf__create_gstate(p, optlist);
}

// No box to draw a mask on: one fill opacity near the stops' opacities.
static int constant_opacity(PDF *p, int *stopcolors, int n, const double *opacities)
{
    // u keeps the opacity shared by all stops; a differing neighbour sets it to 0, which selects
    // the averaging below. Stops that are all 0 go the same way and end at 0 again.
    double u = opacities[0];
    for (int k = 1; k < n; ++k)
        if (opacities[k] != opacities[k - 1])
            u = 0;
    if (u == 0)
    {
        double sum = 0;
        for (int k = 0; k < n; ++k)
        {
            // One opacity for the whole fill cannot hide a single stop, so a fully transparent one
            // turns white. This changes the caller's array.
            if (opacities[k] == 0.0)
                stopcolors[k] = 0xFFFFFF;
            sum += opacities[k];
        }
        // Dividing by 0.8 raises the mean by a quarter: 1 and 0.5 give 1.5 / 1.6 = 0.9375, while 1
        // and 0.9 give 1.1875, which is cut to 1.
        u = sum / (n * 0.8);
        if (u >= 1.0)
            u = 1.0;
    }
    char optlist[64];
    pdc_sprintf(p->pdc, 0, optlist, sizeof optlist, "opacityfill=%g", u);
    return pdf__create_gstate(p, optlist);
}

int pdf_shading_pattern_internal(PDF *p, int type, int spread, int cycles, const pdc_matrix *A,
                                 const pdc_matrix *G, double *bbox, int bboxunits, int colortype,
                                 int *stopcolors, int n, const double *opacities,
                                 const double *offsets, const double *start, const double *end,
                                 double r0, double r1, int *gstate)
{
    pdc_core *pdc = p->pdc;
    PDC_ASSERT(pdc, n >= 2);
    *gstate = -1;
    pdf_color *colors = static_cast<pdf_color *>(pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t) n, sizeof(pdf_color), "pdf_shading_pattern_internal"),
        "pdf_shading_pattern_internal", nullptr, nullptr));
    const double domain[2] = {0, 1};

    // Each product puts its matrix in front, so a point passes through G, the scale, the move and
    // finally A. The box is read here, before the code below may replace it.
    pdc_matrix P = *A;
    if (bboxunits)
    {
        pdc_matrix T, S;
        pdc_translation_matrix(bbox[0], bbox[1], &T);
        pdc_scale_matrix(bbox[2] - bbox[0], bbox[3] - bbox[1], &S);
        pdc_multiply_matrix(&T, &P);
        pdc_multiply_matrix(&S, &P);
    }
    pdc_multiply_matrix(G, &P);

    bool opaque = true;
    for (int k = 0; k < n; ++k)
        opaque = opaque && opacities[k] == 1.0;
    if (!opaque)
    {
        // A lower edge at 1e18 or above, or an upper edge at -1e18 or below, means there is no
        // real box. This is decided before bbox is overwritten, as the choice of mask or constant
        // opacity depends on it.
        bool usable = bbox[0] < 1e18 && bbox[1] < 1e18 && bbox[2] > -1e18 && bbox[3] > -1e18;
        if (!bboxunits || !usable)
        {
            bbox[0] = bbox[1] = -PDF_GRADIENT_FAR;
            bbox[2] = bbox[3] = PDF_GRADIENT_FAR;
        }
        if (usable)
            *gstate = opacity_mask(p, type, spread, cycles, G, bbox, bboxunits, colors, n,
                                   opacities, offsets, start, end, r0, r1);
        else
            *gstate = constant_opacity(p, stopcolors, n, opacities);
    }
    // The stop colours are converted only now, because the mask has used the array for its grays
    // and constant_opacity may have turned stops white.
    for (int k = 0; k < n; ++k)
        pdf_set_rgb24_color(p, pdf_fill, colortype, stopcolors[k], &colors[k]);
    int sh = pdf_write_shading(p, type, spread, cycles, colors, n, offsets + 1, nullptr, 0, 1.0,
                               start[0], start[1], end[0], end[1], r0, r1, domain, 1, 1, 0);
    pdc_free_tmp(pdc, colors);
    return pdf_write_shading_pattern(p, sh, &P, -1);
}
