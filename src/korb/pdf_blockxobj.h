// Image and PDF Blocks: the fills behind PDF_fill_imageblock and PDF_fill_pdfblock, whose
// entries live with the import (which knows its pages); the import hands the PDF fill the
// operations on its own pages.
#ifndef VELLOX_PDF_BLOCKXOBJ_H
#define VELLOX_PDF_BLOCKXOBJ_H

#include "korb/pdf_block.h"

// How a fill loads, places and closes one kind of content.
struct pdf_block_content
{
    // Opens `file` (page `pagenum` of a document) with `optlist`: the handle, or -1 with the
    // error recorded; *doc receives a document opened for it (-1 none).
    int (*load)(PDF *p, const char *file, int pagenum, const char *optlist, int *doc);
    void (*place)(PDF *p, int content, double x, double y, const char *optlist);
    // Closes what load opened (either may be -1). Does not raise.
    void (*close)(PDF *p, int content, int doc);
};

// The fills (handles 0-based, -1: the default file): 1, also when the Block's status places
// nothing, or -1 on failure under errorpolicy=return. Raise 1118 for a bad content handle and
// every error from the placement of the Block on.
int pdf__fill_imageblock(PDF *p, const pdf_block_page *pg, const char *blockname, int image,
                         const char *optlist);
int pdf__fill_pdfblock(PDF *p, const pdf_block_page *pg, const char *blockname, int contents,
                       const pdf_block_content *pages, const char *optlist);
// The graphics fill: an SVG handle or the Block's default SVG file, placed in the Block's box.
int pdf__fill_graphicsblock(PDF *p, const pdf_block_page *pg, const char *blockname,
                            int graphics, const char *optlist);

// Image or PDF Block `name` (kind pdf_block_image or pdf_block_pdf) as the contents of a
// textflow variable: 1 with *list the Block's fitting options (temporary memory); when the
// Block's default file applies (the variable brings no content, *content -1, or the Block is
// static) it is loaded, its handle put into *content and *loaded set, and the variable owns
// it (a document opened for a PDF Block goes with its page, as `pages` arranges). 0 when
// the Block's status is ignore, -1 with the error recorded. Raises only 1000.
int pdf_fill_xobjblock_tfvar(PDF *p, const pdf_block_page *pg, const char *name, int kind,
                             int *content, int *loaded, const char **list,
                             const pdf_block_content *pages);

// The file a Block names as its default content, as the name to open: a virtual file, else a
// regular file below a SearchPath directory. Temporary memory. Raises 1008, 1016 and 1068.
const char *pdf_block_default_file(PDF *p, const char *name, const char *qualifier);

#endif
