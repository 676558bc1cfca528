// The 'CFF ' table's DICT parser and INDEX reader.
#include "fontfile/tt_cff.h"

#include <string.h>

#include "core/pdc_util.h"
#include "core/pdc_keyword.h"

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

// Reads the operand whose first byte is at p; returns the position behind it. A real reads
// as 0; *atend is set when its data ended first.
static size_t tt_cff_dict_operand(tt_file *ttf, const pdc_byte *data, size_t p, size_t len,
                                  pdc_bool logg, pdc_sint32 *v, pdc_bool *atend)
{
    int b = data[p];
    *v = 0;
    *atend = pdc_false;
    if (b == 30)
    {
        char text[64];
        p = tt_cff_skip_real(data, p + 1, len, text, atend);
        if (logg)
        {
            double dv;
            if (pdc_str2double(text, &dv))
                pdc_logg(ttf->pdc, "%g ", dv);
            else
                pdc_logg(ttf->pdc, " - wrong float number '%s' - ", text);
        }
        return p;
    }
    if (b == 28)
    {
        if (p + 2 < len)
            *v = (pdc_short)(data[p + 1] << 8 | data[p + 2]);
        p += 3;
    }
    else if (b == 29)
    {
        if (p + 4 < len)
            *v = (pdc_sint32)((pdc_uint32)data[p + 1] << 24 | (pdc_uint32)data[p + 2] << 16 |
                              (pdc_uint32)data[p + 3] << 8 | data[p + 4]);
        p += 5;
    }
    else if (b <= 246)
    {
        *v = b - 139;
        p += 1;
    }
    else if (b <= 250)
    {
        if (p + 1 < len)
            *v = (b - 247) * 256 + data[p + 1] + 108;
        p += 2;
    }
    else
    {
        if (p + 1 < len)
            *v = -(b - 251) * 256 - data[p + 1] - 108;
        p += 2;
    }
    if (logg)
        pdc_logg(ttf->pdc, "%d ", *v);
    return p;
}

// The log line of an operator: its name, for an offset operator the offset first.
static void tt_cff_log_dict_operator(tt_file *ttf, int b, int op, int second,
                                     const pdc_sint32 *stack, int nstack)
{
    const char *name = pdc_get_keyword(op, tt_cffoper_list);
    if (name == NULL)
    {
        pdc_logg(ttf->pdc, "unknown operator %02d %02d\n", b, second);
        return;
    }
    if (op == 15 || op == 16 || op == 17 || op == 18 || op == 19 || op == 292 || op == 293)
        pdc_logg(ttf->pdc, "(x%04X) ", nstack > 0 ? (unsigned)stack[nstack - 1] : 0u);
    pdc_logg(ttf->pdc, "%s\n", name);
}

// A DICT value the reader keeps: the operator, which of its operands, and the field.
template <typename T> struct tt_cff_field
{
    int op;
    int arg;
    T tt_cff_dict::*field;
};

static constexpr tt_cff_field<pdc_uint32> tt_cff_offset_fields[] = {
    {15, 0, &tt_cff_dict::charset},         {16, 0, &tt_cff_dict::encoding},
    {17, 0, &tt_cff_dict::charstrings},     {18, 1, &tt_cff_dict::private_offset},
    {19, 0, &tt_cff_dict::subrs},           {292, 0, &tt_cff_dict::fdarray},
    {293, 0, &tt_cff_dict::fdselect},
};
static constexpr tt_cff_field<pdc_ushort> tt_cff_ushort_fields[] = {
    {2, 0, &tt_cff_dict::fullname},         {3, 0, &tt_cff_dict::familyname},
    {18, 0, &tt_cff_dict::private_size},    {20, 0, &tt_cff_dict::defaultwidthx},
    {21, 0, &tt_cff_dict::nominalwidthx},   {257, 0, &tt_cff_dict::isfixedpitch},
    {286, 0, &tt_cff_dict::ros_registry},   {286, 1, &tt_cff_dict::ros_ordering},
    {286, 2, &tt_cff_dict::ros_supplement}, {294, 0, &tt_cff_dict::fontname},
};
static constexpr tt_cff_field<pdc_short> tt_cff_short_fields[] = {
    {259, 0, &tt_cff_dict::underlineposition},
    {260, 0, &tt_cff_dict::underlinethickness},
};
static constexpr tt_cff_field<double> tt_cff_double_fields[] = {
    {258, 0, &tt_cff_dict::italicangle},
};

