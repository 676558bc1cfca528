// Conversion through CMaps: codes to CIDs, Unicode to CIDs, CIDs or codes to Unicode, byte
// strings to UTF-16, and the walk over all code-to-CID mappings of a CMap.
#include "fontfile/fnt_cmap.h"

#include <string.h>

#include "core/pdc_logg.h"
#include "core/pdc_util.h"

// Turns byte codes into CIDs and CIDs into Unicode with the tables of CMap records, and lists a
// CMap's mappings one at a time. A code goes through fnt_cmap_code2cid, which consults the record
// and the chain of CMaps it uses; the CID then goes through fnt_cmap_lookup_tounicode, which reads
// the reverse tables. fnt_convert_cmapstring joins both steps for whole strings. The array index
// here is the code length class of the record tables. The walk keeps its position in the records
// themselves, so walks that share a record disturb each other.
static const int code_lengths[3] = {1, 2, 4};

// Most significant byte first: 88 9F becomes 0x889F. The caller must have checked that len bytes
// are available; four is the most that fits the result.
static pdc_uint32 read_code(const pdc_byte *b, int len)
{
    pdc_uint32 v = 0;
    for (int i = 0; i < len; ++i)
        v = (v << 8) | b[i];
    return v;
}

// CID of an exact code entry, -1 when none: the first entry of the code in the text.
static int find_code(const fnt_cmap_table<fnt_cmap_code> &t, pdc_uint32 code)
{
    // Unsorted entries are scanned from the front, which makes the first entry of the text win.
    if (!t.searchable)
    {
        for (int i = 0; i < t.count; ++i)
            if (t.entries[i].code == code)
                return t.entries[i].cid;
        return -1;
    }
    // Searches for the leftmost entry not below the code, so duplicates resolve to the first of
    // them. With codes 10, 20, 20, 30 and a search for 20, hi falls from 4 to 2 to 1, then lo
    // rises to 1, the first 20.
    int lo = 0, hi = t.count;
    while (lo < hi)
    {
        int mid = lo + (hi - lo) / 2;
        if (t.entries[mid].code < code)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < t.count && t.entries[lo].code == code ? t.entries[lo].cid : -1;
}

// Index of the entry whose first..last holds the code in entries sorted and disjoint, -1.
template <typename T> static int find_holder(const T *v, int n, pdc_uint32 code)
{
    // Serves both ranges and index segments, as both have first and last, inclusive at either end.
    // Overlapping entries would make the result depend on where the halving happens to land.
    int lo = 0, hi = n;
    while (lo < hi)
    {
        int mid = lo + (hi - lo) / 2;
        if (code < v[mid].first)
            hi = mid;
        else if (code > v[mid].last)
            lo = mid + 1;
        else
            return mid;
    }
    return -1;
}

// Index of the range holding the code, -1 when none; of overlapping ranges the first of the
// text wins, found through the table's index.
static int find_range(const fnt_cmap_table<fnt_cmap_range> &t, pdc_uint32 code)
{
    if (t.searchable)
        return find_holder(t.entries, t.count, code);
    // The segment only names the winner; the result is an index into t.entries in both branches.
    // The segments must exist before the first look-up, since a table that is neither searchable
    // nor indexed reports no hit.
    int i = find_holder(t.segments, t.nsegments, code);
    return i < 0 ? -1 : t.segments[i].range;
}

static int range_cid(const fnt_cmap_range &r, pdc_uint32 code)
{
    // The sum is formed in 64 bits because a four-byte range can span more than 16 bits of CIDs. A
    // range starting at CID 65530 gives 65535 for its eleventh code, not 65540. The code must not
    // lie below r.first.
    uint64_t cid = (uint64_t) r.cid + (code - r.first);
    return cid > FNT_MAX_CID ? FNT_MAX_CID : (int) cid;
}

// The tables of one record, without its used CMap.
static int own_code2cid(const fnt_cmap *cmap, const pdc_byte *bytes, int *pos, int len)
{
    // Two passes over the code lengths, shortest first: exact codes and notdef ranges, then CID
    // ranges. An exact two-byte code 41 42 is thus preferred to a one-byte range that holds 41.
    // The position moves only on a hit, by the length of the matching code.
    int p = *pos;
    for (int lc = 0; lc < 3; ++lc)
    {
        int n = code_lengths[lc];
        // Lengths grow with the class, so once one does not fit in the remaining bytes, the longer
        // ones cannot fit either.
        if (p + n > len)
            break;
        pdc_uint32 code = read_code(bytes + p, n);
        int cid = cmap->codes[lc].count > 0 ? find_code(cmap->codes[lc], code) : -1;
        if (cid < 0 && cmap->notdefranges[lc].count > 0)
        {
            int i = find_range(cmap->notdefranges[lc], code);
            if (i >= 0)
                cid = cmap->notdefranges[lc].entries[i].cid;
        }
        if (cid >= 0)
        {
            *pos = p + n;
            return cid;
        }
    }
    for (int lc = 0; lc < 3; ++lc)
    {
        int n = code_lengths[lc];
        if (p + n > len)
            break;
        if (cmap->ranges[lc].count == 0)
            continue;
        pdc_uint32 code = read_code(bytes + p, n);
        int i = find_range(cmap->ranges[lc], code);
        if (i >= 0)
        {
            *pos = p + n;
            return range_cid(cmap->ranges[lc].entries[i], code);
        }
    }
    return -1;
}

int fnt_cmap_code2cid(fnt_cmapstack *stack, const fnt_cmap *cmap, const pdc_byte *bytes, int *pos, int len)
{
    // A position at or past the end counts as no mapping, so the bytes are not read there.
    if (cmap == nullptr || *pos < 0 || *pos >= len)
        return -1;
    // The record's own mappings win over those of the CMap it uses; the chain of used
    // CMaps is acyclic (cycles are refused when loading) and at most FNT_MAX_USECMAP_DEPTH.
    int usedpos = *pos;
    int used = -1;
    const fnt_cmap *base = fnt_get_cmap(stack, cmap->usecmap);
    // The nearest used CMap with a hit ends the search. The depth limit and the comparison with
    // cmap keep the loop finite whatever the slots say.
    for (int depth = 0; base != nullptr && depth < FNT_MAX_USECMAP_DEPTH && base != cmap; ++depth)
    {
        // Each attempt works on a copy, so *pos still points at the code's start when the record's
        // own tables are searched.
        int p = *pos;
        used = own_code2cid(base, bytes, &p, len);
        if (used >= 0)
        {
            usedpos = p;
            break;
        }
        base = fnt_get_cmap(stack, base->usecmap);
    }
    int cid = own_code2cid(cmap, bytes, pos, len);
    if (cid >= 0)
        return cid;
    // Own tables missed and left *pos alone; now the length matched by the used CMap applies. If
    // both missed, -1 is returned with *pos unchanged, so a caller that loops must stop or step on
    // by itself.
    if (used >= 0)
        *pos = usedpos;
    return used;
}

// Writes the value as UTF-16BE and looks it up as a code, so the CMap must take UTF-16 or UCS-2
// codes. Surrogate values are refused because they are not characters on their own.
int fnt_cmap_unicode2cid(fnt_cmapstack *stack, const fnt_cmap *cmap, int uv)
{
    if (uv < 0 || uv > 0x10FFFF || (uv >= 0xD800 && uv <= 0xDFFF))
        return -1;
    pdc_byte bytes[4];
    int len;
    if (uv < 0x10000)
    {
        bytes[0] = (pdc_byte)(uv >> 8);
        bytes[1] = (pdc_byte) uv;
        len = 2;
    }
    else
    {
        // U+20000 gives v = 0x10000, hi = 0xD840 and lo = 0xDC00, hence the bytes D8 40 DC 00.
        int v = uv - 0x10000;
        int hi = 0xD800 + (v >> 10), lo = 0xDC00 + (v & 0x3FF);
        bytes[0] = (pdc_byte)(hi >> 8);
        bytes[1] = (pdc_byte) hi;
        bytes[2] = (pdc_byte)(lo >> 8);
        bytes[3] = (pdc_byte) lo;
        len = 4;
    }
    int pos = 0;
    int cid = fnt_cmap_code2cid(stack, cmap, bytes, &pos, len);
    // A shorter code must not stand in for the whole value.
    return cid >= 0 && pos == len ? cid : -1;
}

// Returns the number of units written, 0 for no mapping. The buffer must hold
// FNT_MAX_TOUNICODE_UNITS units, and the value must fit 16 bits, the width of the table key.
int fnt_cmap_lookup_tounicode(pdc_core *pdc, const fnt_cmap *cmap, int value, pdc_ushort *units)
{
    if (value < 0 || cmap == nullptr)
        return 0;
    pdc_ushort key = (pdc_ushort) value;
    int n = 0;
    if (cmap->single.count > 0)
        n = pdc_unicode_mapping_lookup(pdc, key, cmap->single.entries, cmap->single.count, units,
                                       -FNT_MAX_TOUNICODE_UNITS);
    // Ranges are consulted only when the single entries gave nothing, so a single entry overrides
    // a range covering the same value.
    if (n == 0 && cmap->range.count > 0)
        n = pdc_unicode_mapping_lookup(pdc, key, cmap->range.entries, cmap->range.count, units,
                                       -FNT_MAX_TOUNICODE_UNITS);
    return n;
}

// Succeeds only if the mapping is exactly one character. CIDs that map to several characters, such
// as ligatures, give -1, as does an unpaired surrogate.
int fnt_cmap_cid2unicode(pdc_core *pdc, const fnt_cmap *cmap, int cid)
{
    if (cmap == nullptr || cmap->charcoll == fnt_cc_unknown)
        return -1;
    pdc_ushort units[FNT_MAX_TOUNICODE_UNITS];
    int n = fnt_cmap_lookup_tounicode(pdc, cmap, cid, units);
    if (n == 1)
        return (units[0] >= 0xD800 && units[0] <= 0xDFFF) ? -1 : units[0];
    // A surrogate pair is one character: D840 DC00 gives 0x10000 + (0x40 << 10) + 0 = 0x20000.
    if (n == 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF && units[1] >= 0xDC00 && units[1] <= 0xDFFF)
        return 0x10000 + ((units[0] - 0xD800) << 10) + (units[1] - 0xDC00);
    return -1;
}

void fnt_format_code_sequence(pdc_core *pdc, const fnt_cmap *cmap, const pdc_byte *bytes, int pos, int len)
{
    // Eight bytes at four characters each, three dots and the closing zero fill the 36 characters
    // exactly. Showing more bytes needs a larger buffer.
    char buf[8 * 4 + 4];
    int n = 0;
    int k = 0;
    for (; k < 8 && pos + k < len; ++k)
        n += snprintf(buf + n, sizeof buf - (size_t) n, "\\x%02x", bytes[pos + k]);
    if (pos + k < len)
        snprintf(buf + n, sizeof buf - (size_t) n, "...");
    // Records the message with the decimal position of the failing code. The CMap may be null or
    // unnamed, in which case an empty name is used.
    pdc_set_errmsg(pdc, 7105, buf, pdc_errprintf(pdc, "%d", pos), cmap && cmap->name ? cmap->name : "",
                   nullptr);
}

pdc_byte *fnt_convert_cmapstring(fnt_cmapstack *stack, int slot, const pdc_byte *bytes, int len, int *outlen)
{
    static const char fn[] = "fnt_convert_cmapstring";
    pdc_core *pdc = stack->pdc;
    *outlen = 0;
    const fnt_cmap *cmap = fnt_get_cmap(stack, slot);
    if (cmap == nullptr || len < 0)
        return nullptr;
    // Room for one unit per byte to start with; codes that give more units grow it.
    size_t cap = (size_t)(len > 0 ? len : 1);
    // Temporary memory, handed to the caller as the result. An empty input still gets room for one
    // unit, so it returns a buffer with length 0 and can be told from a failure.
    pdc_ushort *out = static_cast<pdc_ushort *>(
        pdc_malloc_tmp(pdc, pdc_mul_size(pdc, cap, sizeof(pdc_ushort), fn), fn, nullptr, nullptr));
    size_t n = 0;
    int pos = 0;
    while (pos < len)
    {
        int start = pos;
        int cid = fnt_cmap_code2cid(stack, cmap, bytes, &pos, len);
        // One code without a CID fails the whole string. Returning here also keeps the loop from
        // repeating, as the position has not moved.
        if (cid < 0)
        {
            fnt_format_code_sequence(pdc, cmap, bytes, start, len);
            pdc_free_tmp(pdc, out);
            return nullptr;
        }
        pdc_ushort units[FNT_MAX_TOUNICODE_UNITS];
        int nu;
        // A one-byte control code stands for itself, whatever its CID maps to, but it must have a
        // CID to get this far.
        if (pos - start == 1 && bytes[start] < 0x20)
        {
            units[0] = bytes[start];
            nu = 1;
        }
        else
        {
            // A CID without Unicode adds no units and the conversion goes on. Vertical forms are
            // substituted only for mappings of a single unit.
            nu = fnt_cmap_lookup_tounicode(pdc, cmap, cid, units);
            if (nu == 1 && cmap->vertical)
                units[0] = (pdc_ushort) pdc_get_vertical_form(pdc, units[0]);
        }
        if (n + (size_t) nu > cap)
        {
            // One step is enough: n is at most the old cap and nu at most FNT_MAX_TOUNICODE_UNITS,
            // so the new size covers both.
            cap = 2 * cap + FNT_MAX_TOUNICODE_UNITS;
            out = static_cast<pdc_ushort *>(
                pdc_realloc_tmp(pdc, out, pdc_mul_size(pdc, cap, sizeof(pdc_ushort), fn), fn));
        }
        for (int i = 0; i < nu; ++i)
            out[n++] = units[i];
    }
    // Big-endian bytes of the units.
    pdc_byte *result = reinterpret_cast<pdc_byte *>(out);
    // Works in place: bytes 2i and 2i+1 occupy the storage of unit i, which is read into u before
    // they are written. The unit 0x3042 becomes 30 42 on either byte order.
    for (size_t i = 0; i < n; ++i)
    {
        pdc_ushort u = out[i];
        result[2 * i] = (pdc_byte)(u >> 8);
        result[2 * i + 1] = (pdc_byte) u;
    }
    *outlen = (int)(2 * n);
    return result;
}

// Tries the given slot first, then the horizontal CMaps of four code pages; the first that
// converts the complete string wins, so the order decides for ambiguous bytes. Loading may add
// records to the stack and so invalidate record pointers held by the caller.
pdc_byte *fnt_try_convert_cmapstring(fnt_cmapstack *stack, int slot, const pdc_byte *bytes, int len, int *outlen)
{
    static const char *const codepages[] = {"cp932", "cp936", "cp950", "cp949"};
    pdc_core *pdc = stack->pdc;
    for (int i = -1; i < 4; ++i)
    {
        int s = slot;
        if (i >= 0)
            s = fnt_load_cmap(stack, fnt_get_codepage_cmapname(codepages[i], 0), fnt_code2cid);
        else if (slot < 0)
            continue;
        if (s >= 0)
        {
            pdc_logg_cond(pdc, 2, trc_encoding, "\tTry to convert by means of CMap \"%s\"\n",
                          fnt_get_cmap_name(stack, s));
            pdc_byte *result = fnt_convert_cmapstring(stack, s, bytes, len, outlen);
            if (result != nullptr)
                return result;
        }
        // Reached when a load or a conversion failed. A negative slot skips the first round before
        // this point.
        pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
    }
    return nullptr;
}

// One mapping of the walked record's tables from its iterator, or -1 when they are done.
static int walk_record(fnt_cmap *walked, pdc_byte *code, int *codelen)
{
    // The iterator names the next mapping to deliver. Each continue below moves on to the start of
    // the next table. After the last one ittable stays at 9, so further calls return -1 until a
    // reset.
    for (; walked->ittable < 9; ++walked->ittable, walked->itentry = 0, walked->itoffset = 0)
    {
        int t = walked->ittable;
        // Codes and their notdef ranges per length, then the CID ranges per length.
        int lc = t < 6 ? t / 2 : t - 6;
        int len = code_lengths[lc];
        pdc_uint32 value;
        int cid;
        if (t < 6 && t % 2 == 0)
        {
            const fnt_cmap_table<fnt_cmap_code> &tab = walked->codes[lc];
            if (walked->itentry >= tab.count)
                continue;
            value = tab.entries[walked->itentry].code;
            cid = tab.entries[walked->itentry].cid;
            ++walked->itentry;
        }
        else
        {
            const fnt_cmap_table<fnt_cmap_range> &tab = t < 6 ? walked->notdefranges[lc] : walked->ranges[lc];
            if (walked->itentry >= tab.count)
                continue;
            const fnt_cmap_range &r = tab.entries[walked->itentry];
            value = r.first + walked->itoffset;
            cid = t < 6 ? r.cid : range_cid(r, value);
            // A range ends at its last code, and a walk ends where CIDs end.
            bool last = value == r.last || walked->itoffset >= FNT_MAX_CID ||
                        (t >= 6 && r.cid + walked->itoffset >= FNT_MAX_CID);
            // The end is tested before stepping, so a range that closes at 0xFFFFFFFF cannot wrap.
            // For codes 0x20 to 0x7E from CID 1, offsets 0 to 94 give CIDs 1 to 95, then the next
            // entry begins.
            if (last)
            {
                ++walked->itentry;
                walked->itoffset = 0;
            }
            else
                ++walked->itoffset;
        }
        for (int i = 0; i < len; ++i)
            code[i] = (pdc_byte)(value >> (8 * (len - 1 - i)));
        *codelen = len;
        return cid;
    }
    return -1;
}

// Delivers one mapping per call: first those of the CMap named by usecmap, then the record's own.
// A code mapped in both appears twice. The code buffer needs four bytes, and a restart of -1
// begins a new walk; other values continue.
int fnt_cmap_next_mapping(pdc_core *pdc, fnt_cmapstack *stack, int slot, int restart, pdc_byte *code,
                          int *codelen, pdc_ushort *units, int *nunits)
{
    memset(code, 0, 4);
    *codelen = 0;
    if (nunits != nullptr)
        *nunits = 0;
    fnt_cmap *cmap = fnt_get_cmap(stack, slot);
    if (cmap == nullptr)
        return -1;
    fnt_cmap *used = fnt_get_cmap(stack, cmap->usecmap);
    // Both would share one iterator, so a record that names itself is walked once.
    if (used == cmap)
        used = nullptr;
    if (restart == -1)
    {
        cmap->itphase = 0;
        fnt_reset_cmap_iterator(cmap);
        if (used != nullptr)
            fnt_reset_cmap_iterator(used);
    }
    for (;;)
    {
        fnt_cmap *walked = (used != nullptr && cmap->itphase == 0) ? used : cmap;
        int cid = walk_record(walked, code, codelen);
        if (cid >= 0)
        {
            // The units come from the record that supplied the CID, not necessarily from the one
            // in the slot. Both output pointers are needed; without units the count stays 0.
            if (units != nullptr && nunits != nullptr)
                *nunits = fnt_cmap_lookup_tounicode(pdc, walked, cid, units);
            return cid;
        }
        if (used != nullptr && cmap->itphase == 0)
        {
            // The used CMap is done. The phase is kept in the using record, so later calls go
            // straight to its own tables.
            cmap->itphase = 1;
            fnt_reset_cmap_iterator(cmap);
            continue;
        }
        // Rewinds everything at the end, so the call after a final -1 starts over even without
        // restart. A walk given up halfway needs the explicit restart.
        cmap->itphase = 0;
        fnt_reset_cmap_iterator(cmap);
        if (used != nullptr)
            fnt_reset_cmap_iterator(used);
        return -1;
    }
}
