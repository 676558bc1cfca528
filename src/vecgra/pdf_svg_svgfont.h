// Fonts of SVG graphics: the fonts a graphic defines, which the SVG reader records and finds
// (svg/svg_parser.h), the font chosen for each text content element, and SVG fonts made into
// fonts of the document.
//
// SVG fonts: the font, font-face, glyph, missing-glyph, hkern and font-face-uri elements of a
// graphic made into fonts of the document. A font with glyphs becomes a colorized Type 3 font;
// a font-face-uri names a font file. These fonts stay private to their graphic: nothing is
// registered under a name the document chose, so a client's own fonts and resources are never
// replaced. Font elements are never drawn as content; they are processed only when a font
// request jumps to them.
#ifndef VELLOX_PDF_SVG_SVGFONT_H
#define VELLOX_PDF_SVG_SVGFONT_H

#include <stdint.h>

#include <type_traits>

#include "vecgra/pdf_svg_ctx.h"

struct pdf_font;

// The result of a font lookup that found nothing (cache and loaders): try further.
#define PDF_SVG_FONT_NOTFOUND ((int32_t) 0x80000001)

// Fallback fonts a master font gets from the family list at most, and the names of a list a
// text tries at most: a master and that many fallback fonts.
#define PDF_SVG_MAX_FALLBACKFONTS 128
#define PDF_SVG_MAX_FONTFAMILIES (PDF_SVG_MAX_FALLBACKFONTS + 1)

// One entry of the font cache: a name form and what it loaded to (-1 failed).
struct pdf_svg_fontentry
{
    char *name; // owned
    int handle;
};
static_assert(std::is_trivially_destructible_v<pdf_svg_fontentry>);

// What pdf_svg_find_font asks the loaders for. Names and arrays are temporary memory.
struct pdf_svg_fontrequest
{
    int count;
    char **names;     // the families, generics written out
    char **svgnames;  // per family the name of a matching SVG font, or null; null without SVG fonts
    const char *style;      // "", "Italic" or "Oblique"
    const char *weightname; // "" for the normal weight
    const char *stretch;    // "" or a stretch name
    double fontsize;
    double fontsizeadjust;
    int weight; // 100..900
    char *cachename; // temporary: the name the result is cached under
};

// Kerning pairs one SVG font may add; the rest are dropped with a warning.
#define PDF_SVG_MAX_KERNPAIRS 100000

// The SVG font being made; at most one per render context (ctx->fontdescr). Metrics in font
// units as the document gives them.
struct pdf_svg_fontdescr
{
    char *fontname;            // owned: the Type 3 font's name, null while unnamed
    const svg_e_node *fontnode; // the font (or lone font-face) element
    int fontindex;             // its position among the document's SVG fonts (identity)
    int handle;                // font slot of the finished Type 3 font, -1 none
    char *familyname;          // owned: first name of the font-face font-family
    char *filefont;            // owned: name a font-face-uri file is loaded by, null none
    double horizadvx, horizoriginx, horizoriginy;
    double missingadvx;
    int hasspace;              // a glyph for the space exists
    int hasmissing;            // a missing-glyph was defined
    double slope, underlineposition, underlinethickness, unitsperem;
    double ascent, capheight, xheight, descent; // -32767: not given
    unsigned *codes;           // ascending code points of the glyphs defined with one
    int ncodes, codecap;
    long kernpairs;            // pairs added so far
    int kernwarned;
};
static_assert(std::is_trivially_destructible_v<pdf_svg_fontdescr>);

// The element processors of the six font elements (usable in a constant expression).
void pdf_svg_epr_font(pdf_svg_context *ctx, node_pe *st);
void pdf_svg_epr_font_face(pdf_svg_context *ctx, node_pe *st);
void pdf_svg_epr_font_face_uri(pdf_svg_context *ctx, node_pe *st);
void pdf_svg_epr_glyph(pdf_svg_context *ctx, node_pe *st);
void pdf_svg_epr_hkern(pdf_svg_context *ctx, node_pe *st);
void pdf_svg_epr_missing_glyph(pdf_svg_context *ctx, node_pe *st);

constexpr void pdf_svg_add_svgfont_processors(pdf_svg_dispatch *d)
{
    d->eproc[SVG_T_FONT] = pdf_svg_epr_font;
    d->eproc[SVG_T_FONT_FACE] = pdf_svg_epr_font_face;
    d->eproc[SVG_T_FONT_FACE_URI] = pdf_svg_epr_font_face_uri;
    d->eproc[SVG_T_GLYPH] = pdf_svg_epr_glyph;
    d->eproc[SVG_T_HKERN] = pdf_svg_epr_hkern;
    d->eproc[SVG_T_MISSING_GLYPH] = pdf_svg_epr_missing_glyph;
}

