// Rewriting the programs of TrueType and OpenType fonts before they are embedded: glyphs the
// document does not use are removed, the TrueType 'cmap' is cut to one subtable, 'hmtx' widths
// are rewritten, and name-keyed CFF programs become CID-keyed.
#ifndef VELLOX_PDF_SUBSET_H
#define VELLOX_PDF_SUBSET_H

#include "font/pdf_font.h"
#include "fontfile/tt_truetype.h"

// Reasons for a rewrite that the document decides (bits of pdf_subset_font's `reasons`).
#define PDF_REWRITE_TOCMRESTR 0x2
#define PDF_REWRITE_TOHMTXUPD 0x4
#define PDF_REWRITE_TOCIDFONT 0x8

// Decides for a TrueType, CIDFontType2, Type1C or CIDFontType0 font whether its program must
// be rewritten and rewrites the bytes the record holds (image, length, CFF position). Returns 1
// when the font was subset and its name got the subset tag, else 0. May add glyphs (composite
// components, accented-character parts) to the used-glyph set. Raises 7071/7073 for a corrupt
// font, 2990, 1000.
int pdf_prepare_ttfont(PDF *p, pdf_font *font);

// The same without a document: `reasons` are the PDF_REWRITE_* bits that the document
// allows. Same results and errors.
int pdf_subset_font(pdc_core *pdc, pdf_font *font, int reasons);

// The CFF rewrite of a record whose image is its bare 'CFF ' table, read by `ttf`: removes the
// unused CharStrings (`tosubset`) and turns a name-keyed program into a CID-keyed one
// (`tocidfont`). Replaces the record's image and the reader's. Raises 2990, 7071/7073, 1000.
void pdf_rewrite_cff(pdc_core *pdc, tt_file *ttf, pdf_font *font, pdc_bool tocidfont,
                     pdc_bool tosubset);

// Checks the 'loca' and 'glyf' tables that embedding a TrueType program reads: present,
// offsets for every glyph, ascending and inside 'glyf'. Raises 7071/7073.
void pdf_check_tt_glyphs(tt_file *ttf);

// Whether a glyph id is in the font's used-glyph set (ids outside the font are not).
inline pdc_bool pdf_subset_has_glyph(const pdf_font *font, int gid)
{
    return gid >= 0 && gid < font->ft.numglyphs &&
           (font->usedglyphs[gid / 8] & (1 << (gid % 8))) != 0;
}

// Adds a glyph id inside the font that is not in the set yet, and counts it.
inline void pdf_subset_add_glyph(pdf_font *font, int gid)
{
    font->usedglyphs[gid / 8] |= (pdc_byte)(1 << (gid % 8));
    ++font->numusedglyphs;
}

// Adds the glyphs that accented characters are composed of to the used-glyph set, logged when
// `logg` is set. Does not raise.
void pdf_mark_required_glyphs(pdc_core *pdc, pdf_font *font, pdc_bool logg);

// CFF DICT operands, operators and INDEX offsets into a buffer that checks its room (1926 when
// full). An integer outside -32768..32767 takes the 32-bit form; `fixed` asks for 28 hi lo
// (which only a 16-bit value can take).
void cff_put_integer(tt_outbuf *out, pdc_sint32 value, pdc_bool fixed);
void cff_put_longint(tt_outbuf *out, pdc_sint32 value);
// Operators 0 to 255, and 256 + b for the two-byte operator 12 b.
void cff_put_operator(tt_outbuf *out, int op);
void cff_put_offset(tt_outbuf *out, int offsize, pdc_uint32 value);
// The smallest INDEX offSize that holds `maxoffset`.
int cff_offsize(pdc_uint32 maxoffset);

#endif
