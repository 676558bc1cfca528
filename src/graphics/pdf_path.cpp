// Path records and their handles, vertex lists, and adding points of every type: origins,
// moves, lines, curves and arcs, rectangles, circles, ellipses and references to paths.
#include "graphics/pdf_path.h"

#include <math.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "graphics/pdf_gstate.h"
#include "core/pdc_core.h"
#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "core/pdc_keyword.h"
#include "svg/svg_pathdata.h"
#include "options/pdc_optlist.h"

// Builds a path as a flat list of vertices and rewrites shapes, elliptical arcs and SVG data into
// moves, lines, Bezier curves and circular arcs as they are added. pdf__add_path_point drives
// this: it reads the options, appends one vertex, places it against the origin or the last point,
// then hands it to a helper that expands it in place. Paths live in p->paths and are addressed by
// handle. A reference is not expanded but kept as a vertex whose type is the negated handle, so
// types above zero are kinds of point. closeflag, roundflag and refflag sum up what the vertices
// hold.
static constexpr pdc_keyword_entry vertextype_keylist[] = {{"origin", pdf_vt_origin},
                                                           {"move", pdf_vt_move},
                                                           {"line", pdf_vt_line},
                                                           {"control", pdf_vt_control},
                                                           {"curve", pdf_vt_curve},
                                                           {"circular", pdf_vt_circular},
                                                           {"elliptical", pdf_vt_elliptical},
                                                           {"rect", pdf_vt_rect},
                                                           {"circle", pdf_vt_circle},
                                                           {"ellipse", pdf_vt_ellipse},
                                                           {"addpath", pdf_vt_addpath},
                                                           {"pathref", pdf_vt_pathref},
                                                           {nullptr, 0}};
static_assert(pdc_keytable_ok(vertextype_keylist));

// ---- records --------------------------------------------------------------------------------

static void init_vertex(void *item)
{
    // A zeroed item has type 0, which reads as a reference to path 0, so a vertex has no meaning
    // until pdf_push_vertex has stored its type.
    memset(item, 0, sizeof(pdf_vertex));
}

// Frees the drawing state and name unless the vertex is marked as borrowing. A borrowed state
// belongs to an earlier vertex of the same path, the first one add_svgpath produced, and freeing
// it here too would free it twice. The name is skipped along with it, so a borrowing vertex must
// not own a name.
static void release_vertex(void *context, void *item)
{
    pdf_vertex *v = static_cast<pdf_vertex *>(item);
    PDF *p = static_cast<PDF *>(context);
    if ((v->flags & PDF_VERTEX_BORROWED) == 0)
    {
        pdc_free(p->pdc, v->gs);
        pdc_free(p->pdc, v->name);
    }
    v->gs = nullptr;
    v->name = nullptr;
}

static constexpr pdc_ced vertex_ced = {sizeof(pdf_vertex), init_vertex, release_vertex, nullptr};

// Handle -1, the identity matrix and scale 1.0 are the neutral values that a zero fill would not
// give.
static void init_path(void *item)
{
    pdf_path *path = static_cast<pdf_path *>(item);
    memset(path, 0, sizeof *path);
    path->handle = -1;
    pdc_identity_matrix(&path->matrix);
    path->lscale = 1.0;
}

// Both vertex lists, the path's own drawing state and the sub-selection belong to the path. The
// pointers are cleared after the release so that the slot holds no stale ones.
static void release_path(void *context, void *item)
{
    pdf_path *path = static_cast<pdf_path *>(item);
    PDF *p = static_cast<PDF *>(context);
    pdc_vtr_delete(path->vertices);
    pdc_vtr_delete(path->saved);
    pdc_free(p->pdc, path->gs);
    pdc_bvtr_delete(path->subsel);
    path->vertices = path->saved = nullptr;
    path->gs = nullptr;
    path->subsel = nullptr;
}

static constexpr pdc_ced path_ced = {sizeof(pdf_path), init_path, release_path, nullptr};

// The handle vector is created with the first path, so p->paths stays null in a document that uses
// none. The back pointer to p is set here because init_path receives only the item, and the vertex
// helpers take their memory context from it.
int pdf_new_path(PDF *p)
{
    if (p->paths == nullptr)
        p->paths = pdc_hvtr_new(p->pdc, &path_ced, p, nullptr);
    int handle = pdc_hvtr_reclaim_item(p->paths);
    pdc_hvtr_at<pdf_path>(p->paths, handle)->p = p;
    return handle;
}

// The null and sign tests come first because the handle check needs an existing vector and an
// index. The query functions below rely on this test to answer for a dead handle without raising.
int pdf_path_exists(PDF *p, int handle)
{
    return p->paths != nullptr && handle >= 0 && pdc_hvtr_check_item(p->paths, handle);
}

// Unlike pdf_path_exists, this puts the handle through pdf_check_handle, so it is the way in for
// handles that come from a caller.
pdf_path *pdf_get_path(PDF *p, int handle)
{
    pdf_check_handle(p, handle, pdc_pathhandle);
    pdf_path *path = pdc_hvtr_at<pdf_path>(p->paths, handle);
    path->p = p;
    return path;
}

void pdf_release_path(PDF *p, int handle)
{
    pdc_hvtr_release_item(p->paths, handle);
}

void pdf_cleanup_paths(PDF *p)
{
    // The vector is detached before it is deleted, so that pdf_path_exists already answers no
    // while the paths are being released.
    pdc_hvtr *paths = p->paths;
    p->paths = nullptr;
    pdc_hvtr_delete(paths);
}

// ---- vertices --------------------------------------------------------------------------------

pdf_vertex *pdf_push_vertex(pdf_path *path, double x, double y, int type)
{
    // The list is created with the first vertex; a path without points has a null vector and
    // nvertices 0, and loops bounded by nvertices need no null test.
    if (path->vertices == nullptr)
        path->vertices = pdc_vtr_new(path->p->pdc, &vertex_ced, path->p, nullptr);
    pdf_vertex *v = pdc_vtr_push<pdf_vertex>(path->vertices);
    v->x = x;
    v->y = y;
    v->type = type;
    // nsubpaths counts the vertices appended as moves. Code that later turns another vertex into a
    // move has to raise the count itself, as elliptical_point does for a full ellipse.
    if (type == pdf_vt_move)
        path->nsubpaths++;
    path->nvertices++;
    return v;
}

// Returns the index of the new vertex rather than its address, for callers that look it up again
// after more points have been added.
int pdf_append_vertex(pdf_path *path, double x, double y, int type)
{
    pdf_push_vertex(path, x, y, type);
    return path->nvertices - 1;
}

