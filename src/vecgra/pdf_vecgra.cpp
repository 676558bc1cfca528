// Graphics handles: the handle vector of the library object, loading an SVG file with its
// options, the size of a graphic without an own size, its template, and the release.
#include "vecgra/pdf_vecgra.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_params.h"
#include "color/pdf_color.h"
#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "core/pdc_vector.h"
#include "document/pdf_document.h"
#include "graphics/pdf_matchbox.h"
#include "font/pdf_font.h"
#include "graphics/pdf_gstate.h"
#include "image/pdf_image.h"
#include "image/pdf_template.h"
#include "options/pdc_file.h"
#include "options/pdc_filename.h"
#include "options/pdc_optlist.h"
#include "options/pdc_resource.h"
#include "output/pdc_digest.h"
#include "svg/svg_tables.h"
#include "vecgra/pdf_svg_ctx.h"
#include "vecgra/pdf_svg_svgfont.h"
#include "vecgra/pdf_vgtrial.h"

// ---- tables ----------------------------------------------------------------------------------

static constexpr pdc_keyword_entry pdf_graphics_keylist1[] = {
    {"auto", PDF_VG_SVG}, {"SVG", PDF_VG_SVG}, {nullptr, 0}};
static constexpr pdc_keyword_entry pdf_references_keylist[] = {
    {"font", PDF_VG_ERR_FONT},         {"fontfamily", PDF_VG_ERR_FONTFAMILY},
    {"image", PDF_VG_ERR_IMAGE},       {"external", PDF_VG_ERR_EXTERNAL},
    {"internal", PDF_VG_ERR_INTERNAL}, {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_graphics_keylist1) && pdc_keytable_ok(pdf_references_keylist));

static constexpr const char *const extensions[] = {".svg", ".svgz", ".SVG", ".SVGZ"};

static constexpr pdc_option_def pdf_load_vecgra_options[] = {
    {"simulate", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"defaultfontfamily", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"defaultfontoptions", pdc_stringlist, PDC_OPTF_OPTLISTSEP, 1, 1, 0.0, 2147483647.0, nullptr,
     0},
    {"errorconditions", pdc_stringlist, PDC_OPTF_OPTLISTSEP, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"fallbackfontfamily", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"fallbackfontoptions", pdc_stringlist, PDC_OPTF_OPTLISTSEP, 1, 1, 0.0, 2147483647.0, nullptr,
     0},
    {"defaultimageoptions", pdc_stringlist, PDC_OPTF_OPTLISTSEP, 1, 1, 0.0, 2147483647.0, nullptr,
     0},
    {"fallbackimage", pdc_stringlist, PDC_OPTF_OPTLISTSEP, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"templateoptions", pdc_stringlist, PDC_OPTF_OPTLISTSEP, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"fallbackwidth", pdc_doublelist, 0, 1, 1, 1.0, 1e18, nullptr, 0},
    {"fallbackheight", pdc_doublelist, 0, 1, 1, 1.0, 1e18, nullptr, 0},
    {"forcedwidth", pdc_doublelist, 0, 1, 1, 1.0, 1e18, nullptr, 0},
    {"forcedheight", pdc_doublelist, 0, 1, 1, 1.0, 1e18, nullptr, 0},
    {"devicergb", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"lang", pdc_stringlist, 0, 1, 1, 0.0, 32.0, nullptr, 0},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_load_vecgra_options));

static constexpr pdc_option_def pdf_errorconditions_options[] = {
    {"elements", pdc_stringlist, 0, 0, 65535, 0.0, 2147483647.0, nullptr, 0},
    {"attributes", pdc_stringlist, 0, 0, 65535, 0.0, 2147483647.0, nullptr, 0},
    {"references", pdc_keywordlist, PDC_OPTF_BITMASK, 1, 5, 0.0, 0.0, pdf_references_keylist, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_errorconditions_options));

