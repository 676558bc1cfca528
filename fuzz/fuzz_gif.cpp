// GIF files: blocks, extensions, colour tables and our LZW decoder, decoded and in info mode.
#include "fuzz_image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const opts[] = {"", "infomode", "ignoremask", "mask", "page=2"};
    vfuzz::LoadImageFile("gif", data, size, opts, 5, "");
    return 0;
}
