// The rewrite of a CFF font program: a CharStrings INDEX of the used glyphs, and the
// conversion of a name-keyed program into a CID-keyed one (registry Adobe, ordering
// Identity). The header, Name INDEX and Top DICT INDEX are rebuilt; String INDEX, Global
// Subrs and Private DICTs with their Local Subrs are copied as blocks.
#include "font/pdf_subset.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "core/pdc_logg.h"
#include "core/pdc_util.h"

#define CFF_NSTDSTRINGS 391
// Bytes a DICT placeholder for a later offset takes (29 and a 32-bit value).
#define CFF_PLACEHOLDER 5

// The base letters and accents that the accented-character form of endchar refers to.
static constexpr int stdenc_unics[] = {
    0x41,   0x42,   0x43,   0x44,   0x45,   0x46,   0x47,   0x48,   0x49,   0x4A,   0x4B,
    0x4C,   0x4D,   0x4E,   0x4F,   0x50,   0x51,   0x52,   0x53,   0x54,   0x55,   0x56,
    0x57,   0x58,   0x59,   0x5A,   0x61,   0x62,   0x63,   0x64,   0x65,   0x66,   0x67,
    0x68,   0x69,   0x6A,   0x6B,   0x6C,   0x6D,   0x6E,   0x6F,   0x70,   0x71,   0x72,
    0x73,   0x74,   0x75,   0x76,   0x77,   0x78,   0x79,   0x7A,   0x60,   0xB4,   0x2C6,
    0x2DC,  0xAF,   0x2D8,  0x2D9,  0xA8,   0x2DA,  0xB8,   0x2DD,  0x2DB,  0x2C7,  0x131,
    0};
static_assert(sizeof stdenc_unics / sizeof stdenc_unics[0] == 67);

// ---- operand and offset writers ----------------------------------------------------------------

void cff_put_longint(tt_outbuf *out, pdc_sint32 value)
{
    tt_put_byte(out, 29);
    tt_put_ulong(out, (pdc_uint32)value);
}

void cff_put_integer(tt_outbuf *out, pdc_sint32 value, pdc_bool fixed)
{
    if (value < -32768 || value > 32767)
        cff_put_longint(out, value);
    else if (fixed)
    {
        tt_put_byte(out, 28);
        tt_put_ushort(out, (unsigned int)(value & 0xFFFF));
    }
    else if (value >= -107 && value <= 107)
        tt_put_byte(out, (unsigned int)(value + 139));
    else if (value >= 108 && value <= 1131)
    {
        int v = value - 108;
        tt_put_byte(out, (unsigned int)(247 + v / 256));
        tt_put_byte(out, (unsigned int)(v % 256));
    }
    else if (value <= -108 && value >= -1131)
    {
        int v = -value - 108;
        tt_put_byte(out, (unsigned int)(251 + v / 256));
        tt_put_byte(out, (unsigned int)(v % 256));
    }
    else
    {
        tt_put_byte(out, 28);
        tt_put_ushort(out, (unsigned int)(value & 0xFFFF));
    }
}

void cff_put_operator(tt_outbuf *out, int op)
{
    if (op >= 256)
        tt_put_byte(out, 12);
    tt_put_byte(out, (unsigned int)(op & 0xFF));
}

void cff_put_offset(tt_outbuf *out, int offsize, pdc_uint32 value)
{
    switch (offsize)
    {
    case 1:
        tt_put_byte(out, value);
        break;
    case 2:
        tt_put_ushort(out, value);
        break;
    case 3:
        tt_put_ulong3(out, value);
        break;
    default:
        tt_put_ulong(out, value);
        break;
    }
}

int cff_offsize(pdc_uint32 maxoffset)
{
    return maxoffset < 0x100u ? 1 : maxoffset < 0x10000u ? 2 : maxoffset < 0x1000000u ? 3 : 4;
}

// Fills a placeholder written by cff_put_longint at `pos`.
static void cff_fill_placeholder(tt_outbuf *out, size_t pos, size_t value)
{
    size_t keep = out->pos;
    out->pos = pos + 1;
    tt_put_ulong(out, (pdc_uint32)value);
    out->pos = keep;
}

