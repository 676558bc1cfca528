// The stand-in query context: paths through dictionaries and arrays of the source, nothing
// that needs the content parser.
#include "pdfimport/wex_korb.h"

#include <string.h>

// Answers path queries on a source document by moving the reader of its wex_context and
// translating the token found there into a wex_kind_ code. The context is created by wex_korb_new,
// passed to the queries and released by wex_korb_delete. It holds no position of its own, so each
// path query moves the reader that other code shares.
struct wex_korb
{
    pdc_core *pdc;
    wex_context *ctx;
    int reqmode;
};
// wex_korb_delete frees the memory without running a destructor, so members that need one are not
// allowed.
static_assert(std::is_trivially_destructible_v<wex_korb>);

wex_korb *wex_korb_new(pdc_core *pdc, wex_context *ctx, int reqmode)
{
    wex_korb *k = (wex_korb *)pdc_calloc(pdc, sizeof *k, "wex_korb_new");
    k->pdc = pdc;
    k->ctx = ctx;
    k->reqmode = reqmode;
    return k;
}

void wex_korb_delete(wex_korb *korb)
{
    if (korb != NULL)
        pdc_free(korb->pdc, korb);
}

int wex_korb_path(wex_korb *korb, const char *path, int pageobj, double *num, const char **text)
{
    wex_context *ctx = korb->ctx;
    *num = 0;
    if (text != NULL)
        *text = NULL;
    if (pageobj > 0)
    {
        if (!wex_goto_object(ctx, pageobj))
            return wex_kind_notfound;
    }
    else
    {
        if (path[0] != '/')
            return wex_kind_notfound;
        wex_goto_trailer(ctx);
        // Drops the slash, as the reader already stands at the trailer: "/Root/AcroForm" is
        // followed as "Root/AcroForm", and "/" alone yields the trailer itself.
        ++path;
    }
    if (*path != 0 && !wex_goto_path(ctx, path))
        return wex_kind_notfound;
    // Kinds describe the value, not the reference to it, so a reference is resolved before the
    // switch.
    if (wex_tok_type(ctx) == wex_t_ref)
        wex_deref(ctx, NULL);
    int len;
    switch (wex_tok_type(ctx))
    {
    case wex_t_integer:
        *num = (double)wex_tok_int64(ctx);
        return wex_kind_number;
    case wex_t_real:
        *num = wex_tok_real(ctx);
        return wex_kind_number;
    case wex_t_true:
    case wex_t_false:
        *num = wex_tok_type(ctx) == wex_t_true;
        return wex_kind_boolean;
    case wex_t_name:
        *num = wex_tok_length(ctx);
        if (text != NULL)
            *text = wex_tok_string(ctx);
        return wex_kind_name;
    case wex_t_stringv:
    {
        const char *t = wex_tok_textstring(ctx, &len);
        *num = len;
        if (text != NULL)
            *text = t;
        return wex_kind_string;
    }
    case wex_t_arr_open: return wex_kind_array;
    case wex_t_dict_open: return wex_kind_dict;
    // A null value also lands here and looks the same as a missing entry.
    default: return wex_kind_notfound;
    }
}

int wex_korb_page_uses_transparency(wex_korb *korb, int index)
{
    (void)index;
    pdc_error(korb->pdc, 1439, "transparency check of imported pages", NULL, NULL, NULL);
    return 0;
}
