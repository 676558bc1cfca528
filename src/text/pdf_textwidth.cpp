// Widths and heights of converted text, and the split into runs of one font where fallback
// fonts stand in.
#include "text/pdf_textconv.h"

#include <math.h>

#include "api/pdf_lib.h"
#include "core/pdc_logg.h"
#include "font/pdf_font.h"
#include "fontfile/fnt_cmap.h"
#include "text/pdf_text.h"
#include "text/pdf_textconv_priv.h"

int pdf_check_marker_code(const pdf_font *font, const pdc_ushort *text, int *index,
                          pdc_ushort *value)
{
    if (*value != font->ft.numglyphs)
        return 1;
    *index += 1;
    if (text[*index] == 0xA0)
    {
        *value = font->nbspgid;
        return 0;
    }
    return 1;
}

int pdf_count_text_glyphs(const pdf_font *font, const pdc_ushort *text, int end)
{
    int n = 0;
    for (int i = 0; i < end; ++i)
    {
        pdc_ushort v = text[i];
        if (v < font->ft.numglyphs)
            ++n;
        else if (v == font->ft.numglyphs && i + 1 < end)
            n += text[++i] == 0xA0 ? 1 : 0;
        // a fallback selector is no glyph; the glyph after it counts on the next step
    }
    return n;
}

// Width of glyph g in thousandths; a value outside the font's glyphs has none.
static int glyph_width(const pdf_font *font, int g)
{
    if (font->opt.monospace)
        return font->opt.monospace;
    const fnt_font *ft = &font->ft;
    return g >= 0 && g < ft->numglyphs && ft->gid2width != nullptr ? ft->gid2width[g] : 0;
}

static int glyph_advance(const pdf_font *font, int g)
{
    const fnt_font *ft = &font->ft;
    if (ft->gid2vmetric == nullptr || g < 0 || g >= ft->numglyphs)
        return 1000;
    return ft->gid2vmetric[g].advance;
}

int pdf_text_cmap_bytes_end(PDF *p, const pdc_ushort *text, int last)
{
    int end = 2 * (last + 1);
    // The pad byte of an odd text is no code; the byte length of the conversion says which
    // zero byte is the pad, so a genuine last 0x00 stays.
    const pdf_text_state *ts = p->text_state;
    if (ts != nullptr && text == pdc_us_get_cptr(ts->ustr_scratch[0]) && ts->cjkcode_bytes >= 0)
        return end > ts->cjkcode_bytes ? ts->cjkcode_bytes : end;
    return (text[last] & 0xFF) == 0 ? end - 1 : end;
}

int pdf_text_next_cmap_cid(PDF *p, fnt_cmap *cmap, const pdc_ushort *text, int *pos, int end)
{
    pdc_byte code[4];
    int n = end - *pos < 4 ? end - *pos : 4;
    if (n <= 0)
        return -1;
    for (int i = 0; i < n; ++i)
    {
        int b = *pos + i;
        code[i] = static_cast<pdc_byte>(b % 2 == 0 ? text[b / 2] >> 8 : text[b / 2] & 0xFF);
    }
    int used = 0;
    int cid = fnt_cmap_code2cid(pdf_font_cmapstack(p), cmap, code, &used, n);
    if (cid < 0 || used <= 0)
        return -1;
    *pos += used;
    return cid;
}

// cjkcode text: the client's CMap bytes, read code by code.
static void measure_cjkcode(PDF *p, pdf_font *font, const pdc_ushort *text, int first, int last,
                            bool vertical, double *W, double *H, int *c)
{
    fnt_cmap *cmap = pdf_text_font_cmap(p, font);
    if (cmap == nullptr)
        return;
    const fnt_font *ft = &font->ft;
    int pos = 2 * first;
    int end = pdf_text_cmap_bytes_end(p, text, last);
    while (pos < end)
    {
        int cid = pdf_text_next_cmap_cid(p, cmap, text, &pos, end);
        if (cid < 1)
            return;
        int g = ft->cid2gid != nullptr && ft->numcids > 0
                    ? (cid < ft->numcids ? ft->cid2gid[cid] : -1)
                    : (cid & 0xFFFF);
        int w = glyph_width(font, g);
        if (vertical)
        {
            *W = fmax(*W, w);
            *H += glyph_advance(font, g);
        }
        else
            *W += w;
        *c += 1;
    }
}

