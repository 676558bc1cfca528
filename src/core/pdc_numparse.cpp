// Strict number parsers, hexadecimal digit values and the Base64 decoder.
#include "core/pdc_util.h"

#include <math.h>
#include <string.h>

#include <charconv>

#include "core/pdc_core.h"

// "0" to "F" in ASCII order; the seven characters between "9" and "A" count as 0.
const unsigned char pdc_hex2bin_list[23] = {0, 1, 2, 3, 4, 5,  6,  7,  8,  9,  0, 0,
                                            0, 0, 0, 0, 0, 10, 11, 12, 13, 14, 15};

// Base64 decoding over "+" to "z": value + 62 as a character, "$" for no value.
namespace
{
struct cd64_table
{
    char v[81];
};

constexpr cd64_table make_cd64()
{
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    cd64_table t{};
    for (int i = 0; i < 80; ++i)
        t.v[i] = '$';
    for (int k = 0; k < 64; ++k)
        t.v[alphabet[k] - '+'] = (char)(k + 62);
    t.v[80] = 0;
    return t;
}

constexpr cd64_table cd64 = make_cd64();
static_assert(cd64.v['A' - '+'] == 62 && cd64.v['/' - '+'] == 63 + 62);
} // namespace

const char pdc_cd64[81] = {
#define C(i) cd64.v[i]
    C(0),  C(1),  C(2),  C(3),  C(4),  C(5),  C(6),  C(7),  C(8),  C(9),  C(10), C(11),
    C(12), C(13), C(14), C(15), C(16), C(17), C(18), C(19), C(20), C(21), C(22), C(23),
    C(24), C(25), C(26), C(27), C(28), C(29), C(30), C(31), C(32), C(33), C(34), C(35),
    C(36), C(37), C(38), C(39), C(40), C(41), C(42), C(43), C(44), C(45), C(46), C(47),
    C(48), C(49), C(50), C(51), C(52), C(53), C(54), C(55), C(56), C(57), C(58), C(59),
    C(60), C(61), C(62), C(63), C(64), C(65), C(66), C(67), C(68), C(69), C(70), C(71),
    C(72), C(73), C(74), C(75), C(76), C(77), C(78), C(79), C(80)
#undef C
};

// ---- floating point -------------------------------------------------------------------------

// Significant digits kept: far beyond double precision, so rounding is exact but for ties
// decided below the 40th digit.
#define STR2DOUBLE_DIGITS 40

// The value of digits × 10^exp10, correctly rounded; false when not finite.
static bool digits_value(const char *digs, int nd, long exp10, double *value)
{
    if (nd == 0)
    {
        *value = 0;
        return true;
    }
    // at most 15 digits and a power of ten up to 22 are exact doubles: one multiplication or
    // division rounds correctly (the usual short numbers of option lists)
    if (nd <= 15 && exp10 >= -22 && exp10 <= 22)
    {
        static constexpr double pow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        int64_t m = 0;
        for (int i = 0; i < nd; ++i)
            m = m * 10 + (digs[i] - '0');
        double d = (double)m;
        *value = exp10 >= 0 ? d * pow10[exp10] : d / pow10[-exp10];
        return true;
    }
    char buf[STR2DOUBLE_DIGITS + 32];
    memcpy(buf, digs, (size_t)nd);
    int n = nd;
    buf[n++] = 'e';
    std::to_chars_result t = std::to_chars(buf + n, buf + sizeof buf, exp10);
    n = (int)(t.ptr - buf);
    double v = 0;
    std::from_chars_result r = std::from_chars(buf, buf + n, v, std::chars_format::scientific);
    if (r.ec == std::errc::result_out_of_range && exp10 < 0)
        v = 0; // too small for a double: zero
    else if (r.ec != std::errc() || !isfinite(v))
        return false;
    *value = v;
    return true;
}

