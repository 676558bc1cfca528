// Text objects and text-state operators: BT and ET, the due Tf, Tr, Tc, TL, Tz and Ts, the
// code strings of converted text for Tj and the positioned strings of TJ arrays.
#include "text/pdf_text.h"

#include <math.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "core/pdc_print.h"
#include "document/pdf_document.h"
#include "font/pdf_font.h"
#include "graphics/pdf_gstate.h"
#include "options/pdc_encoding.h"
#include "output/pdc_output.h"
#include "text/pdf_textconv.h"
#include "text/pdf_textconv_priv.h"

#define TEXT_MAXLEN 32763

// apart, so that the common case pays for none of its registers
__attribute__((noinline)) static void begin_text_due(PDF *p, pdf_ppt *ppt);

void pdf_begin_text(PDF *p)
{
    pdf_begin_text_in(p, pdf_current_ppt(p));
}

void pdf_begin_text_in(PDF *p, pdf_ppt *ppt)
{
    // the next string of a text object whose state is out already: nothing is due
    pdf_tstate *ts = ppt->textstate;
    if (ppt->in_text && ts->mask == 0 && ts->ydirflag == 1 && ts->glyphinit != 0 &&
        (ts->glyphinit != -1 || pdf_get_state(p) != pdf_state_glyph))
    {
        ts->mask = 0;
        return;
    }
    begin_text_due(p, ppt);
}

// Text state operators in one write each, the bytes "%f OP\n" would print: they come
// before nearly every string.
static void put_operator(pdc_output *out, double v, const char *op)
{
    pdc_put_operands(out, &v, 1, op);
}

static void put_font_operator(PDF *p, int font, double size)
{
    char buf[32 + PDC_FTOA_PDF_MAXLEN];
    char *e = buf;
    *e++ = '/';
    *e++ = 'F';
    e = pdc_lltoa(e, font, 0, ' ', 0, 0);
    *e++ = ' ';
    e = pdc_ftoa_pdf(p->pdc, -1, e, size);
    memcpy(e, " Tf\n", 4);
    pdc_write(p->out, buf, (size_t)(e + 4 - buf));
}

// The operators due before the next string: BT and the text state that changed.
__attribute__((noinline)) static void begin_text_due(PDF *p, pdf_ppt *ppt)
{
    pdf_tstate *ts = ppt->textstate;
    const pdf_text_options *to = ts;
    pdc_output *out = p->out;
    pdc_uint32 m = to->mask;
    double y = ppt->ydir;

    if (m & PDF_TO_BIT(to_italicangle))
        pdf_end_text(p);
    if (!ppt->in_text)
    {
        ppt->in_text = 1;
        pdc_puts(out, "BT\n");
        // simulated bold writes its size, spacing and mode again in every text object
        if (to->fakeboldwidth != 0)
            m |=
                PDF_TO_BIT(to_textrendering) | PDF_TO_BIT(to_charspacing) | PDF_TO_BIT(to_fontsize);
    }
    if (pdf_get_state(p) == pdf_state_glyph && ts->glyphinit == -1)
        ts->glyphinit = 0;
    bool all = ts->glyphinit == 0;
    bool ydue = ts->ydirflag == 0;
    // the font matters only for an operator that is due
    pdf_font *font = to->font >= 0 && (m != 0 || ydue || all) ? pdf_get_font(p, to->font) : nullptr;

    if (font != nullptr && ((m & (PDF_TO_BIT(to_font) | PDF_TO_BIT(to_fontsize))) || ydue || all))
    {
        int h = font->masterfont >= 0 ? font->masterfont : to->font;
        pdc_logg_cond(p->pdc, 4, trc_text, "\t\ttext with font %d\n", h);
        put_font_operator(p, h, y * (to->fontsize - to->fakeboldwidth));
        pdf_font *hf = pdf_get_font(p, h);
        hf->usage |= PDF_FONT_USED;
        if (to->textrendering != 3)
            hf->usage |= PDF_FONT_VISIBLE;
        pdf_mark_font_used(p, h);
    }
    bool type3 = font != nullptr && font->ft.m.type == fnt_Type3;
    if (((m & PDF_TO_BIT(to_textrendering)) || all) && !type3)
    {
        int r = to->textrendering;
        if (to->fakeboldwidth != 0)
        {
            pdf_set_dasharray(p, nullptr, 0, 0);
            if (r == 0)
                r = 2;
        }
        put_operator(out, r, "Tr");
    }
    if ((m & PDF_TO_BIT(to_charspacing)) || all)
    {
        double f = font != nullptr && font->ft.vertical ? -y : y;
        put_operator(out, f * (to->charspacing + to->fakeboldwidth), "Tc");
    }
    if ((m & PDF_TO_BIT(to_leading)) || all)
        put_operator(out, y * to->leading, "TL");
    if ((m & PDF_TO_BIT(to_horizscaling)) || ydue || all)
        put_operator(out, y * 100 * to->horizscaling, "Tz");
    if ((m & PDF_TO_BIT(to_textrise)) || all)
    {
        put_operator(out, y * to->textrise, "Ts");
        if (ts->glyphinit == 0)
            ts->glyphinit = 1;
    }
    ts->ydirflag = 1;
    ts->mask = 0;
}

