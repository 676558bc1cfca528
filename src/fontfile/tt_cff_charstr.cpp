// Charstrings and subroutines of the 'CFF ' table: the scan for widths, accented
// characters and the operands global subroutines leave, and the Private DICTs.
#include "fontfile/tt_cff.h"

#include <string.h>

#include "core/pdc_util.h"
#include "core/pdc_keyword.h"

// Charstring operator names, for the log.
static constexpr pdc_keyword_entry tt_charoper_list[] = {
    {"hstem", 1},      {"vstem", 3},      {"vmoveto", 4},     {"rlineto", 5},    {"hlineto", 6},
    {"vlineto", 7},    {"rrcurveto", 8},  {"callsubr", 10},   {"return", 11},    {"endchar", 14},
    {"hstemhm", 18},   {"hintmask", 19},  {"cntrmask", 20},   {"rmoveto", 21},   {"hmoveto", 22},
    {"vstemhm", 23},   {"rcurveline", 24}, {"rlinecurve", 25}, {"vvcurveto", 26}, {"hhcurveto", 27},
    {"callgsubr", 29}, {"vhcurveto", 30}, {"hvcurveto", 31},  {"and", 1203},     {"or", 1204},
    {"not", 1205},     {"abs", 1209},     {"add", 1210},      {"sub", 1211},     {"div", 1212},
    {"neg", 1214},     {"eq", 1215},      {"drop", 1218},     {"put", 1220},     {"get", 1221},
    {"ifelse", 1222},  {"random", 1223},  {"mul", 1224},      {"sqrt", 1226},    {"dup", 1227},
    {"exch", 1228},    {"index", 1229},   {"roll", 1230},     {"hflex", 1234},   {"flex", 1235},
    {"hflex1", 1236},  {"flex1", 1237},   {NULL, 0},
};
static_assert(pdc_keytable_ok(tt_charoper_list), "keyword table");
static_assert(sizeof tt_charoper_list / sizeof tt_charoper_list[0] == 48, "47 operators");

// ---- charstrings and subroutines -------------------------------------------------------------

// Decodes the charstring number at p into *v: the bytes used beyond the first (0, 1, 2 or
// 4), or -1 for an operator or a number cut off by the end.
static int tt_get_charstring_number(const pdc_byte *data, size_t p, size_t len, pdc_sint32 *v)
{
    int b = data[p];
    if (b == 28)
    {
        if (p + 2 >= len)
            return -1;
        *v = (pdc_short)(data[p + 1] << 8 | data[p + 2]);
        return 2;
    }
    if (b >= 32 && b <= 246)
    {
        *v = b - 139;
        return 0;
    }
    if (b >= 247 && b <= 254)
    {
        if (p + 1 >= len)
            return -1;
        *v = b <= 250 ? (b - 247) * 256 + data[p + 1] + 108 : -(b - 251) * 256 - data[p + 1] - 108;
        return 1;
    }
    if (b == 255)
    {
        if (p + 4 >= len)
            return -1;
        *v = (pdc_sint32)((pdc_uint32)data[p + 1] << 24 | (pdc_uint32)data[p + 2] << 16 |
                          (pdc_uint32)data[p + 3] << 8 | data[p + 4]);
        return 4;
    }
    return -1;
}

static const tt_gsstack *tt_find_gsstack(const tt_tab_CFF_ *cff, int number)
{
    for (int i = 0; i < cff->gsstack_count; ++i)
        if (cff->gsstack[i].number == number)
            return &cff->gsstack[i];
    return NULL;
}

// Room for one more record, made before the scan allocates its values, so that appending
// never raises while the values belong to no one.
static void tt_reserve_gsstack(tt_file *ttf)
{
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    pdc_grow(ttf->pdc, &cff->gsstack, &cff->gsstack_cap, (size_t)cff->gsstack_count + 1,
             "tt_push_gsstack");
}

