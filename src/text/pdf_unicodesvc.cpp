// Unicode services of the text output: normalisation, script codes, locale checks and the
// set of code points that must not reach page text.
#include "text/pdf_textconv.h"
#include "text/pdf_textconv_priv.h"

#include <string.h>

#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "core/pdc_logg.h"
#include "options/pdc_optlist.h"

// Wraps ICU for four jobs: normalising UTF-16 text, checking the language and country of a locale,
// testing code points against a set of unusable ones, and mapping code points to script codes.
// Normalisation turns a form code into an ICU normaliser and runs it twice, first to measure and
// then to fill temporary memory. Only the unusable-character set outlives a call: the first test
// builds it in the text state, later tests reuse it, and the cleanup closes it.
static const UNormalizer2 *normalizer_of(int form, UErrorCode *st)
{
    switch (form)
    {
    case 2:
        return unorm2_getNFDInstance(st);
    case 3:
        return unorm2_getNFKDInstance(st);
    case 4:
        return unorm2_getNFCInstance(st);
    case 5:
        return unorm2_getNFKCInstance(st);
    default:
        return nullptr;
    }
}

// Null with *outlen 0 means either that there was nothing to do or that ICU failed; only the
// failure leaves a warning. A result is temporary memory, and its length is counted in UTF-16
// units.
pdc_ushort *pdf_normalize_text(PDF *p, const pdc_ushort *text, size_t len, int form, size_t *outlen)
{
    static const char fn[] = "pdf_normalize_text";
    pdc_core *pdc = p->pdc;
    *outlen = 0;
    if (form < 0 || form == PDF_NORMALIZE_NONE || len == 0)
        return nullptr;
    // ICU counts in int32_t; client texts are far shorter, but never hand it a wrapped length.
    if (len > (size_t)INT32_MAX / 4)
        return nullptr;
    UErrorCode st = U_ZERO_ERROR;
    const UNormalizer2 *norm = normalizer_of(form, &st);
    pdc_ushort *out = nullptr;
    if (norm != nullptr && st <= U_ZERO_ERROR)
    {
        // Decomposition can grow a text far beyond twice its length: ask for the size first.
        const UChar *src = reinterpret_cast<const UChar *>(text);
        // With no buffer, ICU returns the needed length and sets U_BUFFER_OVERFLOW_ERROR, so that
        // status is the expected outcome here.
        int32_t need = unorm2_normalize(norm, src, (int32_t)len, nullptr, 0, &st);
        if (st == U_BUFFER_OVERFLOW_ERROR || st <= U_ZERO_ERROR)
        {
            // ICU functions return at once when handed a failure status, so the overflow must be
            // cleared before the second pass.
            st = U_ZERO_ERROR;
            // The extra unit leaves room for ICU's terminating zero, which *outlen does not count.
            size_t cap = (size_t)need + 1;
            out = static_cast<pdc_ushort *>(pdc_malloc_tmp(
                pdc, pdc_mul_size(pdc, cap, sizeof(pdc_ushort), fn), fn, nullptr, nullptr));
            need = unorm2_normalize(norm, src, (int32_t)len, reinterpret_cast<UChar *>(out),
                                    (int32_t)cap, &st);
        }
        // ICU warnings are negative, so this test accepts them as success.
        if (st <= U_ZERO_ERROR && need >= 0)
        {
            *outlen = (size_t)need;
            return out;
        }
    }
    // A form without a normaliser gets here with no ICU error, and the warning needs a failure
    // name to show.
    if (st <= U_ZERO_ERROR)
        st = U_ILLEGAL_ARGUMENT_ERROR;
    pdc_warning(pdc, PDF_E_TEXT_NORMALIZATION_TEXT_FAILED, u_errorName(st), nullptr, nullptr,
                nullptr);
    if (out != nullptr)
        pdc_free_tmp(pdc, out);
    return nullptr;
}

