// String utilities, number parsing, parameter checks, dates, environment, language codes,
// bit arrays, byte order and the token scanner.
#ifndef VELLOX_PDC_UTIL_H
#define VELLOX_PDC_UTIL_H

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <time.h>

#include <initializer_list>

#include "core/pdc_print.h"

struct pdc_core;
struct pdc_bstr;
struct pdc_keyword_entry;

// ---- character classes ------------------------------------------------------------------------
// Only ASCII bytes have classes: case changes and class tests never touch bytes above 127.

#define PDC_CT_UPPER 0x0001
#define PDC_CT_LOWER 0x0002
#define PDC_CT_DIGIT 0x0004
#define PDC_CT_SPACE 0x0008 // TAB LF VT FF CR space
#define PDC_CT_OCTAL 0x0010
#define PDC_CT_HEX 0x0020
#define PDC_CT_PSDELIM 0x0040  // % ( ) / < > [ ] { }
#define PDC_CT_PSSPACE 0x0080  // NUL TAB LF FF CR space
#define PDC_CT_NUMSTART 0x0100 // + - . and the digits

namespace pdc_detail
{
struct ctype_table
{
    unsigned short v[256];
};

constexpr ctype_table make_ctype()
{
    ctype_table t{};
    for (int c = 0; c < 128; ++c)
    {
        unsigned short k = 0;
        if (c >= 'A' && c <= 'Z')
            k |= PDC_CT_UPPER;
        if (c >= 'a' && c <= 'z')
            k |= PDC_CT_LOWER;
        if (c >= '0' && c <= '9')
            k |= PDC_CT_DIGIT | PDC_CT_HEX | PDC_CT_NUMSTART;
        if (c >= '0' && c <= '7')
            k |= PDC_CT_OCTAL;
        if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))
            k |= PDC_CT_HEX;
        if (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ')
            k |= PDC_CT_SPACE;
        if (c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ')
            k |= PDC_CT_PSSPACE;
        if (c == '%' || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' ||
            c == ']' || c == '{' || c == '}')
            k |= PDC_CT_PSDELIM;
        if (c == '+' || c == '-' || c == '.')
            k |= PDC_CT_NUMSTART;
        t.v[c] = k;
    }
    return t;
}
} // namespace pdc_detail

inline constexpr pdc_detail::ctype_table pdc_ctype = pdc_detail::make_ctype();

constexpr bool pdc_ctype_is(int c, unsigned short k)
{
    return (pdc_ctype.v[(unsigned char)c] & k) != 0;
}
constexpr bool pdc_isalpha(int c)
{
    return pdc_ctype_is(c, PDC_CT_UPPER | PDC_CT_LOWER);
}
constexpr bool pdc_isupper(int c)
{
    return pdc_ctype_is(c, PDC_CT_UPPER);
}
constexpr bool pdc_islower(int c)
{
    return pdc_ctype_is(c, PDC_CT_LOWER);
}
constexpr bool pdc_isdigit(int c)
{
    return pdc_ctype_is(c, PDC_CT_DIGIT);
}
constexpr bool pdc_isalnum(int c)
{
    return pdc_ctype_is(c, PDC_CT_UPPER | PDC_CT_LOWER | PDC_CT_DIGIT);
}
constexpr bool pdc_isxdigit(int c)
{
    return pdc_ctype_is(c, PDC_CT_HEX);
}
constexpr bool pdc_isodigit(int c)
{
    return pdc_ctype_is(c, PDC_CT_OCTAL);
}
constexpr bool pdc_isspace(int c)
{
    return pdc_ctype_is(c, PDC_CT_SPACE);
}
constexpr bool pdc_isPSdelim(int c)
{
    return pdc_ctype_is(c, PDC_CT_PSDELIM);
}
constexpr bool pdc_isPSspace(int c)
{
    return pdc_ctype_is(c, PDC_CT_PSSPACE);
}
constexpr bool pdc_isnumstart(int c)
{
    return pdc_ctype_is(c, PDC_CT_NUMSTART);
}
constexpr int pdc_tolower(int c)
{
    return pdc_isupper(c) ? c + 32 : c;
}
constexpr int pdc_toupper(int c)
{
    return pdc_islower(c) ? c - 32 : c;
}
// The value of a hexadecimal digit, -1 for any other character.
constexpr int pdc_hexdigit(int c)
{
    return c >= '0' && c <= '9' ? c - '0'
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : -1;
}

