// Nodes of XMP packet trees: creation with expanded names, attributes and children,
// release, lookups and the completion of array properties given as simple values.
#include "xmp/pdc_xmp_priv.h"

#include <string.h>

// Builds, searches and releases the node trees that hold an XMP packet. pdc_xmp_create_tree_node
// fills a node, links it to its parent and flags it when its usage does not fit the packet's
// conformance; a parent then owns its children, and pdc_xmp_delete_tree_node releases a whole
// subtree. Expanded names join namespace, XMP_NSSEP and local name, and the property lookups go
// either by that namespace or by the prefixes of the node's description, its schema node. Errors
// travel by setjmp and rethrow, so steps that can fail come before a node or list is changed for
// good.
pdc_bool pdc_xmp_check_conformance(pdc_xmp *xmp, const pdc_xmp_tree_node *node)
{
    pdc_uint32 w = xmp->conformance, u = node->usage;
    // True means a conflict: the node carries a usage bit tied to a standard that the packet does
    // not declare. With usage 0x240 and only PDC_XMP_CONF_PDFA set, 0x40 is accepted but 0x200
    // needs PDC_XMP_CONF_PDFX, so the result is true.
    return ((w & PDC_XMP_CONF_PDFA) == 0 && (u & 0x40)) ||
           ((w & PDC_XMP_CONF_PDFE) == 0 && (u & 0x800)) ||
           ((w & PDC_XMP_CONF_PDFVT) == 0 && (u & 0x2000)) ||
           ((w & PDC_XMP_CONF_PDFUA) == 0 && (u & 0x8000)) ||
           ((w & PDC_XMP_CONF_PDFX) == 0 && (u & 0x200));
}

const char *pdc_xmp_node_namespace(pdc_xmp *xmp, const pdc_xmp_tree_node *node)
{
    // The split result sits in xmp->split_ns, which belongs to the packet and not to the node, so
    // use or copy the returned text before another name is split.
    pdc_xmp_split_name(xmp, node->qname);
    return xmp_text_cstr(&xmp->split_ns);
}

static bool is_item_or_container_without_array(pdc_uint32 type)
{
    // True when at least one of the bits 4 to 7 is set and no array bit is.
    return (type & 0xF0) != 0 && (type & XMP_T_ARRAY) == 0;
}

// Normalises the prefix of an expanded name's namespace and marks the namespace in use.
static void mark_expanded_namespace(pdc_xmp *xmp, const char *qname, pdc_xmp_tree_node *node,
                                    bool lookup_property)
{
    // Names without the separator, such as rdf:li, have no expanded namespace and are left alone.
    const char *sep = strchr(qname, XMP_NSSEP);
    if (sep == nullptr)
        return;
    pdc_core *pdc = xmp->pdc;
    char *ns = xmp_strndup(pdc, qname, (size_t)(sep - qname), "pdc_xmp_create_tree_node");
    // The lookups can raise an error, so the temporary copy of the namespace is released on both
    // paths: here before the rethrow, or at the end.
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        const char *prefix = pdc_xmp_get_schemas_prefix(xmp, ns);
        prefix = pdc_xmp_get_standard_prefix(xmp, prefix, nullptr);
        pdc_xmp_set_schema_in_use(xmp, ns);
        if (lookup_property && prefix != nullptr && *prefix != 0)
        {
            pdc_xmp_type_pair pair = {0, 0};
            pdc_xmp_find_standard_property(xmp, sep + 1, prefix, &pair);
            // The bits found are added to those the caller gave, never replacing them. fill_node
            // looks at the type again afterwards, so a type found here also decides how the value
            // is stored.
            node->type |= pair.type;
            node->usage |= pair.usage;
        }
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, ns);
        pdc_rethrow(pdc);
        return;
    }
    pdc_free(pdc, ns);
}

