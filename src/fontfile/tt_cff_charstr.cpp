// The 'CFF ' table of an OpenType font: DICT parser, INDEX reader, and the reading of the
// font's names, glyph count, CID keying, charset and Top DICT metrics.
#include "fontfile/tt_truetype.h"

#include <string.h>

#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "fontfile/fnt_cmap.h"
#include "fontfile/fnt_font.h"
#include "options/pdc_glyphname.h"
#include "options/pdc_keyword.h"

// SIDs below this name standard strings.
#define TT_CFF_NSTDSTRINGS 391
// Operand stack of a DICT.
#define TT_CFF_MAXOPERANDS 48

// ---- DICT parser ----------------------------------------------------------------------------

// Appends a DICT entry to a subset entry buffer; an entry that does not fit whole is left out
// and marked, so the buffer never overflows and its fill stays exact.
static void tt_cff_append_entry(tt_cff_subset *sub, pdc_byte *buf, pdc_byte *fill,
                                const pdc_byte *data, size_t s, size_t e)
{
    if (e <= s)
        return;
    if ((size_t)*fill + (e - s) > TT_CFF_DICTBUF - 1)
    {
        sub->dict_overflow = pdc_true;
        return;
    }
    memcpy(buf + *fill, data + s, e - s);
    *fill = (pdc_byte)(*fill + (e - s));
}

// DICT operator names, for the log.
static constexpr pdc_keyword_entry tt_cffoper_list[] = {
    {"version", 0},
    {"Notice", 1},
    {"FullName", 2},
    {"FamilyName", 3},
    {"Weight", 4},
    {"FontBBox", 5},
    {"BlueValues", 6},
    {"OtherBlues", 7},
    {"FamilyBlues", 8},
    {"FamilyOtherBlues", 9},
    {"StdHW", 10},
    {"StdVW", 11},
    {"Copyright", 256},
    {"isFixedPitch", 257},
    {"ItalicAngle", 258},
    {"UnderlinePosition", 259},
    {"UnderlineThickness", 260},
    {"PaintType", 261},
    {"CharstringType", 262},
    {"FontMatrix", 263},
    {"StrokeWidth", 264},
    {"BlueScale", 265},
    {"BlueShift", 266},
    {"BlueFuzz", 267},
    {"StemSnapH", 268},
    {"StemSnapV", 269},
    {"ForceBold", 270},
    {"LanguageGroup", 273},
    {"ExpansionFactor", 274},
    {"initialRandomSeed", 275},
    {"SyntheticBase", 276},
    {"PostScript", 277},
    {"BaseFontName", 278},
    {"BaseFontBlend", 279},
    {"ROS", 286},
    {"CIDFontVersion", 287},
    {"CIDFontRevision", 288},
    {"CIDFontType", 289},
    {"CIDCount", 290},
    {"UIDBase", 291},
    {"FDArray", 292},
    {"FDSelect", 293},
    {"FontName", 294},
    {"UniqueID", 13},
    {"XUID", 14},
    {"Charsets", 15},
    {"Encoding", 16},
    {"CharStrings", 17},
    {"Private", 18},
    {"Subrs", 19},
    {"defaultWidthX", 20},
    {"nominalWidthX", 21},
    {NULL, 0},
};
static_assert(pdc_keytable_ok(tt_cffoper_list), "keyword table");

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

static pdc_bool tt_cff_logg(const tt_file *ttf, int level)
{
    return pdc_logg_is_enabled(ttf->pdc, level, trc_font);
}

// Appends the text of one real-number nibble at pos; returns the new position. 0xF writes
// the terminating zero and stays.
char *tt_nibble2text(char *pos, int nibble)
{
    static const char *const text[15] = {"0", "1", "2", "3", "4",  "5", "6", "7",
                                         "8", "9", ".", "E", "E-", "",  "-"};
    if (nibble >= 0xF)
    {
        *pos = 0;
        return pos;
    }
    for (const char *t = text[nibble]; *t != 0; ++t)
        *pos++ = *t;
    *pos = 0;
    return pos;
}

// Reads a real number starting behind its prefix byte at p into `text` (64 bytes); returns
// the position behind it. The operand reads as 0. The text holds 54 characters at most, so
// a longer real is cut after the byte that reached that length. *cut_by_end is set when the
// data ended first.
static size_t tt_cff_skip_real(const pdc_byte *data, size_t p, size_t len, char *text,
                               pdc_bool *cut_by_end)
{
    char *w = text;
    *w = 0;
    *cut_by_end = pdc_false;
    while (p < len)
    {
        int hi = data[p] >> 4, lo = data[p] & 0x0F;
        ++p;
        w = tt_nibble2text(w, hi); // a 0xF here is overwritten by the low nibble
        w = tt_nibble2text(w, lo);
        if (lo == 0x0F || w - text >= 54)
            return p;
    }
    *cut_by_end = pdc_true;
    return p;
}

