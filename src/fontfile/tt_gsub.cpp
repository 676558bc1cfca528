// The lookups of 'GSUB' read into in-memory records: single, multiple, alternate and
// ligature substitutions, contexts and chained contexts in coverage form, extensions.
#include "fontfile/tt_truetype.h"

#include <string.h>

#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "fontfile/fnt_font.h"

// Glyph units all stored lookups together may hold, per byte of the table. Subtables share
// coverage tables, so a valid font stores somewhat more than its size, but a small hostile
// table that points every subtable at one large coverage cannot demand unbounded memory.
#define TT_GSUB_UNITS_PER_BYTE 64
// The floor wins for tables below 16384 bytes, since 16384 * 64 is exactly 1 << 20. A 2000-byte
// table would otherwise get only 128000 units.
#define TT_GSUB_MIN_UNITS ((size_t)1 << 20)
// Distinct unsupported (type, format) pairs that are warned about once.
#define TT_GSUB_MAX_WARNED 25

// Makes a reader over a bare table: the buffer is presented as a font file whose directory has one
// entry, so the ordinary table code can run on it. The buffer is kept by pointer and not copied
// here, so it must stay valid while the reader reads from it. font may be NULL; numGlyphs is then
// 0, which tt_gsub_glyph_ok takes as "no limit known".
tt_file *fnt_new_ttf_for_GSUB(pdc_core *pdc, fnt_font *font, const pdc_byte *data, size_t len)
{
    tt_file *ttf = fnt_new_tt(pdc, NULL);
    ttf->font = font;
    ttf->filename = font != NULL ? font->name : NULL;
    ttf->fontname = ttf->filename;
    ttf->errorpolicy = 1;
    ttf->img = data;
    ttf->len = len;
    ttf->pos = 0;
    ttf->numGlyphs = font != NULL ? font->numglyphs : 0;
    // The caller has no pointer to the reader until this function returns, so an error raised
    // while the directory or the header is built must delete the reader here before it is passed
    // on.
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // Only the tag and the length are filled in below; the rest of the entry keeps its zeros,
        // which places the table at the start of the buffer.
        ttf->dir = (tt_dirent *)pdc_calloc(pdc, sizeof(tt_dirent), "fnt_new_ttf_for_GSUB");
        ttf->n_tables = 1;
        // Five bytes, so that the terminating NUL is copied with the tag.
        memcpy(ttf->dir[0].tag, "GSUB", 5);
        // The directory holds 32-bit lengths; a larger buffer is cut to 0xFFFFFFFF here instead of
        // wrapping to a small number.
        ttf->dir[0].length = len > 0xFFFFFFFFu ? 0xFFFFFFFFu : (pdc_uint32)len;
        ttf->tab_GSUB = tt_get_tab_typo_header(ttf, "GSUB");
    }
    if (pdc_catch_intern(pdc))
    {
        fnt_delete_tt(ttf);
        pdc_rethrow(pdc);
        return NULL;
    }
    return ttf;
}

// ---- destructors ------------------------------------------------------------------------------

void fnt_free_ushort_arrays(pdc_core *pdc, tt_coverage *arrays, int n)
{
    // Also serves the sequences of multiple substitutions, so tt_glyph_sequence and tt_coverage
    // have to remain the same type. An array that was only partly filled can be passed with its
    // full count, because the arrays come from pdc_calloc and unread entries still hold NULL.
    if (arrays == NULL)
        return;
    for (int i = 0; i < n; ++i)
        pdc_free(pdc, arrays[i].glyphs);
    pdc_free(pdc, arrays);
}

// Works at any stage of tt_get_multi_subst_format1: count stays 0 until the sequences array
// exists, so no entry is visited too early.
void fnt_free_multi_subst(pdc_core *pdc, tt_multi_subst *record)
{
    if (record == NULL)
        return;
    fnt_free_ushort_arrays(pdc, record->sequences, record->count);
    pdc_free(pdc, record->glyphs);
    pdc_free(pdc, record);
}

void fnt_free_ligature_sets(pdc_core *pdc, tt_ligature_set *sets, int count)
{
    if (sets == NULL)
        return;
    // Both counts are set only once their arrays are allocated, so a set or ligature that was not
    // reached contributes nothing to the loops.
    for (int i = 0; i < count; ++i)
    {
        for (int k = 0; k < sets[i].count; ++k)
            pdc_free(pdc, sets[i].ligatures[k].components);
        pdc_free(pdc, sets[i].ligatures);
    }
    pdc_free(pdc, sets);
}

