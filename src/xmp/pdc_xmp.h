// XMP metadata: one XMP state per packet (document, page, template, imported page, font,
// ICC profile, image). The state builds the packet from single values and from parsed
// client or embedded packets, checks it against the predefined and the embedded PDF/A
// extension schemas, serialises it and writes it as a metadata stream.
// This is the header other subsystems include.
#ifndef VELLOX_PDC_XMP_H
#define VELLOX_PDC_XMP_H

#include "core/pdc_core.h"
#include "output/pdc_output.h"

struct pdc_xmp;

// Kinds of the object a packet belongs to.
#define PDC_XMP_SOURCE 0
#define PDC_XMP_DOCUMENT 1
#define PDC_XMP_DOCUMENT_END 2
#define PDC_XMP_IMPORTED_PAGE 3
#define PDC_XMP_PAGE 4
#define PDC_XMP_FONT 5
#define PDC_XMP_ICCPROFILE 6
#define PDC_XMP_IMAGE 7
#define PDC_XMP_TEMPLATE 8

// Origins: the rank of the source of a value; a newer value of equal or higher rank wins
// where the property allows it.
#define PDC_XMP_ORIGIN_LIBRARY 0x1u
#define PDC_XMP_ORIGIN_REFERENCE 0x10002u
#define PDC_XMP_ORIGIN_IMPORT 0x20002u
#define PDC_XMP_ORIGIN_CLIENT 0x10004u
#define PDC_XMP_ORIGIN_CLIENT_END 0x10008u
#define PDC_XMP_ORIGIN_DOCINFO 0x10010u
#define PDC_XMP_ORIGIN_DATES 0xF0010u

// Conformance word bits.
#define PDC_XMP_CONF_PDFX 0xFu
#define PDC_XMP_CONF_PDFA 0x300u
#define PDC_XMP_CONF_PDFE 0x1000u
#define PDC_XMP_CONF_PDFVT 0x10000u
#define PDC_XMP_CONF_PDFUA 0x100000u

// Read procedure of a stream source: fills at most `size` bytes, returns the bytes placed
// (0 or less at the end).
typedef int (*pdc_xmp_read_fp)(void *source, char *buffer, int size);

// ---- states ------------------------------------------------------------------------------------

// A new state owned by the caller (pdc_xmp_delete). `pdfa_part` is 1 for PDF/A-1 and
// documents without PDF/A, 2 for PDF/A-2 and -3, 3 for packets of source documents;
// `idmode` 1 generates document identifiers and dates for document packets. Raises 1000;
// a failed creation leaves nothing behind.
pdc_xmp *pdc__xmp_create_packet(pdc_core *pdc, int kind, int pdfa_part, int checklevel,
                                pdc_bool pdfa, int idmode);
pdc_xmp *pdc_xmp_create_packet(pdc_core *pdc, int kind, int pdfa_part, int checklevel,
                               pdc_bool pdfa);
pdc_xmp *pdc_xmp_create_packet_noids(pdc_core *pdc, int kind, int pdfa_part, int checklevel,
                                     pdc_bool pdfa);
// Sets kind, PDF/A part, check level and PDF/A flag again. Does not raise.
void pdc_xmp_reset_packet(pdc_xmp *xmp, int kind, int pdfa_part, int checklevel, pdc_bool pdfa);
// Releases the state and everything it owns; null does nothing.
void pdc_xmp_delete(pdc_xmp *xmp);

pdc_core *pdc_xmp_get_core(pdc_xmp *xmp);

// Adds one property value; `prefix` null makes a custom (pdfx) property outside PDF/A.
// The value is stored and written as given: text from outside is escaped first with
// pdc_xmp_escape_value. `attributes` is a text like xml:lang="x-default". Raises 1000 and
// the node errors (1708, 1710, 1726, 1756).
void pdc_xmp_add_value_to_packet(pdc_xmp *xmp, pdc_uint32 origin, const char *prefix,
                                 const char *name, const char *value, const char *attributes);

// Serialises the tree once into the packet text; `date` (PDF date text) or null for now.
// Raises the extension-schema errors of PDF/A document packets and 1000.
void pdc_xmp_finish_packet(pdc_xmp *xmp, const char *date);
// The packet text (terminated), borrowed; empty before serialisation.
const char *pdc_xmp_get_xmlpacket(pdc_xmp *xmp, size_t *len);
// A terminated copy of the packet text for the caller (pdc_free); returns its length.
// Raises 1000.
size_t pdc_xmp_copy_xmlpacket(pdc_xmp *xmp, char **text);

void pdc_xmp_set_compress(pdc_xmp *xmp, pdc_bool compress);
pdc_bool pdc_xmp_get_compress(pdc_xmp *xmp);
// 0 when both are the same state or both absent; -1 / 1 when only a / only b is absent;
// any two different states are unequal (1).
int pdc_xmp_compare_packets(pdc_xmp *a, pdc_xmp *b);

