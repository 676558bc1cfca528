// Serialisation of a packet tree into the packet text and metadata streams.
#include "xmp/pdc_xmp_priv.h"

#include <string.h>

namespace
{

constexpr const char kPacketHeader[] =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
constexpr const char kPacketTrailer[] = "<?xpacket end=\"r\"?>";

// Namespace URIs are kept as declared: escaped where they become attribute values.
void put_escaped(pdc_core *pdc, xmp_text *out, const char *text)
{
    if (text != nullptr)
        pdc_xmp_write_escaped(pdc, out, text, strlen(text), pdc_true);
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}
bool is_linebreak(char c)
{
    return c == '\n' || c == '\f' || c == '\r';
}

// Trims the trailing white space of a value; true when one final line break was kept.
bool trim_value(pdc_xmp_tree_node *node)
{
    xmp_text *v = &node->value;
    size_t start = v->len;
    while (start > 0 && (is_blank(v->s[start - 1]) || is_linebreak(v->s[start - 1])))
        --start;
    size_t L = v->len, B = v->len;
    for (size_t i = start; i < v->len; ++i)
    {
        if (L == v->len && is_linebreak(v->s[i]))
            L = i;
        if (B == v->len && is_blank(v->s[i]))
            B = i;
    }
    if (L == v->len)
        return false;
    if (start == 0)
    {
        xmp_text_clear(v);
        return false;
    }
    if (B < L)
    {
        v->len = L;
        v->s[L] = 0;
        return false;
    }
    v->len = L + 1;
    v->s[L + 1] = 0;
    return true;
}

void put_name(pdc_xmp *xmp, xmp_text *out, const char *name)
{
    pdc_core *pdc = xmp->pdc;
    const char *sep = name != nullptr ? strchr(name, XMP_NSSEP) : nullptr;
    if (sep == nullptr)
    {
        xmp_text_puts(pdc, out, name != nullptr ? name : "");
        return;
    }
    char *ns = xmp_strndup(pdc, name, (size_t)(sep - name), "pdc_xmp_finish_packet");
    const char *prefix = pdc_xmp_get_schemas_prefix(xmp, ns);
    pdc_free(pdc, ns);
    if (prefix != nullptr && *prefix != 0)
    {
        xmp_text_puts(pdc, out, prefix);
        xmp_text_putc(pdc, out, ':');
    }
    xmp_text_puts(pdc, out, sep + 1);
}

bool is_about(const char *name)
{
    if (strcmp(name, "about") == 0)
        return true;
    const char *sep = strchr(name, XMP_NSSEP);
    return sep != nullptr && strcmp(sep + 1, "about") == 0;
}

const char *local_part(const char *name)
{
    const char *sep = strchr(name, XMP_NSSEP);
    if (sep != nullptr)
        return sep + 1;
    const char *colon = strchr(name, ':');
    return colon != nullptr ? colon + 1 : name;
}

// The attribute name as written: "rdf:about" for about, prefix:local for expanded names.
void put_attribute_name(pdc_xmp *xmp, xmp_text *out, const char *name)
{
    if (is_about(name))
        xmp_text_puts(xmp->pdc, out, "rdf:about");
    else
        put_name(xmp, out, name);
}

// Whether an earlier attribute of e is written under the same name as attribute i: an
// expanded and a qualified form of one name count as the same.
bool written_before(pdc_xmp *xmp, const pdc_xmp_tree_node *e, int i)
{
    const char *name = e->attributes.items[i].name;
    const char *local = local_part(name);
    xmp_text a = {nullptr, 0, 0}, b = {nullptr, 0, 0};
    volatile bool same = false;
    pdc_core *pdc = xmp->pdc;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        for (int j = 0; j < i && !same; ++j)
        {
            const char *other = e->attributes.items[j].name;
            if (strcmp(other, name) == 0)
            {
                same = true;
                break;
            }
            if (strcmp(local_part(other), local) != 0 && !(is_about(name) && is_about(other)))
                continue;
            if (a.s == nullptr)
                put_attribute_name(xmp, &a, name);
            xmp_text_clear(&b);
            put_attribute_name(xmp, &b, other);
            same = strcmp(xmp_text_cstr(&a), xmp_text_cstr(&b)) == 0;
        }
    }
    if (pdc_catch_intern(pdc))
    {
        xmp_text_free(pdc, &a);
        xmp_text_free(pdc, &b);
        pdc_rethrow(pdc);
        return false;
    }
    xmp_text_free(pdc, &a);
    xmp_text_free(pdc, &b);
    return same;
}

