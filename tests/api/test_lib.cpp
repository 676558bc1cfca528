// The library object: creation with and without client procedures, its settings at
// creation, deletion, and the calls that need no valid object.
#include "api_test_util.h"

#include <string.h>

#include "api/pdf_api.h"

namespace
{

using vtest::ApiTest;
using vtest::ClientEnv;

TEST(LibraryObject, ClientProceduresSeeTheObjectAndBalance)
{
    ClientEnv env;
    int mine = 0;
    PDF *p = env.New(&mine);
    ASSERT_NE(p, nullptr);
    ASSERT_GE(env.first_args.size(), 2u);
    EXPECT_EQ(env.first_args[0], nullptr) << "the object itself is allocated without one";
    for (size_t i = 1; i < env.first_args.size(); ++i)
        EXPECT_EQ(env.first_args[i], p) << "allocation " << i;
    EXPECT_EQ(PDF_get_opaque(p), &mine);
    EXPECT_GT(env.live, 0);
    PDF_delete(p);
    EXPECT_EQ(env.live, 0);
}

TEST(LibraryObject, IncompleteClientProceduresAllocateNothing)
{
    ClientEnv env;
    EXPECT_EQ(PDF_new2(nullptr, ClientEnv::Alloc, nullptr, ClientEnv::Free, nullptr), nullptr);
    EXPECT_EQ(PDF_new2(nullptr, ClientEnv::Alloc, ClientEnv::Realloc, nullptr, nullptr), nullptr);
    EXPECT_EQ(env.calls, 0);

    // without an allocation procedure the other two are ignored: the C library's are used
    PDF *p = PDF_new2(nullptr, nullptr, ClientEnv::Realloc, ClientEnv::Free, nullptr);
    ASSERT_NE(p, nullptr);
    PDF_delete(p);
    EXPECT_EQ(env.calls, 0);
    EXPECT_EQ(env.live, 0);

    p = PDF_new2(nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PDF_get_opaque(p), nullptr);
    PDF_delete(p);
}

TEST_F(ApiTest, SettingsAtCreation)
{
    EXPECT_EQ(p->magic, PDF_MAGIC);
    EXPECT_EQ(p->compatibility, 170);
    EXPECT_EQ(p->errorpolicy, -1);
    EXPECT_EQ(p->flush, 1);
    EXPECT_EQ(p->hypertextencoding, -9);
    EXPECT_EQ(p->hypertextformat, 1);
    EXPECT_EQ(p->textformat, 1);
    EXPECT_EQ(p->glyphcheck, -2);
    EXPECT_EQ(p->kerning, 1);
    EXPECT_EQ(p->usehostfonts, 1);
    EXPECT_EQ(p->spotcolorlookup, 1);
    EXPECT_EQ(p->honoriccprofile, 1);
    EXPECT_EQ(p->ydirection, 1.0);
    EXPECT_EQ(p->document, nullptr) << "no document record before a document begins";
    EXPECT_EQ(pdf_get_state(p), pdf_state_object);
    EXPECT_EQ(pdc_vtr_size(p->pdf_state_stack), 1);
    EXPECT_EQ(pdc_vtr_size(p->pdf_state_info_stack), 0);
    EXPECT_STREQ(pdf_current_scope_name(p), "object");
    EXPECT_EQ(PDF_get_errnum(p), 0);
    EXPECT_STREQ(PDF_get_errmsg(p), "");
}

TEST(LibraryObject, DeletionWithoutDocumentCreatesNoDocumentRecord)
{
    // deleting reads the removal setting of an open document only; without one nothing
    // may be created on the way out
    ClientEnv env;
    PDF *p = env.New();
    ASSERT_NE(p, nullptr);
    long before = env.calls;
    PDF_delete(p);
    EXPECT_EQ(env.calls, before) << "deletion allocates nothing";
    EXPECT_EQ(env.live, 0);
}

// Calls on a null pointer or on memory that is no library object: the standard-error line
// and the failure value, nothing else.
TEST(LibraryObject, InvalidPointers)
{
    unsigned char other[sizeof(void *) * 64];
    memset(other, 0x5A, sizeof other);
    PDF *foreign = reinterpret_cast<PDF *>(other);
    for (PDF *bad : {static_cast<PDF *>(nullptr), foreign})
    {
        char expected[128];
        snprintf(expected, sizeof expected, "*** Library context pointer %p is invalid ***\n",
                 static_cast<void *>(bad));
        testing::internal::CaptureStderr();
        EXPECT_EQ(PDF_check_context(bad), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
        // the entry of the calls made many times in a row says it once too
        testing::internal::CaptureStderr();
        PDF_show_xy(bad, "x", 1, 2);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);

        testing::internal::CaptureStderr();
        EXPECT_EQ(PDF_get_errnum(bad), -1);
        EXPECT_STREQ(PDF_get_errmsg(bad), "");
        EXPECT_STREQ(PDF_get_apiname(bad), "");
        EXPECT_EQ(PDF_get_opaque(bad), nullptr);
        EXPECT_EQ(pdf_jbuf(bad), nullptr);
        EXPECT_EQ(pdf_catch(bad), 0);
        pdf_exit_try(bad);
        pdf_rethrow(bad);
        pdf_throw(bad, "C", "f", "boom");
        PDF_delete(bad);
        testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(other[0], 0x5A) << "foreign memory is never written";
}

TEST(LibraryObject, ContextCheckAndVersions)
{
    PDF *p = PDF_new();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PDF_check_context(p), 1);
    PDF_boot();
    PDF_shutdown();
    EXPECT_EQ(PDF_get_majorversion(), 9);
    EXPECT_EQ(PDF_get_minorversion(), 0);
    PDF_delete(p);
}

} // namespace