pdf_vertex *pdf_get_vertex(pdf_path *path, int i)
{
    // With no list there is nothing to index, so any i is an error here. The null return matters
    // only if the error call comes back.
    if (path->vertices == nullptr)
    {
        pdc_error(path->p->pdc, 1922, pdc_errprintf(path->p->pdc, "%d", i), "pdf_get_vertex",
                  nullptr, nullptr);
        return nullptr;
    }
    return pdc_vtr_at<pdf_vertex>(path->vertices, i);
}

void pdf_remove_last_vertex(pdf_path *path)
{
    pdf_vertex *v = pdc_vtr_top<pdf_vertex>(path->vertices);
    if (v == nullptr)
        return;
    // The type has to be read before the pop releases the vertex. Only the two counters are taken
    // back: closeflag, roundflag and refflag stay as they are, so they may be set without a vertex
    // that still calls for them.
    if (v->type == pdf_vt_move)
        path->nsubpaths--;
    path->nvertices--;
    pdc_vtr_pop(path->vertices);
}

void pdf_add_path_vertex(PDF *p, int handle, double x, double y, int type)
{
    pdf_append_vertex(pdf_get_path(p, handle), x, y, type);
}

pdf_pathgstate *pdf_new_pathgstate(PDF *p)
{
    // Minus one means "not given", since 0 is a real value for most of these fields: no fill, a
    // zero line width, an empty dash array. The colours need no entry here because the zero fill
    // leaves their type 0, which pdf_log_pathgstate treats as not given. A new field needs a "not
    // given" value in this function as well.
    pdf_pathgstate *gs = static_cast<pdf_pathgstate *>(
        pdc_calloc(p->pdc, sizeof(pdf_pathgstate), "pdf_new_pathgstate"));
    gs->fill = gs->stroke = gs->close = -1;
    gs->round = -1.0;
    gs->fillrule = -1;
    gs->linewidth = -1.0;
    gs->linecap = gs->linejoin = -1;
    gs->dashcount = -1;
    gs->miterlimit = -1.0;
    gs->flatness = -1.0;
    gs->gstate = -1;
    return gs;
}

// Marks vertex i as closing its subpath. A drawing state is created only when the vertex has none,
// so options already stored there survive, and closeflag tells the rest of the code that the path
// holds a close.
void pdf_attach_vertex_gstate(PDF *p, int handle, int i)
{
    pdf_path *path = pdf_get_path(p, handle);
    pdf_vertex *v = pdf_get_vertex(path, i);
    if (v->gs == nullptr)
        v->gs = pdf_new_pathgstate(p);
    v->gs->close = 1;
    path->closeflag = 1;
}

// A dead or negative handle counts as an empty path instead of raising.
int pdf_get_path_vertex_count(PDF *p, int handle)
{
    return pdf_path_exists(p, handle) ? pdc_hvtr_at<pdf_path>(p->paths, handle)->nvertices : 0;
}

int pdf_get_path_subpath_count(PDF *p, int handle)
{
    return pdf_path_exists(p, handle) ? pdc_hvtr_at<pdf_path>(p->paths, handle)->nsubpaths : 0;
}

void pdf_mark_path_internal(PDF *p, int handle, int mark)
{
    if (pdf_path_exists(p, handle))
        pdc_hvtr_at<pdf_path>(p->paths, handle)->internal = mark;
}

// Makes a path of four vertices, one per corner in the order given. No point leads back to the
// first corner and no close is marked. The new handle passes to the caller, and the path carries
// the internal mark.
int pdf_new_query_quad_path(PDF *p, const pdc_vector corners[4])
{
    int path = pdf_new_path(p);
    pdf_mark_path_internal(p, path, 1);
    pdf_add_path_vertex(p, path, corners[0].x, corners[0].y, 2);
    for (int i = 1; i < 4; ++i)
        pdf_add_path_vertex(p, path, corners[i].x, corners[i].y, 3);
    return path;
}

void pdf_transform_path_vertex(PDF *p, const pdc_matrix *M, int handle, int i)
{
    if (!pdf_path_exists(p, handle))
        return;
    pdf_path *path = pdc_hvtr_at<pdf_path>(p->paths, handle);
    // This range test also covers a path without a vertex list, whose nvertices is 0. Bad handles
    // and indices are ignored here, while pdf_get_path and pdf_get_vertex raise.
    if (i < 0 || i >= path->nvertices)
        return;
    pdf_vertex *v = pdc_vtr_at<pdf_vertex>(path->vertices, i);
    pdc_transform_point(M, v->x, v->y, &v->x, &v->y);
}

// ---- diagnostic dumps
// ----------------------------------------------------------------------------

static void log_vertex_list(PDF *p, pdf_path *path, int from, int depth)
{
    pdc_core *pdc = p->pdc;
    for (int i = from; i < path->nvertices; ++i)
    {
        pdf_vertex *v = pdc_vtr_at<pdf_vertex>(path->vertices, i);
        // A type of zero or less is a reference: path 7 is stored as -7 and path 0 as 0, so the
        // test must be "greater than zero" for path 0 to be shown as a reference.
        if (v->type > 0)
            pdc_logg(pdc, "\t\t[%d] %s: x=%g, y=%g", i,
                     pdc_get_keyword(v->type, vertextype_keylist), v->x, v->y);
        else
            pdc_logg(pdc, "\t\t[%d] addpath %d: x=%g, y=%g", i, -v->type, v->x, v->y);
        if (v->name != nullptr)
            pdc_logg(pdc, ", name=\"%s\"", v->name);
        pdc_logg(pdc, "\n");
        // references are acyclic and capped in depth, so the dump ends
        if (v->type <= 0 && depth < PDF_MAX_PATHREF_DEPTH && pdf_path_exists(p, -v->type))
            log_vertex_list(p, pdc_hvtr_at<pdf_path>(p->paths, -v->type), 0, depth + 1);
    }
}

// With -1 the whole path is listed, otherwise everything from vertex i to the end, because one
// added point can expand to many vertices. The level is tested first so that the list is not
// walked for nothing.
void pdf_log_path_vertices(pdf_path *path, int i)
{
    PDF *p = path->p;
    if (!pdc_logg_is_enabled(p->pdc, 3, trc_vecgra))
        return;
    pdc_logg(p->pdc, i == -1 ? "\n\t\tPath vertices:\n" : "\n\t\tVertex:\n");
    log_vertex_list(p, path, i < 0 ? 0 : i, 0);
}

