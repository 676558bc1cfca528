// The entry list as a constant table, checked at compile time.
#include "api/pdf_functab.h"

constexpr pdf_function_info pdf_functions[] = {
#define PDF_FN_ROW(name, slot, mask, kind, failure, deprecated, keep, owner)                       \
    {#name, slot, mask, pdf_res_##kind, failure, deprecated, keep, pdf_own_##owner},
    PDF_FUNCTIONS(PDF_FN_ROW)
#undef PDF_FN_ROW
};

namespace
{
constexpr int nfunctions = static_cast<int>(sizeof pdf_functions / sizeof pdf_functions[0]);

// Slots 1 .. PDF_API_SLOTS appear once each, in list order, before the calls without slot;
// masks use only the ten scope bits.
constexpr bool functions_ok()
{
    int next = 1;
    for (int i = 0; i < nfunctions; ++i)
    {
        const pdf_function_info &f = pdf_functions[i];
        if (f.mask < 0 || f.mask > 1023)
            return false;
        if (f.slot == 0)
            continue;
        if (f.slot != next)
            return false;
        ++next;
    }
    for (int i = 0; i < nfunctions; ++i)
        if (pdf_functions[i].slot == 0 && i < PDF_API_SLOTS)
            return false;
    return next == PDF_API_SLOTS + 1;
}
static_assert(nfunctions == pdf_fn_count);
static_assert(functions_ok(), "slots 1..223 in order, then the calls without slot");
} // namespace
