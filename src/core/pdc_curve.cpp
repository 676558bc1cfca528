// Curves, arcs and flattening.
#include "core/pdc_geom.h"

#include <math.h>

#include "core/pdc_core.h"

static inline bool near_zero(double v)
{
    return fabs(v) < PDC_GEOM_EPSILON;
}

static inline double sign_of(double v)
{
    return v < 0 ? -1.0 : 1.0;
}

static inline bool finite_point(const pdc_vector *P)
{
    return isfinite(P->x) && isfinite(P->y);
}

// ---- circular arcs --------------------------------------------------------------------------

bool pdc_circular_arc_points(const pdc_vector *P0, const pdc_vector *P1, const pdc_vector *P2,
                             pdc_circle_arc *arc)
{
    pdc_circle_arc a;

    if (pdc_equal_points(P0, P1))
    {
        if (pdc_equal_points(P2, P0))
            return false;
        // P0 and P2 opposite on a full circle.
        a.centre = {(P1->x + P2->x) / 2, (P1->y + P2->y) / 2};
        a.radius = pdc_get_distance(P0, &a.centre);
        a.chord = {0, 0};
        a.height = 2 * a.radius;
        a.sweep = PDC_M_2PI;
        a.start_angle = 0;
        a.end_angle = 0;
    }
    else
    {
        double det = (P0->x - P2->x) * (P2->y - P1->y) - (P0->y - P2->y) * (P2->x - P1->x);
        // Written so that NaN input counts as collinear.
        if (!(fabs(det) >= PDC_GEOM_EPSILON))
            return false;

        double g1 = (P2->x * P2->x + P2->y * P2->y) - (P1->x * P1->x + P1->y * P1->y);
        double g0 = (P0->x * P0->x + P0->y * P0->y) - (P2->x * P2->x + P2->y * P2->y);
        a.centre.x = (g0 * (P2->y - P1->y) - g1 * (P0->y - P2->y)) / (2 * det);
        a.centre.y = (g1 * (P0->x - P2->x) - g0 * (P2->x - P1->x)) / (2 * det);
        a.chord = {P1->x - P0->x, P1->y - P0->y};
        a.radius = pdc_get_distance(P0, &a.centre);
        a.height = pdc_get_line_distance(P2, P0, P1);

        double start = atan2(P0->y - a.centre.y, P0->x - a.centre.x);
        double end = atan2(P1->y - a.centre.y, P1->x - a.centre.x);
        if (start < 0)
            start += PDC_M_2PI;
        if (end < 0)
            end += PDC_M_2PI;
        a.start_angle = start;
        a.end_angle = end;

        // The through point on the right of the chord means counter-clockwise.
        if (a.height > 0)
            a.sweep = end > start ? end - start : PDC_M_2PI - start + end;
        else
            a.sweep = start > end ? end - start : end - start - PDC_M_2PI;
    }

    a.start = *P0;
    a.end = *P1;
    a.through = *P2;
    *arc = a;
    return true;
}

bool pdc_radius_arc_points(const pdc_vector *P0, const pdc_vector *P1, double r, int large,
                           int sweep, pdc_circle_arc *arc)
{
    pdc_vector m = {(P0->x + P1->x) / 2, (P0->y + P1->y) / 2};
    double hx = (P1->x - P0->x) / 2, hy = (P1->y - P0->y) / 2;
    double h = sqrt(hx * hx + hy * hy);
    double dd = r * r - h * h;

    // Written so that a NaN radius or point fails too.
    if (!(h >= PDC_GEOM_EPSILON) || !(dd >= 0))
        return false;

    double d = sqrt(dd);
    pdc_vector nrm = {hy / h, -hx / h};
    double side = (large != 0) == (sweep != 0) ? 1.0 : -1.0;
    pdc_vector c = {m.x + side * d * nrm.x, m.y + side * d * nrm.y};
    double toward = sweep != 0 ? 1.0 : -1.0;

    arc->start = *P0;
    arc->end = *P1;
    arc->through = {c.x + toward * r * nrm.x, c.y + toward * r * nrm.y};
    return true;
}

