// Text on a path: the glyphs of a text line set one by one along a path object, each on the
// chord between the points where it starts and ends on the flattened path.
#include "text/pdf_textline.h"

#include <math.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "document/pdf_document.h"
#include "graphics/pdf_matchbox.h"
#include "font/pdf_font.h"
#include "graphics/pdf_gstate.h"
#include "graphics/pdf_path.h"
#include "options/pdc_optlist.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_text.h"
#include "text/pdf_textconv.h"

// Flattens a path into polylines and sets text on it glyph by glyph, turning each glyph to the
// chord its advance spans. The parse step stores the option list in the fit options, and
// pdf_fit_textline_on_path later reads it, finds the start offset and walks the polylines. Three
// values hold the position between glyphs: the polyline k, its segment j and the point C.
// advance_on_polyline moves j and C, and next_polyline resets them when a polyline is too short
// for the next glyph.
#define TP_EPS 1e-6

static constexpr pdc_option_def pdf_pathtext_options[] = {
    PDF_PATH_FIT_OPTION_ROWS,
    {"refsize", pdc_scalarlist, 0, 1, 1, 0.1, 1e18, nullptr, 0},
    {"startoffset", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1, -1e18, 1e18, nullptr, 0},
    {"tolerance", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1, 0.0, 1e18, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_pathtext_options));

// The parsed list is kept as well as the path handle, because pdf_fit_textline_on_path reads the
// remaining options from it later. Without a path option the handle is -1.
void pdf_parse_textpath_optlist(PDF *p, pdf_fit_options *fit, const char *optlist)
{
    pdc_option_result *res =
        pdc_parse_optionlist(p->pdc, optlist, pdf_pathtext_options, pdc_true);
    int path = -1;
    pdc_get_optvalues("path", res, &path, nullptr);
    fit->textpath = path;
    fit->textpathopts = res;
}

// Moves *C along the points from segment *j by the straight-line distance r (the last segment
// extended by e); *covered grows by the length walked, min and max collect the signed
// distances of the vertices passed from the chord. 0 when the polyline ends first.
static int advance_on_polyline(double r, double e, double *covered, const pdc_vector *pts,
                               int n, int *j, pdc_vector *C, double *dmin, double *dmax)
{
    *dmin = 1e18;
    *dmax = -1e18;
    if (*j + 1 >= n)
        return 0;
    pdc_vector A = *C;
    double walked = 0; // committed only when the point is found
    for (int k = *j + 1; k < n; ++k)
    {
        pdc_vector B = pts[k];
        // Lengthens a copy of the last point along its segment: with e = 2, a segment from (0,0)
        // to (10,0) ends at (12,0). A segment of zero length has no direction and stays as it is.
        if (k == n - 1 && e > 0)
        {
            pdc_vector P0 = pts[k - 1];
            double seg = pdc_get_distance(&P0, &B);
            if (seg > TP_EPS)
            {
                B.x += (B.x - P0.x) / seg * e;
                B.y += (B.y - P0.y) / seg * e;
            }
        }
        // the exit point of the circle of radius r around the current point on A..B
        double dx = B.x - A.x, dy = B.y - A.y;
        double fx = A.x - C->x, fy = A.y - C->y;
        // Coefficients of the quadratic in t for the points of A..B at distance r from C. On
        // (0,0), (3,0), (3,4) with r = 5, the first segment gives t = 1.67 and is passed; the
        // second gives t = 1, so the point is (3,4), with 7 units walked.
        double a = dx * dx + dy * dy, b = 2 * (fx * dx + fy * dy), c = fx * fx + fy * fy - r * r;
        if (a > TP_EPS * TP_EPS)
        {
            double disc = b * b - 4 * a * c;
            if (disc >= 0)
            {
                double t = (-b + sqrt(disc)) / (2 * a);
                if (t >= -TP_EPS && t <= 1 + TP_EPS)
                {
                    pdc_vector X = {A.x + t * dx, A.y + t * dy};
                    for (int m = *j + 1; m < k; ++m)
                    {
                        double d = pdc_get_line_distance(&pts[m], C, &X);
                        if (d < *dmin)
                            *dmin = d;
                        if (d > *dmax)
                            *dmax = d;
                    }
                    *covered += walked + pdc_get_distance(&A, &X);
                    *j = k - 1;
                    *C = X;
                    return 1;
                }
            }
        }
        walked += pdc_get_distance(&A, &pts[k]);
        A = pts[k];
    }
    // Position, segment and covered length are unchanged on failure, so the caller can try the
    // same glyph on another polyline.
    return 0;
}

