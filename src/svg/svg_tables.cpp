// The keyword, element and attribute tables of the SVG reader.
#include "svg/svg_tables.h"

#include <string.h>

#include "core/pdc_hash.h"
#include "core/pdc_util.h"
#include "options/pdc_unicode.h"
#include "svg/svg_values.h"

// Every keyword of the reader, sorted by bytes; a keyword's code is its position from 1.
constexpr const char *svg_keywords[SVG_KEYWORD_COUNT] = {
    "100",
    "200",
    "300",
    "400",
    "500",
    "600",
    "700",
    "800",
    "900",
    "A",
    "B",
    "G",
    "R",
    "all",
    "auto",
    "baseline",
    "bevel",
    "bidi-override",
    "blink",
    "block",
    "bold",
    "bolder",
    "butt",
    "collapse",
    "compact",
    "condensed",
    "currentColor",
    "cursive",
    "default",
    "defer",
    "discrete",
    "embed",
    "end",
    "evenodd",
    "expanded",
    "extra-condensed",
    "extra-expanded",
    "fantasy",
    "freeze",
    "gamma",
    "hidden",
    "identity",
    "inherit",
    "inline",
    "inline-table",
    "italic",
    "large",
    "larger",
    "lighter",
    "line-through",
    "linear",
    "list-item",
    "lr",
    "lr-tb",
    "ltr",
    "marker",
    "matrix",
    "medium",
    "meet",
    "middle",
    "miter",
    "monospace",
    "narrower",
    "none",
    "nonzero",
    "normal",
    "objectBoundingBox",
    "oblique",
    "overline",
    "pad",
    "preserve",
    "rect",
    "reflect",
    "regular",
    "remove",
    "repeat",
    "rl",
    "rl-tb",
    "rotate",
    "round",
    "rtl",
    "run-in",
    "sRGB",
    "sans-serif",
    "scale",
    "scroll",
    "semi-condensed",
    "semi-expanded",
    "serif",
    "skewX",
    "skewY",
    "slice",
    "small",
    "small-caps",
    "smaller",
    "spacing",
    "spacingAndGlyphs",
    "square",
    "start",
    "strokeWidth",
    "sub",
    "super",
    "table",
    "table-caption",
    "table-cell",
    "table-column",
    "table-column-group",
    "table-footer-group",
    "table-header-group",
    "table-row",
    "table-row-group",
    "tb",
    "tb-rl",
    "translate",
    "ultra-condensed",
    "ultra-expanded",
    "underline",
    "url",
    "userSpaceOnUse",
    "visible",
    "wider",
    "x-large",
    "x-small",
    "xMaxYMax",
    "xMaxYMid",
    "xMaxYMin",
    "xMidYMax",
    "xMidYMid",
    "xMidYMin",
    "xMinYMax",
    "xMinYMid",
    "xMinYMin",
    "xx-large",
    "xx-small",
};

