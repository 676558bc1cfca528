// Text options: the record's defaults, the text options of an option list, the values that
// depend on the font and its size, and the application of a record to the text state.
#include "text/pdf_text.h"

#include <string.h>

#include "api/pdf_api.h"
#include "color/pdf_color.h"

void pdf_init_text_options(PDF *p, pdf_text_options *to)
{
    memset(to, 0, sizeof *to);
    to->font = -1;
    to->fontsize = PDF_FONTSIZE_UNSET;
    to->fontsizemode = PDF_FONTSIZE_BODYHEIGHT;
    to->textwarning = p->errorpolicy >= 1 ? 1 : 0;
    to->horizscaling = 1.0;
    to->kerning = p->kerning;
    to->featureset.w[0] = 1u;
    to->featureset.w[PDF_FEATURE_VERT / 32] |= 1u << (PDF_FEATURE_VERT % 32);
    to->normalize = -1;
    to->pcmask = PDF_TO_BIT(to_leading);
    pdf_set_default_color(p, &to->fillcolor, 0);
    pdf_set_default_color(p, &to->strokecolor, 0);
    to->textformat = p->textformat;
    to->leading_pc = 1.0;
    to->underlineposition = PDF_UNDERLINEPOS_AUTO;
    to->gstate = -1;
    to->charref = p->pdc->charref;
    to->escapesequence = p->pdc->escapesequence;
    to->glyphcheck = p->glyphcheck;
    to->tagtrailinghyphen = 0x00AD;
    to->actualtext = 1;
}