// An INDEX of one item.
static void cff_put_single_index(tt_outbuf *out, const pdc_byte *data, size_t len)
{
    int offsize = cff_offsize((pdc_uint32)len + 1);
    tt_put_ushort(out, 1);
    tt_put_byte(out, (unsigned int)offsize);
    cff_put_offset(out, offsize, 1);
    cff_put_offset(out, offsize, (pdc_uint32)len + 1);
    tt_put_bytes(out, data, len);
}

// ---- reading the source ---------------------------------------------------------------------

// One DICT entry: its bytes [start, end), its operator and its first operand.
struct cff_entry
{
    size_t start, end;
    int op;
    pdc_sint32 arg0;
    pdc_sint32 arg1;
    int nargs;
};

// The entry at `pos` of a DICT; 0 at the end or at malformed data.
static int cff_next_entry(const pdc_byte *d, size_t len, size_t pos, cff_entry *e)
{
    e->start = pos;
    e->nargs = 0;
    e->arg0 = e->arg1 = 0;
    while (pos < len)
    {
        int b0 = d[pos];
        pdc_sint32 v = 0;
        if (b0 <= 21)
        {
            e->op = b0;
            ++pos;
            if (b0 == 12)
            {
                if (pos >= len)
                    return 0;
                e->op = 256 + d[pos++];
            }
            e->end = pos;
            return 1;
        }
        if (b0 == 28)
        {
            if (len - pos < 3)
                return 0;
            v = pdc_get_be_short(d + pos + 1);
            pos += 3;
        }
        else if (b0 == 29)
        {
            if (len - pos < 5)
                return 0;
            v = pdc_get_be_long(d + pos + 1);
            pos += 5;
        }
        else if (b0 == 30)
        {
            ++pos;
            while (pos < len && (d[pos] & 0x0F) != 0x0F && (d[pos] & 0xF0) != 0xF0)
                ++pos;
            if (pos >= len)
                return 0;
            ++pos;
        }
        else if (b0 >= 32 && b0 <= 246)
        {
            v = b0 - 139;
            ++pos;
        }
        else if (b0 >= 247 && b0 <= 254)
        {
            if (len - pos < 2)
                return 0;
            v = b0 <= 250 ? (b0 - 247) * 256 + d[pos + 1] + 108
                          : -(b0 - 251) * 256 - d[pos + 1] - 108;
            pos += 2;
        }
        else
            return 0;
        if (e->nargs == 0)
            e->arg0 = v;
        else if (e->nargs == 1)
            e->arg1 = v;
        ++e->nargs;
    }
    return 0;
}

// Length of the INDEX at `pos` of the table. Raises 7071/7073 when it leaves the table.
static pdc_uint32 cff_index_length(tt_file *ttf, pdc_uint32 pos)
{
    tt_seek(ttf, pos);
    pdc_uint32 count = tt_get_ushort(ttf);
    tt_check(ttf);
    if (count == 0)
        return 2;
    int offsize = tt_get_byte(ttf);
    if (offsize < 1 || offsize > 4)
        tt_error_corrupt(ttf);
    tt_need(ttf, (size_t)count + 1, (size_t)offsize);
    tt_seek(ttf, (pdc_uint32)(pos + 3 + (size_t)count * offsize));
    pdc_uint32 last = tt_get_offset(ttf, offsize);
    tt_check(ttf);
    uint64_t len = 3 + ((uint64_t)count + 1) * offsize + last - 1;
    if (last < 1 || pos + len > ttf->len)
        tt_error_corrupt(ttf);
    return (pdc_uint32)len;
}