void put_attributes(pdc_xmp *xmp, xmp_text *out, pdc_xmp_tree_node *e)
{
    pdc_core *pdc = xmp->pdc;
    bool schema = (e->type & XMP_T_SCHEMA) != 0;
    for (int i = 0; i < e->attributes.count; ++i)
    {
        const pdc_xmp_tree_attribute *a = &e->attributes.items[i];
        if (written_before(xmp, e, i))
            continue;
        if (schema && !is_about(a->name) && strchr(a->name, ':') != nullptr &&
            strcmp(a->name, "rdf:about") != 0 && !pdc_xmp_schema_in_use(xmp, a->value))
            continue;
        xmp_text_putc(pdc, out, ' ');
        put_attribute_name(xmp, out, a->name);
        xmp_text_puts(pdc, out, "=\"");
        xmp_text_puts(pdc, out, a->value != nullptr ? a->value : "");
        xmp_text_putc(pdc, out, '"');
    }
}

// Whether the description's own attributes declare the prefix (as put_attributes writes them).
bool declares(pdc_xmp *xmp, const pdc_xmp_tree_node *e, const char *prefix)
{
    for (int i = 0; i < e->attributes.count; ++i)
    {
        const pdc_xmp_tree_attribute *a = &e->attributes.items[i];
        if (strncmp(a->name, "xmlns:", 6) == 0 && strcmp(a->name + 6, prefix) == 0 &&
            pdc_xmp_schema_in_use(xmp, a->value))
            return true;
    }
    return false;
}

void need_namespace(pdc_xmp *xmp, xmp_list<pdc_xmp_added_schema> *needed,
                    const pdc_xmp_tree_node *e, const char *name)
{
    const char *sep = name != nullptr ? strchr(name, XMP_NSSEP) : nullptr;
    if (sep == nullptr)
        return;
    pdc_xmp_split_name(xmp, name);
    const char *uri = xmp_text_cstr(&xmp->split_ns);
    if (strcmp(uri, XMP_NS_RDF) == 0 || strcmp(uri, XMP_NS_XML) == 0)
        return;
    const char *prefix = pdc_xmp_get_schemas_prefix(xmp, uri);
    if (prefix == nullptr || *prefix == 0 || strcmp(prefix, "xml") == 0 ||
        strcmp(prefix, "rdf") == 0 || declares(xmp, e, prefix) ||
        (e->attributes.count == 0 && e->name != nullptr && strcmp(e->name, prefix) == 0))
        return;
    for (int i = 0; i < needed->count; ++i)
        if (strcmp(needed->items[i].prefix, prefix) == 0)
            return;
    // The map entry outlives the serialisation: borrowed texts.
    for (int i = xmp->urimap.count - 1; i >= 0; --i)
        if (xmp->urimap.items[i].prefix == prefix)
        {
            pdc_xmp_added_schema *n = xmp_list_add(xmp->pdc, needed, 8, "pdc_xmp_finish_packet");
            n->prefix = xmp->urimap.items[i].prefix;
            n->uri = xmp->urimap.items[i].uri;
            return;
        }
}

void collect_namespaces(pdc_xmp *xmp, xmp_list<pdc_xmp_added_schema> *needed,
                        const pdc_xmp_tree_node *e, const pdc_xmp_tree_node *n)
{
    if (n->type & XMP_T_GENERIC || (n->usage & XMP_U_REJECTED))
        return;
    need_namespace(xmp, needed, e, n->qname);
    for (int i = 0; i < n->attributes.count; ++i)
        need_namespace(xmp, needed, e, n->attributes.items[i].name);
    for (int i = 0; i < n->children.count; ++i)
        if (n->children.items[i] != nullptr)
            collect_namespaces(xmp, needed, e, n->children.items[i]);
}

