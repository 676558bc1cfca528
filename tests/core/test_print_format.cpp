// The formatted-output engine: conversions, bounds, unknown conversions and file output.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdarg.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "core/pdc_core.h"
#include "core_test_util.h"

using vtest::CoreEnv;

namespace
{

struct PrintFormat : ::testing::Test
{
    CoreEnv env;
    pdc_core *pdc = nullptr;
    void SetUp() override { pdc = env.NewCore(); }
    void TearDown() override { pdc_delete_core(pdc); }

    // For formats that do not raise.
    std::string F(int flags, const char *fmt, ...)
    {
        char buf[4096];
        va_list ap;
        va_start(ap, fmt);
        int n = pdc_vsprintf(pdc, flags, buf, sizeof buf, fmt, ap);
        va_end(ap);
        EXPECT_EQ((size_t)n, strlen(buf)) << "count of " << fmt;
        return buf;
    }

    // Cut output into `size` bytes; the count comes back in `*count`.
    std::string Cut(size_t size, int *count, const char *fmt, ...)
    {
        char buf[64];
        memset(buf, 'Z', sizeof buf);
        va_list ap;
        va_start(ap, fmt);
        *count = pdc_vsnprintf(pdc, buf, size, fmt, ap);
        va_end(ap);
        EXPECT_EQ(buf[size], 'Z') << "nothing past the buffer";
        return std::string(buf, strnlen(buf, size));
    }
};

TEST_F(PrintFormat, Conversions)
{
    int dummy = 0;
    struct Case
    {
        std::string got;
        const char *want;
    } cases[] = {
        // integers: width, alignment, sign, zero pad before the sign, hexadecimal upper case
        {F(0, "%5d", 42), "   42"},
        {F(0, "%-5d|", 42), "42   |"},
        {F(0, "%+d %+d", 7, -7), "+7 -7"},
        {F(0, "%05d", -12), "00-12"},
        {F(0, "%-05d|", -12), "-12  |"},
        {F(0, "% d", 5), "5"},
        {F(0, "%x %X", 255, 255), "FF FF"},
        {F(0, "%u", 4294967295u), "4294967295"},
        {F(0, "%08X", 0xBEEFu), "0000BEEF"},
        {F(0, "%.3d", 5), "5"},
        // 64-bit arguments at their real width
        {F(0, "%lld", LLONG_MIN), "-9223372036854775808"},
        {F(0, "%llu %llX", ULLONG_MAX, 0xFEDCBA9876543210ull),
         "18446744073709551615 FEDCBA9876543210"},
        {F(0, "%ld %ld", 1L << 40, LONG_MIN), "1099511627776 -9223372036854775808"},
        {F(0, "%lu %lx", ULONG_MAX, 0x123456789abUL), "18446744073709551615 123456789AB"},
        {F(0, "%zu %zx %zX", SIZE_MAX, (size_t)1 << 36, (size_t)255),
         "18446744073709551615 1000000000 FF"},
        {F(0, "%ld|%d|%zu|%s", -5L, 6, (size_t)7, "x"), "-5|6|7|x"},
        // width and precision from arguments
        {F(0, "%*d|", 5, 42), "   42|"},
        {F(0, "%*d|", -5, 42), "42   |"},
        {F(0, "%.*s|%.*s", 2, "abc", -1, "abc"), "ab|abc"},
        // characters and the percent sign
        {F(0, "%c%5c", 'A', 'B'), "AB"},
        {F(0, "100%%"), "100%"},
        // texts: precision cuts, width pads, null prints (NULL) uncut
        {F(0, "%.3s", "abcdef"), "abc"},
        {F(0, "%.0s|", "abc"), "|"},
        {F(0, "%.s", "abc"), "abc"},
        {F(0, "%6s|%-6s|", "ab", "ab"), "    ab|ab    |"},
        {F(0, "%2s", "abcdef"), "abcdef"},
        {F(0, "%8s", (const char *)nullptr), "  (NULL)"},
        {F(0, "%.2s", (const char *)nullptr), "(NULL)"},
        {F(0, "%-6a|%.2a", "text", "text"), "text  |te"},
        // a null %T text skips its length argument as well
        {F(0, "%8T%d", (const char *)nullptr, 5, 9), "  (NULL)9"},
        // pointers
        {F(0, "%p", (void *)nullptr), "0x0"},
        {F(0, "%p", (void *)0xABCDEFul), "0xabcdef"},
        // the C library's floating point, with width, flags and precision as in C
        {F(0, "%.2f", 1.5), "1.50"},
        {F(0, "%f", 1.0), "1.000000"},
        {F(0, "%8.3f|%-8.1f|", 3.14159, 3.14159), "   3.142|3.1     |"},
        {F(0, "%08.2f", -1.5), "-0001.50"},
        {F(0, "%*.*f", 7, 2, 2.5), "   2.50"},
        {F(0, "%*.1f|", -6, 2.5), "2.5   |"},
        {F(0, "%+.1f %g %g", 2.0, 1e20, 0.5), "+2.0 1e+20 0.5"},
        {F(0, "%#.0f", 3.0), "3."},
        {F(16384, "%.2f", 1.0), "1.00"}, // other flag bits change nothing
        // PDF numbers: precision only, width and flags ignored
        {F(PDC_FMT_PDFNUM, "%f", 1.0), "1"},
        {F(PDC_FMT_PDFNUM, "%.2f", 0.125), "0.13"},
        {F(PDC_FMT_PDFNUM, "%g %f", 0.5, -0.0), "0.5 0"},
        {F(PDC_FMT_PDFNUM, "[%8.2f %+f]", 0.125, 3.0), "[0.13 3]"},
        {F(PDC_FMT_PDFNUM, "%.*f", 1, 2.25), "2.3"},
        {F(PDC_FMT_PDFNUM, "%d %s", 3, "x"), "3 x"},
    };
    (void)dummy;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;

    // A text with its length: the arguments after it are read in step.
    std::string text = F(0, "%T|%d", "abc", 3, 9);
    EXPECT_EQ(text.substr(text.size() - 2), "|9");

    char libc[32];
    void *p = &dummy;
    snprintf(libc, sizeof libc, "%p", p);
    EXPECT_EQ(F(0, "%p", p), libc);
}

TEST_F(PrintFormat, LargeFieldsAreWhole)
{
    // Literal text longer than the staging buffer.
    std::string lit(3000, 'x');
    lit[1500] = 'y';
    EXPECT_EQ(F(0, lit.c_str()), lit);

    // A floating-point field far wider than any staging buffer.
    std::string wide = F(0, "%2000.1f|", 2.5);
    EXPECT_EQ(wide.size(), 2001u);
    EXPECT_EQ(wide.substr(1995), "  2.5|");
    std::string prec = F(0, "%.1500f", 0.5);
    EXPECT_EQ(prec.size(), 1502u);
    EXPECT_EQ(prec.substr(0, 3), "0.5");
    EXPECT_EQ(prec.find_first_not_of('0', 3), std::string::npos);

    std::string padded = F(0, "%1500d|", 7);
    EXPECT_EQ(padded.size(), 1501u);
    EXPECT_EQ(padded.substr(1498), " 7|");
}

TEST_F(PrintFormat, CutModeKeepsCounting)
{
    int count = 0;
    std::string twenty(20, 'a');
    for (char &c : twenty)
        c = (char)('a' + (&c - &twenty[0]));

    EXPECT_EQ(Cut(8, &count, "%s", twenty.c_str()), "abcdefg");
    EXPECT_EQ(count, 20) << "cut characters are counted";
    EXPECT_EQ(Cut(5, &count, "ab%scd", "xyz"), "abxy");
    EXPECT_EQ(count, 7);
    EXPECT_EQ(Cut(6, &count, "%10d", 1), "     ");
    EXPECT_EQ(count, 10);
    EXPECT_EQ(Cut(8, &count, "%2000f", 1.0), "       ") << "wide float into a small buffer";
    EXPECT_EQ(count, 2000);
    EXPECT_EQ(Cut(1, &count, "abc"), "");
    EXPECT_EQ(count, 3);

    // A huge width costs no time once the buffer is full.
    EXPECT_EQ(Cut(8, &count, "%*d", INT_MAX, 1), "       ");
    EXPECT_EQ(count, INT_MAX);
}

int Measure(pdc_core *pdc, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = pdc_vsnprintf(pdc, nullptr, 0, fmt, ap);
    va_end(ap);
    return n;
}

TEST_F(PrintFormat, MeasuringWithoutBuffer)
{
    EXPECT_EQ(Measure(pdc, "%d-%s", 12345, "abc"), 9);
}

TEST_F(PrintFormat, RaisingModeIsBoundedByTheRealSize)
{
    // A 16-byte buffer inside a larger array: nothing past it may change.
    char area[48];
    memset(area, 'Z', sizeof area);
    std::string twenty(20, 'q');

    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_sprintf(pdc, 0, area, 16, "%s", twenty.c_str())), 1909);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Buffer overflow in formatting function");
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_snprintf(pdc, area, 16, "%s", twenty.c_str())), 1909);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_sprintf(pdc, 0, area, 16, "%20d", 1)), 1909);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_sprintf(pdc, 0, area, 16, "%20.1f", 1.0)), 1909);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_sprintf(pdc, 0, area, 16, "%.20f", 1.0)), 1909);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_sprintf(pdc, 0, area, 16, "0123456789abcdef")), 1909)
        << "the terminator needs its byte";
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_sprintf(pdc, 0, area, 0, "")), 1909);
    for (size_t i = 16; i < sizeof area; ++i)
        ASSERT_EQ(area[i], 'Z') << "byte " << i << " past the buffer was written";

    // The text before the piece that overflowed stays, unterminated.
    memset(area, 'Z', sizeof area);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_sprintf(pdc, 0, area, 8, "abc%s", "defghijk")), 1909);
    EXPECT_EQ(std::string(area, 4), "abcZ");

    // Exactly fitting output with its terminator.
    int n = -1;
    EXPECT_EQ(VTEST_ERRNUM(pdc, n = pdc_sprintf(pdc, 0, area, 16, "%s", "0123456789abcde")), 0);
    EXPECT_EQ(n, 15);
    EXPECT_STREQ(area, "0123456789abcde");
}

