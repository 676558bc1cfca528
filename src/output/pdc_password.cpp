// Passwords brought into the form a security revision hashes: PDFDocEncoding bytes for
// revisions 2 to 4, SASLprep-prepared UTF-8 for revisions 5 and 6. Every buffer that holds
// a password is temporary memory that is wiped before it is freed.
#include "output/pdc_security.h"

#include <stdint.h>
#include <string.h>

#include <unicode/unorm2.h>
#include <unicode/uset.h>
#include <unicode/usprep.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "options/pdc_encoding.h"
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

// Full SASLprep preparation by the profile: measure, then fill.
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

// SASLprep without the bidirectional check. Each character alone goes through the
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

void pdc_password_encoding_table(pdc_core *pdc, int enc, pdc_ushort uv[256])
{
    const char *name = encoding_name(enc);
    if (name != nullptr)
    {
        for (int i = 0; i < pdc_enc_numbuiltin; ++i)
        {
            if (strcmp(pdc_core_encodings[i].apiname, name) == 0)
            {
                memcpy(uv, pdc_core_encodings[i].codes, 256 * sizeof uv[0]);
                return;
            }
        }
    }
    memset(uv, 0, 256 * sizeof uv[0]);
    pdc_error(pdc, 1920, pdc_errprintf(pdc, "%d", enc), "pdc_password_encoding_table", nullptr,
              nullptr);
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

// ---- decryption setup ----------------------------------------------------------------------

namespace
{

void fill_record(pdc_cryptdata *cd, int revision, int keylen, const pdc_byte *U, const pdc_byte *O,
                 pdc_sint32 P, pdc_bool plainmetadata)
{
    memset(cd, 0, sizeof *cd);
    cd->revision = revision;
    cd->keylen = keylen;
    cd->P = P;
    cd->plainmetadata = plainmetadata;
    size_t hlen = (size_t)pdc_crypt_hash_len(revision);
    memcpy(cd->U, U, hlen);
    memcpy(cd->O, O, hlen);
}

} // namespace

pdc_cryptdata *pdc_init_decrypt(pdc_core *pdc, const char *pw, int revision, int keylen,
                                const pdc_byte *U, const pdc_byte *UE, const pdc_byte *O,
                                const pdc_byte *OE, const pdc_byte *perms, size_t permslen,
                                pdc_sint32 P, const pdc_byte *id, size_t idlen,
                                pdc_bool plainmetadata, pdc_bool attachmentsonly, pdc_bool aes)
{
    static const int encodings[] = {ENC_WINANSI,   ENC_MACROMAN_APPLE, ENC_EBCDIC,
                                    ENC_EBCDIC_37, ENC_EBCDIC_WINANSI, ENC_UNICODE};
    pdc_cryptdata cd;
    fill_record(&cd, revision, keylen, U, O, P, plainmetadata);
    cd.attachmentsonly = attachmentsonly;
    cd.aes = aes;

    bool empty = pw == nullptr || *pw == 0;
    // A password of revisions 5 and 6 is only ever hashed in its prepared form; the empty
    // password needs no preparation.
    volatile int ok = 0;
    if (revision < 5 || empty)
        ok = pdc_authenticate_password(pdc, &cd, pw, U, UE, O, OE, perms, permslen, id, idlen);

    for (size_t i = 0; !ok && !empty && i < sizeof encodings / sizeof encodings[0]; ++i)
    {
        const char *volatile encname =
            encodings[i] == ENC_UNICODE ? "unicode" : encoding_name(encodings[i]);
        char *volatile conv = nullptr;
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        {
            conv = revision >= 5 ? pdc_convert_password_uc(pdc, pw, encodings[i], pdc_false)
                                 : pdc_convert_password_pdfdoc(pdc, pw, encodings[i], pdc_false);
            ok =
                pdc_authenticate_password(pdc, &cd, conv, U, UE, O, OE, perms, permslen, id, idlen);
            if (pdc_logg_is_enabled(pdc, 5, trc_text))
                pdc_logg(pdc, "\tPassword was%s verified with encoding %s\n", ok ? "" : " not",
                         encname);
        }
        if (pdc_catch_intern(pdc))
        {
            // A prohibited character only rules this encoding out; anything else (an
            // unassigned or bidi character, no profile, out of memory) ends the setup.
            if (pdc_get_errnum(pdc) != 1314)
            {
                pdc_wipe(&cd, sizeof cd);
                pdc_rethrow(pdc);
                return nullptr;
            }
            if (pdc_logg_is_enabled(pdc, 5, trc_text))
                pdc_logg(pdc, "\tPassword could not be converted with encoding %s\n", encname);
        }
        if (conv != nullptr)
            pdc_free_tmp(pdc, conv);
    }
    if (!ok)
    {
        pdc_wipe(&cd, sizeof cd);
        return nullptr;
    }
    pdc_cryptdata *result = (pdc_cryptdata *)pdc_malloc(pdc, sizeof *result, "pdc_init_decrypt");
    memcpy(result, &cd, sizeof cd);
    pdc_wipe(&cd, sizeof cd);
    return result;
}

int pdc_test_empty_owner_password(pdc_core *pdc, int revision, int keylen, const pdc_byte *U,
                                  const pdc_byte *UE, const pdc_byte *O, const pdc_byte *OE,
                                  pdc_sint32 P, const pdc_byte *id, size_t idlen,
                                  pdc_bool plainmetadata)
{
    (void)UE;
    pdc_cryptdata cd;
    fill_record(&cd, revision, keylen, U, O, P, plainmetadata);
    int ok = revision >= 5 ? pdc_check_owner_password_r56(pdc, &cd, "", 0, O, OE, U)
                           : pdc_check_owner_password(&cd, "", U, id, idlen);
    pdc_wipe(&cd, sizeof cd);
    return ok;
}

int pdc_test_empty_user_password(pdc_core *pdc, int revision, int keylen, const pdc_byte *U,
                                 const pdc_byte *UE, const pdc_byte *O, pdc_sint32 P,
                                 const pdc_byte *id, size_t idlen, pdc_bool plainmetadata)
{
    pdc_cryptdata cd;
    fill_record(&cd, revision, keylen, U, O, P, plainmetadata);
    int ok = revision >= 5 ? pdc_check_user_password_r56(pdc, &cd, "", 0, U, UE)
                           : pdc_check_user_password(&cd, "", 0, U, id, idlen);
    pdc_wipe(&cd, sizeof cd);
    return ok;
}

int pdc_crypt_owner_access(const pdc_cryptdata *cd)
{
    return cd->masteraccess;
}
