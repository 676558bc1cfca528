// The rewrite of a CFF font program: a CharStrings INDEX of the used glyphs, and the
// conversion of a name-keyed program into a CID-keyed one (registry Adobe, ordering
// Identity). The header, Name INDEX and Top DICT INDEX are rebuilt; String INDEX, Global
// Subrs and Private DICTs with their Local Subrs are copied as blocks.
#include "font/pdf_subset.h"

#include <string.h>

#include <type_traits>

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

// The count, offSize and offsets of an INDEX of n items, item i len(i) bytes, total bytes
// in all.
template <typename F> static void cff_put_index_head(tt_outbuf *out, int n, size_t total, F len)
{
    int so = cff_offsize((pdc_uint32)total + 1);
    tt_put_ushort(out, (unsigned int)n);
    tt_put_byte(out, (unsigned int)so);
    pdc_uint32 at = 1;
    cff_put_offset(out, so, at);
    for (int i = 0; i < n; ++i)
    {
        at += (pdc_uint32)len(i);
        cff_put_offset(out, so, at);
    }
}

// An INDEX of one item.
static void cff_put_single_index(tt_outbuf *out, const pdc_byte *data, size_t len)
{
    cff_put_index_head(out, 1, len, [len](int) { return len; });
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

// ---- glyphs the accented-character form needs -----------------------------------------------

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

// ---- the rewrite's state ------------------------------------------------------------------

// What the stages of one rewrite read from the source and build; its blocks are temporary
// memory.
struct cff_rewrite
{
    pdc_core *pdc;
    tt_file *ttf;
    pdf_font *font;
    tt_cff_subset *sub;
    pdc_bool tocidfont, iscid, cidresult;
    pdc_bool logg5;
    // the source CharStrings INDEX
    int count;
    pdc_uint32 *offs; // count + 1
    size_t csbase;    // offsets count from here
    // the glyphs kept, in source order; glyph 0 always
    int *kept;
    int nkept;
    size_t csdata; // their charstring bytes
    // the source Top DICT
    const pdc_byte *top;
    size_t toplen;
    int charset_kind; // predefined charsets 0, 1, 2; 3 for the font's own
    // names and new strings
    const char *fontname;
    const char *strs[8];
    int nstrs;
    size_t strbytes;
    int notice_sid, copyright_sid, weight_sid, ps_sid, fontname_sid;
    // Private DICTs with their Local Subrs: one block copied whole
    pdc_uint32 privstart, privend;
    size_t privlen;
    // the source Font DICTs
    int nfd;
    size_t fdbytes, fdmax;
    pdc_ushort *gid2val; // glyph id to CID (CID-keyed source) or SID (name-keyed source)
    // the new table, and the new Top DICT with placeholders for the offsets known later
    pdc_byte *buf;
    tt_outbuf out;
    pdc_byte *topbuf;
    tt_outbuf td;
    size_t ph_charset, ph_charstrings, ph_private, ph_fdselect, ph_fdarray;
    size_t topdictlen, topdata;
};
static_assert(std::is_trivially_destructible_v<cff_rewrite>);

// ---- reading the source: subset selection ------------------------------------------------

// The offsets of the source CharStrings INDEX. Raises 7071/7073, 1000.
static void cff_read_charstrings(cff_rewrite *rw)
{
    pdc_core *pdc = rw->pdc;
    tt_file *ttf = rw->ttf;
    pdc_logg_cond(pdc, 5, trc_font, "\t\trebuilding CharStrings INDEX\n");
    pdc_uint32 cspos = ttf->tab_CFF_->charstrings;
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
    rw->count = count;
    rw->offs = offs;
    for (int i = 0; i <= count; ++i)
    {
        offs[i] = tt_get_offset(ttf, offsize);
        if (pdc_logg_is_enabled(pdc, 6, trc_font))
            pdc_logg(pdc, "\t\t\t[%d] offset: %d\n", i, (int)offs[i]);
    }
    tt_check(ttf);
    rw->csbase = tt_tell(ttf) - 1; // offsets count from 1
    if (offs[0] != 1)
        tt_error_corrupt(ttf);
    for (int i = 0; i < count; ++i)
        if (offs[i] > offs[i + 1])
            tt_error_corrupt(ttf);
    if (rw->csbase + offs[count] > ttf->len)
        tt_error_corrupt(ttf);
}

// The glyphs kept: all, or glyph 0 and the used ones. Raises 1000.
static void cff_select_glyphs(cff_rewrite *rw, pdc_bool tosubset)
{
    pdc_core *pdc = rw->pdc;
    int count = rw->count;
    rw->kept = (int *)pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t)count, sizeof(int), "pdf_rewrite_cff"),
        "pdf_rewrite_cff", NULL, NULL);
    rw->nkept = 0;
    rw->csdata = 0;
    if (rw->logg5 && tosubset)
        pdc_logg(pdc, "\t\t\tglyphs will be removed:");
    int dropped = 0;
    for (int g = 0; g < count; ++g)
    {
        if (!tosubset || g == 0 || pdf_subset_has_glyph(rw->font, g))
        {
            rw->kept[rw->nkept++] = g;
            rw->csdata += rw->offs[g + 1] - rw->offs[g];
        }
        else if (rw->logg5)
        {
            if (dropped++ % 10 == 0)
                pdc_logg(pdc, "\n\t\t\t");
            pdc_logg(pdc, "%4d ", g);
        }
    }
    if (rw->logg5 && tosubset)
        pdc_logg(pdc, "\n");
}

