// Parsing XMP packets with expat: the handlers build a parse tree of the XMP form of
// RDF, repairing or rejecting what does not follow it, and the driver merges the tree into
// the packet tree. Every handler runs its work inside a try level of its own: an error
// stops the parser and is raised again once XML_Parse has returned, so no raise crosses
// expat's frames.
#include "xmp/pdc_xmp_priv.h"

#include <string.h>

namespace
{

// The message calls take text arguments, hence the conversion. The position comes from expat, so
// the parser must still exist.
const char *lineno(pdc_xmp *xmp)
{
    return pdc_errprintf(xmp->pdc, "%lu", (unsigned long)XML_GetCurrentLineNumber(xmp->parser));
}
const char *colno(pdc_xmp *xmp)
{
    return pdc_errprintf(xmp->pdc, "%lu", (unsigned long)XML_GetCurrentColumnNumber(xmp->parser));
}

int byte_index(pdc_xmp *xmp)
{
    XML_Index i = XML_GetCurrentByteIndex(xmp->parser);
    // Positions are stored as int; an offset beyond that range is held at INT32_MAX instead of
    // wrapping to a negative value, since -1 means not set.
    return i > INT32_MAX ? INT32_MAX : (int)i;
}

bool is_white(int c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\n' || c == '\r';
}

// A name for messages: prefix:local for an expanded name.
const char *display_name(pdc_xmp *xmp, const char *name)
{
    if (name == nullptr)
        return "";
    const char *sep = strchr(name, XMP_NSSEP);
    if (sep == nullptr)
        return pdc_errprintf(xmp->pdc, "%s", name);
    // The split leaves the namespace in xmp->split_ns, a buffer of the state that the next split
    // overwrites, so it is used at once. An expanded name whose namespace has the prefix dc and
    // whose local part is title is shown as dc:title; without a known prefix only title remains.
    pdc_xmp_split_name(xmp, name);
    const char *prefix = pdc_xmp_get_schemas_prefix(xmp, xmp_text_cstr(&xmp->split_ns));
    return pdc_errprintf(xmp->pdc, "%s%s%s", prefix != nullptr ? prefix : "",
                         prefix != nullptr && *prefix != 0 ? ":" : "", sep + 1);
}

// Prefix of a namespace for element and attribute names: "rdf" for RDF.
const char *prefix_of(pdc_xmp *xmp, const char *uri)
{
    // An absent namespace and one without a known prefix both give "", so callers test for an
    // empty text and never for null.
    if (uri == nullptr || *uri == 0)
        return "";
    if (strcmp(uri, XMP_NS_RDF) == 0)
        return "rdf";
    const char *p = pdc_xmp_get_schemas_prefix(xmp, uri);
    return p != nullptr ? p : "";
}

// Splits an expanded name into a copy of its namespace (owned, maybe empty) and a pointer
// to the local name inside `name`.
char *split_copy(pdc_xmp *xmp, const char *name, const char **local)
{
    const char *sep = strchr(name, XMP_NSSEP);
    if (sep == nullptr)
    {
        *local = name;
        // The empty namespace is allocated too, so that callers can free the result without asking
        // which case applied. The local name belongs to the caller's text and lasts only as long
        // as that does.
        return xmp_strdup(xmp->pdc, "", "pdc_xmp_expat_start_element");
    }
    *local = sep + 1;
    return xmp_strndup(xmp->pdc, name, (size_t)(sep - name), "pdc_xmp_expat_start_element");
}

bool is_description_qname(const pdc_xmp_tree_node *n)
{
    return n->qname != nullptr && pdc_stricmp(n->qname, "rdf:Description") == 0;
}

// Attribute values are stored escaped like character data, so that the packet writer can
// put them out as they are.
void add_parsed_attribute(pdc_xmp *xmp, pdc_xmp_tree_node *node, const char *name,
                          const char *value)
{
    pdc_core *pdc = xmp->pdc;
    xmp_text esc = {nullptr, 0, 0};
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdc_xmp_write_escaped(pdc, &esc, value, strlen(value), pdc_true);
        pdc_xmp_tree_node_add_attribute(xmp, node, name, xmp_text_cstr(&esc));
    }
    // The escaped copy is released on both paths; the error is passed on only after that.
    if (pdc_catch_intern(pdc))
    {
        xmp_text_free(pdc, &esc);
        pdc_rethrow(pdc);
        return;
    }
    xmp_text_free(pdc, &esc);
}

// Raises 1736 with the prefix, the node's name and the name of its description; missing names are
// given as empty text.
void raise_resource_text(pdc_xmp *xmp, const pdc_xmp_tree_node *c)
{
    pdc_xmp_split_name(xmp, c->qname);
    const char *prefix = prefix_of(xmp, xmp_text_cstr(&xmp->split_ns));
    pdc_error(
        xmp->pdc, 1736, pdc_errprintf(xmp->pdc, "%s", prefix), c->name != nullptr ? c->name : "",
        c->description != nullptr && c->description->name != nullptr ? c->description->name : "",
        nullptr);
}

// Serves expat's text callback and also attribute values that stand for the text of their element.
// Text goes to the current node, and nothing happens without one.
void character_data(pdc_xmp *xmp, const char *text, int len)
{
    pdc_xmp_tree_node *c = xmp->current;
    if (c == nullptr)
        return;
    // Nodes with none of the type bits 0xFF8 hold no text of their own. White space between child
    // elements is dropped there, and the first other character raises 1736 for a resource node or
    // 1752 for the rest.
    if ((c->type & 0xFF8) == 0)
    {
        for (int i = 0; i < len; ++i)
        {
            int ch = (unsigned char)text[i];
            if (is_white(ch))
                continue;
            if ((c->type & XMP_T_RESOURCE) && ch > 32)
            {
                raise_resource_text(xmp, c);
                return;
            }
            pdc_error(xmp->pdc, 1752, display_name(xmp, c->qname), nullptr, nullptr, nullptr);
            return;
        }
        return;
    }
    // A resource node that could hold text still accepts blanks only.
    if (c->type & XMP_T_RESOURCE)
        for (int i = 0; i < len; ++i)
            if ((unsigned char)text[i] > 32)
            {
                raise_resource_text(xmp, c);
                return;
            }
    // Expat may deliver one text in several calls. Only the first call after the start tag finds
    // -1 here, so position 1 marks where the text begins.
    if (xmp->elempos[1] < 0)
    {
        xmp->elempos[1] = byte_index(xmp);
        c->position[1] = xmp->elempos[1];
    }
    // Expat has already replaced references such as &amp; by their characters, so the text is
    // escaped again for writing. It is appended, because later calls may bring the rest of the
    // same text.
    if (xmp->escape)
        pdc_xmp_write_escaped(xmp->pdc, &c->value, text, (size_t)len, pdc_false);
    else
        xmp_text_append(xmp->pdc, &c->value, text, (size_t)len);
}

