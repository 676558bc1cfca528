// The trial placement of a graphic (the info keyword "fittingpossible").
#ifndef VELLOX_PDF_VGTRIAL_H
#define VELLOX_PDF_VGTRIAL_H

#include "vecgra/pdf_vecgra.h"

// 1 when a copy of the graphic can be placed with `fitopts` in a document that mirrors the
// current one, else 0 with the trial's error recorded (not raised) in the graphic's object.
// `simopts` (null for none) changes the nested object and documents: setoption,
// begindocument, beginpage, fitgraphics. Raises the errors of `simopts` and 1000 before the
// trial starts.
int pdf_simulate_vecgra(pdf_vecgra *vg, const char *simopts, const char *fitopts);

#endif
