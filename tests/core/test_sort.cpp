/*
 * Checks the in-place array sort, the stable sort that uses a position table, two searches, the
 * pseudo-random generator and the source of random bytes. The sort tests run both sorts on copies
 * of the same data and look at key order, tag order and the number of compares. The fixture gives
 * each test a new core and records how much memory is live, so a test can show that temporary
 * tables were given back. Compares and getrandom calls are counted in globals, which tests set
 * back to zero before a measurement that depends on them.
 */
#include <gtest/gtest.h>

#include <errno.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/pdc_core.h"
#include "core_test_util.h"

using vtest::CoreEnv;

// getrandom is replaced in this test program so that failures of the system call can be
// shown; in mode 0 it is the real system call.
namespace
{
int g_getrandom_mode = 0; // 0 real, 1 not available, 2 interrupted and short reads
// Mode 2 takes its turn from the parity of this counter, so a test that wants an interruption
// first has to set it to 0 before the request.
int g_getrandom_calls = 0;
} // namespace

// A definition in the program itself takes precedence over the one in the C library when the
// program is linked dynamically, so library code that calls getrandom lands here. C linkage and
// the exact signature are needed for the names to match.
extern "C" ssize_t getrandom(void *buf, size_t len, unsigned int flags)
{
    ++g_getrandom_calls;
    if (g_getrandom_mode == 1)
    {
        errno = ENOSYS;
        return -1;
    }
    if (g_getrandom_mode == 2)
    {
        // Odd calls fail with EINTR and even calls go through with at most 3 bytes. A reader must
        // therefore retry after the interruption and also go on after a short read: 64 bytes take
        // 21 pieces of 3 and one of 1.
        if (g_getrandom_calls % 2 == 1)
        {
            errno = EINTR;
            return -1;
        }
        len = std::min<size_t>(len, 3);
    }
    // The raw system call is used because a call to getrandom would come back to this function.
    // Like the library function, syscall returns -1 and sets errno on failure.
    return syscall(SYS_getrandom, buf, len, flags);
}

namespace
{

// Sorting looks at key alone; tag travels along and shows where an element with a repeated key
// came from.
struct Elem
{
    int key;
    char tag;
};

int g_compares = 0;

// Yields -1, 0 or 1 by comparing rather than subtracting, since the difference of two distant int
// keys can overflow.
int ElemCompare(const void *a, const void *b)
{
    ++g_compares;
    int x = static_cast<const Elem *>(a)->key;
    int y = static_cast<const Elem *>(b)->key;
    return x < y ? -1 : x > y;
}

// The data pointer must lead to an int, which is increased for each compare. The global counter
// goes up as well, because the work is passed on to ElemCompare.
int ElemCompareData(const void *a, const void *b, void *data)
{
    ++*static_cast<int *>(data);
    return ElemCompare(a, b);
}

// Joins the tags in array order, so that one string comparison checks the place of every element.
std::string Tags(const std::vector<Elem> &v)
{
    std::string s;
    for (const Elem &e : v)
        s += e.tag;
    return s;
}

struct SortTest : ::testing::Test
{
    CoreEnv env;
    pdc_core *pdc = nullptr;
    long base_live = 0;

