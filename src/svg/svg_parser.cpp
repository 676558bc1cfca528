// The SVG parser object: creation and deletion, nodes, namespaces and the capture of
// title, description and metadata.
#include "svg/svg_parser.h"

#include <setjmp.h>
#include <string.h>

#include "core/pdc_util.h"
#include "svg/svg_parser_priv.h"

// Builds and tears down the state of one SVG document: its node tree, its stack of namespace
// declarations and the captured texts of title, description and metadata. svg_parser_new returns
// the object with its defaults, nodes come from its pool and are linked by svg_append_child, and
// svg_parser_delete releases what a finished or broken-off parse left. A capture runs from
// svg_capture_begin through declarations, start tags and text to svg_capture_end; these calls
// share capbuf and depend on the namespace stack for prefixes and on sp->level for nesting. In the
// table below, the first number of an entry counts the $ parameters of its text.
static constexpr pdc_error_info svg_errors[] = {
    {1, SVG_E_INCOMPLETE_ATTR, "attribute '$1': incomplete value,", nullptr},
    {1, SVG_E_INCOMPLETE_PROP, "property '$1': incomplete value,", nullptr},
    {1, SVG_E_INCOMPLETE_STYLE, "attribute 'style', property '$1': incomplete value,", nullptr},
    {0, SVG_E_ATTR_MISSING, "attribute is missing", nullptr},
    {2, SVG_E_TOKEN_ATTR, "attribute '$1': unexpected token '$2',", nullptr},
    {2, SVG_E_TOKEN_PROP, "property '$1': unexpected token '$2',", nullptr},
    {2, SVG_E_TOKEN_STYLE, "attribute 'style', property '$1': unexpected token '$2',", nullptr},
    {3, SVG_E_LOCATION, " in file '$1', line $2, element '$3'", nullptr},
    {1, SVG_E_NOT_SVG, "File '$1' does not seem to be an SVG file", nullptr},
    {2, SVG_E_LINK, "Unsupported $1 link $2", nullptr},
    {1, SVG_E_ELEMENT, "Unsupported element $1", nullptr},
    {0, SVG_E_INVALID_LINK, "Invalid link", nullptr},
    {0, SVG_E_BBOX, "Invalid bounding box (cannot be used)", nullptr},
    {1, SVG_E_VIEWPORT, "Invalid SVG viewport ($1 is not available)", nullptr},
    {2, SVG_E_UNSUPPORTED_ELEM, "File '$1' contains unsupported element '$2'", nullptr},
    {2, SVG_E_UNSUPPORTED_PROP, "File '$1' contains unsupported property '$2'", nullptr},
    {0, 10100, "SVG path must start with 'm' or 'M' command", nullptr},
    {0, 10102, "Unknown command in SVG path", nullptr},
    {1, 10104, "Missing or illegal numeric parameter '$1' in SVG path", nullptr},
};

void svg_init_errors(pdc_core *pdc)
{
    pdc_register_errtab(pdc, PDC_ERRTAB_SVG, svg_errors,
                        (int)(sizeof svg_errors / sizeof svg_errors[0]));
    // A table still absent after the call ends in error 1000, whose parameter is the size of a
    // pdc_errblock as text.
    if (!pdc_errtab_registered(pdc, PDC_ERRTAB_SVG))
        pdc_error(pdc, 1000, "svg_init_errors", pdc_errprintf(pdc, "%zu", sizeof(pdc_errblock)),
                  nullptr, nullptr);
}

// ---- nodes

svg_e_node *svg_e_node_new(svg_parser *sp, int type, svg_e_node *parent)
{
    svg_e_node *n = (svg_e_node *)svg_pool_alloc(sp, sizeof *n);
    // The zeroing gives the null links, the zero value count and the null css pointer that the
    // tree walks and free_node depend on.
    memset(n, 0, sizeof *n);
    n->type = (int16_t)type;
    // Only the upward link is set here; the parent does not list the node until svg_append_child
    // is called.
    n->parent = parent;
    return n;
}

// Constant time through last_child. The node's own next link is left as it is, so it must be null,
// as svg_e_node_new leaves it; otherwise the old siblings would come along.
void svg_append_child(svg_e_node *parent, svg_e_node *node)
{
    node->parent = parent;
    node->prev = parent->last_child;
    if (parent->last_child != nullptr)
        parent->last_child->next = node;
    else
        parent->first_child = node;
    parent->last_child = node;
}

