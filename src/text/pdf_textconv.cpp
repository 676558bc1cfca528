// Conversion of client text into converted text: the effective text format, the format
// conversion to UTF-16, the glyph-id and CMap ways, and the way back to Unicode.
#include "text/pdf_textconv.h"

#include <string.h>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "core/pdc_logg.h"
#include "core/pdc_string.h"
#include "font/pdf_font.h"
#include "fontfile/fnt_cmap.h"
#include "options/pdc_convert.h"
#include "output/pdc_output.h"
#include "text/pdf_text.h"
#include "text/pdf_textconv_priv.h"

// Safe to call again: an existing state is kept. The three scratch strings that this code uses
// have fixed roles: 0 takes the converted glyphs, 1 the characters for an ActualText, and 2 the
// Unicode text made by pdf_get_text_unicodes.
void pdf_create_text_state(PDF *p)
{
    if (p->text_state != nullptr)
        return;
    pdf_text_state *ts = pdf_create_state(p, &p->text_state, "pdf_create_text_state");
    // -1 says that the last result was no packed CMap byte text. Zero or more is the byte count of
    // such a text, so 0 could not serve as the "none" value.
    ts->cjkcode_bytes = -1;
    for (pdc_ustr *&us : ts->ustr_scratch)
        us = pdc_us_new(p->pdc, nullptr, 0);
}

// The strings go first, since the state that holds their pointers is released last. Without a
// state nothing happens.
void pdf_delete_text_state(PDF *p)
{
    pdf_text_state *ts = p->text_state;
    if (ts == nullptr)
        return;
    for (pdc_ustr *&us : ts->ustr_scratch)
    {
        pdc_us_delete(us);
        us = nullptr;
    }
    pdf_delete_state(p, &p->text_state);
}

// Drops the byte count left by the last cjkcode conversion, so that later glyph text is not taken
// for packed bytes.
void pdf_forget_cjkcode(PDF *p)
{
    if (p->text_state != nullptr)
        p->text_state->cjkcode_bytes = -1;
}

// Resolves the declared format to the one the bytes really have, looking at a byte order mark
// where the format leaves room for it. With codesize 1 and auto, EF BB BF 41 gives UTF-8 and *bom
// 1; with codesize 2 and auto, FF FE 41 00 gives UTF-16LE. Formats named outright, such as UTF-8
// or UTF-16BE, come back unchanged with *bom 0, even if a mark is there. The mark itself is not
// skipped here.
int pdf_get_textstring_format(int codesize, const pdc_byte *text, int len, int textformat, int *bom)
{
    bool utf8mark = len >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF;
    bool bemark = len >= 2 && text[0] == 0xFE && text[1] == 0xFF;
    bool lemark = len >= 2 && text[0] == 0xFF && text[1] == 0xFE;
    int e = textformat;
    int mark = 0;
    // Codesize 0 lands here too, so auto text for a CMap font counts as bytes. Text declared as
    // bytes still turns into UTF-8 when it starts with the UTF-8 mark.
    if ((textformat == pdc_tf_auto && codesize != 2) || textformat == pdc_tf_bytes)
    {
        e = utf8mark ? pdc_tf_utf8 : pdc_tf_bytes;
        mark = utf8mark;
    }
    else if (textformat == pdc_tf_auto || textformat == pdc_tf_auto2 ||
             textformat == pdc_tf_utf16 || textformat == pdc_tf_bytes2)
    {
        // The format for text without a mark: an explicit utf16 or bytes2 stays as it is, while
        // the auto forms follow the code size. So auto2 with codesize 1 gives bytes2, and with
        // codesize 2 utf16.
        int plain = textformat == pdc_tf_utf16 || textformat == pdc_tf_bytes2 ? textformat
                    : codesize == 2                                           ? pdc_tf_utf16
                                                                              : pdc_tf_bytes2;
        e = bemark ? pdc_tf_utf16be : lemark ? pdc_tf_utf16le : plain;
        mark = bemark || lemark;
    }
    if (bom != nullptr)
        *bom = mark;
    return e;
}

// Loads the CMap on first use and keeps its slot in the font, so later calls only look it up. The
// result is null when the font names no CMap or loading fails, and callers have to test for it.
fnt_cmap *pdf_text_font_cmap(PDF *p, pdf_font *font)
{
    fnt_font *ft = &font->ft;
    fnt_cmapstack *stack = pdf_get_cmapstack(p);
    if (ft->cmap < 0)
    {
        if (ft->cmapname == nullptr)
            return nullptr;
        int slot = fnt_load_cmap(stack, ft->cmapname, fnt_code2cid);
        if (slot < 0)
        {
            pdc_error(p->pdc, -1, nullptr, nullptr, nullptr, nullptr);
            return nullptr;
        }
        ft->cmap = slot;
    }
    return fnt_get_cmap(stack, ft->cmap);
}

