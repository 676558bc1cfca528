// Glyph names: the built-in glyph lists, the CFF standard strings, the glyph-name to Unicode
// translation and the core's table of private glyph names.
#ifndef VELLOX_PDC_GLYPHNAME_H
#define VELLOX_PDC_GLYPHNAME_H

#include "options/pdc_unicode.h"

// {32-bit key, 32-bit value}, sorted by key.
struct pdc_code_pair32
{
    pdc_uint32 src;
    pdc_uint32 dst;
};

// ---- generic lookups over sorted tables (none raises) ----------------------------------------

int pdc_name2code(const char *name, const pdc_glyph_tab *table, int rows);
int pdc_name2codes(const char *name, const pdc_glyph_tab *table, int rows, pdc_ushort *codes);
const char *pdc_code2name(int code, const pdc_glyph_tab *table, int rows);
const char *pdc_name2name(const char *name, const pdc_glyph_tab *table, int rows);
int pdc_code2code(pdc_uint32 key, const pdc_code_pair32 *table, int rows);

// ---- named lookups (results are static names that callers may keep) ---------------------------

int pdc_agl2uni(const char *name);
const char *pdc_unicode2agl(int uv);
const char *pdc_get_notdef_glyphname(void);
int pdc_zadb2uni(const char *name);
const char *pdc_uni2zadb(int uv);
int pdc_diffagl2uni(const char *name, pdc_ushort *uvs);
const char *pdc_uni2diffagl(int uv);
const char *pdc_diffagl_name(const char *name);
int pdc_glyphname2unicodes_full(const char *name, pdc_ushort *uvs);
int pdc_ctan_to_cmex(pdc_uint32 uv);
const char *pdc_get_std_glyphname(const char *name, pdc_bool full);
const char *pdc_get_courier_glyphname(int index);
int pdc_get_double_mapping(const char *name);
pdc_bool pdc_is_std_latin_glyphname(const char *name);
int pdc_cff_stdglyphname2sid(const char *name);
const char *pdc_get_cff_stdglyphname(int sid);

// The small-capital alternative of uv, the single value of the glyph name, or uv.
int pdc_get_alter_unicode(pdc_core *pdc, int uv, const char *glyphname);

// ---- glyph name to Unicode sequence
// --------------------------------------------------------------

// flags
#define PDC_GN_DROPSUFFIX 0x001
#define PDC_GN_LIGATURES 0x002
#define PDC_GN_PATTERNS 0x004
#define PDC_GN_ADOBECUS 0x008
#define PDC_GN_DECOMPLIG 0x010
#define PDC_GN_DOUBLE_GREEK 0x020
#define PDC_GN_DOUBLE_ALWAYS 0x040
#define PDC_GN_NOZADB 0x080
#define PDC_GN_CMEX 0x100

// marks
#define PDC_GM_NOTFOUND 0x001
#define PDC_GM_AGL 0x002
#define PDC_GM_DIFFAGL 0x004
#define PDC_GM_ZADB 0x008
#define PDC_GM_PATTERN 0x010
#define PDC_GM_DOUBLE 0x020
#define PDC_GM_SUFFIX 0x040
#define PDC_GM_LIGATURE 0x080
#define PDC_GM_ADOBECUS 0x100
#define PDC_GM_LIGRANGE 0x200
#define PDC_GM_SURROGATE 0x400
#define PDC_GM_FULL 0x800

// Translates a glyph name into at most 8 UTF-16 units with a mark each and returns their
// number (at least 1). Raises 1510 when the name needs more than 8 units.
int pdc_glyphname2unicode_seq(pdc_core *pdc, const char *glyphname, int flags, pdc_ushort *uvs,
                              int *marks);

// Index of the first name pattern the `len` bytes match, with its base (10 or 16), or -1.
int pdc_match_glyphname_pattern(const char *name, int len, int *base);
// The value of a name that is exactly one pattern group, or -1.
int pdc_glyphname_pattern_value(const char *name);

// ---- private glyph names (one table per core, created on first use)
// ------------------------------

#define PDC_PUA_FIRST 0xF200
#define PDC_PUA_LAST 0xF5FF

pdc_priv_glyphtab *pdc_new_pglyphtab(pdc_core *pdc);
pdc_priv_glyphtab *pdc_get_pglyphtab(pdc_core *pdc);
void pdc_delete_pglyphtab(pdc_core *pdc);

// Registers {name, value} (see the completion rules in the code) and returns the value.
pdc_ushort pdc_register_glyphname(pdc_core *pdc, const char *glyphname, int uv, pdc_bool forcepua);
int pdc_privglyphname2unicode(pdc_core *pdc, const char *glyphname);
const char *pdc_get_priv_glyphname(pdc_core *pdc, const char *glyphname);
const char *pdc_unicode2glyphname(pdc_core *pdc, int uv);
int pdc_glyphname2unicodes(pdc_core *pdc, const char *glyphname, pdc_ushort *uvs);
int pdc_glyphname2unicode(pdc_core *pdc, const char *glyphname);
int pdc_glyphname2utf16(pdc_core *pdc, const char *glyphname, pdc_ushort *uvs);
int pdc_glyphname2utf32(pdc_core *pdc, const char *glyphname);
int pdc_insert_glyphname(pdc_core *pdc, const char *glyphname);
const char *pdc_insert_unicode(pdc_core *pdc, int uv);

// ---- generated tables
// -------------------------------------------------------------------------------

extern const pdc_glyph_tab tab_agl2uni[];
extern const int tab_agl2uni_rows;
extern const pdc_glyph_tab tab_uni2agl[];
extern const int tab_uni2agl_rows;
extern const pdc_glyph_tab tab_diffagl2uni[];
extern const int tab_diffagl2uni_rows;
extern const pdc_glyph_tab tab_uni2diffagl[];
extern const int tab_uni2diffagl_rows;
extern const pdc_glyph_tab tab_zadb2uni[];
extern const int tab_zadb2uni_rows;
extern const pdc_glyph_tab tab_uni2zadb[];
extern const int tab_uni2zadb_rows;
extern const pdc_glyph_tab tab_glyphname2unicode[];
extern const int tab_glyphname2unicode_rows;
extern const pdc_glyph_tab tab_double_mappping[];
extern const int tab_double_mappping_rows;
extern const pdc_glyph_tab pc_standard_glyph_table[];
extern const int pc_standard_glyph_table_rows;
extern const char *const pc_standard_glyph_names[];
extern const int pc_standard_glyph_names_rows;
extern const char *const pdc_Courier_glyphnames[];
extern const int pdc_Courier_glyphnames_rows;
extern const char *const pc_standard_latin_charset[];
extern const int pc_standard_latin_charset_rows;
extern const pdc_code_pair32 tab_ctan_to_cmex[];
extern const int tab_ctan_to_cmex_rows;

#endif
