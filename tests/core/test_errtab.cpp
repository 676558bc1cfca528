// The core error table: registered cleanly, every number found, texts exactly as given.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "core/pdc_core.h"
#include "core/pdc_core_priv.h"
#include "core_test_util.h"

using vtest::CoreEnv;

namespace
{

// Each test gets its own core from env. TearDown deletes that core while env still exists, because
// members are destroyed after TearDown has run.
struct ErrorTable : ::testing::Test
{
    CoreEnv env;
    pdc_core *pdc = nullptr;
    void SetUp() override { pdc = env.NewCore(); }
    void TearDown() override { pdc_delete_core(pdc); }
};

TEST_F(ErrorTable, RegistersWithoutComplaint)
{
    ASSERT_NE(pdc, nullptr);
    // SetUp has already built the core, so a count of 0 covers everything that was reported while
    // it was being created.
    EXPECT_EQ(env.handler_calls, 0) << env.last_handler_msg;
}

TEST_F(ErrorTable, EveryRowIsFoundAndFullySubstituted)
{
    // None of the markers contains '$', so a '$' left in the message is a placeholder that was not
    // replaced. They differ from one another, so a found marker tells which parameter arrived.
    const char *parms[] = {"<P1>", "<P2>", "<P3>", "<P4>"};
    for (int i = 0; i < pdc_core_errors_count; ++i)
    {
        const pdc_error_info &e = pdc_core_errors[i];
        pdc_set_errmsg(pdc, e.errnum, parms[0], parms[1], parms[2], parms[3]);
        // Stops at the first wrong number, since the text would then belong to another error.
        ASSERT_EQ(pdc_get_errnum(pdc), e.errnum);
        std::string msg = pdc_get_errmsg(pdc);
        EXPECT_EQ(msg.find('$'), std::string::npos) << e.errnum << ": " << msg;
        for (int k = 0; k < 4; ++k)
        {
            // Placeholders count from 1 and k from 0: for k = 2, a raw text with "$3" must yield a
            // message with "<P3>". Parameters that a text does not mention are not looked for.
            std::string placeholder = "$" + std::to_string(k + 1);
            if (strstr(e.errmsg, placeholder.c_str()) != nullptr)
            {
                EXPECT_NE(msg.find(parms[k]), std::string::npos) << e.errnum << ": " << msg;
            }
        }
    }
}

TEST_F(ErrorTable, TextsAsGiven)
{
    struct Case
    {
        int errnum;
        const char *p1, *p2, *p3;
        const char *want;
    } cases[] = {
        {1000, "pdc_malloc", "64", nullptr,
         "Out of memory in function pdc_malloc (tried to allocate 64 bytes)"},
        {1009, "font ", "a.ttf", "2",
         "Couldn't open font file 'a.ttf' for reading (system error code 2: ?)"},
        {1114, "1 0 0 1 0 0", "x", nullptr,
         "Transformation matrix [1 0 0 1 0 0] cannot be applied (components too small)"},
        {1417, "opacity", "-5", nullptr,
         "Value -5% for option 'opacity' is too small (minimum 0%)"},
        {1434, "font", "7", "font", "Option 'font' has bad font handle 7"},
        {1474, "name", nullptr, nullptr,
         "Option 'name': Universal Container Format name must not contain any of the following "
         "characters in quotes: ':*\"<>|'"},
        {1571, "glyphs.txt", "12", "A",
         "Glyph list file 'glyphs.txt': Glyph name 'A' already "
         "defined (line '12')"},
        {1710, "dc:title", "dc", "Text",
         "Property 'dc:title' in predefined XMP schema 'dc'  has wrong value type (must be "
         "'Text')"},
        {1905, "13", "12", nullptr, "Number precision 13 too large (> 12)"},
        {1940, nullptr, nullptr, nullptr,
         "System IO error (file pointer = NULL, errno = 0); contact " PDC_PRODUCT_NAME " support"},
        {1979, "doc.pdf", nullptr, nullptr,
         "Internal error evaluating checksum of 'doc.pdf' (did not find 'xref' from start of "
         "file)"},
    };
    for (const Case &c : cases)
    {
        // The error is caught and turned into its number, and the core still holds the message for
        // the next check. All cases share one core, so each message must fully replace the one
        // before.
        EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_error(pdc, c.errnum, c.p1, c.p2, c.p3, nullptr)), c.errnum);
        EXPECT_STREQ(pdc_get_errmsg(pdc), c.want);
    }
}

} // namespace
