// The work some elements need beyond their values: paint servers, clip paths and masks that
// lay out in the bounding box of what uses them, SVG fonts, the text elements' last text, and
// the position of "use" folded into its transform.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/pdc_util.h"
#include "svg/svg_parser_priv.h"

namespace
{

constexpr int kTransform = SVG_A_TRANSFORM, kX = SVG_A_X, kY = SVG_A_Y;

double slot_number(const svg_e_node *node, int index)
{
    const svg_an *v = svg_node_value(node, index);
    double n = v != nullptr ? v->u.len.num : 0;
    return fabs(n) < 1e-6 ? 0 : n;
}

// Whether the value is absent or a number of user units, which needs no viewport.
bool in_user_units(const svg_e_node *node, int index)
{
    const svg_an *v = svg_node_value(node, index);
    return v == nullptr || v->unit == SVG_U_NONE || v->unit == SVG_U_PX;
}

// A new transform value: the translation, placed among the node's values by its order key.
void add_translation(svg_parser *sp, svg_e_node *node, double x, double y)
{
    pdc_core *pdc = sp->pdc;
    size_t n = (size_t)node->nvalues + 1;
    svg_an *values =
        (svg_an *)svg_pool_alloc(sp, pdc_mul_size(pdc, n, sizeof(svg_an), "svg_beg_use"));
    if (node->nvalues > 0)
        memcpy(values, node->values, (size_t)node->nvalues * sizeof(svg_an));
    node->values = values; // the old array stays in the pool until the tree goes
    int key = svg_attr_table[kTransform].order, at = node->nvalues;
    while (at > 0 && svg_attr_table[node->values[at - 1].index].order > key)
        --at;
    memmove(&node->values[at + 1], &node->values[at],
            (size_t)(node->nvalues - at) * sizeof(svg_an));
    svg_an *v = &node->values[at];
    *v = svg_an{};
    v->index = kTransform;
    v->link = SVG_LINK_NONE;
    v->mime = SVG_MIME_NONE;
    ++node->nvalues; // the node owns the value from here on
    svg_trafo *t = (svg_trafo *)pdc_calloc(pdc, sizeof *t, "svg_beg_use");
    v->u.trafo = t;
    t->kind = y == 0 ? SVG_TRAFO_TRANSLATE1 : SVG_TRAFO_TRANSLATE;
    t->p[0] = x;
    t->p[1] = y;
    svg_log(sp, 6, "\t\t\t[add attribute transform type=%d: translation=(%g %g)]\n", t->kind, x, y);
}

// The position of "use" goes first, then its transform: the referenced content is moved by
// (x, y) before the transform applies.
void begin_use(svg_parser *sp, svg_e_node *node)
{
    double x = slot_number(node, kX), y = slot_number(node, kY);
    if (x == 0 && y == 0)
        return;
    svg_an *v = const_cast<svg_an *>(svg_node_value(node, kTransform));
    svg_trafo *t = v != nullptr ? v->u.trafo : nullptr;
    if (!in_user_units(node, kX) || !in_user_units(node, kY))
    {
        // Units and percentages need the viewport and the font: the renderer converts the
        // position where it applies the transform, which must exist for that.
        node->flags |= SVG_NF_USEPOS;
        if (t == nullptr)
            add_translation(sp, node, 0, 0);
        return;
    }
    if (t == nullptr)
    {
        add_translation(sp, node, x, y);
        return;
    }
    if (t->kind == SVG_TRAFO_TRANSLATE || (t->kind == SVG_TRAFO_TRANSLATE1 && y == 0))
    {
        t->p[0] += x;
        t->p[1] += y;
        return;
    }
    double m[6];
    svg_trafo_matrix(v, m);
    if (t->kind != SVG_TRAFO_MATRIX)
        svg_log(sp, 6, "\t\t\t[instead of transform type=%d]\n", t->kind);
    t->kind = SVG_TRAFO_MATRIX;
    t->p[0] = m[0];
    t->p[1] = m[1];
    t->p[2] = m[2];
    t->p[3] = m[3];
    t->p[4] = m[0] * x + m[2] * y + m[4];
    t->p[5] = m[1] * x + m[3] * y + m[5];
    svg_log(sp, 6, "\t\t\t[add attribute transform type=0: matrix=(%g %g %g %g %g %g)]\n", t->p[0],
            t->p[1], t->p[2], t->p[3], t->p[4], t->p[5]);
}

} // namespace

void svg_begin_element(svg_parser *sp, svg_e_node *node)
{
    const char *what = nullptr;
    switch (svg_elem_table[node->type].begin)
    {
    case SVG_BEG_clipPath:
        node->flags |= SVG_NF_CLIPBBOX;
        what = "clipPath";
        break;
    case SVG_BEG_linearGradient:
        what = "linearGradient";
        break;
    case SVG_BEG_mask:
        what = "mask";
        break;
    case SVG_BEG_pattern:
        what = "pattern";
        break;
    case SVG_BEG_radialGradient:
        what = "radialGradient";
        break;
    case SVG_BEG_text:
        ++sp->text_level;
        break;
    case SVG_BEG_use:
        begin_use(sp, node);
        break;
    case SVG_BEG_font:
        // a record still current from an earlier "font" is dropped
        pdc_free(sp->pdc, sp->cur_font);
        sp->cur_font = nullptr;
        sp->cur_font = svg_font_new(sp, node);
        break;
    case SVG_BEG_font_face:
        if (sp->cur_font == nullptr)
            sp->cur_font = svg_font_new(sp, node);
        svg_font_fill(sp, sp->cur_font, node);
        break;
    default:
        break;
    }
    if (what != nullptr)
    {
        node->flags |= SVG_NF_INBBOX;
        svg_log(sp, 6, "\t\t\t[%s %p needs bbox]\n", what, (void *)node);
    }
}

void svg_end_element(svg_parser *sp, svg_e_node *node)
{
    svg_end_proc end = svg_elem_table[node->type].end;
    if (end == SVG_END_font_face)
    {
        if (sp->cur_font != nullptr && svg_font_named(sp->cur_font))
        {
            svg_log(sp, 5, "\t\t\t[insert new SVG font %d]\n", sp->nfonts);
            svg_font_insert(sp, sp->cur_font);
            sp->cur_font = nullptr;
        }
        return;
    }
    if (end != SVG_END_text)
        return;
    if (sp->last_text != nullptr)
    {
        sp->last_text->flags |= SVG_NF_LASTTEXT;
        sp->last_text = nullptr;
    }
    --sp->text_level;
}
