// Ids of elements and the local references between them: one hash map per document, so
// registration and lookup take constant time whatever the number of ids.
#include <string.h>

#include "core/pdc_util.h"
#include "svg/svg_parser_priv.h"

static size_t hash_id(const char *s)
{
    size_t h = 2166136261u; // FNV-1a
    for (; *s != 0; ++s)
        h = (h ^ (unsigned char)*s) * 16777619u;
    return h;
}

static svg_id_entry *find_slot(const svg_id_map *map, const char *id)
{
    size_t mask = map->cap - 1;
    for (size_t i = hash_id(id) & mask;; i = (i + 1) & mask)
        if (map->slots[i].id == nullptr || strcmp(map->slots[i].id, id) == 0)
            return &map->slots[i];
}

static void grow(pdc_core *pdc, svg_id_map *map)
{
    size_t cap = map->cap == 0 ? 64 : pdc_mul_size(pdc, map->cap, 2, "svg_register_id");
    svg_id_entry *slots = (svg_id_entry *)pdc_calloc(
        pdc, pdc_mul_size(pdc, cap, sizeof *slots, "svg_register_id"), "svg_register_id");
    svg_id_map bigger = {slots, cap, map->used};
    for (size_t i = 0; i < map->cap; ++i)
        if (map->slots[i].id != nullptr)
            *find_slot(&bigger, map->slots[i].id) = map->slots[i];
    pdc_free(pdc, map->slots);
    *map = bigger;
}

void svg_register_id(svg_parser *sp, const char *id, svg_e_node *node)
{
    svg_id_map *map = &sp->ids;
    if (map->cap == 0 || (map->used + 1) * 4 > map->cap * 3)
        grow(sp->pdc, map);
    svg_id_entry *e = find_slot(map, id);
    if (e->id != nullptr)
        return; // the first element to give an id keeps it
    e->id = pdc_strdup(sp->pdc, id);
    e->node = node;
    ++map->used;
}

void svg_id_map_free(pdc_core *pdc, svg_id_map *map)
{
    for (size_t i = 0; i < map->cap; ++i)
        pdc_free(pdc, map->slots[i].id);
    pdc_free(pdc, map->slots);
    map->slots = nullptr;
    map->cap = map->used = 0;
}

svg_e_node *svg_name_to_nid(const svg_parser *sp, const char *id)
{
    if (sp->ids.cap == 0)
        return nullptr;
    const svg_id_entry *e = find_slot(&sp->ids, id);
    return e->id != nullptr ? e->node : nullptr;
}

const char *svg_nid_to_name(const svg_parser *sp, const svg_e_node *node)
{
    for (size_t i = 0; i < sp->ids.cap; ++i)
        if (sp->ids.slots[i].id != nullptr && sp->ids.slots[i].node == node)
            return sp->ids.slots[i].id;
    return "";
}

// The target of a local reference: "#id" in a link attribute, "url(#id)" (white space
// allowed inside the parentheses, quotes around the reference) in a property.
static svg_e_node *local_target(svg_parser *sp, const char *text, bool href, char *buf,
                                size_t bufsize)
{
    const char *s = text;
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f')
        ++s;
    const char *end;
    if (href)
        end = s + strlen(s);
    else
    {
        if (strncmp(s, "url(", 4) != 0)
            return nullptr;
        s += 4;
        end = strchr(s, ')');
        if (end == nullptr)
            return nullptr;
    }
    while (s < end && (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f'))
        ++s;
    while (end > s && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n' || end[-1] == '\r' ||
                       end[-1] == '\f'))
        --end;
    if (!href && end - s >= 2 && (*s == '"' || *s == '\'') && end[-1] == *s)
        ++s, --end;
    if (s >= end || *s != '#' || (size_t)(end - s) > bufsize)
        return nullptr;
    memcpy(buf, s + 1, (size_t)(end - s - 1));
    buf[end - s - 1] = 0;
    return svg_name_to_nid(sp, buf);
}

static bool is_reference(int index)
{
    return index == SVG_A_HREF || index == 2 || index == 8 || (index >= 20 && index <= 24) ||
           index == 27 || index == 29;
}

void svg_resolve_references(svg_parser *sp)
{
    if (sp->ids.used == 0 || sp->root == nullptr)
        return;
    // One buffer as long as the longest value, so every id fits.
    size_t longest = 0;
    for (svg_e_node *n = sp->root; n != nullptr; n = svg_walk_next(n, sp->root))
    {
        for (int i = 0; i < n->nvalues; ++i)
            if (is_reference(n->values[i].index))
            {
                size_t len = strlen(n->values[i].text);
                longest = len > longest ? len : longest;
            }
    }
    if (longest == 0)
        return;
    char *buf =
        (char *)pdc_malloc_tmp(sp->pdc, longest + 1, "svg_resolve_references", nullptr, nullptr);
    for (svg_e_node *n = sp->root; n != nullptr; n = svg_walk_next(n, sp->root))
    {
        for (int i = 0; i < n->nvalues; ++i)
        {
            svg_an *v = &n->values[i];
            if (!is_reference(v->index))
                continue;
            v->target = local_target(sp, v->text, v->index == SVG_A_HREF, buf, longest);
            // Needing a bounding box passes from the target to the element that uses it.
            if (v->target != nullptr && (v->target->flags & SVG_NF_INBBOX) != 0)
                n->flags |= SVG_NF_BBOX;
        }
    }
    pdc_free_tmp(sp->pdc, buf);
}
