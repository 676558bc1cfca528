// Code pages, byte-string conversion and the file-name encoding of the locale.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "options_test_util.h"
#include "options/pdc_codepage.h"

namespace
{

using vtest::Lines;

// These tests build a small code page from text lines, decode and convert bytes with it and with
// the built-in encodings, and map locale variables to encodings. LoadCp936 registers the page in
// the core, after which it's found by name or number. Conversions made through the fixture's
// Convert use temporary memory, so tests end with pdc_tmlist_cleanup.
class Codepage : public vtest::CoreTest
{
  protected:
    int LoadCp936()
    {
        // Each line holds a code and its Unicode value in hexadecimal. The blank line must be
        // skipped, and 813F comes after 8140 on purpose, to make the trail range grow downwards.
        Lines l{{"41 0041", "8140 3000", "8141 3001", "", "813F 30FF"}};
        pdc_mb_encoding *mb = pdc_parse_mb_lines(pdc, "cp936", 936, "cp936.txt", Lines::Next, &l);
        EXPECT_NE(mb, nullptr);
        return pdc_insert_encoding_vector(pdc, nullptr, mb);
    }
    // The code page is passed by value and its local copy goes to the library, so a change made
    // there doesn't reach the test.
    std::vector<int> Convert(const char *enc, int cp, const std::string &bytes,
                             pdc_convert_record *conv, pdc_bool *ok)
    {
        pdc_utf16 *out = nullptr;
        size_t outlen = 0;
        *ok = pdc_convert_byte_string(pdc, enc, &cp, conv, bytes.data(), bytes.size(), &out,
                                      &outlen, PDC_CONV_TMPALLOC);
        std::vector<int> r;
        // outlen is in bytes, hence the division by 2 for units. An empty result can mean failure
        // or a text whose characters were all dropped; only ok tells them apart.
        if (*ok)
            r.assign(out, out + outlen / 2);
        return r;
    }
};

TEST_F(Codepage, ParseAndDecode)
{
    LoadCp936();
    pdc_mb_encoding *mb = pdc_find_mb_encoding(pdc, 936);
    ASSERT_NE(mb, nullptr);
    EXPECT_EQ(mb->table->single[0x81], PDC_MB_LEADBYTE);
    // the out-of-order line widened the page down to 0x3F
    EXPECT_EQ(mb->table->pages[0x81]->firsttrail, 0x3F);
    // Offsets matter here: 81 40 starts at 0, the single byte 41 is at 2, 81 3F starts at 3, and a
    // lone lead byte is at 5.
    const pdc_byte text[] = {0x81, 0x40, 0x41, 0x81, 0x3F, 0x81};
    size_t pos = 0;
    EXPECT_EQ(pdc_get_mb_code(mb, text, &pos, 6), 0x3000);
    // After a two-byte code the position stands on its trail byte, not behind it, so a loop over
    // the text still has to step on by one.
    EXPECT_EQ(pos, 1u);
    pos = 3;
    EXPECT_EQ(pdc_get_mb_code(mb, text, &pos, 6), 0x30FF);
    pos = 5;
    EXPECT_EQ(pdc_get_mb_code(mb, text, &pos, 6), 0); // lead byte at the end
    // Trail byte 0x20 lies below the page's first trail 0x3F and must give 0 without reading in
    // front of the values.
    const pdc_byte low[] = {0x81, 0x20};
    pos = 0;
    EXPECT_EQ(pdc_get_mb_code(mb, low, &pos, 2), 0);

    int cp = 0;
    // The index -3 only says that the encoding is a code page; which one comes back through cp.
    // Both are needed to get the name again.
    EXPECT_EQ(pdc_find_encoding(pdc, "cp936", &cp), -3);
    EXPECT_EQ(cp, 936);
    EXPECT_STREQ(pdc_get_encoding_name(pdc, -3, 936), "cp936");
}

TEST_F(Codepage, SyntaxErrors)
{
    // The first case fails on its second line, after a good one, so the parser has to give up with
    // a table already begun. The others have a non-hexadecimal digit and a value above U+10FFFF.
    struct Case
    {
        std::vector<std::string> lines;
        const char *badline;
    } cases[] = {
        {{"8140 3000", "8141 3001 3002"}, "8141 3001 3002"},
        {{"81G0 3000"}, "81G0 3000"},
        {{"8140 110000"}, "8140 110000"},
    };
    for (const Case &c : cases)
    {
        Lines l{c.lines};
        EXPECT_EQ(pdc_parse_mb_lines(pdc, "cp936", 936, "/cp/cp936.txt", Lines::Next, &l), nullptr);
        EXPECT_EQ(pdc_get_errnum(pdc), 1551);
        EXPECT_EQ(std::string(pdc_get_errmsg(pdc)),
                  std::string("Syntax error in encoding file '/cp/cp936.txt' (line '") + c.badline +
                      "')");
    }
    // A source that yields no line makes no encoding either.
    Lines none{{}};
    EXPECT_EQ(pdc_parse_mb_lines(pdc, "cp936", 936, "x", Lines::Next, &none), nullptr);
}

// Every allocation of the reader may fail: each run ends in success or the out-of-memory
// error, with the half-built table and the token lists freed.
TEST(CodepageFile, ParseUnderFailingAllocator)
{
    for (long failat = 0;; ++failat)
    {
        vtest::CoreEnv fenv;
        pdc_core *fp = fenv.NewCore();
        // Adding the calls made so far skips the allocations of NewCore: with failat 0 the first
        // allocation of the parser itself fails.
        fenv.fail_at = fenv.calls + failat;
        Lines l{{"41 0041", "8140 3000", "8141 3001", "8240 3100"}};
        // The value is assigned inside the macro and read after it. If an error leaves by a jump,
        // only a volatile local is sure to keep its value.
        pdc_mb_encoding *volatile mb = nullptr;
        int err = VTEST_ERRNUM(
            fp, mb = pdc_parse_mb_lines(fp, "cp936", 936, "cp936.txt", Lines::Next, &l));
        EXPECT_TRUE(err == 0 || err == 1000) << err;
        if (err == 0)
        {
            ASSERT_NE(mb, nullptr);
            // Code 8240 is the only one on page 0x82, so its trail 0x40 is the first and its value
            // sits at index 0.
            EXPECT_EQ(mb->table->pages[0x82]->values[0], 0x3100);
        }
        pdc_delete_mb_encoding(fp, mb);
        pdc_delete_core(fp);
        // Checked after page and core are both deleted, so anything still live was lost by the
        // parser.
        EXPECT_EQ(fenv.live, 0) << failat;
        // The first run without an error needed fewer allocations than failat allows, so every
        // earlier one has been made to fail.
        if (err == 0)
            break;
    }
}

TEST_F(Codepage, NamesOfCodePages)
{
    // The digits after "cp" may be decimal, or hexadecimal when written as 0x3A8 or <3A8>. Zero, a
    // negative number or trailing characters give 0, which stands for no code page.
    EXPECT_EQ(pdc_mb_codepage_of_name("cp936"), 936);
    EXPECT_EQ(pdc_mb_codepage_of_name("cp0x3A8"), 0x3A8);
    EXPECT_EQ(pdc_mb_codepage_of_name("cp"), 0);
    EXPECT_EQ(pdc_mb_codepage_of_name("936"), 0);
    EXPECT_EQ(pdc_mb_codepage_of_name("cpx"), 0);
    EXPECT_EQ(pdc_mb_codepage_of_name("cp<3A8>"), 0x3A8);
    EXPECT_EQ(pdc_mb_codepage_of_name("0x936"), 0) << "a number as a whole names no code page";
    EXPECT_EQ(pdc_mb_codepage_of_name("cp-5"), 0);
    EXPECT_EQ(pdc_mb_codepage_of_name("cp0"), 0);
    EXPECT_EQ(pdc_mb_codepage_of_name("cp936x"), 0);
    // Starting from 7 shows that a failed read sets the number to 0 and doesn't leave it alone.
    int cp = 7;
    EXPECT_EQ(pdc_read_mb_encoding(pdc, "cp936", nullptr, &cp), nullptr);
    EXPECT_EQ(cp, 0);
}

TEST_F(Codepage, ConvertByteStrings)
{
    pdc_bool ok;
    EXPECT_EQ(Convert("winansi", 0, "A\x80", nullptr, &ok), std::vector<int>({0x41, 0x20AC}));
    EXPECT_TRUE(ok);
    // Winansi has no value for 0x81. Without a record the code isn't dropped but becomes a unit of
    // 0, which keeps one unit per byte.
    EXPECT_EQ(Convert("winansi", 0, "\x81", nullptr, &ok), std::vector<int>({0}));

    pdc_convert_record conv = {};
    conv.glyphcheck = PDC_GLYPHCHECK_REPLACE;
    conv.replacechar = 0x3F;
    EXPECT_EQ(Convert("winansi", 0, "a\x81", &conv, &ok), std::vector<int>({0x61, 0x3F}));
    EXPECT_EQ(conv.errcount, 1);
    conv.glyphcheck = PDC_GLYPHCHECK_DROP;
    EXPECT_EQ(Convert("winansi", 0, "a\x81", &conv, &ok), std::vector<int>({0x61}));
    conv.glyphcheck = PDC_GLYPHCHECK_DROP;
    // Dropping the only character leaves an empty text, and that is still a success.
    EXPECT_EQ(Convert("winansi", 0, "\x81", &conv, &ok), std::vector<int>());
    EXPECT_TRUE(ok);
    conv.glyphcheck = PDC_GLYPHCHECK_ERROR;
    Convert("winansi", 0, "a\x81", &conv, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(pdc_get_errnum(pdc), 1556);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Code x81 has no Unicode value in encoding 'winansi'");

    // The error is reset so that the number checked next can't be the one left by the call before.
    pdc_reset_errnum(pdc);
    Convert("builtin", 0, "a", nullptr, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(pdc_get_errnum(pdc), 1566);
    pdc_reset_errnum(pdc);
    Convert("nonexistent", 0, "a", nullptr, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(pdc_get_errnum(pdc), 1552);
    Convert("winansi", 0, "", nullptr, &ok);
    EXPECT_FALSE(ok);
    // An empty encoding name leaves the choice to the code page number; 1234 isn't loaded, which
    // has an error of its own.
    Convert("", 1234, "a", nullptr, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(pdc_get_errnum(pdc), 1553);
    pdc_tmlist_cleanup(pdc);
}

TEST_F(Codepage, ConvertCodePageAndCallerBuffer)
{
    LoadCp936();
    pdc_bool ok;
    // The final 0x81 is a lead byte without a trail. Without a record it becomes 0, and in error
    // mode below it fails the whole text.
    EXPECT_EQ(Convert("", 936, "A\x81\x40\x81", nullptr, &ok), std::vector<int>({0x41, 0x3000, 0}));
    pdc_convert_record conv = {};
    conv.glyphcheck = PDC_GLYPHCHECK_ERROR;
    Convert("", 936, "\x81", &conv, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(pdc_get_errnum(pdc), 1506);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Invalid text string according to the current codepage 'cp936'");

    pdc_utf16 small[1];
    // A non-null out means the caller's buffer, with outlen as its size in bytes. "ab" needs 4
    // bytes and small has 2, the limit that the message quotes.
    pdc_utf16 *out = small;
    size_t outlen = sizeof small;
    int cp = 0;
    EXPECT_FALSE(pdc_convert_byte_string(pdc, "winansi", &cp, nullptr, "ab", 2, &out, &outlen, 0));
    EXPECT_EQ(pdc_get_errnum(pdc), 1934);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Text string too long (> 2)");
    pdc_utf16 fits[2];
    out = fits;
    outlen = sizeof fits;
    EXPECT_TRUE(pdc_convert_byte_string(pdc, "winansi", &cp, nullptr, "ab", 2, &out, &outlen, 0));
    // On return outlen is the size used. Two units fill the buffer exactly, so no room for a
    // terminator is demanded.
    EXPECT_EQ(outlen, 4u);
    EXPECT_EQ(fits[1], 0x62);

    // without flag 32 the buffer belongs to the caller
    out = nullptr;
    outlen = 0;
    // A length of 0 still succeeds for "ab", so it isn't taken as an empty text.
    EXPECT_TRUE(pdc_convert_byte_string(pdc, "winansi", &cp, nullptr, "ab", 0, &out, &outlen, 0));
    pdc_free(pdc, out);
    pdc_tmlist_cleanup(pdc);
}

// The environment belongs to the whole process, so the fixture takes its three variables away
// again after each test.
class LocaleEnv : public Codepage
{
  protected:
    // Null removes a variable, which differs from setting it to an empty string. Each call sets
    // all three, so nothing is left from the step before.
    void SetEnv(const char *lc_all, const char *lc_ctype, const char *lang)
    {
        for (auto [name, value] : {std::pair{"LC_ALL", lc_all}, std::pair{"LC_CTYPE", lc_ctype},
                                   std::pair{"LANG", lang}})
        {
            if (value != nullptr)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    void TearDown() override
    {
        SetEnv(nullptr, nullptr, nullptr);
        Codepage::TearDown();
    }
};

TEST_F(LocaleEnv, FileNameEncoding)
{
    int cp = 9;
    SetEnv("de_DE.ISO8859-1", nullptr, nullptr);
    int enc = pdc_get_locale_encoding(pdc, &cp);
    EXPECT_STREQ(pdc_get_encoding_name(pdc, enc, cp), "iso8859-1");

    SetEnv(nullptr, nullptr, "ja_JP.UTF-8");
    // A UTF-8 locale gives the same index -3 as a code page does.
    EXPECT_EQ(pdc_get_locale_encoding(pdc, &cp), -3);

    // The codeset is what stands between "." and "@": here "iso-8859-15", matched to "iso8859-15"
    // despite the extra hyphen.
    SetEnv(nullptr, nullptr, "de_DE.iso-8859-15@euro");
    enc = pdc_get_locale_encoding(pdc, &cp);
    EXPECT_STREQ(pdc_get_encoding_name(pdc, enc, cp), "iso8859-15");

    SetEnv(nullptr, nullptr, nullptr);
    enc = pdc_get_locale_encoding(pdc, &cp);
    EXPECT_STREQ(pdc_get_encoding_name(pdc, enc, cp), "iso8859-1");

    SetEnv("C", nullptr, nullptr);
    enc = pdc_get_locale_encoding(pdc, &cp);
    EXPECT_STREQ(pdc_get_encoding_name(pdc, enc, cp), "ascii");

    // Only LC_CTYPE is set, and the message names the variable the value came from. The codeset is
    // quoted in lower case.
    SetEnv(nullptr, "xx_XX.EUCxyz", nullptr);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_get_locale_encoding(pdc, &cp)), 1560);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Codeset 'eucxyz' in environment variable 'LC_CTYPE' not supported");

    // The caller provides 8 bytes, so at most 7 characters and the final zero fit:
    // "de_DE_longer.UTF-8" is cut to "de_DE_l".
    char lang[8];
    SetEnv(nullptr, nullptr, "de_DE_longer.UTF-8");
    pdc_get_lang_env(pdc, lang);
    EXPECT_STREQ(lang, "de_DE_l");
    SetEnv(nullptr, nullptr, nullptr);
    pdc_get_lang_env(pdc, lang);
    EXPECT_STREQ(lang, "");
}

} // namespace
