// Chunked vectors of fixed-size records, handle vectors with reusable ids, and bit vectors.
//
// Records live in chunks reached through a chunk table, so a record never moves while its
// vector grows. The kind of record is described by an element descriptor (pdc_ced); the
// vector calls its init and release operations as records come and go. Records must be
// trivially destructible: an error may unwind over them with longjmp.
#ifndef VELLOX_PDC_VECTOR_H
#define VELLOX_PDC_VECTOR_H

#include <stddef.h>

#include <type_traits>

struct pdc_core;

// ---- element descriptors -----------------------------------------------------------------

// Called once on the uninitialised bytes of every record that comes into existence.
typedef void (*pdc_ced_init_fp)(void *item);
// Called once on every record that goes out of existence; context first.
typedef void (*pdc_ced_release_fp)(void *context, void *item);
// Negative, zero or positive as a orders before, equal to or after b. Searches pass the
// key as a (it need not be a record) and a record as b.
typedef int (*pdc_ced_compare_fp)(const void *a, const void *b);

// One static instance per record kind, named with the ending _ced. Null operations are
// skipped; without compare the default sort does nothing and the default searches fail.
struct pdc_ced
{
    int size; // bytes per record
    pdc_ced_init_fp init;
    pdc_ced_release_fp release;
    pdc_ced_compare_fp compare;
};

// ---- chunked vectors ---------------------------------------------------------------------

struct pdc_vtr_parms
{
    int init_size;  // records created at once by pdc_vtr_new
    int chunk_size; // records per chunk
    int ctab_incr;  // chunk-table slots added when a push needs a new slot
};

inline constexpr pdc_vtr_parms vtr_dflt_parms = {0, 100, 10};

struct pdc_vtr;

// Copies the defaults into *vp. Does not raise.
void pdc_vtr_dflt_parms(pdc_vtr_parms *vp);

// A new vector owned by the caller (delete with pdc_vtr_delete). `context` is passed to
// release; null means the core. `parms` null means the defaults. A non-zero init_size
// creates and initialises that many records. Raises 1000 (the half-built vector is
// deleted first) and 1926 for a record size or chunk parameters that are not positive.
pdc_vtr *pdc_vtr_new(pdc_core *pdc, const pdc_ced *ced, void *context, const pdc_vtr_parms *parms);

// Releases every record (in index order) and frees the vector; null does nothing.
void pdc_vtr_delete(pdc_vtr *v);

// Number of records. Does not raise.
int pdc_vtr_size(const pdc_vtr *v);

// Grows (initialising the new records) or shrinks (releasing the cut records from the
// last one down) to exactly `newsize` records. Raises 1926 for a negative size, 1000.
void pdc_vtr_resize(pdc_vtr *v, int newsize);

// Enlarges the chunk table to exactly `n` slots (a smaller n does nothing). Raises 1000.
void pdc_vtr_grow_ctab(pdc_vtr *v, int n);

// Address of record `idx`, valid until the record is removed, sorted over or the vector
// is shrunk below it or deleted. Raises 1922 for an index outside 0 .. size - 1.
void *pdc__vtr_at(const pdc_vtr *v, int idx);

// The last record, null when empty. Does not raise.
void *pdc__vtr_top(const pdc_vtr *v);

// Appends one record (initialised) and returns its address. Raises 1000.
void *pdc__vtr_push(pdc_vtr *v);

// Removes and releases the last record. Raises 1928 on an empty vector.
void pdc_vtr_pop(pdc_vtr *v);

// Removes `count` records from `idx` on, moving later records down; removed records are
// not released. Raises 1922 for a bad index, 1926 for a negative count.
void pdc_vtr_remove(pdc_vtr *v, int idx, int count);

// A flat copy of all records owned by the caller (pdc_free). Raises 1910 on an empty
// vector, 1000.
void *pdc__vtr_to_array(const pdc_vtr *v);

// Sorts the records in place (not stable). Raises only what compare raises.
void pdc_vtr_sort(pdc_vtr *v, pdc_ced_compare_fp compare);
void pdc_vtr_sort_dflt(pdc_vtr *v);

// Binary search in a vector sorted by `compare`: the index of a record equal to the key,
// or -1. Any one of several equal records may be found. Does not raise.
int pdc_vtr_bsearch(const pdc_vtr *v, const void *key, pdc_ced_compare_fp compare);
int pdc_vtr_bsearch_dflt(const pdc_vtr *v, const void *key);

// Linear searches: the lowest (find) or highest (rfind) index of a record equal to the
// key, or -1. Do not raise.
int pdc_vtr_find(const pdc_vtr *v, const void *key, pdc_ced_compare_fp compare);
int pdc_vtr_find_dflt(const pdc_vtr *v, const void *key);
int pdc_vtr_rfind(const pdc_vtr *v, const void *key, pdc_ced_compare_fp compare);

