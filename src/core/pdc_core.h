// The core runtime: one core context per library object, through which all memory is
// allocated, all numbered errors are raised and unwound, and all logging is written.
// This is the header other subsystems include; it pulls in the rest of the core.
#ifndef VELLOX_PDC_CORE_H
#define VELLOX_PDC_CORE_H

#include <setjmp.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <type_traits>

typedef int pdc_bool;
#define pdc_false 0
#define pdc_true 1
#define pdc_undef -1

typedef unsigned char pdc_byte;
typedef uint16_t pdc_ushort;
typedef int16_t pdc_short;
typedef uint16_t pdc_utf16;
typedef uint32_t pdc_utf32;
typedef unsigned char pdc_utf8;
typedef uint32_t pdc_uint32;
typedef int32_t pdc_sint32;
typedef unsigned int pdc_uint;
typedef int64_t pdc_off_t;
typedef double pdc_scalar;

#define PDC_PRODUCT_NAME "Vellox"

struct pdc_core_priv;
struct pdc_reslist;
struct pdc_virtfile;
struct pdc_lorv;
struct pdc_loggdef;
struct pdc_encodingstack;
struct pdc_priv_glyphtab;
struct pdc_mempool;
struct pdc_bsrb;
struct pdc_option_result; // the option floor's parse result, named by later headers

// Client procedures; the opaque pointer given at creation comes first.
typedef void *(*pdc_alloc_fp)(void *opaque, size_t size, const char *caller);
typedef void *(*pdc_realloc_fp)(void *opaque, void *mem, size_t size, const char *caller);
typedef void (*pdc_free_fp)(void *opaque, void *mem);
typedef void (*pdc_errorhandler)(void *opaque, int errortype, const char *msg);

// Destructor of a temporary block: (destructor argument, block).
typedef void (*pdc_destructor)(void *opaque, void *mem);

// Handle validator installed by the API layer: nonzero when the handle is invalid.
typedef int (*pdc_validator_fp)(void *arg, int value, int htype);

// The error type the core hands to every error-handler call.
#define PDC_ERRTYPE_EXCEPTION 12

// The option parser's index of an option table it met (the rows in order of the first letter
// of their names, so that a name is compared with the rows of its letter only), kept in the
// core, which stays the size it is: a table of more rows is searched row by row.
#define PDC_OPTINDEX_TABLES 8
#define PDC_OPTINDEX_ROWS 384
#define PDC_OPTINDEX_LETTERS 27 // a to z, then every other first byte
struct pdc_optindex
{
    const void *table; // the table's first row, null for a free slot
    const char *first; // the name of its first row, as the index was made
    int nrows;         // rows before the terminator
    int presence;      // a row has a presence rule
    unsigned short start[PDC_OPTINDEX_LETTERS + 1]; // rows of letter l: order[start[l]..]
    unsigned short order[PDC_OPTINDEX_ROWS];
};

// Public part of the core; pdc_core_priv holds the error and memory machinery.
struct pdc_core
{
    pdc_core_priv *pr;
    pdc_reslist *reslist;             // resource categories and search path
    pdc_virtfile *filesystem;         // virtual files
    pdc_loggdef *logg;                // created on first use
    pdc_bool loggenv;                 // logging environment consulted
    pdc_encodingstack *encstack;      // loaded 8-bit encodings
    pdc_priv_glyphtab *pglyphtab;     // private glyph names
    pdc_bool unpooled;                // string records from the allocator ("disablepool")
    pdc_mempool *bstr_pool;           // byte-string records
    pdc_mempool *ustr_pool;           // Unicode-string records
    pdc_uint32 last_rand;             // pseudo-random state, 1 = not seeded
    const char *prodname;
    const char *shortversion;
    const char *version;
    char *binding;                    // first value of the "binding" parameter
    pdc_bool unicaplang;
    pdc_bool utf8;                    // API string format is "utf8"
    pdc_bool objorient;
    pdc_bool hastobepos;              // handles in option lists count from 1
    pdc_bool ptfrun;                  // test-run mode
    pdc_bool smokerun;
    pdc_bool roundfloat;
    pdc_bool charref;
    pdc_bool escapesequence;
    pdc_bool honorlang;
    int filenamehandling;             // code of the file-name handling
    int apitextformat;
    int lastoutformat;                // text format of the last API Unicode conversion
    int compatibility;                // PDF version code of the document being written
    int floatdigits;                  // default decimal places of PDF numbers
    int relevantdigits;               // digits kept in PDF numbers
    int shutdownstrategy;
    pdc_validator_fp validator;
    void *validator_arg;
    pdc_bsrb *bstr_ring;              // ring of ten strings for returned texts
    uint64_t mmiolimit;               // largest disk file that is memory-mapped, in bytes
    int clampreals;                   // > 0: PDF numbers beyond the range are written as its
                                      // limit without a warning (content drawn from SVG,
                                      // whose sums and products may leave the range)
    uint64_t apicalls;                // API calls entered: what a call keeps for the next
                                      // one answers it while nothing came between
    pdc_optindex optindex[PDC_OPTINDEX_TABLES]; // the option parser's index of its tables
    unsigned optindexnext;            // the slot the next table takes
};

