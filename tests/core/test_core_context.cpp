/*
 * Covers the life of a core: creation with defaults or with a counting test allocator, its memory
 * calls, the temporary block list, API name handling and the reference count of ICU. Apart from
 * the first test, cores come from a CoreEnv, whose counters show handler calls and the allocations
 * still live after deletion. Errors are provoked through VTEST_ERRNUM, which yields the number
 * raised. The destructor callback reports through a global pointer that a test must set before
 * blocks are released.
 */
#include <gtest/gtest.h>

#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "core/pdc_core.h"
#include "core_test_util.h"

using vtest::CoreEnv;

namespace
{

TEST(CoreContext, CreateWithDefaultsAndDelete)
{
    pdc_core *pdc = pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr, "Vellox", "9",
                                 "9.0.5");
    ASSERT_NE(pdc, nullptr);
    EXPECT_EQ(pdc->compatibility, 200);
    EXPECT_EQ(pdc->floatdigits, 4);
    EXPECT_EQ(pdc->relevantdigits, 6);
    EXPECT_EQ(pdc->mmiolimit, 52428800u);
    EXPECT_EQ(pdc->last_rand, 1u);
    EXPECT_FALSE(pdc_in_error(pdc));
    void *p = pdc_malloc(pdc, 10, "test");
    pdc_free(pdc, p);
    pdc_delete_core(pdc);
}

TEST(CoreContext, FailingAllocatorAtCreationGivesNullWithoutHandlerCall)
{
    // every allocation of the creation, the core's error table included, until one succeeds
    for (long n = 0;; ++n)
    {
        // A new environment per round restarts the call count at 0, so fail_at = n picks the nth
        // allocation of this creation, counted from 0.
        CoreEnv env;
        env.fail_at = n;
        pdc_core *pdc = env.NewCore();
        // calls passes fail_at only if allocation n was really requested. If creation needs 6,
        // then n = 5 gives 6 > 5, a failure, and n = 6 gives 6 > 6, so the loop ends with a
        // complete core.
        bool failed = env.calls > env.fail_at;
        if (!failed)
        {
            ASSERT_NE(pdc, nullptr);
            EXPECT_GT(n, 3);
            pdc_delete_core(pdc);
            EXPECT_EQ(env.live, 0);
            break;
        }
        EXPECT_EQ(pdc, nullptr) << "allocation " << n;
        EXPECT_EQ(env.handler_calls, 0);
        EXPECT_EQ(env.live, 0) << "everything allocated is released";
    }
}

TEST(CoreContext, DeleteReleasesEverything)
{
    CoreEnv env;
    pdc_core *pdc = env.NewCore();
    ASSERT_NE(pdc, nullptr);
    pdc_malloc_tmp(pdc, 100, "test", nullptr, nullptr);
    pdc_delete_core(pdc);
    EXPECT_EQ(env.live, 0);
}

TEST(CoreMemory, ZeroBytesAndOutOfMemory)
{
    CoreEnv env;
    pdc_core *pdc = env.NewCore();
    ASSERT_NE(pdc, nullptr);

    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_malloc(pdc, 0, "my_caller")), 1910);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Tried to allocate 0 bytes in function my_caller");
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_calloc(pdc, 0, "c")), 1910);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_realloc(pdc, nullptr, 0, "r")), 1910);

    env.fail_at = env.calls;
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_malloc(pdc, 12345, "alloc_here")), 1000);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Out of memory in function alloc_here (tried to allocate 12345 bytes)");

    // Sizes that would wrap are reported as out of memory instead of returning a small number;
    // SIZE_MAX + 1 would be 0.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_mul_size(pdc, SIZE_MAX / 2, 3, "mul")), 1000);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_add_size(pdc, SIZE_MAX, 1, "add")), 1000);
    EXPECT_EQ(pdc_mul_size(pdc, 7, 6, "mul"), 42u);

    pdc_free(pdc, nullptr);
    unsigned char *z = static_cast<unsigned char *>(pdc_calloc(pdc, 64, "z"));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(z[i], 0);
    z = static_cast<unsigned char *>(pdc_realloc(pdc, z, 4096, "z"));
    pdc_free(pdc, z);
    pdc_delete_core(pdc);
    EXPECT_EQ(env.live, 0);
}

std::vector<int> *g_destroyed;

void RecordDestructor(void *opaque, void *)
{
    g_destroyed->push_back(static_cast<int>(reinterpret_cast<intptr_t>(opaque)));
}

