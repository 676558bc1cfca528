// Reading a TrueType or OpenType font into the font-file record: the table driver, the
// font values in 1000 units, the names, the glyph maps and the built-in encoding.
#include "fontfile/tt_truetype.h"

#include <string.h>

#include "fontfile/fnt_cmap.h"
#include "fontfile/fnt_font.h"
#include "options/pdc_glyphname.h"

// Turns the tables of a TrueType or OpenType font into the values, names, glyph maps and encoding
// of its fnt_font record. fnt_read_tt_tables runs the table readers on ttf in a set order inside
// one error frame and ends with the glyph maps, which draw on them, and the kerning. The other
// steps take ttf with its tables filled and write to ttf->font. Glyphs get Unicode values first
// through the cmap, then through their names or free private values. The built-in encoding looks
// up symbol codes in those maps, so it has to follow them.
int tt_get_tab_CFF_(tt_file *ttf)
{
    int idx = tt_tag2idx(ttf, "CFF ");
    if (idx >= 0)
    {
        // Allocated before the read, so that after a 0 the caller can tell a 'CFF ' table that
        // failed, with the pointer set, from a font without outlines, with the pointer null.
        ttf->tab_CFF_ = (tt_tab_CFF_ *)pdc_calloc(ttf->pdc, sizeof(tt_tab_CFF_), "tt_get_tab_CFF_");
        ttf->tab_CFF_->offset = ttf->dir[idx].offset;
        ttf->tab_CFF_->length = ttf->dir[idx].length;
        return tt_read_CFF_(ttf);
    }
    // Without 'CFF ' the outlines have to be in 'glyf'; its presence is enough here, and nothing
    // is read from it.
    if (tt_has_tab(ttf, "glyf") != 0)
        return 1;
    pdc_set_errmsg(ttf->pdc, 7076, NULL, NULL, NULL, NULL);
    return 0;
}

int fnt_read_tt_tables(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;
    // A plain local changed between setjmp and the jump back has an indeterminate value
    // afterwards; volatile prevents that.
    volatile int result = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        if (fnt_read_offset_tab(ttf))
        {
            // By the font format, 'hmtx' can be read only with the metrics count of 'hhea' and the
            // glyph count of 'maxp', so these readers have to keep their order.
            tt_get_tab_head(ttf);
            tt_get_tab_hhea(ttf);
            tt_get_tab_maxp(ttf);
            tt_get_tab_hmtx(ttf);
            tt_get_tab_SING(ttf);
            // a 'CFF ' table that fails to read fails the font; no outlines at all is only
            // recorded (7076) for the caller to decide
            if (!tt_get_tab_CFF_(ttf) && ttf->tab_CFF_ != NULL)
            {
                // A return from inside the frame has to close it by hand, or pdc would keep a jump
                // target in a function that has already ended.
                pdc_exit_try(pdc);
                return 0;
            }
            if (ttf->font != NULL && ttf->font->vertical && ttf->vertical)
            {
                tt_get_tab_vhea(ttf);
                if (tt_get_tab_vmtx(ttf))
                {
                    // 'VORG' goes with CFF outlines, while 'loca' gives the places of the glyphs
                    // in 'glyf'.
                    if (tt_tag2idx(ttf, "CFF ") >= 0)
                        tt_get_tab_VORG(ttf);
                    else
                        tt_get_tab_loca(ttf);
                }
            }
            tt_get_tab_cmap(ttf);
            (void)tt_get_tab_name(ttf);
            tt_get_tab_post(ttf);
            tt_get_tab_OS2(ttf);
            // Has to come after 'cmap' and OS/2: it refuses a font without a cmap subtable, and a
            // symbolic one without an OS/2 table.
            result = fnt_create_tt_glyphmaps(ttf);
            if (result == 1 && ttf->kerning)
            {
                tt_get_tab_kern(ttf);
                tt_get_gpos_kerning(ttf);
                // Sorting waits until both kerning sources have been read.
                fnt_sort_kernpairs(ttf->font);
            }
        }
    }
    if (pdc_catch_intern(pdc))
    {
        // corrupt data refuses the font; anything else (out of memory) goes on up
        int errnum = pdc_get_errnum(pdc);
        if (errnum != 7071 && errnum != 7073)
            pdc_rethrow(pdc);
        return 0;
    }
    return result;
}

