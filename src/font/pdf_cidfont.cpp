// CID fonts from font files: the CMap given as encoding, the Type0 dictionary's descendant
// CIDFont with its /DW, /W and /W2 widths, the CIDSet and CIDToGIDMap streams, the ToUnicode
// CMap of glyph-id codes, and the embedded TrueType and CFF font programs.
#include "font/pdf_font.h"

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "fontfile/fnt_cmap.h"
#include "options/pdc_encoding.h"
#include "output/pdc_output.h"
#include "metadata/pdf_metadata.h"

// A CMap newer than the document: 0 with 2104 recorded, else 1.
int pdf_check_cmap_version(PDF *p, const fnt_cmap_info *info)
{
    // Equality passes, so a CMap introduced in exactly the document's PDF version is accepted.
    if (info->compatibility <= p->compatibility)
        return 1;
    pdc_set_errmsg(p->pdc, PDF_E_DOC_NOT_SUPPORTED_PDF, info->name,
                   pdc_get_pdfversion(p->compatibility), nullptr, nullptr);
    return 0;
}

// Three results: -1 when the name is not a predefined CMap, 0 when it is one but can't be used, 1
// on success. The version check precedes any write to the font, whereas a 0 from the later CMap
// loads leaves the collection, supplement and writing mode already set.
int pdf_handle_cidfont(PDF *p, pdf_font *font, const char *cmapname)
{
    pdc_core *pdc = p->pdc;
    fnt_font *ft = &font->ft;
    fnt_cmap_info info;
    if (!fnt_get_predefined_cmap(cmapname, &info))
        return -1;
    pdc_logg_cond(pdc, 1, trc_font, "\tPredefined CMap \"%s\" detected\n", cmapname);
    if (!pdf_check_cmap_version(p, &info))
        return 0;
    font->identitycmap = info.charcoll == fnt_cc_identity;
    if (font->identitycmap)
    {
        // An identity CMap implies no character collection. The supplement of -1 is a marker that
        // pdf_put_cidfont writes as 0.
        ft->m.charcoll = fnt_cc_none;
        font->supplement = -1;
        font->maxcid = 30000;
    }
    else
    {
        ft->m.charcoll = info.charcoll;
        font->supplement = fnt_get_supplement(&info, p->compatibility);
        font->maxcid = fnt_get_maxcid(info.charcoll, font->supplement);
        // A name such as UniJIS-UTF16-H sets the flag, while 90ms-RKSJ-H leaves it clear.
        font->unicodecmap = strncmp(cmapname, "Uni", 3) == 0;
    }
    if (font->opt.mask & PDF_FO_VERTICAL)
        pdc_warning(pdc, PDF_E_FONT_OPTION_VERTICAL_IGNORED, nullptr, nullptr, nullptr, nullptr);
    // The writing mode comes from the CMap alone. Both the font and its option are overwritten,
    // which is why an explicit vertical option only earns the warning above.
    ft->vertical = info.vertical;
    font->opt.vertical = info.vertical;
    if (!font->identitycmap && (font->opt.mask & PDF_FO_KEEPNATIVE) && font->opt.keepnative)
    {
        // native codes: the font's glyphs are laid out by the CMap's CIDs
        ft->cmap = fnt_load_cmap(pdf_get_cmapstack(p), cmapname, fnt_code2cid);
        if (ft->cmap < 0)
            return 0;
    }
    // an Identity CMap has no file
    if (ft->cmap < 0 && !font->identitycmap && !pdf_check_cmap_file(p, cmapname))
        return 0;
    // Two separate copies, so neither field depends on the lifetime of the other or of the
    // caller's string. pdf_put_cidfont writes outcmapname as /Encoding.
    ft->cmapname = pdc_strdup(pdc, cmapname);
    font->outcmapname = pdc_strdup(pdc, cmapname);
    // CMap fonts read no kerning
    font->opt.readkerning = 0;
    pdc_logg_cond(pdc, 1, trc_font,
                  "\n\tCustom CJK font: \"%s\"\n\tPredefined CMap: \"%s\"\n\tOrdering: \"%s\"\n"
                  "\tSupplement: %d\n\tMax CID: %d\n",
                  font->opt.fontname, cmapname, fnt_get_charcoll_name(info.charcoll),
                  font->supplement, font->maxcid);
    return 1;
}