int tt_parse_dict_data(tt_file *ttf, const pdc_byte *data, size_t len, tt_cff_dict *dict,
                       tt_cff_subset *subset)
{
    pdc_sint32 stack[TT_CFF_MAXOPERANDS];
    int nstack = 0;
    int pending = 0;
    size_t p = 0;
    size_t entry = 0; // start of the current entry
    pdc_bool logg = ttf != NULL && pdc_logg_is_enabled(ttf->pdc, 5, trc_font);
    pdc_bool newline = pdc_true;
    while (p < len)
    {
        if (logg && newline)
            pdc_logg(ttf->pdc, "      ");
        newline = pdc_false;
        int b = data[p];
        if (!(b <= 27 || b == 31 || b == 255))
        {
            // a run of more than 48 operands restarts the stack
            if (nstack == TT_CFF_MAXOPERANDS)
            {
                if (logg)
                    pdc_logg(ttf->pdc, " - too much operands, %d -  ", nstack);
                nstack = 0;
            }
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
                pdc_bool atend;
                char text[64];
                p = tt_cff_skip_real(data, p + 1, len, text, &atend);
                if (logg)
                {
                    double dv;
                    if (pdc_str2double(text, &dv))
                        pdc_logg(ttf->pdc, "%g ", dv);
                    else
                        pdc_logg(ttf->pdc, " - wrong float number '%s' - ", text);
                }
                stack[nstack++] = 0;
                ++pending;
                if (atend)
                    break;
                continue;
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
            if (logg)
                pdc_logg(ttf->pdc, "%d ", v);
            stack[nstack++] = v;
            ++pending;
            continue;
        }
        int op = b;
        if (b == 12)
            op = p + 1 < len ? 256 + data[++p] : -1;
        if (logg)
        {
            const char *name = pdc_get_keyword(op, tt_cffoper_list);
            if (name == NULL)
                pdc_logg(ttf->pdc, "unknown operator %02d %02d\n", b, op == -1 ? 0 : data[p]);
            else
            {
                if (op == 15 || op == 16 || op == 17 || op == 18 || op == 19 || op == 292 ||
                    op == 293)
                    pdc_logg(ttf->pdc, "(x%04X) ", nstack > 0 ? (unsigned)stack[nstack - 1] : 0u);
                pdc_logg(ttf->pdc, "%s\n", name);
            }
            newline = pdc_true;
        }
        pdc_sint32 a0 = nstack > 0 ? stack[0] : 0;
        pdc_sint32 a1 = nstack > 1 ? stack[1] : 0;
        pdc_sint32 a2 = nstack > 2 ? stack[2] : 0;
        switch (op)
        {
        case 2:
            dict->fullname = (pdc_ushort)a0;
            break;
        case 3:
            dict->familyname = (pdc_ushort)a0;
            break;
        case 5:
            for (int i = 0; i < 4; ++i)
                dict->fontbbox[i] = (pdc_short)(nstack > i ? stack[i] : 0);
            break;
        case 15:
            dict->charset = (pdc_uint32)a0;
            break;
        case 16:
            dict->encoding = (pdc_uint32)a0;
            break;
        case 17:
            dict->charstrings = (pdc_uint32)a0;
            break;
        case 18:
            dict->private_size = (pdc_ushort)a0;
            dict->private_offset = (pdc_uint32)a1;
            break;
        case 19:
            dict->subrs = (pdc_uint32)a0;
            break;
        case 20:
            dict->defaultwidthx = (pdc_ushort)a0;
            break;
        case 21:
            dict->nominalwidthx = (pdc_ushort)a0;
            break;
        case 257:
            dict->isfixedpitch = (pdc_ushort)a0;
            break;
        case 258:
            dict->italicangle = a0;
            break;
        case 259:
            dict->underlineposition = (pdc_short)a0;
            break;
        case 260:
            dict->underlinethickness = (pdc_short)a0;
            break;
        case 286:
            dict->ros_registry = (pdc_ushort)a0;
            dict->ros_ordering = (pdc_ushort)a1;
            dict->ros_supplement = (pdc_ushort)a2;
            break;
        case 292:
            dict->fdarray = (pdc_uint32)a0;
            break;
        case 293:
            dict->fdselect = (pdc_uint32)a0;
            break;
        case 294:
            dict->fontname = (pdc_ushort)a0;
            break;
        default:
            break;
        }
        size_t e = p + 1 < len ? p + 1 : len;
        if (subset != NULL)
        {
            pdc_bool to_a = pdc_false;
            switch (op)
            {
            case 1:
                subset->notice_sid = (pdc_ushort)a0;
                break;
            case 256:
                subset->copyright_sid = (pdc_ushort)a0;
                break;
            case 4:
                if (a0 >= TT_CFF_NSTDSTRINGS)
                    subset->weight_sid = (pdc_ushort)a0;
                else
                    to_a = pdc_true;
                break;
            case 5:
            case 13:
            case 14:
            case 257:
            case 258:
            case 261:
            case 262:
            case 263:
            case 264:
                to_a = pdc_true;
                break;
            case 17:
                subset->charstrings_offset = (pdc_uint32)a0;
                break;
            case 18:
                subset->private_offset = (pdc_uint32)a1;
                subset->private_length = (pdc_uint32)a0;
                break;
            default:
                break;
            }
            if (to_a)
                tt_cff_append_entry(subset, subset->dict_a, &subset->dict_a_len, data, entry, e);
            if (op != 15 && op != 16 && op != 17 && op != 18 && op != 292 && op != 293)
                tt_cff_append_entry(subset, subset->dict_b, &subset->dict_b_len, data, entry, e);
        }
        entry = e;
        nstack = 0;
        pending = 0;
        ++p;
    }
    if (pending != 0 && logg)
        pdc_logg(ttf->pdc, " corrupt operanden stack\n");
    return pending == 0;
}