// Prints only the options that were given, using the same "not given" values that
// pdf_new_pathgstate stores. The two must be changed together.
void pdf_log_pathgstate(PDF *p, const pdf_pathgstate *gs)
{
    pdc_core *pdc = p->pdc;
    if (!pdc_logg_is_enabled(pdc, 3, trc_vecgra))
        return;
    auto tf = [](int b) { return b ? "true" : "false"; };
    pdc_logg(pdc, "\n\t\tDrawing options (%p):\n", static_cast<const void *>(gs));
    if (gs->fill != -1)
        pdc_logg(pdc, "\t\t\tfill = %s\n", tf(gs->fill));
    if (gs->stroke != -1)
        pdc_logg(pdc, "\t\t\tstroke = %s\n", tf(gs->stroke));
    if (gs->close != -1)
        pdc_logg(pdc, "\t\t\tclose = %s\n", tf(gs->close));
    if (gs->round != -1.0)
        pdc_logg(pdc, "\t\t\tround = %g\n\t\t\tsweep = %s\n", gs->round, tf(gs->sweep));
    if (gs->fillcolor.type != 0)
    {
        pdc_logg(pdc, "\t\t\tfillcolor = ");
        pdf_log_coloropt(p, &gs->fillcolor, 1);
    }
    if (gs->fillrule != -1)
        pdc_logg(pdc, "\t\t\tfillrule = %s\n", pdc_get_keyword(gs->fillrule, pdf_fillrule_keylist));
    if (gs->strokecolor.type != 0)
    {
        pdc_logg(pdc, "\t\t\tstrokecolor = ");
        pdf_log_coloropt(p, &gs->strokecolor, 1);
    }
    if (gs->linewidth != -1.0)
        pdc_logg(pdc, "\t\t\tlinewidth = %g\n", gs->linewidth);
    if (gs->linecap != -1)
        pdc_logg(pdc, "\t\t\tlinecap = %s\n", pdc_get_keyword(gs->linecap, pdf_linecap_keylist));
    if (gs->linejoin != -1)
        pdc_logg(pdc, "\t\t\tlinejoin = %s\n", pdc_get_keyword(gs->linejoin, pdf_linejoin_keylist));
    if (gs->dashcount != -1)
    {
        pdc_logg(pdc, "\t\t\tdasharray = ");
        for (int i = 0; i < gs->dashcount; ++i)
            pdc_logg(pdc, "%g ", gs->dasharray[i]);
        pdc_logg(pdc, "\n\t\t\tdashphase = %g\n", gs->dashphase);
    }
    if (gs->miterlimit != -1.0)
        pdc_logg(pdc, "\t\t\tmiterlimit = %g\n", gs->miterlimit);
    if (gs->flatness != -1.0)
        pdc_logg(pdc, "\t\t\tflatness = %g\n", gs->flatness);
    if (gs->gstate != -1)
        pdc_logg(pdc, "\t\t\tgstate = %d\n", gs->gstate);
}

// ---- references -------------------------------------------------------------------------------

// Whether `from` reaches `target` through references, or the chain from `from` is deeper
// than the cap; `seen` marks paths already searched (one byte per handle).
static bool reaches(PDF *p, int from, int target, int depth, unsigned char *seen)
{
    // The target test comes before the look at `seen`, so a path refused for referring to itself
    // is caught at once. Example: path 3 refers to 5 and 5 is about to refer to 3; the search
    // starts at 3, follows the vertex of type -5 and meets the target 5, so the reference is
    // refused.
    if (from == target || depth > PDF_MAX_PATHREF_DEPTH)
        return true;
    if (seen[from])
        return false;
    seen[from] = 1;
    pdf_path *path = pdc_hvtr_at<pdf_path>(p->paths, from);
    // Paths that never took a reference are left without a scan, so refflag must be set whenever a
    // vertex gets a reference type.
    if (!path->refflag)
        return false;
    for (int i = 0; i < path->nvertices; ++i)
    {
        int type = pdc_vtr_at<pdf_vertex>(path->vertices, i)->type;
        if (type <= 0 && reaches(p, -type, target, depth + 1, seen))
            return true;
    }
    return false;
}

// Refuses a reference from path `handle` to path `ref` that would close a cycle or make a
// chain deeper than the cap.
static void check_reference(PDF *p, int handle, int ref)
{
    // Sized by the end of the handle range, so every handle can index its own byte. The zero fill
    // means that no path has been searched yet, and the temporary memory is given back even when
    // the error below unwinds the call.
    size_t n = static_cast<size_t>(pdc_hvtr_end(p->paths));
    unsigned char *seen = static_cast<unsigned char *>(
        pdc_calloc_tmp(p->pdc, n, "check_reference", nullptr, nullptr));
    // The depth starts at 1 because the reference about to be made is itself one link of the
    // chain.
    if (reaches(p, ref, handle, 1, seen))
        pdc_error(p->pdc, 1434, "path",
                  pdc_errprintf(p->pdc, "%d", pdc_get_client_handle(p->pdc, ref)), "path", nullptr);
}

// Looks for direct references only, by scanning the vertices of every other live path that has
// refflag set. There is no reference count, so the cost grows with the number of paths. Comparing
// with -handle works for path 0 too, whose references have type 0.
int pdf_path_is_referenced(PDF *p, int handle)
{
    int end = pdc_hvtr_end(p->paths);
    for (int h = 0; h < end; ++h)
    {
        if (h == handle || !pdc_hvtr_check_item(p->paths, h))
            continue;
        pdf_path *path = pdc_hvtr_at<pdf_path>(p->paths, h);
        if (!path->refflag)
            continue;
        for (int i = 0; i < path->nvertices; ++i)
            if (pdc_vtr_at<pdf_vertex>(path->vertices, i)->type == -handle)
                return 1;
    }
    return 0;
}

// ---- arcs and shapes -------------------------------------------------------------------------

static bool coincide(double x0, double y0, double x1, double y1)
{
    // The axes are compared one by one, so the tolerance is a small square around the point, not a
    // circle.
    return fabs(x0 - x1) < PDC_GEOM_EPSILON && fabs(y0 - y1) < PDC_GEOM_EPSILON;
}

