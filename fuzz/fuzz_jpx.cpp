// JPEG 2000 files: the box walk (superboxes, long and open-ended lengths, colour, palette,
// channel and resolution boxes, XMP) and the SIZ marker of raw code streams.
#include "fuzz_image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const opts[] = {"", "infomode", "ignoremask", "metadata={keepxmp=true}"};
    vfuzz::LoadImageFile("jpeg2000", data, size, opts, 4, "");
    return 0;
}