static void fill_node(pdc_xmp *xmp, pdc_xmp_tree_node *node, const char *qname, const char *name,
                      const char *local, const char *value)
{
    pdc_core *pdc = xmp->pdc;
    const char *caller = "pdc_xmp_create_tree_node";
    // The local name is set before the description is read, because for a schema node the
    // description is the node itself.
    node->local = xmp_strdup(pdc, local, caller);
    node->name = xmp_strdup(pdc, name, caller);
    pdc_xmp_tree_node *d = node->description;
    // Schema nodes, processing instructions, front nodes and items or containers do not mark a
    // namespace as used; only the remaining nodes do.
    bool exempt = (node->type & (XMP_T_SCHEMA | XMP_T_PI | XMP_T_FRONT)) != 0 ||
                  is_item_or_container_without_array(node->type);
    // Without a given name, the expanded name is built from the description's local, which holds
    // the namespace, and the node's own local name.
    if (qname == nullptr)
    {
        if (d != nullptr && d->local != nullptr && node->local != nullptr)
        {
            size_t a = strlen(d->local), b = strlen(node->local);
            // The 2 extra bytes are the separator and the closing zero: lengths 28 and 5 need 35
            // bytes. The last copy takes b + 1 bytes and so brings the zero along.
            node->qname =
                static_cast<char *>(pdc_malloc(pdc, pdc_add_size(pdc, a + b, 2, caller), caller));
            memcpy(node->qname, d->local, a);
            node->qname[a] = XMP_NSSEP;
            memcpy(node->qname + a + 1, node->local, b + 1);
        }
        if (!exempt && d != nullptr)
            pdc_xmp_set_schema_in_use(xmp, d->local);
    }
    else
    {
        node->qname = xmp_strdup(pdc, qname, caller);
        if (pdc_stricmp(qname, "rdf:Description") != 0 && !exempt)
        {
            const char *dns = d != nullptr ? d->local : nullptr;
            // A name that does not begin with the description's namespace comes from another
            // schema, so its standard type and usage are looked up too. Otherwise only the
            // namespace is marked, and only from depth 4 on, the level directly below RDF.
            if (dns != nullptr && *dns != 0 && strncmp(qname, dns, strlen(dns)) != 0)
                mark_expanded_namespace(xmp, qname, node, true);
            else if (node->depth >= 4)
                mark_expanded_namespace(xmp, qname, node, false);
        }
    }
    // A missing or empty value leaves the text as calloc zeroed it, without a block.
    if (value != nullptr && *value != 0)
    {
        if ((node->type & XMP_T_DATE) && (node->type & 0x1070) == 0)
        {
            char *date = pdc_xmp_convert_date(pdc, value);
            // The node takes over the converted block, and cap is set to its length plus the zero
            // so that later appends and xmp_text_free work on it. If the conversion gives nullptr,
            // the value stays empty.
            if (date != nullptr)
            {
                node->value.s = date;
                node->value.len = strlen(date);
                node->value.cap = node->value.len + 1;
            }
        }
        else if ((node->type & XMP_T_DATE) == 0)
            xmp_text_puts(pdc, &node->value, value);
    }
}

