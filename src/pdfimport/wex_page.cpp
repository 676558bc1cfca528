// Wex pages: pages of open wex documents as image handles whose form XObjects show them.
#include "pdfimport/pdf_wex.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_params.h"
#include "core/pdc_logg.h"
#include "document/pdf_document.h"
#include "pdfimport/wex_form.h"
#include "pdfimport/wex_intent.h"
#include "tagged/pdf_tagged.h"
#include "xmp/pdc_xmp.h"

#include "api/pdf_api.h"
#include "image/pdf_image_priv.h"
#include "layers/pdf_layerimport.h"
#include "options/pdc_optlist.h"

namespace
{

pdf_wexpage *find_page(PDF *p, int handle, int *docp)
{
    for (int i = 0; i < p->wexdocs_capacity; ++i)
    {
        pdf_wex *d = p->wexdocs[i];
        if (d == NULL || d->ctx == NULL)
            continue;
        for (int k = 0; k < d->npages; ++k)
            if (d->pages[k].handle == handle)
            {
                if (docp != NULL)
                    *docp = i;
                return &d->pages[k];
            }
    }
    return NULL;
}


// Box codes of the page options; 6 keeps the default.
constexpr pdc_keyword_entry usebox_keylist[] = {
    {"art", 1}, {"bleed", 2}, {"crop", 3}, {"media", 4}, {"trim", 5}, {"wexusebox", 6}, {nullptr, 0}};

// PDF/VT records of imported pages are not built: refused.
constexpr pdc_option_def pdf_open_wex_page_options[] = {
    {"hypertextencoding", pdc_stringlist, 0, 1, 1, 0.0, 127.0, nullptr, 0},
    {"passthrough", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"wexwarning", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"wexstrict", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"wexusebox", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, usebox_keylist, 0},
    {"cloneboxes", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"clippingarea", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, usebox_keylist, 0},
    {"forcebox", pdc_scalarlist, 0, 4, 4, -1e18, 1e18, nullptr, 0},
    {"boxexpand", pdc_scalarlist, 0, 1, 4, -1e18, 1e18, nullptr, 0},
    {"iconname", pdc_stringlist, 0, 1, 1, 1.0, 127.0, nullptr, 0},
    {"metadata", pdc_stringlist, PDC_OPTF_PDF14, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"layer", pdc_layerhandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"georeference", pdc_stringlist, PDC_OPTF_PDF17EXT3, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"transparencygroup", pdc_stringlist, 0, 1, 1, 0.0, 65535.0, nullptr, 0},
    {"checktransgroupprofile", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"ignorepdfversion", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"usetags", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist, 0},
    {"reference", pdc_stringlist, 0, 1, 1, 1.0, 65535.0, nullptr, 0},
    {"pdfvt", pdc_stringlist, 0, 1, 1, 1.0, 65535.0, nullptr, 0},
    {"associatedfiles", pdc_assethandle, 0, 0, 8191, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_open_wex_page_options));

pdf_wexpage *add_page(PDF *p, pdf_wex *d)
{
    pdc_core *pdc = p->pdc;
    for (int k = 0; k < d->npages; ++k)
        if (d->pages[k].handle == -1)
            return &d->pages[k];
    pdc_grow(pdc, &d->pages, &d->pagecap, (size_t)d->npages + 1, "pdf_open_wex_page");
    pdf_wexpage *wp = &d->pages[d->npages++];
    memset(wp, 0, sizeof *wp);
    wp->handle = -1;
    return wp;
}

// Fails an open before anything is written: the handle (when made) goes, and the error is
// raised under a raising policy.
int open_failed(PDF *p, int raise, int handle = -1)
{
    if (handle != -1)
        pdf_release_image(p, handle);
    if (raise)
        pdc_error(p->pdc, -1, NULL, NULL, NULL, NULL);
    return -1;
}

} // namespace

