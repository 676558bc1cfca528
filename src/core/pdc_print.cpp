// The core's formatted-output engine and its number writers. PDF numbers are built from
// our own digits; only messages and logs go through the C library, in the C locale.
#include "core/pdc_print.h"

#include <limits.h>
#include <locale.h>
#include <math.h>
#include <string.h>

#include "core/pdc_core.h"

static const char digits[] = "0123456789ABCDEF";
static const char lower_digits[] = "0123456789abcdef";

static constexpr double pdc_pow10[] = {1e0, 1e1, 1e2, 1e3,  1e4,  1e5, 1e6,
                                       1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
static constexpr int PDC_MAX_PRECISION = 12;
static_assert(sizeof pdc_pow10 / sizeof pdc_pow10[0] == PDC_MAX_PRECISION + 1);

// ---- integers ------------------------------------------------------------------------------

// "00" to "99": two digits a division
static const char digit_pairs[] = "00010203040506070809101112131415161718192021222324252627282930"
                                  "31323334353637383940414243444546474849505152535455565758596061"
                                  "62636465666768697071727374757677787980818283848586878889909192"
                                  "93949596979899";
static_assert(sizeof digit_pairs == 201);

// Exactly `count` decimal digits of `value`, leading zeros included, before `end`.
static inline void put_digits_before(char *end, uint64_t value, int count)
{
    for (; count >= 2; count -= 2)
    {
        uint64_t q = value / 100;
        end -= 2;
        memcpy(end, digit_pairs + 2 * (value - q * 100), 2);
        value = q;
    }
    if (count > 0)
        *--end = (char)('0' + value % 10);
}

// The decimal digits of `value` (at least one); returns the position after them.
static inline char *write_decimal(char *buf, uint64_t value)
{
    // a 64-bit value has at most 20 digits; the power wraps only once that is counted
    int n = 1;
    for (uint64_t power = 10; n < 20 && value >= power; power *= 10)
        ++n;
    put_digits_before(buf + n, value, n);
    return buf + n;
}

// The digits of `value` (at least one) in `base`; returns the position after them.
static char *write_unsigned(char *buf, uint64_t value, int base, const char *table)
{
    if (base == 10 || base < 2 || base > 16)
        return write_decimal(buf, value);
    char tmp[64];
    char *p = tmp + sizeof tmp;
    do
    {
        *--p = table[value % (unsigned)base];
        value /= (unsigned)base;
    } while (value != 0);
    size_t n = (size_t)(tmp + sizeof tmp - p);
    memcpy(buf, p, n);
    return buf + n;
}

static char *fill(char *buf, char c, int n)
{
    if (n <= 0)
        return buf;
    memset(buf, c, (size_t)n);
    return buf + n;
}

// Widens the `len` characters at `buf` to `width`: pad characters before them, or after
// them when `left`.
static char *pad_field(char *buf, size_t len, int width, char pad, int left)
{
    if (width <= 0 || (size_t)width <= len)
        return buf + len;
    int npad = width - (int)len;
    if (left)
        return fill(buf + len, pad, npad);
    memmove(buf + npad, buf, len);
    memset(buf, pad, (size_t)npad);
    return buf + width;
}

// Does not raise.
char *pdc_u64toa(char *buf, uint64_t value, int width, char pad, int base)
{
    if (value == 0)
    {
        if (width < 0)
            return buf;
        return width == 0 ? fill(buf, '0', 1) : fill(buf, '0', width);
    }
    char *end = write_unsigned(buf, value, base, digits);
    return pad_field(buf, (size_t)(end - buf), width, pad, 0);
}

// Does not raise.
char *pdc_ulltoa(char *buf, uint64_t value, int width, char pad, int base, int left)
{
    char *end = write_unsigned(buf, value, base, digits);
    return pad_field(buf, (size_t)(end - buf), width, pad, left);
}

// Does not raise. The sign counts in the width; right-aligned pads come before the sign.
char *pdc_lltoa(char *buf, int64_t value, int width, char pad, int left, int plus)
{
    char *p = buf;
    // Negating in unsigned arithmetic keeps the most negative value whole.
    uint64_t magnitude = value < 0 ? 0 - (uint64_t)value : (uint64_t)value;
    if (value < 0)
        *p++ = '-';
    else if (plus)
        *p++ = '+';
    char *end = write_unsigned(p, magnitude, 10, digits);
    return pad_field(buf, (size_t)(end - buf), width, pad, left);
}

// ---- floating point through the C library ------------------------------------------------------

// The C locale for the C library's conversions: a client's setlocale must not change
// the decimal point of what we write. Null when the C library cannot give it.
static locale_t c_locale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return loc;
}

