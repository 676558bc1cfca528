// The legacy parameters that act on the document record and the open page: flush mode,
// PDF version, PDF/X level, passwords and permissions, viewer preferences, transitions,
// compression, page sizes and boxes. They reach this file through the parameter hooks of
// the API layer (pdf_set_document_parameter and its siblings in api/pdf_params.h).
#ifndef VELLOX_PDF_LEGACY_H
#define VELLOX_PDF_LEGACY_H

#include "api/pdf_api.h"

// Gives the pages of a document that begins the transition and duration that the
// parameters set before it. Raises 2152 for a transition beyond the document's version.
void pdf_init_legacy_page_defaults(PDF *p);

#endif
