// Glyph substitution through the 'GSUB' lookups of a font: the substitution state of a font,
// the choice of lookups for requested features, and their application to glyph lists, with
// the text of replaced glyphs recorded for glyphs in the Private Use Area.
#include "fontfile/tt_truetype.h"

#include <string.h>

#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "fontfile/fnt_font.h"
#include "options/pdc_unicode.h"

static_assert(std::is_trivially_destructible_v<fnt_gidsubst>);

// A multiple substitution may grow a glyph list to this many units per input unit (plus
// FNT_GSUB_GROWTH_MIN); a font whose lookups multiply glyphs without end stops there.
#define FNT_GSUB_GROWTH 8
#define FNT_GSUB_GROWTH_MIN 64
// Steps (subtables tried, ligatures compared, context glyphs tested) per unit of the list and
// per selected subtable: plain lookups need about one, the rest leaves room for the nested
// lookups of contexts in real fonts. A hostile table runs out and stops substituting.
#define FNT_GSUB_WORK_FACTOR 16
#define FNT_GSUB_MIN_WORK ((size_t)1 << 16)
// Recorded texts: the ToUnicode mapping of a glyph holds at most this many units.
#define FNT_GSUB_MAX_TEXT 8

static void fnt_gsub_destr(void *opaque, void *mem)
{
    (void)opaque;
    fnt_gidsubst **holder = (fnt_gidsubst **)mem;
    fnt_delete_gidsubst(*holder);
}

fnt_gidsubst *fnt_create_gidsubst(pdc_core *pdc, fnt_font *font, const pdc_byte *data, size_t len)
{
    if (data == NULL || len == 0)
        return NULL;
    // held by a temporary block while it is built, so that an error frees it
    fnt_gidsubst **holder = (fnt_gidsubst **)pdc_calloc_tmp(pdc, sizeof(fnt_gidsubst *),
                                                            "fnt_create_gidsubst", NULL, fnt_gsub_destr);
    fnt_gidsubst *gs = (fnt_gidsubst *)pdc_calloc(pdc, sizeof(fnt_gidsubst), "pdf_create_gidsubst");
    *holder = gs;
    gs->pdc = pdc;
    gs->font = font;
    gs->maxlookup = -1;
    gs->ttf = fnt_new_ttf_for_GSUB(pdc, font, data, len);
    if (gs->ttf->tab_GSUB != NULL && tt_get_relevant_features(gs->ttf, gs->features) > 0 &&
        tt_get_lookups_GSUB(gs->ttf) > 0)
    {
        gs->sellookups = pdc_bitarr_new(pdc, gs->ttf->n_lookups);
        gs->usable = 1;
    }
    *holder = NULL;
    pdc_free_tmp(pdc, holder);
    return gs;
}

void fnt_delete_gidsubst(fnt_gidsubst *gs)
{
    if (gs == NULL)
        return;
    pdc_core *pdc = gs->pdc;
    fnt_delete_tt(gs->ttf);
    pdc_free(pdc, gs->sellookups);
    pdc_free(pdc, gs->out.units);
    pdc_free(pdc, gs->out.marks);
    pdc_free(pdc, gs->in.units);
    pdc_free(pdc, gs->in.marks);
    pdc_free(pdc, gs);
}

