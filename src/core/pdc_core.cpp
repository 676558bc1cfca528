// Core context, memory allocation, the temporary-memory list, API-name bookkeeping and the
// once-only start-up of the Unicode library.
#include "core/pdc_core.h"

#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <unicode/uclean.h>

#include "core/pdc_core_priv.h"

// ---- default procedures ------------------------------------------------------------------

static void *default_malloc(void *, size_t size, const char *)
{
    return malloc(size);
}

static void *default_realloc(void *, void *mem, size_t size, const char *)
{
    return realloc(mem, size);
}

static void default_free(void *, void *mem)
{
    free(mem);
}

void pdc_default_errorhandler(void *, int, const char *msg)
{
    fprintf(stderr, "fatal exception: %s\n", msg);
    exit(99);
}

// ---- creation and deletion -----------------------------------------------------------------

pdc_core *pdc_new_core(pdc_errorhandler errorhandler, pdc_alloc_fp allocproc,
                       pdc_realloc_fp reallocproc, pdc_free_fp freeproc, void *opaque,
                       const char *prodname, const char *shortversion, const char *version)
{
    // The three procedures are chosen as a set on allocproc alone. A client that passes its own
    // allocproc must pass the matching other two as well, and with a null allocproc its
    // reallocproc and freeproc are ignored, so that no block is released by another allocator than
    // the one that made it.
    if (allocproc == nullptr)
    {
        allocproc = default_malloc;
        reallocproc = default_realloc;
        freeproc = default_free;
    }
    if (errorhandler == nullptr)
        errorhandler = pdc_default_errorhandler;

    // These first blocks come straight from allocproc because pdc_malloc needs a finished core for
    // its tracing and its errors.
    pdc_core_priv *pr =
        static_cast<pdc_core_priv *>((*allocproc)(opaque, sizeof(pdc_core_priv), "pdc_new_core"));
    if (pr == nullptr)
        return nullptr;
    pdc_core *pdc = static_cast<pdc_core *>((*allocproc)(opaque, sizeof(pdc_core), "pdc_new_core"));
    if (pdc == nullptr)
    {
        (*freeproc)(opaque, pr);
        return nullptr;
    }
    // Whatever is not set below starts as null or 0. The failure path and pdc_delete_core rely on
    // this when they test tm_list, the cleanup slots and the error table blocks before using them.
    memset(pdc, 0, sizeof *pdc);
    memset(pr, 0, sizeof *pr);

    pdc->pr = pr;
    pdc->last_rand = 1;
    pdc->prodname = prodname;
    pdc->shortversion = shortversion;
    pdc->version = version;
    pdc->compatibility = 200;
    pdc->floatdigits = 4;
    pdc->relevantdigits = 6;
    pdc->validator_arg = opaque;
    // 52428800 is 50 * 1024 * 1024, so files of up to 50 MiB are mapped.
    pdc->mmiolimit = 52428800u;
    // Has to follow the assignment of prodname, which decides the default.
    pdc_init_filenamehandling(pdc);

    pr->errorhandler = errorhandler;
    pr->allocproc = allocproc;
    pr->reallocproc = reallocproc;
    pr->freeproc = freeproc;
    pr->opaque = opaque;
    pr->in_error = 1; // raises are ignored until the core table is registered
    pr->x_sp = -1;
    pr->x_sp0 = -1;
    pr->x_clients = 0;

    // All try levels at once: opening one later never allocates.
    pr->x_stack = static_cast<pdc_jmpbuf *>(
        (*allocproc)(opaque, PDC_TRY_LEVELS * sizeof(pdc_jmpbuf), "pdc_new_core"));
    if (pr->x_stack == nullptr)
    {
        (*freeproc)(opaque, pdc);
        (*freeproc)(opaque, pr);
        return nullptr;
    }

    // Without its error table the core could not raise anything: that is a failed creation too.
    pdc_register_errtab(pdc, PDC_ERRTAB_CORE, pdc_core_errors, pdc_core_errors_count);
    // The registration returns nothing; a table that could not be stored shows only as a null
    // block pointer.
    if (pr->err_tables[PDC_ERRTAB_CORE].blocks == nullptr)
    {
        (*freeproc)(opaque, pr->x_stack);
        (*freeproc)(opaque, pdc);
        (*freeproc)(opaque, pr);
        return nullptr;
    }
    pr->in_error = 0;

    // String pools, the ring of returned texts and the test-run flag: a failing allocation
    // here gives a null core as well, with everything released.
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // pdc and pr got their values before setjmp and are not changed after it, so the catch
        // below can still use them after a jump. A local changed in this block and read there
        // would have to be volatile.
        pdc_init_strings(pdc);
        pdc->bstr_ring = pdc_bsrb_new(pdc, 10);
        char *run = pdc_getenv(pdc, "VAZADURODUDA");
        if (run != nullptr)
        {
            // a variable that is set but empty does not switch the mode on
            pdc->ptfrun = *run != 0;
            pdc_free_tmp(pdc, run);
        }
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_bsrb_delete(pdc->bstr_ring);
        pdc_cleanup_strings(pdc);
        pdc_tmlist_cleanup(pdc);
        // The cleanup above releases the registered blocks but keeps the array that lists them, so
        // the array is freed on its own.
        if (pr->tm_list != nullptr)
            pdc_free(pdc, pr->tm_list);
        for (int i = 0; i < PDC_ERRTAB_COUNT; ++i)
        {
            if (pr->err_tables[i].blocks != nullptr)
                (*pr->freeproc)(pr->opaque, pr->err_tables[i].blocks);
        }
        (*pr->freeproc)(pr->opaque, pr->x_stack);
        pdc_free_fp release = pr->freeproc;
        void *client = pr->opaque;
        (*release)(client, pdc);
        (*release)(client, pr);
        // The caught error is dropped rather than rethrown: the caller learns of it only through
        // the null result.
        return nullptr;
    }

    return pdc;
}

