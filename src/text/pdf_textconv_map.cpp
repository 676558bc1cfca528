// Mapping of Unicode text to the glyphs of a font: control markers, forced characters,
// vertical forms, fallback fonts, approximate alternatives, the replacement character, the
// glyph-check modes and the OpenType substitutions.
#include "text/pdf_textconv.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "core/pdc_logg.h"
#include "core/pdc_string.h"
#include "core/pdc_vector.h"
#include "font/pdf_font.h"
#include "options/pdc_convert.h"
#include "options/pdc_unicode.h"
#include "fontfile/tt_truetype.h"
#include "text/pdf_text.h"
#include "text/pdf_textconv_priv.h"


// Printable characters: only they make a replaced or shared glyph worth an ActualText.
static bool is_printable(int u)
{
    return u >= 0x20 && !(u >= 0x7F && u <= 0x9F);
}

// Glyph 0 is refused by the standards that forbid .notdef in page text: every PDF/A level
// (PDF/A-1 validators reject a code of glyph 0 in CFF and TrueType programs alike), PDF/UA
// and PDF/X-4/5.
static bool notdef_forbidden(PDF *p)
{
    bool pdfx45 = p->pdfx == 4 || p->pdfx == 5; // the part number, not the level code
    return p->pdfa != 0 || pdfx45 || p->pdfua > 0;
}

int pdf_get_alternative_codes(PDF *p, pdf_font *font, int u, pdc_ushort *uvs, pdc_ushort *gids)
{
    if (u < 0 || u >= 0x10000)
        return 0;
    int cur = u;
    for (int attempt = 0; attempt < 9; ++attempt)
    {
        pdc_ushort found[PDC_GLYPH_SEQ_LIMIT];
        int k = pdc_get_approx_unicodes(p->pdc, cur, found);
        if (k <= 0)
            return 0;
        if (k > PDC_GLYPH_SEQ_LIMIT)
            k = PDC_GLYPH_SEQ_LIMIT;
        int i = 0;
        for (; i < k; ++i)
        {
            gids[i] = pdf_text_unicode2glyph(p, font, found[i], 0);
            if (gids[i] == 0)
                break;
            uvs[i] = found[i];
        }
        if (i == k)
            return k;
        cur = found[0];
    }
    return 0;
}

// The replacement trace of one character.
static void log_text_replacement(PDF *p, pdf_font *font, int pos, int u, const pdc_ushort *uvs,
                                 const pdc_ushort *gids, int n)
{
    pdc_core *pdc = p->pdc;
    if (!pdc_logg_is_enabled(pdc, 2, trc_text))
        return;
    pdc_logg(pdc, "\t\tat Unicode text position %d: U+%04X is replaced with: %s", pos, u,
             n > 1 ? "\n" : "");
    for (int i = 0; i < n; ++i)
    {
        const char *name = font->ft.glyphnames != nullptr && gids[i] < font->ft.numglyphs
                               ? font->ft.glyphnames[gids[i]]
                               : nullptr;
        pdc_logg(pdc, "%sU+%04X GID%4d %s%s%s\n", n > 1 ? "\t\t\t" : "", uvs[i], gids[i],
                 name != nullptr ? "\"" : "", name != nullptr ? name : "",
                 name != nullptr ? "\"" : "");
    }
}

// The first fallback font k that has a glyph for u; -1 when none.
static int find_fallback_glyph(PDF *p, pdf_font *master, int u, pdc_ushort *glyph)
{
    const pdf_fallbackfont *fb = nullptr;
    int n = pdf_get_fallback_fonts(p, master, &fb);
    for (int k = 0; k < n; ++k)
    {
        if (!pdf_font_is_valid(p, fb[k].font))
            continue;
        pdc_ushort g = pdf_text_unicode2glyph(p, pdf_get_font(p, fb[k].font), u, 0);
        if (g != 0)
        {
            *glyph = g;
            return k;
        }
    }
    return -1;
}

// State of one mapping: the output and what it found so far.
struct map_job
{
    PDF *p;
    pdf_font *font;
    pdf_font *master;
    pdf_text_options *to;
    pdf_fitres *stats;
    pdc_ustr *out;
    int flags;
    pdc_ushort pending[128]; // values not yet in out: one string write per block
    int npending;
};

static void flush(map_job *job)
{
    pdc_us_write(job->out, job->pending, (size_t)job->npending);
    job->npending = 0;
}

static void put(map_job *job, pdc_ushort v)
{
    if (job->npending == (int)(sizeof job->pending / sizeof job->pending[0]))
        flush(job);
    job->pending[job->npending++] = v;
}