// End of a Private DICT and the Local Subrs it points to. Raises 7071/7073.
static pdc_uint32 cff_private_end(tt_file *ttf, pdc_uint32 offset, pdc_uint32 size)
{
    if ((uint64_t)offset + size > ttf->len)
        tt_error_corrupt(ttf);
    pdc_uint32 end = offset + size;
    tt_cff_dict d;
    memset(&d, 0, sizeof d);
    (void)tt_parse_dict_data(ttf, ttf->img + offset, size, &d, NULL);
    if (d.subrs != 0)
    {
        pdc_uint32 at = tt_add_offset(ttf, offset, d.subrs);
        pdc_uint32 subrs_end = tt_add_offset(ttf, at, cff_index_length(ttf, at));
        if (subrs_end > end)
            end = subrs_end;
    }
    return end;
}

// ---- the procedure ------------------------------------------------------------------------

void pdf_mark_required_glyphs(pdc_core *pdc, pdf_font *font, pdc_bool logg)
{
    if (logg)
        pdc_logg(pdc, "\t\trequired glyphs for subsetting\n");
    if (font->usedglyphs == NULL)
        return;
    for (int i = 0; stdenc_unics[i] != 0; ++i)
    {
        int gid = fnt_unicode2gid(&font->ft, stdenc_unics[i]);
        if (gid == 0 || gid >= font->ft.numglyphs || pdf_subset_has_glyph(font, gid))
            continue;
        if (logg)
            pdc_logg(pdc, "\t\t\tU+%04X -> GID%5d\n", stdenc_unics[i], gid);
        pdf_subset_add_glyph(font, gid);
    }
}

// The kept glyphs of a source CharStrings INDEX of `count` glyphs.
struct cff_glyphs
{
    int count;     // glyphs of the source
    int *kept;     // source glyph ids of the new glyphs, ascending
    int nkept;
};