// The source Top DICT and the kind of its charset. Raises 7071/7073.
static void cff_read_top(cff_rewrite *rw)
{
    tt_cff_subset *sub = rw->sub;
    rw->top = rw->ttf->img + sub->top_dict_offset;
    rw->toplen = sub->top_dict_length;
    if ((uint64_t)sub->top_dict_offset + rw->toplen > rw->ttf->len)
        tt_error_corrupt(rw->ttf);
    rw->charset_kind = 3;
    cff_entry e;
    for (size_t pos = 0; cff_next_entry(rw->top, rw->toplen, pos, &e); pos = e.end)
        if (e.op == 15)
            rw->charset_kind = e.arg0 >= 0 && e.arg0 <= 2 ? e.arg0 : 3;
}

// Appends a string of the new String INDEX; its SID.
static int cff_add_string(cff_rewrite *rw, const char *text)
{
    rw->strs[rw->nstrs] = text;
    return CFF_NSTDSTRINGS + rw->nstrs++;
}

// The font's name and, for a converted font, the strings of the new String INDEX.
static void cff_collect_strings(cff_rewrite *rw)
{
    tt_cff_subset *sub = rw->sub;
    rw->fontname = sub->name != NULL ? sub->name : rw->font->ft.name;
    if (rw->fontname == NULL)
        rw->fontname = "";
    rw->nstrs = 0;
    if (rw->tocidfont)
    {
        cff_add_string(rw, "Adobe");
        cff_add_string(rw, "Identity");
        if (sub->notice != NULL && sub->notice_sid >= CFF_NSTDSTRINGS)
            rw->notice_sid = cff_add_string(rw, sub->notice);
        if (sub->copyright != NULL && sub->copyright_sid >= CFF_NSTDSTRINGS)
            rw->copyright_sid = cff_add_string(rw, sub->copyright);
        if (sub->weight != NULL && sub->weight_sid >= CFF_NSTDSTRINGS)
            rw->weight_sid = cff_add_string(rw, sub->weight);
        rw->ps_sid = cff_add_string(rw, "/FSType 8 def");
        rw->fontname_sid = cff_add_string(rw, rw->fontname);
    }
    rw->strbytes = 0;
    for (int i = 0; i < rw->nstrs; ++i)
        rw->strbytes += strlen(rw->strs[i]);
}

// Where the Private DICTs and their Local Subrs lie, and the sizes of the Font DICTs.
// Raises 7071/7073.
static void cff_measure_private(cff_rewrite *rw)
{
    tt_file *ttf = rw->ttf;
    tt_cff_subset *sub = rw->sub;
    rw->privstart = rw->privend = 0;
    rw->nfd = rw->iscid ? (int)sub->fd_count : 0;
    if (rw->iscid && rw->nfd == 0)
        tt_error_corrupt(ttf);
    if (rw->iscid)
    {
        for (int i = 0; i < rw->nfd; ++i)
        {
            const tt_cff_fdentry *fd = &sub->fds[i];
            if (fd->private_size == 0)
                continue;
            pdc_uint32 end = cff_private_end(ttf, fd->private_offset, fd->private_size);
            if (rw->privend == 0 || fd->private_offset < rw->privstart)
                rw->privstart = fd->private_offset;
            if (end > rw->privend)
                rw->privend = end;
        }
    }
    else if (sub->private_length != 0)
    {
        rw->privstart = sub->private_offset;
        rw->privend = cff_private_end(ttf, sub->private_offset, sub->private_length);
    }
    rw->privlen = rw->privend > rw->privstart ? rw->privend - rw->privstart : 0;
    // the Font DICTs are copied but for their Private entry
    rw->fdbytes = rw->fdmax = 0;
    for (int i = 0; i < rw->nfd; ++i)
    {
        const tt_cff_fdentry *fd = &sub->fds[i];
        if ((size_t)fd->dict_offset + fd->dict_length > (size_t)ttf->len)
            tt_error_corrupt(ttf);
        rw->fdbytes += fd->dict_length;
        if (fd->dict_length > rw->fdmax)
            rw->fdmax = fd->dict_length;
    }
}