// The font whose code size, code page, replacement character and features govern the text. A font
// without a valid master is its own master, so callers can compare the two pointers to see whether
// a separate one exists.
pdf_font *pdf_text_masterfont(PDF *p, pdf_font *font)
{
    if (font->masterfont >= 0 && pdf_font_is_valid(p, font->masterfont))
        return pdf_get_font(p, font->masterfont);
    return font;
}

// True when the output stays in the CMap's own codes instead of glyph ids. Such text is packed two
// bytes to a unit and must be read back through the CMap, not through the glyph tables.
int pdf_font_keeps_cmap_codes(const pdf_font *font)
{
    int enc = font->ft.outenc;
    return enc == pdc_cjkcode || (enc == pdc_cid && !font->unicodefont) ? 1 : 0;
}

static bool is_cmap_font(const pdf_font *font)
{
    return font->ft.enc == pdc_cid && font->ft.cmapname != nullptr;
}

// Returns 0 when the character cannot be shown, so glyph 0 is never a hit. With `pending` set, the
// reason is stored as the error message but not raised; the caller decides what to do with it.
pdc_ushort pdf_text_unicode2glyph(PDF *p, pdf_font *font, int u, int pending)
{
    pdc_core *pdc = p->pdc;
    fnt_font *ft = &font->ft;
    int g = 0;
    bool outenc_refuses = false;
    if (is_cmap_font(font))
    {
        fnt_cmap *cmap = pdf_text_font_cmap(p, font);
        int cid = cmap != nullptr ? fnt_cmap_unicode2cid(pdf_font_cmapstack(p), cmap, u) : -1;
        // CID 0 and CIDs beyond the font count as no glyph, as does a CMap that could not be had.
        g = cid > 0 && cid < ft->numglyphs ? cid : 0;
    }
    else
    {
        g = pdf_unicode2gid(p, font, u);
        if (g >= ft->numglyphs)
            g = 0;
        // an 8-bit encoding reaches only the glyphs it has codes for
        bool coded = ft->enc >= 0 || ft->enc == pdc_builtin;
        // The font has the glyph, but no code of the 8-bit encoding leads to it. The flag keeps
        // this case apart from a glyph that is really absent, because the two have different
        // messages.
        if (g != 0 && coded && ft->gid2code != nullptr && ft->gid2code[g] == 0)
        {
            g = 0;
            outenc_refuses = true;
        }
    }
    if (g == 0 && pending)
        pdc_set_errmsg(
            pdc, outenc_refuses ? PDF_E_FONT_UNICODE_VALUE_NOT : PDF_E_FONT_GLYPH_UNICODE_VALUE,
            pdc_errprintf(pdc, "%04X", (unsigned)u), ft->name, nullptr, nullptr);
    return static_cast<pdc_ushort>(g);
}

// The way back from a glyph to its character; -1 stands for "no value", which includes a table
// entry of 0. The result may lie above U+FFFF, so callers that store 16-bit units must check or
// split it.
int pdf_text_glyph2unicode(PDF *p, pdf_font *font, int g)
{
    fnt_font *ft = &font->ft;
    if (g < 0 || g >= ft->numglyphs)
        return -1;
    if (is_cmap_font(font))
    {
        // A CMap that has not been loaded yet is not loaded for this lookup; the glyph then simply
        // has no value.
        if (ft->cmap < 0)
            return -1;
        return fnt_cmap_cid2unicode(p->pdc, fnt_get_cmap(pdf_font_cmapstack(p), ft->cmap), g);
    }
    if (ft->gid2unicode == nullptr)
        return -1;
    int u = ft->gid2unicode[g];
    // For these fonts just the low 16 bits of a larger value count, so 0x1002E would become 0x2E.
    if (ft->isstdfont && u > 0xFFFF && strstr(ft->name, "Courier") != nullptr)
        u &= 0xFFFF;
    return u > 0 ? u : -1;
}

