// Typed attribute values of the SVG reader, as the renderer reads them: every value of a node
// is an svg_an whose attribute row (svg_attr_table[index].kind) says which member of its
// typed part `u` holds the value. Keyword codes are positions from 1 in svg_keywords (0 for
// none); units are the SVG_U_ codes; colours are packed 0xRRGGBB.
#ifndef VELLOX_SVG_VALUES_H
#define VELLOX_SVG_VALUES_H

#include <stdint.h>

#include "core/pdc_core.h"

struct svg_parser;
struct svg_e_node;
struct svg_path;

// Units of numbers.
#define SVG_U_NONE 0
#define SVG_U_DEG 1
#define SVG_U_GRAD 2
#define SVG_U_RAD 3
#define SVG_U_EM 4
#define SVG_U_EX 5
#define SVG_U_PX 6
#define SVG_U_IN 7
#define SVG_U_CM 8
#define SVG_U_MM 9
#define SVG_U_PT 10
#define SVG_U_PC 11
#define SVG_U_PERCENT 12

// An absolute length (in, cm, mm, pt, pc) in points; other units leave the value as it is.
// A centimetre is 28.346472 points, not 72/2.54: drawings measured in centimetres have
// always come out at this size.
double svg_length_to_points(double value, int unit);

// The colour keyword `name` (lower case) as 0xRRGGBB, or -1 when it is none. Does not raise.
int svg_keyword_color(const char *name);

// Keyword numbers of the SVG reader (the word at svg_keywords[n - 1]) that the reader and the
// renderer test or store by name; weight keywords "100" to "900" are 1 to 9.
#define SVG_KW_100 1
#define SVG_KW_200 2
#define SVG_KW_300 3
#define SVG_KW_400 4
#define SVG_KW_500 5
#define SVG_KW_600 6
#define SVG_KW_700 7
#define SVG_KW_800 8
#define SVG_KW_900 9
#define SVG_KW_ALL 14
#define SVG_KW_AUTO 15
#define SVG_KW_BASELINE 16
#define SVG_KW_BEVEL 17
#define SVG_KW_BLINK 19
#define SVG_KW_BOLD 21
#define SVG_KW_BOLDER 22
#define SVG_KW_BUTT 23
#define SVG_KW_CONDENSED 26
#define SVG_KW_CURRENTCOLOR 27
#define SVG_KW_CURSIVE 28
#define SVG_KW_DEFER 30
#define SVG_KW_EVENODD 34
#define SVG_KW_EXPANDED 35
#define SVG_KW_EXTRA_CONDENSED 36
#define SVG_KW_EXTRA_EXPANDED 37
#define SVG_KW_FANTASY 38
#define SVG_KW_HIDDEN 41
#define SVG_KW_INHERIT 43
#define SVG_KW_INLINE 44
#define SVG_KW_ITALIC 46
#define SVG_KW_LARGE 47
#define SVG_KW_LARGER 48
#define SVG_KW_LIGHTER 49
#define SVG_KW_LINE_THROUGH 50
#define SVG_KW_LR_TB 54
#define SVG_KW_LTR 55
#define SVG_KW_MATRIX 57
#define SVG_KW_MEDIUM 58
#define SVG_KW_MEET 59
#define SVG_KW_MITER 61
#define SVG_KW_MONOSPACE 62
#define SVG_KW_NARROWER 63
#define SVG_KW_NONE 64
#define SVG_KW_NONZERO 65
#define SVG_KW_NORMAL 66
#define SVG_KW_OBJECTBOUNDINGBOX 67
#define SVG_KW_OBLIQUE 68
#define SVG_KW_OVERLINE 69
#define SVG_KW_PAD 70
#define SVG_KW_PRESERVE 71
#define SVG_KW_RECT 72
#define SVG_KW_REFLECT 73
#define SVG_KW_REGULAR 74
#define SVG_KW_REPEAT 76
#define SVG_KW_ROTATE 79
#define SVG_KW_ROUND 80
#define SVG_KW_SRGB 83
#define SVG_KW_SANS_SERIF 84
#define SVG_KW_SCALE 85
#define SVG_KW_SCROLL 86
#define SVG_KW_SEMI_CONDENSED 87
#define SVG_KW_SEMI_EXPANDED 88
#define SVG_KW_SERIF 89
#define SVG_KW_SKEWX 90
#define SVG_KW_SKEWY 91
#define SVG_KW_SLICE 92
#define SVG_KW_SMALL 93
#define SVG_KW_SMALL_CAPS 94
#define SVG_KW_SMALLER 95
#define SVG_KW_SQUARE 98
#define SVG_KW_START 99
#define SVG_KW_SUB 101
#define SVG_KW_SUPER 102
#define SVG_KW_TRANSLATE 114
#define SVG_KW_ULTRA_CONDENSED 115
#define SVG_KW_ULTRA_EXPANDED 116
#define SVG_KW_UNDERLINE 117
#define SVG_KW_URL 118
#define SVG_KW_USERSPACEONUSE 119
#define SVG_KW_VISIBLE 120
#define SVG_KW_WIDER 121
#define SVG_KW_X_LARGE 122
#define SVG_KW_X_SMALL 123
#define SVG_KW_XMAXYMAX 124
#define SVG_KW_XMAXYMID 125
#define SVG_KW_XMAXYMIN 126
#define SVG_KW_XMIDYMAX 127
#define SVG_KW_XMIDYMID 128
#define SVG_KW_XMIDYMIN 129
#define SVG_KW_XMINYMAX 130
#define SVG_KW_XMINYMID 131
#define SVG_KW_XMINYMIN 132
#define SVG_KW_XX_LARGE 133
#define SVG_KW_XX_SMALL 134

