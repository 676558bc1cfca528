// The CMap parser and the insertion of code, range and Unicode entries into a CMap record.
#include "fontfile/fnt_cmap.h"

#include <string.h>

#include "core/pdc_logg.h"
#include "core/pdc_sort.h"
#include "core/pdc_util.h"

// Bound of each reverse table before sorting: every 16-bit code with its eight units, twice.
// More entries can only come from ranges that overlap over and over.
#define FNT_MAX_REVERSE_ENTRIES (2 * 65536 * FNT_MAX_TOUNICODE_UNITS)


// The words the scanner returns as tokens of their own. The list has no closing entry, so the
// scanner is given the count, and pdc_get_keyword must be asked only for codes that occur here.
// Many of the words have no case in parse_tokens and are passed over.
const pdc_keyword_entry ps_keyword_list[] = {
    {"array", ps_array},
    {"begin", ps_begin},
    {"beginbfchar", ps_beginbfchar},
    {"beginbfrange", ps_beginbfrange},
    {"begincidchar", ps_begincidchar},
    {"begincidrange", ps_begincidrange},
    {"begincmap", ps_begincmap},
    {"begincodespacerange", ps_begincodespacerange},
    {"beginnotdefchar", ps_beginnotdefchar},
    {"beginnotdefrange", ps_beginnotdefrange},
    {"beginrearrangedfont", ps_beginrearrangedfont},
    {"beginusematrix", ps_beginusematrix},
    {"currentdict", ps_currentdict},
    {"def", ps_def},
    {"defineresource", ps_defineresource},
    {"dict", ps_dict},
    {"dup", ps_dup},
    {"eexec", ps_eexec},
    {"end", ps_end},
    {"endbfchar", ps_endbfchar},
    {"endbfrange", ps_endbfrange},
    {"endcidchar", ps_endcidchar},
    {"endcidrange", ps_endcidrange},
    {"endcmap", ps_endcmap},
    {"endcodespacerange", ps_endcodespacerange},
    {"endnotdefchar", ps_endnotdefchar},
    {"endnotdefrange", ps_endnotdefrange},
    {"endrearrangedfont", ps_endrearrangedfont},
    {"endusematrix", ps_endusematrix},
    {"exch", ps_exch},
    {"findresource", ps_findresource},
    {"for", ps_for},
    {"get", ps_get},
    {"getinterval", ps_getinterval},
    {"index", ps_index},
    {"pop", ps_pop},
    {"put", ps_put},
    {"putinterval", ps_putinterval},
    {"readonly", ps_readonly},
    {"usecmap", ps_usecmap},
    {"usefont", ps_usefont},
};
const int ps_keyword_count = static_cast<int>(sizeof ps_keyword_list / sizeof ps_keyword_list[0]);

// Orderings accepted in a CID-to-Unicode CMap, with the collection number that is stored in
// charcoll. These two lists end in a null entry, unlike the one above.
static const pdc_keyword_entry fnt_ucs2cmap_asciikeylist[] = {
    {"Adobe_Japan1_UCS2", 1}, {"Adobe_GB1_UCS2", 2}, {"Adobe_CNS1_UCS2", 3}, {"Adobe_Korea1_UCS2", 4},
    {nullptr, 0},
};
static const pdc_keyword_entry fnt_tounicode_asciikeylist[] = {
    {"UCS", 5}, {"UCS2", 5}, {"Identity", 5}, {nullptr, 0},
};

// ---- tables --------------------------------------------------------------------------------

template <typename T> static T *grow_table(pdc_core *pdc, fnt_cmap_table<T> &t, int need)
{
    // Makes room for need more entries and returns the first free one without counting it: the
    // caller fills it and then raises count. The pointer holds until the table grows again.
    static const char fn[] = "fnt_insert_cmap_entry";
    if (t.count + need > t.capacity)
    {
        // Grows by at least 1024 entries and otherwise by about the present size, so that long
        // CMaps need few reallocations. A full table of 1024 gets a step of 1025 and then holds
        // 2049.
        int step = t.count + 1 > 1024 ? t.count + 1 : 1024;
        if (step < need)
            step = need;
        int cap = t.capacity + step;
        t.entries = static_cast<T *>(
            pdc_realloc(pdc, t.entries, pdc_mul_size(pdc, (size_t) cap, sizeof(T), fn), fn));
        // Set after the reallocation, so a raise there leaves the old block with its right
        // capacity.
        t.capacity = cap;
    }
    return &t.entries[t.count];
}

// Gives unused room back once no more entries are expected. It must follow the sorting, which can
// lower count.
template <typename T> static void shrink_table(pdc_core *pdc, fnt_cmap_table<T> &t)
{
    if (t.count >= t.capacity)
        return;
    // An empty table is freed and its pointer cleared instead of being reallocated to zero bytes,
    // whose result is not uniform.
    if (t.count == 0)
    {
        pdc_free(pdc, t.entries);
        t.entries = nullptr;
    }
    else
        t.entries = static_cast<T *>(pdc_realloc(pdc, t.entries, (size_t) t.count * sizeof(T),
                                                 "fnt_adapt_cmap_tables"));
    t.capacity = t.count;
}

// Index of the tables for codes of this length: 1, 2 and 4 bytes give 0, 1 and 2. Other lengths,
// three bytes included, have no table, and the callers drop such entries without an error.
static int length_class(int len)
{
    return len == 1 ? 0 : len == 2 ? 1 : len == 4 ? 2 : -1;
}

// Reads the bytes with the highest first, so 81 40 gives 0x8140. Callers check the length class
// beforehand, so at most four bytes are shifted into the 32 bits.
static pdc_uint32 code_value(const pdc_byte *b, int len)
{
    pdc_uint32 v = 0;
    for (int i = 0; i < len; ++i)
        v = (v << 8) | b[i];
    return v;
}

// Takes a wide integer because the last CID of a range is start plus length, which can exceed an
// int when the range covers four-byte codes.
static int clamp_cid(long long cid)
{
    return cid > FNT_MAX_CID ? FNT_MAX_CID : (int) cid;
}

