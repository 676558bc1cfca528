// Geospatial measures as other subsystems see them: the georeference of an image, a
// template or an imported page (/Measure /Subtype/GEO), and the viewports of a page (/VP).
#ifndef VELLOX_PDF_GEOREF_H
#define VELLOX_PDF_GEOREF_H

#include "api/pdf_api.h"

struct pdf_georeference;
// A georeference record from a "georeference" option list, owned by the caller
// (pdf_delete_georeference). Raises 1428, 1442, 2216 and the option errors.
pdf_georeference *pdf_parse_georeference(PDF *p, const char *optlist);
// Writes the measure dictionary and returns its object number; -1 for null. Raises the
// output's errors.
long pdf_write_georeference(PDF *p, const pdf_georeference *geo);
// Null-safe. Does not raise.
void pdf_delete_georeference(PDF *p, pdf_georeference *geo);

// The viewports of one page.
struct pdf_viewports;
// From the values of the page option "viewports"; null for none. Raises what the
// georeference raises and the option errors.
pdf_viewports *pdf_parse_viewports(PDF *p, char **optlists, int n);
// Writes each viewport's measure and viewport object (at the end of the page).
void pdf_write_viewports(PDF *p, pdf_viewports *vp);
// "/VP[...]" for the page dictionary; nothing for null.
void pdf_write_page_viewports(PDF *p, const pdf_viewports *vp);
// Null-safe. Does not raise.
void pdf_delete_viewports(PDF *p, pdf_viewports *vp);


#endif
