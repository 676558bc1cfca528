// Links of SVG graphics: the pending link of an `a` element and the Link annotation made from
// it, for the shapes inside the element and for linked SVG text.
#ifndef VELLOX_PDF_SVG_LINK_H
#define VELLOX_PDF_SVG_LINK_H

#include <type_traits>

#include "vecgra/pdf_svg_ctx.h"

// The pending link of an `a` element: its own attribute values, a copy of its state (for the
// view a local link jumps to) and the box that the linked content covers (llx, lly, urx, ury,
// an empty min-max box until something is added).
struct pdf_svg_link
{
    const svg_an *href;  // xlink:href of the `a` element
    const svg_an *title; // xlink:title, or null
    node_pe state;
    pdc_rectangle box;
};
static_assert(std::is_trivially_destructible_v<pdf_svg_link>);

// Fills `link` from the `a` element of `st` when a link annotation can be made of it: 1 then,
// else 0. Returns 0 silently when output is off, the placement does not convert links, the
// element is part of a clip path or mask, or it has no xlink:href; reports data links (10010), links to anything but a `view`
// element (10012) and URLs whose scheme is not http, https or mailto (10012). Raises what
// pdf_svg_error raises.
int pdf_svg_check_link(pdf_svg_context *ctx, node_pe *st, pdf_svg_link *link);

// Creates the Link annotation of `link` over the context's current `bbox` (in the coordinates
// current in the content): a URI action for a URL, a GoTo action to the view's rectangle for
// a local link. An unusable box gives warning 10013 and no link. Raises the action and
// annotation errors that the graphic's error conditions make errors.
void pdf_svg_create_link(pdf_svg_context *ctx, pdf_svg_link *link);

// Takes over the context's pending link record: the caller owns it (pdf_svg_delete_link) and
// the context holds none afterwards. Null when there is none. Does not raise.
pdf_svg_link *pdf_svg_take_link(pdf_svg_context *ctx);

// Frees a link record taken over from the context; null is fine. Does not raise.
void pdf_svg_delete_link(pdf_svg_context *ctx, pdf_svg_link *link);

// Whether `url`, trimmed of white space, begins with one of the schemes a link may use
// (http, https, mailto; letter case does not matter). Does not raise.
bool pdf_svg_link_scheme_allowed(const char *url);

// The pre-pass and pass processors of `a`.
void pdf_svg_epp_a(pdf_svg_context *ctx, node_pe *st, int modes);
void pdf_svg_epr_a(pdf_svg_context *ctx, node_pe *st);

// Frees what the link, group, clip-path and mask processors left in the context (a pending
// link, open group records) and clears the clip level: at the start of every rendering, and
// when the context goes. Does not raise.
void pdf_svg_reset_structures(pdf_svg_context *ctx);

// ---- groups, clip paths, masks, colour profiles (pdf_svg_group.cpp) ----------------------------

// Pre-pass of `g`: a group with an opacity below 1 gets an open group record. Raises 1000.
void pdf_svg_epp_g(pdf_svg_context *ctx, node_pe *st, int modes);
// Pass of `g`: begins the transparency-group template of its record, so that its content is
// drawn opaque inside it. Raises what the template calls raise under the error conditions.
void pdf_svg_epr_g(pdf_svg_context *ctx, node_pe *st);
// After the children of a `g`: ends its template and draws it under the group's opacity;
// pops the record. Raises what the template and graphics-state calls raise.
void pdf_svg_end_tgroup(pdf_svg_context *ctx, node_pe *st);
// Before the properties of a use, svg, a, text or a shape filled and stroked whose own
// opacity is below 1: begins a transparency group for it, as g has, so
// that the element composites once and its own state is written inside the group's form.
// True when a group record was pushed: pdf_svg_end_tgroup ends it after the element's
// restore. Raises what the template calls raise.
bool pdf_svg_begin_opacity_group(pdf_svg_context *ctx, node_pe *st);
// The matrix from the space of the innermost open group form to the content the outermost
// form is drawn into, in *outer; true when a form is open and the outermost one is drawn on
// a page. Does not raise.
bool pdf_svg_group_outer_matrix(pdf_svg_context *ctx, pdc_matrix *outer);
// The opacity the form of the element's own group carries, 1 when it has none. Does not
// raise.
double pdf_svg_own_group_opacity(pdf_svg_context *ctx, node_pe *st);
// After the properties of an element with such a group: it draws opaque inside the form.
// Does not raise beyond the graphics-state calls.
void pdf_svg_opaque_in_group(pdf_svg_context *ctx, node_pe *st);
// After the children of any element (also one not drawn): closes what the element's processor
// began, the transparency group of a `g`, the skipped content of a clipPath or mask. Raises
// what pdf_svg_end_tgroup raises.
void pdf_svg_end_structure(pdf_svg_context *ctx, node_pe *st);
// Pass of clipPath, reached through the clip-path property at a raised clip level: settles
// rule and units and, for box units, maps the outlines onto the box (10013 when there is
// none: the element is clipped away). Does not raise beyond the warning.
void pdf_svg_epr_clippath(pdf_svg_context *ctx, node_pe *st);
// Pass of color-profile: loads the profile file it links to into the parent's state; data
// and element links are 10010 under the condition internal. Raises what pdf_svg_error and
// the profile loader raise.
void pdf_svg_epr_color_profile(pdf_svg_context *ctx, node_pe *st);
// Pass of mask, reached through the mask property: settles the mask region and units and
// begins the template of the soft mask that the property ends. Raises what the template
// calls raise.
void pdf_svg_epr_mask(pdf_svg_context *ctx, node_pe *st);

// Puts the processors of a, clipPath, color-profile and mask into the dispatch tables (g has
// its own rows in the renderer, which also calls pdf_svg_end_structure).
constexpr void pdf_svg_add_structure_processors(pdf_svg_dispatch *d)
{
    d->epproc[SVG_T_A] = pdf_svg_epp_a;
    d->eproc[SVG_T_A] = pdf_svg_epr_a;
    d->eproc[SVG_T_CLIPPATH] = pdf_svg_epr_clippath;
    d->eproc[SVG_T_COLOR_PROFILE] = pdf_svg_epr_color_profile;
    d->eproc[SVG_T_MASK] = pdf_svg_epr_mask;
}

#endif
