// The glyphs a font writes: the used-glyph set with its initial subset, the first Unicode
// value of a glyph met in text, codes handed out on demand and the subsequent fonts that
// take over when a simple font's 255 codes are used up.
#include "font/pdf_font.h"

#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "core/pdc_util.h"
#include "options/pdc_convert.h"
#include "options/pdc_encoding.h"
#include "output/pdc_output.h"

// Keeps, for each font, a bit per glyph that text has used, and hands out one-byte codes to glyphs
// on demand. pdf_set_initial_subset must run before glyphs can be marked, because it creates the
// used-glyph bits, and without them the marking functions return at once. A second bit array
// records glyphs whose Unicode text was settled by their first use, so that later text cannot
// change it. When a font's codes run out, pdf_get_code_for_gid has pdf_copy_simple_font make
// another font and links the two through nextsubfont. Inserting that copy can move the font
// vector, so font pointers must be fetched again afterwards.
static pdc_byte *new_bitarray(PDF *p, int nbits, const char *fn)
{
    // Rounds up to whole bytes, so 9 glyphs take 2. A font without glyphs still gets one byte,
    // which the mark of glyph 0 needs.
    size_t n = nbits > 0 ? (static_cast<size_t>(nbits) + 7) / 8 : 1;
    return static_cast<pdc_byte *>(pdc_calloc(p->pdc, n, fn));
}

// Glyph 0 is ignored here because pdf_set_initial_subset has already marked and counted it. The
// bit test before the increment keeps numusedglyphs equal to the number of marked glyphs. Glyph
// 10, for example, is bit 2 (0x04) of byte 1.
void pdf_add_subset_glyph(PDF *p, pdf_font *font, int gid)
{
    (void)p;
    if (font->usedglyphs == nullptr || gid <= 0 || gid >= font->ft.numglyphs)
        return;
    pdc_byte bit = static_cast<pdc_byte>(1u << (gid % 8));
    if (font->usedglyphs[gid / 8] & bit)
        return;
    font->usedglyphs[gid / 8] |= bit;
    ++font->numusedglyphs;
}

void pdf_add_subset_unicode(PDF *p, pdf_font *font, int uv, pdc_bool log)
{
    if (uv == 0 || font->usedglyphs == nullptr)
        return;
    int gid = pdf_unicode2gid(p, font, uv);
    // The used bit is tested here as well as in pdf_add_subset_glyph, so that the log names a
    // glyph just once, when it is new.
    if (gid == 0 || gid >= font->ft.numglyphs || (font->usedglyphs[gid / 8] & (1u << (gid % 8))))
        return;
    if (log)
        pdc_logg_cond(p->pdc, 5, trc_font, "\t\t\tU+%04X -> GID%5d\n", uv, gid);
    pdf_add_subset_glyph(p, font, gid);
}

void pdf_set_unicode_glyph_used(PDF *p, pdf_font *font, int uv, pdc_bool log)
{
    pdf_add_subset_unicode(p, font, uv, log);
}

// One character as given (a character or a U+ form): its value, or -1 with the converter's error recorded.
static int charspec2unicode(PDF *p, pdf_font *font, const char *text)
{
    pdc_keyword_entry gaiji[] = {{"gaiji", 0}, {nullptr, 0}};
    const pdc_keyword_entry *keys = nullptr;
    // The keyword "gaiji" is understood just for a SING font whose main glyph lies within its
    // glyph table. It then stands for that glyph's Unicode value.
    if (font->ft.issing && font->ft.gid2unicode != nullptr && font->ft.maingid < font->ft.numglyphs)
    {
        gaiji[0].code = font->ft.gid2unicode[font->ft.maingid];
        keys = gaiji;
    }
    return pdc_string2unicode(p->pdc, text, 0, nullptr, keys);
}

