// Kerning pairs of the 'kern' table (format 0) and of the "kern" feature of 'GPOS' (pair
// adjustments by glyph pairs and by class pairs).
#include "fontfile/tt_truetype.h"

#include <string.h>

#include <algorithm>

#include "fontfile/fnt_font.h"

// Class pairs and pair sets shared by many glyphs expand to glyph pairs: at most this many
// per byte of 'GPOS' (large text fonts have about one), and never more than the maximum, so
// that a small hostile table cannot demand much time and memory; the rest of such a font's
// kerning is left out.
#define TT_CLASS_KERNPAIRS_PER_BYTE 64
#define TT_MIN_CLASS_KERNPAIRS ((size_t)1 << 16)
#define TT_MAX_CLASS_KERNPAIRS ((size_t)4 << 20)

static int tt_kern_value(tt_file *ttf, int value)
{
    return tt_round(value * 1000.0 / ttf->unitsPerEm);
}

void tt_get_tab_kern(tt_file *ttf)
{
    int idx = tt_tag2idx(ttf, "kern");
    if (idx < 0)
        return;
    pdc_uint32 pos = ttf->dir[idx].offset;
    tt_seek(ttf, pos);
    (void)tt_get_ushort(ttf); // version
    int ntables = tt_get_ushort(ttf);
    tt_check(ttf);
    pos += 4;
    for (int t = 0; t < ntables; ++t)
    {
        tt_seek(ttf, pos);
        (void)tt_get_ushort(ttf); // version
        pdc_ushort length = tt_get_ushort(ttf);
        pdc_ushort coverage = tt_get_ushort(ttf);
        tt_check(ttf);
        if ((coverage & 0xFF01) == 1)
        {
            int npairs = tt_get_ushort(ttf);
            tt_seek(ttf, (pdc_uint32)(tt_tell(ttf) + 6));
            tt_need(ttf, (size_t)npairs, 6);
            for (int i = 0; i < npairs; ++i)
            {
                pdc_ushort left = tt_get_ushort(ttf);
                pdc_ushort right = tt_get_ushort(ttf);
                int k = tt_kern_value(ttf, tt_get_short(ttf));
                if (k != 0 && left < ttf->numGlyphs && right < ttf->numGlyphs)
                    fnt_add_kernpair(ttf->font, left, right, k, 1);
            }
            tt_check(ttf);
            return;
        }
        if (length < 6) // a subtable shorter than its header ends the walk
            return;
        pos = tt_add_offset(ttf, pos, length);
    }
}

static pdc_bool tt_kern_valueformat(int vf1, int vf2)
{
    return vf2 == 0 && (vf1 == 4 || vf1 == 68);
}

static void tt_get_pair_pos_format1(tt_file *ttf, pdc_uint32 q, size_t *budget)
{
    pdc_core *pdc = ttf->pdc;
    pdc_uint32 covoff = tt_get_ushort(ttf);
    int vf1 = tt_get_ushort(ttf);
    int vf2 = tt_get_ushort(ttf);
    int nsets = tt_get_ushort(ttf);
    tt_check(ttf);
    if (nsets == 0 || !tt_kern_valueformat(vf1, vf2))
        return;
    tt_need(ttf, (size_t)nsets, 2);
    pdc_ushort *offsets = (pdc_ushort *)pdc_malloc_tmp(pdc, (size_t)nsets * sizeof(pdc_ushort),
                                                       "tt_get_pair_pos_format1", NULL, NULL);
    for (int i = 0; i < nsets; ++i)
        offsets[i] = tt_get_ushort(ttf);
    pdc_ushort *cov = NULL;
    int ncov = tt_get_coverage(ttf, q, covoff, &cov, TT_TMPMEM);
    if (ncov != nsets)
        pdc_warning(pdc, 7084, "setcount", pdc_errprintf(pdc, "%d", nsets), NULL, NULL);
    int n = ncov < nsets ? ncov : nsets;
    size_t recsize = vf1 == 68 ? 6 : 4;
    for (int i = 0; i < n; ++i)
    {
        if (cov[i] >= ttf->numGlyphs)
            continue;
        tt_seek(ttf, tt_add_offset(ttf, q, offsets[i]));
        int nrec = tt_get_ushort(ttf);
        tt_need(ttf, (size_t)nrec, recsize);
        for (int r = 0; r < nrec; ++r)
        {
            pdc_ushort second = tt_get_ushort(ttf);
            int k = tt_kern_value(ttf, tt_get_short(ttf));
            if (vf1 == 68)
                (void)tt_get_ushort(ttf);
            if (k != 0 && second < ttf->numGlyphs)
            {
                // pair sets shared by many glyphs multiply: they draw on the class budget
                if (*budget == 0)
                    break;
                --*budget;
                fnt_add_kernpair(ttf->font, cov[i], second, k, 1);
            }
        }
        tt_check(ttf);
        if (*budget == 0)
            break;
    }
    tt_free_tmp(pdc, cov);
    tt_free_tmp(pdc, offsets);
}