int pdf__open_wex_page(PDF *p, int doc, int pagenumber, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    if (pagenumber < 1)
    {
        pdc_error(pdc, 1106, "pagenumber", pdc_errprintf(pdc, "%d", pagenumber), NULL, NULL);
        return -1;
    }
    pdf_wex *d = pdf_wexdoc_of(p, doc);
    if (p->pdfx != 0)
        pdf_check_pdfx_outputintent(p);
    wex_box_choice choice = {p->wexusebox != 0 ? p->wexusebox : wex_box_crop, 0, 0};
    wex_xobj_opts xo;
    wex_xobj_opts_init(&xo);
    xo.version = p->compatibility;
    xo.choice = &choice;

    pdc_option_result *res = NULL;
    if (optlist != NULL && *optlist != 0)
        res = pdc_parse_optionlist(pdc, optlist, pdf_open_wex_page_options, pdc_true);
    int warn = 0;
    pdc_get_optvalues("wexwarning", res, &warn, NULL);
    int raise = pdf_get_errorpolicy(p, res, warn ? 1 : 0) != 0;
    pdc_get_optvalues("passthrough", res, &xo.passthrough, NULL);
    int strict = p->wexstrict;
    pdc_get_optvalues("wexstrict", res, &strict, NULL);

    double forced[4], expand[4];
    int nforced = 0, nexpand = 0;
    pdc_get_optvalues("cloneboxes", res, &choice.cloneboxes, NULL);
    if (choice.cloneboxes)
    {
        // the page keeps its own coordinates: the crop box, no other box applies
        choice.boxcode = wex_box_crop;
        pdc_get_optvalues("clippingarea", res, &xo.clipbox, NULL);
    }
    else if ((nforced = pdc_get_optvalues("forcebox", res, forced, NULL)) == 0)
    {
        int code = 6;
        if (pdc_get_optvalues("wexusebox", res, &code, NULL) && code != 6)
            choice.boxcode = code;
        nexpand = pdc_get_optvalues("boxexpand", res, expand, NULL);
        for (int i = nexpand; i > 0 && i < 4; ++i)
            expand[i] = expand[i - 1];
        if (nexpand == 0)
            pdc_get_optvalues("clippingarea", res, &xo.clipbox, NULL);
    }

    int usetags = pdf_tagged_is_active(p);
    if (usetags)
        pdc_get_optvalues("usetags", res, &usetags, NULL);
    if (usetags)
    {
        // the structure of imported pages is not built
        pdc_error(pdc, 1439, "usetags", NULL, NULL, NULL);
        return -1;
    }

    int ignoreversion = p->pdfa != 0 || p->pdfua != 0 || p->pdfx != 0;
    pdc_get_optvalues("ignorepdfversion", res, &ignoreversion, NULL);
    const int srcversion = wex_get_srcfile(d->ctx)->version;
    const char *fname = wex_get_filename(d->ctx);
    if (!ignoreversion && srcversion > p->compatibility &&
        !(p->compatibility >= 170 && srcversion <= 200))
    {
        pdc_set_errmsg(pdc, PDF_E_PDI_INPUT_PDF_DOCUMENT_USES, fname,
                       pdf_wex_version_text(srcversion), NULL, NULL);
        return open_failed(p, raise);
    }
    // the records of the options hang on the handle from here: every failure releases it
    int handle = pdf_new_image(p);
    char **ref = NULL;
    const int hasref = pdc_get_optvalues("reference", res, NULL, &ref) > 0;
    if (hasref && !pdf_refxobj_allowed(p))
        return open_failed(p, raise, handle);

    int pageobj = wex_try_find_page(d->ctx, pagenumber, strict);
    if (pageobj == -1)
        return open_failed(p, raise, handle);
    wex_page *pg = (wex_page *)wex_xref_get_data(d->ctx, pageobj);
    wex_page_extras ex;
    if (!pdf_wex_read_page_options(p, doc, pagenumber, handle, res, raise, &ex))
        return open_failed(p, raise, handle);
    // after the metadata option: a PDF/X-5 reference adds to the page's XMP
    if (hasref)
    {
        pdf_image *img = pdf_image_at(p, handle);
        pdf_refxobj *rec = pdf_parse_refxobj(p, &img->xmp, PDC_XMP_IMPORTED_PAGE, ref[0]);
        if (rec == NULL)
            return open_failed(p, raise, handle);
        img->refxobj = rec;
    }
    pdf_wex_apply_page_group(&ex, &xo);

    // a group of the client's replaces the page's own, which the checks then leave alone
    int owngroup = xo.tgroup != NULL ? -2 : xo.group;
    wex_page_standards standards = {1, &owngroup, 0, usetags};
    pdc_get_optvalues("checktransgroupprofile", res, &standards.checkprofile, NULL);
    if (!pdf_wex_check_page_standards(p, doc, pagenumber, &standards))
        return open_failed(p, raise, handle);
    if (xo.tgroup == NULL)
        xo.group = owngroup;
    int quarter = wex_pg_rotation(pg) % 180 == 90;
    pdc_rectangle fbox;
    pdc_rectangle *fboxp = NULL;
    if (nforced == 4)
    {
        pdc_rect_init(&fbox, forced[0], forced[1], forced[2], forced[3]);
        fboxp = &fbox;
    }
    else if (nexpand > 0)
    {
        pdc_rectangle b;
        wex_pg_box(d->ctx, &b, pg, choice.boxcode);
        if (!quarter)
            pdc_rect_init(&fbox, b.llx - expand[0], b.lly - expand[1], b.urx + expand[2],
                          b.ury + expand[3]);
        else
            pdc_rect_init(&fbox, b.lly - expand[0], b.llx - expand[3], b.ury + expand[2],
                          b.urx + expand[1]);
        fboxp = &fbox;
    }
    xo.forcebox = fboxp;
    const pdf_refxobj *refrec = pdf_image_at(p, handle)->refxobj;
    if (refrec != NULL)
    {
        // the proxy must show the page as the target shows its own
        pdc_matrix pm, tm;
        pdc_rectangle tb;
        wex_pg_matrix(d->ctx, &pm, pg, choice.cloneboxes ? wex_box_crop : choice.boxcode, NULL, 0);
        pdf_get_refxobj_data(p, refrec, &tb, &tm, NULL, NULL);
        if (!pdc_is_equal_matrix(&pm, &tm))
        {
            pdc_set_errmsg(pdc, PDF_E_PDI_GEOMETRY_PAGE_PDF, pdc_errprintf(pdc, "%d", pagenumber),
                           pdc_errprintf(pdc, "%.256s", fname), NULL, NULL);
            return open_failed(p, raise, handle);
        }
    }

    int objid = -1;
    if (!d->infomode)
    {
        // from here on failures raise: the output holds objects of the page
        int suspended = pdf_get_state(p) == pdf_state_page && pdf_page_content_started(p);
        if (suspended)
            pdf_end_contents_section(p);
        pdc_channel_push_plain(p->out);
        xo.ref = pdf_write_refxobj(p, refrec);
        pdf_wex_write_page_objects(p, doc, pagenumber, handle, &xo, &ex);
        objid = wex_page_xobject(d->ctx, p->out, pageobj, strict, &xo);
        pdc_channel_pop(p->out);
        if (suspended)
            pdf_begin_contents_section(p);
        if (objid == -1)
        {
            pdf_release_image(p, handle);
            pdc_error(pdc, -1, NULL, NULL, NULL, NULL);
            return -1;
        }
        pdf_wex_name_page_xobject(p, &ex, objid);
        pdf_layer_assign_page_resources(p, doc, pagenumber, objid);
        if (p->flush == 2 || p->flush == 3)
            pdc_flush_stream(p->out);
    }

    double w, h;
    if (fboxp != NULL)
    {
        // the box as the XObject build left it: exchanged for quarter turns
        if (d->infomode && quarter)
            pdc_rect_init(&fbox, fbox.lly, fbox.llx, fbox.ury, fbox.urx);
        w = fbox.urx - fbox.llx;
        h = fbox.ury - fbox.lly;
    }
    else
    {
        pdc_rectangle b;
        wex_pg_box(d->ctx, &b, pg, choice.boxcode);
        w = b.urx - b.llx;
        h = b.ury - b.lly;
        if (quarter)
        {
            double t = w;
            w = h;
            h = t;
        }
    }
    w = fabs(w);
    h = fabs(h);

    pdf_image *img = pdf_image_at(p, handle);
    img->type = pdf_img_template;
    img->width = w;
    img->height = h;
    img->infomode = d->infomode;
    img->transparent = standards.transparent;
    pdc_rect_init(&img->fmt.tmpl.box, 0, 0, w, h);
    pdc_identity_matrix(&img->fmt.tmpl.matrix);
    img->fmt.tmpl.tgroup.colorspace = -2;
    img->filename = pdc_strdup(pdc, fname);
    img->no = pdf_new_xobject(p, PDF_XOBJ_IMPORTED, objid);
    img->xobjid = objid;
    pdf_wexpage *wp = add_page(p, d);
    wp->handle = handle;
    wp->srcpage = pageobj;
    wp->pagenum = pagenumber;
    wp->boxcode = choice.boxcode;
    wp->clone = choice.cloneboxes;
    wp->rotation = choice.rotation;
    wp->width = w;
    wp->height = h;
    return handle;
}