// Paint kinds (svg_an.sub of fill, stroke and stop-color).
#define SVG_PAINT_NONE 0
#define SVG_PAINT_INHERIT 1
#define SVG_PAINT_CURRENTCOLOR 2
#define SVG_PAINT_COLOR 3 // u.ref.color
#define SVG_PAINT_URL 4   // the value's link; u.ref.fallback the colour after it, -1 for none

// Transform kinds (u.trafo.kind) and the numbers u.trafo.p holds for each.
#define SVG_TRAFO_MATRIX 0     // a b c d e f: "matrix", "rotate" about a point, or a list
#define SVG_TRAFO_ROTATE 1     // angle in degrees
#define SVG_TRAFO_SCALE1 3     // s
#define SVG_TRAFO_SCALE 4      // sx sy
#define SVG_TRAFO_SKEWX 5      // angle in degrees
#define SVG_TRAFO_SKEWY 6      // angle in degrees
#define SVG_TRAFO_TRANSLATE1 7 // tx (ty is 0)
#define SVG_TRAFO_TRANSLATE 8  // tx ty

// Link kinds of values (svg_an.link).
#define SVG_LINK_NONE 0  // clip-path "none" and "inherit"
#define SVG_LINK_DATA 1  // a "data:" URL, decoded into the virtual file svg_an.vfile
#define SVG_LINK_LOCAL 2 // "#id" or "url(#id)": svg_an.target once the document is read
#define SVG_LINK_FILE 3  // another file (svg_link_file); with no name it stands for no link

// MIME codes of "data:" URLs (svg_an.mime): image/gif 0, image/jpeg 1, image/png 2,
// image/svg+xml 3, image/tiff 4, text/css 5; -1 for none recognised, -2 for no "data:" URL.
#define SVG_MIME_UNKNOWN -1
#define SVG_MIME_NONE -2

// One number: a length, a number, or a keyword in its place. an_num, an_key_num, an_unum
// and an_key_unum; the unit is svg_an.unit (SVG_U_NONE for plain numbers).
struct svg_len
{
    int key;    // the keyword given instead of a number, 0 for a number
    double num; // 0 when a keyword was given
};

// A list of numbers: an_num_list (baseFrequency: one or two numbers; units null),
// an_unum_list (points), an_unum_list1 (dx, dy, rotate, text x and y: at least one number),
// an_key_unum_list (stroke-dasharray, font-face font-size: a keyword and no numbers, or key 0
// and the numbers).
struct svg_numlist
{
    int key;
    int count;
    double *nums;   // count numbers, null when count is 0
    uint8_t *units; // count units, null for an_num_list and when count is 0
};

// an_key_list: text-decoration and the font-face descriptors; count 0 for no keyword.
struct svg_keylist
{
    int count;
    int *keys;
};

// an_name_list (g1, g2, u1, u2, systemLanguage: codes null) and an_font_family (each entry
// a generic family's keyword code with a null name, or code 0 with the family name; a family
// list with "inherit" is the one entry SVG_KW_INHERIT).
struct svg_namelist
{
    int count;
    int *codes;
    char **names;
};

// The typed part of paints (an_paint) and url values (an_url, an_clip_path); the link itself
// is in the value's link fields.
struct svg_refval
{
    int color;    // SVG_PAINT_COLOR: the colour
    int fallback; // SVG_PAINT_URL: the colour after the reference, -1 for none,
                  // SVG_FALLBACK_CURRENTCOLOR for "currentColor"
    char *file;   // the file name of a SVG_LINK_FILE link read from "url(...)", else null
};
#define SVG_FALLBACK_CURRENTCOLOR -2

