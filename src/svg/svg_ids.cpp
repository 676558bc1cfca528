// Ids of elements and the local references between them: one hash map per document, so
// registration and lookup take constant time whatever the number of ids.
#include <string.h>

#include <stdio.h>

#include "core/pdc_hash.h"
#include "core/pdc_util.h"
#include "options/pdc_virtfile.h"
#include "output/pdc_digest.h"
#include "svg/svg_parser_priv.h"

static svg_id_entry *find_slot(const svg_id_map *map, const char *id)
{
    size_t mask = map->cap - 1;
    for (size_t i = pdc_hash_text(id) & mask;; i = (i + 1) & mask)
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
    svg_log(sp, 5, "\t\t\t[add target \"%a\" (%p)]\n", id, (void *)node);
    if (sp->cur_id_node != node) // the first id an element registers names its font
    {
        sp->cur_id = e->id;
        sp->cur_id_node = node;
    }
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

void svg_note_references(svg_parser *sp, svg_e_node *node)
{
    for (int i = 0; i < node->nvalues; ++i)
    {
        const svg_an *v = &node->values[i];
        if (!is_reference(v->index) || v->link != SVG_LINK_LOCAL)
            continue;
        pdc_grow(sp->pdc, &sp->refs, &sp->refscap, (size_t)sp->nrefs + 1, "svg_note_references");
        sp->refs[sp->nrefs++] = svg_ref{node, v->index};
        size_t len = strlen(v->text);
        sp->longest_ref = len > sp->longest_ref ? len : sp->longest_ref;
    }
}

void svg_log_ids(svg_parser *sp)
{
    if (sp->loglevel < 5)
        return;
    svg_log(sp, 5, "\t\tList of all ids and names:\n");
    for (size_t i = 0; i < sp->ids.cap; ++i)
        if (sp->ids.slots[i].id != nullptr)
            svg_log(sp, 5, "\t\t%p: %a\n", (void *)sp->ids.slots[i].node, sp->ids.slots[i].id);
    svg_log(sp, 5, "\n");
}

void svg_resolve_references(svg_parser *sp)
{
    if (sp->ids.used == 0 || sp->nrefs == 0)
        return;
    // One buffer as long as the longest value, so every id fits.
    size_t longest = sp->longest_ref;
    char *buf =
        (char *)pdc_malloc_tmp(sp->pdc, longest + 1, "svg_resolve_references", nullptr, nullptr);
    for (int r = 0; r < sp->nrefs; ++r)
    {
        svg_e_node *n = sp->refs[r].node;
        svg_an *v = const_cast<svg_an *>(svg_node_value(n, sp->refs[r].attr));
        if (v == nullptr)
            continue;
        v->target = local_target(sp, v->text, v->index == SVG_A_HREF, buf, longest);
        if (v->target != nullptr)
            svg_log(sp, 5, "\t\t\t[reference \"%a\" resolved]\n", buf);
        // Needing a bounding box passes from the target to the element that uses it.
        if (v->target != nullptr && (v->target->flags & SVG_NF_INBBOX) != 0)
        {
            svg_log(sp, 6, "\t\t\t[source %p needs bbox because of target %p]\n", (void *)n,
                    (void *)v->target);
            n->flags |= SVG_NF_BBOX;
            if ((v->target->flags & SVG_NF_CLIPBBOX) != 0)
                n->flags |= SVG_NF_CLIPREF;
        }
    }
    pdc_free_tmp(sp->pdc, buf);
}

// ---- links

namespace
{

constexpr struct
{
    const char *type;
    const char *name;
} mime_types[] = {
    {"image/gif", "GIF"},         {"image/jpeg", "JPEG"}, {"image/png", "PNG"},
    {"image/svg+xml", "SVG+XML"}, {"image/tiff", "TIFF"}, {"text/css", "CSS"},
};

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-encoded data as its bytes; a "%" without two hex digits stands for itself.
size_t percent_decode(pdc_core *pdc, const char *s, size_t len, unsigned char **out)
{
    unsigned char *buf = (unsigned char *)pdc_malloc(pdc, len + 1, "svg_read_link");
    size_t n = 0;
    for (size_t i = 0; i < len; ++i)
    {
        int hi, lo;
        if (s[i] == '%' && i + 2 < len && (hi = hex_digit(s[i + 1])) >= 0 &&
            (lo = hex_digit(s[i + 2])) >= 0)
        {
            buf[n++] = (unsigned char)(hi * 16 + lo);
            i += 2;
        }
        else
            buf[n++] = (unsigned char)s[i];
    }
    *out = buf;
    return n;
}

// Raises an incomplete value of `elem`'s "xlink:href" that ends the document.
void raise_incomplete(svg_parser *sp, const char *elem)
{
    pdc_core *pdc = sp->pdc;
    pdc_set_errmsg(pdc, SVG_E_INCOMPLETE_ATTR, "xlink:href", nullptr, nullptr, nullptr);
    svg_push_location(sp, elem);
    pdc_rethrow(pdc);
}

} // namespace

namespace
{

// The "data:" URL whose text after "data:" is `s` (len bytes) as the value's virtual file;
// false when it has no data part.
bool read_data_url(svg_parser *sp, svg_an *v, const char *s, size_t len)
{
    pdc_core *pdc = sp->pdc;
    const char *comma = len > 0 ? (const char *)memchr(s, ',', len) : nullptr;
    if (comma == nullptr)
        return false;
    v->link = SVG_LINK_DATA;
    v->mime = SVG_MIME_UNKNOWN;
    // The media type ends at its parameters or at the data.
    size_t head = (size_t)(comma - s);
    for (int i = 0; i < (int)(sizeof mime_types / sizeof mime_types[0]); ++i)
    {
        size_t n = strlen(mime_types[i].type);
        if (n <= head && pdc_strincmp_a(s, mime_types[i].type, (int)n) == 0 &&
            (n == head || s[n] == ';'))
            v->mime = (int16_t)i;
    }
    // Only data marked ";base64" is Base64; anything else is percent-encoded text. Media
    // types and the marker are case-insensitive, as browsers read them.
    bool base64 = head >= 7 && pdc_strincmp_a(comma - 7, ";base64", 7) == 0;
    const char *data = comma + 1;
    size_t datalen = len - head - 1;
    if (datalen == 0)
        return true;
    if (datalen > 0x7FFFFFFF)
        pdc_error(pdc, 1000, "svg_read_link", pdc_errprintf(pdc, "%zu", datalen), nullptr,
                  nullptr);
    unsigned char *bytes = nullptr;
    size_t size = base64 ? (size_t)pdc_decode_base64(pdc, data, (int)datalen, &bytes)
                         : percent_decode(pdc, data, datalen, &bytes);
    if (size == 0)
    {
        pdc_free(pdc, bytes);
        return true;
    }
    // The name is the digest of this parser and the data: equal data within one document
    // shares one file, two documents never share.
    pdc_MD5_CTX md5;
    unsigned char digest[PDC_MD5_DIGEST_LEN];
    pdc_MD5_Init(&md5);
    const svg_parser *self = sp;
    pdc_MD5_Update(&md5, &self, sizeof self);
    pdc_MD5_Update(&md5, bytes, size);
    pdc_MD5_Final(digest, &md5);
    char name[128];
    int k = 0;
    for (unsigned char d : digest)
        k += snprintf(name + k, sizeof name - (size_t)k, "%02x", d);
    snprintf(name + k, sizeof name - (size_t)k, " (%s file embedded in SVG)",
             v->mime >= 0 ? mime_types[v->mime].name : "Unknown");
    svg_log(sp, 5, "\t\t\t[iri data: \"%s\"]\n", name);
    // The decoded bytes are temporary until the virtual file holds its own copy, so a
    // failure on the way leaks nothing.
    pdc_insert_mem_tmp(pdc, bytes, nullptr, nullptr);
    if (pdc__info_lorv(pdc, name, "exists") == 0)
    {
        svg_log(sp, 5, "\t\t\t[create virtual file]\n");
        pdc__create_lorv(pdc, name, bytes, size, "copy");
    }
    pdc_free_tmp(pdc, bytes);
    v->vfile = pdc_strdup(pdc, name);
    return true;
}

} // namespace

bool svg_read_iri(svg_parser *sp, svg_an *v, const char *iri, size_t len, bool copy_name)
{
    v->mime = SVG_MIME_NONE;
    if (len > 0 && iri[0] == '#')
    {
        v->link = SVG_LINK_LOCAL;
        if (sp->loglevel >= 5)
        {
            // Targets are looked up once the document is read; this tells the early ones.
            char *id = (char *)pdc_malloc_tmp(sp->pdc, len, "svg_read_iri", nullptr, nullptr);
            memcpy(id, iri + 1, len - 1);
            id[len - 1] = 0;
            bool found = svg_name_to_nid(sp, id) != nullptr;
            svg_log(sp, 5, "\t\t\t[link reference \"#%a\" %sfound]\n", id, found ? "" : "not ");
            if (!found)
                svg_log(sp, 5, "\t\t\t[add unresolved reference \"#%a\"]\n", id);
            pdc_free_tmp(sp->pdc, id);
        }
        return true;
    }
    if (len < 5 || memcmp(iri, "data:", 5) != 0)
    {
        v->link = SVG_LINK_FILE;
        if (copy_name)
        {
            char *file = (char *)pdc_malloc(sp->pdc, len + 1, "svg_get_url");
            memcpy(file, iri, len);
            file[len] = 0;
            v->u.ref.file = file;
        }
        if (sp->loglevel >= 5)
            svg_log(sp, 5, "\t\t\t[iri name: \"%a\"]\n",
                    pdc_errprintf(sp->pdc, "%.*s", (int)len, iri));
        return true;
    }
    return read_data_url(sp, v, iri + 5, len - 5);
}

bool svg_read_link(svg_parser *sp, svg_an *v, const char *elem)
{
    size_t len = strlen(v->text);
    if (!svg_read_iri(sp, v, v->text, len, false))
        raise_incomplete(sp, elem);
    if (v->link != SVG_LINK_FILE || len <= SVG_MAX_LINK)
        return true;
    // no action, annotation or file name takes it: the element goes without its link
    pdc_set_errmsg(sp->pdc, SVG_E_LINK, "file",
                   pdc_errprintf(sp->pdc, "%.64s... (%zu bytes)", v->text, len), nullptr,
                   nullptr);
    svg_push_location(sp, elem);
    pdc_warning(sp->pdc, -1, nullptr, nullptr, nullptr, nullptr);
    return false;
}

void svg_an_release(pdc_core *pdc, svg_an *v)
{
    pdc_free(pdc, v->text);
    v->text = nullptr;
    svg_an_drop(pdc, v);
}

void svg_an_drop(pdc_core *pdc, svg_an *v)
{
    svg_typed_release(pdc, v);
    v->text = nullptr;
    v->path = nullptr; // the pool's
    if (v->vfile != nullptr)
    {
        pdc__delete_lorv(pdc, v->vfile);
        pdc_free(pdc, v->vfile);
        v->vfile = nullptr;
    }
}
