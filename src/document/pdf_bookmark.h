// Bookmarks: the document outline, built while bookmarks are created (placed among their
// siblings by page order unless a position is given) and written at the end.
#ifndef VELLOX_PDF_BOOKMARK_H
#define VELLOX_PDF_BOOKMARK_H

#include "api/pdf_api.h"

struct pdf_dest;

// Creates a bookmark from `len` bytes of `text` (0: its measured length) and an option
// list. Returns its handle (1 and up), or 0 when the text converts to nothing. Raises
// 1100, 1117, 1118, 1410, 1414, 1439 and the destination errors.
int pdf__create_bookmark(PDF *p, const char *text, int len, const char *optlist);
// The legacy form: parent handle, open flag, and the "bookmarkdest" template.
int pdf__add_bookmark(PDF *p, const char *text, int len, int parent, int open);

// Replaces the template destination of the legacy calls (parameter "bookmarkdest",
// parsed as a bookmark destination). Raises the destination errors.
void pdf_set_bookmarkdest(PDF *p, const char *optlist);

// Stores a structure element's object id in bookmark `bookmark` (0: nothing). Raises
// 1118 for a bad handle.
void pdf_set_bookmark_item(PDF *p, int bookmark, int seid);

// Module hooks: write the outline, its catalog entry, free it.
void pdf_write_outlines(PDF *p);
void pdf_outlines_catalog(PDF *p);
void pdf_cleanup_outlines(PDF *p);

#endif