// Converts font units to 1000 per em, rounded: 1536 at 2048 units per em gives 750. unitsPerEm is
// the divisor and must have been read before.
static int tt_scale(tt_file *ttf, double v)
{
    return tt_round(v * 1000.0 / ttf->unitsPerEm);
}

// Brings a weight class to hundreds: values above 1000 become 1000, values up to 10 count as
// hundreds, so 7 gives 700, and 650 is rounded down to 600.
static int tt_normalize_weight(int w)
{
    if (w == -1234567890)
        return 400;
    if (w > 1000)
        return 1000;
    if (w <= 10)
        return w * 100;
    return w / 100 * 100;
}

void fnt_set_tt_fontvalues(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;
    fnt_font *font = ttf->font;
    fnt_font_metric *m = &font->m;

    pdc_logg_cond(pdc, 3, trc_font, "\tUnits per EM: %d\n", ttf->unitsPerEm);
    // The box of 'head' goes first, and that of CFF is used only without it. With neither table
    // the record keeps the box it has.
    if (ttf->tab_head != NULL)
    {
        m->llx = tt_scale(ttf, ttf->tab_head->xMin);
        m->lly = tt_scale(ttf, ttf->tab_head->yMin);
        m->urx = tt_scale(ttf, ttf->tab_head->xMax);
        m->ury = tt_scale(ttf, ttf->tab_head->yMax);
    }
    else if (ttf->tab_CFF_ != NULL)
    {
        const tt_tab_CFF_ *cff = ttf->tab_CFF_;
        m->llx = tt_scale(ttf, cff->fontbbox[0]);
        m->lly = tt_scale(ttf, cff->fontbbox[1]);
        m->urx = tt_scale(ttf, cff->fontbbox[2]);
        m->ury = tt_scale(ttf, cff->fontbbox[3]);
    }
    // The CFF values serve only a font without 'post'.
    if (ttf->tab_post == NULL && ttf->tab_CFF_ != NULL)
    {
        const tt_tab_CFF_ *cff = ttf->tab_CFF_;
        m->italicAngle = cff->italicangle;
        m->isFixedPitch = cff->isfixedpitch != 0;
        m->underlinePosition = tt_scale(ttf, cff->underlineposition);
        m->underlineThickness = tt_scale(ttf, cff->underlinethickness);
    }
    if (ttf->tab_post != NULL)
    {
        const tt_tab_post *tp = ttf->tab_post;
        m->italicAngle = tp->italicAngle;
        m->isFixedPitch = tp->isFixedPitch != 0;
        m->underlinePosition = tt_scale(ttf, tp->underlinePosition);
        m->underlineThickness = tt_scale(ttf, tp->underlineThickness);
        pdc_logg_cond(pdc, 5, trc_font,
                      "\tpost table:\n\t\titalicAngle: %g\n\t\tisFixedPitch: %d\n\t\t"
                      "underlinePosition: %d\n\t\tunderlineThickness: %d\n",
                      tp->italicAngle, (int)tp->isFixedPitch, tp->underlinePosition,
                      tp->underlineThickness);
    }
    const tt_tab_OS_2 *os2 = ttf->tab_OS_2;
    // A table with all four values 0 is treated as having no metrics; weight and line metrics then
    // come from 'head' and 'hhea'. One nonzero value is enough for all four to be used, zeros
    // included.
    pdc_bool os2used = os2 != NULL && (os2->usWeightClass != 0 || os2->sTypoAscender != 0 ||
                                       os2->sTypoDescender != 0 || os2->sTypoLineGap != 0);
    if (os2 != NULL)
    {
        pdc_logg_cond(pdc, 5, trc_font,
                      "\tOS/2 table:\n\t\tusWeightClass: %d\n\t\tsTypoAscender: %d\n\t\t"
                      "sTypoDescender: %d\n",
                      os2->usWeightClass, os2->sTypoAscender, os2->sTypoDescender);
        // Tested apart from os2used, so the two heights are taken even when the rest of the table
        // is passed over. A height equal to TT_UNSET leaves the field of the record alone.
        if (os2->sCapHeight != TT_UNSET)
            m->capHeight = tt_scale(ttf, os2->sCapHeight);
        if (os2->sxHeight != TT_UNSET)
            m->xHeight = tt_scale(ttf, os2->sxHeight);
    }
    if (os2used)
    {
        font->weight = tt_normalize_weight(os2->usWeightClass);
        m->ascender = tt_scale(ttf, os2->sTypoAscender);
        m->descender = tt_scale(ttf, os2->sTypoDescender);
        font->linegap = tt_scale(ttf, os2->sTypoLineGap);
    }
    else
    {
        if (ttf->tab_head != NULL)
            font->weight = fnt_macstyle2weight(ttf->tab_head->macStyle);
        if (ttf->tab_hhea != NULL)
        {
            m->ascender = tt_scale(ttf, ttf->tab_hhea->ascender);
            m->descender = tt_scale(ttf, ttf->tab_hhea->descender);
            font->linegap = tt_scale(ttf, ttf->tab_hhea->lineGap);
            pdc_logg_cond(pdc, 5, trc_font,
                          "\thhea table:\n\t\tascender: %d\n\t\tdescender: %d\n\t\tlineGapr: %d\n",
                          ttf->tab_hhea->ascender, ttf->tab_hhea->descender,
                          ttf->tab_hhea->lineGap);
        }
    }
    // Glyph 0 is the one shown for missing characters. Its width is stored as tt_gid2width gives
    // it, without tt_scale.
    m->defWidth = tt_gid2width(ttf, 0);
}