bool pdc_round_corner_points(const pdc_vector *A, const pdc_vector *B, const pdc_vector *C,
                             double r, int inverted, pdc_circle_arc *arc)
{
    arc->start = *C;
    arc->end = *C;
    arc->through = *C;

    pdc_vector u1, u2;
    if (pdc_get_unit_vector(A, C, &u1.x, &u1.y) < PDC_GEOM_EPSILON ||
        pdc_get_unit_vector(C, B, &u2.x, &u2.y) < PDC_GEOM_EPSILON)
        return false;

    double cross = u1.x * u2.y - u1.y * u2.x;
    if (!(fabs(cross) >= PDC_GEOM_EPSILON))
        return false;

    // Tangent distance r·tan(half the turning angle). A radius that is not positive, or a
    // tangent distance at or near zero, leaves no arc to draw (and a zero one no side).
    double t = fabs(r * (u1.x * u2.x + u1.y * u2.y - 1) / cross);
    if (!(r > 0) || !(t >= PDC_GEOM_EPSILON) || !isfinite(t))
        return false;

    pdc_vector T1 = {C->x - t * u1.x, C->y - t * u1.y};
    pdc_vector T2 = {C->x + t * u2.x, C->y + t * u2.y};

    double sg = sign_of(pdc_get_line_distance(C, &T1, &T2));
    pdc_vector centre = {T1.x + r * sg * -u1.y, T1.y + r * sg * u1.x};
    pdc_vector b = {sg * -(u1.y + u2.y) / 2, sg * (u1.x + u2.x) / 2};
    double bl = sqrt(b.x * b.x + b.y * b.y);
    pdc_vector rb = {r * b.x / bl, r * b.y / bl};

    arc->start = T1;
    arc->end = T2;
    if (inverted)
        arc->through = {T1.x + T2.x - centre.x + rb.x, T1.y + T2.y - centre.y + rb.y};
    else
        arc->through = {centre.x - rb.x, centre.y - rb.y};
    return true;
}

void pdc_rect_add_arc(pdc_rectangle *rect, const pdc_circle_arc *arc)
{
    const pdc_vector &c = arc->centre;
    const double r = arc->radius;
    const pdc_vector extremes[4] = {{c.x + r, c.y}, {c.x, c.y + r}, {c.x - r, c.y}, {c.x, c.y - r}};
    const double side = sign_of(arc->height);

    pdc_rect_add_point(rect, &arc->start);
    pdc_rect_add_point(rect, &arc->end);
    for (const pdc_vector &e : extremes)
    {
        if (sign_of(pdc_get_line_distance(&e, &arc->start, &arc->end)) == side)
            pdc_rect_add_point(rect, &e);
    }
}

// ---- flattening -------------------------------------------------------------------------------

// Integer part of v, within 3 to PDC_MAX_CURVE_STEPS; NaN (from a zero flatness with a zero
// length, or from NaN input) gives the minimum.
static int bounded_steps(double v)
{
    if (!(v >= 3))
        return 3;
    if (v >= PDC_MAX_CURVE_STEPS)
        return PDC_MAX_CURVE_STEPS;
    return (int)v;
}

int pdc_get_arc_steps(const pdc_circle_arc *arc, double flatness)
{
    return bounded_steps(fabs(arc->sweep) * arc->radius / flatness + 0.5);
}

int pdc_get_curve_steps(const pdc_vector *P, const pdc_vector *Q, double flatness)
{
    return bounded_steps(2 * pdc_get_distance(P, Q) / flatness);
}

void pdc_arc_to_polyline(const pdc_circle_arc *arc, int n, pdc_vector *pts, int dir)
{
    if (n <= 0)
        return;
    if (n >= 2)
    {
        pdc_matrix R;
        pdc_rotation_matrix(dir * PDC_RAD2DEG * arc->sweep / (n - 1), &R);
        pts[0] = {arc->start.x - arc->centre.x, arc->start.y - arc->centre.y};
        for (int i = 1; i <= n - 2; i++)
            pdc_transform_rvector(&R, &pts[i - 1], &pts[i]);
        for (int i = 0; i <= n - 2; i++)
        {
            pts[i].x += arc->centre.x;
            pts[i].y += arc->centre.y;
        }
    }
    pts[n - 1] = arc->end;
}

