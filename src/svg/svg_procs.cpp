// The work some elements need beyond their values: paint servers, clip paths and masks that
// lay out in the bounding box of what uses them, and the text elements' last text.
#include "svg/svg_parser_priv.h"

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
    if (svg_elem_table[node->type].end != SVG_END_text)
        return;
    if (sp->last_text != nullptr)
    {
        sp->last_text->flags |= SVG_NF_LASTTEXT;
        sp->last_text = nullptr;
    }
    --sp->text_level;
}
