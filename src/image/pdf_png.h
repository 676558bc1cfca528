// The PNG loader's row of the loader table.
#ifndef VELLOX_PDF_PNG_H
#define VELLOX_PDF_PNG_H

#include "image/pdf_image_priv.h"

// Loads the open PNG file of the record (see the loader contract): the handle, or -1 with
// 1054, 2400, 2401, 2406, 2408, 2418, 2731, 3312, 3630 or the profile loader's error
// recorded. Raises 1000 and the writer's errors.
int pdf_process_PNG_data(PDF *p, int handle);
// The number of the refusal of a soft-mask image in this document (3312, 2731, 3630, 2408),
// 0 when one is allowed. Does not raise.
int pdf_softmask_refusal(PDF *p);
// A DeviceGray record of type raw for the soft mask of `handle`, named after its file with
// ".mask": geometry and orientation of the image only (an inverted image must not invert
// its mask); the image owns it and is transparent. The mask's handle. Raises 1000.
int pdf_new_mask_image(PDF *p, int handle, int bpc);
// The slot of an Indexed space of `n` entries of `table` over `base`. Raises 1000.
int pdf_indexed_colorspace(PDF *p, int base, pdc_byte *table, int n);

#endif
