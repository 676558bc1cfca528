// Growable byte strings and UTF-16 strings, and rings of strings used in turn.
#ifndef VELLOX_PDC_STRING_H
#define VELLOX_PDC_STRING_H

#include <stddef.h>
#include <stdint.h>

struct pdc_core;

#define PDC_STR_INLINE 16 // units kept inside the record

// A string of bytes; may hold zero bytes. Keeps room for one byte after its contents.
struct pdc_bstr
{
    pdc_core *pdc;
    unsigned char traced;   // appends and sets are logged
    unsigned char unpooled; // record came from the allocator, not the pool
    unsigned char buf0[PDC_STR_INLINE];
    unsigned char *buf; // heap buffer, null while buf0 is used
    size_t len;
    size_t cap; // bytes of the buffer in use
    float incr; // growth factor; 0 = default
};

// A string of UTF-16 units in host order; keeps no terminator.
struct pdc_ustr
{
    pdc_core *pdc;
    unsigned char traced;
    unsigned char unpooled;
    uint16_t buf0[PDC_STR_INLINE];
    uint16_t *buf;
    size_t len; // units
    size_t cap; // units
    float incr;
};

// Rings of strings used in turn.
struct pdc_bsrb
{
    pdc_core *pdc;
    int n;
    int idx;
    pdc_bstr *strs; // null until first use
};

struct pdc_usrb
{
    pdc_core *pdc;
    int n;
    int idx;
    pdc_ustr *strs;
};

// ---- the core's record pools -------------------------------------------------------------------

// Creates the two record pools of the core. Raises 1000.
void pdc_init_strings(pdc_core *pdc);
// Deletes them; does not raise.
void pdc_cleanup_strings(pdc_core *pdc);

// ---- capacity rule ------------------------------------------------------------------------------

// The capacity for `need` units: doubling below 32768 units, `need` times the factor
// (1.2 for 0) above, never below `need`. Raises 1000 (naming `caller`) when it cannot be
// represented.
size_t pdc_str_newcap(pdc_core *pdc, size_t cap, float factor, size_t need, const char *caller);

// ---- byte strings
// --------------------------------------------------------------------------------- Functions that
// grow a string raise 1000 on failure; the string is then unchanged.

void pdc_bs_boot(pdc_core *pdc, pdc_bstr *bs);
void pdc_bs_shutdown(pdc_bstr *bs);
// A new empty string owned by the caller (free with pdc_bs_delete). Raises 1000.
pdc_bstr *pdc_bs_new(pdc_core *pdc);
pdc_bstr *pdc_bs_dup(const pdc_bstr *src);
void pdc_bs_delete(pdc_bstr *bs);

void pdc_bs_copy(pdc_bstr *dst, const pdc_bstr *src);
void pdc_bs_concat(pdc_bstr *dst, const pdc_bstr *src);
void pdc_bs_write(pdc_bstr *dst, const void *src, size_t len);
void pdc_bs_puts(pdc_bstr *dst, const char *src);
void pdc_bs_putc(pdc_bstr *dst, int c);
// Raises 1924 when pos + len exceeds the length of src.
void pdc_bs_substr(pdc_bstr *dst, const pdc_bstr *src, size_t pos, size_t len);
// Raises 1922 for an index outside the contents.
void pdc_bs_set(pdc_bstr *bs, int idx, int c);
void pdc_bs_truncate(pdc_bstr *bs, size_t len);
void pdc_bs_tolower(pdc_bstr *bs);
void pdc_bs_rewrite(pdc_bstr *bs);
void pdc_bs_rewrite2(pdc_bstr *bs, size_t size, float factor);
// Releases unused room of the heap buffer; returns the bytes released. Raises 1000.
size_t pdc_bs_shrink(pdc_bstr *bs);

size_t pdc_bs_length(const pdc_bstr *bs);
// The contents terminated by a zero byte, valid until the next change of the string.
const char *pdc_bs_get_cptr(pdc_bstr *bs);
// Compares the contents byte for byte; the shorter of two equal prefixes sorts first.
int pdc_bs_cmp(const pdc_bstr *a, const pdc_bstr *b);
void pdc_bs_logg(const pdc_bstr *bs, const char *label);

// ---- Unicode strings
// --------------------------------------------------------------------------------

void pdc_us_boot(pdc_core *pdc, pdc_ustr *us);
void pdc_us_shutdown(pdc_ustr *us);
// A new string holding the n units given (none for null or 0). Raises 1000.
pdc_ustr *pdc_us_new(pdc_core *pdc, const uint16_t *src, size_t len);
pdc_ustr *pdc_us_dup(const pdc_ustr *src);
void pdc_us_delete(pdc_ustr *us);

void pdc_us_copy(pdc_ustr *dst, const pdc_ustr *src);
void pdc_us_concat(pdc_ustr *dst, const pdc_ustr *src);
void pdc_us_write(pdc_ustr *dst, const uint16_t *src, size_t len);
void pdc_us_putc(pdc_ustr *dst, uint16_t c);
// Raises 1924 when pos + len exceeds the length of src.
void pdc_us_substr(pdc_ustr *dst, const pdc_ustr *src, size_t pos, size_t len);
// Raises 1922 for an index outside the contents.
void pdc_us_set(pdc_ustr *us, int idx, uint16_t c);
void pdc_us_truncate(pdc_ustr *us, size_t len);
void pdc_us_rewrite(pdc_ustr *us);
void pdc_us_rewrite2(pdc_ustr *us, size_t size, float factor);

size_t pdc_us_length(const pdc_ustr *us);
// The units (no terminator; the length comes from the record).
const uint16_t *pdc_us_get_cptr(const pdc_ustr *us);
void pdc_us_logg(const pdc_ustr *us, const char *label);
// Debugging aid: a printable copy of the contents on standard output.
void pdc_us_print(const pdc_ustr *us);

// ---- rings
// ----------------------------------------------------------------------------------------

// A new ring of n strings owned by the caller (free with pdc_bsrb_delete). Raises 1000.
pdc_bsrb *pdc_bsrb_new(pdc_core *pdc, int n);
// The next string of the ring, emptied. Raises 1000 on first use.
pdc_bstr *pdc_bsrb_next(pdc_bsrb *rb);
pdc_bstr *pdc_bsrb_current(pdc_bsrb *rb);
void pdc_bsrb_delete(pdc_bsrb *rb);

pdc_usrb *pdc_usrb_new(pdc_core *pdc, int n);
pdc_ustr *pdc_usrb_next(pdc_usrb *rb);
pdc_ustr *pdc_usrb_current(pdc_usrb *rb);
void pdc_usrb_delete(pdc_usrb *rb);

// Takes over a heap buffer of n bytes, copies it into the next string of the core's ring,
// frees it and returns the terminated copy, valid until ten further stores. Null gives
// null. Raises 1000 (the buffer is freed then as well).
const char *pdc_bsrb_store(pdc_core *pdc, char *buf, size_t n);

#endif
