// The text state and text options of a content stream; declared with the rest of the text
// output in pdf_text.h.
#ifndef VELLOX_PDF_TSTATE_H
#define VELLOX_PDF_TSTATE_H

#include "text/pdf_text.h"

#endif
