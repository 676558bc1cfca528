// UTF-8, UTF-16 and UTF-32 element converters, text-format names and Unicode helpers.
#include "options/pdc_unicode.h"

#include <string.h>

// ---- text formats ---------------------------------------------------------------------------

constexpr pdc_keyword_entry pdc_textformat_keylist[] = {
    {"undefined", pdc_tf_undefined},
    {"auto", pdc_tf_auto},
    {"auto2", pdc_tf_auto2},
    {"bytes", pdc_tf_bytes},
    {"bytes2", pdc_tf_bytes2},
    {"utf8", pdc_tf_utf8},
    {"utf16", pdc_tf_utf16},
    {"utf16be", pdc_tf_utf16be},
    {"utf16le", pdc_tf_utf16le},
    {"utf32", pdc_tf_utf32},
    {"", pdc_tf_utf16}, // an empty ordering argument means utf16
    {nullptr, 0},
};

// Only the host-order forms have a row, so pdc_tf_utf16 gives "16" while pdc_tf_utf16be and
// pdc_tf_utf16le find nothing.
constexpr pdc_keyword_entry pdc_utfformat_keylist[] = {
    {"8", pdc_tf_utf8},
    {"16", pdc_tf_utf16},
    {"32", pdc_tf_utf32},
    {nullptr, 0},
};

static_assert(pdc_keytable_ok(pdc_textformat_keylist));
static_assert(pdc_keytable_ok(pdc_utfformat_keylist));

const char *pdc_get_textformat(int textformat)
{
    return pdc_get_keyword(textformat, pdc_textformat_keylist);
}

int pdc_get_textformat_code(const char *keyword)
{
    int code = pdc_get_keycode_ci(keyword, pdc_textformat_keylist);
    // The keyword module's own not-found code becomes -1, which cannot clash with a format, as
    // those run from 0 to 10.
    return code == PDC_KEY_NOTFOUND ? -1 : code;
}

const char *pdc_get_utfformat(int textformat)
{
    return pdc_get_keyword(textformat, pdc_utfformat_keylist);
}

// ---- element converters -----------------------------------------------------------------------

namespace
{
// A surrogate pair carries 20 bits, ten in each unit, counted from U+10000: halfShift moves the
// upper ten, halfMask keeps the lower ten.
constexpr int halfShift = 10;
constexpr pdc_utf32 halfBase = 0x10000;
constexpr pdc_utf32 halfMask = 0x3FF;

// Counts the bytes that should follow a lead byte, judged by its value alone. Stray continuation
// bytes (0x80 to 0xBF) give 0 and 0xF8 upwards gives 4 or 5; pdc_is_legal_utf8 refuses the former
// by value and the latter by length.
constexpr pdc_byte make_trailing(int lead)
{
    return lead < 0xC0   ? 0
           : lead < 0xE0 ? 1
           : lead < 0xF0 ? 2
           : lead < 0xF8 ? 3
           : lead < 0xFC ? 4
                         : 5;
}

// Filled at compile time for all 256 byte values, so a source byte can index it without a range
// check.
struct trailing_table
{
    pdc_byte n[256];
    constexpr trailing_table() : n()
    {
        for (int i = 0; i < 256; ++i)
            n[i] = make_trailing(i);
    }
};
constexpr trailing_table trailingBytesForUTF8;

// Indexed by the number of trailing bytes. decode_utf8 sums the bytes with their marker bits still
// in them, and each entry is what those markers add up to: for one trailing byte (0xC0 << 6) +
// 0x80 = 0x3080.
constexpr pdc_utf32 offsetsFromUTF8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
                                          0x03C82080UL, 0xFA082080UL, 0x82082080UL};

// Indexed by the whole length of the sequence, not by its trailing bytes: entry 3 is 0xE0. Entry 1
// is 0, so ASCII is written unchanged.
constexpr pdc_utf8 firstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

// Decodes the sequence at src (already checked for length and legality).
inline pdc_utf32 decode_utf8(const pdc_utf8 *src, int extra)
{
    pdc_utf32 ch = 0;
    // For C3 A9 the sum is (0xC3 << 6) + 0xA9 = 0x3169, and taking off 0x3080 leaves U+00E9.
    for (int i = 0; i <= extra; ++i)
        ch = (ch << 6) + src[i];
    return ch - offsetsFromUTF8[extra];
}

