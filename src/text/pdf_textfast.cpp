// The lean way of the show calls: plain 8-bit text in a simple font, with no option that asks
// for more than the glyphs' widths and codes and a string at the text position. One pass over
// the bytes makes their width sum and the escaped string from tables the font prepared once;
// the string then goes out with its positioning operator as the general placement writes it.
#include "text/pdf_text.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "api/pdf_lib.h"
#include "document/pdf_document.h"
#include "core/pdc_logg.h"
#include "core/pdc_print.h"
#include "font/pdf_font.h"
#include "options/pdc_encoding.h"
#include "output/pdc_output.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_textconv_priv.h"

// Longer texts take the general way: the string is built on the stack.
#define PLAIN_MAXLEN 256
// Room for a kerning amount between two strings: ")-32768("
#define PLAIN_KERNLEN 8
// Room for "dx dy Td" before the string
#define PLAIN_TDLEN (2 * (PDC_FTOA_PDF_MAXLEN + 1) + 4)
static_assert(PLAIN_TDLEN <= sizeof(pdf_text_state::tdtext));
// the width pass sums 32 entries a register, 33 in the first ones
static_assert((PLAIN_MAXLEN / 8 + 1) * (uint64_t)(PDF_LEAN_SLOW + 0xFFFFu) <= UINT32_MAX);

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
// normalisation, no features, word spacing or advances; nothing drawn with the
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
           !pdf_text_features_apply(font, to) && fabs(to->wordspacing) < 1e-6 &&
           to->xadvancelist == nullptr && to->nxadvancelist == 0 && to->nadvancelist == 0 &&
           (to->mask & drawn) == 0 && !to->underline && !to->overline && !to->strikeout && r != 1 &&
           r != 2 && r != 5 && r != 6 && fabs(to->italicangle) < 1e-6 &&
           !(font->propflags & 0x100) && !pdf_tagged_is_active(p) && p->pdfa != 3 && p->pdfa != 6 &&
           p->pdfua == 0 && !pdc_logg_is_enabled(p->pdc, 1, trc_text);
}

// Kerning amounts of byte pairs: row[left] is 0 for a byte that begins no kerned pair, else
// the row of `amount` that holds the amounts by the right byte; row 0 is all zero, so a pair
// costs one load and no test.
struct pdf_lean_kern
{
    int numkernpairs; // of the font when the table was made
    pdc_ushort row[256];
    pdc_short *amount; // (rows + 1) * 256, in the same block
};

// A lean table of `size` bytes in the font's block `block` of ownership bit `own`: that block
// resized when the font owns it, else a new one (a copy shares its master's). Raises 1000.
static void *lean_block(PDF *p, pdf_font *font, pdc_uint32 own, void *block, size_t size,
                        const char *caller)
{
    block = (font->owned & own) ? pdc_realloc(p->pdc, block, size, caller)
                                : pdc_malloc(p->pdc, size, caller);
    font->owned |= own;
    return block;
}

