// Resource categories, the resource file and the file search.
#include "options/pdc_resource.h"

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <unistd.h>

#include "core/pdc_util.h"
#include "options/pdc_convert.h"
#include "options/pdc_file.h"
#include "core/pdc_keyword.h"
#include "core/pdc_sort.h"

#include "options/pdc_unicode.h"
#include "options/pdc_virtfile.h"
#include "options/pdc_stores.h"

// ---- categories
// ----------------------------------------------------------------------------------

static constexpr pdc_keyword_entry pdc_rescategories[] = {
    {"SearchPath", pdc_SearchPath},
    {"Encoding", pdc_Encoding},
    {"FontAFM", pdc_FontAFM},
    {"FontPFM", pdc_FontPFM},
    {"FontOutline", pdc_FontOutline},
    {"FontnameAlias", pdc_FontnameAlias},
    {"HostFont", pdc_HostFont},
    {"ICCProfile", pdc_ICCProfile},
    {"StandardOutputIntent", pdc_StandardOutputIntent},
    {"CMap", pdc_CMap},
    {"CodeList", pdc_CodeList},
    {"GlyphList", pdc_GlyphList},
    {"GlyphMapping", pdc_GlyphMapping},
    {nullptr, 0},
};
static_assert(pdc_keytable_ok(pdc_rescategories));

// Returns null for a code that is not in the table; pdc_add_resource_ext asserts on that before it
// touches any list.
const char *pdc_get_rescategory_name(int rescat)
{
    return pdc_get_keyword(rescat, pdc_rescategories);
}

// The case of the name does not matter, so "searchpath" finds the SearchPath category. An unknown
// name gives -1, which parse_resource_lines keeps apart from its own -2 for "no category read
// yet".
int pdc_get_rescategory_code(const char *name)
{
    int code = pdc_get_keycode_ci(name, pdc_rescategories);
    return code == PDC_KEY_NOTFOUND ? -1 : code;
}

// Categories whose entries are "name=value".
static bool has_value(int rescat)
{
    // The two ranges rest on the order of the category codes: a new code placed inside one of them
    // is at once treated as "name=value" by the adding, parsing and writing code.
    return (rescat >= pdc_Encoding && rescat <= pdc_ICCProfile) ||
           (rescat >= pdc_CMap && rescat <= pdc_GlyphList);
}

// Categories whose values are file names.
static bool value_is_filename(int rescat)
{
    // An alias and a host font map to another name, so their values go through the name conversion
    // in convert_text and not through the file name conversion.
    return has_value(rescat) && rescat != pdc_FontnameAlias && rescat != pdc_HostFont;
}

// Conversion of resource names and values: the caller's bytes go to temporary memory
// without a leading mark (PDC_CONV_CALLERMARK | PDC_CONV_TMPALLOC | PDC_CONV_NOBOM); text
// from a file with a UTF-8 mark, or with its own mark, is UTF-8 (PDC_CONV_ISUTF8).
static constexpr int RES_CONVFLAGS = PDC_CONV_CALLERMARK | PDC_CONV_TMPALLOC | PDC_CONV_NOBOM;
static constexpr int RES_CONVFLAGS_UTF8 = RES_CONVFLAGS | PDC_CONV_ISUTF8;
// The flag of pdc_add_resource_ext that says the entry is UTF-8 (a marked resource file).
static constexpr int RES_FLAG_UTF8 = PDC_CONV_ISUTF8;
// No file-name handling or encoding of the caller's: the core's own applies.
static constexpr int RES_NO_HANDLING = PDC_FNH_UNSET;
static_assert(RES_NO_HANDLING == pdc_invalidenc);

// ---- entries and the state
// ------------------------------------------------------------------------

struct pdc_res
{
    char *name;
    char *value; // empty for categories that store none
};
// The vectors release records through pdc_res_release and not through a C++ destructor, so a
// member with a destructor of its own would not be cleaned up.
static_assert(std::is_trivially_destructible_v<pdc_res>);

// Null texts mark a record that is not filled yet. copy_entries relies on this: its record is
// already in the vector when the copying of a text may raise.
static void pdc_res_init(void *item)
{
    pdc_res *r = static_cast<pdc_res *>(item);
    r->name = nullptr;
    r->value = nullptr;
}

// The context is the core that was handed to pdc_vtr_new. The record owns both texts, so a text
// stored in a record must be heap memory that nobody else frees.
static void pdc_res_release(void *context, void *item)
{
    pdc_core *pdc = static_cast<pdc_core *>(context);
    pdc_res *r = static_cast<pdc_res *>(item);
    pdc_free(pdc, r->name);
    pdc_free(pdc, r->value);
    r->name = nullptr;
    r->value = nullptr;
}

// Compares names, or values when the key has no name.
static int pdc_res_compare(const void *a, const void *b)
{
    const pdc_res *key = static_cast<const pdc_res *>(a);
    const pdc_res *r = static_cast<const pdc_res *>(b);
    // The key has to be the first argument, because the choice between name and value looks at it
    // alone. When sorting, the records have names, so the order is by name in plain byte order and
    // case counts.
    if (key->name != nullptr)
        return strcmp(key->name, r->name);
    return strcmp(key->value, r->value);
}

static constexpr pdc_ced pdf_res_ced = {sizeof(pdc_res), pdc_res_init, pdc_res_release,
                                        pdc_res_compare};
static constexpr pdc_vtr_parms pdc_res_parms = {0, 64, 16};

// A hash index from entry names to record numbers (plus one; zero marks a free slot), at
// most half full, so that adding an entry does not search the category.
struct res_index
{
    // A slot holds record number plus one: record 0 is stored as 1. The numbers go stale as soon
    // as records move or are deleted, which is why sorting, clearing and restoring drop the index
    // first.
    int *slots;
    size_t cap; // a power of two, or 0 without index
};

// A directory's entries as the file search last read them, in lower case and sorted.
struct pdc_dirlist
{
    char *path; // owned
    dev_t dev;
    ino_t ino;
    struct timespec mtime, ctime;
    // False when the directory could not be opened or has too many entries; dir_may_hold then
    // cannot rule a name out.
    bool complete; // every entry is in the listing
    // An untrusted listing still answers the call that read it, but the next call reads the
    // directory again even when its times look the same.
    bool trusted;  // complete, and read after the directory's last change had settled
    char *names;  // owned: the names one after another, each ended by a 0
    int namecap;
    size_t namelen;
    // These point into `names`, so they are set after that buffer has stopped growing, as growing
    // may move it.
    char **sorted; // owned: the names in `names`
    int count, cap;
};
static_assert(std::is_trivially_destructible_v<pdc_dirlist>);

// The resource state of one core, made on demand by pdc_get_reslist. The arrays run in parallel by
// category code, so a change to the records of a category has to be matched in its `sorted` flag
// and its index.
struct pdc_reslist
{
    pdc_vtr *categories[pdc_rescategory_count];
    int sorted[pdc_rescategory_count]; // 1 sorted, 0 changed, -1 kept in order (SearchPath)
    res_index index[pdc_rescategory_count];
    // Set once the default SearchPath entries are in, so that reading a second resource file does
    // not add them again.
    pdc_bool defaults_set;
    // The file is read at the next resource operation and not when it is named; this flag holds
    // the request until a read succeeds.
    pdc_bool read_pending;
    // Set during the read, so that the adding and searching functions, which ask for the file
    // first, do not start it a second time from within.
    pdc_bool reading;
    char *filename;
    // The lists as they were before the resource file is read, put back when it fails.
    pdc_vtr *saved[pdc_rescategory_count];
    int saved_sorted[pdc_rescategory_count];
    pdc_bool saved_defaults;
    // True once every category has been copied. A raise halfway through save_lists leaves it
    // false, and restore_lists then keeps the live lists, which have not been touched yet.
    pdc_bool saved_complete;
    pdc_dirlist *dirs;
    int ndirs, capdirs;
};
static_assert(std::is_trivially_destructible_v<pdc_reslist>);
static_assert(std::is_trivially_destructible_v<res_index>);

// The slots can go at any moment without loss, since prepare_index builds them again from the
// records. Setting cap to 0 with them keeps the two members in step.
static void drop_index(pdc_core *pdc, pdc_reslist *rl, int rescat)
{
    pdc_free(pdc, rl->index[rescat].slots);
    rl->index[rescat].slots = nullptr;
    rl->index[rescat].cap = 0;
}

// The multiplication is meant to wrap, which is defined for the unsigned size_t. The values live
// just in the index in memory, so the function may change freely as long as equal names give equal
// values.
static size_t name_hash(const char *s)
{
    size_t h = 1469598103934665603ull;
    for (; *s != 0; ++s)
        h = (h ^ (unsigned char)*s) * 1099511628211ull;
    return h;
}