int pdc_bezier_to_polyline(const pdc_vector *P0, const pdc_vector *P1, const pdc_vector *P2,
                           const pdc_vector *P3, int n, pdc_vector *pts)
{
    if (n <= 0)
        return 0;
    if (n >= 2)
    {
        double dt = 1.0 / (n - 1);
        pts[0] = *P0;
        for (int i = 1; i <= n - 2; i++)
        {
            double t = i * dt, s = 1 - t;
            double b0 = s * s * s, b1 = 3 * t * s * s, b2 = 3 * t * t * s, b3 = t * t * t;
            pts[i].x = b0 * P0->x + b1 * P1->x + b2 * P2->x + b3 * P3->x;
            pts[i].y = b0 * P0->y + b1 * P1->y + b2 * P2->y + b3 * P3->y;
        }
    }
    pts[n - 1] = *P3;
    return n - 1;
}

// ---- bounding boxes ---------------------------------------------------------------------------

void pdc_cubic_minmax(double *min, double *max, double c3, double c2, double c1, double c0,
                      double t)
{
    double v = ((c3 * t + c2) * t + c1) * t + c0;
    if (v < *min)
        *min = v;
    if (v > *max)
        *max = v;
}

void pdc_bezier_minmax(double *min, double *max, double p0, double p1, double p2, double p3)
{
    double c3 = p3 - 3 * p2 + 3 * p1 - p0;
    double c2 = 3 * p2 - 6 * p1 + 3 * p0;
    double c1 = 3 * p1 - 3 * p0;
    double c0 = p0;
    double qa = 3 * c3, qb = 2 * c2, qc = c1;
    double roots[2];
    int nroots = 0;

    if (fabs(qa) >= PDC_GEOM_EPSILON)
    {
        double disc = qb * qb - 4 * qa * qc;
        if (disc >= 0)
        {
            if (disc < PDC_GEOM_EPSILON)
            {
                roots[nroots++] = -qb / (2 * qa);
            }
            else
            {
                roots[nroots++] = (-qb + sqrt(disc)) / (2 * qa);
                roots[nroots++] = (-qb - sqrt(disc)) / (2 * qa);
            }
        }
    }
    else if (fabs(qb) >= PDC_GEOM_EPSILON)
    {
        // The derivative is linear: the cubic term is negligible.
        c3 = 0;
        roots[nroots++] = -qc / qb;
    }

    for (int i = 0; i < nroots; i++)
    {
        if (roots[i] > 0 && roots[i] < 1)
            pdc_cubic_minmax(min, max, c3, c2, c1, c0, roots[i]);
    }
}

void pdc_rect_add_bezier(pdc_rectangle *rect, const pdc_vector *P0, const pdc_vector *P1,
                         const pdc_vector *P2, const pdc_vector *P3)
{
    pdc_rect_add_point(rect, P0);
    pdc_rect_add_point(rect, P3);
    pdc_bezier_minmax(&rect->llx, &rect->urx, P0->x, P1->x, P2->x, P3->x);
    pdc_bezier_minmax(&rect->lly, &rect->ury, P0->y, P1->y, P2->y, P3->y);
}

// ---- ellipses and elliptical arcs -------------------------------------------------------------

void pdc_ellipse_to_bezier(pdc_bezier_set *set, const pdc_matrix *M, double cx, double cy,
                           double rx, double ry)
{
    // The traditional constant of the library, kept so that output stays the same.
    const double k = 0.552284749;
    const double kx = k * rx, ky = k * ry;

    set->n = 4;
    set->seg[0][0] = {cx + rx, cy + ky};
    set->seg[0][1] = {cx + kx, cy + ry};
    set->seg[0][2] = {cx, cy + ry};
    set->seg[1][0] = {cx - kx, cy + ry};
    set->seg[1][1] = {cx - rx, cy + ky};
    set->seg[1][2] = {cx - rx, cy};
    set->seg[2][0] = {cx - rx, cy - ky};
    set->seg[2][1] = {cx - kx, cy - ry};
    set->seg[2][2] = {cx, cy - ry};
    set->seg[3][0] = {cx + kx, cy - ry};
    set->seg[3][1] = {cx + rx, cy - ky};
    set->seg[3][2] = {cx + rx, cy};
    pdc_transform_bezier_curves(set, M);
}

