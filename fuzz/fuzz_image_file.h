// One image file from memory on a page, loaded with one of a few load option lists chosen by
// the input's first byte: the frame of the targets of the readers we wrote ourselves (GIF,
// BMP, JPEG 2000 boxes, JBIG2 segments). Refusals are normal outcomes; only crashes, leaks,
// hangs and sanitizer reports are findings.
#ifndef VELLOX_FUZZ_FUZZ_IMAGE_FILE_H
#define VELLOX_FUZZ_FUZZ_IMAGE_FILE_H

#include "fuzz_core.h"
#include "vellox.h"

namespace vfuzz
{

// The load and placement in their own frame, so that nothing the caller holds meets the jump.
inline void LoadImageBytes(const char *type, const char *bytes, long len, const char *opts,
                           const char *docopts)
{
    PDF *p = PDF_new();
    if (p == nullptr)
        return;
    PDF_TRY(p)
    {
        PDF_set_option(p, "errorpolicy=return");
        PDF_begin_document(p, "", 0, docopts);
        PDF_begin_page_ext(p, 200, 200, "");
        int im = PDF_open_image(p, type, "memory", bytes, len, 0, 0, 0, 0, opts);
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

// The first byte of the input chooses one of the option lists, the rest is the file.
inline void LoadImageFile(const char *type, const uint8_t *data, size_t size,
                          const char *const *opts, int nopts, const char *docopts)
{
    Input in{data, size};
    int mode = in.Byte() % nopts;
    LoadImageBytes(type, reinterpret_cast<const char *>(in.data), static_cast<long>(in.size),
                   opts[mode], docopts);
}

} // namespace vfuzz

#endif
