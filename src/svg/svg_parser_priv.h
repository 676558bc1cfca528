// The parser object and the operations the files of the SVG reader share.
#ifndef VELLOX_SVG_PARSER_PRIV_H
#define VELLOX_SVG_PARSER_PRIV_H

#include <expat.h>

#include "core/pdc_string.h"
#include "svg/svg_parser.h"

struct css_parser;
struct css_rule;
struct svg_css_prop;
struct svg_font;

#define SVG_NS_SVG 0
#define SVG_NS_XLINK 1
#define SVG_NS_XML 2
#define SVG_NS_OTHER 3

#define SVG_NO_SKIP 2147483647

// The stand-in of a skipped element for selectors (never in the tree).
#define SVG_T_SKIPPED 41

struct svg_nsp
{
    char *uri;
    size_t urilen;
    char *prefix;
    int nsid;
};

struct svg_id_entry
{
    char *id; // owned
    svg_e_node *node;
};

// Open addressing over the ids; the first element to give an id keeps it.
struct svg_id_map
{
    svg_id_entry *slots;
    size_t cap; // a power of two, or 0
    size_t used;
};

// A value that may hold a local reference: the node and the value's attribute index (a node
// has one value per attribute). Not its position: values added to the node later (the
// translation of a use) move the others.
struct svg_ref
{
    svg_e_node *node;
    int attr;
};

// Token types of the value scanner.
#define SVG_TT_WORD 0 // a word that is no keyword, only inside the raw scan
#define SVG_TT_OPEN 1
#define SVG_TT_CLOSE 2
#define SVG_TT_COMMA 3
#define SVG_TT_INT 4
#define SVG_TT_REAL 5
#define SVG_TT_DIMENSION 6
#define SVG_TT_PERCENT 7
#define SVG_TT_STRING 8 // quoted text, or a word that is no keyword and no number
#define SVG_TT_KEYWORD 9
#define SVG_TT_END 10

// The typed value of one style-sheet declaration, built when an element first takes it.
struct svg_rule_value
{
    const void *handle; // null for a free slot
    bool ok;            // false: the value was wrong (reported once)
    svg_an v;
};

// The scanner's state for the value being read.
struct svg_scan
{
    const char *start, *pos; // the value text (NUL-terminated) and the next character
    int type;
    bool pushback; // the next read returns the current token again
    bool nocase;   // keywords and units of properties compare without regard to case
    int ival;
    int key;
    int unit;
    double rval;
    const char *tok; // the token text, within the value; toklen bytes
    size_t toklen;
    const svg_keyword *keys; // the keywords of the attribute's row
    int nkeys;
    int attr_index;
};

struct svg_parser
{
    pdc_core *pdc;
    int graphno;
    const char *filename;
    svg_limits limits;

    XML_Parser xp;
    bool nonamespaces;
    bool failed; // a handler raised: the error is the core's, raised again after XML_Parse
    // bytes expat still held, unfinished, when a chunk was handed to it, summed over the
    // runs: what it scans again, so what the feeding must keep linear in the input
    pdc_off_t rescanned;
    bool css_pass; // the run that collects the style sheets
    bool in_style; // inside a "style" element of that run

    css_parser *css;     // the document's style sheet, null when it has none
    pdc_bstr *css_text;  // the text of its "style" elements, until parsed
    char *css_linked;    // the text of a linked sheet while it is parsed
    svg_css_prop **css_props; // declarations of the sheet (owned)
    int ncss_props, css_propcap;

    svg_nsp *nsp;
    int nnsp, nspcap;

    char *cdata; // character data since the last tag, zero-terminated (owned)
    size_t cdata_len, cdata_cap;
    int capture; // element type captured, SVG_T_ROOT for none
    bool capture_tag_open;
    pdc_bstr *capbuf;
    pdc_bstr *capdecl; // namespace declarations for the next captured start tag
    int cap_ndecl;     // how many capdecl holds
    int cap_outer;     // namespace entries in scope around the captured top element
    size_t cap_insert; // where the top element's start tag takes further declarations
    uint8_t *cap_used; // per outer entry: a captured name is bound by it (owned)
    int cap_usedcap;
    char *title;
    char *desc;
    char *metadata;

    int level;     // open elements, 1 inside the document element
    int skiplevel; // SVG_NO_SKIP, or the level of the skipped element
    svg_e_node *root;
    svg_e_node *current; // innermost open supported element (the root before the first)
    uint64_t types_used;
    long elements_read; // every start tag, skipped ones too

    svg_an *scratch; // values of the element being built
    int nscratch, scratchcap;

    svg_id_map ids;
    svg_ref *refs; // values that may name an id, resolved once the document is read
    int nrefs, refscap;
    size_t longest_ref;

