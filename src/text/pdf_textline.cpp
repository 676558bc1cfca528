// Text lines: the option list of fit_textline and info_textline, the font of a line, the
// driver that converts and fits a line, the fitting core with its embedding matrix, and the
// measured properties of a line.
#include "text/pdf_textline.h"

#include <unicode/uchar.h>

#include "text/pdf_shaping.h"

#include <math.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_params.h"
#include "core/pdc_logg.h"
#include "document/pdf_document.h"
#include "graphics/pdf_matchbox.h"
#include "font/pdf_font.h"
#include "graphics/pdf_gstate.h"
#include "graphics/pdf_path.h"
#include "interactive/pdf_interactive.h"
#include "options/pdc_optlist.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_text.h"
#include "text/pdf_textconv.h"
#include "text/pdf_textconv_priv.h"

#define TL_EPS 1e-6
#define TL_NOCLIP 14400.0


#define PCT PDC_OPTF_PERCENT

// Text options, fitting options and the font-loading options of a text line.
static constexpr pdc_option_def pdf_fit_textline_options[] = {
    PDF_TEXT_OPTION_ROWS,
    PDF_TEXT_SHAPING_OPTION_ROWS,
    {"xadvancelist", pdc_doublelist, 0, 1, PDF_TEXTLINE_MAXLEN, -1e18, 1e18, nullptr, 0},
    {"weblink", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"locallink", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"pdflink", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"actualtext", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    // fitting options
    {"position", pdc_scalarlist, 0, 1, 2, -1e18, 1e18, pdf_textline_position_keylist, 0},
    {"blind", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fitmethod", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_fitmethod_keylist, 0},
    PDF_FIT_OPTION_ROWS,
    {"showborder", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"alignchar", pdc_unicharlist, 0, 1, 1, 0.0, 65535.0, pdf_text_charname_keylist, 0},
    {"leader", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"shadow", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"textpath", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"matchbox", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"margin", pdc_scalarlist, 0, 1, 2, 0.0, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"shrinklimit", pdc_scalarlist, PCT, 1, 1, 0.0, 100.0, nullptr, 0},
    {"justifymethod", pdc_keywordlist, PDC_OPTF_BITMASK, 1, 5, 0.0, 0.0,
     pdf_justifymethod_keylist, 0},
    {"boxsize", pdc_scalarlist, 0, 2, 2, 0.0, PDC_FTOA_PDF_MAXVAL, nullptr, 0},
    {"stamp", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_stamp_keylist, 0},
    {"tag", pdc_stringlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    PDF_FONT_LOAD_OPTION_ROWS,
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_fit_textline_options));

const pdc_option_def *pdf_fit_textline_optdefs()
{
    return pdf_fit_textline_options;
}
#undef PCT

constexpr pdc_keyword_entry pdf_info_keylist[] = {
    {"angle", 0},         {"pathlength", 1},        {"textwidth", 2},
    {"textheight", 3},    {"objectwidth", 4},       {"objectheight", 5},
    {"fitscalex", 6},     {"fitscaley", 7},         {"startx", 8},
    {"starty", 9},        {"endx", 10},             {"endy", 11},
    {"writingdirx", 12},  {"writingdiry", 13},      {"perpendiculardirx", 14},
    {"perpendiculardiry", 15}, {"scalex", 16},      {"scaley", 17},
    {"width", 18},        {"height", 19},           {"ascender", 20},
    {"capheight", 21},    {"xheight", 22},          {"descender", 23},
    {"boundingbox", 24},  {"unmappedglyphs", 25},   {"unmappedchars", 26},
    {"replacedchars", 27}, {"unknownchars", 28},    {"wellformed", 29},
    {"righttoleft", 30},  {"scriptlist", 31},       {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_info_keylist));

#define INFO_BOUNDINGBOX 24
#define INFO_FIRST_LOGICAL 25
#define INFO_SCRIPTLIST 31

// ---- options and font of a line ------------------------------------------------------------

int pdf_load_textline_font(PDF *p, pdc_option_result *res)
{
    pdc_core *pdc = p->pdc;
    pdf_font_options *fo = static_cast<pdf_font_options *>(
        pdc_malloc_tmp(pdc, sizeof *fo, "pdf_load_textline_font", nullptr, nullptr));
    pdf_init_font_options(p, fo);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        pdf_get_font_options(p, fo, res);
    if (pdc_catch_intern(pdc))
    {
        pdf_cleanup_font_options(p, fo);
        pdc_rethrow(pdc);
        return -1;
    }
    // the loader releases the options on every path
    return pdf_load_font_internal(p, fo);
}

pdc_option_result *pdf_parse_textline_optlist(PDF *p, pdf_text_options *to,
                                              pdf_fit_options *fit, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    int oldfont = to->font;
    to->font = -1;
    pdf_init_fit_options(p, 0, fit);
    fit->kind |= PDF_FIT_TEXTLINE;
    pdc_option_result *res = nullptr;
    if (optlist != nullptr && *optlist != 0)
    {
        res = pdc_parse_optionlist(pdc, optlist, pdf_fit_textline_options, pdc_true);
        pdf_parse_text_optlist(p, to, res, PDF_TOPT_LINKS);
        double sl = 0;
        pdf_get_fit_options(p, 0, 0, fit, res);
        if (pdc_get_optvalues("shrinklimit", res, &sl, nullptr) && !pdc_is_lastopt_percent(res, 0))
            fit->shrinklimit = sl / 100;
    }
    to->textwarning = pdf_get_errorpolicy(p, res, to->textwarning);
    bool hasname = res != nullptr && pdc_get_optvalues("fontname", res, nullptr, nullptr) > 0;
    bool hasenc = res != nullptr && pdc_get_optvalues("encoding", res, nullptr, nullptr) > 0;
    bool hasfont = to->font != -1;
    if (hasfont && (hasname || hasenc))
    {
        pdc_warning(pdc, 1436, hasname ? "fontname" : "encoding", "font", nullptr, nullptr);
    }
    else if (hasname && hasenc)
    {
        int font = pdf_load_textline_font(p, res);
        if (font >= 0)
        {
            to->font = font;
            to->mask |= PDF_TO_BIT(to_font);
            to->fontmask |= PDF_TO_BIT(to_font);
        }
        else
        {
            int e = pdc_get_errnum(pdc);
            to->font = -(e > 1 ? e : 2);
        }
    }
    else if (hasname || hasenc)
    {
        pdc_set_errmsg(pdc, 1428, hasname ? "encoding" : "fontname", nullptr, nullptr, nullptr);
        to->font = -1428;
    }
    else if (!hasfont)
    {
        to->font = oldfont;
    }
    return res;
}

int pdf_prepare_textline(PDF *p, const char *text, int len, int maxlen, pdf_text_options *to,
                         pdf_fit_options *fit, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    len = pdc_check_text_length(pdc, &text, len, maxlen);
    pdf_init_fit_options(p, 0, fit);
    if (len == 0 && !pdf_tagged_is_active(p))
        return 0;
    const pdf_text_options *c = pdf_current_text_options(p);
    if (c != nullptr)
        *to = *c;
    else
        pdf_init_text_options(p, to);
    pdf_clear_advancelists(to);
    to->mask &= ~PDF_TO_BIT(to_leading);
    pdf_parse_textline_optlist(p, to, fit, optlist);
    if (!pdf_check_textline_font(p, to, fit, 1))
    {
        pdf_cleanup_fit_options(p, fit);
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    to->text = text;
    to->textlen = len;
    return len;
}

// ---- the fitting core --------------------------------------------------------------------------

// X acts first, then M: M becomes X × M.
static void premultiply(const pdc_matrix *X, pdc_matrix *M)
{
    pdc_multiply_matrix(X, M);
}

static void translate_first(double tx, double ty, pdc_matrix *M)
{
    pdc_matrix T;
    pdc_translation_matrix(tx, ty, &T);
    premultiply(&T, M);
}

static void rotate_first(double deg, pdc_matrix *M)
{
    pdc_matrix R;
    pdc_rotation_matrix(deg, &R);
    premultiply(&R, M);
}

// Step of a line on the alignment character: the relative text position that puts the end of
// the character on the box's reference position. 0 when the line must not be placed.
static int align_on_char(PDF *p, pdf_font *font, pdf_text_options *to, pdf_fit_options *fit,
                         const pdc_ushort *gtext, int n, int flags, double w, int q, int measure,
                         int raise, pdc_vector *textrel)
{
    pdc_core *pdc = p->pdc;
    pdc_ushort gid = pdf_text_unicode2glyph(p, font, fit->alignchar, 1);
    if (gid == 0)
    {
        pdc_append_errmsg(pdc, PDF_E_TEXT_ALIGNCHAR);
        if (to->glyphcheck == PDF_GLYPHCHECK_ERROR)
        {
            if (raise)
            {
                pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
                return 0;
            }
            if (measure)
                pdc_error_or_warning(pdc, -1, 1);
            return 0;
        }
        pdc_error_or_warning(pdc, -1, 1);
        return 1;
    }
    int i = -1;
    for (int k = 0; k < n; ++k)
    {
        if (gtext[k] >= font->ft.numglyphs)
        {
            ++k; // a marker and its value
            continue;
        }
        if (gtext[k] == gid)
        {
            i = k;
            break;
        }
    }
    if (i < 0)
        return 1;
    double wi = pdf_calculate_textwidth(p, gtext, 0, i, flags & ~PDF_TF_XADVANCE, to, nullptr);
    if (wi > 0 && fabs(w) >= TL_EPS)
    {
        double r = wi / w;
        int d = font->ft.vertical ? (q + 3) % 4 : q;
        switch (d)
        {
        case 0: textrel->x = r; break;
        case 1: textrel->y = r; break;
        case 2: textrel->x = 1 - r; break;
        default: textrel->y = 1 - r; break;
        }
    }
    return 1;
}

// A text far wider than its box (by a spacing an earlier call gave) is fitted with a scale
// whose matrix would print as zeros, which no reader can apply: the line is drawn at the
// smallest scale the matrix holds, with warning 1114, and the call goes on.
static void keep_scale_writable(pdc_core *pdc, pdc_vector *scale)
{
    // the usual fit scales by 1 or more: no power to compute on every line
    if (fabs(scale->x) >= 1 && fabs(scale->y) >= 1)
        return;
    const double least = pow(10.0, -pdc->floatdigits);
    if ((scale->x == 0 || fabs(scale->x) >= least) && (scale->y == 0 || fabs(scale->y) >= least))
        return;
    pdc_warning(pdc, 1114, pdc_errprintf(pdc, "%f 0 0 %f 0 0", scale->x, scale->y), nullptr,
                nullptr, nullptr);
    if (scale->x != 0 && fabs(scale->x) < least)
        scale->x = copysign(least, scale->x);
    if (scale->y != 0 && fabs(scale->y) < least)
        scale->y = copysign(least, scale->y);
}

static void store_fitsizes(pdf_fitres *fr, double w, double h, const pdc_vector *scale,
                           const pdc_vector *elemsize)
{
    fr->textwidth = w;
    fr->textheight = h;
    fr->fitscalex = scale->x;
    fr->fitscaley = scale->y;
    fr->objectwidth = elemsize->x;
    fr->objectheight = elemsize->y;
}

static double font_metric_length(const pdf_text_options *to, int metric, const pdc_matrix *X)
{
    return pdc_transform_scalar(X, to->fontsize / 1000 * metric);
}

static void measure_results(PDF *p, pdf_fitres *fr, pdf_font *font, const pdf_text_options *to,
                            const pdc_matrix *M, const pdc_matrix *ctm, double x1, double y1,
                            double w, double h, double ydir, const double *margin)
{
    pdc_matrix X = *M;
    if (ctm != nullptr)
        pdc_multiply_matrix3(&X, M, ctm);
    pdc_vector S = pdc_transform_xy(&X, x1, y1), E, Q;
    if (!font->ft.vertical)
    {
        E = pdc_transform_xy(&X, x1 + w, y1);
        Q = pdc_transform_xy(&X, x1, y1 + ydir * h);
        fr->width = pdc_get_distance(&S, &E);
        fr->height = pdc_get_distance(&S, &Q);
    }
    else
    {
        E = pdc_transform_xy(&X, x1, y1 - ydir * h);
        Q = pdc_transform_xy(&X, x1 + w, y1);
        fr->height = pdc_get_distance(&S, &E);
        fr->width = pdc_get_distance(&S, &Q);
    }
    fr->outerwidth = fr->width + 2 * fabs(margin[0]);
    fr->outerheight = fr->height + 2 * fabs(margin[1]);
    pdc_get_unit_vector(&S, &E, &fr->writingdirx, &fr->writingdiry);
    pdc_get_unit_vector(&S, &Q, &fr->perpendiculardirx, &fr->perpendiculardiry);
    fr->startx = S.x;
    fr->starty = S.y;
    fr->endx = E.x;
    fr->endy = E.y;
    if (fr->righttoleft == 1)
    {
        fr->startx = E.x, fr->starty = E.y, fr->endx = S.x, fr->endy = S.y;
        fr->writingdirx = -fr->writingdirx;
        fr->writingdiry = -fr->writingdiry;
    }
    fr->scalex = fabs(w) < TL_EPS ? 1.0 : fr->width / w;
    fr->scaley = fabs(h) < TL_EPS ? 1.0 : fr->height / h;
    fr->angle = atan2(fr->writingdiry, fr->writingdirx) * 180 / M_PI;
    fr->ascender = font_metric_length(to, font->ft.m.ascender, &X);
    fr->capheight = font_metric_length(to, font->ft.m.capHeight, &X);
    fr->xheight = font_metric_length(to, font->ft.m.xHeight, &X);
    fr->descender = font_metric_length(to, font->ft.m.descender, &X);
    (void) p;
}

static void place_leaders(PDF *p, pdf_text_options *to, pdf_fit_options *fit,
                          const pdc_matrix *ML, double bw, double bh, double ydir, double x1,
                          double y1, int mode)
{
    pdc_core *pdc = p->pdc;
    fit->leader->yposition = pdf_get_textfont_height(p, to, fit->leader->yposition);
    double endx = pdf_get_tstate(p, to_textx), endy = 0;
    if (mode == 2)
        pdf_calculate_shadow_offset(p, &endx, &endy, -1.0, fit->shadow, to);
    pdc_matrix inv;
    pdc_invert_matrix(pdc, &inv, pdf_current_ctm(p));
    // the inner box from the coordinates it was set up in to the line's own
    pdc_matrix K;
    pdc_multiply_matrix3(&K, ML, &inv);
    pdc_rectangle box;
    pdc_rect_init(&box, fit->margin[0], ydir * fit->margin[1], fit->margin[0] + bw,
                  ydir * (fit->margin[1] + bh));
    pdc_rectangle r;
    pdc_rect_transform_into(&K, &box, &r);
    pdf_create_leaders(p, r.llx, x1, endx, r.urx, y1, to, fit, mode);
    // The leaders may have given the page's text state their own font, size and spacing: the
    // line's mask names them too, so that a line without q/Q puts the page's values back.
    to->mask |= PDF_TO_BIT(to_font) | PDF_TO_BIT(to_fontsize) | PDF_TO_BIT(to_charspacing);
}

// What the sections of a fit share: the line's measures, the box, and the matrix that grows
// from the reference point to the line's first glyph. Plain data, so that a raise in any
// section leaves nothing to destroy.
struct tl_fit
{
    pdf_font *font;
    double ydir;
    int measure, q, odd, vert, flags;
    double w, h, bottom;
    double bw, bh;
    int hasw, hash, hasmargin;
    pdc_vector boxrel, textrel, elemsize, scale;
    pdc_rectangle elembox;
    pdc_matrix M;
    const pdc_matrix *ctm;
    pdc_matrix ML;
    bool haveML;
    bool clipped;
    pdc_rectangle cliprect;
    pdc_matrix clipM;
    pdc_rectangle elemrect;
    pdc_matrix C;
    double x1, y1, margin[2];
};

// The text options the line is measured and drawn with, and its width and height as the box
// sees them: the matchbox's height stands for a horizontal line's. Returns the kerning the
// call gave, which a line on a path turns off while it is set.
static int measure_in_box(PDF *p, pdf_fitres *fr, pdf_text_options *to, pdf_fit_options *fit,
                          pdc_ushort *gtext, int n, tl_fit *s)
{
    pdf_calculate_text_options(p, to, 0, 1.0, 1e-6,
                               s->odd ? fit->boxsize[0] : fit->boxsize[1], 0);
    if (!s->measure)
        pdf_set_text_options(p, to, 0);
    // glyphs on a path stand apart: pair kerning does not apply
    int kerning = to->kerning;
    if (fit->textpath != -1)
        to->kerning = 0;
    to->featureset.w[0] |= 1u;
    if (s->measure)
    {
        fr->pathglyphs = gtext;
        fr->npathglyphs = n;
    }
    s->h = 0;
    s->w = pdf_calculate_textwidth(p, gtext, 0, n - 1, s->flags & ~PDF_TF_XADVANCE, to, &s->h);
    s->w = pdf_remove_last_charspacing(s->w, to);
    double top = 0;
    s->bottom = 0;
    pdf_get_mbox_boxheight(p, fit->matchbox, to, &top, &s->bottom);
    if (!s->vert)
        s->h = fabs(top) + fabs(s->bottom);
    return kerning;
}

// A line on a path is set glyph by glyph along it: none of the box's sections apply.
static int fit_on_path(PDF *p, pdf_fitres *fr, pdf_text_options *to, pdf_fit_options *fit,
                       const pdc_ushort *gtext, int n, int kerning, const tl_fit *s)
{
    // glyphs of raw CMap bytes cannot be set one by one
    if (pdf_font_keeps_cmap_codes(s->font))
    {
        to->kerning = kerning;
        pdc_error(p->pdc, PDF_E_TEXT_PATHTEXT_CJK, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    double len = pdf_fit_textline_on_path(p, gtext, 0, n - 1, s->flags & ~PDF_TF_XADVANCE, to,
                                          fit, s->w, s->h, 0.0,
                                          s->vert ? 0.0 : fabs(s->bottom));
    if (s->measure)
    {
        fr->pathlength = len;
        fr->pathoptions = fit->textpathopts;
        fit->textpathopts = nullptr;
        fr->height = s->h;
    }
    to->kerning = kerning;
    return 1;
}

// A justified line fills the inner box's width by word spacing, character spacing or
// horizontal scaling, the first of them the line can use. False when the line is no
// candidate, and the fit method places it instead.
static bool justify_line(PDF *p, pdf_fitres *fr, pdf_text_options *to,
                         const pdf_fit_options *fit, const pdc_ushort *gtext, int n,
                         const pdc_rectangle *fitbox, tl_fit *s)
{
    if (!(fit->fitmethod == pdc_tauto && fit->justifymethod != 0 && !s->vert && s->hasw &&
          fabs(s->w) >= TL_EPS && fit->stamp == 0 && fit->alignchar == 0))
        return false;
    pdc_place_element(pdc_nofit, fit->shrinklimit, fitbox, &s->boxrel, &s->elemsize,
                      &s->textrel, 1.0, &s->elembox, &s->scale);
    if (s->measure)
        store_fitsizes(fr, s->w, s->h, &s->scale, &s->elemsize);
    double gap = s->bw - (s->elembox.urx - s->elembox.llx);
    if (fabs(gap) < TL_EPS)
        return true;
    int spaces = 0;
    if (s->font->spacegid != 0)
        for (int k = 0; k < n; ++k)
            if (gtext[k] == s->font->spacegid)
                ++spaces;
    bool done = true;
    int measure = s->measure;
    // The page's text state takes the line's value for the operators. The line's own mask
    // marks it too, so that a line without q/Q puts the page's value back.
    auto justify = [&](double value, int code)
    {
        if (measure)
            return;
        pdf_set_tstate(p, value, code);
        to->mask |= PDF_TO_BIT(code);
    };
    if ((fit->justifymethod & PDF_JUSTIFY_WORDSPACING) && spaces > 0)
    {
        to->wordspacing += gap / spaces;
        justify(to->wordspacing, to_wordspacing);
    }
    else if ((fit->justifymethod & PDF_JUSTIFY_CHARSPACING) && n > 1)
    {
        to->charspacing += gap / (n - 1);
        justify(to->charspacing, to_charspacing);
    }
    else if (fit->justifymethod & PDF_JUSTIFY_HORIZSCALING)
    {
        to->horizscaling *= s->bw / (s->elembox.urx - s->elembox.llx);
        justify(to->horizscaling, to_horizscaling);
    }
    else
        done = false;
    if (done)
    {
        s->w += gap;
        s->elembox.llx = 0;
        s->elembox.urx = s->w;
    }
    return true;
}

// Where the line sits in the inner box and at what scale. 0 when the line must not be placed.
static int place_in_box(PDF *p, pdf_fitres *fr, pdf_text_options *to, pdf_fit_options *fit,
                        const pdc_ushort *gtext, int n, int raise, tl_fit *s)
{
    pdc_core *pdc = p->pdc;
    s->bw = fit->boxsize[0] - 2 * fit->margin[0];
    s->bh = fit->boxsize[1] - 2 * fit->margin[1];
    if (s->bw < 0)
        s->bw = 0;
    if (s->bh < 0)
        s->bh = 0;
    s->hasw = s->bw > TL_EPS;
    s->hash = s->bh > TL_EPS;
    s->hasmargin = fit->margin[0] > TL_EPS || fit->margin[1] > TL_EPS;
    pdc_rectangle fitbox;
    pdc_rect_init(&fitbox, 0, 0, s->bw, s->bh);
    s->boxrel = {fit->position[0] / 100, fit->position[1] / 100};
    s->textrel = s->boxrel;
    s->elemsize = s->odd ? pdc_vector{s->h, s->w} : pdc_vector{s->w, s->h};
    s->scale = {1, 1};

    if (fit->alignchar != 0 && !align_on_char(p, s->font, to, fit, gtext, n, s->flags, s->w,
                                              s->q, s->measure, raise, &s->textrel))
        return 0;
    if (!justify_line(p, fr, to, fit, gtext, n, &fitbox, s))
    {
        int method = fit->fitmethod;
        if (!(s->hasw && s->hash))
            method = pdc_nofit;
        pdc_place_element(method, fit->shrinklimit, &fitbox, &s->boxrel, &s->elemsize,
                          &s->textrel, 1.0, &s->elembox, &s->scale);
        // a measure reports the scale the fit needs, which a Block's trial refuses
        if (s->measure)
            store_fitsizes(fr, s->w, s->h, &s->scale, &s->elemsize);
        else
            keep_scale_writable(pdc, &s->scale);
    }
    char justify[64];
    if (pdc_logg_is_enabled(pdc, 5, trc_text))
        pdc_logg(pdc,
                 "\t\tFitting input parameter:\n\t\t\tfitmethod = %s\n\t\t\tjustifymethod = "
                 "%s\n\t\t\tshrinklimit = %f\n\t\t\trefpoint = %f, %f\n\t\t\tboxsize = %f, "
                 "%f\n\t\t\tfitrelpos = %f, %f\n\t\t\telemsize = %f, %f\n\t\t\ttextrelpos = %f, "
                 "%f\n\t\tFitting output parameter:\n\t\t\telembox = %f, %f, %f, "
                 "%f\n\t\t\telemscale = %f, %f\n",
                 pdf_fit_keyword(fit->fitmethod, pdf_fitmethod_keylist),
                 pdf_justify_words(justify, sizeof justify, fit->justifymethod),
                 fit->shrinklimit, fit->refpoint[0], fit->refpoint[1], s->bw, s->bh,
                 s->boxrel.x, s->boxrel.y, s->elemsize.x, s->elemsize.y, s->textrel.x,
                 s->textrel.y, s->elembox.llx, s->elembox.lly, s->elembox.urx, s->elembox.ury,
                 s->scale.x, s->scale.y);
    return 1;
}

// The embedding matrix: the reference point, inside a stamp's base, turned by rotate. A border
// and a clip are drawn in the box's own coordinates, so the matrix goes onto the page first.
static void embedding_matrix(PDF *p, const pdf_fit_options *fit, const pdc_matrix *base,
                             tl_fit *s)
{
    pdc_translation_matrix(fit->refpoint[0], fit->refpoint[1], &s->M);
    if (base != nullptr)
    {
        // the translation acts inside the base's coordinates
        pdc_matrix T = s->M;
        pdc_multiply_matrix3(&s->M, &T, base);
    }
    if (fabs(fit->rotate) >= TL_EPS)
        rotate_first(s->ydir * fit->rotate, &s->M);

    s->ctm = pdf_current_ppt(p) != nullptr ? pdf_current_ctm(p) : nullptr;
    s->haveML = false;
    if (fit->leader != nullptr && s->hasw && s->ctm != nullptr)
    {
        pdc_multiply_matrix3(&s->ML, &s->M, s->ctm);
        s->haveML = true;
    }
    if (s->measure)
        return;
    if (fit->showborder || fit->fitmethod == pdc_clip || fit->fitmethod == pdc_slice)
    {
        pdf_concat_raw(p, &s->M);
        pdc_identity_matrix(&s->M);
    }
    if (fit->showborder)
    {
        pdc_rectangle r;
        pdc_rect_init(&r, 0, 0, fit->boxsize[0], s->ydir * fit->boxsize[1]);
        int art = pdf_tagged_begin_layout_artifact(p, &r);
        if (s->hash)
        {
            if (s->hasmargin)
                pdf__rect(p, fit->margin[0], s->ydir * fit->margin[1], s->bw, s->bh);
            pdf__rect(p, 0, 0, fit->boxsize[0], fit->boxsize[1]);
            pdf__stroke(p);
            if (art >= 0)
                pdf_tagged_update_item_bbox(p, &r, nullptr);
        }
        if (art >= 0)
            pdf__end_item(p, art);
    }
}

// The clipping box of clip and slice and the matrix it is given in, which the matchbox is cut
// to later; then the matrix moves into the inner box.
static void clipping_box(PDF *p, const pdf_fit_options *fit, tl_fit *s)
{
    s->clipped = fit->stamp == 0 && (fit->fitmethod == pdc_clip || fit->fitmethod == pdc_slice);
    if (s->clipped)
    {
        double cw = fit->boxsize[0] < TL_EPS ? TL_NOCLIP : fit->boxsize[0];
        double ch = fit->boxsize[1] < TL_EPS ? TL_NOCLIP : fit->boxsize[1];
        if (!s->measure)
        {
            pdf__rect(p, 0, 0, cw, ch);
            pdf__clip(p);
        }
        pdc_rect_init(&s->cliprect, 0, 0, cw, s->ydir * ch);
        s->clipM = s->M;
        if (s->ctm != nullptr)
            pdc_multiply_matrix3(&s->clipM, &s->M, s->ctm);
    }
    if (s->hasmargin)
    {
        double tx = s->hasw ? fit->margin[0] : fit->margin[0] * (1 - 2 * fit->position[0] / 100);
        double ty = s->ydir * (s->hash ? fit->margin[1]
                                       : fit->margin[1] * (1 - 2 * fit->position[1] / 100));
        translate_first(tx, ty, &s->M);
    }
}

// A stamp runs across the box's diagonal: the line is fitted again, as a plain line in the
// stamp's own box, inside the matrix so far.
static int fit_stamp(PDF *p, pdf_fitres *fr, pdf_text_options *to, pdf_fit_options *fit,
                     pdc_ushort *gtext, int n, int flags, int raise, const tl_fit *s)
{
    double a = s->vert ? s->h / s->w : s->w / to->fontsize;
    double L = 0, H = 0, x0 = 0, y0 = 0;
    pdc_fit_textflow_geometry(s->bw, s->bh, a, &L, &H, &x0, &y0);
    to->fontsize = H;
    to->pcmask &= ~PDF_TO_BIT(to_fontsize);
    pdf_fit_options saved = *fit;
    fit->boxsize[0] = L;
    fit->boxsize[1] = H;
    if (fit->stamp == 1)
    {
        fit->refpoint[0] = x0;
        fit->refpoint[1] = 0;
    }
    else
    {
        fit->refpoint[0] = 0;
        fit->refpoint[1] = s->ydir * (s->bh - y0);
    }
    fit->rotate = atan2(fit->stamp * (s->bh - y0), s->bw - x0) * 180 / M_PI;
    fit->fitmethod = pdc_meet;
    fit->position[0] = fit->position[1] = 50;
    fit->margin[0] = fit->margin[1] = 0;
    fit->alignchar = 0;
    fit->stamp = 0;
    int result = pdf_fit_textline_core(p, fr, to, fit, &s->M, gtext, n, flags, raise);
    *fit = saved;
    return result;
}

// The matchbox is given in the line's own coordinates, cut to the clipping box when there is
// one.
static void place_matchbox(PDF *p, const pdf_fit_options *fit, const tl_fit *s)
{
    pdc_rectangle r = s->elemrect;
    if (s->clipped)
    {
        pdc_matrix now = s->M, inv, X;
        if (s->ctm != nullptr)
            pdc_multiply_matrix3(&now, &s->M, pdf_current_ctm(p));
        pdc_invert_matrix(p->pdc, &inv, &now);
        pdc_multiply_matrix3(&X, &s->clipM, &inv);
        pdc_rectangle c;
        pdc_rect_transform_into(&X, &s->cliprect, &c);
        pdc_rect_intersect(&r, &s->elemrect, &c);
    }
    pdf_place_textline_mbox(p, fit->matchbox, &r, s->measure, s->measure ? &s->C : nullptr);
}

// Orientation: the line starts at the corner of its placed box it begins in, turned by
// orientate, and is scaled last; the matchbox and a tagged item take the unscaled box.
static void orientate_line(PDF *p, pdf_fitres *fr, const pdf_fit_options *fit, tl_fit *s)
{
    pdc_core *pdc = p->pdc;
    double ydir = s->ydir;
    s->elembox.lly *= ydir;
    s->elembox.ury *= ydir;
    pdc_vector pts[5];
    pdc_rect2polyline(nullptr, &s->elembox, pts);
    translate_first(pts[s->q].x, pts[s->q].y, &s->M);
    if (fit->orientate != 0)
        rotate_first(ydir * fit->orientate, &s->M);
    double ew = s->elembox.urx - s->elembox.llx, eh = s->elembox.ury - s->elembox.lly;
    s->margin[0] = fit->margin[0];
    s->margin[1] = fit->margin[1];
    if (s->odd)
    {
        double t = ew;
        ew = eh * ydir;
        eh = t * ydir;
        s->margin[0] = fit->margin[1];
        s->margin[1] = fit->margin[0];
    }
    pdc_rect_init(&s->elemrect, 0, 0, ew, eh);
    s->C = s->M;
    if (s->measure)
    {
        if (s->ctm != nullptr)
            pdc_multiply_matrix3(&s->C, &s->M, s->ctm);
        pdc_rect2polyline_ext(&s->C, &s->elemrect, fr->corners);
    }
    else if (fit->matchbox != nullptr || pdf_tagged_is_active(p))
    {
        pdf_concat_raw(p, &s->M);
        pdc_identity_matrix(&s->M);
        if (pdf_tagged_is_active(p))
            pdf_tagged_update_item_bbox(p, &s->elemrect, nullptr);
    }
    if (fit->matchbox != nullptr)
        place_matchbox(p, fit, s);

    if (fabs(s->scale.x - 1) >= TL_EPS || fabs(s->scale.y - 1) >= TL_EPS)
    {
        pdc_matrix S;
        pdc_scale_matrix(s->scale.x, s->scale.y, &S);
        premultiply(&S, &s->M);
    }
    s->x1 = s->vert ? s->w * 0.5 : 0;
    s->y1 = s->vert ? ydir * s->h : ydir * fabs(s->bottom);
    if (pdc_logg_is_enabled(pdc, 5, trc_text))
        pdc_logg(pdc,
                 "\t\tReference point:\n\t\t\tx = %f\n\t\t\ty = %f\n\t\tEmbedding matrix "
                 "components of textline fitting:\n\t\t\ta = %f\n\t\t\tb = %f\n\t\t\tc = "
                 "%f\n\t\t\td = %f\n\t\t\te = %f\n\t\t\tf = %f\n",
                 s->x1, s->y1, s->M.a, s->M.b, s->M.c, s->M.d, s->M.e, s->M.f);
}

// Output: the text, under its shadow when it has one, its leaders and its link.
static void output_line(PDF *p, pdf_text_options *to, pdf_fit_options *fit,
                        const pdc_ushort *gtext, int n, const tl_fit *s)
{
    int flags = s->flags;
    double x1 = s->x1, y1 = s->y1;
    pdf_concat_raw(p, &s->M);
    if (!(flags & PDF_TF_FALLBACK))
        flags |= PDF_TF_LASTRUN;
    int passes = fit->shadow != nullptr ? 2 : 1;
    int span = 0;
    for (int pass = passes; pass >= 1; --pass)
    {
        // the shadow is an artifact of its own: the line's marked content opens after it
        if (pass == 1)
            span = pdf_set_tagged_flag_and_mc(p, to, &flags);
        pdf_put_textline_pass(p, gtext, n, flags & ~PDF_TF_XADVANCE, x1, y1, s->w, s->h,
                              pass == 2 ? fit->shadow : nullptr, to);
        if (fit->leader != nullptr && s->hasw && !s->vert && s->haveML)
        {
            // the leaders are artifacts after the text: the line's content ends before them
            if (pass == 1 && pdf_tagged_is_active(p))
            {
                if (span == 1)
                    pdf_tagged_end_own_mc(p);
                span = 0;
                pdf_tagged_close_item_mc(p);
            }
            place_leaders(p, to, fit, &s->ML, s->bw, s->bh, s->ydir, x1, y1, pass);
        }
        if (pass == 2)
            pdf_end_shadow(p, fit->shadow, to);
    }
    if (span == 1)
        pdf_tagged_end_own_mc(p);
    if (to->link != nullptr && !(flags & PDF_TF_FALLBACK))
    {
        double fs = to->fontsize;
        pdf_create_link(p, to->linktype, x1, y1 + s->ydir * fs / 1000 * s->font->ft.m.descender,
                        x1 + s->w, y1 + s->ydir * fs, nullptr, to->link, 0);
    }
}

// One fit of a line, for a measure (PDF_TF_MEASURE fills fr) or for output, section by section.
int pdf_fit_textline_core(PDF *p, pdf_fitres *fr, pdf_text_options *to, pdf_fit_options *fit,
                          const pdc_matrix *base, pdc_ushort *gtext, int n, int flags,
                          int raise)
{
    tl_fit s;
    s.font = pdf_get_font(p, to->font);
    s.ydir = pdf_get_ydirection(p);
    s.measure = (flags & PDF_TF_MEASURE) != 0;
    s.q = fit->orientate / 90;
    s.odd = s.q % 2;
    s.vert = s.font->ft.vertical;
    s.flags = flags;

    int kerning = measure_in_box(p, fr, to, fit, gtext, n, &s);
    if (fit->textpath != -1)
        return fit_on_path(p, fr, to, fit, gtext, n, kerning, &s);
    if (!place_in_box(p, fr, to, fit, gtext, n, raise, &s))
        return 0;
    embedding_matrix(p, fit, base, &s);
    clipping_box(p, fit, &s);
    if (fit->stamp != 0 && s.hash && fabs(s.w) >= TL_EPS)
        return fit_stamp(p, fr, to, fit, gtext, n, flags, raise, &s);
    orientate_line(p, fr, fit, &s);
    if (s.measure)
        measure_results(p, fr, s.font, to, &s.M, s.ctm, s.x1, s.y1, s.w, s.h, s.ydir, s.margin);
    else
        output_line(p, to, fit, gtext, n, &s);
    return 1;
}

// ---- the driver -----------------------------------------------------------------------------

int pdf_fit_textline_internal(PDF *p, pdf_fitres *fr, pdf_text_options *to,
                              pdf_fit_options *fit)
{
    pdc_core *pdc = p->pdc;
    int flags = fr != nullptr ? (int) fr->flags : PDF_TF_NORESULT;
    int raise = fr != nullptr ? fr->raiseerrors : 1;
    if (to->nxadvancelist != 0)
        flags |= PDF_TF_NOMARKERS;
    pdc_ushort *g = nullptr;
    int n = 0;
    if (to->textlen > 0)
        flags |= pdf_convert_textstring(p, reinterpret_cast<const pdc_byte *>(to->text),
                                        to->textlen, flags, to,
                                        (flags & PDF_TF_EXTENTONLY) ? nullptr : fr, &g, &n, raise);
    else
        flags |= PDF_TF_EMPTY;
    bool empty = (flags & (PDF_TF_EMPTY | PDF_TF_FAILED)) != 0;
    // an empty line still gets its structure item in a tagged document
    if (empty && ((flags & PDF_TF_MEASURE) || !pdf_tagged_is_active(p)))
        return 0;
    if (empty)
        n = 0;
    else if (!(flags & (PDF_TF_MEASURE | PDF_TF_LOGICAL)))
        pdf_warn_unshaped_rtl(p, to, g, n);
    if (to->shaping && !empty)
    {
        int rtl = -1, direction = -1, actualtext = 0;
        // a line that is only measured leaves the font's glyph texts alone; one measured to
        // have its glyphs drawn later (SVG text keeps its advances) gives them their texts
        bool placed = !(flags & (PDF_TF_MEASURE | PDF_TF_LOGICAL)) ||
                      (flags & PDF_TF_KEEPADVANCES) != 0;
        if (!pdf_shape_textline(p, to, &g, &n, &rtl, &direction, placed ? &actualtext : nullptr))
        {
            if (raise)
                pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            return 0;
        }
        if (rtl >= 0 && fr != nullptr)
            fr->righttoleft = rtl;
        // shaped left-to-right glyphs (reordered, joined) stand for their characters only as
        // a whole: the logical text goes with them as ActualText. Right-to-left glyphs carry
        // their characters in the font, and readers order them; only where a glyph could not
        // take its characters does the line need its text as ActualText.
        if (direction == 0 || actualtext)
            flags |= PDF_TF_ACTUALTEXT;
        // right-to-left text stands at the right end of its box unless placed otherwise
        if (rtl == 1 && fit->position[0] == PDF_POS_AUTO)
            fit->position[0] = 100;
    }
    flags |= PDF_TF_XADVANCE;
    if (to->nxadvancelist != 0 && to->nxadvancelist != n)
        pdc_warning(pdc, PDF_E_TEXT_SIZE_XADVANCELIST_LIST,
                    pdc_errprintf(pdc, "%d", to->nxadvancelist), pdc_errprintf(pdc, "%d", n),
                    nullptr, nullptr);
    if (fit->position[0] == PDF_POS_AUTO)
        fit->position[0] = 0;
    if (flags & PDF_TF_LOGICAL)
        return 1;
    // the conversion buffer is reused by leaders and shadows: work on a copy
    pdc_ushort *gtext = static_cast<pdc_ushort *>(
        pdc_malloc_tmp(pdc, ((size_t) n + 1) * sizeof *gtext, "pdf_fit_textline_internal",
                       nullptr, nullptr));
    if (n > 0)
        memcpy(gtext, g, (size_t) n * sizeof *gtext);
    if (to->nxadvancelist != 0)
    {
        // measuring rewrites the list: the client's values stay untouched
        double *adv = static_cast<double *>(pdc_malloc_tmp(
            pdc, sizeof(double) * (size_t) to->nxadvancelist, "pdf_fit_textline_internal",
            nullptr, nullptr));
        memcpy(adv, to->xadvancelist, sizeof(double) * (size_t) to->nxadvancelist);
        to->xadvancelist = adv;
    }
    int result = 0;
    int item = -1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // the line's marked content begins with its text (in the core): the border, clip,
        // matchbox and shadow before it are no content of the line's item
        if (!(flags & PDF_TF_MEASURE) && pdf_tagged_is_active(p) && fit->tag != nullptr)
            item = pdf__begin_item(p, "", fit->tag);
        if (!empty)
            result = pdf_fit_textline_core(p, fr, to, fit, nullptr, gtext, n, flags, raise);
        if (item != -1)
            pdf__end_item(p, item);
    }
    if (pdc_catch_intern(pdc))
    {
        if (raise)
        {
            pdf_cleanup_fit_options(p, fit);
            pdc_rethrow(pdc);
            return 0;
        }
        if (flags & PDF_TF_MEASURE)
            pdc_error_or_warning(pdc, -1, 1);
        return 0;
    }
    return result;
}

// Measures the prepared line into fr and releases the fitting records.
static int measure_prepared(PDF *p, int extraflags, pdf_fitres *fr, pdf_text_options *to,
                            pdf_fit_options *fit)
{
    pdf_init_fitres(to, fr);
    fr->flags |= (pdc_uint32) extraflags;
    int result = pdf_fit_textline_internal(p, fr, to, fit);
    pdf_cleanup_fit_options(p, fit);
    return result;
}

int pdf_measure_textline(PDF *p, const char *text, int len, int extraflags, pdf_fitres *fr,
                         pdf_text_options *to, pdf_fit_options *fit, const char *optlist)
{
    len = pdf_prepare_textline(p, text, len, PDF_TEXTLINE_MEASURE_MAX, to, fit, optlist);
    if (len == 0)
    {
        pdf_cleanup_fit_options(p, fit);
        return 0;
    }
    return measure_prepared(p, extraflags, fr, to, fit);
}

// The text and fitting records of a line, in temporary memory. Raises 1000.
static void new_line_records(pdc_core *pdc, const char *caller, pdf_text_options **to,
                             pdf_fit_options **fit)
{
    *to = static_cast<pdf_text_options *>(
        pdc_malloc_tmp(pdc, sizeof **to, caller, nullptr, nullptr));
    *fit = static_cast<pdf_fit_options *>(
        pdc_malloc_tmp(pdc, sizeof **fit, caller, nullptr, nullptr));
}

// ---- API bodies ------------------------------------------------------------------------------

static bool reusable(const pdf_text_options *to, const pdf_fit_options *fit);

bool pdf_textline_kept_answers(PDF *p, const pdf_textline_kept *kept)
{
    const pdf_text_options *c = pdf_current_text_options(p);
    if (kept->state == 0 || c == nullptr || kept->fonts_number != p->fonts_number ||
        memcmp(&kept->base, c, sizeof *c) != 0)
        return false;
    if (kept->state < 0)
        return true;
    const pdf_font *font = kept->to.font >= 0 ? pdf_get_font(p, kept->to.font) : nullptr;
    return font != nullptr && (font->usage & PDF_FONT_INUSE);
}

// The records of a line from its list, or from `kept` (may be null) where it answers the
// list, which takes the records made from the list when they can be kept; *fromkept tells
// whether the records are kept ones. The number of text bytes as pdf_prepare_textline.
// Raises as it.
static int prepare_kept(PDF *p, const char *text, int len, int maxlen, pdf_text_options *to,
                        pdf_fit_options *fit, const char *optlist, pdf_textline_kept *kept,
                        bool *fromkept)
{
    pdc_core *pdc = p->pdc;
    *fromkept = false;
    const pdf_text_options *c = pdf_current_text_options(p);
    if (kept == nullptr || c == nullptr)
        return pdf_prepare_textline(p, text, len, maxlen, to, fit, optlist);
    bool answers = pdf_textline_kept_answers(p, kept);
    if (answers && kept->state < 0)
        return pdf_prepare_textline(p, text, len, maxlen, to, fit, optlist);
    if (answers)
    {
        len = pdc_check_text_length(pdc, &text, len, maxlen);
        pdf_init_fit_options(p, 0, fit);
        if (len == 0 && !pdf_tagged_is_active(p))
            return 0;
        *to = kept->to;
        *fit = kept->fit;
        to->text = text;
        to->textlen = len;
        *fromkept = true;
        return len;
    }
    pdf_text_options *base = static_cast<pdf_text_options *>(
        pdc_malloc_tmp(pdc, sizeof *base, "pdf_textline_kept", nullptr, nullptr));
    *base = *c;
    len = pdf_prepare_textline(p, text, len, maxlen, to, fit, optlist);
    if (len == 0)
        return 0;
    kept->base = *base;
    kept->fonts_number = p->fonts_number;
    kept->state = -1;
    if (reusable(to, fit) && fit->tag == nullptr && to->link == nullptr &&
        to->linktype == nullptr && to->nadvancelist == 0 && to->font >= 0)
    {
        kept->state = 1;
        kept->to = *to;
        kept->to.text = nullptr;
        kept->to.textlen = 0;
        kept->fit = *fit;
        *fromkept = true;
    }
    return len;
}

// fit_textline with the records of `kept` (may be null) as prepare_kept takes them, in the
// box `box` (null: the list's own). 0 when a box is given and the records cannot be kept:
// nothing placed then.
static int fit_textline(PDF *p, const char *text, int len, double x, double y,
                        const char *optlist, pdf_textline_kept *kept, const double *box)
{
    pdc_core *pdc = p->pdc;
    pdc_check_pdf_number(pdc, "x", x);
    pdc_check_pdf_number(pdc, "y", y);
    if (box != nullptr && kept->state < 0 && pdf_textline_kept_answers(p, kept))
        return 0;
    pdf_text_options *to;
    pdf_fit_options *fit;
    new_line_records(pdc, "pdf__fit_textline", &to, &fit);
    pdf_text_options savedrec;
    pdf_text_options *saved = &savedrec;
    pdf_text_options *c = pdf_current_text_options(p);
    if (c != nullptr)
        *saved = *c;
    // an empty text writes nothing, unless tagging gives it a structure item
    bool fromkept;
    if (prepare_kept(p, text, len, PDF_TEXTLINE_MAXLEN, to, fit, optlist, kept, &fromkept) ==
            0 &&
        !pdf_tagged_is_active(p))
    {
        pdf_cleanup_fit_options(p, fit);
        return 1;
    }
    if (box != nullptr)
    {
        if (!fromkept)
        {
            pdf_cleanup_fit_options(p, fit);
            return 0;
        }
        // as the option boxsize after the list sets it
        fit->boxsize[0] = box[0];
        fit->boxsize[1] = box[1];
        fit->mask |= PDF_FIT_BOXSIZE;
    }
    fit->refpoint[0] = x;
    fit->refpoint[1] = y;
    int clipping = to->textrendering >= 4;
    pdc_matrix keptctm = *pdf_current_ctm(p);
    if (!clipping)
        pdf__save(p);
    pdf_fit_textline_internal(p, nullptr, to, fit);
    pdf_cleanup_fit_options(p, fit);
    double tx = pdf_get_tstate(p, to_textx), ty = pdf_get_tstate(p, to_texty);
    pdc_matrix M = *pdf_current_ctm(p);
    if (clipping)
    {
        if (c != nullptr)
            pdf_restore_text_options(p, saved, to);
        pdf_set_ctm(p, &keptctm);
    }
    else
    {
        pdf__restore(p);
    }
    pdc_matrix inv;
    pdc_invert_matrix(pdc, &inv, pdf_current_ctm(p));
    pdc_vector P = pdc_transform_xy(&M, tx, ty);
    P = pdc_transform_xy(&inv, P.x, P.y);
    pdf__set_text_pos(p, P.x, P.y);
    return 1;
}

void pdf__fit_textline(PDF *p, const char *text, int len, double x, double y,
                       const char *optlist)
{
    fit_textline(p, text, len, x, y, optlist, nullptr, nullptr);
}

// The records of the list of the last PDF_fit_textline. They answer the next call with the
// same list when no other call came between (nothing else can have changed what the list's
// records are made from: parameters, fonts, the text state) and the kept records answer it.
// Nothing is kept while logging is on, so that a list traces and warns on every call.
#define PDF_LINEMEMO_MAX 256

struct pdf_textline_memo
{
    uint64_t call; // pdc_core.apicalls of the call that used the records
    size_t len;
    char list[PDF_LINEMEMO_MAX];
    pdf_textline_kept kept;
};

void pdf_fit_textline_call(PDF *p, const char *text, int len, double x, double y,
                           const char *optlist)
{
    pdc_core *pdc = p->pdc;
    size_t n = optlist != nullptr ? strnlen(optlist, PDF_LINEMEMO_MAX + 1) : 0;
    if (n == 0 || n > PDF_LINEMEMO_MAX || pdc_logg_is_active(pdc))
    {
        fit_textline(p, text, len, x, y, optlist, nullptr, nullptr);
        return;
    }
    pdf_textline_memo *m =
        pdf_create_state(p, &pdf_text_state_of(p)->linememo, "pdf_fit_textline_call");
    if (m->call + 1 != pdc->apicalls || m->len != n || memcmp(m->list, optlist, n) != 0)
    {
        m->kept.state = 0;
        memcpy(m->list, optlist, n);
        m->len = n;
    }
    m->call = pdc->apicalls;
    fit_textline(p, text, len, x, y, optlist, &m->kept, nullptr);
}

void pdf_cleanup_textline_memo(PDF *p)
{
    if (p->text_state != nullptr)
        pdf_delete_state(p, &p->text_state->linememo);
}

int pdf_fit_textline_kept(PDF *p, const char *text, int len, double x, double y,
                          const char *optlist, pdf_textline_kept *kept, double boxw,
                          double boxh)
{
    const double box[2] = {boxw, boxh};
    return fit_textline(p, text, len, x, y, optlist, kept, box);
}

// The matrix *I that maps measured values into the user coordinates; returns the factor of
// its lengths.
static double info_matrix(PDF *p, pdc_matrix *I)
{
    pdc_identity_matrix(I);
    if (pdf_current_ppt(p) != nullptr)
        pdc_invert_matrix(p->pdc, I, pdf_current_ctm(p));
    return sqrt(fabs(I->a * I->d - I->b * I->c));
}

// The result and line records of a measurement, in temporary memory. Raises 1000.
static pdf_fitres *new_measure_records(pdc_core *pdc, pdf_text_options **to,
                                       pdf_fit_options **fit)
{
    pdf_fitres *fr = static_cast<pdf_fitres *>(
        pdc_calloc_tmp(pdc, sizeof *fr, "pdf__info_textline", nullptr, nullptr));
    new_line_records(pdc, "pdf__info_textline", to, fit);
    return fr;
}

// Records that hold nothing the fit frees or rewrites, and no shaping, serve any text.
static bool reusable(const pdf_text_options *to, const pdf_fit_options *fit)
{
    return fit->shadow == nullptr && fit->leader == nullptr && fit->matchbox == nullptr &&
           fit->textpath == -1 && fit->textpathopts == nullptr && to->nxadvancelist == 0 &&
           !to->shaping;
}

int pdf_textline_extent(PDF *p, const char *text, int len, const char *optlist, double *width,
                        double *height, pdf_textline_kept *kept)
{
    // a measurement keeps nothing past its return: its records stay in this frame (a table
    // measures every cell)
    pdf_text_options torec;
    pdf_fit_options fitrec;
    pdf_fitres frrec;
    memset(&frrec, 0, sizeof frrec);
    pdf_text_options *to = &torec;
    pdf_fit_options *fit = &fitrec;
    pdf_fitres *fr = &frrec;
    *width = *height = 0;
    bool fromkept;
    len = prepare_kept(p, text, len, PDF_TEXTLINE_MEASURE_MAX, to, fit, optlist, kept,
                       &fromkept);
    if (len == 0)
    {
        pdf_cleanup_fit_options(p, fit);
        return 0;
    }
    if (!measure_prepared(p, PDF_TF_EXTENTONLY, fr, to, fit))
        return 0;
    pdc_matrix I;
    double lenfactor = info_matrix(p, &I);
    *width = fr->width * lenfactor;
    *height = fr->height * lenfactor;
    return fromkept ? 1 : 0;
}

double pdf__info_textline(PDF *p, const char *text, int len, const char *keyword,
                          const char *optlist)
{
    pdc_core *pdc = p->pdc;
    int code = pdc_get_required_keycode(pdc, "keyword", keyword, pdf_info_keylist);
    if (code == PDC_KEY_NOTFOUND)
        return 0;
    int extra = code >= INFO_FIRST_LOGICAL ? PDF_TF_LOGICAL : 0;
    double dflt = code == INFO_SCRIPTLIST ? -1 : 0;
    pdf_text_options *to;
    pdf_fit_options *fit;
    pdf_fitres *fr = new_measure_records(pdc, &to, &fit);
    if (!pdf_measure_textline(p, text, len, extra, fr, to, fit, optlist))
        return dflt;
    pdc_matrix I;
    double lenfactor = info_matrix(p, &I);
    double v[24] = {fr->angle,        fr->pathlength, fr->textwidth,   fr->textheight,
                    fr->objectwidth,  fr->objectheight, fr->fitscalex, fr->fitscaley,
                    fr->startx,       fr->starty,     fr->endx,        fr->endy,
                    fr->writingdirx,  fr->writingdiry, fr->perpendiculardirx,
                    fr->perpendiculardiry, fr->scalex, fr->scaley,     fr->width,
                    fr->height,       fr->ascender,   fr->capheight,   fr->xheight,
                    fr->descender};
    if (code == 8 || code == 9 || code == 10 || code == 11)
    {
        int b = code < 10 ? 8 : 10;
        pdc_vector P = pdc_transform_xy(&I, v[b], v[b + 1]);
        v[b] = P.x;
        v[b + 1] = P.y;
    }
    else if (code >= 12 && code <= 15)
    {
        int b = code < 14 ? 12 : 14;
        double x = I.a * v[b] + I.c * v[b + 1], y = I.b * v[b] + I.d * v[b + 1];
        double l = sqrt(x * x + y * y);
        v[b] = l < TL_EPS ? 0 : x / l;
        v[b + 1] = l < TL_EPS ? 0 : y / l;
    }
    else if (code >= 16 && code <= 23)
    {
        v[code] *= lenfactor;
    }
    if (code >= INFO_FIRST_LOGICAL)
        pdc_logg_cond(pdc, 1, trc_text,
                      "\tInfo textline, logical results:\n\tunmappedchars = %d\n\treplacedchars "
                      "= %d\n\tunknownchars = %d\n\twellformed = 1\n\trighttoleft = %d\n",
                      fr->replacedchars + fr->unknownchars, fr->replacedchars,
                      fr->unknownchars, fr->righttoleft);
    else
        pdc_logg_cond(pdc, 1, trc_text,
                      "\tInfo textline, geometry results:\n\tangle = %f\n\tpathlength = "
                      "%f\n\ttextwidth = %f\n\ttextheight = %f\n\tobjectwidth = "
                      "%f\n\tobjectheight = %f\n\tfitscalex = %f\n\tfitscaley = %f\n"
                      "\tstartx = %f\n\tstarty = %f\n\tendx = %f\n\tendy = %f\n"
                      "\twritingdirx = %f\n\twritingdiry = %f\n\tperpendiculardirx = %f\n"
                      "\tperpendiculardiry = %f\n\tscalex = %f\n\tscaley = %f\n"
                      "\twidth = %f\n\theight = %f\n\tascender = %f\n\tcapheight = %f\n"
                      "\txheight = %f\n\tdescender = %f\n",
                      v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11],
                      v[12], v[13], v[14], v[15], v[16], v[17], v[18], v[19], v[20], v[21],
                      v[22], v[23]);
    if (code < INFO_BOUNDINGBOX)
        return v[code];
    switch (code)
    {
    case INFO_BOUNDINGBOX:
    {
        pdc_rectangle r;
        pdf_get_fitres_bbox(p, fr, &I, &r);
        int path = pdf_new_path(p);
        pdf_mark_path_internal(p, path, 1);
        pdf_add_path_vertex(p, path, r.llx, r.lly, pdf_vt_move);
        pdf_add_path_vertex(p, path, r.urx, r.lly, pdf_vt_line);
        pdf_add_path_vertex(p, path, r.urx, r.ury, pdf_vt_line);
        pdf_add_path_vertex(p, path, r.llx, r.ury, pdf_vt_line);
        return pdc_get_client_handle(pdc, path);
    }
    case 25:
    case 26:
        return fr->replacedchars + fr->unknownchars;
    case 27:
        return fr->replacedchars;
    case 28:
        return fr->unknownchars;
    case 29:
        return 1;
    case 30:
        return fr->righttoleft;
    default:
        return pdf_get_scriptlist(p, fr->scriptcounts);
    }
}

// ---- API entries -------------------------------------------------------------------------------

extern "C" void PDF_fit_textline(PDF *p, const char *text, int len, double x, double y,
                                 const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_fit_textline, "(p_%p, \"%T\", /*c*/%d, %f, %f, \"%T\")\n",
                       static_cast<void *>(p), text, len, len, x, y, optlist, 0))
        return;
    pdf_fit_textline_call(p, text, len, x, y, optlist);
    pdf_exit_api(p, pdf_fn_PDF_fit_textline);
}

extern "C" double PDF_info_textline(PDF *p, const char *text, int len, const char *keyword,
                                    const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_info_textline, "(p_%p, \"%T\", /*c*/%d, \"%s\", \"%T\")\n",
                       static_cast<void *>(p), text, len, len, keyword, optlist, 0))
        return pdf_refused_double(pdf_fn_PDF_info_textline);
    double v = pdf__info_textline(p, text, len, keyword, optlist);
    return pdf_exit_double_api(p, pdf_fn_PDF_info_textline, v);
}
