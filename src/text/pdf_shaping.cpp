// Shaping of a Unicode text with HarfBuzz over ICU's bidi runs and script runs.
#include "text/pdf_shaping.h"

#include <hb-icu.h>
#include <hb.h>
#include <string.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include "api/pdf_errtab.h"
#include "document/pdf_document.h"
#include "options/pdc_unicode.h"
#include "text/pdf_textconv.h"
#include "text/pdf_textconv_priv.h"

namespace
{

// What HarfBuzz and ICU allocate themselves: closed by the temporary list whether the
// layout ends normally or an out-of-memory raise unwinds it.
struct shape_state
{
    UBiDi *bidi;
    hb_buffer_t *buf;
    hb_font_t **fonts; // [0] the base font, [1 + j] fallback font j; made on first use
    int nfonts;
};

void destroy_state(void *, void *mem)
{
    shape_state *st = static_cast<shape_state *>(mem);
    if (st->bidi != nullptr)
        ubidi_close(st->bidi);
    if (st->buf != nullptr)
        hb_buffer_destroy(st->buf);
    for (int i = 0; st->fonts != nullptr && i < st->nfonts; ++i)
        if (st->fonts[i] != nullptr)
            hb_font_destroy(st->fonts[i]);
}

// Font functions answer from the font record, bound for this one layout only.
hb_bool_t nominal_glyph(hb_font_t *, void *data, hb_codepoint_t u, hb_codepoint_t *glyph, void *)
{
    pdf_font *font = static_cast<pdf_font *>(data);
    pdc_ushort gid = fnt_unicode2gid(&font->ft, (int) u);
    *glyph = gid;
    return gid != 0;
}

int glyph_width(const pdf_font *font, hb_codepoint_t gid)
{
    const fnt_font *ft = &font->ft;
    if ((int) gid >= ft->numglyphs)
        return 0;
    return ft->gid2width != nullptr ? ft->gid2width[gid] : ft->m.defWidth;
}

hb_position_t h_advance(hb_font_t *, void *data, hb_codepoint_t gid, void *)
{
    return glyph_width(static_cast<pdf_font *>(data), gid);
}

hb_font_funcs_t *font_funcs()
{
    // made once; HarfBuzz's immutable function tables are safe to share between threads
    static hb_font_funcs_t *funcs = [] {
        hb_font_funcs_t *f = hb_font_funcs_create();
        hb_font_funcs_set_nominal_glyph_func(f, nominal_glyph, nullptr, nullptr);
        hb_font_funcs_set_glyph_h_advance_func(f, h_advance, nullptr, nullptr);
        hb_font_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

// Line breaks and invisible format characters give no glyph; the no-break space does.
bool dropped_char(int c)
{
    if (c == 0xA0)
        return false;
    int8_t t = u_charType(c);
    return t == U_CONTROL_CHAR || t == U_FORMAT_CHAR || t == U_LINE_SEPARATOR ||
           t == U_PARAGRAPH_SEPARATOR;
}

int code_point_at(const pdc_ushort *u, int len, int i)
{
    UChar32 c;
    int k = i;
    U16_NEXT(reinterpret_cast<const UChar *>(u), k, len, c);
    return c;
}

struct out_list
{
    pdf_shape_result *res;
    int cap;
    double pen; // x of the next glyph in thousandths
    double *xpos;
};

void append_glyph(pdc_core *pdc, out_list *o, pdc_ushort gid, int cluster, double xpos,
                  double yoff, bool rtl, int font)
{
    pdf_shape_result *r = o->res;
    if (r->nglyphs == o->cap)
    {
        int cap = o->cap * 2 + 16;
        size_t n = (size_t) cap;
        void **arrays[] = {(void **) &r->glyphs,   (void **) &r->clusters, (void **) &r->advances,
                           (void **) &r->xadjust,  (void **) &r->yoffsets, (void **) &o->xpos,
                           (void **) &r->rtlglyph, (void **) &r->fonts,    (void **) &r->levels};
        size_t sizes[] = {sizeof *r->glyphs, sizeof(int),    sizeof(double),
                          sizeof(double),    sizeof(double), sizeof(double),
                          sizeof *r->rtlglyph, sizeof(int),  sizeof *r->levels};
        for (size_t i = 0; i < sizeof sizes / sizeof *sizes; ++i)
        {
            size_t bytes = pdc_mul_size(pdc, n, sizes[i], "pdf_shape_unicode");
            *arrays[i] = *arrays[i] == nullptr
                             ? pdc_malloc_tmp(pdc, bytes, "pdf_shape_unicode", nullptr, nullptr)
                             : pdc_realloc_tmp(pdc, *arrays[i], bytes, "pdf_shape_unicode");
        }
        o->cap = cap;
    }
    int k = r->nglyphs++;
    r->glyphs[k] = gid;
    r->clusters[k] = cluster;
    o->xpos[k] = xpos;
    r->yoffsets[k] = yoff;
    r->rtlglyph[k] = rtl ? 1 : 0;
    r->levels[k] = rtl ? 1 : 0;
    r->fonts[k] = font;
}

// Script of each UTF-16 unit: characters common to all scripts take their neighbour's, the
// leading ones the first real script of the range.
void resolve_scripts(const pdc_ushort *u, int start, int end, int script, int *scripts)
{
    int last = -1;
    for (int i = start; i < end; ++i)
    {
        int s = script;
        if (s < 0)
        {
            UErrorCode err = U_ZERO_ERROR;
            s = uscript_getScript(code_point_at(u, end, i), &err);
            if (U_FAILURE(err) || s == USCRIPT_COMMON || s == USCRIPT_INHERITED)
                s = last;
        }
        scripts[i] = s;
        if (s >= 0)
            last = s;
    }
    int next = last >= 0 ? last : USCRIPT_COMMON;
    for (int i = end - 1; i >= start; --i)
    {
        if (scripts[i] < 0)
            scripts[i] = next;
        else
            next = scripts[i];
    }
}

// The HarfBuzz font over font k's face (0 the base font, 1 + j fallback font j), made on
// first use; null for a font without layout tables.
hb_font_t *hb_font_of(shape_state *st, int k, pdf_font *font)
{
    if (st->fonts[k] == nullptr && font->icufont != nullptr)
    {
        hb_face_t *face = pdf_get_icufont_face(font->icufont);
        if (face == nullptr)
            return nullptr;
        hb_font_t *f = hb_font_create(face);
        hb_font_set_funcs(f, font_funcs(), font, nullptr);
        // at 1000 units per em every position comes back in thousandths of the font size
        hb_font_set_scale(f, 1000, 1000);
        st->fonts[k] = f;
    }
    return st->fonts[k];
}

void map_char(pdc_core *pdc, pdf_font *font, int fontindex, const pdc_ushort *u, int len,
              int i, bool rtl, out_list *o)
{
    int c = code_point_at(u, len, i);
    pdc_ushort gid = fnt_unicode2gid(&font->ft, c);
    if (gid == 0 || dropped_char(c))
        return;
    append_glyph(pdc, o, gid, i, o->pen, 0, rtl, fontindex);
    o->pen += glyph_width(font, gid);
}

// A font without layout tables takes u[start, end) character by character, in visual order.
void map_run(pdc_core *pdc, pdf_font *font, int fontindex, const pdc_ushort *u, int len,
             int start, int end, bool rtl, out_list *o)
{
    if (!rtl)
    {
        for (int i = start; i < end; i += U16_LENGTH(code_point_at(u, len, i)))
            map_char(pdc, font, fontindex, u, len, i, rtl, o);
        return;
    }
    for (int i = end; i > start;)
    {
        --i;
        if (i > start && U16_IS_TRAIL(u[i]) && U16_IS_LEAD(u[i - 1]))
            --i;
        map_char(pdc, font, fontindex, u, len, i, rtl, o);
    }
}

// Shapes u[start, end) in one script and font; the whole text stays in the buffer as context.
bool shape_run(pdc_core *pdc, const pdf_font *font, hb_font_t *hbfont, int fontindex,
               shape_state *st, const pdc_ushort *u, int len, int start, int end, int script,
               bool rtl, const char *language, double ydir, out_list *o)
{
    hb_buffer_clear_contents(st->buf);
    hb_buffer_add_utf16(st->buf, reinterpret_cast<const uint16_t *>(u), len, (unsigned) start,
                        end - start);
    hb_buffer_set_direction(st->buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(st->buf, hb_icu_script_to_script(static_cast<UScriptCode>(script)));
    // the language comes from the caller's tag only: never from the process locale
    if (language != nullptr && *language != 0)
        hb_buffer_set_language(st->buf, hb_language_from_string(language, -1));
    hb_buffer_set_cluster_level(st->buf, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
    // Kerning is applied by the text output from the font's kerning pairs, and ligatures are
    // the client's choice through the feature options: both off here. The features a script
    // needs (Arabic joining forms, required ligatures, Indic reordering, marks) stay on.
    static const hb_feature_t features[] = {
        {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    };
    hb_shape(hbfont, st->buf, features, 3);
    if (!hb_buffer_allocation_successful(st->buf))
        return false;
    unsigned n = 0;
    const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(st->buf, &n);
    const hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(st->buf, nullptr);
    for (unsigned i = 0; i < n; ++i)
    {
        hb_codepoint_t gid = info[i].codepoint;
        int cluster = (int) info[i].cluster;
        double xpos = o->pen + pos[i].x_offset;
        o->pen += pos[i].x_advance;
        if (gid == 0 || (int) gid >= font->ft.numglyphs || cluster >= len ||
            dropped_char(code_point_at(u, len, cluster)))
            continue;
        // HarfBuzz's y runs up; the text output's offsets follow the content's y direction
        append_glyph(pdc, o, (pdc_ushort) gid, cluster, xpos, ydir * pos[i].y_offset, rtl,
                     fontindex);
    }
    return true;
}

// Gives every shaped glyph the characters of its cluster (those that gave no glyph left out)
// as its text in the font: a contextual form reads as its letter, a ligature as its letters.
// Returns 0 when a glyph cannot stand for its cluster alone: it shares the cluster with other
// glyphs, or the font has it standing for other text already.
bool record_cluster_texts(PDF *p, pdf_font *font, pdf_font *const *fallback, const pdc_ushort *u,
                          int len, const pdf_shape_result *res)
{
    pdc_core *pdc = p->pdc;
    size_t n = pdc_mul_size(pdc, (size_t) len + 1, sizeof(int), "pdf_shape_textline");
    int *count = static_cast<int *>(pdc_calloc_tmp(pdc, n, "pdf_shape_textline", nullptr, nullptr));
    int *end = static_cast<int *>(pdc_malloc_tmp(pdc, n, "pdf_shape_textline", nullptr, nullptr));
    for (int k = 0; k < res->nglyphs; ++k)
        count[res->clusters[k]]++;
    // a cluster reaches up to the next one in the text
    for (int i = len - 1, next = len; i >= 0; --i)
    {
        end[i] = next;
        if (count[i] > 0)
            next = i;
    }
    bool whole = true;
    for (int k = 0; k < res->nglyphs; ++k)
    {
        int c = res->clusters[k];
        if (count[c] > 1)
        {
            whole = false;
            continue;
        }
        pdc_ushort text[PDC_GLYPH_SEQ_LIMIT];
        int m = 0;
        bool fits = true;
        for (int i = c; i < end[c];)
        {
            int cp = code_point_at(u, len, i);
            int units = cp > 0xFFFF ? 2 : 1;
            if (!dropped_char(cp) || i == c)
            {
                if (m + units > PDC_GLYPH_SEQ_LIMIT)
                {
                    fits = false;
                    break;
                }
                for (int j = 0; j < units; ++j)
                    text[m++] = u[i + j];
            }
            i += units;
        }
        // Readers take the text of right-to-left glyphs as standing in visual order and
        // reverse it with the glyphs: a ligature's letters are given last first.
        if (fits && res->rtlglyph[k])
        {
            // code points reversed, surrogate pairs kept in order
            pdc_ushort reversed[PDC_GLYPH_SEQ_LIMIT];
            UErrorCode err = U_ZERO_ERROR;
            ubidi_writeReverse(reinterpret_cast<const UChar *>(text), m,
                               reinterpret_cast<UChar *>(reversed), m, 0, &err);
            if (U_SUCCESS(err))
                memcpy(text, reversed, sizeof *text * static_cast<size_t>(m));
            else
                fits = false;
        }
        pdf_font *gf = res->fonts[k] < 0 ? font : fallback[res->fonts[k]];
        if (!fits || !pdf_set_shaped_glyph_text(p, gf, res->glyphs[k], text, m))
            whole = false;
    }
    pdc_free_tmp(pdc, count);
    pdc_free_tmp(pdc, end);
    return whole;
}

} // namespace

bool pdf_record_shaped_cluster_texts(PDF *p, pdf_font *font, const pdc_ushort *u, int len,
                                     const pdf_shape_result *res)
{
    return record_cluster_texts(p, font, nullptr, u, len, res);
}

int pdf_shape_unicode(PDF *p, pdf_font *font, const pdc_ushort *u, int len, int script,
                      const char *language, double ydir, pdf_shape_result *res,
                      const pdf_shape_runs *runs)
{
    pdc_core *pdc = p->pdc;
    memset(res, 0, sizeof *res);
    if (font->icufont == nullptr)
    {
        const char *name = font->apiname != nullptr ? font->apiname : font->ft.name;
        pdc_error(pdc, PDF_E_FONT_CANNOT_PERFORM_TEXT_MEET, name, nullptr, nullptr, nullptr);
        return 0;
    }
    if (len <= 0)
        return 1;
    int nfallback = runs != nullptr ? runs->nfallback : 0;
    // the font list lies in the same block, so that the destructor never outlives it
    size_t fontbytes =
        pdc_mul_size(pdc, (size_t) nfallback + 1, sizeof(hb_font_t *), "pdf_shape_unicode");
    shape_state *st = static_cast<shape_state *>(pdc_calloc_tmp(
        pdc, sizeof *st + fontbytes, "pdf_shape_unicode", nullptr, destroy_state));
    st->fonts = reinterpret_cast<hb_font_t **>(st + 1);
    st->nfonts = nfallback + 1;
    int *scripts = static_cast<int *>(pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t) len, sizeof(int), "pdf_shape_unicode"),
        "pdf_shape_unicode", nullptr, nullptr));
    out_list o = {res, 0, 0.0, nullptr};
    UErrorCode err = U_ZERO_ERROR;
    const char *failure = nullptr;
    int errnum = PDF_E_TEXT_BIDI_ALGORITHM_FAILED;
    hb_font_t *base = hb_font_of(st, 0, font);
    if (base != nullptr)
        st->buf = hb_buffer_create();
    st->bidi = ubidi_openSized(len, 0, &err);
    if (U_SUCCESS(err))
        ubidi_setPara(st->bidi, reinterpret_cast<const UChar *>(u), len, UBIDI_DEFAULT_LTR,
                      nullptr, &err);
    int nruns = U_SUCCESS(err) ? ubidi_countRuns(st->bidi, &err) : 0;
    // font of a unit: -1 the base font, j fallback font j
    auto font_at = [runs](int i) { return runs != nullptr ? runs->font[i] : -1; };
    if (U_FAILURE(err))
        failure = u_errorName(err);
    else if (base == nullptr || !hb_buffer_allocation_successful(st->buf))
    {
        errnum = PDF_E_TEXT_TEXT_SHAPING_FAILED;
        failure = "out of memory";
    }
    else
    {
        res->rtl = ubidi_getParaLevel(st->bidi) & 1;
        res->direction = (int) ubidi_getDirection(st->bidi);
        res->nruns = nruns;
        for (int k = 0; k < nruns && failure == nullptr; ++k)
        {
            int32_t start = 0, length = 0;
            bool rtl = ubidi_getVisualRun(st->bidi, k, &start, &length) == UBIDI_RTL;
            int end = start + length;
            resolve_scripts(u, start, end, script, scripts);
            // pieces of one script and font; those of a right-to-left run come out last
            // first: visual order
            auto same = [&](int a, int b) {
                return scripts[a] == scripts[b] && font_at(a) == font_at(b);
            };
            int i = rtl ? end : start;
            while (failure == nullptr && (rtl ? i > start : i < end))
            {
                int j = i;
                if (rtl)
                    while (j > start && same(j - 1, i - 1))
                        --j;
                else
                    while (j < end && same(j, i))
                        ++j;
                int a = rtl ? j : i, b = rtl ? i : j;
                int f = font_at(a);
                pdf_font *pf = f < 0 ? font : runs->fallback[f];
                hb_font_t *hf = f < 0 ? base : hb_font_of(st, 1 + f, pf);
                if (hf == nullptr)
                    map_run(pdc, pf, f, u, len, a, b, rtl, &o);
                else if (!shape_run(pdc, pf, hf, f, st, u, len, a, b, scripts[a], rtl, language,
                                    ydir, &o))
                {
                    errnum = PDF_E_TEXT_TEXT_SHAPING_FAILED;
                    failure = "out of memory";
                }
                i = j;
            }
        }
    }
    // the levels of the bidi algorithm itself: a number after right-to-left text keeps the
    // level that places it beside that text, which the run's direction alone cannot tell
    if (failure == nullptr && res->direction != UBIDI_LTR)
        for (int k = 0; k < res->nglyphs; ++k)
            res->levels[k] = (pdc_byte) ubidi_getLevelAt(st->bidi, res->clusters[k]);
    if (failure == nullptr && res->direction != UBIDI_LTR)
    {
        // plain reversal of the right-to-left runs, the order readers undo
        res->visual = static_cast<pdc_ushort *>(pdc_malloc_tmp(
            pdc, pdc_mul_size(pdc, (size_t) len, sizeof *res->visual, "pdf_shape_unicode"),
            "pdf_shape_unicode", nullptr, nullptr));
        err = U_ZERO_ERROR;
        ubidi_writeReordered(st->bidi, reinterpret_cast<UChar *>(res->visual), len, 0, &err);
        if (U_FAILURE(err))
        {
            pdc_free_tmp(pdc, res->visual);
            res->visual = nullptr;
        }
    }
    pdc_free_tmp(pdc, st);
    if (failure != nullptr)
    {
        pdc_set_errmsg(pdc, errnum, failure, nullptr, nullptr, nullptr);
        return 0;
    }
    // Each glyph advances to where the next one stands, the last to the end of the line; the
    // first is measured from the pen's start, so that the advances add up to the line, and
    // its own offset is kept apart (a mark that stands first in visual order).
    for (int k = 0; k < res->nglyphs; ++k)
    {
        pdf_font *gf = res->fonts[k] < 0 ? font : runs->fallback[res->fonts[k]];
        double next = k + 1 < res->nglyphs ? o.xpos[k + 1] : o.pen;
        res->advances[k] = next - (k == 0 ? 0 : o.xpos[k]);
        res->xadjust[k] = res->advances[k] - glyph_width(gf, res->glyphs[k]);
    }
    res->lead = res->nglyphs > 0 ? o.xpos[0] : 0;
    return 1;
}

// `text` in the visual order of its bidi runs (right-to-left runs reversed, the order
// readers undo) into `out` of the same length; false when the algorithm fails. Does not
// raise.
static bool visual_order(const pdc_ushort *text, int n, pdc_ushort *out)
{
    UErrorCode err = U_ZERO_ERROR;
    UBiDi *bidi = ubidi_openSized(n, 0, &err);
    if (U_SUCCESS(err))
        ubidi_setPara(bidi, reinterpret_cast<const UChar *>(text), n, UBIDI_DEFAULT_LTR, nullptr,
                      &err);
    int written = 0;
    if (U_SUCCESS(err))
        written = ubidi_writeReordered(bidi, reinterpret_cast<UChar *>(out), n, 0, &err);
    if (bidi != nullptr)
        ubidi_close(bidi);
    return U_SUCCESS(err) && written == n;
}

int pdf_shape_textline(PDF *p, pdf_text_options *to, pdc_ushort **g, int *n, int *rtl,
                       int *direction, int *actualtext)
{
    pdc_core *pdc = p->pdc;
    pdf_font *font = pdf_get_font(p, to->font);
    *rtl = -1;
    if (font->icufont == nullptr)
    {
        const char *name = font->apiname != nullptr ? font->apiname : font->ft.name;
        pdc_error(pdc, PDF_E_FONT_CANNOT_PERFORM_TEXT_MEET, name, nullptr, nullptr, nullptr);
        return 0;
    }
    if (to->scriptcode == 0)
    {
        pdc_error(pdc, PDF_E_FONT_CANNOT_PERFORM_TEXT_SCRIPT, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    const fnt_font *ft = &font->ft;
    int nglyphs = ft->numglyphs;
    // two UTF-16 units at most per entry of the converted text
    pdc_ushort *u = static_cast<pdc_ushort *>(pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t) *n + 1, 2 * sizeof *u, "pdf_shape_textline"),
        "pdf_shape_textline", nullptr, nullptr));
    int *runfont = static_cast<int *>(pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t) *n + 1, 2 * sizeof(int), "pdf_shape_textline"),
        "pdf_shape_textline", nullptr, nullptr));
    int *counts = static_cast<int *>(pdc_calloc_tmp(
        pdc, sizeof(int) * PDF_SCRIPT_COUNT, "pdf_shape_textline", nullptr, nullptr));
    const pdf_fallbackfont *fb = nullptr;
    int nfb = pdf_get_fallback_fonts(p, font, &fb);
    pdf_font **fallback = static_cast<pdf_font **>(pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t) nfb + 1, sizeof *fallback, "pdf_shape_textline"),
        "pdf_shape_textline", nullptr, nullptr));
    for (int j = 0; j < nfb; ++j)
        fallback[j] = pdf_get_font(p, fb[j].font);
    bool fallbacks = false;
    int len = 0;
    for (int i = 0; i < *n; ++i)
    {
        int v = (*g)[i], c, f = -1;
        if (v < nglyphs)
        {
            c = ft->gid2unicode != nullptr ? ft->gid2unicode[v] : 0;
        }
        else if (v == nglyphs && i + 1 < *n)
        {
            c = (*g)[++i];
        }
        else if (PDF_FALLBACK_INDEX(v) < nfb && i + 1 < *n)
        {
            // a selector: the character of the glyph that follows, in its fallback font
            f = PDF_FALLBACK_INDEX(v);
            const fnt_font *fft = &fallback[f]->ft;
            int gid = (*g)[++i];
            c = fft->gid2unicode != nullptr && gid < fft->numglyphs ? fft->gid2unicode[gid] : 0;
            fallbacks = true;
        }
        else
        {
            continue; // no glyph and no character
        }
        counts[pdf_get_unicode_script(c)]++;
        int at = len;
        UBool err = false;
        U16_APPEND(reinterpret_cast<UChar *>(u), len, 2 * *n + 2, c, err);
        (void) err;
        while (at < len)
            runfont[at++] = f;
    }
    int script = to->scriptcode;
    if (script < 0)
    {
        int order[PDF_SCRIPT_COUNT];
        if (pdf_get_script_order(counts, order) == 0)
        {
            pdc_logg_cond(pdc, 3, trc_text, "\t\tshaping not required\n");
            return 1;
        }
    }
    pdf_shape_result res;
    const pdf_shape_runs runs = {runfont, fallback, nfb};
    if (!pdf_shape_unicode(p, font, u, len, script, nullptr, pdf_get_ydirection(p), &res,
                           fallbacks ? &runs : nullptr))
        return 0;
    bool whole = actualtext == nullptr || record_cluster_texts(p, font, fallback, u, len, &res);
    pdc_ustr *actual = pdf_text_state_of(p)->ustr_scratch[1];
    size_t nclient = pdc_us_length(actual);
    if (!whole && res.visual != nullptr && nclient > 0)
    {
        // the client's characters in the order of the glyphs: not the characters the glyphs
        // stand for, which hold the presentation forms of ligatures
        pdc_ushort *client = static_cast<pdc_ushort *>(pdc_malloc_tmp(
            pdc, pdc_mul_size(pdc, nclient, 2 * sizeof *client, "pdf_shape_textline"),
            "pdf_shape_textline", nullptr, nullptr));
        memcpy(client, pdc_us_get_cptr(actual), nclient * sizeof *client);
        if (visual_order(client, (int) nclient, client + nclient))
        {
            pdc_us_rewrite(actual);
            pdc_us_write(actual, client + nclient, nclient);
        }
        pdc_free_tmp(pdc, client);
    }
    if (actualtext != nullptr)
        *actualtext = whole ? 0 : 1;
    // The line is measured and placed with the adjustments as they are, in thousandths of
    // the font size: no conversion from user units follows.
    to->xadvancelist = res.xadjust;
    to->nxadvancelist = res.nglyphs;
    to->advancelist = res.yoffsets;
    to->nadvancelist = res.nglyphs;
    to->leadoffset = res.lead;
    *g = res.glyphs;
    *n = res.nglyphs;
    if (fallbacks)
    {
        // a glyph of a fallback font stays behind its selector; the advance lists count
        // glyphs only
        pdc_ushort *out = static_cast<pdc_ushort *>(pdc_malloc_tmp(
            pdc, pdc_mul_size(pdc, (size_t) res.nglyphs + 1, 2 * sizeof *out, "pdf_shape_textline"),
            "pdf_shape_textline", nullptr, nullptr));
        int m = 0;
        for (int k = 0; k < res.nglyphs; ++k)
        {
            if (res.fonts[k] >= 0)
                out[m++] = (pdc_ushort) PDF_FALLBACK_SELECTOR(res.fonts[k]);
            out[m++] = res.glyphs[k];
        }
        *g = out;
        *n = m;
    }
    *rtl = res.rtl;
    if (direction != nullptr)
        *direction = res.direction;
    return 1;
}
