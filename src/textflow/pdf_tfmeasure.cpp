// Fitting a textflow, measuring: the options of an attribute list scaled for the fit, segment
// widths (plain sums kept per breakpoint), tab stops, and the decision where a line ends.
#include "textflow/pdf_tffit_priv.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/pdc_logg.h"
#include "font/pdf_font.h"
#include "text/pdf_textline.h"

namespace pdf_tffit
{

static double font_metric(int v, double size)
{
    return v * size / 1000.0;
}

constexpr uint64_t tf_spacemark = (uint64_t)1 << 40;
// Segments up to this length keep their sums: 16-bit widths sum below 2^32 and the space mark.
constexpr int tf_keptlen = 0x10000;

void free_plainfont(PDF *p, pdf_tf_plainfont *pf)
{
    pdc_free(p->pdc, pf->wtab);
    pdc_free(p->pdc, pf->ftext);
    pf->wtab = nullptr;
    pf->ftext = nullptr;
}

// The fit state's entry for the plain font of e, made when the text is long enough for its
// tables to pay: it gives e the entry, the key of the segment sums kept for the font and its
// width table (the fitted text's is made when a fit first collects text in the font).
// An entry made while the font was not in use yet serves only the call that made it (the
// font could be closed and its handle given to another one); a used font is never closed.
// Raises 1000.
static void plain_font(tf_ctx *c, tf_opts *e, pdf_font *font)
{
    PDF *p = c->p;
    pdf_textflow *tf = c->tf;
    pdf_tf_fitstate *fs = &tf->fs_fit;
    unsigned n = e->nglyphs;
    if (n == 0 || (size_t)tf->text_len < 4 * (size_t)n)
        return;
    pdf_tf_plainfont *pf = nullptr, *spare = nullptr;
    for (pdf_tf_plainfont &f : fs->plainfonts)
    {
        if (f.wtab != nullptr && f.font == e->to.font && f.kerned == (e->kern != nullptr))
            pf = &f;
        else if (f.wtab == nullptr && spare == nullptr)
            spare = &f;
    }
    if (pf != nullptr && !pf->stable && pf->call != fs->calls)
    {
        free_plainfont(p, pf);
        spare = pf;
        pf = nullptr;
    }
    if (pf == nullptr)
    {
        // each entry takes a key of its own, so that no sum of a font closed since is read;
        // when they are used up, sums are no longer kept
        if (spare == nullptr || fs->lastkey == 0xFFFF)
            return;
        pdc_core *pdc = p->pdc;
        if (fs->segsums == nullptr)
            fs->segsums = static_cast<pdf_tf_segsum *>(pdc_calloc(
                pdc, pdc_mul_size(pdc, (size_t)tf->nbps, sizeof(pdf_tf_segsum), "textflow"),
                "pdf_textflow sums"));
        pf = spare;
        free_plainfont(p, pf);
        uint64_t *wt = static_cast<uint64_t *>(pdc_malloc(
            pdc, pdc_mul_size(pdc, n, sizeof(uint64_t), "textflow"), "pdf_textflow widths"));
        for (unsigned g = 0; g < n; ++g)
            wt[g] = e->widths[g] + (g == e->spacegid ? tf_spacemark : 0);
        pf->font = e->to.font;
        pf->kerned = e->kern != nullptr;
        pf->stable = pdf_font_is_used(p, font);
        pf->call = fs->calls;
        pf->key = ++fs->lastkey;
        pf->wtab = wt;
    }
    e->plain = pf;
    e->segkey = pf->key;
    e->wtab = pf->wtab;
}

tf_opts *find_opts(tf_ctx *c, int attr)
{
    for (tf_opts &e : c->cache)
        if (e.o != nullptr && e.attr == attr && e.scale == c->scale)
            return c->lastopts = &e;
    tf_opts *e = &c->cache[c->cachenext];
    c->cachenext = (c->cachenext + 1) % tf_cachesize;
    PDF *p = c->p;
    const pdf_tf_pair *pair = pair_of(c->tf, attr);
    e->attr = attr;
    e->scale = c->scale;
    e->to = pair->to;
    e->o = &pair->tf;
    e->to.mask = ~PDF_TO_BIT(to_gstate);
    if (e->to.font < 0 || e->to.fontsize == PDF_FONTSIZE_UNSET)
    {
        if (e->to.font < 0)
            pdf_textflow_font_missing(p);
        else
            pdc_error(p->pdc, 2237, nullptr, nullptr, nullptr, nullptr);
        return e;
    }
    pdf_calculate_text_options(p, &e->to, 1, c->scale, c->minsize, 0, 0);
    e->to.mask = ~PDF_TO_BIT(to_gstate);
    pdf_font *font = pdf_get_font(p, e->to.font);
    const pdf_textflow_options *o = e->o;
    double size = e->to.fontsize;
    e->spacecode = pdf_text_unicode2glyph(p, font, 0x20, 0);
    e->hyphencode =
        o->hyphenchar != 0 ? pdf_textflow_char_code(p, font, &e->to, o->hyphenchar) : 0;
    e->tabaligncode = pdf_textflow_char_code(p, font, &e->to, o->tabalignchar);
    e->spacewidth = e->spacecode != 0 ? pdf_get_char_width(p, e->spacecode, &e->to) : 0;
    e->hyphenwidth = e->hyphencode != 0 ? pdf_get_char_width(p, e->hyphencode, &e->to) : 0;
    e->minspace = (o->percentmask & (1u << 7)) ? o->minspacing * e->spacewidth : o->minspacing;
    e->maxspace = (o->percentmask & (1u << 8)) ? o->maxspacing * e->spacewidth : o->maxspacing;
    e->spreadlimit = (o->percentmask & (1u << 19)) ? o->spreadlimit * size : o->spreadlimit;
    e->leading = (o->percentmask & (1u << 16)) ? o->leading * size : o->leading * c->scale;
    e->ascender = font_metric(font->ft.m.ascender, size);
    e->descender = fabs(font_metric(font->ft.m.descender, size));
    e->capheight = font_metric(font->ft.m.capHeight, size);
    e->xheight = font_metric(font->ft.m.xHeight, size);
    // the text trace asks for every measurement: it goes the general way then
    e->widths = nullptr;
    e->kern = nullptr;
    if (fabs(e->to.wordspacing) <= 1e-6 && !pdc_logg_is_enabled(p->pdc, 1, trc_text))
    {
        e->widths = pdf_plain_width_table(p, &e->to);
        if (e->widths == nullptr && (e->widths = pdf_kerned_width_table(p, &e->to)) != nullptr)
            e->kern = &font->ft;
    }
    e->nglyphs = (unsigned)font->ft.numglyphs;
    e->spacegid = font->spacegid;
    e->plain = nullptr;
    e->segkey = 0;
    e->wtab = nullptr;
    if (e->widths != nullptr && c->tf->shaped == nullptr)
        plain_font(c, e, font);
    c->lastopts = e;
    return e;
}
// The table widths of text[first..end) summed into *sum, for a font with a width table, with
// the kerning of each pair where oc asks it; false when an entry lies beyond the font's glyphs.
static bool plain_sum(const tf_opts *oc, const pdc_ushort *text, int first, int end, long *sum)
{
    long s = 0;
    for (int i = first; i < end; ++i)
    {
        if (text[i] >= oc->nglyphs)
            return false;
        s += oc->widths[text[i]];
    }
    if (oc->kern != nullptr)
        s += pdf_tf_kerning(oc, text + first, end - first, false);
    *sum = s;
    return true;
}

// The plain sum of text[first..end) into *sum and, with its space glyphs, into *sg for the key
// of oc, from the width and space table of oc (and the kerning of the pairs within it where oc
// takes it: a sum below 0 is not kept); false when a glyph lies beyond the font's glyphs.
// Fewer than tf_keptlen glyphs: plain sums and counts fit the kept fields.
static inline bool keep_sum(const tf_opts *oc, const pdc_ushort *text, int first, int end,
                     pdf_tf_segsum *sg, long *sum)
{
    // widths below the space mark, space glyphs above it
    const uint64_t *wt = oc->wtab;
    const unsigned nglyphs = oc->nglyphs;
    uint64_t acc = 0;
    for (const pdc_ushort *t = text + first, *te = text + end; t < te; ++t)
    {
        unsigned g = *t;
        if (g >= nglyphs)
            return false;
        acc += wt[g];
    }
    uint64_t ws = acc & (tf_spacemark - 1);
    *sum = (long)ws;
    if (oc->kern != nullptr)
    {
        *sum += pdf_tf_kerning(oc, text + first, end - first, false);
        if (*sum < 0 || *sum > (long)UINT32_MAX)
        {
            *sg = {0, 0, 0};
            return true;
        }
        ws = (uint64_t)*sum;
    }
    *sg = {(pdc_uint32)ws, oc->segkey, (pdc_ushort)(acc >> 40)};
    return true;
}

// The plain sum of text[first..end), the segment before breakpoint k, into *sum: kept in
// segs[k] for the font of oc, where segs is the fit state's (null: none kept). False when a
// glyph lies beyond the font's glyphs.
static inline bool kept_sum(pdf_tf_segsum *segs, const tf_opts *oc, const pdc_ushort *text, int k,
                     int first, int end, long *sum)
{
    if (segs == nullptr || end - first >= tf_keptlen)
        return plain_sum(oc, text, first, end, sum);
    pdf_tf_segsum *s = &segs[k];
    if (s->key == oc->segkey)
    {
        *sum = s->sum;
        return true;
    }
    return keep_sum(oc, text, first, end, s, sum);
}

// pdf_get_kerning_width of the glyphs a, b in the options of oc, from the font at hand where
// oc has it.
static inline double join_kerning(tf_ctx *c, const tf_opts *oc, pdc_ushort a, pdc_ushort b)
{
    if (oc->kern != nullptr)
        return fnt_kernvalue(oc->kern, a, b) * oc->to.horizscaling * oc->to.fontsize / 1000.0;
    return pdf_get_kerning_width(c->p, a, b, &oc->to);
}

// The width of text[first..end) in the options of oc, as pdf_calculate_textwidth measures it.
static double seg_width(tf_ctx *c, tf_opts *oc, int first, int end)
{
    if (end <= first)
        return 0;
    const pdf_textflow *tf = c->tf;
    long sum;
    // plain glyphs: their widths summed here, at no call per word
    if (oc->widths != nullptr && tf->shaped == nullptr && plain_sum(oc, tf->text, first, end, &sum))
        return pdf_plain_spaced_width(&oc->to, sum, end - first, 0);
    pdf_text_options shaped, *to = &oc->to;
    if (tf->shaped != nullptr)
    {
        shaped = oc->to;
        pdf_textflow_shaped_range(tf, first, end, &shaped);
        to = &shaped;
    }
    return pdf_calculate_textwidth(c->p, tf->text, first, end - 1, 0, to, nullptr);
}

// seg_width of the segment before breakpoint k, from its kept sum where the segment is whole
// and its font keeps sums.
static double segment_width(tf_ctx *c, tf_opts *oc, int k, int first, int end)
{
    const pdf_textflow *tf = c->tf;
    long sum;
    if (oc->segkey != 0 && end > first && first == tf->bps[k - 1].position &&
        kept_sum(tf->fs_fit.segsums, oc, tf->text, k, first, end, &sum))
        return pdf_plain_spaced_width(&oc->to, sum, end - first, 0);
    return seg_width(c, oc, first, end);
}
// Segments longer than this are measured piece by piece where only the width a line can take
// matters (a long word split line after line), pieces of this length.
constexpr int tf_reachlen = 512;

// The width of the segment text[first..end) before breakpoint k as segment_width measures it,
// or, once pieces of it reach beyond `room`, the width of the prefix measured so far, which
// then exceeds room (*capped set). Raises as the width measuring.
static double reach_width(tf_ctx *c, tf_opts *oc, int k, int first, int end, double room,
                          int *capped)
{
    double w = 0;
    for (int i = first; i < end;)
    {
        int j = end - i > tf_reachlen ? i + tf_reachlen : end;
        w += seg_width(c, oc, i, j);
        i = j;
        if (w > room && i < end)
        {
            *capped = 1;
            return seg_width(c, oc, first, i);
        }
    }
    return segment_width(c, oc, k, first, end);
}

// How wide a line of length L may get before no decision of its end depends on its width
// any more: beyond the room of squeezed spaces (the sums of the line so far) and of
// shrinking by the adjust method, with a margin of the line's length; 0 where an adjust
// method may keep the whole width (the line must be measured in full). Does not raise.
static double line_reach(const tf_opts *oc, double L, double spacesum, double minsum,
                         double tabx)
{
    const pdf_textflow_options *o = oc->o;
    int method = o->adjustmethod;
    if ((method != 3 && method != 5) || oc->to.charspacing < 0 || L <= 0)
        return 0;
    double thr = L + (spacesum > minsum ? spacesum - minsum : 0);
    if (method == 5)
    {
        if (o->shrinklimit <= 1e-6)
            return 0;
        double shrunk = tabx + (L - tabx) / o->shrinklimit;
        thr = shrunk > thr ? shrunk : thr;
    }
    return thr + L + oc->hyphenwidth + 1;
}

// A typewriter tab of size 0 has no stop: the text stays where it is.
double tab_position(const tf_ctx *c, const tf_opts *oc, int i, double x)
{
    const pdf_textflow_options *o = oc->o;
    double s = box_value(c, o, o->hortabsize, 9);
    switch (o->hortabmethod)
    {
    case 0:
        return x + s;
    case 1:
        if (s <= 0)
            return x;
        return (trunc((x + 0.001) / s) + 1) * s;
    case 2: {
        double pos;
        if (i < o->rulercount)
            pos = (o->rulerpercent & (1 << i)) ? o->ruler[i] * c->fbw : o->ruler[i];
        else
            pos = (i + 1) * s;
        return pos < x ? x : pos;
    }
    default:
        return x;
    }
}
// Searches the decimal character in a segment; the width before it, -1 when absent.
double decimal_offset(tf_ctx *c, tf_opts *oc, int first, int end)
{
    for (int i = first; i < end; ++i)
        if (c->tf->text[i] == oc->tabaligncode && oc->tabaligncode != 0)
            return seg_width(c, oc, first, i);
    return -1;
}

struct tf_cand
{
    int k;
    double width;    // without trailing spaces, with hyphen
    double spacesum; // space widths before it (after the last tab)
    double maxsum, minsum;
    int chars;       // glyphs and spaces after the last tab
    double hyphen;
    double spacing;
    int reason;
    int attr;
};

// Notes the segment of breakpoint k, from text position first, that begins at x of the line
// in the options of attribute list attr: a run of the word the line may have to split.
// Raises 1000.
static void note_wseg(tf_ctx *c, int k, int first, double x, int attr)
{
    pdc_grow(c->p->pdc, &c->wsegs, &c->wsegcap, (size_t)c->nwsegs + 1, "pdf_textflow", true);
    c->wsegs[c->nwsegs++] = {k, first, attr, x};
}

// The plain breakpoints of a line from breakpoint k on: words of glyphs from the width table
// and their spaces, that end in nothing but a break opportunity and still fit, outside tab
// regions, without kerning. The same sums and candidates as the general loop of measure_line
// make, without its other decisions. Returns the first breakpoint it leaves to that loop.
static int plain_words(tf_ctx *c, const pdf_tf_fitpos *start, double L, const tf_opts *oc, int k,
                double *x, double *spacesum, double *maxsum, double *minsum, int *chars,
                double *spacing, int fixed, int *visible, int *prevg, tf_cand *last, int attr)
{
    const pdf_textflow *tf = c->tf;
    const pdc_ushort *text = tf->text;
    const pdf_breakpoint *bps = tf->bps;
    const int kend = tf->nbps - 1, mark = tf->fs_fit.markbreak, kfirst = start->bp + 1;
    const double sw = oc->spacewidth, maxsp = oc->maxspace, minsp = oc->minspace;
    const double limit = L + TF_EPS;
    pdf_tf_segsum *segs = oc->segkey != 0 ? tf->fs_fit.segsums : nullptr;
    // pdf_plain_spaced_width of a word without spaces, its tests made once: the same sums
    const pdf_text_options *to = &oc->to;
    const double ws = (to->fontsize - to->fakeboldwidth) / 1000.0;
    const double we = to->charspacing + to->fakeboldwidth;
    const bool wspaced = fabs(ws) > PDF_SMALL && fabs(we) > PDF_SMALL;
    const double whs = to->horizscaling;
    // the running sums in locals, which the candidate's stores cannot alias
    double xx = *x, ss = *spacesum, mx = *maxsum, mn = *minsum, sp = *spacing;
    int ch = *chars, vis = *visible, pg = *prevg;
    for (; k < kend; ++k)
    {
        const pdf_breakpoint *bp = &bps[k];
        int reason = bp->reason;
        if ((reason & ~PDF_BP_BREAKOPP) != 0 || k == mark)
            break;
        int first = bps[k - 1].position, end = bp->position;
        // the rest of a split word has no kept sum
        bool split = k == kfirst && start->pos != first;
        if (split)
            first = start->pos;
        // a long segment is measured as far as the line reaches
        if (end - first > 2 * tf_reachlen)
            break;
        double w = 0;
        if (end > first)
        {
            long sum;
            if (!kept_sum(split ? nullptr : segs, oc, text, k, first, end, &sum))
                break;
            double W = (double)sum;
            if (wspaced)
                W += (end - first) * we / ws;
            w = W * ws * whs;
        }
        double xend = xx + w;
        // the general loop adds the (absent) hyphen
        double W = xend + 0.0;
        if (W > limit)
            break;
        if (reason == 0 && end > first)
            note_wseg(c, k, first, xx, attr);
        if (w > TF_EPS || end > first)
        {
            vis = 1;
            if (!fixed && oc->leading > sp)
                sp = oc->leading;
        }
        ch += end - first;
        if (reason != 0)
        {
            *last = {k, W, ss, mx, mn, ch, 0, sp, reason, attr};
            c->nwsegs = 0;
        }
        int ns = bp->numspaces;
        pg = ns > 0 ? oc->spacecode : end > first ? text[end - 1] : pg;
        xx = xend + ns * sw;
        ss += ns * sw;
        mx += ns * maxsp;
        mn += ns * minsp;
        ch += ns;
    }
    *x = xx;
    *spacesum = ss;
    *maxsum = mx;
    *minsum = mn;
    *spacing = sp;
    *chars = ch;
    *visible = vis;
    *prevg = pg;
    return k;
}

// Ends the line at breakpoint k (text position end), a forced end with room for the line of
// width W: its alignment, and the stretch a justified last line takes. Does not raise.
static void forced_end(tf_line *ln, const tf_opts *oc, const pdf_breakpoint *bp, int k, int end,
                       int reason, double L, double W, double hyph, double spacesum,
                       double maxsum, int chars)
{
    ln->endbp = k;
    ln->endpos = end;
    ln->reason = reason;
    ln->width = W;
    ln->hyphen = hyph > 0;
    // a bare nextline keeps the alignment (unstretched); every other end takes lastalignment,
    // auto meaning the alignment without justify
    int align = oc->o->alignment;
    if (reason != PDF_BP_NEXTLINE)
    {
        int la = oc->o->lastalignment;
        align = la == 5 ? (align == 4 ? 1 : align) : la;
    }
    ln->align = align;
    if (align == 4)
    {
        double G = L - W;
        if (fabs(G) >= 1e-6 && spacesum >= 1e-6 && G <= maxsum - spacesum)
            ln->wsratio = G / spacesum;
        else if (chars - 1 > 0 && G / (chars - 1) <= oc->spreadlimit)
            ln->csadd = G / (chars - 1);
    }
    else if ((align == 2 || align == 3) && bp->numspaces > 0)
    {
        ln->width += bp->numspaces * oc->spacewidth;
    }
}

// How a line that overflows at width W (its hyphen `hyph` included) ends: at the last
// candidate (returns 1) or not (0), its spaces stretched or squeezed or the adjust method's
// shrinking or spreading applied to ln; *adjust gets what is still to do: 1 clip, 3 split,
// 0 nothing. Does not raise.
static int overflow_end(tf_ctx *c, tf_line *ln, const tf_opts *oc, double L, double W,
                        double hyph, const tf_cand *last, double spacesum, double minsum,
                        int mandatory, int justify, double tabx, int *adjust_out)
{
    double wl = 0, wc = 0, stretch = 0, squeeze = 0;
    double hw = oc->hyphenwidth;
    if (last->k >= 0)
    {
        double g = L - last->width;
        if (!justify)
            wl = 20 - 10 * g / (L > 0 ? L : 1) - (hw > 0 ? last->hyphen / hw : 0);
        else if (last->spacesum > 0 && g <= last->maxsum - last->spacesum)
        {
            wl = 20 - 10 * g / L - (hw > 0 ? last->hyphen / hw : 0);
            stretch = g / last->spacesum;
        }
        if (wl <= 0 && !justify)
            wl = 1e-9;
    }
    double O = W - L;
    if (spacesum > 0 && O <= spacesum - minsum)
    {
        squeeze = -O / spacesum;
        wc = 20 - 10 * O / L - (hw > 0 ? hyph / hw : 0) + (mandatory ? 1 : 0);
    }
    int klast = justify ? wl > wc : wl > 0;
    int adjust = 0;
    if (klast)
    {
        if (justify)
            ln->wsratio = stretch;
    }
    else if (wc > 0)
    {
        ln->wsratio = squeeze;
    }
    else
    {
        int method = oc->o->adjustmethod;
        adjust = method;
        int done = 0;
        double T = tabx;
        if (method == 2 || method == 5)
        {
            if (W - T > TF_EPS && (L - T) / (W - T) >= oc->o->shrinklimit)
            {
                ln->hscale = (L - T) / (W - T);
                adjust = 0;
                done = 1;
            }
        }
        if (!done && (method == 4 || method == 5) && last->k >= 0)
        {
            double gap = L - last->width;
            int m = last->chars - 1;
            if (gap > 0 && m > 0 && gap / m <= oc->spreadlimit)
            {
                ln->csadd = gap / m;
                klast = 1;
                adjust = 0;
                done = 1;
            }
        }
        if (!done)
        {
            double limit = box_value(c, oc->o, oc->o->nofitlimit, 20);
            // a word that fits the next line moves there whole: auto splits a word only
            // where the line has no place to end before it
            if (last->k >= 0 && L - last->width > 0 && (last->width >= limit || method == 5))
            {
                klast = 1;
                adjust = 0;
            }
            else if (method == 5)
                adjust = 3;
            else if (method == 2 || method == 4)
                adjust = 0;
        }
    }
    if (!klast && adjust == 0 && L <= 0)
        adjust = 3;
    *adjust_out = adjust;
    return klast;
}

// The word split of an overflowing line: the longest prefix of the segment text[sfirst..) of
// breakpoint sk that fits in L after b0 with a hyphen, in the options of attribute list
// overattr. A segment before the overflowing one (inner) may keep all its glyphs, the hyphen
// after them. Returns 1 when the prefix is the whole segment (the line ends at sk, the caller
// finishes it), 0 when the line is split there and decided; ln->splitfail tells that not one
// glyph had room. Raises as the width measuring and opts_of.
static int split_word(tf_ctx *c, tf_line *ln, const tf_opts *oc, double L, int sk, int sfirst,
                      double b0, int overattr, int adjust_from, double spacing, int visible,
                      double mbdepth, int inner)
{
    const pdf_textflow *tf = c->tf;
    tf_opts *so = opts_of(c, overattr);
    int send = tf->bps[sk].position;
    double B = b0 + so->hyphenwidth;
    int n = 0;
    double acc = 0;
    for (int i = sfirst; i < send; ++i)
    {
        double cw = seg_width(c, so, i, i + 1);
        if (B + acc + cw > L + TF_EPS)
            break;
        acc += cw;
        ++n;
    }
    if (sfirst + n == send && !(inner && n > 0))
    {
        // nothing to split (a segment of a gap only): the line ends at sk
        ln->endbp = sk;
        ln->endpos = send;
        ln->reason = reason_of(c, sk);
        ln->width = B - so->hyphenwidth + acc;
        ln->align = oc->o->alignment == 4 ? 1 : oc->o->alignment;
        return 1;
    }
    ln->split = 1;
    ln->endbp = sk;
    ln->endpos = sfirst + n;
    ln->hyphen = n > 0 && so->hyphenwidth > 0 && (inner || sfirst + n < send);
    ln->width = B - so->hyphenwidth + acc + (ln->hyphen ? so->hyphenwidth : 0);
    ln->splitfail = n == 0 && send > sfirst;
    ln->align = oc->o->alignment == 4 ? 1 : oc->o->alignment;
    ln->next.bp = sk - 1;
    ln->next.pos = sfirst + n;
    ln->next.attr = overattr;
    ln->next.parastart = 0;
    ln->adjust_from = adjust_from;
    ln->spacing = spacing;
    ln->visible = visible || n > 0;
    ln->mboxadd = mbdepth > spacing ? mbdepth - spacing : 0;
    return 0;
}

// The first breakpoint from k on that a line beyond its reach must still see: a break
// opportunity, a forced break, a tab or the end; into *la the last breakpoint before it that
// brings options (-1 none). Lines of a long word ask from within the same stretch again and
// again: the stretch found last is kept. Does not raise.
static int next_stop(tf_ctx *c, int k, int *la)
{
    if (k >= c->skipfrom && k <= c->skipto)
    {
        *la = c->skipattr >= k ? c->skipattr : -1;
        return c->skipto;
    }
    const pdf_textflow *tf = c->tf;
    int j = k, a = -1;
    for (; j < tf->nbps - 1; ++j)
    {
        int r = reason_of(c, j);
        if (r >= PDF_BP_BREAKOPP || (r & (reason_mandatory | PDF_BP_HORTAB)))
            break;
        if (tf->bps[j].attrs != nullptr && (r & PDF_BP_NEWATTRS))
            a = j;
    }
    c->skipfrom = k;
    c->skipto = j;
    c->skipattr = a;
    *la = a;
    return j;
}

// What the steps of measure_line share while it walks the breakpoints of one line: the sums
// since the last tab, the last candidate end, the first overflow. Plain data, so that a raise
// in any step leaves nothing to destroy.
struct tf_mline
{
    int attr;
    tf_opts *oc;
    int justify;
    double x, spacesum, maxsum, minsum;
    int chars;
    int adjust_from;
    double tabx; // tab stop of the last tab
    tf_tab tab;
    int ntabs;
    tf_cand last;
    int firstover, overattr, overpos;
    double overx;
    double spacing;
    int fixed;
    int visible;
    int prevg; // last glyph before the segment, for kerning at the join
    double mbdepth;
    int capped; // a segment was measured only in part: the line must end inside the word
    int atlast; // or at the last candidate
};

static void begin_mline(tf_ctx *c, const pdf_tf_fitpos *start, tf_line *ln, tf_mline *s)
{
    memset(ln, 0, sizeof *ln);
    ln->hscale = 1.0;
    c->nwsegs = 0;
    *s = {};
    s->attr = start->attr;
    s->oc = opts_of(c, s->attr);
    s->justify = s->oc->o->alignment == 4;
    s->adjust_from = start->bp;
    s->last.k = -1;
    s->firstover = -1;
    s->overattr = s->attr;
    s->spacing = s->oc->leading;
    s->fixed = s->oc->o->fixedleading || c->nshapes > 0;
    s->prevg = -1;
    if (c->decor != nullptr && c->decor[start->bp].mbox != 0)
        s->mbdepth = mbox_depth(c, c->decor[start->bp].mbox, s->oc);
}

// The next breakpoint the general step must see: beyond the line's reach the next break
// opportunity, whose options decide how the line ends; else past the plain words that fit.
static int next_general(tf_ctx *c, const pdf_tf_fitpos *start, double L, int k, tf_mline *s)
{
    if (s->capped)
    {
        // beyond its reach the line ends at the next break opportunity: the options in
        // force there decide how, the widths on the way do not
        int la;
        k = next_stop(c, k, &la);
        if (la >= 0)
        {
            s->attr = la;
            s->oc = opts_of(c, s->attr);
            s->justify = s->oc->o->alignment == 4;
        }
    }
    else if (s->oc->widths != nullptr && c->tf->shaped == nullptr && !s->oc->to.kerning &&
             !s->tab.active)
    {
        k = plain_words(c, start, L, s->oc, k, &s->x, &s->spacesum, &s->maxsum, &s->minsum,
                        &s->chars, &s->spacing, s->fixed, &s->visible, &s->prevg, &s->last,
                        s->attr);
    }
    return k;
}

// Width of the segment [first, end) before breakpoint k, measured only up to the line's
// reach once the line cannot hold it; notes its visibility, leading and decimal tab.
static double measure_segment(tf_ctx *c, double L, int k, int first, int end, tf_mline *s)
{
    const pdf_textflow *tf = c->tf;
    tf_opts *oc = s->oc;
    double reach = 0, w = 0;
    if (!s->capped)
    {
        if (end > first)
            note_wseg(c, k, first, eff_width(&s->tab, s->x), s->attr);
        if (!c->fullwidth && !s->tab.active)
            reach = line_reach(oc, L, s->spacesum, s->minsum, s->tabx);
        if (reach > 0 && end - first > 2 * tf_reachlen)
            w = reach_width(c, oc, k, first, end, reach - s->x, &s->capped);
        else
            w = segment_width(c, oc, k, first, end);
        if (reach > 0 && s->x + w > reach)
            s->capped = 1;
    }
    if (s->prevg >= 0 && end > first && oc->to.kerning)
        w += join_kerning(c, oc, (pdc_ushort)s->prevg, tf->text[first]);
    if (w > TF_EPS || (end > first))
    {
        s->visible = 1;
        if (!s->fixed && oc->leading > s->spacing)
            s->spacing = oc->leading;
    }
    if (s->tab.active && s->tab.align == 7 && s->tab.predec < 0 && end > first)
    {
        double d = decimal_offset(c, oc, first, end);
        if (d >= 0)
            s->tab.predec = s->tab.width + d;
    }
    return w;
}

enum { ml_go_on, ml_finish, ml_done };

// The line overflows at breakpoint k: it ends at the last candidate, with squeezed spaces,
// inside a split word or as the adjust method says. ml_done when a split decided the line.
static int overflow_line(tf_ctx *c, tf_line *ln, double L, int k, int first, int end, int reason,
                         double W, double hyph, int mandatory, tf_mline *s)
{
    const pdf_textflow *tf = c->tf;
    tf_opts *oc = s->oc;
    int adjust = 0;
    int klast = overflow_end(c, ln, oc, L, W, hyph, &s->last, s->spacesum, s->minsum, mandatory,
                             s->justify, s->tabx, &adjust);
    if (klast)
    {
        s->atlast = 1;
        int lk = s->last.k;
        ln->endbp = lk;
        ln->endpos = tf->bps[lk].position;
        ln->reason = s->last.reason;
        ln->width = s->last.width;
        ln->hyphen = s->last.hyphen > 0;
        s->spacing = s->last.spacing;
        s->attr = s->last.attr;
    }
    else if (adjust == 3)
    {
        // word split: the longest prefix of the first overflowing segment
        int sk = s->firstover >= 0 ? s->firstover : k;
        int sfirst = s->firstover >= 0 ? s->overpos : first;
        double b0 = s->firstover >= 0 ? s->overx : eff_width(&s->tab, s->x);
        s->attr = s->overattr;
        if (split_word(c, ln, oc, L, sk, sfirst, b0, s->overattr, s->adjust_from, s->spacing,
                       s->visible, s->mbdepth, 0))
            return ml_finish;
        // earlier runs of the word filled the line: one of them takes the split
        for (int i = c->nwsegs - 1; i >= 0 && ln->splitfail; --i)
        {
            const tf_wseg *ws = &c->wsegs[i];
            if (ws->k >= sk)
                continue;
            memset(ln, 0, sizeof *ln);
            ln->hscale = 1.0;
            split_word(c, ln, oc, L, ws->k, ws->first, ws->x, ws->attr, s->adjust_from,
                       s->spacing, s->visible, s->mbdepth, 1);
        }
        return ml_done;
    }
    else if (s->capped)
    {
        return ml_finish;
    }
    else
    {
        ln->endbp = k;
        ln->endpos = end;
        ln->reason = reason;
        ln->width = W;
        ln->hyphen = hyph > 0;
        ln->clip = adjust == 1;
    }
    ln->align = oc->o->alignment;
    return ml_finish;
}

// The options breakpoint k brings: a matchbox's gap and depth, a space, a left indent.
static void take_options(tf_ctx *c, int k, int reason, tf_mline *s)
{
    const pdf_breakpoint *bp = &c->tf->bps[k];
    s->attr = k;
    s->oc = opts_of(c, s->attr);
    tf_opts *oc = s->oc;
    s->prevg = -1;
    s->justify = oc->o->alignment == 4;
    double gap = mbox_gap(c, k, oc);
    if (c->decor != nullptr && bp->attrs->pair.tf.matchbox == 1)
    {
        double dm = mbox_depth(c, c->decor[k].mbox, oc);
        s->mbdepth = dm > s->mbdepth ? dm : s->mbdepth;
    }
    if (bp->attrs->pair.tf.setmask & (1u << 13))
        gap += space_value(c, oc);
    s->x += gap;
    if (s->tab.active)
        s->tab.width += gap;
    if ((bp->attrs->pair.tf.setmask & (1u << 17)) && !(reason & PDF_BP_HORTAB))
    {
        double li = box_value(c, oc->o, oc->o->leftindent, 17);
        double cur = eff_width(&s->tab, s->x);
        s->tab.active = 0;
        if (li > cur)
        {
            s->x = li;
            s->adjust_from = k;
            c->nwsegs = 0;
            s->spacesum = s->maxsum = s->minsum = 0;
            s->chars = 0;
            s->tabx = li;
        }
    }
}

// Past breakpoint k, whose segment ends at xend: its spaces, its tab and its options.
static void pass_breakpoint(tf_ctx *c, int k, int first, int end, int reason, double xend,
                            tf_mline *s)
{
    const pdf_textflow *tf = c->tf;
    const pdf_breakpoint *bp = &tf->bps[k];
    tf_opts *oc = s->oc;
    int ns = bp->numspaces;
    if (ns > 0 && end > first && oc->to.kerning)
        xend += join_kerning(c, oc, tf->text[end - 1], oc->spacecode);
    s->prevg = ns > 0 ? oc->spacecode : end > first ? tf->text[end - 1] : s->prevg;
    s->x = xend + ns * oc->spacewidth;
    if (s->tab.active)
        s->tab.width += ns * oc->spacewidth;
    s->spacesum += ns * oc->spacewidth;
    s->maxsum += ns * oc->maxspace;
    s->minsum += ns * oc->minspace;
    s->chars += ns;
    if (reason & PDF_BP_HORTAB)
    {
        double abs = eff_width(&s->tab, s->x);
        double stop = tab_position(c, oc, s->ntabs, abs);
        begin_tab(&s->tab, oc, s->ntabs, stop, abs);
        s->x = s->tab.align == 1 ? stop : abs;
        if (s->tab.align == 1)
            s->tab.active = 0;
        s->tabx = stop;
        ++s->ntabs;
        s->adjust_from = k;
        c->nwsegs = 0;
        s->spacesum = s->maxsum = s->minsum = 0;
        s->chars = 0;
        s->prevg = -1;
    }
    if (bp->attrs != nullptr && (reason & PDF_BP_NEWATTRS))
        take_options(c, k, reason, s);
}

// One breakpoint of the line: its segment, and whether the line ends there.
static int step_breakpoint(tf_ctx *c, const pdf_tf_fitpos *start, double L, tf_line *ln, int k,
                           tf_mline *s)
{
    const pdf_textflow *tf = c->tf;
    const pdf_breakpoint *bp = &tf->bps[k];
    int first = k == start->bp + 1 ? start->pos : tf->bps[k - 1].position;
    int end = bp->position;
    int reason = reason_of(c, k);
    double w = measure_segment(c, L, k, first, end, s);
    tf_opts *oc = s->oc;
    double hyph = (reason & PDF_BP_SFTHYPHEN) ? oc->hyphenwidth : 0;
    double xend = s->x + w;
    if (s->tab.active)
        s->tab.width += w;
    double W = eff_width(&s->tab, xend) + hyph;
    s->chars += end - first;
    if (s->firstover < 0 && W > L + TF_EPS)
    {
        s->firstover = k;
        s->overx = eff_width(&s->tab, s->x);
        s->overattr = s->attr;
        s->overpos = first;
    }
    int mandatory = (reason & reason_mandatory) || k == tf->nbps - 1;
    if (reason >= PDF_BP_BREAKOPP || mandatory)
    {
        if (W > L + TF_EPS)
            return overflow_line(c, ln, L, k, first, end, reason, W, hyph, mandatory, s);
        if (mandatory)
        {
            forced_end(ln, oc, bp, k, end, reason, L, W, hyph, s->spacesum, s->maxsum, s->chars);
            return ml_finish;
        }
        if (reason < PDF_BP_NEXTLINE)
        {
            s->last = {k, W, s->spacesum, s->maxsum, s->minsum, s->chars, hyph, s->spacing,
                       reason, s->attr};
            c->nwsegs = 0;
        }
    }
    pass_breakpoint(c, k, first, end, reason, xend, s);
    return ml_go_on;
}

// Decides the line that starts at `start` in the interval of length L beginning at x0 (box
// coordinates of the line's left edge, indents applied).
void measure_line(tf_ctx *c, const pdf_tf_fitpos *start, double L, tf_line *ln)
{
    pdf_textflow *tf = c->tf;
    tf_mline s;
    begin_mline(c, start, ln, &s);
    int nbps = tf->nbps;
    int k;
    for (k = start->bp + 1; k < nbps; ++k)
    {
        k = next_general(c, start, L, k, &s);
        int r = step_breakpoint(c, start, L, ln, k, &s);
        if (r == ml_done)
            return;
        if (r == ml_finish)
            break;
    }
    if (s.capped && !s.atlast)
    {
        // the width decides where the line ends after all: measured in full
        c->fullwidth = 1;
        measure_line(c, start, L, ln);
        c->fullwidth = 0;
        return;
    }
    if (k >= nbps)
    {
        k = nbps - 1;
        ln->endbp = k;
        ln->endpos = tf->bps[k].position;
        ln->reason = reason_of(c, k);
        ln->width = eff_width(&s.tab, s.x);
        ln->align = s.oc->o->alignment == 4 ? 1 : s.oc->o->alignment;
    }
    ln->adjust_from = s.adjust_from;
    ln->spacing = s.spacing;
    ln->visible = s.visible;
    ln->mboxadd = s.mbdepth > s.spacing ? s.mbdepth - s.spacing : 0;
    int e = ln->endbp;
    const pdf_breakpoint *eb = &tf->bps[e];
    ln->next.bp = e;
    ln->next.pos = eb->position;
    ln->next.attr = (eb->attrs != nullptr && (eb->reason & PDF_BP_NEWATTRS)) ? e : s.attr;
    ln->next.parastart = (ln->reason & PDF_BP_NEXTPARA) != 0;
}

} // namespace pdf_tffit
