// The 32-bit FNV-1a hash of the library's name indexes. Indexes built at compile time hash
// with these same functions, so a lookup at run time finds what the table placed.
#ifndef VELLOX_PDC_HASH_H
#define VELLOX_PDC_HASH_H

#include <stddef.h>
#include <stdint.h>

#include "core/pdc_util.h"

#define PDC_HASH_SEED 2166136261u

// One byte more into the hash `h`.
constexpr uint32_t pdc_hash_step(uint32_t h, unsigned char c)
{
    return (h ^ c) * 16777619u;
}

// The bytes of a NUL-terminated text, continuing from `h`.
constexpr uint32_t pdc_hash_text(const char *s, uint32_t h = PDC_HASH_SEED)
{
    for (; *s != 0; ++s)
        h = pdc_hash_step(h, (unsigned char)*s);
    return h;
}

// `n` bytes, which may hold zero bytes.
constexpr uint32_t pdc_hash_bytes(const char *s, size_t n, uint32_t h = PDC_HASH_SEED)
{
    for (size_t i = 0; i < n; ++i)
        h = pdc_hash_step(h, (unsigned char)s[i]);
    return h;
}

// A NUL-terminated text with ASCII letters folded to lower case, for names compared without
// case.
constexpr uint32_t pdc_hash_text_ci(const char *s, uint32_t h = PDC_HASH_SEED)
{
    for (; *s != 0; ++s)
        h = pdc_hash_step(h, (unsigned char)pdc_tolower((unsigned char)*s));
    return h;
}

#endif