void tt_free_chain_cont_struct(pdc_core *pdc, tt_chain_context *record)
{
    if (record == NULL)
        return;
    fnt_free_ushort_arrays(pdc, record->backtrack, record->n_backtrack);
    fnt_free_ushort_arrays(pdc, record->input, record->n_input);
    fnt_free_ushort_arrays(pdc, record->lookahead, record->n_lookahead);
    pdc_free(pdc, record->records);
    pdc_free(pdc, record);
}

// The kind alone decides how data is interpreted, so a reader must set kind and data together.
// Alternates have no case of their own, because tt_store_pairs files them as TT_SUB_SINGLE.
static void tt_free_subtable(pdc_core *pdc, tt_subtable *sub)
{
    switch (sub->kind)
    {
    case TT_SUB_SINGLE:
        pdc_free(pdc, sub->data);
        break;
    case TT_SUB_MULTIPLE:
        fnt_free_multi_subst(pdc, (tt_multi_subst *)sub->data);
        break;
    case TT_SUB_LIGATURE:
        fnt_free_ligature_sets(pdc, (tt_ligature_set *)sub->data, sub->count);
        break;
    case TT_SUB_CONTEXT:
        tt_free_chain_cont_struct(pdc, (tt_chain_context *)sub->data);
        break;
    default:
        break;
    }
    // Resetting the entry makes a second call harmless. This is needed because a reader that
    // refuses a glyph frees its subtable at once, and tt_cleanup_otl later walks over the same
    // entry.
    sub->kind = TT_SUB_NONE;
    sub->data = NULL;
    sub->count = 0;
}

// Can run on a lookup list that was abandoned halfway, since the readers attach each zeroed array
// and its count before filling it. The pointers are cleared afterwards so that nothing is left to
// free twice.
void tt_cleanup_otl(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;
    if (ttf->lookups != NULL)
    {
        for (int i = 0; i < ttf->n_lookups; ++i)
        {
            tt_lookup *l = &ttf->lookups[i];
            for (int j = 0; j < l->n_subtables; ++j)
                tt_free_subtable(pdc, &l->subtables[j]);
            pdc_free(pdc, l->subtables);
        }
        pdc_free(pdc, ttf->lookups);
        ttf->lookups = NULL;
    }
    ttf->n_lookups = 0;
    pdc_free(pdc, ttf->relevantlookups);
    ttf->relevantlookups = NULL;
    tt_free_typo_header(pdc, ttf->tab_GSUB);
    ttf->tab_GSUB = NULL;
    tt_free_typo_header(pdc, ttf->tab_GPOS);
    ttf->tab_GPOS = NULL;
}

// ---- subtable readers -----------------------------------------------------------------------------

// Charges n stored glyph units against the reader's budget; raises the corrupt-font error
// when the lookups would hold more than the table can describe.
static void tt_gsub_charge(tt_file *ttf, size_t n)
{
    // The test must come before the subtraction: the budget is unsigned and would wrap to a huge
    // value. Units are never given back, so a subtable that is refused later still counts against
    // the lookups that follow.
    if (n > ttf->gsub_budget)
        tt_error_corrupt(ttf);
    ttf->gsub_budget -= n;
}

// Used for trace output only; 0 stands for "no Unicode value known" and covers a missing font, a
// missing map and a glyph ID out of range.
static int tt_gsub_unicode(tt_file *ttf, int gid)
{
    const fnt_font *font = ttf->font;
    if (font == NULL || font->gid2unicode == NULL || gid < 0 || gid >= font->numglyphs)
        return 0;
    return font->gid2unicode[gid];
}

// A substitute outside the font would reach the glyph list and every table indexed by glyph:
// such a subtable is refused.
static pdc_bool tt_gsub_glyph_ok(tt_file *ttf, pdc_uint32 gid)
{
    // With 500 glyphs, ID 499 passes and ID 500 is warned about and refused. Without a known glyph
    // count every ID passes.
    if (ttf->numGlyphs <= 0 || gid < (pdc_uint32)ttf->numGlyphs)
        return pdc_true;
    pdc_warning(ttf->pdc, 7084, "SubstituteGlyphID", pdc_errprintf(ttf->pdc, "%u", gid), NULL,
                NULL);
    return pdc_false;
}

static void tt_trace_pair(tt_file *ttf, int n, const tt_gid_pair *pair)
{
    pdc_logg_cond(ttf->pdc, 5, trc_font, "\t\t\t\t%2d: GID %d (U+%04X) -> %d\n", n, pair->glyph,
                  tt_gsub_unicode(ttf, pair->glyph), pair->substitute);
}

