// SVG files loaded as fonts from a virtual file: the Type 3 font made of their SVG font shows
// a line of text with kerning, and the same file as a graphic answers a trial placement.
// Refusals are normal outcomes; only crashes, leaks, hangs and sanitizer reports are findings.
#include "fuzz_core.h"
#include "vellox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    PDF *p = PDF_new();
    if (p == nullptr)
        return 0;
    PDF_TRY(p)
    {
        PDF_set_option(p, "errorpolicy=return");
        PDF_create_lorv(p, "fuzzfont.svg", 0, data, size, "");
        PDF_begin_document(p, "", 0, "");
        PDF_begin_page_ext(p, 300, 300, "");
        int font = PDF_load_font(p, "fuzzfont", 0, "unicode", "");
        if (font != -1)
        {
            PDF_setfont(p, font, 12);
            PDF_fit_textline(p, "AVA Wo, 1\xE2\x82\xAC", 0, 10, 100, "kerning");
        }
        int g = PDF_load_graphics(p, "svg", "fuzzfont.svg", 0, "");
        if (g != -1)
        {
            PDF_info_graphics(p, g, "fittingpossible", "boxsize={100 100} fitmethod=meet");
            PDF_close_graphics(p, g);
        }
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        long n = 0;
        PDF_get_buffer(p, &n);
        PDF_delete_lorv(p, "fuzzfont.svg", 0);
    }
    PDF_CATCH(p) {}
    PDF_delete(p);
    return 0;
}
