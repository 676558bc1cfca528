// Descriptor flags and style bits of a loaded font, the PDF/A, PDF/X and PDF/UA rules for
// text fonts, and the kerning query.
#include "font/pdf_font.h"

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "options/pdc_encoding.h"

// propflags: style the text output simulates
#define PDF_PROP_ITALIC 0x100
// Together the two bits form the 0x300 that the writer of standard CJK fonts tests before it adds
// a style to the font name.
#define PDF_PROP_BOLD 0x200

// Derives flags, weight, stem and angle from the metrics, the name and the requested style, where
// 1 is bold, 2 italic and 3 both. Returns 0 with a stored message if the font type can't be set
// vertically.
int pdf_set_font_properties(PDF *p, pdf_font *font)
{
    fnt_font *ft = &font->ft;
    fnt_font_metric *m = &ft->m;
    int style = font->opt.fontstyle;
    if (m->type == fnt_Type3)
        m->flags |= FNT_ADOBESTANDARD;
    else
    {
        if (m->isFixedPitch || font->opt.monospace)
            m->flags |= FNT_FIXEDWIDTH;
        // Both bits are cleared first so that exactly one of them is set afterwards.
        m->flags &= ~(FNT_SYMBOL | FNT_ADOBESTANDARD);
        if (ft->outenc == pdc_builtin && !font->outenc_isbase)
            m->flags |= FNT_SYMBOL;
        else
            m->flags |= FNT_ADOBESTANDARD;
        if (m->italicAngle < 0 || style == 2 || style == 3)
        {
            m->flags |= FNT_ITALIC;
            // A requested italic without an angle of its own gets -12 degrees; an angle the font
            // already has is kept.
            if (m->italicAngle == 0)
                m->italicAngle = -12.0;
        }
        if (ft->name != nullptr)
        {
            size_t n = strlen(ft->name);
            // Small caps are recognised by "Caps" anywhere or "SC" at the end. The length test
            // keeps the pointer inside names shorter than two characters.
            if (strstr(ft->name, "Caps") != nullptr || (n >= 2 && strcmp(ft->name + n - 2, "SC") == 0))
                m->flags |= FNT_SMALLCAPS;
        }
        // Must come before the bold test and the stem calculation: style 1 sets weight 700, which
        // then sets the force-bold flag even if the name lacks "Bold".
        if (style == 1 || style == 3)
            ft->weight = 700;
        if ((ft->name != nullptr && strstr(ft->name, "Bold") != nullptr) || ft->weight >= 700)
            m->flags |= FNT_FORCEBOLD;
        // Stem width and weight fill in for each other. A known stem is never replaced, and it
        // supplies the weight only when that is 0.
        if (m->StdVW == 0)
            m->StdVW = fnt_weight2stemv(ft->weight);
        else if (ft->weight == 0)
            ft->weight = fnt_stemv2weight(m->StdVW);
    }
    if (pdc_logg_is_enabled(p->pdc, 2, trc_font))
        fnt_dump_font(ft);
    // Cleared first so that a repeated call with another style leaves no old bit behind.
    font->propflags &= ~(PDF_PROP_ITALIC | PDF_PROP_BOLD);
    if (style == 1 || style == 3)
        font->propflags |= PDF_PROP_BOLD;
    if (style == 2 || style == 3)
        font->propflags |= PDF_PROP_ITALIC;
    int type = m->type;
    if ((type == fnt_Type1 || type == fnt_MMType1 || type == fnt_Type3) && font->opt.vertical)
    {
        pdc_set_errmsg(p->pdc, PDF_E_FONT_OPTION_NOT_SUPPORTED, "vertical",
                       fnt_get_pdf_fonttype(type), nullptr, nullptr);
        return 0;
    }
    // Type 1 and Multiple Master fonts are not subset, so a request for it is dropped without a
    // message.
    if (type != fnt_TrueType && type != fnt_CIDFontType2 && type != fnt_Type1C &&
        type != fnt_CIDFontType0 && type != fnt_Type3)
        font->opt.subsetting = 0;
    return 1;
}

// Gives the option keyword for the three negative values and a code point for others, so 0 gives
// "U+0000".
const char *pdf_get_replchar_name(PDF *p, int value)
{
    switch (value)
    {
    case -1:
        return "auto";
    case -2:
        return "drop";
    case -3:
        return "error";
    default:
        return pdc_errprintf(p->pdc, "U+%04X", value);
    }
}

