/*
 * Exercises a growable vector that keeps its records in fixed-size chunks, covering growth,
 * shrinking, removal, sorting, searching and failing calls. The fixture creates a fresh core for a
 * test and zeroes two global counters, which the init and compare callbacks advance. Release
 * callbacks write to a log reached through the vector's context pointer, so a test can check which
 * records were released, in what order and at what vector size. Allocation behaviour is observed
 * through the environment's call and live-block counts, and failures are provoked by choosing the
 * call that is to fail. Tests that check for leaks delete their vectors first and then compare the
 * live count with the one taken right after the core was created.
 */
#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/pdc_core.h"
#include "core_test_util.h"

using vtest::CoreEnv;

namespace
{

// Two ints, so eight bytes with the usual 4-byte int. The byte counts in the out-of-memory
// messages further down depend on this size, and adding a field would change them.
struct Rec
{
    int key;
    int serial; // set by init: the order in which records came into existence
};

// Global because the init callback receives nothing but the record. SetUp sets it back to zero,
// which lets tests expect absolute serials.
int g_serial = 0;

// Sets the serial only. The key stays unset until the test writes it, so a record that is merely
// pushed must not have its key read.
void RecInit(void *item)
{
    static_cast<Rec *>(item)->serial = g_serial++;
}

// Release context: what was released, and the vector size seen during each call.
struct ReleaseLog
{
    // Set by New() once creation has returned, and then refers to the vector made last. The
    // release callback reads its size, so that vector must still exist whenever a logged release
    // runs.
    pdc_vtr *v = nullptr;
    std::vector<std::pair<int, int>> calls; // (serial, size at the call)
};

// Reads the size while the release is in progress, which is how tests tell whether the vector
// lowers its size before or after calling back.
void RecRelease(void *context, void *item)
{
    ReleaseLog *log = static_cast<ReleaseLog *>(context);
    int size = log->v != nullptr ? pdc_vtr_size(log->v) : -1; // -1: inside pdc_vtr_new
    log->calls.emplace_back(static_cast<Rec *>(item)->serial, size);
}

// Shared by both compare functions. Tests set it to zero right before the operation they measure,
// since filling and earlier searches may precede it.
int g_compares = 0;

// Compares instead of subtracting, because the difference of two distant ints can overflow. The
// second branch yields 1 for greater and 0 for equal.
int RecCompare(const void *a, const void *b)
{
    ++g_compares;
    int ka = static_cast<const Rec *>(a)->key;
    int kb = static_cast<const Rec *>(b)->key;
    return ka < kb ? -1 : ka > kb;
}

// Search key of another kind than the records.
int IntKeyCompare(const void *key, const void *rec)
{
    // The key arrives first and the record second. Both are void pointers, so a swapped call would
    // compile and read the wrong type.
    ++g_compares;
    int k = *static_cast<const int *>(key);
    int kb = static_cast<const Rec *>(rec)->key;
    return k < kb ? -1 : k > kb;
}

// Fields in order: record size, init, release, compare.
const pdc_ced rec_ced = {sizeof(Rec), RecInit, RecRelease, RecCompare};
// With no callbacks, serials stay unset and releases are not logged, so tests using this
// descriptor look at keys, sizes and allocation counts only.
const pdc_ced bare_ced = {sizeof(Rec), nullptr, nullptr, nullptr};

// Holds the core, the release log and the live-block baseline that the tests share through the
// fixture.
struct VectorTest : ::testing::Test
{
    CoreEnv env;
    pdc_core *pdc = nullptr;
    ReleaseLog log;
    long base_live = 0; // blocks the core itself holds

    void SetUp() override
    {
        pdc = env.NewCore();
        // Taken after the core exists, so its own blocks do not count as leaked by a vector.
        base_live = env.live;
        g_serial = 0;
        g_compares = 0;
    }
    void TearDown() override { pdc_delete_core(pdc); }

    // Starts from the library defaults and overrides the three sizes. The log is passed as context
    // even with a descriptor that has no release callback. If creation raises, the assignment to
    // log.v is skipped and the log keeps its former pointer.
    pdc_vtr *New(int init_size, int chunk_size, const pdc_ced *ced = &rec_ced, int incr = 10)
    {
        pdc_vtr_parms parms;
        pdc_vtr_dflt_parms(&parms);
        parms.init_size = init_size;
        parms.chunk_size = chunk_size;
        parms.ctab_incr = incr;
        log.v = pdc_vtr_new(pdc, ced, &log, &parms);
        return log.v;
    }

