// The font objects written at the end of a document: the font dictionary with its widths,
// the encoding dictionary, the ToUnicode CMap and the font descriptor; the /Font entries of
// resource dictionaries.
#include "font/pdf_font.h"
#include "font/pdf_font_priv.h"
#include "font/pdf_subset.h"

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "document/pdf_document.h"
#include "fontfile/fnt_cmap.h"
#include "fontfile/fnt_corefont.h"
#include "options/pdc_encoding.h"
#include "options/pdc_glyphname.h"
#include "options/pdc_unicode.h"
#include "output/pdc_output.h"
#include "tagged/pdf_tagged.h"

// Writes each used font as a group of PDF objects. pdf_write_doc_fonts walks the slots and hands
// fonts to pdf_put_font, which prepares a subset if needed and then takes the Type 3, the CID or
// the simple font path. On the Type 3 and simple paths make_outcode_table must run first, since
// widths, encodings and the ToUnicode CMap read its code table and code range. Objects can't nest,
// so ids are reserved while a dictionary is open and the objects behind them follow once it is
// closed. Pages refer to fonts by an object number that is given out before the font itself is
// written.
static constexpr pdc_keyword_entry pdf_fonttype_pdfkeylist[] = {
    {"Type1", 1}, {"MMType1", 2}, {"TrueType", 3}, {"Type0", 4}, {"Type1", 5}, {"Type0", 6},
    {"Type3", 10}, {nullptr, 0}};

// PDF/A and PDF/UA levels whose fonts must carry a ToUnicode CMap: 1a, 2a, 2u, 3a, 3u.
bool pdf_tounicode_required(PDF *p)
{
    // p->pdfa holds a code for the level, not the part of the standard: 1 is 1a, and 2, which is
    // 1b, is left out because that level doesn't ask for the CMap.
    return p->pdfa == 1 || p->pdfa == 3 || p->pdfa == 5 || p->pdfa == 6 || p->pdfa == 8 ||
           p->pdfua == 1;
}

// Fills the output code-to-glyph table and the used code range.
static void make_outcode_table(PDF *p, pdf_font *font, int subset)
{
    // The table is indexed by the code written to the PDF, which differs from the input code when
    // the font has a codemap. If two input codes share an output code, the higher input code wins.
    fnt_font *ft = &font->ft;
    if (font->outcode2gid == nullptr)
    {
        font->outcode2gid = static_cast<pdc_ushort *>(
            pdc_calloc(p->pdc, 256 * sizeof(pdc_ushort), "pdf_put_font"));
        font->owned |= PDF_OWN_OUTCODE2GID;
    }
    else
        memset(font->outcode2gid, 0, 256 * sizeof(pdc_ushort));
    // The range starts inverted. If no code counts, mincode stays 255 and maxcode 0, which
    // put_widths and put_tounicode take as empty.
    font->mincode = 255;
    font->maxcode = 0;
    for (int code = 0; code < 256; ++code)
    {
        int out = code;
        if (font->codemap != nullptr)
        {
            // a code without WinAnsi code has no glyph in the written font
            if (code != 0 && font->codemap[code] == 0)
                continue;
            out = font->codemap[code];
        }
        pdc_ushort gid = ft->code2gid != nullptr ? ft->code2gid[code] : 0;
        // Glyph ids beyond the font become glyph 0, so later lookups by a table entry stay inside
        // the glyph arrays.
        if (gid >= ft->numglyphs)
            gid = 0;
        font->outcode2gid[out] = gid;
        // a subset keeps only the used glyphs, so only their codes count
        bool used = !subset || font->usedglyphs == nullptr ||
                    (font->usedglyphs[gid / 8] & (1u << (gid % 8)));
        // usedglyphs has one bit per glyph: glyph 19 is bit 3 of byte 2. Glyph 0 never widens the
        // range.
        if (gid != 0 && used)
        {
            if (out < font->mincode)
                font->mincode = out;
            if (out > font->maxcode)
                font->maxcode = out;
        }
    }
    pdc_logg_cond(p->pdc, 3, trc_font, "\t\t\tmincode=%d, maxcode=%d\n", font->mincode,
                  font->maxcode);
}

// The width of an output code.
static int code_width(const pdf_font *font, int code)
{
    // A monospace setting overrides the font's own widths, with its low 16 bits as the width.
    // Needs the table from make_outcode_table.
    pdc_ushort gid = font->outcode2gid[code];
    return font->opt.monospace ? (font->opt.monospace & 0xFFFF)
           : font->ft.gid2width != nullptr ? font->ft.gid2width[gid]
                                           : 0;
}