// Moves a reader name into a record field (the reader's becomes null).
static void tt_move_name(char **field, char **name)
{
    *field = *name;
    *name = NULL;
}

// Fills the gaps among the reader's full, PostScript and family names from one another, then hands
// them to the record. Returns 0, with the record untouched, when none of them nor fontname is set.
int fnt_set_tt_fontnames(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;
    fnt_font *font = ttf->font;
    if (ttf->fullname != NULL)
    {
        if (ttf->psname == NULL)
            ttf->psname = fnt_strdup_name(pdc, ttf->fullname);
    }
    else if (ttf->familyname != NULL)
    {
        // The PostScript name goes before the family name as the source of a missing full name.
        if (ttf->psname != NULL)
            ttf->fullname = fnt_strdup_name(pdc, ttf->psname);
        else
        {
            ttf->fullname = fnt_strdup_name(pdc, ttf->familyname);
            ttf->psname = fnt_strdup_name(pdc, ttf->familyname);
        }
    }
    else if (ttf->psname != NULL)
        ttf->fullname = fnt_strdup_name(pdc, ttf->psname);
    else if (ttf->fontname != NULL)
    {
        ttf->fullname = fnt_strdup_name(pdc, ttf->fontname);
        ttf->psname = fnt_strdup_name(pdc, ttf->fontname);
    }
    else
        return 0;
    // Each path that arrives here has set fullname, so there is a name to copy.
    if (ttf->familyname == NULL)
        ttf->familyname = fnt_strdup_name(pdc, ttf->fullname);

    pdc_free(pdc, font->name);
    // Nulled at once, so that an error raised by a copy further down does not leave a freed
    // pointer in the record.
    font->name = NULL;
    pdc_free(pdc, font->m.name);
    font->m.name = NULL;
    if (ttf->namesonly)
    {
        // With namesonly the record's name is the full name. Otherwise it is the PostScript name,
        // stored twice, and fullname stays with the reader.
        tt_move_name(&font->name, &ttf->fullname);
        tt_move_name(&font->m.name, &ttf->psname);
    }
    else
    {
        // The copy has to come before the move, which leaves psname null.
        font->m.name = fnt_strdup_name(pdc, ttf->psname);
        tt_move_name(&font->name, &ttf->psname);
    }
    pdc_free(pdc, font->familyname);
    font->familyname = NULL;
    tt_move_name(&font->familyname, &ttf->familyname);
    return 1;
}

// ---- glyph maps -----------------------------------------------------------------------------

// One array at a time, so that each is owned by the record the moment it exists and an
// allocation failure further on leaves nothing unowned.
static void tt_alloc_arrays(fnt_font *font, int mask)
{
    // The walk ends at FNT_GID2VMETRIC, so a flag with a higher value would get no array.
    for (int bit = 1; bit <= FNT_GID2VMETRIC; bit <<= 1)
        if (mask & bit)
            fnt_alloc_arrays(font, bit);
}

