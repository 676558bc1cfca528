// Client texts of the navigation calls (bookmark titles, destination names, document
// information) in the internal UTF-8 form, and their writing as PDF text strings.
#ifndef VELLOX_PDF_NAVTEXT_H
#define VELLOX_PDF_NAVTEXT_H

#include "api/pdf_api.h"

struct pdc_option_result;

// `len` bytes of `text` (0: its length as the core measures it) converted by the
// options "hypertextencoding" and "hypertextformat" of `r`, or by the global hypertext
// settings when `r` is null or lacks them. New heap text owned by the caller, its length
// in *outlen; null when nothing results. Raises the conversion and setting errors.
char *pdf_nav_convert_text(PDF *p, const char *text, int len, pdc_option_result *r, int *outlen);

// The first string of the text option `name` of `r`, converted by the same settings and
// handed to the caller; null when the option is absent. Raises the conversion errors.
char *pdf_nav_get_opt_text(PDF *p, const char *name, pdc_option_result *r);

// Writes a UTF-8 text as a PDF text string. Raises the output's errors.
void pdf_nav_put_text(PDF *p, const char *text);

#endif
