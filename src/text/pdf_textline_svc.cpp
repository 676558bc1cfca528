// Text-line services for the other placing code: the font check of a prepared line, its
// measured size and its box in a cell, and the output of a finished line with its shadow.
#include "text/pdf_textline.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "core/pdc_logg.h"
#include "document/pdf_document.h"
#include "graphics/pdf_matchbox.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_text.h"
#include "text/pdf_textconv.h"

// Measures by running the real fit into a scratch result and converting that to user coordinates,
// so measured and placed lines follow the same rules. The box calculation builds on the size
// calculation and reads the fit options only after it, because measuring may change them. Output
// goes through one pass routine, run once for a plain line and twice for a line with a shadow. The
// remaining code records a line's matchbox and writes fit options to the log, driven by their
// change mask.
#define SVC_EPS 1e-6

// Returns 1 when the text can be set with this font and size, else 0. The flag raise only chooses
// how a missing font or size is reported, through pdc_error or as a stored message. A font below
// -1 returns 0 without a new report, even with raise set, so the stored error is not overwritten.
// The options can change here: a stamp without a size gets one.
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

// Gives the line's outer size in the current user coordinates. Either result pointer may be null
// when the caller needs just one side. The options are not const because the fit resolves some of
// them in place.
void pdf_calculate_textline_size(PDF *p, pdf_text_options *to, pdf_fit_options *fit,
                                 double *width, double *height)
{
    pdc_core *pdc = p->pdc;
    pdf_fitres *fr = static_cast<pdf_fitres *>(
        pdc_calloc_tmp(pdc, sizeof *fr, "pdf_calculate_textline_size", nullptr, nullptr));
    pdf_init_fitres(nullptr, fr);
    pdf_fit_textline_internal(p, fr, to, fit);
    pdc_matrix I;
    // Without a current page there is no CTM to undo, so the identity stays and the fit's sizes
    // pass through unscaled.
    pdc_identity_matrix(&I);
    if (pdf_current_ppt(p) != nullptr)
        pdc_invert_matrix(pdc, &I, pdf_current_ctm(p));
    double w, h;
    if (fabs(fit->rotate) < SVC_EPS)
    {
        // The root of the determinant is the length scale of the inverse matrix, and a rotation in
        // the CTM does not affect it. With a CTM that scales by 2, I.a and I.d are 0.5, the
        // determinant is 0.25 and the factor 0.5, so an outer width of 100 becomes 50.
        double lenfactor = sqrt(fabs(I.a * I.d - I.b * I.c));
        w = fr->outerwidth * lenfactor;
        h = fr->outerheight * lenfactor;
    }
    else
    {
        // A rotated line needs the extent of its turned box, not its own width and height. The
        // absolute values keep the size positive when the matrix flips an axis and swaps the
        // corners.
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
    // Must run before the position is read below.
    pdf_calculate_textline_size(p, to, fit, &w, &h);
    pdc_rectangle box;
    pdc_rect_init(&box, 0, 0, boxwidth, boxheight);
    // measuring has resolved position=auto by the line's direction
    pdc_vector rel = {fit->position[0] / 100, fit->position[1] / 100};
    pdc_vector size = {w, h};
    pdc_vector scale;
    // The same relative point serves the box and the line: position 50 becomes 0.5 and puts the
    // line's middle on the box's middle. The resulting scale is not passed on; callers get just
    // the rectangle.
    pdc_place_element(fit->fitmethod, 1.0, &box, &rel, &size, &rel, 1.0, rect, &scale);
}

// Puts the text once, as shadow or as the line itself. The position goes to pdf_begin_shadow by
// address, so it has to be set after that call. x and y are copies, so a shift made for the shadow
// does not carry over to the next pass.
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
        // Clears the bit even if the caller's flags carry it, so that this pass counts as the line
        // itself.
        flags &= ~PDF_TF_SHADOW;
    }
    pdf__set_text_pos(p, x, y);
    pdf_place_text(p, gtext, 0, n - 1, flags, to, nullptr, w, h);
}

// The shadow goes first because later output paints over earlier output. Its state is ended before
// the second pass, which starts again from the caller's position and flags.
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

// The rectangle is set first, since the drawing works from the matchbox. With measure set nothing
// is drawn, but the box is still added with its matrix.
void pdf_place_textline_mbox(PDF *p, pdf_mbox *mbox, const pdc_rectangle *r, int measure,
                             const pdc_matrix *M)
{
    pdf_set_mbox_rect(p, mbox, r, 0);
    if (!measure)
    {
        // the line's marked content opens with its text, after the decoration
        pdf_draw_mbox_rectangle(p, mbox, PDF_MBOX_DRAWALL);
    }
    pdf_add_mbox(p, mbox, M);
}