// The first value of a glyph stays, unless it is a control character: a glyph that holds 0x0D and
// is met again at 0x20 ends up with 0x20. The counter counts glyphs and not codes, so a
// replacement does not raise it. gid must be below numglyphs.
static void tt_set_gid2unicode(tt_file *ttf, int gid, int uv, int *counter)
{
    fnt_font *font = ttf->font;
    int cur = font->gid2unicode[gid];
    if (cur == 0)
    {
        fnt_set_code_unicode(font, gid, uv);
        ++*counter;
    }
    else if ((cur < 32 || (cur >= 127 && cur <= 159)) && !fnt_is_pua(uv))
    {
        // a control character gives way to a real character
        font->gid2unicode[gid] = 0;
        fnt_set_code_unicode(font, gid, uv);
    }
    // Also done for a value that was not stored, because the font uses it all the same and it must
    // not be given out later as a free PUA value.
    fnt_set_pua_used(font, uv);
}

// Code points beyond Unicode are no characters: a group's per-glyph walk stops there, and
// all groups together walk at most this many code points.
#define TT_UNICODE_LIMIT 0x110000u

static void tt_set_glyph_width(tt_file *ttf, int gid)
{
    fnt_font *font = ttf->font;
    int w = tt_gid2width(ttf, gid);
    // The array has 16 bits per width; a larger width is held at 0xFFFF instead of wrapping round
    // to a small one.
    font->gid2width[gid] = (pdc_ushort)(w > 0xFFFF ? 0xFFFF : w);
    // Present only if tt_alloc_glyphmaps asked for it, which it does for a vertical font with a
    // 'vmtx' table.
    if (font->gid2vmetric != NULL)
        tt_gid2vmetrics(ttf, gid, &font->gid2vmetric[gid].advance, &font->gid2vmetric[gid].height);
}

// Code page of the Windows encoding of a format-2 subtable.
static const char *const fnt_cpenc_keylist[6] = {NULL, NULL, "cp932", "cp936", "cp950", "cp949"};

// The Unicode value of a one- or two-byte code through a code-page CMap, -1 for none.
static int tt_cmapcode2unicode(tt_file *ttf, int code, fnt_cmap *cmap)
{
    fnt_cmapstack *stack = (fnt_cmapstack *)ttf->cmapstack;
    pdc_byte bytes[2];
    int len = 0;
    // A code above 255 goes in as two bytes with the high byte first: 0x8140 becomes 81 40, while
    // 0x41 stays a single byte.
    if (code > 255)
        bytes[len++] = (pdc_byte)(code >> 8);
    bytes[len++] = (pdc_byte)code;
    int pos = 0;
    int cid = fnt_cmap_code2cid(stack, cmap, bytes, &pos, len);
    int uv = cid >= 0 ? fnt_cmap_cid2unicode(ttf->pdc, cmap, cid) : -1;
    if (pdc_logg_is_enabled(ttf->pdc, 5, trc_font))
        pdc_logg(ttf->pdc, "\t\t\tCode <%04X> -> CID%5d -> U+%04X\n", code, cid, uv);
    return uv;
}