// The slot is used directly as an index, so the caller keeps it within 0 to PDC_CLEANUP_SLOTS - 1.
// Setting a slot again replaces its function, and null empties it.
void pdc_set_cleanup(pdc_core *pdc, int slot, pdc_cleanup_fp cleanup)
{
    pdc->pr->cleanups[slot] = cleanup;
}

int pdc_default_filenamehandling(pdc_core *pdc)
{
    // The comparison is exact, including case, and a null product name counts as another product.
    bool ours = pdc->prodname != nullptr && strcmp(pdc->prodname, PDC_PRODUCT_NAME) == 0;
    return ours ? PDC_FNH_LEGACY : PDC_FNH_HONORLANG;
}

void pdc_init_filenamehandling(pdc_core *pdc)
{
    pdc->filenamehandling = pdc_default_filenamehandling(pdc);
}

// Called by pdc_mt_shutdown_once under the entry's lock when the last reference goes. u_cleanup
// gives no result, so this reports success.
static int icu_shutdown()
{
    u_cleanup();
    return 1;
}

// The order matters. The cleanup functions run first, while allocation, strings and the log still
// work. The log goes only after the last pdc_free in this function, since pdc_free may write a
// trace line. What is left is then released with the client's procedure directly.
void pdc_delete_core(pdc_core *pdc)
{
    if (pdc == nullptr)
        return;
    pdc_core_priv *pr = pdc->pr;

    time_t now = time(nullptr);
    struct tm lt;
    localtime_r(&now, &lt);
    // tm_year counts from 1900 and tm_mon from 0, so the values 124 and 0 are written as 2024-01.
    pdc_logg(pdc, "[%04d-%02d-%02d %02d:%02d:%02d]\n", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday,
             lt.tm_hour, lt.tm_min, lt.tm_sec);

    for (pdc_cleanup_fp cleanup : pr->cleanups)
        if (cleanup != nullptr)
            (*cleanup)(pdc);

    // Only a core that took a reference gives one back. Without this test a core that never used
    // ICU would take away another core's reference or, at a count of zero, put the entry into its
    // error state.
    if (pr->icu_started)
        pdc_mt_shutdown_once(pdc, PDC_MT_ICU, icu_shutdown);

    pdc_bsrb_delete(pdc->bstr_ring);
    pdc->bstr_ring = nullptr;
    pdc_cleanup_strings(pdc);

    if (pdc->binding != nullptr)
    {
        pdc_free(pdc, pdc->binding);
        pdc->binding = nullptr;
    }
    pdc_pop_errmsg(pdc);

    pdc_tmlist_cleanup(pdc);
    // Null when this core never registered a temporary block, as the array is made with the first
    // one.
    if (pr->tm_list != nullptr)
        pdc_free(pdc, pr->tm_list);
    pr->tm_list = nullptr;

    (*pr->freeproc)(pr->opaque, pr->x_stack);
    pr->x_stack = nullptr;

    pdc_delete_logg(pdc);

    for (int i = 0; i < PDC_ERRTAB_COUNT; ++i)
    {
        if (pr->err_tables[i].blocks != nullptr)
            (*pr->freeproc)(pr->opaque, pr->err_tables[i].blocks);
    }

    // Both values live in pr, so they are copied out before pr is freed; the second call still
    // needs them.
    pdc_free_fp freeproc = pr->freeproc;
    void *opaque = pr->opaque;
    (*freeproc)(opaque, pr);
    (*freeproc)(opaque, pdc);
}

// ---- memory -----------------------------------------------------------------------------

static void out_of_memory(pdc_core *pdc, size_t size, const char *caller)
{
    pdc_error(pdc, 1000, caller, pdc_errprintf(pdc, "%zu", size), nullptr, nullptr);
}

