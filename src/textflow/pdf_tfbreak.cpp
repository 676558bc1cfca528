// Text analysis of textflows, breakpoints: the text and breakpoint arrays, and converted units
// decomposed into text units and breakpoints (spaces, controls, character mappings, the pair
// test and the Unicode line breaking).
#include "textflow/pdf_tfanalyze_priv.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include <unicode/ubrk.h>

namespace pdf_tfan
{

void write_breakpoint_log(pdf_textflow *tf, int i, const char *label)
{
    const pdf_breakpoint *bp = &tf->bps[i];
    char words[128];
    pdc_logg(tf->p->pdc,
             "\t\t\tbreakpoint[%d] [%s]:\n\t\t\t\treason     = %d (%s)\n\t\t\t\tnumspaces  = %d\n"
             "\t\t\t\ttextcursor = %d\n\t\t\t\tattributes = %s\n",
             i, label, bp->reason, pdf_reason_words(words, sizeof words, bp->reason), bp->numspaces,
             bp->position, bp->attrs != nullptr ? "yes" : "no");
}

void grow_text(pdf_textflow *tf, size_t need)
{
    pdc_core *pdc = tf->p->pdc;
    if (need <= (size_t)tf->text_capacity)
        return;
    if (need > (size_t)PDF_TF_MAXUNITS)
        pdc_error(pdc, 1117, pdc_errprintf(pdc, "%zu", need),
                  pdc_errprintf(pdc, "%d", PDF_TF_MAXUNITS), nullptr, nullptr);
    // doubling keeps a long text linear in its size
    size_t cap = (size_t)tf->text_capacity * 2;
    if (cap < need)
        cap = need;
    if (cap > (size_t)PDF_TF_MAXUNITS)
        cap = PDF_TF_MAXUNITS;
    if (cap < 64)
        cap = 64;
    tf->text = static_cast<pdc_ushort *>(
        pdc_realloc(pdc, tf->text, cap * sizeof(pdc_ushort), "pdf_textflow text"));
    tf->text_capacity = (int)cap;
}

static void put_unit(pdf_textflow *tf, pdc_ushort u)
{
    if (tf->text_len >= tf->text_capacity)
        grow_text(tf, (size_t)tf->text_len + 1);
    tf->text[tf->text_len++] = u;
}

// n more copies of a character of units u0 (and u1 when nunits is 2) that makes no
// breakpoint. Raises 1117 when the text would exceed its limit, 1000.
static void store_copies(pdf_textflow *tf, int n, pdc_ushort u0, int nunits, pdc_ushort u1)
{
    if (n <= 0)
        return;
    grow_text(tf, (size_t)tf->text_len + (size_t)n * (size_t)nunits);
    pdc_ushort *t = tf->text + tf->text_len;
    if (nunits == 1)
    {
        std::fill_n(t, n, u0);
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            t[2 * i] = u0;
            t[2 * i + 1] = u1;
        }
    }
    tf->text_len += n * nunits;
}

// Makes room for more breakpoints. Raises 1000, 1117.
void grow_breakpoints(pdf_textflow *tf)
{
    pdc_core *pdc = tf->p->pdc;
    if (tf->bpcap >= 0x3FFFFFFF)
        pdc_error(pdc, PDF_E_TEXTFLOW_TOO_MANY_BREAKPOINTS, pdc_errprintf(pdc, "%d", tf->bpcap),
                  nullptr, nullptr, nullptr);
    // its own doubling: the new half is not cleared (every breakpoint is written when it is
    // added), which the analysis of a long text would pay for
    int cap = tf->bpcap < 256 ? 256 : tf->bpcap * 2;
    tf->bps = static_cast<pdf_breakpoint *>(pdc_realloc(
        pdc, tf->bps, (size_t)cap * sizeof(pdf_breakpoint), "pdf_textflow breakpoints"));
    tf->bpcap = cap;
}

// Class of a value with its pair test against the previous class.
static void classify(pdf_textflow *tf, frag_state *st, int u)
{
    int cls;
    frag_memo *m = st->memo;
    if (m != nullptr && u >= 0 && u < 0x10000)
    {
        int k = u & 0xFF;
        if (m->cls_u[k] != u)
        {
            m->cls_u[k] = u;
            m->cls[k] = font_class(tf, u);
        }
        cls = quote_class(tf, u, m->cls[k]);
    }
    else
        cls = pdf_get_charclass(tf, u);
    mark_break(tf, st, cls);
}

