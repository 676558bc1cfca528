// Header, metric, 'name', 'OS/2', 'post' and 'SING' tables of the TrueType reader.
#include "fontfile/tt_truetype.h"

#include <string.h>

#include "fontfile/fnt_font.h"
#include "options/pdc_convert.h"
#include "options/pdc_glyphname.h"

// ---- 'head', 'hhea', 'vhea', 'maxp' ------------------------------------------------------------

void tt_get_tab_head(tt_file *ttf)
{
    // a short table would be read from the bytes of the next one
    if (tt_tag2idx(ttf, "head") >= 0 && tt_has_tab(ttf, "head") < 54)
        tt_error_corrupt(ttf);
    tt_tab_head *tp = (tt_tab_head *)tt_get_tab(ttf, "head", sizeof(tt_tab_head), NULL);
    // A font without the table is not an error here; the em size then keeps the value it had.
    if (tp == NULL)
        return;
    // The record is attached before anything is read, so that it already belongs to the reader
    // when one of the checks below raises.
    ttf->tab_head = tp;
    tp->version = tt_get_long(ttf);
    tp->fontRevision = tt_get_long(ttf);
    tp->checkSumAdjustment = tt_get_ulong(ttf);
    tp->magicNumber = tt_get_ulong(ttf);
    tp->flags = tt_get_ushort(ttf);
    tp->unitsPerEm = tt_get_ushort(ttf);
    // The dates are 64-bit values stored high word first, so index 1 takes the high half and index
    // 0 the low half.
    tp->created[1] = tt_get_ulong(ttf);
    tp->created[0] = tt_get_ulong(ttf);
    tp->modified[1] = tt_get_ulong(ttf);
    tp->modified[0] = tt_get_ulong(ttf);
    tp->xMin = tt_get_short(ttf);
    tp->yMin = tt_get_short(ttf);
    tp->xMax = tt_get_short(ttf);
    tp->yMax = tt_get_short(ttf);
    tp->macStyle = tt_get_ushort(ttf);
    tp->lowestRecPPEM = tt_get_ushort(ttf);
    tp->fontDirectionHint = tt_get_short(ttf);
    tp->indexToLocFormat = tt_get_short(ttf);
    tp->glyphDataFormat = tt_get_short(ttf);
    tt_check(ttf);
    // every metric is scaled by it; renderers refuse em sizes outside this range
    if (tp->unitsPerEm < 16 || tp->unitsPerEm > 16384)
        tt_error_corrupt(ttf);
    // Set only after the range check. The metric functions divide by this value, so it must not
    // become 0.
    ttf->unitsPerEm = tp->unitsPerEm;
}

// Reads 'hhea' and 'vhea' alike, since both have the same 36-byte layout: 4 for the version, 15
// shorts, and 2 for the metric count. For 'vhea' the field numberOfHMetrics therefore holds the
// number of full vertical metrics.
static tt_tab_hhea *tt_read_hhea(tt_file *ttf, const char *tag)
{
    if (tt_tag2idx(ttf, tag) >= 0 && tt_has_tab(ttf, tag) < 36)
        tt_error_corrupt(ttf);
    tt_tab_hhea *tp = (tt_tab_hhea *)tt_get_tab(ttf, tag, sizeof(tt_tab_hhea), NULL);
    if (tp == NULL)
        return NULL;
    tp->version = tt_get_long(ttf);
    // The array lists the fields in file order, which the loop below depends on; moving an entry
    // would shift values into the wrong fields.
    pdc_short *fields[] = {&tp->ascender,           &tp->descender,      &tp->lineGap,
                           &tp->advanceWidthMax,    &tp->minLeftSideBearing,
                           &tp->minRightSideBearing, &tp->xMaxExtent,     &tp->caretSlopeRise,
                           &tp->caretSlopeRun,      &tp->caretOffset,    &tp->res1,
                           &tp->res2,               &tp->res3,           &tp->res4,
                           &tp->metricDataFormat};
    for (pdc_short *f : fields)
        *f = tt_get_short(ttf);
    tp->numberOfHMetrics = tt_get_ushort(ttf);
    // The record is not attached to the reader yet, so nothing between its allocation and this
    // return may raise. The getters only mark damage, and the callers run tt_check after they have
    // stored the pointer.
    return tp;
}

void tt_get_tab_hhea(tt_file *ttf)
{
    ttf->tab_hhea = tt_read_hhea(ttf, "hhea");
    tt_check(ttf);
}

void tt_get_tab_vhea(tt_file *ttf)
{
    ttf->tab_vhea = tt_read_hhea(ttf, "vhea");
    tt_check(ttf);
}

void tt_get_tab_maxp(tt_file *ttf)
{
    // With a CFF table loaded, 'maxp' is left alone and numGlyphs keeps its value. This works only
    // if the CFF table is read before this call.
    if (ttf->tab_CFF_ != NULL)
        return;
    pdc_uint32 len = tt_has_tab(ttf, "maxp");
    tt_tab_maxp *tp = (tt_tab_maxp *)tt_get_tab(ttf, "maxp", sizeof(tt_tab_maxp), NULL);
    if (tp == NULL)
        return;
    ttf->tab_maxp = tp;
    // the record is the reader's now: a raise frees it
    if (len < 6)
        tt_error_corrupt(ttf);
    tp->version = tt_get_long(ttf);
    tp->numGlyphs = tt_get_ushort(ttf);
    // a version 0.5 table ends behind the glyph count
    if (len >= 32)
    {
        // Thirteen shorts in file order fill the 26 bytes between offset 6 and 32. For a shorter
        // table they keep the zeros of the fresh record.
        pdc_ushort *fields[] = {&tp->maxPoints,          &tp->maxContours,
                                &tp->maxCompositePoints, &tp->maxCompositeContours,
                                &tp->maxZones,           &tp->maxTwilightPoints,
                                &tp->maxStorage,         &tp->maxFunctionDefs,
                                &tp->maxInstructionDefs, &tp->maxStackElements,
                                &tp->maxSizeOfInstructions, &tp->maxComponentElements,
                                &tp->maxComponentDepth};
        for (pdc_ushort *f : fields)
            *f = tt_get_ushort(ttf);
    }
    tt_check(ttf);
    // The other table readers size their arrays by this count, and several return at once while it
    // is 0, so 'maxp' has to be read ahead of them.
    ttf->numGlyphs = tp->numGlyphs;
    pdc_logg_cond(ttf->pdc, 5, trc_font, "\t\tNumber of glyphs (maxp table): %d\n",
                  ttf->numGlyphs);
}

