// CMaps: records and their tables, the CMap stack of a library object, the built-in
// knowledge of the predefined CMaps and character collections, the CMap parser, loading
// from files and text, and conversion of codes to CIDs and Unicode.
#ifndef VELLOX_FNT_CMAP_H
#define VELLOX_FNT_CMAP_H

#include "core/pdc_core.h"
#include "core/pdc_keyword.h"
#include "options/pdc_unicode.h"
#include "options/pdc_userenc.h"

// Token codes of the PostScript words that the CMap parser and the Type 1 program
// parsers know (after the scanner's own token kinds).
enum fnt_ps_keyword
{
    ps_array = 14, ps_begin, ps_beginbfchar, ps_beginbfrange, ps_begincidchar, ps_begincidrange,
    ps_begincmap, ps_begincodespacerange, ps_beginnotdefchar, ps_beginnotdefrange,
    ps_beginrearrangedfont, ps_beginusematrix, ps_currentdict, ps_def, ps_defineresource, ps_dict,
    ps_dup, ps_eexec, ps_end, ps_endbfchar, ps_endbfrange, ps_endcidchar, ps_endcidrange,
    ps_endcmap, ps_endcodespacerange, ps_endnotdefchar, ps_endnotdefrange, ps_endrearrangedfont,
    ps_endusematrix, ps_exch, ps_findresource, ps_for, ps_get, ps_getinterval, ps_index, ps_pop,
    ps_put, ps_putinterval, ps_readonly, ps_usecmap, ps_usefont
};
extern const pdc_keyword_entry ps_keyword_list[];
extern const int ps_keyword_count;

// Character collections.
enum fnt_charcoll
{
    fnt_cc_none = 0,
    fnt_cc_japanese = 1,
    fnt_cc_simplified_chinese = 2,
    fnt_cc_traditional_chinese = 3,
    fnt_cc_korean = 4,
    fnt_cc_identity = 5,
    fnt_cc_unknown = 6
};

// CMap types.
enum fnt_cmaptype
{
    fnt_code2cid = 0,
    fnt_cid2unicode = 1,
    fnt_code2unicode = 2
};

#define FNT_MAX_CID 65535
// Unicode units a code may map to.
#define FNT_MAX_TOUNICODE_UNITS 8
// Nesting of CMaps that use other CMaps.
#define FNT_MAX_USECMAP_DEPTH 8

struct fnt_cmap_info
{
    const char *name;
    int charcoll;
    short codesize; // 2 Unicode, -2 half-width Unicode, 0 other
    short compatibility;
    short supplement13;
    short supplement14;
    short supplement15;
    short supplement;
    short vertical;
};

struct fnt_cmap_code
{
    pdc_uint32 code;
    pdc_ushort cid;
};

struct fnt_cmap_range
{
    pdc_uint32 first;
    pdc_uint32 last;
    pdc_ushort cid;
};

// One piece of the look-up index of overlapping ranges: the codes first..last belong to the
// range entries[range], the first range of the text that holds them.
struct fnt_cmap_segment
{
    pdc_uint32 first;
    pdc_uint32 last;
    int range;
};

template <typename T> struct fnt_cmap_table
{
    T *entries;
    int capacity;
    int count;
    int searchable; // sorted (codes) or sorted and disjoint (ranges): binary search alone
    // Ranges that overlap keep the order of the text; the index, sorted and disjoint, finds
    // the winning range of a code by binary search. NULL for every other table.
    fnt_cmap_segment *segments;
    int nsegments;
};

struct fnt_cmap
{
    char *name;
    int charcoll;
    int supplement;
    int highestcid;
    int vertical;
    char *usecmapname;
    const char *usecmapdata;
    int usecmaplen;
    int usecmap;

    // Indexed by code length class: 0 one byte, 1 two bytes, 2 four bytes.
    fnt_cmap_table<fnt_cmap_code> codes[3];
    fnt_cmap_table<fnt_cmap_range> ranges[3];
    // Code ranges whose codes all map to one CID (notdefrange).
    fnt_cmap_table<fnt_cmap_range> notdefranges[3];

    int borrowed;
    fnt_cmap_table<pdc_code_map> single;
    fnt_cmap_table<pdc_code_map> range;

