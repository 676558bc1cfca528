/*
 * Exercises a bit vector whose storage grows in chunks of whole 32-bit words. New builds a vector
 * from default parameters plus three overrides, and SetBits reads it back as the ascending list of
 * set indices, which the tests compare after setting, clearing and resizing. Single-bit calls are
 * checked against the allocated words, the visit against the size. Error tests make a chosen
 * allocation fail, then require the old contents to survive or the live count to return to its
 * starting value.
 */
#include <gtest/gtest.h>

#include <limits.h>

#include <vector>

#include "core/pdc_core.h"
#include "core_test_util.h"

using vtest::CoreEnv;

namespace
{

struct BitvecTest : ::testing::Test
{
    CoreEnv env;
    pdc_core *pdc = nullptr;
    long base_live = 0;

    void SetUp() override
    {
        pdc = env.NewCore();
        base_live = env.live;
    }
    void TearDown() override { pdc_delete_core(pdc); }

    pdc_bvtr *New(int nbits, int value, int chunk_size)
    {
        pdc_bvtr_parms parms;
        pdc_bvtr_dflt_parms(&parms);
        parms.init_n_bits = nbits;
        parms.init_value = value;
        parms.chunk_size = chunk_size;
        return pdc_bvtr_new(pdc, &parms);
    }