int fnt_select_gsub_features(fnt_gidsubst *gs, char *requested, int script, int language)
{
    pdc_core *pdc = gs->pdc;
    pdc_bool changed = pdc_getbit(requested, 0);
    pdc_clrbit(requested, 0);
    pdc_bool vert = pdc_getbit(requested, FNT_FEATURE_VERT);
    if (gs->font != NULL && gs->font->vertical)
        pdc_setbit(requested, FNT_FEATURE_VERT);
    else
        pdc_clrbit(requested, FNT_FEATURE_VERT);
    if (vert != pdc_getbit(requested, FNT_FEATURE_VERT))
        changed = pdc_true;

    int result;
    pdc_bool none = pdc_true;
    for (int i = 0; i < FNT_FEATURE_BYTES; ++i)
        none = none && requested[i] == 0;
    if (none || !gs->usable)
        result = -1;
    else if (!changed && gs->selected)
        result = gs->maxlookup;
    else
    {
        for (int i = 0; i < FNT_FEATURE_BYTES; ++i)
            gs->selfeatures[i] = (char)(gs->features[i] & requested[i]);
        if (pdc_logg_is_enabled(pdc, 2, trc_text))
        {
            pdc_logg(pdc, "\t\tnew usable features:");
            for (int c = 0; c <= FNT_MAX_FEATURE; ++c)
                if (pdc_getbit(gs->selfeatures, c))
                    pdc_logg(pdc, " %s", fnt_get_feature_name(c));
            pdc_logg(pdc, "\n");
        }
        pdc_bitarr_clear(gs->sellookups, gs->ttf->n_lookups);
        gs->maxlookup = tt_select_lookups_GSUB(gs->ttf, gs->selfeatures, script, language,
                                               gs->sellookups, pdc_false);
        gs->selected = 1;
        result = gs->maxlookup;
    }
    pdc_logg_cond(pdc, 2, trc_text, "\t\tmaximal lookup number: %d\n", result);
    return result;
}

// ---- glyph lists ------------------------------------------------------------------------------

static void fnt_list_reserve(pdc_core *pdc, fnt_glyphlist *l, size_t n)
{
    if (l->len + n <= l->cap)
        return;
    size_t cap = l->cap < 64 ? 64 : l->cap;
    while (cap < l->len + n)
        cap = pdc_add_size(pdc, cap, cap, "fnt_apply_gsub");
    l->units = (pdc_ushort *)pdc_realloc(pdc, l->units, pdc_mul_size(pdc, cap, 2, "fnt_apply_gsub"),
                                         "fnt_apply_gsub");
    l->marks = (pdc_byte *)pdc_realloc(pdc, l->marks, cap, "fnt_apply_gsub");
    l->cap = cap;
}

static void fnt_put(fnt_gidsubst *gs, pdc_ushort unit, pdc_byte mark)
{
    fnt_list_reserve(gs->pdc, &gs->out, 1);
    gs->out.units[gs->out.len] = unit;
    gs->out.marks[gs->out.len] = mark;
    ++gs->out.len;
}

// Units of the position at i: a glyph, or an item of a marker and its value.
static int fnt_unit_span(const fnt_gidsubst *gs, const pdc_ushort *glyphs, int len, int i)
{
    return glyphs[i] >= gs->font->numglyphs && i + 1 < len ? 2 : 1;
}

// Writes the position at i unchanged; returns its units.
static int fnt_put_position(fnt_gidsubst *gs, const pdc_ushort *glyphs, int len, int i)
{
    int span = fnt_unit_span(gs, glyphs, len, i);
    fnt_put(gs, glyphs[i], span == 2 || glyphs[i] >= gs->font->numglyphs);
    if (span == 2)
        fnt_put(gs, glyphs[i + 1], 0);
    return span;
}

static int fnt_gid2unicode(const fnt_font *font, int gid)
{
    if (font->gid2unicode == NULL || gid < 0 || gid >= font->numglyphs)
        return 0;
    return font->gid2unicode[gid];
}

int fnt_get_glyph_utf16(fnt_font *font, pdc_ushort gid, pdc_ushort *buf)
{
    int u = fnt_gid2unicode(font, gid);
    if (fnt_is_pua(u))
    {
        int n = fnt_get_glyph_unicodes(font, gid, buf);
        if (n > 0)
            return n;
        if (u > 0xFFFF)
            return 0;
        buf[0] = (pdc_ushort)u;
        return 1;
    }
    if (u <= 0 || u > 0x10FFFF)
        return 0;
    return pdc_char32_to_char16(font->pdc, u, buf, pdc_false);
}