    // Goes through indexed access rather than the array copy, so comparing the result checks size,
    // order and chunk addressing at once.
    static std::vector<int> Keys(pdc_vtr *v)
    {
        std::vector<int> keys;
        for (int i = 0; i < pdc_vtr_size(v); ++i)
            keys.push_back(pdc_vtr_at<Rec>(v, i)->key);
        return keys;
    }

    // Appends to whatever the vector already holds; it does not clear it first.
    void Fill(pdc_vtr *v, const std::vector<int> &keys)
    {
        for (int k : keys)
            pdc_vtr_push<Rec>(v)->key = k;
    }
};

TEST_F(VectorTest, DefaultsAndInitialRecords)
{
    pdc_vtr_parms parms;
    pdc_vtr_dflt_parms(&parms);
    EXPECT_EQ(parms.init_size, 0);
    EXPECT_EQ(parms.chunk_size, 100);
    EXPECT_EQ(parms.ctab_incr, 10);

    pdc_vtr *v = New(3, 100);
    EXPECT_EQ(pdc_vtr_size(v), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pdc_vtr_at<Rec>(v, i)->serial, i) << "initialised once, in index order";
    pdc_vtr_delete(v);
    // Deletion leaves the size at 3 throughout, unlike shrinking, where the size drops before a
    // record is released.
    std::vector<std::pair<int, int>> expected = {{0, 3}, {1, 3}, {2, 3}};
    EXPECT_EQ(log.calls, expected) << "deletion releases in ascending order";
    EXPECT_EQ(env.live, base_live);
}

TEST_F(VectorTest, NullContextIsTheCore)
{
    // Static, so that the lambda can reach it without a capture; only a captureless lambda
    // converts to the plain function pointer in the descriptor.
    static void *seen;
    seen = nullptr;
    const pdc_ced ced = {sizeof(Rec), nullptr, [](void *ctx, void *) { seen = ctx; }, nullptr};
    pdc_vtr *v = pdc_vtr_new(pdc, &ced, nullptr, nullptr);
    // One push and one pop are enough to trigger a single release, which hands over the context.
    pdc__vtr_push(v);
    pdc_vtr_pop(v);
    EXPECT_EQ(seen, pdc);
    pdc_vtr_delete(v);
}

TEST_F(VectorTest, PushAllocatesWholeChunksAndRecordsNeverMove)
{
    pdc_vtr *v = New(0, 100);
    Rec *first = pdc_vtr_push<Rec>(v);
    first->key = 7;
    for (int i = 1; i < 100; ++i)
        pdc__vtr_push(v);
    // Records 0 to 99 fill the first chunk. The chunk table still has free slots from its
    // increment of 10, so the next push costs the chunk alone.
    long before = env.calls;
    pdc__vtr_push(v);
    EXPECT_EQ(env.calls - before, 1) << "record 100 needs exactly one new chunk";
    EXPECT_EQ(pdc__vtr_at(v, 0), first);
    EXPECT_EQ(first->key, 7);
    EXPECT_EQ(pdc_vtr_at<Rec>(v, 100)->serial, 100);
    pdc_vtr_delete(v);
    EXPECT_EQ(env.live, base_live);
}

TEST_F(VectorTest, AddressingAcrossChunksForAnyChunkSize)
{
    // Powers of two take the masking path, the others the division.
    for (int chunk : {1, 3, 4, 7, 64})
    {
        // An increment of 1 leaves no spare table slots, so the table has to grow again and again:
        // chunk size 1 needs 150 chunks, size 64 only three.
        pdc_vtr *v = New(0, chunk, &rec_ced, 1);
        for (int i = 0; i < 150; ++i)
            pdc_vtr_push<Rec>(v)->key = i * 3;
        EXPECT_EQ(pdc_vtr_top<Rec>(v)->key, 149 * 3);
        // The array is a separate contiguous block that the caller must free with pdc_free, apart
        // from deleting the vector.
        Rec *arr = static_cast<Rec *>(pdc__vtr_to_array(v));
        for (int i = 0; i < 150; ++i)
        {
            ASSERT_EQ(pdc_vtr_at<Rec>(v, i)->key, i * 3) << "chunk " << chunk;
            ASSERT_EQ(arr[i].key, i * 3) << "chunk " << chunk;
        }
        pdc_free(pdc, arr);
        pdc_vtr_delete(v);
    }
    EXPECT_EQ(env.live, base_live);
}

TEST_F(VectorTest, ShrinkReleasesFromTheEndAndRegrowReusesChunks)
{
    pdc_vtr *v = New(5, 2);
    pdc_vtr_resize(v, 2);
    std::vector<std::pair<int, int>> expected = {{4, 4}, {3, 3}, {2, 2}};
    EXPECT_EQ(log.calls, expected) << "record k is released with size already k";
    EXPECT_EQ(pdc_vtr_size(v), 2);

    long before = env.calls;
    // Five records at two per chunk took three chunks, and shrinking to two records kept them. The
    // re-grown records 2 to 4 therefore need no memory but get the new serials 5, 6 and 7.
    pdc_vtr_resize(v, 5);
    EXPECT_EQ(env.calls, before) << "kept chunks are reused";
    EXPECT_EQ(pdc_vtr_size(v), 5);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(pdc_vtr_at<Rec>(v, i)->serial, 3 + i) << "re-grown records initialised again";

    pdc_vtr_resize(v, 5);
    EXPECT_EQ(g_serial, 8) << "resizing to the current size does nothing";
    log.calls.clear();
    pdc_vtr_pop(v);
    EXPECT_EQ(log.calls.size(), 1u);
    // Index 4 was initialised a second time during the regrowth, hence serial 7 and not 4.
    EXPECT_EQ(log.calls[0].first, 7);
    EXPECT_EQ(log.calls[0].second, 4) << "pop lowers the size before releasing";
    pdc_vtr_delete(v);
    EXPECT_EQ(env.live, base_live);
}

TEST_F(VectorTest, ChunkTableGrowsByIncrementOnPushAndToNeedOnResize)
{
    // Chunk size 1, increment 3: pushes grow the table at records 0, 3, 6.
    pdc_vtr *v = New(0, 1, &bare_ced, 3);
    std::vector<long> per_push;
    for (int i = 0; i < 7; ++i)
    {
        long before = env.calls;
        pdc__vtr_push(v);
        per_push.push_back(env.calls - before);
    }
    // A push that grows the table costs two allocations, table and chunk. The table has 3, 6 and
    // then 9 slots, so pushes 0, 3 and 6 cost two and the others one.
    EXPECT_EQ(per_push, (std::vector<long>{2, 1, 1, 2, 1, 1, 2}));
    long before = env.calls;
    pdc_vtr_resize(v, 20);
    EXPECT_EQ(env.calls - before, 1 + 13) << "one table growth to exactly 20 slots, 13 chunks";
    // The resize left the table exactly full at 20 slots, so this push has to grow it once more.
    pdc__vtr_push(v);
    pdc_vtr_delete(v);
    EXPECT_EQ(env.live, base_live);
}

TEST_F(VectorTest, BadCallsRaiseAndLeaveTheVectorUnchanged)
{
    pdc_vtr *v = New(0, 2);
    Fill(v, {10, 11, 12, 13, 14});
    pdc_vtr *empty = New(0, 2);

    struct Case
    {
        const char *what;
        std::function<void()> call;
        int errnum;
        // Null where only the error number is checked.
        const char *msg;
    };
    const Case cases[] = {
        {"at -1", [&] { pdc__vtr_at(v, -1); }, 1922,
         "Illegal array index -1 in function pdc__vtr_at"},
        {"at size", [&] { pdc__vtr_at(v, 5); }, 1922,
         "Illegal array index 5 in function pdc__vtr_at"},
        {"remove -1", [&] { pdc_vtr_remove(v, -1, 1); }, 1922,
         "Illegal array index -1 in function pdc_vtr_remove"},
        {"remove size", [&] { pdc_vtr_remove(v, 5, 1); }, 1922,
         "Illegal array index 5 in function pdc_vtr_remove"},
        {"remove negative count", [&] { pdc_vtr_remove(v, 1, -2); }, 1926, nullptr},
        {"resize -1", [&] { pdc_vtr_resize(v, -1); }, 1926, nullptr},
        {"pop empty", [&] { pdc_vtr_pop(empty); }, 1928, "Stack underflow in function pdc_vtr_pop"},
        {"array of empty", [&] { pdc__vtr_to_array(empty); }, 1910,
         "Tried to allocate 0 bytes in function pdc__vtr_to_array"},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(VTEST_ERRNUM(pdc, c.call()), c.errnum) << c.what;
        if (c.msg != nullptr)
        {
            EXPECT_STREQ(pdc_get_errmsg(pdc), c.msg) << c.what;
        }
        // Checked after each refused call, so a case that altered the vector is reported under its
        // own name.
        EXPECT_EQ(Keys(v), (std::vector<int>{10, 11, 12, 13, 14})) << c.what;
        EXPECT_EQ(pdc_vtr_size(empty), 0) << c.what;
    }
    EXPECT_TRUE(log.calls.empty()) << "nothing released by a refused call";
    // Asking for the top of an empty vector returns null, whereas popping it raises.
    EXPECT_EQ(pdc__vtr_top(empty), nullptr);
    // Must come before deleting the other vector: the log points to the one made last, and
    // releasing these five records reads its size.
    pdc_vtr_delete(v);
    pdc_vtr_delete(empty);
    EXPECT_EQ(env.live, base_live);
}

TEST_F(VectorTest, RemoveMovesLaterRecordsDownWithoutReleasing)
{
    struct Case
    {
        int idx, count;
        std::vector<int> left;
    };
    // With two records per chunk, the first case moves keys 3 and 4 from indexes 3 and 4 to 1 and
    // 2, out of the second and third chunks into the first and second.
    const Case cases[] = {
        {1, 2, {0, 3, 4}},          // records cross a chunk boundary when moving down
        {3, 5, {0, 1, 2}},          // cut at the index
        {0, 5, {}},                 // exactly to the end
        {4, INT_MAX, {0, 1, 2, 3}}, // a count that would overflow index + count
        {2, 0, {0, 1, 2, 3, 4}},
    };
    for (const Case &c : cases)
    {
        pdc_vtr *v = New(0, 2);
        Fill(v, {0, 1, 2, 3, 4});
        pdc_vtr_remove(v, c.idx, c.count);
        EXPECT_EQ(Keys(v), c.left) << c.idx << "," << c.count;
        EXPECT_TRUE(log.calls.empty()) << "removed records are not released";
        pdc_vtr_delete(v);
        // Deleting the vector logged the records that were left; without clearing, the next case
        // would find the log not empty.
        log.calls.clear();
    }
}

TEST_F(VectorTest, SortFollowsTheMedianOfThreeQuicksort)
{
    struct Case
    {
        std::vector<int> keys;
        // Exact number of compare calls, which ties the test to the algorithm itself and not just
        // to a sorted result.
        int compares;
    };
    const Case cases[] = {
        {{3, 1, 2}, 7},
        {{2, 1}, 1},
        {{1}, 0},
        {{}, 0},
    };
    for (const Case &c : cases)
    {
        pdc_vtr *v = New(0, 2);
        Fill(v, c.keys);
        g_compares = 0;
        pdc_vtr_sort_dflt(v);
        EXPECT_EQ(g_compares, c.compares) << c.keys.size() << " records";
        std::vector<int> sorted = c.keys;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(Keys(v), sorted);
        pdc_vtr_delete(v);
    }
}

TEST_F(VectorTest, SortIsNotStable)
{
    pdc_vtr *v = New(0, 100);
    Fill(v, {5, 5, 5});
    // Serials are overwritten with the letters a, b and c to tag records whose keys are equal. The
    // expected order shows the first one ending up last.
    for (int i = 0; i < 3; ++i)
        pdc_vtr_at<Rec>(v, i)->serial = 'a' + i;
    pdc_vtr_sort(v, RecCompare);
    std::string order;
    for (int i = 0; i < 3; ++i)
        order += (char)pdc_vtr_at<Rec>(v, i)->serial;
    EXPECT_EQ(order, "bca");
    pdc_vtr_delete(v);
}

TEST_F(VectorTest, SortManyRecordsAcrossChunks)
{
    // A fixed seed, and a generator whose output the C++ standard defines, give the same keys on
    // each run.
    std::mt19937 rng(42);
    for (int n : {3, 4, 5, 17, 1000, 5000})
    {
        // Keys below 3 produce long runs of duplicates; keys below a million are mostly distinct.
        for (int range : {3, 1000000})
        {
            std::vector<int> keys(n);
            for (int &k : keys)
                k = (int)(rng() % range);
            pdc_vtr *v = New(0, 7, &bare_ced);
            Fill(v, keys);
            pdc_vtr_sort(v, RecCompare);
            std::sort(keys.begin(), keys.end());
            ASSERT_EQ(Keys(v), keys) << n << " records, keys below " << range;
            pdc_vtr_delete(v);
        }
    }
    // Already ordered and reversed input: no degenerate behaviour.
    pdc_vtr *v = New(0, 64, &bare_ced);
    for (int i = 20000; i > 0; --i)
        pdc_vtr_push<Rec>(v)->key = i;
    g_compares = 0;
    pdc_vtr_sort(v, RecCompare);
    // Allows 800,000 compares. Sorting 20,000 records takes about 290,000 at n log2 n, while
    // quadratic behaviour would need around 200 million.
    EXPECT_LT(g_compares, 20000 * 40);
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(pdc_vtr_at<Rec>(v, i)->key, i + 1);
    pdc_vtr_delete(v);
}

TEST_F(VectorTest, SearchesWithKeysOfAnotherKind)
{
    pdc_vtr *v = New(0, 3, &bare_ced);
    pdc_vtr *empty = New(0, 3, &bare_ced);

    g_compares = 0;
    int key = 4;
    EXPECT_EQ(pdc_vtr_bsearch(empty, &key, IntKeyCompare), -1);
    EXPECT_EQ(pdc_vtr_find(empty, &key, IntKeyCompare), -1);
    EXPECT_EQ(pdc_vtr_rfind(empty, &key, IntKeyCompare), -1);
    EXPECT_EQ(g_compares, 0) << "an empty vector is not compared";

    // Deliberately unordered at the end: key 4 sits at indexes 2, 3 and 7, so the forward and
    // backward searches must give different answers.
    Fill(v, {1, 3, 4, 4, 6, 8, 9, 4});
    EXPECT_EQ(pdc_vtr_find(v, &key, IntKeyCompare), 2);
    EXPECT_EQ(pdc_vtr_rfind(v, &key, IntKeyCompare), 7);
    key = 9;
    EXPECT_EQ(pdc_vtr_find(v, &key, IntKeyCompare), 6);
    key = 5;
    EXPECT_EQ(pdc_vtr_find(v, &key, IntKeyCompare), -1);
    EXPECT_EQ(pdc_vtr_rfind(v, &key, IntKeyCompare), -1);

    // Drops the trailing 4, leaving 1, 3, 4, 4, 6, 8, 9. Binary search needs this ascending order.
    pdc_vtr_pop(v);
    for (int k = 0; k <= 10; ++k)
    {
        int i = pdc_vtr_bsearch(v, &k, IntKeyCompare);
        bool present = k == 1 || k == 3 || k == 4 || k == 6 || k == 8 || k == 9;
        if (present)
        {
            // Compares the key found and not the index, since 4 occurs twice and either position
            // is a valid hit.
            EXPECT_EQ(pdc_vtr_at<Rec>(v, i)->key, k);
        }
        else
        {
            EXPECT_EQ(i, -1) << k;
        }
    }

    // Without a descriptor compare the default operations do nothing.
    Fill(v, {2});
    key = 2;
    EXPECT_EQ(pdc_vtr_find_dflt(v, &key), -1);
    EXPECT_EQ(pdc_vtr_bsearch_dflt(v, &key), -1);
    pdc_vtr_sort_dflt(v);
    EXPECT_EQ(Keys(v), (std::vector<int>{1, 3, 4, 4, 6, 8, 9, 2}));
    pdc_vtr_delete(v);
    pdc_vtr_delete(empty);
}

TEST_F(VectorTest, DefaultSearchesUseTheDescriptorCompare)
{
    pdc_vtr *v = New(0, 3);
    Fill(v, {5, 2, 9, 2});
    // The default searches hand the key to RecCompare, so it has to be a Rec. Its serial is not
    // looked at.
    Rec key = {2, 0};
    EXPECT_EQ(pdc_vtr_find_dflt(v, &key), 1);
    pdc_vtr_sort_dflt(v);
    EXPECT_EQ(Keys(v), (std::vector<int>{2, 2, 5, 9}));
    key.key = 9;
    EXPECT_EQ(pdc_vtr_bsearch_dflt(v, &key), 3);
    pdc_vtr_delete(v);
}

TEST_F(VectorTest, EveryFailingAllocationLeavesNothingBehind)
{
    // Creation with records in three chunks, then pushes into a fourth.
    for (long n = 0;; ++n)
    {
        // Lets n more allocations succeed and fails the one after. The loop moves the failure one
        // step further on each pass until creation gets through untouched.
        env.fail_at = env.calls + n;
        pdc_vtr *v = nullptr;
        int err = VTEST_ERRNUM(pdc, v = New(250, 100));
        if (err == 0)
        {
            env.fail_at = -1;
            pdc_vtr_delete(v);
            break;
        }
        EXPECT_EQ(err, 1000) << "allocation " << n;
        EXPECT_EQ(env.live, base_live) << "allocation " << n;
        // Bounds the loop in case creation keeps failing.
        ASSERT_LT(n, 20);
    }

    g_serial = 0;
    pdc_vtr *v = New(300, 100);
    env.fail_at = env.calls + 1; // the chunk table grows, the chunk fails
    // Three chunks of 100 are full, so record 300 needs a fourth, which is 100 records of 8 bytes,
    // or 800 bytes.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc__vtr_push(v)), 1000);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Out of memory in function pdc__vtr_push (tried to allocate 800 bytes)");
    EXPECT_EQ(pdc_vtr_size(v), 300) << "a failed push adds nothing";
    EXPECT_EQ(g_serial, 300) << "and initialises nothing";
    // Repeating the push after the failure must succeed and add exactly one record.
    pdc__vtr_push(v);
    EXPECT_EQ(pdc_vtr_size(v), 301);
    pdc_vtr_delete(v);
    EXPECT_EQ(env.live, base_live);
}

TEST_F(VectorTest, HugeChunksAreAskedForAtTheirRealSize)
{
    // A chunk of INT_MAX eight-byte records: the count of chunks and the byte count must
    // not wrap in 32 bits.
    pdc_vtr *v = New(0, INT_MAX, &bare_ced);
    // Failing the chunk request also keeps the test from really obtaining some 16 GiB.
    env.fail_at = env.calls + 1; // the chunk table is allowed, the chunk fails
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_vtr_resize(v, INT_MAX)), 1000);
    // 2147483647 records times 8 bytes. Cut to 32 bits, the product would read 4294967288 instead.
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Out of memory in function pdc_vtr_resize (tried to allocate 17179869176 bytes)");
    EXPECT_EQ(pdc_vtr_size(v), 0);
    env.fail_at = -1;
    pdc_vtr_delete(v);
    EXPECT_EQ(env.live, base_live);
}

