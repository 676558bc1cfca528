// Fitting a textflow, output: a decided line laid out in runs of one set of options, placed,
// and its fitted text collected.
#include "textflow/pdf_tffit_priv.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "font/pdf_font.h"
#include "graphics/pdf_gstate.h"
#include "graphics/pdf_path.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_textconv.h"
#include "text/pdf_textline.h"

namespace pdf_tffit
{

// The fitted text of a glyph's Unicode value u: the UTF-16 unit in the low 16 bits, above them
// the number of units it adds; values without a character (0, -1) and those beyond UTF-16
// units add none.
static int fittext_entry(int u)
{
    return (u & 0xFFFF) | ((unsigned)u - 1 < 0xFFFF ? 0x10000 : 0);
}
// A leader to draw in a line: from the end of the text to a tab stop, the start of an
// aligned tab region or the end of the line.
struct tf_leadergap
{
    int bp; // breakpoint of the leader list
    int attr;
    double x0, x1;
    int region; // x1 is the start of this tab region, -1 none
};

// Room for n more units of the fitted text. Raises 1000.
static void fittext_reserve(tf_ctx *c, int n)
{
    pdf_tf_fitstate *fs = &c->tf->fs_fit;
    pdc_grow(c->p->pdc, &fs->fittext, &fs->fittext_cap, (size_t)fs->fittext_len + (size_t)n,
             "pdf_textflow fittext");
}

// The fitted text of a run of a shaped flow: its glyphs give the characters they came from,
// the spaces and the hyphen the line added their own.
static void add_shaped_fittext(tf_ctx *c, const tf_run *r, pdf_font *font, const tf_opts *oc)
{
    pdf_tf_fitstate *fs = &c->tf->fs_fit;
    const pdf_textflow *tf = c->tf;
    int t = r->t0;
    for (int i = r->g0; i < r->g1; ++i)
    {
        pdc_ushort g = c->buf[i];
        const pdc_ushort *u;
        int n;
        // the glyphs from the text follow it one after the other (as the line output maps them)
        if (t < tf->text_len && g == tf->text[t] && pdf_textflow_glyph_chars(tf, t++, &u, &n))
        {
            fittext_reserve(c, n);
            for (int k = 0; k < n; ++k)
                fs->fittext[fs->fittext_len++] = u[k];
            continue;
        }
        int v = g == oc->spacecode ? 0x20 : pdf_text_glyph2unicode(c->p, font, g);
        fittext_reserve(c, 1);
        if (v > 0 && v < 0x10000)
            fs->fittext[fs->fittext_len++] = (pdc_ushort)v;
    }
}

// The fitted text of every glyph of the plain font of oc, made once for its entry in the fit
// state (null without the entry); the space glyph of its options stands for the space.
// Raises 1000.
static const int *font_ftext(tf_ctx *c, const tf_opts *oc, pdf_font *font)
{
    pdf_tf_plainfont *pf = oc->plain;
    if (pf == nullptr)
        return nullptr;
    if (pf->ftext == nullptr)
    {
        PDF *p = c->p;
        unsigned n = oc->nglyphs;
        int *ft = static_cast<int *>(pdc_malloc(
            p->pdc, pdc_mul_size(p->pdc, n, sizeof(int), "textflow"), "pdf_textflow fittext"));
        for (unsigned g = 0; g < n; ++g)
            ft[g] = fittext_entry(pdf_text_glyph2unicode(p, font, (int)g));
        if (oc->spacecode < n)
            ft[oc->spacecode] = fittext_entry(0x20);
        pf->ftext = ft;
    }
    return pf->ftext;
}

static void add_fittext(tf_ctx *c, const tf_run *r, pdf_font *font, const tf_opts *oc)
{
    if (!c->fit->createfittext)
        return;
    pdf_tf_fitstate *fs = &c->tf->fs_fit;
    fittext_reserve(c, r->g1 - r->g0);
    if (c->tf->shaped != nullptr)
    {
        add_shaped_fittext(c, r, font, oc);
        return;
    }
    const int *ft = r->plain && oc->segkey != 0 ? font_ftext(c, oc, font) : nullptr;
    if (ft != nullptr)
    {
        // every glyph of a plain run has its entry in the font's table
        pdc_ushort *out = fs->fittext + fs->fittext_len;
        const pdc_ushort *g = c->buf + r->g0;
        const int n = r->g1 - r->g0;
        // mostly every glyph adds one unit: written in place, the glyphs adding none (their
        // flag clears `all`) send the run through the packing loop
        int all = 0x10000, i = 0;
        for (; i + 2 <= n; i += 2)
        {
            int e = ft[g[i]], f = ft[g[i + 1]];
            out[i] = (pdc_ushort)e;
            out[i + 1] = (pdc_ushort)f;
            all &= e & f;
        }
        if (i < n)
        {
            int e = ft[g[i]];
            out[i] = (pdc_ushort)e;
            all &= e;
        }
        if (all != 0)
        {
            fs->fittext_len += n;
            return;
        }
        for (i = 0; i < n; ++i)
        {
            int e = ft[g[i]];
            *out = (pdc_ushort)e;
            out += e >> 16;
        }
        fs->fittext_len = (int)(out - fs->fittext);
        return;
    }
    const unsigned space = oc->spacecode;
    if (c->ucache_font != oc->to.font)
    {
        // the Unicode values of the first 256 glyphs of the run's font, found once; the
        // space glyph of the font's options stands for the space
        c->ucache_font = oc->to.font;
        for (int &u : c->ucache)
            u = -1;
        if (space < 256)
            c->ucache[space] = fittext_entry(0x20);
    }
    const pdc_ushort *buf = c->buf;
    pdc_ushort *out = fs->fittext + fs->fittext_len;
    int *ucache = c->ucache;
    for (int i = r->g0; i < r->g1; ++i)
    {
        unsigned g = buf[i];
        int e;
        if (g < 256)
        {
            e = ucache[g];
            if (e < 0)
                e = ucache[g] = fittext_entry(pdf_text_glyph2unicode(c->p, font, (int)g));
        }
        else if (g == space)
            e = fittext_entry(0x20);
        else
            e = fittext_entry(pdf_text_glyph2unicode(c->p, font, (int)g));
        *out = (pdc_ushort)e;
        out += e >> 16;
    }
    fs->fittext_len = (int)(out - fs->fittext);
}

static void add_fittext_char(tf_ctx *c, pdc_ushort u)
{
    if (!c->fit->createfittext)
        return;
    fittext_reserve(c, 1);
    pdf_tf_fitstate *fs = &c->tf->fs_fit;
    fs->fittext[fs->fittext_len++] = u;
}

// The partner of the first pair whose old colour is the wildcard or equals *co replaces it.
static void exchange_color(const pdf_coloropt *pairs, int n, pdf_coloropt *co)
{
    for (int i = 0; i + 1 < n; i += 2)
        if (pairs[i].type == -2 || pdf_coloropt_equal(&pairs[i], co))
        {
            *co = pairs[i + 1];
            return;
        }
}

// The character and word spacing and the horizontal scaling of a run of the options oc, with
// the line's adjustment applied to an adjusted run.
struct tf_spacing
{
    double cs, ws, hs;
};
static inline tf_spacing run_spacing(const tf_opts *oc, const tf_line *ln, const tf_run *r)
{
    tf_spacing v = {oc->to.charspacing, oc->to.wordspacing, oc->to.horizscaling};
    if (r->adjusted)
    {
        v.cs += ln->csadd;
        v.ws += ln->wsratio * oc->spacewidth / v.hs;
        v.hs *= ln->hscale;
    }
    return v;
}

// The run's options with the line's adjustment applied.
static void run_options(tf_ctx *c, const tf_line *ln, const tf_run *r, pdf_text_options *to)
{
    tf_opts *oc = opts_of(c, r->attr);
    *to = oc->to;
    if (r->adjusted)
    {
        tf_spacing v = run_spacing(oc, ln, r);
        to->charspacing = v.cs;
        to->wordspacing = v.ws;
        to->horizscaling = v.hs;
    }
    if (c->xc != nullptr)
    {
        exchange_color(c->xc->fill, c->xc->nfill, &to->fillcolor);
        exchange_color(c->xc->stroke, c->xc->nstroke, &to->strokecolor);
    }
    to->mask = tf_runmask | (pair_of(c->tf, r->attr)->to.mask & ~PDF_TO_BIT(to_gstate) &
                             ~PDF_TO_BIT(to_leading) & ~PDF_TO_BIT(to_dasharray));
    if (c->tf->shaped != nullptr)
        pdf_textflow_shaped_run(c->p, c->tf, c->buf, r->g0, r->g1, r->t0, to);
}

double run_width(tf_ctx *c, const tf_line *ln, const tf_run *r)
{
    if (r->g1 <= r->g0)
        return 0;
    if (r->plain)
    {
        // only the spacing and scaling of the run's options count here: no copy of them
        const tf_opts *oc = opts_of(c, r->attr);
        tf_spacing v = run_spacing(oc, ln, r);
        return pdf_scale_spaced_width(oc->to.fontsize, oc->to.fakeboldwidth, v.cs, v.ws, v.hs,
                                      (double)r->wsum, 0, r->g1 - r->g0, r->wspaces, false,
                                      nullptr);
    }
    pdf_text_options to;
    run_options(c, ln, r, &to);
    return pdf_calculate_textwidth(c->p, c->buf, r->g0, r->g1 - 1, 0, &to, nullptr);
}

// Appends `n` copies of glyph g (n >= 1) or, with `from`, text[g..g + n) to the line buffer
// and the width sums of run r.
static void add_run_glyphs(tf_ctx *c, const tf_opts *oc, tf_run *r, int *ng, const pdc_ushort *from,
                    int g, int n)
{
    pdc_ushort *b = c->buf + *ng;
    const bool before = *ng > r->g0;
    *ng += n;
    if (from == nullptr)
    {
        for (int i = 0; i < n; ++i)
            b[i] = (pdc_ushort)g;
        if (r->plain && (unsigned)g < oc->nglyphs)
        {
            r->wsum += (long)n * oc->widths[g];
            r->wspaces += (unsigned)g == oc->spacegid ? n : 0;
            if (oc->kern != nullptr)
                r->wsum += pdf_tf_kerning(oc, b, n, before);
        }
        else
            r->plain = 0;
        return;
    }
    from += g;
    if (!r->plain)
    {
        memcpy(b, from, (size_t)n * sizeof *b);
        return;
    }
    long sum = 0;
    int k = 0;
    for (int i = 0; i < n; ++i)
    {
        unsigned v = from[i];
        b[i] = (pdc_ushort)v;
        if (v >= oc->nglyphs)
        {
            memcpy(b + i, from + i, (size_t)(n - i) * sizeof *b);
            r->plain = 0;
            return;
        }
        sum += oc->widths[v];
        k += v == oc->spacegid;
    }
    if (oc->kern != nullptr)
        sum += pdf_tf_kerning(oc, b, n, before);
    r->wsum += sum;
    r->wspaces += k;
}

// Copies n units; the lengths of most words in two overlapping moves, without a call.
static inline void copy_units(pdc_ushort *to, const pdc_ushort *from, int n)
{
    if (n >= 4 && n <= 8)
    {
        uint64_t a, z;
        memcpy(&a, from, 8);
        memcpy(&z, from + n - 4, 8);
        memcpy(to, &a, 8);
        memcpy(to + n - 4, &z, 8);
    }
    else if (n >= 2 && n < 4)
    {
        uint32_t a, z;
        memcpy(&a, from, 4);
        memcpy(&z, from + n - 2, 4);
        memcpy(to, &a, 4);
        memcpy(to + n - 2, &z, 4);
    }
    else
        memcpy(to, from, (size_t)n * sizeof *to);
}

// Appends the glyphs text[first..end) of the segment before breakpoint k to the line buffer
// and the width sums of run r: a copy with the sums the measuring kept where it kept them.
static void add_segment_glyphs(tf_ctx *c, const tf_opts *oc, tf_run *r, int *ng, int k, int first,
                        int end)
{
    const pdf_textflow *tf = c->tf;
    const pdf_tf_segsum *s = oc->segkey != 0 ? &tf->fs_fit.segsums[k] : nullptr;
    if (s != nullptr && r->plain && s->key == oc->segkey && first == tf->bps[k - 1].position &&
        end == tf->bps[k].position)
    {
        // a kept kerned sum lacks the pair with the glyph before
        if (oc->kern != nullptr && *ng > r->g0 && end > first)
            r->wsum += (long)fnt_kernvalue(oc->kern, c->buf[*ng - 1], tf->text[first]);
        copy_units(c->buf + *ng, tf->text + first, end - first);
        *ng += end - first;
        r->wsum += s->sum;
        r->wspaces += s->spaces;
        return;
    }
    add_run_glyphs(c, oc, r, ng, tf->text, first, end - first);
}

// The plain words and their spaces that continue run r from breakpoint k on, before the
// line's last breakpoint endbp: copies with the width sums the measuring kept, as the loop of
// output_line adds them. Returns the first breakpoint it leaves to that loop.
static int plain_run_words(tf_ctx *c, const tf_opts *oc, tf_run *r, int *ngp, int k, int endbp)
{
    const pdf_textflow *tf = c->tf;
    const pdf_breakpoint *bps = tf->bps;
    const pdf_tf_segsum *segs = tf->fs_fit.segsums;
    const pdc_ushort key = oc->segkey;
    const unsigned space = oc->spacecode;
    if (space >= oc->nglyphs)
        return k;
    const long spw = oc->widths[space];
    const int spk = space == oc->spacegid;
    int ng = *ngp, wspaces = r->wspaces;
    long wsum = r->wsum;
    // the kerning of the pairs that join the kept sums: the glyph before a word, a word and
    // its spaces
    fnt_font *kern = oc->kern;
    const long spsp = kern != nullptr ? (long)fnt_kernvalue(kern, space, space) : 0;
    for (; k < endbp; ++k)
    {
        const pdf_breakpoint *bp = &bps[k];
        const pdf_tf_segsum *sg = &segs[k];
        if ((bp->reason & (PDF_BP_HORTAB | PDF_BP_NEWATTRS)) != 0 || sg->key != key)
            break;
        int first = bps[k - 1].position, n = bp->position - first, ns = bp->numspaces;
        pdc_grow(c->p->pdc, &c->buf, &c->bufcap, (size_t)(ng + n + ns + 1), "pdf_textflow line",
                 true);
        pdc_ushort *b = c->buf + ng;
        copy_units(b, tf->text + first, n);
        b[n] = (pdc_ushort)space; // room for one more is kept
        for (int i = 1; i < ns; ++i)
            b[n + i] = (pdc_ushort)space;
        if (kern != nullptr)
        {
            long j = 0;
            if (n > 0 && ng > r->g0)
                j += (long)fnt_kernvalue(kern, c->buf[ng - 1], b[0]);
            if (ns > 0 && (n > 0 || ng > r->g0))
                j += (long)fnt_kernvalue(kern, n > 0 ? b[n - 1] : c->buf[ng - 1],
                                         (pdc_ushort)space) +
                     (ns - 1) * spsp;
            else if (ns > 1)
                j += (ns - 1) * spsp;
            wsum += j;
        }
        ng += n + ns;
        wsum += sg->sum + ns * spw;
        wspaces += sg->spaces + ns * spk;
    }
    *ngp = ng;
    r->wsum = wsum;
    r->wspaces = wspaces;
    return k;
}

// Places run r at (x, y); `spaced`: white space (a tab too) follows it, which tagged text
// with autospace shows by a space glyph; `between`: more text follows, so that without the
// client's word on autospace the glyph keeps the words of consecutive lines apart in the
// structure text; `hyphenated`: the run ends with the line's hyphen.
static void place_run(tf_ctx *c, const tf_line *ln, tf_run *r, double x, double y, bool spaced,
                      bool between, bool hyphenated)
{
    PDF *p = c->p;
    if (r->g1 <= r->g0)
        return;
    pdf_text_options to;
    run_options(c, ln, r, &to);
    int flags = PDF_TF_LASTRUN;
    if (pdf_tagged_is_active(p))
    {
        if (spaced)
            pdf_set_autospace_flag_default(p, &to, &flags, between ? 1 : 0);
        // the hyphen the line added ends its last run: tagged as a soft hyphen, the word
        // reads whole
        if (hyphenated && c->buf[r->g1 - 1] == opts_of(c, r->attr)->hyphencode)
            flags |= PDF_TF_SOFTHYPHEN;
        pdf_tagged_check_content(p, pdf_content_text, "pdf_output_textline");
    }
    if (r->shadow >= 0)
    {
        if (c->shadow_bp != r->shadow)
        {
            c->shadow = pdf_parse_shadow_optlist(p, nullptr, c->tf->bps[r->shadow].attrs->shadow);
            c->shadow_bp = r->shadow;
        }
        pdf_shadow *sh = c->shadow;
        if (sh != nullptr)
        {
            // the copy first, in the shadow's looks, under the text
            double sx = x, sy = y;
            pdf_begin_shadow(p, &sx, &sy, sh, &to);
            pdf_set_text_options(p, &to, 0);
            pdf__set_text_pos(p, sx, sy);
            pdf_place_text(p, c->buf, r->g0, r->g1 - 1, PDF_TF_LASTRUN | PDF_TF_SHADOW, &to,
                           nullptr, r->width, 0);
            pdf_end_shadow(p, sh, &to);
        }
    }
    pdf_set_text_options(p, &to, 0);
    pdf__set_text_pos(p, x, y);
    // shaped text is kept in logical order: the run is placed in visual order
    const pdc_ushort *g = c->buf + r->g0;
    int span = 0;
    if (c->tf->shaped != nullptr)
        g = pdf_textflow_visual_run(p, c->tf, c->buf, r->g0, r->g1, r->t0, ln->endpos, r->order,
                                    &to, &span);
    pdf_place_text(p, g, 0, r->g1 - r->g0 - 1, flags, &to, nullptr, r->width, 0);
    if (span == 1)
        pdf_tagged_end_own_mc(p);
}
// The runs of a line with right-to-left text split where their bidi levels change and put
// into visual order, one after the other from the line's start; each run's gap before it
// stays before its first piece. Returns the number of pieces (temporary memory, *out), 0 when
// the runs stand in logical order. Raises 1000.
static int visual_runs(tf_ctx *c, const tf_line *ln, const tf_run *runs, int nruns, int ng, tf_run **out)
{
    pdc_core *pdc = c->p->pdc;
    int *rg0 = static_cast<int *>(
        pdc_malloc_tmp(pdc, pdc_mul_size(pdc, 3 * (size_t)nruns, sizeof(int), "pdf_textflow runs"),
                       "pdf_textflow runs", nullptr, nullptr));
    int *rt0 = rg0 + nruns;
    int *used = rt0 + nruns;
    for (int i = 0; i < nruns; ++i)
    {
        rg0[i] = runs[i].g0;
        rt0[i] = runs[i].t0;
        used[i] = 0;
    }
    pdf_tf_piece *pc = nullptr;
    int n = pdf_textflow_line_pieces(c->p, c->tf, c->buf, ng, rg0, rt0, nruns, &pc);
    if (n == 0)
        return 0;
    tf_run *v = static_cast<tf_run *>(
        pdc_malloc_tmp(pdc, pdc_mul_size(pdc, (size_t)n, sizeof(tf_run), "pdf_textflow runs"),
                       "pdf_textflow runs", nullptr, nullptr));
    double x = runs[0].x;
    for (int k = 0; k < n; ++k)
    {
        int ri = pc[k].run;
        const tf_run *r = &runs[ri];
        if (!used[ri] && ri > 0)
        {
            double gap = r->x - (runs[ri - 1].x + runs[ri - 1].width);
            if (gap > 0)
                x += gap;
        }
        used[ri] = 1;
        v[k] = *r;
        v[k].g0 = pc[k].g0;
        v[k].g1 = pc[k].g1;
        v[k].t0 = pc[k].t0;
        v[k].order = pc[k].rtl ? 2 : 1;
        v[k].pre = 0;
        v[k].x = x;
        v[k].width = run_width(c, ln, &v[k]);
        x += v[k].width;
    }
    *out = v;
    return n;
}

// How far a line of `width` moves right in its interval of length L by its alignment.
static double line_shift(const tf_line *ln, double L, double width)
{
    double shift = 0;
    if (ln->align == 2)
        shift = (L - width) * 0.5;
    else if (ln->align == 3)
        shift = L - width;
    return shift < 0 ? 0 : shift;
}

// Draws the leaders of the line's tab gaps, and the one no tab took (breakpoint `leader`, -1
// none) from the text's end to the line's end `xend`; lx is where the line begins.
static void place_leaders(tf_ctx *c, const tf_leadergap *leaders, int n, int leader, int attr,
                          double lx, double width, double xend, double y)
{
    for (int i = 0; i < n; ++i)
        place_leader(c, leaders[i].bp, leaders[i].attr, lx + leaders[i].x0, lx + leaders[i].x1,
                     y);
    if (leader >= 0)
        place_leader(c, leader, attr, lx + width, xend, y);
}

// The pass's end and, for a placed line of some width, its shortest and longest line and its
// leftmost and rightmost extent.
static void note_line(tf_pass *ps, double lx, double width, double y, int placed)
{
    double endx = lx + width;
    ps->endx = endx;
    ps->endy = y;
    if (!(placed && width > 0))
        return;
    if (width <= ps->minlen)
    {
        ps->minlen = width;
        ps->minliney = y;
    }
    if (width >= ps->maxlen)
    {
        ps->maxlen = width;
        ps->maxliney = y;
    }
    if (lx < ps->leftx)
    {
        ps->leftx = lx;
        ps->lefty = y;
    }
    if (endx > ps->rightx)
    {
        ps->rightx = endx;
        ps->righty = y;
    }
    ps->placed = 1;
}

// Lays the decided line out in runs and places them at baseline y; x0 and L describe the
// interval. Updates the pass's extents.
void output_line(tf_ctx *c, const pdf_tf_fitpos *start, tf_line *ln, double x0, double L,
                 double y, tf_pass *ps)
{
    PDF *p = c->p;
    pdf_textflow *tf = c->tf;
    int nb = ln->endbp - start->bp + 1;
    pdc_grow(p->pdc, &c->runs, &c->runcap, (size_t)nb, "pdf_textflow", true);
    tf_run *runs = c->runs;
    int nruns = 0, ng = 0;
    int attr = start->attr;
    tf_opts *oc = opts_of(c, attr);
    double x = 0;
    tf_tab tab = {};
    int region = -1, ntabs = 0;
    double regstart[64];
    int regbase[64];
    int nreg = 0;
    tf_run *cur = nullptr;
    double pre = 0;
    int leader = -1, nleaders = 0;
    tf_leadergap *leaders = nullptr;
    for (int k = start->bp + 1; k <= ln->endbp; ++k)
    {
        // a run goes on: its plain words in a loop of their own
        if (cur != nullptr && cur->plain && oc->segkey != 0 &&
            !(tab.active && tab.align == 7 && tab.predec < 0))
            k = plain_run_words(c, oc, cur, &ng, k, ln->endbp);
        const pdf_breakpoint *bp = &tf->bps[k];
        int first = k == start->bp + 1 ? start->pos : tf->bps[k - 1].position;
        int end = bp->position;
        int last = k == ln->endbp;
        if (last)
            end = ln->endpos;
        int ns = last ? 0 : bp->numspaces;
        if (last && !ln->split && (ln->reason & reason_mandatory) &&
            (ln->align == 2 || ln->align == 3))
            ns = bp->numspaces;
        if (cur == nullptr)
        {
            cur = &runs[nruns++];
            memset(cur, 0, sizeof *cur);
            cur->attr = attr;
            cur->g0 = cur->g1 = ng;
            cur->t0 = first;
            cur->x = x;
            cur->adjusted = k > ln->adjust_from;
            cur->region = region;
            cur->mbox = c->decor != nullptr ? c->decor[k - 1].mbox : 0;
            cur->shadow = c->decor != nullptr ? c->decor[k - 1].shadow : -1;
            cur->pre = cur->mbox != 0 ? pre : 0;
            cur->plain = oc->widths != nullptr && tf->shaped == nullptr;
            pre = 0;
        }
        pdc_grow(p->pdc, &c->buf, &c->bufcap, (size_t)(ng + (end - first) + ns + 1),
                 "pdf_textflow line", true);
        if (tab.active && tab.align == 7 && tab.predec < 0 && end > first)
        {
            double d = decimal_offset(c, oc, first, end);
            if (d >= 0)
                tab.predec = cur->x + run_width(c, ln, cur) - tab.before + d;
        }
        if (end > first)
            add_segment_glyphs(c, oc, cur, &ng, k, first, end);
        if (ns > 0)
            add_run_glyphs(c, oc, cur, &ng, nullptr, oc->spacecode, ns);
        if (last && ln->hyphen && oc->hyphencode != 0)
            add_run_glyphs(c, oc, cur, &ng, nullptr, oc->hyphencode, 1);
        cur->g1 = ng;
        if (last)
            break;
        int reason = reason_of(c, k);
        int newattrs = bp->attrs != nullptr && (reason & PDF_BP_NEWATTRS);
        if (!(reason & PDF_BP_HORTAB) && !newattrs)
            continue;
        // the run ends here
        cur->width = run_width(c, ln, cur);
        x = cur->x + cur->width;
        if (tab.active)
            tab.width = x - tab.before;
        cur = nullptr;
        if (newattrs && bp->attrs->leader != nullptr)
            leader = k;
        if (reason & PDF_BP_HORTAB)
        {
            runs[nruns - 1].tabbed = 1;
            double abs = eff_width(&tab, x);
            if (tab.active && region >= 0)
                regstart[region] = tab_start(&tab);
            double stop = tab_position(c, oc, ntabs, abs);
            if (oc->o->hortabmethod != 0)
                add_tabpoint(c, c->left + x0 + stop, y, ln->spacing);
            begin_tab(&tab, oc, ntabs, stop, abs);
            ++ntabs;
            if (tab.align == 1 || nreg >= 64)
            {
                tab.active = 0;
                x = stop;
                region = -1;
            }
            else
            {
                region = nreg++;
                regbase[region] = nruns;
                x = abs;
            }
            if (leader >= 0 && c->place)
            {
                // the gap of this tab takes the leader
                if (leaders == nullptr)
                {
                    pdc_grow(p->pdc, &c->leaders, &c->leadercap, (size_t)nb, "pdf_textflow", true);
                    leaders = c->leaders;
                }
                tf_leadergap *g = &leaders[nleaders++];
                g->bp = leader;
                g->attr = attr;
                g->x0 = abs;
                g->x1 = stop;
                g->region = region;
                leader = -1;
            }
        }
        if (newattrs)
        {
            attr = k;
            oc = opts_of(c, attr);
            pre = mbox_gap(c, k, oc);
            x += pre;
            if (bp->attrs->pair.tf.setmask & (1u << 13))
                x += space_value(c, oc);
            if ((bp->attrs->pair.tf.setmask & (1u << 17)) && !(reason & PDF_BP_HORTAB))
            {
                double li = box_value(c, oc->o, oc->o->leftindent, 17);
                add_tabpoint(c, c->left + x0 + li, y, ln->spacing);
                if (tab.active && region >= 0)
                    regstart[region] = tab_start(&tab);
                double curx = eff_width(&tab, x);
                tab.active = 0;
                region = -1;
                x = li > curx ? li : curx;
            }
        }
    }
    if (cur != nullptr)
    {
        cur->width = run_width(c, ln, cur);
        x = cur->x + cur->width;
        if (tab.active)
            tab.width = x - tab.before;
    }
    if (tab.active && region >= 0)
        regstart[region] = tab_start(&tab);
    // the runs of aligned tab regions move to the region's start
    for (int i = 0; i < nruns; ++i)
    {
        tf_run *r = &runs[i];
        if (r->region >= 0)
            r->x = regstart[r->region] + (r->x - runs[regbase[r->region]].x);
    }
    for (int i = 0; i < nleaders; ++i)
        if (leaders[i].region >= 0)
            leaders[i].x1 = regstart[leaders[i].region];
    // right-to-left text is placed in the line's visual order across its runs; lines with
    // tab stops keep each region's runs where the tabs put them
    tf_run *vis = runs;
    int nvis = nruns;
    if (tf->shaped != nullptr && nruns > 1 && ntabs == 0)
    {
        tf_run *pieces = nullptr;
        int n = visual_runs(c, ln, runs, nruns, ng, &pieces);
        if (n > 0)
        {
            vis = pieces;
            nvis = n;
        }
    }
    double width = nvis > 0 ? vis[nvis - 1].x + vis[nvis - 1].width : 0;
    if (nvis > 0)
    {
        tf_opts *lo = opts_of(c, vis[nvis - 1].attr);
        width = pdf_remove_last_charspacing(width, &lo->to);
    }
    double lx = c->left + x0 + line_shift(ln, L, width);
    int clip = ln->clip && c->place;
    if (clip)
    {
        // the band of the line, in the box
        double h = ln->spacing > 0 ? ln->spacing : 1;
        pdf__save(p);
        pdf__rect(p, c->left + x0, c->ydir > 0 ? y - h * 0.5 : y - h, L, h * 1.5);
        pdf__clip(p);
    }
    int placed = 0;
    if (c->decor != nullptr)
        mbox_pieces(c, start, ln, vis, nvis, lx, y);
    if (c->collect)
        add_fittext_char(c, 0x0A);
    // the line ends in white space unless a word goes on on the next line
    bool spaced = !ln->split && !ln->hyphen &&
                  (tf->bps[ln->endbp].numspaces > 0 || (ln->reason & PDF_BP_HORTAB) ||
                   ln->reason >= PDF_BP_NEXTLINE);
    bool textend = ln->endbp >= tf->nbps - 1;
    if (c->place)
        for (int i = 0; i < nvis; ++i)
        {
            bool last = i == nvis - 1;
            place_run(c, ln, &vis[i], lx + vis[i].x, y, (spaced && last) || vis[i].tabbed,
                      !(textend && last), ln->hyphen && last);
        }
    // the fitted text and the last font follow the logical order
    for (int i = 0; i < nruns; ++i)
    {
        tf_run *r = &runs[i];
        if (r->g1 <= r->g0)
            continue;
        tf_opts *ro = opts_of(c, r->attr);
        if (c->collect)
            add_fittext(c, r, pdf_get_font(p, ro->to.font), ro);
        placed = 1;
        ps->lastfont = ro->to.font;
        ps->lastfontsize = ro->to.fontsize;
    }
    if (c->place)
        place_leaders(c, leaders, nleaders, leader, attr, lx, width, c->left + x0 + L, y);
    if (clip)
        pdf__restore(p);
    note_line(ps, lx, width, y, placed);
}

} // namespace pdf_tffit
