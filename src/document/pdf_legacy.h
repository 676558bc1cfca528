// The legacy parameters that act on the document record and the open page: flush mode,
// PDF version, PDF/X level, passwords and permissions, viewer preferences, transitions,
// compression, page sizes and boxes. They reach this file through the parameter rows the
// document part registers (api/pdf_hooks.h).
#ifndef VELLOX_PDF_LEGACY_H
#define VELLOX_PDF_LEGACY_H

#include "api/pdf_api.h"

// The keys that act on documents and pages. Each returns 1 when it took the row, 0 to leave
// it to the parameter actions of the API layer. Raise the errors of the document actions.
int pdf_set_document_parameter(PDF *p, const char *key, int row, const char *value);
int pdf_set_document_value(PDF *p, const char *key, int row, double value);
int pdf_get_document_value(PDF *p, int row, double *value);

// Gives the pages of a document that begins the transition and duration that the
// parameters set before it. Raises 2152 for a transition beyond the document's version.
void pdf_init_legacy_page_defaults(PDF *p);

#endif
