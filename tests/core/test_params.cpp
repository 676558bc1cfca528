/*
 * Exercises the core's small helpers: number, text and language checks, error messages, time
 * texts, environment reads, bit arrays, byte order, checked products and PDF/X names. Where a call
 * may raise, VTEST_ERRNUM turns the raised error into its number, or 0 if none, and pdc_get_errmsg
 * then reads the text back from the same pdc. A message check therefore has to follow directly on
 * the call it belongs to. Tests that change TZ or an environment variable alter state of the whole
 * process and put it back or unset it.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>

#include "core/pdc_core.h"
#include "core_test_util.h"
#include "core_test_util.h"

namespace
{

using ParamsTest = vtest::CoreTest;

TEST_F(ParamsTest, NumberChecksInOrder)
{
    // The rows fix which check wins. Negative infinity is below the minimum, yet gives 1108 and
    // not 1107, so infinity is tested before the range. 1e19 lies inside 0 to 1e30 and still gives
    // 1113, so a wide range from the caller does not lift the size limit.
    struct Case
    {
        // Both limits are inclusive: with 0 and 1, the values 0 and 1 themselves pass.
        double value, lo, hi;
        int errnum;
    } cases[] = {
        {NAN, -1, 1, 1111},
        {INFINITY, -1e30, 1e30, 1108},
        {-INFINITY, -1, 1, 1108},
        {1e19, 0, 1e30, 1113},
        {-2e18, -1e30, 0, 1113},
        {-0.5, 0, 1, 1107},
        {1.5, 0, 1, 1109},
        {1, 0, 1, 0},
        {0, 0, 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_check_number_limits(pdc, "width", c.value, c.lo, c.hi)),
                  c.errnum)
            << c.value;

    // Raised again because the loop ended on passing rows, and the message below must belong to
    // this call.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_check_number_limits(pdc, "width", -0.5, 0, 1)), 1107);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Floating point parameter 'width' has bad value -0.500000000000000 (minimum "
                 "0.000000)");
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_check_number(pdc, "x", 1e19)), 1113);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Number parameter 'x' has bad value "
                                      "'10000000000000000000.000000000000000' (maybe not "
                                      "initialized)");
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_check_number(pdc, "x", NAN)), 1111);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Floating point parameter 'x' has bad value (not a number)");
    // Values this close to zero count as zero on either side, so a scale need not be exactly 0 to
    // be refused.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_check_number_zero(pdc, "scale", 1e-7)), 1101);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_check_number_zero(pdc, "scale", -1e-7)), 1101);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_check_number_zero(pdc, "scale", 0.5)), 0);
}

TEST_F(ParamsTest, TextLength)
{
    const char *text = nullptr;
    // The address of the pointer is passed because the check replaces a null text. The stated
    // length 7 is then dropped and 0 comes back.
    EXPECT_EQ(pdc_check_text_length(pdc, &text, 7, 10), 0);
    EXPECT_STREQ(text, "") << "null becomes the empty text";
    text = "\xFE\xFF";
    EXPECT_EQ(pdc_check_text_length(pdc, &text, 2, 10), 0) << "a lone mark is empty";
    text = "\xEF\xBB\xBF";
    // Length 0 asks the check to measure the text itself. The three mark bytes count as nothing
    // here, while "hello" below yields 5 and an explicit 3 is kept as given.
    EXPECT_EQ(pdc_check_text_length(pdc, &text, 0, 10), 0);
    text = "hello";
    EXPECT_EQ(pdc_check_text_length(pdc, &text, 0, 10), 5);
    EXPECT_EQ(pdc_check_text_length(pdc, &text, 3, 10), 3);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_check_text_length(pdc, &text, 5, 4)), 1117);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "String length has bad value 5 (minimum 0, maximum 4)");
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_check_text_length(pdc, &text, -1, 4)), 1117);
}

TEST_F(ParamsTest, ErrorsWithCopiedParameters)
{
    // A parameter that lives in a parameter buffer survives the message builder's reuse.
    const char *p1 = pdc_errprintf(pdc, "%s", "first");
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_error_fmt(pdc, 1922, 1, p1, "fn", nullptr, nullptr)), 1922);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Illegal array index first in function fn");
    // A null first parameter must not break the message; it shows up as a question mark.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_error_fmt(pdc, 1922, 255, nullptr, "fn", nullptr, nullptr)),
              1922);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Illegal array index ? in function fn");

    // The last argument chooses the outcome: 1 lets the call return without raising, 0 raises the
    // same number as an error.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_error_or_warning(pdc, 1918, 1)), 0);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_error_or_warning(pdc, 1918, 0)), 1918);
}

TEST(CoreParams, LibraryContextPointer)
{
    int x = 0;
    EXPECT_EQ(pdc_check_lib_context(&x), 1);
    EXPECT_EQ(pdc_check_lib_context(nullptr), 0);
}

// ---- time ------------------------------------------------------------------------------------

struct TimeZone
{
    // Holds a copy of the text, since the pointer from getenv may go stale once setenv changes the
    // variable.
    std::string old;
    // Tells an unset TZ from one set to the empty text, which the destructor must restore
    // differently.
    bool had;
    explicit TimeZone(const char *tz)
    {
        const char *o = getenv("TZ");
        had = o != nullptr;
        if (had)
            old = o;
        setenv("TZ", tz, 1);
        // The C library keeps its own parsed zone, so a changed TZ is only sure to count after
        // tzset. The destructor needs the same step.
        tzset();
    }
    ~TimeZone()
    {
        if (had)
            setenv("TZ", old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
};

TEST(CoreTime, OffsetsAndDateTexts)
{
    // 2021-07-01 12:00:00 UTC, summer time in the northern zones below.
    const time_t summer = 1625140800;
    // POSIX zone texts count westwards: CET-1 lies one hour east of UTC, and summer time adds
    // another, giving 120 minutes. IST+5:30 lies west, hence -330. The changeover rules stand in
    // the text itself, so no zone database is needed. 1609502400 is noon UTC on 1 January 2021,
    // which is summer time in the NZST row: 780 minutes move it to 01:00 the next day.
    struct Case
    {
        const char *tz;
        time_t t;
        int offset;
        const char *date;
    } cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", summer, 120, "D:20210701140000+02'00'"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1609502400, 60, "D:20210101130000+01'00'"},
        {"UTC0", summer, 0, "D:20210701120000Z"},
        {"IST+5:30", summer, -330, "D:20210701063000-05'30'"},
        {"NZST-12NZDT,M9.5.0,M4.1.0/3", 1609502400, 780, "D:20210102010000+13'00'"},
    };
    for (const Case &c : cases)
    {
        // Must exist before pdc_localtime runs; its destructor restores TZ at the end of each
        // round.
        TimeZone zone(c.tz);
        pdc_time pt;
        pdc_localtime(c.t, &pt);
        EXPECT_EQ(pt.utcoffset, c.offset) << c.tz;
        char buf[PDC_TIMESTR_SIZE];
        EXPECT_STREQ(pdc_get_timestr(&pt, buf), c.date) << c.tz;
        // "D:" and 14 digits make 16 characters. "Z" adds one, an offset such as +02'00' adds
        // seven.
        EXPECT_EQ(strlen(buf), c.offset == 0 ? 17u : 23u);
    }
    char now[PDC_TIMESTR_SIZE];
    // Only the century is compared, as the clock supplies the rest.
    EXPECT_EQ(strncmp(pdc_get_timestr_now(now), "D:20", 4), 0);
}

// ---- environment -------------------------------------------------------------------------------

TEST_F(ParamsTest, EnvironmentVariables)
{
    setenv("VELLOX_TEST_ENV", "/some/path", 1);
    char *v = pdc_getenv(pdc, "VELLOX_TEST_ENV");
    EXPECT_STREQ(v, "/some/path");
    char *f = pdc_getenv_filename(pdc, "VELLOX_TEST_ENV");
    EXPECT_STREQ(f, "/some/path");
    // A value that begins like UTF-16 is still a C text: copied by its C length and ended
    // so that a UTF-16 length of the copy stays inside it.
    setenv("VELLOX_TEST_ENV", "\xFE\xFF\x41", 1);
    v = pdc_getenv(pdc, "VELLOX_TEST_ENV");
    // Stops the test here on null, because the next line reads six bytes through v.
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::string(v, 6), std::string("\xFE\xFF\x41\0\0\0", 6));
    EXPECT_LE(pdc_strlen(v), 4u);
    setenv("VELLOX_TEST_ENV", "", 1);
    EXPECT_EQ(pdc_getenv(pdc, "VELLOX_TEST_ENV"), nullptr) << "empty counts as unset";
    unsetenv("VELLOX_TEST_ENV");
    EXPECT_EQ(pdc_getenv(pdc, "VELLOX_TEST_ENV"), nullptr);
    EXPECT_EQ(pdc_getenv_filename(pdc, "VELLOX_TEST_ENV"), nullptr);
}

// ---- language codes ----------------------------------------------------------------------------

TEST_F(ParamsTest, LanguageCodesAreWholeEntries)
{
    // The part before the hyphen decides: en-XX passes on "en", zz-YY fails on "zz". Fragments
    // such as "b aa" or "n-u", which span or cut codes, must not match. The x- and i- forms pass
    // with free text after them.
    struct Case
    {
        const char *code;
        int ok;
    } cases[] = {
        {"EN", 1},    {"de-CH", 1}, {"x-klingon", 1}, {"i-navajo", 1}, {"en-XX", 1},
        {"pt-br", 1}, {"zu", 1},    {"ab", 1},        {"zz-YY", 0},    {"zz", 0},
        {"e", 0},     {"b aa", 0},  {"n-u", 0},       {"en-u", 1},     {"-", 0},
        {"", 0},      {"ab aa", 0}, {"de-d", 1},      {"z", 0},        {"de-de-x", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pdc_check_lang_code(pdc, c.code), c.ok) << c.code;
    EXPECT_EQ(pdc_check_lang_code(pdc, nullptr), 0);
}

// ---- bit arrays and byte order ------------------------------------------------------------------

TEST_F(ParamsTest, BitArrays)
{
    // Nine bits take two bytes, so bit 8 lands in bits[1].
    char *bits = pdc_bitarr_new(pdc, 9);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_bitarr_new(pdc, -1)), 1910);
    char *empty = nullptr;
    EXPECT_EQ(VTEST_ERRNUM(pdc, empty = pdc_bitarr_new(pdc, 0)), 0) << "a font may have no glyphs";
    pdc_free(pdc, empty);
    // Bits count from the low end of each byte: bit 8 is the lowest of byte 1, value 1. The msb
    // variant below counts from the high end, so its bit 0 is 0x80.
    pdc_setbit(bits, 8);
    EXPECT_EQ(bits[1], 1);
    EXPECT_EQ(pdc_getbit(bits, 8), 1);
    EXPECT_EQ(pdc_getbit(bits, 7), 0);
    pdc_clrbit(bits, 8);
    EXPECT_EQ(bits[1], 0);
    pdc_setbit_msb(bits, 0);
    EXPECT_EQ((unsigned char)bits[0], 0x80);
    pdc_bitarr_clear(bits, 9);
    EXPECT_EQ(bits[0], 0);

    // Read in two ways: the first two bytes as one-byte codes 3 and 200, the last two as a single
    // two-byte code.
    const unsigned char text[] = {3, 200, 0x00, 0x05};
    pdc_setbit_text(bits, text, 2, 16, 1); // 200 is above the limit
    EXPECT_EQ(bits[0], 1 << 3);
    EXPECT_EQ(bits[1], 0);
    pdc_bitarr_clear(bits, 16);
    pdc_setbit_text(bits, text + 2, 2, 16, 2); // one big-endian code: 5
    EXPECT_EQ(bits[0], 1 << 5);

    // Byte 0 still holds 0x20 from code 5, and or-ing 0x21 gives 0x21. Nine bits reach into byte
    // 1, so it is merged too.
    char other[2] = {0x21, 0x01};
    pdc_bitarr_or(bits, other, 9);
    EXPECT_EQ(bits[0], 0x21);
    EXPECT_EQ(bits[1], 1);
    char mask[2] = {0x01, 0x00};
    pdc_bitarr_and(bits, mask, 9);
    EXPECT_EQ(bits[0], 1);
    EXPECT_EQ(bits[1], 0);
    pdc_free(pdc, bits);
}

TEST(CoreBytes, ByteOrderReads)
{
    const unsigned char fffe[] = {0xFF, 0xFE};
    EXPECT_EQ(pdc_get_be_short(fffe), -2);
    EXPECT_EQ(pdc_get_be_ushort(fffe), 0xFFFE);
    EXPECT_EQ(pdc_get_le_short(fffe), (int16_t)0xFEFF);
    EXPECT_EQ(pdc_get_le_ushort(fffe), 0xFEFF);
    // The high bit of 0x84 lands in the sign position of the little-endian read, which sets the
    // signed and unsigned results apart. The three-byte reads must leave this byte out.
    const unsigned char b[] = {0x01, 0x02, 0x03, 0x84};
    EXPECT_EQ(pdc_get_le_ulong3(b), 3u * 65536 + 2 * 256 + 1);
    EXPECT_EQ(pdc_get_be_ulong3(b), 0x010203u);
    EXPECT_EQ(pdc_get_le_ulong(b), 0x84030201u);
    EXPECT_EQ(pdc_get_le_long(b), (int32_t)0x84030201u);
    EXPECT_EQ(pdc_get_be_ulong(b), 0x01020384u);
    EXPECT_EQ(pdc_get_be_long(b + 0), 0x01020384);

    uint32_t be = pdc_bytes_to_be(0x01020304u);
    unsigned char mem[4];
    // Looking at the bytes in memory makes the check hold on hosts of either byte order.
    memcpy(mem, &be, 4);
    EXPECT_EQ(memcmp(mem, "\x01\x02\x03\x04", 4), 0);
}

// ---- checked multiplication
// -----------------------------------------------------------------------

struct MultLog
{
    int calls = 0;
    std::string what;
    // Static, so it can be passed as a plain function pointer; the log arrives through opaque. It
    // returns normally, so the multiplication goes on to deliver its 0.
    static void Error(pdc_core *, const char *what, void *opaque)
    {
        MultLog *l = static_cast<MultLog *>(opaque);
        ++l->calls;
        l->what = what;
    }
};

TEST_F(ParamsTest, CheckedMultiplication)
{
    // 65536 * 65536 is 2^32, one more than 32 bits hold, whereas 65535 * 65537 is 2^32 - 1 and
    // just fits.
    EXPECT_EQ(pdc_check_mult(65536, 65536), 0);
    EXPECT_EQ(pdc_check_mult(65535, 65537), 1);
    EXPECT_EQ(pdc_check_mult(7, 0), 1);
    EXPECT_EQ(pdc_mult_fits(0xFFFFFFFFu, 1), 1);

    MultLog log;
    EXPECT_EQ(pdc_mult_checked(pdc, 1000, 1000, "w * h", MultLog::Error, &log), 1000000u);
    EXPECT_EQ(pdc_mult_checked(pdc, 65536, 65536, "w * h", MultLog::Error, &log), 0u);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.what, "w * h");

    // The first result rounds down and the second up: 3 * 5 = 15 bits give 1 and 2 bytes. In the
    // fifth row the bit count is 2^32, but 16 / 8 = 2 is taken first, so 0x20000000 bytes still
    // fit. In the last row neither factor divides by 8, and the product overflows to 0.
    struct Case
    {
        uint32_t a, b, bytes, roundup;
    } cases[] = {
        {3, 5, 1, 2}, // 15 bits
        {8, 3, 3, 3}, // a whole factor of 8
        {3, 16, 6, 6},
        {0, 7, 0, 0},
        {0x10000000u, 16, 0x20000000u, 0x20000000u}, // divides before multiplying
        {0xFFFFFFFFu, 9, 0, 0},                      // wraps
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(pdc_mult_bits_checked(pdc, c.a, c.b, "bits", MultLog::Error, &log), c.bytes)
            << c.a << " " << c.b;
        EXPECT_EQ(pdc_mult_bits_roundup_checked(pdc, c.a, c.b, "bits", MultLog::Error, &log),
                  c.roundup)
            << c.a << " " << c.b;
    }
    // One call came from 65536 * 65536 above, and two from the last row, one for each rounding.
    EXPECT_EQ(log.calls, 3) << "one report per wrapped product";
    EXPECT_EQ(pdc_mult_whole_bytes(3, 8), 1);
    EXPECT_EQ(pdc_mult_whole_bytes(3, 5), 0);
    EXPECT_EQ(pdc_mult_whole_bytes(0x80000000u, 3), 1) << "the 64-bit product decides";
}

TEST(CorePdfx, Identifiers)
{
    // All parts of the claim must fit together: 4, 3 with 2004 has a name, the same pair with 2010
    // has none.
    struct Case
    {
        pdc_pdfx_claim claim;
        const char *id;
    } cases[] = {
        {{4, 3, 2004}, "PDF/X-4"},       {{3, 0, 2003}, "PDF/X-3:2003"},
        {{1, 2, 2001}, "PDF/X-1a:2001"}, {{5, 7, 2004}, "PDF/X-5pg"},
        {{4, 3, 2010}, nullptr},         {{0, 0, 0}, nullptr},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(pdc_get_pdfx_identifier(&c.claim), c.id);
}

} // namespace