// Returns 1 with both ends set, or 0 with an error recorded. "A-Z" gives 0x41 and 0x5A, and a
// single character gives the same value twice. A reversed range such as "Z-A" only warns and still
// returns 1 with first above last, so a caller's loop from first to last runs zero times.
int pdf_parse_unicode_range(PDF *p, pdf_font *font, const char *text, int *first, int *last)
{
    pdc_core *pdc = p->pdc;
    // A range needs two ends and a hyphen, so a shorter text is one character. This also lets "-"
    // stand for the hyphen itself.
    if (strlen(text) < 3)
    {
        *first = *last = charspec2unicode(p, font, text);
        return *first < 0 ? 0 : 1;
    }
    char **parts = nullptr;
    int n = pdc_split_stringlist(pdc, text, "-", 0, &parts);
    if (n > 2 || n < 1)
    {
        pdc_cleanup_split_stringlist(pdc, parts);
        pdc_set_errmsg(pdc, PDF_E_FONT_INVALID_UNICODE_RANGE, text, nullptr, nullptr, nullptr);
        return 0;
    }
    *first = charspec2unicode(p, font, parts[0]);
    *last = *first;
    if (*first >= 0 && n == 2)
        *last = charspec2unicode(p, font, parts[1]);
    pdc_cleanup_split_stringlist(pdc, parts);
    if (*first < 0 || *last < 0)
        return 0;
    if (*last < *first)
        pdc_warning(pdc, PDF_E_FONT_EMPTY_UNICODE_RANGE, text, nullptr, nullptr, nullptr);
    return 1;
}

// Returns 1 when the whole list was understood and 0 when an entry was bad. PDF_FONT_SUBSETSETUP
// is set once a list has been applied. Until then, each call starts the used-glyph set afresh.
int pdf_set_initial_subset(PDF *p, pdf_font *font)
{
    pdc_core *pdc = p->pdc;
    fnt_font *ft = &font->ft;
    int result = 1;
    if (!(font->usage & PDF_FONT_SUBSETSETUP))
    {
        // An array the font owns is cleared and reused. A pointer it does not own may belong to
        // the master, so it is replaced by a new array instead of being zeroed.
        if ((font->owned & PDF_OWN_USEDGLYPHS) && font->usedglyphs != nullptr)
            memset(font->usedglyphs, 0, (static_cast<size_t>(ft->numglyphs) + 7) / 8);
        else
        {
            font->usedglyphs = new_bitarray(p, ft->numglyphs, "pdf_set_initial_subset");
            font->owned |= PDF_OWN_USEDGLYPHS;
        }
        // Glyph 0 belongs to the set from the start, hence the count of 1.
        font->usedglyphs[0] |= 1;
        font->numusedglyphs = 1;
        pdf_drop_lean_tables(font); // the used marks of its lean tables are gone
    }
    pdf_font_options *o = &font->opt;
    // A first entry of "empty" turns the whole list off. CID-encoded, Type 1 and Multiple Master
    // fonts skip the list as well.
    if (o->ninitialsubset > 0 && strcmp(o->initialsubset[0], "empty") != 0 &&
        ft->enc != pdc_cid && ft->m.type != fnt_Type1 && ft->m.type != fnt_MMType1)
    {
        pdc_logg_cond(pdc, 5, trc_font, "\t\t%s: initial font subset (%d entries):\n", ft->name,
                      o->ninitialsubset);
        for (int i = 0; i < o->ninitialsubset; ++i)
        {
            const char *entry = o->initialsubset[i];
            pdc_logg_cond(pdc, 5, trc_font, "\t\t\tentry [%d] \"%s\":\n", i, entry);
            int first = 0, last = 0;
            // An entry is tried as a character or range first and as an encoding name second, so a
            // text valid as both counts as a range.
            if (pdf_parse_unicode_range(p, font, entry, &first, &last))
            {
                for (int u = first; u <= last; ++u)
                    pdf_add_subset_unicode(p, font, u, pdc_true);
                continue;
            }
            int errnum = pdc_get_errnum(pdc);
            int codepage = 0;
            int enc = pdc_get_encoding(pdc, entry, &codepage, pdc_false);
            if (enc >= 0)
            {
                // The entry turned out to be an encoding, so the error left by the failed range
                // attempt is cleared.
                pdc_set_errmsg(pdc, 0, nullptr, nullptr, nullptr, nullptr);
                pdc_encoding_vector *ev = pdc_get_encoding_vector(pdc, enc);
                // Code 0 is left out, and an encoding without a vector adds nothing.
                for (int c = 1; ev != nullptr && c < 256; ++c)
                    pdf_add_subset_unicode(p, font, ev->codes[c], pdc_true);
                continue;
            }
            // the failed lookup has recorded its own error: the range's error comes again
            if (errnum == 0 || !pdf_parse_unicode_range(p, font, entry, &first, &last))
            {
                if (errnum == 0)
                    pdc_set_errmsg(pdc, PDF_E_ENC_BADENC, entry, nullptr, nullptr, nullptr);
            }
            // A bad entry costs a warning and the result 0, but the entries after it are still
            // applied.
            pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            result = 0;
        }
        font->usage |= PDF_FONT_SUBSETSETUP;
    }
    // the list belongs to the request; a later call must not apply it again
    o->initialsubset = nullptr;
    o->ninitialsubset = 0;
    pdc_logg_cond(pdc, 5, trc_font, "\t\t%s: initial subset: %d glyphs\n", ft->name,
                  font->numusedglyphs);
    return result;
}