// Writes `value` with `format` into `buf` of `size` bytes (terminated when size > 0) and
// returns the length the whole text needs. Does not raise.
static size_t ftoa_c(pdc_core *pdc, const char *format, char *buf, size_t size, double value)
{
    if (isnan(value))
        format = "nan";
    else if (isinf(value))
        format = value > 0 ? "inf" : "-inf";
    else if (pdc->ptfrun || pdc->roundfloat)
    {
        // Reproducible output: plain "%f" gets twelve significant digits, "%.Nf" is rounded
        // half away from zero before the C library rounds it its own way.
        if (strcmp(format, "%f") == 0)
            format = "%.12g";
        else if (strlen(format) == 4 && format[1] == '.' && format[2] >= '0' && format[2] <= '9' &&
                 format[3] == 'f')
        {
            double scale = pdc_pow10[format[2] - '0'];
            double mag = fabs(value) * scale;
            // Beyond 2^52 every double is an integer already.
            if (mag < 4503599627370496.0)
            {
                mag = floor(mag + 0.5) / scale;
                value = value < 0 ? -mag : mag;
            }
        }
    }

    locale_t loc = c_locale();
    locale_t prev = loc != (locale_t)0 ? uselocale(loc) : (locale_t)0;
    int n = snprintf(buf, size, format, value);
    if (loc != (locale_t)0)
        uselocale(prev);
    if (n < 0)
    {
        if (size > 0)
            buf[0] = 0;
        return 0;
    }
    if ((size_t)n < size)
    {
        if (n == 2 && buf[0] == '-' && buf[1] == '0')
        {
            buf[0] = '0';
            buf[1] = 0;
            n = 1;
        }
        // Only if the C locale could not be had: a decimal comma becomes a point.
        for (char *c = buf; (c = strchr(c, ',')) != nullptr;)
            *c = '.';
    }
    return (size_t)n;
}

// The text of ftoa_c: in `local` when it fits, else in temporary memory that the caller
// frees with pdc_free_tmp when the result differs from `local`. Raises 1000.
static const char *ftoa_text(pdc_core *pdc, const char *format, double value, char *local,
                             size_t localsize, size_t *len)
{
    *len = ftoa_c(pdc, format, local, localsize, value);
    if (*len < localsize)
        return local;
    size_t size = pdc_add_size(pdc, *len, 1, "pdc_ftoa");
    char *big = static_cast<char *>(pdc_malloc_tmp(pdc, size, "pdc_ftoa", nullptr, nullptr));
    *len = ftoa_c(pdc, format, big, size, value);
    return big;
}

// Returns the position after the text. Raises 1909 when the text needs more than `size`
// bytes (then nothing is written), 1000.
char *pdc_ftoa(pdc_core *pdc, const char *format, char *buf, size_t size, double value)
{
    char local[512];
    size_t len;
    const char *text = ftoa_text(pdc, format, value, local, sizeof local, &len);
    if (len > size)
        pdc_error(pdc, 1909, nullptr, nullptr, nullptr, nullptr);
    else if (len > 0)
        memcpy(buf, text, len);
    if (text != local)
        pdc_free_tmp(pdc, const_cast<char *>(text));
    return len > size ? buf : buf + len;
}

// ---- PDF numbers
// ---------------------------------------------------------------------------------

// Raises 1905; after a raise that returns nothing is written.
__attribute__((noinline)) static char *ftoa_pdf_real(pdc_core *pdc, int precision, char *buf,
                                                     double value);

