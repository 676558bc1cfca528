// Output intents of source documents (their profile's components, the copy into the output)
// and the standards checks that imported pages pass in PDF/A, PDF/X, PDF/UA and PDF/VT
// output.
#ifndef VELLOX_WEX_INTENT_H
#define VELLOX_WEX_INTENT_H

#include "pdfimport/pdf_wex.h"

struct pdc_output;

// Output-intent subtype codes.
enum
{
    wex_oi_pdfa = 0, // GTS_PDFA1
    wex_oi_pdfx = 1  // GTS_PDFX
};

// The component count of the first output intent's profile of a source: 1, 3 or 4, 0 when it
// has none (a named condition without a profile counts as 4). Moves the reader. Raises 4366,
// 4370, 4394 and the reader's errors.
int wex_outprof_type(wex_context *ctx);
// Copies the source's first output intent of `subtype` with everything it refers to into the
// output; its object number, or -1 when the source has none of that subtype. *found tells
// whether the copy carries /DestOutputProfileRef (want_ref) or /DestOutputProfile. Output
// numbers taken are given back before an error is passed on. Raises 4366 and the reader's and
// the output's errors.
int wex_copy_outputintent(wex_context *ctx, pdc_output *out, int strict, int subtype, int *found,
                          int want_ref);

// The action "copyoutputintent" of document `doc`: 1, or 0 with the reason recorded. Raises
// 3320 and 2712 (a second output intent) and the errors of writing the copy.
int pdf_copy_output_intent(PDF *p, int doc, int raise, int strict);
// The consistency of a document's output-intent profile with its /N, checked once: 1 nothing
// to check, 2 consistent, 3 not (warning 3334). Raises the query's errors.
int pdf_check_wex_oi_profile(PDF *p, int doc);
// Whether the source's output intent may be copied as far as referenced profiles go: 1, or 0
// with 3342, 2758, 2780 or 2358 recorded. Raises the reader's errors.
int pdf_check_wex_oi_reference(PDF *p, int doc);

// What the standards checks of a page hand back to the page open.
struct wex_page_standards
{
    int checkprofile; // in: parse the ICC profile of the page's transparency group
    int *group;       // in/out: the XObject's group (-1 the page's own, -2 none)
    int transparent;  // out: the page uses transparency the output must know of
    int usetags;      // in: the page's structure is imported
};

// Runs every standards check of importing page `pagenumber` of document `doc` into the
// current output: 1 when the page may be imported, 0 with the reason recorded. Only out of
// memory raises.
int pdf_wex_check_page_standards(PDF *p, int doc, int pagenumber, wex_page_standards *st);

// Whether the output intent of document `doc` fits the output's, for page `pagenumber`
// (1-based) imported or referenced: 1, or 0 with 2716, 2717, 2776 or 3330 recorded. Only out
// of memory raises.
int pdf_wex_check_outputintent(PDF *p, int doc, int pagenumber);

#endif