int pdf_check_cmap_file(PDF *p, const char *cmapname)
{
    // parsed once: the stack keeps it for the text that needs it; a CMap that is not found
    // fails the load, not the first text
    return fnt_load_cmap(pdf_get_cmapstack(p), cmapname, fnt_code2cid) >= 0;
}

// ---- widths ---------------------------------------------------------------------------------

static bool glyph_used(const pdf_font *font, int gid)
{
    // Without a usage bitmap every glyph counts as used, even an out-of-range one, so a caller
    // that indexes by glyph must check the bound itself. Bits run from the low end of each byte:
    // glyph 10 is mask 0x04 in byte 1. The CIDSet stream uses the opposite order.
    return font->usedglyphs == nullptr ||
           (gid >= 0 && gid < font->ft.numglyphs && (font->usedglyphs[gid / 8] & (1u << (gid % 8))));
}

// Glyph of a CID: the CID-to-GID map of a CID-keyed font, else the CID itself.
static int cid2gid(const pdf_font *font, int cid)
{
    const fnt_font *ft = &font->ft;
    // CIDs past the end of the map fall back to glyph 0. Only the upper bound is tested, so
    // callers must pass a CID that is not negative.
    if (ft->iscidfont && ft->cid2gid != nullptr)
        return cid < ft->numcids ? ft->cid2gid[cid] : 0;
    return cid;
}

// Upper bound for the CID loops below. The condition must stay the same as in cid2gid, or the
// loops would count in one numbering and look up in the other.
static int num_cids(const pdf_font *font)
{
    const fnt_font *ft = &font->ft;
    return ft->iscidfont && ft->cid2gid != nullptr ? ft->numcids : ft->numglyphs;
}

void pdf_put_cidfont_widths(PDF *p, pdf_font *font)
{
    pdc_output *out = p->out;
    fnt_font *ft = &font->ft;
    if (font->opt.monospace)
    {
        // 1000 is the PDF default for /DW, so that value needs no entry. A monospaced font has no
        // exceptions to list and gets no /W.
        if (font->opt.monospace != 1000)
            pdc_printf(out, "/DW %d\n", font->opt.monospace);
        return;
    }
    if (ft->gid2width == nullptr)
        return;
    int dw = ft->m.defWidth;
    if (dw != 1000)
        pdc_printf(out, "/DW %d\n", dw);
    int n = num_cids(font);
    if (n <= 0)
        return;
    // Widths are resolved per CID first, so the run search below compares plain integers without
    // repeating the glyph lookup.
    int *widths = static_cast<int *>(pdc_malloc_tmp(p->pdc, static_cast<size_t>(n) * sizeof(int),
                                                    "pdf_put_cidfont_widths", nullptr, nullptr));
    bool any = false;
    for (int cid = 0; cid < n; ++cid)
    {
        int gid = cid2gid(font, cid);
        // Unused glyphs take the default width, which keeps them out of /W in a subset unless
        // every CID has to be listed.
        widths[cid] = gid < ft->numglyphs && glyph_used(font, gid) ? ft->gid2width[gid] : dw;
        any = any || widths[cid] != dw;
    }
    if (any)
    {
        // PDF/A and PDF/UA documents list every CID once a /W is written
        bool all = p->pdfa != 0 || p->pdfua != 0;
        pdc_puts(out, "\n/W[");
        int cid = 0;
        while (cid < n)
        {
            int run = cid + 1;
            while (run < n && widths[run] == widths[cid])
                ++run;
            // Seven or more equal widths take the range form, shorter runs the list form. With a
            // default of 1000 and widths 1000, 500, 600, 600 followed by nine times 250, CID 0 is
            // skipped, then "1[500 600 600]" and "4 12 250" are written.
            if (run - cid >= 7)
            {
                if (all || widths[cid] != dw)
                    pdc_printf(out, "%d %d %d\n", cid, run - 1, widths[cid]);
                cid = run;
                continue;
            }
            // Only default runs shorter than seven get here, as longer ones were passed over whole
            // above.
            if (!all && widths[cid] == dw)
            {
                ++cid;
                continue;
            }
            // a list up to the next default width or the next run of 7
            pdc_printf(out, "%d[", cid);
            int count = 0;
            // The first pass always writes a width, because the outer loop has already ruled out a
            // long run and a skippable default at this CID. The list therefore can't be empty, and
            // the outer loop always advances.
            while (cid < n && (all || widths[cid] != dw))
            {
                int r = cid + 1;
                while (r < n && widths[r] == widths[cid])
                    ++r;
                if (r - cid >= 7)
                    break;
                if (count != 0)
                    pdc_putc(out, count % 16 == 0 ? '\n' : ' ');
                pdc_printf(out, "%d", widths[cid]);
                ++count;
                ++cid;
            }
            pdc_puts(out, "]\n");
        }
        pdc_puts(out, "]");
    }
    pdc_free_tmp(p->pdc, widths);
}