// Readers: the next value and the source units it takes, or the result that stops the walk.
inline pdc_convers_result read_utf8(const pdc_utf8 *src, const pdc_utf8 *srcend, int *nsrc,
                                    pdc_utf32 *ch)
{
    int extra = trailingBytesForUTF8.n[*src];
    // Must precede the legality test, which reads extra + 1 bytes. With E2 82 at the end of the
    // text, extra is 2 and two bytes are left, so the sequence counts as cut off.
    if (extra >= srcend - src)
        return pdc_sourceExhausted;
    if (!pdc_is_legal_utf8(src, extra + 1))
        return pdc_sourceIllegal;
    *ch = decode_utf8(src, extra);
    *nsrc = extra + 1;
    return pdc_conversionOK;
}

// A lone surrogate is ill-formed, at the end of the text too.
inline pdc_convers_result read_utf16(const pdc_utf16 *src, const pdc_utf16 *srcend, int *nsrc,
                                     pdc_utf32 *ch)
{
    pdc_utf32 c = *src;
    *nsrc = 1;
    if (pdc_is_high_surrogate(c))
    {
        // The bounds test stands first so that src[1] is not read past the end.
        if (src + 1 >= srcend || !pdc_is_low_surrogate(src[1]))
            return pdc_sourceIllegal;
        // D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = U+1F600.
        c = ((c - PDC_UNICODE_HIGHSUR_FIRST) << halfShift) + (src[1] - PDC_UNICODE_LOWSUR_FIRST) +
            halfBase;
        *nsrc = 2;
    }
    else if (pdc_is_low_surrogate(c))
    {
        return pdc_sourceIllegal;
    }
    *ch = c;
    return pdc_conversionOK;
}

// The end pointer is unused and only keeps the signature that convert calls. Surrogate values are
// refused here, but values above U+10FFFF pass through, because each writer deals with them in its
// own way.
inline pdc_convers_result read_utf32(const pdc_utf32 *src, const pdc_utf32 *, int *nsrc,
                                     pdc_utf32 *ch)
{
    if (*src >= PDC_UNICODE_HIGHSUR_FIRST && *src <= PDC_UNICODE_LOWSUR_LAST)
        return pdc_sourceIllegal;
    *ch = *src;
    *nsrc = 1;
    return pdc_conversionOK;
}

// Writers: the number of units written, 0 when they do not fit, -1 for a value that the
// target form cannot carry (it is skipped).
inline int write_utf8(pdc_utf32 ch, pdc_utf8 *target, pdc_utf8 *tgtend)
{
    // Done before the length is chosen, so a replaced value takes the three bytes of U+FFFD.
    if (ch > PDC_UNICODE_MAX)
        ch = PDC_UNICODE_REPLCHAR;
    int n = ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
    // Room for the whole sequence is tested before the first byte is stored, so a character is
    // never written in part.
    if (tgtend - target < n)
        return 0;
    // Filled from the last byte back, six bits at a time. U+20AC has n = 3: AC, then 82, and the
    // remaining 2 joined with the mark 0xE0 gives E2.
    pdc_utf8 *p = target + n;
    for (int i = n; i > 1; --i)
    {
        *--p = (pdc_utf8)((ch & 0x3F) | 0x80);
        ch >>= 6;
    }
    *--p = (pdc_utf8)(ch | firstByteMark[n]);
    return n;
}

// Expects a value from U+10000 to U+10FFFF and room for two units. U+1F600 less 0x10000 is 0xF600,
// which splits into 0x3D and 0x200 and so gives D83D DE00.
inline void write_pair(pdc_utf32 ch, pdc_utf16 *target)
{
    ch -= halfBase;
    target[0] = (pdc_utf16)((ch >> halfShift) + PDC_UNICODE_HIGHSUR_FIRST);
    target[1] = (pdc_utf16)((ch & halfMask) + PDC_UNICODE_LOWSUR_FIRST);
}

inline int write_utf16(pdc_utf32 ch, pdc_utf16 *target, pdc_utf16 *tgtend)
{
    // Tested before the room, so a value that is to be skipped does not stop the walk when the
    // target is full. Only read_utf32 can deliver such a value.
    if (ch > PDC_UNICODE_MAX)
        return -1;
    int n = ch < halfBase ? 1 : 2;
    if (tgtend - target < n)
        return 0;
    if (n == 1)
        *target = (pdc_utf16)ch;
    else
        write_pair(ch, target);
    return n;
}

// Makes no range check of its own: it is paired with the UTF-8 and UTF-16 readers only, and
// neither delivers a surrogate or a value above U+10FFFF.
inline int write_utf32(pdc_utf32 ch, pdc_utf32 *target, pdc_utf32 *tgtend)
{
    if (target >= tgtend)
        return 0;
    *target = ch;
    return 1;
}

