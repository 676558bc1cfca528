// Lexical output: text, formatted text, names, string literals, hexadecimal strings, file
// names and text strings. Nothing here adds white space between tokens.
#include "output/pdc_output_priv.h"

#include <limits.h>
#include <string.h>

#include "options/pdc_convert.h"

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

// The texts around a decimal that pdc_put_decimal and pdc_objref build in place; longer ones
// go through the format engine.
#define LEX_AFFIX_MAX 64

// head, a space when `space`, value in decimal and tail in one write; false, with nothing
// written, when an affix is too long for the buffer.
static bool put_affixed_decimal(pdc_output *out, const char *head, bool space, int64_t value,
                                const char *tail)
{
    size_t hlen = strlen(head);
    size_t tlen = strlen(tail);
    if (hlen > LEX_AFFIX_MAX || tlen > LEX_AFFIX_MAX)
        return false;
    char buf[2 * LEX_AFFIX_MAX + 25];
    memcpy(buf, head, hlen);
    if (space)
        buf[hlen++] = ' ';
    char *end = pdc_lltoa(buf + hlen, value, 0, ' ', 0, 0);
    memcpy(end, tail, tlen);
    pdc_write(out, buf, (size_t)(end + tlen - buf));
    return true;
}

void pdc_objref(pdc_output *out, const char *key, long objnum)
{
    if (!put_affixed_decimal(out, key, true, objnum, " 0 R"))
        pdc_printf(out, "%s %ld 0 R", key, objnum);
}

void pdc_put_decimal(pdc_output *out, const char *head, int64_t value, const char *tail)
{
    if (!put_affixed_decimal(out, head, false, value, tail))
        pdc_printf(out, "%s%lld%s", head, (long long)value, tail);
}

void pdc_put_operands(pdc_output *out, const double *v, int n, const char *op)
{
    char buf[8 * (PDC_FTOA_PDF_MAXLEN + 1) + 16];
    size_t oplen = strlen(op);
    if (n > 8 || oplen > 8)
    {
        pdc_error(out->core, 1909, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    char *end = buf;
    for (int i = 0; i < n; ++i)
    {
        end = pdc_ftoa_pdf(out->core, -1, end, v[i]);
        *end++ = ' ';
    }
    memcpy(end, op, oplen);
    end += oplen;
    *end++ = '\n';
    pdc_write(out, buf, (size_t)(end - buf));
}

void pdc_put_number(pdc_output *out, double v, int precision)
{
    char buf[PDC_FTOA_PDF_MAXLEN + 1];
    char *end = pdc_ftoa_pdf(out->core, precision, buf, v);
    pdc_write(out, buf, (size_t)(end - buf));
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
    // No escape makes a zero byte valid in a name: refuse it before anything is written.
    if (memchr(name, 0, len) != nullptr)
    {
        pdc_core *pdc = out->core;
        const size_t shown = len < PDC_ERR_MAXSTRLEN ? len : PDC_ERR_MAXSTRLEN;
        pdc_error(pdc, 1110, "name", pdc_strprint(pdc, name, (int)shown, 0, strform_readable),
                  nullptr, nullptr);
        return;
    }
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

bool pdc_literal_is_plain(pdc_output *out, size_t len)
{
    return len < 32768 && string_crypt_buf(out) == nullptr;
}

// The literal of exactly `len` bytes (0 is the empty string).
static void put_literal(pdc_output *out, const char *data, size_t len)
{
    pdc_core *pdc = out->core;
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

    // chunks of input whose escaped form fits the buffer: no bounds check per byte
    char buf[1024];
    size_t n = 0;
    buf[n++] = '(';
    for (size_t i = 0; i < len;)
    {
        size_t end = len - i > 500 ? i + 500 : len;
        for (; i < end; ++i)
        {
            pdc_byte c = p[i];
            char e = pdc_literal_escape(c);
            if (e != 0)
            {
                buf[n++] = '\\';
                buf[n++] = e;
            }
            else
                buf[n++] = (char)c;
        }
        if (i < len)
        {
            pdc_write(out, buf, n);
            n = 0;
        }
    }
    buf[n++] = ')';
    pdc_write(out, buf, n);
}

void pdc_put_pdfstring(pdc_output *out, const char *data, size_t len)
{
    put_literal(out, data, len != 0 ? len : strlen(data));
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
    put_literal(out, reinterpret_cast<const char *>(buf), n);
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
    put_literal(out, reinterpret_cast<const char *>(buf), n);
    pdc_free_tmp(pdc, buf);
}

// Writes a PDF text string made by the converter and frees it, also when writing raises.
static void put_converted(pdc_output *out, char *text, int len)
{
    pdc_core *pdc = out->core;
    char *volatile held = text;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // an empty text is written (and encrypted) as the empty string
        put_literal(out, text, (size_t)(len > 0 ? len : 0));
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, held);
        pdc_rethrow(pdc);
        return;
    }
    pdc_free(pdc, text);
}

void pdc_put_utf8_textstring(pdc_output *out, const char *text, size_t len)
{
    pdc_core *pdc = out->core;
    if (len == 0)
        len = strlen(text);
    // the length first: a text of one or two bytes has no room for the mark
    if (len >= 3 && pdc_is_utf8_bom(text))
    {
        text += 3;
        len -= 3;
    }
    if (len == 0)
    {
        put_literal(out, "", 0);
        return;
    }
    if (len > (size_t)INT_MAX)
    {
        pdc_error(pdc, 1934, "2147483647", nullptr, nullptr, nullptr);
        return;
    }
    // PDFDocEncoding when it holds every character, else UTF-16BE with mark.
    int convlen = 0;
    char *conv = pdc_make_pdftext(pdc, pdc_tf_utf8, 0, nullptr, text, (int)len, &convlen);
    put_converted(out, conv, convlen);
}

void pdc_put_host_textstring(pdc_output *out, const char *text)
{
    // A C text ends at its first zero byte, also when it begins like UTF-16.
    size_t n = strlen(text);
    if (n > (size_t)INT_MAX)
    {
        pdc_error(out->core, 1934, "2147483647", nullptr, nullptr, nullptr);
        return;
    }
    int len = 0;
    char *conv = n != 0 ? pdc_to_pdftextstring(out->core, text, (int)n, &len) : nullptr;
    if (conv == nullptr)
    {
        put_literal(out, "", 0);
        return;
    }
    put_converted(out, conv, len);
}