// Level 2 of pdfx is absent here, as it is from the embedding test in pdf_check_textfont_options;
// the two lists must agree.
bool pdf_fonts_need_embedding(PDF *p)
{
    int pdfx = p->pdfx;
    return p->pdfua || p->pdfa || pdfx == 1 || pdfx == 3 || pdfx == 4 || pdfx == 5;
}

// A slot of 0 or more makes a violation raise an error prefixed with the font and its encoding; a
// negative slot stores the message and returns 0.
int pdf_check_textfont_options(PDF *p, int slot, pdf_font *font)
{
    pdc_core *pdc = p->pdc;
    const pdf_font_options *fo = &font->opt;
    if (p->pdfa == 0 && p->pdfx == 0 && p->pdfua == 0)
        return 1;
    if (slot >= 0)
        pdc_push_errmsg(pdc, PDF_E_FONT_ENCODING_PREFIX, font->apiname, font->encodingname,
                        nullptr, nullptr);
    int err = 0;
    const char *parm = nullptr;
    int pdfx = p->pdfx;
    // The first match decides the message, so missing embedding is reported before any other
    // violation.
    if (p->pdfua && !fo->embedding)
        err = PDF_E_PDFUA_FONT_EMBEDDED;
    else if (p->pdfa && !fo->embedding)
        err = PDF_E_PDFA_FONT_EMBEDDED;
    else if ((pdfx == 1 || pdfx == 3 || pdfx == 4 || pdfx == 5) && !fo->embedding)
        err = PDF_E_PDFX_FONT_EMBEDDED;
    else if ((pdfx == 1 || pdfx == 2 || pdfx == 3) && fo->optimizeinvisible)
        err = PDF_E_PDFX_FONT_EMBEDDED_PDFX1;
    else if (p->pdfa || p->pdfua)
    {
        // Names the first offending option in this order; null means that none of the three
        // offends.
        parm = !fo->unicodemap ? "unicodemap"
               : fo->dropcorewidths ? "dropcorewidths"
               : fo->monospace      ? "monospace"
                                    : nullptr;
        if (parm != nullptr)
            err = p->pdfa ? PDF_E_PDFA_OPTION_NOT_ALLOWED : PDF_E_PDFUA_OPTION_NOT_ALLOWED;
        else if (fo->replacementchar == 0)
            err = PDF_E_PDFA_REPLACEMENT_CHARACTER_NOT;
    }
    else if (fo->replacementchar == 0 && (pdfx == 4 || pdfx == 5))
        err = PDF_E_PDFA_REPLACEMENT_CHARACTER_NOT;
    if (err == PDF_E_PDFA_REPLACEMENT_CHARACTER_NOT)
        parm = pdf_get_replchar_name(p, 0);
    if (err == 0)
    {
        if (slot >= 0)
            pdc_pop_errmsg(pdc);
        return 1;
    }
    // Stored while the prefix is still pushed; the prefix is popped on this path as well as on the
    // successful one.
    pdc_set_errmsg(pdc, err, parm, nullptr, nullptr, nullptr);
    if (slot >= 0)
    {
        pdc_pop_errmsg(pdc);
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
    }
    return 0;
}

// Handle and glyph ids are checked before the kerning switch, so bad arguments raise an error even
// with kerning off.
double pdf__get_kern_amount(PDF *p, int slot, int gidleft, int gidright)
{
    pdc_core *pdc = p->pdc;
    pdf_check_handle(p, slot, pdc_fonthandle);
    pdf_font *font = pdf_get_font(p, slot);
    int n = font->ft.numglyphs;
    if (gidleft < 0 || gidleft > n)
        pdc_error(pdc, 1106, "gidleft", pdc_errprintf(pdc, "%d", gidleft), nullptr, nullptr);
    if (gidright < 0 || gidright > n)
        pdc_error(pdc, 1106, "gidright", pdc_errprintf(pdc, "%d", gidright), nullptr, nullptr);
    if (!p->kerning)
        return 0.0;
    return fnt_get_kernvalue(&font->ft, static_cast<pdc_ushort>(gidleft),
                             static_cast<pdc_ushort>(gidright));
}

// The argument checks sit in the inner function, so they run after the API call has been entered.
// A refused call skips it altogether.
extern "C" double PDF_get_kern_amount(PDF *p, int font, int gidleft, int gidright)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_get_kern_amount, "(p_%p, %d, %d, %d)\n",
                       static_cast<void *>(p), font, gidleft, gidright))
        return pdf_refused_double(pdf_fn_PDF_get_kern_amount);
    double retval = pdf__get_kern_amount(p, pdf_handle_arg(p, font), gidleft, gidright);
    return pdf_exit_double_api(p, pdf_fn_PDF_get_kern_amount, retval);
}
