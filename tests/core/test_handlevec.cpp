/*
 * Exercises the handle vector, which hands out integer ids for records stored in chunks and takes
 * them back through a free list. The tests reclaim and release ids in chosen orders, then compare
 * the ids that come back, the end value and the values seen by the release callback. The counters
 * in env show when memory is allocated, let a chosen allocation fail and reveal leaks once the
 * vector is deleted.
 */
#include <gtest/gtest.h>

#include <stdint.h>

#include <vector>

#include "core/pdc_core.h"
#include "core_test_util.h"

using vtest::CoreEnv;

namespace
{

struct Item
{
    int value;
    int pad[3];
};

struct Calls
{
    std::vector<int> released; // values of released records
};

// A global because the init callback receives just the item and no context. SetUp resets it for
// each test.
int g_inits = 0;

// Init marks a record with -1 and release logs its value through the context, which is the
// fixture's calls member.
const pdc_ced item_ced = {
    sizeof(Item),
    [](void *item)
    {
        ++g_inits;
        static_cast<Item *>(item)->value = -1;
    },
    [](void *ctx, void *item)
    { static_cast<Calls *>(ctx)->released.push_back(static_cast<Item *>(item)->value); },
    nullptr};

struct HandlevecTest : ::testing::Test
{
    CoreEnv env;
    pdc_core *pdc = nullptr;
    long base_live = 0;
    Calls calls;

    void SetUp() override
    {
        pdc = env.NewCore();
        // Taken after the core exists, so a test can compare against it once its vector is deleted
        // and see only what the vector left behind.
        base_live = env.live;
        g_inits = 0;
    }
    void TearDown() override { pdc_delete_core(pdc); }

    pdc_hvtr *New(int chunk_size, int incr, const pdc_ced *ced = &item_ced)
    {
        pdc_hvtr_parms parms = {chunk_size, incr};
        return pdc_hvtr_new(pdc, ced, &calls, &parms);
    }

