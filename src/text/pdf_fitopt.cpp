// Fitting options: the record every placement into a box shares, its defaults, the reading of
// a parse result into it and the small helpers of the placing code.
#include "text/pdf_textline.h"

#include <math.h>
#include <string.h>

#include <initializer_list>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "graphics/pdf_matchbox.h"
#include "font/pdf_font.h"
#include "options/pdc_optlist.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_text.h"

// Sets up, fills and releases the record that describes how an object is fitted into a box.
// pdf_init_fit_options clears the record, so the caller sets kind after it and before
// pdf_get_fit_options, which branches on kind. That method lays the given options over the
// defaults and marks many of them in mask. The shadow, leader and matchbox hung on the record
// belong to it until pdf_cleanup_fit_options frees them.
void pdf_init_fit_options(PDF *p, int textflow, pdf_fit_options *fit)
{
    (void) p;
    memset(fit, 0, sizeof *fit);
    fit->fitmethod = textflow ? pdc_clip : pdc_nofit;
    fit->shrinklimit = 0.75;
    // -1 means that no path is set; the leader and stamp options test for it below.
    fit->textpath = -1;
    if (textflow)
    {
        // minfontsize and mingapwidth count as percentages
        fit->pcmask = PDF_FIT_MINFONTSIZE | PDF_FIT_MINGAPWIDTH;
        fit->fontscale = 1.0;
        fit->verticalalign = 8;
        fit->linespreadlimit = 2.0;
        fit->firstlinedist = PDF_FH_LEADING;
        fit->minfontsize = 0.001;
        fit->mingapwidth = 0.1;
        fit->maxlines = 2147483647;
        fit->returnatmark = 2147483647;
        fit->gstate = -1;
        fit->createfittext = 1;
    }
}

// Pointers are set to null after release, so a second call does not free a shadow or leader twice.
// The tag is left alone, because it was not allocated for the record.
void pdf_cleanup_fit_options(PDF *p, pdf_fit_options *fit)
{
    if (fit->shadow != nullptr)
    {
        pdc_free_tmp(p->pdc, fit->shadow);
        fit->shadow = nullptr;
    }
    if (fit->leader != nullptr)
    {
        pdf_delete_leader(p, fit->leader);
        fit->leader = nullptr;
    }
    pdf_delete_mbox(p, fit->matchbox);
    fit->matchbox = nullptr;
}

int pdf_is_upright_orientated(const pdf_fit_options *fit)
{
    return fit->orientate == 0 || fit->orientate == 180 ? 1 : 0;
}

// A positive value is a height in its own right and comes back unchanged. Zero and negative values
// are read as PDF_FH codes and resolved from the text options or the font.
double pdf_get_textfont_height(PDF *p, const pdf_text_options *to, double value)
{
    if (value > 0)
        return value;
    int code = (int) value;
    int metric = 0;
    switch (code)
    {
    case PDF_FH_BASELINE:
        return 0;
    case PDF_FH_TEXTRISE:
        return to->textrise;
    case PDF_FH_FONTSIZE:
        return to->fontsize;
    case PDF_FH_LEADING:
        return to->leading;
    case PDF_FH_XHEIGHT:
    case PDF_FH_DESCENDER:
    case PDF_FH_CAPHEIGHT:
    case PDF_FH_ASCENDER:
        break;
    default:
        return value;
    }
    // Without a font there are no metrics to look up, so the height is 0.
    if (to->font < 0)
        return 0;
    const pdf_font *font = pdf_get_font(p, to->font);
    metric = code == PDF_FH_XHEIGHT     ? font->ft.m.xHeight
             : code == PDF_FH_DESCENDER ? font->ft.m.descender
             : code == PDF_FH_CAPHEIGHT ? font->ft.m.capHeight
                                        : font->ft.m.ascender;
    // Metrics count in thousandths of the font size: a capHeight of 700 at size 12 gives 8.4. The
    // double factor keeps this from being an integer division.
    return metric * to->fontsize / 1000;
}

static void ignored(PDF *p, const char *name)
{
    pdc_warning(p->pdc, 1430, name, nullptr, nullptr, nullptr);
}