namespace
{

// The number in a list's name is the row it serves in svg_attr_table, and rows without keywords
// have no list, hence the gaps after 42. The second value is the keyword's position in
// svg_keywords counted from 1: baseline has code 16 and stands at svg_keywords[15]. A new keyword
// shifts the codes of all words sorted after it, in these lists as well. tables_in_shape compares
// word and code but asks for no order within a list.
constexpr svg_keyword keys_0[] = {{"baseline", 16}, {"sub", 101}, {"super", 102}, {"inherit", 43}};
// The word inherit, code 43, is in every list up to keys_42, which serve the property rows, and in
// none from keys_48 on, which serve plain attributes.
constexpr svg_keyword keys_1[] = {{"auto", 15}, {"rect", 72}, {"inherit", 43}};
// In CSS the word url opens a reference of the form url(...), so here it stands for the start of a
// value and not for a whole one.
constexpr svg_keyword keys_2[] = {{"none", 64}, {"inherit", 43}, {"url", 118}};
constexpr svg_keyword keys_3[] = {{"nonzero", 65}, {"evenodd", 34}, {"inherit", 43}};
// Only inherit is a word here; colour names such as the default black are not in svg_keywords and
// so cannot be given a code in a list.
constexpr svg_keyword keys_4[] = {{"inherit", 43}};
constexpr svg_keyword keys_5[] = {{"auto", 15}, {"sRGB", 83}, {"inherit", 43}};
constexpr svg_keyword keys_6[] = {{"ltr", 55}, {"rtl", 81}, {"inherit", 43}};
// The order follows the property's definition and not the alphabet; the codes alone tie the words
// to svg_keywords.
constexpr svg_keyword keys_7[] = {{"inline", 44},
                                  {"block", 20},
                                  {"list-item", 52},
                                  {"run-in", 82},
                                  {"compact", 25},
                                  {"marker", 56},
                                  {"table", 103},
                                  {"inline-table", 45},
                                  {"table-row-group", 111},
                                  {"table-header-group", 109},
                                  {"table-footer-group", 108},
                                  {"table-row", 110},
                                  {"table-column-group", 107},
                                  {"table-column", 106},
                                  {"table-cell", 105},
                                  {"table-caption", 104},
                                  {"none", 64},
                                  {"inherit", 43}};
// The paint words: none and currentColor are whole values, url begins a reference to a paint
// server. The stroke list keys_29 must offer the same four.
constexpr svg_keyword keys_8[] = {
    {"currentColor", 27}, {"inherit", 43}, {"none", 64}, {"url", 118}};
// A single entry is still a proper list: the row takes numbers, and inherit is the one word
// allowed beside them.
constexpr svg_keyword keys_9[] = {{"inherit", 43}};
constexpr svg_keyword keys_10[] = {{"nonzero", 65}, {"evenodd", 34}, {"inherit", 43}};
// Only the generic families have codes. Any other family name is free text in CSS, so a word
// missing from this list is no mistake in itself.
constexpr svg_keyword keys_11[] = {{"cursive", 28},   {"fantasy", 38},    {"inherit", 43},
                                   {"monospace", 62}, {"sans-serif", 84}, {"serif", 89}};
// The codes come from the byte order of svg_keywords and say nothing about size: xx-small is 134,
// medium 58, large 47 and xx-large 133. Sizes must be told apart by the named code, not by
// comparing codes.
constexpr svg_keyword keys_12[] = {
    {"inherit", 43}, {"xx-small", 134}, {"x-small", 123}, {"small", 93},    {"smaller", 95},
    {"medium", 58},  {"large", 47},     {"larger", 48},   {"x-large", 122}, {"xx-large", 133}};
constexpr svg_keyword keys_13[] = {{"none", 64}, {"inherit", 43}};
// The words wider and narrower are relative to the parent's value, so they are here but not in
// keys_60, the list for the font-face element, which has no parent value to start from.
constexpr svg_keyword keys_14[] = {
    {"normal", 66},           {"wider", 121},          {"narrower", 63},
    {"ultra-condensed", 115}, {"extra-condensed", 36}, {"condensed", 26},
    {"semi-condensed", 87},   {"semi-expanded", 88},   {"expanded", 35},
    {"extra-expanded", 37},   {"ultra-expanded", 116}, {"inherit", 43}};
constexpr svg_keyword keys_15[] = {
    {"normal", 66}, {"italic", 46}, {"oblique", 68}, {"inherit", 43}};
// The list for the font-face element, keys_61, has the same three styles with all in place of
// inherit.
constexpr svg_keyword keys_16[] = {{"normal", 66}, {"small-caps", 94}, {"inherit", 43}};
// The digits sort before the letters in svg_keywords, so 100 to 900 have the codes 1 to 9 and the
// weight is the code times 100: 700 has code 7. This holds only while no keyword sorts before
// "900" other than these. Besides the CSS words the list takes regular, which keys_63 does not.
constexpr svg_keyword keys_17[] = {{"normal", 66}, {"bold", 21},    {"bolder", 22}, {"lighter", 49},
                                   {"100", 1},     {"200", 2},      {"300", 3},     {"400", 4},
                                   {"500", 5},     {"600", 6},      {"700", 7},     {"800", 8},
                                   {"900", 9},     {"inherit", 43}, {"regular", 74}};
// A length is the other form of this value; the row's kind, SVG_K_AN_KEY_UNUM, is shared with the
// spacing properties below.
constexpr svg_keyword keys_18[] = {{"auto", 15}, {"inherit", 43}};
constexpr svg_keyword keys_19[] = {{"normal", 66}, {"inherit", 43}};
// The marker shorthand and its three positions, rows 20 to 23, have lists with the same content,
// as has mask in row 24. Each row points at its own array, so a word added to one is not added to
// the others.
constexpr svg_keyword keys_20[] = {{"none", 64}, {"inherit", 43}, {"url", 118}};
constexpr svg_keyword keys_21[] = {{"none", 64}, {"inherit", 43}, {"url", 118}};
constexpr svg_keyword keys_22[] = {{"none", 64}, {"inherit", 43}, {"url", 118}};
constexpr svg_keyword keys_23[] = {{"none", 64}, {"inherit", 43}, {"url", 118}};
constexpr svg_keyword keys_24[] = {{"none", 64}, {"inherit", 43}, {"url", 118}};
constexpr svg_keyword keys_25[] = {{"inherit", 43}};
constexpr svg_keyword keys_26[] = {
    {"visible", 120}, {"hidden", 41}, {"scroll", 86}, {"auto", 15}, {"inherit", 43}};
// Row 27 has the same value kind as fill, SVG_K_AN_PAINT, but its words leave out none and url: in
// SVG a gradient stop takes a plain colour.
constexpr svg_keyword keys_27[] = {{"currentColor", 27}, {"inherit", 43}};
constexpr svg_keyword keys_28[] = {{"inherit", 43}};
// The same words as keys_8 for fill; the two rows also share the value kind, so a change to one
// list usually belongs in the other.
constexpr svg_keyword keys_29[] = {
    {"currentColor", 27}, {"inherit", 43}, {"none", 64}, {"url", 118}};
// The word none is the default of this row and means a solid line; a list of lengths is the other
// form.
constexpr svg_keyword keys_30[] = {{"none", 64}, {"inherit", 43}};
constexpr svg_keyword keys_31[] = {{"none", 64}, {"inherit", 43}};
// These are codes of svg_keywords, not the cap numbers 0, 1 and 2 that PDF uses, so a user of the
// value has to map 23, 80 and 98 to them.
constexpr svg_keyword keys_32[] = {{"butt", 23}, {"round", 80}, {"square", 98}, {"inherit", 43}};
// The word round has the one code 80 for caps and joins alike; which of the two is meant follows
// from the attribute row, not from the code.
constexpr svg_keyword keys_33[] = {{"miter", 61}, {"round", 80}, {"bevel", 17}, {"inherit", 43}};
constexpr svg_keyword keys_34[] = {{"inherit", 43}};
constexpr svg_keyword keys_35[] = {{"inherit", 43}};
constexpr svg_keyword keys_36[] = {{"inherit", 43}};
constexpr svg_keyword keys_37[] = {{"start", 99}, {"middle", 60}, {"end", 33}, {"inherit", 43}};
// CSS allows several of these words in one value, such as "underline overline", and the row's kind
// is SVG_K_AN_KEY_LIST for that reason.
constexpr svg_keyword keys_38[] = {{"none", 64},         {"underline", 117}, {"overline", 69},
                                   {"line-through", 50}, {"blink", 19},      {"inherit", 43}};
constexpr svg_keyword keys_39[] = {
    {"normal", 66}, {"embed", 32}, {"bidi-override", 18}, {"inherit", 43}};
constexpr svg_keyword keys_40[] = {
    {"visible", 120}, {"hidden", 41}, {"collapse", 24}, {"inherit", 43}};
constexpr svg_keyword keys_41[] = {{"normal", 66}, {"inherit", 43}};
// SVG has two spellings for each direction, a long and a short one, and they keep separate codes:
// lr-tb is 54 and lr is 53. Code that asks for one direction has to test both.
constexpr svg_keyword keys_42[] = {{"lr-tb", 54}, {"rl-tb", 78}, {"tb-rl", 113}, {"lr", 53},
                                   {"rl", 77},    {"tb", 112},   {"inherit", 43}};
// From here on the lists serve attributes that are not properties. The same pair of words comes
// back in keys_70, 84, 85, 89 and 91, since SVG uses it for the units of clip paths, gradients,
// masks and patterns.
constexpr svg_keyword keys_48[] = {{"objectBoundingBox", 67}, {"userSpaceOnUse", 119}};
// The attribute fill of row 57 has nothing to do with the paint property fill of row 8: these
// words say what happens at the end of an animation.
constexpr svg_keyword keys_57[] = {{"freeze", 39}, {"remove", 75}};
// Row 58 is the font-family of the font-face element. The words are those of keys_11 without
// inherit, as a font description inherits nothing.
constexpr svg_keyword keys_58[] = {
    {"cursive", 28}, {"fantasy", 38}, {"monospace", 62}, {"sans-serif", 84}, {"serif", 89}};
// The word all is the default of row 59 and means that the face serves any size.
constexpr svg_keyword keys_59[] = {{"all", 14}};
// The nine absolute widths of keys_14 plus all; the words relative to a parent are left out.
constexpr svg_keyword keys_60[] = {{"all", 14},
                                   {"condensed", 26},
                                   {"expanded", 35},
                                   {"extra-condensed", 36},
                                   {"extra-expanded", 37},
                                   {"normal", 66},
                                   {"semi-condensed", 87},
                                   {"semi-expanded", 88},
                                   {"ultra-condensed", 115},
                                   {"ultra-expanded", 116}};
constexpr svg_keyword keys_61[] = {{"all", 14}, {"italic", 46}, {"normal", 66}, {"oblique", 68}};
constexpr svg_keyword keys_62[] = {{"normal", 66}, {"small-caps", 94}};
// Codes 1 to 9 are again the weight divided by 100. The words bolder, lighter, regular and inherit
// of keys_17 are missing, so a word accepted by the property may fail here.
constexpr svg_keyword keys_63[] = {{"all", 14}, {"bold", 21}, {"normal", 66}, {"100", 1},
                                   {"200", 2},  {"300", 3},   {"400", 4},     {"500", 5},
                                   {"600", 6},  {"700", 7},   {"800", 8},     {"900", 9}};
// The names of the transform functions, repeated in keys_90 for patterns and keys_109 for
// transform. The codes are those of the keywords and must not be stored as the kind of an
// svg_trafo: the kinds tell SVG_TRAFO_TRANSLATE1 from SVG_TRAFO_TRANSLATE, while there is only one
// word, translate.
constexpr svg_keyword keys_69[] = {{"matrix", 57}, {"rotate", 79}, {"scale", 85},
                                   {"skewX", 90},  {"skewY", 91},  {"translate", 114}};
constexpr svg_keyword keys_70[] = {{"objectBoundingBox", 67}, {"userSpaceOnUse", 119}};
constexpr svg_keyword keys_80[] = {{"spacing", 96}, {"spacingAndGlyphs", 97}};
// The word strokeWidth, the default of row 82, scales a marker with the line it sits on; it takes
// the place of objectBoundingBox in the usual pair.
constexpr svg_keyword keys_82[] = {{"strokeWidth", 100}, {"userSpaceOnUse", 119}};
constexpr svg_keyword keys_84[] = {{"objectBoundingBox", 67}, {"userSpaceOnUse", 119}};
constexpr svg_keyword keys_85[] = {{"objectBoundingBox", 67}, {"userSpaceOnUse", 119}};
// The word auto turns a marker with the direction of its path; an angle is the other form of the
// value.
constexpr svg_keyword keys_88[] = {{"auto", 15}};
constexpr svg_keyword keys_89[] = {{"objectBoundingBox", 67}, {"userSpaceOnUse", 119}};
constexpr svg_keyword keys_90[] = {{"matrix", 57}, {"rotate", 79}, {"scale", 85},
                                   {"skewX", 90},  {"skewY", 91},  {"translate", 114}};
constexpr svg_keyword keys_91[] = {{"objectBoundingBox", 67}, {"userSpaceOnUse", 119}};
// The nine alignments sort together and have the codes 124 to 132, three for each x position, in
// the order Max, Mid, Min. With these counted 0, 1, 2 the code is 124 + 3 * x + y: xMidYMin gives
// 124 + 3 + 2 = 129. Adding a keyword in between would break any code built on that.
constexpr svg_keyword keys_93[] = {
    {"defer", 30},     {"meet", 59},      {"none", 64},      {"slice", 92},     {"xMaxYMax", 124},
    {"xMaxYMid", 125}, {"xMaxYMin", 126}, {"xMidYMax", 127}, {"xMidYMid", 128}, {"xMidYMin", 129},
    {"xMinYMax", 130}, {"xMinYMid", 131}, {"xMinYMin", 132}};
// In SVG pad is what applies when the attribute is missing, but row 104 has no default text, so
// the absence stays visible to the code that follows references between gradients.
constexpr svg_keyword keys_104[] = {{"pad", 70}, {"reflect", 73}, {"repeat", 76}};
constexpr svg_keyword keys_109[] = {{"matrix", 57}, {"rotate", 79}, {"scale", 85},
                                    {"skewX", 90},  {"skewY", 91},  {"translate", 114}};
constexpr svg_keyword keys_110[] = {
    {"discrete", 31}, {"gamma", 40}, {"identity", 42}, {"linear", 51}, {"table", 103}};
// A reference is normally a bare address, for which no word is needed; url covers the form with
// brackets.
constexpr svg_keyword keys_130[] = {{"url", 118}};
constexpr svg_keyword keys_134[] = {{"default", 29}, {"preserve", 71}};
constexpr svg_keyword keys_143[] = {{"A", 10}, {"B", 11}, {"G", 12}, {"R", 13}};

// The number in a list's name is the element's row in svg_elem_table. An entry pairs the
// attribute's name with its row in svg_attr_table, and the names must ascend by bytes without
// repeats. Properties such as fill are not listed: no index here is below 43, and those names are
// found by svg_prop_lookup.
constexpr svg_esa esa_0[] = {{"class", 47},           {"id", 78},         {"style", 106},
                             {"systemLanguage", 107}, {"transform", 109}, {"xlink:href", 130},
                             {"xlink:title", 131},    {"xml:base", 132},  {"xml:space", 134}};
// A name with several rows gets the one that suits the element. Here cx is row 49 with the default
// "0" and r is row 94 with SVG_AF_R; radialGradient takes rows 50 and 95, which have neither.
constexpr svg_esa esa_1[] = {{"class", 47},
                             {"cx", 49},
                             {"cy", 51},
                             {"id", 78},
                             {"r", 94},
                             {"style", 106},
                             {"systemLanguage", 107},
                             {"transform", 109},
                             {"xml:base", 132},
                             {"xml:space", 134}};
// These are positions in esa_1, not rows of svg_attr_table: 1, 2 and 4 are cx, cy and r. The req
// lists hold the attributes whose row has a default text or the flag SVG_AF_R. An entry added to
// the element's list shifts the positions after it, so both lists have to be changed together.
constexpr uint16_t req_1[] = {1, 2, 4};
constexpr svg_esa esa_2[] = {{"class", 47},     {"clipPathUnits", 48},   {"id", 78},
                             {"style", 106},    {"systemLanguage", 107}, {"transform", 109},
                             {"xml:base", 132}, {"xml:space", 134}};
// Position 1 of esa_2 is clipPathUnits, whose default is userSpaceOnUse.
constexpr uint16_t req_2[] = {1};
constexpr svg_esa esa_3[] = {{"id", 78},           {"name", 86},      {"xlink:href", 130},
                             {"xlink:title", 131}, {"xml:base", 132}, {"xml:space", 134}};
constexpr svg_esa esa_4[] = {{"class", 47},           {"id", 78},         {"style", 106},
                             {"systemLanguage", 107}, {"transform", 109}, {"xml:base", 132},
                             {"xml:space", 134}};
constexpr svg_esa esa_5[] = {
    {"class", 47}, {"id", 78}, {"style", 106}, {"xml:base", 132}, {"xml:space", 134}};
// Here rx and ry are rows 99 and 101, flagged SVG_AF_R. The rect element uses rows 100 and 102
// instead, without the flag, since its rounded corners are optional.
constexpr svg_esa esa_6[] = {
    {"class", 47},      {"cx", 49},        {"cy", 51},        {"id", 78},
    {"rx", 99},         {"ry", 101},       {"style", 106},    {"systemLanguage", 107},
    {"transform", 109}, {"xml:base", 132}, {"xml:space", 134}};
// The positions of cx, cy, rx and ry: the first two have a default of "0", the last two have
// SVG_AF_R and no default.
constexpr uint16_t req_6[] = {1, 2, 4, 5};
// The attribute horiz-adv-x is row 74 here and row 75 for glyph and missing-glyph, so a value can
// be told to belong to the font or to one glyph by its index alone.
constexpr svg_esa esa_7[] = {{"class", 47},          {"horiz-adv-x", 74}, {"horiz-origin-x", 76},
                             {"horiz-origin-y", 77}, {"id", 78},          {"style", 106},
                             {"xml:base", 132},      {"xml:space", 134}};
// The two origins, which default to "0". Position 1, horiz-adv-x, is left out because its row has
// neither a default nor SVG_AF_R.
constexpr uint16_t req_7[] = {2, 3};
// The font names here are rows 58 to 63, not the properties of the same names in rows 11, 12 and
// 14 to 17. Those rows have other defaults, such as all instead of normal, and other keyword
// lists. The names are found through their first row in svg_elem_attr_pos, and the right row is
// then read from this list.
constexpr svg_esa esa_8[] = {{"ascent", 44},
                             {"cap-height", 46},
                             {"descent", 54},
                             {"font-family", 58},
                             {"font-size", 59},
                             {"font-stretch", 60},
                             {"font-style", 61},
                             {"font-variant", 62},
                             {"font-weight", 63},
                             {"id", 78},
                             {"slope", 103},
                             {"underline-position", 113},
                             {"underline-thickness", 114},
                             {"units-per-em", 116},
                             {"x-height", 125},
                             {"xml:base", 132},
                             {"xml:space", 134}};
// Positions 4 to 8 are font-size to font-weight, 10 is slope and 13 is units-per-em with its
// default of "1000". The name of the family, position 3, has no default and is not in the list.
constexpr uint16_t req_8[] = {4, 5, 6, 7, 8, 10, 13};
constexpr svg_esa esa_9[] = {{"id", 78}, {"xml:base", 132}, {"xml:space", 134}};
constexpr svg_esa esa_10[] = {
    {"id", 78}, {"xlink:href", 130}, {"xlink:title", 131}, {"xml:base", 132}, {"xml:space", 134}};
constexpr svg_esa esa_11[] = {{"class", 47},           {"id", 78},         {"style", 106},
                              {"systemLanguage", 107}, {"transform", 109}, {"xml:base", 132},
                              {"xml:space", 134}};
// The advance uses row 75, as in missing-glyph. It has no default, so a glyph without one can fall
// back on the advance of its font.
constexpr svg_esa esa_12[] = {{"class", 47},       {"d", 53},         {"glyph-name", 68},
                              {"horiz-adv-x", 75}, {"id", 78},        {"style", 106},
                              {"unicode", 115},    {"xml:base", 132}, {"xml:space", 134}};
// The kerning lists of hkern and vkern, esa_13 and esa_38, have the same content but are separate
// arrays; an attribute for both has to be added twice.
constexpr svg_esa esa_13[] = {{"g1", 66},  {"g2", 67},  {"id", 78},        {"k", 79},
                              {"u1", 111}, {"u2", 112}, {"xml:base", 132}, {"xml:space", 134}};
// Position 3 is k, flagged SVG_AF_R.
constexpr uint16_t req_13[] = {3};
constexpr svg_esa esa_14[] = {{"class", 47},        {"height", 71},
                              {"id", 78},           {"preserveAspectRatio", 93},
                              {"style", 106},       {"systemLanguage", 107},
                              {"transform", 109},   {"width", 118},
                              {"x", 121},           {"xlink:href", 130},
                              {"xlink:title", 131}, {"xml:base", 132},
                              {"xml:space", 134},   {"y", 135}};
// Positions 1 and 7 are height and width. The position of the image, x and y, uses rows without a
// default, so absence is not the same as a written "0".
constexpr uint16_t req_14[] = {1, 7};
// The end points are rows 126, 128, 139 and 141, which default to "0". The linearGradient element
// uses the rows next to them, without defaults.
constexpr svg_esa esa_15[] = {
    {"class", 47},      {"id", 78},  {"style", 106}, {"systemLanguage", 107},
    {"transform", 109}, {"x1", 126}, {"x2", 128},    {"xml:base", 132},
    {"xml:space", 134}, {"y1", 139}, {"y2", 141}};
constexpr uint16_t req_15[] = {5, 6, 9, 10};
// None of these rows has a default, so there is no req list. SVG lets a gradient take missing
// attributes from the one named by xlink:href, and a default filled in early would hide that an
// attribute was missing.
constexpr svg_esa esa_16[] = {{"class", 47},         {"gradientTransform", 69},
                              {"gradientUnits", 70}, {"id", 78},
                              {"spreadMethod", 104}, {"style", 106},
                              {"x1", 127},           {"x2", 129},
                              {"xlink:href", 130},   {"xlink:title", 131},
                              {"xml:base", 132},     {"xml:space", 134},
                              {"y1", 140},           {"y2", 142}};
constexpr svg_esa esa_17[] = {{"class", 47},
                              {"id", 78},
                              {"markerHeight", 81},
                              {"markerUnits", 82},
                              {"markerWidth", 83},
                              {"orient", 88},
                              {"preserveAspectRatio", 93},
                              {"refX", 96},
                              {"refY", 97},
                              {"style", 106},
                              {"viewBox", 117},
                              {"xml:base", 132},
                              {"xml:space", 134}};
// The positions of markerHeight, markerUnits, markerWidth, orient, refX and refY; position 6,
// preserveAspectRatio, has no default and is skipped.
constexpr uint16_t req_17[] = {2, 3, 4, 5, 7, 8};
// The area of a mask has its own rows: 73 and 120 with "120%" for the size, 123 and 137 with
// "-10%" for the corner. Together they let the mask reach a tenth beyond the box on each side.
constexpr svg_esa esa_18[] = {{"class", 47},
                              {"height", 73},
                              {"id", 78},
                              {"maskContentUnits", 84},
                              {"maskUnits", 85},
                              {"style", 106},
                              {"systemLanguage", 107},
                              {"width", 120},
                              {"x", 123},
                              {"xml:base", 132},
                              {"xml:space", 134},
                              {"y", 137}};
// The positions of height, maskContentUnits, maskUnits, width, x and y, each with a default in its
// row.
constexpr uint16_t req_18[] = {1, 3, 4, 7, 8, 11};
constexpr svg_esa esa_19[] = {{"id", 78}, {"xml:base", 132}, {"xml:space", 134}};
constexpr svg_esa esa_20[] = {{"class", 47},  {"d", 53},         {"horiz-adv-x", 75}, {"id", 78},
                              {"style", 106}, {"xml:base", 132}, {"xml:space", 134}};
constexpr svg_esa esa_21[] = {
    {"class", 47},           {"d", 53},          {"id", 78},        {"style", 106},
    {"systemLanguage", 107}, {"transform", 109}, {"xml:base", 132}, {"xml:space", 134}};
// The two units and the transform have rows without a default, for the same reason as in
// gradients: a pattern may take them from the one it refers to.
constexpr svg_esa esa_22[] = {{"class", 47},
                              {"height", 71},
                              {"id", 78},
                              {"patternContentUnits", 89},
                              {"patternTransform", 90},
                              {"patternUnits", 91},
                              {"preserveAspectRatio", 93},
                              {"style", 106},
                              {"systemLanguage", 107},
                              {"viewBox", 117},
                              {"width", 118},
                              {"x", 121},
                              {"xlink:href", 130},
                              {"xlink:title", 131},
                              {"xml:base", 132},
                              {"xml:space", 134},
                              {"y", 135}};
// Positions 1 and 10 are height and width, which have SVG_AF_R instead of a default.
constexpr uint16_t req_22[] = {1, 10};
constexpr svg_esa esa_23[] = {
    {"class", 47},           {"id", 78},         {"points", 92},    {"style", 106},
    {"systemLanguage", 107}, {"transform", 109}, {"xml:base", 132}, {"xml:space", 134}};
// Position 2 is points, the one attribute of this list flagged SVG_AF_R; polyline repeats the list
// and the position.
constexpr uint16_t req_23[] = {2};
constexpr svg_esa esa_24[] = {
    {"class", 47},           {"id", 78},         {"points", 92},    {"style", 106},
    {"systemLanguage", 107}, {"transform", 109}, {"xml:base", 132}, {"xml:space", 134}};
constexpr uint16_t req_24[] = {2};
// In SVG a missing fx or fy takes the value of cx or cy, so rows 64 and 65 have no default; cx, cy
// and r are rows 50, 52 and 95, where absence is also kept.
constexpr svg_esa esa_25[] = {{"class", 47},
                              {"cx", 50},
                              {"cy", 52},
                              {"fx", 64},
                              {"fy", 65},
                              {"gradientTransform", 69},
                              {"gradientUnits", 70},
                              {"id", 78},
                              {"r", 95},
                              {"spreadMethod", 104},
                              {"style", 106},
                              {"xlink:href", 130},
                              {"xlink:title", 131},
                              {"xml:base", 132},
                              {"xml:space", 134}};
// Rows 100 and 102 for rx and ry carry neither a default nor SVG_AF_R: SVG copies a missing radius
// from the other one, which works only if the absence can be seen.
constexpr svg_esa esa_26[] = {
    {"class", 47},     {"height", 71},          {"id", 78},         {"rx", 100},    {"ry", 102},
    {"style", 106},    {"systemLanguage", 107}, {"transform", 109}, {"width", 118}, {"x", 121},
    {"xml:base", 132}, {"xml:space", 134},      {"y", 135}};
constexpr uint16_t req_26[] = {1, 8};
constexpr svg_esa esa_27[] = {{"class", 47},  {"id", 78},        {"offset", 87},
                              {"style", 106}, {"xml:base", 132}, {"xml:space", 134}};
// The size uses rows 72 and 119 with the default "100%", unlike the other elements with a height
// and width, which use 71 and 118 or the rows for masks.
constexpr svg_esa esa_28[] = {
    {"class", 47},  {"height", 72},          {"id", 78},         {"preserveAspectRatio", 93},
    {"style", 106}, {"systemLanguage", 107}, {"viewBox", 117},   {"width", 119},
    {"x", 121},     {"xml:base", 132},       {"xml:space", 134}, {"y", 135}};
constexpr uint16_t req_28[] = {1, 7};
constexpr svg_esa esa_29[] = {{"class", 47},           {"id", 78},         {"style", 106},
                              {"systemLanguage", 107}, {"transform", 109}, {"xml:base", 132},
                              {"xml:space", 134}};
constexpr svg_esa esa_30[] = {{"class", 47},     {"id", 78},       {"preserveAspectRatio", 93},
                              {"style", 106},    {"viewBox", 117}, {"xml:base", 132},
                              {"xml:space", 134}};
// Here x and y are rows 122 and 136, lists that default to "0". The tspan and tref elements take
// rows 124 and 138 without a default, since text inside them goes on from the current position
// when none is given.
constexpr svg_esa esa_31[] = {
    {"class", 47},        {"dx", 55},         {"dy", 56},     {"id", 78},
    {"lengthAdjust", 80}, {"rotate", 98},     {"style", 106}, {"systemLanguage", 107},
    {"textLength", 108},  {"transform", 109}, {"x", 122},     {"xml:base", 132},
    {"xml:space", 134},   {"y", 136}};
// The positions of lengthAdjust, x and y.
constexpr uint16_t req_31[] = {4, 10, 13};
constexpr svg_esa esa_32[] = {{"class", 47},        {"id", 78},          {"lengthAdjust", 80},
                              {"startOffset", 105}, {"style", 106},      {"systemLanguage", 107},
                              {"textLength", 108},  {"xlink:href", 130}, {"xlink:title", 131},
                              {"xml:base", 132},    {"xml:space", 134}};
constexpr uint16_t req_32[] = {2, 3};
constexpr svg_esa esa_33[] = {
    {"class", 47}, {"id", 78}, {"style", 106}, {"xml:base", 132}, {"xml:space", 134}};
constexpr svg_esa esa_34[] = {
    {"class", 47},        {"dx", 55},         {"dy", 56},          {"id", 78},
    {"lengthAdjust", 80}, {"rotate", 98},     {"style", 106},      {"systemLanguage", 107},
    {"textLength", 108},  {"x", 124},         {"xlink:href", 130}, {"xlink:title", 131},
    {"xml:base", 132},    {"xml:space", 134}, {"y", 138}};
// Only lengthAdjust: x and y of this element have no default, unlike those of text.
constexpr uint16_t req_34[] = {4};
constexpr svg_esa esa_35[] = {{"class", 47},
                              {"dx", 55},
                              {"dy", 56},
                              {"id", 78},
                              {"lengthAdjust", 80},
                              {"rotate", 98},
                              {"style", 106},
                              {"systemLanguage", 107},
                              {"textLength", 108},
                              {"x", 124},
                              {"xml:base", 132},
                              {"xml:space", 134},
                              {"y", 138}};
constexpr uint16_t req_35[] = {4};
// Here x and y are rows 121 and 135. Their rows have no default, so the value may be absent;
// slot_number then reads it as 0, and with both at 0 begin_use leaves the transform alone.
constexpr svg_esa esa_36[] = {{"class", 47},
                              {"height", 71},
                              {"id", 78},
                              {"style", 106},
                              {"systemLanguage", 107},
                              {"transform", 109},
                              {"width", 118},
                              {"x", 121},
                              {"xlink:href", 130},
                              {"xlink:title", 131},
                              {"xml:base", 132},
                              {"xml:space", 134},
                              {"y", 135}};
constexpr uint16_t req_36[] = {1, 6};
constexpr svg_esa esa_37[] = {{"id", 78},
                              {"preserveAspectRatio", 93},
                              {"viewBox", 117},
                              {"xml:base", 132},
                              {"xml:space", 134}};
// The order of the entries matters here as in the other lists: position 3 has to stay k for
// req_38.
constexpr svg_esa esa_38[] = {{"g1", 66},  {"g2", 67},  {"id", 78},        {"k", 79},
                              {"u1", 111}, {"u2", 112}, {"xml:base", 132}, {"xml:space", 134}};
constexpr uint16_t req_38[] = {3};

} // namespace

