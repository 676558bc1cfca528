// CMap records, the CMap stack and what the library knows of the predefined CMaps and the
// character collections without reading any file.
#include "fontfile/fnt_cmap.h"

#include <string.h>

#include "core/pdc_util.h"
#include "options/pdc_userenc.h"

// Answers questions about predefined CMaps and character collections from constant tables, and
// keeps CMap records in a growing array. The name functions are linear look-ups in lists that end
// with a null entry; they share no state and need no order of calls. The stack functions hand out
// slot numbers, which stay the same as the array grows, while pointers to records may not survive
// an insert. A record starts with fnt_init_cmap, passes to the stack through fnt_insert_cmap and
// is released with it by fnt_delete_cmapstack.
const pdc_keyword_entry fnt_charcoll_keylist[] = {
    {"Japan1", 1}, {"GB1", 2}, {"CNS1", 3}, {"Korea1", 4}, {"Identity", 5}, {"Unknown", 6}, {nullptr, 0},
};

const pdc_keyword_entry fnt_cmaptype_keylist[] = {
    {"Code->CID", 0}, {"CID->Unicode", 1}, {"Code->Unicode", 2}, {nullptr, 0},
};

// This list and those down to fnt_ucs2cmap_keylist are keyed by collection number, so their codes
// must agree with enum fnt_charcoll.
const pdc_keyword_entry fnt_ucs2hcmap_keylist[] = {
    {"UniJIS-UCS2-H", 1}, {"UniGB-UCS2-H", 2}, {"UniCNS-UCS2-H", 3}, {"UniKS-UCS2-H", 4}, {nullptr, 0},
};
const pdc_keyword_entry fnt_ucs2vcmap_keylist[] = {
    {"UniJIS-UCS2-V", 1}, {"UniGB-UCS2-V", 2}, {"UniCNS-UCS2-V", 3}, {"UniKS-UCS2-V", 4}, {nullptr, 0},
};
const pdc_keyword_entry fnt_utf16hcmap_keylist[] = {
    {"UniJIS-UTF16-H", 1}, {"UniGB-UTF16-H", 2}, {"UniCNS-UTF16-H", 3}, {"UniKS-UTF16-H", 4}, {nullptr, 0},
};
const pdc_keyword_entry fnt_utf16vcmap_keylist[] = {
    {"UniJIS-UTF16-V", 1}, {"UniGB-UTF16-V", 2}, {"UniCNS-UTF16-V", 3}, {"UniKS-UTF16-V", 4}, {nullptr, 0},
};
const pdc_keyword_entry fnt_ucs2cmap_keylist[] = {
    {"Adobe-Japan1-UCS2", 1}, {"Adobe-GB1-UCS2", 2}, {"Adobe-CNS1-UCS2", 3}, {"Adobe-Korea1-UCS2", 4},
    {nullptr, 0},
};
// Keyed by code page number instead of collection: fnt_get_codepage_cmapname turns "cp932" into
// 932 and finds 90ms-RKSJ-H here.
const pdc_keyword_entry fnt_cphcmap_keylist[] = {
    {"90ms-RKSJ-H", 932}, {"GB-EUC-H", 936}, {"ETen-B5-H", 950}, {"KSCms-UHC-H", 949}, {nullptr, 0},
};
const pdc_keyword_entry fnt_cpvcmap_keylist[] = {
    {"90ms-RKSJ-V", 932}, {"GB-EUC-V", 936}, {"ETen-B5-V", 950}, {"KSCms-UHC-V", 949}, {nullptr, 0},
};

// The position in this list is the result of fnt_get_adobe_cmap_index, so reordering the names
// changes the indexes that callers receive.
const char *const fnt_adobe_cmaps[] = {
    "Adobe-CNS1-6",   "Adobe-CNS1-UCS2",   "Adobe-GB1-5",    "Adobe-GB1-UCS2",
    "Adobe-Japan1-6", "Adobe-Japan1-UCS2", "Adobe-Korea1-2", "Adobe-Korea1-UCS2", nullptr,
};