void pdf__fit_wex_page(PDF *p, int page, double x, double y, const char *optlist)
{
    int doc = -1;
    pdf_wexpage_of(p, page, &doc);
    pdf_wex *d = p->wexdocs[doc];
    if (d->infomode)
    {
        pdc_error(p->pdc, PDF_E_PDI_INPUT_PDF_DOCUMENT_OPENED,
                  pdc_errprintf(p->pdc, "%.256s", wex_get_filename(d->ctx)), NULL, NULL, NULL);
        return;
    }
    pdf_fit_xobject(p, page, x, y, optlist);
}

void pdf__close_wex_page(PDF *p, int page)
{
    pdf_wexpage *wp = pdf_wexpage_of(p, page, NULL);
    pdf_image_vt_release(p, page);
    pdf_release_image(p, page);
    wp->handle = -1;
}

int pdf_validate_wexpage(PDF *p, int page)
{
    if (page < 0 || find_page(p, page, NULL) == NULL ||
        !pdf_image_is_valid(p, page, PDF_XOBJ_IMPORTED))
        return 1118;
    return 0;
}

pdf_wexpage *pdf_wexpage_of(PDF *p, int page, int *doc)
{
    pdf_check_handle(p, page, pdc_pagehandle);
    return find_page(p, page, doc);
}

