// The 'cmap' table: choice of one subtable, parsers of formats 0, 2, 4, 6, 12 and 14, and
// the code-to-glyph lookups.
#include "fontfile/tt_truetype.h"

#include <string.h>

#include "fontfile/fnt_font.h"
#include "options/pdc_encoding.h"

// Picks one subtable of the font's 'cmap' table, unpacks it into arrays hung on ttf->tab_cmap and
// later answers code-to-glyph questions from them. tt_get_tab_cmap scans the record list, noting
// one record per priority, and then tries the priorities in rising order until a reader delivers
// content; variation sequences go to ttf->uvs besides. The readers expect the read position just
// behind the length and language fields. They attach a structure before filling it, so that
// tt_cleanup_cmap can release a half-read one. Lookups answer 0 where they find no usable glyph.
static const int tt_cmapenc2charcoll[6] = {0, 0, 1, 2, 3, 4};

static void tt_cleanup_cmap0(tt_file *ttf)
{
    tt_tab_cmap *cm = ttf->tab_cmap;
    // tt_get_cmap6 also calls this to discard an empty subtable, so it has to leave a state that
    // can be cleaned again.
    if (cm == NULL || cm->cmap06 == NULL)
        return;
    pdc_free(ttf->pdc, cm->cmap06->glyphIdArray);
    pdc_free(ttf->pdc, cm->cmap06);
    // The null is more than a guard against a second free: tt_read_best_cmap tells from these
    // pointers whether a subtable was read.
    cm->cmap06 = NULL;
}

static void tt_cleanup_cmap2(tt_file *ttf)
{
    tt_tab_cmap *cm = ttf->tab_cmap;
    if (cm == NULL || cm->cmap2 == NULL)
        return;
    // The two arrays are allocated at different moments in tt_get_cmap2, so a read that broke off
    // may have left either of them null.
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
    // Still null when no glyph ids stood behind the segment arrays.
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
    // The subtables are reached through tab_cmap, so they have to go before it does.
    tt_cleanup_cmap0(ttf);
    tt_cleanup_cmap2(ttf);
    tt_cleanup_cmap4(ttf);
    tt_cleanup_cmap12(ttf);
    // uvs hangs on ttf and not on tab_cmap, so it is released even when tab_cmap is null. n_uvs
    // counts all records as soon as the array exists; its zeroed allocation keeps the pointers of
    // records not yet reached null.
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
    // Attached before anything is read: if a later step raises an error, tt_cleanup_cmap still
    // finds the structure.
    ttf->tab_cmap->cmap06 = c;
    c->firstCode = 0;
    c->entryCount = 256;
    // The file holds single bytes here. They are widened to 16 bits so that formats 0 and 6 can
    // share one structure and one lookup.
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
    // n is the first code behind the range: first code 32 with 95 entries gives 127.
    int n = (c->firstCode + c->entryCount) & 0xFFFF;
    if (n == 0)
    {
        tt_cleanup_cmap0(ttf);
        return 0;
    }
    if (n > c->firstCode)
        tt_need(ttf, (size_t)(n - c->firstCode), 2);
    // The array is indexed by the character code itself, not by its distance from firstCode. It
    // has at least 256 entries, so fnt_create_tt_encoding can use any byte as index, and codes
    // outside the range stay 0 from the zeroed allocation.
    c->n_glyphIds = n > 256 ? n : 256;
    c->glyphIdArray = (pdc_ushort *)pdc_calloc(ttf->pdc, (size_t)c->n_glyphIds * sizeof(pdc_ushort),
                                               "tt_get_cmap6");
    for (int code = c->firstCode; code < n; ++code)
        c->glyphIdArray[code] = tt_get_ushort(ttf);
    tt_check(ttf);
    // True when all codes fit in one byte: first code 32 with 224 entries gives n = 256 and true,
    // one entry more gives false.
    ttf->cmap_bytecodes = n <= 256;
    return 1;
}

