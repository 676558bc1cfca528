// The load driver: image types and their loader table, the file search with detection by
// content, the load options, the handle's life from load to close, and the API entries.
#include "image/pdf_image_priv.h"
#include "image/pdf_jpeg.h"
#include "image/pdf_png.h"
#include "image/pdf_raster.h"
#include "image/pdf_template.h"
#include "image/pdf_tiff.h"
#include "layers/pdf_attach.h"

#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "api/pdf_lib.h"
#include "api/pdf_params.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "document/pdf_document.h"
#include "document/pdf_nametree.h"
#include "options/pdc_filename.h"
#include "options/pdc_optlist.h"
#include "options/pdc_resource.h"
#include "xmp/pdf_metadata.h"

// ---- detection -------------------------------------------------------------------------------

// The first bytes of the file, the file rewound afterwards; the count read.
static size_t peek(pdc_file *fp, pdc_byte *buf, size_t n)
{
    pdc_fseek(fp, 0, 0);
    size_t got = pdc_fread(buf, 1, n, fp);
    pdc_fseek(fp, 0, 0);
    return got;
}

static bool starts(pdc_file *fp, const char *sig, size_t n)
{
    pdc_byte buf[16];
    return peek(fp, buf, n) == n && memcmp(buf, sig, n) == 0;
}

// The signatures that identify a kind by its first bytes, until its loader brings a check of
// its own.
struct image_signature
{
    int type;
    const char *bytes;
    size_t len;
};
constexpr image_signature image_signatures[] = {
    {pdf_img_bmp, "BM", 2},
    {pdf_img_gif, "GIF87a", 6},
    {pdf_img_gif, "GIF89a", 6},
    {pdf_img_png, "\x89PNG\r\n\x1a\n", 8},
    {pdf_img_tiff, "II*\0", 4},
    {pdf_img_tiff, "MM\0*", 4},
    {pdf_img_tiff, "II+\0", 4},
    {pdf_img_tiff, "MM\0+", 4},
    {pdf_img_jpeg, "\xFF\xD8\xFF", 3},
    {pdf_img_jpeg2000, "\0\0\0\x0CjP  \r\n\x87\n", 12},
    {pdf_img_jpeg2000, "\xFF\x4F\xFF\x51", 4},
    {pdf_img_jbig2, "\x97JB2\r\n\x1A\n", 8},
};

template <int Type> static int has_signature(PDF *, pdc_file *fp)
{
    for (const image_signature &s : image_signatures)
        if (s.type == Type && starts(fp, s.bytes, s.len))
            return 1;
    return 0;
}

// A kind whose process is null is not in this build: it is still detected, so that a file of
// it is refused as unsupported rather than as unknown.
const pdf_image_loader pdf_image_loaders[pdf_img_count] = {
    /* auto     */ {nullptr, nullptr, nullptr, nullptr, 0},
    /* bmp      */ {pdf_is_BMP_file, nullptr, pdf_process_BMP_data, nullptr, 0},
    /* ccitt    */ {nullptr, nullptr, pdf_process_CCITT_data, nullptr, 0},
    /* gif      */ {pdf_is_GIF_file, nullptr, pdf_process_GIF_data, nullptr, 0},
    /* jbig2    */ {pdf_is_JBIG2_file, pdf_init_jbig2, pdf_process_JBIG2_data, pdf_cleanup_jbig2, 140},
    /* jpeg     */ {pdf_is_JPEG_file, nullptr, pdf_process_JPEG_data, pdf_cleanup_jpeg, 0},
    /* jpeg2000 */ {pdf_is_JPX_file, nullptr, pdf_process_JPX_data, nullptr, 150},
    /* png      */ {has_signature<pdf_img_png>, nullptr, pdf_process_PNG_data, nullptr, 0},
    /* raw      */ {nullptr, nullptr, pdf_process_RAW_data, nullptr, 0},
    /* tiff     */ {pdf_is_TIFF_file, nullptr, pdf_process_TIFF_data, pdf_cleanup_tiff, 0},
    /* template */ {nullptr, nullptr, nullptr, nullptr, 0},
};

