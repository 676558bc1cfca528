// Passwords brought into the form a security revision hashes: PDFDocEncoding bytes for
// revisions 2 to 4, SASLprep-prepared UTF-8 for revisions 5 and 6. Every buffer that holds
// a password is temporary memory that is wiped before it is freed.
#include "output/pdc_security.h"

#include <stdint.h>
#include <string.h>

#include <unicode/ucnv.h>
#include <unicode/unorm2.h>
#include <unicode/uset.h>
#include <unicode/usprep.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "output/pdc_crypt.h"

namespace
{

enum
{
    ENC_WINANSI = 0,
    ENC_MACROMAN_APPLE = 2,
    ENC_EBCDIC = 3,
    ENC_EBCDIC_37 = 4,
    ENC_EBCDIC_WINANSI = 5,
    ENC_PDFDOC = 6,
    ENC_UNICODE = -3,
    ENC_INVALID = -9
};

const char *encoding_name(int enc)
{
    switch (enc)
    {
    case ENC_WINANSI:
        return "winansi";
    case ENC_MACROMAN_APPLE:
        return "macroman_apple";
    case ENC_EBCDIC:
        return "ebcdic";
    case ENC_EBCDIC_37:
        return "ebcdic_37";
    case ENC_EBCDIC_WINANSI:
        return "ebcdic_winansi";
    case ENC_PDFDOC:
        return "pdfdoc";
    default:
        return nullptr;
    }
}

// ---- wiped temporary memory ----------------------------------------------------------------

void wipe_destructor(void *opaque, void *mem)
{
    pdc_wipe(mem, (size_t)(uintptr_t)opaque);
}

void *secret_alloc(pdc_core *pdc, size_t size, const char *caller)
{
    return pdc_malloc_tmp(pdc, size, caller, (void *)(uintptr_t)size, wipe_destructor);
}

bool has_bom(const char *pw)
{
    return (unsigned char)pw[0] == 0xEF && (unsigned char)pw[1] == 0xBB &&
           (unsigned char)pw[2] == 0xBF;
}

// The password's source form: true for UTF-8, else `*enc` is the 8-bit encoding.
bool source_is_utf8(pdc_core *pdc, const char *pw, int *enc, const char *fn)
{
    if (has_bom(pw) || *enc == ENC_UNICODE)
        return true;
    if (*enc == ENC_INVALID)
        *enc = ENC_WINANSI;
    if (encoding_name(*enc) == nullptr)
        pdc_error(pdc, 1920, pdc_errprintf(pdc, "%d", *enc), fn, nullptr, nullptr);
    return false;
}

// Raises a conversion error of a password, prefixed with "Password: ".
void password_error(pdc_core *pdc, int errnum, const char *p1, const char *p2)
{
    pdc_push_errmsg(pdc, 1309, nullptr, nullptr, nullptr, nullptr);
    pdc_error(pdc, errnum, p1, p2, nullptr, nullptr);
}

// The PDFDocEncoding code of a Unicode value, -1 when it has none.
int pdfdoc_code(const pdc_ushort pdfdoc[256], pdc_ushort uv)
{
    if (uv == 0)
        return -1;
    for (int b = 1; b < 256; ++b)
    {
        if (pdfdoc[b] == uv)
            return b;
    }
    return -1;
}

// Decodes a UTF-8 password (after its byte-order mark) one code point at a time; a bad
// sequence gives -1 and raises 1507 in strict mode.
template <typename Fn> void each_utf8(pdc_core *pdc, const char *pw, pdc_bool strict, Fn fn)
{
    const uint8_t *s = (const uint8_t *)pw;
    int32_t len = (int32_t)strlen(pw), i = has_bom(pw) ? 3 : 0;
    while (i < len)
    {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, len, c);
        if (c < 0 && strict)
        {
            password_error(pdc, 1507, pdc_errprintf(pdc, "\\x%02X", s[start]),
                           pdc_errprintf(pdc, "%d", (int)start));
            return;
        }
        fn(c);
    }
}

// ---- SASLprep ----------------------------------------------------------------------------------