void pdf_get_normalize_option(PDF *p, pdc_option_result *res, int *form)
{
    char **values = nullptr;
    // Without the option, *form keeps the caller's value.
    if (pdc_get_optvalues("normalize", res, nullptr, &values) == 0 || values == nullptr)
        return;
    int code = pdc_get_keycode_ci(values[0], pdf_normalize_keylist);
    if (code == PDC_KEY_NOTFOUND)
    {
        pdc_error(p->pdc, 1414, "normalize", values[0], nullptr, nullptr);
        return;
    }
    *form = code;
}

// 1 when a locale made of `prefix` and `part` has a three-letter ISO code for the part.
static bool has_iso3(const char *prefix, const char *part, bool language)
{
    char probe[ULOC_FULLNAME_CAPACITY];
    snprintf(probe, sizeof probe, "%s%s", prefix, part);
    const char *iso3 = language ? uloc_getISO3Language(probe) : uloc_getISO3Country(probe);
    return iso3 != nullptr && iso3[0] != 0;
}

// Both output buffers must hold at least 32 bytes. "de_CH" yields "de" and "CH"; a missing part
// stays empty and is accepted.
void pdf_check_locale(PDF *p, const char *locale, char *language, char *country)
{
    pdc_core *pdc = p->pdc;
    UErrorCode st = U_ZERO_ERROR;
    language[0] = country[0] = 0;
    uloc_getLanguage(locale, language, 32, &st);
    // ICU omits the terminator when a result exactly fills the buffer.
    language[31] = 0;
    // A failure left from the language call would make the country call do nothing.
    st = U_ZERO_ERROR;
    uloc_getCountry(locale, country, 32, &st);
    country[31] = 0;
    if (language[0] != 0 && !has_iso3("", language, true))
    {
        pdc_error(pdc, PDF_E_TEXT_LOCALE_CONTAINS_INVALID_LANGUAGE, locale, language, nullptr,
                  nullptr);
        return;
    }
    // The "und_" prefix puts the code in the country position: "und_DE" yields "DEU", whereas "DE"
    // alone would be read as a language.
    if (country[0] != 0 && !has_iso3("und_", country, false))
        pdc_error(pdc, PDF_E_TEXT_LOCALE_CONTAINS_INVALID_COUNTRY, locale, country, nullptr,
                  nullptr);
}

int pdf_is_unusable_unicode(PDF *p, int u)
{
    static const char pattern[] = "[[:Control:][:Private_Use:][:Unassigned:]]";
    pdc_core *pdc = p->pdc;
    pdf_text_state *ts = pdf_text_state_of(p);
    if (ts->unicode_set == nullptr)
    {
        pdc_init_icu(pdc);
        UChar upattern[sizeof pattern];
        // sizeof counts the terminating zero, so the copy is terminated and length -1 works below.
        u_charsToUChars(pattern, upattern, (int32_t)sizeof pattern);
        UErrorCode st = U_ZERO_ERROR;
        USet *set = uset_openPattern(upattern, -1, &st);
        if (U_FAILURE(st) || set == nullptr)
        {
            if (set != nullptr)
                uset_close(set);
            pdc_error(pdc, PDF_E_FONT_INVALID_UNICODE_SET, pattern, u_errorName(st), nullptr,
                      nullptr);
            return 0;
        }
        // Stored only after success, so a failed build is tried again on the next call.
        ts->unicode_set = set;
    }
    return uset_contains(static_cast<const USet *>(ts->unicode_set), u) ? 1 : 0;
}

void pdf_cleanup_unicode_set(PDF *p)
{
    pdf_text_state *ts = p->text_state;
    if (ts == nullptr)
        return;
    if (ts->unicode_set != nullptr)
        uset_close(static_cast<USet *>(ts->unicode_set));
    // Clearing the pointer makes a repeated cleanup harmless and lets a later test rebuild the
    // set.
    ts->unicode_set = nullptr;
}

int pdf_get_unicode_script(int u)
{
    if (u < 0 || u > 0x10FFFF)
        return 0;
    UErrorCode st = U_ZERO_ERROR;
    int code = (int)uscript_getScript(u, &st);
    // Codes outside the range below PDF_SCRIPT_COUNT, including ICU's negative invalid code,
    // become 0, which is also ICU's code for common characters.
    return code >= 0 && code < PDF_SCRIPT_COUNT ? code : 0;
}
