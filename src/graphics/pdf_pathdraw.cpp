// Placing path objects (options, fitted vertex lists with closing, rounding and subsets,
// expanded references, the placement matrix and box), and drawing, querying, flattening
// and deleting them.
#include "graphics/pdf_path.h"

#include <math.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "core/pdc_core.h"
#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "document/pdf_document.h"
#include "graphics/pdf_gstate.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_fitopt.h"
#include "core/pdc_keyword.h"
#include "options/pdc_optlist.h"

// The keyword travels through a list of doubles, so it is a number outside the useful range of
// dash lengths. pdf_parse_pathgstate_optlist turns a single value equal to it into a dash count of
// 0.
static constexpr pdc_keyword_entry dashnone_keylist[] = {{"none", 2147483647}, {nullptr, 0}};
static_assert(pdc_keytable_ok(dashnone_keylist));

// Rows shared by the draw and the info tables, so a query accepts the same drawing and placement
// options as the draw it measures. The last row carries no comma, because the place of use
// supplies it. The dasharray row permits zero values and rejects lengths under 1.5e-05.
#define PATH_PLACEMENT_OPTIONS                                                                      \
    {"stroke", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                                     \
        {"fill", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                                   \
        {"fillcolor", pdc_stringlist, 0, 1, 6, 0.0, 127.0, nullptr, 0},                             \
        {"fillrule", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_fillrule_keylist, 0},                  \
        {"cliprule", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_fillrule_keylist, 0},                  \
        {"strokecolor", pdc_stringlist, 0, 1, 6, 0.0, 127.0, nullptr, 0},                           \
        {"linewidth", pdc_scalarlist, 0, 1, 1, 0.0, PDC_FTOA_PDF_MAXVAL, nullptr, 0},               \
        {"linecap", pdc_integerlist, 0, 1, 1, 0.0, 2.0, pdf_linecap_keylist, 0},                    \
        {"linejoin", pdc_integerlist, 0, 1, 1, 0.0, 2.0, pdf_linejoin_keylist, 0},                  \
        {"dasharray", pdc_scalarlist, 0, 0, PDF_MAX_PATH_DASH, 1.5e-05, PDC_FTOA_PDF_MAXVAL,        \
         dashnone_keylist, 0},                                                                      \
        {"dashphase", pdc_scalarlist, 0, 1, 1, 0.0, PDC_FTOA_PDF_MAXVAL, nullptr, 0},               \
        {"miterlimit", pdc_scalarlist, 0, 1, 1, 1.0, PDC_FTOA_PDF_MAXVAL, nullptr, 0},              \
        {"flatness", pdc_scalarlist, 0, 1, 1, 0.0, 100.0, nullptr, 0},                              \
        {"gstate", pdc_gstatehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},                                \
        PDF_PATH_PLACEMENT_OPTION_ROWS,                                                             \
        {"position", pdc_scalarlist, 0, 1, 2, -1e18, 1e18, pdf_position_keylist, 0},                \
        PDF_PATH_TRANSFORM_OPTION_ROWS,                                                             \
        {"clip", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                                   \
    {                                                                                               \
        "name", pdc_stringlist, 0, 1, 1, 0.0, 127.0, nullptr, 0                                     \
    }

static constexpr pdc_option_def drawpath_options[] = {
    PATH_PLACEMENT_OPTIONS,
    {"tag", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(drawpath_options));

// Unlike the draw table this one lets the caller move the reference point, because the info entry
// has no x and y arguments of its own and places the path at (0, 0) by default.
static constexpr pdc_option_def infopath_options[] = {
    PATH_PLACEMENT_OPTIONS,
    {"refpoint", pdc_scalarlist, PDC_OPTF_PERCENT, 2, 2, -1e18, 1e18, nullptr, 0},
    {"refsize", pdc_scalarlist, 0, 1, 1, 0.1, 1e18, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(infopath_options));

// The codes are grouped, and pdf__info_path relies on it: 0 to 16 need a computed box, 17 needs
// just the vertex count, 18 and 19 need a named point. A new keyword must take a code in the right
// group or the flag choice there must change.
static constexpr pdc_keyword_entry info_keylist[] = {
    {"bboxwidth", 0},    {"bboxheight", 1}, {"objectwidth", 2}, {"objectheight", 3},
    {"fitscalex", 4},    {"fitscaley", 5},  {"width", 6},       {"height", 7},
    {"x1", 8},           {"y1", 9},         {"x2", 10},         {"y2", 11},
    {"x3", 12},          {"y3", 13},        {"x4", 14},         {"y4", 15},
    {"boundingbox", 16}, {"numpoints", 17}, {"px", 18},         {"py", 19},
    {nullptr, 0}};
static_assert(pdc_keytable_ok(info_keylist));

// The y direction of the current content; queries outside any content use 1.
static double path_ydir(PDF *p)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    return ppt != nullptr ? ppt->ydir : 1.0;
}

// ---- drawing states -----------------------------------------------------------------------------

void pdf_parse_pathgstate_optlist(PDF *p, pdf_pathgstate *gs, pdc_option_result *r)
{
    // A field is written when its option is present and keeps its value otherwise, so the caller's
    // presets decide what an absent option means: -1 stays "not given" for a subpath, while
    // parse_path_options presets fill, stroke and close to 0 for a whole call.
    pdc_bool b;
    if (pdc_get_optvalues("fill", r, &b, nullptr))
        gs->fill = b ? 1 : 0;
    if (pdc_get_optvalues("stroke", r, &b, nullptr))
        gs->stroke = b ? 1 : 0;
    if (pdc_get_optvalues("close", r, &b, nullptr))
        gs->close = b ? 1 : 0;
    pdc_bool clip = pdc_false;
    pdc_get_optvalues("clip", r, &clip, nullptr);
    double round;
    if (pdc_get_optvalues("round", r, &round, nullptr))
    {
        // The sign of the option selects the sweep and its size the radius: -5 gives sweep 1 and
        // round 5, while 5 gives sweep 0 and round 5. A stored radius is therefore not negative,
        // which leaves -1 free to mean "not given".
        gs->sweep = round < 0 ? 1 : 0;
        gs->round = fabs(round);
    }
    char **values = nullptr;
    int n;
    // The test is against 0, so a fill that is not given (-1) still reads its colour; it may be
    // switched on by the draw call later. Clipping alone also enters here, since the clip rule
    // falls back to fillrule, but it skips the colour.
    if (gs->fill != 0 || clip)
    {
        if (gs->fill != 0 && (n = pdc_get_optvalues("fillcolor", r, nullptr, &values)) > 0)
            pdf_parse_coloropt(p, "fillcolor", values, n, color_lab, &gs->fillcolor);
        pdc_get_optvalues("fillrule", r, &gs->fillrule, nullptr);
    }
    if (gs->stroke != 0)
    {
        if ((n = pdc_get_optvalues("strokecolor", r, nullptr, &values)) > 0)
            pdf_parse_coloropt(p, "strokecolor", values, n, color_lab, &gs->strokecolor);
        pdc_get_optvalues("linewidth", r, &gs->linewidth, nullptr);
        pdc_get_optvalues("linecap", r, &gs->linecap, nullptr);
        pdc_get_optvalues("linejoin", r, &gs->linejoin, nullptr);
        double dash[PDF_MAX_PATH_DASH];
        // The results are searched by name because an empty dash list is a valid value that a
        // count of 0 would not tell from an absent option. Given but empty, or "none", stores
        // dashcount 0; absent leaves the field as it was.
        for (int i = 0; i < r->count; ++i)
        {
            if (strcmp(pdc_resopt_at(r, i)->name, "dasharray") != 0)
                continue;
            n = pdc_get_optvalues("dasharray", r, dash, nullptr);
            if (n == 1 && dash[0] == 2147483647.0)
                n = 0;
            gs->dashcount = n;
            memcpy(gs->dasharray, dash, sizeof(double) * static_cast<size_t>(n));
            // A given dash array brings its own phase, 0 unless dashphase is present, so an older
            // phase cannot be left over. As this is inside the search, dashphase without dasharray
            // has no effect.
            gs->dashphase = 0.0;
            pdc_get_optvalues("dashphase", r, &gs->dashphase, nullptr);
            break;
        }
        pdc_get_optvalues("miterlimit", r, &gs->miterlimit, nullptr);
        pdc_get_optvalues("flatness", r, &gs->flatness, nullptr);
    }
    // The graphics state is read whether or not the path is filled or stroked, unlike the colours
    // and line parameters above.
    pdc_get_optvalues("gstate", r, &gs->gstate, nullptr);
    if (gs->fill != 0 || gs->stroke != 0)
        pdf_log_pathgstate(p, gs);
}

// Whether two drawing states draw alike; round and sweep do not count.
static bool same_pathgstate(const pdf_pathgstate *a, const pdf_pathgstate *b)
{
    pdf_pathgstate x = *a, y = *b;
    x.round = y.round = 0;
    x.sweep = y.sweep = 0;
    // Fields are compared one by one, since a raw comparison of the structures would also see
    // padding and unused dash entries. Only the first dashcount lengths count; with -1 or 0 there
    // are none to compare, but those two counts still differ from each other.
    return x.fill == y.fill && x.stroke == y.stroke && x.close == y.close &&
           pdf_coloropt_equal(&x.fillcolor, &y.fillcolor) && x.fillrule == y.fillrule &&
           pdf_coloropt_equal(&x.strokecolor, &y.strokecolor) && x.linewidth == y.linewidth &&
           x.linecap == y.linecap && x.linejoin == y.linejoin && x.dashcount == y.dashcount &&
           (x.dashcount <= 0 || memcmp(x.dasharray, y.dasharray,
                                       sizeof(double) * static_cast<size_t>(x.dashcount)) == 0) &&
           x.dashphase == y.dashphase && x.miterlimit == y.miterlimit && x.flatness == y.flatness &&
           x.gstate == y.gstate;
}

// ---- vertex lists of one operation -------------------------------------------------------------

static pdf_vertex *vertex_at(pdf_path *path, int i)
{
    // Indexes refer to the list now in the path. Between build_fitted_vertices and
    // pdf_cleanup_path_drawing that is the fitted list, whose numbering can differ from the
    // client's list in path->saved.
    return pdc_vtr_at<pdf_vertex>(path->vertices, i);
}

// Compares each axis on its own, so the tolerance is a square around the point, and a difference
// of exactly PDC_GEOM_EPSILON counts as apart.
static bool near_point(double x0, double y0, double x1, double y1)
{
    return fabs(x0 - x1) < PDC_GEOM_EPSILON && fabs(y0 - y1) < PDC_GEOM_EPSILON;
}

// Parks the client's list and starts an empty one.
static void save_path_vertices(pdf_path *path)
{
    // A non-null saved list is the sign for pdf_cleanup_path_drawing that the client's vertices
    // must be put back. The counts are parked with it, since pushing fitted vertices starts them
    // again from 0.
    path->saved = path->vertices;
    path->saved_nsubpaths = path->nsubpaths;
    path->saved_nvertices = path->nvertices;
    path->vertices = nullptr;
    path->nsubpaths = 0;
    path->nvertices = 0;
}

// Copies a vertex to a new place while its name and drawing state stay with the source vertex. The
// borrowed flag keeps the list that receives the copy from being taken as their owner, so the
// source must live as long as the copy.
static pdf_vertex *push_borrowed(pdf_path *path, const pdf_vertex *src, double x, double y,
                                 int type)
{
    pdf_vertex *v = pdf_push_vertex(path, x, y, type);
    v->flags = src->flags | PDF_VERTEX_BORROWED;
    v->name = src->name;
    v->gs = src->gs;
    return v;
}

// Rounds corner C between A and B; false when it stays sharp.
static bool round_corner(const pdc_vector *A, const pdc_vector *B, const pdc_vector *C, double r,
                         int sweep, pdc_circle_arc *arc)
{
    if (!pdc_round_corner_points(A, B, C, r, sweep, arc))
        return false;
    // The arc must begin and end strictly inside both edges. If its start lies 3 from the corner
    // and the neighbour is 10 away, the corner is rounded; at a distance of 10 the arc would use
    // up the whole edge, and the corner stays sharp.
    return pdc_get_distance(C, &arc->start) < pdc_get_distance(C, A) - PDC_GEOM_EPSILON &&
           pdc_get_distance(C, &arc->end) < pdc_get_distance(C, B) - PDC_GEOM_EPSILON;
}

// Replaces one corner by three vertices: the arc start, a control vertex on the arc, and the
// circular end vertex, the order in which the writer and the flattener read arcs. For a first
// corner the start is the subpath's move, which must keep the subpath's drawing state, borrowed
// from the source.
static void push_corner(pdf_path *path, const pdf_vertex *src, int type, const pdc_circle_arc *arc)
{
    pdf_vertex *v = pdf_push_vertex(path, arc->start.x, arc->start.y, type);
    if (type == pdf_vt_move)
    {
        v->flags = src->flags | PDF_VERTEX_BORROWED;
        v->gs = src->gs;
    }
    pdf_push_vertex(path, arc->through.x, arc->through.y, pdf_vt_control);
    pdf_push_vertex(path, arc->end.x, arc->end.y, pdf_vt_circular);
}

// Builds the fitted list: selected subpaths only, closed and rounded as their states say.
static void build_fitted_vertices(pdf_path *path)
{
    PDF *p = path->p;
    // From here on reads go to the parked list and pushes to the new one. If an allocation below
    // raises, the cleanup by the caller of pdf_fit_path still finds the client's list in
    // path->saved.
    save_path_vertices(path);
    pdc_vtr *src = path->saved;
    int n = path->saved_nvertices;
    const pdf_pathgstate *pgs = path->gs;
    int s = -1;
    for (int i = 0; i < n;)
    {
        pdf_vertex *m = pdc_vtr_at<pdf_vertex>(src, i);
        if (m->type != pdf_vt_move)
        {
            // points before the first move have no subpath to belong to
            ++i;
            continue;
        }
        // Counts each move, also those of subpaths dropped below, so that bit s of the selection
        // keeps meaning the subpath at that place in the client's list.
        ++s;
        int end = i + 1;
        while (end < n && pdc_vtr_at<pdf_vertex>(src, end)->type != pdf_vt_move)
            ++end;
        // No selection vector means that all subpaths are wanted; parse_path_options deletes the
        // vector in that case.
        bool selected = path->subsel == nullptr || pdc_bvtr_getbit(path->subsel, s);
        if (!selected || (m->flags & PDF_VERTEX_EMPTYMOVE) || end == i + 1)
        {
            i = end;
            continue;
        }
        // The values of the whole call are the defaults and a subpath's own state replaces them
        // when given. With round 5 for the call and round 0 on the subpath, that subpath keeps
        // sharp corners, since only -1 means "not given".
        double radius = pgs->round > 0 ? pgs->round : 0;
        int sweep = pgs->sweep;
        int close = pgs->close > 0;
        if (m->gs != nullptr)
        {
            if (m->gs->round != -1.0)
            {
                radius = m->gs->round;
                sweep = m->gs->sweep;
            }
            if (m->gs->close != -1)
                close = m->gs->close > 0;
        }
        int last = end - 1;
        pdf_vertex *lv = pdc_vtr_at<pdf_vertex>(src, last);
        // The closing line is added only when the last point is away from the first. Four corners
        // of a square give count 5, the fifth being the first point again; a subpath that already
        // returns to its start gets no extra line of zero length.
        bool closing = close && !near_point(lv->x, lv->y, m->x, m->y);
        // the points of the subpath with the closing line as a last entry
        int count = end - i + (closing ? 1 : 0);
        pdc_vector *pts = static_cast<pdc_vector *>(
            pdc_malloc_tmp(p->pdc, sizeof(pdc_vector) * static_cast<size_t>(count),
                           "build_fitted_vertices", nullptr, nullptr));
        int *types =
            static_cast<int *>(pdc_malloc_tmp(p->pdc, sizeof(int) * static_cast<size_t>(count),
                                              "build_fitted_vertices", nullptr, nullptr));
        for (int k = 0; k < end - i; ++k)
        {
            pdf_vertex *v = pdc_vtr_at<pdf_vertex>(src, i + k);
            pts[k] = {v->x, v->y};
            types[k] = v->type;
        }
        if (closing)
        {
            // The closing line is stored as an ordinary line entry, so the loop below can round
            // the corner at the last original point like any other corner.
            pts[count - 1] = pts[0];
            types[count - 1] = pdf_vt_line;
        }

        pdc_circle_arc arc;
        pdc_vector prevpt = pts[0];
        // The corner at the start point lies between the last original point and the second point.
        // It has to be settled before the loop, because the loop's first edge begins where this
        // arc ends.
        pdc_vector lastorig = {lv->x, lv->y};
        if (radius > 0 && close && count > 1 && types[1] == pdf_vt_line &&
            round_corner(&lastorig, &pts[1], &pts[0], radius, sweep, &arc))
        {
            push_corner(path, m, pdf_vt_move, &arc);
            // The closing line must end where the rounded start corner begins, not at the sharp
            // corner. For a square from (0, 0) with its last point at (0, 10) and arc ends 2 from
            // the corner, the move goes to (0, 2), the first edge starts at (2, 0) and the closing
            // line ends at (0, 2).
            if (closing)
                pts[count - 1] = arc.start;
            prevpt = arc.end;
        }
        else
        {
            push_borrowed(path, m, pts[0].x, pts[0].y, pdf_vt_move);
        }
        for (int k = 1; k < count; ++k)
        {
            // A corner is rounded only between two straight pieces, so a line next to a curve
            // keeps its end point. The last entry has no successor and is pushed as it is; when
            // the subpath closes, its end is the start corner handled above.
            if (radius > 0 && types[k] == pdf_vt_line && k + 1 < count &&
                types[k + 1] == pdf_vt_line &&
                round_corner(&prevpt, &pts[k + 1], &pts[k], radius, sweep, &arc))
            {
                push_corner(path, m, pdf_vt_line, &arc);
                // The next corner is measured from the end of this arc rather than from the sharp
                // corner. On an edge of 10 where this arc takes 4, the next arc has less than 6
                // left, so two arcs on one edge cannot overlap.
                prevpt = arc.end;
                continue;
            }
            pdf_push_vertex(path, pts[k].x, pts[k].y, types[k]);
            // Control vertices are not points the pen reaches, so the previous point moves on only
            // at the ends of lines, curves and arcs.
            if (types[k] != pdf_vt_control)
                prevpt = pts[k];
        }
        // the newest blocks: freed at once, so a path of many subpaths keeps two
        pdc_free_tmp(p->pdc, types);
        pdc_free_tmp(p->pdc, pts);
        i = end;
    }
}

// Called after success and after an error, so each part may be missing: path is null if the handle
// lookup raised, and saved is null if no fitted list was built. The fitted list goes first, while
// the client's vertices that own its borrowed names and states still exist. The opts pointer is
// dropped because it refers to the caller's stack.
void pdf_cleanup_path_drawing(pdf_path *path)
{
    if (path == nullptr)
        return;
    PDF *p = path->p;
    if (path->saved != nullptr)
    {
        pdc_vtr_delete(path->vertices);
        path->vertices = path->saved;
        path->nsubpaths = path->saved_nsubpaths;
        path->nvertices = path->saved_nvertices;
        path->saved = nullptr;
    }
    pdc_free(p->pdc, path->gs);
    path->gs = nullptr;
    pdc_bvtr_delete(path->subsel);
    path->subsel = nullptr;
    path->opts = nullptr;
}

// Must follow pdf_cleanup_path_drawing, since releasing the copy also ends the record that the
// cleanup works on. Client paths are recognised by handle -1 and left alone.
void pdf_release_path_copy(pdf_path *path)
{
    if (path != nullptr && path->handle != -1)
        pdf_release_path(path->p, path->handle);
}

// Appends the vertices of path `handle` shifted by (dx, dy), references expanded; `budget`
// counts every vertex visited, so that chains of references stay bounded.
static void expand_path_refs(pdf_path *copy, PDF *p, int handle, double dx, double dy, int depth,
                             size_t *budget)
{
    pdf_path *src = pdc_hvtr_at<pdf_path>(p->paths, handle);
    // The first call has depth 0, so 32 nested references pass and the next one raises. A path
    // that refers back to itself ends here too, unless the vertex budget runs out first.
    if (depth > PDF_MAX_PATHREF_DEPTH)
        pdc_error(p->pdc, 1434, "path",
                  pdc_errprintf(p->pdc, "%d", pdc_get_client_handle(p->pdc, handle)), "path",
                  nullptr);
    for (int i = 0; i < src->nvertices; ++i)
    {
        // The budget is shared by the whole recursion and also counts reference vertices. The
        // depth limit alone would not do: with two references per path, 32 levels would reach 2 to
        // the power of 32 paths.
        if (++*budget > PDF_MAX_PATH_VERTICES)
            pdc_error(p->pdc, 1434, "path",
                      pdc_errprintf(p->pdc, "%d", pdc_get_client_handle(p->pdc, handle)), "path",
                      nullptr);
        pdf_vertex *v = pdc_vtr_at<pdf_vertex>(src->vertices, i);
        if (v->type > 0)
        {
            push_borrowed(copy, v, v->x + dx, v->y + dy, v->type);
            continue;
        }
        // The negated type is the handle, so type 0 stands for path 0. This is why the test above
        // for ordinary vertices is greater than 0.
        int ref = -v->type;
        // A reference to a path that is no longer in use adds nothing and raises no error.
        if (!pdf_path_exists(p, ref))
            continue;
        pdf_path *target = pdc_hvtr_at<pdf_path>(p->paths, ref);
        // The flags of a referenced path must reach the copy, because pdf_fit_path looks only at
        // the copy when it decides whether closing and rounding are needed.
        if (target->closeflag)
            copy->closeflag = 1;
        if (target->roundflag)
            copy->roundflag = 1;
        // Offsets add up along the chain and are plain shifts. A reference at (100, 0) to a path
        // holding a reference at (10, 5) places the innermost vertices with an offset of (110, 5).
        expand_path_refs(copy, p, ref, dx + v->x, dy + v->y, depth + 1, budget);
    }
}

// A temporary path holding the vertices of `handle` with every reference expanded.
static pdf_path *copy_path_expanded(PDF *p, int handle, pdf_path *volatile *placed)
{
    int h = pdf_new_path(p);
    pdf_path *copy = pdc_hvtr_at<pdf_path>(p->paths, h);
    // Storing its own handle marks the record as temporary for pdf_release_path_copy. The record
    // is handed out through placed before the expansion starts, so the caller can free it when a
    // depth or size limit raises halfway.
    copy->handle = h;
    *placed = copy;
    pdf_path *src = pdc_hvtr_at<pdf_path>(p->paths, handle);
    copy->internal = src->internal;
    copy->closeflag = src->closeflag;
    copy->roundflag = src->roundflag;
    size_t budget = 0;
    expand_path_refs(copy, p, handle, 0, 0, 0, &budget);
    return copy;
}

// ---- placement
// ------------------------------------------------------------------------------------

static void set_attachment_point(pdf_path *path, const char *value, pdc_vector *out)
{
    PDF *p = path->p;
    // a value like "#3" (any first character, then digits) names the third vertex
    int n = -1;
    // At least two characters are needed for a number. The first is skipped unseen, so "#3" and
    // "p3" both mean vertex 3, and "12" means vertex 2. With other text after the digits, as in
    // "#3x", the value can match a name only.
    if (value[0] != '\0' && value[1] != '\0')
    {
        char *endp = nullptr;
        long k = strtol(value + 1, &endp, 10);
        if (*endp == '\0' && k > 0 && k <= 2147483647L)
            n = static_cast<int>(k);
    }
    // The number and the name are tried on each vertex in turn, so the first vertex that satisfies
    // either wins. The result is in the path's own coordinates; callers apply the matrix
    // themselves.
    for (int i = 0; i < path->nvertices; ++i)
    {
        pdf_vertex *v = vertex_at(path, i);
        if (i + 1 == n || (v->name != nullptr && strcmp(v->name, value) == 0))
        {
            out->x = v->x;
            out->y = v->y;
            return;
        }
    }
    pdc_error(p->pdc, PDF_E_GSTATE_PATH_POINT_NOT, value, nullptr, nullptr, nullptr);
}

// Fills the caller's options record from the parse result and gives the path its selection vector
// and a fresh drawing state. It must run before build_fitted_vertices: that function reads both,
// and it also resets the subpath count that sizes the selection here.
static void parse_path_options(pdf_path *path, double x, double y, pdc_option_result *r,
                               pdf_path_options *o, int flags)
{
    PDF *p = path->p;
    memset(o, 0, sizeof *o);
    o->cliprule = -1;
    o->refpoint = {x, y};
    o->scale = {1.0, 1.0};
    pdc_identity_matrix(&o->transform);
    // Both boxes begin inverted, with minimum above maximum. A path without vertices leaves the
    // box this way, and pdf__info_path recognises it by that.
    pdc_rect_init_minmax(&o->boundingbox);
    pdc_rect_init_minmax(&o->box);
    o->fitscale = {1.0, 1.0};
    // The path now points into the caller's stack frame, which is why the operation has to end
    // with pdf_cleanup_path_drawing before that frame is left.
    path->opts = o;

    o->hasname = pdc_get_optvalues("name", r, o->name, nullptr) > 0;
    if ((flags & PDF_FITPATH_NAME) && !o->hasname)
        pdc_error(p->pdc, 1428, "name", nullptr, nullptr, nullptr);
    o->hasattachment = pdc_get_optvalues("attachmentpoint", r, o->attachment, nullptr) > 0;
    pdc_bool b = pdc_false;
    if (pdc_get_optvalues("clip", r, &b, nullptr))
        o->clip = b ? 1 : 0;
    int cliprule = -1;
    bool hascliprule = pdc_get_optvalues("cliprule", r, &cliprule, nullptr) > 0;
    b = pdc_false;
    if (pdc_get_optvalues("showborder", r, &b, nullptr))
        o->showborder = b ? 1 : 0;
    double v2[2];
    if (pdc_get_optvalues("refpoint", r, v2, nullptr) == 2)
        o->refpoint = {v2[0], v2[1]};
    if (pdc_get_optvalues("boxsize", r, v2, nullptr) == 2)
        o->boxsize = {v2[0], v2[1]};
    // A usable box needs both sides different from 0, and only then is the default method
    // pdc_meet. The boxfit test further down is wider: one side or a position other than 0 is
    // enough to run the fitting.
    o->boxgiven = fabs(o->boxsize.x) >= 1e-6 && fabs(o->boxsize.y) >= 1e-6;
    if (!pdc_get_optvalues("fitmethod", r, &o->fitmethod, nullptr))
        o->fitmethod = o->boxgiven ? pdc_meet : pdc_nofit;
    int n = pdc_get_optvalues("scale", r, v2, nullptr);
    if (n > 0)
        o->scale = {v2[0], n > 1 ? v2[1] : v2[0]};
    n = pdc_get_optvalues("position", r, v2, nullptr);
    if (n > 0)
    {
        double px = v2[0], py = n > 1 ? v2[1] : v2[0];
        // keywords: left/right horizontally, bottom/top vertically
        auto conv = [](double v, bool horizontal)
        {
            // Codes 1000 and 2000 are the low ends of the two axes and become 0 percent; 1100 and
            // 2100 are the high ends and become 100. Other values pass unchanged as percentages.
            if (v == 1000 || v == 2000)
                return 0.0;
            if (v == 1100 || v == 2100)
                return 100.0;
            (void)horizontal;
            return v;
        };
        // A single keyword names one axis and centres the other: 1100 alone gives (100, 50) and
        // 2100 alone gives (50, 100). A single number is used for both axes, so 30 gives (30, 30).
        if (n == 1 && (v2[0] == 2000 || v2[0] == 2100))
            px = 50;
        if (n == 1 && (v2[0] == 1000 || v2[0] == 1100))
            py = 50;
        o->position = {conv(px, true), conv(py, false)};
    }
    if (pdc_get_optvalues("align", r, v2, nullptr) == 2)
        o->align = {v2[0], v2[1]};
    pdc_get_optvalues("orientate", r, &o->orientate, nullptr);
    b = pdc_false;
    if (pdc_get_optvalues("mirroring", r, &b, nullptr))
        o->mirroring = b ? 1 : 0;
    double m6[6];
    if (pdc_get_optvalues("transform", r, m6, nullptr) == 6)
        o->transform = {m6[0], m6[1], m6[2], m6[3], m6[4], m6[5]};
    double bb[4];
    if (pdc_get_optvalues("boundingbox", r, bb, nullptr) == 4)
    {
        pdc_rect_init(&o->boundingbox, bb[0], bb[1], bb[2], bb[3]);
        o->bboxgiven = 1;
    }
    n = pdc_get_optvalues("bboxexpand", r, v2, nullptr);
    if (n > 0)
        o->bboxexpand = {v2[0], n > 1 ? v2[1] : v2[0]};
    o->boxfit = fabs(o->boxsize.x) >= 1e-6 || fabs(o->boxsize.y) >= 1e-6 ||
                fabs(o->position.x) >= 1e-6 || fabs(o->position.y) >= 1e-6;
    // Mirroring needs the box as well, since its width becomes the mirror shift used by the final
    // matrix.
    o->computebox = o->mirroring || (flags & PDF_FITPATH_BOX) || o->boxfit;

    int *subs = nullptr;
    n = pdc_get_optvalues("subpaths", r, nullptr, &subs);
    if (path->nsubpaths > 0)
    {
        // One bit per subpath, all clear at first. The option counts from 1, so with three
        // subpaths the values 1 and 3 set bits 0 and 2. No values at all, or a 0 among them,
        // selects everything; a number above the subpath count is ignored, and if no other is
        // given nothing is selected.
        pdc_bvtr_parms bp = bvtr_dflt_parms;
        bp.init_n_bits = path->nsubpaths;
        bp.init_value = 0;
        path->subsel = pdc_bvtr_new(p->pdc, &bp);
        bool all = n == 0;
        for (int i = 0; i < n && !all; ++i)
        {
            if (subs[i] == 0)
                all = true;
            else if (subs[i] <= path->nsubpaths)
                pdc_bvtr_setbit(path->subsel, subs[i] - 1);
        }
        o->subset = !all;
        if (all)
        {
            pdc_bvtr_delete(path->subsel);
            path->subsel = nullptr;
        }
    }

    pdc_free(p->pdc, path->gs);
    path->gs = nullptr;
    pdf_pathgstate *gs = pdf_new_pathgstate(p);
    path->gs = gs;
    // For a whole call these four are off unless asked for, while the remaining fields stay "not
    // given" and leave the current graphics state as it is.
    gs->fill = gs->stroke = gs->close = 0;
    gs->round = 0.0;
    pdf_parse_pathgstate_optlist(p, gs, r);
    // The rule for clipping is taken from cliprule, then from fillrule, then 0. This has to wait
    // until the drawing state is parsed.
    o->cliprule = hascliprule ? cliprule : (gs->fillrule != -1 ? gs->fillrule : 0);
}

// Builds the placement matrix from the options and the given translation. Matrix products depend
// on order, so the steps must keep their sequence; fit_path_box relies on the scale acting on the
// path before the translation. pdf_fit_path calls this once without translation to measure and
// again with the final reference point.
static void make_path_matrix(pdf_path *path, double tx, double ty)
{
    PDF *p = path->p;
    const pdf_path_options *o = path->opts;
    double d = path_ydir(p);
    // Rotation angles follow the y direction of the content, but the vertical scale of a path
    // marked internal does not. That is how such a path stays upright in top-down coordinates.
    double e = path->internal ? 1.0 : d;
    pdc_matrix M = o->transform, S;
    if (fabs(o->mirrorshift) >= 1e-6)
        M.f += o->mirrorshift;
    if (tx != 0 || ty != 0)
    {
        pdc_translation_matrix(tx, ty, &S);
        pdc_multiply_matrix(&S, &M);
    }
    if (o->orientate != 0)
    {
        pdc_rotation_matrix(d * o->orientate, &S);
        pdc_multiply_matrix(&S, &M);
    }
    if (o->align.x != 0 || o->align.y != 0)
    {
        pdc_rotation_matrix_vector(o->align.x, d * o->align.y, &S);
        pdc_multiply_matrix(&S, &M);
    }
    if (o->scale.x != 0 || o->scale.y != 0)
    {
        pdc_scale_matrix(o->scale.x, e * o->scale.y, &S);
        pdc_multiply_matrix(&S, &M);
    }
    if (fabs(o->mirrorshift) >= 1e-6)
    {
        pdc_scale_matrix(1, -e, &S);
        pdc_multiply_matrix(&S, &M);
    }
    path->matrix = M;
    // The matrix applied to the length 1, kept for values that are lengths rather than points.
    // apply_pathgstate uses it so that line widths and dashes grow with the path.
    path->lscale = pdc_transform_scalar(&M, 1.0);
}

// Measures the path under the current matrix. A box given by the client replaces the vertices
// completely and is only transformed. Otherwise curves and arcs contribute their real extent and
// control points are not added themselves, as they can lie outside the drawn shape.
static void get_path_box(pdf_path *path)
{
    pdf_path_options *o = path->opts;
    const pdc_matrix *M = &path->matrix;
    pdc_rectangle box;
    bool valid;
    if (o->bboxgiven)
    {
        pdc_rect_transform(M, &o->boundingbox, &box);
        valid = true;
    }
    else
    {
        pdc_rect_init_minmax(&box);
        valid = path->nvertices > 0;
        pdc_vector prev = {0, 0};
        for (int i = 0; i < path->nvertices; ++i)
        {
            pdf_vertex *v = vertex_at(path, i);
            pdc_vector P = pdc_transform_xy(M, v->x, v->y);
            if (v->type == pdf_vt_control)
                continue;
            if (v->type == pdf_vt_curve && i >= 2)
            {
                pdf_vertex *c1 = vertex_at(path, i - 2), *c2 = vertex_at(path, i - 1);
                pdc_vector P1 = pdc_transform_xy(M, c1->x, c1->y);
                pdc_vector P2 = pdc_transform_xy(M, c2->x, c2->y);
                pdc_rect_add_point(&box, &prev);
                pdc_rect_add_bezier(&box, &prev, &P1, &P2, &P);
            }
            else if (v->type == pdf_vt_circular && i >= 1)
            {
                pdf_vertex *c = vertex_at(path, i - 1);
                pdc_vector T = pdc_transform_xy(M, c->x, c->y);
                pdc_circle_arc arc;
                pdc_rect_add_point(&box, &prev);
                // Without an arc through the three points only the end point counts, which matches
                // the straight piece that is drawn in this case.
                if (pdc_circular_arc_points(&prev, &P, &T, &arc))
                    pdc_rect_add_arc(&box, &arc);
            }
            pdc_rect_add_point(&box, &P);
            prev = P;
        }
    }
    if (valid && (fabs(o->bboxexpand.x) >= 1e-6 || fabs(o->bboxexpand.y) >= 1e-6))
    {
        // The expansion is transformed as a vector, so it is scaled and turned but not moved. The
        // factor for the y direction makes it grow the box in both systems: an expansion of 3
        // turned into -3 by a top-down matrix becomes 3 again.
        pdc_vector ex = o->bboxexpand, tex;
        pdc_transform_rvector(M, &ex, &tex);
        double d = path_ydir(path->p);
        box.llx -= tex.x;
        box.urx += tex.x;
        box.lly -= d * tex.y;
        box.ury += d * tex.y;
    }
    o->box = valid ? box : o->box;
    if (o->mirroring)
        o->mirrorshift = o->box.urx - o->box.llx;
}

// Fits the measured box into the client's box. Needs a box measured without translation, and
// changes the reference point and scale so that the next make_path_matrix call puts the path in
// place.
static void fit_path_box(pdf_path *path)
{
    pdf_path_options *o = path->opts;
    o->boxwidth = o->box.urx - o->box.llx;
    o->boxheight = o->box.ury - o->box.lly;
    pdc_placement pl;
    memset(&pl, 0, sizeof pl);
    pl.x = 0;
    pl.y = 0;
    pl.width = o->boxsize.x;
    pl.height = o->boxsize.y;
    // The element is handed over as if its lower left corner were at the origin. Its real offset
    // is taken out again when the reference point is corrected below.
    pdc_rect_init(&pl.elembox, 0, 0, o->boxwidth, o->boxheight);
    pl.position = {o->position.x / 100, o->position.y / 100};
    pl.method = o->fitmethod;
    pl.scale = {1, 1};
    pdc_place_element_matrix(&pl);
    o->fitscale = pl.scale;
    double d = path_ydir(path->p);
    // When y grows downwards the result box is mirrored at 0: a range of 0 to 40 becomes -40 to 0,
    // so its lower edge is -40.
    double basey = d < 0 ? -pl.resultbox.ury : pl.resultbox.lly;
    // Takes the path's own offset out after scaling. With a box from 10 to 30, a scale of 2 and a
    // result starting at 0, the reference point moves by -20, and the left edge 10 * 2 - 20 lands
    // on the original reference point.
    o->refpoint.x += pl.resultbox.llx - pl.scale.x * o->box.llx;
    o->refpoint.y += basey - pl.scale.y * o->box.lly;
    // The new factors multiply the client's scale instead of replacing it, because the box was
    // measured with that scale already applied.
    o->scale.x *= pl.scale.x;
    o->scale.y *= pl.scale.y;
}

// The steps depend on each other: options first, then the attachment point, the fitted vertices, a
// trial matrix for the box, the fitting, and last the final matrix. The record is stored in placed
// as soon as it is known, so the caller can clean up after an error in a later step.
pdf_path *pdf_fit_path(PDF *p, int handle, double x, double y, pdc_option_result *r,
                       pdf_path_options *o, int flags, pdf_path *volatile *placed)
{
    pdf_path *path = pdf_get_path(p, handle);
    *placed = path;
    pdf_log_path_vertices(path, -1);
    if (path->refflag)
        path = copy_path_expanded(p, handle, placed);
    parse_path_options(path, x, y, r, o, flags);
    // Kept before the fitting changes the reference point, since the attachment point and the
    // border refer to the place the client asked for.
    pdc_vector start = (flags & PDF_FITPATH_INFO) ? o->refpoint : pdc_vector{x, y};
    path->attach = {0, 0};
    // Searched before the fitted list is built, so names and numbers refer to the client's
    // vertices, also in subpaths that are not selected or whose corners will be rounded away.
    if (o->hasattachment)
        set_attachment_point(path, o->attachment, &path->attach);
    const pdf_pathgstate *gs = path->gs;
    // Without a subset, closing or rounding the client's list is used directly and not copied. The
    // two path flags cover subpaths that bring such settings in their own states.
    if (o->subset || path->closeflag || path->roundflag || gs->close > 0 || gs->round > 0)
        build_fitted_vertices(path);
    if (o->computebox)
    {
        // The trial matrix has no translation, so the box is relative to the reference point, as
        // fit_path_box expects.
        make_path_matrix(path, 0, 0);
        get_path_box(path);
        if (path->nvertices > 0 && o->boxfit)
            fit_path_box(path);
    }
    make_path_matrix(path, o->refpoint.x, o->refpoint.y);
    pdc_vector shift = {0, 0};
    if (o->hasattachment)
    {
        // Moves the whole path so that the attachment point falls on the start point. If it lands
        // on (130, 50) and the start is (100, 50), the shift is (30, 0) and the translation loses
        // 30 in x.
        pdc_vector a = pdc_transform_xy(&path->matrix, path->attach.x, path->attach.y);
        shift = {a.x - start.x, a.y - start.y};
        path->matrix.e -= shift.x;
        path->matrix.f -= shift.y;
    }
    // The border rectangle takes the same shift, otherwise it would stay behind when the path is
    // moved by its attachment point.
    if (!(flags & PDF_FITPATH_INFO) && o->showborder && o->boxgiven)
        pdf_draw_border_rect(p, start.x - shift.x, start.y - shift.y, o->boxsize.x, o->boxsize.y);
    if (flags & PDF_FITPATH_NAME)
    {
        set_attachment_point(path, o->name, &path->attach);
        pdc_vector a = pdc_transform_xy(&path->matrix, path->attach.x, path->attach.y);
        path->attach = a;
    }
    if (flags & PDF_FITPATH_BOX)
    {
        // The box is measured again because the earlier one belongs to the trial matrix. In
        // top-down coordinates it is then turned to the client's view, 10 to 30 becoming -30 to
        // -10; the negated limits also swap so that lly stays the smaller one.
        get_path_box(path);
        if (path_ydir(p) < 0)
        {
            double lly = o->box.lly;
            o->box.lly = -o->box.ury;
            o->box.ury = -lly;
        }
    }
    return path;
}

// ---- drawing
// --------------------------------------------------------------------------------------

static const char *vertex_type_name(int type)
{
    static const char *const names[] = {"addpath", "origin", "move",    "line",
                                        "control", "curve",  "circular"};
    return type >= 0 && type <= pdf_vt_circular ? names[type] : "addpath";
}

// Index of the first move: points before it belong to no subpath and are never written.
static int first_move(pdf_path *path)
{
    for (int i = 0; i < path->nvertices; ++i)
        if (vertex_at(path, i)->type == pdf_vt_move)
            return i;
    return path->nvertices;
}

// A move is written only if something other than a move follows it, so no empty subpaths reach the
// content.
static bool drawable(pdf_path *path, int i)
{
    pdf_vertex *v = vertex_at(path, i);
    if (v->type != pdf_vt_move)
        return true;
    if ((v->flags & PDF_VERTEX_EMPTYMOVE) || i == path->nvertices - 1)
        return false;
    return vertex_at(path, i + 1)->type != pdf_vt_move;
}

// Writes one vertex; returns whether something is pending.
static bool write_path_vertex(pdf_path *path, int i, pdc_vector *last)
{
    PDF *p = path->p;
    const pdc_matrix *M = &path->matrix;
    pdf_vertex *v = vertex_at(path, i);
    pdc_vector P = pdc_transform_xy(M, v->x, v->y);
    switch (v->type)
    {
    case pdf_vt_move:
        pdf__moveto(p, P.x, P.y);
        break;
    case pdf_vt_line:
        // A line to the point already reached is left out but still counts as pending. The last
        // point is not advanced, so several tiny steps add up until they exceed the tolerance
        // instead of all being lost.
        if (near_point(P.x, P.y, last->x, last->y))
            return true;
        pdf__lineto(p, P.x, P.y);
        break;
    case pdf_vt_curve:
    {
        // A curve vertex relies on the two vertices before it being its control points, and a
        // circular vertex on the one before it lying on the arc. The control vertices themselves
        // reach the default case and write nothing.
        pdf_vertex *c1 = vertex_at(path, i - 2), *c2 = vertex_at(path, i - 1);
        pdc_vector P1 = pdc_transform_xy(M, c1->x, c1->y);
        pdc_vector P2 = pdc_transform_xy(M, c2->x, c2->y);
        pdf__curveto(p, P1.x, P1.y, P2.x, P2.y, P.x, P.y);
        break;
    }
    case pdf_vt_circular:
    {
        pdf_vertex *c = vertex_at(path, i - 1);
        pdc_vector T = pdc_transform_xy(M, c->x, c->y);
        pdc_circle_arc arc;
        // three points on one line admit no arc: a straight piece keeps the path whole
        if (pdc_circular_arc_points(last, &P, &T, &arc))
            pdf__circular_arc(p, T.x, T.y, P.x, P.y);
        else if (!near_point(P.x, P.y, last->x, last->y))
            pdf__lineto(p, P.x, P.y);
        break;
    }
    default:
        return true;
    }
    *last = P;
    return true;
}

// Writes the given fields only; those not given keep what is in force, which for a subpath is the
// state of the whole call. The caller must have saved the graphics state, as nothing is undone
// here.
static void apply_pathgstate(pdf_path *path, pdf_pathgstate *gs, int fill, int stroke)
{
    PDF *p = path->p;
    double s = path->lscale;
    if (fill)
    {
        if (gs->fillcolor.type != 0)
            pdf_set_coloropt(p, pdf_fill, &gs->fillcolor);
        if (gs->fillrule != -1)
            pdf_current_ppt(p)->fillrule = gs->fillrule;
    }
    if (stroke)
    {
        if (gs->strokecolor.type != 0)
            pdf_set_coloropt(p, pdf_stroke, &gs->strokecolor);
        if (gs->linewidth != -1.0)
            pdf__setlinewidth(p, gs->linewidth * s);
        if (gs->linecap != -1)
            pdf__setlinecap(p, gs->linecap);
        if (gs->linejoin != -1)
            pdf__setlinejoin(p, gs->linejoin);
        // A count of 0 is passed on and sets an empty array, which is a solid line; -1 leaves the
        // current dash pattern in force. Lengths and phase are scaled with the path.
        if (gs->dashcount != -1)
        {
            double dash[PDF_MAX_PATH_DASH];
            for (int i = 0; i < gs->dashcount; ++i)
                dash[i] = gs->dasharray[i] * s;
            pdf_set_dasharray(p, dash, gs->dashcount, gs->dashphase * s);
        }
        if (gs->miterlimit != -1.0)
            pdf__setmiterlimit(p, gs->miterlimit * s < 1.0 ? 1.0 : gs->miterlimit * s);
        if (gs->flatness != -1.0)
            pdf__setflat(p, gs->flatness);
    }
    if (gs->gstate != -1)
        pdf__set_gstate(p, gs->gstate);
}

// Ends the current path with one operator. Filling closes open subpaths by itself, so close
// matters only when a stroke is involved. With neither fill nor stroke the path is still ended,
// because a path may not be left open in the content.
static void paint_pending(PDF *p, int fill, int stroke, int close)
{
    if (fill && !stroke)
        pdf__fill(p);
    else if (fill && close)
        pdf__closepath_fill_stroke(p);
    else if (fill)
        pdf__fill_stroke(p);
    else if (stroke && close)
        pdf__closepath_stroke(p);
    else if (stroke)
        pdf__stroke(p);
    else
        pdf__endpath(p);
}

// Collects consecutive subpaths with equal drawing states into one path and paints them together,
// so that the fill rule can see holes across them. A change of state paints what is pending,
// leaves the inner save level and opens a new one. The outer level holds the state of the whole
// call.
static void paint_path_subpaths(pdf_path *path)
{
    PDF *p = path->p;
    pdf_pathgstate *pgs = path->gs;
    bool logg = pdc_logg_is_enabled(p->pdc, 3, trc_vecgra);
    if (logg)
        pdc_logg(p->pdc, "\n\t\tDraw path:\n\t\tsave\n");
    pdf__save(p);
    apply_pathgstate(path, pgs, pgs->fill, pgs->stroke);
    pdf_pathgstate *prevgs = pgs;
    int pfill = 0, pstroke = 0, pclose = 0;
    bool pending = false, inner = false, skip = false;
    // Far outside any usual coordinate, so the first comparison with the last point does not find
    // them equal.
    pdc_vector last = {1e18, 1e18};
    // Runs one step past the last vertex. This extra round has no vertex; it paints the rest and
    // closes the inner save level.
    for (int i = first_move(path); i <= path->nvertices; ++i)
    {
        bool final = i == path->nvertices;
        if (!final && !drawable(path, i))
            continue;
        pdf_vertex *v = final ? nullptr : vertex_at(path, i);
        if (logg && !final)
            pdc_logg(p->pdc, "\t\t[%d] %s: x=%g, y=%g\n", i, vertex_type_name(v->type), v->x, v->y);
        if (!final && v->type != pdf_vt_move)
        {
            if (!skip)
                pending = write_path_vertex(path, i, &last) || pending;
            continue;
        }
        int fill = pgs->fill, stroke = pgs->stroke, close = pgs->close;
        bool changed = true;
        pdf_pathgstate *gs = pgs;
        if (!final)
        {
            if (v->gs != nullptr)
            {
                gs = v->gs;
                // A subpath can switch painting off but not on. If the call fills without
                // stroking, a subpath with fill 0 is not filled, and one with stroke 1 is still
                // not stroked.
                if (gs->fill != -1)
                    fill = fill > 0 && gs->fill > 0;
                if (gs->stroke != -1)
                    stroke = stroke > 0 && gs->stroke > 0;
                if (gs->close != -1)
                    close = close > 0 && gs->close > 0;
                changed = prevgs == nullptr || !same_pathgstate(prevgs, gs);
            }
            else
            {
                // A subpath without its own state uses that of the call, so comparing pointers is
                // enough. The first such subpath sees no change and needs no inner save level.
                changed = prevgs != pgs;
            }
        }
        // Painting must come before the restore and save below: it needs the old colours, and PDF
        // does not permit graphics state operators between the construction of a path and its
        // painting. The values used are those remembered from the previous move.
        if (pending && changed)
        {
            if (logg)
                pdc_logg(p->pdc, "\t\t%s%s%s\n", pfill ? "fill " : "", pstroke ? "stroke " : "",
                         pclose ? "close" : "");
            paint_pending(p, pfill, pstroke, pclose);
            pending = false;
        }
        if (changed)
        {
            if (inner)
            {
                if (logg)
                    pdc_logg(p->pdc, "\t\trestore\n");
                pdf__restore(p);
                inner = false;
            }
            if (final)
                break;
            if (logg)
                pdc_logg(p->pdc, "\t\tsave\n");
            pdf__save(p);
            inner = true;
            apply_pathgstate(path, gs, fill, stroke);
        }
        pfill = fill;
        pstroke = stroke;
        pclose = close;
        prevgs = gs;
        // An invisible subpath writes its move only. That still counts as pending and is ended by
        // the operator that paints nothing.
        skip = !fill && !stroke;
        pending = write_path_vertex(path, i, &last);
    }
    if (logg)
        pdc_logg(p->pdc, "\t\trestore\n");
    pdf__restore(p);
}

// Unlike painting, this has no save and restore around it, since the clip has to stay in force
// after the call. If no vertex was written there is no path to clip with, and the operator is left
// out.
static void clip_path_subpaths(pdf_path *path)
{
    pdc_vector last = {1e18, 1e18};
    bool written = false;
    for (int i = first_move(path); i < path->nvertices; ++i)
        if (drawable(path, i))
            written = write_path_vertex(path, i, &last) || written;
    if (written)
        pdf_write_clip_operator(path->p, path->opts->cliprule);
}

// Options are parsed before the protected block. Inside it the path is placed, wrapped in a
// structure item if tagged, and painted or used as a clip. Painting takes precedence, so clip acts
// only when neither fill nor stroke is on.
void pdf__draw_path(PDF *p, int handle, double x, double y, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdc_check_pdf_number(pdc, "x", x);
    pdc_check_pdf_number(pdc, "y", y);
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, drawpath_options, pdc_true);
    char **tag = nullptr;
    if (pdc_get_optvalues("tag", r, nullptr, &tag) > 0)
        pdf_check_tag_optlist(p, tag[0]);
    bool tagged = tag != nullptr && pdf_tagged_is_active(p);
    pdf_path_options opts;
    // Volatile, because it is set after setjmp and read after a possible longjmp; an ordinary
    // local could have lost its value.
    pdf_path *volatile placed = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // a tagged path needs its placed box for the item
        int flags = PDF_FITPATH_DRAW | (tagged ? PDF_FITPATH_BOX : 0);
        pdf_path *path = pdf_fit_path(p, handle, x, y, r, &opts, flags, &placed);
        bool paints = path->gs->fill > 0 || path->gs->stroke > 0;
        int item = -1;
        if (tagged && (paints || opts.clip))
        {
            // The item is opened only when something will be written, and item stays -1 otherwise,
            // so no empty item results and the end call below stays paired with this one.
            item = pdf__begin_item(p, "", tag[0]);
            pdc_rectangle box = opts.box;
            if (path_ydir(p) < 0)
            {
                // the box was turned to the client's top-down view; the item wants user space
                double lly = box.lly;
                box.lly = -box.ury;
                box.ury = -lly;
            }
            pdf_tagged_update_item_bbox(p, &box, nullptr);
            // the path becomes the item's marked content
            pdf_tagged_check_content(p, pdf_content_path, "PDF_draw_path");
        }
        else if (paints || opts.clip)
        {
            // the sequence of the active item opens before the path's own save level
            pdf_tagged_check_content(p, pdf_content_path, "PDF_draw_path");
        }
        if (paints)
            paint_path_subpaths(path);
        else if (opts.clip)
            clip_path_subpaths(path);
        if (item != -1)
            pdf__end_item(p, item);
    }
    // Reached after success and after a raised error alike. The cleanup comes before the release
    // of the copy, and the error goes on to the caller only when both are done.
    pdf_cleanup_path_drawing(placed);
    pdf_release_path_copy(placed);
    if (pdc_catch_intern(pdc))
        pdc_rethrow(pdc);
    pdc_cleanup_optionlist(pdc, r);
}

// Places the path as a draw at (0, 0) would, without writing anything, and picks one value from
// the result. The keyword and the handle are checked before the options, so their errors come
// first.
double pdf__info_path(PDF *p, int handle, const char *keyword, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    int key = pdc_get_required_keycode(pdc, "keyword", keyword, info_keylist);
    if (key == PDC_KEY_NOTFOUND)
        return 0;
    pdf_get_path(p, handle);
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, infopath_options, pdc_true);
    // 0x804 is box plus info, 0x4 info alone, 0x404 name plus info. Keywords for px and py
    // therefore need the name option, which pdf_fit_path demands when the name flag is set.
    int flags = key <= 16 ? 0x804 : key == 17 ? 0x4 : 0x404;
    pdf_path_options opts;
    pdf_path *volatile placed = nullptr;
    volatile double result = 0;
    volatile int numpoints = 0;
    pdc_vector attach = {0, 0};
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdf_path *path = pdf_fit_path(p, handle, 0, 0, r, &opts, flags, &placed);
        // Taken before the cleanup, which puts the client's list back or frees the expanded copy.
        // The count is that of the placed list, so added closing lines, rounded corners and
        // expanded references are included.
        numpoints = path->nvertices;
        attach = path->attach;
    }
    pdf_cleanup_path_drawing(placed);
    pdf_release_path_copy(placed);
    if (pdc_catch_intern(pdc))
    {
        pdc_rethrow(pdc);
        return 0;
    }
    pdc_cleanup_optionlist(pdc, r);
    // a path without vertices has no box: its measures are 0
    pdc_rectangle b = opts.box;
    if (b.llx > b.urx || b.lly > b.ury)
        pdc_rect_init(&b, 0, 0, 0, 0);
    switch (key)
    {
    // The size of the path before it is fitted, recorded by fit_path_box. Without a box size or
    // position that function does not run, and the answer is 0.
    case 0:
    case 2:
        result = opts.boxfit ? opts.boxwidth : 0;
        break;
    case 1:
    case 3:
        result = opts.boxfit ? opts.boxheight : 0;
        break;
    case 4:
        result = opts.fitscale.x;
        break;
    case 5:
        result = opts.fitscale.y;
        break;
    case 6:
        result = b.urx - b.llx;
        break;
    case 7:
        result = b.ury - b.lly;
        break;
    // Corners are numbered counterclockwise from the lower left: 1 is (llx, lly), 2 is (urx, lly),
    // 3 is (urx, ury), 4 is (llx, ury). Each limit therefore serves two keywords.
    case 8:
    case 14:
        result = b.llx;
        break;
    case 9:
    case 11:
        result = b.lly;
        break;
    case 10:
    case 12:
        result = b.urx;
        break;
    case 13:
    case 15:
        result = b.ury;
        break;
    case 16:
    {
        // The result is a new path in the client's hands, not a measure: it stays in the library
        // object until it is deleted like any other path.
        int h = pdf_new_path(p);
        pdf_path *bp = pdf_get_path(p, h);
        pdf_append_vertex(bp, b.llx, b.lly, pdf_vt_move);
        pdf_append_vertex(bp, b.urx, b.lly, pdf_vt_line);
        pdf_append_vertex(bp, b.urx, b.ury, pdf_vt_line);
        pdf_append_vertex(bp, b.llx, b.ury, pdf_vt_line);
        result = pdc_get_client_handle(pdc, h);
        break;
    }
    case 17:
        result = numpoints;
        break;
    case 18:
        result = attach.x;
        break;
    default:
        result = attach.y;
        break;
    }
    return result;
}

