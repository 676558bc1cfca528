// Private records of the XMP subsystem: the state, the packet tree, the schema tables,
// the parse fields and the extension-schema records.
#ifndef VELLOX_PDC_XMP_PRIV_H
#define VELLOX_PDC_XMP_PRIV_H

#include "xmp/pdc_xmp.h"

// The system's expat is built with DTD support; its amplification controls are declared
// only then.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>
#include <string.h>

#include <type_traits>

// The namespace separator expat is configured with; every expanded name uses it.
#define XMP_NSSEP '\x7F'
#define XMP_NSSEP_STR "\x7F"

// Element nesting allowed in a parsed packet (real packets stay below 20); every later
// walk over a tree is bounded by it.
#define XMP_MAX_DEPTH 100
// Namespace declarations allowed in one parse.
#define XMP_MAX_DECLARATIONS 256
// Attributes allowed on one element.
#define XMP_MAX_ATTRIBUTES 512
// Extension-schema records of a state and property records in all of them: every custom
// property is looked up in them, so they bound the cost of the extension-schema check.
#define XMP_MAX_EXT_SCHEMAS 256
#define XMP_MAX_EXT_PROPERTIES 4096

// Namespace URIs.
#define XMP_NS_RDF "http://www.w3.org/1999/02/22-rdf-syntax-ns#"
#define XMP_NS_META "adobe:ns:meta/"
#define XMP_NS_XML "http://www.w3.org/XML/1998/namespace"
#define XMP_NS_IX "http://ns.adobe.com/iX/1.0/"
#define XMP_NS_DC "http://purl.org/dc/elements/1.1/"
#define XMP_NS_PDF "http://ns.adobe.com/pdf/1.3/"
#define XMP_NS_PDFX "http://ns.adobe.com/pdfx/1.3/"
#define XMP_NS_XMP "http://ns.adobe.com/xap/1.0/"
#define XMP_NS_XMPMM "http://ns.adobe.com/xap/1.0/mm/"
#define XMP_NS_PDFAID "http://www.aiim.org/pdfa/ns/id/"
#define XMP_NS_PDFXID "http://www.npes.org/pdfx/ns/id/"
#define XMP_NS_PDFVTID "http://www.npes.org/pdfvt/ns/id/"
#define XMP_NS_PDFUAID "http://www.aiim.org/pdfua/ns/id/"
#define XMP_NS_PDFE "http://www.aiim.org/pdfe/ns/id/"
#define XMP_NS_PDFAEXT "http://www.aiim.org/pdfa/ns/extension/"
#define XMP_NS_PDFASCHEMA "http://www.aiim.org/pdfa/ns/schema#"
#define XMP_NS_PDFAPROPERTY "http://www.aiim.org/pdfa/ns/property#"
#define XMP_NS_PDFATYPE "http://www.aiim.org/pdfa/ns/type#"
#define XMP_NS_PDFAFIELD "http://www.aiim.org/pdfa/ns/field#"

// ---- node type flags ---------------------------------------------------------------------------
#define XMP_T_GENERIC 0x1u
#define XMP_T_FRONT 0x2u
#define XMP_T_PI 0x4u
#define XMP_T_TEXT 0x8u
#define XMP_T_SEQ 0x10u
#define XMP_T_BAG 0x20u
#define XMP_T_ALT 0x40u
#define XMP_T_ARRAYKIND 0x70u
#define XMP_T_ITEM 0x80u
#define XMP_T_DATE 0x100u
#define XMP_T_URI 0x200u
#define XMP_T_MIME 0x400u
#define XMP_T_LANG 0x800u
#define XMP_T_ARRAY 0x1000u
#define XMP_T_UNCHECKED 0x2000u
#define XMP_T_EXTNODE 0x4000u
#define XMP_T_RESOURCE 0x8000u
#define XMP_T_KEEP 0x100000u
#define XMP_T_REPLACE_LIB 0x200000u
#define XMP_T_REPLACE 0x400000u
#define XMP_T_ADDITEMS 0x800000u
#define XMP_T_SCHEMA 0x10000000u
#define XMP_T_CONTAINER 0x20000000u
#define XMP_T_ROOT 0x40000000u
#define XMP_T_STRUCTURAL 0x70000000u

// ---- usage bits ---------------------------------------------------------------------------------
#define XMP_U_EXTCONTAINER 0x2u
#define XMP_U_EXTSCHEMA 0x4u
#define XMP_U_NEEDS_EXT 0x20u
#define XMP_U_REJECTED 0x40000000u

// A growable zero-terminated text (s is null while empty and never allocated).
struct xmp_text
{
    char *s;
    size_t len;
    size_t cap;
};

template <typename T> struct xmp_list
{
    T *items;
    int count;
    int cap;
};

struct pdc_xmp_tree_node;

