// The CSS engine of the SVG reader: style sheets in, rule records out, and for each element
// the rules that apply to it in precedence order. The engine knows nothing of the element
// tree: an element is an opaque pointer handed back to the client operations, and names are
// compared as small numbers that the client asks for with the lookups below.
#ifndef VELLOX_CSS_PARSER_H
#define VELLOX_CSS_PARSER_H

#include <stddef.h>
#include <stdint.h>

struct pdc_core;
struct css_parser;

// The client operations, each called with the client object first. Relatives are found
// through find_*; kind -1 asks for any element kind.
struct css_client_ops
{
    // element kind of an element name, -1 for a name the client does not know
    int (*elemname_to_kind)(void *client, const char *name);
    // property handle for a declaration, null when the property is not supported
    void *(*add_property)(void *client, const char *name, const char *value);
    // text of an attribute (by attribute-name number), null when the element has none
    const char *(*get_attribute)(void *client, void *elem, int attrnum);
    int (*has_class)(void *client, void *elem, int classnum);
    int (*has_id)(void *client, void *elem, int idnum);
    // the nearest ancestor of that kind (the parent for -1), null when there is none
    void *(*find_ancestor)(void *client, void *elem, int kind);
    // the parent when it is of that kind, else null
    void *(*find_parent)(void *client, void *elem, int kind);
    // the sibling right before the element when it is of that kind, else null
    void *(*find_prev_sibling)(void *client, void *elem, int kind);
    void *(*reserved_op)(void *client);
    // the id number (-1 for none) and the class numbers of an element, for the rule index;
    // null makes every element meet every rule
    int (*get_names)(void *client, void *elem, int *idnum, const int **classnums);
};

// Receives each warning of a parse: line and column (from 1) where the dropped part begins.
typedef void (*css_warning_fp)(void *client, int line, int column, const char *message);

enum css_cond_kind
{
    CSS_COND_HAS = 0,      // [name]
    CSS_COND_EQUALS = 1,   // [name=value]
    CSS_COND_WORD = 2,     // [name~=value]
    CSS_COND_DASH = 3,     // [name|=value]
    CSS_COND_CLASS = 4,    // .name
    CSS_COND_ID = 5,       // #name
    CSS_COND_PSEUDO = 6,   // :name, never holds
    CSS_COND_PREFIX = 7,   // [name^=value]
    CSS_COND_SUFFIX = 8,   // [name$=value]
    CSS_COND_CONTAINS = 9, // [name*=value]
    CSS_COND_PSEUDO_ELEMENT = 10, // ::name, never holds
};

enum css_combinator
{
    CSS_COMB_NONE = 0,       // the leftmost simple selector
    CSS_COMB_DESCENDANT = 1, // white space
    CSS_COMB_CHILD = 2,      // >
    CSS_COMB_ADJACENT = 3,   // +
    CSS_COMB_SIBLING = 4,    // ~
};

struct css_condition
{
    int32_t kind;
    int16_t name;      // attribute, class or id number; -1 for pseudo-classes
    const char *value; // attribute value, null for the other kinds (owned by the rule)
};

struct css_simple_selector
{
    int16_t kind;        // element kind, -1 for the universal selector
    int32_t combinator;  // relation to the simple selector on the left
    int32_t ncond;
    css_condition *cond; // owned by the rule
};

struct css_decl_block
{
    int32_t count;
    void **handles;      // the client's property handles, in source order
    const char **values; // value texts (log level 5 and more), else null
    const char **names;  // property names, parallel to the handles
};

struct css_rule
{
    int32_t nsimple;
    css_simple_selector *simple; // leftmost first
    css_decl_block *block;       // shared by the selectors of one rule set
    int32_t a, b, c;             // specificity: ids; classes, attributes, pseudo-classes; types
    int32_t order;               // selectors made into rules before this one's
    int32_t important;           // the block holds the !important declarations of its set
};

// Limits that keep hostile style sheets bounded.
#define CSS_MAX_NAMES 32767              // distinct names of one kind
#define CSS_MAX_FILE_SIZE (16 * 1048576) // bytes of a linked style-sheet file
#define CSS_MAX_NESTING 256              // open blocks in a skipped part
#define CSS_MAX_SIMPLE 64                // simple selectors in one selector
#define CSS_MAX_WARNINGS 100             // warnings reported of one parser (the rest counted)
#define CSS_MAX_MATCH_WORK 100000000LL   // selector tests, steps through relatives and the
                                         // declarations of matches

// A new parser for one document; `maxkind` is the highest element kind of the client's table.
// Owned by the caller (css_parser_delete). Raises 1000.
css_parser *css_parser_new(pdc_core *pdc, void *client, const css_client_ops *ops, int maxkind);
// Frees the parser with its rules and names; property handles stay the client's. Null is
// ignored. Does not raise.
void css_parser_delete(css_parser *p);
// Where warnings go besides the warning log class (null: the log only).
void css_parser_set_warning_handler(css_parser *p, css_warning_fp fn);
// Number of warnings the parser issued so far.
int css_parser_warnings(const css_parser *p);

// Parses a NUL-terminated style sheet and adds its rules. Problems of the text drop the
// declaration or rule they occur in, with a warning; only memory exhaustion (1000) and what
// the client raises end the parse, and rules made before stay.
void css_parse(css_parser *p, const char *text);

// Numbers of names met in selectors, -1 for names no selector used. Do not raise.
int css_attr_name_id(css_parser *p, const char *name);
int css_class_name_id(css_parser *p, const char *name);
int css_elem_name_id(css_parser *p, const char *name);
int css_id_name_id(css_parser *p, const char *name);

// The rules that apply to an element, highest precedence first (important before normal,
// then specificity, then the later rule): for each property the first declaration met wins.
// The array belongs to the parser and is valid until the next call. An element meets only
// the rules whose rightmost simple selector can fit it. -1 (and no rules) once the parser's
// matching has taken more steps than its budget, for this and every later call. Does not
// raise beyond 1000 and what the client raises.
int css_match_rules(css_parser *p, void *elem, int kind, css_rule *const **result);

// What the matching went through so far, for the message when its budget runs out: the
// rules, and the elements matched against them. Do not raise.
int css_parser_rule_count(const css_parser *p);
long long css_parser_matched_elements(const css_parser *p);

// The matching steps the parser may take in its life (CSS_MAX_MATCH_WORK by default; 0 or
// less keeps the default).
void css_parser_set_match_budget(css_parser *p, long long steps);

// All rules of the document in precedence order.
int css_get_rules(css_parser *p, css_rule *const **rules);

// Writes a selector in CSS syntax into buf (cut to size). Returns buf.
char *css_format_selector(css_parser *p, const css_rule *rule, char *buf, size_t size);

// Reads a linked style sheet: `link` named by a document in `dirname`, opened under the rule
// of the files a document names (pdc_open_document_file), regular files of at most
// CSS_MAX_FILE_SIZE bytes only. A NUL-terminated copy owned by the caller (pdc_free), or
// null with a warning when it cannot be read (a name leaving the directory, 1008, or too
// long, 1068, included). Raises 1000.
char *css_read_file(pdc_core *pdc, const char *link, const char *dirname, int loglevel);

#endif