// A text printable in logs: 32 and above, but not 127..159.
constexpr bool pdc_isprint(int c)
{
    return c >= 32 && !(c >= 127 && c <= 159) && c <= 255;
}

inline bool pdc_is_utf8_bom(const char *s)
{
    return s != nullptr && (unsigned char)s[0] == 0xEF && (unsigned char)s[1] == 0xBB &&
           (unsigned char)s[2] == 0xBF;
}
// FE FF (big-endian) or FF FE (little-endian) at the start.
inline bool pdc_is_utf16_bom(const char *s)
{
    return s != nullptr && (((unsigned char)s[0] == 0xFE && (unsigned char)s[1] == 0xFF) ||
                            ((unsigned char)s[0] == 0xFF && (unsigned char)s[1] == 0xFE));
}

// ---- text formats and keyword lists used here ---------------------------------------------------

#define PDC_TF_UTF16 7 // host byte order
#define PDC_TF_UTF16BE 8
#define PDC_TF_UTF16LE 9
#define PDC_TF_UTF32 10

// Modes of pdc_strprint (keyword list pdc_strform_keylist).
enum pdc_strform_kind
{
    strform_readable = 0,
    strform_readable0 = 1,
    strform_octal = 2,
    strform_hex = 3,
    strform_java = 4,
    strform_cpp = 5
};

extern const pdc_keyword_entry pdc_strform_keylist[];
extern const pdc_keyword_entry pdc_ascii_escape_keylist[];

// ---- string utilities -------------------------------------------------------------------------

// Copy flags of pdc_strdup_ext (other bits are ignored).
#define PDC_CONV_ISASCII 1       // an all-ASCII text gets no byte-order mark
#define PDC_CONV_WITHBOM 4       // the copy begins with EF BB BF
#define PDC_CONV_NOBOM 8         // a leading EF BB BF is left out
#define PDC_CONV_TMPALLOC 32     // the copy is temporary memory of the API call
#define PDC_CONV_MAXSTRLEN 32768 // the copy holds at most 256 bytes of the text
#define PDC_CONV_SWAPPED 8388608 // 16-bit units are in the other byte order

#define PDC_ERR_MAXSTRLEN 256

// Split flags of pdc_split_stringlist.
#define PDC_SPLIT_ISOPTLIST 1 // braces group a value
#define PDC_SPLIT_ISARGLIST 2 // double quotes group a value (only without 1)
#define PDC_SPLIT_UTF8BOM 4   // items holding a byte above 127 begin with EF BB BF

// Bytes of a UTF-16 text before its first 16-bit zero unit.
size_t pdc_wstrlen(const char *str);
// pdc_wstrlen for a text that begins with FE FF or FF FE, else the C length.
size_t pdc_strlen(const char *str);
// Length of at most `max` bytes of `str` (pdc_strlen) that ends on a character boundary:
// UTF-16 texts keep whole units and surrogate pairs, other texts whole UTF-8 sequences.
size_t pdc_strlen_cut(const char *str, size_t max);

// Copies by the PDC_CONV_ flags; every copy ends with two zero bytes. Null gives null.
// The caller owns the copy (the temporary list with PDC_CONV_TMPALLOC). Raise 1000.
char *pdc_strdup_ext(pdc_core *pdc, const char *text, int flags, const char *name);
char *pdc_strdup(pdc_core *pdc, const char *text);
char *pdc_strdup_tmp(pdc_core *pdc, const char *text);
char *pdc_strdup_withbom(pdc_core *pdc, const char *text);
// n bytes and two zero bytes.
char *pdc_strdup2(pdc_core *pdc, const char *text, size_t n);

// A piece of a joined text: `n` bytes at `s`; a C text counts up to its zero byte.
struct pdc_text_part
{
    const char *s;
    size_t n;
    pdc_text_part(const char *text) : s(text), n(strlen(text)) {}
    pdc_text_part(const char *text, size_t len) : s(text), n(len) {}
};
// The parts one after the other, terminated, as a new temporary text. Raises 1000 naming
// `caller`.
char *pdc_join_tmp(pdc_core *pdc, std::initializer_list<pdc_text_part> parts, const char *caller);
// Copies a length-prefixed string into `buf`, terminates it and returns the length.
int pdc_pstr_to_cstr(const unsigned char *pascal, char *buf);