// ---- API entries -------------------------------------------------------------------------------

extern "C" int PDF_open_wex_page(PDF *p, int doc, int pagenumber, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_open_wex_page, "(p_%p, %d, %d, \"%T\")\n", (void *)p, doc,
                       pagenumber, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_open_wex_page);
    int h = pdf__open_wex_page(p, pdf_handle_arg(p, doc), pagenumber, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_open_wex_page, h);
}

extern "C" void PDF_fit_wex_page(PDF *p, int page, double x, double y, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_fit_wex_page, "(p_%p, %d, %f, %f, \"%T\")\n", (void *)p,
                       page, x, y, optlist, 0))
        return;
    pdf__fit_wex_page(p, pdf_handle_arg(p, page), x, y, optlist);
    pdf_exit_api(p, pdf_fn_PDF_fit_wex_page);
}

extern "C" void PDF_place_wex_page(PDF *p, int page, double x, double y, double sx, double sy)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_place_wex_page, "(p_%p, %d, %f, %f, %f, %f)\n", (void *)p,
                       page, x, y, sx, sy))
        return;
    char optlist[128];
    snprintf(optlist, sizeof optlist, "scale {%f %f}", sx, sy);
    pdf__fit_wex_page(p, pdf_handle_arg(p, page), x, y, optlist);
    pdf_exit_api(p, pdf_fn_PDF_place_wex_page);
}

extern "C" void PDF_close_wex_page(PDF *p, int page)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_close_wex_page, "(p_%p, %d)\n", (void *)p, page))
        return;
    pdf__close_wex_page(p, pdf_handle_arg(p, page));
    pdf_exit_api(p, pdf_fn_PDF_close_wex_page);
}

void pdf_wex_close_pages(PDF *p, int doc)
{
    pdf_wex *d = p->wexdocs[doc];
    for (int k = 0; k < d->npages; ++k)
    {
        int h = d->pages[k].handle;
        if (h >= 0 && pdf_image_is_valid(p, h, PDF_XOBJ_IMPORTED))
            pdf_release_image(p, h);
        d->pages[k].handle = -1;
    }
    d->npages = 0;
}