// Expands to two initializers, the array and its length, so a row cannot state a wrong count. It
// works on real arrays only; a null pointer has no length of this kind, and rows without a list
// write nullptr, 0 by hand. It is undefined again after the last table check.
#define SVG_LIST(a) a, (int)(sizeof a / sizeof a[0])
// The row number is the element's type: node->type indexes this table directly in
// svg_begin_element and svg_end_element, which choose their work by the begin and end tags of the
// row. A new element therefore needs its row in byte order, the matching SVG_T_ number, and an
// entry in elem_type_names. The tag SVG_BEG_svg falls into the default case of svg_begin_element,
// so nothing is done for it there.
constexpr svg_elem_row svg_elem_table[SVG_ELEM_COUNT] = {
    {"a", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_0), nullptr, 0, 4, 0x00, 3},
    {"circle", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_1), SVG_LIST(req_1), 5, 0x08, 1},
    {"clipPath", SVG_BEG_clipPath, SVG_END_NONE, SVG_LIST(esa_2), SVG_LIST(req_2), 3, 0x05, 0},
    {"color-profile", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_3), nullptr, 0, 2, 0x04, 0},
    {"defs", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_4), nullptr, 0, 2, 0x01, 0},
    {"desc", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_5), nullptr, 0, 0, 0x05, 0},
    {"ellipse", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_6), SVG_LIST(req_6), 6, 0x08, 1},
    {"font", SVG_BEG_font, SVG_END_NONE, SVG_LIST(esa_7), SVG_LIST(req_7), 3, 0x00, 0},
    {"font-face", SVG_BEG_font_face, SVG_END_font_face, SVG_LIST(esa_8), SVG_LIST(req_8), 14, 0x04,
     0},
    {"font-face-src", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_9), nullptr, 0, 0, 0x04, 0},
    {"font-face-uri", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_10), nullptr, 0, 2, 0x04, 0},
    {"g", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_11), nullptr, 0, 2, 0x00, 5},
    {"glyph", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_12), nullptr, 0, 4, 0x04, 0},
    {"hkern", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_13), SVG_LIST(req_13), 5, 0x04, 0},
    {"image", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_14), SVG_LIST(req_14), 9, 0x00, 1},
    {"line", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_15), SVG_LIST(req_15), 6, 0x08, 1},
    {"linearGradient", SVG_BEG_linearGradient, SVG_END_NONE, SVG_LIST(esa_16), nullptr, 0, 9, 0x14,
     0},
    {"marker", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_17), SVG_LIST(req_17), 8, 0x14, 0},
    {"mask", SVG_BEG_mask, SVG_END_NONE, SVG_LIST(esa_18), SVG_LIST(req_18), 7, 0x14, 0},
    {"metadata", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_19), nullptr, 0, 0, 0x05, 0},
    {"missing-glyph", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_20), nullptr, 0, 2, 0x04, 0},
    {"path", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_21), nullptr, 0, 3, 0x08, 1},
    {"pattern", SVG_BEG_pattern, SVG_END_NONE, SVG_LIST(esa_22), SVG_LIST(req_22), 12, 0x14, 0},
    {"polygon", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_23), SVG_LIST(req_23), 3, 0x08, 1},
    {"polyline", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_24), SVG_LIST(req_24), 3, 0x08, 1},
    {"radialGradient", SVG_BEG_radialGradient, SVG_END_NONE, SVG_LIST(esa_25), nullptr, 0, 10, 0x14,
     0},
    {"rect", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_26), SVG_LIST(req_26), 8, 0x08, 1},
    {"stop", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_27), nullptr, 0, 1, 0x04, 0},
    {"svg", SVG_BEG_svg, SVG_END_NONE, SVG_LIST(esa_28), SVG_LIST(req_28), 7, 0x00, 0},
    {"switch", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_29), nullptr, 0, 2, 0x00, 0},
    {"symbol", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_30), nullptr, 0, 2, 0x01, 0},
    {"text", SVG_BEG_text, SVG_END_text, SVG_LIST(esa_31), SVG_LIST(req_31), 9, 0x0a, 3},
    {"textPath", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_32), SVG_LIST(req_32), 6, 0x00, 3},
    {"title", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_33), nullptr, 0, 0, 0x05, 0},
    {"tref", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_34), SVG_LIST(req_34), 10, 0x00, 3},
    {"tspan", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_35), SVG_LIST(req_35), 8, 0x00, 3},
    {"use", SVG_BEG_use, SVG_END_NONE, SVG_LIST(esa_36), SVG_LIST(req_36), 8, 0x00, 1},
    {"view", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_37), nullptr, 0, 2, 0x00, 0},
    {"vkern", SVG_BEG_NONE, SVG_END_NONE, SVG_LIST(esa_38), SVG_LIST(req_38), 5, 0x04, 0},
};