void pdf_rewrite_cff(pdc_core *pdc, tt_file *ttf, pdf_font *font, pdc_bool tocidfont,
                     pdc_bool tosubset)
{
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    tt_cff_subset *sub = cff != NULL ? cff->subset : NULL;
    pdc_bool logg5 = pdc_logg_is_enabled(pdc, 5, trc_font);
    if (sub == NULL)
    {
        tt_error_corrupt(ttf);
        return;
    }
    pdc_bool iscid = cff->iscid;

    if (tosubset && ttf->hasseac)
    {
        pdc_logg_cond(pdc, 1, trc_font, "\tFont contains deprecated endchar command\n");
        if (tocidfont)
        {
            pdc_error(pdc, PDF_E_FONT_ACCENTED_CHARACTERS_NOT, NULL, NULL, NULL, NULL);
            return;
        }
        pdf_mark_required_glyphs(pdc, font, logg5);
    }

    // the source CharStrings INDEX
    pdc_logg_cond(pdc, 5, trc_font, "\t\trebuilding CharStrings INDEX\n");
    pdc_uint32 cspos = cff->charstrings;
    tt_seek(ttf, cspos);
    int count = tt_get_ushort(ttf);
    int offsize = tt_get_byte(ttf);
    tt_check(ttf);
    if (count == 0 || offsize < 1 || offsize > 4)
        tt_error_corrupt(ttf);
    pdc_logg_cond(pdc, 5, trc_font, "\t\tCharStrings INDEX at offset 0x%04X\n", cspos);
    pdc_logg_cond(pdc, 5, trc_font, "\t\t\tcount: %d\n", count);
    pdc_logg_cond(pdc, 5, trc_font, "\t\t\toffSize: %d\n", offsize);
    tt_need(ttf, (size_t)count + 1, (size_t)offsize);
    pdc_uint32 *offs = (pdc_uint32 *)pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t)count + 1, sizeof(pdc_uint32), "pdf_rewrite_cff"),
        "pdf_rewrite_cff", NULL, NULL);
    for (int i = 0; i <= count; ++i)
    {
        offs[i] = tt_get_offset(ttf, offsize);
        if (pdc_logg_is_enabled(pdc, 6, trc_font))
            pdc_logg(pdc, "\t\t\t[%d] offset: %d\n", i, (int)offs[i]);
    }
    tt_check(ttf);
    size_t csbase = tt_tell(ttf) - 1; // offsets count from 1
    if (offs[0] != 1)
        tt_error_corrupt(ttf);
    for (int i = 0; i < count; ++i)
        if (offs[i] > offs[i + 1])
            tt_error_corrupt(ttf);
    if (csbase + offs[count] > ttf->len)
        tt_error_corrupt(ttf);

    // the glyphs kept, in source order; glyph 0 always
    int *kept = (int *)pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t)count, sizeof(int), "pdf_rewrite_cff"),
        "pdf_rewrite_cff", NULL, NULL);
    int nkept = 0;
    size_t csdata = 0;
    if (logg5 && tosubset)
        pdc_logg(pdc, "\t\t\tglyphs will be removed:");
    int dropped = 0;
    for (int g = 0; g < count; ++g)
    {
        if (!tosubset || g == 0 || pdf_subset_has_glyph(font, g))
        {
            kept[nkept++] = g;
            csdata += offs[g + 1] - offs[g];
        }
        else if (logg5)
        {
            if (dropped++ % 10 == 0)
                pdc_logg(pdc, "\n\t\t\t");
            pdc_logg(pdc, "%4d ", g);
        }
    }
    if (logg5 && tosubset)
        pdc_logg(pdc, "\n");
    int gidcount = nkept;
    pdc_logg_cond(pdc, 5, trc_font, "\t\tsidcount=%d, cidcount=%d, gidcount=%d, oldgidcount=%d\n",
                  cff->sid2gid_count, font->ft.numcids, gidcount, count);
    if (!tocidfont && gidcount == count)
    {
        pdc_free_tmp(pdc, kept);
        pdc_free_tmp(pdc, offs);
        return;
    }
    pdc_logg_cond(pdc, 5, trc_font, "\t\tcreating new CFF table\n");
    pdc_bool cidresult = iscid || tocidfont;

    // the source Top DICT
    const pdc_byte *top = ttf->img + sub->top_dict_offset;
    size_t toplen = sub->top_dict_length;
    if ((uint64_t)sub->top_dict_offset + toplen > ttf->len)
        tt_error_corrupt(ttf);
    int charset_kind = 3; // predefined charsets 0, 1, 2; 3 for the font's own
    {
        cff_entry e;
        for (size_t pos = 0; cff_next_entry(top, toplen, pos, &e); pos = e.end)
            if (e.op == 15)
                charset_kind = e.arg0 >= 0 && e.arg0 <= 2 ? e.arg0 : 3;
    }

    // names and new strings
    const char *fontname = sub->name != NULL ? sub->name : font->ft.name;
    if (fontname == NULL)
        fontname = "";
    const char *strs[8];
    int nstrs = 0;
    int notice_sid = 0, copyright_sid = 0, weight_sid = 0, ps_sid = 0, fontname_sid = 0;
    if (tocidfont)
    {
        strs[nstrs++] = "Adobe";
        strs[nstrs++] = "Identity";
        if (sub->notice != NULL && sub->notice_sid >= CFF_NSTDSTRINGS)
        {
            notice_sid = CFF_NSTDSTRINGS + nstrs;
            strs[nstrs++] = sub->notice;
        }
        if (sub->copyright != NULL && sub->copyright_sid >= CFF_NSTDSTRINGS)
        {
            copyright_sid = CFF_NSTDSTRINGS + nstrs;
            strs[nstrs++] = sub->copyright;
        }
        if (sub->weight != NULL && sub->weight_sid >= CFF_NSTDSTRINGS)
        {
            weight_sid = CFF_NSTDSTRINGS + nstrs;
            strs[nstrs++] = sub->weight;
        }
        ps_sid = CFF_NSTDSTRINGS + nstrs;
        strs[nstrs++] = "/FSType 8 def";
        fontname_sid = CFF_NSTDSTRINGS + nstrs;
        strs[nstrs++] = fontname;
    }
    size_t strbytes = 0;
    for (int i = 0; i < nstrs; ++i)
        strbytes += strlen(strs[i]);

    // Private DICTs with their Local Subrs: one block copied whole
    pdc_uint32 privstart = 0, privend = 0;
    int nfd = iscid ? (int)sub->fd_count : 0;
    if (iscid && nfd == 0)
        tt_error_corrupt(ttf);
    if (iscid)
    {
        for (int i = 0; i < nfd; ++i)
        {
            const tt_cff_fdentry *fd = &sub->fds[i];
            if (fd->private_size == 0)
                continue;
            pdc_uint32 end = cff_private_end(ttf, fd->private_offset, fd->private_size);
            if (privend == 0 || fd->private_offset < privstart)
                privstart = fd->private_offset;
            if (end > privend)
                privend = end;
        }
    }
    else if (sub->private_length != 0)
    {
        privstart = sub->private_offset;
        privend = cff_private_end(ttf, sub->private_offset, sub->private_length);
    }
    size_t privlen = privend > privstart ? privend - privstart : 0;
    // the Font DICTs are copied but for their Private entry
    size_t fdbytes = 0, fdmax = 0;
    for (int i = 0; i < nfd; ++i)
    {
        const tt_cff_fdentry *fd = &sub->fds[i];
        if ((size_t)fd->dict_offset + fd->dict_length > (size_t)ttf->len)
            tt_error_corrupt(ttf);
        fdbytes += fd->dict_length;
        if (fd->dict_length > fdmax)
            fdmax = fd->dict_length;
    }

    // glyph id to CID (CID-keyed source) or SID (name-keyed source)
    pdc_ushort *gid2val = (pdc_ushort *)pdc_calloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t)count, sizeof(pdc_ushort), "pdf_rewrite_cff"),
        "pdf_rewrite_cff", NULL, NULL);
    if (tocidfont)
    {
        for (int g = 0; g < count; ++g)
            gid2val[g] = (pdc_ushort)g;
    }
    else if (cff->sid2gid != NULL)
    {
        for (int v = cff->sid2gid_count - 1; v >= 1; --v)
        {
            int g = cff->sid2gid[v];
            if (g > 0 && g < count)
                gid2val[g] = (pdc_ushort)v;
        }
    }
    else
    {
        const pdc_ushort *tab = charset_kind == 1 ? tt_expert_gid2sid
                                : charset_kind == 2 ? tt_expertsubset_gid2sid
                                                    : NULL;
        int size = charset_kind == 1 ? 166 : charset_kind == 2 ? 87 : 229;
        for (int g = 0; g < count && g < size; ++g)
            gid2val[g] = tab != NULL ? tab[g] : (pdc_ushort)g;
    }

    // room for everything; every put is checked against it
    size_t bound = 64 + strlen(fontname) + 16 + toplen + 128 + strbytes + 3 + 4 * (nstrs + 1) +
                   sub->strings_length + sub->gsubrs_length + 1 + 4 * (size_t)gidcount +
                   8 + 3 * (size_t)gidcount + 3 + 5 * ((size_t)gidcount + 1) + csdata +
                   3 + 4 * ((size_t)nfd + 2) + 32 * ((size_t)nfd + 1) + fdbytes + privlen;
    pdc_byte *buf = (pdc_byte *)pdc_malloc_tmp(pdc, bound, "pdf_rewrite_cff", NULL, NULL);
    tt_outbuf out = {pdc, buf, bound, 0};

    // the new Top DICT, with placeholders for the offsets known later
    size_t topcap = toplen + 128;
    pdc_byte *topbuf = (pdc_byte *)pdc_malloc_tmp(pdc, topcap, "pdf_rewrite_cff", NULL, NULL);
    tt_outbuf td = {pdc, topbuf, topcap, 0};
    size_t ph_charset, ph_charstrings, ph_private = 0, ph_fdselect = 0, ph_fdarray = 0;
    if (tocidfont)
    {
        cff_put_integer(&td, 391, pdc_false);
        cff_put_integer(&td, 392, pdc_false);
        cff_put_integer(&td, 0, pdc_false);
        cff_put_operator(&td, 256 + 30);
        if (notice_sid != 0)
        {
            cff_put_integer(&td, notice_sid, pdc_false);
            cff_put_operator(&td, 1);
        }
        if (copyright_sid != 0)
        {
            cff_put_integer(&td, copyright_sid, pdc_false);
            cff_put_operator(&td, 256);
        }
        if (weight_sid != 0)
        {
            cff_put_integer(&td, weight_sid, pdc_false);
            cff_put_operator(&td, 4);
        }
    }
    {
        cff_entry e;
        for (size_t pos = 0; cff_next_entry(top, toplen, pos, &e); pos = e.end)
        {
            pdc_bool take;
            if (tocidfont)
                take = e.op == 5 || e.op == 13 || e.op == 14 || e.op == 257 || e.op == 258 ||
                       e.op == 261 || e.op == 262 || e.op == 263 || e.op == 264 ||
                       (e.op == 4 && e.arg0 < CFF_NSTDSTRINGS);
            else
                take = e.op != 15 && e.op != 16 && e.op != 17 && e.op != 18 && e.op != 292 &&
                       e.op != 293;
            if (take)
                tt_put_bytes(&td, top + e.start, e.end - e.start);
        }
    }
    if (tocidfont)
    {
        cff_put_integer(&td, ps_sid, pdc_false);
        cff_put_operator(&td, 256 + 21);
        cff_put_integer(&td, count, pdc_false);
        cff_put_operator(&td, 256 + 34);
    }
    ph_charset = td.pos;
    cff_put_longint(&td, 0);
    cff_put_operator(&td, 15);
    ph_charstrings = td.pos;
    cff_put_longint(&td, 0);
    cff_put_operator(&td, 17);
    if (!cidresult && privlen != 0)
    {
        cff_put_integer(&td, (pdc_sint32)sub->private_length, pdc_false);
        ph_private = td.pos;
        cff_put_longint(&td, 0);
        cff_put_operator(&td, 18);
    }
    if (cidresult)
    {
        ph_fdselect = td.pos;
        cff_put_longint(&td, 0);
        cff_put_operator(&td, 256 + 37);
        ph_fdarray = td.pos;
        cff_put_longint(&td, 0);
        cff_put_operator(&td, 256 + 36);
    }
    size_t topdictlen = td.pos;

    // header, Name INDEX, Top DICT INDEX (its data filled in last)
    tt_put_byte(&out, 1);
    tt_put_byte(&out, 0);
    tt_put_byte(&out, 4);
    tt_put_byte(&out, 4);
    cff_put_single_index(&out, (const pdc_byte *)fontname, strlen(fontname));
    cff_put_single_index(&out, topbuf, topdictlen);
    size_t topdata = out.pos - topdictlen;

    // String INDEX
    if (tocidfont)
    {
        int so = cff_offsize((pdc_uint32)strbytes + 1);
        tt_put_ushort(&out, (unsigned int)nstrs);
        tt_put_byte(&out, (unsigned int)so);
        pdc_uint32 at = 1;
        cff_put_offset(&out, so, at);
        for (int i = 0; i < nstrs; ++i)
        {
            at += (pdc_uint32)strlen(strs[i]);
            cff_put_offset(&out, so, at);
        }
        for (int i = 0; i < nstrs; ++i)
            tt_put_string(&out, strs[i]);
    }
    else
    {
        if ((uint64_t)sub->strings_offset + sub->strings_length > ttf->len)
            tt_error_corrupt(ttf);
        tt_put_bytes(&out, ttf->img + sub->strings_offset, sub->strings_length);
    }

    // Global Subrs
    if ((uint64_t)sub->gsubrs_offset + sub->gsubrs_length > ttf->len)
        tt_error_corrupt(ttf);
    tt_put_bytes(&out, ttf->img + sub->gsubrs_offset, sub->gsubrs_length);

    // charset, format 2: runs of consecutive SIDs or CIDs of the kept glyphs
    cff_fill_placeholder(&td, ph_charset, out.pos);
    tt_put_byte(&out, 2);
    for (int i = 1; i < nkept;)
    {
        int first = gid2val[kept[i]];
        int j = i + 1;
        while (j < nkept && gid2val[kept[j]] == first + (j - i) && j - i < 0xFFFF)
            ++j;
        if (logg5 && cidresult)
            pdc_logg(pdc, "\t\t\tCID: x%04X - x%04X, nLeft:%3d, GID:%5d -> %d\n", first,
                     first + (j - i - 1), j - i - 1, kept[i], kept[j - 1]);
        tt_put_ushort(&out, (unsigned int)first);
        tt_put_ushort(&out, (unsigned int)(j - i - 1));
        i = j;
    }

    // FDSelect
    if (cidresult)
    {
        cff_fill_placeholder(&td, ph_fdselect, out.pos);
        if (tocidfont)
        {
            tt_put_byte(&out, 3);
            tt_put_ushort(&out, 1);
            tt_put_ushort(&out, 0);
            tt_put_byte(&out, 0);
            tt_put_ushort(&out, (unsigned int)gidcount);
        }
        else
        {
            // the Font DICT of a source glyph: binary search over the source ranges
            auto fd_of = [&](int g) -> int
            {
                if (sub->fdselect == NULL || sub->fdselect_count == 0)
                    return 0;
                int lo = 0, hi = (int)sub->fdselect_count - 1;
                while (lo < hi)
                {
                    int mid = (lo + hi + 1) / 2;
                    if (sub->fdselect[mid].first <= g)
                        lo = mid;
                    else
                        hi = mid - 1;
                }
                return sub->fdselect[lo].fd < nfd ? sub->fdselect[lo].fd : 0;
            };
            if (gidcount <= 1000)
            {
                tt_put_byte(&out, 0);
                for (int i = 0; i < nkept; ++i)
                    tt_put_byte(&out, (unsigned int)fd_of(kept[i]));
            }
            else
            {
                tt_put_byte(&out, 3);
                size_t nrpos = out.pos;
                tt_put_ushort(&out, 0);
                int nranges = 0, last = -1;
                for (int i = 0; i < nkept; ++i)
                {
                    int fd = fd_of(kept[i]);
                    if (fd != last)
                    {
                        tt_put_ushort(&out, (unsigned int)i);
                        tt_put_byte(&out, (unsigned int)fd);
                        ++nranges;
                        last = fd;
                    }
                }
                tt_put_ushort(&out, (unsigned int)gidcount);
                size_t keep = out.pos;
                out.pos = nrpos;
                tt_put_ushort(&out, (unsigned int)nranges);
                out.pos = keep;
            }
        }
    }

    // CharStrings
    cff_fill_placeholder(&td, ph_charstrings, out.pos);
    {
        pdc_uint32 total = 1 + (pdc_uint32)csdata;
        int so = cff_offsize(total);
        tt_put_ushort(&out, (unsigned int)nkept);
        tt_put_byte(&out, (unsigned int)so);
        pdc_uint32 at = 1;
        size_t csstart = out.pos - 3;
        cff_put_offset(&out, so, at);
        for (int i = 0; i < nkept; ++i)
        {
            at += offs[kept[i] + 1] - offs[kept[i]];
            cff_put_offset(&out, so, at);
        }
        for (int i = 0; i < nkept; ++i)
            tt_put_bytes(&out, ttf->img + csbase + offs[kept[i]],
                         offs[kept[i] + 1] - offs[kept[i]]);
        sub->charstrings_length = (pdc_uint32)(out.pos - csstart);
    }

    // FDArray and the Private DICT block behind it
    if (cidresult)
    {
        cff_fill_placeholder(&td, ph_fdarray, out.pos);
        int nd = tocidfont ? 1 : nfd;
        // each Font DICT: its own entries (FontName, FontMatrix, ...), Private size and a
        // placeholder; a converted name-keyed font has the FontName only
        size_t fdcap = fdmax + 32;
        pdc_byte *fdbuf = (pdc_byte *)pdc_malloc_tmp(pdc, fdcap, "pdf_rewrite_cff", NULL, NULL);
        size_t *fdph = (size_t *)pdc_malloc_tmp(
            pdc, pdc_mul_size(pdc, (size_t)nd, sizeof(size_t), "pdf_rewrite_cff"),
            "pdf_rewrite_cff", NULL, NULL);
        size_t *fdlen = (size_t *)pdc_malloc_tmp(
            pdc, pdc_mul_size(pdc, (size_t)nd, sizeof(size_t), "pdf_rewrite_cff"),
            "pdf_rewrite_cff", NULL, NULL);
        size_t fdtotal = 0;
        for (int pass = 0; pass < 2; ++pass)
        {
            if (pass == 1)
            {
                int so = cff_offsize((pdc_uint32)fdtotal + 1);
                tt_put_ushort(&out, (unsigned int)nd);
                tt_put_byte(&out, (unsigned int)so);
                pdc_uint32 at = 1;
                cff_put_offset(&out, so, at);
                for (int i = 0; i < nd; ++i)
                {
                    at += (pdc_uint32)fdlen[i];
                    cff_put_offset(&out, so, at);
                }
            }
            for (int i = 0; i < nd; ++i)
            {
                tt_outbuf fb = {pdc, fdbuf, fdcap, 0};
                pdc_uint32 psize = tocidfont ? sub->private_length : sub->fds[i].private_size;
                if (tocidfont)
                {
                    cff_put_integer(&fb, fontname_sid, pdc_false);
                    cff_put_operator(&fb, 256 + 38);
                }
                else
                {
                    const pdc_byte *fd = ttf->img + sub->fds[i].dict_offset;
                    size_t fdlength = sub->fds[i].dict_length;
                    cff_entry e;
                    for (size_t pos = 0; cff_next_entry(fd, fdlength, pos, &e); pos = e.end)
                        if (e.op != 18)
                            tt_put_bytes(&fb, fd + e.start, e.end - e.start);
                }
                cff_put_integer(&fb, (pdc_sint32)psize, tocidfont);
                size_t ph = fb.pos;
                cff_put_longint(&fb, 0);
                cff_put_operator(&fb, 18);
                if (pass == 0)
                {
                    fdlen[i] = fb.pos;
                    fdtotal += fb.pos;
                }
                else
                {
                    fdph[i] = out.pos + ph;
                    tt_put_bytes(&out, fdbuf, fb.pos);
                }
            }
        }
        size_t block = out.pos;
        if (privlen != 0)
            tt_put_bytes(&out, ttf->img + privstart, privlen);
        for (int i = 0; i < nd; ++i)
        {
            pdc_uint32 poff = tocidfont ? sub->private_offset : sub->fds[i].private_offset;
            pdc_uint32 psize = tocidfont ? sub->private_length : sub->fds[i].private_size;
            size_t at = psize != 0 && poff >= privstart ? block + (poff - privstart) : block;
            cff_fill_placeholder(&out, fdph[i], at);
        }
        pdc_free_tmp(pdc, fdph);
        pdc_free_tmp(pdc, fdlen);
        pdc_free_tmp(pdc, fdbuf);
    }
    else if (privlen != 0)
    {
        cff_fill_placeholder(&td, ph_private, out.pos);
        tt_put_bytes(&out, ttf->img + privstart, privlen);
    }

    // the Top DICT, now complete
    memcpy(buf + topdata, topbuf, topdictlen);
    size_t newlen = out.pos;
    pdc_free_tmp(pdc, topbuf);
    pdc_free_tmp(pdc, gid2val);
    pdc_free_tmp(pdc, kept);
    pdc_free_tmp(pdc, offs);

    // the previous image was this record's copy of the table
    pdc_byte *img = (pdc_byte *)pdc_malloc(pdc, newlen, "pdf_rewrite_cff");
    memcpy(img, buf, newlen);
    pdc_free_tmp(pdc, buf);
    pdc_free(pdc, font->ft.img);
    font->ft.img = img;
    font->ft.filelen = (int)newlen;
    font->cff_offset = 0;
    font->cff_length = (pdc_uint32)newlen;
    ttf->img = img;
    ttf->len = newlen;
}