// Typed accessors.
template <typename T> T *pdc_vtr_at(const pdc_vtr *v, int idx)
{
    static_assert(std::is_trivially_destructible_v<T>, "vector records must not need a destructor");
    return static_cast<T *>(pdc__vtr_at(v, idx));
}
template <typename T> T *pdc_vtr_top(const pdc_vtr *v)
{
    static_assert(std::is_trivially_destructible_v<T>, "vector records must not need a destructor");
    return static_cast<T *>(pdc__vtr_top(v));
}
template <typename T> T *pdc_vtr_push(pdc_vtr *v)
{
    static_assert(std::is_trivially_destructible_v<T>, "vector records must not need a destructor");
    return static_cast<T *>(pdc__vtr_push(v));
}

// ---- bit vectors -------------------------------------------------------------------------

struct pdc_bvtr_parms
{
    int init_n_bits; // size in bits given at creation
    int init_value;  // non-zero: new bits start set
    int chunk_size;  // bits per chunk, rounded up to whole 32-bit words
    int ctab_incr;   // accepted, unused: the chunk table is sized exactly
};

inline constexpr pdc_bvtr_parms bvtr_dflt_parms = {0, 0, 8000, 10};

struct pdc_bvtr;

typedef void (*pdc_bvtr_visit_fp)(void *context, int idx);

// Copies the defaults into *vp. Does not raise.
void pdc_bvtr_dflt_parms(pdc_bvtr_parms *vp);

// A new bit vector owned by the caller. Raises 1000 (deleting the half-built bit vector
// first) and 1926 for a chunk size that is not positive or a negative initial size.
pdc_bvtr *pdc_bvtr_new(pdc_core *pdc, const pdc_bvtr_parms *parms);

// Frees everything; null does nothing.
void pdc_bvtr_delete(pdc_bvtr *v);

// Sets the size in bits. Bits that come into the vector hold the initial value, also where
// earlier bits were cut off by a shrink. Raises 1926 for a negative size, 1000.
void pdc_bvtr_resize(pdc_bvtr *v, int nbits);

// Size in bits. Does not raise.
int pdc_bvtr_size(const pdc_bvtr *v);

// Bit access. Indices up to the end of the allocated words are valid even beyond the size;
// others raise 1922.
int pdc_bvtr_getbit(const pdc_bvtr *v, int n);
void pdc_bvtr_setbit(pdc_bvtr *v, int n);
void pdc_bvtr_clrbit(pdc_bvtr *v, int n);

// Calls visit(context, index) for every set bit below the size, in ascending order.
void pdc_bvtr_foreach_setbit(const pdc_bvtr *v, pdc_bvtr_visit_fp visit, void *context);

// ---- handle vectors ----------------------------------------------------------------------

struct pdc_hvtr_parms
{
    int chunk_size; // records per chunk
    int ctab_incr;  // chunk-table entries added per growth
};

inline constexpr pdc_hvtr_parms hvtr_dflt_parms = {100, 10};

struct pdc_hvtr;

// A new handle vector owned by the caller. Records smaller than the free-list node are
// stored at the node's size: their contents do not survive a release. Raises 1000
// (deleting the half-built handle vector first) and 1926 for parameters not positive.
pdc_hvtr *pdc_hvtr_new(pdc_core *pdc, const pdc_ced *ced, void *context,
                       const pdc_hvtr_parms *parms);

// Releases every record in use (ascending ids) and frees everything; null does nothing.
void pdc_hvtr_delete(pdc_hvtr *v);

// Makes a record available, initialises it and returns its id: the id released last, else
// the lowest fresh id. Raises 1000.
int pdc_hvtr_reclaim_item(pdc_hvtr *v);

// Releases the record and frees its id. Raises 1922 for an id that is not in use.
void pdc_hvtr_release_item(pdc_hvtr *v, int id);

// Whether the id is in use. Does not raise.
int pdc_hvtr_check_item(const pdc_hvtr *v, int id);

// Address of a record in use; it never moves. Raises 1922 for an id not in use.
void *pdc__hvtr_at(const pdc_hvtr *v, int id);

// Highest id in use + 1, 0 when none: the bound for visiting with pdc_hvtr_check_item.
int pdc_hvtr_end(const pdc_hvtr *v);

template <typename T> T *pdc_hvtr_at(const pdc_hvtr *v, int id)
{
    static_assert(std::is_trivially_destructible_v<T>, "vector records must not need a destructor");
    return static_cast<T *>(pdc__hvtr_at(v, id));
}

#endif
