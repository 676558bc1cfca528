// TIFF files from memory through libtiff: compressions passed through, the decoding modes,
// extra channels, JPEG strips, pages and the size limits. Refusals are normal outcomes; only
// crashes, leaks, hangs and sanitizer reports are findings.
#include <stdlib.h>

#include "fuzz_core.h"
#include "vellox.h"

namespace
{

// The load on one page; its own frame, so that nothing the caller holds meets the jump.
void Run(const char *bytes, long len, int mode)
{
    PDF *p = PDF_new();
    if (p == nullptr)
        return;
    PDF_TRY(p)
    {
        PDF_set_option(p, "errorpolicy=return");
        PDF_begin_document(p, "", 0, mode == 5 ? "compatibility=1.4" : "");
        PDF_begin_page_ext(p, 200, 200, "");
        static const char *const opts[] = {"",
                                           "infomode",
                                           "ignoremask passthrough=false",
                                           "page=2",
                                           "alphachannelname=A2 downsamplemask",
                                           "mask",
                                           "xobjid=create",
                                           "ignoreorientation honorclippingpath=false"};
        int im = PDF_open_image(p, "tiff", "memory", bytes, len, 0, 0, 0, 0, opts[mode]);
        if (im != -1)
            PDF_fit_image(p, im, 0, 0, "boxsize={100 100} fitmethod=meet");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        long n = 0;
        PDF_get_buffer(p, &n);
    }
    PDF_CATCH(p) {}
    PDF_delete(p);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Input in{data, size};
    int mode = in.Byte() % 8;
    const char *bytes = reinterpret_cast<const char *>(in.data);
    long len = static_cast<long>(in.size);
    Run(bytes, len, mode);
    return 0;
}
