// The Exif reader as the JPEG loader (and later TIFF) uses it.
#ifndef VELLOX_PDF_EXIF_H
#define VELLOX_PDF_EXIF_H

#include <stddef.h>

#include "core/pdc_core.h"

// What an Exif block says about placing its image.
struct pdf_exif_info
{
    int orientation;   // 1..8, 0 not given
    double resx, resy; // dots per inch; 0 when not both given and positive
    int srgb;          // the colour-space tag is missing or says sRGB
};

// Reads the TIFF-structured block `data` (after the "Exif\0\0" header). 1 when it is one,
// 0 when it cannot be parsed (info is then zero). Never reads outside the block; does not
// raise.
int pdf_exif_read(const pdc_byte *data, size_t len, pdf_exif_info *info);

#endif
