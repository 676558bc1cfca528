// Matrices, points and vectors.
#include "core/pdc_geom.h"

#include <math.h>
#include <stdio.h>

#include "core/pdc_core.h"

static inline bool near_zero(double v)
{
    return fabs(v) < PDC_GEOM_EPSILON;
}

static void set_matrix(pdc_matrix *M, double a, double b, double c, double d, double e, double f)
{
    M->a = a;
    M->b = b;
    M->c = c;
    M->d = d;
    M->e = e;
    M->f = f;
}

void pdc_identity_matrix(pdc_matrix *M)
{
    set_matrix(M, 1, 0, 0, 1, 0, 0);
}

void pdc_translation_matrix(double tx, double ty, pdc_matrix *M)
{
    set_matrix(M, 1, 0, 0, 1, tx, ty);
}

void pdc_scale_matrix(double sx, double sy, pdc_matrix *M)
{
    set_matrix(M, sx, 0, 0, sy, 0, 0);
}

void pdc_rotation_matrix(double angle, pdc_matrix *M)
{
    pdc_rotation_matrix_rad(angle * PDC_DEG2RAD, M);
}

// Right angles come out exact, so that rotated boxes keep exact coordinates.
static double snap_unit(double v)
{
    if (fabs(v) < PDC_GEOM_EPSILON)
        return 0;
    if (fabs(v - 1) < PDC_GEOM_EPSILON)
        return 1;
    if (fabs(v + 1) < PDC_GEOM_EPSILON)
        return -1;
    return v;
}

void pdc_rotation_matrix_rad(double angle, pdc_matrix *M)
{
    double cs = snap_unit(cos(angle));
    double sn = snap_unit(sin(angle));
    set_matrix(M, cs, sn, -sn, cs, 0, 0);
}

void pdc_rotation_matrix_vector(double x, double y, pdc_matrix *M)
{
    double l = sqrt(x * x + y * y);
    if (near_zero(l))
    {
        pdc_identity_matrix(M);
        return;
    }
    set_matrix(M, x / l, y / l, -y / l, x / l, 0, 0);
}

void pdc_skew_matrix(double alpha, double beta, pdc_matrix *M)
{
    set_matrix(M, 1, tan(alpha * PDC_DEG2RAD), tan(beta * PDC_DEG2RAD), 1, 0, 0);
}

void pdc_multiply_matrix3(pdc_matrix *R, const pdc_matrix *M, const pdc_matrix *N)
{
    R->a = M->a * N->a + M->b * N->c;
    R->b = M->a * N->b + M->b * N->d;
    R->c = M->c * N->a + M->d * N->c;
    R->d = M->c * N->b + M->d * N->d;
    R->e = M->e * N->a + M->f * N->c + N->e;
    R->f = M->e * N->b + M->f * N->d + N->f;
}

void pdc_multiply_matrix(const pdc_matrix *M, pdc_matrix *N)
{
    pdc_matrix R;
    pdc_multiply_matrix3(&R, M, N);
    *N = R;
}

void pdc_multiply_6s_matrix(pdc_matrix *N, double a, double b, double c, double d, double e,
                            double f)
{
    pdc_matrix M = {a, b, c, d, e, f};
    pdc_multiply_matrix(&M, N);
}

void pdc_invert_matrix(pdc_core *pdc, pdc_matrix *N, const pdc_matrix *M)
{
    double det = M->a * M->d - M->b * M->c;

    if (fabs(det) < PDC_GEOM_EPSILON * PDC_GEOM_EPSILON)
    {
        pdc_error(pdc, 1914,
                  pdc_errprintf(pdc, "%f %f %f %f %f %f", M->a, M->b, M->c, M->d, M->e, M->f), NULL,
                  NULL, NULL);
        // Only reached while the core is already in error: go on with the tiny determinant.
    }

    N->a = M->d / det;
    N->b = -M->b / det;
    N->c = -M->c / det;
    N->d = M->a / det;
    N->e = -(M->e * N->a + M->f * N->c);
    N->f = -(M->e * N->b + M->f * N->d);
}