// Gives a glyph the Unicode value of the first character shown with it. Returns 0 when uv was
// stored and 1 when the table was left alone. If glyph 3 serves both U+00A0 and U+0020 and U+00A0
// comes first, that value is stored, and the later call with U+0020 returns 1. It has to run
// before the glyph is marked as used, since a used glyph is no longer changed.
int pdf_check_glyph_bitarray(PDF *p, pdf_font *font, int gid, int uv)
{
    fnt_font *ft = &font->ft;
    if (font->usedglyphs == nullptr || ft->gid2unicode == nullptr || gid < 0 ||
        gid >= ft->numglyphs || (font->usedglyphs[gid / 8] & (1u << (gid % 8))))
        return 1;
    if (font->checkedglyphs == nullptr)
    {
        font->checkedglyphs = new_bitarray(p, ft->numglyphs, "pdf_check_glyph_bitarray");
        font->owned |= PDF_OWN_CHECKEDGLYPHS;
    }
    pdc_byte bit = static_cast<pdc_byte>(1u << (gid % 8));
    if (font->checkedglyphs[gid / 8] & bit)
        return 1;
    // the glyph table may be shared with the master font: the change goes into a copy
    if (!(ft->flags & FNT_GID2UNICODE))
        fnt_make_arrays_owned(ft, FNT_GID2UNICODE);
    font->checkedglyphs[gid / 8] |= bit;
    ft->gid2unicode[gid] = uv;
    return 0;
}

// Tries to make a glyph stand for the given UTF-16 units. Returns 1 if it does so on return, and 0
// if the arguments are out of range or the glyph is already bound to other text.
int pdf_set_shaped_glyph_text(PDF *p, pdf_font *font, int gid, const pdc_ushort *units, int n)
{
    fnt_font *ft = &font->ft;
    if (gid <= 0 || gid >= ft->numglyphs || n <= 0 || n > PDC_GLYPH_SEQ_LIMIT ||
        ft->gid2unicode == nullptr)
        return 0;
    pdc_ushort now[PDC_GLYPH_SEQ_LIMIT];
    int k = pdf_get_gid_unicode_sequence(p, font, static_cast<pdc_ushort>(gid), now);
    // The glyph already means this text, so it is accepted even when it is in use, and nothing is
    // marked.
    if (k == n && memcmp(now, units, sizeof *units * static_cast<size_t>(n)) == 0)
        return 1;
    // a glyph shown already, or given another text before, keeps what it stands for
    pdc_byte bit = static_cast<pdc_byte>(1u << (gid % 8));
    if ((font->usedglyphs != nullptr && (font->usedglyphs[gid / 8] & bit)) ||
        (font->checkedglyphs != nullptr && (font->checkedglyphs[gid / 8] & bit)))
        return 0;
    // One character is one unit or a surrogate pair, and it fits the glyph's entry in gid2unicode.
    // D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600.
    bool single = n == 1 || (n == 2 && (units[0] & 0xFC00) == 0xD800);
    fnt_font *mft = &pdf_get_masterfont(p, font)->ft;
    pdc_ushort parts[PDC_GLYPH_SEQ_LIMIT];
    // several characters go to the glyph's recorded text, which a glyph takes once
    if (!single && fnt_get_glyph_unicodes(mft, static_cast<pdc_ushort>(gid), parts) > 0)
        return 0;
    if (font->checkedglyphs == nullptr)
    {
        font->checkedglyphs = new_bitarray(p, ft->numglyphs, "pdf_set_shaped_glyph_text");
        font->owned |= PDF_OWN_CHECKEDGLYPHS;
    }
    if (single)
    {
        if (!(ft->flags & FNT_GID2UNICODE))
            fnt_make_arrays_owned(ft, FNT_GID2UNICODE);
        ft->gid2unicode[gid] =
            n == 1 ? units[0] : 0x10000 + ((units[0] - 0xD800) << 10) + (units[1] - 0xDC00);
    }
    else
    {
        // The sequence goes into the master's font data, the same place the test above looked for
        // an earlier one.
        fnt_add_glyph_unicodes(mft, static_cast<pdc_ushort>(gid), units, n);
    }
    font->checkedglyphs[gid / 8] |= bit;
    // The text is read back, so the result reports what a lookup now yields and not merely that
    // something was stored.
    k = pdf_get_gid_unicode_sequence(p, font, static_cast<pdc_ushort>(gid), now);
    return k == n && memcmp(now, units, sizeof *units * static_cast<size_t>(n)) == 0;
}