// Reads the 256 keys, then as many subheaders as the largest key asks for, then the glyph ids up
// to the end of the subtable.
static int tt_get_cmap2(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;
    tt_tab_cmap *cm = ttf->tab_cmap;
    tt_cmap2 *c = (tt_cmap2 *)pdc_calloc(pdc, sizeof(tt_cmap2), "tt_get_cmap2");
    cm->cmap2 = c;
    int maxIndex = 0;
    for (int i = 0; i < 256; ++i)
    {
        // The file stores a key as the subheader index times 8, the byte size of a subheader, so
        // 16 stands for subheader 2.
        c->subHeaderKeys[i] = (pdc_ushort)(tt_get_ushort(ttf) >> 3);
        if (c->subHeaderKeys[i] > maxIndex)
            maxIndex = c->subHeaderKeys[i];
    }
    tt_check(ttf);
    // With all keys 0 there is only the subheader of the single-byte codes. Such a subtable counts
    // as empty, and the next priority gets its turn.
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
        // The file counts this offset in bytes from the field itself. Taking off the field's 2
        // bytes and 8 for each subheader still to come makes it relative to glyphIdArray, and
        // halving turns it into an index: with maxIndex 2 and k 1, an offset of 14 gives (14 - 2 -
        // 8) / 2 = 2.
        sh->idRangeOffset = (pdc_ushort)((pdc_uint32)(iro - 2 - 8 * (pdc_uint32)(maxIndex - k)) >> 1);
    }
    tt_check(ttf);
    // the glyph index array runs to the end of the subtable; a negative size is none
    int64_t end = (int64_t)cm->offset + cm->suboffset + cm->length;
    // The length field only proposes a size; the data left to read limits it below.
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

// Unpacks the parallel segment arrays, one entry per segment in each, which tt_cmap4_unicode2gid
// then searches by endCount.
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
    // The field holds twice the number of segments.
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
    // Counted in 16-bit words: four arrays, the pad word and the glyph ids. It stands before the
    // allocations because both counts come from the file.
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
    // The lookup searches for the first segment whose end is not below the code. A last segment
    // ending at 0xFFFF guarantees that there is one for each 16-bit code.
    if (c->endCount[segs - 1] != 0xFFFF)
        tt_error_corrupt(ttf);
    (void)tt_get_ushort(ttf); // reservedPad
    // The pad word sits between endCount and startCount; without skipping it the three arrays from
    // here on would be read one word off.
    for (int i = 0; i < segs; ++i)
        c->startCount[i] = tt_get_ushort(ttf);
    for (int i = 0; i < segs; ++i)
        c->idDelta[i] = tt_get_short(ttf);
    for (int i = 0; i < segs; ++i)
        c->idRangeOffs[i] = tt_get_ushort(ttf);
    for (int64_t i = 0; i < ids; ++i)
        c->glyphIdArray[i] = tt_get_ushort(ttf);
    tt_check(ttf);
    // The end was checked above, so a lone segment of one code holds just 0xFFFF. It maps no
    // character, and the subtable counts as empty.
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
    // A group is three 32-bit values, 12 bytes in the file.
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
    // Takes the groups to be in ascending order, as the binary search in tt_cmap12_unicode2gid
    // does too, so the last end is the largest code.
    pdc_uint32 last = c->groups[c->nGroups - 1].endCharCode;
    ttf->maxunicode = (pdc_sint32)last;
    ttf->numintervals = c->nGroups;
    ttf->hasnonbmp = (pdc_sint32)last >= 0x10000;
    pdc_logg_cond(pdc, 3, trc_font, "\t\t\tMaximal Unicode value: 0x%05X\n", last);
    return 1;
}