// The slot that holds `name`, or the free slot where it belongs.
static int *index_slot(const res_index *ix, pdc_vtr *v, const char *name)
{
    // Works as a modulus because cap is a power of two: with 16 slots the mask is 15 and a hash of
    // 35 starts at slot 3. Without an index cap is 0, so prepare_index has to run first.
    size_t mask = ix->cap - 1;
    // Steps to the next slot on a collision and wraps at the end. The loop ends because at least
    // half of the slots are free, so a missing name meets a zero.
    for (size_t i = name_hash(name) & mask;; i = (i + 1) & mask)
    {
        int *slot = &ix->slots[i];
        if (*slot == 0 || strcmp(pdc_vtr_at<pdc_res>(v, *slot - 1)->name, name) == 0)
            return slot;
    }
}

// Makes the index of a category cover its records with room for one more. Raises 1000
// before anything changes.
static void prepare_index(pdc_core *pdc, pdc_reslist *rl, int rescat)
{
    pdc_vtr *v = rl->categories[rescat];
    size_t need = (size_t)pdc_vtr_size(v) + 1;
    res_index *ix = &rl->index[rescat];
    // Seven records need 8 places, and 8 * 2 fits 16 slots; with eight records 9 * 2 is 18 and the
    // table goes to 32.
    if (ix->slots != nullptr && need * 2 <= ix->cap)
        return;
    size_t cap = 16;
    while (cap < need * 2)
        cap *= 2;
    // The new slots are allocated before the old ones are dropped, so a raise leaves the old index
    // usable. The zeroed memory makes each slot free.
    int *slots = static_cast<int *>(
        pdc_calloc(pdc, pdc_mul_size(pdc, cap, sizeof(int), "pdc_add_resource"),
                   "pdc_add_resource"));
    drop_index(pdc, rl, rescat);
    ix->slots = slots;
    ix->cap = cap;
    // `need` counts the coming record too, so the existing ones are 0 to need - 2. Their names
    // differ, as add_entry replaces the value of a known name, so each finds a slot of its own.
    for (int i = 0; i < (int)need - 1; ++i)
        *index_slot(ix, v, pdc_vtr_at<pdc_res>(v, i)->name) = i + 1;
}

pdc_reslist *pdc_get_reslist(pdc_core *pdc)
{
    if (pdc->reslist == nullptr)
    {
        // Zeroed memory is the valid empty state: no vectors, no indexes, no file name. The state
        // is hooked to the core after the allocation has succeeded, so a raise leaves no half-made
        // list.
        pdc_reslist *rl =
            static_cast<pdc_reslist *>(pdc_calloc(pdc, sizeof(pdc_reslist), "pdc_get_reslist"));
        // Makes the first resource operation look for a resource file, even when none was named.
        rl->read_pending = pdc_true;
        pdc->reslist = rl;
        pdc_set_cleanup(pdc, pdc_store_resources, pdc_delete_reslist);
    }
    return pdc->reslist;
}

// Frees in order of ownership: vectors with their records, then the blocks inside each directory
// listing, then the arrays and the state. Clearing the core's pointer lets a later pdc_get_reslist
// start afresh, with a new read pending.
void pdc_delete_reslist(pdc_core *pdc)
{
    pdc_reslist *rl = pdc->reslist;
    if (rl == nullptr)
        return;
    for (int i = 0; i < pdc_rescategory_count; ++i)
    {
        pdc_vtr_delete(rl->categories[i]);
        pdc_vtr_delete(rl->saved[i]);
        drop_index(pdc, rl, i);
    }
    for (int i = 0; i < rl->ndirs; ++i)
    {
        pdc_free(pdc, rl->dirs[i].path);
        pdc_free(pdc, rl->dirs[i].names);
        pdc_free(pdc, rl->dirs[i].sorted);
    }
    pdc_free(pdc, rl->dirs);
    pdc_free(pdc, rl->filename);
    pdc_free(pdc, rl);
    pdc->reslist = nullptr;
}

static void sort_category(pdc_core *pdc, pdc_reslist *rl, int rescat)
{
    // A SearchPath carries -1 and is therefore left alone, as its order decides which directory
    // wins.
    if (rl->sorted[rescat] == 0 && rl->categories[rescat] != nullptr)
    {
        // the records move: the index is built again at the next addition
        drop_index(pdc, rl, rescat);
        pdc_vtr_sort(rl->categories[rescat], pdc_res_compare);
        rl->sorted[rescat] = 1;
    }
}

// The entry with that name (or, with name null, that value), or null.
static pdc_res *find_res(pdc_core *pdc, int rescat, const char *name, const char *value)
{
    pdc_reslist *rl = pdc_get_reslist(pdc);
    // Returns at once while the file is being read, so a lookup made during the read sees the
    // entries added so far.
    pdc_read_resourcefile(pdc, nullptr);
    pdc_vtr *v = rl->categories[rescat];
    if (v == nullptr || pdc_vtr_size(v) == 0)
        return nullptr;
    // The casts just fit the key to the record type; the comparison does not write to it. With
    // `name` null, pdc_res_compare matches on the value.
    pdc_res key = {const_cast<char *>(name), const_cast<char *>(value)};
    int idx;
    // The binary search needs records sorted by name, so a search by value, an unsorted category
    // and a handful of up to five entries all go through the linear search.
    if (name != nullptr && rl->sorted[rescat] == 1 && pdc_vtr_size(v) > 5)
        idx = pdc_vtr_bsearch(v, &key, pdc_res_compare);
    else
        idx = pdc_vtr_find(v, &key, pdc_res_compare);
    return idx >= 0 ? pdc_vtr_at<pdc_res>(v, idx) : nullptr;
}

// ---- adding entries
// ------------------------------------------------------------------------------

// A resource name or value as internal UTF-8, trimmed, as a new heap text. The conversion
// flags ask for temporary memory, so nothing is left behind when it raises.
static char *convert_text(pdc_core *pdc, int rescat, const char *text, bool isfilename,
                          int handling, int codepage, int flags)
{
    char *conv;
    // File names pass the handling on as it is. For plain names it is used as an encoding, so a
    // negative handling is replaced by pdc_invalidenc.
    if (isfilename)
        conv = pdc_convert_filename_ext(pdc, text, 0, pdc_get_rescategory_name(rescat), handling,
                                        codepage, flags);
    else
        conv = pdc_convert_name_ext(pdc, text, 0, handling >= 0 ? handling : pdc_invalidenc,
                                    codepage, flags);
    // The copy is needed since `conv` is temporary memory while the list keeps its texts. Trimming
    // here means "Name = file" stores "Name" and "file" without the blanks around the "=".
    char *copy = pdc_strdup_ext(pdc, pdc_str_trim(conv), 0, "pdc_add_resource");
    pdc_free_tmp(pdc, conv);
    return copy;
}

// The line goes to the resource trace when that is on, and otherwise in brackets to the API trace,
// so one entry is not logged twice.
static void logg_new_entry(pdc_core *pdc, const char *category, const char *name, const char *value)
{
    bool withvalue = value != nullptr && *value != 0;
    if (pdc_logg_is_enabled(pdc, 1, trc_resource))
    {
        if (withvalue)
            pdc_logg(pdc, "\tNew category:resource \"%s:%s = %s\"\n", category, name, value);
        else
            pdc_logg(pdc, "\tNew category:resource \"%s:%s\"\n", category, name);
    }
    else if (!pdc->smokerun)
    {
        if (withvalue)
            pdc_logg_cond(pdc, 1, trc_api, "[New category:resource \"%s:%s = %s\"]\n", category,
                          name, value);
        else
            pdc_logg_cond(pdc, 1, trc_api, "[New category:resource \"%s:%s\"]\n", category, name);
    }
}

// Copies of an entry on its way into the category; the caller frees what is left when the
// conversion or the insertion raises.
struct pending_entry
{
    // The members are volatile because they change after setjmp and are read again after a raise;
    // without that their values would be indeterminate there.
    char **volatile parts;
    char *volatile newname;
    char *volatile newvalue;
};

// Frees what add_entry still holds. A text that moved into a record was set to null in `pend`, so
// it is not freed under the list.
static void free_pending(pdc_core *pdc, pending_entry *pend)
{
    pdc_cleanup_split_stringlist(pdc, pend->parts);
    pdc_free(pdc, pend->newname);
    pdc_free(pdc, pend->newvalue);
}