// Keeps the largest CID seen so far, limited to FNT_MAX_CID. The inserting functions call it for
// dropped entries too.
static void raise_highest(fnt_cmap *cmap, long long cid)
{
    int c = clamp_cid(cid);
    if (c > cmap->highestcid)
        cmap->highestcid = c;
}

// Adds a single code when end is NULL, otherwise a range whose codes all share one CID. A code
// length without a table or a reversed range adds nothing and still returns 1, so the parser goes
// on; its CID has been counted in highestcid by then.
int fnt_insert_cmap_code_entry(pdc_core *pdc, const pdc_byte *start, const pdc_byte *end, int len,
                               int cid, fnt_cmap *cmap)
{
    cid = clamp_cid(cid);
    raise_highest(cmap, cid);
    int lc = length_class(len);
    if (lc < 0)
        return 1;
    pdc_uint32 first = code_value(start, len);
    if (end == nullptr)
    {
        fnt_cmap_code *e = grow_table(pdc, cmap->codes[lc], 1);
        e->code = first;
        e->cid = (pdc_ushort) cid;
        ++cmap->codes[lc].count;
        return 1;
    }
    // Every code of the range has the same CID: kept as one range, however long.
    pdc_uint32 last = code_value(end, len);
    if (first > last)
        return 1;
    fnt_cmap_range *r = grow_table(pdc, cmap->notdefranges[lc], 1);
    r->first = first;
    r->last = last;
    r->cid = (pdc_ushort) cid;
    ++cmap->notdefranges[lc].count;
    return 1;
}

// Adds a range whose CIDs rise with the codes, unlike the shared CID of
// fnt_insert_cmap_code_entry. Only the start CID is stored, and a reversed range or an unsupported
// length leaves no entry.
void fnt_insert_cmap_code_range_entry(pdc_core *pdc, const pdc_byte *first, const pdc_byte *last,
                                      int len, int cid, fnt_cmap *cmap)
{
    cid = clamp_cid(cid);
    int lc = length_class(len);
    if (lc < 0)
    {
        raise_highest(cmap, cid);
        return;
    }
    pdc_uint32 f = code_value(first, len), l = code_value(last, len);
    if (f > l)
    {
        raise_highest(cmap, cid);
        return;
    }
    fnt_cmap_range *r = grow_table(pdc, cmap->ranges[lc], 1);
    r->first = f;
    r->last = l;
    r->cid = (pdc_ushort) cid;
    ++cmap->ranges[lc].count;
    // The CID of the last code: a range 20 to 7E starting at CID 1 spans 94 steps, so the highest
    // is 95.
    raise_highest(cmap, (long long) cid + (l - f));
}

// Returns the length without trailing soft hyphens but keeps the first unit whatever it is: 0066
// 00AD 00AD counts as 1, and a lone 00AD stays 1.
int fnt_strip_soft_hyphens(const pdc_ushort *units, int n)
{
    while (n >= 2 && units[n - 1] == 0x00AD)
        --n;
    return n;
}

// Destination units of bytes (big-endian pairs) or of a unit array, at most eight.
static int destination_units(pdc_core *pdc, const fnt_cmap *cmap, const pdc_byte *bytes, int blen,
                             const pdc_ushort *units, int n, pdc_ushort *out)
{
    // A positive byte length selects the bytes, otherwise the units are used. An odd last byte is
    // left out, so a single byte gives no unit at all.
    int count = blen > 0 ? blen / 2 : n;
    if (count > FNT_MAX_TOUNICODE_UNITS)
    {
        pdc_warning(pdc, 7107, cmap->name, "8", nullptr, nullptr);
        count = FNT_MAX_TOUNICODE_UNITS;
    }
    // The count was limited above, so out needs room for FNT_MAX_TOUNICODE_UNITS units and no
    // more.
    for (int i = 0; i < count; ++i)
        out[i] = blen > 0 ? (pdc_ushort)((bytes[2 * i] << 8) | bytes[2 * i + 1]) : units[i];
    return count;
}

// Components of one unit (the unit itself when it has none); at most eight.
static int decompose(pdc_core *pdc, pdc_ushort unit, pdc_ushort *out)
{
    // A result of zero or less is treated as no decomposition, and the unit stands for itself, so
    // callers get at least one.
    int n = pdc_decompose_unicode(pdc, unit, 31, out, nullptr);
    if (n <= 0)
    {
        out[0] = unit;
        n = 1;
    }
    return n > FNT_MAX_TOUNICODE_UNITS ? FNT_MAX_TOUNICODE_UNITS : n;
}

// Stores one entry per unit, all with the same code, so a code with three units takes three
// neighbouring entries whose order is the order of the text. Returns 0 when the table would pass
// its bound, which the parser turns into a failed CMap; no units is a success that stores nothing.
static int append_reverse(pdc_core *pdc, fnt_cmap_table<pdc_code_map> &t, pdc_ushort code,
                          const pdc_ushort *units, int n)
{
    if (n <= 0)
        return 1;
    if (t.count + n > FNT_MAX_REVERSE_ENTRIES)
        return 0;
    pdc_code_map *e = grow_table(pdc, t, n);
    for (int i = 0; i < n; ++i)
    {
        e[i].src = code;
        e[i].dst = units[i];
    }
    t.count += n;
    return 1;
}

// Maps one code to up to eight units, given as bytes or as a unit array. Soft hyphens are stripped
// first, then each unit is replaced by its components. Code lists and the bracketed form of
// bfrange use it as well.
int fnt_insert_cmap_bfchar_entry(pdc_core *pdc, pdc_ushort code, const pdc_byte *bytes, int blen,
                                 const pdc_ushort *units, int n, fnt_cmap *cmap)
{
    pdc_ushort dest[FNT_MAX_TOUNICODE_UNITS];
    int count = destination_units(pdc, cmap, bytes, blen, units, n, dest);
    count = fnt_strip_soft_hyphens(dest, count);
    pdc_ushort out[FNT_MAX_TOUNICODE_UNITS];
    int nout = 0;
    for (int i = 0; i < count && nout < FNT_MAX_TOUNICODE_UNITS; ++i)
    {
        pdc_ushort parts[FNT_MAX_TOUNICODE_UNITS];
        int np = decompose(pdc, dest[i], parts);
        // Both loops watch the same limit, since few units can still have many components; what
        // does not fit is cut off.
        for (int k = 0; k < np && nout < FNT_MAX_TOUNICODE_UNITS; ++k)
            out[nout++] = parts[k];
    }
    return append_reverse(pdc, cmap->single, code, out, nout);
}