// Stores pairs taking ownership of the owned array (count pairs).
static int tt_store_pairs(tt_file *ttf, tt_subtable *sub, tt_gid_pair *pairs, int count)
{
    // The array is consumed in this case too, so callers must not touch it after the call whatever
    // the result. The subtable entry is left as it was.
    if (count == 0)
    {
        pdc_free(ttf->pdc, pairs);
        return 0;
    }
    sub->kind = TT_SUB_SINGLE;
    sub->count = count;
    sub->data = pairs;
    return 1;
}

// The common head of subtables: Coverage offset, a count and that many 16-bit values (a
// temporary list), then the coverage (owned with `flags` 0). The number of covered entries
// both describe; *count receives the list's own count.
static int tt_read_covered_list(tt_file *ttf, pdc_uint32 q, pdc_ushort **cov, pdc_ushort **list,
                                int *count, int flags)
{
    // Expects the read position just behind the format field. The coverage offset is only
    // remembered at first, because the count and the list follow it directly and have to be read
    // before jumping to the coverage table.
    pdc_uint32 covoff = tt_get_ushort(ttf);
    *count = tt_get_ushort(ttf);
    tt_check(ttf);
    *list = tt_read_offsetlist(ttf, *count, TT_TMPMEM);
    tt_check(ttf);
    int ncov = tt_get_coverage(ttf, q, covoff, cov, flags);
    // Taking the smaller number keeps every index below it valid in both arrays: 5 covered glyphs
    // with a list of 3 give 3, and 3 covered glyphs with a list of 5 give 3 as well.
    return ncov < *count ? ncov : *count;
}

// The pairs of a single substitution: coverage glyph i becomes subst[i], or without a list
// the glyph plus delta (modulo 65536). A substitute outside the font refuses the subtable.
static int tt_store_single(tt_file *ttf, tt_subtable *sub, const pdc_ushort *cov,
                           const pdc_ushort *subst, int delta, int n, int format)
{
    pdc_core *pdc = ttf->pdc;
    if (n == 0)
        return 0;
    // Two units per pair, one for the glyph and one for its substitute.
    tt_gsub_charge(ttf, (size_t)n * 2);
    // All substitutes are checked before anything is allocated, so a refusal leaves nothing to
    // undo. The mask gives the modulo: glyph 10 with delta -6 becomes 4, while glyph 2 with delta
    // -3 becomes 65535, which a font with fewer glyphs refuses.
    for (int i = 0; i < n; ++i)
        if (!tt_gsub_glyph_ok(ttf, subst != NULL ? subst[i] : (cov[i] + delta) & 0xFFFF))
            return 0;
    pdc_logg_cond(pdc, 5, trc_font, "\t\t\tGID single substitution table format %d:\n", format);
    tt_gid_pair *pairs = (tt_gid_pair *)pdc_malloc(pdc, (size_t)n * sizeof(tt_gid_pair),
                                                   "tt_get_single_subst");
    for (int i = 0; i < n; ++i)
    {
        pairs[i].glyph = cov[i];
        pairs[i].substitute = subst != NULL ? subst[i] : (pdc_ushort)((cov[i] + delta) & 0xFFFF);
        tt_trace_pair(ttf, i, &pairs[i]);
    }
    return tt_store_pairs(ttf, sub, pairs, n);
}

// As in the other format readers, q is the start of the subtable, from which its offsets are
// measured, and the caller has already consumed the format field. The result is 1 if the subtable
// counts as read and 0 if it is to be ignored.
int tt_get_single_subst_format1(tt_file *ttf, pdc_uint32 q, tt_subtable *sub)
{
    pdc_uint32 covoff = tt_get_ushort(ttf);
    int delta = tt_get_short(ttf);
    tt_check(ttf);
    pdc_ushort *cov = NULL;
    int n = tt_get_coverage(ttf, q, covoff, &cov, TT_TMPMEM);
    int rc = tt_store_single(ttf, sub, cov, NULL, delta, n, 1);
    tt_free_tmp(ttf->pdc, cov);
    return rc;
}

int tt_get_single_subst_format2(tt_file *ttf, pdc_uint32 q, tt_subtable *sub)
{
    pdc_ushort *cov = NULL, *subst = NULL;
    int nsubst = 0;
    // Both arrays are temporary, because tt_store_single copies what it needs into pairs.
    int n = tt_read_covered_list(ttf, q, &cov, &subst, &nsubst, TT_TMPMEM);
    int rc = tt_store_single(ttf, sub, cov, subst, 0, n, 2);
    tt_free_tmp(ttf->pdc, cov);
    tt_free_tmp(ttf->pdc, subst);
    return rc;
}

