// XMP states: creation and release, generated identifiers, the addition of single values
// and the queries other parts use.
#include "xmp/pdc_xmp_priv.h"

#include <string.h>

#include "output/pdc_digest.h"

pdc_core *pdc_xmp_get_core(pdc_xmp *xmp)
{
    return xmp->pdc;
}

// Appends "uuid:" and 32 upper-case hexadecimal digits in 8-4-4-4-12 groups: the MD5 of
// the node's name, the current time and fresh random bytes, so that identifiers made in
// the same second differ. The test-run mode leaves the random bytes out and takes the
// fixed date of its documents, so that its runs repeat byte for byte.
static void make_uuid(pdc_xmp *xmp, pdc_xmp_tree_node *node)
{
    pdc_core *pdc = xmp->pdc;
    char timestr[32];
    pdc_get_timestr_stamp(pdc, timestr);
    pdc_MD5_CTX md5;
    pdc_MD5_Init(&md5);
    // A node without a local name adds nothing to the hash; the time and the random bytes still go
    // in.
    if (node->local != nullptr)
        pdc_MD5_Update(&md5, node->local, strlen(node->local));
    pdc_MD5_Update(&md5, timestr, strlen(timestr));
    if (!pdc->ptfrun)
    {
        unsigned char rnd[16];
        pdc_get_random_bytes(pdc, rnd, sizeof rnd);
        pdc_MD5_Update(&md5, rnd, sizeof rnd);
    }
    unsigned char digest[16];
    pdc_MD5_Final(digest, &md5);
    char text[48];
    // The value of sprintf is the number of characters written, so d stands on the terminator,
    // ready for the first digits. The whole text takes 5 + 32 + 4 = 41 characters and a
    // terminator, which fits the 48 bytes.
    char *d = text + sprintf(text, "uuid:");
    for (int i = 0; i < 16; ++i)
    {
        d += sprintf(d, "%02X", digest[i]);
        // Hyphens follow bytes 4, 6, 8 and 10, which gives the group lengths 8, 4, 4, 4 and 12.
        if (i == 3 || i == 5 || i == 7 || i == 9)
            *d++ = '-';
    }
    *d = 0;
    xmp_text_puts(pdc, &node->value, text);
}

// Sets up the empty skeleton root, x:xmpmeta, rdf:RDF, and for document packets a description
// holding the two identifiers. It runs inside the try level of its caller, which deletes the
// half-built state when a step raises.
static void build_packet(pdc_xmp *xmp, int idmode)
{
    pdc_core *pdc = xmp->pdc;
    // Part 2 and higher parts share one name; every lower value, 0 included, gives "PDF/A-1".
    xmp->partname =
        xmp_strdup(pdc, xmp->pdfa_part >= 2 ? "PDF/A-2" : "PDF/A-1", "pdc_xmp_create_packet");
    pdc_xmp_init_schemas(xmp);
    xmp->root = pdc_xmp_create_tree_node(xmp, nullptr, nullptr, nullptr, "root", "root", "root",
                                         "root", XMP_T_ROOT, 1);
    pdc_xmp_tree_node *meta =
        pdc_xmp_create_tree_node(xmp, xmp->root, nullptr, nullptr, "x:xmpmeta", "xmpmeta",
                                 "xmpmeta", nullptr, XMP_T_CONTAINER, 1);
    pdc_xmp_tree_node_add_attribute(xmp, meta, "xmlns:x", XMP_NS_META);
    pdc_xmp_tree_node *rdf = pdc_xmp_create_tree_node(xmp, meta, nullptr, nullptr, "rdf:RDF", "RDF",
                                                      "RDF", nullptr, XMP_T_CONTAINER, 1);
    pdc_xmp_tree_node_add_attribute(xmp, rdf, "xmlns:rdf", XMP_NS_RDF);
    pdc_xmp_set_schemas_uri(xmp, "xml", XMP_NS_XML);

    // Identifiers need both the request of the caller and a document kind, so packets of other
    // kinds get none even with idmode 1. The flag stays in the state and records the decision.
    xmp->identifiers =
        idmode == 1 && (xmp->kind == PDC_XMP_DOCUMENT || xmp->kind == PDC_XMP_DOCUMENT_END);
    if (!xmp->identifiers)
        return;
    pdc_xmp_set_schemas_uri(xmp, "xmpMM", XMP_NS_XMPMM);
    pdc_xmp_tree_node *desc =
        pdc_xmp_create_tree_node(xmp, rdf, nullptr, nullptr, "rdf:Description", "xmpMM",
                                 XMP_NS_XMPMM, XMP_NS_XMPMM, XMP_T_SCHEMA, 1);
    pdc_xmp_tree_node_add_attribute(xmp, desc, "about", "");
    pdc_xmp_tree_node_add_attribute(xmp, desc, "xmlns:xmpMM", XMP_NS_XMPMM);
    static const char *const keys[] = {"InstanceID", "DocumentID"};
    for (const char *key : keys)
    {
        // Each key needs a docinfo row under xmpMM, because the property name, type and usage of
        // the new node are taken straight from it.
        const pdc_xmp_docinfo_def *row = pdc_xmp_find_docinfo_key(key, "xmpMM");
        pdc_xmp_tree_node *n = pdc_xmp_create_tree_node(
            xmp, desc, desc, nullptr, nullptr, key, row->property, nullptr, row->type, row->usage);
        make_uuid(xmp, n);
    }
}

