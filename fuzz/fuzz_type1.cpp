// Type 1 programs: the file test and the clear-text parsers over the bytes, then the same
// bytes as the program of a font with fixed AFM metrics, embedded into a document in
// memory (the PFA and PFB converters). A numbered error is a normal outcome.
#include <stdint.h>

#include "api/pdf_lib.h"
#include "font/pdf_font.h"
#include "fontfile/fnt_font.h"
#include "fuzz_core.h"
#include "options/pdc_virtfile.h"
#include "vellox.h"

static const char kAfm[] = "StartFontMetrics 4.1\nFontName Fuzz\nStartCharMetrics 2\n"
                           "C 32 ; WX 278 ; N space ;\nC 65 ; WX 667 ; N A ;\nEndFontMetrics\n";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 12)
        return 0;
    // the file test and the parsers on a record that borrows the bytes
    vfuzz::Run(
        [&](pdc_core *pdc)
        {
            fnt_font font;
            fnt_init_font(pdc, &font);
            if (fnt_test_type1_file(pdc, data) == 0 && (size & 1) == 0)
                return;
            font.img = const_cast<pdc_byte *>(data);
            font.filelen = (int) size;
            if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            {
                fnt_get_type1_glyphnames(&font);
                fnt_get_type1_fontnames(&font);
            }
            pdc_catch_intern(pdc);
            font.img = nullptr;
            fnt_cleanup_font(&font);
        });

    PDF *p = PDF_new();
    if (p == nullptr)
        return 0;
    PDF_TRY(p)
    {
        pdc__create_lorv(p->pdc, "fuzz.afm", kAfm, sizeof kAfm - 1, "");
        pdc__create_lorv(p->pdc, "fuzz.t1", data, size, "");
        PDF_set_option(p, "FontAFM={Fuzz fuzz.afm} FontOutline={Fuzz fuzz.t1}");
        PDF_begin_document(p, "", 0, "");
        PDF_begin_page_ext(p, 595, 842, "");
        int font = PDF_load_font(p, "Fuzz", 0, (size & 2) ? "builtin" : "winansi", "embedding");
        if (font >= 0)
            pdf_mark_font_used(p, font);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        long len = 0;
        (void) PDF_get_buffer(p, &len);
    }
    PDF_CATCH(p) {}
    PDF_delete(p);
    return 0;
}
