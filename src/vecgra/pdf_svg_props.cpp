// Presentation properties of the SVG renderer: initial values, font keywords and transforms.
#include "vecgra/pdf_svg_props.h"

#include <math.h>
#include <string.h>

#include "core/pdc_logg.h"
#include "core/pdc_vector.h"
#include "graphics/pdf_gstate.h"
#include "svg/svg_parser.h"
#include "vecgra/pdf_svg_ctx.h"
#include "vecgra/pdf_svg_paint.h"

namespace
{

// Turns parsed SVG attribute values into the property part of an element's render state. A state
// starts with the initial values or as a copy of its parent's, and the attribute processors then
// overwrite single fields, so leaving a field alone is how most of them inherit. Relative values
// such as larger, wider or bolder are worked out from the parent state, not from the field being
// written. Transforms take another path: they are composed into a matrix that goes to the pre-pass
// matrices, the clip transformation or the page content, depending on the context's flags and clip
// level.
struct kw_pair
{
    // What the tables are searched by: a keyword number in the size and stretch tables, a class
    // number from 1 to 9 in the weight table.
    int keyword;
    int value;
};

// Font-size keywords with their sizes in tenths of a user unit.
constexpr kw_pair pdf_svg_font_size[] = {
    {SVG_KW_XX_SMALL, 20}, {SVG_KW_X_SMALL, 60},  {SVG_KW_SMALL, 100},    {SVG_KW_MEDIUM, 140},
    {SVG_KW_LARGE, 180},   {SVG_KW_X_LARGE, 220}, {SVG_KW_XX_LARGE, 260},
};

// Stretch keywords in order of width.
constexpr kw_pair pdf_svg_font_stretch[] = {
    {SVG_KW_ULTRA_CONDENSED, 1}, {SVG_KW_EXTRA_CONDENSED, 2}, {SVG_KW_CONDENSED, 3},
    {SVG_KW_SEMI_CONDENSED, 4},  {SVG_KW_NORMAL, 5},          {SVG_KW_SEMI_EXPANDED, 6},
    {SVG_KW_EXPANDED, 7},        {SVG_KW_EXTRA_EXPANDED, 8},  {SVG_KW_ULTRA_EXPANDED, 9},
};

// Weight classes with their weights; class 4 has none (the font selection takes 400).
constexpr kw_pair pdf_svg_font_weight[] = {
    {1, 100}, {2, 200}, {3, 300}, {5, 500}, {6, 600}, {7, 700}, {8, 800}, {9, 900},
};

// Runs at compile time and checks that row i holds level i + 1. pdf_svg_step_fontstretch takes the
// neighbouring row as the next width, so a row moved or inserted out of order would make it step
// to the wrong keyword.
constexpr bool stretch_in_order()
{
    for (size_t i = 0; i < sizeof pdf_svg_font_stretch / sizeof pdf_svg_font_stretch[0]; ++i)
        if (pdf_svg_font_stretch[i].value != (int)i + 1)
            return false;
    return true;
}
static_assert(stretch_in_order(), "stretch levels follow the table order");

} // namespace

