// Templates: page content written once as a form XObject and placed like an image. The
// dictionary is written when the template begins, so the box, the matrix and the resources
// are objects of their own, written when it ends.
#include "image/pdf_template.h"

#include <math.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "api/pdf_params.h"
#include "api/pdf_tgroup.h"
#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "document/pdf_document.h"
#include "document/pdf_nametree.h"
#include "graphics/pdf_gstate.h"
#include "layers/pdf_attach.h"
#include "layers/pdf_layer.h"
#include "options/pdc_optlist.h"
#include "text/pdf_text.h"

#define UNSUP PDC_OPTF_UNSUPPORTED

// Options whose subsystems this build lacks are refused with 1439.
static constexpr pdc_option_def pdf_begin_template_options[] = {
    {"hypertextencoding", pdc_stringlist, 0, 1, 1, 0.0, 127.0, nullptr, 0},
    {"boundingbox", pdc_doublelist, 0, 4, 4, -1e18, 1e18, nullptr, 0},
    {"transform", pdc_stringlist, 0, 2, 65535, 0.0, 65535.0, nullptr, 0},
    {"topdown", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"transparencygroup", pdc_stringlist, PDC_OPTF_PDF14, 1, 1, 1.0, 65535.0, nullptr, 0},
    {"OPI-1.3", pdc_stringlist, UNSUP, 1, 1, 0.0, 32000.0, nullptr, 0},
    {"OPI-2.0", pdc_stringlist, UNSUP, 1, 1, 0.0, 32000.0, nullptr, 0},
    {"iconname", pdc_stringlist, 0, 1, 1, 1.0, 127.0, nullptr, 0},
    {"metadata", pdc_stringlist, UNSUP, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"layer", pdc_layerhandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"georeference", pdc_stringlist, PDC_OPTF_PDF17EXT3, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"postscript", pdc_stringlist, UNSUP, 1, 1, 1.0, 65535.0, nullptr, 0},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist, 0},
    {"reference", pdc_stringlist, UNSUP, 1, 1, 1.0, 65535.0, nullptr, 0},
    {"pdfvt", pdc_stringlist, UNSUP, 1, 1, 1.0, 65535.0, nullptr, 0},
    {"associatedfiles", pdc_assethandle, 0, 0, 8191, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_begin_template_options));
#undef UNSUP

// Stream flags of content streams: compressed, encrypted, built in memory.
#define TEMPLATE_STREAM_FLAGS (PDC_STREAM_COMPRESS | PDC_STREAM_ENCRYPT | PDC_STREAM_INMEMORY)