// Flattens the alternate sets into the same pair list that single substitutions use. If glyph 12
// has the alternates 40 and 41, the pairs are (12, 40) and (12, 41), so one source glyph can occur
// several times in a row, in the order of the file.
int tt_get_alter_subst_format1(tt_file *ttf, pdc_uint32 q, tt_subtable *sub)
{
    pdc_core *pdc = ttf->pdc;
    pdc_ushort *cov = NULL, *offsets = NULL;
    int nsets = 0;
    int n = tt_read_covered_list(ttf, q, &cov, &offsets, &nsets, TT_TMPMEM);
    if (n == 0)
        return 0;
    // the pair array is sized by the sum of the real counts, in size_t
    size_t total = 0;
    // First pass: only the counts are read, to size the array. Sets may share an offset, and each
    // use is then counted separately, just as the second pass stores it separately.
    for (int i = 0; i < n; ++i)
    {
        tt_seek(ttf, tt_add_offset(ttf, q, offsets[i]));
        total += tt_get_ushort(ttf);
    }
    tt_check(ttf);
    pdc_logg_cond(pdc, 5, trc_font, "\t\t\tGID alternate substitution table format 1:\n");
    if (total == 0)
        return 1;
    tt_gsub_charge(ttf, total * 2);
    // Keeps the byte size of the array, and with it the later cast of k to int, within the range
    // of a signed 32-bit number.
    if (total > INT32_MAX / sizeof(tt_gid_pair))
        tt_error_corrupt(ttf);
    // Nothing in sub refers to the pairs yet, so they are collected in temporary memory. Only a
    // complete and accepted set is copied to a permanent block and handed over.
    tt_gid_pair *pairs = (tt_gid_pair *)pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, total, sizeof(tt_gid_pair), "tt_get_alter_subst_format1"),
        "tt_get_alter_subst_format1", NULL, NULL);
    size_t k = 0;
    for (int i = 0; i < n; ++i)
    {
        tt_seek(ttf, tt_add_offset(ttf, q, offsets[i]));
        int count = tt_get_ushort(ttf);
        tt_need(ttf, (size_t)count, 2);
        // The bound on k keeps the writes inside the array sized by the first pass, whatever the
        // count read here.
        for (int a = 0; a < count && k < total; ++a)
        {
            pairs[k].glyph = cov[i];
            pairs[k].substitute = tt_get_ushort(ttf);
            if (!tt_gsub_glyph_ok(ttf, pairs[k].substitute))
            {
                // One bad alternate discards the whole subtable, including the pairs gathered from
                // earlier sets.
                tt_free_tmp(pdc, pairs);
                return 0;
            }
            tt_trace_pair(ttf, (int)k + 1, &pairs[k]);
            ++k;
        }
        tt_check(ttf);
    }
    tt_gid_pair *owned = (tt_gid_pair *)pdc_malloc(pdc, k * sizeof(tt_gid_pair),
                                                   "tt_get_alter_subst_format1");
    memcpy(owned, pairs, k * sizeof(tt_gid_pair));
    tt_free_tmp(pdc, pairs);
    tt_free_tmp(pdc, cov);
    tt_free_tmp(pdc, offsets);
    return tt_store_pairs(ttf, sub, owned, (int)k);
}