// The 0 after an overflow is seen only when the core was already in error and the raise returned.
// pdc_malloc and pdc_realloc refuse a size of 0, so it cannot turn into a block that is too short.
// A factor of 0 gives 0 without an error here.
size_t pdc_mul_size(pdc_core *pdc, size_t count, size_t size, const char *caller)
{
    size_t result;
    if (__builtin_mul_overflow(count, size, &result))
    {
        // The true size does not fit in size_t, so the largest value is reported in its place.
        out_of_memory(pdc, SIZE_MAX, caller);
        return 0;
    }
    return result;
}

size_t pdc_add_size(pdc_core *pdc, size_t a, size_t b, const char *caller)
{
    size_t result;
    if (__builtin_add_overflow(a, b, &result))
    {
        out_of_memory(pdc, SIZE_MAX, caller);
        return 0;
    }
    return result;
}

// Shared by pdc_malloc and pdc_calloc; `verb` names the operation in memory traces.
static void *core_alloc(pdc_core *pdc, size_t size, const char *caller, const char *verb)
{
    pdc_core_priv *pr = pdc->pr;
    pdc_bool logg = pdc_logg_is_enabled(pdc, 1, trc_memory);

    if (logg)
        pdc_logg(pdc, "\ttry to %s %zu bytes\n", verb, size);
    // A zero size is refused before the client's procedure sees it: malloc(0) may answer null or a
    // pointer, and a null could not be told from running out of memory.
    if (size == 0)
    {
        pdc_error(pdc, 1910, caller, nullptr, nullptr, nullptr);
        return nullptr;
    }
    void *ret = (*pr->allocproc)(pr->opaque, size, caller);
    if (ret == nullptr)
    {
        out_of_memory(pdc, size, caller);
        return nullptr;
    }
    // The verb is completed by the format: "malloc" is written as "malloced", "calloc" as
    // "calloced".
    if (logg)
        pdc_logg(pdc, "\t%p %sed, size=%zu, called from \"%s\"\n", ret, verb, size, caller);
    return ret;
}

void *pdc_malloc(pdc_core *pdc, size_t size, const char *caller)
{
    return core_alloc(pdc, size, caller, "malloc");
}

// The size is the total in bytes. The client supplies no clearing allocator, so the block is
// zeroed here.
void *pdc_calloc(pdc_core *pdc, size_t size, const char *caller)
{
    void *ret = core_alloc(pdc, size, caller, "calloc");
    if (ret != nullptr)
        memset(ret, 0, size);
    return ret;
}

void *pdc_realloc(pdc_core *pdc, void *mem, size_t size, const char *caller)
{
    pdc_core_priv *pr = pdc->pr;
    pdc_bool logg = pdc_logg_is_enabled(pdc, 1, trc_memory);

    if (logg)
        pdc_logg(pdc, "\ttry to realloc %p to %zu bytes\n", mem, size);
    if (size == 0)
    {
        pdc_error(pdc, 1910, caller, nullptr, nullptr, nullptr);
        return nullptr;
    }
    // A null block goes to allocproc, so a client's reallocproc never has to handle null.
    void *ret = mem == nullptr ? (*pr->allocproc)(pr->opaque, size, caller)
                               : (*pr->reallocproc)(pr->opaque, mem, size, caller);
    // When the default procedure fails, the old block is untouched and still belongs to the
    // caller, who must go on to free it.
    if (ret == nullptr)
    {
        out_of_memory(pdc, size, caller);
        return nullptr;
    }
    if (logg)
    {
        pdc_logg(pdc, "\t%p realloced to\n", mem);
        pdc_logg(pdc, "\t%p new, size=%zu, called from \"%s\"\n", ret, size, caller);
    }
    return ret;
}

void pdc_free(pdc_core *pdc, void *mem)
{
    if (pdc_logg_is_enabled(pdc, 1, trc_memory))
        pdc_logg(pdc, "\t%p freed\n", mem);
    if (mem != nullptr)
        (*pdc->pr->freeproc)(pdc->pr->opaque, mem);
}

void *pdc_zlib_alloc(void *zmem, unsigned int items, unsigned int size)
{
    pdc_zlib_mem *zm = static_cast<pdc_zlib_mem *>(zmem);
    pdc_core_priv *pr = zm->pdc->pr;
    size_t bytes = SIZE_MAX;
    void *ret = nullptr;
    // The factors are widened before they are multiplied. 70000 items of 70000 bytes make
    // 4900000000, which does not fit in 32 bits but does in a 64-bit size_t. A product of 0 gets
    // null without asking the client.
    if (!__builtin_mul_overflow((size_t)items, (size_t)size, &bytes) && bytes != 0)
        ret = (*pr->allocproc)(pr->opaque, bytes, "zlib");
    // A later success does not clear the record, so pdc_zlib_check_memory still finds a failure
    // that happened earlier in the same run.
    if (ret == nullptr)
        zm->failed = bytes;
    else
        pdc_logg_cond_noraise(zm->pdc, 1, trc_memory,
                              "\t%p malloced, size=%zu, called from \"zlib\"\n", ret, bytes);
    return ret;
}