// /FirstChar, /LastChar and /Widths; returns the MissingWidth of the descriptor.
static int put_widths(PDF *p, pdf_font *font)
{
    // The result must reach the font descriptor, since codes trimmed from the array get their
    // width from /MissingWidth there.
    pdc_output *out = p->out;
    fnt_font *ft = &font->ft;
    // Writes no width entries at all; the 0 makes the descriptor leave out /MissingWidth too.
    if (ft->isstdfont && font->opt.dropcorewidths)
        return 0;
    // fonts that are not embedded list every code; embedded ones the used range
    int first = 0, last = 255, missing = 0;
    if (font->opt.embedding && ft->m.type != fnt_Type3 && !(font->usage & PDF_FONT_FIELD))
    {
        // The width of glyph 0 is taken directly below, as code 0 may select another glyph. A
        // monospace font keeps the monospace width instead.
        missing = code_width(font, 0);
        if (!font->opt.monospace && ft->gid2width != nullptr)
            missing = ft->gid2width[0];
        first = font->mincode;
        last = font->maxcode;
        // Codes at both ends whose width equals MissingWidth are dropped, but one code is kept. In
        // a monospace font with codes 32 to 126 all widths match, so first climbs to 126 and a
        // single entry is written.
        while (first < last && code_width(font, first) == missing)
            ++first;
        while (last > 0 && last != first && code_width(font, last) == missing)
            --last;
        // Catches the empty range 255 to 0, which the loops above leave alone: the array then
        // holds the width of code 0.
        if (first > last)
            first = last = 0;
    }
    pdc_logg_cond(p->pdc, 3, trc_font, "\t\t\tFirstChar=%d, LastChar=%d, MissingWidth=%d\n", first,
                  last, missing);
    pdc_printf(out, "/FirstChar %d/LastChar %d/Widths[\n", first, last);
    for (int code = first; code <= last; ++code)
    {
        // Sixteen widths a line, broken at multiples of 16; nothing is written before the first.
        if (code != first)
            pdc_putc(out, code % 16 == 0 ? '\n' : ' ');
        pdc_printf(out, "%d", code_width(font, code));
    }
    pdc_puts(out, "]\n");
    return missing;
}

// Tries the sources in order of reliability: the text recorded for the glyph, its code point, a
// private-use value if wanted, its glyph name, and last U+FFFD. The result counts UTF-16 units,
// not characters; callers here supply room for 8.
int pdf_get_gid_unicode_sequence(PDF *p, pdf_font *font, pdc_ushort gid, pdc_ushort *buf)
{
    fnt_font *ft = &font->ft;
    int u = ft->gid2unicode != nullptr && gid < ft->numglyphs ? ft->gid2unicode[gid] : 0;
    if (ft->isstdfont && ft->m.type == fnt_Type1 && u > 0xFFFF &&
        strstr(ft->name, "Courier") != nullptr)
        u &= 0xFFFF;
    // Tested after the masking above, which can bring a Courier value down to 16 bits: 0x100A0
    // becomes 0x00A0.
    bool pua = u > 0 && fnt_is_pua(u);
    // a substituted, shaped or sequence glyph carries the text it was made from
    int n = fnt_get_glyph_unicodes(&pdf_get_masterfont(p, font)->ft, gid, buf);
    if (n > 0)
        return n;
    if (u > 0 && u <= 0x10FFFF && !pua)
    {
        // Code points above U+FFFF need two units: U+1F600 becomes D83D DE00.
        pdc_utf16 units[2];
        int n = pdc_char32_to_char16(p->pdc, u, units, pdc_false);
        for (int i = 0; i < n && i < 2; ++i)
            buf[i] = units[i];
        return n > 0 ? n : 0;
    }
    if (pua && font->opt.preservepua && u <= 0xFFFF)
    {
        // Private-use values are passed on only with preservepua and only if they fit one unit;
        // the others go on to the glyph name.
        buf[0] = static_cast<pdc_ushort>(u);
        return 1;
    }
    const char *name = ft->glyphnames != nullptr && gid < ft->numglyphs ? ft->glyphnames[gid] : nullptr;
    if (name != nullptr)
    {
        pdc_ushort uvs[16];
        int n = pdc_glyphname2unicodes(p->pdc, name, uvs);
        if (n > 0)
        {
            // The name may yield up to 16 units, but callers have room for 8, so longer sequences
            // are cut.
            if (n > 8)
                n = 8;
            // Private-use units from a name become U+FFFD one by one, so the length of the
            // sequence does not change.
            for (int i = 0; i < n; ++i)
                buf[i] = fnt_is_pua(uvs[i]) ? 0xFFFD : uvs[i];
            return n;
        }
    }
    buf[0] = 0xFFFD;
    return 1;
}

// Opens the stream and writes the CMap up to its code space. The caller adds the mappings and must
// then call pdf_end_tounicode; no other object may be begun in between.
void pdf_begin_tounicode(PDF *p, int id, const char *codespace)
{
    pdc_output *out = p->out;
    pdc_begin_stream_dict(out, id, 0, PDC_STREAM_COMPRESS | PDC_STREAM_ENCRYPT);
    pdc_begin_stream_data(out);
    pdc_puts(out, "/CIDInit/ProcSet findresource begin\n12 dict begin begincmap\n"
                  "/CMapName/Adobe-Identity-UCS def\n/CIDSystemInfo<</Registry");
    pdf_put_hypertext(p, "Adobe");
    pdc_puts(out, "/Ordering");
    pdf_put_hypertext(p, "UCS");
    pdc_puts(out, "/Supplement 0>>def\n/CMapType 2 def\n");
    pdc_printf(out, "1 begincodespacerange\n%sendcodespacerange\n", codespace);
}