// The row number is what the element lists, the SVG_A_ names and the values of a node carry, so
// inserting a row renumbers all that follow. Rows 0 to 42 are the properties, ascending without
// regard to case; from amplitude on come the attributes in byte order. A name may have several
// rows there when elements differ in its default or flags: height is 71 without one, 72 with
// "100%" and 73 with "120%".
constexpr svg_attr_row svg_attr_table[SVG_ATTR_COUNT] = {
    {"baseline-shift", "baseline", SVG_K_AN_KEY_UNUM, 2, SVG_AF_P, 3, SVG_LIST(keys_0)},
    {"clip", "auto", SVG_K_AN_CLIP, 2, SVG_AF_P, 0, SVG_LIST(keys_1)},
    {"clip-path", "none", SVG_K_AN_CLIP_PATH, 6, SVG_AF_P | SVG_AF_W, 0, SVG_LIST(keys_2)},
    {"clip-rule", "nonzero", SVG_K_AN_KEY, 2, SVG_AF_P | SVG_AF_W, 0, SVG_LIST(keys_3)},
    {"color", "black", SVG_K_AN_COLOR, 2, SVG_AF_P, 2, SVG_LIST(keys_4)},
    {"color-profile", "auto", SVG_K_AN_COLOR_PROFILE, 2, SVG_AF_P, 0, SVG_LIST(keys_5)},
    {"direction", "ltr", SVG_K_AN_KEY, 2, SVG_AF_P | SVG_AF_W, 3, SVG_LIST(keys_6)},
    {"display", "inline", SVG_K_AN_KEY, 2, SVG_AF_P | SVG_AF_W, 0, SVG_LIST(keys_7)},
    {"fill", "black", SVG_K_AN_PAINT, 4, SVG_AF_P | SVG_AF_W, 2, SVG_LIST(keys_8)},
    {"fill-opacity", "1", SVG_K_AN_KEY_NUM, 2, SVG_AF_P, 2, SVG_LIST(keys_9)},
    {"fill-rule", "nonzero", SVG_K_AN_KEY, 2, SVG_AF_P | SVG_AF_W, 0, SVG_LIST(keys_10)},
    {"font-family", nullptr, SVG_K_AN_FONT_FAMILY, 2, SVG_AF_P | SVG_AF_W, 3, SVG_LIST(keys_11)},
    {"font-size", "medium", SVG_K_AN_KEY_UNUM, 2, SVG_AF_P, 3, SVG_LIST(keys_12)},
    {"font-size-adjust", "none", SVG_K_AN_KEY_NUM, 2, SVG_AF_P, 3, SVG_LIST(keys_13)},
    {"font-stretch", "normal", SVG_K_AN_KEY, 2, SVG_AF_P | SVG_AF_W, 3, SVG_LIST(keys_14)},
    {"font-style", "normal", SVG_K_AN_KEY, 2, SVG_AF_P | SVG_AF_W, 3, SVG_LIST(keys_15)},
    {"font-variant", "normal", SVG_K_AN_KEY, 2, SVG_AF_P | SVG_AF_W, 3, SVG_LIST(keys_16)},
    {"font-weight", "normal", SVG_K_AN_KEY, 2, SVG_AF_P | SVG_AF_W, 3, SVG_LIST(keys_17)},
    {"kerning", "auto", SVG_K_AN_KEY_UNUM, 2, SVG_AF_P, 3, SVG_LIST(keys_18)},
    {"letter-spacing", "normal", SVG_K_AN_KEY_UNUM, 2, SVG_AF_P, 3, SVG_LIST(keys_19)},
    {"marker", "none", SVG_K_AN_URL, 2, SVG_AF_P | SVG_AF_W, 0, SVG_LIST(keys_20)},
    {"marker-end", "none", SVG_K_AN_URL, 2, SVG_AF_P | SVG_AF_W, 0, SVG_LIST(keys_21)},
    {"marker-mid", "none", SVG_K_AN_URL, 2, SVG_AF_P | SVG_AF_W, 0, SVG_LIST(keys_22)},
    {"marker-start", "none", SVG_K_AN_URL, 2, SVG_AF_P | SVG_AF_W, 0, SVG_LIST(keys_23)},
    {"mask", "none", SVG_K_AN_URL, 1, SVG_AF_P | SVG_AF_W, 0, SVG_LIST(keys_24)},
    {"opacity", "1", SVG_K_AN_KEY_NUM, 2, SVG_AF_P, 5, SVG_LIST(keys_25)},
    {"overflow", "hidden", SVG_K_AN_KEY, 2, SVG_AF_P | SVG_AF_W, 0, SVG_LIST(keys_26)},
    {"stop-color", "black", SVG_K_AN_PAINT, 2, SVG_AF_P | SVG_AF_W, 0, SVG_LIST(keys_27)},
    {"stop-opacity", "1", SVG_K_AN_NUM, 2, SVG_AF_P, 0, SVG_LIST(keys_28)},
    {"stroke", "none", SVG_K_AN_PAINT, 4, SVG_AF_P | SVG_AF_W, 2, SVG_LIST(keys_29)},
    {"stroke-dasharray", "none", SVG_K_AN_KEY_UNUM_LIST, 3, SVG_AF_P, 0, SVG_LIST(keys_30)},
    {"stroke-dashoffset", "0", SVG_K_AN_KEY_UNUM, 2, SVG_AF_P, 0, SVG_LIST(keys_31)},
    {"stroke-linecap", "butt", SVG_K_AN_KEY, 2, SVG_AF_P | SVG_AF_W, 0, SVG_LIST(keys_32)},
    {"stroke-linejoin", "miter", SVG_K_AN_KEY, 2, SVG_AF_P | SVG_AF_W, 0, SVG_LIST(keys_33)},
    {"stroke-miterlimit", "4", SVG_K_AN_KEY_NUM, 2, SVG_AF_P, 0, SVG_LIST(keys_34)},
    {"stroke-opacity", "1", SVG_K_AN_KEY_NUM, 2, SVG_AF_P, 2, SVG_LIST(keys_35)},
    {"stroke-width", "1", SVG_K_AN_KEY_UNUM, 2, SVG_AF_P, 2, SVG_LIST(keys_36)},
    {"text-anchor", "start", SVG_K_AN_KEY, 2, SVG_AF_P | SVG_AF_W, 3, SVG_LIST(keys_37)},
    {"text-decoration", "none", SVG_K_AN_KEY_LIST, 5, SVG_AF_P | SVG_AF_W, 2, SVG_LIST(keys_38)},
    {"unicode-bidi", "normal", SVG_K_AN_KEY, 2, SVG_AF_P | SVG_AF_W, 3, SVG_LIST(keys_39)},
    {"visibility", "visible", SVG_K_AN_KEY, 2, SVG_AF_P | SVG_AF_W, 2, SVG_LIST(keys_40)},
    {"word-spacing", "normal", SVG_K_AN_KEY_UNUM, 2, SVG_AF_P, 3, SVG_LIST(keys_41)},
    {"writing-mode", "lr-tb", SVG_K_AN_KEY, 2, SVG_AF_P | SVG_AF_W, 3, SVG_LIST(keys_42)},
    {"amplitude", "1", SVG_K_AN_NUM, 2, SVG_AF_A, 0, nullptr, 0},
    {"ascent", nullptr, SVG_K_AN_NUM, 2, SVG_AF_A, 0, nullptr, 0},
    {"baseFrequency", "0", SVG_K_AN_NUM_PAIR, 2, SVG_AF_A, 0, nullptr, 0},
    {"cap-height", nullptr, SVG_K_AN_NUM, 2, SVG_AF_A, 0, nullptr, 0},
    {"class", nullptr, SVG_K_NONE, 2, SVG_AF_W, 0, nullptr, 0},
    {"clipPathUnits", "userSpaceOnUse", SVG_K_AN_KEY, 2, SVG_AF_A | SVG_AF_W, 0, SVG_LIST(keys_48)},
    {"cx", "0", SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_X, 0, nullptr, 0},
    {"cx", nullptr, SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_X, 0, nullptr, 0},
    {"cy", "0", SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_Y, 0, nullptr, 0},
    {"cy", nullptr, SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_Y, 0, nullptr, 0},
    {"d", nullptr, SVG_K_AN_PATH, 2, SVG_AF_A, 0, nullptr, 0},
    {"descent", nullptr, SVG_K_AN_NUM, 2, SVG_AF_A, 0, nullptr, 0},
    {"dx", nullptr, SVG_K_AN_UNUM_LIST1, 2, SVG_AF_A | SVG_AF_X, 0, nullptr, 0},
    {"dy", nullptr, SVG_K_AN_UNUM_LIST1, 2, SVG_AF_A | SVG_AF_Y, 0, nullptr, 0},
    {"fill", "remove", SVG_K_AN_KEY, 2, SVG_AF_A | SVG_AF_W, 0, SVG_LIST(keys_57)},
    {"font-family", nullptr, SVG_K_AN_FONT_FAMILY, 2, SVG_AF_A | SVG_AF_W, 0, SVG_LIST(keys_58)},
    {"font-size", "all", SVG_K_AN_KEY_UNUM_LIST, 2, SVG_AF_A, 0, SVG_LIST(keys_59)},
    {"font-stretch", "all", SVG_K_AN_KEY_LIST, 2, SVG_AF_A | SVG_AF_W, 0, SVG_LIST(keys_60)},
    {"font-style", "all", SVG_K_AN_KEY_LIST, 2, SVG_AF_A | SVG_AF_W, 0, SVG_LIST(keys_61)},
    {"font-variant", "normal", SVG_K_AN_KEY_LIST, 2, SVG_AF_A | SVG_AF_W, 0, SVG_LIST(keys_62)},
    {"font-weight", "all", SVG_K_AN_KEY_LIST, 2, SVG_AF_A | SVG_AF_W, 0, SVG_LIST(keys_63)},
    {"fx", nullptr, SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_X, 0, nullptr, 0},
    {"fy", nullptr, SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_Y, 0, nullptr, 0},
    {"g1", nullptr, SVG_K_AN_NAME_LIST, 2, SVG_AF_A | SVG_AF_W, 0, nullptr, 0},
    {"g2", nullptr, SVG_K_AN_NAME_LIST, 2, SVG_AF_A | SVG_AF_W, 0, nullptr, 0},
    {"glyph-name", nullptr, SVG_K_AN_STRING, 2, SVG_AF_A | SVG_AF_W, 0, nullptr, 0},
    {"gradientTransform", nullptr, SVG_K_AN_TRAFO, 2, SVG_AF_A | SVG_AF_W, 0, SVG_LIST(keys_69)},
    {"gradientUnits", nullptr, SVG_K_AN_KEY, 2, SVG_AF_A | SVG_AF_W, 0, SVG_LIST(keys_70)},
    {"height", nullptr, SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_R, 0, nullptr, 0},
    {"height", "100%", SVG_K_AN_UNUM, 2, SVG_AF_A, 0, nullptr, 0},
    {"height", "120%", SVG_K_AN_UNUM, 2, SVG_AF_A, 0, nullptr, 0},
    {"horiz-adv-x", nullptr, SVG_K_AN_NUM, 2, SVG_AF_A | SVG_AF_X, 0, nullptr, 0},
    {"horiz-adv-x", nullptr, SVG_K_AN_NUM, 2, SVG_AF_A | SVG_AF_X, 0, nullptr, 0},
    {"horiz-origin-x", "0", SVG_K_AN_NUM, 2, SVG_AF_A | SVG_AF_X, 0, nullptr, 0},
    {"horiz-origin-y", "0", SVG_K_AN_NUM, 2, SVG_AF_A | SVG_AF_Y, 0, nullptr, 0},
    {"id", nullptr, SVG_K_NONE, 2, SVG_AF_W, 0, nullptr, 0},
    {"k", nullptr, SVG_K_AN_NUM, 2, SVG_AF_A | SVG_AF_R, 0, nullptr, 0},
    {"lengthAdjust", "spacing", SVG_K_AN_KEY, 2, SVG_AF_A | SVG_AF_W, 0, SVG_LIST(keys_80)},
    {"markerHeight", "3", SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_Y, 0, nullptr, 0},
    {"markerUnits", "strokeWidth", SVG_K_AN_KEY, 2, SVG_AF_A | SVG_AF_W, 0, SVG_LIST(keys_82)},
    {"markerWidth", "3", SVG_K_AN_UNUM, 2, SVG_AF_A, 0, nullptr, 0},
    {"maskContentUnits", "userSpaceOnUse", SVG_K_AN_KEY, 2, SVG_AF_A | SVG_AF_W, 0,
     SVG_LIST(keys_84)},
    {"maskUnits", "objectBoundingBox", SVG_K_AN_KEY, 2, SVG_AF_A | SVG_AF_W, 0, SVG_LIST(keys_85)},
    {"name", nullptr, SVG_K_NONE, 2, SVG_AF_W, 0, nullptr, 0},
    {"offset", nullptr, SVG_K_AN_UNUM, 2, SVG_AF_A, 0, nullptr, 0},
    {"orient", "0", SVG_K_AN_KEY_UNUM, 2, SVG_AF_A, 0, SVG_LIST(keys_88)},
    {"patternContentUnits", nullptr, SVG_K_AN_KEY, 2, SVG_AF_A | SVG_AF_W, 0, SVG_LIST(keys_89)},
    {"patternTransform", nullptr, SVG_K_AN_TRAFO, 2, SVG_AF_A | SVG_AF_W, 0, SVG_LIST(keys_90)},
    {"patternUnits", nullptr, SVG_K_AN_KEY, 2, SVG_AF_A | SVG_AF_W, 0, SVG_LIST(keys_91)},
    {"points", nullptr, SVG_K_AN_UNUM_LIST, 2, SVG_AF_A | SVG_AF_R, 0, nullptr, 0},
    {"preserveAspectRatio", nullptr, SVG_K_AN_ASPECT, 2, SVG_AF_A | SVG_AF_W, 0, SVG_LIST(keys_93)},
    {"r", nullptr, SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_R, 0, nullptr, 0},
    {"r", nullptr, SVG_K_AN_UNUM, 2, SVG_AF_A, 0, nullptr, 0},
    {"refX", "0", SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_X, 0, nullptr, 0},
    {"refY", "0", SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_Y, 0, nullptr, 0},
    {"rotate", nullptr, SVG_K_AN_UNUM_LIST1, 2, SVG_AF_A, 0, nullptr, 0},
    {"rx", nullptr, SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_R | SVG_AF_X, 0, nullptr, 0},
    {"rx", nullptr, SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_X, 0, nullptr, 0},
    {"ry", nullptr, SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_R | SVG_AF_Y, 0, nullptr, 0},
    {"ry", nullptr, SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_Y, 0, nullptr, 0},
    {"slope", "0", SVG_K_AN_NUM, 2, SVG_AF_A, 0, nullptr, 0},
    {"spreadMethod", nullptr, SVG_K_AN_KEY, 2, SVG_AF_A | SVG_AF_W, 0, SVG_LIST(keys_104)},
    {"startOffset", "0", SVG_K_AN_UNUM, 2, SVG_AF_A, 0, nullptr, 0},
    {"style", nullptr, SVG_K_NONE, 2, 0, 0, nullptr, 0},
    {"systemLanguage", nullptr, SVG_K_AN_NAME_LIST, 2, SVG_AF_A | SVG_AF_W, 0, nullptr, 0},
    {"textLength", nullptr, SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_X, 0, nullptr, 0},
    {"transform", nullptr, SVG_K_AN_TRAFO, 2, SVG_AF_P | SVG_AF_A | SVG_AF_W, 3,
     SVG_LIST(keys_109)},
    {"type", nullptr, SVG_K_AN_KEY, 2, SVG_AF_A | SVG_AF_W, 0, SVG_LIST(keys_110)},
    {"u1", nullptr, SVG_K_AN_NAME_LIST, 2, SVG_AF_A | SVG_AF_W, 0, nullptr, 0},
    {"u2", nullptr, SVG_K_AN_NAME_LIST, 2, SVG_AF_A | SVG_AF_W, 0, nullptr, 0},
    {"underline-position", nullptr, SVG_K_AN_NUM, 2, SVG_AF_A, 0, nullptr, 0},
    {"underline-thickness", nullptr, SVG_K_AN_NUM, 2, SVG_AF_A, 0, nullptr, 0},
    {"unicode", nullptr, SVG_K_AN_STRING, 2, SVG_AF_A | SVG_AF_W, 0, nullptr, 0},
    {"units-per-em", "1000", SVG_K_AN_NUM, 2, SVG_AF_A, 0, nullptr, 0},
    {"viewBox", nullptr, SVG_K_AN_VIEWBOX, 2, SVG_AF_A, 0, nullptr, 0},
    {"width", nullptr, SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_R | SVG_AF_X, 0, nullptr, 0},
    {"width", "100%", SVG_K_AN_UNUM, 2, SVG_AF_A, 0, nullptr, 0},
    {"width", "120%", SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_X, 0, nullptr, 0},
    {"x", nullptr, SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_X, 0, nullptr, 0},
    {"x", "0", SVG_K_AN_UNUM_LIST1, 2, SVG_AF_A | SVG_AF_X, 0, nullptr, 0},
    {"x", "-10%", SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_X, 0, nullptr, 0},
    {"x", nullptr, SVG_K_AN_UNUM_LIST1, 2, SVG_AF_A | SVG_AF_X, 0, nullptr, 0},
    {"x-height", nullptr, SVG_K_AN_NUM, 2, SVG_AF_A, 0, nullptr, 0},
    {"x1", "0", SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_X, 0, nullptr, 0},
    {"x1", nullptr, SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_X, 0, nullptr, 0},
    {"x2", "0", SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_X, 0, nullptr, 0},
    {"x2", nullptr, SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_X, 0, nullptr, 0},
    {"xlink:href", nullptr, SVG_K_AN_HREF, 2, SVG_AF_A | SVG_AF_W, 0, SVG_LIST(keys_130)},
    {"xlink:title", nullptr, SVG_K_AN_STRING, 2, SVG_AF_A | SVG_AF_W, 0, nullptr, 0},
    {"xml:base", nullptr, SVG_K_AN_STRING, 2, SVG_AF_P | SVG_AF_W, 0, nullptr, 0},
    {"xml:id", nullptr, SVG_K_NONE, 2, SVG_AF_W, 0, nullptr, 0},
    {"xml:space", nullptr, SVG_K_AN_KEY, 2, SVG_AF_P | SVG_AF_W, 3, SVG_LIST(keys_134)},
    {"y", nullptr, SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_Y, 0, nullptr, 0},
    {"y", "0", SVG_K_AN_UNUM_LIST1, 2, SVG_AF_A | SVG_AF_Y, 0, nullptr, 0},
    {"y", "-10%", SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_Y, 0, nullptr, 0},
    {"y", nullptr, SVG_K_AN_UNUM_LIST1, 2, SVG_AF_A | SVG_AF_Y, 0, nullptr, 0},
    {"y1", "0", SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_Y, 0, nullptr, 0},
    {"y1", nullptr, SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_Y, 0, nullptr, 0},
    {"y2", "0", SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_Y, 0, nullptr, 0},
    {"y2", nullptr, SVG_K_AN_UNUM, 2, SVG_AF_A | SVG_AF_Y, 0, nullptr, 0},
    {"yChannelSelector", "A", SVG_K_AN_KEY, 2, SVG_AF_A | SVG_AF_W, 0, SVG_LIST(keys_143)},
};