void pdc_zlib_free(void *zmem, void *block)
{
    pdc_zlib_mem *zm = static_cast<pdc_zlib_mem *>(zmem);
    pdc_logg_cond_noraise(zm->pdc, 1, trc_memory, "\t%p freed\n", block);
    if (block != nullptr)
        (*zm->pdc->pr->freeproc)(zm->pdc->pr->opaque, block);
}

void pdc_zlib_check_memory(pdc_core *pdc, const pdc_zlib_mem *zmem, const char *caller)
{
    if (zmem->failed != 0)
        out_of_memory(pdc, zmem->failed, caller);
}

// ---- temporary memory ---------------------------------------------------------------------

void pdc_insert_mem_tmp(pdc_core *pdc, void *mem, void *opaque, pdc_destructor destr)
{
    pdc_core_priv *pr = pdc->pr;

    // The list grows only when it is full: first to PDC_TMLIST_CHUNK entries, then to twice its
    // capacity, and to INT32_MAX where doubling would pass the range of the int counters.
    if (pr->tm_count == pr->tm_capacity)
    {
        // geometric growth: many blocks in one call cost linear time
        int newcap = pr->tm_capacity < PDC_TMLIST_CHUNK ? PDC_TMLIST_CHUNK
                     : pr->tm_capacity > INT32_MAX / 2 ? INT32_MAX
                                                       : 2 * pr->tm_capacity;
        // A raise here or in the allocation below jumps away before tm_list and tm_capacity are
        // assigned, so the existing list stays usable.
        size_t bytes = pdc_mul_size(pdc, (size_t)newcap, sizeof(pdc_tmpmem), "pdc_tmlist_grow");
        if (pr->tm_capacity == 0)
            pr->tm_list = static_cast<pdc_tmpmem *>(pdc_malloc(pdc, bytes, "pdc_tmlist_grow"));
        else
            pr->tm_list =
                static_cast<pdc_tmpmem *>(pdc_realloc(pdc, pr->tm_list, bytes, "pdc_tmlist_grow"));
        pr->tm_capacity = newcap;
    }
    // This trace may raise, so it comes before the entry is stored. If it jumps, the block is not
    // on the list yet and register_tmp can free it without a second release at the end of the
    // call.
    pdc_logg_cond(pdc, 2, trc_memory, "\tTemporary memory %p was created\n", mem);
    pr->tm_list[pr->tm_count].mem = mem;
    pr->tm_list[pr->tm_count].destr = destr;
    pr->tm_list[pr->tm_count].opaque = opaque;
    ++pr->tm_count;
}

// A failed registration must not leak the block: it is freed before the error unwinds.
static void *register_tmp(pdc_core *pdc, void *block, void *opaque, pdc_destructor destr)
{
    pdc_core_priv *pr = pdc->pr;
    if (pr->tm_count < pr->tm_capacity && !pdc_logg_is_enabled(pdc, 2, trc_memory))
    {
        // room left and no trace line, which can raise while it reopens the log: nothing
        // below can raise, so no try level is needed
        pdc_insert_mem_tmp(pdc, block, opaque, destr);
        return block;
    }
    // Read in the catch below after a possible longjmp; volatile keeps its value defined there.
    void *volatile mem = block;
    if (pr->tm_capacity == INT32_MAX)
    {
        pdc_free(pdc, mem);
        out_of_memory(pdc, SIZE_MAX, "pdc_tmlist_grow");
        return nullptr;
    }
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdc_insert_mem_tmp(pdc, mem, opaque, destr);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, mem);
        pdc_rethrow(pdc);
        return nullptr;
    }
    return mem;
}

// opaque and destr are stored with the block. At release (*destr)(opaque, mem) runs first and the
// list then frees the block, so a destructor releases what the block refers to but never the block
// itself.
void *pdc_malloc_tmp(pdc_core *pdc, size_t size, const char *caller, void *opaque,
                     pdc_destructor destr)
{
    void *mem = pdc_malloc(pdc, size, caller);
    if (mem == nullptr)
        return nullptr;
    return register_tmp(pdc, mem, opaque, destr);
}

void *pdc_calloc_tmp(pdc_core *pdc, size_t size, const char *caller, void *opaque,
                     pdc_destructor destr)
{
    void *mem = pdc_calloc(pdc, size, caller);
    if (mem == nullptr)
        return nullptr;
    return register_tmp(pdc, mem, opaque, destr);
}

// Only a block on the list can be resized here; another one raises 1916. The entry keeps its
// place, its destructor and its destructor argument, and just the address is replaced. The
// argument must therefore not point into the block, which may move.
void *pdc_realloc_tmp(pdc_core *pdc, void *mem, size_t size, const char *caller)
{
    pdc_core_priv *pr = pdc->pr;
    for (int i = pr->tm_count - 1; i >= 0; --i)
    {
        if (pr->tm_list[i].mem == mem)
        {
            void *ret = pdc_realloc(pdc, mem, size, caller);
            if (ret != nullptr)
                pr->tm_list[i].mem = ret;
            return ret;
        }
    }
    pdc_error(pdc, 1916, caller, nullptr, nullptr, nullptr);
    return nullptr;
}