    static std::vector<int> SetBits(const pdc_bvtr *v)
    {
        std::vector<int> bits;
        pdc_bvtr_foreach_setbit(
            v, [](void *ctx, int i) { static_cast<std::vector<int> *>(ctx)->push_back(i); }, &bits);
        return bits;
    }
};

TEST_F(BitvecTest, Defaults)
{
    pdc_bvtr_parms parms;
    pdc_bvtr_dflt_parms(&parms);
    EXPECT_EQ(parms.init_n_bits, 0);
    EXPECT_EQ(parms.init_value, 0);
    EXPECT_EQ(parms.chunk_size, 8000);
    EXPECT_EQ(parms.ctab_incr, 10);

    long before = env.calls;
    pdc_bvtr *v = pdc_bvtr_new(pdc, nullptr);
    EXPECT_EQ(pdc_bvtr_size(v), 0);
    EXPECT_TRUE(SetBits(v).empty());
    EXPECT_EQ(env.calls - before, 1) << "an empty bit vector holds only its record";
    pdc_bvtr_delete(v);
    EXPECT_EQ(env.live, base_live);
}

TEST_F(BitvecTest, IndicesAreCheckedAgainstAllocatedWordsNotTheSize)
{
    // Storage comes in whole chunks: 10 bits with 64-bit chunks leave indices 0 to 63 addressable,
    // while the size stays 10. That is why bit 40 can be set and read here but is skipped by the
    // visit.
    pdc_bvtr *v = New(10, 0, 64); // two words
    pdc_bvtr_setbit(v, 40);
    EXPECT_EQ(pdc_bvtr_getbit(v, 40), 1);
    pdc_bvtr_setbit(v, 3);
    pdc_bvtr_setbit(v, 9);
    EXPECT_EQ(SetBits(v), (std::vector<int>{3, 9})) << "bit 40 lies beyond the size";

    struct Case
    {
        int idx;
        void (*call)(pdc_bvtr *, int);
        const char *msg;
    };
    const Case cases[] = {
        {64, pdc_bvtr_setbit, "Illegal array index 64 in function pdc_bvtr_setbit"},
        {64, pdc_bvtr_clrbit, "Illegal array index 64 in function pdc_bvtr_clrbit"},
        {-1, [](pdc_bvtr *b, int i) { pdc_bvtr_getbit(b, i); },
         "Illegal array index -1 in function pdc_bvtr_getbit"},
        {INT_MIN, pdc_bvtr_setbit, "Illegal array index -2147483648 in function pdc_bvtr_setbit"},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(VTEST_ERRNUM(pdc, c.call(v, c.idx)), 1922) << c.idx;
        EXPECT_STREQ(pdc_get_errmsg(pdc), c.msg);
    }

    // Growing clears nothing inside the kept chunk, so bit 40, set while beyond the size, now
    // counts.
    pdc_bvtr_resize(v, 100);
    EXPECT_EQ(SetBits(v), (std::vector<int>{3, 9, 40}));
    pdc_bvtr_clrbit(v, 9);
    EXPECT_EQ(pdc_bvtr_getbit(v, 9), 0);
    EXPECT_EQ(SetBits(v), (std::vector<int>{3, 40}));
    pdc_bvtr_delete(v);
    EXPECT_EQ(env.live, base_live);
}

TEST_F(BitvecTest, InitialValueOneSetsEveryNewBit)
{
    pdc_bvtr *v = New(0, 1, 8000);
    // 33 bits end one bit into the second word, so spare bits set there must not be reported.
    pdc_bvtr_resize(v, 33);
    std::vector<int> all;
    for (int i = 0; i <= 32; ++i)
        all.push_back(i);
    EXPECT_EQ(SetBits(v), all);
    pdc_bvtr_delete(v);
}

TEST_F(BitvecTest, CutBitsDoNotComeBackWhenTheVectorGrowsAgain)
{
    struct Case
    {
        const char *what;
        int value, chunk_size, shrink_to;
    };
    const Case cases[] = {
        {"inside one kept word", 0, 64, 3},        {"kept chunk, later word", 0, 64, 33},
        {"chunks freed and made again", 0, 32, 3}, {"to nothing", 0, 64, 0},
        {"initial value one", 1, 64, 3},
    };
    for (const Case &c : cases)
    {
        pdc_bvtr *v = New(64, c.value, c.chunk_size);
        for (int i = 0; i < 64; ++i)
        {
            if (c.value)
                pdc_bvtr_clrbit(v, i);
            else
                pdc_bvtr_setbit(v, i);
        }
        pdc_bvtr_resize(v, c.shrink_to);
        pdc_bvtr_resize(v, 64);
        for (int i = 0; i < 64; ++i)
        {
            // The loop above gave every bit the opposite of the initial value. With value 0 and a
            // cut to 3, bits 0 to 2 still read 1 and bits 3 to 63 read 0, the initial value again.
            int expected = i < c.shrink_to ? !c.value : c.value;
            ASSERT_EQ(pdc_bvtr_getbit(v, i), expected) << c.what << ": bit " << i;
        }
        pdc_bvtr_delete(v);
    }
    EXPECT_EQ(env.live, base_live);
}

TEST_F(BitvecTest, ForeachVisitsEveryChunkInOrder)
{
    // 40-bit chunks are two words; the visit must walk chunk boundaries and a partial
    // last word.
    pdc_bvtr *v = New(300, 0, 40);
    // Indices on both sides of word and chunk borders: 31/32 inside a chunk, 63/64, 127/128 and
    // 255/256 between chunks.
    const std::vector<int> bits = {0, 31, 32, 63, 64, 95, 127, 128, 200, 255, 256, 299};
    for (int b : bits)
        pdc_bvtr_setbit(v, b);
    EXPECT_EQ(SetBits(v), bits);
    // Size 256 makes 255 the last index, so the final two entries, 256 and 299, drop out.
    pdc_bvtr_resize(v, 256);
    EXPECT_EQ(SetBits(v), std::vector<int>(bits.begin(), bits.end() - 2));
    pdc_bvtr_delete(v);
}

TEST_F(BitvecTest, BadSizesAndFailingAllocations)
{
    pdc_bvtr *v = New(100, 0, 64);
    pdc_bvtr_setbit(v, 70);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_bvtr_resize(v, -1)), 1926);
    EXPECT_EQ(pdc_bvtr_size(v), 100);
    EXPECT_EQ(pdc_bvtr_getbit(v, 70), 1) << "nothing changed";

    env.fail_at = env.calls + 1; // the table grows, the next chunk fails
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_bvtr_resize(v, 1000)), 1000);
    EXPECT_EQ(pdc_bvtr_size(v), 100);
    env.fail_at = -1;
    pdc_bvtr_resize(v, 1000);
    EXPECT_EQ(SetBits(v), (std::vector<int>{70}));
    pdc_bvtr_delete(v);
    EXPECT_EQ(env.live, base_live);

    // Fails allocation 0, then 1 and so on until creation succeeds. At each failure the partly
    // built vector must be released by pdc_bvtr_new itself, as b stays null and the test has
    // nothing to delete.
    for (long n = 0;; ++n)
    {
        env.fail_at = env.calls + n;
        pdc_bvtr *b = nullptr;
        int err = VTEST_ERRNUM(pdc, b = New(500, 1, 64));
        env.fail_at = -1;
        if (err == 0)
        {
            pdc_bvtr_delete(b);
            break;
        }
        EXPECT_EQ(err, 1000);
        EXPECT_EQ(env.live, base_live) << "allocation " << n;
        ASSERT_LT(n, 20);
    }
}

TEST_F(BitvecTest, LargestSizeIsComputedWithoutWrapping)
{
    // INT_MAX bits in one chunk: 2^26 words. Rounding up in 32 bits would wrap negative.
    pdc_bvtr *v = New(0, 0, INT_MAX);
    // 2147483647 bits round up to 2^31, and 2^31 / 8 is the 268435456 bytes in the message. The
    // chunk has to fail here, or the test would really claim that memory.
    env.fail_at = env.calls + 1; // the table is allowed, the chunk fails
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_bvtr_resize(v, INT_MAX)), 1000);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Out of memory in function pdc_bvtr_resize (tried to allocate 268435456 bytes)");
    env.fail_at = -1;
    pdc_bvtr_delete(v);
    EXPECT_EQ(env.live, base_live);
}

} // namespace
