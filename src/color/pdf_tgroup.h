// Transparency groups: their option lists, the checks of the blending colour space against
// PDF/A and PDF/X, and the output channel after a stream object. The colour part defines them:
// it knows the output intents and the built-in sRGB profile.
#ifndef VELLOX_PDF_TGROUP_H
#define VELLOX_PDF_TGROUP_H

#include "api/pdf_lib.h"
#include "output/pdc_output.h"

// Group colour-space codes of the transparency-group record.
#define PDF_TGROUP_NONE (-1)
#define PDF_TGROUP_NONE2 (-2)
#define PDF_TGROUP_NOCS (-3)
#define PDF_TGROUP_GRAY (-4)
#define PDF_TGROUP_RGB (-5)
#define PDF_TGROUP_CMYK (-6)
#define PDF_TGROUP_CSOBJECT (-7)

// 1 when the group colour space is allowed by the document's PDF/A and PDF/X levels; else
// 0 with the reason recorded as the error message (2762, 3340, 2764 to 2774), not raised.
// With `usedefaults` a page default colour space of the group's kind makes up for an
// unsuitable output condition. Raises 1926 for a code that is no group colour space.
int pdf_check_tgroup_colorspace(PDF *p, int cs, int usedefaults);
int pdf_check_tgroup_outputcondition(PDF *p, int cs, int usedefaults);

// What the document offers a group colour space: the components of the output condition
// (0 none) and the page default colour space for 1, 3 and 4 components (-1 none).
struct pdf_tgroup_context
{
    int outcomps;
    int pagedefault[3];
};
pdf_tgroup_context pdf_get_tgroup_context(PDF *p);
// The same check against a given context.
int pdf_check_tgroup_colorspace_in(PDF *p, const pdf_tgroup_context *ctx, int cs,
                                   int usedefaults);

// "auto", "none" or a group option list into `tg`, without the PDF/A and PDF/X check of
// its blending space (pdf_check_tgroup_colorspace), which the caller makes.
void pdf_parse_transgroup(PDF *p, const char *text, pdc_transgroup *tg);
// The page option "transparencygroup", when given, into `tg`, with the check of its blending
// space. Raises the errors of both.
void pdf_set_page_transgroup(PDF *p, pdc_option_result *r, pdc_transgroup *tg);
// Components of the group's blending space: 1, 3 or 4; 0 without one.
int pdf_transgroup_components(const pdc_transgroup *tg);

#endif