static void add_entry(pdc_core *pdc, pdc_reslist *rl, int rescat, const char *category,
                      const char *entry, const char *value, int handling, int codepage,
                      int convflags, pending_entry *pend)
{
    const char *n = entry;
    const char *v = value;
    // The marks are taken before the split, which drops a leading one: a line "mark name=value"
    // of a resource file is UTF-8 on both sides.
    const bool withvalue = v != nullptr && *v != 0;
    // A mark on the entry makes the name UTF-8 even when the file as a whole is not marked.
    int nflags = convflags | (pdc_is_utf8_bom(entry) ? PDC_CONV_ISUTF8 : 0);
    // A value passed on its own is judged by its own mark; a value that comes out of "name=value"
    // takes the mark of the whole entry.
    int vflags = convflags | (pdc_is_utf8_bom(withvalue ? value : entry) ? PDC_CONV_ISUTF8 : 0);
    // An entry is split when the value is missing or empty, which is how lines of a resource file
    // arrive. With a separate value the name is taken whole, including any "=" in it.
    if (!withvalue && has_value(rescat))
    {
        char **parts = nullptr;
        int nparts = pdc_split_stringlist(pdc, entry, "=", 0, &parts);
        // Stored before the count is checked, so that the parts are freed when the error raises.
        pend->parts = parts;
        // "Arial=arial.ttf" gives two parts and passes; "Arial" alone gives one and "a=b=c" three,
        // and both are refused.
        if (nparts != 2)
        {
            pdc_error(pdc, 1218, entry, category, nullptr, nullptr);
            return;
        }
        n = parts[0];
        v = parts[1];
    }

    // The name of a SearchPath entry is itself a directory, so it is converted as a file name.
    pend->newname =
        convert_text(pdc, rescat, n, rescat == pdc_SearchPath, handling, codepage, nflags);
    // Checked after conversion and trimming, so a name made of blanks is refused as well.
    if (*pend->newname == 0)
    {
        if (has_value(rescat))
            pdc_error(pdc, 1219, entry, v != nullptr ? v : "", category, nullptr);
        else
            pdc_error(pdc, 1218, entry, category, nullptr, nullptr);
        return;
    }
    if (has_value(rescat))
    {
        pend->newvalue =
            convert_text(pdc, rescat, v, value_is_filename(rescat), handling, codepage, vflags);
        if (*pend->newvalue == 0)
        {
            pdc_error(pdc, 1219, pend->newname, v, category, nullptr);
            return;
        }
    }
    else
        pend->newvalue = pdc_strdup_ext(pdc, "", 0, "pdc_add_resource");

    // An alias of a name to itself is traced and not stored; both texts stay in `pend` and are
    // freed by add_entry_protected.
    if (rescat == pdc_FontnameAlias && strcmp(pend->newname, pend->newvalue) == 0)
    {
        pdc_logg_cond(pdc, 1, trc_resource, "\tcategory:resource \"%s:%s = %s\"\n", category,
                      pend->newname, pend->newvalue);
    }
    else
    {
        pdc_vtr *vec = rl->categories[rescat];
        if (vec == nullptr)
            vec = rl->categories[rescat] = pdc_vtr_new(pdc, &pdf_res_ced, pdc, &pdc_res_parms);
        // Must come before index_slot, which needs a free slot to stop at, and before the push,
        // since making the index may raise and nothing has changed yet.
        prepare_index(pdc, rl, rescat);
        int *slot = index_slot(&rl->index[rescat], vec, pend->newname);
        if (*slot != 0)
        {
            // the last definition wins
            pdc_res *r = pdc_vtr_at<pdc_res>(vec, *slot - 1);
            // The name, the record number and the sort order stay the same, so neither the index
            // nor the `sorted` flag needs a change. The new name is not needed and is freed with
            // `pend`.
            pdc_free(pdc, r->value);
            r->value = pend->newvalue;
            pend->newvalue = nullptr;
            logg_new_entry(pdc, category, r->name, r->value);
        }
        else
        {
            int n = pdc_vtr_size(vec);
            // The chunk table grows by doubling, not by its fixed step.
            if (n % pdc_res_parms.chunk_size == 0)
            {
                int chunks = n / pdc_res_parms.chunk_size + 1;
                // Acts at the start of a new chunk, when the chunk count is a power of two above
                // the fixed step: with a step below 32, a count of 32 asks for 64 entries. Growing
                // by the step alone would copy the table far more often in a large category.
                if (chunks > pdc_res_parms.ctab_incr && (chunks & (chunks - 1)) == 0)
                    pdc_vtr_grow_ctab(vec, chunks * 2);
            }
            // The slot is filled after the push, as a push that raises would otherwise leave the
            // index pointing at a record that does not exist.
            pdc_res *r = pdc_vtr_push<pdc_res>(vec);
            *slot = n + 1;
            r->name = pend->newname;
            r->value = pend->newvalue;
            // From here the record owns the texts. Both pointers are cleared before the trace
            // call, so a raise there does not free texts the list is using.
            pend->newname = nullptr;
            pend->newvalue = nullptr;
            // A new record goes to the end, which breaks the sort order, so the next
            // pdc_find_resource sorts again. For SearchPath -1 keeps the order of the additions.
            rl->sorted[rescat] = rescat == pdc_SearchPath ? -1 : 0;
            logg_new_entry(pdc, category, r->name, r->value);
        }
    }
}

// Runs add_entry so that the split parts and texts are freed on both ways out. After a raise they
// are freed first and the error is then passed on to the caller.
static void add_entry_protected(pdc_core *pdc, pdc_reslist *rl, int rescat, const char *category,
                                const char *entry, const char *value, int handling, int codepage,
                                int convflags)
{
    pending_entry pend = {nullptr, nullptr, nullptr};
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        add_entry(pdc, rl, rescat, category, entry, value, handling, codepage, convflags, &pend);
    }
    if (pdc_catch_intern(pdc))
    {
        free_pending(pdc, &pend);
        pdc_rethrow(pdc);
        return;
    }
    free_pending(pdc, &pend);
}

void pdc_add_resource_ext(pdc_core *pdc, int rescat, const char *name, const char *value,
                          int handling, int codepage, int flags)
{
    const char *category = pdc_get_rescategory_name(rescat);
    PDC_ASSERT(pdc, category != nullptr);
    // A null name counts as empty, so the tests below need not look for null.
    const char *const entry = name != nullptr ? name : "";
    if (value != nullptr && *value != 0)
        pdc_logg_cond(pdc, 1, trc_resource, "\tAdd \"%s=%s\" to resource category \"%s\"\n", entry,
                      value, category);
    else
        pdc_logg_cond(pdc, 1, trc_resource, "\tAdd \"%s\" to resource category \"%s\"\n", entry,
                      category);

    pdc_reslist *rl = pdc_get_reslist(pdc);
    // The file is read before the new entry goes in. The caller's definition therefore comes later
    // than the file's and replaces it when both use the same name.
    pdc_read_resourcefile(pdc, nullptr);

    // An entry without name and value is the request to empty the category. An empty name with a
    // value does not come here; add_entry refuses it.
    if (*entry == 0 && (value == nullptr || *value == 0))
    {
        // The index has to go with the records, as its numbers would point into a deleted vector
        // at the next addition.
        drop_index(pdc, rl, rescat);
        pdc_vtr_delete(rl->categories[rescat]);
        rl->categories[rescat] = nullptr;
        rl->sorted[rescat] = 0;
        if (pdc_logg_is_enabled(pdc, 1, trc_resource))
            pdc_logg(pdc, "\tAll resource entries of category \"%s\" removed\n", category);
        else if (!pdc->smokerun)
            pdc_logg_cond(pdc, 1, trc_api, "[All resource entries of category \"%s\" removed]\n",
                          category);
        return;
    }

    int convflags = (flags & RES_FLAG_UTF8) != 0 ? RES_CONVFLAGS_UTF8 : RES_CONVFLAGS;
    add_entry_protected(pdc, rl, rescat, category, entry, value, handling, codepage, convflags);
}

void pdc_add_resource(pdc_core *pdc, int rescat, const char *name, const char *value)
{
    pdc_add_resource_ext(pdc, rescat, name, value, RES_NO_HANDLING, 0, 0);
}

// ---- lookups ------------------------------------------------------------------------------------

const char *pdc_find_resource(pdc_core *pdc, int rescat, const char *name)
{
    pdc_reslist *rl = pdc_get_reslist(pdc);
    pdc_read_resourcefile(pdc, nullptr);
    // Sorting is put off until a lookup by name, so a run of additions costs one sort and not one
    // per entry.
    if (rescat != pdc_SearchPath)
        sort_category(pdc, rl, rescat);
    const char *category = pdc_get_rescategory_name(rescat);
    pdc_logg_cond(pdc, 1, trc_resource, "\n\tSearching for resource \"%s.%s\"\n", category, name);
    pdc_res *r = find_res(pdc, rescat, name, nullptr);
    if (r == nullptr)
    {
        pdc_logg_cond(pdc, 1, trc_resource, "\tNot found\n");
        return nullptr;
    }
    bool withvalue = *r->value != 0;
    pdc_logg_cond(pdc, 1, trc_resource, "\tFound category.resource: \"%s.%s%s%s\"\n", category,
                  r->name, withvalue ? " = " : "", r->value);
    // The text belongs to the list and is gone once the entry is redefined or its category
    // emptied. A category without values gives "" for a hit, so found or not has to be judged by
    // null.
    return r->value;
}

const char *pdc_find_resource_name(pdc_core *pdc, int rescat, const char *value)
{
    // Values are not sorted, so this is a linear search, and when several names share a value the
    // first in the present order is returned.
    pdc_res *r = find_res(pdc, rescat, nullptr, value);
    return r != nullptr ? r->name : nullptr;
}