// Maps consecutive codes to destinations that rise with them. A reversed range is warned about and
// skipped with success, so that one bad line does not cost the whole CMap; 0 is returned when the
// table is full.
int fnt_insert_cmap_bfrange_entry(pdc_core *pdc, pdc_ushort first, pdc_ushort last,
                                  const pdc_byte *bytes, int blen, fnt_cmap *cmap)
{
    if (first > last)
    {
        pdc_warning(pdc, 7108, cmap->name, pdc_errprintf(pdc, "%d", first),
                    pdc_errprintf(pdc, "%d", last), nullptr);
        return 1;
    }
    pdc_ushort dest[FNT_MAX_TOUNICODE_UNITS];
    int count = destination_units(pdc, cmap, bytes, blen, nullptr, 0, dest);
    // A destination of one byte holds no complete unit and adds nothing.
    if (count == 0)
        return 1;
    int ncodes = last - first + 1;
    fnt_cmap_table<pdc_code_map> &t = cmap->range;
    if (count == 1)
    {
        bool plain = true;
        // Finds out whether every destination in the range stands for itself. If so, the second
        // loop need not decompose again; the first unit that does decompose ends this check.
        for (int k = 0; k < ncodes && plain; ++k)
        {
            pdc_ushort parts[FNT_MAX_TOUNICODE_UNITS];
            pdc_ushort u = (pdc_ushort)(dest[0] + k);
            int np = decompose(pdc, u, parts);
            plain = np == 1 && parts[0] == u;
        }
        for (int k = 0; k < ncodes; ++k)
        {
            // The sum is cut to 16 bits, so a range running past FFFF goes on at 0000.
            pdc_ushort u = (pdc_ushort)(dest[0] + k);
            pdc_ushort parts[FNT_MAX_TOUNICODE_UNITS];
            int np = plain ? (parts[0] = u, 1) : decompose(pdc, u, parts);
            if (!append_reverse(pdc, t, (pdc_ushort)(first + k), parts, np))
                return 0;
        }
        return 1;
    }
    count = fnt_strip_soft_hyphens(dest, count);
    for (int k = 0; k < ncodes; ++k)
    {
        // The second unit counts up and the first stays: codes 10 to 12 with destination 0066 0069
        // give 0066 0069, 0066 006A and 0066 006B.
        pdc_ushort pair[2] = {dest[0], (pdc_ushort)(dest[1] + k)};
        // Only one unit is left after stripping soft hyphens, so this one has to count up instead.
        if (count == 1)
            pair[0] = (pdc_ushort)(dest[0] + k);
        if (!append_reverse(pdc, t, (pdc_ushort)(first + k), pair, count == 1 ? 1 : 2))
            return 0;
    }
    return 1;
}

// Compares the code alone. Entries of one code must compare equal, because their order is the
// order of the units in the text.
static int cmp_reverse(const void *a, const void *b, void *)
{
    pdc_ushort x = ((const pdc_code_map *) a)->src, y = ((const pdc_code_map *) b)->src;
    return x < y ? -1 : x > y ? 1 : 0;
}

// Sorts a reverse table by code (equal codes keep their order) and keeps at most eight
// units per code, so that a lookup never finds more.
static void sort_reverse(pdc_core *pdc, fnt_cmap_table<pdc_code_map> &t)
{
    if (t.count < 2)
        return;
    pdc_qsort_sc(pdc, t.entries, (size_t) t.count, sizeof(pdc_code_map), cmp_reverse, nullptr);
    int kept = 0, run = 0;
    for (int i = 0; i < t.count; ++i)
    {
        // Counts entries of the same code by comparing with the last one kept. Dropped entries do
        // not disturb this, as the last kept one has the same code: of ten entries for 0041 the
        // runs 9 and 10 are left out. Writing in place works because kept never passes i.
        run = (kept > 0 && t.entries[kept - 1].src == t.entries[i].src) ? run + 1 : 1;
        if (run <= FNT_MAX_TOUNICODE_UNITS)
            t.entries[kept++] = t.entries[i];
    }
    t.count = kept;
}

// Compares instead of subtracting, since the difference of two 32-bit codes need not fit an int.
static int cmp_code(const void *a, const void *b, void *)
{
    pdc_uint32 x = ((const fnt_cmap_code *) a)->code, y = ((const fnt_cmap_code *) b)->code;
    return x < y ? -1 : x > y ? 1 : 0;
}


// Code entries sorted by code (the first of equal codes stays first), so that every lookup
// is a binary search.
static void sort_codes(pdc_core *pdc, fnt_cmap_table<fnt_cmap_code> &t)
{
    if (t.count > 1)
        pdc_qsort_sc(pdc, t.entries, (size_t) t.count, sizeof(fnt_cmap_code), cmp_code, nullptr);
    // Set for empty and single-entry tables too, which are in order without sorting.
    t.searchable = 1;
}

// Min-heap of range numbers: the lowest number is the range the text defined first.
static void heap_push(int *heap, int *n, int v)
{
    // Moves larger parents down and writes the value once into the gap. The array needs no bounds
    // test here, because build_segments allots one place per range and pushes each range once.
    int i = (*n)++;
    while (i > 0 && heap[(i - 1) / 2] > v)
    {
        heap[i] = heap[(i - 1) / 2];
        i = (i - 1) / 2;
    }
    heap[i] = v;
}

static void heap_pop(int *heap, int *n)
{
    // The last element is taken out and sinks from the root, while the smaller child moves up at
    // each level.
    int v = heap[--*n];
    int i = 0;
    for (;;)
    {
        int c = 2 * i + 1;
        if (c >= *n)
            break;
        if (c + 1 < *n && heap[c + 1] < heap[c])
            ++c;
        if (heap[c] >= v)
            break;
        heap[i] = heap[c];
        i = c;
    }
    // Nothing is written back when the heap has just become empty.
    if (*n > 0)
        heap[i] = v;
}

