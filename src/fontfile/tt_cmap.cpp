// The 'cmap' table: choice of one subtable, parsers of formats 0, 2, 4, 6, 12 and 14, and
// the code-to-glyph lookups.
#include "fontfile/tt_truetype.h"

#include <string.h>

#include "fontfile/fnt_font.h"
#include "options/pdc_encoding.h"

static const int tt_cmapenc2charcoll[6] = {0, 0, 1, 2, 3, 4};

static void tt_cleanup_cmap0(tt_file *ttf)
{
    tt_tab_cmap *cm = ttf->tab_cmap;
    if (cm == NULL || cm->cmap06 == NULL)
        return;
    pdc_free(ttf->pdc, cm->cmap06->glyphIdArray);
    pdc_free(ttf->pdc, cm->cmap06);
    cm->cmap06 = NULL;
}

static void tt_cleanup_cmap2(tt_file *ttf)
{
    tt_tab_cmap *cm = ttf->tab_cmap;
    if (cm == NULL || cm->cmap2 == NULL)
        return;
    pdc_free(ttf->pdc, cm->cmap2->subHeaders);
    pdc_free(ttf->pdc, cm->cmap2->glyphIdArray);
    pdc_free(ttf->pdc, cm->cmap2);
    cm->cmap2 = NULL;
}

static void tt_cleanup_cmap4(tt_file *ttf)
{
    tt_tab_cmap *cm = ttf->tab_cmap;
    if (cm == NULL || cm->cmap4 == NULL)
        return;
    tt_cmap4 *c = cm->cmap4;
    pdc_free(ttf->pdc, c->endCount);
    pdc_free(ttf->pdc, c->startCount);
    pdc_free(ttf->pdc, c->idDelta);
    pdc_free(ttf->pdc, c->idRangeOffs);
    pdc_free(ttf->pdc, c->glyphIdArray);
    pdc_free(ttf->pdc, c);
    cm->cmap4 = NULL;
}

static void tt_cleanup_cmap12(tt_file *ttf)
{
    tt_tab_cmap *cm = ttf->tab_cmap;
    if (cm == NULL || cm->cmap12 == NULL)
        return;
    pdc_free(ttf->pdc, cm->cmap12->groups);
    pdc_free(ttf->pdc, cm->cmap12);
    cm->cmap12 = NULL;
}

void tt_cleanup_cmap(tt_file *ttf)
{
    tt_cleanup_cmap0(ttf);
    tt_cleanup_cmap2(ttf);
    tt_cleanup_cmap4(ttf);
    tt_cleanup_cmap12(ttf);
    for (int i = 0; i < ttf->n_uvs; ++i)
    {
        pdc_free(ttf->pdc, ttf->uvs[i].defaultUVS);
        pdc_free(ttf->pdc, ttf->uvs[i].nonDefaultUVS);
    }
    pdc_free(ttf->pdc, ttf->uvs);
    ttf->uvs = NULL;
    ttf->n_uvs = 0;
    pdc_free(ttf->pdc, ttf->tab_cmap);
    ttf->tab_cmap = NULL;
}

// ---- parsers -----------------------------------------------------------------------------------

static int tt_get_cmap0(tt_file *ttf)
{
    tt_cmap0 *c = (tt_cmap0 *)pdc_calloc(ttf->pdc, sizeof(tt_cmap0), "tt_get_cmap0");
    ttf->tab_cmap->cmap06 = c;
    c->firstCode = 0;
    c->entryCount = 256;
    c->glyphIdArray = (pdc_ushort *)pdc_calloc(ttf->pdc, 256 * sizeof(pdc_ushort), "tt_get_cmap0");
    c->n_glyphIds = 256;
    for (int i = 0; i < 256; ++i)
        c->glyphIdArray[i] = tt_get_byte(ttf);
    tt_check(ttf);
    ttf->cmap_bytecodes = pdc_true;
    return 1;
}

