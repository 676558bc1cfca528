// Font bytes in, font-file record out: the input becomes a virtual file that is opened and
// read like a font file on disk, and the record's tables are then used.
#ifndef VELLOX_FUZZ_FUZZ_FONT_H
#define VELLOX_FUZZ_FUZZ_FONT_H

#include "fontfile/fnt_font.h"
#include "fontfile/tt_truetype.h"
#include "fuzz_core.h"
#include "options/pdc_virtfile.h"

namespace vfuzz
{

// Reads the input as a font file with `fontname`; the low bits of the size choose vertical
// metrics, glyph names, kerning and the CFF subsetting record, so that seeds need no prefix.
inline void ReadFont(const uint8_t *data, size_t size, const char *fontname)
{
    Run(
        [&](pdc_core *pdc)
        {
            fnt_register_errtab(pdc);
            pdc__create_lorv(pdc, "input.ttf", data, size, "");
            fnt_font font;
            fnt_init_font(pdc, &font);
            tt_file *volatile ttf = nullptr;
            if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            {
                if (fnt_read_tt_fontfile(pdc, "input.ttf", fontname, &font, pdc_false) == 1)
                {
                    ttf = fnt_new_tt(pdc, &font);
                    ttf->filename = font.filename;
                    font.vertical = ttf->vertical = (size & 1) != 0;
                    ttf->noglyphnames = (size & 2) != 0;
                    ttf->kerning = (size & 4) == 0;
                    ttf->subsetting = (size & 8) != 0;
                    if (fnt_read_tt_tables(ttf) == 1)
                    {
                        fnt_set_tt_fontvalues(ttf);
                        fnt_set_tt_fontnames(ttf);
                        fnt_create_tt_encoding(ttf);
                        for (int u = 0; u < 0x11000; u += 7)
                            if (fnt_unicode2gid(&font, u) >= font.numglyphs && font.numglyphs > 0)
                                __builtin_trap();
                    }
                }
            }
            pdc_catch_intern(pdc);
            fnt_delete_tt(ttf);
            fnt_cleanup_font(&font);
            pdc__delete_lorv(pdc, "input.ttf");
        });
}

} // namespace vfuzz

#endif
