#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/pdc_core.h"
#include "core_test_util.h"
#include "core_test_util.h"

namespace
{

using NumparseTest = vtest::CoreTest;

TEST(Str2Double, AcceptsWholeNumbersOnly)
{
    struct Case
    {
        const char *text;
        int ok;
        double value;
    } cases[] = {
        {"12.5", 1, 12.5}, {"-0.25", 1, -0.25},  {".5", 1, 0.5},
        {"+3", 1, 3},      {"1,5", 1, 1.5},                     // comma as decimal separator
        {"1e3", 1, 1000},  {"2.5E-2", 1, 0.025}, {"0e5", 1, 0}, // zero with an exponent is zero
        {"-0.0e-7", 1, 0}, {"1e300", 1, 1e300},  {"1e", 0, 0},  // an exponent needs digits
        {"1E", 0, 0},      {"1e+", 0, 0},        {"1.", 0, 0},
        {".", 0, 0},       {",5x", 0, 0},        {"e5", 0, 0},
        {"1e400", 0, 0},   {"5e-300", 0, 0}, // beyond the magnitude bound
        {"12 ", 0, 0},     {" 12", 0, 0},        {"", 0, 0},
        {"-", 0, 0},       {"1e5x", 0, 0},       {"0x10", 0, 0},
        {"inf", 0, 0},     {"nan", 0, 0},
    };
    for (const Case &c : cases)
    {
        double v = 99;
        EXPECT_EQ(pdc_str2double(c.text, &v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(Str2Double, LongMantissasStayFiniteAndAccurate)
{
    // Fraction digits far beyond double precision once made the value NaN.
    std::string tiny = "0." + std::string(400, '0') + "1";
    double v = 1;
    EXPECT_EQ(pdc_str2double(tiny.c_str(), &v), 1);
    EXPECT_EQ(v, 0);
    std::string third = "0." + std::string(500, '3');
    EXPECT_EQ(pdc_str2double(third.c_str(), &v), 1);
    EXPECT_EQ(v, 1.0 / 3.0);
    std::string huge = "1" + std::string(400, '0');
    EXPECT_EQ(pdc_str2double(huge.c_str(), &v), 0) << "not a finite double";
    std::string shifted = "0." + std::string(400, '0') + "1e400";
    EXPECT_EQ(pdc_str2double(shifted.c_str(), &v), 1);
    EXPECT_EQ(v, 0.1);
    EXPECT_EQ(pdc_str2double("0.1", &v), 1);
    EXPECT_EQ(v, 0.1) << "correctly rounded";
    EXPECT_EQ(pdc_str2double("123.456", &v), 1);
    EXPECT_EQ(v, 123.456);
}

TEST(Str2Double, ShortMantissasRoundAsStrtod)
{
    // up to 15 digits with a power of ten up to 22 take one exact multiplication or division;
    // the edges of that way and just beyond them must round as the full conversion does
    const char *texts[] = {
        "10",
        "0.3",
        "2.675",
        "999999999999999",
        "999999999999999.9",
        "9007199254740993",
        "0.000000000000000000001",
        "0.0000000000000000000001",
        "0.00000000000000000000001",
        "123456789012345e22",
        "123456789012345e23",
        "1.23456789012345e-8",
        "4.35679e-22",
        "4.35679e-23",
        "-7e22",
        "8.589973e9",
        "1448997445238699",
    };
    for (const char *t : texts)
    {
        double v = 0;
        EXPECT_EQ(pdc_str2double(t, &v), 1) << t;
        EXPECT_EQ(v, strtod(t, nullptr)) << t;
    }
}

TEST(Str2Integer, FlagsWidthsAndRanges)
{
    struct Case
    {
        const char *text;
        int flags;
        int ok;
        long long value;
    } cases[] = {
        {"123", 0, 1, 123},
        {"-5", 0, 1, -5},
        {"+7", 0, 1, 7},
        {"0x1F", 0, 1, 31},
        {"0X1f", 0, 1, 31},
        {"x1F", 0, 1, 31},
        {"<1F>", 0, 1, 31},
        {"<1F", 0, 0, 0},
        {"<1F>x", 0, 0, 0},
        {"0x", 0, 0, 0},
        {"12a", 0, 0, 0},
        {"2147483648", 0, 0, 0},
        {"-2147483647", 0, 1, -2147483647},
        {"-2147483648", 0, 0, 0},
        {"99999999999999999999999", 0, 0, 0}, // no wrap-around
        {"255", 2 | 1, 1, 255},
        {"256", 2 | 1, 0, 0},
        {"-1", 2 | 1, 0, 0},
        {"-127", 2, 1, -127},
        {"-128", 2, 0, 0},
        {"65535", 4 | 1, 1, 65535},
        {"-32768", 4, 0, 0},
        {"4294967295", 1, 1, 4294967295LL},
        {"777", 64, 1, 511},
        {"8", 64, 0, 0},
        {"ff", 16 | 4 | 1, 1, 255},
        {"0x10", 32, 0, 0},
        {"", 0, 0, 0},
        {"-", 0, 0, 0},
        {" 1", 0, 0, 0},
    };
    for (const Case &c : cases)
    {
        union
        {
            int8_t i8;
            uint8_t u8;
            int16_t i16;
            uint16_t u16;
            int32_t i32;
            uint32_t u32;
        } r;
        r.u32 = 0xDEADBEEF;
        EXPECT_EQ(pdc_str2integer(c.text, c.flags, &r), c.ok) << c.text;
        bool uns = c.flags & 1;
        long long got = (c.flags & 2)   ? (uns ? r.u8 : r.i8)
                        : (c.flags & 4) ? (uns ? r.u16 : r.i16)
                                        : (uns ? (long long)r.u32 : r.i32);
        EXPECT_EQ(got, c.value) << c.text;
        if (c.flags & 2)
        {
            EXPECT_EQ(r.u32 >> 8, 0xDEADBEu) << "only the width of the flags is written";
        }
    }
}

TEST_F(NumparseTest, PrefixParsing)
{
    double d = 0;
    EXPECT_EQ(pdc_str2double_ext(pdc, "3.25xyz", 4, 0, &d), 1);
    EXPECT_EQ(d, 3.25);
    EXPECT_EQ(pdc_str2double_ext(pdc, "3.25xyz", 5, PDC_CONV_TMPALLOC, &d), 0);
    int i = 0;
    EXPECT_EQ(pdc_str2integer_ext(pdc, "20240131", 4, 0, PDC_INT_DEC, &i), 1);
    EXPECT_EQ(i, 2024);
    EXPECT_EQ(pdc_str2integer_ext(pdc, "12", 10, 0, 0, &i), 1) << "a length past the end";
    EXPECT_EQ(i, 12);

    // The prefix need not be terminated: nothing past len bytes is read (the sanitizer
    // build sees a read past the block), also for a text that begins like UTF-16.
    for (const char *text : {"42", "\xFE\xFF"})
    {
        char *block = static_cast<char *>(malloc(2));
        memcpy(block, text, 2);
        EXPECT_EQ(pdc_str2integer_ext(pdc, block, 2, 0, 0, &i), text[0] == '4');
        EXPECT_EQ(pdc_str2double_ext(pdc, block, 2, 0, &d), text[0] == '4');
        free(block);
    }
}

TEST(HexDigits, Values)
{
    EXPECT_EQ(pdc_hex2byte("4A", 1), 74);
    EXPECT_EQ(pdc_hex2byte("4a", 1), 74);
    EXPECT_EQ(pdc_hex2byte("a", -1), 10);
    EXPECT_EQ(pdc_hex2byte("G0", 1), 0);
    EXPECT_EQ(pdc_hex2byte("0G", 1), 0);
    EXPECT_EQ(pdc_hex2byte("F x 1", 4), 241) << "the low digit at the index";
    EXPECT_EQ(pdc_hex2bin_list['F' - '0'], 15);
    EXPECT_EQ(pdc_hex2bin_list[':' - '0'], 0);
}

TEST_F(NumparseTest, Base64)
{
    struct Case
    {
        const char *text;
        std::string bytes;
    } cases[] = {
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"Q", ""},
        {"QU\r\nJD\n", "ABC"},    // line breaks are skipped
        {"Q U J D", "ABC"},       // and blanks
        {"+/+/", "\xFB\xFF\xBF"}, // the last two characters of the alphabet
        {"", ""},
    };
    for (const Case &c : cases)
    {
        unsigned char *out = nullptr;
        int n = pdc_decode_base64(pdc, c.text, (int)strlen(c.text), &out);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(out), (size_t)n), c.bytes) << c.text;
        EXPECT_EQ(out[n], 0) << "zero-filled";
        pdc_free(pdc, out);
    }
    unsigned char *out = reinterpret_cast<unsigned char *>(1);
    EXPECT_EQ(pdc_decode_base64(pdc, "QUJD", -1, &out), 0);
    EXPECT_EQ(out, nullptr);
}

} // namespace