int pdf__begin_template_ext(PDF *p, double width, double height, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    if (width != 0)
        pdc_check_number_limits(pdc, "width", width, 1e-6, 1e18);
    if (height != 0)
        pdc_check_number_limits(pdc, "height", height, 1e-6, 1e18);
    pdc_rectangle box;
    pdc_rect_init(&box, 0, 0, width, height);
    pdc_matrix m;
    pdc_identity_matrix(&m);
    double ydir = p->ydirection;
    const char *iconname = nullptr;
    int policy = pdf_get_errorpolicy(p, nullptr, 0);
    bool have_box = false;
    pdc_transgroup tgroup;
    pdc_init_transgroup(&tgroup);
    pdc_option_result *r = nullptr;
    int layer = -1;
    if (optlist != nullptr && *optlist != 0)
    {
        r = pdc_parse_optionlist(pdc, optlist, pdf_begin_template_options, pdc_true);
        policy = pdf_get_errorpolicy(p, r, policy);
        double b[4];
        if (pdc_get_optvalues("boundingbox", r, b, nullptr))
        {
            pdc_rect_init(&box, b[0], b[1], b[2], b[3]);
            have_box = true;
        }
        char **strings = nullptr;
        int n = pdc_get_optvalues("transform", r, nullptr, &strings);
        if (n > 0)
            pdf_parse_transform_option(p, &m, strings, n);
        pdc_bool topdown;
        if (pdc_get_optvalues("topdown", r, &topdown, nullptr))
            ydir = topdown ? -1.0 : 1.0;
        char **text = nullptr;
        if (pdc_get_optvalues("transparencygroup", r, nullptr, &text))
            pdf_parse_transgroup(p, text[0], &tgroup);
        char **names = nullptr;
        if (pdc_get_optvalues("iconname", r, nullptr, &names) > 0)
            iconname = names[0];
        pdc_get_optvalues("layer", r, &layer, nullptr);
    }
    double h = have_box ? box.ury - box.lly : height;
    // both failures leave their message recorded for the error policy
    bool failed = !pdf_check_tgroup_colorspace(p, tgroup.colorspace, 1);
    if (!failed && ydir < 0 && h == 0)
    {
        pdc_set_errmsg(pdc, PDF_E_GSTATE_SPECIFY_TEMPLATE_HEIGHT, nullptr, nullptr, nullptr,
                       nullptr);
        failed = true;
    }
    if (failed)
    {
        if (policy != 0)
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }

    pdc_output *out = p->out;
    int handle = pdf_new_image(p);
    pdf_image *img = pdf_image_at(p, handle);
    img->type = pdf_img_template;
    img->width = have_box ? box.urx - box.llx : width;
    img->height = h;
    img->fmt.tmpl.box = box;
    img->fmt.tmpl.matrix = m;
    img->fmt.tmpl.tgroup = tgroup;
    img->no = pdf_new_xobject(p, PDF_XOBJ_FORM, 0);
    img->layer = layer;
    int objid = pdf_get_xobject(p, img->no)->objid;
    if (iconname != nullptr)
        pdf_insert_name(p, iconname, 0, pdf_names_template, objid, 0);
    char **geo = nullptr;
    if (r != nullptr && pdc_get_optvalues("georeference", r, nullptr, &geo))
        img->georeference = pdf_parse_georeference(p, geo[0]);
    pdf_parse_associatedfiles(p, r, &img->assocfiles);

    int suspended = pdf_get_state(p) == pdf_state_page && pdf_page_content_started(p);
    if (suspended)
        pdf_end_contents_section(p);
    long measure = -1;
    if (img->georeference != nullptr)
    {
        pdc_channel_push_plain(out);
        measure = pdf_write_georeference(p, img->georeference);
        pdc_channel_pop(out);
    }
    pdf_ppt *ppt = pdf_push_template_ppt(p, ydir);
    pdf_push_state(p, pdf_state_template);
    ppt->owner = handle;
    img = pdf_image_at(p, handle);
    img->fmt.tmpl.open = 1 + suspended;
    pdc_begin_stream_dict(out, objid, 0, TEMPLATE_STREAM_FLAGS);
    pdc_puts(out, "/Type/XObject/Subtype/Form");
    if (p->compatibility < 170)
        pdc_puts(out, "/FormType 1");
    img->fmt.tmpl.matrix_id = pdc_alloc_id(out);
    ppt->resource_id = pdc_alloc_id(out);
    img->fmt.tmpl.bbox_id = pdc_alloc_id(out);
    pdc_objref(out, "/Matrix", img->fmt.tmpl.matrix_id);
    pdc_objref(out, "/Resources", ppt->resource_id);
    pdc_objref(out, "/BBox", img->fmt.tmpl.bbox_id);
    pdc_write_transgroup(out, &img->fmt.tmpl.tgroup);
    if (img->layer != -1)
        pdc_objref(out, "/OC", pdf_get_layer_objid(p, img->layer));
    if (measure != -1)
        pdc_objref(out, "/Measure", measure);
    pdf_write_assocfiles(p, img->assocfiles);
    pdc_begin_stream_data(out);
    pdf_set_topdown_matrix(p, h);
    if (!pdc->smokerun)
        pdc_logg_cond(pdc, 1, trc_api, "[Begin template %d]\n", handle);
    return handle;
}

