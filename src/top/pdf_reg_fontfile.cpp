// The font files' hooks: their error table and the enumeration of the font files found
// under the search path.
#include "top/pdf_modules.h"

#include "fontfile/fnt_font.h"

static int enumerate_set_parameter(PDF *p, const char *key, int, const char *value)
{
    if (pdf_bool_value(p, key, value))
        fnt_enumerate_fonts(p->pdc);
    return 1;
}

void pdf_fontfiles_register(PDF *p)
{
    fnt_register_errtab(p->pdc);
    pdf_register_param(p, PDF_PARM_ENUMERATEFONTS, &pdf_set_parameter_ops<enumerate_set_parameter>);
}
