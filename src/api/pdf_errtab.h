// The generator's numbered messages: error table 1, numbers 2000 to 3999 and 12000 to 12299.
#ifndef VELLOX_PDF_ERRTAB_H
#define VELLOX_PDF_ERRTAB_H

#include "core/pdc_core.h"

// One constant per message, named after its text; raise with pdc_error(pdc, PDF_E_..., ...).
enum pdf_errnum
{
    PDF_E_UNI_BADORDERING = 2038,
    PDF_E_DOC_SCOPE = 2100,
    PDF_E_DOC_GETOPTSCOPE = 2122,
    PDF_E_DOC_SETOPTSCOPE = 2124,
    PDF_E_ENC_CANTCHANGE = 2608,
    PDF_E_ENC_INUSE = 2610,
    PDF_E_ENC_GLYPHORUNI = 2616,
    PDF_E_ENC_BADGLYPHNAME = 2618,
    PDF_E_ENC_BADENC = 2642,
    PDF_E_INT_BADSCOPE = 2900,
    PDF_E_INT_WRAPPER = 2914,
};

// Sorted by number; the second template is null in every row.
extern const pdc_error_info pdf_errors[];
extern const int pdf_errors_count;

// Registers pdf_errors as error table 1. Called first thing after the core exists, so that no
// stand-in table takes the slot. Raises 1000 when the table cannot be registered.
void pdf_register_errtab(pdc_core *pdc);

#endif