// The look-up index of overlapping ranges (sorted is their order by first code): one sweep
// over the codes, with the ranges that hold the current code in a heap, so that building
// takes n log n steps and the index has at most 2n - 1 segments.
static void build_segments(pdc_core *pdc, fnt_cmap_table<fnt_cmap_range> &t, const int *sorted)
{
    // Expects at least two ranges, none reversed, which sort_ranges and the inserting functions
    // see to. Example: range 0 covers 20 to 2F and range 1 covers 10 to 3F. The sweep starts at 10
    // with range 1, stops at 1F, lets range 0 win from 20 to 2F and returns to range 1 from 30 to
    // 3F, giving three segments.
    static const char fn[] = "fnt_adapt_cmap_tables";
    int n = t.count;
    size_t maxseg = (size_t) n * 2;
    int *heap = static_cast<int *>(
        pdc_malloc_tmp(pdc, pdc_mul_size(pdc, (size_t) n, sizeof(int), fn), fn, nullptr, nullptr));
    // Owned by the table at once, so that a failure below leaves nothing behind.
    fnt_cmap_segment *seg = static_cast<fnt_cmap_segment *>(
        pdc_malloc(pdc, pdc_mul_size(pdc, maxseg, sizeof(fnt_cmap_segment), fn), fn));
    t.segments = seg;
    int nheap = 0, next = 0, nseg = 0;
    // Held in 64 bits, because a range ending at FFFFFFFF makes the next code 100000000; in 32
    // bits it would wrap to 0 and the sweep would not end.
    uint64_t code = t.entries[sorted[0]].first;
    while (code <= 0xFFFFFFFFu)
    {
        // Ranges enter the heap when the sweep reaches their first code, and those already past
        // are removed before a winner is chosen.
        while (next < n && t.entries[sorted[next]].first <= code)
            heap_push(heap, &nheap, sorted[next++]);
        // Only the top is tested. A range that has ended may stay deeper in the heap and is
        // removed when it comes to the top, before it can win.
        while (nheap > 0 && t.entries[heap[0]].last < code)
            heap_pop(heap, &nheap);
        // No range holds this code: jump over the gap to the next start, or finish when no range
        // is left.
        if (nheap == 0)
        {
            if (next == n)
                break;
            code = t.entries[sorted[next]].first;
            continue;
        }
        int w = heap[0];
        uint64_t end = t.entries[w].last;
        // A range starting inside may be defined earlier than the winner: stop there.
        if (next < n && t.entries[sorted[next]].first - 1 < end)
            end = t.entries[sorted[next]].first - 1;
        // A stop at the start of a later-defined range changes no winner, so the piece is joined
        // to the one before. With range 0 from 10 to 3F and range 1 from 20 to 2F, a single
        // segment for range 0 remains.
        if (nseg > 0 && seg[nseg - 1].range == w && (uint64_t) seg[nseg - 1].last + 1 == code)
            seg[nseg - 1].last = (pdc_uint32) end;
        else
        {
            seg[nseg].first = (pdc_uint32) code;
            seg[nseg].last = (pdc_uint32) end;
            seg[nseg].range = w;
            ++nseg;
        }
        code = end + 1;
    }
    pdc_free_tmp(pdc, heap);
    // The count is set before the block is cut to size, so the table is already consistent if the
    // reallocation raises. At least one segment exists at this point, so the size is not zero.
    t.nsegments = nseg;
    t.segments = static_cast<fnt_cmap_segment *>(
        pdc_realloc(pdc, seg, (size_t) nseg * sizeof(fnt_cmap_segment), fn));
}

// Sorts numbers of ranges by the first code of the range, which is looked up through ctx. Equal
// starts are ordered by number, that is, by their place in the text.
static int cmp_range_number(const void *a, const void *b, void *ctx)
{
    const fnt_cmap_range *e = static_cast<const fnt_cmap_range *>(ctx);
    int x = *(const int *) a, y = *(const int *) b;
    if (e[x].first != e[y].first)
        return e[x].first < e[y].first ? -1 : 1;
    return x < y ? -1 : x > y ? 1 : 0;
}

// Ranges that do not overlap are sorted for binary search; overlapping ones keep the order
// of the text, in which the first range holding a code wins, and get a look-up index.
static void sort_ranges(pdc_core *pdc, fnt_cmap_table<fnt_cmap_range> &t)
{
    static const char fn[] = "fnt_adapt_cmap_tables";
    // An index from an earlier run is dropped first, as its segments refer to positions that
    // sorting may change.
    if (t.segments != nullptr)
        pdc_free(pdc, t.segments);
    t.segments = nullptr;
    t.nsegments = 0;
    t.searchable = 1;
    if (t.count < 2)
        return;
    int *sorted = static_cast<int *>(
        pdc_malloc_tmp(pdc, pdc_mul_size(pdc, (size_t) t.count, sizeof(int), fn), fn, nullptr, nullptr));
    for (int i = 0; i < t.count; ++i)
        sorted[i] = i;
    pdc_qsort_sc(pdc, sorted, (size_t) t.count, sizeof(int), cmp_range_number, t.entries);
    // Comparing neighbours is enough: while all earlier pairs are apart, the previous range also
    // has the highest end so far.
    bool disjoint = true;
    for (int i = 1; i < t.count && disjoint; ++i)
        disjoint = t.entries[sorted[i]].first > t.entries[sorted[i - 1]].last;
    if (disjoint)
    {
        // The order is known only as a list of numbers, so the entries are gathered in a second
        // array and copied back; writing them directly would overwrite some not yet moved.
        fnt_cmap_range *copy = static_cast<fnt_cmap_range *>(
            pdc_malloc_tmp(pdc, pdc_mul_size(pdc, (size_t) t.count, sizeof(fnt_cmap_range), fn), fn, nullptr, nullptr));
        for (int i = 0; i < t.count; ++i)
            copy[i] = t.entries[sorted[i]];
        memcpy(t.entries, copy, (size_t) t.count * sizeof(fnt_cmap_range));
        pdc_free_tmp(pdc, copy);
    }
    else
    {
        // Tells a lookup to use the segments. They hold positions in entries, so these must not be
        // reordered afterwards.
        t.searchable = 0;
        build_segments(pdc, t, sorted);
    }
    pdc_free_tmp(pdc, sorted);
}