static void free_node(pdc_core *pdc, svg_e_node *n)
{
    // Text and values share a union, so a text node's pointer must never be read as a value array.
    if (n->type == SVG_T_CHARDATA)
        return;
    for (int i = 0; i < n->nvalues; ++i)
        svg_an_drop(pdc, &n->values[i]);
    svg_css_info_free(pdc, n->css);
    // the node, its values and a text node's text belong to the parser's pool
}

void svg_e_node_delete(pdc_core *pdc, svg_e_node *node)
{
    // Deepest first, through the parent links: a document nested a million levels deep must
    // not exhaust the stack.
    svg_e_node *n = node;
    // Each turn either steps down to a first child or releases a leaf. With children a and b, a is
    // released and b becomes first_child, then b is released and first_child is null, so the
    // parent is now a leaf itself. A null node skips the loop.
    while (n != nullptr)
    {
        if (n->first_child != nullptr)
        {
            n = n->first_child;
            continue;
        }
        // The start node gets no way up, so its parent is neither visited nor changed. Below it,
        // first_child is moved on before the release, which is what ends the descent; prev and
        // last_child go stale, so the tree cannot be used afterwards.
        svg_e_node *up = n == node ? nullptr : n->parent;
        if (up != nullptr)
            up->first_child = n->next;
        free_node(pdc, n);
        n = up;
    }
}

// Preorder without a stack: first the children, then the next sibling of the nearest ancestor that
// has one. Under top with children a (holding a1) and b, the order is top, a, a1, b, null. The
// node must be top or lie below it, or the climb runs past the root.
svg_e_node *svg_walk_next(const svg_e_node *n, const svg_e_node *top)
{
    if (n->first_child != nullptr)
        return n->first_child;
    while (n != top && n->next == nullptr)
        n = n->parent;
    return n == top ? nullptr : n->next;
}

// ---- the object

svg_parser *svg_parser_new(pdc_core *pdc, int graphno, const char *filename,
                           const svg_limits *limits)
{
    svg_init_errors(pdc);
    svg_parser *sp = (svg_parser *)pdc_calloc(pdc, sizeof *sp, "svg_parser_new");
    sp->pdc = pdc;
    sp->graphno = graphno;
    // The pointer is kept, not a copy, and svg_push_location reads it for messages, so the
    // caller's string must outlive the parser.
    sp->filename = filename != nullptr ? filename : "";
    if (limits != nullptr)
        sp->limits = *limits;
    if (sp->limits.max_depth <= 0)
        sp->limits.max_depth = SVG_MAX_DEPTH;
    // 16 << 20 is 16,777,216 bytes; the cast makes the shift run in size_t, as for the limit
    // below.
    if (sp->limits.max_chardata == 0)
        sp->limits.max_chardata = (size_t)16 << 20;
    if (sp->limits.max_inflated == 0)
        sp->limits.max_inflated = (size_t)256 << 20;
    // SVG_T_ROOT stands for "no capture". The zero of the allocation would not do, as element
    // types start at 0.
    sp->capture = SVG_T_ROOT;
    sp->skiplevel = SVG_NO_SKIP;
    return sp;
}

void svg_parser_delete(svg_parser *sp)
{
    if (sp == nullptr)
        return;
    pdc_core *pdc = sp->pdc;
    pdc_free(pdc, sp->cdata);
    pdc_bs_delete(sp->capbuf);
    pdc_bs_delete(sp->capdecl);
    pdc_free(pdc, sp->cap_used);
    pdc_free(pdc, sp->title);
    pdc_free(pdc, sp->desc);
    pdc_free(pdc, sp->metadata);
    // Declarations are still on the stack when a parse broke off between a start tag and its end.
    for (int i = 0; i < sp->nnsp; ++i)
    {
        pdc_free(pdc, sp->nsp[i].uri);
        pdc_free(pdc, sp->nsp[i].prefix);
    }
    pdc_free(pdc, sp->nsp);
    if (sp->xp != nullptr)
        XML_ParserFree(sp->xp);
    for (int i = 0; i < sp->nscratch; ++i)
        svg_an_drop(pdc, &sp->scratch[i]);
    pdc_free(pdc, sp->scratch);
    svg_id_map_free(pdc, &sp->ids);
    pdc_free(pdc, sp->refs);
    // The walk reads the nodes themselves, so it has to come while the parser's pool still exists.
    svg_e_node_delete(pdc, sp->root);
    svg_css_free(sp);
    svg_reader_free(sp);
    svg_values_free(sp);
    pdc_free(pdc, sp->pada_points);
    pdc_free(pdc, sp);
}