// ---- INDEX ------------------------------------------------------------------------------------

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
    // three zeros: a string beginning like a UTF-16 mark still ends for any length scan
    char *s = (char *)pdc_malloc(ttf->pdc, pdc_add_size(ttf->pdc, n, 3, "tt_read_CFF_"),
                                 "tt_read_CFF_");
    tt_seek(ttf, x->base + a);
    tt_read(ttf, s, n);
    memset(s + n, 0, 3);
    return s;
}

// The structure dump of an INDEX read at pos: where it is and its count, its offSize, and
// from log level offlevel on every offset. countword, when given, says what the items are.
static void tt_cff_log_index(tt_file *ttf, const char *title, const char *countword, pdc_uint32 pos,
                             const tt_cff_index *x, int offlevel)
{
    pdc_core *pdc = ttf->pdc;
    pdc_logg(pdc, "%s INDEX at offset x%04X (x%04X)\n", title, pos, pos - ttf->tab_CFF_->offset);
    if (countword != NULL)
        pdc_logg(pdc, "   count: %d (%s)\n", (int)x->count, countword);
    else
        pdc_logg(pdc, "   count: %d\n", (int)x->count);
    if (x->count == 0)
        return;
    pdc_logg(pdc, "   offSize: %d\n", x->offsize);
    if (tt_cff_logg(ttf, offlevel))
        for (pdc_uint32 i = 0; i <= x->count; ++i)
            pdc_logg(pdc, "      [%d] offset: %d\n", (int)i, (int)tt_cff_offset(ttf, x, i));
}

// ---- charstrings and subroutines -------------------------------------------------------------

// Width slot value of a glyph without a width operand.
#define TT_CFF_NOWIDTH (-32767)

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
    if (cff->gsstack_count == cff->gsstack_cap)
    {
        int cap = cff->gsstack_cap == 0 ? 16 : 2 * cff->gsstack_cap;
        cff->gsstack = (tt_gsstack *)pdc_realloc(
            ttf->pdc, cff->gsstack,
            pdc_mul_size(ttf->pdc, (size_t)cap, sizeof(tt_gsstack), "tt_push_gsstack"),
            "tt_push_gsstack");
        cff->gsstack_cap = cap;
    }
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
// linear in the table.
int tt_parse_charstrings_data(tt_file *ttf, const pdc_byte *data, size_t len, pdc_short *width,
                              tt_gsstack *gs)
{
    const tt_tab_CFF_ *cff = ttf->tab_CFF_;
    pdc_core *pdc = ttf->pdc;
    pdc_bool logg = tt_cff_logg(ttf, 6);
    pdc_sint32 stack[TT_CFF_MAXOPERANDS];
    int nstack = 0;
    int nhints = 0;
    int pending_gsubr = -1;
    int since_gsubr = 0; // operands read since the pending callgsubr
    pdc_bool first = pdc_true;
    size_t p = 0;
    if (logg && len > 0)
        pdc_logg(pdc, "      ");
    while (p < len)
    {
        pdc_sint32 v = 0;
        int used = tt_get_charstring_number(data, p, len, &v);
        if (used >= 0)
        {
            // a subroutine searched for the width can hand back a full stack
            if (nstack >= TT_CFF_MAXOPERANDS)
                nstack = 0;
            stack[nstack++] = v;
            ++since_gsubr;
            if (logg)
            {
                if (data[p] == 255)
                    pdc_logg(pdc, "%g", v / 65536.0);
                else
                    pdc_logg(pdc, "%d ", (int)v);
            }
            if (nstack == TT_CFF_MAXOPERANDS)
            {
                if (logg)
                    pdc_logg(pdc, " - too much operands, %d -  ", nstack);
                nstack = 0;
            }
            p += (size_t)used + 1;
            continue;
        }
        int b = data[p];
        pdc_bool last = p + 1 == len;
        if (logg)
        {
            int code = b == 12 ? (p + 1 < len ? 1200 + data[p + 1] : -1) : b;
            const char *name = pdc_get_keyword(code, tt_charoper_list);
            if (name != NULL)
                pdc_logg(pdc, "%s", name);
            else
                pdc_logg(pdc, "( *** UNKNOWN operator %d  *** )", code);
        }
        if (b != 14)
            pending_gsubr = -1;
        int nargs = nstack;
        if (first && (b == 10 || b == 29) && width != NULL && nstack > 0)
        {
            // the width is decided inside the subroutine; the call itself is scanned below
            const pdc_byte *sub;
            size_t sublen;
            pdc_sint32 probe[TT_CFF_MAXOPERANDS];
            int nprobe = nstack - 1;
            memcpy(probe, stack, (size_t)nprobe * sizeof(pdc_sint32));
            int n = stack[nstack - 1] + (b == 29 ? cff->global_bias : cff->local_bias);
            int r = -1;
            if (tt_cff_subr_bytes(ttf, b == 29, n, &sub, &sublen))
                r = tt_cff_width_probe(ttf, sub, sublen, probe, &nprobe, width, 1);
            if (r == 0)
            {
                // returned undecided: go on with what it left on the stack
                if (logg)
                    pdc_logg(pdc, "  (%s subr %d)%s", b == 29 ? "global" : "local", n, last ? "\n" : "      ");
                memcpy(stack, probe, (size_t)nprobe * sizeof(pdc_sint32));
                nstack = nprobe;
                pending_gsubr = -1;
                ++p;
                continue;
            }
            first = pdc_false;
        }
        else if (first)
        {
            if (tt_cff_is_width_op(b, nstack))
            {
                if (width != NULL)
                    *width = (pdc_short)stack[0];
                --nargs;
            }
            first = pdc_false;
        }
        switch (b)
        {
        case 1:
        case 3:
        case 18:
        case 23:
            nhints += nargs / 2;
            break;
        case 19:
        case 20:
            nhints += nargs / 2;
            if (logg)
                for (size_t k = 1; k <= (size_t)(nhints + 7) / 8 && p + k < len; ++k)
                    pdc_logg(pdc, " %02X", data[p + k]);
            p += (size_t)(nhints + 7) / 8;
            break;
        case 10:
            if (logg)
            {
                int n = cff->local_bias + (nstack > 0 ? stack[nstack - 1] : 0);
                pdc_bool ok = nstack > 0 && n >= 0 && n < cff->local_subr_count;
                pdc_logg(pdc, "  (%s subr %d%s)", "local", n, ok ? "" : "  *** WRONG subr nr ***");
            }
            break;
        case 29:
        {
            int n = cff->global_bias + (nstack > 0 ? stack[nstack - 1] : 0);
            pdc_bool ok = nstack > 0 && n >= 0 && n < cff->global_subr_count;
            if (ok)
            {
                pending_gsubr = n;
                since_gsubr = 0;
            }
            if (logg)
                pdc_logg(pdc, "  (%s subr %d%s)", "global", n, ok ? "" : "  *** WRONG subr nr ***");
            break;
        }
        case 11:
            if (gs != NULL)
            {
                // a later return replaces what an earlier one left
                pdc_free(ttf->pdc, gs->values);
                gs->values = NULL;
                gs->count = nstack;
                if (nstack > 0)
                {
                    gs->values = (pdc_sint32 *)pdc_malloc(
                        ttf->pdc, (size_t)nstack * sizeof(pdc_sint32), "tt_parse_charstrings_data");
                    memcpy(gs->values, stack, (size_t)nstack * sizeof(pdc_sint32));
                }
            }
            break;
        case 12:
            ++p;
            break;
        case 14:
            if (last)
            {
                // the operands a pending global subroutine left count with those read after it
                int count = nstack;
                const tt_gsstack *rec =
                    pending_gsubr >= 0 ? tt_find_gsstack(cff, pending_gsubr) : NULL;
                if (rec != NULL)
                    count = rec->count + (since_gsubr < nstack ? since_gsubr : nstack);
                if (count >= 2)
                    ttf->hasseac = pdc_true;
                if (logg && count > 0)
                {
                    pdc_logg(pdc, "      ");
                    for (int k = 0; k < nstack; ++k)
                        pdc_logg(pdc, "%d ", (int)stack[k]);
                    pdc_logg(pdc, "endchar (complete stack)\n");
                }
                if (count == 4 || count == 5)
                {
                    if (logg && nstack >= 4)
                    {
                        // the last four operands: adx, ady and the codes of base and accent
                        const pdc_sint32 *a = stack + nstack - 4;
                        int w = count == 5 && nstack == 5 ? (int)stack[0] : 0;
                        pdc_logg(pdc, "      %d %d %d %d %d endchar (in GIDs)\n", w, (int)a[0], (int)a[1],
                                 tt_cff_code2gid_std(cff, a[2]), tt_cff_code2gid_std(cff, a[3]));
                    }
                    return 1;
                }
            }
            break;
        default:
            break;
        }
        if (logg)
            pdc_logg(pdc, last ? "\n" : "      ");
        nstack = 0;
        ++p;
    }
    return 0;
}