static constexpr pdc_option_def pdf_fbimage_options[] = {
    {"image", pdc_imagehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fillcolor", pdc_stringlist, 0, 1, 4, 0.0, 127.0, nullptr, 0},
    {"strokecolor", pdc_stringlist, 0, 1, 4, 0.0, 127.0, nullptr, 0},
    {"gridsize", pdc_doublelist, PDC_OPTF_PERCENT, 1, 1, 0.0, 1e18, nullptr, 0},
    {"opacity", pdc_doublelist, PDC_OPTF_PERCENT, 1, 1, 0.0, 1.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_fbimage_options));

// ---- records -----------------------------------------------------------------------------------

static void tagged_link_release(void *context, void *item)
{
    tagged_link *l = static_cast<tagged_link *>(item);
    pdc_free(static_cast<pdc_core *>(context), l->optlist);
    l->optlist = nullptr;
}

static void tagged_link_init(void *item)
{
    tagged_link *l = static_cast<tagged_link *>(item);
    pdc_rect_init_minmax(&l->rect);
    l->optlist = nullptr;
}

static constexpr pdc_ced tagged_link_ced = {sizeof(tagged_link), tagged_link_init,
                                            tagged_link_release, nullptr};

void pdf_reset_vecgra_placement(pdf_vecgra *vg)
{
    PDF *p = vg->p;
    // the matchbox is temporary memory of the call that parsed it
    vg->matchbox = nullptr;
    if (p != nullptr)
        pdc_free(p->pdc, vg->tag);
    vg->tag = nullptr;
    pdc_vtr_delete(vg->links);
    vg->links = nullptr;
    pdc_identity_matrix(&vg->ctm);
    vg->fitscalex = vg->fitscaley = 1.0;
    vg->fitbox = {0, 0, 0, 0};
    vg->convertlinks = 1;
}

static void pdf_init_vecgra(void *item)
{
    pdf_vecgra *vg = static_cast<pdf_vecgra *>(item);
    memset(vg, 0, sizeof *vg);
    vg->errorpolicy = 1;
    vg->template_ = -1;
    vg->xobject = -1;
    vg->savedrgbspace = -1;
    vg->type = PDF_VG_SVG;
    pdc_identity_matrix(&vg->ctm);
    vg->fitscalex = vg->fitscaley = 1.0;
    vg->convertlinks = 1;
}

static void free_list(pdc_core *pdc, char **list, int n)
{
    if (list == nullptr)
        return;
    for (int i = 0; i < n; ++i)
        pdc_free(pdc, list[i]);
    pdc_free(pdc, list);
}

static void close_files(pdf_vecgra *vg)
{
    if (vg->gzfile != nullptr)
        pdc_gzclose(vg->gzfile);
    vg->gzfile = nullptr;
    if (vg->fp != nullptr)
        pdc_fclose(vg->fp);
    vg->fp = nullptr;
}

static void pdf_release_vecgra(void *context, void *item)
{
    PDF *p = static_cast<PDF *>(context);
    pdc_core *pdc = p->pdc;
    pdf_vecgra *vg = static_cast<pdf_vecgra *>(item);
    vg->p = p;
    pdf_reset_vecgra_placement(vg);
    pdf_cleanup_SVG(vg);
    if (vg->isclone)
        return;
    close_files(vg);
    for (char **s : {&vg->optlist, &vg->filename, &vg->dirname, &vg->defaultfontfamily,
                     &vg->defaultfontoptions, &vg->fallbackfontfamily, &vg->fallbackfontoptions,
                     &vg->defaultimageoptions, &vg->templateoptions, &vg->lang})
    {
        pdc_free(pdc, *s);
        *s = nullptr;
    }
    pdc_free(pdc, vg->fallbackimage);
    vg->fallbackimage = nullptr;
    free_list(pdc, vg->errelements, vg->numerrelements);
    free_list(pdc, vg->errattributes, vg->numerrattributes);
    vg->errelements = vg->errattributes = nullptr;
}

static constexpr pdc_ced pdf_vecgra_ced = {sizeof(pdf_vecgra), pdf_init_vecgra, pdf_release_vecgra,
                                           nullptr};

void pdf_create_vecgra_state(PDF *p)
{
    pdf_create_state(p, &p->vecgra, "pdf_create_vecgra_state");
}

void pdf_delete_vecgra_state(PDF *p)
{
    pdf_delete_state(p, &p->vecgra);
}

pdf_vecgra_state *pdf_vecgra_state_of(PDF *p)
{
    return pdf_required_state(p, p->vecgra, "graphics");
}

int pdf_new_vecgra(PDF *p)
{
    pdf_vecgra_state *s = pdf_vecgra_state_of(p);
    if (s->graphics == nullptr)
        s->graphics = pdc_hvtr_new(p->pdc, &pdf_vecgra_ced, p, &hvtr_dflt_parms);
    int h = pdc_hvtr_reclaim_item(s->graphics);
    ++s->count;
    pdf_vecgra *vg = pdc_hvtr_at<pdf_vecgra>(s->graphics, h);
    vg->p = p;
    vg->serial = s->count;
    return h;
}

int pdf_vecgra_serial(PDF *p, int handle)
{
    return pdf_vecgra_is_valid(p, handle)
               ? pdc_hvtr_at<pdf_vecgra>(p->vecgra->graphics, handle)->serial
               : 0;
}

int pdf_vecgra_is_valid(PDF *p, int handle)
{
    return p->vecgra != nullptr && p->vecgra->graphics != nullptr && handle >= 0 &&
           pdc_hvtr_check_item(p->vecgra->graphics, handle);
}

pdf_vecgra *pdf_get_vecgra(PDF *p, int handle)
{
    if (!pdf_vecgra_is_valid(p, handle))
    {
        pdf_check_handle(p, handle, pdc_graphicshandle);
        return nullptr;
    }
    pdf_vecgra *vg = pdc_hvtr_at<pdf_vecgra>(p->vecgra->graphics, handle);
    vg->p = p;
    return vg;
}

void pdf_delete_vecgra(PDF *p, int handle)
{
    if (!pdf_vecgra_is_valid(p, handle))
        return;
    // the graphics that image elements of this one loaded name it as their parent and are
    // reached only through its rendering: they go with it (their chain is capped)
    pdc_hvtr *v = p->vecgra->graphics;
    const pdf_vecgra *vg = pdc_hvtr_at<pdf_vecgra>(v, handle);
    int end = pdc_hvtr_end(v);
    for (int h = 0; h < end; ++h)
        if (h != handle && pdc_hvtr_check_item(v, h) && pdc_hvtr_at<pdf_vecgra>(v, h)->parent == vg)
            pdf_delete_vecgra(p, h);
    pdc_hvtr_release_item(v, handle);
}

void pdf_cleanup_vecgra(PDF *p)
{
    pdf_vecgra_state *s = p->vecgra;
    if (s == nullptr)
        return;
    pdc_hvtr_delete(s->graphics);
    s->graphics = nullptr;
    pdc_vtr_delete(s->imagekeys);
    s->imagekeys = nullptr;
    pdf_svg_forget_families(s);
}

int pdf_find_vecgra_by_digest(PDF *p, const unsigned char *digest)
{
    pdc_hvtr *v = p->vecgra != nullptr ? p->vecgra->graphics : nullptr;
    if (v == nullptr)
        return -1;
    int end = pdc_hvtr_end(v);
    for (int h = 0; h < end; ++h)
        if (pdc_hvtr_check_item(v, h) &&
            memcmp(pdc_hvtr_at<pdf_vecgra>(v, h)->digest, digest, 16) == 0)
            return h;
    return -1;
}

void pdf_vecgra_add_link(pdf_vecgra *vg, const pdc_rectangle *rect, const char *optlist)
{
    pdc_core *pdc = vg->p->pdc;
    if (vg->links == nullptr)
        vg->links = pdc_vtr_new(pdc, &tagged_link_ced, pdc, nullptr);
    tagged_link *l = pdc_vtr_push<tagged_link>(vg->links);
    l->rect = *rect;
    if (optlist != nullptr)
        l->optlist = pdc_strdup(pdc, optlist);
}

// ---- size ----------------------------------------------------------------------------------

static int settle_side(double own, int *isfallback, double *size, double fallback, int nofit,
                       double box)
{
    if (own != 0)
        return 0;
    if (*isfallback)
        *size = 0;
    if (*size != 0)
        return 0;
    *isfallback = 1;
    if (nofit && box != 0)
    {
        *size = box;
        return 1;
    }
    *size = fallback != 0 ? fallback : 1000;
    return 0;
}

int pdf_vecgra_set_size(pdf_vecgra *vg, int fitmethod, double boxwidth, double boxheight)
{
    int nofit = fitmethod == 0;
    int w = settle_side(vg->graphicswidth, &vg->widthisfallback, &vg->width, vg->fallbackwidth,
                        nofit, boxwidth);
    int h = settle_side(vg->graphicsheight, &vg->heightisfallback, &vg->height,
                        vg->fallbackheight, nofit, boxheight);
    return w | h;
}

// ---- templates ---------------------------------------------------------------------------------

// Errors a failed load leaves to the error policy: the input's, not the library's.
static bool is_input_error(int errnum)
{
    return errnum != 1000 && !(errnum >= 1900 && errnum < 2000);
}

// Ends what a rendering that an error broke off left open above `depth` scopes, innermost
// first (paths, glyphs and fonts of SVG fonts, patterns, group and mask templates), the
// graphic's template `t` among them, and closes that template: the scope is the caller's
// again and nothing refers to the unfinished form. Runs in the handler, where a further
// raise returns.
static void abandon_template(PDF *p, int t, int depth)
{
    while (pdc_vtr_size(p->pdf_state_stack) > depth)
    {
        int before = pdc_vtr_size(p->pdf_state_stack);
        int state = pdf_get_state(p);
        if (state & (pdf_state_template | pdf_state_pattern | pdf_state_glyph))
        {
            pdf_ppt *ppt = pdf_current_ppt(p);
            for (int sl = ppt->sl; sl > 0 && ppt->sl == sl; --sl)
                pdf__restore(p);
        }
        switch (state)
        {
        case pdf_state_path:
            pdf__endpath(p);
            break;
        case pdf_state_template:
            pdf__end_template_ext(p, 0, 0);
            break;
        case pdf_state_pattern:
            pdf__end_pattern(p);
            break;
        case pdf_state_glyph:
        case pdf_state_glyphignore:
            pdf__end_glyph(p);
            break;
        case pdf_state_font:
            pdf__end_font(p);
            break;
        default:
            break;
        }
        if (pdc_vtr_size(p->pdf_state_stack) >= before)
            break; // nothing this renderer opens, or an end that failed: stop, never loop
    }
    if (pdf_is_template(p, t))
        pdf__close_image(p, t);
}

int pdf_vecgra_create_template(PDF *p, int handle)
{
    pdc_core *pdc = p->pdc;
    pdf_vecgra *vg = pdf_get_vecgra(p, handle);
    vg->loglevel = pdc_logg_get_level(pdc, trc_vecgra);
    pdf_svg_write_srgb_profile(vg);
    pdc_logg_cond(pdc, 1, trc_vecgra, "\tTemplate for SVG will be created...\n");
    pdf_vecgra_set_size(vg, 0, 0.0, 0.0);
    int depth = pdc_vtr_size(p->pdf_state_stack);
    int clamp = pdc->clampreals;
    volatile int t = -1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        t = pdf__begin_template_ext(p, vg->width, vg->height, vg->templateoptions, handle);
        if (t != -1)
        {
            pdf_svg_render_template(vg);
            pdf__end_template_ext(p, 0, 0);
        }
    }
    if (pdc_catch_intern(pdc))
    {
        pdc->clampreals = clamp;
        pdf_svg_restore_rgb_space(pdf_get_vecgra(p, handle));
        // after the library's own faults the document is lost: nothing to hand back
        if (t != -1 && is_input_error(pdc_get_errnum(pdc)))
            abandon_template(p, t, depth);
        pdc_rethrow(pdc);
        return -1;
    }
    vg = pdf_get_vecgra(p, handle);
    pdf_svg_restore_rgb_space(vg);
    if (t == -1)
        return -1;
    pdf_image *img = pdf_get_image(p, t);
    vg->template_ = t;
    vg->xobject = img->no;
    vg->width = img->width;
    vg->height = img->height;
    return t;
}

