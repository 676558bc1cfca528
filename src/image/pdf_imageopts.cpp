// The options of an image load read into the record, group by group, with the warnings for
// options a type does not use.
#include "image/pdf_image_priv.h"
#include "image/pdf_raster.h"
#include "attach/pdf_attach.h"
#include "document/pdf_georef.h"

#include <stdlib.h>

#include <initializer_list>

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "api/pdf_params.h"
#include "color/pdf_color.h"
#include "document/pdf_document.h"
#include "options/pdc_optlist.h"

namespace
{

// What each image format takes: an option outside its format's row is warned about as not
// supported by the format, or as having no effect, as its check says.
enum : unsigned
{
    CAP_REFERENCE = 1u << 0,     // reftype other than direct
    CAP_DESCRIBED = 1u << 1,     // bpc and components describe the data
    CAP_DESCRIBED_REF = 1u << 2, // the same, once the data are referenced
    CAP_SIZE = 1u << 3,          // width and height
    CAP_BITREVERSE = 1u << 4,    // on data in the document
    CAP_IGNOREMASK = 1u << 5,
    CAP_HONORICC = 1u << 6,     // honoriccprofile
    CAP_RESOURCES = 1u << 7,    // the file's clipping paths and orientation
    CAP_ALPHACHANNEL = 1u << 8, // an alpha channel chosen by name
    CAP_INLINE = 1u << 9,
    CAP_INVERT = 1u << 10,
    CAP_JPEGOPTIMIZE = 1u << 11,
    CAP_CASCADEDFLATE = 1u << 12,
    CAP_K = 1u << 13,
    CAP_PAGES = 1u << 14,   // a page other than 1
    CAP_GLOBALS = 1u << 15, // copyglobals and imagehandle
    CAP_DOWNSAMPLEMASK = 1u << 16,
};

struct image_caps
{
    pdf_image_type type;
    unsigned caps;
};

constexpr image_caps image_caps_table[] = {
    {pdf_img_auto, CAP_IGNOREMASK | CAP_HONORICC | CAP_INVERT},
    {pdf_img_bmp, CAP_INVERT},
    {pdf_img_ccitt, CAP_REFERENCE | CAP_SIZE | CAP_BITREVERSE | CAP_INLINE | CAP_INVERT | CAP_K},
    {pdf_img_gif, CAP_IGNOREMASK | CAP_INVERT | CAP_PAGES},
    {pdf_img_jbig2, CAP_INVERT | CAP_PAGES | CAP_GLOBALS},
    {pdf_img_jpeg, CAP_REFERENCE | CAP_DESCRIBED_REF | CAP_IGNOREMASK | CAP_HONORICC |
                       CAP_RESOURCES | CAP_INLINE | CAP_INVERT | CAP_JPEGOPTIMIZE |
                       CAP_CASCADEDFLATE},
    {pdf_img_jpeg2000, CAP_IGNOREMASK},
    {pdf_img_png, CAP_IGNOREMASK | CAP_HONORICC | CAP_INVERT | CAP_DOWNSAMPLEMASK},
    {pdf_img_raw, CAP_REFERENCE | CAP_DESCRIBED | CAP_SIZE | CAP_INLINE | CAP_INVERT},
    {pdf_img_tiff, CAP_IGNOREMASK | CAP_HONORICC | CAP_RESOURCES | CAP_ALPHACHANNEL | CAP_INVERT |
                       CAP_PAGES | CAP_DOWNSAMPLEMASK},
    {pdf_img_template, CAP_IGNOREMASK | CAP_HONORICC | CAP_INVERT},
};

constexpr bool caps_table_ok()
{
    if (sizeof image_caps_table / sizeof image_caps_table[0] != pdf_img_count)
        return false;
    for (int i = 0; i < pdf_img_count; ++i)
        if (image_caps_table[i].type != i)
            return false;
    return true;
}
static_assert(caps_table_ok(), "one row per image kind, in code order");

bool takes(int type, unsigned cap)
{
    return (image_caps_table[type].caps & cap) != 0;
}

} // namespace

static void not_supported(PDF *p, const char *opt, int type)
{
    pdc_warning(p->pdc, PDF_E_IMAGE_OPTION_TYPE_NOT_SUPPORTED, opt, pdf_image_upper_names[type], nullptr,
                nullptr);
}

