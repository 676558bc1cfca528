// Text formats and the conversion of client texts: hypertext and text-list options into the
// internal UTF-8 form, API string arguments into names and file names, folder names.
#ifndef VELLOX_PDF_HYPERTEXT_H
#define VELLOX_PDF_HYPERTEXT_H

#include "api/pdf_lib.h"

struct pdc_option_result;

// Longest name and file-name (or resource value) arguments.
#define PDF_MAXNAMELEN 32767
#define PDF_MAXFILENAMELEN 1024

// The flag word plus the character-reference flag when the core's charref is on and the
// escape-sequence flag when its escapesequence is on. Does not raise.
int pdf_set_unicode_convflags(PDF *p, int flags);

// The format to use for text arguments or hypertext: the format itself, or auto2 when a
// test run allows it. Raise 2652 under stringformat=utf8 and 2650 in a Unicode-capable
// binding for any format but auto2.
int pdf_check_textformat(PDF *p, int format);
int pdf_check_hypertextformat(PDF *p, int format);
// The same rules for an encoding code, with unicode in place of auto2.
int pdf_check_hypertextencoding(PDF *p, int enc);
// Traces the API text format at level 1 of class encoding. Does not raise.
void pdf_trace_apitextformat(PDF *p, int format);

// The encoding code of a hypertext encoding name (the option layer's resolution over the
// library object's settings), filling *codepage (may be null). Records (with `verbose`
// raises) 2642 and the encoding errors; pdc_invalidenc after a failure.
int pdf_find_hypertextencoding(PDF *p, const char *name, int *codepage, pdc_bool verbose);
// The global hypertext encoding, resolving "auto" on first use; raises when that fails.
int pdf_global_hypertextencoding(PDF *p, int *codepage);
// The name of a hypertext encoding as resolved: the CMap's name for a CMap (codepage its
// slot), else the encoding's name. Does not raise beyond 1000.
const char *pdf_get_hypertextencoding_name(PDF *p, int enc, int codepage);

// The option "hypertextencoding" of a parse result (resolved and checked), else the global
// hypertext encoding. Raises 2642, 2650, 2652 and the encoding errors.
int pdf_get_hypertextencoding_opt(PDF *p, pdc_option_result *resopts, int *codepage,
                                  pdc_bool verbose);

// A client text as new UTF-8 without byte-order mark (heap memory owned by the caller), its
// length in *outlen; null for a null text. A failed conversion gives null with the error
// recorded, raised when `verbose` is set.
char *pdf_convert_hypertext(PDF *p, const char *text, int len, int format, int enc,
                            int codepage, int *outlen, pdc_bool verbose);
// The same with the global hypertext format, encoding and code page.
char *pdf_convert_hypertext_depr(PDF *p, const char *text, int len, int *outlen,
                                 pdc_bool verbose);

// Converts every string of the text or text-list option `keyword` in place and hands the
// strings over by `saveflags` (PDC_SAVE_*); with PDC_SAVE_ALLVALUES2 the array also goes
// to the string-list store, which frees it with the document. Returns the number of
// strings (0 when the option is absent); *text_out gets the first, *list_out the array
// (both may be null). Raises the conversion errors.
int pdf_get_opt_textlist(PDF *p, const char *keyword, pdc_option_result *resopts, int enc,
                         int codepage, char **text_out, char ***list_out, int saveflags);

// Readies a string argument: *text_out, *len_out, *enc_out and *codepage_out start as the
// text (null becomes ""), len, pdc_invalidenc and 0; with usehypertextencoding a
// null-terminated text without UTF-8 mark takes the global hypertext encoding. Raises
// 1117 for a negative len or one above maxlen.
void pdf_prepare_api_string(PDF *p, const char *text, int len, int maxlen,
                            const char **text_out, int *len_out, int *enc_out,
                            int *codepage_out);

// A name argument (or a file-name argument) in the internal form, as temporary memory of
// the call. Raise 1117 and the converters' errors.
char *pdf_convert_name(PDF *p, const char *text, int len, int flags);
char *pdf_convert_filename(PDF *p, const char *text, int len, int flags);

// Adds a resource given as parameter value ("name=value", or the entry alone) to the
// category, in the hypertext encoding when usehypertextencoding is on. Raises 1117 and the
// resource errors.
void pdf_add_resource_param(PDF *p, int category, const char *value);

// 1 for a valid container (folder or asset) name in UTF-8: 1 to 255 characters, none of
// \ | < > " * : (nor / when optname is "foldername"), not ending in a full stop. Otherwise 0
// with 1474, 1476 or 1478 (or the conversion error) recorded; raised with `verbose`.
int pdf_check_foldername(PDF *p, const char *optname, const char *name, pdc_bool verbose);

// ---- writing texts, names and file names -----------------------------------------------------

// Request flags of pdf_convert_pdfstring besides the converter's: the 8-bit target is
// WinAnsiEncoding instead of PDFDocEncoding.
#define PDF_CONV_WINANSI 0x1000000

// A UTF-8 text (len 0: its C length) as the bytes of a PDF string: with PDC_CONV_TRY8BIT the
// bytes of PDFDocEncoding (or WinAnsiEncoding) when every character has one, else UTF-16BE,
// with FE FF under PDC_CONV_WITHBOM. New memory (temporary with PDC_CONV_TMPALLOC), its length
// in *outlen. Raises the converter's errors.
char *pdf_convert_pdfstring(PDF *p, const char *text, int len, int flags, int *outlen);

// Write a text into the current output as a PDF string in the form of its place. Raise the
// converter's errors and the output's.
void pdf_put_hypertext(PDF *p, const char *text);     // PDFDocEncoding, else UTF-16BE
void pdf_put_fieldtext(PDF *p, const char *text);     // always UTF-16BE with FE FF
void pdf_put_pdffilename(PDF *p, const char *name);   // /F: PDFDocEncoding, else UTF-16BE
void pdf_put_pdfunifilename(PDF *p, const char *name); // /UF: always UTF-16BE with FE FF
void pdf_put_winfilename(PDF *p, const char *name);   // Windows form, WinAnsiEncoding bytes
void pdf_put_native_filename(PDF *p, const char *name); // WinAnsiEncoding bytes, "." if none
void pdf_put_pdfname(PDF *p, const char *name);

// 1 when the text cannot be written in PDFDocEncoding. Raises the converter's errors.
int pdf_text_needs_unicode(PDF *p, const char *text);

// Writes /CreationDate (which & 1) and /ModDate (which & 2) with the current time, unless
// avoiddatestamp is set; datebuf (PDC_TIMESTR_SIZE bytes, or null) receives the date
// either way. which 0 does nothing. Raises the output's errors.
void pdf_write_moddates(PDF *p, char *datebuf, int which);

// The name under which an attachment file will be read (new heap text owned by the caller:
// a virtual file's own name, or a disk file's full name in host form), its size in *size.
// A virtual file is locked so that it lives while the document refers to it; the caller
// unlocks it. Warns 1062 for an empty file; raises the open error of the file search.
char *pdf_get_attachment_filesize(PDF *p, const char *filename, pdc_off_t *size);

#endif
