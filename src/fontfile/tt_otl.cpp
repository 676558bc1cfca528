// The common tables of OpenType layout ('GSUB' and 'GPOS'): the header with its feature
// list, offset lists, coverage tables, and the choice of GSUB features and lookups by script
// and language system.
#include "fontfile/tt_truetype.h"

#include <string.h>

#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "fontfile/fnt_font.h"

// Counts read from the font are bounded by what the image still holds before anything is
// allocated for them (tt_need).
pdc_ushort *tt_read_offsetlist(tt_file *ttf, int n, int flags)
{
    // An empty list is null, so callers have to go by the count and not by the pointer.
    if (n <= 0)
        return NULL;
    tt_need(ttf, (size_t)n, 2);
    pdc_core *pdc = ttf->pdc;
    size_t size = (size_t)n * sizeof(pdc_ushort);
    // The flag decides who cleans up: a TT_TMPMEM list is released with tt_free_tmp, any other
    // with pdc_free. Callers must remember which they asked for.
    pdc_ushort *list = (flags & TT_TMPMEM)
                           ? (pdc_ushort *)pdc_malloc_tmp(pdc, size, "tt_read_offsetlist", NULL, NULL)
                           : (pdc_ushort *)pdc_malloc(pdc, size, "tt_read_offsetlist");
    for (int i = 0; i < n; ++i)
        list[i] = tt_get_ushort(ttf);
    return list;
}

void tt_free_typo_header(pdc_core *pdc, tt_typo_header *header)
{
    if (header == NULL)
        return;
    pdc_free(pdc, header->features);
    pdc_free(pdc, header);
}

// Runs when the holder block is released, be it after an error or in the normal course. `mem` is
// the holder and not the header, hence the extra indirection.
static void tt_typo_header_destr(void *opaque, void *mem)
{
    tt_typo_header **holder = (tt_typo_header **)mem;
    tt_free_typo_header((pdc_core *)opaque, *holder);
}

// Returns null if the font has no such table. Otherwise the caller owns the header and releases it
// with tt_free_typo_header. Only the feature list is read into memory; the script and lookup lists
// stay as offsets relative to h->offset and are read on demand.
tt_typo_header *tt_get_tab_typo_header(tt_file *ttf, const char *tag)
{
    pdc_core *pdc = ttf->pdc;
    int idx = tt_tag2idx(ttf, tag);
    if (idx < 0)
        return NULL;
    // held by a temporary block until complete, so that a damaged feature list leaks nothing
    tt_typo_header **holder = (tt_typo_header **)pdc_calloc_tmp(
        pdc, sizeof(tt_typo_header *), "tt_get_tab_typo_header", pdc, tt_typo_header_destr);
    tt_typo_header *h =
        (tt_typo_header *)pdc_calloc(pdc, sizeof(tt_typo_header), "tt_get_tab_typo_header");
    *holder = h;
    h->offset = ttf->dir[idx].offset;
    tt_seek(ttf, h->offset);
    h->version = tt_get_ulong(ttf);
    h->scriptlist = tt_get_ushort(ttf);
    h->featurelist = tt_get_ushort(ttf);
    h->lookuplist = tt_get_ushort(ttf);
    tt_check(ttf);
    if (h->featurelist != 0)
    {
        // Offsets in these tables count from the start of the enclosing structure, not of the
        // file, so the table's own offset is added at each use.
        tt_seek(ttf, tt_add_offset(ttf, h->offset, h->featurelist));
        int n = tt_get_ushort(ttf);
        tt_check(ttf);
        // A feature record is a 4-byte tag and a 2-byte offset, 6 bytes in the file; the
        // allocation below is larger per record because of the terminated tag.
        tt_need(ttf, (size_t)n, 6);
        if (n > 0)
            h->features = (tt_feature_record *)pdc_calloc(pdc, (size_t)n * sizeof(tt_feature_record),
                                                          "tt_get_tab_typo_header");
        h->n_features = (pdc_ushort)n;
        for (int i = 0; i < n; ++i)
        {
            tt_read(ttf, h->features[i].tag, 4);
            // The tag field has a fifth byte for this terminator, which lets the tags be compared
            // with strcmp and printed with %s.
            h->features[i].tag[4] = 0;
            h->features[i].offset = tt_get_ushort(ttf);
        }
        tt_check(ttf);
    }
    if (pdc_logg_is_enabled(pdc, 2, trc_font))
    {
        int written = 0;
        if (h->n_features > 0)
        {
            pdc_logg(pdc, "\t\t%s: features:", tag);
            for (int i = 0; i < h->n_features; ++i)
            {
                // Fonts repeat a tag once per script or language, usually side by side. Only a
                // change of tag is printed and counted, so records kern, kern, liga are reported
                // as 2 features while n_features stays 3.
                if (i > 0 && strcmp(h->features[i].tag, h->features[i - 1].tag) == 0)
                    continue;
                if (written % 10 == 0)
                    pdc_logg(pdc, "\n\t\t\t");
                pdc_logg(pdc, "%s ", h->features[i].tag);
                ++written;
            }
            pdc_logg(pdc, "\n");
        }
        pdc_logg(pdc, "\t\t%s: %d features found\n", tag, written);
    }
    *holder = NULL;
    // The holder has just been emptied, so its destructor finds no header to free and the finished
    // one passes to the caller.
    tt_free_tmp(pdc, holder);
    return h;
}

