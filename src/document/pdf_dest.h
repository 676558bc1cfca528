// Destinations: the record, the option list that fills it in the role of its caller, the
// writer of PDF destination arrays, and named destinations.
#ifndef VELLOX_PDF_DEST_H
#define VELLOX_PDF_DEST_H

#include "api/pdf_api.h"
#include "core/pdc_keyword.h"

struct pdc_option_result;

enum pdf_desttype
{
    pdf_dest_fixed,
    pdf_dest_fitwindow,
    pdf_dest_fitwidth,
    pdf_dest_fitheight,
    pdf_dest_fitrect,
    pdf_dest_fitvisible,
    pdf_dest_fitvisiblewidth,
    pdf_dest_fitvisibleheight,
    pdf_dest_nameddest,
    pdf_dest_file
};
extern const pdc_keyword_entry pdf_type_keylist[];

// Who parses a destination: decides the legal pages, what page 0 means and which types
// are allowed.
enum pdf_destuse
{
    pdf_openaction = 0,
    pdf_bookmark = 1,
    pdf_remotelink = 2,
    pdf_locallink = 3,
    pdf_nameddest = 4
};

struct pdf_dest
{
    int type;       // pdf_desttype
    char *filename; // type file
    int remotepage; // page in another document; 0 this document
    int page;       // 1-based; 0 resolved later by the caller
    int pageid;     // -1 until looked up
    char *name;     // type nameddest: UTF-8 text
    double zoom;    // -1 unset
    double left, right, bottom, top; // -1 unset
    double color[3];
    int fontstyle;
};
static_assert(std::is_trivially_destructible_v<pdf_dest>);

// A new record with the initial values (fitwindow, no page). Raises 1000.
pdf_dest *pdf_init_destination(PDF *p);
// A copy with its own texts. Raises 1000.
pdf_dest *pdf_copy_destination(PDF *p, const pdf_dest *dest);
// Frees a record with its texts; null-safe. Does not raise.
void pdf_cleanup_destination(PDF *p, pdf_dest *dest);

// Parses a destination option list (null or empty: the defaults on `page`) in `role`.
// Returns a new record owned by the caller. Raises 1118, 1414, 1428, the option errors
// and those of page groups; warns 2802, 2804.
pdf_dest *pdf_parse_destination_optlist(PDF *p, const char *optlist, int page, int role);
// The "destname" option of a caller's parse result as a new nameddest record, or null
// when the option is absent. Raises the conversion errors.
pdf_dest *pdf_get_destname_opt(PDF *p, pdc_option_result *r);
// Writes the destination at the current output position; a page that was never made is
// written as null. Raises the output's errors.
void pdf_write_destination(PDF *p, pdf_dest *dest);
// At the end of the document: whether the destination's page was never made, with warning
// 2132, so that the caller leaves the destination out. Does not raise.
bool pdf_dest_page_missing(PDF *p, const pdf_dest *dest);

// Writes a named destination object at once and enters the name into the destination
// tree. Raises 1100, 1117, 1414 and the errors of the parser.
void pdf__add_nameddest(PDF *p, const char *name, int len, const char *optlist);

// The document's open destination (document options "destination" and "destname", the
// parameter "openaction"); replaces and frees the old one. Takes `dest` over.
void pdf_set_open_destination(PDF *p, pdf_dest *dest);
// Catalog hook: "/OpenAction" with the open destination. Cleanup hook.
void pdf_opendest_catalog(PDF *p);
void pdf_cleanup_opendest(PDF *p);

#endif
