// Variation sequences of a font: the selectors and base characters the font (its master)
// covers. The glyph of a sequence is pdf_get_ivs_glyph (pdf_gsub.cpp).
#include "font/pdf_font.h"

#include <stdio.h>

#include "fontfile/tt_truetype.h"
#include "options/pdc_unicode.h"

// The caller sizes `text` for six characters a selector and its end.
int pdf_get_font_selectorlist(PDF *p, pdf_font *font, char *text)
{
    const pdf_font *m = pdf_get_masterfont(p, font);
    return fnt_get_font_selectorlist(m->uvs, m->nuvs, text, (size_t)m->nuvs * 6 + 1);
}

void pdf_get_selector_range(PDF *p, pdf_font *font, int vs, int *minout, int *maxout)
{
    const pdf_font *m = pdf_get_masterfont(p, font);
    fnt_get_selector_range(m->uvs, m->nuvs, vs, minout, maxout);
}
