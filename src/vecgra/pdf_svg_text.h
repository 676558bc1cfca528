// SVG text before layout: the chunks of character data of one `text` element with the
// explicit placements of their characters, and the position lists that x, y, dx, dy and
// rotate give, consumed character by character across the element tree. The font of each
// text content element is chosen in pdf_svg_svgfont.h.
//
// What the text layout relies on:
// - The pre-pass of a `text` element fills `ctx->tx.textchunks` (pdf_svg_textchunk, document
//   order). When the element's subtree is finished, pdf_svg_epp_end_text (this module) calls
//   the layout through the hook `ctx->tx.layout`. The layout module sets that hook itself
//   (one line where the render context is initialised: `ctx->tx.layout = pdf_svg_layout_text;`);
//   no weak symbol stands in for it. While the hook is null, the chunks are dropped and the
//   `text` element is reported as unsupported (10011), as the renderer reports any element it
//   cannot draw.
// - The layout owns what it adds to the chunks (`optlist`, `result`, `buffer1`, `buffer2`);
//   the chunk release frees them. The drawing of `text` deletes the list
//   (pdf_svg_delete_textchunks) after drawing, and with it the path objects its textPaths
//   made (`ctx->tx.paths`): the chunks and elements on a path only borrow them.
#ifndef VELLOX_PDF_SVG_TEXT_H
#define VELLOX_PDF_SVG_TEXT_H

#include <stdint.h>

#include <type_traits>

#include "core/pdc_geom.h"

struct pdc_vtr;
struct pdc_avl;
struct pdc_bstr;
struct pdc_ustr;
struct pdf_svg_context;
struct pdf_svg_link;
struct pdf_vecgra;
struct node_pe;
struct svg_e_node;
struct svg_an;
struct text_deco;

// lengthAdjust keywords.
#define PDF_SVG_KW_SPACING 96
#define PDF_SVG_KW_SPACINGANDGLYPHS 97

// One position list slot: the numbers and units belong to the parsed attribute value. No
// value is left once `index` reaches `count`.
struct pdf_svg_textpos
{
    const double *values;
    const uint8_t *units;
    int index;
    int count;
};

// The text fields of an element's render state (node_pe::tx); a child's start as a copy of
// its parent's.
struct pdf_svg_textstate
{
    pdf_svg_textpos xpos, ypos, dxpos, dypos, rotatepos;
    int chunkindex;     // of the last chunk added for the element, -1 none
    double textlength;  // user units, -1.0 absent
    int lengthadjust;   // PDF_SVG_KW_SPACING or PDF_SVG_KW_SPACINGANDGLYPHS
    int lengthgroup;    // the innermost element with a textLength, numbered per text; -1 none
    int outergroup;     // the group of the element with a textLength around that one, -1 none
    int textpath;       // path handle of an enclosing textPath, -1 none
    double startoffset; // a percentage keeps its number
    int startoffsetunit; // 1: startoffset is a percentage of the path length
    int nopath;          // 1: inside a textPath without a usable path, whose text is not drawn
};

// Which position list pdf_svg_advance_text_position consumes (the reader's attribute ids).
#define PDF_SVG_TP_X 121
#define PDF_SVG_TP_Y 135
#define PDF_SVG_TP_DX 55
#define PDF_SVG_TP_DY 56
#define PDF_SVG_TP_ROTATE 98

// The explicit placement of one character.
struct pdf_svg_glplace
{
    double x, y;   // absolute, user units; PDF_SVG_UNSET (-1e18) when not given
    double dx, dy; // relative shift, 0 when not given
    double rotate; // degrees, 0 when not given
};