// Raises the error that belongs to a failed preparation.
void sasl_error(pdc_core *pdc, UErrorCode st)
{
    switch (st)
    {
    case U_STRINGPREP_PROHIBITED_ERROR:
        pdc_error(pdc, 1314, nullptr, nullptr, nullptr, nullptr);
        break;
    case U_STRINGPREP_UNASSIGNED_ERROR:
        pdc_error(pdc, 1316, nullptr, nullptr, nullptr, nullptr);
        break;
    case U_STRINGPREP_CHECK_BIDI_ERROR:
        pdc_error(pdc, 1318, nullptr, nullptr, nullptr, nullptr);
        break;
    default:
        pdc_error(pdc, 1320, u_errorName(st), nullptr, nullptr, nullptr);
        break;
    }
}

// Full RFC 4013 preparation by the profile: measure, then fill.
UChar *prepare_strict(pdc_core *pdc, UStringPrepProfile *prof, const UChar *src, int32_t n,
                      int32_t *outlen)
{
    UErrorCode st = U_ZERO_ERROR;
    int32_t len = usprep_prepare(prof, src, n, nullptr, 0, USPREP_DEFAULT, nullptr, &st);
    if (st != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(st))
        return sasl_error(pdc, st), nullptr;
    UChar *out = (UChar *)secret_alloc(pdc, sizeof(UChar) * (size_t)(len + 1), "pdc_sasl");
    st = U_ZERO_ERROR;
    *outlen = usprep_prepare(prof, src, n, out, len + 1, USPREP_DEFAULT, nullptr, &st);
    if (U_FAILURE(st))
        return sasl_error(pdc, st), nullptr;
    return out;
}

// RFC 4013 without the bidirectional check. Each character alone goes through the
// profile, which maps it (spaces to U+0020, ignorables to nothing), normalises it and
// refuses prohibited and unassigned characters; a single character can only fail the bidi
// rule when its own decomposition mixes directions, and is then taken as it is. NFKC over
// the concatenation (Unicode 3.2, as the profile normalises) makes the result equal to the
// profile's own where the bidi rule holds.
UChar *prepare_nobidi(pdc_core *pdc, UStringPrepProfile *prof, const UChar *src, int32_t n,
                      int32_t *outlen)
{
    // The longest NFKC expansion of one character is 18 units.
    enum
    {
        MAXPIECE = 32
    };
    size_t cap = pdc_mul_size(pdc, (size_t)n + 1, MAXPIECE, "pdc_sasl");
    UChar *mapped = (UChar *)secret_alloc(pdc, sizeof(UChar) * cap, "pdc_sasl");
    int32_t m = 0;
    for (int32_t i = 0; i < n;)
    {
        int32_t start = i;
        UChar32 c;
        U16_NEXT(src, i, n, c);
        UErrorCode st = U_ZERO_ERROR;
        int32_t got = usprep_prepare(prof, src + start, i - start, mapped + m, MAXPIECE,
                                     USPREP_DEFAULT, nullptr, &st);
        if (st == U_STRINGPREP_CHECK_BIDI_ERROR)
        {
            got = i - start;
            memcpy(mapped + m, src + start, sizeof(UChar) * (size_t)got);
        }
        else if (U_FAILURE(st))
        {
            return sasl_error(pdc, st), nullptr;
        }
        m += got;
    }

    // Composition does not lengthen the text; the margin covers reordering.
    size_t outcap = pdc_add_size(pdc, pdc_mul_size(pdc, (size_t)m, 2, "pdc_sasl"), 16, "pdc_sasl");
    UChar *out = (UChar *)secret_alloc(pdc, sizeof(UChar) * outcap, "pdc_sasl");
    UErrorCode st = U_ZERO_ERROR;
    const UNormalizer2 *nfkc = unorm2_getNFKCInstance(&st);
    static const UChar pattern[] = u"[:age=3.2:]";
    USet *set = uset_openPattern(pattern, -1, &st);
    UNormalizer2 *n32 = unorm2_openFiltered(nfkc, set, &st);
    *outlen = unorm2_normalize(n32, mapped, m, out, (int32_t)outcap, &st);
    unorm2_close(n32);
    uset_close(set);
    pdc_free_tmp(pdc, mapped);
    if (U_FAILURE(st))
        return sasl_error(pdc, st), nullptr;
    return out;
}

} // namespace