// The CID or SID of every source glyph. Raises 1000.
static void cff_map_glyphs(cff_rewrite *rw)
{
    const tt_tab_CFF_ *cff = rw->ttf->tab_CFF_;
    int count = rw->count;
    pdc_ushort *gid2val = (pdc_ushort *)pdc_calloc_tmp(
        rw->pdc, pdc_mul_size(rw->pdc, (size_t)count, sizeof(pdc_ushort), "pdf_rewrite_cff"),
        "pdf_rewrite_cff", NULL, NULL);
    rw->gid2val = gid2val;
    if (rw->tocidfont)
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
        int kind = rw->charset_kind;
        const pdc_ushort *tab = kind == 1 ? tt_expert_gid2sid : kind == 2 ? tt_expertsubset_gid2sid : NULL;
        int size = kind == 1 ? 166 : kind == 2 ? 87 : 229;
        for (int g = 0; g < count && g < size; ++g)
            gid2val[g] = tab != NULL ? tab[g] : (pdc_ushort)g;
    }
}

// ---- DICT rewriting ----------------------------------------------------------------------

// A placeholder for an offset known later, then its operator; the placeholder's position.
static size_t cff_put_placeholder(tt_outbuf *out, int op)
{
    size_t at = out->pos;
    cff_put_longint(out, 0);
    cff_put_operator(out, op);
    return at;
}

static void cff_put_sid_entry(tt_outbuf *out, int sid, int op)
{
    if (sid == 0)
        return;
    cff_put_integer(out, sid, pdc_false);
    cff_put_operator(out, op);
}

// Whether a source Top DICT entry goes to the new one as it is.
static pdc_bool cff_keeps_top_entry(const cff_rewrite *rw, const cff_entry *e)
{
    int op = e->op;
    if (rw->tocidfont)
        return op == 5 || op == 13 || op == 14 || op == 257 || op == 258 || op == 261 || op == 262 ||
               op == 263 || op == 264 || (op == 4 && e->arg0 < CFF_NSTDSTRINGS);
    return op != 15 && op != 16 && op != 17 && op != 18 && op != 292 && op != 293;
}

// The new Top DICT: the ROS and strings of a converted font, the source entries kept, and
// placeholders for the offsets. Raises 1000.
static void cff_build_top(cff_rewrite *rw)
{
    size_t topcap = rw->toplen + 128;
    rw->topbuf = (pdc_byte *)pdc_malloc_tmp(rw->pdc, topcap, "pdf_rewrite_cff", NULL, NULL);
    rw->td = {rw->pdc, rw->topbuf, topcap, 0};
    tt_outbuf *td = &rw->td;
    if (rw->tocidfont)
    {
        cff_put_integer(td, 391, pdc_false);
        cff_put_integer(td, 392, pdc_false);
        cff_put_integer(td, 0, pdc_false);
        cff_put_operator(td, 256 + 30);
        cff_put_sid_entry(td, rw->notice_sid, 1);
        cff_put_sid_entry(td, rw->copyright_sid, 256);
        cff_put_sid_entry(td, rw->weight_sid, 4);
    }
    cff_entry e;
    for (size_t pos = 0; cff_next_entry(rw->top, rw->toplen, pos, &e); pos = e.end)
        if (cff_keeps_top_entry(rw, &e))
            tt_put_bytes(td, rw->top + e.start, e.end - e.start);
    if (rw->tocidfont)
    {
        cff_put_integer(td, rw->ps_sid, pdc_false);
        cff_put_operator(td, 256 + 21);
        cff_put_integer(td, rw->count, pdc_false);
        cff_put_operator(td, 256 + 34);
    }
    rw->ph_charset = cff_put_placeholder(td, 15);
    rw->ph_charstrings = cff_put_placeholder(td, 17);
    if (!rw->cidresult && rw->privlen != 0)
    {
        cff_put_integer(td, (pdc_sint32)rw->sub->private_length, pdc_false);
        rw->ph_private = cff_put_placeholder(td, 18);
    }
    if (rw->cidresult)
    {
        rw->ph_fdselect = cff_put_placeholder(td, 256 + 37);
        rw->ph_fdarray = cff_put_placeholder(td, 256 + 36);
    }
    rw->topdictlen = td->pos;
}

