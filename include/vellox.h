/* Vellox: a library that writes PDF documents in one pass and reads existing ones.
 * This is the only header clients include. */
#ifndef VELLOX_H
#define VELLOX_H

#ifdef __cplusplus
extern "C" {
#endif

#define PDF_MAJORVERSION 9
#define PDF_MINORVERSION 0
#define PDF_REVISION 5
#define PDF_VERSIONSTRING "9.0.5"

/* The library's major version: 9. */
int PDF_get_majorversion(void);

/* The library's minor version: 0. */
int PDF_get_minorversion(void);

#ifdef __cplusplus
}
#endif

#endif