// Appends a copy of gs (room reserved); its values pass to the list.
static void tt_push_gsstack(tt_file *ttf, const tt_gsstack *gs)
{
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    cff->gsstack[cff->gsstack_count++] = *gs;
}

// Subroutine nesting that the width search follows, as deep as Type 2 allows.
#define TT_CFF_MAXSUBRDEPTH 10

static pdc_bool tt_cff_subr_bytes(tt_file *ttf, pdc_bool global, int n, const pdc_byte **data,
                                  size_t *len)
{
    const tt_cff_index *x = global ? &ttf->tab_CFF_->global_index : &ttf->tab_CFF_->local_index;
    if (n < 0 || (pdc_uint32)n >= x->count)
        return pdc_false;
    pdc_uint32 a = tt_cff_offset(ttf, x, (pdc_uint32)n);
    pdc_uint32 b = tt_cff_offset(ttf, x, (pdc_uint32)n + 1);
    tt_check(ttf);
    *data = ttf->img + x->base + a;
    *len = b - a;
    return pdc_true;
}

static pdc_bool tt_cff_is_width_op(int b, int nstack)
{
    pdc_bool odd =
        b == 1 || b == 3 || b == 18 || b == 23 || b == 19 || b == 20 || b == 21 || b == 14;
    pdc_bool even = b == 4 || b == 22;
    return (odd && nstack % 2 == 1) || (even && nstack > 0 && nstack % 2 == 0);
}

// A glyph whose first operator calls a subroutine has its width operand decided by the first
// operator inside it: scans the subroutine with the caller's operands up to that operator.
// 1 when decided, 0 when the subroutine returned first (its operands left on the stack),
// -1 when it cannot tell (bad call, too deep, budget spent): then there is no width.
static int tt_cff_width_probe(tt_file *ttf, const pdc_byte *data, size_t len, pdc_sint32 *stack,
                              int *nstack, pdc_short *width, int depth)
{
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    size_t p = 0;
    while (p < len)
    {
        // every token read counts against the budget
        if (cff->probe_budget == 0)
            return -1;
        --cff->probe_budget;
        pdc_sint32 v = 0;
        int used = tt_get_charstring_number(data, p, len, &v);
        if (used >= 0)
        {
            if (*nstack == TT_CFF_MAXOPERANDS)
                return -1;
            stack[(*nstack)++] = v;
            p += (size_t)used + 1;
            continue;
        }
        int b = data[p];
        if (b == 10 || b == 29)
        {
            const pdc_byte *sub;
            size_t sublen;
            if (*nstack == 0 || depth >= TT_CFF_MAXSUBRDEPTH)
                return -1;
            int n = stack[--(*nstack)] + (b == 29 ? cff->global_bias : cff->local_bias);
            if (!tt_cff_subr_bytes(ttf, b == 29, n, &sub, &sublen))
                return -1;
            int r = tt_cff_width_probe(ttf, sub, sublen, stack, nstack, width, depth + 1);
            if (r != 0)
                return r;
            ++p;
            continue;
        }
        if (b == 11)
            return 0;
        if (tt_cff_is_width_op(b, *nstack))
            *width = (pdc_short)stack[0];
        return 1;
    }
    return -1;
}

// The GID of a StandardEncoding code through the font's SID-to-GID table, 0 for none.
static int tt_cff_code2gid_std(const tt_tab_CFF_ *cff, pdc_sint32 code)
{
    if (code < 0 || code > 255)
        return 0;
    int sid = tt_stdenc_code2sid[code];
    return cff->sid2gid != NULL && sid < cff->sid2gid_count ? cff->sid2gid[sid] : 0;
}

// The scan reads each charstring once and follows subroutines only while it looks for the
// width (depth-capped, within a budget that the table's length sets), so its time stays

