// Growable byte strings and UTF-16 strings, and rings of strings used in turn.
#include "core/pdc_string.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/pdc_core.h"

// Implements growable strings of bytes and of 16-bit units through one set of templates, whose
// differences sit in a traits struct per type; most public functions only forward to them.
// Contents live inside the record until they outgrow it, then in a heap buffer. Appends go through
// str_write, which gets room from str_reserve and its size from pdc_str_newcap. A record must be
// booted before use and shut down or deleted afterwards. Rings hand out their strings in turn,
// emptying the oldest for reuse, and pdc_bsrb_store uses the core's ring to return text that the
// caller need not free.
static_assert(std::is_trivially_destructible_v<pdc_bstr>);
// The records are raw allocated memory, freed without a destructor call, and a raise may jump out
// of code working on them. A member with its own destructor would be skipped in both cases.
static_assert(std::is_trivially_destructible_v<pdc_ustr>);
static_assert(std::is_trivially_destructible_v<pdc_bsrb>);
static_assert(std::is_trivially_destructible_v<pdc_usrb>);

// ---- record pools -----------------------------------------------------------------------------

void pdc_init_strings(pdc_core *pdc)
{
    pdc->bstr_pool = pdc_mp_new(pdc, sizeof(pdc_bstr));
    pdc->ustr_pool = pdc_mp_new(pdc, sizeof(pdc_ustr));
}

void pdc_cleanup_strings(pdc_core *pdc)
{
    pdc_mp_delete(pdc->bstr_pool);
    pdc_mp_delete(pdc->ustr_pool);
    // Cleared because str_new tests the pool: with a null pool it takes the record from pdc_malloc
    // instead.
    pdc->bstr_pool = nullptr;
    pdc->ustr_pool = nullptr;
}

// ---- capacity rule ----------------------------------------------------------------------------

#define PDC_STR_DOUBLING_LIMIT 32768

// Up to the limit the present capacity is doubled until it suffices: 16 with a need of 40 goes to
// 32, then 64. Above the limit only need and factor count, so 40000 units with factor 2 give
// 80000, whatever cap was.
size_t pdc_str_newcap(pdc_core *pdc, size_t cap, float factor, size_t need, const char *caller)
{
    if (need > PDC_STR_DOUBLING_LIMIT)
    {
        double f = factor == 0 ? 1.2 : (double)factor;
        double want = (double)need * f;
        // The product must be representable; a factor below 1 must not undercut the need.
        if (!(want < (double)SIZE_MAX))
        {
            pdc_error(pdc, 1000, caller, pdc_errprintf(pdc, "%.0f", want), nullptr, nullptr);
            return need;
        }
        size_t ret = (size_t)want;
        // With need 40000 and factor 0.5, want is 20000 and the result is 40000.
        return ret < need ? need : ret;
    }
    // Doubling zero would loop forever. A capacity of 0 arises when pdc_bs_shrink is applied to an
    // empty string that has a heap buffer.
    if (cap == 0)
        cap = 1;
    // The need is at most 32768 here, so the doubling cannot overflow.
    while (cap < need)
        cap *= 2;
    return cap;
}

// ---- shared implementation over the unit type
// ---------------------------------------------------- Byte strings keep room for a terminating
// byte (Extra 1); Unicode strings keep none.

template <typename S> struct str_traits;

// The extra byte is added to the need of an append, not to len. Fifteen bytes therefore still fit
// the 16 of the record, while a sixteenth asks for 17 and moves the string to the heap.
template <> struct str_traits<pdc_bstr>
{
    typedef unsigned char unit;
    static constexpr size_t extra = 1;
    static constexpr const char *new_name = "pdc_bs_new";
    static constexpr const char *write_name = "pdc_bs_write";
    static constexpr const char *rewrite2_name = "pdc_bs_rewrite2";
    static constexpr const char *substr_name = "pdc_bs_substr";
    static constexpr const char *set_name = "pdc_bs_set";
    static constexpr const char *label = "byte string";
    static pdc_mempool *pool(pdc_core *pdc) { return pdc->bstr_pool; }
};

template <> struct str_traits<pdc_ustr>
{
    typedef uint16_t unit;
    static constexpr size_t extra = 0;
    static constexpr const char *new_name = "pdc_us_new";
    static constexpr const char *write_name = "pdc_us_write";
    static constexpr const char *rewrite2_name = "pdc_us_rewrite2";
    static constexpr const char *substr_name = "pdc_us_substr";
    static constexpr const char *set_name = "pdc_us_set";
    static constexpr const char *label = "Unic string";
    static pdc_mempool *pool(pdc_core *pdc) { return pdc->ustr_pool; }
};