// One driver for all six converters. A character that does not fit stops the walk at that
// character, so that nothing is lost and the caller may go on with more room.
template <typename S, typename T, typename Read, typename Write>
pdc_convers_result convert(const S **srcpos, const S *srcend, T **tgtpos, T *tgtend, Read read,
                           Write write)
{
    pdc_convers_result result = pdc_conversionOK;
    // The walk uses local copies, and both positions are stored back after the loop however it
    // ends. After a stop, *srcpos therefore points at the character that caused it. An empty
    // source gives pdc_conversionOK.
    const S *src = *srcpos;
    T *target = *tgtpos;
    while (src < srcend)
    {
        int nsrc = 1;
        pdc_utf32 ch = 0;
        pdc_convers_result r = read(src, srcend, &nsrc, &ch);
        if (r != pdc_conversionOK)
        {
            result = r;
            break;
        }
        // src has not moved yet, so leaving the loop for lack of room keeps this character for the
        // next call.
        int n = write(ch, target, tgtend);
        if (n == 0)
        {
            result = pdc_targetExhausted;
            break;
        }
        // The skipped value is remembered in result but does not end the loop: src still moves on
        // and target stays.
        if (n < 0)
            result = pdc_sourceIllegal;
        else
            target += n;
        src += nsrc;
    }
    *srcpos = src;
    *tgtpos = target;
    return result;
}
} // namespace

// Beyond the classic table test, E0/ED/F0/F4 restrict the second byte so that neither
// overlong forms, nor encoded surrogates, nor values above U+10FFFF are legal.
pdc_bool pdc_is_legal_utf8(const pdc_utf8 *source, int length)
{
    // The length has to be the one the lead byte calls for, as read_utf8 passes it; the two are
    // not compared here. Lengths 5 and 6 from the trailing-byte table end here.
    if (length < 1 || length > 4)
        return pdc_false;
    // Bytes are checked from the last to the second, each case falling through to the next shorter
    // length, and the lead byte comes at the end.
    const pdc_utf8 *srcptr = source + length;
    pdc_utf8 a;
    switch (length)
    {
    case 4:
        if ((a = *--srcptr) < 0x80 || a > 0xBF)
            return pdc_false;
        [[fallthrough]];
    case 3:
        if ((a = *--srcptr) < 0x80 || a > 0xBF)
            return pdc_false;
        [[fallthrough]];
    case 2:
        // Only the upper bound is common to all lead bytes; the lower one depends on the lead and
        // is tested in the inner switch.
        if ((a = *--srcptr) > 0xBF)
            return pdc_false;
        switch (*source)
        {
        case 0xE0:
            // E0 80 AF would be an overlong form of U+002F; its second byte is below 0xA0.
            if (a < 0xA0)
                return pdc_false;
            break;
        case 0xED:
            // ED A0 80 would be the surrogate U+D800, so the second byte must stay at or below
            // 0x9F.
            if (a < 0x80 || a > 0x9F)
                return pdc_false;
            break;
        case 0xF0:
            if (a < 0x90)
                return pdc_false;
            break;
        case 0xF4:
            // F4 8F BF BF is U+10FFFF, the highest value; a second byte of 0x90 would go beyond
            // it.
            if (a < 0x80 || a > 0x8F)
                return pdc_false;
            break;
        default:
            if (a < 0x80)
                return pdc_false;
        }
        [[fallthrough]];
    case 1:
        // Covers continuation bytes in lead position as well as C0 and C1, which could only start
        // overlong forms of ASCII.
        if (*source >= 0x80 && *source < 0xC2)
            return pdc_false;
    }
    return *source <= 0xF4;
}

pdc_convers_result pdc_cvt_utf8_to_utf16(const pdc_utf8 **srcpos, const pdc_utf8 *srcend,
                                         pdc_utf16 **tgtpos, pdc_utf16 *tgtend)
{
    return convert(srcpos, srcend, tgtpos, tgtend, read_utf8, write_utf16);
}

pdc_convers_result pdc_cvt_utf8_to_utf32(const pdc_utf8 **srcpos, const pdc_utf8 *srcend,
                                         pdc_utf32 **tgtpos, pdc_utf32 *tgtend)
{
    return convert(srcpos, srcend, tgtpos, tgtend, read_utf8, write_utf32);
}

pdc_convers_result pdc_cvt_utf16_to_utf8(const pdc_utf16 **srcpos, const pdc_utf16 *srcend,
                                         pdc_utf8 **tgtpos, pdc_utf8 *tgtend)
{
    return convert(srcpos, srcend, tgtpos, tgtend, read_utf16, write_utf8);
}