// base is the position of the subtable itself, because the offsets in its records count from there
// and not from the start of the table.
static void tt_get_cmap14(tt_file *ttf, pdc_uint32 base)
{
    pdc_core *pdc = ttf->pdc;
    static const char fn[] = "tt_get_cmap14";
    pdc_uint32 n = tt_get_ulong(ttf);
    tt_check(ttf);
    pdc_logg_cond(pdc, 3, trc_font, "\t\tnumVarSelectorRecords: %d\n", (int)n);
    if (n == 0)
        return;
    // A record is 11 bytes: a 3-byte selector and two 4-byte offsets.
    tt_need(ttf, n, 11);
    // Zeroed, so that a selector with an offset of 0 keeps a null array and a count of 0 for that
    // kind.
    ttf->uvs = (tt_cmap14 *)pdc_calloc(pdc, n * sizeof(tt_cmap14), fn);
    ttf->n_uvs = (int)n;
    // The records follow one another but their data lies elsewhere, so the position of the next
    // record is carried along and sought again on each pass.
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
                // additionalCount leaves out the start value: 0x4E00 with a count of 3 covers four
                // values, up to 0x4E03. defmin and defmax enclose all the ranges only if these are
                // in ascending order.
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
                // These bounds too are taken from the first and last entry and rely on ascending
                // order.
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

// What a subtable that was read says about the font.
static void tt_mark_symbol(tt_file *ttf)
{
    // -2 stands for the font's built-in encoding, which fnt_create_tt_encoding puts together
    // itself.
    ttf->enc = -2;
    ttf->issymbol = pdc_true;
}

static void tt_mark_cjk(tt_file *ttf)
{
    // Only the row with encodings 2 to 5 leads here, so the index stays within the six entries:
    // encoding 2 gives 1, encoding 5 gives 4.
    ttf->charcoll = tt_cmapenc2charcoll[ttf->tab_cmap->encoding];
}

// a Unicode-platform subtable stands for the Windows Unicode one
static void tt_mark_unicode(tt_file *ttf)
{
    ttf->tab_cmap->platform = 3;
    ttf->tab_cmap->encoding = 1;
}

static void tt_mark_mac6(tt_file *ttf)
{
    ttf->enc = -2;
    // With this or hascmap0 set, fnt_create_tt_encoding takes the glyph ids straight from cmap06.
    ttf->hascmap6 = pdc_true;
}

static void tt_mark_mac0(tt_file *ttf)
{
    ttf->enc = -2;
    ttf->hascmap0 = pdc_true;
}

// Sizes both the reader table and the slots of the scan; a new priority needs a row in
// tt_cmap_readers as well.
#define TT_CMAP_PRIOS 8

// How the subtable of one priority is taken in: read fills the arrays, and mark, where there is
// one, runs only after read returned nonzero.
struct tt_cmap_reader
{
    int (*read)(tt_file *ttf); // 1 read, 0 empty
    void (*mark)(tt_file *ttf);
};

// The reader of each priority; priority 0, the variation sequences, is read besides the
// one subtable picked.
static constexpr tt_cmap_reader tt_cmap_readers[TT_CMAP_PRIOS] = {
    {NULL, NULL},
    {tt_get_cmap12, NULL},
    {tt_get_cmap4, NULL},
    {tt_get_cmap4, tt_mark_symbol},
    {tt_get_cmap2, tt_mark_cjk},
    {tt_get_cmap4, tt_mark_unicode},
    {tt_get_cmap6, tt_mark_mac6},
    {tt_get_cmap0, tt_mark_mac0},
};

// What an entry may stand for in the cmap a subset font carries.
enum tt_subset_role
{
    tt_sub_none,
    tt_sub_unicode, // Windows Unicode BMP, format 4
    tt_sub_full,    // Windows Unicode full repertoire, format 12
    tt_sub_symbol,  // Windows symbol, format 4
    tt_sub_mac      // Macintosh Roman, format 6 or 0
};

// One accepted combination. A record matches by its platform, an encoding from enclo to enchi,
// both included, and the format found in the subtable.
struct tt_cmap_kind
{
    int platform, enclo, enchi, format;
    // Lower values are tried first. Rows may share one, as the two format 12 rows do; then the
    // record that comes first in the font wins.
    int prio;
    tt_subset_role role;
};

// The subtables we read, in the order they are tested.
static constexpr tt_cmap_kind tt_cmap_kinds[] = {
    {0, 5, 5, 14, 0, tt_sub_none},
    {3, 10, 10, 12, 1, tt_sub_full},
    {0, 3, 3, 12, 1, tt_sub_none},
    {3, 1, 1, 4, 2, tt_sub_unicode},
    {3, 0, 0, 4, 3, tt_sub_symbol},
    {3, 2, 5, 2, 4, tt_sub_none},
    {0, 1, 4, 4, 5, tt_sub_none},
    {1, 0, 0, 6, 6, tt_sub_mac},
    {1, 0, 0, 0, 7, tt_sub_mac},
};

// Evaluated at compile time. prio indexes slots and tt_cmap_readers with no further test, so a row
// out of range has to stop the build.
static constexpr bool tt_check_cmap_kinds()
{
    for (const tt_cmap_kind &k : tt_cmap_kinds)
        if (k.prio < 0 || k.prio >= TT_CMAP_PRIOS || k.enclo > k.enchi)
            return false;
    return true;
}
static_assert(tt_check_cmap_kinds());

// The rows do not overlap, so at most one can match. A combination not listed gives null, and the
// scan passes over that record.
static const tt_cmap_kind *tt_find_cmap_kind(int platform, int encoding, int format)
{
    for (const tt_cmap_kind &k : tt_cmap_kinds)
        if (k.platform == platform && encoding >= k.enclo && encoding <= k.enchi &&
            k.format == format)
            return &k;
    return NULL;
}

// The entries found: the first record of each priority, and the subtables a subset font
// may carry.
struct tt_cmap_entries
{
    size_t slots[TT_CMAP_PRIOS]; // record positions are at least 4, so 0 marks an empty slot
    // Offsets from the start of the table, each meaningful only while its has flag is set.
    pdc_uint32 subA, subC, subD;
    pdc_bool hasA, hasB, hasC, hasD;
};

// The format stands in the subtable and not in the record, so each pass jumps to the subtable and
// back to the list.
static void tt_scan_cmap_records(tt_file *ttf, pdc_uint32 taboff, int ntables, tt_cmap_entries *e)
{
    pdc_core *pdc = ttf->pdc;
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
        const tt_cmap_kind *k = tt_find_cmap_kind(platform, encoding, format);
        if (k != NULL)
        {
            // its offset is not needed: format 12 is what a subset drops
            if (k->role == tt_sub_full)
                e->hasB = pdc_true;
            if (e->slots[k->prio] == 0)
            {
                // Keeps the position of the record, not of the subtable, because tt_read_best_cmap
                // reads the record again to fill cm.
                e->slots[k->prio] = recpos;
                if (k->role == tt_sub_unicode)
                {
                    e->subA = suboff;
                    e->hasA = pdc_true;
                }
                else if (k->role == tt_sub_symbol)
                {
                    e->subC = suboff;
                    e->hasC = pdc_true;
                }
                else if (k->role == tt_sub_mac)
                {
                    // Formats 6 and 0 have slots of their own but share subD, so in a font with
                    // both the later record decides the offset.
                    e->subD = suboff;
                    e->hasD = pdc_true;
                }
            }
        }
        tt_seek(ttf, (pdc_uint32)behind);
    }
}