// The glyphs of each class of a class definition table, grouped by class: `list` holds the
// glyphs, class c from first[c] to first[c + 1] - 1, for classes below nclasses; glyphs of
// classes not below it and glyph 0 are in no group. `inclass` marks the glyphs that some
// record covers. All temporary memory.
struct tt_classes
{
    pdc_ushort *list;
    pdc_uint32 *first;
    pdc_byte *inclass;
};

static void tt_get_classes(tt_file *ttf, pdc_uint32 pos, pdc_uint32 nclasses, tt_classes *out)
{
    pdc_core *pdc = ttf->pdc;
    static const char fn[] = "tt_get_classrecords";
    size_t ng = (size_t)ttf->numGlyphs;
    pdc_ushort *cls = (pdc_ushort *)pdc_calloc_tmp(pdc, ng * sizeof(pdc_ushort), fn, NULL, NULL);
    out->inclass = (pdc_byte *)pdc_calloc_tmp(pdc, ng, fn, NULL, NULL);
    tt_seek(ttf, pos);
    int format = tt_get_ushort(ttf);
    if (format == 1)
    {
        pdc_uint32 start = tt_get_ushort(ttf);
        int n = tt_get_ushort(ttf);
        tt_need(ttf, (size_t)n, 2);
        for (int i = 0; i < n; ++i)
        {
            pdc_ushort c = tt_get_ushort(ttf);
            if (start + i < ng)
            {
                cls[start + i] = c;
                out->inclass[start + i] = 1;
            }
        }
    }
    else if (format == 2)
    {
        int n = tt_get_ushort(ttf);
        tt_need(ttf, (size_t)n, 6);
        // ranges are clipped to the glyphs of the font and visit at most what disjoint
        // ranges can
        uint64_t budget = (uint64_t)ng + (pdc_uint32)n;
        for (int i = 0; i < n; ++i)
        {
            pdc_uint32 start = tt_get_ushort(ttf);
            pdc_uint32 end = tt_get_ushort(ttf);
            pdc_ushort c = tt_get_ushort(ttf);
            for (pdc_uint32 g = start; g <= end && g < ng && budget > 0; ++g, --budget)
            {
                cls[g] = c;
                out->inclass[g] = 1;
            }
        }
    }
    else
        pdc_warning(pdc, 7084, "ClassFormat", pdc_errprintf(pdc, "%d", format), NULL, NULL);
    tt_check(ttf);

    out->first = (pdc_uint32 *)pdc_calloc_tmp(pdc, ((size_t)nclasses + 1) * sizeof(pdc_uint32), fn,
                                              NULL, NULL);
    for (size_t g = 1; g < ng; ++g)
        if (cls[g] < nclasses)
            ++out->first[cls[g] + 1];
    for (pdc_uint32 c = 0; c < nclasses; ++c)
        out->first[c + 1] += out->first[c];
    out->list = (pdc_ushort *)pdc_malloc_tmp(pdc, (ng > 0 ? ng : 1) * sizeof(pdc_ushort), fn, NULL,
                                             NULL);
    pdc_uint32 *fill = (pdc_uint32 *)pdc_malloc_tmp(pdc, ((size_t)nclasses + 1) * sizeof(pdc_uint32),
                                                    fn, NULL, NULL);
    memcpy(fill, out->first, ((size_t)nclasses + 1) * sizeof(pdc_uint32));
    for (size_t g = 1; g < ng; ++g)
        if (cls[g] < nclasses)
            out->list[fill[cls[g]]++] = (pdc_ushort)g;
    tt_free_tmp(pdc, fill);
    tt_free_tmp(pdc, cls);
}

static void tt_free_classes(pdc_core *pdc, tt_classes *c)
{
    tt_free_tmp(pdc, c->list);
    tt_free_tmp(pdc, c->first);
    tt_free_tmp(pdc, c->inclass);
}

