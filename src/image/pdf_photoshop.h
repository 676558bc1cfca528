// Photoshop image resources of JPEG (and later TIFF) files.
#ifndef VELLOX_PDF_PHOTOSHOP_H
#define VELLOX_PDF_PHOTOSHOP_H

#include "image/pdf_image_priv.h"

// Reads the resource block: a resolution the record lacks (or has implausibly) and the
// clipping path named `wanted` (null: the one the file designates, "": none), copied into
// the record. 0 when a name was wanted and not found, else 1. Raises 1000.
int pdf_parse_photoshop_resources(PDF *p, pdf_image *img, const pdc_byte *data, size_t len,
                                  const char *wanted);
// The name (at most size - 1 bytes, "" none) and Photoshop display kind (0 none given) of
// extra channel `index` from the channel names (1045 in UTF-16, else 1006) and display
// information (1007) of the resource block. Does not raise.
void pdf_photoshop_channel_info(const pdc_byte *data, size_t len, int index, char *name,
                                size_t size, int *kind);
// Draws the record's clipping path in the unit square of the placed image and clips with
// it (even-odd). Raises the path errors of the drawing calls.
void pdf_draw_photoshop_path(PDF *p, const pdf_image *img);
// The bounding box of the clipping path in pixels (origin bottom left); false without one.
bool pdf_photoshop_path_bbox(const pdf_image *img, pdc_rectangle *box);
// The clipping path as a new internal path object, the unit square of the image mapped by `m`;
// -1 without one. Raises 1000.
int pdf_photoshop_path_object(PDF *p, const pdf_image *img, const pdc_matrix *m);

#endif