// Keeps the coverage glyphs and, in parallel, one output sequence per glyph: glyphs[i] is replaced
// by all of sequences[i].
int tt_get_multi_subst_format1(tt_file *ttf, pdc_uint32 q, tt_subtable *sub)
{
    pdc_core *pdc = ttf->pdc;
    // attached first, so that the reader's cleanup frees whatever is read below
    tt_multi_subst *ms =
        (tt_multi_subst *)pdc_calloc(pdc, sizeof(tt_multi_subst), "tt_get_multi_subst_format1");
    sub->kind = TT_SUB_MULTIPLE;
    sub->data = ms;
    pdc_ushort *offsets = NULL;
    int nseq = 0;
    // The flags are 0 because the coverage array becomes part of the record and lives as long as
    // it. The coverage may hold more glyphs than n, so ms->count is the limit to use for both
    // arrays.
    int n = tt_read_covered_list(ttf, q, &ms->glyphs, &offsets, &nseq, 0);
    pdc_ushort *cov = ms->glyphs;
    // The record stays attached with a count of 0 and is released by tt_cleanup_otl.
    if (n == 0)
        return 0;
    // Pays for the fixed part of the entries. The glyphs are charged one sequence at a time in the
    // loop, as their number is known only after each count has been read.
    tt_gsub_charge(ttf, (size_t)n * 3);
    ms->sequences = (tt_glyph_sequence *)pdc_calloc(pdc, (size_t)n * sizeof(tt_glyph_sequence),
                                                    "tt_get_multi_subst_format1");
    ms->count = n;
    sub->count = n;
    // Asked once, so that the loops below do not query the logging state for every glyph.
    pdc_bool trace = pdc_logg_is_enabled(pdc, 5, trc_font);
    if (trace)
        pdc_logg(pdc, "\t\t\tGID multiple substitution table:\n");
    for (int i = 0; i < n; ++i)
    {
        tt_seek(ttf, tt_add_offset(ttf, q, offsets[i]));
        int count = tt_get_ushort(ttf);
        tt_check(ttf);
        tt_gsub_charge(ttf, (size_t)count);
        ms->sequences[i].glyphs = tt_read_offsetlist(ttf, count, 0);
        ms->sequences[i].count = count;
        tt_check(ttf);
        if (trace)
            pdc_logg(pdc, "\t\t\t\t%2d: GID %d (U+%04X) ->", i, cov[i], tt_gsub_unicode(ttf, cov[i]));
        for (int k = 0; k < count; ++k)
        {
            if (!tt_gsub_glyph_ok(ttf, ms->sequences[i].glyphs[k]))
            {
                // Frees the record with all sequences read so far and resets the entry, so the
                // caller finds no half-filled subtable.
                tt_free_subtable(pdc, sub);
                return 0;
            }
            if (trace)
                pdc_logg(pdc, " %d", ms->sequences[i].glyphs[k]);
        }
        if (trace)
            pdc_logg(pdc, "\n");
    }
    tt_free_tmp(pdc, offsets);
    return 1;
}

// Builds one set per covered glyph. That glyph is the first component of each ligature in the set,
// and a ligature stores only the components after it. For a three-glyph ligature, set->first holds
// glyph one and components holds glyphs two and three.
int tt_get_ligat_subst_format1(tt_file *ttf, pdc_uint32 q, tt_subtable *sub)
{
    pdc_core *pdc = ttf->pdc;
    pdc_ushort *cov = NULL, *offsets = NULL;
    int nsets = 0;
    int n = tt_read_covered_list(ttf, q, &cov, &offsets, &nsets, TT_TMPMEM);
    if (n == 0)
        return 0;
    tt_gsub_charge(ttf, (size_t)n * 4);
    tt_ligature_set *sets = (tt_ligature_set *)pdc_calloc(pdc, (size_t)n * sizeof(tt_ligature_set),
                                                          "tt_get_ligat_subst_format1");
    // Attached while still empty, so that an error further down lets tt_cleanup_otl free the sets
    // already read.
    sub->kind = TT_SUB_LIGATURE;
    sub->data = sets;
    sub->count = n;
    pdc_bool trace = pdc_logg_is_enabled(pdc, 5, trc_font);
    if (trace)
        pdc_logg(pdc, "\t\t\tligature substitution subtable for %d starting glyphs:\n", n);
    for (int i = 0; i < n; ++i)
    {
        tt_ligature_set *set = &sets[i];
        set->first = cov[i];
        // Kept because the ligature offsets count from the start of their set and not from the
        // start of the subtable.
        pdc_uint32 setpos = tt_add_offset(ttf, q, offsets[i]);
        tt_seek(ttf, setpos);
        int nlig = tt_get_ushort(ttf);
        tt_check(ttf);
        pdc_ushort *ligoffs = tt_read_offsetlist(ttf, nlig, TT_TMPMEM);
        tt_check(ttf);
        if (trace)
            pdc_logg(pdc, "\t\t\t\t%2d: GID %d (U+%04X):\n", i, cov[i], tt_gsub_unicode(ttf, cov[i]));
        // An empty set keeps its place with a count of 0, so the sets still correspond to the
        // coverage glyphs by index.
        if (nlig == 0)
            continue;
        tt_gsub_charge(ttf, (size_t)nlig * 4);
        set->ligatures = (tt_ligature *)pdc_calloc(pdc, (size_t)nlig * sizeof(tt_ligature),
                                                   "tt_get_ligat_subst_format1");
        // Set only after the array exists, since tt_free_subtable uses it as the loop bound.
        set->count = nlig;
        for (int k = 0; k < nlig; ++k)
        {
            tt_ligature *lig = &set->ligatures[k];
            tt_seek(ttf, tt_add_offset(ttf, setpos, ligoffs[k]));
            pdc_ushort glyph = tt_get_ushort(ttf);
            int ncomp = tt_get_ushort(ttf);
            tt_check(ttf);
            // Refusing one ligature drops all sets of the subtable, not just the current one.
            if (!tt_gsub_glyph_ok(ttf, glyph))
            {
                tt_free_subtable(pdc, sub);
                return 0;
            }
            // a ligature of one component (or none, which is invalid) keeps its glyph and
            // replaces the first glyph alone
            lig->glyph = glyph;
            // The count in the file includes the first glyph, which is not listed again. A count
            // of 3 is therefore followed by two component IDs.
            if (ncomp > 1)
            {
                tt_gsub_charge(ttf, (size_t)ncomp);
                lig->components = tt_read_offsetlist(ttf, ncomp - 1, 0);
                lig->count = ncomp - 1;
                tt_check(ttf);
                if (trace)
                {
                    pdc_logg(pdc, "\t\t\t\t\tligature GID %d (U+%04X):", glyph,
                             tt_gsub_unicode(ttf, glyph));
                    for (int c = 0; c < lig->count; ++c)
                        pdc_logg(pdc, " + GID %d (U+%04X)", lig->components[c],
                                 tt_gsub_unicode(ttf, lig->components[c]));
                    pdc_logg(pdc, "\n");
                }
            }
        }
        tt_free_tmp(pdc, ligoffs);
    }
    if (trace)
        pdc_logg(pdc, "\n");
    tt_free_tmp(pdc, cov);
    tt_free_tmp(pdc, offsets);
    return 1;
}