char *pdc_ftoa_pdf(pdc_core *pdc, int precision, char *buf, double value)
{
    // whole numbers of the 32-bit range (text moves, line widths, sizes) come out as the
    // general way writes them, without its checks and rounding
    if (value >= -PDC_FTOA_PDF_MAXVAL && value <= PDC_FTOA_PDF_MAXVAL && precision <= PDC_MAX_PRECISION)
    {
        long whole = (long)value;
        if ((double)whole == value)
        {
            if (whole < 0)
            {
                *buf++ = '-';
                whole = -whole;
            }
            if (whole < 100)
            {
                // one or two digits without a loop
                if (whole >= 10)
                    *buf++ = (char)('0' + whole / 10);
                *buf++ = (char)('0' + whole % 10);
                return buf;
            }
            return write_decimal(buf, (uint64_t)whole);
        }
    }
    return ftoa_pdf_real(pdc, precision, buf, value);
}

// A number no reader takes, written as the nearest one it takes (0 for one that is no
// number): the values a setter could refuse are refused there, so what arrives here was
// made by a combination (a spacing divided by a small font scale, a position through a
// matrix), and the document goes on with a warning. Content drawn from SVG, whose sums may
// leave the range by design, is clamped without one. Does not raise.
static char *write_clamped(pdc_core *pdc, char *buf, double value)
{
    if (pdc->clampreals <= 0)
    {
        if (isnan(value))
            pdc_warning(pdc, 1907, nullptr, nullptr, nullptr, nullptr);
        else
            pdc_warning(pdc, 1906, pdc_errprintf(pdc, "%f", value), nullptr, nullptr, nullptr);
    }
    if (isnan(value))
    {
        *buf = '0';
        return buf + 1;
    }
    if (value < 0)
        *buf++ = '-';
    return write_unsigned(buf, 2147483647u, 10, digits);
}

// The other numbers of pdc_ftoa_pdf, apart so that whole numbers pay for none of this.
__attribute__((noinline)) static char *ftoa_pdf_real(pdc_core *pdc, int precision, char *buf,
                                                     double value)
{
    // false for a NaN too
    if (!(fabs(value) <= PDC_FTOA_PDF_MAXVAL))
        return write_clamped(pdc, buf, value);

    double mag = fabs(value);
    if (mag < (pdc->compatibility < 150 ? 1.5e-5 : 1e-6))
    {
        *buf = '0';
        return buf + 1;
    }
    char *dest = buf;
    if (value < 0)
        *dest++ = '-';

    // Old readers keep reals in 16-bit fixed point: large values go out as integers.
    if (pdc->compatibility < 150 && mag >= 32767.0)
        return write_unsigned(dest, (uint64_t)(mag + 0.5), 10, digits);

    if (precision < 0)
        precision = pdc->floatdigits;
    if (precision > PDC_MAX_PRECISION)
    {
        pdc_error(pdc, 1905, pdc_errprintf(pdc, "%d", precision),
                  pdc_errprintf(pdc, "%d", PDC_MAX_PRECISION), nullptr, nullptr);
        return buf;
    }
    if (precision < 0)
        precision = 0;

    // whole numbers (text moves, line widths, sizes) have no places to compute
    if (mag == (double)(uint64_t)mag)
        return write_unsigned(dest, (uint64_t)mag, 10, digits);

    // Anything not above the last place's unit stays visible as that unit.
    if (precision > 0 && mag <= 1.0 / pdc_pow10[precision])
    {
        *dest++ = '0';
        *dest++ = '.';
        dest = fill(dest, '0', precision - 1);
        *dest++ = '1';
        return dest;
    }

    // Large magnitudes give up decimal places so that only the relevant digits remain.
    int places = precision;
    int e = (pdc->relevantdigits > precision ? pdc->relevantdigits : precision) - precision;
    while (places > 0 && e <= PDC_MAX_PRECISION && mag >= pdc_pow10[e])
    {
        --places;
        ++e;
    }

    uint64_t ip = (uint64_t)mag;
    uint64_t unit = (uint64_t)pdc_pow10[places];
    uint64_t frac = (uint64_t)((mag - (double)ip) * pdc_pow10[places] + 0.5);
    if (frac >= unit)
        return write_unsigned(dest, ip + 1, 10, digits);
    if (ip == 0 && frac == 0)
    {
        // Overwrites a "-": negative zero is never written.
        *buf = '0';
        return buf + 1;
    }
    dest = write_decimal(dest, ip);
    if (frac != 0)
    {
        // The places cut after the last non-zero digit, written from the last one back.
        int keep = places;
        while (frac % 10 == 0)
        {
            frac /= 10;
            --keep;
        }
        *dest++ = '.';
        dest += keep;
        put_digits_before(dest, frac, keep);
    }
    return dest;
}

