// The scope stack: codes and names, push and pop with their trace, the finer scope check.
#include "api_test_util.h"

#include <vector>

#include "api/pdf_api.h"

namespace
{

using vtest::ApiTest;
using vtest::TracedApiTest;

TEST_F(ApiTest, ScopeNamesAndBadCodes)
{
    struct
    {
        int code;
        const char *name;
    } rows[] = {{1, "object"},   {2, "document"}, {4, "page"},   {8, "pattern"},
                {16, "template"}, {32, "path"},    {64, "font"}, {128, "glyph"},
                {256, "glyphignore"}, {512, "error"}};
    for (const auto &r : rows)
        EXPECT_STREQ(pdf_get_scope_name(p, r.code), r.name);

    EXPECT_EQ(VTEST_PDF_ERRNUM(p, pdf_get_scope_name(p, 3)), 2900);
    EXPECT_STREQ(PDF_get_errmsg(p), "Bad scope ' (0x00000003)'");
}

TEST_F(ApiTest, PushPopAndTheMasksOfTheCatalogue)
{
    pdf_push_state(p, pdf_state_page);
    pdf_push_state(p, pdf_state_path);
    EXPECT_EQ(pdf_get_state(p), pdf_state_path);
    EXPECT_EQ(pdc_vtr_size(p->pdf_state_stack), 3);
    EXPECT_EQ(pdf_pop_state(p), pdf_state_path);
    EXPECT_STREQ(pdf_current_scope_name(p), "page");
    EXPECT_EQ(pdf_pop_state(p), pdf_state_page);
    EXPECT_EQ(pdf_get_state(p), pdf_state_object);

    // every scope but object (and error) passes 510
    for (int scope = pdf_state_document; scope <= pdf_state_glyphignore; scope <<= 1)
        EXPECT_NE(scope & PDF_STATE_NTOBJECT, 0) << scope;
    EXPECT_EQ(pdf_state_object & PDF_STATE_NTOBJECT, 0);
    EXPECT_EQ(pdf_state_error & PDF_STATE_ALL, 0);
}

TEST_F(ApiTest, PopOfTheEmptyStackRaises)
{
    EXPECT_EQ(pdf_pop_state(p), pdf_state_object);
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, pdf_pop_state(p)), 1928);
    EXPECT_STREQ(PDF_get_errmsg(p), "Stack underflow in function pdc_vtr_pop");
}

TEST_F(ApiTest, FinerScopeCheckRecordsOrRaises)
{
    EXPECT_TRUE(pdf_check_scope(p, pdf_state_object, pdc_true));
    EXPECT_FALSE(pdf_check_scope(p, pdf_state_page, pdc_false));
    EXPECT_EQ(PDF_get_errnum(p), 2100) << "recorded only";
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, pdf_check_scope(p, pdf_state_page | pdf_state_document,
                                                  pdc_true)),
              2100);
    EXPECT_STREQ(PDF_get_errmsg(p),
                 "Function must not be called in 'object' scope (include/vellox.h says where each "
                 "call belongs; 'object' scope means outside any document)");
}

TEST_F(TracedApiTest, PushesAndPopsAreTracedAtDocumentLevel3)
{
    PDF_delete(p);
    {
        vtest::LoggingEnv logging("filename={" + logname + "} flush classes={document 3}");
        p = env.New();
    }
    pdf_push_state(p, pdf_state_page);
    pdf_push_state(p, pdf_state_path);
    pdf_pop_state(p);
    std::string log = Log();
    EXPECT_NE(log.find("\tpdf_push_state(): pushed state 'page' new depth 2 (ppt state '<none>')\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\tpdf_pop_state(): old state 'path' new state 'page' new depth 2 (ppt "
                       "state '<none>')\n"),
              std::string::npos)
        << log;
}

} // namespace

namespace
{

// An unfinished document with a page open: deleting the library object releases every
// content state with its stack, the page's through the page array.
TEST(ContentStates, ReleasedWhenAnUnfinishedDocumentIsDeleted)
{
    vtest::ClientEnv env;
    PDF *p = env.New();
    ASSERT_EQ(VTEST_PDF_ERRNUM(p, PDF_begin_document(p, "", 0, "")), 0) << PDF_get_errmsg(p);
    ASSERT_EQ(VTEST_PDF_ERRNUM(p, PDF_begin_page_ext(p, 595, 842, "")), 0) << PDF_get_errmsg(p);
    PDF_save(p);
    PDF_delete(p);
    EXPECT_EQ(env.live, 0);
}

// Without a document, deletion makes no document record to ask whether fragments go.
TEST(ContentStates, DeletionWithoutADocumentAllocatesNothing)
{
    vtest::ClientEnv env;
    PDF *p = env.New();
    long before = env.calls;
    env.fail_at = before; // a record made now would fail and end the process
    PDF_delete(p);
    EXPECT_EQ(env.calls, before);
    EXPECT_EQ(env.live, 0);
}

} // namespace
