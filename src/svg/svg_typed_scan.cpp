// The scanner of attribute and property values: tokens, keywords of the attribute's row,
// numbers with units, and the value errors. It works on the value text in place.
#include <string.h>

#include "core/pdc_util.h"
#include "svg/svg_parser_priv.h"

namespace
{

// These three characters are tokens of their own and also end a word, so "rotate(45,10)" splits
// into six tokens without any blanks.
bool is_delim(char c)
{
    return c == '(' || c == ')' || c == ',';
}

// The length of the number that starts `s` (sign, digits, fraction, exponent), 0 when none.
size_t number_prefix(const char *s, size_t n)
{
    size_t i = 0, digits = 0;
    if (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;
    for (; i < n && svg_is_digit(s[i]); ++i)
        ++digits;
    if (i < n && s[i] == '.')
        for (++i; i < n && svg_is_digit(s[i]); ++i)
            ++digits;
    if (digits == 0)
        return 0;
    // The exponent counts only when a digit follows it: "2e-3" has length 4, but "1em" has length
    // 1, which leaves the "e" to the unit.
    if (i + 1 < n && (s[i] == 'e' || s[i] == 'E'))
    {
        size_t k = i + 1;
        if (s[k] == '+' || s[k] == '-')
            ++k;
        if (k < n && svg_is_digit(s[k]))
        {
            for (; k < n && svg_is_digit(s[k]); ++k)
                ;
            i = k;
        }
    }
    return i;
}

} // namespace

// Gives the code of the first matching row, or 0 for no match, so no row can use 0 as its code.
// Both words must end together; a mere prefix does not match. `t` needs no terminator.
int svg_find_keyword(const svg_keyword *keys, int nkeys, const char *t, size_t n, bool nocase)
{
    for (int i = 0; i < nkeys; ++i)
    {
        const char *w = keys[i].word;
        size_t k = 0;
        for (; k < n && w[k] != 0; ++k)
        {
            unsigned char a = (unsigned char)t[k], b = (unsigned char)w[k];
            // Characters below 'A' wrap to large unsigned values, so one comparison tests both
            // ends of the range.
            if (nocase && (unsigned)(a - 'A') < 26u)
                a = (unsigned char)(a + 32);
            if (nocase && (unsigned)(b - 'A') < 26u)
                b = (unsigned char)(b + 32);
            if (a != b)
                break;
        }
        if (k == n && w[k] == 0)
            return keys[i].code;
    }
    return 0;
}

// Must run before the first token of a value is read. The text is borrowed, not copied, and has to
// outlive the scan, including any rewind.
void svg_scan_begin(svg_parser *sp, int index, const char *text)
{
    svg_scan *sc = &sp->scan;
    const svg_attr_row *row = &svg_attr_table[index];
    sc->start = sc->pos = text;
    sc->keys = row->keys;
    sc->nkeys = row->nkeys;
    sc->pushback = false;
    sc->type = SVG_TT_END;
    sc->tok = text;
    sc->toklen = 0;
    sc->attr_index = index;
}

void svg_rewind_value(svg_parser *sp)
{
    sp->scan.pos = sp->scan.start;
    // Otherwise the next read would return the last token of the previous pass instead of the
    // first of this one.
    sp->scan.pushback = false;
}

// Reads the next token without looking at `pushback`, which the two getters handle. At the end
// `pos` stays on the terminator, so further calls return SVG_TT_END again.
int svg_scan_token(svg_parser *sp)
{
    svg_scan *sc = &sp->scan;
    const char *s = sc->pos;
    while (svg_is_space(*s))
        ++s;
    sc->key = 0;
    sc->unit = SVG_U_NONE;
    if (*s == 0)
    {
        sc->pos = s;
        sc->tok = s;
        sc->toklen = 0;
        return sc->type = SVG_TT_END;
    }
    if (*s == '"' || *s == '\'')
    {
        // Only the same kind of quote closes the string, so "a'b" in double quotes is one token.
        const char *close = strchr(s + 1, *s);
        sc->tok = s + 1;
        if (close == nullptr)
        {
            sc->toklen = 0;
            sc->pos = s + strlen(s);
            // Set before the report, because svg_value_error chooses the "incomplete" message by
            // this type.
            sc->type = SVG_TT_END;
            svg_value_error(sp, 0);
            return SVG_TT_END;
        }
        sc->toklen = (size_t)(close - s - 1);
        sc->pos = close + 1;
        return sc->type = SVG_TT_STRING;
    }
    sc->tok = s;
    if (is_delim(*s))
    {
        sc->toklen = 1;
        sc->pos = s + 1;
        return sc->type = *s == '(' ? SVG_TT_OPEN : *s == ')' ? SVG_TT_CLOSE : SVG_TT_COMMA;
    }
    const char *e = s;
    while (*e != 0 && !svg_is_space(*e) && !is_delim(*e))
        ++e;
    sc->toklen = (size_t)(e - s);
    sc->pos = e;
    // Keywords are tried before numbers, so svg_get_numtok never converts a word that is in the
    // row's list.
    int key = svg_find_keyword(sc->keys, sc->nkeys, s, sc->toklen, sc->nocase);
    if (key != 0)
    {
        sc->key = key;
        return sc->type = SVG_TT_KEYWORD;
    }
    return sc->type = SVG_TT_WORD;
}

// A pushed-back token returns once more with the type its first reader gave it, even if that was
// the other getter.
int svg_get_strtok(svg_parser *sp)
{
    svg_scan *sc = &sp->scan;
    if (sc->pushback)
    {
        sc->pushback = false;
        return sc->type;
    }
    if (svg_scan_token(sp) == SVG_TT_WORD)
        sc->type = SVG_TT_STRING;
    return sc->type;
}

int svg_get_numtok(svg_parser *sp)
{
    svg_scan *sc = &sp->scan;
    if (sc->pushback)
    {
        sc->pushback = false;
        return sc->type;
    }
    if (svg_scan_token(sp) != SVG_TT_WORD)
        return sc->type;
    char c = sc->tok[0];
    int type = 0;
    if (c == '+' || c == '-' || c == '.' || svg_is_digit(c))
    {
        type = svg_try_unumtok(sc->tok, sc->tok + sc->toklen, &sc->rval, &sc->ival, &sc->unit,
                               sc->nocase);
        // Numbers written without a separator ("10-5", "1.5.5", as minifiers write them)
        // end where a sign or a second point starts the next.
        size_t n = type == 0 ? number_prefix(sc->tok, sc->toklen) : 0;
        // For "10-5" the prefix is 2 long and a sign follows, so the token becomes "10" and the
        // next read starts at "-5". "10px-5" is not split, since "p" follows the digits.
        if (n > 0 && n < sc->toklen &&
            (sc->tok[n] == '+' || sc->tok[n] == '-' || sc->tok[n] == '.'))
        {
            type = svg_try_unumtok(sc->tok, sc->tok + n, &sc->rval, &sc->ival, &sc->unit);
            sc->toklen = n;
            sc->pos = sc->tok + n;
        }
    }
    // The result of svg_try_unumtok serves directly as the token type, so its return values must
    // agree with the SVG_TT_ codes.
    return sc->type = type != 0 ? type : SVG_TT_STRING;
}

double svg_tok_number(svg_parser *sp)
{
    const svg_scan *sc = &sp->scan;
    if (sc->type == SVG_TT_INT)
        return sc->ival;
    if (sc->type == SVG_TT_REAL)
        return sc->rval;
    svg_value_error(sp, 0);
    return 0.0;
}

double svg_get_number(svg_parser *sp)
{
    svg_get_numtok(sp);
    return svg_tok_number(sp);
}

// Also accepts units: "50%" gives 50 with SVG_U_PERCENT in `*unit`. The value is not converted to
// points.
double svg_tok_unum(svg_parser *sp, int *unit)
{
    const svg_scan *sc = &sp->scan;
    *unit = SVG_U_NONE;
    switch (sc->type)
    {
    case SVG_TT_INT:
        return sc->ival;
    case SVG_TT_REAL:
        return sc->rval;
    case SVG_TT_DIMENSION:
    case SVG_TT_PERCENT:
        *unit = sc->unit;
        return sc->rval;
    default:
        svg_value_error(sp, 0);
        return 0.0;
    }
}

double svg_get_unum(svg_parser *sp, int *unit)
{
    svg_get_numtok(sp);
    return svg_tok_unum(sp, unit);
}

double svg_tok_number_sep(svg_parser *sp)
{
    // Skips a single comma; in "1,,2" the second one is reported as a wrong token.
    if (sp->scan.type == SVG_TT_COMMA)
        svg_get_numtok(sp);
    return svg_tok_number(sp);
}

double svg_get_number_sep(svg_parser *sp)
{
    svg_get_numtok(sp);
    return svg_tok_number_sep(sp);
}

void svg_value_error(svg_parser *sp, int keep)
{
    pdc_core *pdc = sp->pdc;
    const svg_scan *sc = &sp->scan;
    sp->keep_value = keep != 0;
    const char *name = sp->prop_name != nullptr ? sp->prop_name
                                                : svg_attr_table[sc->attr_index].name;
    // Offset 0 is for an attribute, 1 for a property, 2 for a property inside a "style" attribute.
    // Both error families must keep their three codes consecutive in this order.
    int base = sp->prop_name == nullptr ? 0 : sp->in_style_attr ? 2 : 1;
    if (sc->type == SVG_TT_END)
    {
        pdc_error(pdc, SVG_E_INCOMPLETE_ATTR + base, name, nullptr, nullptr, nullptr);
        return;
    }
    // A quoted string's token is its text without the quotes.
    const char *tok = pdc_errprintf(pdc, "%.*s", (int)sc->toklen, sc->tok);
    pdc_error(pdc, SVG_E_TOKEN_ATTR + base, name, tok, nullptr, nullptr);
}
