// Parse results: the records of the options found, the queries by option name and the
// hand-over of values to the caller.
#include "options/pdc_optlist.h"

#include <stdint.h>
#include <string.h>

#include "core/pdc_sort.h"
#include "options/pdc_convert.h"
#include "options/pdc_filename.h"

// Hands out zeroed memory that lives with the result: a slice of its arena while there is room,
// otherwise a heap block. Callers needn't know which they got, but must give it back through
// pdc_opt_free_room, which tells the two apart.
void *pdc_opt_room(pdc_option_result *result, size_t size)
{
    // each piece keeps the alignment of doubles and pointers
    size_t need = (size + 7) & ~static_cast<size_t>(7);
    // The first test catches a size so large that the rounding wrapped to a small number. The
    // subtraction can't wrap, because arenaused grows only by pieces that passed this test.
    // Rounding gives 8 for a size of 5, and leaves 32 at 32.
    if (need >= size && need <= PDC_OPT_ARENA - result->arenaused)
    {
        char *mem = result->arena + result->arenaused;
        result->arenaused += need;
        memset(mem, 0, size);
        return mem;
    }
    return pdc_calloc(result->pdc, size, "pdc_parse_optval");
}

static bool in_arena(const pdc_option_result *result, const void *mem)
{
    const char *m = static_cast<const char *>(mem);
    return m >= result->arena && m < result->arena + PDC_OPT_ARENA;
}

void pdc_opt_free_room(pdc_option_result *result, void *mem)
{
    // An arena piece is not reclaimed one by one; it stays used until the whole result goes.
    // Passing it to pdc_free would free an address inside the result.
    if (mem != nullptr && !in_arena(result, mem))
        pdc_free(result->pdc, mem);
}

pdc_resopt *pdc_resopt_at(pdc_option_result *result, int i)
{
    // The index is checked on both sides, so -1 from a failed lookup is reported as an error
    // rather than read in front of the array.
    if (i < 0 || i >= result->count)
    {
        pdc_error(result->pdc, 1922, pdc_errprintf(result->pdc, "%d", i), "pdc__vtr_at", nullptr,
                  nullptr);
        return nullptr;
    }
    return &result->recs[i];
}

// Appends a zeroed record for row k of the option table and marks the row as found. The pointer
// returned holds only until the next call, since growing the array may move the records.
pdc_resopt *pdc_resopt_add(pdc_option_result *result, int k)
{
    pdc_core *pdc = result->pdc;
    if (result->count == result->cap)
    {
        // room for the options of most lists at once
        int cap = result->cap > 0 ? result->cap * 2 : PDC_OPT_FIRSTRECS;
        result->recs = static_cast<pdc_resopt *>(pdc_realloc(
            pdc, result->recs,
            pdc_mul_size(pdc, static_cast<size_t>(cap), sizeof(pdc_resopt), "pdc_resopt_add"),
            "pdc_resopt_add"));
        // The new capacity is stored only after the reallocation, so if that is left by an
        // exception, cap still describes the old array.
        result->cap = cap;
    }
    pdc_resopt *ro = &result->recs[result->count++];
    memset(ro, 0, sizeof *ro);
    ro->index = k;
    // The name is borrowed from the option table and is not freed with the record.
    ro->name = result->defopt[k].name;
    pdc_setbit(result->found, k);
    return ro;
}