const svg_e_node *svg_root(const svg_parser *sp)
{
    return sp->root;
}

uint64_t svg_elem_types_used(const svg_parser *sp)
{
    return sp->types_used;
}

long svg_elements_read(const svg_parser *sp)
{
    return sp->elements_read;
}

long long svg_parser_rescanned(const svg_parser *sp)
{
    return (long long)sp->rescanned;
}

// The string belongs to the parser and goes with svg_parser_delete.
const char *svg_title(const svg_parser *sp)
{
    return sp->title;
}

const char *svg_desc(const svg_parser *sp)
{
    return sp->desc;
}

const char *svg_metadata(const svg_parser *sp)
{
    return sp->metadata;
}

// Values are ordered by the key of their attribute rows, not by index, hence the plain search. A
// text node has nvalues 0, so its union is not touched.
const svg_an *svg_node_value(const svg_e_node *node, int index)
{
    for (int i = 0; i < node->nvalues; ++i)
        if (node->values[i].index == index)
            return &node->values[i];
    return nullptr;
}

void svg_push_location(svg_parser *sp, const char *elem)
{
    unsigned long line = sp->xp != nullptr ? (unsigned long)XML_GetCurrentLineNumber(sp->xp) : 0;
    pdc_push2_errmsg(sp->pdc, SVG_E_LOCATION, sp->filename, pdc_errprintf(sp->pdc, "%lu", line),
                     elem, nullptr);
}

// ---- names and namespaces

static const char *const svg_nsp_keylist[] = {
    "http://www.w3.org/2000/svg",
    "http://www.w3.org/1999/xlink",
    "http://www.w3.org/XML/1998/namespace",
};

// The position in the key list is the result, so the list must keep the order of SVG_NS_SVG,
// SVG_NS_XLINK and SVG_NS_XML. The URI comes with a length because callers pass the front part of
// a full name, which has no terminating zero there.
static int namespace_id(const char *uri, size_t len)
{
    for (int i = 0; i < 3; ++i)
        if (strlen(svg_nsp_keylist[i]) == len && memcmp(svg_nsp_keylist[i], uri, len) == 0)
            return i;
    return SVG_NS_OTHER;
}

int svg_decomp_fullname(svg_parser *sp, const char *fullname, const char **prefix,
                        const char **local)
{
    const char *star = strrchr(fullname, '*');
    if (prefix != nullptr)
        *prefix = "";
    if (star == nullptr)
    {
        *local = fullname;
        // A name without a namespace counts as SVG, which covers plain attributes and documents
        // that declare none.
        return SVG_NS_SVG;
    }
    *local = star + 1;
    size_t len = (size_t)(star - fullname);
    // Expat's name carries no prefix, so it is looked up by URI, innermost declaration first; of
    // two prefixes for one URI the later one is taken. The result points into the stack entry and
    // is valid only until svg_pop_namespace removes it.
    if (prefix != nullptr)
        for (int i = sp->nnsp - 1; i >= 0; --i)
            if (sp->nsp[i].urilen == len && memcmp(sp->nsp[i].uri, fullname, len) == 0)
            {
                *prefix = sp->nsp[i].prefix;
                break;
            }
    return namespace_id(fullname, len);
}

void svg_push_namespace(svg_parser *sp, const char *uri, const char *prefix)
{
    if (uri == nullptr)
        return;
    pdc_core *pdc = sp->pdc;
    pdc_grow(pdc, &sp->nsp, &sp->nspcap, (size_t)sp->nnsp + 1, "svg_push_namespace");
    svg_nsp *e = &sp->nsp[sp->nnsp];
    e->uri = pdc_strdup(pdc, uri);
    // Null before the entry is counted: if the second copy raises, svg_parser_delete frees both
    // pointers of the entry and must not meet an unset one.
    e->prefix = nullptr;
    ++sp->nnsp; // the entry is the stack's now: its copies are freed with it
    e->prefix = pdc_strdup(pdc, prefix != nullptr ? prefix : "");
    e->urilen = strlen(uri);
    e->nsid = namespace_id(uri, e->urilen);
}

