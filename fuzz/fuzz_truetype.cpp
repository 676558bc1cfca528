// The TrueType table driver over a plain TrueType or OpenType file.
#include "fuzz_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::ReadFont(data, size, "font");
    return 0;
}