void pdf_put_cidfont_vmetrics(PDF *p, pdf_font *font)
{
    pdc_output *out = p->out;
    fnt_font *ft = &font->ft;
    if (ft->gid2vmetric == nullptr)
        return;
    int n = num_cids(font);
    bool open = false;
    int cid = 0;
    while (cid < n)
    {
        int gid = cid2gid(font, cid);
        // The bound is tested before gid2vmetric is indexed, since glyph_used accepts any glyph
        // when there is no usage bitmap.
        if (gid >= ft->numglyphs || !glyph_used(font, gid))
        {
            ++cid;
            continue;
        }
        const fnt_vmetric *vm = &ft->gid2vmetric[gid];
        int adv = vm->advance, height = vm->height;
        // These are the PDF defaults for vertical metrics, and no /DW2 is written here to change
        // them. The default horizontal origin is also half the width, so such a glyph needs no
        // entry whatever its width.
        if (adv == 1000 && height == 880)
        {
            ++cid;
            continue;
        }
        // the vertical origin sits half the glyph's width to the right
        int w = ft->gid2width != nullptr ? ft->gid2width[gid] : ft->m.defWidth;
        int vx = w / 2;
        int last = cid;
        while (last + 1 < n)
        {
            int g = cid2gid(font, last + 1);
            if (g >= ft->numglyphs || !glyph_used(font, g))
                break;
            const fnt_vmetric *v = &ft->gid2vmetric[g];
            int wn = ft->gid2width != nullptr ? ft->gid2width[g] : ft->m.defWidth;
            // The halved widths are compared, not the widths: 500 and 501 both give 250 and can
            // share a range.
            if (v->advance != adv || v->height != height || wn / 2 != vx)
                break;
            ++last;
        }
        // The array is opened at the first entry, so a font with default metrics throughout gets
        // no /W2.
        if (!open)
        {
            pdc_puts(out, "\n/W2[");
            open = true;
        }
        // The advance is negated because vertical writing moves down the page. CIDs 20 to 25 with
        // advance 900, width 500 and height 880 give "20 25 -900 250 880".
        pdc_printf(out, "  %d %d %d %d %d\n", cid, last, -adv, vx, height);
        cid = last + 1;
    }
    if (open)
        pdc_puts(out, "]");
}

// ---- streams --------------------------------------------------------------------------------