// Declares every prefix the description's subtree writes that is not declared on it: the
// written packet is always namespace-well-formed, whatever declarations its sources made.
void put_missing_declarations(pdc_xmp *xmp, xmp_text *out, const pdc_xmp_tree_node *e)
{
    pdc_core *pdc = xmp->pdc;
    xmp_list<pdc_xmp_added_schema> needed = {nullptr, 0, 0};
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        collect_namespaces(xmp, &needed, e, e);
        for (int i = 0; i < needed.count; ++i)
        {
            xmp_text_puts(pdc, out, " xmlns:");
            xmp_text_puts(pdc, out, needed.items[i].prefix);
            xmp_text_puts(pdc, out, "=\"");
            put_escaped(pdc, out, needed.items[i].uri);
            xmp_text_putc(pdc, out, '"');
        }
    }
    if (pdc_catch_intern(pdc))
    {
        if (needed.items != nullptr)
            pdc_free(pdc, needed.items);
        pdc_rethrow(pdc);
        return;
    }
    if (needed.items != nullptr)
        pdc_free(pdc, needed.items);
}

void put_indent(pdc_xmp *xmp, xmp_text *out, int depth)
{
    for (int i = 0; i < depth; ++i)
        xmp_text_puts(xmp->pdc, out, "  ");
}

void write_children(pdc_xmp *xmp, xmp_text *out, pdc_xmp_tree_node *n)
{
    pdc_core *pdc = xmp->pdc;
    for (int i = 0; i < n->children.count; ++i)
    {
        pdc_xmp_tree_node *e = n->children.items[i];
        if (e == nullptr || (e->type & XMP_T_GENERIC) || (e->usage & XMP_U_REJECTED))
            continue;
        bool keptbreak = trim_value(e);
        int depth = e->depth > 0 ? e->depth : 0;
        if (e->type & XMP_T_SCHEMA)
        {
            if (pdc_xmp_check_conformance(xmp, e) || e->children.count == 0)
                continue;
            put_indent(xmp, out, depth);
            if (e->attributes.count > 0)
            {
                xmp_text_putc(pdc, out, '<');
                put_name(xmp, out, e->qname);
                put_attributes(xmp, out, e);
            }
            else
            {
                xmp_text_puts(pdc, out, "  <rdf:Description rdf:about=\"\" xmlns:");
                xmp_text_puts(pdc, out, e->name != nullptr ? e->name : "");
                xmp_text_puts(pdc, out, "=\"");
                put_escaped(pdc, out, e->local);
                xmp_text_putc(pdc, out, '"');
            }
            put_missing_declarations(xmp, out, e);
            xmp_text_puts(pdc, out, ">\n");
            write_children(xmp, out, e);
            put_indent(xmp, out, depth);
            xmp_text_puts(pdc, out, "</");
            put_name(xmp, out, e->qname);
            xmp_text_puts(pdc, out, ">\n");
            continue;
        }
        put_indent(xmp, out, depth);
        if (e->type & XMP_T_PI)
        {
            xmp_text_puts(pdc, out, "<?");
            put_name(xmp, out, e->qname);
            xmp_text_putc(pdc, out, ' ');
            xmp_text_append(pdc, out, xmp_text_cstr(&e->value), e->value.len);
            xmp_text_puts(pdc, out, "?>\n");
            write_children(xmp, out, e);
            continue;
        }
        if (e->type & XMP_T_FRONT)
        {
            xmp_text_puts(pdc, out, "<!-- ");
            xmp_text_append(pdc, out, xmp_text_cstr(&e->value), e->value.len);
            xmp_text_puts(pdc, out, " -->\n");
            continue;
        }
        xmp_text_putc(pdc, out, '<');
        put_name(xmp, out, e->qname);
        put_attributes(xmp, out, e);
        if (e->children.count > 0)
            xmp_text_puts(pdc, out, ">\n");
        else if (e->value.len > 0)
            xmp_text_putc(pdc, out, '>');
        else
        {
            xmp_text_puts(pdc, out, "/>\n");
            continue;
        }
        write_children(xmp, out, e);
        xmp_text_append(pdc, out, xmp_text_cstr(&e->value), e->value.len);
        if (!(e->value.len > 0 && !keptbreak))
            put_indent(xmp, out, depth);
        xmp_text_puts(pdc, out, "</");
        put_name(xmp, out, e->qname);
        xmp_text_puts(pdc, out, ">\n");
    }
}

} // namespace

