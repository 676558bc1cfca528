// Page form XObjects: a source page written into the output as a form XObject.
#ifndef VELLOX_WEX_FORM_H
#define VELLOX_WEX_FORM_H

#include "output/pdc_output.h"
#include "pdfimport/wex_import.h"

// The box a placement uses and, with cloneboxes, the page rotation it returns.
struct wex_box_choice
{
    int boxcode;
    int cloneboxes;
    int rotation; // out
};

// Options of one page XObject.
struct wex_xobj_opts
{
    int version;  // output PDF version code
    int metadata; // object numbers referenced from the dictionary, -1 none
    int oc;
    int measure;
    int ref;
    int af;
    int passthrough;    // one content stream keeps its encoded data
    int extra_rotation; // degrees added to /Rotate
    int clipbox;        // box code of /BBox, 6 for the box choice's
    pdc_rectangle *forcebox; // replaces the page box; transposed in place for quarter turns
    wex_box_choice *choice;
    int group; // -1 the page's own /Group, -2 none
    const pdc_transgroup *tgroup; // a group of the client's instead, or null
    int structure; // the page keeps its structure (/StructParents); cached all the same
    // writes entries of the caller's (the PDF/VT properties) into the open dictionary; null none
    void (*put_entries)(void *ud);
    void *entries_ud;
};
static_assert(std::is_trivially_destructible_v<wex_xobj_opts>);

void wex_xobj_opts_init(wex_xobj_opts *o);
// Whether the options are those a cached XObject was made with.
int wex_xobj_opts_default(const wex_xobj_opts *o);

// The output object number of the form XObject of page object `pageobj`, or -1 with the
// error recorded (only out of memory raises); output numbers of queued objects are given
// back on failure.
int wex_page_xobject(wex_context *ctx, pdc_output *out, int pageobj, int strict,
                     wex_xobj_opts *o);
// The object number of page n, or -1 with 4100 (or the reader's error) recorded; only out
// of memory raises.
int wex_try_find_page(wex_context *ctx, int n, int strict);
// 4306 for a filter that content streams made of several streams may not use.
void wex_check_filter_name(wex_context *ctx, const char *name);
// Counts the content streams at the page's /Contents; the position of the first in *first.
// Checks the filters of multi-stream contents (4306) and raises the token errors.
int wex_count_contents(wex_context *ctx, const wex_page *pg, fileloc *first);
// Goes to the dictionary of the content stream at *first (following a reference) and keeps
// its position in *dict; the token error when it is none.
void wex_single_stream_dict(wex_context *ctx, const fileloc *first, fileloc *dict);

// ---- options of imported pages ------------------------------------------------------------------

struct PDF;
struct pdc_option_result;
struct pdf_dp_xobjext_info;

// What the page options leave for the XObject build besides the image record.
struct wex_page_extras
{
    pdc_transgroup tgroup; // "transparencygroup": -1 the page's own, -2 none, else the client's
    char *iconname;        // converted, in the option result; null none
    PDF *p;                // for writing the PDF/VT properties of `vt`
    const pdf_dp_xobjext_info *vt;
};
static_assert(std::is_trivially_destructible_v<wex_page_extras>);

// Reads "transparencygroup", "iconname", "layer", "georeference", "associatedfiles",
// "metadata" and "pdfvt" of an open-page option result (the PDF/VT record also without the
// option in PDF/VT output); the records hang on the image record of `handle`. 1, or 0 with the
// error recorded (metadata errors raised under `raise`). Raises the option, handle and parser
// errors of those options and 3622, 3616, 3610 and 3608 of "pdfvt".
int pdf_wex_read_page_options(PDF *p, int doc, int pagenumber, int handle,
                              pdc_option_result *res, int raise, wex_page_extras *ex);
// The group choice of the extras in the XObject options (which then point into `ex`).
void pdf_wex_apply_page_group(const wex_page_extras *ex, wex_xobj_opts *xo);
// Writes the metadata stream, the measure, the layer's group and the associated-files array
// of page `pagenumber` of document `doc` and enters their numbers into the XObject options;
// in PDF/VT output finishes the XObject's identifier digest and has the XObject build write
// its PDF/VT properties from `ex`. Raises the output's errors.
void pdf_wex_write_page_objects(PDF *p, int doc, int pagenumber, int handle, wex_xobj_opts *xo,
                                wex_page_extras *ex);
// Enters the XObject into the template name tree under "iconname". Raises 1000.
void pdf_wex_name_page_xobject(PDF *p, const wex_page_extras *ex, int objid);

#endif
