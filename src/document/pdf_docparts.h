// Document parts: the DPart tree of PDF/VT and PDF 2.0 documents, built while parts are
// begun and ended around pages, and its DPartRoot.
#ifndef VELLOX_PDF_DOCPARTS_H
#define VELLOX_PDF_DOCPARTS_H

#include "api/pdf_api.h"

// Sets up the tree of the document being begun from "nodenamelist" (`count` names,
// copied) and "recordlevel" (-1 none); without either no tree exists. Raises 3604, 3606,
// 3612, 3614, 3710.
void pdf_dp_init_tree(PDF *p, int recordlevel, char **names, int count);
// pdf_dp_init_tree from the begin options "nodenamelist" and "recordlevel" of `r`.
struct pdc_option_result;
void pdf_dp_begin_document(PDF *p, pdc_option_result *r);
// Validates a node name (index 0 or more) or dictionary key (index -1). Raises 3604,
// 3612, 3618, 3620.
void pdf_dp_check_name(PDF *p, int index, const char *name);

void pdf__begin_dpart(PDF *p, const char *optlist);
void pdf__end_dpart(PDF *p, const char *optlist);

// Called by begin page before and after the page exists: raises 3730, 3732, and 3700,
// 3706, 3714; returns the part that receives the page (its /DPart), -1 without a tree.
void pdf_dp_check_begin_page(PDF *p);
// A page option that places pages by number (`optname`) is refused with a tree: the parts
// hold their pages in order. Raises 3738.
void pdf_dp_check_page_option(PDF *p, const char *optname);
int pdf_dp_register_page(PDF *p, int pageid);

// Module hooks: the DPartRoot (raises 3728 for an unfinished tree), its catalog entry, and
// the release of the tree.
// Whether the document being written has a document-part tree; whether it has a record
// level.
bool pdf_dp_has_tree(PDF *p);
bool pdf_dp_has_recordlevel(PDF *p);
// The object of the open part at the record level when parts below it are open, else -1;
// *depth gets the number of open parts, -1 without a tree.
int pdf_dp_open_record_part(PDF *p, int *depth);
void pdf_dp_write_root(PDF *p);
void pdf_dp_catalog(PDF *p);
void pdf_dp_cleanup_tree(PDF *p);

#endif