// ---- hooks of template creation -------------------------------------------------------------

int pdf_get_graphics_errorpolicy(PDF *p, int handle)
{
    return pdf_get_vecgra(p, handle)->errorpolicy;
}

char *pdf_get_graphics_metadata(PDF *p, int handle)
{
    const char *md = pdf_svg_get_metadata(pdf_get_vecgra(p, handle));
    return md != nullptr ? pdc_strdup(p->pdc, md) : nullptr;
}

void pdf_update_graphics_digest(PDF *p, int handle, pdc_MD5_CTX *md5)
{
    pdf_vecgra *vg = pdf_get_vecgra(p, handle);
    // the file is closed once loaded: its digest stands for its bytes
    pdc_MD5_Update_digest(vg->filedigest, md5);
    pdc_MD5_Update_double(vg->fallbackwidth, md5);
    pdc_MD5_Update_double(vg->fallbackheight, md5);
    pdc_MD5_Update_double(vg->graphicswidth, md5);
    pdc_MD5_Update_double(vg->graphicsheight, md5);
    pdc_MD5_Update_uint(static_cast<pdc_uint32>(vg->devicergb), md5);
    for (const char *s : {vg->defaultfontfamily, vg->fallbackfontfamily, vg->defaultfontoptions,
                          vg->fallbackfontoptions, vg->defaultimageoptions})
        if (s != nullptr)
            pdc_MD5_Update_string(p->pdc, s, md5);
}

