// TrueType collections: the member search by name, the member copy by index, then the
// table driver over the copy.
#include "fuzz_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const names[] = {":0", ":1", "SymF020", "CmapTwo"};
    vfuzz::ReadFont(data, size, names[(size >> 2) & 3]);
    return 0;
}