    void SetUp() override
    {
        pdc = env.NewCore();
        // The temporary-memory list keeps its table once made: make it before counting.
        pdc_free_tmp(pdc, pdc_malloc_tmp(pdc, 1, "SetUp", nullptr, nullptr));
        // Taken after the warm-up above, so a later difference from this value means memory that a
        // sort kept.
        base_live = env.live;
        // The counter is global and would otherwise carry over the compares of the previous test.
        g_compares = 0;
    }
    // The environment is a member of the fixture and so still exists while the core is deleted
    // here.
    void TearDown() override { pdc_delete_core(pdc); }
};

TEST_F(SortTest, CompareCountsAndStability)
{
    std::vector<Elem> a = {{3, 'x'}, {1, 'y'}, {2, 'z'}};
    std::vector<Elem> b = a;
    pdc_qsort(a.data(), a.size(), sizeof(Elem), ElemCompare);
    // This must be read before the stable sort runs, because ElemCompareData raises the same
    // global counter.
    EXPECT_EQ(g_compares, 7);
    EXPECT_EQ(Tags(a), "yzx");

    int calls = 0;
    pdc_qsort_sc(pdc, b.data(), b.size(), sizeof(Elem), ElemCompareData, &calls);
    EXPECT_EQ(calls, 5) << "three for the median, two in the partition";
    EXPECT_EQ(Tags(b), "yzx");

    std::vector<Elem> eq = {{5, 'a'}, {5, 'b'}, {5, 'c'}};
    std::vector<Elem> eq2 = eq;
    pdc_qsort(eq.data(), eq.size(), sizeof(Elem), ElemCompare);
    // With equal keys the plain sort may leave any order. The exact result "bca" pins its sequence
    // of exchanges, while the stable sort below has to give back "abc".
    EXPECT_EQ(Tags(eq), "bca");
    pdc_qsort_sc(pdc, eq2.data(), eq2.size(), sizeof(Elem), ElemCompareData, &calls);
    EXPECT_EQ(Tags(eq2), "abc");

    g_compares = 0;
    calls = 0;
    // Comparing the allocation count before and after shows that the stable sort did not ask for
    // memory, which a count of live blocks would miss if the memory had been freed again.
    long before = env.calls;
    pdc_qsort(eq.data(), 1, sizeof(Elem), ElemCompare);
    pdc_qsort(eq.data(), 0, sizeof(Elem), ElemCompare);
    pdc_qsort_sc(pdc, eq.data(), 1, sizeof(Elem), ElemCompareData, &calls);
    EXPECT_EQ(g_compares, 0);
    EXPECT_EQ(env.calls, before) << "no position table for fewer than two elements";
}

// The seed is fixed, so a failure can be repeated. A range of 2 gives long groups of equal keys,
// 50 gives some, and 1 << 30 gives hardly any, which covers both the handling of duplicates and
// plain ordering.
TEST_F(SortTest, RandomArraysAgainstTheStandardSorts)
{
    std::mt19937 rng(3);
    for (size_t n : {2, 3, 4, 5, 8, 31, 100, 1000, 10000})
    {
        for (int range : {2, 50, 1 << 30})
        {
            std::vector<Elem> v(n);
            for (size_t i = 0; i < n; ++i)
                v[i] = {(int)(rng() % range), (char)('A' + i % 50)};
            std::vector<Elem> plain = v;
            std::vector<Elem> stable = v;
            auto less = [](const Elem &x, const Elem &y) { return x.key < y.key; };
            std::vector<Elem> expected = v;
            std::stable_sort(expected.begin(), expected.end(), less);

            pdc_qsort(plain.data(), n, sizeof(Elem), ElemCompare);
            // Tags are not compared for the plain sort, since it does not promise an order among
            // equal keys.
            ASSERT_TRUE(std::is_sorted(plain.begin(), plain.end(), less)) << n << "/" << range;
            int calls = 0;
            pdc_qsort_sc(pdc, stable.data(), n, sizeof(Elem), ElemCompareData, &calls);
            for (size_t i = 0; i < n; ++i)
            {
                ASSERT_EQ(stable[i].key, expected[i].key) << n << "/" << range << " at " << i;
                ASSERT_EQ(stable[i].tag, expected[i].tag) << n << "/" << range << " at " << i;
            }
        }
    }
    // All position tables from the loop must have been freed by now, although no cleanup was
    // called here.
    EXPECT_EQ(env.live, base_live);
}

TEST_F(SortTest, EveryInputShapeCostsNLogNCompares)
{
    // Shapes that defeat the median of three: a sorted run with a few small keys appended
    // took 400 M compares for 40 000 elements; two sorted runs one after the other are what
    // overlapping CMap ranges give the stable sort.
    const int n = 40000;
    struct Shape
    {
        const char *name;
        // The length comes in as a parameter because a lambda converts to a plain function pointer
        // only if it captures nothing.
        int (*key)(int i, int n);
    };
    // With n = 40000, the third shape runs from 10 upwards and ends with 0, 1 and 2 at the indexes
    // 39997 to 39999. The two runs both hold 0 to 19999, so each key occurs twice and stability
    // matters. The organ pipe climbs to 19999, then falls from 20000 to 1.
    const Shape shapes[] = {
        {"sorted", [](int i, int) { return i; }},
        {"reversed", [](int i, int n) { return n - i; }},
        {"sorted, three small appended", [](int i, int n) { return i < n - 3 ? i + 10 : i - n + 3; }},
        {"two sorted runs", [](int i, int n) { return i % (n / 2); }},
        {"organ pipe", [](int i, int n) { return i < n / 2 ? i : n - i; }},
        {"all equal", [](int, int) { return 7; }},
        {"sawtooth", [](int i, int) { return i % 1000; }},
    };
    // The base-2 logarithm of 40000 is about 15.3, which puts the bound at 3,060,000 compares.
    double bound = 5.0 * n * 15.3; // five times n log2 n: quadratic is a hundred times it
    for (const Shape &sh : shapes)
    {
        std::vector<Elem> v(n);
        for (int i = 0; i < n; ++i)
            v[i] = {sh.key(i, n), (char)('A' + i % 50)};
        auto less = [](const Elem &x, const Elem &y) { return x.key < y.key; };
        std::vector<Elem> expected = v;
        std::stable_sort(expected.begin(), expected.end(), less);

        std::vector<Elem> plain = v;
        g_compares = 0;
        pdc_qsort(plain.data(), n, sizeof(Elem), ElemCompare);
        EXPECT_LT(g_compares, bound) << sh.name;
        EXPECT_TRUE(std::is_sorted(plain.begin(), plain.end(), less)) << sh.name;

        std::vector<Elem> stable = v;
        int calls = 0;
        pdc_qsort_sc(pdc, stable.data(), n, sizeof(Elem), ElemCompareData, &calls);
        EXPECT_LT(calls, bound) << sh.name << " (stable)";
        // The result is gathered in one flag and the loop ends at the first difference, so a
        // broken shape gives one message instead of thousands.
        bool same = true;
        for (int i = 0; i < n && same; ++i)
            same = stable[i].key == expected[i].key && stable[i].tag == expected[i].tag;
        EXPECT_TRUE(same) << sh.name << ": the stable sort keeps equal keys in order";
    }
}

// Sorts the same 500 elements once as a plain array and once inside a pdc_vtr, then compares both
// the number of compares and the final tag order. Six key values leave large groups of equal keys,
// where a different exchange would show.
TEST_F(SortTest, VectorSortAndArraySortTakeTheSameSteps)
{
    // Equal keys make the exchanges visible: both sorts must leave the same tag order.
    std::mt19937 rng(11);
    std::vector<Elem> arr(500);
    for (size_t i = 0; i < arr.size(); ++i)
        arr[i] = {(int)(rng() % 6), (char)(' ' + i % 90)};
    // pdc_vtr_sort_dflt is given no compare function, so ElemCompare is supplied through this
    // descriptor. That makes g_compares count for both sorts.
    static const pdc_ced elem_ced = {sizeof(Elem), nullptr, nullptr, ElemCompare};
    pdc_vtr_parms parms = vtr_dflt_parms;
    // 500 is not a multiple of 7 (71 x 7 = 497), so the elements do not come out as a whole number
    // of chunks.
    parms.chunk_size = 7;
    pdc_vtr *v = pdc_vtr_new(pdc, &elem_ced, nullptr, &parms);
    // The vector has to be filled before the array is sorted, so that both sorts start from the
    // same order.
    for (const Elem &e : arr)
        *pdc_vtr_push<Elem>(v) = e;

    g_compares = 0;
    pdc_qsort(arr.data(), arr.size(), sizeof(Elem), ElemCompare);
    int array_compares = g_compares;
    g_compares = 0;
    pdc_vtr_sort_dflt(v);
    EXPECT_EQ(g_compares, array_compares);
    for (int i = 0; i < (int)arr.size(); ++i)
        ASSERT_EQ(pdc_vtr_at<Elem>(v, i)->tag, arr[i].tag) << i;
    pdc_vtr_delete(v);
}

TEST_F(SortTest, LargeElementsMoveWhole)
{
    // Elements above the 2000-byte buffer are exchanged and rotated in pieces; every
    // permutation of three reaches the exchanges and both rotations.
    const size_t size = 4500;
    // The list starts in ascending order because next_permutation returns false after the last
    // ordering; starting elsewhere would skip some of the six.
    std::vector<int> perm = {1, 2, 3};
    do
    {
        std::vector<unsigned char> buf(3 * size);
        // Each element is filled with a single value, so a piece left behind or moved to the wrong
        // element appears as a foreign byte in the check below.
        for (int i = 0; i < 3; ++i)
            memset(&buf[i * size], perm[i], size);
        pdc_qsort(buf.data(), 3, size,
                  [](const void *a, const void *b)
                  {
                      return (int)*static_cast<const unsigned char *>(a) -
                             (int)*static_cast<const unsigned char *>(b);
                  });
        for (int i = 0; i < 3; ++i)
            for (size_t k = 0; k < size; ++k)
                ASSERT_EQ(buf[i * size + k], i + 1) << "element " << i << " byte " << k;
    } while (std::next_permutation(perm.begin(), perm.end()));

    // 2008-byte elements with keys 2 and 0.
    struct Big
    {
        int key;
        unsigned char body[2004];
    };
    // Padding would change the size, and with it the 8 bytes that lie beyond the 2000-byte buffer.
    static_assert(sizeof(Big) == 2008);
    Big two[2];
    two[0].key = 2;
    memset(two[0].body, 0xB2, sizeof two[0].body);
    two[1].key = 0;
    memset(two[1].body, 0xB0, sizeof two[1].body);
    pdc_qsort(two, 2, sizeof(Big),
              [](const void *a, const void *b)
              { return static_cast<const Big *>(a)->key - static_cast<const Big *>(b)->key; });
    EXPECT_EQ(two[0].key, 0);
    EXPECT_EQ(two[1].key, 2);
    // The last body byte is at offset 2007 of the element, in the 8-byte rest, so it is right only
    // if the rest was exchanged too.
    EXPECT_EQ(two[0].body[2003], 0xB0);
    EXPECT_EQ(two[1].body[2003], 0xB2);
}

TEST_F(SortTest, StableSortRefusalsAndFailures)
{
    // An element size of 2001 is one byte over the buffer size named above.
    std::vector<unsigned char> big(3 * 2001, 0);
    int calls = 0;
    long before = env.calls;
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_qsort_sc(pdc, big.data(), 3, 2001, ElemCompareData, &calls)),
              1926);
    EXPECT_EQ(env.calls, before) << "refused before the position table is made";
    EXPECT_EQ(calls, 0);

    std::vector<Elem> v = {{3, 'a'}, {1, 'b'}, {2, 'c'}};
    // Allocations are numbered from 0, so the current count is the number of the next one, here
    // the position table.
    env.fail_at = env.calls;
    EXPECT_EQ(
        VTEST_ERRNUM(pdc, pdc_qsort_sc(pdc, v.data(), 3, sizeof(Elem), ElemCompareData, &calls)),
        1000);
    EXPECT_EQ(Tags(v), "abc") << "unsorted when the table cannot be had";
    env.fail_at = -1;

    // A compare that raises: the position table is temporary memory, freed when the
    // call ends.
    static pdc_core *core;
    core = pdc;
    auto raising = [](const void *, const void *, void *) -> int
    {
        pdc_error(core, 1928, "compare", nullptr, nullptr, nullptr);
        return 0;
    };
    // A null data pointer does no harm here, as the raising compare ignores its arguments.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_qsort_sc(pdc, v.data(), 3, sizeof(Elem), raising, nullptr)),
              1928);
    // The error left the sort before it could free its table, so the cleanup is run by hand before
    // live memory is compared.
    pdc_tmlist_cleanup(pdc);
    EXPECT_EQ(env.live, base_live);
}

