// The UTF element converters, the whole-text conversions of the API, the UTF-8 check and the
// glyph-name translations.
#include "fuzz_core.h"
#include "options/pdc_convert.h"
#include "options/pdc_glyphname.h"
#include "options/pdc_unicode.h"

namespace
{

// Runs one element converter over the source into a target of `room` units, resuming after a
// full target, as the callers do; the positions must always advance within their bounds.
template <typename S, typename T, typename F>
void convert_all(F cvt, const S *src, const S *srcend, size_t room)
{
    // The capacity matches the cap on room below. Each pass writes from the start again, because
    // only the positions are checked, not the converted text.
    T target[64];
    if (room > 64)
        room = 64;
    // every call that fills the target takes at least one source unit
    for (ptrdiff_t budget = (srcend - src) + 2; src < srcend; --budget)
    {
        // Three source units give a budget of 5. At most three passes can each take a unit and go
        // on, so reaching 0 means the loop isn't advancing as it must.
        if (budget == 0)
            __builtin_trap();
        T *tgt = target;
        const S *before = src;
        pdc_convers_result r = cvt(&src, srcend, &tgt, target + room);
        // With a room of 5, a sixth unit would still lie inside the array, where a sanitizer sees
        // nothing; the test on tgt catches it.
        if (src < before || src > srcend || tgt < target || tgt > target + room)
            __builtin_trap();
        // Any other result ends the run, whether the source was used up or refused.
        if (r != pdc_targetExhausted)
            break;
        // No progress is legitimate here: a character of four UTF-8 bytes never fits a room of 1.
        // Leaving now keeps the budget from trapping on it.
        if (src == before)
            break; // a character wider than the room left
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Input in{data, size};
    int mode = in.Byte();
    // Gives 1 to 64, so the target is never empty and never larger than the array.
    size_t room = (size_t)(in.Byte() % 64) + 1;
    // Aligned copies of the input as each unit width.
    size_t n16 = in.size / 2, n32 = in.size / 4;
    // Odd bytes at the end are dropped: 7 bytes give three 16-bit units and one 32-bit unit. The
    // extra unit keeps the request above zero for short input.
    pdc_utf16 *u16 = static_cast<pdc_utf16 *>(malloc(n16 * 2 + 2));
    pdc_utf32 *u32 = static_cast<pdc_utf32 *>(malloc(n32 * 4 + 4));
    memcpy(u16, in.data, n16 * 2);
    memcpy(u32, in.data, n32 * 4);
    const pdc_utf8 *u8 = in.data;

    // The target type appears in no parameter of the template, so it can't be deduced and both
    // types are named.
    convert_all<pdc_utf8, pdc_utf16>(pdc_cvt_utf8_to_utf16, u8, u8 + in.size, room);
    convert_all<pdc_utf8, pdc_utf32>(pdc_cvt_utf8_to_utf32, u8, u8 + in.size, room);
    convert_all<pdc_utf16, pdc_utf8>(pdc_cvt_utf16_to_utf8, u16, u16 + n16, room);
    convert_all<pdc_utf16, pdc_utf32>(pdc_cvt_utf16_to_utf32, u16, u16 + n16, room);
    convert_all<pdc_utf32, pdc_utf8>(pdc_cvt_utf32_to_utf8, u32, u32 + n32, room);
    convert_all<pdc_utf32, pdc_utf16>(pdc_cvt_utf32_to_utf16, u32, u32 + n32, room);
    // The length is also bounded by the input, so a 2-byte input is tested with 1 and 2 only.
    for (int len = 1; len <= 4 && (size_t)len <= in.size; ++len)
        (void)pdc_is_legal_utf8(u8, len);

    // A terminated copy for the calls below that take no length. Like u16 and u32 it belongs to
    // this function, not to the lambda, and is freed after the run.
    char *text = in.RestAsString();
    vfuzz::Run(
        [&](pdc_core *pdc)
        {
            pdc_bool multibyte = pdc_false;
            if (in.size > 0)
                (void)pdc_check_utf8(pdc, reinterpret_cast<const char *>(in.data), in.size,
                                     &multibyte);
            (void)pdc_calculate_utf8_length(pdc, reinterpret_cast<const char *>(in.data), in.size,
                                            in.size, (mode & 1) ? pdc_tf_utf16 : pdc_tf_utf32);
            // The index goes in by address, so the call can move it past further units it has
            // read; the loop then steps to the next one.
            for (int i = 0; i < (int)n16; ++i)
                (void)pdc_char16_to_char32(pdc, u16, &i, (int)n16, pdc_false);
            pdc_uint32 offending = 0;
            (void)pdc_deflate_unicode(pdc, u16, n16 * 2, 2, &offending);
            (void)pdc_deflate_unicode(pdc, u32, n32 * 4, 4, &offending);

            pdc_ushort uvs[PDC_CHARREF_MAXUNITS + 8];
            int marks[PDC_CHARREF_MAXUNITS + 8];
            (void)pdc_glyphname2unicode_seq(pdc, text, mode >> 1, uvs, marks);
            (void)pdc_glyphname2unicodes(pdc, text, uvs);
            (void)pdc_glyphname2unicode(pdc, text);
            (void)pdc_match_glyphname_pattern(text, (int)strlen(text), &marks[0]);
            (void)pdc_glyphname_pattern_value(text);

            static const char *const orderings[] = {"utf16", "utf16be", "utf16le", ""};
            // Bits 4 and 5 pick the ordering, bits 6 and 7 the conversion: 0x60 gives "utf16le"
            // with UTF-32 to UTF-16. The first conversion takes no ordering. Lengths are passed in
            // bytes, hence the factors 2 and 4.
            const char *ord = orderings[(mode >> 4) & 3];
            int outsize = 0;
            switch ((mode >> 6) & 3)
            {
            case 0:
                pdc_utf16_to_utf8(pdc, reinterpret_cast<const char *>(u16), (int)n16 * 2,
                                  PDC_CONV_INRING, &outsize);
                break;
            case 1:
                pdc_utf32_to_utf16(pdc, reinterpret_cast<const char *>(u32), (int)n32 * 4, ord,
                                   PDC_CONV_INRING, &outsize);
                break;
            case 2:
                pdc_utf8_to_utf16(pdc, text, ord, PDC_CONV_INRING, &outsize);
                break;
            default:
                pdc_utf16_to_utf32(pdc, reinterpret_cast<const char *>(u16), (int)n16 * 2, ord,
                                   PDC_CONV_INRING, &outsize);
                break;
            }
        });
    free(text);
    free(u16);
    free(u32);
    return 0;
}