int pdc_str2double(const char *string, double *dz)
{
    *dz = 0;
    const char *s = string;
    bool neg = false;
    if (*s == '+' || *s == '-')
        neg = *s++ == '-';
    if (*s == 0)
        return 0;

    char digs[STR2DOUBLE_DIGITS];
    int nd = 0;
    long dexp = 0;
    bool any = false;
    for (; pdc_isdigit(*s); ++s)
    {
        any = true;
        if (nd == 0 && *s == '0')
            continue;
        if (nd < STR2DOUBLE_DIGITS)
            digs[nd++] = *s;
        else if (dexp < 100000)
            ++dexp;
    }
    // A comma is a decimal separator too; a separator needs a digit after it.
    if (*s == '.' || *s == ',')
    {
        ++s;
        if (!pdc_isdigit(*s))
            return 0;
        for (; pdc_isdigit(*s); ++s)
        {
            any = true;
            if (nd == 0 && *s == '0')
            {
                if (dexp > -100000)
                    --dexp;
                continue;
            }
            if (nd < STR2DOUBLE_DIGITS)
            {
                digs[nd++] = *s;
                --dexp;
            }
        }
    }
    if (!any)
        return 0;

    double value;
    if (*s == 'e' || *s == 'E')
    {
        ++s;
        bool eneg = false;
        if (*s == '+' || *s == '-')
            eneg = *s++ == '-';
        // An exponent needs digits: "1e" and "1e+" are no numbers.
        if (!pdc_isdigit(*s))
            return 0;
        long e = 0;
        for (; pdc_isdigit(*s); ++s)
            if (e < 100000)
                e = e * 10 + (*s - '0');
        if (*s != 0)
            return 0;
        // Zero with an exponent is zero; other mantissas are bounded in magnitude, the
        // logarithm taken from the digits so that no intermediate value can underflow.
        if (nd > 0)
        {
            int lead = nd < 17 ? nd : 17;
            double d1;
            digits_value(digs, lead, -(long)(lead - 1), &d1);
            double log10m = log10(d1) + (double)(dexp + nd - 1);
            if (fabs(log10m + (double)e) > 300)
                return 0;
        }
        if (!digits_value(digs, nd, dexp + (eneg ? -e : e), &value))
            return 0;
    }
    else if (*s != 0)
        return 0;
    else if (!digits_value(digs, nd, dexp, &value))
        return 0;

    *dz = neg ? -value : value;
    return 1;
}

// ---- integers -----------------------------------------------------------------------------------

static int hexvalue(int c)
{
    if (c <= '9')
        return c - '0';
    if (c <= 'F')
        return c - 'A' + 10;
    return c - 'a' + 10;
}

// Stores v into the result in the width of the flags; false when out of range.
static bool store_integer(double v, int flags, void *result)
{
    const bool uns = (flags & PDC_INT_UNSIGNED) != 0;
    if (flags & PDC_INT_CHAR)
    {
        if (uns ? (v < 0 || v > 255) : (v < -127 || v > 127))
            return false;
        if (uns)
            *static_cast<unsigned char *>(result) = (unsigned char)v;
        else
            *static_cast<signed char *>(result) = (signed char)v;
    }
    else if (flags & PDC_INT_SHORT)
    {
        if (uns ? (v < 0 || v > 65535) : (v < -32767 || v > 32767))
            return false;
        if (uns)
            *static_cast<uint16_t *>(result) = (uint16_t)v;
        else
            *static_cast<int16_t *>(result) = (int16_t)v;
    }
    else
    {
        if (uns ? (v < 0 || v > 4294967295.0) : (v < -2147483647.0 || v > 2147483647.0))
            return false;
        if (uns)
            *static_cast<uint32_t *>(result) = (uint32_t)v;
        else
            *static_cast<int32_t *>(result) = (int32_t)v;
    }
    return true;
}

int pdc_str2integer(const char *string, int flags, void *result)
{
    store_integer(0, flags & (PDC_INT_CHAR | PDC_INT_SHORT | PDC_INT_UNSIGNED), result);
    const char *s = string;
    bool neg = false;
    if (*s == '+' || *s == '-')
    {
        neg = *s++ == '-';
        if (neg && (flags & PDC_INT_UNSIGNED))
            return 0;
    }
    if (*s == 0)
        return 0;

    bool hex = (flags & PDC_INT_HEXADEC) != 0;
    bool angle = false;
    if (!(flags & PDC_INT_DEC))
    {
        bool prefix = true;
        if (*s == '<')
        {
            angle = true;
            ++s;
        }
        else if (*s == 'x' || *s == 'X')
            ++s;
        else if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
            s += 2;
        else
            prefix = false;
        if (prefix)
        {
            hex = true;
            if (*s == 0)
                return 0;
        }
    }

    // Accumulated in double precision: long digit strings cannot wrap around.
    double v = 0;
    int nd = 0;
    if (hex)
    {
        for (; pdc_isxdigit(*s); ++s, ++nd)
            v = v * 16 + hexvalue(*s);
    }
    else if (flags & PDC_INT_OCTAL)
    {
        for (; pdc_isdigit(*s); ++s, ++nd)
        {
            if (*s > '7')
                return 0;
            v = v * 8 + (*s - '0');
        }
    }
    else
    {
        for (; pdc_isdigit(*s); ++s, ++nd)
            v = v * 10 + (*s - '0');
    }
    if (nd == 0)
        return 0;
    if (angle && *s++ != '>')
        return 0;
    if (*s != 0)
        return 0;
    return store_integer(neg ? -v : v, flags, result) ? 1 : 0;
}

