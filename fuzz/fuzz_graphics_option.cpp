// Graphics option texts on a page in memory: the graphics options, dash patterns, extended
// graphics states, elliptical-arc options and the transform option. The content they write
// is ended and read back, so that the operators of every accepted text are produced.
#include <stdlib.h>
#include <string.h>

#include "fuzz_core.h"
#include "graphics/pdf_gstate.h"
#include "vellox.h"

namespace
{

// The transform option as name/numbers pairs: the text split at line ends.
void Transform(PDF *p, char *text)
{
    char *strings[16];
    int n = 0;
    for (char *s = text; n < 16;)
    {
        strings[n++] = s;
        char *nl = strchr(s, '\n');
        if (nl == nullptr)
            break;
        *nl = 0;
        s = nl + 1;
    }
    pdc_matrix M;
    pdc_identity_matrix(&M);
    pdf_parse_transform_option(p, &M, strings, n & ~1);
    PDF_concat(p, M.a, M.b, M.c, M.d, M.e, M.f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Input in{data, size};
    volatile int mode = in.Byte() % 5; // read after a raise
    char *text = in.RestAsString();
    PDF *p = PDF_new();
    if (p == nullptr)
    {
        free(text);
        return 0;
    }
    PDF_TRY(p)
    {
        PDF_begin_document(p, "", 0, "");
        PDF_begin_page_ext(p, 200, 200, "");
        switch (mode)
        {
        case 0:
            PDF_set_graphics_option(p, text);
            break;
        case 1:
            PDF_setdashpattern(p, text);
            break;
        case 2:
            PDF_set_gstate(p, PDF_create_gstate(p, text));
            break;
        case 3:
            PDF_moveto(p, 10, 10);
            PDF_elliptical_arc(p, 100, 50, 40, 30, text);
            PDF_stroke(p);
            break;
        default:
            Transform(p, text);
            break;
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
