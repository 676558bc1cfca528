// The graphics part as other subsystems see it: the graphics state of every save level of a
// content stream, save and restore, transformations, line styles, paths and their painting,
// arcs and ellipses, extended graphics states and the transform option.
#ifndef VELLOX_PDF_GSTATE_H
#define VELLOX_PDF_GSTATE_H

#include "core/pdc_core.h"
#include "core/pdc_keyword.h"
#include "document/pdf_document.h"

// Keyword lists of the option tables here and in other subsystems, one copy per file: the
// tables' compile-time checks need their addresses as constants.
constexpr pdc_keyword_entry pdf_fillrule_keylist[] = {
    {"default", -1}, {"winding", 0}, {"evenodd", 1}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_linecap_keylist[] = {
    {"butt", 0}, {"round", 1}, {"projecting", 2}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_linejoin_keylist[] = {
    {"miter", 0}, {"round", 1}, {"bevel", 2}, {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_fillrule_keylist) && pdc_keytable_ok(pdf_linecap_keylist) &&
              pdc_keytable_ok(pdf_linejoin_keylist));

// ---- graphics state, save levels and transformations ------------------------------------------

// Sets the graphics state of the content state's current level to its initial values and
// the content state's clip rule to -1, its fill rule to 0. Does not raise.
void pdf_init_gstate(PDF *p, pdf_ppt *ppt);

// "q" and "Q" with the level copies. Raise 2204, 2202 and the output's errors.
void pdf__save(PDF *p);
void pdf__restore(PDF *p);
// 1 when a save (restore) is allowed; else 2204 (2202) is stored as pending error and 0
// returned for the caller to raise. Do not raise.
int pdf_check_save_level(PDF *p);
int pdf_check_restore_level(PDF *p);

// The transformation calls. Raise 1101, 1108, 1111, 1113, 1114, 1914 and the output's errors.
void pdf__translate(PDF *p, double tx, double ty);
void pdf__scale(PDF *p, double sx, double sy);
void pdf__rotate(PDF *p, double phi);
void pdf__skew(PDF *p, double alpha, double beta);
void pdf__align(PDF *p, double dx, double dy);
void pdf__concat(PDF *p, double a, double b, double c, double d, double e, double f);
void pdf__setmatrix(PDF *p, double a, double b, double c, double d, double e, double f);
// Multiplies M into the current matrix and writes "cm"; nothing for a near-identity M.
// Raises 1114 (nothing written) and the output's errors.
void pdf_concat_raw(PDF *p, const pdc_matrix *M);
// As pdf_concat_raw with every decimal a number takes, for factors whose products must come
// out whole (the strips of an image meet where one ends and the next begins).
void pdf_concat_fine(PDF *p, const pdc_matrix *M);
// What pdf_concat_raw would refuse M for, raised without writing anything: 1114, 1905 to
// 1907.
void pdf_check_matrix(PDF *p, const pdc_matrix *M);
// Makes M the absolute matrix of the content. Raises as pdf_concat_raw and 1914.
void pdf_set_ctm(PDF *p, const pdc_matrix *M);
// The flip matrix of a top-down content of the given height; nothing for y up.
void pdf_set_topdown_matrix(PDF *p, double height);

// Back to the defaults; `invalidate` forces the line-style operators out first.
void pdf__initgraphics(PDF *p, int invalidate);
// Default colour (where the content can carry colour) and default line style. Raises the
// output's errors.
void pdf_reset_gstate(PDF *p);
// Makes the line-style setters write their next operators. Does not raise.
void pdf_invalidate_linestyle(PDF *p);

// One value of the current level by index (0 currentx ... 16 extended graphics state);
// 0 for other indexes. Does not raise.
double pdf_get_gstate_value(PDF *p, int index);
// The index of a get_value key of the graphics state, -1 for other keys. Does not raise.
int pdf_get_gstate_key(const char *key);
// The keyword of the content's fill (clip) rule. Do not raise.
const char *pdf_get_fillrule(PDF *p);
const char *pdf_get_cliprule(PDF *p);
// Sets the fill rule from a keyword (ASCII case ignored) or, for a null keyword, from the
// code. Raises 1206.
void pdf_set_fillrule(PDF *p, const char *keyword, int code);
void pdf_set_cliprule(PDF *p, const char *keyword, int code);
// The extended-graphics-state handle of the current level, -1 none. Does not raise.
int pdf_get_current_extgstate(PDF *p);

// ---- line style -------------------------------------------------------------------------------

// Raise 1106, 1107, 1109, 1111, 1113, the option errors and the output's errors.
void pdf__setlinewidth(PDF *p, double width);
void pdf__setlinecap(PDF *p, int cap);
void pdf__setlinejoin(PDF *p, int join);
void pdf__setmiterlimit(PDF *p, double miter);
void pdf__setflat(PDF *p, double flatness);
void pdf__setdash(PDF *p, double b, double w);
void pdf__setdashpattern(PDF *p, const char *optlist);
void pdf__set_graphics_option(PDF *p, const char *optlist);
// Fewer than two values: solid line. Raises the output's errors.
void pdf_set_dasharray(PDF *p, const double *values, int count, double phase);

// ---- paths --------------------------------------------------------------------------------------

// Enters (leaves) the path scope. Raise 1000 and the output's errors.
void pdf_begin_path(PDF *p);
void pdf_end_path(PDF *p);
// Coordinates tested with 1111 and 1113.
void pdf__moveto(PDF *p, double x, double y);
void pdf__rmoveto(PDF *p, double dx, double dy);
void pdf__lineto(PDF *p, double x, double y);
void pdf__rlineto(PDF *p, double dx, double dy);
void pdf__curveto(PDF *p, double x1, double y1, double x2, double y2, double x3, double y3);
void pdf__rcurveto(PDF *p, double x1, double y1, double x2, double y2, double x3, double y3);
void pdf__rect(PDF *p, double x, double y, double width, double height);
void pdf__closepath(PDF *p);
void pdf__endpath(PDF *p);
void pdf__stroke(PDF *p);
void pdf__closepath_stroke(PDF *p);
void pdf__fill(PDF *p);
void pdf__fill_stroke(PDF *p);
void pdf__closepath_fill_stroke(PDF *p);
void pdf__clip(PDF *p);
// "W n" for rule 0, "W* n" for 1; leaves the path scope.
void pdf_write_clip_operator(PDF *p, int rule);

// ---- arcs and ellipses ---------------------------------------------------------------------------

void pdf__arc(PDF *p, double x, double y, double r, double alpha, double beta);
void pdf__arcn(PDF *p, double x, double y, double r, double alpha, double beta);
void pdf__circular_arc(PDF *p, double x1, double y1, double x2, double y2);
void pdf__circle(PDF *p, double x, double y, double r);
void pdf__ellipse(PDF *p, double x, double y, double rx, double ry);
// Raises 1917 and the option errors; warns 1919 and draws nothing at the current point.
void pdf__elliptical_arc(PDF *p, double x, double y, double rx, double ry, const char *optlist);
// Angles in degrees; direction > 0 counter-clockwise.
void pdf_draw_arc(PDF *p, double x, double y, double r, double alpha, double beta,
                  double direction);
// Optional matrix (null: none); xrotate in radians.
void pdf_draw_elliptical_arc(PDF *p, const pdc_matrix *M, const pdc_vector *start,
                             const pdc_vector *end, double rx, double ry, double xrotate,
                             int largearc, int clockwise, int rectify);
void pdf_draw_ellipse(PDF *p, const pdc_matrix *M, double x, double y, double rx, double ry);
// Strokes the sides selected by bits 0 bottom, 1 right, 2 top, 3 left; nothing for none.
void pdf_draw_rect_sides(PDF *p, const pdc_rectangle *rect, int mask);
// Stroke and clip of a rectangle; in tagged documents inside a Layout artifact given the
// rectangle as its BBox. Raise the item errors.
void pdf_draw_border_rect(PDF *p, double x, double y, double width, double height);
void pdf_clip_rect(PDF *p, double x, double y, double width, double height);

// ---- extended graphics states ----------------------------------------------------------------------

// Raise 1100, the option errors, 2733, 2737, 3304, 3307, 3624, 3626, 3628, 1000; under
// errorpolicy=return every refusal but 1000 answers -1 instead.
int pdf__create_gstate(PDF *p, const char *optlist);
// Runs `check(p, args)`, the checks of a call that answers -1, which raise for what they
// refuse and write nothing. Returns 0 when they pass and -1 after a refusal under
// errorpolicy=return; 1000, and a refusal under any other policy, go on to the caller.
int pdf_run_refusable(PDF *p, void (*check)(PDF *p, void *args), void *args);
// The option table of pdf__create_gstate, for callers that check a list before they hand it
// on. Does not raise.
struct pdc_option_def;
const pdc_option_def *pdf_create_gstate_optdefs();
// Raises 1118 for a bad handle, 3309 (see below).
void pdf__set_gstate(PDF *p, int handle);
// PDF/A-2/3: raises 3309 when the state `handle` (-1 none) has overprint mode 1 and
// overprint on for a side of `fstype` (1 fill, 2 stroke, 3 both) whose colour `color` is
// ICC-based CMYK (or DeviceCMYK standing for a page's default CMYK space). Raises 1926 for
// another fstype.
void pdf_check_pdfa_overprint(PDF *p, int fstype, int handle, const struct pdf_color *color);
// 1 when the handle is an index of the list. Does not raise.
int pdf_check_extgstate_handle(PDF *p, int handle);
// Sets the used flag; returns the object id. Raises 1118.
int pdf_use_extgstate(PDF *p, int handle);
int pdf_extgstate_has_transparency(PDF *p, int handle);
// The handle of the reset state.
int pdf_get_reset_extgstate(PDF *p);
// A state with only the two opacities (clamped to 0..1), activated when asked.
int pdf_set_opacity(PDF *p, double stroke, double fill, int activate);
// Writes every state as an object (end of the document). Raises the output's errors.
void pdf_write_extgstates(PDF *p);
// The /ExtGState entry of the current content's resource dictionary; nothing when unused.
void pdf_write_extgstate_resources(PDF *p);
// The fixed text-state reset at the start of a template with a reset state.
void pdf_write_textstate_reset(PDF *p);
// Frees the list. Does not raise.
void pdf_cleanup_extgstates(PDF *p);
// The graphics part's record in the library object, made by its row (nothing when it
// exists; raises 1000) and freed at the last stage of the deletion (does not raise).
void pdf_create_graphics_state(PDF *p);
void pdf_delete_graphics_state(PDF *p);

// ---- the transform option ---------------------------------------------------------------------------

// Multiplies the operations of `strings` (name, numbers, name, numbers ...) into M in list
// order. Raises 1414, 1492, 1493 and 1494.
void pdf_parse_transform_option(PDF *p, pdc_matrix *M, char **strings, int count);

#endif