// ---- INDEX writing -----------------------------------------------------------------------

// Header, Name INDEX, Top DICT INDEX (its data filled in last), String INDEX and Global
// Subrs. Raises 7071/7073.
static void cff_write_indexes(cff_rewrite *rw)
{
    tt_file *ttf = rw->ttf;
    tt_cff_subset *sub = rw->sub;
    tt_outbuf *out = &rw->out;
    tt_put_byte(out, 1);
    tt_put_byte(out, 0);
    tt_put_byte(out, 4);
    tt_put_byte(out, 4);
    cff_put_single_index(out, (const pdc_byte *)rw->fontname, strlen(rw->fontname));
    cff_put_single_index(out, rw->topbuf, rw->topdictlen);
    rw->topdata = out->pos - rw->topdictlen;

    if (rw->tocidfont)
    {
        cff_put_index_head(out, rw->nstrs, rw->strbytes, [&](int i) { return strlen(rw->strs[i]); });
        for (int i = 0; i < rw->nstrs; ++i)
            tt_put_string(out, rw->strs[i]);
    }
    else
    {
        if ((uint64_t)sub->strings_offset + sub->strings_length > ttf->len)
            tt_error_corrupt(ttf);
        tt_put_bytes(out, ttf->img + sub->strings_offset, sub->strings_length);
    }

    if ((uint64_t)sub->gsubrs_offset + sub->gsubrs_length > ttf->len)
        tt_error_corrupt(ttf);
    tt_put_bytes(out, ttf->img + sub->gsubrs_offset, sub->gsubrs_length);
}

// The charset, format 2: runs of consecutive SIDs or CIDs of the kept glyphs.
static void cff_write_charset(cff_rewrite *rw)
{
    tt_outbuf *out = &rw->out;
    const int *kept = rw->kept;
    cff_fill_placeholder(&rw->td, rw->ph_charset, out->pos);
    tt_put_byte(out, 2);
    for (int i = 1; i < rw->nkept;)
    {
        int first = rw->gid2val[kept[i]];
        int j = i + 1;
        while (j < rw->nkept && rw->gid2val[kept[j]] == first + (j - i) && j - i < 0xFFFF)
            ++j;
        if (rw->logg5 && rw->cidresult)
            pdc_logg(rw->pdc, "\t\t\tCID: x%04X - x%04X, nLeft:%3d, GID:%5d -> %d\n", first,
                     first + (j - i - 1), j - i - 1, kept[i], kept[j - 1]);
        tt_put_ushort(out, (unsigned int)first);
        tt_put_ushort(out, (unsigned int)(j - i - 1));
        i = j;
    }
}

// The Font DICT of a source glyph: binary search over the source ranges.
static int cff_fd_of(const cff_rewrite *rw, int g)
{
    const tt_cff_subset *sub = rw->sub;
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
    return sub->fdselect[lo].fd < rw->nfd ? sub->fdselect[lo].fd : 0;
}

// The FDSelect of a CID-keyed result: one Font DICT for a converted font, else the source
// glyphs' own, format 0 or in ranges (format 3).
static void cff_write_fdselect(cff_rewrite *rw)
{
    tt_outbuf *out = &rw->out;
    int gidcount = rw->nkept;
    cff_fill_placeholder(&rw->td, rw->ph_fdselect, out->pos);
    if (rw->tocidfont)
    {
        tt_put_byte(out, 3);
        tt_put_ushort(out, 1);
        tt_put_ushort(out, 0);
        tt_put_byte(out, 0);
        tt_put_ushort(out, (unsigned int)gidcount);
        return;
    }
    if (gidcount <= 1000)
    {
        tt_put_byte(out, 0);
        for (int i = 0; i < rw->nkept; ++i)
            tt_put_byte(out, (unsigned int)cff_fd_of(rw, rw->kept[i]));
        return;
    }
    tt_put_byte(out, 3);
    size_t nrpos = out->pos;
    tt_put_ushort(out, 0);
    int nranges = 0, last = -1;
    for (int i = 0; i < rw->nkept; ++i)
    {
        int fd = cff_fd_of(rw, rw->kept[i]);
        if (fd != last)
        {
            tt_put_ushort(out, (unsigned int)i);
            tt_put_byte(out, (unsigned int)fd);
            ++nranges;
            last = fd;
        }
    }
    tt_put_ushort(out, (unsigned int)gidcount);
    size_t keep = out->pos;
    out->pos = nrpos;
    tt_put_ushort(out, (unsigned int)nranges);
    out->pos = keep;
}