// ---- code strings ----------------------------------------------------------------------------

// Marks glyph g in the master font's used-glyph set, which subsetting and the width writer
// read; the set starts with glyph 0.
static void mark_glyph_used(PDF *p, pdf_font *master, int g)
{
    int n = master->ft.numglyphs;
    if (g < 0 || g >= n)
        return;
    if (master->usedglyphs == nullptr)
    {
        master->usedglyphs =
            static_cast<pdc_byte *>(pdc_calloc(p->pdc, (size_t)n / 8 + 1, "mark_glyph_used"));
        master->owned |= PDF_OWN_USEDGLYPHS;
        master->usedglyphs[0] = 1;
        master->numusedglyphs = 1;
    }
    pdc_byte bit = (pdc_byte)(1u << (g % 8));
    if (!(master->usedglyphs[g / 8] & bit))
    {
        master->usedglyphs[g / 8] |= bit;
        master->numusedglyphs++;
    }
}

// The output encoding that decides how glyphs become codes: a CMap font writes Unicode
// codes when its CMap is a Unicode one, else the client's CMap bytes.
static int code_encoding(const pdf_font *font)
{
    int enc = font->ft.outenc;
    if (enc == pdc_cid)
        return font->unicodefont ? pdc_unicode : pdc_cjkcode;
    return enc;
}

static void trace_bytes(PDF *p, const pdc_byte *b, size_t n)
{
    pdc_core *pdc = p->pdc;
    if (!pdc_logg_is_enabled(pdc, 5, trc_text))
        return;
    pdc_logg(pdc, "\t\tput code text: ");
    for (size_t i = 0; i < n; ++i)
    {
        if (i % 10 == 0)
            pdc_logg(pdc, "\n\t\t[%03d] ", (int)i);
        pdc_logg(pdc, "%4d ", b[i]);
    }
    pdc_logg(pdc, "\n");
}

// The glyph that entry *i writes (the font's space glyph after the last entry), or -1 for
// entries that write nothing: markers of control characters, fallback selectors and pairs
// cut off by the end of the range. A marker moves *i to its character.
static int entry_glyph(const pdf_font *font, const pdc_ushort *text, int *i, int last)
{
    int v = *i > last ? font->spacegid : text[*i];
    if (v < font->ft.numglyphs)
        return v;
    pdc_ushort value = (pdc_ushort)v;
    if (*i >= last || pdf_check_marker_code(font, text, i, &value))
        return -1;
    return value < font->ft.numglyphs ? value : -1;
}