pdc_convers_result pdc_cvt_utf16_to_utf32(const pdc_utf16 **srcpos, const pdc_utf16 *srcend,
                                          pdc_utf32 **tgtpos, pdc_utf32 *tgtend)
{
    return convert(srcpos, srcend, tgtpos, tgtend, read_utf16, write_utf32);
}

// Values above U+10FFFF are written as U+FFFD.
pdc_convers_result pdc_cvt_utf32_to_utf8(const pdc_utf32 **srcpos, const pdc_utf32 *srcend,
                                         pdc_utf8 **tgtpos, pdc_utf8 *tgtend)
{
    return convert(srcpos, srcend, tgtpos, tgtend, read_utf32, write_utf8);
}

// Values above U+10FFFF are skipped: the conversion goes on and reports them at the end.
pdc_convers_result pdc_cvt_utf32_to_utf16(const pdc_utf32 **srcpos, const pdc_utf32 *srcend,
                                          pdc_utf16 **tgtpos, pdc_utf16 *tgtend)
{
    return convert(srcpos, srcend, tgtpos, tgtend, read_utf32, write_utf16);
}

// ---- whole texts and characters --------------------------------------------------------------

void pdc_set_utf8_errmsg(pdc_core *pdc, const char *start, const char *bad, const char *end)
{
    // Four bytes at four characters each ("\xE2"), plus "..." and the terminating zero; chars
    // likewise holds 4 + 3 + 1.
    char hex[4 * 4 + 4];
    char chars[4 + 4];
    size_t n = (size_t)(end - bad);
    if (n > 4)
        n = 4;
    char *h = hex;
    char *c = chars;
    for (size_t i = 0; i < n; ++i)
    {
        static const char digits[] = "0123456789ABCDEF";
        // The unsigned type matters: with a negative char, b >> 4 would not be an index from 0 to
        // 15.
        pdc_byte b = (pdc_byte)bad[i];
        *h++ = '\\';
        *h++ = 'x';
        *h++ = digits[b >> 4];
        *h++ = digits[b & 0xF];
        *c++ = (char)b;
    }
    // more text follows the bytes shown
    bool more = bad + n < end && bad[n] != 0;
    if (more)
    {
        memcpy(h, "...", 3);
        h += 3;
        memcpy(c, "...", 3);
        c += 3;
    }
    *h = 0;
    *c = 0;
    const char *parm1 = pdc_errprintf(pdc, "%s (%s)", hex, chars);
    // The second parameter is the zero-based byte offset of the bad sequence within the text.
    const char *parm2 = pdc_errprintf(pdc, "%d", (int)(bad - start));
    pdc_set_errmsg(pdc, 1507, parm1, parm2, nullptr, nullptr);
}

pdc_bool pdc_check_utf8(pdc_core *pdc, const char *text, size_t length, pdc_bool *multibyte)
{
    // Because 0 means "measure it", an empty string ends up with length 0 again, skips the loop
    // and counts as well-formed. With an explicit length, zero bytes inside the text are ordinary
    // characters.
    if (length == 0)
        length = strlen(text);
    const pdc_utf8 *src = (const pdc_utf8 *)text;
    const pdc_utf8 *srcend = src + length;
    pdc_bool multi = pdc_false;
    pdc_bool ok = pdc_true;
    while (src < srcend)
    {
        int nsrc = 1;
        pdc_utf32 ch;
        if (read_utf8(src, srcend, &nsrc, &ch) != pdc_conversionOK)
        {
            // The message is recorded first, then pdc_warning is called with -1 in place of a
            // number. The loop ends here, so a text gives at most one warning.
            pdc_set_utf8_errmsg(pdc, text, (const char *)src, text + length);
            pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            ok = pdc_false;
            break;
        }
        if (nsrc > 1)
            multi = pdc_true;
        src += nsrc;
    }
    // After a failure this covers only the sequences before the bad one.
    if (multibyte != nullptr)
        *multibyte = multi;
    return ok;
}

int pdc_char16_to_char32(pdc_core *pdc, const pdc_utf16 *units, int *index, int nunits,
                         pdc_bool verbose)
{
    int i = *index;
    pdc_utf32 uvh = units[i];
    if (uvh < PDC_UNICODE_HIGHSUR_FIRST || uvh > PDC_UNICODE_LOWSUR_LAST)
        return (int)uvh;

    // At the end of the text 0 stands in for the missing unit. It is no low surrogate, so a high
    // surrogate in last place takes the error path and is reported with 0000.
    pdc_utf32 uvl = i + 1 < nunits ? units[i + 1] : 0;
    if (pdc_is_high_surrogate(uvh) && pdc_is_low_surrogate(uvl))
    {
        *index = i + 1;
        return (int)(((uvh - PDC_UNICODE_HIGHSUR_FIRST) << halfShift) +
                     (uvl - PDC_UNICODE_LOWSUR_FIRST) + halfBase);
    }
    pdc_set_errmsg(pdc, 1501, pdc_errprintf(pdc, "%04X", (unsigned)uvh),
                   pdc_errprintf(pdc, "%04X", (unsigned)uvl), nullptr, nullptr);
    if (verbose)
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
    return -1;
}