// Relies on zeroed memory: with all counts 0 and all arrays NULL, tt_free_chain_cont_struct can be
// applied at any point while the record is being filled.
tt_chain_context *tt_init_chain_cont_struct(pdc_core *pdc)
{
    return (tt_chain_context *)pdc_calloc(pdc, sizeof(tt_chain_context),
                                          "tt_init_chain_cont_struct");
}

// n coverages from the offset list at the read position into an owned array of the record
// (attached before it is filled, so that an error frees what was read).
static void tt_read_coverages(tt_file *ttf, pdc_uint32 q, int n, tt_coverage **out, int *count)
{
    pdc_core *pdc = ttf->pdc;
    pdc_ushort *offsets = tt_read_offsetlist(ttf, n, TT_TMPMEM);
    tt_check(ttf);
    // Remembers the position behind the offset list. Reading the coverages moves it, but the
    // caller goes on with the field that follows the list.
    size_t back = tt_tell(ttf);
    if (n == 0)
        return;
    // Covers the array entries; the glyphs of each coverage are charged in the loop once their
    // number is known. Many offsets may point to one coverage, and each copy is paid for.
    tt_gsub_charge(ttf, (size_t)n * 2);
    *out = (tt_coverage *)pdc_calloc(pdc, (size_t)n * sizeof(tt_coverage), "tt_read_coverages");
    *count = n;
    for (int i = 0; i < n; ++i)
    {
        (*out)[i].count = tt_get_coverage(ttf, q, offsets[i], &(*out)[i].glyphs, 0);
        tt_gsub_charge(ttf, (size_t)(*out)[i].count);
    }
    tt_free_tmp(pdc, offsets);
    // Without this the next count in tt_get_chain_subst_format3, or the records in
    // tt_get_cont_subst_format3, would be read from wherever the last coverage ended. The early
    // return for n == 0 needs no seek, as nothing has moved the position since the list.
    tt_seek(ttf, (pdc_uint32)back);
}

static void tt_read_subst_records(tt_file *ttf, tt_chain_context *cc, int n)
{
    // Each record takes four bytes, two 16-bit values, and the request for them comes before the
    // allocation, so a count larger than the remaining data does not lead to a large block.
    tt_need(ttf, (size_t)n, 4);
    if (n == 0)
        return;
    tt_gsub_charge(ttf, (size_t)n * 2);
    cc->records = (tt_subst_lookup_record *)pdc_malloc(
        ttf->pdc, (size_t)n * sizeof(tt_subst_lookup_record), "tt_read_subst_records");
    cc->n_records = n;
    for (int i = 0; i < n; ++i)
    {
        // sequence is read before lookup because that is their order in the file. The lookup value
        // is an index into the lookup list, which is why tt_get_lookups_GSUB keeps every lookup at
        // its original index.
        cc->records[i].sequence = tt_get_ushort(ttf);
        cc->records[i].lookup = tt_get_ushort(ttf);
    }
    tt_check(ttf);
}