    double vp_width, vp_height, vb_width, vb_height;

    double *pada_points; // the point buffer of the path-data recorder, made on first use

    // ---- reader state (svg_parse.cpp)
    int loglevel;         // of the graphics class, read when the parse starts
    int trace_indent;     // depth of the element dump
    bool trace_tag_open;  // a dumped start tag waits for ">" or "/>"
    const char **err_elems; // error-condition names, sorted without regard to case (owned
    int nerr_elems;         // arrays, the names are the caller's)
    const char **err_props;
    int nerr_props;
    int css_nlinked; // linked sheets parsed so far
    svg_e_node *css_skipped; // stand-ins of skipped elements (svg_css.cpp), linked by `next`

    // ---- text elements (svg_procs.cpp)
    int text_level;         // open "text" elements
    bool text_pending;      // non-blank character data waits for its text node
    svg_e_node *last_text;  // the last text node with non-blank text, until a "text" ends
    const char *cur_id;       // the id the element cur_id_node registered first (the map's)
    const svg_e_node *cur_id_node;

    // ---- SVG fonts (svg_fonts.cpp)
    svg_font *cur_font;       // of the open "font" or "font-face" element
    svg_font **fonts;         // in the order their "font-face" elements ended
    int nfonts, fontcap;
    pdc_bstr *font_desc;      // a font's description for the trace

    struct svg_pool_block *pool;     // nodes, dropped with the tree
    struct svg_pool_block *textpool; // the text of text nodes, the same

    // ---- path-data recorder (svg_pada.cpp): commands and points of the path being read
    svg_pada *pada_cmds;
    int pada_ncmds, pada_cmdcap;
    double *pada_pts; // x, y pairs
    size_t pada_npts;
    int pada_ptcap;

    svg_scan scan;
    bool keep_value;       // a value error ends the document rather than drop the value
    bool in_style_attr;    // the value is a declaration of a "style" attribute
    const char *prop_name; // the property name as given, null for regular attributes
    svg_an *defaults;      // initial values by attribute index, made on first use
    uint8_t *default_made; // 1 when tried
    char *lang;            // the document language and its primary subtag, or null
    char *lang_primary;
    svg_rule_value *rule_values; // style-sheet declarations built once, by their handle
    size_t rule_cap, rule_used;  // rule_cap a power of two, or 0
};

// ---- nodes and names (svg_parser.cpp)
// A node from the parser's pool. Raises 1000.
svg_e_node *svg_e_node_new(svg_parser *sp, int type, svg_e_node *parent);
// Releases what the node and its subtree own, without recursion; the nodes themselves stay in
// the pool. Does not raise.
void svg_e_node_delete(pdc_core *pdc, svg_e_node *node);
// Links `node` as the last child of `parent`.
void svg_append_child(svg_e_node *parent, svg_e_node *node);
// The namespace id of an expat name ("uri*local"); the local name in *local and, when asked
// for, the prefix declared for the URI ("" when none) in *prefix. Raises 1000.
int svg_decomp_fullname(svg_parser *sp, const char *fullname, const char **prefix,
                        const char **local);
void svg_push_namespace(svg_parser *sp, const char *uri, const char *prefix);
void svg_pop_namespace(svg_parser *sp);
const char *svg_map_attr_name(int nsid, const char *local);
// The name under which the row of element `type` lists an attribute: svg_map_attr_name, and
// a plain "href" as "xlink:href" where the element takes a link; other namespaces keep the
// local name.
const char *svg_elem_attr_name(int type, int nsid, const char *local);
void svg_capture_begin(svg_parser *sp, int type);
// `name` is the expat name ("uri*local") that `prefix` and `local` were taken from.
void svg_capture_start_tag(svg_parser *sp, const char *name, const char *prefix,
                           const char *local, const char **atts);
// Notes a namespace declaration for the next captured start tag. Raises 1000.
void svg_capture_ns_decl(svg_parser *sp, const char *prefix, const char *uri);
void svg_capture_text(svg_parser *sp, const char *s, int len);
void svg_capture_end(svg_parser *sp, int nsid, const char *prefix, const char *local);

// Appends " in file '…', line …, element '…'" to the message of the current error.
void svg_push_location(svg_parser *sp, const char *elem);

