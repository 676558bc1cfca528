// Virtual files: creation, lookup, locking, deletion, information and cloning.
#include "options/pdc_virtfile.h"

#include <string.h>

#include "core/pdc_keyword.h"
#include "options/pdc_optlist.h"
#include "options/pdc_stores.h"

// Makes the list on first need, so a core that has had no virtual files keeps a null filesystem;
// lookup, the file count and pdc_delete_filesystem test for that. The zeroed record is already a
// valid empty list, with head and tail both null.
static pdc_virtfile *get_list(pdc_core *pdc)
{
    if (pdc->filesystem == nullptr)
    {
        pdc->filesystem =
            static_cast<pdc_virtfile *>(pdc_calloc(pdc, sizeof(pdc_virtfile), "pdc__create_lorv"));
        pdc_set_cleanup(pdc, pdc_store_filesystem, pdc_delete_filesystem);
    }
    return pdc->filesystem;
}

// ---- the create options ----------------------------------------------------------------------

static constexpr pdc_option_def pdc_create_lorv_options[] = {
    {"deletedata", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"isebcdic", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"copy", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(pdc_create_lorv_options));

struct lorv_options
{
    pdc_bool deletedata;
    pdc_bool isebcdic;
    pdc_bool copy;
};

static void parse_lorv_options(pdc_core *pdc, const char *optlist, lorv_options *opts)
{
    // False is the default of all three options: a file created without them refers to the
    // client's block and leaves it alone on deletion.
    memset(opts, 0, sizeof *opts);
    pdc_option_result *result =
        pdc_parse_optionlist(pdc, optlist, pdc_create_lorv_options, pdc_true);
    pdc_get_optvalues("deletedata", result, &opts->deletedata, nullptr);
    pdc_get_optvalues("isebcdic", result, &opts->isebcdic, nullptr);
    pdc_get_optvalues("copy", result, &opts->copy, nullptr);
    pdc_cleanup_optionlist(pdc, result);
}

// ---- creating, finding, locking ----------------------------------------------------------------

// The virtual file of that name and the one before it in the list; logs nothing.
static pdc_lorv *lookup(pdc_core *pdc, const char *name, pdc_lorv **lastvfp)
{
    pdc_lorv *prev = nullptr;
    if (lastvfp != nullptr)
        *lastvfp = nullptr;
    if (pdc->filesystem == nullptr || name == nullptr)
        return nullptr;
    for (pdc_lorv *v = pdc->filesystem->head; v != nullptr; v = v->next)
    {
        if (v->name != nullptr && strcmp(v->name, name) == 0)
        {
            if (lastvfp != nullptr)
                *lastvfp = prev;
            return v;
        }
        prev = v;
    }
    // Without a match prev has reached the last record, or is still null for an empty list.
    if (lastvfp != nullptr)
        *lastvfp = prev;
    return nullptr;
}

// Adds the trace to lookup. The trace can raise, so the two lock functions call lookup directly
// and choose for themselves when to trace.
pdc_lorv *pdc_find_lorv(pdc_core *pdc, const char *name, pdc_lorv **lastvfp)
{
    pdc_lorv *v = lookup(pdc, name, lastvfp);
    if (v != nullptr)
        pdc_logg_cond(pdc, 1, trc_filesearch, "\n\tVirtual file \"%s\" found\n", name);
    return v;
}

// Arguments, options and the name are checked before anything is allocated for the file, and the
// record joins the list only after its last allocation. An error up to that point leaves the
// existing files as they were.
void pdc__create_lorv(pdc_core *pdc, const char *name, const void *data, size_t size,
                      const char *optlist)
{
    if (size == 0)
    {
        pdc_error(pdc, 1260, "size = 0", nullptr, nullptr, nullptr);
        return;
    }
    if (data == nullptr)
    {
        pdc_error(pdc, 1260, "data = NULL", nullptr, nullptr, nullptr);
        return;
    }
    if (name == nullptr || *name == 0)
    {
        pdc_error(pdc, 1100, "filename", nullptr, nullptr, nullptr);
        return;
    }
    lorv_options opts;
    parse_lorv_options(pdc, optlist, &opts);
    if (pdc_find_lorv(pdc, name, nullptr) != nullptr)
    {
        pdc_error(pdc, 1060, name, nullptr, nullptr, nullptr);
        return;
    }

    pdc_virtfile *list = get_list(pdc);
    pdc_lorv *v = nullptr;
    // A plain local that is changed after setjmp has an indeterminate value after the longjmp. The
    // error path therefore reads the volatile vv, while the normal path can go on using v.
    pdc_lorv *volatile vv = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // Zeroing matters beyond the name: lockcount starts at 0, and a null srccore tells
        // free_lorv that the file is not a clone.
        v = static_cast<pdc_lorv *>(pdc_calloc(pdc, sizeof(pdc_lorv), "pdc__create_lorv"));
        vv = v;
        v->name = pdc_strdup_ext(pdc, name, 0, "pdc__create_lorv");
        if (opts.copy)
        {
            // One byte more than the data, for a terminating zero that v->size does not count. For
            // size 5 the block has 6 bytes, block[5] is 0 and the file still reports 5.
            size_t n = pdc_add_size(pdc, size, 1, "pdc__create_lorv");
            pdc_byte *block = static_cast<pdc_byte *>(pdc_malloc(pdc, n, "pdc__create_lorv"));
            memcpy(block, data, size);
            block[size] = 0;
            v->data = block;
            v->iscopy = pdc_true;
        }
        else
            v->data = static_cast<const pdc_byte *>(data);
    }
    if (pdc_catch_intern(pdc))
    {
        // The data block needs no release here: its allocation is the last step above that can
        // raise, so whenever control arrives here no block was obtained.
        if (vv != nullptr)
            pdc_free(pdc, vv->name);
        pdc_free(pdc, vv);
        pdc_rethrow(pdc);
        return;
    }
    v->size = size;
    v->deletedata = opts.deletedata;
    v->isebcdic = opts.isebcdic;
    // Appending at the tail keeps the order of creation. Tail is null exactly when the list is
    // empty, and then head has to be set too.
    if (list->tail != nullptr)
        list->tail->next = v;
    else
        list->head = v;
    list->tail = v;
    pdc_logg_cond(pdc, 1, trc_filesearch, "\n\tVirtual file \"%s\" created\n", name);
}