// The state of one charstring scan.
struct tt_cs_scan
{
    tt_file *ttf;
    const tt_tab_CFF_ *cff;
    const pdc_byte *data;
    size_t len;
    pdc_bool logg;
    pdc_sint32 stack[TT_CFF_MAXOPERANDS];
    int nstack;
    int nhints;
    int pending_gsubr;
    int since_gsubr; // operands read since the pending callgsubr
    pdc_bool first;
};

// Pushes the number at p (used bytes beyond the first); returns the position behind it.
static size_t tt_cs_push_number(tt_cs_scan *s, size_t p, int used, pdc_sint32 v)
{
    pdc_core *pdc = s->ttf->pdc;
    // a subroutine searched for the width can hand back a full stack
    if (s->nstack >= TT_CFF_MAXOPERANDS)
        s->nstack = 0;
    s->stack[s->nstack++] = v;
    ++s->since_gsubr;
    if (s->logg)
    {
        if (s->data[p] == 255)
            pdc_logg(pdc, "%g", v / 65536.0);
        else
            pdc_logg(pdc, "%d ", (int)v);
    }
    if (s->nstack == TT_CFF_MAXOPERANDS)
    {
        if (s->logg)
            pdc_logg(pdc, " - too much operands, %d -  ", s->nstack);
        s->nstack = 0;
    }
    return p + (size_t)used + 1;
}

static void tt_cs_log_operator(const tt_cs_scan *s, size_t p)
{
    int b = s->data[p];
    int code = b == 12 ? (p + 1 < s->len ? 1200 + s->data[p + 1] : -1) : b;
    const char *name = pdc_get_keyword(code, tt_charoper_list);
    if (name != NULL)
        pdc_logg(s->ttf->pdc, "%s", name);
    else
        pdc_logg(s->ttf->pdc, "( *** UNKNOWN operator %d  *** )", code);
}

// The first operator of a glyph decides its width. When it calls a subroutine that returns
// undecided, the scan goes on with what the subroutine left on the stack: returns 1 then.
// Otherwise 0, with *nargs less the width operand.
static int tt_cs_first_operator(tt_cs_scan *s, size_t p, pdc_short *width, int *nargs)
{
    int b = s->data[p];
    s->first = pdc_false;
    if ((b == 10 || b == 29) && width != NULL && s->nstack > 0)
    {
        // the width is decided inside the subroutine; the call itself is scanned after
        const pdc_byte *sub;
        size_t sublen;
        pdc_sint32 probe[TT_CFF_MAXOPERANDS];
        int nprobe = s->nstack - 1;
        memcpy(probe, s->stack, (size_t)nprobe * sizeof(pdc_sint32));
        int n = s->stack[s->nstack - 1] + (b == 29 ? s->cff->global_bias : s->cff->local_bias);
        int r = -1;
        if (tt_cff_subr_bytes(s->ttf, b == 29, n, &sub, &sublen))
            r = tt_cff_width_probe(s->ttf, sub, sublen, probe, &nprobe, width, 1);
        if (r != 0)
            return 0;
        // returned undecided: go on with what it left on the stack
        if (s->logg)
            pdc_logg(s->ttf->pdc, "  (%s subr %d)%s", b == 29 ? "global" : "local", n,
                     p + 1 == s->len ? "\n" : "      ");
        memcpy(s->stack, probe, (size_t)nprobe * sizeof(pdc_sint32));
        s->nstack = nprobe;
        s->pending_gsubr = -1;
        s->first = pdc_true;
        return 1;
    }
    if (tt_cff_is_width_op(b, s->nstack))
    {
        if (width != NULL)
            *width = (pdc_short)s->stack[0];
        --*nargs;
    }
    return 0;
}

// hintmask and cntrmask: the hints so far decide the mask bytes behind the operator;
// returns the position of the last of them.
static size_t tt_cs_hintmask(tt_cs_scan *s, size_t p, int nargs)
{
    s->nhints += nargs / 2;
    if (s->logg)
        for (size_t k = 1; k <= (size_t)(s->nhints + 7) / 8 && p + k < s->len; ++k)
            pdc_logg(s->ttf->pdc, " %02X", s->data[p + k]);
    return p + (size_t)(s->nhints + 7) / 8;
}