struct pdc_xmp_tree_attribute
{
    char *name;
    char *value;
};

struct pdc_xmp_schema_name
{
    char *prefix;
    char *uri;
};

struct pdc_xmp_tree_node
{
    pdc_uint32 origin;
    int depth;
    pdc_uint32 type;
    pdc_uint32 usage;
    pdc_xmp_tree_node *parent;
    pdc_xmp_tree_node *description;
    int position[3];
    char *qname;
    char *local;
    char *name;
    xmp_text value;
    xmp_list<pdc_xmp_schema_name> schemas;
    xmp_list<pdc_xmp_tree_attribute> attributes;
    xmp_list<pdc_xmp_tree_node *> children;
    xmp_list<pdc_xmp_tree_node *> aliases;
};
static_assert(std::is_trivially_destructible_v<pdc_xmp_tree_node>);

// A description at the top of a packet being parsed and the subject it names (owned).
struct pdc_xmp_subject
{
    pdc_xmp_tree_node *node;
    char *about;
};

struct pdc_xmp_type_pair
{
    pdc_uint32 type;
    pdc_uint32 usage;
};

// ---- static tables
// -------------------------------------------------------------------------------

struct pdc_xmp_usage
{
    pdc_uint32 value;
    pdc_uint32 mask;
};

struct pdc_xmp_property_def
{
    const char *name;
    pdc_uint32 type;
    pdc_uint32 usage;
    pdc_uint32 partmask;
};

struct pdc_xmp_schema_def
{
    const char *prefix;
    const char *ns;
    const pdc_xmp_usage *usage;
    const pdc_xmp_property_def *properties;
};

struct pdc_xmp_docinfo_def
{
    const char *key;
    const char *prefix;
    const char *ns;
    const char *property;
    pdc_uint32 type;
    pdc_uint32 usage;
};

struct pdc_xmp_type_entry
{
    const char *name;
    int mask;
};

#define XMP_SCHEMA_COUNT 34
extern const pdc_xmp_schema_def pdc_xmp_standard_schema[XMP_SCHEMA_COUNT + 1];
extern const pdc_xmp_docinfo_def pdc_xmp_docinfo_properties[];

// ---- run-time records
// ------------------------------------------------------------------------------

struct pdc_xmp_schema_entry
{
    const pdc_xmp_schema_def *def;
    xmp_text prefixes; // canonical prefix, then alternatives, each after one blank
};

struct pdc_xmp_added_schema
{
    char *prefix;
    char *uri;
};

// One namespace declaration of a parse.
struct pdc_xmp_rdfschema
{
    char *prefix;
    char *uri;
    int depth;
    int builtin;
    int closed;
    char *declared; // the prefix as declared (null for the default namespace)
    int ended;      // the declaring element has ended
};

struct pdc_xmp_ext_field
{
    char *description;
    char *name;
    char *valuetype;
};

struct pdc_xmp_ext_type
{
    char *description;
    char *uri;
    char *prefix;
    char *type;
    xmp_list<pdc_xmp_ext_field *> fields;
};

struct pdc_xmp_ext_property
{
    char *category;
    char *description;
    char *name;
    char *valuetype;
};

struct pdc_xmp_ext_schema
{
    char *uri;
    char *prefix;
    char *schema;
    pdc_uint32 origin;
    xmp_list<pdc_xmp_ext_type *> types;
    xmp_list<pdc_xmp_ext_property *> properties;
    pdc_bool has_properties;
};

struct pdc_xmp
{
    pdc_core *pdc;
    int kind;
    int pdfa_part;
    char *partname;
    pdc_bool identifiers;
    int checklevel;
    pdc_uint32 origin;
    int mergemode;
    pdc_bool compress;
    pdc_bool extcheck_pending;
    pdc_xmp_tree_node *root;
    xmp_text packet;
    pdc_bool finished;

    pdc_xmp_schema_entry schemas[XMP_SCHEMA_COUNT];
    xmp_list<pdc_xmp_added_schema> added;
    xmp_list<char *> inuse;
    xmp_text split_ns;
    xmp_text split_local;
    xmp_list<pdc_xmp_added_schema> urimap; // prefix-to-namespace map used for writing

    // parse fields
    XML_Parser parser;
    int elempos[3];
    pdc_xmp_tree_node *parseroot;
    pdc_xmp_tree_node *current;
    xmp_list<pdc_xmp_rdfschema> decls;
    pdc_bool escape;
    int parsedepth;
    // the descriptions at the top that name their subject, in the packet's order: those of
    // another resource than the document's are left out before the merge
    xmp_list<pdc_xmp_subject> subjects;
    pdc_bool failed; // an error was raised inside a handler; raise it after XML_Parse
    int stoperr;     // 1700-class limit hit inside a handler (its reason text below)
    const char *stopreason;
    pdc_bool parsed;