// Sorts each attribute of the current node into one of three uses: text of the element, an
// attribute kept on the node, or a property written in short form, which becomes a child node.
// Expat gives names and values in turn, ended by null.
void process_attributes(pdc_xmp *xmp, bool isdesc, const char *qname, const char *local,
                        const char *sprefix, const XML_Char **atts)
{
    pdc_core *pdc = xmp->pdc;
    pdc_xmp_tree_node *cur = xmp->current;
    volatile bool madeproperty = false;
    for (int i = 0; atts != nullptr && atts[i] != nullptr; i += 2)
    {
        const char *aname = atts[i];
        const char *avalue = atts[i + 1];
        if (!isdesc)
        {
            // An attribute named like its element carries the element's text.
            if (qname != nullptr && pdc_stricmp(aname, qname) == 0)
            {
                character_data(xmp, avalue, (int)strlen(avalue));
                continue;
            }
            // Attributes of the RDF element itself are left out.
            if (pdc_stricmp(local, "RDF") == 0)
                continue;
            // Nodes outside a description and the packet wrappers keep their attributes as they
            // are, since no schema applies to them.
            if (cur->description == nullptr || pdc_stricmp(local, "xapmeta") == 0 ||
                pdc_stricmp(local, "xmpmeta") == 0)
            {
                add_parsed_attribute(xmp, cur, aname, avalue);
                continue;
            }
        }
        const char *split_local = nullptr;
        char *ans = split_copy(xmp, aname, &split_local);
        // read after the setjmp below: a register copy would not survive the jump back
        const char *volatile alocal = split_local;
        char *volatile escaped = nullptr;
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        {
            // An attribute without a namespace counts as rdf, so a bare about is handled like
            // rdf:about.
            const char *aprefix = *ans == 0 ? "rdf" : prefix_of(xmp, ans);
            if (strcmp(aprefix, "rdf") == 0 || (!isdesc && strcmp(aprefix, "xml") == 0))
            {
                // The subject is emptied because the packet describes the document itself. The
                // original text is still in atts, where note_subject reads it after this step.
                add_parsed_attribute(xmp, cur, aname,
                                     pdc_stricmp(alocal, "about") == 0 ? "" : avalue);
            }
            else
            {
                // Starting type for a property found in neither the docinfo table nor the standard
                // schemas; a docinfo row has precedence over the standard type.
                pdc_xmp_type_pair pair = {0x400008, 1};
                const char *nodename = nullptr;
                const pdc_xmp_docinfo_def *row = pdc_xmp_find_docinfo_property(alocal, ans);
                if (row != nullptr)
                {
                    pair = {row->type, row->usage};
                    nodename = row->key;
                }
                else
                {
                    pdc_xmp_type_pair std = {0, 0};
                    pdc_xmp_find_standard_property(xmp, alocal, aprefix, &std);
                    if (std.type != 0)
                        pair = std;
                }
                // The type pair is passed by address, so the check may change it; the node is
                // therefore created only afterwards, from the checked values.
                pdc_xmp_check_property_node(xmp, cur->description, cur, nullptr, alocal, &pair,
                                            0x10);
                // A docinfo key has precedence as the node's name. Otherwise it is the local name,
                // or, where the namespace has no prefix, the schema prefix if the caller gave one.
                if (nodename == nullptr)
                    nodename = *aprefix == 0 ? (sprefix != nullptr ? sprefix : alocal) : alocal;
                pdc_xmp_tree_node *prop;
                // A date gets its value while the node is created, other types are created empty
                // and filled afterwards. The escaped text is kept in a variable outside the try
                // level so that it can be released on both paths.
                if (pair.type & XMP_T_DATE)
                {
                    xmp_text esc = {nullptr, 0, 0};
                    pdc_xmp_write_escaped(pdc, &esc, avalue, strlen(avalue), pdc_false);
                    escaped = esc.s;
                    prop = pdc_xmp_create_tree_node(xmp, cur, cur->description, xmp->elempos,
                                                    *aprefix == 0 ? nullptr : aname, nodename,
                                                    alocal, escaped, pair.type, pair.usage);
                }
                else
                {
                    prop = pdc_xmp_create_tree_node(xmp, cur, cur->description, xmp->elempos,
                                                    *aprefix == 0 ? nullptr : aname, nodename,
                                                    alocal, nullptr, pair.type, pair.usage);
                    pdc_xmp_write_escaped(pdc, &prop->value, avalue, strlen(avalue), pdc_false);
                }
                // The attribute gives just one plain value where the type calls for an array, so
                // the node is completed as an array at once.
                if (prop->type & XMP_T_ARRAY)
                    pdc_xmp_complete_array_node(xmp, prop);
                madeproperty = true;
            }
        }
        // The try level is closed for each attribute, so the namespace copy and the escaped text
        // of one round never pile up over the next.
        bool failed = pdc_catch_intern(pdc);
        pdc_free(pdc, ans);
        if (escaped != nullptr)
            pdc_free(pdc, escaped);
        if (failed)
        {
            pdc_rethrow(pdc);
            return;
        }
    }
    // The short forms are now child properties, and in RDF an element that holds properties
    // directly carries rdf:parseType="Resource".
    if (madeproperty)
        pdc_xmp_tree_node_add_attribute(xmp, cur, "rdf:parseType", "Resource");
    if (isdesc)
        pdc_xmp_add_namespace_attributes(xmp, cur, 0);
}

