// Optional content of imported pages: what the import calls when sources open and close and
// pages are placed, and what the writer of /OCProperties merges into the output's entries.
#ifndef VELLOX_PDF_LAYERIMPORT_H
#define VELLOX_PDF_LAYERIMPORT_H

#include "api/pdf_api.h"

struct pdf_layer_import;

// Registers a wex document that has /Root/OCProperties (1), else 0; `parentlayer` (-1 none)
// and `parenttitle` (null none) attach its /Order items. Raises 1000 and the query's errors.
int pdf_layer_import_doc_structure(PDF *p, int doc, int parentlayer, const char *parenttitle);
// After the form XObject `xobjid` of page `pagenumber` (from 1) of `doc` was written: records
// the groups its resources switch. Raises 1000 and the query's errors.
void pdf_layer_assign_page_resources(PDF *p, int doc, int pagenumber, long xobjid);
// Before a wex document is released: reads what its placed pages use. Raises as above.
void pdf_layer_import_close_doc(PDF *p, int doc);
// At library deletion. Does not raise.
void pdf_cleanup_layer_import(PDF *p);

// The writer's side, at the end of an output document.
void pdf_layer_acquire_all_definitions(PDF *p);
// Whether some imported group is used; whether a source was attached to a parent layer.
int pdf_layer_import_any_used(PDF *p);
int pdf_layer_import_parent_flag(PDF *p);
// Whether some source has used items in the array at the symbolic `path`.
int pdf_layer_import_has_items(PDF *p, const char *path);
// The used items of the arrays at `path` of every source: with `key`, the key and one array
// (only when there are items; with `bracketeach` one array per source), else appended to an
// array the caller opened.
void pdf_layer_write_import_items(PDF *p, const char *path, const char *key, int bracketeach);
// The /Order items of sources attached to output layer `layer`.
void pdf_layer_write_import_order(PDF *p, int layer);
// Ends the per-document data (last step of /OCProperties). Does not raise.
void pdf_layer_import_reset(PDF *p);

#endif