// Records the text for a glyph in the Private Use Area, cut at what its ToUnicode entry
// can hold.
static void fnt_record_text(fnt_font *font, pdc_ushort gid, const pdc_ushort *units, int n)
{
    if (n > FNT_GSUB_MAX_TEXT)
        n = FNT_GSUB_MAX_TEXT;
    if (n > 0)
        fnt_add_glyph_unicodes(font, gid, units, n);
}

static int fnt_apply_lookup(fnt_gidsubst *gs, const pdc_ushort *glyphs, int len, int lookup);

// Index of the first record whose glyph field is not below g, in records sorted by it.
template <typename T>
static int fnt_lower_bound(const T *records, int count, pdc_ushort T::*field, pdc_ushort g)
{
    int lo = 0, hi = count;
    while (lo < hi)
    {
        int mid = lo + (hi - lo) / 2;
        if (records[mid].*field < g)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The first pair of glyph g in pairs sorted by glyph (the first alternate of g), or null.
static const tt_gid_pair *fnt_find_pair(const tt_gid_pair *pairs, int count, pdc_ushort g)
{
    int lo = fnt_lower_bound(pairs, count, &tt_gid_pair::glyph, g);
    return lo < count && pairs[lo].glyph == g ? &pairs[lo] : NULL;
}

static int fnt_apply_single(fnt_gidsubst *gs, const tt_subtable *sub, pdc_ushort g, int pos)
{
    fnt_font *font = gs->font;
    const tt_gid_pair *pair = fnt_find_pair((const tt_gid_pair *)sub->data, sub->count, g);
    if (pair == NULL || pair->substitute == g)
        return 0;
    pdc_ushort s = pair->substitute;
    fnt_put(gs, s, 0);
    int us = fnt_gid2unicode(font, s);
    pdc_logg_cond(gs->pdc, 2, trc_text,
                  "\t\tat GID text position %d: GID%4d (U+%04X) replaced with GID%4d (U+%04X)\n",
                  pos, g, fnt_gid2unicode(font, g), s, us);
    if (fnt_is_pua(us))
    {
        pdc_ushort text[FNT_GSUB_MAX_TEXT];
        fnt_record_text(font, s, text, fnt_get_glyph_utf16(font, g, text));
    }
    return 1;
}

static int fnt_apply_multiple(fnt_gidsubst *gs, const tt_subtable *sub, const pdc_ushort *glyphs,
                              int len, int pos)
{
    const tt_multi_subst *ms = (const tt_multi_subst *)sub->data;
    pdc_ushort g = glyphs[pos];
    int k = fnt_bsearch_ushort(ms->glyphs, ms->count, g);
    if (k < 0)
        return 0;
    const tt_glyph_sequence *seq = &ms->sequences[k];
    // the list may not outgrow its cap, counting what is still to be copied behind: for the
    // slices of the list that contexts pass on, up to the end of the whole list
    size_t behind = (size_t)(len - pos - 1);
    if (glyphs >= gs->in.units && glyphs < gs->in.units + gs->in.len)
        behind = (size_t)(gs->in.units + gs->in.len - (glyphs + pos + 1));
    if (gs->out.len + (size_t)seq->count + behind > gs->maxunits)
        return 0;
    pdc_bool trace = pdc_logg_is_enabled(gs->pdc, 2, trc_text);
    if (trace)
        pdc_logg(gs->pdc, "\t\tat GID text position %d: GID%4d (U+%04X) replaced with", pos, g,
                 fnt_gid2unicode(gs->font, g));
    for (int i = 0; i < seq->count; ++i)
    {
        fnt_put(gs, seq->glyphs[i], 0);
        if (trace)
            pdc_logg(gs->pdc, " GID%4d (U+%04X) ", seq->glyphs[i],
                     fnt_gid2unicode(gs->font, seq->glyphs[i]));
    }
    if (trace)
        pdc_logg(gs->pdc, "\n");
    return 1;
}

static int fnt_apply_ligature(fnt_gidsubst *gs, const tt_subtable *sub, const pdc_ushort *glyphs,
                              int len, int pos)
{
    fnt_font *font = gs->font;
    const tt_ligature_set *sets = (const tt_ligature_set *)sub->data;
    pdc_ushort g = glyphs[pos];
    // the sets are in coverage order: the first set of g, then any that repeat it
    for (int s = fnt_lower_bound(sets, sub->count, &tt_ligature_set::first, g); s < sub->count && sets[s].first == g; ++s)
    {
        for (int k = 0; k < sets[s].count && gs->work > 0; ++k, --gs->work)
        {
            const tt_ligature *lig = &sets[s].ligatures[k];
            if (lig->glyph == 0 || pos + lig->count >= len)
                continue;
            pdc_bool match = pdc_true;
            for (int c = 0; c < lig->count && match; ++c)
                match = glyphs[pos + 1 + c] == lig->components[c];
            if (!match)
                continue;
            fnt_put(gs, lig->glyph, 0);
            int ul = fnt_gid2unicode(font, lig->glyph);
            pdc_logg_cond(gs->pdc, 2, trc_text,
                          "\t\tat GID text position %d: GID%4d (U+%04X) + %d glyphs replaced with "
                          "GID %d (U+%04X)\n",
                          pos, g, fnt_gid2unicode(font, g), lig->count, lig->glyph, ul);
            if (fnt_is_pua(ul) && lig->count < FNT_GSUB_MAX_TEXT)
            {
                // each unit gives at most eight units of text; the record is cut at eight
                pdc_ushort text[FNT_GSUB_MAX_TEXT * (FNT_GSUB_MAX_TEXT + 1)];
                int n = 0;
                for (int c = 0; c <= lig->count && n < FNT_GSUB_MAX_TEXT; ++c)
                    n += fnt_get_glyph_utf16(font, glyphs[pos + c], text + n);
                fnt_record_text(font, lig->glyph, text, n);
            }
            return lig->count + 1;
        }
    }
    return 0;
}

// Position behind the glyph at i and the items before the next glyph: the next glyph's
// position, or len.
static int fnt_next_glyph(const fnt_gidsubst *gs, const pdc_ushort *glyphs, int len, int i)
{
    while (i < len && glyphs[i] >= gs->font->numglyphs)
        i += 2;
    return i;
}

static int fnt_apply_context(fnt_gidsubst *gs, const tt_subtable *sub, const pdc_ushort *glyphs,
                             int len, int pos)
{
    const tt_chain_context *cc = (const tt_chain_context *)sub->data;
    if (cc->n_records == 0 || cc->n_input == 0)
        return 0;
    if (gs->out.len < (size_t)cc->n_backtrack || len - pos < cc->n_input + cc->n_lookahead)
        return 0;
    // input: the glyph at pos first, items between glyphs skipped
    int i = pos;
    for (int k = 0; k < cc->n_input; ++k)
    {
        if (k > 0)
            i = fnt_next_glyph(gs, glyphs, len, i);
        if (i >= len || gs->work == 0 ||
            fnt_bsearch_ushort(cc->input[k].glyphs, cc->input[k].count, glyphs[i]) < 0)
            return 0;
        --gs->work;
        ++i;
    }
    int n = i - pos;
    int j = i;
    for (int k = 0; k < cc->n_lookahead; ++k)
    {
        j = fnt_next_glyph(gs, glyphs, len, j);
        if (j >= len || gs->work == 0 ||
            fnt_bsearch_ushort(cc->lookahead[k].glyphs, cc->lookahead[k].count, glyphs[j]) < 0)
            return 0;
        --gs->work;
        ++j;
    }
    // backtrack over the output written so far, items skipped by their marks
    size_t b = gs->out.len;
    for (int k = 0; k < cc->n_backtrack; ++k)
    {
        while (b >= 2 && gs->out.marks[b - 2])
            b -= 2;
        if (b == 0 || gs->work == 0)
            return 0;
        --gs->work;
        --b;
        if (gs->out.marks[b] ||
            fnt_bsearch_ushort(cc->backtrack[k].glyphs, cc->backtrack[k].count, gs->out.units[b]) < 0)
            return 0;
    }
    pdc_core *pdc = gs->pdc;
    if (pdc_logg_is_enabled(pdc, 2, trc_text))
    {
        pdc_logg(pdc, "\t\tglyph sequences for chaining context substitution found\n"
                      "\t\tinput sequence:");
        for (int k = pos; k < pos + n; ++k)
            if (glyphs[k] < gs->font->numglyphs)
                pdc_logg(pdc, " %d", glyphs[k]);
        pdc_logg(pdc, "\n");
    }
    size_t start = gs->out.len;
    for (int r = 0; r < cc->n_records; ++r)
    {
        const tt_subst_lookup_record *rec = &cc->records[r];
        int at = pos;
        for (int s = 0; s < rec->sequence && at < pos + n; ++s)
        {
            at += fnt_put_position(gs, glyphs, pos + n, at);
            at = at < pos + n ? at : pos + n;
        }
        if (at < pos + n && rec->lookup < gs->ttf->n_lookups &&
            fnt_apply_lookup(gs, glyphs + at, pos + n - at, rec->lookup))
            return n;
        gs->out.len = start;
    }
    // a rule none of whose records substitutes keeps its input: it does not apply
    return 0;
}

int fnt_apply_gsub_subtable(fnt_gidsubst *gs, const pdc_ushort *glyphs, int len, int pos,
                            const tt_subtable *sub)
{
    switch (sub->kind)
    {
    case TT_SUB_SINGLE:
        return fnt_apply_single(gs, sub, glyphs[pos], pos);
    case TT_SUB_MULTIPLE:
        return fnt_apply_multiple(gs, sub, glyphs, len, pos);
    case TT_SUB_LIGATURE:
        return fnt_apply_ligature(gs, sub, glyphs, len, pos);
    case TT_SUB_CONTEXT:
        return fnt_apply_context(gs, sub, glyphs, len, pos);
    default:
        return 0;
    }
}

static int fnt_apply_lookup(fnt_gidsubst *gs, const pdc_ushort *glyphs, int len, int lookup)
{
    // contexts may name lookups that name them again: nesting ends at a fixed depth
    if (gs->depth >= FNT_GSUB_MAX_NESTING)
        return 0;
    ++gs->depth;
    int r = fnt_apply_gsub_lookup(gs, glyphs, len, lookup);
    --gs->depth;
    return r;
}

int fnt_apply_gsub_lookup(fnt_gidsubst *gs, const pdc_ushort *glyphs, int len, int lookup)
{
    pdc_logg_cond(gs->pdc, 2, trc_text, "\t\tglyph substitution by lookup %d\n", lookup);
    const tt_lookup *l = &gs->ttf->lookups[lookup];
    int substituted = 0;
    int i = 0;
    while (i < len)
    {
        if (glyphs[i] >= gs->font->numglyphs)
        {
            i += fnt_put_position(gs, glyphs, len, i);
            continue;
        }
        int n = 0;
        for (int s = 0; s < l->n_subtables && n == 0 && gs->work > 0; ++s)
        {
            --gs->work;
            n = fnt_apply_gsub_subtable(gs, glyphs, len, i, &l->subtables[s]);
        }
        if (n > 0)
        {
            substituted = 1;
            i += n;
        }
        else
            i += fnt_put_position(gs, glyphs, len, i);
    }
    return substituted;
}

const pdc_ushort *fnt_apply_gsub(fnt_gidsubst *gs, const pdc_ushort *glyphs, int len,
                                 int maxlookup, int *outlen, int *substituted)
{
    pdc_core *pdc = gs->pdc;
    *substituted = 0;
    gs->out.len = 0;
    fnt_list_reserve(pdc, &gs->out, len > 0 ? (size_t)len : 1);
    for (int i = 0; i < len;)
        i += fnt_put_position(gs, glyphs, len, i);
    gs->maxunits = (size_t)len * FNT_GSUB_GROWTH + FNT_GSUB_GROWTH_MIN;
    if (gs->usable && maxlookup >= gs->ttf->n_lookups)
        maxlookup = gs->ttf->n_lookups - 1;
    size_t subtables = 1;
    for (int l = 0; gs->usable && l <= maxlookup; ++l)
        if (pdc_getbit(gs->sellookups, l))
            subtables += (size_t)gs->ttf->lookups[l].n_subtables;
    gs->work = pdc_mul_size(pdc, pdc_mul_size(pdc, (size_t)len + 1, subtables, "fnt_apply_gsub"),
                            FNT_GSUB_WORK_FACTOR, "fnt_apply_gsub");
    if (gs->work < FNT_GSUB_MIN_WORK)
        gs->work = FNT_GSUB_MIN_WORK;
    gs->depth = 0;
    for (int l = 0; gs->usable && l <= maxlookup; ++l)
    {
        if (!pdc_getbit(gs->sellookups, l))
            continue;
        fnt_glyphlist t = gs->in;
        gs->in = gs->out;
        gs->out = t;
        gs->out.len = 0;
        if (fnt_apply_gsub_lookup(gs, gs->in.units, (int)gs->in.len, l))
            *substituted = 1;
    }
    *outlen = (int)gs->out.len;
    return gs->out.units;
}

int fnt_get_font_featurelist(fnt_gidsubst *gs, char *text, size_t size)
{
    if (size > 0)
        *text = 0;
    if (gs == NULL || !gs->usable)
        return 0;
    int n = 0;
    size_t used = 0;
    for (int c = 0; c <= FNT_MAX_FEATURE; ++c)
    {
        if (!pdc_getbit(gs->features, c))
            continue;
        const char *name = fnt_get_feature_name(c);
        size_t l = strlen(name);
        // cut after the last whole name that fits
        if (used + l + 2 > size)
            break;
        memcpy(text + used, name, l);
        text[used + l] = ' ';
        used += l + 1;
        text[used] = 0;
        ++n;
    }
    return n;
}

int fnt_check_font_feature(pdc_core *pdc, fnt_gidsubst *gs, const char *feature,
                           const char *script, const char *language)
{
    int fcode = fnt_get_feature_code(feature);
    int scode = fnt_get_script_code(script);
    int lcode = fnt_get_language_code(language);
    const char *bad[][2] = {{"name", fcode == PDC_KEY_NOTFOUND ? feature : NULL},
                            {"script", scode == PDC_KEY_NOTFOUND ? script : NULL},
                            {"language", lcode == PDC_KEY_NOTFOUND ? language : NULL}};
    pdc_bool ok = pdc_true;
    for (auto &b : bad)
        if (b[1] != NULL)
        {
            pdc_warning(pdc, 1414, b[0], b[1], NULL, NULL);
            ok = pdc_false;
        }
    if (!ok || fcode == 0)
        return 0;
    if (gs == NULL)
        return -1;
    if (!gs->usable)
        return 0;
    memset(gs->selfeatures, 0, FNT_FEATURE_BYTES);
    pdc_setbit(gs->selfeatures, fcode);
    pdc_bitarr_clear(gs->sellookups, gs->ttf->n_lookups);
    // the shared selection is rebuilt here: the next text selects afresh
    gs->selected = 0;
    return tt_select_lookups_GSUB(gs->ttf, gs->selfeatures, scode, lcode, gs->sellookups,
                                  pdc_true) >= 0
               ? 1
               : 0;
}