pdc_xmp *pdc__xmp_create_packet(pdc_core *pdc, int kind, int pdfa_part, int checklevel,
                                pdc_bool pdfa, int idmode)
{
    // Done ahead of the allocation, so that an error raised here leaves no state behind.
    pdc_try_room(pdc);
    pdc_xmp *xmp =
        static_cast<pdc_xmp *>(pdc_calloc(pdc, sizeof(pdc_xmp), "pdc_xmp_create_packet"));
    xmp->pdc = pdc;
    xmp->kind = kind;
    xmp->pdfa_part = pdfa_part;
    xmp->checklevel = checklevel;
    xmp->pdfa = pdfa;
    xmp->origin = PDC_XMP_ORIGIN_LIBRARY;
    // The pointer xmp is set before setjmp and not changed afterwards, so it still has its value
    // when an error jumps back here.
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        build_packet(xmp, idmode);
    }
    if (pdc_catch_intern(pdc))
    {
        // The caller never receives the pointer after an error, so the state has to be released
        // before the error is raised again.
        pdc_xmp_delete(xmp);
        pdc_rethrow(pdc);
        return nullptr;
    }
    return xmp;
}

pdc_xmp *pdc_xmp_create_packet(pdc_core *pdc, int kind, int pdfa_part, int checklevel,
                               pdc_bool pdfa)
{
    return pdc__xmp_create_packet(pdc, kind, pdfa_part, checklevel, pdfa, 1);
}

pdc_xmp *pdc_xmp_create_packet_noids(pdc_core *pdc, int kind, int pdfa_part, int checklevel,
                                     pdc_bool pdfa)
{
    return pdc__xmp_create_packet(pdc, kind, pdfa_part, checklevel, pdfa, 0);
}

// Changes the parameters only. The tree, the identifiers and partname stay as creation left them.
void pdc_xmp_reset_packet(pdc_xmp *xmp, int kind, int pdfa_part, int checklevel, pdc_bool pdfa)
{
    xmp->kind = kind;
    xmp->pdfa_part = pdfa_part;
    xmp->checklevel = checklevel;
    xmp->pdfa = pdfa;
}

// Accepts null and also a state whose creation broke off part way, which is how the creation
// function uses it on error.
void pdc_xmp_delete(pdc_xmp *xmp)
{
    if (xmp == nullptr)
        return;
    // Kept in a local because the last call still needs the core when it frees the state that
    // holds it.
    pdc_core *pdc = xmp->pdc;
    pdc_xmp_delete_parser(xmp);
    if (xmp->partname != nullptr)
        pdc_free(pdc, xmp->partname);
    pdc_xmp_delete_tree_node(xmp, xmp->root);
    xmp_text_free(pdc, &xmp->packet);
    pdc_xmp_delete_schemas(xmp);
    pdc_xmp_delete_ext_schemas(xmp);
    pdc_free(pdc, xmp);
}