// The kerning table of the font's byte table, made on first use. Raises 1000.
static const pdf_lean_kern *lean_kerning(PDF *p, pdf_font *font, const pdf_lean_byte *bytes)
{
    const fnt_font *ft = &font->ft;
    pdf_lean_kern *lk = font->leankern;
    if ((font->owned & PDF_OWN_LEANKERN) && font->leankernready &&
        lk->numkernpairs == ft->numkernpairs)
        return lk;
    // the bytes sorted by glyph, so the pairs of one left glyph find their right bytes
    pdc_uint32 byglyph[256];
    int nb = 0;
    for (int b = 0; b < 256; ++b)
        if (bytes[b].glyph != 0)
            byglyph[nb++] = (pdc_uint32)bytes[b].glyph << 8 | (pdc_uint32)b;
    std::sort(byglyph, byglyph + nb);
    auto first_of = [&](pdc_uint32 glyph)
    { return std::lower_bound(byglyph, byglyph + nb, glyph << 8) - byglyph; };
    // the range of pairs with each left glyph: the pairs are sorted by left, then right glyph
    auto pairs_of = [&](pdc_ushort glyph, int *lo, int *hi)
    {
        const fnt_kernpair *kp = ft->kernpairs;
        int n = ft->numkernpairs;
        *lo =
            (int)(std::lower_bound(kp, kp + n, glyph,
                                   [](const fnt_kernpair &k, pdc_ushort g) { return k.left < g; }) -
                  kp);
        *hi = *lo;
        while (*hi < n && kp[*hi].left == glyph)
            ++*hi;
    };
    int rows = 0;
    pdc_ushort row[256];
    for (int b = 0; b < 256; ++b)
    {
        int lo, hi;
        row[b] = 0;
        if (bytes[b].glyph != 0 && ft->kernpairs != nullptr)
        {
            pairs_of(bytes[b].glyph, &lo, &hi);
            if (lo < hi)
                row[b] = (pdc_ushort)++rows;
        }
    }
    size_t size = sizeof(pdf_lean_kern) + (size_t)(rows + 1) * 256 * sizeof(pdc_short);
    lk = static_cast<pdf_lean_kern *>(lean_block(p, font, PDF_OWN_LEANKERN, lk, size,
                                                 "lean_kerning"));
    font->leankern = lk;
    lk->amount = reinterpret_cast<pdc_short *>(lk + 1);
    memcpy(lk->row, row, sizeof row);
    memset(lk->amount, 0, (size_t)(rows + 1) * 256 * sizeof(pdc_short));
    for (int b = 0; b < 256; ++b)
    {
        if (row[b] == 0)
            continue;
        int lo, hi;
        pairs_of(bytes[b].glyph, &lo, &hi);
        pdc_short *amounts = lk->amount + (size_t)row[b] * 256;
        for (int i = lo; i < hi; ++i)
        {
            const fnt_kernpair *kp = &ft->kernpairs[i];
            for (long j = first_of(kp->right); j < nb && byglyph[j] >> 8 == kp->right; ++j)
                amounts[byglyph[j] & 0xFF] = kp->value;
        }
    }
    lk->numkernpairs = ft->numkernpairs;
    font->leankernready = 1;
    return lk;
}

// The bytes newly marked by a text written the lean way: those that write their own code
// unescaped are copied from then on.
static void settle_marks(const pdf_lean_byte *bytes, pdc_uint32 *plain, const pdc_byte *fresh,
                         int n)
{
    for (int i = 0; i < n; ++i)
    {
        const pdf_lean_byte *lb = &bytes[fresh[i]];
        if (lb->litlen == 1 && (pdc_byte)lb->lit[0] == fresh[i])
            plain[fresh[i]] = lb->width;
    }
}

// A text that leaves the lean way marks nothing: its bytes lose the marks set for it.
static void unmark(pdf_lean_byte *bytes, const pdc_byte *fresh, int n)
{
    for (int i = 0; i < n; ++i)
        bytes[fresh[i]].marked = 0;
}

// One entry into a sum of the width pass. The empty asm keeps each sum in a register of its
// own: otherwise the vectoriser emulates a gather of the table, at more instructions than the
// scalar loads.
static inline void add_entry(uint32_t &sum, uint32_t entry)
{
    sum += entry;
    __asm__("" : "+r"(sum));
}