// One run of character data with the properties in effect for it. Owned members are freed
// by the chunk release (pdf_textchunk_ced).
struct pdf_svg_textchunk
{
    pdf_svg_link *link;  // owned: the pending link of an enclosing `a`, or null
    pdc_vtr *placements; // owned: pdf_svg_glplace of the first characters, null for none
    double textlength;   // user units, -1.0 absent: of all the characters of lengthgroup
    int lengthadjust;    // PDF_SVG_KW_SPACING or PDF_SVG_KW_SPACINGANDGLYPHS
    int lengthgroup;     // as in pdf_svg_textstate
    int outergroup;
    int textpath;        // path handle, -1 none
    double startoffset;
    int startoffsetunit; // 1: percentage of the path length
    pdc_matrix matrix;   // collected while the textPath's path was built
    int font;            // font handle
    double fontsizeadjust; // 0 none
    double fontsize;
    int fontvariant;
    double baselineshift;
    int direction;
    double kerning;      // PDF_SVG_UNSET: auto
    double letterspacing;
    int textanchor;
    text_deco *decoration[3];
    int unicodebidi;
    double wordspacing;
    int writingmode;
    int visibility;
    int32_t fillrgb;     // -1 none
    int fillpattern;     // -1 none
    int opacitygstate;   // -1 none
    int32_t strokergb;   // -1 none
    int strokepattern;   // -1 none
    // a paint server named by fill or stroke (null none): made for the whole text's box
    // when the text is drawn, with the fallback colour for a pattern never made
    const svg_e_node *fillserver;
    int32_t fillfallback;
    const svg_e_node *strokeserver;
    int32_t strokefallback;
    // the element's own opacities, which its served paints take; and the graphics states
    // the served paints need (stop opacities as a soft mask), -1 none
    double opacity;
    double fillopacity;
    double strokeopacity;
    int fillgstate;
    int strokegstate;
    double strokewidth;
    pdc_bstr *optlist;   // owned, made by the layout
    pdc_ustr *text;      // owned: the characters as UTF-16
    pdc_ustr *result;    // owned, made by the layout
    void *buffer1;       // owned (pdc_free), handed over by the layout
    void *buffer2;
};
static_assert(std::is_trivially_destructible_v<pdf_svg_textchunk>);
static_assert(std::is_trivially_destructible_v<pdf_svg_glplace>);

// The layout of one `text` element, called when its pre-pass subtree is finished; the
// layout module sets the hook.
typedef void (*pdf_svg_layout_fn)(pdf_svg_context *ctx, node_pe *st, int modes);

// A text whose drawing waits while other content with text of its own is drawn (a pattern
// it is painted with; a mask or clip path it uses): its lists, owned until they are put back.
struct pdf_svg_parkedtext
{
    pdc_vtr *textchunks;
    pdc_vtr *textelems;
    pdc_vtr *paths;
    int textlevel;
    const svg_e_node *owner;
    int untildrawn; // 1: put back when `owner` is drawn; 0: by the code that parked it
};
static_assert(std::is_trivially_destructible_v<pdf_svg_parkedtext>);

// The text fields of the render context (pdf_svg_context::tx).
struct pdf_svg_textctx
{
    pdc_vtr *textchunks; // pdf_svg_textchunk of the `text` element in progress, or null
    pdc_vtr *fontcache;  // pdf_svg_fontentry, null until the first font is chosen
    pdc_avl *fontindex;  // the entries of fontcache by name
    int familiescut;     // a font-family list was cut to its first names (warned once)
    int fontmapped;      // the generic families are registered as aliases
    int pendingspace;    // 1: leading white space of the next character data is dropped
    pdc_matrix textpathmatrix;
    pdc_vtr *paths;      // int: the path objects the textPaths of the text in progress made
    pdc_vtr *parked;     // pdf_svg_parkedtext, innermost last; null none
    const svg_e_node *owner; // the text whose layout the lists hold, null none
    pdf_svg_layout_fn layout; // null: the layout is not built
    int fontdoc;         // the document (PDF::doc_count) whose fonts the cache holds
    int lengthgroups;    // textLength groups numbered in the text in progress
};
static_assert(std::is_trivially_destructible_v<pdf_svg_textctx>);

