// CMap text through the parser and the loader (usecmap, Unicode merge), then conversions
// and the mapping walk over what it defined. The first byte picks the path: its low two
// bits the CMap type, bit 2 loading as a file that a second CMap uses.
#include "fontfile/fnt_cmap.h"
#include "fontfile/fnt_errtab.h"
#include "fontfile/fnt_font.h"
#include "fuzz_core.h"
#include "options/pdc_virtfile.h"

static void exercise(pdc_core *pdc, fnt_cmapstack *stack, const fnt_cmap *cmap, int slot)
{
    static const pdc_byte sample[] = {0x41, 0x0A, 0x81, 0x40, 0x82, 0xA0, 0xFE, 0x00,
                                      0x00, 0x20, 0xD8, 0x40, 0xDC, 0x00, 0xFF, 0xFF};
    pdc_ushort units[FNT_MAX_TOUNICODE_UNITS];
    for (int pos = 0; pos < (int) sizeof sample;)
    {
        int p = pos;
        int cid = fnt_cmap_code2cid(stack, cmap, sample, &p, (int) sizeof sample);
        if (cid < -1 || cid > FNT_MAX_CID || (cid >= 0 && p <= pos))
            abort();
        pos = cid >= 0 ? p : pos + 1;
        if (cid >= 0 && fnt_cmap_lookup_tounicode(pdc, cmap, cid, units) > FNT_MAX_TOUNICODE_UNITS)
            abort();
    }
    static const int values[] = {0, 0x20, 0x41, 0x3042, 0x4E00, 0xFFFF};
    for (int v : values)
        if (fnt_cmap_lookup_tounicode(pdc, cmap, v, units) > FNT_MAX_TOUNICODE_UNITS)
            abort();
    (void) fnt_cmap_unicode2cid(stack, cmap, 0x20000);
    (void) fnt_cmap_cid2unicode(pdc, cmap, 1);
    if (slot < 0)
        return;
    int outlen = 0;
    (void) fnt_convert_cmapstring(stack, slot, sample, (int) sizeof sample, &outlen);
    pdc_byte code[4];
    int len = 0, n = 0, nunits = 0;
    // The walk ends: each range yields at most as many mappings as there are CIDs.
    for (int r = -1; n < 2000000 && fnt_cmap_next_mapping(pdc, stack, slot, r, code, &len, units, &nunits) >= 0;
         r = 0)
        ++n;
    if (n >= 2000000)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Input in{data, size};
    int mode = in.Byte();
    vfuzz::Run(
        [&](pdc_core *pdc)
        {
            fnt_register_errtab(pdc);
            fnt_cmapstack *volatile stack = fnt_new_cmapstack(pdc);
            if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            {
                int type = (mode & 3) % 3;
                const char *text = reinterpret_cast<const char *>(in.data);
                if (mode & 4)
                {
                    // The input is a file that another CMap uses; also reachable as the
                    // collection's Unicode CMap.
                    static const char top[] = "/CIDSystemInfo << /Ordering (Identity) >> def "
                                              "/FuzzBase usecmap 1 begincidchar <41> 7 endcidchar endcmap";
                    if (in.size > 0)
                        pdc__create_lorv(pdc, "FuzzBase", in.data, in.size, "");
                    int slot = fnt_load_embedded_cmap(stack, "FuzzTop", top, sizeof top - 1, nullptr, nullptr, 0);
                    exercise(pdc, stack, fnt_get_cmap(stack, slot), slot);
                    int base = fnt_load_cmap(stack, "FuzzBase", type);
                    exercise(pdc, stack, fnt_get_cmap(stack, base), base);
                }
                else if (type == fnt_code2unicode)
                {
                    fnt_cmap *cmap = fnt_load_tounicode_cmap(stack, "FuzzToUnicode", text, in.size);
                    if (cmap != nullptr)
                    {
                        exercise(pdc, stack, cmap, -1);
                        fnt_cleanup_cmap(pdc, cmap);
                        pdc_free(pdc, cmap);
                    }
                }
                else
                {
                    fnt_cmap cmap;
                    fnt_init_cmap(&cmap);
                    cmap.name = pdc_strdup(pdc, "FuzzCMap");
                    if (fnt_parse_cmap(pdc, stack, text, in.size, type, &cmap))
                    {
                        int slot = fnt_insert_cmap(stack, &cmap);
                        exercise(pdc, stack, fnt_get_cmap(stack, slot), slot);
                    }
                }
            }
            if (pdc_catch_intern(pdc))
            {
                fnt_delete_cmapstack(stack);
                pdc_rethrow(pdc);
                return;
            }
            fnt_delete_cmapstack(stack);
        });
    return 0;
}
