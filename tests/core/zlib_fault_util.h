// A core whose allocator fails one chosen allocation that zlib asks for.
#ifndef VELLOX_TESTS_ZLIB_FAULT_UTIL_H
#define VELLOX_TESTS_ZLIB_FAULT_UTIL_H

#include <string.h>

#include "core_test_util.h"

namespace vtest
{

struct ZlibFaultEnv : CoreEnv
{
    long zlib_calls = 0;    // allocations zlib asked for
    long zlib_fail_at = -1; // fail zlib's allocation with this index (0-based)

    static void *ZlibAlloc(void *opaque, size_t size, const char *caller)
    {
        ZlibFaultEnv *env = static_cast<ZlibFaultEnv *>(static_cast<CoreEnv *>(opaque));
        if (strcmp(caller, "zlib") == 0 && env->zlib_calls++ == env->zlib_fail_at)
            return nullptr;
        return CoreEnv::Alloc(opaque, size, caller);
    }

    pdc_core *NewCore()
    {
        return pdc_new_core(Handler, ZlibAlloc, Realloc, Free, static_cast<CoreEnv *>(this),
                            "Vellox", "9", "9.0.5");
    }
};

// Whether `msg` is the out-of-memory message of `caller`.
inline bool IsOutOfMemoryIn(const char *msg, const char *caller)
{
    std::string head = std::string("Out of memory in function ") + caller + " (tried to allocate ";
    return strncmp(msg, head.c_str(), head.size()) == 0;
}

} // namespace vtest

#endif