// Appends glyph g of fallback font k for u; `trace` names u and the font's handle.
static void put_fallback_glyph(map_job *job, int k, pdc_ushort g, int u, const char *trace)
{
    const pdf_fallbackfont *fb = nullptr;
    pdf_get_fallback_fonts(job->p, job->master, &fb);
    pdc_logg_cond(job->p->pdc, 2, trc_text, trace, u, fb[k].font);
    put(job, static_cast<pdc_ushort>(PDF_FALLBACK_SELECTOR(k)));
    put(job, g);
    if (job->stats != nullptr)
        job->stats->replacedchars++;
    job->flags |= PDF_TF_FALLBACK;
}

// Appends glyph 0 for u; false when the document forbids it (3345 stored).
static bool append_notdef(map_job *job, int u, bool counted)
{
    if (!counted && job->stats != nullptr)
        job->stats->unknownchars++;
    if (notdef_forbidden(job->p))
    {
        pdc_set_errmsg(job->p->pdc, PDF_E_PDFA_GLYPH_ID_0, nullptr, nullptr, nullptr, nullptr);
        return false;
    }
    put(job, 0);
    if (is_printable(u))
        job->flags |= PDF_TF_ACTUALTEXT;
    return true;
}

// A character without glyph under glyph check replace: fallback fonts, alternatives, the
// replacement character. False when it must fail (error stored).
static bool replace_missing(map_job *job, int u, int pos)
{
    PDF *p = job->p;
    pdc_core *pdc = p->pdc;
    pdc_ushort uvs[PDC_GLYPH_SEQ_LIMIT];
    pdc_ushort gids[PDC_GLYPH_SEQ_LIMIT];
    int n = 0;
    if (u != 0)
    {
        pdc_ushort g = 0;
        int k = find_fallback_glyph(p, job->master, u, &g);
        if (k >= 0)
        {
            put_fallback_glyph(job, k, g, u, "\t\tUnicode U+%04X found in font %d\n");
            return true;
        }
        // only a character no font of the chain has is replaced: the warning is for those
        pdc_append_errmsg(pdc, PDF_E_FONT_UNICODE_REPLACED_TEXT);
        pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        // an SVG font draws its missing-glyph for them, where the document allows glyph 0
        const pdf_t3font *t3 = job->master->t3font;
        if (t3 != nullptr && t3->svgmissing && !notdef_forbidden(p))
        {
            if (job->stats != nullptr)
                job->stats->unknownchars++;
            put(job, 0);
            if (is_printable(u))
                job->flags |= PDF_TF_ACTUALTEXT;
            return true;
        }
        n = pdf_get_alternative_codes(p, job->master, u, uvs, gids);
        if (n > 0 && job->stats != nullptr)
            job->stats->replacedchars++;
    }
    bool counted = false;
    if (n == 0)
    {
        int r = job->master->replacementchar;
        if (r == -3)
        {
            pdc_set_errmsg(pdc, PDF_E_FONT_GLYPH_UNICODE_VALUE,
                           pdc_errprintf(pdc, "%04X", (unsigned)u), job->master->ft.name, nullptr,
                           nullptr);
            return false;
        }
        if (r == -2)
            return true;
        if (job->stats != nullptr)
            job->stats->unknownchars++;
        counted = true;
        uvs[0] = static_cast<pdc_ushort>(r & 0xFFFF);
        gids[0] = r > 0 ? pdf_text_unicode2glyph(p, job->master, r & 0xFFFF, 0) : 0;
        n = 1;
    }
    log_text_replacement(p, job->master, pos, u, uvs, gids, n);
    for (int i = 0; i < n; ++i)
    {
        if (gids[i] == 0)
        {
            if (!append_notdef(job, u, counted))
                return false;
        }
        else
            put(job, gids[i]);
    }
    if (is_printable(u))
        job->flags |= PDF_TF_ACTUALTEXT;
    return true;
}

