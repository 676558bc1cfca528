// Parameter checks, errors with copied parameters, dates, environment variables, language
// codes, bit arrays, byte order, checked multiplication and PDF/X identifiers.
#include "core/pdc_util.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string_view>

#include "core/pdc_core.h"

// ---- library pointer and numeric parameters ---------------------------------------------------

int pdc_check_lib_context(const void *p)
{
    if (p != nullptr)
        return 1;
    fputs("*** Library context pointer 0x0 is invalid ***\n", stderr);
    return 0;
}

void pdc_check_number_limits(pdc_core *pdc, const char *name, double dz, double dmin, double dmax)
{
    if (isnan(dz))
        pdc_error(pdc, 1111, name, nullptr, nullptr, nullptr);
    else if (isinf(dz))
        pdc_error(pdc, 1108, name, dz > 0 ? "inf" : "-inf", nullptr, nullptr);
    else if (fabs(dz) > 1e18)
        pdc_error(pdc, 1113, name, pdc_errprintf(pdc, "%15.15f", dz), nullptr, nullptr);
    else if (dz < dmin)
        pdc_error(pdc, 1107, name, pdc_errprintf(pdc, "%15.15f", dz),
                  pdc_errprintf(pdc, "%f", dmin), nullptr);
    else if (dz > dmax)
        pdc_error(pdc, 1109, name, pdc_errprintf(pdc, "%15.15f", dz),
                  pdc_errprintf(pdc, "%f", dmax), nullptr);
}

// Gives the largest magnitude a caller may hand on for output; with clampreals on, this is the
// same 1e18 that pdc_check_number_limits uses as its outer bound.
double pdc_writable_max(const pdc_core *pdc)
{
    return pdc->clampreals > 0 ? 1e18 : PDC_FTOA_PDF_MAXVAL;
}

void pdc_check_number_zero(pdc_core *pdc, const char *name, double dz)
{
    pdc_check_number(pdc, name, dz);
    if (fabs(dz) < 1e-6)
        pdc_error(pdc, 1101, name, pdc_errprintf(pdc, "%15.15f", dz), nullptr, nullptr);
}

// Normalises a text and its length. A null text is replaced by an empty string, so the caller may
// read *text afterwards, and a length of 0 asks for the length to be measured here. The result is
// the length in bytes, or 0 for an empty text.
int pdc_check_text_length(pdc_core *pdc, const char **text, int len, int maxlen)
{
    if (*text == nullptr)
    {
        *text = "";
        return 0;
    }
    if (len == 0)
    {
        size_t n = pdc_strlen(*text);
        // A length that does not fit an int becomes -1, so the range test below rejects it instead
        // of seeing a wrapped value.
        len = n > (size_t)INT32_MAX ? -1 : (int)n;
    }
    if (len < 0 || len > maxlen)
    {
        pdc_error(pdc, 1117, pdc_errprintf(pdc, "%d", len), pdc_errprintf(pdc, "%d", maxlen),
                  nullptr, nullptr);
        return 0;
    }
    // A lone byte-order mark is an empty text.
    if ((len == 2 && pdc_is_utf16_bom(*text)) || (len == 3 && pdc_is_utf8_bom(*text)))
        return 0;
    return len;
}

// ---- errors with copied parameters -------------------------------------------------------------

#define ERRFMT_PARM_SIZE 1024

// Bit k of mask stands for parameter k + 1: a mask of 5 copies p1 and p3 and passes p2 and p4 on
// as they came. Null parameters stay null whatever the mask says.
void pdc_error_fmt(pdc_core *pdc, int errnum, int mask, const char *p1, const char *p2,
                   const char *p3, const char *p4)
{
    // The flagged parameters are copied before the message is built, so that texts in
    // buffers the message builder reuses cannot change under it.
    const char *in[4] = {p1, p2, p3, p4};
    char copies[4][ERRFMT_PARM_SIZE];
    for (int k = 0; k < 4; ++k)
    {
        if (!(mask & (1 << k)) || in[k] == nullptr)
            continue;
        // Two bytes are kept back for the terminator, so at most 1022 bytes of text are copied and
        // the two zeros land at indexes 1022 and 1023 at the latest. The double zero also ends a
        // text that is read in 16-bit units.
        size_t n = pdc_strlen_cut(in[k], ERRFMT_PARM_SIZE - 2);
        memcpy(copies[k], in[k], n);
        copies[k][n] = 0;
        copies[k][n + 1] = 0;
        in[k] = copies[k];
    }
    pdc_error(pdc, errnum, in[0], in[1], in[2], in[3]);
}

