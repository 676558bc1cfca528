// Text-line services for the other placing code: the font check of a prepared line, its
// measured size and its box in a cell, and the output of a finished line with its shadow.
#include "text/pdf_textline.h"

#include <math.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "document/pdf_document.h"
#include "document/pdf_matchbox.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_text.h"
#include "text/pdf_textconv.h"

#define SVC_EPS 1e-6

int pdf_check_textline_font(PDF *p, pdf_text_options *to, const pdf_fit_options *fit,
                            int raise)
{
    pdc_core *pdc = p->pdc;
    int errnum = 0;
    if (to->font == -1)
        errnum = PDF_E_TEXT_NO_FONT_SET_TEXT;
    else if (to->font < -1)
        return 0; // the failed load left its error stored
    else if (to->fontsize == PDF_FONTSIZE_UNSET)
    {
        if (fit->stamp == 0)
        {
            errnum = PDF_E_TEXT_FONT_SIZE_NOT;
        }
        else
        {
            // a stamp computes its own size from the box
            to->fontsize = 1.0;
            to->mask |= PDF_TO_BIT(to_fontsize);
        }
    }
    if (errnum == 0)
        return 1;
    if (raise)
        pdc_error(pdc, errnum, nullptr, nullptr, nullptr, nullptr);
    else
        pdc_set_errmsg(pdc, errnum, nullptr, nullptr, nullptr, nullptr);
    return 0;
}

void pdf_calculate_textline_size(PDF *p, pdf_text_options *to, pdf_fit_options *fit,
                                 double *width, double *height)
{
    pdc_core *pdc = p->pdc;
    pdf_fitres *fr = static_cast<pdf_fitres *>(
        pdc_calloc_tmp(pdc, sizeof *fr, "pdf_calculate_textline_size", nullptr, nullptr));
    pdf_init_fitres(nullptr, fr);
    pdf_fit_textline_internal(p, fr, to, fit);
    pdc_matrix I;
    pdc_identity_matrix(&I);
    if (pdf_current_ppt(p) != nullptr)
        pdc_invert_matrix(pdc, &I, pdf_current_ctm(p));
    double w, h;
    if (fabs(fit->rotate) < SVC_EPS)
    {
        double lenfactor = sqrt(fabs(I.a * I.d - I.b * I.c));
        w = fr->outerwidth * lenfactor;
        h = fr->outerheight * lenfactor;
    }
    else
    {
        pdc_rectangle r;
        pdf_get_fitres_bbox(p, fr, &I, &r);
        w = fabs(r.urx - r.llx);
        h = fabs(r.ury - r.lly);
    }
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

void pdf_calculate_textline_box(PDF *p, double boxwidth, double boxheight,
                                pdf_text_options *to, pdf_fit_options *fit, pdc_rectangle *rect)
{
    double w = 0, h = 0;
    pdf_calculate_textline_size(p, to, fit, &w, &h);
    pdc_rectangle box;
    pdc_rect_init(&box, 0, 0, boxwidth, boxheight);
    // measuring has resolved position=auto by the line's direction
    pdc_vector rel = {fit->position[0] / 100, fit->position[1] / 100};
    pdc_vector size = {w, h};
    pdc_vector scale;
    pdc_place_element(fit->fitmethod, 1.0, &box, &rel, &size, &rel, 1.0, rect, &scale);
}

void pdf_put_textline_pass(PDF *p, const pdc_ushort *gtext, int n, int flags, double x,
                           double y, double w, double h, pdf_shadow *sh,
                           pdf_text_options *to)
{
    if (sh != nullptr)
    {
        flags |= PDF_TF_SHADOW;
        pdf_begin_shadow(p, &x, &y, sh, to);
    }
    else
    {
        flags &= ~PDF_TF_SHADOW;
    }
    pdf__set_text_pos(p, x, y);
    pdf_place_text(p, gtext, 0, n - 1, flags, to, nullptr, w, h);
}

void pdf_put_textline(PDF *p, const pdc_ushort *gtext, int n, int flags, double x, double y,
                      double w, double h, pdf_shadow *sh, pdf_text_options *to)
{
    if (sh != nullptr)
    {
        pdf_put_textline_pass(p, gtext, n, flags, x, y, w, h, sh, to);
        pdf_end_shadow(p, sh, to);
    }
    pdf_put_textline_pass(p, gtext, n, flags, x, y, w, h, nullptr, to);
}

void pdf_place_textline_mbox(PDF *p, pdf_mbox *mbox, const pdc_rectangle *r, int measure,
                             const pdc_matrix *M)
{
    pdf_set_mbox_rect(p, mbox, r, 0);
    if (!measure)
    {
        pdf_draw_mbox_rectangle(p, mbox, PDF_MBOX_DRAWALL);
        // a decoration with an item of its own ended the line's marked content: the text
        // that follows goes back into it
        if (mbox->tag != nullptr && pdf_tagged_is_active(p))
            pdf_tagged_check_content(p, pdf_content_text, "pdf_fit_textline_internal");
    }
    pdf_add_mbox(p, mbox, M);
}
