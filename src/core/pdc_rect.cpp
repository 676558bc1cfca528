// Rectangles and polylines.
#include "core/pdc_geom.h"

#include <limits.h>
#include <math.h>
#include <stdio.h>

#include "core/pdc_core.h"

// Rectangles are plain corner values that are ordered, compared, clipped and mapped through a
// matrix, and polylines are growable point arrays that are extended, measured and cut by a line
// segment. A bounding box starts out empty and grows point by point; the transforms take this path
// too, mapping the four corners and boxing the results. Containment and overlap tests expect
// ordered corners, so rectangles of unknown orientation have to be normalized first. A polyline
// must be initialized before it is first extended, because extending reads its count and
// reallocates its array.
void pdc_rect_init(pdc_rectangle *r, double llx, double lly, double urx, double ury)
{
    r->llx = llx;
    r->lly = lly;
    r->urx = urx;
    r->ury = ury;
}

void pdc_rect_copy(pdc_rectangle *dst, const pdc_rectangle *src)
{
    *dst = *src;
}

void pdc_rect_init_minmax(pdc_rectangle *r)
{
    pdc_rect_init(r, PDC_RECT_EMPTY_MIN, PDC_RECT_EMPTY_MIN, PDC_RECT_EMPTY_MAX,
                  PDC_RECT_EMPTY_MAX);
}

// Works on a box from pdc_rect_init_minmax or on one that already holds points. The four tests are
// independent, because the first point of an empty box has to set both the lower and the upper
// edges.
void pdc_rect_add_xy(pdc_rectangle *r, double x, double y)
{
    if (x < r->llx)
        r->llx = x;
    if (y < r->lly)
        r->lly = y;
    if (x > r->urx)
        r->urx = x;
    if (y > r->ury)
        r->ury = y;
}

void pdc_rect_add_point(pdc_rectangle *r, const pdc_vector *P)
{
    pdc_rect_add_xy(r, P->x, P->y);
}

void pdc_rect_normalize(pdc_rectangle *r)
{
    pdc_rect_normalize_into(r, r);
}

void pdc_rect_normalize_into(pdc_rectangle *out, const pdc_rectangle *r)
{
    // Working on a copy lets out and r be the same rectangle, as pdc_rect_normalize passes them.
    pdc_rectangle n = *r;
    if (n.urx < n.llx)
    {
        n.llx = r->urx;
        n.urx = r->llx;
    }
    if (n.ury < n.lly)
    {
        n.lly = r->ury;
        n.ury = r->lly;
    }
    *out = n;
}

bool pdc_rect_isnull(const pdc_rectangle *r)
{
    // Only four exact zeros count as null, which is also what pdc_rect_overlap writes when nothing
    // overlaps. A box collapsed at (5, 5) is not null.
    return r == NULL || (r->llx == 0 && r->lly == 0 && r->urx == 0 && r->ury == 0);
}

bool pdc_rect_contains(const pdc_rectangle *r1, const pdc_rectangle *r2)
{
    // Shared edges count as inside, so a rectangle contains itself.
    return r1->llx <= r2->llx && r1->lly <= r2->lly && r1->urx >= r2->urx && r1->ury >= r2->ury;
}

bool pdc_rect_contains_w(const pdc_rectangle *r1, const pdc_rectangle *r2)
{
    return pdc_rect_contains(r1, r2);
}

bool pdc_rect_intersect(pdc_rectangle *out, const pdc_rectangle *r1, const pdc_rectangle *r2)
{
    pdc_rectangle n1, n2;
    pdc_rect_normalize_into(&n1, r1);
    pdc_rect_normalize_into(&n2, r2);
    return pdc_rect_overlap(out, &n1, &n2);
}

// Both inputs must have ordered corners; pdc_rect_intersect takes care of that for its callers.
// The comparisons are strict, so boxes that only touch, such as x ranges 0 to 10 and 10 to 20, do
// not overlap.
bool pdc_rect_overlap(pdc_rectangle *out, const pdc_rectangle *r1, const pdc_rectangle *r2)
{
    bool overlap = r1->urx > r2->llx && r2->urx > r1->llx && r1->ury > r2->lly && r2->ury > r1->lly;
    if (out != NULL)
    {
        if (overlap)
            pdc_rect_init(out, fmax(r1->llx, r2->llx), fmax(r1->lly, r2->lly),
                          fmin(r1->urx, r2->urx), fmin(r1->ury, r2->ury));
        else
            pdc_rect_init(out, 0, 0, 0, 0);
    }
    return overlap;
}