// A va_list passed through by pdc_vsprintf: the size given is the bound, not 4096.
int VsprintfInto(pdc_core *pdc, char *buf, size_t size, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = pdc_vsprintf(pdc, 0, buf, size, fmt, ap);
    va_end(ap);
    return n;
}

TEST_F(PrintFormat, VsprintfUsesTheGivenSize)
{
    char area[32];
    memset(area, 'Z', sizeof area);
    EXPECT_EQ(VTEST_ERRNUM(pdc, VsprintfInto(pdc, area, 10, "%s", "0123456789")), 1909);
    EXPECT_EQ(area[10], 'Z');
}

TEST_F(PrintFormat, UnknownConversions)
{
    struct Case
    {
        const char *fmt;
        const char *shown; // the conversion as the message shows it
    } cases[] = {
        {"%q", "%q"},
        {"x %hd y", "%hd"},
        {"%lf", "%lf"},
        {"%llq", "%llq"},
        {"%zd", "%zd"},
        {"%e", "%e"},
        {"%i", "%i"},
        {"%l", "%l"},
        {"%ll", "%ll"},
        {"%z", "%z"},
        {"%5", "%5"},
        {"%", "%"},
        {"%qabcdefghij", "%qabcdef"},
        {"%\x01x", "%\\1x"},
        {"%\xff", "%\\377"},
        {"%\tx", "%\\11x"},
    };
    char buf[64];
    for (const Case &c : cases)
    {
        EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_sprintf(pdc, 0, buf, sizeof buf, c.fmt)), 1908) << c.fmt;
        EXPECT_EQ(pdc_get_errmsg(pdc), "Unknown printf format '" + std::string(c.shown) + "'");
        EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_check_printf_format(pdc, strchr(c.fmt, '%'))), 1908);
    }

    // The output before the conversion stays in the buffer.
    memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_sprintf(pdc, 0, buf, sizeof buf, "abc%q")), 1908);
    EXPECT_EQ(std::string(buf, 4), "abcZ");

    EXPECT_EQ(pdc_check_printf_format(pdc, "%-08.3f rest"), 7u);
    EXPECT_EQ(pdc_check_printf_format(pdc, "%lld"), 4u);
    EXPECT_EQ(pdc_check_printf_format(pdc, "%*.*s"), 5u);
}