static int tt_get_cmap6(tt_file *ttf)
{
    tt_cmap0 *c = (tt_cmap0 *)pdc_calloc(ttf->pdc, sizeof(tt_cmap0), "tt_get_cmap6");
    ttf->tab_cmap->cmap06 = c;
    c->firstCode = tt_get_ushort(ttf);
    c->entryCount = tt_get_ushort(ttf);
    tt_check(ttf);
    int n = (c->firstCode + c->entryCount) & 0xFFFF;
    if (n == 0)
    {
        tt_cleanup_cmap0(ttf);
        return 0;
    }
    if (n > c->firstCode)
        tt_need(ttf, (size_t)(n - c->firstCode), 2);
    c->n_glyphIds = n > 256 ? n : 256;
    c->glyphIdArray = (pdc_ushort *)pdc_calloc(ttf->pdc, (size_t)c->n_glyphIds * sizeof(pdc_ushort),
                                               "tt_get_cmap6");
    for (int code = c->firstCode; code < n; ++code)
        c->glyphIdArray[code] = tt_get_ushort(ttf);
    tt_check(ttf);
    ttf->cmap_bytecodes = n <= 256;
    return 1;
}

static int tt_get_cmap2(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;
    tt_tab_cmap *cm = ttf->tab_cmap;
    tt_cmap2 *c = (tt_cmap2 *)pdc_calloc(pdc, sizeof(tt_cmap2), "tt_get_cmap2");
    cm->cmap2 = c;
    int maxIndex = 0;
    for (int i = 0; i < 256; ++i)
    {
        c->subHeaderKeys[i] = (pdc_ushort)(tt_get_ushort(ttf) >> 3);
        if (c->subHeaderKeys[i] > maxIndex)
            maxIndex = c->subHeaderKeys[i];
    }
    tt_check(ttf);
    if (maxIndex == 0)
    {
        tt_cleanup_cmap2(ttf);
        return 0;
    }
    tt_need(ttf, (size_t)maxIndex + 1, 8);
    c->subHeaders = (tt_cmap2_subheader *)pdc_malloc(
        pdc, ((size_t)maxIndex + 1) * sizeof(tt_cmap2_subheader), "tt_get_cmap2");
    c->n_subHeaders = maxIndex + 1;
    for (int k = 0; k <= maxIndex; ++k)
    {
        tt_cmap2_subheader *sh = &c->subHeaders[k];
        sh->firstCode = tt_get_ushort(ttf);
        sh->entryCount = tt_get_ushort(ttf);
        sh->idDelta = tt_get_short(ttf);
        pdc_uint32 iro = tt_get_ushort(ttf);
        sh->idRangeOffset = (pdc_ushort)((pdc_uint32)(iro - 2 - 8 * (pdc_uint32)(maxIndex - k)) >> 1);
    }
    tt_check(ttf);
    // the glyph index array runs to the end of the subtable; a negative size is none
    int64_t end = (int64_t)cm->offset + cm->suboffset + cm->length;
    int64_t size = end - (int64_t)tt_tell(ttf);
    if (size < 0)
        size = 0;
    if ((uint64_t)size > tt_remaining(ttf))
        size = (int64_t)tt_remaining(ttf);
    c->numGlyphIds = (pdc_uint32)(size / 2);
    if (c->numGlyphIds > 0)
    {
        c->glyphIdArray = (pdc_ushort *)pdc_malloc(pdc, c->numGlyphIds * sizeof(pdc_ushort),
                                                   "tt_get_cmap2");
        for (pdc_uint32 i = 0; i < c->numGlyphIds; ++i)
            c->glyphIdArray[i] = tt_get_ushort(ttf);
    }
    tt_check(ttf);
    return 1;
}