void *pdc_grow_array(pdc_core *pdc, void *mem, int *cap, size_t need, size_t size, bool tmp,
                     const char *caller)
{
    if (need <= static_cast<size_t>(*cap))
        return mem;
    // The capacity is kept in an int, so a larger need could not be recorded even if there were
    // memory for it.
    if (need > static_cast<size_t>(INT_MAX))
    {
        pdc_error(pdc, 1000, caller, nullptr, nullptr, nullptr);
        return mem;
    }
    // From a capacity of 0, a need of 5 gives 8. From 10, a need of 25 gives 20 and then 40.
    size_t ncap = *cap < 8 ? 8 : static_cast<size_t>(*cap);
    while (ncap < need)
        ncap *= 2;
    // Doubling can pass the int range: from 2^30, a need of 2^30 + 1 gives 2^31. The cut to 2^31 -
    // 1 still covers the need, which was checked against INT_MAX above.
    if (ncap > static_cast<size_t>(INT_MAX))
        ncap = static_cast<size_t>(INT_MAX);
    size_t bytes = pdc_mul_size(pdc, ncap, size, caller);
    char *grown;
    // With tmp set, a non-null array must itself be a registered temporary block, as
    // pdc_realloc_tmp looks it up on the list.
    if (!tmp)
        grown = static_cast<char *>(pdc_realloc(pdc, mem, bytes, caller));
    else if (mem == nullptr)
        grown = static_cast<char *>(pdc_malloc_tmp(pdc, bytes, caller, nullptr, nullptr));
    else
        grown = static_cast<char *>(pdc_realloc_tmp(pdc, mem, bytes, caller));
    if (grown == nullptr) // the raise returned: the core is already in error
        return mem;
    // Only the new part is cleared. Growing from 8 to 16 items of 12 bytes keeps bytes 0 to 95 and
    // zeroes 96 to 191. This product cannot overflow, being smaller than the one checked above.
    size_t kept = static_cast<size_t>(*cap) * size;
    memset(grown + kept, 0, bytes - kept);
    *cap = static_cast<int>(ncap);
    return grown;
}

void pdc_free_tmp(pdc_core *pdc, void *mem)
{
    pdc_core_priv *pr = pdc->pr;
    pdc_logg_cond(pdc, 2, trc_memory, "\tTemporary memory %p to be freed\n", mem);
    for (int i = pr->tm_count - 1; i >= 0; --i)
    {
        // pdc_tmlist_release leaves emptied entries with a null address on the list while it runs.
        // Without the null test, a null argument passed by a destructor would match one of them;
        // it raises 1918 instead.
        if (pr->tm_list[i].mem == mem && mem != nullptr)
        {
            // The entry is copied and taken off the list before its destructor runs, so a
            // destructor that calls pdc_free_tmp or registers a block works on a consistent list.
            pdc_tmpmem entry = pr->tm_list[i];
            // The later entries move down by one, which keeps the registration order that
            // pdc_tmlist_release follows. With 5 entries and i at 2, two entries move.
            memmove(&pr->tm_list[i], &pr->tm_list[i + 1],
                    (size_t)(pr->tm_count - i - 1) * sizeof(pdc_tmpmem));
            --pr->tm_count;
            if (entry.destr != nullptr)
                (*entry.destr)(entry.opaque, entry.mem);
            pdc_free(pdc, entry.mem);
            return;
        }
    }
    pdc_error(pdc, 1918, nullptr, nullptr, nullptr, nullptr);
}

// The mark is an index into the list, so it is exact as long as the blocks registered before it
// stay. Freeing one of those moves the later entries down by one.
int pdc_tmlist_mark(pdc_core *pdc)
{
    return pdc->pr->tm_count;
}

void pdc_tmlist_release(pdc_core *pdc, int mark)
{
    pdc_core_priv *pr = pdc->pr;
    if (mark < 0)
        mark = 0;
    // One walk, first registered first, with no block moved. A taken entry is emptied before
    // its destructor runs, so that a destructor freeing another temporary block through
    // pdc_free_tmp finds a consistent list.
    for (int i = mark; i < pr->tm_count; ++i)
    {
        // The loop reads the count afresh each round, so a block that a destructor registers
        // during the walk is released in the same walk.
        pdc_tmpmem entry = pr->tm_list[i];
        pr->tm_list[i].mem = nullptr;
        pr->tm_list[i].destr = nullptr;
        if (entry.destr != nullptr)
            (*entry.destr)(entry.opaque, entry.mem);
        pdc_free(pdc, entry.mem);
    }
    // The count is only ever lowered here: a mark beyond the end of the list changes nothing.
    if (pr->tm_count > mark)
        pr->tm_count = mark;
}

void pdc_tmlist_cleanup(pdc_core *pdc)
{
    pdc_tmlist_release(pdc, 0);
}

