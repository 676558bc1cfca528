/*
 * Exercises the growable byte strings and 16-bit strings of the core, the rings that hand them
 * out, and the creation of the core they depend on. Short contents live inside the string record
 * and longer ones in a heap buffer, so many tests look at buf and cap directly to see which is in
 * use. Error paths are reached with refused arguments, with sizes near the top of size_t, or by
 * making a chosen allocation fail through env.fail_at. The last test builds its own environments,
 * because it has to make the creation of the core itself fail.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "core/pdc_core.h"
#include "core_test_util.h"
#include "core_test_util.h"

using vtest::CoreEnv;

namespace
{

using StringTest = vtest::CoreTest;

TEST_F(StringTest, ShortStringsStayInlineUntilTheSixteenthByte)
{
    pdc_bstr *bs = pdc_bs_new(pdc);
    EXPECT_STREQ(pdc_bs_get_cptr(bs), "");
    pdc_bs_write(bs, "0123456789abcde", 15);
    // A null buf means that the contents are held in the record itself.
    EXPECT_EQ(bs->buf, nullptr) << "15 bytes and the terminator fit the record";
    EXPECT_STREQ(pdc_bs_get_cptr(bs), "0123456789abcde");
    pdc_bs_putc(bs, 'f');
    ASSERT_NE(bs->buf, nullptr);
    // The sixteenth character needs 17 bytes with the terminator, and doubling 16 gives 32.
    EXPECT_EQ(bs->cap, 32u);
    EXPECT_STREQ(pdc_bs_get_cptr(bs), "0123456789abcdef");
    pdc_bs_delete(bs);
}

TEST_F(StringTest, CapacityRule)
{
    pdc_bstr *bs = pdc_bs_new(pdc);
    std::string big(40000, 'x');
    pdc_bs_write(bs, big.data(), big.size());
    EXPECT_EQ(bs->cap, 48001u) << "40001 x 1.2, truncated";
    EXPECT_EQ(pdc_bs_length(bs), 40000u);
    pdc_bs_delete(bs);

    // Doubling below the limit; the need itself when a factor would undercut it.
    EXPECT_EQ(pdc_str_newcap(pdc, 16, 0, 17, "t"), 32u);
    // Doubling from 16 reaches 32768 exactly, so a need equal to a power of two is not doubled
    // once more.
    EXPECT_EQ(pdc_str_newcap(pdc, 16, 0, 32768, "t"), 32768u);
    // A factor of 0.5 would give 20000, less than needed, so the need of 40000 is returned.
    EXPECT_EQ(pdc_str_newcap(pdc, 16, 0.5f, 40000, "t"), 40000u);
}

TEST_F(StringTest, CapacityArithmeticDoesNotWrap)
{
    // Sizes near the top of size_t raise out-of-memory instead of wrapping to a small buffer.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_str_newcap(pdc, 16, 0, SIZE_MAX - 10, "grow")), 1000);
    pdc_bstr *bs = pdc_bs_new(pdc);
    pdc_bs_puts(bs, "abc");
    // Adding this length to the 3 bytes present wraps round to 1, which would look as if it
    // fitted. The source has just two bytes, so the refusal must come before any copying.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_bs_write(bs, "x", SIZE_MAX - 1)), 1000);
    EXPECT_STREQ(pdc_bs_get_cptr(bs), "abc") << "the string is unchanged";
    pdc_ustr *us = pdc_us_new(pdc, nullptr, 0);
    uint16_t u = 'a';
    // The length alone fits size_t, but twice as many bytes wrap to 0. The check therefore has to
    // cover the conversion from units to bytes.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_us_write(us, &u, SIZE_MAX / 2 + 1)), 1000);
    EXPECT_EQ(pdc_us_length(us), 0u);
    pdc_us_delete(us);
    pdc_bs_delete(bs);
}

TEST_F(StringTest, RewriteAndReserve)
{
    struct Case
    {
        size_t size;
        float factor;
        size_t cap;
        bool heap;
    } cases[] = {
        {100, 0, 16384, true},   // default factor: at least 16384
        {100, 1.2f, 101, true},  // a factor: just the room
        {10, 1.2f, 16, false},   // small: back to the record
        {20000, 0, 32768, true}, // doubling from 16384
        {50000, 0, 60001, true}, // above the doubling limit
    };
    for (const Case &c : cases)
    {
        pdc_bstr *bs = pdc_bs_new(pdc);
        // These 26 characters force a heap buffer first, so the case with size 10 shows that the
        // buffer is dropped and the record used again.
        pdc_bs_puts(bs, "old contents of the string");
        pdc_bs_rewrite2(bs, c.size, c.factor);
        // One byte is added for the terminator before the rule is applied: 50000 becomes 50001,
        // and times 1.2, truncated, 60001.
        EXPECT_EQ(bs->cap, c.cap) << c.size;
        EXPECT_EQ(bs->buf != nullptr, c.heap) << c.size;
        EXPECT_EQ(pdc_bs_length(bs), 0u);
        pdc_bs_delete(bs);
    }

    // A heap buffer that is large enough is kept.
    pdc_bstr *bs = pdc_bs_new(pdc);
    pdc_bs_rewrite2(bs, 100, 0);
    unsigned char *big = bs->buf;
    // The first call left a buffer of 16384 bytes; asking for 101 must not exchange it for a
    // smaller one.
    pdc_bs_rewrite2(bs, 100, 1.2f);
    EXPECT_EQ(bs->buf, big);

    // With a factor the buffer goes on rewrite; without one it is kept.
    pdc_bs_rewrite2(bs, 100, 1.2f);
    // The factor stored by rewrite2 decides this: a plain rewrite then releases the buffer and
    // sets the factor to 0. The second rewrite below finds 0 and keeps its buffer.
    pdc_bs_rewrite(bs);
    EXPECT_EQ(bs->buf, nullptr);
    EXPECT_EQ(bs->incr, 0.0f);
    std::string text(100, 'y');
    pdc_bs_puts(bs, text.c_str());
    unsigned char *buf = bs->buf;
    pdc_bs_rewrite(bs);
    EXPECT_EQ(bs->buf, buf);
    EXPECT_EQ(pdc_bs_length(bs), 0u);
    pdc_bs_delete(bs);
}

TEST_F(StringTest, ShrinkReleasesUnusedRoom)
{
    pdc_bstr *bs = pdc_bs_new(pdc);
    EXPECT_EQ(pdc_bs_shrink(bs), 0u) << "no heap buffer";
    pdc_bs_rewrite2(bs, 1000, 1.2f);
    pdc_bs_puts(bs, "contents of a stream");
    // The return value is the room given back: 1001 bytes of capacity less 20 of contents, 981.
    EXPECT_EQ(pdc_bs_shrink(bs), 1001u - 20u);
    EXPECT_STREQ(pdc_bs_get_cptr(bs), "contents of a stream");
    // Writing again after the shrink shows that the string can still grow from its reduced
    // capacity.
    pdc_bs_puts(bs, "!");
    EXPECT_STREQ(pdc_bs_get_cptr(bs), "contents of a stream!");
    pdc_bs_delete(bs);
}

TEST_F(StringTest, EditingOperations)
{
    pdc_bstr *a = pdc_bs_new(pdc);
    pdc_bstr *b = pdc_bs_new(pdc);
    pdc_bs_puts(a, "Hello World");
    pdc_bs_truncate(a, 20);
    EXPECT_EQ(pdc_bs_length(a), 11u) << "truncating to more changes nothing";
    pdc_bs_substr(b, a, 6, 5);
    EXPECT_STREQ(pdc_bs_get_cptr(b), "World");
    pdc_bs_tolower(a);
    EXPECT_STREQ(pdc_bs_get_cptr(a), "hello world");
    pdc_bs_set(a, 0, 'J');
    pdc_bs_truncate(a, 5);
    pdc_bs_concat(a, b);
    EXPECT_STREQ(pdc_bs_get_cptr(a), "JelloWorld");
    pdc_bs_copy(b, a);
    EXPECT_STREQ(pdc_bs_get_cptr(b), "JelloWorld");
    // The result needs 21 bytes and the record holds 16, so the string moves to the heap in the
    // middle of the operation. A source pointer taken before the move must not be used for the
    // copy.
    pdc_bs_concat(a, a); // the source is the string itself
    EXPECT_STREQ(pdc_bs_get_cptr(a), "JelloWorldJelloWorld");
    pdc_bstr *d = pdc_bs_dup(a);
    EXPECT_EQ(pdc_bs_cmp(a, d), 0);
    pdc_bs_delete(d);

    // The string has 20 bytes, so 19 is the last valid index. The length itself is refused,
    // although the terminator is stored there.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_bs_set(a, 20, 'x')), 1922);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Illegal array index 20 in function pdc_bs_set");
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_bs_set(a, -1, 'x')), 1922);
    // Start 18 plus 3 bytes makes 21, one past the end. The range is refused and not shortened.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_bs_substr(b, a, 18, 3)), 1924);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Invalid argument(s) in function pdc_bs_substr");
    EXPECT_STREQ(pdc_bs_get_cptr(b), "JelloWorld") << "a refused substring leaves dst alone";
    pdc_bs_delete(a);
    pdc_bs_delete(b);
}

TEST_F(StringTest, CompareHandlesBinaryContents)
{
    struct Case
    {
        std::string a, b;
        int sign;
    } cases[] = {
        {"abc", "abcd", -1},
        {"abd", "abcd", 1},
        {"abc", "abc", 0},
        {"", "a", -1},
        {std::string("a\0b", 3), std::string("a\0c", 3), -1}, // a zero byte does not end it
        {std::string("a\0", 2), "a", 1},
        {"\xFF", "\x01", 1}, // bytes compare unsigned
    };
    for (const Case &c : cases)
    {
        pdc_bstr *a = pdc_bs_new(pdc);
        pdc_bstr *b = pdc_bs_new(pdc);
        // Written with an explicit length, since pdc_bs_puts takes a C string and could not carry
        // the zero bytes.
        pdc_bs_write(a, c.a.data(), c.a.size());
        pdc_bs_write(b, c.b.data(), c.b.size());
        int r = pdc_bs_cmp(a, b);
        // Reduces the result to -1, 0 or 1, because just the sign is compared, not its size.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        pdc_bs_delete(a);
        pdc_bs_delete(b);
    }
}

TEST_F(StringTest, UnicodeStrings)
{
    const uint16_t units[] = {'H', 'i', 0x20AC, 0};
    // The length of 4 includes the zero unit at the end, which counts as contents like the others.
    pdc_ustr *us = pdc_us_new(pdc, units, 4);
    EXPECT_EQ(pdc_us_length(us), 4u);
    EXPECT_EQ(pdc_us_get_cptr(us)[2], 0x20AC);
    // 4 units and 12 more make 16. All of them fit the record, whereas a byte string has room for
    // 15 characters beside its terminator.
    for (int i = 0; i < 12; ++i)
        pdc_us_putc(us, (uint16_t)('a' + i));
    EXPECT_EQ(us->buf, nullptr) << "16 units fit the record";
    pdc_us_putc(us, 'z');
    EXPECT_NE(us->buf, nullptr);
    EXPECT_EQ(pdc_us_get_cptr(us)[16], 'z');

    pdc_ustr *sub = pdc_us_new(pdc, nullptr, 0);
    pdc_us_substr(sub, us, 1, 2);
    ASSERT_EQ(pdc_us_length(sub), 2u);
    EXPECT_EQ(pdc_us_get_cptr(sub)[1], 0x20AC);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_us_set(sub, 2, 'x')), 1922);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Illegal array index 2 in function pdc_us_set");
    // The string has 17 units, so one unit from index 17 would lie just past the end.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_us_substr(sub, us, 17, 1)), 1924);

    pdc_ustr *dup = pdc_us_dup(us);
    EXPECT_EQ(memcmp(pdc_us_get_cptr(dup), pdc_us_get_cptr(us), 17 * 2), 0);
    pdc_us_concat(dup, sub);
    EXPECT_EQ(pdc_us_length(dup), 19u);
    pdc_us_rewrite2(dup, 10, 0);
    EXPECT_EQ(dup->buf, nullptr) << "10 units fit the record";
    pdc_us_delete(dup);
    pdc_us_delete(sub);
    pdc_us_delete(us);
}

TEST_F(StringTest, RecordsComeFromThePoolsOrTheAllocator)
{
    pdc_bstr *pooled = pdc_bs_new(pdc);
    EXPECT_EQ(pooled->unpooled, 0);
    pdc->unpooled = 1;
    pdc_bstr *own = pdc_bs_new(pdc);
    pdc_ustr *uown = pdc_us_new(pdc, nullptr, 0);
    EXPECT_EQ(own->unpooled, 1);
    // The core's flag is set back before the records are deleted, so the right way to free them
    // can only come from the mark in each record.
    pdc->unpooled = 0;
    // Each record goes back the way it came.
    pdc_bs_delete(own);
    pdc_us_delete(uown);
    pdc_bs_delete(pooled);
    pdc_bstr *again = pdc_bs_new(pdc);
    // The pooled record is the last one freed before this request.
    EXPECT_EQ(again, pooled) << "the pool hands out the freed record again";
    pdc_bs_delete(again);
}

TEST_F(StringTest, EmbeddedRecordsBootAndShutDown)
{
    // The record itself is a local variable, so shutdown must release just the buffer and leave
    // the record as empty as after boot.
    pdc_bstr bs;
    pdc_bs_boot(pdc, &bs);
    std::string text(100, 'q');
    pdc_bs_puts(&bs, text.c_str());
    EXPECT_NE(bs.buf, nullptr);
    pdc_bs_shutdown(&bs);
    EXPECT_EQ(bs.buf, nullptr);
    EXPECT_EQ(pdc_bs_length(&bs), 0u);
    EXPECT_EQ(bs.cap, 16u);
}

TEST_F(StringTest, DupAndNewDoNotLeakWhenTheCopyFails)
{
    // Without the pool the record is an allocation of its own. Failure 0 then hits the record and
    // failure 1 the buffer for the 100 units, when the record already exists and has to be
    // released.
    pdc->unpooled = 1;
    std::vector<uint16_t> units(100, 'u');
    for (long n = 0; n < 2; ++n)
    {
        env.fail_at = env.calls + n;
        pdc_ustr *volatile us = nullptr;
        EXPECT_EQ(VTEST_ERRNUM(pdc, us = pdc_us_new(pdc, units.data(), units.size())), 1000);
    }
    env.fail_at = -1;
}

TEST_F(StringTest, RingHandsOutStringsInTurn)
{
    pdc_bsrb *rb = pdc_bsrb_new(pdc, 3);
    pdc_bstr *first = pdc_bsrb_next(rb);
    EXPECT_EQ(first, &rb->strs[1]) << "the first string handed out is at index 1";
    EXPECT_EQ(pdc_bsrb_current(rb), first);
    pdc_bs_puts(first, "kept");
    pdc_bsrb_next(rb);
    pdc_bsrb_next(rb);
    // The ring moves first and then hands out, so three strings come in the order 1, 2, 0, and the
    // fourth call is back at index 1.
    EXPECT_EQ(pdc_bsrb_next(rb), first);
    EXPECT_EQ(pdc_bs_length(first), 0u) << "handed out emptied";
    pdc_bsrb_delete(rb);

    pdc_usrb *urb = pdc_usrb_new(pdc, 2);
    pdc_ustr *cur = pdc_usrb_current(urb);
    EXPECT_EQ(cur, &urb->strs[0]) << "current does not move";
    pdc_us_putc(pdc_usrb_next(urb), 'x');
    pdc_usrb_delete(urb);
}

TEST_F(StringTest, StoredTextLivesForTenStores)
{
    // Makes a buffer of exactly the text's length with no terminator, so the store has to go by
    // the length it is given. The store takes over the buffer, and callers do not free it.
    auto heap = [&](const char *t)
    {
        char *b = static_cast<char *>(pdc_malloc(pdc, strlen(t), "test"));
        memcpy(b, t, strlen(t));
        return b;
    };
    EXPECT_EQ(pdc_bsrb_store(pdc, nullptr, 3), nullptr);
    const char *first = pdc_bsrb_store(pdc, heap("first"), 5);
    EXPECT_STREQ(first, "first");
    // Together with "first" this makes ten stores; the eleventh below reuses the string of the
    // first.
    for (int i = 0; i < 9; ++i)
        pdc_bsrb_store(pdc, heap("other"), 5);
    EXPECT_STREQ(first, "first") << "valid through ten stores";
    pdc_bsrb_store(pdc, heap("eleventh"), 8);
    // The old pointer now shows the new text, so a caller that needs stored text for longer has to
    // copy it.
    EXPECT_STREQ(first, "eleventh");

    // A store that fails to copy still frees the buffer it took over.
    std::string big(64, 'b');
    char *buf = heap(big.c_str());
    env.fail_at = env.calls;
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_bsrb_store(pdc, buf, big.size())), 1000);
    env.fail_at = -1;
}

TEST(CoreStrings, FailingAllocationAtEachCreationStepGivesNullCore)
{
    setenv("VAZADURODUDA", "1", 1);
    // The first run counts the allocations made by a successful creation, and the loop then lets
    // each of them fail in turn.
    long needed = 0;
    {
        CoreEnv env;
        pdc_core *pdc = env.NewCore();
        ASSERT_NE(pdc, nullptr);
        EXPECT_TRUE(pdc->ptfrun) << "the test-run flag is read at creation";
        EXPECT_NE(pdc->bstr_pool, nullptr);
        EXPECT_NE(pdc->ustr_pool, nullptr);
        EXPECT_NE(pdc->bstr_ring, nullptr);
        needed = env.calls;
        pdc_delete_core(pdc);
        EXPECT_EQ(env.live, 0);
    }
    for (long n = 0; n < needed; ++n)
    {
        // A new environment per round starts its count at 0, so n means the same allocation each
        // time.
        CoreEnv env;
        env.fail_at = n;
        pdc_core *pdc = env.NewCore();
        // Every failure, the error table, the string pools, the ring and the environment
        // copy included, gives no core.
        EXPECT_EQ(pdc, nullptr) << "allocation " << n;
        EXPECT_EQ(env.handler_calls, 0) << "allocation " << n;
        EXPECT_EQ(env.live, 0) << "allocation " << n;
    }
    unsetenv("VAZADURODUDA");
    {
        CoreEnv env;
        pdc_core *pdc = env.NewCore();
        EXPECT_FALSE(pdc->ptfrun);
        pdc_delete_core(pdc);
    }
}

} // namespace