static void no_effect(PDF *p, const char *opt, int type)
{
    pdc_warning(p->pdc, PDF_E_IMAGE_OPTION_TYPE_NOT_EFFECT, opt, pdf_image_upper_names[type], nullptr,
                nullptr);
}

static bool is_pdfa1(PDF *p)
{
    return p->pdfa == 1 || p->pdfa == 2;
}

// The options of the data's own description: reference type, bits, components, size and
// bit order. 0 with the error recorded when the call must end.
static int eval_data_options(PDF *p, pdf_image *img, pdc_option_result *res)
{
    pdc_core *pdc = p->pdc;
    int type = img->type;
    if (pdc_get_optvalues("reftype", res, &img->reftype, nullptr))
    {
        if (img->reftype != pdf_ref_direct && p->pdfa != 0)
        {
            pdc_set_errmsg(pdc, PDF_E_PDFA_OPTION_NOT_ALLOWED, "reftype", nullptr, nullptr, nullptr);
            return 0;
        }
        if (!takes(type, CAP_REFERENCE) && img->reftype != pdf_ref_direct)
        {
            not_supported(p, "reftype", type);
            img->reftype = pdf_ref_direct;
        }
    }
    bool rawlike = takes(type, CAP_DESCRIBED) ||
                   (takes(type, CAP_DESCRIBED_REF) && img->reftype != pdf_ref_direct);
    if (pdc_get_optvalues("bpc", res, &img->bpc, nullptr))
    {
        if (!rawlike)
            no_effect(p, "bpc", type);
        if (img->bpc == 16 && p->compatibility < 150)
        {
            pdc_set_errmsg(pdc, 1432, "bpc=16",
                           pdc_get_pdfversion(p->compatibility), nullptr, nullptr);
            return 0;
        }
    }
    if (pdc_get_optvalues("components", res, &img->components, nullptr))
    {
        if (!rawlike)
            no_effect(p, "components", type);
        if (img->components == 2)
        {
            pdc_set_errmsg(pdc, 1414, "components", "2", nullptr, nullptr);
            return 0;
        }
    }
    bool sized = rawlike || takes(type, CAP_SIZE);
    if (pdc_get_optvalues("height", res, &img->height_opt, nullptr) && !sized)
        no_effect(p, "height", type);
    if (pdc_get_optvalues("width", res, &img->width_opt, nullptr) && !sized)
        no_effect(p, "width", type);
    if (pdc_get_optvalues("bitreverse", res, &img->bitreverse, nullptr) && img->bitreverse &&
        !(takes(type, CAP_BITREVERSE) && img->reftype == pdf_ref_direct))
        no_effect(p, "bitreverse", type);
    return 1;
}

// The colorize option: a colour handle or a spot colour into *colorize. 0 when a raise
// returned; raises 1434 and the colour option's errors.
static int eval_colorize(PDF *p, pdc_option_result *res, int *colorize)
{
    pdc_core *pdc = p->pdc;
    char **cz = nullptr;
    int nz = pdc_get_optvalues("colorize", res, nullptr, &cz);
    if (nz <= 0 || (nz == 1 && pdc_stricmp(cz[0], "none") == 0))
        return 1;
    char *end = nullptr;
    long h = strtol(cz[0], &end, 10);
    if (nz == 1 && end != cz[0] && *end == 0)
    {
        int slot = (int) h - (pdc->hastobepos ? 1 : 0);
        if (pdf_validate_color_handle(p, slot) != 0)
        {
            pdc_error(pdc, 1434, "colorize", cz[0], "color", nullptr);
            return 0;
        }
        *colorize = slot;
        return 1;
    }
    pdf_coloropt co;
    pdf_parse_coloropt(p, "colorize", cz, nz, color_spot, &co);
    if (co.type != color_spot && co.type != color_spotname)
    {
        pdc_error(pdc, PDF_E_COLOR_OPTION_SPOT_ALLOWED, "colorize", nullptr, nullptr, nullptr);
        return 0;
    }
    *colorize = co.type == color_spotname ? pdf__makespotcolor(p, co.name)
                                          : (int) co.value[0] - (pdc->hastobepos ? 1 : 0);
    return 1;
}

