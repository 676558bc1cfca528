// What the conversion, mapping and width files of the text output share among themselves.
#ifndef VELLOX_PDF_TEXTCONV_PRIV_H
#define VELLOX_PDF_TEXTCONV_PRIV_H

#include "text/pdf_textconv.h"

#include "api/pdf_lib.h"

struct fnt_cmap;
struct fnt_cmapstack;
struct pdc_ustr;
struct pdf_textline_memo;

// The text part's own state in the library object.
struct pdf_text_state
{
    // scratch strings of the conversion: [0] the converted text, [1] the characters of its
    // ActualText, [2] the way back to Unicode
    pdc_ustr *ustr_scratch[3];
    int cjkcode_bytes; // byte length of cjkcode text in ustr_scratch[0], -1 none
    void *unicode_set; // the unusable code points, made on first use
    pdf_textline_memo *linememo; // the last fit_textline list's records
    // the last "dx dy Td" of the lean show with what made its numbers: lines one leading
    // apart repeat it (tdlen 0: none yet)
    double tddx, tddy;
    int tdform[3]; // floatdigits, relevantdigits, compatibility
    int tdlen;
    char tdtext[72];
};
static_assert(std::is_trivially_destructible_v<pdf_text_state>);

// The state; raises 1439 in an object made without the text part.
inline pdf_text_state *pdf_text_state_of(PDF *p)
{
    return pdf_required_state(p, p->text_state, "text");
}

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