void pdc_error_or_warning(pdc_core *pdc, int errnum, int warn)
{
    if (warn)
        pdc_warning(pdc, errnum, nullptr, nullptr, nullptr, nullptr);
    else
        pdc_error(pdc, errnum, nullptr, nullptr, nullptr, nullptr);
}

// ---- time
// ----------------------------------------------------------------------------------------

time_t pdc_sys_time(time_t *t)
{
    return time(t);
}

struct tm *pdc_localtime_r(const time_t *t, struct tm *res)
{
    return localtime_r(t, res);
}

struct tm *pdc_gmtime_r(const time_t *t, struct tm *res)
{
    return gmtime_r(t, res);
}

// Splits a time into local fields and works out the offset from UTC in minutes. Month stays
// zero-based and year counts from 1900, as in struct tm; pdc_get_timestr adds the 1 and the 1900.
void pdc_localtime(time_t t, pdc_time *pt)
{
    struct tm utc;
    struct tm lt;
    pdc_gmtime_r(&t, &utc);
    pdc_localtime_r(&t, &lt);

    // Both breakdowns read back as local standard time: their difference is the offset,
    // daylight saving included.
    utc.tm_isdst = 0;
    // For a zone one hour ahead of UTC with daylight saving in force, 10:00 UTC is 12:00 local;
    // both are read as standard time, so the difference is 120 minutes. Leaving tm_isdst set in
    // the local copy would lose the daylight hour.
    time_t t1 = mktime(&utc);
    // mktime normalises the structure it is given, so it works on a copy and lt keeps the fields
    // stored below.
    struct tm lt0 = lt;
    lt0.tm_isdst = 0;
    time_t t2 = mktime(&lt0);
    pt->utcoffset = (int)lround(difftime(t2, t1) / 60.0);

    pt->second = lt.tm_sec;
    pt->minute = lt.tm_min;
    pt->hour = lt.tm_hour;
    pt->mday = lt.tm_mday;
    pt->wday = lt.tm_wday;
    pt->month = lt.tm_mon;
    pt->year = lt.tm_year;
}

void pdc_get_localtime(pdc_time *pt)
{
    pdc_localtime(pdc_sys_time(nullptr), pt);
}

// Writes v with exactly `width` digits.
static char *put_digits(char *d, int v, int width)
{
    // Fills from the right, so short values get leading zeros: 7 with width 2 gives "07". Digits
    // beyond the width are dropped, and v must not be negative, because the remainder would then
    // fall below '0'. No terminator is written; the advanced pointer lets calls be chained.
    for (int k = width - 1; k >= 0; --k)
    {
        d[k] = (char)('0' + v % 10);
        v /= 10;
    }
    return d + width;
}

// Builds a PDF date string in a buffer of the caller, which must hold 24 bytes. The longest form
// has 2 + 14 characters for prefix and date, 7 for the offset and 1 for the terminator. An offset
// of -330 minutes gives -05'30', and an offset of 0 gives a single Z.
char *pdc_get_timestr(const pdc_time *pt, char *buf)
{
    // Fields are clamped so that the text always fits its 24 bytes.
    auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
    char *d = buf;
    *d++ = 'D';
    *d++ = ':';
    d = put_digits(d, clamp(pt->year + 1900, 0, 9999), 4);
    d = put_digits(d, clamp(pt->month + 1, 0, 99), 2);
    d = put_digits(d, clamp(pt->mday, 0, 99), 2);
    d = put_digits(d, clamp(pt->hour, 0, 99), 2);
    d = put_digits(d, clamp(pt->minute, 0, 99), 2);
    d = put_digits(d, clamp(pt->second, 0, 99), 2);
    int off = pt->utcoffset;
    if (off == 0)
        *d++ = 'Z';
    else
    {
        *d++ = off > 0 ? '+' : '-';
        // The sign has already been written, so only the magnitude is split; the upper bound of
        // 5999 minutes keeps the hours to two digits.
        int a = clamp(off < 0 ? -off : off, 0, 99 * 60 + 59);
        d = put_digits(d, a / 60, 2);
        *d++ = '\'';
        d = put_digits(d, a % 60, 2);
        *d++ = '\'';
    }
    *d = 0;
    return buf;
}

