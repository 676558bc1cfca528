// Placing an image: the XObject fitting options, orientation, resolution, fitting into a
// box, clipping, matchboxes, tagging, the content operators, and the placement queries of
// PDF_info_image.
#include "image/pdf_image_priv.h"
#include "image/pdf_template.h"
#include "image/pdf_photoshop.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "api/pdf_strlist.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "document/pdf_document.h"
#include "document/pdf_dpxobj.h"
#include "graphics/pdf_matchbox.h"
#include "font/pdf_font.h"
#include "graphics/pdf_gstate.h"
#include "graphics/pdf_path.h"
#include "pdfimport/pdf_wex.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_text.h"
#include "text/pdf_textline.h"

#define FIT_EPS 1e-6
#define FIT_NOCLIP 14400.0

// Given bits of pdf_xobject_options.given.
#define XO_GSTATE 0x10
#define XO_IGNOREORIENTATION 0x20
#define XO_IGNORECLIPPINGPATH 0x40
#define XO_DPI 0x100
#define XO_SCALE 0x200

// Options of the placement that only XObjects have.
struct pdf_xobject_options
{
    int adjustpage;
    int ignoreorientation;
    int ignoreclippingpath;
    int given;
    int im;
    double dpi[2];
    double scale[2];
    int gstate;
    int imported;   // the XObject is an imported page
    int cloneboxes; // placed at its own coordinates, the page taking over its boxes
};
static_assert(std::is_trivially_destructible_v<pdf_xobject_options>);

constexpr pdc_keyword_entry pdf_dpi_keylist[] = {{"none", -999999}, {"internal", 0}, {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_dpi_keylist));