void pdf_check_drawpath_optlist(PDF *p, const char *optlist)
{
    pdc_cleanup_optionlist(p->pdc,
                           pdc_parse_optionlist(p->pdc, optlist, drawpath_options, pdc_true));
}

// Makes a temporary path from the selected sides, draws it at (0, 0) and deletes it. Nothing is
// created when no side is selected.
void pdf_draw_mbox_path(PDF *p, const pdc_rectangle *rect, int sides, int mark, const char *optlist)
{
    pdc_vector corners[4];
    int start = 0;
    int nsides = pdc_rect_sides(rect, sides, corners, &start);
    if (nsides == 0)
        return;
    int handle = pdf_new_path(p);
    pdf_path *path = pdf_get_path(p, handle);
    // with all four sides the fourth comes from closing, which the caller's options ask for
    int todo = nsides == 4 ? 3 : nsides;
    int added = 0;
    // Walks around the corners from the given start side and wraps after side 3. Six steps are
    // enough to visit every side, and the count of added lines normally ends the loop sooner.
    for (int step = 0, side = start; step < 6 && added < todo; ++step, side = (side + 1) % 4)
    {
        if ((sides & (1 << side)) == 0)
            continue;
        int before = (side + 3) % 4;
        // A side that follows a selected one continues its line, so the corner between them is a
        // real join. Sides 0 and 1 give move, line, line; sides 0 and 2 give two separate pieces,
        // each with its own move.
        if (added == 0 || (sides & (1 << before)) == 0)
            pdf_append_vertex(path, corners[side].x, corners[side].y, pdf_vt_move);
        pdf_append_vertex(path, corners[(side + 1) % 4].x, corners[(side + 1) % 4].y, pdf_vt_line);
        ++added;
    }
    // Has to be set before drawing, because make_path_matrix reads it when it chooses the vertical
    // scale.
    path->internal = mark;
    pdf__draw_path(p, handle, 0, 0, optlist);
    pdf__delete_path(p, handle);
}