// Whether a and b are the same name once spaces and ASCII case are left out.
static bool same_loosely(const char *a, const char *b)
{
    for (;;)
    {
        // Blanks are skipped before the end is tested, so trailing ones do not matter either:
        // "Times New Roman" matches "timesnewroman" and "Arial " matches "ARIAL".
        while (*a == ' ')
            ++a;
        while (*b == ' ')
            ++b;
        // If one text has ended, they match when the other has ended too; "Arial" and "Arial Bold"
        // fail here with 0 against "B".
        if (*a == 0 || *b == 0)
            return *a == *b;
        if (pdc_tolower(static_cast<unsigned char>(*a)) !=
            pdc_tolower(static_cast<unsigned char>(*b)))
            return false;
        ++a;
        ++b;
    }
}

const char *pdc_find_resource_loosely(pdc_core *pdc, int rescat, const char *name)
{
    pdc_reslist *rl = pdc_get_reslist(pdc);
    pdc_read_resourcefile(pdc, nullptr);
    pdc_vtr *v = rl->categories[rescat];
    int n = v != nullptr ? pdc_vtr_size(v) : 0;
    for (int i = 0; i < n; ++i)
    {
        const pdc_res *r = pdc_vtr_at<pdc_res>(v, i);
        // Returns the name as it is stored, which the caller can then use for an exact lookup.
        // With several loose matches the first in the list's present order wins.
        if (same_loosely(r->name, name))
            return r->name;
    }
    return nullptr;
}

const char *pdc_find_resource_nr(pdc_core *pdc, int rescat, int nr)
{
    pdc_reslist *rl = pdc_get_reslist(pdc);
    pdc_read_resourcefile(pdc, nullptr);
    const char *category = pdc_get_rescategory_name(rescat);
    pdc_logg_cond(pdc, 1, trc_resource, "\n\tSearching for resource \"%s\" #%d\n", category, nr);
    pdc_vtr *v = rl->categories[rescat];
    // Numbers start at 1, and a number out of range gives "" and not null, so a caller can count
    // up until it gets an empty text.
    if (v == nullptr || nr < 1 || nr > pdc_vtr_size(v))
        return "";
    // The numbering follows the present order of the records, which shifts when a lookup or a
    // write sorts the category; a number should not be kept across such calls.
    pdc_res *r = pdc_vtr_at<pdc_res>(v, nr - 1);
    bool withvalue = *r->value != 0;
    pdc_logg_cond(pdc, 1, trc_resource, "\tFound category.resource #%d: \"%s.%s%s%s\"\n", nr,
                  category, r->name, withvalue ? " = " : "", r->value);
    if (withvalue)
        return pdc_errprintf(pdc, "%s = %s", r->name, r->value);
    return pdc_errprintf(pdc, "%s", r->name);
}

int pdc_get_resource_count(pdc_core *pdc, int rescat)
{
    pdc_reslist *rl = pdc_get_reslist(pdc);
    pdc_read_resourcefile(pdc, nullptr);
    return rl->categories[rescat] != nullptr ? pdc_vtr_size(rl->categories[rescat]) : 0;
}

// ---- the resource file --------------------------------------------------------------------------

void pdc_set_resourcefile(pdc_core *pdc, const char *filename)
{
    if (filename == nullptr || *filename == 0)
        return;
    pdc_reslist *rl = pdc_get_reslist(pdc);
    // Copied before the old name is freed: a raise leaves the old name in place, and the argument
    // may be the stored name itself.
    char *copy = pdc_strdup_ext(pdc, filename, 0, "pdc_set_resourcefile");
    pdc_free(pdc, rl->filename);
    rl->filename = copy;
    // Entries already present stay. The new file is read at the next operation, and its
    // definitions replace those of the same name.
    rl->read_pending = pdc_true;
}

const char *pdc_get_resourcefile(pdc_core *pdc)
{
    // Does not read a pending file, and gives null as long as no name has been set or found.
    return pdc_get_reslist(pdc)->filename;
}

// The release of the version text: "9.0.5" gives "9.0", "10.12.3" gives "10.12".
static void release_of(const char *version, char *buf, size_t size)
{
    const char *dot = version != nullptr ? strchr(version, '.') : nullptr;
    size_t n = version != nullptr ? strlen(version) : 0;
    // Keeps the dot and one or two characters after it. For "9.0.5" the character after the 0 is a
    // dot, so n stays 3; for "10.12.3" it is a digit, so n becomes 5. A text without a dot is kept
    // whole.
    if (dot != nullptr && dot[1] != 0)
    {
        n = (size_t)(dot - version) + 2;
        if (dot[2] >= '0' && dot[2] <= '9')
            ++n;
    }
    // A long version is cut to fit, with room for the final 0; `size` must be at least 1.
    if (n >= size)
        n = size - 1;
    if (n > 0)
        memcpy(buf, version, n);
    buf[n] = 0;
}

static void add_default_searchpath(pdc_core *pdc)
{
    static const char *const patterns[] = {
        "%s/Vellox",
        "%s/Vellox/%s",
        "%s/Vellox/%s/%s",
        "%s/Vellox/%s/%s/resource/cmap",
        "%s/Vellox/%s/%s/resource/codelist",
        "%s/Vellox/%s/%s/resource/fonts",
        "%s/Vellox/%s/%s/resource/glyphlst",
        "%s/Vellox/%s/%s/resource/icc",
    };
    pdc_logg_cond(pdc, 1, trc_resource, "\tSet UNIX default SearchPath entries\n");
    const char *prodname = pdc->prodname != nullptr ? pdc->prodname : PDC_PRODUCT_NAME;
    char release[32];
    release_of(pdc->version, release, sizeof release);
    // The search runs from the last entry to the first, so HOME comes before /usr/local, and
    // within a root the deeper resource directories come before the general ones.
    const char *roots[2] = {"/usr/local", pdc_getenv(pdc, "HOME")};
    for (const char *root : roots)
    {
        // A root that is unset or cannot be entered is left out with all its directories. The
        // directories below it are added without a check that they exist.
        if (root == nullptr || *root == 0 || access(root, X_OK) != 0)
            continue;
        for (const char *pattern : patterns)
        {
            char dir[PDC_FILENAMELEN];
            // Each pattern takes as many of the three arguments as it has "%s"; C ignores the
            // surplus ones. A name that does not fit is skipped, as a cut path would name some
            // other directory.
            int n = snprintf(dir, sizeof dir, pattern, root, prodname, release);
            if (n < 0 || (size_t)n >= sizeof dir)
                continue;
            // Called during the read, so `reading` is set and the nested request to read the file
            // returns at once.
            pdc_add_resource(pdc, pdc_SearchPath, dir, nullptr);
        }
    }
}

// Adds the entry lines of a resource file: prologue up to the first ".", then sections.
static void *parse_resource_lines(pdc_core *pdc, const char *, pdc_bool isutf8,
                                  pdc_textline_source next, void *opaque, void *)
{
    bool inprologue = true;
    int rescat = -2; // -2 expecting a category name, -1 an unknown category
    const char *catname = nullptr;
    for (const char *line = next(opaque); line != nullptr; line = next(opaque))
    {
        bool dot = strcmp(line, ".") == 0;
        // Everything before the first "." is passed over, so a file without such a line adds
        // nothing.
        if (inprologue)
        {
            inprologue = !dot;
            continue;
        }
        if (dot)
        {
            rescat = -2;
            continue;
        }
        if (rescat == -2)
        {
            rescat = pdc_get_rescategory_code(line);
            // Points into the line list, which parse_open_textfile keeps until the parser returns.
            catname = line;
            continue;
        }
        // An unknown category warns for each of its lines and the parser goes on, so the sections
        // after it are still read.
        if (rescat == -1)
        {
            pdc_warning(pdc, 1217, catname, nullptr, nullptr, nullptr);
            continue;
        }
        // The empty value makes add_entry split the line at "=" where the category has values;
        // elsewhere the whole line is the name.
        pdc_add_resource_ext(pdc, rescat, line, "", RES_NO_HANDLING, 0, isutf8 ? RES_FLAG_UTF8 : 0);
    }
    return pdc;
}

// Copies every record of `src` into the vector `*dst` (made when null), which owns each
// copy as it is made. Raises 1000.
static void copy_entries(pdc_core *pdc, pdc_vtr **dst, const pdc_vtr *src, const char *category)
{
    int n = src != nullptr ? pdc_vtr_size(src) : 0;
    if (n == 0)
        return;
    if (*dst == nullptr)
        *dst = pdc_vtr_new(pdc, &pdf_res_ced, pdc, &pdc_res_parms);
    // The push comes before the two copies, so a raise in either leaves the record with the
    // vector, whose owner releases it later.
    for (int i = 0; i < n; ++i)
    {
        const pdc_res *s = pdc_vtr_at<pdc_res>(src, i);
        pdc_res *r = pdc_vtr_push<pdc_res>(*dst);
        r->name = pdc_strdup_ext(pdc, s->name, 0, "pdc_clone_reslist");
        r->value = pdc_strdup_ext(pdc, s->value, 0, "pdc_clone_reslist");
        if (category != nullptr)
            pdc_logg_cond(pdc, 3, trc_resource, "\t\tnew category:resource \"%s:%s = %s\"]\n",
                          category, r->name, r->value);
    }
}

static void drop_saved(pdc_reslist *rl)
{
    for (int c = 0; c < pdc_rescategory_count; ++c)
    {
        pdc_vtr_delete(rl->saved[c]);
        rl->saved[c] = nullptr;
    }
    rl->saved_complete = pdc_false;
}