static int tt_get_cmap4(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;
    static const char fn[] = "tt_get_cmap4";
    tt_tab_cmap *cm = ttf->tab_cmap;
    tt_cmap4 *c = (tt_cmap4 *)pdc_calloc(pdc, sizeof(tt_cmap4), fn);
    cm->cmap4 = c;
    c->segCountX2 = tt_get_ushort(ttf);
    c->searchRange = tt_get_ushort(ttf);
    c->entrySelector = tt_get_ushort(ttf);
    c->rangeShift = tt_get_ushort(ttf);
    tt_check(ttf);
    int segs = c->segCountX2 / 2;
    if (segs == 0)
    {
        tt_cleanup_cmap4(ttf);
        return 0;
    }
    c->segCount = segs;
    // the glyph ids behind the four segment arrays; a negative size is none
    int64_t ids = ((int64_t)cm->length - 16 - 8 * (int64_t)segs) / 2;
    if (ids < 0)
        ids = 0;
    c->numGlyphIds = (pdc_sint32)ids;
    pdc_logg_cond(pdc, 6, trc_font, "\t\tnumGlyphIds=%d\n", c->numGlyphIds);
    tt_need(ttf, (size_t)segs * 4 + 1 + (size_t)ids, 2);
    size_t n = (size_t)segs * sizeof(pdc_ushort);
    c->endCount = (pdc_ushort *)pdc_malloc(pdc, n, fn);
    c->startCount = (pdc_ushort *)pdc_malloc(pdc, n, fn);
    c->idDelta = (pdc_short *)pdc_malloc(pdc, n, fn);
    c->idRangeOffs = (pdc_ushort *)pdc_malloc(pdc, n, fn);
    if (ids > 0)
        c->glyphIdArray = (pdc_ushort *)pdc_malloc(pdc, (size_t)ids * sizeof(pdc_ushort), fn);
    for (int i = 0; i < segs; ++i)
        c->endCount[i] = tt_get_ushort(ttf);
    if (c->endCount[segs - 1] != 0xFFFF)
        tt_error_corrupt(ttf);
    (void)tt_get_ushort(ttf); // reservedPad
    for (int i = 0; i < segs; ++i)
        c->startCount[i] = tt_get_ushort(ttf);
    for (int i = 0; i < segs; ++i)
        c->idDelta[i] = tt_get_short(ttf);
    for (int i = 0; i < segs; ++i)
        c->idRangeOffs[i] = tt_get_ushort(ttf);
    for (int64_t i = 0; i < ids; ++i)
        c->glyphIdArray[i] = tt_get_ushort(ttf);
    tt_check(ttf);
    if (segs == 1 && c->startCount[0] == c->endCount[0])
    {
        tt_cleanup_cmap4(ttf);
        return 0;
    }
    return 1;
}

static int tt_get_cmap12(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;
    tt_cmap12 *c = (tt_cmap12 *)pdc_calloc(pdc, sizeof(tt_cmap12), "tt_get_cmap12");
    ttf->tab_cmap->cmap12 = c;
    c->nGroups = tt_get_ulong(ttf);
    tt_check(ttf);
    pdc_logg_cond(pdc, 3, trc_font, "\t\t\tnGroups: %d\n", (int)c->nGroups);
    if (c->nGroups == 0)
    {
        tt_cleanup_cmap12(ttf);
        return 0;
    }
    tt_need(ttf, c->nGroups, 12);
    c->groups = (tt_cmap12_group *)pdc_malloc(pdc, c->nGroups * sizeof(tt_cmap12_group),
                                              "tt_get_cmap12");
    for (pdc_uint32 i = 0; i < c->nGroups; ++i)
    {
        c->groups[i].startCharCode = tt_get_ulong(ttf);
        c->groups[i].endCharCode = tt_get_ulong(ttf);
        c->groups[i].startGlyphID = tt_get_ulong(ttf);
    }
    tt_check(ttf);
    pdc_uint32 last = c->groups[c->nGroups - 1].endCharCode;
    ttf->maxunicode = (pdc_sint32)last;
    ttf->numintervals = c->nGroups;
    ttf->hasnonbmp = (pdc_sint32)last >= 0x10000;
    pdc_logg_cond(pdc, 3, trc_font, "\t\t\tMaximal Unicode value: 0x%05X\n", last);
    return 1;
}