// One record of an error table.
struct pdc_error_info
{
    int nparms;
    int errnum;
    const char *errmsg;
    const char *ce_msg; // alternative template, used instead of errmsg when not null
};

// ---- creation and deletion -------------------------------------------------------------

// A new core, or null when memory for it cannot be had (the error handler is not called).
// The three texts are stored by reference and must outlive the core.
pdc_core *pdc_new_core(pdc_errorhandler errorhandler, pdc_alloc_fp allocproc,
                       pdc_realloc_fp reallocproc, pdc_free_fp freeproc, void *opaque,
                       const char *prodname, const char *shortversion, const char *version);

// Releases everything the core owns and the core itself; null does nothing.
void pdc_delete_core(pdc_core *pdc);

// Stores of later floors that live as long as the core: each floor fills its slot when it
// creates the store, and the core deletion runs the filled slots in slot order, before the
// core's own memory goes. A function must accept a core without its store. Does not raise.
#define PDC_CLEANUP_SLOTS 4
typedef void (*pdc_cleanup_fp)(pdc_core *pdc);
void pdc_set_cleanup(pdc_core *pdc, int slot, pdc_cleanup_fp cleanup);

// Codes of the file-name handling besides encoding codes.
#define PDC_FNH_UNSET (-9)
#define PDC_FNH_LEGACY (-11)
#define PDC_FNH_HONORLANG (-10)
#define PDC_FNH_UNICODE (-3)

// The default handling: legacy for the product "Vellox", else honorlang. Does not raise.
int pdc_default_filenamehandling(pdc_core *pdc);
// Sets the default handling. Does not raise.
void pdc_init_filenamehandling(pdc_core *pdc);

// The error handler used when the client gives none: prints and exits with status 99.
void pdc_default_errorhandler(void *opaque, int errortype, const char *msg);

// ---- memory ------------------------------------------------------------------------------
// Every allocation names its caller. 0 bytes raise 1910; a failed allocation raises 1000.

void *pdc_malloc(pdc_core *pdc, size_t size, const char *caller);
void *pdc_calloc(pdc_core *pdc, size_t size, const char *caller);
void *pdc_realloc(pdc_core *pdc, void *mem, size_t size, const char *caller);
void pdc_free(pdc_core *pdc, void *mem);

// count * size, raising 1000 (naming the caller) when the product overflows size_t.
size_t pdc_mul_size(pdc_core *pdc, size_t count, size_t size, const char *caller);
// a + b, raising 1000 when the sum overflows size_t.
size_t pdc_add_size(pdc_core *pdc, size_t a, size_t b, const char *caller);

// Memory for zlib through the client's procedures. The callbacks run inside zlib's frames, so
// they never raise or log: a failure answers null (zlib then reports Z_MEM_ERROR) and the
// size asked for stays in the record for the error raised once zlib has returned. The
// record is zlib's opaque pointer: set `pdc`, clear `failed`.
struct pdc_zlib_mem
{
    pdc_core *pdc;
    size_t failed; // bytes of the last request that failed, 0 for none
};
void *pdc_zlib_alloc(void *zmem, unsigned int items, unsigned int size);
void pdc_zlib_free(void *zmem, void *block);
// Raises 1000 naming `caller` when a request of the record failed; else does nothing.
void pdc_zlib_check_memory(pdc_core *pdc, const pdc_zlib_mem *zmem, const char *caller);

// Temporary memory: freed (destructor first) when the API call ends.
void *pdc_malloc_tmp(pdc_core *pdc, size_t size, const char *caller, void *opaque,
                     pdc_destructor destr);
void *pdc_calloc_tmp(pdc_core *pdc, size_t size, const char *caller, void *opaque,
                     pdc_destructor destr);
