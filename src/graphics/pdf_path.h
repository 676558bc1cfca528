// Path objects: reusable vector shapes held by the library object, built point by point,
// placed, drawn, measured and deleted by handle. They outlive documents.
#ifndef VELLOX_PDF_PATH_H
#define VELLOX_PDF_PATH_H

#include <type_traits>

#include "api/pdf_lib.h"
#include "color/pdf_color.h"
#include "core/pdc_geom.h"
#include "core/pdc_vector.h"

struct pdc_option_result;

// Vertex types; 0 and below are references to the path with the negated handle.
enum pdf_vertextype
{
    pdf_vt_origin = 1,
    pdf_vt_move = 2,
    pdf_vt_line = 3,
    pdf_vt_control = 4,
    pdf_vt_curve = 5,
    pdf_vt_circular = 6,
    pdf_vt_elliptical = 7,
    pdf_vt_rect = 8,
    pdf_vt_circle = 9,
    pdf_vt_ellipse = 10,
    pdf_vt_addpath = 11,
    pdf_vt_pathref = 12
};

#define PDF_VERTEX_RELATIVE 0x1
#define PDF_VERTEX_RADIANS 0x2
#define PDF_VERTEX_POLAR 0x4
#define PDF_VERTEX_BORROWED 0x200  // name and drawing state belong to another vertex
#define PDF_VERTEX_EMPTYMOVE 0x400 // a move followed directly by another move

// Reference chains deeper than this, or expanding to more vertices, are refused.
#define PDF_MAX_PATHREF_DEPTH 32
#define PDF_MAX_PATH_VERTICES 1000000
// Points of one flattened subpath.
#define PDF_MAX_POLYLINE_POINTS (static_cast<size_t>(1) << 22)

#define PDF_MAX_PATH_DASH 12

// Drawing state of a subpath or of a whole draw call; -1 (or colour type 0) = not given.
struct pdf_pathgstate
{
    int fill;
    int stroke;
    int close;
    double round;
    int sweep;
    pdf_coloropt fillcolor;
    int fillrule;
    pdf_coloropt strokecolor;
    double linewidth;
    int linecap;
    int linejoin;
    double dasharray[PDF_MAX_PATH_DASH];
    int dashcount;
    double dashphase;
    double miterlimit;
    double flatness;
    int gstate;
};
static_assert(std::is_trivially_destructible_v<pdf_pathgstate>);

struct pdf_vertex
{
    double x, y;
    int type;
    unsigned int flags;
    char *name;         // owned unless PDF_VERTEX_BORROWED
    pdf_pathgstate *gs; // owned unless PDF_VERTEX_BORROWED; only on moves
};
static_assert(std::is_trivially_destructible_v<pdf_vertex>);

// Placement options of one draw or info operation (caller's stack).
struct pdf_path_options
{
    char name[128];
    char attachment[128];
    int hasname;
    int hasattachment;
    int clip;
    int cliprule;
    int showborder;
    int boxgiven;
    int subset;
    int boxfit;
    int fitmethod;
    pdc_vector refpoint;
    pdc_vector scale;
    pdc_vector boxsize;
    pdc_vector position;
    pdc_vector align;
    double orientate;
    int mirroring;
    pdc_matrix transform;
    double mirrorshift;
    pdc_vector bboxexpand;
    pdc_rectangle boundingbox;
    pdc_rectangle box;
    int computebox;
    int bboxgiven;
    double boxwidth, boxheight;
    pdc_vector fitscale;
};
static_assert(std::is_trivially_destructible_v<pdf_path_options>);

struct pdf_path
{
    PDF *p;
    int handle; // -1 for client paths; a temporary expanded copy holds its own handle
    pdf_path_options *opts;
    pdc_vtr *vertices;
    int nsubpaths;
    int nvertices;
    int internal;
    int closeflag;
    int roundflag;
    int refflag;
    pdc_vtr *saved;
    int saved_nsubpaths;
    int saved_nvertices;
    pdc_matrix matrix;
    double lscale;
    pdf_pathgstate *gs;
    pdc_bvtr *subsel;
    pdc_vector attach;
    pdc_vector origin;
    pdc_vector lastpoint;
};
static_assert(std::is_trivially_destructible_v<pdf_path>);

// ---- handle life cycle ------------------------------------------------------------------

// A new empty path; returns its handle. Raises 1000.
int pdf_new_path(PDF *p);
// The path record of a handle in use (borrowed). Raises 1118.
pdf_path *pdf_get_path(PDF *p, int handle);
// Whether the handle names a path in use. Does not raise.
int pdf_path_exists(PDF *p, int handle);
// Whether some other path refers to path `handle`. Does not raise.
int pdf_path_is_referenced(PDF *p, int handle);
// Frees the path and its handle. Raises 1922 for a handle not in use.
void pdf_release_path(PDF *p, int handle);
// Frees every path; called when the library object is deleted. Does not raise.
void pdf_cleanup_paths(PDF *p);

