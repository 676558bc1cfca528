// Content-stream tokens and the operator interpreter with its operand checks.
#include "pdfread/pdp_reader.h"

#include <string.h>

#include "core/pdc_errcheck.h"
#include "core/pdc_util.h"

namespace
{

// clang-format off
constexpr pdc_error_info pdp_errors[] = {
    {0, 6300, "Page contains an unsupported filter", nullptr},
    {1, 6350, "Requested resource '$1' not found", nullptr},
    {3, 6400, "Illegal token '$3' (obj $1, offset $2)", nullptr},
    {2, 6402, "Unexpected end of stream (obj $1, offset $2)", nullptr},
    {3, 6404, "Illegal character '$3' (obj $1, offset $2)", nullptr},
    {3, 6420, "Illegal character $3 in hex string (obj $1, offset $2)", nullptr},
    {3, 6500, "Illegal number of arguments for operator '$3' (obj $1, offset $2)", nullptr},
    {3, 6502, "Illegal argument type for operator '$3' (obj $1, offset $2)", nullptr},
    {1, 6504, "Illegal text rendering mode $1", nullptr},
    {0, 6508, "Unmatched restore operator", nullptr},
};
// clang-format on

constexpr pdc_errcheck::range parser_ranges[] = {{6000, 6999}};
static_assert(pdc_errcheck::first_bad_number(pdp_errors, parser_ranges) < 0,
              "error numbers must ascend within 6000 to 6999");
static_assert(pdc_errcheck::first_bad_template(pdp_errors) < 0,
              "every \"$\" must be a placeholder $1 to $4");
static_assert(pdc_errcheck::first_bad_count(pdp_errors) < 0,
              "parameter count must equal the highest placeholder");

// A word's index is both its token code and its row in op_table, so both tables must keep the same
// order: "EI" is 12, "false" 51 and "true" 70, and those numbers are written out further down.
// Inserting a word shifts every code after it. The order is by byte value, which puts "T*" before
// "TD" and capitals before small letters.
constexpr const char *keywords[74] = {
    "\"", "'",  "B",  "B*", "BDC", "BI", "BMC", "BT", "BX", "CS", "DP", "Do", "EI",
    "EMC", "ET", "EX", "F",  "G",   "ID", "J",   "K",  "M",  "MP", "Q",  "RG", "S",
    "SC", "SCN", "T*", "TD", "TJ", "TL", "Tc", "Td", "Tf", "Tj", "Tm", "Tr", "Ts",
    "Tw", "Tz", "W",  "W*", "b",  "b*", "c",  "cm", "cs", "d",  "f",  "f*", "false",
    "g",  "gs", "h",  "i",  "j",  "k",  "l",  "m",  "n",  "null", "q", "re", "rg",
    "ri", "s",  "sc", "scn", "sh", "true", "v", "w",  "y"};

constexpr bool keywords_sorted()
{
    for (int i = 1; i < 74; ++i)
    {
        const char *a = keywords[i - 1], *b = keywords[i];
        while (*a != 0 && *a == *b)
            ++a, ++b;
        // Equal words fail as well, since a duplicate would make the index found by the search
        // ambiguous.
        if ((unsigned char)*a >= (unsigned char)*b)
            return false;
    }
    return true;
}
static_assert(keywords_sorted(), "keywords are searched by halving");

// Graphics states as single bits, so that a row can hold several at once. The next column shows
// the moves: BT enters sT and ET returns to sB, m and re enter sP, W and W* enter sC, and the
// painting operators and n return to sB.
enum
{
    sB = 1,
    sT = 2,
    sP = 4,
    sC = 8
};

// One operator's rules. kind selects the operand check in check_args and must stay within 0 to 19,
// the size of its count table. next is the state to enter, 0 for no change. cls is 1 for showing
// text, 2 for painting a path, 3 for setting a colour and 0 for the rest.
struct op_row
{
    const char *name;
    unsigned char kind, legal, next, cls;
};

// clang-format off
constexpr op_row op_table[74] = {
    {"_quot2", 15, sT, 0, 1},       {"_quot1", 6, sT, 0, 1},
    {"B", 0, sP | sC, sB, 2},       {"B_star", 0, sP | sC, sB, 2},
    {"BDC", 13, sB | sT, 0, 0},     {"BI", 0, sB, 0, 0},
    {"BMC", 12, sB | sT, 0, 0},     {"BT", 0, sB, sT, 0},
    {"BX", 0, sB | sT | sP | sC, 0, 0}, {"CS", 7, sB | sT, 0, 3},
    {"DP", 13, sB | sT, 0, 0},      {"Do", 11, sB, 0, 0},
    {"EI", 0, 0, 0, 0},             {"EMC", 0, sB | sT, 0, 0},
    {"ET", 0, sT, sB, 0},           {"EX", 0, sB | sT | sP | sC, 0, 0},
    {"F", 0, sP | sC, sB, 2},       {"G", 1, sB | sT, 0, 3},
    {"ID", 0, 0, 0, 0},             {"J", 1, sB | sT, 0, 0},
    {"K", 4, sB | sT, 0, 3},        {"M", 1, sB | sT, 0, 0},
    {"MP", 12, sB | sT, 0, 0},      {"Q", 0, sB, 0, 0},
    {"RG", 3, sB | sT, 0, 3},       {"S", 0, sP | sC, sB, 2},
    {"SC", 18, sB | sT, 0, 3},      {"SCN", 19, sB | sT, 0, 3},
    {"T_star", 0, sT, 0, 0},        {"TD", 2, sT, 0, 0},
    {"TJ", 17, sT, 0, 1},           {"TL", 1, sB | sT, 0, 0},
    {"Tc", 1, sB | sT, 0, 0},       {"Td", 2, sT, 0, 0},
    {"Tf", 16, sB | sT, 0, 0},      {"Tj", 6, sT, 0, 1},
    {"Tm", 5, sT, 0, 0},            {"Tr", 1, sB | sT, 0, 0},
    {"Ts", 1, sB | sT, 0, 0},       {"Tw", 1, sB | sT, 0, 0},
    {"Tz", 1, sB | sT, 0, 0},       {"W", 0, sP, sC, 0},
    {"W_star", 0, sP, sC, 0},       {"b", 0, sP | sC, sB, 2},
    {"b_star", 0, sP | sC, sB, 2},  {"c", 5, sP, 0, 0},
    {"cm", 5, sB, 0, 0},            {"cs", 7, sB | sT, 0, 3},
    {"d", 14, sB | sT, 0, 0},       {"f", 0, sP | sC, sB, 2},
    {"f_star", 0, sP | sC, sB, 2},  {"false", 0, 0, 0, 0},
    {"g", 1, sB | sT, 0, 3},        {"gs", 9, sB | sT, 0, 0},
    {"h", 0, sP, 0, 0},             {"i", 1, sB | sT, 0, 0},
    {"j", 1, sB | sT, 0, 0},        {"k", 4, sB | sT, 0, 3},
    {"l", 2, sP, 0, 0},             {"m", 2, sB | sP, sP, 0},
    {"n", 0, sB | sP | sC, sB, 0},  {"null", 0, 0, 0, 0},
    {"q", 0, sB, 0, 0},             {"re", 4, sB | sP, sP, 0},
    {"rg", 3, sB | sT, 0, 3},       {"ri", 8, sB | sT, 0, 0},
    {"s", 0, sP | sC, sB, 2},       {"sc", 18, sB | sT, 0, 3},
    {"scn", 19, sB | sT, 0, 3},     {"sh", 10, sB, 0, 0},
    {"true", 0, 0, 0, 0},           {"v", 4, sP, 0, 0},
    {"w", 1, sB | sT | sP | sC, 0, 0}, {"y", 4, sP, 0, 0},
};
// clang-format on

int is_letter(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int is_digit(int c)
{
    return c >= '0' && c <= '9';
}


} // namespace

void pdp_register_errtab(pdc_core *pdc)
{
    pdc_register_errtab(pdc, PDC_ERRTAB_PAGEPARSER, pdp_errors,
                        (int)(sizeof pdp_errors / sizeof pdp_errors[0]));
    // the registration cannot raise: a failed allocation shows as a missing table
    if (!pdc_errtab_registered(pdc, PDC_ERRTAB_PAGEPARSER))
        pdc_error(pdc, 1000, "pdp_register_errtab", pdc_errprintf(pdc, "%zu", sizeof(pdc_errblock)),
                  nullptr, nullptr);
}

// The names are the table's spelled-out forms, so T* gives "T_star" and the double quote gives
// "_quot2". Codes outside the table, such as those of operands, give "?".
const char *pdp_op_name(int code)
{
    return code >= 0 && code < 74 ? op_table[code].name : "?";
}

// ---- scanner ------------------------------------------------------------------------------------

struct pdp_scn
{
    wex_context *owner;
    // Owned by the scanner and deleted with it; NULL when the scanner reads a caller's buffer.
    wex_istr *in;
    int objid;
    // The unread bytes, either in block or in the buffer given to pdp_scn_new_buf.
    const pdc_byte *rp, *bend;
    // Bytes consumed of the current stream. It restarts at 0 when the input moves on to another
    // stream, and a byte given back is taken off again.
    uint64_t pos;
    // Where the current token starts, as reported in error messages.
    uint64_t tokoff;
    pdc_byte block[512];
    // While set, every byte newly taken from the input is also appended here.
    pdc_bstr *capture;
    // One byte given back, or -1 for none. Zero is a valid byte, so the zeroed memory of a new
    // scanner is not enough to mark it empty.
    int pushback;
    int token;
    // Set when the current token is to be delivered once more by the next pdp_scn_next.
    int tokpush;
    // Set for reals too, where it holds the part before the point: -4.25 gives -4.
    int64_t ival;
    double rval;
    pdc_bstr *text;
};
// The struct comes from zeroed memory and is released with pdc_free, so no destructor would run
// for a member that needed one.
static_assert(std::is_trivially_destructible_v<pdp_scn>);

namespace
{

// Callers count on the raise leaving the function: scan_literal, for one, has no other way out of
// its loop when the data ends inside a string.
void scn_error(pdp_scn *s, int errnum, const char *p3)
{
    pdc_core *pdc = s->owner->pdc;
    pdc_error(pdc, errnum, pdc_errprintf(pdc, "%ld", (long)s->objid),
              pdc_errprintf(pdc, "%lld", (long long)s->tokoff), p3, NULL);
}

// Serves the byte given back first, then the buffered bytes, then a new block. Returns -1 at the
// end; a scanner on a caller's buffer has no stream to refill from and ends at bend.
int scn_getc(pdp_scn *s)
{
    if (s->pushback >= 0)
    {
        int c = s->pushback;
        s->pushback = -1;
        ++s->pos;
        return c;
    }
    if (s->rp >= s->bend)
    {
        if (s->in == NULL)
            return -1;
        int got;
        // A negative result marks the start of another stream: the object number and the offsets
        // switch to it, and reading goes on. A token may therefore span two streams without its
        // reader noticing.
        while ((got = wex_istr_read(s->in, s->block, (int)sizeof s->block)) < 0)
        {
            s->objid = wex_istr_objid(s->in);
            s->pos = 0;
            s->tokoff = 0;
        }
        if (got == 0)
            return -1;
        s->rp = s->block;
        s->bend = s->block + got;
    }
    int c = *s->rp++;
    // Bytes served from pushback do not pass here. They were captured when first read, so
    // lookahead does not record them twice.
    if (s->capture != NULL)
    {
        if (pdc_bs_length(s->capture) >= PDP_MAX_TEXT)
            wex_format_error(s->owner, "pp_scan", 5);
        pdc_bs_putc(s->capture, c);
    }
    ++s->pos;
    return c;
}

// Giving back the end of the data (-1) does nothing, so callers can hand back their lookahead
// without testing it. There is room for one byte, and a second in a row raises.
void scn_ungetc(pdp_scn *s, int c)
{
    if (c < 0)
        return;
    if (s->pushback >= 0)
        wex_format_error(s->owner, "pp_scan", 3);
    s->pushback = c;
    --s->pos;
}

void text_putc(pdp_scn *s, int c)
{
    if (pdc_bs_length(s->text) >= PDP_MAX_TEXT)
        wex_format_error(s->owner, "pp_scan", 4);
    pdc_bs_putc(s->text, c);
}

// Reads a number whose first character c was already taken. "12" and "12." are integers, "-.5" is
// a real with ival 0 and rval -0.5, and a sign or point with no digit after it is illegal. The
// byte that ends the number is given back for the next token.
int scan_number(pdp_scn *s, int c)
{
    int neg = 0;
    if (c == '-' || c == '+')
    {
        neg = c == '-';
        text_putc(s, c);
        c = scn_getc(s);
    }
    int64_t v = 0;
    if (c != '.')
    {
        if (!is_digit(c))
        {
            // The offending byte joins the text, so that the message for an illegal token shows
            // it: "+x" rather than "+".
            if (c >= 0)
                text_putc(s, c);
            return pdp_illegal;
        }
        // Once the value is capped, further digits keep it at the same cap, and negating it cannot
        // overflow.
        while (is_digit(c))
        {
            text_putc(s, c);
            // saturates instead of overflowing
            v = v < (INT64_MAX - 9) / 10 ? v * 10 + (c - '0') : INT64_MAX / 2;
            c = scn_getc(s);
        }
        if (c == '.')
        {
            // One byte of lookahead decides the type. In "12. 5" the point is dropped and 12 stays
            // an integer; in "12.5" the digit is given back and read again as the fraction.
            int d = scn_getc(s);
            if (!is_digit(d))
            {
                scn_ungetc(s, d);
                s->ival = neg ? -v : v;
                s->rval = (double)s->ival;
                return pdp_integer;
            }
            scn_ungetc(s, d);
        }
        else
        {
            scn_ungetc(s, c);
            s->ival = neg ? -v : v;
            s->rval = (double)s->ival;
            return pdp_integer;
        }
    }
    else
    {
        text_putc(s, c);
        int d = scn_getc(s);
        if (!is_digit(d))
        {
            if (d >= 0)
                text_putc(s, d);
            return pdp_illegal;
        }
        scn_ungetc(s, d);
    }
    // fraction after the point
    double r = (double)v, f = 0.1;
    // Adds the digits at falling weights: 4.25 becomes 4 + 2 * 0.1 + 5 * 0.01.
    c = scn_getc(s);
    while (is_digit(c))
    {
        r += f * (c - '0');
        f /= 10;
        c = scn_getc(s);
    }
    scn_ungetc(s, c);
    s->ival = neg ? -v : v;
    s->rval = neg ? -r : r;
    return pdp_real;
}

// The opening parenthesis is already consumed. Balanced inner pairs belong to the string, so
// (a(b)c) yields a(b)c; the parenthesis that brings depth to 0 is not stored.
int scan_literal(pdp_scn *s)
{
    int depth = 1;
    for (;;)
    {
        int c = scn_getc(s);
        if (c < 0)
            scn_error(s, 6402, NULL);
        if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return pdp_string;
        if (c != '\\')
        {
            text_putc(s, c);
            continue;
        }
        // An escaped character never reaches the depth count above, so \( and \) may stand
        // unbalanced. A backslash before a character with no special meaning is dropped and the
        // character kept.
        c = scn_getc(s);
        if (c >= '0' && c <= '7')
        {
            int v = c - '0';
            // At most two more octal digits are taken, so \0053 is byte 5 followed by the
            // character 3.
            for (int i = 0; i < 2; ++i)
            {
                int d = scn_getc(s);
                if (d < '0' || d > '7')
                {
                    scn_ungetc(s, d);
                    break;
                }
                v = v * 8 + (d - '0');
            }
            // Three digits can exceed a byte: \777 is 511 and is stored as 255.
            text_putc(s, v & 255);
        }
        else if (c == 'n')
            text_putc(s, 10);
        else if (c == 'r')
            text_putc(s, 13);
        else if (c == 't')
            text_putc(s, 9);
        else if (c == 'b')
            text_putc(s, 8);
        else if (c == 'f')
            text_putc(s, 12);
        else if (c == 13)
        {
            // A backslash at a line end joins the lines and stores nothing. CR LF counts as one
            // line end, so the LF has to be consumed here or it would land in the string.
            int d = scn_getc(s);
            if (d != 10)
                scn_ungetc(s, d);
        }
        else if (c == 10)
            ;
        else if (c < 0)
            scn_error(s, 6402, NULL);
        else
            text_putc(s, c);
    }
}

// Reads digit pairs with white space allowed anywhere between them. A missing last digit counts as
// 0, so <ABC> gives the bytes AB and C0. The end of the data between two pairs ends the string
// just as the closing bracket does.
int scan_hex(pdp_scn *s)
{
    for (;;)
    {
        int c = scn_getc(s);
        while (pdc_isPSspace(c))
            c = scn_getc(s);
        if (c == '>' || c < 0)
            return pdp_string;
        int hi = pdc_hexdigit(c);
        if (hi < 0)
        {
            // Moves the reported offset from the start of the string to just past the bad digit,
            // which is easier to find in a long string.
            s->tokoff = s->pos;
            scn_error(s, 6420, pdc_errprintf(s->owner->pdc, "0x%X", c));
        }
        c = scn_getc(s);
        while (pdc_isPSspace(c))
            c = scn_getc(s);
        if (c == '>')
        {
            text_putc(s, hi << 4);
            return pdp_string;
        }
        int lo = pdc_hexdigit(c);
        if (lo < 0)
        {
            s->tokoff = s->pos;
            scn_error(s, 6420, pdc_errprintf(s->owner->pdc, "0x%X", (unsigned)c));
        }
        text_putc(s, (hi << 4) | lo);
    }
}

// Halving search that returns the index, which is the operator code; 74 words take at most seven
// comparisons. A word that is not in the table is not an error here: the caller decides, since
// BX..EX sections allow unknown ones.
int lookup_keyword(pdc_bstr *text)
{
    const char *t = pdc_bs_get_cptr(text);
    int lo = 0, hi = 73;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        int c = strcmp(keywords[mid], t);
        if (c == 0)
            return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return pdp_illegal;
}

} // namespace

// Takes over the input stream even when it fails: both error paths delete it before raising again,
// so the caller must not do so.
pdp_scn *pdp_scn_new(wex_context *ctx, wex_istr *in)
{
    pdc_core *pdc = ctx->pdc;
    // Volatile because it is assigned after setjmp and read after a possible jump back; otherwise
    // its value would be indeterminate there.
    pdp_scn *volatile s = NULL;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        s = (pdp_scn *)pdc_calloc(pdc, sizeof *s, "pdp_scn_new");
    }
    if (pdc_catch_intern(pdc))
    {
        // No scanner exists yet to own the stream, so it is deleted directly.
        wex_istr_delete(in);
        pdc_rethrow(pdc);
        return NULL;
    }
    s->owner = ctx;
    s->in = in;
    s->objid = in != NULL ? wex_istr_objid(in) : -1;
    s->pushback = -1;
    // A second guard is needed because from here on pdp_scn_delete has to clean up. It copes with
    // a scanner whose text is still NULL.
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        s->text = pdc_bs_new(pdc);
    }
    if (pdc_catch_intern(pdc))
    {
        pdp_scn_delete(s);
        pdc_rethrow(pdc);
        return NULL;
    }
    return s;
}