// Until the generated encoding vectors are merged, the 8-bit tables come from ICU's
// converters and PDFDocEncoding holds only the positions it shares with ISO 8859-1.
void pdc_password_encoding_table(pdc_core *pdc, int enc, pdc_ushort uv[256])
{
    memset(uv, 0, 256 * sizeof uv[0]);
    if (encoding_name(enc) == nullptr)
    {
        pdc_error(pdc, 1920, pdc_errprintf(pdc, "%d", enc), "pdc_password_encoding_table", nullptr,
                  nullptr);
        return;
    }
    if (enc == ENC_PDFDOC)
    {
        for (int b = 1; b < 256; ++b)
        {
            if (b <= 0x17 || (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b != 0xAD))
                uv[b] = (pdc_ushort)b;
        }
        return;
    }
    const char *icuname = enc == ENC_WINANSI          ? "windows-1252"
                          : enc == ENC_MACROMAN_APPLE ? "macintosh"
                          : enc == ENC_EBCDIC         ? "ibm-1047"
                                                      : "ibm-37";
    UErrorCode st = U_ZERO_ERROR;
    UConverter *cv = ucnv_open(icuname, &st);
    if (U_FAILURE(st))
        return; // no converter data: every code stays unassigned
    ucnv_setToUCallBack(cv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &st);
    for (int b = 0; b < 256; ++b)
    {
        char ch = (char)b;
        UChar u[4];
        st = U_ZERO_ERROR;
        if (ucnv_toUChars(cv, u, 4, &ch, 1, &st) == 1 && U_SUCCESS(st))
            uv[b] = u[0];
    }
    ucnv_close(cv);

    pdc_ushort cp1252[256];
    switch (enc)
    {
    case ENC_WINANSI:
        // The positions Windows leaves undefined come back as C1 controls.
        for (int b = 0x80; b < 0xA0; ++b)
        {
            if (uv[b] >= 0x80 && uv[b] < 0xA0)
                uv[b] = 0;
        }
        break;
    case ENC_EBCDIC:
        uv[0x15] = 0x000A;
        uv[0x25] = 0x0085;
        break;
    case ENC_EBCDIC_WINANSI:
        pdc_password_encoding_table(pdc, ENC_WINANSI, cp1252);
        for (int b = 0; b < 256; ++b)
        {
            if (uv[b] >= 0x80 && uv[b] < 0xA0)
                uv[b] = cp1252[uv[b]];
        }
        break;
    default:
        break;
    }
}

char *pdc_convert_password_pdfdoc(pdc_core *pdc, const char *pw, int enc, pdc_bool strict)
{
    static const char fn[] = "pdc_convert_password_pdfdoc";
    if (pw == nullptr)
        pw = "";
    size_t len = strlen(pw);
    char *out = (char *)secret_alloc(pdc, len + 1, fn);
    size_t n = 0;

    pdc_ushort pdfdoc[256], table[256];
    pdc_password_encoding_table(pdc, ENC_PDFDOC, pdfdoc);

    const unsigned char *src = (const unsigned char *)pw;
    if (source_is_utf8(pdc, pw, &enc, fn))
    {
        // To PDFDocEncoding bytes first; the bytes are then checked as pdfdoc.
        each_utf8(pdc, pw, strict,
                  [&](UChar32 c)
                  {
                      int code = c > 0 && c <= 0xFFFF ? pdfdoc_code(pdfdoc, (pdc_ushort)c) : -1;
                      if (code < 0 && strict)
                          password_error(pdc, 1554, pdc_errprintf(pdc, "%04X", (unsigned)c),
                                         "pdfdoc");
                      out[n++] = (char)(code < 0 ? ' ' : code);
                  });
        out[n] = 0;
        src = (const unsigned char *)out;
        len = n;
        enc = ENC_PDFDOC;
    }
    else if (enc != ENC_PDFDOC)
    {
        pdc_password_encoding_table(pdc, enc, table);
    }

    int below = enc == ENC_PDFDOC ? 24 : enc >= ENC_EBCDIC && enc <= ENC_EBCDIC_WINANSI ? 64 : 32;
    for (size_t i = 0; i < len; ++i)
    {
        int b = src[i];
        int code = b < below ? -1 : enc == ENC_PDFDOC ? b : pdfdoc_code(pdfdoc, table[b]);
        if (code < 0)
        {
            if (strict)
            {
                pdc_error(pdc, 1310, pdc_errprintf(pdc, "x%02X", b), encoding_name(enc), nullptr,
                          nullptr);
                return nullptr;
            }
            code = ' ';
        }
        out[i] = (char)code;
    }
    out[len] = 0;
    pdc_wipe(table, sizeof table);
    return out;
}

