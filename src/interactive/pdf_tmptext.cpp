// Texts the subsystem builds in temporary memory: XHTML of rich text and option lists.
#include "interactive/pdf_inter_priv.h"

#include <stdarg.h>
#include <string.h>

#include "core/pdc_print.h"

void pdf_tmptext_put(pdf_tmptext *t, const char *text, size_t n)
{
    if (t->len + n + 1 > t->cap)
    {
        size_t ncap = t->cap == 0 ? 256 : t->cap;
        while (ncap < t->len + n + 1)
            ncap = pdc_mul_size(t->pdc, ncap, 2, "pdf_tmptext_put");
        char *grown = static_cast<char *>(pdc_malloc_tmp(t->pdc, ncap, "pdf_tmptext_put", nullptr, nullptr));
        if (t->len > 0)
            memcpy(grown, t->data, t->len);
        if (t->data != nullptr)
            pdc_free_tmp(t->pdc, t->data);
        t->data = grown;
        t->cap = ncap;
    }
    memcpy(t->data + t->len, text, n);
    t->len += n;
    t->data[t->len] = 0;
}

void pdf_tmptext_puts(pdf_tmptext *t, const char *text)
{
    pdf_tmptext_put(t, text, strlen(text));
}

void pdf_tmptext_printf(pdf_tmptext *t, const char *fmt, ...)
{
    char tmp[512];
    va_list ap;
    va_start(ap, fmt);
    int n = pdc_vsnprintf(t->pdc, tmp, sizeof tmp, fmt, ap);
    va_end(ap);
    pdf_tmptext_put(t, tmp, n > 0 ? (size_t)n : 0);
}