// The one-byte codes (from gid2code) of entries first to end of a simple font (the space glyph for end past
// last) into buf from *n on, marking their glyphs in the master's used set: returns how many
// glyphs were new there.
template <bool mapped>
static int simple_codes(const pdf_font *font, pdf_font *master, const pdc_ushort *text, int first,
                        int last, int end, pdc_byte *buf, size_t *n)
{
    const unsigned numglyphs = (unsigned)font->ft.numglyphs;
    const pdc_byte *gid2code = font->ft.gid2code;
    const pdc_byte *codemap = font->codemap;
    pdc_byte *used = master->usedglyphs;
    pdc_byte *out = buf + *n;
    int count = 0;
    auto put = [&](unsigned v)
    {
        pdc_byte bit = (pdc_byte)(1u << (v & 7));
        pdc_byte had = used[v >> 3];
        count += !(had & bit);
        used[v >> 3] = (pdc_byte)(had | bit);
        unsigned c = gid2code[v];
        *out++ = mapped ? codemap[c] : (pdc_byte)c;
    };
    for (int i = first; i <= last; ++i)
    {
        unsigned v = text[i];
        if (v >= numglyphs)
        {
            // the index is lent through a copy, so that the loop keeps it in a register
            int j = i;
            int g = entry_glyph(font, text, &j, last);
            i = j;
            if (g < 0)
                continue;
            v = (unsigned)g;
        }
        put(v);
    }
    if (end > last && font->spacegid < numglyphs)
        put(font->spacegid);
    *n = (size_t)(out - buf);
    return count;
}

void pdf_mark_plain_glyphs(PDF *p, pdf_font *font, const pdc_byte *bytes, int n)
{
    if (font->usedglyphs == nullptr)
        mark_glyph_used(p, font, 0); // makes the set
    pdc_byte *used = font->usedglyphs;
    int count = 0;
    for (int i = 0; i < n; ++i)
    {
        unsigned g = font->leanbyte[bytes[i]].glyph;
        pdc_byte bit = (pdc_byte)(1u << (g & 7));
        pdc_byte had = used[g >> 3];
        if (!(had & bit))
        {
            used[g >> 3] = (pdc_byte)(had | bit);
            ++count;
        }
    }
    font->numusedglyphs += count;
}