// An option that was not given leaves its field as it was, so defaults survive. With noeffect, the
// options that place the object are only tested for presence and reported, and their fields stay
// untouched.
void pdf_get_fit_options(PDF *p, int textflow, int noeffect, pdf_fit_options *fit,
                         pdc_option_result *res)
{
    int iv = 0;
    double dv[2] = {0, 0};
    int n;
    if (pdc_get_optvalues("blind", res, &iv, nullptr))
        fit->blind = iv ? 1 : 0;
    if (noeffect)
    {
        for (const char *name : {"fitmethod", "rotate", "orientate"})
            if (pdc_get_optvalues(name, res, nullptr, nullptr))
                ignored(p, name);
    }
    else
    {
        if (pdc_get_optvalues("fitmethod", res, &iv, nullptr))
        {
            fit->fitmethod = iv;
            fit->mask |= PDF_FIT_FITMETHOD;
        }
        if (pdc_get_optvalues("rotate", res, dv, nullptr))
        {
            fit->rotate = pdc_normalize_degrees(dv[0]);
            // An angle that comes back as 360 becomes 0, keeping rotate below a full turn.
            if (fit->rotate >= 360)
                fit->rotate -= 360;
            fit->mask |= PDF_FIT_ROTATE;
        }
        if (pdc_get_optvalues("orientate", res, &iv, nullptr))
        {
            fit->orientate = iv;
            fit->mask |= PDF_FIT_ORIENTATE;
        }
    }
    if (pdc_get_optvalues("showborder", res, &iv, nullptr))
        fit->showborder = iv ? 1 : 0;
    char **tag = nullptr;
    if (pdc_get_optvalues("tag", res, nullptr, &tag) > 0)
    {
        pdf_check_tag_optlist(p, tag[0]);
        // The record only borrows this string from the parse result.
        fit->tag = tag[0];
    }
    char **mbox = nullptr;
    if (pdc_get_optvalues("matchbox", res, nullptr, &mbox) > 0)
    {
        fit->matchbox = pdf_parse_mbox_optlist(p, mbox[0]);
        fit->mask |= PDF_FIT_MATCHBOX;
    }
    // Skipped only for a pure textflow: TEXTFLOW alone does not enter, while TEXTFLOW with BLOCK,
    // or a kind without TEXTFLOW, does.
    if (!((fit->kind & PDF_FIT_TEXTFLOW) && !(fit->kind & PDF_FIT_BLOCK)))
    {
        if (noeffect)
        {
            for (const char *name : {"boxsize", "position"})
                if (pdc_get_optvalues(name, res, nullptr, nullptr))
                    ignored(p, name);
        }
        else
        {
            if (pdc_get_optvalues("boxsize", res, dv, nullptr))
            {
                fit->boxsize[0] = dv[0];
                fit->boxsize[1] = dv[1];
                fit->mask |= PDF_FIT_BOXSIZE;
            }
            n = pdc_get_optvalues("position", res, dv, nullptr);
            if (n > 0)
            {
                // n tells how many values were given; with one, dv[1] still holds whatever was
                // read before.
                pdc_get_position_values(p->pdc, dv, n);
                fit->position[0] = dv[0];
                fit->position[1] = dv[1];
                fit->mask |= PDF_FIT_POSITION;
            }
        }
        if (pdc_get_optvalues("shrinklimit", res, dv, nullptr))
        {
            fit->shrinklimit = dv[0];
            fit->mask |= PDF_FIT_SHRINKLIMIT;
        }
    }
    if (fit->kind & PDF_FIT_TEXTLINE)
    {
        n = pdc_get_optvalues("margin", res, dv, nullptr);
        if (n > 0)
        {
            fit->margin[0] = dv[0];
            // A single margin serves both directions: 5 gives 5 and 5, while 5 2 gives 5 and 2.
            fit->margin[1] = n > 1 ? dv[1] : dv[0];
            fit->mask |= PDF_FIT_MARGIN;
        }
        if (pdc_get_optvalues("alignchar", res, &iv, nullptr))
        {
            fit->alignchar = (pdc_ushort) iv;
            fit->mask |= PDF_FIT_ALIGNCHAR;
        }
        char **s = nullptr;
        // The null record makes the parser allocate one; it returns null when the shadow is
        // disabled.
        if (pdc_get_optvalues("shadow", res, nullptr, &s) > 0)
            fit->shadow = pdf_parse_shadow_optlist(p, nullptr, s[0]);
        // Has to follow the box options, since it checks and resets what they stored. The tests
        // look at values, not presence, so an explicit fitmethod of nofit raises no warning.
        if (pdc_get_optvalues("textpath", res, nullptr, &s) > 0)
        {
            // a line on a path is not fitted into a box
            if (fit->boxsize[0] != 0 || fit->boxsize[1] != 0)
                ignored(p, "boxsize");
            if (fit->fitmethod != 0)
                ignored(p, "fitmethod");
            if (fit->orientate != 0)
                ignored(p, "orientate");
            if (fit->alignchar != 0)
                ignored(p, "alignchar");
            fit->boxsize[0] = fit->boxsize[1] = 0;
            fit->fitmethod = 0;
            fit->orientate = 0;
            fit->alignchar = 0;
            pdf_parse_textpath_optlist(p, fit, s[0]);
        }
        if (pdc_get_optvalues("leader", res, nullptr, &s) > 0)
        {
            // Relies on textpath having been read just above: leaders are taken only for a line
            // without a path.
            if (fit->textpath == -1)
                pdf_parse_leader_optlist(p, fit, s[0]);
            else
                ignored(p, "leader");
        }
        if (pdc_get_optvalues("justifymethod", res, &iv, nullptr))
        {
            fit->justifymethod = iv;
            fit->mask |= PDF_FIT_JUSTIFYMETHOD;
        }
    }
    if (fit->kind & (PDF_FIT_TEXTLINE | PDF_FIT_BLOCK))
    {
        if (pdc_get_optvalues("refpoint", res, dv, nullptr))
        {
            fit->refpoint[0] = dv[0];
            fit->refpoint[1] = dv[1];
            fit->mask |= PDF_FIT_REFPOINT;
        }
    }
    if ((fit->kind & PDF_FIT_TEXTLINE) || textflow)
    {
        if (pdc_get_optvalues("stamp", res, &iv, nullptr))
        {
            // As with leaders, a line on a path refuses the stamp; a textflow keeps textpath at -1
            // from its defaults and so accepts it.
            if (fit->textpath == -1)
            {
                fit->stamp = iv;
                fit->mask |= PDF_FIT_STAMP;
            }
            else
                ignored(p, "stamp");
        }
    }
}
