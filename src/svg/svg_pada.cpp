// The path-data recorder: the segments of a "d" value as a list of commands with their
// points, for the renderer to draw. Runs of lines and of curves share one command.
#include <setjmp.h>
#include <string.h>

#include "core/pdc_util.h"
#include "svg/svg_parser_priv.h"
#include "svg/svg_pathdata.h"

#define SVG_PADA_MAXPOINTS 5000

namespace
{

// The commands and points of the path being read collect in scratch vectors of the parser;
// the finished path is one block: the record, its commands, their points.
struct recorder
{
    svg_parser *sp;
    int cmd; // current command, 0 for none
    int npoints;
    int nvertices;
};

// Appends the current command to the list; the command stays current.
void flush(recorder *r)
{
    if (r->cmd == 0)
        return;
    svg_parser *sp = r->sp;
    pdc_grow(sp->pdc, &sp->pada_cmds, &sp->pada_cmdcap, (size_t)sp->pada_ncmds + 1,
             "svg_pada_add_points");
    sp->pada_cmds[sp->pada_ncmds++] = svg_pada{(int16_t)r->cmd, (int16_t)r->npoints, nullptr};
}

void start(recorder *r, int cmd)
{
    flush(r);
    r->cmd = cmd;
    r->npoints = 0;
}

void put(recorder *r, double x, double y)
{
    svg_parser *sp = r->sp;
    if (sp->pada_npts + 2 > (size_t)sp->pada_ptcap)
        pdc_grow(sp->pdc, &sp->pada_pts, &sp->pada_ptcap, sp->pada_npts + 2, "svg_pada_add_points");
    sp->pada_pts[sp->pada_npts++] = x;
    sp->pada_pts[sp->pada_npts++] = y;
    ++r->npoints;
}

void on_moveto(void *ctx, double x, double y)
{
    recorder *r = (recorder *)ctx;
    start(r, SVG_PADA_MOVETO);
    put(r, x, y);
    ++r->nvertices;
}

void on_lineto(void *ctx, double x, double y)
{
    recorder *r = (recorder *)ctx;
    if (r->cmd != SVG_PADA_LINETO || r->npoints >= SVG_PADA_MAXPOINTS)
        start(r, SVG_PADA_LINETO);
    put(r, x, y);
    ++r->nvertices;
}

void on_curveto(void *ctx, double x1, double y1, double x2, double y2, double x3, double y3)
{
    recorder *r = (recorder *)ctx;
    if (r->cmd != SVG_PADA_CURVETO || r->npoints + 2 >= SVG_PADA_MAXPOINTS)
        start(r, SVG_PADA_CURVETO);
    put(r, x1, y1);
    put(r, x2, y2);
    put(r, x3, y3);
    r->nvertices += 3;
}

void on_beziers(void *ctx, const pdc_bezier_set *set)
{
    for (int i = 0; i < set->n; ++i)
        on_curveto(ctx, set->seg[i][0].x, set->seg[i][0].y, set->seg[i][1].x, set->seg[i][1].y,
                   set->seg[i][2].x, set->seg[i][2].y);
}

void on_closepath(void *ctx)
{
    recorder *r = (recorder *)ctx;
    start(r, SVG_PADA_CLOSE);
    ++r->nvertices;
}

// The recorded path as one block, or null when it records nothing. Raises 1000.
svg_path *finish(svg_parser *sp, int nvertices)
{
    int n = sp->pada_ncmds;
    if (n == 0)
        return nullptr;
    size_t head = sizeof(svg_path) + (size_t)n * sizeof(svg_pada);
    size_t bytes = pdc_mul_size(sp->pdc, sp->pada_npts, sizeof(double), "svg_pada_build");
    svg_path *path = (svg_path *)svg_pool_alloc(
        sp, pdc_add_size(sp->pdc, head, bytes, "svg_pada_build")); // goes with the tree
    svg_pada *cmds = (svg_pada *)(path + 1);
    double *pts = (double *)((char *)path + head);
    memcpy(pts, sp->pada_pts, bytes);
    for (int i = 0; i < n; ++i)
    {
        cmds[i] = sp->pada_cmds[i];
        if (cmds[i].npoints > 0)
        {
            cmds[i].points = pts;
            pts += 2 * cmds[i].npoints;
        }
    }
    *path = svg_path{cmds, n, n, nvertices};
    return path;
}

constexpr svg_pathdata_callbacks recorder_callbacks = {on_closepath, on_curveto, on_beziers,
                                                       on_lineto, on_moveto};

} // namespace

void svg_pada_build(svg_parser *sp, svg_an *v, const char *elem)
{
    pdc_core *pdc = sp->pdc;
    v->path = nullptr;
    sp->pada_ncmds = 0;
    sp->pada_npts = 0;
    recorder r = {sp, 0, 0, 0};
    svg_pathdata_error err;
    svg_scan_pathdata(pdc, 0, 0, SVG_PD_RECTIFY | SVG_PD_NO_REOPEN, v->text, &r,
                      &recorder_callbacks, &err);
    if (err.errnum == 0)
    {
        // A single move draws nothing.
        if (sp->pada_ncmds > 0 || r.npoints >= 2)
            flush(&r);
        v->path = finish(sp, r.nvertices);
        if (v->path != nullptr)
            svg_log(sp, 5, "\t\t\t[path data stack with %d entries and %d vertices]\n",
                    v->path->ncmds, v->path->nvertices);
        else
            svg_log(sp, 5, "\t\t\t[no path data]\n");
        return;
    }
    // Wrong data loses the path, not the document. The try level is opened only here: the
    // scan recorded its mistake instead of raising it.
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        svg_raise_pathdata_error(pdc, &err);
    if (pdc_catch_intern(pdc))
    {
        if (pdc_get_errnum(pdc) == 1000)
        {
            pdc_rethrow(pdc);
            return;
        }
        svg_push_location(sp, elem);
        pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
    }
}