pdf_font *pdf_get_masterfont(PDF *p, pdf_font *font)
{
    // One step is enough for style copies, because pdf_create_zombie_font stores the slot of the
    // font that owns the data, even for a copy of a copy.
    return font->masterfont >= 0 ? pdf_get_font(p, font->masterfont) : font;
}

void pdf_set_font_flags(PDF *p, pdf_font *font, pdc_uint32 flags)
{
    font->usage |= flags;
    if (font->masterfont >= 0)
        pdf_get_font(p, font->masterfont)->usage |= flags;
}

// Inserts a copy of master that has its own encoding and returns its slot, or -1. With from given,
// the copy becomes the font being loaded and takes its options and names. With null, it keeps the
// master's.
int pdf_copy_simple_font(PDF *p, pdf_font *from, pdf_font *master, int encoding)
{
    pdc_core *pdc = p->pdc;
    volatile int enc = encoding;
    // For a Type 3 or symbol font, a requested "auto" means the font's builtin encoding.
    if ((master->ft.m.type == fnt_Type3 || master->ft.issymbfont) && from != nullptr &&
        from->encodingname != nullptr && strcmp(from->encodingname, "auto") == 0)
        enc = pdc_builtin;
    pdc_logg_cond(pdc, 1, trc_font, "\tCopy of font \"%s\" will be created with encoding \"%s\"\n",
                  master->ft.name, pdf_get_encoding_name(p, enc, master));

    pdf_font copy = *master;
    fnt_font *ft = &copy.ft;
    // The struct assignment copied the master's pointers too. Clearing the ownership marks keeps a
    // cleanup of the copy from freeing the master's data.
    copy.owned = 0;
    ft->flags = 0;
    copy.usage = (copy.usage | PDF_FONT_ISCOPY) &
                 ~(PDF_FONT_KEPT | PDF_FONT_FIELD | PDF_FONT_HASCOPIES | PDF_FONT_SUBSETSETUP);
    copy.nextsubfont = -1;
    // the texts and tables of the copy start empty; what is set below is the copy's own
    char **texts[] = {&ft->name,       &ft->m.name,        &ft->familyname,     &ft->filename,
                      &ft->cmapname,   &ft->fullname,      &ft->resname,        &copy.apiname,
                      &copy.encodingname, &copy.outcmapname, &copy.metricsfilename};
    const char *sources[] = {master->ft.name,     master->ft.m.name,    master->ft.familyname,
                             master->ft.filename, master->ft.cmapname,  master->ft.fullname,
                             master->ft.resname,  master->apiname,      master->encodingname,
                             master->outcmapname, master->metricsfilename};
    for (char **t : texts)
        *t = nullptr;
    ft->gunis = nullptr;
    ft->numgunis = ft->capgunis = 0;
    copy.codemap = nullptr;
    copy.outcode2gid = nullptr;
    copy.usedglyphs = nullptr;
    pdf_drop_lean_tables(&copy);
    copy.checkedglyphs = nullptr;
    ft->fp = nullptr;
    copy.obj_id = -1;
    int slot = -1;
    pdf_font *volatile cp = &copy;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // the copy is released as in use only once it owns something
        copy.usage |= PDF_FONT_INUSE;
        // Both lists must keep the same order, since entry i of one is duplicated into entry i of
        // the other. The targets were set to null first, so a failure halfway leaves just the
        // copy's own texts to release.
        for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i)
            if (sources[i] != nullptr)
                *texts[i] = pdc_strdup(pdc, sources[i]);
        if (from != nullptr)
        {
            // the copy is the font being loaded: it takes over its options and names
            copy.opt = from->opt;
            // The duplicates made above are freed before the names of from take their place. The
            // pointers in from are then cleared, so each name keeps a single owner.
            pdc_free(pdc, copy.apiname);
            pdc_free(pdc, copy.encodingname);
            copy.apiname = from->apiname;
            copy.encodingname = from->encodingname;
            from->apiname = nullptr;
            from->encodingname = nullptr;
        }
        ft->enc = enc;
        // A new encoding needs code tables of its own. With the builtin encoding the copy goes on
        // using the master's tables without owning them.
        if (enc != pdc_builtin)
        {
            ft->gid2code = nullptr;
            ft->code2gid = nullptr;
            fnt_alloc_arrays(ft, FNT_GID2CODE | FNT_CODE2GID);
        }
        if (pdf_finish_core_font(p, &copy))
        {
            pdc_logg_cond(pdc, 1, trc_font, "\tOutput encoding: \"%s\"\n",
                          pdf_get_encoding_name(p, ft->outenc, &copy));
            pdf_finish_font_setup(p, &copy);
            pdf_set_initial_subset(p, &copy);
            // the insertion may move the vector: the master is marked first
            master->usage |= PDF_FONT_HASCOPIES;
            if (p->out != nullptr && pdf_get_state(p) != pdf_state_object)
                copy.obj_id = pdc_alloc_id(p->out);
            slot = pdf_insert_font(p, &copy);
            // The inserted record now holds these pointers, so the local one is emptied and cannot
            // release them a second time.
            memset(&copy, 0, sizeof copy);
        }
    }
    if (pdc_catch_intern(pdc))
    {
        pdf_cleanup_font(p, cp);
        pdc_rethrow(pdc);
        return -1;
    }
    if (slot == -1)
    {
        pdf_cleanup_font(p, &copy);
        return -1;
    }
    return slot;
}