// ---- vertices ------------------------------------------------------------------------------

// Appends a vertex; returns its index. Raises 1000.
int pdf_append_vertex(pdf_path *path, double x, double y, int type);
pdf_vertex *pdf_push_vertex(pdf_path *path, double x, double y, int type);
// Vertex i of the current list (borrowed). Raises 1922.
pdf_vertex *pdf_get_vertex(pdf_path *path, int i);
// Removes the last vertex, keeping the counts in step. Raises 1928 on an empty path.
void pdf_remove_last_vertex(pdf_path *path);
// Appends a vertex to the path of a handle. Raises 1118, 1000.
void pdf_add_path_vertex(PDF *p, int handle, double x, double y, int type);
// A drawing state with every field not given (owned by the caller, pdc_free). Raises 1000.
pdf_pathgstate *pdf_new_pathgstate(PDF *p);
// Gives vertex i a drawing state that closes its subpath. Raises 1118, 1922, 1000.
void pdf_attach_vertex_gstate(PDF *p, int handle, int i);
// Counts of the path of a handle, 0 for a handle not in use. Do not raise.
int pdf_get_path_vertex_count(PDF *p, int handle);
int pdf_get_path_subpath_count(PDF *p, int handle);
void pdf_mark_path_internal(PDF *p, int handle, int mark);
// A new path marked as made by a query: a move to corner 0 and lines to corners 1 to 3 (the
// order of pdc_rect2polyline). Returns its handle. Raises 1000.
int pdf_new_query_quad_path(PDF *p, const pdc_vector corners[4]);
void pdf_transform_path_vertex(PDF *p, const pdc_matrix *M, int handle, int i);
// Bounding box of the path placed at (0, 0) without options. Raises 1118 and the
// placement errors.
void pdf_get_path_bbox(PDF *p, int handle, pdc_rectangle *box);

// Dumps for the logging class "graphics" at level 3; nothing is written below it.
void pdf_log_path_vertices(pdf_path *path, int i);
void pdf_log_pathgstate(PDF *p, const pdf_pathgstate *gs);

// ---- placing ---------------------------------------------------------------------------------

#define PDF_FITPATH_DRAW 0x2
#define PDF_FITPATH_INFO 0x4
#define PDF_FITPATH_NAME 0x400
#define PDF_FITPATH_BOX 0x800

// Reads the drawing options of a parse result into *gs. Raises the colour option errors.
void pdf_parse_pathgstate_optlist(PDF *p, pdf_pathgstate *gs, pdc_option_result *r);
// Places the path (or a temporary expanded copy) for one operation and returns the record
// to use. Raises 1118, 1434, 2208, 1428 and option errors; the caller ends the operation
// with pdf_cleanup_path_drawing and pdf_release_path_copy also after an error.
pdf_path *pdf_fit_path(PDF *p, int handle, double x, double y, pdc_option_result *r,
                       pdf_path_options *opts, int flags, pdf_path *volatile *placed);
// Ends an operation: restores the client's vertex list, frees the per-operation state.
// Does not raise.
void pdf_cleanup_path_drawing(pdf_path *path);
// Releases a temporary expanded copy (null and client paths do nothing). Does not raise.
void pdf_release_path_copy(pdf_path *path);

// ---- flattening -----------------------------------------------------------------------------

// One polyline per subpath of the placed path into list (temporary memory of the call), and
// their bounding box into box when it is not null; returns the number of polylines. Raises 2207 beyond 1024 subpaths, 1000.
int pdf_path2polylines(pdf_path *path, pdc_polyline **list, pdc_rectangle *box, double flatness);

// Parses a draw option list only to raise its errors now. Raises option errors.
void pdf_check_drawpath_optlist(PDF *p, const char *optlist);
// Draws the selected sides (bit i: corner i to corner i + 1, from the lower left
// counterclockwise) of a matchbox rectangle as a temporary path with the caller's options;
// mark 1 keeps the path upright in top-down coordinates. Raises the draw errors.
void pdf_draw_mbox_path(PDF *p, const pdc_rectangle *rect, int sides, int mark,
                        const char *optlist);

// ---- entries -------------------------------------------------------------------------------

int pdf__add_path_point(PDF *p, int path, double x, double y, const char *type,
                        const char *optlist);
void pdf__draw_path(PDF *p, int path, double x, double y, const char *optlist);
double pdf__info_path(PDF *p, int path, const char *keyword, const char *optlist);
void pdf__delete_path(PDF *p, int path);

#endif
