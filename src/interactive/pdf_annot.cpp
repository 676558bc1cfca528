// Annotations: the record, the page's annotation list and the named annotations of the
// document.
#include "interactive/pdf_inter_priv.h"

constexpr pdc_keyword_entry pdf_annottype_pdfkeylist[] = {
    {"Text", ann_text},         {"Link", ann_link},
    {"FreeText", ann_freetext}, {"Line", ann_line},
    {"Square", ann_square},     {"Circle", ann_circle},
    {"Polygon", ann_polygon},   {"PolyLine", ann_polyline},
    {"Highlight", ann_highlight}, {"Underline", ann_underline},
    {"Squiggly", ann_squiggly}, {"StrikeOut", ann_strikeout},
    {"Stamp", ann_stamp},       {"Ink", ann_ink},
    {"FileAttachment", ann_fileattachment}, {"Popup", ann_popup},
    {"3D", ann_3d},             {"Movie", ann_movie},
    {"RichMedia", ann_richmedia}, {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_annottype_pdfkeylist));
