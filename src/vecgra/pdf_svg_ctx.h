// The SVG renderer: the render context of a graphic, the render state of one element level
// (node_pe), the two passes over the parsed tree with their dispatch tables, and the calls
// through which the renderer reaches the generator.
#ifndef VELLOX_PDF_SVG_CTX_H
#define VELLOX_PDF_SVG_CTX_H

#include <stdint.h>

#include <type_traits>

#include "core/pdc_geom.h"
#include "options/pdc_filename.h"
// before the reader's headers: its keyword enum names what the reader defines as macros
#include "vecgra/pdf_svg_props.h"
#include "vecgra/pdf_svg_text.h"
#include "svg/svg_parser.h"
#include "vecgra/pdf_vecgra.h"

struct pdc_vtr;
struct pdc_bstr;
struct pdf_svg_context;
struct node_pe;
struct pdf_svg_link;

// The presentation properties of a level are the record pdf_svg_props (pdf_svg_props.h).
static_assert(std::is_trivially_destructible_v<pdf_svg_props>);

// Slots of the largest element-specific attribute area (font-face).
#define PDF_SVG_MAX_SLOTS 14

// The render state of one element level. Each pass copies its caller's state whole into its
// own: the copy is the whole inheritance of properties, and a child never changes it.
struct node_pe
{
    pdf_svg_context *owner;
    node_pe *parent;        // the parent level's state; for an element reached through a
                            // reference, its saved ancestor state
    const svg_e_node *node; // the element
    const svg_an **slots;   // the element's element-specific attributes by slot, null absent
    pdf_svg_props pr;       // the presentation properties
    pdf_svg_textstate tx;   // text positions and text-path values (pdf_svg_text.h)
    double curx, cury;      // current point of the pre-pass walk over path data
};
static_assert(std::is_trivially_destructible_v<node_pe>);

// One viewport opened by an svg element.
struct vp_state
{
    int level;         // the context level of the svg element that opened it
    double width;      // in user units
    double height;
    double unitscale;  // factor of absolute units
    double diagonal;   // sqrt(width² + height²) / sqrt(2)
    pdc_matrix ctm;    // in effect after the viewport's own transformation
    pdc_rectangle box; // of a view element processed for a link, else an empty min-max box
};
static_assert(std::is_trivially_destructible_v<vp_state>);

// One switch element whose content is being processed.
struct switch_state
{
    int level;      // of the switch element
    int foundlevel; // of the case found
    int found;
};

// Ancestor properties saved where a referenced-only element stands.
struct pdf_svg_saved
{
    const svg_e_node *node;
    node_pe state;
};

// A vertex buffer (the path being drawn, the vertices markers go on).
struct pdf_svg_vertices
{
    pdc_vector *points;
    int *types; // 1 subpath start, 0 end point, 2 control point, 3 closing vertex
    int count, cap;
};

// ---- processors and dispatch -------------------------------------------------------------

// Pre-pass modes, and the bit of every nested pre-pass call.
#define PDF_SVG_PP_BBOX 1
#define PDF_SVG_PP_TEXT 2
#define PDF_SVG_PP_GROUP 4
#define PDF_SVG_PP_NESTED 8

// An element processor (processing pass): with the element's own state.
typedef void (*pdf_svg_eproc)(pdf_svg_context *ctx, node_pe *st);
// An element pre-processor or end processor: with the pre-pass modes.
typedef void (*pdf_svg_epproc)(pdf_svg_context *ctx, node_pe *st, int modes);
// An attribute processor or pre-processor: with the attribute's value.
typedef void (*pdf_svg_aproc)(pdf_svg_context *ctx, node_pe *st, const svg_an *value);

// The five dispatch tables, by element type and by attribute index. A null entry: no
// processor; an element whose processor is null although it draws is reported (10011).
struct pdf_svg_dispatch
{
    pdf_svg_eproc eproc[SVG_ELEM_COUNT];
    pdf_svg_epproc epproc[SVG_ELEM_COUNT];
    pdf_svg_epproc epp_end[SVG_ELEM_COUNT];
    pdf_svg_aproc aproc[SVG_ATTR_COUNT];
    pdf_svg_aproc approc[SVG_ATTR_COUNT];
};

// The renderer's tables.
extern const pdf_svg_dispatch pdf_svg_dispatch_table;

// Element flags (the parser's element rows) and their meaning for the passes.
#define PDF_SVG_EF_NOCHILD 1   // not visited as a child
#define PDF_SVG_EF_OWNKIDS 2   // its processor visits its own content
#define PDF_SVG_EF_NOSAVE 4    // no graphics-state save and restore around it
#define PDF_SVG_EF_SHAPE 8
#define PDF_SVG_EF_REFONLY 16  // referenced-only: ancestor properties saved where it stands