void pdc_insert_mem_tmp(pdc_core *pdc, void *mem, void *opaque, pdc_destructor destr);
void *pdc_realloc_tmp(pdc_core *pdc, void *mem, size_t size, const char *caller);
void pdc_free_tmp(pdc_core *pdc, void *mem);
void pdc_tmlist_cleanup(pdc_core *pdc);
// The count of temporary blocks now, and the release of every block registered after such a
// mark (destructors first): a loop over many items returns what each item needed. Do not
// raise.
int pdc_tmlist_mark(pdc_core *pdc);
void pdc_tmlist_release(pdc_core *pdc, int mark);

// Room for `need` items of `size` bytes in a growing array of `*cap` items. While need <= *cap
// nothing happens; else the capacity doubles, starting at 8, until it holds `need`, the old
// items are kept and the new ones zeroed. With `tmp` the array is temporary memory of the
// call (a null array gets a new block). Raises 1000 when the size overflows an int count or
// size_t, or memory runs out; the array and *cap are unchanged then.
void *pdc_grow_array(pdc_core *pdc, void *mem, int *cap, size_t need, size_t size, bool tmp,
                     const char *caller);

template <typename T>
inline void pdc_grow(pdc_core *pdc, T **arr, int *cap, size_t need, const char *caller,
                     bool tmp = false)
{
    if (need > static_cast<size_t>(*cap))
        *arr = static_cast<T *>(pdc_grow_array(pdc, *arr, cap, need, sizeof(T), tmp, caller));
}

// A record whose second field is a heap block: frees the block and zeroes the record.
struct pdc_buffer_rec
{
    void *field1;
    void *data;
    void *field3;
    void *field4;
};
void pdc_free_buffer_rec(pdc_core *pdc, pdc_buffer_rec *rec);

// ---- API entry bookkeeping ------------------------------------------------------------------

// `apiname` is a text that stays as it is while the core lives (a literal or a name table's
// entry): the stored name is made again only from another text.
pdc_bool pdc_enter_api(pdc_core *pdc, const char *apiname);
void pdc_set_apiname(pdc_core *pdc, const char *apiname);

// ---- once-only start-up of the Unicode library --------------------------------------------

// Start-up and shut-down procedures run with the process-wide lock held, so they never
// raise, log or use a core: a start-up returns 1, or 0 with a status for the error that is
// raised once the lock is released; a shut-down returns 1 when done.
typedef int (*pdc_mt_init_fp)(int *status);
typedef int (*pdc_mt_shutdown_fp)();
#define PDC_MT_ICU 0

// Starts the Unicode library for this core once. Raises 1968 when the start-up fails (the
// core then holds no reference, and a later call tries again), 1962, 1963 or 1926.
void pdc_init_icu(pdc_core *pdc);
// Result of the start-up procedure, 1 when already started, 0 when the entry is in error.
// Raises what pdc_init_icu raises.
int pdc_mt_init_once(pdc_core *pdc, int lockidx, pdc_mt_init_fp initproc);
// 1 when done or not needed, 0 on failure (logged). Does not raise.
int pdc_mt_shutdown_once(pdc_core *pdc, int lockidx, pdc_mt_shutdown_fp shutdownproc);
const char *pdc_mt_get_pid(pdc_core *pdc);
const char *pdc_mt_get_tid(pdc_core *pdc);
// References held on a once-only entry (for diagnostics and tests).
unsigned int pdc_mt_refcount(int lockidx);
// Test hook: the next start-up procedure of the entry that would run fails with `status`.
void pdc_mt_fail_next_startup(int lockidx, int status);

// ---- numbered errors -----------------------------------------------------------------------

#define PDC_ERRTAB_CORE 0
#define PDC_ERRTAB_GENERATOR 1
#define PDC_ERRTAB_IMPORT 2
#define PDC_ERRTAB_PARSER 4
#define PDC_ERRTAB_FONT 5
#define PDC_ERRTAB_SVG 8
#define PDC_ERRTAB_COUNT 9

void pdc_register_errtab(pdc_core *pdc, int tabno, const pdc_error_info *ei, int n);

// One block of a registered table: the records of one thousand numbers. Its size is what
// a registration that could not store its table reports as missing.
struct pdc_errblock
{
    int first;                // first number of the thousand
    int count;                // records of the table in that thousand
    const pdc_error_info *ei; // first of those records
};

// Whether table `tabno` is registered: a registration that could not store it leaves it
// missing. Does not raise.
pdc_bool pdc_errtab_registered(pdc_core *pdc, int tabno);
// Drops table `tabno` when another table than `ei` is registered there (a stand-in that
// gives way to the full table). Does not raise.
void pdc_drop_other_errtab(pdc_core *pdc, int tabno, const pdc_error_info *ei);