// The lookup indices of feature record f (temporary, null for none) and their number.
static pdc_ushort *tt_read_feature_indices(tt_file *ttf, const tt_typo_header *h, int f, int *n)
{
    // A feature's offset counts from the feature list, not from the table. With the table at
    // 0x1000, the list at 0x20 and the feature at 0x0C, the Feature table is read at 0x102C.
    pdc_uint32 featlist = tt_add_offset(ttf, h->offset, h->featurelist);
    tt_seek(ttf, tt_add_offset(ttf, featlist, h->features[f].offset));
    (void)tt_get_ushort(ttf); // FeatureParams
    *n = tt_get_ushort(ttf);
    tt_check(ttf);
    pdc_ushort *indices = tt_read_offsetlist(ttf, *n, TT_TMPMEM);
    tt_check(ttf);
    pdc_logg_cond(ttf->pdc, 2, trc_font, "\t\t\t%d lookup indices found\n", *n);
    return indices;
}

// Uses the first record with this tag only. Where a font has several for different scripts, call
// tt_get_feature_record_lookups with the wanted record index instead.
int tt_get_feature_lookup_offsets(tt_file *ttf, const tt_typo_header *h, const char *tag,
                                  pdc_ushort **offsets)
{
    *offsets = NULL;
    if (h == NULL || h->n_features == 0)
        return 0;
    int f = 0;
    while (f < h->n_features && strcmp(h->features[f].tag, tag) != 0)
        ++f;
    if (f == h->n_features)
        return 0;
    return tt_get_feature_record_lookups(ttf, h, f, offsets);
}

// `f` is not checked and must lie below h->n_features. The resulting offsets count from the lookup
// list, and the array is a temporary block that the caller releases with tt_free_tmp.
int tt_get_feature_record_lookups(tt_file *ttf, const tt_typo_header *h, int f,
                                  pdc_ushort **offsets)
{
    pdc_core *pdc = ttf->pdc;
    *offsets = NULL;
    pdc_logg_cond(pdc, 2, trc_font, "\t\tfeature '%s' found\n", h->features[f].tag);
    int n = 0;
    pdc_ushort *indices = tt_read_feature_indices(ttf, h, f, &n);

    tt_seek(ttf, tt_add_offset(ttf, h->offset, h->lookuplist));
    int total = tt_get_ushort(ttf);
    tt_check(ttf);
    if (total == 0 || n == 0)
    {
        tt_free_tmp(pdc, indices);
        return n;
    }
    // the lookup offsets are read once and looked up by index: linear in both lists
    pdc_ushort *all = tt_read_offsetlist(ttf, total, TT_TMPMEM);
    tt_check(ttf);
    // Zeroed, so an index outside the lookup list leaves offset 0 in its place and the others keep
    // their positions. With 3 lookups, indices 2 and 7 give the offset of lookup 2 followed by 0;
    // users of the array must skip zeros.
    pdc_ushort *result = (pdc_ushort *)pdc_calloc_tmp(pdc, (size_t)n * sizeof(pdc_ushort),
                                                       "tt_get_feature_lookup_offsets", NULL, NULL);
    for (int i = 0; i < n; ++i)
        if (indices[i] < total)
            result[i] = all[indices[i]];
    tt_free_tmp(pdc, all);
    tt_free_tmp(pdc, indices);
    *offsets = result;
    return n;
}