void pdf__end_template_ext(PDF *p, double width, double height)
{
    pdc_core *pdc = p->pdc;
    PDC_ASSERT(pdc, pdf_get_state(p) == pdf_state_template);
    pdf_ppt *ppt = pdf_current_ppt(p);
    if (ppt->sl > 0)
    {
        pdc_error(pdc, PDF_E_GSTATE_UNMATCHED_SAVE_LEVEL, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    int handle = ppt->owner;
    pdf_image *img = pdf_image_at(p, handle);
    if (width != 0)
        pdc_check_number_limits(pdc, "width", width, 1e-6, 1e18);
    if (height != 0)
        pdc_check_number_limits(pdc, "height", height, 1e-6, 1e18);
    if (width != 0)
    {
        img->width = width;
        img->fmt.tmpl.box.urx = img->fmt.tmpl.box.llx + width;
    }
    if (height != 0)
    {
        img->height = height;
        img->fmt.tmpl.box.ury = img->fmt.tmpl.box.lly + height;
    }
    if (img->width <= 0 || img->height <= 0)
    {
        pdc_error(pdc, 1107, img->width <= 0 ? "width" : "height", "0", "1e-06", nullptr);
        return;
    }
    pdf_end_text(p);
    pdc_output *out = p->out;
    pdc_end_stream_object(out, nullptr);
    pdc_channel_push_plain(out);
    pdf_write_resource_dict(p, ppt->resource_id, nullptr);
    img = pdf_image_at(p, handle);
    const pdc_rectangle &b = img->fmt.tmpl.box;
    const pdc_matrix &m = img->fmt.tmpl.matrix;
    pdc_begin_obj(out, img->fmt.tmpl.bbox_id);
    pdc_printf(out, "[%f %f %f %f]", b.llx, b.lly, b.urx, b.ury);
    pdc_end_obj(out);
    pdc_begin_obj(out, img->fmt.tmpl.matrix_id);
    pdc_printf(out, "[%f %f %f %f %f %f]", m.a, m.b, m.c, m.d, m.e, m.f);
    pdc_end_obj(out);
    pdc_channel_pop(out);
    int suspended = img->fmt.tmpl.open == 2;
    img->fmt.tmpl.open = 0;
    pdf_pop_state(p);
    pdf_pop_ppt(p);
    if (suspended)
        pdf_begin_contents_section(p);
    if (p->flush == 2 || p->flush == 3)
        pdc_flush_stream(out);
    if (!pdc->smokerun)
        pdc_logg_cond(pdc, 1, trc_api, "[End template %d]\n", handle);
}

int pdf_template_is_open(PDF *p, int handle)
{
    const pdf_image *img = pdf_image_at(p, handle);
    return img->type == pdf_img_template && img->fmt.tmpl.open != 0;
}

void pdf_set_template_geometry(PDF *p, int handle, const pdc_rectangle *box,
                               const pdc_matrix *m)
{
    pdf_image *img = pdf_image_at(p, handle);
    img->fmt.tmpl.box = *box;
    img->fmt.tmpl.matrix = *m;
    img->width = box->urx - box->llx;
    img->height = box->ury - box->lly;
}

int pdf_is_template(PDF *p, int handle)
{
    return pdf_image_is_valid(p, handle, PDF_XOBJ_FORM) &&
           pdf_image_at(p, handle)->type == pdf_img_template;
}

const pdc_transgroup *pdf_template_transgroup(PDF *p, int handle)
{
    return &pdf_image_at(p, handle)->fmt.tmpl.tgroup;
}

void pdf_template_unit_matrix(PDF *p, const pdf_image *img, pdc_matrix *m)
{
    // templates nest: any template still open would make the form refer to itself
    if (img->fmt.tmpl.open != 0)
    {
        int h = pdf_image_handle_of(p, img);
        pdc_error(p->pdc, PDF_E_GSTATE_TEMPLATE_SELF,
                  pdc_errprintf(p->pdc, "%d", p->pdc->hastobepos ? h + 1 : h), nullptr,
                  nullptr, nullptr);
        return;
    }
    const pdc_rectangle &b = img->fmt.tmpl.box;
    double w = b.urx - b.llx, h = b.ury - b.lly;
    *m = {1 / w, 0, 0, 1 / h, -b.llx / w, -b.lly / h};
}

int pdf_load_image_template(PDF *p, int image)
{
    pdf_image *img = pdf_image_at(p, image);
    double w = img->width, h = fabs(img->height);
    double dx = img->dpi_x, dy = img->dpi_y;
    int t = pdf__begin_template_ext(p, w, h, "");
    if (t == -1)
        return -1;
    pdc_matrix m = {w, 0, 0, h, 0, 0};
    pdf_concat_raw(p, &m);
    img = pdf_image_at(p, image);
    pdf_draw_image(p, img, 0);
    pdf__end_template_ext(p, 0, 0);
    pdf_image *tp = pdf_image_at(p, t);
    tp->dpi_x = dx;
    tp->dpi_y = dy;
    return t;
}

// ---- API entries -------------------------------------------------------------------------------

extern "C" int PDF_begin_template_ext(PDF *p, double width, double height, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_begin_template_ext, "(p_%p, %f, %f, \"%T\")\n",
                       static_cast<void *>(p), width, height, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_begin_template_ext);
    int h = pdf__begin_template_ext(p, width, height, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_begin_template_ext, h);
}

extern "C" int PDF_begin_template(PDF *p, double width, double height)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_begin_template, "(p_%p, %f, %f)\n", static_cast<void *>(p),
                       width, height))
        return pdf_refused_int(p, pdf_fn_PDF_begin_template);
    int h = pdf__begin_template_ext(p, width, height, "");
    return pdf_exit_int_api(p, pdf_fn_PDF_begin_template, h);
}

extern "C" void PDF_end_template_ext(PDF *p, double width, double height)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_end_template_ext, "(p_%p, %f, %f)\n", static_cast<void *>(p),
                       width, height))
        return;
    pdf__end_template_ext(p, width, height);
    pdf_exit_api(p, pdf_fn_PDF_end_template_ext);
}

extern "C" void PDF_end_template(PDF *p)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_end_template, "(p_%p)\n", static_cast<void *>(p)))
        return;
    pdf__end_template_ext(p, 0, 0);
    pdf_exit_api(p, pdf_fn_PDF_end_template);
}
