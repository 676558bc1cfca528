// The text converter through which every client text enters the library, the Unicode values
// and character references it resolves, and the fixed conversions built on it (names, PDF
// text strings, the API's Unicode conversions).
#ifndef VELLOX_PDC_CONVERT_H
#define VELLOX_PDC_CONVERT_H

#include "core/pdc_core.h"
#include "options/pdc_encoding.h"
#include "core/pdc_keyword.h"
#include "options/pdc_unicode.h"

// ---- conversion flags -------------------------------------------------------------------------
// PDC_CONV_WITHBOM (4), PDC_CONV_NOBOM (8) and PDC_CONV_TMPALLOC (32) come from core/pdc_util.h
// and mean the same here.

#define PDC_CONV_TRY7BIT 0x1             // 7-bit UTF-8 output is delivered as bytes
#define PDC_CONV_TRY8BIT 0x2             // UTF-16 that reduces to bytes is delivered as bytes
#define PDC_CONV_AUTOBOM 0x10            // a byte-order mark stays when the text has one
#define PDC_CONV_CHARREF 0x40            // character references are resolved
#define PDC_CONV_COPYINPUT 0x80          // work on a copy of the input from the start
#define PDC_CONV_INFLATE 0x100           // ill-formed UTF-8 is widened byte by byte
#define PDC_CONV_SKIPESCAPE 0x200        // UTF-16 language marks (0x1B ... 0x1B) are removed
#define PDC_CONV_ESCAPESEQUENCE 0x400    // backslash escape sequences are replaced
#define PDC_CONV_CALLERMARK 0x800        // a mark of the calling code; the converter ignores it
#define PDC_CONV_TEXT 0x1000             // page text: logged without its contents
#define PDC_CONV_CHARCHECK 0x40000       // characters are checked for use in page text
#define PDC_CONV_GLYPHIDS 0x400000       // UTF-16 units are glyph ids of the current font
#define PDC_CONV_TRYCODEPAGES 0x2000000  // ill-formed UTF-8 is tried in the fallback code pages
#define PDC_CONV_BYTESFALLBACK 0x4000000 // ill-formed UTF-8 is taken as bytes (iso8859-1)
#define PDC_CONV_HYPERTEXT 0x8000000     // logged as hypertext
#define PDC_CONV_NAME 0x10000000         // logged as name
#define PDC_CONV_NOLOG 0x20000000        // nothing is logged

// Flags of the wrappers below; the converter ignores them.
#define PDC_CONV_ISUTF8 0x2000        // the name (or PDF text string) is UTF-8
#define PDC_CONV_INRING 0x10000       // the result goes into the core's string ring
#define PDC_CONV_UTF16BOMONLY 0x80000 // PDF text strings: only UTF-16 marks are recognised
#define PDC_CONV_FILENAME 0x100000    // a name with characters the encoding lacks is an error
#define PDC_CONV_NOUTF8CHECK 0x200000 // the UTF-8 test of a UTF-8 name is skipped

// Names and file names taken from option values: no byte-order mark, the caller's mark.
#define PDC_CONV_OPTVALUE (PDC_CONV_CALLERMARK | PDC_CONV_NOBOM)

// The code pages tried for ill-formed UTF-8, in this order.
extern const char *const pdc_codepages[];
#define PDC_NUM_CODEPAGES 6

// ---- the converter ------------------------------------------------------------------------------

// Converts `inlen` bytes of `instring` (format `inutf`, code page, input encoding vector) into
// the format *oututf asks for (bytes, utf8, utf16, utf16be, utf16le, utf32) and stores the
// format delivered there. On success returns 0 and stores a new buffer owned by the caller
// (temporary memory with PDC_CONV_TMPALLOC), ended by two zero bytes (four for UTF-32), in
// *outstring and its length in *outlen (when given). On failure both are cleared and the error
// number is returned (-1: recorded by a stage before); with `verbose` the error is raised.
// Raises 1000 in any case, and the errors of the callbacks of the record.
int pdc_convert_string(pdc_core *pdc, int inutf, int codepage, pdc_encoding_vector *inev,
                       pdc_convert_record *conv, const pdc_byte *instring, int inlen, int *oututf,
                       pdc_encoding_vector *outev, pdc_byte **outstring, int *outlen, int flags,
                       pdc_bool verbose);

