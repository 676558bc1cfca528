// The fill and stroke colour of every save level of a content stream.
#ifndef VELLOX_PDF_CSTATE_H
#define VELLOX_PDF_CSTATE_H

#include "core/pdc_core.h"

struct PDF;
struct pdf_ppt;

// One colour: the slot of its colour space in the document's list (0 DeviceGray, 1
// DeviceRGB, 2 DeviceCMYK) and its components, or a pattern handle in place of the first.
struct pdf_color
{
    int cs;
    union
    {
        double val[4];
        int pattern;
    } v;
};

struct pdf_cstate
{
    pdf_color fill;
    pdf_color stroke;
};
static_assert(std::is_trivially_destructible_v<pdf_cstate>);

// Allocates the per-level colour states of `ppt` when missing and sets the current level's
// fill and stroke colour to black DeviceGray. Raises 1000.
void pdf_init_cstate(PDF *p, pdf_ppt *ppt);
// Frees the colour states of `ppt`; nothing when there are none. Does not raise.
void pdf_cleanup_cstate(PDF *p, pdf_ppt *ppt);

#endif
