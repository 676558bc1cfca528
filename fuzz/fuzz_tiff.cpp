// TIFF files from memory through libtiff: compressions passed through, the decoding modes,
// extra channels, JPEG strips, pages and the size limits. Refusals are normal outcomes; only
// crashes, leaks, hangs and sanitizer reports are findings.
#include "fuzz_image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const opts[] = {"",
                                       "infomode",
                                       "ignoremask passthrough=false",
                                       "page=2",
                                       "alphachannelname=A2 downsamplemask",
                                       "mask",
                                       "xobjid=create",
                                       "ignoreorientation honorclippingpath=false"};
    vfuzz::Input in{data, size};
    int mode = in.Byte() % 8;
    // a mask in PDF 1.4 takes the soft-mask path
    vfuzz::LoadImageBytes("tiff", reinterpret_cast<const char *>(in.data),
                          static_cast<long>(in.size), opts[mode],
                          mode == 5 ? "compatibility=1.4" : "");
    return 0;
}
