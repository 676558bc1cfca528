// Internals shared by the files that read the 'CFF ' table: INDEX access, the subroutine
// and Private DICT reading, the charset and the Font DICTs of a CID-keyed font.
#ifndef VELLOX_TT_CFF_H
#define VELLOX_TT_CFF_H

#include "core/pdc_logg.h"
#include "fontfile/tt_truetype.h"

// SIDs below this name standard strings.
#define TT_CFF_NSTDSTRINGS 391
// Operand stack of a DICT or a charstring.
#define TT_CFF_MAXOPERANDS 48
// Width slot value of a glyph without a width operand.
#define TT_CFF_NOWIDTH (-32767)

inline pdc_bool tt_cff_logg(const tt_file *ttf, int level)
{
    return pdc_logg_is_enabled(ttf->pdc, level, trc_font);
}

// ---- INDEX (tt_cff_dict.cpp) ------------------------------------------------------------------

// Offset i of an INDEX; the caller checks the reader afterwards.
pdc_uint32 tt_cff_offset(tt_file *ttf, const tt_cff_index *x, pdc_uint32 i);
// Reads the INDEX at `pos` inside a table that ends at `tabend`. Raises 7073/7071.
void tt_cff_read_index(tt_file *ttf, pdc_uint32 pos, pdc_uint32 tabend, tt_cff_index *x);
// Item i as a new zero-terminated string owned by the caller. Raises 7073/7071, 1000.
char *tt_cff_index_string(tt_file *ttf, const tt_cff_index *x, pdc_uint32 i);
// The structure dump of an INDEX read at pos: where it is and its count, its offSize, and
// from log level offlevel on every offset. countword, when given, says what the items are.
void tt_cff_log_index(tt_file *ttf, const char *title, const char *countword, pdc_uint32 pos,
                      const tt_cff_index *x, int offlevel);

// ---- charstrings and subroutines (tt_cff_charstr.cpp) ----------------------------------------

// Reads an INDEX of charstrings (mode 2) or subroutines (0 local, 1 global) and scans its
// items. Returns the INDEX length in bytes. Raises 7073/7071, 1000.
pdc_uint32 tt_parse_charstrings_index(tt_file *ttf, pdc_uint32 pos, pdc_uint32 tabend, int mode);
// Frees the kept Local Subrs. Does not raise.
void tt_free_local_subrs(tt_file *ttf);
// A Private DICT at the absolute offset `pos`: the width defaults and the Local Subrs.
// Returns the position behind the data read (the DICT and its Local Subrs). Raises
// 7073/7071, 1000.
pdc_uint32 tt_private_dict_data(tt_file *ttf, pdc_uint32 pos, pdc_uint32 size, pdc_uint32 tabend);

// ---- strings, charset, encoding (tt_cff_charset.cpp) ----------------------------------------

// The text of a SID: a standard string or one of the font's own (borrowed); null for none.
const char *tt_cff_sid2string(const tt_tab_CFF_ *cff, int sid);
// Sets *field to a copy of the SID's text unless it is set already. Raises 1000.
void tt_cff_set_name(tt_file *ttf, char **field, int sid);
// A copy of the string with the given SID, for the subset record; null when there is none.
// Raises 1000.
char *tt_cff_copy_sid(tt_file *ttf, int sid);
// The SID (name-keyed) or CID (CID-keyed) of every glyph from the charset; glyph names for
// a name-keyed font, the CID-to-GID table for a CID-keyed one. Raises 7073/7071, 1000.
void tt_cff_charset(tt_file *ttf, const tt_cff_dict *dict);
// The Encoding: StandardEncoding (7) and ExpertEncoding (8) by number, else a code-to-GID
// table of the font's own (built-in, -2). Raises 7073/7071, 1000.
void tt_cff_encoding(tt_file *ttf, const tt_cff_dict *dict);

// ---- Font DICTs of a CID-keyed font (tt_cff_fd.cpp) ------------------------------------------

// The FDArray: each Font DICT's local subroutines (temporary memory, null for none; the
// count in *fdcount); the subset record gets the Font DICT entries and the region the
// Private DICTs take. Raises 7073/7071, 1000.
tt_cff_fdlocal *tt_cff_fdarray(tt_file *ttf, const tt_cff_dict *dict, pdc_uint32 tabend,
                               pdc_uint32 *fdcount);
// The FDSelect in range form (temporary memory, count ranges and the sentinel) or null for a
// format the reader does not handle. Every Font DICT index must be below fdcount and format 3
// ranges must ascend inside the glyphs; *bad is set otherwise. Raises 7073/7071, 1000.
tt_cff_fdrange *tt_cff_fdselect(tt_file *ttf, const tt_cff_dict *dict, pdc_uint32 fdcount,
                                pdc_uint32 *count, pdc_bool *bad);
// The Font DICT of every glyph (temporary memory) from the FDSelect ranges; glyphs past the
// sentinel belong to Font DICT 0. Raises 1000.
pdc_byte *tt_cff_glyph_fds(tt_file *ttf, const tt_cff_fdrange *r, pdc_uint32 count);

#endif
