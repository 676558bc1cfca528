// Text states of a content stream and the end of a text object.
#include "text/pdf_tstate.h"

#include <string.h>

#include "document/pdf_document.h"
#include "output/pdc_output.h"

void pdf_set_tstate_topdown(PDF *, pdf_ppt *ppt)
{
    ppt->tstate[ppt->sl].ydirflag = ppt->ydir != -1.0 ? 1 : 0;
}

void pdf_init_tstate(PDF *p, pdf_ppt *ppt)
{
    pdc_core *pdc = p->pdc;
    if (ppt->tstate == nullptr)
    {
        ppt->tstate = static_cast<pdf_tstate *>(
            pdc_calloc(pdc, sizeof(pdf_tstate) * PDF_MAX_SAVE_LEVEL, "pdf_init_tstate"));
        ppt->textoptions =
            static_cast<pdf_text_options *>(pdc_calloc(pdc, sizeof(pdf_text_options),
                                                       "pdf_init_tstate"));
    }
    pdf_tstate *ts = &ppt->tstate[ppt->sl];
    memset(ts, 0, sizeof *ts);
    ts->glyphinit = -1;
    ts->pcmask = PDF_TO_BIT(to_leading);
    ts->font = -1;
    ts->fontsize = -1e18;
    ts->fontsizemode = -20000;
    ts->leading_pc = 1.0;
    ts->horizscaling = 1.0;
    ts->underlineposition = 1000000;
    pdf_set_tstate_topdown(p, ppt);
    pdf_init_text_options(p, ppt->textoptions);
}

void pdf_cleanup_tstate(PDF *p, pdf_ppt *ppt)
{
    if (ppt->tstate == nullptr)
        return;
    pdc_free(p->pdc, ppt->tstate);
    pdc_free(p->pdc, ppt->textoptions);
    ppt->tstate = nullptr;
    ppt->textoptions = nullptr;
}

void pdf_end_text(PDF *p)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    if (ppt == nullptr || !ppt->in_text)
        return;
    pdc_puts(p->out, "ET\n");
    ppt->in_text = 0;
    pdf_tstate *ts = &ppt->tstate[ppt->sl];
    ts->posmoved = 0;
    ts->refx = ts->refy = 0;
    ts->linex = ts->liney = 0;
}
