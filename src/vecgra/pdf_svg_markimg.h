// Markers and images of the SVG renderer: marker elements become templates placed at the
// vertices of shapes, image elements place raster images and nested SVG graphics.
#ifndef VELLOX_PDF_SVG_MARKIMG_H
#define VELLOX_PDF_SVG_MARKIMG_H

#include <type_traits>

#include "vecgra/pdf_svg_ctx.h"

// "auto" as the orientation of a marker.
#define PDF_SVG_ORIENT_AUTO (-1e18)

// One marker template, made for one marker element and (in strokeWidth units) one stroke
// width, valid in the document it was made in.
struct pdf_marker
{
    int xobject; // XObject number of the template
    int handle;  // template handle
    int doc;     // the library object's document count when it was made
    const svg_e_node *node;
    double strokewidth;
    int units; // 100 strokeWidth, 119 userSpaceOnUse
    double orient; // degrees, or PDF_SVG_ORIENT_AUTO
    pdc_rectangle box;
    pdc_matrix embed;
    int inprogress; // its template is being drawn: a shape inside does not draw it again
};
static_assert(std::is_trivially_destructible_v<pdf_marker>);

// What one position of a shape draws: XObject -1 for nothing.
struct pdf_svg_markslot
{
    int xobject;
    double orient;
    pdc_matrix embed;
};

// An image an image element loaded, found again by its key in the same document.
struct pdf_svg_imagekey
{
    unsigned char key[16];
    int image;   // image handle, or the pattern handle of a checkerboard
    int xobject; // of the image when it was loaded; -1 for a checkerboard
    int doc;
};
static_assert(std::is_trivially_destructible_v<pdf_svg_imagekey>);

// ---- markers ---------------------------------------------------------------------------------

// marker, marker-start, marker-mid, marker-end (processing pass). A reference that names no
// marker element is 10012 where internal references are error conditions, else a warning.
void pdf_svg_apr_marker(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_marker_start(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_marker_mid(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
void pdf_svg_apr_marker_end(pdf_svg_context *ctx, node_pe *st, const svg_an *v);
// Element processor of marker: begins the template its content is drawn into. Raises the
// template and content errors.
void pdf_svg_epr_marker(pdf_svg_context *ctx, node_pe *st);
// The template of the shape's marker at `position` (SVG_A_MARKER_START, _MID or _END, the
// index of its property), made when missing; null when there is none or it cannot be made.
// Borrowed from the context. Raises what the marker's content raises.
pdf_marker *pdf_svg_get_marker(pdf_svg_context *ctx, node_pe *st, int position);
// Draws the markers of a shape at `points` (x, y pairs, `ndoubles` numbers; a polygon with
// `closed`) or, with null, at the vertices of the context's vertex buffer. Raises what the
// markers' content raises.
void pdf_svg_draw_markers(pdf_svg_context *ctx, const double *points, int ndoubles, int closed,
                          node_pe *st);
// Places the three slots on `n` points (vertex kinds null: a polyline, or with `closed` a
// polygon). Raises the content errors.
void pdf_svg_draw_vertex_markers(pdf_vecgra *vg, const pdc_vector *points, const int *kinds,
                                 int n, int closed, const pdf_svg_markslot slots[3]);
// Places one template at `point`, turned by `orient` degrees or, for PDF_SVG_ORIENT_AUTO,
// along the path from `prev` to `next` (either may be null). Raises the content errors.
void pdf_svg_draw_marker(pdf_vecgra *vg, int xobject, const pdc_vector *prev,
                         const pdc_vector *point, const pdc_vector *next, double orient);

// ---- images ----------------------------------------------------------------------------------

// Pre-pass and element processor of image. Report through pdf_svg_error 10010, 10012, the
// file errors and 3804 (a graphic that would include itself); raise the placement errors.
void pdf_svg_epp_image(pdf_svg_context *ctx, node_pe *st, int modes);
void pdf_svg_epr_image(pdf_svg_context *ctx, node_pe *st);
// Draws the fallback of an image that cannot be placed in the box (x, y, width, height) of
// the current user space; nothing without fallback settings. Raises the content errors.
void pdf_svg_draw_fallback_image(pdf_vecgra *vg, double x, double y, double width,
                                 double height);

// Frees what markers and images keep in the context. Does not raise.
void pdf_svg_cleanup_markimg(pdf_svg_context *ctx);

// Puts the marker properties and the marker and image elements into dispatch tables.
constexpr void pdf_svg_add_markimg_processors(pdf_svg_dispatch *d)
{
    d->aproc[SVG_A_MARKER] = pdf_svg_apr_marker;
    d->aproc[SVG_A_MARKER_END] = pdf_svg_apr_marker_end;
    d->aproc[SVG_A_MARKER_MID] = pdf_svg_apr_marker_mid;
    d->aproc[SVG_A_MARKER_START] = pdf_svg_apr_marker_start;
    d->eproc[SVG_T_IMAGE] = pdf_svg_epr_image;
    d->epproc[SVG_T_IMAGE] = pdf_svg_epp_image;
    d->eproc[SVG_T_MARKER] = pdf_svg_epr_marker;
}

#endif