// Masks and profiles: ignoremask, mask, iccprofile and honoriccprofile, which give way to
// each other and to colorize.
static void eval_profile_options(PDF *p, pdf_image *img, pdc_option_result *res, int *icc,
                                 int *colorize)
{
    pdc_core *pdc = p->pdc;
    int type = img->type;
    int iv = 0;
    if (pdc_get_optvalues("ignoremask", res, &img->ignoremask, nullptr) &&
        !takes(type, CAP_IGNOREMASK))
        not_supported(p, "ignoremask", type);
    pdc_get_optvalues("mask", res, &img->imagemask, nullptr);
    if (img->imagemask)
        img->ignoremask = 1;

    if (pdf_get_icchandle_option(p, "iccprofile", res, icc) > 0)
    {
        if (img->reftype != pdf_ref_direct)
            no_effect(p, "iccprofile", type);
        if (*colorize != -1)
        {
            pdc_warning(pdc, 1436, "iccprofile", "colorize", nullptr, nullptr);
            *colorize = -1;
        }
        if (img->imagemask)
        {
            pdc_warning(pdc, 1436, "iccprofile", "mask", nullptr, nullptr);
            img->imagemask = 0;
        }
    }
    if (pdc_get_optvalues("honoriccprofile", res, &iv, nullptr))
    {
        img->honoriccprofile = iv;
        if (!takes(type, CAP_HONORICC))
        {
            not_supported(p, "honoriccprofile", type);
            img->honoriccprofile = 0;
        }
        else if (iv && *icc != -1)
        {
            pdc_warning(pdc, 1436, "honoriccprofile", "iccprofile", nullptr,
                        nullptr);
            img->honoriccprofile = 0;
        }
        else if (img->reftype != pdf_ref_direct)
        {
            no_effect(p, "honoriccprofile", type);
        }
    }
    if (img->honoriccprofile == 1 && (*colorize != -1 || img->imagemask))
        img->honoriccprofile = 0;
}

// Clipping path, orientation, layer, georeference and associated files.
static void eval_content_options(PDF *p, pdf_image *img, pdc_option_result *res)
{
    pdc_core *pdc = p->pdc;
    int type = img->type;
    // a JPEG file has clipping paths and an orientation, but no extra channels
    static constexpr struct
    {
        const char *name;
        unsigned cap;
    } file_options[] = {{"honorclippingpath", CAP_RESOURCES},
                        {"clippingpathname", CAP_RESOURCES},
                        {"alphachannelname", CAP_ALPHACHANNEL},
                        {"ignoreorientation", CAP_RESOURCES}};
    for (const auto &o : file_options)
        if (pdc_get_optvalues(o.name, res, nullptr, nullptr) && !takes(type, o.cap))
            not_supported(p, o.name, type);
    pdc_get_optvalues("ignoreorientation", res, &img->ignoreorientation, nullptr);
    pdc_get_optvalues("honorclippingpath", res, &img->honorclippingpath, nullptr);
    char **cpn = nullptr;
    if (takes(type, CAP_RESOURCES) && pdc_get_optvalues("clippingpathname", res, nullptr, &cpn) > 0)
        img->clippingpathname = pdc_strdup(pdc, cpn[0]);
    pdc_get_optvalues("layer", res, &img->layer, nullptr);
    char **geo = nullptr;
    if (pdc_get_optvalues("georeference", res, nullptr, &geo))
    {
        pdf_delete_georeference(p, img->georeference);
        img->georeference = nullptr;
        img->georeference = pdf_parse_georeference(p, geo[0]);
    }
    pdf_parse_associatedfiles(p, res, &img->assocfiles);
}