// ---- conversions
// ---------------------------------------------------------------------------------

enum pdc_conv_kind
{
    conv_unknown,
    conv_int,
    conv_uint,
    conv_hex,
    conv_char,
    conv_percent,
    conv_float,
    conv_string,
    conv_atext,
    conv_ltext,
    conv_pointer
};

enum pdc_conv_length
{
    len_int,
    len_long,
    len_llong,
    len_size
};

// One conversion as written in the format.
struct pdc_conv_spec
{
    bool minus, plus, blank, hash, zero;
    bool width_star;
    int width; // -1 = none
    bool prec_star;
    int prec; // -1 = none
    pdc_conv_length length;
    char conv;          // the conversion character, 0 when the format ended before it
    pdc_conv_kind kind; // conv_unknown for anything the engine does not know
    size_t len;         // characters from the "%" through the conversion character
};

// The conversion characters and their kinds, in step.
static const char conv_chars[] = "duxXcfgsaTp%";
static const pdc_conv_kind conv_kinds[] = {conv_int,   conv_uint,  conv_hex,     conv_hex,
                                           conv_char,  conv_float, conv_float,   conv_string,
                                           conv_atext, conv_ltext, conv_pointer, conv_percent};
static_assert(sizeof conv_kinds / sizeof conv_kinds[0] == sizeof conv_chars - 1);

static int read_number(const char **pp)
{
    const char *p = *pp;
    int n = 0;
    while (*p >= '0' && *p <= '9')
    {
        int d = *p++ - '0';
        n = n > (INT_MAX - d) / 10 ? INT_MAX : n * 10 + d;
    }
    *pp = p;
    return n;
}

// Reads the conversion that starts at the "%" of `conversion`. Does not raise.
static void parse_conversion(const char *conversion, pdc_conv_spec *s)
{
    const char *p = conversion + 1;
    *s = pdc_conv_spec{};
    s->width = -1;
    s->prec = -1;

    for (;; ++p)
    {
        if (*p == '-')
            s->minus = true;
        else if (*p == '+')
            s->plus = true;
        else if (*p == ' ')
            s->blank = true;
        else if (*p == '#')
            s->hash = true;
        else if (*p == '0')
            s->zero = true;
        else
            break;
    }
    if (*p == '*')
    {
        s->width_star = true;
        ++p;
    }
    else if (*p >= '1' && *p <= '9')
        s->width = read_number(&p);
    if (*p == '.')
    {
        ++p;
        if (*p == '*')
        {
            s->prec_star = true;
            ++p;
        }
        else if (*p >= '0' && *p <= '9')
            s->prec = read_number(&p);
    }

    s->length = len_int;
    const char *allowed = conv_chars;
    if (*p == 'l' && p[1] == 'l')
    {
        s->length = len_llong;
        p += 2;
        allowed = "duxX";
    }
    else if (*p == 'l')
    {
        s->length = len_long;
        ++p;
        allowed = "duxX";
    }
    else if (*p == 'z')
    {
        s->length = len_size;
        ++p;
        allowed = "uxX";
    }
    s->conv = *p;
    s->len = (size_t)(p - conversion) + (*p != 0);
    if (*p == 0 || strchr(allowed, *p) == nullptr)
    {
        s->kind = conv_unknown;
        return;
    }
    s->kind = conv_kinds[strchr(conv_chars, *p) - conv_chars];
}