void pdc_xmp_finish_packet(pdc_xmp *xmp, const char *date)
{
    if (xmp->finished)
        return;
    pdc_core *pdc = xmp->pdc;
    if (xmp->identifiers)
    {
        char now[32];
        if (date == nullptr)
            date = pdc_get_timestr_now(now);
        pdc_xmp_add_value_to_packet(xmp, PDC_XMP_ORIGIN_DATES, "xmp", "ModDate", date, nullptr);
        pdc_xmp_add_value_to_packet(xmp, PDC_XMP_ORIGIN_DATES, "xmp", "MetadataDate", date,
                                    nullptr);
    }
    if (xmp->extcheck_pending && xmp->pdfa &&
        (xmp->kind == PDC_XMP_DOCUMENT || xmp->kind == PDC_XMP_DOCUMENT_END))
    {
        pdc_xmp_check_ext_tree(xmp, xmp->root);
        xmp->extcheck_pending = pdc_false;
    }
    xmp_text_clear(&xmp->packet);
    xmp_text_puts(pdc, &xmp->packet, kPacketHeader);
    write_children(xmp, &xmp->packet, xmp->root);
    xmp_text_puts(pdc, &xmp->packet, kPacketTrailer);
    xmp->finished = pdc_true;
}

const char *pdc_xmp_get_xmlpacket(pdc_xmp *xmp, size_t *len)
{
    if (len != nullptr)
        *len = xmp->packet.len;
    return xmp_text_cstr(&xmp->packet);
}

size_t pdc_xmp_copy_xmlpacket(pdc_xmp *xmp, char **text)
{
    *text = xmp_strndup(xmp->pdc, xmp_text_cstr(&xmp->packet), xmp->packet.len,
                        "pdc_xmp_copy_xmlpacket");
    return xmp->packet.len;
}

// ---- metadata streams --------------------------------------------------------------------------

int pdc_xmp_compressed_metadata_error(int pdfa_level, pdc_bool pdfx)
{
    if (pdfa_level > 0)
        return 3338;
    if (pdfx)
        return 2756;
    return 0;
}

int pdc_xmp_write_metadata_stream(pdc_output *out, pdc_bool unencrypted, pdc_bool compress,
                                  const char *data, size_t len, int objnum, int lengthid,
                                  pdc_off_t *length)
{
    int flags = (compress ? PDC_STREAM_COMPRESS : 0) | (unencrypted ? 0 : PDC_STREAM_ENCRYPT);
    int n = pdc_begin_stream_dict(out, objnum, lengthid, flags);
    pdc_puts(out, "/Type/Metadata/Subtype/XML");
    pdc_begin_stream_data(out);
    pdc_write(out, data, len);
    pdc_end_stream_object(out, length);
    return n;
}

int pdc_xmp_write_packet_stream(pdc_xmp *xmp, pdc_output *out, pdc_bool unencrypted,
                                const char *date)
{
    if (xmp == nullptr)
        return -1;
    pdc_xmp_finish_packet(xmp, date);
    if (xmp->packet.len == 0)
        return -1;
    return pdc_xmp_write_metadata_stream(out, unencrypted, xmp->compress, xmp->packet.s,
                                         xmp->packet.len, 0, 0, nullptr);
}

size_t pdc_xmp_write_linearized_metadata(pdc_core *, pdc_output *out, pdc_xmp *xmp,
                                         pdc_bool unencrypted, int objnum, int lengthid)
{
    const char *data = xmp != nullptr ? xmp_text_cstr(&xmp->packet) : "";
    size_t len = xmp != nullptr ? xmp->packet.len : 0;
    pdc_xmp_write_metadata_stream(out, unencrypted, pdc_false, data, len, objnum, lengthid,
                                  nullptr);
    return len;
}