static void put_cidtogidmap(PDF *p, pdf_font *font, int id)
{
    pdc_output *out = p->out;
    fnt_font *ft = &font->ft;
    pdc_logg_cond(p->pdc, 2, trc_font, "\t\tCIDToGIDMap stream\n");
    size_t n = static_cast<size_t>(ft->numcids);
    // The two spare bytes keep the allocation from being empty when there are no CIDs; they are
    // not written to the stream.
    pdc_byte *buf = static_cast<pdc_byte *>(
        pdc_calloc_tmp(p->pdc, 2 * n + 2, "pdf_put_font", nullptr, nullptr));
    for (size_t cid = 0; cid < n; ++cid)
    {
        pdc_ushort gid = ft->cid2gid[cid];
        // High byte first, as the map format demands: CID 5 with glyph 0x0123 puts 01 at offset 10
        // and 23 at offset 11.
        buf[2 * cid] = static_cast<pdc_byte>(gid >> 8);
        buf[2 * cid + 1] = static_cast<pdc_byte>(gid & 0xFF);
    }
    pdc_begin_stream_dict(out, id, 0, PDC_STREAM_COMPRESS | PDC_STREAM_ENCRYPT);
    pdc_begin_stream_data(out);
    pdc_write(out, buf, 2 * n);
    pdc_end_stream_object(out, nullptr);
    pdc_free_tmp(p->pdc, buf);
}

static void put_cidset(PDF *p, pdf_font *font, int id)
{
    pdc_output *out = p->out;
    pdc_logg_cond(p->pdc, 2, trc_font, "\t\tCIDSet stream\n");
    int n = num_cids(font);
    size_t bytes = (static_cast<size_t>(n) + 7) / 8;
    pdc_byte *bits = static_cast<pdc_byte *>(
        pdc_calloc_tmp(p->pdc, bytes + 1, "pdf_put_font", nullptr, nullptr));
    // CID 0 is marked unconditionally, so the loop starts at 1. The extra byte allocated above
    // makes this store valid even when there are no CIDs.
    bits[0] = 0x80;
    for (int cid = 1; cid < n; ++cid)
    {
        int gid = cid2gid(font, cid);
        // CIDs that resolve to glyph 0 have no glyph of their own and stay unmarked. Bits run from
        // the high end: CID 10 sets 0x20 in byte 1.
        if (gid != 0 && glyph_used(font, gid))
            bits[cid / 8] |= static_cast<pdc_byte>(0x80 >> (cid % 8));
    }
    pdc_begin_stream_dict(out, id, 0, PDC_STREAM_COMPRESS | PDC_STREAM_ENCRYPT);
    pdc_begin_stream_data(out);
    pdc_write(out, bits, bytes);
    pdc_end_stream_object(out, nullptr);
    pdc_free_tmp(p->pdc, bits);
}

// The Unicode text of a used glyph, 0 units for glyph 0 and unused glyphs. A glyph without
// a usable value (a private-use one unless preservepua) maps to U+FFFD, as in one-byte fonts.
static int glyph_unicode(PDF *p, pdf_font *font, int gid, pdc_ushort *units)
{
    if (gid == 0 || !glyph_used(font, gid))
        return 0;
    return pdf_get_gid_unicode_sequence(p, font, static_cast<pdc_ushort>(gid), units);
}

// Two-byte codes (CIDs) to Unicode: one bfchar line per used glyph with a value.
static void put_cid_tounicode(PDF *p, pdf_font *font, int id)
{
    pdc_output *out = p->out;
    pdc_logg_cond(p->pdc, 2, trc_font, "\t\tToUnicode CMap\n");
    pdf_begin_tounicode(p, id, "<0000><FFFF>\n");
    int n = num_cids(font);
    int cid = 1;
    while (cid < n)
    {
        // blocks of at most 100 entries, as CMap readers expect
        int start = cid, count = 0;
        pdc_ushort units[8];
        // A first pass only counts, because the number must precede the entries. It leaves cid
        // just past the last CID examined, so the second pass covers the same span and must get
        // the same answers from glyph_unicode. With 250 mapped glyphs the blocks hold 100, 100 and
        // 50.
        for (int c = cid; c < n && count < 100; ++c)
        {
            if (glyph_unicode(p, font, cid2gid(font, c), units) > 0)
                ++count;
            cid = c + 1;
        }
        // A count of zero means the scan reached the last CID, so this also ends the outer loop.
        if (count == 0)
            continue;
        pdc_printf(out, "%d beginbfchar\n", count);
        for (int c = start; c < cid; ++c)
        {
            int k = glyph_unicode(p, font, cid2gid(font, c), units);
            if (k == 0)
                continue;
            // A glyph may stand for several UTF-16 units: CID 12 with units 0066 and 0069 becomes
            // "<000C><00660069>".
            pdc_printf(out, "<%04X><", c);
            for (int i = 0; i < k; ++i)
                pdc_printf(out, "%04X", units[i]);
            pdc_puts(out, ">\n");
        }
        pdc_puts(out, "endbfchar\n");
    }
    pdf_end_tounicode(p);
}

