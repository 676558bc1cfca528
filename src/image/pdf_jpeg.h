// The JPEG loader's rows of the loader table.
#ifndef VELLOX_PDF_JPEG_H
#define VELLOX_PDF_JPEG_H

#include "image/pdf_image_priv.h"

// Nonzero when a start-of-image marker lies within the first 768 bytes; the file is
// rewound. Does not raise.
int pdf_is_JPEG_file(PDF *p, pdc_file *fp);
// Loads the open JPEG file of the record (see the loader contract): the handle, or -1 with
// 2400, 2404, 2406, 2408, 2412, 2414, 2418, 2450 or 1439 recorded. Raises 1000 and the
// writer's errors.
int pdf_process_JPEG_data(PDF *p, int handle);
// Frees the segment list of the record. Does not raise.
void pdf_cleanup_jpeg(PDF *p, pdf_image *img);

#endif