// Glyphs beyond the font cannot occur in a glyph list, and a valid coverage lists each glyph
// once, so no coverage needs more entries than the font has glyphs.
int tt_get_coverage(tt_file *ttf, pdc_uint32 base, pdc_uint32 offset, pdc_ushort **glyphs,
                    int flags)
{
    // Returns the number of glyphs stored in *glyphs, or 0 with a null list. `offset` counts from
    // `base`, the start of the table that refers to the coverage. The list is allocated according
    // to `flags`, as in tt_read_offsetlist.
    pdc_core *pdc = ttf->pdc;
    *glyphs = NULL;
    tt_seek(ttf, tt_add_offset(ttf, base, offset));
    int format = tt_get_ushort(ttf);
    int count = tt_get_ushort(ttf);
    tt_check(ttf);
    if (count == 0)
        return 0;
    if (format == 1)
    {
        *glyphs = tt_read_offsetlist(ttf, count, flags);
        tt_check(ttf);
        return count;
    }
    if (format != 2)
    {
        pdc_warning(pdc, 7084, "CoverageFormat", pdc_errprintf(pdc, "%d", format), NULL, NULL);
        return 0;
    }
    // Format 2 holds ranges of 6 bytes each. They are read twice, first to size the list and then
    // to fill it, so the position of the first range is kept for the second pass.
    tt_need(ttf, (size_t)count, 6);
    size_t ranges = tt_tell(ttf);
    // Before the glyph count is known, the limit is the whole 16-bit glyph range.
    pdc_uint32 ng = ttf->numGlyphs > 0 ? (pdc_uint32)ttf->numGlyphs : 0x10000;
    pdc_uint32 total = 0;
    for (int r = 0; r < count && total < ng; ++r)
    {
        pdc_uint32 start = tt_get_ushort(ttf);
        pdc_uint32 end = tt_get_ushort(ttf);
        (void)tt_get_ushort(ttf); // StartCoverageIndex
        // Clamping keeps a range inside the font. With 100 glyphs, the ranges 5-9 and 90-200 count
        // as 5 and 10 glyphs, 15 in all. A range starting beyond the font ends up with start above
        // end and adds nothing; the test below also keeps the unsigned subtraction from wrapping.
        if (end >= ng)
            end = ng - 1;
        if (start <= end)
            total += end - start + 1;
    }
    // Overlapping ranges can overshoot, since the loop tests the limit only between ranges.
    if (total > ng)
        total = ng;
    if (total == 0)
        return 0;
    size_t size = (size_t)total * sizeof(pdc_ushort);
    pdc_ushort *list = (flags & TT_TMPMEM)
                           ? (pdc_ushort *)pdc_malloc_tmp(pdc, size, "tt_get_coverage", NULL, NULL)
                           : (pdc_ushort *)pdc_malloc(pdc, size, "tt_get_coverage");
    tt_seek(ttf, (pdc_uint32)ranges);
    pdc_uint32 n = 0;
    for (int r = 0; r < count && n < total; ++r)
    {
        pdc_uint32 start = tt_get_ushort(ttf);
        pdc_uint32 end = tt_get_ushort(ttf);
        (void)tt_get_ushort(ttf);
        // Has to clamp exactly as the first pass did, or the list would be filled with other
        // glyphs than were counted. The test of n against total in both loops stops writing at the
        // end of the list.
        if (end >= ng)
            end = ng - 1;
        for (pdc_uint32 g = start; g <= end && n < total; ++g)
            list[n++] = (pdc_ushort)g;
    }
    *glyphs = list;
    return (int)n;
}

