// The image part's hooks: image and template handles, the legacy image parameters, the
// PostScript templates of the entry frame, the image writer and the images loaded outside
// documents.
#include "top/pdf_modules.h"

#include "document/pdf_docrows.h"
#include "image/pdf_image.h"
#include "image/pdf_template.h"

// images of every kind the client holds a handle of
static int image_exists(PDF *p, int handle)
{
    return pdf_image_is_valid(p, handle, PDF_XOBJ_IMAGE | PDF_XOBJ_FORM | PDF_XOBJ_PSXOBJ);
}

static int template_without_content(PDF *p)
{
    return pdf_postscript_template_open(p) ? 1 : 0;
}

static int image_get_value(PDF *p, const char *, int row, double modifier, double *value)
{
    return pdf_get_image_value(p, row, modifier, value);
}

// the image handle comes as the modifier of PDF_get_value
static constexpr int image_rows[] = {PDF_PARM_IMAGE_ICCPROFILE,
                                     PDF_PARM_IMAGEWIDTH,
                                     PDF_PARM_IMAGEHEIGHT,
                                     PDF_PARM_RESX,
                                     PDF_PARM_RESY,
                                     PDF_PARM_ORIENTATION};

static const pdf_doc_module images_row = {
    "images",     nullptr, pdf_phase_images,      pdf_write_doc_images,
    pdf_cat_none, nullptr, pdf_cleanup_doc_images};

static const pdf_resource_row xobjects_resource_row = {
    "xobjects", pdf_resources_of<pdf_write_xobject_resources>};

void pdf_images_register(PDF *p)
{
    pdf_register_handle(p, pdc_imagehandle, {pdf_valid_if<image_exists>});
    pdf_register_handle(p, pdc_templatehandle, {pdf_valid_if<pdf_is_template>});
    pdf_register_rows(p, image_rows, &pdf_get_value_ops<image_get_value>);
    p->hooks.template_without_content = template_without_content;
    pdf_doc_register_module(p, pdf_mod_images, &images_row);
    pdf_doc_register_row(p, pdf_resource_row_xobjects, &xobjects_resource_row);
    // info-mode images may be loaded outside a document
    pdf_register_cleanup(p, pdf_cleanup_doc_images, pdf_cleanup_first);
    pdf_register_cleanup(p, pdf_delete_image_state, pdf_cleanup_last);
    pdf_create_image_state(p);
}