// Glyphs of a format-2 subtable (CJK double-byte codes) mapped through the CMap of the
// subtable's code page: 1, or 0 with the CMap loader's message recorded. Raises 1000.
static int tt_map_cmap2(tt_file *ttf, int *mapped)
{
    fnt_font *font = ttf->font;
    const tt_cmap2 *c = ttf->tab_cmap->cmap2;
    int encid = ttf->tab_cmap->encoding;
    const char *cp = encid >= 0 && encid < 6 ? fnt_cpenc_keylist[encid] : NULL;
    if (cp == NULL)
        return 1; // an encoding without a code page maps nothing
    fnt_cmapstack *stack = (fnt_cmapstack *)ttf->cmapstack;
    int slot = fnt_load_cmap(stack, fnt_get_codepage_cmapname(cp, 0), fnt_code2cid);
    if (slot < 0)
        return 0;
    fnt_cmap *cmap = fnt_get_cmap(stack, slot);
    int ng = font->numglyphs;
    for (int h = 0; h < 256; ++h)
    {
        int k = c->subHeaderKeys[h];
        if (k >= c->n_subHeaders)
            continue;
        const tt_cmap2_subheader *sh = &c->subHeaders[k];
        int lo = sh->firstCode, hi = sh->firstCode + sh->entryCount;
        // b is the last byte of the code. The range comes from the file and may reach beyond a
        // byte, hence the second limit.
        for (int b = lo; b < hi && b < 256; ++b)
        {
            // subheader 0 maps the single byte h; the others the two bytes h, b
            if (k == 0 && b != h)
                continue;
            int code = k == 0 ? h : h * 256 + b;
            // tt_get_cmap2 has already made idRangeOffset an index into glyphIdArray: with 10
            // there and a firstCode of 0x40, the byte 0x42 reads entry 12.
            pdc_uint32 index = (pdc_uint32)sh->idRangeOffset + (pdc_uint32)(b - lo);
            // An entry of 0 means no glyph and is tested before idDelta is added, as in the format
            // 4 lookup.
            if (index >= c->numGlyphIds || c->glyphIdArray[index] == 0)
                continue;
            int gid = (c->glyphIdArray[index] + sh->idDelta) & 0xFFFF;
            if (gid < 1 || gid >= ng)
                continue;
            int uv = tt_cmapcode2unicode(ttf, code, cmap);
            if (uv > 0)
            {
                tt_set_gid2unicode(ttf, gid, uv, mapped);
                fnt_add_unicode_interval(font, uv, (pdc_ushort)gid, pdc_false);
            }
        }
    }
    return 1;
}

// Whether the font has what its glyph maps are made from: 1, or 0 with the reason recorded.
// Raises 7073 (7071 without file name) for a font without glyphs.
static int tt_check_glyphmap_input(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;
    const tt_tab_cmap *cm = ttf->tab_cmap;
    if (cm == NULL || (cm->cmap2 == NULL && cm->cmap4 == NULL && cm->cmap06 == NULL &&
                       cm->cmap12 == NULL))
    {
        pdc_set_errmsg(pdc, 7064, NULL, NULL, NULL, NULL);
        return 0;
    }
    // tt_alloc_glyphmaps takes the symbol base from the OS/2 table without testing the pointer, so
    // a symbolic font must not get past here without one.
    if (ttf->issymbol && ttf->tab_OS_2 == NULL)
    {
        pdc_set_errmsg(pdc, 7066, NULL, NULL, NULL, NULL);
        return 0;
    }
    if (ttf->numGlyphs <= 0)
        tt_error_corrupt(ttf);
    return 1;
}

// The per-glyph arrays, the values of glyph 0 and what the SING and OS/2 tables add.
static void tt_alloc_glyphmaps(tt_file *ttf, pdc_bool cidfont)
{
    pdc_core *pdc = ttf->pdc;
    fnt_font *font = ttf->font;
    const tt_tab_cmap *cm = ttf->tab_cmap;
    int ng = font->numglyphs;
    int mask = FNT_GID2UNICODE | FNT_GID2WIDTH | FNT_UNICODE2GID | FNT_INTERVALS;
    if (cidfont)
        mask |= FNT_GID2CID | FNT_CID2GID;
    if (font->vertical && ttf->tab_vmtx != NULL)
        mask |= FNT_GID2VMETRIC;
    // Name slots are added for a SING font only when no names exist yet.
    if (ttf->tab_SING != NULL && font->glyphnames == NULL)
        mask |= FNT_GLYPHNAMES;
    if (cm->cmap12 != NULL)
    {
        font->numintervals = 0;
        // The group count comes from the file, so the starting capacity is held to 100000.
        font->capintervals = cm->cmap12->nGroups < 100000 ? (int)cm->cmap12->nGroups : 100000;
    }
    tt_alloc_arrays(font, mask);
    // Marks the names as the record's own; the SING name below is written only with this flag set.
    if (mask & FNT_GLYPHNAMES)
        font->flags |= FNT_GLYPHNAMES_OWNED;
    if (font->glyphnames != NULL)
        fnt_set__notdef(font);
    // Done here because tt_map_glyphnames, which sets the other widths, starts at glyph 1.
    tt_set_glyph_width(ttf, 0);

    if (ttf->tab_SING != NULL)
    {
        pdc_ushort main = ttf->tab_SING->mainGID;
        // The name goes only into a slot that exists and is still empty, so a name already there
        // is kept.
        if (main < ng && font->glyphnames != NULL && font->glyphnames[main] == NULL &&
            (font->flags & FNT_GLYPHNAMES_OWNED))
            font->glyphnames[main] = fnt_strdup_name(pdc, ttf->tab_SING->baseGlyphName);
        font->maingid = main;
    }
    if (ttf->issymbol)
    {
        // The codes of a symbol font lie in a block of 256 values, and the high byte of the first
        // character gives the block: 0xF020 becomes 0xF000.
        ttf->symbolbase = (pdc_ushort)(ttf->tab_OS_2->usFirstCharIndex & 0xFF00);
        pdc_logg_cond(pdc, 3, trc_font, "\t\t\tuvoffset: U+%04X\n", ttf->symbolbase);
    }
}