// The corners in corner order: (llx, lly), (urx, lly), (urx, ury), (llx, ury).
static void rect_corners(const pdc_rectangle *r, pdc_vector pts[4])
{
    pts[0] = {r->llx, r->lly};
    pts[1] = {r->urx, r->lly};
    pts[2] = {r->urx, r->ury};
    pts[3] = {r->llx, r->ury};
}

// The result is the upright box around the mapped corners, so a rotation can change its
// proportions: a quarter turn counterclockwise takes (0, 0, 10, 5) to (-5, 0, 0, 10). With a null
// out, r itself is overwritten.
void pdc_rect_transform(const pdc_matrix *M, pdc_rectangle *r, pdc_rectangle *out)
{
    pdc_vector pts[4];
    pdc_rectangle box;
    rect_corners(r, pts);
    pdc_rect_init_minmax(&box);
    for (int i = 0; i < 4; i++)
    {
        pdc_transform_vector(M, &pts[i], NULL);
        pdc_rect_add_point(&box, &pts[i]);
    }
    *(out != NULL ? out : r) = box;
}

void pdc_rect_transform_into(const pdc_matrix *M, const pdc_rectangle *r, pdc_rectangle *out)
{
    pdc_vector pts[4];
    pdc_rectangle box;
    rect_corners(r, pts);
    pdc_rect_init_minmax(&box);
    for (int i = 0; i < 4; i++)
    {
        double x, y;
        pdc_transform_point(M, pts[i].x, pts[i].y, &x, &y);
        pdc_rect_add_xy(&box, x, y);
    }
    *out = box;
}

// The fifth point repeats the first, after any mapping, so the outline is closed. A null M gives
// the corners as they are.
void pdc_rect2polyline(const pdc_matrix *M, const pdc_rectangle *r, pdc_vector pts[5])
{
    rect_corners(r, pts);
    if (M != NULL)
    {
        for (int i = 0; i < 4; i++)
            pdc_transform_point(M, pts[i].x, pts[i].y, &pts[i].x, &pts[i].y);
    }
    pts[4] = pts[0];
}

void pdc_rect2polyline_ext(const pdc_matrix *M, const pdc_rectangle *r, pdc_vector pts[5])
{
    pdc_rect2polyline(M, r, pts);
}

// Bit i of mask selects the side from corner i to the next corner: bottom, right, top, left.
// Returns the number of selected sides; start is the corner where drawing begins and stays 0 for
// no sides or all four.
int pdc_rect_sides(const pdc_rectangle *r, int mask, pdc_vector pts[4], int *start)
{
    mask &= 0xF;
    rect_corners(r, pts);
    *start = 0;

    int count = 0;
    for (int i = 0; i < 4; i++)
        count += (mask >> i) & 1;
    if (count == 0 || count == 4)
        return count;

    // Scan 0, 1, 2, 3, 0, 1: a run of selected sides may wrap from the left to the bottom.
    int met = 0;
    bool prev_selected = false;
    for (int k = 0; k < 6 && met < count; k++)
    {
        int i = k % 4;
        bool selected = (mask >> i) & 1;
        if (selected)
        {
            // Each new run moves start. For mask 9 (bottom and left) it is first 0, then 3, so the
            // left side is followed by the bottom one without a break.
            if (!prev_selected)
                *start = i;
            met++;
        }
        prev_selected = selected;
    }
    return count;
}

void pdc_print_rect(const char *name, const pdc_rectangle *r)
{
    printf("%s: llx=%f, lly=%f, urx=%f, ury=%f\n", name, r->llx, r->lly, r->urx, r->ury);
}

// ---- polylines ------------------------------------------------------------------------------

void pdc_init_polyline(pdc_polyline *pl)
{
    pl->np = 0;
    pl->p = NULL;
}

// Appends n points. With a null src the new slots are left unset for the caller to fill. src must
// not point into pl->p, since the reallocation may move that array.
void pdc_modify_polyline(pdc_core *pdc, const pdc_vector *src, int n, pdc_polyline *pl)
{
    static const char fn[] = "pdc_modify_polyline";

    PDC_ASSERT(pdc, n >= 0);
    // Added in 64 bits, because the sum of two int counts can exceed INT_MAX.
    long long total = (long long)pl->np + n;
    if (total > INT_MAX)
    {
        pdc_error(pdc, 1000, fn, pdc_errprintf(pdc, "%lld", total), NULL, NULL);
        return;
    }
    size_t size = pdc_mul_size(pdc, (size_t)total, sizeof(pdc_vector), fn);

    // The count grows only once the array has room, so a failed grow leaves pl intact.
    pdc_vector *p = (pdc_vector *)pdc_realloc(pdc, pl->p, size, fn);
    if (p == NULL)
        return;
    if (src != NULL)
    {
        for (int i = 0; i < n; i++)
            p[pl->np + i] = src[i];
    }
    pl->p = p;
    pl->np = (int)total;
}