// Makes the description node from the namespace declarations in scope. The first usable schema
// names the node, further ones are added to it, and then the attributes are processed. Without any
// usable schema a generic node takes its place.
void start_description(pdc_xmp *xmp, const char *local, const XML_Char **atts)
{
    pdc_xmp_tree_node *start = xmp->current;
    bool inside_description = is_description_qname(start);
    pdc_xmp_tree_node *desc = nullptr;
    const char *lastprefix = nullptr;
    // Expat reports declarations before their element, so a recorded depth is that of the
    // enclosing node. Pass 0 takes those of 3 and more, made inside rdf:RDF; pass 1 adds those
    // made on rdf:RDF or further out. The nearer declarations thus get to name the description.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int i = 0; i < xmp->decls.count; ++i)
        {
            pdc_xmp_rdfschema *r = &xmp->decls.items[i];
            if (r->closed)
                continue;
            if (pass == 0 && (r->builtin || r->depth < 3))
                continue;
            if (pass == 1 && r->depth >= 3)
                continue;
            const char *declname = r->prefix;
            if (declname == nullptr)
                declname = pdc_xmp_get_schemas_prefix(xmp, r->uri);
            const char *sprefix = nullptr, *suri = nullptr;
            pdc_xmp_type_pair pair;
            pdc_xmp_resolve_namespace(xmp, declname, r->uri, &sprefix, &suri, &pair);
            // The description stands outside any rdf:RDF. After warning 1748 the missing element
            // is put in and becomes the new starting point, so the tree has its usual levels
            // again.
            if (xmp->current->depth < 3)
            {
                pdc_warning(xmp->pdc, 1748, nullptr, nullptr, nullptr, nullptr);
                pdc_xmp_tree_node *rdf =
                    pdc_xmp_create_tree_node(xmp, xmp->current, nullptr, xmp->elempos, "rdf:RDF",
                                             "RDF", "RDF", nullptr, XMP_T_CONTAINER, 1);
                pdc_xmp_tree_node_add_attribute(xmp, rdf, "xmlns:rdf", XMP_NS_RDF);
                xmp->current = rdf;
                start = rdf;
                inside_description = false;
            }
            // Only namespaces that resolve to a schema can form a description.
            if (pair.type == 1 || !(pair.type & XMP_T_SCHEMA))
                continue;
            if (sprefix != nullptr && strcmp(sprefix, "rdf") == 0)
                continue;
            // A description directly inside another one is an error from check level 2 on; below
            // that it is repaired.
            if (inside_description && xmp->checklevel >= 2)
            {
                pdc_error(xmp->pdc, 1746, sprefix != nullptr ? sprefix : "", nullptr, nullptr,
                          nullptr);
                return;
            }
            if (desc == nullptr)
            {
                desc = pdc_xmp_create_tree_node(xmp, start, start->description, xmp->elempos,
                                                "rdf:Description", sprefix, suri, suri, pair.type,
                                                pair.usage);
                xmp->current = desc;
            }
            else
                pdc_xmp_add_multichema_name(xmp, desc, sprefix, suri);
            lastprefix = desc->name;
        }
    }
    if (desc == nullptr)
    {
        // The same nesting without a usable schema has an error number of its own.
        if (inside_description && xmp->checklevel >= 2)
        {
            pdc_error(xmp->pdc, 1744, nullptr, nullptr, nullptr, nullptr);
            return;
        }
        // The generic node keeps its attributes unsorted. When it ends, end_element copies its
        // children to the parent, so it serves only as a holder for them.
        pdc_xmp_tree_node *g = pdc_xmp_create_tree_node(
            xmp, start, start->description != nullptr ? start->description : start, xmp->elempos,
            "rdf:Description", local, local, nullptr, XMP_T_GENERIC, 1);
        xmp->current = g;
        for (int i = 0; atts != nullptr && atts[i] != nullptr; i += 2)
            add_parsed_attribute(xmp, g, atts[i], atts[i + 1]);
        return;
    }
    process_attributes(xmp, true, nullptr, local, lastprefix, atts);
}

void start_element_work(pdc_xmp *xmp, const XML_Char *name, const XML_Char **atts, const char *uri,
                        const char *local);
void end_element(pdc_xmp *xmp);

// A typed node (an editor's <cc:Work rdf:about="">) is the description it abbreviates, with
// its element's name as the resource of an rdf:type property.
void start_typed_node(pdc_xmp *xmp, const char *uri, const char *local, const XML_Char **atts)
{
    pdc_core *pdc = xmp->pdc;
    // The element is first treated as if it were rdf:Description, with its own attributes.
    start_description(xmp, "Description", atts);
    // RDF forms the name of a type by joining namespace and local name without a separator.
    char *type = pdc_join_tmp(pdc, {uri, local}, "pdc_xmp_expat_start_element");
    const XML_Char *typeatts[] = {XMP_NS_RDF XMP_NSSEP_STR "resource", type, nullptr};
    // Feeds in an rdf:type element as expat would report it, with expanded names and a list ended
    // by null. Closing it at once makes the description current again, so the real children are
    // attached there and not below the type.
    start_element_work(xmp, XMP_NS_RDF XMP_NSSEP_STR "type", typeatts, XMP_NS_RDF, "type");
    end_element(xmp);
    pdc_free_tmp(pdc, type);
}

// Schema descriptions for namespaces declared on a property element.
void property_declarations(pdc_xmp *xmp, const char *elemuri)
{
    pdc_xmp_tree_node *cur = xmp->current;
    pdc_xmp_tree_node *d = nullptr;
    bool newest = true;
    // The declarations of this element are the newest records and have the depth of the current
    // node. The walk goes back from the end and stops at the first record of another depth; closed
    // records of earlier siblings are passed over.
    for (int i = xmp->decls.count - 1; i >= 0; --i)
    {
        pdc_xmp_rdfschema *r = &xmp->decls.items[i];
        if (r->builtin || r->depth < 3 || r->depth != cur->depth)
            break;
        if (r->closed)
            continue;
        const char *declname =
            r->prefix != nullptr ? r->prefix : pdc_xmp_get_schemas_prefix(xmp, r->uri);
        const char *sprefix = nullptr, *suri = nullptr;
        pdc_xmp_type_pair pair;
        pdc_xmp_resolve_namespace(xmp, declname, r->uri, &sprefix, &suri, &pair);
        if (suri == nullptr)
            suri = r->uri;
        // A new description is made only for the newest declaration, and only where no description
        // below the RDF level exists. In the other cases the namespace is added to the description
        // already there.
        if (newest && (cur->description == nullptr || cur->description->depth <= 3))
        {
            d = pdc_xmp_create_tree_node(xmp, cur, cur->description, xmp->elempos,
                                         "rdf:Description", sprefix, suri, suri, XMP_T_SCHEMA,
                                         pair.usage);
            pdc_xmp_tree_node_add_attribute(xmp, d, "about", "");
        }
        else if (cur->description != nullptr)
            pdc_xmp_add_multichema_name(xmp, cur->description, sprefix, suri);
        newest = false;
        if (d != nullptr)
            pdc_xmp_add_namespace_attributes(xmp, d, 1);
    }
    // No description was made, so the property stays under the current node.
    if (d == nullptr)
        return;
    for (int i = 0; i < xmp->decls.count; ++i)
    {
        // The element's own namespace may have been declared further out and closed since, with
        // its scope still running. It is opened again so that the call after the loop can take it
        // into account for the new description.
        pdc_xmp_rdfschema *r = &xmp->decls.items[i];
        if (r->closed && !r->ended && r->depth < 3 && pdc_xmp_compare_text(r->uri, elemuri, 1))
        {
            r->closed = 0;
            r->builtin = 0;
            break;
        }
    }
    pdc_xmp_add_namespace_attributes(xmp, d, 1);
    // The property now belongs under the new description; start_element_work therefore reads the
    // current node again after this call.
    xmp->current = d;
}