// Glyphs of the groups of a format-12 subtable.
static void tt_map_cmap12(tt_file *ttf, int *mapped)
{
    fnt_font *font = ttf->font;
    const tt_cmap12 *c = ttf->tab_cmap->cmap12;
    int ng = font->numglyphs;
    // One allowance for all groups together. Groups that overlap could otherwise each walk the
    // whole Unicode range; once it is used up, n is 0 and the remaining groups are only handed to
    // fnt_add_unicode_group.
    pdc_uint32 budget = TT_UNICODE_LIMIT;
    for (pdc_uint32 i = 0; i < c->nGroups; ++i)
    {
        const tt_cmap12_group *g = &c->groups[i];
        // These tests also keep the unsigned subtractions below from wrapping: the end is not
        // below the start, and startGlyphID is below the glyph count.
        if (g->endCharCode >= g->startCharCode && g->startCharCode < TT_UNICODE_LIMIT &&
            g->startGlyphID < (pdc_uint32)ng)
        {
            pdc_uint32 end = g->endCharCode < TT_UNICODE_LIMIT ? g->endCharCode
                                                                : TT_UNICODE_LIMIT - 1;
            pdc_uint32 n = end - g->startCharCode + 1;
            // The group may ask for more glyphs than the font has: 0x20 to 0x7E from glyph 3 is 95
            // codes, but a font of 50 glyphs has room for 47, so n becomes 47.
            pdc_uint32 room = (pdc_uint32)ng - g->startGlyphID;
            if (n > room)
                n = room;
            if (n > budget)
                n = budget;
            budget -= n;
            for (pdc_uint32 k = 0; k < n; ++k)
            {
                int gid = (int)(g->startGlyphID + k);
                int uv = (int)(g->startCharCode + k);
                // Here the first value stays even if it is a control character, unlike in
                // tt_set_gid2unicode.
                if (font->gid2unicode[gid] == 0)
                {
                    fnt_set_code_unicode(font, gid, uv);
                    ++*mapped;
                }
                fnt_set_pua_used(font, uv);
            }
        }
        (void)fnt_add_unicode_group(font, g->startCharCode, g->endCharCode, g->startGlyphID);
    }
}

// Glyphs of the BMP through a format-4, -6 or -0 subtable.
static void tt_map_cmap_bmp(tt_file *ttf, int *mapped)
{
    fnt_font *font = ttf->font;
    const tt_tab_cmap *cm = ttf->tab_cmap;
    int ng = font->numglyphs;
    // Asks the lookup for each code instead of walking segments, so one loop serves all three
    // formats. It starts at 1 because 0 in gid2unicode means no value.
    for (int uv = 1; uv < 0x10000; ++uv)
    {
        int gid = cm->cmap4 != NULL ? tt_cmap4_unicode2gid(ttf, uv, pdc_false)
                                    : tt_cmap06_unicode2gid(ttf, uv, pdc_false);
        if (gid > 0 && gid < ng)
        {
            tt_set_gid2unicode(ttf, gid, uv, mapped);
            // The values come in rising order here, and this is the one call with pdc_true;
            // tt_map_cmap2 and tt_map_glyphnames pass pdc_false.
            fnt_add_unicode_interval(font, uv, (pdc_ushort)gid, pdc_true);
        }
    }
}