// callsubr (local) and callgsubr: a valid global call is remembered for a following endchar.
static void tt_cs_callsubr(tt_cs_scan *s, pdc_bool global)
{
    int bias = global ? s->cff->global_bias : s->cff->local_bias;
    int count = global ? s->cff->global_subr_count : s->cff->local_subr_count;
    int n = bias + (s->nstack > 0 ? s->stack[s->nstack - 1] : 0);
    pdc_bool ok = s->nstack > 0 && n >= 0 && n < count;
    if (global && ok)
    {
        s->pending_gsubr = n;
        s->since_gsubr = 0;
    }
    if (s->logg)
        pdc_logg(s->ttf->pdc, "  (%s subr %d%s)", global ? "global" : "local", n,
                 ok ? "" : "  *** WRONG subr nr ***");
}

// return: the operands left go to gs.
static void tt_cs_return(tt_cs_scan *s, tt_gsstack *gs)
{
    if (gs == NULL)
        return;
    // a later return replaces what an earlier one left
    pdc_free(s->ttf->pdc, gs->values);
    gs->values = NULL;
    gs->count = s->nstack;
    if (s->nstack > 0)
    {
        gs->values = (pdc_sint32 *)pdc_malloc(
            s->ttf->pdc, (size_t)s->nstack * sizeof(pdc_sint32), "tt_parse_charstrings_data");
        memcpy(gs->values, s->stack, (size_t)s->nstack * sizeof(pdc_sint32));
    }
}

// The final endchar: with the operands of the accented-character form the glyph is an
// accented character (returns 1); two operands or more mark the font as using it.
static int tt_cs_endchar(tt_cs_scan *s)
{
    pdc_core *pdc = s->ttf->pdc;
    const pdc_sint32 *stack = s->stack;
    int nstack = s->nstack;
    // the operands a pending global subroutine left count with those read after it
    int count = nstack;
    const tt_gsstack *rec = s->pending_gsubr >= 0 ? tt_find_gsstack(s->cff, s->pending_gsubr) : NULL;
    if (rec != NULL)
        count = rec->count + (s->since_gsubr < nstack ? s->since_gsubr : nstack);
    if (count >= 2)
        s->ttf->hasseac = pdc_true;
    if (s->logg && count > 0)
    {
        pdc_logg(pdc, "      ");
        for (int k = 0; k < nstack; ++k)
            pdc_logg(pdc, "%d ", (int)stack[k]);
        pdc_logg(pdc, "endchar (complete stack)\n");
    }
    if (count != 4 && count != 5)
        return 0;
    if (s->logg && nstack >= 4)
    {
        // the last four operands: adx, ady and the codes of base and accent
        const pdc_sint32 *a = stack + nstack - 4;
        int w = count == 5 && nstack == 5 ? (int)stack[0] : 0;
        pdc_logg(pdc, "      %d %d %d %d %d endchar (in GIDs)\n", w, (int)a[0], (int)a[1],
                 tt_cff_code2gid_std(s->cff, a[2]), tt_cff_code2gid_std(s->cff, a[3]));
    }
    return 1;
}