// Frees what the record still owns and skips what pdc_save_lastopt marked as handed over. The
// record itself stays in the array, emptied.
void pdc_resopt_release(void *context, void *item)
{
    pdc_option_result *result = static_cast<pdc_option_result *>(context);
    pdc_core *pdc = result->pdc;
    pdc_resopt *ro = static_cast<pdc_resopt *>(item);
    int type = ro->name != nullptr ? result->defopt[ro->index].type : pdc_novaluelist;

    if (!(ro->flags & PDC_OPT_SAVEALL) && ro->values != nullptr)
    {
        // With PDC_OPT_SAVE1ELEM the caller owns string 0 only: the loop starts at 1, and the
        // pointer array itself is still freed below.
        int first = (ro->flags & PDC_OPT_SAVE1ELEM) ? 1 : 0;
        if (type == pdc_stringlist)
            for (int i = first; i < ro->count; ++i)
                pdc_free(pdc, static_cast<char **>(ro->values)[i]);
        else if (type == pdc_polylinelist)
            for (int i = first; i < ro->count; ++i)
                pdc_free(pdc, static_cast<pdc_polyline *>(ro->values)[i].p);
        pdc_opt_free_room(result, ro->values);
    }
    if (!(ro->flags & PDC_OPT_SAVEORIG))
        pdc_free(pdc, ro->keeptext);
    pdc_opt_free_room(result, ro->relbits);
    pdc_opt_free_room(result, ro->pctbits);
    // Cleared pointers, count and flags let pdc_optionlist_destroy pass over this record again
    // without finding its old memory.
    ro->values = nullptr;
    ro->keeptext = nullptr;
    ro->relbits = nullptr;
    ro->pctbits = nullptr;
    ro->count = 0;
    ro->flags = 0;
    if (ro->name != nullptr)
        pdc_clrbit(result->found, ro->index);
    // An empty name rather than null keeps the record usable in the strcmp of find_record, where
    // no real option name equals it.
    ro->name = "";
}

void pdc_optionlist_destroy(void *opaque, void *mem)
{
    pdc_option_result *result = static_cast<pdc_option_result *>(mem);
    pdc_core *pdc = static_cast<pdc_core *>(opaque);
    // Only the contents are freed here; the result structure itself is left to whoever allocated
    // it.
    pdc_free(pdc, result->buffer);
    // the records clear their found bits: the bits go last
    for (int i = 0; i < result->count; ++i)
        pdc_resopt_release(result, &result->recs[i]);
    pdc_free(pdc, result->recs);
    pdc_free(pdc, result->found);
    result->buffer = nullptr;
    result->recs = nullptr;
    result->count = 0;
    result->found = nullptr;
}

void pdc_cleanup_optionlist(pdc_core *pdc, pdc_option_result *result)
{
    // A null result is accepted, so a caller can clean up even when no list was parsed.
    if (result != nullptr)
        pdc_free_tmp(pdc, result);
}

static bool lastopt_valid(const pdc_option_result *result)
{
    return result != nullptr && result->lastind >= 0 && result->lastind < result->count;
}

static pdc_resopt *lastopt(pdc_option_result *result)
{
    // The range is tested first, so a query made after a failed lookup gets nullptr quietly
    // instead of raising the index error of pdc_resopt_at.
    return lastopt_valid(result) ? pdc_resopt_at(result, result->lastind) : nullptr;
}

// The record of option `name`, or -1: the records are sorted by name.
static int find_record(const pdc_option_result *result, const char *name)
{
    // The mask holds a bit for the names present, so a clear bit settles the matter without a
    // search. Several names may share a bit, so a set bit proves nothing and the search decides.
    if ((result->namemask & pdc_optname_bit(name)) == 0)
        return -1;
    const pdc_resopt *recs = result->recs;
    return static_cast<int>(pdc_sort_impl::bsearch(
        result->count, [&](ptrdiff_t i) { return strcmp(name, recs[i].name); }));
}

// Bytes of `s` that fit in `room` bytes, cut so that no UTF-8 character is split.
static size_t fit_utf8(const char *s, size_t room)
{
    size_t n = strlen(s);
    if (n <= room)
        return n;
    // s[room] is the first byte left out. If it is a continuation byte, the cut would fall inside
    // a character and moves back to its lead byte. For 61 C3 A9 with room 2, s[2] is A9, so room
    // becomes 1 and only the "a" is kept.
    while (room > 0 && (static_cast<unsigned char>(s[room]) & 0xC0) == 0x80)
        --room;
    return room;
}

// Room the table promises for a row: maxnum values, for a single string maxval + 1 bytes.
static size_t row_room(const pdc_option_def *def)
{
    if (def->type == pdc_stringlist && def->maxnum == 1)
    {
        double max = def->maxval < 0 ? 0 : def->maxval;
        // A maxval of 255 gives 256 bytes, the last for the terminating zero. Limits from 1e18 up
        // count as no limit, which also keeps the conversion from double in range.
        return max >= 1e18 ? SIZE_MAX : static_cast<size_t>(max) + 1;
    }
    return static_cast<size_t>(def->maxnum) * pdc_opt_typesize(def->type);
}

