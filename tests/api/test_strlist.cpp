// The string-list store: registered lists, the ring of ten utility strings and the release
// of everything with the document or the library object.
#include "api_test_util.h"

#include <string>

#include "api/pdf_api.h"
#include "api/pdf_strlist.h"

namespace
{

using vtest::ApiTest;

static char **TextList(PDF *p, int n)
{
    char **list = (char **) pdc_calloc(p->pdc, (size_t) n * sizeof(char *), "test");
    for (int i = 0; i < n; ++i)
        list[i] = pdc_strdup(p->pdc, std::to_string(i).c_str());
    return list;
}

TEST_F(ApiTest, ListsGrowAndStayInPlace)
{
    char **first = TextList(p, 2);
    EXPECT_EQ(pdf_insert_stringlist(p, first, 2), 0);
    EXPECT_EQ(p->stringlists_capacity, 128);
    for (int i = 1; i < 128; ++i)
        EXPECT_EQ(pdf_insert_stringlist(p, TextList(p, 1), 1), i);
    EXPECT_EQ(pdf_insert_stringlist(p, TextList(p, 3), 3), 128);
    EXPECT_EQ(p->stringlists_capacity, 256) << "the 129th list doubles the slots";
    EXPECT_EQ(p->stringlists[0], first);
    EXPECT_STREQ(p->stringlists[128][2], "2");
    // the object's deletion frees every list with its texts (checked by the fixture)
}

TEST_F(ApiTest, UtilityRingOfTen)
{
    EXPECT_EQ(pdf_get_utilstring(p, 0), nullptr) << "no ring before the first text";
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(pdf_insert_utilstring(p, ("text" + std::to_string(i)).c_str(), 1), i);
    EXPECT_STREQ(pdf_get_utilstring(p, 9), "text9");
    EXPECT_EQ(pdf_insert_utilstring(p, "eleventh", 1), 0);
    EXPECT_STREQ(pdf_get_utilstring(p, 0), "eleventh") << "the first text was replaced";
    EXPECT_EQ(pdf_get_utilstring(p, 1), nullptr) << "only slots filled since the wrap";
    EXPECT_EQ(pdf_get_utilstring(p, -1), nullptr);

    // a text handed over without copy belongs to the store
    EXPECT_EQ(pdf_insert_utilstring(p, pdc_strdup(p->pdc, "owned"), 0), 1);
    EXPECT_STREQ(PDF_get_string(p, 1, ""), "owned");

    // the end of a document frees the lists; earlier slots are refused afterwards
    pdf_cleanup_stringlists(p);
    EXPECT_EQ(p->stringlists_number, 0);
    EXPECT_EQ(p->utilstrlist_index, -1);
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, PDF_get_string(p, 0, "")), 1118);
}

// Utility strings live as long as their document: its end releases them.
TEST_F(ApiTest, UtilityStringsEndWithTheDocument)
{
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, ""));
    int idx = (int) PDF_get_option(p, "SearchPath", "resourcenumber=1");
    ASSERT_GE(idx, 0);
    EXPECT_STRNE("", PDF_get_string(p, idx, ""));
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    EXPECT_EQ(0, p->stringlists_number);
    EXPECT_EQ(1118, VTEST_PDF_ERRNUM(p, PDF_get_string(p, idx, "")));
}

} // namespace
