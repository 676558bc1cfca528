// JPEG files from memory: the marker scan, the kept ranges, transcoding, the Exif reader and
// the Photoshop resources (both also on the raw bytes), with the options that change paths.
// Refusals are normal outcomes; only crashes, leaks, hangs and sanitizer reports are findings.
#include <stdlib.h>

#include "fuzz_core.h"
#include "image/pdf_exif.h"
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
        PDF_begin_document(p, "", 0, "");
        PDF_begin_page_ext(p, 200, 200, "");
        static const char *const opts[] = {"", "jpegoptimize=false passthrough=false",
                                           "cascadedflate infomode"};
        int im = PDF_open_image(p, "jpeg", "memory", bytes, len, 0, 0, 0, 0, opts[mode]);
        if (im != -1)
        {
            PDF_fit_image(p, im, 0, 0, "boxsize={100 100} fitmethod=meet");
            PDF_info_image(p, im, "orientation", "");
        }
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
    pdf_exif_info info;
    pdf_exif_read(data, size, &info);
    vfuzz::Input in{data, size};
    int mode = in.Byte() % 3;
    const char *bytes = reinterpret_cast<const char *>(in.data);
    long len = static_cast<long>(in.size);
    Run(bytes, len, mode);
    return 0;
}