char *pdc_get_timestr_now(char *buf)
{
    pdc_time t;
    pdc_get_localtime(&t);
    return pdc_get_timestr(&t, buf);
}

// Gives the current time, except when ptfrun is set: then constant fields replace the clock, so
// the text is the same on each run.
char *pdc_get_timestr_stamp(pdc_core *pdc, char *buf)
{
    if (!pdc->ptfrun)
        return pdc_get_timestr_now(buf);
    pdc_time t = {0, 0, 0, 1, 6, 0, 100, 0};
    return pdc_get_timestr(&t, buf);
}

// ---- environment ------------------------------------------------------------------------------

char *pdc_getenv(pdc_core *pdc, const char *name)
{
    const char *value = getenv(name);
    if (value == nullptr || *value == 0)
        return nullptr;
    pdc_logg_cond(pdc, 1, trc_filesearch, "\tEnvironment variable \"%s=%s\"\n", name, value);
    // A value is a C text even when it begins like UTF-16: copied by its C length, and with
    // enough zero bytes that a later UTF-16 length stops inside the copy.
    size_t n = strlen(value);
    char *copy = static_cast<char *>(pdc_malloc_tmp(
        pdc, pdc_add_size(pdc, n, PDC_TEXT_TERMINATOR, "pdc_getenv"), "pdc_getenv", nullptr,
        nullptr));
    if (copy == nullptr)
        return nullptr;
    memcpy(copy, value, n);
    memset(copy + n, 0, PDC_TEXT_TERMINATOR);
    return copy;
}

// Takes the value through pdc_getenv and then through pdc_strdup_ext; both copies are temporary,
// so the caller does not free the result.
char *pdc_getenv_filename(pdc_core *pdc, const char *name)
{
    char *value = pdc_getenv(pdc, name);
    if (value == nullptr || *value == 0)
        return value;
    return pdc_strdup_ext(pdc, value, PDC_CONV_TMPALLOC, "pdc_getenv_filename");
}

// ---- language codes ---------------------------------------------------------------------------

static const char lang_codes_ISO639[] =
    "ab aa af sq am ar hy as ay az ba eu bn dz bh bi br bg my be km ca zh co hr cs da nl en eo et "
    "fo fa fj fi fr fy gl gd gv ka de el kl gn gu ha he hi hu is id ia ie iu ik ga it ja jv kn ks "
    "kk rw ky rn ko ku lo la lv li ln lt mk mg ms ml mt mi mr mo mn na ne no oc or om ps pl pt pa "
    "qu rm ro ru sm sg sa sr sh st tn sn sd si ss sk sl so es su sw sv tl tg ta tt te th bo ti to "
    "ts tr tk tw ug uk ur uz vi vo cy wo xh yi yo zu pt-br en-gb en-us de-de de-ch";
// The list is joined from several literals, and a blank lost at a seam would silently merge two
// codes into one entry. The fixed length makes such a slip a compile error; adding a code means
// adjusting the number.
static_assert(sizeof lang_codes_ISO639 - 1 == 449);

// Whether `code` is one whole blank-separated entry of the list, ignoring ASCII case.
static bool lang_listed(std::string_view code)
{
    // Entries must be lower case, because only the characters of `code` are folded before
    // comparing. Sizes are compared first, so "e" does not match "en", and "EN-US" does match
    // "en-us".
    std::string_view list(lang_codes_ISO639);
    while (!list.empty())
    {
        size_t sp = list.find(' ');
        std::string_view entry = list.substr(0, sp);
        if (entry.size() == code.size())
        {
            size_t k = 0;
            while (k < code.size() && pdc_tolower((unsigned char)code[k]) == entry[k])
                ++k;
            if (k == code.size())
                return true;
        }
        if (sp == std::string_view::npos)
            break;
        // Skips the entry and its blank, so the view starts at the next entry.
        list.remove_prefix(sp + 1);
    }
    return false;
}