// ---- 'hmtx', 'vmtx', 'VORG', 'loca' --------------------------------------------------------------

void tt_get_tab_hmtx(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;
    // Needs the glyph count and 'hhea' first; without them it returns quietly and tt_gid2width
    // falls back to other sources.
    if (ttf->numGlyphs == 0 || ttf->tab_hhea == NULL)
        return;
    int n = ttf->tab_hhea->numberOfHMetrics;
    if (tt_tag2idx(ttf, "hmtx") < 0)
        return;
    // At least one full metric is required because glyphs behind the last one reuse its advance.
    // More metrics than glyphs would make the remainder below negative.
    if (n == 0 || n > ttf->numGlyphs)
        tt_error_corrupt(ttf);
    // This compares with the length of the table itself, while tt_need below only looks at what is
    // left of the whole image.
    if (tt_has_tab(ttf, "hmtx") < 4u * (pdc_uint32)n)
        tt_error_corrupt(ttf);
    tt_tab_hmtx *tp = (tt_tab_hmtx *)tt_get_tab(ttf, "hmtx", sizeof(tt_tab_hmtx), NULL);
    ttf->tab_hmtx = tp;
    tt_need(ttf, (size_t)n, 4);
    tp->metrics = (tt_metric *)pdc_malloc(pdc, (size_t)n * sizeof(tt_metric), "tt_get_tab_hmtx");
    tp->n_metrics = n;
    for (int i = 0; i < n; ++i)
    {
        tp->metrics[i].advanceWidth = tt_get_short(ttf);
        tp->metrics[i].lsb = tt_get_short(ttf);
    }
    // Glyphs from n on have only a side bearing in the file, and glyph g finds its own at lsbs[g -
    // n]. With 5 glyphs and n = 3 there are three 4-byte pairs followed by two shorts, for glyphs
    // 3 and 4.
    int rest = ttf->numGlyphs - n;
    if (rest > 0)
    {
        tt_need(ttf, (size_t)rest, 2);
        tp->lsbs = (pdc_short *)pdc_malloc(pdc, (size_t)rest * sizeof(pdc_short), "tt_get_tab_hmtx");
        tp->n_lsbs = rest;
        for (int i = 0; i < rest; ++i)
            tp->lsbs[i] = tt_get_short(ttf);
    }
    tt_check(ttf);
}

// Returns true only when the metrics were loaded. Every glyph gets an entry of its own, unlike
// 'hmtx', so tt_gid2vmetrics can index the array directly.
pdc_bool tt_get_tab_vmtx(tt_file *ttf)
{
    if (ttf->numGlyphs == 0 || ttf->tab_vhea == NULL || tt_tag2idx(ttf, "vmtx") < 0)
        return pdc_false;
    int ng = ttf->numGlyphs;
    int n = ttf->tab_vhea->numberOfHMetrics;
    // A count above the number of glyphs is cut down here, where 'hmtx' treats it as damage.
    if (n > ng)
        n = ng;
    tt_tab_vmtx *tp = (tt_tab_vmtx *)tt_get_tab(ttf, "vmtx", sizeof(tt_tab_vmtx), NULL);
    ttf->tab_vmtx = tp;
    // The first n glyphs take two shorts and the others one, which makes ng + n shorts. For 5
    // glyphs with n = 3 that is 8 shorts or 16 bytes.
    tt_need(ttf, (size_t)ng + (size_t)n, 2);
    tp->metrics = (tt_vmetric *)pdc_malloc(ttf->pdc, (size_t)ng * sizeof(tt_vmetric),
                                           "tt_get_tab_vmtx");
    tp->n_metrics = ng;
    for (int i = 0; i < ng; ++i)
    {
        tp->metrics[i].advanceHeight = i < n ? tt_get_ushort(ttf) : ttf->unitsPerEm;
        // At this stage vert is the top side bearing. It becomes the vertical origin when
        // tt_get_tab_loca adds the glyph's yMax or tt_get_tab_VORG replaces it.
        tp->metrics[i].vert = tt_get_short(ttf);
    }
    tt_check(ttf);
    return pdc_true;
}

void tt_get_tab_VORG(tt_file *ttf)
{
    // The origins are written into the 'vmtx' records, so those must be loaded first.
    if (ttf->numGlyphs == 0 || ttf->tab_vmtx == NULL)
        return;
    tt_tab_VORG *tp = (tt_tab_VORG *)tt_get_tab(ttf, "VORG", sizeof(tt_tab_VORG), NULL);
    if (tp == NULL)
        return;
    ttf->tab_VORG = tp;
    tp->majorVersion = tt_get_ushort(ttf);
    tp->minorVersion = tt_get_ushort(ttf);
    tp->defaultVertOriginY = tt_get_short(ttf);
    tp->numVertOriginYMetrics = tt_get_ushort(ttf);
    tt_vmetric *vm = ttf->tab_vmtx->metrics;
    int nvm = ttf->tab_vmtx->n_metrics;
    // Every glyph gets the default before the exceptions are read, since the table lists only
    // glyphs that differ from it. This overwrites the side bearings. Calling tt_get_tab_loca
    // afterwards would add yMax to values that are already origins.
    for (int i = 0; i < nvm; ++i)
        vm[i].vert = tp->defaultVertOriginY;
    tt_need(ttf, tp->numVertOriginYMetrics, 4);
    for (int i = 0; i < tp->numVertOriginYMetrics; ++i)
    {
        pdc_ushort gid = tt_get_ushort(ttf);
        pdc_short y = tt_get_short(ttf);
        if (gid < nvm) // entries for glyphs the font does not have are passed over
            vm[gid].vert = y;
    }
    tt_check(ttf);
}

