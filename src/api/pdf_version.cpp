// Version queries of the public API.
#include "vellox.h"

extern "C" int PDF_get_majorversion(void)
{
    return PDF_MAJORVERSION;
}

extern "C" int PDF_get_minorversion(void)
{
    return PDF_MINORVERSION;
}