// ---- pool, trace and error conditions (svg_parse.cpp)
// `n` bytes (aligned for pointers and doubles) that live until the tree is dropped. Raises
// 1000.
void *svg_pool_alloc(svg_parser *sp, size_t n);
// A copy of `len` bytes of `s` with a terminating zero, from the pool. Raises 1000.
char *svg_pool_strdup(svg_parser *sp, const char *s, size_t len);
// Writes to the log at `level` of the graphics class (formats of pdc_logg). Raises what
// writing the log raises.
// A limit of the document reader, in the family of the XML stream errors: raises 1700 with
// `what` and the position in the document.
void svg_raise_limit(svg_parser *sp, const char *what);
void svg_log_write(svg_parser *sp, int level, const char *fmt, ...);
// The same, tested in line: most documents are read without a trace.
template <typename... Args>
inline void svg_log(svg_parser *sp, int level, const char *fmt, Args... args)
{
    if (sp->loglevel >= level)
        svg_log_write(sp, level, fmt, args...);
}
// Raise 10020 or 10021 when the name is one of the caller's error conditions.
void svg_check_unsupported_elem(svg_parser *sp, const char *name);
void svg_check_unsupported_prop(svg_parser *sp, const char *name);
// Frees what the reader keeps between documents: error conditions, scratch vectors. Does not
// raise.
void svg_reader_free(svg_parser *sp);

// ---- begin and end procedures (svg_procs.cpp)
// The work of an element's row once its values are in place, and when it ends. Raise what
// writing the log raises.
void svg_begin_element(svg_parser *sp, svg_e_node *node);
void svg_end_element(svg_parser *sp, svg_e_node *node);

// ---- SVG fonts (svg_fonts.cpp)
// A new record for the font element `node`, named by the id the element registered. Raises
// 1000.
svg_font *svg_font_new(svg_parser *sp, svg_e_node *node);
// Takes the descriptors of a "font-face" node into the record. Raises 1000.
void svg_font_fill(svg_parser *sp, svg_font *f, const svg_e_node *face);
// Appends the record to the font list (the list takes it over). Raises 1000.
void svg_font_insert(svg_parser *sp, svg_font *f);
// Whether the record has an id or a family: only those are listed.
bool svg_font_named(const svg_font *f);
// Frees the records, the list and the current record. Does not raise.
void svg_fonts_free(svg_parser *sp);
// Lists the fonts at log level 3. Raises what writing the log raises.
void svg_log_fonts(svg_parser *sp);

// ---- ids and references (svg_ids.cpp)
// Registers `id` for `node` unless the id is taken. Raises 1000.
void svg_register_id(svg_parser *sp, const char *id, svg_e_node *node);
void svg_id_map_free(pdc_core *pdc, svg_id_map *map);
// Notes the values of a finished node that may name an id. Raises 1000.
void svg_note_references(svg_parser *sp, svg_e_node *node);
// Lists the ids at log level 5.
void svg_log_ids(svg_parser *sp);
// Points every local reference of the tree at its target.
void svg_resolve_references(svg_parser *sp);
// Reads the link of an "xlink:href" value of the element `elem`: a local reference, a file
// name, or a "data:" URL decoded into a virtual file; false, with warning 10010, for a file
// name longer than SVG_MAX_LINK, which the value does not keep. Raises 10000 with the
// location of the element for a "data:" URL without data part, and 1000.
bool svg_read_link(svg_parser *sp, svg_an *v, const char *elem);
// Reads the IRI `iri` (len bytes) into the link fields of `v`: "#id" a local reference, a
// "data:" URL a virtual file, any other text a file name (copied into u.ref.file with
// `copy_name`). False for a "data:" URL without data part. Raises 1000.
bool svg_read_iri(svg_parser *sp, svg_an *v, const char *iri, size_t len, bool copy_name);
// Frees what a value owns; deletes its virtual file. Does not raise.
void svg_an_release(pdc_core *pdc, svg_an *v);
// The same for a value of the tree, whose text is not its own (the parser's pool, a row's
// initial text or a style-sheet declaration's). Does not raise.
void svg_an_drop(pdc_core *pdc, svg_an *v);

// ---- path data (svg_pada.cpp)
// Records the path data of a "d" value of element `elem` into v->path, a block of the
// parser's pool. Wrong data is a warning with the location: the value then has no path.
// Raises 1000.
void svg_pada_build(svg_parser *sp, svg_an *v, const char *elem);

// White space of attribute values (with the form feed that CSS adds), and digits.
inline bool svg_is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

inline bool svg_is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// ---- values (svg_values.cpp)
// Scans `text` (up to `end`) as a number with an optional unit (compared without regard to
// case with `nocase`): 4 integer, 5 real, 6 with a unit, 7 percentage, 0 when it is no
// number. Does not raise.
int svg_try_unumtok(const char *text, const char *end, double *value, int *ivalue, int *unit,
                    bool nocase = false);
// Adds the attributes of a new element to `node`: style declarations first, then
// presentation attributes and regular attributes, then the defaults of its row. Raises 1000.
void svg_add_attributes(svg_parser *sp, svg_e_node *node, const char **atts);

