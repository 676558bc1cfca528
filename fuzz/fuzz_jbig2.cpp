// JBIG2 files: the segment header parser in both organisations, page information, stripes,
// open-ended generic regions, and the globals and page streams.
#include "fuzz_image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const opts[] = {"", "infomode", "page=2", "copyglobals=all"};
    vfuzz::LoadImageFile("jbig2", data, size, opts, 4, "");
    return 0;
}