// Null-safe comparisons: null sorts before any text; the same pointer twice is equal.
int pdc_strcmp(const char *s1, const char *s2);
int pdc_stricmp(const char *s1, const char *s2);
int pdc_stricmp_a(const char *s1, const char *s2);
int pdc_strincmp(const char *s1, const char *s2, int n);
int pdc_strincmp_a(const char *s1, const char *s2, int n);
int pdc_wstrcmp(const char *s1, const char *s2, int detect);
const char *pdc_stristr_char(const char *s, int c);
const char *pdc_stristr(const char *s, const char *needle);

// In place; return the text.
char *pdc_str_rtrim(char *str);
char *pdc_str_trim(char *str);
void pdc_strtoupper(char *str);
char *pdc_strtolower(char *str);

// Separator and two lower-case hex digits per byte; null text gives null. Raises 1000.
char *pdc_make_hexstring(pdc_core *pdc, const char *text, int len, const char *sep, int flags,
                         const char *name);
// Printable rendering for logs as temporary memory. Raises 1000.
const char *pdc_strprint(pdc_core *pdc, const char *str, int len, int limit, int mode);

// Splits a text into items; returns their number, negated when a group is still open at the
// end. `list` (may be null) receives the items, or null when there are none. The items
// share one buffer that the list keeps track of itself: free the list only with
// pdc_cleanup_split_stringlist. Raises 1000.
int pdc_split_stringlist(pdc_core *pdc, const char *text, const char *separators, int flags,
                         char ***list);
void pdc_cleanup_split_stringlist(pdc_core *pdc, char **list);

// Limits of pdc_substitute_variables.
#define PDC_SUBST_MAXDEPTH 32
#define PDC_SUBST_MAXCOUNT 1048576

// A new heap text (owned by the caller) with the variable references replaced. An unknown
// name stops the substitution: errinfo receives its offset and length ({-1, 0} otherwise).
// Raises 1000 and 1578 (references nested deeper than PDC_SUBST_MAXDEPTH or more than
// PDC_SUBST_MAXCOUNT substitutions: self-referencing variables).
char *pdc_substitute_variables(pdc_core *pdc, const char *text, char vchar, const char *delimiters,
                               const char **varnames, const char **varvalues, int nvars,
                               int *errinfo);

// Replaces escape sequences in place (stopchar 0; returns the new length in bytes) or finds
// `stopchar` (returns its byte offset, *stoppos receives the offset of its last unit).
// Errors 1574 and 1576 are recorded and -1 returned; raised as well when `verbose`.
int pdc_subst_escape_sequences(pdc_core *pdc, char *text, int len, int textformat, int flags,
                               int stopchar, int *stoppos, int verbose);

// Removes every EF BB BF; puts one back in front when one was removed and `none` is 0.
// Returns the new length.
int pdc_collect_utf8_boms(char *text, int len, int none);

// Zero bytes after each text that readers pack into one block (split lists, text-file
// lines): enough for a text that begins like UTF-16 to end in a zero unit at any parity.
#define PDC_TEXT_TERMINATOR 3

void pdc_swap_bytes2(const char *instring, int inlen, char *outstring);
void pdc_swap_bytes4(const char *instring, int inlen, char *outstring);
void pdc_inflate_ascii(const char *instring, int inlen, char *outstring, int textformat);
int pdc_get_text_unit(const char *text, int i, int charlen, int swap);

// ---- number parsing ---------------------------------------------------------------------------

#define PDC_INT_UNSIGNED 1
#define PDC_INT_CHAR 2
#define PDC_INT_SHORT 4
#define PDC_INT_HEXADEC 16
#define PDC_INT_DEC 32 // no hexadecimal prefix
#define PDC_INT_OCTAL 64
#define PDC_INT_CASESENS 128 // keyword lookups only: byte-exact words

extern const unsigned char pdc_hex2bin_list[23];
extern const char pdc_cd64[81];

// 1 when the whole text is a number (stored in *dz), else 0 with *dz = 0. Do not raise.
int pdc_str2double(const char *string, double *dz);
int pdc_str2integer(const char *string, int flags, void *result);
// The same for the first len bytes. Raise 1000.
int pdc_str2double_ext(pdc_core *pdc, const char *string, int len, int convflags, double *dz);
int pdc_str2integer_ext(pdc_core *pdc, const char *string, int len, int convflags, int flags,
                        void *result);

int pdc_hex2byte(const char *s, int index);