// How horizontal glyphs of the font measure: by their table widths alone (plain: no vertical
// writing, kerning, client advances or fixed width), by them and the kerning of their pairs
// (kerned), or neither (general).
enum measure_kind
{
    measure_general,
    measure_plain,
    measure_kerned
};
static measure_kind measure_kind_of(const pdf_font *font, const pdf_text_options *to)
{
    const fnt_font *ft = &font->ft;
    if (ft->vertical || to->xadvancelist != nullptr || font->opt.monospace ||
        ft->gid2width == nullptr)
        return measure_general;
    return to->kerning && ft->numkernpairs > 0 ? measure_kerned : measure_plain;
}

// The width sum of horizontal glyphs without kerning or advances in thousandths; `c` gets
// the glyphs, `k` the spaces among them when `spaces` asks.
template <bool spaces>
static long sum_plain_widths(const pdf_font *font, const pdc_ushort *text, int first, int last,
                             int *c, int *k)
{
    const unsigned ng = (unsigned)font->ft.numglyphs;
    const unsigned space = font->spacegid;
    const pdc_ushort *widths = font->ft.gid2width;
    long sum = 0;
    int markers = 0, nspaces = 0;
    for (int i = first; i <= last; ++i)
    {
        unsigned v = text[i];
        if (v < ng)
        {
            sum += widths[v];
            if (spaces)
                nspaces += v == space;
            continue;
        }
        // entries that are no glyph of their own: a marker with its character makes one
        // glyph or none, a selector none
        pdc_ushort m = (pdc_ushort)v;
        int at = i;
        if (i >= last || pdf_check_marker_code(font, text, &i, &m) != 0)
        {
            markers += i - at + 1;
            continue;
        }
        sum += widths[m];
        markers += i - at;
    }
    *c = last - first + 1 - markers;
    *k = nspaces;
    return sum;
}

// As sum_plain_widths with the kerning of each pair of glyphs (the pairs run across the
// entries that are no glyph); the amounts are whole thousandths, so the sum is exact.
static long sum_kerned_widths(const pdf_font *font, const pdc_ushort *text, int first, int last,
                              int *c, int *k)
{
    fnt_font *ft = const_cast<fnt_font *>(&font->ft);
    const unsigned ng = (unsigned)ft->numglyphs;
    const unsigned space = font->spacegid;
    const pdc_ushort *widths = ft->gid2width;
    long sum = 0;
    int glyphs = 0, nspaces = 0;
    unsigned prev = 0;
    fnt_kernrows kr = {};
    const bool rows = fnt_get_kernrows(ft, &kr);
    for (int i = first; i <= last; ++i)
    {
        pdc_ushort v = text[i];
        if (v < ng)
            nspaces += v == space;
        else if (i >= last || pdf_check_marker_code(font, text, &i, &v) != 0)
            continue;
        sum += v < ng ? widths[v] : 0;
        if (i > first)
            sum += rows && prev < kr.cols && v < kr.cols
                       ? kr.at(prev, v)
                       : (long)fnt_kernvalue(ft, (pdc_ushort)prev, v);
        prev = v;
        ++glyphs;
    }
    *c = glyphs;
    *k = nspaces;
    return sum;
}

double pdf_calculate_textwidth(PDF *p, const pdc_ushort *text, int first, int last, int flags,
                               pdf_text_options *to, double *height)
{
    if (height != nullptr)
        *height = 0;
    if (flags & PDF_TF_FALLBACK)
        return pdf_process_fallback_runs(p, text, first, last,
                                         flags & ~(PDF_TF_FALLBACK | PDF_TF_PLACERUNS), to, nullptr,
                                         height);
    if (last < first || text == nullptr)
        return 0;
    pdf_font *font = pdf_get_font(p, to->font);
    const fnt_font *ft = &font->ft;
    bool vertical = ft->vertical || (flags & PDF_TF_VERTICAL);
    // the font is at hand: measuring word by word pays no second font look-up
    pdf_calc_font_fakeboldwidth(font, to);
    double s = (to->fontsize - to->fakeboldwidth) / 1000.0;
    double W = 0, H = 0;
    int c = 0, k = 0;

    if (pdf_font_keeps_cmap_codes(font))
    {
        measure_cjkcode(p, font, text, first, last, vertical, &W, &H, &c);
    }
    else if (!vertical && measure_kind_of(font, to) == measure_plain)
    {
        // the common case, plain horizontal glyphs: widths summed straight from the table;
        // spaces only count for word spacing
        long sum = fabs(to->wordspacing) > PDF_SMALL
                       ? sum_plain_widths<true>(font, text, first, last, &c, &k)
                       : sum_plain_widths<false>(font, text, first, last, &c, &k);
        W = (double)sum;
    }
    else if (!vertical && measure_kind_of(font, to) == measure_kerned)
    {
        // kerned horizontal glyphs
        W = (double)sum_kerned_widths(font, text, first, last, &c, &k);
    }
    else
    {
        bool kern = to->kerning && ft->numkernpairs > 0;
        double *adv = const_cast<double *>(to->xadvancelist);
        pdc_ushort prev = 0;
        for (int i = first; i <= last; ++i)
        {
            pdc_ushort v = text[i];
            if (v < ft->numglyphs)
            {
                if (v == font->spacegid)
                    ++k;
            }
            else if (i >= last || pdf_check_marker_code(font, text, &i, &v) != 0)
                continue;
            int glyph = c++;
            int w = glyph_width(font, v);
            if (vertical)
            {
                W = fmax(W, w);
                H += glyph_advance(font, v);
                if (i > first && kern)
                    H += fnt_get_kernvalue(const_cast<fnt_font *>(ft), prev, v);
            }
            else
            {
                W += w;
                if (i > first && kern)
                    W += fnt_get_kernvalue(const_cast<fnt_font *>(ft), prev, v);
                // client advances belong to glyphs, not to positions of the converted text
                if (adv != nullptr && glyph < to->nxadvancelist)
                {
                    if ((flags & PDF_TF_XADVANCE) && fabs(s) > PDF_SMALL)
                        adv[glyph] = adv[glyph] / s - w;
                    W += adv[glyph];
                }
            }
            prev = v;
        }
    }
    return pdf_scale_text_width(to, W, H, c, k, vertical, height);
}