// ---- parsing of a text prefix
// -----------------------------------------------------------------------

// A copy of the first len bytes of the text by the copy flags.
static char *prefix_copy(pdc_core *pdc, const char *string, int len, int convflags,
                         const char *name)
{
    if (string == nullptr || len < 0)
        return pdc_strdup_ext(pdc, string, convflags, name);
    // The text need not be terminated within len bytes: never read past them. Three zero
    // bytes end the cut, so a text that begins like UTF-16 ends in a zero unit too.
    size_t n = strnlen(string, (size_t)len);
    char *cut = static_cast<char *>(pdc_calloc_tmp(pdc, n + 3, name, nullptr, nullptr));
    memcpy(cut, string, n);
    char *copy = pdc_strdup_ext(pdc, cut, convflags, name);
    pdc_free_tmp(pdc, cut);
    return copy;
}

static void prefix_free(pdc_core *pdc, char *copy, int convflags)
{
    if (convflags & PDC_CONV_TMPALLOC)
        pdc_free_tmp(pdc, copy);
    else
        pdc_free(pdc, copy);
}

int pdc_str2double_ext(pdc_core *pdc, const char *string, int len, int convflags, double *dz)
{
    *dz = 0;
    char *copy = prefix_copy(pdc, string, len, convflags, "pdc_str2double_ext");
    if (copy == nullptr)
        return 0;
    int ok = pdc_str2double(copy, dz);
    prefix_free(pdc, copy, convflags);
    return ok;
}

int pdc_str2integer_ext(pdc_core *pdc, const char *string, int len, int convflags, int flags,
                        void *result)
{
    store_integer(0, flags & (PDC_INT_CHAR | PDC_INT_SHORT | PDC_INT_UNSIGNED), result);
    char *copy = prefix_copy(pdc, string, len, convflags, "pdc_str2integer_ext");
    if (copy == nullptr)
        return 0;
    int ok = pdc_str2integer(copy, flags, result);
    prefix_free(pdc, copy, convflags);
    return ok;
}

// ---- hexadecimal digits
// ----------------------------------------------------------------------------

static int hex2bin(int c)
{
    c = pdc_toupper((unsigned char)c);
    if (c < '0' || c > 'F')
        return -1;
    return pdc_hex2bin_list[c - '0'];
}

int pdc_hex2byte(const char *s, int index)
{
    int hi = hex2bin(s[0]);
    if (hi < 0)
        return 0;
    if (index < 0)
        return hi;
    int lo = hex2bin(s[index]);
    if (lo < 0)
        return 0;
    return hi * 16 + lo;
}

// ---- Base64
// -----------------------------------------------------------------------------------------

void pdc_decode_base64_quad(const unsigned char in[4], unsigned char out[3])
{
    out[0] = (unsigned char)(in[0] << 2 | in[1] >> 4);
    out[1] = (unsigned char)(in[1] << 4 | in[2] >> 2);
    out[2] = (unsigned char)(in[2] << 6 | in[3]);
}

int pdc_decode_base64(pdc_core *pdc, const char *text, int len, unsigned char **output)
{
    *output = nullptr;
    if (len < 0)
        return 0;
    size_t groups = ((size_t)len + 3) / 4;
    size_t size = pdc_add_size(pdc, pdc_mul_size(pdc, groups, 3, "pdc_decode_base64"), 1,
                               "pdc_decode_base64");
    unsigned char *out = static_cast<unsigned char *>(pdc_calloc(pdc, size, "pdc_decode_base64"));
    if (out == nullptr)
        return 0;

    unsigned char quad[4];
    int q = 0;
    size_t n = 0;
    for (int i = 0; i < len; ++i)
    {
        int c = (unsigned char)text[i];
        if (c < '+' || c > 'z' || pdc_cd64[c - '+'] == '$')
            continue;
        quad[q++] = (unsigned char)(pdc_cd64[c - '+'] - 62);
        if (q == 4)
        {
            pdc_decode_base64_quad(quad, out + n);
            n += 3;
            q = 0;
        }
    }
    if (q >= 2)
    {
        unsigned char tail[3];
        for (int k = q; k < 4; ++k)
            quad[k] = 0;
        pdc_decode_base64_quad(quad, tail);
        memcpy(out + n, tail, (size_t)(q - 1));
        n += (size_t)(q - 1);
    }
    *output = out;
    return (int)n;
}
