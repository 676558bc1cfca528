// SVG graphics loaded from a virtual file and placed on a page in memory, with and without a
// template, under a few fitting option lists, then queried and closed. Refusals are normal
// outcomes; only crashes, leaks, hangs and sanitizer reports are findings.
#include <stdio.h>
#include <stdlib.h>

#include "fuzz_core.h"
#include "vellox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const loads[] = {"", "templateoptions={}", "fallbackwidth=50 lang=de",
                                        "errorconditions={references={internal}}"};
    static const char *const fits[] = {"", "boxsize={100 100} fitmethod=meet position=center",
                                       "scale={-1 2} rotate=30 orientate=west",
                                       "boxsize={40 30} fitmethod=clip matchbox={name=m}"};
    int mode = size > 0 ? data[size - 1] : 0;
    PDF *p = PDF_new();
    if (p == nullptr)
        return 0;
    // a graphic once loaded is placed: only the error conditions the load asked for may
    // raise after it
    volatile bool loaded = false;
    PDF_TRY(p)
    {
        PDF_set_option(p, "errorpolicy=return");
        PDF_create_lorv(p, "/fuzz.svg", 0, data, size, "");
        PDF_begin_document(p, "", 0, "");
        PDF_begin_page_ext(p, 300, 300, "");
        int g = PDF_load_graphics(p, "auto", "/fuzz.svg", 0, loads[mode % 4]);
        loaded = g != -1 && mode % 4 != 3;
        if (g != -1)
        {
            PDF_fit_graphics(p, g, 10, 10, fits[(mode / 4) % 4]);
            PDF_fit_graphics(p, g, 100, 100, fits[(mode / 16) % 4]);
            PDF_info_graphics(p, g, "x3", fits[(mode / 64) % 4]);
            PDF_info_graphics(p, g, "title", "");
            PDF_close_graphics(p, g);
        }
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        long n = 0;
        PDF_get_buffer(p, &n);
        PDF_delete_lorv(p, "/fuzz.svg", 0);
    }
    PDF_CATCH(p)
    {
        if (loaded && PDF_get_errnum(p) != 1000)
        {
            fprintf(stderr, "error %d after the load: %s\n", PDF_get_errnum(p),
                    PDF_get_errmsg(p));
            abort();
        }
    }
    PDF_delete(p);
    return 0;
}
