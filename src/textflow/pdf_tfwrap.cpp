// Fitting a textflow, wrap shapes: the shapes of the wrap option list in box coordinates and
// the free intervals they leave in a line's band.
#include "textflow/pdf_tffit_priv.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <initializer_list>

#include "graphics/pdf_path.h"
#include "options/pdc_optlist.h"

// Shapes of one kind in a wrap list, and the points of the polygon a circle becomes.
#define PDF_TF_MAXSHAPES 256
#define PDF_TF_MAXCIRCLEPOINTS 64

namespace pdf_tffit
{

// ---- wrap shapes --------------------------------------------------------------------------

// A crossing of the band's sweep: the edge of a shape's piece inside the band.
struct tf_xswap
{
    double x;
    int cls;   // 0 the shape spans the band's height, 1 it reaches in partly, 2 it crosses it
    int state; // +1 the piece's left edge, -1 its right edge
    int elem;  // the shape, -1 the band itself
};

static void add_xswap(tf_ctx *c, double x0, double x1, int cls, int elem)
{
    pdc_grow(c->p->pdc, &c->xs, &c->xscap, (size_t)c->nxs + 2, "pdf_textflow", true);
    c->xs[c->nxs++] = {x0, cls, 1, elem};
    c->xs[c->nxs++] = {x1, cls, -1, elem};
}

// The pieces of a polygon inside the band from bot to top (y up): the outline is walked from
// a point outside the band, with its crossings of the band's edges inserted; each run of
// points inside gives its x extent, a crossing piece when it leaves on the other side.
static void polygon_pieces(tf_ctx *c, const tf_shape *s, int elem, double bot, double top)
{
    const double tol = 1e-6;
    int n = s->npoints;
    auto side = [&](double y) { return y > top + tol ? 1 : y < bot - tol ? -1 : 0; };
    int j0 = -1;
    for (int j = 0; j < n && j0 < 0; ++j)
        if (side(s->pts[2 * j + 1]) != 0)
            j0 = j;
    if (j0 < 0)
    {
        // inside the band within the tolerance: its extent
        add_xswap(c, s->llx, s->urx, 1, elem);
        return;
    }
    int prev = side(s->pts[2 * j0 + 1]), inrun = 0, entry = 0;
    double lo = 0, hi = 0;
    auto point = [&](double x, int sd) {
        if (sd == 0)
        {
            if (!inrun)
            {
                inrun = 1;
                entry = prev;
                lo = hi = x;
            }
            lo = x < lo ? x : lo;
            hi = x > hi ? x : hi;
            return;
        }
        if (inrun)
            add_xswap(c, lo, hi, sd == entry ? 1 : 2, elem);
        inrun = 0;
        prev = sd;
    };
    for (int e = 0; e < n; ++e)
    {
        int a = (j0 + e) % n, b = (j0 + e + 1) % n;
        double ax = s->pts[2 * a], ay = s->pts[2 * a + 1];
        double bx = s->pts[2 * b], by = s->pts[2 * b + 1];
        double t[2];
        int nt = 0;
        for (double yl : {top, bot})
            if ((ay - yl) * (by - yl) < 0)
                t[nt++] = (yl - ay) / (by - ay);
        if (nt == 2 && t[0] > t[1])
        {
            double h = t[0];
            t[0] = t[1];
            t[1] = h;
        }
        for (int k = 0; k < nt; ++k)
            point(ax + t[k] * (bx - ax), 0);
        point(bx, side(by));
    }
}

// Free intervals of [a, b] in the band between depths d0 and d1 (from the box's top): the
// edges of the band and of every shape reaching into it, swept by x under the fill rule;
// returns their number (at most `max`).
int line_intervals(tf_ctx *c, double a, double b, double d0, double d1, double mingap,
                   tf_interval *out, int max)
{
    if (b - a <= 0)
        return 0;
    double top = c->fbh - d0, bot = c->fbh - d1;
    if (top <= bot)
    {
        // a band outside the box: no shape reaches it
        if (c->inversefill)
            return 0;
        out[0] = {a, b};
        return 1;
    }
    c->nxs = 0;
    add_xswap(c, a, b, 0, -1);
    for (int i = 0; i < c->nshapes; ++i)
    {
        tf_shape *s = &c->shapes[i];
        s->sign = s->crossings = -1;
        if (!(s->ury > bot && s->lly < top))
            continue;
        if (s->pts == nullptr)
            add_xswap(c, s->llx, s->urx, s->ury >= top && s->lly <= bot ? 0 : 1, i);
        else if (s->ury < top && s->lly > bot)
            add_xswap(c, s->llx, s->urx, 1, i);
        else
            polygon_pieces(c, s, i, bot, top);
    }
    tf_xswap *xs = c->xs;
    std::sort(xs, xs + c->nxs, [](const tf_xswap &u, const tf_xswap &v) { return u.x < v.x; });
    // the inner crossings of each group of four of a shape are skipped under the winding
    // rule (the other half when inverted)
    static const int skiplist[8] = {0, 1, 1, 0, 1, 0, 0, 1};
    int winding = c->fillrule == 0, inv = c->inversefill;
    int dir = winding && inv ? -1 : 1, skipoff = winding && inv ? 4 : 0;
    int S = winding && inv ? -1 : 0;
    int A = !winding && inv ? 1 : 0;
    int P = 0, prevA = 0, prevP = 0, stripsign = inv ? -1 : 1, n = 0;
    double start = a, off = c->wrapoffset;
    for (int k = 0; k < c->nxs; ++k)
    {
        const tf_xswap *r = &xs[k];
        tf_shape *sh = r->elem >= 0 ? &c->shapes[r->elem] : nullptr;
        int cls = r->cls;
        if (cls == 1)
        {
            if (!(winding && inv))
                P += r->state;
        }
        else if (cls == 2 && !winding)
        {
            P += r->state;
            if (r->state == -1)
                A = 1 - A;
        }
        else
        {
            if (cls == 2)
            {
                sh->crossings = sh->crossings + 1 == 4 ? 0 : sh->crossings + 1;
                if (skiplist[sh->crossings + skipoff])
                    continue;
            }
            if (winding)
            {
                int *sg = sh != nullptr ? &sh->sign : &stripsign;
                int sv = *sg;
                *sg = -sv;
                S += sv * dir;
                if (S == 1)
                    A = 1;
                else if (S == 0)
                    A = 0;
                else
                    continue;
            }
            else
            {
                A = 1 - A;
            }
        }
        int isfree = P == 0 && A == 1, wasfree = prevP == 0 && prevA == 1;
        double x = r->x;
        if (isfree && !wasfree)
        {
            start = x > a ? x + off : x;
        }
        else if (wasfree && !isfree)
        {
            double end = x < b ? x - off : x;
            double s0 = start > a ? start : a, e0 = end < b ? end : b;
            if (e0 > s0 + TF_EPS)
            {
                if (n > 0 && s0 <= out[n - 1].x1 + TF_EPS)
                    out[n - 1].x1 = e0;
                else if (e0 - s0 >= mingap && n < max)
                    out[n++] = {s0, e0};
            }
        }
        prevA = A;
        prevP = P;
    }
    return n;
}
// ---- wrap list ----------------------------------------------------------------------------

constexpr pdc_keyword_entry tf_lineheight_keylist[] = {
    {"none", PDF_FH_BASELINE},       {"baseline", PDF_FH_BASELINE},
    {"textrise", PDF_FH_TEXTRISE},   {"xheight", PDF_FH_XHEIGHT},
    {"descender", PDF_FH_DESCENDER}, {"capheight", PDF_FH_CAPHEIGHT},
    {"ascender", PDF_FH_ASCENDER},   {"fontsize", PDF_FH_FONTSIZE},
    {"leading", PDF_FH_LEADING},     {nullptr, 0}};
constexpr pdc_keyword_entry tf_wrapfillrule_keylist[] = {
    {"default", -1}, {"winding", 0}, {"evenodd", 1}, {nullptr, 0}};
static_assert(pdc_keytable_ok(tf_lineheight_keylist) && pdc_keytable_ok(tf_wrapfillrule_keylist));

constexpr pdc_option_def pdf_wrappath_options[] = {
    PDF_PATH_FIT_OPTION_ROWS,
    {"refpoint", pdc_scalarlist, PDC_OPTF_PERCENT, 2, 2, -1e18, 1e18, nullptr, 0},
    {"refsize", pdc_scalarlist, 0, 1, 1, 1e-6, 1e18, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_wrappath_options));

constexpr pdc_option_def pdf_wrap_options[] = {
    {"offset", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1, -1e18, 1e18, nullptr, 0},
    {"lineheight", pdc_scalarlist, 0, 2, 2, 0.0, 1e18, tf_lineheight_keylist, 0},
    {"addfitbox", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"inversefill", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fillrule", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, tf_wrapfillrule_keylist, 0},
    {"beziers", pdc_polylinelist, PDC_OPTF_PERCENT | PDC_OPTF_CLOSED | PDC_OPTF_BEZIER, 1,
     PDF_TF_MAXSHAPES, -1e18, 1e18, nullptr, 0},
    {"boxes", pdc_polylinelist, PDC_OPTF_PERCENT | PDC_OPTF_BOX, 1, PDF_TF_MAXSHAPES, -1e18, 1e18,
     nullptr, 0},
    {"circles", pdc_polylinelist, PDC_OPTF_PERCENT | PDC_OPTF_CIRCLE, 1, PDF_TF_MAXSHAPES, -1e18,
     1e18, nullptr, 0},
    {"polygons", pdc_polylinelist, PDC_OPTF_PERCENT | PDC_OPTF_CLOSED, 1, PDF_TF_MAXSHAPES, -1e18,
     1e18, nullptr, 0},
    {"paths", pdc_stringlist, 0, 1, 8191, 0.0, 2147483647.0, nullptr, 0},
    {"usematchboxes", pdc_stringlist, 0, 1, PDF_TF_MAXSHAPES, 0.0, 2147483647.0, nullptr, 0},
    {"creatematchboxes", pdc_stringlist, 0, 1, PDF_TF_MAXSHAPES, 0.0, 2147483647.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_wrap_options));

// A point of the box before the orientation in the oriented text's box: the text's origin
// is corner orientate/90 of the box, turned by the orientation.
static pdc_vector orient_point(const tf_ctx *c, pdc_vector r)
{
    int k = c->orientate / 90;
    if (k == 0)
        return r;
    const double cx[4] = {0, c->w0, c->w0, 0}, cy[4] = {0, 0, c->h0, c->h0};
    double dx = r.x - cx[k], dy = r.y - cy[k];
    const int cs[4] = {1, 0, -1, 0}, sn[4] = {0, 1, 0, -1};
    return {cs[k] * dx + sn[k] * dy, -sn[k] * dx + cs[k] * dy};
}

void add_shape(tf_ctx *c, const pdc_vector *pts, int n, int polygon)
{
    PDF *p = c->p;
    pdc_grow(p->pdc, &c->shapes, &c->shapecap, (size_t)c->nshapes + 1, "pdf_textflow", true);
    tf_shape *s = &c->shapes[c->nshapes++];
    memset(s, 0, sizeof *s);
    s->llx = s->lly = TF_HUGE;
    s->urx = s->ury = -TF_HUGE;
    for (int i = 0; i < n; ++i)
    {
        s->llx = pts[i].x < s->llx ? pts[i].x : s->llx;
        s->urx = pts[i].x > s->urx ? pts[i].x : s->urx;
        s->lly = pts[i].y < s->lly ? pts[i].y : s->lly;
        s->ury = pts[i].y > s->ury ? pts[i].y : s->ury;
    }
    if (polygon)
    {
        s->npoints = n;
        s->pts = static_cast<double *>(
            pdc_malloc_tmp(p->pdc, pdc_mul_size(p->pdc, (size_t)n, 2 * sizeof(double), "textflow"),
                           "pdf_textflow wrap", nullptr, nullptr));
        for (int i = 0; i < n; ++i)
        {
            s->pts[2 * i] = pts[i].x;
            s->pts[2 * i + 1] = pts[i].y;
        }
    }
}

// Box-relative coordinates (x right, y up from the box's bottom edge) of a point given in the
// fit's coordinates or, with percent marks, in fractions of the box.
static pdc_vector wrap_point(const tf_ctx *c, pdc_option_result *res, int mark, pdc_vector v,
                      double ox, double oy)
{
    pdc_vector r;
    r.x = pdc_is_lastopt_percent(res, mark) ? v.x * c->w0 : v.x - ox;
    r.y = pdc_is_lastopt_percent(res, mark + 1) ? v.y * c->h0 : c->ydir * (v.y - oy);
    return orient_point(c, r);
}

// The tolerance of flattening curves: finer for small text and under fitmethod auto.
static double wrap_tolerance(const tf_ctx *c)
{
    double size = c->tf->initopts.to.fontsize;
    double t = c->fit->fontscale * (size > 0 ? size : 12);
    if (c->fit->fitmethod == 5)
        t = 0.1 * t < 1.0 ? 0.1 * t : 1.0;
    return t > 1e-3 ? t : 1e-3;
}

// Closed Bezier outlines: the outline starts at its last point, each three points make a
// segment (two control points and the end point), flattened into a polygon.
static void add_bezier_shapes(tf_ctx *c, pdc_option_result *res, double ox, double oy)
{
    pdc_core *pdc = c->p->pdc;
    pdc_polyline *pl = nullptr;
    int n = pdc_get_optvalues("beziers", res, nullptr, &pl);
    double t = wrap_tolerance(c);
    int mark = 0;
    for (int i = 0; i < n; ++i)
    {
        int np = pl[i].np, nseg = np / 3;
        pdc_vector *v = static_cast<pdc_vector *>(pdc_malloc_tmp(
            pdc, pdc_mul_size(pdc, (size_t)np, sizeof(pdc_vector), "textflow"), "pdf_textflow wrap",
            nullptr, nullptr));
        for (int j = 0; j < np; ++j)
            v[j] = wrap_point(c, res, mark + 2 * j, pl[i].p[j], ox, oy);
        mark += 2 * np;
        // the steps of every segment, bounded so that one outline stays a modest polygon
        int total = 1;
        for (int k = 0; k < nseg; ++k)
        {
            const pdc_vector *P0 = k == 0 ? &v[np - 1] : &v[3 * k - 1];
            total += pdc_get_curve_steps(P0, &v[3 * k + 2], t) - 1;
        }
        double cut = total > 65536 ? 65536.0 / total : 1.0;
        pdc_vector *out = static_cast<pdc_vector *>(pdc_malloc_tmp(
            pdc, pdc_mul_size(pdc, (size_t)total + 1, sizeof(pdc_vector), "textflow"),
            "pdf_textflow wrap", nullptr, nullptr));
        int m = 0;
        out[m++] = v[np - 1];
        for (int k = 0; k < nseg; ++k)
        {
            const pdc_vector *P0 = k == 0 ? &v[np - 1] : &v[3 * k - 1];
            int steps = (int)(pdc_get_curve_steps(P0, &v[3 * k + 2], t) * cut);
            steps = steps < 3 ? 3 : steps;
            if (m + steps - 1 > total + 1)
                steps = total + 2 - m;
            if (steps < 2)
                break;
            // the first point of each segment is the end of the one before
            pdc_bezier_to_polyline(P0, &v[3 * k], &v[3 * k + 1], &v[3 * k + 2], steps, out + m - 1);
            m += steps - 1;
        }
        add_shape(c, out, m, 1);
    }
}

// The subpaths of a path placed at (x, y) with the options of pr, flattened with tolerance t
// into *list (temporary memory); their number. Raises the placement errors and 2207.
static int flatten_wrap_path(PDF *p, int handle, double x, double y, pdc_option_result *pr, double t,
                      pdc_polyline **list)
{
    pdc_core *pdc = p->pdc;
    pdf_path_options opts;
    pdf_path *volatile placed = nullptr;
    volatile int npl = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdf_path *path = pdf_fit_path(p, handle, x, y, pr, &opts, 0, &placed);
        npl = pdf_path2polylines(path, list, nullptr, t);
    }
    pdf_cleanup_path_drawing(placed);
    pdf_release_path_copy(placed);
    if (pdc_catch_intern(pdc))
    {
        pdc_rethrow(pdc);
        return 0;
    }
    return npl;
}

// The subpaths of path objects placed at their refpoints (percentages of the box), each
// flattened into a polygon. Raises 1428 without path, 2207 beyond 1024 subpaths and the path
// placement errors.
static void add_path_shapes(tf_ctx *c, pdc_option_result *res, double ox, double oy)
{
    PDF *p = c->p;
    pdc_core *pdc = p->pdc;
    char **lists = nullptr;
    int n = pdc_get_optvalues("paths", res, nullptr, &lists);
    double t = wrap_tolerance(c) / 2;
    for (int i = 0; i < n; ++i)
    {
        pdc_option_result *pr = pdc_parse_optionlist(pdc, lists[i], pdf_wrappath_options, pdc_true);
        int handle = -1;
        pdc_get_optvalues("path", pr, &handle, nullptr);
        double rp[2] = {0, 0};
        double dx = 0, dy = 0;
        if (pdc_get_optvalues("refpoint", pr, rp, nullptr))
        {
            // the placement takes the values as they stand: the path moves by what the
            // percentages add
            double x = pdc_is_lastopt_percent(pr, 0) ? ox + rp[0] * c->w0 : rp[0];
            double y = pdc_is_lastopt_percent(pr, 1) ? oy + c->ydir * rp[1] * c->h0 : rp[1];
            dx = x - rp[0];
            dy = y - rp[1];
        }
        // a reference size given once stays the tolerance of the lists after it
        double refsize = 0;
        if (pdc_get_optvalues("refsize", pr, &refsize, nullptr))
            t = refsize;
        pdc_polyline *list = nullptr;
        int npl = flatten_wrap_path(p, handle, ox, oy, pr, t, &list);
        for (int k = 0; k < npl; ++k)
        {
            int np = list[k].np;
            if (np < 2)
                continue;
            pdc_vector *v = static_cast<pdc_vector *>(pdc_malloc_tmp(
                pdc, pdc_mul_size(pdc, (size_t)np, sizeof(pdc_vector), "textflow"),
                "pdf_textflow wrap", nullptr, nullptr));
            for (int j = 0; j < np; ++j)
                v[j] = orient_point(
                    c, {list[k].p[j].x + dx - ox, c->ydir * (list[k].p[j].y + dy - oy)});
            add_shape(c, v, np, 1);
        }
    }
}

// One matchbox per list of creatematchboxes on the box of the same position, drawn and
// recorded unless the fit is blind.
static void create_wrap_mboxes(tf_ctx *c, pdc_option_result *res, double ox, double oy)
{
    PDF *p = c->p;
    char **lists = nullptr;
    pdc_polyline *pl = nullptr;
    int nl = pdc_get_optvalues("creatematchboxes", res, nullptr, &lists);
    int nb = pdc_get_optvalues("boxes", res, nullptr, &pl);
    for (int i = 0; i < nl && i < nb; ++i)
    {
        if (lists[i][0] == 0)
            continue;
        pdf_mbox *mb = pdf_parse_mbox_optlist(p, lists[i]);
        if (!c->fit->blind)
        {
            // the box in the coordinates of the fit call
            double v[4];
            for (int j = 0; j < 2; ++j)
            {
                int mark = 4 * i + 2 * j;
                pdc_vector q = pl[i].p[j];
                v[2 * j] = pdc_is_lastopt_percent(res, mark) ? ox + q.x * c->w0 : q.x;
                v[2 * j + 1] =
                    pdc_is_lastopt_percent(res, mark + 1) ? oy + c->ydir * q.y * c->h0 : q.y;
            }
            pdc_rectangle r = {v[0] < v[2] ? v[0] : v[2], v[1] < v[3] ? v[1] : v[3],
                               v[0] < v[2] ? v[2] : v[0], v[1] < v[3] ? v[3] : v[1]};
            pdf_set_mbox_rect(p, mb, &r, 0);
            pdf_draw_mbox_rectangle(p, mb, PDF_MBOX_DRAWALL);
            pdf_add_mbox(p, mb, nullptr);
        }
        pdf_delete_mbox(p, mb);
    }
}

void parse_wrap(tf_ctx *c, const char *optlist, double ox, double oy)
{
    PDF *p = c->p;
    pdc_core *pdc = p->pdc;
    pdc_option_result *res = pdc_parse_optionlist(pdc, optlist, pdf_wrap_options, pdc_true);
    if (res == nullptr)
        return;
    double offset = 0;
    if (pdc_get_optvalues("offset", res, &offset, nullptr) && pdc_is_lastopt_percent(res, 0))
        offset *= c->fbw;
    // the distance is kept at the edges of the free intervals
    c->wrapoffset = offset;
    offset = 0;
    pdc_get_optvalues("lineheight", res, c->lineheight, nullptr);
    pdc_bool inv = pdc_false;
    if (pdc_get_optvalues("inversefill", res, &inv, nullptr))
        c->inversefill = inv ? 1 : 0;
    int rule = -1;
    if (pdc_get_optvalues("fillrule", res, &rule, nullptr))
        c->fillrule = rule == 0 ? 0 : 1;
    // every name must have an instance before any shape is made
    char **names = nullptr;
    int nn = pdc_get_optvalues("usematchboxes", res, nullptr, &names);
    for (int i = 0; i < nn; ++i)
    {
        int firstn = 1, lastn = 0;
        char *name = pdf_parse_mbox_names(p, "usematchboxes", names[i], &firstn, &lastn);
        if (lastn == 0)
        {
            char word[257];
            snprintf(word, sizeof word, "%s", name != nullptr ? name : names[i]);
            pdc_error(pdc, PDF_E_DOC_MATCHBOX_NOT_FOUND, pdc_errprintf(pdc, "%s", word), nullptr,
                      nullptr, nullptr);
            return;
        }
    }
    pdc_bool addbox = pdc_false;
    if (pdc_get_optvalues("addfitbox", res, &addbox, nullptr) && addbox)
    {
        pdc_vector q[2] = {{0, 0}, {c->fbw, c->fbh}};
        add_shape(c, q, 2, 0);
    }
    pdc_vector *tmp = static_cast<pdc_vector *>(pdc_malloc_tmp(
        pdc, PDF_TF_MAXCIRCLEPOINTS * sizeof(pdc_vector), "pdf_textflow wrap", nullptr, nullptr));
    for (const char *name : {"boxes", "polygons", "circles"})
    {
        pdc_polyline *pl = nullptr;
        int n = pdc_get_optvalues(name, res, nullptr, &pl);
        int mark = 0;
        for (int i = 0; i < n; ++i)
        {
            int np = pl[i].np;
            if (name[0] == 'b')
            {
                pdc_vector a = wrap_point(c, res, mark, pl[i].p[0], ox, oy);
                pdc_vector b = wrap_point(c, res, mark + 2, pl[i].p[1], ox, oy);
                pdc_vector q[2] = {{a.x - offset, a.y - offset}, {b.x + offset, b.y + offset}};
                if (a.x > b.x)
                {
                    q[0].x = b.x - offset;
                    q[1].x = a.x + offset;
                }
                if (a.y > b.y)
                {
                    q[0].y = b.y - offset;
                    q[1].y = a.y + offset;
                }
                add_shape(c, q, 2, 0);
            }
            else if (name[0] == 'p')
            {
                pdc_vector *v = static_cast<pdc_vector *>(pdc_malloc_tmp(
                    pdc, (size_t)np * sizeof(pdc_vector), "pdf_textflow wrap", nullptr, nullptr));
                for (int j = 0; j < np; ++j)
                    v[j] = wrap_point(c, res, mark + 2 * j, pl[i].p[j], ox, oy);
                add_shape(c, v, np, 1);
            }
            else
            {
                // a circle becomes a polygon of fixed resolution
                pdc_vector m0 = wrap_point(c, res, mark, pl[i].p[0], ox, oy);
                pdc_vector m1 = wrap_point(c, res, mark + 2, pl[i].p[1], ox, oy);
                double r = hypot(m1.x - m0.x, m1.y - m0.y) + offset;
                for (int j = 0; j < PDF_TF_MAXCIRCLEPOINTS; ++j)
                {
                    double a = 2 * M_PI * j / PDF_TF_MAXCIRCLEPOINTS;
                    tmp[j] = {m0.x + r * cos(a), m0.y + r * sin(a)};
                }
                add_shape(c, tmp, PDF_TF_MAXCIRCLEPOINTS, 1);
            }
            mark += 2 * np;
        }
    }
    create_wrap_mboxes(c, res, ox, oy);
    add_bezier_shapes(c, res, ox, oy);
    add_path_shapes(c, res, ox, oy);
    for (int i = 0; i < nn; ++i)
    {
        int firstn = 1, lastn = 1;
        char *name = pdf_parse_mbox_names(p, "usematchboxes", names[i], &firstn, &lastn);
        for (int k = firstn; k <= lastn; ++k)
        {
            pdf_mbox *mb = pdf_find_mboxes(p, nullptr, name, k, nullptr);
            if (mb == nullptr)
                continue;
            pdc_vector pts[5];
            pdf_mbox_transform(p, mb, pts);
            pdc_vector q[4];
            for (int j = 0; j < 4; ++j)
                q[j] = orient_point(c, {pts[j].x - ox, c->ydir * (pts[j].y - oy)});
            add_shape(c, q, 4, 0);
        }
    }
}

} // namespace pdf_tffit
