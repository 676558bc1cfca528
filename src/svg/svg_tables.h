// The element, attribute and keyword tables of the SVG reader and their lookups. Row numbers
// are element types and attribute indexes; the renderer indexes its own tables with them.
#ifndef VELLOX_SVG_TABLES_H
#define VELLOX_SVG_TABLES_H

#include <stdint.h>

#define SVG_ELEM_COUNT 39
#define SVG_ATTR_COUNT 144
#define SVG_PROP_COUNT 43
#define SVG_KEYWORD_COUNT 134
#define SVG_MAX_ELEM_ATTRS 17

// Element types: the rows of the element table.
#define SVG_T_A 0
#define SVG_T_CIRCLE 1
#define SVG_T_CLIPPATH 2
#define SVG_T_COLOR_PROFILE 3
#define SVG_T_DEFS 4
#define SVG_T_DESC 5
#define SVG_T_ELLIPSE 6
#define SVG_T_FONT 7
#define SVG_T_FONT_FACE 8
#define SVG_T_FONT_FACE_SRC 9
#define SVG_T_FONT_FACE_URI 10
#define SVG_T_G 11
#define SVG_T_GLYPH 12
#define SVG_T_HKERN 13
#define SVG_T_IMAGE 14
#define SVG_T_LINE 15
#define SVG_T_LINEARGRADIENT 16
#define SVG_T_MARKER 17
#define SVG_T_MASK 18
#define SVG_T_METADATA 19
#define SVG_T_MISSING_GLYPH 20
#define SVG_T_PATH 21
#define SVG_T_PATTERN 22
#define SVG_T_POLYGON 23
#define SVG_T_POLYLINE 24
#define SVG_T_RADIALGRADIENT 25
#define SVG_T_RECT 26
#define SVG_T_STOP 27
#define SVG_T_SVG 28
#define SVG_T_SWITCH 29
#define SVG_T_SYMBOL 30
#define SVG_T_TEXT 31
#define SVG_T_TEXTPATH 32
#define SVG_T_TITLE 33
#define SVG_T_TREF 34
#define SVG_T_TSPAN 35
#define SVG_T_USE 36
#define SVG_T_VIEW 37
#define SVG_T_VKERN 38
#define SVG_T_ROOT 39 // the document root node; as capture element: none
#define SVG_T_CHARDATA 40 // a text node

// Attribute indexes that need explicit names (the font-face descriptors as SVG_A_FACE_*).
#define SVG_A_BASELINE_SHIFT 0
#define SVG_A_COLOR 4
#define SVG_A_COLOR_PROFILE 5
#define SVG_A_DIRECTION 6
#define SVG_A_DISPLAY 7
#define SVG_A_FILL_RULE 10
#define SVG_A_FONT_FAMILY 11
#define SVG_A_FONT_SIZE 12
#define SVG_A_FONT_SIZE_ADJUST 13
#define SVG_A_FONT_STRETCH 14
#define SVG_A_FONT_STYLE 15
#define SVG_A_FONT_VARIANT 16
#define SVG_A_FONT_WEIGHT 17
#define SVG_A_KERNING 18
#define SVG_A_LETTER_SPACING 19
#define SVG_A_MARKER 20
#define SVG_A_MARKER_END 21
#define SVG_A_MARKER_MID 22
#define SVG_A_MARKER_START 23
#define SVG_A_OVERFLOW 26
#define SVG_A_STOP_COLOR 27
#define SVG_A_STOP_OPACITY 28
#define SVG_A_TEXT_ANCHOR 37
#define SVG_A_TEXT_DECORATION 38
#define SVG_A_UNICODE_BIDI 39
#define SVG_A_VISIBILITY 40
#define SVG_A_WORD_SPACING 41
#define SVG_A_WRITING_MODE 42
#define SVG_A_CLASS 47
#define SVG_A_D 53
#define SVG_A_FACE_FAMILY 58
#define SVG_A_FACE_SIZE 59
#define SVG_A_FACE_STRETCH 60
#define SVG_A_FACE_STYLE 61
#define SVG_A_FACE_VARIANT 62
#define SVG_A_FACE_WEIGHT 63
#define SVG_A_ID 78
#define SVG_A_NAME 86
#define SVG_A_STYLE 106
#define SVG_A_SYSTEMLANGUAGE 107
#define SVG_A_TRANSFORM 109
#define SVG_A_X 121
#define SVG_A_HREF 130
#define SVG_A_XMLBASE 132
#define SVG_A_XMLID 133
#define SVG_A_XMLSPACE 134
#define SVG_A_Y 135

