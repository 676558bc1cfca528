// Fitting options: the keywords and the option rows of placing an object into a box, written
// once for the option tables of every placement (text lines, textflows, images, templates,
// imported pages, graphics, path objects, tables, reference XObjects and appearances). Only
// constants: any folder that places something may include it.
#ifndef VELLOX_PDF_FITOPT_H
#define VELLOX_PDF_FITOPT_H

#include "core/pdc_keyword.h"
#include "options/pdc_optlist.h"

constexpr pdc_keyword_entry pdf_fitmethod_keylist[] = {
    {"nofit", 0}, {"clip", 1}, {"auto", 5}, {"slice", 2}, {"meet", 3}, {"entire", 4},
    {nullptr, 0}};
constexpr pdc_keyword_entry pdf_orientate_keylist[] = {
    {"north", 0}, {"west", 90}, {"south", 180}, {"east", 270}, {nullptr, 0}};
// The position keywords of a placement; text lines and the paths they run on also take "auto".
constexpr pdc_keyword_entry pdf_position_keylist[] = {
    {"left", PDF_POS_LEFT}, {"bottom", PDF_POS_BOTTOM}, {"center", 50},
    {"right", PDF_POS_RIGHT}, {"top", PDF_POS_TOP}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_textline_position_keylist[] = {
    {"left", PDF_POS_LEFT}, {"bottom", PDF_POS_BOTTOM}, {"center", 50},
    {"right", PDF_POS_RIGHT}, {"top", PDF_POS_TOP}, {"auto", PDF_POS_AUTO}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_subpaths_keylist[] = {{"all", 0}, {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_fitmethod_keylist) && pdc_keytable_ok(pdf_orientate_keylist) &&
              pdc_keytable_ok(pdf_position_keylist) &&
              pdc_keytable_ok(pdf_textline_position_keylist) &&
              pdc_keytable_ok(pdf_subpaths_keylist));

// The fitting rows that the placements of text lines, textflows, images, templates, imported
// pages and graphics take alike, in the order of their tables. The tables keep their other
// rows where they stand, for the option reference and the option-list traces list rows in
// table order: blind and the box size are not taken by every placement, showborder stands
// elsewhere in the graphics' table, and the fit method (fewer for textflows), the position
// ("auto" for text lines) and the matchbox (split at separators for images and graphics)
// differ from call to call.
#define PDF_FIT_OPTION_ROWS                                                                        \
    {"rotate", pdc_scalarlist, 0, 1, 1, -1e18, 1e18, nullptr, 0},                                  \
        {"orientate", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_orientate_keylist, 0}

// The rows of placing a path object, for drawing and querying it and for text on a path or a
// wrap shape, in table order: those before the position and those after it. The position row
// between them is each table's own (text takes "auto").
#define PDF_PATH_PLACEMENT_OPTION_ROWS                                                             \
    {"close", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                                     \
        {"round", pdc_scalarlist, 0, 1, 1, -1e18, 1e18, nullptr, 0},                               \
        {"subpaths", pdc_integerlist, 0, 1, 65535, 0.0, 65535.0, pdf_subpaths_keylist, 0},         \
        {"boundingbox", pdc_scalarlist, 0, 4, 4, -1e18, 1e18, nullptr, 0},                         \
        {"bboxexpand", pdc_scalarlist, 0, 1, 2, -1e18, 1e18, nullptr, 0},                          \
        {"fitmethod", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_fitmethod_keylist, 0},               \
        {"attachmentpoint", pdc_stringlist, 0, 1, 1, 0.0, 127.0, nullptr, 0},                      \
        {"boxsize", pdc_scalarlist, 0, 2, 2, 0.0, 1e18, nullptr, 0}
#define PDF_PATH_TRANSFORM_OPTION_ROWS                                                             \
    {"align", pdc_scalarlist, 0, 2, 2, -1e18, 1e18, nullptr, 0},                                   \
        {"orientate", pdc_scalarlist, 0, 1, 1, -1e18, 1e18, pdf_orientate_keylist, 0},             \
        {"scale", pdc_scalarlist, PDC_OPTF_NONZERO, 1, 2, -1e18, 1e18, nullptr, 0},                \
        {"mirroring", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                             \
        {"transform", pdc_scalarlist, 0, 6, 6, -1e18, 1e18, nullptr, 0},                           \
        {"showborder", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0}

#endif
