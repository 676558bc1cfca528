// Object creation: containers of PDF objects (arrays, dicts, streams) that a client builds
// from typed values, written as objects of the document on request of the page code.
// Containers belong to the library object and outlive documents.
#ifndef VELLOX_PDF_NUBO_H
#define VELLOX_PDF_NUBO_H

#include "api/pdf_lib.h"

// Container types and usages, the codes of the keyword tables of the calls.
enum pdf_nubo_cntnr_type
{
    pdf_nubo_none = 0,
    pdf_nubo_array = 1,
    pdf_nubo_dict = 2,
    pdf_nubo_stream = 3
};

enum pdf_nubo_usage
{
    pdf_nubo_usage_any = 0,
    pdf_nubo_usage_blocks = 1,
    pdf_nubo_usage_dpm = 2,
    pdf_nubo_usage_richmediaargs = 3
};

// The calls (handles 0-based). pdf__nubo_new returns the new handle; all raise the errors
// of the object creation block (3900-3930), the option errors and 1000.
int pdf__nubo_new(PDF *p, const char *optlist);
void pdf__nubo_insert(PDF *p, int handle, const char *optlist);
void pdf__nubo_remove(PDF *p, int handle, const char *optlist);
void pdf__nubo_delete(PDF *p, int handle, const char *optlist);

// Queries; a library object that never used the calls has no containers. Do not raise.
int pdf_nubo_cntnr_exists(PDF *p, int handle);
int pdf_nubo_has_usage(PDF *p, int handle, int usage);
// The type of an existing container (1926 for an unknown handle).
int pdf_nubo_get_cntnr_type(PDF *p, int handle);

// Writes the container as an indirect object with every indirect container it reaches that
// was not written in this document yet, freezes what it wrote and returns the container's
// object number. Raises 1926 for an unknown handle and the output's errors.
long pdf_nubo_write_cntnr(PDF *p, int handle);

// Checks the container that option `optname` names, when the option is read or again when
// the handle is used later: 3900 for a handle no longer known (deleted since it was stored),
// 3920 or 3938 when it is not a dictionary or an array as `type` asks, 3922 or 3940 when it
// was made for another usage.
void pdf_nubo_check_option_cntnr(PDF *p, int handle, int type, int usage, const char *optname);

// Checks every Block dictionary of a Blocks dict: 3932, 3934, 3936.
void pdf_nubo_check_blocks_dict(PDF *p, int handle);
// A new dict with the entries of both (the first's, then the second's) in *out and null,
// or the first key both hold with *out -1 and nothing created. Raises 1000.
const char *pdf_nubo_merge_dicts(PDF *p, int usage, int first, int second, int *out);

// Logs every container and item under `name` at level 2 of the class nubo. Raises 1000.
void pdf_nubo_dump(PDF *p, const char *name);

// Forgets the object numbers and frozen flags of the document that ends. Does not raise.
void pdf_nubo_end_document(PDF *p);
// Frees every container and the state (null-safe). Does not raise.
void pdf_nubo_cleanup(PDF *p);

#endif