// Raises error `errnum` (-1: the stored error again). Returns only when the core is
// already in the error state: callers put a failure return after it.
void pdc_error(pdc_core *pdc, int errnum, const char *parm1, const char *parm2,
               const char *parm3, const char *parm4);
void pdc_rethrow(pdc_core *pdc);
void pdc_check_rethrow(pdc_core *pdc);
void pdc_set_errmsg(pdc_core *pdc, int errnum, const char *parm1, const char *parm2,
                    const char *parm3, const char *parm4);
void pdc_set_errstate(pdc_core *pdc, const char *apiname, int errnum, const char *msg);
void pdc_append_errmsg(pdc_core *pdc, int errnum);
void pdc_push_errmsg(pdc_core *pdc, int errnum, const char *parm1, const char *parm2,
                     const char *parm3, const char *parm4);
void pdc_push2_errmsg(pdc_core *pdc, int errnum, const char *parm1, const char *parm2,
                      const char *parm3, const char *parm4);
void pdc_pop_errmsg(pdc_core *pdc);
void pdc_set_errmsg_prefix(pdc_core *pdc, const char *name);
void pdc_reset_errmsg_prefix(pdc_core *pdc);

// Formats one message parameter into the next of four rotating buffers (2047 characters).
const char *pdc_errprintf(pdc_core *pdc, const char *fmt, ...)
    __attribute__((format(printf, 2, 3)));

void pdc_warning(pdc_core *pdc, int errnum, const char *parm1, const char *parm2,
                 const char *parm3, const char *parm4);
void pdc_logg_warning(pdc_core *pdc, int errnum, const char *parm1, const char *parm2,
                      const char *parm3, const char *parm4);

int pdc_get_errnum(pdc_core *pdc);
const char *pdc_get_errmsg(pdc_core *pdc);
const char *pdc_get_apiname(pdc_core *pdc);
void pdc_reset_errnum(pdc_core *pdc);
// After a call that succeeded: an error recorded on the way (a failed search, a first
// attempt) is dropped; the last one the call issued as a warning is what stays readable.
void pdc_clear_passed_error(pdc_core *pdc);
pdc_bool pdc_in_error(pdc_core *pdc);

// ---- try levels ------------------------------------------------------------------------------
// if (setjmp(pdc_jbuf(pdc, 0)) == 0) { ...protected... }
// if (pdc_catch_intern(pdc)) { ...clean up...; pdc_rethrow(pdc); }

typedef std::decay_t<jmp_buf> pdc_setjmp_buf;

// Levels that can be open at once; they are allocated with the core. The client may open
// PDC_CLIENT_TRY_LEVELS of them; the rest stay for the library's own levels, so that however
// deep the client nests, a call never runs out of levels halfway through its work.
#define PDC_CLIENT_TRY_LEVELS 64
#define PDC_TRY_LEVELS (2 * PDC_CLIENT_TRY_LEVELS)

// Opens a try level (a client level when `external` is set) and returns its buffer for
// setjmp. Never allocates, and its trace never raises, so that a resource taken just before
// is protected once the level exists. One client level more than PDC_CLIENT_TRY_LEVELS
// raises 1903 to the innermost open level; more than PDC_TRY_LEVELS levels in all is a fault
// of the library: 1926. Nothing grows.
pdc_setjmp_buf pdc_jbuf(pdc_core *pdc, pdc_bool external);
// Raises 1926 now if the next library level could not be opened: called before allocating what
// that level's catch would release, so that running out of levels leaks nothing.
void pdc_try_room(pdc_core *pdc);
void pdc_exit_try(pdc_core *pdc);
pdc_bool pdc_catch_intern(pdc_core *pdc);
pdc_bool pdc_catch_extern(pdc_core *pdc);

// Internal assertion: raises 1926 with the source file and line.
#define PDC_ASSERT(pdc, expr)                                                                    \
    do                                                                                           \
    {                                                                                            \
        if (!(expr))                                                                             \
            pdc_error((pdc), 1926, __FILE__, pdc_errprintf((pdc), "%d", __LINE__), NULL, NULL); \
    } while (0)

#include "core/pdc_print.h"
#include "core/pdc_logg.h"
#include "core/pdc_vector.h"
#include "core/pdc_avl.h"
#include "core/pdc_sort.h"
#include "core/pdc_geom.h"
#include "core/pdc_pool.h"
#include "core/pdc_string.h"
#include "core/pdc_util.h"

#endif
