// Page form XObjects: a source page written into the output as a form XObject.
#ifndef VELLOX_WEX_FORM_H
#define VELLOX_WEX_FORM_H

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
    int structure;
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

#endif
