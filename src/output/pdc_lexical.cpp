// Lexical output: text, formatted text, names, string literals, hexadecimal strings, file
// names and text strings. Nothing here adds white space between tokens.
#include "output/pdc_output_priv.h"

#include <string.h>

static const char hexdigits[] = "0123456789ABCDEF";

void pdc_puts(pdc_output *out, const char *text)
{
    pdc_write(out, text, strlen(text));
}

void pdc_putc(pdc_output *out, char c)
{
    pdc_write(out, &c, 1);
}

void pdc_vprintf(pdc_output *out, const char *fmt, va_list ap)
{
    // Numbers take their PDF form; a text beyond the bound raises 1909.
    char buf[PDC_PRINTF_MAX];
    int n = pdc_vsprintf(out->core, PDC_FMT_PDFNUM, buf, sizeof buf, fmt, ap);
    pdc_write(out, buf, (size_t)n);
}

void pdc_printf(pdc_output *out, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    pdc_vprintf(out, fmt, ap);
    va_end(ap);
}

void pdc_objref(pdc_output *out, const char *key, long objnum)
{
    pdc_printf(out, "%s %ld 0 R", key, objnum);
}

// Collects output bytes and writes them in pieces, so that long tokens cost few writes.
struct lex_sink
{
    pdc_output *out;
    size_t n;
    char buf[1024];

    void put(char c)
    {
        if (n == sizeof buf)
            flush();
        buf[n++] = c;
    }
    void flush()
    {
        pdc_write(out, buf, n);
        n = 0;
    }
};

void pdc_put_pdfname(pdc_output *out, const char *name, size_t len)
{
    if (len == 0)
        len = strlen(name);
    lex_sink sink{out, 0, {}};
    sink.put('/');
    for (size_t i = 0; i < len; i++)
    {
        pdc_byte c = (pdc_byte)name[i];
        if (c >= 0x21 && c <= 0x7E && strchr("()<>[]{}/%#", c) == nullptr)
        {
            sink.put((char)c);
        }
        else
        {
            sink.put('#');
            sink.put(hexdigits[c >> 4]);
            sink.put(hexdigits[c & 0x0F]);
        }
    }
    sink.flush();
}

void pdc_put_hexstring(pdc_output *out, const char *data, size_t len)
{
    lex_sink sink{out, 0, {}};
    sink.put('<');
    for (size_t i = 0; i < len; i++)
    {
        pdc_byte c = (pdc_byte)data[i];
        sink.put(hexdigits[c >> 4]);
        sink.put(hexdigits[c & 0x0F]);
    }
    sink.put('>');
    sink.flush();
}

// Strings of objects in the file are encrypted one by one; inside an object stream or
// inside stream data the enclosing stream is.
static pdc_membuf *string_crypt_buf(pdc_output *out)
{
    if (out->crypt == nullptr)
        return nullptr;
    int kind = pdc_channel_kind(out->top);
    if (kind != pdc_chan_plain && kind != pdc_chan_memstream)
        return nullptr;
    pdc_membuf *buf = pdc_channel_membuf(out, out->top);
    if (!buf->encrypt_streams || buf->encrypting || buf->cryptctx == nullptr)
        return nullptr;
    return buf;
}

void pdc_put_pdfstring(pdc_output *out, const char *data, size_t len)
{
    pdc_core *pdc = out->core;
    if (len == 0)
        len = strlen(data);
    if (pdc->compatibility <= 150)
    {
        if (len >= 65536)
        {
            pdc_error(pdc, 1934, "65535", nullptr, nullptr, nullptr);
            return;
        }
    }
    else if (out->pdfa >= 3 && out->pdfa <= 8 && len >= 32768)
    {
        pdc_error(pdc, 1934, "32767", nullptr, nullptr, nullptr);
        return;
    }

    const pdc_byte *p = reinterpret_cast<const pdc_byte *>(data);
    pdc_membuf *cb = string_crypt_buf(out);
    if (cb != nullptr)
    {
        pdc_check_crypt_buf(pdc, cb, pdc_add_size(pdc, len, 32, "pdc_put_pdfstring"));
        pdc_byte *q = cb->cryptbuf;
        q += pdc_encrypt_begin(cb->cryptctx, out->crypt, cb->objnum, cb->gen, q);
        q += pdc_encrypt_data(cb->cryptctx, len, p, q);
        q += pdc_encrypt_end(cb->cryptctx, q);
        p = cb->cryptbuf;
        len = (size_t)(q - cb->cryptbuf);
    }

    lex_sink sink{out, 0, {}};
    sink.put('(');
    for (size_t i = 0; i < len; i++)
    {
        pdc_byte c = p[i];
        switch (c)
        {
        case '\r':
            sink.put('\\');
            sink.put('r');
            break;
        case '\n':
            sink.put('\\');
            sink.put('n');
            break;
        case '(':
        case ')':
        case '\\':
            sink.put('\\');
            sink.put((char)c);
            break;
        default:
            sink.put((char)c);
            break;
        }
    }
    sink.put(')');
    sink.flush();
}

