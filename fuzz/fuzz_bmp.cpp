// BMP files: headers, colour tables, bit fields and our RLE decoder, decoded and in info mode.
#include "fuzz_image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const opts[] = {"", "infomode", "mask"};
    vfuzz::LoadImageFile("bmp", data, size, opts, 3, "");
    return 0;
}
