// The 'CFF ' table of an OpenType font: DICT parser, INDEX reader, and the reading of the
// font's names, glyph count, CID keying, charset and Top DICT metrics.
#include "fontfile/tt_truetype.h"

#include <string.h>

#include "core/pdc_util.h"
#include "fontfile/fnt_cmap.h"
#include "fontfile/fnt_font.h"
#include "options/pdc_glyphname.h"

// SIDs below this name standard strings.
#define TT_CFF_NSTDSTRINGS 391
// Operand stack of a DICT.
#define TT_CFF_MAXOPERANDS 48

// ---- DICT parser ----------------------------------------------------------------------------

int tt_parse_dict_data(tt_file *ttf, const pdc_byte *data, size_t len, tt_cff_dict *dict)
{
    pdc_sint32 stack[TT_CFF_MAXOPERANDS];
    int nstack = 0;
    int pending = 0;
    size_t p = 0;
    (void)ttf;
    while (p < len)
    {
        int b = data[p];
        if (!(b <= 27 || b == 31 || b == 255))
        {
            // a run of more than 48 operands restarts the stack
            if (nstack == TT_CFF_MAXOPERANDS)
                nstack = 0;
            pdc_sint32 v = 0;
            if (b == 28)
            {
                if (p + 2 < len)
                    v = (pdc_short)(data[p + 1] << 8 | data[p + 2]);
                p += 3;
            }
            else if (b == 29)
            {
                if (p + 4 < len)
                    v = (pdc_sint32)((pdc_uint32)data[p + 1] << 24 | (pdc_uint32)data[p + 2] << 16 |
                                     (pdc_uint32)data[p + 3] << 8 | data[p + 4]);
                p += 5;
            }
            else if (b == 30)
            {
                // a real number: its nibbles up to 0xF; the operand counts as 0
                ++p;
                while (p < len && (data[p] & 0x0F) != 0x0F && (data[p] & 0xF0) != 0xF0)
                    ++p;
                ++p;
            }
            else if (b <= 246)
            {
                v = b - 139;
                p += 1;
            }
            else if (b <= 250)
            {
                if (p + 1 < len)
                    v = (b - 247) * 256 + data[p + 1] + 108;
                p += 2;
            }
            else
            {
                if (p + 1 < len)
                    v = -(b - 251) * 256 - data[p + 1] - 108;
                p += 2;
            }
            stack[nstack++] = v;
            ++pending;
            continue;
        }
        int op = b;
        if (b == 12)
            op = p + 1 < len ? 256 + data[++p] : -1;
        pdc_sint32 a0 = nstack > 0 ? stack[0] : 0;
        pdc_sint32 a1 = nstack > 1 ? stack[1] : 0;
        pdc_sint32 a2 = nstack > 2 ? stack[2] : 0;
        switch (op)
        {
        case 2: dict->fullname = (pdc_ushort)a0; break;
        case 3: dict->familyname = (pdc_ushort)a0; break;
        case 5:
            for (int i = 0; i < 4; ++i)
                dict->fontbbox[i] = (pdc_short)(nstack > i ? stack[i] : 0);
            break;
        case 15: dict->charset = (pdc_uint32)a0; break;
        case 16: dict->encoding = (pdc_uint32)a0; break;
        case 17: dict->charstrings = (pdc_uint32)a0; break;
        case 18:
            dict->private_size = (pdc_ushort)a0;
            dict->private_offset = (pdc_uint32)a1;
            break;
        case 19: dict->subrs = (pdc_uint32)a0; break;
        case 20: dict->defaultwidthx = (pdc_ushort)a0; break;
        case 21: dict->nominalwidthx = (pdc_ushort)a0; break;
        case 257: dict->isfixedpitch = (pdc_ushort)a0; break;
        case 258: dict->italicangle = a0; break;
        case 259: dict->underlineposition = (pdc_short)a0; break;
        case 260: dict->underlinethickness = (pdc_short)a0; break;
        case 286:
            dict->ros_registry = (pdc_ushort)a0;
            dict->ros_ordering = (pdc_ushort)a1;
            dict->ros_supplement = (pdc_ushort)a2;
            break;
        case 292: dict->fdarray = (pdc_uint32)a0; break;
        case 293: dict->fdselect = (pdc_uint32)a0; break;
        case 294: dict->fontname = (pdc_ushort)a0; break;
        default: break;
        }
        nstack = 0;
        pending = 0;
        ++p;
    }
    return pending == 0;
}