// How the image is written: inline, info mode and a reserved XObject number. 0 with the
// error recorded when the call must end; raises 1450.
static int eval_output_options(PDF *p, pdf_image *img, pdc_option_result *res, int icc,
                               int colorize)
{
    pdc_core *pdc = p->pdc;
    int type = img->type;
    int iv = 0;
    if (pdc_get_optvalues("inline", res, &img->doinline, nullptr) && img->doinline)
    {
        if (colorize != -1)
        {
            pdc_error(pdc, 1450, "inline", "colorize", nullptr, nullptr);
            return 0;
        }
        if (icc != -1)
        {
            pdc_error(pdc, 1450, "inline", "iccprofile", nullptr, nullptr);
            return 0;
        }
        // an inline image has no dictionary entry that could name the layer
        if (img->layer != -1)
        {
            pdc_error(pdc, 1450, "inline", "layer", nullptr, nullptr);
            return 0;
        }
        if (!takes(type, CAP_INLINE))
        {
            not_supported(p, "inline", type);
            img->doinline = 0;
        }
        else if (img->reftype != pdf_ref_direct)
        {
            no_effect(p, "inline", type);
            img->doinline = 0;
        }
    }
    pdc_get_optvalues("infomode", res, &img->infomode, nullptr);
    if (!pdc_get_optvalues("xobjid", res, &iv, nullptr))
        return 1;
    if (iv == -3)
    {
        img->infomode = 1;
        img->xobjid = -3;
    }
    else if (iv > 0)
    {
        // only a number reserved by an info-mode load of this document: any other
        // would become an object number of its own, duplicating or overwriting objects
        int x = pdf_find_xobject(p, iv);
        if (x == -1 || p->out == nullptr || pdf_get_xobject(p, x)->kind != PDF_XOBJ_IMAGE)
        {
            pdc_set_errmsg(pdc, 1412, "xobjid", pdc_errprintf(pdc, "%d", iv), nullptr,
                           nullptr);
            return 0;
        }
        img->infomode = 0;
        img->xobjid = iv;
        img->no = x;
    }
    else if (iv != -1)
    {
        pdc_set_errmsg(pdc, 1412, "xobjid", pdc_errprintf(pdc, "%d", iv), nullptr, nullptr);
        return 0;
    }
    return 1;
}

// Interpolation, inversion, pass-through and the filters. 0 with the error recorded when
// the call must end.
static int eval_filter_options(PDF *p, pdf_image *img, pdc_option_result *res)
{
    int type = img->type;
    if (pdc_get_optvalues("interpolate", res, &img->interpolate, nullptr) && img->interpolate &&
        p->pdfa != 0)
    {
        pdc_set_errmsg(p->pdc, PDF_E_PDFA_OPTION_NOT_ALLOWED, "interpolate", nullptr, nullptr,
                       nullptr);
        return 0;
    }
    if (pdc_get_optvalues("invert", res, &img->invert, nullptr) && !takes(type, CAP_INVERT))
        no_effect(p, "invert", type);
    pdc_get_optvalues("passthrough", res, &img->passthrough, nullptr);
    if (pdc_get_optvalues("jpegoptimize", res, &img->jpegoptimize, nullptr) &&
        !takes(type, CAP_JPEGOPTIMIZE))
        no_effect(p, "jpegoptimize", type);
    if (pdc_get_optvalues("cascadedflate", res, &img->cascadedflate, nullptr))
    {
        // only JPEG data are deflated by us: a second filter over JPEG 2000 or JBIG2 bytes
        // that were never deflated would make them unreadable
        if (!takes(type, CAP_CASCADEDFLATE))
        {
            no_effect(p, "cascadedflate", type);
            img->cascadedflate = 0;
        }
    }
    if (pdc_get_optvalues("K", res, &img->K, nullptr) && !takes(type, CAP_K))
    {
        // a K of another type would end up in the decode parameters of CCITT data the
        // format itself describes
        no_effect(p, "K", type);
        img->K = 0;
    }
    return 1;
}

// Records the bad-mask error for mask handle iv; 0.
static int bad_mask(PDF *p, int iv)
{
    pdc_core *pdc = p->pdc;
    pdc_set_errmsg(pdc, PDF_E_IMAGE_OPTION_BAD_MASK, "masked",
                   pdc_errprintf(pdc, "%d", pdc->hastobepos ? iv + 1 : iv), nullptr, nullptr);
    return 0;
}