// One stored character: breakpoint before it, then its units.
static void store_char(pdf_textflow *tf, frag_state *st, int u, pdc_ushort u0, int n, pdc_ushort u1)
{
    classify(tf, st, u);
    break_before(tf, st);
    put_unit(tf, u0);
    if (n == 2)
        put_unit(tf, u1);
    if (tf->logg5)
        pdc_logg(tf->p->pdc, "\t\t\tGID:%d,U+%04X at %d\n", u0, u, tf->text_len - n);
    char_stored(st);
}

// A control character or a space: pending reasons.
void control_char(pdf_textflow *tf, frag_state *st, int u)
{
    switch (u)
    {
    case 0x0A:
    case 0x0D:
    case 0x85:
    case 0x2029:
        st->pending |= PDF_BP_NEXTPARA;
        st->prevclass = PDF_CC_BREAKMAND;
        break;
    case 0x0B:
    case 0x2028:
        st->pending |= PDF_BP_NEXTLINE;
        st->prevclass = PDF_CC_BREAKMAND;
        break;
    case 0x0C:
        st->pending |= PDF_BP_NEXTPAGE;
        st->prevclass = PDF_CC_BREAKMAND;
        break;
    case 0x09:
        st->pending |= PDF_BP_HORTAB;
        st->prevclass = PDF_CC_DEFAULT;
        break;
    case 0xAD:
        st->pending |= PDF_BP_SFTHYPHEN;
        st->prevclass = PDF_CC_DEFAULT;
        break;
    default:
        return;
    }
    int only = st->pending & ~(PDF_BP_HORTAB | PDF_BP_SFTHYPHEN | PDF_BP_BREAKOPP);
    if (only == 0 && !st->avoid)
    {
        st->pending |= PDF_BP_BREAKOPP;
        if (st->lastbreak >= 0)
        {
            pdf_breakpoint *bp = &tf->bps[st->lastbreak];
            bp->reason |= PDF_BP_BREAKOPP | (st->pending & PDF_BP_SFTHYPHEN);
            st->pending &= ~PDF_BP_SFTHYPHEN;
            if (st->spaces == 0)
                st->pending &= ~PDF_BP_BREAKOPP;
            log_breakpoint(tf, st->lastbreak, "merged breakpoint");
        }
    }
    else if ((st->pending & PDF_BP_NEXTPAGE) && tf->nbps > 0 &&
             (tf->bps[tf->nbps - 1].reason & PDF_BP_NEXTPARA) && st->spaces == 0 &&
             tf->bps[tf->nbps - 1].position == tf->text_len)
    {
        // only a paragraph break right before joins the page break: one met earlier, such
        // as the one at the start of the text, would move the page break before the text
        tf->bps[tf->nbps - 1].reason |= PDF_BP_NEXTPAGE;
        st->pending &= ~PDF_BP_NEXTPAGE;
        log_breakpoint(tf, tf->nbps - 1, "merged breakpoint");
    }
    if (st->pending != 0)
    {
        st->lastbreak =
            pdf_add_breakpoint(tf, st->pending, st->spaces, "at control character");
        st->pending = 0;
        st->spaces = 0;
    }
    st->glue = 0;
}

// Character mapping of a value: how many copies to store (0 removes it), the glyph in *g.
static int map_char(pdf_textflow *tf, pdf_font *font, frag_state *st, int *u, pdc_ushort *g)
{
    for (int i = 0; i < tf->ncharmaps; ++i)
    {
        const pdf_charmap_entry *e = &tf->charmaps[i];
        if (e->from != *u)
            continue;
        if (e->to != e->from)
        {
            pdc_ushort ng = pdf_text_unicode2glyph(tf->p, font, e->to, 0);
            if (ng == 0)
            {
                pdc_warning(tf->p->pdc, 2590, pdc_errprintf(tf->p->pdc, "%04X", e->to),
                            font->apiname != nullptr ? font->apiname : font->ft.name, nullptr,
                            nullptr);
            }
            else
            {
                *u = e->to;
                *g = ng;
            }
        }
        if (e->count < 0)
        {
            if (st->prevchar == *u)
                ++st->repeat;
            else
                st->repeat = 1;
            return st->repeat <= -e->count ? 1 : 0;
        }
        return e->count;
    }
    return 1;
}

// The Unicode value of a unit of the font (its space glyph, a marker value or a glyph).
static int unit_unicode(PDF *p, pdf_font *font, pdc_ushort g)
{
    int u = pdf_text_glyph2unicode(p, font, g);
    return u < 0 ? 0xFFFD : u;
}

