// Documents written twice: with the begin options linearize or optimize the document goes to
// memory or a temporary file first, and its end reads it back and writes it again to the real
// destination, linearized and/or with equal objects merged.
#ifndef VELLOX_PDF_LINEARIZE_H
#define VELLOX_PDF_LINEARIZE_H

#include "output/pdc_output.h"

struct PDF;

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
// optimizer's, the linearizer's and the output's errors; nothing is left of the second pass
// then (a destination file it created is removed).
void pdf_finish_linearization(PDF *p);
// The finished file of a memory destination (its size once, 0 afterwards); null without one.
const char *pdf_linearization_result(PDF *p, long *size);
// Closes and removes the temporary files, the source and the outputs; `full` also drops the
// result and the state. Does not raise.
void pdf_cleanup_linearization(PDF *p, int full);

#endif