static constexpr pdc_option_def pdf_fit_xobject_options[] = {
    {"adjustpage", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"cloneboxes", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"ignoreorientation", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"ignoreclippingpath", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"imagewarning", pdc_booleanlist, PDC_OPTF_DEPRECATED7, 1, 1, 0.0, 0.0, nullptr, 0},
    {"dpi", pdc_scalarlist, 0, 1, 2, 0.0, 2147483647.0, pdf_dpi_keylist, 0},
    {"scale", pdc_scalarlist, PDC_OPTF_NONZERO, 1, 2, -1e18, 1e18, nullptr, 0},
    {"gstate", pdc_gstatehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"useembeddedimage", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"position", pdc_scalarlist, 0, 1, 2, -1e18, 1e18, pdf_position_keylist, 0},
    {"blind", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fitmethod", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_fitmethod_keylist, 0},
    PDF_FIT_OPTION_ROWS,
    {"showborder", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"matchbox", pdc_stringlist, PDC_OPTF_OPTLISTSEP, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"boxsize", pdc_scalarlist, 0, 2, 2, 0.0, 1e18, nullptr, 0},
    {"tag", pdc_stringlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_fit_xobject_options));

const pdc_option_def *pdf_fit_xobject_optdefs()
{
    return pdf_fit_xobject_options;
}

static void init_xobject_options(pdf_xobject_options *xo)
{
    memset(xo, 0, sizeof *xo);
    xo->im = -1;
    xo->scale[0] = xo->scale[1] = 1;
    xo->gstate = -1;
}

static void get_xobject_options(PDF *p, pdf_xobject_options *xo, pdc_option_result *res)
{
    pdc_core *pdc = p->pdc;
    double dv[2];
    int n;
    int flag = 0;
    // other XObjects have no boxes to hand over: silently without effect
    if (xo->imported && pdc_get_optvalues("cloneboxes", res, &flag, nullptr))
    {
        if (pdf_get_state(p) != pdf_state_page)
        {
            pdc_error(pdc, PDF_E_DOC_OPTSCOPE_ONLY, "cloneboxes", pdf_current_scope_name(p), "page",
                      nullptr);
            return;
        }
        if (pdf_get_ydirection(p) < 0)
        {
            pdc_error(pdc, PDF_E_IMAGE_OPTION_NOT_USED, "cloneboxes", nullptr, nullptr, nullptr);
            return;
        }
        xo->cloneboxes = flag;
    }
    if (xo->cloneboxes)
    {
        for (const char *name : {"adjustpage", "scale"})
            if (pdc_get_optvalues(name, res, nullptr, nullptr))
                pdc_warning(pdc, 1430, name, nullptr, nullptr, nullptr);
    }
    else if (pdc_get_optvalues("adjustpage", res, &xo->adjustpage, nullptr) &&
             pdf_get_ydirection(p) < 0)
    {
        pdc_error(pdc, PDF_E_IMAGE_OPTION_NOT_USED, "adjustpage", nullptr, nullptr, nullptr);
        return;
    }
    if (pdc_get_optvalues("ignoreorientation", res, &xo->ignoreorientation, nullptr))
        xo->given |= XO_IGNOREORIENTATION;
    if (pdc_get_optvalues("ignoreclippingpath", res, &xo->ignoreclippingpath, nullptr))
        xo->given |= XO_IGNORECLIPPINGPATH;
    if ((n = pdc_get_optvalues("dpi", res, dv, nullptr)) > 0)
    {
        xo->dpi[0] = dv[0];
        xo->dpi[1] = n == 2 ? dv[1] : dv[0];
        xo->given |= XO_DPI;
    }
    if (!xo->cloneboxes && (n = pdc_get_optvalues("scale", res, dv, nullptr)) > 0)
    {
        xo->scale[0] = dv[0];
        xo->scale[1] = n == 2 ? dv[1] : dv[0];
        xo->given |= XO_SCALE;
    }
    if (pdc_get_optvalues("gstate", res, &xo->gstate, nullptr))
        xo->given |= XO_GSTATE;
}

// Both records for the image and its option list (both may be empty).
static void parse_fitxobject_optlist(PDF *p, int im, pdf_xobject_options *xo, pdf_fit_options *fit,
                                     const char *optlist)
{
    const pdf_image *img = pdf_image_at(p, im);
    init_xobject_options(xo);
    xo->im = im;
    xo->ignoreorientation = img->ignoreorientation;
    xo->imported = pdf_image_is_imported_page(p, img);
    pdf_init_fit_options(p, 0, fit);
    fit->kind |= PDF_FIT_XOBJECT;
    if (optlist == nullptr || *optlist == 0)
        return;
    pdc_option_result *res =
        pdc_parse_optionlist(p->pdc, optlist, pdf_fit_xobject_options, pdc_true);
    get_xobject_options(p, xo, res);
    pdf_get_fit_options(p, 0, xo->cloneboxes, fit, res);
}

static void tag_begin(PDF *p, pdf_fit_options *fit, const pdf_image *img, int *item)
{
    *item = -1;
    if (!pdf_tagged_is_active(p))
        return;
    if (fit->tag != nullptr)
        *item = pdf__begin_item(p, "", fit->tag);
    pdf_tagged_update_item_bbox(p, &img->place_box, &img->place_matrix);
    // a template or an imported page carries content of its own, not a raster image; an
    // image wrapped into a template stays one
    int kind = img->type == pdf_img_template && img->embedded_image < 0 ? pdf_content_xobject
                                                                        : pdf_content_image;
    // a template that draws tagged source pages brings their structure instead
    if (kind == pdf_content_xobject && pdf_tagged_place_template_pages(p, img->no))
        return;
    pdf_tagged_check_content(p, kind, "pdf_fit_xobject_internal");
}

static bool scope_allows_image(PDF *p, const pdf_image *img)
{
    int mask = pdf_state_page | pdf_state_pattern | pdf_state_template | pdf_state_glyph;
    int scope = pdf_get_state(p);
    if (scope == pdf_state_glyph && !pdf_get_t3font_colorized(p) && !img->imagemask)
        mask = pdf_state_page | pdf_state_pattern | pdf_state_template;
    if (scope == pdf_state_pattern && !img->imagemask &&
        pdf_get_pattern_painttype(p, pdf_current_ppt(p)->owner) == 2)
        mask = pdf_state_page | pdf_state_template | pdf_state_glyph;
    return pdf_check_scope(p, mask, pdc_true);
}

// What the stages of one placement compute, in the order they compute it.
struct fit_state
{
    pdf_image *img;
    double d; // y direction
    bool blind;
    double bw, bh; // the fitbox
    double w, h;   // the element, then its visible part, scaled
    int q0, m0;    // quarter turns and mirroring of the orientation tag
    pdc_rectangle R; // the visible part of the element, in its own units
    bool clip;     // the clipping path is drawn
    bool rset;     // R clips
    double sx, sy, sh; // the element's scale, that of a strip
    double ux0, uy0;   // the scale of one unit
    double lastfrac;   // the last strip's share of a full one
    int c, q;          // the corner the element starts at, the quarter turns of orientate
    pdc_rectangle P;   // the element fitted into the box
    double fsx, fsy;   // the fitting scale
    pdc_vector ref;
    pdc_matrix M, C;   // the placement so far, the box's CTM
    pdc_rectangle K;   // the clipping fitbox
    bool clipfit;
    double bw2, bh2;   // the placed box
    double ax, ay;     // the final scale
    pdc_matrix base;   // blind: the transformation the element is placed under
};
static_assert(std::is_trivially_destructible_v<fit_state>);

// Whether the element may be placed here and now: raises the errors of an info-mode record
// without a reserved number and of a cloneboxes mismatch, and 1915 for an empty element.
static bool check_placeable(PDF *p, pdf_xobject_options *xo, const pdf_fit_options *fit,
                            const fit_state *st)
{
    pdc_core *pdc = p->pdc;
    const pdf_image *img = st->img;
    if (!st->blind)
    {
        if (img->infomode && img->xobjid == -1)
        {
            pdc_error(pdc, PDF_E_IMAGE_CANNOT_PLACED_BECAUSE,
                      pdc_errprintf(pdc, "%d", pdc->hastobepos ? xo->im + 1 : xo->im), nullptr,
                      nullptr, nullptr);
            return false;
        }
        if (!scope_allows_image(p, img))
            return false;
    }
    if (xo->imported)
    {
        int opened = pdf_wex_page_cloneboxes(p, xo->im);
        if (st->blind)
            xo->cloneboxes = opened;
        else if (opened != xo->cloneboxes)
        {
            pdc_error(pdc, PDF_E_PDI_CLONEBOXES_MISMATCH, opened ? "true" : "false",
                      xo->cloneboxes ? "true" : "false",
                      pdc_errprintf(pdc, "%d", pdc->hastobepos ? xo->im + 1 : xo->im), nullptr);
            return false;
        }
    }
    double bw = fit->boxsize[0], bh = fit->boxsize[1];
    double w = fabs(img->width), h = fabs(img->height);
    pdc_logg_cond(pdc, 3, trc_image,
                  "\t\t\tfitbox size:  width=%g, height=%g\n\t\t\telement size: width=%g, height=%g\n",
                  bw, bh, w, h);
    if (fit->fitmethod != pdc_nofit && bw > FIT_EPS && bh > FIT_EPS && (w < FIT_EPS || h < FIT_EPS))
    {
        pdc_error(pdc, 1915, pdc_errprintf(pdc, "%g", w),
                  pdc_errprintf(pdc, "%g", h), nullptr, nullptr);
        return false;
    }
    return true;
}

// The element's size, turned and mirrored by the orientation tag.
static void apply_orientation_tag(const pdf_xobject_options *xo, pdf_fit_options *fit, fit_state *st)
{
    static const int tag_angle[9] = {0, 0, 0, 180, 180, 90, 270, 270, 90};
    static const int tag_mirror[9] = {1, 1, -1, 1, -1, -1, 1, -1, 1};
    const pdf_image *img = st->img;
    st->w = fabs(img->width);
    st->h = fabs(img->height);
    st->q0 = 0;
    st->m0 = 1;
    if (img->orientation <= 1 || img->orientation > 8 || xo->ignoreorientation)
        return;
    int a = tag_angle[img->orientation];
    fit->orientate += a;
    if (fit->orientate >= 360)
        fit->orientate -= 360;
    st->m0 = tag_mirror[img->orientation];
    st->q0 = a / 90;
    if (st->q0 % 2)
    {
        double t = st->w;
        st->w = st->h;
        st->h = t;
    }
}

// The box of the clipping path, from the stored orientation into the turned element's,
// which turn_visible_part takes back.
static void innerbox_of_path(const fit_state *st, pdc_rectangle *R)
{
    const pdf_image *img = st->img;
    double W = st->w, H = st->h;
    int q0 = st->q0;
    R->lly *= st->d;
    R->ury *= st->d;
    pdc_check_fitbox(R, 1);
    R->llx = R->llx < 0 ? 0 : R->llx;
    R->lly = R->lly < 0 ? 0 : R->lly;
    R->urx = R->urx > img->width ? img->width : R->urx;
    R->ury = R->ury > fabs(img->height) ? fabs(img->height) : R->ury;
    if (st->m0 == -1)
    {
        double ux = q0 % 2 ? H : W;
        double l = ux - R->urx, r = ux - R->llx;
        R->llx = l;
        R->urx = r;
    }
    pdc_rectangle t = *R;
    if (q0 == 1)
        pdc_rect_init(R, W - t.ury, t.llx, W - t.lly, t.urx);
    else if (q0 == 2)
        pdc_rect_init(R, W - t.urx, H - t.ury, W - t.llx, H - t.lly);
    else if (q0 == 3)
        pdc_rect_init(R, t.lly, H - t.urx, t.ury, H - t.llx);
}

// The visible part of the element, in its own units: with "innerbox" the box of the
// clipping path, else what the matchbox clips, else all of it; turned by the tag.
static void visible_part(PDF *p, const pdf_xobject_options *xo, const pdf_fit_options *fit,
                         fit_state *st)
{
    const pdf_image *img = st->img;
    pdc_rectangle R;
    st->clip = img->clippath_size > 0 && img->honorclippingpath && !xo->ignoreclippingpath;
    st->rset = false;
    if (st->clip && fit->matchbox != nullptr && (int)pdf_get_mbox_flag(p, fit->matchbox, "innerbox") &&
        pdf_photoshop_path_bbox(img, &R))
    {
        innerbox_of_path(st, &R);
        st->rset = true;
    }
    else
        st->rset = pdf_fit_mbox_clipping(p, fit->matchbox, st->w, st->h, &R) != 0;
    if (!st->rset)
        pdc_rect_init(&R, 0, 0, st->w, st->h);
    double W = st->w, H = st->h;
    int q0 = st->q0;
    pdc_rectangle t = R;
    if (q0 == 1)
        pdc_rect_init(&t, R.lly, W - R.urx, R.ury, W - R.llx);
    else if (q0 == 2)
        pdc_rect_init(&t, W - R.urx, H - R.ury, W - R.llx, H - R.lly);
    else if (q0 == 3)
        pdc_rect_init(&t, H - R.ury, R.llx, H - R.lly, R.urx);
    if (st->m0 == -1)
    {
        double ux = q0 % 2 ? H : W;
        double l = ux - t.urx, r = ux - t.llx;
        t.llx = l;
        t.urx = r;
    }
    st->R = t;
}

// The element's scale from the options and the resolution (72 dots make one unit), and
// its size in the record.
static void scale_element(const pdf_xobject_options *xo, const pdf_fit_options *fit, fit_state *st)
{
    pdf_image *img = st->img;
    double sx = st->m0 * xo->scale[0], sy = xo->scale[1];
    double w = fabs(st->R.urx - st->R.llx);
    double h = fabs(st->R.ury - st->R.lly);
    double fx = 1, fy = 1;
    if (xo->dpi[0] == 0)
    {
        double rx = img->dpi_x, ry = img->dpi_y;
        if (rx > 0 && ry > 0)
        {
            fx = 72.0 / rx;
            fy = 72.0 / ry;
        }
        else if (rx < 0 && ry < 0)
        {
            // a pair of densities without unit gives the shape of a pixel
            fy = rx / ry;
        }
    }
    else if (xo->dpi[0] > 0)
    {
        fx = 72.0 / xo->dpi[0];
        fy = 72.0 / xo->dpi[1];
    }
    sx *= fx;
    sy *= fy;
    st->sh = sy * img->rows_per_strip;
    w *= fabs(sx);
    h *= fabs(sy);
    st->ux0 = fabs(sx);
    st->uy0 = fabs(sy);
    sx *= img->width;
    sy *= img->height;
    st->sx = sx;
    st->sy = sy;
    st->lastfrac = st->sh != 0 ? sy / st->sh - (img->strips - 1) : 1;
    st->c = sx < 0 && sy < 0 ? 2 : sx < 0 ? 1 : sy < 0 ? 3 : 0;
    st->q = fit->orientate / 90;
    if (st->q % 2)
    {
        double t = w;
        w = h;
        h = t;
    }
    st->w = w;
    st->h = h;
    img->objectwidth = w;
    img->objectheight = h;
    img->final_orientate = fit->orientate;
}

// The element fitted into the box by the fit method; with adjustpage the page takes the
// box's size.
static void fit_into_box(PDF *p, const pdf_xobject_options *xo, const pdf_fit_options *fit,
                         fit_state *st)
{
    pdf_image *img = st->img;
    st->bw = fit->boxsize[0];
    st->bh = fit->boxsize[1];
    pdc_rectangle fitbox;
    pdc_rect_init(&fitbox, 0, 0, st->bw, st->bh);
    pdc_vector pos = {fit->position[0] / 100.0, fit->position[1] / 100.0};
    pdc_vector esize = {st->w, st->h}, fs = {1, 1};
    pdc_place_element(fit->fitmethod, 1.0, &fitbox, &pos, &esize, &pos, 1, &st->P, &fs);
    img->fitscalex = fs.x;
    img->fitscaley = fs.y;
    st->fsx = fs.x;
    st->fsy = fs.y;

    st->ref = {fit->refpoint[0], fit->refpoint[1]};
    if (!st->blind && xo->adjustpage && st->d > 0 && pdf_get_state(p) == pdf_state_page)
    {
        double X, Y;
        pdc_transform_point(pdf_current_ctm(p), 2 * st->ref.x + st->P.urx, 2 * st->ref.y + st->P.ury,
                            &X, &Y);
        double Wp = fabs(X), Hp = fabs(Y);
        if (Wp < 3 || Wp > 14400 || Hp < 3 || Hp > 14400)
            pdc_warning(p->pdc, PDF_E_DOC_PAGE_SIZE_INCOMPATIBLE, nullptr, nullptr, nullptr, nullptr);
        pdf_set_pagebox(p, 3, 0, 0, Wp, Hp);
        for (int box : {0, 1, 2, 4})
            pdf_set_pagebox(p, box, 0, 0, 0, 0);
    }
}

// The box at the reference point, turned by rotate: its border and, for the clipping fit
// methods, its clip.
static void set_up_box(PDF *p, const pdf_fit_options *fit, fit_state *st)
{
    pdc_matrix T;
    pdc_translation_matrix(st->ref.x, st->ref.y, &st->M);
    if (fabs(fit->rotate) > FIT_EPS)
    {
        pdc_rotation_matrix(st->d * fit->rotate, &T);
        pdc_multiply_matrix(&T, &st->M);
    }
    st->K = {0, 0, 0, 0};
    st->clipfit = fit->fitmethod == pdc_clip || fit->fitmethod == pdc_slice;
    st->C = st->base;
    if (!fit->showborder && !st->clipfit)
        return;
    if (st->blind)
    {
        pdc_multiply_matrix3(&T, &st->M, &st->C);
        st->C = T;
    }
    else
    {
        pdf_concat_raw(p, &st->M);
        st->C = *pdf_current_ctm(p);
        pdc_identity_matrix(&st->M);
        if (fit->showborder)
            pdf_draw_border_rect(p, 0, 0, st->bw, st->bh);
    }
    if (st->clipfit)
    {
        if (st->bw < FIT_EPS)
            st->bw = FIT_NOCLIP;
        if (st->bh < FIT_EPS)
            st->bh = FIT_NOCLIP;
        if (!st->blind)
        {
            pdf__rect(p, 0, 0, st->bw, st->bh);
            pdf__clip(p);
        }
        pdc_rect_init(&st->K, 0, 0, st->bw, st->d * st->bh);
    }
}

// The element at its starting corner, turned by orientate and mirrored as its scale says.
static void orient_element(const pdf_fit_options *fit, fit_state *st)
{
    pdf_image *img = st->img;
    double d = st->d;
    pdc_matrix T;
    st->P.lly *= d;
    st->P.ury *= d;
    pdc_vector corners[5];
    pdc_rect2polyline(nullptr, &st->P, corners);
    int k = (st->c + st->q) % 4;
    pdc_translation_matrix(corners[k].x, corners[k].y, &T);
    pdc_multiply_matrix(&T, &st->M);
    st->bw2 = st->P.urx - st->P.llx;
    st->bh2 = st->P.ury - st->P.lly;
    if (fit->orientate != 0)
    {
        pdc_rotation_matrix(d * fit->orientate, &T);
        pdc_multiply_matrix(&T, &st->M);
        if (st->q % 2)
        {
            double t = st->fsx;
            st->fsx = st->fsy;
            st->fsy = t;
            t = st->bw2;
            st->bw2 = d * st->bh2;
            st->bh2 = d * t;
        }
    }
    double sx = st->sx, sy = st->sy;
    st->ax = fabs(sx * st->fsx);
    st->ay = img->strips > 1 ? fabs(d * st->sh * st->fsy) : fabs(d * sy * st->fsy);
    double signx = sx * st->fsx < 0 ? -1 : 1, signy = d * sy * st->fsy < 0 ? -1 : 1;
    pdc_scale_matrix(signx, signy, &T);
    pdc_multiply_matrix(&T, &st->M);
    img->mirroringx = signx;
    img->mirroringy = signy;
}

// The placed box in the record, clipped by a clipping fit; the matchbox; the clip of the
// visible part.
static void record_placement(PDF *p, const pdf_xobject_options *xo, const pdf_fit_options *fit,
                             fit_state *st)
{
    pdc_core *pdc = p->pdc;
    pdf_image *img = st->img;
    bool blind = st->blind;
    if (!blind)
    {
        pdf_concat_raw(p, &st->M);
        img->place_matrix = *pdf_current_ctm(p);
        pdc_identity_matrix(&st->M);
    }
    else
    {
        pdc_multiply_matrix3(&img->place_matrix, &st->M, &st->base);
    }
    pdc_rect_init(&img->place_box, 0, 0, st->bw2, st->d * st->bh2);
    // at its own coordinates the page shows its crop box (else its media box)
    if (xo->cloneboxes && !pdf_wex_page_property(p, xo->im, 2, &img->place_box))
        pdf_wex_page_property(p, xo->im, 3, &img->place_box);
    pdc_check_fitbox(&img->place_box, 0);
    if (st->clipfit)
    {
        pdc_matrix inv, TT;
        pdc_invert_matrix(pdc, &inv, &img->place_matrix);
        pdc_multiply_matrix3(&TT, &st->C, &inv);
        pdc_vector kp[5];
        pdc_rect2polyline(&TT, &st->K, kp);
        pdc_rectangle kr, out;
        pdc_polyline2rect(kp, 4, &kr);
        if (pdc_rect_intersect(&out, &img->place_box, &kr))
            img->place_box = out;
    }
    if (fit->matchbox != nullptr)
    {
        pdc_logg_cond(pdc, 3, trc_image, "\t\t\tset matchbox=[%g,%g  %g,%g]\n",
                      img->place_box.llx, img->place_box.lly, img->place_box.urx,
                      img->place_box.ury);
        pdf_set_mbox_rect(p, fit->matchbox, &img->place_box, 0);
        if (!blind)
            pdf_draw_mbox_rectangle(p, fit->matchbox, PDF_MBOX_FILL | PDF_MBOX_STROKE);
        pdf_add_mbox(p, fit->matchbox, blind ? &img->place_matrix : nullptr);
    }
    if (st->rset)
    {
        double uxs = st->ux0 * st->fsx, uys = st->uy0 * st->fsy;
        if (!blind)
        {
            pdf__rect(p, 0, 0, st->bw2, st->bh2);
            pdf__clip(p);
        }
        pdc_matrix T;
        pdc_translation_matrix(-uxs * st->R.llx, -uys * st->R.lly, &T);
        pdc_multiply_matrix(&T, &st->M);
    }
}

// The content operators: the unit matrix, the graphics state, the clipping path, and the
// strips bottom up inside the tag's item.
static void draw_element(PDF *p, const pdf_xobject_options *xo, pdf_fit_options *fit, fit_state *st)
{
    pdc_core *pdc = p->pdc;
    pdf_image *img = st->img;
    pdc_matrix T;
    if (pdf_image_is_imported_page(p, img))
    {
        // one matrix: a separate unit square would lose precision in print
        pdf_template_unit_matrix(p, img, &T);
        pdc_multiply_matrix(&T, &st->M);
    }
    pdf_concat_raw(p, &st->M);
    img->unit_matrix = *pdf_current_ctm(p);
    if (pdc_logg_is_enabled(pdc, 5, trc_image))
    {
        const pdc_matrix *F = pdf_current_ctm(p);
        pdc_logg(pdc, "\t\t\tCTM components of image %s\"%s\":\n\t\t\ta = %f\n\t\t\tb = %f\n"
                      "\t\t\tc = %f\n\t\t\td = %f\n\t\t\te = %f\n\t\t\tf = %f\n",
                 img->imagemask ? "mask " : "", pdf_get_image_filename(p, img), F->a, F->b, F->c,
                 F->d, F->e, F->f);
    }

    // the factors of the strips go out with every decimal: rounded, the short last strip
    // and the full ones above it would not meet on a pixel edge
    double lastfrac = st->lastfrac;
    if (xo->given & XO_GSTATE)
        pdf__set_gstate(p, xo->gstate);
    if (st->clip && img->strips > 1)
    {
        // the unit square is one strip here; the path is drawn over all of them, and the
        // clip it makes outlasts the matrix
        double total = img->strips - 1 + lastfrac;
        pdc_scale_matrix(1, total, &T);
        pdf_concat_fine(p, &T);
        pdf_draw_photoshop_path(p, img);
        pdc_scale_matrix(1, lastfrac / total, &T);
        pdf_concat_fine(p, &T);
    }
    else
    {
        if (img->strips > 1 && lastfrac != 1)
        {
            pdc_scale_matrix(1, lastfrac, &T);
            pdf_concat_fine(p, &T);
        }
        if (st->clip)
            pdf_draw_photoshop_path(p, img);
    }
    int item = -1;
    tag_begin(p, fit, img, &item);
    for (int i = img->strips - 1; i >= 0; --i)
    {
        pdf_draw_image(p, img, i);
        if (img->strips > 1 && i > 0)
        {
            pdc_translation_matrix(0, 1, &T);
            if (i == img->strips - 1 && lastfrac != 1)
            {
                pdc_matrix S;
                pdc_scale_matrix(1, 1 / lastfrac, &S);
                pdc_multiply_matrix(&S, &T);
            }
            pdf_concat_fine(p, &T);
        }
    }
    if (item != -1)
        pdf__end_item(p, item);
}

static int sign_of(double v, double scale)
{
    return fabs(v) <= 1e-9 * scale ? 0 : v < 0 ? -1 : 1;
}

// Raises 2407 when the image's mask, placed blind under the same options from the same
// transformation, would not lie as the image does under F: turned or mirrored otherwise.
static void check_mask_orientation(PDF *p, const pdf_xobject_options *xo0,
                                   const pdf_fit_options *fit0, const pdc_matrix *start,
                                   const pdc_matrix *F);

// The placement core. In blind mode nothing is written and the results go to the record;
// with outmatrix (blind only) the element is placed under it and the final transformation
// goes back there.
static void fit_xobject_internal(PDF *p, pdf_xobject_options *xo, pdf_fit_options *fit,
                                 pdc_matrix *outmatrix)
{
    fit_state st = {};
    st.img = pdf_image_at(p, xo->im);
    st.d = pdf_get_ydirection(p);
    st.blind = fit->blind != 0;
    st.base = outmatrix != nullptr ? *outmatrix : *pdf_current_ctm(p);
    // the mask is placed as the image was asked to be, before its tag turned it
    bool maskcheck = st.img->mask != -1 && !st.img->mask_owned && outmatrix == nullptr;
    pdf_xobject_options xo0 = *xo;
    pdf_fit_options fit0 = *fit;
    if (!check_placeable(p, xo, fit, &st))
        return;
    apply_orientation_tag(xo, fit, &st);
    visible_part(p, xo, fit, &st);
    scale_element(xo, fit, &st);
    fit_into_box(p, xo, fit, &st);
    set_up_box(p, fit, &st);
    orient_element(fit, &st);
    bool tagged = pdf_tagged_is_active(p) != 0;
    if (st.blind || fit->matchbox != nullptr || st.rset || tagged)
        record_placement(p, xo, fit, &st);
    pdc_matrix T;
    pdc_scale_matrix(st.ax, st.ay, &T);
    pdc_multiply_matrix(&T, &st.M);
    if (st.blind)
    {
        pdc_multiply_matrix3(&st.img->unit_matrix, &st.M, &st.base);
        if (outmatrix != nullptr)
            *outmatrix = st.img->unit_matrix;
        else if (maskcheck)
            check_mask_orientation(p, &xo0, &fit0, &st.base, &st.img->unit_matrix);
        return;
    }
    if (st.img->type == pdf_img_template &&
        (fabs(st.img->width) < FIT_EPS || fabs(st.img->height) < FIT_EPS))
    {
        // an empty template shows nothing: no singular matrix is written, the use counts
        pdf_template_unit_matrix(p, st.img, &T);
        pdf_dp_xobj_used(p, st.img->vtinfo);
        return;
    }
    draw_element(p, xo, fit, &st);
    if (maskcheck)
        check_mask_orientation(p, &xo0, &fit0, &st.base, &st.img->unit_matrix);
}

static void check_mask_orientation(PDF *p, const pdf_xobject_options *xo0,
                                   const pdf_fit_options *fit0, const pdc_matrix *start,
                                   const pdc_matrix *F)
{
    pdc_core *pdc = p->pdc;
    const pdf_image *img = pdf_image_at(p, xo0->im);
    int mask = img->mask;
    pdc_logg_cond(pdc, 3, trc_image, "			fit image mask (handle=%d)\n", mask);
    pdf_check_handle(p, mask, pdc_imagehandle);
    pdf_xobject_options xo = *xo0;
    pdf_fit_options fit = *fit0;
    xo.im = mask;
    xo.imported = 0;
    fit.blind = 1;
    // the copy borrows the caller's matchbox and tag: the mask records into neither
    fit.matchbox = nullptr;
    fit.tag = nullptr;
    pdc_matrix Mm = *start;
    fit_xobject_internal(p, &xo, &fit, &Mm);
    // a turn by a quarter leaves no product negative: each entry must keep its sign
    const double mv[4] = {Mm.a, Mm.b, Mm.c, Mm.d}, fv[4] = {F->a, F->b, F->c, F->d};
    double ms = 0, fs = 0;
    for (int i = 0; i < 4; ++i)
    {
        ms = fmax(ms, fabs(mv[i]));
        fs = fmax(fs, fabs(fv[i]));
    }
    for (int i = 0; i < 4; ++i)
        if (sign_of(mv[i], ms) != sign_of(fv[i], fs))
        {
            img = pdf_image_at(p, xo0->im);
            pdc_error(pdc, PDF_E_IMAGE_NOT_SUITABLE_MASK_DIFFERENT,
                      pdf_get_image_filename(p, pdf_image_at(p, mask)),
                      pdf_get_image_filename(p, img), nullptr, nullptr);
            return;
        }
}

// The matchbox belongs to the fitting record: it is freed here once, never by the drawing.
static void fit_cleanup(PDF *p, pdf_fit_options *fit)
{
    pdf_cleanup_fit_options(p, fit);
}

static void fit_xobject(PDF *p, int im, double x, double y, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_xobject_options xo;
    pdf_fit_options *fit = static_cast<pdf_fit_options *>(
        pdc_malloc_tmp(pdc, sizeof *fit, "pdf_fit_xobject", nullptr, nullptr));
    parse_fitxobject_optlist(p, im, &xo, fit, optlist);
    const pdf_image *img = pdf_image_at(p, im);
    if (img->colorspace != -1)
        pdf_check_color_admission(p, img->colorspace);
    else if (img->type == pdf_img_jpeg2000 && img->fmt.jpx.cmyk)
        pdf_check_color_admission(p, 2); // CMYK data that name no space of their own
    fit->refpoint[0] = xo.cloneboxes ? 0 : x;
    fit->refpoint[1] = xo.cloneboxes ? 0 : y;
    bool blind = fit->blind != 0;
    if (!blind)
    {
        pdf_end_text(p);
        pdf__save(p);
    }
    fit_xobject_internal(p, &xo, fit, nullptr);
    fit_cleanup(p, fit);
    pdc_free_tmp(pdc, fit);
    if (!blind)
    {
        pdf__restore(p);
        if (xo.cloneboxes)
            pdf_wex_clone_pageboxes(p, im);
    }
}

void pdf__fit_image(PDF *p, int image, double x, double y, const char *optlist)
{
    pdf_check_handle(p, image, pdc_imagehandle);
    pdc_check_number_limits(p->pdc, "x", x, -1e18, 1e18);
    pdc_check_number_limits(p->pdc, "y", y, -1e18, 1e18);
    fit_xobject(p, image, x, y, optlist);
}

void pdf_fit_xobject(PDF *p, int im, double x, double y, const char *optlist)
{
    pdc_check_number_limits(p->pdc, "x", x, -1e18, 1e18);
    pdc_check_number_limits(p->pdc, "y", y, -1e18, 1e18);
    fit_xobject(p, im, x, y, optlist);
}

// ---- information queries -------------------------------------------------------------------------

constexpr pdc_keyword_entry pdf_info_image_keylist[] = {
    {"filename", 1},      {"imagetype", 2},      {"imagewidth", 3},  {"imageheight", 4},
    {"resx", 5},          {"resy", 6},           {"iccprofile", 7},  {"orientation", 8},
    {"transparent", 9},   {"imagemask", 10},     {"strips", 11},     {"infomode", 12},
    {"checkcolorspace", 14}, {"objectwidth", 20}, {"objectheight", 21}, {"mirroringx", 22},
    {"mirroringy", 23},   {"fitscalex", 24},     {"fitscaley", 25},  {"width", 26},
    {"height", 27},       {"aspectratio", 28},   {"x1", 29},         {"y1", 30},
    {"x2", 31},           {"y2", 32},            {"x3", 33},         {"y3", 34},
    {"x4", 35},           {"y4", 36},            {"boundingbox", 37}, {"clippingpath", 38},
    {"targetx1", 39},     {"targety1", 40},      {"targetx2", 41},   {"targety2", 42},
    {"targetx3", 43},     {"targety3", 44},      {"targetx4", 45},   {"targety4", 46},
    {"targetbox", 47},    {"xid", 48},           {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_info_image_keylist));

static double placement_info(PDF *p, int code, int im, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_xobject_options xo;
    pdf_fit_options *fit = static_cast<pdf_fit_options *>(
        pdc_malloc_tmp(pdc, sizeof *fit, "pdf_get_image_info", nullptr, nullptr));
    parse_fitxobject_optlist(p, im, &xo, fit, optlist);
    fit->refpoint[0] = fit->refpoint[1] = 0;
    fit->blind = 1;
    fit_xobject_internal(p, &xo, fit, nullptr);
    fit_cleanup(p, fit);
    pdc_free_tmp(pdc, fit);
    const pdf_image *img = pdf_image_at(p, im);

    pdc_matrix inv, T;
    pdc_invert_matrix(pdc, &inv, pdf_current_ctm(p));
    pdc_multiply_matrix3(&T, &img->place_matrix, &inv);
    pdc_vector c[5];
    pdc_rect2polyline_ext(&T, &img->place_box, c);
    switch (code)
    {
    case 20:
        return img->objectwidth;
    case 21:
        return img->objectheight;
    case 22:
        return img->mirroringx;
    case 23:
        return img->mirroringy;
    case 24:
        return img->fitscalex;
    case 25:
        return img->fitscaley;
    case 26:
        return pdc_get_distance(&c[0], &c[1]);
    case 27:
        return pdc_get_distance(&c[0], &c[3]);
    case 28:
    {
        double a = pdc_get_distance(&c[0], &c[1]), b = pdc_get_distance(&c[0], &c[3]);
        if ((img->final_orientate / 90) % 2)
        {
            double t = a;
            a = b;
            b = t;
        }
        return b < FIT_EPS ? 0 : a / b;
    }
    case 37:
    {
        int path = pdf_new_query_quad_path(p, c);
        return pdc->hastobepos ? path + 1 : path;
    }
    case 38:
    {
        // the clipping path where the placement would put it, in the current coordinates;
        // the unit square of an image in strips is one strip, the path covers them all
        pdc_matrix S, SU, U;
        pdc_scale_matrix(1, img->strips > 1 ? fabs(img->height) / img->rows_per_strip : 1, &S);
        pdc_multiply_matrix3(&SU, &S, &img->unit_matrix);
        pdc_multiply_matrix3(&U, &SU, &inv);
        int path = pdf_photoshop_path_object(p, img, &U);
        return pdc->hastobepos ? path + 1 : path;
    }
    default:
        break;
    }
    int i = (code - 29) / 2;
    return (code - 29) % 2 ? c[i].y : c[i].x;
}

double pdf_info_xobject_placement(PDF *p, int im, int code, const char *optlist)
{
    return placement_info(p, code, im, optlist);
}

double pdf__info_image(PDF *p, int image, const char *keyword, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdf_check_handle(p, image, pdc_imagehandle);
    if (keyword == nullptr || *keyword == 0)
    {
        pdc_error(pdc, 1100, "keyword", nullptr, nullptr, nullptr);
        return 0;
    }
    int code = pdc_get_keycode_ci(keyword, pdf_info_image_keylist);
    if (code == PDC_KEY_NOTFOUND)
    {
        pdc_error(pdc, 1110, "keyword", pdc_errprintf(pdc, "%.256s", keyword), nullptr, nullptr);
        return 0;
    }
    const pdf_image *img = pdf_image_at(p, image);
    if (optlist != nullptr && *optlist != 0 && img->type == pdf_img_template &&
        img->embedded_image != -1)
    {
        pdc_option_result *res =
            pdc_parse_optionlist(pdc, optlist, pdf_fit_xobject_options, pdc_true);
        int use = 0;
        if (pdc_get_optvalues("useembeddedimage", res, &use, nullptr) && use)
        {
            pdc_logg_cond(pdc, 1, trc_image, "\tinfo for embedded image: %d\n",
                          pdc->hastobepos ? img->embedded_image + 1 : img->embedded_image);
            image = img->embedded_image;
            img = pdf_image_at(p, image);
        }
    }
    double v = 0;
    switch (code)
    {
    case 1:
    case 2:
    {
        const char *s = code == 1 ? (img->filename != nullptr ? pdc_errprintf(pdc, "%.256s", img->filename) : "")
                                  : pdf_image_type_name(img->type);
        return *s != 0 ? pdf_insert_utilstring(p, s, 1) : -1;
    }
    case 3:
        pdf_get_image_size(p, image, &v, nullptr);
        return v;
    case 4:
        pdf_get_image_size(p, image, nullptr, &v);
        return v;
    case 5:
        pdf_get_image_resolution(p, image, &v, nullptr);
        return v;
    case 6:
        pdf_get_image_resolution(p, image, nullptr, &v);
        return v;
    case 7:
    {
        int icc = -1;
        if (img->colorspace != -1)
        {
            const pdf_colorspace *cs = pdf_get_colorspace(p, img->colorspace);
            if (cs->type == pdf_cs_indexed)
                cs = pdf_get_colorspace(p, cs->u.indexed.base);
            if (cs->type == pdf_cs_iccbased)
                icc = cs->u.icc;
        }
        return pdc->hastobepos ? icc + 1 : icc;
    }
    case 8:
        return img->orientation;
    case 9:
        return img->transparent ? 1 : 0;
    case 10:
        return img->mask;
    case 11:
        return img->strips;
    case 12:
        return img->infomode ? 1 : 0;
    case 14:
        // a refusal stays recorded for PDF_get_errmsg
        return img->colorspace == -1 || pdf_color_admitted(p, img->colorspace) ? 1 : 0;
    case 48:
    {
        pdc_try_room(pdc);
        char *xid = pdf_image_vt_xid(p, img);
        if (xid == nullptr)
            return -1;
        char *volatile held = xid;
        double index = -1;
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            index = pdf_insert_utilstring(p, held, 1);
        pdc_free(pdc, held);
        if (pdc_catch_intern(pdc))
            pdc_rethrow(pdc);
        return index;
    }
    default:
        break;
    }
    if (code >= 39 && code <= 47)
        return pdf_info_refxobj(p, code, img->refxobj);
    return placement_info(p, code, image, optlist);
}

// ---- API entries -------------------------------------------------------------------------------

extern "C" void PDF_fit_image(PDF *p, int image, double x, double y, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_fit_image, "(p_%p, %d, %f, %f, \"%T\")\n",
                       static_cast<void *>(p), image, x, y, optlist, 0))
        return;
    pdf__fit_image(p, pdf_handle_arg(p, image), x, y, optlist);
    pdf_exit_api(p, pdf_fn_PDF_fit_image);
}

extern "C" double PDF_info_image(PDF *p, int image, const char *keyword, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_info_image, "(p_%p, %d, \"%s\", \"%T\")\n",
                       static_cast<void *>(p), image, keyword, optlist, 0))
        return pdf_refused_double(pdf_fn_PDF_info_image);
    double v = pdf__info_image(p, pdf_handle_arg(p, image), keyword, optlist);
    return pdf_exit_double_api(p, pdf_fn_PDF_info_image, v);
}