// ---- loading -----------------------------------------------------------------------------------

static int byte_cmp(const void *a, const void *b)
{
    return strcmp(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
}

// Copies the n texts, sorted by bytes, for bisection.
static char **sorted_copy(pdc_core *pdc, char **texts, int n)
{
    if (n == 0)
        return nullptr;
    char **out = static_cast<char **>(
        pdc_calloc(pdc, pdc_mul_size(pdc, static_cast<size_t>(n), sizeof *out, "errorconditions"),
                   "errorconditions"));
    for (int i = 0; i < n; ++i)
        out[i] = pdc_strdup(pdc, texts[i]);
    qsort(out, static_cast<size_t>(n), sizeof *out, byte_cmp);
    return out;
}

static void parse_errorconditions(PDF *p, pdf_vecgra *vg, const char *list)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *r = pdc_parse_optionlist(pdc, list, pdf_errorconditions_options, pdc_true);
    char **texts = nullptr;
    int n = pdc_get_optvalues("elements", r, nullptr, &texts);
    vg->errelements = sorted_copy(pdc, texts, n);
    vg->numerrelements = n;
    n = pdc_get_optvalues("attributes", r, nullptr, &texts);
    vg->errattributes = sorted_copy(pdc, texts, n);
    vg->numerrattributes = n;
    int bits = 0;
    if (pdc_get_optvalues("references", r, &bits, nullptr))
        vg->errreferences = bits;
}