// The bytes are not copied, so the buffer must outlive the scanner. Errors then name object -1.
pdp_scn *pdp_scn_new_buf(wex_context *ctx, const pdc_byte *bytes, size_t len)
{
    pdp_scn *s = pdp_scn_new(ctx, NULL);
    s->rp = bytes;
    s->bend = bytes + len;
    return s;
}

void pdp_scn_delete(pdp_scn *s)
{
    if (s == NULL)
        return;
    wex_istr_delete(s->in);
    if (s->text != NULL)
        pdc_bs_delete(s->text);
    pdc_free(s->owner->pdc, s);
}

// Reads one token and keeps its code in the scanner. The text of the previous token is cleared
// first, so a caller that still needs it must copy it before calling.
int pdp_scn_next(pdp_scn *s)
{
    // The text and the values still belong to this token, as nothing has been read since.
    if (s->tokpush)
    {
        s->tokpush = 0;
        return s->token;
    }
    pdc_bs_truncate(s->text, 0);
    int c = scn_getc(s);
    // White space and comments may alternate, so after each comment the white space is skipped
    // again.
    for (;;)
    {
        while (pdc_isPSspace(c))
            c = scn_getc(s);
        if (c != '%')
            break;
        while (c >= 0 && c != 10 && c != 13)
            c = scn_getc(s);
    }
    // The token's first byte is already counted in pos, hence the 1 taken off; the test covers
    // empty input, where pos is still 0.
    s->tokoff = s->pos > 0 ? s->pos - 1 : 0;
    if (c < 0)
        return s->token = pdp_eod;
    if (c == '+' || c == '-' || c == '.' || is_digit(c))
        return s->token = scan_number(s, c);
    if (is_letter(c) || c == '\'' || c == '"')
    {
        text_putc(s, c);
        c = scn_getc(s);
        // A star can continue a word but not start one, which covers T*, W* and f*. Any other byte
        // ends the word and is given back, so BT/F1 splits into BT and a name.
        while (is_letter(c) || c == '*')
        {
            text_putc(s, c);
            c = scn_getc(s);
        }
        scn_ungetc(s, c);
        return s->token = lookup_keyword(s->text);
    }
    switch (c)
    {
    case '/':
        // A slash directly followed by white space or a delimiter is a valid, empty name.
        for (c = scn_getc(s); c >= 0 && !pdc_isPSspace(c) && !pdc_isPSdelim(c); c = scn_getc(s))
        {
            if (c == '#')
            {
                int h = pdc_hexdigit(scn_getc(s));
                int l = h >= 0 ? pdc_hexdigit(scn_getc(s)) : -1;
                // #00 is refused along with bad digits: names are compared and copied as C
                // strings, and a zero byte would cut them short.
                if (h < 0 || l < 0 || (h | l) == 0)
                    wex_format_error(s->owner, "pp_scan", 1);
                // The decoded byte goes straight into the text without the delimiter test, so
                // A#20B is one name containing a space.
                c = (h << 4) | l;
            }
            text_putc(s, c);
        }
        scn_ungetc(s, c);
        return s->token = pdp_name;
    case '<':
        c = scn_getc(s);
        if (c == '<')
            return s->token = pdp_dict_open;
        scn_ungetc(s, c);
        return s->token = scan_hex(s);
    case '(':
        return s->token = scan_literal(s);
    case '>':
        if (scn_getc(s) == '>')
            return s->token = pdp_dict_close;
        wex_format_error(s->owner, "pp_scan", 2);
        return s->token = pdp_illegal;
    case '[':
        return s->token = pdp_arr_open;
    case ']':
        return s->token = pdp_arr_close;
    default:
        scn_error(s, 6404, pdc_errprintf(s->owner->pdc, "0x%02X", c));
        return s->token = pdp_illegal;
    }
}

