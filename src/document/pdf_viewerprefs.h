// Viewer preferences, the document's legacy navigation parameters and the search index.
#ifndef VELLOX_PDF_VIEWERPREFS_H
#define VELLOX_PDF_VIEWERPREFS_H

#include "api/pdf_api.h"

struct pdc_option_result;

// Parses a viewer-preference option list; with `write` set writes its entries. Returns
// 1 when it yields at least one entry. Raises 1414, 1432, 2701, 12020 and the option
// errors.
int pdf_process_viewerpreferences(PDF *p, const char *text, int write);
// Appends `text` to the document's viewer preferences (legacy parameters). Raises as
// above; a failed call leaves the stored text unchanged.
void pdf_set_viewerpreference(PDF *p, const char *text);
// Replaces them (document option "viewerpreferences").
void pdf_replace_viewerpreferences(PDF *p, const char *text);

// The legacy parameters "hidetoolbar", "hidemenubar", "hidewindowui", "fitwindow",
// "centerwindow", "displaydoctitle" (value "true" or "false"), "nonfullscreenpagemode",
// "direction", "viewarea", "viewclip", "printarea", "printclip", "openaction",
// "openmode" and "base". Returns 0 for another key. Raises 1206 and the errors above.
int pdf_set_navigation_parameter(PDF *p, const char *key, const char *value);

// The document options "destination", "destname", "viewerpreferences" and (begin only)
// "search" of a parse result. Raises their errors.
void pdf_set_navigation_options(PDF *p, pdc_option_result *r);

// The search index (begin option "search"). Raises the option errors.
void pdf_parse_search_optlist(PDF *p, const char *text);

// Module hooks: the catalog's /ViewerPreferences and /Search; free the search record.
void pdf_viewerprefs_catalog(PDF *p);
void pdf_search_catalog(PDF *p);
void pdf_cleanup_search(PDF *p);

#endif