// The scan reads each charstring once and follows subroutines only while it looks for the
// width (depth-capped, within a budget that the table's length sets), so its time stays
// linear in the table.
int tt_parse_charstrings_data(tt_file *ttf, const pdc_byte *data, size_t len, pdc_short *width,
                              tt_gsstack *gs)
{
    tt_cs_scan s;
    s.ttf = ttf;
    s.cff = ttf->tab_CFF_;
    s.data = data;
    s.len = len;
    s.logg = tt_cff_logg(ttf, 6);
    s.nstack = 0;
    s.nhints = 0;
    s.pending_gsubr = -1;
    s.since_gsubr = 0;
    s.first = pdc_true;
    pdc_core *pdc = ttf->pdc;
    size_t p = 0;
    if (s.logg && len > 0)
        pdc_logg(pdc, "      ");
    while (p < len)
    {
        pdc_sint32 v = 0;
        int used = tt_get_charstring_number(data, p, len, &v);
        if (used >= 0)
        {
            p = tt_cs_push_number(&s, p, used, v);
            continue;
        }
        int b = data[p];
        pdc_bool last = p + 1 == len;
        if (s.logg)
            tt_cs_log_operator(&s, p);
        if (b != 14)
            s.pending_gsubr = -1;
        int nargs = s.nstack;
        if (s.first && tt_cs_first_operator(&s, p, width, &nargs))
        {
            ++p;
            continue;
        }
        switch (b)
        {
        case 1:
        case 3:
        case 18:
        case 23:
            s.nhints += nargs / 2;
            break;
        case 19:
        case 20:
            p = tt_cs_hintmask(&s, p, nargs);
            break;
        case 10:
        case 29:
            tt_cs_callsubr(&s, b == 29);
            break;
        case 11:
            tt_cs_return(&s, gs);
            break;
        case 12:
            ++p;
            break;
        case 14:
            if (last && tt_cs_endchar(&s))
                return 1;
            break;
        default:
            break;
        }
        if (s.logg)
            pdc_logg(pdc, last ? "\n" : "      ");
        s.nstack = 0;
        ++p;
    }
    return 0;
}

// Reads an INDEX of charstrings (mode 2) or subroutines (0 local, 1 global) and scans its
// items. Returns the INDEX length in bytes.
pdc_uint32 tt_parse_charstrings_index(tt_file *ttf, pdc_uint32 pos, pdc_uint32 tabend, int mode)
{
    static const char *const titles[3][2] = {
        {"Local Subrs", "local subr"}, {"Global Subrs", "global subr"}, {"CharStrings", "GID"}};
    pdc_core *pdc = ttf->pdc;
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    pdc_bool logg = tt_cff_logg(ttf, 5), logg6 = tt_cff_logg(ttf, 6);
    tt_cff_index x;
    tt_cff_read_index(ttf, pos, tabend, &x);
    if (logg && mode != 2)
        tt_cff_log_index(ttf, titles[mode][0], NULL, pos, &x, 6);
    if (x.count == 0)
        return 2;
    if (mode == 2 && ttf->tab_hmtx == NULL && cff->widths == NULL)
    {
        cff->widths = (pdc_short *)pdc_calloc(
            pdc, pdc_mul_size(pdc, x.count, sizeof(pdc_short), "tt_read_CFF_"), "tt_read_CFF_");
        cff->widths_count = (int)x.count;
    }
    tt_cff_subr *keep = NULL;
    if (mode != 2)
    {
        int bias = x.count < 1240 ? 107 : (x.count < 33900 ? 1131 : 32768);
        if (ttf->subsetting)
            keep = (tt_cff_subr *)pdc_calloc(
                pdc, pdc_mul_size(pdc, x.count, sizeof(tt_cff_subr), "tt_read_CFF_"),
                "tt_read_CFF_");
        if (logg)
            pdc_logg(pdc, "   Subr number bias: %d\n", bias);
        if (mode == 0)
            cff->local_index = x;
        else
            cff->global_index = x;
        if (mode == 0)
        {
            cff->local_subr_count = (int)x.count;
            cff->local_bias = bias;
            cff->local_subrs = keep;
        }
        else
        {
            cff->global_subr_count = (int)x.count;
            cff->global_bias = bias;
            cff->global_subrs = keep;
        }
    }
    if (logg)
        pdc_logg(pdc, "Read of %s INDEX Data at offset x%04X (x%04X)\n   length: %d\n", titles[mode][0],
                 x.base + 1, x.base + 1 - cff->offset, (int)(x.end - pos));
    if (mode == 2 || ttf->subsetting || logg6)
    {
        for (pdc_uint32 i = 0; i < x.count; ++i)
        {
            pdc_uint32 a = tt_cff_offset(ttf, &x, i);
            pdc_uint32 b = tt_cff_offset(ttf, &x, i + 1);
            tt_check(ttf);
            const pdc_byte *item = ttf->img + x.base + a;
            size_t n = b - a;
            tt_gsstack gs = {(int)i, 0, NULL};
            if (mode == 2 && cff->glyph_fd != NULL)
            {
                // a glyph's subroutine calls go to its own Font DICT's local subroutines
                const tt_cff_fdlocal *fl = &cff->fd_locals[cff->glyph_fd[i]];
                cff->local_index = fl->index;
                cff->local_bias = fl->bias;
                cff->local_subr_count = (int)fl->index.count;
            }
            if (mode == 1 && ttf->subsetting)
                tt_reserve_gsstack(ttf);
            pdc_short w = TT_CFF_NOWIDTH;
            if (logg6)
                pdc_logg(pdc, "   Charstring for %s %d:\n", titles[mode][1], (int)i);
            tt_parse_charstrings_data(ttf, item, n, &w, mode == 1 && ttf->subsetting ? &gs : NULL);
            if (logg6 && w != TT_CFF_NOWIDTH)
                pdc_logg(pdc, "      width diff: %d:\n", w);
            if (mode == 2 && cff->widths != NULL && i < (pdc_uint32)cff->widths_count)
                cff->widths[i] = w;
            if (gs.count > 0)
                tt_push_gsstack(ttf, &gs);
            if (keep != NULL)
            {
                // an empty item is kept as one zero byte
                keep[i].data = (pdc_byte *)pdc_calloc(pdc, n > 0 ? n : 1, "tt_read_CFF_");
                memcpy(keep[i].data, item, n);
                keep[i].len = n > 0 ? n : 1;
            }
        }
    }
    return x.end - pos;
}