int pdp_scn_token(pdp_scn *s)
{
    return s->token;
}

// Tokens that are not numbers leave the value alone, so it is meaningful only right after a
// numeric token.
int64_t pdp_scn_int(pdp_scn *s)
{
    return s->ival;
}

double pdp_scn_real(pdp_scn *s)
{
    return s->rval;
}

// The string belongs to the scanner and is overwritten by the next token; callers copy what they
// keep.
pdc_bstr *pdp_scn_text(pdp_scn *s)
{
    return s->text;
}

int pdp_scn_objid(pdp_scn *s)
{
    return s->objid;
}

uint64_t pdp_scn_offset(pdp_scn *s)
{
    return s->tokoff;
}

namespace
{

// Skips inline-image data: an "EI" counts only when white space and a plausible token
// follow it.
void skip_image_data(pdp_scn *s)
{
    // Throughout the loop c is the byte to test next, and each failed match leaves its last byte
    // in c.
    int c = scn_getc(s);
    for (;;)
    {
        if (c < 0)
            scn_error(s, 6402, NULL);
        if (c != 'E')
        {
            c = scn_getc(s);
            continue;
        }
        c = scn_getc(s);
        // The byte is tested again as a possible E, so the marker in "EEI" is found.
        if (c != 'I')
            continue;
    after_ei:
        c = scn_getc(s);
        if (c < 0)
            return;
        // Image data can contain the letters EI by chance. Without a line end or a space behind
        // them they count as data.
        if (c != 10 && c != 13 && c != 32)
            continue;
        while (pdc_isPSspace(c))
            c = scn_getc(s);
        if (c < 0)
            return;
        if (c == '%')
            continue;
        if (c == '(' || c == '/' || c == '<' || c == '[')
        {
            scn_ungetc(s, c);
            return;
        }
        if (is_letter(c) || c == '+' || c == '-' || c == '.' || is_digit(c))
        {
            scn_ungetc(s, c);
            // Reads the whole word or number behind the marker to judge it. Code 12 is another EI,
            // and the check then starts over behind that one.
            int t = pdp_scn_next(s);
            if (t == 12)
                goto after_ei;
            if (t != pdp_illegal)
            {
                // A known operator or a number confirms the marker. It is already consumed, so it
                // is kept for the next pdp_scn_next call.
                s->tokpush = 1;
                return;
            }
            size_t n = pdc_bs_length(s->text);
            const char *txt = pdc_bs_get_cptr(s->text);
            if (n <= 2 || (n >= 2 && txt[n - 2] == 'E' && txt[n - 1] == 'I'))
            {
                // An unknown word ending in EI may carry the real marker stuck to data bytes, as
                // in "xyEI", so what follows it is tested next.
                c = n >= 2 && txt[n - 2] == 'E' && txt[n - 1] == 'I' ? 'E' : 0;
                if (c == 'E')
                    goto after_ei;
                c = scn_getc(s);
                continue;
            }
            goto after_ei;
        }
        c = scn_getc(s);
    }
}

} // namespace

