// Random bytes for keys, salts and initialisation vectors, from the kernel's generator
// (pdc_get_random_bytes). The test-run mode never makes them constant: reproducible files
// come from the fixed document ID, never from predictable key material.
#include "output/pdc_security.h"

void pdc_gen_rand(pdc_core *pdc, pdc_byte *buf, size_t count)
{
    pdc_get_random_bytes(pdc, buf, count);
}