// Checks the character at units[*index] for use in page text. Returns the unit to write, or -1
// to drop it (under glyph-check mode -1 with 1501, 1505 or 1509 recorded). The high surrogate
// of an allowed supplementary character is written at units[*outindex], which then advances,
// and its low surrogate is returned. Does not raise.
int pdc_check_text_char(pdc_core *pdc, pdc_utf16 *units, int *index, int *outindex, int nunits,
                        pdc_convert_record *conv);

// Converts a text that is not UTF-8 through the first of the fallback code pages that takes
// it, into `outbuf` of *outlen bytes, as format `oututf`. *outlen becomes the length of the
// result, or 0 when no code page fits. Raises only 1000.
void pdc_try_codepages(pdc_core *pdc, const pdc_byte *text, int len, pdc_byte *outbuf, int *outlen,
                       int oututf, int flags);

// Writes a text to the log under a label.
void pdc_logg_convstring(pdc_core *pdc, int flags, const char *label, int textformat,
                         const pdc_byte *text, int len);

// ---- Unicode values and character references ----------------------------------------------------

// Longest reference, delimiters included, is one less.
#define PDC_CHARREF_MAXLEN 64
// Units a resolved reference may take; the output array of pdc_resolve_charref holds as many.
#define PDC_CHARREF_MAXUNITS PDC_GLYPH_SEQ_LIMIT

// Flag of pdc_string2unicode: keywords are compared byte-exactly.
#define PDC_UNICHAR_CASESENS 0x80

// The Unicode value a text stands for (a single byte, a keyword, U+XXXX, a number, a single
// character or a character reference), or -1 with the error recorded (1507, 1512, the
// reference errors). Raises only 1000.
int pdc_string2unicode(pdc_core *pdc, const char *text, int flags, pdc_convert_record *conv,
                       const pdc_keyword_entry *keyconn);

// Resolves one character reference into `out` (room for PDC_CHARREF_MAXUNITS units) and returns
// the number of units. With `len` 0 the text is the bare reference (without "&" and ";") as a
// C string; else the reference from "&" to ";" of `len` characters of `unitsize` bytes (1, or
// 2 for UTF-16 units). A failure writes out[0] = 0 and returns -1 under glyph-check mode -1
// (raised with `verbose`), else the mode (0 without a record); mode -2 gives the replacement.
// Records 1505, 1520, 1521, 1522, 1524, 1525, 1526.
int pdc_resolve_charref(pdc_core *pdc, const void *text, int len, int unitsize,
                        pdc_convert_record *conv, pdc_utf16 *out, pdc_bool single,
                        pdc_bool verbose);

// 1 when the unit may occur in a character reference, else 0.
pdc_bool pdc_is_charref_char(int unit);

// Zeroes the record: no callbacks, glyph-check mode 0.
void pdc_clear_convert_record(pdc_convert_record *conv);

// `result` for the layout controls (TAB..CR, NEL, SHY, LS, PS), 1 for the spaces and
// invisible marks (NBSP, ZWNJ..RLM, LRE..NNBSP), else 0.
int pdc_is_textcontrol_char(int uv, int result);

// ---- names, PDF text strings and the API's Unicode conversions ----------------------------------

// The name in UTF-8 as a new buffer owned by the caller, or null for null. `len` > 0: UTF-16;
// else bytes in the encoding `enc` (negative: the host encoding; -3: UTF-16 up to its zero
// unit) or UTF-8 (PDC_CONV_ISUTF8 or a leading EF BB BF). Raises 1051, 1507 and the converter's
// errors.
char *pdc_convert_name_ext(pdc_core *pdc, const char *name, int len, int enc, int codepage,
                           int flags);