// {name, collection, Unicode kind, compatibility, supplements 1.3/1.4/1.5/later, vertical}
#define FNT_CMAP(name, cc, kind, compat, s13, s14, s15, s, v) {name, cc, kind, compat, s13, s14, s15, s, v}
// UniJIS-UTF16-H, for example, belongs to collection 1, yields Unicode codes, needs compatibility
// 150 and has supplement 5 for PDF 1.5 and 6 for later versions; its zeros for 1.3 and 1.4 stand
// beside a compatibility that excludes those versions. No row has collection 0, which lets the
// look-ups return 0 for "not predefined". The row with the null name must stay last, since the
// loops stop there.
const fnt_cmap_info fnt_predefined_cmaps[] = {
    FNT_CMAP("83pv-RKSJ-H", 1, 0, 130, 1, 1, 1, 1, 0),
    FNT_CMAP("90ms-RKSJ-H", 1, 0, 130, 2, 2, 2, 2, 0),
    FNT_CMAP("90ms-RKSJ-V", 1, 0, 130, 2, 2, 2, 2, 1),
    FNT_CMAP("90msp-RKSJ-H", 1, 0, 130, 2, 2, 2, 2, 0),
    FNT_CMAP("90msp-RKSJ-V", 1, 0, 130, 2, 2, 2, 2, 1),
    FNT_CMAP("90pv-RKSJ-H", 1, 0, 130, 1, 1, 1, 1, 0),
    FNT_CMAP("Add-RKSJ-H", 1, 0, 130, 1, 1, 1, 1, 0),
    FNT_CMAP("Add-RKSJ-V", 1, 0, 130, 1, 1, 1, 1, 1),
    FNT_CMAP("EUC-H", 1, 0, 130, 1, 1, 1, 1, 0),
    FNT_CMAP("EUC-V", 1, 0, 130, 1, 1, 1, 1, 1),
    FNT_CMAP("Ext-RKSJ-H", 1, 0, 130, 2, 2, 2, 2, 0),
    FNT_CMAP("Ext-RKSJ-V", 1, 0, 130, 2, 2, 2, 2, 1),
    FNT_CMAP("H", 1, 0, 130, 1, 1, 1, 1, 0),
    FNT_CMAP("V", 1, 0, 130, 1, 1, 1, 1, 1),
    FNT_CMAP("UniJIS-UCS2-H", 1, 2, 130, 2, 4, 4, 6, 0),
    FNT_CMAP("UniJIS-UCS2-V", 1, 2, 130, 2, 4, 4, 6, 1),
    FNT_CMAP("UniJIS-UCS2-HW-H", 1, -2, 130, 2, 4, 4, 6, 0),
    FNT_CMAP("UniJIS-UCS2-HW-V", 1, -2, 130, 2, 4, 4, 6, 1),
    FNT_CMAP("UniJIS-UTF16-H", 1, 2, 150, 0, 0, 5, 6, 0),
    FNT_CMAP("UniJIS-UTF16-V", 1, 2, 150, 0, 0, 5, 6, 1),
    FNT_CMAP("GB-EUC-H", 2, 0, 130, 0, 0, 0, 0, 0),
    FNT_CMAP("GB-EUC-V", 2, 0, 130, 0, 0, 0, 0, 1),
    FNT_CMAP("GBpc-EUC-H", 2, 0, 130, 0, 0, 0, 0, 0),
    FNT_CMAP("GBpc-EUC-V", 2, 0, 130, 0, 0, 0, 0, 1),
    FNT_CMAP("GBK-EUC-H", 2, 0, 130, 2, 2, 2, 2, 0),
    FNT_CMAP("GBK-EUC-V", 2, 0, 130, 2, 2, 2, 2, 1),
    FNT_CMAP("GBKp-EUC-H", 2, 0, 140, 0, 2, 2, 2, 0),
    FNT_CMAP("GBKp-EUC-V", 2, 0, 140, 0, 2, 2, 2, 1),
    FNT_CMAP("GBK2K-H", 2, 0, 140, 0, 4, 4, 5, 0),
    FNT_CMAP("GBK2K-V", 2, 0, 140, 0, 4, 4, 5, 1),
    FNT_CMAP("UniGB-UCS2-H", 2, 2, 130, 2, 4, 4, 4, 0),
    FNT_CMAP("UniGB-UCS2-V", 2, 2, 130, 2, 4, 4, 4, 1),
    FNT_CMAP("UniGB-UTF16-H", 2, 2, 150, 0, 0, 4, 5, 0),
    FNT_CMAP("UniGB-UTF16-V", 2, 2, 150, 0, 0, 4, 5, 1),
    FNT_CMAP("B5pc-H", 3, 0, 130, 0, 0, 0, 0, 0),
    FNT_CMAP("B5pc-V", 3, 0, 130, 0, 0, 0, 0, 1),
    FNT_CMAP("HKscs-B5-H", 3, 0, 140, 0, 3, 3, 5, 0),
    FNT_CMAP("HKscs-B5-V", 3, 0, 140, 0, 3, 3, 5, 1),
    FNT_CMAP("ETen-B5-H", 3, 0, 130, 0, 0, 0, 0, 0),
    FNT_CMAP("ETen-B5-V", 3, 0, 130, 0, 0, 0, 0, 1),
    FNT_CMAP("ETenms-B5-H", 3, 0, 130, 0, 0, 0, 0, 0),
    FNT_CMAP("ETenms-B5-V", 3, 0, 130, 0, 0, 0, 0, 1),
    FNT_CMAP("CNS-EUC-H", 3, 0, 130, 0, 0, 0, 0, 0),
    FNT_CMAP("CNS-EUC-V", 3, 0, 130, 0, 0, 0, 0, 1),
    FNT_CMAP("UniCNS-UCS2-H", 3, 2, 130, 0, 3, 3, 3, 0),
    FNT_CMAP("UniCNS-UCS2-V", 3, 2, 130, 0, 3, 3, 3, 1),
    FNT_CMAP("UniCNS-UTF16-H", 3, 2, 150, 0, 0, 4, 4, 0),
    FNT_CMAP("UniCNS-UTF16-V", 3, 2, 150, 0, 0, 4, 4, 1),
    FNT_CMAP("KSC-EUC-H", 4, 0, 130, 0, 0, 0, 0, 0),
    FNT_CMAP("KSC-EUC-V", 4, 0, 130, 0, 0, 0, 0, 1),
    FNT_CMAP("KSCms-UHC-H", 4, 0, 130, 1, 1, 1, 1, 0),
    FNT_CMAP("KSCms-UHC-V", 4, 0, 130, 1, 1, 1, 1, 1),
    FNT_CMAP("KSCms-UHC-HW-H", 4, 0, 130, 1, 1, 1, 1, 0),
    FNT_CMAP("KSCms-UHC-HW-V", 4, 0, 130, 1, 1, 1, 1, 1),
    FNT_CMAP("KSCpc-EUC-H", 4, 0, 130, 0, 0, 0, 0, 0),
    FNT_CMAP("UniKS-UCS2-H", 4, 2, 130, 1, 1, 1, 1, 0),
    FNT_CMAP("UniKS-UCS2-V", 4, 2, 130, 1, 1, 1, 1, 1),
    FNT_CMAP("UniKS-UTF16-H", 4, 2, 150, 0, 0, 2, 2, 0),
    FNT_CMAP("UniKS-UTF16-V", 4, 2, 150, 0, 0, 2, 2, 1),
    FNT_CMAP("KSCpc-EUC-V", 4, 0, 130, 0, 0, 0, 0, 1),
    FNT_CMAP("Identity-H", 5, 0, 130, 0, 0, 0, 0, 0),
    FNT_CMAP("Identity-V", 5, 0, 130, 0, 0, 0, 0, 1),
    {nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
};
#undef FNT_CMAP
// The closing null row is not counted.
const int fnt_num_predefined_cmaps =
    static_cast<int>(sizeof fnt_predefined_cmaps / sizeof fnt_predefined_cmaps[0]) - 1;

// ---- stack and records ----------------------------------------------------------------------

fnt_cmapstack *fnt_new_cmapstack(pdc_core *pdc)
{
    // Only pdc is set below. The empty state (no records, capacity, count and nloading 0) rests on
    // the zeroed memory.
    fnt_cmapstack *stack =
        static_cast<fnt_cmapstack *>(pdc_calloc(pdc, sizeof *stack, "fnt_new_cmapstack"));
    stack->pdc = pdc;
    return stack;
}

void fnt_delete_cmapstack(fnt_cmapstack *stack)
{
    if (stack == nullptr)
        return;
    // Only slots below count hold inserted records; the spare ones up to capacity own nothing. The
    // records go before their array, and the stack goes last because its pdc serves the other
    // calls.
    for (int i = 0; i < stack->count; ++i)
        fnt_cleanup_cmap(stack->pdc, &stack->records[i]);
    pdc_free(stack->pdc, stack->records);
    pdc_free(stack->pdc, stack);
}

// Overwrites without freeing, so it must not be applied to a record that still owns names or
// tables.
void fnt_init_cmap(fnt_cmap *cmap)
{
    memset(cmap, 0, sizeof *cmap);
    // Zero would be a valid slot, so "uses no other CMap" needs -1.
    cmap->usecmap = -1;
}

// Leaves itphase alone: fnt_cmap_next_mapping sets the phase itself and resets the position
// separately for the used and the using record.
void fnt_reset_cmap_iterator(fnt_cmap *cmap)
{
    cmap->ittable = 0;
    cmap->itentry = 0;
    cmap->itoffset = 0;
}

template <typename T> static void free_table(pdc_core *pdc, fnt_cmap_table<T> &t)
{
    if (t.entries != nullptr)
        pdc_free(pdc, t.entries);
    if (t.segments != nullptr)
        pdc_free(pdc, t.segments);
    // Clearing pointers and counts makes a second cleanup of the same table harmless, and look-ups
    // then see an empty table.
    t.entries = nullptr;
    t.segments = nullptr;
    t.capacity = t.count = t.nsegments = 0;
}

void fnt_cleanup_cmap(pdc_core *pdc, fnt_cmap *cmap)
{
    if (cmap == nullptr)
        return;
    if (cmap->name != nullptr)
        pdc_free(pdc, cmap->name);
    cmap->name = nullptr;
    if (cmap->usecmapname != nullptr)
        pdc_free(pdc, cmap->usecmapname);
    cmap->usecmapname = nullptr;
    // One round per code length class. These tables belong to the record even when its reverse
    // tables are borrowed.
    for (int i = 0; i < 3; ++i)
    {
        free_table(pdc, cmap->codes[i]);
        free_table(pdc, cmap->ranges[i]);
        free_table(pdc, cmap->notdefranges[i]);
    }
    // Borrowed reverse tables belong to another record. Freeing them here would leave that record
    // with dangling pointers and free the memory twice when the stack is deleted.
    if (!cmap->borrowed)
    {
        free_table(pdc, cmap->single);
        free_table(pdc, cmap->range);
    }
    // Runs in both cases: for a borrowed table it drops the reference without touching the memory.
    cmap->single.entries = nullptr;
    cmap->range.entries = nullptr;
    cmap->single.count = cmap->range.count = 0;
}

// The record is copied member by member, so its names and tables are shared with the caller's
// variable until that goes out of use. The caller must not clean up its copy afterwards.
int fnt_insert_cmap(fnt_cmapstack *stack, const fnt_cmap *cmap)
{
    if (stack->count >= stack->capacity)
    {
        // Grows by four slots: the first insert allocates 4, the fifth 8. The array may move,
        // which invalidates pointers from fnt_get_cmap; slots remain usable.
        int cap = stack->capacity + 4;
        stack->records = static_cast<fnt_cmap *>(pdc_realloc(
            stack->pdc, stack->records, pdc_mul_size(stack->pdc, (size_t) cap, sizeof(fnt_cmap), "fnt_insert_cmap"),
            "fnt_insert_cmap"));
        // Gives the fresh slots the defined empty state, including usecmap -1, because the
        // reallocated part has no meaningful content.
        for (int i = stack->capacity; i < cap; ++i)
            fnt_init_cmap(&stack->records[i]);
        stack->capacity = cap;
    }
    stack->records[stack->count] = *cmap;
    return stack->count++;
}

fnt_cmap *fnt_get_cmap(fnt_cmapstack *stack, int slot)
{
    // The null and range checks let callers pass a usecmap of -1 directly and get NULL back.
    if (stack == nullptr || slot < 0 || slot >= stack->count)
        return nullptr;
    return &stack->records[slot];
}

// The name stays owned by the record; NULL comes back for a bad slot.
const char *fnt_get_cmap_name(fnt_cmapstack *stack, int slot)
{
    fnt_cmap *cmap = fnt_get_cmap(stack, slot);
    return cmap ? cmap->name : nullptr;
}

const char *fnt_get_usecmap_name(fnt_cmapstack *stack, int slot)
{
    fnt_cmap *cmap = fnt_get_cmap(stack, slot);
    return cmap ? cmap->usecmapname : nullptr;
}

// Describes a loaded record in the form of a predefined one and returns its highest CID. A result
// of 0 for a bad slot leaves info untouched. The name in info is borrowed from the record, and
// info must not be null.
int fnt_get_cmap_info(fnt_cmapstack *stack, int slot, fnt_cmap_info *info)
{
    fnt_cmap *cmap = fnt_get_cmap(stack, slot);
    if (cmap == nullptr)
        return 0;
    info->name = cmap->name;
    info->charcoll = cmap->charcoll;
    // Judged from the name alone, so the half-width kind -2 of the predefined table does not occur
    // here.
    info->codesize = (short) (fnt_is_uni_cmapname(cmap->name) ? 2 : 0);
    // A loaded record carries one supplement and no figures per PDF version, so these fields get
    // fixed values and the real number goes into supplement.
    info->compatibility = 130;
    info->supplement13 = info->supplement14 = info->supplement15 = 0;
    info->supplement = (short) cmap->supplement;
    info->vertical = (short) cmap->vertical;
    return cmap->highestcid;
}

// With equal names the lowest slot wins. Records without a name are passed over, but the name
// searched for must not be null.
int fnt_find_cmap(fnt_cmapstack *stack, const char *name)
{
    for (int i = 0; i < stack->count; ++i)
        if (stack->records[i].name != nullptr && strcmp(stack->records[i].name, name) == 0)
            return i;
    return -1;
}

// ---- predefined CMaps and names -----------------------------------------------------------

int fnt_find_predefined_cmap(const char *name)
{
    if (name == nullptr)
        return -1;
    for (int i = 0; fnt_predefined_cmaps[i].name != nullptr; ++i)
        if (strcmp(fnt_predefined_cmaps[i].name, name) == 0)
            return i;
    return -1;
}

// Returns the collection number, which also serves as the found flag. Pass a null info to test the
// name only.
int fnt_get_predefined_cmap(const char *name, fnt_cmap_info *info)
{
    int i = fnt_find_predefined_cmap(name);
    if (i < 0)
        return 0;
    if (info != nullptr)
        *info = fnt_predefined_cmaps[i];
    return fnt_predefined_cmaps[i].charcoll;
}

// Finds a predefined name anywhere inside a longer text and returns its collection, or 0.
int fnt_search_predefined_cmap(const char *text, fnt_cmap_info *info)
{
    if (text == nullptr)
        return 0;
    // Longer names go first because some contain shorter ones: "GB-EUC-H" contains "EUC-H", which
    // would give collection 1 instead of 2. The longest name, UniJIS-UCS2-HW-H, has 16 characters,
    // so a longer new entry needs a higher start. Stopping at 5 keeps out "H" and "V", which would
    // match almost any text.
    for (size_t len = 16; len >= 5; --len)
    {
        for (int i = 0; fnt_predefined_cmaps[i].name != nullptr; ++i)
        {
            const char *name = fnt_predefined_cmaps[i].name;
            if (strlen(name) == len && strstr(text, name) != nullptr)
            {
                if (info != nullptr)
                    *info = fnt_predefined_cmaps[i];
                return fnt_predefined_cmaps[i].charcoll;
            }
        }
    }
    return 0;
}

// Picks the column for a PDF version given as 130, 140 or 150; other values, such as 170, get the
// last column. A 0 can mean supplement 0 or a CMap too new for that version, so compare
// compatibility as well.
int fnt_get_supplement(const fnt_cmap_info *info, int pdfvers)
{
    switch (pdfvers)
    {
    case 130: return info->supplement13;
    case 140: return info->supplement14;
    case 150: return info->supplement15;
    default: return info->supplement;
    }
}

int fnt_get_maxcid(int charcoll, int supplement)
{
    // Rows are collections 1 to 4, columns supplements 0 to 6. Collection 1 with supplement 2
    // gives 8719. Rows with fewer supplements repeat their last value, so the column index stays
    // valid.
    static const int maxcids[4][7] = {
        {8283, 8358, 8719, 9353, 15443, 20316, 23057},
        {7716, 9896, 22126, 22352, 29063, 30283, 30283},
        {14098, 17407, 17600, 18845, 18964, 19087, 19087},
        {9332, 18154, 18351, 18351, 18351, 18351, 18351},
    };
    // An unknown supplement counts as the highest, which gives the largest limit of the
    // collection.
    if (supplement < 0 || supplement > 6)
        supplement = 6;
    if (charcoll >= 1 && charcoll <= 4)
        return maxcids[charcoll - 1][supplement];
    if (charcoll == fnt_cc_identity || charcoll == fnt_cc_unknown)
        return 30000;
    return 0;
}

const char *fnt_get_charcoll_name(int charcoll)
{
    return pdc_get_keyword(charcoll, fnt_charcoll_keylist);
}

// A null or unlisted name yields fnt_cc_unknown, not 0, so callers need no check for a failed
// look-up.
int fnt_get_charcoll(const char *name)
{
    int cc = name ? pdc_get_keycode(name, fnt_charcoll_keylist) : PDC_KEY_NOTFOUND;
    return cc == PDC_KEY_NOTFOUND ? fnt_cc_unknown : cc;
}

int fnt_get_adobe_cmap_index(const char *name)
{
    if (name == nullptr)
        return -1;
    for (int i = 0; fnt_adobe_cmaps[i] != nullptr; ++i)
        if (strcmp(fnt_adobe_cmaps[i], name) == 0)
            return i;
    return -1;
}

const char *fnt_get_unicode_cmapname(int charcoll, int vertical, int pdfvers)
{
    // Identity and unknown have no Unicode CMap, and the lists below hold only the codes 1 to 4.
    if (charcoll < 1 || charcoll > 4)
        return nullptr;
    // UTF-16 CMaps need PDF 1.5. Collection 1, horizontal, gives UniJIS-UCS2-H for 140 and
    // UniJIS-UTF16-H for 150.
    const pdc_keyword_entry *table =
        pdfvers >= 150 ? (vertical ? fnt_utf16vcmap_keylist : fnt_utf16hcmap_keylist)
                       : (vertical ? fnt_ucs2vcmap_keylist : fnt_ucs2hcmap_keylist);
    return pdc_get_keyword(charcoll, table);
}

// Translates "cp" plus three digits and passes anything else through unchanged, including null.
// The result is therefore either the caller's own pointer or a constant string, and must not be
// freed.
const char *fnt_get_codepage_cmapname(const char *name, int vertical)
{
    if (name == nullptr || strlen(name) != 5 || strncmp(name, "cp", 2) != 0)
        return name;
    int cp = 0;
    for (const char *s = name + 2; *s; ++s)
    {
        if (*s < '0' || *s > '9')
            return name;
        cp = cp * 10 + (*s - '0');
    }
    // A well-formed but unlisted code page, such as cp125, also falls back to the given name.
    const char *cmapname = pdc_get_keyword(cp, vertical ? fnt_cpvcmap_keylist : fnt_cphcmap_keylist);
    return cmapname ? cmapname : name;
}

const char *fnt_get_ucs2_cmapname(int charcoll)
{
    return pdc_get_keyword(charcoll, fnt_ucs2cmap_keylist);
}

int fnt_is_adobe_cmapname(const char *name)
{
    return name != nullptr && strncmp(name, "Adobe", 5) == 0;
}

int fnt_is_vertical_cmapname(const char *name)
{
    if (name == nullptr)
        return 0;
    size_t len = strlen(name);
    // The one-letter name "V" has no hyphen to test, and the subtraction below needs at least two
    // characters.
    if (len < 2)
        return strcmp(name, "V") == 0;
    return strcmp(name + len - 2, "-V") == 0;
}