// Keeps a copy of the lists before the file is read. Raises 1000, with the copies made so
// far held by the state.
static void save_lists(pdc_core *pdc, pdc_reslist *rl)
{
    // Clears remains first, as copy_entries appends to a vector that is already there.
    drop_saved(rl);
    for (int c = 0; c < pdc_rescategory_count; ++c)
    {
        copy_entries(pdc, &rl->saved[c], rl->categories[c], nullptr);
        // The copy has the records in the same order, so the flag stays true for it. The index is
        // not saved, since it can be built again.
        rl->saved_sorted[c] = rl->sorted[c];
    }
    rl->saved_defaults = rl->defaults_set;
    rl->saved_complete = pdc_true;
}

// After a failed read: the lists as they were before it. Does not raise.
static void restore_lists(pdc_core *pdc, pdc_reslist *rl)
{
    if (rl->saved_complete)
    {
        for (int c = 0; c < pdc_rescategory_count; ++c)
        {
            // The index numbers belong to the records about to be deleted; the restored vector
            // gets a new index at its next addition.
            drop_index(pdc, rl, c);
            pdc_vtr_delete(rl->categories[c]);
            rl->categories[c] = rl->saved[c];
            // The vector has moved to the live lists; without the null, drop_saved would delete it
            // there.
            rl->saved[c] = nullptr;
            rl->sorted[c] = rl->saved_sorted[c];
        }
        // Restored with the lists: if the default directories were added during the failed read,
        // they are gone again and the next try has to add them.
        rl->defaults_set = rl->saved_defaults;
    }
    drop_saved(rl);
}

static void read_file(pdc_core *pdc, pdc_reslist *rl, const char *filename);

void pdc_read_resourcefile(pdc_core *pdc, const char *filename)
{
    pdc_reslist *rl = pdc_get_reslist(pdc);
    // The entries of the file come in through the functions that read it first.
    if (!rl->read_pending || rl->reading)
        return;
    // All or nothing: a file that fails leaves the lists as they were and is read (and
    // fails) again at the next resource operation.
    rl->reading = pdc_true;
    // The body never returns from inside, so pdc_catch_intern is reached after a raise and after a
    // normal end alike.
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        save_lists(pdc, rl);
        read_file(pdc, rl, filename);
    }
    if (pdc_catch_intern(pdc))
    {
        restore_lists(pdc, rl);
        // Cleared before the error is passed on, otherwise later operations would take the read
        // for still running and skip it. `read_pending` stays set.
        rl->reading = pdc_false;
        pdc_rethrow(pdc);
        return;
    }
    drop_saved(rl);
    rl->reading = pdc_false;
    rl->read_pending = pdc_false;
}

static void read_file(pdc_core *pdc, pdc_reslist *rl, const char *filename)
{
    // The name is looked up in this order: the argument, the stored name, the environment
    // variable, and last a default file found by the file search.
    if (filename == nullptr)
        filename = rl->filename;

    pdc_logg_cond(pdc, 1, trc_resource, "\n\tSearching for resource file...\n");
    const char *prodname = pdc->prodname != nullptr ? pdc->prodname : PDC_PRODUCT_NAME;
    if (pdc->shortversion != nullptr)
    {
        // The limit keeps the names below within their 64 bytes: 47 characters plus "RESOURCEFILE"
        // and the final 0 make 60.
        if (strlen(prodname) + strlen(pdc->shortversion) > 47)
        {
            pdc_error(pdc, 1926, "pc_resource", pdc_errprintf(pdc, "%d", __LINE__), nullptr,
                      nullptr);
            return;
        }
        char release[32];
        release_of(pdc->version, release, sizeof release);
        pdc_logg_cond(pdc, 1, trc_resource,
                      "\tProduct release: %s%s, version: %s, long version: %s\n", prodname,
                      pdc->shortversion, release, pdc->version != nullptr ? pdc->version : "");
    }

    if (!rl->defaults_set)
    {
        // Set before the entries are added; should one raise, restore_lists puts the old value
        // back. The defaults go in ahead of the file, so its SearchPath entries are searched
        // before them.
        rl->defaults_set = pdc_true;
        add_default_searchpath(pdc);
    }

    char fullname[PDC_FILENAMELEN];
    if (filename == nullptr || *filename == 0)
    {
        char envname[64];
        // A product name "Abc" gives the variable ABCRESOURCEFILE, and without it the default file
        // abc.upr.
        snprintf(envname, sizeof envname, "%sRESOURCEFILE", prodname);
        pdc_strtoupper(envname);
        filename = pdc_getenv(pdc, envname);
        if (filename == nullptr)
        {
            char upr[64];
            snprintf(upr, sizeof upr, "%s.upr", prodname);
            pdc_strtolower(upr);
            // This search uses the default directories just added and does not start a second
            // read, because `reading` is set.
            pdc_file *sfp = pdc_fsearch_fopen(pdc, upr, fullname, "UPR ", 0);
            if (sfp == nullptr)
            {
                // The default resource file is optional.
                pdc_set_errmsg(pdc, 0, nullptr, nullptr, nullptr, nullptr);
                return;
            }
            // The open served to find the full name; pdc_parse_textfile opens the file again by
            // that name.
            pdc_fclose(sfp);
            filename = fullname;
        }
    }

    pdc_logg_cond(pdc, 1, trc_resource, "\tRead resource file \"%s\":\n", filename);
    // When `filename` is the stored name itself the texts are equal and nothing is freed.
    // Otherwise the copy is made before the old name goes.
    if (rl->filename == nullptr || strcmp(rl->filename, filename) != 0)
    {
        char *copy = pdc_strdup_ext(pdc, filename, 0, "pdc_read_resourcefile");
        pdc_free(pdc, rl->filename);
        rl->filename = copy;
    }
    pdc_bool found;
    pdc_parse_textfile(pdc, rl->filename, "UPR ", 0, fullname, &found, parse_resource_lines,
                       nullptr);
    // The search has recorded why the file was not opened, and this raises that error. A file that
    // was named, by a call or by the environment, is thus required, unlike the default one.
    if (!found)
    {
        pdc_rethrow(pdc);
        return;
    }
    if (!pdc_logg_is_enabled(pdc, 1, trc_resource) && !pdc->smokerun)
        pdc_logg_cond(pdc, 1, trc_api, "[Read resource file \"%s\"]\n", fullname);
}

// ---- writing
// -------------------------------------------------------------------------------------

// True when the reader cannot give the text back: "=" splits an entry, line breaks split lines.
static bool unwritable(const char *text, bool splits)
{
    for (const char *c = text; *c != 0; ++c)
        if (*c == '\n' || *c == '\r' || (splits && *c == '='))
            return true;
    return false;
}

// Appends text escaped for the reader: a "%" gets a backslash (and the backslashes before
// it are doubled), so that it starts no comment.
static size_t escape_into(char *out, const char *text)
{
    size_t n = 0;
    size_t run = 0;
    for (const char *c = text; *c != 0; ++c)
    {
        // "50%" becomes "50\%". In "a\%" one backslash precedes the "%", so two more are added and
        // the result is "a\\\%".
        if (*c == '%')
        {
            for (size_t k = 0; k < run + 1; ++k)
                out[n++] = '\\';
        }
        // Counts the backslashes directly before the next character; any other character ends the
        // run.
        run = *c == '\\' ? run + 1 : 0;
        out[n++] = *c;
    }
    // The 0 is not counted in the result. It lets a second call append at the returned place and
    // lets write_entry_line compare the line as a text.
    out[n] = 0;
    return n;
}

static void write_entry_line(pdc_core *pdc, pdc_file *sfp, const pdc_res *r)
{
    size_t nlen = strlen(r->name);
    size_t vlen = strlen(r->value);
    // Escaping at most doubles a text; the mark, "=", the guard and the line feed come on top.
    size_t cap = pdc_add_size(pdc, pdc_mul_size(pdc, nlen + vlen, 2, "pdc_write_resourcefile"), 16,
                              "pdc_write_resourcefile");
    char *line =
        static_cast<char *>(pdc_malloc_tmp(pdc, cap, "pdc_write_resourcefile", nullptr, nullptr));
    size_t n = 0;
    pdc_bool mb = pdc_false;
    pdc_bool mbv = pdc_false;
    // One mark at the start of the line is enough for both sides, because add_entry looks for it
    // before it splits the entry.
    if ((pdc_check_utf8(pdc, r->name, nlen, &mb) && mb) ||
        (vlen > 0 && pdc_check_utf8(pdc, r->value, vlen, &mbv) && mbv))
    {
        memcpy(line, "\xEF\xBB\xBF", 3);
        n = 3;
    }
    // Written behind the mark, if there is one; a marked line therefore cannot equal "." in the
    // test below.
    n += escape_into(line + n, r->name);
    if (vlen > 0)
    {
        line[n++] = '=';
        n += escape_into(line + n, r->value);
    }
    // An odd run of backslashes at the end would join the next line, and a lone "." would end
    // the section: a trailing blank and an empty comment keep the text as it is (the reader
    // trims the blank off the entry).
    size_t run = 0;
    while (run < n && line[n - 1 - run] == '\\')
        ++run;
    // "dir\" ends in one backslash and gets the guard; "dir\\" ends in two, an even run, and does
    // not.
    if (run % 2 == 1 || strcmp(line, ".") == 0)
    {
        memcpy(line + n, " %", 2);
        n += 2;
    }
    line[n++] = '\n';
    pdc_fwrite_data(sfp, line, n);
    pdc_free_tmp(pdc, line);
}