static void tt_get_cmap14(tt_file *ttf, pdc_uint32 base)
{
    pdc_core *pdc = ttf->pdc;
    static const char fn[] = "tt_get_cmap14";
    pdc_uint32 n = tt_get_ulong(ttf);
    tt_check(ttf);
    pdc_logg_cond(pdc, 3, trc_font, "\t\tnumVarSelectorRecords: %d\n", (int)n);
    if (n == 0)
        return;
    tt_need(ttf, n, 11);
    ttf->uvs = (tt_cmap14 *)pdc_calloc(pdc, n * sizeof(tt_cmap14), fn);
    ttf->n_uvs = (int)n;
    size_t next = tt_tell(ttf);
    for (pdc_uint32 i = 0; i < n; ++i)
    {
        tt_cmap14 *u = &ttf->uvs[i];
        tt_seek(ttf, (pdc_uint32)next);
        u->varSelector = tt_get_ulong3(ttf);
        pdc_uint32 defoff = tt_get_ulong(ttf);
        pdc_uint32 nondefoff = tt_get_ulong(ttf);
        tt_check(ttf);
        next = tt_tell(ttf);
        if (defoff != 0)
        {
            tt_seek(ttf, tt_add_offset(ttf, base, defoff));
            u->numUnicodeValueRanges = tt_get_ulong(ttf);
            tt_check(ttf);
            tt_need(ttf, u->numUnicodeValueRanges, 4);
            if (u->numUnicodeValueRanges > 0)
            {
                u->defaultUVS = (tt_uvs_range *)pdc_malloc(
                    pdc, u->numUnicodeValueRanges * sizeof(tt_uvs_range), fn);
                for (pdc_uint32 k = 0; k < u->numUnicodeValueRanges; ++k)
                {
                    u->defaultUVS[k].startUnicodeValue = tt_get_ulong3(ttf);
                    u->defaultUVS[k].additionalCount = tt_get_byte(ttf);
                }
                const tt_uvs_range *lastr = &u->defaultUVS[u->numUnicodeValueRanges - 1];
                u->defmin = u->defaultUVS[0].startUnicodeValue;
                u->defmax = lastr->startUnicodeValue + lastr->additionalCount;
            }
            pdc_logg_cond(pdc, 3, trc_font,
                          "\t\t[%02d] varselector = U+%04X, numUnicodeValueRanges: %d\n", (int)i,
                          u->varSelector, (int)u->numUnicodeValueRanges);
        }
        if (nondefoff != 0)
        {
            tt_seek(ttf, tt_add_offset(ttf, base, nondefoff));
            u->numUVSMappings = tt_get_ulong(ttf);
            tt_check(ttf);
            tt_need(ttf, u->numUVSMappings, 5);
            if (u->numUVSMappings > 0)
            {
                u->nonDefaultUVS = (tt_uvs_mapping *)pdc_malloc(
                    pdc, u->numUVSMappings * sizeof(tt_uvs_mapping), fn);
                for (pdc_uint32 k = 0; k < u->numUVSMappings; ++k)
                {
                    u->nonDefaultUVS[k].unicodeValue = tt_get_ulong3(ttf);
                    u->nonDefaultUVS[k].glyphID = tt_get_ushort(ttf);
                }
                u->nondefmin = u->nonDefaultUVS[0].unicodeValue;
                u->nondefmax = u->nonDefaultUVS[u->numUVSMappings - 1].unicodeValue;
            }
            pdc_logg_cond(pdc, 3, trc_font, "\t\t[%02d] varselector = U+%04X, numUVSMappings: %d\n",
                          (int)i, u->varSelector, (int)u->numUVSMappings);
        }
        tt_check(ttf);
    }
}