static void add_one_attribute(pdc_xmp *xmp, pdc_xmp_tree_node *node, const char *name,
                              const char *nameend, const char *value, const char *valueend)
{
    pdc_core *pdc = xmp->pdc;
    // Copied before the try level opens: if this allocation raises, there is nothing to release
    // yet.
    char *n = xmp_strndup(pdc, name, (size_t)(nameend - name), "pdc_xmp_add_value_to_packet");
    // Assigned after setjmp and read after a possible jump back, so it must be volatile to have a
    // defined value there.
    char *volatile v = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        v = xmp_strndup(pdc, value, (size_t)(valueend - value), "pdc_xmp_add_value_to_packet");
        pdc_xmp_tree_node_add_attribute(xmp, node, n, v);
    }
    // The outcome is noted first, then both copies are released on either path, and only then is
    // the error passed on.
    bool failed = pdc_catch_intern(pdc);
    pdc_free(pdc, n);
    if (v != nullptr)
        pdc_free(pdc, v);
    if (failed)
        pdc_rethrow(pdc);
}

// Parses an attribute text like a="b" c="d" into attributes of node. A name runs up to the
// next "="; a name without "=" ends the text. The value starts after the next double quote
// (after the "=" without one) and ends at the next double quote or blank.
static void add_attribute_text(pdc_xmp *xmp, pdc_xmp_tree_node *node, const char *text)
{
    const char *p = text;
    const char *end = text + strlen(text);
    while (p < end)
    {
        while (p < end && *p == ' ')
            ++p;
        // With only blanks left, the search covers 0 bytes and finds nothing, which ends the loop.
        const char *eq = static_cast<const char *>(memchr(p, '=', (size_t)(end - p)));
        if (eq == nullptr)
            return;
        const char *v = eq + 1;
        const char *quote = static_cast<const char *>(memchr(v, '"', (size_t)(end - v)));
        const char *blank = static_cast<const char *>(memchr(v, ' ', (size_t)(end - v)));
        // A quote opens the value only when it comes before the next blank. In a=b c="d" the blank
        // comes first, so the quote of c is not taken for a and the value of a is b.
        if (quote != nullptr && (blank == nullptr || quote < blank))
            v = quote + 1;
        const char *vq = static_cast<const char *>(memchr(v, '"', (size_t)(end - v)));
        const char *vb = static_cast<const char *>(memchr(v, ' ', (size_t)(end - v)));
        const char *vend = end;
        if (vq != nullptr)
            vend = vq;
        if (vb != nullptr && vb < vend)
            vend = vb;
        // An empty name, as in a text starting with "=", adds no attribute, but its value is still
        // skipped.
        if (eq > p)
            add_one_attribute(xmp, node, p, eq, v, vend);
        // Steps over the quote or blank that ended the value. For a="b" c="d" that leaves p on the
        // blank before c, which the next round skips.
        p = vend < end ? vend + 1 : end;
    }
}

