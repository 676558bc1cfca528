// Wex pages: pages of open wex documents as image handles whose form XObjects show them.
#include "pdfimport/pdf_wex.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_params.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "core/pdc_vector.h"
#include "document/pdf_document.h"
#include "pdfimport/wex_form.h"
#include "pdfimport/wex_intent.h"
#include "pdfimport/wex_priv.h"
#include "tagged/pdf_tagged.h"
#include "xmp/pdc_xmp.h"

#include "api/pdf_api.h"
#include "image/pdf_image.h"
#include "layers/pdf_layerimport.h"
#include "options/pdc_optlist.h"

namespace
{

pdf_wexpage *find_page(PDF *p, int handle, int *docp)
{
    const pdf_wex_state *s = p->wex_state;
    for (int i = 0; s != NULL && i < s->capacity; ++i)
    {
        pdf_wex *d = s->docs[i];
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

// The options of opening a page.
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

// Frees a page record's Block index, which only the Blocks service makes; an object without
// that service has none to free. Does not raise.
void free_block_index(PDF *p, pdf_block_index **ix)
{
    const pdf_source_blocks_ops *blocks = pdf_state_member(p->wex_state, &pdf_wex_state::blocks);
    if (*ix != NULL && blocks != NULL)
        blocks->index_free(p, *ix);
    *ix = NULL;
}

pdf_wexpage *add_page(PDF *p, pdf_wex *d)
{
    pdc_core *pdc = p->pdc;
    for (int k = 0; k < d->npages; ++k)
        if (d->pages[k].handle == -1)
            return &d->pages[k];
    pdc_grow(pdc, &d->pages, &d->pagecap, (size_t)d->npages + 1, "pdf_open_wex_page");
    pdf_wexpage *wp = &d->pages[d->npages++];
    // a record dropped at the end of an output document may still own its index
    free_block_index(p, &wp->blocks);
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

// The state of one page open: the options read, the records they made and the XObject's
// options, which point into this record.
struct page_open
{
    pdf_wex *d;
    int doc, pagenumber;
    wex_box_choice choice;
    wex_xobj_opts xo;
    wex_page_extras ex;
    wex_page_standards standards;
    int owngroup;
    int raise, strict, usetags;
    int ptkey; // parent-tree key of the XObject when the page keeps its structure, else -1
    double forced[4], expand[4];
    int nforced, nexpand;
    int handle, pageobj, quarter;
    wex_page *pg;
    pdc_rectangle fbox;
    pdc_rectangle *fboxp;
    const char *fname;
};

// The options that decide the XObject's box, the error policy and whether the page keeps
// its structure.
void read_page_request(PDF *p, pdc_option_result *res, page_open *po)
{
    int warn = 0;
    pdc_get_optvalues("wexwarning", res, &warn, NULL);
    po->raise = pdf_get_errorpolicy(p, res, warn ? 1 : 0) != 0;
    pdc_get_optvalues("passthrough", res, &po->xo.passthrough, NULL);
    po->strict = p->wexstrict;
    pdc_get_optvalues("wexstrict", res, &po->strict, NULL);

    po->nforced = po->nexpand = 0;
    wex_box_choice *choice = &po->choice;
    pdc_get_optvalues("cloneboxes", res, &choice->cloneboxes, NULL);
    if (choice->cloneboxes)
    {
        // the page keeps its own coordinates: the crop box, no other box applies
        choice->boxcode = wex_box_crop;
        pdc_get_optvalues("clippingarea", res, &po->xo.clipbox, NULL);
    }
    else if ((po->nforced = pdc_get_optvalues("forcebox", res, po->forced, NULL)) == 0)
    {
        int code = 6;
        if (pdc_get_optvalues("wexusebox", res, &code, NULL) && code != 6)
            choice->boxcode = code;
        po->nexpand = pdc_get_optvalues("boxexpand", res, po->expand, NULL);
        for (int i = po->nexpand; i > 0 && i < 4; ++i)
            po->expand[i] = po->expand[i - 1];
        if (po->nexpand == 0)
            pdc_get_optvalues("clippingarea", res, &po->xo.clipbox, NULL);
    }

    // in untagged output a page has no structure to keep
    po->usetags = pdf_tagged_is_active(p);
    if (po->usetags)
        pdc_get_optvalues("usetags", res, &po->usetags, NULL);
}

// Whether the source's version fits the output's; false with the reason recorded.
bool version_fits(PDF *p, pdc_option_result *res, const page_open *po)
{
    int ignoreversion = p->pdfa != 0 || p->pdfua != 0 || p->pdfx != 0;
    pdc_get_optvalues("ignorepdfversion", res, &ignoreversion, NULL);
    const int srcversion = wex_get_srcfile(po->d->ctx)->version;
    if (!ignoreversion && srcversion > p->compatibility &&
        !(p->compatibility >= 170 && srcversion <= 200))
    {
        pdc_set_errmsg(p->pdc, PDF_E_PDI_INPUT_PDF_DOCUMENT_USES, po->fname,
                       pdf_wex_version_text(srcversion), NULL, NULL);
        return false;
    }
    return true;
}

// Finds the page and reads the options whose records hang on the handle: the reference,
// the page options, the group, the standards checks. False with the reason recorded.
bool prepare_page(PDF *p, pdc_option_result *res, page_open *po)
{
    char **ref = NULL;
    const int hasref = pdc_get_optvalues("reference", res, NULL, &ref) > 0;
    if (hasref && !pdf_refxobj_allowed(p))
        return false;

    po->pageobj = wex_try_find_page(po->d->ctx, po->pagenumber, po->strict);
    if (po->pageobj == -1)
        return false;
    po->pg = (wex_page *)wex_xref_get_data(po->d->ctx, po->pageobj);
    if (!pdf_wex_read_page_options(p, po->doc, po->pagenumber, po->handle, res, po->raise, &po->ex))
        return false;
    // after the metadata option: a PDF/X-5 reference adds to the page's XMP
    if (hasref)
    {
        pdf_image *img = pdf_image_at(p, po->handle);
        pdf_refxobj *rec = pdf_parse_refxobj(p, &img->xmp, PDC_XMP_IMPORTED_PAGE, ref[0]);
        if (rec == NULL)
            return false;
        img->refxobj = rec;
    }
    pdf_wex_apply_page_group(&po->ex, &po->xo);

    // a group of the client's replaces the page's own, which the checks then leave alone
    po->owngroup = po->xo.tgroup != NULL ? -2 : po->xo.group;
    po->standards = {1, &po->owngroup, 0, po->usetags};
    pdc_get_optvalues("checktransgroupprofile", res, &po->standards.checkprofile, NULL);
    if (!pdf_wex_check_page_standards(p, po->doc, po->pagenumber, &po->standards))
        return false;
    if (po->xo.tgroup == NULL)
        po->xo.group = po->owngroup;
    return true;
}

// The box that replaces the page's, forced or expanded; null for the page's own.
pdc_rectangle *forced_box(page_open *po)
{
    if (po->nforced == 4)
    {
        pdc_rect_init(&po->fbox, po->forced[0], po->forced[1], po->forced[2], po->forced[3]);
        return &po->fbox;
    }
    if (po->nexpand > 0)
    {
        const double *expand = po->expand;
        pdc_rectangle b;
        wex_pg_box(po->d->ctx, &b, po->pg, po->choice.boxcode);
        if (!po->quarter)
            pdc_rect_init(&po->fbox, b.llx - expand[0], b.lly - expand[1], b.urx + expand[2],
                          b.ury + expand[3]);
        else
            pdc_rect_init(&po->fbox, b.lly - expand[0], b.llx - expand[3], b.ury + expand[2],
                          b.urx + expand[1]);
        return &po->fbox;
    }
    return NULL;
}

// Whether the proxy shows the page as the target of its reference shows its own; false
// with the reason recorded.
bool reference_geometry_fits(PDF *p, const page_open *po, const pdf_refxobj *refrec)
{
    pdc_core *pdc = p->pdc;
    pdc_matrix pm, tm;
    pdc_rectangle tb;
    wex_pg_matrix(po->d->ctx, &pm, po->pg,
                  po->choice.cloneboxes ? wex_box_crop : po->choice.boxcode, NULL, 0);
    pdf_get_refxobj_data(p, refrec, &tb, &tm, NULL, NULL);
    if (!pdc_is_equal_matrix(&pm, &tm))
    {
        pdc_set_errmsg(pdc, PDF_E_PDI_GEOMETRY_PAGE_PDF, pdc_errprintf(pdc, "%d", po->pagenumber),
                       pdc_errprintf(pdc, "%.256s", po->fname), NULL, NULL);
        return false;
    }
    return true;
}

// The largest coordinate the output writes.
constexpr double max_coordinate = 2147483647.0;

// The page's boxes must be ones the XObject can be written and placed with: a media box
// coordinate beyond what PDF holds (every other box lies within the media box) raises 1906
// with the file's text, an empty box in use 4300 at the media box.
void check_page_boxes(const page_open *po)
{
    wex_context *ctx = po->d->ctx;
    const wex_page *pg = po->pg;
    pdc_core *pdc = ctx->pdc;
    const pdc_rectangle *b = &pg->mediabox;
    const double corners[] = {b->llx, b->lly, b->urx, b->ury};
    bool fits = true;
    for (double v : corners)
        fits = fits && fabs(v) <= max_coordinate;
    // the box holds the numbers of the array read: only a box that does not fit has one to name
    if (!fits && wex_fileloc_valid(&pg->mediabox_loc))
    {
        wex_set_fileloc(ctx, &pg->mediabox_loc);
        if (wex_tok_type(ctx) == wex_t_ref)
            wex_deref(ctx, NULL);
        if (wex_tok_type(ctx) == wex_t_arr_open)
        {
            wex_next_token(ctx);
            for (int i = 0; i < 4 && !wex_at_array_end(ctx); ++i)
            {
                fileloc after;
                const int ref = wex_tok_type(ctx) == wex_t_ref;
                if (ref)
                    wex_deref(ctx, &after);
                const int t = wex_tok_type(ctx);
                if ((t == wex_t_integer || t == wex_t_real) && !(fabs(wex_tok_real(ctx)) <= max_coordinate))
                {
                    int len = 0;
                    const pdc_byte *text = wex_tok_bytes(ctx, &len);
                    pdc_error(pdc, 1906, pdc_errprintf(pdc, "%.*s", len < 256 ? len : 256, (const char *)text),
                              NULL, NULL, NULL);
                    return;
                }
                if (ref)
                    wex_set_fileloc(ctx, &after);
                else
                    wex_next_token(ctx);
            }
        }
    }
    for (double v : corners)
        if (!(fabs(v) <= max_coordinate))
        {
            pdc_error(pdc, 1906, pdc_errprintf(pdc, "%f", v), NULL, NULL, NULL);
            return;
        }
    // a box the client forces is the client's
    if (po->fboxp != NULL)
        return;
    pdc_rectangle used;
    wex_pg_box(ctx, &used, pg, po->choice.cloneboxes ? wex_box_crop : po->choice.boxcode);
    if (!(used.urx - used.llx > 0 && used.ury - used.lly > 0))
    {
        if (wex_fileloc_valid(&pg->mediabox_loc))
            wex_set_fileloc(ctx, &pg->mediabox_loc);
        wex_error(ctx, 4300, NULL, NULL);
    }
}

// Reads contents made of several streams (or kept from passing through) to their end, as
// the XObject joins them: all of them within the size limit of a scan (4204 beyond), so that
// a bomb fails the page at the limit.
void check_joined_contents(wex_context *ctx, const wex_page *pg)
{
    pdc_core *pdc = ctx->pdc;
    wex_istr *volatile in = NULL;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        int undecodable = 0;
        in = wex_istr_contents(ctx, &pg->contents_loc, &undecodable, 2);
        if (in == NULL && undecodable)
            wex_format_error(ctx, "wex_form", 1);
        pdc_byte buf[16384];
        while (in != NULL && wex_istr_read(in, buf, (int)sizeof buf) > 0)
            ;
    }
    if (pdc_catch_intern(pdc))
    {
        wex_istr_delete(in);
        pdc_rethrow(pdc);
        return;
    }
    wex_istr_delete(in);
}

// Reads the page as its XObject would copy it, so that damage fails the page before
// anything of it is written: the media box, the content streams and every object the
// resources and the group reach that the output does not hold yet.
void check_page_copy(PDF *p, const page_open *po)
{
    wex_context *ctx = po->d->ctx;
    const wex_page *pg = po->pg;
    check_page_boxes(po);
    // a cached XObject is used again: nothing is copied
    if (pg->xobject != -1 && wex_xobj_opts_default(&po->xo))
        return;
    fileloc locs[4];
    int n = 0;
    if (po->xo.tgroup == NULL && po->xo.group == -1 && pg->group_loc != NULL)
        locs[n++] = *pg->group_loc;
    if (wex_pg_resources_dict(ctx, pg, 1))
        locs[n++] = pg->resources_loc;
    fileloc first;
    int count = wex_count_contents(ctx, pg, &first);
    if (count == 1 && po->xo.passthrough)
    {
        // the one stream keeps its data, filters and parameters
        // a lone reference leaves the reader at the stream's dictionary
        if (wex_tok_type(ctx) != wex_t_dict_open)
        {
            fileloc dict;
            wex_single_stream_dict(ctx, &first, &dict);
        }
        wex_check_stream_keep(p->out, ctx, &pg->contents_loc, &first);
        const wex_stream_entries *e = wex_checked_stream_entries(ctx, &pg->contents_loc);
        for (int i = 0; e != NULL && i < 2; ++i)
            if (wex_fileloc_valid(&e->values[i]) && !e->plain[i])
                locs[n++] = e->values[i];
    }
    else if (count > 0)
        check_joined_contents(ctx, pg);
    wex_check_copy(p->out, ctx, locs, n);
}

// Whether the page can be copied; false with the reason recorded (out of memory raises).
bool page_copy_ok(PDF *p, const page_open *po)
{
    pdc_core *pdc = p->pdc;
    po->d->ctx->strict = po->strict;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        check_page_copy(p, po);
    }
    if (pdc_catch_intern(pdc))
    {
        wex_drop_checked_stream(po->d->ctx);
        pdc_check_rethrow(pdc);
        return false;
    }
    return true;
}

// Writes the page's objects and its form XObject: the XObject's number, or -1 after the
// handle went and the error was raised.
int write_page_xobject(PDF *p, page_open *po, const pdf_refxobj *refrec)
{
    // from here on failures raise: the output holds objects of the page
    int suspended = pdf_get_state(p) == pdf_state_page && pdf_page_content_started(p);
    if (suspended)
        pdf_end_contents_section(p);
    pdc_channel_push_plain(p->out);
    po->xo.ref = pdf_write_refxobj(p, refrec);
    pdf_wex_write_page_objects(p, po->doc, po->pagenumber, po->handle, &po->xo, &po->ex);
    // the structure's marked content in the XObject is found through its own key
    po->ptkey = po->xo.structure ? pdf_tagged_add_parenttree_slot(p) : -1;
    po->pg->structparents = po->ptkey;
    po->xo.structure = po->ptkey >= 0;
    int objid = wex_page_xobject(po->d->ctx, p->out, po->pageobj, po->strict, &po->xo);
    po->pg->structparents = -1;
    pdc_channel_pop(p->out);
    if (suspended)
        pdf_begin_contents_section(p);
    if (objid == -1)
    {
        pdf_release_image(p, po->handle);
        pdc_error(p->pdc, -1, NULL, NULL, NULL, NULL);
        return -1;
    }
    if (!po->d->infomode && !pdf_tagged_register_page_xobject(p, po->doc, po->pagenumber, objid,
                                                              po->usetags, po->ptkey, po->fname))
    {
        pdf_release_image(p, po->handle);
        pdc_error(p->pdc, -1, NULL, NULL, NULL, NULL);
        return -1;
    }
    pdf_wex_name_page_xobject(p, &po->ex, objid);
    pdf_layer_assign_page_resources(p, po->doc, po->pagenumber, objid);
    if (p->flush == 2 || p->flush == 3)
        pdc_flush_stream(p->out);
    return objid;
}

// The size the placed page takes: the forced box as the XObject build left it, else the
// chosen box, both turned for quarter turns.
void placed_size(page_open *po, double *wp, double *hp)
{
    double w, h;
    if (po->fboxp != NULL)
    {
        pdc_rectangle *fbox = po->fboxp;
        // exchanged for quarter turns where no XObject build did it
        if (po->d->infomode && po->quarter)
            pdc_rect_init(fbox, fbox->lly, fbox->llx, fbox->ury, fbox->urx);
        w = fbox->urx - fbox->llx;
        h = fbox->ury - fbox->lly;
    }
    else
    {
        pdc_rectangle b;
        wex_pg_box(po->d->ctx, &b, po->pg, po->choice.boxcode);
        w = b.urx - b.llx;
        h = b.ury - b.lly;
        if (po->quarter)
        {
            double t = w;
            w = h;
            h = t;
        }
    }
    *wp = fabs(w);
    *hp = fabs(h);
}

// Turns the handle into the page's image record and enters the page into its document.
void record_page(PDF *p, const page_open *po, int objid, double w, double h)
{
    pdf_image *img = pdf_image_at(p, po->handle);
    img->type = pdf_img_template;
    img->width = w;
    img->height = h;
    img->infomode = po->d->infomode;
    img->transparent = po->standards.transparent;
    pdc_rect_init(&img->fmt.tmpl.box, 0, 0, w, h);
    pdc_identity_matrix(&img->fmt.tmpl.matrix);
    img->fmt.tmpl.tgroup.colorspace = -2;
    img->filename = pdc_strdup(p->pdc, po->fname);
    img->no = pdf_new_xobject(p, PDF_XOBJ_IMPORTED, objid);
    img->xobjid = objid;
    pdf_wexpage *wp = add_page(p, po->d);
    wp->handle = po->handle;
    wp->srcpage = po->pageobj;
    wp->pagenum = po->pagenumber;
    wp->boxcode = po->choice.boxcode;
    wp->clone = po->choice.cloneboxes;
    wp->rotation = po->choice.rotation;
    wp->width = w;
    wp->height = h;
    wp->placed = 0;
    wp->pieceinfo = (po->pg->present & WEX_PG_BIT(wex_pg_pieceinfo)) != 0;
    wp->owndoc = -1;
    pdc_identity_matrix(&wp->blockmatrix);
}

} // namespace

int pdf__open_wex_page(PDF *p, int doc, int pagenumber, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    page_open po;
    po.d = pdf_wexdoc_of(p, doc);
    po.doc = doc;
    po.pagenumber = pagenumber;
    po.ptkey = -1;
    if (p->pdfx != 0)
        pdf_check_pdfx_outputintent(p);
    po.choice = {p->wexusebox != 0 ? p->wexusebox : wex_box_crop, 0, 0};
    wex_xobj_opts_init(&po.xo);
    po.xo.version = p->compatibility;
    po.xo.choice = &po.choice;

    pdc_option_result *res = NULL;
    if (optlist != NULL && *optlist != 0)
        res = pdc_parse_optionlist(pdc, optlist, pdf_open_wex_page_options, pdc_true);
    read_page_request(p, res, &po);
    // a number that names no page is the call's own failure, which the policy decides
    if (pagenumber < 1)
    {
        pdc_set_errmsg(pdc, 1106, "pagenumber",
                       pdc_errprintf(pdc, "%d (pages count from 1)", pagenumber), NULL, NULL);
        return open_failed(p, po.raise);
    }
    po.fname = wex_get_filename(po.d->ctx);
    if (!version_fits(p, res, &po))
        return open_failed(p, po.raise);
    // the records of the options hang on the handle from here: every failure releases it
    po.handle = pdf_new_image(p);
    if (!prepare_page(p, res, &po))
        return open_failed(p, po.raise, po.handle);
    if (po.usetags && !pdf_tagged_check_page_import(p, po.fname, doc, pagenumber))
        return open_failed(p, po.raise, po.handle);
    po.quarter = wex_pg_rotation(po.pg) % 180 == 90;
    po.fboxp = forced_box(&po);
    po.xo.forcebox = po.fboxp;
    const pdf_refxobj *refrec = pdf_image_at(p, po.handle)->refxobj;
    if (refrec != NULL && !reference_geometry_fits(p, &po, refrec))
        return open_failed(p, po.raise, po.handle);

    int objid = -1;
    if (!po.d->infomode)
    {
        // the page's XObject made before is used again: a tagged page only once
        if (po.pg->xobject != -1 && wex_xobj_opts_default(&po.xo) &&
            !pdf_tagged_page_xobject_reusable(p, doc, pagenumber, po.pg->xobject, po.usetags,
                                              po.fname))
            return open_failed(p, po.raise, po.handle);
        po.xo.structure = po.usetags && pdf_tagged_prepare_page_import(p, doc, pagenumber, -1);
        if (!page_copy_ok(p, &po))
            return open_failed(p, po.raise, po.handle);
        // the copy takes the content stream the check kept open; whatever it left goes
        wex_context *ctx = po.d->ctx;
        volatile int written = -1;
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        {
            written = write_page_xobject(p, &po, refrec);
        }
        if (pdc_catch_intern(pdc))
        {
            wex_drop_checked_stream(ctx);
            pdc_rethrow(pdc);
            return -1;
        }
        wex_drop_checked_stream(ctx);
        objid = written;
        if (objid == -1)
            return -1;
    }
    double w, h;
    placed_size(&po, &w, &h);
    record_page(p, &po, objid, w, h);
    return po.handle;
}

// A page kept with its structure brings its items along where its drawing begins. The try
// level has a frame of its own, so that no local of the caller lives across it.
static void fit_with_structure(PDF *p, int page, double x, double y, const char *optlist, int doc,
                               int pagenum, const char *filename)
{
    pdc_core *pdc = p->pdc;
    pdf_tagged_expect_import(p, 1, doc, pagenum, pdf_image_at(p, page)->xobjid, filename);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdf_fit_xobject(p, page, x, y, optlist);
    }
    if (pdc_catch_intern(pdc))
    {
        pdf_tagged_expect_import(p, 0, -1, 0, -1, NULL);
        pdc_rethrow(pdc);
        return;
    }
    pdf_tagged_expect_import(p, 0, -1, 0, -1, NULL);
}

