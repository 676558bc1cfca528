// The options of an imported page that give its form XObject objects of its own: metadata,
// layer, geospatial measure, associated files, a transparency group of the client's and the
// name in the template name tree; and the boxes a placement with cloneboxes takes over.
#include "pdfimport/pdf_wex.h"

#include <string.h>

#include <initializer_list>

#include "api/pdf_hypertext.h"
#include "color/pdf_tgroup.h"
#include "core/pdc_logg.h"
#include "document/pdf_document.h"
#include "document/pdf_dpxobj.h"
#include "document/pdf_nametree.h"
#include "image/pdf_image.h"
#include "korb/korb.h"
#include "attach/pdf_attach.h"
#include "document/pdf_georef.h"
#include "layers/pdf_layer.h"
#include "options/pdc_optlist.h"
#include "pdfimport/wex_form.h"
#include "xmp/pdc_xmp.h"
#include "metadata/pdf_metadata.h"

namespace
{

// The XMP of the metadata option: the file it names, else the source page's own packet.
// 1, or 0 with the error recorded (raised under `raise`).
int page_metadata(PDF *p, int doc, int pagenumber, pdf_image *img, pdc_option_result *res,
                  int raise)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *r = pdf_parse_metadata_optlist(p, res, nullptr);
    if (r == nullptr)
        return 1;
    if (pdc_get_optvalues("filename", r, nullptr, nullptr))
    {
        img->xmp = pdf_process_metadata_option(p, r, raise, PDC_XMP_IMPORTED_PAGE);
        return img->xmp != nullptr;
    }
    wex_korb *k = pdf_get_wex_korb(p, doc);
    if (pdf_get_metadata_keepxmp(p, r) == 0 ||
        korb_getnum(k, "type:pages[%d]/Metadata", pagenumber - 1) != korb_t_stream)
    {
        // neither a file nor a packet of the page: nothing to describe the XObject
        pdc_warning(pdc, 1430, "metadata", nullptr, nullptr, nullptr);
        return 1;
    }
    int len = 0;
    const pdc_byte *packet = korb_getstream(k, &len, nullptr, "pages[%d]/Metadata", pagenumber - 1);
    img->xmp = pdf_update_metadata_option(p, nullptr, (const char *)packet, (size_t)len, r, raise,
                                          PDC_XMP_IMPORTED_PAGE);
    return img->xmp != nullptr;
}

// The PDF/VT record of the page's XObject: in PDF/VT output always, elsewhere "pdfvt" is an
// error of its own.
void page_vt(PDF *p, pdf_image *img, pdc_option_result *res)
{
    char **vt = nullptr;
    const char *value = pdc_get_optvalues("pdfvt", res, nullptr, &vt) > 0 ? vt[0] : nullptr;
    if (value == nullptr && p->pdfvt == 0)
        return;
    int codepage = 0;
    int enc = pdf_get_hypertextencoding_opt(p, res, &codepage, pdc_true);
    img->vtinfo = pdf_dp_new_xobjext_info(p);
    pdf_dp_parse_xobject_options(p, value, enc, codepage, 0, img->vtinfo);
}

void put_vt_entries(void *ud)
{
    const wex_page_extras *ex = (const wex_page_extras *)ud;
    pdf_dp_write_gts_xid(ex->p, ex->vt);
}

// Finishes the identifier digest of the PDF/VT record: the same page of the same file
// imported the same way is the same XObject. A layer makes it depend on the placement.
void page_vt_digest(PDF *p, int doc, int pagenumber, pdf_image *img, const wex_xobj_opts *xo)
{
    pdf_dp_xobjext_info *rec = img->vtinfo;
    pdc_MD5_CTX *md5 = pdf_dp_xobjext_md5(rec);
    if (md5 == nullptr)
        return;
    if (img->layer != -1)
    {
        pdf_dp_xobjext_clear(rec);
        return;
    }
    pdc_core *pdc = p->pdc;
    pdc_MD5_CTX work = *md5;
    if (img->xmp != nullptr)
    {
        pdc_byte digest[16];
        pdc_xmp_calc_digest(img->xmp, digest);
        pdc_logg_cond(pdc, 3, trc_document, "\tWEX page metadata digest\n");
        pdc_MD5_Update_digest(digest, &work);
    }
    pdc_MD5_Update_uint((pdc_uint32)xo->choice->cloneboxes, &work);
    pdc_MD5_Update_int(xo->choice->boxcode, &work);
    if (xo->forcebox != nullptr)
        for (double v : {xo->forcebox->llx, xo->forcebox->lly, xo->forcebox->urx,
                         xo->forcebox->ury})
            pdc_MD5_Update_double(v, &work);
    else
        pdc_MD5_Update_int(xo->clipbox, &work);
    pdf_refxobj_feed_digest(p, img->refxobj, &work);
    // the options alone would give every page of every file one identifier
    wex_korb *k = pdf_get_wex_korb(p, doc);
    pdc_MD5_Update_string(pdc, wex_get_filename(pdf_get_wex_context(p, doc)), &work);
    for (int i = 0; i < 2; ++i)
        if (korb_getnum(k, "type:/ID[%d]", i) == korb_t_string)
        {
            int len = 0;
            const pdc_byte *id = korb_getstream(k, &len, nullptr, "/ID[%d]", i);
            if (id != nullptr && len > 0)
                pdc_MD5_Update(&work, id, (size_t)len);
        }
    pdc_MD5_Update_int(pagenumber, &work);
    pdf_dp_xobjext_finish_digest(rec, &work);
}

} // namespace

