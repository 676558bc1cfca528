// Per-level colour states of a content stream.
#include "color/pdf_cstate.h"

#include "document/pdf_document.h"

void pdf_init_cstate(PDF *p, pdf_ppt *ppt)
{
    if (ppt->cstate == nullptr)
        ppt->cstate = static_cast<pdf_cstate *>(
            pdc_calloc(p->pdc, sizeof(pdf_cstate) * PDF_MAX_SAVE_LEVEL, "pdf_init_cstate"));
    pdf_cstate *cs = &ppt->cstate[ppt->sl];
    cs->fill.cs = 0;
    cs->fill.v.val[0] = 0.0;
    cs->stroke.cs = 0;
    cs->stroke.v.val[0] = 0.0;
}

void pdf_cleanup_cstate(PDF *p, pdf_ppt *ppt)
{
    if (ppt->cstate == nullptr)
        return;
    pdc_free(p->pdc, ppt->cstate);
    ppt->cstate = nullptr;
}