void pdf_put_fontfile(PDF *p, pdf_font *font, int id)
{
    pdc_output *out = p->out;
    fnt_font *ft = &font->ft;
    int type = ft->m.type;
    bool opentype = font->opt.embedopentype != 0;
    const pdc_byte *data = ft->img;
    size_t len = ft->filelen > 0 ? static_cast<size_t>(ft->filelen) : 0;
    // With OpenType embedding the whole image is written instead. The offset is tested before the
    // length, so the subtraction can't wrap: in an image of 1000 bytes, a table at offset 400 may
    // have up to 600.
    if (!opentype && (type == fnt_Type1C || type == fnt_CIDFontType0))
    {
        // the bare CFF table, bounded by the image
        if (font->cff_offset > len || font->cff_length > len - font->cff_offset)
            pdc_error(p->pdc, 1926, __FILE__, pdc_errprintf(p->pdc, "%d", __LINE__), nullptr,
                      nullptr);
        data += font->cff_offset;
        len = font->cff_length;
    }
    // Done before the stream dictionary is opened, which later takes only a reference to the
    // result.
    int metadata = pdf_write_font_metadata(p, font);
    int length1 = -1;
    // /Length1 applies to plain TrueType programs only. Its object is written after the stream has
    // ended, since one indirect object can't be nested in another.
    if (!opentype && (type == fnt_TrueType || type == fnt_CIDFontType2))
        length1 = pdc_alloc_id(out);
    pdc_logg_cond(p->pdc, 2, trc_font, "\t\tFont program\n");
    int flags = len != 0 ? PDC_STREAM_COMPRESS | PDC_STREAM_ENCRYPT : PDC_STREAM_ENCRYPT;
    pdc_begin_stream_dict(out, id, 0, flags);
    if (length1 != -1)
        pdc_objref(out, "/Length1", length1);
    if (opentype)
        pdc_puts(out, "/Subtype/OpenType");
    else if (type == fnt_Type1C)
        pdc_puts(out, "/Subtype/Type1C");
    else if (type == fnt_CIDFontType0)
        pdc_puts(out, "/Subtype/CIDFontType0C");
    pdf_write_metadata_ref(p, metadata);
    pdc_begin_stream_data(out);
    if (len != 0)
        pdc_write(out, data, len);
    pdc_end_stream_object(out, nullptr);
    if (length1 != -1)
    {
        pdc_begin_obj(out, length1);
        // This is the length of the program before compression and encryption.
        pdc_printf(out, "%ld\n", static_cast<long>(len));
        pdc_end_obj(out);
    }
}

