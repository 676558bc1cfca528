// The lean way of the show calls: plain 8-bit text in a simple font, with no option that asks
// for more than the glyphs' widths and codes. One pass over the bytes makes the glyphs, their
// width sum and the escaped string from tables the font prepared once; placement then runs
// the common way and writes the prepared string in place of converting the glyphs again.
#include "text/pdf_text.h"

#include <math.h>
#include <string.h>

#include "api/pdf_lib.h"
#include "core/pdc_logg.h"
#include "font/pdf_font.h"
#include "options/pdc_encoding.h"
#include "output/pdc_output.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_textconv_priv.h"

// Longer texts take the general way: the string is built on the stack.
#define PLAIN_MAXLEN 256

// Whether the font writes one code per glyph straight from its code tables and measures
// with its width table.
static bool font_is_plain(const pdf_font *font)
{
    const fnt_font *ft = &font->ft;
    int enc = ft->outenc;
    return font->masterfont < 0 && font->codesize == 1 && ft->enc >= 0 && !ft->vertical &&
           font->nforcechars == 0 && !font->opt.monospace && ft->gid2width != nullptr &&
           ft->gid2code != nullptr && ft->gid2cid == nullptr && enc != pdc_cid &&
           enc != pdc_cjkcode && enc != pdc_unicode && enc != pdc_glyphid;
}

// Whether the options and the document leave the text its plain glyphs, their widths and one
// string: no text format but bytes, no character references or escape sequences, no
// normalisation, no features, no kerning, word spacing or advances, no
// tagging (trailing hyphens, spaces, ActualText) and no trace of the text.
static bool options_are_plain(PDF *p, const pdf_text_options *to, const pdf_font *font)
{
    return !to->charref && !to->escapesequence &&
           (to->normalize < 0 || to->normalize == PDF_NORMALIZE_NONE) &&
           !pdf_text_features_apply(font, to) && !(to->kerning && font->ft.numkernpairs > 0) &&
           fabs(to->wordspacing) < 1e-6 && to->xadvancelist == nullptr &&
           to->nxadvancelist == 0 && to->nadvancelist == 0 &&
           !pdf_tagged_is_active(p) && !pdc_logg_is_enabled(p->pdc, 1, trc_text);
}

bool pdf_show_plain_text(PDF *p, pdf_text_options *to, const pdc_byte *text, int len, int flags)
{
    p->plainstr = nullptr;
    if (len <= 0 || len > PLAIN_MAXLEN || !pdc_literal_is_plain(p->out, (size_t)len))
        return false;
    pdf_font *font = pdf_get_font(p, to->font);
    // no simulated bold: its width is 0 then
    if (!font_is_plain(font) || to->fakebold || (font->propflags & 0x200))
        return false;
    to->fakeboldwidth = 0;
    if (!options_are_plain(p, to, font) ||
        pdf_get_textstring_format(1, text, len, to->textformat, nullptr) != pdc_tf_bytes)
        return false;
    const pdc_ushort *glyphs = pdf_plain_byte_glyphs(p, font);
    if (glyphs == nullptr)
        return false;
    const pdc_ushort *widths = font->leanwidth;
    const pdc_byte *litlen = font->leanlitlen;

    pdc_ushort gtext[PLAIN_MAXLEN];
    char literal[2 * PLAIN_MAXLEN + 3]; // a code's two bytes are stored even when one counts
    pdf_plain_string ps;
    ps.gtext = gtext;
    ps.n = len;
    ps.font = font;
    ps.literal = literal;
    pdc_byte seen[256];
    pdc_byte distinct[256];
    memset(seen, 0, sizeof seen);
    int nd = 0;
    char *out = literal;
    *out++ = '(';
    long sum = 0;
    for (int i = 0; i < len; ++i)
    {
        unsigned b = text[i];
        pdc_ushort g = glyphs[b];
        if (g == 0)
            return false; // a character for the full mapping
        gtext[i] = g;
        sum += widths[b];
        if (!seen[b])
        {
            seen[b] = 1;
            distinct[nd++] = (pdc_byte)b;
        }
        memcpy(out, font->leanlit[b], 2);
        out += litlen[b];
    }
    *out++ = ')';
    ps.len = (size_t)(out - literal);
    ps.distinct = distinct;
    ps.ndistinct = nd;
    double width = pdf_plain_text_width(to, sum, len);

    // The string is the placement's only while it runs. An error leaves the pointer behind;
    // every conversion clears it before anything is placed again.
    p->plainstr = &ps;
    pdf_place_text(p, gtext, 0, len - 1, flags | PDF_TF_LASTRUN, to, nullptr, width, 0);
    p->plainstr = nullptr;
    return true;
}