// Returns the slot of the font in the chain that has a code for the glyph, which may differ from
// the slot passed in, or -1 if no copy could be made. Callers must write the text with the
// returned font. Fonts with fixed codes, and glyph numbers outside the font, return the slot
// reached without a new code.
int pdf_get_code_for_gid(PDF *p, int slot, int gid)
{
    if (gid <= 0)
        return slot;
    for (int guard = 0; guard < 65536; ++guard)
    {
        pdf_font *font = pdf_get_font(p, slot);
        fnt_font *ft = &font->ft;
        // fonts with fixed codes hand out none
        if (gid >= ft->numglyphs || ft->gid2code == nullptr || font->nextcode < 0)
            return slot;
        // Code 0 means that none is assigned, which is why new codes are incremented before use
        // and begin at 1 when nextcode is 0.
        if (ft->gid2code[gid] != 0)
            return slot;
        // With nextcode at 254 the glyph gets code 255, the last one. The next new glyph fails
        // this test and moves on to the subsequent font.
        if (font->nextcode >= 0 && font->nextcode < 255)
        {
            int code = ++font->nextcode;
            ft->gid2code[gid] = static_cast<pdc_byte>(code);
            ft->code2gid[code] = static_cast<pdc_ushort>(gid);
            pdf_add_subset_glyph(p, font, gid);
            pdc_logg_cond(p->pdc, 3, trc_text, "\t\tnew code %d for GID %d in font %d\n", code, gid,
                          slot);
            return slot;
        }
        if (font->nextsubfont >= 0)
        {
            slot = font->nextsubfont;
            continue;
        }
        int next = pdf_copy_simple_font(p, nullptr, font, ft->enc);
        if (next < 0)
            return -1;
        // the vector may have moved
        font = pdf_get_font(p, slot);
        // The link lets later calls find this copy instead of making another.
        font->nextsubfont = next;
        // Together with the copy mark, this flag makes pdf_find_cached_font pass over the font, so
        // a font request cannot be answered with a mere continuation, except for Type 3.
        pdf_get_font(p, next)->usage |= PDF_FONT_INTERNAL;
        pdc_logg_cond(p->pdc, 3, trc_text, "\t\tNew subsequent font %d\n", next);
        slot = next;
    }
    return -1;
}
