// Font bytes in, PDF font out: the input becomes a virtual font file named by a FontOutline
// resource, is loaded as a PDF font, shows a few glyphs and is written into a document in
// memory. The low bits of the size choose encoding and options, so that seeds need no
// prefix. A numbered error is a normal outcome.
#include <stdint.h>
#include <stdlib.h>

#include "api/pdf_lib.h"
#include "font/pdf_font.h"
#include "fuzz_core.h"
#include "options/pdc_resource.h"
#include "options/pdc_virtfile.h"
#include "vellox.h"

static const char *const encodings[] = {"unicode", "winansi", "builtin", "glyphid"};
static const char *const options[] = {"", "embedding", "simplefont embedding=false",
                                      "initialsubset={A-Z}"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    PDF *p = PDF_new();
    if (p == nullptr)
        return 0;
    volatile bool file = false;
    PDF_TRY(p)
    {
        pdc_core *pdc = p->pdc;
        pdc__create_lorv(pdc, "input.ttf", data, size, "");
        file = true;
        pdc_add_resource(pdc, pdc_FontOutline, "Input", "input.ttf");
        PDF_begin_document(p, "", 0, "");
        PDF_begin_page_ext(p, 595, 842, "");
        const char *name = (size & 16) ? "@Input" : "Input";
        int h = PDF_load_font(p, name, 0, encodings[size & 3], options[(size >> 2) & 3]);
        if (h >= 0)
        {
            pdf_font *font = pdf_get_font(p, h);
            for (int u = 0x20; u < 0x80; u += 7)
                pdf_set_unicode_glyph_used(p, font, u, pdc_false);
            for (int gid = 1; gid < 300; gid += 13)
                pdf_get_code_for_gid(p, h, gid);
            pdf_mark_font_used(p, h);
        }
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        long len = 0;
        (void) PDF_get_buffer(p, &len);
    }
    PDF_CATCH(p) {}
    if (file)
        pdc__delete_lorv(p->pdc, "input.ttf");
    PDF_delete(p);
    return 0;
}