static bool is_separator(pdc_byte c)
{
    return c == '\\' || c == '/' || c == ':';
}

void pdc_put_pdffilename(pdc_output *out, const char *name, size_t len)
{
    pdc_core *pdc = out->core;
    if (len == 0)
        len = strlen(name);
    const pdc_byte *in = reinterpret_cast<const pdc_byte *>(name);
    pdc_byte *buf = static_cast<pdc_byte *>(
        pdc_malloc_tmp(pdc, pdc_add_size(pdc, len, 4, "pdc_put_pdffilename"), "pdc_put_pdffilename",
                       nullptr, nullptr));
    size_t n = 0;
    if (len >= 2 && in[0] == 0xFE && in[1] == 0xFF)
    {
        buf[n++] = 0xFE;
        buf[n++] = 0xFF;
        bool colon = false;
        for (size_t i = 2; i + 1 < len; i += 2)
            colon = colon || (in[i] == 0 && in[i + 1] == ':');
        bool slash = false;
        if (colon)
        {
            buf[n++] = 0;
            buf[n++] = '/';
        }
        for (size_t i = 2; i < len; i++)
        {
            pdc_byte c = in[i];
            if (in[i - 1] == 0 && (i & 1) && is_separator(c))
            {
                if (slash)
                {
                    n--; // drop the zero byte before it
                    continue;
                }
                buf[n++] = '/';
                slash = true;
                continue;
            }
            buf[n++] = c;
            if (i & 1)
                slash = false;
        }
    }
    else
    {
        bool slash = false;
        if (memchr(in, ':', len) != nullptr)
            buf[n++] = '/';
        for (size_t i = 0; i < len; i++)
        {
            pdc_byte c = in[i];
            if (is_separator(c))
            {
                if (slash)
                    continue;
                buf[n++] = '/';
                slash = true;
                continue;
            }
            buf[n++] = c;
            slash = false;
        }
    }
    pdc_put_pdfstring(out, reinterpret_cast<const char *>(buf), n);
    pdc_free_tmp(pdc, buf);
}

void pdc_put_winfilename(pdc_output *out, const char *name, size_t len)
{
    pdc_core *pdc = out->core;
    if (len == 0)
        len = strlen(name);
    const pdc_byte *in = reinterpret_cast<const pdc_byte *>(name);
    pdc_byte *buf = static_cast<pdc_byte *>(
        pdc_malloc_tmp(pdc, pdc_add_size(pdc, len, 4, "pdc_put_winfilename"), "pdc_put_winfilename",
                       nullptr, nullptr));
    size_t n = 0;
    if (len >= 2 && in[0] == 0xFE && in[1] == 0xFF)
    {
        // UTF-16BE with mark becomes UTF-16LE without it.
        for (size_t i = 2; i + 1 < len; i += 2)
        {
            pdc_byte hi = in[i], lo = in[i + 1];
            if (hi == 0 && lo == '/')
                lo = '\\';
            buf[n++] = lo;
            buf[n++] = hi;
        }
    }
    else
    {
        for (size_t i = 0; i < len; i++)
            buf[n++] = in[i] == '/' ? '\\' : in[i];
    }
    pdc_put_pdfstring(out, reinterpret_cast<const char *>(buf), n);
    pdc_free_tmp(pdc, buf);
}

// Code points that PDFDocEncoding holds at the same byte value.
static bool pdfdoc_same(pdc_uint32 u)
{
    return u == 0x09 || u == 0x0A || u == 0x0D || (u >= 0x20 && u <= 0x7E) ||
           (u >= 0xA1 && u <= 0xFF && u != 0xAD);
}

