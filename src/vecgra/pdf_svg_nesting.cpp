// What drawing a parsed graphic will nest and visit, measured when it is loaded: a graphic
// that drawing could not finish (references in a cycle, chains deeper than the passes
// recurse, references that fan out beyond the visits of a rendering) is refused by its load,
// and texts longer than a text operator takes are cut there, so that a graphic once loaded
// is always drawn.
#include "vecgra/pdf_svg_ctx.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "core/pdc_logg.h"

namespace
{

// What the elements below a node need: the levels of the deepest path (the node's own
// included) and the element visits of drawing it once; 0 levels while the node is open.
struct nest_entry
{
    const svg_e_node *node;
    int levels;
    long visits;
};
static_assert(std::is_trivially_destructible_v<nest_entry>);

// An open node of the walk: the next value and the next child to look at.
struct nest_frame
{
    const svg_e_node *node;
    int value;
    const svg_e_node *child;
    int levels;
    long visits;
};
static_assert(std::is_trivially_destructible_v<nest_frame>);

struct nest_walk
{
    nest_entry *slots;
    size_t mask, used;
    long cap; // visits beyond which drawing stops
};

nest_entry *slot_of(nest_walk *w, const svg_e_node *node)
{
    size_t h = (size_t)((uintptr_t)node >> 4) * 0x9E3779B97F4A7C15ull;
    for (size_t i = h & w->mask;; i = (i + 1) & w->mask)
        if (w->slots[i].node == node || w->slots[i].node == nullptr)
            return &w->slots[i];
}

bool named(const svg_an *v, const char *name)
{
    return strcmp(svg_attr_table[v->index].name, name) == 0;
}

// The element that drawing `node` goes on to through its value `v`, or null: the content
// of a use or a tref, and the clip paths, masks and patterns that properties name.
// Gradients lend their stops only; the chains of pattern templates and markers that use
// markers are followed, and their cycles ended, where they are drawn.
const svg_e_node *drawn_target(const svg_e_node *node, const svg_an *v)
{
    const svg_e_node *t = v->target;
    if (t == nullptr || v->link != SVG_LINK_LOCAL)
        return nullptr;
    if (v->index == SVG_A_HREF && node->type == SVG_T_TREF)
    {
        // the text a tref stands in is no text for it to take (an invalid link)
        for (const svg_e_node *a = node->parent; a != nullptr; a = a->parent)
            if (a == t)
                return nullptr;
        return t;
    }
    if (v->index == SVG_A_HREF)
        return node->type == SVG_T_USE ? t : nullptr;
    if (named(v, "clip-path"))
        return t->type == SVG_T_CLIPPATH ? t : nullptr;
    if (named(v, "mask"))
        return t->type == SVG_T_MASK ? t : nullptr;
    if (named(v, "fill") || named(v, "stroke"))
        return t->type == SVG_T_PATTERN ? t : nullptr;
    return nullptr;
}

// The next element drawing goes on to from the frame's node: its references first, then
// the children drawn where they stand.
const svg_e_node *next_edge(nest_frame *f)
{
    const svg_e_node *n = f->node;
    while (f->value < n->nvalues)
    {
        const svg_e_node *t = drawn_target(n, &n->values[f->value++]);
        if (t != nullptr)
            return t;
    }
    while (f->child != nullptr)
    {
        const svg_e_node *c = f->child;
        f->child = c->next;
        if (c->type >= 0 && c->type < SVG_ELEM_COUNT &&
            !(svg_elem_table[c->type].classbits & (PDF_SVG_EF_NOCHILD | PDF_SVG_EF_REFONLY)))
            return c;
    }
    return nullptr;
}

// Raises 3803 saying what was too much.
void refuse(pdf_svg_context *ctx, const char *what)
{
    pdc_logg_cond(ctx->core, 1, trc_vecgra, "\tgraphic refused: %s\n", what);
    pdc_error(ctx->core, PDF_E_SVG_INFINITE_LOOP_THREATENS, what, nullptr, nullptr, nullptr);
}

void refuse_depth(pdf_svg_context *ctx, long depth)
{
    refuse(ctx, pdc_errprintf(ctx->core,
                              "elements and references nest %ld levels deep, more than the %d "
                              "a graphic may",
                              depth, PDF_SVG_MAX_NESTING - 1));
}

void refuse_visits(pdf_svg_context *ctx, long visits, long cap)
{
    refuse(ctx, pdc_errprintf(ctx->core,
                              "references fan out to %ld element visits, more than the %ld one "
                              "rendering draws (each element once and %ld more)",
                              visits, cap, PDF_SVG_MAX_VISITS));
}

} // namespace