// Fields not named here stay at the zero of the memset: null pointers for dashes, markers,
// decorations and font families, and 0 for counts, spacings and the baseline shift. Only fields
// whose initial value is not zero really need a line, so a new field needs one when zero would
// mean something else.
void pdf_svg_props_init(pdf_svg_props *pr)
{
    memset(pr, 0, sizeof *pr);
    pr->cliprule = SVG_KW_NONZERO;
    pr->color = 0;
    pr->fill.kind = SVG_PAINT_COLOR;
    pr->fill.color = 0;
    pr->fill.fallback = -1;
    pr->fillopacity = 1.0;
    // Pattern handles count as missing when negative, the same sign pdf_svg_make_pattern uses for
    // a pattern it cannot create, so the zero of the memset would not do here.
    pr->fillpattern = -1;
    pr->fillgstate = -1;
    pr->fillrgb = 0;
    pr->fillrule = SVG_KW_NONZERO;
    pr->opacitygstate = -1;
    pr->opacity = 1.0;
    pr->stopcolor = 0;
    pr->stopopacity = 1.0;
    pr->stroke.kind = SVG_PAINT_NONE;
    pr->stroke.fallback = -1;
    pr->linecap = SVG_KW_BUTT;
    pr->linejoin = SVG_KW_MITER;
    pr->miterlimit = 4.0;
    pr->strokeopacity = 1.0;
    pr->strokepattern = -1;
    pr->strokegstate = -1;
    // No colour, matching the stroke kind none; fill in contrast starts as black, 0.
    pr->strokergb = -1;
    pr->strokewidth = 1.0;
    pr->iccprofile = -1;
    pr->fontstretch = SVG_KW_NORMAL;
    pr->fontstyle = SVG_KW_NORMAL;
    // A class, not a weight: 4 is normal, and bolder and lighter step from it.
    pr->fontweight = 4;
    pr->font = -1;
    pr->fontsize = 12.0;
    // Half the initial font size; pdf_svg_apr_font_size falls back on the same pair, 12 and 6, for
    // an element without a parent.
    pr->xheight = 6.0;
    pr->fontvariant = SVG_KW_NORMAL;
    pr->direction = SVG_KW_LTR;
    pr->kerning = PDF_SVG_UNSET;
    pr->textanchor = SVG_KW_START;
    pr->unicodebidi = SVG_KW_NORMAL;
    pr->writingmode = SVG_KW_LR_TB;
    pr->display = SVG_KW_INLINE;
    pr->overflow = SVG_KW_VISIBLE;
    pr->visibility = SVG_KW_VISIBLE;
    pr->clipleft = pr->clipbottom = pr->clipright = pr->cliptop = PDF_SVG_UNSET;
    // Must be the identity and not zeros, since clip transforms are multiplied into it.
    pdc_identity_matrix(&pr->cliptrafo);
}

// Finds the keyword's row and moves one row in the sign of the direction; 0 counts as wider. For
// example, normal is row 4, so -1 gives row 3, semi-condensed, while ultra-expanded at row 8 would
// step to 9 and stays at 8.
int pdf_svg_step_fontstretch(int keyword, int direction)
{
    const int n = (int)(sizeof pdf_svg_font_stretch / sizeof pdf_svg_font_stretch[0]);
    for (int i = 0; i < n; ++i)
        if (pdf_svg_font_stretch[i].keyword == keyword)
        {
            int j = i + (direction < 0 ? -1 : 1);
            if (j < 0 || j >= n)
                j = i;
            return pdf_svg_font_stretch[j].keyword;
        }
    return keyword;
}

// The table holds tenths, so medium, 140, gives 14.0. No row holds 0, which lets the caller read 0
// as "not an absolute size keyword".
double pdf_svg_font_size_keyword(int keyword)
{
    for (const kw_pair &k : pdf_svg_font_size)
        if (k.keyword == keyword)
            return k.value / 10.0;
    return 0.0;
}

int pdf_svg_font_weight_of_class(int cls)
{
    for (const kw_pair &k : pdf_svg_font_weight)
        if (k.keyword == cls)
            return k.value;
    return 0;
}

// ---- property processors ---------------------------------------------------------------------

namespace
{

// "inherit" leaves the inherited value; values whose typed part cannot tell it from a value
// (colours, plain numbers) are told by their text.
bool is_inherit_text(const svg_an *v)
{
    return v->text && strcmp(v->text, "inherit") == 0;
}

// The keyword of a value of kind key, or of a number with a keyword in its place.
int key_of(const svg_an *v)
{
    // The typed part is a union, so the attribute's kind in the table decides which member may be
    // read.
    return svg_attr_table[v->index].kind == SVG_K_AN_KEY ? v->u.key : v->u.len.key;
}

// Stores a keyword-valued property unless it is "inherit".
void store_key(int *field, const svg_an *v)
{
    // Key 0 means no keyword was recognised; the field then keeps its value just as for "inherit".
    int k = key_of(v);
    if (k != SVG_KW_INHERIT && k != 0)
        *field = k;
}

void log3(pdf_svg_context *ctx, const char *fmt, int value)
{
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, fmt, value);
}

// letter-spacing and word-spacing: keywords and percentages give 0.
void spacing(pdf_svg_context *ctx, node_pe *st, const svg_an *v, double *field)
{
    double val = 0.0;
    if (v->u.len.key == 0 && v->unit != SVG_U_PERCENT)
        val = pdf_svg_convert_length(ctx, st, v->u.len.num, v->unit, PDF_SVG_OTHER, nullptr);
    if (val != *field)
        *field = val;
}

