// The option-list writers of the Block fills: the texts they append are what the option
// parser reads back, a name given by its length, a bare boolean, numbers with percentages.
#include <string>

#include "blockfill_test_util.h"
#include "core/pdc_string.h"
#include "blocks/pdf_blocks_priv.h"

namespace
{

using BlockOptlist = vtest::BlockFillTest;

TEST_F(BlockOptlist, WritersAppendWhatTheParserReads)
{
    pdc_bstr *list = pdc_bs_new(p->pdc);
    const double v[] = {1.5, 0.25, -3};
    struct
    {
        const char *what;
        void (*write)(pdc_bstr *, const double *);
        const char *want;
    } cases[] = {
        {"a text by the name's length",
         [](pdc_bstr *l, const double *) { pdf_optlist_add_text(l, "fontsize=12", 8, "a}b", 3); },
         " fontsize[3]={a}b}"},
        {"a bare boolean", [](pdc_bstr *l, const double *) { pdf_optlist_add_text(l, "kerning", 7, nullptr, 0); },
         " kerning"},
        {"a raw value", [](pdc_bstr *l, const double *) { pdf_optlist_add_raw(l, "position", "{0 100}"); },
         " position={0 100}"},
        {"a number", [](pdc_bstr *l, const double *) { pdf_optlist_add_number(l, "fontsize", 50, 1); },
         " fontsize=50%"},
        {"numbers alone", [](pdc_bstr *l, const double *x) { pdf_optlist_put_numbers(l, x, 3, 2u); },
         "{1.5 0.25% -3}"},
        {"named numbers", [](pdc_bstr *l, const double *x) { pdf_optlist_add_numbers(l, "ruler", x, 2, 0u); },
         " ruler={1.5 0.25}"},
    };
    for (const auto &c : cases)
    {
        pdc_bs_truncate(list, 0);
        c.write(list, v);
        EXPECT_EQ(std::string(pdc_bs_get_cptr(list), pdc_bs_length(list)), c.want) << c.what;
    }
    pdc_bs_delete(list);
}

} // namespace