// Hands out the stored pointer, not a copy, and takes no lock. It stays valid until the file is
// deleted; a caller that needs it longer takes pdc_lock_lorv, which makes pdc__delete_lorv refuse.
// A missing file gives null and size 0.
const pdc_byte *pdc_get_lorv_data(pdc_core *pdc, const char *name, size_t *size)
{
    pdc_lorv *v = pdc_find_lorv(pdc, name, nullptr);
    if (size != nullptr)
        *size = v != nullptr ? v->size : 0;
    return v != nullptr ? v->data : nullptr;
}

pdc_bool pdc_lock_lorv(pdc_core *pdc, const char *name)
{
    pdc_lorv *volatile v = lookup(pdc, name, nullptr);
    if (v == nullptr)
        return pdc_false;
    // A lock is taken only when the call succeeds: its traces can raise.
    ++v->lockcount;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdc_logg_cond(pdc, 1, trc_filesearch, "\n\tVirtual file \"%s\" found\n", name);
        pdc_logg_cond(pdc, 1, trc_filesearch, "\tVirtual file \"%s\" locked\n", name);
    }
    if (pdc_catch_intern(pdc))
    {
        // Takes back the increment made before the traces, so a caller that sees the error owes no
        // unlock.
        --v->lockcount;
        pdc_rethrow(pdc);
        return pdc_false;
    }
    return pdc_true;
}

pdc_bool pdc_unlock_lorv(pdc_core *pdc, const char *name)
{
    // Released before anything is traced, so that a raising trace cannot keep the lock.
    pdc_lorv *v = lookup(pdc, name, nullptr);
    if (v == nullptr)
        return pdc_false;
    // The count stops at 0: an unlock without a matching lock changes nothing, yet still returns
    // true because the file exists.
    if (v->lockcount > 0)
        --v->lockcount;
    pdc_logg_cond(pdc, 1, trc_filesearch, "\n\tVirtual file \"%s\" found\n", name);
    pdc_logg_cond(pdc, 1, trc_filesearch, "\tVirtual file \"%s\" unlocked\n", name);
    return pdc_true;
}

// ---- deleting ---------------------------------------------------------------------------------

static void free_lorv(pdc_core *pdc, pdc_lorv *v)
{
    // Three kinds of ownership meet here. A clone's data belongs to the source core, so only the
    // lock on it is given back. A library copy, or a client block created with deletedata, is
    // freed. Any other block stays with the client.
    if (v->srccore != nullptr)
    {
        pdc_unlock_lorv(v->srccore, v->srcname);
        pdc_free(pdc, v->srcname);
    }
    else if (v->iscopy || v->deletedata)
        pdc_free(pdc, const_cast<pdc_byte *>(v->data));
    pdc_free(pdc, v->name);
    pdc_free(pdc, v);
}

