// The scope stack: codes and names, push and pop with their trace, the finer scope check.
#include "api_test_util.h"

#include <vector>

#include "api/pdf_api.h"

namespace
{

using vtest::ApiTest;
using vtest::TracedApiTest;

// Drives the scope stack directly by pushes and pops, and indirectly through public calls made in
// the wrong scope. Each scope is one bit, so a set of permitted scopes is a mask that a single AND
// can test. A new library object starts with the object scope at the bottom of its stack, and the
// expected depths count that entry. Refusals are either recorded for PDF_get_errnum or raised and
// caught. The last tests watch the trace and count the client's allocations when the object is
// deleted.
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

    // 3 is 1 | 2, object and document together, and a mask has no name. The message then shows a
    // blank for the name and the code in hexadecimal.
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, pdf_get_scope_name(p, 3)), 2900);
    EXPECT_STREQ(PDF_get_errmsg(p), "Bad scope ' (0x00000003)'");
}

TEST_F(ApiTest, PushPopAndTheMasksOfTheCatalogue)
{
    pdf_push_state(p, pdf_state_page);
    pdf_push_state(p, pdf_state_path);
    EXPECT_EQ(pdf_get_state(p), pdf_state_path);
    // Two pushes on top of the initial object scope make three entries.
    EXPECT_EQ(pdc_vtr_size(p->pdf_state_stack), 3);
    EXPECT_EQ(pdf_pop_state(p), pdf_state_path);
    EXPECT_STREQ(pdf_current_scope_name(p), "page");
    EXPECT_EQ(pdf_pop_state(p), pdf_state_page);
    EXPECT_EQ(pdf_get_state(p), pdf_state_object);

    // every scope but object (and error) passes 510
    for (int scope = pdf_state_document; scope <= pdf_state_glyphignore; scope <<= 1)
        EXPECT_NE(scope & PDF_STATE_NTOBJECT, 0) << scope;
    // 510 is 2 + 4 + 8 + ... + 256, document up to glyphignore, so object's 1 falls outside it.
    // The error bit, 512, is missing even from PDF_STATE_ALL, so a mask of all scopes does not
    // admit the error scope.
    EXPECT_EQ(pdf_state_object & PDF_STATE_NTOBJECT, 0);
    EXPECT_EQ(pdf_state_error & PDF_STATE_ALL, 0);
}

TEST_F(ApiTest, PopOfTheEmptyStackRaises)
{
    // The bottom entry can be popped like any other; only the next pop finds the stack empty and
    // raises, from the underlying vector.
    EXPECT_EQ(pdf_pop_state(p), pdf_state_object);
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, pdf_pop_state(p)), 1928);
    EXPECT_STREQ(PDF_get_errmsg(p), "Stack underflow in function pdc_vtr_pop");
}

TEST_F(ApiTest, FinerScopeCheckRecordsOrRaises)
{
    EXPECT_TRUE(pdf_check_scope(p, pdf_state_object, pdc_true));
    // The last argument decides what a mismatch does: pdc_false returns false and leaves the error
    // recorded, pdc_true raises it.
    EXPECT_FALSE(pdf_check_scope(p, pdf_state_page, pdc_false));
    EXPECT_EQ(PDF_get_errnum(p), 2100) << "recorded only";
    // With two scopes permitted the hint follows the shorter way: document is one call from
    // object, page would need two.
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, pdf_check_scope(p, pdf_state_page | pdf_state_document,
                                                  pdc_true)),
              2100);
    EXPECT_STREQ(PDF_get_errmsg(p),
                 "Function must not be called in 'object' scope (it belongs in 'document' or 'page' scope: call PDF_begin_document first)");
}