void tt_get_tab_loca(tt_file *ttf)
{
    // The offsets serve here to find each glyph's yMax for the vertical origin, so without
    // vertical metrics there is nothing to do.
    if (ttf->numGlyphs == 0 || ttf->tab_vmtx == NULL)
        return;
    // The offsets are relative to 'glyf'. Its absence raises before 'loca' is even looked for.
    int gidx = tt_tag2idx(ttf, "glyf");
    if (gidx < 0)
        tt_error_corrupt(ttf);
    pdc_uint32 glyfoff = ttf->dir[gidx].offset;
    // Computed in 64 bits so that offset plus length cannot wrap.
    uint64_t glyfend = (uint64_t)glyfoff + ttf->dir[gidx].length;
    // without a header the short format is the only safe reading
    pdc_bool longfmt = ttf->tab_head != NULL && ttf->tab_head->indexToLocFormat == 1;
    if (tt_tag2idx(ttf, "loca") < 0)
        return;
    tt_tab_loca *tp = (tt_tab_loca *)tt_get_tab(ttf, "loca", sizeof(tt_tab_loca), NULL);
    ttf->tab_loca = tp;

    // numGlyphs + 1 entries: the last one ends the last glyph
    size_t n = (size_t)ttf->numGlyphs + 1;
    // Checked before the allocation, with the entry size of the chosen format: 100 glyphs need 101
    // entries, 404 bytes in the long format or 202 in the short one.
    tt_need(ttf, n, longfmt ? 4 : 2);
    tp->offsets = (pdc_uint32 *)pdc_malloc(ttf->pdc, n * sizeof(pdc_uint32), "tt_get_tab_loca");
    tp->n_offsets = (int)n;
    for (size_t i = 0; i < n; ++i)
    {
        // The short format stores half the offset. An entry of 30 means byte 60 of 'glyf', and
        // with that table at 1000 the stored result is 1060, a position in the image.
        uint64_t off = longfmt ? tt_get_ulong(ttf) : 2u * (uint64_t)tt_get_ushort(ttf);
        // An offset equal to the length is valid: it is the end of the last glyph, or the position
        // of an empty glyph there.
        if (off > ttf->dir[gidx].length)
            tt_error_corrupt(ttf);
        tp->offsets[i] = (pdc_uint32)(glyfoff + off);
    }
    tt_check(ttf);

    tt_vmetric *vm = ttf->tab_vmtx->metrics;
    // Both limits are tested because the metrics array has a count of its own. Reading offsets[i +
    // 1] is covered by the extra last entry.
    for (int i = 0; i < ttf->numGlyphs && i < ttf->tab_vmtx->n_metrics; ++i)
    {
        pdc_short ymax = 0; // an empty glyph has no outline box
        if (tp->offsets[i + 1] > tp->offsets[i])
        {
            // A glyph starts with a 10-byte header: the contour count and the four box values,
            // with yMax in the last two bytes. The header must end inside 'glyf', or the seek to
            // offset 8 would pick up bytes of another table.
            if ((uint64_t)tp->offsets[i] + 10 > glyfend)
                tt_error_corrupt(ttf);
            tt_seek(ttf, tp->offsets[i] + 8);
            ymax = tt_get_short(ttf);
        }
        // The origin is the top side bearing plus the top of the outline: 120 + 760 gives 880.
        // Since this adds in place, the function must run only once per load of 'vmtx'.
        vm[i].vert = (pdc_short)(vm[i].vert + ymax);
    }
    tt_check(ttf);
}

// Returns the advance in thousandths of the em, from 'hmtx' if loaded, otherwise from the CFF
// widths. With neither it warns with 7075 and assumes a full em, which comes out as 1000.
int tt_gid2width(tt_file *ttf, int gid)
{
    int width;
    if (ttf->tab_hmtx != NULL && ttf->tab_hmtx->n_metrics > 0)
    {
        int n = ttf->tab_hmtx->n_metrics;
        // A negative glyph ID is treated as glyph 0, and an ID behind the last full metric takes
        // the advance of that last one.
        int i = gid < 0 ? 0 : (gid < n ? gid : n - 1);
        width = ttf->tab_hmtx->metrics[i].advanceWidth;
    }
    else if (ttf->tab_CFF_ != NULL && ttf->tab_CFF_->widths != NULL)
    {
        // widths from the charstrings, bounded by their own array
        const tt_tab_CFF_ *cff = ttf->tab_CFF_;
        width = gid >= 0 && gid < cff->widths_count ? cff->widths[gid] : cff->defaultwidthx;
    }
    else
    {
        pdc_warning(ttf->pdc, 7075, NULL, NULL, NULL, NULL);
        width = ttf->unitsPerEm;
    }
    if (width < 0)
        width = 0;
    // In an em of 2048 units an advance of 1229 gives 600.1 and is returned as 600.
    return tt_round(width * 1000.0 / ttf->unitsPerEm);
}

