// Font bytes in, subset program out: the input is read as a TrueType or OpenType font, a
// used-glyph set is drawn from its bytes, the program is subset (TrueType or CFF, the CFF one
// also converted to CID keying), and the result is read again by our own reader. The low bits
// of the size choose the font type and the rewrite reasons, so that seeds need no prefix.
#include "api/pdf_errtab.h"
#include "font/pdf_subset.h"
#include "fuzz_core.h"
#include "options/pdc_encoding.h"

namespace
{

// Reads an sfnt image (TrueType) or a bare CFF table into `again` with our reader.
void ReadBack(pdc_core *pdc, const pdf_font *font, bool cff, fnt_font *again,
              tt_file *volatile *reader)
{
    const pdc_byte *img = font->ft.img;
    size_t len = font->ft.filelen > 0 ? (size_t)font->ft.filelen : 0;
    if (!cff)
    {
        if (fnt_read_tt_image(pdc, img, len, "subset.ttf", "font", again) == 1)
        {
            *reader = fnt_new_tt(pdc, again);
            (void)fnt_read_tt_tables(*reader);
        }
        return;
    }
    *reader = fnt_new_tt_image(pdc, img + font->cff_offset, font->cff_length, "subset.cff");
    tt_file *ttf = *reader;
    ttf->tab_CFF_ = (tt_tab_CFF_ *)pdc_calloc(pdc, sizeof(tt_tab_CFF_), "fuzz_subset");
    ttf->tab_CFF_->offset = 0;
    ttf->tab_CFF_->length = font->cff_length;
    (void)tt_read_CFF_(ttf);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Run(
        [&](pdc_core *pdc)
        {
            fnt_register_errtab(pdc);
            pdf_register_errtab(pdc);
            pdf_font font;
            memset(&font, 0, sizeof font);
            fnt_init_font(pdc, &font.ft);
            fnt_font again;
            fnt_init_font(pdc, &again);
            tt_file *volatile ttf = nullptr;
            tt_file *volatile back = nullptr;
            if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            {
                if (fnt_read_tt_image(pdc, data, size, "input.ttf", "font", &font.ft) == 1)
                {
                    ttf = fnt_new_tt(pdc, &font.ft);
                    ttf->kerning = pdc_false;
                    bool ok = fnt_read_tt_tables(ttf) == 1 && font.ft.numglyphs > 0;
                    bool cff = ttf->tab_CFF_ != nullptr;
                    fnt_set_tt_fontnames(ttf);
                    fnt_delete_tt(ttf);
                    ttf = nullptr;
                    if (ok)
                    {
                        bool cid = (size & 1) != 0;
                        font.ft.m.type = cff ? (cid ? fnt_CIDFontType0 : fnt_Type1C)
                                             : (cid ? fnt_CIDFontType2 : fnt_TrueType);
                        font.cidfont = cid;
                        font.opt.embedding = 1;
                        font.opt.subsetting = 1;
                        font.opt.subsetlimit = 1.0;
                        font.opt.mask = (size & 16) ? 0 : PDF_FO_SUBSETTING;
                        font.ft.enc = (size & 2) ? pdc_builtin : pdc_unicode;
                        font.usedglyphs = (pdc_byte *)pdc_calloc(
                            pdc, ((size_t)font.ft.numglyphs + 7) / 8, "fuzz_subset");
                        for (int g = 0; g < font.ft.numglyphs; ++g)
                            if (g == 0 || (data[((size_t)g * 7919) % size] & 3) == 0)
                            {
                                font.usedglyphs[g / 8] |= (pdc_byte)(1 << (g % 8));
                                ++font.numusedglyphs;
                            }
                        int reasons = 0;
                        if (cff && cid)
                            reasons |= PDF_REWRITE_TOCIDFONT;
                        if (size & 4)
                            reasons |= PDF_REWRITE_TOHMTXUPD;
                        if (size & 8)
                            reasons |= PDF_REWRITE_TOCMRESTR;
                        int before = font.numusedglyphs;
                        (void)pdf_subset_font(pdc, &font, reasons);
                        if (font.numusedglyphs < before || font.numusedglyphs > font.ft.numglyphs)
                            __builtin_trap();
                        // a rewritten CFF program is the bare table
                        bool bare = cff && font.cff_length != 0 && font.cff_offset == 0;
                        ReadBack(pdc, &font, bare, &again, &back);
                    }
                }
            }
            pdc_catch_intern(pdc);
            fnt_delete_tt(ttf);
            fnt_delete_tt(back);
            fnt_cleanup_font(&again);
            pdc_free(pdc, font.usedglyphs);
            fnt_cleanup_font(&font.ft);
        });
    return 0;
}
