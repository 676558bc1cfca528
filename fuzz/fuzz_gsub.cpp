// The glyph-substitution engine: a 'GSUB' table and a glyph list in, the lookups read,
// every feature selected and applied. Input: glyph count (16 bits), list length (16 bits),
// the list (16-bit units), the table. The glyph count's low bits pick script and language.
#include "fontfile/fnt_errtab.h"
#include "fontfile/fnt_font.h"
#include "fontfile/tt_truetype.h"
#include "fuzz_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    int numglyphs = data[0] << 8 | data[1];
    size_t n = (size_t)(data[2] << 8 | data[3]);
    if (4 + 2 * n > size)
        n = (size - 4) / 2;
    const uint8_t *table = data + 4 + 2 * n;
    size_t tablen = size - 4 - 2 * n;
    vfuzz::Run(
        [&](pdc_core *pdc)
        {
            fnt_register_errtab(pdc);
            fnt_font font;
            fnt_init_font(pdc, &font);
            font.numglyphs = numglyphs;
            font.name = pdc_strdup(pdc, "fuzz");
            fnt_gidsubst *volatile gs = nullptr;
            pdc_ushort *volatile glyphs = nullptr;
            if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            {
                glyphs = (pdc_ushort *)pdc_malloc(pdc, 2 * n + 2, "fuzz_gsub");
                for (size_t i = 0; i < n; ++i)
                    glyphs[i] = (pdc_ushort)(data[4 + 2 * i] << 8 | data[5 + 2 * i]);
                gs = fnt_create_gidsubst(pdc, &font, table, tablen);
                if (gs != nullptr)
                {
                    char features[FNT_FEATURE_BYTES];
                    memset(features, 0xFF, sizeof features);
                    static const int scripts[] = {0, -1, 2, 25};
                    static const int languages[] = {0, 1, 38, 70};
                    int max = fnt_select_gsub_features(gs, features, scripts[numglyphs & 3],
                                                       languages[(numglyphs >> 2) & 3]);
                    int outlen = 0, substituted = 0;
                    const pdc_ushort *out =
                        fnt_apply_gsub(gs, glyphs, (int)n, max, &outlen, &substituted);
                    // growth stops at the cap, and no lookup writes glyph 0 for a glyph
                    if ((size_t)outlen > n * 8 + 64)
                        abort();
                    for (int i = 0; i < outlen; ++i)
                        if (out[i] == 0 && !substituted && glyphs[i] != 0)
                            abort();
                    char text[512];
                    (void)fnt_get_font_featurelist(gs, text, sizeof text);
                    (void)fnt_check_font_feature(pdc, gs, "liga", "latn", "DEU");
                }
            }
            pdc_catch_intern(pdc);
            fnt_delete_gidsubst(gs);
            pdc_free(pdc, glyphs);
            fnt_cleanup_font(&font);
        });
    return 0;
}
