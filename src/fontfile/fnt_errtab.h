// The numbered messages of the font-file readers (7000-7999), error table 5 of the core.
#ifndef VELLOX_FNT_ERRTAB_H
#define VELLOX_FNT_ERRTAB_H

#include "core/pdc_core.h"

extern const pdc_error_info fnt_errors[];
extern const int fnt_errors_count;

#endif
