// Documents written twice: with the begin options linearize or optimize the document goes to
// memory or a temporary file first, and its end reads it back and writes it again to the real
// destination, linearized and/or with equal objects merged.
#ifndef VELLOX_PDF_LINEARIZE_H
#define VELLOX_PDF_LINEARIZE_H

#include <stdio.h>

#include "output/pdc_output.h"

struct PDF;
struct wex_context;
struct wex_lin;

// The import part's rewriters of the first pass, a service the top floor fills (pdf_doc_services):
// the linearizer (a state made by lin_new, set up by lin_init, run by linearize, released by
// lin_delete, which does not raise) and the optimizer with its object copier (copy_output
// writes object n under a new number and queues what it refers to; copy_pending writes the
// next queued object, 0 when none is left). They raise what their owners raise.
struct pdf_second_pass
{
    wex_lin *(*lin_new)(pdc_core *pdc);
    void (*lin_init)(wex_lin *lin, wex_context *ctx, int compatibility, pdc_output *crypt,
                     FILE *tempfp, int optimize);
    void (*linearize)(wex_lin *lin, pdc_output *dest);
    void (*lin_delete)(wex_lin *lin);
    void (*optimize)(wex_context *ctx, int flags, int record_lengths);
    int (*copy_output)(pdc_output *out, wex_context *ctx, int n);
    int (*copy_pending)(pdc_output *out, wex_context *ctx);
};

// At begin, with the settings `oc` of the first pass (which it redirects to memory or to a new
// temporary file in `tempdirname`, else TMPDIR): keeps the real destination, opening a named
// file now, and a copy of `userpassword` to read the first pass back. Replaces an earlier
// state. Raises 1000 and the file errors of the destination and the temporary file.
void pdf_begin_linearization(PDF *p, pdc_outctl *oc, const char *userpassword, int inmemory,
                             const char *tempdirname);
// After the first pass's output is open: keeps its encryption data and document ID for the
// second pass. Raises 1000.
void pdf_keep_linearization_crypt(PDF *p);
// The second pass, after the first pass's output was closed. Raises the reader's, the
// optimizer's, the linearizer's and the output's errors, and 1439 without the import part's
// rewriters; nothing is left of the second pass then (a destination file it created is
// removed).
void pdf_finish_linearization(PDF *p);
// The finished file of a memory destination (its size once, 0 afterwards); null without one.
const char *pdf_linearization_result(PDF *p, long *size);
// Closes and removes the temporary files, the source and the outputs; `full` also drops the
// result and the state. Does not raise.
void pdf_cleanup_linearization(PDF *p, int full);

#endif