// The lookup comes first so that an unused handle raises its error before the references are
// searched.
void pdf__delete_path(PDF *p, int handle)
{
    pdf_get_path(p, handle);
    // a reference to a released handle would draw whatever path takes the number next
    if (pdf_path_is_referenced(p, handle))
    {
        pdc_error(p->pdc, 1118, "path",
                  pdc_errprintf(p->pdc, "%d", pdc_get_client_handle(p->pdc, handle)), nullptr,
                  nullptr);
        return;
    }
    pdf_release_path(p, handle);
}

// The box is stored only on success. For a path without vertices it is still inverted, minimum
// above maximum, so callers must test for that before using its size.
void pdf_get_path_bbox(PDF *p, int handle, pdc_rectangle *box)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *r = pdc_parse_optionlist(pdc, "", infopath_options, pdc_true);
    pdf_path_options opts;
    pdf_path *volatile placed = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdf_fit_path(p, handle, 0, 0, r, &opts, PDF_FITPATH_BOX | PDF_FITPATH_INFO, &placed);
    }
    pdf_cleanup_path_drawing(placed);
    pdf_release_path_copy(placed);
    if (pdc_catch_intern(pdc))
    {
        pdc_rethrow(pdc);
        return;
    }
    *box = opts.box;
}

// ---- flattening
// ------------------------------------------------------------------------------------