void pdf_end_tounicode(PDF *p)
{
    // The two closing "end" operators match the two "begin" operators of the header, for the
    // procedure set and for the 12-entry dictionary.
    pdc_puts(p->out, "endcmap\nCMapName currentdict /CMap defineresource pop end end\n");
    pdc_end_stream_object(p->out, nullptr);
}

// The Unicode sequence of a code of a one-byte font into `units` (at most 8); 0 for none.
static int code_unicodes(PDF *p, pdf_font *font, int code, pdc_ushort *units)
{
    // Glyph 0 means that the code has no character, so it gets no Unicode value.
    pdc_ushort gid = font->outcode2gid[code];
    return gid != 0 ? pdf_get_gid_unicode_sequence(p, font, gid, units) : 0;
}

// Writes single mappings for a subset, or one range with an array of targets for a full font. The
// code table must be filled before.
static void put_tounicode(PDF *p, pdf_font *font, int id, int subset)
{
    pdc_output *out = p->out;
    pdf_begin_tounicode(p, id, "<00><FF>");
    pdc_ushort units[8];
    if (subset && font->usedglyphs != nullptr)
    {
        // a subset maps the codes of its used glyphs only; a code without characters has
        // no entry
        int count = 0;
        // The number of entries has to stand before beginbfchar, so the codes are counted first.
        // Both loops must apply the same tests, or the count would be wrong. Code 0 is not mapped.
        for (int code = 1; code < 256; ++code)
            if (pdf_subset_has_glyph(font, font->outcode2gid[code]) &&
                code_unicodes(p, font, code, units) > 0)
                ++count;
        if (count > 0)
        {
            pdc_printf(out, "%d beginbfchar\n", count);
            for (int code = 1; code < 256; ++code)
            {
                if (!pdf_subset_has_glyph(font, font->outcode2gid[code]))
                    continue;
                int n = code_unicodes(p, font, code, units);
                if (n == 0)
                    continue;
                // Code 0x41 for the letter A gives <41><0041>; a ligature standing for "fi" gives
                // 00660069 as its target.
                pdc_printf(out, "<%02X><", code);
                for (int i = 0; i < n; ++i)
                    pdc_printf(out, "%04X", units[i]);
                pdc_puts(out, ">\n");
            }
            pdc_puts(out, "endbfchar\n");
        }
        pdf_end_tounicode(p);
        return;
    }
    // an empty range writes no bfrange at all
    if (font->mincode <= font->maxcode)
    {
        // The array holds one target per code, in order. With mincode 0x20 and maxcode 0x22 it
        // must have three entries.
        pdc_printf(out, "1 beginbfrange\n<%02X><%02X>[", font->mincode, font->maxcode);
        for (int code = font->mincode; code <= font->maxcode; ++code)
        {
            if (code % 8 == 0)
                pdc_putc(out, '\n');
            // The brackets are written even for a code without characters; an entry left out would
            // shift the targets of all codes after it.
            pdc_putc(out, '<');
            int n = code_unicodes(p, font, code, units);
            for (int i = 0; i < n; ++i)
                pdc_printf(out, "%04X", units[i]);
            pdc_putc(out, '>');
        }
        pdc_puts(out, "]endbfrange\n");
    }
    pdf_end_tounicode(p);
}

// One name of a /Differences array, after its code when it does not follow the last one;
// eight names a line.
static void put_difference(PDF *p, int code, const char *name, int *prev, int *count)
{
    // prev and count carry the state of the array from call to call, so codes must come in
    // ascending order.
    pdc_output *out = p->out;
    // A number starts a run and the names after it take the following codes. Codes 65, 66 and 70
    // give "65 /A/B" and, on a new line, "70 /F".
    if (code > *prev + 1)
    {
        pdc_printf(out, "\n%d ", code);
        *count = 0;
    }
    else if (*count != 0 && *count % 8 == 0)
        pdc_putc(out, '\n');
    pdf_put_pdfname(p, name);
    ++*count;
    *prev = code;
}

// An /Encoding object that lists the codes from `first` to `last` whose name is neither
// missing, .notdef nor the name of `base` for the code.
static void put_encoding_object(PDF *p, int id, const char *head, const char *const *names,
                                int first, int last, const pdc_encoding_vector *base)
{
    pdc_output *out = p->out;
    pdc_begin_obj(out, id);
    pdc_puts(out, head);
    // Two below the first code, so that even a name for that code is seen as a gap and gets its
    // number.
    int prev = first - 2, count = 0;
    for (int code = first; code <= last; ++code)
    {
        const char *name = names[code];
        if (name == nullptr || strcmp(name, ".notdef") == 0)
            continue;
        // A name equal to the one in the base is left out, because the reader takes it from there.
        // A code that the base doesn't define is always listed.
        const char *basename = base->chars[code];
        if (basename != nullptr && strcmp(basename, name) == 0)
            continue;
        put_difference(p, code, name, &prev, &count);
    }
    pdc_puts(out, "]>>\n");
    pdc_end_obj(out);
}