// Uses the chained record for a plain context and leaves backtrack and lookahead empty, so both
// forms share one structure and one destructor.
int tt_get_cont_subst_format3(tt_file *ttf, pdc_uint32 q, tt_subtable *sub)
{
    tt_chain_context *cc = tt_init_chain_cont_struct(ttf->pdc);
    sub->kind = TT_SUB_CONTEXT;
    sub->data = cc;
    // Here both counts stand in front of the coverage offsets, unlike the chained form, where each
    // count directly precedes its own list.
    int nglyphs = tt_get_ushort(ttf);
    int nsubst = tt_get_ushort(ttf);
    tt_check(ttf);
    tt_read_coverages(ttf, q, nglyphs, &cc->input, &cc->n_input);
    tt_read_subst_records(ttf, cc, nsubst);
    sub->count = nglyphs;
    return 1;
}

// Reads three runs of a count and coverage offsets, for backtrack, input and lookahead, and then
// the counted records. The order is fixed by the file layout, and each step starts where
// tt_read_coverages has put the read position back.
int tt_get_chain_subst_format3(tt_file *ttf, pdc_uint32 q, tt_subtable *sub)
{
    tt_chain_context *cc = tt_init_chain_cont_struct(ttf->pdc);
    sub->kind = TT_SUB_CONTEXT;
    sub->data = cc;
    int n = tt_get_ushort(ttf);
    tt_check(ttf);
    tt_read_coverages(ttf, q, n, &cc->backtrack, &cc->n_backtrack);
    n = tt_get_ushort(ttf);
    tt_check(ttf);
    tt_read_coverages(ttf, q, n, &cc->input, &cc->n_input);
    n = tt_get_ushort(ttf);
    tt_check(ttf);
    tt_read_coverages(ttf, q, n, &cc->lookahead, &cc->n_lookahead);
    n = tt_get_ushort(ttf);
    tt_check(ttf);
    tt_read_subst_records(ttf, cc, n);
    // The number of input positions, as in the plain context; backtrack and lookahead are not
    // included.
    sub->count = cc->n_input;
    return 1;
}

// ---- the lookup list -------------------------------------------------------------------------------

struct tt_warned_pairs
{
    // Keys as computed in tt_warn_unsupported; only the first n entries are in use.
    int pairs[TT_GSUB_MAX_WARNED];
    int n;
};

static void tt_warn_unsupported(tt_file *ttf, tt_warned_pairs *w, int type, int format)
{
    // Same combination as in tt_read_subtable: type 5 with format 2 gives 502.
    int key = type * 100 + format;
    for (int i = 0; i < w->n; ++i)
        if (w->pairs[i] == key)
            return;
    // When the array is full, a new pair is still warned about but not remembered, so it is
    // reported each time it occurs.
    if (w->n < TT_GSUB_MAX_WARNED)
        w->pairs[w->n++] = key;
    pdc_core *pdc = ttf->pdc;
    pdc_warning(pdc, 7088, pdc_errprintf(pdc, "%d", type), pdc_errprintf(pdc, "%d", format), NULL,
                NULL);
}

static int tt_read_subtable(tt_file *ttf, int type, int format, pdc_uint32 q, tt_subtable *sub,
                            tt_warned_pairs *w)
{
    // Type and format are joined into one decimal key, so 603 is type 6, format 3. Extensions must
    // be resolved by the caller: there is no case for type 7, and an extension that leads to
    // another extension ends in the default branch.
    switch (type * 100 + format)
    {
    case 101:
        return tt_get_single_subst_format1(ttf, q, sub);
    case 102:
        return tt_get_single_subst_format2(ttf, q, sub);
    case 201:
        return tt_get_multi_subst_format1(ttf, q, sub);
    case 301:
        return tt_get_alter_subst_format1(ttf, q, sub);
    case 401:
        return tt_get_ligat_subst_format1(ttf, q, sub);
    case 503:
        return tt_get_cont_subst_format3(ttf, q, sub);
    case 603:
        return tt_get_chain_subst_format3(ttf, q, sub);
    default:
        tt_warn_unsupported(ttf, w, type, format);
        return 0;
    }
}