// Builds the value in a temporary tree (*tmproot, released by the caller with *qn) and
// merges it into the packet tree.
static void add_value(pdc_xmp *xmp, pdc_xmp_tree_node **tmproot, xmp_text *qn, const char *prefix,
                      const char *name, const char *value, const char *attributes)
{
    pdc_core *pdc = xmp->pdc;
    // Names found in neither table are plain text with usage 1.
    pdc_xmp_type_pair pair = {XMP_T_TEXT, 1};
    const char *local = name;
    // The docinfo table comes first because it also translates the information key into the
    // property name; the standard lookup only supplies type and usage.
    const pdc_xmp_docinfo_def *row = pdc_xmp_find_docinfo_key(name, prefix);
    if (row != nullptr)
    {
        pair = {row->type, row->usage};
        local = row->property;
    }
    else
        pdc_xmp_find_standard_property(xmp, name, prefix, &pair);
    // A PDF/A packet takes only properties whose usage has bit 0x2. Others are dropped without an
    // error, before the temporary tree exists; the default usage 1 is among them.
    if (xmp->pdfa && (pair.usage & 0x2) == 0)
        return;

    const char *uri = pdc_xmp_get_namespace(xmp, prefix);
    if (uri == nullptr)
        uri = "";
    pdc_xmp_tree_node *root = pdc_xmp_create_tree_node(xmp, nullptr, nullptr, nullptr, "root",
                                                       "root", "root", "root", XMP_T_ROOT, 1);
    *tmproot = root;
    // The root is already stored in *tmproot, so a raise from here on still lets the caller
    // release all that has been built.
    pdc_xmp_tree_node *desc = pdc_xmp_create_tree_node(
        xmp, root, nullptr, nullptr, "rdf:Description", prefix, uri, uri, XMP_T_SCHEMA, 1);
    // The temporary tree has no xmpmeta and RDF levels. In the packet the description comes
    // fourth, after root, xmpmeta and RDF, so its depth is set by hand.
    desc->depth = 4;
    pdc_xmp_set_schemas_uri(xmp, prefix, uri);
    pdc_xmp_tree_node_add_attribute(xmp, desc, "about", "");
    xmp_text_puts(pdc, qn, "xmlns:");
    xmp_text_puts(pdc, qn, prefix);
    pdc_xmp_tree_node_add_attribute(xmp, desc, qn->s, uri);
    // One buffer serves twice: first for the attribute name "xmlns:" plus prefix, then for the
    // expanded name of namespace, separator and local name.
    xmp_text_clear(qn);
    xmp_text_puts(pdc, qn, uri);
    xmp_text_putc(pdc, qn, XMP_NSSEP);
    xmp_text_puts(pdc, qn, local);
    pdc_xmp_tree_node *target;
    // An array property becomes three nodes, the property, its rdf:Alt, rdf:Seq or rdf:Bag
    // container, and one rdf:li. The value and the attributes go to the item, not to the property.
    if (pdc_xmp_is_array_type(pair.type))
    {
        pdc_xmp_tree_node *prop = pdc_xmp_create_tree_node(xmp, desc, desc, nullptr, qn->s, name,
                                                           local, nullptr, pair.type, pair.usage);
        const char *cname = (pair.type & XMP_T_ALT)   ? "rdf:Alt"
                            : (pair.type & XMP_T_SEQ) ? "rdf:Seq"
                                                      : "rdf:Bag";
        // The container keeps the kind bits but loses XMP_T_ARRAY, so that only the property node
        // counts as the array.
        pdc_xmp_tree_node *c =
            pdc_xmp_create_tree_node(xmp, prop, desc, nullptr, cname, name, local, nullptr,
                                     pair.type & ~XMP_T_ARRAY, pair.usage);
        target = pdc_xmp_create_tree_node(xmp, c, desc, nullptr, "rdf:li", name, local, value,
                                          XMP_T_ITEM, 1);
        // A language alternative needs a language on each item. The default is set only when the
        // caller gives no attributes, which may bring an xml:lang of their own.
        if (attributes == nullptr && (pair.type & XMP_T_LANG))
            pdc_xmp_tree_node_add_attribute(xmp, target, "xml:lang", "x-default");
    }
    else
        target = pdc_xmp_create_tree_node(xmp, desc, desc, nullptr, qn->s, name, local, value,
                                          pair.type, pair.usage);
    if (attributes != nullptr)
        add_attribute_text(xmp, target, attributes);
    xmp->mergemode = 1;
    pdc_xmp_merge_tree_nodes(xmp, xmp->root, root);
}

static void add_value_try(pdc_xmp *xmp, pdc_uint32 origin, const char *prefix, const char *name,
                          const char *value, const char *attributes)
{
    pdc_core *pdc = xmp->pdc;
    pdc_uint32 saved = xmp->origin;
    // Both live in memory through the raise: the temporary tree and the name buffer.
    struct
    {
        pdc_xmp_tree_node *root;
        xmp_text qn;
    } tmp = {nullptr, {nullptr, 0, 0}};
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        xmp->origin = origin;
        add_value(xmp, &tmp.root, &tmp.qn, prefix, name, value, attributes);
    }
    bool failed = pdc_catch_intern(pdc);
    // Reached with and without an error. The temporary tree is deleted even after a successful
    // merge, and the former origin comes back before any error is passed on.
    pdc_xmp_delete_tree_node(xmp, tmp.root);
    xmp_text_free(pdc, &tmp.qn);
    xmp->origin = saved;
    if (failed)
        pdc_rethrow(pdc);
}

void pdc_xmp_add_value_to_packet(pdc_xmp *xmp, pdc_uint32 origin, const char *prefix,
                                 const char *name, const char *value, const char *attributes)
{
    // Without a prefix the value would go to the pdfx schema, which a PDF/A packet does not accept
    // here, so such a call does nothing.
    if (name == nullptr || (prefix == nullptr && xmp->pdfa))
        return;
    if (prefix == nullptr)
        pdc_xmp_add_schema(xmp, "pdfx", XMP_NS_PDFX);
    add_value_try(xmp, origin, prefix != nullptr ? prefix : "pdfx", name, value, attributes);
}