bool pdc_is_identity_matrix(const pdc_matrix *M)
{
    return near_zero(M->a - 1) && near_zero(M->b) && near_zero(M->c) && near_zero(M->d - 1) &&
           near_zero(M->e) && near_zero(M->f);
}

bool pdc_is_equal_matrix(const pdc_matrix *M1, const pdc_matrix *M2)
{
    return near_zero(M1->a - M2->a) && near_zero(M1->b - M2->b) && near_zero(M1->c - M2->c) &&
           near_zero(M1->d - M2->d) && near_zero(M1->e - M2->e) && near_zero(M1->f - M2->f);
}

bool pdc_is_degenerate_matrix(const pdc_matrix *M)
{
    return (near_zero(M->a) || near_zero(M->d)) && (near_zero(M->b) || near_zero(M->c));
}

void pdc_print_matrix(const char *name, const pdc_matrix *M)
{
    printf("%s: a=%f, b=%f, c=%f, d=%f, e=%f, f=%f\n", name, M->a, M->b, M->c, M->d, M->e, M->f);
}

// ---- transformations ------------------------------------------------------------------------

void pdc_transform_point(const pdc_matrix *M, double x, double y, double *tx, double *ty)
{
    *tx = M->a * x + M->c * y + M->e;
    *ty = M->b * x + M->d * y + M->f;
}

void pdc_transform_vector(const pdc_matrix *M, pdc_vector *V, pdc_vector *out)
{
    pdc_vector r = {M->a * V->x + M->c * V->y + M->e, M->b * V->x + M->d * V->y + M->f};
    *(out != NULL ? out : V) = r;
}

void pdc_transform_rvector(const pdc_matrix *M, pdc_vector *V, pdc_vector *out)
{
    pdc_vector r = {M->a * V->x + M->c * V->y, M->b * V->x + M->d * V->y};
    *(out != NULL ? out : V) = r;
}

pdc_vector pdc_transform_xy(const pdc_matrix *M, double x, double y)
{
    pdc_vector v = {x, y};
    if (M != NULL)
        pdc_transform_vector(M, &v, NULL);
    return v;
}

double pdc_transform_scalar(const pdc_matrix *M, double s)
{
    return s * sqrt(fabs(M->a * M->d - M->b * M->c));
}

// ---- points and lines -----------------------------------------------------------------------

double pdc_get_distance(const pdc_vector *P, const pdc_vector *Q)
{
    double dx = Q->x - P->x, dy = Q->y - P->y;
    return sqrt(dx * dx + dy * dy);
}

double pdc_get_unit_vector(const pdc_vector *P, const pdc_vector *Q, double *ux, double *uy)
{
    double dx = Q->x, dy = Q->y;
    if (P != NULL)
    {
        dx -= P->x;
        dy -= P->y;
    }
    double l = sqrt(dx * dx + dy * dy);
    if (near_zero(l))
    {
        *ux = 0;
        *uy = 0;
        return 0;
    }
    *ux = dx / l;
    *uy = dy / l;
    return l;
}

bool pdc_equal_points(const pdc_vector *P, const pdc_vector *Q)
{
    return near_zero(Q->x - P->x) && near_zero(Q->y - P->y);
}

double pdc_normalize_degrees(double angle)
{
    double r = fmod(angle, 360.0);
    if (r < 0)
        r += 360.0;
    return r;
}

double pdc_get_line_distance(const pdc_vector *P, const pdc_vector *A, const pdc_vector *B)
{
    double u = A->y - B->y;
    double w = B->x - A->x;
    double q = u * u + w * w;
    if (near_zero(q))
        return 0;
    return -(u * (P->x - A->x) + w * (P->y - A->y)) / sqrt(q);
}

void pdc_shift_line(double d, pdc_vector *A, pdc_vector *B)
{
    double dx = B->x - A->x, dy = B->y - A->y;
    double l = sqrt(dx * dx + dy * dy);
    if (near_zero(l))
        return;
    double sx = d * dy / l, sy = -d * dx / l;
    A->x += sx;
    A->y += sy;
    B->x += sx;
    B->y += sy;
}

