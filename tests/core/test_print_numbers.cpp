// Number writers: integers in a field, PDF numbers and the C-library conversion.
#include <gtest/gtest.h>

#include <locale.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "core/pdc_core.h"
#include "core_test_util.h"
#include "support/warning_log.h"

using vtest::CoreEnv;

namespace
{

// The writers put no terminator: the byte after the text must keep its canary.
template <typename Write> std::string Written(Write write)
{
    char buf[400];
    memset(buf, 'Z', sizeof buf);
    char *end = write(buf);
    EXPECT_EQ(*end, 'Z') << "a writer must not terminate its text";
    return std::string(buf, end);
}

TEST(PrintIntegers, FieldsSignsAndBases)
{
    struct Case
    {
        const char *what;
        std::string got;
        const char *want;
    } cases[] = {
        {"zero pad comes before the sign",
         Written([](char *b) { return pdc_lltoa(b, -12, 5, '0', 0, 0); }), "00-12"},
        {"left alignment pads after the digits",
         Written([](char *b) { return pdc_lltoa(b, -12, 5, ' ', 1, 0); }), "-12  "},
        {"plus sign on a positive value",
         Written([](char *b) { return pdc_lltoa(b, 7, 0, ' ', 0, 1); }), "+7"},
        {"plus sign counts in the width",
         Written([](char *b) { return pdc_lltoa(b, 0, 3, ' ', 0, 1); }), " +0"},
        {"most negative 64-bit value",
         Written([](char *b) { return pdc_lltoa(b, INT64_MIN, 0, ' ', 0, 0); }),
         "-9223372036854775808"},
        {"value wider than the field",
         Written([](char *b) { return pdc_lltoa(b, 123456, 3, '0', 0, 0); }), "123456"},
        {"hexadecimal in upper case",
         Written([](char *b) { return pdc_ulltoa(b, 255, 0, ' ', 16, 0); }), "FF"},
        {"largest 64-bit value",
         Written([](char *b) { return pdc_ulltoa(b, UINT64_MAX, 0, ' ', 10, 0); }),
         "18446744073709551615"},
        {"64 binary digits",
         Written([](char *b) { return pdc_ulltoa(b, UINT64_MAX, 0, ' ', 2, 0); }),
         "1111111111111111111111111111111111111111111111111111111111111111"},
        {"ulltoa left pad", Written([](char *b) { return pdc_ulltoa(b, 5, 4, '*', 10, 1); }),
         "5***"},
        {"ulltoa zero", Written([](char *b) { return pdc_ulltoa(b, 0, 0, ' ', 10, 0); }), "0"},
        {"u64toa zero fills the width with zeros",
         Written([](char *b) { return pdc_u64toa(b, 0, 3, ' ', 10); }), "000"},
        {"u64toa zero with width 0", Written([](char *b) { return pdc_u64toa(b, 0, 0, '0', 10); }),
         "0"},
        {"u64toa zero with negative width",
         Written([](char *b) { return pdc_u64toa(b, 0, -1, '0', 10); }), ""},
        {"u64toa fixed-width offset",
         Written([](char *b) { return pdc_u64toa(b, 1234, 10, '0', 10); }), "0000001234"},
        {"u64toa octal", Written([](char *b) { return pdc_u64toa(b, 8, 0, '0', 8); }), "10"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

struct PrintNumbers : ::testing::Test
{
    CoreEnv env;
    pdc_core *pdc = nullptr;
    void SetUp() override { pdc = env.NewCore(); }
    void TearDown() override { pdc_delete_core(pdc); }

    std::string Pdf(int compatibility, int precision, double value)
    {
        pdc->compatibility = compatibility;
        return Written([&](char *b) { return pdc_ftoa_pdf(pdc, precision, b, value); });
    }
};

TEST_F(PrintNumbers, PdfNumberForms)
{
    struct Case
    {
        int compatibility;
        int precision;
        double value;
        const char *want;
    } cases[] = {
        {200, -1, 0.5, "0.5"},
        {200, -1, 1.0, "1"},
        {200, -1, -2.25, "-2.25"},
        {200, -1, 0.05, "0.05"},        // zeros between the point and the digits
        {200, -1, 1e-7, "0"},           // too close to zero
        {200, -1, -1e-7, "0"},          // ... without a sign
        {200, -1, -0.0, "0"},           // negative zero
        {200, -1, 1e-6, "0.0001"},      // just at the limit: the smallest unit
        {150, -1, 0.00003, "0.0001"},   // small but visible
        {200, -1, -0.00004, "-0.0001"}, // the unit keeps its sign
        {140, -1, -0.00001, "0"},       // old readers: the limit is 1.5e-5
        {140, -1, 0.000015, "0.0001"},
        {200, -1, 0.99999, "1"},   // the rounding carries into the integer part
        {200, -1, -0.99999, "-1"}, // ... and keeps the sign
        {200, -1, 10.00004, "10"}, // the fraction rounds away
        {200, -1, 99.5, "99.5"},   // four places below 100
        {200, -1, 123.456789, "123.457"},
        {200, -1, 1234.56789, "1234.57"},
        {200, -1, 123456.7, "123457"}, // relevant digits used up: no decimals
        {140, -1, 40000.4, "40000"},   // integer rule below 1.5
        {140, -1, 32767.0, "32767"},
        {140, -1, 32766.5, "32766.5"},
        {150, -1, 40000.4, "40000.4"},
        {200, -1, 2147483647.0, "2147483647"},
        {200, -1, -2147483647.0, "-2147483647"},
        {200, -1, -12.0, "-12"}, // whole numbers take the short way, with their sign
        {200, -1, 9.0, "9"},     // ... of one, two and three digits
        {200, -1, 10.0, "10"},
        {200, -1, -99.0, "-99"},
        {200, -1, 100.0, "100"},
        {140, -1, 32768.0, "32768"},           // old readers: the integer rule gives the same
        {140, -1, -2147483647.0, "-2147483647"},
        {200, -1, 12.5, "12.5"},               // places cut after the last non-zero digit
        {200, -1, 0.0625, "0.0625"},
        {200, -1, 7.1000004, "7.1"},
        {200, -1, 3.0102, "3.0102"},           // zeros inside the places stay
        {200, 0, 595.0, "595"},
        {200, 12, 842.0, "842"},
        {200, 2, 0.125, "0.13"}, // half rounds up
        {200, 12, 0.1, "0.1"},   // trailing zeros dropped at the largest precision
        {200, 12, 1.0 / 3.0, "0.333333333333"},
        {200, 0, 0.4, "0"},
        {200, 0, -0.4, "0"},
        {200, 0, 0.6, "1"},
        {200, 1, 0.04, "0.1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Pdf(c.compatibility, c.precision, c.value), c.want)
            << c.value << " at version " << c.compatibility << ", precision " << c.precision;

    // The core's own decimal places and relevant digits.
    pdc->floatdigits = 2;
    EXPECT_EQ(Pdf(200, -1, 3.14159), "3.14");
    pdc->relevantdigits = 3;
    EXPECT_EQ(Pdf(200, -1, 31.4159), "31.4");
}

TEST_F(PrintNumbers, NumbersNoReaderTakesAreClampedWithAWarning)
{
    // A value handed to the writer never loses the document: beyond the range it is the
    // limit with its sign, a value that is no number is 0, and the log says so.
    struct Case
    {
        int compatibility;
        double value;
        const char *want;
        const char *warning; // null: none
    } cases[] = {
        {200, 3e9, "2147483647",
         "[Warning message 1906: \"Floating point number 3000000000.000000 too large for PDF\"]"},
        {200, -3e9, "-2147483647",
         "[Warning message 1906: \"Floating point number -3000000000.000000 too large for PDF\"]"},
        {140, 2147483648.0, "2147483647",
         "[Warning message 1906: \"Floating point number 2147483648.000000 too large for PDF\"]"},
        {200, -INFINITY, "-2147483647",
         "[Warning message 1906: \"Floating point number -inf too large for PDF\"]"},
        {200, NAN, "0",
         "[Warning message 1907: \"Cannot write bad floating point number to PDF (not a "
         "number)\"]"},
        {200, 2147483647.0, "2147483647", nullptr},
        {200, -2147483646.4, "-2147483646", nullptr},
    };
    for (const Case &c : cases)
    {
        vtest::WarningLogFile log;
        log.Start(pdc);
        EXPECT_EQ(Pdf(c.compatibility, -1, c.value), c.want) << c.value;
        EXPECT_EQ(pdc_get_errnum(pdc), 0) << c.value;
        std::string text = log.Text();
        if (c.warning == nullptr)
            EXPECT_EQ(text, "") << c.value;
        else
            EXPECT_NE(text.find(c.warning), std::string::npos) << c.value << "\n" << text;
        pdc_set_logg_options(pdc, "disable");
        pdc_tmlist_cleanup(pdc);
    }

    // Content drawn from SVG clamps by design, without a warning.
    vtest::WarningLogFile log;
    log.Start(pdc);
    pdc->clampreals = 1;
    EXPECT_EQ(Pdf(200, -1, -3e18), "-2147483647");
    EXPECT_EQ(Pdf(200, -1, INFINITY), "2147483647");
    EXPECT_EQ(Pdf(200, -1, -2.5), "-2.5");
    pdc->clampreals = 0;
    EXPECT_EQ(log.Text(), "");
    pdc_set_logg_options(pdc, "disable");
    pdc_tmlist_cleanup(pdc);
}

TEST_F(PrintNumbers, PrecisionBeyondTwelveIsRefused)
{
    // the precision is the caller's format, not a value: it stays an error
    char buf[64];
    for (double v : {1.5, 2.0})
    {
        pdc->compatibility = 200;
        EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_ftoa_pdf(pdc, 13, buf, v)), 1905) << v;
        EXPECT_STREQ(pdc_get_errmsg(pdc), "Number precision 13 too large (> 12)");
    }
    // Below 1.5 a large value is an integer before the precision is looked at.
    EXPECT_EQ(Pdf(140, 13, 40000.0), "40000");
}

TEST_F(PrintNumbers, PdfNumberRoundTripsWithinItsPlaces)
{
    // Every value the writer accepts reads back within half a unit of its last place.
    char buf[PDC_FTOA_PDF_MAXLEN + 1];
    for (double v = -5000.0; v < 5000.0; v += 0.37113)
    {
        char *end = pdc_ftoa_pdf(pdc, -1, buf, v);
        *end = 0;
        ASSERT_EQ(strchr(buf, 'e'), nullptr) << buf;
        double back = strtod(buf, nullptr);
        double places = fabs(v) >= 1000 ? 2 : fabs(v) >= 100 ? 3 : 4;
        EXPECT_LE(fabs(back - v), 0.5 * pow(10, -places) + 1e-9) << v << " -> " << buf;
    }
}

TEST_F(PrintNumbers, CLibraryConversion)
{
    auto Ftoa = [&](const char *format, double value)
    { return Written([&](char *b) { return pdc_ftoa(pdc, format, b, 390, value); }); };
    EXPECT_EQ(Ftoa("%.0f", -0.0), "0") << "negative zero";
    EXPECT_EQ(Ftoa("%.0f", -0.4), "0");
    EXPECT_EQ(Ftoa("%.2f", 1.5), "1.50");
    EXPECT_EQ(Ftoa("%.2f", 0.125), "0.12") << "the C library's own rounding";
    EXPECT_EQ(Ftoa("%g", 0.0001), "0.0001");
    EXPECT_EQ(Ftoa("%8.3f", -3.14159), "  -3.142");
    EXPECT_EQ(Ftoa("%f", NAN), "nan");
    EXPECT_EQ(Ftoa("%10f", INFINITY), "inf") << "not finite: no field";
    EXPECT_EQ(Ftoa("%g", -INFINITY), "-inf");

    // Test-run and "roundfloat" output: twelve digits for "%f", half away from zero.
    pdc->ptfrun = pdc_true;
    EXPECT_EQ(Ftoa("%f", 1.0 / 3.0), "0.333333333333");
    EXPECT_EQ(Ftoa("%.2f", 0.125), "0.13");
    EXPECT_EQ(Ftoa("%.2f", -0.125), "-0.13");
    EXPECT_EQ(Ftoa("%.1f", 1e300).size(), 303u) << "huge values are not rounded to inf";
    pdc->ptfrun = pdc_false;
    pdc->roundfloat = pdc_true;
    EXPECT_EQ(Ftoa("%.2f", 0.125), "0.13");
}

TEST_F(PrintNumbers, CLibraryConversionIsBoundedByItsBuffer)
{
    // 1e300 with "%f" needs 308 characters.
    char buf[320];
    memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_ftoa(pdc, "%f", buf, 16, 1e300)), 1909);
    EXPECT_EQ(buf[0], 'Z') << "nothing is written when the text does not fit";
    char *end = pdc_ftoa(pdc, "%f", buf, 308, 1e300);
    EXPECT_EQ(end - buf, 308);
    EXPECT_EQ(buf[308], 'Z');

    // Longer than any staging buffer: the text is still whole.
    std::string big(700, 'Z');
    end = pdc_ftoa(pdc, "%.600f", &big[0], big.size(), 2.5);
    ASSERT_EQ(end - big.data(), 602);
    EXPECT_EQ(big.substr(0, 4), "2.50");
    EXPECT_EQ(big.find_first_not_of('0', 3), 602u);
}

// A client may switch to a locale whose decimal separator is a comma; nothing we write
// may change with it.
TEST_F(PrintNumbers, DecimalCommaLocaleChangesNothing)
{
    const char *names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"};
    const char *found = nullptr;
    for (const char *n : names)
        if (setlocale(LC_ALL, n) != nullptr)
        {
            found = n;
            break;
        }
    if (found == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed";

    char probe[16];
    snprintf(probe, sizeof probe, "%.1f", 1.5);
    std::string c_library = probe;

    std::string ftoa = Written([&](char *b) { return pdc_ftoa(pdc, "%.1f", b, 16, 1.5); });
    std::string pdf = Written([&](char *b) { return pdc_ftoa_pdf(pdc, -1, b, 1.5); });
    char formatted[64];
    pdc_sprintf(pdc, 0, formatted, sizeof formatted, "%.2f %g", 2.25, 0.5);
    char pdfnum[64];
    pdc_sprintf(pdc, PDC_FMT_PDFNUM, pdfnum, sizeof pdfnum, "%f", -7.75);
    setlocale(LC_ALL, "C");

    ASSERT_EQ(c_library, "1,5") << "the locale " << found << " must use a decimal comma";
    EXPECT_EQ(ftoa, "1.5");
    EXPECT_EQ(pdf, "1.5");
    EXPECT_STREQ(formatted, "2.25 0.5");
    EXPECT_STREQ(pdfnum, "-7.75");
}

} // namespace