// Writes code points as a PDF text string: bytes when PDFDocEncoding holds them all,
// else UTF-16BE with byte-order mark.
static void put_codepoints(pdc_output *out, const pdc_uint32 *cp, size_t n)
{
    pdc_core *pdc = out->core;
    bool bytes = true;
    for (size_t i = 0; i < n && bytes; i++)
        bytes = pdfdoc_same(cp[i]);
    size_t size = bytes ? n + 1
                        : pdc_add_size(pdc, pdc_mul_size(pdc, n, 4, "pdc_put_textstring"), 3,
                                       "pdc_put_textstring");
    pdc_byte *buf =
        static_cast<pdc_byte *>(pdc_malloc_tmp(pdc, size, "pdc_put_textstring", nullptr, nullptr));
    size_t len = 0;
    if (bytes)
    {
        for (size_t i = 0; i < n; i++)
            buf[len++] = (pdc_byte)cp[i];
    }
    else
    {
        buf[len++] = 0xFE;
        buf[len++] = 0xFF;
        for (size_t i = 0; i < n; i++)
        {
            pdc_uint32 u = cp[i];
            if (u >= 0x10000)
            {
                u -= 0x10000;
                pdc_uint32 hi = 0xD800 + (u >> 10), lo = 0xDC00 + (u & 0x3FF);
                buf[len++] = (pdc_byte)(hi >> 8);
                buf[len++] = (pdc_byte)hi;
                buf[len++] = (pdc_byte)(lo >> 8);
                buf[len++] = (pdc_byte)lo;
            }
            else
            {
                buf[len++] = (pdc_byte)(u >> 8);
                buf[len++] = (pdc_byte)u;
            }
        }
    }
    buf[len] = 0; // an empty text is written (and encrypted) as the empty string
    pdc_put_pdfstring(out, reinterpret_cast<const char *>(buf), len);
    pdc_free_tmp(pdc, buf);
}

// Decodes UTF-8; a malformed sequence becomes U+FFFD. Returns the code point count.
static size_t decode_utf8(const pdc_byte *s, size_t len, pdc_uint32 *cp)
{
    size_t n = 0;
    size_t i = 0;
    while (i < len)
    {
        pdc_byte c = s[i];
        int extra;
        pdc_uint32 u, min;
        if (c < 0x80)
        {
            cp[n++] = c;
            i++;
            continue;
        }
        if ((c & 0xE0) == 0xC0)
            extra = 1, u = c & 0x1F, min = 0x80;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, u = c & 0x0F, min = 0x800;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, u = c & 0x07, min = 0x10000;
        else
        {
            cp[n++] = 0xFFFD;
            i++;
            continue;
        }
        size_t j = 1;
        for (; j <= (size_t)extra && i + j < len && (s[i + j] & 0xC0) == 0x80; j++)
            u = (u << 6) | (s[i + j] & 0x3F);
        if (j <= (size_t)extra || u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
        {
            cp[n++] = 0xFFFD;
            i += j;
            continue;
        }
        cp[n++] = u;
        i += j;
    }
    return n;
}

void pdc_put_utf8_textstring(pdc_output *out, const char *text, size_t len)
{
    pdc_core *pdc = out->core;
    if (len == 0)
        len = strlen(text);
    const pdc_byte *s = reinterpret_cast<const pdc_byte *>(text);
    if (len >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF)
    {
        s += 3;
        len -= 3;
    }
    pdc_uint32 *cp = static_cast<pdc_uint32 *>(pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, len + 1, sizeof(pdc_uint32), "pdc_put_utf8_textstring"),
        "pdc_put_utf8_textstring", nullptr, nullptr));
    size_t n = decode_utf8(s, len, cp);
    put_codepoints(out, cp, n);
    pdc_free_tmp(pdc, cp);
}

void pdc_put_host_textstring(pdc_output *out, const char *text)
{
    pdc_core *pdc = out->core;
    const pdc_byte *s = reinterpret_cast<const pdc_byte *>(text);
    size_t len = strlen(text);
    if (len >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF)
    {
        pdc_put_utf8_textstring(out, text + 3, 0);
        return;
    }
    if (len >= 2 && s[0] == 0xFE && s[1] == 0xFF)
    {
        // UTF-16BE with mark: up to the first zero code unit.
        size_t n = 2;
        while (!(s[n] == 0 && s[n + 1] == 0))
            n += 2;
        pdc_put_pdfstring(out, text, n);
        return;
    }
    // Host text is ISO 8859-1.
    pdc_uint32 *cp = static_cast<pdc_uint32 *>(pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, len + 1, sizeof(pdc_uint32), "pdc_put_host_textstring"),
        "pdc_put_host_textstring", nullptr, nullptr));
    for (size_t i = 0; i < len; i++)
        cp[i] = s[i];
    put_codepoints(out, cp, len);
    pdc_free_tmp(pdc, cp);
}
