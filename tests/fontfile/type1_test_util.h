// Font-file tests of Type 1 metrics and the scanner: a core with both error tables and one font-file record, renewed
// between cases.
#ifndef VELLOX_TESTS_TYPE1_TEST_UTIL_H
#define VELLOX_TESTS_TYPE1_TEST_UTIL_H

#include "api/pdf_errtab.h"
#include "core/core_test_util.h"
#include "fontfile/fnt_font.h"

namespace vtest
{

struct FontRecordTest : CoreTest
{
    fnt_font font;
    void SetUp() override
    {
        CoreTest::SetUp();
        pdf_register_errtab(pdc);
        fnt_register_errtab(pdc);
        fnt_init_font(pdc, &font);
    }
    void TearDown() override
    {
        fnt_cleanup_font(&font);
        CoreTest::TearDown();
    }
    void Renew()
    {
        fnt_cleanup_font(&font);
        fnt_init_font(pdc, &font);
    }
};

} // namespace vtest

#endif