namespace
{

// Compares two texts during compilation, for the checks and the index building below. Both must be
// non-null and end in a zero byte.
constexpr bool same_word(const char *a, const char *b)
{
    // Testing *a for zero is enough: if b ends first, its zero differs from *a and the loop stops
    // too.
    while (*a != 0 && *a == *b)
        ++a, ++b;
    // The texts are equal only if both stopped at their end. For "font" and "font-face" the loop
    // stops at 0 against '-', so a prefix does not count as equal.
    return *a == *b;
}

} // namespace

// Each named keyword and attribute index stands for its word in the tables.
static_assert(same_word(svg_keywords[SVG_KW_100 - 1], "100"));
// The codes start at 1, hence the - 1: SVG_KW_200 has to be 2 to reach svg_keywords[1]. A code of
// 0 or one past the last keyword also stops the build, because an index outside the array is not
// allowed in a constant expression.
static_assert(same_word(svg_keywords[SVG_KW_200 - 1], "200"));
static_assert(same_word(svg_keywords[SVG_KW_300 - 1], "300"));
static_assert(same_word(svg_keywords[SVG_KW_400 - 1], "400"));
static_assert(same_word(svg_keywords[SVG_KW_500 - 1], "500"));
static_assert(same_word(svg_keywords[SVG_KW_600 - 1], "600"));
static_assert(same_word(svg_keywords[SVG_KW_700 - 1], "700"));
static_assert(same_word(svg_keywords[SVG_KW_800 - 1], "800"));
static_assert(same_word(svg_keywords[SVG_KW_900 - 1], "900"));
// With the nine weights at 1 to 9 and the capitals A, B, G and R at 10 to 13, the first word in
// small letters is 14.
static_assert(same_word(svg_keywords[SVG_KW_ALL - 1], "all"));
static_assert(same_word(svg_keywords[SVG_KW_AUTO - 1], "auto"));
static_assert(same_word(svg_keywords[SVG_KW_BASELINE - 1], "baseline"));
static_assert(same_word(svg_keywords[SVG_KW_BEVEL - 1], "bevel"));
static_assert(same_word(svg_keywords[SVG_KW_BLINK - 1], "blink"));
static_assert(same_word(svg_keywords[SVG_KW_BOLD - 1], "bold"));
static_assert(same_word(svg_keywords[SVG_KW_BOLDER - 1], "bolder"));
static_assert(same_word(svg_keywords[SVG_KW_BUTT - 1], "butt"));
static_assert(same_word(svg_keywords[SVG_KW_CONDENSED - 1], "condensed"));
static_assert(same_word(svg_keywords[SVG_KW_CURRENTCOLOR - 1], "currentColor"));
static_assert(same_word(svg_keywords[SVG_KW_CURSIVE - 1], "cursive"));
static_assert(same_word(svg_keywords[SVG_KW_DEFER - 1], "defer"));
static_assert(same_word(svg_keywords[SVG_KW_EVENODD - 1], "evenodd"));
static_assert(same_word(svg_keywords[SVG_KW_EXPANDED - 1], "expanded"));
static_assert(same_word(svg_keywords[SVG_KW_EXTRA_CONDENSED - 1], "extra-condensed"));
static_assert(same_word(svg_keywords[SVG_KW_EXTRA_EXPANDED - 1], "extra-expanded"));
static_assert(same_word(svg_keywords[SVG_KW_FANTASY - 1], "fantasy"));
static_assert(same_word(svg_keywords[SVG_KW_HIDDEN - 1], "hidden"));
static_assert(same_word(svg_keywords[SVG_KW_INHERIT - 1], "inherit"));
static_assert(same_word(svg_keywords[SVG_KW_INLINE - 1], "inline"));
static_assert(same_word(svg_keywords[SVG_KW_ITALIC - 1], "italic"));
static_assert(same_word(svg_keywords[SVG_KW_LARGE - 1], "large"));
static_assert(same_word(svg_keywords[SVG_KW_LARGER - 1], "larger"));
static_assert(same_word(svg_keywords[SVG_KW_LIGHTER - 1], "lighter"));
static_assert(same_word(svg_keywords[SVG_KW_LINE_THROUGH - 1], "line-through"));
static_assert(same_word(svg_keywords[SVG_KW_LR_TB - 1], "lr-tb"));
static_assert(same_word(svg_keywords[SVG_KW_LTR - 1], "ltr"));
static_assert(same_word(svg_keywords[SVG_KW_MATRIX - 1], "matrix"));
static_assert(same_word(svg_keywords[SVG_KW_MEDIUM - 1], "medium"));
static_assert(same_word(svg_keywords[SVG_KW_MEET - 1], "meet"));
static_assert(same_word(svg_keywords[SVG_KW_MITER - 1], "miter"));
static_assert(same_word(svg_keywords[SVG_KW_MONOSPACE - 1], "monospace"));
static_assert(same_word(svg_keywords[SVG_KW_NARROWER - 1], "narrower"));
static_assert(same_word(svg_keywords[SVG_KW_NONE - 1], "none"));
static_assert(same_word(svg_keywords[SVG_KW_NONZERO - 1], "nonzero"));
static_assert(same_word(svg_keywords[SVG_KW_NORMAL - 1], "normal"));
static_assert(same_word(svg_keywords[SVG_KW_OBJECTBOUNDINGBOX - 1], "objectBoundingBox"));
static_assert(same_word(svg_keywords[SVG_KW_OBLIQUE - 1], "oblique"));
static_assert(same_word(svg_keywords[SVG_KW_OVERLINE - 1], "overline"));
static_assert(same_word(svg_keywords[SVG_KW_PAD - 1], "pad"));
static_assert(same_word(svg_keywords[SVG_KW_PRESERVE - 1], "preserve"));
static_assert(same_word(svg_keywords[SVG_KW_RECT - 1], "rect"));
static_assert(same_word(svg_keywords[SVG_KW_REFLECT - 1], "reflect"));
static_assert(same_word(svg_keywords[SVG_KW_REGULAR - 1], "regular"));
static_assert(same_word(svg_keywords[SVG_KW_REPEAT - 1], "repeat"));
static_assert(same_word(svg_keywords[SVG_KW_ROTATE - 1], "rotate"));
static_assert(same_word(svg_keywords[SVG_KW_ROUND - 1], "round"));
// Capitals sort before small letters, so sRGB has code 83 and comes just before sans-serif with
// 84. Sorting the keywords without regard to case would swap them and fail here.
static_assert(same_word(svg_keywords[SVG_KW_SRGB - 1], "sRGB"));
static_assert(same_word(svg_keywords[SVG_KW_SANS_SERIF - 1], "sans-serif"));
static_assert(same_word(svg_keywords[SVG_KW_SCALE - 1], "scale"));
static_assert(same_word(svg_keywords[SVG_KW_SCROLL - 1], "scroll"));
static_assert(same_word(svg_keywords[SVG_KW_SEMI_CONDENSED - 1], "semi-condensed"));
static_assert(same_word(svg_keywords[SVG_KW_SEMI_EXPANDED - 1], "semi-expanded"));
static_assert(same_word(svg_keywords[SVG_KW_SERIF - 1], "serif"));
static_assert(same_word(svg_keywords[SVG_KW_SKEWX - 1], "skewX"));
static_assert(same_word(svg_keywords[SVG_KW_SKEWY - 1], "skewY"));
static_assert(same_word(svg_keywords[SVG_KW_SLICE - 1], "slice"));
static_assert(same_word(svg_keywords[SVG_KW_SMALL - 1], "small"));
static_assert(same_word(svg_keywords[SVG_KW_SMALL_CAPS - 1], "small-caps"));
static_assert(same_word(svg_keywords[SVG_KW_SMALLER - 1], "smaller"));
static_assert(same_word(svg_keywords[SVG_KW_SQUARE - 1], "square"));
static_assert(same_word(svg_keywords[SVG_KW_START - 1], "start"));
static_assert(same_word(svg_keywords[SVG_KW_SUB - 1], "sub"));
static_assert(same_word(svg_keywords[SVG_KW_SUPER - 1], "super"));
static_assert(same_word(svg_keywords[SVG_KW_TRANSLATE - 1], "translate"));
static_assert(same_word(svg_keywords[SVG_KW_ULTRA_CONDENSED - 1], "ultra-condensed"));
static_assert(same_word(svg_keywords[SVG_KW_ULTRA_EXPANDED - 1], "ultra-expanded"));
static_assert(same_word(svg_keywords[SVG_KW_UNDERLINE - 1], "underline"));
static_assert(same_word(svg_keywords[SVG_KW_URL - 1], "url"));
static_assert(same_word(svg_keywords[SVG_KW_USERSPACEONUSE - 1], "userSpaceOnUse"));
static_assert(same_word(svg_keywords[SVG_KW_VISIBLE - 1], "visible"));
static_assert(same_word(svg_keywords[SVG_KW_WIDER - 1], "wider"));
// The hyphen sorts before the capitals, so x-large and x-small, 122 and 123, come before the nine
// alignments that start with xM.
static_assert(same_word(svg_keywords[SVG_KW_X_LARGE - 1], "x-large"));
static_assert(same_word(svg_keywords[SVG_KW_X_SMALL - 1], "x-small"));
static_assert(same_word(svg_keywords[SVG_KW_XMAXYMAX - 1], "xMaxYMax"));
static_assert(same_word(svg_keywords[SVG_KW_XMAXYMID - 1], "xMaxYMid"));
static_assert(same_word(svg_keywords[SVG_KW_XMAXYMIN - 1], "xMaxYMin"));
static_assert(same_word(svg_keywords[SVG_KW_XMIDYMAX - 1], "xMidYMax"));
static_assert(same_word(svg_keywords[SVG_KW_XMIDYMID - 1], "xMidYMid"));
static_assert(same_word(svg_keywords[SVG_KW_XMIDYMIN - 1], "xMidYMin"));
static_assert(same_word(svg_keywords[SVG_KW_XMINYMAX - 1], "xMinYMax"));
static_assert(same_word(svg_keywords[SVG_KW_XMINYMID - 1], "xMinYMid"));
static_assert(same_word(svg_keywords[SVG_KW_XMINYMIN - 1], "xMinYMin"));
static_assert(same_word(svg_keywords[SVG_KW_XX_LARGE - 1], "xx-large"));
static_assert(same_word(svg_keywords[SVG_KW_XX_SMALL - 1], "xx-small"));