double pdf_plain_text_width(const pdf_text_options *to, long sum, int nglyphs)
{
    return pdf_scale_text_width(to, (double)sum, 0, nglyphs, 0, false, nullptr);
}

// The width table of the font of `to` where its glyphs measure as `kind`, else null.
static const pdc_ushort *width_table(PDF *p, pdf_text_options *to, measure_kind kind)
{
    pdf_font *font = pdf_get_font(p, to->font);
    if (pdf_font_keeps_cmap_codes(font) || measure_kind_of(font, to) != kind)
        return nullptr;
    pdf_calc_font_fakeboldwidth(font, to);
    return font->ft.gid2width;
}

const pdc_ushort *pdf_plain_width_table(PDF *p, pdf_text_options *to)
{
    return width_table(p, to, measure_plain);
}

const pdc_ushort *pdf_kerned_width_table(PDF *p, pdf_text_options *to)
{
    return width_table(p, to, measure_kerned);
}

// Font, size and rise of one run.
struct text_run
{
    int font;
    double size;
    double rise;
};

// The page's text state takes the font, size and rise of run `r` (and a leading), and so does
// `to`, the record the run is placed with. `to` may be the page's own record, given the run's
// values for measuring already: the setters must find the values it had before (`was`) to
// know what changed.
static void set_run_state(PDF *p, pdf_text_options *to, const text_run &was, const text_run &r,
                          const double *leading)
{
    to->font = was.font;
    to->fontsize = was.size;
    to->textrise = was.rise;
    pdf_set_tstate(p, r.font, to_font);
    pdf_set_tstate(p, r.size, to_fontsize);
    pdf_set_tstate(p, r.rise, to_textrise);
    if (leading != nullptr)
        pdf_set_tstate(p, *leading, to_leading);
    to->font = r.font;
    to->fontsize = r.size;
    to->textrise = r.rise;
}