const int pdf_image_probe_order[] = {pdf_img_bmp,  pdf_img_gif,      pdf_img_png,   pdf_img_tiff,
                                     pdf_img_jpeg, pdf_img_jpeg2000, pdf_img_jbig2, -1};

namespace
{
constexpr bool same(const char *a, const char *b)
{
    for (; *a && *a == *b; ++a, ++b)
    {
    }
    return *a == *b;
}
constexpr bool kinds_ok()
{
    for (int i = 0; i < pdf_img_count; ++i)
        if (pdf_image_keylist[i].code != i)
            return false;
    return pdf_image_keylist[pdf_img_count].word == nullptr &&
           sizeof pdf_image_upper_names / sizeof pdf_image_upper_names[0] == pdf_img_count &&
           same(pdf_image_keylist[pdf_img_ccitt].word, "ccitt") &&
           same(pdf_image_upper_names[pdf_img_jpeg2000], "JPEG2000");
}
static_assert(kinds_ok(), "one keyword per image kind, in code order");
static_assert(pdc_keytable_ok(pdf_image_keylist) && pdc_keytable_ok(pdf_filter_pdfkeylist) &&
              pdc_keytable_ok(pdf_image_intent_keylist) &&
              pdc_keytable_ok(pdf_shortfilter_pdfkeylist));
} // namespace

// ---- the options -------------------------------------------------------------------------------

