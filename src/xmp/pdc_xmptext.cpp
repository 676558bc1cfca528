// Growable texts and lists of the XMP records, and XML escaping of values.
#include "xmp/pdc_xmp_priv.h"

#include <string.h>

// Keeps growable, zero-terminated texts and lists in memory from the pdc_core allocator, and
// replaces bytes that XML reserves by references. The text helpers add bytes through
// xmp_text_append, which grows the block when needed, so a zeroed xmp_text is a valid empty start.
// Both escaping routines ask pdc_xmp_escape_char about each byte: pdc_xmp_write_escaped appends
// the result to a text, while pdc_xmp_escape_value measures first and then swaps in a new block.
// Appended data must not point into the same text, since growing can move its block.
void xmp_text_append(pdc_core *pdc, xmp_text *t, const char *data, size_t len)
{
    // The extra 1 is for the closing zero, so even an empty append to a fresh text allocates a
    // block and leaves a valid empty string.
    size_t need =
        pdc_add_size(pdc, t->len, pdc_add_size(pdc, len, 1, "xmp_text_append"), "xmp_text_append");
    if (need > t->cap)
    {
        size_t cap = t->cap < 64 ? 64 : t->cap;
        // With len 60 and 10 more bytes, need is 71 and cap doubles from 64 to 128.
        while (cap < need)
            cap = pdc_mul_size(pdc, cap, 2, "xmp_text_append");
        t->s = static_cast<char *>(pdc_realloc(pdc, t->s, cap, "xmp_text_append"));
        t->cap = cap;
    }
    if (len > 0)
        memcpy(t->s + t->len, data, len);
    t->len += len;
    t->s[t->len] = 0;
}

void xmp_text_puts(pdc_core *pdc, xmp_text *t, const char *s)
{
    xmp_text_append(pdc, t, s, strlen(s));
}

void xmp_text_putc(pdc_core *pdc, xmp_text *t, char c)
{
    xmp_text_append(pdc, t, &c, 1);
}

void xmp_text_clear(xmp_text *t)
{
    // The block and cap stay, so the text can be refilled without a new allocation.
    t->len = 0;
    if (t->s != nullptr)
        t->s[0] = 0;
}

void xmp_text_free(pdc_core *pdc, xmp_text *t)
{
    if (t->s != nullptr)
        pdc_free(pdc, t->s);
    t->s = nullptr;
    t->len = 0;
    t->cap = 0;
}

char *xmp_strndup(pdc_core *pdc, const char *s, size_t n, const char *caller)
{
    if (s == nullptr)
        return nullptr;
    char *d = static_cast<char *>(pdc_malloc(pdc, pdc_add_size(pdc, n, 1, caller), caller));
    // Copies exactly n bytes without stopping at a zero, so s must have n readable bytes.
    memcpy(d, s, n);
    d[n] = 0;
    return d;
}

char *xmp_strdup(pdc_core *pdc, const char *s, const char *caller)
{
    return s == nullptr ? nullptr : xmp_strndup(pdc, s, strlen(s), caller);
}

void xmp_list_reserve(pdc_core *pdc, void **items, int count, int *cap, size_t itemsize,
                      int initcap, const char *caller)
{
    if (*items == nullptr)
    {
        int n = initcap < 2 ? 2 : initcap;
        *items = pdc_calloc(pdc, pdc_mul_size(pdc, (size_t)n, itemsize, caller), caller);
        *cap = n;
        return;
    }
    // Grows one slot early: a list with cap 64 doubles when count is 63.
    if (count + 1 < *cap)
        return;
    // Tested before the doubling below, which would otherwise overflow int.
    if (*cap > INT32_MAX / 2)
        pdc_error(pdc, 1000, caller, pdc_errprintf(pdc, "%d", *cap), nullptr, nullptr);
    int n = *cap * 2;
    *items = pdc_realloc(pdc, *items, pdc_mul_size(pdc, (size_t)n, itemsize, caller), caller);
    *cap = n;
}

// ---- escaping ----------------------------------------------------------------------------------

namespace
{

struct entity
{
    const char *text;
    int c;
};

constexpr entity pdc_escentities_keylist[] = {
    {"&amp;", 0x26}, {"&apos;", 0x27}, {"&gt;", 0x3E}, {"&lt;", 0x3C}, {"&quot;", 0x22},
};

} // namespace

const char *pdc_xmp_escape_char(int c, char buf[8], pdc_bool linebreaks, pdc_bool check)
{
    c &= 0xFF;
    // All escaped characters lie below 64, so letters and the bytes of multibyte UTF-8 sequences
    // leave here; nullptr means the byte stays as it is.
    if (c >= 64)
        return nullptr;
    for (const entity &e : pdc_escentities_keylist)
        if (e.c == c)
            return e.text;
    if (c >= 32 || c == '\t')
        return nullptr;
    if (c == '\n' || c == '\r')
    {
        if (!linebreaks)
            return nullptr;
        return c == '\n' ? "&#x0A;" : "&#x0D;";
    }
    if (check)
        return "&#xFFFD;";
    if (c == '\f')
        return nullptr;
    // Six characters and the zero fit in buf, for example 0x01 gives &#x01;. The result lasts only
    // until buf is written again.
    snprintf(buf, 8, "&#x%02X;", c);
    return buf;
}

void pdc_xmp_write_escaped(pdc_core *pdc, xmp_text *t, const char *text, size_t len,
                           pdc_bool linebreaks)
{
    size_t start = 0;
    char buf[8];
    for (size_t i = 0; i < len; ++i)
    {
        const char *esc = pdc_xmp_escape_char((unsigned char)text[i], buf, linebreaks, pdc_false);
        if (esc == nullptr)
            continue;
        // Flushes the unescaped run before the reference: a&b is appended as a, &amp; and b.
        xmp_text_append(pdc, t, text + start, i - start);
        xmp_text_puts(pdc, t, esc);
        start = i + 1;
    }
    xmp_text_append(pdc, t, text + start, len - start);
}

// Escapes every byte with the check for forbidden characters; the text is replaced by a
// new block. Returns whether anything changed. Raises 1000 (the text is then unchanged).
pdc_bool pdc_xmp_escape_value(pdc_core *pdc, char **text, pdc_bool linebreaks)
{
    if (text == nullptr || *text == nullptr)
        return pdc_false;
    const char *src = *text;
    size_t len = strlen(src);
    size_t outlen = 0;
    char buf[8];
    for (size_t i = 0; i < len; ++i)
    {
        const char *esc = pdc_xmp_escape_char((unsigned char)src[i], buf, linebreaks, pdc_true);
        outlen =
            pdc_add_size(pdc, outlen, esc != nullptr ? strlen(esc) : 1, "pdc_xmp_escape_value");
    }
    // Every replacement is longer than one byte, so equal lengths prove that nothing was escaped.
    if (outlen == len)
        return pdc_false;
    char *out = static_cast<char *>(pdc_malloc(
        pdc, pdc_add_size(pdc, outlen, 1, "pdc_xmp_escape_value"), "pdc_xmp_escape_value"));
    char *d = out;
    for (size_t i = 0; i < len; ++i)
    {
        const char *esc = pdc_xmp_escape_char((unsigned char)src[i], buf, linebreaks, pdc_true);
        if (esc == nullptr)
            *d++ = src[i];
        else
        {
            size_t n = strlen(esc);
            memcpy(d, esc, n);
            d += n;
        }
    }
    *d = 0;
    // The old block is released only once the new one is complete, so *text must be a block that
    // pdc_free accepts.
    pdc_free(pdc, *text);
    *text = out;
    return pdc_true;
}