// ---- interpreter ----------------------------------------------------------------------------

struct pdp_arg
{
    // The token code of the operand, which decides which other fields are valid: ival and rval for
    // both kinds of number, text for the rest.
    int type;
    int64_t ival;
    double rval;
    // Allocated once per slot and reused for every operator. Arrays and dictionaries keep their
    // raw source here.
    pdc_bstr *text;
};

// Interpreter state that lasts across operators. It owns the scanner, and through it the input
// stream.
struct pdp_prs
{
    wex_context *owner;
    pdp_scn *scn;
    int state;
    // Nesting depth of BX..EX sections; unknown operators are tolerated while it is at least 1.
    int bx;
    int last;
    // Starts at -1, so the first operator is logged as number 0.
    int opcount;
    pdp_arg args[PDP_MAX_ARGS];
    int nargs;
    // Set once text is shown or a path painted before any colour was set, and not cleared
    // afterwards.
    int implicit;
    // The caller supplies the starting value, so a colour that is already in force on entry can
    // count as set.
    int colorset;
    char iics[128]; // colour space name of the last inline image ("" for none)
};
static_assert(std::is_trivially_destructible_v<pdp_prs>);

// Takes over the scanner, also on failure.
pdp_prs *pdp_prs_new(wex_context *ctx, pdp_scn *scn, int color_set)
{
    pdc_core *pdc = ctx->pdc;
    pdp_prs *volatile p = NULL;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        p = (pdp_prs *)pdc_calloc(pdc, sizeof(pdp_prs), "pdp_prs_new");
        // Owner and scanner are stored before the texts are allocated: pdp_prs_delete needs both
        // when an allocation in the loop below fails, and it passes over the texts that are still
        // NULL.
        p->owner = ctx;
        p->scn = scn;
        p->state = sB;
        p->opcount = -1;
        p->colorset = color_set;
        for (pdp_arg &a : p->args)
            a.text = pdc_bs_new(pdc);
    }
    if (pdc_catch_intern(pdc))
    {
        // A parser that exists already holds the scanner and deletes it; otherwise the scanner has
        // to go on its own.
        if (p != NULL)
            pdp_prs_delete(p);
        else
            pdp_scn_delete(scn);
        pdc_rethrow(pdc);
        return NULL;
    }
    return p;
}

