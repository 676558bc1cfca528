// Document information: the client's /Info entries, the keys the library keeps for itself,
// and the dictionary written at the end of the document.
#ifndef VELLOX_PDF_DOCINFO_H
#define VELLOX_PDF_DOCINFO_H

#include "api/pdf_api.h"

// The producer named in every document.
#define PDF_PRODUCER "Vellox " PDF_VERSIONSTRING

// Sets entry `key` to `len` bytes of `value` (0: its measured length), converted with the
// global hypertext settings; a set key keeps its place. Raises 1100, 1110, 1117, 1206,
// 2724, 2726, 12018; a failed call leaves the entries unchanged.
void pdf__set_info(PDF *p, const char *key, const char *value, int len);

// The value of an entry (UTF-8, owned by the entry), null when it is not set. Does not
// raise.
const char *pdf_get_info(PDF *p, const char *key);

// For the XMP mirror of /Info: the entries in writing order (*cursor null to start; 0
// after the last), and the date text the dictionary was written with ("" before).
int pdf_next_info(PDF *p, const void **cursor, const char **key, const char **value);
const char *pdf_get_info_date(PDF *p);

// The /GTS_PDFXVersion text of a PDF/X keyword code, null for none.
const char *pdf_pdfx_version_text(int pdfx);

// Module hooks: write the dictionary (its id goes to the trailer), free the entries.
void pdf_write_info(PDF *p);
void pdf_cleanup_info(PDF *p);

#endif