// Notes the subject a description begun at the top of the packet names, when it names one
// and the description is a node of its own (`before` the current node before it began).
void note_subject(pdc_xmp *xmp, const pdc_xmp_tree_node *before, const XML_Char **atts)
{
    pdc_xmp_tree_node *d = xmp->current;
    // A description that created no node, a generic one, and one nested inside a property do not
    // name a subject of the packet.
    if (d == before || (d->type & XMP_T_GENERIC) || !(before->type & (XMP_T_ROOT | XMP_T_CONTAINER)))
        return;
    for (int i = 0; atts != nullptr && atts[i] != nullptr; i += 2)
        if (strcmp(atts[i], XMP_NS_RDF XMP_NSSEP_STR "about") == 0)
        {
            // The record goes in with a null text first. If copying the subject raises, the list
            // still holds a complete entry, which pdc_xmp_delete_parser can release.
            pdc_xmp_subject *s = xmp_list_add(xmp->pdc, &xmp->subjects, 4, "pdc_xmp_parse");
            *s = {d, nullptr};
            s->about = xmp_strdup(xmp->pdc, atts[i + 1], "pdc_xmp_parse");
            return;
        }
}

// XMP holds descriptions of the document only: merged into its description, another
// resource's type and properties would be claimed for the document. The document is the
// empty subject where a description names it, else the first subject named; descriptions
// of any other are left out with warning 1760 (what a warning raises).
void leave_out_other_subjects(pdc_xmp *xmp)
{
    xmp_list<pdc_xmp_subject> &l = xmp->subjects;
    // A single subject is the document, whatever its name, so there is nothing to leave out.
    if (l.count < 2)
        return;
    // With the subjects "a", "" and "b" the empty one is the document and the other two go. With
    // "a", "b" and "a" the first named wins and only "b" goes.
    const char *document = l.items[0].about;
    for (int i = 0; i < l.count; ++i)
        if (*l.items[i].about == 0)
            document = l.items[i].about;
    for (int i = 0; i < l.count; ++i)
    {
        pdc_xmp_tree_node *d = l.items[i].node;
        if (strcmp(l.items[i].about, document) == 0 || d == nullptr)
            continue;
        // The slot is set to null instead of being closed up, and tree walks here test for null
        // children. It has to happen before the deletion, or the parent would keep a pointer to a
        // freed node.
        pdc_xmp_tree_node *parent = d->parent;
        for (int k = 0; k < parent->children.count; ++k)
            if (parent->children.items[k] == d)
                parent->children.items[k] = nullptr;
        pdc_xmp_delete_tree_node(xmp, d);
        l.items[i].node = nullptr;
        // Given last, when the tree and the list no longer refer to the deleted node.
        pdc_warning(xmp->pdc, 1760, l.items[i].about, nullptr, nullptr, nullptr);
    }
}