// Raises 1908 with a printable copy of the conversion: at most 8 characters, ending
// before a blank, other than letters, digits and punctuation as "\ooo".
static void raise_unknown(pdc_core *pdc, const char *conversion)
{
    char text[8 * 4 + 1];
    char *t = text;
    for (int i = 0; i < 8 && conversion[i] != 0 && conversion[i] != ' '; ++i)
    {
        unsigned char c = (unsigned char)conversion[i];
        bool plain = c > 32 && c < 127;
        if (plain)
            *t++ = (char)c;
        else
        {
            *t++ = '\\';
            if (c >= 64)
                *t++ = (char)('0' + (c >> 6));
            if (c >= 8)
                *t++ = (char)('0' + ((c >> 3) & 7));
            *t++ = (char)('0' + (c & 7));
        }
    }
    *t = 0;
    pdc_error(pdc, 1908, text, nullptr, nullptr, nullptr);
}

// Returns the length of a known conversion; raises 1908 (0 when the raise returns).
size_t pdc_check_printf_format(pdc_core *pdc, const char *conversion)
{
    pdc_conv_spec s;
    parse_conversion(conversion, &s);
    if (s.kind != conv_unknown)
        return s.len;
    raise_unknown(pdc, conversion);
    return 0;
}

// ---- output target
// -------------------------------------------------------------------------------

struct pdc_fmt_out
{
    pdc_core *pdc;
    FILE *fp; // file target, else the buffer
    char *buf;
    size_t size; // bytes of buf, the terminator included
    size_t pos;  // characters written to buf
    int mode;
    size_t count; // characters produced
    size_t staged;
    char stage[1024]; // collects file output
};

static void flush_stage(pdc_fmt_out *o)
{
    if (o->fp != nullptr && o->staged > 0)
    {
        fwrite(o->stage, 1, o->staged, o->fp);
        o->staged = 0;
    }
}

// Writes `len` characters of `text`, or `len` times `c` when text is null, to the target
// under its bound. Raises 1909 in PDC_FMT_RAISE (the piece is then not written).
static void pdc_write_fmtbuf(pdc_fmt_out *o, const char *text, char c, size_t len)
{
    if (len == 0)
        return;
    o->count += len;
    if (o->fp != nullptr)
    {
        while (len > 0)
        {
            if (text != nullptr && o->staged == 0 && len >= sizeof o->stage)
            {
                fwrite(text, 1, len, o->fp);
                return;
            }
            if (o->staged == sizeof o->stage)
                flush_stage(o);
            size_t k = sizeof o->stage - o->staged;
            if (k > len)
                k = len;
            if (text != nullptr)
            {
                memcpy(o->stage + o->staged, text, k);
                text += k;
            }
            else
                memset(o->stage + o->staged, c, k);
            o->staged += k;
            len -= k;
        }
        return;
    }

    size_t room = o->size > 0 ? o->size - 1 - o->pos : 0;
    if (len > room)
    {
        if (o->mode != PDC_FMT_CUT)
        {
            pdc_error(o->pdc, 1909, nullptr, nullptr, nullptr, nullptr);
            return;
        }
        len = room;
    }
    if (len == 0)
        return;
    if (text != nullptr)
        memcpy(o->buf + o->pos, text, len);
    else
        memset(o->buf + o->pos, c, len);
    o->pos += len;
}

// A text in its field: pad characters before it, or blanks after it when left-aligned.
static void write_field(pdc_fmt_out *o, const char *text, size_t len, int width, char pad,
                        bool left)
{
    size_t npad = width > 0 && (size_t)width > len ? (size_t)width - len : 0;
    if (!left)
        pdc_write_fmtbuf(o, nullptr, pad, npad);
    pdc_write_fmtbuf(o, text, 0, len);
    if (left)
        pdc_write_fmtbuf(o, nullptr, ' ', npad);
}