// The midpoint of the circular arc of radius r from P0 to P1; false when there is none.
static bool circular_arc_midpoint(const pdc_vector *P0, const pdc_vector *P1, double r, int large,
                                  int ccw, pdc_vector *M)
{
    // d is half the chord length and k the distance from the chord's middle to the centre. Example
    // with P0 (0,0), P1 (2,0), r 1.25, counterclockwise: d is 1, k is 0.75 and the normal is
    // (0,-1). The small arc gives -0.75 + 1.25 = 0.5, so M is (1,-0.5); the large one gives 0.75 +
    // 1.25 = 2, so M is (1,-2).
    double hx = (P1->x - P0->x) / 2, hy = (P1->y - P0->y) / 2;
    double d = sqrt(hx * hx + hy * hy);
    // Without this test, coinciding end points would divide by zero below, and a radius shorter
    // than half the chord would take the root of a negative number.
    if (d < 1e-6 || r * r - d * d < 0)
        return false;
    double k = sqrt(r * r - d * d);
    double nx = hy / d, ny = -hx / d;
    double s = ccw ? 1.0 : -1.0;
    double t = large ? s : -s;
    M->x = (P0->x + P1->x) / 2 + nx * (t * k + s * r);
    M->y = (P0->y + P1->y) / 2 + ny * (t * k + s * r);
    return true;
}

