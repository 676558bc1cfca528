// The image element: a raster image (PNG, JPEG and the other formats of the image loader)
// or a nested SVG graphic placed into the element's rectangle. The reference is embedded data
// (the parser's virtual file) or a file found next to the SVG file or on the search path;
// images and graphics loaded before are found again by keys over their options and bytes.
#include "vecgra/pdf_svg_markimg.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "core/pdc_vector.h"
#include "document/pdf_document.h"
#include "graphics/pdf_gstate.h"
#include "image/pdf_image.h"
#include "options/pdc_file.h"
#include "options/pdc_filename.h"
#include "options/pdc_optlist.h"
#include "options/pdc_resource.h"
#include "options/pdc_virtfile.h"
#include "output/pdc_digest.h"

namespace
{

// Bytes a referenced file may have: the reference is read whole into its key.
constexpr pdc_off_t MAX_IMAGE_FILE = PDF_VG_MAX_FILE_SIZE;

// Save levels one graphic nested through an image element takes: its placement, its
// element's and its viewport's.
constexpr int SAVES_PER_NESTED_GRAPHIC = 3;

// Graphics nested through image elements, at most: each level renders inside the one above,
// so the save levels of a page bound the chain (what loads must also place).
constexpr int MAX_NESTED_GRAPHICS = (PDF_MAX_SAVE_LEVEL - 1) / SAVES_PER_NESTED_GRAPHIC;

constexpr const char INCLUDES_ITSELF[] =
    "it includes itself or a graphic that includes it; remove that reference";

constexpr pdc_ced imagekey_ced = {sizeof(pdf_svg_imagekey), nullptr, nullptr, nullptr};

struct image_rect
{
    double x, y, w, h;
};

image_rect get_rect(pdf_svg_context *ctx, node_pe *st)
{
    image_rect r;
    r.x = pdf_svg_value_length(ctx, st, pdf_svg_elem_attr(st, "x"), PDF_SVG_HORIZONTAL, 0);
    r.y = pdf_svg_value_length(ctx, st, pdf_svg_elem_attr(st, "y"), PDF_SVG_VERTICAL, 0);
    r.w = pdf_svg_value_length(ctx, st, pdf_svg_elem_attr(st, "width"), PDF_SVG_HORIZONTAL, 0);
    r.h = pdf_svg_value_length(ctx, st, pdf_svg_elem_attr(st, "height"), PDF_SVG_VERTICAL, 0);
    return r;
}

// The referenced file, beside the graphic: regular files under the size cap only, so that
// devices and pipes are never read. Null with the error recorded.
pdc_file *open_image_file(pdf_svg_context *ctx, node_pe *st, const char *name, char *found)
{
    pdc_core *pdc = ctx->core;
    if (ctx->loglevel >= 3)
        pdc_logg(pdc, "\t\t\topen file=\"%s\"\n", name);
    return pdc_open_document_file(pdc, ctx->vecgra->dirname, st->pr.xmlbase, name, "image ",
                                  MAX_IMAGE_FILE, found, nullptr);
}

// A key over a kind word, an option text and the digest of the data.
void make_key(const char *kind, const char *opts, const unsigned char data[16],
              unsigned char key[16])
{
    pdc_MD5_CTX md5;
    pdc_MD5_Init(&md5);
    pdc_MD5_Update(&md5, kind, strlen(kind) + 1);
    pdc_MD5_Update(&md5, opts, strlen(opts) + 1);
    pdc_MD5_Update_digest(data, &md5);
    pdc_MD5_Final(key, &md5);
}

// The image loaded before under `key` in this document by any graphic, -1 none. An image
// closed since does not count, nor another one its handle was given to (its XObject differs).
// A checkerboard (no XObject) lives as long as the document.
int find_image(PDF *p, const unsigned char key[16])
{
    pdc_vtr *v = pdf_vecgra_state_of(p)->imagekeys;
    int n = v != nullptr ? pdc_vtr_size(v) : 0;
    for (int i = 0; i < n; ++i)
    {
        pdf_svg_imagekey *k = pdc_vtr_at<pdf_svg_imagekey>(v, i);
        if (k->doc != p->doc_count || memcmp(k->key, key, 16) != 0)
            continue;
        if (k->xobject == -1)
            return k->image;
        if (pdf_image_is_valid(p, k->image, -1) && pdf_get_image(p, k->image)->no == k->xobject)
            return k->image;
    }
    return -1;
}

// Keeps `image` (or a checkerboard's pattern, `xobject` -1) under `key` for the document.
void remember_image(PDF *p, const unsigned char key[16], int image, int xobject)
{
    pdc_vtr *&v = pdf_vecgra_state_of(p)->imagekeys;
    if (v != nullptr && pdc_vtr_size(v) > 0 &&
        pdc_vtr_at<pdf_svg_imagekey>(v, 0)->doc != p->doc_count)
        pdc_vtr_resize(v, 0);
    if (v == nullptr)
        v = pdc_vtr_new(p->pdc, &imagekey_ced, p, nullptr);
    pdf_svg_imagekey *k = pdc_vtr_push<pdf_svg_imagekey>(v);
    memcpy(k->key, key, 16);
    k->image = image;
    k->xobject = xobject;
    k->doc = p->doc_count;
}

// Why a graphic loaded from `name` with the bytes of `data` must not be placed, or null: it
// would include a graphic being rendered (the one of `vg` or one it is nested in), or the
// chain would nest beyond its cap or deeper than the save levels left in the content allow.
const char *loop_reason(pdf_vecgra *vg, const char *name, const unsigned char data[16])
{
    pdc_core *pdc = vg->p->pdc;
    int depth = 0;
    for (const pdf_vecgra *g = vg; g != nullptr; g = g->parent)
    {
        ++depth;
        if ((name != nullptr && g->filename != nullptr && strcmp(g->filename, name) == 0) ||
            memcmp(g->filedigest, data, 16) == 0)
            return INCLUDES_ITSELF;
    }
    if (depth > MAX_NESTED_GRAPHICS)
        return pdc_errprintf(pdc,
                             "graphics nest more than %d levels deep through image elements; "
                             "nest them less deeply",
                             MAX_NESTED_GRAPHICS);
    if (vg->context->output &&
        pdf_current_ppt(vg->p)->sl + SAVES_PER_NESTED_GRAPHIC > PDF_MAX_SAVE_LEVEL - 1)
        return pdc_errprintf(pdc,
                             "graphics nest more than %d levels deep through image elements, as "
                             "many as the save levels left allow (each takes %d); nest them "
                             "less deeply",
                             depth - 1, SAVES_PER_NESTED_GRAPHIC);
    return nullptr;
}

bool is_ancestor(const pdf_vecgra *vg, const pdf_vecgra *found)
{
    for (const pdf_vecgra *g = vg; g != nullptr; g = g->parent)
        if (g == found)
            return true;
    return false;
}

void report_loop(pdf_vecgra *vg, const char *name, const char *reason)
{
    pdf_svg_error(vg, PDF_E_SVG_GRAPHICS_FILE_NOT, PDF_VG_ERR_IMAGE, name, reason);
}

// A length attribute given with a unit or as a percentage.
bool has_unit(const svg_an *v)
{
    return v != nullptr && v->unit != SVG_U_NONE;
}

// Places the image or graphic into the rectangle as preserveAspectRatio says (`aspect` false:
// stretched, anchored at the top left, the way a fallback image goes).
void place(pdf_svg_context *ctx, node_pe *st, const image_rect &r, int image, int graphics,
           bool aspect)
{
    PDF *p = ctx->p;
    pdf_vecgra *vg = ctx->vecgra;
    int method = PDF_SVG_FIT_ENTIRE;
    pdc_vector pos = {0, 0};
    if (aspect)
    {
        const svg_an *par = pdf_svg_elem_attr(st, "preserveAspectRatio");
        if (par != nullptr)
            pdf_svg_get_fitmethod(par->u.aspect.align, par->u.aspect.meet, &method, &pos);
        else
            pdf_svg_get_fitmethod(0, 1, &method, &pos);
        // a sliced picture is cut at the rectangle unless the element lets it overflow
        const svg_an *ov = svg_node_value(st->node, SVG_A_OVERFLOW);
        bool visible = ov != nullptr && (ov->u.key == SVG_KW_VISIBLE || ov->u.key == SVG_KW_AUTO);
        if (method == PDF_SVG_FIT_SLICE && !visible && ctx->output)
            pdf_clip_rect(p, r.x, r.y, r.w, r.h * pdf_get_ydirection(p));
    }
    double ry = r.y;
    if (pdf_get_ydirection(p) < 0)
    {
        pos.y = 1 - pos.y;
        ry = r.y + r.h;
    }
    char opts[256];
    snprintf(opts, sizeof opts, "boxsize={%g %g} fitmethod=%s position={%g %g}%s", r.w, r.h,
             pdf_svg_fitmethod_word(method), pos.x * 100, pos.y * 100,
             graphics >= 0 && !vg->convertlinks ? " noconvertlinks" : "");
    if (image >= 0)
        pdf_svg_fit_image(vg, image, r.x, ry, opts);
    else
    {
        // the nested rendering's elements count against this rendering's cap: graphics
        // that place each other many times over end like a use that fans out
        pdf_svg_context *nested = pdf_get_vecgra(p, graphics)->context;
        if (nested != nullptr)
            nested->visits = 0;
        pdf_svg_fit_graphics(vg, graphics, r.x, ry, opts);
        if (nested != nullptr)
            ctx->visits += nested->visits;
        pdc_logg_cond(ctx->core, 3, trc_vecgra,
                      "--------------------------------------------------------------\n");
    }
}

bool is_png(const pdc_byte *data, size_t size)
{
    static const pdc_byte sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return size >= sizeof sig && memcmp(data, sig, sizeof sig) == 0;
}

void fallback(pdf_svg_context *ctx, node_pe *st, const image_rect &r)
{
    pdf_vecgra *vg = ctx->vecgra;
    const pdf_fallbackimage *fb = vg->fallbackimage;
    if (fb == nullptr)
        return;
    if (fb->image >= 0 && pdf_image_is_valid(ctx->p, fb->image, -1))
    {
        place(ctx, st, r, fb->image, -1, false);
        return;
    }
    if (fb->fillcolor >= 0 || fb->strokecolor >= 0)
    {
        pdc_logg_cond(ctx->core, 3, trc_vecgra, "\t\t\tcreate a rectangle instead of image\n");
        pdf_svg_draw_fallback_image(vg, r.x, r.y, r.w, r.h);
    }
}

// The checkerboard of cell size c with the pattern matrix `m`.
int make_checkerboard(pdf_vecgra *vg, double c, const pdc_matrix *m, int colortype, int color)
{
    PDF *p = vg->p;
    pdc_rectangle box = {0, 0, 2 * c, 2 * c};
    int pattern = pdf_svg_begin_pattern(vg, &box, m, 2 * c, 2 * c);
    if (pattern < 0)
        return -1;
    pdf_set_rgb24_color(p, pdf_fill, colortype, color, nullptr);
    // the pattern's content is top-down: a rectangle extends upwards from its y
    pdf__rect(p, 0, c, c, c);
    pdf__rect(p, c, 2 * c, c, c);
    pdf__fill(p);
    pdf_svg_end_pattern(vg);
    return pattern;
}

} // namespace

