// The style-sheet scanner and grammar: tokens of selectors, raw text of declaration values,
// and the recovery of CSS: a bad declaration or rule is dropped with a warning and the parse
// goes on after it, braces, brackets and parentheses counted while skipping.
#include "svg/css_parser.h"

#include <stdint.h>
#include <string.h>

#include "core/pdc_sort.h"
#include "core/pdc_util.h"
#include "svg/css_priv.h"

// Turns style-sheet text into the parser's rule records. css_parse loops over the top level; for a
// rule set, css_parse_selectors pulls tokens through css_next_token and css_parse_declarations
// reads the block, both filling scratch arrays whose texts are offsets into shared buffers.
// css_commit_ruleset copies that scratch into allocated blocks and rules, and css_reset_ruleset
// empties it for the next set. The functions share the reading position p->pos, and p->token is
// overwritten by the next token, so its text must be copied before reading on. After a selector
// error the last token read is handed to css_skip_rule, which continues from it.
enum css_token
{
    CSS_IDENT,
    CSS_ATKEYWORD,
    CSS_STRING,
    CSS_BADSTRING, // a string cut by a line end
    CSS_HASH,
    CSS_CLASS,
    CSS_PSEUDO,
    CSS_PSEUDO_ELEMENT,
    CSS_FUNCTION_PSEUDO, // ":name(": the token text is the name
    CSS_SEMICOLON,
    CSS_LBRACE,
    CSS_RBRACE,
    CSS_LPAREN,
    CSS_RPAREN,
    CSS_LBRACKET,
    CSS_RBRACKET,
    CSS_S,
    CSS_EQUALS,
    CSS_INCLUDES,
    CSS_DASHMATCH,
    CSS_PREFIXMATCH,
    CSS_SUFFIXMATCH,
    CSS_SUBSTRMATCH,
    CSS_DELIM,
    CSS_STAR,
    CSS_PLUS,
    CSS_COMMA,
    CSS_GREATER,
    CSS_TILDE,
    CSS_EOF
};

// ---- characters ----------------------------------------------------------------------------

static bool css_is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

static bool css_is_name_start(int c)
{
    // Bytes from 128 up count as letters, so UTF-8 names pass through undecoded. The argument must
    // come from an unsigned char; a negative value would fail the test.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 128;
}

static bool css_is_name_char(int c)
{
    return css_is_name_start(c) || (c >= '0' && c <= '9') || c == '-';
}