// Returns 1 for an accepted code and 0 otherwise. The whole code is looked up first, then the part
// before the first dash: "fr-CA" is not listed itself but passes through "fr". "qq-CA" gives
// warning 1122 and 0, while a plain "qq" gives 0 without a warning.
int pdc_check_lang_code(pdc_core *pdc, const char *lang_code)
{
    if (lang_code == nullptr || *lang_code == 0)
        return 0;
    // Registered (i-) and private (x-) codes are not checked.
    if (lang_code[0] == 'i' || lang_code[0] == 'x')
        return 1;
    std::string_view code(lang_code);
    if (lang_listed(code))
        return 1;
    size_t dash = code.find('-');
    if (code.size() >= 3 && dash != std::string_view::npos)
    {
        if (lang_listed(code.substr(0, dash)))
            return 1;
        pdc_warning(pdc, 1122, lang_code, nullptr, nullptr, nullptr);
    }
    return 0;
}

// ---- bit arrays -------------------------------------------------------------------------------

static size_t bitarr_bytes(int nbits)
{
    // Rounds up to whole bytes: 8 bits take 1 byte and 9 take 2. The cast comes before the
    // addition so that a count near INT_MAX does not overflow, and zero or negative counts take no
    // bytes.
    return nbits > 0 ? ((size_t)nbits + 7) / 8 : 0;
}

char *pdc_bitarr_new(pdc_core *pdc, int n)
{
    // A font without glyphs asks for an empty set: it still gets a block it can free.
    size_t bytes = n == 0 ? 1 : bitarr_bytes(n);
    return static_cast<char *>(pdc_calloc(pdc, bytes, "pdc_bitarr_new"));
}

// Bits count from the low end of each byte: bit 10 is mask 0x04 in byte 1. No range is checked
// here, so the caller keeps the index within the size given to pdc_bitarr_new.
void pdc_setbit(char *bitarr, int bit)
{
    bitarr[bit / 8] = (char)(bitarr[bit / 8] | (1 << (bit % 8)));
}

// Counts from the high end instead: bit 10 is mask 0x20 in byte 1. pdc_getbit and pdc_clrbit use
// the low-end order, so an array filled here must not be read with them using the same index.
void pdc_setbit_msb(char *bitarr, int bit)
{
    bitarr[bit / 8] = (char)(bitarr[bit / 8] | (0x80 >> (bit % 8)));
}

void pdc_clrbit(char *bitarr, int bit)
{
    bitarr[bit / 8] = (char)(bitarr[bit / 8] & ~(1 << (bit % 8)));
}

int pdc_getbit(const char *bitarr, int bit)
{
    // char may be signed, in which case the shift drags in copies of the sign bit; the mask leaves
    // just the wanted bit.
    return (bitarr[bit / 8] >> (bit % 8)) & 1;
}

// Marks the character codes that occur in a text. With size 1 each byte is a code; otherwise the
// first two bytes of each group of `size` bytes form a big-endian code, so 01 41 sets bit 0x141.
// Codes at or above nbits are ignored, which keeps the writes inside the array.
void pdc_setbit_text(char *bitarr, const unsigned char *text, int len, int nbits, int size)
{
    if (size == 1)
    {
        for (int i = 0; i < len; ++i)
            if (text[i] < nbits)
                pdc_setbit(bitarr, text[i]);
        return;
    }
    // A step of zero or less would never move the loop below towards its end.
    if (size < 1)
        return;
    // Testing i + 1 leaves out an odd last byte, which has no partner to form a code.
    for (int i = 0; i + 1 < len; i += size)
    {
        int code = text[i] << 8 | text[i + 1];
        if (code < nbits)
            pdc_setbit(bitarr, code);
    }
}

// Works on whole bytes, so spare bits in the last byte are combined as well. Both arrays must hold
// at least nbits bits.
void pdc_bitarr_and(char *target, const char *source, int nbits)
{
    for (size_t i = 0; i < bitarr_bytes(nbits); ++i)
        target[i] = (char)(target[i] & source[i]);
}