TEST(CoreMemory, TemporaryListOrderAndErrors)
{
    CoreEnv env;
    pdc_core *pdc = env.NewCore();
    std::vector<int> destroyed;
    g_destroyed = &destroyed;

    void *a = pdc_malloc_tmp(pdc, 8, "t", reinterpret_cast<void *>(1), RecordDestructor);
    void *b = pdc_calloc_tmp(pdc, 8, "t", reinterpret_cast<void *>(2), RecordDestructor);
    void *c = pdc_malloc_tmp(pdc, 8, "t", reinterpret_cast<void *>(3), RecordDestructor);
    (void) a;
    (void) c;
    // Freeing runs the destructor at once and takes the block off the list, so the second call
    // raises 1918 and adds no further 2.
    pdc_free_tmp(pdc, b);
    EXPECT_EQ(destroyed, std::vector<int>({2}));
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_free_tmp(pdc, b)), 1918);

    void *stranger = pdc_malloc(pdc, 8, "t");
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_realloc_tmp(pdc, stranger, 16, "who")), 1916);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Illegal call to realloc_tmp() in function who");
    pdc_free(pdc, stranger);

    c = pdc_realloc_tmp(pdc, c, 1 << 16, "t");
    // Many more registrations than one growth step of the list.
    for (int i = 0; i < 45; ++i)
        pdc_malloc_tmp(pdc, 4, "t", reinterpret_cast<void *>(100 + i), RecordDestructor);

    // Releases the remaining blocks in order of registration. With the 2 already recorded, the
    // tags become 2, 1, 3, 100 to 144: 1 + 2 + 45 = 48.
    pdc_logg_exit_api(pdc, 1, nullptr);
    ASSERT_EQ(destroyed.size(), 48u);
    EXPECT_EQ(destroyed[1], 1);
    EXPECT_EQ(destroyed[2], 3);
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(destroyed[3 + i], 100 + i);

    pdc_delete_core(pdc);
    EXPECT_EQ(env.live, 0);
}

TEST(CoreMemory, TemporaryRegistrationFailureDoesNotLeak)
{
    CoreEnv env;
    pdc_core *pdc = env.NewCore();
    // The block succeeds, growing the list fails.
    env.fail_at = env.calls + 1;
    // The caller never receives the block, so only the core can release it; the live count of 0
    // proves that it did.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_malloc_tmp(pdc, 8, "t", nullptr, nullptr)), 1000);
    pdc_delete_core(pdc);
    EXPECT_EQ(env.live, 0);
}

// A binding drops a trailing 2, but not from a name that is just "2" nor from utf32. Object
// orientation drops everything through the first underscore, a leading newline goes in either
// mode, and the last case is cut to 31 characters.
TEST(CoreApiName, StrippingAndBindingSuffix)
{
    struct Case
    {
        bool binding, objorient;
        const char *name, *expected;
    } cases[] = {
        {false, false, "PDF_show2", "PDF_show2"},
        {true, false, "PDF_show2", "PDF_show"},
        {true, false, "2", "2"},
        {true, true, "PDF_utf16_to_utf32", "utf16_to_utf32"},
        {true, true, "PDF_stringwidth2", "stringwidth"},
        {false, false, "\nPDF_close", "PDF_close"},
        {false, true, "\nPDF_begin_page_ext", "begin_page_ext"},
        {false, true, "nounderscore", "nounderscore"},
        {false, false, "PDF_a_very_long_function_name_longer_than_31", "PDF_a_very_long_function_name_l"},
    };
    for (const Case &c : cases)
    {
        CoreEnv env;
        pdc_core *pdc = env.NewCore();
        if (c.binding)
            pdc->binding = static_cast<char *>(pdc_calloc(pdc, 4, "t"));
        pdc->objorient = c.objorient;
        ASSERT_TRUE(pdc_enter_api(pdc, c.name));
        EXPECT_STREQ(pdc_get_apiname(pdc), c.expected) << c.name;
        pdc_delete_core(pdc);
    }
}

TEST(CoreIcu, StartedOnceAndCleanedByLastCore)
{
    CoreEnv e1, e2;
    pdc_core *a = e1.NewCore();
    pdc_core *b = e2.NewCore();
    unsigned int before = pdc_mt_refcount(PDC_MT_ICU);
    pdc_init_icu(a);
    // A core holds at most one reference, so a repeated call adds nothing. Counts are taken
    // relative to before, as other cores in the process may hold references.
    pdc_init_icu(a);
    EXPECT_EQ(pdc_mt_refcount(PDC_MT_ICU), before + 1);
    pdc_init_icu(b);
    EXPECT_EQ(pdc_mt_refcount(PDC_MT_ICU), before + 2);
    pdc_delete_core(a);
    EXPECT_EQ(pdc_mt_refcount(PDC_MT_ICU), before + 1);
    pdc_delete_core(b);
    EXPECT_EQ(pdc_mt_refcount(PDC_MT_ICU), before);
}

} // namespace
