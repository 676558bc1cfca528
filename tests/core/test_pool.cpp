/*
 * Checks the fixed-size item pool and the tree of dotted names, both in normal use and when memory
 * runs out. Failures are staged through env: calls counts the allocations so far, and fail_at
 * holds the count at which one is refused. The tests then look straight into the pool's and
 * branches' fields to see that a raised error left them as they were. Tree tests work below a root
 * that the fixture builds before and removes after each test.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "core/pdc_core.h"
#include "core_test_util.h"
#include "strings_fixture.h"

using vtest::CoreEnv;

namespace
{

using PoolTest = vtest::CoreTest;

TEST_F(PoolTest, ItemsComeFromTheTopOfAChunkAndAreReusedLastFreedFirst)
{
    pdc_mempool *mp = pdc_mp_new(pdc, 38);
    // The requested 38 bytes are rounded up, so items lie 40 bytes apart.
    EXPECT_EQ(mp->item_size, 40u);
    char *a = static_cast<char *>(pdc_mp_alloc(mp));
    char *b = static_cast<char *>(pdc_mp_alloc(mp));
    // A chunk holds 1000 items, so the last one starts at index 999, and the next allocation lies
    // one item lower.
    EXPECT_EQ(a, mp->chunks[0] + 999 * 40) << "the first item is the last of its chunk";
    EXPECT_EQ(b, a - 40);

    // Freed items are handed out again in reverse order: b went back last and so comes first.
    pdc_mp_free(mp, a);
    pdc_mp_free(mp, b);
    EXPECT_EQ(pdc_mp_alloc(mp), b);
    EXPECT_EQ(pdc_mp_alloc(mp), a);
    pdc_mp_delete(mp);
}

TEST_F(PoolTest, ChunksAndChunkTableGrow)
{
    pdc_mempool *mp = pdc_mp_new(pdc, 8);
    for (int i = 0; i < 1000; ++i)
        pdc_mp_alloc(mp);
    EXPECT_EQ(mp->chunk_count, 1);
    EXPECT_EQ(mp->table_cap, 100);
    pdc_mp_alloc(mp);
    EXPECT_EQ(mp->chunk_count, 2) << "the 1001st item needs a second chunk";
    // Brings the total from 1001 to exactly 100,000 items, which fills 100 chunks of 1000 and with
    // them all 100 table entries.
    for (int i = 1001; i < 100000; ++i)
        pdc_mp_alloc(mp);
    EXPECT_EQ(mp->table_cap, 100);
    pdc_mp_alloc(mp);
    EXPECT_EQ(mp->table_cap, 200) << "the 100,001st item grows the chunk table";
    EXPECT_EQ(mp->chunk_count, 101);
    pdc_mp_delete(mp);
}

TEST_F(PoolTest, FailedChunkRaisesAndLeavesThePoolUsable)
{
    pdc_mempool *mp = pdc_mp_new(pdc, 16);
    // The refused call is the very next one. The table is allocated before the chunk, and after
    // this failure it is asked for again, which is why the chunk is one call further on below.
    env.fail_at = env.calls; // the chunk table
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_mp_alloc(mp)), 1000);
    env.fail_at = env.calls + 1; // the chunk itself
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_mp_alloc(mp)), 1000);
    EXPECT_STREQ(pdc_get_errmsg(pdc),
                 "Out of memory in function pdc_mp_alloc (tried to allocate 16000 bytes)");
    // Turns the staged failure off, as the call count does not reach -1.
    env.fail_at = -1;
    EXPECT_NE(pdc_mp_alloc(mp), nullptr);
    EXPECT_EQ(mp->chunk_count, 1);
    pdc_mp_delete(mp);
}

// ---- name trees
// ----------------------------------------------------------------------------------

struct TreeTest : PoolTest
{
    pdc_branch *root = nullptr;
    void SetUp() override
    {
        PoolTest::SetUp();
        // Needs the pdc that the base SetUp provides, so the order of these two lines matters.
        root = pdc_init_tree(pdc);
    }
    void TearDown() override
    {
        // The tree has to go while pdc is still in place, hence before the base TearDown.
        pdc_cleanup_treebranch(pdc, root);
        PoolTest::TearDown();
    }
    // Creates `path`; returns the error code and puts the name out into *name.
    int Create(const char *path, int flags, std::string *name = nullptr, void *data = nullptr,
               int size = 0)
    {
        // Starts as neither success nor a known error, so a call that returned a branch without
        // setting the code would fail the check below.
        int code = -1;
        const char *out = nullptr;
        pdc_branch *b = pdc_create_treebranch(pdc, root, path, data, flags, size, &code, &out);
        EXPECT_EQ(b == nullptr, code != 0) << path;
        if (name != nullptr)
            *name = out;
        return code;
    }
    pdc_branch *Child(pdc_branch *b, int i)
    {
        int n = 0;
        pdc_branch **c = pdc_get_treebranch_childs(b, &n);
        // An index past the last child gives null instead of reading beyond the array.
        return i < n ? c[i] : nullptr;
    }
};

TEST_F(TreeTest, RootIsNamedAndLeafless)
{
    EXPECT_STREQ(pdc_get_treebranch_name(root), "__tree__root__");
    EXPECT_EQ(pdc_get_treebranch_parent(root), nullptr);
    EXPECT_EQ(root->capacity, 5);
}

TEST_F(TreeTest, PathErrorsNameTheOffendingPart)
{
    // The table below relies on these two: "a" as a group and "a.b" as a leaf under it.
    EXPECT_EQ(Create("a", 0), 0);
    EXPECT_EQ(Create("a.b", PDC_TREE_ISLEAF), 0);

    struct Case
    {
        const char *path;
        int code;
        const char *name;
    } cases[] = {
        {"a.b.c", PDC_TREE_ISLEAFERR, "b"},                              // below a field
        {"a.x.c", PDC_TREE_NOTFOUND, "x"},                               // missing group
        {"a.b", PDC_TREE_EXISTS, "b"},                                   // twice
        {"a", PDC_TREE_EXISTS, "a"},        {"", PDC_TREE_NOTFOUND, ""}, // no part at all
        {"...", PDC_TREE_NOTFOUND, ""},                                  // only separators
    };
    for (const Case &c : cases)
    {
        std::string name;
        EXPECT_EQ(Create(c.path, 0, &name), c.code) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
    pdc_branch *a = Child(root, 0);
    int n = 0;
    pdc_get_treebranch_childs(a, &n);
    EXPECT_EQ(n, 1) << "failures change nothing";
    EXPECT_EQ(Child(a, 0)->capacity, 0) << "a field is a leaf";
    EXPECT_EQ(pdc_get_treebranch_parent(Child(a, 0)), a);
}

TEST_F(TreeTest, SixthChildDoublesTheArray)
{
    Create("g", 0);
    pdc_branch *g = Child(root, 0);
    const char *paths[] = {"g.1", "g.2", "g.3", "g.4", "g.5", "g.6"};
    for (const char *p : paths)
        ASSERT_EQ(Create(p, 0), 0);
    // A branch starts with room for five children, and the sixth doubles this to 10.
    EXPECT_EQ(g->capacity, 10);
    EXPECT_STREQ(pdc_get_treebranch_name(Child(g, 5)), "6");
}

TEST_F(TreeTest, InheritCopiesTheParentsDataBlock)
{
    char *gdata = static_cast<char *>(pdc_malloc(pdc, 8, "test"));
    memcpy(gdata, "ABCDEFGH", 8);
    Create("g", 0, nullptr, gdata, 8);
    // Zeroed first, so that finding the letters in it later proves they came from the parent.
    char *fdata = static_cast<char *>(pdc_calloc(pdc, 8, "test"));
    EXPECT_EQ(Create("g.f", PDC_TREE_INHERIT | PDC_TREE_ISLEAF, nullptr, fdata, 8), 0);
    pdc_branch *f = Child(Child(root, 0), 0);
    // The branch keeps this very pointer and no copy of the block, so the block must stay valid as
    // long as the branch uses it.
    EXPECT_EQ(pdc_get_treebranch_data(f), fdata);
    EXPECT_EQ(memcmp(fdata, "ABCDEFGH", 8), 0);
}

TEST_F(TreeTest, DeactivatedBranchMakesRoomForItsName)
{
    Create("a", 0);
    Create("a.b", 0);
    pdc_branch *a = Child(root, 0);
    pdc_deactivate_name_treebranch(pdc, Child(a, 0));
    EXPECT_EQ(Create("a.b", 0), 0);
    // The old branch stays at its index under the name "b.". As the dot separates path parts, no
    // part of a path can spell that name.
    EXPECT_STREQ(pdc_get_treebranch_name(Child(a, 0)), "b.");
    EXPECT_STREQ(pdc_get_treebranch_name(Child(a, 1)), "b");
}

TEST_F(TreeTest, ByteOrderMarkIsKeptOnTheNewNameAndSkippedWhenSearching)
{
    Create("grp", 0);
    // The mark stands before the whole path but ends up on the last part, the only one that is
    // new.
    EXPECT_EQ(Create("\xEF\xBB\xBFgrp.f\xC3\xA4", 0), 0);
    pdc_branch *g = Child(root, 0);
    // The literal is split because the "f" would otherwise be read as a further hex digit of \xBF.
    EXPECT_STREQ(pdc_get_treebranch_name(Child(g, 0)), "\xEF\xBB\xBF"
                                                       "f\xC3\xA4");
    // A marked branch is found by a plain path part.
    Create("\xEF\xBB\xBFmarked", 0);
    EXPECT_EQ(Create("marked.x", 0), 0);
}

TEST_F(TreeTest, FailingAllocationsLeaveTheTreeUnchanged)
{
    Create("a", 0);
    pdc_branch *a = Child(root, 0);
    for (int i = 0; i < 5; ++i)
        Create(("a." + std::to_string(i)).c_str(), 0); // full: the next one grows the array
    // Each round refuses one allocation later than the round before. Once n exceeds the number of
    // allocations the call makes, it succeeds and the loop ends, so every allocation has failed
    // once.
    for (long n = 0;; ++n)
    {
        env.fail_at = env.calls + n;
        int code = -1;
        // A raised error leaves by a long jump, after which a changed local that is not volatile
        // has no reliable value.
        pdc_branch *volatile b = nullptr;
        int err = VTEST_ERRNUM(
            pdc, b = pdc_create_treebranch(pdc, root, "a.new", nullptr, 0, 0, &code, nullptr));
        int count = 0;
        pdc_get_treebranch_childs(a, &count);
        if (err == 0)
        {
            EXPECT_NE(b, nullptr);
            EXPECT_EQ(count, 6);
            break;
        }
        EXPECT_EQ(err, 1000);
        EXPECT_EQ(count, 5) << "failure " << n;
        pdc_tmlist_cleanup(pdc);
    }
    // After the successful round fail_at still points to a coming allocation, which would
    // otherwise fail outside the test.
    env.fail_at = -1;
}

} // namespace