// The conversion as C reads it, for the C library's floating-point output.
static void make_subformat(char *sub, const pdc_conv_spec *s, int width, bool left, int prec)
{
    char *p = sub;
    *p++ = '%';
    if (left)
        *p++ = '-';
    if (s->plus)
        *p++ = '+';
    if (s->blank)
        *p++ = ' ';
    if (s->hash)
        *p++ = '#';
    if (s->zero)
        *p++ = '0';
    if (width > 0)
        p = write_unsigned(p, (uint64_t)width, 10, digits);
    if (prec >= 0)
    {
        *p++ = '.';
        p = write_unsigned(p, (uint64_t)prec, 10, digits);
    }
    *p++ = s->conv;
    *p = 0;
}

// ---- the engine
// ----------------------------------------------------------------------------------

int pdc_vxprintf(pdc_core *pdc, int flags, int mode, char *buf, size_t size, FILE *fp,
                 const char *fmt, va_list args)
{
    pdc_fmt_out o;
    o.pdc = pdc;
    o.fp = fp;
    o.buf = buf;
    o.size = buf != nullptr ? size : 0;
    o.pos = 0;
    o.mode = mode;
    o.count = 0;
    o.staged = 0;
    if (fp == nullptr)
    {
        if (buf == nullptr)
            o.mode = PDC_FMT_CUT; // counting only
        else if (mode != PDC_FMT_CUT)
            o.mode = PDC_FMT_RAISE; // a buffer always has its bound
    }

    va_list ap;
    va_copy(ap, args);
    const char *f = fmt;
    while (*f != 0)
    {
        const char *lit = f;
        while (*f != 0 && *f != '%')
            ++f;
        pdc_write_fmtbuf(&o, lit, 0, (size_t)(f - lit));
        if (*f == 0)
            break;

        const char *conversion = f;
        pdc_conv_spec s;
        parse_conversion(conversion, &s);
        f += s.len;

        int width = s.width;
        bool left = s.minus;
        if (s.width_star)
        {
            int w = va_arg(ap, int);
            if (w < 0)
            {
                left = true;
                w = w == INT_MIN ? INT_MAX : -w;
            }
            width = w;
        }
        int prec = s.prec;
        if (s.prec_star)
        {
            int pr = va_arg(ap, int);
            prec = pr >= 0 ? pr : -1;
        }
        char pad = s.zero && !left ? '0' : ' ';

        // Digits of 64-bit values, "0x" pointers and PDF numbers.
        char num[PDC_FTOA_PDF_MAXLEN + 48];
        char *end = num;
        switch (s.kind)
        {
        case conv_int:
        {
            int64_t v = s.length == len_llong  ? (int64_t)va_arg(ap, long long)
                        : s.length == len_long ? (int64_t)va_arg(ap, long)
                                               : (int64_t)va_arg(ap, int);
            end = pdc_lltoa(num, v, 0, ' ', 0, s.plus);
            write_field(&o, num, (size_t)(end - num), width, pad, left);
            break;
        }
        case conv_uint:
        case conv_hex:
        {
            uint64_t v = s.length == len_llong  ? (uint64_t)va_arg(ap, unsigned long long)
                         : s.length == len_long ? (uint64_t)va_arg(ap, unsigned long)
                         : s.length == len_size ? (uint64_t)va_arg(ap, size_t)
                                                : (uint64_t)va_arg(ap, unsigned int);
            end = pdc_ulltoa(num, v, 0, ' ', s.kind == conv_hex ? 16 : 10, 0);
            write_field(&o, num, (size_t)(end - num), width, pad, left);
            break;
        }
        case conv_char:
        {
            char c = (char)va_arg(ap, int);
            pdc_write_fmtbuf(&o, &c, 0, 1);
            break;
        }
        case conv_percent:
            pdc_write_fmtbuf(&o, "%", 0, 1);
            break;
        case conv_float:
        {
            double v = va_arg(ap, double);
            flush_stage(&o);
            if (flags & PDC_FMT_PDFNUM)
            {
                end = pdc_ftoa_pdf(pdc, prec, num, v);
                pdc_write_fmtbuf(&o, num, 0, (size_t)(end - num));
            }
            else
            {
                char sub[48];
                make_subformat(sub, &s, width, left, prec);
                size_t len;
                const char *text = ftoa_text(pdc, sub, v, num, sizeof num, &len);
                pdc_write_fmtbuf(&o, text, 0, len);
                if (text != num)
                    pdc_free_tmp(pdc, const_cast<char *>(text));
            }
            break;
        }
        case conv_string:
        case conv_atext:
        {
            const char *str = va_arg(ap, const char *);
            if (str == nullptr)
            {
                write_field(&o, "(NULL)", 6, width, pad, left);
                break;
            }
            size_t len = prec >= 0 ? strnlen(str, (size_t)prec) : strlen(str);
            if (s.kind == conv_string)
            {
                write_field(&o, str, len, width, pad, left);
                break;
            }
            // A copy first: the text may lie in the buffer being written.
            flush_stage(&o);
            char *copy =
                static_cast<char *>(pdc_malloc_tmp(pdc, len + 1, "pdc_vxprintf", nullptr, nullptr));
            memcpy(copy, str, len);
            write_field(&o, copy, len, width, pad, left);
            pdc_free_tmp(pdc, copy);
            break;
        }
        case conv_ltext:
        {
            const char *str = va_arg(ap, const char *);
            int len = va_arg(ap, int);
            if (str == nullptr)
            {
                write_field(&o, "(NULL)", 6, width, pad, left);
                break;
            }
            flush_stage(&o);
            const char *shown = pdc_logg_strprint(pdc, str, len);
            write_field(&o, shown, strlen(shown), width, pad, left);
            break;
        }
        case conv_pointer:
        {
            uintptr_t v = (uintptr_t)va_arg(ap, void *);
            num[0] = '0';
            num[1] = 'x';
            end = write_unsigned(num + 2, v, 16, lower_digits);
            pdc_write_fmtbuf(&o, num, 0, (size_t)(end - num));
            break;
        }
        case conv_unknown:
            flush_stage(&o);
            raise_unknown(pdc, conversion);
            break;
        }
    }
    va_end(ap);

    flush_stage(&o);
    if (o.fp == nullptr)
    {
        if (o.size > 0)
            o.buf[o.pos] = 0;
        else if (o.mode == PDC_FMT_RAISE)
            pdc_error(pdc, 1909, nullptr, nullptr, nullptr, nullptr);
    }
    return o.count > (size_t)INT_MAX ? INT_MAX : (int)o.count;
}