// A refused call says where it belongs and which calls lead there from where the client is:
// scopes are ended before others are begun, so that a path is painted rather than a template
// begun inside it.
TEST(ScopeHint, NamesTheCallsThatLeadToTheScopeOfTheCall)
{
    // The order matters: the loop compares with >=, so in_path runs all three opening calls,
    // in_page the first two and outside none.
    enum Where { outside, in_document, in_page, in_path };
    struct Row
    {
        const char *fault;
        Where where;
        void (*refused)(PDF *);
        // Steps to be made in turn are joined by "then", alternatives by "or", and a single step
        // ends in "first". Leaving a path takes any one of PDF_fill, PDF_stroke and PDF_endpath,
        // while going from a page to the object scope takes two calls.
        const char *msg;
    } rows[] = {
        {"a page outside a document", outside, [](PDF *p) { PDF_begin_page_ext(p, 9, 9, ""); },
         "Function must not be called in 'object' scope (it belongs in 'document' scope: call "
         "PDF_begin_document first)"},
        {"a page in a page", in_page, [](PDF *p) { PDF_begin_page_ext(p, 9, 9, ""); },
         "Function must not be called in 'page' scope (it belongs in 'document' scope: call "
         "PDF_end_page_ext first)"},
        {"a document in a page", in_page, [](PDF *p) { PDF_begin_document(p, "", 0, ""); },
         "Function must not be called in 'page' scope (it belongs in 'object' scope: call "
         "PDF_end_page_ext, then PDF_end_document)"},
        {"text outside a document", outside, [](PDF *p) { PDF_fit_textline(p, "x", 0, 1, 1, ""); },
         "Function must not be called in 'object' scope (it belongs in 'page', 'pattern', "
         "'template' or 'glyph' scope: call PDF_begin_document, then PDF_begin_page_ext)"},
        {"a line without a path", in_document, [](PDF *p) { PDF_lineto(p, 1, 1); },
         "Function must not be called in 'document' scope (it belongs in 'path' scope: call "
         "PDF_begin_page_ext, then PDF_moveto)"},
        {"a colour inside a path", in_path,
         [](PDF *p) { PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0); },
         "Function must not be called in 'path' scope (it belongs in 'document', 'page', "
         "'pattern', 'template' or 'glyph' scope: call PDF_fill, PDF_stroke or PDF_endpath "
         "first)"},
        {"a glyph outside a font", in_document, [](PDF *p) { PDF_begin_glyph_ext(p, 65, ""); },
         "Function must not be called in 'document' scope (it belongs in 'font' scope: call "
         "PDF_begin_font first)"},
        {"a page ended in the document", in_document, [](PDF *p) { PDF_end_page_ext(p, ""); },
         "Function must not be called in 'document' scope (it belongs in 'page' scope: call "
         "PDF_begin_page_ext first)"},
    };
    for (const Row &r : rows)
    {
        // A new object for each row, because the raised error leaves the previous one in its error
        // state.
        PDF *p = PDF_new();
        ASSERT_NE(p, nullptr);
        int errnum = 0;
        // The opening calls share the block with the refused call. Should one of them fail, the
        // number or the message would differ from the row, so it cannot pass unnoticed.
        PDF_TRY(p)
        {
            if (r.where >= in_document)
                PDF_begin_document(p, "", 0, "");
            if (r.where >= in_page)
                PDF_begin_page_ext(p, 9, 9, "");
            if (r.where >= in_path)
                PDF_moveto(p, 1, 1);
            r.refused(p);
        }
        PDF_CATCH(p)
        {
            errnum = PDF_get_errnum(p);
        }
        EXPECT_EQ(errnum, 2100) << r.fault;
        EXPECT_STREQ(PDF_get_errmsg(p), r.msg) << r.fault;
        PDF_delete(p);
    }
}

TEST_F(TracedApiTest, PushesAndPopsAreTracedAtDocumentLevel3)
{
    PDF_delete(p);
    {
        // The settings have to be in place while New runs, which is why the fixture's object is
        // deleted and made again. They can go at the end of the block, as the new object keeps
        // tracing.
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
    // Depth 2 appears in both lines: pushing page goes from 1 to 2, and popping path goes from 3
    // back to 2.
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
    // Adds a saved level that no restore takes back, so the page's state is deleted with more than
    // its first entry.
    PDF_save(p);
    PDF_delete(p);
    EXPECT_EQ(env.live, 0);
}

// Without a document, deletion makes no document record to ask whether fragments go.
TEST(ContentStates, DeletionWithoutADocumentAllocatesNothing)
{
    vtest::ClientEnv env;
    PDF *p = env.New();
    // Taken after New, so the comparison below measures the calls of the deletion alone.
    long before = env.calls;
    env.fail_at = before; // a record made now would fail and end the process
    PDF_delete(p);
    EXPECT_EQ(env.calls, before);
    EXPECT_EQ(env.live, 0);
}

} // namespace