// A new node owned by its parent (by the caller without parent). Raises 1000, 1726 and
// 1756 from the prefix lookups; a node half built when an error strikes is released.
pdc_xmp_tree_node *pdc_xmp_create_tree_node(pdc_xmp *xmp, pdc_xmp_tree_node *parent,
                                            pdc_xmp_tree_node *description, const int *position,
                                            const char *qname, const char *name, const char *local,
                                            const char *value, pdc_uint32 type, pdc_uint32 usage)
{
    pdc_core *pdc = xmp->pdc;
    // Comes before the allocation, so an error raised here leaves no node behind.
    pdc_try_room(pdc);
    // Zeroed memory matters: pdc_xmp_delete_tree_node can then release a node at any stage of
    // filling, since unset pointers are null and counts are 0.
    pdc_xmp_tree_node *node = static_cast<pdc_xmp_tree_node *>(
        pdc_calloc(pdc, sizeof(pdc_xmp_tree_node), "pdc_xmp_create_tree_node"));
    node->origin = xmp->origin;
    node->type = type;
    node->usage = usage;
    node->parent = parent;
    // A schema node is its own description; other nodes get the one passed in, which they only
    // refer to and do not own.
    node->description = (type & XMP_T_SCHEMA) ? node : description;
    if (parent != nullptr)
    {
        // Fixed depths keep the levels equal whether or not xmpmeta wraps the packet: RDF is at 3
        // directly below root as well as below xmpmeta at 2, and its children are at 4. Processing
        // instructions stay at their parent's depth.
        if (name != nullptr && parent->name != nullptr && pdc_stricmp(parent->name, "root") == 0 &&
            pdc_stricmp(name, "xmpmeta") == 0)
            node->depth = 2;
        else if (name != nullptr && parent->name != nullptr &&
                 pdc_stricmp(parent->name, "root") == 0 && pdc_stricmp(name, "RDF") == 0)
            node->depth = 3;
        else
            node->depth = parent->depth + ((type & XMP_T_PI) ? 0 : 1);
    }
    // A position of -1 stands for not given.
    for (int i = 0; i < 3; ++i)
        node->position[i] = position != nullptr ? position[i] : -1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // The node is filled first and linked last. If either call fails, the parent's list does
        // not hold the node yet, so releasing it below leaves no dangling entry.
        fill_node(xmp, node, qname, name, local, value);
        if (parent != nullptr)
            pdc_xmp_tree_node_add_child(xmp, parent, node);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_xmp_delete_tree_node(xmp, node);
        pdc_rethrow(pdc);
        return nullptr;
    }
    // Checked after filling, because the lookup of a standard property may have added usage bits.
    // A rejected node is only flagged; it stays in the tree and is returned.
    if (pdc_xmp_check_conformance(xmp, node))
        node->usage |= XMP_U_REJECTED;
    return node;
}

void pdc_xmp_tree_node_add_child(pdc_xmp *xmp, pdc_xmp_tree_node *node, pdc_xmp_tree_node *child)
{
    if (node == nullptr || child == nullptr)
        return;
    // Room is made before the count changes, so a failed allocation leaves the list as it was.
    xmp_list_reserve(xmp->pdc, reinterpret_cast<void **>(&node->children.items),
                     node->children.count, &node->children.cap, sizeof(pdc_xmp_tree_node *), 64,
                     "pdc_xmp_tree_node_add_child");
    node->children.items[node->children.count++] = child;
    // Only the child's own link is changed here. A node must not stay in two lists, because
    // deleting a parent releases every child in its list.
    child->parent = node;
}

// Whether an attribute name is rdf:`local`, written with the prefix or expanded.
static bool is_rdf_attribute(const char *name, const char *local)
{
    const char *sep = strchr(name, XMP_NSSEP);
    if (sep == nullptr)
        return strncmp(name, "rdf:", 4) == 0 && strcmp(name + 4, local) == 0;
    // Comparing the length as well as the text demands the exact RDF namespace, so a longer or
    // shorter one does not match.
    return strcmp(sep + 1, local) == 0 && (size_t)(sep - name) == strlen(XMP_NS_RDF) &&
           strncmp(name, XMP_NS_RDF, (size_t)(sep - name)) == 0;
}

