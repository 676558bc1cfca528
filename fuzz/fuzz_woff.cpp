// WOFF files: unpacking and then the table driver over the unpacked font.
#include "fuzz_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::ReadFont(data, size, "font");
    return 0;
}