static void free_polyline_points(void *opaque, void *mem)
{
    // Run when the temporary block of a holder is freed. The holder exists only to carry the
    // pointer of one point array to this function.
    pdc_polyline *pl = static_cast<pdc_polyline *>(mem);
    pdc_free(static_cast<pdc_core *>(opaque), pl->p);
    pl->p = nullptr;
}

// The points vertex i adds to its polyline after the previous point `prev` (all placed):
// none for control vertices, sampled pieces for curves and arcs, else its own point. With
// `out` null only the count. A circular vertex whose points admit no arc adds a straight
// piece to its end point, so that every counted place is filled.
static size_t segment_points(pdf_path *path, int i, const pdc_vector *prev, double flatness,
                             pdc_vector *out)
{
    const pdc_matrix *M = &path->matrix;
    pdf_vertex *v = vertex_at(path, i);
    pdc_vector P = pdc_transform_xy(M, v->x, v->y);
    if (v->type == pdf_vt_control)
        return 0;
    if (v->type == pdf_vt_curve)
    {
        // The number of steps depends on the end points and the flatness only, so the counting
        // pass and the filling pass get the same number. The start point is not counted, as the
        // previous vertex has already added it.
        int steps = pdc_get_curve_steps(prev, &P, flatness);
        if (out != nullptr)
        {
            pdf_vertex *c1 = vertex_at(path, i - 2), *c2 = vertex_at(path, i - 1);
            pdc_vector P1 = pdc_transform_xy(M, c1->x, c1->y);
            pdc_vector P2 = pdc_transform_xy(M, c2->x, c2->y);
            pdc_bezier_to_polyline(prev, &P1, &P2, &P, steps, out);
        }
        return static_cast<size_t>(steps);
    }
    if (v->type == pdf_vt_circular)
    {
        pdf_vertex *c = vertex_at(path, i - 1);
        pdc_vector T = pdc_transform_xy(M, c->x, c->y);
        pdc_circle_arc arc;
        if (pdc_circular_arc_points(prev, &P, &T, &arc))
        {
            int steps = pdc_get_arc_steps(&arc, flatness);
            if (out != nullptr)
                pdc_arc_to_polyline(&arc, steps, out, 1);
            return static_cast<size_t>(steps);
        }
    }
    if (out != nullptr)
        *out = P;
    return 1;
}