// Brings a completely filled record into the form that lookups need. Call it after the last
// insertion and before the record goes on the stack; entries added later would be out of order and
// missing from the segments.
void fnt_adapt_cmap_tables(pdc_core *pdc, fnt_cmap *cmap)
{
    for (int i = 0; i < 3; ++i)
    {
        sort_codes(pdc, cmap->codes[i]);
        sort_ranges(pdc, cmap->ranges[i]);
        sort_ranges(pdc, cmap->notdefranges[i]);
        shrink_table(pdc, cmap->codes[i]);
        shrink_table(pdc, cmap->ranges[i]);
        shrink_table(pdc, cmap->notdefranges[i]);
    }
    // Borrowed Unicode tables belong to another record, so reallocating them here would leave that
    // record with a stale pointer.
    if (!cmap->borrowed)
    {
        sort_reverse(pdc, cmap->single);
        sort_reverse(pdc, cmap->range);
        shrink_table(pdc, cmap->single);
        shrink_table(pdc, cmap->range);
    }
    fnt_dump_cmap(pdc, cmap);
}

// Writes all tables to the trace at level 5. The three formats per kind follow the length classes,
// so codes appear with 2, 4 or 8 digits. As it runs after sorting, the order shown can differ from
// that of the text.
void fnt_dump_cmap(pdc_core *pdc, const fnt_cmap *cmap)
{
    if (!pdc_logg_is_enabled(pdc, 5, trc_encoding))
        return;
    static const char *const codetitles[3] = {"Single byte code", "Double byte code", "Four byte code"};
    static const char *const codefmt[3] = {"\t\t\t<%02x> %d\n", "\t\t\t<%04x> %d\n", "\t\t\t<%08x> %d\n"};
    static const char *const rangefmt[3] = {"\t\t\t<%02x> <%02x> %d\n", "\t\t\t<%04x> <%04x> %d\n",
                                            "\t\t\t<%08x> <%08x> %d\n"};
    pdc_logg(pdc, "\t\tCMap \"%s\":\n", cmap->name ? cmap->name : "");
    for (int i = 0; i < 3; ++i)
    {
        if (cmap->codes[i].count > 0)
        {
            pdc_logg(pdc, "\t\t%s:\n", codetitles[i]);
            for (int k = 0; k < cmap->codes[i].count; ++k)
                pdc_logg(pdc, codefmt[i], cmap->codes[i].entries[k].code, cmap->codes[i].entries[k].cid);
        }
        if (cmap->notdefranges[i].count > 0)
        {
            pdc_logg(pdc, "\t\t%s notdef range:\n", codetitles[i]);
            for (int k = 0; k < cmap->notdefranges[i].count; ++k)
            {
                const fnt_cmap_range &r = cmap->notdefranges[i].entries[k];
                pdc_logg(pdc, rangefmt[i], r.first, r.last, r.cid);
            }
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        if (cmap->ranges[i].count == 0)
            continue;
        pdc_logg(pdc, "\t\t%s range:\n", codetitles[i]);
        for (int k = 0; k < cmap->ranges[i].count; ++k)
        {
            const fnt_cmap_range &r = cmap->ranges[i].entries[k];
            pdc_logg(pdc, rangefmt[i], r.first, r.last, r.cid);
        }
    }
    // A code with several units shows up as several lines, one for each unit.
    const fnt_cmap_table<pdc_code_map> *rev[2] = {&cmap->single, &cmap->range};
    static const char *const revtitles[2] = {"\t\tnbfchar CID code:\n", "\t\tnbfrange CID code:\n"};
    for (int i = 0; i < 2; ++i)
    {
        if (rev[i]->count == 0)
            continue;
        pdc_logg(pdc, "%s", revtitles[i]);
        for (int k = 0; k < rev[i]->count; ++k)
            pdc_logg(pdc, "\t\t\t<%04X> <%04X>\n", rev[i]->entries[k].src, rev[i]->entries[k].dst);
    }
}

// A shorter trace of the two Unicode tables alone, available from level 2.
void fnt_dump_tounicode_tables(pdc_core *pdc, const fnt_cmap *cmap)
{
    if (!pdc_logg_is_enabled(pdc, 2, trc_encoding))
        return;
    if (cmap->single.count > 0)
    {
        pdc_logg(pdc, "\t\tCode     Unicode:\n");
        for (int k = 0; k < cmap->single.count; ++k)
            pdc_logg(pdc, "\t\tx%04X    U+%04X\n", cmap->single.entries[k].src, cmap->single.entries[k].dst);
    }
    if (cmap->range.count > 0)
    {
        pdc_logg(pdc, "\t\tCode     Unicode:\n");
        for (int k = 0; k < cmap->range.count; ++k)
            pdc_logg(pdc, "\t\tx%04X  U+%04X\n", cmap->range.entries[k].src, cmap->range.entries[k].dst);
    }
}

// ---- parser ----------------------------------------------------------------------------------

struct cmap_parse
{
    pdc_core *pdc;
    fnt_cmapstack *stack;
    // Null until fnt_parse_cmap has created the scanner, which it does inside its guarded block.
    pdc_scanner *scn;
    fnt_cmap *cmap;
    // Decides which blocks parse_block accepts and which list translates the Ordering.
    int type;
    int errnum;       // 0, 7102, 7103, 7104, or -1 for an error someone else recorded
    const char *oper; // operator named by 7102/7103
};

// The bytes and length of a string token; NULL when the next token is no string.
static const pdc_byte *next_string(cmap_parse *cp, int *len)
{
    if (pdc_scn_next_token(cp->scn) != pdc_tok_string)
        return nullptr;
    *len = pdc_scn_get_int(cp->scn);
    // The bytes may contain zeros, so the length has to go with them. The pointer is good until
    // the next token is read.
    return reinterpret_cast<const pdc_byte *>(pdc_scn_get_string(cp->scn));
}

// A copy of the bytes of the current string, as the scanner reuses its buffer.
static const pdc_byte *keep_string(const pdc_byte *s, int len, pdc_byte *buf, size_t size)
{
    // A string longer than the buffer is refused and not cut; callers for which the start is
    // enough pass a shortened length.
    if (len < 0 || (size_t) len > size)
        return nullptr;
    memcpy(buf, s, (size_t) len);
    return buf;
}

// A one-byte code is its own value, so 41 gives 0x41, and 01 02 gives 0x0102. The length must be
// at least 1.
static int bf_code(const pdc_byte *s, int len)
{
    return len == 1 ? s[0] : (s[0] << 8) | s[1];
}

// A Unicode destination for the trace, in angle brackets; long ones are cut with "...".
static const char *trace_hex(const pdc_byte *s, int len, char *buf, size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    size_t n = 0;
    buf[n++] = '<';
    // Six places stay free for the next two digits or the closing "...", ">" and zero. With the
    // 48-character buffer of the callers 21 bytes are shown, and a cut text fills the buffer
    // exactly.
    for (int i = 0; i < len && n + 6 < size; ++i)
    {
        buf[n++] = digits[s[i] >> 4];
        buf[n++] = digits[s[i] & 15];
    }
    if (n + 6 >= size)
    {
        memcpy(buf + n, "...", 3);
        n += 3;
    }
    buf[n++] = '>';
    buf[n] = 0;
    return buf;
}

// Asked before a trace line for a destination is built, so that the hexadecimal text is not made
// for nothing.
static bool trace_entries(const cmap_parse *cp)
{
    return pdc_logg_is_enabled(cp->pdc, 5, trc_encoding);
}

// Returns false so that a parser function can record the error and leave in one statement. The
// message itself is built in fnt_parse_cmap, which also knows the position.
static bool fail(cmap_parse *cp, int errnum, const char *oper)
{
    cp->errnum = errnum;
    cp->oper = oper;
    return false;
}

// One code entry of cidchar/notdefchar, cidrange or notdefrange.
static bool parse_cid_entry(cmap_parse *cp, int op)
{
    pdc_byte first[8], last[8];
    int len1 = 0, len2 = 0;
    const pdc_byte *s = next_string(cp, &len1);
    // The first code must be copied before the next token is read. Eight bytes are accepted here
    // although only lengths 1, 2 and 4 have tables; the insertion drops the rest.
    if (s == nullptr || len1 == 0 || !keep_string(s, len1, first, sizeof first))
        return fail(cp, 7104, nullptr);
    bool range = op == ps_begincidrange || op == ps_beginnotdefrange;
    if (range)
    {
        s = next_string(cp, &len2);
        // Both ends of a range must have the same length, since the length selects the table.
        if (s == nullptr || len2 != len1 || !keep_string(s, len2, last, sizeof last))
            return fail(cp, 7104, nullptr);
    }
    if (pdc_scn_next_token(cp->scn) != pdc_tok_integer || pdc_scn_get_int(cp->scn) < 0)
        return fail(cp, 7104, nullptr);
    int cid = pdc_scn_get_int(cp->scn);
    // Only cidrange counts its CIDs up. The other three operators share the second function, where
    // a NULL end marks a single code.
    if (op == ps_begincidrange)
        fnt_insert_cmap_code_range_entry(cp->pdc, first, last, len1, cid, cp->cmap);
    else
        fnt_insert_cmap_code_entry(cp->pdc, first, range ? last : nullptr, len1, cid, cp->cmap);
    if (range)
        pdc_logg_cond(cp->pdc, 5, trc_encoding, "\t\t%s: len_s=%d, code_s=%02X, code_e=%02X, cid=%d\n",
                      pdc_get_keyword(op, ps_keyword_list), len1, first[0], last[0], cid);
    else
        pdc_logg_cond(cp->pdc, 5, trc_encoding, "\t\t%s: len=%d, code=%02X, cid=%d\n",
                      pdc_get_keyword(op, ps_keyword_list), len1, first[0], cid);
    return true;
}

// Reads one entry of a bfchar or bfrange block. The reverse tables do not record the code length,
// so <41> and <0041> become the same code. A full table is reported like a syntax error.
static bool parse_bf_entry(cmap_parse *cp, int op)
{
    pdc_byte first[8], last[8];
    char hex[48];
    int len1 = 0, len2 = 0;
    const pdc_byte *s = next_string(cp, &len1);
    // A longer code is cut to the buffer instead of refused, as bf_code looks at its first two
    // bytes at most.
    if (s == nullptr || len1 == 0 || !keep_string(s, len1 > 8 ? 8 : len1, first, sizeof first))
        return fail(cp, 7104, nullptr);
    pdc_ushort code1 = (pdc_ushort) bf_code(first, len1);
    if (op == ps_beginbfchar)
    {
        s = next_string(cp, &len2);
        // The destination must consist of whole 16-bit units and may not be empty.
        if (s == nullptr || len2 < 2 || len2 % 2 != 0)
            return fail(cp, 7104, nullptr);
        if (!fnt_insert_cmap_bfchar_entry(cp->pdc, code1, s, len2, nullptr, 0, cp->cmap))
            return fail(cp, 7104, nullptr);
        if (trace_entries(cp))
            pdc_logg(cp->pdc, "\t\tbeginbfchar: len=%d, string=%s, cid=%d\n", len1,
                     trace_hex(s, len2, hex, sizeof hex), code1);
        return true;
    }
    s = next_string(cp, &len2);
    if (s == nullptr || len2 == 0 || !keep_string(s, len2 > 8 ? 8 : len2, last, sizeof last))
        return fail(cp, 7104, nullptr);
    pdc_ushort code2 = (pdc_ushort) bf_code(last, len2);
    int tok = pdc_scn_next_token(cp->scn);
    // A string is the destination of the first code, and the following codes count on from it; a
    // bracket opens a list with a separate destination for each code.
    if (tok == pdc_tok_string)
    {
        int dlen = pdc_scn_get_int(cp->scn);
        const pdc_byte *d = reinterpret_cast<const pdc_byte *>(pdc_scn_get_string(cp->scn));
        if (dlen < 1)
            return fail(cp, 7104, nullptr);
        if (!fnt_insert_cmap_bfrange_entry(cp->pdc, code1, code2, d, dlen, cp->cmap))
            return fail(cp, 7104, nullptr);
        if (trace_entries(cp))
            pdc_logg(cp->pdc, "\t\tbeginbfrange: len=%d, string=%s, cid_s=%d, cid_e=%d\n", len1,
                     trace_hex(d, dlen, hex, sizeof hex), code1, code2);
        return true;
    }
    if (tok != pdc_tok_lbracket)
        return fail(cp, 7104, nullptr);
    // One destination per code; the list ends with "]".
    for (long code = code1;; ++code)
    {
        tok = pdc_scn_next_token(cp->scn);
        if (tok == pdc_tok_rbracket)
            return true;
        if (tok != pdc_tok_string || code > code2)
            return fail(cp, 7104, nullptr);
        int dlen = pdc_scn_get_int(cp->scn);
        if (dlen < 1)
            return fail(cp, 7104, nullptr);
        const pdc_byte *d = reinterpret_cast<const pdc_byte *>(pdc_scn_get_string(cp->scn));
        if (!fnt_insert_cmap_bfchar_entry(cp->pdc, (pdc_ushort) code, d, dlen, nullptr, 0, cp->cmap))
            return fail(cp, 7104, nullptr);
        if (trace_entries(cp))
            pdc_logg(cp->pdc, "\t\tbeginbfrange: len=%d, string=%s, cid=%d\n", len1,
                     trace_hex(d, dlen, hex, sizeof hex), (int) code);
    }
}

// A block of `count` entries opened by `op`.
static bool parse_block(cmap_parse *cp, int op, int count)
{
    int endop = 0;
    bool cidblock = true;
    switch (op)
    {
    case ps_begincidchar: endop = ps_endcidchar; break;
    case ps_beginnotdefchar: endop = ps_endnotdefchar; break;
    case ps_begincidrange: endop = ps_endcidrange; break;
    case ps_beginnotdefrange: endop = ps_endnotdefrange; break;
    case ps_beginbfchar: endop = ps_endbfchar; cidblock = false; break;
    default: endop = ps_endbfrange; cidblock = false; break;
    }
    // CID blocks belong to code-to-CID CMaps alone and Unicode blocks to the other types; a
    // mismatch is an error that names the operator.
    if (cidblock != (cp->type == fnt_code2cid))
        return fail(cp, 7102, pdc_get_keyword(op, ps_keyword_list));
    pdc_logg_cond(cp->pdc, 5, trc_encoding, "\t\t%s\n", pdc_get_keyword(op, ps_keyword_list));
    // The count is the integer that stood before the operator. With zero or less the loop is
    // skipped and the end operator must follow at once.
    for (int i = 0; i < count; ++i)
    {
        // The end operator in place of an entry ends the block early.
        const unsigned char *save = cp->scn->cur;
        int savepos = cp->scn->pos;
        if (pdc_scn_next_token(cp->scn) == endop)
            return true;
        // Puts the scanner back by one token, so that the entry parser reads it again from the
        // start.
        cp->scn->cur = save;
        cp->scn->pos = savepos;
        if (!(cidblock ? parse_cid_entry(cp, op) : parse_bf_entry(cp, op)))
            return false;
    }
    // More entries than announced end up here as an error, because the next token is then not the
    // end operator.
    if (pdc_scn_next_token(cp->scn) != endop)
        return fail(cp, 7103, pdc_get_keyword(endop, ps_keyword_list));
    return true;
}

// A copy of a name token. The core's string copies read text that starts with a UTF-16 byte
// order mark up to a double zero, so the copy ends in three zero bytes: a name made of such
// bytes is then read as a short text instead of beyond its end.
static char *copy_name(pdc_core *pdc, const char *name)
{
    size_t len = strlen(name);
    char *copy = static_cast<char *>(pdc_calloc(pdc, pdc_add_size(pdc, len, 3, "fnt_parse_cmap"), "fnt_parse_cmap"));
    memcpy(copy, name, len);
    return copy;
}

// Looks through the names of the CMaps now being parsed, outermost first. parse_named adds a name
// before its text is parsed, so the current CMap is among them.
static bool is_loading(const fnt_cmapstack *stack, const char *name)
{
    for (int i = 0; i < stack->nloading; ++i)
        if (strcmp(stack->loading[i], name) == 0)
            return true;
    return false;
}

// Loads the CMap named before the operator and links it by its slot. The nested load runs a
// complete parse with its own scanner, while the names in stack->loading stop loops and excessive
// depth.
static bool parse_usecmap(cmap_parse *cp, const char *lastname)
{
    fnt_cmap *cmap = cp->cmap;
    // When the caller supplied the text of the used CMap, the name supplied with it counts and the
    // one in this text is ignored.
    const char *usename = cmap->usecmapdata != nullptr ? cmap->usecmapname : lastname;
    if (usename == nullptr || *usename == 0)
        return fail(cp, 7104, nullptr);
    // A CMap that uses itself, directly or through others, or nests too deep.
    if (is_loading(cp->stack, usename) || (cmap->name && strcmp(usename, cmap->name) == 0) ||
        cp->stack->nloading >= FNT_MAX_USECMAP_DEPTH)
        return fail(cp, 7104, nullptr);
    pdc_logg_cond(cp->pdc, 1, trc_encoding, "\tUse CMap \"%s\"\n", usename);
    int slot;
    if (cmap->usecmapdata != nullptr)
    {
        slot = fnt_load_embedded_cmap(cp->stack, usename, cmap->usecmapdata, (size_t) cmap->usecmaplen,
                                      nullptr, nullptr, 0);
    }
    else
    {
        if (cmap->usecmapname != nullptr)
            pdc_free(cp->pdc, cmap->usecmapname);
        // Cleared before the copy, so that a raise in pdc_strdup does not leave a freed pointer
        // for the cleanup to free again.
        cmap->usecmapname = nullptr;
        cmap->usecmapname = pdc_strdup(cp->pdc, usename);
        slot = fnt_load_cmap_internal(cp->stack, usename, cp->type);
    }
    // The value -1 keeps fnt_parse_cmap from replacing the error of the nested load with one of
    // its own.
    if (slot < 0)
        return fail(cp, -1, nullptr);
    // A slot number stays valid when later insertions move the records, which a pointer might not.
    cmap->usecmap = slot;
    return true;
}

// The parse loop; false with cp->errnum set.
static bool parse_tokens(cmap_parse *cp, char *volatile *lastname)
{
    pdc_core *pdc = cp->pdc;
    int lastint = 0;
    for (;;)
    {
        int tok = pdc_scn_next_token(cp->scn);
        switch (tok)
        {
        case pdc_tok_integer:
            lastint = pdc_scn_get_int(cp->scn);
            pdc_logg_cond(pdc, 5, trc_encoding, "\t\tinteger: %d\n", lastint);
            break;
        case pdc_tok_name:
        {
            // Released and cleared before the new copy is made, so a raise while copying leaves no
            // freed pointer behind.
            if (*lastname != nullptr)
                pdc_free(pdc, *lastname);
            *lastname = nullptr;
            *lastname = copy_name(pdc, pdc_scn_get_string(cp->scn));
            const char *nm = *lastname;
            pdc_logg_cond(pdc, 5, trc_encoding, "\t\tname string: \"%s\"\n", nm);
            if (strcmp(nm, "Registry") == 0)
            {
                if (pdc_scn_next_token(cp->scn) == pdc_tok_string)
                    pdc_logg_cond(pdc, 2, trc_encoding, "\t\tRegistry: \"%s\"\n", pdc_scn_get_string(cp->scn));
            }
            else if (strcmp(nm, "Ordering") == 0)
            {
                if (pdc_scn_next_token(cp->scn) == pdc_tok_string)
                {
                    const char *ord = pdc_scn_get_string(cp->scn);
                    // The same key is translated by a list that depends on the CMap type. A word
                    // missing from that list sets fnt_cc_unknown and does not stop the parser.
                    const pdc_keyword_entry *table = cp->type == fnt_code2cid    ? fnt_charcoll_keylist
                                                     : cp->type == fnt_cid2unicode ? fnt_ucs2cmap_asciikeylist
                                                                                    : fnt_tounicode_asciikeylist;
                    int cc = pdc_get_keycode(ord, table);
                    cp->cmap->charcoll = cc == PDC_KEY_NOTFOUND ? fnt_cc_unknown : cc;
                    pdc_logg_cond(pdc, 2, trc_encoding, "\t\tOrdering: \"%s\"\n", ord);
                }
            }
            else if (strcmp(nm, "Supplement") == 0)
            {
                if (pdc_scn_next_token(cp->scn) == pdc_tok_integer)
                {
                    cp->cmap->supplement = pdc_scn_get_int(cp->scn);
                    pdc_logg_cond(pdc, 2, trc_encoding, "\t\tSupplement: %d\n", cp->cmap->supplement);
                }
            }
            break;
        }
        case ps_begincidchar:
        case ps_beginnotdefchar:
        case ps_begincidrange:
        case ps_beginnotdefrange:
        case ps_beginbfchar:
        case ps_beginbfrange:
            if (!parse_block(cp, tok, lastint))
                return false;
            break;
        case ps_usecmap:
            if (!parse_usecmap(cp, *lastname))
                return false;
            break;
        // A text that ends without endcmap is accepted like a complete one; whatever follows
        // endcmap is not read.
        case ps_endcmap:
        case pdc_tok_eof:
            return true;
        case pdc_tok_error:
            return fail(cp, 7104, nullptr);
        // Other operators and stray strings are skipped. The strings of a codespace range
        // therefore pass through here without effect.
        default:
            break;
        }
    }
}

// Parses the text into a record prepared by the caller and makes its tables ready for lookups.
// Returns 1 with the record filled. On 0, or when an error is passed on, the record has already
// been cleaned up, so the caller must not release it again.
int fnt_parse_cmap(pdc_core *pdc, fnt_cmapstack *stack, const char *text, size_t len, int type,
                   fnt_cmap *cmap)
{
    if (pdc_logg_is_enabled(pdc, 5, trc_encoding))
        pdc_logg_bytes(pdc, "CMap", 2, text, len > INT32_MAX ? INT32_MAX : (int) len);
    cmap_parse cp = {pdc, stack, nullptr, cmap, type, 0, nullptr};
    // Volatile like the scanner below, because both are set inside the guarded block and released
    // by the handler.
    char *volatile lastname = nullptr;
    pdc_scanner *volatile scn = nullptr;
    bool ok = false;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        scn = pdc_scn_new(pdc, text, len, ps_keyword_list, ps_keyword_count);
        cp.scn = scn;
        ok = parse_tokens(&cp, &lastname);
        // Sorting allocates memory and can raise, so it stays inside the guarded block with the
        // parsing.
        if (ok)
            fnt_adapt_cmap_tables(pdc, cmap);
        else if (cp.errnum > 0)
        {
            char cut[257];
            snprintf(cut, sizeof cut, "%s", cmap->name ? cmap->name : "");
            // The scanner's position lies one past the first byte of its last token.
            int pos = pdc_scn_get_pos(cp.scn);
            const char *offset = pdc_errprintf(pdc, "%d", pos > 0 ? pos - 1 : 0);
            pdc_set_errmsg(pdc, cp.errnum, cut, offset, cp.oper, nullptr);
        }
    }
    if (pdc_catch_intern(pdc))
    {
        // The name of the last token may be lost when a raise interrupted its copy.
        pdc_free(pdc, lastname);
        pdc_scn_delete(scn);
        fnt_cleanup_cmap(pdc, cmap);
        pdc_rethrow(pdc);
        return 0;
    }
    pdc_free(pdc, lastname);
    pdc_scn_delete(scn);
    if (!ok)
        fnt_cleanup_cmap(pdc, cmap);
    return ok ? 1 : 0;
}