// The font dictionary of a CID font is open after /BaseFont: its entries, then the objects.
void pdf_put_cidfont(PDF *p, pdf_font *font, int subset)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    fnt_font *ft = &font->ft;
    bool type2 = ft->m.type == fnt_CIDFontType2;
    // Fonts that did not take a predefined CMap use two-byte identity codes.
    const char *cmap = font->outcmapname != nullptr ? font->outcmapname : "Identity-H";
    pdc_puts(out, "/Encoding");
    pdf_put_pdfname(p, cmap);

    // Only fonts addressed by glyph id get a ToUnicode CMap, and a subset with at most one used
    // glyph goes without.
    bool tounicode = (pdf_tounicode_required(p) || font->opt.unicodemap) &&
                     ft->outenc == pdc_glyphid && !(subset && font->numusedglyphs <= 1);
    int tounicode_id = -1;
    if (tounicode)
    {
        tounicode_id = pdc_alloc_id(out);
        pdc_objref(out, "/ToUnicode", tounicode_id);
    }
    // Ids are reserved before their objects exist, so that each dictionary can refer forward. The
    // Type0 dictionary must be closed before the next object begins.
    int cidfont = pdc_alloc_id(out);
    pdc_printf(out, "/DescendantFonts[ %d 0 R]>>\n", cidfont);
    pdc_end_obj(out);
    if (p->flush >= 2)
        pdc_flush_stream(out);
    if (tounicode_id != -1)
        put_cid_tounicode(p, font, tounicode_id);

    pdc_begin_obj(out, cidfont);
    pdc_printf(out, "<</Type/Font/Subtype/%s/BaseFont", type2 ? "CIDFontType2" : "CIDFontType0");
    const char *style = font->opt.fontstyle != 0 && !(font->propflags & 0x300)
                            ? pdc_get_keyword(font->opt.fontstyle, pdf_fontstyle_pdfkeylist)
                            : nullptr;
    // A style is appended after a comma, giving a name of the form "name,style".
    pdf_put_pdfname(p, style != nullptr ? pdc_errprintf(pdc, "%s,%s", ft->name, style) : ft->name);
    pdc_puts(out, "/CIDSystemInfo<</Registry");
    pdf_put_hypertext(p, "Adobe");
    pdc_puts(out, "/Ordering");
    pdf_put_hypertext(p, fnt_get_charcoll_name(ft->m.charcoll));
    pdc_printf(out, "/Supplement %d>>", font->supplement < 0 ? 0 : font->supplement);
    int descriptor = pdc_alloc_id(out);
    pdc_objref(out, "/FontDescriptor", descriptor);
    int cidtogid = -1;
    if (type2)
    {
        // The same test as in cid2gid: with a map, CIDs differ from glyph ids and a reader needs
        // the stream. Without one, identity is already the PDF default and is spelled out just for
        // the conformance modes tested below.
        if (ft->iscidfont && ft->cid2gid != nullptr)
        {
            cidtogid = pdc_alloc_id(out);
            pdc_objref(out, "/CIDToGIDMap", cidtogid);
        }
        else if (p->pdfa != 0 || p->pdfua == 1)
            pdc_puts(out, "/CIDToGIDMap/Identity");
    }
    if (ft->vertical && ft->gid2vmetric != nullptr)
    {
        pdf_put_cidfont_widths(p, font);
        pdf_put_cidfont_vmetrics(p, font);
    }
    else
        pdf_put_cidfont_widths(p, font);
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);

    // PDF/A-1 lists the glyphs of a subset
    int cidset = -1;
    if ((p->pdfa == 1 || p->pdfa == 2) && (subset || font->subsettagged))
    {
        cidset = pdc_alloc_id(out);
        put_cidset(p, font, cidset);
    }
    if (cidtogid != -1)
        put_cidtogidmap(p, font, cidtogid);
    // With optimizeinvisible set, a font whose usage lacks the visible flag is not embedded. The
    // id is reserved here because the descriptor, written first, has to refer to the font program;
    // -1 means there is none.
    int fontfile = font->opt.embedding &&
                           !(font->opt.optimizeinvisible && !(font->usage & PDF_FONT_VISIBLE))
                       ? pdc_alloc_id(out)
                       : -1;
    pdc_logg_cond(pdc, 2, trc_font, "\t\tFontDescriptor dictionary\n");
    pdf_put_font_descriptor(p, font, 0, descriptor, cidset, fontfile);
    if (fontfile != -1)
        pdf_put_fontfile(p, font, fontfile);
}