// The two overloads let the templates reach the right log function by the type of the record.
static void str_logg(const pdc_bstr *bs, const char *label)
{
    pdc_bs_logg(bs, label);
}

static void str_logg(const pdc_ustr *us, const char *label)
{
    pdc_us_logg(us, label);
}

// A null buf means that buf0 holds the contents. buf is not pointed at buf0, so a non-null buf can
// be handed to pdc_free. Fetch the pointer again after anything that may grow the string.
template <typename S> static typename str_traits<S>::unit *str_data(S *s)
{
    return s->buf != nullptr ? s->buf : s->buf0;
}

template <typename S> static const typename str_traits<S>::unit *str_data(const S *s)
{
    return s->buf != nullptr ? s->buf : s->buf0;
}

// Sets the fields without reading them, so it suits raw memory. Called on a string with a heap
// buffer, it would lose that buffer.
template <typename S> static void str_boot(pdc_core *pdc, S *s)
{
    s->pdc = pdc;
    s->traced = 0;
    s->unpooled = 0;
    s->buf = nullptr;
    s->len = 0;
    s->cap = PDC_STR_INLINE;
    s->incr = 0;
}

// The record is booted again at the end, empty and usable, so a second shutdown finds no buffer to
// free.
template <typename S> static void str_shutdown(S *s)
{
    if (s->buf != nullptr)
        pdc_free(s->pdc, s->buf);
    str_boot(s->pdc, s);
}

template <typename S> static S *str_new(pdc_core *pdc)
{
    typedef str_traits<S> T;
    S *s;
    pdc_bool unpooled = pdc->unpooled || T::pool(pdc) == nullptr;
    if (unpooled)
        s = static_cast<S *>(pdc_malloc(pdc, sizeof(S), T::new_name));
    else
        s = static_cast<S *>(pdc_mp_alloc(T::pool(pdc)));
    if (s == nullptr)
        return nullptr;
    str_boot(pdc, s);
    // Both flags must be set after str_boot, which clears them.
    s->traced = pdc_logg_is_enabled(pdc, 1, trc_string) ? 1 : 0;
    s->unpooled = unpooled ? 1 : 0;
    return s;
}

template <typename S> static void str_delete(S *s)
{
    if (s == nullptr)
        return;
    // Core and origin are read before the shutdown, which resets unpooled to 0. Read afterwards, a
    // record from pdc_malloc would be given to the pool.
    pdc_core *pdc = s->pdc;
    bool unpooled = s->unpooled != 0;
    str_shutdown(s);
    if (unpooled)
        pdc_free(pdc, s);
    else
        pdc_mp_free(str_traits<S>::pool(pdc), s);
}

// Makes room for `need` units (terminator room included); contents are kept.
template <typename S> static void str_reserve(S *s, size_t need)
{
    typedef str_traits<S> T;
    typedef typename T::unit U;
    if (need <= s->cap)
        return;
    // Sizes are worked out first and cap is stored last, so a raise or a null result on the way
    // leaves buffer and capacity matching each other.
    size_t cap = pdc_str_newcap(s->pdc, s->cap, s->incr, need, T::write_name);
    size_t bytes = pdc_mul_size(s->pdc, cap, sizeof(U), T::write_name);
    if (s->buf != nullptr)
    {
        U *buf = static_cast<U *>(pdc_realloc(s->pdc, s->buf, bytes, T::write_name));
        if (buf == nullptr)
            return;
        s->buf = buf;
    }
    else
    {
        U *buf = static_cast<U *>(pdc_malloc(s->pdc, bytes, T::write_name));
        if (buf == nullptr)
            return;
        // Leaving the inline buffer needs a copy by hand, and only the len units in use are worth
        // copying.
        memcpy(buf, s->buf0, s->len * sizeof(U));
        s->buf = buf;
    }
    s->cap = cap;
}