bool pdc_intersect_segments(const pdc_vector *A, const pdc_vector *B, const pdc_vector *C,
                            const pdc_vector *D, pdc_vector *X, int *side)
{
    double abx = B->x - A->x, aby = B->y - A->y;
    double cdx = D->x - C->x, cdy = D->y - C->y;
    double den = aby * cdx - abx * cdy;

    // Written so that a NaN denominator counts as parallel.
    if (!(fabs(den) >= PDC_GEOM_EPSILON * PDC_GEOM_EPSILON))
        return false;

    double ex = C->x - A->x, ey = C->y - A->y;
    double t = (ey * cdx - ex * cdy) / den;
    double u = (ey * abx - ex * aby) / den;
    if (!(t >= 0 && t <= 1 && u >= 0 && u <= 1))
        return false;

    X->x = A->x + t * abx;
    X->y = A->y + t * aby;

    if (side != NULL)
    {
        pdc_vector beyond = {A->x + 1.1 * t * abx, A->y + 1.1 * t * aby};
        *side = pdc_get_line_distance(&beyond, C, D) < 0 ? -1 : 1;
    }
    return true;
}

void pdc_line_coefficients(const pdc_vector *A, const pdc_vector *B, double *la, double *lb,
                           double *lc)
{
    *la = A->y - B->y;
    *lb = B->x - A->x;
    *lc = -(*lb * A->y + *la * A->x);
}

void pdc_circle_coefficients(const pdc_vector *C, double r, double *cd, double *ce, double *cf)
{
    *cd = -2 * C->x;
    *ce = -2 * C->y;
    *cf = C->x * C->x + C->y * C->y - r * r;
}

int pdc_intersect_circle_segment(const pdc_vector *C, double r, const pdc_vector *A,
                                 const pdc_vector *B, pdc_vector X[2])
{
    if (near_zero(B->x - A->x) && near_zero(B->y - A->y))
        return 0;

    double cd, ce, cf, la, lb, lc;
    pdc_circle_coefficients(C, r, &cd, &ce, &cf);
    pdc_line_coefficients(A, B, &la, &lb, &lc);

    // Solve for the coordinate with the larger line coefficient; swapped means x and y
    // trade roles.
    bool swapped = fabs(lb) > fabs(la);
    double pivot = la, other = lb;
    if (swapped)
    {
        pivot = lb;
        other = la;
        double tmp = cd;
        cd = ce;
        ce = tmp;
    }
    if (near_zero(pivot))
        return 0;

    double m = other / pivot;
    double k = lc / pivot;
    double qa = m * m + 1;
    double s = (2 * m * k + ce - cd * m) / qa;
    double disc = s * s - 4 * (k * k - cd * k + cf) / qa;
    if (!(disc >= 0))
        return 0;

    double sq = sqrt(disc);
    pdc_vector cand[2];
    int ncand = 1;
    double y1 = (sq - s) / 2;
    cand[0] = {-(m * y1 + k), y1};
    if (sq > PDC_GEOM_EPSILON)
    {
        double y2 = -(s + sq) / 2;
        cand[1] = {-(m * y2 + k), y2};
        ncand = 2;
    }

    double minx = fmin(A->x, B->x), maxx = fmax(A->x, B->x);
    double miny = fmin(A->y, B->y), maxy = fmax(A->y, B->y);
    int found = 0;
    for (int i = 0; i < ncand; i++)
    {
        pdc_vector pt = swapped ? pdc_vector{cand[i].y, cand[i].x} : cand[i];
        if (minx - pt.x <= PDC_GEOM_EPSILON && pt.x - maxx <= PDC_GEOM_EPSILON &&
            miny - pt.y <= PDC_GEOM_EPSILON && pt.y - maxy <= PDC_GEOM_EPSILON)
        {
            X[found++] = pt;
        }
    }
    return found;
}
