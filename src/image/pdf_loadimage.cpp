// The load driver: image types and their loader table, the file search with detection by
// content, the table of load options, the handle's life from load to close, and the API entries.
#include "image/pdf_image_priv.h"
#include "image/pdf_jpeg.h"
#include "image/pdf_png.h"
#include "image/pdf_raster.h"
#include "image/pdf_template.h"
#include "image/pdf_tiff.h"
#include "attach/pdf_attach.h"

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
#include "metadata/pdf_metadata.h"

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

// The load options.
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

static const char *upper_name(int type)
{
    return pdf_image_upper_names[type];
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
        if (res != nullptr && !pdf_evaluate_image_options(p, handle, res, &icc, &colorize))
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
        // an image that goes into a template leaves its OPI lists to the template
        img->createtemplate = wants_template(res) && !img->infomode;
        if (result != -1 && !img->createtemplate && !pdf_parse_opi_optlist(p, img))
            result = -1;
        if (result != -1 && !take_metadata(p, img, itype, res, policy))
            result = -1;
        if (result != -1)
            take_colorspace(p, img, icc, colorize);
        // the caller's data need not live until the reload at the end of the document
        if (result != -1 && data != nullptr && size > 0 && img->infomode && img->xobjid != -1)
        {
            img->memdata = static_cast<pdc_byte *>(pdc_malloc(pdc, size, "load_record"));
            memcpy(img->memdata, data, size);
            img->memdata_size = size;
        }
        if (result != -1 && img->reftype == pdf_ref_direct)
        {
            img->fp = open_image_file(p, fullname, data, size,
                                      pdc_errprintf(pdc, "%s ", upper_name(itype)));
            if (img->fp == nullptr)
                result = -1;
        }
        if (result != -1)
        {
            pdf_image_vt_begin(p, img, res, wants_template(res), icc);
            // without the option JPEG data are transcoded, TIFF strips passed through
            img = pdf_image_at(p, handle);
            if (img->passthrough == -1 && (itype == pdf_img_jpeg || itype == pdf_img_tiff))
                img->passthrough = itype == pdf_img_tiff;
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
        // the image stays for the queries of its template; it goes when the template goes
        pdf_image_at(p, t)->embedded_image = handle;
        pdf_image_at(p, handle)->wrapped_by = t;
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
        pdc_error(p->pdc, PDF_E_DOC_SCOPE, "template",
                  "the image is a template still open: call PDF_end_template_ext first",
                  nullptr, nullptr);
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
