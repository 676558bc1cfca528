// The token scanner, the strict number parsers and the Base64 decoder.
#include "fuzz_core.h"
#include "core/pdc_util.h"
#include "core/pdc_keyword.h"

namespace
{

// The values run on from pdc_tok_keyword without a gap. The null entry is not part of the count
// handed to the scanner.
constexpr pdc_keyword_entry kKeywords[] = {
    {"begin", pdc_tok_keyword},
    {"end", pdc_tok_keyword + 1},
    {"def", pdc_tok_keyword + 2},
    {nullptr, 0},
};

constexpr int kIntFlags[] = {0,
                             PDC_INT_UNSIGNED,
                             PDC_INT_CHAR,
                             PDC_INT_SHORT,
                             PDC_INT_HEXADEC,
                             PDC_INT_DEC,
                             PDC_INT_OCTAL,
                             PDC_INT_UNSIGNED | PDC_INT_SHORT | PDC_INT_HEXADEC,
                             PDC_INT_UNSIGNED | PDC_INT_CHAR,
                             PDC_INT_CHAR | PDC_INT_OCTAL};

} // namespace

// The same bytes go through the scanner, the number parsers and the decoder. Calls without a
// length get the text copy, the others get the raw block with its size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Input in{data, size};
    int mode = in.Byte();
    char *text = in.RestAsString();
    vfuzz::Run(
        [&](pdc_core *pdc)
        {
            const char *block = reinterpret_cast<const char *>(in.data);
            // The 3 is the number of entries before the null one in kKeywords and has to change
            // with that table.
            pdc_scanner *scn = pdc_scn_new(pdc, block, in.size, (mode & 1) ? kKeywords : nullptr,
                                           (mode & 1) ? 3 : 0);
            // Every token takes at least one byte: more tokens than bytes is a hang.
            for (size_t budget = in.size + 2;; --budget)
            {
                // With 5 bytes the budget starts at 7, so seven tokens may be fetched, the end
                // token included, and the eighth pass traps.
                if (budget == 0)
                    __builtin_trap();
                int kind = pdc_scn_next_token(scn);
                // strlen walks to the terminator, so a token string without one shows up as a bad
                // read under a sanitizer.
                if (kind == pdc_tok_string || kind == pdc_tok_name || kind == pdc_tok_word)
                    (void)strlen(pdc_scn_get_string(scn));
                if (kind == pdc_tok_eof || kind == pdc_tok_error)
                    break;
            }
            pdc_scn_delete(scn);

            double d = 0;
            (void)pdc_str2double(text, &d);
            (void)pdc_str2double_ext(pdc, block, (int)in.size, 0, &d);
            for (int flags : kIntFlags)
            {
                long long result = 0; // room for any of the widths
                (void)pdc_str2integer(text, flags, &result);
                (void)pdc_str2integer_ext(pdc, block, (int)in.size, 0, flags, &result);
            }

            unsigned char *out = nullptr;
            int n = pdc_decode_base64(pdc, block, (int)in.size, &out);
            if (out != nullptr)
            {
                // Being volatile, the sink keeps the compiler from dropping the loop, so each of
                // the n decoded bytes is really read.
                volatile unsigned char sink = 0;
                for (int i = 0; i < n; ++i)
                    sink = sink ^ out[i];
                pdc_free(pdc, out);
            }
        });
    free(text);
    return 0;
}