void tt_gid2vmetrics(tt_file *ttf, int gid, pdc_short *advance, pdc_short *origin)
{
    // Vertical metrics have no fallback: missing metrics or a glyph ID out of range raise an
    // error, where tt_gid2width would pick a substitute.
    if (ttf->tab_vmtx == NULL || gid < 0 || gid >= ttf->tab_vmtx->n_metrics)
    {
        tt_error_corrupt(ttf);
        return;
    }
    const tt_vmetric *vm = &ttf->tab_vmtx->metrics[gid];
    *advance = (pdc_short)tt_round(vm->advanceHeight * 1000.0 / ttf->unitsPerEm);
    // Without 'loca' and 'VORG' the vert field still holds a plain side bearing, which is no
    // origin, so a fixed 880 is used. It is already in thousandths and is not scaled.
    if (ttf->tab_loca == NULL && ttf->tab_VORG == NULL)
        *origin = 880;
    else
        *origin = (pdc_short)tt_round(vm->vert * 1000.0 / ttf->unitsPerEm);
}

// ---- 'SING' ----------------------------------------------------------------------------------------

void tt_get_tab_SING(tt_file *ttf)
{
    tt_tab_SING *tp = (tt_tab_SING *)tt_get_tab(ttf, "SING", sizeof(tt_tab_SING), NULL);
    if (tp == NULL)
        return;
    ttf->tab_SING = tp;
    tp->tableVersionMajor = tt_get_ushort(ttf);
    tp->tableVersionMinor = tt_get_ushort(ttf);
    tp->glyphletVersion = tt_get_ushort(ttf);
    tp->permissions = tt_get_ushort(ttf);
    tp->mainGID = tt_get_ushort(ttf);
    tp->unitsPerEm = tt_get_ushort(ttf);
    tp->vertAdvance = tt_get_short(ttf);
    tp->vertOrigin = tt_get_short(ttf);
    tt_read(ttf, tp->uniqueName, sizeof tp->uniqueName);
    tt_read(ttf, tp->METAMD5, sizeof tp->METAMD5);
    tp->nameLength = tt_get_byte(ttf);
    // The length byte can say up to 255. At most 127 bytes are taken, which puts the terminator at
    // index 127 at the latest.
    size_t n = tp->nameLength < 127 ? tp->nameLength : 127;
    tt_read(ttf, tp->baseGlyphName, n);
    tp->baseGlyphName[n] = 0;
    tt_check(ttf);
    // tt_gid2width divides by this value once it is copied to the reader, so 0 must be refused
    // here.
    if (tp->unitsPerEm == 0)
        tt_error_corrupt(ttf);

    // a unique name that fills all 28 bytes is taken whole
    char uname[29];
    memcpy(uname, tp->uniqueName, 28);
    uname[28] = 0;
    pdc_logg_cond(ttf->pdc, 2, trc_font,
                  "\tCEF font for glyphlet \"%s\"\n\t\tglyphletVersion: %d\n\t\tembeddingInfo: "
                  "x%04X\n\t\tmainGID: %d\n\t\tunitsPerEm: %d\n\t\tvertAdvance: %d\n\t\t"
                  "baseGlyphName: %s\n",
                  uname, tp->glyphletVersion, tp->permissions, tp->mainGID, tp->unitsPerEm,
                  tp->vertAdvance, tp->baseGlyphName);
    pdc_free(ttf->pdc, ttf->fullname);
    // Cleared before the new copy is made: if the allocation raises, the reader does not keep a
    // pointer to freed memory.
    ttf->fullname = NULL;
    ttf->fullname = fnt_strdup_name(ttf->pdc, uname);
    // Replaces an em size taken from 'head', so the order in which the two tables are read decides
    // which one counts.
    ttf->unitsPerEm = tp->unitsPerEm;
}

// ---- 'name' ----------------------------------------------------------------------------------------

static const int tt_name_ids[4] = {1, 2, 4, 6};

// The text of a record as a new zero-terminated block, owned by the caller, or by the
// temporary list with `tmp`. Raises 7073/7071 for a text outside the image, 1000.
static pdc_byte *tt_read_name_text(tt_file *ttf, pdc_uint32 storage, const tt_name_record *r,
                                   pdc_bool tmp)
{
    // An offset behind the image only marks damage and leaves nothing to read, so tt_need then
    // raises for any non-empty record. Both calls stand before the allocation, so a raise there
    // leaves no block behind.
    tt_seek(ttf, tt_add_offset(ttf, storage, r->offset));
    tt_need(ttf, r->length, 1);
    // three zeros: a record beginning like a UTF-16 mark still ends for any length scan
    size_t n = (size_t)r->length + 3;
    pdc_byte *text = tmp ? (pdc_byte *)pdc_malloc_tmp(ttf->pdc, n, "tt_get_tab_name", NULL, NULL)
                         : (pdc_byte *)pdc_malloc(ttf->pdc, n, "tt_get_tab_name");
    tt_read(ttf, text, r->length);
    memset(text + r->length, 0, 3);
    return text;
}

// UTF-16BE bytes to a new UTF-8 text (temporary memory with PDC_CONV_TMPALLOC in the
// flags, else owned by the caller), or null when they do not convert.
static char *tt_utf16be_to_utf8(pdc_core *pdc, const pdc_byte *text, int len, int flags)
{
    int outfmt = pdc_tf_utf8;
    pdc_byte *out = NULL;
    int outlen = 0;
    // An empty text is reported as null without calling the converter.
    if (len <= 0)
        return NULL;
    if (pdc_convert_string(pdc, pdc_tf_utf16be, 0, NULL, NULL, text, len, &outfmt, NULL, &out,
                           &outlen, flags, pdc_false) != 0)
        return NULL;
    // A conversion that yields no characters also becomes null, so callers have a single case to
    // test. The block has to go back to the allocator that the flags selected.
    if (out != NULL && outlen == 0)
    {
        if (flags & PDC_CONV_TMPALLOC)
            pdc_free_tmp(pdc, out);
        else
            pdc_free(pdc, out);
        return NULL;
    }
    return (char *)out;
}