// Decides by depth and name what an element is. Near the top it is a description, a typed node or
// a wrapper; deeper down it is an array container, a list item or a property. The new node becomes
// the current one, and end_element goes back to its parent.
void start_element_work(pdc_xmp *xmp, const XML_Char *name, const XML_Char **atts, const char *uri,
                        const char *local)
{
    pdc_core *pdc = xmp->pdc;
    const char *prefix = prefix_of(xmp, uri);
    // The node current before the element is kept, because note_subject compares it with the one
    // current afterwards.
    pdc_xmp_tree_node *cur = xmp->current;
    if (strcmp(prefix, "rdf") == 0 && pdc_stricmp(local, "Description") == 0)
    {
        start_description(xmp, local, atts);
        note_subject(xmp, cur, atts);
        return;
    }
    bool wrapper = pdc_stricmp(local, "RDF") == 0 || pdc_stricmp(local, "xapmeta") == 0 ||
                   pdc_stricmp(local, "xmpmeta") == 0;
    // Depth 3 is the rdf:RDF level. An element with a foreign namespace there is a typed node,
    // since properties can only stand inside a description.
    if (cur->depth <= 3 && !wrapper && *uri != 0 && strcmp(prefix, "rdf") != 0)
    {
        start_typed_node(xmp, uri, local, atts);
        note_subject(xmp, cur, atts);
        return;
    }
    // What remains at this level has no namespace or is an rdf name other than Description, and
    // cannot be placed.
    if (cur->depth <= 3 && !wrapper)
    {
        pdc_error(pdc, 1757, local, lineno(xmp), colno(xmp), nullptr);
        return;
    }
    property_declarations(xmp, uri);
    // The call above may have put a description in between, which is then the parent of this
    // element.
    cur = xmp->current;
    bool isrdf = strcmp(prefix, "rdf") == 0;
    pdc_xmp_type_pair pair = {0, 1};
    const char *qname = name;
    const char *nodename = nullptr;
    pdc_uint32 kind = pdc_stricmp(local, "alt") == 0   ? XMP_T_ALT
                      : pdc_stricmp(local, "bag") == 0 ? XMP_T_BAG
                      : pdc_stricmp(local, "seq") == 0 ? XMP_T_SEQ
                                                       : 0;
    // Array names count when they are in the rdf namespace or when the parent's type already has
    // that kind, so a container with a missing or wrong namespace is repaired. Other elements that
    // happen to be called bag remain properties.
    if (kind != 0 && (isrdf || (cur->type & kind)))
    {
        // The container takes over the parent's type bits and adds its kind, but drops
        // XMP_T_ARRAY, which marks the property and not its container. The name is set to the
        // standard spelling.
        pair.type = (cur->type | kind) & ~XMP_T_ARRAY;
        qname = kind == XMP_T_ALT ? "rdf:Alt" : kind == XMP_T_BAG ? "rdf:Bag" : "rdf:Seq";
    }
    else if ((pdc_stricmp(local, "li") == 0 && (isrdf || pdc_xmp_is_array_type(cur->type))) ||
             (isrdf && pdc_xmp_is_array_type(cur->type) && pdc_xmp_is_list_item_name(local)))
    {
        // Other list item names than li are accepted only in the rdf namespace and inside an
        // array; all of them are stored as rdf:li.
        pair.type = XMP_T_ITEM;
        qname = "rdf:li";
    }
    else if (pdc_stricmp(local, "xapmeta") == 0 || pdc_stricmp(local, "xmpmeta") == 0)
    {
        pair.type = XMP_T_CONTAINER;
        qname = "x:xmpmeta";
    }
    else if (pdc_stricmp(local, "RDF") == 0)
    {
        pair.type = XMP_T_CONTAINER;
        qname = "rdf:RDF";
    }
    else
    {
        // A property needs a description to belong to; directly below the root or a wrapper it
        // raises 1757 with its line and column.
        if ((cur->type & (XMP_T_ROOT | XMP_T_CONTAINER)) || cur->description == nullptr)
        {
            pdc_error(pdc, 1757, local, lineno(xmp), colno(xmp), nullptr);
            return;
        }
        // Schema descriptions carry their namespace in the field local, so an element without a
        // namespace is looked up in the schema of its description.
        const char *ns = *uri != 0 ? uri : cur->description->local;
        const pdc_xmp_docinfo_def *row = pdc_xmp_find_docinfo_property(local, ns);
        if (row != nullptr)
        {
            pair = {row->type, row->usage};
            nodename = row->key;
        }
        else
        {
            // Starting type for an unknown property. A standard type replaces it when the prefix
            // is known and the lookup finds one.
            pair = {0x402008, 1};
            if (*prefix != 0)
            {
                pdc_xmp_type_pair std = {0, 0};
                pdc_xmp_find_standard_property(xmp, local, prefix, &std);
                if (std.type != 0)
                    pair = std;
            }
            if (*uri == 0)
            {
                // No expanded name exists here, so the node goes without a qualified name and
                // takes the name of its description.
                qname = nullptr;
                nodename = cur->description->name;
            }
        }
    }
    // May change the type pair, so it comes before the node is created from it.
    pdc_xmp_check_property_node(xmp, cur->description, cur, qname, local, &pair, 0x10);
    pdc_xmp_tree_node *n = pdc_xmp_create_tree_node(xmp, cur, cur->description, xmp->elempos, qname,
                                                    nodename != nullptr ? nodename : local, local,
                                                    nullptr, pair.type, pair.usage);
    // Set before the attributes are processed, because process_attributes works on the current
    // node.
    xmp->current = n;
    process_attributes(xmp, false, n->qname, local, prefix, atts);
}

void start_element(pdc_xmp *xmp, const XML_Char *name, const XML_Char **atts)
{
    pdc_core *pdc = xmp->pdc;
    // Counts open elements; end_element counts back. The limit also bounds the recursion of the
    // functions that walk the finished tree.
    if (++xmp->parsedepth > XMP_MAX_DEPTH)
    {
        pdc_error(pdc, 1700, "elements nested too deeply", lineno(xmp), colno(xmp), nullptr);
        return;
    }
    int natts = 0;
    // Names and values alternate, so attribute n has its name at index 2n, and the list ends at
    // the first null name.
    while (atts != nullptr && atts[2 * natts] != nullptr)
        ++natts;
    if (natts > XMP_MAX_ATTRIBUTES)
    {
        pdc_error(pdc, 1700, "too many attributes", lineno(xmp), colno(xmp), nullptr);
        return;
    }
    // The three positions are the start of the element, of its text and of its end tag. The last
    // two stay at -1 until they are reached.
    xmp->elempos[0] = byte_index(xmp);
    xmp->elempos[1] = -1;
    xmp->elempos[2] = -1;
    const char *local = nullptr;
    // Owned by this function and released on both paths below; local points into name and needs no
    // release.
    char *uri = split_copy(xmp, name, &local);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        start_element_work(xmp, name, atts, uri, local);
    }
    bool failed = pdc_catch_intern(pdc);
    pdc_free(pdc, uri);
    if (failed)
        pdc_rethrow(pdc);
}

// Searches the children depth first and leaves the node n itself out. Null slots are children that
// were taken out of the tree.
bool tree_has_extension_container(pdc_xmp *xmp, pdc_xmp_tree_node *n)
{
    for (int i = 0; i < n->children.count; ++i)
    {
        pdc_xmp_tree_node *c = n->children.items[i];
        if (c == nullptr)
            continue;
        if (pdc_xmp_get_compare_extension(xmp, c->qname, "pdfaExtension:schemas"))
            return true;
        if (tree_has_extension_container(xmp, c))
            return true;
    }
    return false;
}

void end_element(pdc_xmp *xmp)
{
    --xmp->parsedepth;
    pdc_xmp_tree_node *cur = xmp->current;
    // The root has no parent and is never closed, so a surplus end leaves the current node where
    // it is.
    if (cur == nullptr || cur->parent == nullptr)
        return;
    xmp->elempos[2] = byte_index(xmp);
    cur->position[2] = xmp->elempos[2];
    // An array property that ends without children had plain text where a list belongs, so it is
    // completed as an array now that its text is known.
    if (cur->children.count == 0 && (cur->type & XMP_T_ARRAY))
        pdc_xmp_complete_array_node(xmp, cur);
    pdc_xmp_tree_node *parent = cur->parent;
    // A generic description is only a wrapper: its children are copied to the parent, which is
    // then marked as holding properties directly.
    if (cur->type == XMP_T_GENERIC && pdc_xmp_compare_text(cur->name, "Description", 1))
    {
        for (int i = 0; i < cur->children.count; ++i)
            if (cur->children.items[i] != nullptr)
                pdc_xmp_copy_tree_node(xmp, parent, cur->children.items[i]);
        pdc_xmp_tree_node_add_attribute(xmp, parent, "rdf:parseType", "Resource");
    }
    xmp->current = parent;
    // True when a direct child of pdfaExtension:schemas has just ended, so its content is complete
    // and the extension schema can be built from it.
    if (pdc_xmp_get_compare_extension(xmp, parent->qname, "pdfaExtension:schemas"))
    {
        if (xmp->ext_pdfxid && xmp->ext_pdfvtid && xmp->ext_pdfuaid && xmp->extschemas.count > 1 &&
            tree_has_extension_container(xmp, xmp->root))
        {
            pdc_error(xmp->pdc, 1740, nullptr, nullptr, nullptr, nullptr);
            return;
        }
        pdc_xmp_construct_ext_schema(xmp, parent);
    }
}

