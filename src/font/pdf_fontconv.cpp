// What the central text converter asks of fonts: the conversion record of a font with its
// glyph-name, code and glyph-id callbacks, and the predefined CMaps that serve as hypertext
// encodings.
#include "font/pdf_font.h"

#include <string.h>

#include "api/pdf_api.h"
#include "fontfile/fnt_cmap.h"
#include "options/pdc_convert.h"
#include "options/pdc_encoding.h"

namespace
{
// The callbacks' context: the font and the library object whose encodings it uses. Lives in
// temporary memory for the call that asked for it, while the font vector cannot move.
struct font_conv
{
    pdc_convert_record record;
    PDF *p;
    pdf_font *font;
};
static_assert(std::is_trivially_destructible_v<font_conv>);

int gid_value(const fnt_font *ft, int gid)
{
    if (ft->gid2unicode == nullptr || gid < 0 || gid >= ft->numglyphs)
        return 0;
    return ft->gid2unicode[gid];
}

int glyphname2unicode_cb(void *context, const char *name)
{
    font_conv *fc = static_cast<font_conv *>(context);
    // a forced character names the glyph of its fallback font
    const pdf_font *master = pdf_get_masterfont(fc->p, fc->font);
    for (int i = 0; i < master->nforcechars; ++i)
    {
        const pdf_forcechar *f = &master->forcechars[i];
        if (f->glyphname != nullptr && strcmp(f->glyphname, name) == 0)
            return f->unicode;
    }
    fnt_font *ft = &fc->font->ft;
    int gid = fnt_glyphname2gid(ft, name);
    if (gid < 0 || ft->gid2unicode == nullptr)
        return -1;
    return gid_value(ft, gid);
}

int code2unicode_cb(void *context, pdc_ushort code)
{
    font_conv *fc = static_cast<font_conv *>(context);
    const fnt_font *ft = &fc->font->ft;
    if (ft->code2gid == nullptr)
        return -1;
    int uv = gid_value(ft, ft->code2gid[code & 0xFF]);
    // a glyph that only says space, hyphen or nothing yields to the encoding's own value
    if (uv != 0 && uv != 0x20 && uv != 0x2D)
        return uv;
    if (ft->enc >= 0)
    {
        pdc_encoding_vector *ev = pdc_get_encoding_vector(fc->p->pdc, ft->enc);
        if (ev != nullptr)
            return ev->codes[code & 0xFF];
    }
    if (ft->outenc == pdc_builtin && code < 32)
        return code;
    return uv;
}

int gid2unicode_cb(void *context, pdc_ushort gid)
{
    font_conv *fc = static_cast<font_conv *>(context);
    const fnt_font *ft = &fc->font->ft;
    if (ft->gid2unicode == nullptr || gid >= ft->numglyphs)
        return -1;
    return ft->gid2unicode[gid];
}
} // namespace

pdc_convert_record *pdf_get_font_convert_record(PDF *p, int slot)
{
    static const char fn[] = "pdf_get_font_convert_record";
    pdf_font *font = pdf_get_font(p, slot);
    font_conv *fc = static_cast<font_conv *>(
        pdc_calloc_tmp(p->pdc, sizeof(font_conv), fn, nullptr, nullptr));
    fc->p = p;
    fc->font = font;
    pdc_convert_record *r = &fc->record;
    pdc_clear_convert_record(r);
    r->context = fc;
    r->replacechar = font->replacementchar >= 0 ? font->replacementchar : 0;
    r->glyphname2unicode = glyphname2unicode_cb;
    r->code2unicode = code2unicode_cb;
    r->glyphid2unicode = gid2unicode_cb;
    // single bytes of the font are read through its codes, not as Latin-1
    r->isbytes8 = font->codesize == 1 ? 1 : 0;
    return r;
}

int pdf_get_hypertext_cmap(PDF *p, const char *cmapname, pdc_bool verbose)
{
    pdc_core *pdc = p->pdc;
    fnt_cmap_info info;
    // Identity CMaps carry no characters, and only predefined names count
    if (cmapname == nullptr || !fnt_get_predefined_cmap(cmapname, &info) ||
        info.charcoll == fnt_cc_identity || info.charcoll == fnt_cc_none)
        return -1;
    int slot = fnt_load_cmap(pdf_get_cmapstack(p), cmapname, fnt_code2cid);
    if (slot < 0)
    {
        if (verbose)
            pdc_rethrow(pdc);
        return -1;
    }
    pdc_logg_cond(pdc, 2, trc_encoding, "\t\tPredefined CMap \"%s\" for hypertext encoding found\n",
                  cmapname);
    return slot;
}