// Reads the best subtable that has content, and on the way the variation sequences:
// whether one was read.
static pdc_bool tt_read_best_cmap(tt_file *ttf, tt_tab_cmap *cm, pdc_uint32 taboff,
                                  const size_t *slots)
{
    pdc_core *pdc = ttf->pdc;
    pdc_bool parsed = pdc_false;
    // Priority 0 leaves parsed false, so the walk goes on after the variation sequences; from 1
    // upwards the first subtable with content ends it.
    for (int prio = 0; prio < TT_CMAP_PRIOS && !parsed; ++prio)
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
        // The headers differ: format 12 has a reserved word, then a 32-bit length and language;
        // format 14 has a 32-bit length and no language; the others have 16-bit values.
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
        const tt_cmap_reader *rd = &tt_cmap_readers[prio];
        int ok = rd->read != NULL ? rd->read(ttf) : 0;
        if (ok && rd->mark != NULL)
            rd->mark(ttf);
        // A reader that returns 0 has discarded its structure, so a pointer is set here exactly
        // when content was read. Otherwise the next filled slot overwrites the fields of cm.
        parsed = cm->cmap2 != NULL || cm->cmap4 != NULL || cm->cmap06 != NULL || cm->cmap12 != NULL;
        if (!ok)
            pdc_logg_cond(pdc, 3, trc_font, "\n\t\terror occurred parsing cmap entry\n");
    }
    return parsed;
}

// The entry a subset font carries, when it is another than the one read.
static void tt_describe_subset_cmap(tt_file *ttf, tt_tab_cmap *cm, pdc_uint32 taboff,
                                    const tt_cmap_entries *e)
{
    pdc_core *pdc = ttf->pdc;
    // Only the descriptive fields of cm change from here on; the lookups keep using the arrays
    // already read. A symbol entry goes before a Macintosh one.
    if (ttf->issymbol && (e->hasC || e->hasD))
    {
        cm->platform = e->hasC ? 3 : 1;
        cm->encoding = 0;
        cm->suboffset = e->hasC ? e->subC : e->subD;
        pdc_logg_cond(pdc, 1, trc_font, "\tForced subsetting with following cmap entry:\n");
    }
    else if (e->hasA && e->hasB)
    {
        cm->platform = 3;
        cm->encoding = 1;
        cm->suboffset = e->subA;
        pdc_logg_cond(pdc, 1, trc_font, "\tFor subset following cmap entry:\n");
    }
    else
        return;
    tt_seek(ttf, tt_add_offset(ttf, taboff, cm->suboffset));
    // The entries that can be chosen have format 4, 6 or 0, all with a 16-bit length and language,
    // so the other header layouts need no case here.
    cm->format = tt_get_ushort(ttf);
    cm->length = tt_get_ushort(ttf);
    cm->language = tt_get_ushort(ttf);
    tt_check(ttf);
}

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

    tt_cmap_entries entries;
    // Zero is the mark of an empty slot and of a has flag not set, so the scan depends on this.
    memset(&entries, 0, sizeof entries);
    tt_scan_cmap_records(ttf, taboff, ntables, &entries);
    if (!tt_read_best_cmap(ttf, cm, taboff, entries.slots))
    {
        // Only a warning at this point: tab_cmap stays attached without a subtable, and
        // tt_check_glyphmap_input later refuses such a font.
        pdc_warning(pdc, 7064, NULL, NULL, NULL, NULL);
        return;
    }
    pdc_logg_cond(pdc, 1, trc_font, "\t\t%s font\n", ttf->issymbol ? "symbolic" : "text");
    tt_describe_subset_cmap(ttf, cm, taboff, &entries);
}

