// SVG path data (the "d" syntax): commands and numbers in, absolute segments out through
// callbacks. Used for path objects and by the SVG reader.
#ifndef VELLOX_SVG_PATHDATA_H
#define VELLOX_SVG_PATHDATA_H

#include "core/pdc_geom.h"

struct pdc_core;

#define SVG_E_PATH_NO_MOVETO 10100
#define SVG_E_PATH_UNKNOWN_COMMAND 10102
#define SVG_E_PATH_BAD_NUMBER 10104

// Receivers of the segments; each gets the caller's context first. Coordinates are absolute
// and shifted by the caller's point.
struct svg_pathdata_callbacks
{
    void (*closepath)(void *ctx);
    void (*curveto)(void *ctx, double x1, double y1, double x2, double y2, double x3, double y3);
    void (*beziers)(void *ctx, const pdc_bezier_set *set); // the segments of an arc
    void (*lineto)(void *ctx, double x, double y);
    void (*moveto)(void *ctx, double x, double y);
};

// Modes of the parser (bits).
#define SVG_PD_RECTIFY 1 // widen arc radii too small to join their end points
#define SVG_PD_NO_REOPEN                                                                           \
    2 // a drawing command after a close goes on from the subpath start
      // without a move of its own (the document reader's recorder);
      // path objects need the move: a close marks its subpath there

// Reads `data` in one pass (time linear in its length). The origin of the data goes to
// (x, y). An arc that cannot be constructed (radii too small without SVG_PD_RECTIFY, end point
// on the current point) is warning 1917 or 1919 and becomes a line; near-zero radii draw a line.
// Raises 10100, 10102, 10104 and what the callbacks raise.
void svg_parse_pathdata(pdc_core *pdc, double x, double y, int mode, const char *data, void *ctx,
                        const svg_pathdata_callbacks *cb);

// The first mistake of a scan that does not raise: its error number (0 for none) and, for
// 10104, the text of the number.
struct svg_pathdata_error
{
    int errnum;
    const char *at;
    int len;
};

// The same scan, with its own first mistake recorded in `*err` instead of raised; raises what
// the callbacks raise. The scan stops at the mistake, but the command it was in may have
// reached a callback with a zero for the wrong number: on a mistake the segments are to be
// dropped. Readers that lose only the path on a mistake need no try level this way.
void svg_scan_pathdata(pdc_core *pdc, double x, double y, int mode, const char *data, void *ctx,
                       const svg_pathdata_callbacks *cb, svg_pathdata_error *err);

// Raises the mistake a scan recorded.
void svg_raise_pathdata_error(pdc_core *pdc, const svg_pathdata_error *err);

#endif
