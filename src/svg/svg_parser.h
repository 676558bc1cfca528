// The SVG reader: one parser object per document, filled from a plain or gzip-compressed SVG
// file by svg_parse, read by the renderer, deleted with the graphics.
#ifndef VELLOX_SVG_PARSER_H
#define VELLOX_SVG_PARSER_H

#include <stddef.h>
#include <stdint.h>

#include "core/pdc_core.h"
#include "svg/svg_tables.h"
#include "svg/svg_values.h"

struct pdc_file;
struct gz_stream;
struct svg_parser;
struct svg_e_node;
struct svg_css_info;

#define SVG_E_INCOMPLETE_ATTR 10000
#define SVG_E_INCOMPLETE_PROP 10001
#define SVG_E_INCOMPLETE_STYLE 10002
#define SVG_E_ATTR_MISSING 10003
#define SVG_E_TOKEN_ATTR 10004
#define SVG_E_TOKEN_PROP 10005
#define SVG_E_TOKEN_STYLE 10006
#define SVG_E_LOCATION 10008
#define SVG_E_NOT_SVG 10009
#define SVG_E_LINK 10010
#define SVG_E_ELEMENT 10011
#define SVG_E_INVALID_LINK 10012
#define SVG_E_BBOX 10013
#define SVG_E_VIEWPORT 10014
#define SVG_E_UNSUPPORTED_ELEM 10020
#define SVG_E_UNSUPPORTED_PROP 10021

// Node flags.
#define SVG_NF_BBOX 0x0001
#define SVG_NF_TEXT 0x0002
#define SVG_NF_GROUP 0x0004
#define SVG_NF_CLIPREF 0x0010
#define SVG_NF_SYSLANG 0x0020
#define SVG_NF_USEPOS 0x0040 // "use" whose x or y has a unit: its transform moves by them first
#define SVG_NF_INBBOX 0x0100
#define SVG_NF_CLIPBBOX 0x0200
#define SVG_NF_LASTTEXT 0x0001 // text nodes: the last with non-blank text of a "text" element

// Commands of recorded path data.
#define SVG_PADA_MOVETO 1
#define SVG_PADA_LINETO 2
#define SVG_PADA_CURVETO 3
#define SVG_PADA_CLOSE 4

// One command of recorded path data with its points (x, y pairs; three per curve).
struct svg_pada
{
    int16_t cmd;
    int16_t npoints;
    double *points;
};

// The path of a "d" value: its commands in order and its vertex count.
struct svg_path
{
    svg_pada *cmds;
    int ncmds, cap;
    int nvertices;
};

// An element node (types 0..38), the root (39) or a text node (40). Parent and sibling links
// are set for every node; the values are sorted by the order key of their attribute rows.
struct svg_e_node
{
    int16_t type;
    uint16_t flags;
    int nvalues; // 0 for text nodes
    svg_e_node *next;
    svg_e_node *prev;
    svg_e_node *parent;
    svg_e_node *first_child;
    svg_e_node *last_child;
    // Documents hold about as many text nodes as elements: a node holds values or text.
    union
    {
        svg_an *values; // elements
        char *text;     // text nodes: their characters (in the parser's pool)
    };
    long line;         // source line of the start tag
    svg_css_info *css; // what style-sheet selectors ask about the element, null without sheet
};

// Element nesting the reader accepts by default. Drawing recurses per level with about
// 0.9 KB of stack, so the deepest document, with references on top, stays well inside the
// 256 KB stack of a Ruby thread or a server worker.
#define SVG_MAX_DEPTH 128

// The longest address of another file a link may give, in bytes: the longest text an option
// list carries. A longer one is dropped with a warning where it is read.
#define SVG_MAX_LINK 65535

// Limits on what one document may make the reader hold; 0 takes the default.
struct svg_limits
{
    int max_depth;       // element nesting (default SVG_MAX_DEPTH)
    size_t max_chardata; // character data between two tags (default 16 MB)
    size_t max_inflated; // bytes a gzip-compressed file may inflate to (default 256 MB)
};

// Registers the reader's messages; the reader does it itself before it raises. Raises 1000.
void svg_init_errors(pdc_core *pdc);

// A new parser object for the document `filename` (not owned, kept alive by the caller),
// graphics number `graphno` (0 for the first of a document). Raises 1000.
svg_parser *svg_parser_new(pdc_core *pdc, int graphno, const char *filename,
                           const svg_limits *limits);
// Releases the parser and everything it built; null does nothing. Does not raise.
void svg_parser_delete(svg_parser *sp);

// Reads the SVG document from `fp` (opened by the caller at its start); with `*gz` set, the
// bytes come from that gzip reader, which is reopened when the input is read again. Returns
// the outermost "svg" node (the first child of the root). The viewport and viewBox sizes are
// in points, 0 when not determined. Raises 10009, 1700, 1056, 1059, 1000 and 10020; a raise
// leaves what was built to svg_parser_delete.
svg_e_node *svg_parse(svg_parser *sp, pdc_file *fp, gz_stream **gz, double *vp_width,
                      double *vp_height, double *vb_width, double *vb_height);

// Element names (10020) and property names (10021) whose occurrence in the document ends the
// parse; compared without regard to ASCII case. The names stay the caller's and must outlive
// the parse; a second call replaces the lists. Raises 1000.
void svg_parser_set_errorconditions(svg_parser *sp, const char *const *elements, int nelements,
                                    const char *const *properties, int nproperties);

// ---- SVG fonts of the document (svg_fonts.cpp)
struct pdc_bstr;
// The font node of the first font that matches, in a strict pass and then a relaxed one
// (a descriptor "all" matches any wanted code only in the relaxed pass, the weight never
// fails it), or null. `family` null: the font must list the generic family code `generic`.
// Codes are keyword codes (weights 1 to 9 for 100 to 900). Does not raise.
svg_e_node *svg_find_font(const svg_parser *sp, const char *family, int generic, double size,
                          int stretch, int style, int variant, int weight);
// The number of fonts; the font node of font `i` with its description appended to `desc`
// (when given), or null past the end. Raises 1000.
int svg_font_count(const svg_parser *sp);
svg_e_node *svg_font_get(const svg_parser *sp, int i, pdc_bstr *desc);
// The first font of the document, as svg_font_get with 0.
svg_e_node *svg_first_font(const svg_parser *sp, pdc_bstr *desc);

// The root node of the parsed tree (type 39).
const svg_e_node *svg_root(const svg_parser *sp);
// Bit i set when an element of type i occurs.
uint64_t svg_elem_types_used(const svg_parser *sp);
// The number of elements the document holds, unsupported ones and their content included.
long svg_elements_read(const svg_parser *sp);
// The bytes expat held unfinished when it was given a further chunk, summed over the
// parse: what it scanned again. Does not raise.
long long svg_parser_rescanned(const svg_parser *sp);
// The first captured title, description and top-level metadata, or null.
const char *svg_title(const svg_parser *sp);
const char *svg_desc(const svg_parser *sp);
const char *svg_metadata(const svg_parser *sp);

// The node registered under `id` (the first element that gave it), or null.
svg_e_node *svg_name_to_nid(const svg_parser *sp, const char *id);
// The id under which `node` is registered, or "" when it has none.
const char *svg_nid_to_name(const svg_parser *sp, const svg_e_node *node);
// The node after `n` in document order within the subtree of `top`, or null at its end.
svg_e_node *svg_walk_next(const svg_e_node *n, const svg_e_node *top);
// The value of attribute `index` of `node`, or null.
const svg_an *svg_node_value(const svg_e_node *node, int index);

#endif
