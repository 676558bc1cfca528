// The korb context of one source document, its requests and its binding to an open import
// context.
#include "korb/korb_priv.h"

#include <string.h>

#include "options/pdc_file.h"
#include "options/pdc_resource.h"
#include "options/pdc_optlist.h"

namespace
{

constexpr pdc_keyword_entry convert_keylist[] = {{"none", 0}, {"unicode", 1}, {nullptr, 0}};

constexpr pdc_option_def getstream_options[] = {
    {"keepfilter", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"convert", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, convert_keylist, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(getstream_options));

// The font reader's questions, asked as korb requests on the same context.
double font_getnum(void *doc, const char *path)
{
    wex_korb *k = (wex_korb *)doc;
    double v = korb_getnum(k, "%s", path);
    // the font reader counts direct objects as having no object number
    if (strncmp(path, "korbid:", 7) == 0 && v >= k->firstid)
        return 0;
    return v;
}

const char *font_getstr(void *doc, const char *path, int fontmode)
{
    wex_korb *k = (wex_korb *)doc;
    return fontmode ? korb_getstr_fontmode(k, "%s", path) : korb_getstr(k, "%s", path);
}

const fnt_pdfsource_ops font_ops = {font_getnum, font_getstr};

void trace_string_result(wex_korb *k, const char *s)
{
    if (!korb_trace_open(k))
        pdc_logg_cond(k->pdc, 2, trc_korb, "\t= \"***\"\n");
    else
        pdc_logg_cond(k->pdc, 2, trc_korb, "\t= \"%s\"\n", s != NULL ? s : "");
}

} // namespace

wex_korb *wex_korb_new(pdc_core *pdc)
{
    if (pdc == NULL)
        return NULL;
    wex_korb *k = (wex_korb *)pdc_calloc(pdc, sizeof *k, "wex_korb_new");
    k->pdc = pdc;
    k->data_max = KORB_DATA_MAX_DEFAULT;
    for (korb_elem_cache &c : k->cache)
        c.obj = -1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        k->ring = pdc_bsrb_new(pdc, 10);
        k->data = pdc_bs_new(pdc);
        k->label = pdc_bs_new(pdc);
    }
    if (pdc_catch_intern(pdc))
    {
        wex_korb_delete(k);
        pdc_rethrow(pdc);
        return NULL;
    }
    return k;
}

void wex_korb_delete(wex_korb *k)
{
    if (k == NULL)
        return;
    pdc_core *pdc = k->pdc;
    korb_rctx_delete(k->rctx);
    korb_free_pages(k);
    korb_free_lists(k);
    pdc_free(pdc, k->ids);
    if (k->ring != NULL)
        pdc_bsrb_delete(k->ring);
    if (k->data != NULL)
        pdc_bs_delete(k->data);
    if (k->label != NULL)
        pdc_bs_delete(k->label);
    if (k->owns_source)
        wex_delete(k->ctx);
    pdc_free(pdc, k);
}

void wex_korb_attach_source(wex_korb *k, wex_context *ctx)
{
    k->ctx = ctx;
    k->sf = wex_get_srcfile(ctx);
    k->firstid = k->sf->size;
    // positions of walks belong to the source they were made in
    for (korb_elem_cache &c : k->cache)
        c.obj = -1;
    k->mode = k->sf->access == 0 ? 0 : 2;
    k->fontsrc.pdc = k->pdc;
    k->fontsrc.ops = &font_ops;
    k->fontsrc.doc = k;
    k->rctx = korb_rctx_new(k);
}

void wex_korb_set_source(wex_korb *k, wex_context *ctx, int required_mode)
{
    wex_srcfile *sf = wex_get_srcfile(ctx);
    if (required_mode > 0 && sf->access == 0)
    {
        if (sf->cryptcode < 0 || sf->foreign_handler)
        {
            if (pdc_get_errnum(k->pdc) != 0)
            {
                pdc_error(k->pdc, -1, NULL, NULL, NULL, NULL);
                return;
            }
            pdc_error(k->pdc, 4538, sf->filename, NULL, NULL, NULL);
            return;
        }
        pdc_error(k->pdc, 4536, sf->filename, NULL, NULL, NULL);
        return;
    }
    wex_korb_attach_source(k, ctx);
}