void pdc_write_resourcefile(pdc_core *pdc, const char *filename)
{
    pdc_reslist *rl = pdc_get_reslist(pdc);
    pdc_read_resourcefile(pdc, nullptr);

    // Refuse before anything is written, so that no half file is left behind.
    for (int c = 0; c < pdc_rescategory_count; ++c)
    {
        pdc_vtr *v = rl->categories[c];
        int n = v != nullptr ? pdc_vtr_size(v) : 0;
        for (int i = 0; i < n; ++i)
        {
            const pdc_res *r = pdc_vtr_at<pdc_res>(v, i);
            if (unwritable(r->name, has_value(c)) || unwritable(r->value, has_value(c)))
            {
                pdc_error(pdc, 1219, r->name, r->value, pdc_get_rescategory_name(c), nullptr);
                return;
            }
        }
    }

    pdc_try_room(pdc);
    pdc_file *sfp = pdc_fopen(pdc, filename, "UPR ", nullptr, 0, PDC_FILE_WRITE);
    if (sfp == nullptr)
    {
        pdc_rethrow(pdc);
        return;
    }
    pdc_file *volatile vsfp = sfp;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // Ends the prologue, here an empty one; without this line the parser would take the first
        // section for prologue.
        pdc_fwrite_data(sfp, ".\n", 2);
        for (int c = 0; c < pdc_rescategory_count; ++c)
        {
            pdc_vtr *v = rl->categories[c];
            int n = v != nullptr ? pdc_vtr_size(v) : 0;
            if (n == 0)
                continue;
            pdc_logg_cond(pdc, 1, trc_resource, "\tWriting \"%s\" resources to file\n",
                          pdc_get_rescategory_name(c));
            // Sorting gives the entries a fixed order by name. SearchPath is written as it stands,
            // because reading it back in another order would change which file is found first.
            if (c != pdc_SearchPath)
                sort_category(pdc, rl, c);
            // The category name is the first line of a section and the lone "." below closes it,
            // as parse_resource_lines expects.
            pdc_fwrite_data(sfp, pdc_get_rescategory_name(c), strlen(pdc_get_rescategory_name(c)));
            pdc_fwrite_data(sfp, "\n", 1);
            for (int i = 0; i < n; ++i)
                write_entry_line(pdc, sfp, pdc_vtr_at<pdc_res>(v, i));
            pdc_fwrite_data(sfp, ".\n\n", 3);
        }
    }
    if (pdc_catch_intern(pdc))
    {
        // The file is closed before the error goes on, since no caller has a handle to it. The
        // handle is volatile so that it is still valid after the jump.
        pdc_fclose(vsfp);
        pdc_rethrow(pdc);
        return;
    }
    pdc_fclose(sfp);
}

// ---- enumerating and cloning
// ----------------------------------------------------------------------

void pdc_enumerate_searchpath(pdc_core *pdc, void *arg1, void *arg2, pdc_find_files_cb cb)
{
    pdc_reslist *rl = pdc_get_reslist(pdc);
    pdc_read_resourcefile(pdc, nullptr);
    pdc_vtr *v = rl->categories[pdc_SearchPath];
    // From last to first, the same order as in pdc_fsearch_fopen, so directories come in the order
    // in which they would win. The vector is fetched once, so the list must stay in place until
    // the loop is done.
    for (int i = v != nullptr ? pdc_vtr_size(v) - 1 : -1; i >= 0; --i)
        pdc_find_files(pdc, pdc_vtr_at<pdc_res>(v, i)->name, arg1, arg2, cb);
}

void pdc_clone_reslist(pdc_core *pdc, pdc_core *src)
{
    if (src->reslist == nullptr)
        return;
    pdc_reslist *srl = src->reslist;
    pdc_reslist *rl = pdc_get_reslist(pdc);
    // The clone takes the source's entries as they are and reads no file of its own, unless
    // pdc_set_resourcefile asks for one later. A read still pending in the source is not made up
    // for here.
    rl->read_pending = pdc_false;
    rl->defaults_set = pdc_true;
    for (int c = 0; c < pdc_rescategory_count; ++c)
    {
        if (srl->categories[c] == nullptr || pdc_vtr_size(srl->categories[c]) == 0)
            continue;
        // copy_entries appends records without telling the index, so an existing one would miss
        // them.
        drop_index(pdc, rl, c);
        copy_entries(pdc, &rl->categories[c], srl->categories[c], pdc_get_rescategory_name(c));
        rl->sorted[c] = srl->sorted[c];
    }
}

// ---- the file search
// -----------------------------------------------------------------------------

// Tries one disk name. Returns the open file, or null with *errnum set to the open error
// (0 when errno said nothing).
static pdc_file *try_disk(pdc_core *pdc, const char *name, const char *qualifier, int flags,
                          int *errnum, int *syserr)
{
    *errnum = 0;
    *syserr = ENOENT;
    // The first open is a probe that shows the system error; the real open goes through pdc_fopen
    // with the caller's flags.
    FILE *fp = pdc_fopen_logg(pdc, name, "rb");
    if (fp != nullptr)
    {
        pdc_fclose_logg(pdc, fp);
        return pdc_fopen(pdc, name, qualifier, nullptr, 0, flags);
    }
    // The error is saved at once, as later calls such as the trace may change errno. The callers
    // put it back before they build a message from it.
    if (errno != 0)
    {
        *syserr = errno;
        *errnum = pdc_get_fopen_errnum(pdc, 1010);
    }
    return nullptr;
}

// Traces a file the search found; the trace can raise, and the file is closed then.
static pdc_bool logg_found(pdc_core *pdc, pdc_file *sfp, const char *fullname, const char *kind)
{
    if (!pdc_logg_is_enabled(pdc, 1, trc_filesearch))
        return pdc_true;
    pdc_file *volatile vsfp = sfp;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdc_logg(pdc, "\tFile \"%s\" found", fullname);
        if (pdc_logg_is_enabled(pdc, 3, trc_filesearch))
        {
            long size = (long)pdc_file_size(sfp);
            // Rounds to the nearest kB: 1500 bytes give 2012 / 1024 = 1, and 1536 bytes give 2.
            pdc_logg(pdc, " (%s file, size=%ld Byte, %ld kB)", kind, size, (size + 512) / 1024);
        }
        pdc_logg(pdc, "\n");
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_fclose(vsfp);
        pdc_rethrow(pdc);
        return pdc_false;
    }
    return pdc_true;
}

