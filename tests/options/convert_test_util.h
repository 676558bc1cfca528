// Helpers of the text-converter tests: texts built from units, and one call of the converter
// whose result is checked for its terminator and freed.
#ifndef VELLOX_TESTS_OPTIONS_CONVERT_TEST_UTIL_H
#define VELLOX_TESTS_OPTIONS_CONVERT_TEST_UTIL_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "options/pdc_convert.h"
#include "options_test_util.h"

namespace vtest
{

// UTF-16 units as bytes in host order, big-endian or little-endian.
inline std::string U16(std::initializer_list<unsigned> units)
{
    std::string s;
    for (unsigned u : units)
    {
        // The cast keeps the low 16 bits, so a character above U+FFFF must be given as its two
        // surrogates, such as 0xD83D and 0xDE00 for U+1F600.
        uint16_t v = (uint16_t)u;
        s.append(reinterpret_cast<const char *>(&v), 2);
    }
    return s;
}
inline std::string U16BE(std::initializer_list<unsigned> units)
{
    std::string s;
    for (unsigned u : units)
    {
        // Shifting fixes the byte order whatever the host is: 0x20AC is written as 20 AC. No mark
        // is added, so a test that needs one passes 0xFEFF as the first unit.
        s += (char)(u >> 8);
        s += (char)(u & 0xFF);
    }
    return s;
}
inline std::string U16LE(std::initializer_list<unsigned> units)
{
    std::string s;
    for (unsigned u : units)
    {
        s += (char)(u & 0xFF);
        s += (char)(u >> 8);
    }
    return s;
}
inline std::string U32(std::initializer_list<unsigned> values)
{
    std::string s;
    for (unsigned u : values)
    {
        uint32_t v = u;
        s.append(reinterpret_cast<const char *>(&v), 4);
    }
    return s;
}

// Bytes as hexadecimal pairs, for readable failures.
inline std::string Hex(const std::string &s)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string h;
    // The bytes are taken as unsigned because a negative char would index before the digits; 0xE9
    // gives digits 14 and 9, "E9".
    for (unsigned char c : s)
    {
        if (!h.empty())
            h += ' ';
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

struct Converted
{
    int rc = 0;
    int fmt = 0;
    std::string text;
    int errnum = 0;
    std::string msg;
};

struct Conversion
{
    int inutf = pdc_tf_utf8;
    std::string in;
    int wanted = pdc_tf_utf16;
    int flags = 0;
    pdc_encoding_vector *inev = nullptr;
    pdc_encoding_vector *outev = nullptr;
    pdc_convert_record *conv = nullptr;
    int codepage = 0;
};

class ConvertTest : public CoreTest
{
  protected:
    // One conversion without raising; the result must end in its zero units.
    Converted Run(const Conversion &c)
    {
        Converted r;
        pdc_reset_errnum(pdc);
        // These start values are neither null nor 0, so the checks after a failure prove that the
        // converter itself reset both.
        pdc_byte *out = reinterpret_cast<pdc_byte *>(1);
        int outlen = -1;
        // The format goes in as the wanted one and is read again after the call, where it decides
        // the width of the terminator.
        r.fmt = c.wanted;
        r.rc = pdc_convert_string(pdc, c.inutf, c.codepage, c.inev, c.conv,
                                  reinterpret_cast<const pdc_byte *>(c.in.data()), (int)c.in.size(),
                                  &r.fmt, c.outev, &out, &outlen, c.flags, pdc_false);
        r.errnum = pdc_get_errnum(pdc);
        r.msg = pdc_get_errmsg(pdc);
        if (r.rc != 0)
        {
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(outlen, 0);
            return r;
        }
        r.text.assign(reinterpret_cast<const char *>(out), (size_t)outlen);
        // The terminator lies behind outlen and is not counted in it. UTF-32 needs four zero
        // bytes; the other formats, UTF-8 included, are checked for two.
        int zeros = r.fmt == pdc_tf_utf32 ? 4 : 2;
        for (int k = 0; k < zeros; ++k)
            EXPECT_EQ(out[outlen + k], 0) << "terminator byte " << k;
        // The flag that chose the allocator must also choose the matching release.
        if (c.flags & PDC_CONV_TMPALLOC)
            pdc_free_tmp(pdc, out);
        else
            pdc_free(pdc, out);
        return r;
    }

    pdc_encoding_vector *Encoding(const char *name)
    {
        return pdc_get_encoding_vector(pdc, pdc_get_encoding(pdc, name, nullptr, pdc_true));
    }
};

} // namespace vtest

#endif