void pdc_transform_bezier_curves(pdc_bezier_set *set, const pdc_matrix *M)
{
    if (M == NULL)
        return;
    for (int i = 0; i < set->n && i < 4; i++)
    {
        for (pdc_vector &pt : set->seg[i])
            pdc_transform_vector(M, &pt, NULL);
    }
}

double pdc_get_vector_angle(double ux, double uy, double vx, double vy)
{
    double c = (ux * vx + uy * vy) / (sqrt(ux * ux + uy * uy) * sqrt(vx * vx + vy * vy));
    // The negated tests also catch the NaN cosine of a zero vector.
    if (!(c > -1))
        c = -1;
    if (!(c < 1))
        c = 1;
    double a = acos(c);
    return ux * vy < uy * vx ? -a : a;
}

namespace
{

struct arc_centre_form
{
    double cx, cy, rx, ry, theta1, dtheta;
};

// Radii that cannot bend the arc: zero, not finite, or so large against the chord that the
// arc is straight within the precision of doubles.
constexpr int ARC_STRAIGHT = -1;

} // namespace

// Endpoint form to centre form; 0, 1917, 1919 or ARC_STRAIGHT.
static int arc_endpoint_to_centre(arc_centre_form *out, double x1, double y1, double x2, double y2,
                                  double rx, double ry, double phi, int large, int sweep,
                                  int tolerant)
{
    if (!isfinite(x1) || !isfinite(y1) || !isfinite(x2) || !isfinite(y2) || !isfinite(phi))
        return 1917;

    double cs = cos(phi), sn = sin(phi);
    double hx = (x1 - x2) / 2, hy = (y1 - y2) / 2;
    if (near_zero(hx) && near_zero(hy))
        return 1919;

    if (!isfinite(rx) || !isfinite(ry) || near_zero(rx) || near_zero(ry))
        return ARC_STRAIGHT;

    double xp = cs * hx + sn * hy;
    double yp = cs * hy - sn * hx;

    double L = xp * xp / (rx * rx) + yp * yp / (ry * ry);
    if (!(L > 0) || !isfinite(L))
        return ARC_STRAIGHT;

    // q measures how far the centre lies from the chord's middle; (1 - L) / L is the usual
    // quotient of the squared radii divided through, which cannot overflow for large radii.
    double q;
    if (L > 1)
    {
        if (L > 1.001 && !tolerant)
            return 1917;
        double grow = sqrt(L);
        rx *= grow;
        ry *= grow;
        q = 0; // the enlarged radii just reach: the centre is the chord's middle
    }
    else
    {
        q = (1 - L) / L;
    }

    double cxp = 0, cyp = 0;
    if (q > 0)
    {
        double f = sqrt(q);
        if ((large != 0) == (sweep != 0))
            f = -f;
        cxp = f * rx * yp / ry;
        cyp = -f * ry * xp / rx;
    }

    out->cx = cs * cxp - sn * cyp + (x1 + x2) / 2;
    out->cy = sn * cxp + cs * cyp + (y1 + y2) / 2;
    out->rx = rx;
    out->ry = ry;

    double ux = (xp - cxp) / rx, uy = (yp - cyp) / ry;
    double vx = (-xp - cxp) / rx, vy = (-yp - cyp) / ry;
    out->theta1 = pdc_get_vector_angle(1, 0, ux, uy);
    double dtheta = pdc_get_vector_angle(ux, uy, vx, vy);
    if (sweep == 0 && dtheta > 0)
        dtheta -= PDC_M_2PI;
    else if (sweep != 0 && dtheta < 0)
        dtheta += PDC_M_2PI;
    out->dtheta = dtheta;

    if (!isfinite(out->cx) || !isfinite(out->cy) || !isfinite(out->theta1) ||
        !isfinite(out->dtheta))
        return ARC_STRAIGHT;
    return 0;
}

