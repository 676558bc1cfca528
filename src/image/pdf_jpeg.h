// The JPEG loader's rows of the loader table.
#ifndef VELLOX_PDF_JPEG_H
#define VELLOX_PDF_JPEG_H

#include "image/pdf_image_priv.h"

// Nonzero when a start-of-image marker lies within the first 768 bytes; the file is
// rewound. Does not raise.
int pdf_is_JPEG_file(PDF *p, pdc_file *fp);
// Loads the open JPEG file of the record (see the loader contract): the handle, or -1 with
// 2400, 2404, 2406, 2408, 2412, 2414, 2418, 2450 or 2454 recorded. Raises 1000 and the
// writer's errors.
int pdf_process_JPEG_data(PDF *p, int handle);
// Most bytes of DCT coefficients a transcoding may hold: libjpeg keeps all of them.
#define PDF_JPEG_TRANS_COEFFICIENTS ((size_t) 240 * 1024 * 1024)

// Transcodes the open JPEG file of the record, from its SOI marker at byte `soi` on,
// losslessly into memory and makes `src` the source of the result. 0 with 2454 recorded.
// Raises 1000 and the file's errors.
int pdf_transcode_JPEG(PDF *p, pdf_image *img, pdc_off_t soi, pdf_data_source *src);
// Frees the segment list of the record. Does not raise.
void pdf_cleanup_jpeg(PDF *p, pdf_image *img);

#endif