void pdc_xmp_set_compress(pdc_xmp *xmp, pdc_bool compress)
{
    xmp->compress = compress;
}

pdc_bool pdc_xmp_get_compress(pdc_xmp *xmp)
{
    return xmp->compress;
}

// Compares identity, not content: two different states give 1 in either order, so the result is no
// use for sorting.
int pdc_xmp_compare_packets(pdc_xmp *a, pdc_xmp *b)
{
    if (a == b)
        return 0;
    if (a == nullptr)
        return -1;
    return 1;
}

const char *pdc_xmp_get_node_value(pdc_xmp *xmp, const char *local, const char *uri)
{
    pdc_xmp_tree_node *n = pdc_xmp_find_namespace_property(xmp, nullptr, local, uri);
    return n != nullptr ? xmp_text_cstr(&n->value) : nullptr;
}

const char *pdc_xmp_get_schema_property_value(pdc_xmp *xmp, const char *key, const char *prefix)
{
    const pdc_xmp_docinfo_def *row = pdc_xmp_find_docinfo_key(key, prefix);
    // A row with an empty property name has no XMP counterpart and is treated like an unknown key.
    if (row == nullptr || row->property[0] == 0)
        return nullptr;
    const char *p = pdc_xmp_get_standard_prefix(xmp, row->prefix, nullptr);
    pdc_xmp_tree_node *n = pdc_xmp_find_property_node(xmp, xmp->root, key, p);
    return n != nullptr ? xmp_text_cstr(&n->value) : nullptr;
}

pdc_bool pdc_xmp_has_schema_property(pdc_xmp *xmp, const char *key, const char *prefix)
{
    const pdc_xmp_docinfo_def *row = pdc_xmp_find_docinfo_key(key, prefix);
    if (row == nullptr || row->property[0] == 0)
        return pdc_false;
    // property nodes of both sources are named by the information key
    return pdc_xmp_find_namespace_property(xmp, nullptr, key, row->ns) != nullptr;
}

void pdc_xmp_set_option_digest(pdc_xmp *xmp, const pdc_byte digest[16])
{
    memcpy(xmp->option_digest, digest, 16);
}

// Hashes the option digest ahead of the packet text, so equal packets made with different options
// get different digests. The text is taken as it stands, so the packet has to be written before
// this call.
void pdc_xmp_calc_digest(pdc_xmp *xmp, pdc_byte digest[16])
{
    pdc_MD5_CTX md5;
    pdc_MD5_Init(&md5);
    pdc_MD5_Update_digest(xmp->option_digest, &md5);
    pdc_MD5_Update(&md5, xmp_text_cstr(&xmp->packet), xmp->packet.len);
    pdc_MD5_Final(digest, &md5);
}

// Each value enters with a tag byte and its length, so neighbouring values cannot run into
// each other.
static void digest_text(pdc_MD5_CTX *md5, int tag, const char *text)
{
    pdc_MD5_Update_int(tag, md5);
    if (text == nullptr)
    {
        // Length -1 keeps a null text apart from an empty one, which enters with length 0.
        pdc_MD5_Update_int(-1, md5);
        return;
    }
    // The pair "ab", "c" enters with lengths 2 and 1, the pair "a", "bc" with 1 and 2, although
    // the joined characters are the same.
    size_t n = strlen(text);
    pdc_MD5_Update_int((pdc_sint32)n, md5);
    pdc_MD5_Update(md5, text, n);
}

// The tags 1 to 6 and their order are part of the digest: changing either gives other digests for
// the same options. The integer options need no length because each has a fixed size.
void pdc_xmp_make_option_digest(pdc_byte digest[16], const char *filename,
                                const char *inputencoding, const char *inputformat, int keepxmp,
                                int selfcontained, int compress)
{
    pdc_MD5_CTX md5;
    pdc_MD5_Init(&md5);
    digest_text(&md5, 1, filename);
    digest_text(&md5, 2, inputencoding);
    digest_text(&md5, 3, inputformat);
    pdc_MD5_Update_int(4, &md5);
    pdc_MD5_Update_int(keepxmp, &md5);
    pdc_MD5_Update_int(5, &md5);
    pdc_MD5_Update_int(selfcontained, &md5);
    pdc_MD5_Update_int(6, &md5);
    pdc_MD5_Update_int(compress, &md5);
    pdc_MD5_Final(digest, &md5);
}
