// Formatted output engine and number-to-text conversions.
#ifndef VELLOX_PDC_PRINT_H
#define VELLOX_PDC_PRINT_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

struct pdc_core;

// Bound modes of pdc_vxprintf.
#define PDC_FMT_UNBOUNDED 0 // kept for file output only
#define PDC_FMT_RAISE 1     // overflow of the buffer raises 1909
#define PDC_FMT_CUT 2       // overflow cuts, the count goes on

// Output to `fp` when given, else into `buf` of `size` bytes. Returns the number of
// characters produced (including characters that mode PDC_FMT_CUT cut off).
int pdc_vxprintf(pdc_core *pdc, int flags, int mode, char *buf, size_t size, FILE *fp,
                 const char *fmt, va_list args);
int pdc_vfprintf(pdc_core *pdc, FILE *fp, const char *fmt, va_list args);
int pdc_fprintf(pdc_core *pdc, FILE *fp, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
// Bounded by `size`; overflow raises 1909.
int pdc_sprintf(pdc_core *pdc, int flags, char *buf, size_t size, const char *fmt, ...);
int pdc_vsprintf(pdc_core *pdc, int flags, char *buf, size_t size, const char *fmt,
                 va_list args);
int pdc_snprintf(pdc_core *pdc, char *buf, size_t size, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));
// Bounded by `size`; overflow cuts.
int pdc_vsnprintf(pdc_core *pdc, char *buf, size_t size, const char *fmt, va_list args);

// Number writers: text at `buf`, no terminator; return the position after the text.
char *pdc_u64toa(char *buf, uint64_t value, int width, char pad, int base);
char *pdc_ulltoa(char *buf, uint64_t value, int width, char pad, int base, int left);
char *pdc_lltoa(char *buf, int64_t value, int width, char pad, int left, int plus);
char *pdc_ftoa(pdc_core *pdc, const char *format, char *buf, double value);
// PDF number: no exponent, never "-0"; precision -1 = the core's decimal places.
// Raises 1905, 1906 and 1907.
char *pdc_ftoa_pdf(pdc_core *pdc, int precision, char *buf, double value);

#endif