void pdc_bitarr_or(char *target, const char *source, int nbits)
{
    for (size_t i = 0; i < bitarr_bytes(nbits); ++i)
        target[i] = (char)(target[i] | source[i]);
}

void pdc_bitarr_clear(char *bitarr, int nbits)
{
    memset(bitarr, 0, bitarr_bytes(nbits));
}

// ---- byte order -------------------------------------------------------------------------------

uint16_t pdc_get_le_ushort(const unsigned char *d)
{
    // Reads byte by byte, so the data may lie at any address and the host's own byte order plays
    // no part: 34 12 gives 0x1234.
    return (uint16_t)(d[0] | d[1] << 8);
}

int16_t pdc_get_le_short(const unsigned char *d)
{
    return (int16_t)pdc_get_le_ushort(d);
}

uint32_t pdc_get_le_ulong3(const unsigned char *d)
{
    return (uint32_t)d[0] | (uint32_t)d[1] << 8 | (uint32_t)d[2] << 16;
}

uint32_t pdc_get_le_ulong(const unsigned char *d)
{
    // The cast before the shift is needed: a byte is promoted to int, and 0x80 shifted by 24 would
    // run into the sign bit.
    return pdc_get_le_ulong3(d) | (uint32_t)d[3] << 24;
}

int32_t pdc_get_le_long(const unsigned char *d)
{
    return (int32_t)pdc_get_le_ulong(d);
}

uint16_t pdc_get_be_ushort(const unsigned char *d)
{
    return (uint16_t)(d[0] << 8 | d[1]);
}

int16_t pdc_get_be_short(const unsigned char *d)
{
    // The unsigned value is reinterpreted as two's complement: FF FE gives -2.
    return (int16_t)pdc_get_be_ushort(d);
}

uint32_t pdc_get_be_ulong3(const unsigned char *d)
{
    return (uint32_t)d[0] << 16 | (uint32_t)d[1] << 8 | (uint32_t)d[2];
}

uint32_t pdc_get_be_ulong(const unsigned char *d)
{
    return (uint32_t)d[0] << 24 | pdc_get_be_ulong3(d + 1);
}

int32_t pdc_get_be_long(const unsigned char *d)
{
    return (int32_t)pdc_get_be_ulong(d);
}

// Returns a value whose bytes lie in memory in big-endian order. On a little-endian host
// 0x11223344 becomes 0x44332211, which is stored as 11 22 33 44.
uint32_t pdc_bytes_to_be(uint32_t value)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return __builtin_bswap32(value);
#else
    return value;
#endif
}

// ---- checked multiplication ---------------------------------------------------------------------

int pdc_check_mult(uint32_t a, uint32_t b)
{
    // The product is formed in 64 bits, where two 32-bit factors cannot overflow: 65535 * 65537 is
    // exactly UINT32_MAX and fits, 65536 * 65536 does not.
    return (uint64_t)a * b <= UINT32_MAX ? 1 : 0;
}

int pdc_mult_fits(uint32_t a, uint32_t b)
{
    return pdc_check_mult(a, b);
}

// Common failure path: logs the factors, calls the callback if there is one, and returns 0 for the
// caller to pass on. If the callback returns, that 0 looks the same as a true product of zero, so
// a caller that must tell them apart does so through the callback.
static uint32_t mult_failed(pdc_core *pdc, const char *fmt, const char *what, uint32_t a,
                            uint32_t b, pdc_mult_error_fp error, void *opaque)
{
    pdc_logg_cond(pdc, 3, trc_other, fmt, what, (unsigned long)a, (unsigned long)b);
    if (error != nullptr)
        (*error)(pdc, what, opaque);
    return 0;
}

uint32_t pdc_mult_checked(pdc_core *pdc, uint32_t a, uint32_t b, const char *what,
                          pdc_mult_error_fp error, void *opaque)
{
    if (!pdc_check_mult(a, b))
        return mult_failed(pdc, "\tMultiplication wraparound: %s (%lu * %lu)\n", what, a, b, error,
                           opaque);
    return a * b;
}