// Render flags of the context.
#define PDF_SVG_RF_TRANSFORMED_BOX 0x0001
#define PDF_SVG_RF_GRADIENT_REF 0x0002
#define PDF_SVG_RF_IN_MARKER 0x0004
#define PDF_SVG_RF_IN_MASK 0x0008
#define PDF_SVG_RF_NO_CHILD_PREPASS 0x0010
#define PDF_SVG_RF_INVALID_TRANSFORM 0x0020
#define PDF_SVG_RF_PATTERN_REF 0x0040
#define PDF_SVG_RF_NO_CHILDREN 0x0080
#define PDF_SVG_RF_PATH_TRANSFORM 0x0100
#define PDF_SVG_RF_IN_TREF 0x0200
#define PDF_SVG_RF_IN_LINK 0x0400
#define PDF_SVG_RF_CHILD_PREPASS 0x0800
#define PDF_SVG_RF_REFERENCED 0x1000
#define PDF_SVG_RF_OWN_BOX 0x2000 // the next pre-pass is the box of an element being drawn

// Limits of one rendering: nested references (use, paint servers, clip paths, masks), and
// the elements both passes may visit in all, this many plus eight per element of the
// document (references fan out: a chain of uses that each use the previous one twice
// doubles at every step).
#define PDF_SVG_MAX_REFDEPTH PDF_SVG_MAX_NESTING
#define PDF_SVG_MAX_VISITS 250000L
// Elements nested in both passes together (a pass may run a pre-pass over a subtree),
// through references included: each level is a recursion with about 0.9 KB of state on the
// stack. The deepest document the reader accepts fits with 32 levels of references on top,
// in 160 KB: a 256 KB thread stack keeps a third for the work at the innermost level.
#define PDF_SVG_MAX_NESTING (SVG_MAX_DEPTH + 32)

// The render context of one graphic.
struct pdf_svg_context
{
    PDF *p;
    pdc_core *core;
    pdf_vecgra *vecgra;
    int isclone;
    int loglevel;
    svg_parser *parser; // owned unless isclone
    const svg_e_node *root; // the outermost svg element
    int level;
    uint64_t elemtypes;
    const svg_attr_row *attrtable;
    const svg_elem_row *elemtable;
    const pdf_svg_dispatch *dispatch; // pdf_svg_dispatch_table; tests put in their own
    pdc_vtr *savedprops; // pdf_svg_saved, at most one per node
    int *savedindex;     // open-addressing index of savedprops by node, -1 empty
    int savedcap;        // entries of savedindex, a power of two
    pdc_rectangle rootbox;
    pdc_vtr *vpstack; // vp_state
    vp_state *vp;     // top of vpstack, or null
    pdc_vtr *switchstack; // switch_state
    int output;
    int fontmode;
    int colortype; // 2 DeviceRGB, 8 ICC-based RGB
    pdc_matrix ctm;     // pre-pass: in effect for the element pre-processed
    pdc_rectangle bbox; // pre-pass: collected by the shape pre-processors
    pdc_matrix pptrafo; // pre-pass: the element's own transformation
    pdc_bstr *scratch;
    int flags; // PDF_SVG_RF_*
    int clipunits;
    int cliprule;
    int cliplevel;
    int clipmark;
    int clipexcuse;
    int textlevel;
    // text layout: the placed elements of the text element laid out last (pdf_svg_textelem,
    // pdf_svg_textlayout.h), drawn and deleted by its processor; null when none
    pdc_vtr *textelems;
    double usewidth, useheight;
    pdf_svg_vertices vertices; // of the path being drawn
    pdf_svg_vertices markvertices;
    // the reference guard: elements being processed through a reference, innermost last
    const svg_e_node *refstack[PDF_SVG_MAX_REFDEPTH];
    int refdepth;
    long visits;  // elements visited by this rendering
    int stopped;  // a limit of the rendering was reached: the rest is not drawn
    int ppdepth;  // nesting of the pre-pass
    // elements and attributes reported once as unsupported, by type and index
    uint64_t unsupported_elems;
    uint64_t unsupported_attrs[(SVG_ATTR_COUNT + 63) / 64];
    const svg_an *slotbuf[PDF_SVG_MAX_SLOTS];
    // SVG fonts (pdf_svg_svgfont.h): the descriptor of the font being made; the font or
    // font-face element a font request jumped to, whose content defines a font only while
    // `fontactive`; and whether the Type 3 font and one of its glyphs are open. The open font
    // is always this context's own, never one the client is defining.
    struct pdf_svg_fontdescr *fontdescr;
    const svg_e_node *fontjump;
    int fontactive;
    int t3open;
    int glyphopen;
    pdf_svg_textctx tx; // chunks, font cache and text-path state (pdf_svg_text.h)
    // links, transparency groups, masks and colour profiles (pdf_svg_link.h)
    pdf_svg_link *link;    // pending link of an enclosing a element, owned, or null
    pdc_vtr *tgroups;      // open transparency groups, innermost last, or null
    int maskunits;         // of the mask being processed
    int maskcontentunits;
    pdc_rectangle maskbox; // its template's box and matrix
    pdc_matrix maskmatrix;
    int masktemplate;      // its template handle, -1 none
    int profiledepth;      // color-profile elements being processed
    int clipempty;         // the clip path processed has no box to clip to
    // a clip path of shapes and text goes into a soft mask: its outlines are filled while
    // `clipfill`, into the template `cliptemplate` (-1 none)
    int clipfill;
    int cliptemplate;
    // markers: the marker templates made (pdf_marker) for one document at a time, the marker
    // element a shape asks for and its stroke width (images are the document's: PDF::vecgra)
    pdc_vtr *markers;
    const svg_e_node *markerwanted;
    double markerstrokewidth;
};
static_assert(std::is_trivially_destructible_v<pdf_svg_context>);