    pdc_bool pdfa;
    pdc_bool ext_pdfxid;
    pdc_bool ext_pdfvtid;
    pdc_bool ext_pdfuaid;
    pdc_bool ext_trapped; // the PDF/A-1 description of pdf:Trapped alone
    xmp_list<pdc_xmp_ext_schema *> extschemas;
    int extproperties; // property records built so far
    pdc_uint32 conformance;
    pdc_byte option_digest[16];
};
static_assert(std::is_trivially_destructible_v<pdc_xmp>);

// ---- texts and lists (pdc_xmptext.cpp)
// ---------------------------------------------------------------

void xmp_text_append(pdc_core *pdc, xmp_text *t, const char *data, size_t len);
void xmp_text_puts(pdc_core *pdc, xmp_text *t, const char *s);
void xmp_text_putc(pdc_core *pdc, xmp_text *t, char c);
void xmp_text_clear(xmp_text *t);
void xmp_text_free(pdc_core *pdc, xmp_text *t);
inline const char *xmp_text_cstr(const xmp_text *t)
{
    return t->s != nullptr ? t->s : "";
}
// A copy of s (null for null). Raises 1000.
char *xmp_strdup(pdc_core *pdc, const char *s, const char *caller);
char *xmp_strndup(pdc_core *pdc, const char *s, size_t n, const char *caller);
// Makes room for one more item (one slot always stays free). Raises 1000.
void xmp_list_reserve(pdc_core *pdc, void **items, int count, int *cap, size_t itemsize,
                      int initcap, const char *caller);
template <typename T>
inline T *xmp_list_add(pdc_core *pdc, xmp_list<T> *l, int initcap, const char *caller)
{
    xmp_list_reserve(pdc, reinterpret_cast<void **>(&l->items), l->count, &l->cap, sizeof(T),
                     initcap, caller);
    T *slot = &l->items[l->count++];
    memset(static_cast<void *>(slot), 0, sizeof(T));
    return slot;
}

// The escape text of one byte, or null when it passes unchanged.
const char *pdc_xmp_escape_char(int c, char buf[8], pdc_bool linebreaks, pdc_bool check);
// Appends text with escapes (no forbidden-character check, line breaks kept).
void pdc_xmp_write_escaped(pdc_core *pdc, xmp_text *t, const char *text, size_t len,
                           pdc_bool linebreaks);

// ---- names and value types (pdc_xmpname.cpp)
// ----------------------------------------------------------

pdc_bool pdc_xmp_compare_text(const char *a, const char *b, int casesensitive);
int pdc_xmp_find_standard_type(pdc_xmp *xmp, const char *text);
pdc_bool pdc_xmp_match_array_type(pdc_xmp *xmp, const pdc_xmp_type_entry *entry, const char *text);

// ---- schemas (pdc_xmpschema.cpp)
// ----------------------------------------------------------------------

void pdc_xmp_init_schemas(pdc_xmp *xmp);
void pdc_xmp_delete_schemas(pdc_xmp *xmp);
const char *pdc_xmp_get_namespace(pdc_xmp *xmp, const char *prefix);
const char *pdc_xmp_get_standard_prefix(pdc_xmp *xmp, const char *prefix, pdc_uint32 *flags);
const char *pdc_xmp_map_standard_namespace(pdc_xmp *xmp, const char **prefix, const char *uri,
                                           pdc_uint32 *flag);
pdc_bool pdc_xmp_is_standard_prefix(const char *text);
void pdc_xmp_find_standard_property(pdc_xmp *xmp, const char *local, const char *prefix,
                                    pdc_xmp_type_pair *pair);
void pdc_xmp_add_schema(pdc_xmp *xmp, const char *prefix, const char *uri);
int pdc_xmp_add_multichema_name(pdc_xmp *xmp, pdc_xmp_tree_node *node, const char *prefix,
                                const char *uri);
pdc_bool pdc_xmp_schema_in_use(pdc_xmp *xmp, const char *uri);
void pdc_xmp_set_schema_in_use(pdc_xmp *xmp, const char *uri);
void pdc_xmp_split_name(pdc_xmp *xmp, const char *name);
pdc_bool pdc_xmp_is_rdf_name(const char *name);
pdc_bool pdc_xmp_word_in_list(const char *list, const char *word);
pdc_uint32 pdc_xmp_select_usage_value(pdc_xmp *xmp, const pdc_xmp_usage *list);
const pdc_xmp_docinfo_def *pdc_xmp_find_docinfo_key(const char *key, const char *prefix);
const pdc_xmp_docinfo_def *pdc_xmp_find_docinfo_property(const char *property, const char *uri);

// ---- namespace prefixes (pdc_xmpschema.cpp)
// ------------------------------------------------------------

