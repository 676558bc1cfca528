// User encodings built slot by slot, the hypertext encoding of the library object and the
// test for Unicode-based CMap names.
#ifndef VELLOX_PDC_USERENC_H
#define VELLOX_PDC_USERENC_H

#include "options/pdc_encoding.h"

// Flags of an encoding created by pdf__encoding_set_char.
#define PDF_USERENC_FLAGS (PDC_ENC_USER | PDC_ENC_SETNAMES | PDC_ENC_ALLOCCHARS)

// Finds a predefined CMap usable as hypertext encoding: its slot on the CMap stack of the
// library object, or -1 (no such CMap, an Identity CMap, or a failed load, which raises the
// loader's error when `verbose` is set). Installed by the font subsystem.
typedef int (*pdf_hypertext_cmap_fp)(void *opaque, const char *cmapname, pdc_bool verbose);

// The hypertext settings the library object carries.
struct pdf_hypertext_state
{
    pdc_core *pdc;
    int hypertextencoding; // encoding code; pdc_invalidenc until "auto" is resolved
    int hypertextformat;   // pdc_text_format
    int hypertextcodepage; // code page, or the CMap slot when the encoding is pdc_cid
    pdf_hypertext_cmap_fp get_hypertext_cmap; // null: no name is taken for a CMap
    void *cmap_opaque;
};
static_assert(std::is_trivially_destructible_v<pdf_hypertext_state>);

// Unresolved encoding, format "auto", code page 0, no CMap lookup. Does not raise.
void pdf_init_hypertext_state(pdf_hypertext_state *hs, pdc_core *pdc);

// Sets slot `slot` of the user encoding `encoding` to the glyph name and Unicode value,
// creating the encoding (flags PDF_USERENC_FLAGS) on first use; a missing name or value is
// derived from the other. Raises 1100 (no encoding name), 1106 (slot outside 0..255, value
// outside 0..0xFFFF), 2616 (neither name nor value), 2608 (a reserved, built-in or loaded
// encoding), 1562 (name and value contradict), 2610 (encoding used by a font) and 1000;
// warns 2618 when the value has another standard name.
void pdf__encoding_set_char(pdc_core *pdc, const char *encoding, int slot, const char *glyphname,
                            int uv);

// The encoding code of a hypertext encoding or CMap name: pdc_unicode for "" and Unicode
// CMaps, pdc_cid for other CMaps (slot in *codepage), an encoding code of the list, or
// pdc_invalidenc with 2642 recorded for other special encodings. Unknown names record
// (with `verbose`: raise) the errors of pdc_get_encoding. *codepage may be null.
int pdf_get_hypertextencoding(pdf_hypertext_state *hs, const char *name, int *codepage,
                              pdc_bool verbose);

// The hypertext encoding, resolving "auto" on first use (raising when that fails), with the
// code page in *codepage when given.
int pdf_get_hypertext_encoding(pdf_hypertext_state *hs, int *codepage);

// Nonzero when a CMap name begins with "Uni" (case-sensitive). Does not raise.
int fnt_is_uni_cmapname(const char *cmapname);

#endif