// Attribute flags.
#define SVG_AF_P 0x001
#define SVG_AF_A 0x002
#define SVG_AF_R 0x004
#define SVG_AF_X 0x010
#define SVG_AF_Y 0x020
#define SVG_AF_W 0x100

// The record kinds that hold typed values; SVG_K_NONE rows are handled by the parser itself.
enum svg_kind : uint8_t
{
    SVG_K_NONE,
    SVG_K_AN_ASPECT,
    SVG_K_AN_CLIP,
    SVG_K_AN_CLIP_PATH,
    SVG_K_AN_COLOR,
    SVG_K_AN_COLOR_PROFILE,
    SVG_K_AN_FONT_FAMILY,
    SVG_K_AN_HREF,
    SVG_K_AN_KEY,
    SVG_K_AN_KEY_LIST,
    SVG_K_AN_KEY_NUM,
    SVG_K_AN_KEY_UNUM,
    SVG_K_AN_KEY_UNUM_LIST,
    SVG_K_AN_NAME_LIST,
    SVG_K_AN_NUM,
    SVG_K_AN_NUM_PAIR,
    SVG_K_AN_PAINT,
    SVG_K_AN_PATH,
    SVG_K_AN_STRING,
    SVG_K_AN_TRAFO,
    SVG_K_AN_UNUM,
    SVG_K_AN_UNUM_LIST,
    SVG_K_AN_UNUM_LIST1,
    SVG_K_AN_URL,
    SVG_K_AN_VIEWBOX,
};

// Begin and end procedures of elements.
enum svg_beg_proc : uint8_t
{
    SVG_BEG_NONE,
    SVG_BEG_clipPath,
    SVG_BEG_font,
    SVG_BEG_font_face,
    SVG_BEG_linearGradient,
    SVG_BEG_mask,
    SVG_BEG_pattern,
    SVG_BEG_radialGradient,
    SVG_BEG_svg,
    SVG_BEG_text,
    SVG_BEG_use,
};
enum svg_end_proc : uint8_t
{
    SVG_END_NONE,
    SVG_END_font_face,
    SVG_END_text,
};

struct svg_keyword
{
    const char *word;
    int code;
};

// One attribute an element lists: its name and attribute index.
struct svg_esa
{
    const char *name;
    uint16_t index;
};

struct svg_elem_row
{
    const char *name;
    svg_beg_proc begin;
    svg_end_proc end;
    const svg_esa *attrs;
    int nattrs;
    const uint16_t *defaulted; // positions in attrs
    int ndefaulted;
    int slots;
    int classbits;
    int group; // the pre-pass modes it takes part in: 1 boxes, SVG_GROUP_TEXT, 4 groups
};

// Group bit of the text content elements, the only ones whose character data is text.
#define SVG_GROUP_TEXT 2

struct svg_attr_row
{
    const char *name;
    const char *initial; // null: no default
    svg_kind kind;
    int order;
    int flags;
    int group;
    const svg_keyword *keys;
    int nkeys;
};

extern const char *const svg_keywords[SVG_KEYWORD_COUNT];
extern const svg_elem_row svg_elem_table[SVG_ELEM_COUNT];
extern const svg_attr_row svg_attr_table[SVG_ATTR_COUNT];

// The element type of `name` (a leading "svg:" is ignored), or -1. Does not raise.
int svg_elem_lookup(const char *name);
// The property index (0..42) of `name`, compared without regard to ASCII case, or -1.
int svg_prop_lookup(const char *name);
// The position of `name` in an element's attribute list ("xml:id" is found as "id"), compared
// byte by byte or, with `nocase`, without regard to ASCII case; -1 when not listed.
int svg_esa_lookup(const char *name, const svg_esa *list, int n, bool nocase);
// The same for the list of element type `type`, compared byte by byte; with `namerow`, the
// first row of the attribute table with that name (a property's index for a property), or
// -1. Does not raise.
int svg_elem_attr_pos(int type, const char *name, int *namerow = nullptr);

#endif