// Marks the glyphs of a coverage table in `set` (one byte per glyph of the font).
static void tt_get_coverage_set(tt_file *ttf, pdc_uint32 q, pdc_uint32 offset, pdc_byte *set)
{
    pdc_ushort *cov = NULL;
    int n = tt_get_coverage(ttf, q, offset, &cov, TT_TMPMEM);
    for (int i = 0; i < n; ++i)
        if (cov[i] < ttf->numGlyphs)
            set[cov[i]] = 1;
    tt_free_tmp(ttf->pdc, cov);
}

// The glyphs (from 1) that no class record covers, restricted to `only` when given.
static pdc_uint32 tt_class0_glyphs(tt_file *ttf, const tt_classes *c, const pdc_byte *only,
                                   pdc_ushort **out)
{
    size_t ng = (size_t)ttf->numGlyphs;
    pdc_ushort *list = (pdc_ushort *)pdc_malloc_tmp(ttf->pdc, (ng > 0 ? ng : 1) * sizeof(pdc_ushort),
                                                    "tt_get_pair_pos_format2", NULL, NULL);
    pdc_uint32 n = 0;
    for (size_t g = 1; g < ng; ++g)
        if (!c->inclass[g] && (only == NULL || only[g]))
            list[n++] = (pdc_ushort)g;
    *out = list;
    return n;
}

static void tt_get_pair_pos_format2(tt_file *ttf, pdc_uint32 q, size_t *budget)
{
    pdc_core *pdc = ttf->pdc;
    pdc_uint32 covoff = tt_get_ushort(ttf);
    int vf1 = tt_get_ushort(ttf);
    int vf2 = tt_get_ushort(ttf);
    pdc_uint32 cd1 = tt_get_ushort(ttf);
    pdc_uint32 cd2 = tt_get_ushort(ttf);
    pdc_uint32 n1 = tt_get_ushort(ttf);
    pdc_uint32 n2 = tt_get_ushort(ttf);
    tt_check(ttf);
    if (n1 == 0 || n2 == 0 || !tt_kern_valueformat(vf1, vf2))
        return;
    size_t recsize = vf1 == 68 ? 4 : 2;
    size_t records = tt_tell(ttf);
    tt_need(ttf, (size_t)n1 * n2, recsize);

    pdc_byte *covered = (pdc_byte *)pdc_calloc_tmp(pdc, (size_t)ttf->numGlyphs,
                                                   "tt_get_pair_pos_format2", NULL, NULL);
    tt_get_coverage_set(ttf, q, covoff, covered);
    tt_classes c1, c2;
    tt_get_classes(ttf, tt_add_offset(ttf, q, cd1), n1, &c1);
    tt_get_classes(ttf, tt_add_offset(ttf, q, cd2), n2, &c2);
    // class 0 of the first glyph: covered glyphs in no class; of the second: any glyph in none
    pdc_ushort *zero1 = NULL, *zero2 = NULL;
    pdc_uint32 nzero1 = tt_class0_glyphs(ttf, &c1, covered, &zero1);
    pdc_uint32 nzero2 = tt_class0_glyphs(ttf, &c2, NULL, &zero2);

    tt_seek(ttf, (pdc_uint32)records);
    for (pdc_uint32 a = 0; a < n1; ++a)
        for (pdc_uint32 b = 0; b < n2; ++b)
        {
            int value = tt_get_short(ttf);
            if (vf1 == 68)
                (void)tt_get_ushort(ttf);
            if (value == 0)
                continue;
            if (a == 0 && b == 0)
            {
                pdc_warning(pdc, 7084, "Class1Value or Class2Value", "0", NULL, NULL);
                continue;
            }
            int k = tt_kern_value(ttf, value);
            const pdc_ushort *l1 = a == 0 ? zero1 : c1.list + c1.first[a];
            pdc_uint32 m1 = a == 0 ? nzero1 : c1.first[a + 1] - c1.first[a];
            const pdc_ushort *l2 = b == 0 ? zero2 : c2.list + c2.first[b];
            pdc_uint32 m2 = b == 0 ? nzero2 : c2.first[b + 1] - c2.first[b];
            for (pdc_uint32 i = 0; i < m1 && k != 0; ++i)
                for (pdc_uint32 j = 0; j < m2; ++j)
                {
                    if (*budget == 0)
                        goto done;
                    --*budget;
                    fnt_add_kernpair(ttf->font, l1[i], l2[j], k, 0);
                }
        }
done:
    tt_check(ttf);
    tt_free_tmp(pdc, zero2);
    tt_free_tmp(pdc, zero1);
    tt_free_classes(pdc, &c2);
    tt_free_classes(pdc, &c1);
    tt_free_tmp(pdc, covered);
}