void processing_instruction(pdc_xmp *xmp, const XML_Char *target, const XML_Char *data)
{
    // The xpacket instructions only frame the packet and are not stored; any other instruction
    // becomes a node below the current one.
    if (strcmp(target, "xpacket") == 0 &&
        (pdc_strincmp(data, "begin=", 6) == 0 || pdc_strincmp(data, "end=", 4) == 0))
        return;
    pdc_xmp_tree_node *cur = xmp->current;
    pdc_xmp_create_tree_node(xmp, cur, cur->description, xmp->elempos, target, target, target, data,
                             XMP_T_PI, 1);
}

void namespace_start(pdc_xmp *xmp, const XML_Char *prefix, const XML_Char *uri)
{
    pdc_core *pdc = xmp->pdc;
    if (uri == nullptr)
        return;
    // Records stay in the list after their scope ends, so the limit applies to all declarations of
    // a packet and not just to those open at one time.
    if (xmp->decls.count >= XMP_MAX_DECLARATIONS)
    {
        pdc_error(pdc, 1700, "too many namespace declarations", lineno(xmp), colno(xmp), nullptr);
        return;
    }
    // Records for the rdf and x namespaces start closed, so that no schema description is made
    // from them.
    int builtin = strcmp(uri, XMP_NS_RDF) == 0 || strcmp(uri, XMP_NS_META) == 0;
    // These three are changed inside the try level and read after it, hence volatile. Each is null
    // or owned here at any moment.
    char *volatile stored = nullptr;
    char *volatile ucopy = nullptr;
    char *volatile declared = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        declared = xmp_strdup(pdc, prefix, "pdc_expat_start_handler");
        if (builtin)
            stored = xmp_strdup(pdc, prefix, "pdc_expat_start_handler");
        else if (prefix == nullptr)
            stored = strcmp(uri, XMP_NS_PDFX) == 0
                         ? xmp_strdup(pdc, "pdfx", "pdc_expat_start_handler")
                         : nullptr;
        else
        {
            // The standard prefix is looked up first, and the search for a free one starts from
            // it. The prefix as written is kept in declared, because namespace_end has to match
            // that one.
            const char *base = pdc_xmp_get_standard_prefix(xmp, prefix, nullptr);
            stored = xmp_strdup(pdc, base, "pdc_expat_start_handler");
            // A prefix already bound to another namespace gets the first free "_n" suffix.
            // The declaration cap bounds the search.
            for (int n = 1;; ++n)
            {
                bool clash = false;
                for (int i = 0; i < xmp->decls.count && !clash; ++i)
                {
                    const pdc_xmp_rdfschema *r = &xmp->decls.items[i];
                    // The same prefix for the same namespace is no clash, so a repeated
                    // declaration keeps its prefix.
                    clash = r->prefix != nullptr && strcmp(r->prefix, stored) == 0 &&
                            strcmp(r->uri, uri) != 0;
                }
                // Custom prefixes of earlier packets of the state count as well, so one
                // prefix never names two namespaces in the written packet.
                for (int i = 0;
                     i < xmp->urimap.count && !clash && !pdc_xmp_is_standard_prefix(stored); ++i)
                {
                    const pdc_xmp_added_schema *m = &xmp->urimap.items[i];
                    clash = m->prefix != nullptr && strcmp(m->prefix, stored) == 0 &&
                            strcmp(m->uri, uri) != 0;
                }
                if (!clash)
                    break;
                // The extra 16 bytes hold the underscore, at most ten digits and the terminator.
                // Each try starts from base, so foo is followed by foo_1 and foo_2, never by
                // foo_1_2.
                char *next = static_cast<char *>(
                    pdc_malloc(pdc, strlen(base) + 16, "pdc_expat_start_handler"));
                sprintf(next, "%s_%d", base, n);
                pdc_free(pdc, stored);
                stored = next;
            }
        }
        ucopy = xmp_strdup(pdc, uri, "pdc_expat_start_handler");
        pdc_xmp_rdfschema *r = xmp_list_add(pdc, &xmp->decls, 16, "pdc_expat_start_handler");
        r->prefix = stored;
        r->uri = ucopy;
        // The element has not started yet, so this is the depth of the node that will enclose it.
        // start_description and property_declarations rely on that.
        r->depth = xmp->current != nullptr ? xmp->current->depth : 0;
        r->builtin = builtin;
        r->closed = builtin;
        r->declared = declared;
        // The record owns the three texts from here on. Clearing the variables keeps the error
        // path from freeing them a second time if the next call raises.
        stored = nullptr;
        ucopy = nullptr;
        declared = nullptr;
        pdc_xmp_set_schemas_uri(xmp, r->prefix, r->uri);
    }
    if (pdc_catch_intern(pdc))
    {
        if (stored != nullptr)
            pdc_free(pdc, stored);
        if (ucopy != nullptr)
            pdc_free(pdc, ucopy);
        if (declared != nullptr)
            pdc_free(pdc, declared);
        pdc_rethrow(pdc);
    }
}

// Closes the declaration whose scope ends: the newest one of that prefix still in scope.
// Matching by prefix keeps a redeclared rdf or x prefix, whose records start closed, from
// closing another namespace early.
void namespace_end(pdc_xmp *xmp, const XML_Char *prefix)
{
    for (int i = xmp->decls.count - 1; i >= 0; --i)
    {
        pdc_xmp_rdfschema *r = &xmp->decls.items[i];
        // Ended is separate from closed: property_declarations may open a closed record again, but
        // only while its scope lasts.
        if (r->ended)
            continue;
        // The default namespace has a null prefix and matches only records declared without one.
        bool same = prefix == nullptr ? r->declared == nullptr
                                      : r->declared != nullptr && strcmp(r->declared, prefix) == 0;
        if (!same)
            continue;
        r->ended = 1;
        r->closed = 1;
        return;
    }
}

