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
    EXPECT_STREQ(PDF_get_errmsg(p), "Function must not be called in 'object' scope");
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

// The document part's hooks, replaced here to watch what the library object hands them.
static std::vector<const pdf_ppt *> released_states;
static int removefragments_asked = 0;

void pdf_cleanup_ppt(PDF *, pdf_ppt *ppt)
{
    released_states.push_back(ppt);
}

pdc_bool pdf_get_removefragments(PDF *)
{
    ++removefragments_asked;
    return pdc_false;
}

namespace
{

TEST(ContentStates, ReleasedWithTheirStackExceptPages)
{
    vtest::ClientEnv env;
    PDF *p = env.New();
    static char states[5];
    const int scopes[] = {pdf_state_document, pdf_state_page, pdf_state_pattern,
                          pdf_state_template, pdf_state_font};
    for (int i = 0; i < 5; ++i)
    {
        pdf_state_info *si = pdc_vtr_push<pdf_state_info>(p->pdf_state_info_stack);
        EXPECT_EQ(si->ppt, nullptr) << "new elements start zeroed";
        si->scope = scopes[i];
        si->ppt = reinterpret_cast<pdf_ppt *>(&states[i]);
    }
    released_states.clear();
    PDF_delete(p);
    std::vector<const pdf_ppt *> expected = {
        reinterpret_cast<pdf_ppt *>(&states[0]), reinterpret_cast<pdf_ppt *>(&states[2]),
        reinterpret_cast<pdf_ppt *>(&states[3]), reinterpret_cast<pdf_ppt *>(&states[4])};
    EXPECT_EQ(released_states, expected) << "the page's state belongs to the page array";
    EXPECT_EQ(env.live, 0);
}

TEST(ContentStates, DeletionAsksForRemovalOnlyWithADocument)
{
    vtest::ClientEnv env;
    PDF *p = env.New();
    removefragments_asked = 0;
    PDF_delete(p);
    EXPECT_EQ(removefragments_asked, 0) << "no document record is made to ask it";

    p = env.New();
    static char record;
    p->document = reinterpret_cast<pdf_document *>(&record);
    PDF_delete(p);
    EXPECT_EQ(removefragments_asked, 1);
    EXPECT_EQ(env.live, 0);
}

} // namespace