// Glyphs the cmap leaves unmapped get the value of their name or a free PUA value; all
// glyphs get their widths.
static void tt_map_glyphnames(tt_file *ttf, int *mapped)
{
    pdc_core *pdc = ttf->pdc;
    fnt_font *font = ttf->font;
    int ng = font->numglyphs;
    for (int g = 1; g < ng; ++g)
    {
        int u = 0;
        const char *name = font->glyphnames != NULL ? font->glyphnames[g] : NULL;
        if (name != NULL && *name != 0)
        {
            int v = pdc_glyphname2utf32(pdc, name);
            if (v > 0)
                u = v;
        }
        // A glyph with a value keeps it, and its name can only add a second code. If the cmap gave
        // it U+00A0 and its name yields U+0020, it also gets an interval for U+0020, provided that
        // no glyph answers to that yet.
        int cur = font->gid2unicode[g];
        pdc_bool insert = pdc_false;
        if (cur == 0)
        {
            if (u == 0)
                u = fnt_get_next_pua(font);
            if (u > 0)
            {
                // Asked before the glyph gets its value. If another glyph already answers to u,
                // this one still stores u as its own value, but the lookup from u stays with the
                // other.
                insert = fnt_unicode2gid(font, u) == 0;
                fnt_set_code_unicode(font, g, u);
                ++*mapped;
            }
        }
        else if (u != 0)
            insert = u != cur && fnt_unicode2gid(font, u) == 0;
        // Done for glyphs with and without a value alike.
        tt_set_glyph_width(ttf, g);
        if (u > 0)
            fnt_set_pua_used(font, u);
        if (insert)
            fnt_add_unicode_interval(font, u, (pdc_ushort)g, pdc_false);
    }
}

// The CID tables of a CID-keyed CFF font; a glyph still without a value gets a PUA value.
static void tt_map_cids(tt_file *ttf, int *mapped)
{
    fnt_font *font = ttf->font;
    const tt_tab_CFF_ *cff = ttf->tab_CFF_;
    int ng = font->numglyphs;
    // Both limits are needed: numcids may have been set before and then differ from the length of
    // sid2gid.
    for (int c = 0; c < font->numcids && c < cff->sid2gid_count; ++c)
    {
        int g = cff->sid2gid[c];
        if (g == 0)
            continue;
        if (g >= ng)
        {
            // The table names a glyph beyond the glyph count; the CID falls back to glyph 0.
            font->cid2gid[c] = 0;
            continue;
        }
        // If two CIDs name the same glyph, both lead to it, and gid2cid keeps the higher one
        // because it is written last.
        font->cid2gid[c] = (pdc_ushort)g;
        font->gid2cid[g] = (pdc_ushort)c;
        if (font->gid2unicode[g] == 0)
        {
            int u = fnt_get_next_pua(font);
            if (u > 0)
            {
                fnt_set_code_unicode(font, g, u);
                ++*mapped;
            }
        }
    }
}

