// Token scanner over a block of PostScript-style text.
#include "core/pdc_util.h"

#include <string.h>

#include "core/pdc_core.h"
#include "core/pdc_keyword.h"

// Splits a block of text into tokens, one per call of pdc_scn_next_token, which skips space and
// comments and then picks a reader by the first character. The readers share one cursor with a
// single step of pushback, and leave their results in the scanner: numbers in the integer and real
// values, strings, names and words in one text buffer that is reused. The getters therefore
// describe the latest token that set the value, and text has to be used before the next token is
// read. The scanner is freed as raw memory with no destructor run, hence the assertion.
static_assert(std::is_trivially_destructible_v<pdc_scanner>);

// Neither the block nor the keyword table is copied, so both must outlive the scanner.
pdc_scanner *pdc_scn_new(pdc_core *pdc, const char *block, size_t len,
                         const pdc_keyword_entry *keywords, int nkeywords)
{
    pdc_try_room(pdc);
    pdc_scanner *scn = static_cast<pdc_scanner *>(pdc_malloc(pdc, sizeof *scn, "pdc_scn_new"));
    if (scn == nullptr)
        return nullptr;
    pdc_scanner *volatile vscn = scn;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        scn->text = nullptr;
        scn->text = pdc_bs_new(pdc);
    }
    // When the text buffer cannot be created, the scanner is freed here before the error is passed
    // on, since the caller never receives the pointer.
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, vscn);
        pdc_rethrow(pdc);
        return nullptr;
    }
    scn->pdc = pdc;
    scn->start = reinterpret_cast<const unsigned char *>(block);
    scn->cur = scn->start;
    scn->end = scn->start + len;
    scn->keywords = keywords;
    scn->nkeywords = nkeywords;
    scn->pos = 0;
    scn->kind = 0;
    scn->ival = 0;
    scn->rval = 0.0;
    return scn;
}

void pdc_scn_delete(pdc_scanner *scn)
{
    if (scn == nullptr)
        return;
    pdc_bs_delete(scn->text);
    pdc_free(scn->pdc, scn);
}

// For an integer token this is the clamped value; for strings and names it is the text length in
// bytes.
int pdc_scn_get_int(const pdc_scanner *scn)
{
    return scn->ival;
}

double pdc_scn_get_real(const pdc_scanner *scn)
{
    return scn->rval;
}

const char *pdc_scn_get_string(pdc_scanner *scn)
{
    return pdc_bs_get_cptr(scn->text);
}

int pdc_scn_get_kind(const pdc_scanner *scn)
{
    return scn->kind;
}

int pdc_scn_get_pos(const pdc_scanner *scn)
{
    return scn->pos;
}

// Bytes are read as unsigned, so 0xFF comes back as 255 and cannot be mistaken for the end value
// -1.
int pdc_scn_getc(pdc_scanner *scn)
{
    if (scn->cur >= scn->end)
        return -1;
    return *scn->cur++;
}

// Moves the cursor back without storing c. The end value is ignored because reading it did not
// advance the cursor.
void pdc_scn_ungetc(pdc_scanner *scn, int c)
{
    if (c != -1 && scn->cur > scn->start)
        --scn->cur;
}

static int record(pdc_scanner *scn, int kind)
{
    scn->kind = kind;
    return kind;
}

static int text_length(const pdc_scanner *scn)
{
    size_t n = pdc_bs_length(scn->text);
    return n > (size_t)INT32_MAX ? INT32_MAX : (int)n;
}

// Digit value as the hexadecimal strings count it (valid for hexadecimal digits).
static int scan_hexvalue(int c)
{
    // Examples: '7' is 55 - 48 = 7, 'A' is 65 - 55 = 10 and 'a' is 97 - 87 = 10.
    if (c <= '9')
        return c - 48;
    if (c < 'G')
        return c - 55;
    return c - 87;
}

static void warn_char(pdc_scanner *scn, int errnum, int c)
{
    pdc_warning(scn->pdc, errnum, pdc_errprintf(scn->pdc, "x%02X", c), nullptr, nullptr, nullptr);
}

// Integers beyond 32 bits keep their exact value in the real value only.
static int clamp_int(double v)
{
    // Converting an out-of-range double to int is undefined, so the limits come first. 3000000000
    // gives 2147483647 here, while the real value stays 3000000000.
    if (v > 2147483647.0)
        return 2147483647;
    if (v < -2147483647.0)
        return -2147483647;
    return (int)v;
}