// Decodes Base64 into a new zeroed buffer owned by the caller; returns the bytes decoded.
// A negative length decodes nothing (null buffer). Raises 1000.
int pdc_decode_base64(pdc_core *pdc, const char *text, int len, unsigned char **output);
void pdc_decode_base64_quad(const unsigned char in[4], unsigned char out[3]);

// ---- parameter checks --------------------------------------------------------------------------

int pdc_check_lib_context(const void *p);
// Raise 1111, 1113, 1107, 1109 (and 1101 for _zero).
void pdc_check_number_limits(pdc_core *pdc, const char *name, double dz, double dmin, double dmax);
// Inline: positions and sizes are checked on every call, and almost every value passes.
inline void pdc_check_number(pdc_core *pdc, const char *name, double dz)
{
    // false for a NaN too
    if (!(fabs(dz) <= 1e18))
        pdc_check_number_limits(pdc, name, dz, -1e18, 1e18);
}
// The largest magnitude a value written into the document as it stands may have:
// PDC_FTOA_PDF_MAXVAL, or 1e18 while content drawn from SVG is written (its sums may leave
// the range by design, and the writer clamps them). Does not raise.
double pdc_writable_max(const pdc_core *pdc);
// A value written into the document as it stands (a position, size, width or spacing) must
// be one a PDF number holds: beyond it 1107 or 1109, so the setter refuses what the writer
// would have to clamp.
inline void pdc_check_pdf_number(pdc_core *pdc, const char *name, double dz)
{
    if (!(fabs(dz) <= PDC_FTOA_PDF_MAXVAL))
        pdc_check_number_limits(pdc, name, dz, -pdc_writable_max(pdc), pdc_writable_max(pdc));
}
void pdc_check_number_zero(pdc_core *pdc, const char *name, double dz);
// Length of a text parameter (0 means up to its null, a double null after a UTF-16
// byte-order mark; a lone byte-order mark counts as empty).
// A null text becomes the empty text. Raises 1117.
int pdc_check_text_length(pdc_core *pdc, const char **text, int len, int maxlen);

// Bit k of `mask` set: parameter k + 1 is copied into a parameter buffer first.
void pdc_error_fmt(pdc_core *pdc, int errnum, int mask, const char *p1, const char *p2,
                   const char *p3, const char *p4);
void pdc_error_or_warning(pdc_core *pdc, int errnum, int warn);

// ---- time
// ----------------------------------------------------------------------------------------

struct pdc_time
{
    int second;
    int minute;
    int hour;
    int mday;
    int wday;
    int month;     // 0-11
    int year;      // minus 1900
    int utcoffset; // minutes east of UTC
};

#define PDC_TIMESTR_SIZE 24

time_t pdc_sys_time(time_t *t);
struct tm *pdc_localtime_r(const time_t *t, struct tm *res);
struct tm *pdc_gmtime_r(const time_t *t, struct tm *res);
void pdc_localtime(time_t t, pdc_time *pt);
void pdc_get_localtime(pdc_time *pt);
// The PDF date text into a buffer of PDC_TIMESTR_SIZE bytes; returns the buffer.
char *pdc_get_timestr(const pdc_time *pt, char *buf);
char *pdc_get_timestr_now(char *buf);
// The date a document records: now, or a fixed date in test-run mode, so that runs repeat
// byte for byte.
char *pdc_get_timestr_stamp(pdc_core *pdc, char *buf);

// ---- environment ------------------------------------------------------------------------------

// Temporary copy of a set, non-empty variable, else null. Raises 1000.
char *pdc_getenv(pdc_core *pdc, const char *name);
char *pdc_getenv_filename(pdc_core *pdc, const char *name);

// ---- language codes ---------------------------------------------------------------------------

// 1 for an acceptable code; a code with a region whose language is unknown warns 1122.
int pdc_check_lang_code(pdc_core *pdc, const char *lang_code);

// ---- bit arrays -------------------------------------------------------------------------------

// Zeroed array of (n + 7) / 8 bytes owned by the caller; n = 0 gives an empty set of
// one byte. Raises 1000, and 1910 for a negative n.
char *pdc_bitarr_new(pdc_core *pdc, int n);
void pdc_setbit(char *bitarr, int bit);
void pdc_setbit_msb(char *bitarr, int bit);
void pdc_clrbit(char *bitarr, int bit);
int pdc_getbit(const char *bitarr, int bit);
void pdc_setbit_text(char *bitarr, const unsigned char *text, int len, int nbits, int size);
void pdc_bitarr_and(char *target, const char *source, int nbits);
void pdc_bitarr_or(char *target, const char *source, int nbits);
void pdc_bitarr_clear(char *bitarr, int nbits);

