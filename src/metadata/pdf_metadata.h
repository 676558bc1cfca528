// The "metadata" option of documents, pages and the other objects that carry XMP, and the
// metadata streams written for them.
#ifndef VELLOX_PDF_METADATA_H
#define VELLOX_PDF_METADATA_H

#include "api/pdf_api.h"
#include "xmp/pdc_xmp.h"

struct pdc_option_result;

// What the metadata option asks of the document part, kept in p->metadata_document by the
// top floor: whether the document being written has a document-part tree, whose parts
// compare metadata options by their digests. Does not raise.
struct pdf_metadata_document
{
    bool (*has_parts)(PDF *p);
};

// The parsed metadata option list: `text`, or without one the "metadata" option of
// `parent`; null when there is neither. Raises the option errors.
pdc_option_result *pdf_parse_metadata_optlist(PDF *p, pdc_option_result *parent,
                                              const char *text);
// The "keepxmp" value of a parsed metadata list: 1, 0, or -1 when absent. Does not raise.
int pdf_get_metadata_keepxmp(PDF *p, pdc_option_result *r);

// pdf_update_metadata_option without state and packet: the list names an XMP file.
pdc_xmp *pdf_process_metadata_option(PDF *p, pdc_option_result *r, pdc_bool raise, int kind);
// A state of `kind` holding the packet (given, or read from the file the list names),
// `xmp` reset and reused when given. The option errors (2642, 3338, 2756) are raised
// whatever `raise` says; file and parse errors (the latter prefixed "XMP metadata: ") are
// raised with `raise`, else null is returned with the error recorded.
pdc_xmp *pdf_update_metadata_option(PDF *p, pdc_xmp *xmp, const char *packet, size_t len,
                                    pdc_option_result *r, pdc_bool raise, int kind);

// Finishes `xmp` and writes its packet (or writes `packet` uncompressed without a state) as
// a metadata stream, left unencrypted with `unencrypted` (the document's stream with
// plainmetadata). Returns the object number, -1 when there is nothing to write. Raises
// 3338 / 2756 for a compressed stream the document's standard forbids, and the output's
// errors.
int pdf_write_metadata(PDF *p, pdc_xmp *xmp, const char *packet, size_t len,
                       pdc_bool unencrypted);
// "/Metadata n 0 R" unless n is -1.
void pdf_write_metadata_ref(PDF *p, int n);

#endif
