// The pattern list of a document. Tiling and shading patterns are not built yet, so the
// list is always empty: no pattern handle is valid and no content is a pattern's.
#include "color/pdf_color_priv.h"

int pdf_get_pattern_painttype(PDF *, int)
{
    return 0;
}

int pdf_pattern_is_transparent(PDF *, int)
{
    return 0;
}

int pdf_validate_pattern_handle(PDF *, int)
{
    return 1118;
}

int pdf_current_pattern(PDF *)
{
    return -1;
}