int pdc_elliptical_arc_params(double *cx, double *cy, double *rx_out, double *ry_out,
                              double *theta1, double *dtheta, double x1, double y1, double x2,
                              double y2, double rx, double ry, double phi, int large, int sweep,
                              int tolerant)
{
    arc_centre_form a;
    int code = arc_endpoint_to_centre(&a, x1, y1, x2, y2, rx, ry, phi, large, sweep, tolerant);
    if (code == ARC_STRAIGHT)
        return 1917; // no centre form exists
    if (code != 0)
        return code;
    *cx = a.cx;
    *cy = a.cy;
    *rx_out = a.rx;
    *ry_out = a.ry;
    *theta1 = a.theta1;
    *dtheta = a.dtheta;
    return 0;
}

void pdc_arc_to_bezier(pdc_vector pts[3], double rx, double ry, double phi, double theta1,
                       double theta2)
{
    // 4/3·(1 - cos h)/sin h with h the half sweep, written as the tangent of h/2 so that an
    // empty sweep gives 0 instead of 0/0.
    double k = 4.0 / 3.0 * tan((theta2 - theta1) / 4);
    double c1 = cos(theta1), s1 = sin(theta1);
    double c2 = cos(theta2), s2 = sin(theta2);

    pts[0] = {rx * (c1 - k * s1), ry * (s1 + k * c1)};
    pts[1] = {rx * (c2 + k * s2), ry * (s2 - k * c2)};
    pts[2] = {rx * c2, ry * s2};

    if (fabs(phi) >= PDC_GEOM_EPSILON)
    {
        pdc_matrix R;
        pdc_rotation_matrix_rad(phi, &R);
        for (int i = 0; i < 3; i++)
            pdc_transform_vector(&R, &pts[i], NULL);
    }
}

// One straight segment from P1 to P2, the control points at the thirds.
static void straight_segment(pdc_bezier_set *set, const pdc_vector *P1, const pdc_vector *P2)
{
    double dx = (P2->x - P1->x) / 3, dy = (P2->y - P1->y) / 3;
    set->n = 1;
    set->seg[0][0] = {P1->x + dx, P1->y + dy};
    set->seg[0][1] = {P2->x - dx, P2->y - dy};
    set->seg[0][2] = *P2;
}

static bool finite_set(const pdc_bezier_set *set)
{
    for (int i = 0; i < set->n; i++)
    {
        for (const pdc_vector &pt : set->seg[i])
        {
            if (!finite_point(&pt))
                return false;
        }
    }
    return true;
}

int pdc_elliptical_arc_to_bezier(pdc_bezier_set *set, const pdc_matrix *M, const pdc_vector *P1,
                                 const pdc_vector *P2, double rx, double ry, double phi, int large,
                                 int sweep, int tolerant)
{
    arc_centre_form a;
    pdc_bezier_set s;
    int code =
        arc_endpoint_to_centre(&a, P1->x, P1->y, P2->x, P2->y, rx, ry, phi, large, sweep, tolerant);
    if (code > 0)
        return code;

    s.n = 0;
    if (code == 0)
    {
        const double quarter = 0.5 * PDC_M_PI;
        double angle = a.theta1, rest = a.dtheta;
        while (s.n < 4 && (rest < -quarter || rest > quarter))
        {
            double step = rest < 0 ? -quarter : quarter;
            pdc_arc_to_bezier(s.seg[s.n++], a.rx, a.ry, phi, angle, angle + step);
            angle += step;
            rest -= step;
        }
        if (s.n < 4 && fabs(rest) >= PDC_GEOM_EPSILON)
            pdc_arc_to_bezier(s.seg[s.n++], a.rx, a.ry, phi, angle, angle + rest);

        // Centre-relative points move to the centre first; the caller's matrix then maps the
        // whole arc, as it maps the rest of the caller's path.
        pdc_matrix T;
        pdc_translation_matrix(a.cx, a.cy, &T);
        if (M != NULL)
        {
            pdc_matrix TM = *M;
            pdc_multiply_matrix(&T, &TM);
            T = TM;
        }
        pdc_transform_bezier_curves(&s, &T);
    }

    // Radii that cannot bend the arc, and an arc too flat for a single segment, still have to
    // reach the end point: a straight segment does.
    if (s.n == 0 || !finite_set(&s))
    {
        straight_segment(&s, P1, P2);
        pdc_transform_bezier_curves(&s, M);
    }
    *set = s;
    return 0;
}