// ---- the value scanner (svg_typed_scan.cpp)
// The code of the first of the `nkeys` keywords that is the `n` bytes at `t` (ASCII letter
// case ignored with `nocase`), 0 for none. Does not raise.
int svg_find_keyword(const svg_keyword *keys, int nkeys, const char *t, size_t n, bool nocase);
// Points the scanner at `text`, the value of attribute `index`, with the row's keywords.
void svg_scan_begin(svg_parser *sp, int index, const char *text);
void svg_rewind_value(svg_parser *sp);
// The next token's type; a word is SVG_TT_WORD. An unclosed quote raises the value error.
int svg_scan_token(svg_parser *sp);
// The next token, a word being a string (svg_get_strtok) or, when it reads as one, a number
// (svg_get_numtok). A token pushed back is returned again first.
int svg_get_strtok(svg_parser *sp);
int svg_get_numtok(svg_parser *sp);
// The current (tok_) or next (get_) token as a number; a token of another type raises the
// value error. The _unum forms take dimensions and percentages with their unit; the _sep
// forms step over one comma first.
double svg_tok_number(svg_parser *sp);
double svg_get_number(svg_parser *sp);
double svg_tok_unum(svg_parser *sp, int *unit);
double svg_get_unum(svg_parser *sp, int *unit);
double svg_tok_number_sep(svg_parser *sp);
double svg_get_number_sep(svg_parser *sp);
// Raises the value error of the current token: 10000-10002 when the value ended early, else
// 10004-10006 with the token, naming the attribute, the property, or the property of a
// "style" attribute. With `keep` the error ends the document; without, the value is dropped.
void svg_value_error(svg_parser *sp, int keep);

// ---- the colour keywords (svg_color_data.cpp, generated)
// One colour keyword and its sRGB bytes; the table is sorted by name in byte order.
struct svg_color_entry
{
    const char *name;
    pdc_byte v[4];
};
extern const svg_color_entry svg_color_table[];
extern const int svg_color_table_count;

// ---- typed values (svg_typed.cpp)
// Builds the typed value of v->index from v->text into `v` (zeroed but for index, link, mime
// and text). A wrong value is a warning with the location of element `elem`: false, and `v`
// holds nothing typed. Raises 1000 and errors that end the document.
bool svg_build_typed(svg_parser *sp, svg_an *v, const char *elem);
// Frees what the typed part of a value owns. Does not raise.
void svg_typed_release(pdc_core *pdc, svg_an *v);
// Whether a value of the tree keeps its text: where its typed part does not say all.
bool svg_keeps_text(const svg_an *v);
// Makes `to` a copy of the property value `from` for the tree: its own arrays, the text of
// `from` where the copy keeps one. On a raise `to` holds what was copied so far, for
// svg_an_drop. Raises 1000.
void svg_typed_copy(pdc_core *pdc, svg_an *to, const svg_an *from);
// Frees the parser's initial values and language. Does not raise.
void svg_values_free(svg_parser *sp);

// ---- style sheets (svg_css.cpp)
// Handlers of the run that collects the style sheets. Raise 1000 and what reading a linked
// sheet raises; svg_css_char_data is false when the text of "style" elements gets too long.
void svg_css_proc_instr(svg_parser *sp, const char *target, const char *data);
void svg_css_start_elem(svg_parser *sp, const char *name, const char **atts);
void svg_css_end_elem(svg_parser *sp, const char *name);
bool svg_css_char_data(svg_parser *sp, const char *s, int len);
// Drops the style sheet and what the run collected. Does not raise.
void svg_css_reset(svg_parser *sp);
// Adds the text of the "style" elements to the document's style sheet. Raises 1000.
void svg_css_build(svg_parser *sp);
// Records what the selectors ask about a new element (sp->css set). Raises 1000.
void svg_css_note_node(svg_parser *sp, svg_e_node *node, const char **atts);
// Notes an element the reader skips, a child of the current node, as a sibling for the
// selectors (sp->css set). Raises 1000.
void svg_css_note_skipped(svg_parser *sp, const char *local, const char **atts);
// Releases the stand-ins of skipped elements. Does not raise.
void svg_css_drop_skipped(svg_parser *sp);
// The rules that apply to the element, highest precedence first.
int svg_css_match(svg_parser *sp, svg_e_node *node, css_rule *const **rules);
// The property index and value text of a declaration's handle.
int svg_css_prop_index(const void *handle, const char **text);
void svg_css_info_free(pdc_core *pdc, svg_css_info *ci);
// Frees the style sheet and what belongs to it. Does not raise.
void svg_css_free(svg_parser *sp);

#endif
