// The reader of Windows printer-font metrics (PFM) files of Type 1 fonts: names, flags,
// widths, descriptor values and kerning pairs, and the encoding derived from the file's
// character set or from the built-in encoding of the attached font program.
#include "fontfile/fnt_font.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "core/pdc_logg.h"
#include "options/pdc_encoding.h"
#include "options/pdc_glyphname.h"

// The end of the device name, the last fixed field that is read.
#define PFM_MIN_SIZE 209

// Maps the character set code of the file to an encoding name. Codes 2 and 255 both lead to
// "builtin"; the null entry ends the list.
static constexpr pdc_keyword_entry pdf_charset_keylist[] = {
    {"winansi", 0}, {"builtin", 2}, {"cp1253", 161}, {"cp1254", 162}, {"cp1258", 163},
    {"cp1255", 177}, {"cp1256", 178}, {"cp1257", 186}, {"cp1251", 204}, {"cp874", 222},
    {"cp1250", 238}, {"builtin", 255}, {nullptr, 0}};

// This reader and the ones below check no bounds; pfm_read has to compare the offsets with the
// file length before it calls them.
static unsigned pfm_u8(const pdc_byte *d, size_t off)
{
    return d[off];
}
static unsigned pfm_u16(const pdc_byte *d, size_t off)
{
    // Low byte first: the bytes 34 12 give 0x1234.
    return (unsigned) d[off] | ((unsigned) d[off + 1] << 8);
}
static int pfm_s16(const pdc_byte *d, size_t off)
{
    // The 16-bit cast restores the sign: the bytes 38 FF are read as 0xFF38 and become -200.
    return (pdc_short) pfm_u16(d, off);
}
// Offsets of 16 MB and more are not supported: the low three bytes.
static size_t pfm_off(const pdc_byte *d, size_t off)
{
    return (size_t) d[off] | ((size_t) d[off + 1] << 8) | ((size_t) d[off + 2] << 16);
}

// The zero-terminated text at `off`, or null when it does not end inside the file.
static const char *pfm_text(const pdc_byte *d, size_t len, size_t off)
{
    // The offset is tested first so that len - off cannot wrap. The result points into the file
    // data, which is why pfm_read copies the names it keeps.
    if (off >= len || memchr(d + off, 0, len - off) == nullptr)
        return nullptr;
    return reinterpret_cast<const char *>(d + off);
}

// Registers glyph g for code c with name n and value u.
static void pfm_register(fnt_font *font, int g, int c, const char *n, int u)
{
    // Only the pointer is stored, so the name must stay valid as long as the font refers to it.
    font->glyphnames[g] = const_cast<char *>(n);
    font->code2gid[c] = (pdc_ushort) g;
    font->gid2code[g] = (pdc_byte) c;
    u = fnt_add_glyph_unicode(font, g, u);
    pdc_logg_cond(font->pdc, 3, trc_font, "\t\t\tGID%4d: code%4d  U+%04X", g, c, u);
    if (n != nullptr)
        pdc_logg_cond(font->pdc, 3, trc_font, "  \"%s\"", n);
    pdc_logg_cond(font->pdc, 3, trc_font, "\n");
}