static int packed_color(PDF *p, const char *name, pdc_option_result *r, int dflt)
{
    char **values = nullptr;
    int n = pdc_get_optvalues(name, r, nullptr, &values);
    if (n == 0)
        return dflt;
    return static_cast<int>(pdf_get_rgb24_coloropt(p, name, values, n));
}

static void parse_fallbackimage(PDF *p, pdf_vecgra *vg, const char *list)
{
    pdc_core *pdc = p->pdc;
    pdf_fallbackimage *fb =
        static_cast<pdf_fallbackimage *>(pdc_malloc(pdc, sizeof *fb, "fallbackimage"));
    *fb = {-1, (61 << 16) | (61 << 8) | 61, 255 << 16, 0.5, 10.0, 0};
    vg->fallbackimage = fb;
    pdc_option_result *r = pdc_parse_optionlist(pdc, list, pdf_fbimage_options, pdc_true);
    pdc_get_optvalues("image", r, &fb->image, nullptr);
    fb->fillcolor = packed_color(p, "fillcolor", r, fb->fillcolor);
    fb->strokecolor = packed_color(p, "strokecolor", r, fb->strokecolor);
    double v = 0;
    if (pdc_get_optvalues("opacity", r, &v, nullptr))
        fb->opacity = v; // a percentage arrives as its fraction
    if (pdc_get_optvalues("gridsize", r, &v, nullptr))
    {
        if (pdc_is_lastopt_percent(r, 0) && v != 0)
        {
            // a share of the image becomes a count of cells; tiny shares saturate
            double cells = floor(1.0 / v + 0.5);
            fb->gridcount = cells >= 2147483647.0 ? 2147483647 : static_cast<int>(cells);
            fb->gridsize = 0.0;
        }
        else
            fb->gridsize = pdc_is_lastopt_percent(r, 0) ? 0.0 : v;
    }
}