// A null font asks for the shared PDFDocEncoding dictionary. Any other font whose output encoding
// is not PDFDocEncoding needs its code table and maxcode set before.
void pdf_put_encoding(PDF *p, pdf_font *font, int id)
{
    pdc_core *pdc = p->pdc;
    // one dictionary for every PDFDocEncoding font, whatever glyphs each of them has: its
    // names against StandardEncoding, the base a reader assumes without /BaseEncoding
    if (font == nullptr || font->ft.outenc == pdc_pdfdoc)
    {
        // The glyph names of both encodings are set up before their vectors are compared.
        pdc_set_encoding_glyphnames(pdc, pdc_pdfdoc);
        pdc_set_encoding_glyphnames(pdc, pdc_stdenc);
        put_encoding_object(p, id, "<</Type/Encoding/Differences[",
                            pdc_get_encoding_vector(pdc, pdc_pdfdoc)->chars, 0, 255,
                            pdc_get_encoding_vector(pdc, pdc_stdenc));
        // Recording id and flag makes later fonts refer to this dictionary instead of writing
        // their own.
        p->encoding_id = id;
        pdf_font_state_of(p)->encoding_written = 1;
        return;
    }
    pdc_set_encoding_glyphnames(pdc, pdc_winansi);
    fnt_font *ft = &font->ft;
    // Starts with null names, so codes without a glyph are skipped by put_encoding_object and keep
    // their WinAnsi meaning.
    const char *names[256] = {};
    for (int code = 1; code <= font->maxcode; ++code)
    {
        pdc_ushort gid = font->outcode2gid[code];
        names[code] = gid != 0 && ft->glyphnames != nullptr ? ft->glyphnames[gid] : nullptr;
    }
    put_encoding_object(p, id, "<</Type/Encoding/BaseEncoding/WinAnsiEncoding/Differences[", names,
                        1, font->maxcode, pdc_get_encoding_vector(pdc, pdc_winansi));
}

// /CharSet of a Type 1 subset: the names of the glyphs the subset keeps, .notdef aside.
static void put_charset(PDF *p, const pdf_font *font)
{
    const fnt_font *ft = &font->ft;
    // Shared by the measuring and the copying loop: if their tests differed, the text would no
    // longer fit the computed length.
    auto kept = [&](int gid) {
        return ft->glyphnames[gid] != nullptr && (font->usedglyphs[gid / 8] & (1u << (gid % 8)));
    };
    // Each name takes its length plus a slash: "A" and "space" make "/A/space", 2 + 6 = 8 bytes.
    size_t len = 0;
    for (int gid = 1; gid < ft->numglyphs; ++gid)
        if (kept(gid))
            len += 1 + strlen(ft->glyphnames[gid]);
    // The extra byte keeps the request above zero when no glyph is kept. The text gets no
    // terminator, as its length is passed along.
    char *names = static_cast<char *>(
        pdc_malloc_tmp(p->pdc, len + 1, "pdf_put_font_descriptor", nullptr, nullptr));
    char *at = names;
    for (int gid = 1; gid < ft->numglyphs; ++gid)
        if (kept(gid))
        {
            size_t n = strlen(ft->glyphnames[gid]);
            *at++ = '/';
            memcpy(at, ft->glyphnames[gid], n);
            at += n;
        }
    pdc_puts(p->out, "/CharSet");
    pdc_put_pdfstring(p->out, names, len);
    pdc_free_tmp(p->pdc, names);
}

// An id of -1 for cidset or fontfile leaves that reference out, and so does a missing width of 0.
// The ids must be reserved by the caller, who writes the objects behind them.
void pdf_put_font_descriptor(PDF *p, pdf_font *font, int missingwidth, int id, int cidset,
                             int fontfile, int charset)
{
    pdc_output *out = p->out;
    const fnt_font_metric *m = &font->ft.m;
    pdc_begin_obj(out, id);
    pdc_printf(out, "<</Type/FontDescriptor/Flags %d", m->flags);
    pdc_printf(out, "/Ascent %d/CapHeight %d/Descent %d", m->ascender, m->capHeight, m->descender);
    pdc_printf(out, "/FontBBox[%d %d %d %d]", static_cast<int>(m->llx), static_cast<int>(m->lly),
               static_cast<int>(m->urx), static_cast<int>(m->ury));
    pdc_puts(out, "/FontName");
    pdf_put_pdfname(p, font->ft.name);
    // a real number: Times-Italic leans by -16.333 degrees
    pdc_printf(out, "/ItalicAngle %f", m->italicAngle);
    pdc_printf(out, "/StemV %d", m->StdVW);
    if (m->StdHW > 0)
        pdc_printf(out, "/StemH %d", m->StdHW);
    if (m->xHeight > 0)
        pdc_printf(out, "/XHeight %d", m->xHeight);
    if (missingwidth != 0)
        pdc_printf(out, "/MissingWidth %d", missingwidth & 0xFFFF);
    if (cidset != -1)
        pdc_objref(out, "/CIDSet", cidset);
    // PDF/A-1 (1a, 1b) asks every Type 1 subset to name its glyphs
    if (charset && (p->pdfa == 1 || p->pdfa == 2) && fontfile != -1 &&
        font->usedglyphs != nullptr && font->ft.glyphnames != nullptr)
        put_charset(p, font);
    if (fontfile != -1)
    {
        int type = font->ft.m.type;
        // The key depends on the program's format: Type 1, TrueType or, for the remaining types,
        // CFF. An embedded OpenType file goes under /FontFile3 whatever its outlines are.
        const char *key = type == fnt_Type1 || type == fnt_MMType1               ? "/FontFile"
                          : type == fnt_TrueType || type == fnt_CIDFontType2 ? "/FontFile2"
                                                                             : "/FontFile3";
        if (font->opt.embedopentype)
            key = "/FontFile3";
        pdc_objref(out, key, fontfile);
    }
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
}