namespace
{

// Each element type with the name of its row: the types number the rows in order, every row
// has one, and the node kinds that are no element come after them.
struct elem_type_name
{
    // The SVG_T_ number; it has to equal the entry's own position in the list.
    int type;
    // The spelling to be found in the row of that number in svg_elem_table.
    const char *name;
};
// Spells the names a second time on purpose: checked against svg_elem_table, the list shows when a
// row is inserted or moved there without a change to the SVG_T_ numbers.
constexpr elem_type_name elem_type_names[] = {
    {SVG_T_A, "a"},
    {SVG_T_CIRCLE, "circle"},
    {SVG_T_CLIPPATH, "clipPath"},
    {SVG_T_COLOR_PROFILE, "color-profile"},
    {SVG_T_DEFS, "defs"},
    {SVG_T_DESC, "desc"},
    {SVG_T_ELLIPSE, "ellipse"},
    {SVG_T_FONT, "font"},
    {SVG_T_FONT_FACE, "font-face"},
    {SVG_T_FONT_FACE_SRC, "font-face-src"},
    {SVG_T_FONT_FACE_URI, "font-face-uri"},
    {SVG_T_G, "g"},
    {SVG_T_GLYPH, "glyph"},
    {SVG_T_HKERN, "hkern"},
    {SVG_T_IMAGE, "image"},
    {SVG_T_LINE, "line"},
    {SVG_T_LINEARGRADIENT, "linearGradient"},
    {SVG_T_MARKER, "marker"},
    {SVG_T_MASK, "mask"},
    {SVG_T_METADATA, "metadata"},
    {SVG_T_MISSING_GLYPH, "missing-glyph"},
    {SVG_T_PATH, "path"},
    {SVG_T_PATTERN, "pattern"},
    {SVG_T_POLYGON, "polygon"},
    {SVG_T_POLYLINE, "polyline"},
    {SVG_T_RADIALGRADIENT, "radialGradient"},
    {SVG_T_RECT, "rect"},
    {SVG_T_STOP, "stop"},
    {SVG_T_SVG, "svg"},
    {SVG_T_SWITCH, "switch"},
    {SVG_T_SYMBOL, "symbol"},
    {SVG_T_TEXT, "text"},
    {SVG_T_TEXTPATH, "textPath"},
    {SVG_T_TITLE, "title"},
    {SVG_T_TREF, "tref"},
    {SVG_T_TSPAN, "tspan"},
    {SVG_T_USE, "use"},
    {SVG_T_VIEW, "view"},
    {SVG_T_VKERN, "vkern"},
};

// Runs during compilation. It ties the three things that have to stay in step: the SVG_T_ numbers,
// the rows of svg_elem_table, and this list of names.
constexpr bool elem_types_in_shape()
{
    // The lengths are compared first, as the loop reads both arrays up to SVG_ELEM_COUNT.
    if (sizeof elem_type_names / sizeof elem_type_names[0] != SVG_ELEM_COUNT)
        return false;
    // For i = 31, for example, the entry must be SVG_T_TEXT and row 31 must be named text. A type
    // number that is skipped or used twice fails at the first entry where it differs from i.
    for (int i = 0; i < SVG_ELEM_COUNT; ++i)
        if (elem_type_names[i].type != i ||
            !same_word(svg_elem_table[i].name, elem_type_names[i].name))
            return false;
    // With 39 elements the root is 39 and character data 40. Neither has a row, so a type must be
    // known to be an element before svg_elem_table is indexed with it.
    return SVG_T_ROOT == SVG_ELEM_COUNT && SVG_T_CHARDATA == SVG_T_ROOT + 1;
}

} // namespace

