// Complex-script layout: the layout record a shaping font carries (its layout tables and
// the HarfBuzz face over them) and the shaping of a Unicode text into glyphs in visual order.
#ifndef VELLOX_TEXT_PDF_SHAPING_H
#define VELLOX_TEXT_PDF_SHAPING_H

#include "api/pdf_lib.h"
#include "font/pdf_font.h"
#include "fontfile/tt_truetype.h"
#include "text/pdf_text.h"

struct hb_face_t;

// Layout tables of a font, copied at load so that they outlive the font image. The face is
// made at the first layout; it reads only these copies and knows no font slot, so the record
// stays valid wherever the font record is moved to.
enum
{
    PDF_LAYOUT_GSUB,
    PDF_LAYOUT_GPOS,
    PDF_LAYOUT_GDEF,
    PDF_LAYOUT_MORX,
    PDF_LAYOUT_NTABLES
};
struct pdf_icufont
{
    pdc_byte *tables[PDF_LAYOUT_NTABLES]; // owned copies, null when the font lacks one
    pdc_uint32 lengths[PDF_LAYOUT_NTABLES];
    int unitsperem;
    int numglyphs;
    hb_face_t *face; // HarfBuzz's own memory; null until the first layout
};
static_assert(std::is_trivially_destructible_v<pdf_icufont>);

// Gives the font a layout record over the reader's layout tables (PDF_OWN_ICUFONT). Returns 0,
// or 2577 when the font cannot shape and `readshaping` was given explicitly (no record then;
// a font that cannot shape without the explicit option simply gets none). Raises 1000.
int pdf_create_icufont(PDF *p, pdf_font *font, tt_file *ttf, int enc);

// Releases the face and the tables, then the record; null is ignored. Does not raise.
void pdf_cleanup_icufont(PDF *p, pdf_icufont *icu);

// The HarfBuzz face over the record's tables, made on first use; null when HarfBuzz could
// not make one. Does not raise.
hb_face_t *pdf_get_icufont_face(pdf_icufont *icu);

// One shaped text in visual order; the arrays are temporary memory of the call.
struct pdf_shape_result
{
    pdc_ushort *glyphs; // glyph ids of the font
    int *clusters;      // UTF-16 index in the input of the character each glyph comes from
    double *advances;   // the glyph's advance in thousandths of its font's size
    double *xadjust;    // advance minus the glyph's own width
    double *yoffsets;   // vertical offset, y up for ydir 1
    double lead;        // x offset of the first glyph from the pen's start
    pdc_byte *rtlglyph; // 1 for a glyph of a right-to-left run
    pdc_byte *levels;   // the bidi embedding level of the glyph's character
    int *fonts;         // -1 a glyph of the base font, j of fallback font j
    int nglyphs;
    pdc_ushort *visual; // the text in visual order (len units); null for left-to-right text
    int rtl;       // paragraph level is right to left
    int direction; // 0 left to right, 1 right to left, 2 mixed
    int nruns;     // bidi runs
};

// The fonts of a text whose characters come from fallback fonts too: font[i] for each UTF-16
// unit, -1 the base font, j the fallback font fallback[j] (borrowed).
struct pdf_shape_runs
{
    const int *font;
    pdf_font *const *fallback;
    int nfallback;
};

// Shapes the UTF-16 text `u` of `len` units in `font`: bidi runs, script and font runs inside
// them, each run shaped with the whole text as context; a fallback font without layout tables
// takes its characters one by one. `script` is an ICU script code or -1 to detect it per
// character; `language` an OpenType language tag or null; `ydir` the content's y direction;
// `runs` null when every character is the base font's. Returns 1, or 0 with 2258/2259
// recorded. Raises 2581 for a font without layout record, 1000.
int pdf_shape_unicode(PDF *p, pdf_font *font, const pdc_ushort *u, int len, int script,
                      const char *language, double ydir, pdf_shape_result *res,
                      const pdf_shape_runs *runs = nullptr);

// Gives every glyph of a result shaped in `font` alone the characters of its cluster in u as
// its text in the font. Returns false when some glyph cannot stand for its cluster alone.
// Raises 1000.
bool pdf_record_shaped_cluster_texts(PDF *p, pdf_font *font, const pdc_ushort *u, int len,
                                     const pdf_shape_result *res);

// Shapes a converted text line in place: *g and *n become the glyphs in visual order
// (temporary memory), the text options get the advances and vertical offsets, *rtl the
// paragraph direction (-1 when the text needs no shaping and stays as it was). Each shaped
// glyph is given the characters of its cluster as its Unicode value in the font. Returns 1,
// or 0 with the failure recorded. Glyphs of fallback fonts are shaped in their own font and
// stay behind their selectors. Raises 2581 (font without layout tables), 2586 (no script),
// 1000.
// `direction` (may be null) gets the bidi direction of the line: 0 all left to right, 1 all
// right to left, 2 mixed. `actualtext` gets 1 when a glyph could not take its cluster's
// characters, so that only an ActualText span gives the line's text back; for a line with
// right-to-left runs the kept ActualText text is then put in visual order, as the readers
// order it themselves. With `actualtext` null (a line that is only measured) the font's glyph
// texts stay as they are.
int pdf_shape_textline(PDF *p, pdf_text_options *to, pdc_ushort **g, int *n, int *rtl,
                       int *direction = nullptr, int *actualtext = nullptr);

#endif
