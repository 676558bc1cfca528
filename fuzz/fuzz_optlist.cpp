// Option lists against a table with every value type, flag family and handle kind.
#include "fuzz_core.h"
#include "options/pdc_optlist.h"

namespace
{

// The value -1 of "auto" puts a negative keyword result beside the positive ones, and the null
// entry ends the list. "none" is also the name of an option in kTable, so the same word can turn
// up in either role.
constexpr pdc_keyword_entry kWords[] = {
    {"none", 0}, {"left", 1}, {"right", 2}, {"center", 4}, {"auto", -1}, {nullptr, 0},
};

// The table is constexpr because the static_assert below evaluates it. PDC_OPT_TERMINATE has to
// stay last: the query loop in the entry function walks the entries until it meets a null name. An
// option added above it is queried without further changes.
constexpr pdc_option_def kTable[] = {
    {"flag", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"flags", pdc_booleanlist, 0, 0, 8, 0.0, 0.0, nullptr, 0},
    {"text", pdc_stringlist, 0, 1, 1, 0.0, 64.0, nullptr, 0},
    {"texts", pdc_stringlist, PDC_OPTF_OPTLISTSEP | PDC_OPTF_EVENCOUNT, 0, 16, 1.0, 32.0, nullptr,
     0},
    {"keep", pdc_stringlist, PDC_OPTF_KEEPTEXT | PDC_OPTF_NOSPACE, 1, 4, 0.0, 128.0, nullptr, 0},
    {"name", pdc_stringlist, PDC_OPTF_NAME, 1, 1, 0.0, 255.0, nullptr, 0},
    {"align", pdc_keywordlist, 0, 1, 4, 0.0, 0.0, kWords, 0},
    {"mask", pdc_keywordlist, PDC_OPTF_BITMASK | PDC_OPTF_CASESENSITIVE, 1, 8, 0.0, 0.0, kWords, 0},
    {"count", pdc_integerlist, PDC_OPTF_ODDCOUNT, 1, 9, -1000.0, 1000.0, kWords, 0},
    {"ints", pdc_integerlist, PDC_OPTF_KEYWORDFIRST, 1, 8, -2147483648.0, 2147483647.0, kWords, 0},
    {"size", pdc_floatlist, PDC_OPTF_NONZERO | PDC_OPTF_PERCENT, 1, 4, -1e6, 1e6, nullptr, 0},
    {"pct", pdc_floatlist, PDC_OPTF_PERCENT | PDC_OPTF_PERCENTRANGE, 1, 4, 0.0, 100.0, nullptr, 0},
    {"real", pdc_doublelist, PDC_OPTF_RELATIVE, 1, 6, -1e300, 1e300, nullptr, 0},
    {"scale", pdc_scalarlist, PDC_OPTF_KEYWORDONLY, 1, 2, 0.0, 10.0, kWords, 0},
    {"scales", pdc_scalarlist, PDC_OPTF_RELATIVE | PDC_OPTF_PERCENT, 1, 256, -1e9, 1e9, kWords, 0},
    {"char", pdc_unicharlist, 0, 1, 4, 0.0, 1114111.0, kWords, 0},
    {"line", pdc_polylinelist, 0, 1, 4, -1e6, 1e6, nullptr, 0},
    {"box", pdc_polylinelist, PDC_OPTF_BOX, 1, 1, -1e6, 1e6, nullptr, 0},
    {"closed", pdc_polylinelist, PDC_OPTF_CLOSED | PDC_OPTF_PERCENT, 1, 2, -1e6, 1e6, nullptr, 0},
    {"curve", pdc_polylinelist, PDC_OPTF_BEZIER, 1, 2, -1e6, 1e6, nullptr, 0},
    {"circle", pdc_polylinelist, PDC_OPTF_CIRCLE, 1, 1, -1e6, 1e6, nullptr, 0},
    {"none", pdc_novaluelist, 0, 0, 0, 0.0, 0.0, nullptr, 0},
    {"action", pdc_actionhandle, 0, 1, 4, 0.0, 0.0, nullptr, 0},
    {"bookmark", pdc_bookmarkhandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"font", pdc_fonthandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"image", pdc_imagehandle, PDC_OPTF_KEYWORDFIRST, 1, 2, 0.0, 0.0, kWords, 0},
    {"string", pdc_stringhandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"page", pdc_pagehandle, 0, 1, 1, 1.0, 0.0, nullptr, 0},
    {"v17", pdc_booleanlist, PDC_OPTF_PDF17, 1, 1, 0.0, 0.0, nullptr, 0},
    {"after", pdc_stringlist, PDC_OPTF_IGNOREDAFTERPREV, 1, 1, 0.0, 8.0, nullptr, 0},
    {"needed", pdc_integerlist, PDC_OPTF_NEEDEDAFTERPREV | PDC_OPTF_MARKRESULT, 1, 1, 0.0, 9.0,
     nullptr, 0},
    {"gone", pdc_integerlist, PDC_OPTF_UNSUPPORTED, 1, 1, 0.0, 10.0, nullptr, 0},
    {"old", pdc_booleanlist, PDC_OPTF_DEPRECATED7 | PDC_OPTF_DEPRECATED9, 1, 1, 0.0, 0.0, nullptr,
     0},
    PDC_OPT_TERMINATE,
};
// Runs at compile time, so an entry that pdc_check_option_table rejects stops the build and not a
// fuzzing run.
static_assert(pdc_check_option_table(kTable));

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Input in{data, size};
    // The mode byte has to be taken before the rest becomes text, or it would be parsed as the
    // first character of the list.
    int mode = in.Byte();
    char *list = in.RestAsString();
    vfuzz::Run(
        [&](pdc_core *pdc)
        {
            // Bit 0 of the mode sets hastobepos and bit 1 the parser's last argument, so mode 2
            // gives false and true, and mode 3 gives true for both.
            pdc->hastobepos = (mode & 1) != 0;
            pdc_option_result *r = pdc_parse_optionlist(pdc, list, kTable, (mode & 2) != 0);
            // Without a result there is nothing to query or clean up. The return leaves only the
            // lambda, so the list is still freed below.
            if (r == nullptr)
                return;
            // Every query must stay within what the parser stored.
            for (const pdc_option_def *d = kTable; d->name != nullptr; ++d)
            {
                void *values = nullptr;
                int n = pdc_get_optvalues(d->name, r, nullptr, &values);
                // The two mark queries take an index but no option name, so they depend on the
                // pdc_get_optvalues call just before them. The second bound matters for long
                // lists: "scales" admits up to 256 values.
                for (int i = 0; i < n && i < PDC_OPT_MAXMARKS; ++i)
                {
                    (void)pdc_is_lastopt_relative(r, i);
                    (void)pdc_is_lastopt_percent(r, i);
                }
                if (d->type == pdc_stringlist && n > 0)
                {
                    char **strings = nullptr;
                    pdc_get_opt_utf8strings(d->name, r, 0, &strings);
                    // Eight bytes are far fewer than the table lets a string have, such as 64 for
                    // "text" or 255 for "name", so the sized query has to cope with values that do
                    // not fit.
                    char small[8];
                    pdc_get_optvalues_sized(d->name, r, small, sizeof small, nullptr);
                }
            }
            // Comes after the whole loop, because each query reads from r.
            pdc_cleanup_optionlist(pdc, r);
        });
    free(list);
    return 0;
}