// ---- the render context's text state ------------------------------------------------------------

// Initial text fields of a new context, and of an outermost element state. Do not raise.
void pdf_svg_text_init(pdf_svg_context *ctx);
void pdf_svg_textstate_init(pdf_svg_textstate *tx);
// Frees the chunk list with its paths, the parked texts and the font cache. Does not raise.
void pdf_svg_text_cleanup(pdf_svg_context *ctx);

// Parks the text laid out last (its lists, its text level) while other content is drawn,
// and puts it back, deleting what that content left. `untildrawn` 0: for the content of a
// pattern it is painted with, drawn as text of its own (the text level is cleared); 1: for a
// mask or clip path it uses, which the text's drawing puts back (pdf_svg_unpark_drawn_text,
// true when the text `node` had been parked). Park raises 1000; unpark does not raise.
void pdf_svg_park_text(pdf_svg_context *ctx, int untildrawn);
void pdf_svg_unpark_text(pdf_svg_context *ctx);
bool pdf_svg_unpark_drawn_text(pdf_svg_context *ctx, const svg_e_node *node);

// ---- the text content model (pdf_svg_textmodel.cpp) ---------------------------------------------

// Pre-processors of text, tspan, tref and textPath, and the end operation of text. They raise
// 1000, the font errors, and through pdf_svg_error 10010 and 10012 where the error
// conditions ask; the end of text raises what the layout raises (10011 without a layout when
// the error conditions ask).
void pdf_svg_epp_text(pdf_svg_context *ctx, node_pe *st, int modes);
void pdf_svg_epp_tspan(pdf_svg_context *ctx, node_pe *st, int modes);
void pdf_svg_epp_tref(pdf_svg_context *ctx, node_pe *st, int modes);
void pdf_svg_epp_textpath(pdf_svg_context *ctx, node_pe *st, int modes);
void pdf_svg_epp_end_text(pdf_svg_context *ctx, node_pe *st, int modes);
// Drawing-pass processors of tspan, tref and textPath: the text element draws their chunks.
void pdf_svg_epr_tspan(pdf_svg_context *ctx, node_pe *st);
void pdf_svg_epr_tref(pdf_svg_context *ctx, node_pe *st);
void pdf_svg_epr_textpath(pdf_svg_context *ctx, node_pe *st);

// The character data of one text node (`node`, type SVG_T_CHARDATA) inside a text element, with
// the state of the element holding it: white space handled, a chunk added when text remains.
// Raises 1000 and the text converter's errors.
void pdf_svg_add_text_node(pdf_svg_context *ctx, node_pe *st, const svg_e_node *node);
// A new chunk at the end of the list, filled from `st`. Raises 1000.
pdf_svg_textchunk *pdf_svg_add_textchunk(pdf_svg_context *ctx, node_pe *st);
// A new placement (initial values) at the end of the chunk's placements. Raises 1000.
pdf_svg_glplace *pdf_svg_add_glplace(pdf_svg_context *ctx, pdf_svg_textchunk *chunk);
// The five position slots of `st` from the element's own x, y, dx, dy and rotate values (each
// may be null), else inherited while the parent's has values left. Does not raise.
void pdf_svg_set_text_positions(pdf_svg_context *ctx, node_pe *st, const svg_an *const lists[5]);
// Consumes one value of list `attr` (PDF_SVG_TP_*) in `st` and all its ancestors. Does not
// raise.
void pdf_svg_advance_text_position(pdf_svg_context *ctx, node_pe *st, int attr);
// Deletes the chunk list (every chunk released) and the path objects of the text's
// textPaths, and sets both to null. Does not raise.
void pdf_svg_delete_textchunks(pdf_svg_context *ctx);
// Deletes the context's list of laid-out text elements (the paths of elements on a path go
// with the chunk list); none does nothing. Does not raise.
void pdf_svg_delete_textelems(pdf_svg_context *ctx);

#endif