void pdf__fit_wex_page(PDF *p, int page, double x, double y, const char *optlist)
{
    int doc = -1;
    pdf_wexpage_of(p, page, &doc);
    pdf_wex *d = wex_doc(p, doc);
    if (d->infomode)
    {
        pdc_error(p->pdc, PDF_E_PDI_INPUT_PDF_DOCUMENT_OPENED,
                  pdc_errprintf(p->pdc, "%.256s", wex_get_filename(d->ctx)), NULL, NULL, NULL);
        return;
    }
    pdf_wexpage *wp = pdf_wexpage_of(p, page, NULL);
    if (!pdf_tagged_is_active(p))
        pdf_fit_xobject(p, page, x, y, optlist);
    else
        fit_with_structure(p, page, x, y, optlist, doc, wp->pagenum, wex_get_filename(d->ctx));
    wp->placed = 1;
    // most pages have no /PieceInfo: the page dictionary is not searched again for them
    if (!wp->pieceinfo || !pdf_source_blocks(p)->page_has_blocks(p, d->ctx, wp->srcpage))
        return;
    // for the page's Blocks: the same placement measured at the origin, moved to x y (the
    // placement keeps its matrix only where it needs it); the measured matrix maps the unit
    // square, the XObject's coordinates run over its width and height
    pdc_matrix ctm = *pdf_current_ctm(p), inv, S, T, F, A, B;
    pdf_ppt *ppt = pdf_current_ppt(p);
    int nbox = ppt != NULL && ppt->mboxes != NULL ? pdc_vtr_size(ppt->mboxes) : 0;
    pdf_info_xobject_placement(p, page, 20, optlist);
    // measuring adds the placement's matchbox once more: that one goes
    if (ppt != NULL && ppt->mboxes != NULL && pdc_vtr_size(ppt->mboxes) > nbox)
        pdc_vtr_resize(ppt->mboxes, nbox);
    const pdf_image *img = pdf_image_at(p, page);
    if (fabs(img->width) > 1e-9 && fabs(img->height) > 1e-9)
    {
        pdc_scale_matrix(1 / img->width, 1 / img->height, &S);
        pdc_multiply_matrix3(&F, &S, &img->unit_matrix);
    }
    else
        F = img->place_matrix;
    pdc_invert_matrix(p->pdc, &inv, &ctm);
    pdc_translation_matrix(x, y, &T);
    pdc_multiply_matrix3(&A, &F, &inv);
    pdc_multiply_matrix3(&B, &A, &T);
    pdc_multiply_matrix3(&wp->blockmatrix, &B, &ctm);
}