void pdf_put_codetext(PDF *p, pdf_font *font, const pdc_ushort *text, int first, int last,
                      int space)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    if (first > last)
    {
        pdc_put_pdfstring(out, "", 0);
        return;
    }
    int enc = code_encoding(font);
    if (enc == pdc_cjkcode)
    {
        // two bytes per value; a final zero low byte that the conversion padded is not text
        size_t nbytes = 2 * (size_t)(last + 1 - first);
        int cjkbytes = pdf_text_state_of(p)->cjkcode_bytes;
        if (cjkbytes >= 0 && 2 * (long)(last + 1) > cjkbytes && nbytes > 0)
            nbytes--;
        pdc_byte *bytes = static_cast<pdc_byte *>(
            pdc_malloc_tmp(pdc, nbytes, "pdf_put_codetext", nullptr, nullptr));
        for (int i = first; i <= last; ++i)
        {
            bytes[2 * (i - first)] = (pdc_byte)(text[i] >> 8);
            bytes[2 * (i - first) + 1] = (pdc_byte)(text[i] & 0xFF);
        }
        if (nbytes > TEXT_MAXLEN)
            pdc_error(pdc, PDF_E_TEXT_TEXT_BYTES_TOO, pdc_errprintf(pdc, "%zu", nbytes), "32763",
                      nullptr, nullptr);
        pdc_put_pdfstring(out, reinterpret_cast<const char *>(bytes), nbytes);
        pdc_free_tmp(pdc, bytes);
        return;
    }
    int end = space == last ? last + 1 : last;
    bool wide = enc == pdc_unicode || enc == pdc_glyphid;
    // at most two UTF-16 units (wide) or one byte per entry; short strings stay on the stack
    size_t cap = (size_t)(end - first + 1) * 4;
    pdc_byte stackbuf[512];
    pdc_byte *buf = cap <= sizeof stackbuf ? stackbuf
                                           : static_cast<pdc_byte *>(pdc_malloc_tmp(
                                                 pdc, cap, "pdf_put_codetext", nullptr, nullptr));
    size_t n = 0;
    int numglyphs = font->ft.numglyphs;
    pdf_font *master = font->masterfont >= 0 ? pdf_get_font(p, font->masterfont) : font;
    const pdc_ushort *gid2cid = font->ft.gid2cid;
    const pdc_byte *gid2code = font->ft.gid2code;
    const pdc_byte *codemap = font->codemap;
    if (!wide && gid2cid == nullptr && gid2code != nullptr && master->usedglyphs != nullptr &&
        master->ft.numglyphs == numglyphs)
    {
        // the common case of simple fonts: one byte per glyph from the code tables
        int count = codemap != nullptr
                        ? simple_codes<true>(font, master, text, first, last, end, buf, &n)
                        : simple_codes<false>(font, master, text, first, last, end, buf, &n);
        master->numusedglyphs += count;
        end = first - 1; // done
    }
    for (int i = first; i <= end; ++i)
    {
        int v = entry_glyph(font, text, &i, last);
        if (v < 0)
            continue;
        mark_glyph_used(p, master, v);
        int g = gid2cid != nullptr ? gid2cid[v] : v;
        if (enc == pdc_unicode)
        {
            int u = pdf_text_glyph2unicode(p, font, g);
            if (u < 0)
            {
                // the width was counted: the glyph is written by its CID rather than dropped
                pdc_warning(pdc, PDF_E_TEXT_CID_NO_CODE, pdc_errprintf(pdc, "%d", g), font->ft.name,
                            nullptr, nullptr);
                u = g;
            }
            if (u > 0xFFFF)
            {
                int s = u - 0x10000;
                int hi = 0xD800 + (s >> 10), lo = 0xDC00 + (s & 0x3FF);
                buf[n++] = (pdc_byte)(hi >> 8);
                buf[n++] = (pdc_byte)hi;
                buf[n++] = (pdc_byte)(lo >> 8);
                buf[n++] = (pdc_byte)lo;
            }
            else
            {
                buf[n++] = (pdc_byte)(u >> 8);
                buf[n++] = (pdc_byte)u;
            }
        }
        else if (enc == pdc_glyphid)
        {
            buf[n++] = (pdc_byte)(g >> 8);
            buf[n++] = (pdc_byte)g;
        }
        else
        {
            int c = gid2code != nullptr ? gid2code[g] : g & 0xFF;
            if (codemap != nullptr)
                c = codemap[c];
            buf[n++] = (pdc_byte)c;
        }
    }
    if (!wide)
        trace_bytes(p, buf, n);
    if (n > TEXT_MAXLEN)
        pdc_error(pdc, PDF_E_TEXT_TEXT_BYTES_TOO, pdc_errprintf(pdc, "%zu", n), "32763", nullptr,
                  nullptr);
    // length 0 would mean a C text to the string writer: entries without glyphs leave none
    if (n == 0)
        pdc_put_pdfstring(out, "", 0);
    else
        pdc_put_pdfstring(out, reinterpret_cast<const char *>(buf), n);
    if (buf != stackbuf)
        pdc_free_tmp(pdc, buf);
}