// `glyphs` must be in ascending order. The result is the position in the list, which for a
// coverage list is the coverage index, or -1 if the glyph is missing or count is 0. Searching 3,
// 7, 12, 20 for 12 tries position 1, then 2, and returns 2.
int fnt_bsearch_ushort(const pdc_ushort *glyphs, int count, pdc_ushort glyph)
{
    int lo = 0, hi = count - 1;
    while (lo <= hi)
    {
        int mid = lo + (hi - lo) / 2;
        if (glyphs[mid] == glyph)
            return mid;
        if (glyphs[mid] < glyph)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// ---- feature and lookup selection ----------------------------------------------------------

int tt_get_relevant_features(tt_file *ttf, char *features)
{
    // Bits in `features` are feature codes here, whereas tt_get_langsys_features sets bits by
    // record index; the two sets must not be mixed. Bits already set are kept and not counted
    // again, so a tag repeated for several scripts counts once.
    const tt_typo_header *h = ttf->tab_GSUB;
    if (h == NULL)
        return 0;
    int n = 0;
    for (int i = 0; i < h->n_features; ++i)
    {
        int code = fnt_get_feature_code(h->features[i].tag);
        if (code != PDC_KEY_NOTFOUND && code > 0 && !pdc_getbit(features, code))
        {
            pdc_setbit(features, code);
            ++n;
        }
    }
    pdc_logg_cond(ttf->pdc, 2, trc_font, "\t\tGSUB: %d relevant features found\n", n);
    return n;
}

// `pos` is the absolute position of a LangSys table and `tag` serves the trace only. The result is
// the number of indices listed, including those that are out of range.
int tt_get_langsys_features(tt_file *ttf, pdc_uint32 pos, const char *tag, char *features)
{
    pdc_core *pdc = ttf->pdc;
    int nfeat = ttf->tab_GSUB != NULL ? ttf->tab_GSUB->n_features : 0;
    tt_seek(ttf, pos);
    (void)tt_get_ushort(ttf); // LookupOrder
    (void)tt_get_ushort(ttf); // ReqFeatureIndex
    int n = tt_get_ushort(ttf);
    tt_check(ttf);
    pdc_ushort *indices = tt_read_offsetlist(ttf, n, TT_TMPMEM);
    tt_check(ttf);
    pdc_bool trace = pdc_logg_is_enabled(pdc, 2, trc_font);
    if (trace)
        pdc_logg(pdc, "\t\t\tlanguage '%s', feature indices:", tag);
    for (int i = 0; i < n; ++i)
    {
        // The caller's bit set has room for the table's own feature records only, so an index at
        // or above their number must not be set.
        if (indices[i] < nfeat)
            pdc_setbit(features, indices[i]);
        if (trace)
            pdc_logg(pdc, " %d", indices[i]);
    }
    if (trace)
        pdc_logg(pdc, "\n");
    tt_free_tmp(pdc, indices);
    return n;
}

// A temporary zeroed bit set over the 16-bit offsets.
static char *tt_offset_set_tmp(pdc_core *pdc)
{
    // One bit for each possible 16-bit offset makes 8192 bytes. Offsets identify a table only
    // while they count from the same parent, so each list being walked needs a set of its own.
    return (char *)pdc_calloc_tmp(pdc, 0x10000 / 8, "tt_select_lookups_GSUB", NULL, NULL);
}

struct tt_tagrecord
{
    char tag[5];
    pdc_ushort offset;
};

// n records of a 4-byte tag and a 16-bit offset, temporary; traced as " tag" for each tag
// that differs from its predecessor behind `label`.
static tt_tagrecord *tt_read_tagrecords(tt_file *ttf, int n, const char *label)
{
    pdc_core *pdc = ttf->pdc;
    tt_need(ttf, (size_t)n, 6);
    // Allocates at least one record, so that an empty list still gives a block the caller can
    // release like any other.
    tt_tagrecord *recs = (tt_tagrecord *)pdc_malloc_tmp(
        pdc, (size_t)(n > 0 ? n : 1) * sizeof(tt_tagrecord), "tt_read_tagrecords", NULL, NULL);
    for (int i = 0; i < n; ++i)
    {
        tt_read(ttf, recs[i].tag, 4);
        recs[i].tag[4] = 0;
        recs[i].offset = tt_get_ushort(ttf);
    }
    tt_check(ttf);
    if (pdc_logg_is_enabled(pdc, 2, trc_font))
    {
        // The trace line is left open; both callers begin their next message with a newline to
        // finish it.
        pdc_logg(pdc, "%s", label);
        for (int i = 0; i < n; ++i)
            if (i == 0 || strcmp(recs[i].tag, recs[i - 1].tag) != 0)
                pdc_logg(pdc, " %s", recs[i].tag);
    }
    return recs;
}

// `s` is the absolute position of a Script table. Feature record indices are added to `features`,
// and the result is the sum of the counts from tt_get_langsys_features. An unknown language falls
// back to the default LangSys table unless `strict` is set, in which case it yields 0.
int tt_select_feature_indices(tt_file *ttf, pdc_uint32 s, int language, char *features,
                              pdc_bool strict)
{
    pdc_core *pdc = ttf->pdc;
    tt_seek(ttf, s);
    pdc_uint32 d = tt_get_ushort(ttf);
    int n = tt_get_ushort(ttf);
    tt_check(ttf);
    if (language == 0)
        return d != 0 ? tt_get_langsys_features(ttf, tt_add_offset(ttf, s, d), "default", features)
                      : 0;
    if (n == 0)
        return 0;
    char tag1[5] = "", tag2[5] = "";
    const char *name = fnt_get_language_name(language);
    // Tags in the file are four characters padded with blanks. The format takes at most three
    // characters and pads to four, so "DEU" becomes "DEU " and compares equal.
    if (name != NULL)
        snprintf(tag1, sizeof tag1, "%-4.3s", name);
    const char *misnamed = pdc_get_keyword(language, fnt_misnamed_language_keylist);
    if (misnamed != NULL)
        snprintf(tag2, sizeof tag2, "%-4.3s", misnamed);

    // Either the regular tag or the alternative one may match, and a tag that stayed empty takes
    // no part in the comparison.
    tt_tagrecord *recs = tt_read_tagrecords(ttf, n, "\t\t\tlanguages:");
    pdc_bool found = pdc_false;
    for (int i = 0; i < n && !found; ++i)
        found = (tag1[0] && strcmp(recs[i].tag, tag1) == 0) ||
                (tag2[0] && strcmp(recs[i].tag, tag2) == 0);
    pdc_logg_cond(pdc, 2, trc_font, "\n\t\t\tspecified language '%s' %sfound\n", tag1,
                  found ? "" : "not ");
    int sum = 0;
    if (!found)
    {
        if (!strict && d != 0)
            sum = tt_get_langsys_features(ttf, tt_add_offset(ttf, s, d), "default", features);
    }
    else
    {
        // a LangSys table that several records name is read once
        char *done = tt_offset_set_tmp(pdc);
        for (int i = 0; i < n; ++i)
            if (((tag1[0] && strcmp(recs[i].tag, tag1) == 0) ||
                 (tag2[0] && strcmp(recs[i].tag, tag2) == 0)) &&
                !pdc_getbit(done, recs[i].offset))
            {
                pdc_setbit(done, recs[i].offset);
                sum += tt_get_langsys_features(ttf, tt_add_offset(ttf, s, recs[i].offset), tag1,
                                               features);
            }
        tt_free_tmp(pdc, done);
    }
    tt_free_tmp(pdc, recs);
    return sum;
}

// Adds to `lookups` the lookups of all requested features and returns the highest index newly
// added, or -1 if there is none. The script and language first narrow the feature records to those
// in restrict_to; a null restrict_to means that all records qualify, as it does for script 0 or
// -1.
int tt_select_lookups_GSUB(tt_file *ttf, const char *requested, int script, int language,
                           char *lookups, pdc_bool strict)
{
    pdc_core *pdc = ttf->pdc;
    const tt_typo_header *h = ttf->tab_GSUB;
    if (h == NULL)
        return -1;
    int result = -1;
    char *restrict_to = NULL;
    if (script != 0 && script != -1 && h->scriptlist != 0)
    {
        const char *name = fnt_get_script_name(script);
        pdc_uint32 scriptlist = tt_add_offset(ttf, h->offset, h->scriptlist);
        tt_seek(ttf, scriptlist);
        int n = tt_get_ushort(ttf);
        tt_check(ttf);
        if (n > 0)
        {
            tt_tagrecord *recs = tt_read_tagrecords(ttf, n, "\t\tGSUB: scripts:");
            pdc_bool found = pdc_false;
            for (int i = 0; i < n && !found; ++i)
                found = name != NULL && strcmp(recs[i].tag, name) == 0;
            pdc_logg_cond(pdc, 2, trc_font, "\n\t\tGSUB: specified script '%s' %sfound\n",
                          name != NULL ? name : "", found ? "" : "not ");
            int sum = 0;
            if (found)
            {
                // One bit per feature record, rounded up generously: 16 records get 3 bytes.
                // Without features it is still one byte.
                restrict_to = (char *)pdc_calloc_tmp(pdc, (size_t)h->n_features / 8 + 1,
                                                     "tt_select_lookups_GSUB", NULL, NULL);
                // records that repeat a Script table are read once: hostile lists of
                // repeated records then cost no more than the table itself
                char *done = tt_offset_set_tmp(pdc);
                // `name` may be null, but then `found` is false and this loop is not reached.
                for (int i = 0; i < n; ++i)
                    if (strcmp(recs[i].tag, name) == 0 && !pdc_getbit(done, recs[i].offset))
                    {
                        pdc_setbit(done, recs[i].offset);
                        sum += tt_select_feature_indices(
                            ttf, tt_add_offset(ttf, scriptlist, recs[i].offset), language,
                            restrict_to, strict);
                    }
                tt_free_tmp(pdc, done);
            }
            tt_free_tmp(pdc, recs);
            // The script is missing or led to no features. Unless `strict` is set, the restriction
            // is dropped and features of all scripts are considered; keeping an empty set would
            // exclude every feature.
            if (sum <= 0)
            {
                tt_free_tmp(pdc, restrict_to);
                restrict_to = NULL;
                if (strict)
                    return -1;
            }
        }
    }

    // each Feature table is read once, also when several records name it
    char *seen = tt_offset_set_tmp(pdc);
    for (int i = 0; i < h->n_features; ++i)
    {
        if (restrict_to != NULL && !pdc_getbit(restrict_to, i))
            continue;
        // Tags without a positive code cannot be requested, so they are skipped before the bit
        // test, which needs a valid index.
        int code = fnt_get_feature_code(h->features[i].tag);
        if (code == PDC_KEY_NOTFOUND || code <= 0 || !pdc_getbit(requested, code))
            continue;
        pdc_logg_cond(pdc, 2, trc_font, "\t\tfeature '%s' found\n", h->features[i].tag);
        // Records sharing an offset share one lookup list, so skipping the repeat loses nothing,
        // even if its tag differs. The set is marked only after the restriction and request tests,
        // so a skipped record does not hide a later one that qualifies.
        if (pdc_getbit(seen, h->features[i].offset))
            continue;
        pdc_setbit(seen, h->features[i].offset);
        int n = 0;
        pdc_ushort *indices = tt_read_feature_indices(ttf, h, i, &n);
        for (int k = 0; k < n; ++k)
        {
            int l = indices[k];
            // The bound on n_lookups comes first because it protects the bit tests after it.
            // Lookups not marked in relevantlookups are left out. For indices 4, 9 and 2, all
            // relevant, the result is 9; had 9 been set in `lookups` before the call, it would be
            // 4.
            if (l < ttf->n_lookups && ttf->relevantlookups != NULL &&
                pdc_getbit(ttf->relevantlookups, l) && !pdc_getbit(lookups, l))
            {
                pdc_setbit(lookups, l);
                if (l > result)
                    result = l;
            }
        }
        tt_free_tmp(pdc, indices);
    }
    tt_free_tmp(pdc, seen);
    tt_free_tmp(pdc, restrict_to);
    return result;
}
