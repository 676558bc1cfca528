// Page thumbnails: a small image attached to the current page.
#include "image/pdf_image_priv.h"

#include "api/pdf_errtab.h"
#include "color/pdf_color.h"
#include "document/pdf_document.h"

// The checks run from cheap to specific, and the first that fails ends the call with -1. An image
// of several strips is refused because a thumbnail is one XObject. Height is tested on both sides
// since it may be negative: 106 and -106 pass, 107 and -107 do not.
int pdf_check_thumbnail_image(PDF *p, int handle)
{
    pdc_core *pdc = p->pdc;
    const pdf_image *img = pdf_image_at(p, handle);
    const char *shown = pdc_errprintf(pdc, "%d", pdc->hastobepos ? handle + 1 : handle);
    if (img->no == -1 || img->infomode)
    {
        pdc_error(pdc, PDF_E_IMAGE_LOADED_INFO_MODE, shown, nullptr, nullptr, nullptr);
        return -1;
    }
    if (img->strips > 1)
    {
        pdc_error(pdc, PDF_E_IMAGE_CANNOT_USE_MULTI, shown, nullptr, nullptr, nullptr);
        return -1;
    }
    if (img->width > 106 || img->height > 106 || img->height < -106)
    {
        pdc_error(pdc, PDF_E_IMAGE_THUMBNAIL_LARGER_PIXELS, shown, "106", nullptr, nullptr);
        return -1;
    }
    // An image without a colour space gets type -1, which fails the next test just like CMYK, Lab
    // or ICC-based colour.
    int type = img->colorspace != -1 ? pdf_get_colorspace(p, img->colorspace)->type : -1;
    if (img->imagemask || (type != pdf_cs_gray && type != pdf_cs_rgb && type != pdf_cs_indexed))
    {
        pdc_error(pdc, PDF_E_IMAGE_UNSUPPORTED_COLOR_SPACE, shown, nullptr, nullptr, nullptr);
        return -1;
    }
    return pdf_get_image_xobject(p, handle);
}

static void add_thumbnail(PDF *p, int handle)
{
    pdf_check_handle(p, handle, pdc_imagehandle);
    if (pdf_get_page_thumb(p) != -1)
    {
        pdc_error(p->pdc, PDF_E_IMAGE_MORE_ONE_THUMBNAIL, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // A refused image yields -1, the same value that means no thumbnail, so the page stays free
    // for another one.
    pdf_set_page_thumb(p, pdf_check_thumbnail_image(p, handle));
}

extern "C" void PDF_add_thumbnail(PDF *p, int image)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_add_thumbnail, "(p_%p, %d)\n", static_cast<void *>(p), image))
        return;
    add_thumbnail(p, pdf_handle_arg(p, image));
    pdf_exit_api(p, pdf_fn_PDF_add_thumbnail);
}