void pdc_xmp_set_schemas_uri(pdc_xmp *xmp, const char *prefix, const char *uri);
const char *pdc_xmp_get_schemas_prefix(pdc_xmp *xmp, const char *uri);
pdc_bool pdc_xmp_get_compare_extension(pdc_xmp *xmp, const char *expanded, const char *qname);
void pdc_xmp_resolve_namespace(pdc_xmp *xmp, const char *declname, const char *uri,
                               const char **prefix_out, const char **uri_out,
                               pdc_xmp_type_pair *pair);
void pdc_xmp_add_namespace_attributes(pdc_xmp *xmp, pdc_xmp_tree_node *node, int mode);

// ---- nodes (pdc_xmptree.cpp)
// -----------------------------------------------------------------------------

pdc_xmp_tree_node *pdc_xmp_create_tree_node(pdc_xmp *xmp, pdc_xmp_tree_node *parent,
                                            pdc_xmp_tree_node *description, const int *position,
                                            const char *qname, const char *name, const char *local,
                                            const char *value, pdc_uint32 type, pdc_uint32 usage);
void pdc_xmp_tree_node_add_child(pdc_xmp *xmp, pdc_xmp_tree_node *node, pdc_xmp_tree_node *child);
void pdc_xmp_tree_node_add_attribute(pdc_xmp *xmp, pdc_xmp_tree_node *node, const char *name,
                                     const char *value);
void pdc_xmp_delete_tree_node(pdc_xmp *xmp, pdc_xmp_tree_node *node);
pdc_xmp_tree_node *pdc_xmp_find_schema_node(pdc_xmp *xmp, pdc_xmp_tree_node *subtree,
                                            const char *uri, int *index);
pdc_xmp_tree_node *pdc_xmp_find_property_node(pdc_xmp *xmp, pdc_xmp_tree_node *subtree,
                                              const char *local, const char *prefix);
pdc_xmp_tree_node *pdc_xmp_find_prefixed_property_node(pdc_xmp *xmp, pdc_xmp_tree_node *subtree,
                                                       const char *local, const char *prefix);
pdc_xmp_tree_node *pdc_xmp_find_namespace_property(pdc_xmp *xmp, pdc_xmp_tree_node *subtree,
                                                   const char *local, const char *uri);
void pdc_xmp_complete_array_node(pdc_xmp *xmp, pdc_xmp_tree_node *node);
inline pdc_bool pdc_xmp_is_array_type(pdc_uint32 type)
{
    return (type & XMP_T_ARRAYKIND) != 0;
}
pdc_bool pdc_xmp_is_list_item_name(const char *local);
pdc_bool pdc_xmp_check_conformance(pdc_xmp *xmp, const pdc_xmp_tree_node *node);
// Namespace part of an expanded name into buf of the state (split buffers).
const char *pdc_xmp_node_namespace(pdc_xmp *xmp, const pdc_xmp_tree_node *node);

// ---- merging (pdc_xmpmerge.cpp)
// ---------------------------------------------------------------------------

void pdc_xmp_merge_tree_nodes(pdc_xmp *xmp, pdc_xmp_tree_node *target, pdc_xmp_tree_node *source);
pdc_xmp_tree_node *pdc_xmp_copy_tree_node(pdc_xmp *xmp, pdc_xmp_tree_node *parent,
                                          pdc_xmp_tree_node *source);

// ---- property checks (pdc_xmpcheck.cpp)
// ---------------------------------------------------------------------

void pdc_xmp_check_property_node(pdc_xmp *xmp, pdc_xmp_tree_node *description,
                                 pdc_xmp_tree_node *parent, const char *qname, const char *local,
                                 pdc_xmp_type_pair *pair, pdc_uint32 mask);
void pdc_xmp_report_property_error(pdc_xmp *xmp, int code, pdc_xmp_tree_node *description,
                                   pdc_xmp_tree_node *parent, const char *qname, const char *local);

// ---- extension schemas (pdc_xmpext.cpp)
// ------------------------------------------------------------------------

void pdc_xmp_construct_ext_schema(pdc_xmp *xmp, pdc_xmp_tree_node *schemas);
pdc_xmp_ext_schema *pdc_xmp_find_ext_schema(pdc_xmp *xmp, const char *uri);
void pdc_xmp_delete_ext_schemas(pdc_xmp *xmp);
void pdc_xmp_check_ext_tree(pdc_xmp *xmp, pdc_xmp_tree_node *node);

// ---- parser (pdc_xmpparse.cpp)
// ---------------------------------------------------------------------------------

void pdc_xmp_create_parser(pdc_xmp *xmp);
void pdc_xmp_parse_buffer(pdc_xmp *xmp, const char *data, size_t len);
size_t pdc_xmp_parse_stream(pdc_xmp *xmp, void *source, pdc_xmp_read_fp readproc);
void pdc_xmp_delete_parser(pdc_xmp *xmp);

#endif