// Needs a path placed by pdf_fit_path and not yet cleaned up, since it reads the current vertex
// list and matrix. The list and its points last as long as the temporary memory of the call and
// must not be freed by the caller.
int pdf_path2polylines(pdf_path *path, pdc_polyline **list, pdc_rectangle *box, double flatness)
{
    PDF *p = path->p;
    pdc_core *pdc = p->pdc;
    int n = path->nsubpaths;
    if (n > 1024)
    {
        pdc_error(pdc, PDF_E_GSTATE_TOO_MANY_SUBPATHS, "1024", nullptr, nullptr, nullptr);
        return 0;
    }
    *list = nullptr;
    if (n == 0)
        return 0;
    pdc_polyline *pls = static_cast<pdc_polyline *>(
        pdc_calloc_tmp(pdc, sizeof(pdc_polyline) * static_cast<size_t>(n), "pdf_path2polylines",
                       nullptr, nullptr));
    *list = pls;
    const pdc_matrix *M = &path->matrix;
    // two passes, sizes then points; points before the first move belong to no polyline
    for (int pass = 0; pass < 2; ++pass)
    {
        int s = -1;
        pdc_vector prev = {0, 0};
        for (int i = 0; i < path->nvertices; ++i)
        {
            pdf_vertex *v = vertex_at(path, i);
            if (v->type == pdf_vt_move)
                ++s;
            if (s < 0)
                continue;
            // The array has nsubpaths entries and the index advances at each move, so that count
            // must cover the moves in the list.
            pdc_polyline *pl = &pls[s];
            size_t np = static_cast<size_t>(pl->np);
            // In the first pass np only adds up sizes. In the second it starts at 0 again and is
            // the place where the next points are written, ending at the same total.
            size_t add = segment_points(path, i, &prev, flatness, pass == 0 ? nullptr : pl->p + np);
            // Tested before the sum is stored as an int, and in the first pass already, so an
            // oversized subpath is refused before its array is allocated.
            if (np + add > PDF_MAX_POLYLINE_POINTS)
            {
                pdc_error(pdc, 1000, "pdf_path2polylines", nullptr, nullptr, nullptr);
                return 0;
            }
            pl->np = static_cast<int>(np + add);
            if (v->type != pdf_vt_control)
                prev = pdc_transform_xy(M, v->x, v->y);
        }
        if (pass == 1)
            break;
        // The holder is registered before its array is allocated. If an allocation raises, arrays
        // made so far are found and freed through their holders, and a holder still without an
        // array carries null.
        for (int k = 0; k < n; ++k)
        {
            // the point arrays are freed with the temporary memory of the call
            pdc_polyline *holder = static_cast<pdc_polyline *>(pdc_calloc_tmp(
                pdc, sizeof(pdc_polyline), "pdf_path2polylines", pdc, free_polyline_points));
            // A polyline without points gets no array and keeps a null pointer, so users must go
            // by np.
            if (pls[k].np > 0)
                holder->p = static_cast<pdc_vector *>(
                    pdc_malloc(pdc, sizeof(pdc_vector) * static_cast<size_t>(pls[k].np),
                               "pdf_path2polylines"));
            pls[k].p = holder->p;
            pls[k].np = 0;
        }
    }
    if (box != nullptr)
    {
        // If there are no points at all the box stays inverted, as pdc_rect_init_minmax leaves it.
        pdc_rect_init_minmax(box);
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < pls[k].np; ++j)
                pdc_rect_add_point(box, &pls[k].p[j]);
    }
    return n;
}