void wex_korb_own_source(wex_korb *k)
{
    k->owns_source = 1;
}

wex_context *wex_korb_context(wex_korb *k)
{
    return k->ctx;
}

int korb_trace_open(const wex_korb *k)
{
    return k->sf == NULL || k->sf->cryptcode == 0 || k->trace_decrypted;
}

void wex_korb_set_trace_decrypted(wex_korb *k, int on)
{
    k->trace_decrypted = on != 0;
}

void wex_korb_set_data_max(wex_korb *k, size_t max)
{
    k->data_max = max != 0 ? max : KORB_DATA_MAX_DEFAULT;
}

int wex_korb_open_file(wex_korb *k, const char *filename, const char *password)
{
    pdc_core *pdc = k->pdc;
    wex_context *volatile ctx = NULL;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        ctx = wex_new(pdc);
        pdc_file *f = pdc_fsearch_fopen(pdc, filename, NULL, "PDF ", PDC_FILE_BINARY);
        if (f == NULL)
            pdc_error(pdc, -1, NULL, NULL, NULL, NULL);
        wex_open_source(ctx, f, password, wex_repair_auto);
        wex_korb_attach_source(k, ctx);
        k->owns_source = 1;
    }
    if (pdc_catch_intern(pdc))
    {
        if (!k->owns_source)
        {
            korb_rctx_delete(k->rctx);
            k->rctx = NULL;
            k->ctx = NULL;
            k->sf = NULL;
            wex_delete(ctx);
        }
        return -1;
    }
    return 0;
}

double korb_vgetnum(wex_korb *k, const char *fmt, va_list ap)
{
    double num = 0;
    pdc_logg_cond(k->pdc, 2, trc_korb, "\tkorb_getnum");
    korb_veval(k, 0, &num, NULL, NULL, 0, fmt, ap);
    if (korb_trace_open(k))
        pdc_logg_cond(k->pdc, 2, trc_korb, "\t= %g\n", num);
    else
        pdc_logg_cond(k->pdc, 2, trc_korb, "\t= ***\n");
    return num;
}

double korb_getnum(wex_korb *k, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    double v = korb_vgetnum(k, fmt, ap);
    va_end(ap);
    return v;
}

const char *korb_vgetstr(wex_korb *k, const char *fmt, va_list ap)
{
    double num = 0;
    const char *s = NULL;
    pdc_logg_cond(k->pdc, 2, trc_korb, "\tkorb_getstr");
    korb_veval(k, 1, &num, &s, NULL, 0, fmt, ap);
    trace_string_result(k, s);
    return s != NULL ? s : "";
}

const char *korb_getstr(wex_korb *k, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const char *s = korb_vgetstr(k, fmt, ap);
    va_end(ap);
    return s;
}

const char *korb_getstr_fontmode(wex_korb *k, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    k->ctx->textconv = 1;
    const char *volatile s = NULL;
    if (setjmp(pdc_jbuf(k->pdc, 0)) == 0)
    {
        s = korb_vgetstr(k, fmt, ap);
    }
    va_end(ap);
    k->ctx->textconv = 0;
    if (pdc_catch_intern(k->pdc))
    {
        pdc_rethrow(k->pdc);
        return "";
    }
    return s;
}

const pdc_byte *korb_vgetstream(wex_korb *k, int *len, const char *optlist, const char *fmt,
                                va_list ap)
{
    pdc_core *pdc = k->pdc;
    int flags = 0;
    if (optlist != NULL && *optlist != 0)
    {
        pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, getstream_options, pdc_true);
        pdc_bool keep = pdc_false;
        int conv = 0;
        pdc_get_optvalues("keepfilter", r, &keep, NULL);
        pdc_get_optvalues("convert", r, &conv, NULL);
        pdc_cleanup_optionlist(pdc, r);
        if (keep)
            flags |= KORB_KEEPFILTER;
        if (conv)
            flags |= KORB_CONVERT;
    }
    double num = 0;
    const char *s = NULL;
    int n = 0;
    pdc_logg_cond(pdc, 2, trc_korb, "\tkorb_getstream");
    korb_veval(k, 2, &num, &s, &n, flags, fmt, ap);
    pdc_logg_cond(pdc, 2, trc_korb, "\tlen = %d\n", n);
    if (len != NULL)
        *len = n;
    return n != 0 ? (const pdc_byte *)s : NULL;
}