void pdc_xmp_tree_node_add_attribute(pdc_xmp *xmp, pdc_xmp_tree_node *node, const char *name,
                                     const char *value)
{
    if (node == nullptr || name == nullptr)
        return;
    pdc_core *pdc = xmp->pdc;
    const char *caller = "pdc_xmp_tree_node_add_attribute";
    // The slot is reserved before the strings are copied, so if this fails there is nothing to
    // release.
    xmp_list_reserve(pdc, reinterpret_cast<void **>(&node->attributes.items),
                     node->attributes.count, &node->attributes.cap, sizeof(pdc_xmp_tree_attribute),
                     8, caller);
    char *n = xmp_strdup(pdc, name, caller);
    // Volatile because it is assigned after setjmp; a plain local could lose its value in a
    // longjmp.
    char *volatile v = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        v = xmp_strdup(pdc, value, caller);
    }
    if (pdc_catch_intern(pdc))
    {
        // Copying the value failed, so the copy of the name, not yet in the list, is released
        // here.
        pdc_free(pdc, n);
        pdc_rethrow(pdc);
        return;
    }
    // The count goes up only when both copies exist. The value may be null, the name never is, and
    // pdc_xmp_delete_tree_node relies on that.
    pdc_xmp_tree_attribute *a = &node->attributes.items[node->attributes.count++];
    a->name = n;
    a->value = v;
    // Notes rdf:parseType with the value Resource in the node's type, so later code need not
    // search the attributes for it.
    if (value != nullptr && strcmp(value, "Resource") == 0 && is_rdf_attribute(name, "parseType"))
        node->type |= XMP_T_RESOURCE;
}

void pdc_xmp_delete_tree_node(pdc_xmp *xmp, pdc_xmp_tree_node *node)
{
    // Accepts null. The node is not taken out of its parent's list, so a caller that deletes a
    // node already linked must also remove that entry.
    if (node == nullptr)
        return;
    pdc_core *pdc = xmp->pdc;
    if (node->qname != nullptr)
        pdc_free(pdc, node->qname);
    if (node->name != nullptr)
        pdc_free(pdc, node->name);
    if (node->local != nullptr)
        pdc_free(pdc, node->local);
    xmp_text_free(pdc, &node->value);
    for (int i = 0; i < node->attributes.count; ++i)
    {
        pdc_free(pdc, node->attributes.items[i].name);
        if (node->attributes.items[i].value != nullptr)
            pdc_free(pdc, node->attributes.items[i].value);
    }
    if (node->attributes.items != nullptr)
        pdc_free(pdc, node->attributes.items);
    for (int i = 0; i < node->children.count; ++i)
    {
        // Recurses before the list itself is released, so the call depth follows the depth of the
        // tree.
        pdc_xmp_delete_tree_node(xmp, node->children.items[i]);
        node->children.items[i] = nullptr;
    }
    if (node->children.items != nullptr)
        pdc_free(pdc, node->children.items);
    // Only the array of aliases is released, not what its entries refer to, whereas each entry of
    // schemas owns its prefix and uri.
    if (node->aliases.items != nullptr)
        pdc_free(pdc, node->aliases.items);
    for (int i = 0; i < node->schemas.count; ++i)
    {
        pdc_free(pdc, node->schemas.items[i].prefix);
        pdc_free(pdc, node->schemas.items[i].uri);
    }
    if (node->schemas.items != nullptr)
        pdc_free(pdc, node->schemas.items);
    pdc_free(pdc, node);
}

// ---- lookups
// -------------------------------------------------------------------------------------

