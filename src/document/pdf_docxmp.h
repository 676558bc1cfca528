// The document's XMP metadata: the packet made when the document begins (from the metadata
// option or automatically), updated at its end, fed with the document information and the
// standards' identification, and written as the catalog's /Metadata.
#ifndef VELLOX_PDF_DOCXMP_H
#define VELLOX_PDF_DOCXMP_H

#include "api/pdf_api.h"

struct pdc_xmp;

// Keeps the metadata option list (UTF-8) of begin or end for the metadata step. Raises 1000.
void pdf_set_doc_metadata_option(PDF *p, const char *optlist);
// The metadata step of begin and end: the packet from a kept option list, else with
// autoxmp an automatic packet when none exists. Raises the metadata errors.
void pdf_doc_metadata_begin(PDF *p);
void pdf_doc_metadata_end(PDF *p);
// The document's packet, null without one.
pdc_xmp *pdf_get_doc_xmp(PDF *p);
// True when the document information or the packet carries a title.
pdc_bool pdf_doc_has_title(PDF *p);

// Hands the information entries just written (with their date, `moddate` when /ModDate
// was written) and the identification of the claimed standards to the packet, and
// serialises it. Nothing without a packet or with autoxmp off. Raises the XMP errors.
void pdf_doc_xmp_add_info(PDF *p, const char *date, int moddate);

// Module hooks: the metadata stream, its catalog entry, the release of the packet.
void pdf_write_doc_metadata(PDF *p);
void pdf_doc_metadata_catalog(PDF *p);
void pdf_cleanup_doc_metadata(PDF *p);

#endif