// ---- choice of the subtable ----------------------------------------------------------------

void tt_get_tab_cmap(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;
    pdc_uint32 taboff = 0;
    tt_tab_cmap *cm = (tt_tab_cmap *)tt_get_tab(ttf, "cmap", sizeof(tt_tab_cmap), &taboff);
    if (cm == NULL)
        return;
    ttf->tab_cmap = cm;
    cm->offset = taboff;
    (void)tt_get_ushort(ttf); // version
    int ntables = tt_get_ushort(ttf);
    tt_check(ttf);
    pdc_logg_cond(pdc, 2, trc_font, "\tSearching for %d cmap table entries:\n", ntables);
    tt_need(ttf, (size_t)ntables, 8);

    size_t slots[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    pdc_uint32 subA = 0, subC = 0, subD = 0;
    pdc_bool hasA = pdc_false, hasB = pdc_false, hasC = pdc_false, hasD = pdc_false;
    for (int i = 0; i < ntables; ++i)
    {
        size_t recpos = tt_tell(ttf);
        int platform = tt_get_ushort(ttf);
        int encoding = tt_get_ushort(ttf);
        pdc_uint32 suboff = tt_get_ulong(ttf);
        size_t behind = tt_tell(ttf);
        tt_seek(ttf, tt_add_offset(ttf, taboff, suboff));
        int format = tt_get_ushort(ttf);
        tt_check(ttf);
        pdc_logg_cond(pdc, 2, trc_font,
                      "\t\tplatformID: %d,  encodingID: %2d,  tableFormat: %2d,  offsetEncTab: "
                      "x%04X\n",
                      platform, encoding, format, suboff);
        int prio = -1;
        if (platform == 0 && encoding == 5 && format == 14)
            prio = 0;
        else if (platform == 3 && encoding == 10 && format == 12)
        {
            prio = 1;
            hasB = pdc_true; // its offset is not needed: format 12 is what a subset drops
        }
        else if (platform == 0 && encoding == 3 && format == 12)
            prio = 1;
        else if (platform == 3 && encoding == 1 && format == 4)
        {
            prio = 2;
            if (slots[2] == 0)
            {
                subA = suboff;
                hasA = pdc_true;
            }
        }
        else if (platform == 3 && encoding == 0 && format == 4)
        {
            prio = 3;
            if (slots[3] == 0)
            {
                subC = suboff;
                hasC = pdc_true;
            }
        }
        else if (platform == 3 && encoding >= 2 && encoding <= 5 && format == 2)
            prio = 4;
        else if (platform == 0 && encoding >= 1 && encoding <= 4 && format == 4)
            prio = 5;
        else if (platform == 1 && encoding == 0 && (format == 6 || format == 0))
        {
            prio = format == 6 ? 6 : 7;
            if (slots[prio] == 0)
            {
                subD = suboff;
                hasD = pdc_true;
            }
        }
        // record positions are at least 4, so 0 marks an empty slot
        if (prio >= 0 && slots[prio] == 0)
            slots[prio] = recpos;
        tt_seek(ttf, (pdc_uint32)behind);
    }

    pdc_bool parsed = pdc_false;
    for (int prio = 0; prio < 8 && !parsed; ++prio)
    {
        if (slots[prio] == 0)
            continue;
        tt_seek(ttf, (pdc_uint32)slots[prio]);
        cm->platform = tt_get_ushort(ttf);
        cm->encoding = tt_get_ushort(ttf);
        cm->suboffset = tt_get_ulong(ttf);
        pdc_uint32 subpos = tt_add_offset(ttf, taboff, cm->suboffset);
        tt_seek(ttf, subpos);
        cm->format = tt_get_ushort(ttf);
        if (cm->format == 12)
        {
            (void)tt_get_ushort(ttf);
            cm->length = tt_get_ulong(ttf);
            cm->language = tt_get_ulong(ttf);
        }
        else if (cm->format == 14)
        {
            if (ttf->readuvs)
            {
                cm->length = tt_get_ulong(ttf);
                cm->language = 0;
                tt_check(ttf);
                pdc_logg_cond(pdc, 1, trc_font, "\tReading cmap entry for UVSs\n");
                tt_get_cmap14(ttf, subpos);
            }
            continue;
        }
        else
        {
            cm->length = tt_get_ushort(ttf);
            cm->language = tt_get_ushort(ttf);
        }
        tt_check(ttf);
        pdc_logg_cond(pdc, 1, trc_font,
                      "\tPicked cmap entry, priority %d:\n\t\tplatformID: %d,  encodingID: %2d,  "
                      "tableFormat: %2d\n",
                      prio, cm->platform, cm->encoding, cm->format);
        int ok = 0;
        switch (prio)
        {
        case 1:
            ok = tt_get_cmap12(ttf);
            break;
        case 2:
            ok = tt_get_cmap4(ttf);
            break;
        case 3:
            ok = tt_get_cmap4(ttf);
            if (ok)
            {
                ttf->enc = -2;
                ttf->issymbol = pdc_true;
            }
            break;
        case 4:
            ok = tt_get_cmap2(ttf);
            if (ok)
                ttf->charcoll = tt_cmapenc2charcoll[cm->encoding];
            break;
        case 5:
            ok = tt_get_cmap4(ttf);
            if (ok)
            {
                cm->platform = 3;
                cm->encoding = 1;
            }
            break;
        case 6:
            ok = tt_get_cmap6(ttf);
            if (ok)
            {
                ttf->enc = -2;
                ttf->hascmap6 = pdc_true;
            }
            break;
        case 7:
            ok = tt_get_cmap0(ttf);
            if (ok)
            {
                ttf->enc = -2;
                ttf->hascmap0 = pdc_true;
            }
            break;
        }
        parsed = cm->cmap2 != NULL || cm->cmap4 != NULL || cm->cmap06 != NULL || cm->cmap12 != NULL;
        if (!ok)
            pdc_logg_cond(pdc, 3, trc_font, "\n\t\terror occurred parsing cmap entry\n");
    }
    if (!parsed)
    {
        pdc_warning(pdc, 7064, NULL, NULL, NULL, NULL);
        return;
    }
    pdc_logg_cond(pdc, 1, trc_font, "\t\t%s font\n", ttf->issymbol ? "symbolic" : "text");

    // the entry a subset font carries
    pdc_bool described = pdc_false;
    if (ttf->issymbol && (hasC || hasD))
    {
        cm->platform = hasC ? 3 : 1;
        cm->encoding = 0;
        cm->suboffset = hasC ? subC : subD;
        described = pdc_true;
        pdc_logg_cond(pdc, 1, trc_font, "\tForced subsetting with following cmap entry:\n");
    }
    else if (hasA && hasB)
    {
        cm->platform = 3;
        cm->encoding = 1;
        cm->suboffset = subA;
        described = pdc_true;
        pdc_logg_cond(pdc, 1, trc_font, "\tFor subset following cmap entry:\n");
    }
    if (described)
    {
        tt_seek(ttf, tt_add_offset(ttf, taboff, cm->suboffset));
        cm->format = tt_get_ushort(ttf);
        cm->length = tt_get_ushort(ttf);
        cm->language = tt_get_ushort(ttf);
        tt_check(ttf);
    }
}

// ---- lookups ----------------------------------------------------------------------------------

int tt_cmap06_unicode2gid(tt_file *ttf, int uv, pdc_bool trace)
{
    const tt_cmap0 *c = ttf->tab_cmap->cmap06;
    pdc_encoding_vector *ev = pdc_get_encoding_vector(ttf->pdc, 1);
    if (ev == NULL)
        return 0;
    int code = pdc_get_encoding_bytecode(ttf->pdc, ev, (pdc_ushort)uv);
    if (code < 0 || code >= c->firstCode + c->entryCount || code >= c->n_glyphIds)
        return 0;
    int gid = c->glyphIdArray[code];
    if (trace)
        pdc_logg(ttf->pdc, "\t\t\tcode=%d ==> gid=%d\n", code, gid);
    return gid < ttf->numGlyphs ? gid : 0;
}

int tt_cmap4_unicode2gid(tt_file *ttf, int uv, pdc_bool trace)
{
    const tt_cmap4 *c = ttf->tab_cmap->cmap4;
    pdc_core *pdc = ttf->pdc;
    int code = uv & 0xFFFF;
    // first segment whose end is not below the code
    int lo = 0, hi = c->segCount;
    while (lo < hi)
    {
        int mid = (lo + hi) / 2;
        if (code > c->endCount[mid])
            lo = mid + 1;
        else
            hi = mid;
    }
    if (trace)
        pdc_logg(pdc, "\t\t\tcmap4: UCS2 %04X: ", code);
    if (lo >= c->segCount || code < c->startCount[lo] || code == 0xFFFF)
    {
        if (trace)
            pdc_logg(pdc, "==> gid=0\n");
        return 0;
    }
    int i = lo;
    int gid;
    if (c->idRangeOffs[i] == 0)
        gid = (code + c->idDelta[i]) & 0xFFFF;
    else
    {
        int64_t index = (int64_t)(code - c->startCount[i]) + (i - c->segCount) + c->idRangeOffs[i] / 2;
        if (index < 0 || index >= c->numGlyphIds)
        {
            pdc_warning(pdc, 7077, pdc_errprintf(pdc, "%04X", code), NULL, NULL, NULL);
            if (trace)
                pdc_logg(pdc, "\n");
            return 0;
        }
        int entry = c->glyphIdArray[index];
        if (entry == 0)
        {
            if (trace)
                pdc_logg(pdc, "==> gid=0\n");
            return 0;
        }
        gid = (entry + c->idDelta[i]) & 0xFFFF;
    }
    if (gid >= ttf->numGlyphs)
        gid = 0;
    if (trace)
        pdc_logg(pdc, "i=%d start=UCS2 %04X  gid=%d\n", i, c->startCount[i], gid);
    return gid;
}

static int tt_cmap12_unicode2gid(tt_file *ttf, int uv)
{
    const tt_cmap12 *c = ttf->tab_cmap->cmap12;
    pdc_uint32 u = (pdc_uint32)uv;
    pdc_uint32 lo = 0, hi = c->nGroups;
    // groups are sorted by start; find the last group that starts at or before u
    while (lo < hi)
    {
        pdc_uint32 mid = lo + (hi - lo) / 2;
        if (c->groups[mid].startCharCode <= u)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0)
        return 0;
    const tt_cmap12_group *g = &c->groups[lo - 1];
    if (u > g->endCharCode)
        return 0;
    uint64_t gid = (uint64_t)g->startGlyphID + (u - g->startCharCode);
    return gid < (uint64_t)ttf->numGlyphs ? (int)gid : 0;
}

int tt_unicode2gid(tt_file *ttf, int uv)
{
    const tt_tab_cmap *cm = ttf->tab_cmap;
    if (cm == NULL || uv < 0)
        return 0;
    if (cm->cmap12 != NULL)
        return tt_cmap12_unicode2gid(ttf, uv);
    if (uv > 0xFFFF)
        return 0;
    if (cm->cmap4 != NULL)
        return tt_cmap4_unicode2gid(ttf, uv, pdc_false);
    if (cm->cmap06 != NULL)
        return tt_cmap06_unicode2gid(ttf, uv, pdc_false);
    return 0;
}
