// 8-bit encodings: the encoding vector, the built-in tables, the special encoding codes and
// the core's encoding list.
#ifndef VELLOX_PDC_ENCODING_H
#define VELLOX_PDC_ENCODING_H

#include "options/pdc_unicode.h"

struct pdc_mb_encoding;

// Encoding codes: 0 and above index the core's encoding list.
enum pdc_encoding
{
    pdc_legacy = -11,
    pdc_honorlang = -10,
    pdc_invalidenc = -9,
    pdc_cjkcode = -6,
    pdc_custom = -5,
    pdc_glyphid = -4,
    pdc_unicode = -3,
    pdc_builtin = -2,
    pdc_cid = -1,
    pdc_winansi = 0,
    pdc_macroman = 1,
    pdc_macroman_apple = 2,
    pdc_ebcdic = 3,
    pdc_ebcdic_37 = 4,
    pdc_ebcdic_winansi = 5,
    pdc_pdfdoc = 6,
    pdc_stdenc = 7,
    pdc_macexpert = 8,
    pdc_winansi_pdf = 9,
    pdc_firstvarenc = 10
};

// A code of this value or less stands for the code page -code.
#define PDC_CODEPAGE_CODE_MIN (-16777215)

// Flags of an encoding vector.
#define PDC_ENC_INCORE 0x001
#define PDC_ENC_FILE 0x002
#define PDC_ENC_USER 0x008
#define PDC_ENC_GENERATE 0x020
#define PDC_ENC_USED 0x040
#define PDC_ENC_SETNAMES 0x080
#define PDC_ENC_ALLOCCHARS 0x100
#define PDC_ENC_STDNAMES 0x200
#define PDC_ENC_EXPORTCTRL 0x400
#define PDC_ENC_TEMP 0x800

#define PDC_ENC_TEMPNAME "__temp__enc__"

struct pdc_encoding_vector
{
    char *apiname;          // owned copy
    pdc_ushort codes[256];  // Unicode value per code, 0 = none
    const char *chars[256]; // glyph names; owned only with PDC_ENC_ALLOCCHARS
    char given[256];        // 1 where the glyph name was given explicitly
    pdc_byte *sortedslots;  // codes ordered by their values, built on first reverse lookup
    int nslots;
    int flags;
};
static_assert(std::is_trivially_destructible_v<pdc_encoding_vector>);

// A built-in table: {name, standard-Latin mark, 256 values}.
struct pdc_core_encvector
{
    const char *apiname;
    int isstdlatin;
    pdc_ushort codes[256];
};
extern const pdc_core_encvector pdc_core_encodings[];
extern const int pdc_enc_numbuiltin;

// One element of the encoding list: a vector or a code-page table.
struct pdc_encoding_elem
{
    pdc_encoding_vector *ev;
    pdc_mb_encoding *mbev;
};

// ---- vectors ----------------------------------------------------------------------------------

// A new vector with a copy of `name`, all slots empty, flags 0. Raises out-of-memory.
pdc_encoding_vector *pdc_new_encoding(pdc_core *pdc, const char *name);
void pdc_init_encoding(pdc_core *pdc, pdc_encoding_vector *ev, const char *name);
// Empties the vector; with `name` it takes a copy of it as its new name.
void pdc_cleanup_encoding(pdc_core *pdc, pdc_encoding_vector *ev, const char *name);
// Cleans up and frees the vector; null does nothing.
void pdc_delete_encoding(pdc_core *pdc, pdc_encoding_vector *ev);
// A new vector for a built-in name, or null.
pdc_encoding_vector *pdc_copy_core_encoding(pdc_core *pdc, const char *name);
// A new vector named `name` with the values and (borrowed) glyph names of ev.
pdc_encoding_vector *pdc_copy_encoding(pdc_core *pdc, const pdc_encoding_vector *ev,
                                       const char *name);
// The byte code that carries uv (the lowest when several do), or -1.
int pdc_get_encoding_bytecode(pdc_core *pdc, pdc_encoding_vector *ev, pdc_ushort uv);
// The code in evto of the value of code in evfrom, or 0.
pdc_byte pdc_transform_bytecode(pdc_core *pdc, pdc_encoding_vector *evto,
                                pdc_encoding_vector *evfrom, pdc_uint code);
pdc_bool pdc_is_encoding_subset(pdc_core *pdc, pdc_encoding_vector *testev,
                                pdc_encoding_vector *refev);
void pdc_set_encoding_controls(pdc_core *pdc, int enc);
void pdc_logg_encoding(pdc_core *pdc, pdc_encoding_vector *ev);

// ---- the list ---------------------------------------------------------------------------------

pdc_encodingstack *pdc_get_encodingstack(pdc_core *pdc);
void pdc_delete_encodingstack(pdc_core *pdc);
pdc_encoding_elem *pdc_encodingstack_at(pdc_encodingstack *est, int index);
int pdc_get_encodingstack_size(pdc_core *pdc);
// Appends ev (the list takes it over), or else mbev; returns the new code.
int pdc_insert_encoding_vector(pdc_core *pdc, pdc_encoding_vector *ev, pdc_mb_encoding *mbev);
// The code of an encoding that needs no file, or -9 (nothing is recorded).
int pdc_find_encoding(pdc_core *pdc, const char *name, int *codepage);
// Loads an encoding by name; -9 on failure with the error recorded (raised with `verbose`).
int pdc_insert_encoding(pdc_core *pdc, const char *name, int *codepage, pdc_bool verbose);
int pdc_get_encoding(pdc_core *pdc, const char *name, int *codepage, pdc_bool verbose);
pdc_encoding_elem *pdc_get_encoding_elem(pdc_core *pdc, int enc);
pdc_encoding_vector *pdc_get_encoding_vector(pdc_core *pdc, int enc);
pdc_mb_encoding *pdc_find_mb_encoding(pdc_core *pdc, int codepage);
void pdc_set_encoding_glyphnames(pdc_core *pdc, int enc);
pdc_bool pdc_is_std_latin_encoding(pdc_core *pdc, int enc);

// Encoding files by name: the vector read from the file found by the file search, or null.
pdc_encoding_vector *pdc_read_encoding_file(pdc_core *pdc, const char *encoding,
                                            const char *filename);

// One source of text lines, as the file object will give them: returns the next line
// (comments removed, continuations joined) or null at the end.
typedef const char *(*pdc_line_source)(void *opaque);

// Reads an encoding file's lines into a new vector named `encoding`; `path` names the file in
// messages. Null on a syntax error (1551 recorded) or when there are no lines.
pdc_encoding_vector *pdc_parse_encoding_lines(pdc_core *pdc, const char *encoding, const char *path,
                                              pdc_line_source next, void *opaque);

// pdc_str2integer flags of the Unicode values in encoding and code-page files: hexadecimal
// digits ("0x" allowed), at most U+FFFF, into a pdc_ushort.
#define PDC_ENC_HEX16 (PDC_INT_UNSIGNED | PDC_INT_SHORT | PDC_INT_HEXADEC)

// A vector for a name "U+XXXX" or "U+XXXX U+YYYY", or null.
pdc_encoding_vector *pdc_new_unicoderange_encoding(pdc_core *pdc, const char *name);

// ---- names ------------------------------------------------------------------------------------

const char *pdc_subst_encoding_name(pdc_core *pdc, const char *name);
const char *pdc_get_fixed_encoding_name(int enc);
const char *pdc_get_pdfencoding_name(int enc);
const char *pdc_get_encoding_name(pdc_core *pdc, int enc, int codepage);

#endif
