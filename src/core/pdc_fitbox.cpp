// Fitting a box into a box.
#include "core/pdc_geom.h"

#include <math.h>

#include "core/pdc_core.h"

// Places an element in a fit box by putting a relative point of the element onto a relative point
// of the box, after choosing a scale. pdc_place_element does the arithmetic;
// pdc_place_element_matrix runs it at the origin and turns the outcome into a matrix. With ydir
// -1, ury must be the smaller y, the order pdc_check_fitbox sets for that ydir. The textflow
// geometry is independent of the rest.
void pdc_place_element(int method, double minscale, const pdc_rectangle *fitbox,
                       const pdc_vector *position, const pdc_vector *elemsize,
                       const pdc_vector *anchor, double ydir, pdc_rectangle *elembox,
                       pdc_vector *scale)
{
    const double W = fabs(fitbox->urx - fitbox->llx);
    const double H = fabs(fitbox->ury - fitbox->lly);
    const double width = elemsize->x, height = elemsize->y;

    double x0 = fitbox->llx + position->x * W;
    double y0 = ydir == -1 ? fitbox->ury + (1 - position->y) * H : fitbox->lly + position->y * H;

    double s = 1;
    bool width_limits = false;
    if (method >= pdc_slice && method <= pdc_tauto)
    {
        // A box or an element without extent cannot be scaled (the scale would divide by
        // zero): it is placed unscaled. The negated tests catch NaN too.
        if (!(W > PDC_GEOM_EPSILON) || !(H > PDC_GEOM_EPSILON) ||
            !(fabs(width) > PDC_GEOM_EPSILON) || !(fabs(height) > PDC_GEOM_EPSILON))
        {
            method = pdc_nofit;
        }
        else if (method != pdc_entire)
        {
            // D > 0: the element is relatively wider than the box.
            double D = width * H - height * W;
            // Box 100 by 50, element 200 by 50: D is 5000, so meet takes 100 / 200 = 0.5 and slice
            // the larger ratio, 50 / 50 = 1.
            width_limits = method == pdc_slice ? !(D > 0) : D > 0;
            s = width_limits ? W / width : H / height;

            if (method == pdc_tauto)
            {
                // Never enlarges. With s = 0.5, a minscale of 0.75 falls back to meet, while 0.4
                // keeps the one-sided scale (0.5, 1).
                if (s >= 1)
                    method = pdc_nofit;
                else if (s < minscale)
                    method = pdc_meet;
            }
        }
    }

    double w, h;
    switch (method)
    {
    case pdc_nofit:
    case pdc_clip:
        w = width;
        h = height;
        *scale = {1, 1};
        break;

    case pdc_slice:
    case pdc_meet:
        *scale = {s, s};
        w = width_limits ? W : s * width;
        h = width_limits ? s * height : H;
        break;

    // Position and anchor play no part here.
    case pdc_entire:
        *elembox = *fitbox;
        *scale = {W / width, H / height};
        return;

    case pdc_tauto:
        // Shrinking between minscale and 1 condenses in one direction only.
        if (width_limits)
        {
            *scale = {s, 1};
            w = W;
            h = height;
        }
        else
        {
            *scale = {1, s};
            w = width;
            h = H;
        }
        break;

    default:
        // Unknown method: the element takes the box size and scale keeps the caller's value.
        w = W;
        h = H;
        break;
    }

    elembox->llx = x0 - anchor->x * w;
    elembox->lly = y0 - ydir * anchor->y * h;
    elembox->urx = x0 + (1 - anchor->x) * w;
    elembox->ury = y0 + ydir * (1 - anchor->y) * h;
}

void pdc_place_element_matrix(pdc_placement *pl)
{
    // Fitted at the origin of a copy: the caller's fit box stays as given.
    pdc_rectangle box = {0, 0, pl->width, pl->height};
    pdc_vector size = {pl->elembox.urx - pl->elembox.llx, pl->elembox.ury - pl->elembox.lly};

    // With minscale 1, pdc_tauto never condenses one-sidedly: any s below 1 becomes meet.
    pdc_place_element(pl->method, 1, &box, &pl->position, &size, &pl->position, 1, &pl->resultbox,
                      &pl->scale);

    pdc_matrix M;
    pdc_translation_matrix(pl->x, pl->y, &pl->matrix);
    // Scaling moves the element's corner too, so that is subtracted: llx 10 at scale 0.5 with a
    // result at 20 needs a shift of 15.
    pdc_translation_matrix(pl->resultbox.llx - pl->scale.x * pl->elembox.llx,
                           pl->resultbox.lly - pl->scale.y * pl->elembox.lly, &M);
    pdc_multiply_matrix(&M, &pl->matrix);
    // Multiplied in last, so applied first: scale, then shift, then the box origin.
    pdc_scale_matrix(pl->scale.x, pl->scale.y, &M);
    pdc_multiply_matrix(&M, &pl->matrix);
}

bool pdc_check_fitbox(pdc_rectangle *box, double ydir)
{
    if (box->llx > box->urx)
    {
        double t = box->llx;
        box->llx = box->urx;
        box->urx = t;
    }
    // For ydir -1 this leaves lly as the larger y; for 0 both sides are 0 and nothing is swapped.
    if (ydir * box->lly > ydir * box->ury)
    {
        double t = box->lly;
        box->lly = box->ury;
        box->ury = t;
    }
    return fabs(box->urx - box->llx) > 0.001 && fabs(box->ury - box->lly) > 0.001;
}

void pdc_fit_textflow_geometry(double a, double b, double k, double *w, double *h, double *p,
                               double *q)
{
    if (k <= a / b + PDC_GEOM_EPSILON)
    {
        *w = a;
        *h = b;
        *p = 0;
        *q = b;
        return;
    }
    if (k <= b / a + PDC_GEOM_EPSILON)
    {
        *w = b;
        *h = a;
        *p = a;
        *q = 0;
        return;
    }
    // k now exceeds both a / b and b / a, hence 1, so t is positive. The corners cut off p and q
    // satisfy a = p + k * q and b = q + k * p; a = b = 3 with k = 2 gives p = q = 1.
    double t = k * k - 1;
    *p = (k * b - a) / t;
    *q = (k * a - b) / t;
    *w = sqrt((a - *p) * (a - *p) + (b - *q) * (b - *q));
    *h = sqrt(*p * *p + *q * *q);
}