// Reads the pair adjustments of the lookup at lookuplist + offset once.
static void tt_get_gpos_lookup(tt_file *ttf, pdc_uint32 lookuplist, pdc_ushort offset,
                               pdc_byte *seen, size_t *budget)
{
    pdc_core *pdc = ttf->pdc;
    if (offset == 0 || (seen[offset / 8] & (1 << (offset % 8))))
        return;
    seen[offset / 8] |= (pdc_byte)(1 << (offset % 8));
    pdc_uint32 p = tt_add_offset(ttf, lookuplist, offset);
    tt_seek(ttf, p);
    int type = tt_get_ushort(ttf);
    (void)tt_get_ushort(ttf); // LookupFlag
    int nsub = tt_get_ushort(ttf);
    tt_check(ttf);
    if (type != 2 || nsub == 0)
        return;
    pdc_ushort *suboffs = tt_read_offsetlist(ttf, nsub, TT_TMPMEM);
    tt_check(ttf);
    // a subtable listed again adds nothing: later entries of an offset are passed over
    pdc_uint32 *order = (pdc_uint32 *)pdc_malloc_tmp(pdc, (size_t)nsub * sizeof(pdc_uint32),
                                                     "tt_get_gpos_lookup", NULL, NULL);
    for (int s = 0; s < nsub; ++s)
        order[s] = (pdc_uint32)suboffs[s] << 16 | (pdc_uint32)s;
    std::sort(order, order + nsub);
    for (int s = 1; s < nsub; ++s)
        if (order[s] >> 16 == order[s - 1] >> 16)
            suboffs[order[s] & 0xFFFF] = 0;
    tt_free_tmp(pdc, order);
    for (int s = 0; s < nsub; ++s)
    {
        if (suboffs[s] == 0)
            continue;
        pdc_uint32 q = tt_add_offset(ttf, p, suboffs[s]);
        tt_seek(ttf, q);
        int format = tt_get_ushort(ttf);
        tt_check(ttf);
        if (format == 1)
            tt_get_pair_pos_format1(ttf, q, budget);
        else if (format == 2)
            tt_get_pair_pos_format2(ttf, q, budget);
        else
            pdc_warning(pdc, 7084, "PosFormat", pdc_errprintf(pdc, "%d", format), NULL, NULL);
    }
    tt_free_tmp(pdc, suboffs);
}

void tt_get_gpos_kerning(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;
    if (ttf->tab_GPOS == NULL)
        ttf->tab_GPOS = tt_get_tab_typo_header(ttf, "GPOS");
    const tt_typo_header *h = ttf->tab_GPOS;
    if (h == NULL || h->lookuplist == 0)
        return;
    pdc_uint32 lookuplist = tt_add_offset(ttf, h->offset, h->lookuplist);
    pdc_byte *seen = (pdc_byte *)pdc_calloc_tmp(pdc, 0x10000 / 8, "tt_get_gpos_kerning", NULL, NULL);
    int idx = tt_tag2idx(ttf, "GPOS");
    size_t budget = (size_t)ttf->dir[idx].length * TT_CLASS_KERNPAIRS_PER_BYTE;
    if (budget < TT_MIN_CLASS_KERNPAIRS)
        budget = TT_MIN_CLASS_KERNPAIRS;
    if (budget > TT_MAX_CLASS_KERNPAIRS)
        budget = TT_MAX_CLASS_KERNPAIRS;
    // every "kern" feature counts (fonts have one per script), each lookup is read once
    for (int f = 0; f < h->n_features; ++f)
    {
        if (strcmp(h->features[f].tag, "kern") != 0)
            continue;
        pdc_ushort *offsets = NULL;
        int n = tt_get_feature_record_lookups(ttf, h, f, &offsets);
        for (int l = 0; l < n && offsets != NULL; ++l)
            tt_get_gpos_lookup(ttf, lookuplist, offsets[l], seen, &budget);
        tt_free_tmp(pdc, offsets);
    }
    tt_free_tmp(pdc, seen);
}
