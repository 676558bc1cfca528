// Typed attribute values: one constructor per value kind reads the value text through the
// scanner; a wrong value is dropped with a warning, the document goes on.
#include <math.h>
#include <setjmp.h>
#include <string.h>

#include "core/pdc_geom.h"
#include "core/pdc_util.h"
#include "options/pdc_unicode.h"
#include "svg/svg_parser_priv.h"

namespace
{

// The system colours, sorted by name.
constexpr struct
{
    // Names are stored in lower case, because read_rgbcolor lowers the word it looks up before
    // comparing it with strcmp.
    const char *name;
    // Packed as red, green, blue from the high byte down, the same layout hex_color and
    // read_rgbcolor return: 0x4169E1 is red 0x41, green 0x69, blue 0xE1.
    int rgb;
} sys_colors[] = {
    {"activeborder", 0xC0C0C0},      {"activecaption", 0x0000FF},
    {"appworkspace", 0x808080},      {"background", 0x4169E1},
    {"buttonface", 0xF5F5DC},        {"buttonhighlight", 0xFFFFFF},
    {"buttonshadow", 0xA9A9A9},      {"buttontext", 0x000000},
    {"captiontext", 0xFFFFFF},       {"graytext", 0xA9A9A9},
    {"highlight", 0x4169E1},         {"highlighttext", 0xFFFFFF},
    {"inactiveborder", 0xC0C0C0},    {"inactivecaption", 0xB0C4DE},
    {"inactivecaptiontext", 0xF0F8FF}, {"infobackground", 0xFFFFE0},
    {"infotext", 0x000000},          {"menu", 0xFFFFFF},
    {"menutext", 0x000000},          {"scrollbar", 0xC0C0C0},
    {"threeddarkshadow", 0x808080},  {"threedface", 0xF5F5DC},
    {"threedhighlight", 0xFFFFFF},   {"threedlightshadow", 0xF5F5DC},
    {"threedshadow", 0xA9A9A9},      {"window", 0xFFFFFF},
    {"windowframe", 0x000000},       {"windowtext", 0x000000},
};

// Runs at compile time for the static_assert below. It fails on two equal names as well as on two
// swapped ones, and on any row count other than 28, so adding a colour means updating that number
// too.
constexpr bool sys_colors_sorted()
{
    for (size_t i = 1; i < sizeof sys_colors / sizeof sys_colors[0]; ++i)
    {
        const char *a = sys_colors[i - 1].name, *b = sys_colors[i].name;
        // Stops at the first difference or at the end of `a`. For a prefix pair such as
        // "highlight" and "highlighttext" it stops with 0 against 't', which counts as ascending.
        while (*a != 0 && *a == *b)
            ++a, ++b;
        // Compared as unsigned bytes, the order strcmp uses, so the check agrees with the
        // comparison made in the lookup.
        if ((unsigned char)*a >= (unsigned char)*b)
            return false;
    }
    return sizeof sys_colors / sizeof sys_colors[0] == 28;
}
static_assert(sys_colors_sorted(), "system colours out of order");

svg_scan *scan(svg_parser *sp)
{
    return &sp->scan;
}

// Marks the current token as unread, so that the next token call delivers it again. The list
// readers need this after looking for an optional comma and finding the next item instead.
void push_back(svg_parser *sp)
{
    sp->scan.pushback = true;
}

// The colour of "#rgb" or "#rrggbb" (`n` bytes from the "#"), -1 for another length.
int hex_color(const char *t, size_t n)
{
    // The length counts the "#", so "#rgb" has 4 bytes and "#rrggbb" has 7. "#4169E1" is read as
    // 0x41, 0x69 and 0xE1 and packed to 0x4169E1.
    if (n == 4)
        return pdc_hex2byte(t + 1, 0) << 16 | pdc_hex2byte(t + 2, 0) << 8 | pdc_hex2byte(t + 3, 0);
    if (n == 7)
        return pdc_hex2byte(t + 1, 1) << 16 | pdc_hex2byte(t + 3, 1) << 8 | pdc_hex2byte(t + 5, 1);
    return -1;
}

// The current token is a colour (a string): "#rgb", "#rrggbb", "rgb(r, g, b)" or a colour
// name (any case). Raises the value error otherwise.
int read_rgbcolor(svg_parser *sp);

// Works on the token that is already current, so the caller must have read it as a string first.
// The result is logged here once for each form of colour that read_rgbcolor accepts.
int get_rgbcolor(svg_parser *sp)
{
    int rgb = read_rgbcolor(sp);
    svg_log(sp, 6, "\t\t\t[rgbcolor=#%06X]\n", rgb);
    return rgb;
}

int read_rgbcolor(svg_parser *sp)
{
    svg_scan *sc = scan(sp);
    if (sc->type != SVG_TT_STRING)
    {
        svg_value_error(sp, 0);
        return 0;
    }
    const char *t = sc->tok;
    size_t n = sc->toklen;
    if (t[0] == '#')
    {
        int rgb = hex_color(t, n);
        if (rgb < 0)
            svg_value_error(sp, 0);
        return rgb < 0 ? 0 : rgb;
    }
    // The word ends before the parenthesis, which is a token of its own. From here on tokens are
    // read as numbers, because the three components are needed as values.
    if (n == 3 && pdc_strincmp_a(t, "rgb", 3) == 0)
    {
        if (svg_get_numtok(sp) != SVG_TT_OPEN)
        {
            svg_value_error(sp, 0);
            return 0;
        }
        int rgb = 0;
        for (int i = 0; i < 3; ++i)
        {
            if (i > 0 && svg_get_numtok(sp) != SVG_TT_COMMA)
            {
                svg_value_error(sp, 0);
                return 0;
            }
            int type = svg_get_numtok(sp);
            int c = 0;
            // Out of range or fractional components give 0, as they always have.
            if (type == SVG_TT_PERCENT && sc->rval >= 0 && sc->rval <= 100)
                c = (int)(sc->rval * 255 / 100);
            else if (type == SVG_TT_INT && sc->ival >= 0 && sc->ival <= 255)
                c = sc->ival;
            else if (type != SVG_TT_PERCENT && type != SVG_TT_INT && type != SVG_TT_REAL &&
                     type != SVG_TT_DIMENSION)
            {
                svg_value_error(sp, 0);
                return 0;
            }
            // The first component ends up in the high byte. "rgb(10%, 20, 300)" gives 25 (25.5 cut
            // off), 20 and 0 (300 is out of range), which packs to 0x191400.
            rgb = rgb << 8 | c;
        }
        if (svg_get_numtok(sp) != SVG_TT_CLOSE)
        {
            svg_value_error(sp, 0);
            return 0;
        }
        return rgb;
    }
    // Room for 31 characters and the terminator. A longer word skips both lookups, keeps rgb at -1
    // and is reported as a wrong value below.
    char name[32];
    int rgb = -1;
    if (n < sizeof name)
    {
        for (size_t i = 0; i < n; ++i)
            name[i] = (char)pdc_tolower((unsigned char)t[i]);
        name[n] = 0;
        rgb = svg_keyword_color(name);
        if (rgb < 0)
        {
            // Reached when svg_keyword_color does not know the name, so on a clash the keyword
            // colour wins over the system colour. The lambda returns an ordering rather than plain
            // equality, which is why the table order is checked at compile time.
            int k = pdc_tab_search(sys_colors, (int)(sizeof sys_colors / sizeof sys_colors[0]),
                                   [&name](const auto &r) { return strcmp(name, r.name); });
            if (k >= 0)
                rgb = sys_colors[k].rgb;
        }
    }
    // An unknown name is reported by its own text; a known one must stand alone.
    if (rgb < 0 || svg_get_strtok(sp) != SVG_TT_END)
    {
        svg_value_error(sp, 0);
        return 0;
    }
    return rgb;
}

// The url reference whose keyword "url" is the current token: "(", the IRI, quoted or up to
// ")", then ")". White space may stand inside the parentheses, as CSS allows.
void get_url(svg_parser *sp, svg_an *v)
{
    svg_scan *sc = scan(sp);
    PDC_ASSERT(sp->pdc, sc->type == SVG_TT_KEYWORD && sc->key == SVG_KW_URL);
    if (svg_get_strtok(sp) != SVG_TT_OPEN)
    {
        svg_value_error(sp, 0);
        return;
    }
    // The IRI is taken straight from the text, since the scanner would split it at commas and
    // parentheses. Every path below must therefore move sc->pos past what it consumed before
    // another token is read.
    const char *s = sc->pos;
    while (svg_is_space(*s))
        ++s;
    const char *iri, *end;
    if (*s == '"' || *s == '\'')
    {
        // The IRI runs to the next quote of the same kind, so a ")" or the other quote character
        // inside it belongs to the IRI.
        iri = s + 1;
        end = strchr(iri, *s);
        if (end == nullptr)
        {
            // Without a closing quote the rest of the text is used up. The position and token are
            // set to the end of the value first, so that the error does not refer to the "(" read
            // last.
            sc->pos = s + strlen(s);
            sc->type = SVG_TT_END;
            svg_value_error(sp, 0);
            return;
        }
        sc->pos = end + 1;
        while (svg_is_space(*sc->pos))
            ++sc->pos;
        if (*sc->pos != ')')
        {
            // Something other than ")" follows the closing quote. The whole rest of the text is
            // made the current token, so that the error is about that rest, or about the end if
            // nothing is left.
            sc->tok = sc->pos;
            sc->toklen = strlen(sc->pos);
            sc->type = *sc->pos == 0 ? SVG_TT_END : SVG_TT_STRING;
            svg_value_error(sp, 0);
            return;
        }
        ++sc->pos;
    }
    else
    {
        iri = s;
        const char *close = strchr(s, ')');
        if (close == nullptr)
        {
            sc->pos = s + strlen(s);
            sc->type = SVG_TT_END;
            svg_value_error(sp, 0);
            return;
        }
        // Without quotes the first ")" ends the IRI. "url( #a )" yields the two bytes "#a":
        // leading space was skipped above and trailing space is cut below.
        sc->pos = close + 1;
        end = close;
        // The test against `iri` stops the trimming when nothing is left, so "url( )" passes a
        // length of 0 on to svg_read_iri.
        while (end > iri && svg_is_space(end[-1]))
            --end;
    }
    // A "data:" URL without data cannot be read later either: it ends the document.
    if (!svg_read_iri(sp, v, iri, (size_t)(end - iri), true))
    {
        sc->type = SVG_TT_END;
        svg_value_error(sp, 1);
    }
}

// ---- single tokens

void ctor_key(svg_parser *sp, svg_an *v)
{
    if (svg_get_strtok(sp) != SVG_TT_KEYWORD)
        svg_value_error(sp, 0);
    v->u.key = scan(sp)->key;
}

void ctor_num(svg_parser *sp, svg_an *v)
{
    v->u.len.num = svg_get_number(sp);
}

// The union was zeroed before, and a keyword code is not 0. A reader can therefore tell the two
// forms apart by u.len.key: non-zero for a keyword, 0 for a number.
void ctor_key_num(svg_parser *sp, svg_an *v)
{
    int type = svg_get_numtok(sp);
    if (type == SVG_TT_KEYWORD)
        v->u.len.key = scan(sp)->key;
    else
        v->u.len.num = svg_tok_number(sp);
}

void ctor_unum(svg_parser *sp, svg_an *v)
{
    int unit;
    v->u.len.num = svg_get_unum(sp, &unit);
    // The unit is kept beside the union, not in it, so clearing v->u does not reset it;
    // svg_build_typed clears both before the scanner runs.
    v->unit = (uint8_t)unit;
}

void ctor_key_unum(svg_parser *sp, svg_an *v)
{
    if (svg_get_numtok(sp) == SVG_TT_KEYWORD)
    {
        v->u.len.key = scan(sp)->key;
        return;
    }
    int unit;
    v->u.len.num = svg_tok_unum(sp, &unit);
    v->unit = (uint8_t)unit;
}

void ctor_color(svg_parser *sp, svg_an *v)
{
    // get_rgbcolor looks at the current token and does not fetch one, so the token has to be read
    // here as a string.
    svg_get_strtok(sp);
    v->u.color = get_rgbcolor(sp);
}

// ---- paints and links

void ctor_paint(svg_parser *sp, svg_an *v)
{
    svg_scan *sc = scan(sp);
    int type = svg_get_strtok(sp);
    // -1 means that no fallback was given. It is set ahead of the branches so that every form of
    // paint carries it, not just references.
    v->u.ref.fallback = -1;
    if (type == SVG_TT_STRING)
    {
        v->sub = SVG_PAINT_COLOR;
        v->u.ref.color = get_rgbcolor(sp);
        return;
    }
    if (type != SVG_TT_KEYWORD)
    {
        svg_value_error(sp, 0);
        return;
    }
    switch (sc->key)
    {
    // The reference is the one case that breaks out of the switch, as more text may follow it; the
    // other keywords are complete and return at once.
    case SVG_KW_URL:
        v->sub = SVG_PAINT_URL;
        break;
    case SVG_KW_CURRENTCOLOR:
        v->sub = SVG_PAINT_CURRENTCOLOR;
        return;
    case SVG_KW_INHERIT:
        v->sub = SVG_PAINT_INHERIT;
        return;
    default:
        v->sub = SVG_PAINT_NONE;
        return;
    }
    get_url(sp, v);
    type = svg_get_strtok(sp);
    if (type == SVG_TT_END)
        return;
    // What to paint when the reference cannot be used: a colour, nothing, or currentColor.
    if (type == SVG_TT_KEYWORD && sc->key == SVG_KW_NONE)
        return;
    if (type == SVG_TT_KEYWORD && sc->key == SVG_KW_CURRENTCOLOR)
    {
        v->u.ref.fallback = SVG_FALLBACK_CURRENTCOLOR;
        return;
    }
    // The token fetched above is reused as the colour. A keyword that is neither "none" nor
    // "currentColor" is no string and so ends in the value error there.
    v->u.ref.fallback = get_rgbcolor(sp);
    svg_log(sp, 5, "\t\t\t[fallback color=%06X]\n", v->u.ref.fallback);
}

// A url reference, or "none" or "inherit", which give the link kind `none_kind`: no link for
// clip-path, a file link without name for markers and masks.
void ctor_link(svg_parser *sp, svg_an *v, int none_kind)
{
    // Set before the first token is read: a keyword other than "url" then needs no further work,
    // and this link kind is the result.
    v->link = (int16_t)none_kind;
    if (svg_get_strtok(sp) != SVG_TT_KEYWORD)
    {
        svg_value_error(sp, 0);
        return;
    }
    if (scan(sp)->key == SVG_KW_URL)
        get_url(sp, v);
}

void ctor_color_profile(svg_parser *sp, svg_an *v)
{
    svg_scan *sc = scan(sp);
    int type = svg_get_strtok(sp);
    // The three outcomes are told apart by key and name: "auto" is the preset, a keyword replaces
    // it, and a profile name gives "none" together with a non-null name.
    v->u.profile.key = SVG_KW_AUTO;
    if (type == SVG_TT_KEYWORD)
        v->u.profile.key = sc->key;
    else if (type == SVG_TT_STRING)
    {
        v->u.profile.key = SVG_KW_NONE;
        char *name = (char *)pdc_malloc(sp->pdc, sc->toklen + 1, "svg_ctor_an_color_profile");
        memcpy(name, sc->tok, sc->toklen);
        name[sc->toklen] = 0;
        // The copy is owned by the value from here on; svg_typed_release frees it and
        // svg_typed_copy duplicates it.
        v->u.profile.name = name;
    }
    else
        svg_value_error(sp, 0);
}

// ---- lists

// Reads numbers (with units when `units` is set, else plain numbers), separated by white
// space or one comma, into the arrays when they are given; their count.
int read_numbers(svg_parser *sp, double *nums, uint8_t *units, bool with_units)
{
    // Called twice by number_list, first without arrays to count and then with arrays of that
    // size. Both passes must take the same tokens, or the second would write past the arrays.
    int n = 0;
    for (;;)
    {
        // The end is accepted before any number, also behind a comma: "1, 2 3" and "1, 2 3," both
        // give 3, and an empty value gives 0.
        if (svg_get_numtok(sp) == SVG_TT_END)
            return n;
        int unit = SVG_U_NONE;
        double d = with_units ? svg_tok_unum(sp, &unit) : svg_tok_number(sp);
        if (nums != nullptr)
            nums[n] = d;
        if (units != nullptr)
            units[n] = (uint8_t)unit;
        // Raises while n still fits, because the increment below would overflow the int.
        if (n == 2147483647)
            svg_value_error(sp, 0);
        ++n;
        if (svg_get_numtok(sp) != SVG_TT_COMMA)
            push_back(sp);
    }
}

void number_list(svg_parser *sp, svg_an *v, bool with_units)
{
    svg_numlist *l = &v->u.list;
    // First pass, for the count alone. An empty value leaves with count 0 and both arrays null,
    // which the callers read as an empty list.
    int n = read_numbers(sp, nullptr, nullptr, with_units);
    if (n == 0)
        return;
    // The counting pass has used up the text, so the scanner must return to the start before the
    // numbers are stored.
    svg_rewind_value(sp);
    l->nums = (double *)pdc_malloc(
        sp->pdc, pdc_mul_size(sp->pdc, (size_t)n, sizeof(double), "svg_ctor_an_num_list"),
        "svg_ctor_an_num_list");
    if (with_units)
        l->units = (uint8_t *)pdc_malloc(sp->pdc, (size_t)n, "svg_ctor_an_unum_list");
    // The count is stored after both arrays exist and are filled. If the second pass raises,
    // svg_typed_release still frees the arrays, since it does not depend on the count for them.
    l->count = read_numbers(sp, l->nums, l->units, with_units);
}

// A list that must hold between `min` and `max` numbers; a value outside is wrong input,
// reported like any other wrong value.
void bounded_list(svg_parser *sp, svg_an *v, bool with_units, int min, int max)
{
    number_list(sp, v, with_units);
    if (v->u.list.count >= min && v->u.list.count <= max)
        return;
    svg_scan *sc = scan(sp);
    // Both callers pass a minimum of 1, so too few numbers means none at all, and the error is
    // reported at the end of the value.
    if (v->u.list.count == 0)
        sc->type = SVG_TT_END;
    else
    {
        // the first number too many
        svg_rewind_value(sp);
        // Reads max + 1 numbers, stepping over the comma before each. With max 2 and "1,2,3" the
        // tokens taken are 1, then 2, then 3, and the error names the 3. A max of 2147483647 does
        // not get here, as no count can exceed it.
        for (int i = 0; i <= max; ++i)
            if (svg_get_numtok(sp) == SVG_TT_COMMA)
                svg_get_numtok(sp);
    }
    svg_value_error(sp, 0);
}

void ctor_key_unum_list(svg_parser *sp, svg_an *v)
{
    if (svg_get_numtok(sp) == SVG_TT_KEYWORD)
    {
        v->u.list.key = scan(sp)->key;
        return;
    }
    // The first token was no keyword and belongs to the list, so it is handed back before
    // number_list starts counting.
    push_back(sp);
    number_list(sp, v, true);
}

// Keywords while the tokens are keywords, each followed by at most one comma.
int read_keys(svg_parser *sp, int *keys)
{
    // Used in two passes like read_numbers: a null array only counts. The first token that is no
    // keyword ends the list.
    int n = 0;
    while (svg_get_strtok(sp) == SVG_TT_KEYWORD)
    {
        if (keys != nullptr)
            keys[n] = scan(sp)->key;
        ++n;
        if (svg_get_strtok(sp) != SVG_TT_COMMA)
            push_back(sp);
    }
    return n;
}

void ctor_key_list(svg_parser *sp, svg_an *v)
{
    // Without a leading keyword the value stays an empty list: null array and count 0.
    int n = read_keys(sp, nullptr);
    if (n == 0)
        return;
    svg_rewind_value(sp);
    v->u.keys.keys = (int *)pdc_malloc(
        sp->pdc, pdc_mul_size(sp->pdc, (size_t)n, sizeof(int), "svg_ctor_an_key_list"),
        "svg_ctor_an_key_list");
    v->u.keys.count = read_keys(sp, v->u.keys.keys);
}

// The number of comma-separated items of the value.
int count_items(svg_parser *sp)
{
    svg_scan *sc = scan(sp);
    int nkeys = sc->nkeys;
    // With no keywords known, each word reads as a string, so commas alone decide the count. The
    // keyword count is put back before the real pass.
    sc->nkeys = 0;
    // Starts at 1 because n commas separate n + 1 items: "a, b, c" gives 3. item_end asks for a
    // further item only after a comma, so the arrays sized by this count cannot be overrun.
    int n = 1, type;
    while ((type = svg_get_strtok(sp)) != SVG_TT_END)
        if (type == SVG_TT_COMMA && n < 2147483647)
            ++n;
    sc->nkeys = nkeys;
    svg_rewind_value(sp);
    return n;
}

// Joins the current string and the strings after it with single spaces into a new text.
char *joined_name(svg_parser *sp)
{
    svg_scan *sc = scan(sp);
    // The first word is remembered here because each token call below replaces sc->tok.
    const char *first = sc->tok;
    size_t len = sc->toklen;
    // The words of one name lie in the text in order: measure, then copy.
    int nkeys = sc->nkeys;
    // Keywords are switched off while the name is joined, so a later word that happens to be a
    // keyword is still taken as part of the name.
    sc->nkeys = 0;
    size_t total = len;
    // The text is walked twice from this position. For "Times  New Roman" the first walk measures
    // 5 + 1 + 3 + 1 + 5 = 15 bytes, the second copies the words with one space between them
    // whatever stood there.
    const char *save = sc->pos;
    while (svg_get_strtok(sp) == SVG_TT_STRING)
        total += 1 + sc->toklen;
    sc->pos = save;
    char *name = (char *)pdc_malloc(sp->pdc, total + 1, "svg_get_font_family_item");
    memcpy(name, first, len);
    size_t k = len;
    // Leaves the token behind the name as the current one; item_end relies on that and does not
    // read a token itself.
    while (svg_get_strtok(sp) == SVG_TT_STRING)
    {
        name[k++] = ' ';
        memcpy(name + k, sc->tok, sc->toklen);
        k += sc->toklen;
    }
    name[k] = 0;
    sc->nkeys = nkeys;
    return name;
}

// After an item: a comma is stepped over, the end accepted, anything else is an error.
// Whether more items follow.
bool item_end(svg_parser *sp)
{
    int type = scan(sp)->type;
    if (type == SVG_TT_END)
        return false;
    if (type != SVG_TT_COMMA)
        svg_value_error(sp, 0);
    // The comma is still the current token. The caller must read the first token of the next item
    // before it goes round its loop.
    return true;
}

void alloc_names(svg_parser *sp, svg_namelist *l, int n, bool codes)
{
    size_t bytes = pdc_mul_size(sp->pdc, (size_t)n, sizeof(char *), "svg_ctor_an_name_list");
    // Zeroed memory, with the count set to the full size at once: when an error cuts the reading
    // short, svg_typed_release walks all entries and finds null for those not filled yet.
    l->names = (char **)pdc_calloc(sp->pdc, bytes, "svg_ctor_an_name_list");
    l->count = n;
    if (codes)
        l->codes = (int *)pdc_calloc(
            sp->pdc, pdc_mul_size(sp->pdc, (size_t)n, sizeof(int), "svg_ctor_an_font_family"),
            "svg_ctor_an_font_family");
}

void ctor_name_list(svg_parser *sp, svg_an *v)
{
    svg_namelist *l = &v->u.names;
    alloc_names(sp, l, count_items(sp), false);
    int i = 0;
    svg_get_strtok(sp);
    for (;;)
    {
        // A keyword is accepted as a name here, unlike in ctor_font_family, where it is stored by
        // its code.
        if (scan(sp)->type != SVG_TT_STRING && scan(sp)->type != SVG_TT_KEYWORD)
            svg_value_error(sp, 0);
        l->names[i++] = joined_name(sp);
        if (!item_end(sp))
            break;
        svg_get_strtok(sp);
    }
    l->count = i;
    if (sp->loglevel >= 6)
    {
        svg_log(sp, 6, "\t\t\t\t%2d names: ", i);
        for (int k = 0; k < i; ++k)
            svg_log(sp, 6, "%s\"%a\"", k == 0 ? "" : " ", l->names[k]);
        svg_log(sp, 6, "\n");
    }
}

void ctor_font_family(svg_parser *sp, svg_an *v)
{
    svg_namelist *l = &v->u.names;
    svg_scan *sc = scan(sp);
    int count = count_items(sp);
    svg_log(sp, 5, "\t\t\t[%d font families detected]\n", count);
    alloc_names(sp, l, count, true);
    bool inherit = false;
    int i = 0;
    svg_get_strtok(sp);
    for (;;)
    {
        // Each entry uses one of the two arrays: a family name has a non-null names[i] and code 0,
        // a keyword has a null name and its code.
        if (sc->type == SVG_TT_STRING)
            l->names[i] = joined_name(sp);
        else if (sc->type == SVG_TT_KEYWORD)
        {
            l->codes[i] = sc->key;
            inherit = inherit || sc->key == SVG_KW_INHERIT;
            // joined_name has already moved on to the token behind the name; for a keyword this is
            // done here. A further word behind the keyword is then an error in item_end.
            svg_get_strtok(sp);
        }
        else
            svg_value_error(sp, 0);
        ++i;
        if (!item_end(sp))
            break;
        svg_get_strtok(sp);
    }
    l->count = i;
    if (sp->loglevel >= 6)
    {
        svg_log(sp, 6, "\t\t\t\t");
        for (int k = 0; k < i; ++k)
            if (l->names[k] != nullptr)
                svg_log(sp, 6, "\"%a\" ", l->names[k]);
            else if (l->codes[k] == SVG_KW_INHERIT)
                svg_log(sp, 6, "inherit ");
            else
                svg_log(sp, 6, "generics=%d ", l->codes[k]);
        svg_log(sp, 6, "\n");
        if (inherit && i > 1)
            svg_log(sp, 6, "\t\t\t\t\"inherit\" is dominant\n");
    }
    // One "inherit" anywhere replaces the whole list: "Arial, inherit" becomes a single entry with
    // a null name and the code of "inherit".
    if (inherit)
    {
        for (int k = 0; k < i; ++k)
        {
            // The names are freed before the count drops to 1, because svg_typed_release looks at
            // no entry beyond the count. Setting them to null keeps the first one from being freed
            // again.
            pdc_free(sp->pdc, l->names[k]);
            l->names[k] = nullptr;
        }
        l->codes[0] = SVG_KW_INHERIT;
        l->count = 1;
    }
}

// ---- other compound kinds

void ctor_aspect(svg_parser *sp, svg_an *v)
{
    svg_aspect *a = &v->u.aspect;
    // The presets are the result for an empty value. The keywords may come in any order, and of
    // several alignments the last one stays.
    a->defer = 0;
    a->meet = 1;
    a->align = SVG_KW_XMINYMIN;
    int type;
    while ((type = svg_get_strtok(sp)) != SVG_TT_END)
    {
        if (type != SVG_TT_KEYWORD)
        {
            svg_value_error(sp, 0);
            return;
        }
        int key = scan(sp)->key;
        if (key == SVG_KW_DEFER)
            a->defer = 1;
        else if (key == SVG_KW_SLICE)
            a->meet = 0;
        else if (key != SVG_KW_MEET)
            a->align = key;
    }
}

void ctor_clip(svg_parser *sp, svg_an *v)
{
    svg_clip *c = (svg_clip *)pdc_calloc(sp->pdc, sizeof(svg_clip), "svg_ctor_an_clip");
    // Attached to the value before anything can raise, so that svg_typed_release finds and frees
    // the block after an error.
    v->u.clip = c;
    // An empty value returns with this key, so it means the same as "none"; the rectangle is
    // filled in only for "rect".
    c->key = SVG_KW_NONE;
    int type = svg_get_strtok(sp);
    if (type == SVG_TT_END)
        return;
    if (type != SVG_TT_KEYWORD)
    {
        svg_value_error(sp, 0);
        return;
    }
    c->key = scan(sp)->key;
    if (c->key != SVG_KW_RECT)
        return;
    if (svg_get_numtok(sp) != SVG_TT_OPEN)
    {
        svg_value_error(sp, 0);
        return;
    }
    c->rect[0] = svg_get_number(sp);
    for (int i = 1; i < 4; ++i)
        c->rect[i] = svg_get_number_sep(sp);
    if (svg_get_numtok(sp) != SVG_TT_CLOSE)
        svg_value_error(sp, 0);
}

void ctor_viewbox(svg_parser *sp, svg_an *v)
{
    double *box = (double *)pdc_calloc(sp->pdc, 4 * sizeof(double), "svg_ctor_an_viewbox");
    v->u.box = box;
    // The first number has nothing before it; the other three are read by the call that deals with
    // a separator as well. The array is already owned by the value at this point.
    box[0] = svg_get_number(sp);
    for (int i = 1; i < 4; ++i)
        box[i] = svg_get_number_sep(sp);
}

// ---- transforms

// r = f applied after l: points go through l first.
void compose(const double f[6], const double l[6], double r[6])
{
    // Matrices are {a, b, c, d, e, f} with x' = ax + cy + e and y' = bx + dy + f. Scaling by 2
    // after a shift of 5 in x gives {2, 0, 0, 2, 10, 0}, so x = 1 goes to 12.
    double t[6] = {f[0] * l[0] + f[2] * l[1],        f[1] * l[0] + f[3] * l[1],
                   f[0] * l[2] + f[2] * l[3],        f[1] * l[2] + f[3] * l[3],
                   f[0] * l[4] + f[2] * l[5] + f[4], f[1] * l[4] + f[3] * l[5] + f[5]};
    // Computed in a temporary first, because callers pass the same array as an input and as the
    // result.
    memcpy(r, t, sizeof t);
}

// One transform function whose keyword is the current token: its kind and numbers.
void trafo_function(svg_parser *sp, int *kind, double p[6])
{
    svg_scan *sc = scan(sp);
    // Kept in a local because the key belongs to the current token, and the next call reads
    // another one.
    int key = sc->key;
    if (svg_get_numtok(sp) != SVG_TT_OPEN)
    {
        svg_value_error(sp, 0);
        return;
    }
    p[0] = svg_get_number(sp);
    switch (key)
    {
    case SVG_KW_MATRIX:
        for (int i = 1; i < 6; ++i)
            p[i] = svg_get_number_sep(sp);
        *kind = SVG_TRAFO_MATRIX;
        break;
    case SVG_KW_ROTATE:
        // With the angle alone the ")" is now consumed, so this path returns and does not reach
        // the common check for it at the end.
        if (svg_get_numtok(sp) == SVG_TT_CLOSE)
        {
            *kind = SVG_TRAFO_ROTATE;
            return;
        }
        {
            // The token read by the test above is already the start of cx, so cx is taken from the
            // current token and cy from the next. The two initialisers run in that order.
            double cx = svg_tok_number_sep(sp), cy = svg_get_number_sep(sp);
            double r[6], t1[6] = {1, 0, 0, 1, cx, cy}, t2[6] = {1, 0, 0, 1, -cx, -cy};
            svg_trafo_kind_matrix(SVG_TRAFO_ROTATE, p, r);
            // Builds shift to (cx, cy) after rotation after shift by (-cx, -cy), which leaves the
            // centre in place. The last step overwrites the angle in p with the finished matrix,
            // so the kind must change along with it.
            compose(t1, r, r);
            compose(r, t2, p);
            *kind = SVG_TRAFO_MATRIX;
        }
        break;
    case SVG_KW_SCALE:
    case SVG_KW_TRANSLATE:
        *kind = key == SVG_KW_SCALE ? SVG_TRAFO_SCALE1 : SVG_TRAFO_TRANSLATE1;
        // One number keeps the short kind: svg_trafo_kind_matrix then scales both axes by it, or
        // shifts in x with y at 0. A second number switches to the kind with two values.
        if (svg_get_numtok(sp) == SVG_TT_CLOSE)
            return;
        p[1] = svg_tok_number_sep(sp);
        *kind = key == SVG_KW_SCALE ? SVG_TRAFO_SCALE : SVG_TRAFO_TRANSLATE;
        break;
    case SVG_KW_SKEWX:
        *kind = SVG_TRAFO_SKEWX;
        break;
    case SVG_KW_SKEWY:
        *kind = SVG_TRAFO_SKEWY;
        break;
    // Any other keyword here counts as an internal error, not as wrong input.
    default:
        PDC_ASSERT(sp->pdc, false);
        return;
    }
    if (svg_get_numtok(sp) != SVG_TT_CLOSE)
        svg_value_error(sp, 0);
}

// false for a list without any function: the attribute then has no value.
bool ctor_trafo(svg_parser *sp, svg_an *v)
{
    int type = svg_get_numtok(sp);
    if (type == SVG_TT_END)
        return false;
    if (type != SVG_TT_KEYWORD)
    {
        svg_value_error(sp, 0);
        return false;
    }
    svg_trafo *t = (svg_trafo *)pdc_calloc(sp->pdc, sizeof(svg_trafo), "svg_anew_an_trafo");
    // Attached before the function is read, so an error inside it does not lose the block.
    v->u.trafo = t;
    trafo_function(sp, &t->kind, t->p);
    int nfunc = 1;
    double m[6];
    for (;;)
    {
        // Functions may be separated by any number of commas or by none.
        while ((type = svg_get_numtok(sp)) == SVG_TT_COMMA)
            ;
        if (type == SVG_TT_END)
            break;
        if (type != SVG_TT_KEYWORD)
        {
            svg_value_error(sp, 0);
            return false;
        }
        // A single function keeps its own kind and numbers. The second one is what turns the
        // stored value into a matrix, starting from the first function.
        if (nfunc++ == 1)
        {
            svg_trafo_kind_matrix(t->kind, t->p, m);
            t->kind = SVG_TRAFO_MATRIX;
        }
        int kind = 0;
        double p[6] = {0, 0, 0, 0, 0, 0}, fm[6];
        trafo_function(sp, &kind, p);
        svg_trafo_kind_matrix(kind, p, fm);
        // The later function is applied to a point first. "translate(10) scale(2)" combines {1, 0,
        // 0, 1, 10, 0} and {2, 0, 0, 2, 0, 0} to {2, 0, 0, 2, 10, 0}, so x = 1 goes to 12.
        compose(m, fm, m);
    }
    if (nfunc > 1)
        memcpy(t->p, m, sizeof m);
    return true;
}

// Most values are one keyword or one number as the scanner would read it: those are read
// here, without the scanner and its try level. False leaves the value to the scanner, which
// reads every other form and reports what is wrong.
bool quick_typed(svg_parser *sp, svg_an *v, const svg_attr_row *row)
{
    // Any space, comma, quote or parenthesis means more than one token, and an empty text means
    // none; both are left to the scanner. Fields may have been written when this returns false, so
    // the caller has to clear them.
    const char *t = v->text;
    size_t n = 0;
    for (char c; (c = t[n]) != 0; ++n)
        if (svg_is_space(c) || c == '(' || c == ')' || c == ',' || c == '"' || c == '\'')
            return false;
    if (n == 0)
        return false;
    bool nocase = sp->scan.nocase;
    // The whole text has to match a keyword of this attribute; 0 means that none does.
    int key = svg_find_keyword(row->keys, row->nkeys, t, n, nocase);
    switch (row->kind)
    {
    case SVG_K_AN_KEY:
        v->u.key = key;
        return key != 0;
    case SVG_K_AN_PAINT:
        // Colour names and a bare "url" go to the scanner, the latter because it lacks its
        // reference. "#" colours of a valid length and the remaining keywords are settled here.
        if (key == SVG_KW_URL || (key == 0 && (t[0] != '#' || hex_color(t, n) < 0)))
            return false;
        v->u.ref.fallback = -1;
        if (key == 0)
        {
            v->sub = SVG_PAINT_COLOR;
            v->u.ref.color = hex_color(t, n);
            svg_log(sp, 6, "\t\t\t[rgbcolor=#%06X]\n", v->u.ref.color);
        }
        else
            v->sub = key == SVG_KW_CURRENTCOLOR ? SVG_PAINT_CURRENTCOLOR
                     : key == SVG_KW_INHERIT    ? SVG_PAINT_INHERIT
                                                : SVG_PAINT_NONE;
        return true;
    case SVG_K_AN_NUM:
    case SVG_K_AN_KEY_NUM:
    case SVG_K_AN_UNUM:
    case SVG_K_AN_KEY_UNUM:
    {
        bool keyed = row->kind == SVG_K_AN_KEY_NUM || row->kind == SVG_K_AN_KEY_UNUM;
        // A match in a row of a purely numeric kind is not accepted here and goes to the scanner.
        if (key != 0)
        {
            v->u.len.key = key;
            return keyed;
        }
        // a word read as a string first is no number
        char c = t[0];
        if ((row->flags & SVG_AF_W) != 0 || !(c == '+' || c == '-' || c == '.' || svg_is_digit(c)))
            return false;
        double rval;
        int ival, unit;
        int type = svg_try_unumtok(t, t + n, &rval, &ival, &unit, nocase);
        bool units = row->kind == SVG_K_AN_UNUM || row->kind == SVG_K_AN_KEY_UNUM;
        // Units are taken just for the two kinds that store them: "12pt" gives 12 and its unit
        // there, while for a plain number it is left to the scanner to judge.
        if (type == SVG_TT_INT || type == SVG_TT_REAL)
            v->u.len.num = type == SVG_TT_INT ? ival : rval;
        else if (units && (type == SVG_TT_DIMENSION || type == SVG_TT_PERCENT))
        {
            v->u.len.num = rval;
            v->unit = (uint8_t)unit;
        }
        else
            return false;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// Returns whether the value can be used. Kinds read elsewhere pass through untouched; the others
// try quick_typed and then their constructor inside a try level. On false, whatever a constructor
// had allocated has been freed.
bool svg_build_typed(svg_parser *sp, svg_an *v, const char *elem)
{
    pdc_core *pdc = sp->pdc;
    const svg_attr_row *row = &svg_attr_table[v->index];
    svg_kind kind = row->kind;
    if (kind == SVG_K_NONE || kind == SVG_K_AN_STRING || kind == SVG_K_AN_HREF ||
        kind == SVG_K_AN_PATH)
        return true;
    svg_scan *sc = &sp->scan;
    // Must be set before quick_typed, which takes the keyword comparison mode from the scanner.
    sc->nocase = sp->prop_name != nullptr;
    if (quick_typed(sp, v, row))
        return true;
    memset(&v->u, 0, sizeof v->u); // what the quick look left
    v->sub = v->unit = 0;
    svg_scan_begin(sp, v->index, v->text);
    // Only a value error that says so drops the value; any other error ends the document.
    sp->keep_value = true;
    // Assigned between setjmp and a possible longjmp; without volatile its value could be
    // indeterminate after the jump.
    volatile bool have = true;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // The first token decides how a word reads: as text, or as a number when it is one.
        if ((row->flags & SVG_AF_W) != 0)
            svg_get_strtok(sp);
        else
            svg_get_numtok(sp);
        // The token is handed back as it was read, so the first token call in the constructor gets
        // this reading, whichever of the two calls it makes.
        sc->pushback = true;
        switch (kind)
        {
        case SVG_K_AN_KEY:
            ctor_key(sp, v);
            break;
        case SVG_K_AN_COLOR:
            ctor_color(sp, v);
            break;
        case SVG_K_AN_NUM:
            ctor_num(sp, v);
            break;
        case SVG_K_AN_KEY_NUM:
            ctor_key_num(sp, v);
            break;
        case SVG_K_AN_UNUM:
            ctor_unum(sp, v);
            break;
        case SVG_K_AN_KEY_UNUM:
            ctor_key_unum(sp, v);
            break;
        case SVG_K_AN_NUM_PAIR:
            bounded_list(sp, v, false, 1, 2);
            break;
        case SVG_K_AN_KEY_LIST:
            ctor_key_list(sp, v);
            break;
        case SVG_K_AN_UNUM_LIST:
            number_list(sp, v, true);
            break;
        case SVG_K_AN_UNUM_LIST1:
            bounded_list(sp, v, true, 1, 2147483647);
            break;
        case SVG_K_AN_KEY_UNUM_LIST:
            ctor_key_unum_list(sp, v);
            break;
        case SVG_K_AN_NAME_LIST:
            ctor_name_list(sp, v);
            break;
        case SVG_K_AN_FONT_FAMILY:
            ctor_font_family(sp, v);
            break;
        case SVG_K_AN_PAINT:
            ctor_paint(sp, v);
            break;
        case SVG_K_AN_CLIP_PATH:
            ctor_link(sp, v, SVG_LINK_NONE);
            break;
        case SVG_K_AN_URL:
            ctor_link(sp, v, SVG_LINK_FILE);
            break;
        case SVG_K_AN_COLOR_PROFILE:
            ctor_color_profile(sp, v);
            break;
        case SVG_K_AN_CLIP:
            ctor_clip(sp, v);
            break;
        case SVG_K_AN_VIEWBOX:
            ctor_viewbox(sp, v);
            break;
        case SVG_K_AN_ASPECT:
            ctor_aspect(sp, v);
            break;
        case SVG_K_AN_TRAFO:
            // Among the constructors this one alone can end without a value and without an error,
            // for a list that holds no function.
            have = ctor_trafo(sp, v);
            break;
        default:
            break;
        }
    }
    if (pdc_catch_intern(pdc))
    {
        // The value may be half built. This works because the constructors attach each block to
        // the value before they go on reading.
        svg_typed_release(pdc, v);
        int num = pdc_get_errnum(pdc);
        // Two conditions must hold for the document to go on: the error cleared keep_value, and
        // its number lies in the range of value errors. Running out of memory, for example, is
        // passed on.
        bool dropped = !sp->keep_value && num >= SVG_E_INCOMPLETE_ATTR && num <= SVG_E_TOKEN_STYLE;
        sp->keep_value = true;
        if (!dropped)
        {
            // A value error that ends the document still gets the element's location added before
            // it is raised again.
            if (num >= SVG_E_INCOMPLETE_ATTR && num <= SVG_E_TOKEN_STYLE)
                svg_push_location(sp, elem);
            pdc_rethrow(pdc);
            return false;
        }
        svg_push_location(sp, elem);
        pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return false;
    }
    if (!have)
        svg_typed_release(pdc, v);
    return have;
}

// Frees what the value's kind owns and zeroes the union, so a later release sees null pointers. It
// also has to cope with values that an error left half built.
void svg_typed_release(pdc_core *pdc, svg_an *v)
{
    switch (svg_attr_table[v->index].kind)
    {
    case SVG_K_AN_NUM_PAIR:
    case SVG_K_AN_UNUM_LIST:
    case SVG_K_AN_UNUM_LIST1:
    case SVG_K_AN_KEY_UNUM_LIST:
        pdc_free(pdc, v->u.list.nums);
        pdc_free(pdc, v->u.list.units);
        break;
    case SVG_K_AN_KEY_LIST:
        pdc_free(pdc, v->u.keys.keys);
        break;
    case SVG_K_AN_NAME_LIST:
    case SVG_K_AN_FONT_FAMILY:
        for (int i = 0; v->u.names.names != nullptr && i < v->u.names.count; ++i)
            pdc_free(pdc, v->u.names.names[i]);
        pdc_free(pdc, v->u.names.names);
        pdc_free(pdc, v->u.names.codes);
        break;
    case SVG_K_AN_PAINT:
    case SVG_K_AN_CLIP_PATH:
    case SVG_K_AN_URL:
        pdc_free(pdc, v->u.ref.file);
        break;
    case SVG_K_AN_COLOR_PROFILE:
        pdc_free(pdc, v->u.profile.name);
        break;
    case SVG_K_AN_CLIP:
        pdc_free(pdc, v->u.clip);
        break;
    case SVG_K_AN_VIEWBOX:
        pdc_free(pdc, v->u.box);
        break;
    case SVG_K_AN_TRAFO:
        pdc_free(pdc, v->u.trafo);
        break;
    default:
        // Kinds that own nothing keep their number, keyword or colour; the clearing below is for
        // the kinds with pointers.
        return;
    }
    memset(&v->u, 0, sizeof v->u);
}

namespace
{

template <typename T> T *copy_array(pdc_core *pdc, const T *from, int n)
{
    // A missing or empty source gives null, so a copied list without units stays without units.
    if (from == nullptr || n <= 0)
        return nullptr;
    size_t bytes = pdc_mul_size(pdc, (size_t)n, sizeof(T), "svg_typed_copy");
    T *to = (T *)pdc_malloc(pdc, bytes, "svg_typed_copy");
    // A plain byte copy, so T must not hold pointers that the value owns.
    memcpy(to, from, bytes);
    return to;
}

template <typename T> T *copy_one(pdc_core *pdc, const T *from)
{
    return copy_array(pdc, from, 1);
}

} // namespace

void svg_typed_copy(pdc_core *pdc, svg_an *to, const svg_an *from)
{
    // Shallow first with every owned pointer cleared, so a raise leaves a releasable value.
    *to = *from;
    // The text is shared, not duplicated, so it has to live as long as either value. Whatever `to`
    // held before the call is overwritten without being freed.
    to->text = svg_keeps_text(from) ? from->text : nullptr;
    to->vfile = nullptr;
    to->path = nullptr;
    memset(&to->u, 0, sizeof to->u);
    if (from->vfile != nullptr)
        to->vfile = pdc_strdup(pdc, from->vfile);
    const auto &u = from->u;
    switch (svg_attr_table[from->index].kind)
    {
    case SVG_K_AN_NUM_PAIR:
    case SVG_K_AN_UNUM_LIST:
    case SVG_K_AN_UNUM_LIST1:
    case SVG_K_AN_KEY_UNUM_LIST:
        to->u.list.key = u.list.key;
        to->u.list.nums = copy_array(pdc, u.list.nums, u.list.count);
        to->u.list.units = copy_array(pdc, u.list.units, u.list.count);
        to->u.list.count = u.list.count;
        break;
    case SVG_K_AN_KEY_LIST:
        to->u.keys.keys = copy_array(pdc, u.keys.keys, u.keys.count);
        to->u.keys.count = u.keys.count;
        break;
    case SVG_K_AN_NAME_LIST:
    case SVG_K_AN_FONT_FAMILY:
        to->u.names.codes = copy_array(pdc, u.names.codes, u.names.count);
        to->u.names.names = (char **)pdc_calloc(
            pdc, pdc_mul_size(pdc, (size_t)u.names.count, sizeof(char *), "svg_typed_copy"),
            "svg_typed_copy");
        // The count is set while the entries are still null, so that a raise in the middle of the
        // loop leaves the names copied so far to svg_typed_release.
        to->u.names.count = u.names.count;
        for (int i = 0; i < u.names.count; ++i)
            if (u.names.names[i] != nullptr)
                to->u.names.names[i] = pdc_strdup(pdc, u.names.names[i]);
        break;
    case SVG_K_AN_PAINT:
    case SVG_K_AN_CLIP_PATH:
    case SVG_K_AN_URL:
        to->u.ref = u.ref;
        // The structure copy has just brought over the source's pointer. It is cleared before
        // pdc_strdup can raise, or a release of the copy would free the source's string.
        to->u.ref.file = nullptr;
        if (u.ref.file != nullptr)
            to->u.ref.file = pdc_strdup(pdc, u.ref.file);
        break;
    case SVG_K_AN_COLOR_PROFILE:
        to->u.profile.key = u.profile.key;
        if (u.profile.name != nullptr)
            to->u.profile.name = pdc_strdup(pdc, u.profile.name);
        break;
    case SVG_K_AN_CLIP:
        to->u.clip = copy_one(pdc, u.clip);
        break;
    case SVG_K_AN_VIEWBOX:
        to->u.box = copy_array(pdc, u.box, 4);
        break;
    case SVG_K_AN_TRAFO:
        to->u.trafo = copy_one(pdc, u.trafo);
        break;
    default:
        to->u = u; // nothing owned
        break;
    }
}

bool svg_keeps_text(const svg_an *v)
{
    // Properties keep theirs: the cascade's values, where "inherit" and the declaration as
    // written are asked for.
    if (v->index < SVG_PROP_COUNT)
        return true;
    switch (svg_attr_table[v->index].kind)
    {
    case SVG_K_AN_STRING:
    case SVG_K_AN_HREF:
    case SVG_K_AN_CLIP_PATH:
    case SVG_K_AN_URL:
        return true; // the text is the value, or the reference resolved at the end
    case SVG_K_AN_PATH:
        return v->path == nullptr; // data that recorded nothing, or wrong data
    default:
        return false;
    }
}

// The returned string still belongs to the value. It can be null even for a file link, as for a
// marker set to "none", which ctor_link gives this link kind without a name.
const char *svg_link_file(const svg_an *v)
{
    if (v->link != SVG_LINK_FILE)
        return nullptr;
    if (svg_attr_table[v->index].kind == SVG_K_AN_HREF)
        return v->text;
    switch (svg_attr_table[v->index].kind)
    {
    case SVG_K_AN_PAINT:
    case SVG_K_AN_CLIP_PATH:
    case SVG_K_AN_URL:
        return v->u.ref.file;
    default:
        return nullptr;
    }
}

// An unknown kind gives the identity matrix and false. The result is built apart from the input,
// so p and m may be the same array.
bool svg_trafo_kind_matrix(int kind, const double p[6], double m[6])
{
    pdc_matrix M;
    pdc_identity_matrix(&M);
    bool known = true;
    switch (kind)
    {
    case SVG_TRAFO_MATRIX:
        M = {p[0], p[1], p[2], p[3], p[4], p[5]};
        break;
    case SVG_TRAFO_ROTATE:
        pdc_rotation_matrix(p[0], &M);
        break;
    case SVG_TRAFO_SCALE1:
        pdc_scale_matrix(p[0], p[0], &M);
        break;
    case SVG_TRAFO_SCALE:
        pdc_scale_matrix(p[0], p[1], &M);
        break;
    case SVG_TRAFO_SKEWX: // c = tan(angle)
        pdc_skew_matrix(0.0, p[0], &M);
        break;
    case SVG_TRAFO_SKEWY: // b = tan(angle)
        pdc_skew_matrix(p[0], 0.0, &M);
        break;
    case SVG_TRAFO_TRANSLATE1:
        pdc_translation_matrix(p[0], 0.0, &M);
        break;
    case SVG_TRAFO_TRANSLATE:
        pdc_translation_matrix(p[0], p[1], &M);
        break;
    default:
        known = false;
        break;
    }
    const double out[6] = {M.a, M.b, M.c, M.d, M.e, M.f};
    memcpy(m, out, sizeof out);
    return known;
}

void svg_trafo_matrix(const svg_an *v, double m[6])
{
    const svg_trafo *t = v->u.trafo;
    double none[6] = {1, 0, 0, 1, 0, 0};
    // A value without a transform counts as the identity, so callers need no test of their own.
    if (t == nullptr)
        memcpy(m, none, sizeof none);
    else
        svg_trafo_kind_matrix(t->kind, t->p, m);
}

// Compares what two links point to, not the other parts of their values: a fallback colour, for
// instance, plays no role. Links of different kinds are unequal.
int svg_value_equal(pdc_core *pdc, const svg_an *a, const svg_an *b)
{
    if (a->link != b->link)
        return 0;
    switch (a->link)
    {
    case SVG_LINK_DATA:
        return a->vfile != nullptr && b->vfile != nullptr && strcmp(a->vfile, b->vfile) == 0;
    case SVG_LINK_LOCAL:
        // Local links are equal when their targets are the same; no name is compared.
        return a->target == b->target;
    case SVG_LINK_FILE:
    {
        const char *fa = svg_link_file(a), *fb = svg_link_file(b);
        // A missing name makes the two unequal, even when both are missing, so two markers set to
        // "none" do not count as equal.
        return fa != nullptr && fb != nullptr && strcmp(fa, fb) == 0;
    }
    default:
        // The remaining link kinds have nothing to compare, so asking for them is an error; a
        // caller must sort out values without a link first.
        pdc_error(pdc, 1926, "svg_parse", pdc_errprintf(pdc, "%d", __LINE__), nullptr, nullptr);
        return 0;
    }
}
