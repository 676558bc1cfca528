// The linearizer: a written document, read back as a source, rewritten as a Linearized PDF
// file (first page first, hint tables for the rest). Used by the end of a document.
#ifndef VELLOX_WEX_LINEARIZE_H
#define VELLOX_WEX_LINEARIZE_H

#include "pdfimport/wex_import.h"

struct pdc_output;
struct wex_lin;

// A new linearization state owned by the caller (wex_lin_delete, then pdc_free). Raises 1000.
wex_lin *wex_lin_new(pdc_core *pdc);
// Prepares the run over `ctx` (the written document read back): `crypt` is the output whose
// encryption data and document ID the linearized file takes (null for none), `tempfp` an open
// temporary file of the caller for the bulk of the file (null: kept in memory), `optimize` the
// optimizer's flags (0 for none). Raises what the optimizer raises.
void wex_lin_init(wex_lin *lin, wex_context *ctx, int compatibility, pdc_output *crypt,
                  FILE *tempfp, int optimize);
// Writes the linearized file: its bytes go to `dest`, an open raw output that writes them
// unchanged. Raises 4100 for a missing page, 4302 for a malformed document or a file too large
// for the fixed fields of the linearization dictionary, the reader's and the output's errors.
void wex_linearize(wex_lin *lin, pdc_output *dest);
// Releases what the state holds (not the record); a second call does nothing. Does not raise.
void wex_lin_delete(wex_lin *lin);
// The new number of source object srcnum (the copier's hook); 4302 when it has none.
long wex_lin_map_objnum(void *lin, int srcnum);

#endif