void pdp_prs_delete(pdp_prs *p)
{
    if (p == NULL)
        return;
    for (pdp_arg &a : p->args)
        if (a.text != NULL)
            pdc_bs_delete(a.text);
    pdp_scn_delete(p->scn);
    pdc_free(p->owner->pdc, p);
}

namespace
{

int is_num(const pdp_arg &a)
{
    return a.type == pdp_integer || a.type == pdp_real;
}

void arg_error(pdp_prs *p, int errnum, int op)
{
    scn_error(p->scn, errnum, op_table[op].name);
}

// Checks the operands by the kind of the operator: re has kind 4 and needs four numbers, cm has
// kind 5 and needs six. A count of -1 leaves the number open, as for SC and scn.
void check_args(pdp_prs *p, int op)
{
    static const signed char counts[20] = {0, 1, 2, 3, 4, 6, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 2, 1, -1, -1};
    int kind = op_table[op].kind;
    int want = counts[kind];
    // Must come before the type tests, which read fixed slots: with too few operands those slots
    // would still hold values of an earlier operator.
    if (want >= 0 && p->nargs != want)
        arg_error(p, 6500, op);
    pdp_arg *a = p->args;
    switch (kind)
    {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        for (int i = 0; i < p->nargs; ++i)
            if (!is_num(a[i]))
                arg_error(p, 6502, op);
        break;
    case 6:
        if (a[0].type != pdp_string)
            wex_format_error(p->owner, "pp_parse", 6);
        break;
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
        if (a[0].type != pdp_name)
            wex_format_error(p->owner, "pp_parse", 7);
        break;
    case 12:
        if (a[0].type != pdp_name && a[0].type != pdp_string)
            wex_format_error(p->owner, "pp_parse", 12);
        break;
    case 13:
        // The second operand may be a name or a dictionary given in place.
        if ((a[0].type != pdp_name && a[0].type != pdp_string) ||
            (a[1].type != pdp_name && a[1].type != pdp_dict_open))
            wex_format_error(p->owner, "pp_parse", 13);
        break;
    case 14:
        if (a[0].type != pdp_arr_open)
            wex_format_error(p->owner, "pp_parse", 14);
        if (!is_num(a[1]))
            arg_error(p, 6502, op);
        break;
    case 15:
        if (!is_num(a[0]) || !is_num(a[1]))
            arg_error(p, 6502, op);
        if (a[2].type != pdp_string)
            wex_format_error(p->owner, "pp_parse", 15);
        break;
    case 16:
        if (a[0].type != pdp_name)
            wex_format_error(p->owner, "pp_parse", 16);
        if (!is_num(a[1]))
            arg_error(p, 6502, op);
        break;
    case 17:
        if (a[0].type != pdp_arr_open)
            wex_format_error(p->owner, "pp_parse", 17);
        break;
    default:
        break;
    }
}

// Collects the raw text of an array or dictionary operand up to its closing bracket.
void capture_composite(pdp_prs *p, pdp_arg *a, int open, int close)
{
    // The opening bracket is already consumed and the closing one is captured, so [1 2] is stored
    // as "1 2]".
    pdc_bs_truncate(a->text, 0);
    p->scn->capture = a->text;
    int depth = 1;
    while (depth > 0)
    {
        int t = pdp_scn_next(p->scn);
        if (t == pdp_eod)
        {
            // Capturing has to stop before the raise, or the scanner would go on writing into this
            // operand.
            p->scn->capture = NULL;
            scn_error(p->scn, 6402, NULL);
        }
        // Counting one kind of bracket is enough, as the other kind nested inside does not affect
        // where this one closes.
        if (t == open)
            ++depth;
        else if (t == close)
            --depth;
    }
    p->scn->capture = NULL;
}

void skip_value(pdp_prs *p)
{
    // On entry the value's first token is the current one; on return the token after the value is.
    int t = pdp_scn_token(p->scn);
    if (t == pdp_arr_open || t == pdp_dict_open)
    {
        int close = t == pdp_arr_open ? pdp_arr_close : pdp_dict_close;
        int depth = 1;
        while (depth > 0)
        {
            int u = pdp_scn_next(p->scn);
            if (u == pdp_eod)
                scn_error(p->scn, 6402, NULL);
            if (u == t)
                ++depth;
            else if (u == close)
                --depth;
        }
    }
    pdp_scn_next(p->scn);
}

// Skips "BI ... ID data EI"; the byte count of unfiltered data is computed in 64 bits.
void skip_inline_image(pdp_prs *p)
{
    pdp_scn *s = p->scn;
    int64_t comps = 0, bpc = 0, w = 0, h = 0;
    int filtered = 0;
    // Cleared for each image, so the name of an earlier one is not reported for this one.
    p->iics[0] = 0;
    int t = pdp_scn_next(s);
    while (t != pdp_op_ID)
    {
        if (t != pdp_name)
            wex_format_error(p->owner, "pp_parse", 20);
        const char *key = pdc_bs_get_cptr(pdp_scn_text(s));
        char k2[20];
        // The next token overwrites the scanner's text, so the key is copied. The longest key
        // compared, BitsPerComponent, has 16 characters and fits; a longer key is cut to 19 and
        // still matches none.
        snprintf(k2, sizeof k2, "%s", key);
        t = pdp_scn_next(s);
        int skipped = 0;
        if (!strcmp(k2, "BPC") || !strcmp(k2, "BitsPerComponent") || !strcmp(k2, "H") ||
            !strcmp(k2, "Height") || !strcmp(k2, "W") || !strcmp(k2, "Width"))
        {
            if (t != pdp_integer && t != pdp_real)
                wex_format_error(p->owner, "pp_parse", 21);
            // Kept within 0 to 2147483647. A real counts with its integer part, and 0 has the same
            // effect as a missing key: the size is not computed.
            int64_t v = pdp_scn_int(s);
            if (v < 0)
                v = 0;
            if (v > 0x7FFFFFFF)
                v = 0x7FFFFFFF;
            if (k2[0] == 'B')
                bpc = v;
            else if (k2[0] == 'H')
                h = v;
            else
                w = v;
        }
        else if (!strcmp(k2, "CS") || !strcmp(k2, "ColorSpace"))
        {
            if (t == pdp_name)
            {
                const char *v = pdc_bs_get_cptr(pdp_scn_text(s));
                snprintf(p->iics, sizeof p->iics, "%s", v);
                // Any other name leaves comps alone. If it stays 0, the size is unknown and the
                // end is found by searching for EI only.
                if (!strcmp(v, "DeviceCMYK") || !strcmp(v, "CMYK"))
                    comps = 4;
                else if (!strcmp(v, "DeviceGray") || !strcmp(v, "G"))
                    comps = 1;
                else if (!strcmp(v, "DeviceRGB") || !strcmp(v, "RGB"))
                    comps = 3;
            }
            else if (t == pdp_arr_open)
            {
                // An array counts one component per pixel only when it is an indexed space,
                // whatever its base is.
                if (pdp_scn_next(s) != pdp_name)
                    wex_format_error(p->owner, "pp_parse", 22);
                const char *v = pdc_bs_get_cptr(pdp_scn_text(s));
                if (!strcmp(v, "Indexed") || !strcmp(v, "I"))
                    comps = 1;
                // the base of an indexed space given in the image counts as its colour space
                int u = pdp_scn_next(s);
                if (comps == 1 && u == pdp_name)
                    snprintf(p->iics, sizeof p->iics, "%s", pdc_bs_get_cptr(pdp_scn_text(s)));
                for (; u != pdp_arr_close; u = pdp_scn_next(s))
                    if (u == pdp_eod)
                        wex_format_error(p->owner, "pp_parse", 23);
            }
            else
                wex_format_error(p->owner, "pp_parse", 24);
        }
        else if (!strcmp(k2, "IM") || !strcmp(k2, "ImageMask"))
        {
            // 70 and 51 are the positions of "true" and "false" in keywords. A mask has one
            // component, but its bit depth still has to come from its own key.
            if (t == 70)
                comps = 1;
            else if (t != 51)
                wex_format_error(p->owner, "pp_parse", 25);
        }
        else
        {
            // Filtered data has a length that the dimensions do not tell, so the byte count below
            // is not used for it.
            if (!strcmp(k2, "F") || !strcmp(k2, "Filter"))
                filtered = 1;
            skip_value(p);
            skipped = 1;
        }
        // skip_value has already moved to the token after the value; reading another here would
        // lose a key.
        if (!skipped)
            t = pdp_scn_next(s);
        else
            t = pdp_scn_token(s);
        if (t == pdp_eod)
            scn_error(s, 6402, NULL);
    }
    // Passing over the known size keeps an EI inside the pixels from ending the image. Three
    // components of 8 bits at 10 by 5 make 150 bytes. Padding at row ends is not counted; the
    // search below passes over what remains.
    if (!filtered && comps > 0 && bpc > 0 && w > 0 && h > 0)
    {
        // saturating product: a size beyond the data simply reads to the end
        double bytes = (double)comps * (double)bpc * (double)w * (double)h / 8.0;
        uint64_t n = bytes > 9e18 ? UINT64_MAX : (uint64_t)bytes;
        int c = scn_getc(s); // the byte after "ID"
        for (uint64_t i = 0; i < n && c >= 0; ++i)
            c = scn_getc(s);
        // After n steps c is the last counted data byte, and the search for EI starts with it.
        scn_ungetc(s, c);
    }
    skip_image_data(s);
}

} // namespace

