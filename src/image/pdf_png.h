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

#endif