// ---- context, parsing, queries -----------------------------------------------------------

// Creates the render context of a record and stores it there. Raises 1000.
pdf_svg_context *pdf_init_SVG(pdf_vecgra *vg);
// Checks the handle, creates the context and parses the record's open file; settles the
// record's sizes. Raises 1118, 1000, what the parser raises and 3803 as
// pdf_svg_check_nesting.
pdf_svg_context *pdf_svg_parse_file(PDF *p, int handle);
// Raises 3803 for a parsed graphic whose drawing could not finish: references in a cycle,
// elements and references nested as deep as the passes may recurse, or references that fan
// out beyond the visits of one rendering. Raises 1000.
void pdf_svg_check_nesting(pdf_svg_context *ctx);
// Cuts the characters of each text element after the most a text operator takes in any
// font, with warning 2234. Does not raise.
void pdf_svg_cut_long_texts(pdf_svg_context *ctx);
// Gives a cloned record a context sharing the parsed document of `oldvg`. Raises 1000.
void pdf_svg_clone_context(pdf_vecgra *newvg, pdf_vecgra *oldvg);
// Frees the record's context; a record without one is left alone. Does not raise.
void pdf_cleanup_SVG(pdf_vecgra *vg);
// Frees the two vertex buffers. Does not raise.
void pdf_svg_free_vertices(pdf_svg_context *ctx);
// The document's title, description and metadata, or null. Do not raise.
const char *pdf_svg_get_title(pdf_vecgra *vg);
const char *pdf_svg_get_description(pdf_vecgra *vg);
const char *pdf_svg_get_metadata(pdf_vecgra *vg);

// ---- the passes --------------------------------------------------------------------------------

// The initial state: properties at their initial values, owner and slots set.
void pdf_svg_init_state(pdf_svg_context *ctx, node_pe *st);
// Saves the state under a referenced-only node (once per node). Raises 1000.
void pdf_svg_save_props(pdf_svg_context *ctx, const svg_e_node *node, const node_pe *st);
// The state saved under `node`, or null. Does not raise.
node_pe *pdf_svg_find_props(pdf_svg_context *ctx, const svg_e_node *node);
// The processing pass over one element and its subtree; null does nothing. Raises what the
// processors raise; past the caps on element visits and nesting the drawing stops with
// warning 3803.
void pdf_svg_process_element(pdf_svg_context *ctx, node_pe *st, const svg_e_node *node);
// The pre-processing pass over one element and its subtree.
void pdf_svg_preprocess_element(pdf_svg_context *ctx, node_pe *st, const svg_e_node *node,
                                int modes);
