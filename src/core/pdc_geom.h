// Two-dimensional geometry shared by the whole library: matrices, points and vectors,
// rectangles and polylines, curves and arcs, and fitting a box into a box.
// Records are owned by the caller and passed by address. Only the polyline operations
// allocate (through the core) and only the matrix inversion raises.
#ifndef VELLOX_PDC_GEOM_H
#define VELLOX_PDC_GEOM_H

#include <type_traits>

struct pdc_core;

// Near zero throughout the geometry.
#define PDC_GEOM_EPSILON 1e-6

// Degrees to radians and back, with the factors the geometry has always used.
#define PDC_DEG2RAD 0.0174532925199433
#define PDC_RAD2DEG 57.29577951308231

#define PDC_M_PI 3.141592653589793
#define PDC_M_2PI 6.283185307179586

// The empty extremes: a rectangle set to them grows to the box of the points added.
#define PDC_RECT_EMPTY_MIN 1e18
#define PDC_RECT_EMPTY_MAX (-1e18)

// Upper bound of the point counts that the step functions return, so that a tiny
// flatness or a huge curve cannot ask for unbounded memory.
#define PDC_MAX_CURVE_STEPS 10000

// The PDF matrix [a b c d e f]: (x, y) maps to (a·x + c·y + e, b·x + d·y + f).
struct pdc_matrix
{
    double a, b, c, d, e, f;
};

// A point or a direction.
struct pdc_vector
{
    double x, y;
};

struct pdc_rectangle
{
    double llx, lly, urx, ury;
};

// Flattened path: np points in p, the array owned by the polyline (core memory).
struct pdc_polyline
{
    int np;
    pdc_vector *p;
};

// A polyline with the crossings of a segment inserted. mark[i] is 0 for a point of the
// polyline and the crossing side (-1 or 1) for an inserted crossing. Both arrays are core
// memory owned by the caller.
struct pdc_marked_polyline
{
    int np;
    pdc_vector *p;
    int *mark;
};

// A circular arc. The first three members alone are the three-point form.
struct pdc_circle_arc
{
    pdc_vector start;   // start point
    pdc_vector end;     // end point
    pdc_vector through; // a point on the arc between start and end
    pdc_vector chord;   // end minus start
    pdc_vector centre;
    double radius;
    double height;      // signed distance of the through point from the chord
    double sweep;       // radians, positive counter-clockwise (y up)
    double start_angle; // radians, 0 to 2·pi
    double end_angle;   // radians, 0 to 2·pi
};

// Up to four cubic Bezier segments: first control point, second control point, end
// point. The start of the first segment is the current point (for an ellipse cx + rx, cy).
struct pdc_bezier_set
{
    int n;
    pdc_vector seg[4][3];
};

// Fit method codes of the fitting options.
enum pdc_fitmethod
{
    pdc_nofit = 0,
    pdc_clip = 1,
    pdc_slice = 2,
    pdc_meet = 3,
    pdc_entire = 4,
    pdc_tauto = 5
};

// Input and results of pdc_place_element_matrix.
struct pdc_placement
{
    double x, y, width, height; // fit box: origin and size
    pdc_rectangle elembox;      // element box in its own coordinates
    pdc_vector position;        // relative position, (0, 0) lower left to (1, 1)
    int method;                 // pdc_fitmethod
    pdc_vector scale;           // result; the caller sets (1, 1) beforehand
    pdc_rectangle resultbox;    // result: element box relative to the fit box origin
    pdc_matrix matrix;          // result: element coordinates to fit box coordinates
};

static_assert(std::is_trivially_destructible_v<pdc_polyline>);
static_assert(std::is_trivially_destructible_v<pdc_marked_polyline>);
static_assert(std::is_trivially_destructible_v<pdc_circle_arc>);
static_assert(std::is_trivially_destructible_v<pdc_bezier_set>);
static_assert(std::is_trivially_destructible_v<pdc_placement>);

// ---- matrices (none of these raises except pdc_invert_matrix) ----------------------------