// Maps one code point; false when the conversion fails (error stored). *plain gets the glyph
// when u took the font's own glyph with nothing else to note, the case worth remembering.
static bool map_char(map_job *job, int u, int pos, pdc_ushort *plain)
{
    PDF *p = job->p;
    pdc_core *pdc = p->pdc;
    pdf_font *master = job->master;
    pdc_ushort forced = 0;
    int k = pdf_find_glyph_interval(master, u, &forced);
    if (k >= 0)
    {
        put_fallback_glyph(job, k, forced, u, "\t\tUnicode U+%04X adopted from font %d\n");
        return true;
    }
    int asked = u;
    if (job->font->ft.vertical && u < 0xFFFF &&
        !(job->to->featureset.w[PDF_FEATURE_VERT / 32] & (1u << (PDF_FEATURE_VERT % 32))))
    {
        int v = pdc_get_vertical_form(pdc, u);
        if (v != u && v > 0 && pdf_text_unicode2glyph(p, master, v, 0) != 0)
            u = v;
    }
    pdc_ushort g = pdf_text_unicode2glyph(p, master, u, 1);
    if (g != 0)
    {
        put(job, g);
        int gu = pdf_text_glyph2unicode(p, master, g);
        if (gu == u && u == asked)
            *plain = g;
        if (gu != u)
        {
            pdc_logg_cond(pdc, 2, trc_text, "\t\tUnicode U+%04X is an alternative to U+%04X\n", u,
                          gu);
            // the font's Unicode map tells another character for this glyph
            if (is_printable(u))
                job->flags |= PDF_TF_ACTUALTEXT;
        }
        return true;
    }
    int mode = job->to->glyphcheck;
    if (u == 0)
        return mode == PDF_GLYPHCHECK_REPLACE ? replace_missing(job, u, pos)
                                              : append_notdef(job, u, false);
    if (mode == PDF_GLYPHCHECK_ERROR)
        return false;
    if (mode == PDF_GLYPHCHECK_REPLACE)
        return replace_missing(job, u, pos);
    return append_notdef(job, u, false);
}

int pdf_convert_unicode_text(PDF *p, pdc_ushort *utext, int nunits, pdf_text_options *to,
                             pdf_fitres *stats, pdc_ushort **gtext, int *ngtext, int convflags,
                             int raise)
{
    pdc_core *pdc = p->pdc;
    *gtext = nullptr;
    *ngtext = 0;
    pdc_logg_cond(pdc, 1, trc_text, "\tUnicode text [%d]\n", 2 * nunits);
    map_job job{};
    job.p = p;
    job.font = pdf_get_font(p, to->font);
    job.master = pdf_text_masterfont(p, job.font);
    job.to = to;
    job.stats = stats;
    pdf_text_state *ts = pdf_text_state_of(p);
    job.out = ts->ustr_scratch[0];
    pdc_us_rewrite(job.out);
    ts->cjkcode_bytes = -1;

    const pdc_ushort *t = utext;
    size_t n = (size_t)nunits;
    if (to->normalize >= 0)
    {
        size_t nlen = 0;
        pdc_ushort *norm = pdf_normalize_text(p, utext, n, to->normalize, &nlen);
        if (norm != nullptr)
        {
            if (nlen != n || memcmp(norm, utext, n * sizeof(pdc_ushort)) != 0)
                job.flags |= PDF_TF_ACTUALTEXT;
            t = norm;
            n = nlen;
        }
    }

    const pdc_ushort nglyphs = static_cast<pdc_ushort>(job.font->ft.numglyphs);
    // what a code point gave: a text repeats few of them, and the script and plain-glyph
    // look-ups cost more than the rest of a character's way together
    struct memo_slot
    {
        int u;
        int script;
        int control;
        pdc_ushort plain;
    };
    memo_slot memo[256];
    for (memo_slot &m : memo)
        m.u = -1;
    const pdf_t3font *t3 = job.master->t3font;
    bool t3ligatures =
        t3 != nullptr && t3->ligatures != nullptr && pdc_vtr_size(t3->ligatures) > 0;
    int last = -1;
    for (int i = 0; i < (int)n; ++i)
    {
        int pos = i;
        // only a surrogate needs the full decoding
        int u = t[i] < 0xD800 || t[i] > 0xDFFF ? (int)t[i]
                                               : pdc_char16_to_char32(pdc, t, &i, (int)n, pdc_false);
        if (u < 0)
            return pdf_text_conversion_failed(p, convflags, raise, gtext, ngtext);
        last = u;
        memo_slot *m = &memo[u & 0xFF];
        if (m->u != u)
        {
            m->u = u;
            m->script = pdf_get_unicode_script(u);
            m->control = pdc_is_textcontrol_char(u, 2);
            m->plain = 0;
        }
        if (stats != nullptr)
            stats->scriptcounts[m->script]++;
        if (!(convflags & PDF_TF_NOMARKERS))
        {
            int kind = m->control;
            if (kind == 1 || (kind == 2 && (convflags & PDF_TF_LINEBREAKS)))
            {
                if (u == 0x0D && i + 1 < (int)n && t[i + 1] == 0x0A)
                    continue;
                pdc_logg_cond(pdc, 2, trc_text, "\t\tcontrol character U+%04X found\n", u);
                put(&job, nglyphs);
                put(&job, static_cast<pdc_ushort>(u));
                continue;
            }
        }
        // a ligature of a Type 3 font takes the characters it stands for
        if (t3ligatures && u < 0x10000)
        {
            pdc_byte be[2 * PDC_GLYPH_SEQ_LIMIT];
            int units = 0;
            for (int k = i; k < (int) n && units < PDC_GLYPH_SEQ_LIMIT; ++k, ++units)
            {
                be[2 * units] = static_cast<pdc_byte>(t[k] >> 8);
                be[2 * units + 1] = static_cast<pdc_byte>(t[k] & 0xFF);
            }
            int matched = 0;
            int g = pdf_add_t3font_ligature(p, job.master, be, 2 * units, &matched);
            if (g > 0 && matched >= 4)
            {
                put(&job, static_cast<pdc_ushort>(g));
                i += matched / 2 - 1;
                last = t[i];
                continue;
            }
        }
        if (m->plain != 0)
        {
            put(&job, m->plain);
            // the characters after it that took their plain glyph before: the flags of the
            // call are the same for them, so none of them is a marker now
            int *scripts = stats != nullptr ? stats->scriptcounts : nullptr;
            while (i + 1 < (int)n)
            {
                int v = t[i + 1];
                const memo_slot *mv = &memo[v & 0xFF];
                if (mv->u != v || mv->plain == 0 || (v >= 0xD800 && v <= 0xDFFF))
                    break;
                ++i;
                last = v;
                if (scripts != nullptr)
                    scripts[mv->script]++;
                put(&job, mv->plain);
            }
            continue;
        }
        if (!map_char(&job, u, pos, &m->plain))
            return pdf_text_conversion_failed(p, convflags, raise, gtext, ngtext);
    }
    if (last == 0xAD)
        job.flags |= PDF_TF_SOFTHYPHEN;

    pdc_ustr *actual = ts->ustr_scratch[1];
    pdc_us_rewrite(actual);
    if (to->actualtext && !(convflags & (PDF_TF_LINEBREAKS | PDF_TF_MEASURE)))
        pdc_us_write(actual, t, n);
    if (t != utext)
        pdc_free_tmp(pdc, const_cast<pdc_ushort *>(t));
    pdc_free_tmp(pdc, utext);

    flush(&job);
    job.flags |= pdf_text_apply_features(p, job.master, to, job.out);
    int count = (int)pdc_us_length(job.out);
    *gtext = const_cast<pdc_ushort *>(pdc_us_get_cptr(job.out));
    *ngtext = count;
    if (count == 0)
        job.flags |= PDF_TF_EMPTY;
    return job.flags;
}