// ---- INDEX ------------------------------------------------------------------------------------

// An INDEX whose offsets are checked once: they start at 1, never descend, and the data
// they delimit lies inside the table.
struct tt_cff_index
{
    pdc_uint32 count;
    int offsize;
    pdc_uint32 offsets; // position of the offset array
    pdc_uint32 base;    // position before the first data byte (offsets count from 1)
    pdc_uint32 end;     // position behind the INDEX
};

static pdc_uint32 tt_cff_offset(tt_file *ttf, const tt_cff_index *x, pdc_uint32 i)
{
    tt_seek(ttf, x->offsets + i * (pdc_uint32)x->offsize);
    return tt_get_offset(ttf, x->offsize);
}

// Reads the INDEX at `pos` inside a table that ends at `tabend`. Raises 7073/7071.
static void tt_cff_read_index(tt_file *ttf, pdc_uint32 pos, pdc_uint32 tabend, tt_cff_index *x)
{
    memset(x, 0, sizeof *x);
    tt_seek(ttf, pos);
    x->count = tt_get_ushort(ttf);
    tt_check(ttf);
    if (x->count == 0)
    {
        x->end = pos + 2;
        return;
    }
    x->offsize = tt_get_byte(ttf);
    tt_check(ttf);
    if (x->offsize < 1 || x->offsize > 4)
        tt_error_corrupt(ttf);
    x->offsets = pos + 3;
    tt_need(ttf, (size_t)x->count + 1, (size_t)x->offsize);
    x->base = x->offsets + (x->count + 1) * (pdc_uint32)x->offsize - 1;
    pdc_uint32 prev = 0;
    for (pdc_uint32 i = 0; i <= x->count; ++i)
    {
        pdc_uint32 off = tt_get_offset(ttf, x->offsize);
        if ((i == 0 && off != 1) || off < prev || (uint64_t)x->base + off > tabend)
            tt_error_corrupt(ttf);
        prev = off;
    }
    tt_check(ttf);
    x->end = x->base + prev;
}

// Item i as a new zero-terminated string owned by the caller.
static char *tt_cff_index_string(tt_file *ttf, const tt_cff_index *x, pdc_uint32 i)
{
    pdc_uint32 a = tt_cff_offset(ttf, x, i);
    pdc_uint32 b = tt_cff_offset(ttf, x, i + 1);
    tt_check(ttf);
    size_t n = b - a;
    char *s = (char *)pdc_malloc(ttf->pdc, n + 1, "tt_read_CFF_");
    tt_seek(ttf, x->base + a);
    tt_read(ttf, s, n);
    s[n] = 0;
    return s;
}

// ---- the table --------------------------------------------------------------------------------

// The text of a SID: a standard string or one of the font's own; null for none.
static const char *tt_cff_sid2string(const tt_tab_CFF_ *cff, int sid)
{
    if (sid < TT_CFF_NSTDSTRINGS)
        return pdc_get_cff_stdglyphname(sid);
    int i = sid - TT_CFF_NSTDSTRINGS;
    return i < cff->string_count ? cff->strings[i] : NULL;
}

static void tt_cff_set_name(tt_file *ttf, char **field, int sid)
{
    const char *s = tt_cff_sid2string(ttf->tab_CFF_, sid);
    if (*field == NULL && sid != 0 && s != NULL && *s != 0)
        *field = pdc_strdup(ttf->pdc, s);
}