static int css_hex_value(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

static bool css_is_newline(int c)
{
    return c == '\n' || c == '\r' || c == '\f';
}

// A backslash starts an escape unless a line end follows it.
static bool css_valid_escape(const unsigned char *s)
{
    // A backslash before the final NUL counts as an escape too; css_read_escape then gives U+FFFD
    // and stays on the NUL. Reading s[1] stays inside the text because s[0] is not the NUL.
    return s[0] == '\\' && !css_is_newline(s[1]);
}

// Whether an identifier starts here.
static bool css_ident_start(const unsigned char *s)
{
    // A single "-" is not enough: "-x" and "--x" start an identifier, while "-1" does not.
    if (s[0] == '-')
        return css_is_name_start(s[1]) || s[1] == '-' || css_valid_escape(s + 1);
    return css_is_name_start(s[0]) || css_valid_escape(s);
}

static void css_put_utf8(pdc_core *pdc, css_buf *b, uint32_t cp)
{
    char u[4];
    size_t n;
    // The caller has already replaced surrogates and values above 0x10FFFF, so four bytes suffice.
    // For example 0xE9 becomes 0xC3 0xA9.
    if (cp < 0x80)
    {
        u[0] = static_cast<char>(cp);
        n = 1;
    }
    else if (cp < 0x800)
    {
        u[0] = static_cast<char>(0xC0 | (cp >> 6));
        u[1] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 2;
    }
    else if (cp < 0x10000)
    {
        u[0] = static_cast<char>(0xE0 | (cp >> 12));
        u[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        u[2] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 3;
    }
    else
    {
        u[0] = static_cast<char>(0xF0 | (cp >> 18));
        u[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        u[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        u[3] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 4;
    }
    css_buf_write(pdc, b, u, n);
}

// The escape at the backslash: its character appended, the position after it returned.
static const unsigned char *css_read_escape(pdc_core *pdc, const unsigned char *s, css_buf *b)
{
    s++;
    if (*s == 0)
    {
        css_put_utf8(pdc, b, 0xFFFD);
        return s;
    }
    if (css_hex_value(*s) < 0)
    {
        // A character that is not a hex digit stands for itself. Of a multi-byte character only
        // the lead byte is copied here; the remaining bytes follow as ordinary name or string
        // characters.
        css_buf_putc(pdc, b, *s);
        return s + 1;
    }
    uint32_t cp = 0;
    // At most six digits belong to the escape. Both "\41 b" and "\000041b" give "Ab": the space
    // ends the first one, the sixth digit the second.
    for (int i = 0; i < 6 && css_hex_value(*s) >= 0; i++, s++)
        cp = cp * 16 + static_cast<uint32_t>(css_hex_value(*s));
    // One white-space character after the digits is part of the escape and disappears, with CR LF
    // counted as one. Left in place, it would end the name.
    if (s[0] == '\r' && s[1] == '\n')
        s += 2;
    else if (css_is_space(*s))
        s++;
    // A zero must not reach the buffers, because their texts are later measured with strlen and
    // would be cut short.
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = 0xFFFD;
    css_put_utf8(pdc, b, cp);
    return s;
}

// Skips white space and comments; true when white space was seen. An unclosed comment ends
// the text.
static bool css_skip_space(css_parser *p)
{
    bool seen = false;
    for (;;)
    {
        while (css_is_space(*p->pos))
        {
            p->pos++;
            seen = true;
        }
        if (p->pos[0] != '/' || p->pos[1] != '*')
            return seen;
        const unsigned char *end = reinterpret_cast<const unsigned char *>(
            strstr(reinterpret_cast<const char *>(p->pos + 2), "*/"));
        if (end == nullptr)
        {
            css_warn(p, p->pos, "Unclosed comment");
            p->pos += strlen(reinterpret_cast<const char *>(p->pos));
            return seen;
        }
        p->pos = end + 2;
    }
}

static void css_read_name(css_parser *p)
{
    // Escapes are resolved while reading, so "\66 ill" and "fill" become the same text and get the
    // same number in the name maps.
    while (css_is_name_char(*p->pos) || css_valid_escape(p->pos))
    {
        if (*p->pos == '\\')
            p->pos = css_read_escape(p->pdc, p->pos, &p->token);
        else
            css_buf_putc(p->pdc, &p->token, *p->pos++);
    }
}

static int css_read_string(css_parser *p)
{
    int quote = *p->pos++;
    for (;;)
    {
        int c = *p->pos;
        if (c == quote)
        {
            p->pos++;
            return CSS_STRING;
        }
        // A string still open at the end of the text counts as complete; the NUL stays in place
        // and gives CSS_EOF next.
        if (c == 0)
            return CSS_STRING;
        if (css_is_newline(c))
            return CSS_BADSTRING; // the line end stays for the next token
        if (c == '\\')
        {
            // A backslash at the end of the text is dropped, and a backslash before a line end
            // joins the two lines without adding a character. Other escapes are decoded as in
            // names.
            if (p->pos[1] == 0)
                p->pos++;
            else if (p->pos[1] == '\r' && p->pos[2] == '\n')
                p->pos += 3;
            else if (css_is_newline(p->pos[1]))
                p->pos += 2;
            else
                p->pos = css_read_escape(p->pdc, p->pos, &p->token);
        }
        else
            css_buf_putc(p->pdc, &p->token, *p->pos++);
    }
}

// Reads the next token into p->token; returns its kind. The token starts at p->tok_start.
static int css_next_token(css_parser *p, const unsigned char **at)
{
    css_buf_reset(&p->token);
    // The empty write makes sure the buffer exists, so token.data can be read even for a token
    // without text.
    css_buf_write(p->pdc, &p->token, "", 0);
    *at = p->pos;
    // A run of white space and comments becomes a single CSS_S, so two of them never follow each
    // other. When only comments were passed, the start position is set again below so that it
    // names the token itself.
    if (css_skip_space(p))
        return CSS_S;
    *at = p->pos;
    const unsigned char *s = p->pos;
    int c = *s;
    switch (c)
    {
    case 0:
        return CSS_EOF;
    case '"':
    case '\'':
        return css_read_string(p);
    case '@':
    case '#':
    case '.':
        // The sign forms a token only together with a name: "#a1" is a hash, but "#1a" gives the
        // delimiter "#" and goes on with "1".
        if (css_ident_start(s + 1))
        {
            p->pos++;
            css_read_name(p);
            return c == '@' ? CSS_ATKEYWORD : c == '#' ? CSS_HASH : CSS_CLASS;
        }
        break;
    case ':':
    {
        int kind = CSS_PSEUDO;
        const unsigned char *n = s + 1;
        if (*n == ':')
        {
            kind = CSS_PSEUDO_ELEMENT;
            n++;
        }
        if (css_ident_start(n))
        {
            p->pos = n;
            css_read_name(p);
            // The parenthesis must touch the name, and it is consumed with it. Code that counts
            // brackets therefore has to treat this token as an opener.
            if (*p->pos == '(')
            {
                p->pos++;
                return CSS_FUNCTION_PSEUDO;
            }
            return kind;
        }
        break;
    }
    case '~':
    case '|':
    case '^':
    case '$':
    case '*':
        // The two-character operators are tried first; otherwise "~=" would be read as the sibling
        // combinator and "*=" as the universal selector.
        if (s[1] == '=')
        {
            p->pos += 2;
            css_buf_write(p->pdc, &p->token, reinterpret_cast<const char *>(s), 2);
            return c == '~'   ? CSS_INCLUDES
                   : c == '|' ? CSS_DASHMATCH
                   : c == '^' ? CSS_PREFIXMATCH
                   : c == '$' ? CSS_SUFFIXMATCH
                              : CSS_SUBSTRMATCH;
        }
        if (c == '~' || c == '*')
        {
            p->pos++;
            css_buf_putc(p->pdc, &p->token, c);
            return c == '~' ? CSS_TILDE : CSS_STAR;
        }
        break;
    case ';':
    case '{':
    case '}':
    case '(':
    case ')':
    case '[':
    case ']':
    case '=':
    case '+':
    case ',':
    case '>':
        p->pos++;
        // The character becomes the token text, which css_skip_block compares with the closer it
        // expects.
        css_buf_putc(p->pdc, &p->token, c);
        return c == ';'   ? CSS_SEMICOLON
               : c == '{' ? CSS_LBRACE
               : c == '}' ? CSS_RBRACE
               : c == '(' ? CSS_LPAREN
               : c == ')' ? CSS_RPAREN
               : c == '[' ? CSS_LBRACKET
               : c == ']' ? CSS_RBRACKET
               : c == '=' ? CSS_EQUALS
               : c == '+' ? CSS_PLUS
               : c == ',' ? CSS_COMMA
                          : CSS_GREATER;
    default:
        if (css_ident_start(s))
        {
            css_read_name(p);
            return CSS_IDENT;
        }
        break;
    }
    // any other character stands for itself; a UTF-8 sequence is one delimiter
    p->pos++;
    css_buf_putc(p->pdc, &p->token, c);
    return CSS_DELIM;
}

static int css_next_token_nows(css_parser *p, const unsigned char **at)
{
    int t = css_next_token(p, at);
    // One repeat is enough, because css_next_token consumes all white space and comments before it
    // returns CSS_S.
    return t == CSS_S ? css_next_token(p, at) : t;
}

// ---- skipping ------------------------------------------------------------------------------

// Skips tokens up to and including the end of the block that the opener `open` (already
// read) begins, counting nested blocks; stops at the end of the text.
static void css_skip_block(css_parser *p, int open)
{
    char closers[CSS_MAX_NESTING];
    int depth = 0;
    size_t overflow = 0; // openers beyond the stack: any closer ends one of them
    closers[depth++] = open == CSS_LBRACE ? '}' : open == CSS_LBRACKET ? ']' : ')';
    const unsigned char *at;
    while (depth > 0)
    {
        int t = css_next_token(p, &at);
        if (t == CSS_EOF)
            return;
        if (t == CSS_LBRACE || t == CSS_LBRACKET || t == CSS_LPAREN || t == CSS_FUNCTION_PSEUDO)
        {
            if (depth < CSS_MAX_NESTING)
                closers[depth++] = t == CSS_LBRACE ? '}' : t == CSS_LBRACKET ? ']' : ')';
            else
                overflow++;
        }
        else if (t == CSS_RBRACE || t == CSS_RBRACKET || t == CSS_RPAREN)
        {
            // A closer that does not fit the innermost opener is ignored. In "{ ( } ) }" the first
            // "}" lies inside the parenthesis, the ")" closes that, and the last "}" ends the
            // block. Brackets inside strings do not count, since a string is one token.
            if (overflow > 0)
                overflow--;
            else if (p->token.data[0] == closers[depth - 1])
                depth--;
        }
    }
}

// Skips the rest of a rule whose prelude went wrong: up to the end of its {} block, or of
// the text. Returns after the block.
static void css_skip_rule(css_parser *p, int t)
{
    const unsigned char *at;
    for (;;)
    {
        // The loop first looks at the token where the selector reading stopped. In "a, { ... }"
        // that is the "{" itself; reading a new token first would miss the start of the block and
        // run on into the next rule.
        if (t == CSS_EOF)
            return;
        if (t == CSS_LBRACE)
        {
            css_skip_block(p, t);
            return;
        }
        // Brackets are skipped as a whole, so a "{" inside them is not taken for the rule's own
        // block.
        if (t == CSS_LBRACKET || t == CSS_LPAREN || t == CSS_FUNCTION_PSEUDO)
            css_skip_block(p, t);
        t = css_next_token(p, &at);
    }
}

// At-rules are not applied: skipped up to their ";" or the end of their block.
static void css_skip_atrule(css_parser *p)
{
    if (p->loglevel >= 5)
        pdc_logg_cond(p->pdc, 5, trc_vecgra, "\t\t@%s\n", p->token.data);
    const unsigned char *at;
    for (;;)
    {
        // Working on tokens keeps a ";" inside a string or a url in parentheses from ending the
        // rule early. For "@media print { a { } }" the nested block is counted and skipped with
        // the outer one.
        int t = css_next_token(p, &at);
        if (t == CSS_EOF || t == CSS_SEMICOLON)
            return;
        if (t == CSS_LBRACE)
        {
            if (p->loglevel >= 5)
                pdc_logg_cond(p->pdc, 5, trc_vecgra, "\t\t[block will be skipped]\n");
            css_skip_block(p, t);
            return;
        }
        if (t == CSS_LBRACKET || t == CSS_LPAREN || t == CSS_FUNCTION_PSEUDO)
            css_skip_block(p, t);
    }
}

// ---- selectors -----------------------------------------------------------------------------

static int css_add_cond(css_parser *p, int kind, int name)
{
    pdc_grow(p->pdc, &p->cond, &p->cond_cap, static_cast<size_t>(p->ncond) + 1, "css_add_cond");
    css_scratch_cond *c = &p->cond[p->ncond];
    c->kind = kind;
    c->name = name;
    // Offset 0 is a valid place in the values buffer, so the largest size marks a condition
    // without a value.
    c->value = SIZE_MAX;
    // An index is returned and not a pointer, because the array can move when the next condition
    // is added.
    return p->ncond++;
}

// Why a selector was refused; null when it was read.
typedef const char *css_fail;

#define CSS_NAME_LIMIT "Too many distinct names"

// One simple selector at token t; the token after it returned through *t.
static css_fail css_parse_compound(css_parser *p, int *t, int combinator, const unsigned char **at)
{
    if (p->nsimple >= CSS_MAX_SIMPLE)
        return "Too many simple selectors";
    // The value -1 stands both for "*" and for a missing element name, as in ".a". css_make_rule
    // adds nothing to the specificity for it.
    int kind = -1;
    bool empty = true;
    if (*t == CSS_IDENT)
    {
        kind = css_elem_number(p, p->token.data, p->token.len);
        if (kind < 0)
            return CSS_NAME_LIMIT;
        empty = false;
        *t = css_next_token(p, at);
    }
    else if (*t == CSS_STAR)
    {
        empty = false;
        *t = css_next_token(p, at);
    }
    int first = p->ncond;
    // The parts of a compound must touch. The token after each part is read without skipping white
    // space, so a CSS_S leaves the loop: "a.b" is one compound, "a .b" is two. The loop step marks
    // the compound as filled once a condition has been read.
    for (;; empty = false)
    {
        if (*t == CSS_HASH || *t == CSS_CLASS)
        {
            bool id = *t == CSS_HASH;
            // Ids and classes have their own maps and counters, so "#a" and ".a" may share a
            // number; the kind of the condition tells them apart.
            int n = css_nid_number(p, id ? &p->ids : &p->classes, p->token.data, p->token.len,
                                   id ? &p->next_id : &p->next_class);
            if (n < 0)
                return CSS_NAME_LIMIT;
            css_add_cond(p, id ? CSS_COND_ID : CSS_COND_CLASS, n);
        }
        else if (*t == CSS_PSEUDO || *t == CSS_PSEUDO_ELEMENT)
            css_add_cond(p, *t == CSS_PSEUDO ? CSS_COND_PSEUDO : CSS_COND_PSEUDO_ELEMENT, -1);
        else if (*t == CSS_FUNCTION_PSEUDO)
        {
            // :lang(), :not() and the like are kept as conditions that never hold
            css_skip_block(p, CSS_FUNCTION_PSEUDO);
            css_add_cond(p, CSS_COND_PSEUDO, -1);
        }
        else if (*t == CSS_LBRACKET)
        {
            *t = css_next_token_nows(p, at);
            if (*t != CSS_IDENT)
                return "Attribute name expected after '['";
            int n = css_nid_number(p, &p->attrs, p->token.data, p->token.len, &p->next_attr);
            if (n < 0)
                return CSS_NAME_LIMIT;
            // The condition is entered as a plain presence test and changed below once an operator
            // and its value have been read. If an error follows, css_parse discards it with the
            // rest of the scratch.
            int c = css_add_cond(p, CSS_COND_HAS, n);
            *t = css_next_token_nows(p, at);
            if (*t != CSS_RBRACKET)
            {
                static const int ops[][2] = {
                    {CSS_EQUALS, CSS_COND_EQUALS},         {CSS_INCLUDES, CSS_COND_WORD},
                    {CSS_DASHMATCH, CSS_COND_DASH},        {CSS_PREFIXMATCH, CSS_COND_PREFIX},
                    {CSS_SUFFIXMATCH, CSS_COND_SUFFIX},    {CSS_SUBSTRMATCH, CSS_COND_CONTAINS}};
                int kindc = -1;
                for (const auto &op : ops)
                    if (op[0] == *t)
                        kindc = op[1];
                if (kindc < 0)
                    return "Attribute operator or ']' expected";
                *t = css_next_token_nows(p, at);
                if (*t != CSS_IDENT && *t != CSS_STRING)
                    return "Attribute value must be an identifier or a string";
                p->cond[c].kind = kindc;
                p->cond[c].value = p->values.len;
                // The length includes the NUL, which separates the values in the buffer. For
                // [x="a"][y="bc"] the first value starts at 0 and the second at 2.
                css_buf_write(p->pdc, &p->values, p->token.data, p->token.len + 1);
                *t = css_next_token_nows(p, at);
                if (*t != CSS_RBRACKET)
                    return "Attribute selector not closed by ']'";
            }
        }
        else
            break;
        *t = css_next_token(p, at);
    }
    if (empty)
        return "Empty selector";
    pdc_grow(p->pdc, &p->simple, &p->simple_cap, static_cast<size_t>(p->nsimple) + 1,
             "css_parse_compound");
    css_scratch_simple *s = &p->simple[p->nsimple++];
    s->kind = kind;
    s->combinator = combinator;
    s->first_cond = first;
    // The conditions of a compound lie next to each other in p->cond, and compounds follow one
    // another in the same order. css_make_rule depends on this when it copies them as one range.
    s->ncond = p->ncond - first;
    return nullptr;
}

// A selector list up to its "{" (the current token then).
static css_fail css_parse_selectors(css_parser *p, int *t, const unsigned char **at)
{
    for (;;)
    {
        pdc_grow(p->pdc, &p->sel_first, &p->sel_cap, static_cast<size_t>(p->nsel) + 1,
                 "css_parse_selectors");
        // The simple selectors of the whole list share one array. For "a b, c" this records 0 and
        // 2, and a selector ends where the next one begins.
        p->sel_first[p->nsel++] = p->nsimple;
        int start = p->nsimple;
        css_fail f = css_parse_compound(p, t, CSS_COMB_NONE, at);
        if (f != nullptr)
            return f;
        for (;;)
        {
            // White space first sets the descendant combinator; a ">", "+" or "~" after it
            // replaces that. Before "{" or "," the white space has no meaning, and the loop is
            // left before the value is used.
            int comb = -1;
            if (*t == CSS_S)
            {
                *t = css_next_token(p, at);
                comb = CSS_COMB_DESCENDANT;
            }
            if (*t == CSS_GREATER || *t == CSS_PLUS || *t == CSS_TILDE)
            {
                comb = *t == CSS_GREATER ? CSS_COMB_CHILD
                       : *t == CSS_PLUS  ? CSS_COMB_ADJACENT
                                         : CSS_COMB_SIBLING;
                *t = css_next_token_nows(p, at);
            }
            else if (*t == CSS_LBRACE || *t == CSS_COMMA)
                break;
            // Two compounds touch without a combinator, as in "a*", or a token stands here that no
            // selector contains.
            if (comb < 0)
                return "Unexpected token in selector";
            f = css_parse_compound(p, t, comb, at);
            if (f != nullptr)
                return f;
        }
        (void) start;
        if (*t == CSS_LBRACE)
            return nullptr;
        *t = css_next_token_nows(p, at); // after the comma
    }
}

// ---- declarations --------------------------------------------------------------------------

// Copies a declaration value up to ";" or "}" outside strings and nested blocks; comments are
// dropped, escapes stay as written. The position is left on the ";" or "}" (or the end).
static void css_read_value(css_parser *p)
{
    int depth = 0;
    css_buf *v = &p->propvalue;
    css_buf_reset(v);
    css_buf_write(p->pdc, v, "", 0);
    for (;;)
    {
        const unsigned char *s = p->pos;
        int c = *s;
        // At depth 0 a ";" or "}" ends the value and is left for the caller. In "url(a;b)" the
        // depth is 1 at the semicolon, so it is copied as part of the value.
        if (c == 0 || (depth == 0 && (c == ';' || c == '}')))
            return;
        if (c == '/' && s[1] == '*')
        {
            css_skip_space(p);
            continue;
        }
        if (c == '"' || c == '\'')
        {
            const unsigned char *e = s + 1;
            // A backslash takes the next byte with it, so an escaped quote does not close the
            // string. An unclosed string stops at the line end, which keeps one missing quote from
            // swallowing the rest of the sheet.
            while (*e != 0 && *e != c && !css_is_newline(*e))
                e += (*e == '\\' && e[1] != 0) ? 2 : 1;
            if (*e == c)
                e++;
            css_buf_write(p->pdc, v, reinterpret_cast<const char *>(s), static_cast<size_t>(e - s));
            p->pos = e;
            continue;
        }
        // The escaped byte is copied without being examined; "\;" and "\}" therefore do not end
        // the value.
        if (c == '\\' && s[1] != 0)
        {
            css_buf_write(p->pdc, v, reinterpret_cast<const char *>(s), 2);
            p->pos += 2;
            continue;
        }
        // Only the number of open brackets is kept, not their kinds, so any closer lowers it. A
        // stray ")" or "]" at depth 0 is copied as text.
        if (c == '(' || c == '[' || c == '{')
            depth++;
        else if ((c == ')' || c == ']' || c == '}') && depth > 0)
            depth--;
        css_buf_putc(p->pdc, v, c);
        p->pos++;
    }
}

// Skips the rest of a bad declaration, up to its ";" or the "}" of the block.
static void css_skip_declaration(css_parser *p)
{
    // The copied text is not used; what counts is that the position stops at the same place as
    // after a good value. The loop in css_parse_declarations then handles the ";" or "}".
    css_read_value(p);
}

// Strips trailing white space and a trailing !important; returns whether it was there.
static bool css_strip_important(css_buf *v)
{
    while (v->len > 0 && css_is_space(static_cast<unsigned char>(v->data[v->len - 1])))
        v->len--;
    v->data[v->len] = 0;
    static const char word[] = "important";
    size_t n = sizeof word - 1;
    // The word is compared without regard to case and must leave room for the "!". In "red !
    // IMPORTANT" the steps below move back over the space, the "!" and the space before it, and
    // leave "red".
    if (v->len < n + 1 || pdc_stricmp(v->data + v->len - n, word) != 0)
        return false;
    size_t i = v->len - n;
    while (i > 0 && css_is_space(static_cast<unsigned char>(v->data[i - 1])))
        i--;
    // The word alone proves nothing: "unimportant" also ends in it, but has an "n" before it, so
    // the value stays whole.
    if (i == 0 || v->data[i - 1] != '!')
        return false;
    i--;
    while (i > 0 && css_is_space(static_cast<unsigned char>(v->data[i - 1])))
        i--;
    // A value made of nothing but "!important" becomes empty here, and css_parse_declarations then
    // drops it with a warning.
    v->len = i;
    v->data[i] = 0;
    return true;
}

// The declarations of a block; the position is after its "{" and is left after its "}".
static void css_parse_declarations(css_parser *p)
{
    const unsigned char *at;
    for (;;)
    {
        css_skip_space(p);
        int c = *p->pos;
        // The end of the text closes an open block. The declarations read until then are kept, and
        // css_parse commits them.
        if (c == 0)
            return;
        if (c == ';')
        {
            p->pos++;
            continue;
        }
        if (c == '}')
        {
            p->pos++;
            return;
        }
        const unsigned char *start = p->pos;
        if (!css_ident_start(p->pos))
        {
            css_warn(p, start, "Property name expected; declaration dropped");
            css_skip_declaration(p);
            continue;
        }
        int t = css_next_token(p, &at);
        (void) t;
        css_buf_reset(&p->propname);
        css_buf_write(p->pdc, &p->propname, p->token.data, p->token.len);
        css_skip_space(p);
        if (*p->pos != ':')
        {
            css_warn(p, start, "Property '%.100s': missing ':'; declaration dropped",
                     p->propname.data);
            css_skip_declaration(p);
            continue;
        }
        p->pos++;
        css_skip_space(p);
        css_read_value(p);
        bool important = css_strip_important(&p->propvalue);
        if (p->propvalue.len == 0)
        {
            css_warn(p, start, "Property '%.100s': empty value; declaration dropped",
                     p->propname.data);
            continue;
        }
        void *h = p->ops.add_property(p->client, p->propname.data, p->propvalue.data);
        // A property the client does not support is passed over without a warning, unlike a
        // malformed one. It takes no place in the scratch arrays.
        if (h == nullptr)
            continue;
        size_t n = static_cast<size_t>(p->nhandles) + 1;
        // Both arrays get their room before anything is written, and nhandles goes up last. An
        // error in between leaves them parallel, with no half-filled entry counted.
        pdc_grow(p->pdc, &p->handles, &p->handles_cap, n, "css_parse_declarations");
        pdc_grow(p->pdc, &p->decls, &p->decls_cap, n, "css_parse_declarations");
        css_scratch_decl *d = &p->decls[p->nhandles];
        // Offsets are stored because decl_text can move while it grows. For "fill: red" the name
        // is at 0 and the value at 5, and the next name starts at 9, each text keeping its NUL.
        d->name = p->decl_text.len;
        css_buf_write(p->pdc, &p->decl_text, p->propname.data, p->propname.len + 1);
        d->value = p->decl_text.len;
        css_buf_write(p->pdc, &p->decl_text, p->propvalue.data, p->propvalue.len + 1);
        d->important = important;
        d->dropped = 0;
        p->handles[p->nhandles++] = h;
    }
}

// ---- rules ---------------------------------------------------------------------------------

static size_t css_align(size_t n)
{
    // Rounds up to a multiple of 8, so 20 gives 24 and 24 stays. This keeps the arrays placed
    // behind a struct aligned for pointers.
    return (n + 7) & ~static_cast<size_t>(7);
}

struct css_decl_order
{
    const char *name;
    int index;
};

static int css_decl_order_compare(const void *a, const void *b)
{
    const css_decl_order *x = static_cast<const css_decl_order *>(a);
    const css_decl_order *y = static_cast<const css_decl_order *>(b);
    int c = strcmp(x->name, y->name);
    // The index breaks ties, so declarations with the same name stand in source order after
    // sorting, whether or not the sort itself is stable.
    return c != 0 ? c : x->index - y->index;
}

// Within one block the later declaration of a property wins: the earlier ones are dropped,
// so that the first declaration met in the matching result is the winner.
static void css_drop_overridden(css_parser *p)
{
    if (p->nhandles < 2)
        return;
    size_t bytes = pdc_mul_size(p->pdc, static_cast<size_t>(p->nhandles), sizeof(css_decl_order),
                                "css_drop_overridden");
    css_decl_order *o = static_cast<css_decl_order *>(
        pdc_malloc_tmp(p->pdc, bytes, "css_drop_overridden", nullptr, nullptr));
    for (int i = 0; i < p->nhandles; i++)
    {
        o[i].name = p->decl_text.data + p->decls[i].name;
        o[i].index = i;
    }
    pdc_qsort(o, static_cast<size_t>(p->nhandles), sizeof *o, css_decl_order_compare);
    for (int i = 0; i + 1 < p->nhandles; i++)
        if (strcmp(o[i].name, o[i + 1].name) == 0 &&
            p->decls[o[i].index].important == p->decls[o[i + 1].index].important)
            p->decls[o[i].index].dropped = 1;
    pdc_free_tmp(p->pdc, o);
}

// The block of the declarations of one importance, null when there are none. Raises 1000.
static css_decl_block *css_make_block(css_parser *p, int important)
{
    int count = 0;
    size_t text = 0;
    bool values = p->loglevel >= 5;
    // This pass measures and the second one fills. Both must pick the declarations by the same
    // test, or the second would write beyond the allocation.
    for (int i = 0; i < p->nhandles; i++)
    {
        const css_scratch_decl *d = &p->decls[i];
        if (d->important != important || d->dropped)
            continue;
        count++;
        text += strlen(p->decl_text.data + d->name) + 1;
        if (values)
            text += strlen(p->decl_text.data + d->value) + 1;
    }
    if (count == 0)
        return nullptr;
    // One allocation holds the struct, the handles, the names, the values if wanted, and then the
    // texts, which need no alignment. For "fill" and "stroke" without values there are two arrays
    // of two pointers and 5 + 7 = 12 bytes of text.
    size_t arrays = css_align(sizeof(css_decl_block)) +
                    static_cast<size_t>(count) * sizeof(void *) * (values ? 3 : 2);
    css_decl_block *b = static_cast<css_decl_block *>(
        pdc_malloc(p->pdc, arrays + text, "css_make_block"));
    char *base = reinterpret_cast<char *>(b);
    b->count = count;
    b->handles = reinterpret_cast<void **>(base + css_align(sizeof *b));
    b->names = reinterpret_cast<const char **>(static_cast<void *>(b->handles + count));
    b->values = values ? b->names + count : nullptr;
    char *t = base + arrays;
    int k = 0;
    for (int i = 0; i < p->nhandles; i++)
    {
        const css_scratch_decl *d = &p->decls[i];
        if (d->important != important || d->dropped)
            continue;
        b->handles[k] = p->handles[i];
        size_t n = strlen(p->decl_text.data + d->name) + 1;
        memcpy(t, p->decl_text.data + d->name, n);
        b->names[k] = t;
        t += n;
        if (values)
        {
            n = strlen(p->decl_text.data + d->value) + 1;
            memcpy(t, p->decl_text.data + d->value, n);
            b->values[k] = t;
            t += n;
        }
        k++;
    }
    return b;
}

// The rule of selector `sel` of the set with a block. Raises 1000.
static css_rule *css_make_rule(css_parser *p, int sel, css_decl_block *block, int important)
{
    int first = p->sel_first[sel];
    // The last selector has no successor and ends at nsimple. For "a b, c" the ranges are 0 to 2
    // and 2 to 3.
    int end = sel + 1 < p->nsel ? p->sel_first[sel + 1] : p->nsimple;
    int nsimple = end - first;
    int cfirst = p->simple[first].first_cond;
    // One range covers the conditions of the whole selector, because its compounds were stored one
    // after another. It is empty for a selector such as "a b".
    int cend = p->simple[end - 1].first_cond + p->simple[end - 1].ncond;
    size_t text = 0;
    for (int i = cfirst; i < cend; i++)
        if (p->cond[i].value != SIZE_MAX)
            text += strlen(p->values.data + p->cond[i].value) + 1;
    size_t off_simple = css_align(sizeof(css_rule));
    size_t off_cond = off_simple + css_align(static_cast<size_t>(nsimple) * sizeof(css_simple_selector));
    size_t off_text = off_cond + static_cast<size_t>(cend - cfirst) * sizeof(css_condition);
    css_rule *r = static_cast<css_rule *>(pdc_malloc(p->pdc, off_text + text, "css_make_rule"));
    char *base = reinterpret_cast<char *>(r);
    r->nsimple = nsimple;
    r->simple = reinterpret_cast<css_simple_selector *>(base + off_simple);
    r->block = block;
    r->a = r->b = r->c = 0;
    // nselectors moves on only after both importance passes, so the normal and the important rule
    // of one selector carry the same order number.
    r->order = p->nselectors + sel;
    r->important = important;
    css_condition *conds = reinterpret_cast<css_condition *>(base + off_cond);
    char *t = base + off_text;
    for (int i = 0; i < nsimple; i++)
    {
        const css_scratch_simple *s = &p->simple[first + i];
        css_simple_selector *d = &r->simple[i];
        d->kind = static_cast<int16_t>(s->kind);
        d->combinator = s->combinator;
        d->ncond = s->ncond;
        // The scratch index counts from the start of the rule set; subtracting cfirst makes it an
        // index into this rule's own conditions.
        d->cond = conds + (s->first_cond - cfirst);
        if (s->kind != -1)
            r->c++;
        for (int j = 0; j < s->ncond; j++)
        {
            const css_scratch_cond *c = &p->cond[s->first_cond + j];
            css_condition *dc = &d->cond[j];
            dc->kind = c->kind;
            dc->name = static_cast<int16_t>(c->name);
            dc->value = nullptr;
            if (c->value != SIZE_MAX)
            {
                size_t n = strlen(p->values.data + c->value) + 1;
                memcpy(t, p->values.data + c->value, n);
                dc->value = t;
                t += n;
            }
            // For "svg g.a#b[x]" the id gives a = 1, the class and the attribute b = 2, and the
            // two element names counted above c = 2.
            if (c->kind == CSS_COND_ID)
                r->a++;
            else if (c->kind == CSS_COND_PSEUDO_ELEMENT)
                r->c++;
            else
                r->b++;
        }
    }
    return r;
}

static void css_push_rule(css_parser *p, css_rule *r)
{
    // room first, so that a failure cannot lose the record
    pdc_grow(p->pdc, &p->rules, &p->rules_cap, static_cast<size_t>(p->nrules) + 1, "css_push_rule");
    p->rules[p->nrules++] = r;
}

// The room must already have been made: there is no growth here, and css_commit_ruleset calls
// pdc_grow before it creates the block.
static void css_push_block(css_parser *p, css_decl_block *b)
{
    p->blocks[p->nblocks++] = b;
}

// Turns the read rule set into rules. Raises 1000.
static void css_commit_ruleset(css_parser *p)
{
    css_drop_overridden(p);
    // The normal declarations come first, then the important ones, each kind with its own block.
    // Two selectors with both kinds of declarations make two blocks and four rules.
    for (int important = 0; important < 2; important++)
    {
        pdc_grow(p->pdc, &p->blocks, &p->blocks_cap, static_cast<size_t>(p->nblocks) + 1,
                 "css_commit_ruleset");
        css_decl_block *b = css_make_block(p, important);
        if (b == nullptr)
            continue;
        css_push_block(p, b);
        for (int s = 0; s < p->nsel; s++)
        {
            // Room is made before the rule is allocated. If growing raised afterwards, the new
            // rule would belong to nobody and could not be freed.
            pdc_grow(p->pdc, &p->rules, &p->rules_cap, static_cast<size_t>(p->nrules) + 1,
                     "css_commit_ruleset");
            css_push_rule(p, css_make_rule(p, s, b, important));
        }
    }
    // A set without usable declarations makes no rules, so it uses up no order numbers either.
    if (p->nhandles > 0)
        p->nselectors += p->nsel;
}

static void css_reset_ruleset(css_parser *p)
{
    // Only the counts go back to zero, and the arrays are reused by the next set. The handles
    // belong to the client, so nothing is released here.
    p->nsimple = p->ncond = p->nsel = p->nhandles = 0;
    css_buf_reset(&p->values);
    css_buf_reset(&p->decl_text);
}

static void css_log_rules(css_parser *p, int from)
{
    char buf[1024];
    // New rules are appended and not sorted before the end of css_parse, so those from this index
    // on are exactly the ones of the set just read.
    for (int i = from; i < p->nrules; i++)
        pdc_logg_cond(p->pdc, 5, trc_vecgra, "\n\t\t\t%s\n",
                      css_format_selector(p, p->rules[i], buf, sizeof buf));
}

void css_parse(css_parser *p, const char *text)
{
    p->start = p->pos = reinterpret_cast<const unsigned char *>(text);
    // Makes css_warn count lines from the start of the new text; the old position points into
    // another one. The number of warnings carries on across texts.
    p->line_pos = nullptr;
    const unsigned char *at;
    // An error raised in an earlier call may have left a half-read set in the scratch arrays.
    css_reset_ruleset(p);
    for (;;)
    {
        int t = css_next_token_nows(p, &at);
        if (t == CSS_EOF)
            break;
        // the markers of an HTML comment around a style element's text
        if (at[0] == '<' && strncmp(reinterpret_cast<const char *>(at), "<!--", 4) == 0)
        {
            // The position is set from the start of the token, since the scanner has split the
            // marker: "<" came as a delimiter here, and "-->" below begins with the identifier
            // "--".
            p->pos = at + 4;
            continue;
        }
        if (at[0] == '-' && strncmp(reinterpret_cast<const char *>(at), "-->", 3) == 0)
        {
            p->pos = at + 3;
            continue;
        }
        if (t == CSS_ATKEYWORD)
        {
            css_skip_atrule(p);
            continue;
        }
        const unsigned char *start = at;
        css_reset_ruleset(p);
        css_fail f = css_parse_selectors(p, &t, &at);
        if (f != nullptr)
        {
            css_warn(p, at, "%s; rule dropped", f);
            css_skip_rule(p, t);
            continue;
        }
        (void) start;
        css_parse_declarations(p);
        int from = p->nrules;
        css_commit_ruleset(p);
        if (p->loglevel >= 5)
            css_log_rules(p, from);
        css_reset_ruleset(p);
    }
    css_reset_ruleset(p);
    // Sorting once after the last rule saves a merge per set. If an error ends the parse earlier,
    // the rules already made remain unsorted until css_sort_rules is called again, as
    // css_get_rules does.
    css_sort_rules(p);
}
