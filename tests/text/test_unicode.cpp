// Unicode services of the text output: normalisation, locales, unusable code points, scripts.
#include <gtest/gtest.h>

#include <string>

#include <unicode/uscript.h>

#include "../document/doc_test_util.h"
#include "api/pdf_lib.h"
#include "options/pdc_optlist.h"
#include "text/pdf_textconv.h"

namespace
{

// The fixture supplies the document handle `p` from its base; the tests below call the library's
// internal text functions on it directly.
struct UnicodeTest : vtest::DocTest
{
    // Returns the normalised text, or a copy of the input when the library hands back null, its
    // sign that nothing had to change. Callers that must tell these two apart pass `changed`,
    // since the returned string alone can't show it.
    std::u16string Normalize(const std::u16string &in, int form, bool *changed = nullptr)
    {
        size_t n = 0;
        pdc_ushort *out = pdf_normalize_text(p, reinterpret_cast<const pdc_ushort *>(in.data()),
                                             in.size(), form, &n);
        if (changed != nullptr)
            *changed = out != nullptr;
        if (out == nullptr)
            return in;
        std::u16string r(reinterpret_cast<const char16_t *>(out), n);
        // The result belongs to the caller and goes back through the library's own release call,
        // so the string above must have copied its `n` units first.
        pdc_free_tmp(p->pdc, out);
        return r;
    }
};

TEST_F(UnicodeTest, NormalisationFormsAndLargeExpansions)
{
    // The form numbers match the keywords tested below: 2 decomposes, 4 composes, 5 composes with
    // compatibility mappings (the fi ligature becomes two letters), and 1 leaves the text alone.
    EXPECT_EQ(u"\u00E9", Normalize(u"e\u0301", 4));
    EXPECT_EQ(u"e\u0301", Normalize(u"\u00E9", 2));
    EXPECT_EQ(u"fi", Normalize(u"\uFB01", 5));
    // Starts as true so that the false expected below can only come from the call.
    bool changed = true;
    EXPECT_EQ(u"e\u0301", Normalize(u"e\u0301", 1, &changed));
    EXPECT_FALSE(changed);
    Normalize(u"", 4, &changed);
    EXPECT_FALSE(changed);

    // one character that decomposes into 18: far more than twice its length
    std::u16string salla = Normalize(u"\uFDFA", 3);
    EXPECT_EQ(18u, salla.size());
    // 3000 units grow to 54000, so a result buffer sized from the input length would not do.
    std::u16string many(3000, u'\uFDFA');
    EXPECT_EQ(3000u * 18u, Normalize(many, 3).size());
    // an unpaired surrogate is kept as it is, not reported as a failure
    EXPECT_EQ(std::u16string(1, u'\xD800'), Normalize(std::u16string(1, u'\xD800'), 4));
}

TEST_F(UnicodeTest, NormalizeOptionTakesItsKeywords)
{
    struct Case
    {
        const char *list;
        int want;
        int errnum;
    } cases[] = {
        {"normalize=nfkc", 5, 0},    {"normalize=NFD", 2, 0}, {"normalize=none", 1, 0}, {"", -1, 0},
        {"normalize=nfx", -1, 1414},
    };
    static const pdc_option_def defs[] = {
        {"normalize", pdc_stringlist, 0, 1, 1, 0.0, 32.0, nullptr, 0}, PDC_OPT_TERMINATE};
    for (const Case &c : cases)
    {
        // -1 marks "not set": the empty option list must leave it untouched, while
        // "normalize=none" must overwrite it with 1.
        int form = -1;
        std::string msg;
        int errnum = Errnum(
            [&]
            {
                pdc_option_result *r = pdc_parse_optionlist(p->pdc, c.list, defs, pdc_true);
                pdf_get_normalize_option(p, r, &form);
                pdc_cleanup_optionlist(p->pdc, r);
            },
            &msg);
        EXPECT_EQ(c.errnum, errnum) << c.list;
        // `want` is compared only on success. The literal message fits the single failing row, so
        // another bad keyword needs an expected message of its own.
        if (errnum == 0)
            EXPECT_EQ(c.want, form) << c.list;
        else
            EXPECT_EQ("Option 'normalize' has bad keyword 'nfx'", msg);
    }
}

TEST_F(UnicodeTest, LocalesAreCheckedPartByPart)
{
    struct Case
    {
        const char *locale;
        const char *language, *country;
        int errnum;
        const char *msg;
    } cases[] = {
        {"de_DE", "de", "DE", 0, nullptr},
        {"en", "en", "", 0, nullptr},
        {"", "", "", 0, nullptr},
        {"xx_YY", "xx", "YY", 2255, "Locale 'xx_YY' contains invalid language code 'xx'"},
        {"de_XX", "de", "XX", 2256, "Locale 'de_XX' contains invalid country code 'XX'"},
    };
    for (const Case &c : cases)
    {
        // The "?" filler shows that an absent part is really written as an empty string, as for
        // the country of "en".
        char language[32] = "?", country[32] = "?";
        std::string msg;
        int errnum = Errnum([&] { pdf_check_locale(p, c.locale, language, country); }, &msg);
        EXPECT_EQ(c.errnum, errnum) << c.locale;
        // Both parts are compared for failing rows too: "xx_YY" must still deliver "xx" and "YY"
        // although error 2255 is raised.
        EXPECT_STREQ(c.language, language) << c.locale;
        EXPECT_STREQ(c.country, country) << c.locale;
        if (c.msg != nullptr)
        {
            EXPECT_EQ(c.msg, msg);
        }
    }
}

TEST_F(UnicodeTest, UnusableCodePointsAndScripts)
{
    struct Case
    {
        // An int, because U+1E900 does not fit in 16 bits.
        int u;
        int unusable;
        int script;
    } cases[] = {
        {0x0041, 0, USCRIPT_LATIN},   {0x0007, 1, USCRIPT_COMMON},    {0xE000, 1, USCRIPT_UNKNOWN},
        {0x0378, 1, USCRIPT_UNKNOWN}, {0x03B1, 0, USCRIPT_GREEK},     {0x4E2D, 0, USCRIPT_HAN},
        {0x1E900, 0, USCRIPT_ADLAM},  {0x0301, 0, USCRIPT_INHERITED},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(c.unusable, pdf_is_unusable_unicode(p, c.u) ? 1 : 0) << std::hex << c.u;
        EXPECT_EQ(c.script, pdf_get_unicode_script(c.u)) << std::hex << c.u;
    }
    // out of range: no code, no index past the counters
    EXPECT_EQ(0, pdf_get_unicode_script(-1));
    // 0x110000 is the first value past the last code point, 0x10FFFF. The 0 returned equals
    // USCRIPT_COMMON.
    EXPECT_EQ(0, pdf_get_unicode_script(0x110000));
    // A second cleanup in a row must be harmless, and the query after it must still answer
    // correctly.
    pdf_cleanup_unicode_set(p);
    pdf_cleanup_unicode_set(p);
    EXPECT_EQ(0, pdf_is_unusable_unicode(p, 0x42));
}

TEST(ScriptOrder, MostFrequentFirstThenAscending)
{
    int counts[PDF_SCRIPT_COUNT] = {};
    int codes[PDF_SCRIPT_COUNT];
    // With no counts there is nothing to list, and `codes` stays unread because it was never
    // initialised.
    EXPECT_EQ(0, pdf_get_script_order(counts, codes));
    // Common and Latin have counts here but are missing from the result, so seven non-zero
    // counters give five codes; Latin's 50 does not win first place.
    counts[USCRIPT_COMMON] = 9;
    counts[USCRIPT_LATIN] = 50;
    counts[USCRIPT_GREEK] = 1;
    counts[USCRIPT_CYRILLIC] = 5;
    counts[USCRIPT_HAN] = 10;
    counts[USCRIPT_ARABIC] = 10;
    // The last slot checks that the scan reaches the end of the array.
    counts[PDF_SCRIPT_COUNT - 1] = 2;
    ASSERT_EQ(5, pdf_get_script_order(counts, codes));
    EXPECT_EQ(USCRIPT_ARABIC, codes[0]); // equal counts: the lower code
    // Only the first place depends on frequency. The rest follow by script code, so Cyrillic with
    // 5 and Greek with 1 come before Han with 10.
    EXPECT_EQ(USCRIPT_CYRILLIC, codes[1]);
    EXPECT_EQ(USCRIPT_GREEK, codes[2]);
    EXPECT_EQ(USCRIPT_HAN, codes[3]);
    EXPECT_EQ(PDF_SCRIPT_COUNT - 1, codes[4]);
}

} // namespace