// Reads an INDEX of charstrings (mode 2) or subroutines (0 local, 1 global) and scans its
// items. Returns the INDEX length in bytes.
static pdc_uint32 tt_parse_charstrings_index(tt_file *ttf, pdc_uint32 pos, pdc_uint32 tabend,
                                             int mode)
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

static void tt_free_local_subrs(tt_file *ttf)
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
static pdc_uint32 tt_private_dict_data(tt_file *ttf, pdc_uint32 pos, pdc_uint32 size,
                                       pdc_uint32 tabend)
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
        *field = fnt_strdup_name(ttf->pdc, s);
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
        pdc_uint32 at = tt_add_offset(ttf, cff->offset, dict->charset);
        tt_seek(ttf, at);
        int format = tt_get_byte(ttf);
        int g = 1;
        pdc_bool logg = tt_cff_logg(ttf, 5);
        if (logg)
            pdc_logg(pdc, "Charsets Data at offset x%04X (x%04X)\n   format: %d\n", at, at - cff->offset, format);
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
                if (logg)
                    pdc_logg(pdc, "   first: %d\n   nLeft: %d\n", (int)first, (int)left);
                for (pdc_uint32 k = 0; k <= left && g < n; ++k, ++g)
                    sids[g] = (pdc_ushort)(first + k);
            }
        }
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
        cff->sid2gid_count = maxcid + 1;
        cff->sid2gid = (pdc_ushort *)pdc_calloc(
            pdc, (size_t)cff->sid2gid_count * sizeof(pdc_ushort), "tt_read_CFF_");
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
                font->glyphnames[g] = fnt_strdup_name(pdc, s);
        }
    }
    pdc_free_tmp(pdc, sids);
}

