// Chunked-vector push and access, AVL insertion and lookup.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/pdc_core.h"

namespace
{

struct Rec
{
    int key;
    int value[3];
};

const pdc_ced rec_ced = {sizeof(Rec), nullptr, nullptr, nullptr};

pdc_core *NewCore()
{
    return pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr, "Vellox", "9", "9.0.5");
}

// Creating and deleting the vector is timed along with the pushes, so the cost of getting and
// releasing its memory is spread over the n items.
void BM_VectorPush(benchmark::State &state)
{
    pdc_core *pdc = NewCore();
    const int n = (int)state.range(0);
    for (auto _ : state)
    {
        pdc_vtr *v = pdc_vtr_new(pdc, &rec_ced, nullptr, nullptr);
        for (int i = 0; i < n; ++i)
            pdc_vtr_push<Rec>(v)->key = i;
        benchmark::DoNotOptimize(pdc_vtr_size(v));
        pdc_vtr_delete(v);
    }
    state.SetItemsProcessed(state.iterations() * n);
    pdc_delete_core(pdc);
}
BENCHMARK(BM_VectorPush)->Arg(1 << 20);

void BM_VectorGet(benchmark::State &state)
{
    pdc_core *pdc = NewCore();
    const int n = (int)state.range(0);
    pdc_vtr_parms parms = vtr_dflt_parms;
    // The second argument sets the chunk size; the other parameters keep their defaults.
    parms.chunk_size = (int)state.range(1);
    pdc_vtr *v = pdc_vtr_new(pdc, &rec_ced, nullptr, &parms);
    for (int i = 0; i < n; ++i)
        pdc_vtr_push<Rec>(v)->key = i;
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    // The shuffled order makes successive reads jump about the vector, and the fixed seed makes
    // both chunk sizes read in the same order.
    std::shuffle(order.begin(), order.end(), std::mt19937(1));
    for (auto _ : state)
    {
        long sum = 0;
        for (int i : order)
            sum += pdc_vtr_at<Rec>(v, i)->key;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
    pdc_vtr_delete(v);
    pdc_delete_core(pdc);
}
// The default chunk size divides, a power of two masks.
BENCHMARK(BM_VectorGet)->Args({1 << 20, 100})->Args({1 << 20, 128});

// Three-way result without subtracting, which could overflow for distant ints: 3 and 5 give -1, 5
// and 3 give 1, equal values 0.
int IntCompare(const void *a, const void *b)
{
    int x = *static_cast<const int *>(a);
    int y = *static_cast<const int *>(b);
    return x < y ? -1 : x > y;
}

// Distinct even keys from 0 to 2n - 2, in an order fixed by the seed; the odd numbers stay free as
// keys sure to be missing.
std::vector<int> ShuffledKeys(int n)
{
    std::vector<int> keys(n);
    for (int i = 0; i < n; ++i)
        keys[i] = i * 2;
    std::shuffle(keys.begin(), keys.end(), std::mt19937(2));
    return keys;
}

void BM_AvlInsert(benchmark::State &state)
{
    pdc_core *pdc = NewCore();
    std::vector<int> keys = ShuffledKeys((int)state.range(0));
    for (auto _ : state)
    {
        pdc_avl *t = pdc_avl_new(pdc, IntCompare, nullptr);
        // k is a reference so that the tree is handed the address of the element in keys, which
        // outlives it, and not that of a loop copy.
        for (int &k : keys)
            pdc_avl_insert(t, &k);
        benchmark::DoNotOptimize(pdc_avl_size(t));
        pdc_avl_delete(t);
    }
    state.SetItemsProcessed(state.iterations() * (long)keys.size());
    pdc_delete_core(pdc);
}
BENCHMARK(BM_AvlInsert)->Arg(1 << 16);

void BM_AvlFind(benchmark::State &state)
{
    pdc_core *pdc = NewCore();
    std::vector<int> keys = ShuffledKeys((int)state.range(0));
    pdc_avl *t = pdc_avl_new(pdc, IntCompare, nullptr);
    for (int &k : keys)
        pdc_avl_insert(t, &k);
    for (auto _ : state)
    {
        long found = 0;
        // Half of the probes hit (even keys), half miss (odd keys).
        for (int k : keys)
        {
            // Bit 1 is set in every second even number: 4 is probed as 4 and found, 6 is probed as
            // 7 and missed.
            int probe = k + (k & 2 ? 1 : 0);
            found += pdc_avl_find(t, &probe) != nullptr;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * (long)keys.size());
    pdc_avl_delete(t);
    pdc_delete_core(pdc);
}
BENCHMARK(BM_AvlFind)->Arg(1 << 16);

} // namespace