// Unkerned text: one pass sums the widths and counts the bytes that need more than a copy;
// mostly there are none, and the literal is the text itself. Else the runs between them are
// copied, each of them written from its table entry and marked when its glyph is new (in
// `fresh`; the copy table learns of them only afterwards, so the count holds). False when a
// byte takes the full mapping: its marks are taken back then.
static bool put_plain_bytes(pdf_lean_byte *bytes, const pdc_uint32 *plain, const pdc_byte *text,
                            int len, char **outp, long *sump, pdc_byte *fresh, int *ndp)
{
    // eight 32-bit sums of 32 entries at most each, which cannot overflow
    uint32_t a0 = 0, a1 = 0, a2 = 0, a3 = 0, a4 = 0, a5 = 0, a6 = 0, a7 = 0;
    int i = 0;
    for (; i + 8 <= len; i += 8)
    {
        add_entry(a0, plain[text[i]]);
        add_entry(a1, plain[text[i + 1]]);
        add_entry(a2, plain[text[i + 2]]);
        add_entry(a3, plain[text[i + 3]]);
        add_entry(a4, plain[text[i + 4]]);
        add_entry(a5, plain[text[i + 5]]);
        add_entry(a6, plain[text[i + 6]]);
        add_entry(a7, plain[text[i + 7]]);
    }
    // the last bytes without a loop
    switch (len - i)
    {
    case 7:
        add_entry(a6, plain[text[i + 6]]);
        [[fallthrough]];
    case 6:
        add_entry(a5, plain[text[i + 5]]);
        [[fallthrough]];
    case 5:
        add_entry(a4, plain[text[i + 4]]);
        [[fallthrough]];
    case 4:
        add_entry(a3, plain[text[i + 3]]);
        [[fallthrough]];
    case 3:
        add_entry(a2, plain[text[i + 2]]);
        [[fallthrough]];
    case 2:
        add_entry(a1, plain[text[i + 1]]);
        [[fallthrough]];
    case 1:
        add_entry(a0, plain[text[i]]);
        break;
    default:
        break;
    }
    uint64_t acc = (uint64_t)a0 + a1 + a2 + a3 + a4 + a5 + a6 + a7;
    *sump = (long)(acc & (PDF_LEAN_SLOW - 1));
    char *out = *outp;
    const pdc_byte *t = text;
    const pdc_byte *end = text + len;
    int nd = 0;
    for (uint64_t left = acc / PDF_LEAN_SLOW; left > 0; --left)
    {
        // a slow byte is ahead as long as one is left: the scan needs no bound
        const pdc_byte *run = t;
        while (!(plain[*t] & PDF_LEAN_SLOW))
            ++t;
        memcpy(out, run, (size_t)(t - run));
        out += t - run;
        pdf_lean_byte *lb = &bytes[*t];
        if (!lb->marked)
        {
            if (lb->glyph == 0)
            {
                unmark(bytes, fresh, nd);
                return false;
            }
            lb->marked = 1;
            fresh[nd++] = *t;
        }
        memcpy(out, lb->lit, 2);
        out += lb->litlen;
        ++t;
    }
    memcpy(out, t, (size_t)(end - t));
    *outp = out + (end - t);
    *ndp = nd;
    return true;
}

// Kerned text, in one pass over the bytes: their literal from *outp on with the kerning
// amounts, the width sum in *sump and the bytes whose glyphs are newly marked in `fresh`; after
// the first lines of a font there are none, so marking costs nothing per character. False
// when a byte takes the full mapping: its marks are taken back then.
static bool put_kerned_bytes(pdf_lean_byte *bytes, const pdf_lean_kern *kern, const pdc_byte *text,
                             int len, char **outp, long *sump, bool *kernedp, pdc_byte *fresh,
                             int *ndp)
{
    char *out = *outp;
    long sum = 0;
    int nd = 0;
    bool kerned = false;
    size_t prevrow = 0; // the amounts after the byte before, 0 for none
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
                return false;
            }
            lb->marked = 1;
            fresh[nd++] = (pdc_byte)b;
        }
        int k = kern->amount[prevrow * 256 + b];
        if (k != 0)
        {
            // a move left is a positive number of the array
            *out++ = ')';
            out = pdc_lltoa(out, -k, 0, ' ', 0, 0);
            *out++ = '(';
            sum += k;
            kerned = true;
        }
        prevrow = kern->row[b];
        sum += lb->width;
        memcpy(out, lb->lit, 2);
        out += lb->litlen;
    }
    *outp = out;
    *sump = sum;
    *kernedp = kerned;
    *ndp = nd;
    return true;
}

// Puts "dx dy Td" as the general placement writes it before `begin`, which has room for
// PLAIN_TDLEN bytes before it, so that it goes out in the same write as the string; returns
// the new beginning. Lines mostly move by the same amounts: the text is kept.
static char *prepend_td(PDF *p, char *begin, double dx, double dy)
{
    const pdc_core *pdc = p->pdc;
    pdf_text_state *ts = pdf_text_state_of(p);
    if (ts->tdlen == 0 || dx != ts->tddx || dy != ts->tddy || ts->tdform[0] != pdc->floatdigits ||
        ts->tdform[1] != pdc->relevantdigits || ts->tdform[2] != pdc->compatibility)
    {
        ts->tdlen = 0; // a raise below leaves no half-made text behind
        char *t = pdc_ftoa_pdf(p->pdc, -1, ts->tdtext, dx);
        *t++ = ' ';
        t = pdc_ftoa_pdf(p->pdc, -1, t, dy);
        memcpy(t, " Td\n", 4);
        t += 4;
        ts->tdlen = (int)(t - ts->tdtext);
        ts->tddx = dx;
        ts->tddy = dy;
        ts->tdform[0] = pdc->floatdigits;
        ts->tdform[1] = pdc->relevantdigits;
        ts->tdform[2] = pdc->compatibility;
    }
    begin -= ts->tdlen;
    memcpy(begin, ts->tdtext, (size_t)ts->tdlen);
    return begin;
}

