// Targets that write a document through the C API: the input's first byte is the mode, the
// rest the data; the document runs in a frame of its own, so that nothing the caller holds
// meets the jump, and a numbered error is a normal outcome.
#ifndef VELLOX_FUZZ_PDF_H
#define VELLOX_FUZZ_PDF_H

#include <stdint.h>

#include "fuzz_core.h"
#include "vellox.h"

namespace vfuzz
{

inline void RunDocument(const uint8_t *const data, const size_t size,
                        void (*body)(PDF *p, const uint8_t *data, size_t size, int mode))
{
    Input in{data, size};
    // read again after a jump: kept out of registers
    const int mode = in.Byte();
    const uint8_t *volatile rest = in.data;
    volatile size_t length = in.size;
    volatile int m = mode;
    PDF *p = PDF_new();
    if (p == nullptr)
        return;
    PDF_TRY(p)
    {
        body(p, rest, length, m);
    }
    PDF_CATCH(p) {}
    PDF_delete(p);
}

} // namespace vfuzz

#endif