// Processes a referenced element in the caller's state with a slot area of its own (paint
// servers, clip paths, masks, use). An element already being processed through a reference
// (a cycle) or references nested deeper than PDF_SVG_MAX_REFDEPTH stop the drawing with
// warning 3803 (the load refuses what it finds of them).
void pdf_svg_jump_to_element(pdf_svg_context *ctx, node_pe *st, const svg_e_node *node);
// The reference guard alone, for processors that walk a referenced subtree themselves:
// enter is false where pdf_svg_jump_to_element stops (and then needs no leave); leave pops
// the innermost.
bool pdf_svg_enter_reference(pdf_svg_context *ctx, const svg_e_node *node);
void pdf_svg_leave_reference(pdf_svg_context *ctx);
// Opens a switch at the current level (its cases are chosen by the processing pass), and a
// viewport at the current level that becomes `vp`; both close when the pass leaves the
// level. Raise 1000.
void pdf_svg_push_switch(pdf_svg_context *ctx);
vp_state *pdf_svg_push_viewport(pdf_svg_context *ctx);
// The slot of element-specific attribute `attr` in elements of `type`, -1 none.
int pdf_svg_slot_of(int type, int attr);
// Installs the built-in sRGB profile as the default RGB colour space (unless devicergb),
// remembering the one it replaces. Raises the profile loader's errors.
void pdf_svg_write_srgb_profile(pdf_vecgra *vg);
// Puts the remembered default RGB colour space back. Does not raise.
void pdf_svg_restore_rgb_space(pdf_vecgra *vg);
// Renders the whole graphic into the open content. Raises what the passes raise.
void pdf_svg_render_template(pdf_vecgra *vg);

// ---- generator calls -------------------------------------------------------------------------

// Condition classes of pdf_svg_error: PDF_VG_ERR_* of pdf_vecgra.h.

// Reports a problem of the graphic: errnum (or -1: the error recorded in the core) is raised
// when the graphic's error conditions hold `cls`, else issued as a warning.
void pdf_svg_error(pdf_vecgra *vg, int errnum, int cls, const char *parm1, const char *parm2);

int pdf_svg_create_action(pdf_vecgra *vg, const char *type, const char *optlist);
// True when a Link annotation can be made in the current scope (a page, or the form of a
// group drawn on a page when `ongroup`); else the scope error is reported (a warning unless
// the condition internal asks for errors) and the link is to be dropped before its action is
// made. Raises 2100 under that condition.
bool pdf_svg_link_scope(pdf_vecgra *vg, bool ongroup);
// A Link annotation for `rect` (in the coordinates current in the content) inside `box`
// (page coordinates), made in page coordinates: at once, or in tagged output and inside a
// group's form (`outer`, the matrix from the form's space to the page) after the placement.
// `optlist` must not ask for user coordinates.
void pdf_svg_create_annotation(pdf_vecgra *vg, const pdc_rectangle *box, const pdc_rectangle *rect,
                               const char *optlist, const pdc_matrix *outer);
int pdf_svg_load_font(pdf_vecgra *vg, const char *fontname, const char *optlist, int attempt);
// A number that changes with the resources a font search reads (the search path, the font
// file resources, host fonts), entry by entry. Does not raise.
unsigned long pdf_svg_font_resources(PDF *p);
// Deletes the record's list of the font families SVG text searched in a document. Does not
// raise.
void pdf_svg_forget_families(pdf_vecgra_state *s);
// pdf__load_graphics of an SVG file under exactly the name given, no extension added: the
// font loader's names carry their extensions already.
int pdf_vecgra_load_file(PDF *p, const char *filename, const char *optlist);
int pdf_svg_load_iccprofile(pdf_vecgra *vg, const char *name, const char *optlist);
int pdf_svg_load_image(pdf_vecgra *vg, const char *type, const char *filename,
                       const char *optlist);
void pdf_svg_fit_image(pdf_vecgra *vg, int image, double x, double y, const char *optlist);
int pdf_svg_load_graphics(pdf_vecgra *vg, const char *type, const char *filename,
                          const char *optlist);
void pdf_svg_fit_graphics(pdf_vecgra *vg, int graphics, double x, double y,
                          const char *optlist);
int pdf_svg_begin_pattern(pdf_vecgra *vg, const pdc_rectangle *box, const pdc_matrix *m,
                          double xstep, double ystep);
void pdf_svg_end_pattern(pdf_vecgra *vg);
int pdf_svg_begin_template(pdf_vecgra *vg, double width, double height, const char *optlist);
// pdf_svg_begin_template for a form drawn where it begins (a group's, or one past the save
// levels of a content stream): its content state starts with the colours, line style and
// text state of the content it is drawn in, which it inherits.
int pdf_svg_begin_inline_form(pdf_vecgra *vg, const char *optlist);
void pdf_svg_end_template(pdf_vecgra *vg);
int pdf_svg_create_gstate(pdf_vecgra *vg, const char *optlist);
void pdf_svg_save(pdf_vecgra *vg);
void pdf_svg_restore(pdf_vecgra *vg);

#endif