// Writes the string begin..out (its parentheses closed) with its operator: a TJ array when
// `tj`, else the next-line operator or Tj as `due` says, and the Td before it that `due` asks,
// all in one write. `begin` has room for '[' and PLAIN_TDLEN bytes before it, `out` for
// the operator after it. Raises the output's errors.
static void put_lean_string(PDF *p, char *begin, char *out, bool tj, int due, double dx,
                            double dy)
{
    if (tj)
    {
        *--begin = '[';
        memcpy(out, "]TJ\n", 4);
        out += 4;
    }
    else if (due == PDF_MOVE_NEXTLINE)
    {
        memcpy(out, "'\n", 2);
        out += 2;
    }
    else
    {
        memcpy(out, "Tj\n", 3);
        out += 3;
    }
    if (due == PDF_MOVE_TD)
        begin = prepend_td(p, begin, dx, dy);
    pdc_write(p->out, begin, (size_t)(out - begin));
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
    // bytes of the formats that take them as they are, unless a UTF-8 mark begins them
    int tf = to->textformat;
    bool bytesformat = tf == pdc_tf_bytes || tf == pdc_tf_auto
                           ? !(len >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF)
                           : pdf_get_textstring_format(1, text, len, tf, nullptr) == pdc_tf_bytes;
    if (!bytesformat || !options_are_plain(p, to, font))
        return false;
    pdf_lean_byte *bytes = font->leanready
                               ? font->leanbyte
                               : const_cast<pdf_lean_byte *>(pdf_plain_byte_glyphs(p, font));
    if (bytes == nullptr)
        return false;
    // made before any byte is marked, so that marking cannot fail halfway
    if (font->usedglyphs == nullptr)
        pdf_mark_plain_glyphs(p, font, nullptr, 0);
    const pdf_lean_kern *kern = nullptr;
    if (to->kerning && font->ft.numkernpairs > 0)
        kern = lean_kerning(p, font, bytes);

    // room for the Td before it, then '[', the strings with the kerning amounts between them
    // and the operator: a code's two bytes are stored even when one counts, the number writer
    // needs room for 65
    char literal[PLAIN_TDLEN + PLAIN_MAXLEN * (2 + PLAIN_KERNLEN) + 80];
    pdc_byte fresh[256]; // bytes whose glyphs were not marked used yet
    int nd = 0;
    char *out = literal + PLAIN_TDLEN + 1;
    *out++ = '(';
    long sum = 0;
    bool kerned = false;
    bool plain = kern != nullptr
                     ? put_kerned_bytes(bytes, kern, text, len, &out, &sum, &kerned, fresh, &nd)
                     : put_plain_bytes(bytes, font->leanplain, text, len, &out, &sum, fresh, &nd);
    if (!plain)
        return false;
    if (nd > 0)
        settle_marks(bytes, font->leanplain, fresh, nd);
    *out++ = ')';
    double width = pdf_plain_text_width(to, sum, len);

    // the placement of the general way for a plain horizontal string
    pdf_ppt *ppt = pdf_current_ppt(p);
    pdf_tstate *ts = ppt->textstate;
    bool next = (flags & PDF_TF_NEXTLINE) != 0;
    double linefeed = next ? ppt->ydir * to->leading : 0;
    double x = next ? ts->linestartx : ts->textx;
    double y = ts->texty - linefeed;
    if (nd > 0)
        pdf_mark_plain_glyphs(p, font, fresh, nd); // cannot raise: the set exists
    pdf_begin_text_in(p, ppt);
    double dx, dy;
    int due = pdf_text_move_due(ts, x, y, linefeed, flags, kerned, &dx, &dy);
    put_lean_string(p, literal + PLAIN_TDLEN + 1, out, kerned, due, dx, dy);
    ts->textx = x + width;
    ts->texty = y;
    ts->refx = ts->textx;
    ts->refy = ts->texty;
    return true;
}