double pdf_process_fallback_runs(PDF *p, const pdc_ushort *text, int first, int last, int flags,
                                 pdf_text_options *to, const pdf_decoration *const *decor,
                                 double *height)
{
    pdc_core *pdc = p->pdc;
    if (height != nullptr)
        *height = 0;
    const text_run own = {to->font, to->fontsize, to->textrise};
    const double L = to->leading;
    const double *const X = to->xadvancelist;
    const int NX = to->nxadvancelist;
    const double *const A = to->advancelist;
    const int NA = to->nadvancelist;
    const double lead = to->leadoffset;
    pdf_font *master = pdf_get_font(p, own.font);
    const int nglyphs = master->ft.numglyphs;
    const pdf_fallbackfont *fb = nullptr;
    int nfb = pdf_get_fallback_fonts(p, master, &fb);
    bool placing = (flags & PDF_TF_PLACERUNS) != 0;
    int runflags = flags & ~(PDF_TF_FALLBACK | PDF_TF_PLACERUNS);

    double totalw = 0, totalh = 0;
    int runstart = first, runglyphs = 0;
    text_run run = own, sel = own;
    int glyphs = 0; // glyphs before entry i: the client advances belong to them
    bool after_selector = false;
    for (int i = first; i <= last + 1; ++i)
    {
        text_run cur = own;
        int isglyph = 1;
        if (i == last + 1)
            cur.font = -1;
        else if (after_selector)
        {
            cur = sel;
            after_selector = false;
        }
        else if (text[i] == nglyphs)
        {
            // a marker pair stays in the current run
            glyphs += i < last && text[i + 1] == 0xA0 ? 1 : 0;
            ++i;
            continue;
        }
        else if (text[i] > nglyphs && PDF_FALLBACK_INDEX(text[i]) < nfb)
        {
            int j = PDF_FALLBACK_INDEX(text[i]);
            const pdf_fallbackfont &e = fb[j];
            cur.font = e.font;
            cur.size = (e.flags & PDF_FB_RELFONTSIZE) ? e.fontsize * own.size : e.fontsize;
            double ownrise =
                (e.flags & PDF_FB_RELTEXTRISE) ? e.textrise * cur.size : e.textrise;
            cur.rise = own.rise + ownrise;
            pdc_logg_cond(
                pdc, 3, trc_text,
                "\t\tgidtext[%2d]: fallbackfont %d found (index=%d, fontsize=%g, textrise=%g)\n", i,
                cur.font, j, cur.size, ownrise);
            sel = cur;
            after_selector = true;
            isglyph = 0;
        }
        else
        {
            // values that are neither glyphs nor pairs are skipped by the measuring
            isglyph = text[i] < nglyphs ? 1 : 0;
            if (run.font != own.font)
                pdc_logg_cond(pdc, 3, trc_text, "\t\tgidtext[%2d]: masterfont %d found\n", i,
                              own.font);
        }

        if (i > runstart && cur.font != run.font)
        {
            const text_run was = {to->font, to->fontsize, to->textrise};
            to->font = run.font;
            to->fontsize = run.size;
            to->textrise = run.rise;
            to->xadvancelist = X != nullptr && runglyphs < NX ? X + runglyphs : nullptr;
            to->nxadvancelist = X != nullptr && runglyphs < NX ? NX - runglyphs : 0;
            // the vertical offsets of shaped glyphs are counted the same way
            to->advancelist = A != nullptr && runglyphs < NA ? A + runglyphs : nullptr;
            to->nadvancelist = A != nullptr && runglyphs < NA ? NA - runglyphs : 0;
            to->leadoffset = runstart == first ? lead : 0; // the line's first glyph only
            int rf = runflags | (placing && i == last + 1 ? PDF_TF_LASTRUN : 0);
            double h = 0;
            double w = pdf_calculate_textwidth(p, text, runstart, i - 1, rf, to, &h);
            if (!placing)
            {
                totalw += w;
                totalh += h;
            }
            else
            {
                pdc_logg_cond(pdc, 3, trc_text, "\t\tplace text[%d-%d] with font %d\n", runstart,
                              i - 1, run.font);
                set_run_state(p, to, was, run, &L);
                pdf_place_text(p, text, runstart, i - 1, rf, to, decor, w, h);
                runflags &= ~PDF_TF_NEXTLINE;
            }
            runstart = i;
            runglyphs = glyphs;
        }
        if (i == runstart)
            run = cur;
        glyphs += isglyph;
    }
    const text_run last_run = {to->font, to->fontsize, to->textrise};
    to->font = own.font;
    to->fontsize = own.size;
    to->textrise = own.rise;
    to->xadvancelist = X;
    to->nxadvancelist = NX;
    to->advancelist = A;
    to->nadvancelist = NA;
    to->leadoffset = lead;
    if (placing)
    {
        set_run_state(p, to, last_run, own, nullptr);
        return 0;
    }
    if (height != nullptr)
        *height = totalh;
    return totalw;
}

double pdf_get_char_width(PDF *p, pdc_ushort code, pdf_text_options *to)
{
    return pdf_calculate_textwidth(p, &code, 0, 0, 0, to, nullptr);
}

double pdf_remove_last_charspacing(double width, const pdf_text_options *to)
{
    if (fabs(width) < PDF_SMALL)
        return width;
    return width - to->horizscaling * (to->charspacing + to->fakeboldwidth);
}

double pdf_get_kerning_width(PDF *p, pdc_ushort g1, pdc_ushort g2, const pdf_text_options *to)
{
    pdf_font *font = pdf_get_font(p, to->font);
    return fnt_get_kernvalue(&font->ft, g1, g2) * to->horizscaling * to->fontsize / 1000.0;
}