// Joins the words whose bits are in set, in the order of the keyword list. For 0 it returns a
// constant string and leaves buf untouched, so callers must use the return value rather than buf.
const char *pdf_justify_words(char *buf, size_t size, int set)
{
    if (set == 0)
        return "none";
    size_t len = 0;
    buf[0] = 0;
    for (const pdc_keyword_entry *k = pdf_justifymethod_keylist; k->word != nullptr; ++k)
    {
        if (k->code == 0 || !(set & k->code))
            continue;
        int n = snprintf(buf + len, size - len, "%s%s", len > 0 ? " " : "", k->word);
        // The length grows only by a word that fitted whole, terminator included. So len stays
        // below size, and the unsigned size - len cannot wrap.
        if (n > 0 && (size_t) n < size - len)
            len += (size_t) n;
    }
    return buf;
}

// At the higher log level, or with a full mask, the options are all listed whether set or not;
// otherwise just those whose bits are set.
void pdf_log_fit_textflow_options(PDF *p, const pdf_fit_options *fit)
{
    pdc_core *pdc = p->pdc;
    pdc_uint32 mask = fit->mask;
    if (pdc_logg_is_enabled(pdc, 6, trc_textflow) || mask == 0xFFFFFFFFu)
    {
        pdc_logg(pdc, "\t\tFit textflow options:\n");
        mask = 0xFFFFFFFFu;
    }
    else if (mask == 0)
    {
        pdc_logg(pdc, "\t\tNo new fit textflow options\n");
        return;
    }
    else
    {
        pdc_logg(pdc, "\t\tSet fit textflow options:\n");
    }
    if (mask & PDF_FIT_FITMETHOD)
        pdc_logg(pdc, "\t\t\tfitmethod = %s\n",
                 pdf_fit_keyword(fit->fitmethod, pdf_fitmethod_keylist));
    if (mask & PDF_FIT_JUSTIFYMETHOD)
    {
        char buf[64];
        pdc_logg(pdc, "\t\t\tjustifymethod = %s\n",
                 pdf_justify_words(buf, sizeof buf, fit->justifymethod));
    }
    if (mask & PDF_FIT_ROTATE)
        pdc_logg(pdc, "\t\t\trotate = %f\n", fit->rotate);
    if (mask & PDF_FIT_ORIENTATE)
        pdc_logg(pdc, "\t\t\torientate = %s\n",
                 pdf_fit_keyword(fit->orientate, pdf_orientate_keylist));
    if (mask & PDF_FIT_VERTICALALIGN)
        pdc_logg(pdc, "\t\t\tverticalalign = %s\n",
                 pdf_fit_keyword(fit->verticalalign, pdf_verticalalign_keylist));
    struct distance
    {
        pdc_uint32 bit;
        const char *name;
        double value;
        const pdc_keyword_entry *keywords; // for values of -10000 and below
    };
    // The distances share one output rule, so they sit in a table with their mask bit, which also
    // selects their bit in pcmask.
    const distance distances[] = {
        {PDF_FIT_LASTRIGHTINDENT, "lastrightindent", fit->lastrightindent, nullptr},
        {PDF_FIT_LINESPREADLIMIT, "linespreadlimit", fit->linespreadlimit, nullptr},
        {PDF_FIT_FIRSTLINEDIST, "firstlinedist", fit->firstlinedist, pdf_firstline_keylist},
        {PDF_FIT_LASTLINEDIST, "lastlinedist", fit->lastlinedist, pdf_lastline_keylist},
        {PDF_FIT_MINFONTSIZE, "minfontsize", fit->minfontsize, nullptr},
        {PDF_FIT_MINGAPWIDTH, "mingapwidth", fit->mingapwidth, nullptr},
    };
    for (const distance &d : distances)
    {
        if (!(mask & d.bit))
            continue;
        // Keywords are stored as large negative numbers in the same field as distances, so they
        // are tested before the value is printed as a number. Percentages are stored as fractions:
        // 1.2 with its pcmask bit set prints as 120%.
        if (d.keywords != nullptr && d.value <= PDF_FH_LEADING)
            pdc_logg(pdc, "\t\t\t%s = %s\n", d.name,
                     pdf_fit_keyword((int) d.value, d.keywords));
        else if (fit->pcmask & d.bit)
            pdc_logg(pdc, "\t\t\t%s = %g%%\n", d.name, d.value * 100);
        else
            pdc_logg(pdc, "\t\t\t%s = %g\n", d.name, d.value);
    }
    if (mask & PDF_FIT_MAXLINES)
        pdc_logg(pdc, "\t\t\tmaxlines = %d\n", fit->maxlines);
    if (mask & PDF_FIT_RETURNATMARK)
        pdc_logg(pdc, "\t\t\treturnatmark = %d\n", fit->returnatmark);
    if (mask & PDF_FIT_GSTATE)
        pdc_logg(pdc, "\t\t\tgstate = %d\n", fit->gstate);
}