    // Reclaims n ids and stores each id in its own record, so the values logged on release
    // identify the records.
    static std::vector<int> Reclaim(pdc_hvtr *v, int n)
    {
        std::vector<int> ids;
        for (int i = 0; i < n; ++i)
        {
            int id = pdc_hvtr_reclaim_item(v);
            pdc_hvtr_at<Item>(v, id)->value = id;
            ids.push_back(id);
        }
        return ids;
    }
};

TEST_F(HandlevecTest, FreshIdsAscendReleasedIdsComeBackLastFirst)
{
    EXPECT_EQ(hvtr_dflt_parms.chunk_size, 100);
    EXPECT_EQ(hvtr_dflt_parms.ctab_incr, 10);

    pdc_hvtr *v = New(4, 10);
    EXPECT_EQ(pdc_hvtr_end(v), 0);
    EXPECT_EQ(Reclaim(v, 6), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(g_inits, 6);
    EXPECT_EQ(pdc_hvtr_end(v), 6);

    for (int id : {2, 4, 0})
        pdc_hvtr_release_item(v, id);
    EXPECT_EQ(calls.released, (std::vector<int>{2, 4, 0})) << "release sees the contents";
    // The free list works last in, first out: after releasing 2, 4, 0 it yields 0, 4, 2. Once it
    // is empty the next fresh id follows, here 6.
    EXPECT_EQ(Reclaim(v, 4), (std::vector<int>{0, 4, 2, 6}));
    pdc_hvtr_delete(v);
    EXPECT_EQ(env.live, base_live);
}

TEST_F(HandlevecTest, EndFollowsTheHighestIdInUse)
{
    pdc_hvtr *v = New(4, 10);
    Reclaim(v, 6);
    pdc_hvtr_release_item(v, 3);
    pdc_hvtr_release_item(v, 4);
    EXPECT_EQ(pdc_hvtr_end(v), 6);
    pdc_hvtr_release_item(v, 5);
    // Releasing 5 leaves 2 as the highest id in use, so the end drops from 6 to 3 in one step.
    EXPECT_EQ(pdc_hvtr_end(v), 3) << "skips the free ids 4 and 3";

    for (int id : {1, 0, 2})
        pdc_hvtr_release_item(v, id);
    EXPECT_EQ(pdc_hvtr_end(v), 0);
    // An end of 0 does not empty the free list. The ids were released in the order 3, 4, 5, 1, 0,
    // 2 and come back exactly reversed.
    EXPECT_EQ(Reclaim(v, 6), (std::vector<int>{2, 0, 1, 5, 4, 3}));
    pdc_hvtr_delete(v);
}

TEST_F(HandlevecTest, ReleasedChunkIsKeptAndReused)
{
    pdc_hvtr *v = New(4, 10);
    Reclaim(v, 8);
    // Ids 4 to 7 fill the second chunk of four, so this loop leaves that chunk without any id in
    // use.
    for (int id = 4; id < 8; ++id)
        pdc_hvtr_release_item(v, id);
    long before = env.calls;
    EXPECT_EQ(Reclaim(v, 4), (std::vector<int>{7, 6, 5, 4}));
    EXPECT_EQ(env.calls, before) << "no allocation: the chunk stayed";
    pdc_hvtr_delete(v);
}

TEST_F(HandlevecTest, SmallRecordsHoldTheFreeListNode)
{
    // Asks for records of 4 bytes, less than the free list needs inside a released record, and
    // sets no callbacks.
    static const pdc_ced tiny_ced = {4, nullptr, nullptr, nullptr};
    pdc_hvtr *v = New(3, 1, &tiny_ced);
    std::vector<int> ids = Reclaim(v, 6); // writes the id into each record
    uintptr_t a0 = reinterpret_cast<uintptr_t>(pdc__hvtr_at(v, 0));
    uintptr_t a1 = reinterpret_cast<uintptr_t>(pdc__hvtr_at(v, 1));
    // The distance between neighbours must exceed the 4 bytes asked for, so that a node written
    // into one record cannot reach the next.
    EXPECT_GE(a1 - a0, 12u);
    EXPECT_EQ(a1 % alignof(void *), 0u) << "free-list pointers stored there must be aligned";

    // Releasing writes the node into the record; neighbours must stay intact.
    pdc_hvtr_release_item(v, 1);
    pdc_hvtr_release_item(v, 5);
    for (int id : {0, 2, 3, 4})
        EXPECT_EQ(pdc_hvtr_at<Item>(v, id)->value, id);
    // 5 and 1 come from the free list in reverse order of release. 6 is fresh and needs a third
    // chunk of three.
    EXPECT_EQ(Reclaim(v, 3), (std::vector<int>{5, 1, 6}));
    pdc_hvtr_delete(v);
    EXPECT_EQ(env.live, base_live);
}

TEST_F(HandlevecTest, IdsNotInUseAreRefused)
{
    pdc_hvtr *v = New(4, 10);
    Reclaim(v, 4);
    pdc_hvtr_release_item(v, 3);

    // Covers a negative id, the released id 3, ids 4 and 7 that were not handed out yet, and one
    // far beyond the storage.
    for (int id : {-5, 3, 4, 7, 1000})
        EXPECT_EQ(pdc_hvtr_check_item(v, id), 0) << id;
    EXPECT_EQ(pdc_hvtr_check_item(v, 2), 1);

    struct Case
    {
        int id;
        bool release;
        const char *msg;
    };
    const Case cases[] = {
        {3, true, "Illegal array index 3 in function pdc_hvtr_release_item"},
        {9, true, "Illegal array index 9 in function pdc_hvtr_release_item"},
        {-1, true, "Illegal array index -1 in function pdc_hvtr_release_item"},
        {3, false, "Illegal array index 3 in function pdc__hvtr_at"},
        {40, false, "Illegal array index 40 in function pdc__hvtr_at"},
    };
    // Both calls raise 1922, and the message names the function that refused the id.
    for (const Case &c : cases)
    {
        int err = c.release ? VTEST_ERRNUM(pdc, pdc_hvtr_release_item(v, c.id))
                            : VTEST_ERRNUM(pdc, pdc__hvtr_at(v, c.id));
        EXPECT_EQ(err, 1922) << c.msg;
        EXPECT_STREQ(pdc_get_errmsg(pdc), c.msg);
    }
    EXPECT_EQ(calls.released, (std::vector<int>{3})) << "refused releases release nothing";
    EXPECT_EQ(pdc_hvtr_end(v), 3);
    // Had a refused release been linked in, 3 would appear twice or 9 would turn up here. Instead
    // 3 comes back once and the fresh id 4 follows.
    EXPECT_EQ(Reclaim(v, 2), (std::vector<int>{3, 4})) << "the free list is intact";
    pdc_hvtr_delete(v);
}

TEST_F(HandlevecTest, ChunkTableGrowsByTheIncrement)
{
    // Two ids per chunk and one table entry per growth make ids 0, 2 and 4 each start a new chunk.
    pdc_hvtr *v = New(2, 1);
    std::vector<long> allocs;
    for (int i = 0; i < 5; ++i)
    {
        long before = env.calls;
        EXPECT_EQ(pdc_hvtr_reclaim_item(v), i);
        allocs.push_back(env.calls - before);
    }
    // First: free-id bits (table and chunk), chunk table, chunk; then the table grows and
    // one chunk is made on every second reclaim.
    EXPECT_EQ(allocs, (std::vector<long>{4, 0, 2, 0, 2}));
    EXPECT_EQ(pdc_hvtr_check_item(v, 5), 0) << "covered by the table, not handed out";
    pdc_hvtr_delete(v);
    EXPECT_EQ(env.live, base_live);
}

TEST_F(HandlevecTest, DeleteReleasesIdsInUseInAscendingOrder)
{
    pdc_hvtr *v = New(3, 2);
    Reclaim(v, 8);
    for (int id : {6, 1, 4})
        pdc_hvtr_release_item(v, id);
    // Drops the log of the three explicit releases, so that what follows comes from the deletion
    // alone.
    calls.released.clear();
    pdc_hvtr_delete(v);
    EXPECT_EQ(calls.released, (std::vector<int>{0, 2, 3, 5, 7}));
    EXPECT_EQ(env.live, base_live);
}

TEST_F(HandlevecTest, FailingAllocationsKeepTheHandleVectorUsable)
{
    // Moves the failure one allocation further each round. While it hits New, the error must leave
    // nothing allocated. Once New succeeds, the failure is aimed at the reclaims instead.
    for (long n = 0;; ++n)
    {
        env.fail_at = env.calls + n;
        pdc_hvtr *v = nullptr;
        int err = VTEST_ERRNUM(pdc, v = New(2, 1));
        if (err == 0)
        {
            // Reclaims across three chunk-table growths, failing allocation n of them.
            env.fail_at = env.calls + n;
            std::vector<int> got;
            for (int i = 0; i < 6; ++i)
            {
                int id = -1;
                err = VTEST_ERRNUM(pdc, id = pdc_hvtr_reclaim_item(v));
                if (err != 0)
                {
                    EXPECT_EQ(err, 1000);
                    // A failed reclaim must not leave id i marked as in use. The retry with
                    // failures switched off then has to return that same id, which the comparison
                    // with 0 to 5 confirms.
                    EXPECT_EQ(pdc_hvtr_check_item(v, i), 0);
                    env.fail_at = -1;
                    id = pdc_hvtr_reclaim_item(v);
                }
                got.push_back(id);
            }
            EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 4, 5})) << "allocation " << n;
            env.fail_at = -1;
            pdc_hvtr_delete(v);
            EXPECT_EQ(env.live, base_live) << "allocation " << n;
            // The reclaims need about 8 allocations with these settings (4, 2 and 2 for the three
            // chunks), so rounds past 12 run without a failure and the sweep can end.
            if (n > 12)
                break;
            continue;
        }
        EXPECT_EQ(err, 1000);
        EXPECT_EQ(env.live, base_live) << "allocation " << n;
        // Bounds the sweep in case New keeps failing.
        ASSERT_LT(n, 20);
    }
}

TEST_F(HandlevecTest, IdsBeyondIntAreRefusedNotWrapped)
{
    // Two entries of 2^30 ids each would cover 2^31 ids: more than an int can name.
    pdc_hvtr *v = New(1 << 30, 2);
    long before = env.calls;
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_hvtr_reclaim_item(v)), 1000);
    EXPECT_EQ(env.calls, before) << "refused before anything is allocated";
    EXPECT_EQ(pdc_hvtr_check_item(v, 0), 0);
    EXPECT_EQ(pdc_hvtr_end(v), 0);
    // Deletion must also work for a vector that has not handed out a single id.
    pdc_hvtr_delete(v);
    EXPECT_EQ(env.live, base_live);
}

} // namespace
