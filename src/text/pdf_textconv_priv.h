// What the conversion, mapping and width files of the text output share among themselves.
#ifndef VELLOX_PDF_TEXTCONV_PRIV_H
#define VELLOX_PDF_TEXTCONV_PRIV_H

#include "text/pdf_textconv.h"

struct fnt_cmap;
struct fnt_cmapstack;

// The CMap of a font addressed through one, loaded on first use; null for other fonts.
// Raises the CMap load errors.
fnt_cmap *pdf_text_font_cmap(PDF *p, pdf_font *font);
// The font whose glyphs and fallback fonts serve `font`. Does not raise.
pdf_font *pdf_text_masterfont(PDF *p, pdf_font *font);
// The end of every failed conversion: raises the stored error with `raise`, else warns with
// PDF_TF_MEASURE in `convflags`; clears the out values and returns PDF_TF_FAILED.
int pdf_text_conversion_failed(PDF *p, int convflags, int raise, pdc_ushort **gtext, int *ngtext);

// Whether the record's features or the master font's substitutions can change converted text
// (else pdf_text_apply_features does nothing). Does not raise.
bool pdf_text_features_apply(const pdf_font *master, const pdf_text_options *to);
// Applies the OpenType substitutions that the record's features select in the master font
// to the converted text in `out`; PDF_TF_ACTUALTEXT when they changed it, else 0. Warns 2588
// for a font that cannot substitute; raises the corrupt-font errors of the font's table.
int pdf_text_apply_features(PDF *p, pdf_font *master, pdf_text_options *to, pdc_ustr *out);
// End (exclusive) of the client bytes of cjkcode text[0..last]: without the pad byte of an
// odd conversion. Does not raise.
int pdf_text_cmap_bytes_end(PDF *p, const pdc_ushort *text, int last);
// The CID of the code at byte position *pos of cjkcode text (bytes before `end`), advancing
// *pos past it; -1 when no code starts there. Does not raise.
int pdf_text_next_cmap_cid(PDF *p, fnt_cmap *cmap, const pdc_ushort *text, int *pos, int end);

#endif
