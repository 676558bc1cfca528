// 3D data: file bytes in, a 3D stream with its view and a 3D annotation out. The first
// byte picks the type (bit 0: PRC), a shared stream (bit 1) and the default view (bit 2). A
// numbered error is a normal outcome.
#include <stdint.h>
#include <stdio.h>

#include "fuzz_pdf.h"

namespace
{
void Write3D(PDF *p, const uint8_t *data, size_t size, int mode)
{
    const bool prc = (mode & 1) != 0;
    PDF_begin_document(p, "", 0, "compatibility=1.7ext3");
    PDF_create_lorv(p, "input.3d", 0, data, size, "");
    int view = PDF_create_3dview(p, "v", 0, prc ? "type=PRC" : "U3Dpath={/}");
    char opts[128];
    snprintf(opts, sizeof opts, "type=%s views={%d} defaultview=%s", prc ? "PRC" : "U3D", view,
             (mode & 4) != 0 ? "last" : "first");
    int h = PDF_load_3ddata(p, "input.3d", 0, opts);
    PDF_begin_page_ext(p, 200, 200, "");
    snprintf(opts, sizeof opts, "3ddata=%d 3dshared=%s", h, (mode & 2) != 0 ? "true" : "false");
    PDF_create_annotation(p, 0, 0, 200, 200, "3D", opts);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    long len = 0;
    (void) PDF_get_buffer(p, &len);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::RunDocument(data, size, Write3D);
    return 0;
}