// Chooses the encoding, then numbers glyphs from 1 upwards in code order. Names come from the font
// program if it has a builtin encoding, otherwise from the encoding vector; with neither, only the
// space gets a name and a Unicode value. Glyph 0 is .notdef, so pfm_read takes a code2gid entry of
// 0 as "no glyph".
int fnt_set_pfm_encoding(fnt_font *font, int charset, int first, int last)
{
    pdc_core *pdc = font->pdc;
    pdc_logg_cond(pdc, 2, trc_font, "\tFont internal charset (dfCharSet): %d\n\tFirstChar=%d, LastChar=%d\n",
                  charset, first, last);
    const char *encname = pdc_get_keyword(charset, pdf_charset_keylist);
    if (encname == nullptr)
    {
        pdc_warning(pdc, PDF_E_FONT_CHARACTER_SET_PFM, pdc_errprintf(pdc, "%d", charset), nullptr,
                    nullptr, nullptr);
        encname = "builtin";
    }
    pdc_logg_cond(pdc, 2, trc_font, "\tFont internal encoding \"%s\" found\n", encname);
    int codepage = 0;
    int enc = pdc_find_encoding(pdc, encname, &codepage);
    // An encoding not yet known is inserted on demand. If that fails too, the font is still
    // usable: it falls back to the builtin encoding and is marked as symbolic.
    if (enc == pdc_invalidenc)
        enc = pdc_insert_encoding(pdc, encname, &codepage, pdc_false);
    pdc_encoding_vector *ev = nullptr;
    if (enc == pdc_invalidenc)
    {
        pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        enc = pdc_builtin;
        font->issymbfont = 1;
    }
    else if (enc == pdc_builtin)
        font->issymbfont = 1;
    else
    {
        pdc_set_encoding_glyphnames(pdc, enc);
        ev = pdc_get_encoding_vector(pdc, enc);
    }

    font->enc = enc;
    int nprog = 0;
    bool program = false;
    if (font->img != nullptr && fnt_get_type1_glyphnames(font))
    {
        program = true;
        // Starts at 1 to count .notdef. Code 0 is left out because the glyph loop below does not
        // visit it either.
        nprog = 1;
        for (int c = 1; c < 256; ++c)
            if (font->code2glyphname[c] != nullptr && strcmp(font->code2glyphname[c], ".notdef") != 0)
                ++nprog;
        pdc_logg_cond(pdc, 2, trc_font, "\tExplicit builtin encoding found, %d glyphs\n", nprog);
    }
    else if (font->img != nullptr)
        pdc_logg_cond(pdc, 2, trc_font, "\tExplicit builtin encoding not found\n");

    // One glyph is reserved for .notdef: codes 32 to 126 are 95 codes and give 126 - 32 + 2 = 96
    // glyphs. When first is 0, that code gets no glyph of its own, so 0 to 255 gives 256. A
    // program with fewer named codes lowers the number.
    int n = first == 0 ? last - first + 1 : last - first + 2;
    if (program && nprog < n)
        n = nprog;
    font->numglyphs = n;
    fnt_alloc_arrays(font, FNT_GID2WIDTH | FNT_GID2UNICODE | FNT_UNICODE2GID | FNT_INTERVALS |
                               FNT_GLYPHNAMES | FNT_GID2CODE | FNT_CODE2GID);
    fnt_set__notdef(font);
    int start = first == 0 ? 1 : first;
    int g = 1;
    for (int c = start; c <= last && g < n; ++c)
    {
        if (program)
        {
            const char *name = font->code2glyphname[c];
            // A code without a glyph in the program uses up no glyph number, so the numbers stay
            // consecutive.
            if (name == nullptr || strcmp(name, ".notdef") == 0)
                continue;
            pfm_register(font, g++, c, name, pdc_glyphname2utf32(pdc, name));
        }
        else if (ev != nullptr)
        {
            const char *name = ev->chars[c];
            if (name != nullptr && (ev->flags & PDC_ENC_ALLOCCHARS))
                name = pdc_get_std_glyphname(name, pdc_true);
            pfm_register(font, g++, c, name, ev->codes[c]);
        }
        else if (c == 0x20)
            pfm_register(font, g++, c, pdc_unicode2agl(0x20), 0x20);
        else
            pfm_register(font, g++, c, nullptr, 0);
    }
    return 1;
}

// 0 with 2500 recorded.
static int pfm_corrupt(pdc_core *pdc, const char *filename)
{
    // Only records the message; the failure travels upwards as the return value 0.
    pdc_set_errmsg(pdc, PDF_E_FONT_CORRUPT_FILE, "PFM", filename, nullptr, nullptr);
    return 0;
}