void pdc_identity_matrix(pdc_matrix *M);
void pdc_translation_matrix(double tx, double ty, pdc_matrix *M);
void pdc_scale_matrix(double sx, double sy, pdc_matrix *M);
// Angle in degrees.
void pdc_rotation_matrix(double angle, pdc_matrix *M);
// Angle in radians; cosine and sine snapped to 0, 1 and -1 within 1e-6.
void pdc_rotation_matrix_rad(double angle, pdc_matrix *M);
// The rotation turning the x axis into (x, y); the identity for a zero direction.
void pdc_rotation_matrix_vector(double x, double y, pdc_matrix *M);
// Angles in degrees.
void pdc_skew_matrix(double alpha, double beta, pdc_matrix *M);

// N becomes M × N (M applied first); M and N may be the same record.
void pdc_multiply_matrix(const pdc_matrix *M, pdc_matrix *N);
// R becomes M × N; R must differ from M and N.
void pdc_multiply_matrix3(pdc_matrix *R, const pdc_matrix *M, const pdc_matrix *N);
// N becomes [a b c d e f] × N.
void pdc_multiply_6s_matrix(pdc_matrix *N, double a, double b, double c, double d, double e,
                            double f);
// N becomes the inverse of M (different records). Raises 1914 for a singular M, leaving N
// unwritten.
void pdc_invert_matrix(pdc_core *pdc, pdc_matrix *N, const pdc_matrix *M);
bool pdc_is_identity_matrix(const pdc_matrix *M);
bool pdc_is_equal_matrix(const pdc_matrix *M1, const pdc_matrix *M2);
// A test on the two products of the determinant, not on the determinant itself.
bool pdc_is_degenerate_matrix(const pdc_matrix *M);
// Debugging aid: prints M to standard output.
void pdc_print_matrix(const char *name, const pdc_matrix *M);

// ---- transformations -----------------------------------------------------------------------

void pdc_transform_point(const pdc_matrix *M, double x, double y, double *tx, double *ty);
// Result into out, or back into V when out is null.
void pdc_transform_vector(const pdc_matrix *M, pdc_vector *V, pdc_vector *out);
// Without the translation; out null means V itself.
void pdc_transform_rvector(const pdc_matrix *M, pdc_vector *V, pdc_vector *out);
// (x, y) transformed by M, unchanged when M is null.
pdc_vector pdc_transform_xy(const pdc_matrix *M, double x, double y);
// s scaled by the mean area factor of M.
double pdc_transform_scalar(const pdc_matrix *M, double s);

// ---- points and lines ------------------------------------------------------------------------

double pdc_get_distance(const pdc_vector *P, const pdc_vector *Q);
// Length of P to Q (of Q itself when P is null), its unit vector into (ux, uy); 0 and (0, 0)
// for a zero length.
double pdc_get_unit_vector(const pdc_vector *P, const pdc_vector *Q, double *ux, double *uy);
bool pdc_equal_points(const pdc_vector *P, const pdc_vector *Q);
// 0 to 360.
double pdc_normalize_degrees(double angle);
// Signed distance of P from the line A to B: positive on the right (y up), 0 when A and B
// coincide.
double pdc_get_line_distance(const pdc_vector *P, const pdc_vector *A, const pdc_vector *B);
// Moves A and B by d along the right-hand normal of A to B.
void pdc_shift_line(double d, pdc_vector *A, pdc_vector *B);
// Whether the segments AB and CD cross (ends included), the crossing into X. side (optional)
// gets -1 or 1: from which side of CD the segment AB crosses.
bool pdc_intersect_segments(const pdc_vector *A, const pdc_vector *B, const pdc_vector *C,
                            const pdc_vector *D, pdc_vector *X, int *side);
// The line through A and B as la·x + lb·y + lc = 0.
void pdc_line_coefficients(const pdc_vector *A, const pdc_vector *B, double *la, double *lb,
                           double *lc);
// The circle as x² + y² + cd·x + ce·y + cf = 0.
void pdc_circle_coefficients(const pdc_vector *C, double r, double *cd, double *ce, double *cf);
// The points where the circle meets the segment AB into X[0], X[1]; returns 0, 1 or 2.
int pdc_intersect_circle_segment(const pdc_vector *C, double r, const pdc_vector *A,
                                 const pdc_vector *B, pdc_vector X[2]);

// ---- rectangles ---------------------------------------------------------------------------------

