// The string-list store of the library object: arrays of owned texts freed together, and the
// ring of ten utility strings whose slot numbers clients read back with PDF_get_string.
#ifndef VELLOX_PDF_STRLIST_H
#define VELLOX_PDF_STRLIST_H

#include "api/pdf_lib.h"

// Slots of the utility-string ring.
#define PDF_UTILSTRING_SLOTS 10

// Empties the store's fields (no list, no utility ring). Does not raise.
void pdf_init_stringlists(PDF *p);

// Frees every registered list with its texts and resets the fields; after it the utility
// slots start again at 0. Runs at the end of each document and at deletion. Does not raise.
void pdf_cleanup_stringlists(PDF *p);

// Takes over an array of n owned texts and returns its index in the store, which frees it
// with pdf_cleanup_stringlists. Raises 1000 (the array is then not taken over).
int pdf_insert_stringlist(PDF *p, char **list, int n);

// Stores a text in the next utility slot (0 to 9, after 9 again 0), freeing the text that
// slot held, and returns the slot. With `copy` a copy is stored, else the store takes the
// text over. Raises 1000.
int pdf_insert_utilstring(PDF *p, const char *text, int copy);

// The text of a utility slot (owned by the store), or null when there is no ring yet, the
// slot is negative or not below the next slot number. Does not raise.
const char *pdf_get_utilstring(PDF *p, int slot);

#endif