// ---- lookups ----------------------------------------------------------------------------------

int tt_cmap06_unicode2gid(tt_file *ttf, int uv, pdc_bool trace)
{
    const tt_cmap0 *c = ttf->tab_cmap->cmap06;
    // The subtable is keyed by the font's own codes and not by Unicode, so the value first goes
    // through an encoding vector. A value without a code there has no glyph.
    pdc_encoding_vector *ev = pdc_get_encoding_vector(ttf->pdc, 1);
    if (ev == NULL)
        return 0;
    int code = pdc_get_encoding_bytecode(ttf->pdc, ev, (pdc_ushort)uv);
    // Codes below firstCode pass this test but find the zeros of the allocation.
    if (code < 0 || code >= c->firstCode + c->entryCount || code >= c->n_glyphIds)
        return 0;
    int gid = c->glyphIdArray[code];
    if (trace)
        pdc_logg(ttf->pdc, "\t\t\tcode=%d ==> gid=%d\n", code, gid);
    return gid < ttf->numGlyphs ? gid : 0;
}

int tt_cmap4_unicode2gid(tt_file *ttf, int uv, pdc_bool trace)
{
    // There is no test for the subtable here: the caller must know that cmap4 is set.
    const tt_cmap4 *c = ttf->tab_cmap->cmap4;
    pdc_core *pdc = ttf->pdc;
    // Larger values would pass for smaller ones, 0x10041 for 0x41, which is why tt_unicode2gid
    // turns them away first.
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
    // The code may lie in the gap before the segment found. 0xFFFF belongs to the closing segment
    // and gets no glyph.
    if (lo >= c->segCount || code < c->startCount[lo] || code == 0xFFFF)
    {
        if (trace)
            pdc_logg(pdc, "==> gid=0\n");
        return 0;
    }
    int i = lo;
    int gid;
    // An offset of 0 means that the glyph is the code plus idDelta, modulo 65536: 0x41 with a
    // delta of -29 gives 65 - 29 = 36.
    if (c->idRangeOffs[i] == 0)
        gid = (code + c->idDelta[i]) & 0xFFFF;
    else
    {
        // The offset counts bytes from its own field, and the field of segment i stands segCount -
        // i words before the glyph ids. With 3 segments, i = 1, an offset of 8 and the third code
        // of the segment, the index is 2 + (1 - 3) + 4 = 4.
        int64_t index = (int64_t)(code - c->startCount[i]) + (i - c->segCount) + c->idRangeOffs[i] / 2;
        if (index < 0 || index >= c->numGlyphIds)
        {
            pdc_warning(pdc, 7077, pdc_errprintf(pdc, "%04X", code), NULL, NULL, NULL);
            if (trace)
                pdc_logg(pdc, "\n");
            return 0;
        }
        int entry = c->glyphIdArray[index];
        // An entry of 0 means no glyph and has to be caught before idDelta would turn it into
        // another id.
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
    // u lies before the first group.
    if (lo == 0)
        return 0;
    const tt_cmap12_group *g = &c->groups[lo - 1];
    if (u > g->endCharCode)
        return 0;
    // 64 bits keep the sum of two 32-bit values from wrapping. A group from 0x4E00 with
    // startGlyphID 100 maps 0x4E05 to 105.
    uint64_t gid = (uint64_t)g->startGlyphID + (u - g->startCharCode);
    return gid < (uint64_t)ttf->numGlyphs ? (int)gid : 0;
}

int tt_unicode2gid(tt_file *ttf, int uv)
{
    const tt_tab_cmap *cm = ttf->tab_cmap;
    if (cm == NULL || uv < 0)
        return 0;
    // At most one subtable has been read, so the order is no preference; but the limit of 16 bits
    // must stand between this case and the next two.
    if (cm->cmap12 != NULL)
        return tt_cmap12_unicode2gid(ttf, uv);
    if (uv > 0xFFFF)
        return 0;
    if (cm->cmap4 != NULL)
        return tt_cmap4_unicode2gid(ttf, uv, pdc_false);
    if (cm->cmap06 != NULL)
        return tt_cmap06_unicode2gid(ttf, uv, pdc_false);
    // A font with only a format 2 subtable ends here as well; tt_map_cmap2 evaluates that one
    // while the glyph maps are built.
    return 0;
}