static_assert(elem_types_in_shape(), "element types out of step with the element table");
// The SVG_A_ names are row numbers counted from 0, so there is no - 1 here as there is for the
// keywords. These checks fail when a row is added without renumbering.
static_assert(same_word(svg_attr_table[SVG_A_BASELINE_SHIFT].name, "baseline-shift"));
static_assert(same_word(svg_attr_table[SVG_A_COLOR].name, "color"));
static_assert(same_word(svg_attr_table[SVG_A_COLOR_PROFILE].name, "color-profile"));
static_assert(same_word(svg_attr_table[SVG_A_DIRECTION].name, "direction"));
static_assert(same_word(svg_attr_table[SVG_A_DISPLAY].name, "display"));
static_assert(same_word(svg_attr_table[SVG_A_FILL_RULE].name, "fill-rule"));
// Only the word is compared, and rows 11 and 58 both bear it. That this name means the property in
// row 11, and SVG_A_FACE_FAMILY the row of font-face, has to be kept right in the numbers
// themselves.
static_assert(same_word(svg_attr_table[SVG_A_FONT_FAMILY].name, "font-family"));
static_assert(same_word(svg_attr_table[SVG_A_FONT_SIZE].name, "font-size"));
static_assert(same_word(svg_attr_table[SVG_A_FONT_SIZE_ADJUST].name, "font-size-adjust"));
static_assert(same_word(svg_attr_table[SVG_A_FONT_STRETCH].name, "font-stretch"));
static_assert(same_word(svg_attr_table[SVG_A_FONT_STYLE].name, "font-style"));
static_assert(same_word(svg_attr_table[SVG_A_FONT_VARIANT].name, "font-variant"));
static_assert(same_word(svg_attr_table[SVG_A_FONT_WEIGHT].name, "font-weight"));
static_assert(same_word(svg_attr_table[SVG_A_KERNING].name, "kerning"));
static_assert(same_word(svg_attr_table[SVG_A_LETTER_SPACING].name, "letter-spacing"));
static_assert(same_word(svg_attr_table[SVG_A_MARKER].name, "marker"));
static_assert(same_word(svg_attr_table[SVG_A_MARKER_END].name, "marker-end"));
static_assert(same_word(svg_attr_table[SVG_A_MARKER_MID].name, "marker-mid"));
static_assert(same_word(svg_attr_table[SVG_A_MARKER_START].name, "marker-start"));
static_assert(same_word(svg_attr_table[SVG_A_OVERFLOW].name, "overflow"));
static_assert(same_word(svg_attr_table[SVG_A_STOP_COLOR].name, "stop-color"));
static_assert(same_word(svg_attr_table[SVG_A_STOP_OPACITY].name, "stop-opacity"));
static_assert(same_word(svg_attr_table[SVG_A_TEXT_ANCHOR].name, "text-anchor"));
static_assert(same_word(svg_attr_table[SVG_A_TEXT_DECORATION].name, "text-decoration"));
static_assert(same_word(svg_attr_table[SVG_A_UNICODE_BIDI].name, "unicode-bidi"));
static_assert(same_word(svg_attr_table[SVG_A_VISIBILITY].name, "visibility"));
static_assert(same_word(svg_attr_table[SVG_A_WORD_SPACING].name, "word-spacing"));
static_assert(same_word(svg_attr_table[SVG_A_WRITING_MODE].name, "writing-mode"));
static_assert(same_word(svg_attr_table[SVG_A_CLASS].name, "class"));
static_assert(same_word(svg_attr_table[SVG_A_D].name, "d"));
// The FACE names stand for the rows that esa_8 lists, 58 to 63. They follow each other in the
// table, but each has its own check because the property rows have the same words.
static_assert(same_word(svg_attr_table[SVG_A_FACE_FAMILY].name, "font-family"));
static_assert(same_word(svg_attr_table[SVG_A_FACE_SIZE].name, "font-size"));
static_assert(same_word(svg_attr_table[SVG_A_FACE_STRETCH].name, "font-stretch"));
static_assert(same_word(svg_attr_table[SVG_A_FACE_STYLE].name, "font-style"));
static_assert(same_word(svg_attr_table[SVG_A_FACE_VARIANT].name, "font-variant"));
static_assert(same_word(svg_attr_table[SVG_A_FACE_WEIGHT].name, "font-weight"));
static_assert(same_word(svg_attr_table[SVG_A_ID].name, "id"));
static_assert(same_word(svg_attr_table[SVG_A_NAME].name, "name"));
static_assert(same_word(svg_attr_table[SVG_A_STYLE].name, "style"));
static_assert(same_word(svg_attr_table[SVG_A_SYSTEMLANGUAGE].name, "systemLanguage"));
// begin_use and add_translation in the element code use this row to find the transform of a node
// and to place a new one among its values, so it must be the row the element lists carry, 109.
static_assert(same_word(svg_attr_table[SVG_A_TRANSFORM].name, "transform"));
// Four rows, 121 to 124, are named x and would all pass. begin_use reads the position of "use" by
// this index, and the list of that element names row 121; the same goes for SVG_A_Y and row 135.
static_assert(same_word(svg_attr_table[SVG_A_X].name, "x"));
static_assert(same_word(svg_attr_table[SVG_A_HREF].name, "xlink:href"));
static_assert(same_word(svg_attr_table[SVG_A_XMLBASE].name, "xml:base"));
// This name has a row of its own, 133, but no element lists it: the lookups below turn xml:id into
// id before they search.
static_assert(same_word(svg_attr_table[SVG_A_XMLID].name, "xml:id"));
static_assert(same_word(svg_attr_table[SVG_A_XMLSPACE].name, "xml:space"));
static_assert(same_word(svg_attr_table[SVG_A_Y].name, "y"));
#undef SVG_LIST

namespace
{

// Orders two texts like strcmp, negative, zero or positive, but can run during compilation. The
// table checks use it because the order itself matters there and not just equality.
constexpr int cmp(const char *a, const char *b)
{
    // Stops at the first difference or at the common end; a shorter text ends in 0 there and so
    // sorts before a longer one that begins with it, as font does before font-face.
    while (*a != 0 && *a == *b)
        ++a, ++b;
    // The casts make bytes above 127 sort after ASCII even where char is signed, as strcmp does.
    // For "sRGB" and "sans-serif" the result is 82 - 97 = -15.
    return (unsigned char)*a - (unsigned char)*b;
}

// Folds the ASCII capitals only and leaves other bytes alone, so the result does not depend on a
// locale, and it can run during compilation, which tolower cannot be relied on for.
constexpr char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

// The order of cmp after folding both sides; it has to agree with cmp_ascii_nocase, which does the
// same comparison at run time.
constexpr int icmp(const char *a, const char *b)
{
    // Only a needs the test for its end, as a zero byte folds to itself and matches nothing but
    // another zero.
    while (*a != 0 && lower(*a) == lower(*b))
        ++a, ++b;
    // The folded bytes are subtracted, so "Clip" and "clip" give 0 and count as repeats in the
    // check of the properties.
    return (unsigned char)lower(*a) - (unsigned char)lower(*b);
}

// The lookups are binary searches: the tables must be sorted as they compare, every list
// position and keyword code must exist, and a keyword's code must name that keyword.
constexpr bool tables_in_shape()
{
    // The test is >= 0, so two equal keywords fail as well: a word must have one code only.
    for (int i = 1; i < SVG_KEYWORD_COUNT; ++i)
        if (cmp(svg_keywords[i - 1], svg_keywords[i]) >= 0)
            return false;
    // Element names are strict too, compared with case, since XML names such as clipPath are
    // case-sensitive.
    for (int i = 1; i < SVG_ELEM_COUNT; ++i)
        if (cmp(svg_elem_table[i - 1].name, svg_elem_table[i].name) >= 0)
            return false;
    // The properties are compared folded because svg_prop_lookup ignores case. Two names that
    // differ only in case would be one name to it, so they fail here.
    for (int i = 1; i < SVG_PROP_COUNT; ++i)
        if (icmp(svg_attr_table[i - 1].name, svg_attr_table[i].name) >= 0)
            return false;
    // Equal neighbours pass, as an attribute may have several rows. The loop starts one row after
    // the boundary: writing-mode in row 42 and amplitude in row 43 belong to two separate orders
    // and must not be compared. This also pins SVG_PROP_COUNT to 43, as any other value would
    // bring that pair into one of the two loops.
    for (int i = SVG_PROP_COUNT + 1; i < SVG_ATTR_COUNT; ++i)
        if (cmp(svg_attr_table[i - 1].name, svg_attr_table[i].name) > 0)
            return false;
    for (const svg_elem_row &e : svg_elem_table)
    {
        // The bound is what lets the positions be stored as bytes in elem_positions.
        if (e.nattrs > SVG_MAX_ELEM_ATTRS)
            return false;
        // An entry holds its name and its row, and both must agree, so renumbering the table
        // without the lists stops the build unless the new row has the same name.
        for (int i = 0; i < e.nattrs; ++i)
        {
            // The range is tested before the index is used for the read on the next line. An entry
            // that points to the wrong row of a repeated name, cx at 50 instead of 49, has the
            // right word and passes, so such a choice needs care.
            if (e.attrs[i].index >= SVG_ATTR_COUNT ||
                cmp(e.attrs[i].name, svg_attr_table[e.attrs[i].index].name) != 0)
                return false;
            // Strict order: a repeated name in one list would let only one of its two positions be
            // found.
            if (i > 0 && cmp(e.attrs[i - 1].name, e.attrs[i].name) >= 0)
                return false;
        }
        // This proves that a position lies in the list, not that it is the intended attribute; for
        // circle the values 1, 2 and 4 are tested against a length of 10.
        for (int i = 0; i < e.ndefaulted; ++i)
            if (e.defaulted[i] >= e.nattrs)
                return false;
    }
    // The code is tested to be in range before it is used as an index. Rows without keywords have
    // a null list and a count of 0, so the loop does not touch the pointer.
    for (const svg_attr_row &a : svg_attr_table)
        for (int i = 0; i < a.nkeys; ++i)
            if (a.keys[i].code < 1 || a.keys[i].code > SVG_KEYWORD_COUNT ||
                cmp(svg_keywords[a.keys[i].code - 1], a.keys[i].word) != 0)
                return false;
    return true;
}
// A failure names no row; to find it, look first at the order around the latest change and at the
// numbers behind it.
static_assert(tables_in_shape(), "SVG tables out of order or inconsistent");

} // namespace

