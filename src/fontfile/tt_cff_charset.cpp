// The strings, charset and Encoding of the 'CFF ' table.
#include "fontfile/tt_cff.h"

#include <string.h>

#include "fontfile/fnt_font.h"
#include "options/pdc_glyphname.h"

// The text of a SID: a standard string or one of the font's own; null for none.
const char *tt_cff_sid2string(const tt_tab_CFF_ *cff, int sid)
{
    if (sid < TT_CFF_NSTDSTRINGS)
        return pdc_get_cff_stdglyphname(sid);
    // The font's own strings are numbered on from the standard ones: SID 393 gives index 2, so it
    // has text only when string_count is at least 3.
    int i = sid - TT_CFF_NSTDSTRINGS;
    return i < cff->string_count ? cff->strings[i] : NULL;
}

// The first name stored wins, so the order of calls decides which SID fills a field. SID 0 and an
// empty string count as no name and leave the field null for a later call.
void tt_cff_set_name(tt_file *ttf, char **field, int sid)
{
    const char *s = tt_cff_sid2string(ttf->tab_CFF_, sid);
    if (*field == NULL && sid != 0 && s != NULL && *s != 0)
        *field = fnt_strdup_name(ttf->pdc, s);
}

// The SID (name-keyed) or CID (CID-keyed) of every glyph from the charset; glyph names for
// a name-keyed font, the CID-to-GID table for a CID-keyed one.
void tt_cff_charset(tt_file *ttf, const tt_cff_dict *dict)
{
    pdc_core *pdc = ttf->pdc;
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    fnt_font *font = ttf->font;
    int n = ttf->numGlyphs;
    // The array starts zeroed, so glyph 0 and glyphs the charset does not reach keep id 0.
    pdc_ushort *sids = (pdc_ushort *)pdc_calloc_tmp(pdc, (size_t)n * sizeof(pdc_ushort),
                                                    "tt_read_CFF_", NULL, NULL);
    if (dict->charset == 0)
    {
        // ISOAdobe: glyph g is SID g
        for (int g = 0; g < n && g < 229; ++g)
            sids[g] = (pdc_ushort)g;
    }
    else if (dict->charset > 2)
    {
        // Values above 2 are not charset numbers but offsets, counted from the start of the CFF
        // table and not of the file.
        pdc_uint32 at = tt_add_offset(ttf, cff->offset, dict->charset);
        tt_seek(ttf, at);
        int format = tt_get_byte(ttf);
        // The charset data leaves out glyph 0, so the first id read belongs to glyph 1.
        int g = 1;
        pdc_bool logg = tt_cff_logg(ttf, 5);
        if (logg)
            pdc_logg(pdc, "Charsets Data at offset x%04X (x%04X)\n   format: %d\n", at, at - cff->offset, format);
        if (format == 0)
        {
            // Format 0 has one two-byte SID for each glyph after glyph 0, so the whole array can
            // be asked for once before the loop.
            tt_need(ttf, (size_t)(n - 1), 2);
            for (; g < n; ++g)
                sids[g] = tt_get_ushort(ttf);
        }
        else if (format == 1 || format == 2)
        {
            // each range names at least one glyph: at most n - 1 ranges
            while (g < n && !ttf->damaged)
            {
                pdc_uint32 first = tt_get_ushort(ttf);
                pdc_uint32 left = format == 1 ? tt_get_byte(ttf) : tt_get_ushort(ttf);
                if (logg)
                    pdc_logg(pdc, "   first: %d\n   nLeft: %d\n", (int)first, (int)left);
                // nLeft counts the glyphs after the first: first 34 with nLeft 2 gives ids 34, 35
                // and 36 to three glyphs. The test on g cuts off a range that runs past the last
                // glyph.
                for (pdc_uint32 k = 0; k <= left && g < n; ++k, ++g)
                    sids[g] = (pdc_ushort)(first + k);
            }
        }
        // The range loop only stops on damage; this check settles it before the ids are used.
        tt_check(ttf);
    }
    else if (dict->charset == 1 || dict->charset == 2)
    {
        const pdc_ushort *tab = dict->charset == 1 ? tt_expert_gid2sid : tt_expertsubset_gid2sid;
        int size = dict->charset == 1 ? 166 : 87;
        for (int g = 0; g < n && g < size; ++g)
            sids[g] = tab[g];
    }

    if (tt_cff_logg(ttf, 5))
    {
        static const char *const ids[3] = {"ISOAdobe", "Expert", "ExpertSubset"};
        if (dict->charset <= 2)
            pdc_logg(pdc, "   charsetID: %d (%s)\n", (int)dict->charset, ids[dict->charset]);
        for (int g = 0; g < n; ++g)
        {
            pdc_logg(pdc, "      [%d] %s: %d -> GID: %d", g, cff->iscid ? "CID" : "SID", sids[g], g);
            const char *name = cff->iscid ? NULL : tt_cff_sid2string(cff, sids[g]);
            if (cff->iscid)
                pdc_logg(pdc, "\n");
            else
                pdc_logg(pdc, "  %s\n", name != NULL ? name : "");
        }
    }
    if (cff->iscid || dict->charset > 2)
    {
        int maxcid = 0;
        for (int g = 0; g < n; ++g)
            if (sids[g] > maxcid)
                maxcid = sids[g];
        // Sized by the largest id in use, so each id in sids is a valid index below: a highest CID
        // of 500 needs 501 entries.
        cff->sid2gid_count = maxcid + 1;
        cff->sid2gid = (pdc_ushort *)pdc_calloc(
            pdc, (size_t)cff->sid2gid_count * sizeof(pdc_ushort), "tt_read_CFF_");
        // Running downwards lets the lowest glyph win when an id occurs twice: with glyphs 3 and 7
        // both on id 40, 7 is written first and 3 replaces it. Ids without a glyph stay 0.
        for (int g = n - 1; g >= 1; --g)
            cff->sid2gid[sids[g]] = (pdc_ushort)g;
    }
    if (!cff->iscid && font != NULL && !ttf->noglyphnames)
    {
        if (font->numglyphs == 0)
            font->numglyphs = n;
        if (font->glyphnames == NULL && font->numglyphs > 0)
        {
            fnt_alloc_arrays(font, FNT_GLYPHNAMES);
            font->flags |= FNT_GLYPHNAMES_OWNED;
        }
        // The font may already carry a glyph count of its own, so the smaller count keeps both
        // sids and glyphnames in bounds.
        int m = n < font->numglyphs ? n : font->numglyphs;
        for (int g = 1; g < m && font->glyphnames != NULL; ++g)
        {
            const char *s = tt_cff_sid2string(cff, sids[g]);
            // Names that are already set are kept; the charset only fills gaps.
            if (s != NULL && font->glyphnames[g] == NULL)
                font->glyphnames[g] = fnt_strdup_name(pdc, s);
        }
    }
    pdc_free_tmp(pdc, sids);
}