int pdf_wex_read_page_options(PDF *p, int doc, int pagenumber, int handle,
                              pdc_option_result *res, int raise, wex_page_extras *ex)
{
    memset(ex, 0, sizeof *ex);
    pdc_init_transgroup(&ex->tgroup);
    ex->p = p;
    pdf_image *img = pdf_image_at(p, handle);
    img->layer = -1;
    page_vt(p, img, res);
    ex->vt = img->vtinfo;
    if (res == nullptr)
        return 1;
    char **text = nullptr;
    if (pdc_get_optvalues("transparencygroup", res, nullptr, &text) > 0)
    {
        pdf_parse_transgroup(p, text[0], &ex->tgroup);
        if (ex->tgroup.colorspace != -1 && ex->tgroup.colorspace != -2 &&
            !pdf_check_tgroup_colorspace(p, ex->tgroup.colorspace, 1))
            return 0;
    }
    int codepage = 0;
    int enc = pdf_get_hypertextencoding_opt(p, res, &codepage, pdc_true);
    pdf_get_opt_textlist(p, "iconname", res, enc, codepage, &ex->iconname, nullptr, 0);
    pdc_get_optvalues("layer", res, &img->layer, nullptr);
    if (pdc_get_optvalues("georeference", res, nullptr, &text) > 0)
        img->georeference = pdf_parse_georeference(p, text[0]);
    pdf_parse_associatedfiles(p, res, &img->assocfiles);
    return page_metadata(p, doc, pagenumber, img, res, raise);
}

void pdf_wex_apply_page_group(const wex_page_extras *ex, wex_xobj_opts *xo)
{
    if (ex->tgroup.colorspace == -2)
        xo->group = -2;
    else if (ex->tgroup.colorspace != -1)
        xo->tgroup = &ex->tgroup;
}

void pdf_wex_write_page_objects(PDF *p, int doc, int pagenumber, int handle, wex_xobj_opts *xo,
                                wex_page_extras *ex)
{
    pdf_image *img = pdf_image_at(p, handle);
    if (img->xmp != nullptr)
        xo->metadata = pdf_write_metadata(p, img->xmp, nullptr, 0, pdc_false);
    if (img->vtinfo != nullptr)
    {
        page_vt_digest(p, doc, pagenumber, img, xo);
        xo->put_entries = put_vt_entries;
        xo->entries_ud = ex;
    }
    if (img->georeference != nullptr)
        xo->measure = (int)pdf_write_georeference(p, img->georeference);
    if (img->layer != -1)
        xo->oc = (int)pdf_get_layer_objid(p, img->layer);
    if (pdf_assocfiles_allowed(p))
        xo->af = pdf_write_assocfiles_object(p, img->assocfiles);
}

void pdf_wex_name_page_xobject(PDF *p, const wex_page_extras *ex, int objid)
{
    if (ex->iconname != nullptr && objid != -1)
        pdf_insert_name(p, ex->iconname, 0, pdf_names_template, objid, 0);
}

namespace
{

// The source page record of an open imported page and its document's context; 1926 for a
// handle that is none.
wex_page *source_page(PDF *p, int handle, const pdf_wexpage **wpp, wex_context **ctxp)
{
    int doc = -1;
    const pdf_wexpage *wp = pdf_validate_wexpage(p, handle) == 0 ? pdf_wexpage_of(p, handle, &doc)
                                                                   : nullptr;
    PDC_ASSERT(p->pdc, wp != nullptr && doc >= 0);
    if (wpp != nullptr)
        *wpp = wp;
    wex_context *ctx = pdf_get_wex_context(p, doc);
    *ctxp = ctx;
    wex_page *pg = (wex_page *)wex_xref_get_data(ctx, wp->srcpage);
    if (pg == nullptr || pg->type != 1)
        pg = wex_find_page(ctx, wp->pagenum);
    PDC_ASSERT(p->pdc, pg != nullptr);
    return pg;
}

} // namespace

int pdf_wex_page_cloneboxes(PDF *p, int handle)
{
    if (pdf_validate_wexpage(p, handle) != 0)
        return 0;
    return pdf_wexpage_of(p, handle, nullptr)->clone;
}

int pdf_wex_page_property(PDF *p, int handle, int index, pdc_rectangle *r)
{
    PDC_ASSERT(p->pdc, index >= 0 && index <= 4);
    wex_context *ctx = nullptr;
    wex_page *pg = source_page(p, handle, nullptr, &ctx);
    // output page indices art 0 .. trim 4 are the page box codes art 1 .. trim 5
    return wex_pg_box(ctx, r, pg, index + 1);
}

void pdf_wex_clone_pageboxes(PDF *p, int handle)
{
    const pdf_wexpage *wp = nullptr;
    wex_context *ctx = nullptr;
    wex_page *pg = source_page(p, handle, &wp, &ctx);
    for (int index = 0; index <= 4; ++index)
    {
        pdc_rectangle r;
        if (!wex_pg_box(ctx, &r, pg, index + 1) && index != 3)
            pdc_rect_init(&r, 0, 0, 0, 0);
        // a source box that is empty inside the media box is the source's: not cloned
        if (index != 3 && !pdf_pagebox_writable(p, &r, false))
            pdc_rect_init(&r, 0, 0, 0, 0);
        pdf_set_pagebox(p, index, r.llx, r.lly, r.urx, r.ury);
    }
    pdf_set_page_rotate(p, wp->rotation);
}
