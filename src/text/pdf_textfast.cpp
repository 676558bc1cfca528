// The lean way of the show calls: plain 8-bit text in a simple font, with no option that asks
// for more than the glyphs' widths and codes and a string at the text position. One pass over
// the bytes makes their width sum and the escaped string from tables the font prepared once;
// the string then goes out with its positioning operator as the general placement writes it.
#include "text/pdf_text.h"

#include <math.h>
#include <string.h>

#include "api/pdf_lib.h"
#include "document/pdf_document.h"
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
    return font->masterfont < 0 && font->nextcode < 0 && font->codesize == 1 && ft->enc >= 0 &&
           !ft->vertical && font->nforcechars == 0 && !font->opt.monospace &&
           ft->gid2width != nullptr && ft->gid2code != nullptr && ft->gid2cid == nullptr &&
           enc != pdc_cid && enc != pdc_cjkcode && enc != pdc_unicode && enc != pdc_glyphid;
}

// Whether the options and the document leave the text its plain glyphs, their widths and one
// string: no text format but bytes, no character references or escape sequences, no
// normalisation, no features, no kerning, word spacing or advances; nothing drawn with the
// string (colours or dashes of the text options, decorations, outlines with their line width,
// a slant); no tagging (trailing hyphens, spaces, ActualText), no Unicode check of PDF/A-2a,
// PDF/A-3a or PDF/UA and no trace of the text.
static bool options_are_plain(PDF *p, const pdf_text_options *to, const pdf_font *font)
{
    const pdc_uint32 drawn =
        PDF_TO_BIT(to_fillcolor) | PDF_TO_BIT(to_strokecolor) | PDF_TO_BIT(to_dasharray);
    int r = to->textrendering;
    return !to->charref && !to->escapesequence &&
           (to->normalize < 0 || to->normalize == PDF_NORMALIZE_NONE) &&
           !pdf_text_features_apply(font, to) && !(to->kerning && font->ft.numkernpairs > 0) &&
           fabs(to->wordspacing) < 1e-6 && to->xadvancelist == nullptr && to->nxadvancelist == 0 &&
           to->nadvancelist == 0 && (to->mask & drawn) == 0 && !to->underline && !to->overline &&
           !to->strikeout && r != 1 && r != 2 && r != 5 && r != 6 && fabs(to->italicangle) < 1e-6 &&
           !(font->propflags & 0x100) && !pdf_tagged_is_active(p) && p->pdfa != 3 && p->pdfa != 6 &&
           p->pdfua == 0 && !pdc_logg_is_enabled(p->pdc, 1, trc_text);
}

// A text that leaves the lean way marks nothing: its bytes lose the marks set for it.
static void unmark(pdf_lean_byte *bytes, const pdc_byte *fresh, int n)
{
    for (int i = 0; i < n; ++i)
        bytes[fresh[i]].marked = 0;
}

bool pdf_show_plain_text(PDF *p, pdf_text_options *to, const pdc_byte *text, int len, int flags)
{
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
    pdf_lean_byte *bytes = const_cast<pdf_lean_byte *>(pdf_plain_byte_glyphs(p, font));
    if (bytes == nullptr)
        return false;
    // made before any byte is marked, so that marking cannot fail halfway
    if (font->usedglyphs == nullptr)
        pdf_mark_plain_glyphs(p, font, nullptr, 0);

    // the string with its operator: a code's two bytes are stored even when one counts
    char literal[2 * PLAIN_MAXLEN + 8];
    // bytes whose glyphs are not marked used yet: after the first lines of a font there are
    // none, so marking costs nothing per character
    pdc_byte fresh[256];
    int nd = 0;
    char *out = literal;
    *out++ = '(';
    long sum = 0;
#pragma GCC unroll 4
    for (int i = 0; i < len; ++i)
    {
        size_t b = text[i];
        pdf_lean_byte *lb = &bytes[b];
        // a marked byte has a glyph: one test for the common case
        if (!lb->marked)
        {
            if (lb->glyph == 0)
            {
                unmark(bytes, fresh, nd);
                return false; // a character for the full mapping
            }
            lb->marked = 1;
            fresh[nd++] = (pdc_byte)b;
        }
        sum += lb->width;
        memcpy(out, lb->lit, 2);
        out += lb->litlen;
    }
    *out++ = ')';
    double width = pdf_plain_text_width(to, sum, len);

    // the placement of the general way for a plain horizontal string
    pdf_ppt *ppt = pdf_current_ppt(p);
    pdf_tstate *ts = &ppt->tstate[ppt->sl];
    bool next = (flags & PDF_TF_NEXTLINE) != 0;
    double linefeed = next ? ppt->ydir * to->leading : 0;
    double x = next ? ts->linestartx : ts->textx;
    double y = ts->texty - linefeed;
    pdf_mark_plain_glyphs(p, font, fresh, nd); // cannot raise: the set exists
    pdf_begin_text(p);
    bool nextline_op = pdf_move_text_position(p, ts, x, y, linefeed, flags, false);
    memcpy(out, nextline_op ? "'\n" : "Tj\n", 3);
    out += nextline_op ? 2 : 3;
    pdc_write(p->out, literal, (size_t)(out - literal));
    ts->textx = x + width;
    ts->texty = y;
    ts->refx = ts->textx;
    ts->refy = ts->texty;
    return true;
}
