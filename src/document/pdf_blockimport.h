// Block dictionaries of source pages copied onto the current output page: kept in an
// object-creation container of the page until it ends, then merged with the client's Blocks.
#ifndef VELLOX_PDF_BLOCKIMPORT_H
#define VELLOX_PDF_BLOCKIMPORT_H

#include "api/pdf_lib.h"
#include "pdfread/pdp_reader.h"

// Copies every Block of source page object `pageobj` (page number `pagenum`, for messages)
// onto the current page. 1, or -1 with the error recorded (3216 for a name the page holds
// already, then nothing is copied; the reader's errors). Raises only 1000.
int pdf_import_page_blocks(PDF *p, wex_context *ctx, int pageobj, int pagenum);

// Copies Block `name` (a literal key of the page's Blocks, also found with a UTF-8 byte
// order mark in front) onto the current page under `outname` (null: the Block's name).
// 1, or -1 with 3214, 3216 or the reader's errors recorded. Raises only 1000.
int pdf_import_page_block(PDF *p, wex_context *ctx, int pageobj, int pagenum, const char *name,
                          const char *outname);

#endif