// c is the first character after the point. For "3.25" the sum goes 3, 3.2, 3.25; the character
// that ends the digits is pushed back.
static int scan_fraction(pdc_scanner *scn, int c, double intpart, bool neg)
{
    double real = intpart;
    double factor = 0.1;
    for (; c != -1 && pdc_isdigit(c); c = pdc_scn_getc(scn))
    {
        real += factor * (c - '0');
        factor /= 10;
    }
    pdc_scn_ungetc(scn, c);
    scn->ival = clamp_int(intpart);
    scn->rval = neg ? -real : real;
    return pdc_tok_real;
}

static int scan_integer(pdc_scanner *scn, double value, bool neg)
{
    double v = neg ? -value : value;
    scn->ival = clamp_int(v);
    scn->rval = v;
    return pdc_tok_integer;
}

// Reads a number whose first character c is already consumed. It returns the token kind without
// recording it, which pdc_scn_next_token does.
int pdc_scn_read_number(pdc_scanner *scn, int c)
{
    bool neg = false;
    if (c == '-')
    {
        neg = true;
        c = pdc_scn_getc(scn);
    }
    else if (c == '+')
        c = pdc_scn_getc(scn);
    scn->ival = 0;

    if (c == '.')
    {
        c = pdc_scn_getc(scn);
        if (c == -1)
            return pdc_tok_eof;
        if (!pdc_isdigit(c))
            warn_char(scn, 1936, c);
        return scan_fraction(scn, c, 0, neg);
    }
    if (c == -1)
        return pdc_tok_eof;
    if (!pdc_isdigit(c))
    {
        warn_char(scn, 1936, c);
        pdc_scn_ungetc(scn, c);
        return scan_integer(scn, 0, false);
    }

    // Accumulated in double precision: long digit strings cannot overflow.
    double value = 0;
    for (; c != -1 && pdc_isdigit(c); c = pdc_scn_getc(scn))
        value = value * 10 + (c - '0');

    // Digits before '#' are a base: "16#FF" gives 15, then 15 * 16 + 15 = 255. A base other than
    // 8, 10 or 16 warns and yields 0, and its digits are left for the next token, so "2#101" reads
    // as 0 and then 101.
    if (c == '#')
    {
        double base = value;
        value = 0;
        c = pdc_scn_getc(scn);
        if (base == 8)
            for (; c != -1 && pdc_isodigit(c); c = pdc_scn_getc(scn))
                value = value * 8 + (c - '0');
        else if (base == 10)
            for (; c != -1 && pdc_isdigit(c); c = pdc_scn_getc(scn))
                value = value * 10 + (c - '0');
        else if (base == 16)
            for (; c != -1 && pdc_isxdigit(c); c = pdc_scn_getc(scn))
                value = value * 16 + scan_hexvalue(c);
        else
            pdc_warning(scn->pdc, 1938, pdc_errprintf(scn->pdc, "%d", clamp_int(base)), nullptr,
                        nullptr, nullptr);
        pdc_scn_ungetc(scn, c);
        return scan_integer(scn, value, neg);
    }
    if (c == '.')
    {
        int next = pdc_scn_getc(scn);
        if (next != -1 && pdc_isdigit(next))
            return scan_fraction(scn, next, value, neg);
        // "7." is the integer 7; the point is consumed.
        pdc_scn_ungetc(scn, next);
        return scan_integer(scn, value, neg);
    }
    pdc_scn_ungetc(scn, c);
    return scan_integer(scn, value, neg);
}

// c is the character after the opening '<'. Digits are taken in pairs, so "41" becomes 4 * 16 + 1
// = 65. The end of data between pairs reports the end token, but within a pair an error.
static int scan_hexstring(pdc_scanner *scn, int c)
{
    pdc_bs_rewrite(scn->text);
    for (;; c = pdc_scn_getc(scn))
    {
        if (c == '>')
        {
            scn->ival = text_length(scn);
            return record(scn, pdc_tok_string);
        }
        if (c == -1)
            return record(scn, pdc_tok_eof);
        // A zero byte is kept out of the skipped space; it goes on as a high digit that warns and
        // counts as 0.
        if (c != 0 && pdc_isPSspace(c))
            continue;
        int hi = c;
        if (!pdc_isxdigit(hi))
            warn_char(scn, 1937, hi);
        int lo = pdc_scn_getc(scn);
        if (lo == -1)
            return record(scn, pdc_tok_error);
        if (!pdc_isxdigit(lo))
            warn_char(scn, 1937, lo);
        int hv = hi == 0 ? 0 : scan_hexvalue(hi);
        pdc_bs_putc(scn->text, (hv * 16 + scan_hexvalue(lo)) & 0xFF);
    }
}