// The list is in ascending order, and n limits the search to its first entries: "d" is found at
// index 4 of five but not among the first three. "cb" would fall between "ca" and "d" and gives
// -1, as does a search of zero entries.
TEST_F(SortTest, StringListSearch)
{
    const char *list[] = {"a", "b", "c", "ca", "d"};
    struct Case
    {
        const char *key;
        int n;
        int expected;
    };
    const Case cases[] = {
        {"b", 3, 1}, {"d", 3, -1}, {"a", 0, -1}, {"a", 5, 0},
        {"d", 5, 4}, {"ca", 5, 3}, {"", 5, -1},  {"cb", 5, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pdc_bsearch_strlist(list, c.n, c.key), c.expected) << c.key << " in " << c.n;
}

TEST_F(SortTest, LinearFind)
{
    std::vector<Elem> v = {{4, 'a'}, {7, 'b'}, {4, 'c'}};
    // The tag of the key is never compared, so 0 will do. Key 4 occurs twice and the first match
    // has to be returned.
    Elem key = {4, 0};
    size_t n = v.size();
    EXPECT_EQ(pdc_lfind(&key, v.data(), &n, sizeof(Elem), ElemCompare), &v[0]);
    key.key = 7;
    EXPECT_EQ(pdc_lfind(&key, v.data(), &n, sizeof(Elem), ElemCompare), &v[1]);
    key.key = 5;
    EXPECT_EQ(pdc_lfind(&key, v.data(), &n, sizeof(Elem), ElemCompare), nullptr);
    n = 0;
    g_compares = 0;
    key.key = 4;
    EXPECT_EQ(pdc_lfind(&key, v.data(), &n, sizeof(Elem), ElemCompare), nullptr);
    EXPECT_EQ(g_compares, 0);
}

TEST_F(SortTest, LinearCongruentialGenerator)
{
    EXPECT_EQ(pdc_rand_is_seeded(pdc), 0);
    // From the state 1 the three steps give the classic 16838, 5758 and 10113.
    EXPECT_EQ(pdc_rand(pdc), (2u << 30) | (5758u << 15) | 10113u);
    EXPECT_EQ(pdc_rand_is_seeded(pdc), 1);

    // Seeding with 1 restores the starting state, which counts as not seeded.
    pdc_srand(pdc, 1);
    EXPECT_EQ(pdc_rand_is_seeded(pdc), 0);
    for (uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu})
    {
        pdc_srand(pdc, seed);
        uint32_t first = pdc_rand(pdc);
        uint32_t state = pdc->last_rand;
        EXPECT_NE(state, seed) << "every call changes the state";
        pdc_srand(pdc, seed);
        EXPECT_EQ(pdc_rand(pdc), first) << "the same state gives the same value";
        EXPECT_EQ(pdc->last_rand, state);
    }
}