// Drops the break opportunities of breakpoints firstbp.. inside the fragment (after its first
// and before its last character) that are no boundary of Unicode's line breaking, at[0..nat)
// in text order; a soft hyphen keeps its own. Does not raise.
static void drop_non_breaks(pdf_textflow *tf, const int *at, int nat, int firstbp, int from, int to)
{
    for (int k = firstbp, j = 0; k < tf->nbps; ++k)
    {
        pdf_breakpoint *bp = &tf->bps[k];
        if (!(bp->reason & PDF_BP_BREAKOPP) || (bp->reason & PDF_BP_SFTHYPHEN) ||
            bp->position <= from || bp->position >= to)
            continue;
        while (j < nat && at[j] < bp->position)
            ++j;
        if (j < nat && at[j] == bp->position)
            continue;
        bp->reason &= (pdc_byte)~PDF_BP_BREAKOPP;
        log_breakpoint(tf, k, "line-break deleted");
    }
}

// Break opportunities of Unicode's line-break rules over one fragment's characters: every
// boundary ICU reports where the analysis found none gets one, and one the analysis found
// where ICU forbids a break is dropped, in a single merge pass.
static void add_icu_breaks(pdf_textflow *tf, const pdc_ushort *chars, const int *cursor, int nchars,
                    int firstbp)
{
    pdc_core *pdc = tf->p->pdc;
    if (nchars < 2)
        return;
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator *bi = ubrk_open(UBRK_LINE, tf->cur.tf.locale[0] ? tf->cur.tf.locale : "",
                                   reinterpret_cast<const UChar *>(chars), nchars, &status);
    if (U_FAILURE(status))
    {
        if (bi != nullptr)
            ubrk_close(bi);
        return;
    }
    // soft boundaries in pos, every boundary in any
    int *pos = static_cast<int *>(
        pdc_malloc_tmp(pdc, 2 * (size_t)nchars * sizeof(int), "tf icu breaks", nullptr, nullptr));
    int *any = pos + nchars;
    int npos = 0, nany = 0;
    // under avoidbreak the text gets no opportunity of its own
    bool add = !tf->cur.tf.avoidbreak;
    for (int b = ubrk_first(bi); b != UBRK_DONE; b = ubrk_next(bi))
    {
        if (b <= 0 || b >= nchars)
            continue;
        any[nany++] = cursor[b];
        if (add && ubrk_getRuleStatus(bi) < UBRK_LINE_HARD)
            pos[npos++] = cursor[b];
    }
    ubrk_close(bi);
    drop_non_breaks(tf, any, nany, firstbp, cursor[0], tf->text_len);
    if (npos == 0)
        return;
    // merge: the fragment's breakpoints and ICU's positions are both in text order
    int oldn = tf->nbps;
    int extra = 0;
    for (int i = 0, k = firstbp; i < npos; ++i)
    {
        while (k < oldn && tf->bps[k].position < pos[i])
            ++k;
        if (!(k < oldn && tf->bps[k].position == pos[i]) && (i == 0 || pos[i] != pos[i - 1]))
            ++extra;
    }
    if (extra == 0)
    {
        for (int i = 0, k = firstbp; i < npos; ++i)
        {
            while (k < oldn && tf->bps[k].position < pos[i])
                ++k;
            if (k < oldn && tf->bps[k].position == pos[i])
                tf->bps[k].reason |= PDF_BP_BREAKOPP;
        }
        return;
    }
    size_t total = (size_t)oldn + (size_t)extra;
    pdf_breakpoint *nb = static_cast<pdf_breakpoint *>(
        pdc_malloc(pdc, total * sizeof(pdf_breakpoint), "pdf_textflow breakpoints"));
    size_t o = 0;
    int k = 0;
    for (; k < firstbp; ++k)
        nb[o++] = tf->bps[k];
    for (int i = 0; i < npos; ++i)
    {
        if (i > 0 && pos[i] == pos[i - 1])
            continue;
        while (k < oldn && tf->bps[k].position < pos[i])
            nb[o++] = tf->bps[k++];
        if (k < oldn && tf->bps[k].position == pos[i])
        {
            tf->bps[k].reason |= PDF_BP_BREAKOPP;
            continue;
        }
        nb[o].position = pos[i];
        nb[o].reason = PDF_BP_BREAKOPP;
        nb[o].numspaces = 0;
        nb[o].attrs = nullptr;
        ++o;
    }
    while (k < oldn)
        nb[o++] = tf->bps[k++];
    pdc_free(pdc, tf->bps);
    tf->bps = nb;
    tf->nbps = (int)o;
    tf->bpcap = (int)total;
    if (tf->st.lastbreak_index >= 0)
        tf->st.lastbreak_index = tf->nbps - 1;
}

// What a fragment's own font was, for the return from a fallback font.
struct base_font
{
    int font; // slot
    double fontsize;
    double textrise;
    int shaping;
};