// The record itself stays with the caller. Once it is zeroed, a second call finds no block to
// free.
void pdc_free_buffer_rec(pdc_core *pdc, pdc_buffer_rec *rec)
{
    if (rec->data != nullptr)
        pdc_free(pdc, rec->data);
    memset(rec, 0, sizeof *rec);
}

// ---- API entry bookkeeping ---------------------------------------------------------------------

pdc_bool pdc_enter_api(pdc_core *pdc, const char *apiname)
{
    pdc_core_priv *pr = pdc->pr;
    // Counted before the error test, so calls that are turned away count as well.
    ++pdc->apicalls;
    // A core in error refuses the call and keeps its API name, error number and message, so that
    // they can still be read.
    if (pr->in_error)
        return pdc_false;
    pdc_set_apiname(pdc, apiname);
    pr->errnum = 0;
    pr->warnnum = 0;
    // Notes how deep the try levels were when the call began.
    pr->x_sp0 = pr->x_sp;
    return pdc_true;
}

// With objorient set, all up to the first underscore is dropped, then a leading newline.
// "\nLIB_show_text" becomes "show_text" with objorient and "LIB_show_text" without it.
static const char *strip_apiname(const char *apiname, bool objorient)
{
    if (objorient)
    {
        const char *us = strchr(apiname, '_');
        if (us != nullptr)
            apiname = us + 1;
    }
    if (*apiname == '\n')
        ++apiname;
    return apiname;
}

void pdc_set_apiname(pdc_core *pdc, const char *apiname)
{
    pdc_core_priv *pr = pdc->pr;
    // Bit 0 stands for objorient and bit 1 for a binding being set, the two settings that change
    // how the name is made.
    int form = (pdc->objorient ? 1 : 0) | (pdc->binding != nullptr ? 2 : 0);
    // Cleared before the early return below, so that a repeated call to the same function does not
    // keep the prefix of the one before.
    pr->prefix[0] = 0;
    // The addresses are compared, not the texts. This is cheap, and it is why the text behind a
    // given address must not change.
    if (apiname == pr->apiname_from && form == pr->apiname_form)
        return;
    pr->apiname_from = apiname;
    pr->apiname_form = form;
    // made when something reads it: most calls end without a message
    pr->apiname_due = true;
}

const char *pdc_current_apiname(pdc_core *pdc)
{
    pdc_core_priv *pr = pdc->pr;
    // Until pdc_set_apiname marks another name as due, the name made last is returned. It lies in
    // the core's own buffer and is overwritten when the next name is made.
    if (!pr->apiname_due)
        return pr->apiname;
    pr->apiname_due = false;
    // as the settings were when the call entered
    int form = pr->apiname_form;
    const char *name = strip_apiname(pr->apiname_from, (form & 1) != 0);
    // The copy length comes from the stripped name: it is what gets copied.
    size_t len = strlen(name);
    // A longer name is cut, leaving room for the terminating zero.
    if (len > PDC_APINAME_SIZE - 1)
        len = PDC_APINAME_SIZE - 1;
    memcpy(pr->apiname, name, len);
    pr->apiname[len] = 0;
    // the "2" of an explicit-length variant (show2), not the last digit of utf32
    if ((form & 2) && len > 1 && pr->apiname[len - 1] == '2' &&
        !(pr->apiname[len - 2] >= '0' && pr->apiname[len - 2] <= '9'))
        pr->apiname[len - 1] = 0;
    return pr->apiname;
}

// ---- once-only start-up ------------------------------------------------------------------------
// Nothing that can raise or log runs while an entry's mutex is held: a jump out of the locked
// region would leave the mutex held for the whole process. The start-up and shut-down
// procedures report failure by their result; raises and traces come after the unlock.

struct pdc_mt_entry
{
    // Guards the other fields of the entry, which all cores of the process share.
    pthread_mutex_t mutex;
    // Successful start-ups not yet given back. The start-up procedure runs when this is 0, the
    // shut-down procedure when it is 1.
    unsigned int refcount;
    // Stays set once it is set: from then on start-ups and shut-downs of the entry are refused.
    int error;
    // Taken from the first caller; later callers must pass the same one.
    pdc_mt_init_fp initproc;
    pdc_mt_shutdown_fp shutdownproc;
    int fail_status; // test hook: the next start-up fails with this status
};

// Indexed by the lock number, like the names and the error numbers below, so a new entry needs a
// row in all three tables.
static pdc_mt_entry pdc_mt_table[] = {
    {PTHREAD_MUTEX_INITIALIZER, 0, 0, nullptr, nullptr, 0},
};

static const char *const pdc_mt_mutex_names[] = {"ICU"};

// The error a failed start-up procedure raises, per entry (with its status as parameter).
static const int pdc_mt_init_errnum[] = {1968};

// At least eight hexadecimal digits: process 4660 is written as 00001234. The text lies in one of
// the rotating buffers of pdc_errprintf and must be used before those come round again.
const char *pdc_mt_get_pid(pdc_core *pdc)
{
    return pdc_errprintf(pdc, "%08lX", (unsigned long)getpid());
}