static int scan_literal(pdc_scanner *scn)
{
    pdc_bs_rewrite(scn->text);
    // Counts open parentheses. Balanced inner pairs stay in the text, so "(a(b)c)" gives "a(b)c";
    // only the last closing one ends the string and is not stored.
    int depth = 1;
    for (;;)
    {
        int c = pdc_scn_getc(scn);
        if (c == -1)
            return record(scn, pdc_tok_error);
        if (c == '(')
            ++depth;
        else if (c == ')')
        {
            if (--depth == 0)
                break;
        }
        else if (c == '\\')
        {
            c = pdc_scn_getc(scn);
            if (c == -1)
                return record(scn, pdc_tok_error);
            if (pdc_isodigit(c))
            {
                // Takes up to three octal digits: "\101" goes 1, 8, 65. A shorter code ends at the
                // first other character, which is pushed back, and a value above 255 keeps its low
                // byte.
                int v = c - '0';
                for (int k = 0; k < 2; ++k)
                {
                    int d = pdc_scn_getc(scn);
                    if (d == -1 || !pdc_isodigit(d))
                    {
                        pdc_scn_ungetc(scn, d);
                        break;
                    }
                    v = v * 8 + (d - '0');
                }
                c = v & 0xFF;
            }
            else
            {
                switch (c)
                {
                case 'b':
                    c = '\b';
                    break;
                case 'f':
                    c = '\f';
                    break;
                case 'n':
                    c = '\n';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case 't':
                    c = '\t';
                    break;
                // Any other escaped character stands for itself without the backslash, so an
                // escaped parenthesis does not change the depth.
                default:
                    break;
                }
            }
        }
        pdc_bs_putc(scn->text, c);
    }
    // The length is kept because the text may contain zero bytes, which would cut it short when
    // read as a C string.
    scn->ival = text_length(scn);
    return record(scn, pdc_tok_string);
}

int pdc_scn_next_token(pdc_scanner *scn)
{
    int c = pdc_scn_getc(scn);
    while (c != -1 && (pdc_isPSspace(c) || c == '%'))
    {
        if (c == '%')
        {
            do
                c = pdc_scn_getc(scn);
            while (c != -1 && c != '\n' && c != '\r' && c != 0x85);
            if (c == -1)
                return record(scn, pdc_tok_eof);
        }
        c = pdc_scn_getc(scn);
    }
    // The first character is already consumed, so the position is one past the token's start: a
    // token at offset 0 reports 1.
    scn->pos = (int)(scn->cur - scn->start);
    if (c == -1)
        return record(scn, pdc_tok_eof);

    if (pdc_isnumstart(c))
        return record(scn, pdc_scn_read_number(scn, c));

    // Digits do not continue a word, so "abc1" gives the word "abc" and then the number 1.
    if (pdc_isalpha(c) || c == '\'' || c == '"')
    {
        pdc_bs_rewrite(scn->text);
        pdc_bs_putc(scn->text, c);
        while ((c = pdc_scn_getc(scn)) != -1 && (pdc_isalpha(c) || c == '*'))
            pdc_bs_putc(scn->text, c);
        pdc_scn_ungetc(scn, c);
        // A word that ends the data is still a word: the end comes with the next call.
        const char *word = pdc_bs_get_cptr(scn->text);
        // The match is exact and case-sensitive, and the first matching entry wins.
        for (int i = 0; i < scn->nkeywords; ++i)
            if (strcmp(word, scn->keywords[i].word) == 0)
                return record(scn, scn->keywords[i].code);
        return pdc_tok_word;
    }

    switch (c)
    {
    case '[':
        return record(scn, pdc_tok_lbracket);
    case ']':
        return record(scn, pdc_tok_rbracket);
    case '{':
        return record(scn, pdc_tok_lbrace);
    case '}':
        return record(scn, pdc_tok_rbrace);
    case '<':
        c = pdc_scn_getc(scn);
        if (c == '<')
            return record(scn, pdc_tok_ldict);
        // The character already read is handed over rather than pushed back, so "<>" is an empty
        // string.
        return scan_hexstring(scn, c);
    case '>':
        c = pdc_scn_getc(scn);
        if (c == '>')
            return record(scn, pdc_tok_rdict);
        pdc_scn_ungetc(scn, c);
        return record(scn, pdc_tok_error);
    case '(':
        return scan_literal(scn);
    case '/':
        pdc_bs_rewrite(scn->text);
        c = pdc_scn_getc(scn);
        if (c != -1)
        {
            pdc_bs_putc(scn->text, c);
            // Stops before space or a delimiter and pushes it back, so "/Name[" gives the name and
            // then the bracket.
            while ((c = pdc_scn_getc(scn)) != -1 && !pdc_isPSspace(c) && !pdc_isPSdelim(c))
                pdc_bs_putc(scn->text, c);
            pdc_scn_ungetc(scn, c);
        }
        scn->ival = text_length(scn);
        return record(scn, pdc_tok_name);
    // The character stays consumed, so the next call moves on past it.
    default:
        return record(scn, pdc_tok_error);
    }
}
