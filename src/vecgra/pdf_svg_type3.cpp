// What the SVG renderer needs around a Type 3 font it makes from an SVG font: the identity of
// the SVG font a definition came from, the font-face metrics and names, and hkern pairs.
#include "vecgra/pdf_svg_svgfont.h"

#include <math.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "document/pdf_document.h"
#include "font/pdf_font.h"

// The font whose definition the current content state holds, or null.
static pdf_font *defined_font(PDF *p)
{
    if (p->pdf_state_info_stack == nullptr)
        return nullptr;
    const pdf_state_info *si = pdc_vtr_top<pdf_state_info>(p->pdf_state_info_stack);
    // Only a font scope on top of the state stack counts. In any other scope the result is null,
    // and the setters below that rely on it return without changing anything.
    if (si == nullptr || si->scope != pdf_state_font || si->ppt == nullptr)
        return nullptr;
    // In font scope the owner number serves as the font's slot, so it is checked against the font
    // table before the lookup.
    int slot = si->ppt->owner;
    if (slot < 0 || slot >= p->fonts_number)
        return nullptr;
    pdf_font *font = pdf_get_font(p, slot);
    return font->t3font != nullptr ? font : nullptr;
}

// Handle and generation are stored as a pair because pdf_find_svgfont_slot compares both. The call
// takes effect only while the font's definition is the current state.
void pdf_set_t3font_svgsource(PDF *p, int handle, pdc_uint32 generation)
{
    pdf_font *font = defined_font(p);
    if (font == nullptr)
        return;
    font->t3font->svghandle = handle;
    font->t3font->svggeneration = generation;
}

void pdf_set_t3font_svgmissing(PDF *p)
{
    pdf_font *font = defined_font(p);
    if (font != nullptr)
        font->t3font->svgmissing = 1;
}

// Scans the slots in ascending order and returns the first match, or -1 if there is none. A
// negative handle is turned away first, so it can't match a font that has a negative number
// stored.
int pdf_find_svgfont_slot(PDF *p, int handle, pdc_uint32 generation)
{
    if (handle < 0)
        return -1;
    for (int slot = 0; slot < p->fonts_number; ++slot)
    {
        const pdf_font *font = pdf_get_font(p, slot);
        const pdf_t3font *t3 = font->t3font;
        if ((font->usage & PDF_FONT_INUSE) && (font->owned & PDF_OWN_T3FONT) && t3 != nullptr &&
            t3->svghandle == handle && t3->svggeneration == generation)
            return slot;
    }
    return -1;
}

// Scales a font value to thousandths by the horizontal factor of the font matrix: with matrix[0] =
// 1/2048, a value of 1024 gives 500.
int pdf_scale_t3font_metric(const pdf_font *font, double value)
{
    double v = value * 1000 * font->ft.matrix[0];
    // Rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    v = v < 0 ? ceil(v - 0.5) : floor(v + 0.5);
    // NaN fails both comparisons and ends as 0
    if (!(v >= -2147483647.0))
        return v != v ? 0 : -2147483647;
    // The limits are applied while the value is still a double, since casting one outside the
    // range of int is undefined.
    if (v > 2147483647.0)
        return 2147483647;
    return static_cast<int>(v);
}

// The font matrix must be set before this call, because the metrics are scaled by it. The italic
// angle is an angle and is stored unscaled.
void pdf_set_svgfont_metrics(PDF *p, const char *familyname, double italicangle,
                             double underlineposition, double underlinethickness,
                             double ascender, double capheight, double xheight, double descender)
{
    pdf_font *font = defined_font(p);
    if (font == nullptr)
        return;
    fnt_font *ft = &font->ft;
    if (familyname != nullptr)
    {
        // Copying before freeing keeps this correct even if the caller passes the font's current
        // name.
        char *copy = pdc_strdup(p->pdc, familyname);
        pdc_free(p->pdc, ft->familyname);
        ft->familyname = copy;
    }
    ft->m.italicAngle = italicangle;
    // a value equal to its default says that the font face gave none
    struct
    {
        double value, unset;
        int *field;
    } metrics[] = {
        {underlineposition, -100, &ft->m.underlinePosition},
        {underlinethickness, 50, &ft->m.underlineThickness},
        {ascender, FNT_MISSING_WIDTH, &ft->m.ascender},
        {capheight, FNT_MISSING_WIDTH, &ft->m.capHeight},
        {xheight, FNT_MISSING_WIDTH, &ft->m.xHeight},
        {descender, FNT_MISSING_WIDTH, &ft->m.descender},
    };
    // The comparison uses the unscaled input; a skipped field keeps its earlier value. With
    // matrix[0] = 1/2048, an underline position of -205 differs from -100 and is stored, though it
    // also scales to -100.
    for (const auto &m : metrics)
        if (m.value != m.unset)
            *m.field = pdf_scale_t3font_metric(font, m.value);
}

// Reduces each side to one glyph and adds the pair only if both are found.
void pdf_add_svgfont_kernpair(PDF *p, const char *name1, const char *unicode1, const char *name2,
                              const char *unicode2, double kern)
{
    pdc_core *pdc = p->pdc;
    pdf_font *font = defined_font(p);
    if (font == nullptr)
        return;
    pdf_t3font *t3 = font->t3font;
    int value = pdf_scale_t3font_metric(font, kern);
    // the pair table holds 16-bit values
    if (value < -32768)
        value = -32768;
    else if (value > 32767)
        value = 32767;
    // glyph 0 stands for a side not found, so it is never one of the pair
    auto first = [&](const char *name, const char *uni) {
        int buf[16];
        int *cand = nullptr;
        int n = pdf_t3font_candidates_tmp(p, t3, -1, name, uni, buf, &cand);
        int gid = 0;
        // Stops at the first nonzero candidate: 0, 7, 9 gives 7.
        for (int k = 0; k < n && gid == 0; ++k)
            gid = cand[k];
        // The list may be the local buffer, which must not be freed.
        if (cand != buf)
            pdc_free_tmp(pdc, cand);
        return gid;
    };
    int left = first(name1, unicode1);
    int right = first(name2, unicode2);
    if (left != 0 && right != 0)
    {
        fnt_add_kernpair(&font->ft, static_cast<pdc_ushort>(left), static_cast<pdc_ushort>(right),
                         value, 1);
        return;
    }
    const char *names[2] = {name1, name2};
    const char *unis[2] = {unicode1, unicode2};
    int found[2] = {left, right};
    // Each missing side gets its own warning, by name if it has one, otherwise by Unicode; a side
    // with neither is passed over silently.
    for (int side = 0; side < 2; ++side)
    {
        if (found[side] != 0)
            continue;
        if (names[side] != nullptr)
            pdc_warning(pdc, PDF_E_FONT_GLYPH_NOT_FOUND_NAME, names[side], nullptr, nullptr, nullptr);
        else if (unis[side] != nullptr)
            pdc_warning(pdc, PDF_E_FONT_GLYPH_NOT_FOUND_UNICODE, unis[side], nullptr, nullptr,
                        nullptr);
    }
}
