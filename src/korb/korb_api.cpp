// The object query behind the import subsystem and the API: the binding of a query context
// to an open wex document, the kinds of values the import reads through it, and the
// PDF_korb_get_number, PDF_korb_get_string and PDF_korb_get_stream entries.
#include "korb/korb_priv.h"

#include <string.h>

#include "api/pdf_api.h"
#include "core/pdc_core_priv.h"
#include "pdfimport/pdf_wex.h"
#include "pdfimport/wex_korb.h"
#include "vellox.h"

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

// ---- API ---------------------------------------------------------------------------------------

namespace
{

// The query context of a document handle (1118 for a bad one, 4520 for a document opened
// without its password, whose context answers only the document's properties).
wex_korb *korb_of(PDF *p, int doc)
{
    pdf_wex *d = pdf_wexdoc_of(p, doc);
    if (d->korb == NULL)
    {
        pdc_error(p->pdc, 4520, "objects", NULL, NULL, NULL);
        return NULL;
    }
    return d->korb;
}

// The version key a path names ("major", "minor", "revision", "version"), or null; a path
// "%s" is classified by its first argument.
const char *version_key(const char *path, va_list ap)
{
    const char *key = path;
    if (strcmp(path, "%s") == 0)
    {
        va_list copy;
        va_copy(copy, ap);
        key = va_arg(copy, const char *);
        va_end(copy);
        if (key == NULL)
            return NULL;
    }
    static const char *const keys[] = {"major", "minor", "revision", "version"};
    for (const char *k : keys)
        if (strcmp(key, k) == 0)
            return k;
    return NULL;
}

} // namespace

double pdf__korb_get_number(PDF *p, int doc, const char *path, va_list ap)
{
    const char *vk = version_key(path, ap);
    if (vk != NULL && vk[0] != 'v')
        return vk[1] == 'a' ? PDF_MAJORVERSION : vk[1] == 'i' ? PDF_MINORVERSION : PDF_REVISION;
    return korb_vgetnum(korb_of(p, doc), path, ap);
}

const char *pdf__korb_get_string(PDF *p, int doc, const char *path, va_list ap)
{
    const char *vk = version_key(path, ap);
    if (vk != NULL && vk[0] == 'v')
        return PDF_VERSIONSTRING;
    return korb_vgetstr(korb_of(p, doc), path, ap);
}

const char *pdf__korb_get_stream(PDF *p, int doc, int *len, const char *optlist, const char *path,
                                 va_list ap)
{
    const pdc_byte *b = korb_vgetstream(korb_of(p, doc), len, optlist, path, ap);
    return b != NULL ? (const char *)b : "";
}

extern "C" double PDF_korb_get_number(PDF *p, int doc, const char *path, ...)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_korb_get_number, "(p_%p, %d, \"%T\")\n", (void *)p, doc,
                       path != NULL ? path : "", 0))
        return pdf_refused_double(pdf_fn_PDF_korb_get_number);
    va_list ap;
    va_start(ap, path);
    double v = pdf__korb_get_number(p, pdf_handle_arg(p, doc), path != NULL ? path : "", ap);
    va_end(ap);
    return pdf_exit_double_api(p, pdf_fn_PDF_korb_get_number, v);
}

extern "C" const char *PDF_korb_get_string(PDF *p, int doc, const char *path, ...)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_korb_get_string, "(p_%p, %d, \"%T\")\n", (void *)p, doc,
                       path != NULL ? path : "", 0))
        return "";
    va_list ap;
    va_start(ap, path);
    const char *s = pdf__korb_get_string(p, pdf_handle_arg(p, doc), path != NULL ? path : "", ap);
    va_end(ap);
    return pdf_exit_string_api(p, pdf_fn_PDF_korb_get_string, s);
}

extern "C" const char *PDF_korb_get_stream(PDF *p, int doc, int *len, const char *optlist,
                                           const char *path, ...)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_korb_get_stream, "(p_%p, %d, &len_%p, \"%T\", \"%T\")\n",
                       (void *)p, doc, (void *)len, optlist != NULL ? optlist : "", 0,
                       path != NULL ? path : "", 0))
        return "";
    if (len == NULL)
    {
        pdf_raise_null_parameter(p, "PDF_korb_get_stream", "len");
        return "";
    }
    va_list ap;
    va_start(ap, path);
    const char *s = pdf__korb_get_stream(p, pdf_handle_arg(p, doc), len, optlist,
                                         path != NULL ? path : "", ap);
    va_end(ap);
    pdc_logg_exit_api(p->pdc, pdc_true, "[\"%T\", len=%d]\n", s, *len, *len);
    return s;
}