// The common exit for failures, called with the error message already set. With `raise` it becomes
// an error, in a measuring call a warning, and otherwise it stays silent and only the return value
// tells. The outputs are cleared first, so no caller sees a half-made result.
int pdf_text_conversion_failed(PDF *p, int convflags, int raise, pdc_ushort **gtext, int *ngtext)
{
    *gtext = nullptr;
    *ngtext = 0;
    if (raise)
    {
        pdc_error(p->pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return PDF_TF_FAILED;
    }
    if (convflags & PDF_TF_MEASURE)
        pdc_warning(p->pdc, -1, nullptr, nullptr, nullptr, nullptr);
    return PDF_TF_FAILED;
}

// A keyword for a trace line; codes without a name show as "?".
static const char *shown(const char *name)
{
    return name != nullptr ? name : "?";
}

static void log_result(PDF *p, const pdc_ushort *gtext, int n, int flags)
{
    pdc_core *pdc = p->pdc;
    if (!pdc_logg_is_enabled(pdc, 4, trc_text))
        return;
    pdc_logg(pdc, "\t\tGID text with %d glyphs:", n);
    for (int i = 0; i < n; ++i)
    {
        if (i % 10 == 0)
            pdc_logg(pdc, "\n\t\t[%03d] ", i);
        pdc_logg(pdc, "%5d ", gtext[i]);
    }
    pdc_logg(pdc, "\n\t\treturn value: %d\n", flags);
}

// The CMap way: codes of the font's CMap become CIDs (glyphs); cjkcode fonts keep the bytes.
static int convert_cmap_text(PDF *p, const pdc_byte *text, int len, int convflags,
                             pdf_text_options *to, pdf_fitres *stats, pdc_ushort **gtext,
                             int *ngtext, int raise)
{
    pdc_core *pdc = p->pdc;
    pdf_text_state *ts = pdf_text_state_of(p);
    pdf_font *font = pdf_get_font(p, to->font);
    fnt_font *ft = &font->ft;
    pdc_ustr *out = ts->ustr_scratch[0];
    pdc_logg_cond(pdc, 2, trc_text, "\t\ttext will be converted to CID list by CMap %d\n",
                  ft->cmap);
    int tf = to->textformat;
    // These formats do not fit CMap codes. After the warning the bytes are still read as codes of
    // the CMap.
    if (tf == pdc_tf_utf8 || tf == pdc_tf_utf16 || tf == pdc_tf_utf16be || tf == pdc_tf_utf16le)
        pdc_warning(pdc, PDF_E_TEXT_BADTEXTFORMAT, pdc_get_textformat(tf), nullptr, nullptr,
                    nullptr);
    fnt_cmap *cmap = pdf_text_font_cmap(p, font);
    fnt_cmapstack *stack = pdf_font_cmapstack(p);
    pdc_us_rewrite(out);
    // Reset before the loop, so a failure halfway does not leave the byte count of an earlier text
    // behind.
    ts->cjkcode_bytes = -1;
    bool cjkcode = pdf_font_keeps_cmap_codes(font) != 0;
    int pos = 0;
    while (pos < len)
    {
        pdc_byte b = text[pos];
        // A control from 0x09 to 0x0D becomes two units: the marker `numglyphs`, which is one past
        // the last glyph id and so cannot be a glyph, and then the character.
        if ((convflags & PDF_TF_LINEBREAKS) && b >= 0x09 && b <= 0x0D)
        {
            // The CR of a CR LF pair is dropped and the LF speaks for both: 0D 0A gives one marker
            // pair with 0x0A, while a lone 0D gives one with 0x0D.
            if (!(b == 0x0D && pos + 1 < len && text[pos + 1] == 0x0A))
            {
                pdc_us_putc(out, static_cast<pdc_ushort>(ft->numglyphs));
                pdc_us_putc(out, b);
            }
            ++pos;
            continue;
        }
        int start = pos;
        int cid = fnt_cmap_code2cid(stack, cmap, text, &pos, len);
        // Besides unmapped codes this catches a lookup that did not move `pos`, which would
        // otherwise keep the loop running forever.
        if (cid < 0 || pos <= start)
        {
            fnt_format_code_sequence(pdc, cmap, text, start, len);
            return pdf_text_conversion_failed(p, convflags, raise, gtext, ngtext);
        }
        // For these fonts the loop only proves that every code is known to the CMap; the output is
        // built from the raw bytes afterwards.
        if (cjkcode)
            continue;
        int g = cid;
        // With a table, a CID beyond its end gives glyph 0. Without one, the CID is itself the
        // glyph id.
        if (ft->cid2gid != nullptr)
            g = cid < ft->numcids ? ft->cid2gid[cid] : 0;
        // a glyph outside the font would read as a marker or selector
        if (g < 0 || g >= ft->numglyphs)
        {
            g = 0;
            if (stats != nullptr)
                stats->unknownchars++;
        }
        pdc_us_putc(out, static_cast<pdc_ushort>(g));
    }
    if (cjkcode)
    {
        // Clears any line break markers written by the loop, then packs two bytes to a unit, high
        // byte first. The bytes 81 40 41 become 0x8140 and 0x4100; the padding zero is told from
        // real data by `cjkcode_bytes`, here 3.
        pdc_us_rewrite(out);
        for (int i = 0; i < len; i += 2)
            pdc_us_putc(out,
                        static_cast<pdc_ushort>((text[i] << 8) | (i + 1 < len ? text[i + 1] : 0)));
        ts->cjkcode_bytes = len;
    }
    // Features work on glyph ids, so packed codes are left out. The length is read after this call
    // because the features work on `out` itself.
    int flags = cjkcode ? 0 : pdf_text_apply_features(p, pdf_text_masterfont(p, font), to, out);
    int n = (int)pdc_us_length(out);
    *gtext = const_cast<pdc_ushort *>(pdc_us_get_cptr(out));
    *ngtext = n;
    return n == 0 ? flags | PDF_TF_EMPTY : flags;
}

// 8-bit codes of a font with its own built-in encoding, as the Unicode values of their glyphs.
static pdc_ushort *builtin_codes_to_utf16(PDF *p, pdf_font *font, const pdc_byte *text, int len,
                                          int *nunits)
{
    static const char fn[] = "pdf_convert_textstring";
    fnt_font *ft = &font->ft;
    pdc_ushort *buf = static_cast<pdc_ushort *>(
        pdc_malloc_tmp(p->pdc, pdc_mul_size(p->pdc, (size_t)len + 1, sizeof(pdc_ushort), fn), fn,
                       nullptr, nullptr));
    int n = 0;
    for (int i = 0; i < len; ++i)
    {
        int g = ft->code2gid != nullptr ? ft->code2gid[text[i]] : 0;
        // Glyph 0 counts as missing. A code 0x41 whose glyph stands for U+03B1 becomes 0x03B1; if
        // its glyph stood for U+1D400, which does not fit one unit, 0x41 would stay.
        int u = g > 0 ? pdf_text_glyph2unicode(p, font, g) : -1;
        // a glyph without a BMP value keeps its code; the mapping then finds no glyph for it
        buf[n++] = static_cast<pdc_ushort>(u > 0 && u <= 0xFFFF ? u : text[i]);
    }
    *nunits = n;
    return buf;
}

// Whether a character always takes the full mapping: controls, soft hyphens and the
// characters that become markers (no-break space, joiners, direction marks and embeddings),
// though the font has a glyph for them; U+FEFF too, which the full way drops as a byte order
// mark when it comes first.
static bool needs_full_mapping(pdc_ushort u)
{
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0xAD || u == 0xFEFF ||
           pdc_is_textcontrol_char(u, 2) == 1;
}

// Builds a table of glyph, width and output bytes for all 256 codes on first use and caches it in
// the font until `leanready` is cleared. Glyph 0 in an entry means that this byte needs the full
// mapping. Null means the font lacks a table that is needed here; nothing is cached then, so the
// next call tries again.
const pdf_lean_byte *pdf_plain_byte_glyphs(PDF *p, pdf_font *font)
{
    fnt_font *ft = &font->ft;
    if (font->leanready)
        return font->leanbyte;
    pdc_encoding_vector *ev = pdc_get_encoding_vector(p->pdc, ft->enc);
    if (ev == nullptr || ft->gid2unicode == nullptr || ft->gid2code == nullptr)
        return nullptr;
    for (int b = 0; b < 256; ++b)
    {
        pdf_lean_byte *lb = &font->leanbyte[b];
        pdc_ushort u = ev->codes[b];
        pdc_ushort g = needs_full_mapping(u) ? 0 : fnt_unicode2gid(ft, u);
        // The range test must come first, as it guards the two table reads. The last test asks for
        // a round trip: if character 0x2D finds a glyph whose own value is 0xAD, the byte is left
        // to the full mapping.
        if (g != 0 && (g >= ft->numglyphs || ft->gid2code[g] == 0 || ft->gid2unicode[g] != u))
            g = 0;
        lb->glyph = g;
        lb->width = g != 0 && ft->gid2width != nullptr ? ft->gid2width[g] : 0;
        // The code written out belongs to the glyph and may differ from the input byte, for
        // instance when two bytes reach the same glyph. The font's `codemap` may then change it
        // once more.
        pdc_byte c = ft->gid2code[g];
        if (font->codemap != nullptr)
            c = font->codemap[c];
        // A code that needs escaping in a PDF literal string takes two bytes, a backslash and the
        // escape character; any other is written as it is.
        char e = pdc_literal_escape(c);
        lb->lit[0] = e != 0 ? '\\' : (char)c;
        lb->lit[1] = e;
        lb->litlen = e != 0 ? 2 : 1;
        lb->marked = 0;
        font->leanplain[b] = lb->width + PDF_LEAN_SLOW;
    }
    font->leanready = 1;
    font->leankernready = 0; // its pairs were made from the bytes' old glyphs
    return font->leanbyte;
}

// Whether client text of `len` bytes in format `e` is plain 8-bit codes of a font with an
// 8-bit encoding of its own, which the encoding vector maps to characters one to one: no
// character references, escape sequences, vertical forms or normalisation apply, and forced
// characters are looked up by the full way only.
static bool plain_bytes_apply(const pdf_font *font, const pdf_font *master,
                              const pdf_text_options *to, int e, int len)
{
    const fnt_font *ft = &font->ft;
    // Empty text is refused so that the general way can report PDF_TF_EMPTY. A separate master
    // font is refused because the table is made from one font's own encoding.
    return e == pdc_tf_bytes && font == master && master->codesize == 1 && ft->enc >= 0 &&
           len > 0 && !to->charref && !to->escapesequence && !ft->vertical &&
           master->nforcechars == 0 &&
           (to->normalize < 0 || to->normalize == PDF_NORMALIZE_NONE);
}

// Offers the byte table directly, without converting the text, when no option, feature or trace
// calls for more. Only the format and options are judged, not the single bytes, so the caller must
// still look out for entries with glyph 0. `codes` is set only together with a table.
const pdf_lean_byte *pdf_plain_text_glyphs(PDF *p, const pdf_text_options *to,
                                           const pdc_byte *text, int len, const pdc_ushort **codes)
{
    *codes = nullptr;
    pdf_font *font = pdf_get_font(p, to->font);
    pdf_font *master = pdf_text_masterfont(p, font);
    // the conversion's own trace shows the characters it looked at
    if (master->codesize != 1 || pdc_logg_is_enabled(p->pdc, 1, trc_text))
        return nullptr;
    int e = pdf_get_textstring_format(master->codesize, text, len, to->textformat, nullptr);
    if (!plain_bytes_apply(font, master, to, e, len) || pdf_text_features_apply(master, to))
        return nullptr;
    const pdf_lean_byte *glyphs = pdf_plain_byte_glyphs(p, font);
    if (glyphs != nullptr)
        *codes = pdc_get_encoding_vector(p->pdc, font->ft.enc)->codes;
    return glyphs;
}

// Plain 8-bit text in a font with an 8-bit encoding, every character with a coded glyph of
// its own: no marker, glyph check or substitution can apply, so the codes map straight to
// glyphs. False when the text needs the full mapping (the output is then rebuilt there).
static bool convert_plain_bytes(PDF *p, pdf_font *font, const pdc_byte *text, int len,
                                pdc_ushort **gtext, int *ngtext)
{
    const pdf_lean_byte *bytegid = pdf_plain_byte_glyphs(p, font);
    if (bytegid == nullptr)
        return false;
    pdf_text_state *ts = pdf_text_state_of(p);
    pdc_ustr *out = ts->ustr_scratch[0];
    pdc_ustr *actual = ts->ustr_scratch[1];
    pdc_us_rewrite(out);
    // Emptied as well, or pdf_get_actualtext_unicodes would hand out the characters of an earlier
    // text.
    pdc_us_rewrite(actual);
    // blocks of glyphs: one string write per block
    pdc_ushort glyphs[128];
    const int block = (int)(sizeof glyphs / sizeof glyphs[0]);
    for (int i = 0; i < len; i += block)
    {
        // The last block may be short: 300 bytes are written as 128, 128 and 44 glyphs.
        int n = len - i < block ? len - i : block;
        for (int j = 0; j < n; ++j)
        {
            pdc_ushort g = bytegid[text[i + j]].glyph;
            if (g == 0)
                return false;
            glyphs[j] = g;
        }
        pdc_us_write(out, glyphs, (size_t)n);
    }
    ts->cjkcode_bytes = -1;
    *gtext = const_cast<pdc_ushort *>(pdc_us_get_cptr(out));
    *ngtext = len;
    return true;
}

// The characters of plain 8-bit text, kept for an ActualText of its glyphs.
static void keep_plain_characters(PDF *p, pdf_font *font, const pdc_byte *text, int len)
{
    // Needs a text that convert_plain_bytes has accepted: that proves the encoding vector exists
    // and has left the scratch string empty, so the blocks can simply be appended.
    pdc_encoding_vector *ev = pdc_get_encoding_vector(p->pdc, font->ft.enc);
    pdc_ustr *actual = pdf_text_state_of(p)->ustr_scratch[1];
    pdc_ushort units[128];
    const int block = (int)(sizeof units / sizeof units[0]);
    for (int i = 0; i < len; i += block)
    {
        int n = len - i < block ? len - i : block;
        for (int j = 0; j < n; ++j)
            units[j] = ev->codes[text[i + j]];
        pdc_us_write(actual, units, (size_t)n);
    }
}

// Tries the ways in order: CMap codes, the direct byte table, then conversion to 16-bit units that
// are mapped as Unicode or taken as glyph ids. The return value holds flag bits, with
// PDF_TF_FAILED for a failure. The ways shown here leave *gtext in a scratch string or temporary
// buffer, so the next conversion may overwrite it.
int pdf_convert_textstring(PDF *p, const pdc_byte *text, int len, int convflags,
                           pdf_text_options *to, pdf_fitres *stats, pdc_ushort **gtext, int *ngtext,
                           int raise)
{
    static const char fn[] = "pdf_convert_textstring";
    pdc_core *pdc = p->pdc;
    *gtext = nullptr;
    *ngtext = 0;
    pdf_font *font = pdf_get_font(p, to->font);
    pdf_font *master = pdf_text_masterfont(p, font);
    fnt_font *ft = &font->ft;

    if (pdc_logg_is_enabled(pdc, 1, trc_text))
    {
        bool plain = to->textformat == pdc_tf_bytes || to->textformat == pdc_tf_utf8;
        if (plain && !pdc_logg_is_enabled(pdc, 2, trc_text))
            pdc_logg(pdc, "\t%s [%d]: \"%.*s\"\n", "text string", len, len,
                     reinterpret_cast<const char *>(text));
        else
            pdc_logg_bytes(pdc, "text string", 1, reinterpret_cast<const char *>(text), len);
        pdc_logg_cond(pdc, 2, trc_text,
                      "\t\tfont: \"%s\"\n\t\tinput encoding: \"%s\"\n\t\tinput codepage: %d\n"
                      "\t\toutput encoding: \"%s\"\n\t\tcodesize: %d\n\t\tinput textformat: %s\n"
                      "\t\tcharref: %s\n\t\tescapesequence: %s\n\t\tglyphcheck: %s\n",
                      ft->name, pdf_get_encoding_name(p, ft->enc, font), master->codepage,
                      pdf_get_encoding_name(p, ft->outenc, font), master->codesize,
                      shown(pdc_get_textformat(to->textformat)), to->charref ? "true" : "false",
                      to->escapesequence ? "true" : "false",
                      shown(pdc_get_keyword(to->glyphcheck, pdf_glyphcheck_text_keylist)));
    }
    // Code size 0 marks codes of varying length, which only the CMap can split; none of the steps
    // below apply to them.
    if (master->codesize == 0)
    {
        int flags = convert_cmap_text(p, text, len, convflags, to, stats, gtext, ngtext, raise);
        log_result(p, *gtext, *ngtext, flags);
        return flags;
    }

    int e = pdf_get_textstring_format(master->codesize, text, len, to->textformat, nullptr);
    pdc_convert_record conv;
    pdc_clear_convert_record(&conv);
    // A replacement character of -3 turns the check into an error whatever the option says. Other
    // negative values are no character and are passed on as 0.
    conv.glyphcheck = master->replacementchar == -3 ? PDF_GLYPHCHECK_ERROR : to->glyphcheck;
    conv.replacechar = master->replacementchar >= 0 ? master->replacementchar : 0;
    conv.errcount = 0;
    bool unicode_way = ft->enc != pdc_glyphid;

    // The direct way counts nothing, so it is left out when the caller wants statistics. If it
    // gives up on a byte, the code below starts again from the client text.
    if (stats == nullptr && plain_bytes_apply(font, master, to, e, len) &&
        convert_plain_bytes(p, font, text, len, gtext, ngtext))
    {
        // The features may change the string, so the pointer and length set by convert_plain_bytes
        // are read afresh after them.
        pdc_ustr *out = pdf_text_state_of(p)->ustr_scratch[0];
        int flags = pdf_text_apply_features(p, master, to, out);
        // only substituted or shaped glyphs take an ActualText of these characters
        if (to->actualtext && !(convflags & (PDF_TF_LINEBREAKS | PDF_TF_MEASURE)) &&
            ((flags & PDF_TF_ACTUALTEXT) || to->shaping))
            keep_plain_characters(p, font, text, len);
        *gtext = const_cast<pdc_ushort *>(pdc_us_get_cptr(out));
        *ngtext = (int)pdc_us_length(out);
        log_result(p, *gtext, *ngtext, flags);
        return flags;
    }

    pdc_ushort *units = nullptr;
    int nunits = 0;
    if (e == pdc_tf_utf16)
    {
        // UTF-16 units have two bytes each, so 5 bytes, say, cannot be a whole text.
        if (len % 2 != 0)
        {
            pdc_set_errmsg(pdc, 1500, nullptr, nullptr, nullptr, nullptr);
            return pdf_text_conversion_failed(p, convflags, raise, gtext, ngtext);
        }
        nunits = len / 2;
        units = static_cast<pdc_ushort *>(
            pdc_malloc_tmp(pdc, pdc_mul_size(pdc, (size_t)nunits + 1, sizeof(pdc_ushort), fn), fn,
                           nullptr, nullptr));
        // Copied without swapping, which is right for this format only: it means the byte order of
        // the machine, and marked or explicit BE and LE text goes through pdc_convert_string. The
        // test keeps memcpy from being given a null text when the length is 0.
        if (len > 0)
            memcpy(units, text, (size_t)len);
    }
    else if (e == pdc_tf_bytes && master->codesize == 2)
    {
        nunits = len;
        units = static_cast<pdc_ushort *>(
            pdc_malloc_tmp(pdc, pdc_mul_size(pdc, (size_t)nunits + 1, sizeof(pdc_ushort), fn), fn,
                           nullptr, nullptr));
        // Each byte is widened to a unit of its own, 0x41 to 0x0041; bytes are not paired here.
        for (int i = 0; i < len; ++i)
            units[i] = text[i];
    }
    else if (e == pdc_tf_bytes && unicode_way && master->ft.enc == pdc_builtin && !to->charref &&
             !to->escapesequence)
    {
        units = builtin_codes_to_utf16(p, master, text, len, &nunits);
    }
    else
    {
        pdc_encoding_vector *inev = nullptr;
        // Byte text of an 8-bit encoding is translated by that encoding's vector; in other cases
        // the converter gets none.
        if ((e == pdc_tf_bytes || e == pdc_tf_bytes2) && master->ft.enc >= 0)
            inev = pdc_get_encoding_vector(pdc, master->ft.enc);
        int flags = PDC_CONV_TMPALLOC | PDC_CONV_TEXT | PDC_CONV_NOBOM;
        // References and escapes are resolved only where the text means characters, not where it
        // holds glyph ids.
        if (unicode_way && to->charref)
            flags |= PDC_CONV_CHARREF;
        if (unicode_way && to->escapesequence)
            flags |= PDC_CONV_ESCAPESEQUENCE;
        int outfmt = pdc_tf_utf16;
        pdc_byte *outbuf = nullptr;
        int outlen = 0;
        if (pdc_convert_string(pdc, e, master->codepage, inev, &conv, text, len, &outfmt, nullptr,
                               &outbuf, &outlen, flags, pdc_false) != 0)
            return pdf_text_conversion_failed(p, convflags, raise, gtext, ngtext);
        units = reinterpret_cast<pdc_ushort *>(outbuf);
        nunits = outlen / 2;
    }

    // Reached by empty input and by input that the conversion reduced to nothing. The outputs
    // still hold the null and 0 from the start, and the glyph string is emptied so no older text
    // remains in it.
    if (nunits == 0)
    {
        pdc_free_tmp(pdc, units);
        pdc_us_rewrite(pdf_text_state_of(p)->ustr_scratch[0]);
        return PDF_TF_EMPTY;
    }
    if (stats != nullptr)
        stats->unknownchars += conv.errcount;

    int result;
    if (unicode_way)
    {
        result =
            pdf_convert_unicode_text(p, units, nunits, to, stats, gtext, ngtext, convflags, raise);
    }
    else
    {
        // the values are glyph ids already
        for (int i = 0; i < nunits; ++i)
        {
            // Valid ids run from 0 to numglyphs - 1. With 500 glyphs, a 500 left in the text would
            // later be read as the marker that announces a character.
            if (units[i] < ft->numglyphs)
                continue;
            if (to->glyphcheck == PDF_GLYPHCHECK_ERROR || master->replacementchar == -3)
            {
                pdc_set_errmsg(pdc, PDF_E_FONT_GLYPH_ID_NOT, pdc_errprintf(pdc, "%d", units[i]),
                               ft->name, nullptr, nullptr);
                return pdf_text_conversion_failed(p, convflags, raise, gtext, ngtext);
            }
            // Glyph 0 stands in unless replacement is asked for and the font has a replacement
            // character. Its lookup passes 0 for `pending`, so a miss sets no error message.
            int g = 0;
            if (to->glyphcheck == PDF_GLYPHCHECK_REPLACE && master->replacementchar >= 0)
                g = pdf_text_unicode2glyph(p, master, master->replacementchar, 0);
            units[i] = static_cast<pdc_ushort>(g);
            if (stats != nullptr)
                stats->unknownchars++;
        }
        *gtext = units;
        *ngtext = nunits;
        result = 0;
    }
    if (!(result & PDF_TF_FAILED))
        log_result(p, *gtext, *ngtext, result);
    return result;
}

// On entry *n counts the units of `gtext`, on return the UTF-16 units of the result, which can be
// more or fewer. The result lives in scratch string 2 and lasts until the next call.
const pdc_ushort *pdf_get_text_unicodes(PDF *p, pdf_font *font, const pdc_ushort *gtext, int *n)
{
    pdc_ustr *us = pdf_text_state_of(p)->ustr_scratch[2];
    pdc_us_rewrite(us);
    int count = *n;
    int nglyphs = font->ft.numglyphs;
    if (pdf_font_keeps_cmap_codes(font))
    {
        // CMap bytes: code by code through the CMap's Unicode tables
        fnt_cmap *cmap = count > 0 ? pdf_text_font_cmap(p, font) : nullptr;
        int pos = 0;
        int end = cmap != nullptr ? pdf_text_cmap_bytes_end(p, gtext, count - 1) : 0;
        while (pos < end)
        {
            int cid = pdf_text_next_cmap_cid(p, cmap, gtext, &pos, end);
            // An unreadable code ends the text here; the characters found before it are kept.
            if (cid < 0)
                break;
            int u = fnt_cmap_cid2unicode(p->pdc, cmap, cid);
            pdc_utf16 pair[2];
            int k = pdc_char32_to_char16(p->pdc, u > 0 ? u : PDC_UNICODE_REPLCHAR, pair, pdc_false);
            pdc_us_write(us, pair, (size_t)k);
        }
        // The packed codes are done, so the glyph loop below must not read them as glyph ids.
        count = 0;
    }
    for (int i = 0; i < count; ++i)
    {
        int v = gtext[i];
        int u;
        if (v < nglyphs)
        {
            u = pdf_text_glyph2unicode(p, font, v);
            if (u <= 0)
                u = PDC_UNICODE_REPLCHAR;
        }
        else if (v == nglyphs && i + 1 < count)
        {
            // The unit after the marker is the character itself. With 500 glyphs, the units 500,
            // 0x0A give the single character U+000A.
            u = gtext[++i];
        }
        else
        {
            // Any other value above the glyph range takes the next unit with it, so 501, 7 gives
            // one U+FFFD and the 7 is not read as a glyph. A marker at the very end has no partner
            // and also gives U+FFFD.
            if (i + 1 < count)
                ++i;
            u = PDC_UNICODE_REPLCHAR;
        }
        pdc_utf16 pair[2];
        int k = pdc_char32_to_char16(p->pdc, u, pair, pdc_false);
        pdc_us_write(us, pair, (size_t)k);
    }
    *n = (int)pdc_us_length(us);
    return pdc_us_get_cptr(us);
}

// Hebrew is the first right-to-left script.
static constexpr int first_rtl_char = 0x0590;

// Warns at most once for a text, at its first right-to-left character, and tells whether it did.
// Shaped text is left alone.
bool pdf_warn_unshaped_rtl(PDF *p, const pdf_text_options *to, const pdc_ushort *gtext, int n)
{
    if (to->shaping || n <= 0)
        return false;
    pdf_font *font = pdf_get_font(p, to->font);
    const int *g2u = font->ft.gid2unicode;
    if (!pdf_font_keeps_cmap_codes(font) && !is_cmap_font(font) && g2u != nullptr)
    {
        // most texts have no glyph at or above Hebrew: no Unicode text needs to be made (a
        // glyph without a value stands for U+FFFD, no right-to-left character; one at or
        // above Hebrew takes the full way)
        int nglyphs = font->ft.numglyphs, i = 0;
        // Stops at a marker as well as at a high character, since a marker may be followed by a
        // right-to-left character that has no glyph.
        while (i < n && gtext[i] < nglyphs && g2u[gtext[i]] < first_rtl_char)
            ++i;
        if (i == n)
            return false;
    }
    const pdc_ushort *u = pdf_get_text_unicodes(p, font, gtext, &n);
    for (int i = 0; i < n;)
    {
        UChar32 c;
        // U16_NEXT moves `i` itself, by two units for a surrogate pair, which is why the loop
        // header has no increment.
        U16_NEXT(u, i, n, c);
        if (pdf_warn_unshaped_rtl_char(p, c))
            return true;
    }
    return false;
}

bool pdf_warn_unshaped_rtl_char(PDF *p, int u)
{
    if (u < first_rtl_char)
        return false;
    // Only strong right-to-left letters count: U+05D0 warns, while the Arabic digit U+0660, whose
    // class is a number, does not.
    UCharDirection d = u_charDirection(u);
    if (d != U_RIGHT_TO_LEFT && d != U_RIGHT_TO_LEFT_ARABIC)
        return false;
    // clients may give such text in visual order: it is kept, but said
    pdc_warning(p->pdc, PDF_E_TEXT_UNSHAPED_RIGHT_TO_LEFT, nullptr, nullptr, nullptr, nullptr);
    return true;
}

// Gives the characters kept by the last conversion, or null with *n 0 when there are none. The
// string still belongs to the text state and changes with the next conversion.
const pdc_ushort *pdf_get_actualtext_unicodes(PDF *p, int *n)
{
    if (p->text_state == nullptr)
    {
        *n = 0;
        return nullptr;
    }
    const pdc_ustr *us = p->text_state->ustr_scratch[1];
    *n = (int)pdc_us_length(us);
    return *n > 0 ? pdc_us_get_cptr(us) : nullptr;
}