// The language of systemLanguage tests from LANG: up to its first '.', at most 7 bytes.
static char *lang_from_env(pdc_core *pdc)
{
    const char *env = getenv("LANG");
    char buf[8];
    size_t n = 0;
    if (env != nullptr)
        while (n < 7 && env[n] != 0 && env[n] != '.')
        {
            buf[n] = env[n];
            ++n;
        }
    buf[n] = 0;
    return pdc_strdup(pdc, buf);
}

static char *take_text(pdc_core *pdc, pdc_option_result *r, const char *name)
{
    char **s = nullptr;
    return pdc_get_optvalues(name, r, nullptr, &s) > 0 ? pdc_strdup(pdc, s[0]) : nullptr;
}

// The text of an option as temporary memory (nothing to free when a raise follows), or null.
static char *take_text_tmp(pdc_core *pdc, pdc_option_result *r, const char *name)
{
    char **s = nullptr;
    return pdc_get_optvalues(name, r, nullptr, &s) > 0 ? pdc_strdup_tmp(pdc, s[0]) : nullptr;
}

// The family SVG text falls back to when the client names none: "Arial Unicode MS" when a
// font of that name loads, with the default font options or from the cache, so that text of
// any script finds glyphs; null (Helvetica) when it does not, or when the name is an alias,
// which stands for some other font. A font loaded only to see that it exists is closed again.
// The failed loads leave no error behind; they are not repeated while the font resources stay
// as they were, for each costs a search of the font files.
static char *default_font_family(PDF *p, const char *fontoptions)
{
    pdc_core *pdc = p->pdc;
    static const char name[] = "Arial Unicode MS";
    if (pdc_find_resource(pdc, pdc_FontnameAlias, name) != nullptr)
        return nullptr;
    pdf_vecgra_state *s = pdf_vecgra_state_of(p);
    unsigned long resources = pdf_svg_font_resources(p);
    if (s->nodefaultfont == resources + 1)
        return nullptr;
    char *opts = pdc_join_tmp(pdc, {fontoptions, " errorpolicy=return"}, "apply_options");
    int font = pdf__load_font(p, name, "unicode", opts);
    pdc_free_tmp(pdc, opts);
    if (font == -1)
        font = pdf__load_font(p, name, "unicode", "forcecache errorpolicy=return");
    if (font == -1)
    {
        pdc_reset_errnum(pdc);
        s->nodefaultfont = resources + 1;
        return nullptr;
    }
    s->nodefaultfont = 0;
    if (pdf__info_font(p, font, "numusedglyphs", "") == 0)
        pdf__close_font(p, font);
    return pdc_strdup(pdc, name);
}