// Whole bytes of a × b bits, dividing a factor by 8 first where one allows it; false
// (after the log line and the callback) when the product does not fit.
static bool bits_to_bytes(pdc_core *pdc, uint32_t a, uint32_t b, const char *what,
                          pdc_mult_error_fp error, void *opaque, uint32_t *bytes)
{
    uint32_t x = a, y = b;
    bool divide = false;
    // Dividing first allows products whose bit count exceeds 32 bits: 100000 * 80000 is 8000000000
    // bits, but 12500 * 80000 is 1000000000 and fits. If neither factor is a multiple of 8, the
    // bit count itself has to fit.
    if (a % 8 == 0)
        x = a / 8;
    else if (b % 8 == 0)
        y = b / 8;
    else
        divide = true;
    *bytes = 0;
    if (!pdc_check_mult(x, y))
    {
        mult_failed(pdc, "\tMultiplication wraparound: %s / CHAR_BIT (%lu * %lu)\n", what, x, y,
                    error, opaque);
        return false;
    }
    *bytes = divide ? x * y / 8 : x * y;
    return true;
}

// Rounds down: 3 * 5 bits give 1 byte. After a failure the result is 0, which bits_to_bytes has
// stored before its check.
uint32_t pdc_mult_bits_checked(pdc_core *pdc, uint32_t a, uint32_t b, const char *what,
                               pdc_mult_error_fp error, void *opaque)
{
    uint32_t r;
    bits_to_bytes(pdc, a, b, what, error, opaque, &r);
    return r;
}

uint32_t pdc_mult_bits_roundup_checked(pdc_core *pdc, uint32_t a, uint32_t b, const char *what,
                                       pdc_mult_error_fp error, void *opaque)
{
    uint32_t r;
    if (!bits_to_bytes(pdc, a, b, what, error, opaque, &r))
        return 0;
    // A remainder is detected from the original factors, since r no longer shows it: 3 * 5 = 15
    // bits give 1 whole byte and are rounded up to 2.
    if (!pdc_mult_whole_bytes(a, b))
    {
        if (r == UINT32_MAX)
            return mult_failed(pdc,
                               "\tMultiplication wraparound when rounding up: (%s + (CHAR_BIT - "
                               "1)) / CHAR_BIT (%lu * %lu)\n",
                               what, a, b, error, opaque);
        ++r;
    }
    return r;
}

int pdc_mult_whole_bytes(uint32_t a, uint32_t b)
{
    // Looks at the product and not at the factors: 4 * 6 = 24 bits are whole bytes although
    // neither factor is a multiple of 8. The 64-bit product keeps this right for any pair.
    return ((uint64_t)a * b) % 8 == 0 ? 1 : 0;
}

// ---- PDF/X ------------------------------------------------------------------------------------

struct pdfx_mapping
{
    const char *identifier;
    int part;
    int variant;
    int year;
};

// Part, variant and year together form the key, and each combination occurs once. Rows without a
// year in their identifier still carry 2004, which a claim must supply to match.
static const pdfx_mapping pdfx_mappings[] = {
    {"PDF/X-1:2001", 1, 1, 2001}, {"PDF/X-1a:2001", 1, 2, 2001}, {"PDF/X-1a:2003", 1, 2, 2003},
    {"PDF/X-2:2003", 2, 0, 2003}, {"PDF/X-3:2002", 3, 0, 2002},  {"PDF/X-3:2003", 3, 0, 2003},
    {"PDF/X-4", 4, 3, 2004},      {"PDF/X-4p", 4, 4, 2004},      {"PDF/X-5g", 5, 5, 2004},
    {"PDF/X-5n", 5, 6, 2004},     {"PDF/X-5pg", 5, 7, 2004},
};

// All three fields must match exactly; 1, 2, 2003 gives "PDF/X-1a:2003", while 1, 1, 2003 gives
// null. The result points to a constant string and is not to be freed.
const char *pdc_get_pdfx_identifier(const pdc_pdfx_claim *claim)
{
    for (const pdfx_mapping &m : pdfx_mappings)
        if (m.part == claim->part && m.variant == claim->variant && m.year == claim->year)
            return m.identifier;
    return nullptr;
}
