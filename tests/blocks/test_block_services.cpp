// The parts below Blocks (pages, the import) reach them only through services the top floor
// registers: a library object made by the ground floor alone has none, and a part that asks
// for one gets an honest 1439 instead of a call through a null pointer.
#include "../api/api_test_util.h"

#include "api/pdf_api.h"
#include "document/pdf_docrows.h"
#include "pdfimport/pdf_wex.h"

namespace
{

using vtest::ClientEnv;

TEST(BlockServices, UsersOfAMissingServiceRaise1439)
{
    struct Case
    {
        const char *user;
        void (*ask)(PDF *p);
    };
    const Case cases[] = {
        {"the page code (Blocks of generated pages)", [](PDF *p) { pdf_page_blocks_service(p); }},
        {"the import (Blocks of source pages)", [](PDF *p) { pdf_source_blocks(p); }},
    };
    for (const Case &c : cases)
    {
        ClientEnv env;
        PDF *p = pdf__new(ClientEnv::Handler, ClientEnv::Alloc, ClientEnv::Realloc,
                          ClientEnv::Free, nullptr, nullptr);
        ASSERT_NE(p, nullptr) << c.user;
        EXPECT_EQ(VTEST_PDF_ERRNUM(p, c.ask(p)), 1439) << c.user;
        EXPECT_STREQ(PDF_get_errmsg(p),
                     "Option 'Blocks' not supported in this configuration (this build or object "
                     "takes no such option or value: leave it out)")
            << c.user;
        PDF_delete(p);
        EXPECT_EQ(env.live, 0) << c.user;
    }
}

} // namespace