// The options into the record, in the order they apply.
static void apply_options(PDF *p, pdf_vecgra *vg, pdc_option_result *r)
{
    pdc_core *pdc = p->pdc;
    vg->defaultfontoptions = take_text(pdc, r, "defaultfontoptions");
    if (vg->defaultfontoptions == nullptr)
        vg->defaultfontoptions =
            pdc_strdup(pdc, "embedding subsetting forcecache "
                            "skipembedding={fstype latincore standardcjk}");
    vg->defaultfontfamily = take_text(pdc, r, "defaultfontfamily");
    if (vg->defaultfontfamily == nullptr)
        vg->defaultfontfamily = default_font_family(p, vg->defaultfontoptions);
    char *ec = take_text_tmp(pdc, r, "errorconditions");
    if (ec != nullptr)
        parse_errorconditions(p, vg, ec);
    vg->fallbackfontfamily = take_text(pdc, r, "fallbackfontfamily");
    vg->fallbackfontoptions = take_text(pdc, r, "fallbackfontoptions");
    vg->defaultimageoptions = take_text(pdc, r, "defaultimageoptions");
    vg->templateoptions = take_text(pdc, r, "templateoptions");
    if (vg->templateoptions != nullptr)
    {
        vg->istemplate = 1;
        const char *t = vg->templateoptions;
        if (t[pdc_count_optsep(t)] == 0)
            vg->templatedeferred = 1;
        else
            vg->templateatload = 1;
    }
    pdc_get_optvalues("fallbackwidth", r, &vg->fallbackwidth, nullptr);
    pdc_get_optvalues("fallbackheight", r, &vg->fallbackheight, nullptr);
    pdc_get_optvalues("forcedwidth", r, &vg->width, nullptr);
    pdc_get_optvalues("forcedheight", r, &vg->height, nullptr);
    pdc_get_optvalues("devicergb", r, &vg->devicergb, nullptr);
    vg->lang = take_text(pdc, r, "lang");
    if (vg->lang == nullptr)
        vg->lang = lang_from_env(pdc);
    char *fb = take_text_tmp(pdc, r, "fallbackimage");
    if (fb != nullptr)
        parse_fallbackimage(p, vg, fb);
}

// Opens `name` through the file search (virtual files and the search path): regular files
// only, no larger than the cap; `found` receives the name opened. Null with the error
// recorded.
static pdc_file *open_svg_file(PDF *p, const char *name, char *found)
{
    return pdc_fsearch_fopen_regular(p->pdc, name, found, "SVG ", PDC_FILE_BINARY,
                                     PDF_VG_MAX_FILE_SIZE, nullptr);
}

// The file under the name asked for, else (unless `exact`) with each extension; when none
// opens, the error recorded names the name asked for.
static pdc_file *find_svg_file(PDF *p, const char *filename, char *found, bool exact)
{
    pdc_file *fp = open_svg_file(p, filename, found);
    if (fp != nullptr || exact)
        return fp;
    // the first error is the one reported: kept aside while the extensions are tried
    pdc_core *pdc = p->pdc;
    int errnum = pdc_get_errnum(pdc);
    char errmsg[4 * PDC_FILENAMELEN]; // the longest name and the text around it
    snprintf(errmsg, sizeof errmsg, "%s", pdc_get_errmsg(pdc));
    size_t len = strlen(filename);
    for (size_t i = 0; fp == nullptr && i < sizeof extensions / sizeof extensions[0]; ++i)
    {
        char name[PDC_FILENAMELEN];
        if (len + strlen(extensions[i]) >= sizeof name)
            break;
        memcpy(name, filename, len);
        strcpy(name + len, extensions[i]);
        fp = open_svg_file(p, name, found);
    }
    if (fp == nullptr)
        pdc_set_errstate(pdc, pdc_get_apiname(pdc), errnum, errmsg);
    return fp;
}

static char *dirname_of(pdc_core *pdc, const char *name)
{
    const char *cut = nullptr;
    for (const char *s = name; *s != 0; ++s)
        if (*s == '/' || *s == '\\')
            cut = s;
    return cut == nullptr ? pdc_strdup(pdc, "") : pdc_strdup2(pdc, name, static_cast<size_t>(cut - name));
}

// A standard that embeds every font refuses text whose font cannot be embedded: at the
// load, where the error policy applies, not at the placement. A trial placement finds the
// fonts; its other failures are the placement's to report. Raises 3801.
static void check_text_fonts(PDF *p, pdf_vecgra *vg)
{
    pdc_core *pdc = p->pdc;
    if (!pdf_svg_fonts_embedded(p) || !(vg->context->elemtypes & (uint64_t(1) << SVG_T_TEXT)))
        return;
    // an artifact is placeable wherever the structure stands
    bool tagged = p->document != nullptr && p->document->tagged;
    if (pdf_simulate_vecgra(vg, nullptr, tagged ? "tag={tagname=Artifact}" : "") == 0)
    {
        if (pdc_get_errnum(pdc) == PDF_E_SVG_REQUESTED_FONT_NOT)
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        pdc_reset_errnum(pdc);
    }
}

