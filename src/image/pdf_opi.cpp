// OPI dictionaries: the description of the high-resolution image an image stands in for.
#include "image/pdf_image_priv.h"

int pdf_parse_opi_optlist(PDF *, pdf_image *)
{
    return 1;
}

void pdf_put_opi_dicts(PDF *, pdf_image *img)
{
    if (img->opi_id == -1)
        return;
}

void pdf_put_opi_ref(PDF *, const pdf_image *img)
{
    if (img->opi_id == -1)
        return;
}