// All appends of both string types end here. A null source or a count of 0 changes nothing and is
// not logged.
template <typename S> static void str_write(S *s, const typename str_traits<S>::unit *src, size_t n)
{
    typedef str_traits<S> T;
    if (src == nullptr || n == 0)
        return;
    size_t need = pdc_add_size(s->pdc, s->len, n, T::write_name);
    need = pdc_add_size(s->pdc, need, T::extra, T::write_name);
    if (need > s->cap)
    {
        // The source may live inside this string's buffer, which the growth moves.
        const typename T::unit *data = str_data(s);
        if (src >= data && src < data + s->cap)
        {
            // An offset survives the move where a pointer would not. This is what lets a string be
            // appended to itself.
            size_t off = (size_t)(src - data);
            str_reserve(s, need);
            src = str_data(s) + off;
        }
        else
            str_reserve(s, need);
        // If the growth returned without providing room, nothing may be written.
        if (need > s->cap)
            return;
    }
    memmove(str_data(s) + s->len, src, n * sizeof(typename T::unit));
    s->len += n;
    if (s->traced)
        str_logg(s, T::label);
}

// With factor 0 a heap buffer is kept, so refilling the string needs no allocation while the
// contents fit. A factor set by str_rewrite2 is dropped together with its buffer, and the default
// growth rule applies again.
template <typename S> static void str_rewrite(S *s)
{
    if (s->incr != 0)
    {
        if (s->buf != nullptr)
            pdc_free(s->pdc, s->buf);
        s->buf = nullptr;
        s->cap = PDC_STR_INLINE;
        s->incr = 0;
    }
    s->len = 0;
}

// Empties the string and makes room for size units; factor then governs later growth. Factor 0
// rounds the room up by doubling from 16384, so 100 bytes reserve 16384 and 20000 reserve 32768.
// Another factor reserves just size and the terminator room. A heap buffer that is already large
// enough stays.
template <typename S> static void str_rewrite2(S *s, size_t size, float factor)
{
    typedef str_traits<S> T;
    typedef typename T::unit U;
    s->incr = factor;
    s->len = 0;
    size_t room = pdc_add_size(s->pdc, size, T::extra, T::rewrite2_name);
    if (room > PDC_STR_INLINE)
    {
        if (factor == 0)
            room = pdc_str_newcap(s->pdc, 16384, 0, room, T::rewrite2_name);
        if (s->buf != nullptr && s->cap >= room)
            return;
        size_t bytes = pdc_mul_size(s->pdc, room, sizeof(U), T::rewrite2_name);
        // The contents are dropped: a fresh buffer saves copying the old one.
        if (s->buf != nullptr)
        {
            pdc_free(s->pdc, s->buf);
            // The record returns to its inline state before the new allocation, so a raise there
            // leaves a valid empty string and no pointer to freed memory.
            s->buf = nullptr;
            s->cap = PDC_STR_INLINE;
        }
        U *buf = static_cast<U *>(pdc_malloc(s->pdc, bytes, T::rewrite2_name));
        if (buf == nullptr)
            return;
        s->buf = buf;
        s->cap = room;
    }
    else
    {
        if (s->buf != nullptr)
            pdc_free(s->pdc, s->buf);
        s->buf = nullptr;
        s->cap = PDC_STR_INLINE;
    }
}

template <typename S> static void str_substr(S *dst, const S *src, size_t pos, size_t n)
{
    typedef str_traits<S> T;
    // Written as a subtraction because pos + n could wrap round. With length 5, pos 3 admits n up
    // to 2, and pos 5 with n 0 gives an empty string.
    if (pos > src->len || n > src->len - pos)
    {
        pdc_error(dst->pdc, 1924, T::substr_name, nullptr, nullptr, nullptr);
        return;
    }
    if (dst == src)
    {
        // Within one string the range slides to the front of the same buffer. The two places may
        // overlap, hence memmove.
        memmove(str_data(dst), str_data(dst) + pos, n * sizeof(typename T::unit));
        dst->len = n;
        return;
    }
    dst->len = 0;
    str_write(dst, str_data(src) + pos, n);
}

template <typename S> static void str_set(S *s, int idx, typename str_traits<S>::unit c)
{
    typedef str_traits<S> T;
    // An index equal to len is refused too, so a set replaces a unit and cannot append one.
    if (idx < 0 || (size_t)idx >= s->len)
    {
        pdc_error(s->pdc, 1922, pdc_errprintf(s->pdc, "%d", idx), T::set_name, nullptr, nullptr);
        return;
    }
    str_data(s)[idx] = c;
    if (s->traced)
        str_logg(s, T::label);
}

template <typename S> static void str_copy(S *dst, const S *src)
{
    // Copying a string to itself must stop here, since setting len to 0 below would lose the
    // contents.
    if (dst == src)
        return;
    dst->len = 0;
    str_write(dst, str_data(src), src->len);
}