void pdf_svg_check_nesting(pdf_svg_context *ctx)
{
    pdc_core *pdc = ctx->core;
    if (ctx->root == nullptr)
        return;
    // every element once, at most half the slots taken
    size_t count = (size_t)svg_elements_read(ctx->parser) + 2, cap = 16;
    while (cap < 2 * count)
        cap *= 2;
    nest_walk w;
    w.slots = static_cast<nest_entry *>(pdc_calloc_tmp(
        pdc, pdc_mul_size(pdc, cap, sizeof(nest_entry), "pdf_svg_check_nesting"),
        "pdf_svg_check_nesting", nullptr, nullptr));
    w.mask = cap - 1;
    w.used = 1;
    // each element drawn once, and what references multiply on top: the size of a drawing
    // without references is no fan-out
    w.cap = PDF_SVG_MAX_VISITS + svg_elements_read(ctx->parser);
    // the open path, never deeper than the passes may nest
    nest_frame *path = static_cast<nest_frame *>(pdc_malloc_tmp(
        pdc, PDF_SVG_MAX_NESTING * sizeof(nest_frame), "pdf_svg_check_nesting", nullptr, nullptr));
    int depth = 0;
    path[depth++] = {ctx->root, 0, ctx->root->first_child, 0, 0};
    *slot_of(&w, ctx->root) = {ctx->root, 0, 0};
    while (depth > 0)
    {
        nest_frame *f = &path[depth - 1];
        const svg_e_node *next = next_edge(f);
        if (next == nullptr)
        {
            int levels = f->levels + 1;
            long visits = f->visits + 1;
            *slot_of(&w, f->node) = {f->node, levels, visits};
            --depth;
            if (depth > 0)
            {
                nest_frame *up = &path[depth - 1];
                up->levels = levels > up->levels ? levels : up->levels;
                up->visits = up->visits + visits > w.cap ? w.cap + 1 : up->visits + visits;
                if (up->visits > w.cap)
                {
                    refuse_visits(ctx, up->visits, w.cap);
                    return;
                }
            }
            continue;
        }
        nest_entry *e = slot_of(&w, next);
        if (e->node != nullptr && e->levels == 0)
        {
            pdc_logg_cond(pdc, 1, trc_vecgra, "\treference cycle through element \"%s\"\n",
                          svg_nid_to_name(ctx->parser, next));
            refuse(ctx, "references in a cycle");
            return;
        }
        if (e->node != nullptr)
        {
            // drawn again from here: the levels above it add to its own
            if (depth + e->levels >= PDF_SVG_MAX_NESTING)
            {
                refuse_depth(ctx, depth + e->levels);
                return;
            }
            f->levels = e->levels > f->levels ? e->levels : f->levels;
            f->visits = f->visits + e->visits > w.cap ? w.cap + 1 : f->visits + e->visits;
            if (f->visits > w.cap)
            {
                refuse_visits(ctx, f->visits, w.cap);
                return;
            }
            continue;
        }
        if (depth + 1 >= PDF_SVG_MAX_NESTING)
        {
            refuse_depth(ctx, depth + 1);
            return;
        }
        // the table holds every element at half its size; more than the reader counted
        // leaves the rest to the limits of drawing
        if (2 * ++w.used >= cap)
            break;
        *e = {next, 0, 0};
        path[depth++] = {next, 0, next->first_child, 0, 0};
    }
    pdc_free_tmp(pdc, path);
    pdc_free_tmp(pdc, w.slots);
}

// The characters of one text element: two bytes each where a font's codes are wide, so
// that the longest text a text operator takes holds them whatever the font.
#define PDF_SVG_MAX_TEXT_CHARS (32763 / 2)

namespace
{

// The next node after `n` in document order within `top`, its children skipped when
// `down` is false; null past the end.
const svg_e_node *next_in(const svg_e_node *n, const svg_e_node *top, bool down)
{
    if (down && n->first_child != nullptr)
        return n->first_child;
    for (; n != top; n = n->parent)
        if (n->next != nullptr)
            return n->next;
    return nullptr;
}

// Cuts the character data of the text element `text` after `max` characters: the node
// that reaches the limit ends there, the later ones are emptied. The number of characters
// it held.
size_t cut_text(const svg_e_node *text, size_t max)
{
    size_t chars = 0;
    for (const svg_e_node *n = text->first_child; n != nullptr; n = next_in(n, text, true))
    {
        if (n->type != SVG_T_CHARDATA || n->text == nullptr)
            continue;
        for (char *c = n->text; *c != 0; ++c)
        {
            if ((*c & 0xC0) == 0x80 || ++chars <= max)
                continue;
            // the rest is only counted
            for (const char *r = c + 1; *r != 0; ++r)
                chars += (*r & 0xC0) != 0x80;
            *c = 0;
            break;
        }
    }
    return chars;
}

} // namespace

void pdf_svg_cut_long_texts(pdf_svg_context *ctx)
{
    if (ctx->root == nullptr)
        return;
    const svg_e_node *top = ctx->root;
    for (const svg_e_node *n = top; n != nullptr;)
    {
        if (n->type != SVG_T_TEXT)
        {
            n = next_in(n, top, true);
            continue;
        }
        size_t chars = cut_text(n, PDF_SVG_MAX_TEXT_CHARS);
        if (chars > PDF_SVG_MAX_TEXT_CHARS)
        {
            pdc_core *pdc = ctx->core;
            pdc_set_errmsg(pdc, PDF_E_TEXT_TEXT_BYTES_TOO, pdc_errprintf(pdc, "%zu", 2 * chars),
                           "32763", nullptr, nullptr);
            pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            pdc_logg_cond(pdc, 1, trc_vecgra, "\ttext \"%s\" cut after %d characters\n",
                          svg_nid_to_name(ctx->parser, n), PDF_SVG_MAX_TEXT_CHARS);
        }
        n = next_in(n, top, false);
    }
}