// The query; with `tableroom` the buffer holds what the option's row promises. Out of line,
// so that the common refusal in pdc_get_optvalues costs no frame of its own.
__attribute__((noinline)) static int get_optvalues(const char *name, pdc_option_result *result,
                                                   void *buffer, size_t bufsize, bool tableroom,
                                                   void *values)
{
    // Cleared before any return, so a caller never sees a stale pointer when the option is absent.
    // The pointer is written with memset and memcpy because callers pass the address of differing
    // pointer types, such as char ** or double *.
    if (values != nullptr)
        memset(values, 0, sizeof(void *));
    if (result == nullptr)
        return 0;
    int i = (result->count > 0 && name != nullptr) ? find_record(result, name) : -1;
    // a lookup that fails forgets the last option, so that "lastopt" queries do not
    // answer for another one
    result->lastind = i;
    if (i < 0)
        return 0;
    pdc_resopt *ro = pdc_resopt_at(result, i);
    // An option given without values counts as 0 here, yet lastind already points to it, so its
    // kept text can still be fetched with pdc_save_lastopt.
    if (ro->count == 0)
        return 0;

    const pdc_option_def *def = &result->defopt[ro->index];
    if (tableroom)
        bufsize = row_room(def);
    if (buffer != nullptr && bufsize > 0)
    {
        if (def->type == pdc_stringlist && def->maxnum == 1)
        {
            const char *s = static_cast<char **>(ro->values)[0];
            // One byte is held back for the zero: with bufsize 4, "abcdef" arrives as "abc". The
            // test for bufsize > 0 above keeps this subtraction from wrapping.
            size_t n = fit_utf8(s, bufsize - 1);
            memcpy(buffer, s, n);
            static_cast<char *>(buffer)[n] = 0;
        }
        else
        {
            size_t size = pdc_opt_typesize(def->type);
            size_t n = static_cast<size_t>(ro->count);
            // Only whole values are copied: 20 bytes take two doubles of 8. For string lists the
            // values are pointers, and the strings they point to still belong to the record.
            if (n > bufsize / size)
                n = bufsize / size;
            memcpy(buffer, ro->values, n * size);
        }
    }
    if (values != nullptr)
        memcpy(values, &ro->values, sizeof(void *));
    // This is the number of values in the record, not the number copied, so a caller with a small
    // buffer can see that some did not fit.
    return ro->count;
}

// Refuses absent names by the mask alone, with the same effects as a failed search: values is
// nulled and lastind reset. The 0 passed on as bufsize is a placeholder that get_optvalues
// replaces with the row's room.
int pdc_get_optvalues_lookup(const char *name, pdc_option_result *result, void *buffer,
                             void *values)
{
    if (result != nullptr && name != nullptr && (result->namemask & pdc_optname_bit(name)) == 0)
    {
        if (values != nullptr)
            memset(values, 0, sizeof(void *));
        result->lastind = -1;
        return 0;
    }
    return get_optvalues(name, result, buffer, 0, true, values);
}

int pdc_get_optvalues_sized(const char *name, pdc_option_result *result, void *buffer,
                            size_t bufsize, void *values)
{
    return get_optvalues(name, result, buffer, bufsize, false, values);
}

// Transfers ownership of memory of the option looked up last, by setting flags that
// pdc_resopt_release honours. The record keeps pointing to the memory, so later queries still
// return it and must not outlive the caller's free.
void *pdc_save_lastopt(pdc_option_result *result, int mode)
{
    pdc_resopt *ro = lastopt(result);
    if (ro == nullptr)
        return nullptr;
    bool isstring = result->defopt[ro->index].type == pdc_stringlist;
    switch (mode)
    {
    case PDC_SAVE_ALLVALUES:
    case PDC_SAVE_ALLVALUES2:
        ro->flags |= PDC_OPT_SAVEALL;
        return ro->values;
    case PDC_SAVE_FIRSTSTRING:
        if (!isstring || ro->count == 0)
            return nullptr;
        ro->flags |= PDC_OPT_SAVE1ELEM;
        return static_cast<char **>(ro->values)[0];
    case PDC_SAVE_VALUETEXT:
        ro->flags |= PDC_OPT_SAVEORIG;
        // The text is null unless the option's row has PDC_OPTF_KEEPTEXT.
        return ro->keeptext;
    case PDC_SAVE_STRINGCOPY:
        if (!isstring || ro->count == 0)
            return nullptr;
        // The only mode that leaves the record's ownership as it was: the caller gets a copy of
        // the first string.
        return pdc_strdup_ext(result->pdc, static_cast<char **>(ro->values)[0], 0x4000,
                              "pdc_save_lastopt");
    default:
        return nullptr;
    }
}

