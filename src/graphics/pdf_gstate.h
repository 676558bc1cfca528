// The graphics state of one save level of a content stream and its initial values.
#ifndef VELLOX_PDF_GSTATE_H
#define VELLOX_PDF_GSTATE_H

#include "core/pdc_core.h"

struct PDF;
struct pdf_ppt;

// Save levels of one content stream.
#define PDF_MAX_SAVE_LEVEL 40

struct pdf_gstate
{
    pdc_matrix ctm;      // relative to the content's own default coordinates
    double x, y;         // current point
    double startx, starty; // start of the current subpath
    double lwidth;
    int lcap;
    int ljoin;
    double miter;
    double flatness; // -1: the content has not set one
    int dashed;
    int extgstate; // handle last activated at this level, -1 none
};
static_assert(std::is_trivially_destructible_v<pdf_gstate>);

// Sets the graphics state of the content state's current level to its initial values and
// the content state's clip rule to -1, its fill rule to 0. Does not raise.
void pdf_init_gstate(PDF *p, pdf_ppt *ppt);

#endif
