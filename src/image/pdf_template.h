// Templates: form XObjects drawn between begin and end, image handles of type template.
#ifndef VELLOX_PDF_TEMPLATE_H
#define VELLOX_PDF_TEMPLATE_H

#include "image/pdf_image.h"
#include "output/pdc_digest.h"

// What a graphic gives the template made of it, which the top floor hands to the image part's
// record when the library object is created: the error policy of its load call (0 return,
// 1 exception); a new copy of its XMP text (the caller frees it) or null; its file and load
// settings fed into an XObject identifier's digest. Without them each raises 1439.
struct pdf_template_graphics
{
    int (*errorpolicy)(PDF *p, int graphics);
    char *(*metadata)(PDF *p, int graphics);
    void (*digest)(PDF *p, int graphics, pdc_MD5_CTX *md5);
};
// Sets the graphics service, after the image part's row has made its record (else 1926).
void pdf_set_template_graphics(PDF *p, const pdf_template_graphics *graphics);
// The graphics service that is set, else one whose functions raise 1439. Does not raise.
const pdf_template_graphics *pdf_get_template_graphics(PDF *p);

// Begins a template of the given size (0: given at the end or by the bounding box); its
// handle, or -1 under the error policy "return". The template of a graphic (else -1) takes
// the graphic's error policy, with keepxmp its XMP, and under PDF/VT an identifier from its
// digest. Raises 1107, 2221, the transparency group's PDF/A and PDF/X errors, the option
// errors, 1439 for options of subsystems not built, and the output's errors.
int pdf__begin_template_ext(PDF *p, double width, double height, const char *optlist,
                            int graphics);
// Ends the current template; a size other than 0 replaces the one of the begin. Raises
// 2200, 1107 and the output's errors.
void pdf__end_template_ext(PDF *p, double width, double height);
// Whether the handle is a template still being drawn. Does not raise.
int pdf_template_is_open(PDF *p, int handle);
// Whether the innermost open template is a PostScript XObject, which takes no content.
bool pdf_postscript_template_open(PDF *p);
// Replaces the box and the matrix of the template being drawn; its size follows the box.
void pdf_set_template_geometry(PDF *p, int handle, const pdc_rectangle *box,
                               const pdc_matrix *m);
// Whether the handle is a live template. Does not raise.
int pdf_is_template(PDF *p, int handle);
// The transparency group of a live template (colour space -1 or -2: none). Does not raise.
const pdc_transgroup *pdf_template_transgroup(PDF *p, int handle);
// The matrix that maps a template's box to the unit square the placement scales; raises
// 2220 when it is placed inside its own definition.
void pdf_template_unit_matrix(PDF *p, const pdf_image *img, pdc_matrix *m);
// Wraps a written image into a new template of its pixel size and resolution; the
// template's handle. Raises as pdf__begin_template_ext.
int pdf_load_image_template(PDF *p, int image);

#endif