// The next polyline with a segment after k, its first point current; npl when none is left.
static int next_polyline(const pdc_polyline *pls, int npl, int k, int *j, pdc_vector *C)
{
    // Starting at k + 1 lets a caller pass -1 for the first usable polyline. Those with fewer than
    // two points have no segment and are skipped.
    for (++k; k < npl && pls[k].np < 2; ++k)
    {
    }
    if (k < npl)
    {
        *j = 0;
        *C = pls[k].p[0];
    }
    return k;
}

static double polyline_length(const pdc_polyline *pl)
{
    return pl->np < 2 ? 0 : pdc_get_polyline_length(pl);
}

double pdf_fit_textline_on_path(PDF *p, const pdc_ushort *gtext, int first, int last, int flags,
                                pdf_text_options *to, pdf_fit_options *fit, double w, double h,
                                double z, double b)
{
    // With PDF_TF_MEASURE the glyphs are walked but not drawn. The result is the length covered on
    // the path, or a start offset when the text would begin beyond the path's end.
    pdc_core *pdc = p->pdc;
    pdf_font *font = pdf_get_font(p, to->font);
    int vert = font->ft.vertical;
    int measure = (flags & PDF_TF_MEASURE) != 0;
    double ydir = pdf_get_ydirection(p);
    pdc_option_result *res = fit->textpathopts;

    double refsize = 100, startoffset = 0, tolerance = 0;
    pdc_get_optvalues("refsize", res, &refsize, nullptr);
    int offset_pc = 0, tol_pc = 0;
    if (pdc_get_optvalues("startoffset", res, &startoffset, nullptr))
        offset_pc = pdc_is_lastopt_percent(res, 0);
    if (pdc_get_optvalues("tolerance", res, &tolerance, nullptr))
        tol_pc = pdc_is_lastopt_percent(res, 0);
    if (tol_pc)
        tolerance *= to->fontsize;

    pdf_path_options opts;
    // Volatile because these are set after setjmp and read after a possible longjmp, where
    // ordinary locals would have indeterminate values.
    pdf_path *volatile placed = nullptr;
    pdc_polyline *volatile pls = nullptr;
    volatile int npl = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdf_path *path = pdf_fit_path(p, fit->textpath, fit->refpoint[0], fit->refpoint[1], res,
                                      &opts, 0, &placed);
        pdc_polyline *list = nullptr;
        pdc_rectangle box;
        // a reference size of 100 flattens to 0.1 units
        npl = pdf_path2polylines(path, &list, &box, refsize / 1000);
        pls = list;
    }
    // The cleanup is needed on success and on failure alike, so it comes before the exception is
    // caught and passed on.
    pdf_cleanup_path_drawing(placed);
    pdf_release_path_copy(placed);
    if (pdc_catch_intern(pdc))
    {
        pdc_rethrow(pdc);
        return 0;
    }
    if (npl == 0)
        return 0;

    if (fit->showborder && !measure)
    {
        pdc_rectangle all;
        pdc_rect_init_minmax(&all);
        int art = pdf_tagged_begin_layout_artifact(p, nullptr);
        for (int k = 0; k < npl; ++k)
        {
            for (int i = 0; i < pls[k].np; ++i)
            {
                if (i == 0)
                    pdf__moveto(p, pls[k].p[i].x, pls[k].p[i].y);
                else
                    pdf__lineto(p, pls[k].p[i].x, pls[k].p[i].y);
                pdc_rect_add_point(&all, &pls[k].p[i]);
            }
        }
        pdf__stroke(p);
        if (art >= 0)
        {
            pdf_tagged_update_item_bbox(p, &all, nullptr);
            pdf__end_item(p, art);
        }
    }

    double px = fit->position[0] / 100, py = fit->position[1] / 100;
    double s = startoffset;
    if (fabs(px) >= TP_EPS || fabs(startoffset) >= TP_EPS || fabs(z) >= TP_EPS)
    {
        double L = 0;
        for (int k = 0; k < npl; ++k)
            L += polyline_length(&pls[k]);
        s = (offset_pc ? startoffset * L : startoffset) + z;
        if (!(flags & PDF_TF_PATHSTART))
        {
            // Shares out the free length: with L = 200, s = 20, w = 100 and px = 0.5, 40 is added
            // and the text starts at 60. Text longer than the rest stays at s.
            double e = px * (L - s - w);
            if (e > 0)
                s += e;
        }
        else
        {
            // Here the offset marks a point within the text: s = 20, w = 100 and px = 0.5 give
            // -30, and the glyph loop skips what lies before the path.
            s -= px * w;
        }
        if (s >= L - 0.001)
            return s;
    }

    int j = 0;
    pdc_vector C = {0, 0};
    int k = next_polyline(pls, npl, -1, &j, &C);
    if (k >= npl)
        return 0;
    if (s > 0)
    {
        // Uses up whole polylines: with lengths 50 and 80, an offset of 70 lands 20 into the
        // second.
        for (; k < npl; ++k)
        {
            double len = polyline_length(&pls[k]);
            if (s <= len)
            {
                int seg = pdc_get_polyline_point(s, &pls[k], &C);
                j = seg < 0 ? 0 : seg;
                break;
            }
            s -= len;
        }
        if (k >= npl)
            return s;
        s = 0;
    }
    double covered = 0;
    double endx = -1e18, endy = -1e18;
    pdc_matrix endctm;
    pdc_identity_matrix(&endctm);
    // the advance lists of shaped text belong to glyphs: each glyph set alone takes its own
    // entries, and only the first its lead
    const double *const X = to->xadvancelist, *const A = to->advancelist;
    const int NX = to->nxadvancelist, NA = to->nadvancelist;
    const double lead = to->leadoffset;
    int counted = first, glyphs = 0;
    for (int i = first; i <= last && k < npl;)
    {
        int i2 = i;
        // A code at or above numglyphs and the code after it form one unit, measured and placed
        // together; i2 is the last index of that unit.
        if (gtext[i] >= font->ft.numglyphs && i < last)
            i2 = i + 1;
        while (counted < i)
        {
            pdc_ushort v = gtext[counted];
            bool pair = v >= font->ft.numglyphs && counted < last;
            if (!pair)
                glyphs += v < font->ft.numglyphs ? 1 : 0;
            else
                glyphs += v > font->ft.numglyphs || gtext[counted + 1] == 0xA0 ? 1 : 0;
            counted += pair ? 2 : 1;
        }
        // The record is lent to the width and output calls with its lists moved to this glyph:
        // after 3 glyphs, a list of 10 entries starts at entry 3 and holds 7. A list that is used
        // up becomes null with count 0.
        to->xadvancelist = X != nullptr && glyphs < NX ? X + glyphs : nullptr;
        to->nxadvancelist = X != nullptr && glyphs < NX ? NX - glyphs : 0;
        to->advancelist = A != nullptr && glyphs < NA ? A + glyphs : nullptr;
        to->nadvancelist = A != nullptr && glyphs < NA ? NA - glyphs : 0;
        to->leadoffset = glyphs == 0 ? lead : 0;
        double v = 0;
        double a = pdf_calculate_textwidth(p, gtext, i, i2, flags, to, &v);
        if (vert)
        {
            double t = a;
            a = v;
            v = t;
        }
        // The text starts before the path: from s = -10, a first advance of 6 is skipped, and a
        // second brings s to 2, so that glyph is set at the path's start.
        if (s < 0)
        {
            s += a;
            if (s < 0)
            {
                i = i2 + 1;
                continue;
            }
            s = 0;
            covered = 0;
        }
        pdc_vector Q1 = C;
        double dmin = 0, dmax = 0;
        if (!advance_on_polyline(a, tolerance, &covered, pls[k].p, pls[k].np, &j, &C, &dmin,
                                 &dmax))
        {
            // The index i does not move on, so a glyph too long for the rest of this polyline is
            // tried again at the start of the next.
            k = next_polyline(pls, npl, k, &j, &C);
            if (k >= npl)
                break;
            continue;
        }
        pdc_vector Q2 = C;
        double d = ydir * (py * h - b);
        if (ydir == 1 && dmin < 0 && dmin != 1e18)
            d += dmin;
        if (ydir == -1 && dmax > 0 && dmax != -1e18)
            d += dmax;
        if (fabs(d) >= TP_EPS)
            pdc_shift_line(d, &Q1, &Q2);
        if (!measure)
        {
            pdf__save(p);
            pdc_matrix G, X;
            pdc_rotation_matrix_vector(Q2.x - Q1.x, Q2.y - Q1.y, &G);
            pdc_translation_matrix(Q1.x, Q1.y, &X);
            pdc_multiply_matrix(&G, &X); // rotation first, then the translation
            G = X;
            if (vert)
            {
                pdc_matrix R, T;
                pdc_rotation_matrix_vector(0, ydir * v, &R);
                pdc_translation_matrix(v * 0.5, 0, &T);
                pdc_multiply_matrix(&R, &G);
                pdc_multiply_matrix(&T, &G);
            }
            if (fabs(fit->rotate) >= TP_EPS)
            {
                pdc_matrix R;
                pdc_rotation_matrix(ydir * fit->rotate, &R);
                pdc_multiply_matrix(&R, &G);
            }
            pdf_concat_raw(p, &G);
            if (fit->matchbox != nullptr)
            {
                // every glyph gets its own box: the text box cut at its advance
                pdc_rectangle r;
                pdc_rect_init(&r, 0, -ydir * b, a, ydir * (h - b));
                pdf_place_textline_mbox(p, fit->matchbox, &r, 0, nullptr);
            }
            int pflags = flags | PDF_TF_LASTRUN;
            if (flags & PDF_TF_FALLBACK)
                pflags &= ~PDF_TF_LASTRUN;
            pdf_put_textline(p, gtext + i, i2 - i + 1, pflags, 0, 0, a, v, fit->shadow, to);
            // End point and matrix have to be read before the restore, which brings back the state
            // saved ahead of this glyph.
            endx = pdf_get_tstate(p, to_textx);
            endy = pdf_get_tstate(p, to_texty);
            endctm = *pdf_current_ctm(p);
            pdf__restore(p);
        }
        if (j >= pls[k].np - 1)
        {
            k = next_polyline(pls, npl, k, &j, &C);
            if (k >= npl)
                break;
        }
        i = i2 + 1;
    }
    // Gives the caller's record its own lists back, since the loop left it pointing at the entries
    // of the last glyph.
    to->xadvancelist = X;
    to->nxadvancelist = NX;
    to->advancelist = A;
    to->nadvancelist = NA;
    to->leadoffset = lead;
    if (!measure && endx != -1e18)
    {
        pdc_matrix inv;
        pdc_invert_matrix(pdc, &inv, pdf_current_ctm(p));
        // The end point is in the last glyph's coordinates: endctm takes it out of them, and the
        // inverse of the current matrix brings it into those in effect now, so following text can
        // continue there.
        pdc_vector P = pdc_transform_xy(&endctm, endx, endy);
        P = pdc_transform_xy(&inv, P.x, P.y);
        pdf__set_text_pos(p, P.x, P.y);
    }
    return covered;
}