// Glyphs of a line written the lean way: at most this many, and the string stays on the stack.
#define LEAN_MAXGLYPHS 512
// Bytes copied for the adjustment after a space when it is no longer
#define LEAN_NUMCOPY 16

// Entries of the glyph table: the code the glyph writes in the low byte, and
#define LEAN_GLYPH_SPACE 0x100 // the space glyph, which takes the adjustment of a spaced line
#define LEAN_GLYPH_SLOW 0x200  // not yet known to need nothing but its code
static_assert(LEAN_GLYPH_SLOW > (LEAN_GLYPH_SPACE | 0xFF));

// Per glyph of a font, what its code in a glyph string takes: the common glyph one load, one
// test and one store. An entry learns its code once the glyph is marked used and its code is
// one that needs no escape; the rest keep the slow step. What the entries were made from is
// kept, so that a change of it is seen.
struct pdf_lean_glyphs
{
    int numglyphs;
    const pdc_byte *gid2code;
    const pdc_byte *codemap;
    const pdc_byte *used; // the used-glyph set of the font that owns the table
    pdc_ushort spacegid;
    pdc_ushort *entry; // numglyphs of them, in the same block
};

// The glyph table of `font`, kept by `owner`, the font whose used-glyph set it marks (the
// font itself or its master, whose tables it shares); made on first use and again whenever
// its sources have changed. Raises 1000.
static pdf_lean_glyphs *lean_glyph_table(PDF *p, pdf_font *owner, const pdf_font *font)
{
    const fnt_font *ft = &font->ft;
    pdf_lean_glyphs *lg = owner->leanglyphs;
    bool owned = (owner->owned & PDF_OWN_LEANGLYPHS) != 0;
    if (owned && owner->leanglyphsready && lg->numglyphs == ft->numglyphs &&
        lg->gid2code == ft->gid2code && lg->codemap == font->codemap &&
        lg->used == owner->usedglyphs && lg->spacegid == font->spacegid)
        return lg;
    owner->leanglyphsready = 0;
    size_t n = (size_t)ft->numglyphs;
    if (!owned || lg->numglyphs != ft->numglyphs)
    {
        size_t size = sizeof(pdf_lean_glyphs) + n * sizeof(pdc_ushort);
        lg = static_cast<pdf_lean_glyphs *>(lean_block(p, owner, PDF_OWN_LEANGLYPHS, lg, size,
                                                       "lean_glyph_table"));
        owner->leanglyphs = lg;
        lg->entry = reinterpret_cast<pdc_ushort *>(lg + 1);
        lg->numglyphs = ft->numglyphs;
    }
    lg->gid2code = ft->gid2code;
    lg->codemap = font->codemap;
    lg->used = owner->usedglyphs;
    lg->spacegid = font->spacegid;
    std::fill(lg->entry, lg->entry + n, (pdc_ushort)LEAN_GLYPH_SLOW);
    owner->leanglyphsready = 1;
    return lg;
}

// The slow step of glyph v: marked in `used` when it is new (counted in *fresh), its code
// written with the escape the literal needs; its entry learns the code when it needs no
// escape and is not 0, a code the font may still hand out to the glyph. Returns the end.
static char *lean_slow_glyph(pdf_lean_glyphs *lg, pdc_byte *used, size_t v, char *out,
                             int *fresh)
{
    pdc_byte bit = (pdc_byte)(1u << (v & 7));
    if (!(used[v >> 3] & bit))
    {
        used[v >> 3] = (pdc_byte)(used[v >> 3] | bit);
        ++*fresh;
    }
    pdc_byte g = lg->gid2code[v];
    pdc_byte c = lg->codemap != nullptr ? lg->codemap[g] : g;
    char e = pdc_literal_escape(c);
    if (e != 0)
    {
        out[0] = '\\';
        out[1] = e;
        return out + 2;
    }
    *out = (char)c;
    if (g != 0)
        lg->entry[v] = (pdc_ushort)(c | (v == lg->spacegid ? LEAN_GLYPH_SPACE : 0));
    return out + 1;
}

