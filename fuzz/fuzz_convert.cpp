// The text converter over every input and output format, 8-bit encodings and code pages, with
// character references and escape sequences resolved.
#include "fuzz_core.h"
#include "options/pdc_convert.h"

namespace
{

constexpr int kFormats[] = {pdc_tf_bytes,   pdc_tf_utf8,    pdc_tf_utf16,
                            pdc_tf_utf16be, pdc_tf_utf16le, pdc_tf_utf32};
constexpr const char *kEncodings[] = {nullptr,  "winansi", "macroman",  "pdfdoc",
                                      "ebcdic", "stdenc",  "iso8859-2", "unicode"};
constexpr int kFlags[] = {PDC_CONV_TRY7BIT,      PDC_CONV_TRY8BIT,       PDC_CONV_WITHBOM,
                          PDC_CONV_NOBOM,        PDC_CONV_AUTOBOM,       PDC_CONV_TMPALLOC,
                          PDC_CONV_INFLATE,      PDC_CONV_SKIPESCAPE,    PDC_CONV_CHARCHECK,
                          PDC_CONV_TRYCODEPAGES, PDC_CONV_BYTESFALLBACK, PDC_CONV_COPYINPUT};

template <typename T, size_t N> constexpr size_t count(const T (&)[N])
{
    return N;
}

pdc_encoding_vector *vector_of(pdc_core *pdc, const char *name)
{
    if (name == nullptr)
        return nullptr;
    int enc = pdc_get_encoding(pdc, name, nullptr, pdc_false);
    return enc >= 0 ? pdc_get_encoding_vector(pdc, enc) : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Input in{data, size};
    int inutf = kFormats[in.Byte() % count(kFormats)];
    int oututf = kFormats[in.Byte() % count(kFormats)];
    int b = in.Byte();
    const char *inenc = kEncodings[b % count(kEncodings)];
    const char *outenc = kEncodings[(b >> 4) % count(kEncodings)];
    int flagbits = in.Byte() | (in.Byte() << 8);
    int flags = PDC_CONV_CHARREF | PDC_CONV_ESCAPESEQUENCE;
    for (size_t i = 0; i < count(kFlags); ++i)
        if (flagbits & (1 << i))
            flags |= kFlags[i];
    int mode = in.Byte();
    vfuzz::Run(
        [&](pdc_core *pdc)
        {
            pdc_convert_record conv;
            pdc_clear_convert_record(&conv);
            conv.glyphcheck = (mode & 3) - 3; // drop, replace, error, none
            pdc_encoding_vector *inev = vector_of(pdc, inenc);
            pdc_encoding_vector *outev = vector_of(pdc, outenc);
            pdc_byte *out = nullptr;
            int outlen = 0;
            int fmt = oututf;
            int rc = pdc_convert_string(pdc, inutf, 0, inev, (mode & 4) ? &conv : nullptr, in.data,
                                        (int)in.size, &fmt, outev, &out, &outlen, flags,
                                        (mode & 8) != 0);
            if (rc == 0 && !(flags & PDC_CONV_TMPALLOC))
                pdc_free(pdc, out);
        });
    return 0;
}