// The Type0 dictionary of a standard CJK font, its CIDFont dictionary with the built-in
// widths, and the descriptor.
static void put_cjk_font(PDF *p, pdf_font *font)
{
    // The font's own object is already open when this starts and is closed here, before the
    // CIDFont and the descriptor are begun.
    pdc_output *out = p->out;
    fnt_font *ft = &font->ft;
    pdc_puts(out, "<</Type/Font/Subtype/Type0/BaseFont");
    pdf_put_pdfname(p, pdc_errprintf(p->pdc, "%s-%s", ft->name, ft->cmapname));
    pdc_puts(out, "/Encoding");
    pdf_put_pdfname(p, ft->cmapname);
    int cidfont = pdc_alloc_id(out);
    pdc_printf(out, "/DescendantFonts[ %d 0 R]>>\n", cidfont);
    pdc_end_obj(out);

    int descriptor = pdc_alloc_id(out);
    pdc_begin_obj(out, cidfont);
    pdc_puts(out, "<</Type/Font/Subtype/CIDFontType0/BaseFont");
    // The style is added to the name, as in "Name,Bold", only if neither of the bits for simulated
    // bold and italic is set.
    const char *style = font->opt.fontstyle != 0 && !(font->propflags & 0x300)
                            ? pdc_get_keyword(font->opt.fontstyle, pdf_fontstyle_pdfkeylist)
                            : nullptr;
    pdf_put_pdfname(p, style != nullptr ? pdc_errprintf(p->pdc, "%s,%s", ft->name, style) : ft->name);
    pdc_puts(out, "/CIDSystemInfo<</Registry");
    pdf_put_hypertext(p, "Adobe");
    pdc_puts(out, "/Ordering");
    pdf_put_hypertext(p, fnt_get_charcoll_name(ft->m.charcoll));
    // A negative supplement means that none is known and is written as 0.
    pdc_printf(out, "/Supplement %d>>", font->supplement < 0 ? 0 : font->supplement);
    pdc_objref(out, "/FontDescriptor", descriptor);
    const char *const *pieces = fnt_get_cid_widths(ft);
    if (pieces != nullptr)
    {
        pdc_puts(out, "\n/W[");
        // the pieces break inside the array: each ends a number
        for (int i = 0; i < 4; ++i)
            if (pieces[i] != nullptr)
            {
                if (i > 0)
                    pdc_puts(out, "\n");
                pdc_puts(out, pieces[i]);
            }
        pdc_puts(out, "]");
    }
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
    pdf_put_font_descriptor(p, font, 0, descriptor);
}

// The /Differences of a Type 3 font: the glyph names of every code from 0 to the highest, no
// base; a code without a glyph of its own names .notdef.
static void put_t3encoding(PDF *p, pdf_font *font, int id)
{
    pdc_output *out = p->out;
    fnt_font *ft = &font->ft;
    pdc_begin_obj(out, id);
    pdc_puts(out, "<</Type/Encoding/Differences[");
    // Makes the first name start with its code 0. As every code up to maxcode is named, there are
    // no gaps and no further numbers.
    int prev = -2, count = 0;
    for (int code = 0; code <= font->maxcode; ++code)
    {
        // A code without a glyph selects glyph 0, whose name is then used; .notdef stands in only
        // when the name pointer is null.
        const char *name = ft->glyphnames[font->outcode2gid[code]];
        put_difference(p, code, name != nullptr ? name : ".notdef", &prev, &count);
    }
    pdc_puts(out, "]>>\n");
    pdc_end_obj(out);
}

// The descriptor of a Type 3 font: no box and no stems, but its family, stretch and weight.
static void put_t3font_descriptor(PDF *p, pdf_font *font, int id)
{
    pdc_output *out = p->out;
    const fnt_font *ft = &font->ft;
    const fnt_font_metric *m = &ft->m;
    // Metrics that were not set hold FNT_MISSING_WIDTH, which must not reach the file as a number;
    // they count as 0.
    auto known = [](int v) { return v == FNT_MISSING_WIDTH ? 0 : v; };
    pdc_begin_obj(out, id);
    pdc_printf(out, "<</Type/FontDescriptor/Flags %d", m->flags);
    if (ft->familyname != nullptr && *ft->familyname)
    {
        pdc_puts(out, "/FontFamily");
        pdf_put_hypertext(p, ft->familyname);
    }
    pdc_puts(out, "/FontStretch");
    pdf_put_pdfname(p, font->t3font->stretch);
    pdc_printf(out, "/FontWeight %d", font->t3font->weight);
    pdc_printf(out, "/Ascent %d/CapHeight %d/Descent %d", known(m->ascender), known(m->capHeight),
               known(m->descender));
    pdc_puts(out, "/FontName");
    pdf_put_pdfname(p, ft->name);
    pdc_printf(out, "/ItalicAngle %d", static_cast<int>(m->italicAngle));
    if (known(m->xHeight) > 0)
        pdc_printf(out, "/XHeight %d", m->xHeight);
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
}