// The decoration of `kind` with the paint and dashes in effect in the state. Decorations serve
// only the rendering under way, so they live in the call's temporary memory.
text_deco *new_deco(pdf_svg_context *ctx, node_pe *st, int kind)
{
    // The temporary memory is charged to this name, the processor that asks for the decoration.
    static const char fn[] = "pdf_svg_apr_text_decoration";
    const pdf_svg_props &pr = st->pr;
    // Zeroed memory, so the dash array is null and its count 0 when the state has no dashes and
    // the block below is skipped.
    text_deco *td =
        static_cast<text_deco *>(pdc_calloc_tmp(ctx->core, sizeof *td, fn, nullptr, nullptr));
    td->kind = kind;
    td->colortype = ctx->colortype;
    // The paint is copied by value: a descendant that changes its own fill or stroke does not
    // alter a decoration it inherited by pointer.
    td->fillpattern = pr.fillpattern;
    td->fillcolor = pr.fillrgb;
    td->fillopacity = pr.fillopacity;
    td->strokepattern = pr.strokepattern;
    td->strokecolor = pr.strokergb;
    td->strokeopacity = pr.strokeopacity;
    td->strokewidth = pr.strokewidth;
    td->dashoffset = pr.dashoffset;
    // The room is sized from the count of dash values before the array itself is fetched, so it
    // has to cover whatever count pdf_svg_get_dasharray then returns.
    int room = pdf_svg_dash_entries(pr.dashcount);
    if (room > 0)
    {
        // the room first: nothing may raise while the dash array is held
        double *keep = static_cast<double *>(
            pdc_malloc_tmp(ctx->core, pdc_mul_size(ctx->core, (size_t)room, sizeof(double), fn), fn,
                           nullptr, nullptr));
        double *dash;
        int n = pdf_svg_get_dasharray(ctx, st, &dash);
        if (n > 0)
            memcpy(keep, dash, sizeof(double) * (size_t)n);
        // The fetched array is released on both paths, also when it gave no entries; only the
        // temporary copy outlives this block.
        pdc_free(ctx->core, dash);
        td->dasharray = n > 0 ? keep : nullptr;
        td->dashcount = n;
    }
    return td;
}

} // namespace

// Replaces the three slots as a whole, so "none" clears inherited decorations. Slots follow word
// positions: for "underline blink line-through" the first holds the underline, the second is null
// and the third holds the line-through. Only a leading "inherit" keeps the parent's pointers.
void pdf_svg_apr_text_decoration(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    const svg_keylist &kl = v->u.keys;
    if (kl.count >= 1 && kl.keys[0] == SVG_KW_INHERIT)
        return;
    // one slot per word; words past the third are ignored
    for (int i = 0; i < 3; ++i)
    {
        st->pr.textdeco[i] = nullptr;
        int k = i < kl.count ? kl.keys[i] : 0;
        int kind = k == SVG_KW_UNDERLINE      ? PDF_SVG_DECO_UNDERLINE
                   : k == SVG_KW_OVERLINE     ? PDF_SVG_DECO_OVERLINE
                   : k == SVG_KW_LINE_THROUGH ? PDF_SVG_DECO_LINETHROUGH
                                              : 0;
        if (kind != 0)
            st->pr.textdeco[i] = new_deco(ctx, st, kind);
    }
}

// Sub and super are stored as markers of opposite sign, -1e18 and 1e18, to be resolved by whoever
// reads the field; any code that adds or scales the shift must test for them first. Other values
// become user units, with percentages taken of the font size: 50% at size 12 gives 6.
void pdf_svg_apr_baseline_shift(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    switch (v->u.len.key)
    {
    case SVG_KW_INHERIT:
        return;
    case SVG_KW_BASELINE:
        st->pr.baselineshift = 0;
        return;
    case SVG_KW_SUB:
        st->pr.baselineshift = PDF_SVG_UNSET;
        return;
    case SVG_KW_SUPER:
        st->pr.baselineshift = -PDF_SVG_UNSET;
        return;
    default:
        st->pr.baselineshift =
            pdf_svg_convert_length(ctx, st, v->u.len.num, v->unit, PDF_SVG_OTHER, &st->pr.fontsize);
    }
}

int32_t pdf_svg_current_color(const node_pe *st)
{
    // Attributes come in document order: a color given after currentColor still counts.
    const svg_an *own = st->node ? svg_node_value(st->node, PDF_SVG_A_COLOR) : nullptr;
    return own && !is_inherit_text(own) ? own->u.color : st->pr.color;
}