// Switches the flow's font before the next unit: to fallback font fb, or back to the
// fragment's own font (fb null). The breakpoint of the switch takes the pending reasons and
// spaces in front of it and the font as an attribute list. Raises 1000, 1117 and the option
// errors.
static void switch_font(pdf_textflow *tf, frag_state *st, const pdf_fallbackfont *fb,
                        const base_font *base)
{
    PDF *p = tf->p;
    pdc_core *pdc = p->pdc;
    // spaces in front of the switch separate words: the next character's break goes here
    if (st->spaces > 0 && !st->glue)
        st->lastbreak = -1;
    add_breakpoint(tf, st->pending, st->spaces, fb != nullptr ? "before font selector"
                                                               : "before reset font");
    st->pending = 0;
    st->spaces = 0;
    tf->st.prevclass = st->prevclass;
    tf->st.lastbreak_index = st->lastbreak;
    int font = base->font;
    double size = base->fontsize, rise = base->textrise;
    const char *shaping = base->shaping ? " shaping" : "";
    if (fb != nullptr)
    {
        font = fb->font;
        size = (fb->flags & PDF_FB_RELFONTSIZE) ? fb->fontsize * base->fontsize : fb->fontsize;
        rise += (fb->flags & PDF_FB_RELTEXTRISE) ? fb->textrise * size : fb->textrise;
        shaping = base->shaping && pdf_get_font(p, font)->icufont == nullptr ? " noshaping" : "";
    }
    char list[128];
    snprintf(list, sizeof list, "font=%d fontsize=%.10g textrise=%.10g%s",
             pdc_get_client_handle(pdc, font), size, rise, shaping);
    pdc_logg_cond(pdc, 3, trc_textflow, "\t\t\tnew font: %d\n", pdc_get_client_handle(pdc, font));
    pdf_process_textflow_optlist(tf, list, pdf_tf_artificial);
    st->prevclass = tf->st.prevclass;
    st->lastbreak = tf->st.lastbreak_index;
    // classes may come from the font's own table
    memset(st->memo->cls_u, 0xFF, sizeof st->memo->cls_u);
}

// The class a character continues a word with, -1 for a space, a control or a class the pair
// test does not take as it stands.
static int word_class(pdf_textflow *tf, int u)
{
    if (u == 0x20 || u >= 0x10000 || pdc_is_textcontrol_char(u, 2) != 0)
        return -1;
    int cls = font_class(tf, u);
    return cls >= 0 && cls <= 11 ? cls : -1;
}