// ---- wrappers
// ------------------------------------------------------------------------------------

int pdc_vfprintf(pdc_core *pdc, FILE *fp, const char *fmt, va_list args)
{
    return pdc_vxprintf(pdc, 0, PDC_FMT_UNBOUNDED, nullptr, 0, fp, fmt, args);
}

int pdc_fprintf(pdc_core *pdc, FILE *fp, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = pdc_vxprintf(pdc, 0, PDC_FMT_UNBOUNDED, nullptr, 0, fp, fmt, ap);
    va_end(ap);
    return n;
}

int pdc_sprintf(pdc_core *pdc, int flags, char *buf, size_t size, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = pdc_vxprintf(pdc, flags, PDC_FMT_RAISE, buf, size, nullptr, fmt, ap);
    va_end(ap);
    return n;
}

int pdc_vsprintf(pdc_core *pdc, int flags, char *buf, size_t size, const char *fmt, va_list args)
{
    return pdc_vxprintf(pdc, flags, PDC_FMT_RAISE, buf, size, nullptr, fmt, args);
}

int pdc_snprintf(pdc_core *pdc, char *buf, size_t size, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = pdc_vxprintf(pdc, 0, PDC_FMT_RAISE, buf, size, nullptr, fmt, ap);
    va_end(ap);
    return n;
}

int pdc_vsnprintf(pdc_core *pdc, char *buf, size_t size, const char *fmt, va_list args)
{
    return pdc_vxprintf(pdc, 0, PDC_FMT_CUT, buf, size, nullptr, fmt, args);
}