// Works in one of two modes. If utf16name is set, it only tests whether the font carries that name
// and returns 1 or 0. Otherwise it fills the family, subfamily, full and PostScript names and
// returns 1. A font without the table gives 0 in both modes.
int tt_get_tab_name(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;
    pdc_uint32 taboff = 0;
    tt_tab_name *tp = (tt_tab_name *)tt_get_tab(ttf, "name", sizeof(tt_tab_name), &taboff);
    if (tp == NULL)
        return 0;
    ttf->tab_name = tp;
    tp->format = tt_get_ushort(ttf);
    tp->count = (pdc_ushort)tt_get_offset(ttf, 2);
    tp->stringOffset = tt_get_ushort(ttf);
    tt_check(ttf);
    // format 1 adds language-tag records behind the name records
    if (tp->format != 0 && tp->format != 1 && tp->format != 0xFFFF)
        tt_error_corrupt(ttf);
    pdc_logg_cond(pdc, 1, trc_font, "\tRecords in name table of format %d: %d:\n", tp->format,
                  tp->count);
    if (tp->count == 0)
        tt_error_corrupt(ttf);
    tt_need(ttf, tp->count, 12);
    // All records are read before any text is fetched, because tt_read_name_text moves the read
    // position.
    tp->records = (tt_name_record *)pdc_malloc(pdc, tp->count * sizeof(tt_name_record),
                                               "tt_get_tab_name");
    for (int i = 0; i < tp->count; ++i)
    {
        tt_name_record *r = &tp->records[i];
        r->platform = tt_get_ushort(ttf);
        r->encoding = tt_get_ushort(ttf);
        r->language = tt_get_ushort(ttf);
        r->nameID = tt_get_ushort(ttf);
        r->length = tt_get_ushort(ttf);
        r->offset = tt_get_ushort(ttf);
    }
    tt_check(ttf);
    // Texts are addressed from the start of the string storage, which itself is relative to the
    // table: table at 5000, stringOffset 78 and record offset 20 lead to 5098.
    pdc_uint32 storage = tt_add_offset(ttf, taboff, tp->stringOffset);

    pdc_bool search = ttf->utf16name != NULL;
    char *macname = NULL; // the requested name as UTF-8, for Macintosh records
    int macnamelen = 0;
    if (search)
    {
        macname = tt_utf16be_to_utf8(pdc, ttf->utf16name, ttf->utf16namelen, PDC_CONV_TMPALLOC);
        macnamelen = macname != NULL ? (int)strlen(macname) : 0;
    }

    // Record index per wanted name, -1 for none. Slots 0 to 3 hold the preferred English record
    // for name IDs 1, 2, 4 and 6; slots 4 to 7 hold the first Windows record in any language as a
    // fallback for the same IDs.
    int picks[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    for (int k = 0; k < 8; ++k)
    {
        int nameid = tt_name_ids[k % 4];
        for (int i = 0; i < tp->count; ++i)
        {
            const tt_name_record *r = &tp->records[i];
            // Name ID 0 is not among the wanted IDs, so it is collected on the side, ahead of the
            // filter below. The null test keeps the first such record and prevents repeated reads
            // in the later passes.
            if (ttf->producer == NULL && r->platform == 1 && r->encoding == 0 &&
                r->language == 0 && r->nameID == 0)
                ttf->producer = (char *)tt_read_name_text(ttf, storage, r, pdc_false);
            if (r->length == 0 || r->nameID != nameid)
                continue;
            if (search)
            {
                pdc_bool match = pdc_false;
                // Windows texts are UTF-16BE like the requested name, so equal byte lengths and a
                // byte comparison are enough.
                if (r->platform == 3 && r->length == ttf->utf16namelen)
                {
                    pdc_byte *text = tt_read_name_text(ttf, storage, r, pdc_true);
                    match = memcmp(text, ttf->utf16name, r->length) == 0;
                    pdc_free_tmp(pdc, text);
                }
                else if (r->platform == 1 && r->language == 0 && macname != NULL &&
                         2 * r->length == ttf->utf16namelen && r->length == macnamelen)
                {
                    // Macintosh texts use one byte per character. "Arial" has 10 bytes in UTF-16,
                    // 5 in the record and 5 in UTF-8, so it is compared. A name with an accented
                    // letter is longer in UTF-8 than in the record and is passed over.
                    pdc_byte *text = tt_read_name_text(ttf, storage, r, pdc_true);
                    match = memcmp(text, macname, r->length) == 0;
                    pdc_free_tmp(pdc, text);
                }
                if (match)
                {
                    // The temporary copy is released on both ways out of the search, here and
                    // behind the loops.
                    if (macname != NULL)
                        pdc_free_tmp(pdc, macname);
                    return 1;
                }
                // In search mode no record is ever picked, so the name fields of the reader stay
                // untouched.
                continue;
            }
            if (k < 4)
            {
                // A Windows record in US English (0x409) replaces whatever was picked before,
                // including an earlier record of its own kind. A Macintosh English record counts
                // only while the slot is empty, so it never displaces a Windows one.
                if (r->platform == 3 && r->language == 0x409)
                    picks[k] = i;
                else if (picks[k] < 0 && r->platform == 1 && r->language == 0)
                    picks[k] = i;
            }
            else if (picks[k] < 0 && r->platform == 3 && (r->encoding == 0 || r->encoding == 1))
                picks[k] = i;
        }
    }
    if (search)
    {
        if (macname != NULL)
            pdc_free_tmp(pdc, macname);
        return 0;
    }

    // Preferred picks come first, so a fallback from slots 4 to 7 reaches a field only if it is
    // still null.
    for (int k = 0; k < 8; ++k)
    {
        if (picks[k] < 0)
            continue;
        const tt_name_record *r = &tp->records[picks[k]];
        char *text;
        if (r->platform == 3)
        {
            pdc_byte *raw = tt_read_name_text(ttf, storage, r, pdc_true);
            // Neither choice contains PDC_CONV_TMPALLOC: the text may end up in a reader field, so
            // it must be ordinary memory that lasts beyond the temporary list.
            int flags = ttf->namesonly ? (PDC_CONV_TRY7BIT | PDC_CONV_WITHBOM) : 0;
            text = tt_utf16be_to_utf8(pdc, raw, r->length, flags);
            pdc_free_tmp(pdc, raw);
        }
        else
            text = (char *)tt_read_name_text(ttf, storage, r, pdc_false);
        // A record that does not convert is skipped, which leaves the field open for the fallback
        // pick.
        if (text == NULL)
            continue;
        char **field = NULL;
        switch (r->nameID)
        {
        case 1: field = &ttf->familyname; break;
        case 2: field = &ttf->subfamilyname; break;
        case 4: field = &ttf->fullname; break;
        // Only name ID 6 is left here, because picks are made solely for the four IDs of
        // tt_name_ids.
        default: field = &ttf->psname; break;
        }
        // Empty texts and the text "00" do not count as names, and a field that is already set
        // keeps its value. In these cases the text is still owned here and has to be released.
        if (*text == 0 || strcmp(text, "00") == 0 || *field != NULL)
            pdc_free(pdc, text);
        else
            *field = text;
    }
    pdc_logg_cond(pdc, 5, trc_font,
                  "\t\t\tfamilyname: \"%s\"\n\t\t\tsubfamilyname: \"%s\"\n\t\t\tfullname: "
                  "\"%s\"\n\t\t\tpostscriptname: \"%s\"\n",
                  ttf->familyname ? ttf->familyname : "",
                  ttf->subfamilyname ? ttf->subfamilyname : "",
                  ttf->fullname ? ttf->fullname : "", ttf->psname ? ttf->psname : "");
    return 1;
}

// ---- 'OS/2' ----------------------------------------------------------------------------------------

static const int tt_cpflag2charcoll[4] = {1, 2, 4, 3};

// Code page of each of the 64 code-page bits, 0 for none.
static const short tt_cpflag2cp[64] = {
    1252, 1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258, 0,   0,   0,   0,   0,   0,   0,
    874,  932,  936,  949,  950,  1361, 0,    0,    0,    0,   0,   0,   0,   0,   0,   0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   0,   0,   0,   0,   0,   0,
    869,  866,  865,  864,  863,  862,  861,  860,  857,  855, 852, 775, 737, 708, 850, 437};

// Writes the names one after another, each followed by a blank, and returns how many there are.
// The caller must supply the room, as no buffer size is passed: with all bits set the text has 196
// characters plus the terminator.
int tt_cpflag2codepage(pdc_uint32 range1, pdc_uint32 range2, char *buf)
{
    int n = 0;
    pdc_uint32 words[2] = {range1, range2};
    // Keeps the buffer a valid, empty string when no bit matches.
    buf[0] = 0;
    size_t used = 0;
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < 32; ++i)
        {
            // The table covers both words in one run: bit 17 of the first is entry 17, cp932, and
            // bit 16 of the second is entry 48, cp869.
            int cp = tt_cpflag2cp[32 * w + i];
            if ((words[w] & (1u << i)) && cp != 0)
            {
                // The longest piece is "cp1252 " with 7 characters, which together with the
                // terminator fills the limit of 8 exactly.
                used += (size_t)snprintf(buf + used, 8, "cp%d ", cp);
                ++n;
            }
        }
    return n;
}