void pdf_svg_apr_color(pdf_svg_context *, node_pe *st, const svg_an *v)
{
    if (!is_inherit_text(v))
        st->pr.color = v->u.color;
}

void pdf_svg_apr_color_profile(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    int k = v->u.profile.key;
    if (k == SVG_KW_AUTO || k == SVG_KW_SRGB || k == SVG_KW_INHERIT || !v->u.profile.name)
        return;
    // Cleared before the lookup, so a name that leads to no usable profile leaves no profile
    // instead of the inherited one.
    st->pr.iccprofile = -1;
    const svg_e_node *profile = svg_name_to_nid(ctx->parser, v->u.profile.name);
    // only color-profile elements, and none while one is loaded: a profile naming itself
    if (profile && profile->type == SVG_T_COLOR_PROFILE && ctx->profiledepth == 0)
    {
        // The depth is raised around the jump because processing the profile element can come back
        // to this function through that element's own attributes; the test above then stops the
        // recursion.
        ++ctx->profiledepth;
        pdf_svg_jump_to_element(ctx, st, profile);
        --ctx->profiledepth;
    }
}

void pdf_svg_apr_direction(pdf_svg_context *, node_pe *st, const svg_an *v)
{
    store_key(&st->pr.direction, v);
}

void pdf_svg_apr_display(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    log3(ctx, "\t\t\tdisplay=%d\n", v->u.key);
    store_key(&st->pr.display, v);
}

void pdf_svg_apr_fill_rule(pdf_svg_context *, node_pe *st, const svg_an *v)
{
    store_key(&st->pr.fillrule, v);
}

// The count, codes and names describe one list and must change together. The pointers are borrowed
// from the attribute value, so that value has to outlive the state.
void pdf_svg_apr_font_family(pdf_svg_context *, node_pe *st, const svg_an *v)
{
    const svg_namelist &n = v->u.names;
    if (n.count < 1 || (n.codes && n.codes[0] == SVG_KW_INHERIT))
        return;
    st->pr.fontfamilycount = n.count;
    st->pr.fontfamilycodes = n.codes;
    st->pr.fontfamilynames = n.names;
}

void pdf_svg_apr_font_size(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    const pdf_svg_props *parent = st->parent ? &st->parent->pr : nullptr;
    const double pfs = parent ? parent->fontsize : 12.0;
    const double pxh = parent ? parent->xheight : 6.0;
    int k = v->u.len.key;
    // Looked up before the branches so that the last one can tell an absolute keyword, which
    // already has its size here, from an unknown one, which gave 0 and leaves the field alone.
    double size = pdf_svg_font_size_keyword(k);
    if (k == SVG_KW_INHERIT)
        return;
    if (k == 0)
    {
        if (v->unit == SVG_U_EM)
            size = v->u.len.num * pfs;
        else if (v->unit == SVG_U_EX)
            size = v->u.len.num * pxh;
        else
            size = pdf_svg_convert_length(ctx, st, v->u.len.num, v->unit, PDF_SVG_OTHER,
                                          &st->pr.fontsize);
    }
    else if (k == SVG_KW_LARGER)
        size = pfs + 2;
    else if (k == SVG_KW_SMALLER)
        size = pfs - 2 <= 2 ? 2 : pfs - 2;
    else if (size == 0.0)
        return; // not a font-size keyword
    st->pr.fontsize = size;
}

void pdf_svg_apr_font_size_adjust(pdf_svg_context *, node_pe *st, const svg_an *v)
{
    if (v->u.len.key == SVG_KW_INHERIT)
        return;
    // "none" is stored as 0, which is also the initial value.
    st->pr.fontsizeadjust = v->u.len.key == SVG_KW_NONE ? 0.0 : v->u.len.num;
}

// Narrower and wider start from the parent's stretch, so the result does not depend on what this
// state's field holds at the time. Wider under a normal parent gives semi-expanded.
void pdf_svg_apr_font_stretch(pdf_svg_context *, node_pe *st, const svg_an *v)
{
    int k = v->u.key;
    int parent = st->parent ? st->parent->pr.fontstretch : SVG_KW_NORMAL;
    if (k == SVG_KW_NARROWER || k == SVG_KW_WIDER)
        st->pr.fontstretch = pdf_svg_step_fontstretch(parent, k == SVG_KW_WIDER ? 1 : -1);
    else
        store_key(&st->pr.fontstretch, v);
}