// The CharStrings INDEX of the kept glyphs.
static void cff_write_charstrings(cff_rewrite *rw)
{
    tt_outbuf *out = &rw->out;
    const int *kept = rw->kept;
    const pdc_uint32 *offs = rw->offs;
    cff_fill_placeholder(&rw->td, rw->ph_charstrings, out->pos);
    size_t csstart = out->pos;
    cff_put_index_head(out, rw->nkept, rw->csdata,
                       [&](int i) { return offs[kept[i] + 1] - offs[kept[i]]; });
    for (int i = 0; i < rw->nkept; ++i)
        tt_put_bytes(out, rw->ttf->img + rw->csbase + offs[kept[i]], offs[kept[i] + 1] - offs[kept[i]]);
    rw->sub->charstrings_length = (pdc_uint32)(out->pos - csstart);
}

// Font DICT i of the result into fb: its own entries (FontName, FontMatrix, ...), Private
// size and a placeholder, whose position goes to *ph; a converted name-keyed font has the
// FontName only.
static void cff_build_fd(const cff_rewrite *rw, int i, tt_outbuf *fb, size_t *ph)
{
    const tt_cff_subset *sub = rw->sub;
    pdc_uint32 psize = rw->tocidfont ? sub->private_length : sub->fds[i].private_size;
    if (rw->tocidfont)
    {
        cff_put_integer(fb, rw->fontname_sid, pdc_false);
        cff_put_operator(fb, 256 + 38);
    }
    else
    {
        const pdc_byte *fd = rw->ttf->img + sub->fds[i].dict_offset;
        size_t fdlength = sub->fds[i].dict_length;
        cff_entry e;
        for (size_t pos = 0; cff_next_entry(fd, fdlength, pos, &e); pos = e.end)
            if (e.op != 18)
                tt_put_bytes(fb, fd + e.start, e.end - e.start);
    }
    cff_put_integer(fb, (pdc_sint32)psize, rw->tocidfont);
    *ph = cff_put_placeholder(fb, 18);
}

// ---- FDArray and offsets fix-up ---------------------------------------------------------------

// The FDArray and the Private DICT block behind it, each Font DICT's Private offset filled
// in. Raises 1000.
static void cff_write_fdarray(cff_rewrite *rw)
{
    pdc_core *pdc = rw->pdc;
    tt_cff_subset *sub = rw->sub;
    tt_outbuf *out = &rw->out;
    cff_fill_placeholder(&rw->td, rw->ph_fdarray, out->pos);
    int nd = rw->tocidfont ? 1 : rw->nfd;
    size_t fdcap = rw->fdmax + 32;
    pdc_byte *fdbuf = (pdc_byte *)pdc_malloc_tmp(pdc, fdcap, "pdf_rewrite_cff", NULL, NULL);
    size_t *fdph = (size_t *)pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t)nd, sizeof(size_t), "pdf_rewrite_cff"),
        "pdf_rewrite_cff", NULL, NULL);
    size_t *fdlen = (size_t *)pdc_malloc_tmp(
        pdc, pdc_mul_size(pdc, (size_t)nd, sizeof(size_t), "pdf_rewrite_cff"),
        "pdf_rewrite_cff", NULL, NULL);
    // the Font DICTs are built twice: for their lengths, then behind the offsets
    size_t fdtotal = 0;
    for (int i = 0; i < nd; ++i)
    {
        tt_outbuf fb = {pdc, fdbuf, fdcap, 0};
        size_t ph;
        cff_build_fd(rw, i, &fb, &ph);
        fdlen[i] = fb.pos;
        fdtotal += fb.pos;
    }
    cff_put_index_head(out, nd, fdtotal, [&](int i) { return fdlen[i]; });
    for (int i = 0; i < nd; ++i)
    {
        tt_outbuf fb = {pdc, fdbuf, fdcap, 0};
        size_t ph;
        cff_build_fd(rw, i, &fb, &ph);
        fdph[i] = out->pos + ph;
        tt_put_bytes(out, fdbuf, fb.pos);
    }
    size_t block = out->pos;
    if (rw->privlen != 0)
        tt_put_bytes(out, rw->ttf->img + rw->privstart, rw->privlen);
    for (int i = 0; i < nd; ++i)
    {
        pdc_uint32 poff = rw->tocidfont ? sub->private_offset : sub->fds[i].private_offset;
        pdc_uint32 psize = rw->tocidfont ? sub->private_length : sub->fds[i].private_size;
        size_t at = psize != 0 && poff >= rw->privstart ? block + (poff - rw->privstart) : block;
        cff_fill_placeholder(out, fdph[i], at);
    }
    pdc_free_tmp(pdc, fdph);
    pdc_free_tmp(pdc, fdlen);
    pdc_free_tmp(pdc, fdbuf);
}

