// Encoding files and code-page files through virtual files, and texts converted by what they
// define.
#include "fuzz_core.h"
#include "options/pdc_codepage.h"
#include "options/pdc_encoding.h"
#include "options/pdc_resource.h"
#include "options/pdc_virtfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Input in{data, size};
    int mode = in.Byte();
    if (in.size == 0)
        return 0;
    vfuzz::Run(
        [&](pdc_core *pdc)
        {
            static const char sample[] = "A\x81\x40\xFE\xFF\x80z\x81";
            int cp = 0;
            if (mode & 1)
            {
                pdc__create_lorv(pdc, "cp936.txt", in.data, in.size, "");
                int enc = pdc_get_encoding(pdc, "cp936", &cp, (mode & 2) != 0);
                if (enc == pdc_invalidenc)
                    return;
                pdc_utf16 *out = nullptr;
                size_t outlen = 0;
                int page = cp;
                (void)pdc_convert_byte_string(pdc, "cp936", &page, nullptr, sample,
                                              sizeof sample - 1, &out, &outlen, PDC_CONV_TMPALLOC);
            }
            else
            {
                pdc__create_lorv(pdc, "fuzz.enc", in.data, in.size, "");
                pdc_add_resource(pdc, pdc_Encoding, "fuzzenc", "fuzz.enc");
                int enc = pdc_get_encoding(pdc, "fuzzenc", &cp, (mode & 2) != 0);
                if (enc < 0)
                    return;
                pdc_encoding_vector *ev = pdc_get_encoding_vector(pdc, enc);
                for (int c = 0; c < 256; ++c)
                    (void)pdc_get_encoding_bytecode(pdc, ev, ev->codes[c]);
                pdc_utf16 *out = nullptr;
                size_t outlen = 0;
                int page = 0;
                (void)pdc_convert_byte_string(pdc, "fuzzenc", &page, nullptr, sample,
                                              sizeof sample - 1, &out, &outlen, PDC_CONV_TMPALLOC);
            }
        });
    return 0;
}