const pdc_byte *korb_getstream(wex_korb *k, int *len, const char *optlist, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const pdc_byte *b = korb_vgetstream(k, len, optlist, fmt, ap);
    va_end(ap);
    return b;
}

// ---- binding to an open import context ----------------------------------------------------

wex_korb *wex_korb_new(pdc_core *pdc, wex_context *ctx, int reqmode)
{
    wex_korb *volatile k = wex_korb_new(pdc);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        wex_korb_set_source(k, ctx, reqmode);
    }
    if (pdc_catch_intern(pdc))
    {
        wex_korb_delete(k);
        pdc_rethrow(pdc);
        return NULL;
    }
    return k;
}

int wex_korb_path(wex_korb *korb, const char *path, int pageobj, double *num, const char **text)
{
    *num = 0;
    if (text != NULL)
        *text = NULL;
    // a document that was not decrypted answers no object paths
    if (korb->mode == 0)
        return wex_kind_notfound;
    char *full = (char *)pdc_malloc_tmp(korb->pdc, strlen(path) + 32, "wex_korb_path", NULL, NULL);
    if (pageobj > 0)
        snprintf(full, strlen(path) + 32, "objects[%d]/%s", pageobj, path);
    else
        snprintf(full, strlen(path) + 32, "%s", path);
    int type = (int)korb_getnum(korb, "type:%s", full);
    int kind = wex_kind_notfound;
    switch (type)
    {
    case korb_t_boolean:
    case korb_t_number:
        *num = korb_getnum(korb, "%s", full);
        kind = type;
        break;
    case korb_t_name:
    case korb_t_string:
    {
        const char *t = korb_getstr(korb, "%s", full);
        *num = (double)strlen(t);
        if (text != NULL)
            *text = t;
        kind = type;
        break;
    }
    case korb_t_array:
        kind = wex_kind_array;
        break;
    case korb_t_dict:
    case korb_t_stream:
    case korb_t_fstream:
        kind = wex_kind_dict;
        break;
    default:
        break;
    }
    pdc_free_tmp(korb->pdc, full);
    return kind;
}

int wex_korb_page_uses_transparency(wex_korb *korb, int index)
{
    return wex_page_uses_transparency(korb, index, 0);
}

// The resource context of a query context with a source; 1926 without one.
static korb_rctx *rctx_of(wex_korb *k)
{
    PDC_ASSERT(k->pdc, k->rctx != NULL);
    return k->rctx;
}

int wex_korb_res_find(wex_korb *k, const fileloc *loc, int cat)
{
    return k->rctx != NULL ? korb_res_find(k->rctx, loc, cat) : -1;
}

int wex_korb_add_merged_image(wex_korb *k, const korb_mergeinfo *desc)
{
    korb_rctx *rc = rctx_of(k);
    return rc != NULL ? korb_add_merged_image(rc, desc) : -1;
}

void wex_korb_set_image_mergetype(wex_korb *k, int image, int type)
{
    korb_rctx *rc = rctx_of(k);
    if (rc != NULL)
        korb_set_image_mergetype(rc, image, type);
}

void wex_korb_get_image_mergeinfo(wex_korb *k, int image, korb_mergeinfo *out)
{
    korb_rctx *rc = rctx_of(k);
    if (rc != NULL)
        korb_get_image_mergeinfo(rc, image, out);
}

void wex_korb_set_font_metrics(wex_korb *k, int font, const fnt_font *metrics)
{
    korb_rctx *rc = rctx_of(k);
    if (rc != NULL)
        korb_set_font_metrics(rc, font, metrics);
}