// Each step prepares the next: counts before arrays, cmap values before names, and the CID tables
// last. Returns 1, or 0 when the input is refused or the CMap for a format 2 subtable cannot be
// loaded.
int fnt_create_tt_glyphmaps(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;
    fnt_font *font = ttf->font;
    const tt_tab_cmap *cm = ttf->tab_cmap;
    if (!tt_check_glyphmap_input(ttf))
        return 0;
    // every per-glyph array is sized by this count and every access bounded by it
    if (font->numglyphs == 0 || font->numglyphs > ttf->numGlyphs)
        font->numglyphs = ttf->numGlyphs;
    int ng = font->numglyphs;
    pdc_logg_cond(pdc, 3, trc_font, "\n\t\tNumber of GIDs: %3d\n", ng);
    font->issing = ttf->tab_SING != NULL;
    font->issymbfont = ttf->issymbol;

    const tt_tab_CFF_ *cff = ttf->tab_CFF_;
    pdc_bool cidfont = cff != NULL && cff->iscid;
    if (cidfont)
    {
        font->iscidfont = 1;
        // Has to be settled before tt_alloc_glyphmaps asks for the CID arrays. A count already set
        // is kept.
        if (font->numcids == 0)
            font->numcids = cff->sid2gid_count;
        pdc_logg_cond(pdc, 3, trc_font, "\t\tNumber of CIDs: %3d\n", font->numcids);
    }
    tt_alloc_glyphmaps(ttf, cidfont);

    pdc_logg_cond(pdc, 3, trc_font, "\t\tGID <-> Unicode mapping by means of current cmap:\n");
    int mapped = 0;
    if (cm->cmap12 != NULL)
        tt_map_cmap12(ttf, &mapped);
    else if (cm->cmap4 != NULL || cm->cmap06 != NULL)
        tt_map_cmap_bmp(ttf, &mapped);
    else if (cm->cmap2 != NULL && ttf->cmapstack != NULL)
    {
        if (!tt_map_cmap2(ttf, &mapped))
            return 0;
    }
    // without a CMap stack the glyphs of a format-2 font get their values from the names
    pdc_logg_cond(pdc, 3, trc_font, "\t\t\t%d of %d glyphs mapped to Unicode by means of cmap\n",
                  mapped, ng);

    // lookups below see the intervals entered so far
    fnt_check_unicode_intervals(font);
    // Lets the plain codes 32 to 255 reach the symbol block: with a symbolbase of 0xF000, code
    // 0x41 gets the glyph of U+F041. With a base of 0 the codes would only stand for themselves.
    if (ttf->issymbol && ttf->symbolbase > 255)
    {
        for (int c = 32; c < 256; ++c)
            font->unicode2gid[c] = fnt_unicode2gid(font, ttf->symbolbase + c);
    }

    pdc_logg_cond(pdc, 3, trc_font,
                  "\n\t\tGID <-> Unicode mapping by means of glyph names and free PUA values:\n");
    tt_map_glyphnames(ttf, &mapped);
    // Needed a second time, because the names may have added intervals since the first call.
    fnt_check_unicode_intervals(font);
    // Without CID keys the record counts as many CIDs as glyphs, and no CID arrays were allocated.
    if (!cidfont)
        font->numcids = ng;
    else
        tt_map_cids(ttf, &mapped);
    pdc_logg_cond(pdc, 3, trc_font,
                  "\t\t\t%d of %d glyphs mapped to Unicode\n\t\t\t%d glyphs mapped to non-PUA "
                  "value\n",
                  mapped, ng, font->numnonpuaunis);
    return 1;
}

// ---- built-in encoding ------------------------------------------------------------------------

int fnt_create_tt_encoding(tt_file *ttf)
{
    fnt_font *font = ttf->font;
    pdc_core *pdc = ttf->pdc;
    // Leaves before any array is allocated.
    if (ttf->enc == -9)
        return 0;
    tt_alloc_arrays(font, FNT_CODE2GID | FNT_GID2CODE);
    // Other encodings are left to fnt_create_encoding; the code below handles only the built-in
    // one.
    if (ttf->enc != -2)
    {
        font->enc = ttf->enc;
        return fnt_create_encoding(font);
    }
    font->enc = -2;
    const tt_cmap0 *c06 = ttf->tab_cmap != NULL ? ttf->tab_cmap->cmap06 : NULL;
    pdc_logg_cond(pdc, 3, trc_font, "\n\t\t%s: Font builtin encoding:\n",
                  ttf->fontname != NULL ? ttf->fontname : "");
    // Counts codes and not glyphs: a glyph reached by two codes adds 2. A result of 0 means that
    // no code has a glyph.
    int count = 0;
    for (int c = 0; c < 256; ++c)
    {
        int gid = 0;
        // The sources in order: the encoding inside CFF, even if the font has a Macintosh
        // subtable; then the array of format 0 or 6, which is indexed by the code itself; then the
        // symbol block, where code 0x41 with a base of 0xF000 asks for U+F041.
        if (ttf->tab_CFF_ != NULL && ttf->tab_CFF_->code2gid != NULL)
            gid = ttf->tab_CFF_->code2gid[c];
        else if ((ttf->hascmap0 || ttf->hascmap6) && c06 != NULL && c < c06->n_glyphIds)
            gid = c06->glyphIdArray[c];
        else if (ttf->issymbol)
            gid = fnt_unicode2gid(font, ttf->symbolbase + c);
        // Glyph 0 is no assignment, and an id beyond the glyph count would write outside gid2code.
        if (gid != 0 && gid < font->numglyphs)
        {
            font->code2gid[c] = (pdc_ushort)gid;
            // If several codes share a glyph, the highest stays here because it is written last,
            // while code2gid keeps them all.
            font->gid2code[gid] = (pdc_byte)c;
            ++count;
            pdc_logg_cond(pdc, 3, trc_font, "\t\tcode%4d: GID%5d  U+%04X\n", c, gid,
                          font->gid2unicode != NULL ? font->gid2unicode[gid] : 0);
        }
    }
    return count;
}