static int load_svg_graphics(PDF *p, const char *type, const char *filename, const char *optlist,
                             bool exact)
{
    pdc_core *pdc = p->pdc;
    int gtype = pdc_get_required_keycode(pdc, "type", type, pdf_graphics_keylist1);
    if (gtype == PDC_KEY_NOTFOUND)
        return -1;
    if (filename == nullptr || *filename == 0)
    {
        pdc_error(pdc, 1100, "filename", nullptr, nullptr, nullptr);
        return -1;
    }
    if (p->compatibility < 140)
    {
        pdc_error(pdc, PDF_E_SVG_IMPORT_REQUIRES_PDF, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    pdc_option_result *res =
        pdc_parse_optionlist(pdc, optlist, pdf_load_vecgra_options, pdc_true);
    int policy = pdf_get_errorpolicy(p, res, 1);
    char **tmpl = nullptr;
    if (pdc_get_optvalues("templateoptions", res, nullptr, &tmpl) > 0 &&
        tmpl[0][pdc_count_optsep(tmpl[0])] == 0)
    {
        int mask = pdf_state_document | pdf_state_page | pdf_state_pattern | pdf_state_template |
                   pdf_state_path | pdf_state_font | pdf_state_glyph | pdf_state_glyphignore;
        if (!pdf_check_scope(p, mask, pdc_true))
            return -1;
    }

    char *found = static_cast<char *>(
        pdc_malloc_tmp(pdc, PDC_FILENAMELEN, "pdf__load_graphics", nullptr, nullptr));
    pdc_file *fp = find_svg_file(p, filename, found, exact);
    if (fp == nullptr)
    {
        if (policy != 0)
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    pdc_try_room(pdc);
    int volatile vhandle = -1;
    pdc_file *volatile vfp = fp;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        int handle = pdf_new_vecgra(p);
        vhandle = handle;
        pdf_vecgra *vg = pdf_get_vecgra(p, handle);
        // the record owns the file from here: its release closes it
        vg->fp = fp;
        vfp = nullptr;
        vg->errorpolicy = policy;
        vg->loglevel = pdc_logg_get_level(pdc, trc_vecgra);
        vg->optlist = pdc_strdup(pdc, optlist != nullptr ? optlist : "");
        vg->type = gtype;
        vg->filename = pdc_strdup(pdc, found);
        vg->dirname = dirname_of(pdc, found);
        pdc_logg_cond(pdc, 1, trc_vecgra, "\tGraphics file: \"%s\"\n", vg->filename);
        pdc_MD5_CTX md5;
        pdc_MD5_Init(&md5);
        pdc_MD5_Update_file(pdc, fp, &md5);
        pdc_MD5_Final(vg->filedigest, &md5);
        pdc_fseek(fp, 0, SEEK_SET);
        unsigned char magic[2] = {0, 0};
        size_t got = pdc_fread(magic, 1, 2, fp);
        pdc_fseek(fp, 0, SEEK_SET);
        vg->gzfile = pdc_gzopen(fp);
        // a gzip stream the reader refuses is a failed load, not a document of its bytes
        if (vg->gzfile == nullptr && got == 2 && magic[0] == 0x1f && magic[1] == 0x8b)
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        apply_options(p, vg, res);
        pdf_svg_parse_file(p, handle);
        vg = pdf_get_vecgra(p, handle);
        close_files(vg);
        check_text_fonts(p, vg);
        if (vg->templateatload && pdf_vecgra_create_template(p, handle) == -1)
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
    }
    if (pdc_catch_intern(pdc))
    {
        if (vhandle != -1)
            pdf_delete_vecgra(p, vhandle);
        else if (vfp != nullptr)
            pdc_fclose(vfp);
        if (policy != 0 || !is_input_error(pdc_get_errnum(pdc)))
            pdc_rethrow(pdc);
        return -1;
    }
    return vhandle;
}

int pdf__load_graphics(PDF *p, const char *type, const char *filename, const char *optlist)
{
    return load_svg_graphics(p, type, filename, optlist, false);
}

int pdf_vecgra_load_file(PDF *p, const char *filename, const char *optlist)
{
    return load_svg_graphics(p, "svg", filename, optlist, true);
}