// The escaped codes of glyphs t..end-1 from `out` on, `num` (")adjustment(") after every
// space glyph when `spaced`, their glyphs marked in `used`. Returns the end, or null at the
// first entry that is no glyph (a marker or a fallback selector), with the glyphs before it
// marked; *count gets how many glyphs were new in `used`.
template <bool spaced>
static char *lean_codes(pdf_lean_glyphs *lg, pdc_byte *used, const pdc_ushort *t,
                        const pdc_ushort *end, const char *num, size_t numlen, char *out,
                        int *count, int *nspaces)
{
    const size_t numglyphs = (size_t)lg->numglyphs;
    const size_t space = lg->spacegid;
    const pdc_ushort *entry = lg->entry;
    int fresh = 0, ns = 0;
    // numbers are short: a copy of fixed size, the buffer has room for it
    auto adjust = [&]
    {
        if (numlen <= LEAN_NUMCOPY)
            memcpy(out, num, LEAN_NUMCOPY);
        else
            memcpy(out, num, numlen);
        out += numlen;
        ++ns;
    };
    const size_t n = (size_t)(end - t);
    size_t i = 0;
#pragma GCC unroll 4
    for (; i < n; ++i)
    {
        size_t v = t[i];
        if (__builtin_expect(v >= numglyphs, 0))
            break;
        unsigned e = entry[v];
        // after the first lines almost every glyph just writes its code
        *out = (char)e;
        if (__builtin_expect(e < (spaced ? LEAN_GLYPH_SPACE : LEAN_GLYPH_SLOW), 1))
        {
            ++out;
            continue;
        }
        if (spaced && e < LEAN_GLYPH_SLOW)
        {
            ++out;
            adjust();
            continue;
        }
        out = lean_slow_glyph(lg, used, v, out, &fresh);
        if (spaced && v == space)
            adjust();
    }
    *count = fresh;
    *nspaces = ns;
    return i == n ? out : nullptr;
}

// Kerned glyphs t..end-1 from `out` on: as lean_codes, with the kerning amount of each pair
// and the adjustment of `wsadjust` after a space glyph combined into one number between the
// strings, formatted and skipped as the general writer does (the pairs are those of the
// measurement, which met the same glyphs); `num` (numlen bytes, as for lean_codes) is the
// adjustment of a space glyph without kerning. *tj tells whether the general writer would make
// a TJ array: a kerned pair, or word spacing and a space glyph. Returns as lean_codes.
static char *lean_kerned_codes(PDF *p, pdf_lean_glyphs *lg, pdc_byte *used, fnt_font *ft,
                               const pdc_ushort *t, const pdc_ushort *end, double wsadjust,
                               const char *num, size_t numlen, char *out, int *count, bool *tj,
                               bool *closed)
{
    const size_t numglyphs = (size_t)lg->numglyphs;
    const size_t space = lg->spacegid;
    const pdc_ushort *entry = lg->entry;
    const bool spaced = fabs(wsadjust) >= 1e-6;
    const double ws = wsadjust != 0 ? -wsadjust : 0;
    int fresh = 0;
    bool kerned = false, spaces = false;
    auto number = [&](double a)
    {
        *out++ = ')';
        out = pdc_ftoa_pdf(p->pdc, 1, out, a);
    };
    fnt_kernrows kr = {};
    const bool rows = fnt_get_kernrows(ft, &kr);
    const size_t n = (size_t)(end - t);
    size_t prev = 0;
    size_t i = 0;
    for (; i < n; ++i)
    {
        size_t v = t[i];
        if (__builtin_expect(v >= numglyphs, 0))
            break;
        if (i > 0)
        {
            // the amounts are whole thousandths
            int k = rows && prev < kr.cols && v < kr.cols
                        ? kr.at((unsigned)prev, (unsigned)v)
                        : (int)fnt_kernvalue(ft, (pdc_ushort)prev, (pdc_ushort)v);
            if (prev == space || k != 0)
            {
                kerned = kerned || k != 0;
                if (k == 0 && numlen > 0)
                {
                    // the space's adjustment alone, formatted once
                    memcpy(out, num, numlen);
                    out += numlen;
                }
                else if (double a = (prev == space ? ws : 0) - k; fabs(a) >= 1e-6)
                {
                    number(a);
                    *out++ = '(';
                }
            }
        }
        spaces = spaces || v == space;
        unsigned e = entry[v];
        if (__builtin_expect(e < LEAN_GLYPH_SLOW, 1))
            *out++ = (char)e;
        else
            out = lean_slow_glyph(lg, used, v, out, &fresh);
        prev = v;
    }
    *count = fresh;
    *tj = kerned || (spaced && spaces);
    *closed = false;
    if (i != n)
        return nullptr;
    // the word spacing of a trailing space moves the current point after the last string
    if (n > 0 && prev == space && fabs(ws) >= 1e-6 && *tj)
    {
        number(ws);
        *closed = true;
    }
    return out;
}