TEST_F(SortTest, RandomBytesComeFromTheSystem)
{
    struct Case
    {
        const char *what;
        int mode;
        bool testrun;
    };
    const Case cases[] = {
        {"getrandom", 0, false},
        {"test-run mode changes nothing", 0, true},
        {"interrupted and short reads", 2, false},
        {"no getrandom: /dev/urandom", 1, false},
    };
    for (const Case &c : cases)
    {
        pdc->ptfrun = c.testrun;
        g_getrandom_mode = c.mode;
        g_getrandom_calls = 0;
        unsigned char a[64] = {0};
        unsigned char b[64] = {0};
        pdc_get_random_bytes(pdc, a, sizeof a);
        pdc_get_random_bytes(pdc, b, sizeof b);
        // Set back before the checks, so that a failing one cannot leave a later test with the
        // altered call. The call counter is kept for the checks below.
        g_getrandom_mode = 0;
        EXPECT_NE(memcmp(a, b, sizeof a), 0) << c.what;
        static const unsigned char zeros[8] = {0};
        EXPECT_NE(memcmp(a + 56, zeros, 8), 0) << c.what << ": the end is filled too";
        // Two requests are made, and each has to try getrandom at least once, even where it then
        // falls back to the device.
        EXPECT_GE(g_getrandom_calls, 2) << c.what;
        if (c.mode == 2)
        {
            // 64 bytes in pieces of 3 take 22 reads, each after one interruption: 44 calls a
            // request and 88 for both.
            EXPECT_GE(g_getrandom_calls, 2 * 2 * 22) << "every piece after an interruption";
        }
    }
    pdc->ptfrun = 0;
    // A null buffer must be accepted when no bytes are asked for.
    pdc_get_random_bytes(pdc, nullptr, 0);
}

} // namespace
