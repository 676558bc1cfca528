// PDF/VT side of image XObjects: the record made at load, the identifier digest over the file
// and the image's properties, and the entries of the image dictionary.
#include "image/pdf_image_priv.h"

#include <initializer_list>

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "api/pdf_lib.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "document/pdf_document.h"
#include "document/pdf_dpxobj.h"
#include "options/pdc_optlist.h"
#include "xmp/pdc_xmp.h"

void pdf_image_vt_begin(PDF *p, pdf_image *img, pdc_option_result *res, int createtemplate,
                        int icc)
{
    char **pdfvt = nullptr;
    const char *value = pdc_get_optvalues("pdfvt", res, nullptr, &pdfvt) > 0 ? pdfvt[0] : nullptr;
    if (value == nullptr && p->pdfvt == 0)
        return;
    img->vtinfo = pdf_dp_new_xobjext_info(p);
    int codepage = 0;
    int enc = pdf_get_hypertextencoding_opt(p, res, &codepage, pdc_true);
    pdf_dp_parse_xobject_options(p, value, enc, codepage, 1, img->vtinfo);
    pdc_MD5_CTX *md5 = pdf_dp_xobjext_md5(img->vtinfo);
    if (md5 == nullptr)
        return;
    // the same file loaded the same way is the same XObject, in this file and in others
    if (icc != -1)
    {
        pdc_logg_cond(p->pdc, 3, trc_document, "\tICC profile digest\n");
        pdc_MD5_Update_digest(pdf_get_iccprofile_digest(p, icc), md5);
    }
    pdc_MD5_Update_int(createtemplate, md5);
    if (img->fp != nullptr)
        pdc_MD5_Update_file(p->pdc, img->fp, md5);
}

// The properties of the image that change its XObject beyond the file's bytes.
static void feed_properties(PDF *p, const pdf_image *img, pdc_MD5_CTX *md5)
{
    pdc_core *pdc = p->pdc;
    if (img->alphachannelname != nullptr)
        pdc_MD5_Update_string(pdc, img->alphachannelname, md5);
    for (int v : {img->bitreverse, img->bpc, img->cascadedflate})
        pdc_MD5_Update_int(v, md5);
    const char *colorant =
        img->colorspace != -1 ? pdf_get_colorspace_param(p, img->colorspace) : nullptr;
    if (colorant != nullptr)
        pdc_MD5_Update_string(pdc, colorant, md5);
    pdc_MD5_Update_int(img->components, md5);
    if (img->type == pdf_img_jbig2)
        for (int i = 0; i < img->fmt.jbig2.ncopyglobals; ++i)
            pdc_MD5_Update_int(img->fmt.jbig2.copyglobals[i], md5);
    pdc_MD5_Update_double(img->height, md5);
    for (int v : {img->honoriccprofile, img->ignoremask, img->ignoreorientation, img->interpolate,
                  img->invert, img->jpegoptimize, img->K, img->imagemask})
        pdc_MD5_Update_int(v, md5);
    if (img->mask != -1 && pdf_image_is_valid(p, img->mask, -1))
    {
        pdf_image *mask = pdf_image_at(p, img->mask);
        pdc_MD5_CTX *m = pdf_dp_xobjext_md5(mask->vtinfo);
        if (m != nullptr)
        {
            // the mask's digest is complete: it was written first
            pdc_MD5_CTX copy = *m;
            pdc_byte digest[16];
            pdc_MD5_Final(digest, &copy);
            pdc_logg_cond(p->pdc, 3, trc_document, "\tMask image digest\n");
            pdc_MD5_Update_digest(digest, md5);
        }
    }
    for (int v : {img->page, img->passthrough, img->renderingintent})
        pdc_MD5_Update_int(v, md5);
    pdc_MD5_Update_double(img->width, md5);
    pdc_MD5_Update_int(pdf_dp_xobjext_is_encapsulated(img->vtinfo), md5);
}

void pdf_image_vt_write(PDF *p, pdf_image *img, bool is_mask)
{
    pdf_dp_xobjext_info *rec = img->vtinfo;
    if (rec == nullptr)
        return;
    // an image in a layer or one that takes the page's rendering intent depends on where it is
    // placed; the warning only where encapsulation was asked for
    if (img->layer != -1)
        pdf_dp_xobjext_set_encapsulated(rec, 0);
    if (!is_mask && img->renderingintent == 0 && pdf_dp_xobjext_is_encapsulated(rec))
    {
        pdf_dp_xobjext_set_encapsulated(rec, 0);
        pdc_warning(p->pdc, PDF_E_PDFVT_IMAGE_CANNOT_MARKED, nullptr, nullptr, nullptr, nullptr);
    }
    pdc_MD5_CTX *md5 = pdf_dp_xobjext_md5(rec);
    pdc_MD5_CTX work = *md5;
    if (img->xmp != nullptr)
    {
        pdc_byte digest[16];
        pdc_xmp_calc_digest(img->xmp, digest);
        pdc_logg_cond(p->pdc, 3, trc_document, "\tImage metadata digest\n");
        pdc_MD5_Update_digest(digest, &work);
    }
    feed_properties(p, img, &work);
    *md5 = work;
    pdc_MD5_CTX final = work;
    pdf_dp_xobjext_finish_digest(rec, &final);
    pdf_dp_write_gts_xid(p, rec);
}

void pdf_image_vt_release(PDF *p, int handle)
{
    if (!pdf_image_is_valid(p, handle, -1))
        return;
    pdf_dp_check_xobject_scope(p, handle + (p->pdc->hastobepos ? 1 : 0),
                               pdf_image_at(p, handle)->vtinfo);
}

char *pdf_image_vt_xid(PDF *p, const pdf_image *img)
{
    return pdf_dp_get_xid(p, img->vtinfo);
}