void svg_pop_namespace(svg_parser *sp)
{
    if (sp->nnsp == 0)
        return;
    --sp->nnsp;
    pdc_free(sp->pdc, sp->nsp[sp->nnsp].uri);
    pdc_free(sp->pdc, sp->nsp[sp->nnsp].prefix);
}

const char *svg_elem_attr_name(int type, int nsid, const char *local)
{
    // Names of foreign namespaces stay unmapped, so a foreign "href" is not taken for a link.
    if (nsid == SVG_NS_OTHER)
        return local;
    // Current tools write the link without the XLink namespace.
    if (nsid == SVG_NS_SVG && strcmp(local, "href") == 0 && svg_elem_attr_pos(type, "xlink:href") >= 0)
        return "xlink:href";
    return svg_map_attr_name(nsid, local);
}

// Returns either a constant or `local` itself, so the result may live no longer than the name
// passed in. XML and XLink names not listed here lose their namespace.
const char *svg_map_attr_name(int nsid, const char *local)
{
    if (nsid == SVG_NS_XML)
    {
        if (strcmp(local, "id") == 0)
            return "xml:id";
        if (strcmp(local, "base") == 0)
            return "xml:base";
        if (strcmp(local, "space") == 0)
            return "xml:space";
    }
    else if (nsid == SVG_NS_XLINK)
    {
        if (strcmp(local, "href") == 0)
            return "xlink:href";
        if (strcmp(local, "title") == 0)
            return "xlink:title";
    }
    return local;
}

// ---- capture of title, desc and metadata

// Writes text as XML: expat handed it over with entities resolved, so "&lt;" came as "<"
// and must be escaped again for the captured markup to stay what the document said.
static void put_escaped(pdc_bstr *bs, const char *s, size_t len, bool attr)
{
    // `start` is the first byte not yet written, so runs of plain text go out in one piece. For
    // "a<b" the loop writes "a" and "&lt;" and sets start to 2; the write after it adds "b".
    size_t start = 0;
    for (size_t i = 0; i < len; ++i)
    {
        const char *esc = nullptr;
        switch (s[i])
        {
        case '&':
            esc = "&amp;";
            break;
        case '<':
            esc = "&lt;";
            break;
        case '>':
            esc = "&gt;";
            break;
        case '"':
            // Attribute values are written between double quotes, so a quote inside would end them
            // early; in text it may stand.
            esc = attr ? "&quot;" : nullptr;
            break;
        default:
            break;
        }
        if (esc == nullptr)
            continue;
        pdc_bs_write(bs, s + start, i - start);
        pdc_bs_puts(bs, esc);
        start = i + 1;
    }
    pdc_bs_write(bs, s + start, len - start);
}

void svg_capture_begin(svg_parser *sp, int type)
{
    // The level already counts the element itself here, so 2 means metadata directly inside the
    // document element. Title and desc are taken at every depth.
    if (type != SVG_T_TITLE && type != SVG_T_DESC && !(type == SVG_T_METADATA && sp->level == 2))
        return;
    if (sp->capbuf == nullptr)
        sp->capbuf = pdc_bs_new(sp->pdc);
    pdc_bs_truncate(sp->capbuf, 0);
    if (!sp->nonamespaces && sp->capdecl == nullptr)
        sp->capdecl = pdc_bs_new(sp->pdc);
    sp->capture = type;
    sp->capture_tag_open = false;
    sp->cap_ndecl = 0;
}

// Title and description are texts: their character data, without the markup of elements
// inside them. Metadata is markup, written back as such.
static bool capturing_markup(const svg_parser *sp)
{
    return sp->capture == SVG_T_METADATA;
}

// " xmlns:prefix="uri"" (" xmlns="uri"" for the default namespace).
static void put_ns_decl(pdc_bstr *bs, const char *prefix, const char *uri, size_t urilen)
{
    pdc_bs_puts(bs, " xmlns");
    if (*prefix != 0)
    {
        pdc_bs_putc(bs, ':');
        pdc_bs_puts(bs, prefix);
    }
    pdc_bs_puts(bs, "=\"");
    put_escaped(bs, uri, urilen, true);
    pdc_bs_putc(bs, '"');
}