// The dictionary of a Type 3 font (its object begun), its encoding and ToUnicode CMap.
// Widths are the glyphs' advances in glyph space. Raises 2547 for a font without outlines.
static void put_t3font(PDF *p, pdf_font *font)
{
    // pdf_put_font has already made sure that t3font and its glyph procedures exist and has begun
    // the object, which is closed here.
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    fnt_font *ft = &font->ft;
    const pdf_t3font *t3 = font->t3font;
    pdc_puts(out, "<</Type/Font/Subtype/Type3/Name");
    pdf_put_pdfname(p, ft->name);
    pdc_printf(out, "/FontBBox[%f %f %f %f]", ft->bbox[0], ft->bbox[1], ft->bbox[2], ft->bbox[3]);
    // small matrix elements such as 1/2048 need more places than other numbers
    pdc_printf(out, "/FontMatrix[%.10f %.10f %.10f %.10f %.10f %.10f]", ft->matrix[0],
               ft->matrix[1], ft->matrix[2], ft->matrix[3], ft->matrix[4], ft->matrix[5]);
    pdc_objref(out, "/CharProcs", t3->charprocs_id);
    pdc_objref(out, "/Resources", t3->res_id);
    // tagged documents describe the font, except at the levels that leave it out
    int descriptor = -1;
    if (pdf_tagged_is_active(p) && p->pdfa != 1 && p->pdfa != 3 && p->pdfa != 6 && p->pdfua != 1)
    {
        descriptor = pdc_alloc_id(out);
        pdc_objref(out, "/FontDescriptor", descriptor);
    }
    pdc_logg_cond(pdc, 2, trc_font, "\t\tWidths array\n");
    // The 0 stands for no subset, so the range takes in all encoded glyphs, used or not.
    make_outcode_table(p, font, 0);
    // glyph 0 has a code too
    if (ft->gid2code[0] > font->maxcode)
        font->maxcode = ft->gid2code[0];
    // All 256 codes are listed, so no MissingWidth is needed and the descriptor writes none.
    pdc_puts(out, "/FirstChar 0/LastChar 255/Widths[\n");
    for (int code = 0; code < 256; ++code)
    {
        if (code != 0)
            pdc_putc(out, code % 16 == 0 ? '\n' : ' ');
        pdc_ushort gid = font->outcode2gid[code];
        // The bound covers ids beyond the glyph list, which get width 0.
        pdc_printf(out, "%f", gid < t3->numglyphs ? t3->glyphs[gid].width : 0.0);
    }
    pdc_puts(out, "]\n");
    int encoding = pdc_alloc_id(out);
    pdc_objref(out, "/Encoding", encoding);
    int tounicode_id = -1;
    if (pdf_tounicode_required(p) || font->opt.unicodemap)
    {
        tounicode_id = pdc_alloc_id(out);
        pdc_objref(out, "/ToUnicode", tounicode_id);
    }
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
    pdc_logg_cond(pdc, 2, trc_font, "\t\tEncoding dictionary\n");
    put_t3encoding(p, font, encoding);
    if (p->flush >= 2)
        pdc_flush_stream(out);
    if (tounicode_id != -1)
    {
        pdc_logg_cond(pdc, 2, trc_font, "\t\tToUnicode CMap\n");
        // Written without a subset, so it uses the range form from mincode to the maxcode that
        // glyph 0 may have raised.
        put_tounicode(p, font, tounicode_id, 0);
    }
    if (descriptor != -1)
    {
        pdc_logg_cond(pdc, 2, trc_font, "\t\tFontDescriptor dictionary\n");
        put_t3font_descriptor(p, font, descriptor);
    }
}

// A font whose bytes are shared or kept gets back the name and program that subsetting
// replaced for this document.
static void restore_program(PDF *p, pdf_font *font, char *name, pdc_byte *img, int len,
                            pdc_uint32 cffoff, pdc_uint32 cfflen)
{
    // A pointer that differs from the saved one shows that subsetting put its own block there:
    // that block is freed and the original put back. Equal pointers mean nothing was replaced, and
    // freeing would destroy the original.
    fnt_font *ft = &font->ft;
    if (ft->name != name)
    {
        pdc_free(p->pdc, ft->name);
        ft->name = name;
    }
    if (ft->img != img)
    {
        pdc_free(p->pdc, ft->img);
        ft->img = img;
    }
    // Length and CFF position describe the program in img, so they have to go back together with
    // it.
    ft->filelen = len;
    font->cff_offset = cffoff;
    font->cff_length = cfflen;
}