// ---- byte order -------------------------------------------------------------------------------

int16_t pdc_get_le_short(const unsigned char *data);
uint16_t pdc_get_le_ushort(const unsigned char *data);
uint32_t pdc_get_le_ulong3(const unsigned char *data);
int32_t pdc_get_le_long(const unsigned char *data);
uint32_t pdc_get_le_ulong(const unsigned char *data);
int16_t pdc_get_be_short(const unsigned char *data);
uint16_t pdc_get_be_ushort(const unsigned char *data);
uint32_t pdc_get_be_ulong3(const unsigned char *data);
int32_t pdc_get_be_long(const unsigned char *data);
uint32_t pdc_get_be_ulong(const unsigned char *data);
// A 32-bit value whose bytes in memory are in big-endian order.
uint32_t pdc_bytes_to_be(uint32_t value);

// ---- checked multiplication ---------------------------------------------------------------------

typedef void (*pdc_mult_error_fp)(pdc_core *pdc, const char *what, void *opaque);

int pdc_check_mult(uint32_t a, uint32_t b);
int pdc_mult_fits(uint32_t a, uint32_t b);
uint32_t pdc_mult_checked(pdc_core *pdc, uint32_t a, uint32_t b, const char *what,
                          pdc_mult_error_fp error, void *opaque);
uint32_t pdc_mult_bits_checked(pdc_core *pdc, uint32_t a, uint32_t b, const char *what,
                               pdc_mult_error_fp error, void *opaque);
uint32_t pdc_mult_bits_roundup_checked(pdc_core *pdc, uint32_t a, uint32_t b, const char *what,
                                       pdc_mult_error_fp error, void *opaque);
int pdc_mult_whole_bytes(uint32_t a, uint32_t b);

// ---- PDF/X ------------------------------------------------------------------------------------

struct pdc_pdfx_claim
{
    int part;
    int variant;
    int year;
};

// The identifier of the claim ("PDF/X-4", ...), or null.
const char *pdc_get_pdfx_identifier(const pdc_pdfx_claim *claim);

// ---- token scanner ----------------------------------------------------------------------------

enum pdc_token_kind
{
    pdc_tok_integer = 1,
    pdc_tok_real = 2,
    pdc_tok_string = 3,
    pdc_tok_name = 4,
    pdc_tok_lbracket = 5,
    pdc_tok_rbracket = 6,
    pdc_tok_lbrace = 7,
    pdc_tok_rbrace = 8,
    pdc_tok_ldict = 9,
    pdc_tok_rdict = 10,
    pdc_tok_eof = 11,
    pdc_tok_word = 12,
    pdc_tok_error = 13,
    pdc_tok_keyword = 14 // first code of the caller's keywords
};

struct pdc_scanner
{
    pdc_core *pdc;
    const unsigned char *start;
    const unsigned char *cur;
    const unsigned char *end;
    const pdc_keyword_entry *keywords;
    int nkeywords;
    int pos;
    int kind;
    int ival; // last integer; length of the last string or name
    double rval;
    pdc_bstr *text;
};

// A scanner over `len` bytes that must outlive it (free with pdc_scn_delete). Raises 1000.
pdc_scanner *pdc_scn_new(pdc_core *pdc, const char *block, size_t len,
                         const pdc_keyword_entry *keywords, int nkeywords);
void pdc_scn_delete(pdc_scanner *scn);
// The kind of the next token. Raises only 1000; bad digits draw warnings 1936-1938.
int pdc_scn_next_token(pdc_scanner *scn);
int pdc_scn_get_int(const pdc_scanner *scn);
double pdc_scn_get_real(const pdc_scanner *scn);
const char *pdc_scn_get_string(pdc_scanner *scn);
int pdc_scn_get_kind(const pdc_scanner *scn);
int pdc_scn_get_pos(const pdc_scanner *scn);
int pdc_scn_getc(pdc_scanner *scn);
void pdc_scn_ungetc(pdc_scanner *scn, int c);
int pdc_scn_read_number(pdc_scanner *scn, int c);

#endif