// The value text of a property (borrowed, valid until the tree changes), or null. Raise
// only the prefix errors 1726 and 1756.
const char *pdc_xmp_get_node_value(pdc_xmp *xmp, const char *local, const char *uri);
const char *pdc_xmp_get_schema_property_value(pdc_xmp *xmp, const char *key, const char *prefix);
// Whether the packet holds the property the document-information mapping gives for key and
// prefix, whichever source made it (added values and parsed packets alike). Raises only the
// prefix errors 1726 and 1756.
pdc_bool pdc_xmp_has_schema_property(pdc_xmp *xmp, const char *key, const char *prefix);

// ---- document information and dates ----------------------------------------------------------

// Raises 1750 for a character not allowed in a custom document-information key: the key
// must be an ASCII XML name without colon.
void pdc_xmp_check_infokey(pdc_core *pdc, const char *key, size_t len);
// The XMP form of a PDF date text, allocated for the caller (pdc_free); null for an
// empty text. Raises 1000.
char *pdc_xmp_convert_date(pdc_core *pdc, const char *date);
// Escapes *text in place (reallocated) for XML; `linebreaks` also escapes line feeds and
// carriage returns. True when anything changed. Raises 1000.
pdc_bool pdc_xmp_escape_value(pdc_core *pdc, char **text, pdc_bool linebreaks);

// ---- conformance -----------------------------------------------------------------------------

// Stores the conformance word and adds the extension-schema descriptions the claim
// requires in PDF/A. Raises what parsing the descriptions raises.
void pdc_xmp_set_conformance(pdc_xmp *xmp, pdc_uint32 word);
pdc_uint32 pdc_xmp_get_conformance(pdc_xmp *xmp);
// Adds the extension-schema description of pdf:Trapped, which a PDF/A-1 packet needs for the
// entry (the PDF/X description holds it already). Raises what parsing the description raises.
void pdc_xmp_describe_trapped(pdc_xmp *xmp);

// ---- packets from outside
// ------------------------------------------------------------------------

// Parses a packet text into the state under `origin`. Raises 1700 (XML syntax, nesting and
// declaration limits), the RDF and schema errors (1704 ... 1758) and 1000.
void pdc_xmp_add_packet(pdc_xmp *xmp, pdc_uint32 origin, const char *text, size_t len,
                        const char *tracename);
// The same for data read through `readproc`; returns the bytes parsed.
size_t pdc_xmp_add_packet_stream(pdc_xmp *xmp, pdc_uint32 origin, void *source,
                                 pdc_xmp_read_fp readproc, const char *tracename);
// Runs a pending PDF/A extension-schema check of a document packet now.
void pdc_xmp_check_selfcontained(pdc_xmp *xmp);

// ---- digests
// ---------------------------------------------------------------------------------------

void pdc_xmp_set_option_digest(pdc_xmp *xmp, const pdc_byte digest[16]);
// MD5 over the option digest and the packet text.
void pdc_xmp_calc_digest(pdc_xmp *xmp, pdc_byte digest[16]);
// The option digest of a metadata option list: every value that changes the output, each
// framed so that different settings never give the same bytes. Null texts count as absent.
void pdc_xmp_make_option_digest(pdc_byte digest[16], const char *filename,
                                const char *inputencoding, const char *inputformat, int keepxmp,
                                int selfcontained, int compress);

// ---- metadata streams
// ------------------------------------------------------------------------------

// The error number the caller raises for a compressed metadata stream in a document of
// this PDF/A level (0 none, 1..8) or PDF/X claim: 3338 for every PDF/A level, 2756 for
// PDF/X, 0 when compression is allowed. Does not raise.
int pdc_xmp_compressed_metadata_error(int pdfa_level, pdc_bool pdfx);

// Writes a /Type/Metadata/Subtype/XML stream; objnum 0 allocates a new number, lengthid 0
// lets the stream writer allocate the length object. Returns the object number.
int pdc_xmp_write_metadata_stream(pdc_output *out, pdc_bool unencrypted, pdc_bool compress,
                                  const char *data, size_t len, int objnum, int lengthid,
                                  pdc_off_t *length);
// Finishes the state (with `date`, null for now) and writes its packet; -1 when there is
// nothing to write. The caller refuses compression where the document forbids it.
int pdc_xmp_write_packet_stream(pdc_xmp *xmp, pdc_output *out, pdc_bool unencrypted,
                                const char *date);
// Writes the document's packet (an empty stream without state) uncompressed under given
// numbers during linearization; returns the data length.
size_t pdc_xmp_write_linearized_metadata(pdc_core *pdc, pdc_output *out, pdc_xmp *xmp,
                                         pdc_bool unencrypted, int objnum, int lengthid);

#endif
