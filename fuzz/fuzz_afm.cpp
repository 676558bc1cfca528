// AFM metrics: file bytes in, font-file record out; its tables are then looked up. The low
// bit of the size switches the kerning pairs on.
#include "api/pdf_errtab.h"
#include "fontfile/fnt_font.h"
#include "fuzz_core.h"
#include "options/pdc_resource.h"
#include "options/pdc_virtfile.h"

// Serves the input as a virtual file, parses it as AFM inside a setjmp frame, then traps when a
// table lookup contradicts the glyph count. Cleanup sits after the frame, so a parse that raises
// and one that succeeds both reach it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Run(
        [&](pdc_core *pdc)
        {
            pdf_register_errtab(pdc);
            fnt_register_errtab(pdc);
            pdc__create_lorv(pdc, "input.afm", data, size, "");
            fnt_font font;
            fnt_init_font(pdc, &font);
            // A raised error lands here with a non-zero value and skips the checks; font is
            // initialised earlier so that cleanup can still use it.
            if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            {
                pdc_file *fp = pdc_fsearch_fopen(pdc, "input.afm", nullptr, "AFM ", PDC_FILE_TEXT);
                if (fp != nullptr && fnt_parse_afm(&font, fp, "input.afm", (size & 1) != 0) == 1)
                {
                    fnt_sort_kernpairs(&font);
                    for (int c = 0; c < 256; ++c)
                        if (font.code2gid != nullptr && font.code2gid[c] >= font.numglyphs)
                            __builtin_trap();
                    // Only a negative answer traps, so a name shared by two glyphs may resolve to
                    // either.
                    for (int g = 0; g < font.numglyphs; ++g)
                        if (font.glyphnames[g] != nullptr && fnt_glyphname2gid(&font, font.glyphnames[g]) < 0)
                            __builtin_trap();
                    // Steps of 7 sample past 0xFFFF cheaply; with numglyphs 0 even id 0 would trip
                    // the comparison, hence the second condition.
                    for (int u = 0; u < 0x11000; u += 7)
                        if (fnt_unicode2gid(&font, u) >= font.numglyphs && font.numglyphs > 0)
                            __builtin_trap();
                }
            }
            pdc_catch_intern(pdc);
            fnt_cleanup_font(&font);
            pdc__delete_lorv(pdc, "input.afm");
        });
    return 0;
}