bool pdf_put_lean_glyphs(PDF *p, pdf_font *font, const pdc_ushort *text, int first, int last,
                         double x, double y, double linefeed, int flags, double wsadjust,
                         bool kerning)
{
    int n = last - first + 1;
    const fnt_font *ft = &font->ft;
    int enc = ft->outenc;
    pdf_font *master = font->masterfont >= 0 ? pdf_get_font(p, font->masterfont) : font;
    if (n <= 0 || n > LEAN_MAXGLYPHS || ft->gid2code == nullptr || ft->gid2cid != nullptr ||
        enc == pdc_cid || enc == pdc_cjkcode || enc == pdc_unicode || enc == pdc_glyphid ||
        master->usedglyphs == nullptr || master->ft.numglyphs != ft->numglyphs ||
        !pdc_literal_is_plain(p->out, (size_t)(2 * n)) ||
        pdc_logg_is_enabled(p->pdc, 1, trc_text))
        return false;
    // made before anything is written
    pdf_lean_glyphs *lg = lean_glyph_table(p, master, font);
    // the adjustment after each space glyph: one number for all of them, as the general
    // writer formats it
    char num[PDC_FTOA_PDF_MAXLEN + 3 > LEAN_NUMCOPY ? PDC_FTOA_PDF_MAXLEN + 3 : LEAN_NUMCOPY];
    size_t numlen = 0;
    if (fabs(wsadjust) >= 1e-6)
    {
        num[0] = ')';
        char *e = pdc_ftoa_pdf(p->pdc, 1, num + 1, -wsadjust);
        *e++ = '(';
        numlen = (size_t)(e - num);
    }
    // the Td, '[', the escaped codes with the adjustments between them, "]TJ\n"
    char literal[PLAIN_TDLEN + 1 + LEAN_MAXGLYPHS * (2 + PDC_FTOA_PDF_MAXLEN + 2) + 8 +
                 LEAN_NUMCOPY];
    char *begin = literal + PLAIN_TDLEN + 1;
    *begin = '(';
    int count = 0, nspaces = 0;
    bool tj, closed;
    char *out;
    if (kerning)
    {
        out = lean_kerned_codes(p, lg, master->usedglyphs, &font->ft, text + first,
                                text + last + 1, wsadjust, num, numlen, begin + 1, &count, &tj,
                                &closed);
    }
    else
    {
        auto codes = numlen > 0 ? lean_codes<true> : lean_codes<false>;
        out = codes(lg, master->usedglyphs, text + first, text + last + 1, num, numlen, begin + 1,
                    &count, &nspaces);
        tj = nspaces > 0;
        // a space at the end leaves its adjustment after the last string
        closed = nspaces > 0 && text[last] == font->spacegid;
        if (out != nullptr && closed)
            --out;
    }
    // glyphs marked before a stop are marked by the general writer too
    master->numusedglyphs += count;
    if (out == nullptr)
        return false;
    if (!closed)
        *out++ = ')';
    pdf_ppt *ppt = pdf_current_ppt(p);
    pdf_tstate *ts = ppt->textstate;
    pdf_begin_text_in(p, ppt);
    double dx, dy;
    int due = pdf_text_move_due(ts, x, y, linefeed, flags, tj, &dx, &dy);
    put_lean_string(p, begin, out, tj, due, dx, dy);
    return true;
}