    int itphase;
    int ittable;
    int itentry;
    pdc_uint32 itoffset;
};
static_assert(std::is_trivially_destructible_v<fnt_cmap>);

struct fnt_cmapstack
{
    pdc_core *pdc;
    fnt_cmap *records;
    int capacity;
    int count;
    // Names of the CMaps being loaded, innermost last: a usecmap of one of them is a cycle.
    const char *loading[FNT_MAX_USECMAP_DEPTH];
    int nloading;
};
static_assert(std::is_trivially_destructible_v<fnt_cmapstack>);

extern const pdc_keyword_entry fnt_charcoll_keylist[];
extern const pdc_keyword_entry fnt_cmaptype_keylist[];
extern const pdc_keyword_entry fnt_ucs2hcmap_keylist[];
extern const pdc_keyword_entry fnt_ucs2vcmap_keylist[];
extern const pdc_keyword_entry fnt_utf16hcmap_keylist[];
extern const pdc_keyword_entry fnt_utf16vcmap_keylist[];
extern const pdc_keyword_entry fnt_ucs2cmap_keylist[];
extern const pdc_keyword_entry fnt_cphcmap_keylist[];
extern const pdc_keyword_entry fnt_cpvcmap_keylist[];
extern const char *const fnt_adobe_cmaps[];
extern const fnt_cmap_info fnt_predefined_cmaps[];
extern const int fnt_num_predefined_cmaps;

// ---- stack and records (none raises beyond 1000) -------------------------------------------

// A new empty stack owned by the caller. Raises 1000.
fnt_cmapstack *fnt_new_cmapstack(pdc_core *pdc);
// Frees the stack and every record; NULL is ignored.
void fnt_delete_cmapstack(fnt_cmapstack *stack);
void fnt_init_cmap(fnt_cmap *cmap);
// Frees what the record owns; borrowed reverse tables stay.
void fnt_cleanup_cmap(pdc_core *pdc, fnt_cmap *cmap);
void fnt_reset_cmap_iterator(fnt_cmap *cmap);
// Moves the record into the next slot (the stack owns it then); the slot. Raises 1000.
int fnt_insert_cmap(fnt_cmapstack *stack, const fnt_cmap *cmap);
// The record of a slot (borrowed; valid until the next insert), NULL for a bad slot.
fnt_cmap *fnt_get_cmap(fnt_cmapstack *stack, int slot);
const char *fnt_get_cmap_name(fnt_cmapstack *stack, int slot);
const char *fnt_get_usecmap_name(fnt_cmapstack *stack, int slot);
int fnt_get_cmap_info(fnt_cmapstack *stack, int slot, fnt_cmap_info *info);
// Slot of a record of that name, -1 when none.
int fnt_find_cmap(fnt_cmapstack *stack, const char *name);

// ---- predefined CMaps and names --------------------------------------------------------------

int fnt_find_predefined_cmap(const char *name);
int fnt_get_predefined_cmap(const char *name, fnt_cmap_info *info);
int fnt_search_predefined_cmap(const char *text, fnt_cmap_info *info);
int fnt_get_supplement(const fnt_cmap_info *info, int pdfvers);
int fnt_get_maxcid(int charcoll, int supplement);
const char *fnt_get_charcoll_name(int charcoll);
int fnt_get_charcoll(const char *name);
int fnt_get_adobe_cmap_index(const char *name);
const char *fnt_get_unicode_cmapname(int charcoll, int vertical, int pdfvers);
const char *fnt_get_codepage_cmapname(const char *name, int vertical);
const char *fnt_get_ucs2_cmapname(int charcoll);
// fnt_is_uni_cmapname lives with the hypertext encoding (options/pdc_userenc.h).
int fnt_is_adobe_cmapname(const char *name);
int fnt_is_vertical_cmapname(const char *name);

// ---- parser ------------------------------------------------------------------------------------

// Reads CMap text into an initialised record that carries its name and vertical flag.
// 1 done; 0 with 7102/7103/7104 (or a used CMap's load error) recorded and the record
// released. Raises 1000.
int fnt_parse_cmap(pdc_core *pdc, fnt_cmapstack *stack, const char *text, size_t len, int type,
                   fnt_cmap *cmap);