TEST_F(PrintFormat, InTheErrorStateFormattingGoesOn)
{
    // An external catch leaves the core in the error state: raises then return.
    if (setjmp(pdc_jbuf(pdc, 1)) == 0)
        pdc_error(pdc, 1918, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(pdc_catch_extern(pdc));
    ASSERT_TRUE(pdc_in_error(pdc));

    char buf[16];
    EXPECT_EQ(pdc_sprintf(pdc, 0, buf, sizeof buf, "a%qb%d", 5), 3);
    EXPECT_STREQ(buf, "ab5") << "formatting goes on after the unknown conversion";
    EXPECT_EQ(pdc_sprintf(pdc, 0, buf, sizeof buf, "ab%"), 2);
    EXPECT_STREQ(buf, "ab");
    // A piece that does not fit is left out; the output stays terminated in its bound.
    pdc_sprintf(pdc, 0, buf, 4, "ab%sc", "xyz");
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(pdc_get_errnum(pdc), 1918) << "the first error is kept";
}

TEST_F(PrintFormat, FileOutput)
{
    FILE *fp = tmpfile();
    ASSERT_NE(fp, nullptr);
    std::string lit(1500, 'l');
    std::string expected;

    EXPECT_EQ(pdc_fprintf(pdc, fp, "%s=%05d %.2f\n", "key", 42, 0.5), 15);
    expected += "key=00042 0.50\n";
    EXPECT_EQ(pdc_fprintf(pdc, fp, "%s", lit.c_str()), 1500);
    expected += lit;
    EXPECT_EQ(pdc_fprintf(pdc, fp, "%3000d|", 7), 3001);
    expected += std::string(2999, ' ') + "7|";
    for (int i = 0; i < 300; ++i)
        pdc_fprintf(pdc, fp, "%d,", i);
    for (int i = 0; i < 300; ++i)
        expected += std::to_string(i) + ",";
    // Written before an unknown conversion: kept.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_fprintf(pdc, fp, "tail%hd", (short)1)), 1908);
    expected += "tail";

    long size = ftell(fp);
    ASSERT_EQ(size, (long)expected.size()) << "files get no terminator";
    rewind(fp);
    std::string got(expected.size(), 0);
    ASSERT_EQ(fread(&got[0], 1, got.size(), fp), got.size());
    fclose(fp);
    EXPECT_EQ(got, expected);
}

TEST_F(PrintFormat, TextCopyUnderFailingAllocations)
{
    // %a copies its text: every allocation failure ends in 1000 and nothing leaks.
    bool succeeded = false;
    for (long n = 0; n < 10 && !succeeded; ++n)
    {
        CoreEnv fenv;
        pdc_core *fp = fenv.NewCore();
        ASSERT_NE(fp, nullptr);
        fenv.fail_at = fenv.calls + n;
        char buf[32];
        int err = VTEST_ERRNUM(fp, pdc_sprintf(fp, 0, buf, sizeof buf, "<%a>", "copied"));
        if (err == 0)
        {
            EXPECT_STREQ(buf, "<copied>");
            succeeded = true;
        }
        else
            EXPECT_EQ(err, 1000) << "failing allocation " << n;
        pdc_delete_core(fp);
        EXPECT_EQ(fenv.live, 0) << "failing allocation " << n;
    }
    EXPECT_TRUE(succeeded);
}

TEST_F(PrintFormat, ErrorParametersUseTheEngine)
{
    // pdc_errprintf builds message parameters with the engine: 64-bit sizes are exact.
    EXPECT_STREQ(pdc_errprintf(pdc, "%zu/%ld", (size_t)1 << 40, -(1L << 33)),
                 "1099511627776/-8589934592");
}

} // namespace