// The SID (name-keyed) or CID (CID-keyed) of every glyph from the charset; glyph names for
// a name-keyed font, the CID-to-GID table for a CID-keyed one.
static void tt_cff_charset(tt_file *ttf, const tt_cff_dict *dict)
{
    pdc_core *pdc = ttf->pdc;
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    fnt_font *font = ttf->font;
    int n = ttf->numGlyphs;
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
        tt_seek(ttf, tt_add_offset(ttf, cff->offset, dict->charset));
        int format = tt_get_byte(ttf);
        int g = 1;
        if (format == 0)
        {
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
                for (pdc_uint32 k = 0; k <= left && g < n; ++k, ++g)
                    sids[g] = (pdc_ushort)(first + k);
            }
        }
        tt_check(ttf);
    }
    // the Expert charsets (1 and 2) give no names

    if (cff->iscid || dict->charset > 2)
    {
        int maxcid = 0;
        for (int g = 0; g < n; ++g)
            if (sids[g] > maxcid)
                maxcid = sids[g];
        cff->sid2gid_count = maxcid + 1;
        cff->sid2gid = (pdc_ushort *)pdc_calloc(pdc, (size_t)cff->sid2gid_count * sizeof(pdc_ushort),
                                                "tt_read_CFF_");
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
        int m = n < font->numglyphs ? n : font->numglyphs;
        for (int g = 1; g < m && font->glyphnames != NULL; ++g)
        {
            const char *s = tt_cff_sid2string(cff, sids[g]);
            if (s != NULL && font->glyphnames[g] == NULL)
                font->glyphnames[g] = pdc_strdup(pdc, s);
        }
    }
    pdc_free_tmp(pdc, sids);
}

// The Encoding: StandardEncoding (7) and ExpertEncoding (8) by number, else a code-to-GID
// table of the font's own (built-in, -2).
static void tt_cff_encoding(tt_file *ttf, const tt_cff_dict *dict)
{
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    if (dict->encoding == 0 || dict->encoding == 1)
    {
        ttf->enc = dict->encoding == 0 ? 7 : 8;
        return;
    }
    ttf->enc = -2;
    tt_seek(ttf, tt_add_offset(ttf, cff->offset, dict->encoding));
    int format = tt_get_byte(ttf);
    tt_check(ttf);
    cff->code2gid = (pdc_ushort *)pdc_calloc(ttf->pdc, 256 * sizeof(pdc_ushort), "tt_read_CFF_");
    int n = ttf->numGlyphs;
    if ((format & 1) == 0)
    {
        int ncodes = tt_get_byte(ttf);
        for (int i = 1; i <= ncodes; ++i)
        {
            int code = tt_get_byte(ttf);
            if (i < n)
                cff->code2gid[code] = (pdc_ushort)i;
        }
    }
    else
    {
        int nranges = tt_get_byte(ttf);
        int gid = 1;
        for (int r = 0; r < nranges; ++r)
        {
            int code = tt_get_byte(ttf);
            int left = tt_get_byte(ttf);
            for (int k = 0; k <= left; ++k, ++gid, code = (code + 1) & 0xFF)
                if (gid < n)
                    cff->code2gid[code] = (pdc_ushort)gid;
        }
    }
    if (format & 0x80)
    {
        int nsups = tt_get_byte(ttf);
        for (int i = 0; i < nsups; ++i)
        {
            int code = tt_get_byte(ttf);
            int sid = tt_get_ushort(ttf);
            if (sid < cff->sid2gid_count)
                cff->code2gid[code] = cff->sid2gid[sid];
        }
    }
    tt_check(ttf);
}