// The masked option: an image mask, or a soft mask where the standards allow one. 0 with
// the error recorded when the call must end.
static int eval_masked_option(PDF *p, pdf_image *img, pdc_option_result *res)
{
    pdc_core *pdc = p->pdc;
    int iv = 0;
    if (!pdc_get_optvalues("masked", res, &iv, nullptr))
        return 1;
    const char *fname = pdf_get_image_filename(p, img);
    const pdf_image *m = pdf_image_at(p, iv);
    // a mask must be a written image XObject that has no mask of its own
    bool usable = m->no != -1 && pdf_get_xobject(p, m->no)->kind == PDF_XOBJ_IMAGE &&
                  !m->infomode && m->mask == -1 && m->strips == 1;
    if (m->imagemask && m->bpc == 1)
    {
        if (!usable)
            return bad_mask(p, iv);
    }
    else
    {
        if (is_pdfa1(p))
        {
            pdc_set_errmsg(pdc, PDF_E_PDFA_SOFT_MASK_IMAGE, fname, nullptr, nullptr, nullptr);
            return 0;
        }
        if (p->pdfx >= 1 && p->pdfx <= 3)
        {
            pdc_set_errmsg(pdc, PDF_E_PDFX_SOFT_MASK_IMAGE, fname, nullptr, nullptr, nullptr);
            return 0;
        }
        if (!usable || p->compatibility < 140)
            return bad_mask(p, iv);
        img->transparent = 1;
    }
    if (m->colorspace != 0 && !(m->imagemask && m->colorspace == -1))
    {
        pdc_set_errmsg(pdc, PDF_E_IMAGE_NOT_SUITABLE_MASK_MORE, pdf_get_image_filename(p, m),
                       nullptr, nullptr, nullptr);
        return 0;
    }
    img->mask = iv;
    return 1;
}

// Rendering intent, page, OPI, and the options of one type (JBIG2, mask downsampling,
// TIFF alpha channels). 0 with the error recorded when the call must end.
static int eval_type_options(PDF *p, pdf_image *img, pdc_option_result *res)
{
    pdc_core *pdc = p->pdc;
    int type = img->type;
    pdc_get_optvalues("renderingintent", res, &img->renderingintent, nullptr);
    if (pdc_get_optvalues("page", res, &img->page, nullptr) && !takes(type, CAP_PAGES))
    {
        if (img->page != 1)
        {
            pdc_set_errmsg(pdc, PDF_E_IMAGE_REQUESTED_PAGE_NOT, pdc_errprintf(pdc, "%d", img->page),
                           pdf_image_upper_names[type], pdf_get_image_filename(p, img), nullptr);
            return 0;
        }
        not_supported(p, "page", type);
    }
    for (const char *name : {"OPI-1.3", "OPI-2.0"})
    {
        char **v = nullptr;
        if (pdc_get_optvalues(name, res, nullptr, &v) <= 0)
            continue;
        if (p->pdfa != 0)
        {
            pdc_set_errmsg(pdc, PDF_E_PDFA_OPTION_NOT_ALLOWED, name, nullptr, nullptr, nullptr);
            return 0;
        }
        if (img->imagemask || img->reftype != pdf_ref_direct)
        {
            no_effect(p, name, type);
            continue;
        }
        char *&slot = name[4] == '1' ? img->opi13 : img->opi20;
        slot = pdc_strdup(pdc, v[0]);
    }
    for (const char *name : {"copyglobals", "imagehandle"})
        if (pdc_get_optvalues(name, res, nullptr, nullptr) && !takes(type, CAP_GLOBALS))
            no_effect(p, name, type);
    // the format's own member of the record holds them
    if (type == pdf_img_jbig2 && !pdf_jbig2_options(p, img, res))
        return 0;
    if (pdc_get_optvalues("downsamplemask", res, &img->downsamplemask, nullptr) &&
        !takes(type, CAP_DOWNSAMPLEMASK))
        no_effect(p, "downsamplemask", type);
    char **acn = nullptr;
    if (takes(type, CAP_ALPHACHANNEL) && !img->ignoremask &&
        pdc_get_optvalues("alphachannelname", res, nullptr, &acn) > 0)
    {
        if (p->pdfx >= 1 && p->pdfx <= 3)
        {
            pdc_set_errmsg(pdc, PDF_E_PDFX_OPTION_ALPHACHANNELNAME_NOT, nullptr, nullptr, nullptr,
                           nullptr);
            return 0;
        }
        img->alphachannelname = pdc_strdup(pdc, acn[0]);
    }
    return 1;
}

int pdf_evaluate_image_options(PDF *p, int handle, pdc_option_result *res, int *icc, int *colorize)
{
    pdf_image *img = pdf_image_at(p, handle);
    if (!eval_data_options(p, img, res) || !eval_colorize(p, res, colorize))
        return 0;
    eval_profile_options(p, img, res, icc, colorize);
    eval_content_options(p, img, res);
    return eval_output_options(p, img, res, *icc, *colorize) &&
           eval_filter_options(p, img, res) && eval_masked_option(p, img, res) &&
           eval_type_options(p, img, res);
}
