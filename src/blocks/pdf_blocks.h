// Blocks: named rectangles with properties that a page carries in /PieceInfo/Vellox/Private/
// Blocks. The fills of imported pages' Blocks are API entries of their own; what the floors
// below reach of Blocks, through the services they own and the top floor fills with these
// functions (top/pdf_reg_blocks.cpp), is declared here: the Blocks of generated pages for the
// document, those of source pages for the import, and those named like textflow variables.
#ifndef VELLOX_PDF_BLOCKS_H
#define VELLOX_PDF_BLOCKS_H

#include "api/pdf_lib.h"
#include "pdfread/pdp_reader.h"

// The Block format version written, and the highest one read (its integer part).
#define PDF_BLOCK_VERSION 10

struct pdf_block_index;
struct pdf_block_page;
struct pdf_page_blocks;

// ---- Blocks of generated pages (pdf_blockwrite.cpp) ---------------------------------------

// The Blocks dictionary of a page (option "blocks"): checks a client's handle (3920, 3922
// and the Block checks 3932-3936), writes it when the page ends (merged with the Blocks
// copied from source pages: 3217 for a name in both), and writes the page's piece-info
// entries that refer to it. Raise those errors and the output's.
void pdf_check_page_blocks(PDF *p, int handle);
void pdf_write_page_blocks_object(PDF *p, pdf_page_blocks *pg);
void pdf_write_page_blocks(PDF *p, const pdf_page_blocks *pg);

// ---- Blocks of source pages (pdf_block.cpp, pdf_blockimport.cpp) --------------------------

// A new empty index of a page's Blocks. Raises 1000.
pdf_block_index *pdf_block_index_new(PDF *p);
// Null does nothing. Does not raise.
void pdf_block_index_free(PDF *p, pdf_block_index *ix);

// 1 when the source page `pageobj` has a Blocks dictionary, else 0; a damaged one counts as
// none here (the fill reports it). Raises only 1000.
int pdf_page_has_blocks(PDF *p, wex_context *ctx, int pageobj);

// 1 when the page's Block format version is a number whose integer part is at most
// PDF_BLOCK_VERSION, else 0 with 2280 or 2260 recorded. For the import of Blocks with a page.
// Raises the reader's errors.
int pdf_check_block_version(PDF *p, wex_context *ctx, int pageobj, int pagenum);

// Copies every Block of source page object `pageobj` (page number `pagenum`, for messages)
// onto the current page. 1, or -1 with the error recorded (3216 for a name the page holds
// already, then nothing is copied; the reader's errors). Raises only 1000.
int pdf_import_page_blocks(PDF *p, wex_context *ctx, int pageobj, int pagenum);

// Copies Block `name` (a literal key of the page's Blocks, also found with a UTF-8 byte
// order mark in front) onto the current page under `outname` (null: the Block's name).
// 1, or -1 with 3214, 3216 or the reader's errors recorded. Raises only 1000.
int pdf_import_page_block(PDF *p, wex_context *ctx, int pageobj, int pagenum, const char *name,
                          const char *outname);

// ---- Blocks named like textflow variables (pdf_blockfill.cpp, pdf_blockapi.cpp) -----------

// The kind of Block `name` of the page for a textflow variable (PDF_TFVAR_*, whatever its
// status), 0 when the page has no Block of that name, -1 with the error recorded (the page
// not placed, a damaged Block). Raises only 1000.
int pdf_get_block_type(PDF *p, const pdf_block_page *pg, const char *name);

// The text Block named like a variable: its formatting goes before the variable's own list
// *own (of the kind the Block is: textflow or text line, in temporary memory), and its
// default text replaces the variable's *utf8 and *len where it applies. Nothing for a Block
// whose status is ignore. Raises the Block's error.
void pdf_take_variable_textblock(PDF *p, const pdf_block_page *pg, const char *name,
                                 const char **own, char **utf8, int *len);

// The image or PDF Block (`pdfpage` set) named like a variable: its fitting options go before
// the variable's own list *own, and its default file is loaded where it applies, its handle
// put into *content and *loaded set (the variable owns it; a page owns the document opened
// for it). Nothing for a Block whose status is ignore. Raises the Block's error.
void pdf_take_variable_xobjblock(PDF *p, const pdf_block_page *pg, const char *name, int pdfpage,
                                 const char **own, int *content, int *loaded);

#endif
