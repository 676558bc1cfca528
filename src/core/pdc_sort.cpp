// Flat-array sorts and searches, the pseudo-random generator and system random bytes.
#include "core/pdc_sort.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/random.h>
#include <unistd.h>

#include <utility>

#include "core/pdc_core.h"

void pdc_sort_impl::cycle(char *const *p, int k, size_t size, void *buf, size_t bufsize)
{
    for (size_t off = 0; off < size; off += bufsize)
    {
        size_t n = size - off < bufsize ? size - off : bufsize;
        memcpy(buf, p[0] + off, n);
        for (int i = 0; i + 1 < k; ++i)
            memcpy(p[i] + off, p[i + 1] + off, n);
        memcpy(p[k - 1] + off, buf, n);
    }
}

namespace
{

// Elements of a flat array, moved through a fixed buffer in pieces of at most its size.
struct flat_seq
{
    static constexpr bool stable = false;

    char *base;
    size_t size;
    pdc_cmp_fp compare;
    unsigned char buf[PDC_QSORT_BUFSIZE];

    char *at(ptrdiff_t i) const { return base + (size_t)i * size; }
    int cmp(ptrdiff_t i, ptrdiff_t j) { return compare(at(i), at(j)); }

    void swap(ptrdiff_t i, ptrdiff_t j)
    {
        char *p[] = {at(i), at(j)};
        pdc_sort_impl::cycle(p, 2, size, buf, sizeof buf);
    }
    void rotate(ptrdiff_t x, ptrdiff_t y, ptrdiff_t z)
    {
        char *p[] = {at(x), at(y), at(z)};
        pdc_sort_impl::cycle(p, 3, size, buf, sizeof buf);
    }
};

// The stable variant: ties are decided by the positions before the sort, which move along
// with their elements.
struct stable_seq : flat_seq
{
    static constexpr bool stable = true;

    pdc_cmp_data_fp compare_data;
    void *data;
    size_t *pos;

    int cmp(ptrdiff_t i, ptrdiff_t j)
    {
        int r = compare_data(at(i), at(j), data);
        if (r != 0)
            return r;
        return pos[i] < pos[j] ? -1 : 1;
    }

    void swap(ptrdiff_t i, ptrdiff_t j)
    {
        flat_seq::swap(i, j);
        std::swap(pos[i], pos[j]);
    }
    void rotate(ptrdiff_t x, ptrdiff_t y, ptrdiff_t z)
    {
        flat_seq::rotate(x, y, z);
        size_t p = pos[x];
        pos[x] = pos[y];
        pos[y] = pos[z];
        pos[z] = p;
    }
};

} // namespace

void pdc_qsort(void *base, size_t n, size_t size, pdc_cmp_fp compare)
{
    if (n <= 1 || size == 0)
        return;
    flat_seq s;
    s.base = static_cast<char *>(base);
    s.size = size;
    s.compare = compare;
    pdc_sort_impl::quicksort(s, 0, (ptrdiff_t)(n - 1));
}

void pdc_qsort_sc(pdc_core *pdc, void *base, size_t n, size_t size, pdc_cmp_data_fp compare,
                  void *data)
{
    static const char fn[] = "pdc_qsort_sc";

    if (n <= 1)
        return;
    // Checked before the position table exists, so that the raise leaks nothing.
    PDC_ASSERT(pdc, size <= PDC_QSORT_BUFSIZE);
    if (size > PDC_QSORT_BUFSIZE)
        return;

    // Temporary memory: a compare function that raises must not leak the table.
    size_t *pos = static_cast<size_t *>(
        pdc_malloc_tmp(pdc, pdc_mul_size(pdc, n, sizeof(size_t), fn), fn, nullptr, nullptr));
    for (size_t k = 0; k < n; ++k)
        pos[k] = k;

    stable_seq s;
    s.base = static_cast<char *>(base);
    s.size = size;
    s.compare = nullptr;
    s.compare_data = compare;
    s.data = data;
    s.pos = pos;
    pdc_sort_impl::quicksort(s, 0, (ptrdiff_t)(n - 1));

    pdc_free_tmp(pdc, pos);
}

int pdc_bsearch_strlist(const char *const *list, int n, const char *key)
{
    return (int)pdc_sort_impl::bsearch(n, [&](ptrdiff_t i) { return strcmp(key, list[i]); });
}

void *pdc_lfind(const void *key, const void *base, const size_t *nmemb, size_t size,
                pdc_cmp_fp compare)
{
    const char *p = static_cast<const char *>(base);
    for (size_t i = 0; i < *nmemb; ++i, p += size)
    {
        if (compare(key, p) == 0)
            return const_cast<char *>(p);
    }
    return nullptr;
}

static inline uint32_t lcg_step(uint32_t x)
{
    return x * 1103515245u + 12345u;
}

static inline uint32_t lcg_high15(uint32_t x)
{
    return (x >> 16) & 0x7FFFu;
}

uint32_t pdc_rand(pdc_core *pdc)
{
    uint32_t x1 = lcg_step(pdc->last_rand);
    uint32_t x2 = lcg_step(x1);
    uint32_t x3 = lcg_step(x2);
    pdc->last_rand = x3;
    return (((lcg_high15(x1) << 15) | lcg_high15(x2)) << 15) | lcg_high15(x3);
}

void pdc_srand(pdc_core *pdc, uint32_t seed)
{
    pdc->last_rand = seed;
}

int pdc_rand_is_seeded(pdc_core *pdc)
{
    return pdc->last_rand != 1;
}

// Reads n bytes from /dev/urandom; false when it cannot be opened or read to the end.
static bool read_urandom(unsigned char *buf, size_t n)
{
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t got = 0;
    while (got < n)
    {
        ssize_t r = read(fd, buf + got, n - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += (size_t)r;
    }
    close(fd);
    return got == n;
}

void pdc_get_random_bytes(pdc_core *pdc, unsigned char *buf, size_t n)
{
    size_t got = 0;
    while (got < n)
    {
        ssize_t r = getrandom(buf + got, n - got, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += (size_t)r;
    }
    if (got == n)
        return;
    // A kernel or sandbox without the system call: the device gives the same bytes.
    PDC_ASSERT(pdc, read_urandom(buf + got, n - got));
}