// The Encoding: StandardEncoding (7) and ExpertEncoding (8) by number, else a code-to-GID
// table of the font's own (built-in, -2).
static void tt_cff_encoding(tt_file *ttf, const tt_cff_dict *dict)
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
    cff->code2gid = (pdc_ushort *)pdc_calloc(pdc, 256 * sizeof(pdc_ushort), "tt_read_CFF_");
    int n = ttf->numGlyphs;
    if ((format & 1) == 0)
    {
        int ncodes = tt_get_byte(ttf);
        if (logg)
            pdc_logg(pdc, "   nCodes: %d\n", ncodes);
        for (int i = 1; i <= ncodes; ++i)
        {
            int code = tt_get_byte(ttf);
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
        int gid = 1;
        for (int r = 0; r < nranges; ++r)
        {
            int code = tt_get_byte(ttf);
            int left = tt_get_byte(ttf);
            if (logg)
                pdc_logg(pdc, "      first: %d\n      nLeft: %d\n", code, left);
            for (int k = 0; k <= left; ++k, ++gid, code = (code + 1) & 0xFF)
            {
                if (gid < n)
                    cff->code2gid[code] = (pdc_ushort)gid;
                if (logg)
                    pdc_logg(pdc, "         Code: %d -> GID: %d\n", code, gid);
            }
        }
    }
    if (format & 0x80)
    {
        int nsups = tt_get_byte(ttf);
        if (logg)
            pdc_logg(pdc, "   nSups: %d\n", nsups);
        for (int i = 0; i < nsups; ++i)
        {
            int code = tt_get_byte(ttf);
            int sid = tt_get_ushort(ttf);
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
static char *tt_cff_copy_sid(tt_file *ttf, int sid)
{
    const char *s = sid != 0 ? tt_cff_sid2string(ttf->tab_CFF_, sid) : NULL;
    return s != NULL ? fnt_strdup_name(ttf->pdc, s) : NULL;
}

// The FDArray of a CID-keyed font: each Font DICT's Private DICT; the subset record gets
// the Font DICT entries and the region the Private DICTs take.
static tt_cff_fdlocal *tt_cff_fdarray(tt_file *ttf, const tt_cff_dict *dict, pdc_uint32 tabend,
                                      pdc_uint32 *fdcount)
{
    pdc_core *pdc = ttf->pdc;
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    tt_cff_subset *sub = cff->subset;
    tt_cff_index fdx;
    pdc_uint32 at = tt_add_offset(ttf, cff->offset, dict->fdarray);
    tt_cff_read_index(ttf, at, tabend, &fdx);
    if (tt_cff_logg(ttf, 5))
        tt_cff_log_index(ttf, "Font DICT", "number of Font DICTS", at, &fdx, 6);
    *fdcount = fdx.count;
    if (fdx.count == 0)
        return NULL;
    tt_cff_fdlocal *locals = (tt_cff_fdlocal *)pdc_calloc_tmp(
        pdc, pdc_mul_size(pdc, fdx.count, sizeof(tt_cff_fdlocal), "tt_read_CFF_"), "tt_read_CFF_",
        NULL, NULL);
    tt_cff_fdentry *fds = (tt_cff_fdentry *)pdc_calloc_tmp(
        pdc, pdc_mul_size(pdc, fdx.count, sizeof(tt_cff_fdentry), "tt_read_CFF_"), "tt_read_CFF_",
        NULL, NULL);
    for (pdc_uint32 i = 0; i < fdx.count; ++i)
    {
        pdc_uint32 a = tt_cff_offset(ttf, &fdx, i);
        pdc_uint32 b = tt_cff_offset(ttf, &fdx, i + 1);
        tt_check(ttf);
        tt_cff_dict fd;
        memset(&fd, 0, sizeof fd);
        (void)tt_parse_dict_data(ttf, ttf->img + fdx.base + a, b - a, &fd, NULL);
        fds[i].fontname = fd.fontname;
        fds[i].private_size = fd.private_size;
        fds[i].private_offset = fd.private_offset;
        fds[i].dict_offset = fdx.base + a - cff->offset;
        fds[i].dict_length = b - a;
    }
    if (sub != NULL)
    {
        sub->fds = (tt_cff_fdentry *)pdc_malloc(
            pdc, pdc_mul_size(pdc, fdx.count, sizeof(tt_cff_fdentry), "tt_read_CFF_"),
            "tt_read_CFF_");
        memcpy(sub->fds, fds, fdx.count * sizeof(tt_cff_fdentry));
        sub->fd_count = fdx.count;
        sub->fdarray_data_offset = fdx.base + 1 - cff->offset;
        if (tt_cff_logg(ttf, 5))
            pdc_logg(pdc, "Read Font DICT Data at offset x%04X (x%04X)\n", fdx.base + 1,
                     sub->fdarray_data_offset);
    }
    pdc_uint32 end = 0; // end of the last Private DICT data read
    for (pdc_uint32 i = 0; i < fdx.count; ++i)
    {
        // a Private DICT without Local Subrs must not inherit those of the one before
        memset(&cff->local_index, 0, sizeof cff->local_index);
        cff->local_bias = 0;
        if (fds[i].private_size != 0)
            end = tt_private_dict_data(ttf, tt_add_offset(ttf, cff->offset, fds[i].private_offset),
                                       fds[i].private_size, tabend);
        locals[i].index = cff->local_index;
        locals[i].bias = cff->local_bias;
        tt_free_local_subrs(ttf);
    }
    if (sub != NULL)
    {
        sub->private_offset = fds[0].private_offset;
        pdc_uint32 start = cff->offset + fds[0].private_offset;
        sub->private_length = end > start ? end - start : 0;
        if (tt_cff_logg(ttf, 5))
            pdc_logg(pdc, "Private region from x%04X (x%04X) to x%04X (x%04X):\n   length: %d (x%04X)\n", start,
                     start - cff->offset, start + sub->private_length, start + sub->private_length - cff->offset,
                     (int)sub->private_length, sub->private_length);
    }
    pdc_free_tmp(pdc, fds);
    return locals;
}

// The FDSelect in range form (temporary memory, count ranges and the sentinel) or null for a
// format the reader does not handle. Every Font DICT index must be below fdcount and format 3
// ranges must ascend inside the glyphs; *bad is set otherwise.
static tt_cff_fdrange *tt_cff_fdselect(tt_file *ttf, const tt_cff_dict *dict, pdc_uint32 fdcount,
                                       pdc_uint32 *count, pdc_bool *bad)
{
    pdc_core *pdc = ttf->pdc;
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    pdc_uint32 n = (pdc_uint32)ttf->numGlyphs;
    *bad = pdc_false;
    *count = 0;
    pdc_uint32 at = tt_add_offset(ttf, cff->offset, dict->fdselect);
    tt_seek(ttf, at);
    int format = tt_get_byte(ttf);
    tt_check(ttf);
    pdc_bool logg = tt_cff_logg(ttf, 5);
    if (logg)
        pdc_logg(pdc, "FDSelect data at offset x%04X (x%04X)\n   format: %d\n", at, at - cff->offset, format);
    tt_cff_fdrange *r = NULL;
    if (format == 0)
    {
        tt_need(ttf, n, 1);
        r = (tt_cff_fdrange *)pdc_calloc_tmp(
            pdc, pdc_mul_size(pdc, (size_t)n + 1, sizeof(tt_cff_fdrange), "tt_read_CFF_"),
            "tt_read_CFF_", NULL, NULL);
        *count = n;
        for (pdc_uint32 g = 0; g < n && !*bad; ++g)
        {
            r[g].first = (pdc_ushort)g;
            r[g].fd = tt_get_byte(ttf);
            *bad = r[g].fd >= fdcount;
            if (logg)
                pdc_logg(pdc, "      GID: %d -> FD: %d\n", (int)g, r[g].fd);
        }
        r[n].first = (pdc_ushort)n;
    }
    else if (format == 3)
    {
        pdc_uint32 nranges = tt_get_ushort(ttf);
        tt_check(ttf);
        if (logg)
            pdc_logg(pdc, "   nRanges: %d (number of ranges)\n", (int)nranges);
        tt_need(ttf, (size_t)nranges * 3 + 2, 1);
        r = (tt_cff_fdrange *)pdc_calloc_tmp(
            pdc, pdc_mul_size(pdc, (size_t)nranges + 1, sizeof(tt_cff_fdrange), "tt_read_CFF_"),
            "tt_read_CFF_", NULL, NULL);
        *count = nranges;
        for (pdc_uint32 i = 0; i < nranges && !*bad; ++i)
        {
            r[i].first = tt_get_ushort(ttf);
            r[i].fd = tt_get_byte(ttf);
            if (logg)
                pdc_logg(pdc, "      first GID: %d -> FD: %d\n", r[i].first, r[i].fd);
            *bad = r[i].fd >= fdcount || r[i].first >= n ||
                   (i == 0 ? r[i].first != 0 : r[i].first <= r[i - 1].first);
        }
        if (!*bad)
        {
            r[nranges].first = tt_get_ushort(ttf);
            if (logg)
                pdc_logg(pdc, "      sentinel GID: %d\n", r[nranges].first);
            *bad = r[nranges].first > n ||
                   (nranges > 0 && r[nranges].first <= r[nranges - 1].first);
        }
    }
    tt_check(ttf);
    return r;
}

// The Font DICT of every glyph (temporary memory) from the FDSelect ranges; glyphs past the
// sentinel belong to Font DICT 0.
static pdc_byte *tt_cff_glyph_fds(tt_file *ttf, const tt_cff_fdrange *r, pdc_uint32 count)
{
    pdc_uint32 n = (pdc_uint32)ttf->numGlyphs;
    pdc_byte *fd = (pdc_byte *)pdc_calloc_tmp(ttf->pdc, n > 0 ? n : 1, "tt_read_CFF_", NULL, NULL);
    for (pdc_uint32 i = 0; i < count; ++i)
        for (pdc_uint32 g = r[i].first; g < r[i + 1].first && g < n; ++g)
            fd[g] = r[i].fd;
    return fd;
}

int tt_read_CFF_(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    pdc_uint32 tab = cff->offset;
    pdc_uint32 tabend = tt_add_offset(ttf, cff->offset, cff->length);
    if (tabend > ttf->len)
        tt_error_corrupt(ttf);
    // the width search inside subroutines reads at most a few tokens per byte of the table
    cff->probe_budget = (size_t)cff->length * 8 + 65536;
    tt_cff_dict dict;
    memset(&dict, 0, sizeof dict);
    dict.underlineposition = -100;
    dict.underlinethickness = 50;
    tt_cff_subset *sub = NULL;
    if (ttf->subsetting)
    {
        sub = (tt_cff_subset *)pdc_calloc(pdc, sizeof(tt_cff_subset), "tt_read_CFF_");
        cff->subset = sub;
    }

    pdc_bool logg = tt_cff_logg(ttf, 5);
    tt_seek(ttf, tab);
    int major = tt_get_byte(ttf);
    int minor = tt_get_byte(ttf);
    int hdrsize = tt_get_byte(ttf);
    int offsize = tt_get_byte(ttf);
    tt_check(ttf);
    if (logg)
        pdc_logg(pdc, "CFF table of length %d <x%04X>\n===========================================\n"
                      "   Number of glyphs (TT table maxp): %d\nHeader at offset x%04X (0)\n"
                      "   major: %d\n   minor: %d\n   hdrSize: %d\n   offSize: %d\n",
                 (int)cff->length, cff->length, ttf->numGlyphs, tab, major, minor, hdrsize, offsize);

    tt_cff_index names;
    pdc_uint32 namepos = tt_add_offset(ttf, tab, (pdc_uint32)hdrsize);
    tt_cff_read_index(ttf, namepos, tabend, &names);
    if (logg)
        tt_cff_log_index(ttf, "Name", "number of fonts", namepos, &names, 5);
    if (names.count > 1)
    {
        pdc_set_errmsg(pdc, 7081, NULL, NULL, NULL, NULL);
        return 0;
    }
    // each copy goes to its owner as it is made, so a failing allocation leaves none behind
    if (names.count == 1 && sub != NULL)
        sub->name = tt_cff_index_string(ttf, &names, 0);
    if (names.count == 1 && ttf->namesonly && ttf->psname == NULL)
        ttf->psname = tt_cff_index_string(ttf, &names, 0);
    if (names.count == 1 && logg)
    {
        char *fontname = tt_cff_index_string(ttf, &names, 0);
        pdc_logg(pdc, "   last data (fontname): %s\n", fontname);
        pdc_free(pdc, fontname);
    }

    tt_cff_index top;
    tt_cff_read_index(ttf, names.end, tabend, &top);
    if (logg)
        tt_cff_log_index(ttf, "Top DICT", "number of fonts", names.end, &top, 6);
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
    if (sub != NULL)
    {
        // where the data really starts, whatever the offSize
        sub->top_dict_offset = top.base + t0 - tab;
        sub->top_dict_length = t1 - t0;
    }
    if (logg)
        pdc_logg(pdc, "Top DICT Data [%d] at offset x%04X (x%04X)\n   Content of Top DICT Data:\n",
                 (int)(t1 - t0), top.base + t0, top.base + t0 - tab);
    if (!tt_parse_dict_data(ttf, ttf->img + top.base + t0, t1 - t0, &dict, sub))
    {
        pdc_set_errmsg(pdc, 7071, NULL, NULL, NULL, NULL);
        return 0;
    }

    tt_cff_index strings;
    tt_cff_read_index(ttf, top.end, tabend, &strings);
    if (logg)
        tt_cff_log_index(ttf, "String", "number of strings", top.end, &strings, 5);
    if (strings.count > 0)
    {
        cff->strings = (char **)pdc_calloc(pdc, strings.count * sizeof(char *), "tt_read_CFF_");
        cff->string_count = (int)strings.count;
        for (pdc_uint32 i = 0; i < strings.count; ++i)
        {
            cff->strings[i] = tt_cff_index_string(ttf, &strings, i);
            if (logg)
                pdc_logg(pdc, "      [%d] SID: %d -> %s\n", (int)i, (int)i + TT_CFF_NSTDSTRINGS, cff->strings[i]);
        }
    }
    tt_cff_set_name(ttf, &ttf->fullname, dict.fullname);
    tt_cff_set_name(ttf, &ttf->familyname, dict.familyname);
    if (logg)
        pdc_logg(pdc, "      familyname: \"%s\"\n      fullname: \"%s\"\n",
                 ttf->familyname != NULL ? ttf->familyname : "", ttf->fullname != NULL ? ttf->fullname : "");
    if (ttf->namesonly)
    {
        if (logg)
            pdc_logg(pdc, "      postscriptname: \"%s\"\n", ttf->psname != NULL ? ttf->psname : "");
        return 1;
    }
    if (sub != NULL)
    {
        sub->notice = tt_cff_copy_sid(ttf, sub->notice_sid);
        sub->copyright = tt_cff_copy_sid(ttf, sub->copyright_sid);
        sub->weight = tt_cff_copy_sid(ttf, sub->weight_sid);
        sub->strings_offset = top.end - tab;
        sub->strings_length = strings.end - top.end;
    }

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
        // An ordering the library does not know is the collection Unknown and is kept (real
        // fonts use Adobe-KR or Adobe-Japan2); only a look-up without any answer refuses.
        int cc = fnt_get_charcoll(ordering);
        if (cc <= 0)
        {
            pdc_set_errmsg(pdc, 7086, ordering, NULL, NULL, NULL);
            return 0;
        }
        ttf->charcoll = cc;
        ttf->supplement = dict.ros_supplement;
        if (logg)
            pdc_logg(pdc, "CID font: Registry(%s) Ordering(%s) Supplement %d\n",
                     tt_cff_sid2string(cff, dict.ros_registry), ordering, dict.ros_supplement);
    }

    pdc_uint32 gsubrs = tt_parse_charstrings_index(ttf, strings.end, tabend, 1);
    if (sub != NULL)
    {
        sub->gsubrs_offset = strings.end - tab;
        sub->gsubrs_length = gsubrs;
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
    if (logg)
        pdc_logg(pdc, "CharStrings INDEX at offset x%04X (0x%04X)\n   Number of glyphs: %d\n"
                      "   In font allocated: %d\n",
                 tab + dict.charstrings, dict.charstrings, ttf->numGlyphs,
                 ttf->font != NULL ? ttf->font->numglyphs : 0);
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

    if (dict.private_offset != 0 && dict.private_size != 0)
        tt_private_dict_data(ttf, tt_add_offset(ttf, tab, dict.private_offset), dict.private_size,
                             tabend);
    tt_cff_index toplocal = cff->local_index;
    int topbias = cff->local_bias, topcount = cff->local_subr_count;

    // The Font DICTs come before the charstrings, whose width search needs each glyph's own
    // local subroutines; the FDSelect is read for that whenever widths come from the
    // charstrings, besides for subsetting and the log.
    tt_cff_fdlocal *fdlocals = NULL;
    pdc_uint32 fdcount = 0;
    if (dict.fdarray != 0)
        fdlocals = tt_cff_fdarray(ttf, &dict, tabend, &fdcount);
    tt_cff_index fdlocal = cff->local_index;
    int fdbias = cff->local_bias, fdsubrcount = cff->local_subr_count;
    if (dict.fdselect != 0 && (sub != NULL || logg || ttf->tab_hmtx == NULL))
    {
        pdc_uint32 nranges = 0;
        pdc_bool bad = pdc_false;
        tt_cff_fdrange *ranges = tt_cff_fdselect(ttf, &dict, fdcount, &nranges, &bad);
        if (bad && sub != NULL)
        {
            pdc_set_errmsg(pdc, 7071, NULL, NULL, NULL, NULL);
            return 0;
        }
        if (ranges != NULL && !bad)
        {
            if (sub != NULL)
            {
                sub->fdselect = (tt_cff_fdrange *)pdc_malloc(
                    pdc, pdc_mul_size(pdc, (size_t)nranges + 1, sizeof(tt_cff_fdrange), "tt_read_CFF_"),
                    "tt_read_CFF_");
                memcpy(sub->fdselect, ranges, ((size_t)nranges + 1) * sizeof(tt_cff_fdrange));
                sub->fdselect_count = nranges;
            }
            if (fdlocals != NULL)
            {
                cff->glyph_fd = tt_cff_glyph_fds(ttf, ranges, nranges);
                cff->fd_locals = fdlocals;
            }
        }
        if (ranges != NULL)
            pdc_free_tmp(pdc, ranges);
    }
    // without Font DICT information the charstrings see the Top DICT's subroutines alone
    cff->local_index = toplocal;
    cff->local_bias = topbias;
    cff->local_subr_count = topcount;
    pdc_uint32 cslen =
        tt_parse_charstrings_index(ttf, tt_add_offset(ttf, tab, dict.charstrings), tabend, 2);
    if (sub != NULL)
        sub->charstrings_length = cslen;
    // what the Font DICTs left stays, as before the charstrings were moved behind them
    if (dict.fdarray != 0)
    {
        cff->local_index = fdlocal;
        cff->local_bias = fdbias;
        cff->local_subr_count = fdsubrcount;
    }
    else
        cff->local_subr_count = topcount;
    if (cff->glyph_fd != NULL)
        pdc_free_tmp(pdc, cff->glyph_fd);
    cff->glyph_fd = NULL;
    cff->fd_locals = NULL;
    if (fdlocals != NULL)
        pdc_free_tmp(pdc, fdlocals);
    tt_cff_encoding(ttf, &dict);

    if (logg)
        pdc_logg(pdc, "===========================================\n");
    if (cff->widths != NULL)
        for (int g = 0; g < cff->widths_count; ++g)
            cff->widths[g] = cff->widths[g] == TT_CFF_NOWIDTH
                                 ? (pdc_short)cff->defaultwidthx
                                 : (pdc_short)(cff->widths[g] + cff->nominalwidthx);

    return 1;
}

static void tt_free_subrs(pdc_core *pdc, tt_cff_subr *subrs, int count)
{
    if (subrs == NULL)
        return;
    for (int i = 0; i < count; ++i)
        pdc_free(pdc, subrs[i].data);
    pdc_free(pdc, subrs);
}

void tt_cleanup_CFF_(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    if (cff == NULL)
        return;
    for (int i = 0; i < cff->string_count; ++i)
        pdc_free(pdc, cff->strings[i]);
    pdc_free(pdc, cff->strings);
    pdc_free(pdc, cff->sid2gid);
    pdc_free(pdc, cff->code2gid);
    tt_free_subrs(pdc, cff->local_subrs, cff->local_subr_count);
    tt_free_subrs(pdc, cff->global_subrs, cff->global_subr_count);
    for (int i = 0; i < cff->gsstack_count; ++i)
        pdc_free(pdc, cff->gsstack[i].values);
    pdc_free(pdc, cff->gsstack);
    pdc_free(pdc, cff->widths);
    tt_cff_subset *sub = cff->subset;
    if (sub != NULL)
    {
        pdc_free(pdc, sub->name);
        pdc_free(pdc, sub->notice);
        pdc_free(pdc, sub->copyright);
        pdc_free(pdc, sub->weight);
        pdc_free(pdc, sub->fds);
        pdc_free(pdc, sub->fdselect);
        pdc_free(pdc, sub);
    }
    pdc_free(pdc, cff);
    ttf->tab_CFF_ = NULL;
}