pdc_xmp_tree_node *pdc_xmp_find_schema_node(pdc_xmp *xmp, pdc_xmp_tree_node *subtree,
                                            const char *uri, int *index)
{
    // Reset on entry, so -1 after a match means that the node's own value matched; otherwise it is
    // the position in the node's schemas list.
    if (index != nullptr)
        *index = -1;
    if (subtree == nullptr || uri == nullptr)
        return nullptr;
    for (int i = 0; i < subtree->children.count; ++i)
    {
        pdc_xmp_tree_node *c = subtree->children.items[i];
        // Generic nodes are skipped together with everything below them. The subtree's own node is
        // not tested, only its descendants.
        if (c == nullptr || (c->type & XMP_T_GENERIC))
            continue;
        if (c->type & XMP_T_SCHEMA)
        {
            if (pdc_xmp_compare_text(xmp_text_cstr(&c->value), uri, 1))
                return c;
            for (int k = 0; k < c->schemas.count; ++k)
                if (pdc_xmp_compare_text(c->schemas.items[k].uri, uri, 1))
                {
                    if (index != nullptr)
                        *index = k;
                    return c;
                }
        }
        pdc_xmp_tree_node *found = pdc_xmp_find_schema_node(xmp, c, uri, index);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

static bool namespace_equals(const char *qname, const char *uri)
{
    const char *sep = qname != nullptr ? strchr(qname, XMP_NSSEP) : nullptr;
    if (sep == nullptr || uri == nullptr)
        return false;
    size_t n = (size_t)(sep - qname);
    // Both tests are needed: strncmp alone would accept a uri that merely begins with the
    // namespace.
    return strlen(uri) == n && strncmp(qname, uri, n) == 0;
}

static pdc_xmp_tree_node *find_property(pdc_xmp_tree_node *subtree, const char *local,
                                        const char *uri)
{
    for (int i = 0; i < subtree->children.count; ++i)
    {
        pdc_xmp_tree_node *c = subtree->children.items[i];
        if (c == nullptr || (c->type & XMP_T_GENERIC))
            continue;
        // A node is tested before its children, so the first match in document order wins.
        if (c->description != nullptr && namespace_equals(c->qname, uri) &&
            pdc_xmp_compare_text(c->name, local, 1))
            return c;
        pdc_xmp_tree_node *found = find_property(c, local, uri);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

pdc_xmp_tree_node *pdc_xmp_find_property_node(pdc_xmp *xmp, pdc_xmp_tree_node *subtree,
                                              const char *local, const char *prefix)
{
    // The prefix is turned into its namespace first and nodes are matched by that, so the prefix
    // written in the packet does not matter.
    const char *uri = pdc_xmp_get_namespace(xmp, prefix);
    if (subtree == nullptr || uri == nullptr)
        return nullptr;
    return find_property(subtree, local, uri);
}

static bool description_has_prefix(const pdc_xmp_tree_node *d, const char *prefix)
{
    if (d == nullptr)
        return false;
    // The name of a schema node is its main prefix; further namespaces declared on it are kept in
    // schemas.
    if (pdc_xmp_compare_text(d->name, prefix, 1))
        return true;
    for (int k = 0; k < d->schemas.count; ++k)
        if (pdc_xmp_compare_text(d->schemas.items[k].prefix, prefix, 1))
            return true;
    return false;
}

pdc_xmp_tree_node *pdc_xmp_find_prefixed_property_node(pdc_xmp *xmp, pdc_xmp_tree_node *subtree,
                                                       const char *local, const char *prefix)
{
    if (subtree == nullptr)
        return nullptr;
    for (int i = 0; i < subtree->children.count; ++i)
    {
        pdc_xmp_tree_node *c = subtree->children.items[i];
        if (c == nullptr || (c->type & XMP_T_GENERIC))
            continue;
        // The first test leaves out schema nodes, which are their own description and whose name
        // is a prefix, not a property name.
        if (c != c->description && description_has_prefix(c->description, prefix) &&
            pdc_xmp_compare_text(c->name, local, 1))
            return c;
        pdc_xmp_tree_node *found = pdc_xmp_find_prefixed_property_node(xmp, c, local, prefix);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

pdc_xmp_tree_node *pdc_xmp_find_namespace_property(pdc_xmp *xmp, pdc_xmp_tree_node *subtree,
                                                   const char *local, const char *uri)
{
    // Null means the whole packet.
    if (subtree == nullptr)
        subtree = xmp->root;
    pdc_xmp_tree_node *d = nullptr;
    int index = -1;
    // pdc_xmp_find_schema_node looks only below the node it is given, so the subtree's own node
    // has to be tested here.
    if ((subtree->type & XMP_T_SCHEMA) &&
        pdc_xmp_compare_text(xmp_text_cstr(&subtree->value), uri, 1))
        d = subtree;
    else
        d = pdc_xmp_find_schema_node(xmp, subtree, uri, &index);
    if (d == nullptr)
        return nullptr;
    // An index of 0 or more means that the uri matched one of the additional schemas, so that
    // entry's prefix is used; -1 selects the node's main prefix.
    const char *prefix = index >= 0 ? d->schemas.items[index].prefix : d->name;
    return pdc_xmp_find_prefixed_property_node(xmp, d, local, prefix);
}

pdc_bool pdc_xmp_is_list_item_name(const char *local)
{
    if (local == nullptr || local[0] != '_')
        return pdc_false;
    // An underscore followed by letters or digits only: _1 passes, li and _a-b do not. A lone
    // underscore passes too, as the loop then has nothing to refuse.
    for (const char *p = local + 1; *p != 0; ++p)
        if (!pdc_isalnum((unsigned char)*p))
            return pdc_false;
    return pdc_true;
}

void pdc_xmp_complete_array_node(pdc_xmp *xmp, pdc_xmp_tree_node *node)
{
    // If several array bits are set, Alt wins over Bag and Bag over Seq.
    const char *container = (node->type & XMP_T_ALT)   ? "rdf:Alt"
                            : (node->type & XMP_T_BAG) ? "rdf:Bag"
                            : (node->type & XMP_T_SEQ) ? "rdf:Seq"
                                                       : "?";
    // The level decides: 0 or less leaves the node as it is, 1 repairs it in place, and higher
    // levels raise an error.
    if (xmp->checklevel <= 0)
        return;
    if (xmp->checklevel == 1)
    {
        if (strcmp(container, "?") == 0)
            return;
        // The container is created without the array bits, which stay on the property itself. A
        // Bag property with the value x becomes property, rdf:Bag, rdf:li, with x in the item.
        pdc_xmp_tree_node *c = pdc_xmp_create_tree_node(
            xmp, node, node->description, node->position, container, node->name, node->local,
            nullptr, node->type & ~XMP_T_ARRAY, 1);
        pdc_xmp_tree_node *item =
            pdc_xmp_create_tree_node(xmp, c, node->description, node->position, "rdf:li", c->name,
                                     c->local, xmp_text_cstr(&node->value), XMP_T_ITEM, 1);
        // An item of a language alternative needs a language, and a simple value gives none, so
        // x-default is used.
        if (node->type & XMP_T_LANG)
            pdc_xmp_tree_node_add_attribute(xmp, item, "xml:lang", "x-default");
        // Cleared only after the item has been created from this value; in the reverse order the
        // item would be empty.
        xmp_text_clear(&node->value);
        // a property given as a resource (an editor's <dc:type rdf:resource="…"/>): the
        // resource becomes the item's, a property with content cannot name one
        for (int i = 0; i < node->attributes.count; ++i)
        {
            pdc_xmp_tree_attribute *a = &node->attributes.items[i];
            if (!is_rdf_attribute(a->name, "resource"))
                continue;
            // The item gets its own copies before the originals are released, and its list is
            // separate, so a stays valid during the call.
            pdc_xmp_tree_node_add_attribute(xmp, item, a->name, a->value);
            pdc_free(xmp->pdc, a->name);
            pdc_free(xmp->pdc, a->value);
            // Closes the gap: with 3 attributes and a match at 0, the last 2 move down. The loop
            // ends here, so the shifted entries are not visited.
            memmove(a, a + 1, (size_t)(node->attributes.count - i - 1) * sizeof *a);
            --node->attributes.count;
            break;
        }
        return;
    }
    const char *ns = pdc_xmp_node_namespace(xmp, node);
    // A name without a namespace is reported with that of its description.
    if (*ns == 0 && node->description != nullptr && node->description->local != nullptr)
        ns = node->description->local;
    // The error number depends on whether the packet is handled as PDF/A; a missing local name is
    // reported as an empty text.
    pdc_error(xmp->pdc, xmp->pdfa ? 1708 : 1710, node->local != nullptr ? node->local : "",
              pdc_errprintf(xmp->pdc, "%s", ns), container, nullptr);
}