// Tries the name as given, first as a virtual file and then on disk, and after that each
// SearchPath directory from the last added to the first. On success `fullname` holds the name that
// was opened; on failure null is returned with the error recorded and not raised. A buffer passed
// as `fullname` must have PDC_FILENAMELEN bytes.
pdc_file *pdc_fsearch_fopen(pdc_core *pdc, const char *filename, char *fullname,
                            const char *qualifier, int flags)
{
    char ownbuf[PDC_FILENAMELEN];
    if (fullname == nullptr)
        fullname = ownbuf;
    fullname[0] = 0;
    if (qualifier == nullptr)
        qualifier = "";
    if (filename == nullptr)
        filename = "";

    size_t len = strlen(filename);
    // Equality is refused as well, since the final 0 needs a byte.
    if (len >= PDC_FILENAMELEN)
    {
        pdc_set_errmsg(pdc, 1068, pdc_errprintf(pdc, "%.*s", 1000, filename), nullptr, nullptr,
                       nullptr);
        return nullptr;
    }
    memcpy(fullname, filename, len + 1);
    // These names stand for no file, and joined to a SearchPath entry they would name a directory.
    if (len == 0 || strcmp(filename, ".") == 0 || strcmp(filename, "..") == 0)
    {
        pdc_set_errmsg(pdc, 1008, filename, nullptr, nullptr, nullptr);
        return nullptr;
    }

    pdc_reslist *rl = pdc_get_reslist(pdc);
    pdc_read_resourcefile(pdc, nullptr);
    pdc_logg_cond(pdc, 1, trc_filesearch, "\n\tSearching for file \"%s\":\n", filename);

    bool virtuals = pdc->filesystem != nullptr && pdc->filesystem->head != nullptr;
    pdc_file *sfp = nullptr;
    const char *kind = "disk";
    // The error code already recorded, or 0. The first real failure keeps its message, so a later
    // miss in another directory does not hide it.
    int recorded = 0;
    int firsterr = ENOENT;

    if (virtuals)
    {
        pdc_lorv *v = pdc_find_lorv(pdc, filename, nullptr);
        if (v != nullptr)
        {
            pdc_logg_cond(pdc, 1, trc_filesearch, "\tas virtual file\n");
            sfp = pdc_fopen(pdc, filename, qualifier, v->data, v->size, flags);
            kind = "virtual";
        }
    }
    if (sfp == nullptr)
    {
        pdc_logg_cond(pdc, 1, trc_filesearch, "\tas disk file\n");
        int errnum;
        sfp = try_disk(pdc, filename, qualifier, flags, &errnum, &firsterr);
        // Code 1016 is not recorded, so such a miss lets the search go on and leaves the message
        // to a later failure or to the end of the function.
        if (sfp == nullptr && errnum != 0 && errnum != 1016)
        {
            pdc_set_fopen_errmsg(pdc, errnum, qualifier, filename);
            recorded = errnum;
        }
    }

    pdc_vtr *paths = rl->categories[pdc_SearchPath];
    int npaths = paths != nullptr ? pdc_vtr_size(paths) : 0;
    if (sfp == nullptr && recorded != 1024 && npaths > 0)
        pdc_logg_cond(pdc, 1, trc_filesearch,
                      "\tSearching for file \"%s\" in paths of SearchPath:\n", filename);
    // Besides a hit, error 1024 ends the loop at once; the remaining directories are then not
    // tried.
    for (int i = npaths - 1; sfp == nullptr && recorded != 1024 && i >= 0; --i)
    {
        const char *dir = pdc_vtr_at<pdc_res>(paths, i)->name;
        size_t dlen = strlen(dir);
        // A directory of 10 and a name of 5 characters need 17 bytes: both texts, the separator
        // and the final 0. A pair that is too long is skipped and the search goes on.
        if (dlen + 1 + len >= PDC_FILENAMELEN)
        {
            if (recorded == 0)
            {
                pdc_set_errmsg(pdc, 1068, pdc_errprintf(pdc, "%.*s/%.*s", 500, dir, 500, filename),
                               nullptr, nullptr, nullptr);
                recorded = 1068;
            }
            continue;
        }
        if (virtuals)
        {
            char vname[PDC_FILENAMELEN];
            snprintf(vname, sizeof vname, "%s/%s", dir, filename);
            pdc_lorv *v = pdc_find_lorv(pdc, vname, nullptr);
            if (v != nullptr)
            {
                pdc_logg_cond(pdc, 1, trc_filesearch, "\tas virtual file \"%s\"\n", vname);
                strcpy(fullname, vname);
                sfp = pdc_fopen(pdc, vname, qualifier, v->data, v->size, flags);
                kind = "virtual";
                // The loop condition decides: an opened file ends the search, and a failed open
                // goes on with the next directory.
                continue;
            }
        }
        pdc_file_fullname(pdc, dir, filename, fullname);
        pdc_logg_cond(pdc, 1, trc_filesearch, "\tas disk file \"%s\" in directory \"%s\"\n",
                      filename, dir);
        int errnum;
        int syserr;
        sfp = try_disk(pdc, fullname, qualifier, flags, &errnum, &syserr);
        // Set again because a virtual file that failed to open in an earlier step may have left
        // "virtual" here.
        kind = "disk";
        // Records just the first failure. In the branch below, a later 1024 stops the loop while
        // the message of the first failure stays.
        if (sfp == nullptr && errnum != 0 && errnum != 1016 && recorded == 0)
        {
            // The trace and the lookup of the error number ran in between, so errno is put back
            // for the message.
            errno = syserr;
            pdc_set_fopen_errmsg(pdc, errnum, qualifier, fullname);
            recorded = errnum;
        }
        else if (errnum == 1024)
            recorded = 1024;
    }

    if (sfp != nullptr)
    {
        return logg_found(pdc, sfp, fullname, kind) ? sfp : nullptr;
    }

    if (recorded == 0)
    {
        // Nothing was recorded, so the message speaks of the name the caller gave and of the error
        // from its first try, not of the last directory searched.
        errno = firsterr;
        pdc_set_fopen_errmsg(pdc, pdc_get_fopen_errnum(pdc, 1010), qualifier, filename);
    }
    pdc_logg_cond(pdc, 1, trc_filesearch, "\tFile \"%s\" not found\n", filename);
    return nullptr;
}

// ---- names no file has ------------------------------------------------------------------------

// A listing holds at most this many entries; a larger directory is never spared a search.
#define PDC_DIRLIST_MAX 100000