// A new record of the core holding a copy of n units; a failing copy does not leak it.
template <typename S>
static S *str_new_with(pdc_core *pdc, const typename str_traits<S>::unit *src, size_t n)
{
    S *s = str_new<S>(pdc);
    if (s == nullptr)
        return nullptr;
    S *volatile vs = s;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        str_write(static_cast<S *>(vs), src, n);
    }
    if (pdc_catch_intern(pdc))
    {
        str_delete(static_cast<S *>(vs));
        pdc_rethrow(pdc);
        return nullptr;
    }
    return vs;
}

// ---- byte strings
// -----------------------------------------------------------------------------------

void pdc_bs_boot(pdc_core *pdc, pdc_bstr *bs)
{
    str_boot(pdc, bs);
}

void pdc_bs_shutdown(pdc_bstr *bs)
{
    str_shutdown(bs);
}

pdc_bstr *pdc_bs_new(pdc_core *pdc)
{
    return str_new<pdc_bstr>(pdc);
}

// The copy belongs to the core of src and starts with the default growth factor, because only the
// contents are taken over.
pdc_bstr *pdc_bs_dup(const pdc_bstr *src)
{
    return str_new_with<pdc_bstr>(src->pdc, str_data(src), src->len);
}

void pdc_bs_delete(pdc_bstr *bs)
{
    str_delete(bs);
}

void pdc_bs_copy(pdc_bstr *dst, const pdc_bstr *src)
{
    str_copy(dst, src);
}

void pdc_bs_concat(pdc_bstr *dst, const pdc_bstr *src)
{
    // The length is passed by value before the append changes it, so with dst equal to src "ab"
    // becomes "abab".
    str_write(dst, str_data(src), src->len);
}

void pdc_bs_write(pdc_bstr *dst, const void *src, size_t len)
{
    str_write(dst, static_cast<const unsigned char *>(src), len);
}

void pdc_bs_puts(pdc_bstr *dst, const char *src)
{
    if (src != nullptr)
        str_write(dst, reinterpret_cast<const unsigned char *>(src), strlen(src));
}

void pdc_bs_putc(pdc_bstr *dst, int c)
{
    // Only the low eight bits of c are kept: 321 appends the byte 65.
    unsigned char b = (unsigned char)c;
    str_write(dst, &b, 1);
}

void pdc_bs_substr(pdc_bstr *dst, const pdc_bstr *src, size_t pos, size_t len)
{
    str_substr(dst, src, pos, len);
}

void pdc_bs_set(pdc_bstr *bs, int idx, int c)
{
    str_set(bs, idx, (unsigned char)c);
}

void pdc_bs_truncate(pdc_bstr *bs, size_t len)
{
    // A len at or beyond the present length has no effect, and the buffer keeps its size in either
    // case.
    if (len < bs->len)
        bs->len = len;
}

void pdc_bs_tolower(pdc_bstr *bs)
{
    unsigned char *d = str_data(bs);
    for (size_t i = 0; i < bs->len; ++i)
        d[i] = (unsigned char)pdc_tolower(d[i]);
}

void pdc_bs_rewrite(pdc_bstr *bs)
{
    str_rewrite(bs);
}

void pdc_bs_rewrite2(pdc_bstr *bs, size_t size, float factor)
{
    str_rewrite2(bs, size, factor);
}

size_t pdc_bs_shrink(pdc_bstr *bs)
{
    if (bs->buf == nullptr || bs->cap <= bs->len)
        return 0;
    // The buffer keeps the byte for the terminator of pdc_bs_get_cptr.
    unsigned char *buf =
        static_cast<unsigned char *>(pdc_realloc(bs->pdc, bs->buf, bs->len + 1, "pdc_bs_shrink"));
    if (buf == nullptr)
        return 0;
    size_t released = bs->cap - bs->len;
    bs->buf = buf;
    // The capacity leaves out the extra byte, so the next append has to go through str_reserve,
    // while pdc_bs_get_cptr can still write at index len. Five bytes in a buffer of 32 report 27
    // released.
    bs->cap = bs->len;
    return released;
}

size_t pdc_bs_length(const pdc_bstr *bs)
{
    return bs->len;
}

const char *pdc_bs_get_cptr(pdc_bstr *bs)
{
    if (bs->len == 0)
        return "";
    unsigned char *d = str_data(bs);
    // The zero lies behind the contents and is not counted in len. The extra unit asked for by
    // each append keeps this place free.
    d[bs->len] = 0;
    return reinterpret_cast<const char *>(d);
}