// Collects operands until an operator arrives, applies its state and colour effects, checks the
// operands and returns its code. The operands stay readable until the next call.
int pdp_prs_next_op(pdp_prs *p)
{
    pdc_core *pdc = p->owner->pdc;
    p->nargs = 0;
    for (;;)
    {
        int t = pdp_scn_next(p->scn);
        if (t == pdp_illegal)
        {
            // Outside BX..EX an unknown word is an error; inside, it is dropped together with the
            // operands collected for it.
            if (p->bx < 1)
                scn_error(p->scn, 6400, pdc_bs_get_cptr(pdp_scn_text(p->scn)));
            pdc_logg_cond(pdc, 4, trc_pdpage,
                          "\tskipping unknown operator '%s' in BX..EX sequence (level %d)\n",
                          pdc_bs_get_cptr(pdp_scn_text(p->scn)), p->bx);
            p->nargs = 0;
            continue;
        }
        if (t == pdp_eod)
        {
            p->nargs = 0;
            return p->last = pdp_eod;
        }
        // Operand codes start at pdp_integer and operators lie below it. The end and illegal codes
        // are handled before this test, so what falls through can index op_table.
        if (t >= pdp_integer)
        {
            if (p->nargs == PDP_MAX_ARGS)
                wex_format_error(p->owner, "pp_parse", 1);
            pdp_arg *a = &p->args[p->nargs];
            a->type = t;
            switch (t)
            {
            case pdp_integer:
            case pdp_real:
                a->ival = pdp_scn_int(p->scn);
                a->rval = pdp_scn_real(p->scn);
                break;
            case pdp_string:
            case pdp_name:
                pdc_bs_copy(a->text, pdp_scn_text(p->scn));
                break;
            case pdp_arr_open:
                capture_composite(p, a, pdp_arr_open, pdp_arr_close);
                break;
            case pdp_dict_open:
                capture_composite(p, a, pdp_dict_open, pdp_dict_close);
                break;
            default:
                // Reached by a closing bracket that has no opening one.
                wex_format_error(p->owner, "pp_parse", 2);
                break;
            }
            ++p->nargs;
            continue;
        }
        const op_row &row = op_table[t];
        p->last = t;
        ++p->opcount;
        if (row.next != 0)
            p->state = row.next;
        // Without a colour operator "BT (x) Tj" sets implicit, while "0 g BT (x) Tj" does not,
        // because g set colorset first.
        if (row.cls == 3)
            p->colorset = 1;
        else if ((row.cls == 1 || row.cls == 2) && !p->colorset)
            p->implicit = 1;
        check_args(p, t);
        // The image's keys, data and closing EI are consumed here, so the caller gets one BI and
        // then the operator after the image.
        if (t == pdp_op_BI)
            skip_inline_image(p);
        else if (t == pdp_op_BX)
            ++p->bx;
        else if (t == pdp_op_EX)
            --p->bx;
        pdc_logg_cond(pdc, 4, trc_pdpage, "\top %d: %s\n", p->opcount, row.name);
        return t;
    }
}