namespace
{

// Byte comparison without regard to ASCII case, inline: lookups run for every attribute.
int cmp_ascii_nocase(const char *a, const char *b)
{
    // There is no condition in the loop, because the end of the text is noticed together with a
    // difference in the one test below.
    for (;; ++a, ++b)
    {
        // Unsigned bytes, so that text outside ASCII gives the same sign as in icmp on every
        // platform.
        unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
        // One comparison tests both ends of the range: for 'G' it is 71 - 65 = 6, below 26, and
        // the byte becomes 103, 'g'. For '-' the difference is -20, which turns into a huge
        // unsigned number and leaves the byte as it is.
        if ((unsigned)(x - 'A') < 26u)
            x = (unsigned char)(x + 32);
        if ((unsigned)(y - 'A') < 26u)
            y = (unsigned char)(y + 32);
        // If the bytes are equal and zero, both texts ended and the result is 0. Otherwise it is
        // the difference of the folded bytes, whose sign gives the order svg_esa_lookup needs.
        if (x != y || x == 0)
            return (int)x - (int)y;
    }
}

} // namespace

namespace
{

// Names are found through hash indexes made at compile time: a lookup hashes the name once
// and mostly compares it with one row, where bisection compared it with six or seven.
constexpr uint32_t name_hash(const char *s, bool fold)
{
    // The choice must fit the comparison used with the index: names that compare equal have to get
    // the same hash, or a row would be sought in the wrong place. Hence the folding hash for an
    // index searched without regard to case.
    return fold ? pdc_hash_text_ci(s) : pdc_hash_text(s);
}

// Rows that repeat a name take no slot: the 144 attribute rows have 117 different names, so less
// than half of the slots are filled. The size must be a power of two because the hash is cut down
// with a mask, and some slots must stay empty because the searches end at one.
#define SVG_INDEX_SLOTS 256 // a power of two, above twice the rows of any table below

// An open-addressing table that stores row numbers only; the names stay in the table it was made
// from, so a search needs both.
struct name_index
{
    // Two bytes are needed, as the attribute rows go up to 143 and a signed byte ends at 127.
    int16_t slot[SVG_INDEX_SLOTS]; // a row, -1 for none
};

// Rows [first, last) of a table by name, open addressing; the first row of a name keeps it.
template <typename Row>
constexpr name_index make_index(const Row *rows, int first, int last, bool fold)
{
    // The value initialization fills the slots with 0, which is a valid row, so they are set to -1
    // before anything is entered.
    name_index ix{};
    for (int16_t &s : ix.slot)
        s = -1;
    // The rows go in from first to last, which is what gives a repeated name its lowest row; the
    // element lists depend on that through first_row_of.
    for (int i = first; i < last; ++i)
    {
        // The starting slot is the low eight bits of the hash. The result stored is the row's
        // number in the whole table, not its distance from first.
        uint32_t k = name_hash(rows[i].name, fold) & (SVG_INDEX_SLOTS - 1);
        // Set when the name is already in the chain. The walk still goes on to an empty slot,
        // which is then left empty.
        bool taken = false;
        // Names with the same start lie one after the other, with slot 255 followed by 0. A name
        // entered earlier must lie between the start and the first empty slot, since nothing is
        // ever removed. The comparison minds case even in a folding index, which is enough because
        // tables_in_shape rules out properties that differ only in case.
        for (; ix.slot[k] >= 0; k = (k + 1) & (SVG_INDEX_SLOTS - 1))
            if (same_word(rows[ix.slot[k]].name, rows[i].name))
                taken = true;
        if (!taken)
            ix.slot[k] = (int16_t)i;
    }
    return ix;
}

// Searched with case. The row found is the element's type, so no second step is needed.
constexpr name_index elem_index = make_index(svg_elem_table, 0, SVG_ELEM_COUNT, false);
// Holds the first 43 rows only. A name such as d or transform, whose row lies behind them, is
// therefore not found as a property.
constexpr name_index prop_index = make_index(svg_attr_table, 0, SVG_PROP_COUNT, true);
// Every attribute name, by its first row.
constexpr name_index attr_index = make_index(svg_attr_table, 0, SVG_ATTR_COUNT, false);

// The one search behind the element, property and attribute lookups. The arguments fold and same
// belong together, and fold must be what the index was made with; otherwise the search starts at
// another slot and misses names that are there.
template <typename Row, typename Same>
int find_in(const name_index &ix, const Row *rows, const char *name, bool fold, Same same)
{
    // Follows the same path as make_index. The first empty slot ends it, because a name with this
    // start would have been entered there at the latest. Unknown names mostly end after a look at
    // one or two slots. Rows with another name in the same chain are passed over by the
    // comparison.
    for (uint32_t k = name_hash(name, fold) & (SVG_INDEX_SLOTS - 1); ix.slot[k] >= 0;
         k = (k + 1) & (SVG_INDEX_SLOTS - 1))
        if (same(name, rows[ix.slot[k]].name))
            return ix.slot[k];
    return -1;
}

// Walks the whole table from the start, so it returns the lowest row of a name, the same one
// attr_index keeps. make_positions runs it during compilation, so its length costs nothing at run
// time.
constexpr int first_row_of(const char *name)
{
    for (int i = 0; i < SVG_ATTR_COUNT; ++i)
        if (same_word(svg_attr_table[i].name, name))
            return i;
    // Does not occur for the names in the element lists, which tables_in_shape has matched with
    // rows of the table.
    return -1;
}

// The position of each attribute name (by its first row) in each element's list, -1 for none.
struct elem_positions
{
    // One byte for each pair, 39 * 144 = 5616 bytes in all, which turns the search in an element's
    // list into a single read. The second index is the first row of a name, so the columns of its
    // later rows stay at -1.
    int8_t pos[SVG_ELEM_COUNT][SVG_ATTR_COUNT];
};

// Turns the sorted lists of svg_elem_table around: from "which attributes has this element" to
// "where is this attribute in the element's list".
constexpr elem_positions make_positions()
{
    elem_positions p{};
    // The value 0 is a real position, the first in a list, so it cannot stand for "not allowed
    // here".
    for (auto &row : p.pos)
        for (int8_t &x : row)
            x = -1;
    // For font-face the entry font-size points to row 59, but its name first occurs in row 12, so
    // position 4 is written to pos[8][12]. Using the entry's own row here would hide it from
    // svg_elem_attr_pos, which knows only first rows. No write hits another, as a list has no name
    // twice.
    for (int e = 0; e < SVG_ELEM_COUNT; ++e)
        for (int i = 0; i < svg_elem_table[e].nattrs; ++i)
            p.pos[e][first_row_of(svg_elem_table[e].attrs[i].name)] = (int8_t)i;
    return p;
}
// The cast in make_positions would cut a larger position silently, into a negative one for
// instance, which reads as "none".
static_assert(SVG_MAX_ELEM_ATTRS <= 127, "attribute positions are bytes");
// Made during compilation, so it needs no setup call and can be read from several threads.
constexpr elem_positions elem_attr_pos = make_positions();

} // namespace

// Returns the row of svg_elem_table, which is also the SVG_T_ number, or -1 for an unknown name.
// The name must be non-null and is compared with case.
int svg_elem_lookup(const char *name)
{
    // Only this literal prefix is dropped, whatever namespace it was bound to: "svg:rect" gives
    // "rect" and so 26. The tests stop at the first byte that differs, so a name shorter than the
    // prefix is not read past its end; the name "svg" itself ends where the colon would be and
    // stays whole.
    if (name[0] == 's' && name[1] == 'v' && name[2] == 'g' && name[3] == ':')
        name += 4;
    // The last argument but one is false to match the case-sensitive hash elem_index was made
    // with, and strcmp keeps the comparison exact as well.
    return find_in(elem_index, svg_elem_table, name, false,
                   [](const char *a, const char *b) { return strcmp(a, b) == 0; });
}

// Returns a row from 0 to 42, or -1. CSS property names ignore case, so "Font-Size" gives 12 like
// "font-size". For a name that is also a plain attribute, such as fill, the answer is the
// property's row 8 and not 57.
int svg_prop_lookup(const char *name)
{
    // Both the hash and the comparison fold here; changing only one of them would lose names
    // written with capitals.
    return find_in(prop_index, svg_attr_table, name, true,
                   [](const char *a, const char *b) { return cmp_ascii_nocase(a, b) == 0; });
}

// Returns the place of a name in the list of the element, or -1 if it has none there. The type has
// to be that of an element, below SVG_ELEM_COUNT, as it indexes the table unchecked. The caller
// can tell two cases of -1 apart through namerow: for fill on rect it is 8, a known name that the
// element does not list, and for an unknown name it is -1.
int svg_elem_attr_pos(int type, const char *name, int *namerow)
{
    // Both spellings lead to the same position, so xml:id needs no entry in the lists. The test of
    // the first byte spares most names the call of strcmp.
    if (name[0] == 'x' && strcmp(name, "xml:id") == 0)
        name = "id";
    // Gives the first row of the name, which is the column that make_positions filled.
    int row = find_in(attr_index, svg_attr_table, name, false,
                      [](const char *a, const char *b) { return strcmp(a, b) == 0; });
    // This is the first row of the name and not always the one the element uses: for font-size on
    // font-face it is 12, while the entry at the returned position points to 59. To read the
    // default or the kind, take the index from the element's list.
    if (namerow != nullptr)
        *namerow = row;
    // The row is tested first because -1 would read in front of the element's positions.
    return row < 0 ? -1 : elem_attr_pos.pos[type][row];
}

// Searches any list of this form, not only one from svg_elem_table, and gives the position in it.
// The list must ascend in the comparison that is chosen.
int svg_esa_lookup(const char *name, const svg_esa *list, int n, bool nocase)
{
    // The renaming comes before the search, so a list has to contain id for either spelling to be
    // found.
    if (name[0] == 'x' && strcmp(name, "xml:id") == 0)
        name = "id";
    // The function passed in compares the wanted name with one entry; its sign tells on which side
    // to go on, so the name has to stay on the left.
    return pdc_tab_search(list, n,
                          [name, nocase](const svg_esa &e) {
                              // tables_in_shape proves the byte order of the element lists. They
                              // also ascend with case ignored, because neighbours such as
                              // markerHeight and markerUnits first differ in letters of the same
                              // case. A new name has to keep both orders for nocase to find it.
                              return nocase ? cmp_ascii_nocase(name, e.name) : strcmp(name, e.name);
                          });
}
