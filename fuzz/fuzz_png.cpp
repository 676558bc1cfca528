// PNG files from memory through libpng: colour types, transparency, profiles and the size
// limits, decoded, passed through and in info mode. Refusals are normal outcomes; only crashes, leaks, hangs
// and sanitizer reports are findings.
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
        PDF_begin_document(p, "", 0, (mode & 3) == 3 ? "compatibility=1.4" : "");
        PDF_begin_page_ext(p, 200, 200, "");
        // the modes above 3 pass the data through where they can
        static const char *const opts[] = {"",
                                           "infomode",
                                           "ignoremask",
                                           "mask",
                                           "passthrough=true",
                                           "passthrough=true infomode",
                                           "passthrough=true ignoremask",
                                           "passthrough=true mask"};
        int im = PDF_open_image(p, "png", "memory", bytes, len, 0, 0, 0, 0, opts[mode]);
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