// The context's descriptor, made with the initial values when there is none. Raises 1000.
pdf_svg_fontdescr *pdf_svg_init_fontdescr(pdf_svg_context *ctx);
// Frees the descriptor; none does nothing. Does not raise.
void pdf_svg_free_fontdescr(pdf_svg_context *ctx);

// For SVG text: the name under which the SVG font `font` (a font or font-face element of the
// graphic, as svg_find_font returns it) is loaded with pdf_svg_load_font, in temporary memory;
// null when it defines no font. The first request makes the Type 3 font (its glyphs take the
// paint of `st` where they have none of their own); later ones find it again. Raises the
// errors of the Type 3 definition and what pdf_svg_error raises.
char *pdf_svg_find_type3_font(pdf_svg_context *ctx, node_pe *st, const svg_e_node *font);

// Whether the parsed file holds an SVG font: 1, or 0 with 2597 recorded. Does not raise.
int pdf_svg_has_font(pdf_vecgra *vg);
// Renders the file's first SVG font as a Type 3 font: its slot, or -1. Raises the errors of
// the definition.
int pdf_svg_render_font(pdf_vecgra *vg);

// The font loader's road to SVG files. Loading: 1 with the graphics handle in *graphics, 0
// when the file cannot be used (error recorded), and for a file that does not exist or holds
// no SVG font 0 with `flag` set, else -1; nothing is left open unless 1. Does not raise.
int pdf_vecgra_load_svgfont(PDF *p, const char *filename, int *graphics, int flag);
// Fetching: the slot of the Type 3 font made from the graphic's SVG font for the request
// `font` with encoding `enc`, or -1 (error recorded); the requested name becomes an alias of
// the font's. The graphics handle is released in every case. Raises 1000.
int pdf_vecgra_fetch_svgfont(PDF *p, int graphics, pdf_font *font, const char *fontname,
                             int enc);
// The two in one for the font loader's hook: 1 with the font's slot in *slot, 0 failed
// (error recorded), -1 when the file does not exist or holds no SVG font. Raises 1000.
int pdf_vecgra_svg_font(PDF *p, const char *filename, pdf_font *font, int enc, int *slot);

// ---- the Type 3 font being defined (pdf_svg_type3.cpp) ------------------------------------------
// What the renderer sets and finds around a Type 3 font it makes from an SVG font: they
// address the font being defined, and do nothing outside a definition.
void pdf_set_t3font_svgsource(PDF *p, int handle, pdc_uint32 generation);
// Marks glyph 0 of the font being defined as its missing-glyph. Does not raise.
void pdf_set_t3font_svgmissing(PDF *p);
int pdf_find_svgfont_slot(PDF *p, int handle, pdc_uint32 generation);
void pdf_set_svgfont_metrics(PDF *p, const char *familyname, double italicangle,
                             double underlineposition, double underlinethickness,
                             double ascender, double capheight, double xheight,
                             double descender);
void pdf_add_svgfont_kernpair(PDF *p, const char *name1, const char *unicode1,
                              const char *name2, const char *unicode2, double kern);
// value x 1000 x a, rounded half away from zero, within +-2147483647.
int pdf_scale_t3font_metric(const pdf_font *font, double value);

// ---- font selection (pdf_svg_fontsel.cpp) -------------------------------------------------------

// Whether the document's standard takes embedded fonts only.
bool pdf_svg_fonts_embedded(const PDF *p);
// Chooses the font of a text content element: sets `pr.font` and `pr.xheight` of `st`.
// Raises 3801 (when errorconditions name fontfamily) and, when not even the default family
// loads, the loader's error; 1000.
void pdf_svg_find_font(pdf_svg_context *ctx, node_pe *st);
// The master font of the request, with the later families that load attached as its fallback
// fonts. Raises as pdf_svg_find_font.
int pdf_vgr_find_fonts(pdf_vecgra *vg, pdf_svg_fontrequest *req);
// The font of family `index` (-1 the default family, -2 the user fallback family) with weight
// neighbours, -1 when none loads (after 3801). Raises as pdf_svg_find_font.
int pdf_vgr_find_family_font(pdf_vecgra *vg, pdf_svg_fontrequest *req, int index);
// One family at the request's current weight (mode 0; 1 and 2 a neighbour weight): a handle,
// -1, or PDF_SVG_FONT_NOTFOUND. Raises the loader's errors other than "not found".
int pdf_vgr_find_font2(pdf_vecgra *vg, pdf_svg_fontrequest *req, int index, int mode);
// The font cache: append a copy of `name`; the handle of the first entry of exactly that
// name, PDF_SVG_FONT_NOTFOUND when absent. Add raises 1000, find does not raise.
void pdf_svg_add_fontentry(pdf_svg_context *ctx, const char *name, int handle);
int pdf_svg_find_fontentry(pdf_svg_context *ctx, const char *name);
// Deletes the font cache (the fonts stay with the document). Does not raise.
void pdf_svg_delete_fontcache(pdf_svg_context *ctx);

#endif