void tt_get_tab_OS2(tt_file *ttf)
{
    tt_tab_OS_2 *tp = (tt_tab_OS_2 *)tt_get_tab(ttf, "OS/2", sizeof(tt_tab_OS_2), NULL);
    if (tp == NULL)
        return;
    ttf->tab_OS_2 = tp;
    tp->version = tt_get_ushort(ttf);
    tp->xAvgCharWidth = tt_get_short(ttf);
    tp->usWeightClass = tt_get_ushort(ttf);
    tp->usWidthClass = tt_get_ushort(ttf);
    tp->fsType = tt_get_ushort(ttf);
    // Ten shorts in file order; the order of this array must not change.
    pdc_short *s1[] = {&tp->ySubscriptXSize,   &tp->ySubscriptYSize,   &tp->ySubscriptXOffset,
                       &tp->ySubscriptYOffset, &tp->ySuperscriptXSize, &tp->ySuperscriptYSize,
                       &tp->ySuperscriptXOffset, &tp->ySuperscriptYOffset, &tp->yStrikeoutSize,
                       &tp->yStrikeoutPosition};
    for (pdc_short *f : s1)
        *f = tt_get_short(ttf);
    tp->sFamilyClass = tt_get_ushort(ttf);
    tt_read(ttf, tp->panose, 10);
    tp->ulUnicodeRange1 = tt_get_ulong(ttf);
    tp->ulUnicodeRange2 = tt_get_ulong(ttf);
    tp->ulUnicodeRange3 = tt_get_ulong(ttf);
    tp->ulUnicodeRange4 = tt_get_ulong(ttf);
    tt_read(ttf, tp->achVendID, 4);
    tp->fsSelection = tt_get_ushort(ttf);
    tp->usFirstCharIndex = tt_get_ushort(ttf);
    tp->usLastCharIndex = tt_get_ushort(ttf);
    tp->sTypoAscender = tt_get_short(ttf);
    tp->sTypoDescender = tt_get_short(ttf);
    tp->sTypoLineGap = tt_get_short(ttf);
    tp->usWinAscent = tt_get_ushort(ttf);
    tp->usWinDescent = tt_get_ushort(ttf);
    // Version 0 ends before the code page ranges. They then stay 0 from the fresh record, and no
    // code page is reported.
    if (tp->version >= 1)
    {
        tp->ulCodePageRange1 = tt_get_ulong(ttf);
        tp->ulCodePageRange2 = tt_get_ulong(ttf);
    }
    if (ttf->font != NULL)
    {
        ttf->font->codepageranges[0] = tp->ulCodePageRange1;
        ttf->font->codepageranges[1] = tp->ulCodePageRange2;
    }
    // Bits 17 to 20 stand for cp932, cp936, cp949 and cp950 and map to 1, 2, 4 and 3, so the
    // collection numbers do not follow the bit order. A slot is also filled when the reader's own
    // charcoll names that collection, even if the bit is clear.
    for (int k = 0; k < 4; ++k)
        tp->charcolls[k] = ((tp->ulCodePageRange1 & (1u << (17 + k))) ||
                            ttf->charcoll == tt_cpflag2charcoll[k])
                               ? tt_cpflag2charcoll[k]
                               : 0;
    if (tp->version < 2)
    {
        // Marks the heights as not given, since 0 could also be a value read from a font.
        tp->sxHeight = TT_UNSET;
        tp->sCapHeight = TT_UNSET;
    }
    else
    {
        tp->sxHeight = tt_get_short(ttf);
        tp->sCapHeight = tt_get_short(ttf);
        tp->usDefaultChar = tt_get_ushort(ttf);
        tp->usBreakChar = tt_get_ushort(ttf);
        tp->usMaxContext = tt_get_ushort(ttf);
    }
    tt_check(ttf);
    // The 'cmap' table has to be loaded before this call, or the first character is taken from
    // 'OS/2' unchanged.
    tt_cmap4 *cm4 = ttf->tab_cmap != NULL ? ttf->tab_cmap->cmap4 : NULL;
    pdc_logg_cond(ttf->pdc, 5, trc_font, "\t\t\tusFirstCharIndex=x%04X\n", tp->usFirstCharIndex);
    if (cm4 != NULL && cm4->segCount > 0)
    {
        pdc_logg_cond(ttf->pdc, 5, trc_font, "\t\t\tstartCount[0]=x%04X\n", cm4->startCount[0]);
        // symbol fonts take their Unicode offset from the first character
        if (tp->usFirstCharIndex != cm4->startCount[0])
            tp->usFirstCharIndex = cm4->startCount[0];
    }
    if (pdc_logg_is_enabled(ttf->pdc, 3, trc_font))
    {
        // Large enough for the longest list tt_cpflag2codepage can write, which takes 197 bytes.
        char buf[256];
        if (tt_cpflag2codepage(tp->ulCodePageRange1, tp->ulCodePageRange2, buf) > 0)
            pdc_logg(ttf->pdc, "\t\tsupported code pages: %s\n", buf);
    }
}