void svg_capture_ns_decl(svg_parser *sp, const char *prefix, const char *uri)
{
    if (!capturing_markup(sp) || sp->capdecl == nullptr)
        return;
    put_ns_decl(sp->capdecl, prefix != nullptr ? prefix : "", uri != nullptr ? uri : "",
                uri != nullptr ? strlen(uri) : 0);
    // The count lets svg_capture_start_tag tell these entries of the namespace stack from the
    // outer ones, so each declaration noted here must also have been pushed there.
    ++sp->cap_ndecl;
}

// The captured markup stands alone: a name of the top element's subtree bound by a
// declaration outside it (on the root, or on metadata) gets that declaration on the top
// element. Marks the outer entry that binds the prefix of the expat name `name`.
static void note_binding(svg_parser *sp, const char *name, const char *prefix)
{
    const char *star = strrchr(name, '*');
    if (star == nullptr || sp->cap_used == nullptr)
        return; // no namespace: nothing to bind
    size_t urilen = (size_t)(star - name);
    for (int i = sp->cap_outer - 1; i >= 0; --i)
    {
        const svg_nsp *e = &sp->nsp[i];
        if (strcmp(e->prefix, prefix) != 0)
            continue;
        if (e->urilen == urilen && memcmp(e->uri, name, urilen) == 0)
            sp->cap_used[i] = 1;
        return; // only the innermost declaration of a prefix binds it
    }
}

// Inserts the outer declarations the top element's subtree needs behind its name, unless
// the element declares the prefix itself (its entries are the ones above the outer ones).
static void add_outer_decls(svg_parser *sp)
{
    pdc_core *pdc = sp->pdc;
    pdc_bstr *decls = pdc_bs_new(pdc);
    // Volatile because it is assigned after setjmp and read after a raise has jumped back; a plain
    // local could have lost its value by then.
    char *volatile tail = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        for (int i = 0; i < sp->cap_outer; ++i)
        {
            if (sp->cap_used[i] == 0)
                continue;
            // The top element may declare the same prefix for the same URI again. A second
            // declaration of one prefix on a tag would not be well-formed XML.
            bool own = false;
            for (int k = sp->cap_outer; k < sp->nnsp && !own; ++k)
                own = strcmp(sp->nsp[k].prefix, sp->nsp[i].prefix) == 0;
            if (!own)
                put_ns_decl(decls, sp->nsp[i].prefix, sp->nsp[i].uri, sp->nsp[i].urilen);
        }
        size_t n = pdc_bs_length(sp->capbuf) - sp->cap_insert;
        if (pdc_bs_length(decls) > 0)
        {
            // Inserts by setting the rest aside. With <a:b x="1"/> and cap_insert 4, the part from
            // the blank on is saved, the buffer cut to <a:b, and the declarations and the saved
            // part are appended.
            tail = (char *)pdc_malloc(pdc, n + 1, "svg_capture_end");
            memcpy(tail, pdc_bs_get_cptr(sp->capbuf) + sp->cap_insert, n);
            pdc_bs_truncate(sp->capbuf, sp->cap_insert);
            pdc_bs_concat(sp->capbuf, decls);
            pdc_bs_write(sp->capbuf, tail, n);
        }
    }
    // Reached on both paths, so the two temporaries are released before a raise is passed on.
    bool failed = pdc_catch_intern(pdc);
    pdc_free(pdc, tail);
    pdc_bs_delete(decls);
    if (failed)
        pdc_rethrow(pdc);
}