void pdf_svg_apr_font_style(pdf_svg_context *, node_pe *st, const svg_an *v)
{
    store_key(&st->pr.fontstyle, v);
}

void pdf_svg_apr_font_variant(pdf_svg_context *, node_pe *st, const svg_an *v)
{
    store_key(&st->pr.fontvariant, v);
}

// Bolder and lighter move two classes from the parent and stop at the ends: 4 becomes 6, 8 becomes
// 9 and 2 becomes 1. The last branch takes the key itself as the class, so keyword numbers that
// can arrive here must lie outside 1 to 9.
void pdf_svg_apr_font_weight(pdf_svg_context *, node_pe *st, const svg_an *v)
{
    int k = v->u.key;
    int parent = st->parent ? st->parent->pr.fontweight : 4;
    if (k == SVG_KW_BOLDER)
        st->pr.fontweight = parent + 2 > 9 ? 9 : parent + 2;
    else if (k == SVG_KW_LIGHTER)
        st->pr.fontweight = parent - 2 < 1 ? 1 : parent - 2;
    else if (k == SVG_KW_NORMAL || k == SVG_KW_REGULAR)
        st->pr.fontweight = 4; // "regular" is the normal weight, not a class of its own
    else if (k == SVG_KW_BOLD)
        st->pr.fontweight = 7;
    else if (k >= 1 && k <= 9)
        st->pr.fontweight = k;
}

void pdf_svg_apr_kerning(pdf_svg_context *, node_pe *st, const svg_an *v)
{
    // the number as written: kerning's unit is not applied
    st->pr.kerning = v->u.len.key != 0 ? PDF_SVG_UNSET : v->u.len.num;
}

void pdf_svg_apr_letter_spacing(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    spacing(ctx, st, v, &st->pr.letterspacing);
}

// Folds four keywords into two, so that later code need only test for hidden. Other keys,
// "inherit" among them, keep the inherited value.
void pdf_svg_apr_overflow(pdf_svg_context *, node_pe *st, const svg_an *v)
{
    int k = v->u.key;
    if (k == SVG_KW_AUTO || k == SVG_KW_VISIBLE)
        st->pr.overflow = SVG_KW_VISIBLE;
    else if (k == SVG_KW_HIDDEN || k == SVG_KW_SCROLL)
        st->pr.overflow = SVG_KW_HIDDEN;
}

// currentColor is resolved here to a fixed colour, through pdf_svg_current_color, so a color
// attribute later in the same element still counts. "inherit" reads the parent's value, or black
// without a parent; other kinds leave the field as it is.
void pdf_svg_apr_stop_color(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    if (v->sub == SVG_PAINT_CURRENTCOLOR)
        st->pr.stopcolor = pdf_svg_current_color(st);
    else if (v->sub == SVG_PAINT_INHERIT)
        st->pr.stopcolor = st->parent ? st->parent->pr.stopcolor : 0;
    else if (v->sub == SVG_PAINT_COLOR)
        st->pr.stopcolor = v->u.ref.color;
    log3(ctx, "\t\t\tstop_color=#%06X\n", st->pr.stopcolor);
}

void pdf_svg_apr_stop_opacity(pdf_svg_context *, node_pe *st, const svg_an *v)
{
    if (!is_inherit_text(v))
        st->pr.stopopacity = v->u.len.num;
}

void pdf_svg_apr_text_anchor(pdf_svg_context *, node_pe *st, const svg_an *v)
{
    store_key(&st->pr.textanchor, v);
}

void pdf_svg_apr_unicode_bidi(pdf_svg_context *, node_pe *st, const svg_an *v)
{
    store_key(&st->pr.unicodebidi, v);
}

void pdf_svg_apr_visibility(pdf_svg_context *, node_pe *st, const svg_an *v)
{
    store_key(&st->pr.visibility, v);
}

void pdf_svg_apr_word_spacing(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    spacing(ctx, st, v, &st->pr.wordspacing);
}

void pdf_svg_apr_writing_mode(pdf_svg_context *, node_pe *st, const svg_an *v)
{
    store_key(&st->pr.writingmode, v);
}

void pdf_svg_apr_xml_base(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    // Stored even when null, and only as a pointer to the attribute's text; it is not joined with
    // an outer base.
    st->pr.xmlbase = v->text;
    if (ctx->loglevel >= 3)
        pdc_logg(ctx->core, "\t\t\txml:base=\"%s\"\n", v->text ? v->text : "");
}

