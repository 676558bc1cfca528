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

struct recorder
{
    svg_parser *sp;
    svg_path *path;
    int cmd; // current command, 0 for none
    int npoints;
    double *points;
};

// Appends the current command to the list; the command stays current.
void flush(recorder *r)
{
    if (r->cmd == 0)
        return;
    pdc_core *pdc = r->sp->pdc;
    svg_path *path = r->path;
    pdc_grow(pdc, &path->cmds, &path->cap, (size_t)path->ncmds + 1, "svg_pada_add_points");
    svg_pada *e = &path->cmds[path->ncmds];
    *e = svg_pada{(int16_t)r->cmd, (int16_t)r->npoints, nullptr};
    ++path->ncmds;
    if (r->npoints > 0)
    {
        size_t bytes = (size_t)r->npoints * 2 * sizeof(double);
        e->points = (double *)pdc_malloc(pdc, bytes, "svg_pada_add_points");
        memcpy(e->points, r->points, bytes);
    }
}

void start(recorder *r, int cmd)
{
    flush(r);
    r->cmd = cmd;
    r->npoints = 0;
}

void put(recorder *r, double x, double y)
{
    r->points[2 * r->npoints] = x;
    r->points[2 * r->npoints + 1] = y;
    ++r->npoints;
}

void on_moveto(void *ctx, double x, double y)
{
    recorder *r = (recorder *)ctx;
    start(r, SVG_PADA_MOVETO);
    put(r, x, y);
    ++r->path->nvertices;
}

void on_lineto(void *ctx, double x, double y)
{
    recorder *r = (recorder *)ctx;
    if (r->cmd != SVG_PADA_LINETO || r->npoints >= SVG_PADA_MAXPOINTS)
        start(r, SVG_PADA_LINETO);
    put(r, x, y);
    ++r->path->nvertices;
}

void on_curveto(void *ctx, double x1, double y1, double x2, double y2, double x3, double y3)
{
    recorder *r = (recorder *)ctx;
    if (r->cmd != SVG_PADA_CURVETO || r->npoints + 2 >= SVG_PADA_MAXPOINTS)
        start(r, SVG_PADA_CURVETO);
    put(r, x1, y1);
    put(r, x2, y2);
    put(r, x3, y3);
    r->path->nvertices += 3;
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
    ++r->path->nvertices;
}

constexpr svg_pathdata_callbacks recorder_callbacks = {on_closepath, on_curveto, on_beziers,
                                                       on_lineto, on_moveto};

} // namespace

void svg_path_delete(pdc_core *pdc, svg_path *path)
{
    if (path == nullptr)
        return;
    for (int i = 0; i < path->ncmds; ++i)
        pdc_free(pdc, path->cmds[i].points);
    pdc_free(pdc, path->cmds);
    pdc_free(pdc, path);
}

void svg_pada_build(svg_parser *sp, svg_an *v, const char *elem)
{
    pdc_core *pdc = sp->pdc;
    if (sp->pada_points == nullptr)
        sp->pada_points = (double *)pdc_malloc(pdc, (size_t)SVG_PADA_MAXPOINTS * 2 * sizeof(double),
                                               "svg_pada_build");
    v->path = (svg_path *)pdc_calloc(pdc, sizeof(svg_path), "svg_pada_build");
    recorder r = {sp, v->path, 0, 0, sp->pada_points};
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        svg_parse_pathdata(pdc, 0, 0, SVG_PD_RECTIFY | SVG_PD_NO_REOPEN, v->text, &r, &recorder_callbacks);
        // A single move draws nothing.
        if (r.path->ncmds > 0 || r.npoints >= 2)
            flush(&r);
    }
    if (pdc_catch_intern(pdc))
    {
        svg_path_delete(pdc, v->path);
        v->path = nullptr;
        if (pdc_get_errnum(pdc) == 1000)
        {
            pdc_rethrow(pdc);
            return;
        }
        // Wrong data loses the path, not the document.
        svg_push_location(sp, elem);
        pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    svg_path *path = v->path;
    if (path->ncmds == 0)
    {
        svg_path_delete(pdc, path);
        v->path = nullptr;
    }
    else if (path->ncmds < path->cap)
    {
        // Documents hold many short paths: no room to spare in each.
        path->cmds = (svg_pada *)pdc_realloc(
            pdc, path->cmds, (size_t)path->ncmds * sizeof(svg_pada), "svg_pada_build");
        path->cap = path->ncmds;
    }
}
