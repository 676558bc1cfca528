/*
 * Exercises an AVL tree that stores pointers to the caller's keys, and the set built on top of it.
 * The fixture creates a core, notes how many allocations are then live and fills an int array
 * whose addresses serve as keys, so a returned pointer shows which key was stored. CheckTree
 * recomputes heights and order by recursion instead of relying on the stored balance factors. The
 * compare callback logs its calls in file-level state that SetUp clears before a test runs.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "core/pdc_core.h"
#include "core_test_util.h"

using vtest::CoreEnv;

namespace
{

int g_compares = 0;
std::vector<std::pair<const void *, const void *>> g_args;

// Three-way result without subtraction, which could overflow for ints far apart: 2 against 5 gives
// -1, 5 against 5 gives 0, and 5 against 2 takes the value of x > y, which is 1.
int IntCompare(const void *a, const void *b)
{
    ++g_compares;
    g_args.emplace_back(a, b);
    int x = *static_cast<const int *>(a);
    int y = *static_cast<const int *>(b);
    return x < y ? -1 : x > y;
}

// Height of the subtree, checking order, balance factors and the AVL bound on the way.
int CheckSubtree(const pdc_avl_node *n, const int *lo, const int *hi, int *count)
{
    if (n == nullptr)
        return 0;
    int k = *static_cast<const int *>(n->key);
    // Bounds are exclusive and a null bound means unlimited. They come from all ancestors, not
    // just the parent: under root 4 with left child 2, a node right of 2 must lie between 2 and 4,
    // so a 5 there fails although it exceeds 2. Equal keys fail as well.
    EXPECT_TRUE(lo == nullptr || *lo < k) << "order at " << k;
    EXPECT_TRUE(hi == nullptr || k < *hi) << "order at " << k;
    int hl = CheckSubtree(n->left, lo, &k, count);
    int hr = CheckSubtree(n->right, &k, hi, count);
    // Balance is right height minus left height, so a node with just a right leaf has 1 - 0 = 1.
    EXPECT_EQ(n->balance, hr - hl) << "balance at " << k;
    EXPECT_LE(abs(hr - hl), 1) << "AVL bound at " << k;
    ++*count;
    return 1 + std::max(hl, hr);
}

int CheckTree(const pdc_avl *t)
{
    int count = 0;
    int height = CheckSubtree(t->root, nullptr, nullptr, &count);
    EXPECT_EQ(count, pdc_avl_size(t));
    return height;
}

struct AvlTest : ::testing::Test
{
    CoreEnv env;
    pdc_core *pdc = nullptr;
    long base_live = 0;
    // keys[i] equals i. The tree keeps addresses of these elements, so the vector must not be
    // resized while a tree is in use. Parentheses matter too: braces would build one element of
    // value 20000.
    std::vector<int> keys = std::vector<int>(20000);

    void SetUp() override
    {
        pdc = env.NewCore();
        base_live = env.live;
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i] = (int)i;
        g_compares = 0;
        g_args.clear();
    }
    void TearDown() override { pdc_delete_core(pdc); }

    std::vector<int> Visit(const pdc_avl *t)
    {
        std::vector<int> out;
        // A lambda without captures converts to the plain callback pointer, so the output is
        // reached through a static. It is reassigned on each call because out is a new local each
        // time.
        static std::vector<int> *sink;
        sink = &out;
        pdc_avl_foreach(t, [](void *, void *key) { sink->push_back(*static_cast<int *>(key)); });
        return out;
    }
};

// The third key tips the root to a balance of 2 or -2. With 3, 1, 2 the root 3 has left child 1,
// whose right child is 2; a double rotation lifts 2 above both. All four orders end with 2 over 1
// and 3, height 2.
TEST_F(AvlTest, EveryRotationLeavesABalancedRootOfTwo)
{
    const std::vector<std::vector<int>> orders = {
        {1, 2, 3}, // left rotation
        {3, 2, 1}, // right rotation
        {3, 1, 2}, // left-right
        {1, 3, 2}, // right-left
    };
    for (const auto &order : orders)
    {
        pdc_avl *t = pdc_avl_new(pdc, IntCompare, nullptr);
        for (int k : order)
            EXPECT_EQ(pdc_avl_insert(t, &keys[k]), &keys[k]);
        ASSERT_NE(t->root, nullptr);
        EXPECT_EQ(*static_cast<int *>(t->root->key), 2);
        EXPECT_EQ(t->root->balance, 0);
        EXPECT_EQ(t->root->left->balance, 0);
        EXPECT_EQ(t->root->right->balance, 0);
        EXPECT_EQ(CheckTree(t), 2);
        pdc_avl_delete(t);
    }
    EXPECT_EQ(env.live, base_live);
}

TEST_F(AvlTest, DuplicatesAnswerTheStoredKey)
{
    pdc_avl *t = pdc_avl_new(pdc, IntCompare, nullptr);
    pdc_avl_insert(t, &keys[5]);
    pdc_avl_insert(t, &keys[7]);
    // Same value at another address, so the result tells whether the stored pointer or the passed
    // one comes back.
    int other5 = 5;
    EXPECT_EQ(pdc_avl_insert(t, &other5), &keys[5]);
    EXPECT_EQ(pdc_avl_size(t), 2);
    EXPECT_EQ(pdc_avl_find(t, &other5), &keys[5]);
    int absent = 6;
    EXPECT_EQ(pdc_avl_find(t, &absent), nullptr);
    pdc_avl_delete(t);
}

TEST_F(AvlTest, ManyInsertionsStayBalancedAndOrdered)
{
    std::mt19937 rng(7);
    struct Case
    {
        const char *what;
        std::vector<int> order;
    };
    std::vector<int> ascending(5000), descending(5000), shuffled(5000), repeats(5000);
    for (int i = 0; i < 5000; ++i)
    {
        ascending[i] = i;
        descending[i] = 4999 - i;
        shuffled[i] = i;
        repeats[i] = (int)(rng() % 700);
    }
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    const Case cases[] = {
        {"ascending", ascending},
        {"descending", descending},
        {"shuffled", shuffled},
        {"with repeats", repeats},
    };
    for (const Case &c : cases)
    {
        pdc_avl *t = pdc_avl_new(pdc, IntCompare, nullptr);
        for (int k : c.order)
            pdc_avl_insert(t, &keys[k]);
        std::vector<int> unique = c.order;
        std::sort(unique.begin(), unique.end());
        unique.erase(std::unique(unique.begin(), unique.end()), unique.end());

        EXPECT_EQ(pdc_avl_size(t), (int)unique.size()) << c.what;
        int height = CheckTree(t);
        // An AVL tree of n nodes is at most about 1.44 * log2(n + 2) high. For 5000 keys the limit
        // here is 1.45 * 12.29, about 17.8, so height 17 passes, while an unbalanced tree from the
        // ascending order would reach 5000.
        EXPECT_LE(height, 1.45 * log2(unique.size() + 2)) << c.what;
        EXPECT_EQ(Visit(t), unique) << c.what;
        for (int k = -1; k <= 5000; k += 7)
        {
            bool present = std::binary_search(unique.begin(), unique.end(), k);
            EXPECT_EQ(pdc_avl_find(t, &k), present ? &keys[k] : nullptr) << c.what << " " << k;
        }
        pdc_avl_delete(t);
    }
    EXPECT_EQ(env.live, base_live);
}

TEST_F(AvlTest, CompareArgumentOrder)
{
    pdc_avl *t = pdc_avl_new(pdc, IntCompare, nullptr);
    EXPECT_EQ(pdc_avl_find(t, &keys[1]), nullptr);
    EXPECT_EQ(g_compares, 0) << "an empty tree is not compared";

    for (int k : {4, 2, 6, 1, 3})
        pdc_avl_insert(t, &keys[k]);
    g_args.clear();
    int fresh = 5;
    pdc_avl_insert(t, &fresh);
    ASSERT_FALSE(g_args.empty());
    for (const auto &a : g_args)
        EXPECT_EQ(a.first, &fresh) << "insertion passes the new key first";

    g_args.clear();
    int sought = 3;
    EXPECT_EQ(pdc_avl_find(t, &sought), &keys[3]);
    ASSERT_FALSE(g_args.empty());
    for (const auto &a : g_args)
        EXPECT_EQ(a.second, &sought) << "searches pass the sought key second";

    // Another compare may take another kind of key, always as the second argument.
    static const char *names[] = {"zero", "one", "two", "three", "four", "five", "six"};
    // The name must be one of the seven, since the scan stops only at a match. Its index then
    // orders like the ints: for "six", 4 < 6 sends the search right and 6 answers 0.
    auto by_name = [](const void *stored, const void *name)
    {
        int k = *static_cast<const int *>(stored);
        int wanted = 0;
        while (strcmp(names[wanted], static_cast<const char *>(name)) != 0)
            ++wanted;
        return k < wanted ? -1 : k > wanted;
    };
    EXPECT_EQ(pdc_avl_find_cmp(t, "six", by_name), &keys[6]);
    EXPECT_EQ(pdc_avl_find_cmp(t, "zero", by_name), nullptr);
    pdc_avl_delete(t);
}

TEST_F(AvlTest, FailedInsertionLeavesTheTreeAsItWas)
{
    pdc_avl *t = pdc_avl_new(pdc, IntCompare, nullptr);
    for (int k = 0; k < 100; k += 2)
        pdc_avl_insert(t, &keys[k]);
    // calls is the index of the next allocation, so that one fails: the node for 51.
    env.fail_at = env.calls;
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_avl_insert(t, &keys[51])), 1000);
    EXPECT_EQ(strncmp(pdc_get_errmsg(pdc), "Out of memory in function avl_insert ", 37), 0)
        << pdc_get_errmsg(pdc);
    env.fail_at = -1;
    EXPECT_EQ(pdc_avl_size(t), 50);
    CheckTree(t);
    EXPECT_EQ(pdc_avl_find(t, &keys[51]), nullptr);
    EXPECT_EQ(pdc_avl_insert(t, &keys[51]), &keys[51]);
    CheckTree(t);
    pdc_avl_delete(t);
    EXPECT_EQ(env.live, base_live);
}

TEST_F(AvlTest, SetsForwardToTheTree)
{
    int ctx_marker = 0;
    pdc_uset *s = pdc_uset_new(pdc, IntCompare, &ctx_marker);
    EXPECT_EQ(pdc_uset_size(s), 0);
    for (int k : {5, 1, 4, 2, 3})
        EXPECT_EQ(pdc_uset_add(s, &keys[k]), &keys[k]);
    int again = 4;
    EXPECT_EQ(pdc_uset_add(s, &again), &keys[4]) << "a duplicate answers the stored pointer";
    EXPECT_EQ(pdc_uset_size(s), 5);
    EXPECT_EQ(pdc_uset_find(s, &again), &keys[4]);
    EXPECT_EQ(pdc_uset_find_cmp(s, &again, IntCompare), &keys[4]);

    static std::vector<std::pair<void *, int>> seen;
    seen.clear();
    pdc_uset_foreach(s, [](void *ctx, void *key) { seen.emplace_back(ctx, *(int *)key); });
    std::vector<std::pair<void *, int>> expected;
    for (int k = 1; k <= 5; ++k)
        expected.emplace_back(&ctx_marker, k);
    EXPECT_EQ(seen, expected);
    pdc_uset_delete(s);

    pdc_uset *plain = pdc_uset_new(pdc, IntCompare, nullptr);
    pdc_uset_add(plain, &keys[0]);
    seen.clear();
    pdc_uset_foreach(plain, [](void *ctx, void *key) { seen.emplace_back(ctx, *(int *)key); });
    EXPECT_EQ(seen.at(0).first, pdc) << "a null context is the core";
    pdc_uset_delete(plain);
    EXPECT_EQ(env.live, base_live);
}

} // namespace
