// The frame every fuzz target runs in: a fresh core per input whose raised errors unwind to
// a try level, so that a numbered error is a normal outcome and only crashes, leaks, hangs
// and sanitizer reports are findings.
#ifndef VELLOX_FUZZ_FUZZ_CORE_H
#define VELLOX_FUZZ_FUZZ_CORE_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/pdc_core.h"

namespace vfuzz
{

inline void *Alloc(void *, size_t size, const char *)
{
    return malloc(size);
}
inline void *Realloc(void *, void *mem, size_t size, const char *)
{
    return realloc(mem, size);
}
inline void Free(void *, void *mem)
{
    free(mem);
}
// Warnings reach the handler; errors unwind to the try level of Run.
inline void Handler(void *, int, const char *) {}

// Runs body(pdc) inside a try level of a fresh core and releases everything after it.
// The body must own no object with a non-trivial destructor across a raise.
template <typename Body> inline void Run(Body body)
{
    pdc_core *pdc = pdc_new_core(Handler, Alloc, Realloc, Free, nullptr, "Vellox", "9", "9.0.5");
    if (pdc == nullptr)
        return;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        body(pdc);
    }
    pdc_catch_intern(pdc);
    pdc_tmlist_cleanup(pdc);
    pdc_delete_core(pdc);
}

// Bytes in memory read through the client procedures of a source document.
struct Mem
{
    const uint8_t *data;
    size_t size, pos;
};

inline size_t Read(void *opaque, void *buf, size_t n)
{
    Mem *m = static_cast<Mem *>(opaque);
    size_t k = m->pos < m->size ? m->size - m->pos : 0;
    if (k > n)
        k = n;
    memcpy(buf, m->data + m->pos, k);
    m->pos += k;
    return k;
}

inline int Seek(void *opaque, int64_t off)
{
    Mem *m = static_cast<Mem *>(opaque);
    if (off < 0)
        return -1;
    m->pos = (size_t)off;
    return 0;
}

// Takes bytes off the front of the input for the target's choices.
struct Input
{
    const uint8_t *data;
    size_t size;

    int Byte()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    // The rest as a C string in a new malloc block (the caller frees it).
    char *RestAsString() const
    {
        char *s = static_cast<char *>(malloc(size + 1));
        memcpy(s, data, size);
        s[size] = 0;
        return s;
    }
};

} // namespace vfuzz

#endif