int pdc_char32_to_char16(pdc_core *pdc, int value, pdc_utf16 *out, pdc_bool verbose)
{
    // The cast turns a negative value into a very large one, so it fails the range test below and
    // is reported with 1505.
    pdc_utf32 uv = (pdc_utf32)value;
    if (uv < halfBase)
    {
        out[0] = (pdc_utf16)uv;
        return 1;
    }
    if (uv <= PDC_UNICODE_MAX)
    {
        // This path stores two units, so out needs room for two whenever the value may lie above
        // U+FFFF.
        write_pair(uv, out);
        return 2;
    }
    pdc_set_errmsg(pdc, 1505, pdc_errprintf(pdc, "%05X", uv), nullptr, nullptr, nullptr);
    if (verbose)
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
    out[0] = 0;
    return 0;
}

const char *pdc_deflate_unicode(pdc_core *pdc, const void *text, size_t length, int unitsize,
                                pdc_uint32 *offending)
{
    size_t n = length / (unitsize == 2 ? 2 : 4);
    // One byte more than the text; as the buffer starts zeroed, the result is terminated without a
    // separate store.
    char *buf = (char *)pdc_calloc(pdc, pdc_add_size(pdc, n, 1, "pdc_deflate_unicode"),
                                   "pdc_deflate_unicode");
    for (size_t i = 0; i < n; ++i)
    {
        pdc_uint32 u;
        if (unitsize == 2)
        {
            // Units are copied out with memcpy, as text is a plain byte address that need not be
            // aligned for 16-bit or 32-bit access.
            pdc_utf16 w;
            memcpy(&w, (const char *)text + 2 * i, 2);
            u = w;
        }
        else
        {
            memcpy(&u, (const char *)text + 4 * i, 4);
        }
        if (u > 0xFF)
        {
            // The partly filled buffer is released before the early return, since nobody else
            // knows of it.
            pdc_free(pdc, buf);
            *offending = u;
            return nullptr;
        }
        buf[i] = (char)u;
    }
    *offending = 0;
    // The length goes along because units of value 0 are accepted and leave zero bytes inside the
    // text.
    return pdc_bsrb_store(pdc, buf, n);
}

int pdc_calculate_utf8_length(pdc_core *pdc, const char *text, size_t length, size_t nchars,
                              int textformat)
{
    if (textformat != pdc_tf_utf16 && textformat != pdc_tf_utf32)
        return 0;
    const pdc_utf8 *src = (const pdc_utf8 *)text;
    const pdc_utf8 *srcend = src + length;
    pdc_convers_result result;
    if (nchars == 0)
        return 0;
    if (textformat == pdc_tf_utf16)
    {
        // The converted text itself is not wanted: a target of exactly nchars units makes the
        // converter stop at the right place, and the distance src has moved is the answer. For
        // "a", U+00E9, U+20AC and nchars 2 it stops before U+20AC, giving 3 bytes. A pair that
        // would cross the limit is left out whole.
        pdc_utf16 *room = (pdc_utf16 *)pdc_malloc(
            pdc, pdc_mul_size(pdc, nchars, sizeof(pdc_utf16), "pdc_calculate_utf8_length"),
            "pdc_calculate_utf8_length");
        pdc_utf16 *tgt = room;
        result = pdc_cvt_utf8_to_utf16(&src, srcend, &tgt, room + nchars);
        pdc_free(pdc, room);
    }
    else
    {
        pdc_utf32 *room = (pdc_utf32 *)pdc_malloc(
            pdc, pdc_mul_size(pdc, nchars, sizeof(pdc_utf32), "pdc_calculate_utf8_length"),
            "pdc_calculate_utf8_length");
        pdc_utf32 *tgt = room;
        result = pdc_cvt_utf8_to_utf32(&src, srcend, &tgt, room + nchars);
        pdc_free(pdc, room);
    }
    // the converters stop at the first character that does not fit
    if (result == pdc_conversionOK || result == pdc_targetExhausted)
        return (int)(src - (const pdc_utf8 *)text);
    return -1;
}