// Reads the lookup list into ttf->lookups and returns the number of subtables accepted: a lookup
// with three readable subtables adds 3. Which lookups have at least one is recorded in
// relevantlookups, one bit per lookup index.
int tt_get_lookups_GSUB(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;
    const tt_typo_header *h = ttf->tab_GSUB;
    if (h == NULL || h->lookuplist == 0)
        return 0;
    // Gives errors raised during the reading the font name as context. It is taken off again at
    // the end, so an added early return below this line would need its own pop.
    pdc_push_errmsg(pdc, 7001, ttf->fontname != NULL ? ttf->fontname : "", NULL, NULL, NULL);
    // One budget for the whole list, set afresh on each call. A table of 100000 bytes gets 6400000
    // units.
    ttf->gsub_budget = (size_t)tt_has_tab(ttf, "GSUB") * TT_GSUB_UNITS_PER_BYTE;
    if (ttf->gsub_budget < TT_GSUB_MIN_UNITS)
        ttf->gsub_budget = TT_GSUB_MIN_UNITS;

    // Offsets are relative at every level: the lookup list to the table, a lookup to the list, a
    // subtable to its lookup, and the coverages and sets to their subtable. Hence the separate
    // bases lookuplist, p and q.
    pdc_uint32 lookuplist = tt_add_offset(ttf, h->offset, h->lookuplist);
    tt_seek(ttf, lookuplist);
    int nlookups = tt_get_ushort(ttf);
    tt_check(ttf);
    pdc_logg_cond(pdc, 2, trc_font, "\t\tGSUB: %d lookups found\n", nlookups);
    pdc_ushort *offsets = tt_read_offsetlist(ttf, nlookups, TT_TMPMEM);
    tt_check(ttf);
    int result = 0;
    if (nlookups > 0)
    {
        // The array and its count are stored in the reader before any lookup is parsed, so
        // tt_cleanup_otl can release a partly read list.
        ttf->lookups =
            (tt_lookup *)pdc_calloc(pdc, (size_t)nlookups * sizeof(tt_lookup), "tt_get_lookups_GSUB");
        ttf->n_lookups = nlookups;
        ttf->relevantlookups = pdc_bitarr_new(pdc, nlookups);
    }
    tt_warned_pairs warned = {{0}, 0};
    for (int i = 0; i < nlookups; ++i)
    {
        pdc_uint32 p = tt_add_offset(ttf, lookuplist, offsets[i]);
        tt_seek(ttf, p);
        int type = tt_get_ushort(ttf);
        (void)tt_get_ushort(ttf); // LookupFlag
        int nsub = tt_get_ushort(ttf);
        tt_check(ttf);
        pdc_ushort *suboffs = tt_read_offsetlist(ttf, nsub, TT_TMPMEM);
        tt_check(ttf);
        pdc_logg_cond(pdc, 5, trc_font, "\t\t\t[%d]: LookupType: %d: SubTableCount: %d\n", i, type,
                      nsub);
        // The lookup stays in the list without subtables; removing it would shift the indexes that
        // context records refer to.
        if (nsub == 0)
            continue;
        tt_gsub_charge(ttf, (size_t)nsub * 4);
        tt_lookup *l = &ttf->lookups[i];
        l->subtables =
            (tt_subtable *)pdc_calloc(pdc, (size_t)nsub * sizeof(tt_subtable), "tt_get_lookups_GSUB");
        l->n_subtables = nsub;
        for (int j = 0; j < nsub; ++j)
        {
            pdc_uint32 q = tt_add_offset(ttf, p, suboffs[j]);
            tt_seek(ttf, q);
            int format = tt_get_ushort(ttf);
            tt_check(ttf);
            pdc_logg_cond(pdc, 5, trc_font, "\t\t\t[%d]: Subtable SubstFormat: %d\n", j, format);
            int subtype = type;
            // An extension only names the real type and a 32-bit offset counted from its own
            // start, so the target can lie further away than a 16-bit offset reaches: q = 1000
            // with an offset of 70000 leads to 71000. From here on q, format and the read position
            // describe the target, exactly as for a direct subtable.
            if (type == 7 && format == 1)
            {
                subtype = tt_get_ushort(ttf);
                pdc_uint32 extoff = tt_get_ulong(ttf);
                tt_check(ttf);
                q = tt_add_offset(ttf, q, extoff);
                tt_seek(ttf, q);
                format = tt_get_ushort(ttf);
                tt_check(ttf);
                pdc_logg_cond(pdc, 5, trc_font,
                              "\t\t\tExtensionLookupType: %d, Subtable SubstFormat: %d\n", subtype,
                              format);
            }
            // A subtable that is not accepted still occupies slot j, so the slots keep the order
            // of the file.
            if (tt_read_subtable(ttf, subtype, format, q, &l->subtables[j], &warned) == 1)
            {
                ++result;
                pdc_setbit(ttf->relevantlookups, i);
            }
        }
        tt_free_tmp(pdc, suboffs);
    }
    tt_free_tmp(pdc, offsets);
    pdc_logg_cond(pdc, 2, trc_font, "\t\tGSUB: %d relevant lookups found\n", result);
    pdc_pop_errmsg(pdc);
    return result;
}
