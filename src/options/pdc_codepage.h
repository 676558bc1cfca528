// Multibyte code pages and the conversion of byte strings into UTF-16.
#ifndef VELLOX_PDC_CODEPAGE_H
#define VELLOX_PDC_CODEPAGE_H

#include "options/pdc_encoding.h"

// Code-page numbers from this value on carry no table of their own.
#define PDC_CODEPAGE_NOTABLE 16777215

// Single-byte value of a lead byte.
#define PDC_MB_LEADBYTE 0xFFFC

// The values of the trail bytes from `firsttrail` to 0xFF of one lead byte.
struct pdc_follpage
{
    pdc_byte firsttrail;
    pdc_ushort *values; // 256 - firsttrail values
};

struct pdc_mb_table
{
    pdc_ushort single[256];   // value of each byte; PDC_MB_LEADBYTE for a lead byte
    pdc_follpage *pages[256]; // null where the byte is no lead byte
};

struct pdc_mb_encoding
{
    int codepage;
    char *apiname;       // owned copy
    pdc_mb_table *table; // null for code pages of PDC_CODEPAGE_NOTABLE and above
};
static_assert(std::is_trivially_destructible_v<pdc_mb_encoding>);

// A new code-page table with a copy of `name`. Raises out-of-memory.
pdc_mb_encoding *pdc_new_mb_encoding(pdc_core *pdc, const char *name, int codepage);
// The page of a lead byte, created empty. Raises out-of-memory.
pdc_follpage *pdc_create_follpage(pdc_core *pdc, pdc_mb_encoding *mbev, pdc_byte lead,
                                  pdc_byte firsttrail);
// Frees the table and everything it owns; null does nothing.
void pdc_delete_mb_encoding(pdc_core *pdc, pdc_mb_encoding *mbev);

// The code page of an encoding name ("cp936" gives 936), or 0 when the name names none.
int pdc_mb_codepage_of_name(const char *name);

// Reads a code-page file found by the file search into a new table, or null (*codepage 0
// when not found; 1551 recorded on a syntax error).
pdc_mb_encoding *pdc_read_mb_encoding(pdc_core *pdc, const char *name, const char *filename,
                                      int *codepage);
// Reads code-page lines ("code [value]" in hexadecimal) into a new table, or null: no lines,
// or a syntax error (1551 recorded with `path`).
pdc_mb_encoding *pdc_parse_mb_lines(pdc_core *pdc, const char *name, int codepage, const char *path,
                                    pdc_line_source next, void *opaque);

// The value of the character at *pos; a lead byte moves *pos to its trail byte.
pdc_ushort pdc_get_mb_code(const pdc_mb_encoding *mbev, const pdc_byte *bytes, size_t *pos,
                           size_t len);

struct pdc_convert_record;

#define PDC_CONV_TMPALLOC 32

// Converts `len` bytes (0: string length) of an 8-bit encoding or code page into UTF-16 units
// in host order. *outlen 0 on entry: a new buffer (temporary with PDC_CONV_TMPALLOC) is stored
// in *outbuf; otherwise *outbuf is the caller's buffer of *outlen bytes. Returns 1, or 0 with
// the error recorded (1506, 1553, 1556, 1566, 1934) or for an empty text.
pdc_bool pdc_convert_byte_string(pdc_core *pdc, const char *encoding, int *codepage,
                                 pdc_convert_record *conv, const char *text, size_t len,
                                 pdc_utf16 **outbuf, size_t *outlen, int flags);

// The encoding code of host file names derived from the locale; raises 1560.
int pdc_get_locale_encoding(pdc_core *pdc, int *codepage);
// LANG up to its first period (at most 7 characters) in dest[8].
void pdc_get_lang_env(pdc_core *pdc, char *dest);

#endif