void pdf_wex_block_page(PDF *p, int page, pdf_block_page *out)
{
    int doc = -1;
    pdf_wexpage *wp = pdf_wexpage_of(p, page, &doc);
    wex_context *ctx = wex_doc(p, doc)->ctx;
    if (wp->blocks == NULL)
        wp->blocks = pdf_source_blocks(p)->index_new(p);
    out->index = wp->blocks;
    out->handle = page;
    out->ctx = ctx;
    out->pageobj = wp->srcpage;
    out->pagenum = wp->pagenum;
    out->placed = wp->placed;
    out->M = wp->blockmatrix;
    pdc_identity_matrix(&out->P);
    wex_page *pg = wp->clone ? NULL : wex_find_page(ctx, wp->pagenum);
    if (pg != NULL)
        wex_pg_matrix(ctx, &out->P, pg, wp->boxcode, NULL, 0);
}

void pdf_set_source_blocks(PDF *p, const pdf_source_blocks_ops *blocks)
{
    pdf_set_state_service(p, p->wex_state, &pdf_wex_state::blocks, blocks);
}

const pdf_source_blocks_ops *pdf_source_blocks(PDF *p)
{
    return pdf_required_service(p, pdf_state_member(p->wex_state, &pdf_wex_state::blocks),
                                "Blocks");
}

void pdf__close_wex_page(PDF *p, int page)
{
    pdf_wexpage *wp = pdf_wexpage_of(p, page, NULL);
    int owndoc = wp->owndoc;
    wp->owndoc = -1;
    pdf_image_vt_release(p, page);
    pdf_release_image(p, page);
    free_block_index(p, &wp->blocks);
    wp->handle = -1;
    // a Block's default document was opened for this page alone
    if (owndoc != -1 && pdf_validate_wexdoc(p, owndoc) == 0)
        pdf__close_wex_document(p, owndoc);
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
    pdf_wex *d = wex_doc(p, doc);
    for (int k = 0; k < d->npages; ++k)
    {
        int h = d->pages[k].handle;
        if (h >= 0 && pdf_image_is_valid(p, h, PDF_XOBJ_IMPORTED))
            pdf_release_image(p, h);
        free_block_index(p, &d->pages[k].blocks);
        d->pages[k].handle = -1;
    }
    // records dropped at the end of an output document: their indexes are still theirs
    for (int k = d->npages; k < d->pagecap; ++k)
    {
        free_block_index(p, &d->pages[k].blocks);
    }
    d->npages = 0;
}
