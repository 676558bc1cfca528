// Placeholder formatter over the C library until the core's own engine lands.
#include "core/pdc_print.h"

#include "core/pdc_core.h"

int pdc_vsnprintf(pdc_core *, char *buf, size_t size, const char *fmt, va_list args)
{
    return vsnprintf(buf, size, fmt, args);
}