void tt_free_local_subrs(tt_file *ttf)
{
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    if (cff->local_subrs == NULL)
        return;
    for (int i = 0; i < cff->local_subr_count; ++i)
        pdc_free(ttf->pdc, cff->local_subrs[i].data);
    pdc_free(ttf->pdc, cff->local_subrs);
    cff->local_subrs = NULL;
}

// A Private DICT at the absolute offset `pos`: the width defaults and the Local Subrs.
// Returns the position behind the data read (the DICT and its Local Subrs).
pdc_uint32 tt_private_dict_data(tt_file *ttf, pdc_uint32 pos, pdc_uint32 size, pdc_uint32 tabend)
{
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    if ((uint64_t)pos + size > tabend)
        tt_error_corrupt(ttf);
    if (tt_cff_logg(ttf, 5))
        pdc_logg(ttf->pdc, "Private DICT Data at offset x%04X (x%04X)\n   length of data: %d\n", pos,
                 pos - cff->offset, (int)size);
    tt_cff_dict d;
    memset(&d, 0, sizeof d);
    (void)tt_parse_dict_data(ttf, ttf->img + pos, size, &d, NULL);
    pdc_uint32 end = pos + size;
    if (d.subrs != 0)
    {
        // a second Private DICT of a CID font replaces the kept subroutines of the first
        tt_free_local_subrs(ttf);
        pdc_uint32 at = tt_add_offset(ttf, pos, d.subrs);
        pdc_uint32 len = tt_parse_charstrings_index(ttf, at, tabend, 0);
        if (cff->subset != NULL)
            cff->subset->lsubrs_length = len;
        if (at + len > end)
            end = at + len;
    }
    if (cff->defaultwidthx == 0)
        cff->defaultwidthx = d.defaultwidthx;
    if (cff->nominalwidthx == 0)
        cff->nominalwidthx = d.nominalwidthx;
    return end;
}