static int lastopt_bit(pdc_option_result *result, int i, bool relative)
{
    pdc_resopt *ro = lastopt(result);
    if (ro == nullptr || i < 0 || i >= PDC_OPT_MAXMARKS)
        return 0;
    const char *bits = relative ? ro->relbits : ro->pctbits;
    // The bitmap exists only if the option's row allows that kind of mark; without it the answer
    // is 0.
    return bits != nullptr ? pdc_getbit(bits, i) : 0;
}

int pdc_is_lastopt_relative(pdc_option_result *result, int i)
{
    return lastopt_bit(result, i, true);
}

int pdc_is_lastopt_percent(pdc_option_result *result, int i)
{
    return lastopt_bit(result, i, false);
}

int pdc_is_lastopt_utf8(pdc_option_result *result)
{
    pdc_resopt *ro = lastopt(result);
    if (ro == nullptr)
        return 0;
    // UTF-8 may be declared for the whole list or for one value that began with a byte order mark.
    return ((result->flags | ro->flags) & PDC_OPT_UTF8) ? 1 : 0;
}

int pdc_get_opt_utf8strings(const char *name, pdc_option_result *result, int mode, char ***strings)
{
    char **local = nullptr;
    // A caller interested only in the count may pass null; the loop below still needs the array.
    if (strings == nullptr)
        strings = &local;
    int n = pdc_get_optvalues(name, result, nullptr, strings);
    if (n == 0)
        return 0;
    if (pdc_is_lastopt_utf8(result))
    {
        pdc_resopt *ro = lastopt(result);
        // strings already handed over belong to the caller and stay as they are
        int first = (ro->flags & PDC_OPT_SAVEALL) ? n : (ro->flags & PDC_OPT_SAVE1ELEM) ? 1 : 0;
        char **s = *strings;
        for (int i = first; i < n; ++i)
        {
            // The copy is made before the old string is freed, so if copying is left by an
            // exception, the record still holds a valid string. The copy takes the old one's slot,
            // and later queries return it.
            char *copy =
                pdc_strdup_ext(result->pdc, s[i], s[i][0] ? 4 : 0, "pdc_get_opt_utf8strings");
            pdc_free(result->pdc, s[i]);
            s[i] = copy;
        }
    }
    // The save must follow the conversion: earlier, the strings would already count as the
    // caller's and would be skipped above.
    pdc_save_lastopt(result, mode);
    return n;
}

char *pdc_get_opt_utf8string(const char *name, pdc_option_result *result, int mode)
{
    char **strings = nullptr;
    if (pdc_get_opt_utf8strings(name, result, mode, &strings) == 0)
        return nullptr;
    return strings[0];
}

char *pdc_get_opt_filename(const char *name, pdc_option_result *result, int flags)
{
    char **strings = nullptr;
    if (pdc_get_optvalues(name, result, nullptr, &strings) == 0)
        return nullptr;
    flags |= PDC_CONV_OPTVALUE;
    if (pdc_is_lastopt_utf8(result))
        flags |= PDC_CONV_ISUTF8;
    return pdc_convert_filename(result->pdc, strings[0], 0, name, flags);
}

int pdc_has_marked_option(pdc_option_result *result)
{
    return (result != nullptr && (result->flags & PDC_OPT_HASMARKED)) ? 1 : 0;
}

void pdc_set_shutdownstrategy(pdc_core *pdc, pdc_option_result *result)
{
    int strategy = 0;
    // Without the option, the strategy set before stays. The lookup writes as much as the option's
    // row promises, so that row must not allow more than a single int here.
    if (pdc_get_optvalues("shutdownstrategy", result, &strategy, nullptr))
        pdc->shutdownstrategy = strategy;
}
