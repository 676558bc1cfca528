// Initial graphics state of a save level.
#include "graphics/pdf_gstate.h"

#include "document/pdf_document.h"

void pdf_init_gstate(PDF *, pdf_ppt *ppt)
{
    pdf_gstate *gs = &ppt->gstate[ppt->sl];
    pdc_identity_matrix(&gs->ctm);
    gs->x = 0;
    gs->y = 0;
    // the subpath start is left as it was
    gs->lwidth = 1.0;
    gs->lcap = 0;
    gs->ljoin = 0;
    gs->miter = 10.0;
    gs->flatness = -1.0;
    gs->dashed = 0;
    gs->extgstate = -1;
    ppt->cliprule = -1;
    ppt->fillrule = 0;
}