// Frees the points of each polyline before the array that holds their pointers.
int pdc_delete_polylines(pdc_core *pdc, pdc_polyline *arr, int n)
{
    if (arr == NULL)
        return 0;
    for (int i = 0; i < n; i++)
        pdc_free(pdc, arr[i].p);
    pdc_free(pdc, arr);
    return 0;
}

void pdc_polyline2rect(const pdc_vector *pts, int n, pdc_rectangle *r)
{
    pdc_rect_init_minmax(r);
    for (int i = 0; i < n; i++)
        pdc_rect_add_point(r, &pts[i]);
}

double pdc_get_polyline_length(const pdc_polyline *pl)
{
    double len = 0;
    for (int i = 1; i < pl->np; i++)
        len += pdc_get_distance(&pl->p[i - 1], &pl->p[i]);
    return len;
}

// Finds the point at distance s along the line and returns the index of its segment. For (0,0),
// (10,0), (10,10) and s = 15, the sum reaches 20 on the second segment, f is 1 - 5/10 = 0.5, and
// the result is (10,5) with index 1. From the full length on it returns -1 and leaves P unset.
int pdc_get_polyline_point(double s, const pdc_polyline *pl, pdc_vector *P)
{
    double sum = 0;
    for (int i = 1; i < pl->np; i++)
    {
        const pdc_vector *p0 = &pl->p[i - 1], *p1 = &pl->p[i];
        double len = pdc_get_distance(p0, p1);
        sum += len;
        if (sum > s)
        {
            // A negative s can stop on a first segment of length 0: its start is the point.
            double f = len > 0 ? 1 - (sum - s) / len : 0;
            P->x = p0->x + f * (p1->x - p0->x);
            P->y = p0->y + f * (p1->y - p0->y);
            return i - 1;
        }
    }
    return -1;
}

// Copies the input points and inserts each crossing with the segment AB between its neighbours.
// Crossings are marked with the side reported by the intersection; input points keep their marks,
// or get 0 when they come from pl. marked is read only when pl is null, and the input arrays are
// not freed.
void pdc_intersect_polyline(pdc_core *pdc, const pdc_vector *A, const pdc_vector *B,
                            const pdc_polyline *pl, const pdc_marked_polyline *marked,
                            pdc_marked_polyline *result)
{
    static const char fn[] = "pdc_intersect_polyline";
    int n = pl != NULL ? pl->np : marked->np;
    const pdc_vector *in = pl != NULL ? pl->p : marked->p;
    const int *inmark = pl != NULL ? NULL : marked->mark;

    if (n <= 0)
    {
        result->np = 0;
        result->p = NULL;
        result->mark = NULL;
        return;
    }

    // Each segment adds at most one crossing.
    size_t cap = (size_t)2 * (size_t)n - 1;
    size_t psize = pdc_mul_size(pdc, cap, sizeof(pdc_vector), fn);
    size_t msize = pdc_mul_size(pdc, cap, sizeof(int), fn);

    // Volatile because it is assigned after setjmp and read in the handler after a jump back.
    pdc_vector *volatile pts = NULL;
    int *marks = NULL;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pts = (pdc_vector *)pdc_malloc(pdc, psize, fn);
        marks = (int *)pdc_malloc(pdc, msize, fn);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, pts);
        pdc_rethrow(pdc);
        return;
    }
    if (pts == NULL || marks == NULL)
    {
        // The core was already in error and the allocation returned instead of raising.
        pdc_free(pdc, pts);
        pdc_free(pdc, marks);
        return;
    }

    int count = 0;
    pts[count] = in[0];
    marks[count++] = inmark != NULL ? inmark[0] : 0;
    // Starts far away so that the first crossing is not taken for a repeat. Later, a line through
    // a shared vertex can meet both adjoining segments at one point, which is then inserted once.
    pdc_vector last = {1e18, 1e18};
    for (int i = 1; i < n; i++)
    {
        pdc_vector X;
        int side = 0;
        if (pdc_intersect_segments(A, B, &in[i - 1], &in[i], &X, &side) &&
            !pdc_equal_points(&X, &last))
        {
            pts[count] = X;
            marks[count++] = side;
            last = X;
        }
        pts[count] = in[i];
        marks[count++] = inmark != NULL ? inmark[i] : 0;
    }

    // Written last: result may be the marked input.
    result->np = count;
    result->p = pts;
    result->mark = marks;
}