void pdf_svg_epp_image(pdf_svg_context *ctx, node_pe *st, int)
{
    image_rect r = get_rect(ctx, st);
    if (r.w > 1e-6 && r.h > 1e-6)
    {
        pdf_svg_bbox_add_point(ctx, r.x, r.y);
        pdf_svg_bbox_add_point(ctx, r.x + r.w, r.y);
        pdf_svg_bbox_add_point(ctx, r.x, r.y + r.h);
        pdf_svg_bbox_add_point(ctx, r.x + r.w, r.y + r.h);
    }
}

void pdf_svg_epr_image(pdf_svg_context *ctx, node_pe *st)
{
    static const char fn[] = "pdf_svg_epr_image";
    pdc_core *pdc = ctx->core;
    PDF *p = ctx->p;
    pdf_vecgra *vg = ctx->vecgra;
    const svg_an *href = pdf_svg_elem_attr(st, "xlink:href");
    if (href == nullptr)
        return;
    image_rect r = get_rect(ctx, st);
    if (ctx->loglevel >= 3)
        pdc_logg(pdc, "\t\t\timage: mime=%d, x=%g, y=%g, width=%g, height=%g\n", href->mime, r.x,
                 r.y, r.w, r.h);
    // a clip path takes outlines only; a hidden image draws nothing, not even its fallback
    if (r.w < 1e-6 || r.h < 1e-6 || ctx->cliplevel > 0 || st->pr.visibility != SVG_KW_VISIBLE)
        return;
    // what loading needs is returned here: many images do not pile up temporary memory, and
    // what callers hold stays theirs
    int mark = pdc_tmlist_mark(pdc);

    // the option texts the keys are made over
    const char *dio = vg->defaultimageoptions != nullptr ? vg->defaultimageoptions : "";
    char *iopts = static_cast<char *>(
        pdc_malloc_tmp(pdc, strlen(dio) + 96, fn, nullptr, nullptr));
    size_t at = 0;
    iopts[0] = 0;
    if (vg->devicergb)
        at += static_cast<size_t>(sprintf(iopts + at, " honoriccprofile=false "));
    if (st->pr.iccprofile >= 0)
        at += static_cast<size_t>(sprintf(iopts + at, " iccprofile=%d ",
                                                   pdc_get_client_handle(pdc, st->pr.iccprofile)));
    strcpy(iopts + at, dio);
    const char *gbase = vg->optlist != nullptr ? vg->optlist : "";

    // the data: its digest, and the name it is loaded under
    unsigned char data[16];
    const char *name = nullptr;
    bool usable = false, png = false;
    char *found = static_cast<char *>(pdc_malloc_tmp(pdc, PDC_FILENAMELEN, fn, nullptr, nullptr));
    switch (href->link)
    {
    case SVG_LINK_LOCAL:
        pdf_svg_error(vg, SVG_E_LINK, PDF_VG_ERR_INTERNAL, "element", "");
        break;
    case SVG_LINK_DATA:
    {
        size_t size = 0;
        const pdc_byte *bytes =
            href->vfile != nullptr ? pdc_get_lorv_data(pdc, href->vfile, &size) : nullptr;
        if (bytes == nullptr)
        {
            pdf_svg_error(vg, SVG_E_INVALID_LINK, PDF_VG_ERR_INTERNAL, nullptr, nullptr);
            break;
        }
        if (ctx->loglevel >= 3)
            pdc_logg(pdc, "\t\t\tvirtual image file \"%s\" found\n", href->vfile);
        pdc_MD5_CTX md5;
        pdc_MD5_Init(&md5);
        pdc_MD5_Update(&md5, bytes, size);
        pdc_MD5_Final(data, &md5);
        png = is_png(bytes, size);
        name = href->vfile;
        usable = true;
        break;
    }
    case SVG_LINK_FILE:
    {
        const char *file = svg_link_file(href);
        if (file == nullptr)
            break;
        pdc_file *fp = open_image_file(ctx, st, file, found);
        if (fp == nullptr)
        {
            pdf_svg_error(vg, -1, PDF_VG_ERR_IMAGE, nullptr, nullptr);
            break;
        }
        // a regular file under the cap: reading it whole ends
        pdc_MD5_CTX md5;
        pdc_MD5_Init(&md5);
        pdc_MD5_Update_file(pdc, fp, &md5);
        pdc_byte sig[8];
        png = pdc_fread(sig, 1, sizeof sig, fp) == sizeof sig && is_png(sig, sizeof sig);
        pdc_fclose(fp);
        pdc_MD5_Final(data, &md5);
        name = found;
        usable = true;
        break;
    }
    default:
        break;
    }

    int image = -1, graphics = -1;
    if (usable)
    {
        // an image loaded for a trial (infomode) is never found for a placement
        // PNG data pass through where the PDF can take them as they are; the default
        // image options may say otherwise
        char *lopts = static_cast<char *>(
            pdc_malloc_tmp(pdc, strlen(iopts) + 64, fn, nullptr, nullptr));
        sprintf(lopts, "%s%s%s errorpolicy=return", png ? "passthrough=true " : "", iopts,
                ctx->output ? "" : " infomode");
        unsigned char ikey[16], gkey[16];
        make_key("image", lopts, data, ikey);
        make_key("graphics", gbase, data, gkey);
        image = find_image(p, ikey);
        if (image < 0)
            graphics = pdf_find_vecgra_by_digest(p, gkey);
        if (ctx->loglevel >= 3)
            pdc_logg(pdc, "\t\t\tfilename=\"%s\": image=%d, graphics=%d\n", name, image,
                     graphics);
        if (graphics >= 0)
        {
            pdf_vecgra *g = pdf_get_vecgra(p, graphics);
            const char *loop = is_ancestor(vg, g) ? INCLUDES_ITSELF
                                                  : loop_reason(vg, g->filename, g->filedigest);
            if (loop != nullptr)
            {
                report_loop(vg, name, loop);
                graphics = -1;
                usable = false;
            }
        }
        else if (image < 0)
        {
            image = pdf_svg_load_image(vg, "auto", name, lopts);
            if (image >= 0)
                remember_image(p, ikey, image, pdf_get_image(p, image)->no);
            else if (const char *loop = loop_reason(vg, name, data))
            {
                report_loop(vg, name, loop);
                usable = false;
            }
            else
            {
                const svg_an *wv = pdf_svg_elem_attr(st, "width");
                const svg_an *hv = pdf_svg_elem_attr(st, "height");
                char *gopts = static_cast<char *>(
                    pdc_malloc_tmp(pdc, strlen(gbase) + 128, fn, nullptr, nullptr));
                size_t k = static_cast<size_t>(sprintf(gopts, "%s", gbase));
                if (has_unit(wv))
                    k += static_cast<size_t>(sprintf(gopts + k, " fallbackwidth=%g", r.w));
                if (has_unit(hv))
                    k += static_cast<size_t>(sprintf(gopts + k, " fallbackheight=%g", r.h));
                sprintf(gopts + k, " errorpolicy=return simulate={none}");
                graphics = pdf_svg_load_graphics(vg, "SVG", name, gopts);
                if (graphics >= 0)
                {
                    pdf_vecgra *g = pdf_get_vecgra(p, graphics);
                    memcpy(g->digest, gkey, 16);
                    g->parent = vg;
                }
            }
        }
    }
    if (image >= 0 || graphics >= 0)
        place(ctx, st, r, image, graphics, true);
    else
        fallback(ctx, st, r);
    pdc_tmlist_release(pdc, mark);
}

