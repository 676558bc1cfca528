// Formatted output engine and number-to-text conversions.
#ifndef VELLOX_PDC_PRINT_H
#define VELLOX_PDC_PRINT_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

struct pdc_core;

// Bound modes of pdc_vxprintf.
#define PDC_FMT_UNBOUNDED 0 // kept for file output only; a buffer is bounded as PDC_FMT_RAISE
#define PDC_FMT_RAISE 1     // overflow of the buffer raises 1909
#define PDC_FMT_CUT 2       // overflow cuts, the count goes on

// Format flag: "%f" and "%g" write PDF numbers (pdc_ftoa_pdf). Other bits are ignored.
#define PDC_FMT_PDFNUM 0x20000

// Longest text of pdc_ftoa_pdf: sign, ten integer digits, point and twelve decimals.
#define PDC_FTOA_PDF_MAXLEN 32
// Largest magnitude of a number pdc_ftoa_pdf writes: beyond it (and for a value that is no
// number) it writes the nearest one it takes and logs the warning 1906 (1907).
#define PDC_FTOA_PDF_MAXVAL 2147483647.0

// Conversions: %d %u %x %X (with l, ll: long, long long; z: size_t), %c, %%, %f and %g
// (PDF numbers under PDC_FMT_PDFNUM, else as in C), %s, %a (text), %T (text and int
// length, in the log's printable form) and %p (always "0x..."); flags "+- #0", width and
// precision, both also as "*". Anything else raises 1908.
//
// Output to `fp` when given, else into `buf` of `size` bytes (buf may be null when size
// is 0). Returns the number of characters produced (including characters that
// PDC_FMT_CUT cut off). Buffer output ends with a zero byte; at most size - 1 characters
// are written. Raises 1908 (unknown conversion), 1909 (overflow in PDC_FMT_RAISE) and
// the error of the number writers (1905).
int pdc_vxprintf(pdc_core *pdc, int flags, int mode, char *buf, size_t size, FILE *fp,
                 const char *fmt, va_list args);
// File output, no bound and no terminator.
int pdc_vfprintf(pdc_core *pdc, FILE *fp, const char *fmt, va_list args);
int pdc_fprintf(pdc_core *pdc, FILE *fp, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
// Bounded by `size`; overflow raises 1909.
int pdc_sprintf(pdc_core *pdc, int flags, char *buf, size_t size, const char *fmt, ...);
int pdc_vsprintf(pdc_core *pdc, int flags, char *buf, size_t size, const char *fmt, va_list args);
int pdc_snprintf(pdc_core *pdc, char *buf, size_t size, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));
// Bounded by `size`; overflow cuts.
int pdc_vsnprintf(pdc_core *pdc, char *buf, size_t size, const char *fmt, va_list args);

// Checks the one conversion that starts at the "%" of `conversion`. Returns the length
// of a known conversion; raises 1908 for an unknown one (0 when the raise returns).
size_t pdc_check_printf_format(pdc_core *pdc, const char *conversion);

// Number writers: text at `buf`, no terminator; return the position after the text.
// Bases 2 to 16 (other bases write decimal). The integer writers need room for
// max(width, 65) characters.
char *pdc_u64toa(char *buf, uint64_t value, int width, char pad, int base);
char *pdc_ulltoa(char *buf, uint64_t value, int width, char pad, int base, int left);
char *pdc_lltoa(char *buf, int64_t value, int width, char pad, int left, int plus);
// `value` through the C library with `format` (one floating-point conversion), in the C
// locale whatever the client set. Raises 1909 when the text needs more than `size` bytes.
char *pdc_ftoa(pdc_core *pdc, const char *format, char *buf, size_t size, double value);
// PDF number: no exponent, never "-0"; precision -1 = the core's decimal places. Writes
// at most PDC_FTOA_PDF_MAXLEN characters. Raises 1905 (a precision, not a value).
char *pdc_ftoa_pdf(pdc_core *pdc, int precision, char *buf, double value);

#endif