void pdf_put_positioned_codetext(PDF *p, const pdc_ushort *text, int first, int last, int space,
                                 int skipfirst, const pdf_text_options *to, int kernstart,
                                 double wsadjust)
{
    pdf_font *font = pdf_get_font(p, to->font);
    int spacegid = font->spacegid;
    int start = first;
    bool skip = skipfirst != 0;
    if (first > last)
        return;
    // the advance list belongs to glyphs, not to entries: markers and selectors have none
    int glyphs = 0;
    int prevglyph = -1; // advance index of the entry before i, -1 for none
    int j = first;
    // kerning pairs glyphs as the measurement does: across the entries that are none
    int kernleft = entry_glyph(font, text, &j, last);
    if (kernleft >= 0)
        prevglyph = glyphs++;
    for (int i = j + 1; i <= last; i = j + 1)
    {
        pdc_ushort prev = text[i - 1];
        // a marker and its character stay together
        j = i;
        int cur = entry_glyph(font, text, &j, last);
        double a = wsadjust != 0 && prev == spacegid ? -wsadjust : 0;
        if (i >= kernstart && kernleft >= 0 && cur >= 0)
        {
            int k = (int)fnt_get_kernvalue(&font->ft, (pdc_ushort)kernleft, (pdc_ushort)cur);
            a = font->ft.vertical ? a + k : a - k;
        }
        if (prevglyph >= 0 && prevglyph < to->nxadvancelist)
            a -= to->xadvancelist[prevglyph];
        if (fabs(a) >= 1e-6)
        {
            if (!skip)
                pdf_put_codetext(p, font, text, start, i - 1, space);
            pdc_put_number(p->out, a, 1);
            start = i;
            skip = false;
        }
        prevglyph = cur >= 0 ? glyphs++ : -1;
        if (cur >= 0)
            kernleft = cur;
    }
    if (!skip)
        pdf_put_codetext(p, font, text, start, last, space);
    // the measured width counts the word spacing of a trailing space and the last advance:
    // the current point must move by them too, or a string that follows lands short
    bool advance = prevglyph >= 0 && prevglyph < to->nxadvancelist;
    double a = advance ? -to->xadvancelist[prevglyph] : 0;
    if (wsadjust != 0 && text[last] == spacegid)
        a -= wsadjust;
    if (advance || fabs(a) >= 1e-6)
        pdc_put_number(p->out, a, 1);
}

int pdf_get_first_kerned_glyph(PDF *p, const pdc_ushort *text, int first, int last,
                               const pdf_text_options *to)
{
    pdf_font *font = pdf_get_font(p, to->font);
    if (font->ft.numkernpairs == 0 || first > last)
        return 0;
    // the pairs of pdf_put_positioned_codetext: glyphs, across the entries that are none
    int j = first;
    int left = entry_glyph(font, text, &j, last);
    for (int i = j + 1; i <= last; i = j + 1)
    {
        j = i;
        int g = entry_glyph(font, text, &j, last);
        if (g < 0)
            continue;
        if (left >= 0 &&
            fabs(fnt_get_kernvalue(&font->ft, (pdc_ushort)left, (pdc_ushort)g)) >= 1e-6)
            return i;
        left = g;
    }
    return 0;
}

int pdf_textstring_needs_positioning(PDF *p, const pdc_ushort *text, int first, int last,
                                     const pdf_text_options *to, double wsadjust)
{
    const pdf_font *font = pdf_get_font(p, to->font);
    int glyph = 0;
    for (int i = first; i <= last; ++i)
    {
        if (wsadjust != 0 && text[i] == font->spacegid)
            return 1;
        int j = i;
        if (entry_glyph(font, text, &j, last) >= 0)
        {
            if (glyph < to->nxadvancelist && to->xadvancelist[glyph] != 0 && i < last)
                return 1;
            glyph++;
        }
        i = j;
    }
    return 0;
}

void pdf_check_textstring_unicode(PDF *p, pdf_font *font, const pdc_ushort *text, int first,
                                  int last)
{
    pdc_core *pdc = p->pdc;
    int enc = code_encoding(font);
    for (int i = first; i <= last; ++i)
    {
        int v = text[i];
        int u;
        if (enc == pdc_cjkcode)
        {
            u = pdf_text_glyph2unicode(p, font, v);
        }
        else
        {
            if (v >= font->ft.numglyphs)
            {
                pdc_ushort value = (pdc_ushort)v;
                if (i >= last || pdf_check_marker_code(font, text, &i, &value))
                    continue;
                v = value;
            }
            u = pdf_text_glyph2unicode(p, font, v);
        }
        if (u < 0 || pdf_is_unusable_unicode(p, u))
            pdc_error(pdc, PDF_E_PDFA_TEXT_STRING_PUA,
                      pdc_errprintf(pdc, "U+%04X", u < 0 ? 0xFFFD : u), nullptr, nullptr, nullptr);
    }
}