int pdc__delete_lorv(pdc_core *pdc, const char *name)
{
    pdc_lorv *prev;
    pdc_lorv *v = pdc_find_lorv(pdc, name, &prev);
    if (v == nullptr)
        return 1;
    if (v->lockcount > 0)
        return -1;

    // Traced while the list is whole: the trace can raise.
    pdc_logg_cond(pdc, 1, trc_filesearch, "\tVirtual file \"%s\" deleted\n", name);
    pdc_virtfile *list = pdc->filesystem;
    // With files A, B, C, deleting B links A to C. Deleting C moves tail back to B. Deleting a
    // sole file leaves head and tail null, because prev is null then.
    if (prev != nullptr)
        prev->next = v->next;
    else
        list->head = v->next;
    if (list->tail == v)
        list->tail = prev;
    free_lorv(pdc, v);
    return 1;
}

// Ignores lock counts, unlike pdc__delete_lorv. Freeing a clone unlocks its file in the source
// core, so that core must still exist when the core holding the clones is deleted.
void pdc_delete_filesystem(pdc_core *pdc)
{
    if (pdc->filesystem == nullptr)
        return;
    pdc_lorv *v = pdc->filesystem->head;
    while (v != nullptr)
    {
        // Read before free_lorv releases the record that holds it.
        pdc_lorv *next = v->next;
        free_lorv(pdc, v);
        v = next;
    }
    pdc_free(pdc, pdc->filesystem);
    pdc->filesystem = nullptr;
}

// ---- information -------------------------------------------------------------------------------

enum lorv_info
{
    lorv_filecount,
    lorv_exists,
    lorv_size,
    lorv_deldata,
    lorv_iscopy,
    lorv_lockcount
};

static constexpr pdc_keyword_entry pdc_lorv_info_keylist[] = {
    {"filecount", lorv_filecount},
    {"exists", lorv_exists},
    {"size", lorv_size},
    {"deldata", lorv_deldata},
    {"iscopy", lorv_iscopy},
    {"lockcount", lorv_lockcount},
    {nullptr, 0},
};
static_assert(pdc_keytable_ok(pdc_lorv_info_keylist));

double pdc__info_lorv(pdc_core *pdc, const char *name, const char *keyword)
{
    int code = pdc_get_required_keycode(pdc, "keyword", keyword, pdc_lorv_info_keylist);
    if (code == PDC_KEY_NOTFOUND)
        return -1;
    // Answered before the name is looked at, so a null or empty name is accepted for filecount.
    if (code == lorv_filecount)
    {
        int n = 0;
        if (pdc->filesystem != nullptr)
            for (pdc_lorv *v = pdc->filesystem->head; v != nullptr; v = v->next)
                ++n;
        return n;
    }
    if (name == nullptr || *name == 0)
    {
        pdc_error(pdc, 1100, "filename", nullptr, nullptr, nullptr);
        return -1;
    }
    pdc_lorv *v = pdc_find_lorv(pdc, name, nullptr);
    // Must come before the test for a missing file: here absence is the answer 0, while the other
    // properties report -1.
    if (code == lorv_exists)
        return v != nullptr;
    if (v == nullptr)
        return -1;
    switch (code)
    {
    case lorv_size:
        return (double)v->size;
    case lorv_deldata:
        return v->deletedata;
    case lorv_iscopy:
        return v->iscopy;
    // Lockcount is the one keyword code left at this point.
    default:
        return v->lockcount;
    }
}

// ---- cloning ------------------------------------------------------------------------------------

void pdc_clone_filesystem(pdc_core *pdc, pdc_core *src)
{
    if (src->filesystem == nullptr)
        return;
    pdc_virtfile *list = get_list(pdc);
    for (pdc_lorv *s = src->filesystem->head; s != nullptr; s = s->next)
    {
        // Names are not compared with files already in the target, which is why it has to be a new
        // core. The zeroed iscopy and deletedata stay false, so the clone does not claim the
        // shared data.
        pdc_lorv *v =
            static_cast<pdc_lorv *>(pdc_calloc(pdc, sizeof(pdc_lorv), "pdc__create_lorv"));
        // Linked first so that a failing copy of a name leaves nothing unowned.
        if (list->tail != nullptr)
            list->tail->next = v;
        else
            list->head = v;
        list->tail = v;
        v->name = pdc_strdup_ext(pdc, s->name, 0, "pdc__create_lorv");
        // A second copy, because free_lorv releases name and srcname separately.
        v->srcname = pdc_strdup_ext(pdc, s->name, 0, "pdc__create_lorv");
        v->data = s->data;
        v->size = s->size;
        // Setting srccore and counting the lock belong together, with nothing between them that
        // can raise. A record whose name copies failed still has a null srccore, so freeing it
        // does not release a lock it never took.
        v->srccore = src;
        ++s->lockcount;
    }
}