char *pdc_convert_password_uc(pdc_core *pdc, const char *pw, int enc, pdc_bool strict)
{
    static const char fn[] = "pdc_convert_password_uc";
    if (pw == nullptr)
        pw = "";
    size_t len = strlen(pw);

    // Source to UTF-16; a UTF-8 text never needs more units than it has bytes.
    UChar *u16 = (UChar *)secret_alloc(pdc, pdc_mul_size(pdc, len + 1, sizeof(UChar), fn), fn);
    int32_t n = 0;
    if (source_is_utf8(pdc, pw, &enc, fn))
    {
        each_utf8(pdc, pw, strict,
                  [&](UChar32 c)
                  {
                      if (c < 0)
                          c = 0xFFFD;
                      U16_APPEND_UNSAFE(u16, n, c);
                  });
    }
    else
    {
        pdc_ushort table[256];
        pdc_password_encoding_table(pdc, enc, table);
        for (size_t i = 0; i < len; ++i)
        {
            unsigned char b = (unsigned char)pw[i];
            if (table[b] != 0)
                u16[n++] = table[b];
            else if (strict)
                password_error(pdc, 1556, pdc_errprintf(pdc, "x%02X", b), encoding_name(enc));
        }
    }

    pdc_init_icu(pdc);
    UErrorCode st = U_ZERO_ERROR;
    UStringPrepProfile *prof = usprep_openByType(USPREP_RFC4013_SASLPREP, &st);
    if (U_FAILURE(st))
    {
        pdc_error(pdc, 1954, "rfc4013", pdc_errprintf(pdc, "%d", (int)st), nullptr, nullptr);
        return nullptr;
    }
    volatile int32_t plen = 0;
    UChar *volatile prepared = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        int32_t got = 0;
        prepared = strict ? prepare_strict(pdc, prof, u16, n, &got)
                          : prepare_nobidi(pdc, prof, u16, n, &got);
        plen = got;
        pdc_exit_try(pdc);
    }
    if (pdc_catch_intern(pdc))
    {
        usprep_close(prof);
        pdc_rethrow(pdc);
        return nullptr;
    }
    usprep_close(prof);
    pdc_free_tmp(pdc, u16);

    // To UTF-8, cut after 127 bytes (also inside a character).
    st = U_ZERO_ERROR;
    int32_t ulen = 0;
    u_strToUTF8(nullptr, 0, &ulen, prepared, plen, &st);
    char *out = (char *)secret_alloc(pdc, (size_t)ulen + 1, fn);
    st = U_ZERO_ERROR;
    u_strToUTF8(out, ulen + 1, &ulen, prepared, plen, &st);
    if (U_FAILURE(st))
    {
        pdc_error(pdc, 1320, u_errorName(st), nullptr, nullptr, nullptr);
        return nullptr;
    }
    pdc_free_tmp(pdc, prepared);
    if (ulen > PDC_PWD_MAXLEN_R56)
    {
        pdc_wipe(out + PDC_PWD_MAXLEN_R56, (size_t)(ulen - PDC_PWD_MAXLEN_R56));
        ulen = PDC_PWD_MAXLEN_R56;
    }
    out[ulen] = 0;
    return out;
}