static char ascii_lower(char c)
{
    // Changes A to Z alone and does not depend on the locale, so listing and search key are folded
    // in the same way.
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

static bool begins_nocase(const char *text, const char *low)
{
    // A text shorter than `low` stops at its final 0, which differs from the letter expected
    // there, so nothing is read beyond it.
    for (; *low != 0; ++text, ++low)
        if (ascii_lower(*text) != *low)
            return false;
    return true;
}

static int dirname_compare(const void *a, const void *b)
{
    // The sorted elements are pointers, so the arguments are pointers to them and need one more
    // step to reach the names.
    return strcmp(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
}

static bool same_time(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Reads the entries of the directory `host` into `d`. A raise leaves `d` untrusted, its
// blocks owned by it; the directory stream is closed first.
static void read_dirlist(pdc_core *pdc, pdc_dirlist *d, const char *host, const struct stat *st)
{
    static const char fn[] = "pdc_fsearch_may_find";
    // Cleared before anything can fail; a listing whose reading breaks off is thus not taken for a
    // good one later.
    d->trusted = false;
    d->complete = false;
    d->count = 0;
    d->namelen = 0;
    d->dev = st->st_dev;
    d->ino = st->st_ino;
    // The times come from the stat made before the directory is opened. A change during the
    // reading gives newer times, which the next call notices.
    d->mtime = st->st_mtim;
    d->ctime = st->st_ctim;
    DIR *volatile dir = opendir(host);
    if (dir == nullptr)
        return;
    volatile bool complete = true;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        int n = 0;
        while (struct dirent *e = readdir(dir))
        {
            // The count includes every entry readdir delivers. Past the limit the listing is given
            // up as incomplete, and names already copied are not used.
            if (++n > PDC_DIRLIST_MAX)
            {
                complete = false;
                break;
            }
            size_t len = strlen(e->d_name);
            // The new length is stored after the block has grown and the name is copied, so
            // namelen covers whole names with their final 0.
            size_t need = pdc_add_size(pdc, d->namelen, len + 1, fn);
            pdc_grow(pdc, &d->names, &d->namecap, need, fn);
            for (size_t i = 0; i <= len; ++i)
                d->names[d->namelen + i] = ascii_lower(e->d_name[i]);
            d->namelen = need;
        }
    }
    if (pdc_catch_intern(pdc))
    {
        closedir(dir);
        pdc_rethrow(pdc);
        return;
    }
    closedir(dir);
    if (!complete)
        return;
    int count = 0;
    // Steps from name to name over each final 0: "a.afm" at 0 takes 6 bytes, so the next name
    // starts at 6.
    for (size_t at = 0; at < d->namelen; at += strlen(d->names + at) + 1)
        ++count;
    // One more than needed, so that an empty listing does not ask for zero elements.
    pdc_grow(pdc, &d->sorted, &d->cap, (size_t)count + 1, fn);
    for (size_t at = 0; at < d->namelen; at += strlen(d->names + at) + 1)
        d->sorted[d->count++] = d->names + at;
    // The binary search in dir_may_hold compares with strcmp too, so both have to keep the same
    // order.
    pdc_qsort(d->sorted, (size_t)d->count, sizeof(char *), dirname_compare);
    d->complete = true;
    // a change within the last seconds may not have moved the times yet: read again next time
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // A change at second 100 is trusted from 103 on, as 102 - 100 is not above 2. Times that lie
    // in the future give a negative difference and are not trusted either.
    d->trusted = now.tv_sec - d->mtime.tv_sec > 2 && now.tv_sec - d->ctime.tv_sec > 2;
}

// Whether the directory `dir` may hold an entry beginning with `low` (lower case).
static bool dir_may_hold(pdc_core *pdc, pdc_reslist *rl, const char *dir, const char *low)
{
    static const char fn[] = "pdc_fsearch_may_find";
    char *host = pdc_get_char_filename(pdc, dir);
    struct stat st;
    int rc = stat(host, &st);
    // Saved before pdc_free, which may change errno.
    int err = errno;
    if (rc != 0)
    {
        pdc_free(pdc, host);
        // nothing below a directory that is not there; other failures are the search's own
        return err != ENOENT && err != ENOTDIR;
    }
    // A SearchPath entry that is a plain file has nothing below it.
    if (!S_ISDIR(st.st_mode))
    {
        pdc_free(pdc, host);
        return false;
    }
    pdc_dirlist *d = nullptr;
    // Looked up by the text of the path, so two spellings of one directory have a listing each.
    for (int i = 0; i < rl->ndirs && d == nullptr; ++i)
        if (strcmp(rl->dirs[i].path, dir) == 0)
            d = &rl->dirs[i];
    if (d == nullptr)
    {
        char *volatile copy = nullptr;
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        {
            copy = pdc_strdup(pdc, dir);
            // Growing may move the array, so `d` is taken from it afterwards, and ndirs goes up
            // once both allocations have succeeded.
            pdc_grow(pdc, &rl->dirs, &rl->capdirs, (size_t)rl->ndirs + 1, fn);
        }
        if (pdc_catch_intern(pdc))
        {
            pdc_free(pdc, copy);
            pdc_free(pdc, host);
            pdc_rethrow(pdc);
            return true;
        }
        d = &rl->dirs[rl->ndirs++];
        // A zeroed record is untrusted, which makes the test below read the directory.
        memset(d, 0, sizeof *d);
        d->path = copy;
    }
    // Device and inode show that the path now leads to another directory, and the two times show a
    // change in the same one. If all agree and the listing is trusted, it is used without reading
    // the directory.
    if (!d->trusted || d->dev != st.st_dev || d->ino != st.st_ino ||
        !same_time(d->mtime, st.st_mtim) || !same_time(d->ctime, st.st_ctim))
    {
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            read_dirlist(pdc, d, host, &st);
        if (pdc_catch_intern(pdc))
        {
            pdc_free(pdc, host);
            pdc_rethrow(pdc);
            return true;
        }
    }
    pdc_free(pdc, host);
    // Without the full listing a name cannot be ruled out, so the answer is "maybe".
    if (!d->complete)
        return true;
    // Finds the first name not below `low`; any name beginning with it sorts from there on, so one
    // check is enough. With "arial.afm", "arial.ttf", "courier.pfb" and the key "arial.t", hi
    // drops to 1, lo rises to 1, and "arial.ttf" matches.
    int lo = 0, hi = d->count;
    while (lo < hi)
    {
        int mid = lo + (hi - lo) / 2;
        if (strcmp(d->sorted[mid], low) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < d->count && begins_nocase(d->sorted[lo], low);
}

// Whether a virtual file, the current directory or a SearchPath directory may hold a file
// whose name begins with `low` (lower case).
// Whether a virtual file, the current directory or a SearchPath directory may hold a file
// whose name begins with `low` (lower case).
static bool may_find(pdc_core *pdc, pdc_reslist *rl, const char *low)
{
    bool may = false;
    if (pdc->filesystem != nullptr)
        for (const pdc_lorv *v = pdc->filesystem->head; v != nullptr && !may; v = v->next)
        {
            const char *base = strrchr(v->name, '/');
            // Compares the full name and the part after the last "/", because the search can reach
            // a virtual file as directory plus name.
            may = begins_nocase(v->name, low) || (base != nullptr && begins_nocase(base + 1, low));
        }
    if (!may)
        may = dir_may_hold(pdc, rl, ".", low);
    pdc_vtr *paths = rl->categories[pdc_SearchPath];
    int npaths = paths != nullptr ? pdc_vtr_size(paths) : 0;
    // The order does not matter here, unlike in the search, as one possible hit decides.
    for (int i = 0; i < npaths && !may; ++i)
        may = dir_may_hold(pdc, rl, pdc_vtr_at<pdc_res>(paths, i)->name, low);
    return may;
}

// A quick test to spare a search: false means no place looked at has an entry with this beginning,
// true means it cannot be ruled out. Case is ignored, so it may say true where the search then
// finds nothing.
pdc_bool pdc_fsearch_may_find(pdc_core *pdc, const char *prefix)
{
    // names below a directory, and names whose bytes the host encoding may change, are
    // left to the search itself
    if (prefix == nullptr || *prefix == 0)
        return pdc_true;
    for (const char *c = prefix; *c != 0; ++c)
        if (*c == '/' || *c == '\\' || (unsigned char)*c >= 0x80)
            return pdc_true;
    pdc_reslist *rl = pdc_get_reslist(pdc);
    pdc_read_resourcefile(pdc, nullptr);
    // the name as the system sees it, in lower case; the conversion's copy is the key
    char *low = pdc_get_char_filename(pdc, prefix);
    for (char *c = low; *c != 0; ++c)
        *c = ascii_lower(*c);
    // Volatile, since it is set after setjmp; the raise path frees the key and does not use the
    // result.
    volatile bool may = false;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        may = may_find(pdc, rl, low);
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, low);
        pdc_rethrow(pdc);
        return pdc_true;
    }
    pdc_free(pdc, low);
    return may ? pdc_true : pdc_false;
}

pdc_file *pdc_fsearch_fopen_regular(pdc_core *pdc, const char *filename, char *fullname,
                                    const char *qualifier, int flags, pdc_off_t maxsize,
                                    pdc_bool *toolarge)
{
    if (toolarge != nullptr)
        *toolarge = pdc_false;
    pdc_file *sfp = pdc_fsearch_fopen(pdc, filename, fullname, qualifier, flags);
    if (sfp == nullptr)
        return nullptr;
    // The size is asked for regular files alone, so `toolarge` stays false for a directory or
    // device. A file of exactly maxsize bytes is accepted.
    bool regular = pdc_file_isregular(sfp);
    bool big = regular && pdc_file_size(sfp) > maxsize;
    if (regular && !big)
        return sfp;
    // The rejected file is closed here, but a `fullname` buffer still holds its name.
    pdc_fclose(sfp);
    if (toolarge != nullptr)
        *toolarge = big;
    pdc_set_errmsg(pdc, 1016, qualifier, filename, nullptr, nullptr);
    return nullptr;
}

// Returns the full name of the found file in temporary memory, or null with the search's error
// recorded. With `pfp` the open file goes to the caller, who has to close it; without it the file
// is closed here.
const char *pdc_detect_filename(pdc_core *pdc, const char *dirname, const char *name,
                                const char *qualifier, pdc_file **pfp)
{
    char path[PDC_FILENAMELEN];
    char found[PDC_FILENAMELEN];
    pdc_file_fullname(pdc, dirname, name, path);
    // Set early, so that the caller sees null after a miss and also after a raise.
    if (pfp != nullptr)
        *pfp = nullptr;
    pdc_file *sfp = pdc_fsearch_fopen(pdc, path, found, qualifier, PDC_FILE_BINARY);
    if (sfp == nullptr)
        return nullptr;
    // The file goes to the caller only with the name: the copy can raise.
    pdc_file *volatile vsfp = sfp;
    char *copy = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        size_t n = strlen(found);
        copy = static_cast<char *>(
            pdc_malloc_tmp(pdc, n + 1, "pdc_detect_filename", nullptr, nullptr));
        memcpy(copy, found, n + 1);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_fclose(vsfp);
        pdc_rethrow(pdc);
        return nullptr;
    }
    if (pfp != nullptr)
        *pfp = sfp;
    else
        pdc_fclose(sfp);
    return copy;
}

// ---- text files through the search
// ----------------------------------------------------------------

struct textline_cursor
{
    char **lines;
    int count;
    int next;
};

static const char *next_textline(void *opaque)
{
    textline_cursor *c = static_cast<textline_cursor *>(opaque);
    // Once the lines are used up, further calls keep giving null.
    return c->next < c->count ? c->lines[c->next++] : nullptr;
}

// Reads the lines of an open file, closes it and hands the lines to the parser.
static void *parse_open_textfile(pdc_core *pdc, pdc_file *sfp, int flags, const char *path,
                                 pdc_textfile_parser parse, void *arg)
{
    pdc_file *volatile vsfp = sfp;
    char **volatile lines = nullptr;
    void *result = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        char **list = nullptr;
        textline_cursor cursor = {nullptr, 0, 0};
        cursor.count = pdc_read_textfile(pdc, sfp, flags, &list);
        lines = list;
        cursor.lines = list;
        // Asked before the file is closed, as the handle is not valid afterwards.
        pdc_bool isutf8 = pdc_file_isutf8(sfp);
        pdc_fclose(sfp);
        // Tells the raise path that the file is closed already; a parser that raises would
        // otherwise cause a second close.
        vsfp = nullptr;
        // The parser is not called for a file without lines, and the result is then null. The file
        // is closed by now, so the parser may open others.
        if (cursor.count > 0)
            result = parse(pdc, path, isutf8, next_textline, &cursor, arg);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_fclose(vsfp);
        pdc_cleanup_split_stringlist(pdc, lines);
        pdc_rethrow(pdc);
        return nullptr;
    }
    // The lines are freed here, so a parser must copy what it wants to keep, and its result must
    // not point into a line.
    pdc_cleanup_split_stringlist(pdc, lines);
    return result;
}

void *pdc_parse_textfile(pdc_core *pdc, const char *filename, const char *qualifier, int flags,
                         char *fullname, pdc_bool *found, pdc_textfile_parser parse, void *arg)
{
    char ownbuf[PDC_FILENAMELEN];
    char *path = fullname != nullptr ? fullname : ownbuf;
    pdc_file *sfp = pdc_fsearch_fopen(pdc, filename, path, qualifier, PDC_FILE_TEXT);
    // Null can also come from an empty file or from the parser itself, so `found` is what tells
    // whether the file was opened.
    if (found != nullptr)
        *found = sfp != nullptr;
    if (sfp == nullptr)
        return nullptr;
    return parse_open_textfile(pdc, sfp, flags, path, parse, arg);
}