// ---- 'post' ----------------------------------------------------------------------------------------

// Unicode values of the 258 standard Macintosh glyph names, in 'post' format 1.0 order.
static const pdc_ushort tt_macglyph_to_unicode[258] = {
    0x0000, 0x0000, 0x0002, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032,
    0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D,
    0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048,
    0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E,
    0x005F, 0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069,
    0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074,
    0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x00C4,
    0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1,
    0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0,
    0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8,
    0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x2126, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC,
    0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF,
    0x0178, 0x2044, 0x00A4, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E,
    0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3,
    0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8,
    0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7, 0x0141, 0x0142, 0x0160, 0x0161, 0x017D,
    0x017E, 0x00A6, 0x00D0, 0x00F0, 0x00DD, 0x00FD, 0x00DE, 0x00FE, 0x2212, 0x00D7, 0x00B9,
    0x00B2, 0x00B3, 0x00BD, 0x00BC, 0x00BE, 0x20A3, 0x011E, 0x011F, 0x0130, 0x015E, 0x015F,
    0x0106, 0x0107, 0x010C, 0x010D, 0x0111};
#define TT_NUM_MAC_GLYPHS 258

// A new copy of the standard glyph name of a Macintosh glyph index, or null.
static char *tt_macglyph_name(pdc_core *pdc, int index)
{
    // Callers must pass an index below 258; it is not checked here. Entry 36 is 0x0041, the letter
    // A. An entry of 0 means that the glyph gets no name.
    int uv = tt_macglyph_to_unicode[index];
    if (uv == 0)
        return NULL;
    const char *name = pdc_unicode2glyphname(pdc, uv);
    // A fresh copy is needed because the names in the font's array are released one by one.
    return name != NULL ? pdc_strdup(pdc, name) : NULL;
}