// Code entries from start to end (end NULL: start alone); 0 when the walk would be too
// long to store (the caller reports it). Raises 1000.
int fnt_insert_cmap_code_entry(pdc_core *pdc, const pdc_byte *start, const pdc_byte *end, int len,
                               int cid, fnt_cmap *cmap);
void fnt_insert_cmap_code_range_entry(pdc_core *pdc, const pdc_byte *first, const pdc_byte *last,
                                      int len, int cid, fnt_cmap *cmap);
// Reverse entries of one code; from bytes when blen > 0, else from n units. 0 when the
// table would exceed its bound. Raises 1000.
int fnt_insert_cmap_bfchar_entry(pdc_core *pdc, pdc_ushort code, const pdc_byte *bytes, int blen,
                                 const pdc_ushort *units, int n, fnt_cmap *cmap);
int fnt_insert_cmap_bfrange_entry(pdc_core *pdc, pdc_ushort first, pdc_ushort last,
                                  const pdc_byte *bytes, int blen, fnt_cmap *cmap);
int fnt_strip_soft_hyphens(const pdc_ushort *units, int n);
// Sorts the reverse tables, shrinks every table to its count, dumps. Raises 1000.
void fnt_adapt_cmap_tables(pdc_core *pdc, fnt_cmap *cmap);
void fnt_dump_cmap(pdc_core *pdc, const fnt_cmap *cmap);
void fnt_dump_tounicode_tables(pdc_core *pdc, const fnt_cmap *cmap);

// ---- loading -------------------------------------------------------------------------------

// Slot of the named CMap, loading it (and for type 0 its collection's UCS2 CMap) when
// needed; -1 with the error recorded. A failed load leaves nothing on the stack.
int fnt_load_cmap(fnt_cmapstack *stack, const char *name, int type);
int fnt_load_cmap_internal(fnt_cmapstack *stack, const char *name, int type);
// Lends the record the Unicode tables of its collection's UCS2 CMap; the slot or -1.
int fnt_merge_ucs2_cmap(fnt_cmapstack *stack, int slot);
// The CMap file as a new buffer owned by the caller (0 byte after the data), or NULL with
// 1008, 7106 or the open error recorded. Raises 1000.
char *fnt_read_cmap_file(pdc_core *pdc, const char *name, size_t *len);
int fnt_load_embedded_cmap(fnt_cmapstack *stack, const char *name, const char *text, size_t len,
                           const char *usename, const char *usetext, size_t uselen);
// A type-2 record not put on the stack (free with fnt_cleanup_cmap and pdc_free), or NULL.
fnt_cmap *fnt_load_tounicode_cmap(fnt_cmapstack *stack, const char *name, const char *text,
                                  size_t len);
int fnt_load_tounicode_codelist(fnt_cmapstack *stack, const char *name, pdc_bool raise);

// ---- conversion --------------------------------------------------------------------------------

int fnt_cmap_code2cid(fnt_cmapstack *stack, const fnt_cmap *cmap, const pdc_byte *bytes, int *pos,
                      int len);
int fnt_cmap_unicode2cid(fnt_cmapstack *stack, const fnt_cmap *cmap, int uv);
int fnt_cmap_lookup_tounicode(pdc_core *pdc, const fnt_cmap *cmap, int value, pdc_ushort *units);
int fnt_cmap_cid2unicode(pdc_core *pdc, const fnt_cmap *cmap, int cid);
// UTF-16BE text in temporary memory, or NULL with 7105 recorded. Raises 1000.
pdc_byte *fnt_convert_cmapstring(fnt_cmapstack *stack, int slot, const pdc_byte *bytes, int len,
                                 int *outlen);
pdc_byte *fnt_try_convert_cmapstring(fnt_cmapstack *stack, int slot, const pdc_byte *bytes, int len,
                                     int *outlen);
void fnt_format_code_sequence(pdc_core *pdc, const fnt_cmap *cmap, const pdc_byte *bytes, int pos,
                              int len);
int fnt_cmap_next_mapping(pdc_core *pdc, fnt_cmapstack *stack, int slot, int restart,
                          pdc_byte *code, int *codelen, pdc_ushort *units, int *nunits);

#endif