TEST_F(VectorTest, InitAndReleaseErrorsPassThrough)
{
    // Static for the captureless release callback, which needs a core to raise on.
    static pdc_core *core;
    core = pdc;
    const pdc_ced raising = {sizeof(Rec), nullptr,
                             [](void *, void *item)
                             {
                                 if (static_cast<Rec *>(item)->key == 2)
                                     pdc_error(core, 1928, "release", nullptr, nullptr, nullptr);
                             },
                             nullptr};
    pdc_vtr *v = pdc_vtr_new(pdc, &raising, nullptr, nullptr);
    for (int k = 0; k < 4; ++k)
        pdc_vtr_push<Rec>(v)->key = k;
    // Record 3 is released normally, then record 2 raises. The size was lowered to 2 before that
    // call, so records 0 and 1 remain in the vector.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_vtr_resize(v, 0)), 1928);
    EXPECT_EQ(pdc_vtr_size(v), 2) << "lowered past the record concerned";
    pdc_vtr_at<Rec>(v, 0)->key = 0;
    pdc_vtr_at<Rec>(v, 1)->key = 1;
    // Neither remaining record has key 2, so this deletion releases them without raising; it runs
    // outside any error check.
    pdc_vtr_delete(v);
    EXPECT_EQ(env.live, base_live);
}

} // namespace