// The Encoding: StandardEncoding (7) and ExpertEncoding (8) by number, else a code-to-GID
// table of the font's own (built-in, -2).
void tt_cff_encoding(tt_file *ttf, const tt_cff_dict *dict)
{
    pdc_core *pdc = ttf->pdc;
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    pdc_bool logg = tt_cff_logg(ttf, 5);
    if (dict->encoding == 0 || dict->encoding == 1)
    {
        ttf->enc = dict->encoding == 0 ? 7 : 8;
        if (logg)
            pdc_logg(pdc, "   encodingID: %d (%s)\n", (int)dict->encoding,
                     dict->encoding == 0 ? "StandardEncoding" : "ExpertEncoding");
        return;
    }
    ttf->enc = -2;
    pdc_uint32 at = tt_add_offset(ttf, cff->offset, dict->encoding);
    tt_seek(ttf, at);
    int format = tt_get_byte(ttf);
    tt_check(ttf);
    if (logg)
        pdc_logg(pdc, "Encoding INDEX at offset x%04X (x%04X)\n   whole format: %d\n   format: %d\n"
                      "   suppl: x%02X\n",
                 at, at - cff->offset, format, format & 1, format & 0x80);
    // Codes that the Encoding does not mention stay at GID 0.
    cff->code2gid = (pdc_ushort *)pdc_calloc(pdc, 256 * sizeof(pdc_ushort), "tt_read_CFF_");
    int n = ttf->numGlyphs;
    // The low bit picks the layout and the high bit announces a supplement: 0x81 means ranges
    // followed by a supplement.
    if ((format & 1) == 0)
    {
        int ncodes = tt_get_byte(ttf);
        if (logg)
            pdc_logg(pdc, "   nCodes: %d\n", ncodes);
        for (int i = 1; i <= ncodes; ++i)
        {
            int code = tt_get_byte(ttf);
            // Codes beyond the glyph count are still read, though not stored, because a supplement
            // may follow them.
            if (i < n)
                cff->code2gid[code] = (pdc_ushort)i;
            if (logg)
                pdc_logg(pdc, "      Code: %d -> GID: %d\n", code, i);
        }
    }
    else
    {
        int nranges = tt_get_byte(ttf);
        if (logg)
            pdc_logg(pdc, "   nRanges: %d\n", nranges);
        // The glyph number runs on across the ranges; each range stores only codes.
        int gid = 1;
        for (int r = 0; r < nranges; ++r)
        {
            int code = tt_get_byte(ttf);
            int left = tt_get_byte(ttf);
            if (logg)
                pdc_logg(pdc, "      first: %d\n      nLeft: %d\n", code, left);
            // The mask keeps the code inside the 256 entries: first 254 with nLeft 3 covers codes
            // 254, 255, 0 and 1.
            for (int k = 0; k <= left; ++k, ++gid, code = (code + 1) & 0xFF)
            {
                if (gid < n)
                    cff->code2gid[code] = (pdc_ushort)gid;
                if (logg)
                    pdc_logg(pdc, "         Code: %d -> GID: %d\n", code, gid);
            }
        }
    }
    // The supplement gives further codes to glyphs by SID. It looks them up in sid2gid, which
    // tt_cff_charset builds, so the charset has to be read first.
    if (format & 0x80)
    {
        int nsups = tt_get_byte(ttf);
        if (logg)
            pdc_logg(pdc, "   nSups: %d\n", nsups);
        for (int i = 0; i < nsups; ++i)
        {
            int code = tt_get_byte(ttf);
            int sid = tt_get_ushort(ttf);
            // A SID outside the table leaves the code's mapping as it was. One inside it that no
            // glyph uses sets the code to GID 0.
            if (sid < cff->sid2gid_count)
            {
                cff->code2gid[code] = cff->sid2gid[sid];
                if (logg)
                    pdc_logg(pdc, "      Code: %d -> SID: %d -> GID: %d\n", code, sid, cff->sid2gid[sid]);
            }
            else if (logg)
                pdc_logg(pdc, "      Code: %d -> SID: %d (*** WRONG ***, > %d)\n", code, sid,
                         cff->sid2gid_count - 1);
        }
    }
    tt_check(ttf);
}

// A copy of the string with the given SID, for the subset record; null when there is none.
char *tt_cff_copy_sid(tt_file *ttf, int sid)
{
    // Unlike tt_cff_set_name, this also copies an empty string; only SID 0 or a SID without text
    // gives null.
    const char *s = sid != 0 ? tt_cff_sid2string(ttf->tab_CFF_, sid) : NULL;
    return s != NULL ? fnt_strdup_name(ttf->pdc, s) : NULL;
}
