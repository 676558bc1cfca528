/*
 * Grows arrays through pdc_grow and pdc_grow_array and checks what the caller's pointer and
 * capacity hold afterwards. Successful growth keeps the old items and zeroes the new ones, while a
 * refused or failed request raises error 1000 and changes nothing. The fixture's env counts
 * allocations, which lets a test choose the one that fails.
 */
#include <gtest/gtest.h>

#include <limits.h>
#include <stdint.h>
#include <string.h>

#include "core/pdc_core.h"
#include "core_test_util.h"

namespace
{

struct GrowTest : vtest::CoreTest
{
};

struct Item
{
    int a;
    double b;
};

TEST_F(GrowTest, DoublesFromEightKeepsItemsAndZeroesTheRest)
{
    // (need, capacity after) from an empty array, in the order a caller would ask
    const struct
    {
        size_t need;
        int cap;
    } rows[] = {{0, 0}, {1, 8}, {8, 8}, {9, 16}, {100, 128}, {128, 128}, {129, 256}};
    for (bool tmp : {false, true})
    {
        Item *arr = nullptr;
        int cap = 0;
        // Capacity carries over from row to row: need 9 turns 8 into 16, need 100 then doubles 16
        // through 32 and 64 to 128, and need 128 still fits.
        for (const auto &r : rows)
        {
            int before = cap;
            ASSERT_EQ(VTEST_ERRNUM(pdc, pdc_grow(pdc, &arr, &cap, r.need, "test", tmp)), 0);
            EXPECT_EQ(cap, r.cap) << "need " << r.need << (tmp ? " tmp" : "");
            for (int i = 0; i < before; ++i)
                EXPECT_EQ(arr[i].a, i) << "item " << i << " kept";
            for (int i = before; i < cap; ++i)
            {
                EXPECT_EQ(arr[i].a, 0);
                EXPECT_EQ(arr[i].b, 0.0);
            }
            // Fills up to the capacity, not just to the need, so the next row can check every old
            // item. Field b stays untouched and is checked only in new items.
            for (int i = 0; i < cap; ++i)
                arr[i].a = i;
        }
        if (tmp)
            pdc_free_tmp(pdc, arr);
        else
            pdc_free(pdc, arr);
    }
}

TEST_F(GrowTest, OverflowAndLostMemoryRaiseAndLeaveTheArray)
{
    Item *arr = nullptr;
    int cap = 0;
    pdc_grow(pdc, &arr, &cap, 3, "test");
    arr[0].a = 7;
    Item *kept = arr;
    // The capacity is an int, so one more than INT_MAX cannot be recorded. The cast comes before
    // the addition to keep the sum from overflowing int.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_grow(pdc, &arr, &cap, (size_t)INT_MAX + 1, "test")), 1000);
    int bytes_cap = 0;
    void *huge = nullptr;
    EXPECT_EQ(VTEST_ERRNUM(pdc, huge = pdc_grow_array(pdc, huge, &bytes_cap, 1 << 20,
                                                      SIZE_MAX / 1000, false, "test")),
              1000)
        << "the byte count overflows size_t";
    EXPECT_EQ(bytes_cap, 0);
    // Makes the very next allocation fail. The capacity is 8 by now, so a need of 9 has to
    // allocate.
    env.fail_at = env.calls;
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_grow(pdc, &arr, &cap, 9, "test")), 1000);
    EXPECT_EQ(arr, kept);
    EXPECT_EQ(cap, 8);
    EXPECT_EQ(arr[0].a, 7);
    pdc_free(pdc, arr);
}

} // namespace