int pdp_prs_nargs(pdp_prs *p)
{
    return p->nargs;
}

// An index outside the current operands gives -1, and the value getters below give 0 or an empty
// string, so callers may ask for optional operands without checking the count.
int pdp_prs_arg_type(pdp_prs *p, int i)
{
    return i >= 0 && i < p->nargs ? p->args[i].type : -1;
}

int64_t pdp_prs_arg_int(pdp_prs *p, int i)
{
    return i >= 0 && i < p->nargs ? p->args[i].ival : 0;
}

double pdp_prs_arg_real(pdp_prs *p, int i)
{
    return i >= 0 && i < p->nargs ? p->args[i].rval : 0;
}

// Valid until a later call reuses the slot. For a number it holds whatever an earlier operand left
// there, so the type has to be asked first.
const char *pdp_prs_arg_text(pdp_prs *p, int i)
{
    return i >= 0 && i < p->nargs ? pdc_bs_get_cptr(p->args[i].text) : "";
}

int pdp_prs_state(pdp_prs *p)
{
    return p->state;
}

int pdp_prs_implicit_color(pdp_prs *p)
{
    return p->implicit;
}

int pdp_prs_color_set(pdp_prs *p)
{
    return p->colorset;
}

// Stays in place until the next BI replaces it, so it can be asked for right after BI is returned.
const char *pdp_prs_inline_colorspace(pdp_prs *p)
{
    return p->iics;
}
