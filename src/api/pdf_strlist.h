// The string-list store of the library object: arrays of owned texts freed together, and the
// ring of ten utility strings whose slot numbers clients read back with PDF_get_string.
#ifndef VELLOX_PDF_STRLIST_H
#define VELLOX_PDF_STRLIST_H

#include "api/pdf_lib.h"

// Empties the store's fields (no list, no utility ring). Does not raise.
void pdf_init_stringlists(PDF *p);

// Frees every registered list with its texts and resets the fields. Does not raise.
void pdf_cleanup_stringlists(PDF *p);

#endif