template <typename T, size_t N>
static void tt_cff_store_fields(tt_cff_dict *dict, const tt_cff_field<T> (&fields)[N], int op,
                                const pdc_sint32 *stack, int nstack)
{
    for (const tt_cff_field<T> &f : fields)
        if (f.op == op)
            dict->*f.field = (T)(nstack > f.arg ? stack[f.arg] : 0);
}

// Stores the values of a DICT entry the reader keeps; a missing operand reads as 0.
static void tt_cff_store_entry(tt_cff_dict *dict, int op, const pdc_sint32 *stack, int nstack)
{
    if (op == 5)
        for (int i = 0; i < 4; ++i)
            dict->fontbbox[i] = (pdc_short)(nstack > i ? stack[i] : 0);
    tt_cff_store_fields(dict, tt_cff_offset_fields, op, stack, nstack);
    tt_cff_store_fields(dict, tt_cff_ushort_fields, op, stack, nstack);
    tt_cff_store_fields(dict, tt_cff_short_fields, op, stack, nstack);
    tt_cff_store_fields(dict, tt_cff_double_fields, op, stack, nstack);
}

// Sorts the entry [s, e) for the subset record: the SIDs of its strings, the offsets it
// rewrites, and the bytes that go to the entry buffers.
static void tt_cff_subset_entry(tt_cff_subset *subset, int op, const pdc_sint32 *stack, int nstack,
                                const pdc_byte *data, size_t s, size_t e)
{
    pdc_sint32 a0 = nstack > 0 ? stack[0] : 0;
    pdc_sint32 a1 = nstack > 1 ? stack[1] : 0;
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
        tt_cff_append_entry(subset, subset->dict_a, &subset->dict_a_len, data, s, e);
    if (op != 15 && op != 16 && op != 17 && op != 18 && op != 292 && op != 293)
        tt_cff_append_entry(subset, subset->dict_b, &subset->dict_b_len, data, s, e);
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
            pdc_bool atend;
            p = tt_cff_dict_operand(ttf, data, p, len, logg, &stack[nstack++], &atend);
            ++pending;
            if (atend)
                break;
            continue;
        }
        int op = b;
        if (b == 12)
            op = p + 1 < len ? 256 + data[++p] : -1;
        if (logg)
        {
            tt_cff_log_dict_operator(ttf, b, op, op == -1 ? 0 : data[p], stack, nstack);
            newline = pdc_true;
        }
        tt_cff_store_entry(dict, op, stack, nstack);
        size_t e = p + 1 < len ? p + 1 : len;
        if (subset != NULL)
            tt_cff_subset_entry(subset, op, stack, nstack, data, entry, e);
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

pdc_uint32 tt_cff_offset(tt_file *ttf, const tt_cff_index *x, pdc_uint32 i)
{
    tt_seek(ttf, x->offsets + i * (pdc_uint32)x->offsize);
    return tt_get_offset(ttf, x->offsize);
}

// Reads the INDEX at `pos` inside a table that ends at `tabend`. Raises 7073/7071.
void tt_cff_read_index(tt_file *ttf, pdc_uint32 pos, pdc_uint32 tabend, tt_cff_index *x)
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
char *tt_cff_index_string(tt_file *ttf, const tt_cff_index *x, pdc_uint32 i)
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
void tt_cff_log_index(tt_file *ttf, const char *title, const char *countword, pdc_uint32 pos,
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