const char *pdc_mt_get_tid(pdc_core *pdc)
{
    return pdc_errprintf(pdc, "%08lX", (unsigned long)pthread_self());
}

// Expands to three arguments and takes up two of the four rotating buffers, so a message built
// with it has room for two more formatted values.
#define MT_IDS(pdc, idx) pdc_mt_get_pid(pdc), pdc_mt_get_tid(pdc), pdc_mt_mutex_names[idx]

int pdc_mt_init_once(pdc_core *pdc, int lockidx, pdc_mt_init_fp initproc)
{
    pdc_mt_entry *e = &pdc_mt_table[lockidx];
    const char *name = pdc_mt_mutex_names[lockidx];

    pdc_logg_cond(pdc, 1, trc_mt,
                  "\tProcess %s: Thread %s: Mutex '%s': entered pdc_mt_init_once(), shutdown "
                  "strategy %d\n",
                  MT_IDS(pdc, lockidx), pdc->shutdownstrategy);
    int rc = pthread_mutex_lock(&e->mutex);
    if (rc != 0)
    {
        pdc_error(pdc, 1962, pdc_mt_get_pid(pdc), pdc_mt_get_tid(pdc), name,
                  pdc_errprintf(pdc, "%d", rc));
        return 0;
    }

    // Under the lock: decisions and state changes only.
    bool in_error = e->error != 0;
    bool mismatch = false;
    bool called = false;
    int result = 0;
    int status = 0;
    unsigned int refcount_before = e->refcount;
    if (!in_error)
    {
        if (e->initproc == nullptr)
            e->initproc = initproc;
        else if (e->initproc != initproc)
        {
            // in_error was read before this, so the present call raises 1926 while later ones find
            // the entry in error and return 0.
            e->error = 1;
            mismatch = true;
        }
    }
    if (!in_error && !mismatch)
    {
        // Holds for a library that is already running: the call only adds its reference.
        result = 1;
        if (e->refcount == 0)
        {
            called = true;
            if (e->fail_status != 0)
            {
                // The hook is used up here, so the attempt after this one runs the real procedure.
                status = e->fail_status;
                e->fail_status = 0;
                result = 0;
            }
            else
                result = (*initproc)(&status);
        }
        // The reference is counted only for a start-up that succeeded.
        if (result)
        {
            // With strategy 1 the count is held at 1 and pdc_mt_shutdown_once returns early, so
            // the library stays up for the life of the process. Otherwise three cores count up to
            // 3 and the third shut-down does the work.
            if (pdc->shutdownstrategy == 1)
                e->refcount = 1;
            else
                ++e->refcount;
        }
    }
    unsigned int refcount = e->refcount;
    rc = pthread_mutex_unlock(&e->mutex);

    // Only logged, not raised: the caller sees nothing but the 0. In pdc_init_icu the core then
    // stays marked as not started.
    if (in_error)
    {
        pdc_logg(pdc,
                 "\tProcess %s: Thread %s: Mutex '%s': pdc_mt_init_once(): Mutex is in error "
                 "state, not calling init function\n",
                 MT_IDS(pdc, lockidx));
        return 0;
    }
    if (mismatch)
    {
        pdc_error(pdc, 1926, "pc_mt", pdc_errprintf(pdc, "%d", __LINE__), nullptr, nullptr);
        return 0;
    }
    pdc_logg_cond(pdc, 1, trc_mt,
                  "\tProcess %s: Thread %s: Mutex '%s': pdc_mt_init_once(): reference count %u\n",
                  MT_IDS(pdc, lockidx), refcount_before);
    if (called)
        pdc_logg_cond(pdc, 1, trc_mt,
                      "\tProcess %s: Thread %s: Mutex '%s': pdc_mt_init_once(): calling init "
                      "function\n",
                      MT_IDS(pdc, lockidx));
    if (!result)
    {
        pdc_error(pdc, pdc_mt_init_errnum[lockidx], pdc_errprintf(pdc, "%d", status), nullptr,
                  nullptr, nullptr);
        return 0;
    }
    if (rc != 0)
    {
        pdc_error(pdc, 1963, pdc_mt_get_pid(pdc), pdc_mt_get_tid(pdc), name,
                  pdc_errprintf(pdc, "%d", rc));
        return 0;
    }
    pdc_logg_cond(pdc, 1, trc_mt,
                  "\tProcess %s: Thread %s: Mutex '%s': pdc_mt_init_once(): reference count %u, "
                  "result %d\n",
                  MT_IDS(pdc, lockidx), refcount, result);
    return result;
}

