// Images on a page in memory: bytes detected by content or taken as raw samples or CCITT
// data, load option lists (OPI lists included) and placement option lists with the queries
// of PDF_info_image. Refusals are normal outcomes; only crashes, leaks, hangs and sanitizer
// reports are findings.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "fuzz_core.h"
#include "vellox.h"

namespace
{

// 16 gray samples in a file of this process, made once and removed at exit.
const char *GrayFile()
{
    static char path[] = "/tmp/vellox-fuzz-image-XXXXXX";
    static bool made = false;
    if (!made)
    {
        int fd = mkstemp(path);
        if (fd < 0)
            return "";
        static const char zeros[16] = {0};
        bool ok = write(fd, zeros, sizeof zeros) == static_cast<ssize_t>(sizeof zeros);
        close(fd);
        if (!ok)
            return "";
        atexit([] { unlink(path); });
        made = true;
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Input in{data, size};
    volatile int mode = in.Byte() % 5; // read after a raise
    int side = 1 + in.Byte() % 64;
    char *text = in.RestAsString();
    const char *bytes = reinterpret_cast<const char *>(in.data);
    long len = static_cast<long>(in.size);
    PDF *p = PDF_new();
    if (p == nullptr)
    {
        free(text);
        return 0;
    }
    PDF_TRY(p)
    {
        PDF_set_option(p, "errorpolicy=return");
        PDF_begin_document(p, "", 0, "");
        PDF_begin_page_ext(p, 200, 200, "");
        static const char gray[16] = {0};
        int im = -1;
        switch (mode)
        {
        case 0:
            im = PDF_open_image(p, "auto", "memory", bytes, len, 0, 0, 0, 0, "");
            break;
        case 1:
            im = PDF_open_image(p, "raw", "memory", bytes, len, side, side, 1, 8, "");
            break;
        case 2:
            im = PDF_open_image(p, "ccitt", "memory", bytes, len, side * 8, side, 1, 1, "/K -1");
            if (im != -1)
                PDF_open_image(p, "ccitt", "memory", bytes, len, side * 8, side, 1, 1, "inline");
            break;
        case 3:
            // the bytes as the option list of a file of 16 gray samples
            im = PDF_load_image(p, "raw", GrayFile(), 0, text);
            break;
        default:
            im = PDF_open_image(p, "raw", "memory", gray, 16, 4, 4, 1, 8, "");
            if (im != -1)
            {
                PDF_fit_image(p, im, 10, 10, text);
                PDF_info_image(p, im, "x3", text);
                PDF_info_image(p, im, "aspectratio", text);
            }
            im = -1;
            break;
        }
        if (im != -1)
        {
            PDF_fit_image(p, im, 0, 0, "boxsize={100 100} fitmethod=meet");
            PDF_info_image(p, im, "width", "");
        }
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        long n = 0;
        PDF_get_buffer(p, &n);
    }
    PDF_CATCH(p) {}
    PDF_delete(p);
    free(text);
    return 0;
}