void pdc_rect_init(pdc_rectangle *r, double llx, double lly, double urx, double ury);
void pdc_rect_copy(pdc_rectangle *dst, const pdc_rectangle *src);
void pdc_rect_init_minmax(pdc_rectangle *r);
void pdc_rect_add_point(pdc_rectangle *r, const pdc_vector *P);
void pdc_rect_add_xy(pdc_rectangle *r, double x, double y);
void pdc_rect_normalize(pdc_rectangle *r);
void pdc_rect_normalize_into(pdc_rectangle *out, const pdc_rectangle *r);
// True for null or for all four members exactly 0.
bool pdc_rect_isnull(const pdc_rectangle *r);
// r2 inside r1 or on its border, compared exactly and without normalising.
bool pdc_rect_contains(const pdc_rectangle *r1, const pdc_rectangle *r2);
bool pdc_rect_contains_w(const pdc_rectangle *r1, const pdc_rectangle *r2);
// Intersection of normalised copies; out optional and may be r1 or r2. True for a
// positive area.
bool pdc_rect_intersect(pdc_rectangle *out, const pdc_rectangle *r1, const pdc_rectangle *r2);
// The same for normalised input; out (optional) becomes (0, 0, 0, 0) when there is no
// overlap.
bool pdc_rect_overlap(pdc_rectangle *out, const pdc_rectangle *r1, const pdc_rectangle *r2);
// Bounding box of r transformed by M, into out or back into r when out is null.
void pdc_rect_transform(const pdc_matrix *M, pdc_rectangle *r, pdc_rectangle *out);
// The same; out is required and may be r.
void pdc_rect_transform_into(const pdc_matrix *M, const pdc_rectangle *r, pdc_rectangle *out);
// The closed outline of r (five points), each transformed by M when M is given.
void pdc_rect2polyline(const pdc_matrix *M, const pdc_rectangle *r, pdc_vector pts[5]);
void pdc_rect2polyline_ext(const pdc_matrix *M, const pdc_rectangle *r, pdc_vector pts[5]);
// The four corners of r into pts; returns the number of sides selected by the low four bits
// of mask and the side at which drawing starts into start.
int pdc_rect_sides(const pdc_rectangle *r, int mask, pdc_vector pts[4], int *start);
// Debugging aid: prints r to standard output.
void pdc_print_rect(const char *name, const pdc_rectangle *r);

// ---- polylines ----------------------------------------------------------------------------------

void pdc_init_polyline(pdc_polyline *pl);
// Appends n points (copied from src unless src is null). Raises 1000 when memory is
// exhausted, 1910 when the polyline would have no points; pl is unchanged after a raise.
void pdc_modify_polyline(pdc_core *pdc, const pdc_vector *src, int n, pdc_polyline *pl);
// Frees the point arrays of n polylines and the array arr itself; null arr is ignored.
int pdc_delete_polylines(pdc_core *pdc, pdc_polyline *arr, int n);
void pdc_polyline2rect(const pdc_vector *pts, int n, pdc_rectangle *r);
double pdc_get_polyline_length(const pdc_polyline *pl);
// The point at distance s along pl into P; returns the index of the first point of its
// segment, or -1 (P unwritten).
int pdc_get_polyline_point(double s, const pdc_polyline *pl, pdc_vector *P);
// The points of pl (or of marked when pl is null) with the crossings of segment AB
// inserted, into result; result's arrays are new core memory owned by the caller.
// An input without points gives an empty result. Raises 1000.
void pdc_intersect_polyline(pdc_core *pdc, const pdc_vector *A, const pdc_vector *B,
                            const pdc_polyline *pl, const pdc_marked_polyline *marked,
                            pdc_marked_polyline *result);

// ---- curves and arcs (none of these allocates or raises) -------------------------------------

// The arc from P0 through P2 to P1; false (arc untouched) when no circle passes.
bool pdc_circular_arc_points(const pdc_vector *P0, const pdc_vector *P1, const pdc_vector *P2,
                             pdc_circle_arc *arc);
// The three-point form of the arc from P0 to P1 with radius r; false when none exists.
bool pdc_radius_arc_points(const pdc_vector *P0, const pdc_vector *P1, double r, int large,
                           int sweep, pdc_circle_arc *arc);