bool pdf_text_features_apply(const pdf_font *master, const pdf_text_options *to)
{
    // a feature request: the feature bits 1 to FNT_MAX_FEATURE other than the vertical forms
    constexpr auto asking = [](int word)
    {
        pdc_uint32 m = 0;
        for (int c = 32 * word; c < 32 * word + 32; ++c)
            if (c > 0 && c <= FNT_MAX_FEATURE && c != FNT_FEATURE_VERT)
                m |= 1u << (c % 32);
        return m;
    };
    static constexpr pdc_uint32 asks[3] = {asking(0), asking(1), asking(2)};
    const pdc_uint32 *w = to->featureset.w;
    bool asked = (w[0] & asks[0]) != 0 || (w[1] & asks[1]) != 0 || (w[2] & asks[2]) != 0;
    // the vertical forms a vertical font asks for by itself are no request of the client's:
    // a font without substitutions shows its plain glyphs without a warning
    return asked || (master->gsub != nullptr && master->gsublength != 0);
}

int pdf_text_apply_features(PDF *p, pdf_font *master, pdf_text_options *to, pdc_ustr *out)
{
    if (!pdf_text_features_apply(master, to))
        return 0;
    const pdc_uint32 *w = to->featureset.w;
    // the record keeps the set in 32-bit words, the font code wants bit n in byte n / 8
    char request[FNT_FEATURE_BYTES] = {};
    for (int c = 0; c < FNT_FEATURE_BYTES * 8; ++c)
        if (w[c / 32] & (1u << (c % 32)))
            pdc_setbit(request, c);
    // the font's state keeps one selection for every record that uses the font: mark the
    // request changed so that another record's selection is never reused
    pdc_setbit(request, 0);
    int maxlookup = pdf_select_gsub_features(p, master, request, to->scriptcode, to->language);
    if (maxlookup < 0)
        return 0;
    const pdc_ushort *glyphs = nullptr;
    int len = 0;
    if (!pdf_apply_gsub(p, master, maxlookup, pdc_us_get_cptr(out), (int)pdc_us_length(out),
                        &glyphs, &len))
        return 0;
    pdc_us_rewrite(out);
    pdc_us_write(out, glyphs, (size_t)len);
    return PDF_TF_ACTUALTEXT;
}