char *pdc_convert_name(pdc_core *pdc, const char *name, int len, int flags);

// The `len` bytes of `text` as PDFDocEncoding bytes when every character has a code there, else
// UTF-16BE with FE FF (a text that begins with FE FF is copied); a new buffer owned by the
// caller, its length in *outlen. Raises the converter's errors.
char *pdc_to_pdftextstring(pdc_core *pdc, const char *text, int len, int *outlen);
// The `len` bytes of `text` (format `infmt`; bytes in `inev` or `codepage`) as a PDF text
// string: PDFDocEncoding bytes when every character has a code there and the bytes do not
// begin like a UTF-16BE or UTF-8 mark, else UTF-16BE with FE FF. A new buffer owned by the
// caller, its length in *outlen. Raises the converter's errors.
char *pdc_make_pdftext(pdc_core *pdc, int infmt, int codepage, pdc_encoding_vector *inev,
                       const char *text, int len, int *outlen);

// A PDF text string (PDFDocEncoding, UTF-16 with mark, UTF-8) in the format `textformat`; a new
// buffer owned by the caller, its length in *outlen. Raises the converter's errors.
char *pdc_convert_pdftextstring(pdc_core *pdc, const char *text, int len, int textformat, int flags,
                                int *outlen);

// 1 when the `len` bytes of `text` (len 0: a C text) are a valid PDF text string, else 0.
// Raises only 1000.
pdc_bool pdc_is_valid_textstring(pdc_core *pdc, const char *text, int len);

// The UTF-16 format an ordering names (7, 8 or 9); "inflate" in the list adds PDC_CONV_INFLATE
// to *flags (when given). Raises 1110.
int pdc_get_utf16_ordering(pdc_core *pdc, const char *ordering, int *flags);

// The API's conversions. Each raises 1100 for a null text and the converter's errors, stores
// the delivered format in pdc->lastoutformat and the output length in *size (when given), and
// returns a ring copy under PDC_CONV_INRING (valid for ten further ring results), else a new
// buffer owned by the caller.
const char *pdc_utf16_to_utf8(pdc_core *pdc, const char *utf16string, int len, int flags,
                              int *size);
const char *pdc_utf32_to_utf8(pdc_core *pdc, const char *utf32string, int len, int flags,
                              int *size);
const char *pdc_utf8_to_utf16(pdc_core *pdc, const char *utf8string, const char *ordering,
                              int flags, int *size);
const char *pdc_utf8_to_utf32(pdc_core *pdc, const char *utf8string, const char *ordering,
                              int flags, int *size);
const char *pdc_utf16_to_utf32(pdc_core *pdc, const char *utf16string, int len,
                               const char *ordering, int flags, int *size);
const char *pdc_utf32_to_utf16(pdc_core *pdc, const char *utf32string, int len,
                               const char *ordering, int flags, int *size);

// The UTF-8 text in the form the client's language wants (a ring copy), or the text itself.
const char *pdc_utf8_to_apitext(pdc_core *pdc, const char *text);

// Error policies of the conversion call.
#define PDC_ERRPOL_RETURN 0
#define PDC_ERRPOL_EXCEPTION 1
#define PDC_ERRPOL_FORCED 2 // exception, whatever the option list says

extern const pdc_keyword_entry pdc_errpol_keylist[];
extern const pdc_keyword_entry pdc_bom_keylist[];

// The general conversion call: `text` of `len` bytes in the input format or encoding named by
// `inputformat`, converted by the option list. Returns a ring copy (valid for ten further ring
// results) with its length in *outlen and the terminator size in *highsize (when given); under
// error policy "return" a failure gives null; under PDC_ERRPOL_FORCED the option list's
// "errorpolicy" is ignored. Raises 1100, 1110, 1117, 1414, 1566 and
// the converter's errors (under "exception").
const char *pdc_convert_to_unicode(pdc_core *pdc, const char *inputformat, const char *text,
                                   int len, int *outlen, const char *optlist,
                                   pdc_convert_record *conv, int errpol, int *highsize);

#endif
