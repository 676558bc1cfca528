// Shared inside the colour subsystem.
#ifndef VELLOX_PDF_COLOR_PRIV_H
#define VELLOX_PDF_COLOR_PRIV_H

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "color/pdf_color.h"

// Raises 2904 naming the function, the slot (-1: "(unknown)") and the type code.
void pdf_raise_unknown_cs(PDF *p, const char *fn, int slot, int type);

// Upper bound of checked colour fractions: 1 + 1.5e-5.
#define PDF_COLOR_MAX 1.000015

#endif