constexpr pdc_keyword_entry pdf_bpc_keylist[] = {{"1", 1}, {"2", 2}, {"4", 4}, {"8", 8},
                                                 {"16", 16}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_reftype_keys[] = {
    {"direct", pdf_ref_direct}, {"fileref", pdf_ref_fileref}, {"url", pdf_ref_url}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_xobj_id_keys[] = {{"none", -1}, {"create", -3}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_copyglobals_keys[] = {{"all", -1}, {"current", -2}, {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_bpc_keylist) && pdc_keytable_ok(pdf_reftype_keys) &&
              pdc_keytable_ok(pdf_xobj_id_keys) && pdc_keytable_ok(pdf_copyglobals_keys));

#define UNSUP PDC_OPTF_UNSUPPORTED

// PDF/VT needs a subsystem this build does not have: its option is refused with 1439.
static constexpr pdc_option_def pdf_load_image_options[] = {
    {"hypertextencoding", pdc_stringlist, 0, 1, 1, 0.0, 127.0, nullptr, 0},
    {"bitreverse", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"bpc", pdc_integerlist, PDC_OPTF_KEYWORDONLY, 1, 1, 1.0, 16.0, pdf_bpc_keylist, 0},
    {"components", pdc_integerlist, 0, 1, 1, 1.0, 4.0, nullptr, 0},
    {"height", pdc_integerlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    {"width", pdc_integerlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    {"honoriccprofile", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"iccprofile", pdc_iccprofilehandle, 0, 1, 1, 0.0, 0.0, pdf_srgb_keylist, 0},
    {"colorize", pdc_stringlist, 0, 1, 5, 0.0, 1024.0, nullptr, 0},
    {"mask", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"honorclippingpath", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"clippingpathname", pdc_stringlist, 0, 1, 1, 1.0, 255.0, nullptr, 0},
    {"alphachannelname", pdc_stringlist, 0, 1, 1, 0.0, 1024.0, nullptr, 0},
    {"ignoremask", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"ignoreorientation", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"imagewarning", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"inline", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"infomode", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"xobjid", pdc_integerlist, 0, 1, 1, -3.0, 2147483647.0, pdf_xobj_id_keys, 0},
    {"interpolate", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"invert", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"jpegoptimize", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"passthrough", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"cascadedflate", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"K", pdc_integerlist, 0, 1, 1, -1.0, 1.0, nullptr, 0},
    {"masked", pdc_imagehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"page", pdc_integerlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    {"renderingintent", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_image_intent_keylist, 0},
    {"reftype", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_reftype_keys, 0},
    {"metadata", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"georeference", pdc_stringlist, PDC_OPTF_PDF17EXT3, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"copyglobals", pdc_integerlist, 0, 1, 2147483647, 1.0, 2147483647.0, pdf_copyglobals_keys, 0},
    {"imagehandle", pdc_imagehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"downsamplemask", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"createtemplate", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"template", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"layer", pdc_layerhandle, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"iconname", pdc_stringlist, 0, 1, 1, 1.0, 127.0, nullptr, 0},
    {"OPI-1.3", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"OPI-2.0", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"pdfvt", pdc_stringlist, 0, 1, 1, 1.0, 65535.0, nullptr, 0},
    {"associatedfiles", pdc_assethandle, 0, 0, 8191, 0.0, 0.0, nullptr, 0},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_load_image_options));
#undef UNSUP

static const char *upper_name(int type)
{
    return pdf_image_upper_names[type];
}

static void not_supported(PDF *p, const char *opt, int type)
{
    pdc_warning(p->pdc, PDF_E_IMAGE_OPTION_TYPE_NOT_SUPPORTED, opt, upper_name(type), nullptr,
                nullptr);
}

static void no_effect(PDF *p, const char *opt, int type)
{
    pdc_warning(p->pdc, PDF_E_IMAGE_OPTION_TYPE_NOT_EFFECT, opt, upper_name(type), nullptr,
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
        if (type != pdf_img_ccitt && type != pdf_img_jpeg && type != pdf_img_raw &&
            img->reftype != pdf_ref_direct)
        {
            not_supported(p, "reftype", type);
            img->reftype = pdf_ref_direct;
        }
    }
    bool jpegref = type == pdf_img_jpeg && img->reftype != pdf_ref_direct;
    bool rawlike = type == pdf_img_raw || jpegref;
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
    if (pdc_get_optvalues("height", res, &img->height_opt, nullptr) && !rawlike &&
        type != pdf_img_ccitt)
        no_effect(p, "height", type);
    if (pdc_get_optvalues("width", res, &img->width_opt, nullptr) && !rawlike &&
        type != pdf_img_ccitt)
        no_effect(p, "width", type);
    if (pdc_get_optvalues("bitreverse", res, &img->bitreverse, nullptr) && img->bitreverse &&
        !(type == pdf_img_ccitt && img->reftype == pdf_ref_direct))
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
        (type == pdf_img_bmp || type == pdf_img_ccitt || type == pdf_img_jbig2 ||
         type == pdf_img_raw))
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
        if (type == pdf_img_bmp || type == pdf_img_ccitt || type == pdf_img_gif ||
            type == pdf_img_jbig2 || type == pdf_img_jpeg2000 || type == pdf_img_raw)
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
    for (const char *name : {"honorclippingpath", "clippingpathname", "alphachannelname",
                             "ignoreorientation"})
        if (pdc_get_optvalues(name, res, nullptr, nullptr) && type != pdf_img_jpeg &&
            type != pdf_img_tiff)
            not_supported(p, name, type);
    pdc_get_optvalues("ignoreorientation", res, &img->ignoreorientation, nullptr);
    pdc_get_optvalues("honorclippingpath", res, &img->honorclippingpath, nullptr);
    char **cpn = nullptr;
    if ((type == pdf_img_jpeg || type == pdf_img_tiff) &&
        pdc_get_optvalues("clippingpathname", res, nullptr, &cpn) > 0)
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
        if (type != pdf_img_ccitt && type != pdf_img_jpeg && type != pdf_img_raw)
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
    if (pdc_get_optvalues("invert", res, &img->invert, nullptr) && type == pdf_img_jpeg2000)
        no_effect(p, "invert", type);
    pdc_get_optvalues("passthrough", res, &img->passthrough, nullptr);
    if (pdc_get_optvalues("jpegoptimize", res, &img->jpegoptimize, nullptr) && type != pdf_img_jpeg)
        no_effect(p, "jpegoptimize", type);
    if (pdc_get_optvalues("cascadedflate", res, &img->cascadedflate, nullptr))
    {
        // only JPEG data are deflated by us: a second filter over JPEG 2000 or JBIG2 bytes
        // that were never deflated would make them unreadable
        if (type != pdf_img_jpeg)
        {
            no_effect(p, "cascadedflate", type);
            img->cascadedflate = 0;
        }
    }
    if (pdc_get_optvalues("K", res, &img->K, nullptr) && type != pdf_img_ccitt)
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
    if (pdc_get_optvalues("page", res, &img->page, nullptr) && type != pdf_img_tiff &&
        type != pdf_img_jbig2 && type != pdf_img_gif)
    {
        if (img->page != 1)
        {
            pdc_set_errmsg(pdc, PDF_E_IMAGE_REQUESTED_PAGE_NOT, pdc_errprintf(pdc, "%d", img->page),
                           upper_name(type), pdf_get_image_filename(p, img), nullptr);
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
        if (pdc_get_optvalues(name, res, nullptr, nullptr) && type != pdf_img_jbig2)
            no_effect(p, name, type);
    if (type == pdf_img_jbig2 && !pdf_jbig2_options(p, img, res))
        return 0;
    if (pdc_get_optvalues("downsamplemask", res, &img->downsamplemask, nullptr) &&
        type != pdf_img_png && type != pdf_img_tiff)
        no_effect(p, "downsamplemask", type);
    char **acn = nullptr;
    if (type == pdf_img_tiff && !img->ignoremask &&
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

// Reads the options into the record. 0 with the error recorded when the call must end;
// raises the errors that end it whatever the policy (1434, 2301, 1450) and 1000.
static int evaluate_options(PDF *p, int handle, pdc_option_result *res, int *icc, int *colorize)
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

// ---- finding the file ------------------------------------------------------------------------

static const char *const pdf_extension_names[] = {
    ".bmp", ".ccitt", ".g3",  ".g4",  ".fax", ".gif", ".jb2", ".jbig2", ".jpg", ".jpeg",
    ".jpx", ".jp2",   ".jpf", ".jpm", ".j2k", ".png", ".raw", ".tif",   ".tiff"};

// The open file of the name (and, for type auto, of the name with an alternative
// extension); its full name in `fullname`. Null with the search's error recorded.
static pdc_file *find_image_file(PDF *p, const char *filename, int type, char *fullname)
{
    pdc_core *pdc = p->pdc;
    pdc_file *fp = pdc_fsearch_fopen(pdc, filename, fullname, "image ", PDC_FILE_BINARY);
    if (fp != nullptr || type != pdf_img_auto)
        return fp;
    pdc_logg_cond(pdc, 1, trc_image,
                  "\tImage file not found; searching for files with alternative extensions\n");
    size_t len = strlen(filename);
    char *name = static_cast<char *>(pdc_malloc_tmp(pdc, len + 8, "find_image_file", nullptr, nullptr));
    for (int pass = 0; pass < 2 && fp == nullptr; ++pass)
        for (const char *ext : pdf_extension_names)
        {
            memcpy(name, filename, len);
            size_t k = 0;
            for (; ext[k] != 0; ++k)
                name[len + k] = pass == 0 ? ext[k] : pdc_toupper(ext[k]);
            name[len + k] = 0;
            fp = pdc_fsearch_fopen(pdc, name, fullname, "image ", PDC_FILE_BINARY);
            if (fp != nullptr)
                break;
        }
    pdc_free_tmp(pdc, name);
    if (fp == nullptr)
        fp = pdc_fsearch_fopen(pdc, filename, fullname, "image ", PDC_FILE_BINARY);
    return fp;
}

// ---- the driver ------------------------------------------------------------------------------

// Ends a failed load: the recorded error is raised under policy exception.
static int load_failed(PDF *p, int policy)
{
    if (policy != 0)
        pdc_error(p->pdc, -1, nullptr, nullptr, nullptr, nullptr);
    return -1;
}

// The image file: the memory block when there is one, else the file found by name.
static pdc_file *open_image_file(PDF *p, const char *fullname, const pdc_byte *data, size_t size,
                                 const char *qualifier)
{
    if (data != nullptr)
        return pdc_fopen(p->pdc, fullname, qualifier, data, size, PDC_FILE_BINARY);
    return pdc_fsearch_fopen(p->pdc, fullname, nullptr, qualifier, PDC_FILE_BINARY);
}

// The image type named by the call, -1 after a raise. Raises 1100 and 1110.
static int check_arguments(PDF *p, const char *type, const char *filename)
{
    pdc_core *pdc = p->pdc;
    if (type == nullptr || *type == 0)
    {
        pdc_error(pdc, 1100, "imagetype", nullptr, nullptr, nullptr);
        return -1;
    }
    int itype = pdc_get_keycode_ci(type, pdf_image_keylist);
    if (itype == PDC_KEY_NOTFOUND)
    {
        pdc_error(pdc, 1110, "imagetype", pdc_errprintf(pdc, "%.256s", type), nullptr, nullptr);
        return -1;
    }
    if (filename == nullptr || *filename == 0)
    {
        pdc_error(pdc, 1100, "filename", nullptr, nullptr, nullptr);
        return -1;
    }
    return itype;
}

// The file's full name into fullname and its type, detected by content for type auto; -1
// with the error recorded when there is no file or no known type.
static int find_and_detect(PDF *p, int itype, const char *filename, pdc_option_result *res,
                           const pdc_byte *data, size_t size, char *fullname)
{
    pdc_core *pdc = p->pdc;
    fullname[0] = 0;
    // a URL names no local file: it is neither searched nor probed
    int reftype = pdf_ref_direct;
    pdc_get_optvalues("reftype", res, &reftype, nullptr);
    pdc_file *fp = nullptr;
    if (reftype == pdf_ref_url)
    {
        snprintf(fullname, PDC_FILENAMELEN, "%s", filename);
    }
    else if (data != nullptr)
    {
        snprintf(fullname, PDC_FILENAMELEN, "%s", filename);
        fp = open_image_file(p, fullname, data, size, "image ");
        if (fp == nullptr)
            return -1;
    }
    else
    {
        fp = find_image_file(p, filename, itype, fullname);
        if (fp == nullptr)
            return -1;
    }
    if (itype == pdf_img_auto && fp != nullptr)
    {
        for (const int *t = pdf_image_probe_order; *t != -1 && itype == pdf_img_auto; ++t)
        {
            pdc_logg_cond(pdc, 1, trc_image, "\tChecking image type %s...\n", upper_name(*t));
            if (pdf_image_loaders[*t].check(p, fp))
                itype = *t;
        }
    }
    if (fp != nullptr)
        pdc_fclose(fp);
    if (itype == pdf_img_auto)
    {
        pdc_set_errmsg(pdc, PDF_E_IMAGE_UNKNOWN_TYPE_FILE, pdf_image_name_text(p, fullname),
                       nullptr, nullptr, nullptr);
        return -1;
    }
    pdc_logg_cond(pdc, 1, trc_image, "\t%s image file \"%s\" found\n", upper_name(itype),
                  pdf_image_name_text(p, fullname));
    return itype;
}

// Whether the document takes an image of this type and this build reads it; 0 with the
// error recorded otherwise.
static int check_loader(PDF *p, int itype)
{
    pdc_core *pdc = p->pdc;
    const pdf_image_loader *ld = &pdf_image_loaders[itype];
    if (itype == pdf_img_jbig2 && p->pdfx >= 1 && p->pdfx <= 3)
    {
        pdc_set_errmsg(pdc, PDF_E_PDFX_JBIG2_IMAGE_NOT, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    if (p->compatibility < ld->minversion)
    {
        pdc_set_errmsg(pdc, PDF_E_IMAGE_TYPE_NOT_SUPPORTED, upper_name(itype),
                       pdc_get_pdfversion(p->compatibility), nullptr, nullptr);
        return 0;
    }
    if (ld->process == nullptr)
    {
        // a kind this build does not read: a later loader only fills its row
        pdc_set_errmsg(pdc, 1439, pdc_errprintf(pdc, "imagetype=%s", pdf_image_type_name(itype)), nullptr, nullptr,
                       nullptr);
        return 0;
    }
    return 1;
}

// Data without a header of their own take their size and samples from the options; 0
// with 1428 recorded for one missing.
static int take_raw_geometry(PDF *p, pdf_image *img, int itype)
{
    const char *missing = nullptr;
    if (itype != pdf_img_ccitt && img->bpc == -1)
        missing = "bpc";
    else if (itype != pdf_img_ccitt && img->components == -1)
        missing = "components";
    else if (img->height_opt == -1)
        missing = "height";
    else if (img->width_opt == -1)
        missing = "width";
    if (missing != nullptr)
    {
        pdc_set_errmsg(p->pdc, 1428, missing, nullptr, nullptr, nullptr);
        return 0;
    }
    img->width = img->width_opt;
    img->height = img->height_opt;
    if (itype == pdf_img_ccitt)
        img->bpc = img->components = 1;
    return 1;
}

// The metadata option: kept for the loader to apply to the file's own packet, or the
// image's packet itself. 0 with the error recorded when the packet is refused.
static int take_metadata(PDF *p, pdf_image *img, int itype, pdc_option_result *res, int policy)
{
    char **mdl = nullptr;
    if ((itype == pdf_img_jpeg || itype == pdf_img_jpeg2000 || itype == pdf_img_tiff) &&
        pdc_get_optvalues("metadata", res, nullptr, &mdl) > 0 &&
        pdf_get_metadata_keepxmp(p, pdf_parse_metadata_optlist(p, nullptr, mdl[0])) == 1)
    {
        // the file's own packet is kept: the loader applies the list to it
        img->metadata_opts = pdc_strdup(p->pdc, mdl[0]);
    }
    else if (pdc_get_optvalues("metadata", res, nullptr, nullptr))
    {
        // raw and CCITT data carry no metadata of their own to keep: the option's
        // packet is the image's metadata
        pdc_option_result *mr = pdf_parse_metadata_optlist(p, res, nullptr);
        img->xmp = pdf_process_metadata_option(p, mr, policy != 0, PDC_XMP_IMAGE);
        if (img->xmp == nullptr)
            return 0;
    }
    return 1;
}

// The colour space the options give: the profile, the colorize colour, or the one the
// components name.
static void take_colorspace(PDF *p, pdf_image *img, int icc, int colorize)
{
    int kind = img->components == 4 ? 2 : img->components == 3 ? 1 : 0;
    if (icc != -1)
    {
        // the loader checks the profile against the image's components (2418)
        pdf_colorspace cs;
        memset(&cs, 0, sizeof cs);
        cs.type = pdf_cs_iccbased;
        cs.u.icc = icc;
        cs.obj_id = -1;
        img->colorspace = pdf_add_colorspace(p, &cs, 0);
    }
    else if (colorize != -1)
        img->colorspace = colorize;
    else if (img->imagemask)
        img->colorspace = 0;
    else if (img->components == 1 || img->components == 3 || img->components == 4)
        img->colorspace = kind;
}

// Whether the image goes into a template of its own.
static bool wants_template(pdc_option_result *res)
{
    int iv = 0;
    bool wrap = false;
    for (const char *name : {"createtemplate", "template"})
        if (pdc_get_optvalues(name, res, &iv, nullptr) && iv)
            wrap = true;
    return wrap;
}

// A loaded record made ready for use: its file closed, a reserved XObject number taken,
// the resolution settled.
static void finish_record(PDF *p, int handle)
{
    pdc_core *pdc = p->pdc;
    pdf_image *img = pdf_image_at(p, handle);
    if (img->fp != nullptr)
        pdc_fclose(img->fp);
    img->fp = nullptr;
    if (img->infomode && img->xobjid == -3)
    {
        img->no = pdf_new_xobject(p, PDF_XOBJ_IMAGE, 0);
        img->xobjid = pdf_get_xobject(p, img->no)->objid;
    }
    for (double *d : {&img->dpi_x, &img->dpi_y})
        if (*d > -1e-6 && *d < 1e-6)
            *d = 0;
    if (pdf_check_image_resolution(p, img->dpi_x, img->dpi_y))
        img->dpi_x = img->dpi_y = 0;
    if (pdc_logg_is_enabled(pdc, 1, trc_image))
    {
        double w, h, rx, ry;
        pdf_get_image_size(p, handle, &w, &h);
        pdf_get_image_resolution(p, handle, &rx, &ry);
        pdc_logg(pdc, "\tImage width: %g pixel\n\tImage height: %g pixel\n"
                      "\tImage x resolution: %g dpi\n\tImage y resolution: %g dpi\n",
                 w, h, rx, ry);
    }
}

// Fills the new record `handle` from the options and runs the loader: the handle, -1 with
// the error recorded, or -2 when the call ends here with the record released (a
// glyph-ignoring scope, or a raise that returned). Raises what the options and the loader
// raise, the record released.
static int load_record(PDF *p, int handle, int itype, const char *fullname, const char *optlist,
                       pdc_option_result *res, int policy, const pdc_byte *data, size_t size)
{
    pdc_core *pdc = p->pdc;
    const pdf_image_loader *ld = &pdf_image_loaders[itype];
    volatile int result = -1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdf_image *img = pdf_image_at(p, handle);
        img->type = itype;
        img->filename = pdc_strdup(pdc, fullname);
        if (optlist != nullptr)
            img->optlist = pdc_strdup(pdc, optlist);
        img->errorpolicy = policy;
        if (ld->prepare != nullptr)
            ld->prepare(p, img);
        int icc = -1, colorize = -1;
        result = handle;
        if (res != nullptr && !evaluate_options(p, handle, res, &icc, &colorize))
            result = -1;
        img = pdf_image_at(p, handle);
        int scope = pdf_get_state(p);
        if (result != -1 && !(img->infomode && img->xobjid == -1))
        {
            if (scope == pdf_state_glyphignore)
            {
                pdc_exit_try(pdc);
                pdf_release_image(p, handle);
                return -2;
            }
            int mask = img->doinline ? 412 : PDF_STATE_NTOBJECT;
            if (!pdf_check_scope(p, mask, pdc_false))
                result = -1;
        }
        if (result != -1 && (itype == pdf_img_raw || itype == pdf_img_ccitt ||
                             (itype == pdf_img_jpeg && img->reftype != pdf_ref_direct)) &&
            !take_raw_geometry(p, img, itype))
            result = -1;
        if (result != -1 && !pdf_parse_opi_optlist(p, img))
            result = -1;
        if (result != -1 && !take_metadata(p, img, itype, res, policy))
            result = -1;
        if (result != -1)
            take_colorspace(p, img, icc, colorize);
        if (result != -1 && img->reftype == pdf_ref_direct)
        {
            img->fp = open_image_file(p, fullname, data, size,
                                      pdc_errprintf(pdc, "%s ", upper_name(itype)));
            if (img->fp == nullptr)
                result = -1;
        }
        if (result != -1)
        {
            pdf_image_vt_begin(p, img, res, wants_template(res));
            result = ld->process(p, handle);
        }
    }
    if (pdc_catch_intern(pdc))
    {
        pdf_release_image(p, handle);
        pdc_rethrow(pdc);
        return -2;
    }
    return result;
}

static int load_image(PDF *p, const char *type, const char *filename, const char *optlist,
                      const pdc_byte *data, size_t size)
{
    pdc_core *pdc = p->pdc;
    int asked = check_arguments(p, type, filename);
    if (asked == -1)
        return -1;
    if (p->pdfx != 0)
        pdf_check_pdfx_outputintent(p);

    pdc_option_result *res = nullptr;
    if (optlist != nullptr && *optlist != 0)
        res = pdc_parse_optionlist(pdc, optlist, pdf_load_image_options, pdc_true);
    int dflt = 0, iv = 0;
    if (pdc_get_optvalues("imagewarning", res, &iv, nullptr))
        dflt = iv ? 1 : 0;
    int policy = pdf_get_errorpolicy(p, res, dflt);

    pdc_logg_cond(pdc, 1, trc_image, "\tImage file: \"%s\"\n", pdf_image_name_text(p, filename));
    char *fullname = static_cast<char *>(
        pdc_malloc_tmp(pdc, PDC_FILENAMELEN, "pdf__load_image", nullptr, nullptr));
    const int itype = find_and_detect(p, asked, filename, res, data, size, fullname);
    if (itype == -1 || !check_loader(p, itype))
        return load_failed(p, policy);
    int handle = pdf_new_image(p);
    int result = load_record(p, handle, itype, fullname, optlist, res, policy, data, size);
    if (result == -2)
        return -1;
    if (result == -1)
    {
        pdf_release_image(p, handle);
        return load_failed(p, policy);
    }
    finish_record(p, handle);
    pdf_image *img = pdf_image_at(p, handle);
    if (img->doinline)
    {
        pdf_release_image(p, handle);
        return handle;
    }
    char **icon = nullptr;
    if (wants_template(res) && !img->infomode)
    {
        // the image goes into a template of its own; the client gets the template
        int t = pdf_load_image_template(p, handle);
        if (pdc_get_optvalues("iconname", res, nullptr, &icon) > 0)
            pdf_insert_name(p, icon[0], 0, pdf_names_template,
                            pdf_get_xobject(p, pdf_image_at(p, t)->no)->objid, 0);
        pdf_release_image(p, handle);
        return t;
    }
    return handle;
}

int pdf__load_image(PDF *p, const char *type, const char *filename, const char *optlist)
{
    return load_image(p, type, filename, optlist, nullptr, 0);
}

int pdf_load_image_from_memory(PDF *p, const char *type, const pdc_byte *data, size_t size,
                               const char *optlist)
{
    return load_image(p, type, "(image data in memory)", optlist, data, size);
}

void pdf__close_image(PDF *p, int handle)
{
    pdf_check_handle(p, handle, pdc_imagehandle);
    // its content state still refers to the record
    if (pdf_template_is_open(p, handle))
    {
        pdc_error(p->pdc, PDF_E_DOC_SCOPE, "template", nullptr, nullptr, nullptr);
        return;
    }
    pdf_image_vt_release(p, handle);
    pdf_release_image(p, handle);
}

// ---- API entries -------------------------------------------------------------------------------

extern "C" int PDF_load_image(PDF *p, const char *imagetype, const char *filename, int len,
                              const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_load_image, "(p_%p, \"%s\", \"%T\", /*c*/%d, \"%T\")\n",
                       static_cast<void *>(p), imagetype, filename, len, len, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_load_image);
    const char *name =
        filename != nullptr ? pdf_convert_filename(p, filename, len, 0) : nullptr;
    int h = pdf__load_image(p, imagetype, name, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_load_image, h);
}

extern "C" void PDF_close_image(PDF *p, int image)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_close_image, "(p_%p, %d)\n", static_cast<void *>(p), image))
        return;
    pdf__close_image(p, pdf_handle_arg(p, image));
    pdf_exit_api(p, pdf_fn_PDF_close_image);
}
