// Small helpers of the writer.
#include "output/pdc_output_priv.h"

#include <string.h>

void pdc_out_assert_fail(pdc_core *pdc, const char *file, int line)
{
    const char *base = strrchr(file, '/');
    pdc_error(pdc, 1926, base ? base + 1 : file, pdc_errprintf(pdc, "%d", line), nullptr, nullptr);
}