// an_color_profile.
struct svg_profile
{
    int key;    // SVG_KW_AUTO, SVG_KW_SRGB, SVG_KW_INHERIT, or SVG_KW_NONE with a name
    char *name; // the profile name, else null
};

// an_clip: the keyword (SVG_KW_AUTO, SVG_KW_INHERIT, or SVG_KW_RECT with the four numbers
// top, right, bottom, left).
struct svg_clip
{
    int key;
    double rect[4];
};

// an_aspect (preserveAspectRatio).
struct svg_aspect
{
    int defer; // 1 for "defer"
    int meet;  // 1 meet, 0 slice
    int align; // SVG_KW_NONE or one of the nine alignment keywords
};

// an_trafo (transform, gradientTransform, patternTransform).
struct svg_trafo
{
    int kind;
    double p[6];
};

// One attribute value of a node: its attribute index, the typed value, and the value text as
// the document gave it (entities resolved), which the parser holds as long as the tree. Only
// properties, strings, links and path data that recorded nothing keep their text; for other
// attributes the typed part says all and `text` is null. Links (xlink:href, and url references of paints,
// clip paths, masks and markers) are read into link, mime, target and vfile: a local reference
// names its target once the document is read (null when the id never occurs); embedded data is
// the virtual file `vfile`, which lives as long as the value.
struct svg_an
{
    uint16_t index;
    int16_t link;
    int16_t mime;
    uint8_t sub;  // an_paint: the paint kind
    uint8_t unit; // kinds with one number: its unit
    char *text;
    svg_e_node *target;
    char *vfile;
    svg_path *path; // "d": null when the data records nothing or is wrong
    union
    {
        int key;              // an_key
        int color;            // an_color
        svg_len len;          // an_num, an_key_num, an_unum, an_key_unum
        svg_numlist list;     // an_num_list, an_num_pair, an_unum_list, an_unum_list1,
                              // an_key_unum_list
        svg_keylist keys;     // an_key_list
        svg_namelist names;   // an_name_list, an_font_family
        svg_refval ref;       // an_paint, an_url, an_clip_path
        svg_profile profile;  // an_color_profile
        svg_aspect aspect;    // an_aspect
        svg_clip *clip;       // an_clip (owned)
        double *box;          // an_viewbox (owned): min x, min y, width, height
        svg_trafo *trafo;     // an_trafo (owned)
    } u;
    // an_string: the text itself. an_href: the link fields. an_path: `path`.
};
// Values are many: the rare and large kinds live behind pointers.
static_assert(sizeof(svg_an) <= 64, "svg_an grew");

// The value of attribute `index` of `node`, or, when the node has none, the attribute's
// initial value (made once per parser from its row's initial text); null when the attribute
// has neither. Properties are not inherited here: a node has a property's value only when a
// style, rule or presentation attribute gave it. The value belongs to the node or the parser.
// Raises 1000.
const svg_an *svg_value(svg_parser *sp, const svg_e_node *node, int index);
// The initial value of attribute `index` (as svg_value for a node without the attribute), or
// null when its row has none. Raises 1000.
const svg_an *svg_default_value(svg_parser *sp, int index);

// The file named by a SVG_LINK_FILE link of the value, or null. Does not raise.
const char *svg_link_file(const svg_an *v);
// The matrix a b c d e f of a transform value of any kind. Does not raise.
void svg_trafo_matrix(const svg_an *v, double m[6]);
// The matrix a b c d e f of transform kind `kind` (SVG_TRAFO_*) with the numbers p; false
// (and the identity) for a number that is no kind. Rotations by right angles come out
// exact. Does not raise.
bool svg_trafo_kind_matrix(int kind, const double p[6], double m[6]);
// Whether two link values name the same thing: 0 when their link kinds differ; for equal
// kinds 1 when the target node, virtual file or file name is the same. Raises 1926 for link
// kinds other than data, local and file.
int svg_value_equal(pdc_core *pdc, const svg_an *a, const svg_an *b);

// The document language for svg_check_system_language (copied; null for none). Raises 1000.
void svg_set_language(svg_parser *sp, const char *lang);
// Whether the node's systemLanguage list holds a tag that matches the document language: the
// language itself, its primary subtag, or a tag whose primary subtag equals it (letter case
// matters). 0 without a systemLanguage value or without a language. Raises 1000.
int svg_check_system_language(svg_parser *sp, const svg_e_node *node);

// Whether `text` is a unicode-range value ("U+" and hex digits, two such joined by "-", or
// digits with "?" as wildcards); its first and last code point when it is. Does not raise.
int svg_parse_unicode_range(pdc_core *pdc, const char *text, unsigned *first, unsigned *last);

#endif
