// Layout and output of SVG text: the chunks of a text element measured through the text-line
// machinery without drawing, cut into placed text elements, anchored, boxed and linked; then
// drawn element by element in the processing pass.
#ifndef VELLOX_PDF_SVG_TEXTLAYOUT_H
#define VELLOX_PDF_SVG_TEXTLAYOUT_H

#include <type_traits>

#include "text/pdf_text.h"
#include "text/pdf_textline.h"
#include "vecgra/pdf_svg_ctx.h"

// One placed piece of a text chunk: the codes glyphs[first..last] of the chunk's converted
// text, drawn at (x, y) or along the path of `fitopts`. The text and fitting records are
// those of the chunk after its measurement, kept once per chunk (its buffer1 and buffer2)
// however many elements it has; what differs per element is below. What the records point
// to lives as long as the rendering call (temporary memory) or the chunk.
struct pdf_svg_textelem
{
    double x, y;          // position of the first glyph (user units)
    double dx, dy;        // on a path: offset along it and across it
    double width, height; // advance of the glyphs, and their height
    double rotate;        // degrees about (x, y)
    const pdf_text_options *textopts;
    const pdf_fit_options *fitopts;
    int glyphoffset;  // glyphs of the chunk's text before `first` (its advance lists)
    double pathpos;   // on a path: where the element stands along it, percent of its width
    int textpath;     // the path handle, -1 not on a path
    text_deco *decoration[3];
    int visible;
    const pdc_ushort *glyphs;
    int first, last;
    const pdf_svg_textchunk *chunk; // the chunk it is part of, for its served paints
};
static_assert(std::is_trivially_destructible_v<pdf_svg_textelem>);

// Moves the advance lists of a copy of a chunk's text options to the glyph `g` of its text,
// where an element that begins later in the text starts. Does not raise.
void pdf_svg_shift_advances(pdf_text_options *to, int g);

// The text rendering mode 0 to 3 that fills and strokes as asked. Does not raise.
constexpr int pdf_svg_text_mode(bool fill, bool stroke)
{
    return fill ? (stroke ? 2 : 0) : (stroke ? 1 : 3);
}

// The element descriptor of the context's element list (init and release).
extern const pdc_ced pdf_textelem_ced;

// Appends a new element to the context's list (made on first use) and returns it (borrowed).
// Raises 1000.
pdf_svg_textelem *pdf_svg_new_textelem(pdf_svg_context *ctx);
// pdf_svg_delete_textelems (pdf_svg_text.h) deletes the list.

// The layout of a text element whose pre-pass is finished (the hook ctx->tx.layout): lays
// out the context's chunk list into its element list, adds the text's box to the graphic's
// box and makes the link annotations of linked chunks. Raises the error the measurement of a
// chunk reports (with the prefix "fit_textline(blind)"), 1000 and what link creation raises.
void pdf_svg_layout_text(pdf_svg_context *ctx, node_pe *st, int modes);
// Draws the elements of the text element laid out last, then frees its chunks and elements.
// Raises what text placement and save/restore raise.
void pdf_svg_epr_text(pdf_svg_context *ctx, node_pe *st);

// The drawing row of text in the dispatch tables (its pre-pass rows belong to the text
// content model, which calls the layout through its hook).
constexpr void pdf_svg_add_textout_processors(pdf_svg_dispatch *d)
{
    d->eproc[SVG_T_TEXT] = pdf_svg_epr_text;
}

#endif