// The new table replaces the font's image: the previous image was this record's copy of
// the table. Raises 1000.
static void cff_replace_image(cff_rewrite *rw)
{
    pdc_core *pdc = rw->pdc;
    pdf_font *font = rw->font;
    tt_file *ttf = rw->ttf;
    // the Top DICT, now complete
    memcpy(rw->buf + rw->topdata, rw->topbuf, rw->topdictlen);
    size_t newlen = rw->out.pos;
    pdc_free_tmp(pdc, rw->topbuf);
    pdc_free_tmp(pdc, rw->gid2val);
    pdc_free_tmp(pdc, rw->kept);
    pdc_free_tmp(pdc, rw->offs);

    pdc_byte *img = (pdc_byte *)pdc_malloc(pdc, newlen, "pdf_rewrite_cff");
    memcpy(img, rw->buf, newlen);
    pdc_free_tmp(pdc, rw->buf);
    pdc_free(pdc, font->ft.img);
    font->ft.img = img;
    font->ft.filelen = (int)newlen;
    font->cff_offset = 0;
    font->cff_length = (pdc_uint32)newlen;
    ttf->img = img;
    ttf->len = newlen;
}

// ---- the procedure ------------------------------------------------------------------------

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
    cff_rewrite state = {};
    cff_rewrite *rw = &state;
    rw->pdc = pdc;
    rw->ttf = ttf;
    rw->font = font;
    rw->sub = sub;
    rw->tocidfont = tocidfont;
    rw->iscid = cff->iscid;
    rw->cidresult = cff->iscid || tocidfont;
    rw->logg5 = logg5;

    cff_read_charstrings(rw);
    cff_select_glyphs(rw, tosubset);
    pdc_logg_cond(pdc, 5, trc_font, "\t\tsidcount=%d, cidcount=%d, gidcount=%d, oldgidcount=%d\n",
                  cff->sid2gid_count, font->ft.numcids, rw->nkept, rw->count);
    if (!tocidfont && rw->nkept == rw->count)
    {
        pdc_free_tmp(pdc, rw->kept);
        pdc_free_tmp(pdc, rw->offs);
        return;
    }
    pdc_logg_cond(pdc, 5, trc_font, "\t\tcreating new CFF table\n");
    cff_read_top(rw);
    cff_collect_strings(rw);
    cff_measure_private(rw);
    cff_map_glyphs(rw);

    // room for everything; every put is checked against it
    size_t gidcount = (size_t)rw->nkept, nfd = (size_t)rw->nfd;
    size_t bound = 64 + strlen(rw->fontname) + 16 + rw->toplen + 128 + rw->strbytes + 3 +
                   4 * (rw->nstrs + 1) + sub->strings_length + sub->gsubrs_length + 1 + 4 * gidcount +
                   8 + 3 * gidcount + 3 + 5 * (gidcount + 1) + rw->csdata + 3 + 4 * (nfd + 2) +
                   32 * (nfd + 1) + rw->fdbytes + rw->privlen;
    rw->buf = (pdc_byte *)pdc_malloc_tmp(pdc, bound, "pdf_rewrite_cff", NULL, NULL);
    rw->out = {pdc, rw->buf, bound, 0};

    cff_build_top(rw);
    cff_write_indexes(rw);
    cff_write_charset(rw);
    if (rw->cidresult)
        cff_write_fdselect(rw);
    cff_write_charstrings(rw);
    if (rw->cidresult)
        cff_write_fdarray(rw);
    else if (rw->privlen != 0)
    {
        cff_fill_placeholder(&rw->td, rw->ph_private, rw->out.pos);
        tt_put_bytes(&rw->out, ttf->img + rw->privstart, rw->privlen);
    }
    cff_replace_image(rw);
}