int pdc_bs_cmp(const pdc_bstr *a, const pdc_bstr *b)
{
    size_t n = a->len < b->len ? a->len : b->len;
    // Byte strings hold binary data: zero bytes compare like any other byte.
    int r = n > 0 ? memcmp(str_data(a), str_data(b), n) : 0;
    if (r != 0)
        return r < 0 ? -1 : 1;
    if (a->len == b->len)
        return 0;
    return a->len < b->len ? -1 : 1;
}

void pdc_bs_logg(const pdc_bstr *bs, const char *label)
{
    pdc_core *pdc = bs->pdc;
    const char *d = reinterpret_cast<const char *>(str_data(bs));
    if (pdc_logg_is_enabled(pdc, 3, trc_string))
    {
        pdc_logg_bytes(pdc, label, 2, d, (int)bs->len);
        return;
    }
    // The cast is needed because pdc_bs_get_cptr writes the terminator; contents and length stay
    // as they are.
    pdc_logg(pdc, "\t%s: \"%s\"\n", label, pdc_bs_get_cptr(const_cast<pdc_bstr *>(bs)));
}

// ---- Unicode strings
// ------------------------------------------------------------------------------

void pdc_us_boot(pdc_core *pdc, pdc_ustr *us)
{
    str_boot(pdc, us);
}

void pdc_us_shutdown(pdc_ustr *us)
{
    str_shutdown(us);
}

pdc_ustr *pdc_us_new(pdc_core *pdc, const uint16_t *src, size_t len)
{
    return str_new_with<pdc_ustr>(pdc, src, len);
}

pdc_ustr *pdc_us_dup(const pdc_ustr *src)
{
    return str_new_with<pdc_ustr>(src->pdc, str_data(src), src->len);
}

void pdc_us_delete(pdc_ustr *us)
{
    str_delete(us);
}

void pdc_us_copy(pdc_ustr *dst, const pdc_ustr *src)
{
    str_copy(dst, src);
}

void pdc_us_concat(pdc_ustr *dst, const pdc_ustr *src)
{
    str_write(dst, str_data(src), src->len);
}

void pdc_us_write(pdc_ustr *dst, const uint16_t *src, size_t len)
{
    str_write(dst, src, len);
}

void pdc_us_putc(pdc_ustr *dst, uint16_t c)
{
    str_write(dst, &c, 1);
}

void pdc_us_substr(pdc_ustr *dst, const pdc_ustr *src, size_t pos, size_t len)
{
    str_substr(dst, src, pos, len);
}

void pdc_us_set(pdc_ustr *us, int idx, uint16_t c)
{
    str_set(us, idx, c);
}

void pdc_us_truncate(pdc_ustr *us, size_t len)
{
    if (len < us->len)
        us->len = len;
}

void pdc_us_rewrite(pdc_ustr *us)
{
    str_rewrite(us);
}

void pdc_us_rewrite2(pdc_ustr *us, size_t size, float factor)
{
    str_rewrite2(us, size, factor);
}

size_t pdc_us_length(const pdc_ustr *us)
{
    return us->len;
}

const uint16_t *pdc_us_get_cptr(const pdc_ustr *us)
{
    static const uint16_t empty[1] = {0};
    if (us->len == 0)
        return empty;
    return str_data(us);
}

void pdc_us_logg(const pdc_ustr *us, const char *label)
{
    pdc_core *pdc = us->pdc;
    const char *d = reinterpret_cast<const char *>(str_data(us));
    if (pdc_logg_is_enabled(pdc, 3, trc_string))
    {
        // The log calls take a length in bytes, and each unit has two.
        pdc_logg_bytes(pdc, label, 2, d, (int)(us->len * 2));
        return;
    }
    pdc_logg(pdc, "\t%s: \"%T\"\n", label, d, (int)(us->len * 2));
}

void pdc_us_print(const pdc_ustr *us)
{
    // The units go out as raw bytes in host order, and this mode shows zero bytes as blanks. On a
    // little-endian host the unit 0x0041 appears as "A ".
    const char *text = pdc_strprint(us->pdc, reinterpret_cast<const char *>(str_data(us)),
                                    (int)(us->len * 2), 0, strform_readable0);
    fputc('"', stdout);
    fputs(text, stdout);
    fputs("\"\n", stdout);
}

// ---- rings
// ----------------------------------------------------------------------------------------

