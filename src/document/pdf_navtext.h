// Client texts of the navigation calls (bookmark titles, destination names, document
// information) in the internal UTF-8 form, and their writing as PDF text strings.
#ifndef VELLOX_PDF_NAVTEXT_H
#define VELLOX_PDF_NAVTEXT_H

#include "api/pdf_api.h"
#include "core/pdc_keyword.h"

struct pdc_option_result;

// The values of "hypertextformat" options (one copy per file, so that option tables using
// it stay constant expressions).
constexpr pdc_keyword_entry pdf_hypertextformat_keylist[] = {
    {"auto", 1},  {"auto2", 2},   {"bytes", 3},   {"bytes2", 4}, {"utf8", 5},
    {"utf16", 7}, {"utf16be", 8}, {"utf16le", 9}, {nullptr, 0},
};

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
