// Sorting and searching flat arrays, the core's pseudo-random generator, and random bytes
// from the operating system.
#ifndef VELLOX_PDC_SORT_H
#define VELLOX_PDC_SORT_H

#include <stddef.h>
#include <stdint.h>

struct pdc_core;

typedef int (*pdc_cmp_fp)(const void *a, const void *b);
typedef int (*pdc_cmp_data_fp)(const void *a, const void *b, void *data);

// Largest element the stable sort takes; larger elements of pdc_qsort move in pieces.
#define PDC_QSORT_BUFSIZE 2000

// Sorts n elements of `size` bytes in place; not stable. Does not raise (beyond compare).
void pdc_qsort(void *base, size_t n, size_t size, pdc_cmp_fp compare);

// Stable sort: equal elements keep their order. compare receives `data` last. Raises 1926
// for an element size above PDC_QSORT_BUFSIZE, 1000.
void pdc_qsort_sc(pdc_core *pdc, void *base, size_t n, size_t size, pdc_cmp_data_fp compare,
                  void *data);

// Binary search in n strings sorted by byte comparison: the index of key, or -1.
int pdc_bsearch_strlist(const char *const *list, int n, const char *key);

// The first of *nmemb elements for which compare(key, element) is 0, or null.
void *pdc_lfind(const void *key, const void *base, const size_t *nmemb, size_t size,
                pdc_cmp_fp compare);

// The core's linear congruential generator: for temporary names and non-secret values,
// never for keys or document IDs. The state 1 means not seeded.
uint32_t pdc_rand(pdc_core *pdc);
void pdc_srand(pdc_core *pdc, uint32_t seed);
int pdc_rand_is_seeded(pdc_core *pdc);

// Fills buf with n bytes from the operating system's random source (getrandom, else
// /dev/urandom); the test-run mode does not change them. Raises 1926 when neither works.
void pdc_get_random_bytes(pdc_core *pdc, unsigned char *buf, size_t n);

// The core's one quicksort, shared by the flat-array sorts and the vector sort. A sequence
// gives cmp(i, j), swap(i, j), rotate(x, y, z) (x takes y, y takes z, z takes the old x)
// and `stable`, which makes the partition scans stop where they meet. A range that takes
// more partitions than twice the logarithm of the count (input that defeats the median of
// three, such as a sorted run with a few small elements appended) is finished by a heap
// sort, so every input costs n log n compares.
namespace pdc_sort_impl
{

// Cycles k elements of `size` bytes: p[0] takes p[1], p[1] takes p[2], ..., p[k - 1] the old
// p[0]; through buf of bufsize bytes, in pieces when the elements are larger.
void cycle(char *const *p, int k, size_t size, void *buf, size_t bufsize);

// Sorts elements lo to hi by sifting through a heap. The stable sequence's compare is a
// strict order (ties go by the positions before the sort), so stability holds here too.
template <class Seq> void heapsort(Seq &s, ptrdiff_t lo, ptrdiff_t hi)
{
    ptrdiff_t n = hi - lo + 1;
    auto sift = [&](ptrdiff_t root, ptrdiff_t end)
    {
        for (;;)
        {
            ptrdiff_t child = 2 * root + 1;
            if (child >= end)
                return;
            if (child + 1 < end && s.cmp(lo + child, lo + child + 1) < 0)
                ++child;
            if (s.cmp(lo + root, lo + child) >= 0)
                return;
            s.swap(lo + root, lo + child);
            root = child;
        }
    };
    for (ptrdiff_t i = n / 2; i-- > 0;)
        sift(i, n);
    for (ptrdiff_t end = n - 1; end > 0; --end)
    {
        s.swap(lo, lo + end);
        sift(0, end);
    }
}

// `budget` is the number of partitions the range may still take before the heap sort
// finishes it.
template <class Seq> void quicksort(Seq &s, ptrdiff_t lo, ptrdiff_t hi, int budget)
{
    while (lo + 2 <= hi)
    {
        if (budget-- <= 0)
        {
            heapsort(s, lo, hi);
            return;
        }
        ptrdiff_t mid = lo + (hi - lo) / 2;

        // Median of lo, mid and hi to hi: it becomes the pivot, and a[lo] <= pivot bounds
        // the downward scan.
        if (s.cmp(mid, hi) >= 0)
        {
            if (s.cmp(mid, lo) >= 0)
            {
                if (s.cmp(hi, lo) < 0)
                    s.swap(lo, hi);
            }
            else
                s.rotate(lo, hi, mid);
        }
        else if (s.cmp(lo, mid) >= 0)
        {
            if (s.cmp(hi, lo) >= 0)
                s.rotate(lo, mid, hi);
            else
                s.swap(lo, mid);
        }
        else
            s.swap(mid, hi);

        ptrdiff_t i = lo;
        ptrdiff_t j = hi;
        for (;;)
        {
            if constexpr (Seq::stable)
            {
                while (i < j && s.cmp(i, hi) < 0)
                    ++i;
                --j;
                while (j > i && s.cmp(hi, j) < 0)
                    --j;
            }
            else
            {
                // The index bounds only matter for an inconsistent compare function; they
                // come after the compare so that the calls stay the same.
                while (s.cmp(i, hi) < 0 && i < hi)
                    ++i;
                --j;
                while (s.cmp(hi, j) < 0 && j > lo)
                    --j;
            }
            if (j <= i)
                break;
            s.swap(i, j);
            ++i;
        }
        if (i != hi)
            s.swap(i, hi);

        // Recurse into the smaller side so that the depth stays logarithmic.
        if (i - lo >= hi - i)
        {
            if (hi - i > 1)
                quicksort(s, i + 1, hi, budget);
            hi = i - 1;
        }
        else
        {
            if (i - lo > 1)
                quicksort(s, lo, i - 1, budget);
            lo = i + 1;
        }
    }
    if (lo + 1 == hi && s.cmp(lo, hi) > 0)
        s.swap(lo, hi);
}

template <class Seq> void quicksort(Seq &s, ptrdiff_t lo, ptrdiff_t hi)
{
    int budget = 0;
    for (ptrdiff_t n = hi - lo + 1; n > 1; n >>= 1)
        budget += 2;
    quicksort(s, lo, hi, budget);
}

// Binary search over n sorted elements, cmp(i) comparing the key with element i: the
// index of an equal element, or -1.
template <class Cmp> ptrdiff_t bsearch(ptrdiff_t n, Cmp cmp)
{
    ptrdiff_t lo = 0;
    ptrdiff_t hi = n;
    while (lo < hi)
    {
        ptrdiff_t mid = lo + (hi - lo) / 2;
        int r = cmp(mid);
        if (r == 0)
            return mid;
        if (r < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return -1;
}

} // namespace pdc_sort_impl

#endif
