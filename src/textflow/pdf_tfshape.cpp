// Complex-script layout of textflows: shaped chunks of text replaced by their glyphs in
// logical order once, before the first fit, with each glyph's position correction and bidi
// level kept beside the text; line output puts the glyphs of a line into visual order.
#include "textflow/pdf_tf_priv.h"

#include <algorithm>
#include <string.h>

#include <unicode/ubidi.h>
#include <unicode/utf16.h>

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "document/pdf_document.h"
#include "font/pdf_font.h"
#include "tagged/pdf_tagged.h"
#include "text/pdf_shaping.h"
#include "text/pdf_textconv.h"

namespace
{

// Temporary memory for count items of size bytes each. Raises 1000.
void *tmp_block(pdc_core *pdc, size_t count, size_t size, const char *caller)
{
    return pdc_malloc_tmp(pdc, pdc_mul_size(pdc, count, size, caller), caller, nullptr, nullptr);
}

// The level byte: bidi level in the low bits, this flag when the paragraph runs right to left.
constexpr pdc_byte level_rtlpara = 0x80;
// the glyphs of the chunk give its characters back only as a whole (reordered or merged
// clusters): the line's text goes with them as ActualText
constexpr pdc_byte level_actualtext = 0x40;
constexpr pdc_byte level_mask = 0x3F;
// no space follows the glyph in its chunk
constexpr pdc_byte no_space_level = 0xFF;

// A growing output of glyph units with their corrections (temporary memory).
struct shape_out
{
    pdc_ushort *text;
    double *xadjust;
    double *yoffset;
    pdc_byte *level;
    pdc_byte *after;  // the level of the spaces that follow the glyph, no_space_level none
    int *ufrom, *uto; // characters of the glyph's cluster in utext, -1 none
    size_t len, cap;
    pdc_ushort *utext; // the characters of the shaped chunks one after the other
    size_t ulen;
    int ucap;
};
static_assert(std::is_trivially_destructible_v<shape_out>);

void out_reserve(pdc_core *pdc, shape_out *o, size_t more)
{
    if (o->len + more <= o->cap)
        return;
    if (o->len + more > (size_t)PDF_TF_MAXUNITS)
    {
        pdc_error(pdc, 1117, pdc_errprintf(pdc, "%zu", o->len + more),
                  pdc_errprintf(pdc, "%d", PDF_TF_MAXUNITS), nullptr, nullptr);
        return;
    }
    size_t cap = o->cap > 0 ? o->cap : 64;
    while (cap < o->len + more)
        cap *= 2;
    size_t each = sizeof(pdc_ushort) + 2 * sizeof(double) + 2 * sizeof(int) + 2;
    pdc_byte *blk = static_cast<pdc_byte *>(tmp_block(pdc, cap, each, "pdf_textflow layout"));
    double *x = reinterpret_cast<double *>(blk);
    double *y = x + cap;
    int *uf = reinterpret_cast<int *>(y + cap);
    int *ut = uf + cap;
    pdc_ushort *t = reinterpret_cast<pdc_ushort *>(ut + cap);
    pdc_byte *l = reinterpret_cast<pdc_byte *>(t + cap);
    pdc_byte *af = l + cap;
    if (o->len > 0)
    {
        memcpy(x, o->xadjust, o->len * sizeof *x);
        memcpy(y, o->yoffset, o->len * sizeof *y);
        memcpy(uf, o->ufrom, o->len * sizeof *uf);
        memcpy(ut, o->uto, o->len * sizeof *ut);
        memcpy(t, o->text, o->len * sizeof *t);
        memcpy(l, o->level, o->len);
        memcpy(af, o->after, o->len);
    }
    if (o->xadjust != nullptr)
        pdc_free_tmp(pdc, o->xadjust);
    o->xadjust = x;
    o->yoffset = y;
    o->ufrom = uf;
    o->uto = ut;
    o->text = t;
    o->level = l;
    o->after = af;
    o->cap = cap;
}

void out_chars(pdc_core *pdc, shape_out *o, const pdc_ushort *u, int n)
{
    pdc_grow(pdc, &o->utext, &o->ucap, o->ulen + (size_t)n, "pdf_textflow layout", true);
    memcpy(o->utext + o->ulen, u, (size_t)n * sizeof *u);
    o->ulen += (size_t)n;
}

void out_put(shape_out *o, pdc_ushort g, double x, double y, pdc_byte level, int uf = -1,
             int ut = -1)
{
    o->ufrom[o->len] = uf;
    o->uto[o->len] = ut;
    o->text[o->len] = g;
    o->xadjust[o->len] = x;
    o->yoffset[o->len] = y;
    o->level[o->len] = level;
    o->after[o->len] = no_space_level;
    o->len++;
}

// The chunk being collected: its characters in UTF-16, for each unit the text position it
// came from (-1 a space of a breakpoint), and for each breakpoint of the chunk the unit
// index where its segment's text ends.
struct shape_chunk
{
    pdc_ushort *u;
    int *from;
    int len;
    int firstbp; // breakpoint before the chunk
    int *bpend;  // indexed by breakpoint - firstbp - 1
    int letters; // units that are not spaces
};
static_assert(std::is_trivially_destructible_v<shape_chunk>);

const pdf_tf_pair *pair_after(const pdf_textflow *tf, int k, const pdf_tf_pair *cur)
{
    const pdf_breakpoint *bp = &tf->bps[k];
    if ((bp->reason & PDF_BP_NEWATTRS) && bp->attrs != nullptr)
        return &bp->attrs->pair;
    return cur;
}

// Shapes the chunk and appends its glyphs in logical order; new positions of the chunk's
// breakpoints go to npos.
void shape_chunk_out(pdf_textflow *tf, const pdf_tf_pair *pair, shape_chunk *ch, shape_out *o,
                     int lastbp, int *npos)
{
    PDF *p = tf->p;
    pdc_core *pdc = p->pdc;
    int base = (int)o->len;
    int nb = lastbp - ch->firstbp;
    if (ch->letters == 0)
    {
        for (int i = 0; i < nb; ++i)
            npos[ch->firstbp + 1 + i] = base;
        return;
    }
    pdf_font *font = pdf_get_font(p, pair->to.font);
    if (pair->to.scriptcode == 0)
    {
        pdc_error(pdc, PDF_E_FONT_CANNOT_PERFORM_TEXT_SCRIPT, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    if (tf->logg3)
        pdc_logg(pdc, "\t\tCalculate layout for text chunk between breakpoints %d - %d\n",
                 ch->firstbp, lastbp);
    pdf_shape_result res;
    if (!pdf_shape_unicode(p, font, ch->u, ch->len, pair->to.scriptcode, nullptr, 1.0, &res))
    {
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    bool whole = pdf_record_shaped_cluster_texts(p, font, ch->u, ch->len, &res);
    // logical order: by cluster; inside a cluster of a right-to-left run HarfBuzz gave the
    // glyphs last first
    int n = res.nglyphs;
    int *order =
        static_cast<int *>(tmp_block(pdc, (size_t)n + 1, sizeof(int), "pdf_textflow layout"));
    for (int k = 0; k < n; ++k)
        order[k] = k;
    std::stable_sort(order, order + n,
                     [&res](int a, int b)
                     {
                         if (res.clusters[a] != res.clusters[b])
                             return res.clusters[a] < res.clusters[b];
                         return res.rtlglyph[a] ? a > b : a < b;
                     });
    out_reserve(pdc, o, (size_t)n);
    int ubase = (int)o->ulen;
    out_chars(pdc, o, ch->u, ch->len);
    // where each cluster ends; whether the glyphs stand for their clusters one by one
    int *cend =
        static_cast<int *>(tmp_block(pdc, (size_t)ch->len + 1, sizeof(int), "pdf_textflow layout"));
    for (int i = 0; i <= ch->len; ++i)
        cend[i] = 0;
    for (int k = 0; k < n; ++k)
        cend[res.clusters[k]]++;
    bool simple = whole;
    for (int i = ch->len - 1, next = ch->len; i >= 0; --i)
    {
        if (cend[i] > 1)
            simple = false;
        int glyphs = cend[i];
        cend[i] = next;
        if (glyphs > 0)
        {
            if (next - i > (U16_IS_LEAD(ch->u[i]) ? 2 : 1) && !res.rtl)
                simple = false;
            next = i;
        }
    }
    pdc_byte para = (pdc_byte)((res.rtl ? level_rtlpara : 0) |
                               (!simple && res.direction == 0 ? level_actualtext : 0));
    int bi = 0; // next breakpoint of the chunk to place
    for (int j = 0; j < n; ++j)
    {
        int k = order[j];
        int cl = res.clusters[k];
        while (bi < nb && ch->bpend[bi] <= cl)
            npos[ch->firstbp + 1 + bi++] = (int)o->len;
        // the algorithm's own level (a number after right-to-left text stands beside it),
        // kept below the flag bits with its direction
        pdc_byte level = res.levels[k] <= level_mask ? res.levels[k]
                                                     : (pdc_byte)((level_mask - 1) | (res.levels[k] & 1));
        // the spaces stay counted in their breakpoints, out of the text; the glyph before
        // them keeps their level, which their neighbours' levels do not tell
        if (ch->from[cl] < 0)
        {
            if ((int)o->len > base)
                o->after[o->len - 1] = level;
            continue;
        }
        out_put(o, res.glyphs[k], res.xadjust[k], res.yoffsets[k], (pdc_byte)(level | para),
                ubase + cl, ubase + cend[cl]);
    }
    while (bi < nb)
        npos[ch->firstbp + 1 + bi++] = (int)o->len;
    if (tf->logg3)
        pdc_logg(pdc, "\t\tRe-arranging text chunk[%d] from %d - %d\n", (int)o->len - base,
                 ch->firstbp, lastbp);
    pdc_free_tmp(pdc, order);
    pdc_free_tmp(pdc, cend);
}

// Appends the Unicode value of the text unit at t (a marker pair as its character) to the
// chunk; returns the units consumed.
int chunk_char(pdf_textflow *tf, pdf_font *font, int t, int end, shape_chunk *ch)
{
    int v = tf->text[t];
    int c = 0, used = 1;
    const fnt_font *ft = &font->ft;
    if (v < ft->numglyphs)
        c = ft->gid2unicode != nullptr ? ft->gid2unicode[v] : 0;
    else if (v == ft->numglyphs && t + 1 < end)
    {
        c = tf->text[t + 1];
        used = 2;
    }
    if (c <= 0 || c > 0x10FFFF)
        c = 0xFFFD;
    UBool err = false;
    int at = ch->len;
    U16_APPEND(reinterpret_cast<UChar *>(ch->u), ch->len, ch->len + 2, c, err);
    (void)err;
    while (at < ch->len)
        ch->from[at++] = t;
    ch->letters++;
    return used;
}

// A chunk ends at a hard break and where the font or the shaping state changes.
bool chunk_ends(const pdf_textflow *tf, int k, const pdf_tf_pair *before, const pdf_tf_pair *after)
{
    if (k == tf->nbps - 1)
        return true;
    if (tf->bps[k].reason & (PDF_BP_HORTAB | PDF_BP_NEXTLINE | PDF_BP_NEXTPARA | PDF_BP_NEXTPAGE))
        return true;
    return before->to.font != after->to.font || before->to.shaping != after->to.shaping ||
           before->to.scriptcode != after->to.scriptcode;
}

} // namespace

void pdf_textflow_shape_layout(pdf_textflow *tf)
{
    PDF *p = tf->p;
    pdc_core *pdc = p->pdc;
    if (!tf->shaping || tf->nbps <= 1 || tf->shaped != nullptr)
        return;
    pdc_logg_cond(pdc, 1, trc_textflow, "\tCalculate text layout...\n");
    int nbps = tf->nbps;
    shape_out o = {};
    out_reserve(pdc, &o, (size_t)tf->text_len + 1);
    int *npos =
        static_cast<int *>(tmp_block(pdc, (size_t)nbps, sizeof(int), "pdf_textflow layout"));
    // a chunk holds at most the whole text and its spaces, two units a character
    size_t most = (size_t)tf->text_len + (size_t)tf->st.numspaces_total + 1;
    shape_chunk ch = {};
    ch.u = static_cast<pdc_ushort *>(
        tmp_block(pdc, most, 2 * sizeof(pdc_ushort), "pdf_textflow layout"));
    ch.from = static_cast<int *>(tmp_block(pdc, most, 2 * sizeof(int), "pdf_textflow layout"));
    ch.bpend = static_cast<int *>(tmp_block(pdc, (size_t)nbps, sizeof(int), "pdf_textflow layout"));

    for (int t = 0; t < tf->bps[0].position; ++t)
        out_put(&o, tf->text[t], 0, 0, 0);
    npos[0] = (int)o.len;
    const pdf_tf_pair *cur = &tf->initopts;
    const pdf_tf_pair *chunkpair = cur;
    ch.firstbp = 0;
    for (int k = 1; k < nbps; ++k)
    {
        const pdf_breakpoint *bp = &tf->bps[k];
        int first = tf->bps[k - 1].position, end = bp->position;
        if (chunkpair->to.shaping && chunkpair->to.font >= 0)
        {
            pdf_font *font = pdf_get_font(p, chunkpair->to.font);
            for (int t = first; t < end;)
                t += chunk_char(tf, font, t, end, &ch);
            ch.bpend[k - ch.firstbp - 1] = ch.len;
            for (int s = 0; s < bp->numspaces; ++s)
            {
                ch.from[ch.len] = -1;
                ch.u[ch.len++] = 0x20;
            }
        }
        else
        {
            out_reserve(pdc, &o, (size_t)(end - first));
            for (int t = first; t < end; ++t)
                out_put(&o, tf->text[t], 0, 0, 0);
            npos[k] = (int)o.len;
        }
        const pdf_tf_pair *next = pair_after(tf, k, cur);
        if (chunk_ends(tf, k, chunkpair, next))
        {
            if (chunkpair->to.shaping && chunkpair->to.font >= 0)
                shape_chunk_out(tf, chunkpair, &ch, &o, k, npos);
            ch.len = ch.letters = 0;
            ch.firstbp = k;
            chunkpair = next;
        }
        cur = next;
    }

    // Everything that can fail is done but the two allocations: a larger text buffer leaves
    // the record as it was, then the corrections; the record takes both together.
    size_t n = o.len;
    if (n > (size_t)tf->text_capacity)
    {
        tf->text = static_cast<pdc_ushort *>(
            pdc_realloc(pdc, tf->text, n * sizeof(pdc_ushort), "pdf_textflow text"));
        tf->text_capacity = (int)n;
    }
    size_t each = 2 * sizeof(double) + 2 * sizeof(int) + 2;
    size_t ubytes = pdc_mul_size(pdc, o.ulen + 1, sizeof(pdc_ushort), "pdf_textflow layout");
    pdf_tf_shaped *sh = static_cast<pdf_tf_shaped *>(
        pdc_malloc(pdc, sizeof *sh + pdc_mul_size(pdc, n + 1, each, "pdf_textflow layout") + ubytes,
                   "pdf_textflow layout"));
    sh->xadjust = reinterpret_cast<double *>(sh + 1);
    sh->yoffset = sh->xadjust + n + 1;
    sh->ufrom = reinterpret_cast<int *>(sh->yoffset + n + 1);
    sh->uto = sh->ufrom + n + 1;
    sh->utext = reinterpret_cast<pdc_ushort *>(sh->uto + n + 1);
    sh->level = reinterpret_cast<pdc_byte *>(sh->utext + o.ulen + 1);
    sh->after = sh->level + n + 1;
    sh->len = (int)n;
    memcpy(sh->xadjust, o.xadjust, n * sizeof(double));
    memcpy(sh->yoffset, o.yoffset, n * sizeof(double));
    memcpy(sh->ufrom, o.ufrom, n * sizeof(int));
    memcpy(sh->uto, o.uto, n * sizeof(int));
    if (o.ulen > 0)
        memcpy(sh->utext, o.utext, o.ulen * sizeof(pdc_ushort));
    memcpy(sh->level, o.level, n);
    memcpy(sh->after, o.after, n);
    memcpy(tf->text, o.text, n * sizeof(pdc_ushort));
    tf->text_len = (int)n;
    for (int k = 0; k < nbps; ++k)
        tf->bps[k].position = npos[k];
    tf->shaped = sh;
}

void pdf_textflow_shaped_range(const pdf_textflow *tf, int first, int end, pdf_text_options *to)
{
    const pdf_tf_shaped *sh = tf->shaped;
    if (sh == nullptr || first < 0 || end > sh->len || end <= first)
        return;
    to->xadvancelist = sh->xadjust + first;
    to->nxadvancelist = end - first;
}

int pdf_textflow_glyph_chars(const pdf_textflow *tf, int t, const pdc_ushort **u, int *n)
{
    const pdf_tf_shaped *sh = tf->shaped;
    if (sh == nullptr || t < 0 || t >= sh->len || sh->ufrom[t] < 0)
        return 0;
    // the glyphs of a cluster stand one after the other: the first gives its characters
    *u = sh->utext + sh->ufrom[t];
    *n = t > 0 && sh->ufrom[t - 1] == sh->ufrom[t] ? 0 : sh->uto[t] - sh->ufrom[t];
    return 1;
}

// Maps the run's glyphs to text positions: glyph i of g stands at text position at[i], -1 for
// a space or hyphen the line added.
static int *run_positions(PDF *p, const pdf_textflow *tf, const pdc_ushort *g, int g0, int g1,
                          int t0)
{
    int n = g1 - g0;
    int *at =
        static_cast<int *>(tmp_block(p->pdc, (size_t)n + 1, sizeof(int), "pdf_textflow line"));
    int t = t0;
    for (int i = 0; i < n; ++i)
    {
        if (t < tf->text_len && g[g0 + i] == tf->text[t])
            at[i] = t++;
        else
            at[i] = -1;
    }
    return at;
}

// The position corrections of the glyphs at text positions at[map[v]] (map null: at[v]), -1
// none, as n x values then n y values in temporary memory; *any whether one is not 0.
// Raises 1000.
static double *run_adjustments(PDF *p, const pdf_tf_shaped *sh, const int *at, const int *map,
                               int n, bool *any)
{
    double *x = static_cast<double *>(
        tmp_block(p->pdc, 2 * (size_t)n, sizeof(double), "pdf_textflow line"));
    double *y = x + n;
    double ydir = pdf_get_ydirection(p);
    *any = false;
    for (int v = 0; v < n; ++v)
    {
        int t = at[map != nullptr ? map[v] : v];
        x[v] = t >= 0 ? sh->xadjust[t] : 0;
        y[v] = t >= 0 ? ydir * sh->yoffset[t] : 0;
        *any = *any || x[v] != 0 || y[v] != 0;
    }
    return x;
}

// The corrections run_adjustments gives as the advance lists of the text output.
static void set_advance_lists(pdf_text_options *to, double *x, int n)
{
    to->xadvancelist = x;
    to->nxadvancelist = n;
    to->advancelist = x + n;
    to->nadvancelist = n;
}

void pdf_textflow_shaped_run(PDF *p, const pdf_textflow *tf, const pdc_ushort *g, int g0, int g1,
                             int t0, pdf_text_options *to)
{
    const pdf_tf_shaped *sh = tf->shaped;
    int n = g1 - g0;
    if (sh == nullptr || n <= 0)
        return;
    int *at = run_positions(p, tf, g, g0, g1, t0);
    bool any;
    double *x = run_adjustments(p, sh, at, nullptr, n, &any);
    pdc_free_tmp(p->pdc, at);
    if (any)
        set_advance_lists(to, x, n);
}

// Begins an ActualText span with the characters of the run's glyphs when they give them back
// only as a whole; 1 when begun.
static int begin_run_actualtext(PDF *p, const pdf_tf_shaped *sh, const int *at, int n)
{
    bool need = false;
    int from = -1, to = -1;
    for (int i = 0; i < n; ++i)
    {
        if (at[i] < 0)
            continue;
        int t = at[i];
        if (sh->ufrom[t] < 0)
            return 0; // unshaped text in the run: its glyphs read as they are
        need = need || (sh->level[t] & level_actualtext);
        from = from < 0 || sh->ufrom[t] < from ? sh->ufrom[t] : from;
        to = sh->uto[t] > to ? sh->uto[t] : to;
    }
    if (!need || from < 0 || to <= from)
        return 0;
    size_t len = 2 * (size_t)(to - from);
    char *be =
        static_cast<char *>(pdc_malloc_tmp(p->pdc, len, "pdf_textflow line", nullptr, nullptr));
    for (int i = from; i < to; ++i)
    {
        be[2 * (i - from)] = (char)(sh->utext[i] >> 8);
        be[2 * (i - from) + 1] = (char)(sh->utext[i] & 0xFF);
    }
    int begun = pdf_tagged_begin_actualtext(p, be, (int)len);
    pdc_free_tmp(p->pdc, be);
    return begun;
}

// The bidi levels of the glyphs at text positions at[0..n) (-1 a space or hyphen the line
// added) into lv: a space between two glyphs takes the level the algorithm gave it, else the
// lower of their levels, a trailing one the paragraph's. Returns whether any level is not 0;
// *rtlpara whether a paragraph of them runs right to left.
static bool glyph_levels(const pdf_tf_shaped *sh, const int *at, int n, UBiDiLevel *lv,
                         bool *rtlpara)
{
    bool mixed = false;
    *rtlpara = false;
    for (int i = 0; i < n; ++i)
    {
        lv[i] = 0;
        if (at[i] < 0)
            continue;
        pdc_byte b = sh->level[at[i]];
        lv[i] = (UBiDiLevel)(b & level_mask);
        mixed = mixed || lv[i] != 0;
        *rtlpara = *rtlpara || (b & level_rtlpara);
    }
    if (!mixed)
        return false;
    UBiDiLevel paralevel = *rtlpara ? 1 : 0;
    for (int i = 0; i < n; ++i)
    {
        if (at[i] >= 0)
            continue;
        int a = i - 1, b = i + 1;
        while (b < n && at[b] < 0)
            ++b;
        int g = a;
        while (g >= 0 && at[g] < 0)
            --g;
        UBiDiLevel l = b < n ? lv[b] : paralevel;
        if (a >= 0 && lv[a] < l)
            l = lv[a];
        if (b < n && g >= 0 && sh->after[at[g]] != no_space_level)
            l = (UBiDiLevel)sh->after[at[g]];
        if (b >= n)
            l = paralevel;
        lv[i] = l;
    }
    return true;
}

int pdf_textflow_line_pieces(PDF *p, const pdf_textflow *tf, const pdc_ushort *g, int n,
                             const int *rg0, const int *rt0, int nruns, pdf_tf_piece **pieces)
{
    pdc_core *pdc = p->pdc;
    const pdf_tf_shaped *sh = tf->shaped;
    *pieces = nullptr;
    if (sh == nullptr || nruns < 2 || n <= 0)
        return 0;
    // text positions, runs, visual map and levels in one block
    int *at = static_cast<int *>(
        tmp_block(pdc, (size_t)n, 3 * sizeof(int) + sizeof(UBiDiLevel), "pdf_textflow line"));
    int *runof = at + n;
    int *map = runof + n;
    UBiDiLevel *lv = reinterpret_cast<UBiDiLevel *>(map + n);
    for (int r = 0; r < nruns; ++r)
    {
        int end = r + 1 < nruns ? rg0[r + 1] : n;
        if (end <= rg0[r])
            continue;
        int *sub = run_positions(p, tf, g, rg0[r], end, rt0[r]);
        for (int i = rg0[r]; i < end; ++i)
        {
            at[i] = sub[i - rg0[r]];
            runof[i] = r;
        }
        pdc_free_tmp(pdc, sub);
    }
    bool rtlpara;
    if (!glyph_levels(sh, at, n, lv, &rtlpara))
    {
        pdc_free_tmp(pdc, at);
        return 0;
    }
    ubidi_reorderVisual(lv, n, map);
    pdf_tf_piece *pc = static_cast<pdf_tf_piece *>(
        tmp_block(pdc, (size_t)n, sizeof(pdf_tf_piece), "pdf_textflow line"));
    // each piece is one run's glyphs at one level: contiguous in both orders
    int np = 0;
    pdf_tf_piece *cur = nullptr;
    for (int v = 0; v < n; ++v)
    {
        int i = map[v];
        int rtl = lv[i] & 1;
        if (cur != nullptr && cur->run == runof[i] && cur->rtl == rtl && lv[i] == lv[map[v - 1]] &&
            (rtl ? i == cur->g0 - 1 : i == cur->g1))
        {
            if (rtl)
                cur->g0 = i;
            else
                cur->g1 = i + 1;
            continue;
        }
        cur = &pc[np++];
        cur->run = runof[i];
        cur->g0 = i;
        cur->g1 = i + 1;
        cur->rtl = rtl;
    }
    // the text position of each piece's first glyph: the run's, moved past its text glyphs
    for (int k = 0; k < np; ++k)
    {
        int r = pc[k].run, t = rt0[r];
        for (int i = rg0[r]; i < pc[k].g0; ++i)
            t += at[i] >= 0;
        pc[k].t0 = t;
    }
    pdc_free_tmp(pdc, at);
    *pieces = pc;
    return np;
}

const pdc_ushort *pdf_textflow_visual_run(PDF *p, const pdf_textflow *tf, const pdc_ushort *g,
                                          int g0, int g1, int t0, int lineend, int order,
                                          pdf_text_options *to, int *span)
{
    pdc_core *pdc = p->pdc;
    const pdf_tf_shaped *sh = tf->shaped;
    int n = g1 - g0;
    *span = 0;
    if (sh == nullptr || n <= 0)
        return g + g0;
    int *at = run_positions(p, tf, g, g0, g1, t0);
    if (to->actualtext)
        *span = begin_run_actualtext(p, sh, at, n);
    if (order == 1)
    {
        pdc_free_tmp(pdc, at);
        return g + g0;
    }
    int *map = static_cast<int *>(
        tmp_block(pdc, (size_t)n, sizeof(int) + sizeof(UBiDiLevel), "pdf_textflow line"));
    UBiDiLevel *lv = reinterpret_cast<UBiDiLevel *>(map + n);
    if (order == 2)
    {
        for (int v = 0; v < n; ++v)
            map[v] = n - 1 - v;
    }
    else
    {
        bool rtlpara;
        if (!glyph_levels(sh, at, n, lv, &rtlpara))
        {
            pdc_free_tmp(pdc, at);
            pdc_free_tmp(pdc, map);
            return g + g0;
        }
        int last = -1; // text position of the last glyph from the text
        for (int i = 0; i < n; ++i)
            if (at[i] >= 0)
                last = at[i];
        // a run that is not the whole line needs the line's order (tab regions keep theirs)
        bool whole = g0 == 0 && last == lineend - 1;
        auto rtl_at = [sh](int t)
        { return t >= 0 && t < sh->len && (sh->level[t] & level_mask) != 0; };
        bool crosses = (g0 > 0 && lv[0] != 0 && rtl_at(t0 - 1)) ||
                       (last >= 0 && last < lineend - 1 && lv[n - 1] != 0 && rtl_at(last + 1));
        // A tab region keeps its own place on the line: its right-to-left text reads in its
        // own order, with a warning, instead of the fit failing half-way through its output.
        if (!whole && (rtlpara || crosses))
            pdc_warning(pdc, PDF_E_FONT_BIDIRECTIONAL_WRITING_MODE, nullptr, nullptr, nullptr,
                        nullptr);
        ubidi_reorderVisual(lv, n, map);
    }
    pdc_ushort *out = static_cast<pdc_ushort *>(
        tmp_block(pdc, (size_t)n, sizeof(pdc_ushort), "pdf_textflow line"));
    for (int v = 0; v < n; ++v)
        out[v] = g[g0 + map[v]];
    bool any;
    set_advance_lists(to, run_adjustments(p, sh, at, map, n, &any), n);
    return out;
}