// Loads the header fields and, for formats 1.0 and 2.0, moves the glyph names into the font. Other
// formats keep only the header.
void tt_get_tab_post(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;
    static const char fn[] = "tt_get_tab_post";
    tt_tab_post *tp = (tt_tab_post *)tt_get_tab(ttf, "post", sizeof(tt_tab_post), NULL);
    if (tp == NULL)
        return;
    ttf->tab_post = tp;
    tp->format = (pdc_uint32)tt_get_long(ttf);
    // A 16.16 fixed-point number: the stored bits 0xFFF40000 are -786432, and dividing by 65536
    // gives -12 degrees.
    tp->italicAngle = tt_get_long(ttf) / 65536.0;
    tp->underlinePosition = tt_get_short(ttf);
    tp->underlineThickness = tt_get_short(ttf);
    tp->isFixedPitch = tt_get_ulong(ttf);
    tp->minMemType42 = tt_get_ulong(ttf);
    tp->maxMemType42 = tt_get_ulong(ttf);
    tp->minMemType1 = tt_get_ulong(ttf);
    tp->maxMemType1 = tt_get_ulong(ttf);
    tt_check(ttf);
    // Starting value for formats that carry no count; format 1.0 and 2.0 replace it below.
    tp->numberOfGlyphs = (pdc_ushort)ttf->numGlyphs;
    pdc_logg_cond(pdc, 1, trc_font, "\tPostScript table \"post\" for version %f found%s\n",
                  tp->format / 65536.0,
                  tp->format == 0x25000   ? " (deprecated, not supported)"
                  : tp->format == 0x30000 ? " (no information available)"
                                          : "");

    fnt_font *font = ttf->font;
    pdc_ushort *indexes = NULL;
    pdc_bool allnames = pdc_false;
    int count = 0;
    if (tp->format == 0x10000)
        tp->numberOfGlyphs = TT_NUM_MAC_GLYPHS;
    else if (tp->format == 0x20000)
    {
        tp->numberOfGlyphs = tt_get_ushort(ttf);
        tt_check(ttf);
        pdc_logg_cond(pdc, 5, trc_font, "\t\t\tNumber of glyphs (post table): %d\n",
                      tp->numberOfGlyphs);
        if (ttf->noglyphnames)
            return;
        // The count comes from the font, so its index array must fit into the remaining bytes
        // before memory is reserved.
        tt_need(ttf, tp->numberOfGlyphs, 2);
        if (tp->numberOfGlyphs == 0)
            return;
        indexes = (pdc_ushort *)pdc_malloc_tmp(pdc, tp->numberOfGlyphs * sizeof(pdc_ushort), fn,
                                               NULL, NULL);
        for (int g = 0; g < tp->numberOfGlyphs; ++g)
        {
            int idx = indexes[g] = tt_get_ushort(ttf);
            // An index of 0xFFFF switches to another reading: the indexes are ignored and the
            // strings name the glyphs in order, starting with glyph 1. A table for 100 glyphs then
            // has 99 strings.
            if (idx == 0xFFFF)
            {
                if (!allnames)
                    count = tp->numberOfGlyphs - 1;
                allnames = pdc_true;
            }
            else if (idx >= 32768)
            {
                // Such an index costs the font its glyph names but does not reject it: a warning,
                // the temporary array released, and an early return.
                pdc_warning(pdc, 7079, pdc_errprintf(pdc, "%d", idx), NULL, NULL, NULL);
                pdc_free_tmp(pdc, indexes);
                return;
            }
            else if (idx >= TT_NUM_MAC_GLYPHS && !allnames)
                ++count;
        }
        tt_check(ttf);
        // each Pascal string takes at least its length byte; a table of standard names
        // only has none to read and still names its glyphs
        tt_need(ttf, (size_t)count, 1);
        if (count > 0)
            tp->glyphnames = (char **)pdc_calloc(pdc, (size_t)count * sizeof(char *), fn);
        // The array was allocated zeroed, so if a string further down is cut off and raises, every
        // slot counted here holds either a name or null.
        tp->n_glyphnames = count;
        for (int s = 0; s < count; ++s)
        {
            int n = tt_get_byte(ttf);
            // The length byte is at most 255, so the terminator always has its place.
            char buf[256];
            tt_read(ttf, buf, (size_t)n);
            // Checked for every string, so that a table cut short stops here instead of producing
            // a long row of empty names.
            tt_check(ttf);
            buf[n] = 0;
            tp->glyphnames[s] = fnt_strdup_name(pdc, buf);
        }
    }
    else
        return;
    // Nothing to hand over without a font or a glyph count. Format 1.0 is also turned away here
    // when names are not wanted.
    if (ttf->noglyphnames || font == NULL || (font->numglyphs == 0 && ttf->numGlyphs == 0))
    {
        if (indexes != NULL)
            pdc_free_tmp(pdc, indexes);
        return;
    }

    // The glyph count stays the one of 'maxp': the per-glyph arrays are sized by it, so
    // names of glyphs the font does not have are dropped.
    if (font->numglyphs == 0)
        font->numglyphs = ttf->numGlyphs;
    if (font->glyphnames == NULL)
    {
        // The array is sized by numglyphs, which is why that count is settled just before. The
        // flag records that the names belong to the font.
        fnt_alloc_arrays(font, FNT_GLYPHNAMES);
        font->flags |= FNT_GLYPHNAMES_OWNED;
    }
    // The smaller count bounds the loop, for both the index array and the font's name array.
    int n = tp->numberOfGlyphs < font->numglyphs ? tp->numberOfGlyphs : font->numglyphs;
    for (int g = 0; g < n; ++g)
    {
        char *name = NULL;
        if (allnames)
        {
            // Glyph 0 has no string in this reading, so glyph g takes string g - 1.
            if (g >= 1 && g - 1 < tp->n_glyphnames)
            {
                name = tp->glyphnames[g - 1];
                // Taking a name moves its ownership to the font. The slot is cleared so that the
                // same block is not released twice.
                tp->glyphnames[g - 1] = NULL;
            }
        }
        else if (indexes != NULL)
        {
            // Indexes below 258 select a standard name, higher ones a string of this table: 300 is
            // string 42. Index 0 gives no name.
            int idx = indexes[g];
            if (idx == 0)
                name = NULL;
            else if (idx < TT_NUM_MAC_GLYPHS)
                name = tt_macglyph_name(pdc, idx);
            else if (idx - TT_NUM_MAC_GLYPHS < tp->n_glyphnames)
            {
                name = tp->glyphnames[idx - TT_NUM_MAC_GLYPHS];
                tp->glyphnames[idx - TT_NUM_MAC_GLYPHS] = NULL;
            }
        }
        else if (g < TT_NUM_MAC_GLYPHS)
            name = tt_macglyph_name(pdc, g);
        // A glyph without a name here keeps the one it already had; otherwise the old entry is
        // released before it is replaced.
        if (name != NULL)
        {
            pdc_free(pdc, font->glyphnames[g]);
            font->glyphnames[g] = name;
        }
    }
    if (indexes != NULL)
        pdc_free_tmp(pdc, indexes);
}