template <typename R> struct ring_traits;
template <> struct ring_traits<pdc_bsrb>
{
    typedef pdc_bstr str;
    static constexpr const char *new_name = "pdc_bsrb_new";
    static constexpr const char *next_name = "pdc_bsrb_next";
};
template <> struct ring_traits<pdc_usrb>
{
    typedef pdc_ustr str;
    static constexpr const char *new_name = "pdc_usrb_new";
    static constexpr const char *next_name = "pdc_usrb_next";
};

template <typename R> static R *ring_new(pdc_core *pdc, int n)
{
    // ring_next takes the index modulo n, so n must be at least 1. The strings themselves are left
    // to ring_alloc.
    if (n < 1)
    {
        pdc_error(pdc, 1924, ring_traits<R>::new_name, nullptr, nullptr, nullptr);
        return nullptr;
    }
    R *rb = static_cast<R *>(pdc_malloc(pdc, sizeof(R), ring_traits<R>::new_name));
    if (rb == nullptr)
        return nullptr;
    rb->pdc = pdc;
    rb->n = n;
    rb->idx = 0;
    rb->strs = nullptr;
    return rb;
}

// The ring's strings, allocated and booted on first use. Raises 1000.
template <typename R> static bool ring_alloc(R *rb)
{
    typedef typename ring_traits<R>::str S;
    if (rb->strs != nullptr)
        return true;
    size_t bytes = pdc_mul_size(rb->pdc, (size_t)rb->n, sizeof(S), ring_traits<R>::next_name);
    S *strs = static_cast<S *>(pdc_malloc(rb->pdc, bytes, ring_traits<R>::next_name));
    if (strs == nullptr)
        return false;
    for (int i = 0; i < rb->n; ++i)
        str_boot(rb->pdc, &strs[i]);
    // Stored only after each string is booted, because ring_delete shuts down whatever strs points
    // to.
    rb->strs = strs;
    return true;
}

template <typename R> static typename ring_traits<R>::str *ring_next(R *rb)
{
    if (!ring_alloc(rb))
        return nullptr;
    // The index moves before it is used, so a ring of 3 hands out 1, 2, 0, 1. A string is emptied
    // and reused by the n-th call after the one that returned it.
    rb->idx = (rb->idx + 1) % rb->n;
    typename ring_traits<R>::str *s = &rb->strs[rb->idx];
    str_rewrite(s);
    return s;
}

// Neither advances nor empties. Before the first ring_next it gives the empty string at index 0.
template <typename R> static typename ring_traits<R>::str *ring_current(R *rb)
{
    if (!ring_alloc(rb))
        return nullptr;
    return &rb->strs[rb->idx];
}

template <typename R> static void ring_delete(R *rb)
{
    if (rb == nullptr)
        return;
    if (rb->strs != nullptr)
    {
        // Each string owns its heap buffer, so these go before the array that holds the records.
        for (int i = 0; i < rb->n; ++i)
            str_shutdown(&rb->strs[i]);
        pdc_free(rb->pdc, rb->strs);
    }
    pdc_free(rb->pdc, rb);
}

pdc_bsrb *pdc_bsrb_new(pdc_core *pdc, int n)
{
    return ring_new<pdc_bsrb>(pdc, n);
}

pdc_bstr *pdc_bsrb_next(pdc_bsrb *rb)
{
    return ring_next(rb);
}

pdc_bstr *pdc_bsrb_current(pdc_bsrb *rb)
{
    return ring_current(rb);
}

void pdc_bsrb_delete(pdc_bsrb *rb)
{
    ring_delete(rb);
}

pdc_usrb *pdc_usrb_new(pdc_core *pdc, int n)
{
    return ring_new<pdc_usrb>(pdc, n);
}

pdc_ustr *pdc_usrb_next(pdc_usrb *rb)
{
    return ring_next(rb);
}

pdc_ustr *pdc_usrb_current(pdc_usrb *rb)
{
    return ring_current(rb);
}

void pdc_usrb_delete(pdc_usrb *rb)
{
    ring_delete(rb);
}

const char *pdc_bsrb_store(pdc_core *pdc, char *buf, size_t n)
{
    if (buf == nullptr)
        return nullptr;
    char *volatile vbuf = buf;
    const char *volatile ret = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdc_bstr *bs = pdc_bsrb_next(pdc->bstr_ring);
        pdc_bs_write(bs, buf, n);
        ret = pdc_bs_get_cptr(bs);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, vbuf);
        pdc_rethrow(pdc);
        return nullptr;
    }
    // The bytes have been copied by now, and ret points into the ring's string or, for n 0, at a
    // constant empty text, so buf can go.
    pdc_free(pdc, vbuf);
    return ret;
}