// ---- the expat callbacks: each runs its work in a try level and stops the parser on error

void stop(pdc_xmp *xmp)
{
    xmp->failed = pdc_true;
    // XML_FALSE makes the stop final. Expat may still make some callbacks after it, which is why
    // the handlers test failed first.
    XML_StopParser(xmp->parser, XML_FALSE);
}

// The setjmp has to stand in a frame that is live while the work runs, and as a macro it uses the
// handler's own. An error is caught but not raised again here: it stays pending until parse_piece
// raises it outside expat.
#define XMP_HANDLER_BODY(xmp, work)                                                                \
    do                                                                                             \
    {                                                                                              \
        if ((xmp)->failed)                                                                         \
            return;                                                                                \
        pdc_core *hpdc = (xmp)->pdc;                                                               \
        if (setjmp(pdc_jbuf(hpdc, 0)) == 0)                                                        \
        {                                                                                          \
            work;                                                                                  \
        }                                                                                          \
        if (pdc_catch_intern(hpdc))                                                                \
            stop(xmp);                                                                             \
    } while (0)

void XMLCALL pdc_expat_start_element_handler(void *ud, const XML_Char *name, const XML_Char **atts)
{
    pdc_xmp *xmp = static_cast<pdc_xmp *>(ud);
    XMP_HANDLER_BODY(xmp, start_element(xmp, name, atts));
}

void XMLCALL pdc_expat_end_element_handler(void *ud, const XML_Char *)
{
    pdc_xmp *xmp = static_cast<pdc_xmp *>(ud);
    XMP_HANDLER_BODY(xmp, end_element(xmp));
}

void XMLCALL pdc_expat_character_data_handler(void *ud, const XML_Char *s, int len)
{
    pdc_xmp *xmp = static_cast<pdc_xmp *>(ud);
    XMP_HANDLER_BODY(xmp, character_data(xmp, s, len));
}

void XMLCALL pdc_expat_pi_handler(void *ud, const XML_Char *target, const XML_Char *data)
{
    pdc_xmp *xmp = static_cast<pdc_xmp *>(ud);
    XMP_HANDLER_BODY(xmp, processing_instruction(xmp, target, data));
}

// Comments are dropped and do not reach the packet tree.
void XMLCALL pdc_expat_comment_handler(void *, const XML_Char *) {}

void XMLCALL pdc_expat_start_handler(void *ud, const XML_Char *prefix, const XML_Char *uri)
{
    pdc_xmp *xmp = static_cast<pdc_xmp *>(ud);
    XMP_HANDLER_BODY(xmp, namespace_start(xmp, prefix, uri));
}

void XMLCALL pdc_expat_end_handler(void *ud, const XML_Char *prefix)
{
    pdc_xmp *xmp = static_cast<pdc_xmp *>(ud);
    // Needs no try level, since namespace_end only compares texts and sets flags.
    if (!xmp->failed)
        namespace_end(xmp, prefix);
}

// Hands one piece to expat; raises what a handler recorded, or 1700 for a syntax error.
void parse_piece(pdc_xmp *xmp, const char *data, int len, bool final)
{
    enum XML_Status st = XML_Parse(xmp->parser, data, len, final ? XML_TRUE : XML_FALSE);
    // Tested before the status: stopping the parser also makes XML_Parse report an error, which
    // would otherwise hide the real cause behind 1700.
    if (xmp->failed)
    {
        pdc_rethrow(xmp->pdc);
        return;
    }
    if (st != XML_STATUS_OK)
    {
        const XML_LChar *msg = XML_ErrorString(XML_GetErrorCode(xmp->parser));
        pdc_error(xmp->pdc, 1700, msg != nullptr ? msg : "unknown error", lineno(xmp), colno(xmp),
                  nullptr);
    }
}

void finish_parse(pdc_xmp *xmp)
{
    // Other subjects have to go before the merge, since afterwards their properties could no
    // longer be told from those of the document. The merge mode changes only after this merge, so
    // it applies to later ones.
    xmp->parsed = pdc_true;
    leave_out_other_subjects(xmp);
    pdc_xmp_merge_tree_nodes(xmp, xmp->root, xmp->parseroot);
    xmp->mergemode = 1;
}

} // namespace

void pdc_xmp_create_parser(pdc_xmp *xmp)
{
    pdc_core *pdc = xmp->pdc;
    // Releases what an earlier parse left, so each packet starts with empty lists and a new tree.
    pdc_xmp_delete_parser(xmp);
    // Expat joins namespace and local name with this separator, and the splitting functions above
    // depend on it. The given encoding has precedence over one declared in the packet.
    XML_Parser parser = XML_ParserCreateNS("UTF-8", XMP_NSSEP);
    if (parser == nullptr)
    {
        pdc_error(pdc, 1000, "pdc_xmp_create_parser", "0", nullptr, nullptr);
        return;
    }
    // Stored at once, so that pdc_xmp_delete_parser can release it if a later step raises.
    xmp->parser = parser;
    xmp->parsedepth = 0;
    xmp->failed = pdc_false;
    xmp->escape = pdc_true;
    for (int &p : xmp->elempos)
        p = -1;
    xmp->parseroot = pdc_xmp_create_tree_node(xmp, nullptr, nullptr, xmp->elempos, "root", "root",
                                              "root", "root", XMP_T_ROOT, 1);
    xmp->current = xmp->parseroot;
    // Expat hands this pointer to each handler as its first argument.
    XML_SetUserData(parser, xmp);
    XML_SetProcessingInstructionHandler(parser, pdc_expat_pi_handler);
    XML_SetElementHandler(parser, pdc_expat_start_element_handler, pdc_expat_end_element_handler);
    XML_SetCommentHandler(parser, pdc_expat_comment_handler);
    XML_SetCharacterDataHandler(parser, pdc_expat_character_data_handler);
    XML_SetNamespaceDeclHandler(parser, pdc_expat_start_handler, pdc_expat_end_handler);
    // No external entities are ever read: no handler for them is installed, and parameter
    // entities stay off. Expat's amplification protection against nested entity
    // expansion stays on.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
#if XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 4)
    // Expansion is checked from 1 MB of output on instead of expat's 8 MB.
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, 1u << 20);
    // Past the threshold, parsing fails when the expanded output is more than 100 times the size
    // of the input.
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, 100.0f);
#endif
}

