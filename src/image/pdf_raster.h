// What the loaders of formats we decode ourselves (GIF, BMP) and those we pass through after
// reading their structure (JPEG 2000, JBIG2) share: a cursor over the file's bytes, decoded
// samples handed to the writer, and the colour space of a colour table.
#ifndef VELLOX_PDF_RASTER_H
#define VELLOX_PDF_RASTER_H

#include "image/pdf_image_priv.h"

struct pdc_option_result;

// Decoded rasters above this many bytes are refused with 2401: a small file must not make
// us take gigabytes.
#define PDF_RASTER_MAX ((unsigned long long) 1 << 30)

// Bytes of a file in memory, read with a known end: a short read yields zeros and sets the
// sticky `bad` mark, checked once where it matters.
struct pdf_bytes
{
    const pdc_byte *data;
    size_t size;
    size_t pos;
    int bad;
};

inline bool pdf_bytes_left(const pdf_bytes *b, size_t n)
{
    return b->pos <= b->size && n <= b->size - b->pos;
}
inline int pdf_bytes_u8(pdf_bytes *b)
{
    if (!pdf_bytes_left(b, 1))
    {
        b->bad = 1;
        return 0;
    }
    return b->data[b->pos++];
}
inline unsigned pdf_bytes_le16(pdf_bytes *b)
{
    unsigned lo = static_cast<unsigned>(pdf_bytes_u8(b));
    return lo | static_cast<unsigned>(pdf_bytes_u8(b)) << 8;
}
inline unsigned long pdf_bytes_le32(pdf_bytes *b)
{
    unsigned long lo = pdf_bytes_le16(b);
    return lo | static_cast<unsigned long>(pdf_bytes_le16(b)) << 16;
}
// Copies n bytes (zeros past the end, marking it bad).
void pdf_bytes_get(pdf_bytes *b, pdc_byte *dst, size_t n);
// Moves over n bytes; past the end marks it bad.
void pdf_bytes_skip(pdf_bytes *b, size_t n);

// Whether the file begins with the n bytes of `sig`; the file is rewound either way. Does
// not raise.
bool pdf_image_file_starts(pdc_file *fp, const void *sig, size_t n);

// The whole image file in memory (owned by the file). Raises 1000.
void pdf_bytes_of_image(PDF *p, pdf_image *img, pdf_bytes *b);

// Writes the record `handle` as an XObject whose data are the `len` bytes of `data` (the
// caller keeps them). Raises what pdf_put_image raises.
void pdf_put_image_samples(PDF *p, int handle, const pdc_byte *data, size_t len);

// The colour space of an image of colour-table indices: a colorize space stays (indices are
// tints), else an Indexed space of the n RGB triples over the iccprofile space (3 components)
// or DeviceRGB. 0 with 2418 recorded for a profile of another component count. Raises 1000.
int pdf_palette_colorspace(PDF *p, pdf_image *img, const pdc_byte *table, int n);

// Records 2400 "Corrupt <type> image file" for the record; returns -1.
int pdf_image_corrupt(PDF *p, const pdf_image *img);
// Records 2401 for a raster of w x h pixels; returns -1.
int pdf_image_too_large(PDF *p, const pdf_image *img, unsigned long long w, unsigned long long h);

// ---- the loaders ---------------------------------------------------------------------------
//
// The checks: nonzero when the open file is of the format (the file is rewound); they do not
// raise. pdf_is_JPX_file gives 1 for a JP2 family file, 2 for a raw code stream.
// The processes (the loader contract of pdf_image_priv.h): the handle, or -1 with the error
// recorded for problems of the file; they raise 1000 and the writer's errors.

int pdf_is_GIF_file(PDF *p, pdc_file *fp);
int pdf_process_GIF_data(PDF *p, int handle);
int pdf_is_BMP_file(PDF *p, pdc_file *fp);
int pdf_process_BMP_data(PDF *p, int handle);
int pdf_is_JPX_file(PDF *p, pdc_file *fp);
int pdf_process_JPX_data(PDF *p, int handle);
int pdf_is_JBIG2_file(PDF *p, pdc_file *fp);
// Sets the JBIG2 member to "no options". Does not raise.
void pdf_init_jbig2(PDF *p, pdf_image *img);
// Stores the options copyglobals and imagehandle in the record. Returns 1. Raises 1000.
int pdf_jbig2_options(PDF *p, pdf_image *img, pdc_option_result *res);
int pdf_process_JBIG2_data(PDF *p, int handle);
// Frees the copyglobals list. Does not raise.
void pdf_cleanup_jbig2(PDF *p, pdf_image *img);

#endif