void pdf_svg_apr_xml_space(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    log3(ctx, "\t\t\txml:space=%d\n", v->u.key);
    st->pr.xmlspace = v->u.key == SVG_KW_PRESERVE ? 1 : 0;
}

// With T × M the value's own matrix acts on a point first and the old M after it. If T moves by
// (10, 20) and M doubles, the point (1, 1) goes to (11, 21) and then to (22, 42). The caller must
// have set M beforehand, as it is only multiplied into. A missing value counts as invalid, just
// like a matrix that collapses the plane.
bool pdf_svg_get_transform(pdf_svg_context *ctx, pdc_matrix *M, const svg_an *v)
{
    pdc_matrix T;
    const svg_trafo *t = v->u.trafo;
    double m[6] = {1, 0, 0, 1, 0, 0};
    bool known = t && svg_trafo_kind_matrix(t->kind, t->p, m);
    T = {m[0], m[1], m[2], m[3], m[4], m[5]};
    if (ctx->loglevel >= 5)
    {
        pdc_logg(ctx->core, "\t\t\ttransform of type=%d processing:", t ? t->kind : -1);
        if (known)
            pdc_logg(ctx->core, " matrix=[%g %g %g %g %g %g]", T.a, T.b, T.c, T.d, T.e, T.f);
    }
    if (!known || pdc_is_degenerate_matrix(&T))
    {
        if (ctx->loglevel >= 5)
            pdc_logg(ctx->core, " (invalid)\n");
        return false;
    }
    if (ctx->loglevel >= 5)
        pdc_logg(ctx->core, "\n");
    if (!pdc_is_identity_matrix(&T))
        pdc_multiply_matrix(&T, M);
    return true;
}

// The matrix of an element's transform value into *M; a "use" whose position has units
// moves its content by their lengths first (the reader folded plain numbers in already).
static bool element_transform(pdf_svg_context *ctx, node_pe *st, const svg_an *v, pdc_matrix *M)
{
    pdc_identity_matrix(M);
    if (!pdf_svg_get_transform(ctx, M, v))
        return false;
    if (st->node != nullptr && st->node->type == SVG_T_USE && (st->node->flags & SVG_NF_USEPOS))
    {
        pdc_matrix D;
        pdc_translation_matrix(
            pdf_svg_value_length(ctx, st, pdf_svg_elem_attr(st, "x"), PDF_SVG_HORIZONTAL, 0),
            pdf_svg_value_length(ctx, st, pdf_svg_elem_attr(st, "y"), PDF_SVG_VERTICAL, 0), &D);
        // Multiplied in after the transform, so the move acts on the content first and the
        // element's transform then applies to the moved content. A position that is missing counts
        // as 0.
        pdc_multiply_matrix(&D, M);
    }
    return true;
}

// Pre-pass counterpart that writes no content: the matrix goes into the context's own matrices.
// During a child pre-pass only pptrafo takes it and ctm is left as it was. An invalid transform
// changes neither and, unlike in the processing pass, sets no flag.
void pdf_svg_app_transform(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    pdc_matrix M;
    if (!element_transform(ctx, st, v, &M))
        return;
    pdc_multiply_matrix(&M, &ctx->pptrafo);
    if (!(ctx->flags & PDF_SVG_RF_CHILD_PREPASS))
        pdc_multiply_matrix(&M, &ctx->ctm);
}

void pdf_svg_apr_transform(pdf_svg_context *ctx, node_pe *st, const svg_an *v)
{
    pdc_matrix M;
    // Inside a clip path the transform is collected in the state, where children inherit it by
    // copy, and nothing is written to the page. An invalid one is skipped there without setting
    // the flag.
    if (ctx->cliplevel > 0)
    {
        if (element_transform(ctx, st, v, &M))
            pdc_multiply_matrix(&M, &st->pr.cliptrafo);
        return;
    }
    if (!element_transform(ctx, st, v, &M))
    {
        // The function has no result to return, so the flag carries the failure to the code that
        // handles the element.
        ctx->flags |= PDF_SVG_RF_INVALID_TRANSFORM;
        return;
    }
    // The matrix is written only while output is on, and an identity is left out because it would
    // change nothing.
    if (ctx->output == 1 && ctx->cliplevel == 0 && !pdc_is_identity_matrix(&M))
        pdf_concat_raw(ctx->p, &M);
}