int pdc_mt_shutdown_once(pdc_core *pdc, int lockidx, pdc_mt_shutdown_fp shutdownproc)
{
    pdc_mt_entry *e = &pdc_mt_table[lockidx];

    pdc_logg_cond(pdc, 1, trc_mt,
                  "\tProcess %s: Thread %s: Mutex '%s': entered pdc_mt_shutdown_once(), shutdown "
                  "strategy %d\n",
                  MT_IDS(pdc, lockidx), pdc->shutdownstrategy);
    if (pdc->shutdownstrategy == 1)
        return 1;
    int rc = pthread_mutex_lock(&e->mutex);
    if (rc != 0)
    {
        e->error = 1;
        pdc_logg(pdc,
                 "\tProcess %s: Thread %s: Mutex '%s': pdc_mt_shutdown_once(): Error while "
                 "acquiring mutex: pthread error number %d\n",
                 MT_IDS(pdc, lockidx), rc);
        return 0;
    }

    // Under the lock: decisions and state changes only; the text to write is chosen here.
    const char *failure = nullptr;
    bool called = false;
    int result = 0;
    // The checks run from the general to the particular, and the first that applies picks the
    // text. A shut-down at a count of zero must be caught here, as the unsigned count would
    // otherwise wrap round.
    if (e->error)
        failure = "Mutex is in error state, not calling shutdown function";
    else if (e->shutdownproc != nullptr && e->shutdownproc != shutdownproc)
        failure = "Internal Error: Multiple shutdown functions passed for same mutex";
    else if (e->refcount == 0)
        failure = "Internal Error: Shutdown function called while reference count is zero";
    else
    {
        e->shutdownproc = shutdownproc;
        result = 1;
        // Only the last holder runs the procedure: a count of 3 goes to 2, then to 1, and the
        // third call shuts the library down.
        if (e->refcount == 1)
        {
            called = true;
            result = (*shutdownproc)();
        }
        // A failed shut-down keeps its reference, so the library still counts as started. Once the
        // count reaches 0, the next pdc_mt_init_once runs the start-up procedure again.
        if (result)
            --e->refcount;
    }
    // A mismatched or surplus shut-down means the count can no longer be relied on, so the entry
    // is closed to later calls.
    if (failure != nullptr)
        e->error = 1;
    unsigned int refcount = e->refcount;
    rc = pthread_mutex_unlock(&e->mutex);
    if (rc != 0)
        e->error = 1;

    if (called)
        pdc_logg_cond(pdc, 1, trc_mt,
                      "\tProcess %s: Thread %s: Mutex '%s': pdc_mt_shutdown_once(): calling "
                      "shutdown function\n",
                      MT_IDS(pdc, lockidx));
    if (failure != nullptr)
        pdc_logg(pdc, "\tProcess %s: Thread %s: Mutex '%s': pdc_mt_shutdown_once(): %s\n",
                 MT_IDS(pdc, lockidx), failure);
    if (rc != 0)
    {
        result = 0;
        pdc_logg(pdc,
                 "\tProcess %s: Thread %s: Mutex '%s': pdc_mt_shutdown_once(): Error while "
                 "releasing mutex: pthread error number %d\n",
                 MT_IDS(pdc, lockidx), rc);
    }
    pdc_logg_cond(pdc, 1, trc_mt,
                  "\tProcess %s: Thread %s: Mutex '%s': pdc_mt_shutdown_once(): reference count "
                  "%u, result %d\n",
                  MT_IDS(pdc, lockidx), refcount, result);
    return result;
}

// Runs under the start-up lock: reports ICU's status instead of raising.
static int icu_startup(int *status)
{
    // ICU functions return at once when the code they are given already holds a failure, so it has
    // to start as U_ZERO_ERROR.
    UErrorCode code = U_ZERO_ERROR;
    u_init(&code);
    *status = (int)code;
    // U_FAILURE is true only for codes above zero. ICU's warnings are negative and count as a
    // successful start.
    return U_FAILURE(code) ? 0 : 1;
}

void pdc_init_icu(pdc_core *pdc)
{
    // The flag limits each core to one reference however often this is called, which matches the
    // single release in pdc_delete_core.
    if (pdc->pr->icu_started)
        return;
    // Marked only once the start-up succeeded: a failed one holds no reference to give back,
    // and the next call tries again.
    if (pdc_mt_init_once(pdc, PDC_MT_ICU, icu_startup))
        pdc->pr->icu_started = 1;
}

// The failure waits until a start-up procedure is due, that is, until a call finds the count at 0.
// A status of 0 cancels one that is still waiting.
void pdc_mt_fail_next_startup(int lockidx, int status)
{
    pdc_mt_entry *e = &pdc_mt_table[lockidx];
    pthread_mutex_lock(&e->mutex);
    e->fail_status = status;
    pthread_mutex_unlock(&e->mutex);
}

// Reports whether the Unicode library's once-only entry holds references (for tests).
unsigned int pdc_mt_refcount(int lockidx)
{
    pdc_mt_entry *e = &pdc_mt_table[lockidx];
    pthread_mutex_lock(&e->mutex);
    // A snapshot: other threads may change the count as soon as the lock is released.
    unsigned int n = e->refcount;
    pthread_mutex_unlock(&e->mutex);
    return n;
}