void pdf_svg_draw_fallback_image(pdf_vecgra *vg, double x, double y, double width,
                                 double height)
{
    PDF *p = vg->p;
    pdf_svg_context *ctx = vg->context;
    const pdf_fallbackimage *fb = vg->fallbackimage;
    if (fb == nullptr || vg->nooutput || ctx == nullptr || !ctx->output)
        return;
    int colortype = vg->devicergb ? color_rgb : color_iccbasedrgb;
    pdf_svg_save(vg);
    if (fb->fillcolor >= 0)
    {
        int pattern = -1;
        if (fb->gridsize > 0)
        {
            // one checkerboard serves every failing image of the document that asks for the
            // same one, whichever graphic it is in
            unsigned char key[16], none[16] = {0};
            make_key("checkerboard",
                     pdc_errprintf(p->pdc, "%.17g %d %d", fb->gridsize, fb->fillcolor, colortype),
                     none, key);
            pattern = find_image(p, key);
            if (pattern < 0)
            {
                pdc_matrix I;
                pdc_identity_matrix(&I);
                pattern = make_checkerboard(vg, fb->gridsize, &I, colortype, fb->fillcolor);
                if (pattern >= 0)
                    remember_image(p, key, pattern, -1);
            }
        }
        else if (fb->gridcount >= 1)
        {
            double c = width / fb->gridcount;
            pdc_matrix m;
            pdc_translation_matrix(x - c / 2, y - c / 2, &m);
            pdc_matrix ctm = *pdf_current_ctm(p);
            pdc_multiply_matrix(&m, &ctm);
            pattern = make_checkerboard(vg, c, &ctm, colortype, fb->fillcolor);
        }
        if (fabs(fb->opacity - 1) >= 1e-9)
            pdf_set_opacity(p, 1.0, fb->opacity, 1);
        if (pattern >= 0)
            pdf_set_pattern_color(p, pdf_fill, pattern);
        else
            pdf_set_rgb24_color(p, pdf_fill, colortype, fb->fillcolor, nullptr);
        pdf__rect(p, x, y, width, height * pdf_get_ydirection(p));
        pdf__fill(p);
    }
    if (fb->strokecolor >= 0)
    {
        pdf_set_rgb24_color(p, pdf_stroke, colortype, fb->strokecolor, nullptr);
        pdc_matrix inv;
        pdc_invert_matrix(p->pdc, &inv, pdf_current_ctm(p));
        pdf__setlinewidth(p, pdc_transform_scalar(&inv, 1.0));
        pdf__moveto(p, x, y);
        pdf__lineto(p, x + width, y);
        pdf__lineto(p, x + width, y + height);
        pdf__lineto(p, x, y + height);
        pdf__lineto(p, x, y);
        pdf__lineto(p, x + width / 10, y);
        pdf__moveto(p, x, y);
        pdf__lineto(p, x + width, y + height);
        pdf__moveto(p, x + width, y);
        pdf__lineto(p, x, y + height);
        pdf__stroke(p);
    }
    pdf_svg_restore(vg);
}