// The three-point form of the rounding of corner C of A, C, B with radius r; false when the
// corner cannot be rounded (the record then holds C three times).
bool pdc_round_corner_points(const pdc_vector *A, const pdc_vector *B, const pdc_vector *C,
                             double r, int inverted, pdc_circle_arc *arc);
void pdc_rect_add_arc(pdc_rectangle *rect, const pdc_circle_arc *arc);

// Point counts from the flatness: at least 3, at most PDC_MAX_CURVE_STEPS.
int pdc_get_arc_steps(const pdc_circle_arc *arc, double flatness);
int pdc_get_curve_steps(const pdc_vector *P, const pdc_vector *Q, double flatness);
// n points of the arc into pts, the last one exactly the end point (nothing for n below 1).
void pdc_arc_to_polyline(const pdc_circle_arc *arc, int n, pdc_vector *pts, int dir);
// n points of the cubic Bezier curve into pts, the first P0 and the last P3 (a single point
// is P3); returns n - 1, or 0 when n is below 1.
int pdc_bezier_to_polyline(const pdc_vector *P0, const pdc_vector *P1, const pdc_vector *P2,
                           const pdc_vector *P3, int n, pdc_vector *pts);

void pdc_cubic_minmax(double *min, double *max, double c3, double c2, double c1, double c0,
                      double t);
void pdc_bezier_minmax(double *min, double *max, double p0, double p1, double p2, double p3);
void pdc_rect_add_bezier(pdc_rectangle *rect, const pdc_vector *P0, const pdc_vector *P1,
                         const pdc_vector *P2, const pdc_vector *P3);

// The full ellipse as four segments counter-clockwise from (cx + rx, cy), transformed by M
// when given.
void pdc_ellipse_to_bezier(pdc_bezier_set *set, const pdc_matrix *M, double cx, double cy,
                           double rx, double ry);
void pdc_transform_bezier_curves(pdc_bezier_set *set, const pdc_matrix *M);
// Signed angle in radians from u to v.
double pdc_get_vector_angle(double ux, double uy, double vx, double vy);
// Endpoint form to centre form of an elliptical arc (angles in radians). Returns 0, 1919
// when the end points coincide, 1917 when the radii are too small (or zero or not finite,
// or not all input is finite); outputs are written only for 0.
int pdc_elliptical_arc_params(double *cx, double *cy, double *rx_out, double *ry_out,
                              double *theta1, double *dtheta, double x1, double y1, double x2,
                              double y2, double rx, double ry, double phi, int large, int sweep,
                              int tolerant);
// One segment, relative to the centre, of the ellipse rx, ry rotated by phi from theta1 to
// theta2.
void pdc_arc_to_bezier(pdc_vector pts[3], double rx, double ry, double phi, double theta1,
                       double theta2);
// The elliptical arc from P1 to P2 as Bezier segments; M (optional) applies to the whole
// arc. A zero radius gives one straight segment. Returns 0, 1917 or 1919 (set untouched).
int pdc_elliptical_arc_to_bezier(pdc_bezier_set *set, const pdc_matrix *M, const pdc_vector *P1,
                                 const pdc_vector *P2, double rx, double ry, double phi, int large,
                                 int sweep, int tolerant);

// ---- fitting a box into a box (does not raise) -------------------------------------------------

// Places an element of size elemsize into fitbox: anchor of the element onto position of the
// box, scaled by method. Writes the element's box and (except for unknown methods) its scale.
void pdc_place_element(int method, double minscale, const pdc_rectangle *fitbox,
                       const pdc_vector *position, const pdc_vector *elemsize,
                       const pdc_vector *anchor, double ydir, pdc_rectangle *elembox,
                       pdc_vector *scale);
// Runs pdc_place_element for a placement record and builds its matrix; the fit box members
// stay as the caller gave them.
void pdc_place_element_matrix(pdc_placement *placement);
// Normalises box in place (y order by ydir, none for 0); true when it is wider and higher
// than 0.001.
bool pdc_check_fitbox(pdc_rectangle *box, double ydir);
// The rectangle of aspect ratio k set diagonally into an a by b box.
void pdc_fit_textflow_geometry(double a, double b, double k, double *w, double *h, double *p,
                               double *q);

#endif