int tt_read_CFF_(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    pdc_uint32 tab = cff->offset;
    pdc_uint32 tabend = tt_add_offset(ttf, cff->offset, cff->length);
    tt_cff_dict dict;
    memset(&dict, 0, sizeof dict);
    dict.underlineposition = -100;
    dict.underlinethickness = 50;

    tt_seek(ttf, tab + 2);
    int hdrsize = tt_get_byte(ttf);
    tt_check(ttf);

    tt_cff_index names;
    tt_cff_read_index(ttf, tt_add_offset(ttf, tab, (pdc_uint32)hdrsize), tabend, &names);
    if (names.count > 1)
    {
        pdc_set_errmsg(pdc, 7081, NULL, NULL, NULL, NULL);
        return 0;
    }
    char *fontname = names.count == 1 ? tt_cff_index_string(ttf, &names, 0) : NULL;
    if (fontname != NULL)
    {
        if (ttf->namesonly && ttf->psname == NULL)
            ttf->psname = fontname;
        else
            pdc_free(pdc, fontname);
    }

    tt_cff_index top;
    tt_cff_read_index(ttf, names.end, tabend, &top);
    if (top.count == 0)
    {
        pdc_set_errmsg(pdc, 7083, NULL, NULL, NULL, NULL);
        return 0;
    }
    pdc_uint32 t0 = tt_cff_offset(ttf, &top, 0), t1 = tt_cff_offset(ttf, &top, 1);
    tt_check(ttf);
    if (t1 <= t0)
    {
        pdc_set_errmsg(pdc, 7083, NULL, NULL, NULL, NULL);
        return 0;
    }
    if (!tt_parse_dict_data(ttf, ttf->img + top.base + t0, t1 - t0, &dict))
    {
        pdc_set_errmsg(pdc, 7071, NULL, NULL, NULL, NULL);
        return 0;
    }

    tt_cff_index strings;
    tt_cff_read_index(ttf, top.end, tabend, &strings);
    if (strings.count > 0)
    {
        cff->strings = (char **)pdc_calloc(pdc, strings.count * sizeof(char *), "tt_read_CFF_");
        cff->string_count = (int)strings.count;
        for (pdc_uint32 i = 0; i < strings.count; ++i)
            cff->strings[i] = tt_cff_index_string(ttf, &strings, i);
    }
    tt_cff_set_name(ttf, &ttf->fullname, dict.fullname);
    tt_cff_set_name(ttf, &ttf->familyname, dict.familyname);
    if (ttf->namesonly)
        return 1;

    if (dict.ros_registry >= TT_CFF_NSTDSTRINGS &&
        tt_cff_sid2string(cff, dict.ros_registry) != NULL)
    {
        const char *ordering = dict.ros_ordering >= TT_CFF_NSTDSTRINGS
                                   ? tt_cff_sid2string(cff, dict.ros_ordering)
                                   : NULL;
        if (ordering == NULL)
        {
            pdc_set_errmsg(pdc, 7085, NULL, NULL, NULL, NULL);
            return 0;
        }
        cff->iscid = pdc_true;
        ttf->regisadobe = strcmp(tt_cff_sid2string(cff, dict.ros_registry), "Adobe") == 0;
        int cc = fnt_get_charcoll(ordering);
        ttf->charcoll = cc > 0 ? cc : 6;
        ttf->supplement = dict.ros_supplement;
    }

    if (dict.charstrings == 0)
    {
        pdc_set_errmsg(pdc, 7082, NULL, NULL, NULL, NULL);
        return 0;
    }
    tt_cff_index cs;
    tt_cff_read_index(ttf, tt_add_offset(ttf, tab, dict.charstrings), tabend, &cs);
    cff->charstrings = dict.charstrings;
    ttf->numGlyphs = (int)cs.count;
    if (ttf->numGlyphs == 0)
    {
        pdc_set_errmsg(pdc, 7082, NULL, NULL, NULL, NULL);
        return 0;
    }
    memcpy(cff->fontbbox, dict.fontbbox, sizeof cff->fontbbox);
    cff->italicangle = dict.italicangle;
    cff->isfixedpitch = dict.isfixedpitch;
    cff->underlineposition = dict.underlineposition;
    cff->underlinethickness = dict.underlinethickness;
    tt_cff_charset(ttf, &dict);
    tt_cff_encoding(ttf, &dict);
    return 1;
}

void tt_cleanup_CFF_(tt_file *ttf)
{
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    if (cff == NULL)
        return;
    for (int i = 0; i < cff->string_count; ++i)
        pdc_free(ttf->pdc, cff->strings[i]);
    pdc_free(ttf->pdc, cff->strings);
    pdc_free(ttf->pdc, cff->sid2gid);
    pdc_free(ttf->pdc, cff->code2gid);
    pdc_free(ttf->pdc, cff);
    ttf->tab_CFF_ = NULL;
}