// The reading proper over the whole file.
static int pfm_read(fnt_font *font, const pdc_byte *d, size_t len, const char *filename,
                    pdc_bool readkerning, int *firstchar, int *lastchar)
{
    pdc_core *pdc = font->pdc;
    // The fixed fields read below end before byte 209, the last being the ten-byte device name at
    // 199, so this one test covers them all.
    if (len < PFM_MIN_SIZE)
        return pfm_corrupt(pdc, filename);
    unsigned version = pfm_u16(d, 0);
    // All corruption checks come before the first change to the font, so a rejected file leaves
    // the record as it was.
    if ((version != 0x0100 && version != 0x0200) || memcmp(d + 199, "PostScript", 10) != 0)
        return pfm_corrupt(pdc, filename);
    const char *psname = pfm_text(d, len, pfm_off(d, 139));
    const char *family = pfm_text(d, len, pfm_off(d, 105));
    if (psname == nullptr || family == nullptr)
        return pfm_corrupt(pdc, filename);
    int first = (int) pfm_u8(d, 95), last = (int) pfm_u8(d, 96);
    // an empty code range would count glyphs backwards
    if (first > last)
        return pfm_corrupt(pdc, filename);
    unsigned pitch = pfm_u8(d, 90);
    size_t extent = pfm_off(d, 123);
    size_t kern = pfm_off(d, 131);
    size_t ncodes = (size_t) (last - first + 1);
    // Either the pitch bit or a table offset asks for widths per code, and the bit without a table
    // is an error. Each code takes two bytes, so codes 32 to 126 need 190. Testing extent > len
    // first keeps the unsigned subtraction from wrapping.
    bool perchar = (pitch & 1) != 0 || extent != 0;
    if (perchar && (extent == 0 || extent > len || len - extent < 2 * ncodes))
        return pfm_corrupt(pdc, filename);
    size_t npairs = 0;
    // If kerning is not wanted the table is not looked at, so a damaged one does not reject the
    // file.
    if (readkerning && kern != 0)
    {
        if (kern > len || len - kern < 2)
            return pfm_corrupt(pdc, filename);
        npairs = pfm_u16(d, kern);
        // Four bytes per pair follow the two-byte count: if 42 bytes remain from kern on, 40 are
        // left for pairs and at most 10 fit.
        if ((len - kern - 2) / 4 < npairs)
            return pfm_corrupt(pdc, filename);
    }

    font->m.type = fnt_Type1;
    // The copy is made before the old name is freed, so if copying raises, font->name still points
    // to valid memory. The other two names follow the same order.
    char *copy = fnt_strdup_name(pdc, psname);
    pdc_free(pdc, font->name);
    font->name = copy;
    copy = fnt_strdup_name(pdc, family);
    pdc_free(pdc, font->familyname);
    font->familyname = copy;
    copy = fnt_strdup_name(pdc, psname);
    pdc_free(pdc, font->m.name);
    font->m.name = copy;
    pdc_logg_cond(pdc, 1, trc_font, "\tPostScript font name: \"%s\"\n\tFont family name: \"%s\"\n",
                  font->m.name, font->familyname);

    int charset = (int) pfm_u8(d, 85);
    // The high four bits select the family. 0x50 replaces the character set by 2, which leads to
    // the builtin encoding whatever the byte at 85 says.
    switch (pitch & 0xF0)
    {
    case 0x10: font->m.flags |= FNT_SERIF; break;
    case 0x40: font->m.flags |= FNT_SCRIPT; break;
    case 0x50: charset = 2; break;
    default: break;
    }
    // Has to run before the widths and kerning pairs are read: it allocates the glyph arrays and
    // fills code2gid, which both rely on.
    fnt_set_pfm_encoding(font, charset, first, last);
    *firstchar = first;
    *lastchar = last;

    unsigned maxwidth = pfm_u16(d, 93);
    if (perchar)
    {
        // -1 means "no differing width seen yet". The loop sets 0 at the first difference, and a
        // -1 that survives becomes 1. Widths 600, 600, 600 end as fixed pitch with defWidth 600;
        // 278, 355 end as 0 and keep 250.
        font->m.isFixedPitch = -1;
        font->m.defWidth = 250;
    }
    else
    {
        font->m.isFixedPitch = 1;
        font->m.defWidth = (int) maxwidth;
    }
    int reference = -1;
    for (int c = first == 0 ? 1 : first; c <= last; ++c)
    {
        pdc_ushort g = font->code2gid[c];
        if (g == 0)
            continue;
        if (!perchar)
        {
            font->gid2width[g] = (pdc_ushort) font->m.defWidth;
            continue;
        }
        // The table begins with the width of `first` even if that is code 0, which the loop skips;
        // code 1 then reads the second entry.
        int w = (int) pfm_u16(d, extent + 2 * (size_t) (c - first));
        font->gid2width[g] = (pdc_ushort) w;
        // the reference is the first code that has a glyph
        if (reference < 0)
            reference = w;
        else if (w != reference && font->m.isFixedPitch == -1)
            font->m.isFixedPitch = 0;
    }
    if (font->m.isFixedPitch == -1)
    {
        font->m.isFixedPitch = 1;
        // The reference is still -1 when no code has a glyph; the 250 set above then remains.
        if (reference >= 0)
            font->m.defWidth = reference;
    }
    // .notdef belongs to no code in the loop, so it takes the default width.
    font->gid2width[0] = (pdc_ushort) font->m.defWidth;

    font->weight = fnt_check_weight((int) pfm_u16(d, 83));
    // The angle is stored in tenths of a degree, -120 for -12.0, and counts only if the italic
    // byte at 80 is set.
    font->m.italicAngle = pfm_u8(d, 80) != 0 ? pfm_s16(d, 169) / 10.0 : 0.0;
    font->m.capHeight = pfm_s16(d, 161);
    font->m.xHeight = pfm_s16(d, 163);
    // The sign is reversed: 217 in the file becomes -217 in the record. The underline position is
    // treated the same way.
    font->m.descender = -pfm_s16(d, 167);
    font->m.ascender = (int) pfm_u16(d, 74);
    font->m.underlinePosition = -pfm_s16(d, 179);
    font->m.underlineThickness = pfm_s16(d, 181);
    font->m.urx = maxwidth;

    if (npairs > 0)
    {
        // The count in the file is an upper bound, because pairs with a zero value or a code
        // without a glyph are skipped below.
        font->capkernpairs = (int) npairs;
        font->numkernpairs = 0;
        if (font->kernpairs == nullptr)
            fnt_alloc_arrays(font, FNT_KERNPAIRS);
        for (size_t i = 0; i < npairs; ++i)
        {
            // Each pair is two code bytes and a signed 16-bit value, so the pair with index 3
            // starts at kern + 14.
            size_t at = kern + 2 + 4 * i;
            pdc_ushort g1 = font->code2gid[d[at]];
            pdc_ushort g2 = font->code2gid[d[at + 1]];
            int value = pfm_s16(d, at + 2);
            if (g1 != 0 && g2 != 0 && value != 0)
                fnt_add_kernpair(font, g1, g2, value, 0);
        }
    }
    return 1;
}

// Closes fp on success, on a corrupt file and after an exception alike, so the caller must not use
// it afterwards. An exception is caught only to close the file and is then passed on.
int fnt_parse_pfm(fnt_font *font, pdc_file *fp, const char *filename, pdc_bool readkerning,
                  int *firstchar, int *lastchar)
{
    pdc_core *pdc = font->pdc;
    pdc_file *volatile vfp = fp;
    volatile int result = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        size_t len = 0;
        // An empty file and a read that yields no data both end as a corrupt file. The data is
        // used only inside this block, before the file is closed.
        const pdc_byte *data = pdc_file_size(fp) > 0 ? pdc_freadall(fp, &len) : nullptr;
        result = data == nullptr ? pfm_corrupt(pdc, filename)
                                 : pfm_read(font, data, len, filename, readkerning, firstchar, lastchar);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_fclose(vfp);
        pdc_rethrow(pdc);
        return 0;
    }
    pdc_fclose(vfp);
    return result;
}