void svg_capture_start_tag(svg_parser *sp, const char *name, const char *prefix,
                           const char *local, const char **atts)
{
    pdc_bstr *bs = sp->capbuf;
    if (!capturing_markup(sp))
        return;
    // a child of the metadata element: the top of a piece of markup of its own
    bool top = sp->level == 2;
    if (top && !sp->nonamespaces)
    {
        // The element's own declarations are already on the stack, and subtracting them leaves
        // those in scope around it: with 5 entries, 2 of them its own, cap_outer is 3.
        sp->cap_outer = sp->nnsp - sp->cap_ndecl;
        // The extra byte asks for a buffer even without outer entries; a null cap_used makes
        // note_binding and svg_capture_end skip the binding work.
        pdc_grow(sp->pdc, &sp->cap_used, &sp->cap_usedcap, (size_t)sp->cap_outer + 1,
                 "svg_capture_start_tag");
        memset(sp->cap_used, 0, (size_t)sp->cap_outer + 1);
    }
    // The closing bracket of the parent's tag is held back until content follows, so that an empty
    // element can end in "/>". At level 2 the parent is metadata, whose own tag is not captured.
    if (sp->capture_tag_open && sp->level > 2)
        pdc_bs_putc(bs, '>');
    pdc_bs_putc(bs, '<');
    if (*prefix != 0)
    {
        pdc_bs_puts(bs, prefix);
        pdc_bs_putc(bs, ':');
    }
    pdc_bs_puts(bs, local);
    if (sp->capdecl != nullptr && pdc_bs_length(sp->capdecl) > 0)
    {
        pdc_bs_concat(bs, sp->capdecl);
        pdc_bs_truncate(sp->capdecl, 0);
    }
    sp->cap_ndecl = 0;
    // Taken after the element's own declarations and before its attributes, a place where further
    // declarations can go in.
    if (top)
        sp->cap_insert = pdc_bs_length(bs);
    note_binding(sp, name, prefix);
    for (int i = 0; atts[i] != nullptr; i += 2)
    {
        const char *apre, *aloc;
        svg_decomp_fullname(sp, atts[i], &apre, &aloc);
        note_binding(sp, atts[i], apre);
        pdc_bs_putc(bs, ' ');
        if (*apre != 0)
        {
            pdc_bs_puts(bs, apre);
            pdc_bs_putc(bs, ':');
        }
        pdc_bs_puts(bs, aloc);
        pdc_bs_puts(bs, "=\"");
        put_escaped(bs, atts[i + 1], strlen(atts[i + 1]), true);
        pdc_bs_putc(bs, '"');
    }
    sp->capture_tag_open = true;
}

void svg_capture_text(svg_parser *sp, const char *s, int len)
{
    // Title and description keep the resolved characters as plain text; escaping them would leave
    // "&lt;" in the result.
    if (!capturing_markup(sp))
    {
        pdc_bs_write(sp->capbuf, s, (size_t)len);
        return;
    }
    if (sp->capture_tag_open && sp->level > 2)
        pdc_bs_putc(sp->capbuf, '>');
    put_escaped(sp->capbuf, s, (size_t)len, false);
    sp->capture_tag_open = false;
}

void svg_capture_end(svg_parser *sp, int nsid, const char *prefix, const char *local)
{
    pdc_bstr *bs = sp->capbuf;
    // The end tag of the captured element itself closes the capture and is not written.
    if (nsid == SVG_NS_SVG && svg_elem_lookup(local) == sp->capture)
    {
        const char *t = pdc_bs_get_cptr(bs);
        size_t len = pdc_bs_length(bs);
        // One line break is dropped at each end; a text that is just "\n" becomes empty and is not
        // stored.
        if (len > 0 && t[0] == '\n')
            ++t, --len;
        if (len > 0 && t[len - 1] == '\n')
            --len;
        char **field = sp->capture == SVG_T_TITLE  ? &sp->title
                       : sp->capture == SVG_T_DESC ? &sp->desc
                                                   : &sp->metadata;
        // The first text that is not empty wins. An empty title leaves the field null, so a later
        // one can still fill it.
        if (len > 0 && *field == nullptr)
        {
            char *copy = (char *)pdc_malloc(sp->pdc, len + 1, "svg_capture_end");
            memcpy(copy, t, len);
            copy[len] = 0;
            *field = copy;
        }
        pdc_bs_truncate(bs, 0);
        sp->capture = SVG_T_ROOT;
        sp->capture_tag_open = false;
        return;
    }
    if (!capturing_markup(sp))
        return;
    // A tag still open has had neither text nor a child element since it was written.
    if (sp->capture_tag_open)
        pdc_bs_puts(bs, "/>");
    else
    {
        pdc_bs_puts(bs, "</");
        if (*prefix != 0)
        {
            pdc_bs_puts(bs, prefix);
            pdc_bs_putc(bs, ':');
        }
        pdc_bs_puts(bs, local);
        pdc_bs_putc(bs, '>');
    }
    sp->capture_tag_open = false;
    // The level still counts the ending element, so a child of metadata, begun at level 2, ends at
    // 3. Its declarations must still be on the stack, since add_outer_decls looks there for the
    // prefixes it declares itself.
    if (sp->level == 3 && sp->cap_used != nullptr && !sp->nonamespaces)
        add_outer_decls(sp);
}