// Checks a Type 3 font before any output, so that a failing one leaves no object half written.
// After that, each way out pops the message prefix pushed at the start.
void pdf_put_font(PDF *p, pdf_font *font)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    fnt_font *ft = &font->ft;
    int type = ft->m.type;
    pdc_push_errmsg(pdc, PDF_E_FONT_ENCODING_PREFIX, font->apiname, font->encodingname, nullptr,
                    nullptr);
    if (type == fnt_Type3)
    {
        const pdf_t3font *t3 = font->t3font;
        if (t3 == nullptr || t3->charprocs_id == -1)
        {
            pdc_error(pdc, PDF_E_FONT_OUTLINES_TYPE3_MISSING, font->apiname, nullptr, nullptr,
                      nullptr);
            return;
        }
        // text after the outline pass may have used a glyph that got no procedure
        for (int gid = 0; gid < t3->numglyphs && font->usedglyphs != nullptr; ++gid)
            if (((font->usedglyphs[gid / 8] >> (gid % 8)) & 1) && t3->glyphs[gid].charproc_id == -1)
            {
                // The message names the glyph that was used in text but has no drawing procedure.
                pdc_error(pdc, PDF_E_FONT_OUTLINES_GLYPH_NOT, t3->glyphs[gid].name, nullptr,
                          nullptr, nullptr);
                return;
            }
    }
    // subsetting replaces name and program for this document; a shared font gets them back
    bool shared = (font->usage & (PDF_FONT_KEPT | PDF_FONT_HASCOPIES | PDF_FONT_ISCOPY)) != 0;
    // Saved before pdf_prepare_ttfont, which may put a subset's name and program in their place.
    char *savedname = ft->name;
    pdc_byte *savedimg = ft->img;
    int savedlen = ft->filelen;
    pdc_uint32 savedcffoff = font->cff_offset, savedcfflen = font->cff_length;
    int subset = 0;
    if (type == fnt_TrueType || type == fnt_CIDFontType2 || type == fnt_Type1C ||
        type == fnt_CIDFontType0)
        subset = pdf_prepare_ttfont(p, font);
    // Begun after the subset is prepared, because the dictionary carries the name that the subset
    // may have changed.
    pdc_begin_obj(out, font->obj_id);
    if (type == fnt_Type3)
    {
        // Type 3 fonts go through no subsetting here, so there is nothing to restore on this path.
        put_t3font(p, font);
        pdc_pop_errmsg(pdc);
        return;
    }
    if (font->cidfont && ft->isstdfont)
        put_cjk_font(p, font);
    else if (font->cidfont)
    {
        pdc_puts(out, "<</Type/Font/Subtype/Type0/BaseFont");
        pdf_put_pdfname(p, ft->name);
        pdf_put_cidfont(p, font, subset);
    }
    if (font->cidfont)
    {
        if (p->flush >= 2)
            pdc_flush_stream(out);
        // The original returns only after the CID font is written, since that output needs the
        // subset's name and program.
        if (shared)
            restore_program(p, font, savedname, savedimg, savedlen, savedcffoff, savedcfflen);
        pdc_pop_errmsg(pdc);
        return;
    }
    pdc_printf(out, "<</Type/Font/Subtype/%s", pdc_get_keyword(type, pdf_fonttype_pdfkeylist));
    pdc_puts(out, "/BaseFont");
    pdf_put_pdfname(p, ft->name);
    int descriptor = pdc_alloc_id(out);
    pdc_objref(out, "/FontDescriptor", descriptor);
    pdc_logg_cond(pdc, 2, trc_font, "\t\tWidths array\n");
    // Must precede put_widths, the encoding and the CMap, which all read the table filled here.
    make_outcode_table(p, font, subset);
    int missingwidth = put_widths(p, font);

    // Stays -1 when there is no encoding object to write: for a built-in encoding, for a
    // predefined one given by name, and for a shared dictionary that has already been written.
    int encoding = -1;
    if (ft->outenc == pdc_builtin)
        ;
    else if (ft->outenc < 0)
    {
        encoding = pdc_alloc_id(out);
        pdc_objref(out, "/Encoding", encoding);
    }
    else if (ft->outenc == pdc_pdfdoc)
    {
        // The first PDFDocEncoding font reserves the shared id unless it exists already. The
        // dictionary follows as soon as this font's object is closed, and later fonts only refer
        // to it.
        if (p->encoding_id == -1)
            p->encoding_id = pdc_alloc_id(out);
        pdc_objref(out, "/Encoding", p->encoding_id);
        if (!pdf_font_state_of(p)->encoding_written)
            encoding = p->encoding_id;
    }
    else
        pdc_printf(out, "/Encoding/%s", pdc_get_pdfencoding_name(ft->outenc));

    // Being wanted is only the first condition. The second keeps the CMap for built-in encodings,
    // except for a font named Symbol, and for custom encodings that are not a base encoding;
    // predefined encodings go without.
    bool tounicode = pdf_tounicode_required(p) || font->opt.unicodemap;
    if (tounicode)
    {
        if (ft->outenc == pdc_builtin)
            tounicode = strcmp(ft->name, "Symbol") != 0;
        else if (ft->outenc == pdc_custom)
            tounicode = !font->outenc_isbase;
        else
            tounicode = false;
    }
    int tounicode_id = -1;
    if (tounicode)
    {
        tounicode_id = pdc_alloc_id(out);
        pdc_objref(out, "/ToUnicode", tounicode_id);
    }
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
    // From here on the font dictionary is closed, so the objects it refers to can be written one
    // after another.
    if (encoding != -1)
    {
        pdc_logg_cond(pdc, 2, trc_font, "\t\tEncoding dictionary\n");
        pdf_put_encoding(p, font, encoding);
    }
    if (p->flush >= 2)
        pdc_flush_stream(out);
    if (tounicode_id != -1)
    {
        pdc_logg_cond(pdc, 2, trc_font, "\t\tToUnicode CMap\n");
        put_tounicode(p, font, tounicode_id, subset);
    }
    // an embedded Type 1 program or the font file of a TrueType or OpenType font
    int fontfile = -1;
    bool type1program = pdf_is_embedded_type1(font);
    // Apart from Type 1 programs, a font file needs the embedding option and a loaded program.
    // With optimizeinvisible, a font never used visibly is written without its file.
    if (type1program ||
        (font->opt.embedding && type != fnt_Type1 && type != fnt_MMType1 && ft->img != nullptr &&
         !(font->opt.optimizeinvisible && !(font->usage & PDF_FONT_VISIBLE))))
        fontfile = pdc_alloc_id(out);
    pdc_logg_cond(pdc, 2, trc_font, "\t\tFontDescriptor dictionary\n");
    // Glyph names are asked for only with a CFF subset; a fontfile of -1 makes the descriptor
    // leave out the program.
    pdf_put_font_descriptor(p, font, missingwidth, descriptor, -1, fontfile,
                            subset && type == fnt_Type1C);
    if (fontfile != -1 && type1program)
        pdf_put_type1_program(p, font, fontfile);
    else if (fontfile != -1)
        pdf_put_fontfile(p, font, fontfile);
    if (p->flush >= 2)
        pdc_flush_stream(out);
    // Comes after the font file, which is written from the replaced program.
    if (shared)
        restore_program(p, font, savedname, savedimg, savedlen, savedcffoff, savedcfflen);
    pdc_pop_errmsg(pdc);
}