void pdc_xmp_parse_buffer(pdc_xmp *xmp, const char *data, size_t len)
{
    const size_t piece = 2048;
    size_t off = 0;
    // A text of 5000 bytes goes in as 2048, 2048 and a final 904. With 4096 bytes the final piece
    // is empty, but it is still given because it tells expat that the text has ended. The offset
    // never passes len, so the unsigned difference cannot wrap.
    while (len - off >= piece)
    {
        parse_piece(xmp, data + off, (int)piece, false);
        off += piece;
    }
    parse_piece(xmp, data + off, (int)(len - off), true);
    finish_parse(xmp);
}

size_t pdc_xmp_parse_stream(pdc_xmp *xmp, void *source, pdc_xmp_read_fp readproc)
{
    char buf[2048];
    size_t total = 0;
    for (;;)
    {
        int n = readproc(source, buf, (int)sizeof buf);
        // Both the end of the data and a negative result end the reading.
        if (n <= 0)
            break;
        // A count above the buffer size is cut, so expat never reads past the buffer.
        if (n > (int)sizeof buf)
            n = (int)sizeof buf;
        parse_piece(xmp, buf, n, false);
        total += (size_t)n;
    }
    // An empty stream is no error: nothing is merged, and the result 0 tells the caller so.
    if (total == 0)
        return 0;
    // The final piece is always given, so truncated XML is reported.
    parse_piece(xmp, buf, 0, true);
    finish_parse(xmp);
    return total;
}

// Releases the parser with everything that lives only for one parse, and resets the fields. It is
// called before, after and on failure of a parse, so it also has to work when there is no parser.
void pdc_xmp_delete_parser(pdc_xmp *xmp)
{
    pdc_core *pdc = xmp->pdc;
    if (xmp->parser != nullptr)
    {
        XML_ParserFree(xmp->parser);
        xmp->parser = nullptr;
    }
    pdc_xmp_delete_tree_node(xmp, xmp->parseroot);
    xmp->parseroot = nullptr;
    // Pointed into the tree just deleted.
    xmp->current = nullptr;
    for (int i = 0; i < xmp->subjects.count; ++i)
        if (xmp->subjects.items[i].about != nullptr)
            pdc_free(pdc, xmp->subjects.items[i].about);
    if (xmp->subjects.items != nullptr)
        pdc_free(pdc, xmp->subjects.items);
    // Clearing pointer and count lets a repeated call find an empty list. The node pointers in it
    // were only borrowed from the parse tree.
    memset(&xmp->subjects, 0, sizeof xmp->subjects);
    for (int i = 0; i < xmp->decls.count; ++i)
    {
        // Prefix and declared are null for some default declarations, while the namespace is set
        // in each record.
        if (xmp->decls.items[i].prefix != nullptr)
            pdc_free(pdc, xmp->decls.items[i].prefix);
        if (xmp->decls.items[i].declared != nullptr)
            pdc_free(pdc, xmp->decls.items[i].declared);
        pdc_free(pdc, xmp->decls.items[i].uri);
    }
    if (xmp->decls.items != nullptr)
        pdc_free(pdc, xmp->decls.items);
    memset(&xmp->decls, 0, sizeof xmp->decls);
}

void pdc_xmp_add_packet(pdc_xmp *xmp, pdc_uint32 origin, const char *text, size_t len,
                        const char *tracename)
{
    pdc_core *pdc = xmp->pdc;
    pdc_uint32 saved = xmp->origin;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // The given origin applies to this packet only; the former one comes back on both paths.
        xmp->origin = origin;
        pdc_xmp_create_parser(xmp);
        if (tracename != nullptr && pdc_logg_is_enabled(pdc, 3, trc_xmp))
        {
            pdc_logg(pdc, "\t\tAdd metadata in %s()\n", tracename);
            // The log call takes an int length, so a longer packet is logged only up to that
            // limit. The parser still gets the full length.
            pdc_logg_bytes(pdc, "packet", 2, text, len > INT32_MAX ? INT32_MAX : (int)len);
        }
        pdc_xmp_parse_buffer(xmp, text, len);
        pdc_xmp_delete_parser(xmp);
    }
    if (pdc_catch_intern(pdc))
    {
        // The parser and its tree hang on the state, which lives on after the error, so they are
        // released before the error is raised again.
        pdc_xmp_delete_parser(xmp);
        xmp->origin = saved;
        pdc_rethrow(pdc);
        return;
    }
    xmp->origin = saved;
}

size_t pdc_xmp_add_packet_stream(pdc_xmp *xmp, pdc_uint32 origin, void *source,
                                 pdc_xmp_read_fp readproc, const char *tracename)
{
    pdc_core *pdc = xmp->pdc;
    pdc_uint32 saved = xmp->origin;
    // Volatile because it is set inside the try level and read after it.
    volatile size_t total = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        xmp->origin = origin;
        pdc_xmp_create_parser(xmp);
        if (tracename != nullptr)
            pdc_logg_cond(pdc, 3, trc_xmp, "\t\tAdd metadata stream in %s()\n", tracename);
        // Stays 0 for an empty stream, in which case the packet tree is unchanged.
        total = pdc_xmp_parse_stream(xmp, source, readproc);
        pdc_xmp_delete_parser(xmp);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_xmp_delete_parser(xmp);
        xmp->origin = saved;
        pdc_rethrow(pdc);
        return 0;
    }
    xmp->origin = saved;
    return total;
}

void pdc_xmp_check_selfcontained(pdc_xmp *xmp)
{
    // The check is put off until the tree is complete and concerns only PDF/A document packets. In
    // other states the pending mark is left alone.
    if (xmp->extcheck_pending && xmp->pdfa &&
        (xmp->kind == PDC_XMP_DOCUMENT || xmp->kind == PDC_XMP_DOCUMENT_END))
    {
        pdc_xmp_check_ext_tree(xmp, xmp->root);
        // Cleared only after the check has returned: if it raises, the mark stays and a later call
        // checks again.
        xmp->extcheck_pending = pdc_false;
    }
}