// Turns vertex `vi` (already appended, the end point) into the Bezier segments of the
// elliptical arc from `start`; 1919 only warns and leaves the vertex as it is.
static void add_elliptical_arc(pdf_path *path, int vi, int clockwise, int largearc, int rectify,
                               double rx, double ry, double xrotate, pdc_vector start,
                               pdc_vector end)
{
    pdc_core *pdc = path->p->pdc;
    pdc_bezier_set set;
    // The converter takes a flag for the counterclockwise direction, hence the inversion of
    // `clockwise`.
    int rc = pdc_elliptical_arc_to_bezier(&set, nullptr, &start, &end, rx, ry, xrotate, largearc,
                                          clockwise > 0 ? 0 : 1, rectify);
    if (rc == 1919)
    {
        pdc_warning(pdc, 1919, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    if (rc != 0)
    {
        pdc_error(pdc, rc, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // With no segments the vertex keeps its type and stays a single point at the end position.
    if (set.n <= 0)
        return;
    // The vertex becomes the first control point and the other points are pushed behind it, so vi
    // must be the last vertex on entry. An arc of n segments ends up as 3n vertices: for n = 2 the
    // existing one plus five new ones. The pointer is used again after the pushes, so the list
    // must keep its items in place while it grows.
    pdf_vertex *v = pdf_get_vertex(path, vi);
    v->x = set.seg[0][0].x;
    v->y = set.seg[0][0].y;
    v->type = pdf_vt_control;
    pdf_vertex *last = nullptr;
    for (int i = 0; i < set.n; ++i)
    {
        if (i > 0)
            pdf_push_vertex(path, set.seg[i][0].x, set.seg[i][0].y, pdf_vt_control);
        pdf_push_vertex(path, set.seg[i][1].x, set.seg[i][1].y, pdf_vt_control);
        last = pdf_push_vertex(path, set.seg[i][2].x, set.seg[i][2].y, pdf_vt_curve);
    }
    // the name moves only once every segment stands, so that a failure cannot lose it
    last->name = v->name;
    v->name = nullptr;
}

// Option values of one point, zero where not given. xrotate is in radians by the time it is
// stored, and a zero rx on a rect means square corners.
struct point_values
{
    double rx, ry, xrotate, width, height;
    int clockwise, largearc, rectify;
};

static void elliptical_point(pdf_path *path, int prev, int vi, const point_values *pv);

// A rect, circle or ellipse centred on vertex vi (a move), followed by a move at the centre.
static void shape_point(pdf_path *path, int vi, int type, const point_values *pv)
{
    PDF *p = path->p;
    pdf_vertex *v = pdf_get_vertex(path, vi);
    double cx = v->x, cy = v->y;
    double rx = pv->rx, ry = pv->ry;
    // With practically equal radii the rotation makes no difference, and the circle form needs two
    // to four vertices instead of Bezier segments.
    if (type == pdf_vt_ellipse && fabs(rx - ry) < PDC_GEOM_EPSILON)
        type = pdf_vt_circle;

    // the centre move carries the shape's name and a copy of its drawing state; both wait
    // in temporary memory, taken before the vertex lets go of its name
    pdf_pathgstate *gs = nullptr;
    if (v->gs != nullptr)
    {
        // The state is copied by plain assignment and released with a single pdc_free, which is
        // correct only as long as pdf_pathgstate owns no memory of its own. A field that owns
        // memory would need a deep copy here and in add_svgpath.
        gs = static_cast<pdf_pathgstate *>(
            pdc_malloc_tmp(p->pdc, sizeof *gs, "shape_point", nullptr, nullptr));
        *gs = *v->gs;
    }
    char *name = v->name != nullptr ? pdc_strdup_tmp(p->pdc, v->name) : nullptr;
    pdc_free(p->pdc, v->name);
    v->name = nullptr;

    int cw = pv->clockwise;
    // Square corners: the move goes to the lower left corner and three lines follow, the fourth
    // side being left to the close that pdf__add_path_point sets for a rect. Centre (50,50), width
    // 20 and height 10 give the corners (40,45) and (60,55).
    if (type == pdf_vt_rect && rx < PDC_GEOM_EPSILON)
    {
        double x0 = cx - pv->width * 0.5, y0 = cy - pv->height * 0.5;
        double x1 = x0 + pv->width, y1 = y0 + pv->height;
        v->x = x0;
        v->y = y0;
        if (!cw)
        {
            pdf_push_vertex(path, x1, y0, pdf_vt_line);
            pdf_push_vertex(path, x1, y1, pdf_vt_line);
            pdf_push_vertex(path, x0, y1, pdf_vt_line);
        }
        else
        {
            pdf_push_vertex(path, x0, y1, pdf_vt_line);
            pdf_push_vertex(path, x1, y1, pdf_vt_line);
            pdf_push_vertex(path, x1, y0, pdf_vt_line);
        }
    }
    else if (type == pdf_vt_rect)
    {
        double x0 = cx - pv->width * 0.5, y0 = cy - pv->height * 0.5;
        double x1 = x0 + pv->width, y1 = y0 + pv->height;
        // Each radius is limited to half its side so that neighbouring corners cannot overlap.
        // Width 20, height 10 and radius 8 give rx 8 and ry 5; the lines on the short sides then
        // have length zero.
        if (rx > pv->width * 0.5)
            rx = pv->width * 0.5;
        if (ry > pv->height * 0.5)
            ry = pv->height * 0.5;
        // corners: arc end, then the line end that follows it
        double ccw_pts[9][2] = {{x0, y0 + ry}, {x0 + rx, y0}, {x1 - rx, y0},
                                {x1, y0 + ry}, {x1, y1 - ry}, {x1 - rx, y1},
                                {x0 + rx, y1}, {x0, y1 - ry}, {x0, y0 + ry}};
        double cw_pts[9][2] = {{x0 + rx, y0}, {x0, y0 + ry}, {x0, y1 - ry},
                               {x0 + rx, y1}, {x1 - rx, y1}, {x1, y1 - ry},
                               {x1, y0 + ry}, {x1 - rx, y0}, {x0 + rx, y0}};
        double(*pts)[2] = cw ? cw_pts : ccw_pts;
        v->x = pts[0][0];
        v->y = pts[0][1];
        // Point 0 is the start. Odd entries end a corner arc and even entries end a straight side,
        // making four of each, and the last entry repeats the first. The tables therefore have to
        // keep this alternation.
        for (int i = 1; i < 9; ++i)
        {
            if (i % 2 == 1)
            {
                // The arc starts from the vertex really stored last. Its end is first appended as
                // a line, which is what remains if the arc cannot be converted.
                pdf_vertex *last = pdf_get_vertex(path, path->nvertices - 1);
                pdc_vector start = {last->x, last->y}, end = {pts[i][0], pts[i][1]};
                int ai = pdf_append_vertex(path, end.x, end.y, pdf_vt_line);
                add_elliptical_arc(path, ai, cw, 0, 1, rx, ry, 0.0, start, end);
            }
            else
            {
                pdf_push_vertex(path, pts[i][0], pts[i][1], pdf_vt_line);
            }
        }
    }
    else if (type == pdf_vt_circle)
    {
        double r = rx;
        v->x = cx - r;
        v->y = cy;
        // Start and end of the full circle are the same point, and the control point opposite it
        // cannot express a direction. This short form therefore serves the counterclockwise case,
        // while the clockwise one is spelled out as two half circles from the left over the top to
        // the right and back under the bottom.
        if (!cw)
        {
            pdf_push_vertex(path, cx + r, cy, pdf_vt_control);
            pdf_push_vertex(path, cx - r, cy, pdf_vt_circular);
        }
        else
        {
            pdf_push_vertex(path, cx, cy + r, pdf_vt_control);
            pdf_push_vertex(path, cx + r, cy, pdf_vt_circular);
            pdf_push_vertex(path, cx, cy - r, pdf_vt_control);
            pdf_push_vertex(path, cx - r, cy, pdf_vt_circular);
        }
    }
    else
    {
        // (c, s) is the half axis of length rx, turned by xrotate. The ellipse starts at its
        // negative end and is made of two half arcs, through the opposite end and back, since one
        // arc cannot end where it starts.
        double c = rx * cos(pv->xrotate), s = rx * sin(pv->xrotate);
        v->x = cx - c;
        v->y = cy - s;
        pdc_vector a = {cx - c, cy - s}, b = {cx + c, cy + s};
        int ai = pdf_append_vertex(path, b.x, b.y, pdf_vt_line);
        add_elliptical_arc(path, ai, cw, 0, 1, rx, ry, pv->xrotate, a, b);
        pdf_vertex *last = pdf_get_vertex(path, path->nvertices - 1);
        pdc_vector start = {last->x, last->y};
        ai = pdf_append_vertex(path, a.x, a.y, pdf_vt_line);
        add_elliptical_arc(path, ai, cw, 0, 1, rx, ry, pv->xrotate, start, a);
    }

    // Closing the shape with a move to its centre leaves the current position where the caller
    // placed the point, so segments added later start from there. If another subpath start follows
    // instead, pdf__add_path_point marks this move as empty.
    pdf_vertex *centre = pdf_push_vertex(path, cx, cy, pdf_vt_move);
    if (name != nullptr)
        centre->name = pdc_strdup(p->pdc, name);
    if (gs != nullptr)
    {
        centre->gs = pdf_new_pathgstate(p);
        *centre->gs = *gs;
    }
}

// An elliptical arc from vertex prev to vertex vi.
static void elliptical_point(pdf_path *path, int prev, int vi, const point_values *pv)
{
    pdf_vertex *pv0 = pdf_get_vertex(path, prev);
    pdf_vertex *v = pdf_get_vertex(path, vi);
    pdc_vector P0 = {pv0->x, pv0->y}, P1 = {v->x, v->y};
    if (fabs(pv->rx - pv->ry) >= PDC_GEOM_EPSILON)
    {
        // With different radii and no distance to cover, the arc is taken as a whole ellipse. Its
        // centre is put one half axis away from the point, so that shape_point, which starts at
        // centre minus half axis, starts exactly at the point. The vertex was not counted as a
        // move when appended, hence the increment.
        if (coincide(P0.x, P0.y, P1.x, P1.y))
        {
            // a full ellipse through the point
            v->type = pdf_vt_move;
            path->nsubpaths++;
            v->x = P1.x + pv->rx * cos(pv->xrotate);
            v->y = P1.y + pv->rx * sin(pv->xrotate);
            shape_point(path, vi, pdf_vt_ellipse, pv);
            return;
        }
        add_elliptical_arc(path, vi, pv->clockwise, pv->largearc, pv->rectify, pv->rx, pv->ry,
                           pv->xrotate, P0, P1);
        return;
    }
    pdc_vector M;
    // No such circle exists when the points coincide or the radius is too short, and a straight
    // line is kept. Example: from (0,0) to (10,0) with radius 4, half the chord is 5 and 16 - 25
    // is negative.
    if (!circular_arc_midpoint(&P0, &P1, pv->rx, pv->largearc, !pv->clockwise, &M))
    {
        v->type = pdf_vt_line;
        return;
    }
    // A circular arc is stored as a point on the arc followed by its end. The end is pushed first,
    // from the saved P1, and the old vertex then becomes the point on the arc. The name goes along
    // to the end point, which is the one the caller named.
    pdf_vertex *end = pdf_push_vertex(path, P1.x, P1.y, pdf_vt_circular);
    v->type = pdf_vt_control;
    v->x = M.x;
    v->y = M.y;
    end->name = v->name;
    v->name = nullptr;
}

// ---- SVG path data ---------------------------------------------------------------------------

struct svgpath_context
{
    pdf_path *path;
    int move; // index of the move that started the current subpath, -1 before the first
};

static void svg_moveto(void *ctx, double x, double y)
{
    svgpath_context *c = static_cast<svgpath_context *>(ctx);
    c->move = pdf_append_vertex(c->path, x, y, pdf_vt_move);
}

static void svg_lineto(void *ctx, double x, double y)
{
    svgpath_context *c = static_cast<svgpath_context *>(ctx);
    pdf_append_vertex(c->path, x, y, pdf_vt_line);
}

// Stores two control points and the end, the same layout that add_elliptical_arc produces.
static void svg_curveto(void *ctx, double x1, double y1, double x2, double y2, double x3, double y3)
{
    svgpath_context *c = static_cast<svgpath_context *>(ctx);
    pdf_append_vertex(c->path, x1, y1, pdf_vt_control);
    pdf_append_vertex(c->path, x2, y2, pdf_vt_control);
    pdf_append_vertex(c->path, x3, y3, pdf_vt_curve);
}

static void svg_beziers(void *ctx, const pdc_bezier_set *set)
{
    for (int i = 0; i < set->n; ++i)
        svg_curveto(ctx, set->seg[i][0].x, set->seg[i][0].y, set->seg[i][1].x, set->seg[i][1].y,
                    set->seg[i][2].x, set->seg[i][2].y);
}

// The close is recorded on the move that began the subpath, not at its end. A close before the
// first move is ignored, since there is no vertex to carry it.
static void svg_closepath(void *ctx)
{
    svgpath_context *c = static_cast<svgpath_context *>(ctx);
    if (c->move < 0)
        return;
    pdf_vertex *m = pdf_get_vertex(c->path, c->move);
    if (m->gs == nullptr)
        m->gs = pdf_new_pathgstate(c->path->p);
    m->gs->close = 1;
    c->path->closeflag = 1;
}

// The entries are positional and must follow the member order of svg_pathdata_callbacks.
static constexpr svg_pathdata_callbacks svgpath_callbacks = {svg_closepath, svg_curveto,
                                                             svg_beziers, svg_lineto, svg_moveto};

// Replaces the last vertex (the addpath move) by the vertices of SVG path data placed at its
// point. Its name and drawing state go to temporary memory first, so that they are freed
// whatever the data does, and pass to the first vertex the data produced, if any.
static void add_svgpath(pdf_path *path, int prev, bool marked_prev, const char *data, int rectify)
{
    PDF *p = path->p;
    pdc_core *pdc = p->pdc;
    int first = path->nvertices - 1;
    pdf_vertex *v = pdf_get_vertex(path, first);
    double x = v->x, y = v->y;
    char *name = nullptr;
    pdf_pathgstate *gs = nullptr;
    if (v->name != nullptr)
        name = pdc_strdup_tmp(pdc, v->name);
    if (v->gs != nullptr)
    {
        gs = static_cast<pdf_pathgstate *>(
            pdc_malloc_tmp(pdc, sizeof *gs, "add_svgpath", nullptr, nullptr));
        *gs = *v->gs;
    }
    // Popping the placeholder makes its index `first` the index of the first vertex the data
    // produces. That is why the later tests and the loop start from `first`.
    pdf_remove_last_vertex(path);

    svgpath_context ctx = {path, -1};
    svg_parse_pathdata(pdc, x, y, rectify, data, &ctx, &svgpath_callbacks);

    // The mark is taken back only if this very call set it; a move that was already marked as
    // empty keeps its mark.
    if (path->nvertices <= first)
    {
        // nothing produced: the move before stays a move that starts segments
        if (marked_prev)
            pdf_get_vertex(path, prev)->flags &= ~PDF_VERTEX_EMPTYMOVE;
        return;
    }
    pdf_vertex *head = pdf_get_vertex(path, first);
    if (name != nullptr)
        head->name = pdc_strdup(pdc, name);
    if (gs == nullptr)
        return;
    // The first vertex gets its own state before the others are reached, and they then point to it
    // and are flagged as borrowers. Vertices that start a closed subpath need a copy of their own,
    // because their close differs. The first vertex must live as long as its borrowers, which
    // holds while the list is released as a whole.
    for (int i = first; i < path->nvertices; ++i)
    {
        pdf_vertex *w = pdf_get_vertex(path, i);
        if (w->gs != nullptr)
        {
            // a subpath closed by the data keeps its close
            *w->gs = *gs;
            w->gs->close = 1;
        }
        else if (i == first)
        {
            w->gs = pdf_new_pathgstate(p);
            *w->gs = *gs;
        }
        else if (w->name == nullptr)
        {
            w->flags |= PDF_VERTEX_BORROWED;
            w->gs = head->gs;
        }
    }
}

// ---- adding points ------------------------------------------------------------------------------

static constexpr pdc_keyword_entry dasharray_keylist[] = {{"none", 2147483647}, {nullptr, 0}};
static_assert(pdc_keytable_ok(dasharray_keylist));

// Largest length of the drawing options: what a PDF number holds.
constexpr double PATH_MAXLEN = PDC_FTOA_PDF_MAXVAL;

// Every drawing option carries the mark flag. pdc_has_marked_option then tells whether a point
// needs a drawing state, so a new drawing option without the flag would go unnoticed when given
// alone.
#define PATH_DRAWING_OPTIONS                                                                         \
    {"stroke", pdc_booleanlist, PDC_OPTF_MARKRESULT, 1, 1, 0.0, 0.0, nullptr, 0},                    \
        {"fill", pdc_booleanlist, PDC_OPTF_MARKRESULT, 1, 1, 0.0, 0.0, nullptr, 0},                  \
        {"fillcolor", pdc_stringlist, PDC_OPTF_MARKRESULT, 1, 6, 0.0, 127.0, nullptr, 0},            \
        {"fillrule", pdc_keywordlist, PDC_OPTF_MARKRESULT, 1, 1, 0.0, 0.0, pdf_fillrule_keylist, 0}, \
        {"cliprule", pdc_keywordlist, PDC_OPTF_MARKRESULT, 1, 1, 0.0, 0.0, pdf_fillrule_keylist, 0}, \
        {"strokecolor", pdc_stringlist, PDC_OPTF_MARKRESULT, 1, 6, 0.0, 127.0, nullptr, 0},          \
        {"linewidth", pdc_scalarlist, PDC_OPTF_MARKRESULT, 1, 1, 0.0, PATH_MAXLEN, nullptr, 0},      \
        {"linecap", pdc_integerlist, PDC_OPTF_MARKRESULT, 1, 1, 0.0, 2.0, pdf_linecap_keylist, 0},   \
        {"linejoin", pdc_integerlist, PDC_OPTF_MARKRESULT, 1, 1, 0.0, 2.0, pdf_linejoin_keylist, 0}, \
        {"dasharray", pdc_scalarlist, PDC_OPTF_MARKRESULT, 0, PDF_MAX_PATH_DASH,                     \
         1.5e-05,     PATH_MAXLEN,    dasharray_keylist,   0},                                       \
        {"dashphase", pdc_scalarlist, PDC_OPTF_MARKRESULT, 1, 1, 0.0, PATH_MAXLEN, nullptr, 0},      \
        {"miterlimit", pdc_scalarlist, PDC_OPTF_MARKRESULT, 1, 1, 1.0, PATH_MAXLEN, nullptr, 0},     \
        {"flatness", pdc_scalarlist, PDC_OPTF_MARKRESULT, 1, 1, 0.0, 100.0, nullptr, 0},             \
        {"gstate", pdc_gstatehandle, PDC_OPTF_MARKRESULT, 1, 1, 0.0, 0.0, nullptr, 0},               \
        {"close", pdc_booleanlist, PDC_OPTF_MARKRESULT, 1, 1, 0.0, 0.0, nullptr, 0},                 \
    {                                                                                                \
        "round", pdc_scalarlist, PDC_OPTF_MARKRESULT, 1, 1, -PATH_MAXLEN, PATH_MAXLEN, nullptr, 0    \
    }

// One table serves all types that start a subpath, so an option can parse without having an
// effect: "width" is read only for a rect. The two values allowed for "radius" match the array of
// two that receives them.
static constexpr pdc_option_def movepoint_options[] = {
    {"svgpath", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"width", pdc_scalarlist, 0, 1, 1, 1e-6, PATH_MAXLEN, nullptr, 0},
    {"height", pdc_scalarlist, 0, 1, 1, 1e-6, PATH_MAXLEN, nullptr, 0},
    {"clockwise", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"relative", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"polar", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"radians", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"radius", pdc_scalarlist, 0, 1, 2, 1e-6, PATH_MAXLEN, nullptr, 0},
    {"xrotate", pdc_scalarlist, 0, 1, 1, -1e18, 1e18, nullptr, 0},
    {"rectify", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    PATH_DRAWING_OPTIONS,
    {"path", pdc_pathhandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"name", pdc_stringlist, 0, 1, 1, 0.0, 127.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(movepoint_options));

// Has no drawing options: only a vertex that starts a subpath can be given a drawing state from
// the option list.
static constexpr pdc_option_def otherpoint_options[] = {
    {"largearc", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"clockwise", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"relative", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"polar", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"radians", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"radius", pdc_scalarlist, 0, 1, 2, 1e-6, PATH_MAXLEN, nullptr, 0},
    {"xrotate", pdc_scalarlist, 0, 1, 1, -1e18, 1e18, nullptr, 0},
    {"rectify", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"name", pdc_stringlist, 0, 1, 1, 0.0, 127.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(otherpoint_options));

static bool starts_subpath(int type)
{
    // Depends on the numeric order of the types: rect and all types above it count as starting a
    // subpath. A new type has to be placed with this in mind.
    return type == pdf_vt_move || type >= pdf_vt_rect;
}

static int get_bool(pdc_option_result *r, const char *name)
{
    // An option that was not given leaves the value untouched, so false is the default.
    pdc_bool b = pdc_false;
    pdc_get_optvalues(name, r, &b, nullptr);
    return b ? 1 : 0;
}

static void require(PDF *p, pdc_option_result *r, const char *name, double *value)
{
    if (pdc_get_optvalues(name, r, value, nullptr) == 0)
        pdc_error(p->pdc, 1428, name, nullptr, nullptr, nullptr);
}

int pdf__add_path_point(PDF *p, int handle, double x, double y, const char *type,
                        const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdc_check_pdf_number(pdc, "x", x);
    pdc_check_pdf_number(pdc, "y", y);
    // Numbers and type are checked before a path is created, so that a wrong call with handle -1
    // leaves no empty path behind. With -1 the caller learns the new handle from the return value.
    int vt = pdc_get_required_keycode(pdc, "type", type, vertextype_keylist);
    if (vt == PDC_KEY_NOTFOUND)
        return -1;
    if (handle == -1)
        handle = pdf_new_path(p);
    pdf_path *path = pdf_get_path(p, handle);

    // A segment needs a starting point, so a path that begins with one gets a move at the origin.
    // lastpoint follows it, and a relative first point is thus measured from the origin.
    if (path->nvertices == 0 && vt != pdf_vt_origin && !starts_subpath(vt))
    {
        pdf_append_vertex(path, path->origin.x, path->origin.y, pdf_vt_move);
        path->lastpoint = path->origin;
    }
    // Is -1 for an empty path. That can only happen for types that use no previous vertex or test
    // for one first.
    int prev = path->nvertices - 1;
    // A curve end needs a start and two control points before it.
    if (vt == pdf_vt_curve && path->nvertices < 3)
    {
        pdc_error(pdc, PDF_E_GSTATE_PREVIOUS_CONTROL_POINT, type, nullptr, nullptr, nullptr);
        return -1;
    }

    // the options are read before the vertex exists, so that an option error leaves the
    // path as it was
    pdc_option_result *r = nullptr;
    if (optlist != nullptr && *optlist != '\0')
        r = pdc_parse_optionlist(
            pdc, optlist, starts_subpath(vt) ? movepoint_options : otherpoint_options, pdc_true);
    point_values pv = {};
    unsigned int flags = 0;
    int ref = -1;
    const char *svgpath = nullptr;
    bool needs_radius = vt == pdf_vt_elliptical || vt == pdf_vt_circle || vt == pdf_vt_ellipse;
    if (r == nullptr)
    {
        if (needs_radius)
            pdc_error(pdc, 1428, "radius", nullptr, nullptr, nullptr);
        else if (vt == pdf_vt_rect)
            pdc_error(pdc, 1428, "width", nullptr, nullptr, nullptr);
    }
    else
    {
        if (get_bool(r, "relative"))
            flags |= PDF_VERTEX_RELATIVE;
        if (get_bool(r, "radians"))
            flags |= PDF_VERTEX_RADIANS;
        if (get_bool(r, "polar"))
            flags |= PDF_VERTEX_POLAR;
        if (vt == pdf_vt_rect)
        {
            require(p, r, "width", &pv.width);
            require(p, r, "height", &pv.height);
        }
        if (needs_radius || vt == pdf_vt_rect)
        {
            double radius[2];
            int n = pdc_get_optvalues("radius", r, radius, nullptr);
            if (n == 0 && needs_radius)
                pdc_error(pdc, 1428, "radius", nullptr, nullptr, nullptr);
            if (n > 0)
            {
                pv.rx = radius[0];
                // A single radius serves both axes. For a rect without a radius both stay 0, which
                // selects square corners.
                pv.ry = n > 1 ? radius[1] : radius[0];
            }
            if (vt != pdf_vt_circle && pdc_get_optvalues("xrotate", r, &pv.xrotate, nullptr))
            {
                // Degrees are the default. An xrotate of 90 is stored as about 1.5708; with
                // "radians" the value is taken as it is.
                if ((flags & PDF_VERTEX_RADIANS) == 0)
                    pv.xrotate = pdc_normalize_degrees(pv.xrotate) * PDC_DEG2RAD;
            }
            pv.clockwise = get_bool(r, "clockwise");
        }
        if (vt == pdf_vt_elliptical)
        {
            pv.largearc = get_bool(r, "largearc");
            pv.rectify = get_bool(r, "rectify");
        }
        else if (vt == pdf_vt_addpath)
        {
            char **values = nullptr;
            // Copied because the parsed options are cleaned up before add_svgpath reads the data.
            if (pdc_get_optvalues("svgpath", r, nullptr, &values))
                svgpath = pdc_strdup_tmp(pdc, values[0]);
            pv.rectify = get_bool(r, "rectify");
        }
        else if (vt == pdf_vt_pathref && pdc_get_optvalues("path", r, &ref, nullptr))
        {
            // Validates the handle first, because check_reference uses it as an index. Both run
            // before the vertex is appended, so a refused reference leaves no trace in the path.
            pdf_get_path(p, ref);
            check_reference(p, handle, ref);
        }
    }

    // Shapes, added paths and references all begin as a plain move. The helpers below depend on
    // that, and a reference therefore goes on counting as a subpath after its type changes.
    int first = pdf_append_vertex(path, x, y, starts_subpath(vt) ? pdf_vt_move : vt);
    bool marked_prev = false;
    if (starts_subpath(vt) && path->nvertices > 1)
    {
        pdf_vertex *pvx = pdf_get_vertex(path, prev);
        // A move followed directly by another subpath start has no segments and is flagged.
        // marked_prev remembers that this call did it, so that add_svgpath can undo it. Two
        // circles in a row flag the centre move of the first.
        if (pvx->type == pdf_vt_move && (pvx->flags & PDF_VERTEX_EMPTYMOVE) == 0)
        {
            pvx->flags |= PDF_VERTEX_EMPTYMOVE;
            marked_prev = true;
        }
    }
    pdf_vertex *v = pdf_get_vertex(path, first);
    v->flags |= flags;
    if (r != nullptr && vt != pdf_vt_origin)
    {
        char **values = nullptr;
        if (pdc_get_optvalues("name", r, nullptr, &values))
            v->name = pdc_strdup(pdc, values[0]);
    }
    if (r != nullptr && starts_subpath(vt) && (pdc_has_marked_option(r) || vt == pdf_vt_rect))
    {
        v->gs = pdf_new_pathgstate(p);
        // The close of a rect is set before the options are parsed, and the path's flags are
        // derived only afterwards, so they reflect the final state.
        if (vt == pdf_vt_rect)
            v->gs->close = 1;
        pdf_parse_pathgstate_optlist(p, v->gs, r);
        if (v->gs->close == 1)
            path->closeflag = 1;
        if (v->gs->round > 0)
            path->roundflag = 1;
    }
    else if (vt == pdf_vt_rect)
    {
        v->gs = pdf_new_pathgstate(p);
        v->gs->close = 1;
        path->closeflag = 1;
    }
    if (r != nullptr)
        pdc_cleanup_optionlist(pdc, r);

    if (flags & PDF_VERTEX_POLAR)
    {
        // In polar form x is the distance and y the angle: x 10 and y 90 give about (0,10). This
        // happens before the base point is added, so polar and relative can be combined.
        double angle = (flags & PDF_VERTEX_RADIANS) ? y : y * PDC_DEG2RAD;
        v->x = x * cos(angle);
        v->y = x * sin(angle);
    }
    if (vt == pdf_vt_origin)
    {
        // The vertex served only to work out the position and is removed again. The vertex count
        // is therefore unchanged, and an empty path still gets its initial move, now at the new
        // origin. Points already stored do not shift.
        if (flags & PDF_VERTEX_RELATIVE)
        {
            path->origin.x += v->x;
            path->origin.y += v->y;
        }
        else
        {
            path->origin.x = v->x;
            path->origin.y = v->y;
        }
        pdf_remove_last_vertex(path);
        return handle;
    }
    // With origin (100,100) and last point (150,100), the input (10,0) becomes (160,100) when
    // relative and (110,100) otherwise.
    const pdc_vector &base = (flags & PDF_VERTEX_RELATIVE) ? path->lastpoint : path->origin;
    v->x += base.x;
    v->y += base.y;
    // Control points do not become the last point, so both controls and the end of a relative
    // curve are measured from the same point. For a shape or added path the last point is the
    // position given here, not the end of the outline.
    if (vt != pdf_vt_control)
    {
        path->lastpoint.x = v->x;
        path->lastpoint.y = v->y;
    }

    if (vt == pdf_vt_elliptical)
        elliptical_point(path, prev, first, &pv);
    else if (vt == pdf_vt_rect || vt == pdf_vt_circle || vt == pdf_vt_ellipse)
        shape_point(path, first, vt, &pv);
    else if (vt == pdf_vt_addpath && svgpath != nullptr)
        add_svgpath(path, prev, marked_prev, svgpath, pv.rectify);
    else if (vt == pdf_vt_pathref && ref != -1)
    {
        pdf_path *target = pdc_hvtr_at<pdf_path>(p->paths, ref);
        // The target's flags are passed on so that closing or rounding inside a referenced path
        // shows on this path too.
        if (target->closeflag)
            path->closeflag = 1;
        if (target->roundflag)
            path->roundflag = 1;
        // Has to be set together with the type, since reaches and pdf_path_is_referenced skip
        // paths without it.
        path->refflag = 1;
        v->type = -ref;
    }
    // SVG data may have produced nothing, and then there is no vertex at this index to log.
    if (first < path->nvertices)
        pdf_log_path_vertices(path, first);
    return handle;
}