void pdf_write_pending_encoding(PDF *p)
{
    // Covers an id that was reserved without any PDFDocEncoding font being written; pdf_put_font
    // writes the dictionary itself otherwise. The flag prevents a second copy.
    if (p->encoding_id != -1 && !pdf_font_state_of(p)->encoding_written)
    {
        pdc_logg_cond(p->pdc, 2, trc_font, "\tPDFDocEncoding dictionary\n");
        pdf_put_encoding(p, nullptr, p->encoding_id);
    }
}

// Handles each slot once and settles its object number: the object is written or the number is
// given back.
void pdf_write_doc_fonts(PDF *p)
{
    for (int slot = 0; slot < p->fonts_number; ++slot)
    {
        pdf_font *font = pdf_get_font(p, slot);
        if (!(font->usage & PDF_FONT_INUSE) || (font->usage & PDF_FONT_ZOMBIE))
            continue;
        pdc_logg_cond(p->pdc, 1, trc_font,
                      "\tProcessing font %d: \"%s\": input encoding \"%s\", output encoding "
                      "\"%s\", PDF object id %d",
                      slot, font->ft.name, pdf_get_encoding_name(p, font->ft.enc, font),
                      pdf_get_encoding_name(p, font->ft.outenc, font), font->obj_id);
        // No number was handed out, so nothing in the document can refer to this font and it is
        // skipped.
        if (font->obj_id == -1)
        {
            pdc_logg_cond(p->pdc, 1, trc_font, "\n");
            continue;
        }
        if (font->usage & PDF_FONT_USED)
        {
            pdc_logg_cond(p->pdc, 1, trc_font, "\n");
            pdf_put_font(p, font);
        }
        else
        {
            // reserved at load time, never used: the number becomes a free entry
            pdc_logg_cond(p->pdc, 1, trc_font, " (not applied in current document)\n");
            pdc_free_objid(p->out, font->obj_id);
        }
        // A font that stays loaded must not carry this number on; at -1, pdf_write_page_fonts can
        // give it a new one when a page uses it again.
        font->obj_id = -1;
    }
}

// Adds the fonts used on the current page to its resource dictionary, or nothing if there are
// none. Only references are written; the fonts follow in pdf_write_doc_fonts.
void pdf_write_page_fonts(PDF *p)
{
    pdf_ppt *ppt = pdf_current_ppt(p);
    if (ppt == nullptr || ppt->used[pdf_res_font] == nullptr)
        return;
    pdc_output *out = p->out;
    pdc_puts(out, "/Font<<");
    for (int slot = 0; slot < p->fonts_number; ++slot)
    {
        if (!pdf_is_resource_used(ppt, pdf_res_font, slot))
            continue;
        pdf_font *font = pdf_get_font(p, slot);
        // fonts loaded in an object or for the library's own use get their number when a
        // page first uses them
        if ((font->usage & (PDF_FONT_KEPT | PDF_FONT_INTERNAL)) &&
            !(font->usage & PDF_FONT_ZOMBIE) && font->obj_id == -1)
        {
            font->obj_id = pdc_alloc_id(out);
            pdc_logg_cond(p->pdc, 1, trc_font, "\tFont %d: ID=%d\n", slot, font->obj_id);
        }
        // The resource name is built from the slot, not the object number: slot 3 with object 12
        // gives "/F3 12 0 R".
        pdc_put_decimal(out, "/F", slot, "");
        pdc_put_decimal(out, " ", font->obj_id, " 0 R");
    }
    pdc_puts(out, ">>");
}