// Decomposes converted units into text units and breakpoints.
void decompose(pdf_textflow *tf, const pdc_ushort *g, int n, int *pending, int *spaces)
{
    PDF *p = tf->p;
    pdc_core *pdc = p->pdc;
    pdf_font *font = pdf_get_font(p, tf->cur.to.font);
    const int marker = font->ft.numglyphs;
    const pdf_fallbackfont *fb = nullptr;
    int nfb = pdf_get_fallback_fonts(p, font, &fb);
    frag_state st;
    begin_fragment(tf, &st);
    // a fragment between two inline lists is often a word: no allocation for its memo
    frag_memo memo_space;
    frag_memo *memo = &memo_space;
    memset(memo->glyph, 0xFF, sizeof memo->glyph);
    memset(memo->cls_u, 0xFF, sizeof memo->cls_u);
    st.memo = memo;

    // characters for the Unicode line breaking, with the text position before each
    pdc_ushort *chars = nullptr;
    int *cursor = nullptr;
    int nchars = 0;
    int firstbp = tf->nbps;
    if (tf->cur.tf.advancedlinebreak)
    {
        chars = static_cast<pdc_ushort *>(
            pdc_malloc_tmp(pdc, (size_t)n * sizeof(pdc_ushort), "tf chars", nullptr, nullptr));
        cursor = static_cast<int *>(
            pdc_malloc_tmp(pdc, (size_t)n * sizeof(int), "tf cursor", nullptr, nullptr));
    }
    // the fallback font in effect (-1: the fragment's own font)
    int curfb = -1;
    const base_font base = {tf->cur.to.font, tf->cur.to.fontsize, tf->cur.to.textrise,
                            tf->cur.to.shaping};
    for (int i = 0; i < n; ++i)
    {
        pdc_ushort unit = g[i];
        int u = 0;
        int nunits = 1;
        pdc_ushort second = 0;
        int fbk = unit > marker ? PDF_FALLBACK_INDEX(unit) : -1;
        bool fbunit = unit > marker && fbk < nfb && i + 1 < n;
        if (fbunit)
        {
            // a glyph of a fallback font is stored in that font, which the flow switches to
            if (curfb != fbk)
                switch_font(tf, &st, &fb[fbk], &base);
            curfb = fbk;
            unit = g[++i];
            u = unit_unicode(p, pdf_get_font(p, fb[fbk].font), unit);
        }
        else if (unit != marker && curfb >= 0)
        {
            switch_font(tf, &st, nullptr, &base);
            curfb = -1;
        }
        if (fbunit)
        {
            // the unit is the fallback font's glyph
        }
        else if (unit == marker && i + 1 < n)
        {
            u = g[++i];
        }
        else if (unit > marker && i + 1 < n)
        {
            // a selector without its fallback font keeps its pair
            pdc_ushort fg = g[++i];
            u = 0xFFFD;
            nunits = 2;
            second = fg;
        }
        else
        {
            int k = unit & 0xFF;
            if (memo->glyph[k] != unit)
            {
                memo->glyph[k] = unit;
                memo->glyph_u[k] = unit_unicode(p, font, unit);
                memo->wcls[k] = word_class(tf, memo->glyph_u[k]);
            }
            u = memo->glyph_u[k];
        }
        if (unit == marker && u == 0x202F)
            u = 0xA0;
        if (tf->ncharmaps > 0)
        {
            int copies = map_char(tf, font, &st, &u, &unit);
            if (copies == 0)
                continue;
            if (copies > 1 && u != 0x20 && u != 0xA0)
            {
                // each copy is checked against the text's capacity
                for (int c = 1; c < copies; ++c)
                {
                    int nb = tf->nbps;
                    store_char(tf, &st, u, unit, nunits, second);
                    if (c >= 2 && tf->nbps == nb && !tf->logg5)
                    {
                        // a copy that made no breakpoint left the state it found: the rest
                        // are the same units, added at once
                        store_copies(tf, copies - 1 - c, unit, nunits, second);
                        break;
                    }
                }
            }
            else if (copies > 1)
            {
                st.spaces += copies - 1;
            }
        }
        st.prevchar = u;
        if (chars != nullptr)
        {
            chars[nchars] = (pdc_ushort)(u > 0xFFFF ? 0xFFFD : u);
            cursor[nchars++] = tf->text_len;
        }
        if (u == 0x20 || u == 0xA0)
        {
            ++st.spaces;
            st.glue = u == 0xA0;
            continue;
        }
        if (u == 0x09 || u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x85 ||
            u == 0x2028 || u == 0x2029 || u == 0xAD)
        {
            control_char(tf, &st, u);
            continue;
        }
        if (unit == marker)
        {
            // an invisible format character keeps its marker pair
            store_char(tf, &st, u, (pdc_ushort)marker, 2, (pdc_ushort)u);
            continue;
        }
        store_char(tf, &st, u, unit, nunits, second);
        if (tf->ncharmaps > 0 || tf->logg5 || curfb >= 0)
            continue;
        // plain glyphs already looked up, while the text has room
        auto class_of = [&](int k)
        {
            pdc_ushort v = g[k];
            int slot = v & 0xFF;
            if (v >= marker || memo->glyph[slot] != v || tf->text_len >= tf->text_capacity)
                return -1;
            return memo->wcls[slot];
        };
        auto take = [&](int k)
        {
            int slot = g[k] & 0xFF;
            if (chars != nullptr)
            {
                chars[nchars] = (pdc_ushort)memo->glyph_u[slot];
                cursor[nchars++] = tf->text_len;
            }
            tf->text[tf->text_len++] = g[k];
        };
        i = continue_word(st.prevclass, st.masks, i, n, class_of, take);
    }
    if (curfb >= 0)
        switch_font(tf, &st, nullptr, &base);
    end_fragment(tf, &st);
    *pending = st.pending;
    *spaces = st.spaces;
    if (chars != nullptr)
    {
        tf->advlinebreak = 1;
        add_icu_breaks(tf, chars, cursor, nchars, firstbp);
    }
}

} // namespace pdf_tfan

using namespace pdf_tfan;

int pdf_add_breakpoint(pdf_textflow *tf, int reason, int numspaces, const char *label)
{
    if (numspaces > 255)
        pdc_warning(tf->p->pdc, PDF_E_TEXTFLOW_TEXT_CONTAINS_TOO, nullptr, nullptr, nullptr,
                    nullptr);
    tf->st.numspaces_total += numspaces;
    int last = -1;
    do
    {
        int ns = numspaces > 255 ? 255 : numspaces;
        numspaces -= ns;
        last = append_breakpoint(tf, reason, ns, label);
    } while (numspaces > 0);
    return last;
}
