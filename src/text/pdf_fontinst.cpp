// The layout record of a shaping font: copies of its layout tables, and the HarfBuzz face
// that reads them.
#include "text/pdf_shaping.h"

#include <hb.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "options/pdc_encoding.h"

namespace
{

constexpr const char *kLayoutTags[PDF_LAYOUT_NTABLES] = {"GSUB", "GPOS", "GDEF", "morx"};

// HarfBuzz asks for tables by tag; only the copied layout tables are known. The blob borrows
// the copy: the record outlives the face.
hb_blob_t *reference_table(hb_face_t *, hb_tag_t tag, void *user_data)
{
    const pdf_icufont *icu = static_cast<const pdf_icufont *>(user_data);
    for (int i = 0; i < PDF_LAYOUT_NTABLES; ++i)
    {
        if (icu->tables[i] != nullptr && tag == hb_tag_from_string(kLayoutTags[i], 4))
            return hb_blob_create(reinterpret_cast<const char *>(icu->tables[i]),
                                  icu->lengths[i], HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    }
    return nullptr;
}

} // namespace

int pdf_create_icufont(PDF *p, pdf_font *font, tt_file *ttf, int enc)
{
    pdc_core *pdc = p->pdc;
    const pdf_font_options *o = &font->opt;
    bool given = (o->mask & PDF_FO_READSHAPING) != 0;
    if (!o->readshaping)
        return 0;
    int type = font->ft.m.type;
    bool possible = (enc == pdc_unicode || enc == pdc_glyphid) && !o->monospace &&
                    !font->ft.vertical && type >= fnt_TrueType && type <= fnt_CIDFontType0;
    if (!possible)
    {
        pdc_logg_cond(pdc, 1, trc_font, "\tRequirements for shaping not met\n");
        return given ? PDF_E_FONT_NOT_MEET_REQUIREMENTS : 0;
    }
    // attached before the copies are made: a raise leaves the font's cleanup to free it
    pdf_icufont *icu =
        static_cast<pdf_icufont *>(pdc_calloc(pdc, sizeof *icu, "pdf_create_icufont"));
    font->icufont = icu;
    font->owned |= PDF_OWN_ICUFONT;
    icu->numglyphs = font->ft.numglyphs;
    icu->unitsperem = ttf->tab_head != nullptr ? ttf->tab_head->unitsPerEm : 1000;
    for (int i = 0; i < PDF_LAYOUT_NTABLES; ++i)
    {
        pdc_uint32 length = tt_has_tab(ttf, kLayoutTags[i]);
        if (length == 0)
            continue;
        pdc_uint32 offset = 0;
        const pdc_byte *tab =
            static_cast<const pdc_byte *>(tt_get_tab(ttf, kLayoutTags[i], 0, &offset));
        if (tab == nullptr)
            continue;
        icu->tables[i] = static_cast<pdc_byte *>(pdc_malloc(pdc, length, "pdf_create_icufont"));
        memcpy(icu->tables[i], tab, length);
        icu->lengths[i] = length;
    }
    pdc_logg_cond(pdc, 1, trc_font, "\tFont prepared for shaping\n");
    return 0;
}

// The face for the record, made on first use; null when HarfBuzz could not make one. Does
// not raise.
hb_face_t *pdf_get_icufont_face(pdf_icufont *icu)
{
    if (icu->face == nullptr)
    {
        hb_face_t *face = hb_face_create_for_tables(reference_table, icu, nullptr);
        if (face == hb_face_get_empty())
            return nullptr;
        hb_face_set_upem(face, (unsigned) icu->unitsperem);
        hb_face_set_glyph_count(face, (unsigned) icu->numglyphs);
        icu->face = face;
    }
    return icu->face;
}

void pdf_cleanup_icufont(PDF *p, pdf_icufont *icu)
{
    if (icu == nullptr)
        return;
    if (icu->face != nullptr)
        hb_face_destroy(icu->face);
    for (pdc_byte *t : icu->tables)
        pdc_free(p->pdc, t);
    pdc_free(p->pdc, icu);
}
